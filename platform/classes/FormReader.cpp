/*
 * Turns a parsed form description into live components. The entry points parse the text first;
 * then ReadRoot prepares the root and calls its ReadState, which leads back to ReadData, and that
 * applies the node's properties and makes its children, which are read the same way. References to
 * components wait in a list until the whole tree exists; then the Loaded calls follow and the root
 * becomes findable for later readings. When anything throws, Undo frees what was made. Registered
 * descriptions and the picture folder share one mutex, while the list of roots has no lock.
 */
#include "platform/classes/FormReader.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collections.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"
#include "platform/classes/TextHelpers.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <variant>

using tarnello::classes::SameNoCase;

// ---- TComponent's reading hook ---------------------------------------------------

void TComponent::ReadState(TReader* Reader)
{
    // ReadState carries no node: the reader puts it in FNode before the call, and ReadData takes
    // it from there.
    Reader->ReadData(this);
}

namespace {

// The roots read so far that are still alive. A component of its own that asks
// to hear of each root's end keeps the list honest without help from forms.
class TGlobalRoots : public TComponent {
public:
    TGlobalRoots() : TComponent(nullptr) {}

    // A root may be read more than once, so it is entered only if it isn't listed yet.
    // FreeNotification makes its destruction arrive in Notification below.
    void Add(TComponent* Root)
    {
        if (std::find(FRoots.begin(), FRoots.end(), Root) != FRoots.end())
            return;
        FRoots.push_back(Root);
        FreeNotification(Root);
    }

    // Compares without case, and the first root added wins. An empty name finds nothing; otherwise
    // it would match any unnamed root.
    TComponent* Find(const std::string& Name) const
    {
        for (TComponent* root : FRoots)
            if (!Name.empty() && SameNoCase(root->Name(), Name))
                return root;
        return nullptr;
    }

    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Takes the dying root out, so that Find never touches a freed component. For a component
        // that isn't listed this does nothing.
        if (Operation == opRemove)
            FRoots.erase(std::remove(FRoots.begin(), FRoots.end(), AComponent), FRoots.end());
    }

private:
    std::vector<TComponent*> FRoots;
};

TGlobalRoots& GlobalRoots()
{
    // Never freed: roots still alive at exit must find it whole.
    static TGlobalRoots* roots = new TGlobalRoots;
    return *roots;
}

// Lock guards both the texts and the picture folder; take it for any access to either.
struct TDescriptions {
    std::mutex Lock;
    std::map<std::string, std::string> Texts;  // by lower-case class name
    std::string PictureFolder;
};

// Made at first use and never freed, so registering and unregistering also work while static
// objects are being built or destroyed.
TDescriptions& Descriptions()
{
    static TDescriptions* d = new TDescriptions;
    return *d;
}

std::string NodeName(const TFormObject& Node)
{
    return Node.Name.empty() ? Node.ClassName : Node.Name;
}

// The names carry their article, to fit messages of the form "expects ... but found ...".
const char* KindName(TFormValueKind kind)
{
    switch (kind) {
    case TFormValueKind::Integer: return "an integer";
    case TFormValueKind::Float: return "a number";
    case TFormValueKind::String: return "a string";
    case TFormValueKind::Ident: return "an identifier";
    case TFormValueKind::Set: return "a set";
    case TFormValueKind::List: return "a list";
    case TFormValueKind::Collection: return "a collection";
    case TFormValueKind::Binary: return "binary data";
    }
    return "a value";
}

// Keeps a collection or string list in one update while it is refilled, and
// ends the update even when an item fails.
template <class T>
struct TUpdateGuard {
    explicit TUpdateGuard(T* target) : Target(target) { Target->BeginUpdate(); }
    ~TUpdateGuard() { Target->EndUpdate(); }
    // A copy would end the same update twice.
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;
    T* Target;
};

}  // namespace

// Drives one reading and undoes it when it fails.
struct TReaderRun {
    // OwnsRoot is true when the root was made for this reading; it is then freed on failure. A
    // root that came from the caller stays alive.
    static void Read(TComponent* Root, const TFormObject& Node, bool OwnsRoot)
    {
        TReader reader;
        try {
            reader.ReadRoot(Root, Node);
        } catch (...) {
            // Undo must run before the root is freed, because it still clears members of the root
            // and frees components inside it. The exception then goes on unchanged.
            reader.Undo();
            if (OwnsRoot)
                Root->Free();
            throw;
        }
    }
};

