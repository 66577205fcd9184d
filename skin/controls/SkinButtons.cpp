/*
 * Implements push and speed buttons on one shared template core. Mouse, key and focus input
 * changes FDown and FMouseIn; painting turns those flags into a skin rectangle, a font and a glyph
 * number, and clicks leave through ButtonClick. GroupIndex selects the behaviour: 0 is a push
 * button, -1 a check button, a positive number a group. Three timers, made on first use, drive the
 * hover fade, the frame animation and the repeated click. The push button adds focus, dialog keys
 * and a glow layer; the speed button adds the flat look and tool bar images.
 */
#include "skin/controls/SkinButtons.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/user/Input.h"
#include "skin/controls/SkinButtonState.h"
#include "skin/controls/SkinToolBar.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/GlyphLayout.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"
#include "skin/core/SkinWindowData.h"

#include <algorithm>
#include <cmath>

namespace {

// Timer intervals in milliseconds. A fade moves by 0.2 per tick, so a full one takes five ticks of
// 20, about 100 ms.
constexpr unsigned kMorphInterval = 20;
constexpr unsigned kRepeatDelay = 500;
constexpr TColor kHotFrame = 0x800000, kHotFill = 0xD2BDB6, kDownFill = 0xB59385;

bool EmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

// The result is left in From, while To is only read. A kind without a case of its own gets the
// plain Morph.
void ApplyMorph(TspEffectBmp* From, const TspEffectBmp* To, TMorphKind Kind, double Kf)
{
    switch (Kind) {
    case mkGradient: From->MorphGrad(To, Kf); break;
    case mkLeftGradient: From->MorphLeftGrad(To, Kf); break;
    case mkRightGradient: From->MorphRightGrad(To, Kf); break;
    case mkLeftSlide: From->MorphLeftSlide(To, Kf); break;
    case mkRightSlide: From->MorphRightSlide(To, Kf); break;
    case mkPush: From->MorphPush(To, Kf); break;
    default: From->Morph(To, Kf); break;
    }
}

// An index out of range, an empty slot and a picture without size all give nullptr, so callers
// have one test to make.
TBitmap* ActivePicture(const TspSkinData& Data, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Data.FActivePictures.size()))
        return nullptr;
    TBitmap* b = Data.FActivePictures[Index].get();
    return b && b->Width() > 0 && b->Height() > 0 ? b : nullptr;
}

}  // namespace

// Blends To into B at the position Kf, which is clamped to 0..1. Both bitmaps must have the same
// size; otherwise, or when a pixel copy cannot be made, B keeps what it had.
void MorphBitmaps(TBitmap* B, TBitmap* To, TMorphKind Kind, double Kf)
{
    std::unique_ptr<TspEffectBmp> from(TspEffectBmp::CreateFromhWnd(B->Handle()));
    std::unique_ptr<TspEffectBmp> to(TspEffectBmp::CreateFromhWnd(To->Handle()));
    if (!from || !to || from->Width != to->Width || from->Height != to->Height)
        return;
    ApplyMorph(from.get(), to.get(), Kind, std::clamp(Kf, 0.0, 1.0));
    from->Draw(B->Canvas()->Handle(), 0, 0);
}

// Moves Kf by 0.2 towards 1 or 0 and returns false once there was nothing left to move. Rounding
// to tenths makes the steps 0.2, 0.4, 0.6, 0.8 and exactly 1, which matters because painting
// compares Kf with 0 and 1 for equality. The step that reaches the end still returns true, so a
// timer stops one tick later.
bool MorphStep(double& Kf, bool Up)
{
    if (Up && Kf < 1)
        Kf = std::min(1.0, std::round((Kf + 0.2) * 10) / 10);
    else if (!Up && Kf > 0)
        Kf = std::max(0.0, std::round((Kf - 0.2) * 10) / 10);
    else {
        Kf = Up ? 1 : 0;
        return false;
    }
    return true;
}

// ---- the shared core ---------------------------------------------------------------

template <class TBase>
TspButtonCore<TBase>::TspButtonCore(TComponent* AOwner) : TBase(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    // Clicks come from the button's own press and release, not the platform's.
    TControlStyle s = this->ControlStyle();
    s.Exclude(csClickEvents);
    this->SetControlStyle(s);
}

template <class TBase>
TspButtonCore<TBase>::~TspButtonCore()
{
    // The timers are components owned by the button and are freed later by the base class;
    // stopping them first keeps ticks from reaching a half-destroyed button.
    StopRepeat();
    StopAnimate();
    StopMorph();
}

// Creates the timer on first use and afterwards only changes its interval; the caller enables it.
// Tick is bound at creation alone, so one timer variable must always be passed with the same
// handler.
template <class TBase>
TTimer* TspButtonCore<TBase>::MakeTimer(TTimer*& Timer, unsigned Interval, void (TspButtonCore::*Tick)(TObject*))
{
    if (!Timer) {
        Timer = new TTimer(this);
        Timer->SetEnabled(false);
        Timer->SetOnTimer(MakeEvent(this, Tick));
    }
    Timer->SetInterval(Interval);
    return Timer;
}

