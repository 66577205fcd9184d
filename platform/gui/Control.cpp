/*
 * Implements what windowed and windowless controls have in common: message dispatch, bounds,
 * attributes taken from the parent, actions, mouse capture and hover tracking. A message enters
 * through WindowProc and by default reaches WndProc, which sends mouse input to HandleMouse and
 * the rest to ControlWndProc; what remains goes to DefaultHandler. Setters such as SetColor and
 * SetEnabled store the value first and then Perform a CM_ message, so a replaced WindowProc sees
 * the change before the virtual notification method does. A windowless control borrows its
 * parent's window for painting and capture. The two global pointers are not owning, so the
 * destructor calls ControlDestroying before anything else to clear them.
 */
#include "platform/gui/Control.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ComponentLinks.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ControlsInternal.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/WinControl.h"
#include "platform/gui/WindowProcHook.h"
#include "platform/user/controls/CommCtrl.h"

#include <algorithm>
#include <unordered_map>

// The windowless control for which its parent's window holds the capture. It stays null when a
// windowed control captures for itself, and it counts only while its Parent() is the capturing
// window; see GetCaptureControl.
TControl* gCaptureControl = nullptr;

namespace {
// The control the pointer was last found over. UpdateMouseOverControl replaces it and
// ControlDestroying nulls it, so it does not outlive its control.
TControl* gMouseControl = nullptr;
}  // namespace

// ---- Shift states ----------------------------------------------------------

