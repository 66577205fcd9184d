// The skinned form's window procedure: the step before the old procedure,
// the old procedure, and the step after it.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "skin/forms/FormLayerBorder.h"
#include "skin/forms/SkinMenus.h"

#include "platform/gdi/GdiObject.h"
#include "platform/user/User.h"
#include "skin/core/SkinMessages.h"

namespace {

// The eight sizing codes run without a gap from HTLEFT (10) to HTBOTTOMRIGHT (17), so one range
// test covers the four edges and four corners; HTCAPTION (2) and HTCLIENT (1) fall outside it.
bool IsSizingCode(LRESULT Code) { return Code >= HTLEFT && Code <= HTBOTTOMRIGHT; }

// Mouse points travel as two signed 16-bit halves: left of or above the
// form, under capture, they are negative.
TPoint PointOf(LPARAM L) { return TPoint(GET_X_LPARAM(L), GET_Y_LPARAM(L)); }

// GetObjectType answers 0 for a value that is no GDI handle, so a stray WParam gives false.
// Metafile DCs have types of their own and are turned down too.
bool IsDC(WPARAM W)
{
    const DWORD t = GetObjectType(reinterpret_cast<HGDIOBJ>(W));
    return t == OBJ_DC || t == OBJ_MEMDC;
}

}  // namespace

