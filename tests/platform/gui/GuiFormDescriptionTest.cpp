// Real GUI classes read from stored descriptions: a form with a panel holding
// a label, fonts, colours, anchors, a pop-up menu with items, an action list,
// a timer and an image list, events bound to the form's handlers; what is
// read writes back the same, and the application's CreateForm reads the
// description registered for a form class; controls described hidden and
// shown later lie in the described order on the X display.
#include "GuiTestCommon.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestSupport.h"
#include "GuiX11Test.h"

#include <filesystem>

namespace {

// The reader fills the pointers below by matching object names in the text with the names given to
// P.Member; without a description they stay null. The handlers do nothing but count, so a test can
// tell that an event was bound and how many times it ran.
class TDescForm : public TForm {
public:
    using TForm::TForm;
    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TPopupMenu* Popup1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Open1 = nullptr;
    TActionList* Actions1 = nullptr;
    TAction* Action1 = nullptr;
    TTimer* Timer1 = nullptr;
    TImageList* Images1 = nullptr;
    // PanelClick serves both the panel's OnClick and the timer's OnTimer. The timer is described
    // as disabled, so a count of 1 after one click comes from the panel.
    int Clicks = 0;
    int Creates = 0;
    int Executes = 0;
    int Keys = 0;
    void PanelClick(TObject*) { ++Clicks; }
    void FormCreate(TObject*) { ++Creates; }
    void ActionExecute(TObject*) { ++Executes; }
    void PanelKeyDown(TObject*, WORD&, TShiftState) { ++Keys; }

    // The strings are what descriptions refer to. Renaming one here without changing kDescription
    // makes reading fail, as the PanelClicked case below shows for a handler.
    PUBLISHED(TDescForm, TForm)
    {
        P.Member("Panel1", &TDescForm::Panel1);
        P.Member("Label1", &TDescForm::Label1);
        P.Member("Popup1", &TDescForm::Popup1);
        P.Member("File1", &TDescForm::File1);
        P.Member("Open1", &TDescForm::Open1);
        P.Member("Actions1", &TDescForm::Actions1);
        P.Member("Action1", &TDescForm::Action1);
        P.Member("Timer1", &TDescForm::Timer1);
        P.Member("Images1", &TDescForm::Images1);
        P.Handler("PanelClick", &TDescForm::PanelClick);
        P.Handler("FormCreate", &TDescForm::FormCreate);
        P.Handler("ActionExecute", &TDescForm::ActionExecute);
        P.Handler("PanelKeyDown", &TDescForm::PanelKeyDown);
    }
};

// Several references point forward: the form's PopupMenu, the menu's Images and the item's Action
// name objects that come later in the text, so they cannot be settled until those objects exist.
// ShortCut 16463 is 16384 (Ctrl) + 79 ('O'). Tests below search for and replace pieces of this
// text, down to the line break and indent between Height and Width of Images1, so a change of
// layout must be carried over there.
const char* const kDescription = R"(object DescForm: TDescForm
  Left = 40
  Top = 30
  Width = 400
  Height = 300
  Caption = 'Described'
  Font.Height = -12
  Font.Name = 'Arial'
  PopupMenu = Popup1
  OnCreate = FormCreate
  object Popup1: TPopupMenu
    Alignment = paRight
    Images = Images1
    object File1: TMenuItem
      Caption = '&File'
      object Open1: TMenuItem
        Action = Action1
        ShortCut = 16463
      end
    end
  end
  object Actions1: TActionList
    object Action1: TAction
      Caption = '&Open...'
      Hint = 'Open a file'
      ImageIndex = 1
      OnExecute = ActionExecute
    end
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 250
    OnTimer = PanelClick
  end
  object Images1: TImageList
    Height = 8
    Width = 8
    Bitmaps = ('icons/strip.png')
  end
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 200
    Height = 100
    Anchors = [akLeft, akTop, akRight, akBottom]
    BevelOuter = bvLowered
    Caption = 'Panel'
    Color = clWindow
    Font.Color = clRed
    Font.Height = -16
    Font.Name = 'Arial'
    Font.Style = [fsBold, fsUnderline]
    ParentFont = False
    TabOrder = 0
    OnClick = PanelClick
    OnKeyDown = PanelKeyDown
    object Label1: TLabel
      Left = 4
      Top = 6
      Width = 60
      Height = 19
      Cursor = crHandPoint
      Caption = 'Hello'
      Color = $00123456
      Constraints.MinWidth = 20
      Transparent = True
    end
  end
end
)";

