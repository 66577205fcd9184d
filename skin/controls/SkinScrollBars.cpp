/*
 * Draws and runs a horizontal or vertical scroll bar, from skin pieces or in a built-in look.
 * CalcRects turns range, page, position and control size into rectangles for the thumb and the two
 * arrows; drawing and hit testing both read them, and CalcValue goes the other way for a dragged
 * thumb. A press on an arrow or the track acts at once and starts a timer, whose mode tells
 * OnTimerTick what to repeat. Setters store a value and repaint, since the geometry is worked out
 * again at drawing. Event handlers may free the bar, so code that continues after one asks a
 * TLifeWatch first.
 */
#include "skin/controls/SkinScrollBars.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentLinks.h"
#include "platform/user/MessageQueue.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/SkinBarPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinStrips.h"

#include <cmath>
#include <memory>

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// In milliseconds. The first tick only changes the pace, so a held arrow steps at the press, again
// after about 550 ms, and then about every 50 ms.
constexpr UINT kFirstDelay = 500, kRepeatDelay = 50;
// Length of the built-in thumb without a page, and its lower limit with one. A skinned bar takes
// its limit from the skin instead.
constexpr int kMinThumb = 16;

// Right and bottom edges are outside, so two parts that share an edge never both claim a point.
bool Hit(const TRect& R, int X, int Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }
bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

// The built-in look of a pressable part: a frame and a fill by state.
void DrawFlatPart(TCanvas* C, const TRect& R, bool Pressed, bool Hot)
{
    const TColor frame = Pressed || Hot ? TColor(0x800000) : clBtnShadow;
    const TColor fill = Pressed ? TColor(0xB59385) : Hot ? TColor(0xD2BDB6) : clBtnFace;
    // The frame is a full fill that the second fill covers except for a one pixel border.
    C->Brush()->SetColor(frame);
    C->FillRect(R);
    C->Brush()->SetColor(fill);
    C->FillRect(TRect(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1));
}

}  // namespace

TspSkinScrollBar::TspSkinScrollBar(TComponent* AOwner) : TspSkinCustomControl(AOwner)
{
    FSkinDataName = "hscrollbar";
    SetBounds(0, 0, 200, 19);
    FDefaultHeight = 19;
    SetTabStop(false);
}

TspSkinScrollBar::~TspSkinScrollBar()
{
    // Asking HandleAllocated first keeps Handle() from being used on a bar that has no window.
    if (FTimerRunning && HandleAllocated())
        KillTimer(Handle(), kRepeatTimer);
}

void TspSkinScrollBar::ReleaseHandlers(const void* Target)
{
    // An event is dropped when the object its method pointer is bound to is Target; handlers of
    // other objects stay. Without this the bar would go on calling a control that no longer uses
    // it.
    for (TNotifyEvent* e : {&OnChange, &OnLastChange, &OnUpButtonClick, &OnDownButtonClick, &OnPageUp, &OnPageDown})
        if (*e && e->Data() == Target)
            *e = nullptr;
}

void SetBoundScrollBar(TComponent* Holder, const void* Bound, TspSkinScrollBar*& Field, TspSkinScrollBar* Value)
{
    // The old bar must let go of Bound's handlers before Field changes, as afterwards nothing here
    // leads to it. Setting the same bar again keeps its handlers.
    if (Field && Field != Value)
        Field->ReleaseHandlers(Bound);
    SetComponentReference(Holder, Field, Value);
}

bool ForgetBoundScrollBar(TComponent* AComponent, const void* Bound, TspSkinScrollBar*& Field)
{
    // The result tells the caller whether the component was its bound bar. An empty Field or
    // another component changes nothing.
    if (!Field || AComponent != Field)
        return false;
    // A bar being freed is past its own members: only a living one is touched.
    if (!IsBeingFreed(AComponent))
        Field->ReleaseHandlers(Bound);
    Field = nullptr;
    return true;
}

// ---- values ------------------------------------------------------------------------

int TspSkinScrollBar::RulePosition(std::int64_t V) const
{
    // With no page the position runs from Min to Max. With a page it stops where the page's last
    // unit lies on Max: Min 0, Max 99 and page 10 give a top of 90, so 95 becomes 90. The sum is
    // done in 64 bits because Max - page + 1 can leave the int range.
    if (V < FMin)
        return FMin;
    if (FPageSize == 0)
        return V < FMax ? static_cast<int>(V) : FMax;
    const std::int64_t top = static_cast<std::int64_t>(FMax) - FPageSize + 1;
    return ClampToInt(V > top ? top : V);
}

