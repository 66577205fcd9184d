// The shell tree, list and look-in box together: links made from either
// side of every pair and a freed partner forgotten (the sanitizers catch a
// control that calls a freed one), the hourglass while a view reads a
// folder, and a form holding all three written and read back.
#include "ListsTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/shell/ShellIcons.h"
#include "skin/lists/ShellComboBox.h"
#include "skin/lists/ShellListView.h"
#include "skin/lists/ShellTreeView.h"
#include "skin/lists/SkinLists.h"

#include <functional>
#include <memory>

namespace {

using shelltest::TShellHome;
namespace fs = std::filesystem;

enum class TShellKind { Tree, List, Box };

// A form that holds the three shell controls as its members.
class TShellForm : public TForm {
public:
    using TForm::TForm;
    TspSkinDirTreeView* Tree = nullptr;
    TspSkinFileListView* List = nullptr;
    TspSkinShellComboBox* Box = nullptr;

    PUBLISHED(TShellForm, TForm)
    {
        P.Member("Tree", &TShellForm::Tree);
        P.Member("List", &TShellForm::List);
        P.Member("Box", &TShellForm::Box);
    }
};

const char* KindName(TShellKind K)
{
    return K == TShellKind::Tree ? "tree" : K == TShellKind::List ? "list" : "box";
}

class ShellLinksTest : public liststest::ListsTest {
protected:
    TShellHome H;

