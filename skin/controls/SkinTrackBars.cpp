/*
 * Paints a slider and turns mouse, key and wheel input into a clamped value. Painting and input
 * share state: each paint runs CalcButtonRect, which stores the thumb rectangle BR and the travel
 * limits Offset1, Offset2 and BOffset, and the mouse handlers read these, so hit tests and drags
 * follow the thumb as last painted. Input ends in SetValue, which repaints and raises OnChange. As
 * event handlers may free the bar, code that goes on afterwards asks a TLifeWatch first.
 * GetSkinData supplies the rectangles for the skinned look; without a bar piece the offsets come
 * from DrawDefaultImage.
 */
#include "skin/controls/SkinTrackBars.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/user/Focus.h"
#include "skin/controls/ValueControlParts.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/SkinBarPieces.h"
#include "skin/core/SkinDrawGlyphs.h"

#include <cmath>
#include <memory>

namespace {
// An inverted rectangle counts as empty too, not just one of zero size.
bool EmptyTrackRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
}  // namespace

TspSkinTrackBar::TspSkinTrackBar(TComponent* AOwner) : TspSkinCustomControl(AOwner)
{
    FSkinDataName = "htrackbar";
    SetBounds(0, 0, 100, 20);
    // Matches the initial FCanFocused of false; SetCanFocused keeps the two in step from here on.
    SetTabStop(false);
}

TspSkinTrackBar::~TspSkinTrackBar() = default;

// ---- values ------------------------------------------------------------------------

void TspSkinTrackBar::SetValue(int AValue)
{
    int v = AValue;
    if (v > FMaxValue)
        v = FMaxValue;
    else if (v < FMinValue)
        v = FMinValue;
    // An unchanged value, including one clamped back to the present value, causes neither a
    // repaint nor OnChange.
    if (v == FValue)
        return;
    FValue = v;
    Repaint();
    // Raised last, because the handler may free the bar; no member may be touched after it.
    RaiseEvent(this, OnChange, this);
}

// Pulls the value up into the new range without raising OnChange: with a value of 5, a new minimum
// of 10 makes the value 10 silently. SetMaxValue does the same from the other end.
void TspSkinTrackBar::SetMinValue(int Value)
{
    FMinValue = Value;
    if (FValue < FMinValue)
        FValue = FMinValue;
    Repaint();
}

void TspSkinTrackBar::SetMaxValue(int Value)
{
    FMaxValue = Value;
    if (FValue > FMaxValue)
        FValue = FMaxValue;
    Repaint();
}

void TspSkinTrackBar::SetVertical(bool Value)
{
    FVertical = Value;
    const auto state = ComponentState();
    // The matching skin name is chosen only when the direction is changed in the designer. While
    // loading, the stored SkinDataName must not be overwritten, and at run time the caller's name
    // stays.
    if (state.Contains(csDesigning) && !state.Contains(csLoading))
        SetSkinDataName(FVertical ? "trackbar" : "htrackbar");
    Repaint();
}

void TspSkinTrackBar::SetCanFocused(bool Value)
{
    FCanFocused = Value;
    SetTabStop(Value);
}

// ---- geometry ----------------------------------------------------------------------

TRect TspSkinTrackBar::CalcButtonRect(TRect R, int BW, int BH)
{
    // Worked out in 64 bits, since the distance between two int limits may not fit an int. A span
    // of 0 gives the factor 0.0 instead of a division by zero, which puts the thumb at the start.
    const std::int64_t span = static_cast<std::int64_t>(FMaxValue) - FMinValue;
    const double kf =
        span != 0 ? static_cast<double>(static_cast<std::int64_t>(FValue) - FMinValue) / static_cast<double>(span) : 0.0;
    // A vertical bar counts BOffset upwards from Offset2, so the minimum lies at the bottom and
    // the maximum at the top.
    if (FVertical) {
        Offset1 = R.top + BH / 2;
        Offset2 = R.bottom - BH / 2;
        BOffset = RoundHalfEven((Offset2 - Offset1) * kf);
        const int x = R.left + (R.right - R.left) / 2 - BW / 2, y = Offset2 - BOffset - BH / 2;
        return TRect(x, y, x + BW, y + BH);
    }
    // The thumb's centre runs from half a thumb inside one end to half a thumb inside the other.
    // For a track from 2 to 98, a thumb 8 wide and the value 50 of 0 to 100: Offset1 is 6, Offset2
    // is 94, BOffset is 44 and the thumb's left edge is 6 + 44 - 4 = 46.
    Offset1 = R.left + BW / 2;
    Offset2 = R.right - BW / 2;
    BOffset = RoundHalfEven((Offset2 - Offset1) * kf);
    const int x = Offset1 + BOffset - BW / 2, y = R.top + (R.bottom - R.top) / 2 - BH / 2;
    return TRect(x, y, x + BW, y + BH);
}

