/*
 * Implements the skin objects whose picture follows a value, a state or a text: sliders, switches,
 * frame strips, animated buttons, gauges and labels. The constructors that read a skin entry copy
 * their settings from it, and setters store the new state before asking Parent to paint. Draw then
 * picks or composes the look and puts it at ObjectRect. Mouse handlers receive window coordinates
 * and turn them into values, frames or commands, and some setters also report to the program
 * through Parent's events. Such an event may free the form component and this object with it, so
 * code that still needs members afterwards checks a TLifeWatch first.
 */
#include "skin/forms/FrameValueObjects.h"
#include "platform/classes/LifeWatch.h"

#include "platform/gdi/Gdi.h"
#include "skin/core/SkinDrawUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using spforms::Empty;
using spforms::Inside;

namespace {

// Rectangle R of Src onto Dst at (X, Y); nothing for no picture or an empty R.
void CopyPart(TCanvas* Dst, int X, int Y, TBitmap* Src, const TRect& R)
{
    // Returning early leaves the destination untouched, so callers can layer optional looks
    // without testing each picture.
    if (!Src || Src->Empty() || Empty(R))
        return;
    Dst->CopyRect(TRect(X, Y, X + R.Width(), Y + R.Height()), Src->Canvas(), R);
}

}  // namespace

// ---- track bar ----

TspSkinTrackBarObject::TspSkinTrackBarObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    // The cast gives null for a null entry or one of another type, and the members then keep their
    // initial values.
    if (auto* d = dynamic_cast<TspDataSkinTrackBar*>(AData)) {
        ButtonRect = d->ButtonRect;
        ActiveButtonRect = d->ActiveButtonRect;
        BeginPoint = d->BeginPoint;
        EndPoint = d->EndPoint;
        MinValue = d->MinValue;
        MaxValue = d->MaxValue;
        MouseDownChangeValue = d->MouseDownChangeValue;
        ButtonTransparent = d->ButtonTransparent;
        ButtonTransparentColor = d->ButtonTransparentColor;
    }
    // The longer axis decides the direction and a tie counts as vertical. From (10, 5) to (110, 5)
    // the distances are 0 and 100, so the track is horizontal. This has to precede PositionOf
    // below, which reads TrackKind.
    TrackKind = std::abs(BeginPoint.y - EndPoint.y) >= std::abs(EndPoint.x - BeginPoint.x) ? tkVertical : tkHorizontal;
    FValue = MinValue;
    FButtonPos = FOldButtonPos = PositionOf(FValue);
}

int TspSkinTrackBarObject::Clamp(int AValue) const
{
    // The lower bound is applied last, so MinValue wins if the two bounds are ever reversed.
    return std::max(MinValue, std::min(MaxValue, AValue));
}

// An empty range (MinValue = MaxValue) puts the button at the track's begin.
TPoint TspSkinTrackBarObject::PositionOf(int AValue) const
{
    // The cast comes before the division, which would otherwise be a whole-number one. For a range
    // of 0 to 200, value 50 gives 0.25, and on a track from x 10 to x 110 the button stands at 35.
    const double f = MaxValue == MinValue ? 0.0 : static_cast<double>(AValue - MinValue) / (MaxValue - MinValue);
    if (TrackKind == tkHorizontal)
        return TPoint(BeginPoint.x + static_cast<int>(std::nearbyint(f * (EndPoint.x - BeginPoint.x))), BeginPoint.y);
    // A vertical track grows upwards: BeginPoint is its lower end and holds MinValue. With
    // BeginPoint.y 90, EndPoint.y 10 and f 0.25 the result is 10 + 0.75 * 80 = 70.
    return TPoint(BeginPoint.x, EndPoint.y + static_cast<int>(std::nearbyint((1 - f) * (BeginPoint.y - EndPoint.y))));
}

// The inverse of PositionOf. It does not clamp, so a point beyond the track gives a value out of
// range and the caller has to limit it, as MoveButton does.
int TspSkinTrackBarObject::ValueOf(TPoint P) const
{
    // A track of no length keeps this 0 and so yields MinValue instead of dividing by zero.
    double f = 0;
    if (TrackKind == tkHorizontal) {
        if (EndPoint.x != BeginPoint.x)
            f = static_cast<double>(P.x - BeginPoint.x) / (EndPoint.x - BeginPoint.x);
    } else if (BeginPoint.y != EndPoint.y) {
        // Undoes the upward direction: y 70 on a track from 90 up to 10 gives 1 - 60 / 80 = 0.25.
        f = 1 - static_cast<double>(P.y - EndPoint.y) / (BeginPoint.y - EndPoint.y);
    }
    return MinValue + static_cast<int>(std::nearbyint((MaxValue - MinValue) * f));
}

void TspSkinTrackBarObject::PlaceValue(int AValue)
{
    FValue = Clamp(AValue);
    // The old position has to be saved before the new one replaces it.
    FOldButtonPos = FButtonPos;
    FButtonPos = PositionOf(FValue);
}

// The handler may free this object, so the methods here make this call their last step.
void TspSkinTrackBarObject::ChangeValueEvent()
{
    RaiseEvent(this, Parent->OnTrackBarChangeValueEvent, IDName, FValue);
}

// A value beyond the range is told as the end it stops at, also when the
// button already stood there.
void TspSkinTrackBarObject::SetValue(int AValue)
{
    if (AValue == FValue)
        return;
    PlaceValue(AValue);
    Parent->DrawSkinObject(this);
    ChangeValueEvent();
}