template <class TBase>
void TspButtonCore<TBase>::SetGlyph(TBitmap* Value)
{
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetNumGlyphs(TspNumGlyphs Value)
{
    if (Value < 1 || Value > 4)
        return;
    FNumGlyphs = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetImageList(TCustomImageList* Value)
{
    if (FImageList == Value)
        return;
    // The reference is dropped again in Notification when the list is destroyed.
    SetComponentReference(this, FImageList, Value);
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetLayout(TspButtonLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetMargin(int Value)
{
    if (Value < -1 || Value == FMargin)
        return;
    FMargin = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetRepeatInterval(int Value)
{
    // Values below 1 are ignored. A repeat that is already running keeps its old interval, since
    // the timer reads this value once, on its first tick.
    if (Value >= 1)
        FRepeatInterval = Value;
}

template <class TBase>
void TspButtonCore<TBase>::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetUseSkinFontColor(bool Value)
{
    FUseSkinFontColor = Value;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::SetCheckedMode(bool Value)
{
    // A check button is one with group index -1. Switching the mode off resets that index alone,
    // so a button in a numbered group stays in it.
    FCheckedMode = Value;
    if (Value)
        SetGroupIndex(-1);
    else if (FGroupIndex == -1)
        SetGroupIndex(0);
}

// Sets the state without raising a click. The fade is put at 1 first because a value between 0 and
// 1 would make DrawSkinImage paint the blend and hide the pressed look; on release the fade starts
// again from the full hot look.
template <class TBase>
void TspButtonCore<TBase>::SetDown(bool Value)
{
    FDown = Value;
    if (MorphingApplies()) {
        FMorphKf = 1;
        if (Value)
            StopMorph();
        else
            StartMorph();
    }
    // The hook runs before the repaint, so a flat speed button can change its opacity in time for
    // it.
    DownChanged();
    this->Repaint();
    // A group holds one pressed button: the others come up. A group that
    // allows all up is a set of toggles: each stays as it is.
    if (Value && FGroupIndex > 0 && !FAllowAllUp && this->Parent()) {
        TWinControl* p = this->Parent();
        // The cast matches buttons built on the same base, so a button on the other base with the
        // same number keeps its state. The inner SetDown(false) does not search the group again,
        // because this block needs Value to be true.
        for (int i = 0; i < p->ControlCount(); ++i) {
            auto* other = dynamic_cast<TspButtonCore*>(p->Controls(i));
            if (other && other != this && other->FGroupIndex == FGroupIndex && other->FDown)
                other->SetDown(false);
        }
    }
}

template <class TBase>
void TspButtonCore<TBase>::Notification(TComponent* AComponent, TOperation Operation)
{
    TBase::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImageList)
        FImageList = nullptr;
}

// ---- skin ----

template <class TBase>
void TspButtonCore<TBase>::GetSkinData()
{
    TBase::GetSkinData();
    if (this->FIndex == -1) {
        // Without a piece the effects have to be off: an empty animation rectangle makes
        // CanAnimate fail.
        Morphing = false;
        AnimateSkinRect = TRect();
        return;
    }
    auto* piece = dynamic_cast<TspDataSkinButtonControl*>(this->FSD->CtrlList[this->FIndex].get());
    if (!piece)
        return;
    FontName = piece->FontName;
    FontStyle = piece->FontStyle;
    FontHeight = piece->FontHeight;
    FontColor = piece->FontColor;
    ActiveFontColor = piece->ActiveFontColor;
    DownFontColor = piece->DownFontColor;
    // Missing pictures are filled in order, pressed from hot and hot from normal, so the order of
    // these two lines matters. A piece with a hot picture and no pressed one shows the hot picture
    // when pressed.
    ActiveSkinRect = EmptyRect(piece->ActiveSkinRect) ? this->SkinRect : piece->ActiveSkinRect;
    DownSkinRect = EmptyRect(piece->DownSkinRect) ? ActiveSkinRect : piece->DownSkinRect;
    Morphing = piece->Morphing;
    MorphKind = piece->MorphKind;
    DisabledSkinRect = piece->DisabledSkinRect;
    FocusedSkinRect = piece->FocusedSkinRect;
    // A disabled colour equal to the normal one would leave disabled text looking enabled, so grey
    // is used instead.
    DisabledFontColor = piece->DisabledFontColor == FontColor ? TColor(0x808080) : piece->DisabledFontColor;
    AnimateSkinRect = piece->AnimateSkinRect;
    FrameCount = piece->FrameCount;
    AnimateInterval = piece->AnimateInterval;
    ShowFocus = piece->ShowFocus;
    MenuMarkerRect = piece->MenuMarkerRect;
    // The menu marker follows the same pattern: hot from normal, pressed from hot, flat from
    // normal.
    MenuMarkerActiveRect = EmptyRect(piece->MenuMarkerActiveRect) ? MenuMarkerRect : piece->MenuMarkerActiveRect;
    MenuMarkerDownRect = EmptyRect(piece->MenuMarkerDownRect) ? MenuMarkerActiveRect : piece->MenuMarkerDownRect;
    MenuMarkerFlatRect = EmptyRect(piece->MenuMarkerFlatRect) ? MenuMarkerRect : piece->MenuMarkerFlatRect;
    MenuMarkerTransparentColor = piece->MenuMarkerTransparentColor;
    // The running frame stands in for the hot look (forward) or the normal
    // one (backward).
    if (EffectsApply() && AnimateTimer && AnimateTimer->Enabled() && CanAnimate() && CurrentFrame >= 1 &&
        CurrentFrame <= FrameCount) {
        const TRect& a = AnimateSkinRect;
        TRect frame;
        // A strip wider than one button face holds its frames side by side, otherwise they are
        // stacked. With a face 75 wide, a strip 300 wide and 4 frames, each is 75 wide and frame 2
        // covers 75 to 150 from the strip's left edge.
        if (a.right - a.left > this->SkinWidth()) {
            const int w = (a.right - a.left) / FrameCount;
            frame = TRect(a.left + (CurrentFrame - 1) * w, a.top, a.left + CurrentFrame * w, a.bottom);
        } else {
            const int h = (a.bottom - a.top) / FrameCount;
            frame = TRect(a.left, a.top + (CurrentFrame - 1) * h, a.right, a.top + CurrentFrame * h);
        }
        if (AnimateInc)
            ActiveSkinRect = frame;
        else
            this->SkinRect = frame;
    }
}

// A button that follows the skin size leaves the work to the base. A freely sized one keeps the
// requested size and stretches the text area by the difference: with a skin 75 wide, a right edge
// at 70 and a width of 100, the new right edge is 95.
template <class TBase>
void TspButtonCore<TBase>::AdjustSizeToSkin(int& AWidth, int& AHeight)
{
    if (FUseSkinSize || this->ResizeMode == 1) {
        TBase::AdjustSizeToSkin(AWidth, AHeight);
        return;
    }
    const int dx = AWidth - this->SkinWidth(), dy = AHeight - this->SkinHeight();
    const TRect& c = this->ClRect;
    this->NewClRect = TRect(c.left, c.top, c.right + dx, c.bottom + dy);
}

template <class TBase>
void TspButtonCore<TBase>::ChangeSkinData()
{
    // The effects are stopped before the new piece is read, since their frame number and fade
    // position belong to the old one. A button that is hot afterwards starts at the full hot look
    // instead of fading in.
    StopAnimate();
    StopMorph();
    FMorphKf = 0;
    TBase::ChangeSkinData();
    if (MorphingApplies() && this->FIndex != -1 && Hot())
        FMorphKf = 1;
}

// ---- painting ----

template <class TBase>
int TspButtonCore<TBase>::GlyphNumber(bool ADown, bool AActive) const
{
    // Picture 3 needs both pressed and hot, picture 4 hot, picture 2 disabled. A strip that is too
    // short falls back: with 3 pictures an enabled hot button shows picture 1.
    if (ADown && AActive && FNumGlyphs > 2)
        return 3;
    if (AActive && FNumGlyphs > 3)
        return 4;
    if (this->Enabled() || FNumGlyphs < 2)
        return 1;
    return 2;
}

template <class TBase>
void TspButtonCore<TBase>::SetStateFont(TCanvas* Canvas, bool ADown, bool AActive)
{
    TFont* f = Canvas->Font();
    if (this->FUseSkinFont) {
        f->SetName(FontName);
        f->SetHeight(FontHeight);
        f->SetStyle(FontStyle);
    } else {
        f->Assign(this->DefaultFont());
    }
    if (this->FSD && this->FSD->ResourceStrData())
        f->SetCharset(this->FSD->ResourceStrData()->CharSet());
    else
        f->SetCharset(this->DefaultFont()->Charset());
    // The order of these tests sets the priority. Disabled text takes the disabled colour even
    // when UseSkinFontColor is off, and the pressed colour needs the pointer over the button as
    // well.
    if (this->Enabled() && !FUseSkinFontColor)
        f->SetColor(this->DefaultFont()->Color());
    else if (!this->Enabled())
        f->SetColor(DisabledFontColor);
    else if (ADown && AActive)
        f->SetColor(DownFontColor);
    else if (AActive)
        f->SetColor(ActiveFontColor);
    else
        f->SetColor(FontColor);
}

template <class TBase>
void TspButtonCore<TBase>::SetDefaultLookFont(TCanvas* Canvas)
{
    TFont* f = Canvas->Font();
    f->Assign(this->DefaultFont());
    if (this->FSD && this->FSD->ResourceStrData())
        f->SetCharset(this->FSD->ResourceStrData()->CharSet());
    if (!this->Enabled())
        f->SetColor(clBtnShadow);
}

template <class TBase>
void TspButtonCore<TBase>::DrawDefaultFace(TCanvas* Canvas, TRect R, bool APressed, bool AHot)
{
    const TColor frame = APressed || AHot ? kHotFrame : clBtnShadow;
    const TColor fill = APressed ? kDownFill : AHot ? kHotFill : clBtnFace;
    // The whole rectangle is filled with the frame colour and then the inside, one pixel smaller
    // on each side, with the face colour; what remains visible is the frame.
    Canvas->Brush()->SetColor(frame);
    Canvas->FillRect(R);
    Canvas->Brush()->SetColor(fill);
    Canvas->FillRect(TRect(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1));
}

template <class TBase>
bool TspButtonCore<TBase>::DoPaintEvent(TCanvas* Canvas, TRect R, bool ADown, bool AActive)
{
    // Starts as true, so a button without a handler draws its glyph and caption. A handler that
    // clears the flag has drawn them itself.
    bool drawDefault = true;
    RaiseEvent(this, OnPaint, this, Canvas, R, ADown, AActive, drawDefault);
    return drawDefault;
}

template <class TBase>
void TspButtonCore<TBase>::DrawGlyphCaption(TCanvas* Canvas, TRect R, bool ADown, bool AActive)
{
    Canvas->Brush()->SetStyle(bsClear);
    // The image list wins when the index is valid in it; otherwise the button's own glyph is used,
    // with the picture number for its state.
    if (FImageList && FImageIndex >= 0 && FImageIndex < FImageList->Count())
        DrawImageAndText(Canvas, R, FMargin, FSpacing, FLayout, CaptionText(), FImageIndex, FImageList, false,
                         this->Enabled(), false, 0);
    else
        DrawGlyphAndText(Canvas, R, FMargin, FSpacing, FLayout, CaptionText(), FGlyph.get(), FNumGlyphs,
                         GlyphNumber(ADown, AActive), false, false, 0);
}

template <class TBase>
void TspButtonCore<TBase>::DrawDefaultImage(TBitmap* B)
{
    const TRect r = this->ClientRect();
    TCanvas* c = B->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    SetDefaultLookFont(c);
    // The face follows Pressed() and the focus, while the paint handler and the glyph get the raw
    // FDown and FMouseIn.
    DrawDefaultFace(c, r, Pressed(), FMouseIn || FocusedLook());
    if (DoPaintEvent(c, r, FDown, FMouseIn))
        DrawGlyphCaption(c, r, FDown, FMouseIn);
}

// Draws one complete state into B: face from R, font, focus mark, then glyph and caption.
// DrawSkinImage calls it twice during a fade, so OnPaint is then raised twice per paint and a
// handler must draw on the canvas it is given.
template <class TBase>
void TspButtonCore<TBase>::DrawButtonState(TBitmap* B, TRect R, bool ADown, bool AActive)
{
    TRect text;
    if (FUseSkinSize || this->ResizeMode == 1) {
        this->ComposeSkinImage(B, this->Picture, R);
        text = this->NewClRect;
    } else {
        const int w = B->Width(), h = B->Height();
        if (this->Picture && !EmptyRect(R)) {
            // Mode 0 stretches the picture as a whole; the other modes go through
            // CreateStretchImage, which is also given the client area. With no picture or an empty
            // R the face is skipped and the text is still drawn.
            if (this->ResizeMode == 0)
                B->Canvas()->CopyRect(TRect(0, 0, w, h), this->Picture->Canvas(), R);
            else
                CreateStretchImage(B, this->Picture, R, this->ClRect, true);
        }
        const TRect& c = this->ClRect;
        // The text area grows by the difference between the bitmap and the source picture, the
        // same sum AdjustSizeToSkin uses, but taken from R because a state's picture may have its
        // own size.
        text = TRect(c.left, c.top, c.right + w - (R.right - R.left), c.bottom + h - (R.bottom - R.top));
    }
    TCanvas* c = B->Canvas();
    SetStateFont(c, ADown, AActive);
    if (ShowFocus)
        DrawFocus(c, text);
    if (DoPaintEvent(c, text, ADown, AActive))
        DrawGlyphCaption(c, text, ADown, AActive);
}

template <class TBase>
void TspButtonCore<TBase>::DrawSkinImage(TBitmap* B)
{
    // In the middle of a fade the normal look goes into B and the hot look into FMorphTo, and the
    // two are blended in B. FMorphTo is kept between paints and must match B's size, or
    // MorphBitmaps would do nothing.
    if (MorphingApplies() && FMorphKf != 0 && FMorphKf != 1 && this->Enabled()) {
        DrawButtonState(B, this->SkinRect, false, false);
        if (!FMorphTo)
            FMorphTo = std::make_unique<TBitmap>();
        if (FMorphTo->Width() != B->Width() || FMorphTo->Height() != B->Height())
            FMorphTo->SetSize(B->Width(), B->Height());
        DrawButtonState(FMorphTo.get(), ActiveSkinRect, false, true);
        MorphBitmaps(B, FMorphTo.get(), MorphKind, FMorphKf);
        return;
    }
    // The first state that applies wins: disabled, pressed, focused, hot, normal. The focused
    // picture steps aside while the animation runs, because the current frame sits in the hot or
    // normal rectangle and would not be seen.
    if (!this->Enabled() && !EmptyRect(DisabledSkinRect))
        DrawButtonState(B, DisabledSkinRect, false, false);
    else if (Pressed())
        DrawButtonState(B, ButtonStateSkinRect(*this, true, true), true, true);
    else if (FocusedLook() && !EmptyRect(FocusedSkinRect) && !(AnimateTimer && AnimateTimer->Enabled()))
        DrawButtonState(B, FocusedSkinRect, false, true);
    else if (Hot() || (MorphingApplies() && FMorphKf == 1))
        DrawButtonState(B, ButtonStateSkinRect(*this, false, true), false, true);
    else
        DrawButtonState(B, ButtonStateSkinRect(*this, false, false), false, false);
}

// ---- morph, animation, repeat ----

template <class TBase>
void TspButtonCore<TBase>::StartMorph()
{
    // A running timer is left alone: MorphTick asks for the target on each tick, so a pointer that
    // leaves halfway turns the fade round from where it stands. Without a fade this is a plain
    // repaint, which callers rely on to show the new state.
    if (MorphingApplies() && this->FIndex != -1) {
        if (!MorphTimer || !MorphTimer->Enabled())
            MakeTimer(MorphTimer, kMorphInterval, &TspButtonCore::MorphTick)->SetEnabled(true);
    } else {
        this->Repaint();
    }
}

template <class TBase>
void TspButtonCore<TBase>::StopMorph()
{
    if (MorphTimer)
        MorphTimer->SetEnabled(false);
}

template <class TBase>
void TspButtonCore<TBase>::MorphTick(TObject*)
{
    if (MorphEndsAtOnce()) {
        FMorphKf = 1;
        StopMorph();
        this->Repaint();
        return;
    }
    // The fade can lose its ground while the timer runs, for example when the skin goes; the
    // position then jumps to its end.
    if (!MorphingApplies() || this->FIndex == -1) {
        FMorphKf = MorphTarget() ? 1 : 0;
        StopMorph();
        return;
    }
    if (!MorphStep(FMorphKf, MorphTarget()))
        StopMorph();
    this->Repaint();
}

template <class TBase>
bool TspButtonCore<TBase>::CanAnimate() const
{
    return FrameCount > 0 && AnimateInterval > 0 && !EmptyRect(AnimateSkinRect);
}

template <class TBase>
void TspButtonCore<TBase>::StartAnimate(bool Forward)
{
    if (!EffectsApply() || this->FIndex == -1 || !CanAnimate() || !PlaysFrames())
        return;
    // StopAnimate sets CurrentFrame to 0, so it has to come before the first frame is chosen.
    // Forward starts at frame 1, backward at the last one.
    StopAnimate();
    AnimateInc = Forward;
    CurrentFrame = Forward ? 1 : FrameCount;
    MakeTimer(AnimateTimer, static_cast<unsigned>(AnimateInterval), &TspButtonCore::AnimateTick)->SetEnabled(true);
}

template <class TBase>
void TspButtonCore<TBase>::StopAnimate()
{
    if (AnimateTimer)
        AnimateTimer->SetEnabled(false);
    CurrentFrame = 0;
}

template <class TBase>
void TspButtonCore<TBase>::AnimateTick(TObject*)
{
    // The count runs one step past the last frame, and that repaint shows the plain state because
    // GetSkinData ignores a number out of range. With 4 frames, forward ticks give 2, 3, 4 and 5
    // and then stop; backward ticks give 3, 2, 1 and 0.
    if (AnimateInc) {
        if (CurrentFrame <= FrameCount) {
            ++CurrentFrame;
            this->Repaint();
        }
        if (CurrentFrame > FrameCount)
            StopAnimate();
    } else {
        if (CurrentFrame >= 0) {
            --CurrentFrame;
            this->Repaint();
        }
        if (CurrentFrame <= 0)
            StopAnimate();
    }
}

template <class TBase>
void TspButtonCore<TBase>::StartRepeat()
{
    StopRepeat();
    // The timer first waits the longer delay, so a short press does not repeat.
    FRepeatFirst = true;
    MakeTimer(RepeatTimer, kRepeatDelay, &TspButtonCore::RepeatTick)->SetEnabled(true);
}

template <class TBase>
void TspButtonCore<TBase>::StopRepeat()
{
    if (RepeatTimer)
        RepeatTimer->SetEnabled(false);
}

template <class TBase>
void TspButtonCore<TBase>::RepeatTick(TObject*)
{
    // The first tick does not click; it switches the timer to the repeat interval. With the
    // default of 100, the first repeated click comes about 600 ms after the press.
    if (FRepeatFirst) {
        FRepeatFirst = false;
        RepeatTimer->SetInterval(static_cast<unsigned>(FRepeatInterval));
        return;
    }
    ButtonClick();
}

// Drops the button to its normal look at once, without a click or a fade. It writes FDown
// directly, so DownChanged is not called.
template <class TBase>
void TspButtonCore<TBase>::RefreshButton()
{
    FMouseIn = false;
    FDown = false;
    if (MorphingApplies())
        FMorphKf = 0;
    if (EffectsApply())
        StopAnimate();
    this->Repaint();
}

// Mouse, keyboard and repeat clicks come together here. In the designer a linked action is not run
// unless OnClick is set too. The qualified call goes to TControl's own Click and passes over any
// override of it.
template <class TBase>
void TspButtonCore<TBase>::ButtonClick()
{
    // The platform's click: OnClick, or the linked action.
    if (Designing() && this->Action() && !this->OnClick)
        return;
    this->TControl::Click();
}

// ---- mouse ----

template <class TBase>
void TspButtonCore<TBase>::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The handlers (OnMouseDown, OnClick) may free the button.
    const TLifeWatch watch(this);
    TBase::MouseDown(Button, Shift, X, Y);
    if (watch.Gone() || Button != mbLeft)
        return;
    StopAnimate();
    FMouseDown = true;
    if (!FDown) {
        // Set before SetDown because the pressed look of a push button depends on the pointer
        // being over it.
        FMouseIn = true;
        SetDown(true);
        // A check button or group member clicks on the press, while a push button waits for the
        // release unless it repeats. FStopMouseUp makes a check button ignore the release of the
        // press that switched it on; a second press finds it down, sets no flag, and its release
        // switches it off.
        if (FGroupIndex == -1) {
            FStopMouseUp = true;
            ButtonClick();
        } else if (FRepeatMode && FGroupIndex == 0) {
            StartRepeat();
        } else if (FGroupIndex != 0) {
            ButtonClick();
        }
        if (watch.Gone())
            return;
        FAllowAllUpCheck = false;
    } else if (FGroupIndex != 0) {
        // Remembers that the press found the button already down. Without this, the release that
        // ends the first press would bring a group button straight up again.
        FAllowAllUpCheck = true;
    }
}

template <class TBase>
void TspButtonCore<TBase>::MouseMove(TShiftState Shift, int X, int Y)
{
    TBase::MouseMove(Shift, X, Y);
    // During a press the core works out enter and leave from the coordinates, so dragging off the
    // button lifts it and dragging back presses it.
    if (!FMouseDown || !FDown)
        return;
    const bool inside = X >= 0 && X <= this->Width() && Y >= 0 && Y <= this->Height();
    if (!inside && FMouseIn)
        this->Perform(CM_MOUSELEAVE, 0, 0);
    else if (inside && !FMouseIn)
        this->Perform(CM_MOUSEENTER, 0, 0);
}

template <class TBase>
void TspButtonCore<TBase>::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    if (Button == mbLeft) {
        // Read before SetDown clears the flag. A release without a matching press, such as after
        // RefreshButton, must not click.
        const bool wasDown = FDown;
        FMouseDown = false;
        if (FGroupIndex == -1) {
            if (FStopMouseUp) {
                FStopMouseUp = false;
            } else {
                SetDown(false);
                ButtonClick();
            }
        } else if (FGroupIndex == 0) {
            // A release outside cancels the press without a click. Inside, the repeat is stopped
            // before the click so that it cannot tick on while the handler runs. A repeating
            // button gets this click as well, so a short press still clicks once.
            if (FMouseIn) {
                SetDown(false);
                StopRepeat();
                if (wasDown)
                    ButtonClick();
            } else {
                FDown = false;
                StopRepeat();
            }
        } else if (wasDown && FAllowAllUp && FAllowAllUpCheck && FMouseIn) {
            SetDown(false);
            ButtonClick();
        }
    }
    // A click handler may have freed the button, hidden it or closed its window.
    if (!watch.Gone() && this->Visible())
        TBase::MouseUp(Button, Shift, X, Y);
}

// A linked action with pictures gives its picture to a button without a
// glyph of its own.
template <class TBase>
void TspButtonCore<TBase>::ActionChange(TObject* Sender, bool CheckDefaults)
{
    TBase::ActionChange(Sender, CheckDefaults);
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    // A button with a glyph keeps it, and an action outside a list or with an index out of range
    // changes nothing.
    if (!action || !action->ActionList() || (FGlyph && !FGlyph->Empty()))
        return;
    TCustomImageList* images = action->ActionList()->Images();
    if (!images || action->ImageIndex() < 0 || action->ImageIndex() >= images->Count())
        return;
    SetImageList(images);
    SetImageIndex(action->ImageIndex());
}

template <class TBase>
void TspButtonCore<TBase>::MouseEnter()
{
    TBase::MouseEnter();
    if (!this->Enabled() || Designing())
        return;
    FMouseIn = true;
    if (LookFollowsPointer()) {
        // The pointer came back during a press: the full look returns at once, without a fade or
        // frames. The repeat below starts anew with its long first delay.
        if (FDown) {
            if (MorphingApplies())
                FMorphKf = 1;
            this->Repaint();
        } else {
            StartAnimate(true);
            StartMorph();
        }
    }
    if (FDown && FRepeatMode && FGroupIndex == 0)
        StartRepeat();
    PointerEntered();
}

template <class TBase>
void TspButtonCore<TBase>::MouseLeave()
{
    TBase::MouseLeave();
    if (!this->Enabled() || Designing())
        return;
    // Set before the effects start, so they run towards the state after the leave. StartMorph also
    // does the repaint for a piece that does not fade.
    FMouseIn = KeepsHotOnLeave();
    if (LookFollowsPointer()) {
        StartAnimate(false);
        StartMorph();
    }
    if (FDown && FRepeatMode && FGroupIndex == 0)
        StopRepeat();
    PointerLeft();
}

template <class TBase>
void TspButtonCore<TBase>::EnabledChanged()
{
    TBase::EnabledChanged();
    if (MorphingApplies()) {
        StopMorph();
        FMorphKf = 0;
    }
    // MouseLeave returns early on a disabled button, so a hover flag left set here would stay
    // after the pointer has gone.
    FMouseIn = false;
    this->Repaint();
}

template <class TBase>
void TspButtonCore<TBase>::TextChanged()
{
    TBase::TextChanged();
    if (this->FIndex != -1 || Designing() || this->FDrawDefault)
        this->Repaint();
}

// The template's bodies are in this source file, so each base it is used with needs a line here; a
// new base without one would not link.
template class TspButtonCore<TspSkinCustomControl>;
template class TspButtonCore<TspGraphicSkinCustomControl>;

// ---- TspSkinButton -------------------------------------------------------------------

TspSkinButton::TspSkinButton(TComponent* AOwner) : TspButtonCore(AOwner)
{
    FLayerManager = new TspLayerManager(this);
    FSkinDataName = "button";
    SetTabStop(true);
    SetBounds(Left(), Top(), 75, 25);
}

TspSkinButton::~TspSkinButton() = default;

// The cast is there because Focused() is not const.
bool TspSkinButton::FocusedLook() const
{
    return FCanFocused && const_cast<TspSkinButton*>(this)->Focused();
}

// A push button looks pressed with the pointer over it, or when the keyboard holds it down, which
// is focus without a mouse press. Dragging the pointer off leaves FMouseDown set and FMouseIn
// clear, so it looks up. A check or group button looks pressed whenever it is down.
bool TspSkinButton::Pressed() const
{
    return FDown && (FMouseIn || (FocusedLook() && !FMouseDown) || FGroupIndex != 0);
}

// A check or group button that is down keeps its look when the pointer passes. A push button that
// has the focus and is not pressed ignores it too, since the focus already gives it the hot look.
bool TspSkinButton::LookFollowsPointer() const
{
    return FGroupIndex != 0 ? !FDown : (FDown || !FocusedLook());
}

bool TspSkinButton::KeepsHotOnLeave() const
{
    // The active default button stays hot while the focus is elsewhere:
    // Enter will press it.
    return FCanFocused && FDefault && FActive && !FocusedLook();
}

void TspSkinButton::SetCanFocused(bool Value)
{
    FCanFocused = Value;
    SetTabStop(Value);
}

void TspSkinButton::SetGroupIndex(int Value)
{
    TspButtonCore::SetGroupIndex(Value);
    // Check and group buttons give up the focus and the tab stop. Going back to 0 does not return
    // them; CanFocused has to be set again.
    if (Value != 0)
        SetCanFocused(false);
}

void TspSkinButton::SetDefault(bool Value)
{
    FDefault = Value;
    // Repeats the form's focus message, so the buttons work out again in FocusChanged which one
    // Enter will press.
    if (HandleAllocated() && FCanFocused && !Designing())
        if (TCustomForm* form = GetParentForm(this))
            form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TspSkinButton::CreateWnd()
{
    TspButtonCore::CreateWnd();
    // Until the first focus message arrives, the default button counts as the active one.
    FActive = FDefault;
}

void TspSkinButton::GetSkinData()
{
    TspButtonCore::GetSkinData();
    if (FIndex == -1)
        return;
    auto* piece = dynamic_cast<TspDataSkinButtonControl*>(FSD->CtrlList[FIndex].get());
    if (!piece)
        return;
    // A freely sized button has no window region.
    if (!FUseSkinSize)
        MaskPicture = nullptr;
    GlowLayerPictureIndex = piece->GlowLayerPictureIndex;
    GlowLayerMaskPictureIndex = piece->GlowLayerMaskPictureIndex;
    GlowLayerOffsetLeft = piece->GlowLayerOffsetLeft;
    GlowLayerOffsetRight = piece->GlowLayerOffsetRight;
    GlowLayerOffsetTop = piece->GlowLayerOffsetTop;
    GlowLayerOffsetBottom = piece->GlowLayerOffsetBottom;
    GlowLayerShowOffsetX = piece->GlowLayerShowOffsetX;
    GlowLayerShowOffsetY = piece->GlowLayerShowOffsetY;
    GlowLayerAlphaBlendValue = piece->GlowLayerAlphaBlendValue;
}

void TspSkinButton::ChangeSkinData()
{
    TspButtonCore::ChangeSkinData();
    // The core starts hot buttons at the full look; a focused one has to do the same, or it would
    // show the normal picture after a skin change.
    if (MorphingApplies() && FIndex != -1 && FocusedLook())
        FMorphKf = 1;
    // BeforeChangeSkinData hid the glow, so a hovered button asks for it again. Posting delays it
    // until the skin change has finished.
    if (FMouseIn && HandleAllocated())
        PostMessage(Handle(), WM_SHOWBUTTONLAYER, 0, 0);
}

void TspSkinButton::BeforeChangeSkinData()
{
    TspButtonCore::BeforeChangeSkinData();
    // The visible glow was built from the old skin's pictures.
    if (FLayerManager->IsVisible)
        FLayerManager->Hide();
}

void TspSkinButton::ButtonClick()
{
    // The modal result is set before OnClick runs, so a handler can still change it or clear it to
    // keep the dialog open. A button that cannot take the focus does not set it.
    if (FCanFocused)
        if (TCustomForm* form = GetParentForm(this))
            form->SetModalResult(FModalResult);
    TspButtonCore::ButtonClick();
}

void TspSkinButton::DrawFocus(TCanvas* Canvas, TRect R)
{
    if (!FocusedLook())
        return;
    const TColor face = FSD && FSD->SkinColors() ? FSD->SkinColors()->cBtnFace : clBtnFace;
    Canvas->Brush()->SetColor(face);
    DrawDottedFocusRect(Canvas, R);
}

void TspSkinButton::PointerEntered()
{
    // The layer is shown by a posted message, not inside the mouse handling, and that needs a
    // window.
    if (HandleAllocated())
        PostMessage(Handle(), WM_SHOWBUTTONLAYER, 0, 0);
}

void TspSkinButton::PointerLeft()
{
    if (HandleAllocated())
        PostMessage(Handle(), WM_HIDEBUTTONLAYER, 0, 0);
}

bool TspSkinButton::GlowApplies() const
{
    return FSD && !FSD->Empty && GlowLayersAvailable() && (FSD->ShowButtonGlowFrames || FAlwaysShowLayeredFrame) &&
           GlowLayerPictureIndex != -1 && (ResizeMode == 0 || ResizeMode == 1 || (ResizeMode == 2 && FUseSkinSize));
}

// Fits a glow picture to the button's current size. Use ends up pointing at Source or into Fitted,
// so the caller must keep Fitted alive as long as it uses Use. False means there is nothing to
// show.
bool TspSkinButton::FitGlow(TBitmap* Source, std::unique_ptr<TBitmap>& Fitted, TBitmap*& Use) const
{
    Use = nullptr;
    if (!Source)
        return false;
    const int pw = Source->Width(), ph = Source->Height();
    switch (ResizeMode) {
    case 0:
        Use = Source;
        return true;
    case 1: {
        // The glow is larger than the face, and that surplus is kept as the button grows: a glow
        // 95 wide for a face 75 wide becomes 140 wide on a button of 120.
        const int w = pw - SkinWidth() + Width(), h = ph - SkinHeight() + Height();
        const TRect cl(GlowLayerOffsetLeft, GlowLayerOffsetTop, pw - GlowLayerOffsetRight, ph - GlowLayerOffsetBottom);
        if (w <= 0 || h <= 0 || EmptyRect(cl))
            return false;
        Fitted = std::make_unique<TBitmap>();
        Fitted->SetSize(w, h);
        CreateStretchImage(Fitted.get(), Source, TRect(0, 0, pw, ph), cl, true);
        break;
    }
    case 2: {
        const int w = pw - SkinWidth() + Width();
        // The two fixed ends must leave at least one pixel column between them to fill the middle.
        // In this mode only the width changes; the height stays that of the picture.
        if (w <= 0 || GlowLayerOffsetLeft < 0 || GlowLayerOffsetRight < 0 ||
            GlowLayerOffsetLeft + GlowLayerOffsetRight >= pw)
            return false;
        Fitted = std::make_unique<TBitmap>();
        CreateHSkinImage(GlowLayerOffsetLeft, GlowLayerOffsetRight, Fitted.get(), Source, TRect(0, 0, pw, ph), w, ph,
                         true);
        break;
    }
    default:
        return false;
    }
    Use = Fitted.get();
    return Use->Width() > 0 && Use->Height() > 0;
}

void TspSkinButton::ShowLayer()
{
    // The message was posted, so the skin values are read again before they are used.
    GetSkinData();
    if (!GlowApplies() || !HandleAllocated())
        return;
    if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this)))
        FLayerManager->TopMostMode = form->FormStyle() == fsStayOnTop;
    std::unique_ptr<TBitmap> glowCopy, maskCopy;
    TBitmap *glow = nullptr, *mask = nullptr;
    // Both the glow and its mask have to fit; if either fails, no layer is shown.
    if (!FitGlow(ActivePicture(*FSD, GlowLayerPictureIndex), glowCopy, glow) ||
        !FitGlow(ActivePicture(*FSD, GlowLayerMaskPictureIndex), maskCopy, mask))
        return;
    const TPoint p = ClientToScreen(TPoint(0, 0));
    // The offsets move the layer up and left so that it surrounds the button: with an offset of
    // 10, a button at 200 gets its layer at 190.
    FLayerManager->Show(p.x - GlowLayerShowOffsetX, p.y - GlowLayerShowOffsetY, glow, mask, GlowLayerAlphaBlendValue);
}

void TspSkinButton::HideLayer()
{
    if (FLayerManager->IsVisible)
        FLayerManager->Hide();
}

void TspSkinButton::FocusChanged(TControl* NewFocus)
{
    auto* button = dynamic_cast<TspSkinButton*>(NewFocus);
    // A push button that takes the focus becomes the active one; when the focus goes to another
    // kind of control, the default button does.
    FActive = button ? button == this : FDefault;
    if (!FCanFocused || !FDefault)
        return;
    if (button && button != this) {
        // The default button hands its hot look to the focused button. In the other branch
        // FMouseIn is set without the pointer being there, which gives the default button the hot
        // look while, say, an edit has the focus.
        FMouseIn = false;
        StartMorph();
    } else if (!button) {
        FMouseIn = true;
        if (MorphingApplies())
            FMorphKf = 1;
        Repaint();
    }
}

bool TspSkinButton::MorphEndsAtOnce()
{
    if (!FStopAnimate || !Focused() || !MorphingApplies())
        return false;
    // The request works once: it is cleared as it is answered, so later fades run normally.
    FStopAnimate = false;
    return true;
}

void TspSkinButton::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (PaintIntoHandedDC(Message))
        return;
    switch (Message.Msg) {
    case WM_SHOWBUTTONLAYER:
        ShowLayer();
        return;
    case WM_HIDEBUTTONLAYER:
        HideLayer();
        return;
    case CM_FOCUSCHANGED:
        FocusChanged(reinterpret_cast<TControl*>(Message.LParam));
        break;
    case CM_DIALOGKEY:
        // The result of 1 tells the sender that the key was used.
        if (Message.WParam == VK_RETURN && FActive && Enabled() && Showing()) {
            ButtonClick();
            Message.Result = 1;
            return;
        }
        // GetKeyState is negative while a key is held, so Escape counts only without Shift, Ctrl
        // and Alt.
        if (Message.WParam == VK_ESCAPE && FCancel && FCanFocused && GetKeyState(VK_SHIFT) >= 0 &&
            GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && CanFocus()) {
            ButtonClick();
            Message.Result = 1;
            return;
        }
        break;
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<WORD>(Message.WParam), Caption()) && FCanFocused && CanFocus()) {
            SetFocus();
            ButtonClick();
            Message.Result = 1;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The focus moves before the press is handled. FClicksDisabled holds back commands that
        // arrive during the move, and if the focus did not come, perhaps because another control
        // refused to give it up, the press is dropped.
        if (FCanFocused && !Focused() && !Designing() && CanFocus()) {
            FClicksDisabled = true;
            SetFocus();
            FClicksDisabled = false;
            if (!Focused())
                return;
        }
        break;
    case WM_KEYDOWN:
        if (FCanFocused) {
            // Space presses on key down and clicks on key up, as the mouse does. In repeat mode
            // each key-down message clicks, so the keyboard's own repeat sets the pace. Enter
            // clicks at once.
            if (Message.WParam == VK_SPACE && FSpaceSupport) {
                SetDown(true);
                if (FRepeatMode)
                    ButtonClick();
            } else if (Message.WParam == VK_RETURN) {
                ButtonClick();
            }
        }
        break;
    case CN_COMMAND:
        // A command that comes while a click is moving the focus here.
        if (FClicksDisabled)
            return;
        break;
    case WM_KEYUP:
        // Only a Space this button saw go down clicks it: a key-up left over
        // from a press elsewhere (a window that just gave it the focus) does not.
        if (FCanFocused && Message.WParam == VK_SPACE && FSpaceSupport && FDown) {
            SetDown(false);
            ButtonClick();
        }
        break;
    case WM_SETFOCUS:
        // The base handles the focus change first, then the effects start from the new state.
        TspButtonCore::WndProc(Message);
        if (watch.Gone())
            return;
        if (FCanFocused) {
            StartAnimate(true);
            StartMorph();
        }
        return;
    case WM_KILLFOCUS:
        TspButtonCore::WndProc(Message);
        if (watch.Gone())
            return;
        // Losing the focus cancels a push button that is being held, so the later key-up finds it
        // up and does not click. Check and group buttons stay down.
        StopRepeat();
        if (FGroupIndex == 0)
            FDown = false;
        if (FCanFocused) {
            StartAnimate(false);
            if (MorphingApplies() && FIndex != -1)
                StartMorph();
            else
                Invalidate();
        }
        return;
    default:
        break;
    }
    TspButtonCore::WndProc(Message);
}

