// Every published row of every registered class survives a write and a
// read: a component is made on a form, one property is set to a value (the
// one the component starts with, the row's stream default, one other), the
// form is written, the text is read into a new form, and the property of
// the new component must hold the value that was set. The writer leaves out
// a value equal to the stream default and the reader applies only the rows
// present, so a class whose stream default is not the value it starts with
// loses exactly that value.
#include "ListsTestSupport.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "skin/lists/SkinLists.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

class TStoredRowsForm : public TForm {
public:
    using TForm::TForm;
    TComponent* C = nullptr;

    PUBLISHED(TStoredRowsForm, TForm) { P.Member("C", &TStoredRowsForm::C); }
};

using TRowValue = std::variant<std::int64_t, double, std::string>;

bool Scalar(const TPropertyInfo& p)
{
    switch (p.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Bool:
    case TPropertyKind::Enum:
    case TPropertyKind::Set:
        return static_cast<bool>(p.SetInt);
    case TPropertyKind::Float:
        return static_cast<bool>(p.SetFloat);
    case TPropertyKind::String:
        return static_cast<bool>(p.SetString);
    default:
        return false;
    }
}

TRowValue Get(const TPropertyInfo& p, TPersistent* o)
{
    if (p.Kind == TPropertyKind::Float)
        return p.GetFloat(o);
    if (p.Kind == TPropertyKind::String)
        return p.GetString(o);
    return p.GetInt(o);
}

void Set(const TPropertyInfo& p, TPersistent* o, const TRowValue& v)
{
    if (p.Kind == TPropertyKind::Float)
        p.SetFloat(o, std::get<double>(v));
    else if (p.Kind == TPropertyKind::String)
        p.SetString(o, std::get<std::string>(v));
    else
        p.SetInt(o, std::get<std::int64_t>(v));
}

