// One strip of the layered border and the mouse on it: the zone under the
// pointer, sizing the form from the border's edges and corners, dragging it
// by a full border's caption (with magnetic edges), double clicks, and the
// frame objects a full border draws into its top strip.
//
// Every sizing or drag step lets pending messages run so that the form and
// its border repaint in step; moves that arrive meanwhile are swallowed.
// The border may drop this window during such a step: the window then
// finds itself detached (FLayerBorder null) and stops.
#include "skin/forms/FormLayerBorder.h"
#include "platform/classes/LifeWatch.h"

#include "platform/user/User.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinData.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

// Pointer position in screen coordinates. The zero-initialised POINT means a failed GetCursorPos
// yields (0, 0).
TPoint CursorPos()
{
    POINT p{};
    GetCursorPos(&p);
    return TPoint(p.x, p.y);
}

// Window rectangle in screen coordinates. A null control, or one whose handle is not allocated
// yet, gives an all-zero rectangle, and asking does not touch Handle() in that case.
RECT WindowRectOf(TWinControl* C)
{
    RECT r{};
    if (C && C->HandleAllocated())
        GetWindowRect(C->Handle(), &r);
    return r;
}

bool In(const TRect& R, const TPoint& P) { return spforms::Inside(R, P); }

}  // namespace

// The window is created without an owner component, so no owner frees it; the border that made it
// has to. FForm is only referred to.
TspFormLayerWindow::TspFormLayerWindow(TspFormLayerBorder* AOwner, TCustomForm* AForm)
    : TForm(nullptr), FLayerBorder(AOwner), FForm(AForm)
{
    SetVisible(false);
    SetBorderStyle(bsNone);
    // A strip of a stay-on-top form must be topmost as well, or other windows could come between
    // the form and its frame.
    SetFormStyle(AForm && AForm->FormStyle() == fsStayOnTop ? fsStayOnTop : fsNormal);
}

// Replaces the class library's styles outright instead of adding to them: a bare popup has no
// system frame, and WS_EX_LAYERED is what allows per-pixel alpha.
void TspFormLayerWindow::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    Params.Style = WS_POPUP;
    // No task-bar button, never activated (not even when another window
    // goes away); a frame without a border rectangle lets the mouse through.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED;
    if (FLayerBorder && FLayerBorder->FData && spforms::Empty(FLayerBorder->FData->BorderRect))
        Params.ExStyle |= WS_EX_TRANSPARENT;
    // Without a parent or owner window the strip is a top-level window of its own, so it can lie
    // outside the form's rectangle.
    Params.WndParent = nullptr;
}

// False for a detached window and for a form that is rolled up, minimized or maximized, because in
// those states its size does not follow the mouse.
bool TspFormLayerWindow::CanSize()
{
    TspFormSkinner* S = FLayerBorder ? FLayerBorder->FSK : nullptr;
    return S && S->IsSizeAble() && !S->RollUpState() && S->WindowState() == wsNormal;
}