// Any handler the message reaches may free this component: the form's own
// (OnClose, OnResize, a release) beneath it, or one it raises itself
// (OnActivate, OnRestore, ...). After each, the procedure asks the chain
// whether it went (CallNext's answer, TWindowProcHook::Went) and returns at
// once when it did.
void TspFormSkinner::SkinFormWndProc(TMessage& Message)
{
    // A form on its way out only needs its own handling.
    if (FForm->ComponentState().Contains(csDestroying)) {
        // Timers stop and the MDI bookkeeping runs before the old procedure handles the
        // destruction.
        if (Message.Msg == WM_DESTROY) {
            StopTimers();
            MDIChildDestroyed();
        }
        (void)OldWindowProc.CallNext(Message);
        // The after steps are skipped here: a form being destroyed gets neither AfterOldProc nor
        // MDIAfterStep.
        return;
    }
    CloseMenusOnMessage(Message);
    // The order matters. The first Went() keeps the MDI step from running on a freed component,
    // and the second catches a component freed by a step that answered false. A true answer from
    // the step ends the message here, without the old procedure.
    if (TWindowProcHook::Went() || MDIWndProcStep(Message) || TWindowProcHook::Went())
        return;
    // A case clears this flag for one of two reasons: it has answered the message itself, or it
    // has already run the old procedure. Leaving it set in the second case would run the old
    // procedure twice for one message.
    bool callOld = true;
    // These copies are taken once, so the whole switch works with the settings the message arrived
    // under, even if a handler changes the fields meanwhile. AfterOldProc reads the fields afresh.
    const bool skinnable = FSkinnableForm;
    const bool nc = FSupportNCArea;
    const bool bsNoneStyle = FForm->BorderStyle() == bsNone;
    HWND wnd = FForm->HandleAllocated() ? FForm->Handle() : nullptr;
    // Answers whether this component is still there.
    auto old = [&] {
        // Cleared before the call, so the shared call after the switch is skipped. When the result
        // is false the caller must return without touching any member.
        callOld = false;
        return OldWindowProc.CallNext(Message);
    };

    switch (Message.Msg) {
    case WM_DESTROY:
        StopTimers();
        break;
    case WM_SIZE:
        // False means the component is gone. The flag goes by reference because the method itself
        // decides whether the old procedure runs inside it or is left to the shared call below.
        if (!HandleSize(Message, callOld))
            return;
        break;
    case WM_ACTIVATE:
        if (skinnable) {
            FIsDragging = false;
            // The old procedure runs first, so the objects and the frame are redrawn after the
            // form's own activation handling.
            if (!old())
                return;
            if (IsMaximizedMDIChild()) {
                // Its caption and buttons are drawn by the main form.
                UpdateActiveState(false);
            } else if (nc) {
                // The pointer leaves the objects: OnMouseLeaveEvent may free this.
                TrackActiveObject(-1, -1, false);
                // Asked at once, because the next line already works on members of this component.
                if (TWindowProcHook::Went())
                    return;
                ResetObjectStates();
                if (wnd)
                    SendMessage(wnd, WM_NCPAINT, 0, 0);
                UpdateActiveState(true);
            } else {
                FForm->Repaint();
            }
            // One check serves all three branches; UpdateActiveState ends by raising OnActivate or
            // OnDeActivate.
            if (TWindowProcHook::Went())
                return;
        }
        if (BorderShown())
            FBorderLayer->SetActive(GetFormActive(), true);
        break;
    case WM_SETTEXT:
        // Only the caption is repainted: the caption buttons keep what was
        // set on them by name. A maximized MDI child's caption is shown by
        // the main form, whose frame its MDI step repaints.
        if (skinnable) {
            // The window must hold its new text before the caption is repainted, or the old
            // caption would be drawn again.
            if (!old())
                return;
            if (IsMaximizedMDIChild())
                break;
            // A skin drawn in the client area shows the caption whatever the
            // border style (such forms are usually borderless).
            if (FSkinSupport && !nc) {
                UpdateCaptionObjectsText();
            } else if (!bsNoneStyle) {
                if (FSkinSupport)
                    UpDateFormNC();
                else if (wnd)
                    SendMessage(wnd, WM_NCPAINT, 0, 0);
            }
        }
        break;
    case WM_ERASEBKGND: {
        // An MDI main form's client window paints its own background.
        if (FForm->FormStyle() == fsMDIForm && !FClientInActiveDraw)
            break;
        callOld = false;
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        // FSD is read only while FSkinSupport is set; HandleSkinChange clears that flag before its
        // skin data changes. Within this branch a ribbon form's MDI background picture comes
        // first, then an index of -1 in BGPictureIndex selects PaintBG and any other index
        // PaintBG2.
        if (nc && FSkinSupport) {
            if (FUseRibbon && FSD->MDIBGPictureIndex != -1)
                PaintBG3(dc);
            else if (FSD->BGPictureIndex == -1)
                PaintBG(dc);
            else
                PaintBG2(dc);
        } else if (nc) {
            PaintBGDefault(dc);
        } else {
            Paint(dc);
        }
        // A nonzero result tells the system that the background is done, so it does not leave the
        // window marked for erasing.
        Message.Result = 1;
        break;
    }
    case WM_SHOWWINDOW:
        // The old procedure still runs after this, so placement, menu removal and fade preparation
        // are all done before the default handling of the showing.
        HandleShowWindow(Message);
        if (TWindowProcHook::Went())
            return;
        break;
    case WM_MOUSEACTIVATE:
        // A click into the main form's active child that is not marked
        // active yet: its frame shows the active look.
        if (skinnable && !FFormActive && FForm->FormStyle() == fsMDIChild && Application &&
            Application->MainForm() && Application->MainForm()->ActiveMDIChild() == FForm) {
            FFormActive = true;
            // A maximized child passes false: its caption is not drawn, only its state is updated,
            // as the main form shows it.
            UpdateActiveState(FWindowStateInit != wsMaximized);
            if (TWindowProcHook::Went())
                return;
        }
        break;
    case WM_TIMER:
        if (HandleFadeTimer(Message))
            callOld = false;
        break;
    case WM_SETCURSOR:
        if (nc && UseFormCursorInNCArea && skinnable) {
            // The cast to a signed 16-bit value keeps the negative codes negative: HTERROR is -2,
            // which LOWORD alone would turn into 65534.
            const LRESULT code = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(Message.LParam)));
            // The old procedure then picks the form's own cursor, as it would over the client
            // area: HTCAPTION (2) goes on as HTCLIENT (1). Sizing codes stay as they are to keep
            // their arrows, and the high word, the mouse message that caused this, is kept.
            if (code != HTCLIENT && !IsSizingCode(code))
                Message.LParam = MAKELPARAM(HTCLIENT, HIWORD(static_cast<DWORD_PTR>(Message.LParam)));
        }
        break;
    case WM_GETMINMAXINFO:
        if (skinnable) {
            // The limits are written into the caller's structure before the old procedure runs, so
            // that procedure sees them and can still adjust them.
            auto* mm = reinterpret_cast<MINMAXINFO*>(Message.LParam);
            mm->ptMinTrackSize = POINT{GetMinWidth(), GetMinHeight()};
            mm->ptMaxTrackSize = POINT{GetMaxWidth(), GetMaxHeight()};
            Message.Result = 0;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
        // With SWP_NOMOVE the x and y in the structure are not a new position, so the stored one
        // must stay.
        if (pos && !(pos->flags & SWP_NOMOVE)) {
            FFormLeft = pos->x;
            FFormTop = pos->y;
        }
        if (pos && (pos->flags & SWP_HIDEWINDOW))
            LayerWhileHidden();
        // While the form is being sized this copy is left to HandleSizing, which makes it after
        // each step.
        if (!FSizing && !FBorderLayerChangeSize) {
            FOldFormLeft = FFormLeft;
            FOldFormTop = FFormTop;
        }
        // Must come after the new position is stored above.
        FollowFormWithBorder();
        break;
    }
    case WM_DISPLAYCHANGE:
        // The display may have become smaller than the form: with a maximum width of 1280 and a
        // form 1600 wide, the nudge makes the platform ask for the frame sizes again.
        if (nc && !bsNoneStyle && (GetMaxWidth() < FormWidth() || GetMaxHeight() < FormHeight()))
            NudgeFormWidth();
        break;
    case WM_NCCALCSIZE:
        if (skinnable) {
            // The old procedure is kept out even when HandleNCCalcSize returns early. The
            // rectangle then stays as it came, which gives the client area the whole window.
            callOld = false;
            HandleNCCalcSize(Message);
        }
        break;
    case WM_NCHITTEST:
        if (HandleNCHitTest(Message))
            callOld = false;
        break;
    case WM_NCPAINT:
        if (skinnable) {
            // A skinnable form takes this message over in every case, so the system frame is not
            // drawn even when no branch below paints, as for a borderless form or while
            // FStopPainting is set.
            callOld = false;
            if (!bsNoneStyle) {
                if (nc && FSkinSupport && FullBorderSkin())
                    Message.Result = 1;  // the strips carry the frame
                else if (nc && FSkinSupport)
                    PaintNCSkin(nullptr, false);
                else if (nc && !FStopPainting)
                    PaintNCDefault(nullptr, false);
            }
        }
        break;
    case WM_NCACTIVATE:
        if (skinnable) {
            // HandleNCActivate calls the old procedure itself for the MDI forms that need it, so
            // the shared call must not follow.
            callOld = false;
            HandleNCActivate(Message);
            if (TWindowProcHook::Went())
                return;
        }
        break;
    case WM_SYNCPAINT:
        // A rolled-up form repaints its frame through its own WM_NCPAINT case and keeps the
        // message from the old procedure.
        if (skinnable && FRollUpState && nc) {
            callOld = false;
            if (wnd)
                SendMessage(wnd, WM_NCPAINT, 0, 0);
            Message.Result = 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command for itself, so they are masked off:
        // 0xF122 still compares equal to SC_RESTORE, 0xF120.
        if ((Message.WParam & 0xFFF0) == SC_RESTORE) {
            // Raised ahead of the old procedure, so the handler runs before the form is restored.
            if (OnRestore) {
                RaiseEvent(this, OnRestore, this);
                if (TWindowProcHook::Went())
                    return;
            }
            // The main form restored from the task bar: its border comes back with it.
            if (nc && LayeredBorderEnabled() && Application && Application->MainFormOnTaskBar() &&
                Application->MainForm() == FForm) {
                // The form has to be restored first; the border is then placed around its new
                // position.
                if (!old())
                    return;
                FollowFormWithBorder();
            }
        }
        if ((Message.WParam & 0xFFF0) == SC_KEYMENU && HandleKeyMenu())
            callOld = false;
        break;
    case WM_SIZING:
        if (!HandleSizing(Message, callOld))
            return;
        break;
    case WM_MOVING:
        if (skinnable) {
            // The rectangle is the proposed window position in screen coordinates, and whatever is
            // written back is where the window goes. A maximized form is pinned by handing back
            // its present bounds.
            auto* r = reinterpret_cast<RECT*>(Message.LParam);
            if (FWindowStateInit == wsMaximized) {
                *r = FForm->BoundsRect();
            } else if (Magnetic) {
                // The size is taken before the snap, so a snap moves the form without stretching
                // it: 5,7,405,307 snapped to 0,0 becomes 0,0,400,300.
                const int w = r->right - r->left, h = r->bottom - r->top;
                int x = r->left, y = r->top;
                MagneticSnap(x, y, w, h);
                *r = RECT{x, y, x + w, y + h};
            }
        }
        break;
    case WM_ENTERSIZEMOVE: {
        POINT p;
        GetCursorPos(&p);
        FOnMouseDownCoord = TPoint(p.x, p.y);
        if (nc && skinnable) {
            ResetObjectStates();
            // Hover tracking rests for the length of the drag; -1 in the object indexes means that
            // no object is hovered or holds the mouse.
            MouseTimer->SetEnabled(false);
            ActiveObject = -1;
            MouseCaptureObject = -1;
            // FSizeMove and FFullDrag together switch on the live path: HandleSizing then rebuilds
            // the frame at each step and HandleSize leaves that work out. The system's drag
            // setting is read once here and holds for the whole drag.
            FSizeMove = true;
            FFullDrag = FullDragEnabled();
        }
        break;
    }
    case WM_EXITSIZEMOVE:
        if (nc && skinnable) {
            // HandleSizing has already built the frame for the last size it saw, so another
            // rebuild is due only when the form ended at a different one.
            if (FSizing && (FFormWidth != FormWidth() || FFormHeight != FormHeight())) {
                FFormWidth = FormWidth();
                FFormHeight = FormHeight();
                UpdateSkinFrame(true);  // OnChangeClientRect may free this
                if (TWindowProcHook::Went())
                    return;
            }
            MouseTimer->SetEnabled(false);
            ActiveObject = OldActiveObject = MouseCaptureObject = -1;
            // The flags are cleared before the frame is repainted, so that paint already runs in
            // the normal state.
            FSizeMove = FSizing = false;
            if (FSkinSupport && wnd)
                SendMessage(wnd, WM_NCPAINT, 0, 0);
        }
        break;
    case WM_SKINBEFORECHANGE:
    case WM_SKINCHANGED:
        HandleSkinChange(Message);
        break;
    case WM_SKINDATAFREED:
        // A skin data let go earlier may have left its default look still to be applied.
        if (FForgottenSkinPending)
            ApplySkin();
        callOld = false;
        break;
    case WM_SKINRESSTRCHANGED:
        UpdateButtonHints();
        break;
    case WM_LAYEREDBORDERSCHANGED:
        // WParam names the skin data that changed, so news about a skin this form does not use is
        // passed over. The test of FSD keeps a null WParam from matching a form without skin data.
        if (FSD && Message.WParam == reinterpret_cast<WPARAM>(FSD))
            HandleLayeredBordersChanged();
        break;
    case WM_AEROBLURCHANGED:
        if (LayeredBorderEnabled() && BorderShown()) {
            FBorderLayer->Hide();
            FollowFormWithBorder();
        }
        break;
    case WM_SKINEFFECTSHOWBEGIN:
        FSmartEffectsShow = true;
        break;
    case WM_SKINEFFECTSHOWEND:
        HandleEffectShowEnd();
        break;
    case WM_SKINNABLEFORMCHANGED:
        // Only a form using this same skin data follows its setting; ribbon forms and MDI children
        // keep their own.
        if (!FUseRibbon && FSD && Message.WParam == reinterpret_cast<WPARAM>(FSD) && FForm->FormStyle() != fsMDIChild)
            SetSkinnableForm(FSD->SkinnableForm());
        break;
    case WM_SKINQUERYFRAME:
        // The old procedure must not run afterwards, as it could overwrite the answer.
        callOld = false;
        Message.Result = (skinnable || !FIsVistaOS) ? 0x3235 : 0x3234;
        break;
    case WM_SKINPAINTFRAME:
    case WM_SKINPAINTFRAMEEX:
        // The extended message counts only when its LParam is 16802; with any other value it goes
        // on to the old procedure.
        if (skinnable && (Message.Msg == WM_SKINPAINTFRAME || Message.LParam == 16802)) {
            callOld = false;
            // A WParam that the GDI handle registry does not know as a DC is refused.
            if (IsDC(Message.WParam) && nc && !bsNoneStyle) {
                HDC dc = reinterpret_cast<HDC>(Message.WParam);
                if (FSkinSupport)
                    PaintNCSkin(dc, true);
                else if (!FStopPainting)
                    PaintNCDefault(dc, true);
            }
            // The answer is given even when nothing was painted, as with a refused DC or a
            // borderless form.
            Message.Result = Message.Msg == WM_SKINPAINTFRAME ? 12851 : 16802;
        }
        break;
    case WM_SKINMENUCLOSE:
        SkinMenuClose();
        break;
    case WM_RESTOREFROMTRAY:
        HandleRestoreFromTray();
        break;

    default:
        break;
    }
    // What the step ran (a skin change, painting) may have raised a handler.
    if (TWindowProcHook::Went())
        return;
    // Mouse moves, presses and releases have no case above, so they arrive here with the flag
    // still set: the form handles them first and the skin objects afterwards, in AfterOldProc.
    if (callOld && !OldWindowProc.CallNext(Message))
        return;
    AfterOldProc(Message);
    if (TWindowProcHook::Went())
        return;
    MDIAfterStep(Message);
}