// ---- TspSkinSpeedButton ----------------------------------------------------------------

TspSkinSpeedButton::TspSkinSpeedButton(TComponent* AOwner) : TspButtonCore(AOwner)
{
    SkinDataName = "toolbutton";
    FImageIndex = 0;
    TControlStyle s = ControlStyle();
    s.Include(csOpaque);
    SetControlStyle(s);
    SetBounds(Left(), Top(), 25, 25);
}

TspSkinSpeedButton::~TspSkinSpeedButton() = default;

// A transparent button must not claim csOpaque, or the parent would not paint behind it.
void TspSkinSpeedButton::SetOpaqueStyle(bool Transparent)
{
    TControlStyle s = ControlStyle();
    if (Transparent)
        s.Exclude(csOpaque);
    else
        s.Include(csOpaque);
    SetControlStyle(s);
}

void TspSkinSpeedButton::SetShowCaption(bool Value)
{
    if (FShowCaption == Value)
        return;
    FShowCaption = Value;
    // When both widths are known, the button changes width with its caption; a width of 0 counts
    // as not set.
    if (FWidthWithCaption > 0 && FWidthWithoutCaption > 0)
        SetWidth(Value ? FWidthWithCaption : FWidthWithoutCaption);
    else
        Repaint();
}

void TspSkinSpeedButton::SetFlat(bool Value)
{
    FFlat = Value;
    SetOpaqueStyle(Value);
    Repaint();
}

