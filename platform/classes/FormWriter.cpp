/*
 * Turns a live component tree into indented description text, appended piece by piece to FText.
 * WriteObject emits a component's header, works out which default-valued rows must still appear,
 * hands the component to WriteProperties and then recurses into its children. WriteProperties
 * sends the table rows through WriteProperty and afterwards lets the object add defined data,
 * which DefineProperty gathers on the FValues stack. FormatFormValue does the final spelling of
 * single values for both paths. FRoot has to be set before anything is written, since references,
 * event handlers and children are resolved against it.
 */
#include "platform/classes/FormWriter.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collections.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <variant>

namespace {

// n must not be negative: the cast would turn it into a huge length.
std::string Spaces(int n)
{
    return std::string(static_cast<std::size_t>(n), ' ');
}

// Printable text goes inside quotes; control characters become #codes.
std::string QuoteString(const std::string& s)
{
    // The loop below opens a quote only when it meets a printable character, so an empty string
    // would otherwise come out as no text at all.
    if (s.empty())
        return "''";
    std::string out;
    bool open = false;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        // An open quote is closed before a control code and reopened by the next printable
        // character, so a, tab, b becomes 'a'#9'b'. Bytes from 0x80 up are not control codes here
        // and stay inside the quotes, which keeps UTF-8 sequences whole.
        if (c < 0x20 || c == 0x7F) {
            if (open) {
                out += '\'';
                open = false;
            }
            out += '#' + std::to_string(c);
            continue;
        }
        if (!open) {
            out += '\'';
            open = true;
        }
        // A quote inside quoted text is doubled: it's becomes 'it''s'.
        if (ch == '\'')
            out += "''";
        else
            out += ch;
    }
    // After a trailing control code the quote is closed already, and a second one would open a new
    // string.
    if (open)
        out += '\'';
    return out;
}

std::string FormatFloat(double v)
{
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale. That form fits well within the buffer, so ec is not looked at. The
    // value 3.0 comes out as "3" and gets ".0" added below, while 1e+20 contains an e and stays as
    // it is.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    // Keep it a float when read back.
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

TFormValue IntValue(std::int64_t v)
{
    TFormValue value;
    value.Kind = TFormValueKind::Integer;
    value.Int = v;
    return value;
}

TFormValue TextValue(TFormValueKind kind, std::string text)
{
    TFormValue value;
    value.Kind = kind;
    value.Text = std::move(text);
    return value;
}

}  // namespace