void TReader::Fail(const std::string& Message, int Line) const
{
    // Callers rely on this never returning: after a failed check they go on to use the pointer or
    // value without testing it again.
    throw EReadError(Message + " on line " + std::to_string(Line));
}

void TReader::ReadRoot(TComponent* Root, const TFormObject& Node)
{
    FRoot = Root;
    // Members and event handlers are looked up in the root's table, however deep the component
    // that needs them.
    FRootTable = Root->PropertyTable();
    if (Node.Kind == TFormObjectKind::Inherited)
        Fail("A description must start with 'object'", Node.Line);
    // With a different class name, the root must be an instance of the described class, so a
    // derived class can be read from its ancestor's description. That class must be registered.
    if (!SameNoCase(Root->ClassName(), Node.ClassName)) {
        TComponentClass cls = GetClass(Node.ClassName);
        if (!cls || !cls->IsInstance(Root))
            Fail("A description of " + Node.ClassName + " cannot be read into a " + Root->ClassName(), Node.Line);
    }
    // Listed before the flags are set, so that Undo clears them whatever fails from here on.
    FLoaded.push_back(Root);
    Root->IncludeState(csLoading);
    Root->IncludeState(csReading);
    // Compared with case, so a name that differs only in case is still set. An unnamed description
    // leaves the root's name alone.
    if (!Node.Name.empty() && Root->Name() != Node.Name) {
        try {
            Root->SetName(Node.Name);
        } catch (const Exception& e) {
            Fail(e.Message(), Node.Line);
        }
    }
    FNode = &Node;
    FOwner = Root->Owner();
    FParent = nullptr;
    Root->ReadState(this);
    // Only now does every component of the tree exist, so a reference may point to one further
    // down in the text.
    ResolveFixups();
    // Two separate loops: every component has left the reading state before the first Loaded runs,
    // so a Loaded that reaches for another component doesn't find it still reading.
    for (TComponent* c : FLoaded)
        c->ExcludeState(csReading);
    for (TComponent* c : FLoaded)
        c->Loaded();
    // Added only after every Loaded has succeeded, so other descriptions can't refer to a root
    // whose reading failed before this.
    GlobalRoots().Add(Root);
    // From here Undo has no flags left to clear. FCreated stays filled, though, so an exception
    // from AfterConstruction still frees the components made.
    FLoaded.clear();
    Root->AfterConstruction();
}

void TReader::Undo()
{
    // The root's members are emptied first, so that none is left pointing to a component freed
    // below.
    for (const TMemberEntry* m : FBound)
        m->Bind(FRoot, nullptr);
    // Last made first: a component made inside another one goes before it.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
        (*it)->Free();
    // Those not made here, the root and inherited components, survive and only leave the loading
    // state. The search compares addresses and never looks into freed components, but it needs
    // FCreated, which is therefore cleared last. Property values already set on the survivors are
    // not taken back.
    for (TComponent* c : FLoaded)
        if (std::find(FCreated.begin(), FCreated.end(), c) == FCreated.end()) {
            c->ExcludeState(csReading);
            c->ExcludeState(csLoading);
        }
    FCreated.clear();
    FLoaded.clear();
}

void TReader::ReadData(TComponent* Instance)
{
    // Taken at the start, because reading the children changes FNode.
    const TFormObject& node = *FNode;
    // Properties come before children, so a child is made inside a container that already has its
    // own values.
    ApplyProperties(Instance, node.Properties, NodeName(node));
    // Owner and parent apply to the children of this instance only and are put back afterwards. An
    // exception skips that, which does no harm: the reader is then only used for Undo, which needs
    // neither.
    TComponent* savedOwner = FOwner;
    TComponent* savedParent = FParent;
    FParent = Instance->GetChildParent();
    FOwner = Instance->GetChildOwner();
    // Without an owner of its own the root owns the children, so a button on a panel normally
    // belongs to the form, where BindMember and references look for it.
    if (!FOwner)
        FOwner = FRoot;
    for (const TFormObject& child : node.Children)
        ReadComponent(child);
    FOwner = savedOwner;
    FParent = savedParent;
}

