// Push and speed buttons: the built-in look by state, the morph and the
// repeat on the fake clock, groups, check mode, dialog keys, the glow layer
// and stored descriptions.
#include "platform/backend/Headless.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Clock.h"
#include "platform/user/User.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/LayerManager.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using controlstest::SkinNewIni;
using controlstest::Solid;

// Counts clicks with the fake time they came at.
struct TClicks {
    // May stay null in tests that only count clicks; each entry of At is then 0 and its size is
    // what matters.
    TFakeClock* Clock = nullptr;
    // Set to the clock's time just before the press, so that At holds times since the press.
    std::uint64_t Start = 0;
    std::vector<std::uint64_t> At;
    void Click(TObject*) { At.push_back(Clock ? Clock->NowMs() - Start : 0); }
};

// Adds a fake clock to the shown form. Timers move when a test calls Tick, so steps and repeats
// can be checked to the millisecond without waiting.
class SkinButtonsTest : public controlstest::TControlsTest {
protected:
    // Moves the time on first and then handles messages, so that work due at the new time is done
    // before the test looks at the control.
    void Tick(int ms)
    {
        Clock.Advance(ms);
        Application->ProcessMessages();
    }
    // Clock must stand before Installed, which refers to it: members are destroyed in reverse
    // order, so the installer goes first. TearDown runs before both, so the controls are freed
    // with the fake clock still in place.
    TFakeClock Clock;
    TClockInstaller Installed{Clock};
};

// Turns system colours such as clBtnFace into the plain values that ScreenAt's pixels can be
// compared with.
TColor Rgb(TColor c) { return ColorToRGB(c); }

// ---- built-in look ----------------------------------------------------------------

TEST_F(SkinButtonsTest, BuiltInLookFrameAndFillByState)
{
    auto* b = Make<TspSkinButton>(Form, 10, 10, 75, 25);
    b->SetCanFocused(false);  // the focus would make it hot
    auto* s = Make<TspSkinSpeedButton>(Form, 100, 10, 25, 25);
    // Reads three points: the top left corner and the middle of the right edge for the frame, and
    // (2, 2) just inside it for the fill.
    auto expect = [&](TControl* ctl, const char* what, TColor frame, TColor fill) {
        EXPECT_EQ(ScreenAt(ctl, 0, 0), Rgb(frame)) << what;
        EXPECT_EQ(ScreenAt(ctl, ctl->Width() - 1, ctl->Height() / 2), Rgb(frame)) << what;
        EXPECT_EQ(ScreenAt(ctl, 2, 2), Rgb(fill)) << what;
    };
    for (TControl* ctl : {static_cast<TControl*>(b), static_cast<TControl*>(s)}) {
        // Row 40 lies below the 25 pixel high control, so the pointer starts off it and the normal
        // look is drawn.
        MoveTo(ctl, 5, 40);
        expect(ctl, "normal", clBtnShadow, clBtnFace);
        MoveTo(ctl, 5, 5);
        // TColor holds blue in the high byte, so 0x800000 is a dark blue frame. It stays the same
        // when pressed and the fill alone changes.
        expect(ctl, "hot", 0x800000, 0xD2BDB6);
        HeadlessMouseDown();
        Application->ProcessMessages();
        expect(ctl, "pressed", 0x800000, 0xB59385);
        // Released before the next control's turn, so that its first move is not taken as a drag.
        HeadlessMouseUp();
        Application->ProcessMessages();
    }
    // A size of 0 paints nothing and does not fail.
    b->SetBounds(10, 10, 0, 0);
    Form->Repaint();
    Application->ProcessMessages();
}

// ---- morph and repeat on the fake clock ----------------------------------------------------

TEST_F(SkinButtonsTest, MorphStepsOfAFifthEvery20Ms)
{
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    auto* b = Make<TspSkinButton>(Form, 10, 10, 75, 25);
    b->SetCanFocused(false);
    b->SetSkinData(&skin);
    // Without a piece and a morph there would be no steps to look at, so the test stops here
    // instead of failing on the numbers below.
    ASSERT_NE(b->FIndex, -1);
    ASSERT_TRUE(b->MorphingApplies());
    MoveTo(b, 5, 5);
    ASSERT_TRUE(b->FMouseIn);
    std::vector<double> seen;
    // Five steps of 0.2 reach 1.0; the sixth tick shows that the factor stays there.
    for (int i = 0; i < 6; ++i) {
        Tick(20);
        seen.push_back(b->FMorphKf);
    }
    // The vectors compare doubles exactly. A plain running sum would not match, since 0.4 + 0.2
    // gives 0.6000000000000001 and not 0.6.
    EXPECT_EQ(seen, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0, 1.0}));
    EXPECT_FALSE(b->MorphTimer->Enabled());
    MoveTo(b, 200, 150);
    EXPECT_FALSE(b->FMouseIn);
    seen.clear();
    // The way back starts from 1.0, so five ticks end at 0.0.
    for (int i = 0; i < 5; ++i) {
        Tick(20);
        seen.push_back(b->FMorphKf);
    }
    EXPECT_EQ(seen, (std::vector<double>{0.8, 0.6, 0.4, 0.2, 0.0}));
    // Without effects the factor jumps to its end.
    skin.EnableSkinEffects = false;
    MoveTo(b, 5, 5);
    Tick(20);
    // With effects on, the timer would still be running after a single tick, at 0.2.
    EXPECT_FALSE(b->MorphTimer->Enabled());
}

