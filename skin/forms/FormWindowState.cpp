// The component's own window states: size limits, maximizing into the work
// area, minimized slots along the bottom, roll-up to the caption, the first
// placement and magnetic edges.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "skin/forms/FormLayerBorder.h"

#include "platform/user/User.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinData.h"

#include <cstdlib>

using spforms::Empty;

namespace {

// The rectangle starts out as the primary screen's size. The form's handle is used only if it
// already exists, and a form without one is measured against the primary monitor.
TRect MonitorArea(TCustomForm* Form, bool WorkArea)
{
    TRect r(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (Form->HandleAllocated())
        GetMonitorArea(Form->Handle(), WorkArea, r);
    else
        GetPrimaryArea(WorkArea, r);
    return r;
}

}  // namespace

// With FSupportNCArea, MinWidth is a floor under the skin's own minimum; without it, MinWidth caps
// the picture width. A 200 pixel picture and a MinWidth of 150 give 150 in the second case, but
// 200 in the first if FormMinWidth is 0.
int TspFormSkinner::GetMinWidth()
{
    if (FSupportNCArea) {
        if (!FSkinSupport)
            return MinWidth > 0 ? MinWidth : 130;
        const int pw = FSD->FPicture ? FSD->FPicture->Width() : 0;
        if (pw < MinWidth && FWindowState != wsMinimized)
            return MinWidth;
        // A minimized form ignores MinWidth so that it can shrink to its slot. With FormMinWidth
        // 120 and MinWidth 150 the result is 150 normally and 120 when minimized.
        if (FSD->FormMinWidth > 0)
            return (FSD->FormMinWidth >= MinWidth || FWindowState == wsMinimized) ? FSD->FormMinWidth : MinWidth;
        return pw;
    }
    if (!FSkinSupport)
        return 0;
    const int pw = FSD->FPicture ? FSD->FPicture->Width() : 0;
    return MinWidth == 0 ? pw : std::min(pw, MinWidth);
}

int TspFormSkinner::GetMinHeight()
{
    // MinHeight counts only while the form is neither rolled up nor minimized. SetRollUpState and
    // ApplyWindowState therefore set their state first and then ask here for the reduced height.
    const bool c = !FRollUpState && FWindowState != wsMinimized;
    if (FSupportNCArea) {
        if (!FSkinSupport) {
            const int d = DefCaptionHeight() + 6;
            return (d < MinHeight && c) ? MinHeight : d;
        }
        if (FullBorderSkin()) {
            // The strips draw the caption: the form itself may be very low.
            const int ph = FSD->FPicture ? FSD->FPicture->Height() : 0;
            return (ph - FSD->ClRect.Height() < MinHeight && c) ? MinHeight : 10;
        }
        if (FSD->FormMinHeight == 0) {
            const int ph = FSD->FPicture ? FSD->FPicture->Height() : 0;
            // Picture height less client height is what the frame itself takes: a picture of 120
            // with a client rectangle of 80 leaves 40, raised to MinHeight if that is larger and
            // applies.
            const int d = ph - FSD->ClRect.Height();
            return (d < MinHeight && c) ? MinHeight : d;
        }
        return (FSD->FormMinHeight >= MinHeight || !c) ? FSD->FormMinHeight : MinHeight;
    }
    if (!FSkinSupport)
        return 0;
    const int ph = FSD->FPicture ? FSD->FPicture->Height() : 0;
    return MinHeight == 0 ? ph : std::min(ph, MinHeight);
}

int TspFormSkinner::GetMaxWidth()
{
    // Zero means no limit of its own: the monitor decides, with its work area or, under
    // MaximizeOnFullScreen, its whole surface.
    return MaxWidth != 0 ? MaxWidth : MonitorArea(FForm, !MaximizeOnFullScreen).Width();
}

int TspFormSkinner::GetMaxHeight()
{
    return MaxHeight != 0 ? MaxHeight : MonitorArea(FForm, !MaximizeOnFullScreen).Height();
}

bool TspFormSkinner::IsSizeAble() const
{
    return Sizeable || FForm->BorderStyle() == bsSizeable || FForm->BorderStyle() == bsSizeToolWin;
}

bool TspFormSkinner::IsRollUpObjectVisible(bool ARollUp) const
{
    // With FSupportNCArea, objects flagged for the roll-up are not shown at all. Otherwise an
    // object shows only in the state its flag names, so the two sets swap when the form rolls up.
    return FSupportNCArea ? !ARollUp : ARollUp == FRollUpState;
}

void TspFormSkinner::SetWindowState(TWindowState Value)
{
    // The request is recorded even while designing or loading, when nothing is applied. Afterwards
    // it is brought in line with FWindowState, which can differ: minimizing the main form leaves
    // FWindowState as it was, so the request falls back to that state.
    FWindowStateInit = Value;
    if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading))
        return;
    // The new state's handler (OnMinimize, OnMaximize, OnRestore, a roll-up
    // undone first) may free this component.
    const TLifeWatch watch(this);
    ApplyWindowState(Value);
    if (!watch.Gone())
        FWindowStateInit = FWindowState;
}

