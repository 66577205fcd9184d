// The views demo: a tree view and a report list view scrolled by skinned
// bars, read from a stored description, shown without a skin and with
// "skin-new" headless (views-demo-plain.png, views-demo-skinned.png) and on
// the X display when there is one (views-demo-x11.png).
#include "platform/backend/X11.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/rtl/Clock.h"
#include "skin/controls/SkinDataAssign.h"
#include "platform/gui/Menus.h"
#include "skin/controls/SkinColorGrids.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/controls/SkinTreeView.h"
#include "support/DemoForms.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The object names must match those registered in TViewsDemoForm, or the form's pointers stay
// null. The views name bars that are described only after them, so such references can be resolved
// only once the later objects exist. The pieces from the demo helpers are spliced in between as
// whole objects or item lists.
const std::string kViewsDemo = std::string() + R"(object ViewsDemo: TViewsDemoForm
  Left = 0
  Top = 0
  Width = 640
  Height = 450
  Caption = 'Views'
  object SnapMenu: TPopupMenu
    object SnapJpeg: TMenuItem
      Caption = 'Save as JPEG'
    end
  end
)" + tarnello::test::DemoFolderTreeText({"Temp", "Output", "Archive", "Projects"}) + R"(  object TreeBar: TspSkinScrollBar
    Left = 210
    Top = 10
    Width = 19
    Height = 180
    SkinDataName = 'vscrollbar'
    Kind = sbVertical
  end
  object List1: TspSkinListView
    Left = 240
    Top = 10
    Width = 360
    Height = 180
    ViewStyle = vsReport
    RowSelect = True
    HideSelection = False
    DrawSkin = True
    DrawSkinLines = True
    VScrollBar = ListVBar
    HScrollBar = ListHBar
    Columns = <
      item
        Caption = 'File'
        Width = 150
      end
      item
        Caption = 'Size'
        Width = 80
        Alignment = taRightJustify
      end
      item
        Caption = 'Status'
        Width = 160
      end>
)" + tarnello::test::DemoFileItemsText(25) + R"(  end
  object ListVBar: TspSkinScrollBar
    Left = 600
    Top = 10
    Width = 19
    Height = 180
    SkinDataName = 'vscrollbar'
    Kind = sbVertical
  end
  object ListHBar: TspSkinScrollBar
    Left = 240
    Top = 190
    Width = 360
    Height = 19
  end
)" + tarnello::test::DemoSnapshotButtonText(230) + R"(  object Open1: TspSkinMenuButton
    Left = 130
    Top = 230
    Width = 90
    Height = 28
    Caption = 'Open'
    SkinPopupMenu = SnapMenu
  end
  object Tool1: TspSkinMenuSpeedButton
    Left = 10
    Top = 270
    Width = 60
    Height = 50
    Caption = 'Add'
    NewStyle = True
    TrackPosition = sptpBottom
    TrackButtonMode = True
    SkinPopupMenu = SnapMenu
  end
  object Tool2: TspSkinMenuSpeedButton
    Left = 80
    Top = 270
    Width = 80
    Height = 28
    Caption = 'Tools'
    SkinPopupMenu = SnapMenu
  end
)" + tarnello::test::kDemoColourGridsText + R"(end
)";

class TViewsDemoForm : public TForm {
public:
    using TForm::TForm;
    TspSkinCustomTreeView* Tree1 = nullptr;
    TspSkinScrollBar* TreeBar = nullptr;
    TspSkinListView* List1 = nullptr;
    TspSkinScrollBar* ListVBar = nullptr;
    TspSkinScrollBar* ListHBar = nullptr;
    TPopupMenu* SnapMenu = nullptr;
    TMenuItem* SnapJpeg = nullptr;
    TspSkinMenuButton* Snap1 = nullptr;
    TspSkinMenuButton* Open1 = nullptr;
    TspSkinMenuSpeedButton* Tool1 = nullptr;
    TspSkinMenuSpeedButton* Tool2 = nullptr;
    TspSkinColorGrid* Basic1 = nullptr;
    TspSkinCustomColorGrid* Custom1 = nullptr;
    TspColorViewer* Viewer1 = nullptr;

    // Ties each name in the description to the member that is to point at the object read under
    // it. Nothing else in the form sets these pointers.
    PUBLISHED(TViewsDemoForm, TForm)
    {
        P.Member("SnapMenu", &TViewsDemoForm::SnapMenu);
        P.Member("SnapJpeg", &TViewsDemoForm::SnapJpeg);
        P.Member("Snap1", &TViewsDemoForm::Snap1);
        P.Member("Open1", &TViewsDemoForm::Open1);
        P.Member("Tool1", &TViewsDemoForm::Tool1);
        P.Member("Tool2", &TViewsDemoForm::Tool2);
        P.Member("Basic1", &TViewsDemoForm::Basic1);
        P.Member("Custom1", &TViewsDemoForm::Custom1);
        P.Member("Viewer1", &TViewsDemoForm::Viewer1);
        P.Member("Tree1", &TViewsDemoForm::Tree1);
        P.Member("TreeBar", &TViewsDemoForm::TreeBar);
        P.Member("List1", &TViewsDemoForm::List1);
        P.Member("ListVBar", &TViewsDemoForm::ListVBar);
        P.Member("ListHBar", &TViewsDemoForm::ListHBar);
    }
};