// Indent is the indentation of the line the value starts on. Lists and binary data can run over
// several lines, and those lines start two columns further in.
std::string FormatFormValue(const TFormValue& Value, int Indent)
{
    switch (Value.Kind) {
    case TFormValueKind::Integer:
        return std::to_string(Value.Int);
    case TFormValueKind::Float:
        return FormatFloat(Value.Float);
    case TFormValueKind::String:
        return QuoteString(Value.Text);
    case TFormValueKind::Ident:
        return Value.Text;
    // Members are taken from Text alone, without quotes, so they have to be identifiers. An empty
    // set gives [].
    case TFormValueKind::Set: {
        std::string out = "[";
        for (std::size_t i = 0; i < Value.Items.size(); ++i)
            out += (i ? ", " : "") + Value.Items[i].Text;
        return out + "]";
    }
    case TFormValueKind::List: {
        // A single item that is not a number or identifier puts the whole list on separate lines.
        // Three integers give (1 2 3); two strings at Indent 2 each start a new line with four
        // spaces. The closing bracket follows the last item directly.
        bool multiLine = false;
        for (const TFormValue& item : Value.Items)
            multiLine |= item.Kind != TFormValueKind::Integer && item.Kind != TFormValueKind::Float &&
                         item.Kind != TFormValueKind::Ident;
        std::string out = "(";
        for (std::size_t i = 0; i < Value.Items.size(); ++i) {
            if (multiLine)
                out += "\n" + Spaces(Indent + 2);
            else if (i)
                out += ' ';
            out += FormatFormValue(Value.Items[i], Indent + 2);
        }
        return out + ")";
    }
    case TFormValueKind::Binary: {
        static const char digits[] = "0123456789ABCDEF";
        std::string out = "{";
        // A new line starts every 32 bytes, which is 64 digits. With no bytes the loop does not
        // run and the result is {}.
        for (std::size_t i = 0; i < Value.Text.size(); ++i) {
            if (i % 32 == 0)
                out += "\n" + Spaces(Indent + 2);
            // Where char is signed, a byte from 0x80 up would be negative and index outside
            // digits. The high half goes first, so 0x1F is written as 1F.
            auto c = static_cast<unsigned char>(Value.Text[i]);
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out + "}";
    }
    // WriteProperty prints collections straight from their live items, so a value of this kind is
    // not expected here and ends in the exception below.
    case TFormValueKind::Collection:
        break;
    }
    throw EWriteError("A collection is written with its items");
}

namespace {

// Looks at the kind alone and not at the accessors, unlike Scalar. WriteProperty uses it to decide
// whether HoldsDefault applies, so a row without a setter can still be left out for holding its
// default.
bool ScalarKind(const TPropertyInfo& Info)
{
    switch (Info.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Bool:
    case TPropertyKind::Enum:
    case TPropertyKind::Set:
    case TPropertyKind::Float:
    case TPropertyKind::String:
        return true;
    default:
        return false;
    }
}

// A scalar row that can be read and set.
bool Scalar(const TPropertyInfo& Info)
{
    // Both directions are required because the trial in FindRowsSetByOthers reads a row from one
    // object and sets it on another.
    switch (Info.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Bool:
    case TPropertyKind::Enum:
    case TPropertyKind::Set:
        return Info.GetInt && Info.SetInt;
    case TPropertyKind::Float:
        return Info.GetFloat && Info.SetFloat;
    case TPropertyKind::String:
        return Info.GetString && Info.SetString;
    default:
        return false;
    }
}

// A scalar row holds the value the writer leaves out.
bool HoldsDefault(TPersistent* Instance, const TPropertyInfo& Info)
{
    switch (Info.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Bool:
    case TPropertyKind::Enum:
    case TPropertyKind::Set: {
        // get_if returns null when the row has no default of this type. Such a row does not count
        // as holding its default and is therefore written.
        const auto* d = std::get_if<std::int64_t>(&Info.Default);
        return d && *d == Info.GetInt(Instance);
    }
    case TPropertyKind::Float: {
        const auto* d = std::get_if<double>(&Info.Default);
        return d && *d == Info.GetFloat(Instance);
    }
    // Strings differ from the other kinds: with no declared default an empty string still counts
    // as the default, unless the row is marked AlwaysWritten.
    case TPropertyKind::String: {
        const auto* d = std::get_if<std::string>(&Info.Default);
        const std::string v = Info.GetString(Instance);
        return d ? *d == v : v.empty() && !Info.AlwaysWritten;
    }
    default:
        return false;
    }
}

using TRowValue = std::variant<std::int64_t, double, std::string>;

// The row's kind picks the variant alternative, so two values read through the same row have the
// same type and can be compared directly. Every kind but Float and String goes through GetInt, so
// the row must be one that Scalar accepts.
TRowValue RowValue(TPersistent* Instance, const TPropertyInfo& Info)
{
    if (Info.Kind == TPropertyKind::Float)
        return Info.GetFloat(Instance);
    if (Info.Kind == TPropertyKind::String)
        return Info.GetString(Instance);
    return Info.GetInt(Instance);
}

// Value has to come from RowValue for a row of the same kind, as std::get throws on a different
// alternative.
void SetRowValue(TPersistent* Instance, const TPropertyInfo& Info, const TRowValue& Value)
{
    if (Info.Kind == TPropertyKind::Float)
        Info.SetFloat(Instance, std::get<double>(Value));
    else if (Info.Kind == TPropertyKind::String)
        Info.SetString(Instance, std::get<std::string>(Value));
    else
        Info.SetInt(Instance, std::get<std::int64_t>(Value));
}

// A stored scalar row of a component, or of one of its published objects
// (Font.Height): the object row that leads to it, if any, and the row.
struct TScalarRow {
    // A null Via means the row belongs to the component itself. Holder looks the object up anew
    // for the component it is given, so a row found on one component can be used on another of the
    // same class. The result is null when the object row holds nothing.
    const TPropertyInfo* Via = nullptr;
    const TPropertyInfo* Row = nullptr;
    TPersistent* Holder(TPersistent* Component) const { return Via ? Via->GetObject(Component) : Component; }
};

// Asks the same IsStored questions as WriteProperties: first the object row on the component, then
// the row on the object it leads to. A missing object counts as not stored, so once this has
// returned true the caller uses Holder(Component) without a null check.
bool RowStored(TPersistent* Component, const TScalarRow& Row)
{
    if (Row.Via && Row.Via->IsStored && !Row.Via->IsStored(Component))
        return false;
    TPersistent* holder = Row.Holder(Component);
    return holder && (!Row.Row->IsStored || Row.Row->IsStored(holder));
}

// The order follows the property tables, and FindRowsSetByOthers relies on it to pair the rows of
// two objects by position. The search goes one object deep: Font.Height is found, rows of objects
// inside that object and of collection items are not.
std::vector<TScalarRow> ScalarRows(TPersistent* Component)
{
    std::vector<TScalarRow> rows;
    for (const TPropertyInfo* p : Component->PropertyTable()->AllProperties()) {
        if (!p->Stored)
            continue;
        if (Scalar(*p))
            rows.push_back({nullptr, p});
        else if (p->Kind == TPropertyKind::Object && p->GetObject)
            if (TPersistent* sub = p->GetObject(Component); sub && sub->PropertyTable())
                for (const TPropertyInfo* q : sub->PropertyTable()->AllProperties())
                    if (q->Stored && Scalar(*q))
                        rows.push_back({p, q});
    }
    return rows;
}

}  // namespace

// A setter may set other published rows too (a focus switch sets the tab
// stop, a default font sets the font). A row such a setter changes is written
// even when it holds its stream default, or the reader, which applies the
// rows that are there, would leave the other setter's value in it. Which
// rows those are is found by applying the rows to be written to a new object
// of the class, as the reader will: a row they change, and that then differs
// from this object's, is written too; a few rounds settle chains of setters.
void TWriter::FindRowsSetByOthers(TComponent* Component)
{
    // Cleared first, so that an early return below leaves no rows of an earlier component behind.
    FForced.clear();
    // Only a registered class can be made to try the rows on; a class that
    // was never registered is still written (reading it needs the
    // registration, writing does not), its rows as they stand.
    TComponentClass cls = GetClass(Component->ClassName());
    if (!cls || !cls->Create)
        return;
    const std::vector<TScalarRow> rows = ScalarRows(Component);
    std::vector<bool> forced(rows.size(), false);
    // Every round needs a fresh object, because rows forced in the round before must now be
    // applied together with the others from an untouched start. A round that forces nothing new
    // ends the loop.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<TComponent> scratch;
        try {
            scratch.reset(cls->Create(nullptr));
        } catch (const std::exception&) {
            // FForced is still empty here, so the component's rows are then chosen by the default
            // test alone.
            return;
        }
        // A different count means the new object lacks or adds a published object, and positions
        // in rows would no longer match. The trial is given up.
        if (!scratch || ScalarRows(scratch.get()).size() != rows.size())
            return;
        // The trial stands in for a read, so setters that look at these states should find the
        // object as one being loaded.
        scratch->IncludeState(csLoading);
        scratch->IncludeState(csReading);
        std::vector<bool> written(rows.size(), false);
        std::vector<std::optional<TRowValue>> start(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!RowStored(Component, rows[i]))
                continue;
            // Rows forced in earlier rounds join those that differ from their default. start keeps
            // the new object's value before any setter has run, to tell later whether something
            // changed it.
            written[i] = forced[i] || !HoldsDefault(rows[i].Holder(Component), *rows[i].Row);
            if (TPersistent* h = rows[i].Holder(scratch.get()))
                start[i] = RowValue(h, *rows[i].Row);
        }
        std::vector<std::optional<TRowValue>> applied(rows.size());
        // The value is read back after setting, since a setter may adjust what it is given. A row
        // whose first attempt throws gets no applied value and stays out of the second look.
        auto apply = [&](std::size_t i) {
            TPersistent* h = rows[i].Holder(scratch.get());
            if (!h)
                return;
            try {
                SetRowValue(h, *rows[i].Row, RowValue(rows[i].Holder(Component), *rows[i].Row));
                applied[i] = RowValue(h, *rows[i].Row);
            } catch (const std::exception&) {
            }
        };
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (written[i])
                apply(i);
        for (int again = 0; again < 3; ++again) {  // the reader's second look, as in ApplyProperties
            bool changed = false;
            // A row that no longer holds what it read back right after being set was overwritten
            // by another setter, so it is set again. Comparing with the value read back keeps a
            // setter that clamps its input from looking overwritten. The limit of three passes
            // stops two setters that keep undoing each other.
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (applied[i] && rows[i].Holder(scratch.get()) &&
                    RowValue(rows[i].Holder(scratch.get()), *rows[i].Row) != *applied[i]) {
                    apply(i);
                    changed = true;
                }
            if (!changed)
                break;
        }
        bool more = false;
        // Say A is written and its setter turns B from 0 to 5, while Component's B holds its
        // default 0. Then start is 0 and now is 5, so B is forced and gets applied itself in the
        // next round. A changed row that ends up equal to Component's needs no line, as reading
        // arrives at that value anyway.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TPersistent* h = rows[i].Holder(scratch.get());
            if (written[i] || !start[i] || !h)
                continue;
            const TRowValue now = RowValue(h, *rows[i].Row);
            if (now != *start[i] && now != RowValue(rows[i].Holder(Component), *rows[i].Row)) {
                forced[i] = true;
                more = true;
            }
        }
        if (!more)
            break;
    }
    // The object is part of the key because one property row can serve several objects, such as
    // two fonts of the same component.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (forced[i])
            FForced.insert({rows[i].Holder(Component), rows[i].Row});
}