void TspFormSkinner::ApplyWindowState(TWindowState Value)
{
    if (Value == FWindowState)
        return;
    const TWindowState previous = FWindowState;
    // When the platform does the minimizing, FWindowState keeps its previous value; only a
    // minimize into one of the component's own slots, or one without FSupportNCArea, is recorded
    // as wsMinimized here.
    const bool platformMinimize = Value == wsMinimized && (Application->MainForm() == FForm || MinimizeDefault);
    if (!platformMinimize)
        FWindowState = Value;
    switch (Value) {
    case wsNormal:
        // A roll-up made while maximized is undone before the old bounds return; one that was
        // there before maximizing stays. The watch is needed because DoRestore would otherwise run
        // on a freed component.
        if (previous == wsMaximized && FRollUpState && !FRollUpBeforeMaximize) {
            const TLifeWatch watch(this);
            SetRollUpState(false);
            if (watch.Gone())
                return;
        }
        FRollUpBeforeMaximize = false;
        DoRestore();
        break;
    case wsMinimized: DoMinimize(); break;
    case wsMaximized:
        FRollUpBeforeMaximize = FRollUpState;
        DoMaximize();
        break;
    }
}

// A new size lays the frame out anew, raising OnChangeClientRect, whose
// handler may free this component: each step below asks after a new size.
void TspFormSkinner::DoMinimize()
{
    const TLifeWatch watch(this);
    if (Application->MainForm() == FForm || !FSupportNCArea) {
        if (FSupportNCArea && Application->MainFormOnTaskBar() && BorderShown())
            FBorderLayer->Hide();
        Application->Minimize();
    } else if (MinimizeDefault) {
        FForm->SetWindowState(wsMinimized);
    } else {
        // Bounds are saved only when none are held. A form going from maximized to minimized thus
        // keeps its normal bounds, not the maximized ones, until DoRestore uses and clears them.
        if (Empty(OldBoundsRect))
            OldBoundsRect = FForm->BoundsRect();
        TPoint p;
        GetMinimizedPosition(p);
        if (BorderShown() && FBorderLayer->FullBorder()) {
            // The strips stand alone at the slot, the form cut to the roll-up height.
            const TspFormLayerBorder& b = *FBorderLayer;
            // For a full border skin the minimized GetMinHeight is 10, so a first-row slot lies 10
            // above the work area's bottom. Adding 10 returns to that bottom, from which the
            // bottom strip and the roll-up height are then taken off.
            FForm->SetBounds(p.x + b.LeftSize, p.y - b.BottomSize + 10 - b.FData->RollUpFormHeight, GetMinWidth(),
                             GetMinHeight());
        } else {
            FForm->SetBounds(p.x, p.y, GetMinWidth(), GetMinHeight());
        }
    }
    if (watch.Gone())
        return;
    if (FForm->FormStyle() == fsMDIChild)
        MDIChildMinimized();
    if (watch.Gone())
        return;
    RaiseEvent(this, OnMinimize, this);
}