class GuiFormDescriptionTest : public GuiTest {
protected:
    // The reader makes objects from class names in the text, so the classes are registered before
    // any test reads. The picture must also be on disk by then, because Bitmaps names a file
    // relative to the picture folder.
    void SetUp() override
    {
        GuiTest::SetUp();
        RegisterClasses<TDescForm, TPanel, TLabel, TPopupMenu, TMainMenu, TMenuItem, TActionList, TAction, TTimer,
                        TImageList>();
        // A strip of two 8 x 8 pictures for the image list.
        std::filesystem::create_directories(FPictures.path() + "/icons");
        TPngImage png;
        TBitmap bmp;
        // 16 x 8 pixels cut into the described 8 x 8 gives 16 / 8 = 2 pictures, the count the
        // first test expects.
        bmp.SetSize(16, 8);
        bmp.Canvas()->Brush()->SetColor(clGreen);
        bmp.Canvas()->FillRect(TRect(0, 0, 16, 8));
        png.Assign(&bmp);
        png.SaveToFile(FPictures.path() + "/icons/strip.png");
        SetFormPictureFolder(FPictures.path());
    }
    void TearDown() override
    {
        // The folder setting is not held by this fixture, so it is undone here; otherwise it would
        // go on naming this test's folder after the test.
        SetFormPictureFolder("");
        GuiTest::TearDown();
    }
    // Makes the form empty and then reads the text into it. When reading fails, the half-filled
    // form is freed before the same exception goes on to the caller; the error test counts the
    // forms on the screen to check this.
    TDescForm* Read(const std::string& text)
    {
        auto* form = new TDescForm(Owner);
        try {
            ReadComponentText(form, text);
        } catch (...) {
            form->Free();
            throw;
        }
        return form;
    }
    tarnello::test::TempDir FPictures;
};

