// The demo form of the edits: plain, button-mode, end-image, read-only and
// masked edits, a memo with both bars, up-downs both ways, a float spin edit
// a time edit with its up-down and a track edit, read from a stored
// description and shown without a skin and with "skin-new" headless
// (edits-demo-plain.png, edits-demo-skinned.png, the track edit's slider
// open: edits-demo-track-open.png, the read-only edit's context menu open
// through the form's skinned menus: edits-demo-context-menu.png) and on the
// X display (edits-demo-x11.png).
#include "platform/backend/X11.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Clock.h"
#include "platform/user/User.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"
#include "skin/lists/SkinLists.h"
#include "skin/lists/SkinMemo.h"
#include "skin/lists/SkinSpinEdit.h"
#include "skin/lists/SkinTimeEdit.h"
#include "skin/lists/SkinTrackEdit.h"
#include "support/DemoForms.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include "ListsTestSupport.h"

#include <chrono>
#include <thread>

namespace {

// Object names here must match the names published by TEditsDemoForm, and class names must be
// registered before the text is read. Memo1 names MemoV and MemoH, which are declared after it, so
// those two references can only be settled once the later objects exist.
const char* const kEditsDemo = R"(object EditsDemo: TEditsDemoForm
  Left = 0
  Top = 0
  Width = 460
  Height = 330
  Caption = 'Skinned edits'
  object Edit1: TspSkinEdit
    Left = 10
    Top = 10
    Width = 180
    Text = 'Plain edit'
  end
  object Edit2: TspSkinEdit
    Left = 10
    Top = 40
    Width = 180
    ButtonMode = True
    SkinDataName = 'buttonedit'
    Text = 'Button mode'
  end
  object Edit3: TspSkinEdit
    Left = 10
    Top = 70
    Width = 180
    Text = 'End images'
    LeftImageIndex = 0
    RightImageIndex = 1
  end
  object Edit4: TspSkinEdit
    Left = 10
    Top = 100
    Width = 180
    ReadOnly = True
    Text = 'Read-only'
  end
  object Edit5: TspSkinMaskEdit
    Left = 10
    Top = 130
    Width = 180
    EditMask = '!999-000;1;_'
    Text = '12-345'
  end
  object Memo1: TspSkinMemo
    Left = 210
    Top = 10
    Width = 200
    Height = 120
    VScrollBar = MemoV
    HScrollBar = MemoH
    WordWrap = False
  end
  object MemoV: TspSkinScrollBar
    Left = 410
    Top = 10
    Width = 19
    Height = 120
    SkinDataName = 'vscrollbar'
    Kind = sbVertical
  end
  object MemoH: TspSkinScrollBar
    Left = 210
    Top = 130
    Width = 200
    Height = 19
  end
  object UpDown1: TspSkinUpDown
    Left = 10
    Top = 170
    Width = 20
    Height = 40
    Orientation = udVertical
    SkinDataName = 'vupdown'
  end
  object UpDown2: TspSkinUpDown
    Left = 40
    Top = 175
    Width = 40
    Height = 20
  end
  object Spin1: TspSkinSpinEdit
    Left = 100
    Top = 175
    Width = 120
    ValueType = vtFloat
    Increment = 0.5
    Value = 12.5
  end
  object Time1: TspSkinTimeEdit
    Left = 240
    Top = 175
    Width = 120
    ShowUpDown = True
    Text = '01:30:00'
  end
  object Track1: TspSkinTrackEdit
    Left = 10
    Top = 230
    Width = 180
    MinValue = 0
    MaxValue = 255
    Value = 128
  end
end
)";

// Receives the controls read from kEditsDemo. The pointers start null and are bound by name
// through the published members, so code may use them only after ReadComponentText has run.
class TEditsDemoForm : public TForm {
public:
    using TForm::TForm;
    TspSkinEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    TspSkinMaskEdit* Edit5 = nullptr;
    TspSkinMemo* Memo1 = nullptr;
    TspSkinScrollBar *MemoV = nullptr, *MemoH = nullptr;
    TspSkinUpDown *UpDown1 = nullptr, *UpDown2 = nullptr;
    TspSkinSpinEdit* Spin1 = nullptr;
    TspSkinTimeEdit* Time1 = nullptr;
    TspSkinTrackEdit* Track1 = nullptr;

