#include "support/FormTestClasses.h"

#include <gtest/gtest.h>

namespace {

using formtest::LiveObjects;

class FormWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFormTestClasses();
        FLiveBefore = LiveObjects();
    }
    void TearDown() override { EXPECT_EQ(LiveObjects(), FLiveBefore); }
    int FLiveBefore = 0;
};

// Written in the writer's own layout, so that the text comes back unchanged.
const char* const kCanonical = R"(object MainForm: TFtForm
  Left = 120
  Width = 640
  Ratio = 2.5
  Caption = 'It''s '#13#10'café'
  Font.Height = -13
  Font.Style = [ftsBold, ftsStrikeOut]
  Font.Color = clBtnFace
  OnCreate = FormCreate
  object Timer1: TFtTimer
    Interval = 250
    OnTimer = Button1Click
  end
  object Panel1: TFtPanel
    Size = -5000000000
    Align = ftaTop
    Items = (
      'first'
      'second')
    Columns = <
      item
        Width = 80
        Title = 'Name'
        Link = Button1
      end
      item
        Align = ftaClient
      end>
    Buddy = Button1
    BevelWidth = 3
    Widths = (22 137 109)
    Blob = {
      00FF7F}
    object Button1: TFtControl
      Visible = False
      Borders = []
      OnClick = Button1Click
      OnChange = ValueChange
    end
  end
end
)";

TEST_F(FormWriterTest, WritesWhatWasRead)
{
    TComponent* form = CreateComponentFromText(kCanonical, nullptr);
    std::string written = WriteComponentText(form);
    form->Free();
    EXPECT_EQ(written, kCanonical);
    // And what was written reads back to the same tree.
    TComponent* again = CreateComponentFromText(written, nullptr);
    EXPECT_EQ(WriteComponentText(again), written);
    again->Free();
}

TEST_F(FormWriterTest, DefaultsAreLeftOutAndRedeclaredDefaultsApply)
{
    TFtForm form(nullptr);
    form.SetName("F");
    auto* panel = new TFtPanel(&form);
    panel->SetName("Panel1");
    panel->SetParentComponent(&form);
    std::string text = WriteComponentText(&form);
    // The panel's Width default is its own (185), not the control's (100).
    EXPECT_EQ(text, "object F: TFtForm\n  object Panel1: TFtPanel\n  end\nend\n");
    panel->SetWidth(100);
    EXPECT_NE(WriteComponentText(&form).find("    Width = 100\n"), std::string::npos);
}

TEST_F(FormWriterTest, ReferencesToOtherFormsAndUnboundEvents)
{
    TComponent* mainForm = CreateComponentFromText("object MainForm: TFtForm\n object Button1: TFtControl\n end\nend\n", nullptr);
    TFtForm* other = static_cast<TFtForm*>(
        CreateComponentFromText("object Other: TFtOtherForm\n Partner = MainForm.Button1\nend\n", nullptr));
    EXPECT_NE(WriteComponentText(other).find("  Partner = MainForm.Button1\n"), std::string::npos);

    // An event bound to something that is no handler of the form cannot be written.
    TFtForm stray(nullptr);
    other->OnClick = MakeEvent(&stray, &TFtForm::Button1Click);
    EXPECT_THROW(WriteComponentText(other), EWriteError);
    other->OnClick = nullptr;
    other->SetPartner(nullptr);
    other->Free();
    mainForm->Free();
}

// A control whose switch also sets another row, as a focus switch sets the
// tab stop: switched off, it stops too.
class TFtSwitch : public TFtControl {
public:
    using TFtControl::TFtControl;
    bool Focusable() const { return FFocusable; }
    void SetFocusable(bool Value)
    {
        FFocusable = Value;
        if (!Value)
            FStops = false;
    }
    bool Stops() const { return FStops; }
    void SetStops(bool Value) { FStops = Value; }

    PUBLISHED(TFtSwitch, TFtControl)
    {
        P.Property("Focusable", &TFtSwitch::Focusable, &TFtSwitch::SetFocusable, true);
        P.Property("Stops", &TFtSwitch::Stops, &TFtSwitch::SetStops, true);
    }

private:
    bool FFocusable = true;
    bool FStops = true;
};

// The same, of a class no unit registers.
class TFtUnlisted : public TFtSwitch {
public:
    using TFtSwitch::TFtSwitch;
    PUBLISHED(TFtUnlisted, TFtSwitch) {}
};