void TspSkinScrollBar::SetRange(int AMin, int AMax, int APosition, int APageSize)
{
    FMin = AMin;
    FMax = AMax;
    FPageSize = APageSize;
    // Must come after the three fields above, which RulePosition reads. OnChange is not raised
    // here, and the page is taken without the check SetPageSize makes.
    FPosition = RulePosition(APosition);
    Repaint();
}

void TspSkinScrollBar::SimplySetPosition(int AValue)
{
    // Same rule as SetPosition but silent, for a caller that must not get its own change back
    // through OnChange.
    const int v = RulePosition(AValue);
    if (v == FPosition)
        return;
    FPosition = v;
    Repaint();
}

void TspSkinScrollBar::SetPosition(int Value)
{
    // The comparison uses the value after clamping, so pushing against an end of the range neither
    // repaints nor raises OnChange.
    const int v = RulePosition(Value);
    if (v == FPosition)
        return;
    FPosition = v;
    Repaint();
    // Stays last: the handler may free the bar, and no member is touched after it.
    RaiseEvent(this, OnChange, this);
}

void TspSkinScrollBar::SetPageSize(int Value)
{
    // A negative page is refused like one that does not fit.
    const std::int64_t room = static_cast<std::int64_t>(FMax) - FMin + 1;
    // A refused value leaves the old page in place without any signal. With Min 0, Max 99 and
    // position 40, pages up to 60 are taken and 61 is ignored.
    if (Value >= 0 && static_cast<std::int64_t>(FPosition) + Value <= room)
        FPageSize = Value;
    Repaint();
}

void TspSkinScrollBar::SetMax(int Value)
{
    FMax = Value;
    if (FPageSize > 0) {
        // The position rule's bound: the page must end at Max.
        const std::int64_t top = static_cast<std::int64_t>(FMax) - FPageSize + 1;
        // Pulling the position in raises no OnChange. With page 10 and position 60, a new Max of
        // 50 moves the position to 41; the next test then lifts it to Min if the page is longer
        // than the range.
        if (FPosition > top)
            FPosition = ClampToInt(top);
        if (FPosition < FMin)
            FPosition = FMin;
    } else if (FPosition > FMax) {
        FPosition = FMax;
    }
    Repaint();
}

void TspSkinScrollBar::SetMin(int Value)
{
    FMin = Value;
    // Only the lower bound is applied here, and a position that moves does so without OnChange.
    if (FPosition < FMin)
        FPosition = FMin;
    Repaint();
}

void TspSkinScrollBar::SetSmallChange(int Value)
{
    FSmallChange = Value;
    Repaint();
}

void TspSkinScrollBar::SetLargeChange(int Value)
{
    FLargeChange = Value;
    Repaint();
}

void TspSkinScrollBar::SetKind(TScrollBarKind Value)
{
    if (FKind == Value)
        return;
    FKind = Value;
    const auto state = ComponentState();
    // Turning the bar swaps piece name and size only while designing. During loading the stored
    // name and bounds are left alone, and at run time the caller sets them.
    if (state.Contains(csDesigning) && !state.Contains(csLoading)) {
        SetSkinDataName(Vertical() ? "vscrollbar" : "hscrollbar");
        // The size is swapped only if it still has the other direction's shape, so a bar that is
        // already tall is not laid flat again. The default thickness moves to the other axis along
        // with it, and 0 clears the old one.
        if (Vertical() && Height() < Width()) {
            SetBounds(Left(), Top(), Height(), Width());
            FDefaultWidth = FDefaultHeight;
            FDefaultHeight = 0;
        } else if (!Vertical() && Height() > Width()) {
            SetBounds(Left(), Top(), Height(), Width());
            FDefaultHeight = FDefaultWidth;
            FDefaultWidth = 0;
        }
    }
    Repaint();
}

void TspSkinScrollBar::SetBoth(bool Value)
{
    if (FBoth == Value)
        return;
    FBoth = Value;
    // At run time the current piece name is remembered before the switch, so that turning Both off
    // can bring it back. While designing, the name is left as it is.
    if (!ComponentState().Contains(csDesigning)) {
        if (FBoth) {
            FNormalSkinDataName = FSkinDataName;
            SetSkinDataName(FBothSkinDataName);
        } else if (!FNormalSkinDataName.empty()) {
            SetSkinDataName(FNormalSkinDataName);
        }
    }
    // With a loaded skin a repaint is not enough, since the changed name calls for another piece
    // to be looked up.
    if (FSD && !FSD->Empty)
        ChangeSkinData();
    else
        Repaint();
}