// The value gets the same Indent as the name, so its continuation lines sit two columns inside
// this one.
void TWriter::WriteLine(int Indent, const std::string& Name, const TFormValue& Value)
{
    FText += Spaces(Indent) + Name + " = " + FormatFormValue(Value, Indent) + "\n";
}

// The forced rows must be known before WriteProperties runs, and they are dropped before the
// children, whose own calls fill the set again. A named component starts as "object Panel1:
// TPanel", one without a name as "object TPanel".
void TWriter::WriteObject(TComponent* Component, int Indent)
{
    FText += Spaces(Indent) + "object " +
             (Component->Name().empty() ? Component->ClassName() : Component->Name() + ": " + Component->ClassName()) +
             "\n";
    FindRowsSetByOthers(Component);
    WriteProperties(Component, "", Indent + 2);
    FForced.clear();
    Component->GetChildren([&](TComponent* child) { WriteObject(child, Indent + 2); }, FRoot);
    FText += Spaces(Indent) + "end\n";
}

// Prefix carries the path to a nested object, so its rows keep the indentation of the outer ones
// and differ in name only: Height with the prefix "Font." becomes Font.Height.
void TWriter::WriteProperties(TPersistent* Instance, const std::string& Prefix, int Indent)
{
    for (const TPropertyInfo* info : Instance->PropertyTable()->AllProperties())
        if (info->Stored && (!info->IsStored || info->IsStored(Instance)))
            WriteProperty(Instance, *info, Prefix + info->Name, Indent);
    // DefineProperties hands DefineProperty a bare name, so the prefix and indentation have to
    // reach it through these two fields. They are put back once the object is done.
    std::string savedPrefix = FPrefix;
    int savedIndent = FIndent;
    FPrefix = Prefix;
    FIndent = Indent;
    Instance->DefineProperties(this);
    FPrefix = savedPrefix;
    FIndent = savedIndent;
}