TShiftState MouseKeysToShiftState(WPARAM keys)
{
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(ssShift);
    if (keys & MK_CONTROL) s.Include(ssCtrl);
    if (keys & MK_LBUTTON) s.Include(ssLeft);
    if (keys & MK_RBUTTON) s.Include(ssRight);
    if (keys & MK_MBUTTON) s.Include(ssMiddle);
    // The key flags of a mouse message have no bit for Alt, so Alt is read from the key state. A
    // negative result means the high bit is set, that is, the key is down.
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShiftState KeyboardStateToShiftState()
{
    TShiftState s;
    // The sign test looks at the high bit (key down) and ignores the low bit, which merely holds
    // the toggle state.
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData)
{
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    // Bit 29 of a keystroke message's data is the context code, set when Alt was down as the key
    // was pressed. It is combined with the current key state, so either source is enough.
    if ((static_cast<DWORD_PTR>(keyData) & 0x20000000) || GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

// ---- Constraints -------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int v) { if (v != FMinWidth) { FMinWidth = std::max(0, v); Changed(); } }
// As in the other three setters, a negative limit is stored as 0, which means no limit, and
// Changed lets the owning control refit its size.
void TSizeConstraints::SetMinHeight(int v) { if (v != FMinHeight) { FMinHeight = std::max(0, v); Changed(); } }
void TSizeConstraints::SetMaxWidth(int v) { if (v != FMaxWidth) { FMaxWidth = std::max(0, v); Changed(); } }
void TSizeConstraints::SetMaxHeight(int v) { if (v != FMaxHeight) { FMaxHeight = std::max(0, v); Changed(); } }

void TSizeConstraints::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
        // The fields are copied directly, not through the setters, so that Changed runs once with
        // the complete set of limits and the control is not resized to a mix of old and new ones.
        FMinWidth = s->FMinWidth;
        FMinHeight = s->FMinHeight;
        FMaxWidth = s->FMaxWidth;
        FMaxHeight = s->FMaxHeight;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// The maximum is applied before the minimum, so the minimum wins when the two conflict: with a
// maximum of 100 and a minimum of 150, a width of 120 first becomes 100 and then 150. A limit of 0
// is skipped.
void TSizeConstraints::Apply(int& width, int& height) const
{
    if (FMaxWidth > 0 && width > FMaxWidth) width = FMaxWidth;
    if (FMinWidth > 0 && width < FMinWidth) width = FMinWidth;
    if (FMaxHeight > 0 && height > FMaxHeight) height = FMaxHeight;
    if (FMinHeight > 0 && height < FMinHeight) height = FMinHeight;
}

void TSizeConstraints::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- TControl ----------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    // The font and the constraints are members of the control, so their handlers can point back to
    // it without outliving it. They are connected here so that even the first font change is
    // noticed.
    WindowProc = MakeEvent(this, &TControl::WndProc);
    FFont.OnChange = MakeEvent(this, &TControl::FontOnChange);
    FConstraints.OnChange = MakeEvent(this, &TControl::ConstraintsOnChange);
}

TControl::~TControl()
{
    ControlDestroying(this);
    // The link belongs to the control. It is nulled as well as deleted so that code reached from
    // RemoveControl below finds no action.
    delete FActionLink;
    FActionLink = nullptr;
    if (FParent)
        FParent->RemoveControl(this);
}

// Delivers a message synchronously, without the message queue, and through WindowProc rather than
// WndProc, so a replaced procedure sees internal notifications too. Result starts at 0, which is
// what the caller gets if nobody answers.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage m{Msg, WParam, LParam, 0};
    WindowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& Message)
{
    if (IsMouseMsg(Message.Msg)) {
        // Mouse messages do not pass through ControlWndProc; HandleMouse calls DefaultHandler for
        // them itself.
        HandleMouse(Message);
        return;
    }
    ControlWndProc(Message);
}

void TControl::ControlWndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_FONTCHANGED:
        FontChanged();
        return;
    case CM_COLORCHANGED:
        ColorChanged();
        return;
    case CM_TEXTCHANGED:
        TextChanged();
        return;
    case CM_ENABLEDCHANGED:
        EnabledChanged();
        return;
    case CM_VISIBLECHANGED:
        VisibleChanged();
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent) {
            // A change raised by Assign arrives in FontOnChange, which would take it for the
            // control's own font and clear FParentFont. The flag prevents that, while
            // CM_FONTCHANGED is still performed.
            FInFontChange = true;
            FFont.Assign(FParent->Font());
            FInFontChange = false;
        }
        return;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor && FParent) {
            // The field is written directly because SetColor would clear FParentColor. The flag is
            // set again after the notification, so the control keeps following its parent whatever
            // a handler did meanwhile.
            FColor = FParent->Color();
            Perform(CM_COLORCHANGED, 0, 0);
            FParentColor = true;
        }
        return;
    case CM_PARENTSHOWHINTCHANGED:
        if (FParentShowHint && FParent)
            FShowHint = FParent->ShowHint();
        return;
    case CM_MOUSEENTER:
        // UpdateMouseOverControl sends 0 for the control itself; a message with another value is
        // swallowed without raising the event.
        if (Message.LParam == 0)
            MouseEnter();
        return;
    case CM_MOUSELEAVE:
        if (Message.LParam == 0)
            MouseLeave();
        return;
    case CM_HITTEST:
        Message.Result = HTCLIENT;
        return;
    case WM_CONTEXTMENU: {
        // A nonzero result means the request has already been answered, so no second menu opens.
        if (Message.Result != 0)
            return;
        TPoint pt = PointFromLParam(Message.LParam);
        // An LParam of -1 marks a menu asked for by keyboard, with no pointer position. It is
        // turned into the point (-1, -1), which DoContextPopup replaces with the control's own
        // corner.
        if (Message.LParam == -1)
            pt = TPoint(-1, -1);
        bool handled = false;
        DoContextPopup(pt, handled);
        Message.Result = handled ? 1 : 0;
        if (!handled)
            DefaultHandler(Message);
        return;
    }
    default:
        DefaultHandler(Message);
    }
}