// Works in three stages: bring ActiveObject up to date, let a frame object under the pointer win
// over the sizing zones, then test the zones of this strip. The call therefore changes the
// border's state; callers read B->ActiveObject right after it and rely on it being fresh.
TspFormLayerBorderHit TspFormLayerWindow::HitTest(int X, int Y)
{
    TspFormLayerBorder* B = FLayerBorder;
    if (!B || !B->FData || !B->FSK || !FForm)
        return spflhNone;
    const TspDataSkinLayerFrame& d = *B->FData;
    TspFormSkinner* S = B->FSK;
    const TPoint P = CursorPos();
    const RECT fr = WindowRectOf(FForm);
    const RECT wr = WindowRectOf(this);
    const int L = fr.left, T = fr.top, W = fr.right - fr.left, H = fr.bottom - fr.top;
    // The caption is given in picture coordinates and grows with the form: with a ClRect 200 wide
    // and a form 500 wide its right edge moves 300 to the right. Its top is set HitTestSize below
    // the border's top, which leaves a band above the caption for sizing. Moved by the strip's
    // origin it becomes a screen rectangle comparable with P.
    TRect CX = d.CaptionRect;
    CX.right += W - d.ClRect.Width();
    CX.top = d.BorderRect.top + d.HitTestSize;
    CX = spforms::Moved(CX, wr.left, wr.top);

    if (d.FullBorder && BorderType == spflTop)
        B->TrackBorderObject(X, Y);
    else if (!d.FullBorder)
        B->ActiveObject = -1;
    // The index is checked against the list as it is now, since ActiveObject is kept between
    // calls. Any object other than a caption claims the pointer even on a form that cannot be
    // sized.
    if (B->ActiveObject != -1 && B->ActiveObject < static_cast<int>(S->ObjectList.size())) {
        if (!dynamic_cast<TspSkinCaptionObject*>(S->ObjectList[static_cast<std::size_t>(B->ActiveObject)].get()))
            return spflObject;
        return S->NCDraggAble ? spflCaption : spflhNone;
    }
    if (!CanSize())
        return spflhNone;
    const int HTS = d.HitTestSize;
    // The outer rectangle is the form's grown by the strip sizes. A form at left 100, 400 wide,
    // with side strips of 8 gives OL = 92 and OR = 508.
    const int OL = L - B->LeftSize, OT = T - B->TopSize, OR = L + W + B->RightSize, OB = T + H + B->BottomSize;
    switch (BorderType) {
    case spflLeft:
        return P.x >= OL ? spflhLeft : spflhNone;
    case spflRight:
        return P.x <= OR ? spflhRight : spflhNone;
    // Two corner boxes, the top edge between them, and the side pieces below the corners down to
    // the strip's bottom. With OL = 92, OR = 508 and corners 20 wide, the top edge zone runs from
    // 112 to 488 and is HitTestSize high. The caption rectangle is cut out of the corners and side
    // pieces, so that a press there is not taken for sizing.
    case spflTop: {
        const TRect TL(OL, OT, OL + B->HitTopLeftX, OT + B->HitTopLeftY);
        const TRect TR(OR - B->HitTopRightX, OT, OR, OT + B->HitTopRightY);
        const TRect TE(TL.right, TL.top, TR.left, TL.top + HTS);
        const TRect LE(TL.left, TL.bottom, TL.left + HTS, wr.bottom);
        const TRect RE(TR.left, TR.bottom, TR.right, wr.bottom);
        if (In(TL, P) && !In(CX, P))
            return spflhTopLeft;
        if (In(TE, P))
            return spflhTop;
        if (In(TR, P) && !In(CX, P))
            return spflhTopRight;
        if (In(LE, P) && !In(CX, P))
            return spflhLeft;
        if (In(RE, P) && !In(CX, P))
            return spflhRight;
        return spflhNone;
    }
    // Corners are measured up from the outer bottom, and the bottom edge zone is as high as the
    // left corner. The side pieces fill what the strip has above the corners, between the outer
    // edge and the form's own edge.
    case spflBottom: {
        const TRect BL(OL, OB - B->HitBottomLeftY, OL + B->HitBottomLeftX, OB);
        const TRect BR(OR - B->HitBottomRightX, OB - B->HitBottomRightY, OR, OB);
        const TRect BE(BL.right, BL.top, BR.left, OB);
        const TRect LE(OL, wr.top, L, BL.top);
        const TRect RE(L + W, wr.top, OR, BR.top);
        if (In(BL, P))
            return spflhBottomLeft;
        if (In(BE, P))
            return spflhBottom;
        if (In(BR, P))
            return spflhBottomRight;
        if (In(LE, P))
            return spflhLeft;
        if (In(RE, P))
            return spflhRight;
        return spflhNone;
    }
    }
    return spflhNone;
}