void TspSkinScrollBar::SetBothMarkerWidth(int Value)
{
    if (Value < 0)
        return;
    // The marker width counts only in the built-in look, where CalcRects takes it off the right
    // end of a horizontal bar with Both set. A bar with a skin piece needs no repaint.
    FBothMarkerWidth = Value;
    if (FIndex == -1)
        Repaint();
}

void TspSkinScrollBar::SetCanFocused(bool Value)
{
    FCanFocused = Value;
    // The tab stop follows the flag, so a bar that takes no focus is skipped by the Tab key too.
    SetTabStop(Value);
}

// ---- geometry ----------------------------------------------------------------------

void TspSkinScrollBar::CalcRects()
{
    const bool skinned = Skinned();
    const std::int64_t span = static_cast<std::int64_t>(FMax) - FMin;
    // kf is the thumb's place along its way, 0 at Min and 1 at Max. A zero span gives 0 rather
    // than a division by zero.
    double kf = span != 0 ? static_cast<double>(static_cast<std::int64_t>(FPosition) - FMin) / static_cast<double>(span) : 0.0;
    int minLength = kMinThumb, across = 0;
    TRect track;
    if (!skinned) {
        const int H = Height();
        if (Vertical()) {
            // Buttons[2] is the arrow at the top or left that lowers the position, and Buttons[1]
            // the one at the bottom or right that raises it.
            Buttons[2].R = TRect(1, 1, Width() - 1, 17);
            Buttons[1].R = TRect(1, H - 17, Width() - 1, H - 1);
            track = TRect(1, 17, Width() - 1, H - 17);
        } else {
            const int W = FBoth ? Width() - FBothMarkerWidth : Width();
            Buttons[2].R = TRect(1, 1, 17, H - 1);
            Buttons[1].R = TRect(W - 17, 1, W - 1, H - 1);
            track = TRect(17, 1, W - 17, H - 1);
        }
    } else {
        int tl = Vertical() ? ThumbRect.bottom - ThumbRect.top : ThumbRect.right - ThumbRect.left;
        across = Vertical() ? ThumbRect.right - ThumbRect.left : ThumbRect.bottom - ThumbRect.top;
        // The skin's own minimum, when set, replaces the length of the thumb picture.
        if (ThumbMinSize != 0)
            tl = ThumbMinSize;
        minLength = tl;
        track = TrackArea;
        Buttons[1].R = UpButtonRect;
        Buttons[2].R = DownButtonRect;
        // Skin rectangles are measured in the unstretched picture. The track grows at its far end
        // by the size difference, and an arrow starting past the corner point moves with that end,
        // while one before it stays put.
        if (Vertical()) {
            const int dy = Height() - SkinHeight();
            track.bottom += dy;
            for (int i = 1; i <= 2; ++i)
                if (Buttons[i].R.top > LBPt.y) {
                    Buttons[i].R.top += dy;
                    Buttons[i].R.bottom += dy;
                }
        } else {
            const int dx = Width() - SkinWidth();
            track.right += dx;
            for (int i = 1; i <= 2; ++i)
                if (Buttons[i].R.left > RTPt.x) {
                    Buttons[i].R.left += dx;
                    Buttons[i].R.right += dx;
                }
        }
    }
    NewTrackArea = track;
    const int start = Vertical() ? track.top : track.left;
    const int end = Vertical() ? track.bottom : track.right;
    int L;
    if (FPageSize == 0) {
        L = skinned ? (ThumbMinPageSize != 0 ? ThumbMinPageSize : minLength) : kMinThumb;
    } else {
        // Thumb length is the page's share of the track. A 200 pixel built-in bar has a track from
        // 17 to 183; with Min 0, Max 99 and page 10 that is 166 * 10 / 100 = 16.6, rounded to 17.
        // The test for a room of 0 guards the division when Max is Min - 1.
        const std::int64_t room = span + 1;
        L = room == 0 ? 0 : RoundHalfEven(static_cast<double>(end - start) * FPageSize / static_cast<double>(room));
        if (L < minLength)
            L = minLength;
        // d counts the steps the position can take above Min, fewer than the span because of the
        // page: 90 in the example above. It is tested first since a page as long as the range
        // leaves nothing to divide by.
        const std::int64_t d = static_cast<std::int64_t>(FMax) - FPageSize + 1 - FMin;
        kf = d > 0 ? static_cast<double>(static_cast<std::int64_t>(FPosition) - FMin) / static_cast<double>(d)
                   : (Vertical() ? 0.0 : 1.0);
    }
    ThumbLength = L;
    const int half = L / 2;
    // Offset1 and Offset2 are the thumb centre's two extremes, and BOffset is the centre's
    // distance from the first. The 17 pixel thumb has half 8, so they are 25 and 175; position 45
    // of 90 gives BOffset 75 and a thumb from 92 to 108. An odd length loses a pixel, as half is
    // used on both sides.
    Offset1 = start + half;
    Offset2 = end - half;
    BOffset = RoundHalfEven((Offset2 - Offset1) * kf);
    const int a = Offset1 + BOffset - half, b = Offset1 + BOffset + half;
    int c1, c2;
    if (!skinned) {
        c1 = Vertical() ? track.left : track.top;
        c2 = Vertical() ? track.right : track.bottom;
    } else {
        const int cs = Vertical() ? track.left : track.top;
        const int cl = Vertical() ? track.right - track.left : track.bottom - track.top;
        // The skin thumb keeps its own thickness and is centred across the track.
        c1 = cs + cl / 2 - across / 2;
        c2 = c1 + across;
    }
    Buttons[0].R = Vertical() ? TRect(c1, a, c2, b) : TRect(a, c1, b, c2);
}