void TControl::HandleMouse(TMessage& Message)
{
    TPoint pt = PointFromLParam(Message.LParam);
    TShiftState shift = MouseKeysToShiftState(Message.WParam);
    // A handler (OnClick, OnDblClick, OnMouseDown, a drop-down's end) may
    // free the control: nothing of it is read after that.
    const TLifeWatch watch(this);
    // Shared path of all button presses. The capture and csClicked are set before MouseDown, so
    // OnMouseDown already runs in the pressed state and may release the capture again.
    auto down = [&](TMouseButton b, bool dbl) {
        if (TCustomForm* form = GetParentForm(this))
            form->SendCancelMode(this);
        if (watch.Gone())
            return;
        if (b == mbLeft) {
            // Only the left button captures. The capture brings the release here even when the
            // pointer has left the control, so the press can be ended properly.
            if (FControlStyle.Contains(csCaptureMouse))
                SetMouseCapture(true);
            // Remembers that the press began here; WM_LBUTTONUP turns it into a click if the
            // release is inside too.
            if (FControlStyle.Contains(csClickEvents))
                FControlState.Include(csClicked);
        }
        if (dbl)
            shift.Include(ssDouble);
        MouseDown(b, shift, pt.x, pt.y);
    };
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        MouseMove(shift, pt.x, pt.y);
        break;
    case WM_LBUTTONDOWN: down(mbLeft, false); break;
    case WM_RBUTTONDOWN: down(mbRight, false); break;
    case WM_MBUTTONDOWN: down(mbMiddle, false); break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        TMouseButton b = Message.Msg == WM_LBUTTONDBLCLK ? mbLeft : Message.Msg == WM_RBUTTONDBLCLK ? mbRight : mbMiddle;
        // With csDoubleClicks the left button raises DblClick first and then MouseDown with
        // ssDouble; without it the second press counts as an ordinary one. Both paths set
        // csClicked, so a double click in a default control gives MouseDown, Click, MouseUp,
        // DblClick, MouseDown, Click, MouseUp.
        if (FControlStyle.Contains(csDoubleClicks)) {
            if (b == mbLeft)
                DblClick();
            if (watch.Gone())
                return;
            down(b, true);
        } else {
            down(b, false);
        }
        break;
    }
    case WM_LBUTTONUP: {
        // The capture is given up before Click, so a handler that opens a dialog or menu does not
        // run while this control still holds the mouse.
        if (FControlStyle.Contains(csCaptureMouse) && MouseCapture())
            SetMouseCapture(false);
        bool clicked = FControlState.Contains(csClicked);
        // Cleared before Click runs, so another release handled inside the event cannot click a
        // second time.
        FControlState.Exclude(csClicked);
        if (clicked) {
            // The right and bottom edges are exclusive: in a control 80 wide, x from 0 to 79
            // clicks, while 80 or a negative value does not. A release outside still reaches
            // MouseUp.
            TRect r = ClientRect();
            if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom)
                Click();
            if (watch.Gone())
                return;
        }
        MouseUp(mbLeft, shift, pt.x, pt.y);
        break;
    }
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, pt.x, pt.y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, pt.x, pt.y);
        break;
    default:
        break;
    }
    // Runs after the events, so a context menu opened by a right-button release comes after
    // OnMouseUp.
    if (!watch.Gone())
        DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message)
{
    // A graphic control has no window: what it leaves unanswered stays 0,
    // except the right button, whose release asks for a context menu.
    if (Message.Msg == WM_RBUTTONUP && FParent) {
        // Mouse messages carry client coordinates, WM_CONTEXTMENU screen ones: with the client
        // origin at (100, 50), a release at (5, 5) is passed on as (105, 55). The parent's window
        // handle stands in, as this control has none.
        TPoint p = ClientToScreen(PointFromLParam(Message.LParam));
        Message.Result = Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FParent->Handle()), PointToLParam(p));
    }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TControl::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// ActionChange copies the action's OnExecute into OnClick, so at first the two are equal and the