void TspFormLayerWindow::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    // Marks the window as in use, so that a border dropping it now detaches it and leaves the
    // freeing for later. The early returns below skip the matching decrement because by then the
    // object no longer exists.
    ++FBusy;
    // Detached windows (their border dropped them) only do the platform's work.
    TspFormLayerBorder* B = FForm ? FLayerBorder : nullptr;
    // False for a detached window, which switches off the handling of frame objects below.
    const bool full = B && B->FullBorder();
    bool inherited = true;
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        if (full)
            B->MouseTimer->SetEnabled(true);
        break;
    // The pointer is off the strip: polling stops, and the position (-1, -1) lies on no frame
    // object, so a highlighted one is let go.
    case CM_MOUSELEAVE:
        if (full) {
            B->MouseTimer->SetEnabled(false);
            B->TrackBorderObject(-1, -1);
        }
        break;
    // MA_NOACTIVATE keeps the strip from being activated while still letting the mouse press
    // through. The form is brought forward in its place.
    case WM_MOUSEACTIVATE:
        inherited = false;
        Message.Result = MA_NOACTIVATE;
        if (B && B->FData && B->FData->HitTestEnable) {
            if (!FForm->Active())
                FForm->Show();
            // Show runs the form's handlers, which may detach this strip, so the member is read
            // again instead of trusting B.
            if (FLayerBorder) {
                POINT p{};
                // The message carries no pointer position, hence the query and the conversion to
                // client coordinates that HitTest expects.
                GetCursorPos(&p);
                if (HandleAllocated())
                    ::ScreenToClient(Handle(), &p);
                FHitMode = HitTest(p.x, p.y);
            }
        }
        break;
    // Focus is not passed on to the class library; an inactive form is shown instead, so keyboard
    // input ends up there.
    case WM_SETFOCUS:
        inherited = false;
        if (B && !FForm->Active())
            FForm->Show();
        Message.Result = 1;
        break;
    case WM_LBUTTONDBLCLK:
        if (full) {
            // The coordinates are signed 16-bit halves: a low word of 0xFFFB means -5, which a
            // plain LOWORD would turn into 65531.
            const TPoint pt(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(Message.LParam))),
                            static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(Message.LParam))));
            DblClickCaption(pt.x, pt.y);
            if (watch.Gone())
                return;
            // The class library sees the double click after the state change, and inherited is
            // cleared below so that it does not get it twice.
            TForm::WndProc(Message);
            if (watch.Gone())
                return;
            // Forgets the pressed object, so the button's release is not delivered to it as a
            // captured one.
            if (FLayerBorder)
                FLayerBorder->MouseCaptureObject = -1;
            inherited = false;
        }
        break;
    default:
        break;
    }
    if (inherited)
        TForm::WndProc(Message);
    if (watch.Gone())
        return;
    --FBusy;
}

// Decides what a double click on a full border's top strip does. An object other than the caption
// swallows it, with the system menu button closing the form; the caption changes the window state
// or rolls the form up or down.
void TspFormLayerWindow::DblClickCaption(int X, int Y)
{
    TspFormLayerBorder* B = FLayerBorder;
    if (!B || !B->FSK)
        return;
    TspFormSkinner* S = B->FSK;
    // Has to run before obj is looked up, because HitTest is what refreshes ActiveObject.
    TspFormLayerBorderHit h = HitTest(X, Y);
    TspActiveSkinObject* obj = (B->ActiveObject >= 0 && B->ActiveObject < static_cast<int>(S->ObjectList.size()))
                                   ? S->ObjectList[static_cast<std::size_t>(B->ActiveObject)].get()
                                   : nullptr;
    // A quick button sits inside the caption object, so a double click on it must count as a click
    // on an object and leave the window state alone.
    if (h == spflCaption)
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(obj); c && c->ActiveQuickButton != -1)
            h = spflObject;
    MousePos1 = MousePos2;
    if (h == spflObject) {
        if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(obj); b && b->Command == cmSysMenu)
            FForm->Close();
        return;
    }
    if (h != spflCaption)
        return;
    const TWindowState st = S->WindowState();
    // The new state's handler may free the form component, and this strip with it.
    const TLifeWatch watch(this);
    // The order of the cases matters. A minimized sizeable form is restored; one that is neither
    // maximized nor rolled up and has the maximize icon is maximized. What remains toggles the
    // roll-up, for example a normal form without that icon or one already rolled up. The last case
    // restores a maximized form, unless MaxRollUpState asks for rolling up instead.
    if (S->Sizeable && st == wsMinimized) {
        S->SetWindowState(wsNormal);
    } else if (S->Sizeable && st != wsMaximized && !S->RollUpState() &&
               S->BorderIcons().Contains(spforms::biMaximize)) {
        S->SetWindowState(wsMaximized);
        // Ends a drag begun by the first press, which would otherwise go on moving the maximized
        // form with the next mouse move.
        if (!watch.Gone())
            FDown = false;
    } else if (!S->Sizeable || st != wsMaximized || S->MaxRollUpState) {
        S->SetRollUpState(!S->RollUpState());
    } else {
        S->SetWindowState(wsNormal);
        if (!watch.Gone())
            FDown = false;
    }
}