int TspSkinScrollBar::CalcValue(int Offset)
{
    // Reads Offset1 and Offset2 when called, so the paged branch below must update them first.
    // Clamping to 0..1 lets the pointer run past the track's ends during a drag.
    auto factor = [this](double num) {
        double kf = Offset2 - Offset1 > 0 ? num / (Offset2 - Offset1) : 0.0;
        return kf < 0 ? 0.0 : kf > 1 ? 1.0 : kf;
    };
    // Without a page, Offset is already the centre's full distance from Offset1; the caller has
    // added OldBOffset.
    if (FPageSize == 0)
        return ClampToInt(FMin + static_cast<std::int64_t>(
                                     std::nearbyint(static_cast<double>(static_cast<std::int64_t>(FMax) - FMin) * factor(Offset))));
    // With a page, Offset is just the pointer's travel, and OldBOffset is added here. Continuing
    // the example, a drag of 30 pixels from BOffset 75 gives 105 / 150 = 0.7, and 0.7 * 90 makes
    // position 63.
    const TRect& t = Buttons[0].R;
    const int len = Vertical() ? t.bottom - t.top : t.right - t.left;
    Offset1 = (Vertical() ? NewTrackArea.top : NewTrackArea.left) + len / 2;
    Offset2 = (Vertical() ? NewTrackArea.bottom : NewTrackArea.right) - len / 2;
    const double range = static_cast<double>(static_cast<std::int64_t>(FMax) - FMin - FPageSize + 1);
    return ClampToInt(FMin + static_cast<std::int64_t>(std::nearbyint(range * factor(Offset + OldBOffset))));
}

void TspSkinScrollBar::AdjustSizeToSkin(int& AWidth, int& AHeight)
{
    TspSkinCustomControl::AdjustSizeToSkin(AWidth, AHeight);
    // Comes after the base has settled the size, so that hit testing has matching rectangles
    // before the next paint.
    CalcRects();
}

// ---- mouse and timer ---------------------------------------------------------------

bool TspSkinScrollBar::UpStep()
{
    const TLifeWatch watch(this);
    // A click handler replaces the step: with one assigned, the position does not move by itself.
    // A false result means the bar is gone and the caller must return at once.
    if (OnUpButtonClick)
        return RaiseEvent(watch, OnUpButtonClick, this);
    Step(FSmallChange);
    return !watch.Gone();
}

bool TspSkinScrollBar::DownStep()
{
    const TLifeWatch watch(this);
    if (OnDownButtonClick)
        return RaiseEvent(watch, OnDownButtonClick, this);
    Step(-static_cast<std::int64_t>(FSmallChange));
    return !watch.Gone();
}

bool TspSkinScrollBar::BeforeThumb(int X, int Y) const
{
    return Vertical() ? Y < Buttons[0].R.top : X < Buttons[0].R.left;
}

bool TspSkinScrollBar::BeyondThumb(int X, int Y) const
{
    return Vertical() ? Y > Buttons[0].R.bottom : X > Buttons[0].R.right;
}

void TspSkinScrollBar::StartTimer(UINT Ms)
{
    // Setting the same timer id again replaces its period, which is how the first delay turns into
    // the repeat delay.
    SetTimer(Handle(), kRepeatTimer, Ms, nullptr);
    FTimerRunning = true;
}

