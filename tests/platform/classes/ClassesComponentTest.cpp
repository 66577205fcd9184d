/*
 * Checks component ownership, free notifications, names and state flags, then method pointers and
 * the casts of the object base class. TProbe serves the component tests: it writes its own
 * destruction, and on request the insertions and removals it hears of, to the shared gLog, which
 * tests that compare it clear first. Its Ref pointer shows whether a referrer is told in time to
 * drop a pointer. THandler supplies the methods that the event test binds and compares.
 */
#include "platform/classes/Component.h"
#include "platform/classes/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

// Records its own end and the components it hears about; keeps a pointer to
// one other component, as a control keeps its popup menu or image list.
class TProbe : public TComponent {
public:
    explicit TProbe(TComponent* AOwner, const std::string& AName = "") : TComponent(AOwner)
    {
        SetName(AName);
    }
    ~TProbe() override
    {
        // This body runs before the destructor of TComponent, which frees the owned components, so
        // an owner's line stands ahead of theirs.
        gLog.push_back("free " + Name() + (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
    }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // The pointer is dropped on removal, so it does not outlive the component. Leaving the
        // common owner is announced as opRemove too, not only destruction.
        if (Operation == opRemove && AComponent == Ref)
            Ref = nullptr;
        if (Watch)
            gLog.push_back(Name() + (Operation == opInsert ? " +" : " -") + AComponent->Name());
    }
    void SetRef(TComponent* Value)
    {
        Ref = Value;
        // A component with another owner is not announced here by the tree, so its end has to be
        // asked for. Assigning Ref directly leaves this request out.
        if (Value)
            Value->FreeNotification(this);
    }
    TComponent* Ref = nullptr;
    bool Watch = false;
};

class THandler : public TObject {
public:
    void Click(TObject* Sender) { last = Sender; ++calls; }
    void Other(TObject*) {}
    int Twice(int x) const { return 2 * x; }
    TObject* last = nullptr;
    int calls = 0;
};
// Adds nothing, so that a method of the base can be bound through a derived object.
class TDerivedHandler : public THandler {};

}  // namespace

// The owner's own destructor runs first; what it owns goes after, last first.
TEST(ClassesComponent, FreeingAnOwnerFreesWhatItOwnsLastFirst)
{
    gLog.clear();
    auto* owner = new TProbe(nullptr, "Form");
    auto* a = new TProbe(owner, "A");
    new TProbe(owner, "B");
    new TProbe(a, "Inner");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(1)->Name(), "B");
    EXPECT_EQ(a->Owner(), owner);
    // The search ignores case.
    EXPECT_EQ(owner->FindComponent("b"), owner->Components(1));
    EXPECT_EQ(owner->FindComponent("inner"), nullptr) << "only directly owned components";
    EXPECT_EQ(owner->Components(1)->ComponentIndex(), 1);
    FreeAndNil(owner);
    EXPECT_EQ(owner, nullptr);
    // B was created after A and goes first; Inner belongs to A and so follows it.
    EXPECT_EQ(gLog, (std::vector<std::string>{"free Form (destroying)", "free B (destroying)",
                                              "free A (destroying)", "free Inner (destroying)"}));
}

TEST(ClassesComponent, ReferrersAreToldWhenAComponentGoes)
{
    gLog.clear();
    TProbe formA(nullptr, "FormA");
    auto* formB = new TProbe(nullptr, "FormB");
    auto* button = new TProbe(&formA, "Button");
    auto* sibling = new TProbe(&formA, "Sibling");
    auto* menu = new TProbe(formB, "Menu");
    auto* images = new TProbe(formB, "Images");

    button->SetRef(menu);    // in another tree: needs FreeNotification
    sibling->Ref = button;   // same owner: hears through the owner
    images->SetRef(button);  // the request works both ways

    // Menu's end clears Button's pointer. Images had asked to hear of Button, which is freed only
    // further down, so that request must have gone with Images.
    FreeAndNil(formB);  // frees Menu and Images
    EXPECT_EQ(button->Ref, nullptr);
    menu = nullptr;
    images = nullptr;

    auto* other = new TProbe(nullptr, "Other");
    button->SetRef(other);
    button->RemoveFreeNotification(other);
    other->Free();
    // The pointer now dangles, so it is only compared with null and then cleared by hand.
    EXPECT_NE(button->Ref, nullptr) << "no notification after RemoveFreeNotification";
    button->Ref = nullptr;

    button->Free();
    EXPECT_EQ(sibling->Ref, nullptr);
    EXPECT_EQ(formA.ComponentCount(), 1);
}