// Starts sizing or dragging, or hands the press to the frame object under the pointer. Several
// steps run foreign handlers, so FLayerBorder is tested again after them: null means the strip was
// detached and must stop.
void TspFormLayerWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TForm::MouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    TspFormLayerBorder* B = FLayerBorder;
    if (!B || !B->FSK || !B->FData)
        return;
    TspFormSkinner* S = B->FSK;
    if (S->SkinMenu && S->SkinMenu->Visible())
        S->SkinMenu->Hide();
    // A press on the border ends what the form's active control has open
    // (a drop-down list, a drag), as a press on the form's own frame would.
    if (FForm && FForm->ActiveControl()) {
        FForm->ActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
        if (!FLayerBorder)
            return;
    }
    const TspFormLayerBorderHit h = HitTest(X, Y);
    // A form that cannot be sized still takes presses on its caption and objects; other zones are
    // ignored.
    if (!B->FData->HitTestEnable || (!CanSize() && h != spflCaption && h != spflObject))
        return;
    FInProcessMessages = false;
    // Sizing and dragging need the left button on an edge, corner or caption. A maximized form
    // stays put, though its objects still receive the press below.
    FDown = Button == mbLeft && h != spflObject && h != spflhNone && S->WindowState() != wsMaximized;
    if (FDown) {
        // The zone pressed is the one sized, also when no hover came first.
        FHitMode = h;
        // With the capture, moves keep arriving when the pointer leaves the narrow strip, and so
        // does the release.
        SetMouseCapture(true);
    }
    // Equal positions make the first move's distance count from the point of the press.
    MousePos1 = MousePos2 = CursorPos();
    if (B->FData->FullBorder && B->ActiveObject >= 0 && B->ActiveObject < static_cast<int>(S->ObjectList.size())) {
        TspActiveSkinObject* o = S->ObjectList[static_cast<std::size_t>(B->ActiveObject)].get();
        o->MouseDown(X, Y, Button);
        if (!FLayerBorder)
            return;
        // A press on a quick button inside the caption must not drag the form along.
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o); c && c->ActiveQuickButton != -1)
            FDown = false;
        // Remembered so that MouseUp can release this object even if the pointer has left it by
        // then.
        B->MouseCaptureObject = B->ActiveObject;
        if (S->FLayerManager && S->FLayerManager->IsVisible && FForm->FormStyle() == fsStayOnTop)
            S->FLayerManager->Update();
    }
}

// Ends sizing, dragging and an object's press. The strip's own state is reset before the objects
// are told, since their handlers may change the form or drop this window.
void TspFormLayerWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TForm::MouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    if (MouseCapture())
        SetMouseCapture(false);
    TspFormLayerBorder* B = FLayerBorder;
    FDown = FInProcessMessages = false;
    MousePos1 = MousePos2 = TPoint(0, 0);
    if (!B || !B->FSK)
        return;
    TspFormSkinner* S = B->FSK;
    S->FBorderLayerChangeSize = false;
    const int n = static_cast<int>(S->ObjectList.size());
    const bool full = B->FullBorder();
    // The pressed object is released first if the pointer has moved off it. Pressed on object 2
    // and released over 5, both get MouseUp; pressed and released on 2, this test fails and the
    // call below delivers it once.
    if (full && B->MouseCaptureObject != -1 && B->MouseCaptureObject != B->ActiveObject && B->MouseCaptureObject < n)
        S->ObjectList[static_cast<std::size_t>(B->MouseCaptureObject)]->MouseUp(X, Y, Button);
    if (!FLayerBorder)
        return;
    B->MouseCaptureObject = -1;
    if (B->FData && B->FData->HitTestEnable && (CanSize() || FHitMode == spflCaption || FHitMode == spflObject) &&
        full && B->ActiveObject >= 0 && B->ActiveObject < n)
        S->ObjectList[static_cast<std::size_t>(B->ActiveObject)]->MouseUp(X, Y, Button);
}