void TspSkinScrollBar::StopTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), kRepeatTimer);
    FTimerRunning = false;
    // Clearing the mode ends the repeat for good. ButtonLeave kills the timer but keeps the mode,
    // so ButtonEnter can resume it.
    TimerMode = 0;
}

void TspSkinScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button != mbLeft) {
        TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    MouseD = true;
    // The position may have changed since the last paint, so the rectangles are refreshed before
    // the hit test.
    CalcRects();
    TimerMode = 0;
    // Makes the first tick spend itself on changing the pace instead of stepping.
    WaitMode = true;
    CaptureButton = -1;
    for (int i = 0; i < 3; ++i)
        if (Hit(Buttons[i].R, X, Y)) {
            CaptureButton = i;
            // An arrow button's handler (or the step's OnChange) may free the bar.
            if (!ButtonDown(i, X, Y))
                return;
            break;
        }
    // The track counts only when no part was hit, since the thumb lies on it. A point that is not
    // before the thumb pages forward.
    if (CaptureButton == -1 && Hit(NewTrackArea, X, Y)) {
        // The step's OnChange and the page's handler may free the bar.
        const TLifeWatch watch(this);
        if (BeforeThumb(X, Y)) {
            Step(-static_cast<std::int64_t>(FLargeChange));
            if (watch.Gone())
                return;
            // Mode and timer are set before the page event is raised, so that a handler that frees
            // the bar leaves nothing to be done afterwards.
            TimerMode = 3;
            StartTimer(kFirstDelay);
            if (!RaiseEvent(watch, OnPageUp, this))
                return;
        } else {
            Step(FLargeChange);
            if (watch.Gone())
                return;
            TimerMode = 4;
            StartTimer(kFirstDelay);
            if (!RaiseEvent(watch, OnPageDown, this))
                return;
        }
    }
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TspSkinScrollBar::ButtonDown(int I, int X, int Y)
{
    Buttons[I].Down = true;
    Repaint();
    switch (I) {
    case 0:
        // The drag is measured from this press point and the thumb's offset at that moment, not
        // from the last move, so rounding errors do not add up.
        OMPos = Vertical() ? Y : X;
        OldBOffset = BOffset;
        FDown = true;
        Repaint();
        break;
    case 1:
        if (!UpStep())
            return false;
        // The timer starts after the first step, and only if the bar outlived it.
        TimerMode = 2;
        StartTimer(kFirstDelay);
        break;
    default:
        if (!DownStep())
            return false;
        TimerMode = 1;
        StartTimer(kFirstDelay);
        break;
    }
    return true;
}

void TspSkinScrollBar::MouseMove(TShiftState Shift, int X, int Y)
{
    // Kept for the timer ticks, which carry no pointer position but must know whether the thumb
    // has reached the pointer.
    MX = X;
    MY = Y;
    TestActive(X, Y);
    if (FDown) {
        const int d = (Vertical() ? Y : X) - OMPos;
        // The change's handler may free the bar.
        const TLifeWatch watch(this);
        // The two calls differ because CalcValue adds OldBOffset itself when there is a page. The
        // drag goes on when the pointer leaves the thumb, as FDown alone decides it.
        SetPosition(FPageSize == 0 ? CalcValue(d + OldBOffset) : CalcValue(d));
        if (watch.Gone())
            return;
    }
    TspSkinCustomControl::MouseMove(Shift, X, Y);
}

void TspSkinScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    MouseD = false;
    if (TimerMode == 3 || TimerMode == 4)
        StopTimer();
    // Copied because CaptureButton is cleared before the last test, which raises OnLastChange when
    // the left button lets go of the thumb.
    const int captured = CaptureButton;
    if (captured != -1)
        ButtonUp(captured);
    CaptureButton = -1;
    if (Button == mbLeft && captured == 0 && OnLastChange)
        RaiseEvent(this, OnLastChange, this);
}

void TspSkinScrollBar::ButtonUp(int I)
{
    Buttons[I].Down = false;
    // A part released with the pointer elsewhere must not stay drawn as hot.
    if (I != ActiveButton)
        Buttons[I].MouseIn = false;
    Repaint();
    if (I == 0)
        FDown = false;
    else
        StopTimer();
}

void TspSkinScrollBar::TestActive(int X, int Y)
{
    const int old = ActiveButton;
    ActiveButton = -1;
    for (int i = 0; i < 3; ++i)
        if (Hit(Buttons[i].R, X, Y)) {
            ActiveButton = i;
            break;
        }
    // While a part is held, the others do not light up; the active one is either the held part or
    // none.
    if (CaptureButton != -1 && ActiveButton != CaptureButton)
        ActiveButton = -1;
    if (ActiveButton == old)
        return;
    if (old != -1)
        ButtonLeave(old);
    if (ActiveButton != -1)
        ButtonEnter(ActiveButton);
}