void TspFormSkinner::HandleShowWindow(TMessage& Message)
{
    // A WParam of zero means the window is being hidden; everything after this block is for
    // showing only. The border layer of a form tagged kTrayRestoreTag is left alone here.
    if (Message.WParam == 0) {
        HideGlowLayers();
        LayerWhileHidden();
        if (BorderShown() && FForm->Tag() != kTrayRestoreTag)
            FBorderLayer->Hide();
        return;
    }
    // A skin data freed while the form had no window leaves its default
    // look to be applied now.
    if (FForgottenSkinPending)
        ApplySkin();
    // The frame carries its own menus; a platform menu would take client space.
    if (FSkinnableForm && FForm->Menu())
        FForm->SetMenu(nullptr);
    // The handler is installed only into an empty slot, so one the application has set itself is
    // kept.
    if (Application && Application->MainForm() == FForm && !Application->OnRestore)
        Application->OnRestore = MakeEvent(this, &TspFormSkinner::AppRestore);
    const TWindowState state = FSkinnableForm ? FWindowState : FWindowStateInit;
    // FStartShow makes the placement happen once. A form first shown maximized keeps the flag, so
    // it is placed the first time it is shown in the normal state.
    if (FStartShow && PositionInMonitor == sppDefault)
        FStartShow = false;
    if (FStartShow && state == wsNormal) {
        FStartShow = false;
        ApplyPositionInMonitor();
    }
    PrepareFadeIn();
    // The platform asks for the frame sizes again at the size the form shows with.
    if (FSkinnableForm && FSupportNCArea && FForm->FormStyle() != fsMDIForm && FForm->FormStyle() != fsMDIChild) {
        NudgeFormWidth();
    } else if (FSkinnableForm && FForm->FormStyle() == fsMDIForm) {
        // A client window made since the last showing takes the client
        // procedure now, and the frame sizes are asked again with it.
        HWND client = FForm->ClientHandle();
        // Comparing with the client window already taken over keeps the procedure from being
        // installed twice on the same window.
        if (client && IsWindow(client) && client != FSubclassedClient) {
            InstallMDIClientProc();
            NudgeFormWidth();
        }
    }
    if (!FSupportNCArea) {
        PlaceAreaControls();
        if (FWindowStateInit != FWindowState)
            SetWindowState(FWindowStateInit);
    }
}