// A component that holds a sibling's pointer and leaves their owner (taken
// out, or moved into another owner) still hears of the sibling's end:
// leaving an owner is no end, and the free notification both asked for
// lasts. The sibling that stays drops its pointer to the one that left.
TEST(ClassesComponent, AFreeNotificationOutlivesAnOwnerChange)
{
    // Four runs: either partner leaves, and it either gets a new owner or has none. Both orders
    // matter because the two asked for notification one after the other.
    for (const bool insert : {false, true})
        for (const bool firstMoves : {true, false}) {
            SCOPED_TRACE(std::string(firstMoves ? "the first" : "the second") +
                         (insert ? " moved into another owner" : " taken out of its owner"));
            auto form = std::make_unique<TProbe>(nullptr, "Form");
            auto elsewhere = std::make_unique<TProbe>(nullptr, "Elsewhere");
            auto* first = new TProbe(form.get(), "First");
            auto* second = new TProbe(form.get(), "Second");
            first->SetRef(second);
            second->SetRef(first);  // both ways, as linked partners hold each other
            TProbe* mover = firstMoves ? first : second;
            TProbe* stayer = firstMoves ? second : first;
            if (insert)
                elsewhere->InsertComponent(mover);
            else
                form->RemoveComponent(mover);
            // At this point both components are alive: the one that stayed has dropped its
            // pointer, the one that left has kept its own.
            EXPECT_EQ(stayer->Ref, nullptr);
            EXPECT_EQ(mover->Ref, stayer);
            stayer->Free();
            EXPECT_EQ(mover->Ref, nullptr) << "not told of the end";
            // Taken out, the component has no owner to free it; in the other case elsewhere does
            // so at the end of the run.
            if (!insert)
                mover->Free();
        }
}

TEST(ClassesComponent, InsertAndRemoveAreAnnouncedToTheTree)
{
    gLog.clear();
    TProbe form(nullptr, "Form");
    TProbe* watcher = new TProbe(&form, "Watcher");
    // Set after construction, so the watcher's own insertion is not logged.
    watcher->Watch = true;
    auto* added = new TProbe(nullptr, "Added");
    form.InsertComponent(added);
    TProbe elsewhere(nullptr, "Elsewhere");
    elsewhere.InsertComponent(added);  // moves: leaves one tree, joins the other
    EXPECT_EQ(added->Owner(), &elsewhere);
    EXPECT_EQ(form.ComponentCount(), 1);
    // The move is seen as a removal only: the insertion into the other tree does not reach a
    // watcher in this one.
    EXPECT_EQ(gLog, (std::vector<std::string>{"Watcher +Added", "Watcher -Added"}));
}

