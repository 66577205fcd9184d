// Panels: client rectangles, the built-in frame, checked mode, roll-up with
// its size constraints, the caption's hit area, the status bar's grip (its
// hit answers, its lines, and that it sizes the form) and descriptions.
#include "platform/backend/Headless.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/user/User.h"
#include "skin/controls/SkinPanels.h"
#include "skin/core/SkinButtonPieces.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using controlstest::SkinNewIni;
using controlstest::Solid;

// Counts the calls of an event. Also, if set, runs inside the handler, so a test can change the
// control while its event is being raised.
struct TCount {
    int N = 0;
    std::function<void()> Also;
    void Event(TObject*)
    {
        // Counted before Also runs, so N already includes the current event when Also acts. Also
        // is tested first because calling an empty std::function throws.
        ++N;
        if (Also)
            Also();
    }
};

// Supplies a form of 400 by 300 pixels for the tests that need real windows and screen pixels.
class SkinPanelsTest : public controlstest::TControlsTest {
protected:
    SkinPanelsTest() : TControlsTest(TRect(100, 100, 500, 400)) {}
};

TEST_F(SkinPanelsTest, ClientRectanglesWithoutSkin)
{
    auto* p = Make<TspSkinPanel>(Form, 10, 10, 200, 150);
    // The border takes 1 pixel on each side and the caption 22 more. In a panel of 200 by 150 a
    // caption at the top moves the client's top to 1 + 22 = 23. Ribbon style puts the caption at
    // the bottom instead, so the client ends at 149 - 22 = 127.
    struct Case {
        const char* what;
        bool caption, ribbon;
        TspSkinBorderStyle border;
        TRect expect;
    } cases[] = {
        {"frame, caption", true, false, TspSkinBorderStyle::bvFrame, TRect(1, 23, 199, 149)},
        {"frame, ribbon", true, true, TspSkinBorderStyle::bvFrame, TRect(1, 1, 199, 127)},
        {"none, no caption", false, false, TspSkinBorderStyle::bvNone, TRect(0, 0, 200, 150)},
        {"raised, no caption", false, false, TspSkinBorderStyle::bvRaised, TRect(1, 1, 199, 149)},
    };
    // The rows share one panel, so each sets all three properties and nothing is carried over from
    // the row before.
    for (const Case& c : cases) {
        p->SetBorderStyle(c.border);
        p->SetRibbonStyle(c.ribbon);
        p->SetCaptionMode(c.caption);
        EXPECT_EQ(p->GetSkinClientRect(), c.expect) << c.what;
    }
    // A child aligned to the client fills the rectangle.
    p->SetBorderStyle(TspSkinBorderStyle::bvFrame);
    // Returns to the settings of the first row, whose rectangle the child must fill; the loop
    // ended with a raised border and no caption.
    p->SetRibbonStyle(false);
    p->SetCaptionMode(true);
    auto* child = Make<TspSkinPanel>(p, 0, 0, 10, 10);
    child->SetAlign(alClient);
    EXPECT_EQ(child->BoundsRect(), TRect(1, 23, 199, 149));
}