// Kinds that ScalarKind rejects decide for themselves below: empty string lists, empty
// collections, unset references and nil events write nothing. A row in FForced gets past the
// default test.
void TWriter::WriteProperty(TPersistent* Instance, const TPropertyInfo& Info, const std::string& Name, int Indent)
{
    if (ScalarKind(Info) && HoldsDefault(Instance, Info) && !FForced.contains({Instance, &Info}))
        return;
    switch (Info.Kind) {
    case TPropertyKind::Integer: {
        std::int64_t v = Info.GetInt(Instance);
        // The first entry with this value supplies the name. A value that matches none is written
        // as a number.
        if (Info.Idents)
            for (const TIdentMapEntry& e : *Info.Idents)
                if (e.Value == v) {
                    WriteLine(Indent, Name, TextValue(TFormValueKind::Ident, e.Name));
                    return;
                }
        WriteLine(Indent, Name, IntValue(v));
        return;
    }
    case TPropertyKind::Bool: {
        std::int64_t v = Info.GetInt(Instance);
        WriteLine(Indent, Name, TextValue(TFormValueKind::Ident, v ? "True" : "False"));
        return;
    }
    case TPropertyKind::Float: {
        double v = Info.GetFloat(Instance);
        TFormValue value;
        value.Kind = TFormValueKind::Float;
        value.Float = v;
        WriteLine(Indent, Name, value);
        return;
    }
    case TPropertyKind::String: {
        std::string v = Info.GetString(Instance);
        WriteLine(Indent, Name, TextValue(TFormValueKind::String, std::move(v)));
        return;
    }
    case TPropertyKind::Enum: {
        std::int64_t v = Info.GetInt(Instance);
        // Enum values are written by name, with no numeric fallback as for integers, so a value
        // without a name stops the whole write.
        const std::string* ident = Info.Enum->NameOf(v);
        if (!ident)
            throw EWriteError("Property " + Name + " holds " + std::to_string(v) + ", which " +
                              Info.Enum->TypeName() + " has no name for");
        WriteLine(Indent, Name, TextValue(TFormValueKind::Ident, *ident));
        return;
    }
    case TPropertyKind::Set: {
        // Bit i stands for the enum value i, so 5 (binary 101) gives the names of values 0 and 2.
        // The unsigned type keeps the test of bit 63 well defined.
        auto bits = static_cast<std::uint64_t>(Info.GetInt(Instance));
        TFormValue value;
        value.Kind = TFormValueKind::Set;
        for (unsigned i = 0; i < 64; ++i)
            if (bits & (std::uint64_t{1} << i)) {
                const std::string* ident = Info.Enum->NameOf(i);
                if (!ident)
                    throw EWriteError("Property " + Name + " holds a value " + Info.Enum->TypeName() + " has no name for");
                value.Items.push_back(TextValue(TFormValueKind::Ident, *ident));
            }
        WriteLine(Indent, Name, value);
        return;
    }
    case TPropertyKind::Strings: {
        auto* list = dynamic_cast<TStrings*>(Info.GetObject(Instance));
        if (!list || list->Count() == 0)
            return;
        TFormValue value;
        value.Kind = TFormValueKind::List;
        for (int i = 0; i < list->Count(); ++i)
            value.Items.push_back(TextValue(TFormValueKind::String, list->Strings(i)));
        WriteLine(Indent, Name, value);
        return;
    }
    case TPropertyKind::Collection: {
        auto* collection = dynamic_cast<TCollection*>(Info.GetObject(Instance));
        if (!collection || collection->Count() == 0)
            return;
        // Names inside an item start again with an empty prefix, since the item encloses them.
        // Each "end" is left without a line break so that either the next item or the closing
        // bracket can follow; the last one reads "end>".
        FText += Spaces(Indent) + Name + " = <";
        for (int i = 0; i < collection->Count(); ++i) {
            FText += "\n" + Spaces(Indent + 2) + "item\n";
            WriteProperties(collection->Items(i), "", Indent + 4);
            FText += Spaces(Indent + 2) + "end";
        }
        FText += ">\n";
        return;
    }
    case TPropertyKind::Object:
        // The object gets no line of its own; its rows appear under dotted names, and a null
        // object writes nothing.
        if (TPersistent* object = Info.GetObject(Instance))
            WriteProperties(object, Name + ".", Indent);
        return;
    case TPropertyKind::Component: {
        auto* target = dynamic_cast<TComponent*>(Info.GetObject(Instance));
        if (target)
            WriteLine(Indent, Name, TextValue(TFormValueKind::Ident, ReferenceName(target)));
        return;
    }
    case TPropertyKind::Method: {
        if (Info.IsNilMethod(Instance))
            return;
        // Handlers are searched on the root, whichever object holds the event, and the first one
        // that matches gives the name.
        for (const TMethodEntry* handler : FRoot->PropertyTable()->AllMethods())
            if (Info.IsMethod(Instance, *handler, FRoot)) {
                WriteLine(Indent, Name, TextValue(TFormValueKind::Ident, handler->Name));
                return;
            }
        throw EWriteError("Event " + Name + " is bound to no handler of " + FRoot->ClassName());
    }
    }
}