void TspSkinSpeedButton::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    // The index also picks from a parent tool bar's lists, so a button without a list of its own
    // repaints there too.
    if (FImageList || dynamic_cast<TspSkinToolBar*>(Parent()))
        Repaint();
}

void TspSkinSpeedButton::GetSkinData()
{
    TspButtonCore::GetSkinData();
    // A flat button changes its look at once, without a morph.
    if (FFlat)
        Morphing = false;
}

void TspSkinSpeedButton::ChangeSkinData()
{
    TspButtonCore::ChangeSkinData();
}

void TspSkinSpeedButton::Loaded()
{
    TspButtonCore::Loaded();
    // Reading Flat made the button transparent, but one that is loaded in the down state draws a
    // full face.
    if (FFlat && FDown && Transparent())
        SetOpaqueStyle(false);
}

void TspSkinSpeedButton::DownChanged()
{
    // Covers a flat button that another in its group has just released: the pointer is elsewhere,
    // so no leave message will make it transparent again.
    if (!FDown && !FMouseIn && FFlat && !Transparent() && !Designing())
        SetOpaqueStyle(true);
}

void TspSkinSpeedButton::MouseEnter()
{
    // The opacity changes before the core repaints: a hot flat button fills its whole area, and on
    // leaving, the parent shows through again.
    if (FFlat && LookFollowsPointer() && Enabled())
        SetOpaqueStyle(false);
    TspButtonCore::MouseEnter();
}