void TspFormSkinner::GetMinimizedPosition(TPoint& P)
{
    if (FForm->FormStyle() == fsMDIChild) {
        P = MDIMinimizedPosition();
        return;
    }
    // Slots run from the bottom left to the right, then upwards row by row. In a 1000 by 700 area
    // with slots of 200 by 30, five fit at y 670 and the sixth starts at x 0, y 640. A size of at
    // least 1 keeps the steps from being zero.
    const int w = std::max(GetMinWidth(), 1), h = std::max(GetMinHeight(), 1);
    const TRect area = MonitorArea(FForm, true);
    auto occupied = [&](int x, int y) {
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            // Hidden forms hold no slot, and neither does the main form, which is minimized with
            // the application.
            if (f == FForm || f == Application->MainForm() || !f->Visible())
                continue;
            if (f->Left() == x && f->Top() == y)
                return true;
        }
        return false;
    };
    // Slots advance by at least one pixel, so the search always ends.
    int x = area.left, y = area.bottom - h;
    while (occupied(x, y)) {
        x += w;
        if (x + w > area.right) {
            x = area.left;
            y -= h;
        }
        // With every slot taken, the search gives up and reuses the first one, so forms may then
        // overlap.
        if (y < area.top) {
            x = area.left;
            y = area.bottom - h;
            break;
        }
    }
    P = TPoint(x, y);
}

void TspFormSkinner::DoMaximize()
{
    if (!FSupportNCArea)
        FIsDragging = false;
    if (Empty(OldBoundsRect))
        OldBoundsRect = FForm->BoundsRect();
    const TLifeWatch watch(this);
    if (FForm->FormStyle() == fsMDIChild) {
        MDIChildMaximize();
        if (watch.Gone())
            return;
        ShowStatusBarGrip(false);
        RaiseEvent(this, OnMaximize, this);
        return;
    }
    TRect r = MonitorArea(FForm, !MaximizeOnFullScreen);
    if (!MaximizeOnFullScreen) {
        const TRect whole = MonitorArea(FForm, false);
        // A work area equal to the whole primary screen is shrunk by a pixel on each side, since
        // Windows can take a window covering it all for a full-screen one. A 1920 by 1080 screen
        // gives 1, 1, 1919, 1079.
        if (r == whole && whole == TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)))
            r = TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
    if (FullBorderShown()) {
        // The strips stay on the screen around the maximized form.
        const TspFormLayerBorder& b = *FBorderLayer;
        // The form gives up the room of the strips. In an area of 1920 by 1040 with strips of 8
        // left, right and bottom and 30 on top, it goes to 8, 30 with a size of 1904 by 1002.
        FForm->SetBounds(r.left + b.LeftSize, r.top + b.TopSize, r.Width() - b.LeftSize - b.RightSize,
                         r.Height() - b.TopSize - b.BottomSize);
    } else {
        FForm->SetBounds(r.left, r.top, r.Width(), r.Height());
    }
    if (watch.Gone())
        return;
    ShowStatusBarGrip(false);
    // A partial border is not shown on a maximized form.
    if (BorderShown() && !FBorderLayer->FullBorder())
        FBorderLayer->Hide();
    RaiseEvent(this, OnMaximize, this);
}