std::string TWriter::ReferenceName(TComponent* Target) const
{
    if (Target == FRoot)
        return FRoot->Name();
    // Names from the root down (Panel1.Item1), or from another form that was
    // read (MainForm.SkinData).
    std::string path;
    // Each owner's name is put in front until the owner is the root or the component itself is
    // registered globally. The lookup must return this very component, so another one of the same
    // name does not end the walk. A component without a name cannot be part of a path, which leads
    // to the exception.
    for (TComponent* c = Target; c; c = c->Owner()) {
        path = path.empty() ? c->Name() : c->Name() + "." + path;
        if (c->Name().empty())
            break;
        if (c->Owner() == FRoot || FindGlobalComponent(c->Name()) == c)
            return path;
    }
    throw EWriteError("The reference to " + Target->ClassName() + " " + Target->Name() +
                      " cannot be written: it is on no form that was read");
}

// ---- defined data ---------------------------------------------------------------

void TWriter::Add(TFormValue Value)
{
    // The last entry of FValues is the innermost open list, and new values go there. It is empty
    // outside DefineProperty's callback.
    if (FValues.empty())
        throw EWriteError("Defined data is written only inside its WriteData callback");
    FValues.back().Items.push_back(std::move(Value));
}

// The new list stays apart on the stack until WriteListEnd moves it into the list around it.
void TWriter::WriteListBegin()
{
    if (FValues.empty())
        throw EWriteError("Defined data is written only inside its WriteData callback");
    TFormValue list;
    list.Kind = TFormValueKind::List;
    FValues.push_back(std::move(list));
}