void TspSkinScrollBar::ButtonEnter(int I)
{
    Buttons[I].MouseIn = true;
    Repaint();
    // Coming back onto a held arrow resumes its repeat. The thumb has no repeat and is left out.
    if (I != 0 && Buttons[I].Down)
        StartTimer(kRepeatDelay);
}

void TspSkinScrollBar::ButtonLeave(int I)
{
    Buttons[I].MouseIn = false;
    Repaint();
    // Auto-repeat pauses while the pointer is off the pressed button.
    if (I != 0 && Buttons[I].Down && HandleAllocated()) {
        KillTimer(Handle(), kRepeatTimer);
        FTimerRunning = false;
    }
}

void TspSkinScrollBar::OnTimerTick()
{
    if (WaitMode) {
        WaitMode = false;
        StartTimer(kRepeatDelay);
        return;
    }
    // Modes 1 and 2 repeat the arrows, 3 and 4 page back and forward. Nothing touches the bar
    // after the arrow steps, so their results can be dropped.
    switch (TimerMode) {
    case 1:
        DownStep();
        break;
    case 2:
        UpStep();
        break;
    case 3:
        TestActive(MX, MY);
        // The last step moved the thumb, so its rectangle is worked out again. Paging goes on
        // until the thumb reaches the pointer, then the timer stops.
        CalcRects();
        if (BeforeThumb(MX, MY)) {
            // The step's OnChange may free the bar.
            const TLifeWatch watch(this);
            Step(-static_cast<std::int64_t>(FLargeChange));
            if (!watch.Gone())
                RaiseEvent(watch, OnPageUp, this);
        } else {
            StopTimer();
        }
        break;
    case 4:
        TestActive(MX, MY);
        CalcRects();
        if (BeyondThumb(MX, MY)) {
            // The step's OnChange may free the bar.
            const TLifeWatch watch(this);
            Step(FLargeChange);
            if (!watch.Gone())
                RaiseEvent(watch, OnPageDown, this);
        } else {
            StopTimer();
        }
        break;
    default:
        break;
    }
}

bool TspSkinScrollBar::IsFocused() { return FCanFocused && HandleAllocated() && Focused(); }

void TspSkinScrollBar::KeyDown(WORD& Key, TShiftState Shift)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::KeyDown(Key, Shift);
    if (watch.Gone() || !FCanFocused)
        return;
    // Both arrow pairs work whichever way the bar lies.
    if (Key == VK_LEFT || Key == VK_UP)
        Step(-static_cast<std::int64_t>(FSmallChange));
    else if (Key == VK_RIGHT || Key == VK_DOWN)
        Step(FSmallChange);
}

void TspSkinScrollBar::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (PaintIntoHandedDC(Message))
        return;
    if (FCanFocused && FocusBeforeClick(this, Message, FClicksDisabled))
        return;
    switch (Message.Msg) {
    case WM_TIMER:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (Message.WParam == kRepeatTimer)
            OnTimerTick();
        return;
    case WM_MOUSEWHEEL:
        // An unfocused bar leaves the wheel to the base class.
        if (IsFocused()) {
            // The wheel's turn is in the high word, so the sign of the low 32 bits of WParam is
            // its direction: 120 gives 0x00780000, positive, and -120 gives 0xFF880000, negative.
            if (static_cast<std::int32_t>(static_cast<std::uint32_t>(Message.WParam)) > 0)
                Step(-static_cast<std::int64_t>(FSmallChange));
            else
                Step(FSmallChange);
            Message.Result = 1;
            return;
        }
        break;
    case CM_WANTSPECIALKEY:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // The four arrow key codes are consecutive. Answering 1 claims them for the bar, or the
        // form would use them to move the focus and KeyDown would not see them.
        if (FCanFocused && Message.WParam >= VK_LEFT && Message.WParam <= VK_DOWN)
            Message.Result = 1;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // IsFocused makes the thumb look pressed, so a change of focus changes the picture.
        if (FCanFocused)
            Repaint();
        return;
    case CM_ENABLEDCHANGED:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        Repaint();
        return;
    case CM_MOUSELEAVE:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (ComponentState().Contains(csDesigning))
            return;
        // A held part keeps its state when the pointer leaves; its release is handled in MouseUp.
        if (ActiveButton != -1 && CaptureButton == -1 && !FDown) {
            Buttons[ActiveButton].MouseIn = false;
            Repaint();
            ActiveButton = -1;
        }
        if (MouseD && TimerMode == 4)
            StopTimer();
        return;
    default:
        break;
    }
    TspSkinCustomControl::WndProc(Message);
}