    // Each string has to equal an object name in kEditsDemo. A control added to the description
    // needs both a field and an entry here before the tests can reach it; without the entry its
    // pointer stays null, and MakeDemo uses Memo1 and Edit3 unchecked.
    PUBLISHED(TEditsDemoForm, TForm)
    {
        P.Member("Edit1", &TEditsDemoForm::Edit1);
        P.Member("Edit2", &TEditsDemoForm::Edit2);
        P.Member("Edit3", &TEditsDemoForm::Edit3);
        P.Member("Edit4", &TEditsDemoForm::Edit4);
        P.Member("Edit5", &TEditsDemoForm::Edit5);
        P.Member("Memo1", &TEditsDemoForm::Memo1);
        P.Member("MemoV", &TEditsDemoForm::MemoV);
        P.Member("MemoH", &TEditsDemoForm::MemoH);
        P.Member("UpDown1", &TEditsDemoForm::UpDown1);
        P.Member("UpDown2", &TEditsDemoForm::UpDown2);
        P.Member("Spin1", &TEditsDemoForm::Spin1);
        P.Member("Time1", &TEditsDemoForm::Time1);
        P.Member("Track1", &TEditsDemoForm::Track1);
    }
};

// Reads the demo and fills what a description cannot hold: the memo's
// lines and the end images' pictures.
TEditsDemoForm* MakeDemo(TComponent* Owner, std::unique_ptr<TCustomImageList>& Images)
{
    // Both registrations come before the read, since the description gives its classes only as
    // text and the reader has to find them by name.
    RegisterSkinListsClasses();
    RegisterClasses<TEditsDemoForm>();
    auto* demo = new TEditsDemoForm(Owner);
    ReadComponentText(demo, kEditsDemo);
    std::string lines;
    // Thirty long lines overflow a memo 200 wide and 120 high in both directions, as WordWrap is
    // off. The test relies on this when it expects both scroll bars to be enabled.
    for (int i = 1; i <= 30; ++i)
        lines += "Line " + std::to_string(i) + " of the memo, long enough to need the horizontal bar\r\n";
    demo->Memo1->SetText(lines);
    // Two colours for two images: index 0 is Edit3's LeftImageIndex and index 1 its
    // RightImageIndex. The caller's unique_ptr keeps ownership; the edit is handed only the raw
    // pointer.
    Images.reset(tarnello::test::MakeDotImages({TColor(0x0000C0), TColor(0x00A000)}));
    demo->Edit3->SetImages(Images.get());
    return demo;
}

class EditsDemoTest : public liststest::ListsTest {};