// Two entries are needed because the bottom one belongs to DefineProperty, which a callback must
// not close.
void TWriter::WriteListEnd()
{
    if (FValues.size() < 2)
        throw EWriteError("WriteListEnd without WriteListBegin");
    TFormValue list = std::move(FValues.back());
    FValues.pop_back();
    FValues.back().Items.push_back(std::move(list));
}

void TWriter::WriteInteger(std::int64_t Value)
{
    Add(IntValue(Value));
}

// Uses the same True and False identifiers as WriteProperty does for Bool rows.
void TWriter::WriteBoolean(bool Value)
{
    Add(TextValue(TFormValueKind::Ident, Value ? "True" : "False"));
}

void TWriter::WriteFloat(double Value)
{
    TFormValue v;
    v.Kind = TFormValueKind::Float;
    v.Float = Value;
    Add(std::move(v));
}

void TWriter::WriteString(const std::string& Value)
{
    Add(TextValue(TFormValueKind::String, Value));
}

// The text goes out without quotes or escapes, so it has to be a valid identifier already.
void TWriter::WriteIdent(const std::string& Value)
{
    Add(TextValue(TFormValueKind::Ident, Value));
}

// The bottom list made here collects what the callback writes and is then unwrapped.
// WriteListBegin, WriteInteger 1, WriteInteger 2 and WriteListEnd leave one item in it, and the
// line reads "Name = (1 2)". Two integers without the list calls leave two items and throw, as
// does a callback that writes nothing.
void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData)
{
    if (!HasData || !WriteData)
        return;
    FValues.assign(1, TFormValue{});
    FValues[0].Kind = TFormValueKind::List;
    WriteData(this);
    // More than one entry means some WriteListBegin had no matching WriteListEnd.
    if (FValues.size() != 1)
        throw EWriteError("Property " + FPrefix + Name + " left a list open");
    TFormValue top = std::move(FValues[0]);
    FValues.clear();
    // The text holds one value per property; more values are kept as a list.
    if (top.Items.size() == 1)
        WriteLine(FIndent, FPrefix + Name, top.Items[0]);
    else
        throw EWriteError("Property " + FPrefix + Name + " must write one value (a list for several)");
}

// The callback fills a temporary stream instead of FValues, so the result is one value however
// often it writes.
void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData)
{
    if (!HasData || !WriteData)
        return;
    TMemoryStream stream;
    WriteData(&stream);
    TFormValue value;
    value.Kind = TFormValueKind::Binary;
    // The explicit size keeps zero bytes, which would otherwise end the text early.
    value.Text.assign(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    WriteLine(FIndent, FPrefix + Name, value);
}

std::string WriteComponentText(TComponent* Root)
{
    TWriter writer;
    writer.FRoot = Root;
    writer.WriteObject(Root, 0);
    // A member is not moved implicitly on return, so without std::move the whole text would be
    // copied.
    return std::move(writer.FText);
}