void TspFormSkinner::HandleNCCalcSize(TMessage& Message)
{
    if (!FSupportNCArea || FForm->BorderStyle() == bsNone)
        return;
    // The cast holds for both forms of the message: LParam points either to a single RECT or to
    // NCCALCSIZE_PARAMS, whose first member is the window rectangle.
    auto* r = reinterpret_cast<RECT*>(Message.LParam);
    if (!r)
        return;
    if (FSkinSupport && !spforms::Empty(FSD->ClRect) && FSD->FPicture) {
        CalcSkinRects();
        if (FullBorderSkin()) {
            // The client area fills the window: the strips carry the frame.
            Message.Result = 1;
            return;
        }
        // ClRect lies in the picture's coordinates, so the right and bottom margins are what
        // remains of the picture beyond it. With a picture 200 wide and ClRect from 8 to 190, the
        // margins are 8 and 10, and a window from 0 to 500 gets a client area from 8 to 490.
        const int pw = FSD->FPicture->Width(), ph = FSD->FPicture->Height();
        r->left += FSD->ClRect.left;
        r->top += FSD->ClRect.top;
        r->right -= pw - FSD->ClRect.right;
        r->bottom -= ph - FSD->ClRect.bottom;
    } else {
        // Without a usable skin the frame is 3 pixels on each side plus the caption: a caption 20
        // high moves the top down by 23.
        r->left += 3;
        r->top += DefCaptionHeight() + 3;
        r->right -= 3;
        r->bottom -= 3;
    }
    // A window smaller than its margins would come out inside out. With margins 8 and 10, a window
    // from 0 to 15 gives left 8 and right 5; right is raised to 8, leaving an empty client area.
    if (r->right < r->left)
        r->right = r->left;
    if (r->bottom < r->top)
        r->bottom = r->top;
    Message.Result = 0;
}