    TWinControl* MakeKind(TShellKind K, TComponent* ComponentOwner)
    {
        TWinControl* c = nullptr;
        if (K == TShellKind::Tree)
            c = new TspSkinDirTreeView(ComponentOwner);
        else if (K == TShellKind::List)
            c = new TspSkinFileListView(ComponentOwner);
        else
            c = new TspSkinShellComboBox(ComponentOwner);
        c->SetParent(Form);
        c->SetBounds(0, 0, 200, K == TShellKind::Box ? 21 : 200);
        HeadlessProcessMessages();
        return c;
    }
    static TComponent* LinkOf(TComponent* C, TShellKind Other)
    {
        if (auto* t = dynamic_cast<TspCustomShellTreeView*>(C))
            return Other == TShellKind::List ? static_cast<TComponent*>(t->ShellListView()) : t->ShellComboBox();
        if (auto* l = dynamic_cast<TspCustomShellListView*>(C))
            return Other == TShellKind::Tree ? static_cast<TComponent*>(l->ShellTreeView()) : l->ShellComboBox();
        auto* b = dynamic_cast<TspCustomShellComboBox*>(C);
        return Other == TShellKind::Tree ? static_cast<TComponent*>(b->ShellTreeView()) : b->ShellListView();
    }
    static void Link(TComponent* C, TShellKind Other, TComponent* Value)
    {
        if (auto* t = dynamic_cast<TspCustomShellTreeView*>(C)) {
            if (Other == TShellKind::List)
                t->SetShellListView(dynamic_cast<TspCustomShellListView*>(Value));
            else
                t->SetShellComboBox(dynamic_cast<TspCustomShellComboBox*>(Value));
        } else if (auto* l = dynamic_cast<TspCustomShellListView*>(C)) {
            if (Other == TShellKind::Tree)
                l->SetShellTreeView(dynamic_cast<TspCustomShellTreeView*>(Value));
            else
                l->SetShellComboBox(dynamic_cast<TspCustomShellComboBox*>(Value));
        } else {
            auto* b = dynamic_cast<TspCustomShellComboBox*>(C);
            if (Other == TShellKind::Tree)
                b->SetShellTreeView(dynamic_cast<TspCustomShellTreeView*>(Value));
            else
                b->SetShellListView(dynamic_cast<TspCustomShellListView*>(Value));
        }
    }
    static std::string RootOf(TComponent* C)
    {
        if (auto* t = dynamic_cast<TspCustomShellTreeView*>(C))
            return t->Root();
        if (auto* l = dynamic_cast<TspCustomShellListView*>(C))
            return l->Root();
        return dynamic_cast<TspCustomShellComboBox*>(C)->Root();
    }
    static void SetRoot(TComponent* C, const std::string& Root)
    {
        if (auto* t = dynamic_cast<TspCustomShellTreeView*>(C))
            t->SetRoot(Root);
        else if (auto* l = dynamic_cast<TspCustomShellListView*>(C))
            l->SetRoot(Root);
        else
            dynamic_cast<TspCustomShellComboBox*>(C)->SetRoot(Root);
    }
    // Moves the control to another folder as the user does, so that it tells
    // its partners.
    static void Navigate(TComponent* C, const std::string& Path)
    {
        if (auto* t = dynamic_cast<TspCustomShellTreeView*>(C))
            t->SetPath(Path);
        else if (auto* l = dynamic_cast<TspCustomShellListView*>(C))
            l->SetPath(Path);
        else {
            auto* b = dynamic_cast<TspCustomShellComboBox*>(C);
            b->SetPath(Path);
            b->Change();  // as a choice in the box does
        }
        HeadlessProcessMessages();
    }
    static int Count(const std::string& Text, const std::string& Part)
    {
        int n = 0;
        for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
            ++n;
        return n;
    }
    static std::string PathOf(TComponent* C)
    {
        if (auto* t = dynamic_cast<TspCustomShellTreeView*>(C))
            return t->Path();
        if (auto* l = dynamic_cast<TspCustomShellListView*>(C))
            return l->Path();
        return dynamic_cast<TspCustomShellComboBox*>(C)->Path();
    }
};

// Every pair linked from either side: both know each other, the partner
// takes the linking control's Root, both follow a folder change, nil
// unlinks both; then either partner freed (on another owner, so only the
// removal notice tells) is forgotten and the other keeps working.
TEST_F(ShellLinksTest, EveryPairLinksBothWaysFromEitherSideAndForgetsAFreedPartner)
{
    const std::pair<TShellKind, TShellKind> pairs[] = {
        {TShellKind::Tree, TShellKind::List}, {TShellKind::Tree, TShellKind::Box}, {TShellKind::List, TShellKind::Box}};
    for (const auto& [ka, kb] : pairs)
        for (const bool fromA : {true, false})
            for (const bool freeA : {true, false}) {
                SCOPED_TRACE(std::string(KindName(ka)) + "+" + KindName(kb) + ", linked from " +
                             KindName(fromA ? ka : kb) + ", freed " + KindName(freeA ? ka : kb));
                auto other = std::make_unique<TComponent>(nullptr);
                TWinControl* a = MakeKind(ka, Owner);
                TWinControl* b = MakeKind(kb, other.get());
                TWinControl* from = fromA ? a : b;
                TWinControl* to = fromA ? b : a;
                const TShellKind fromKind = fromA ? ka : kb, toKind = fromA ? kb : ka;
                SetRoot(from, H.Home);
                Link(from, toKind, to);
                EXPECT_EQ(LinkOf(a, kb), b);
                EXPECT_EQ(LinkOf(b, ka), a);
                EXPECT_EQ(RootOf(to), H.Home);
                Navigate(to, H.Home + "/a/b");
                EXPECT_EQ(PathOf(from), H.Home + "/a/b");
                // Unlinked from the other side, neither keeps a link.
                Link(to, fromKind, nullptr);
                EXPECT_EQ(LinkOf(a, kb), nullptr);
                EXPECT_EQ(LinkOf(b, ka), nullptr);
                Navigate(from, H.Home + "/Music");
                EXPECT_EQ(PathOf(to), H.Home + "/a/b");
                Link(from, toKind, to);
                TWinControl* freed = freeA ? a : b;
                TWinControl* kept = freeA ? b : a;
                freed->Free();
                EXPECT_EQ(LinkOf(kept, freeA ? ka : kb), nullptr);
                // A folder change has nobody left to tell.
                Navigate(kept, H.Home + "/Videos");
                EXPECT_EQ(PathOf(kept), H.Home + "/Videos");
                if (!freeA)
                    a->Free();
            }
}

// A partner that leaves the owner both share, and lives on (taken out with
// RemoveComponent, or moved into another owner with InsertComponent), stays
// linked on both sides; whichever of the two goes later, or a relink or nil
// after the move, leaves neither holding the other (the sanitizers catch a
// control that calls a freed one on its next folder change).
TEST_F(ShellLinksTest, ALinkSurvivesAnOwnerChangeAndEveryLaterEnd)
{
    enum class TMove { Remove, Insert };
    enum class TEnd { FreeMoved, FreeStayed, Nil, Relink };
    const char* const moveNames[] = {"RemoveComponent", "InsertComponent"};
    const char* const endNames[] = {"the moved one freed", "the one that stayed freed", "unlinked with nil",
                                    "relinked to a third"};
    const std::pair<TShellKind, TShellKind> pairs[] = {
        {TShellKind::Tree, TShellKind::List}, {TShellKind::Tree, TShellKind::Box}, {TShellKind::List, TShellKind::Box}};
    for (const auto& [ka, kb] : pairs)
        for (const TMove move : {TMove::Remove, TMove::Insert})
            for (const bool moveA : {true, false})
                for (const TEnd end : {TEnd::FreeMoved, TEnd::FreeStayed, TEnd::Nil, TEnd::Relink}) {
                    SCOPED_TRACE(std::string(KindName(ka)) + "+" + KindName(kb) + ": the " +
                                 KindName(moveA ? ka : kb) + " moved by " + moveNames[int(move)] + ", then " +
                                 endNames[int(end)]);
                    auto other = std::make_unique<TComponent>(nullptr);
                    TWinControl* a = MakeKind(ka, Owner);
                    TWinControl* b = MakeKind(kb, Owner);
                    SetRoot(a, H.Home);
                    Link(a, kb, b);
                    TWinControl* moved = moveA ? a : b;
                    TWinControl* stayed = moveA ? b : a;
                    const TShellKind movedKind = moveA ? ka : kb, stayedKind = moveA ? kb : ka;
                    if (move == TMove::Remove)
                        Owner->RemoveComponent(moved);
                    else
                        other->InsertComponent(moved);
                    ASSERT_EQ(moved->Owner(), move == TMove::Remove ? nullptr : other.get());
                    // Still linked both ways, and the link still works.
                    EXPECT_EQ(LinkOf(a, kb), b);
                    EXPECT_EQ(LinkOf(b, ka), a);
                    Navigate(moved, H.Home + "/a");
                    EXPECT_EQ(PathOf(stayed), H.Home + "/a");
                    Navigate(stayed, H.Home + "/a/b");
                    EXPECT_EQ(PathOf(moved), H.Home + "/a/b");
                    TWinControl* third = nullptr;
                    TWinControl* gone = nullptr;
                    switch (end) {
                    case TEnd::FreeMoved:
                    case TEnd::FreeStayed: {
                        gone = end == TEnd::FreeMoved ? moved : stayed;
                        TWinControl* kept = gone == moved ? stayed : moved;
                        gone->Free();
                        EXPECT_EQ(LinkOf(kept, gone == moved ? movedKind : stayedKind), nullptr);
                        Navigate(kept, H.Home + "/Music");
                        EXPECT_EQ(PathOf(kept), H.Home + "/Music");
                        break;
                    }
                    case TEnd::Nil:
                        Link(stayed, movedKind, nullptr);
                        EXPECT_EQ(LinkOf(a, kb), nullptr);
                        EXPECT_EQ(LinkOf(b, ka), nullptr);
                        break;
                    case TEnd::Relink:
                        third = MakeKind(movedKind, Owner);
                        Link(stayed, movedKind, third);
                        EXPECT_EQ(LinkOf(stayed, movedKind), third);
                        EXPECT_EQ(LinkOf(third, stayedKind), stayed);
                        EXPECT_EQ(LinkOf(moved, stayedKind), nullptr);
                        break;
                    }
                    if (end == TEnd::Nil || end == TEnd::Relink) {
                        // Each goes on alone: the former partner's end
                        // reaches nobody, and its folder changes nobody.
                        Navigate(moved, H.Home + "/Videos");
                        EXPECT_NE(PathOf(stayed), H.Home + "/Videos");
                        gone = moved;
                        moved->Free();
                        Navigate(stayed, H.Home + "/Music");
                        EXPECT_EQ(PathOf(stayed), H.Home + "/Music");
                        if (third) {
                            EXPECT_EQ(PathOf(third), H.Home + "/Music");
                        }
                    }
                    // What is left goes with its owner, or here when it has none.
                    if (gone != moved && move == TMove::Remove)
                        moved->Free();
                    if (gone != stayed)
                        stayed->Free();
                    if (third)
                        third->Free();
                }
}

// A control linked to a partner that was linked elsewhere takes it over:
// the partner's former control forgets it.
TEST_F(ShellLinksTest, APartnerLinkedElsewhereLeavesItsFormerControl)
{
    auto* box = static_cast<TspCustomShellComboBox*>(MakeKind(TShellKind::Box, Owner));
    auto* first = static_cast<TspCustomShellListView*>(MakeKind(TShellKind::List, Owner));
    auto* second = static_cast<TspCustomShellListView*>(MakeKind(TShellKind::List, Owner));
    first->SetShellComboBox(box);
    second->SetShellComboBox(box);
    EXPECT_EQ(box->ShellListView(), second);
    EXPECT_EQ(first->ShellComboBox(), nullptr);
    EXPECT_EQ(second->ShellComboBox(), box);
    first->SetPath(H.Home + "/a");
    EXPECT_NE(box->Path(), H.Home + "/a");
}

// The hourglass shows while a view reads a folder (seen from the handler
// that is asked about every item read, for the look-in box the one told of
// every entry it selects) and the pointer before it comes back afterwards,
// also when the reading fails.
TEST_F(ShellLinksTest, TheViewsShowTheHourglassWhileReadingAFolder)
{
    struct TWatch {
        std::vector<TCursor> Seen;
        bool Raise = false;
        void Add(TObject*, TspShellFolder*, bool&)
        {
            Seen.push_back(Screen->Cursor());
            if (Raise)
                throw Exception("cannot add");
        }
        // The look-in box tells every entry it selects while it fills.
        void Changed(TObject*)
        {
            Seen.push_back(Screen->Cursor());
            if (Raise)
                throw Exception("cannot select");
        }
    };
    struct TCase {
        const char* What;
        bool Raise;
        std::function<void(TWatch&)> Read;
    };
    const std::vector<TCase> cases = {
        {"list opens a folder", false,
         [this](TWatch& W) {
             auto* list = static_cast<TspCustomShellListView*>(MakeKind(TShellKind::List, Owner));
             list->OnAddFolder = MakeEvent(&W, &TWatch::Add);
             list->SetPath(H.Home + "/a");
         }},
        {"list refreshes", false,
         [this](TWatch& W) {
             auto* list = static_cast<TspCustomShellListView*>(MakeKind(TShellKind::List, Owner));
             list->SetPath(H.Home + "/a");
             list->OnAddFolder = MakeEvent(&W, &TWatch::Add);
             list->Refresh();
         }},
        {"list read fails", true,
         [this](TWatch& W) {
             auto* list = static_cast<TspCustomShellListView*>(MakeKind(TShellKind::List, Owner));
             list->SetPath(H.Home + "/a");
             list->OnAddFolder = MakeEvent(&W, &TWatch::Add);
             EXPECT_THROW(list->SetMask("*.mp4"), Exception);
         }},
        {"tree expands a node", false,
         [this](TWatch& W) {
             auto* tree = static_cast<TspCustomShellTreeView*>(MakeKind(TShellKind::Tree, Owner));
             tree->OnAddFolder = MakeEvent(&W, &TWatch::Add);
             tree->SetPath(H.Home + "/a/b");
         }},
        {"tree refreshes a node", false,
         [this](TWatch& W) {
             auto* tree = static_cast<TspCustomShellTreeView*>(MakeKind(TShellKind::Tree, Owner));
             tree->SetPath(H.Home + "/a/b");
             tree->OnAddFolder = MakeEvent(&W, &TWatch::Add);
             tree->Refresh(tree->Selected()->Parent());
         }},
        {"tree read fails", true,
         [this](TWatch& W) {
             auto* tree = static_cast<TspCustomShellTreeView*>(MakeKind(TShellKind::Tree, Owner));
             tree->SetPath(H.Home + "/a");
             tree->OnAddFolder = MakeEvent(&W, &TWatch::Add);
             tree->Selected()->GetFirstChild()->Expand(false);  // b: its children are read now
         }},
        {"box fills for a new root", false,
         [this](TWatch& W) {
             auto* box = static_cast<TspCustomShellComboBox*>(MakeKind(TShellKind::Box, Owner));
             box->OnChange = MakeEvent(&W, &TWatch::Changed);
             box->SetRoot(H.Home + "/a");
         }},
        {"box changes folder", false,
         [this](TWatch& W) {
             auto* box = static_cast<TspCustomShellComboBox*>(MakeKind(TShellKind::Box, Owner));
             box->SetRoot(H.Home);
             box->OnChange = MakeEvent(&W, &TWatch::Changed);
             box->SetPath(H.Home + "/a/b");  // its folders are read below the root's
             EXPECT_EQ(box->Path(), H.Home + "/a/b");
         }},
        {"box fill fails", true,
         [this](TWatch& W) {
             auto* box = static_cast<TspCustomShellComboBox*>(MakeKind(TShellKind::Box, Owner));
             box->SetRoot(H.Home);
             box->OnChange = MakeEvent(&W, &TWatch::Changed);
             EXPECT_THROW(box->SetPath(H.Home + "/a/b"), Exception);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TWatch watch;
        watch.Raise = c.Raise;
        Screen->SetCursor(crHandPoint);
        c.Read(watch);
        ASSERT_FALSE(watch.Seen.empty());
        for (TCursor seen : watch.Seen)
            EXPECT_EQ(seen, crHourGlass);
        EXPECT_EQ(Screen->Cursor(), crHandPoint);
    }
    // A root the box cannot read: the error, and the pointer as it was.
    auto* box = static_cast<TspCustomShellComboBox*>(MakeKind(TShellKind::Box, Owner));
    Screen->SetCursor(crHandPoint);
    EXPECT_THROW(box->SetRoot(H.Home + "/missing"), Exception);
    EXPECT_EQ(Screen->Cursor(), crHandPoint);
    Screen->SetCursor(crDefault);
}

// A form holding the three controls linked to each other is written (the
// shell's picture lists, on no form, are left out), read back and shows the
// same folder in all three, linked as before.
TEST_F(ShellLinksTest, AFormWithTheThreeLinkedControlsIsWrittenAndReadBack)
{
    RegisterSkinListsClasses();
    auto* form = new TShellForm(Owner);
    form->SetName("ShellForm");
    form->Tree = new TspSkinDirTreeView(form);
    form->List = new TspSkinFileListView(form);
    form->Box = new TspSkinShellComboBox(form);
    form->Tree->SetName("Tree");
    form->List->SetName("List");
    form->Box->SetName("Box");
    for (TWinControl* c : std::initializer_list<TWinControl*>{form->Tree, form->List, form->Box})
        c->SetParent(form);
    form->Show();
    HeadlessProcessMessages();
    // The root goes along the links: the tree's reaches the list, the
    // list's the box.
    form->Tree->SetRoot(H.Home + "/a");
    form->Tree->SetShellListView(form->List);
    form->List->SetShellComboBox(form->Box);
    form->Box->SetShellTreeView(form->Tree);
    EXPECT_EQ(form->List->Path(), H.Home + "/a");
    EXPECT_EQ(form->Box->Path(), H.Home + "/a");
    const std::string written = WriteComponentText(form);
    EXPECT_EQ(written.find("Images"), std::string::npos) << written;
    EXPECT_EQ(Count(written, "ShellComboBox = Box"), 2) << written;
    // The tree's nodes come from the shell: none are stored.
    EXPECT_EQ(written.find("NodeData"), std::string::npos) << written;
    form->Free();

    auto* again = new TShellForm(Owner);
    ReadComponentText(again, written);
    again->Show();
    HeadlessProcessMessages();
    TspSkinDirTreeView* tree2 = again->Tree;
    TspSkinFileListView* list2 = again->List;
    TspSkinShellComboBox* box2 = again->Box;
    ASSERT_TRUE(tree2 && list2 && box2);
    EXPECT_EQ(tree2->ShellListView(), list2);
    EXPECT_EQ(list2->ShellComboBox(), box2);
    EXPECT_EQ(box2->ShellTreeView(), tree2);
    EXPECT_EQ(box2->ShellListView(), list2);
    EXPECT_TRUE(IsShellImageList(tree2->Images()));
    EXPECT_TRUE(IsShellImageList(list2->SmallImages()));
    EXPECT_TRUE(IsShellImageList(list2->LargeImages()));
    EXPECT_EQ(tree2->Path(), H.Home + "/a");
    EXPECT_EQ(list2->Path(), H.Home + "/a");
    EXPECT_EQ(box2->Path(), H.Home + "/a");
    // Written again, it names the same links and roots (and still no
    // picture list of the shell's).
    const std::string rewritten = WriteComponentText(again);
    for (const char* row : {"ShellListView = List", "ShellComboBox = Box", "ShellTreeView = Tree"})
        EXPECT_EQ(Count(rewritten, row), Count(written, row)) << row;
    EXPECT_EQ(Count(rewritten, "Root = '" + H.Home + "/a'"), 3);
    EXPECT_EQ(rewritten.find("Images"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("NodeData"), std::string::npos) << rewritten;
    // Linked as before: a folder chosen in the list reaches the other two.
    list2->SetPath(H.Home + "/a/b");
    EXPECT_EQ(tree2->Path(), H.Home + "/a/b");
    EXPECT_EQ(box2->Path(), H.Home + "/a/b");
}

// The rows each shell control publishes, as descriptions name them.
TEST_F(ShellLinksTest, TheShellControlsPublishTheirRows)
{
    struct TCase {
        TComponent* Control;
        std::vector<const char*> Rows;
    };
    TspSkinDirTreeView tree(nullptr);
    TspSkinFileListView list(nullptr);
    TspSkinShellComboBox box(nullptr);
    const TCase cases[] = {
        {&tree,
         {"AutoRefresh", "AutoContextMenus", "ObjectTypes", "Root", "ShellListView", "ShellComboBox", "UseShellImages",
          "OnAddFolder"}},
        {&list,
         {"Root", "AutoContextMenus", "AutoRefresh", "AutoNavigate", "Sorted", "ObjectTypes", "OnAddFolder",
          "ShellTreeView", "ShellComboBox", "OnEditing", "Mask", "OnPathChanged"}},
        {&box, {"Root", "ObjectTypes", "ShellTreeView", "ShellListView"}},
    };
    for (const TCase& c : cases)
        for (const char* row : c.Rows)
            EXPECT_NE(c.Control->PropertyTable()->FindProperty(row), nullptr) << c.Control->ClassName() << "." << row;
}

}  // namespace