void TspSkinSpeedButton::MouseLeave()
{
    if (FFlat && LookFollowsPointer() && Enabled())
        SetOpaqueStyle(true);
    TspButtonCore::MouseLeave();
}

void TspSkinSpeedButton::PointerEntered() {}
void TspSkinSpeedButton::PointerLeft() {}

void TspSkinSpeedButton::DrawGlyphCaption(TCanvas* Canvas, TRect R, bool ADown, bool AActive)
{
    Canvas->Brush()->SetStyle(bsClear);
    const bool noGlyph = FGlyph->Width() == 0 || FGlyph->Height() == 0;
    // On a tool bar without a glyph, the bar's image lists.
    if (auto* bar = dynamic_cast<TspSkinToolBar*>(Parent()); bar && noGlyph) {
        TCustomImageList* list = bar->Images();
        bool enabled = Enabled();
        if (!Enabled() && bar->DisabledImages()) {
            list = bar->DisabledImages();
            enabled = !FGreyDisabledImages;
        } else if ((AActive || ADown) && bar->HotImages()) {
            list = bar->HotImages();
        }
        if (list) {
            DrawImageAndText(Canvas, R, FMargin, FSpacing, FLayout, CaptionText(), FImageIndex, list, false, enabled,
                             FDrawColorMarker, FColorMarkerValue);
            return;
        }
    }
    const bool shift = FGlyphPressedShift && ADown && AActive;
    if (noGlyph && FImageList) {
        DrawImageAndText(Canvas, R, FMargin, FSpacing, FLayout, CaptionText(), FImageIndex, FImageList, shift,
                         Enabled(), FDrawColorMarker, FColorMarkerValue);
        return;
    }
    DrawGlyphAndText(Canvas, R, FMargin, FSpacing, FLayout, CaptionText(), FGlyph.get(), FNumGlyphs,
                     GlyphNumber(ADown, AActive), shift, FDrawColorMarker, FColorMarkerValue);
}