// Used while the skin changes: the program hears every value it sets, even
// the one the new object already holds.
void TspSkinTrackBarObject::SimplySetValue(int AValue)
{
    PlaceValue(AValue);
    ChangeValueEvent();
}

// Every move of the button is told, also one too small to change the value.
void TspSkinTrackBarObject::MoveButton(TPoint P)
{
    if (P.x == FButtonPos.x && P.y == FButtonPos.y)
        return;
    // The button stays at P and does not snap to the place of its value. With a range of 0 to 2 on
    // a track from 0 to 100, P at 30 gives value 1, whose own place would be 50.
    FOldButtonPos = FButtonPos;
    FButtonPos = P;
    FValue = Clamp(ValueOf(P));
    Parent->DrawSkinObject(this);
    ChangeValueEvent();
}

TRect TspSkinTrackBarObject::CalcButtonRect() const
{
    const int w = ButtonRect.Width(), h = ButtonRect.Height();
    // The right and bottom edges are built from the left and top ones, so an odd size survives the
    // halving: a width of 9 reaches from 4 left of the position to 5 right of it.
    return TRect(FButtonPos.x - w / 2, FButtonPos.y - h / 2, FButtonPos.x - w / 2 + w, FButtonPos.y - h / 2 + h);
}

// Composes track, filled part and button in a bitmap of its own and puts it out in one draw, so
// the stages in between do not show. Positions inside the bitmap are relative to the object.
void TspSkinTrackBarObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SkinLoaded() || Empty(SkinRect))
        return;
    const int w = SkinRect.Width(), h = SkinRect.Height();
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    CopyPart(c, 0, 0, Picture, SkinRect);
    if (!Empty(ActiveSkinRect) && ActivePicture) {
        if (TrackKind == tkHorizontal) {
            // The filled part runs from the left edge to the button's centre. The limit keeps the
            // copied strip within the track's width.
            const int x = std::max(0, std::min(w, static_cast<int>(FButtonPos.x)));
            CopyPart(c, 0, 0, ActivePicture, TRect(ActiveSkinRect.left, ActiveSkinRect.top, ActiveSkinRect.left + x, ActiveSkinRect.bottom));
        } else {
            // Values grow upwards, so the filled part is what lies below the button. Source and
            // target start at the same y, which keeps the two pictures aligned.
            const int y = std::max(0, std::min(h, static_cast<int>(FButtonPos.y)));
            CopyPart(c, 0, y, ActivePicture, TRect(ActiveSkinRect.left, ActiveSkinRect.top + y, ActiveSkinRect.right, ActiveSkinRect.bottom));
        }
    }
    // Without a pressed look of its own the button keeps the normal one while it is dragged. Both
    // are cut from ActivePicture.
    const TRect look = (MoveActive && !Empty(ActiveButtonRect)) ? ActiveButtonRect : ButtonRect;
    if (ActivePicture && !Empty(look)) {
        TBitmap btn;
        btn.SetSize(look.Width(), look.Height());
        btn.Canvas()->CopyRect(TRect(0, 0, look.Width(), look.Height()), ActivePicture->Canvas(), look);
        if (ButtonTransparent) {
            btn.SetTransparentMode(tmFixed);
            btn.SetTransparentColor(ButtonTransparentColor);
            btn.SetTransparent(true);
        }
        const TRect r = CalcButtonRect();
        c->Draw(r.left, r.top, &btn);
    }
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

// A left press on the button starts a drag. One elsewhere moves the button there at once if the
// skin allows it, held between the track's ends.
void TspSkinTrackBarObject::MouseDown(int X, int Y, TMouseButton Button)
{
    const TLifeWatch self(this);
    const TPoint p(X - ObjectRect.left, Y - ObjectRect.top);
    if (Button == mbLeft && Inside(CalcButtonRect(), p)) {
        MoveActive = true;
        // Dragging works with differences between pointer positions, so the press point is the
        // first reference.
        FOldMPoint = p;
        if (!Empty(ActiveButtonRect))
            Parent->DrawSkinObject(this);
    } else if (Button == mbLeft && MouseDownChangeValue) {
        // The limits differ in order because on a vertical track EndPoint has the smaller y.
        if (TrackKind == tkHorizontal)
            MoveButton(TPoint(std::max(BeginPoint.x, std::min(EndPoint.x, p.x)), BeginPoint.y));
        else
            MoveButton(TPoint(BeginPoint.x, std::max(EndPoint.y, std::min(BeginPoint.y, p.y))));
        // (its value's event may have freed the form component)
        if (self.Gone())
            return;
    }
    TspActiveSkinObject::MouseDown(X, Y, Button);
}

void TspSkinTrackBarObject::MouseMove(int X, int Y)
{
    const TPoint p(X - ObjectRect.left, Y - ObjectRect.top);
    if (MoveActive) {
        const TLifeWatch self(this);
        if (TrackKind == tkHorizontal) {
            // The button moves by the pointer's travel since the last event, so it does not jump
            // to centre itself under the pointer when it was grabbed near its edge.
            const int x = FButtonPos.x + (p.x - FOldMPoint.x);
            if (x >= BeginPoint.x && x <= EndPoint.x)
                MoveButton(TPoint(x, FButtonPos.y));
        } else {
            const int y = FButtonPos.y + (p.y - FOldMPoint.y);
            if (y >= EndPoint.y && y <= BeginPoint.y)
                MoveButton(TPoint(FButtonPos.x, y));
        }
        if (self.Gone())
            return;
        // Written only after the check above, since MoveButton's event may have freed this object.
        FOldMPoint = p;
    }
    TspActiveSkinObject::MouseMove(X, Y);
}