TEST_F(GuiFormDescriptionTest, ReadsNestedControlsMenusActionsAndEvents)
{
    TDescForm* form = Read(kDescription);
    // OnCreate is bound by the text itself, so it cannot run in the constructor: it runs once, as
    // part of reading.
    EXPECT_EQ(form->Creates, 1);
    EXPECT_EQ(form->Caption(), "Described");
    EXPECT_EQ(form->Font()->Height(), -12);
    EXPECT_FALSE(form->HandleAllocated()) << "reading makes no window";

    // The panel: its own font and colour; the label inside follows the panel's font.
    ASSERT_TRUE(form->Panel1 && form->Label1);
    TPanel* panel = form->Panel1;
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_EQ(panel->Owner(), form);
    EXPECT_EQ(panel->BevelOuter(), bvLowered);
    EXPECT_EQ(panel->Color(), clWindow);
    EXPECT_FALSE(panel->ParentFont());
    EXPECT_EQ(panel->Font()->Color(), clRed);
    EXPECT_EQ(panel->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_FALSE(panel->HandleAllocated());
    EXPECT_EQ(form->Label1->Parent(), panel);
    EXPECT_EQ(form->Label1->Owner(), form);
    EXPECT_TRUE(form->Label1->ParentFont());
    // The form's font height is -12 and the panel's own is -16, so -16 here shows that the label
    // follows its direct parent and not the form.
    EXPECT_EQ(form->Label1->Font()->Height(), -16);
    EXPECT_EQ(form->Label1->Color(), 0x00123456);
    EXPECT_EQ(form->Label1->Cursor(), crHandPoint);
    EXPECT_EQ(form->Label1->Constraints()->MinWidth(), 20);
    EXPECT_TRUE(form->Label1->Transparent());

    // Menus: the items nest, the action reaches the item, the short cut holds.
    EXPECT_EQ(form->PopupMenu(), form->Popup1);
    EXPECT_EQ(form->Popup1->Alignment(), paRight);
    EXPECT_EQ(form->Popup1->Images(), form->Images1);
    ASSERT_EQ(form->Popup1->Items()->Count(), 1);
    EXPECT_EQ(form->Popup1->Items()->Items(0), form->File1);
    ASSERT_EQ(form->File1->Count(), 1);
    EXPECT_EQ(form->File1->Items(0), form->Open1);
    // The text gives Open1 no caption of its own; this one comes from Action1 through the Action
    // property.
    EXPECT_EQ(form->Open1->Caption(), "&Open...");
    EXPECT_EQ(form->Open1->ShortCut(), ShortCut('O', TShiftState{ssCtrl}));
    // Open1 has no OnClick in the text, so the click must reach ActionExecute by way of the
    // action's OnExecute.
    form->Open1->Click();
    EXPECT_EQ(form->Executes, 1);

    // Actions, the timer (no window while disabled) and the image list.
    EXPECT_EQ(form->Action1->ActionList(), form->Actions1);
    EXPECT_EQ(form->Timer1->Interval(), 250u);
    EXPECT_FALSE(form->Timer1->TimerActive());
    EXPECT_EQ(form->Images1->Count(), 2);
    EXPECT_EQ(form->Images1->Width(), 8);

    // Events are bound to the form's handlers.
    form->Panel1->Click();
    EXPECT_EQ(form->Clicks, 1);
    // The handler takes the key by reference, so it needs a variable. The event is called
    // directly, as the panel has no window to receive a real key.
    WORD key = VK_F2;
    form->Panel1->OnKeyDown(form->Panel1, key, TShiftState{});
    EXPECT_EQ(form->Keys, 1);

    // Anchored on all sides, the panel grows with the form.
    int oldW = panel->Width(), oldH = panel->Height();
    form->SetBounds(form->Left(), form->Top(), form->Width() + 50, form->Height() + 20);
    EXPECT_EQ(panel->Width(), oldW + 50);
    EXPECT_EQ(panel->Height(), oldH + 20);
}

// The written text is not compared with kDescription, since defaults and pictures are left out of
// it. What must hold is that writing, reading and writing again changes nothing more.
TEST_F(GuiFormDescriptionTest, WhatIsReadWritesBackTheSame)
{
    TDescForm* form = Read(kDescription);
    std::string written = WriteComponentText(form);
    // Defaults are left out, values that differ are kept.
    EXPECT_EQ(written.find("BevelInner"), std::string::npos);
    EXPECT_NE(written.find("BevelOuter = bvLowered"), std::string::npos);
    EXPECT_NE(written.find("Color = clWindow"), std::string::npos);
    EXPECT_NE(written.find("Font.Style = [fsBold, fsUnderline]"), std::string::npos);
    EXPECT_NE(written.find("Anchors = [akLeft, akTop, akRight, akBottom]"), std::string::npos);
    EXPECT_NE(written.find("Cursor = crHandPoint"), std::string::npos);
    EXPECT_NE(written.find("OnClick = PanelClick"), std::string::npos);
    EXPECT_NE(written.find("PopupMenu = Popup1"), std::string::npos);
    // The label follows the panel's font: none of its own is written.
    std::string label = written.substr(written.find("object Label1"));
    EXPECT_EQ(label.find("Font."), std::string::npos) << label;

    // Reading the written text again gives the same text (the image list's
    // pictures are not written back, and so are not read again either).
    EXPECT_EQ(written.find("Bitmaps"), std::string::npos);
    // Freed before the second read, so that two forms named DescForm never exist under the same
    // Owner.
    form->Free();
    TDescForm* second = Read(written);
    EXPECT_EQ(WriteComponentText(second), written);
    // The OnCreate line survived the writing, so the second form runs its own handler once.
    EXPECT_EQ(second->Creates, 1);
}

TEST_F(GuiFormDescriptionTest, ReadingErrorsNameTheProblemAndLeaveNothing)
{
    struct TCase {
        std::string From, To, Message;
    };
    // Each case spoils one place of the good text, and Message is a fragment that the error must
    // contain. In the last case the 16-pixel strip cannot be cut into pictures 5 wide: three take
    // 15 and one pixel is left over.
    const TCase cases[] = {
        {"BevelOuter = bvLowered", "BevelOuter = bvSunken", "bvSunken"},
        {"Color = clWindow", "Colour = clWindow", "Panel1.Colour does not exist"},
        {"Cursor = crHandPoint", "Cursor = crPointingHand", "crPointingHand"},
        {"object Label1: TLabel", "object Label1: TLabelle", "Class TLabelle not found"},
        {"OnClick = PanelClick", "OnClick = PanelClicked", "PanelClicked"},
        {"PopupMenu = Popup1", "PopupMenu = Panel1", "Panel1"},
        {"'icons/strip.png'", "'../strip.png'", "not a file below the picture folder"},
        {"Height = 8\n    Width = 8", "Height = 8\n    Width = 5", "is not a row of 5 x 8 pictures"},
    };
    int formsBefore = Screen->CustomFormCount();
    for (const TCase& c : cases) {
        std::string text = kDescription;
        // Only the first match is replaced. The check after it catches a From that no longer
        // occurs in kDescription; without it, replace would throw on npos.
        std::size_t at = text.find(c.From);
        ASSERT_NE(at, std::string::npos) << c.From;
        text.replace(at, c.From.size(), c.To);
        try {
            // Reaching the line after Read means that the bad text was accepted. That form is
            // freed so that it does not upset the form count, and the loop goes on to the next
            // case.
            TDescForm* form = Read(text);
            form->Free();
            ADD_FAILURE() << "read without error: " << c.To;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        EXPECT_EQ(Screen->CustomFormCount(), formsBefore) << c.To;
    }
}

TEST_F(GuiFormDescriptionTest, CreateFormReadsTheRegisteredDescription)
{
    RegisterFormDescription("TDescForm", kDescription);
    TDescForm* form = nullptr;
    Application->CreateForm(form);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Creates, 1) << "OnCreate runs once";
    EXPECT_EQ(form->Caption(), "Described");
    EXPECT_EQ(form->Panel1->Parent(), form);
    // Cleared before the form is freed, so that the application is not left with a freed form as
    // its main form.
    Application->SetMainForm(nullptr);
    form->Free();

    // A description that cannot be read leaves no form behind.
    std::string bad = kDescription;
    // 14 is the length of "Interval = 250". The timer comes after the menu and the actions in the
    // text, so the error is met well inside the description.
    bad.replace(bad.find("Interval = 250"), 14, "Interval = -1");
    RegisterFormDescription("TDescForm", bad);
    int formsBefore = Screen->CustomFormCount();
    // The pointer still holds the freed form's address. Set to null, it can show that a failed
    // CreateForm hands nothing out.
    form = nullptr;
    EXPECT_THROW(Application->CreateForm(form), EReadError);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Screen->CustomFormCount(), formsBefore);
    // Taken out so that the next CreateForm finds no text for the class, and so that the
    // unreadable one does not outlast this test.
    UnRegisterFormDescription("TDescForm");
    // Without a description, the form is made in code as it is.
    Application->CreateForm(form);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Panel1, nullptr);
    EXPECT_EQ(form->Caption(), "");
    Application->SetMainForm(nullptr);
    form->Free();
}