// Only glyph and caption, straight onto the parent's surface.
void TspSkinSpeedButton::DrawFlat(TCanvas* Canvas)
{
    const bool hot = FMouseIn;
    const TRect r = FIndex == -1 ? ClientRect() : NewClRect;
    SetFlatFont(Canvas);
    // The flat look never takes a tool bar's hot images, down or not (the
    // button is not hot here).
    if (DoPaintEvent(Canvas, r, FDown, hot))
        DrawGlyphCaption(Canvas, r, false, hot);
}

void TspSkinSpeedButton::SetFlatFont(TCanvas* Canvas)
{
    if (FIndex == -1) {
        SetDefaultLookFont(Canvas);
    } else {
        TFont* f = Canvas->Font();
        f->Assign(DefaultFont());
        if (FUseSkinFont) {
            f->SetName(FontName);
            f->SetStyle(FontStyle);
            f->SetHeight(FontHeight);
        }
        // The skin may have no colour table, so the system colours stand in. With UseSkinFontColor
        // off, an enabled button keeps the default font's colour.
        TspSkinColors* colors = FSD->SkinColors();
        if (!Enabled())
            f->SetColor(colors ? colors->cBtnShadow : clBtnShadow);
        else if (FUseSkinFontColor)
            f->SetColor(colors ? colors->cBtnText : clBtnText);
        if (FSD->ResourceStrData())
            f->SetCharset(FSD->ResourceStrData()->CharSet());
    }
}