TEST(ClassesComponent, NamesAreIdentifiersUniqueWithoutCase)
{
    TComponent owner(nullptr);
    // A component on the stack must be declared after its owner. It is then destroyed first and
    // leaves the owner, which would otherwise try to free it.
    TProbe first(&owner, "Button1");
    struct Case {
        const char* name;
        const char* error;  // nullptr: accepted
    };
    // The third name contains a letter outside ASCII, written as its two UTF-8 bytes. The fourth
    // differs from the existing Button1 only in case, and the message quotes it as it was given.
    // An empty name is accepted and may occur more than once.
    const Case cases[] = {
        {"1abc", "'1abc' is not a valid component name"},
        {"a b", "'a b' is not a valid component name"},
        {"na\xC3\xAFve", "'na\xC3\xAFve' is not a valid component name"},
        {"BUTTON1", "A component named BUTTON1 already exists"},
        {"_ok2", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // A new probe for each row starts without a name and leaves the owner at the end of the
        // round, so an accepted name cannot clash with a later row.
        TProbe probe(&owner);
        try {
            probe.SetName(c.name);
            EXPECT_EQ(c.error, nullptr) << c.name;
            EXPECT_EQ(probe.Name(), c.name);
        } catch (const EComponentError& e) {
            ASSERT_NE(c.error, nullptr) << c.name;
            EXPECT_EQ(e.Message(), c.error);
            // A refused name leaves the previous one, here the empty one, in place.
            EXPECT_EQ(probe.Name(), "");
        }
    }
    first.SetName("button1");  // a change of case is no clash with itself
    TComponent other(nullptr);
    // The name is free under other; the clash arises only on the way into owner, so
    // InsertComponent has to check it as well.
    TProbe clash(&other, "BUTTON1");
    EXPECT_THROW(owner.InsertComponent(&clash), EComponentError);
    EXPECT_EQ(clash.Owner(), &other) << "a refused move leaves the component where it was";
    // The owner already owns first and would become its own indirect owner.
    EXPECT_THROW(first.InsertComponent(&owner), EComponentError) << "no ownership cycles";
}

TEST(ClassesComponent, StateFlagsAndLoaded)
{
    TComponent owner(nullptr);
    TComponent child(&owner);
    child.IncludeState(csLoading);
    EXPECT_TRUE(child.ComponentState().Contains(csLoading));
    child.Loaded();
    EXPECT_FALSE(child.ComponentState().Contains(csLoading));
    // The flag reaches the components already owned, not just the owner.
    owner.SetDesigning(true);
    EXPECT_TRUE(child.ComponentState().Contains(csDesigning));
    TComponent late(&owner);
    EXPECT_TRUE(late.ComponentState().Contains(csDesigning)) << "joins a designed tree designed";
    // The product is the intersection: it limits the comparison to these two flags, of which only
    // csDesigning is set.
    EXPECT_EQ((child.ComponentState() * TComponentState{csDesigning, csLoading}), (TComponentState{csDesigning}));
}

TEST(ClassesEvents, MethodPointersCompareByObjectAndMethod)
{
    THandler h1;
    THandler h2;
    TDerivedHandler derived;
    const TNotifyEvent click1 = MakeEvent(&h1, &THandler::Click);
    struct Case {
        TNotifyEvent a;
        TNotifyEvent b;
        bool equal;
    };
    // Equality needs the same object and the same method: the second row changes the object, the
    // third the method. An empty event equals null. In the last row the derived object and its
    // base pointer are the same target.
    const Case cases[] = {
        {click1, MakeEvent(&h1, &THandler::Click), true},
        {click1, MakeEvent(&h2, &THandler::Click), false},
        {click1, MakeEvent(&h1, &THandler::Other), false},
        {TNotifyEvent(), nullptr, true},
        {click1, nullptr, false},
        {MakeEvent(&derived, &THandler::Click), MakeEvent(static_cast<THandler*>(&derived), &THandler::Click), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;

    EXPECT_FALSE(TNotifyEvent());
    ASSERT_TRUE(click1);
    // The argument is the sender, not the target: h1 is called and records h2.
    click1(&h2);
    EXPECT_EQ(h1.last, &h2);
    EXPECT_EQ(h1.calls, 1);
    EXPECT_EQ(click1.Data(), &h1);

    // Bound methods may be const and return a value; events are just one signature.
    auto twice = MakeEvent(&h1, &THandler::Twice);
    EXPECT_EQ(twice(21), 42);
    int counter = 0;
    // Bind takes a plain function and hands it the data pointer as first argument, so no object is
    // needed: 0 plus 5 arrives in counter.
    auto plain = TMethodPtr<void(int)>::Bind(&counter, [](void* data, int add) { *static_cast<int*>(data) += add; });
    plain(5);
    EXPECT_EQ(counter, 5);
}

namespace {
class TShape : public TPersistent {};
class TCircle : public TShape {};
}  // namespace

TEST(ClassesObject, ClassNamesAndCasts)
{
    TCircle circle;
    TObject* obj = &circle;
    // The name is that of the object's real class, although it is asked through a base pointer.
    EXPECT_EQ(obj->ClassName(), "TCircle");
    EXPECT_EQ(TComponent(nullptr).ClassName(), "TComponent");
    EXPECT_TRUE(obj->InheritsFrom<TShape>());
    EXPECT_FALSE(obj->InheritsFrom<TComponent>());
    EXPECT_TRUE(Is<TPersistent>(obj));
    // Null is an instance of no class, yet As lets it through as null; only an object of the wrong
    // class makes As throw.
    EXPECT_FALSE(Is<TShape>(nullptr));
    EXPECT_EQ(As<TShape>(obj), &circle);
    EXPECT_EQ(As<TShape>(nullptr), nullptr);
    try {
        As<TComponent>(obj);
        ADD_FAILURE();
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
    TShape shape;
    try {
        // TShape defines no Assign, so the inherited one refuses, naming the source first and then
        // the target.
        shape.Assign(&circle);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TCircle to a TShape.");
    }
}