void TspFormSkinner::DoRestore()
{
    const TLifeWatch watch(this);
    MaxRollUpState = false;
    // A border hidden while minimized or maximized comes back with the form.
    if (LayeredBorderEnabled() && !BorderShown())
        FollowFormWithBorder();
    if (!Empty(OldBoundsRect)) {
        const int w = FormWidth(), h = FormHeight();
        // Only the first restore with saved bounds goes through PositionInMonitor; later ones
        // return to the saved corner. The saved size is used either way.
        if (FSupportNCArea && FStartShow) {
            FStartShow = false;
            const TPoint p = GetPositionInMonitor(OldBoundsRect.left, OldBoundsRect.top, OldBoundsRect.Width(),
                                                  OldBoundsRect.Height());
            FForm->SetBounds(p.x, p.y, OldBoundsRect.Width(), OldBoundsRect.Height());
        } else {
            // The border goes to its place first, so that it never trails the form.
            if (FSupportNCArea && BorderShown())
                FBorderLayer->SetBoundsWithForm3(OldBoundsRect.left, OldBoundsRect.top, OldBoundsRect.Width(),
                                                 OldBoundsRect.Height());
            FForm->SetBounds(OldBoundsRect.left, OldBoundsRect.top, OldBoundsRect.Width(), OldBoundsRect.Height());
        }
        if (watch.Gone())
            return;
        MouseTimer->SetEnabled(FForm->HandleAllocated());
        // If the size is the same as before SetBounds, no size change has taken place to lay the
        // frame out, so one is prompted here.
        if (FSupportNCArea && w == FormWidth() && h == FormHeight())
            NudgeFormWidth();
        if (watch.Gone())
            return;
        if (FSupportNCArea)
            FForm->Repaint();
        if (watch.Gone())
            return;
        // Cleared only after its last use: an empty rectangle is what lets the next minimize or
        // maximize save fresh bounds.
        OldBoundsRect = TRect();
    }
    if (FForm->FormStyle() == fsMDIChild)
        MDIChildRestored();
    if (watch.Gone())
        return;
    ShowStatusBarGrip(true);
    RaiseEvent(this, OnRestore, this);
}

void TspFormSkinner::SetRollUpState(bool Value)
{
    if (!FSkinSupport && !FSupportNCArea)
        return;
    if (!FBorderIcons.Contains(spforms::biRollUp))
        return;
    // A form rolled up before it was maximized stays rolled up until restored. MaxRollUpState
    // marks a roll-up made while maximized, which may be undone there.
    if (FRollUpState && FWindowStateInit == wsMaximized && !MaxRollUpState)
        return;
    if (FWindowState == wsMinimized || Value == FRollUpState)
        return;
    if (FWindowStateInit == wsMaximized)
        MaxRollUpState = Value;
    FRollUpState = Value;
    // A new height lays the frame out (OnChangeClientRect) and the pointer
    // leaves the objects (OnMouseLeaveEvent): either handler may free this.
    const TLifeWatch watch(this);
    if (FSupportNCArea) {
        if (Value) {
            OldHeight = FormHeight();
            // A full border follows size changes only: one is made to happen.
            if (FullBorderShown() && FormHeight() == GetMinHeight()) {
                FForm->SetHeight(GetMinHeight() + 1);
                if (watch.Gone())
                    return;
                // Read again after the extra pixel, so unrolling by OldHeight returns to a height
                // above the minimum.
                OldHeight = FormHeight();
            }
            FForm->SetHeight(GetMinHeight());
        } else if (ClientHeight != 0) {
            // A set ClientHeight takes precedence over the height remembered at roll-up.
            FForm->SetClientHeight(ClientHeight);
        } else {
            FForm->SetHeight(OldHeight);
        }
    } else if (!FSD || !FSD->FRollUpPicture || FSD->FRollUpPicture->Empty()) {
        // Without a roll-up picture there is nothing to shape the form by, so the state falls back
        // to unrolled.
        FRollUpState = false;
    } else if (Value) {
        OldHeight = FormHeight();
        TrackActiveObject(-1, -1, false);
        if (watch.Gone())
            return;
        StopTimers();
        if (VisibleControls.empty())
            for (int i = 0; i < FForm->ControlCount(); ++i)
                if (FForm->Controls(i)->Visible()) {
                    // Only controls visible now are remembered, so those already hidden stay
                    // hidden after unrolling. A list still filled from an earlier roll-up is left
                    // as it is.
                    VisibleControls.push_back(FForm->Controls(i));
                    FForm->Controls(i)->SetVisible(false);
                }
        ShapeClientRollUp();
        if (watch.Gone())
            return;
        FForm->Repaint();
        if (watch.Gone())
            return;
        MouseTimer->SetEnabled(FForm->HandleAllocated());
    } else {
        TrackActiveObject(-1, -1, false);
        if (watch.Gone())
            return;
        StopTimers();
        ShowRolledUpControls();
        if (SkinHasFramePoints())
            FForm->SetHeight(OldHeight);
        if (watch.Gone())
            return;
        FitClientToSkin();
        if (watch.Gone())
            return;
        MouseTimer->SetEnabled(FForm->HandleAllocated());
    }
    if (watch.Gone())
        return;
    RaiseEvent(this, OnChangeRollUpState, this);
}

