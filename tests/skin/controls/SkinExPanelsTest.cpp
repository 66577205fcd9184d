// The expandable panel: its buttons and client area, rolling both ways and
// back, closing, the hit-test answers and the platform's move/size loop run
// for it inside its parent.
#include "platform/gui/ExtCtrls.h"
#include "platform/user/NonClient.h"
#include "skin/controls/SkinExPanels.h"
#include "ValueControlsTestCommon.h"

#include <vector>

using namespace valuetest;

namespace {

// Each test builds a 150 by 100 panel through ExPanel, acts on it through setters or simulated
// mouse input, then reads back its geometry, button rectangles, pixels or event counts. Closes and
// Rolls count the panel's two events, so a test can tell a state change from an event that fired
// too often or not at all.
class ExPanelTest : public ValueControlsTest {
protected:
    TspSkinExPanel* ExPanel(TWinControl* parent = nullptr, int x = 10, int y = 10)
    {
        auto* p = Make<TspSkinExPanel>(x, y, 150, 100, parent);
        p->SetCaption("Settings");
        p->OnClose = Closes.Event();
        p->OnChangeRollState = Rolls.Event();
        // Pending messages are handled here, so a test starts from a settled panel and later
        // counts come from its own actions.
        HeadlessProcessMessages();
        return p;
    }
    TPanel* Child(TWinControl* parent)
    {
        auto* c = new TPanel(Owner);
        c->SetParent(parent);
        // Aligned to the client, the child takes on the panel's client area, which makes that area
        // readable as the child's bounds.
        c->SetAlign(alClient);
        return c;
    }
    TCounter Closes, Rolls;
};

TEST_F(ExPanelTest, ButtonsAndClientArea)
{
    auto* p = ExPanel();
    auto* c = Child(p);
    p->Repaint();
    // Buttons are 15 pixels square and laid out from the right: close spans 133 to 148, two pixels
    // short of the width of 150, and roll ends where close begins.
    EXPECT_EQ(p->Buttons[0].R, TRect(133, 3, 148, 18));
    EXPECT_EQ(p->Buttons[1].R, TRect(118, 3, 133, 18));
    // The client area loses one pixel at the left, right and bottom, and 21 at the top for the
    // caption.
    EXPECT_EQ(TRect(c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()), TRect(1, 21, 149, 99));
    p->SetShowCloseButton(false);
    p->Repaint();
    // With close hidden, the roll button takes over its place but keeps index 1, so an index names
    // a button and not a position.
    EXPECT_EQ(p->Buttons[1].R, TRect(133, 3, 148, 18));
}

TEST_F(ExPanelTest, RollingBothWaysAndBack)
{
    auto* p = ExPanel();
    auto* c = Child(p);
    p->SetRollState(true);
    EXPECT_EQ(p->Height(), 21);
    // RealHeight holds the unrolled height while the panel is rolled and goes back to 0
    // afterwards.
    EXPECT_EQ(p->RealHeight(), 100);
    EXPECT_FALSE(c->Visible());
    // While rolled, a new width is taken at once but the new height is dropped: unrolling below
    // gives 100, not 300.
    p->SetBounds(p->Left(), p->Top(), 200, 300);
    EXPECT_EQ(p->Height(), 21);
    EXPECT_EQ(p->Width(), 200);
    p->SetRollState(false);
    EXPECT_EQ(p->Height(), 100);
    EXPECT_EQ(p->RealHeight(), 0);
    EXPECT_TRUE(c->Visible());
    // Two real changes give two events; the SetBounds call in between adds none.
    EXPECT_EQ(Rolls.N, 2);

    p->SetRollKind(rkRollHorizontal);
    p->SetRollState(true);
    EXPECT_EQ(p->Width(), 21);
    // A horizontal roll swaps the roles: the width shrinks to 21 and is kept in RealWidth, and the
    // height stays as it was.
    EXPECT_EQ(p->RealWidth(), 200);
    EXPECT_EQ(p->Height(), 100);
    p->Repaint();
    HeadlessProcessMessages();
    // In the 21 pixel wide strip the buttons are stacked downwards, close first and roll directly
    // under it.
    EXPECT_EQ(p->Buttons[0].R, TRect(3, 3, 18, 18));
    EXPECT_EQ(p->Buttons[1].R, TRect(3, 18, 18, 33));
    // The roll kind changing while rolled: the width still comes back.
    p->SetRollKind(rkRollVertical);
    p->SetRollState(false);
    EXPECT_EQ(p->Width(), 200);
    EXPECT_EQ(p->Height(), 100);
    EXPECT_EQ(p->RealWidth(), 0);
}

TEST_F(ExPanelTest, RollButtonAndCloseButtonActOnlyWhenReleasedOverThem)
{
    auto* p = ExPanel();
    // At this width x 125 falls in the roll button (118 to 133) and x 140 in the close button (133
    // to 148). A vertical roll leaves the width alone, so the same point also unrolls the panel.
    Press(p, 125, 10);
    Release();
    EXPECT_TRUE(p->RollState());
    Press(p, 125, 10);
    Release();
    EXPECT_FALSE(p->RollState());
    // Pressing close and letting go elsewhere cancels the click: the panel stays visible and no
    // event fires.
    Press(p, 140, 10);
    MoveTo(p, 60, 60);
    Release();
    EXPECT_TRUE(p->Visible());
    EXPECT_EQ(Closes.N, 0);
    Press(p, 140, 10);
    // Leaving the button and coming back before the release still counts as a click, because the
    // place of the release decides.
    MoveTo(p, 60, 60);
    MoveTo(p, 141, 11);
    Release();
    EXPECT_FALSE(p->Visible());
    EXPECT_EQ(Closes.N, 1);
}

TEST_F(ExPanelTest, HitTestAnswers)
{
    auto* p = ExPanel();
    p->Repaint();
    EXPECT_EQ(p->HitTestAt(TPoint(60, 10)), -2);  // neither moveable nor sizeable
    p->SetMoveable(true);
    p->SetSizeable(true);
    // The panel's last pixel is (149, 99). The buttons win over the caption they lie in, the
    // corner wins over both edges and still answers one pixel further in, and an inner point gives
    // -2 like the buttons.
    struct Case {
        TPoint p;
        LRESULT hit;
    } cases[] = {
        {{60, 10}, HTCAPTION}, {{140, 10}, -2}, {{125, 10}, -2}, {{149, 99}, HTBOTTOMRIGHT},
        {{148, 98}, HTBOTTOMRIGHT}, {{60, 99}, HTBOTTOM}, {{149, 50}, HTRIGHT}, {{60, 60}, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p->HitTestAt(c.p), c.hit) << c.p.x << "," << c.p.y;
    p->SetRollState(true);
    // Rolled, the panel is 21 high, so (149, 20) is its new bottom right corner, yet it no longer
    // answers as a sizing corner.
    EXPECT_EQ(p->HitTestAt(TPoint(149, 20)), -2);  // no sizing while rolled
    EXPECT_EQ(p->HitTestAt(TPoint(60, 10)), HTCAPTION);
}

TEST_F(ExPanelTest, CaptionDragMovesAndEdgeDragSizesInsideTheParent)
{
    auto* host = new TPanel(Owner);
    host->SetParent(Form);
    // The host has an offset of its own, so mixing up screen, form and parent coordinates would
    // show in the positions expected below.
    host->SetBounds(30, 20, 360, 260);
    auto* p = ExPanel(host, 40, 30);
    p->SetMoveable(true);
    p->SetSizeable(true);
    p->Repaint();
    HeadlessProcessMessages();
    // The grab point is fixed in screen coordinates before the drag, since the panel moves under
    // the pointer and a later conversion would give another point.
    const TPoint grab = p->ClientToScreen(TPoint(60, 10));
    HeadlessMouseMove(grab.x, grab.y);
    HeadlessProcessMessages();
    // Press, move and release are all issued before messages are processed again, so the release
    // that ends the drag is already there.
    HeadlessMouseDown();
    HeadlessMouseMove(grab.x + 30, grab.y + 20);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    // The drag of (30, 20) is added to the start at (40, 30), in the host's coordinates.
    EXPECT_EQ(p->Left(), 70);
    EXPECT_EQ(p->Top(), 50);
    EXPECT_EQ(p->Width(), 150);
    const TPoint edge = p->ClientToScreen(TPoint(149, 99));
    HeadlessMouseMove(edge.x, edge.y);
    HeadlessProcessMessages();
    HeadlessMouseDown();
    HeadlessMouseMove(edge.x + 20, edge.y + 10);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    EXPECT_EQ(p->Left(), 70);
    EXPECT_EQ(p->Top(), 50);
    // Dragging the corner by (20, 10) turns 150 by 100 into 170 by 110 while the top left corner
    // stays put.
    EXPECT_EQ(p->Width(), 170);
    EXPECT_EQ(p->Height(), 110);
    // The panel is now 170 wide, so its right edge is at x 169. Dragging that edge changes the
    // width alone: 170 - 40 = 130, and the 30 pixels downwards are ignored.
    const TPoint right = p->ClientToScreen(TPoint(169, 50));
    HeadlessMouseMove(right.x, right.y);
    HeadlessProcessMessages();
    HeadlessMouseDown();
    HeadlessMouseMove(right.x - 40, right.y + 30);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    EXPECT_EQ(p->Width(), 130);
    EXPECT_EQ(p->Height(), 110);
}

// Unrolled, the panel takes the fast paint (frame and client straight onto
// the canvas); rolled, it is composed whole; rolling back turns it on again.
TEST_F(ExPanelTest, FastPaintWhileNotRolled)
{
    auto* p = ExPanel();
    EXPECT_TRUE(p->ForcebackGround) << "a new panel";
    for (const TspExPanelRollKind kind : {rkRollVertical, rkRollHorizontal}) {
        SCOPED_TRACE(kind == rkRollVertical ? "vertical" : "horizontal");
        p->SetRollKind(kind);
        p->SetRollState(true);
        EXPECT_FALSE(p->ForcebackGround);
        p->SetRollState(true);  // unchanged: nothing happens
        EXPECT_FALSE(p->ForcebackGround);
        p->SetRollState(false);
        EXPECT_TRUE(p->ForcebackGround);
    }
}

// The fast paint gives the very pixels of the full composition: frame,
// client, caption and both buttons, at rest and with a button hot.
TEST_F(ExPanelTest, FastPaintLooksLikeTheComposition)
{
    auto* p = ExPanel();
    p->SetBounds(10, 10, 230, 140);
    p->SetSkinData(LoadSkinNew());
    // An index of -1 means no skin piece was found, and the comparison would then not be about a
    // skinned panel.
    ASSERT_NE(p->FIndex, -1);
    // Switches the paint path, repaints and returns the panel's pixels row by row, so two looks
    // can be compared as plain vectors.
    auto look = [&](bool fast) {
        p->ForcebackGround = fast;
        // The fast paint needs a nine-part piece: without one both looks
        // would be the same composition.
        EXPECT_EQ(p->FastPaintApplies(), fast);
        p->Repaint();
        HeadlessProcessMessages();
        std::vector<COLORREF> px;
        for (int y = 0; y < p->Height(); ++y)
            for (int x = 0; x < p->Width(); ++x)
                px.push_back(PixelOf(p, x, y));
        return px;
    };
    const auto composed = look(false);
    EXPECT_EQ(look(true), composed);
    const TRect close = p->Buttons[0].R;
    ASSERT_GT(close.right, close.left);
    MoveTo(p, 60, 60);  // the pointer enters the panel first
    MoveTo(p, (close.left + close.right) / 2, (close.top + close.bottom) / 2);
    ASSERT_TRUE(p->Buttons[0].MouseIn);
    const auto hotComposed = look(false);
    // The hot button must change some pixels, or the comparison after it would only repeat the one
    // at rest.
    EXPECT_NE(hotComposed, composed) << "the hot close button";
    EXPECT_EQ(look(true), hotComposed);
}

TEST_F(ExPanelTest, SkinNewLooks)
{
    auto* skin = LoadSkinNew();
    auto* p = ExPanel();
    p->SetSkinData(skin);
    ASSERT_NE(p->FIndex, -1);
    p->Repaint();
    HeadlessProcessMessages();
    EXPECT_FALSE(p->Buttons[0].R.right <= p->Buttons[0].R.left);
    p->SetRollState(true);
    // With a skin the rolled height is whatever RolledSize reports, not a fixed number.
    EXPECT_EQ(p->Height(), p->RolledSize());
    p->SetRollState(false);
    p->SetUseSkinSize(false);
    p->Repaint();
    HeadlessProcessMessages();
    p->SetRollKind(rkRollHorizontal);
    p->SetRollState(true);
    // With UseSkinSize off, the rolled width is the same 21 as without a skin.
    EXPECT_EQ(p->Width(), 21);
    p->Repaint();
    HeadlessProcessMessages();
}

}  // namespace