std::string Show(const TPropertyInfo& p, const TRowValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return "'" + *s + "'";
    if (const auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    const std::int64_t i = std::get<std::int64_t>(v);
    if (p.Kind == TPropertyKind::Bool)
        return i ? "True" : "False";
    if (p.Kind == TPropertyKind::Enum)
        if (const std::string* name = p.Enum->NameOf(i))
            return *name;
    if (p.Kind == TPropertyKind::Integer && p.Idents)
        for (const TIdentMapEntry& e : *p.Idents)
            if (e.Value == i)
                return e.Name;
    return std::to_string(i);
}

// The row's stream default, as the writer compares it (none: an empty
// text for strings, nothing for the others).
std::optional<TRowValue> StreamDefault(const TPropertyInfo& p)
{
    if (const auto* i = std::get_if<std::int64_t>(&p.Default))
        return TRowValue(*i);
    if (const auto* d = std::get_if<double>(&p.Default))
        return TRowValue(*d);
    if (const auto* s = std::get_if<std::string>(&p.Default))
        return TRowValue(*s);
    if (p.Kind == TPropertyKind::String)
        return TRowValue(std::string());
    return std::nullopt;
}

// A value other than those already tried.
std::optional<TRowValue> Other(const TPropertyInfo& p, const std::vector<TRowValue>& Tried)
{
    auto fresh = [&](const TRowValue& v) { return std::find(Tried.begin(), Tried.end(), v) == Tried.end(); };
    const TRowValue start = Tried.front();
    switch (p.Kind) {
    case TPropertyKind::Bool:
        return TRowValue(std::int64_t(std::get<std::int64_t>(start) ? 0 : 1));
    case TPropertyKind::Enum:
        for (const auto& item : p.Enum->Items())
            if (fresh(TRowValue(item.second)))
                return TRowValue(item.second);
        return std::nullopt;
    case TPropertyKind::Set: {
        const std::int64_t bits = std::get<std::int64_t>(start);
        for (const auto& item : p.Enum->Items())
            if (item.second >= 0 && item.second < 63)
                if (TRowValue v(bits ^ (std::int64_t{1} << item.second)); fresh(v))
                    return v;
        return std::nullopt;
    }
    case TPropertyKind::Integer: {
        if (p.Idents)
            for (const TIdentMapEntry& e : *p.Idents)
                if (fresh(TRowValue(e.Value)))
                    return TRowValue(e.Value);
        const std::int64_t i = std::get<std::int64_t>(start);
        for (std::int64_t step : {1, 2, -1})
            if (i + step >= p.Min && i + step <= p.Max && fresh(TRowValue(i + step)))
                return TRowValue(i + step);
        return std::nullopt;
    }
    case TPropertyKind::Float:
        return TRowValue(std::get<double>(start) + 1.5);
    case TPropertyKind::String:
        return fresh(TRowValue(std::string("Other"))) ? std::optional<TRowValue>(std::string("Other")) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// A published row, or a row of a published sub-object (Font.Color): the
// rows leading to it and the row itself.
struct TRowPath {
    std::vector<const TPropertyInfo*> Via;
    const TPropertyInfo* Row = nullptr;
    std::string Name() const
    {
        std::string n;
        for (const TPropertyInfo* v : Via)
            n += v->Name + ".";
        return n + Row->Name;
    }
    // The object that holds the row, or nullptr.
    TPersistent* Holder(TPersistent* C) const
    {
        for (const TPropertyInfo* v : Via)
            if (!(C = C ? v->GetObject(C) : nullptr))
                return nullptr;
        return C;
    }
};

// Every written scalar row of the component, those of its sub-objects
// (fonts, constraints) included.
void CollectRows(TPersistent* Object, std::vector<const TPropertyInfo*> Via, std::vector<TRowPath>& Rows)
{
    for (const TPropertyInfo* p : Object->PropertyTable()->AllProperties()) {
        if (!p->Stored)
            continue;
        if (Scalar(*p))
            Rows.push_back({Via, p});
        else if (p->Kind == TPropertyKind::Object && Via.empty())
            if (TPersistent* sub = p->GetObject(Object); sub && sub->PropertyTable()) {
                std::vector<const TPropertyInfo*> deeper = Via;
                deeper.push_back(p);
                CollectRows(sub, deeper, Rows);
            }
    }
}

// Classes this test cannot write yet, with the reason.
class StoredRowsTest : public liststest::ListsTest {
protected:
    void SetUp() override
    {
        liststest::ListsTest::SetUp();
        RegisterSkinListsClasses();
        RegisterClasses<TStoredRowsForm>();
    }

    // The registered classes a form can hold: not forms (roots, never
    // children) and not menu items, which live in their menu (the menus'
    // classes are registered too when every test of the program runs in one
    // process).
    std::vector<TComponentClass> ClassesOnAForm()
    {
        std::vector<TComponentClass> held;
        for (TComponentClass cls : RegisteredClasses()) {
            if (cls->Name == "TStoredRowsForm")
                continue;
            auto* f = new TStoredRowsForm(Owner);
            TComponent* c = cls->Create(f);
            if (!dynamic_cast<TCustomForm*>(c) && !dynamic_cast<TMenuItem*>(c))
                held.push_back(cls);
            delete f;  // and c, which it owns
        }
        return held;
    }

    // A form holding one new component of the class, named C.
    TStoredRowsForm* Host(TComponentClass Class)
    {
        auto* f = new TStoredRowsForm(Owner);
        TComponent* c = Class->Create(f);
        c->SetName("C");
        f->C = c;
        c->SetParentComponent(f);
        return f;
    }

    // Writes the form, frees it and reads the text into a new form; null
    // (and a failure naming Where) when either step fails.
    TStoredRowsForm* WriteAndRead(TStoredRowsForm* Form, const std::string& Where)
    {
        std::string text;
        try {
            text = WriteComponentText(Form);
        } catch (const std::exception& e) {
            ADD_FAILURE() << Where << ": writing fails: " << e.what();
            delete Form;
            return nullptr;
        }
        delete Form;
        auto* b = new TStoredRowsForm(Owner);
        try {
            ReadComponentText(b, text);
        } catch (const std::exception& e) {
            ADD_FAILURE() << Where << ": reading fails: " << e.what() << "\n" << text;
            delete b;
            return nullptr;
        }
        return b;
    }
};

TEST_F(StoredRowsTest, EveryPublishedRowOfEveryClassSurvivesAWriteAndARead)
{
    std::set<std::string> lost;  // Class.Property
    std::vector<std::string> details;
    int classes = 0, rows = 0;
    for (TComponentClass cls : ClassesOnAForm()) {
        TStoredRowsForm* probe = nullptr;
        try {
            probe = Host(cls);
        } catch (const std::exception& e) {
            ADD_FAILURE() << cls->Name << " cannot be made on a form: " << e.what();
            delete probe;
            continue;
        }
        ++classes;
        std::vector<TRowPath> paths;
        CollectRows(probe->C, {}, paths);
        for (const TRowPath& path : paths) {
            const TPropertyInfo* p = path.Row;
            TPersistent* holder = path.Holder(probe->C);
            if (!holder)
                continue;
            ++rows;
            std::vector<TRowValue> values{Get(*p, holder)};
            if (auto d = StreamDefault(*p); d && *d != values.front())
                values.push_back(*d);
            if (auto o = Other(*p, values))
                values.push_back(*o);
            for (const TRowValue& v : values) {
                TStoredRowsForm* a = Host(cls);
                TPersistent* h = path.Holder(a->C);
                TRowValue set;
                try {
                    Set(*p, h, v);
                    set = Get(*p, h);
                } catch (const std::exception&) {
                    delete a;  // a value the setter refuses is no case
                    continue;
                }
                bool stored = !p->IsStored || p->IsStored(h);
                for (std::size_t i = 0; stored && i < path.Via.size(); ++i)
                    stored = !path.Via[i]->IsStored || path.Via[i]->IsStored(i ? path.Via[i - 1]->GetObject(a->C) : a->C);
                if (!stored) {
                    delete a;
                    continue;
                }
                const std::string where = cls->Name + "." + path.Name() + " = " + Show(*p, set);
                TStoredRowsForm* b = WriteAndRead(a, where);
                if (!b)
                    continue;
                TPersistent* hb = path.Holder(b->C);
                const TRowValue back = hb ? Get(*p, hb) : TRowValue(std::string("(no object)"));
                if (back != set) {
                    lost.insert(cls->Name + "." + path.Name());
                    details.push_back(where + " reads back as " + Show(*p, back));
                }
                delete b;
            }
        }
        delete probe;
    }
    std::printf("%d classes, %d rows\n", classes, rows);
    EXPECT_GT(classes, 50);
    std::string names;
    for (const std::string& n : lost)
        names += "  " + n + "\n";
    std::string detail;
    for (const std::string& d : details)
        detail += "  " + d + "\n";
    EXPECT_TRUE(lost.empty()) << lost.size() << " published properties lose a value:\n"
                              << names << "the values:\n"
                              << detail;
}

// Rows whose setters set other published rows: a control whose setter of
// one row also sets another (a focus switch that sets the tab stop, a parent
// flag that a font or colour clears) must still come back with both values
// it was saved with, whichever of them was set last. The pairs are found,
// not listed: for every row and each value tried, the rows that setting it
// changes. Each pair is then brought to every state its values reach, setting
// the two in both orders, and the state is written and read.
TEST_F(StoredRowsTest, RowsWhoseSettersSetEachOtherSurviveAWriteAndARead)
{
    auto values = [](const TPropertyInfo& p, TPersistent* holder) {
        std::vector<TRowValue> v{Get(p, holder)};
        if (auto d = StreamDefault(p); d && *d != v.front())
            v.push_back(*d);
        if (auto o = Other(p, v))
            v.push_back(*o);
        return v;
    };
    auto trySet = [](const TPropertyInfo& p, TPersistent* h, const TRowValue& v) {
        try {
            Set(p, h, v);
            return true;
        } catch (const std::exception&) {
            return false;  // a value the setter refuses is no case
        }
    };
    std::set<std::string> pairs, lost;
    std::vector<std::string> details;
    for (TComponentClass cls : ClassesOnAForm()) {
        TStoredRowsForm* probe = Host(cls);
        std::vector<TRowPath> paths;
        CollectRows(probe->C, {}, paths);
        // Which rows does setting each row change?
        std::vector<std::pair<std::size_t, std::size_t>> found;  // (setter row, changed row)
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TPersistent* holder = paths[i].Holder(probe->C);
            if (!holder)
                continue;
            std::set<std::size_t> changed;
            for (const TRowValue& v : values(*paths[i].Row, holder)) {
                TStoredRowsForm* a = Host(cls);
                std::vector<std::optional<TRowValue>> before;
                for (const TRowPath& q : paths)
                    before.push_back(q.Holder(a->C) ? std::optional<TRowValue>(Get(*q.Row, q.Holder(a->C)))
                                                    : std::nullopt);
                if (trySet(*paths[i].Row, paths[i].Holder(a->C), v))
                    for (std::size_t j = 0; j < paths.size(); ++j)
                        if (j != i && before[j] && paths[j].Holder(a->C) &&
                            Get(*paths[j].Row, paths[j].Holder(a->C)) != *before[j])
                            changed.insert(j);
                delete a;
            }
            for (std::size_t j : changed)
                found.push_back({i, j});
        }
        for (const auto& [i, j] : found) {
            const TRowPath& P = paths[i];
            const TRowPath& Q = paths[j];
            pairs.insert(cls->Name + "." + P.Name() + " sets " + Q.Name());
            const std::vector<TRowValue> pv = values(*P.Row, P.Holder(probe->C));
            const std::vector<TRowValue> qv = values(*Q.Row, Q.Holder(probe->C));
            for (const TRowValue& a : pv)
                for (const TRowValue& b : qv)
                    for (bool pFirst : {true, false}) {
                        TStoredRowsForm* f = Host(cls);
                        bool ok = pFirst ? trySet(*P.Row, P.Holder(f->C), a) && trySet(*Q.Row, Q.Holder(f->C), b)
                                         : trySet(*Q.Row, Q.Holder(f->C), b) && trySet(*P.Row, P.Holder(f->C), a);
                        if (!ok) {
                            delete f;
                            continue;
                        }
                        const TRowValue sp = Get(*P.Row, P.Holder(f->C)), sq = Get(*Q.Row, Q.Holder(f->C));
                        const std::string where = cls->Name + " " + P.Name() + " = " + Show(*P.Row, sp) + ", " +
                                                  Q.Name() + " = " + Show(*Q.Row, sq);
                        TStoredRowsForm* r = WriteAndRead(f, where);
                        if (!r)
                            continue;
                        TPersistent* hp = P.Holder(r->C);
                        TPersistent* hq = Q.Holder(r->C);
                        const TRowValue bp = hp ? Get(*P.Row, hp) : TRowValue(std::string("(no object)"));
                        const TRowValue bq = hq ? Get(*Q.Row, hq) : TRowValue(std::string("(no object)"));
                        if (bp != sp || bq != sq) {
                            lost.insert(cls->Name + " " + P.Name() + "/" + Q.Name());
                            details.push_back(where + " reads back as " + Show(*P.Row, bp) + ", " +
                                              Show(*Q.Row, bq));
                        }
                        delete r;
                    }
        }
        delete probe;
    }
    std::string names, detail, found;
    for (const std::string& n : pairs)
        found += "  " + n + "\n";
    for (const std::string& n : lost)
        names += "  " + n + "\n";
    for (const std::string& d : details)
        detail += "  " + d + "\n";
    std::printf("%zu pairs of rows that set each other:\n%s", pairs.size(), found.c_str());
    EXPECT_GT(pairs.size(), 0u);
    EXPECT_TRUE(lost.empty()) << lost.size() << " pairs lose a value:\n" << names << "the states:\n" << detail;
}

// The focus switch sets the tab stop: every pair of the two that a control
// can hold, reached by setting them in either order, comes back from a
// write and a read, in each class that has the switch.
TEST_F(StoredRowsTest, FocusSwitchAndTabStopComeBackInEveryCombination)
{
    for (const char* name : {"TspSkinButton", "TspSkinMenuButton", "TspSkinCheckRadioBox", "TspSkinScrollBar",
                             "TspSkinTrackBar", "TspSkinPopupTrackBar"}) {
        TComponentClass cls = GetClass(name);
        ASSERT_NE(cls, nullptr) << name;
        for (bool canFocused : {false, true})
            for (bool tabStop : {false, true})
                for (bool focusFirst : {false, true}) {
                    SCOPED_TRACE(std::string(name) + (canFocused ? " CanFocused" : " not CanFocused") +
                                 (tabStop ? ", TabStop" : ", no TabStop") +
                                 (focusFirst ? ", CanFocused set first" : ", TabStop set first"));
                    TStoredRowsForm* a = Host(cls);
                    const TPropertyInfo* cf = a->C->PropertyTable()->FindProperty("CanFocused");
                    const TPropertyInfo* ts = a->C->PropertyTable()->FindProperty("TabStop");
                    ASSERT_TRUE(cf && ts);
                    if (focusFirst) {
                        cf->SetInt(a->C, canFocused);
                        ts->SetInt(a->C, tabStop);
                    } else {
                        ts->SetInt(a->C, tabStop);
                        cf->SetInt(a->C, canFocused);
                    }
                    const std::int64_t wantCf = cf->GetInt(a->C), wantTs = ts->GetInt(a->C);
                    const std::string text = WriteComponentText(a);
                    delete a;
                    auto* b = new TStoredRowsForm(Owner);
                    ReadComponentText(b, text);
                    EXPECT_EQ(cf->GetInt(b->C), wantCf) << text;
                    EXPECT_EQ(ts->GetInt(b->C), wantTs) << text;
                    delete b;
                }
    }
}

// A text written by hand that names only the focus switch still gives the
// tab stop the switch sets, as the forms of the program rely on.
TEST_F(StoredRowsTest, AFocusSwitchAloneStillSetsTheTabStop)
{
    for (const char* value : {"True", "False"}) {
        auto* b = new TStoredRowsForm(Owner);
        ReadComponentText(b, std::string("object F: TStoredRowsForm\n  object C: TspSkinTrackBar\n"
                                         "    CanFocused = ") +
                                 value + "\n  end\nend\n");
        auto* bar = dynamic_cast<TWinControl*>(b->C);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->TabStop(), std::string(value) == "True");
        delete b;
    }
}

}  // namespace