int TspSkinTrackBar::ValueFromOffset(int P) const
{
    // The inverse of CalcButtonRect, using the offsets it stored. With a travel of 88, P = 22
    // gives 0.25 and so 25 in a range of 0 to 100. A P beyond either end is held to that end, and
    // a track with no travel gives the minimum.
    double kf = Offset2 - Offset1 > 0 ? static_cast<double>(P) / (Offset2 - Offset1) : 0.0;
    kf = kf < 0 ? 0.0 : kf > 1 ? 1.0 : kf;
    const double span = static_cast<double>(static_cast<std::int64_t>(FMaxValue) - FMinValue);
    return ClampToInt(FMinValue + static_cast<std::int64_t>(std::nearbyint(span * kf)));
}

void TspSkinTrackBar::AdjustSizeToSkin(int& AWidth, int& AHeight)
{
    // The base call comes first because it takes the size by reference and may change it; the
    // track is then stretched by what the final size exceeds the skin's. A skin 100 wide on a bar
    // 150 wide moves the track's right edge by 50.
    TspSkinCustomControl::AdjustSizeToSkin(AWidth, AHeight);
    NewTrackArea = TrackArea;
    if (ResizeMode > 0) {
        if (FVertical)
            NewTrackArea.bottom += AHeight - SkinHeight();
        else
            NewTrackArea.right += AWidth - SkinWidth();
    }
}

// ---- input --------------------------------------------------------------------------

bool TspSkinTrackBar::IsFocused() { return FCanFocused && HandleAllocated() && Focused(); }

// Callers make this their last use of the bar, as the handler may free it.
void TspSkinTrackBar::LastChange()
{
    RaiseEvent(this, OnLastChange, this);
}

void TspSkinTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    if (!FMouseSupport)
        return;
    if (X >= BR.left && X <= BR.right && Y >= BR.top && Y <= BR.bottom) {
        // The drag is measured from this press point and the offset held then, not from move to
        // move. Pulling past an end and back therefore leaves no drift, and the repaints during
        // the drag may change BOffset freely.
        OMPos = FVertical ? Y : X;
        OldBOffset = BOffset;
        FDown = true;
        Repaint();
        RaiseEvent(this, OnStartDragButton, this);
    }
}

void TspSkinTrackBar::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FMouseSupport && FDown) {
        // Positive towards the maximum: to the right on a horizontal bar, upwards on a vertical
        // one.
        const int d = FVertical ? OMPos - Y : X - OMPos;
        // The change's handler may free the bar.
        const TLifeWatch watch(this);
        SetValue(ValueFromOffset(OldBOffset + d));
        if (watch.Gone())
            return;
    }
    TspSkinCustomControl::MouseMove(Shift, X, Y);
}

void TspSkinTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    if (!FMouseSupport)
        return;
    if (FDown) {
        // Cleared before the repaint, so that the thumb is drawn released by the time OnLastChange
        // is raised.
        FDown = false;
        Repaint();
        LastChange();
        return;
    }
    if (!FJumpWhenClick)
        return;
    // The start of the track: 2 is the inset DrawDefaultImage uses, otherwise the stretched skin
    // track counts. On a horizontal bar a click at X = 28 with a thumb 8 wide gives 28 - 4 - 2 =
    // 22, the offset that centres the thumb under the pointer. Such a jump raises OnChange but not
    // OnLastChange.
    const int a = !HasBarPiece() ? 2 : FVertical ? NewTrackArea.top : NewTrackArea.left;
    const int offset = FVertical ? Height() - Y - (BR.bottom - BR.top) / 2 - a : X - (BR.right - BR.left) / 2 - a;
    SetValue(ValueFromOffset(offset));
}