void TspFormLayerWindow::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FInProcessMessages) {
        // A move out of an earlier step's message processing.
        FInProcessMessages = false;
        MousePos1 = MousePos2;
        return;
    }
    TForm::MouseMove(Shift, X, Y);
    TspFormLayerBorder* B = FLayerBorder;
    if (!B || !B->FSK || !B->FData || !B->FData->HitTestEnable)
        return;
    TspFormSkinner* S = B->FSK;
    // Distances are taken from the screen position, because the strip moves along with the form
    // and X, Y would change under a pointer at rest.
    MousePos2 = CursorPos();
    const int dX = MousePos2.x - MousePos1.x, dY = MousePos2.y - MousePos1.y;
    if (FDown) {
        // Set while a border drag is under way and cleared by hovering or by MouseUp, so the form
        // component can tell this resizing from others.
        S->FBorderLayerChangeSize = true;
        SizeOrDrag(dX, dY);
        if (!FLayerBorder)
            return;
    } else {
        S->FBorderLayerChangeSize = false;
        // No button is held: the zone found here picks the cursor and stays the mode SizeOrDrag
        // uses until MouseDown or the next hover replaces it.
        FHitMode = HitTest(X, Y);
        TCursor c = crDefault;
        switch (FHitMode) {
        case spflhLeft:
        case spflhRight: c = crSizeWE; break;
        case spflhTop:
        case spflhBottom: c = crSizeNS; break;
        case spflhTopLeft:
        case spflhBottomRight: c = crSizeNWSE; break;
        case spflhTopRight:
        case spflhBottomLeft: c = crSizeNESW; break;
        default: break;
        }
        SetCursor(c);
        if (B->FullBorder() && B->ActiveObject >= 0 && B->ActiveObject < static_cast<int>(S->ObjectList.size()))
            S->ObjectList[static_cast<std::size_t>(B->ActiveObject)]->MouseMove(X, Y);
    }
    MousePos1 = MousePos2;
}

// The flag tells a MouseMove delivered from inside this message loop that a step is still running,
// which keeps steps from nesting.
void TspFormLayerWindow::RunPending()
{
    FInProcessMessages = true;
    if (Application)
        Application->ProcessMessages();
    FInProcessMessages = false;
}

// One sizing step. MoveBorderFirst is used when the top edge moves down: the border goes ahead to
// the new place before the form shrinks away from it.
void TspFormLayerWindow::Apply(int L, int T, int W, int H, bool MoveBorderFirst, int BorderL, int BorderT)
{
    // The form outlives this step even when the border drops this window.
    TCustomForm* form = FForm;
    // Finishes painting that is already due, children included, before the size changes; it does
    // not invalidate anything itself.
    if (form->HandleAllocated())
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (MoveBorderFirst)
        FLayerBorder->MoveWithForm2(BorderL, BorderT);
    const int oldH = form->Height();
    form->SetBounds(L, T, W, H);
    // An unchanged height means the form did not take the new size. The border was moved in
    // advance, so it is set back to where the form stands.
    if (MoveBorderFirst && FLayerBorder && form->Height() == oldH)
        FLayerBorder->MoveWithForm();
    // The distance has been used up; the next move counts from here.
    MousePos1 = MousePos2;
    RunPending();
}