TEST_F(SkinPanelsTest, BuiltInBordersAndCaptionBar)
{
    auto* p = Make<TspSkinPanel>(Form, 10, 10, 200, 150);
    // These are the first and last pixels of the panel. A new panel has the same shadow colour at
    // both corners, while raised and lowered borders use two colours and swap them.
    EXPECT_EQ(ScreenAt(p, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ScreenAt(p, 199, 149), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ScreenAt(p, 100, 75), ColorToRGB(clBtnFace));
    p->SetBorderStyle(TspSkinBorderStyle::bvRaised);
    EXPECT_EQ(ScreenAt(p, 0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(ScreenAt(p, 199, 149), ColorToRGB(clBtnShadow));
    p->SetBorderStyle(TspSkinBorderStyle::bvLowered);
    EXPECT_EQ(ScreenAt(p, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ScreenAt(p, 199, 149), ColorToRGB(clBtnHighlight));
    // The caption bar: sunken, then raised, below the 1-pixel border.
    p->SetCaptionMode(true);
    // The border is still lowered and occupies row and column 0, so the caption bar starts at (1,
    // 1) with its outer line and has its inner one at (2, 2).
    EXPECT_EQ(ScreenAt(p, 1, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ScreenAt(p, 2, 2), ColorToRGB(clBtnHighlight));
}

TEST_F(SkinPanelsTest, CheckedModeEventsAndChildren)
{
    auto* p = Make<TspSkinPanel>(Form, 10, 10, 200, 150);
    // The child shows the effect of the checked state: it is enabled only while the panel is
    // checked.
    auto* a = Make<TEdit>(p, 10, 40, 80, 22);
    p->SetCaptionMode(true);
    p->SetCheckedMode(true);
    TCount checked;
    p->OnChecked = MakeEvent(&checked, &TCount::Event);
    p->SetChecked(false);  // the same value still fires and still disables
    EXPECT_EQ(checked.N, 1);
    EXPECT_FALSE(a->Enabled());
    // A click in the caption toggles.
    const TPoint at = p->ClientToScreen(TPoint(50, 10));
    // The point (50, 10) lies within the 22 pixels of the caption. The click goes from unchecked
    // to checked and raises the second event.
    HeadlessClick(at.x, at.y);
    Application->ProcessMessages();
    EXPECT_TRUE(p->Checked());
    EXPECT_TRUE(a->Enabled());
    EXPECT_EQ(checked.N, 2);
    // From inside the handler: the assignment holds, no nested event.
    checked.Also = [&] { p->SetChecked(false); };
    // The call raises the third event, whose handler sets the state back to false, and that value
    // must remain. Since an unchanged value also fires, an event raised from within the handler
    // would call the handler again without end.
    p->SetChecked(true);
    EXPECT_EQ(checked.N, 3);
    EXPECT_FALSE(p->Checked());
}

TEST_F(SkinPanelsTest, RollUpKeepsConstraintsAndCaptionHitArea)
{
    auto* p = Make<TspSkinPanel>(Form, 10, 10, 200, 150);
    auto* child = Make<TEdit>(p, 10, 40, 80, 22);
    p->SetCaptionMode(true);
    p->SetRollUpMode(true);
    // A minimum of 100 would keep the panel from shrinking to its caption, so rolling up has to
    // lift it and rolling down has to restore it. The maximum width is set to show that the other
    // constraints return too.
    p->Constraints()->SetMinHeight(100);
    p->Constraints()->SetMaxWidth(300);
    TCount rolled;
    p->OnChangeRollUpState = MakeEvent(&rolled, &TCount::Event);
    // (0, 0) is outside the caption's hit area.
    TPoint at = p->ClientToScreen(TPoint(0, 0));
    HeadlessClick(at.x, at.y);
    Application->ProcessMessages();
    EXPECT_FALSE(p->RollUpState());
    // This is the last column and the last row of the caption, since the client begins at y = 23.
    // The far corner therefore belongs to the hit area although (0, 0) does not.
    at = p->ClientToScreen(TPoint(199, 22));
    HeadlessClick(at.x, at.y);
    Application->ProcessMessages();
    ASSERT_TRUE(p->RollUpState());
    // What remains is the 1-pixel border at the top and the 22 pixels of caption.
    EXPECT_EQ(p->Height(), 23);
    // RealHeight keeps the full height while the panel is rolled up, and it is what rolling down
    // returns to. At other times it is -1.
    EXPECT_EQ(p->RealHeight, 150);
    EXPECT_FALSE(child->Visible());
    // Lifted while rolled up; the value 100 is held elsewhere until the panel opens again.
    EXPECT_EQ(p->Constraints()->MinHeight(), 0);
    EXPECT_EQ(rolled.N, 1);
    p->SetRollUpState(false);
    EXPECT_EQ(p->Height(), 150);
    EXPECT_EQ(p->RealHeight, -1);
    EXPECT_TRUE(child->Visible());
    // The constraints come back as they were before rolling up.
    EXPECT_EQ(p->Constraints()->MinHeight(), 100);
    EXPECT_EQ(p->Constraints()->MaxWidth(), 300);
    EXPECT_EQ(rolled.N, 2);
    // An unchanged value does nothing.
    p->SetRollUpState(false);
    EXPECT_EQ(rolled.N, 2);
}

TEST_F(SkinPanelsTest, StatusBarGripAnswersAndSizesTheForm)
{
    auto* bar = Make<TspSkinStatusBar>(Form, 0, 0, 100, 21);
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Height(), 21);
    // Read after the bar was made, because aligning it to the bottom replaces the width of 100 it
    // was given. The points below are measured from this right edge.
    const int w = bar->Width();
    // Asks the bar's window what lies at a point of the bar. WM_NCHITTEST carries screen
    // coordinates in its lParam, so the point is converted first.
    auto hit = [&](int x, int y) {
        const TPoint s = bar->ClientToScreen(TPoint(x, y));
        return SendMessage(bar->Handle(), WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y));
    };
    EXPECT_EQ(hit(w - 5, 5), HTCLIENT);  // grip off: the inherited answer
    bar->SetSizeGrip(true);
    // The client gives up 21 pixels at the right for the grip, 2 more than the width of the grip
    // rectangle, which is 19 by 19.
    EXPECT_EQ(bar->GetSkinClientRect(), TRect(0, 0, w - 21, 21));
    EXPECT_EQ(bar->GripRect(), TRect(w - 19, 0, w, 19));
    // The four points mark the edges of the hit area: column w - 19 is in and w - 20 is out, row
    // 19 still counts and row 20 does not.
    EXPECT_EQ(hit(w - 19, 0), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(w - 1, 19), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(w - 20, 5), HTCLIENT);
    EXPECT_EQ(hit(w - 5, 20), HTCLIENT);
    // The grip needs both settings: with SizeGrip still on, hiding it brings back the ordinary
    // answer.
    bar->SetShowGrip(false);
    EXPECT_EQ(hit(w - 5, 5), HTCLIENT);
    bar->SetShowGrip(true);

    // Dragging the grip sizes the form from its bottom-right corner; the
    // bar keeps its height and follows at the bottom.
    RECT before;
    GetWindowRect(Form->Handle(), &before);
    // A point inside the grip. Pressing there and moving by (30, 20) must enlarge the form by
    // exactly that much.
    const TPoint g = bar->ClientToScreen(TPoint(w - 8, 10));
    HeadlessMouseMove(g.x, g.y);
    HeadlessMouseDown();
    HeadlessMouseMove(g.x + 30, g.y + 20);
    HeadlessMouseUp();
    Application->ProcessMessages();
    RECT after;
    GetWindowRect(Form->Handle(), &after);
    // The top-left corner stays where it was, which shows that the form was sized and not moved.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left + 30);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 20);
    EXPECT_EQ(bar->Height(), 21);
    EXPECT_EQ(bar->Width(), w + 30);
}

TEST(SkinPanelsGrip, LinesAtOffsetsOfThree)
{
    auto b = Solid(30, 30, clWhite);
    DrawGripLines(b->Canvas(), TRect(0, 0, 19, 19), clBlack, clRed);
    std::vector<int> shadow, light;
    // Collects the columns of both colours in the last row of the rectangle. The lines come in
    // pairs, the light one directly to the right of its shadow, and the pairs are 3 pixels apart:
    // 4 and 5, 7 and 8, up to 16 and 17.
    for (int x = 0; x < 19; ++x) {
        if (b->Canvas()->Pixels(x, 18) == clBlack)
            shadow.push_back(x);
        if (b->Canvas()->Pixels(x, 18) == clRed)
            light.push_back(x);
    }
    EXPECT_EQ(shadow, (std::vector<int>{4, 7, 10, 13, 16}));
    EXPECT_EQ(light, (std::vector<int>{5, 8, 11, 14, 17}));
    // Nothing in a rectangle too narrow for one pair.
    auto n = Solid(10, 10, clWhite);
    DrawGripLines(n->Canvas(), TRect(0, 0, 4, 4), clBlack, clRed);
    // Looks at the whole bitmap, not just the 4 by 4 rectangle, so drawing outside the rectangle
    // would be noticed as well.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            ASSERT_EQ(n->Canvas()->Pixels(x, y), clWhite);
}

TEST_F(SkinPanelsTest, SkinnedPanelsAndTransparentGroupBox)
{
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    auto* p = Make<TspSkinPanel>(Form, 10, 10, 200, 150);
    p->SetSkinData(&skin);
    // Stops here if the panel found no piece in the skin, because the rectangles below would then
    // not be the skin's.
    ASSERT_NE(p->FIndex, -1);
    const TRect r = p->GetSkinClientRect();
    EXPECT_EQ(r, p->NewClRect);
    // A fixed caption height on the skin's client.
    p->SetUseSkinSize(false);
    p->SetCaptionMode(true);
    const TRect f = p->GetSkinClientRect();
    // Without the skin's size the caption takes a fixed 22 pixels from the top, while the left and
    // bottom edges stay those of the skin's client.
    EXPECT_EQ(f.top, 22);
    EXPECT_EQ(f.left, r.left);
    EXPECT_EQ(f.bottom, r.bottom);

    auto* g = Make<TspSkinGroupBox>(Form, 220, 10, 150, 120);
    g->SetCaption("Group");
    g->SetSkinData(&skin);
    ASSERT_NE(g->FIndex, -1);
    g->SetTransparentMode(true);
    TBitmap probe;
    probe.Canvas()->Font()->Assign(g->DefaultFont());
    const TRect t = g->GetSkinClientRect();
    // In transparent mode the frame leaves 2 pixels at the left, right and bottom: 150 - 2 = 148
    // and 120 - 2 = 118.
    EXPECT_EQ(t.left, 2);
    EXPECT_EQ(t.right, 148);
    EXPECT_EQ(t.bottom, 118);
    EXPECT_GT(t.top, 0);
    // The parent shows inside the frame.
    EXPECT_EQ(ScreenAt(g, 75, 60), ScreenAt(Form, 295, 70));
    // Rolled up with a skin: the frame without the client part.
    p->SetUseSkinSize(true);
    p->SetRollUpMode(true);
    // Called for its side effect: it brings NewClRect up to date after UseSkinSize was switched
    // back on, and the height is taken from that rectangle next.
    p->GetSkinClientRect();
    const int clientHeight = p->NewClRect.bottom - p->NewClRect.top;
    p->SetRollUpState(true);
    EXPECT_EQ(p->Height(), 150 - clientHeight);
    // A skin change keeps the full height.
    p->ChangeSkinData();
    // The panel is still rolled up here, so its current height is the small one. Taking that as
    // the new full height would leave the panel unable to open to 150 again.
    EXPECT_EQ(p->RealHeight, 150);
}

// The skin's background picture behind a panel: stretched whole into the
// client room, stretched along one side and repeated along the other, or
// tiled. The picture's quadrants are red, green (right), blue (bottom) and
// yellow, so each fill puts a known colour at known places.
TEST_F(SkinPanelsTest, BackgroundPictureFills)
{
    TspSkinData skin(nullptr);
    // The piece refers to pictures by their position in this list: 0 is the grey frame picture
    // pushed here, 1 the background pushed after it.
    skin.FActivePictures.push_back(Solid(30, 30, clGray));
    auto bg = Solid(10, 10, clRed);
    bg->Canvas()->Brush()->SetColor(clLime);
    bg->Canvas()->FillRect(TRect(5, 0, 10, 5));
    bg->Canvas()->Brush()->SetColor(clBlue);
    bg->Canvas()->FillRect(TRect(0, 5, 5, 10));
    bg->Canvas()->Brush()->SetColor(clYellow);
    bg->Canvas()->FillRect(TRect(5, 5, 10, 10));
    skin.FActivePictures.push_back(std::move(bg));
    auto piece = std::make_unique<TspDataSkinPanelControl>("panel");
    piece->PictureIndex = 0;
    piece->SkinRect = TRect(0, 0, 30, 30);
    // The four corner points and ClRect describe a frame 3 pixels wide around the 30 by 30
    // picture, leaving 24 by 24 for the client.
    piece->LTPoint = TPoint(3, 3);
    piece->RTPoint = TPoint(27, 3);
    piece->LBPoint = TPoint(3, 27);
    piece->RBPoint = TPoint(27, 27);
    piece->ClRect = TRect(3, 3, 27, 27);
    piece->BGPictureIndex = 1;
    // The skin takes ownership of the piece in the next step. This pointer stays valid as long as
    // the skin keeps it, and lets each row change the stretch settings.
    TspDataSkinPanelControl* raw = piece.get();
    skin.CtrlList.push_back(std::move(piece));
    // No file is loaded into this skin, so the flag has to be cleared by hand for it to count as
    // filled.
    skin.Empty = false;
    struct Probe {
        int x, y;
        TColor c;
    };
    // Probes fall on picture pixels counted from the panel's corner. Tiled every 10 pixels, (17,
    // 2) shows pixel (7, 2), which is lime, and (12, 17) shows (2, 7), blue. With spstHorz the
    // picture repeats across and is stretched over the height of 60, so (2, 50) lies about 8 rows
    // down and is blue. With spstVert it repeats downwards, so (80, 17) is in column 8, row 7,
    // yellow.
    struct Case {
        const char* what;
        bool stretch;
        TspStretchType type;
        std::vector<Probe> probes;
    } cases[] = {
        {"tiled", false, spstFull, {{2, 2, clRed}, {17, 2, clLime}, {12, 17, clBlue}, {97, 57, clYellow}}},
        {"stretched across", true, spstHorz, {{2, 20, clRed}, {7, 20, clLime}, {2, 50, clBlue}, {92, 50, clBlue}}},
        {"stretched down", true, spstVert, {{20, 2, clRed}, {80, 2, clLime}, {20, 57, clBlue}, {80, 17, clYellow}}},
        {"stretched whole", true, spstFull, {{10, 10, clRed}, {90, 10, clLime}, {10, 50, clBlue}, {90, 50, clYellow}}},
    };
    auto* p = Make<TspSkinPanel>(Form, 10, 10, 100, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw->StretchEffect = c.stretch;
        raw->StretchType = c.type;
        // Removing the skin first makes the next call a real change, so the panel takes up the
        // settings just altered through raw.
        p->SetSkinData(nullptr);
        p->SetSkinData(&skin);
        ASSERT_NE(p->FIndex, -1);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(ScreenAt(p, probe.x, probe.y), ColorToRGB(probe.c)) << probe.x << "," << probe.y;
    }
}

TEST(SkinPanelsDescriptions, WrittenBackEqual)
{
    RegisterSkinControlsClasses();
    struct Case {
        // A function instead of an object, because each row needs two fresh components of its own
        // class: one to read the text and one to read what was written.
        std::function<std::unique_ptr<TComponent>()> make;
        const char* text;
    } cases[] = {
        {[] { return std::make_unique<TspSkinPanel>(nullptr); },
         "object P: TspSkinPanel\n  Caption = 'Panel'\n  CaptionMode = True\n  DefaultCaptionHeight = 30\n"
         "  DefaultAlignment = taCenter\n  BorderStyle = bvNone\n  RibbonStyle = True\n  CheckedMode = True\n"
         "  RollUpMode = True\n  Spacing = 5\n  CaptionImageIndex = 1\n  ImagePosition = spipLeft\nend\n"},
        {[] { return std::make_unique<TspSkinPaintPanel>(nullptr); },
         "object PP: TspSkinPaintPanel\n  TransparentMode = True\nend\n"},
        {[] { return std::make_unique<TspSkinGroupBox>(nullptr); },
         "object G: TspSkinGroupBox\n  Caption = 'Group'\n  UseSkinSize = False\nend\n"},
        {[] { return std::make_unique<TspSkinStatusBar>(nullptr); },
         "object S: TspSkinStatusBar\n  SizeGrip = True\nend\n"},
    };
    for (const Case& c : cases) {
        auto a = c.make();
        ReadComponentText(a.get(), c.text);
        const std::string written = WriteComponentText(a.get());
        auto b = c.make();
        ReadComponentText(b.get(), written);
        // The two written texts are compared, not the original one, so the order and the defaults
        // the writer uses need not match the text above.
        EXPECT_EQ(WriteComponentText(b.get()), written);
    }
    TspSkinPanel p(nullptr);
    ReadComponentText(&p, cases[0].text);
    // Two values are read directly, since equal texts alone do not show that the properties
    // reached the panel.
    EXPECT_EQ(p.BorderStyle(), TspSkinBorderStyle::bvNone);
    EXPECT_EQ(p.DefaultCaptionHeight(), 30);
    TspSkinGroupBox g(nullptr);
    // A group box has its caption from the start, whereas the panels above had to turn theirs on,
    // and it looks for its own piece in the skin.
    EXPECT_TRUE(g.CaptionMode());
    EXPECT_EQ(g.SkinDataName(), "groupbox");
    // Reading a checked state raises no event.
    TspSkinPanel quiet(nullptr);
    TCount n;
    // Connected before reading, so an event raised while the properties are being set would be
    // counted.
    quiet.OnChecked = MakeEvent(&n, &TCount::Event);
    ReadComponentText(&quiet, "object Q: TspSkinPanel\n  CheckedMode = True\n  Checked = True\nend\n");
    EXPECT_TRUE(quiet.Checked());
    EXPECT_EQ(n.N, 0);
    // Three glyphs fail reading, naming the property.
    TspSkinPanel bad(nullptr);
    try {
        ReadComponentText(&bad, "object B: TspSkinPanel\n  NumGlyphs = 3\nend\n");
        // Reached only if reading accepted the value 3. The handler below takes EReadError alone,
        // so an exception of an unrelated type would also fail the test.
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("NumGlyphs"), std::string::npos) << e.what();
    }
}

}  // namespace