void TspSkinTrackBar::KeyDown(WORD& Key, TShiftState Shift)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::KeyDown(Key, Shift);
    if (watch.Gone() || !FCanFocused)
        return;
    // The sum is formed in 64 bits and clamped, so a step at the limit of int cannot wrap round.
    // OnLastChange follows even if the value was already at its end and did not change.
    auto step = [&](int d) {
        SetValue(ClampToInt(static_cast<std::int64_t>(FValue) + d));
        if (!watch.Gone())
            LastChange();
    };
    if (Key == VK_LEFT || Key == VK_DOWN)
        step(-1);
    else if (Key == VK_UP || Key == VK_RIGHT)
        step(1);
}

void TspSkinTrackBar::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (PaintIntoHandedDC(Message))
        return;
    if (FCanFocused && FocusBeforeClick(this, Message, FClicksDisabled))
        return;
    switch (Message.Msg) {
    case WM_MOUSEWHEEL:
        if (IsFocused()) {
            // The wheel distance is the signed high word of the low 32 bits, so the sign of those
            // bits is its direction: -120 makes the high word 0xFF88 and the whole number
            // negative.
            const bool forward = static_cast<std::int32_t>(static_cast<std::uint32_t>(Message.WParam)) > 0;
            // Forward moves a vertical bar up (towards Max) and a horizontal one left.
            const int d = forward == FVertical ? 1 : -1;
            SetValue(ClampToInt(static_cast<std::int64_t>(FValue) + d));
            if (!watch.Gone())
                LastChange();
            // Marks the wheel message as handled; it does not go on to the base class.
            Message.Result = 1;
            return;
        }
        break;
    case CM_WANTSPECIALKEY:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // The four arrow keys have adjoining codes from VK_LEFT to VK_DOWN. Claiming them here
        // keeps them from moving the focus to another control, so they reach KeyDown.
        if (FCanFocused && Message.WParam >= VK_LEFT && Message.WParam <= VK_DOWN)
            Message.Result = 1;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // The thumb is drawn differently with the focus, so gaining or losing it needs a repaint.
        if (FCanFocused)
            Repaint();
        return;
    default:
        break;
    }
    TspSkinCustomControl::WndProc(Message);
}

// ---- drawing ----------------------------------------------------------------------

void TspSkinTrackBar::DrawDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const int W = Width(), H = Height();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, W, H));
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(TRect(0, 0, W, H));
    int bw, bh;
    if (FVertical) {
        bw = W - 4;
        bh = bw / 2;
    } else {
        bh = H - 4;
        bw = bh / 2;
    }
    // Also stores the thumb and its travel for the mouse handlers. The inset of 2 must agree with
    // the 2 that MouseUp takes as the track's start.
    BR = CalcButtonRect(TRect(2, 2, W - 2, H - 2), bw, bh);
    const TRect groove = FVertical ? TRect(W / 2 - 1, 4, W / 2 + 1, H - 4) : TRect(4, H / 2 - 1, W - 4, H / 2 + 1);
    DrawFrame3D(c, groove, clBtnShadow, clBtnHighlight);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(BR);
    const TColor frame = FDown || IsFocused() ? TColor(0x800000) : clBtnShadow;
    const TColor fill = FDown ? TColor(11899781) : IsFocused() ? TColor(13811126) : clBtnFace;
    c->Brush()->SetColor(frame);
    c->FrameRect(BR);
    c->Brush()->SetColor(fill);
    c->FillRect(TRect(BR.left + 1, BR.top + 1, BR.right - 1, BR.bottom - 1));
}