void TspFormSkinner::ShapeClientRollUp()
{
    TBitmap* pic = FSD->FRollUpPicture.get();
    if (FSD->RollUpLeftPoint.x < FSD->RollUpRightPoint.x) {
        // The rolled-up form keeps its width; the picture stretches between its two points.
        PlaceRollUpObjects(FormWidth() - pic->Width());
        FForm->SetHeight(pic->Height());
    } else {
        PlaceRollUpObjects(0);
        FForm->SetBounds(FForm->Left(), FForm->Top(), pic->Width(), pic->Height());
    }
    UpdateRollUpRegion();
}

void TspFormSkinner::ShowRolledUpControls()
{
    for (TControl* c : VisibleControls)
        c->SetVisible(true);
    VisibleControls.clear();
}

void TspFormSkinner::DropClientRollUp()
{
    // Sets the state directly, without the checks of SetRollUpState and without raising
    // OnChangeRollUpState. An OldHeight of zero means there is no height to return to.
    FRollUpState = false;
    MaxRollUpState = false;
    ShowRolledUpControls();
    if (OldHeight > 0)
        FForm->SetHeight(OldHeight);
}

void TspFormSkinner::PlaceRollUpObjects(int Offset)
{
    for (auto& o : ObjectList) {
        if (!o->RollUp)
            continue;
        // Each placement starts from SkinRect, so offsets never add up. With points at 50 and 150
        // and an offset of 100, an object at 160 to 180 moves to 260 to 280, one at 40 to 160
        // widens to 40 to 260, and one at 10 to 40 stays.
        TRect r = o->SkinRect;
        if (r.left >= FSD->RollUpRightPoint.x)
            OffsetRect(&r, Offset, 0);
        else if (r.left <= FSD->RollUpLeftPoint.x && r.right >= FSD->RollUpRightPoint.x)
            r.right += Offset;
        o->ObjectRect = r;
    }
}

TPoint TspFormSkinner::GetPositionInMonitor(int AX, int AY, int AW, int AH)
{
    if (PositionInMonitor == sppDefault)
        return TPoint(AX, AY);
    const TRect r = MonitorArea(FForm, PositionInMonitor == sppDesktopCenter);
    // Centring 800 by 600 in a 1920 by 1040 area gives 560, 220. A form larger than the area
    // starts outside its top left corner.
    return TPoint(r.left + r.Width() / 2 - AW / 2, r.top + r.Height() / 2 - AH / 2);
}

void TspFormSkinner::ApplyPositionInMonitor()
{
    if (PositionInMonitor == sppDefault)
        return;
    const TPoint p = GetPositionInMonitor(FForm->Left(), FForm->Top(), FormWidth(), FormHeight());
    FForm->SetBounds(p.x, p.y, FormWidth(), FormHeight());
}