// True means that Message.Result holds the answer, or that the component went while finding it;
// false leaves the test to the old procedure.
bool TspFormSkinner::HandleNCHitTest(TMessage& Message)
{
    TPoint p = PointOf(Message.LParam);
    if (FSupportNCArea) {
        if (!FSkinnableForm)
            return false;
        // With the full border showing, the frame lies outside the form's own window, so every
        // point in it counts as client area.
        if (FullBorderShown()) {
            Message.Result = HTCLIENT;
            return true;
        }
        ScreenToWindowPoint(p);
        Message.Result = FSkinSupport ? SkinHitTest(p) : DefaultHitTest(p);
        // A timer that is off means hover tracking is not running yet; the first hit on an object
        // starts it.
        if (!MouseTimer->Enabled() && Message.Result == HTOBJECT) {
            // OnMouseEnterEvent may free this (the procedure asks Went()).
            TrackActiveObject(p.x, p.y, true);
            if (TWindowProcHook::Went())
                return true;
            MouseTimer->SetEnabled(true);
        }
        return true;
    }
    if (FSkinSupport) {
        POINT c{p.x, p.y};
        ScreenToClient(FForm->Handle(), &c);
        // Tracking starts once, on the first hit test after the pointer comes in; the flag is set
        // before the event so that a nested hit test does not start it again.
        if (!MouseIn) {
            MouseIn = true;
            TrackActiveObject(c.x, c.y, true);
            if (TWindowProcHook::Went()) {
                Message.Result = HTCLIENT;
                return true;
            }
            MouseTimer->SetEnabled(true);
        }
        Message.Result = ClientHitTest(TPoint(c.x, c.y));
        return true;
    }
    return false;
}