// ---- drawing ----------------------------------------------------------------------

void TspSkinScrollBar::DrawDefaultImage(TBitmap* B)
{
    CalcRects();
    TCanvas* c = B->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, Width(), Height()));
    // A disabled bar shows its arrows but no thumb.
    if (Enabled())
        DrawButton(c, 0);
    DrawButton(c, 1);
    DrawButton(c, 2);
}

void TspSkinScrollBar::DrawButton(TCanvas* C, int I)
{
    const TspScrollBarPart& p = Buttons[I];
    if (Empty(p.R))
        return;
    if (!Skinned()) {
        // The thumb stays pressed while dragged even with the pointer off it, and also when the
        // bar has focus; an arrow looks pressed only under the pointer.
        const bool pressed = (p.Down && p.MouseIn) || (I == 0 && (p.Down || IsFocused()));
        DrawFlatPart(C, p.R, pressed, p.MouseIn);
        if (I == 1)
            DrawArrow(C, p.R, 0, Vertical() ? 4 : 2);
        else if (I == 2)
            DrawArrow(C, p.R, 0, Vertical() ? 3 : 1);
        return;
    }
    if (I == 0) {
        DrawSkinThumb(C);
        return;
    }
    const TRect& down = I == 1 ? DownUpButtonRect : DownDownButtonRect;
    const TRect& active = I == 1 ? ActiveUpButtonRect : ActiveDownButtonRect;
    // An idle arrow leaves src empty and copies nothing, so what is already on the canvas shows
    // through. A missing active picture has the same effect.
    const TRect src = p.Down && p.MouseIn ? down : p.MouseIn ? active : TRect();
    if (!Empty(src) && Picture)
        C->CopyRect(p.R, Picture->Canvas(), src);
}

void TspSkinScrollBar::DrawSkinThumb(TCanvas* C)
{
    const TspScrollBarPart& t = Buttons[0];
    if (!Picture)
        return;
    // Pressed or focused wins over hot, for the thumb and its glyph alike.
    const bool down = t.Down || IsFocused();
    const TRect P = down ? DownThumbRect : t.MouseIn ? ActiveThumbRect : ThumbRect;
    const int w = t.R.right - t.R.left, h = t.R.bottom - t.R.top;
    if (w <= 0 || h <= 0 || Empty(P))
        return;
    TBitmap b;
    b.SetSize(w, h);
    // Without a page or a minimum page size the whole picture is copied to the thumb. Otherwise
    // its length can vary, and the two offsets are handed on with the stretch setting.
    if (FPageSize == 0 && ThumbMinPageSize == 0)
        b.Canvas()->CopyRect(TRect(0, 0, w, h), Picture->Canvas(), P);
    else if (Vertical())
        CreateVSkinImage(ThumbOffset1, ThumbOffset2, &b, Picture, P, w, h, ThumbStretchEffect);
    else
        CreateHSkinImage(ThumbOffset1, ThumbOffset2, &b, Picture, P, w, h, ThumbStretchEffect);
    const TRect G = down ? DownGlyphRect : t.MouseIn ? ActiveGlyphRect : GlyphRect;
    if (!Empty(G)) {
        const int gw = G.right - G.left, gh = G.bottom - G.top;
        // Centres the glyph, with each half rounded down: a thumb 21 wide and a glyph 8 wide put
        // the left edge at 10 - 4 = 6.
        const TRect dst(w / 2 - gw / 2, h / 2 - gh / 2, w / 2 - gw / 2 + gw, h / 2 - gh / 2 + gh);
        if (GlyphTransparent) {
            TBitmap g;
            g.SetSize(gw, gh);
            g.Canvas()->CopyRect(TRect(0, 0, gw, gh), Picture->Canvas(), G);
            MakeTransparent(g, GlyphTransparentColor);
            b.Canvas()->Draw(dst.left, dst.top, &g);
        } else {
            b.Canvas()->CopyRect(dst, Picture->Canvas(), G);
        }
    }
    if (FAlphaBlend)
        BlendWithUnder(b, C, t.R, FAlphaBlendValue);
    if (ThumbTransparent)
        MakeTransparent(b, ThumbTransparentColor);
    C->Draw(t.R.left, t.R.top, &b);
}