void TspSkinTrackBar::DrawSkinImage(TBitmap* B)
{
    TspSkinCustomControl::DrawSkinImage(B);
    if (!HasBarPiece() || !Picture)
        return;
    TCanvas* c = B->Canvas();
    BR = CalcButtonRect(NewTrackArea, ButtonRect.right - ButtonRect.left, ButtonRect.bottom - ButtonRect.top);
    // The active picture is composed for the whole bar, but only the part from the minimum end to
    // the thumb's centre is copied over the normal one. A thumb from 46 to 54 on a horizontal bar
    // uncovers columns 0 to 49.
    if (!EmptyTrackRect(ActiveSkinRect)) {
        TBitmap active;
        ComposeSkinImage(&active, Picture, ActiveSkinRect);
        if (FVertical) {
            const int y = BR.top + (BR.bottom - BR.top) / 2;
            c->CopyRect(TRect(0, y, Width(), Height()), active.Canvas(), TRect(0, y, Width(), Height()));
        } else {
            const int x = BR.left + (BR.right - BR.left) / 2;
            if (x > 0)
                c->CopyRect(TRect(0, 0, x, Height()), active.Canvas(), TRect(0, 0, x, Height()));
        }
    }
    const TRect src = FDown || IsFocused() ? ActiveButtonRect : ButtonRect;
    const int w = BR.right - BR.left, h = BR.bottom - BR.top;
    if (w <= 0 || h <= 0)
        return;
    TBitmap thumb;
    thumb.SetSize(w, h);
    thumb.Canvas()->CopyRect(TRect(0, 0, w, h), Picture->Canvas(), src);
    // Must run after the active part is drawn, since the thumb is blended with what already lies
    // beneath it. A thumb with a transparent colour is not blended.
    if (FAlphaBlend && !ButtonTransparent)
        BlendWithUnder(thumb, c, BR, FAlphaBlendValue);
    if (ButtonTransparent)
        MakeTransparent(thumb, ButtonTransparentColor);
    c->Draw(BR.left, BR.top, &thumb);
}

void TspSkinTrackBar::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    // Cleared before the lookups, so that a missing piece, or one of another kind, leaves the bar
    // in its default look.
    FBarPiece = false;
    if (FIndex == -1)
        return;
    auto* t = dynamic_cast<TspDataSkinTrackBarControl*>(FSD->CtrlList[FIndex].get());
    if (!t)
        return;
    FBarPiece = true;
    ActiveSkinRect = t->ActiveSkinRect;
    // The piece decides the direction at run time. The field is set directly, so SetVertical does
    // not touch the skin name while the skin is being read.
    FVertical = t->Vertical;
    ButtonRect = t->ButtonRect;
    // A piece without an active thumb shows its normal one when pressed or focused.
    ActiveButtonRect = EmptyTrackRect(t->ActiveButtonRect) ? ButtonRect : t->ActiveButtonRect;
    TrackArea = t->TrackArea;
    ButtonTransparent = t->ButtonTransparent;
    ButtonTransparentColor = t->ButtonTransparentColor;
}

void TspSkinTrackBar::DeclarePublished(TPublisher<TspSkinTrackBar>& P)
{
    using C = TspSkinTrackBar;
    // The defaults repeat the constructor's and the field initialisers' values and must change
    // together with them. Value stands after the two limits because SetValue clamps to the range
    // in force when it is called.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "htrackbar");
    P.Property("MinValue", &C::MinValue, &C::SetMinValue, 0);
    P.Property("MaxValue", &C::MaxValue, &C::SetMaxValue, 100);
    P.Property("Value", &C::Value, &C::SetValue, 50);
    P.Property("Vertical", &C::Vertical, &C::SetVertical, false);
    P.Property("MouseSupport", &C::MouseSupport, &C::SetMouseSupport, true);
    P.Property("JumpWhenClick", &C::JumpWhenClick, &C::SetJumpWhenClick, false);
    P.Property("CanFocused", &C::CanFocused, &C::SetCanFocused, false);
    P.Property("OnChange", &C::OnChange);
    P.Property("OnLastChange", &C::OnLastChange);
    P.Property("OnStartDragButton", &C::OnStartDragButton);
}

void RegisterSkinTrackBarClasses() { RegisterClasses<TspSkinTrackBar>(); }