void TspFormSkinner::HandleNCActivate(TMessage& Message)
{
    FBorderLayerChangeSize = false;
    if (SkinMenu && SkinMenu->Visible())
        SkinMenu->Hide();
    HideGlowLayers();
    // Stored before anything is drawn or raised below, since the later steps read the new state.
    FFormActive = Message.WParam != 0;
    if (!FFormActive) {
        // The pointer leaves the objects: OnMouseLeaveEvent may free this.
        TrackActiveObject(-1, -1, false);
        if (TWindowProcHook::Went())
            return;
    }
    const bool mdiChild = FForm->FormStyle() == fsMDIChild;
    if (mdiChild && FForm->Visible()) {
        // The client frame keeps the child's activation in step; its own
        // frame drawing is held back and the child redrawn at once after.
        HWND wnd = FForm->HandleAllocated() ? FForm->Handle() : nullptr;
        // The window handle is held in a local variable, so drawing is switched on again and the
        // window redrawn even if the component was freed by the call between. Only after that is
        // the answer looked at. Without the second WM_SETREDRAW the child would stay frozen.
        if (FIsVistaOS && wnd) {
            SendMessage(wnd, WM_SETREDRAW, 0, 0);
            const bool here = OldWindowProc.CallNext(Message);
            SendMessage(wnd, WM_SETREDRAW, 1, 0);
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            if (!here)
                return;
        } else {
            if (!OldWindowProc.CallNext(Message))
                return;
            FForm->Repaint();
        }
    } else if (FForm->FormStyle() == fsMDIForm && !FIsVistaOS) {
        if (!OldWindowProc.CallNext(Message))
            return;
    } else {
        // On deactivation a result of zero would hold the change back, so nonzero also lets it go
        // ahead.
        Message.Result = 1;  // the platform never draws its own frame
    }
    // Neither form shows a caption of its own, so the state is updated without painting the frame
    // or the caption objects.
    if (FForm->BorderStyle() == bsNone || IsMaximizedMDIChild()) {
        UpdateActiveState(false);
    } else {
        if (FForm->HandleAllocated())
            SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        UpdateActiveState(true);
    }
    if (TWindowProcHook::Went())
        return;
    if (ClientInActiveEffect && FForm->Visible()) {
        if (FFormActive)
            HideClientInActiveEffect();
        else
            ShowClientInActiveEffect();
    }
    if (BorderShown()) {
        if (FForm->Visible())
            FBorderLayer->SetActive(FFormActive, true);
        else if (FForm->Tag() != kTrayRestoreTag)
            FBorderLayer->Hide();
    }
}

bool TspFormSkinner::HandleSize(TMessage& Message, bool& CallOld)
{
    const bool nc = FSupportNCArea;
    // During a live drag HandleSizing has already updated the frame. CallOld stays true here, so
    // the procedure's shared call still passes the message on.
    if (FSizeMove && FFullDrag) {
        if (nc && !FLogoBitMap->Empty())
            FForm->Repaint();
        return true;
    }
    CallOld = false;
    // The form's OnResize may free this component.
    if (!OldWindowProc.CallNext(Message))
        return false;
    // Read after the old procedure, whose handlers may have changed the size again.
    FFormWidth = FormWidth();
    FFormHeight = FormHeight();
    HMagnetized = VMagnetized = HMagnetized2 = VMagnetized2 = false;
    if (FSkinSupport && nc) {
        // Below the minimum size the frame is not rebuilt: with a minimum width of 120, a form 100
        // wide keeps what it had.
        if (FSkinnableForm && FFormWidth >= GetMinWidth() && FFormHeight >= GetMinHeight())
            UpdateSkinFrame(true);
    } else if (FSkinSupport && !nc) {
        // A skin without frame points cannot stretch, so its frame is updated only when the client
        // area matches the picture exactly.
        if (!FRollUpState && FSD->FPicture &&
            (SkinHasFramePoints() || (FForm->ClientWidth() == FSD->FPicture->Width() &&
                                      FForm->ClientHeight() == FSD->FPicture->Height())))
            UpdateSkinFrame(SkinHasFramePoints());
    } else if (nc) {
        if (FForm->HandleAllocated())
            SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        UpdateWindowRegion(true);
    }
    // The new frame raised OnChangeClientRect, whose handler may free this.
    if (TWindowProcHook::Went())
        return false;
    // A translucent form repaints its frame and client at the new size.
    if (AlphaBlend && AlphaBlendValue < 255 && LayerEnabled() && nc) {
        if (FForm->HandleAllocated())
            SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
        FForm->Repaint();
    }
    if (nc && !FLogoBitMap->Empty() && FForm->FormStyle() != fsMDIForm)
        FForm->Repaint();
    return true;
}

bool TspFormSkinner::HandleSizing(TMessage& Message, bool& CallOld)
{
    // Outside a live drag nothing is done per step; the old procedure gets the message through the
    // shared call, and HandleSize does the work once the size is real.
    if (!(FSizeMove && FFullDrag))
        return true;
    // Tells WM_EXITSIZEMOVE that the drag changed the size and was not a plain move.
    FSizing = true;
    FBorderLayerChangeSize = false;
    HMagnetized = VMagnetized = HMagnetized2 = VMagnetized2 = false;
    CallOld = false;
    // Called before the rectangle is read, because the form's own handling may correct it.
    if (!OldWindowProc.CallNext(Message))
        return false;
    const auto* r = reinterpret_cast<const RECT*>(Message.LParam);
    // The frame is never built below the minimum: a proposed width of 90 with a minimum of 120
    // counts as 120.
    const int w = std::max(static_cast<int>(r->right - r->left), GetMinWidth());
    const int h = std::max(static_cast<int>(r->bottom - r->top), GetMinHeight());
    // Compared before the stored size is overwritten; a step that leaves the size alone then costs
    // no rebuild.
    const bool sizeChanged = w != FFormWidth || h != FFormHeight;
    FFormWidth = w;
    FFormHeight = h;
    if (!FSD || (FSD->Empty && FSkinnableForm && FSupportNCArea)) {
        UpdateWindowRegion(true);
    } else if (FSkinnableForm && FSupportNCArea && sizeChanged) {
        UpdateSkinFrame(true);
        if (TWindowProcHook::Went())
            return false;  // OnChangeClientRect freed this
    }
    FOldFormLeft = FFormLeft;
    FOldFormTop = FFormTop;
    return true;
}