// A fading-in form ends its focused button's transition at the next tick;
// an unfocused button ignores the request and keeps stepping.
TEST_F(SkinButtonsTest, StopAnimateEndsTheMorphAtOnceWhenFocused)
{
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        // In the second pass this button takes the focus, so that b surely lacks it.
        auto* other = Make<TspSkinButton>(Form, 100, 10, 75, 25);
        auto* b = Make<TspSkinButton>(Form, 10, 10, 75, 25);
        b->SetSkinData(&skin);
        ASSERT_TRUE(b->MorphingApplies());
        if (focused)
            b->SetFocus();
        else
            other->SetFocus();
        Application->ProcessMessages();
        // Set after the focus change has been handled, because focus alone makes a button hot and
        // could already have moved the factor.
        b->FMorphKf = 0;
        b->FStopAnimate = true;
        MoveTo(b, 5, 5);  // hot: the fade toward the hot look runs
        ASSERT_TRUE(b->MorphTimer && b->MorphTimer->Enabled());
        Tick(20);
        // One tick tells the cases apart: the focused button jumps to 1.0, clears the request and
        // stops its timer. The other makes its normal step to 0.2, with request and timer left on.
        EXPECT_EQ(b->FMorphKf, focused ? 1.0 : 0.2);
        EXPECT_EQ(b->FStopAnimate, !focused);
        EXPECT_EQ(b->MorphTimer->Enabled(), !focused);
        // Both buttons go before the next pass puts new ones in the same places.
        delete b;
        delete other;
    }
}

TEST_F(SkinButtonsTest, RepeatClicksAt600700800AndOnceOnRelease)
{
    for (bool speed : {false, true}) {
        // Lives for one pass only, while OnClick keeps its address; the control is therefore freed
        // at the end of the pass, before clicks goes away.
        TClicks clicks{&Clock, 0, {}};
        TControl* c;
        if (speed) {
            auto* s = Make<TspSkinSpeedButton>(Form, 100, 10, 25, 25);
            s->SetRepeatMode(true);
            s->OnClick = MakeEvent(&clicks, &TClicks::Click);
            c = s;
        } else {
            auto* b = Make<TspSkinButton>(Form, 10, 10, 75, 25);
            b->SetRepeatMode(true);
            b->OnClick = MakeEvent(&clicks, &TClicks::Click);
            c = b;
        }
        MoveTo(c, 5, 5);
        // Taken after the move and right before the press, so the times below count from the press
        // itself.
        clicks.Start = Clock.NowMs();
        HeadlessMouseDown();
        Application->ProcessMessages();
        for (int i = 0; i < 8; ++i)
            Tick(100);
        // Eight ticks make 800 ms: the first repeat comes after 600, the next ones 100 apart. The
        // press itself gives no click.
        EXPECT_EQ(clicks.At, (std::vector<std::uint64_t>{600, 700, 800})) << speed;
        HeadlessMouseUp();
        Application->ProcessMessages();
        // The release adds the fourth click, and the 500 ms after it show that the repeat has
        // ended.
        EXPECT_EQ(clicks.At.size(), 4u) << speed;
        Tick(500);
        EXPECT_EQ(clicks.At.size(), 4u) << speed;
        c->Free();
    }
}

TEST_F(SkinButtonsTest, HeldButtonDraggedOutDoesNotClick)
{
    // The panel is larger than the button, so point (60, 60) of the button, (80, 80) on the panel,
    // leaves the button without leaving its parent.
    auto* panel = Make<TPanel>(Form, 10, 10, 200, 100);
    auto* s = Make<TspSkinSpeedButton>(panel, 20, 20, 25, 25);
    TClicks clicks;
    s->OnClick = MakeEvent(&clicks, &TClicks::Click);
    MoveTo(s, 5, 5);
    EXPECT_TRUE(s->FMouseIn);  // hover reaches a graphic control nested in a panel
    HeadlessMouseDown();
    Application->ProcessMessages();
    EXPECT_TRUE(s->Down());
    // Moving off with the mouse held takes the hover away. Where the pointer is at the release
    // decides about the click, so the way back in between changes nothing.
    MoveTo(s, 60, 60);
    EXPECT_FALSE(s->FMouseIn);
    MoveTo(s, 5, 5);
    EXPECT_TRUE(s->FMouseIn);  // back over it: pressed again
    MoveTo(s, 60, 60);
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_TRUE(clicks.At.empty());
    EXPECT_FALSE(s->Down());
    // A plain click clicks once.
    MoveTo(s, 5, 5);
    HeadlessMouseDown();
    HeadlessMouseUp();
    Application->ProcessMessages();
    // The list was empty after the drag, so the single entry comes from this press and release.
    EXPECT_EQ(clicks.At.size(), 1u);
}