void TReader::ReadComponent(const TFormObject& Node)
{
    TComponent* c = nullptr;
    // An inherited component isn't entered in FCreated, so Undo doesn't free it.
    if (Node.Kind == TFormObjectKind::Inherited) {
        // The component came with the ancestor class; only its values are stored.
        c = FOwner->FindComponent(Node.Name);
        if (!c)
            Fail("Inherited component " + Node.Name + " not found", Node.Line);
        c->IncludeState(csLoading);
        c->IncludeState(csReading);
    } else {
        TComponentClass cls = GetClass(Node.ClassName);
        if (!cls)
            throw EClassNotFound("Class " + Node.ClassName + " not found on line " + std::to_string(Node.Line));
        try {
            c = cls->Create(FOwner);
        } catch (const Exception& e) {
            Fail("Cannot make " + NodeName(Node) + ": " + e.Message(), Node.Line);
        }
        // Recorded at once, before naming or placing it can fail, so that Undo frees it.
        FCreated.push_back(c);
        // The flags are set before the name and the parent, so code that runs on those calls
        // already sees a component being loaded.
        c->IncludeState(csLoading);
        c->IncludeState(csReading);
        try {
            if (!Node.Name.empty())
                c->SetName(Node.Name);
            if (FParent)
                c->SetParentComponent(FParent);
        } catch (const Exception& e) {
            Fail(e.Message(), Node.Line);
        }
    }
    // Entered before its children are read, so Loaded later runs for a container before its
    // contents, starting with the root.
    FLoaded.push_back(c);
    // The member is set before the component's own properties and children are read.
    BindMember(c, Node);
    const TFormObject* saved = FNode;
    // Tells ReadData which node belongs to c, and is put back once c and everything inside it are
    // read.
    FNode = &Node;
    c->ReadState(this);
    FNode = saved;
}

void TReader::BindMember(TComponent* Component, const TFormObject& Node)
{
    // Only named components owned by the root have a member in it. Those owned by another
    // component inside the form are left out.
    if (Node.Name.empty() || Component->Owner() != FRoot)
        return;
    const TMemberEntry* member = FRootTable->FindMember(Node.Name);
    if (!member)
        Fail("Member " + Node.Name + " not found in " + FRoot->ClassName(), Node.Line);
    if (!member->Bind(FRoot, Component))
        Fail("Member " + Node.Name + " of " + FRoot->ClassName() + " cannot hold a " + Component->ClassName(), Node.Line);
    // Entered only once the binding succeeded; Undo sets these members back to null.
    FBound.push_back(member);
}

namespace {

using TScalarValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// Reads the current value for comparison. The empty alternative means there is nothing to compare:
// the property has no getter or isn't a plain value. Booleans, enumerations and sets are compared
// as integers.
TScalarValue ScalarValue(TPersistent* Instance, const TPropertyInfo& Info)
{
    switch (Info.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Bool:
    case TPropertyKind::Enum:
    case TPropertyKind::Set:
        return Info.GetInt ? TScalarValue(Info.GetInt(Instance)) : TScalarValue();
    case TPropertyKind::Float:
        return Info.GetFloat ? TScalarValue(Info.GetFloat(Instance)) : TScalarValue();
    case TPropertyKind::String:
        return Info.GetString ? TScalarValue(Info.GetString(Instance)) : TScalarValue();
    default:
        return {};
    }
}

}  // namespace

void TReader::ApplyProperties(TPersistent* Instance, const std::vector<TFormProperty>& Properties,
                              const std::string& Where)
{
    // The last row of each scalar property and the value it left there.
    struct TApplied {
        const TFormProperty* Row;
        TPersistent* Target;
        const TPropertyInfo* Info;
        TScalarValue Value;
    };
    std::vector<TApplied> applied;
    for (const TFormProperty& p : Properties) {
        const std::pair<TPersistent*, const TPropertyInfo*> row = ApplyProperty(Instance, p, Where);
        TPersistent* const target = row.first;
        const TPropertyInfo* const info = row.second;
        // String lists and properties declared through DefineProperties return no info and take no
        // part in the second pass.
        if (!info)
            continue;
        // When a property has two rows, only the later one is kept; otherwise the two would keep
        // undoing each other in the rounds below.
        std::erase_if(applied, [&](const TApplied& a) { return a.Target == target && a.Info == info; });
        // Stores what the getter returns, not what the row says. If a setter limits 500 to 100,
        // then 100 is remembered and the row doesn't count as undone.
        if (TScalarValue v = ScalarValue(target, *info); !std::holds_alternative<std::monostate>(v))
            applied.push_back({&p, target, info, std::move(v)});
    }
    // A setter may set another published property too (a focus switch sets
    // the tab stop, a default size sets the size). The rows are written
    // ancestors' first, so such a setter can come after the row that holds
    // the other property's own value and undo it: that row is applied again,
    // so that every property ends with the value its row gives, whatever the
    // order of the rows. A few rounds settle any chain of such setters.
    for (int round = 0; round < 3; ++round) {
        bool again = false;
        for (TApplied& a : applied)
            if (ScalarValue(a.Target, *a.Info) != a.Value) {
                ApplyProperty(Instance, *a.Row, Where);
                a.Value = ScalarValue(a.Target, *a.Info);
                again = true;
            }
        if (!again)
            break;
    }
}