// A menu that stays open until told: the snapshot button is shot with its
// drop-down part pressed.
class THeldMenu : public TPopupMenu, public ISkinMenuPopup {
public:
    using TPopupMenu::TPopupMenu;
    // Only counts the call and shows nothing. No closing is reported back to the button, so it
    // stays in its tracked, pressed state.
    void PopupFromRect2(TControl*, const TRect&, bool) override { ++Opened; }
    int Opened = 0;
};

// Swaps the button's menu for the held one and clicks the drop-down part. The demo owns the held
// menu, so it lives as long as the button that refers to it.
void OpenSnapshotMenu(TViewsDemoForm* demo)
{
    auto* held = new THeldMenu(demo);
    demo->Snap1->SetSkinPopupMenu(held);
    // Seven pixels in from the right edge falls on the drop-down part; a click further left would
    // reach the main part of the button instead.
    const TPoint p = demo->Snap1->ClientToScreen(TPoint(demo->Snap1->Width() - 7, 14));
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(TMouseButton::Left);
    HeadlessMouseUp(TMouseButton::Left);
    Application->ProcessMessages();
    EXPECT_EQ(held->Opened, 1);
    EXPECT_TRUE(demo->Snap1->FMenuTracked);
}

// Registers the classes before reading, because the reader creates the objects by name. With a
// null owner the caller has to dispose of the form itself.
TViewsDemoForm* ReadDemo(TComponent* Owner)
{
    RegisterSkinControlsClasses();
    RegisterClasses<TViewsDemoForm, TPopupMenu, TMenuItem>();
    auto* demo = new TViewsDemoForm(Owner);
    ReadComponentText(demo, kViewsDemo);
    return demo;
}

class ViewsDemoTest : public controlstest::TControlsTest {
protected:
    ViewsDemoTest() : TControlsTest(TRect(0, 0, 100, 100)) {}
    // The installer refers to the clock, so the clock is declared first and destroyed last.
    TFakeClock Clock;
    TClockInstaller Installed{Clock};
};

TEST_F(ViewsDemoTest, DescribedViewsWithAndWithoutSkin)
{
    auto* demo = ReadDemo(Owner);
    demo->Show();
    Application->ProcessMessages();
    ASSERT_TRUE(demo->Tree1 && demo->List1 && demo->ListVBar && demo->TreeBar);
    // The bar is described after the list, so this shows that the forward reference was resolved
    // to the very object on the form.
    EXPECT_EQ(demo->List1->VScrollBar(), demo->ListVBar);
    EXPECT_EQ(demo->List1->Items()->Count(), 25);
    tarnello::test::PrepareDemoViews(demo);
    Application->ProcessMessages();
    EXPECT_TRUE(demo->ListVBar->Visible());
    EXPECT_TRUE(demo->TreeBar->Visible());
    RECT wr;
    GetWindowRect(demo->Handle(), &wr);
    // The screen area is taken once and serves both pictures, so the plain and the skinned one
    // show the same cut.
    const TRect area(wr.left, wr.top, wr.right, wr.bottom);
    demo->Repaint();
    Application->ProcessMessages();
    // The button is still pressed when the plain picture is taken, and nothing resets it before
    // the skinned one.
    OpenSnapshotMenu(demo);
    demo->Repaint();
    Application->ProcessMessages();
    controlstest::ShootScreen(area, "views-demo-plain.png");

    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(controlstest::SkinNewIni())) << skin.LastError();
    AssignSkinData(demo, &skin);
    // An index of -1 would mean that the view found no piece of its own in the skin and the
    // picture showed the built-in look.
    EXPECT_NE(demo->List1->FIndex, -1);
    EXPECT_NE(demo->Tree1->FIndex, -1);
    demo->List1->SetFocus();
    demo->Repaint();
    Application->ProcessMessages();
    controlstest::ShootScreen(area, "views-demo-skinned.png");
    // The skin is a local, but the form belongs to Owner and outlives it, so all the controls must
    // let go of the skin before the test returns.
    AssignSkinData(demo, nullptr);
}

TEST(ViewsDemoX11, DescribedViewsShowOnTheXScreen)
{
    tarnello::test::TX11DemoSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    auto* demo = ReadDemo(nullptr);
    // Replaces the position from the description; the size stays at 640 by 450.
    demo->SetBounds(40, 520, 640, 450);
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(controlstest::SkinNewIni())) << skin.LastError();
    AssignSkinData(demo, &skin);
    demo->Show();
    tarnello::test::PrepareDemoViews(demo);
    // A point inside the list is watched, because the form's own background could appear before
    // the windowed controls on it have drawn.
    const TPoint probe = demo->List1->ClientToScreen(TPoint(20, 40));
    // The X server draws in its own time, so the picture is saved only after the probed point has
    // been seen drawn.
    EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    EXPECT_TRUE(x11.SaveWindow(demo, "views-demo-x11.png"));
    // The order matters: the controls let go of the skin first, then the session closes the form,
    // which has no owner to free it.
    AssignSkinData(demo, nullptr);
    x11.Close(demo);
}

}  // namespace