void TspFormSkinner::MagneticSnap(int& AX, int& AY, int AW, int AH)
{
    // AX and AY are the proposed position and are corrected in place; the growth of AW and AH by
    // the border stays local.
    TRect r = MonitorArea(FForm, true);
    if (FForm->FormStyle() == fsMDIChild && Application->MainForm() && Application->MainForm()->HandleAllocated()) {
        // A child snaps to the free MDI area on the screen.
        POINT o{0, 0};
        ClientToScreen(Application->MainForm()->Handle(), &o);
        r = GetMDIClientRect();
        OffsetRect(&r, o.x, o.y);
    }
    // With a border around the form the outer rectangle snaps.
    int bl = 0, bt = 0, br = 0, bb0 = 0;
    if (LayeredBorderEnabled() && BorderShown() && FBorderLayer->FData &&
        (!Empty(FBorderLayer->FData->BorderRect) || FBorderLayer->FullBorder())) {
        bl = FBorderLayer->LeftSize;
        bt = FBorderLayer->TopSize;
        br = FBorderLayer->RightSize;
        bb0 = FBorderLayer->BottomSize;
    }
    AX -= bl;
    AY -= bt;
    AW += bl + br;
    AH += bt + bb0;
    const int s = MagneticSize;
    POINT cur;
    GetCursorPos(&cur);
    // One edge: caught within S pixels, held until the cursor has moved more
    // than S pixels from where the edge caught it.
    auto edge = [&](int& v, int target, bool near, bool& magnet, LONG cursor, LONG& catchAt) {
        // With S 10, target 0 and the cursor at 500, a proposed 6 is caught and becomes 0. At
        // cursor 505 it is held at 0; at 512 it is released to 12, the distance moved since the
        // catch.
        if (near && !magnet) {
            v = target;
            catchAt = cursor;
        } else if (magnet) {
            if (std::abs(cursor - catchAt) > s)
                v = cursor + target - catchAt;
            else
                v = target;
        }
        // Nearness comes from the proposed position, so the magnet lets go once that leaves the
        // range, even if this call still returned the target.
        magnet = near;
    };
    edge(AX, r.left, r.left - s < AX && AX < r.left + s, HMagnetized, cur.x, FOnMouseDownCoord.x);
    edge(AY, r.top, r.top - s < AY && AY < r.top + s, VMagnetized, cur.y, FOnMouseDownCoord.y);
    // Worked out after the left and top edges, so it judges the position they may have changed.
    // The right and bottom edges therefore have the last word when both sides are in reach.
    const bool rr = r.right - s < AX + AW && AX + AW < r.right + s;
    const bool bb = r.bottom - s < AY + AH && AY + AH < r.bottom + s;
    edge(AX, r.right - AW, rr, HMagnetized2, cur.x, FOnMouseDownCoord.x);
    edge(AY, r.bottom - AH, bb, VMagnetized2, cur.y, FOnMouseDownCoord.y);
    // Back from the outer rectangle to the form's own corner.
    AX += bl;
    AY += bt;
}

void TspFormSkinner::DoCaptionDblClick()
{
    // ActiveObject is -1 when no object is under the pointer, so it is checked before indexing the
    // list.
    if (ActiveObject < 0 || ActiveObject >= static_cast<int>(ObjectList.size()) || !NCDraggAble)
        return;
    if (!dynamic_cast<TspSkinCaptionObject*>(ObjectList[static_cast<std::size_t>(ActiveObject)].get()))
        return;
    // Unrolling comes first, whatever the form's size state. Otherwise a sizeable form switches
    // between normal and maximized, and a fixed one rolls up.
    if (FRollUpState)
        SetRollUpState(false);
    else if (Sizeable)
        SetWindowState(FWindowStateInit == wsNormal ? wsMaximized : wsNormal);
    else
        SetRollUpState(true);
}