// A form holding a component whose class was never registered is written
// (reading needs the registration, writing does not); the text reads back
// once the class is registered.
TEST_F(FormWriterTest, AClassThatWasNeverRegisteredIsWritten)
{
    ASSERT_EQ(GetClass("TFtUnlisted"), nullptr);
    TFtForm form(nullptr);
    form.SetName("F");
    auto* unlisted = new TFtUnlisted(&form);
    unlisted->SetName("Button1");
    unlisted->SetParentComponent(&form);
    unlisted->SetWidth(7);
    unlisted->SetFocusable(false);
    std::string text;
    ASSERT_NO_THROW(text = WriteComponentText(&form));
    EXPECT_EQ(text, "object F: TFtForm\n  object Button1: TFtUnlisted\n    Width = 7\n    Focusable = False\n    Stops = False\n"
                    "  end\nend\n");
    // Written as the root as well.
    std::string alone;
    ASSERT_NO_THROW(alone = WriteComponentText(unlisted));
    EXPECT_EQ(alone, "object Button1: TFtUnlisted\n  Width = 7\n  Focusable = False\n  Stops = False\nend\n");

    try {
        TComponent* c = CreateComponentFromText(text, nullptr);
        c->Free();
        ADD_FAILURE() << "read without the class";
    } catch (const EClassNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("Class TFtUnlisted not found"), std::string::npos) << e.what();
    }
    RegisterClass<TFtUnlisted>();
    auto* again = static_cast<TFtForm*>(CreateComponentFromText(text, nullptr));
    auto* odd = dynamic_cast<TFtUnlisted*>(again->FindComponent("Button1"));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->Width(), 7);
    EXPECT_FALSE(odd->Focusable());
    EXPECT_FALSE(odd->Stops());
    again->Free();
    UnRegisterClass<TFtUnlisted>();
}

// The root's rows are searched as a child's are: a row another row's setter
// changes on reading is written although it holds its default, whether the
// component is the root or inside it.
TEST_F(FormWriterTest, ARowAnotherRowsSetterChangesIsWrittenForTheRootToo)
{
    RegisterClass<TFtSwitch>();
    struct TCase {
        bool Focusable, Stops;
    };
    for (const TCase c : {TCase{false, true}, TCase{false, false}, TCase{true, false}, TCase{true, true}})
        for (const bool asRoot : {true, false}) {
            SCOPED_TRACE(std::string("Focusable ") + (c.Focusable ? "on" : "off") + ", Stops " +
                         (c.Stops ? "on" : "off") + (asRoot ? ", the root" : ", inside a form"));
            TFtForm form(nullptr);
            form.SetName("F");
            auto* sw = asRoot ? new TFtSwitch(nullptr) : new TFtSwitch(&form);
            sw->SetName("Button1");
            if (!asRoot)
                sw->SetParentComponent(&form);
            sw->SetFocusable(c.Focusable);
            sw->SetStops(c.Stops);
            const std::string text = asRoot ? WriteComponentText(sw) : WriteComponentText(&form);
            if (asRoot)
                sw->Free();
            TComponent* read = CreateComponentFromText(text, nullptr);
            auto* back = dynamic_cast<TFtSwitch*>(asRoot ? read : read->FindComponent("Button1"));
            ASSERT_NE(back, nullptr) << text;
            EXPECT_EQ(back->Focusable(), c.Focusable) << text;
            EXPECT_EQ(back->Stops(), c.Stops) << text;
            read->Free();
        }
    UnRegisterClass<TFtSwitch>();
}

// A class's rows as the reader and writer look them up: a name in any case
// finds the class's own row before an ancestor's, the first of a name the
// class gives twice, and the whole list keeps every name once, in the place
// the first ancestor that declared it gave it.
class TFtRedeclared : public TFtSwitch {
public:
    using TFtSwitch::TFtSwitch;
    int Level() const { return FLevel; }
    void SetLevel(int Value) { FLevel = Value; }
    PUBLISHED(TFtRedeclared, TFtSwitch)
    {
        P.Property("stops", &TFtRedeclared::Stops, &TFtRedeclared::SetStops, false);
        P.Property("Level", &TFtRedeclared::Level, &TFtRedeclared::SetLevel, 3);
        P.Property("LEVEL", &TFtRedeclared::Level, &TFtRedeclared::SetLevel, 4);
    }

private:
    int FLevel = 3;
};

TEST_F(FormWriterTest, RowsAreFoundByNameInAnyCaseTheClassOwnFirst)
{
    const TPropertyTable& table = TFtRedeclared::ClassPropertyTable();
    const TPropertyTable& parent = TFtSwitch::ClassPropertyTable();
    const TPropertyInfo* stops = table.FindProperty("STOPS");
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(stops->Name, "stops");
    EXPECT_EQ(parent.FindProperty("stops")->Name, "Stops");
    EXPECT_EQ(table.FindProperty("focusable"), parent.FindProperty("Focusable"));
    ASSERT_NE(table.FindProperty("level"), nullptr);
    EXPECT_EQ(std::get<std::int64_t>(table.FindProperty("level")->Default), 3);
    EXPECT_EQ(table.FindProperty("Nothing"), nullptr);
    EXPECT_EQ(parent.FindProperty("Level"), nullptr);

    const auto& all = table.AllProperties();
    const auto& inherited = parent.AllProperties();
    ASSERT_EQ(all.size(), inherited.size() + 1);
    for (std::size_t i = 0; i < inherited.size(); ++i)
        EXPECT_EQ(all[i], table.FindProperty(inherited[i]->Name)) << inherited[i]->Name;
    EXPECT_EQ(all.back(), table.FindProperty("Level"));
}

}  // namespace