// ---- groups and check mode --------------------------------------------------------------

TEST_F(SkinButtonsTest, GroupsAllowAllUpAndCheckMode)
{
    auto* a = Make<TspSkinSpeedButton>(Form, 10, 10, 25, 25);
    auto* b = Make<TspSkinSpeedButton>(Form, 40, 10, 25, 25);
    auto* other = Make<TspSkinSpeedButton>(Form, 70, 10, 25, 25);
    // a and b share a group; other sits alone in a second one and starts down, to show that clicks
    // in group 1 do not reach it.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    other->SetDown(true);
    TClicks ca, cb;
    a->OnClick = MakeEvent(&ca, &TClicks::Click);
    b->OnClick = MakeEvent(&cb, &TClicks::Click);
    // Queues press and release together and handles them in one go, after moving the pointer onto
    // the control.
    auto click = [&](TControl* c) {
        MoveTo(c, 5, 5);
        HeadlessMouseDown();
        HeadlessMouseUp();
        Application->ProcessMessages();
    };
    click(a);
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(ca.At.size(), 1u);
    click(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(other->Down());  // another group is left alone
    click(b);  // pressing a down one again does nothing
    EXPECT_TRUE(b->Down());
    // The refused press doesn't count as a click either: cb still holds the one from before.
    EXPECT_EQ(cb.At.size(), 1u);
    b->SetAllowAllUp(true);
    click(b);
    // AllowAllUp lets a click release the button that is down, so the group may have none down,
    // and this click is reported.
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(cb.At.size(), 2u);
    // With AllowAllUp the buttons of a group are toggles: one going down
    // leaves its mates as they are (the font dialog's style buttons); one
    // without it still releases them.
    a->SetAllowAllUp(true);
    click(a);
    click(b);
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(a->Down());
    click(a);
    EXPECT_FALSE(a->Down());
    a->SetAllowAllUp(false);
    // b is still down from its last click. a goes down without AllowAllUp now and so releases it.
    click(a);
    EXPECT_TRUE(a->Down());
    EXPECT_FALSE(b->Down());

    // Check mode: a click on the press that sets it and on the release that
    // clears it.
    auto* t = Make<TspSkinButton>(Form, 10, 50, 75, 25);
    t->SetCheckedMode(true);
    // Check mode borrows the group index for its own use, sets it to -1 and also takes the focus
    // ability away; leaving the mode puts the index back to 0.
    EXPECT_EQ(t->GroupIndex(), -1);
    EXPECT_FALSE(t->CanFocused());
    TClicks ct;
    t->OnClick = MakeEvent(&ct, &TClicks::Click);
    MoveTo(t, 5, 5);
    // Two full clicks follow, taken apart. The first press sets the button and clicks, its release
    // does nothing; the second press does nothing, and its release clears the button and clicks
    // again.
    HeadlessMouseDown();
    Application->ProcessMessages();
    EXPECT_TRUE(t->Down());
    EXPECT_EQ(ct.At.size(), 1u);
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_TRUE(t->Down());
    EXPECT_EQ(ct.At.size(), 1u);
    HeadlessMouseDown();
    Application->ProcessMessages();
    EXPECT_EQ(ct.At.size(), 1u);
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_FALSE(t->Down());
    EXPECT_EQ(ct.At.size(), 2u);
    t->SetCheckedMode(false);
    EXPECT_EQ(t->GroupIndex(), 0);
}

// ---- dialog keys -----------------------------------------------------------------------

TEST_F(SkinButtonsTest, DefaultCancelEnterOnceEscapeNotWithCtrlAccelerator)
{
    // Gives the focus a place that is not a button, so that Enter has to go to the default button.
    auto* edit = Make<TEdit>(Form, 10, 100, 100, 22);
    auto* ok = Make<TspSkinButton>(Form, 10, 10, 75, 25);
    auto* cancel = Make<TspSkinButton>(Form, 100, 10, 75, 25);
    auto* other = Make<TspSkinButton>(Form, 190, 10, 75, 25);
    ok->SetCaption("&OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    other->SetCaption("&Apply");
    TClicks cOk, cCancel, cOther;
    ok->OnClick = MakeEvent(&cOk, &TClicks::Click);
    cancel->OnClick = MakeEvent(&cCancel, &TClicks::Click);
    other->OnClick = MakeEvent(&cOther, &TClicks::Click);
    // The default button becomes active once its window exists, before any control has been given
    // the focus.
    ok->HandleNeeded();
    EXPECT_TRUE(ok->FActive);

    edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(ok->FActive);
    EXPECT_TRUE(ok->FMouseIn);  // the default button stays hot while the edit has the focus
    // The pointer enters and leaves the default button. A plain button would lose its hot look
    // here.
    MoveTo(ok, 5, 5);
    MoveTo(ok, 200, 180);
    EXPECT_TRUE(ok->FMouseIn);
    HeadlessKeyPress(VK_RETURN);
    Application->ProcessMessages();
    // The key passes through the edit and the form before it reaches the button; one click shows
    // that it was not handled twice on the way.
    EXPECT_EQ(cOk.At.size(), 1u);  // exactly once
    EXPECT_EQ(Form->ModalResult(), mrOk);

    // Escape presses the cancel button, not with Ctrl held.
    HeadlessKeyDown(VK_CONTROL);
    HeadlessKeyPress(VK_ESCAPE);
    HeadlessKeyUp(VK_CONTROL);
    Application->ProcessMessages();
    EXPECT_EQ(cCancel.At.size(), 0u);
    HeadlessKeyPress(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(cCancel.At.size(), 1u);
    // The cancel button's result replaces the mrOk left by Enter.
    EXPECT_EQ(Form->ModalResult(), mrCancel);

    // Focusing another button takes the default's hot look away; Enter then
    // presses the focused one, once.
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(ok->FActive);
    EXPECT_TRUE(other->FActive);
    EXPECT_FALSE(ok->FMouseIn);
    HeadlessKeyPress(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(cOther.At.size(), 1u);
    EXPECT_EQ(cOk.At.size(), 1u);

    // The accelerator focuses and clicks.
    edit->SetFocus();
    // Perform calls the handler directly, so no message run is needed. The small 'a' matches the
    // capital in "&Apply" and 1 reports the key as used; 'z' belongs to no button and gives 0. The
    // second click counted here follows the one from Enter.
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'a', 0), 1);
    EXPECT_EQ(cOther.At.size(), 2u);
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'z', 0), 0);
}