// click goes through the link. An OnClick assigned later differs and is called instead of the
// action. If OnClick is empty, the action still runs.
void TControl::Click()
{
    // An action's OnExecute replaces the click event while the two agree.
    if (OnClick && FActionLink && FActionLink->Action() && OnClick != FActionLink->Action()->OnExecute)
        OnClick(this);
    else if (FActionLink && FActionLink->Action())
        FActionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// OnContextPopup is asked first and can suppress the menu by setting Handled. MousePos is in
// screen coordinates, or (-1, -1) when there is no pointer position.
void TControl::DoContextPopup(TPoint MousePos, bool& Handled)
{
    if (OnContextPopup)
        OnContextPopup(this, MousePos, Handled);
    if (Handled)
        return;
    if (FPopupMenu && FPopupMenu->AutoPopup()) {
        TPoint p = MousePos;
        if (p.x == -1 && p.y == -1)
            p = ClientToScreen(TPoint(0, 0));
        // Set before Popup, so that code run while the menu is open can tell which control it was
        // opened for.
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(p.x, p.y);
        Handled = true;
    }
}

// Both checks come before the control leaves its old parent, so a refused call changes nothing.
// FParent is not written here; that is left to RemoveControl and InsertControl. Null detaches the
// control.
void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw EInvalidOperation("A control cannot be its own parent");
    // Walks up from the new parent looking for this control. A loop in the tree would keep
    // GetParentForm and ClientOrigin from ever ending.
    for (TWinControl* p = AParent; p; p = p->Parent())
        if (p == this)
            throw EInvalidOperation("A control cannot be a parent of its own parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

bool TControl::ParentShowing() const
{
    return FParent && FParent->Showing();
}

TRect TControl::ClientRect() { return TRect(0, 0, FWidth, FHeight); }

// Adds up positions along the parent chain: a control at (10, 20) in a parent whose origin is
// (300, 200) starts at (310, 220). Without a parent, the control's own position is taken as the
// screen position.
TPoint TControl::ClientOrigin()
{
    if (!FParent)
        return TPoint(FLeft, FTop);
    TPoint o = FParent->ClientOrigin();
    return TPoint(o.x + FLeft, o.y + FTop);
}

void TControl::SetClientWidth(int v)
{
    // Keeps the difference between outer and client width: with a width of 200, a client width of
    // 184 and 100 asked for, the new width is 200 - 184 + 100 = 116.
    SetWidth(FWidth - ClientWidth() + v);
}

void TControl::SetClientHeight(int v)
{
    SetHeight(FHeight - ClientHeight() + v);
}

// The base class has no content to measure, so it leaves the size alone; derived classes override
// this to support AutoSize.
bool TControl::CanAutoSize(int&, int&) { return false; }

// The handler may change the proposed size through the references or refuse it by clearing resize.
bool TControl::CanResize(int& NewWidth, int& NewHeight)
{
    bool resize = true;
    if (OnCanResize)
        OnCanResize(this, NewWidth, NewHeight, resize);
    return resize;
}

void TControl::SetAutoSize(bool v)
{
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    if (v)
        AdjustSize();
}

void TControl::AdjustSize()
{
    if (!FAutoSize)
        return;
    int w = FWidth, h = FHeight;
    if (CanAutoSize(w, h))
        SetBounds(FLeft, FTop, w, h);
}

// The size passes through three stages: AutoSize may replace it, the constraints clamp the result,
// and CanResize sees the clamped values and has the last word. A refusal restores the old size,
// but a change of position still goes through.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    // While csAlignmentNeeded is set, the content is not measured and the given size goes straight
    // to the constraints.
    if (FAutoSize && !FControlState.Contains(csAlignmentNeeded))
        CanAutoSize(AWidth, AHeight);
    FConstraints.Apply(AWidth, AHeight);
    if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
        AWidth = FWidth;
        AHeight = FHeight;
    }
    // Leaving when nothing changes also ends the recursion, since realigning the parent can call
    // SetBounds on this control again.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    bool resized = AWidth != FWidth || AHeight != FHeight;
    // Marks the old rectangle before the fields change; Invalidate below marks the new one.
    // Without the first call, a moved control would leave its old image behind.
    InvalidateControl(Visible(), false);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // The stored anchor position was measured for the previous bounds.
    FAnchorValid = false;
    Invalidate();
    if (resized)
        Resize();
    RequestAlign();
}