TEST_F(GuiFormDescriptionTest, AFormDescribedVisibleAppearsOnceCreated)
{
    std::string text = kDescription;
    // A replace of length 0 inserts. The new lines land after Width = 400, so ClientWidth = 300 is
    // the later of the two and decides the width. Visible = True is what makes the window here:
    // the same text without it leaves the form without a handle.
    text.replace(text.find("  OnCreate = FormCreate"), 0, "  Visible = True\n  ClientWidth = 300\n");
    TDescForm* form = Read(text);
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(form->ClientWidth(), 300);
}

// A form described with windowed controls that overlap, two of them hidden
// and shown only later: each later window takes its place in the described
// order (later lies over earlier) whenever it is made, as the X screen shows.
class TLayerForm : public TForm {
public:
    using TForm::TForm;
    TPanel* Back = nullptr;
    TPanel* Middle = nullptr;
    TPanel* Front = nullptr;
    TPanel* Last = nullptr;
    PUBLISHED(TLayerForm, TForm)
    {
        P.Member("Back", &TLayerForm::Back);
        P.Member("Middle", &TLayerForm::Middle);
        P.Member("Front", &TLayerForm::Front);
        P.Member("Last", &TLayerForm::Last);
    }
};

// Colours are written blue-green-red, so $00E00000 is blue and $000000E0 red. Middle and Front
// overlap at x 100 to 139, y 40 to 79; Front and Last at x 150 to 179, y 80 to 99. The test's
// points depend on these areas. Without bevels each panel is one plain colour up to its edge.
const char* const kLayerDescription = R"(object LayerForm: TLayerForm
  Left = 40
  Top = 560
  BorderStyle = bsNone
  ClientWidth = 200
  ClientHeight = 120
  object Back: TPanel
    Left = 0
    Top = 0
    Width = 200
    Height = 120
    BevelOuter = bvNone
    Color = $0000C000
  end
  object Middle: TPanel
    Left = 20
    Top = 20
    Width = 120
    Height = 60
    BevelOuter = bvNone
    Color = $00E00000
    Visible = False
  end
  object Front: TPanel
    Left = 100
    Top = 40
    Width = 80
    Height = 60
    BevelOuter = bvNone
    Color = $000000E0
  end
  object Last: TPanel
    Left = 150
    Top = 80
    Width = 40
    Height = 30
    BevelOuter = bvNone
    Color = $0000E0E0
    Visible = False
  end