// ---- glow layer ----------------------------------------------------------------------

struct TGlowSkin {
    TspSkinData Data{nullptr};
    // Points into Data.CtrlList, which owns the piece, so it is valid as long as that entry stays
    // in the list.
    TspDataSkinButtonControl* Piece = nullptr;
    TGlowSkin()
    {
        Data.FActivePictures.push_back(Solid(40, 30, clRed));
        Data.FActivePictures.push_back(Solid(30, 20, clYellow));  // glow
        Data.FActivePictures.push_back(Solid(30, 20, clWhite));   // its mask
        auto p = std::make_unique<TspDataSkinButtonControl>("button");
        p->PictureIndex = 0;
        // A 20 by 10 state with corner points 3 pixels in from each side: the corners keep their
        // size and the parts between them are stretched to the button.
        p->SkinRect = TRect(0, 0, 20, 10);
        p->LTPoint = TPoint(3, 3);
        p->RTPoint = TPoint(17, 3);
        p->LBPoint = TPoint(3, 7);
        p->RBPoint = TPoint(17, 7);
        p->ClRect = TRect(3, 3, 17, 7);
        p->GlowLayerPictureIndex = 1;
        p->GlowLayerMaskPictureIndex = 2;
        // Margins of 5 on a 30 by 20 glow picture leave a middle of 20 by 10, the size of
        // SkinRect.
        p->GlowLayerOffsetLeft = p->GlowLayerOffsetRight = p->GlowLayerOffsetTop = p->GlowLayerOffsetBottom = 5;
        p->GlowLayerShowOffsetX = p->GlowLayerShowOffsetY = 5;
        // Taken before the move below, after which p is empty.
        Piece = p.get();
        Data.CtrlList.push_back(std::move(p));
        Data.Empty = false;
    }
};