void TspSkinTrackBarObject::MouseUp(int X, int Y, TMouseButton Button)
{
    if (Button == mbLeft && MoveActive) {
        // Cleared before the repaint, because Draw chooses the pressed look by this flag.
        MoveActive = false;
        if (!Empty(ActiveButtonRect))
            Parent->DrawSkinObject(this);
    }
    TspActiveSkinObject::MouseUp(X, Y, Button);
}

// ---- switch ----

// Set quietly, a switch shows its state at once on the next paint: no fade.
void TspSkinSwitchObject::SimpleSetState(TSwitchState Value)
{
    FState = Value;
    Active = Value == swsOn;
    // The morph is put at the end that matches Active, which leaves no step to run.
    SetMorphKf(Active ? 1 : 0);
}

// The look fades to the new state where the skin entry morphs (ReDraw
// starts the morph from the look shown), else it is drawn at once.
void TspSkinSwitchObject::SetState(TSwitchState Value)
{
    // There is no test for an unchanged state, so setting the same one again also raises the
    // event. State and Active are stored first because both the repaint and the handler read them.
    FState = Value;
    Active = Value == swsOn;
    ReDraw();
    RaiseEvent(this, Parent->OnSwitchChangeStateEvent, IDName, FState);
}

void TspSkinSwitchObject::MouseDown(int X, int Y, TMouseButton Button)
{
    if (Button == mbLeft) {
        const TLifeWatch self(this);
        // A left press toggles the switch. The handler runs inside this call, hence the check
        // before the base class is used.
        SetState(FState == swsOff ? swsOn : swsOff);
        if (self.Gone())
            return;
    }
    TspActiveSkinObject::MouseDown(X, Y, Button);
}

void TspSkinSwitchObject::MouseEnter()
{
    // Active stands for the on state here, so hovering touches the mouse flag alone. SetHover
    // would change Active too and make the switch look toggled.
    FMouseIn = true;
    Parent->DoMouseEnterEvent(IDName);
}

void TspSkinSwitchObject::MouseLeave()
{
    FMouseIn = false;
    Parent->DoMouseLeaveEvent(IDName);
}

// ---- frame strips ----

void TspSkinFrameObject::TakeStrip(int ACountFrames, TFramesPlacement APlacement)
{
    CountFrames = ACountFrames;
    FramesPlacement = APlacement;
    // Leaves before the divisions below. The frame size stays as it was, and Draw paints nothing
    // while it is zero.
    if (CountFrames <= 0)
        return;
    // The strip is divided in whole pixels and a remainder goes unused: 100 pixels for 8 frames
    // give a FrameW of 12 and leave 4 over.
    if (FramesPlacement == fpHorizontal) {
        FrameW = ActiveSkinRect.Width() / CountFrames;
        FrameH = ActiveSkinRect.Height();
    } else {
        FrameW = ActiveSkinRect.Width();
        FrameH = ActiveSkinRect.Height() / CountFrames;
    }
}

void TspSkinFrameObject::SetFrame(int Value)
{
    // Frames count from 1. A number outside the strip keeps the current frame, but the object is
    // still repainted.
    if (Value >= 1 && Value <= CountFrames)
        FFrame = Value;
    Parent->DrawSkinObject(this);
}

void TspSkinFrameObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SkinLoaded() || !ActivePicture || FrameW <= 0 || FrameH <= 0)
        return;
    const TRect& a = ActiveSkinRect;
    // Frame 3 of a horizontal strip with FrameW 12 covers the pixels from 24 to 36 after the
    // strip's left edge; a vertical strip does the same downwards.
    const TRect src = FramesPlacement == fpHorizontal
                          ? TRect(a.left + (FFrame - 1) * FrameW, a.top, a.left + FFrame * FrameW, a.top + FrameH)
                          : TRect(a.left, a.top + (FFrame - 1) * FrameH, a.left + FrameW, a.top + FFrame * FrameH);
    Cnvs->CopyRect(ObjectRect, ActivePicture->Canvas(), src);
}

// A step that does not divide the range evenly would give a frame past the
// last one for the top values: the frame is held at CountFrames.
int TspSkinFrameObject::FrameOfValue(int AValue, int AMin, int AMax) const
{
    if (CountFrames < 2)
        return 1;
    // The first frame stands for AMin, so CountFrames - 1 steps cover the range. For 0 to 100 and
    // 11 frames the step is 10, and value 57 shows frame 5 + 1 = 6.
    const int step = (AMax - AMin) / (CountFrames - 1);
    // A range smaller than the number of steps rounds down to 0, which must not reach the division
    // below.
    if (step == 0)
        return 1;
    // For 0 to 5 and 4 frames the step is 5 / 3 = 1, so value 5 would ask for frame 6 and is held
    // at 4.
    return std::min(CountFrames, std::abs(AValue - AMin) / step + 1);
}

TspSkinFrameGaugeObject::TspSkinFrameGaugeObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspSkinFrameObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinFrameGaugeObject*>(AData)) {
        MinValue = d->MinValue;
        MaxValue = d->MaxValue;
        TakeStrip(d->CountFrames, d->FramesPlacement);
    }
}