// Takes one form through four stages in order: plain, skinned, slider open, context menu open.
// Each stage builds on the state the one before left, so they can't be reordered freely.
TEST_F(EditsDemoTest, DescribedDemoWithAndWithoutSkin)
{
    std::unique_ptr<TCustomImageList> images;
    auto* demo = MakeDemo(Owner, images);
    demo->Show();
    HeadlessProcessMessages();
    ASSERT_TRUE(demo->Edit2->ButtonMode());
    EXPECT_TRUE(demo->Edit4->ReadOnly());
    // Shows that the forward reference in the description was resolved to the very control bound
    // to the form's field.
    EXPECT_EQ(demo->Memo1->VScrollBar(), demo->MemoV);
    EXPECT_TRUE(demo->MemoV->Enabled());
    EXPECT_TRUE(demo->MemoH->Enabled());
    // The description gives 12.5; a vtFloat spin edit shows it with two decimals.
    EXPECT_EQ(demo->Spin1->Text(), "12.50");
    ASSERT_TRUE(demo->Time1->FUpDown);
    RECT wr;
    GetWindowRect(demo->Handle(), &wr);
    // Screen rectangle of the whole window, reused for the first three pictures.
    const TRect area(wr.left, wr.top, wr.right, wr.bottom);
    demo->Edit2->SetFocus();
    Repaint();
    tarnello::test::SaveScreenRect(area, "edits-demo-plain.png");

    auto* skin = LoadSkinNew();
    AssignSkinData(demo, skin);
    HeadlessProcessMessages();
    // An index of -1 means that the control found no piece in the skin.
    EXPECT_NE(demo->Edit1->FIndex, -1);
    EXPECT_NE(demo->Memo1->FIndex, -1);
    EXPECT_NE(demo->Spin1->FIndex, -1);
    demo->Memo1->SetFocus();
    Repaint();
    tarnello::test::SaveScreenRect(area, "edits-demo-skinned.png");

    // The track edit's button opens its slider below it, inside the form's
    // area here, with the value the description gave.
    EXPECT_EQ(demo->Track1->Value(), 128);
    // Calls the button's handler directly instead of sending mouse input. The call toggles: this
    // one opens the slider, and the same call below closes it, so that it doesn't cover the later
    // picture.
    demo->Track1->ButtonClick(demo->Track1);
    ASSERT_TRUE(demo->Track1->PopupTrackBar()->Shown());
    EXPECT_EQ(demo->Track1->PopupTrackBar()->Value(), 128);
    demo->Track1->PopupTrackBar()->Repaint();
    HeadlessProcessMessages();
    EXPECT_NE(demo->Track1->PopupTrackBar()->FIndex, -1);
    tarnello::test::SaveScreenRect(area, "edits-demo-track-open.png");
    demo->Track1->ButtonClick(demo->Track1);
    EXPECT_FALSE(demo->Track1->PopupTrackBar()->Shown());

    // The read-only edit's context menu, shown through the skinned menus of
    // the form's skinning component: only Copy and Select All can act.
    auto* skinner = new TspFormSkinner(demo);
    skinner->SetSkinData(skin);
    HeadlessProcessMessages();
    demo->Edit4->SetFocus();
    // Selects "Read", the first four characters of "Read-only". Copy needs a selection to be
    // enabled, even in a read-only edit.
    demo->Edit4->SetSelStart(0);
    demo->Edit4->SetSelLength(4);
    // WM_CONTEXTMENU carries screen coordinates, so the point inside the edit is converted before
    // it is packed into the message.
    const TPoint at = demo->Edit4->ClientToScreen(TPoint(40, 10));
    SendMessage(demo->Edit4->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(demo->Edit4->Handle()),
                MAKELPARAM(at.x, at.y));
    // SendMessage returns only after the edit has handled the message, so the menu can be checked
    // at once, without pumping.
    ASSERT_TRUE(demo->Edit4->FSysPopupMenu);
    TMenuItem* items = demo->Edit4->FSysPopupMenu->Items();
    // Items are found by position, so a change in the menu's order or separators has to be
    // followed here.
    EXPECT_FALSE(items->Items(2)->Enabled());  // Cut
    EXPECT_TRUE(items->Items(3)->Enabled());   // Copy
    EXPECT_FALSE(items->Items(5)->Enabled());  // Delete
    ASSERT_TRUE(skinner->SkinMenu);
    EXPECT_TRUE(skinner->SkinMenu->Visible());
    Repaint();
    HeadlessProcessMessages();
    // Measured afresh, because the earlier rectangle was taken before the skinner was attached to
    // the form.
    GetWindowRect(demo->Handle(), &wr);
    tarnello::test::SaveScreenRect(TRect(wr.left, wr.top, wr.right, wr.bottom), "edits-demo-context-menu.png");
    skinner->SkinMenuClose();
    HeadlessProcessMessages();
}

// The same form on the X display.
TEST(EditsDemoX11, DescribedDemoShowsOnTheXScreen)
{
    // Set up before any form is made; without a display the test is skipped, not failed.
    tarnello::test::TX11DemoSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    std::unique_ptr<TCustomImageList> images;
    // Made without an owner, so the test itself has to end the form, through x11.Close below.
    auto* demo = MakeDemo(nullptr, images);
    demo->SetBounds(60, 520, 460, 330);
    // Lives on the stack, so the form must be closed before this scope ends.
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(liststest::ListsTest::SkinNewIniPath())) << skin.LastError();
    // Assigned before Show, so that the form is already skinned when it first appears.
    AssignSkinData(demo, &skin);
    demo->Show();
    // A point just inside Edit1's corner, in screen coordinates. Drawing reaches an X display
    // asynchronously, so the test waits for this spot before it saves the window.
    const TPoint probe = demo->Edit1->ClientToScreen(TPoint(2, 2));
    EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    EXPECT_TRUE(x11.SaveWindow(demo, "edits-demo-x11.png"));
    x11.Close(demo);
}

}  // namespace