void TspFormSkinner::HandleSkinChange(TMessage& Message)
{
    auto* data = reinterpret_cast<TspSkinData*>(Message.WParam);
    if (Message.Msg == WM_SKINBEFORECHANGE) {
        if (data && data == FSD) {
            // The bounds are saved while the old skin is still in force. With FSkinSupport off and
            // FStopPainting on, a WM_NCPAINT that arrives between the two messages paints nothing,
            // so no frame is drawn from skin data in the middle of its change.
            SaveOldFormBounds();
            FStopPainting = true;
            FSkinSupport = false;
            StopTimers();
            ClearObjects();
        }
        // Walks on from the form whether or not the skin data is this form's own, since the form
        // may hold controls that use another one.
        BeforeChangeSkinDataWalk(data, FForm);
        return;
    }
    FStopPainting = false;
    if (data && data == FSD) {
        ApplySkin();
        if (TWindowProcHook::Went())
            return;
    }
    ChangeSkinDataWalk(data, FForm);
}

// The objects raise the user's mouse events and the commands run the window
// state's: any of their handlers may free this component, asked by Went()
// after each step.
void TspFormSkinner::AfterOldProc(TMessage& Message)
{
    const auto went = [] { return TWindowProcHook::Went(); };
    const bool ncMode = FSupportNCArea && FSkinnableForm;
    auto nc = [&]() {
        // Non-client messages carry screen coordinates and the objects lie in window coordinates,
        // hence the conversion; the client messages below need none.
        TPoint p = PointOf(Message.LParam);
        ScreenToWindowPoint(p);
        return p;
    };
    auto client = [&]() { return PointOf(Message.LParam); };
    switch (Message.Msg) {
    case WM_NCMOUSEMOVE:
        if (ncMode) {
            const TPoint p = nc();
            ObjectsMouseMove(p.x, p.y);
        }
        break;
    case WM_NCLBUTTONDOWN:
        if (!ncMode)
            break;
        if (FSizeMove) {
            FSizeMove = false;
        } else {
            const TPoint p = nc();
            // The object under the pointer is brought up to date first, so the press reaches the
            // one that was really hit.
            TrackActiveObject(p.x, p.y, true);
            if (went())
                return;
            ObjectsMouseDown(mbLeft, p.x, p.y);
            if (went())
                return;
            // A press that lands on the caption must not leave an object holding the mouse.
            if (Message.WParam == HTCAPTION)
                MouseCaptureObject = -1;
        }
        break;
    case WM_NCLBUTTONUP:
        if (ncMode) {
            const TPoint p = nc();
            try {
                ObjectsMouseUp(mbLeft, p.x, p.y);
            } catch (const Exception&) {
                // an object's failure must not leave the handler
            }
        }
        break;
    case WM_NCLBUTTONDBLCLK:
        if (!ncMode)
            break;
        {
            const TPoint p = nc();
            // Windows sends the double-click message in place of the second press, so the press is
            // handled here as well before the double click.
            TrackActiveObject(p.x, p.y, true);
            if (went())
                return;
            ObjectsMouseDown(mbLeft, p.x, p.y);
            if (went())
                return;
            ObjectsDblClick();
            if (went())
                return;
            if (Message.WParam == HTCAPTION) {
                // The first match wins: a minimized form returns to normal, an unrolled form with
                // a maximize button is maximized, and a maximized one returns to normal unless
                // MaxRollUpState is set. Everything else toggles the roll-up, so a form that is
                // not Sizeable, or has no maximize button, rolls up and down instead.
                if (Sizeable && FWindowStateInit == wsMinimized)
                    SetWindowState(wsNormal);
                else if (Sizeable && FWindowStateInit != wsMaximized && !FRollUpState &&
                         FBorderIcons.Contains(spforms::biMaximize))
                    SetWindowState(wsMaximized);
                else if (Sizeable && FWindowStateInit == wsMaximized && !MaxRollUpState)
                    SetWindowState(wsNormal);
                else
                    SetRollUpState(!FRollUpState);
                if (went())
                    return;
                MouseCaptureObject = -1;
            }
        }
        break;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
        if (ncMode) {
            const TPoint p = nc();
            TrackActiveObject(p.x, p.y, true);
            if (went())
                return;
            ObjectsMouseDown(mbRight, p.x, p.y);
            if (went())
                return;
            if (Message.WParam == HTCAPTION) {
                MouseCaptureObject = -1;
                // The menu takes the screen point straight from LParam. The casts keep its sign,
                // which matters on a monitor left of the main one: a low word of 0xFF38 is -200.
                // The second press of a double click does not open it again.
                if (!DisableSystemMenu && Message.Msg == WM_NCRBUTTONDOWN)
                    PopupSystemMenu(TPoint(static_cast<short>(LOWORD(Message.LParam)),
                                           static_cast<short>(HIWORD(Message.LParam))));
            }
        }
        break;
    case WM_NCRBUTTONUP:
        if (ncMode) {
            const TPoint p = nc();
            ObjectsMouseUp(mbRight, p.x, p.y);
        }
        break;
    case WM_MOUSEMOVE:
        if (!FSupportNCArea) {
            const TPoint p = client();
            ObjectsMouseMove(p.x, p.y);
            if (went())
                return;
            if (FIsDragging) {
                POINT c;
                GetCursorPos(&c);
                // The drag is measured in screen coordinates, as client ones shift with the form.
                // With Left 50, FOldX 100 and the cursor at 110, the form moves to 60 and 110
                // becomes the next base. An unmoved cursor is skipped, since moving a window
                // itself brings further mouse messages.
                if (c.x != FOldX || c.y != FOldY) {
                    int x = FForm->Left() + c.x - FOldX, y = FForm->Top() + c.y - FOldY;
                    if (Magnetic)
                        MagneticSnap(x, y, FormWidth(), FormHeight());
                    FForm->SetBounds(x, y, FormWidth(), FormHeight());
                    FOldX = c.x;
                    FOldY = c.y;
                }
            }
        }
        break;
    case WM_LBUTTONDOWN:
        if (!FSupportNCArea) {
            POINT c;
            GetCursorPos(&c);
            FOnMouseDownCoord = TPoint(c.x, c.y);
            const TPoint p = client();
            ObjectsMouseDown(mbLeft, p.x, p.y);
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const TMouseButton b = Message.Msg == WM_LBUTTONUP ? mbLeft : mbRight;
        try {
            if (!FSupportNCArea) {
                const TPoint p = client();
                ObjectsMouseUp(b, p.x, p.y);
            } else {
                // On a form with a skinned frame the objects are not in the client area, so a
                // release there is reported at -1, -1, outside them, which lets a press begun on
                // the frame come to its end.
                ObjectsMouseUp(b, -1, -1);
            }
        } catch (const Exception&) {
        }
        break;
    }
    case WM_LBUTTONDBLCLK:
        if (!FSupportNCArea) {
            const TPoint p = client();
            ObjectsMouseDown(mbLeft, p.x, p.y);
            if (went())
                return;
            ObjectsDblClick();
            if (went())
                return;
            DoCaptionDblClick();
        }
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (!FSupportNCArea) {
            const TPoint p = client();
            ObjectsMouseDown(mbRight, p.x, p.y);
        }
        break;
    default:
        break;
    }
}