end
)";

class GuiFormDescriptionX11Test : public GuiX11Test {
protected:
    void SetUp() override
    {
        GuiX11Test::SetUp();
        RegisterClasses<TLayerForm, TPanel>();
    }
};

TEST_F(GuiFormDescriptionX11Test, AControlShownLateLiesWhereTheDescriptionPutsIt)
{
    auto* form = new TLayerForm(Owner);
    ReadComponentText(form, kLayerDescription);
    form->Show();
    // The form has no border, so its Left and Top are also the origin of its client area, and a
    // panel's coordinates can be added to them directly. The pixel comes back as red-green-blue,
    // the reverse of the description's order.
    const auto at = [&](int X, int Y) { return X11.Peer().RootPixel(form->Left() + X, form->Top() + Y); };
    ASSERT_TRUE(X11.PumpUntil([&] { return at(10, 10) == 0x00C000; })) << std::hex << at(10, 10);
    // Middle has no window yet while Front, described after it, is already on the screen. Its
    // window is therefore made out of order, which is the case under test: simply put on top, it
    // would cover Front at (110, 50).
    EXPECT_FALSE(form->Middle->HandleAllocated());
    form->Middle->Show();
    form->Last->Show();
    const struct {
        int X, Y;
        std::uint32_t Colour;
        const char* What;
    } points[] = {
        {30, 30, 0x0000E0, "the late middle panel over the back one"},
        {110, 50, 0xE00000, "the front panel over the late middle one"},
        {160, 90, 0xE0E000, "the late last panel over the front one"},
        {185, 105, 0xE0E000, "the late last panel over the back one"},
        {190, 50, 0x00C000, "the back panel where nothing lies over it"},
    };
    // Painting reaches the display some time after Show, so each point is polled for up to a
    // second instead of being read once.
    for (const auto& p : points)
        EXPECT_TRUE(X11.PumpUntil([&] { return at(p.X, p.Y) == p.Colour; }, 1000))
            << p.What << ": " << std::hex << at(p.X, p.Y);
    // The windows' own order, front first, is the description's backwards.
    std::vector<HWND> order;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it. This checks the order the
    // program itself keeps, which could differ from what the display shows.
    for (HWND h = GetWindow(form->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    EXPECT_EQ(order, (std::vector<HWND>{form->Last->Handle(), form->Front->Handle(), form->Middle->Handle(),
                                        form->Back->Handle()}));
    X11.SaveWindow(form, "late-control-order-x11.png");
    form->Free();
}

}  // namespace