void TspSkinFrameGaugeObject::SimplySetValue(int AValue)
{
    // A value out of range is ignored, not clamped as the track bar does. Nothing is painted here,
    // so the new value shows with the next paint.
    if (AValue == FValue || AValue < MinValue || AValue > MaxValue)
        return;
    FValue = AValue;
}

void TspSkinFrameGaugeObject::SetValue(int AValue)
{
    if (AValue == FValue || AValue < MinValue || AValue > MaxValue)
        return;
    // The frame is not worked out here: Draw derives it from FValue. No change event is raised for
    // a gauge.
    FValue = AValue;
    Parent->DrawSkinObject(this);
}

void TspSkinFrameGaugeObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    // Derived anew on each paint, so FValue decides the frame and one set through SetFrame does
    // not last.
    FFrame = FrameOfValue(FValue, MinValue, MaxValue);
    TspSkinFrameObject::Draw(Cnvs, UpDate);
}

void TspSkinFrameGaugeObject::MouseEnter() { SetHover(true); }
void TspSkinFrameGaugeObject::MouseLeave() { SetHover(false); }

TspSkinFrameRegulatorObject::TspSkinFrameRegulatorObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspSkinFrameObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinFrameRegulatorObject*>(AData)) {
        MinValue = d->MinValue;
        MaxValue = d->MaxValue;
        Kind = d->Kind;
        TakeStrip(d->CountFrames, d->FramesPlacement);
    }
    // Starts at 0, or at the end of the range nearest to it: 10 for a range of 10 to 50, and -5
    // for -20 to -5.
    FValue = std::max(MinValue, std::min(MaxValue, 0));
}

void TspSkinFrameRegulatorObject::SetValue(int AValue)
{
    // Ignoring an equal value keeps a drag that has reached the end of the range from repeating
    // the event.
    if (AValue == FValue || AValue < MinValue || AValue > MaxValue)
        return;
    FValue = AValue;
    Parent->DrawSkinObject(this);
    // Comes last because the handler may free this object.
    RaiseEvent(this, Parent->OnFrameRegulatorChangeValueEvent, IDName, FValue);
}

// Used while the skin changes: the program hears every value it sets in
// range, even the one the new knob already holds.
void TspSkinFrameRegulatorObject::SimplySetValue(int AValue)
{
    if (AValue < MinValue || AValue > MaxValue)
        return;
    FValue = AValue;
    RaiseEvent(this, Parent->OnFrameRegulatorChangeValueEvent, IDName, FValue);
}

void TspSkinFrameRegulatorObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    FFrame = FrameOfValue(FValue, MinValue, MaxValue);
    TspSkinFrameObject::Draw(Cnvs, UpDate);
}

// At the exact centre there is no direction: the measure is 0 (straight down).
int TspSkinFrameRegulatorObject::AngleOf(int X, int Y) const
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    // The pointer may be outside the knob during a drag, so it is first brought into the object's
    // rectangle, in coordinates relative to it.
    X = std::max(0, std::min(w, X - static_cast<int>(ObjectRect.left)));
    Y = std::max(0, std::min(h, Y - static_cast<int>(ObjectRect.top)));
    const int cx = w / 2, cy = h / 2;
    const double dx = cx - X, dy = cy - Y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Also prevents the division by zero below.
    if (len == 0)
        return 0;
    int base = 0;
    if (X <= cx && Y < cy)
        base = 90;
    else if (X < cx && Y >= cy)
        base = 180;
    else if (X >= cx && Y > cy)
        base = 270;
    // Each quarter starts at its base angle and adds the arcsine of the side that is 0 there, so
    // the angle runs on smoothly from one quarter to the next.
    const double m = (base == 0 || base == 180) ? std::abs(dy) / len : std::abs(dx) / len;
    const int a = static_cast<int>(base + std::asin(m) * 180 / std::numbers::pi);
    // Turns the angle so that it starts at the bottom and grows clockwise: straight down gives 270
    // and so 0, left 180 and so 90, up 90 and so 180, right 0 and so 270.
    const int r = 270 - a;
    return r < 0 ? r + 360 : r;
}

int TspSkinFrameRegulatorObject::Measure(int X, int Y) const
{
    // Degrees for a round knob, pixels for the straight ones. The vertical measure is negated so
    // that moving up raises it, and a larger measure means a larger value for each kind.
    switch (Kind) {
    case rkRound: return AngleOf(X, Y);
    case rkHorizontal: return X - ObjectRect.left;
    default: return -(Y - ObjectRect.top);
    }
}

void TspSkinFrameRegulatorObject::Step(bool Up)
{
    TempValue += Up ? FValInc : -FValInc;
    // SetValue ignores values out of range, so without this limit the last partial step would be
    // lost: 95 plus 10 with a maximum of 100 has to arrive as 100.
    TempValue = std::max(MinValue, std::min(MaxValue, TempValue));
    SetValue(TempValue);
}

// Starts a drag with whichever button was pressed. StartV is the measure at which the last step
// was taken, OldCurV the one of the last move; both begin at the press point.
void TspSkinFrameRegulatorObject::MouseDown(int X, int Y, TMouseButton Button)
{
    FDown = true;
    TempValue = FValue;
    StartV = OldCurV = Measure(X, Y);
    TspActiveSkinObject::MouseDown(X, Y, Button);
}