// Follows a dotted name from object to object and sets the last part. For Font.Height the first
// pass moves target to the Font object, the second finds Height there. Returns the object and
// property that were set, or nulls when the value went to a string list or a defined property.
std::pair<TPersistent*, const TPropertyInfo*> TReader::ApplyProperty(TPersistent* Instance,
                                                                     const TFormProperty& Property,
                                                                     const std::string& Where)
{
    TPersistent* target = Instance;
    std::string path = Where;
    std::string_view rest = Property.Name;
    for (;;) {
        std::size_t dot = rest.find('.');
        std::string name(rest.substr(0, dot));
        // The path grows along with the walk, so messages name the full place, such as
        // MainForm.Font.Height.
        path += "." + name;
        if (dot == std::string_view::npos) {
            // Lists of strings are also written as Lines.Strings = (...).
            if (SameNoCase(name, "Strings") && dynamic_cast<TStrings*>(target)) {
                ApplyStrings(target, Property.Value, path, Property.Line);
                return {};
            }
            const TPropertyInfo* info = target->PropertyTable()->FindProperty(name);
            if (info) {
                // Errors that already name a line pass unchanged; wrapping them again would add a
                // second line number.
                try {
                    ApplyValue(target, *info, Property.Value, path, Property.Line);
                } catch (const EReadError&) {
                    throw;
                } catch (const EClassNotFound&) {
                    throw;
                } catch (const Exception& e) {
                    // A setter refused the value: say where.
                    Fail("Error setting " + path + ": " + e.Message(), Property.Line);
                }
                return {target, info};
            }
            // Published properties take precedence; the ones a class declares in DefineProperties
            // are asked only when no published one has the name.
            if (ReadDefined(target, name, Property.Value, path, Property.Line))
                return {};
            Fail("Property " + path + " does not exist", Property.Line);
        }
        const TPropertyInfo* info = target->PropertyTable()->FindProperty(name);
        if (!info)
            Fail("Property " + path + " does not exist", Property.Line);
        if (info->Kind != TPropertyKind::Object && info->Kind != TPropertyKind::Strings &&
            info->Kind != TPropertyKind::Collection)
            Fail("Property " + path + " has no sub-properties", Property.Line);
        target = info->GetObject(target);
        if (!target)
            Fail("Property " + path + " holds no object", Property.Line);
        rest.remove_prefix(dot + 1);
    }
}

void TReader::ApplyStrings(TPersistent* Instance, const TFormValue& Value, const std::string& Path, int Line)
{
    // A null Instance also ends in the error below, since the cast of null gives null. ApplyValue
    // relies on that and passes the property's object untested.
    auto* list = dynamic_cast<TStrings*>(Instance);
    if (!list)
        Fail("Property " + Path + " holds no string list", Line);
    if (Value.Kind != TFormValueKind::List)
        Fail("Property " + Path + " expects a list of strings but found " + KindName(Value.Kind), Line);
    // Every item is checked before the list is cleared, so a wrong row leaves the old strings in
    // place.
    for (const TFormValue& item : Value.Items)
        if (item.Kind != TFormValueKind::String)
            Fail("Property " + Path + " expects a list of strings but found " + KindName(item.Kind), item.Line);
    TUpdateGuard<TStrings> update(list);
    list->Clear();
    for (const TFormValue& item : Value.Items)
        list->Add(item.Text);
}