TEST_F(SkinButtonsTest, GlowShowsOnEnterAndHidesOnLeave)
{
    // Destroyed when the test body ends, before TearDown frees the form, so the button outlives
    // its skin data for a while.
    TGlowSkin skin;
    auto* b = Make<TspSkinButton>(Form, 20, 20, 75, 25);
    b->SetCanFocused(false);
    b->SetSkinData(&skin.Data);
    struct Case {
        const char* what;
        bool frames, always;
        int picture;
        bool shown;
    } cases[] = {
        {"skin shows glows", true, false, 1, true},
        {"glows off", false, false, 1, false},
        {"glows off, always on", false, true, 1, true},
        {"picture past the list", true, false, 7, false},
        {"no picture", true, false, -1, false},
    };
    // The settings are put in place while the pointer is away, as entering is what shows the
    // layer. An index of 7 is past the three pictures of the skin and has to be treated like no
    // picture.
    for (const Case& c : cases) {
        skin.Data.ShowButtonGlowFrames = c.frames;
        b->SetAlwaysShowLayeredFrame(c.always);
        skin.Piece->GlowLayerPictureIndex = c.picture;
        MoveTo(b, 5, 5);
        EXPECT_EQ(b->FLayerManager->IsVisible, c.shown) << c.what;
        if (c.shown) {
            // Fitted to the button (nine parts): the picture's margins stay.
            const TRect r = [&] {
                RECT w;
                GetWindowRect(b->FLayerManager->LayerWindow->Handle(), &w);
                return TRect(w.left, w.top, w.right, w.bottom);
            }();
            const TPoint o = b->ClientToScreen(TPoint(0, 0));
            EXPECT_EQ(r.left, o.x - 5) << c.what;
            // The layer grows with the button: the 10 pixels by which the glow exceeds the skin's
            // state are added to its size, which gives 85 by 35.
            EXPECT_EQ(r.right - r.left, 30 - 20 + 75) << c.what;
            EXPECT_EQ(r.bottom - r.top, 20 - 10 + 25) << c.what;
        }
        // Ends the hover, so that each row starts with the layer hidden.
        MoveTo(b, 150, 100);
        EXPECT_FALSE(b->FLayerManager->IsVisible) << c.what;
    }
    // Freeing the skin data leaves the button without a piece.
}

// ---- skin values ------------------------------------------------------------------------

TEST_F(SkinButtonsTest, BadFrameStripAndStateFallbacks)
{
    TGlowSkin skin;
    skin.Piece->AnimateSkinRect = TRect(0, 10, 60, 20);
    skin.Piece->FrameCount = 0;  // no animation, no division by zero
    // With equal colours a disabled caption would look like an enabled one; the button then falls
    // back to grey, checked below.
    skin.Piece->DisabledFontColor = skin.Piece->FontColor;
    auto* b = Make<TspSkinButton>(Form, 20, 20, 75, 25);
    b->SetCanFocused(false);
    b->SetSkinData(&skin.Data);
    // The piece gives no rectangles for the hot and pressed states, so each takes the one before
    // it: hot from normal, pressed from hot.
    EXPECT_EQ(b->ActiveSkinRect, b->SkinRect);
    EXPECT_EQ(b->DownSkinRect, b->ActiveSkinRect);
    EXPECT_EQ(b->DisabledFontColor, TColor(0x808080));
    MoveTo(b, 5, 5);
    // The timer may not have been made at all, so a null pointer counts as not playing.
    EXPECT_TRUE(b->AnimateTimer == nullptr || !b->AnimateTimer->Enabled());
    skin.Piece->FrameCount = 3;
    skin.Piece->AnimateInterval = 25;
    // The pointer has to leave and come back, because the frame count is looked at when a hover
    // begins.
    MoveTo(b, 150, 100);
    MoveTo(b, 5, 5);
    ASSERT_NE(b->AnimateTimer, nullptr);
    EXPECT_TRUE(b->AnimateTimer->Enabled());
    EXPECT_EQ(b->CurrentFrame, 1);
    // Called by hand to bring the state rectangles in line with the current frame: 60 pixels over
    // 3 frames make each 20 wide.
    b->GetSkinData();
    EXPECT_EQ(b->ActiveSkinRect, TRect(0, 10, 20, 20));  // frame 1 of three side by side
    // Four ticks of 25 ms are enough for three frames. Frame 0 afterwards means that no animation
    // is under way.
    for (int i = 0; i < 4; ++i)
        Tick(25);
    EXPECT_FALSE(b->AnimateTimer->Enabled());
    EXPECT_EQ(b->CurrentFrame, 0);
    MoveTo(b, 150, 100);  // backward from the last frame
    EXPECT_EQ(b->CurrentFrame, 3);
    EXPECT_FALSE(b->AnimateInc);
    // The same four ticks see the backward run to its end as well.
    for (int i = 0; i < 4; ++i)
        Tick(25);
    EXPECT_FALSE(b->AnimateTimer->Enabled());
}