void TspSkinFrameRegulatorObject::MouseUp(int X, int Y, TMouseButton Button)
{
    FDown = false;
    TspActiveSkinObject::MouseUp(X, Y, Button);
}

// CountFrames of 0 or 1 counts as one step over the whole range: no division by zero.
void TspSkinFrameRegulatorObject::MouseMove(int X, int Y)
{
    // Step may raise the change event, whose handler can free this object while the drag state is
    // still to be written.
    const TLifeWatch self(this);
    if (FDown) {
        CurV = Measure(X, Y);
        if (Kind == rkRound) {
            const int n = std::max(1, CountFrames);
            // Degrees of turning for one step, and the value it adds. With 36 frames and a range
            // of 0 to 100 these are 10 degrees and 100 / 36 = 2. The lower limit of 1 keeps a step
            // from being empty.
            FPixInc = std::max(1, 360 / n);
            FValInc = std::max(1, (MaxValue - MinValue) / n);
            int distance;
            bool up;
            // Two moves in a row differ by more than 300 only where 359 meets 0, at the bottom of
            // the knob.
            if (std::abs(CurV - OldCurV) <= 300) {
                distance = std::abs(CurV - StartV);
                up = CurV >= StartV;
            } else {
                // The angle jumped across 0/360.
                StartV = CurV;
                // The distance from StartV means nothing across the jump, so exactly one step is
                // forced. From 350 to 5 the pointer went on clockwise, and the smaller new measure
                // therefore means up.
                distance = FPixInc;
                up = CurV < OldCurV;
            }
            if (distance >= FPixInc) {
                // At most one step is taken for each move event, and the next distance is measured
                // from here.
                StartV = CurV;
                Step(up);
            }
        } else {
            // Here the pixels for a step come from the size of one frame. A FrameW of 50 with 11
            // frames and a range of 0 to 100 gives a step of 10 for every 5 pixels.
            const int n = std::max(1, CountFrames - 1);
            FPixInc = std::max(1, (Kind == rkHorizontal ? FrameW : FrameH) / n);
            FValInc = std::max(1, (MaxValue - MinValue) / n);
            if (std::abs(CurV - StartV) >= FPixInc) {
                const bool up = CurV >= StartV;
                StartV = CurV;
                Step(up);
            }
        }
        if (self.Gone())
            return;
        OldCurV = CurV;
    }
    TspActiveSkinObject::MouseMove(X, Y);
}

// ---- animation ----

TspSkinAnimateObject::TspSkinAnimateObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinAnimate*>(AData)) {
        CountFrames = d->CountFrames;
        Cycle = d->Cycle;
        ButtonStyle = d->ButtonStyle;
        // ChangeFrame counts time in portions of 25, so a shorter interval is raised to one
        // portion.
        TimerInterval = std::max(25, d->TimerInterval);
        Command = d->Command;
        DownSkinRect = d->DownSkinRect;
        RestoreRect = d->RestoreRect;
        RestoreActiveRect = d->RestoreActiveRect;
        RestoreDownRect = d->RestoreDownRect;
        RestoreInActiveRect = d->RestoreInActiveRect;
        RestoreHint = d->RestoreHint;
        // Keeps the normal hint, because MouseEnter overwrites Hint with the one that fits the
        // window's state.
        FTempHint = d->Hint;
    }
}

// Tells whether the window is already in the state the command leads to, in which case the restore
// looks and hint apply. Other commands have no such state.
bool TspSkinAnimateObject::CommandStateOn() const
{
    switch (Command) {
    case cmMaximize: return Parent->AppliedWindowState() == wsMaximized;
    case cmMinimize: return Parent->AppliedWindowState() == wsMinimized;
    case cmRollUp: return Parent->RollUpState();
    default: return false;
    }
}

void TspSkinAnimateObject::SetFrame(int Value)
{
    // Wraps in the running direction: with 8 frames, 9 becomes 1 when counting up and 0 becomes 8
    // when counting down.
    if (Increment && Value > CountFrames)
        Value = 1;
    else if (!Increment && Value <= 0)
        Value = CountFrames;
    FFrame = Value;
    Parent->DrawSkinObject(this);
}

void TspSkinAnimateObject::ResetState()
{
    FMouseIn = false;
    Active = false;
    FFrame = 1;
}

void TspSkinAnimateObject::Start()
{
    FInc = 25;
    FFrame = 1;
    Active = true;
    // The timer belongs to Parent, so Stop ends this object's animation through Active and does
    // not switch the timer off.
    Parent->AnimateTimer->SetEnabled(true);
}

void TspSkinAnimateObject::Stop()
{
    SetFrame(1);
    Active = false;
    FInc = 25;
}

void TspSkinAnimateObject::ChangeFrame()
{
    // Slows the calls down to the object's own interval. With TimerInterval 100, three calls raise
    // FInc from 25 to 100 and the fourth changes the frame.
    if (FInc < TimerInterval) {
        FInc += 25;
        return;
    }
    if (Increment) {
        SetFrame(FFrame + 1);
        // Without Cycle the animation rests on its last frame.
        if (!Cycle && FFrame >= CountFrames)
            Active = false;
    } else {
        SetFrame(FFrame - 1);
        // Running backwards ends at the first frame whether or not Cycle is set.
        if (FFrame <= 1)
            Active = false;
    }
    FInc = 25;
}

void TspSkinAnimateObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SkinLoaded() || !ActivePicture)
        return;
    TRect normal = SkinRect, strip = ActiveSkinRect, down = DownSkinRect, inactive = InActiveSkinRect;
    // The four restore looks replace the normal ones as a set, and only if the skin has a
    // RestoreRect.
    if (!Empty(RestoreRect) && CommandStateOn()) {
        normal = RestoreRect;
        strip = RestoreActiveRect;
        down = RestoreDownRect;
        inactive = RestoreInActiveRect;
    }
    TRect src;
    // An open menu keeps the object looking pressed. Without a down look the last frame serves:
    // src stays empty and the strip branch below picks it up.
    if (FMenuTracking) {
        if (!Empty(down)) {
            src = down;
        } else {
            FFrame = CountFrames;
        }
    }
    if (Empty(src)) {
        // The inactive look goes before the pressed one, but an open menu overrides it.
        if (!FMenuTracking && !Parent->GetFormActive() && !Empty(inactive)) {
            src = inactive;
        } else if (!FMenuTracking && FDown && FMouseIn && !Empty(down)) {
            src = down;
        } else {
            // The frame size is that of the normal look, and frames lie side by side: with a width
            // of 20, frame 3 starts 40 pixels into the strip.
            const int fw = normal.Width(), fh = normal.Height();
            const int f = std::max(1, FFrame);
            src = TRect(strip.left + (f - 1) * fw, strip.top, strip.left + f * fw, strip.top + fh);
        }
    }
    CopyLook(Cnvs, ActivePicture, src);
}

void TspSkinAnimateObject::MouseEnter()
{
    // Chosen on each entry because the window may have been maximized, minimized or rolled up
    // since the last one.
    if (Command != cmDefault)
        Hint = (!RestoreHint.empty() && CommandStateOn()) ? RestoreHint : FTempHint;
    FMouseIn = true;
    // While the menu is open only the flag is kept up to date; EndMenuTracking restarts the
    // animation later.
    if (FMenuTracking)
        return;
    // Entering plays the strip forwards and leaving plays it backwards. A held button with a down
    // look is repainted at once instead, since that look does not depend on the frame.
    if (ButtonStyle) {
        Active = true;
        Increment = true;
        if (FDown && !Empty(DownSkinRect))
            Parent->DrawSkinObject(this);
        else
            Parent->AnimateTimer->SetEnabled(true);
    }
    const TLifeWatch self(this);
    Parent->DoMouseEnterEvent(IDName);
    if (!self.Gone())
        ShowLayer();
}

void TspSkinAnimateObject::MouseLeave()
{
    // A leave without an enter before it must not start the backward run or raise the event.
    if (!FMouseIn)
        return;
    FMouseIn = false;
    if (FMenuTracking)
        return;
    if (ButtonStyle) {
        Active = true;
        Increment = false;
        if (FDown && !Empty(DownSkinRect))
            Parent->DrawSkinObject(this);
        else
            Parent->AnimateTimer->SetEnabled(true);
    }
    const TLifeWatch self(this);
    Parent->DoMouseLeaveEvent(IDName);
    if (!self.Gone())
        HideLayer();
}

void TspSkinAnimateObject::MouseDown(int X, int Y, TMouseButton Button)
{
    const TLifeWatch self(this);
    TspActiveSkinObject::MouseDown(X, Y, Button);
    if (self.Gone())
        return;
    if (Button == mbLeft && !Empty(DownSkinRect)) {
        // The press jumps to the last frame, so the strip goes on from there once the down look is
        // gone.
        FFrame = CountFrames;
        FDown = true;
        Parent->DrawSkinObject(this);
    }
    // The system menu opens on the press, as the platform's does.
    if (ButtonStyle && Command == cmSysMenu && FMouseIn && Button == mbLeft)
        DoCommand();
}

void TspSkinAnimateObject::MouseUp(int X, int Y, TMouseButton Button)
{
    // Read before the base class runs, so the command depends on where the pointer was at the
    // release, even if a handler changes FMouseIn.
    const bool over = FMouseIn;
    const TLifeWatch self(this);
    TspActiveSkinObject::MouseUp(X, Y, Button);
    if (self.Gone() || FMenuTracking)
        return;
    if (Button == mbLeft && !Empty(DownSkinRect)) {
        // Cleared before the repaint so that Draw goes back to the strip; the timer then carries
        // the animation on.
        FDown = false;
        Parent->DrawSkinObject(this);
        Parent->AnimateTimer->SetEnabled(true);
    }
    // The command runs last: closing may free the form.
    if (ButtonStyle && Command != cmSysMenu && over && Button == mbLeft)
        DoCommand();
}

void TspSkinAnimateObject::DblClick()
{
    if (Command == cmSysMenu)
        Parent->Form()->Close();
}

// As a caption button's command, without hiding the glow first; the system
// menu and a linked menu open under the object.
void TspSkinAnimateObject::DoCommand()
{
    if (Command == cmSysMenu) {
        // Set before ShowMenu, which returns without a menu and whose glow layer is chosen by
        // MenuItem.
        MenuItem = Parent->GetSystemMenuItems();
        ShowMenu();
    } else if (Command == cmDefault) {
        ShowMenu();
    } else {
        TspSkinStdButtonObject::RunCommand(this, Command, false);
    }
}