// Converts one value to the property's kind and hands it to the setter. A missing setter or a
// value of the wrong kind raises an error before anything is changed.
void TReader::ApplyValue(TPersistent* Instance, const TPropertyInfo& Info, const TFormValue& Value,
                         const std::string& Path, int Line)
{
    auto expect = [&](const char* what) {
        Fail("Property " + Path + " expects " + what + " but found " + KindName(Value.Kind), Line);
    };
    auto needSetter = [&](bool has) {
        if (!has)
            Fail("Property " + Path + " cannot be written", Line);
    };
    switch (Info.Kind) {
    case TPropertyKind::Integer: {
        needSetter(static_cast<bool>(Info.SetInt));
        std::int64_t v = 0;
        if (Value.Kind == TFormValueKind::Integer)
            v = Value.Int;
        else if (Value.Kind == TFormValueKind::Ident && Info.Idents) {
            auto it = std::find_if(Info.Idents->begin(), Info.Idents->end(),
                                   [&](const TIdentMapEntry& e) { return SameNoCase(e.Name, Value.Text); });
            if (it == Info.Idents->end())
                Fail("Property " + Path + " has no value named " + Value.Text, Line);
            v = it->Value;
        } else
            expect("an integer");
        // Hex values and named constants may fill the type's whole width
        // (system colours are 0xFF0000nn in a signed colour type).
        const bool wide = Value.Kind == TFormValueKind::Ident || Value.Hex;
        // $FF00000F is 4278190095, above the signed 32-bit maximum, and is measured against
        // HexMax; the same number in decimal is measured against Max. The lower limit is the same
        // for both.
        if (v < Info.Min || v > (wide ? Info.HexMax : Info.Max))
            Fail("Value " + std::to_string(v) + " is out of range for " + Path, Line);
        Info.SetInt(Instance, v);
        return;
    }
    case TPropertyKind::Bool:
        needSetter(static_cast<bool>(Info.SetInt));
        if (Value.Kind != TFormValueKind::Ident || (!SameNoCase(Value.Text, "True") && !SameNoCase(Value.Text, "False")))
            expect("True or False");
        Info.SetInt(Instance, SameNoCase(Value.Text, "True") ? 1 : 0);
        return;
    case TPropertyKind::Float:
        needSetter(static_cast<bool>(Info.SetFloat));
        // The parser gives a number without dot or exponent as an integer, so "2" must be accepted
        // here as well.
        if (Value.Kind == TFormValueKind::Integer)
            Info.SetFloat(Instance, static_cast<double>(Value.Int));
        else if (Value.Kind == TFormValueKind::Float)
            Info.SetFloat(Instance, Value.Float);
        else
            expect("a number");
        return;
    case TPropertyKind::String:
        needSetter(static_cast<bool>(Info.SetString));
        if (Value.Kind != TFormValueKind::String)
            expect("a string");
        Info.SetString(Instance, Value.Text);
        return;
    case TPropertyKind::Enum: {
        needSetter(static_cast<bool>(Info.SetInt));
        if (Value.Kind != TFormValueKind::Ident)
            expect("an identifier");
        std::int64_t v = 0;
        if (!Info.Enum->ValueOf(Value.Text, v))
            Fail(Value.Text + " is not a value of " + Info.Enum->TypeName() + " (" + Path + ")", Line);
        Info.SetInt(Instance, v);
        return;
    }
    case TPropertyKind::Set: {
        needSetter(static_cast<bool>(Info.SetInt));
        if (Value.Kind != TFormValueKind::Set)
            expect("a set");
        std::uint64_t bits = 0;
        for (const TFormValue& item : Value.Items) {
            std::int64_t v = 0;
            // The range test protects the shift below, which is undefined for negative counts or
            // counts above 63.
            if (!Info.Enum->ValueOf(item.Text, v) || v < 0 || v > 63)
                Fail(item.Text + " is not a value of " + Info.Enum->TypeName() + " (" + Path + ")", item.Line);
            // Elements with the values 0 and 2 give 1 + 4 = 5. A repeated element changes nothing,
            // and an empty set gives 0.
            bits |= std::uint64_t{1} << v;
        }
        Info.SetInt(Instance, static_cast<std::int64_t>(bits));
        return;
    }
    case TPropertyKind::Strings: {
        TPersistent* list = Info.GetObject(Instance);
        ApplyStrings(list, Value, Path, Line);
        return;
    }
    case TPropertyKind::Collection: {
        auto* collection = dynamic_cast<TCollection*>(Info.GetObject(Instance));
        if (!collection)
            Fail("Property " + Path + " holds no collection", Line);
        if (Value.Kind != TFormValueKind::Collection)
            expect("a collection");
        TUpdateGuard<TCollection> update(collection);
        // The rows replace the collection's content; they aren't added to the items already there.
        collection->Clear();
        for (std::size_t i = 0; i < Value.Collection.size(); ++i) {
            TCollectionItem* item = collection->Add();
            // Items go through the same path as components, so their properties may hold
            // collections in turn. The index is part of the path, so errors read like
            // Columns[0].Width.
            ApplyProperties(item, Value.Collection[i].Properties, Path + "[" + std::to_string(i) + "]");
        }
        return;
    }
    case TPropertyKind::Object: {
        TPersistent* object = Info.GetObject(Instance);
        // An object property takes a value of its own only as a file name, and only if it can load
        // one. Otherwise its parts are set by dotted names.
        if (Value.Kind != TFormValueKind::String || !Info.LoadFromFile)
            Fail("Property " + Path + " takes sub-properties (" + Path + ".Name = ...)", Line);
        if (!object)
            Fail("Property " + Path + " holds no object", Line);
        const std::string& name = Value.Text;
        std::string file;
        try {
            file = FormPicturePath(name, Path);
        } catch (const EReadError& e) {
            Fail(e.Message(), Line);
        }
        try {
            Info.LoadFromFile(object, file);
        } catch (const Exception& e) {
            Fail("Cannot load picture " + name + " for " + Path + ": " + e.Message(), Line);
        }
        return;
    }
    case TPropertyKind::Component:
        needSetter(static_cast<bool>(Info.SetComponent));
        if (Value.Kind != TFormValueKind::Ident)
            expect("a component name");
        // Only noted here, since the component named may not exist yet. ResolveFixups looks it up
        // and sets it, so Instance and Info must stay valid until then.
        FFixups.push_back(TFixup{Instance, &Info, Value.Text, Path, Line});
        return;
    case TPropertyKind::Method: {
        if (Value.Kind != TFormValueKind::Ident)
            expect("a handler name");
        // Handlers are methods of the root, also for events of components deep inside it.
        const TMethodEntry* handler = FRootTable->FindMethod(Value.Text);
        if (!handler)
            Fail("Handler " + Value.Text + " not found in " + FRoot->ClassName() + " (" + Path + ")", Line);
        if (!Info.SetMethod(Instance, *handler, FRoot))
            Fail("Handler " + Value.Text + " does not fit the event " + Path, Line);
        return;
    }
    }
}