void TspSkinScrollBar::DrawSkinImage(TBitmap* B)
{
    // The base image goes first, as the arrows and the thumb are laid over it.
    TspSkinCustomControl::DrawSkinImage(B);
    CalcRects();
    TCanvas* c = B->Canvas();
    DrawButton(c, 1);
    DrawButton(c, 2);
    if (Enabled())
        DrawButton(c, 0);
}

// ---- skin --------------------------------------------------------------------------

void TspSkinScrollBar::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    // Cleared first, so FPiece stays null when no piece was found or the found one is of another
    // kind.
    FPiece = nullptr;
    if (FIndex == -1)
        return;
    auto* s = dynamic_cast<TspDataSkinScrollBarControl*>(FSD->CtrlList[FIndex].get());
    if (!s)
        return;
    FPiece = s;
    TrackArea = s->TrackArea;
    UpButtonRect = s->UpButtonRect;
    ActiveUpButtonRect = s->ActiveUpButtonRect;
    // An empty down picture falls back to the active one, so the active rectangle must be assigned
    // before it. The thumb and glyph below go one step further, from active to normal.
    DownUpButtonRect = Empty(s->DownUpButtonRect) ? ActiveUpButtonRect : s->DownUpButtonRect;
    DownButtonRect = s->DownButtonRect;
    ActiveDownButtonRect = s->ActiveDownButtonRect;
    DownDownButtonRect = Empty(s->DownDownButtonRect) ? ActiveDownButtonRect : s->DownDownButtonRect;
    ThumbRect = s->ThumbRect;
    ActiveThumbRect = Empty(s->ActiveThumbRect) ? ThumbRect : s->ActiveThumbRect;
    DownThumbRect = Empty(s->DownThumbRect) ? ActiveThumbRect : s->DownThumbRect;
    GlyphRect = s->GlyphRect;
    ActiveGlyphRect = Empty(s->ActiveGlyphRect) ? GlyphRect : s->ActiveGlyphRect;
    DownGlyphRect = Empty(s->DownGlyphRect) ? ActiveGlyphRect : s->DownGlyphRect;
    ThumbOffset1 = s->ThumbOffset1;
    ThumbOffset2 = s->ThumbOffset2;
    ThumbStretchEffect = s->ThumbStretchEffect;
    ThumbMinSize = s->ThumbMinSize;
    ThumbMinPageSize = s->ThumbMinPageSize;
    ThumbTransparent = s->ThumbTransparent;
    ThumbTransparentColor = s->ThumbTransparentColor;
    GlyphTransparent = s->GlyphTransparent;
    GlyphTransparentColor = s->GlyphTransparentColor;
}

// ---- descriptions ------------------------------------------------------------------

void TspSkinScrollBar::DeclarePublished(TPublisher<TspSkinScrollBar>& P)
{
    using C = TspSkinScrollBar;
    // The piece names, height and focus a bar starts with are left out.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "hscrollbar");
    // The value given as default must match what the constructor sets, here 19, because a value
    // equal to it is left out of the description.
    P.Property("DefaultHeight", &C::DefaultHeight, &C::SetDefaultHeight, 19);
    // Kind first: the range and position follow it when read back.
    P.Property("Kind", &C::Kind, &C::SetKind);
    P.Property("Min", &C::Min, &C::SetMin);
    P.Property("Max", &C::Max, &C::SetMax);
    P.Property("PageSize", &C::PageSize, &C::SetPageSize);
    // Follows Min, Max and PageSize because SetPosition clamps by all three; read earlier, a
    // stored position could be cut to the starting range.
    P.Property("Position", &C::Position, &C::SetPosition);
    P.Property("SmallChange", &C::SmallChange, &C::SetSmallChange);
    P.Property("LargeChange", &C::LargeChange, &C::SetLargeChange);
    P.Property("Both", &C::Both, &C::SetBoth);
    P.Property("BothMarkerWidth", &C::BothMarkerWidth, &C::SetBothMarkerWidth);
    P.Property("BothSkinDataName", &C::BothSkinDataName, &C::SetBothSkinDataName, "bothhscrollbar");
    P.Property("CanFocused", &C::CanFocused, &C::SetCanFocused, false);
    P.Property("OnChange", &C::OnChange);
    P.Property("OnLastChange", &C::OnLastChange);
    P.Property("OnUpButtonClick", &C::OnUpButtonClick);
    P.Property("OnDownButtonClick", &C::OnDownButtonClick);
    P.Property("OnPageUp", &C::OnPageUp);
    P.Property("OnPageDown", &C::OnPageDown);
}

void RegisterSkinScrollBarClasses() { RegisterClasses<TspSkinScrollBar>(); }