// Brings the quick buttons and caption objects in line with the active state and then raises the
// matching event. With AUpdateCaption false no caption is drawn. Callers must ask Went()
// afterwards before touching a member.
void TspFormSkinner::UpdateActiveState(bool AUpdateCaption)
{
    const bool active = GetFormActive();
    if (!active)
        for (int i = 0; i < FQuickButtons->Count(); ++i) {
            FQuickButtons->Items(i)->Active = false;
            FQuickButtons->Items(i)->Down = false;
        }
    // A caption drawn raises OnCaptionPaint, whose handler may free this, or
    // change the skin and so rebuild the objects (the new ones are drawn by
    // the change).
    const TLifeWatch watch(this);
    for (auto& o : ObjectList) {
        auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get());
        if (!c)
            continue;
        if (AUpdateCaption && IsRollUpObjectVisible(c->RollUp)) {
            // Two watches are needed because the drawing can end either one: the component itself,
            // or just this object when the list is rebuilt.
            const TLifeWatch drawn(c);
            c->Active = active;
            const bool animated = FSD && !FSD->Empty && FSD->EnableSkinEffects && !spforms::Empty(c->AnimateSkinRect);
            // The animation starts only when the state really changes. With 8 frames, activation
            // starts at frame 1; deactivation starts at frame 8 if InActiveAnimation is set,
            // otherwise at 0, which needs no timer.
            if (animated && active != OldActive) {
                c->FIncTime = 25;
                c->CurrentFrame = active ? 1 : (c->InActiveAnimation ? c->FrameCount : 0);
                if (c->CurrentFrame != 0)
                    AnimateTimer->SetEnabled(true);
            }
            if (c->EnableMorphing())
                c->ReDraw();  // the morph toward the new state runs on the timer
            else if (!FSupportNCArea || !spforms::Empty(c->ActiveSkinRect))
                DrawSkinObject(c);
            if (watch.Gone())
                return;
            // The list being walked has been rebuilt, so the loop cannot go on. Unlike the return
            // above, the break still lets the new state be stored and the event raised.
            if (drawn.Gone())
                break;
        } else {
            // Puts the morph straight at its end value without drawing, so a caption shown later
            // starts in the right state.
            c->SetMorphKf(active ? 1.0 : 0.0);
        }
    }
    // Kept before the handlers run: either may free this component.
    OldActive = active;
    if (active) {
        if (OnActivate)
            RaiseEvent(this, OnActivate, this);
    } else if (OnDeActivate) {
        RaiseEvent(this, OnDeActivate, this);
    }
}