// Lets the instance declare its extra properties: DefineProperties calls back into DefineProperty
// or DefineBinaryProperty for each, and only the one named in FDefining gets to read. Returns
// false when none matched.
bool TReader::ReadDefined(TPersistent* Instance, const std::string& Name, const TFormValue& Value,
                          const std::string& Path, int Line)
{
    FDefining = &Name;
    FDefiningValue = &Value;
    FDefiningPath = Path;
    FDefiningLine = Line;
    FDefined = false;
    // Clears on exceptions too. FDefining points to a string of the caller, and once it is null
    // later declarations are ignored.
    struct TClear {
        TReader* R;
        ~TClear()
        {
            R->FDefining = nullptr;
            R->FDefiningValue = nullptr;
            R->FCursors.clear();
        }
    } clear{this};
    Instance->DefineProperties(this);
    return FDefined;
}

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool)
{
    // After the first match, further declarations of the same name are passed over.
    if (!FDefining || FDefined || !SameNoCase(Name, *FDefining))
        return;
    FDefined = true;
    if (!ReadData)
        Fail("Property " + FDefiningPath + " cannot be read", FDefiningLine);
    // The bottom cursor covers the property's one value; ReadListBegin puts further cursors on top
    // for lists.
    FCursors.assign(1, TCursor{FDefiningValue, 1, 0});
    try {
        ReadData(this);
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& e) {
        Fail("Error reading " + FDefiningPath + ": " + e.Message(), FDefiningLine);
    }
    // Exactly one value must have been taken and every opened list closed. A reader that took
    // nothing leaves Index at 0, and one that forgot ReadListEnd leaves two cursors; both fail
    // here.
    if (FCursors.size() != 1 || FCursors[0].Index != 1)
        Fail("Property " + FDefiningPath + " holds more data than was read", FDefiningLine);
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc&, bool)
{
    if (!FDefining || FDefined || !SameNoCase(Name, *FDefining))
        return;
    FDefined = true;
    if (!ReadData)
        Fail("Property " + FDefiningPath + " cannot be read", FDefiningLine);
    if (FDefiningValue->Kind != TFormValueKind::Binary)
        Fail("Property " + FDefiningPath + " expects binary data but found " + KindName(FDefiningValue->Kind),
             FDefiningLine);
    TMemoryStream stream;
    stream.WriteBuffer(FDefiningValue->Text.data(), static_cast<std::int64_t>(FDefiningValue->Text.size()));
    // Writing leaves the position at the end, so without this the reader would find no bytes.
    stream.SetPosition(0);
    try {
        ReadData(&stream);
    } catch (const EReadError&) {
        throw;
    } catch (const Exception& e) {
        Fail("Error reading " + FDefiningPath + ": " + e.Message(), FDefiningLine);
    }
}