// Turns the pointer's distance into new bounds, depending on FHitMode. The form's rectangle is
// read afresh at every step, so a size the form corrected does not build up an error.
void TspFormLayerWindow::SizeOrDrag(int dX, int dY)
{
    TspFormLayerBorder* B = FLayerBorder;
    TspFormSkinner* S = B->FSK;
    const RECT fr = WindowRectOf(FForm);
    const int L = fr.left, T = fr.top, W = fr.right - fr.left, H = fr.bottom - fr.top;
    const TPoint P = MousePos2;
    const int OL = L - B->LeftSize, OT = T - B->TopSize, OR = L + W + B->RightSize, OB = T + H + B->BottomSize;
    const int HTS = B->FData->HitTestSize;
    // The maximum is applied last and wins if the two limits contradict each other.
    auto clampW = [&](int v) { return std::min(std::max(v, S->GetMinWidth()), S->GetMaxWidth()); };
    auto clampH = [&](int v) { return std::min(std::max(v, S->GetMinHeight()), S->GetMaxHeight()); };
    // Growth counts only while the pointer is near the outer edge it pulls;
    // a move inward always counts. Left and top edges grow by negative moves.
    const bool leftEdge = FHitMode == spflhLeft || FHitMode == spflhTopLeft || FHitMode == spflhBottomLeft;
    const bool topEdge = FHitMode == spflhTop || FHitMode == spflhTopLeft || FHitMode == spflhTopRight;
    // Example: with OL = 92 and HTS = 5, a move of -3 on the left edge counts only at x <= 97,
    // while +3 counts anywhere. After the form has stopped at its minimum the pointer may be far
    // inside; moving back out then does not widen the form until the pointer reaches the edge.
    auto guardX = [&](int d) { return leftEdge ? (d >= 0 || P.x <= OL + HTS) : (d <= 0 || P.x >= OR - HTS); };
    auto guardY = [&](int d) { return topEdge ? (d >= 0 || P.y <= OT + HTS) : (d <= 0 || P.y >= OB - HTS); };
    switch (FHitMode) {
    case spflhLeft: {
        if (dX == 0 || !guardX(dX))
            return;
        const int nw = clampW(W - dX);
        // The right edge has to stay where it is. With L = 100, W = 300, a minimum of 200 and dX =
        // 150, the width is held at 200 and the right edge would jump from 400 to 450, so the step
        // is dropped.
        if (nw == W || L + dX + nw != L + W)
            return;
        Apply(L + dX, T, nw, H, false, 0, 0);
        return;
    }
    case spflhRight: {
        if (dX == 0 || !guardX(dX))
            return;
        // The left edge is fixed here, so a limited width can still be applied: the form stops
        // exactly at its minimum or maximum.
        const int nw = clampW(W + dX);
        if (nw == W)
            return;
        Apply(L, T, nw, H, false, 0, 0);
        return;
    }
    case spflhTop: {
        if (dY == 0 || !guardY(dY))
            return;
        // The same rule as for the left edge, turned upright: if a limit would shift the bottom
        // edge, nothing is done.
        const int nh = clampH(H - dY);
        if (nh == H || T + dY + nh != T + H)
            return;
        Apply(L, T + dY, W, nh, dY > 0, L, T + dY);
        return;
    }
    case spflhBottom: {
        if (dY == 0 || !guardY(dY))
            return;
        const int nh = clampH(H + dY);
        if (nh == H)
            return;
        Apply(L, T, W, nh, false, 0, 0);
        return;
    }
    case spflhTopLeft:
    case spflhTopRight:
    case spflhBottomLeft:
    case spflhBottomRight: {
        // Each direction is judged by itself: one that fails its guard is dropped.
        int x = guardX(dX) ? dX : 0, y = guardY(dY) ? dY : 0;
        if (x == 0 && y == 0)
            return;
        const bool left = FHitMode == spflhTopLeft || FHitMode == spflhBottomLeft;
        const bool top = FHitMode == spflhTopLeft || FHitMode == spflhTopRight;
        // A direction without movement keeps its size unlimited by the clamps, so sizing one way
        // does not alter the other.
        const int nw = x == 0 ? W : clampW(left ? W - x : W + x);
        const int nh = y == 0 ? H : clampH(top ? H - y : H + y);
        // If a limit breaks the fixed opposite edge in one direction, the whole diagonal step is
        // dropped, the other direction included.
        if (left && L + x + nw != L + W)
            return;
        if (top && T + y + nh != T + H)
            return;
        if (nw == W && nh == H)
            return;
        const int nl = left ? L + x : L, nt = top ? T + y : T;
        Apply(nl, nt, nw, nh, top && y > 0, nl, nt);
        return;
    }
    case spflCaption: {
        int NL = L + dX, NT = T + dY;
        bool move = true;
        if (S->Magnetic && (dX != 0 || dY != 0)) {
            const int ul = NL, ut = NT;
            // May shift NL and NT to line the form up with an edge. A form shown without its full
            // border is measured by its rolled-up height, since that is what is on screen.
            S->MagneticSnap(NL, NT, W, S->LayeredFullBorderSuppressed() ? B->FData->RollUpFormHeight : H);
            MousePos1 = MousePos2;
            const bool unchanged = NL == ul && NT == ut;
            const bool further = (dX > 0 && NL > ul) || (dX < 0 && NL < ul) || (dY > 0 && NT > ut) || (dY < 0 && NT < ut);
            // A snap counts if it carries the form further the way it is being dragged. Dragged
            // from 100 to 104 and snapped to 110 it moves; snapped back to 100 it stays where it
            // is.
            move = unchanged || further;
        }
        // Set before the form moves, not just around the message loop, so that moves arriving from
        // within SetBounds are recognised too.
        FInProcessMessages = true;
        if (move) {
            // Moving down, the border leads and the form follows, as in Apply.
            if (dY > 0)
                B->MoveWithForm2(NL, NT);
            TCustomForm* form = FForm;
            form->SetBounds(NL, NT, W, H);
        }
        // Lines the border up with where the form really ended, also when the move was refused or
        // altered by its handlers.
        if (FLayerBorder)
            FLayerBorder->MoveWithForm();
        if (Application)
            Application->ProcessMessages();
        FInProcessMessages = false;
        MousePos1 = MousePos2;
        return;
    }
    default:
        return;
    }
}