// A flat speed button never plays the frame strip; the same button, not
// flat, does.
// Space clicks on its release; a release without the press (the key went
// down while another window had the focus) clicks nothing.
TEST_F(SkinButtonsTest, SpaceClicksOnlyAfterItsOwnPress)
{
    auto* b = Make<TspSkinButton>(Form, 10, 10, 75, 25);
    TClicks clicks;
    b->OnClick = MakeEvent(&clicks, &TClicks::Click);
    b->SetFocus();
    Application->ProcessMessages();
    // SendMessage returns after the button has handled the key, so the result can be checked at
    // once. Here a release arrives with no press before it.
    SendMessage(b->Handle(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(clicks.At.size(), 0u);
    SendMessage(b->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    // The key press shows the button down but leaves the click to the release.
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(clicks.At.size(), 0u);
    SendMessage(b->Handle(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(clicks.At.size(), 1u);
}

TEST_F(SkinButtonsTest, AFlatSpeedButtonPlaysNoFrames)
{
    TGlowSkin skin;
    skin.Piece->AnimateSkinRect = TRect(0, 10, 60, 20);
    skin.Piece->FrameCount = 3;
    skin.Piece->AnimateInterval = 25;
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "not flat");
        auto* s = Make<TspSkinSpeedButton>(Form, 20, 20, 75, 25);
        // The skin has a single piece, named "button"; the name is set before the skin data so
        // that the lookup finds it, which FIndex confirms.
        s->SkinDataName = "button";
        s->SetFlat(flat);
        s->SetSkinData(&skin.Data);
        ASSERT_NE(s->FIndex, -1);
        MoveTo(s, 5, 5);
        // A flat button may have no timer or a stopped one, and both count as not playing.
        const bool playing = s->AnimateTimer && s->AnimateTimer->Enabled();
        EXPECT_EQ(playing, !flat);
        // Frame 1 is the start of a forward run and frame 3, after leaving, the start of a
        // backward one; 0 stands for no run.
        EXPECT_EQ(s->CurrentFrame, flat ? 0 : 1);
        MoveTo(s, 150, 100);
        EXPECT_EQ(s->CurrentFrame, flat ? 0 : 3) << "backward only when it plays";
        delete s;
    }
}

// A linked action with pictures gives its picture to a button without a
// glyph; an index outside the pictures or a glyph of the button's own keeps
// the button as it was.
TEST_F(SkinButtonsTest, ButtonsFollowTheActionsPicture)
{
    TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    std::unique_ptr<TBitmap> strip = Solid(48, 16, clGreen);
    // The picture is 48 wide and the list's images 16, so one Add makes three entries, 0 to 2, and
    // returns the first. Index 3 in the cases is thus the first one past the end.
    ASSERT_EQ(images.Add(strip.get(), nullptr), 0);
    ASSERT_EQ(images.Count(), 3);
    TActionList list(nullptr);
    list.SetImages(&images);
    struct Case {
        const char* name;
        int index;
        bool glyph;
        bool follows;
    } cases[] = {{"in range", 2, false, true},
                 {"past the end", 3, false, false},
                 {"none", -1, false, false},
                 {"own glyph", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = std::make_unique<TAction>(nullptr);
        action->SetActionList(&list);
        action->SetImageIndex(c.index);
        auto* b = Make<TspSkinButton>(Form, 10, 10, 75, 25);
        auto* s = Make<TspSkinSpeedButton>(Form, 100, 10, 25, 25);
        std::unique_ptr<TBitmap> own = Solid(16, 16, clRed);
        // The glyph has to be there before the action is linked, since linking is when the button
        // decides whether to take the action's picture.
        if (c.glyph) {
            b->SetGlyph(own.get());
            s->SetGlyph(own.get());
        }
        b->SetAction(action.get());
        s->SetAction(action.get());
        EXPECT_EQ(b->ImageList(), c.follows ? &images : nullptr);
        EXPECT_EQ(s->ImageList(), c.follows ? &images : nullptr);
        if (c.follows) {
            EXPECT_EQ(b->ImageIndex(), c.index);
            EXPECT_EQ(s->ImageIndex(), c.index);
            HeadlessProcessMessages();
            // Point (12, 12) is the middle of the 25 by 25 button, where its picture is drawn.
            EXPECT_EQ(Rgb(ScreenAt(s, 12, 12)), Rgb(clGreen)) << "the action's picture is drawn";
        }
        // Both buttons are deleted while the action is still alive; it is destroyed at the end of
        // the pass.
        delete b;
        delete s;
    }
}

TEST_F(SkinButtonsTest, FreeSizeStretchesTheStateAndHasNoRegion)
{
    TGlowSkin skin;
    auto* fixed = dynamic_cast<TspDataSkinButtonControl*>(skin.Data.CtrlList[0].get());
    fixed->RTPoint = fixed->LBPoint = fixed->RBPoint = TPoint();  // a fixed-size piece
    fixed->LTPoint = TPoint();
    // Names a picture the skin does have, so the null MaskPicture below comes from the free size
    // and not from a bad index.
    fixed->MaskPictureIndex = 2;
    auto* b = Make<TspSkinButton>(Form, 20, 20, 75, 25);
    b->SetCanFocused(false);
    b->SetUseSkinSize(false);
    b->SetSkinData(&skin.Data);
    b->SetBounds(20, 20, 75, 25);
    EXPECT_EQ(b->ResizeMode, 0);
    EXPECT_EQ(b->Width(), 75);
    EXPECT_EQ(b->MaskPicture, nullptr);
    // The piece is just 20 by 10, so red at (70, 20) shows that it was stretched over the whole
    // button.
    EXPECT_EQ(ScreenAt(b, 70, 20), Rgb(clRed));
    b->SetUseSkinSize(true);
    // 76 differs from the present 75, so the bounds really change; the button answers with the
    // piece's own width of 20.
    b->SetBounds(20, 20, 76, 25);
    EXPECT_EQ(b->Width(), 20);
}

// ---- speed button specifics ----------------------------------------------------------------

TEST_F(SkinButtonsTest, SpeedButtonFlatCaptionWidthsAndDisabled)
{
    auto* s = Make<TspSkinSpeedButton>(Form, 10, 10, 80, 25);
    EXPECT_TRUE(s->ControlStyle().Contains(csOpaque));
    // A flat button is transparent until the pointer is on it, and again once it has left.
    s->SetFlat(true);
    EXPECT_TRUE(s->Transparent());
    MoveTo(s, 5, 5);
    EXPECT_FALSE(s->Transparent());
    MoveTo(s, 200, 150);
    EXPECT_TRUE(s->Transparent());
    // Down in a group: opaque and pressed while the pointer is away.
    s->SetGroupIndex(1);
    s->SetDown(true);
    s->SetOpaqueStyle(false);
    // The same fill as the pressed state of the built-in look, drawn although the pointer is
    // elsewhere and the opaque style is off.
    EXPECT_EQ(ScreenAt(s, 2, 2), Rgb(0xB59385));

    // Hiding or showing the caption switches between the two stored widths. A stored width of 0
    // means no change, so the last switch leaves the button at 80.
    s->SetWidthWithCaption(80);
    s->SetWidthWithoutCaption(30);
    s->SetShowCaption(false);
    EXPECT_EQ(s->Width(), 30);
    s->SetShowCaption(true);
    EXPECT_EQ(s->Width(), 80);
    s->SetWidthWithoutCaption(0);
    s->SetShowCaption(false);
    EXPECT_EQ(s->Width(), 80);

    auto* d = Make<TspSkinSpeedButton>(Form, 100, 10, 25, 25);
    d->SetEnabled(false);
    MoveTo(d, 5, 5);
    EXPECT_FALSE(d->FMouseIn);
}

// ---- descriptions -----------------------------------------------------------------------

TEST(SkinButtonsDescriptions, ReadWrittenBackEqualAndBadValues)
{
    RegisterSkinControlsClasses();
    const char* button =
        "object B1: TspSkinButton\n"
        "  Caption = 'Go'\n"
        "  NumGlyphs = 2\n"
        "  Layout = blGlyphTop\n"
        "  Margin = 3\n"
        "  Spacing = 4\n"
        "  GroupIndex = 2\n"
        "  AllowAllUp = True\n"
        "  RepeatInterval = 50\n"
        "  UseSkinSize = False\n"
        "  Default = True\n"
        "  Cancel = True\n"
        "  ModalResult = 1\n"
        "  AlwaysShowLayeredFrame = True\n"
        "end\n";
    const char* speed =
        "object S1: TspSkinSpeedButton\n"
        "  Caption = 'Tool'\n"
        "  Spacing = 4\n"
        "  ImageIndex = 3\n"
        "  Flat = True\n"
        "  ShowCaption = False\n"
        "  WidthWithCaption = 80\n"
        "  WidthWithoutCaption = 30\n"
        "  CheckedMode = True\n"
        "end\n";
    for (const char* text : {button, speed}) {
        const bool isSpeed = std::string(text).find("Speed") != std::string::npos;
        // Makes a new object of the class the text describes. It has no owner, so the unique_ptr
        // alone frees it.
        auto make = [&]() -> std::unique_ptr<TComponent> {
            if (isSpeed)
                return std::make_unique<TspSkinSpeedButton>(nullptr);
            return std::make_unique<TspSkinButton>(nullptr);
        };
        auto a = make();
        ReadComponentText(a.get(), text);
        const std::string written = WriteComponentText(a.get());
        // Both texts hold this line. It guards against a property that the first write drops,
        // which the comparison of the two written texts would not show.
        EXPECT_NE(written.find("Spacing = 4"), std::string::npos) << written;
        auto b = make();
        ReadComponentText(b.get(), written);
        EXPECT_EQ(WriteComponentText(b.get()), written);
    }
    TspSkinButton b(nullptr);
    ReadComponentText(&b, button);
    EXPECT_EQ(b.Spacing(), 4);
    EXPECT_EQ(b.Margin(), 3);
    EXPECT_FALSE(b.CanFocused());  // a group button takes no focus

    // The constructor's values are the defaults.
    TspSkinButton fresh(nullptr);
    fresh.SetName("Fresh");
    const std::string empty = WriteComponentText(&fresh);
    // A property that still has its default is left out of the text, so finding one of these names
    // would mean that the constructor and the declared default differ.
    for (const char* key : {"Spacing", "Margin", "NumGlyphs", "RepeatInterval", "ImageIndex", "CanFocused"})
        EXPECT_EQ(empty.find(key), std::string::npos) << key << "\n" << empty;
    EXPECT_EQ(fresh.Width(), 75);
    EXPECT_EQ(fresh.Height(), 25);
    EXPECT_EQ(fresh.SkinDataName(), "button");

    // Five glyphs fail reading, naming the property; refused setter values
    // keep the old one.
    TspSkinSpeedButton bad(nullptr);
    try {
        ReadComponentText(&bad, "object S: TspSkinSpeedButton\n  NumGlyphs = 5\nend\n");
        // Reached when the reading did not throw; without it a silently accepted value would pass
        // the test.
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("NumGlyphs"), std::string::npos) << e.what();
    }
    bad.SetMargin(-2);
    EXPECT_EQ(bad.Margin(), -1);
    // An interval of 0 is refused like the margin, and the default 100 stays.
    bad.SetRepeatInterval(0);
    EXPECT_EQ(bad.RepeatInterval(), 100);
}

}  // namespace

namespace {

// The generated skin's push buttons glow: hovering shows a layer fitted
// around the button; its panels carry caption check pictures.
// A button written as the root of its description comes back with the tab
// stop it was written with, whatever the focus switch (which sets the tab
// stop as it is read) says.
TEST(SkinButtonsDescriptions, TheRootKeepsItsTabStopBesideItsFocusSwitch)
{
    RegisterSkinControlsClasses();
    for (const bool canFocus : {false, true})
        for (const bool tabStop : {true, false}) {
            SCOPED_TRACE(std::string("CanFocused ") + (canFocus ? "True" : "False") + ", TabStop " +
                         (tabStop ? "True" : "False"));
            TspSkinButton a(nullptr);
            a.SetName("B1");
            // The focus switch sets the tab stop too, so it comes first here; in the other order
            // it would overwrite the value under test. The mixed pairs, such as CanFocused False
            // with TabStop True, are the ones that show a wrong order on reading.
            a.SetCanFocused(canFocus);
            a.SetTabStop(tabStop);
            const std::string written = WriteComponentText(&a);
            TspSkinButton b(nullptr);
            ReadComponentText(&b, written);
            EXPECT_EQ(b.CanFocused(), canFocus) << written;
            EXPECT_EQ(b.TabStop(), tabStop) << written;
        }
}

TEST_F(SkinButtonsTest, GeneratedSkinGlowsAroundAHoveredButton)
{
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    auto* b = Make<TspSkinButton>(Form, 40, 40, 90, 30);
    b->SetCanFocused(false);
    b->SetSkinData(&skin);
    // The offsets compared below mean something only if the loaded piece names a glow picture.
    ASSERT_NE(b->GlowLayerPictureIndex, -1);
    MoveTo(b, 5, 5);
    ASSERT_TRUE(b->FLayerManager->IsVisible);
    RECT w;
    GetWindowRect(b->FLayerManager->LayerWindow->Handle(), &w);
    const TPoint o = b->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(w.left, o.x - b->GlowLayerShowOffsetX);
    // The layer reaches past the button by the same offset on both sides, hence twice the offset
    // in the width.
    EXPECT_EQ(w.right - w.left, b->Width() + 2 * b->GlowLayerShowOffsetX);
    MoveTo(b, 150, 100);
    EXPECT_FALSE(b->FLayerManager->IsVisible);
    for (const char* name : {"panel", "groupbox"}) {
        const int i = skin.GetControlIndex(name);
        ASSERT_NE(i, -1) << name;
        // Entries are found by name, so the cast checks that the one found is a panel piece before
        // its fields are read.
        auto* p = dynamic_cast<TspDataSkinPanelControl*>(skin.CtrlList[i].get());
        ASSERT_NE(p, nullptr) << name;
        // A width above 0 shows that the skin file gave the rectangle; the checked, unchecked and
        // frame pictures are each tested this way.
        EXPECT_GT(p->CheckImageRect.right - p->CheckImageRect.left, 0) << name;
        EXPECT_GT(p->UnCheckImageRect.right - p->UnCheckImageRect.left, 0) << name;
        EXPECT_GT(p->MarkFrameRect.right - p->MarkFrameRect.left, 0) << name;
    }
}

}  // namespace