// Steps over the next value and returns it; What only completes the message. The reference points
// into the parsed tree, so it stays valid when the cursors change.
const TFormValue& TReader::Take(const char* What)
{
    if (FCursors.empty())
        throw EReadError("No property data to read");
    TCursor& top = FCursors.back();
    if (top.Index >= top.Count)
        Fail("Property " + FDefiningPath + " holds less data than " + What, FDefiningLine);
    return top.Values[top.Index++];
}

// Looks at the next value's kind without stepping over it, so a reader can choose which Read
// method to call.
TFormValueKind TReader::NextValue() const
{
    if (FCursors.empty() || FCursors.back().Index >= FCursors.back().Count)
        throw EReadError("No property data to read");
    return FCursors.back().Values[FCursors.back().Index].Kind;
}

bool TReader::EndOfList() const
{
    return FCursors.empty() || FCursors.back().Index >= FCursors.back().Count;
}

void TReader::ReadListBegin()
{
    const TFormValue& v = Take("a list");
    if (v.Kind != TFormValueKind::List)
        Fail("Property " + FDefiningPath + " expects a list but found " + KindName(v.Kind), v.Line);
    // For the outer level the whole list is one value, already taken. With (1 2) the outer cursor
    // moves on by one, and a new one with a count of 2 covers the items.
    FCursors.push_back(TCursor{v.Items.data(), v.Items.size(), 0});
}

void TReader::ReadListEnd()
{
    // The bottom cursor belongs to the property itself and isn't a list that could be ended.
    if (FCursors.size() < 2)
        throw EReadError("ReadListEnd without ReadListBegin");
    if (!EndOfList())
        Fail("Property " + FDefiningPath + " holds more items than were read", FDefiningLine);
    FCursors.pop_back();
}

std::int64_t TReader::ReadInt64()
{
    const TFormValue& v = Take("an integer");
    if (v.Kind != TFormValueKind::Integer)
        Fail("Property " + FDefiningPath + " expects an integer but found " + KindName(v.Kind), v.Line);
    return v.Int;
}

int TReader::ReadInteger()
{
    std::int64_t v = ReadInt64();
    // Checked before the cast, which would otherwise silently change a value that doesn't fit in
    // 32 bits.
    if (v < INT32_MIN || v > INT32_MAX)
        Fail("Value " + std::to_string(v) + " is out of range for " + FDefiningPath, FDefiningLine);
    return static_cast<int>(v);
}

bool TReader::ReadBoolean()
{
    std::string v = ReadIdent();
    if (SameNoCase(v, "True"))
        return true;
    if (SameNoCase(v, "False"))
        return false;
    Fail("Property " + FDefiningPath + " expects True or False but found " + v, FDefiningLine);
}

double TReader::ReadFloat()
{
    const TFormValue& v = Take("a number");
    if (v.Kind == TFormValueKind::Integer)
        return static_cast<double>(v.Int);
    if (v.Kind != TFormValueKind::Float)
        Fail("Property " + FDefiningPath + " expects a number but found " + KindName(v.Kind), v.Line);
    return v.Float;
}

std::string TReader::ReadString()
{
    const TFormValue& v = Take("a string");
    if (v.Kind != TFormValueKind::String)
        Fail("Property " + FDefiningPath + " expects a string but found " + KindName(v.Kind), v.Line);
    return v.Text;
}

std::string TReader::ReadIdent()
{
    const TFormValue& v = Take("an identifier");
    if (v.Kind != TFormValueKind::Ident)
        Fail("Property " + FDefiningPath + " expects an identifier but found " + KindName(v.Kind), v.Line);
    return v.Text;
}

// Needs the whole tree read. An exception here still ends in Undo, like one during the reading
// itself.
void TReader::ResolveFixups()
{
    for (const TFixup& f : FFixups) {
        TComponent* target = ResolveReference(f.Reference);
        if (!target)
            Fail("Reference " + f.Reference + " not found (" + f.Where + ")", f.Line);
        // The setter returns false when the component is of a class the property can't hold.
        if (!f.Property->SetComponent(f.Instance, target))
            Fail("Reference " + f.Reference + " is a " + target->ClassName() + ", which " + f.Where + " cannot hold",
                 f.Line);
    }
    FFixups.clear();
}