// Skips constraints, OnCanResize, repainting and Resize as well, so the caller has to see to
// whatever it needs of these.
void TControl::UpdateBoundsRect(const TRect& r)
{
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

void TControl::RequestAlign()
{
    // While the parent is laying out its children, their SetBounds calls end up here; the check
    // keeps the layout from starting again inside itself.
    if (FParent && !FParent->FAligning)
        FParent->Realign();
}

void TControl::SetAlign(TAlign v)
{
    if (v == FAlign)
        return;
    FAlign = v;
    // An edge or client alignment resets the anchors to left and top; alNone and alCustom keep
    // those the user chose.
    if (v != alNone && v != alCustom)
        FAnchors = TAnchors{akLeft, akTop};
    RequestAlign();
}

void TControl::BringToFront() { ChangeZOrder(true); }

void TControl::SendToBack() { ChangeZOrder(false); }

// Moves the control to the end (front) or the start (back) of its parent's
// list of its kind; a windowed control's window follows.
void TControl::ChangeZOrder(bool toFront)
{
    if (!FParent)
        return;
    auto& list = FParent->FControls;
    auto& wins = FParent->FWinControls;
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        // Removed before it is inserted, so the control appears in the list once. The insert
        // position is taken after the removal, which would have invalidated an earlier iterator.
        wins.erase(std::remove(wins.begin(), wins.end(), w), wins.end());
        wins.insert(toFront ? wins.end() : wins.begin(), w);
        // Before the window exists, the list order is all there is to change.
        if (w->HandleAllocated())
            SetWindowPos(w->FHandle, toFront ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        w->FocusOverCovered();
        if (TCustomForm* form = GetParentForm(w); form && form != w)
            FocusMayReturn(form, nullptr);
    } else {
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.insert(toFront ? list.end() : list.begin(), this);
        // A windowless control has no window to restack, so repainting is what makes the new order
        // visible.
        Invalidate();
    }
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    // Runs while FVisible still holds the old value, so an override can act on, or stop by an
    // exception, a change that has not happened yet.
    VisibleChanging();
    FVisible = v;
    Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
    RequestAlign();
}

void TControl::Show()
{
    if (FParent)
        FParent->ShowControl(this);
    if (!FVisible) {
        SetVisible(true);
        return;
    }
    // The flag is already true, so SetVisible would return at once; a windowed control that is not
    // showing is brought up to date directly.
    if (auto* w = dynamic_cast<TWinControl*>(this); w && !w->Showing())
        w->UpdateControlState();
}

void TControl::VisibleChanged()
{
    // Passes true rather than FVisible: a control that was just hidden must still have its area
    // repainted, and Invalidate would do nothing for it.
    InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetText(const std::string& v)
{
    if (GetText() == v)
        return;
    // A control that reads its new text may raise its change handler, which
    // may free it.
    const TLifeWatch watch(this);
    SetTextValue(v);
    if (watch.Gone())
        return;
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::TextChanged() { Invalidate(); }

void TControl::FontOnChange(TObject*)
{
    // A font change that does not come from the parent makes the font the control's own, so it
    // stops following the parent.
    if (!FInFontChange)
        FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::FontChanged()
{
    AdjustSize();
    Invalidate();
}

void TControl::ConstraintsOnChange(TObject*)
{
    // Running the current bounds through SetBounds applies the new limits: a control 50 wide grows
    // to 80 when its minimum becomes 80. If they already fit, SetBounds returns early.
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::SetColor(TColor v)
{
    if (v == FColor)
        return;
    FColor = v;
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetParentFont(bool v)
{
    // Turning the flag off keeps the current font. Turning it on without a parent just records the
    // wish, which Loaded can carry out later.
    FParentFont = v;
    if (v && FParent)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v)
{
    FParentColor = v;
    if (v && FParent)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v)
{
    FShowHint = v;
    // An explicit value detaches the control from its parent's setting. Child controls are then
    // told, and those with ParentShowHint set copy the new value.
    FParentShowHint = false;
    if (auto* w = dynamic_cast<TWinControl*>(this))
        w->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool v)
{
    FParentShowHint = v;
    if (v && FParent)
        FShowHint = FParent->ShowHint();
}

void TControl::SetPopupMenu(TPopupMenu* v)
{
    if (FPopupMenu == v)
        return;
    SetComponentReference(this, FPopupMenu, v);
}

void TControl::SetCursor(TCursor v)
{
    if (v == FCursor)
        return;
    FCursor = v;
    // ControlWndProc has no case for this message; it is there for derived classes and replaced
    // window procedures.
    Perform(CM_CURSORCHANGED, 0, 0);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool v)
{
    // Also protects other controls: releasing from a control that does not hold the capture does
    // nothing, rather than taking it from the one that does.
    if (v == MouseCapture())
        return;
    SetCaptureControl(v ? this : nullptr);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The menu and the action are not deleted by this control. When either is removed, the
    // reference is dropped here so that no dangling pointer remains.
    if (Operation == opRemove) {
        if (AComponent == FPopupMenu)
            FPopupMenu = nullptr;
        if (FActionLink && AComponent == FActionLink->Action())
            SetAction(nullptr);
    }
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // Takes over the parent's font and colour as they are once loading has finished, including
    // when the flags were set before there was a parent.
    if (FParentFont && FParent)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (FParentColor && FParent)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque)
{
    (void)IsOpaque;
    if (!FParent || !IsVisible || !FParent->HandleAllocated())
        return;
    // Bounds are relative to the parent's client area, which is what InvalidateRect expects for
    // the parent's window. The last argument also asks for the background to be erased.
    RECT r = BoundsRect();
    InvalidateRect(FParent->FHandle, &r, 1);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Update()
{
    if (FParent)
        FParent->Update();
}

void TControl::Repaint()
{
    if (!FParent || !FVisible || !FParent->HandleAllocated())
        return;
    // An opaque control covers its whole area, so it can be painted at once on the parent's device
    // context, clipped to its bounds. Others need the background beneath them redrawn, so their
    // area is invalidated and the parent updated.
    if (FControlStyle.Contains(csOpaque)) {
        HDC dc = GetDC(FParent->FHandle);
        // Paired with RestoreDC, which undoes the clipping before the device context is released.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, FLeft, FTop, FLeft + FWidth, FTop + FHeight);
        FParent->PaintControls(dc, this);
        RestoreDC(dc, saved);
        ReleaseDC(FParent->FHandle, dc);
    } else {
        Invalidate();
        Update();
    }
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TControl::SetAction(TBasicAction* v)
{
    // During loading, ActionChange is told to check defaults, so values already read from the
    // description take precedence over the action's.
    if (LinkClientAction(this, FActionLink, v))
        ActionChange(v, ComponentState().Contains(csLoading));
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults)
{
    // Gives null for a null Sender or another kind of action, and the control then keeps its
    // values.
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a)
        return;
    // With CheckDefaults a value is replaced only while it looks untouched: an empty caption or
    // hint, enabled, visible, no OnClick. A caption "Save" or a disabled state set on the control
    // is kept.
    if (!CheckDefaults || Caption().empty())
        SetCaption(a->Caption());
    if (!CheckDefaults || FEnabled)
        SetEnabled(a->Enabled());
    if (!CheckDefaults || FHint.empty())
        SetHint(a->Hint());
    if (!CheckDefaults || FVisible)
        SetVisible(a->Visible());
    if (!CheckDefaults || !OnClick)
        OnClick = a->OnExecute;
}

// ---- Global helpers --------------------------------------------------------------

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled)
{
    HWND wnd = WindowFromPoint(POINT{Pos.x, Pos.y});
    TWinControl* w = nullptr;
    // The window under the point may not belong to a control of this library, such as an inner
    // window of a system control, so the search climbs to the nearest ancestor that does.
    while (wnd && !(w = FindControl(wnd)))
        wnd = GetParent(wnd);
    if (!w)
        return nullptr;
    TControl* result = w;
    TControl* g = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled);
    if (g)
        result = g;
    return result;
}

// Climbs to the topmost parent. The result is null when that is not a form or Control is null; a
// form without a parent yields itself, and a form placed inside another yields the outermost.
TCustomForm* GetParentForm(TControl* Control)
{
    TControl* c = Control;
    while (c && c->Parent())
        c = c->Parent();
    return dynamic_cast<TCustomForm*>(c);
}

TControl* GetCaptureControl()
{
    TWinControl* w = FindControl(GetCapture());
    if (!w)
        return nullptr;
    // The remembered control counts only if its parent's window really has the capture. If the
    // capture has moved to another window, the old pointer is ignored and that window's control is
    // returned.
    if (gCaptureControl && gCaptureControl->Parent() == w)
        return gCaptureControl;
    return w;
}

void SetCaptureControl(TControl* Control)
{
    // The previous capture always ends first, so passing null, or a windowless control without a
    // parent, leaves the mouse uncaptured.
    ReleaseCapture();
    gCaptureControl = nullptr;
    if (!Control)
        return;
    if (auto* w = dynamic_cast<TWinControl*>(Control)) {
        SetCapture(w->Handle());
        return;
    }
    if (!Control->Parent())
        return;
    // The parent's window receives the captured input, and gCaptureControl records which of its
    // windowless children it is meant for.
    SetCapture(Control->Parent()->Handle());
    gCaptureControl = Control;
}

TControl* MouseOverControl() { return gMouseControl; }

void UpdateMouseOverControl()
{
    POINT p;
    GetCursorPos(&p);
    TControl* target = FindDragTarget(TPoint(p.x, p.y), false);
    if (target == gMouseControl)
        return;
    TControl* old = gMouseControl;
    // Updated before either message is sent, so handlers already see the new state and
    // ControlDestroying can clear it if the new control goes away.
    gMouseControl = target;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, 0);
    // The leave handler may have freed the target or caused a nested update. The pointers then
    // differ and the stale target is not touched.
    if (target && gMouseControl == target)
        target->Perform(CM_MOUSEENTER, 0, 0);
}

// Called from ~TControl, when the derived parts of the object are already gone, so receivers can
// compare the pointer but must not expect a derived class behind it.
void ControlDestroying(TControl* Control)
{
    if (gMouseControl == Control)
        gMouseControl = nullptr;
    if (gCaptureControl == Control)
        gCaptureControl = nullptr;
    if (Application)
        Application->ControlDestroyed(Control);
    if (Screen)
        Screen->ControlDestroyed(Control);
    TWindowProcHook::ControlGone(Control);
}

// ---- Stored descriptions -----------------------------------------------------------

const TIdentMap& CursorIdents()
{
    // Built on the first call and then shared. crSizeAll and crSize have the same number, -22, so
    // that number matches two rows, crSizeAll being the first.
    static const TIdentMap map{
        {crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"}, {crCross, "crCross"},
        {crIBeam, "crIBeam"}, {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"}, {crSizeNWSE, "crSizeNWSE"},
        {crSizeWE, "crSizeWE"}, {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
        {crNoDrop, "crNoDrop"}, {crHSplit, "crHSplit"}, {crVSplit, "crVSplit"}, {crMultiDrag, "crMultiDrag"},
        {crSQLWait, "crSQLWait"}, {crNo, "crNo"}, {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
        {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}, {crSize, "crSize"}};
    return map;
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value)
{
    auto* parent = dynamic_cast<TWinControl*>(Value);
    // Null is accepted and detaches the control; a component that is not a windowed control raises
    // an error instead of being ignored.
    if (Value && !parent)
        throw EInvalidOperation(Value->ClassName() + " cannot hold the control " + Name());
    SetParent(parent);
}

void TSizeConstraints::DeclarePublished(TPublisher<TSizeConstraints>& P)
{
    // The last argument is the default and matches the field's initial value of 0, no limit.
    P.Property("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0);
    P.Property("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0);
    P.Property("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0);
    P.Property("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0);
}

void TControl::DeclarePublished(TPublisher<TControl>& P)
{
    // Bounds are always written; a class changes a default by redeclaring the row.
    P.Property("Left", &TControl::Left, &TControl::SetLeft);
    P.Property("Top", &TControl::Top, &TControl::SetTop);
    P.Property("Width", &TControl::Width, &TControl::SetWidth);
    P.Property("Height", &TControl::Height, &TControl::SetHeight);
    // The defaults given in these rows repeat the initial values of the fields in the class; the
    // two must be changed together.
    P.Property("Align", &TControl::Align, &TControl::SetAlign, alNone);
    P.Property("Anchors", &TControl::Anchors, &TControl::SetAnchors, TAnchors{akLeft, akTop});
    // Published without a setter, like Font below: the object belongs to the control and is edited
    // in place, its own change event informing the control.
    P.Property("Constraints", &TControl::Constraints);
    P.Property("Color", &TControl::Color, &TControl::SetColor).WithIdents(&ColorIdents()).StoredIf(&TControl::IsColorStored);
    P.Property("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault).WithIdents(&CursorIdents());
    P.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
    P.Property("Font", &TControl::Font).StoredIf(&TControl::IsFontStored);
    P.Property("Hint", &TControl::Hint, &TControl::SetHint, "");
    P.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, true);
    P.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true);
    P.Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true);
    P.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    // Has no fixed default, because the value may come from the parent; IsShowHintStored decides
    // instead, as the matching checks do for Color and Font.
    P.Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).StoredIf(&TControl::IsShowHintStored);
    P.Property("Visible", &TControl::Visible, &TControl::SetVisible, true);
    P.Property("OnCanResize", &TControl::OnCanResize);
    P.Property("OnClick", &TControl::OnClick);
    P.Property("OnContextPopup", &TControl::OnContextPopup);
    P.Property("OnDblClick", &TControl::OnDblClick);
    P.Property("OnMouseDown", &TControl::OnMouseDown);
    P.Property("OnMouseEnter", &TControl::OnMouseEnter);
    P.Property("OnMouseLeave", &TControl::OnMouseLeave);
    P.Property("OnMouseMove", &TControl::OnMouseMove);
    P.Property("OnMouseUp", &TControl::OnMouseUp);
    P.Property("OnResize", &TControl::OnResize);
}