void TspSkinSpeedButton::Paint()
{
    if (!ReadyToPaint())
        return;
    const bool hot = FMouseIn;
    // A group button that is down keeps its face with the pointer away; a flat button that is
    // neither hot nor pressed draws only its contents.
    const bool downInGroup = FDown && FGroupIndex != 0;
    if (FFlat && !hot && !Pressed() && !downInGroup) {
        DrawFlat(Canvas());
        return;
    }
    TspButtonCore::Paint();
}

void TspSkinSpeedButton::WndProc(TMessage& Message)
{
    // A speed button takes no focus, so its accelerator clicks directly, provided the button can
    // be seen and its parent is showing.
    if (Message.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<WORD>(Message.WParam), Caption()) && Enabled() && Visible() && Parent() &&
            Parent()->Showing()) {
            ButtonClick();
            Message.Result = 1;
        }
        return;
    }
    TspButtonCore::WndProc(Message);
}

// ---- descriptions ------------------------------------------------------------------

template <class C, class PP>
static void PublishButtonCore(PP& P)
{
    // Shared by both buttons. Properties whose defaults differ between them, such as ImageIndex
    // and SkinDataName, are declared by each class itself.
    P.Property("Caption", &C::Caption, &C::SetCaption, "");
    P.Property("Glyph", &C::Glyph, &C::SetGlyph);
    TPropertyInfo& glyphs = P.Property("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, TspNumGlyphs(1));
    glyphs.Min = 1;
    glyphs.Max = 4;
    P.Property("ImageList", &C::ImageList, &C::SetImageList);
    P.Property("Layout", &C::Layout, &C::SetLayout, blGlyphLeft);
    P.Property("Margin", &C::Margin, &C::SetMargin, -1);
    // The constructor's spacing is the stream default: any other value,
    // 4 included, is written and read back.
    P.Property("Spacing", &C::Spacing, &C::SetSpacing, 1);
    P.Property("Down", &C::Down, &C::SetDown, false);
    P.Property("GroupIndex", &C::GroupIndex, &C::SetGroupIndex, 0);
    P.Property("AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp, false);
    P.Property("CheckedMode", &C::CheckedMode, &C::SetCheckedMode, false);
    P.Property("RepeatMode", &C::RepeatMode, &C::SetRepeatMode, false);
    P.Property("RepeatInterval", &C::RepeatInterval, &C::SetRepeatInterval, 100);
    P.Property("UseSkinSize", &C::UseSkinSize, &C::SetUseSkinSize, true);
    P.Property("UseSkinFontColor", &C::UseSkinFontColor, &C::SetUseSkinFontColor, true);
    P.Property("OnPaint", &C::OnPaint);
}

void TspSkinButton::DeclarePublished(TPublisher<TspSkinButton>& P)
{
    PublishButtonCore<TspSkinButton>(P);
    P.Property("SkinDataName", &TspSkinButton::SkinDataName, &TspSkinButton::SetSkinDataName, "button");
    P.Property("TabStop", &TspSkinButton::TabStop, &TspSkinButton::SetTabStop, true);
    P.Property("ImageIndex", &TspSkinButton::ImageIndex, &TspSkinButton::SetImageIndex, -1);
    P.Property("CanFocused", &TspSkinButton::CanFocused, &TspSkinButton::SetCanFocused, true);
    P.Property("Default", &TspSkinButton::Default, &TspSkinButton::SetDefault, false);
    P.Property("Cancel", &TspSkinButton::Cancel, &TspSkinButton::SetCancel, false);
    P.Property("ModalResult", &TspSkinButton::ModalResult, &TspSkinButton::SetModalResult, 0);
    P.Property("AlwaysShowLayeredFrame", &TspSkinButton::AlwaysShowLayeredFrame,
               &TspSkinButton::SetAlwaysShowLayeredFrame, false);
}

void TspSkinSpeedButton::DeclarePublished(TPublisher<TspSkinSpeedButton>& P)
{
    PublishButtonCore<TspSkinSpeedButton>(P);
    P.Property("SkinDataName", &TspSkinSpeedButton::SkinDataName, nullptr, "toolbutton");
    // The default is 0 and not -1 because the constructor sets the index to 0; the two must change
    // together.
    P.Property("ImageIndex", &TspSkinSpeedButton::ImageIndex, &TspSkinSpeedButton::SetImageIndex, 0);
    P.Property("ShowCaption", &TspSkinSpeedButton::ShowCaption, &TspSkinSpeedButton::SetShowCaption, true);
    P.Property("WidthWithCaption", &TspSkinSpeedButton::WidthWithCaption, &TspSkinSpeedButton::SetWidthWithCaption,
               0);
    P.Property("WidthWithoutCaption", &TspSkinSpeedButton::WidthWithoutCaption,
               &TspSkinSpeedButton::SetWidthWithoutCaption, 0);
    P.Property("Flat", &TspSkinSpeedButton::Flat, &TspSkinSpeedButton::SetFlat, false);
}

void RegisterSkinButtonsClasses() { RegisterClasses<TspSkinButton, TspSkinSpeedButton>(); }