// Looks for the first part among the root's own components, then compares it with the root's name,
// then with the other roots. The remaining parts are searched inside what was found: for
// MainForm.SkinData read in another form, MainForm comes from the list of roots and SkinData from
// its components. Returns null as soon as a part is missing.
TComponent* TReader::ResolveReference(const std::string& Reference) const
{
    std::string_view rest = Reference;
    std::size_t dot = rest.find('.');
    std::string first(rest.substr(0, dot));
    TComponent* base = nullptr;
    if (TComponent* own = FRoot->FindComponent(first))
        base = own;
    else if (SameNoCase(first, FRoot->Name()))
        base = FRoot;
    else
        base = GlobalRoots().Find(first);
    while (base && dot != std::string_view::npos) {
        rest.remove_prefix(dot + 1);
        dot = rest.find('.');
        base = base->FindComponent(std::string(rest.substr(0, dot)));
    }
    return base;
}

// ---- entry points -------------------------------------------------------------

void ReadComponentText(TComponent* Root, std::string_view Text)
{
    // Parsed completely before Root is touched, so a syntax error leaves it unchanged.
    TFormObject tree = ParseFormText(Text);
    TReaderRun::Read(Root, tree, false);
}

TComponent* CreateComponentFromText(std::string_view Text, TComponent* Owner)
{
    TFormObject tree = ParseFormText(Text);
    // The class is looked up before anything is made, so this failure has nothing to undo.
    TComponentClass cls = GetClass(tree.ClassName);
    if (!cls)
        throw EClassNotFound("Class " + tree.ClassName + " not found on line " + std::to_string(tree.Line));
    TComponent* root = cls->Create(Owner);
    TReaderRun::Read(root, tree, true);
    return root;
}

void RegisterFormDescription(const std::string& ClassName, std::string Text)
{
    TDescriptions& d = Descriptions();
    std::lock_guard guard(d.Lock);
    // A text registered earlier for the same class is replaced; class names are matched without
    // case.
    d.Texts[tarnello::classes::LowerKey(ClassName)] = std::move(Text);
}

void UnRegisterFormDescription(const std::string& ClassName)
{
    TDescriptions& d = Descriptions();
    std::lock_guard guard(d.Lock);
    d.Texts.erase(tarnello::classes::LowerKey(ClassName));
}

// Looks only for the instance's own class name, not for those of its ancestors, and returns false
// when nothing is registered for it.
bool ReadFormDescription(TComponent* Instance)
{
    std::string text;
    {
        TDescriptions& d = Descriptions();
        std::lock_guard guard(d.Lock);
        auto it = d.Texts.find(tarnello::classes::LowerKey(Instance->ClassName()));
        if (it == d.Texts.end())
            return false;
        // Copied so that the lock is released before reading starts. Reading can ask for the
        // picture folder, which takes the same mutex, and locking it twice in one thread would
        // hang.
        text = it->second;
    }
    ReadComponentText(Instance, text);
    return true;
}

void SetFormPictureFolder(const std::string& Folder)
{
    TDescriptions& d = Descriptions();
    std::lock_guard guard(d.Lock);
    d.PictureFolder = Folder;
    // Trailing slashes are cut because FormPicturePath adds its own: "pics//" becomes "pics". A
    // lone "/" stays.
    while (d.PictureFolder.size() > 1 && d.PictureFolder.back() == '/')
        d.PictureFolder.pop_back();
}

std::string FormPictureFolder()
{
    TDescriptions& d = Descriptions();
    std::lock_guard guard(d.Lock);
    // The copy is made while the lock is still held.
    return d.PictureFolder;
}

std::string FormPicturePath(const std::string& Name, const std::string& Where)
{
    std::string of = Where.empty() ? "" : " of " + Where;
    // Only files below the picture folder: a description names generated
    // pictures, never arbitrary files.
    bool escapes = Name.empty() || Name[0] == '/' || Name == ".." || Name.rfind("../", 0) == 0 ||
                   Name.find("/../") != std::string::npos ||
                   (Name.size() >= 3 && Name.compare(Name.size() - 3, 3, "/..") == 0);
    // Any ".." standing as a whole path part is refused, even where the path would end up inside
    // again, as in a/../b.png. A name that merely begins with two dots, such as ..b.png, passes.
    // The test looks at the text of the name only, not at the disk.
    if (escapes)
        throw EReadError("Picture " + Name + of + " is not a file below the picture folder");
    std::string folder = FormPictureFolder();
    if (folder.empty())
        throw EReadError("No picture folder is set for " + (Where.empty() ? "picture " + Name : Where));
    return folder + "/" + Name;
}

TComponent* FindGlobalComponent(const std::string& Name)
{
    // Finds roots only, and only after their reading has finished, since ReadRoot adds them near
    // its end.
    return GlobalRoots().Find(Name);
}