void TspSkinAnimateObject::ShowMenu()
{
    if (!MenuItem || MenuItem->Count() == 0)
        return;
    const TRect r = Parent->ObjectScreenRect(ObjectRect);
    // Set before painting and opening: Draw then shows the pressed look, and the mouse handlers
    // leave the animation alone while the menu is up.
    FMenuTracking = true;
    // Glows of other objects go first, then this object's own is shown again if the pointer is
    // still over it.
    Parent->HideGlowLayers();
    if (FMouseIn)
        ShowLayer();
    Parent->DrawSkinObject(this);
    // The form component's OnSkinMenuOpen may free it, and this object with it.
    const TLifeWatch watch(this);
    Parent->PopupObjectItems(MenuItem, r, FPopupUp);
    if (watch.Gone())
        return;
    // Nothing opened: the object does not stay pressed.
    if (FMenuTracking && !Parent->InMenu)
        EndMenuTracking();
}

// With a menu the glow is on the menu's layer, which the menu's closing
// hides, also after the pointer left while the menu was open.
TspLayerManager* TspSkinAnimateObject::GlowLayerManager() const { return GlowLayerManagerFor(MenuItem); }

void TspSkinAnimateObject::EndMenuTracking()
{
    // Resumes at the last frame and runs backwards to the first, so the object fades out of its
    // pressed look instead of jumping back.
    Active = true;
    FFrame = CountFrames;
    FDown = false;
    FMenuTracking = false;
    Increment = false;
    Parent->AnimateTimer->SetEnabled(true);
}

// ---- gauge ----

TspSkinGaugeObject::TspSkinGaugeObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinGauge*>(AData)) {
        MinValue = d->MinValue;
        MaxValue = d->MaxValue;
        Kind = d->Kind;
    }
    // PositionOf needs the range and Kind, so the start position is worked out after they are
    // read.
    FValue = MinValue;
    FProgressPos = FOldProgressPos = PositionOf(FValue);
}

// An empty range shows the gauge empty.
TPoint TspSkinGaugeObject::PositionOf(int AValue) const
{
    const double f = MaxValue == MinValue ? 0.0 : static_cast<double>(AValue - MinValue) / (MaxValue - MinValue);
    // For a horizontal gauge the position is the filled width: a quarter of 200 pixels is 50.
    if (Kind == gkHorizontal)
        return TPoint(static_cast<int>(std::nearbyint(f * SkinRect.Width())), 0);
    // For a vertical gauge it is the top edge of the filled part: at a quarter of a height of 80
    // it is 60, so the lowest 20 rows are filled.
    return TPoint(0, static_cast<int>(std::nearbyint(SkinRect.Height() * (1 - f))));
}

void TspSkinGaugeObject::SimplySetValue(int AValue)
{
    if (AValue == FValue)
        return;
    // A value out of range is clamped here, unlike in the frame gauge, which ignores it.
    FValue = std::max(MinValue, std::min(MaxValue, AValue));
    FOldProgressPos = FProgressPos;
    FProgressPos = PositionOf(FValue);
}

void TspSkinGaugeObject::SetValue(int AValue)
{
    SimplySetValue(AValue);
    Parent->DrawSkinObject(this);
}

void TspSkinGaugeObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    // At MinValue there is no filled part to add, so a paint without UpDate can leave the gauge
    // out. With UpDate it has to be painted, or the earlier filling would stay visible.
    if (!SkinLoaded() || (!UpDate && FValue == MinValue))
        return;
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    CopyPart(c, 0, 0, Picture, SkinRect);
    if (ActivePicture && !Empty(ActiveSkinRect)) {
        const TRect& a = ActiveSkinRect;
        // The width is limited because the position comes from SkinRect while the filled picture
        // may be narrower.
        if (Kind == gkHorizontal)
            CopyPart(c, 0, 0, ActivePicture, TRect(a.left, a.top, a.left + std::min<int>(FProgressPos.x, a.Width()), a.bottom));
        else
            CopyPart(c, 0, FProgressPos.y, ActivePicture, TRect(a.left, a.top + FProgressPos.y, a.right, a.bottom));
    }
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

void TspSkinGaugeObject::MouseEnter() { SetHover(true); }
void TspSkinGaugeObject::MouseLeave() { SetHover(false); }

// ---- labels ----

TspSkinBitLabelObject::TspSkinBitLabelObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinBitLabel*>(AData)) {
        FTextValue = d->TextValue;
        SymbolWidth = d->SymbolWidth;
        SymbolHeight = d->SymbolHeight;
        Symbols = d->Symbols;
        Transparent = d->Transparent;
        TransparentColor = d->TransparentColor;
    }
}

void TspSkinBitLabelObject::SetTextValue(const std::string& AValue, bool AUpDate)
{
    FTextValue = AValue;
    if (AUpDate)
        Parent->DrawSkinObject(this);
}

void TspSkinBitLabelObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SkinLoaded() || Empty(SkinRect))
        return;
    const int w = SkinRect.Width(), h = SkinRect.Height();
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    CopyPart(c, 0, 0, Picture, SkinRect);
    if (ActivePicture && Symbols && SymbolWidth > 0 && SymbolHeight > 0) {
        for (std::size_t i = 0; i < FTextValue.size(); ++i) {
            // Each char of the text takes one cell of fixed width, counted by its index.
            const int x = static_cast<int>(i) * SymbolWidth;
            if (x >= w)
                break;
            int row = -1, col = -1;
            // Each string of Symbols names the characters in one row of the symbol picture, and
            // the first match wins. With rows "ABC" and "012", the character 1 is found at row 1,
            // column 1, one cell right and one cell down from the corner of ActiveSkinRect.
            for (int l = 0; l < Symbols->Count() && row == -1; ++l) {
                const std::size_t p = Symbols->Strings(l).find(FTextValue[i]);
                if (p != std::string::npos) {
                    row = l;
                    col = static_cast<int>(p);
                }
            }
            // An unknown character, such as a space missing from the list, leaves its cell showing
            // the background; the following ones keep their places.
            if (row == -1)
                continue;
            // A cell reaching past the right edge is cut there and ends the text.
            const int cw = std::min(SymbolWidth, w - x);
            const int sx = ActiveSkinRect.left + col * SymbolWidth, sy = ActiveSkinRect.top + row * SymbolHeight;
            c->CopyRect(TRect(x, 0, x + cw, SymbolHeight), ActivePicture->Canvas(), TRect(sx, sy, sx + cw, sy + SymbolHeight));
            if (cw < SymbolWidth)
                break;
        }
    }
    // The label is laid over the skin's own picture of that area, so that picture shows through
    // wherever the label has the transparent colour.
    if (Transparent && SD->FPicture) {
        TBitmap under;
        under.SetSize(w, h);
        CopyPart(under.Canvas(), 0, 0, SD->FPicture.get(), SkinRect);
        b.SetTransparentMode(tmFixed);
        b.SetTransparentColor(TransparentColor);
        b.SetTransparent(true);
        under.Canvas()->Draw(0, 0, &b);
        Cnvs->Draw(ObjectRect.left, ObjectRect.top, &under);
        return;
    }
    Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

TspSkinLabelObject::TspSkinLabelObject(TspFormSkinner* AParent, TspDataSkinObject* AData)
    : TspActiveSkinObject(AParent, AData)
{
    if (auto* d = dynamic_cast<TspDataSkinLabel*>(AData)) {
        FTextValue = d->TextValue;
        FontName = d->FontName;
        FontStyle = d->FontStyle;
        FontHeight = d->FontHeight;
        FontColor = d->FontColor;
        ActiveFontColor = d->ActiveFontColor;
        Alignment = d->Alignment;
    }
}

void TspSkinLabelObject::SetTextValue(const std::string& AValue, bool AUpDate)
{
    FTextValue = AValue;
    if (AUpDate)
        Parent->DrawSkinObject(this);
}

// Builds one complete look in B, picture and text, so that Draw can show it alone or blend two of
// them of equal size.
void TspSkinLabelObject::Image(TBitmap& B, TBitmap* Pic, const TRect& R, TColor Ink)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    B.SetSize(w, h);
    TCanvas* c = B.Canvas();
    CopyPart(c, 0, 0, Pic, R);
    c->Font()->SetName(FontName);
    c->Font()->SetStyle(FontStyle);
    c->Font()->SetHeight(FontHeight);
    c->Font()->SetColor(Ink);
    // A clear brush keeps the text from painting a box over the picture.
    c->Brush()->SetStyle(bsClear);
    const int tw = c->TextWidth(FTextValue), th = c->TextHeight(FTextValue);
    // In a width of 100, a text of 40 starts at 60 when right-justified and at 30 when centred. A
    // wider text gets a negative start there and is cut by the clip rectangle.
    const int x = Alignment == taRightJustify ? w - tw : Alignment == taCenter ? w / 2 - tw / 2 : 0;
    TRect clip(0, 0, w, h);
    c->TextRect(clip, x, h / 2 - th / 2, FTextValue);
}

void TspSkinLabelObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SkinLoaded() || Empty(ObjectRect))
        return;
    TBitmap b;
    // Blending is needed only between the two ends; once the morph has arrived, a single look is
    // enough.
    const bool morphing = EnableMorphing() && !FMorph.AtEnd(Active);
    if (!morphing) {
        if (!Active)
            Image(b, Picture, SkinRect, FontColor);
        else if (!Empty(ActiveSkinRect))
            Image(b, ActivePicture, ActiveSkinRect, ActiveFontColor);
        else if (ActiveFontColor != FontColor)
            Image(b, Picture, SkinRect, ActiveFontColor);
        else
            return;
        Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
        return;
    }
    // The normal image towards the active one by the morph factor.
    TBitmap active;
    Image(b, Picture, SkinRect, FontColor);
    // Without an active picture the active look is the normal picture with the text in
    // ActiveFontColor, so the blend changes just the text.
    if (!Empty(ActiveSkinRect))
        Image(active, ActivePicture, ActiveSkinRect, ActiveFontColor);
    else
        Image(active, Picture, SkinRect, ActiveFontColor);
    BlendLooks(Cnvs, &b, &active);
}

void TspSkinLabelObject::MouseEnter()
{
    // Set before ReDraw, because Draw and the morph take their direction from Active. The repaint
    // is skipped if the two looks would not differ.
    FMouseIn = Active = true;
    if (!Empty(ActiveSkinRect) || ActiveFontColor != FontColor)
        ReDraw();
    Parent->DoMouseEnterEvent(IDName);
}

void TspSkinLabelObject::MouseLeave()
{
    FMouseIn = Active = false;
    if (!Empty(ActiveSkinRect) || ActiveFontColor != FontColor)
        ReDraw();
    // Raised last, since the handler may free the form component and the label with it.
    Parent->DoMouseLeaveEvent(IDName);
}
