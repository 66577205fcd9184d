/*
 * Wraps a native window in a control object and keeps its size, showing state, painting and focus
 * in step. CreateHandle runs CreateWnd; the window's first message reaches InitWndProc, which
 * binds window and object and puts MainWndProc in charge. From there messages go on to WndProc,
 * and what it leaves goes to DefaultHandler and the native procedure. Once there is a window, the
 * bounds are read back from it. Showing runs from parent to children through FShowing, so a
 * parent's flag must be set before its children are asked.
 */
#include "platform/gui/WinControl.h"
#include "platform/classes/LifeWatch.h"

#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ControlsInternal.h"
#include "platform/user/controls/CommCtrl.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Windows of our controls, for FindControl.
std::unordered_map<HWND, TWinControl*>& ControlMap()
{
    // The map is never deleted, so a window destroyed while the program's static objects go can
    // still be looked up and erased.
    static auto* m = new std::unordered_map<HWND, TWinControl*>;
    return *m;
}

// Hands the control from CreateWindowHandle to InitWndProc. CreateWindowEx delivers the first
// messages on the calling thread before it returns, so each thread has its own slot.
thread_local TWinControl* gCreationControl = nullptr;

// WM_MEASUREITEM names its window only by the child's identifier.
HWND MeasureSource(HWND parent, const TMessage& Message)
{
    if (Message.Msg != WM_MEASUREITEM || !parent || !Message.LParam)
        return nullptr;
    UINT id = reinterpret_cast<const MEASUREITEMSTRUCT*>(Message.LParam)->CtlID;
    return id != 0 ? GetDlgItem(parent, static_cast<int>(id)) : nullptr;
}

}  // namespace

LRESULT InitWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The first message of a new window takes the waiting control, binds it and swaps the window
    // procedure, so later messages go straight to the object's entry point. That first message is
    // then passed on there, since the object must see it too.
    TWinControl* c = gCreationControl;
    if (!c)
        return DefWindowProc(wnd, msg, wParam, lParam);
    // Cleared at once: the slot serves one window, and a creation nested in this message sets it
    // anew.
    gCreationControl = nullptr;
    c->FHandle = wnd;
    ControlMap()[wnd] = c;
    SetWindowLongPtr(wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(c->FObjectInstance));
    return CallWindowProc(c->FObjectInstance, wnd, msg, wParam, lParam);
}

void TWinControl::ShowControl(TControl*)
{
    if (FParent)
        FParent->ShowControl(this);
}

// ---- TWinControl ---------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner)
{
    FBrush.SetColor(FColor);
}

TWinControl::~TWinControl()
{
    // From here on RemoveControl can see csDestroying, so the parent leaves this window to the
    // destructor and no realigning is done for children about to go.
    Destroying();
    // Leave the parent while this is still a windowed control: from
    // ~TControl on, the parent could only see a plain control and would keep
    // a stale entry among its windowed children.
    if (FParent)
        FParent->RemoveControl(this);
    // Children go first, while this control is still whole.
    while (!FControls.empty() || !FWinControls.empty()) {
        // RemoveControl shortens the list before Free runs, so the loop ends and the child's
        // destructor finds no parent to leave.
        TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
        RemoveControl(c);
        c->Free();
    }
    if (FHandle) {
        HWND h = FHandle;
        // The map entry and FHandle go before DestroyWindow, so nothing finds this half-destroyed
        // object through its window any more.
        ControlMap().erase(h);
        FHandle = nullptr;
        // A native control's own procedure must still see its destruction
        // to free what it keeps for the window.
        SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc ? FDefWndProc : &DefWindowProc));
        DestroyWindow(h);
    }
    if (FObjectInstance)
        FreeObjectInstance(FObjectInstance);
}

TControl* TWinControl::Controls(int Index) const
{
    // Graphic children come first, windowed ones after them. With 2 graphic and 3 windowed
    // children, index 3 gives FWinControls[1], and 5 throws.
    int n = static_cast<int>(FControls.size());
    if (Index < 0 || Index >= ControlCount())
        throw EListError("Control index out of bounds (" + std::to_string(Index) + ")");
    if (Index < n)
        return FControls[static_cast<size_t>(Index)];
    return FWinControls[static_cast<size_t>(Index - n)];
}

int TWinControl::ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }

void TWinControl::InsertControl(TControl* AControl)
{
    // The parent is set before the messages below, since a control that takes over the font or
    // colour needs it to read them from.
    AControl->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
    } else {
        FControls.push_back(AControl);
    }
    // Distances measured for anchors against a former parent mean nothing here.
    AControl->FAnchorValid = false;
    if (AControl->FParentFont)
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (AControl->FParentColor)
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (AControl->FParentShowHint)
        AControl->FShowHint = FShowHint;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // Only a parent with a window can show the child now; otherwise the child is picked up
        // when the parent gets its window or starts to show.
        if (FHandle && w->FVisible)
            w->UpdateControlState();
    } else {
        AControl->Invalidate();
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
    Realign();
}

void TWinControl::RemoveControl(TControl* AControl)
{
    if (AControl->FParent != this)
        return;
    // Sent while the control is still listed, with 0 for leaving; InsertControl sends 1 once it
    // has been added.
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // The focus leaves the control while the form can still reach it through this parent.
        if (auto* form = GetParentForm(this))
            form->DefocusControl(w, true);
        FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
        // A control that lives on loses its window, because that window is a child of this one's.
        // One being destroyed takes care of its window in its own destructor.
        if (w->FHandle && !w->ComponentState().Contains(csDestroying))
            w->DestroyHandle();
    } else {
        AControl->Invalidate();
        FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    }
    if (gCaptureControl == AControl)
        gCaptureControl = nullptr;
    AControl->FParent = nullptr;
    if (!ComponentState().Contains(csDestroying))
        Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const
{
    for (TControl* c = Control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls)
{
    // A point on the right or bottom edge is outside: with left 10 and right 30, x 29 hits and x
    // 30 does not. The control then has its own say through CM_HITTEST, in its own coordinates.
    auto hit = [&](TControl* c) {
        TRect r = c->BoundsRect();
        if (!c->Visible() || (!c->Enabled() && !AllowDisabled))
            return false;
        if (Pos.x < r.left || Pos.x >= r.right || Pos.y < r.top || Pos.y >= r.bottom)
            return false;
        TPoint local(Pos.x - r.left, Pos.y - r.top);
        return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
    };
    // Windowed children lie above graphic ones, and within a list the last is on top, so both are
    // searched backwards.
    if (AllowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it))
                return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it))
            return *it;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message)
{
    // Stops at the first child that sets a result. The count is asked again on each pass, as a
    // handler may add or remove children.
    for (int i = 0; i < ControlCount(); ++i) {
        Controls(i)->WindowProc(Message);
        if (Message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(UINT Msg)
{
    TMessage m{Msg, 0, 0, 0};
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->WindowProc(m);
}

// ---- Window creation -----------------------------------------------------------

void TWinControl::CreateParams(TCreateParams& Params)
{
    Params = TCreateParams();
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    // Visible from the start only under a parent that shows already. Otherwise UpdateShowing sends
    // CM_SHOWINGCHANGED later, which brings the window in line.
    if (FParent && FVisible && FParent->FShowing)
        Params.Style |= WS_VISIBLE;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // Asking for the parent's Handle creates the parent's window, and its parents' in turn, when
    // it is not there yet.
    if (FParent)
        Params.WndParent = FParent->Handle();
    else
        Params.WndParent = FParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    if (!FControlStyle.Contains(csDoubleClicks))
        Params.WindowClass.style &= ~CS_DBLCLKS;
    Params.WindowClass.lpfnWndProc = &DefWindowProc;
    Params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    Params.WindowClass.hInstance = HInstance();
    Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if (!params.WndParent && (params.Style & WS_CHILD))
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // The procedure CreateParams left in the class is kept as the one DefaultHandler calls, and
    // the registered class gets InitWndProc in its place. A derived control that fills in a native
    // control's procedure so keeps that behaviour.
    FDefWndProc = params.WindowClass.lpfnWndProc;
    WNDCLASS existing;
    bool registered = GetClassInfo(params.WindowClass.hInstance, params.WinClassName.c_str(), &existing) != 0;
    // A class of this name with another procedure would not bind its windows to their controls, so
    // it is replaced.
    if (!registered || existing.lpfnWndProc != reinterpret_cast<WNDPROC>(&InitWndProc)) {
        if (registered)
            UnregisterClass(params.WinClassName.c_str(), params.WindowClass.hInstance);
        WNDCLASS wc = params.WindowClass;
        wc.lpfnWndProc = reinterpret_cast<WNDPROC>(&InitWndProc);
        wc.lpszClassName = params.WinClassName.c_str();
        if (!RegisterClass(&wc))
            throw EOutOfResources("Cannot register the window class " + params.WinClassName);
    }
    CreateWindowHandle(params);
    if (!FHandle)
        throw EOutOfResources("Error creating window for " + ClassName());
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    if (!FObjectInstance)
        FObjectInstance = MakeObjectInstance(MakeEvent(this, &TWinControl::MainWndProc));
    gCreationControl = this;
    HWND h = CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style,
                            Params.X, Params.Y, Params.Width, Params.Height, Params.WndParent, nullptr,
                            Params.WindowClass.hInstance, Params.Param);
    // Creation may fail before any message arrives, which would leave the slot pointing here for
    // the next window.
    gCreationControl = nullptr;
    // The window got as far as its first message and then failed, for example by refusing
    // WM_NCCREATE. The binding made by InitWndProc is undone, so CreateWnd sees no handle and
    // throws.
    if (!h && FHandle) {
        ControlMap().erase(FHandle);
        FHandle = nullptr;
    }
}

void TWinControl::CreateHandle()
{
    if (FHandle)
        return;
    CreateWnd();
    TakeListPlace();
    // The window may not have the size asked for, so the fields take over what it really has.
    UpdateBounds();
    // Visible windowed children get their windows with their parent's.
    std::vector<TWinControl*> kids = FWinControls;
    // Works on a copy, since creating a window runs handlers that may change the child list.
    // Hidden children wait until they are shown or their Handle is asked for.
    for (TWinControl* w : kids)
        if (w->FVisible && !w->FHandle)
            w->CreateHandle();
    // The real client area is known only now (frames, borders).
    Realign();
}

// The windows' z-order is the parent's list order (first at the bottom), also
// for a window made long after its siblings' (a control first shown late):
// a new child window would otherwise lie below them all. It goes just below
// the window of the nearest later sibling that has one, else on top.
void TWinControl::TakeListPlace()
{
    if (!FParent || !FHandle)
        return;
    const auto& siblings = FParent->FWinControls;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    HWND above = HWND_TOP;
    // With siblings A, B, C where only C has a window, A goes just below C. When C itself is made,
    // nothing later has a window, so it goes on top.
    if (it != siblings.end())
        for (++it; it != siblings.end(); ++it)
            if ((*it)->FHandle) {
                above = (*it)->FHandle;
                break;
            }
    SetWindowPos(FHandle, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::HandleNeeded()
{
    if (FHandle)
        return;
    // The parent's CreateHandle also makes the windows of its visible children, so this one may
    // exist afterwards; hence the second test.
    if (FParent)
        FParent->HandleNeeded();
    if (!FHandle)
        CreateHandle();
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

std::string TWinControl::GetText() const
{
    // The window holds the current text while it exists. DestroyWnd copies it back to FText, and
    // CreateParams hands that to the next window.
    return FHandle ? GetWindowTextString(FHandle) : FText;
}

void TWinControl::SetParentWindow(HWND v)
{
    // A control with a Parent gets its parent window from there, so this setting is for controls
    // that sit directly in a native window.
    if (FParent || v == FParentWindow)
        return;
    FParentWindow = v;
    if (FHandle)
        RecreateWnd();
}

void TWinControl::DestroyWnd()
{
    if (FHandle)
        FText = GetWindowTextString(FHandle);
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle()
{
    // While this flag is set Resized does nothing, so size messages during destruction start no
    // alignment.
    FControlState.Include(csDestroyingHandle);
    if (FHandle)
        DestroyWindow(FHandle);
    FControlState.Exclude(csDestroyingHandle);
    // Normally MainWndProc has cleared the handle on WM_NCDESTROY; this covers a handle that is
    // still set afterwards.
    if (FHandle) {
        ControlMap().erase(FHandle);
        FHandle = nullptr;
    }
}

void TWinControl::DestroyHandle()
{
    if (!FHandle)
        return;
    DestroyWnd();
    // UpdateShowing sends its message on a change of this flag, so it has to be false for the next
    // window to be shown.
    FShowing = false;
}

void TWinControl::RecreateWnd()
{
    if (!FHandle)
        return;
    // The focus goes with the old window; the new one takes it back.
    HWND focus = GetFocus();
    // Read before the window goes. Focus in a child window counts too, though afterwards it is
    // this control that gets the focus.
    const bool wasFocused = focus && (focus == FHandle || IsChild(FHandle, focus));
    DestroyHandle();
    UpdateControlState();
    // UpdateControlState makes a window only for a control that shows. A hidden one had a window
    // as well and gets it back here, unless its parent has none.
    if (!FHandle && (!FParent || FParent->FHandle))
        HandleNeeded();
    if (FHandle && FVisible && (!FParent || FParent->Showing()))
        UpdateShowing();
    if (wasFocused && FHandle && IsWindowVisible(FHandle))
        ::SetFocus(FHandle);
}

void TWinControl::UpdateBounds()
{
    if (!FHandle)
        return;
    // The screen rectangle is turned into parent coordinates. With the parent's client area at
    // (100, 50), a child window at (110, 70) gets Left 10 and Top 20.
    RECT r;
    GetWindowRect(FHandle, &r);
    if (HWND p = (GetWindowLong(FHandle, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) ? GetParent(FHandle) : nullptr) {  // an owner is no parent
        POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(nullptr, p, pts, 2);
        r = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    }
    int oldW = FWidth, oldH = FHeight;
    // Written straight to the fields: going through SetBounds would ask the window to move again.
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
    if (oldW != FWidth || oldH != FHeight)
        Resized();
}

void TWinControl::MainWndProc(TMessage& Message)
{
    // Nothing may leave a window procedure as an exception: it is reported
    // and the message counts as handled.
    if (Message.Msg == CM_RELEASE) {
        // Released from inside one of its own handlers (a fade, a drag, a
        // modal loop): that handler still uses it, so it goes when the
        // outermost one returns.
        if (FHandlerDepth > 0) {
            // The message is put off. A form that gets CM_RELEASE while a button's click handler
            // runs a modal loop is at depth 1 or more here; when the outermost handler returns,
            // the depth falls to 0 and a new CM_RELEASE is made below.
            FReleasePending = true;
            return;
        }
        // The control frees itself: nothing of it may be touched afterwards.
        try {
            WindowProc(Message);
        } catch (...) {
            if (Application)
                Application->HandleException(nullptr);
        }
        return;
    }
    // A key the user types where the focus rules put the focus.
    if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN)
        FocusUsed(this);
    // A handler of any control counts for the window it sits in.
    TWinControl* top = this;
    while (top->Parent())
        top = top->Parent();
    ++top->FHandlerDepth;
    // A handler may free the control, or the window it sits in, outright.
    const TLifeWatch self(this), window(top);
    try {
        WindowProc(Message);
    } catch (...) {
        if (Application)
            Application->HandleException(self.Gone() ? nullptr : this);
    }
    // The counter went with the window, so nothing below may be touched.
    if (window.Gone())
        return;
    // Only the outermost handler brings the depth to 0. With the flag cleared and the depth at 0,
    // the new CM_RELEASE is carried out and not put off again.
    if (--top->FHandlerDepth == 0 && top->FReleasePending) {
        top->FReleasePending = false;
        TMessage release{};
        release.Msg = CM_RELEASE;
        top->MainWndProc(release);
        return;
    }
    if (self.Gone())
        return;
    // WM_NCDESTROY is the last message a window gets. The handle is dropped only after the
    // handlers ran, because DefaultHandler needs it to reach the native procedure. Child windows
    // destroyed along with their parent's are forgotten this way as well.
    if (Message.Msg == WM_NCDESTROY && FHandle) {
        ControlMap().erase(FHandle);
        FHandle = nullptr;
        FShowing = false;
    }
}

void TWinControl::DefaultHandler(TMessage& Message)
{
    if (!FHandle) {
        TControl::DefaultHandler(Message);
        return;
    }
    if (Message.Msg == WM_CONTEXTMENU && FParent && Message.Result == 0) {
        // The parent's control gets the chance next.
        Message.Result = CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    Message.Result = CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message)
{
    // Finds the graphic child a mouse message is meant for, as such a child has no window of its
    // own. One that holds the capture gets the message wherever the pointer is; if any other
    // control holds it, no child does; without capture the position decides.
    TControl* c = nullptr;
    TControl* cap = GetCaptureControl();
    if (cap && cap != this) {
        if (cap->Parent() == this)
            c = cap;
    } else if (!cap) {
        c = ControlAtPos(PointFromLParam(Message.LParam), false);
    }
    if (!c || dynamic_cast<TWinControl*>(c))
        return false;
    TPoint p = PointFromLParam(Message.LParam);
    TMessage m = Message;
    // The child gets its own coordinates: the point (50, 30) over a child at (40, 20) becomes (10,
    // 10). Working on a copy keeps the caller's position as it was.
    m.LParam = PointToLParam(TPoint(p.x - c->Left(), p.y - c->Top()));
    c->WindowProc(m);
    Message.Result = m.Result;
    return true;
}

namespace {

// The child window a control's notification to its parent comes from, or
// null when the message is not such a notification.
HWND NotifyingChild(const TMessage& Message)
{
    switch (Message.Msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // LParam is 0 for a menu command or the window's own scroll bar, so those stay with the
        // window itself.
        return reinterpret_cast<HWND>(Message.LParam);
    case WM_NOTIFY:
        return Message.LParam ? reinterpret_cast<const NMHDR*>(Message.LParam)->hwndFrom : nullptr;
    case WM_DRAWITEM:
        return Message.LParam ? reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)->hwndItem : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

void TWinControl::WndProc(TMessage& Message)
{
    // Native controls report to their parent window; the class library hands
    // the report back to the child's own control as CN_* so that each control
    // handles its own notifications.
    if (HWND child = NotifyingChild(Message); child && child != FHandle) {
        // FindControl knows only windows of our controls; a foreign child's notification goes on
        // to the handling below.
        if (TWinControl* c = FindControl(child)) {
            Message.Result = c->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
            return;
        }
    }
    if (HWND child = MeasureSource(FHandle, Message)) {
        if (TWinControl* c = FindControl(child)) {
            Message.Result = c->Perform(CN_MEASUREITEM, Message.WParam, Message.LParam);
            return;
        }
    }
    switch (Message.Msg) {
    case WM_PAINT:
        WMPaint(Message);
        return;
    case WM_ERASEBKGND:
        WMEraseBkgnd(Message);
        return;
    case WM_SETCURSOR:
        WMSetCursor(Message);
        return;
    case WM_WINDOWPOSCHANGED:
        // The base handles the message first, then the fields take the new position and size from
        // the window.
        TControl::WndProc(Message);
        WMWindowPosChanged(Message);
        return;
    case WM_SETFOCUS: {
        // The form may refuse the focus; then the native procedure does not hear of it. A form is
        // not asked about itself.
        if (TCustomForm* form = GetParentForm(this))
            if (form != this && !form->SetFocusedControl(this))
                return;
        DefaultHandler(Message);
        return;
    }
    case WM_KILLFOCUS:
        DefaultHandler(Message);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // True means the key has been used up, and the native control does not see it. The key-up
        // and character cases work alike.
        if (!DoKeyDown(Message))
            DefaultHandler(Message);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(Message))
            DefaultHandler(Message);
        return;
    case WM_CHAR:
        if (!DoKeyPress(Message))
            DefaultHandler(Message);
        return;
    case CN_KEYDOWN:
        CNKeyDown(Message);
        return;
    case CN_CHAR:
        CNChar(Message);
        return;
    case CN_SYSKEYDOWN:
        Message.Result = IsMenuKey(Message) ? 1 : 0;
        return;
    case CN_SYSCHAR:
        // Alt+letter: the accelerators of labels and buttons.
        Message.Result = 0;
        if (TCustomForm* form = GetParentForm(this))
            if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
                Message.Result = 1;
        return;
    case CN_KEYUP:
        Message.Result = 0;
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
        // Goes to the children until one sets a result; windowed children that do not handle it
        // themselves land here again and pass it to theirs.
        Broadcast(Message);
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case CM_SHOWINGCHANGED:
        // Compares the real style with FShowing, so a window created visible is not shown a second
        // time.
        if (FHandle && ((GetWindowLong(FHandle, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)) != 0) != FShowing)
            SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                             (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        return;
    case WM_MOUSEWHEEL: {
        TShiftState shift = MouseKeysToShiftState(LOWORD(Message.WParam));
        // The high word is signed: 0xFF88 is -120, one notch towards the user.
        int delta = static_cast<short>(HIWORD(Message.WParam));
        if (!DoMouseWheel(shift, delta, PointFromLParam(Message.LParam)))
            DefaultHandler(Message);
        else
            Message.Result = 1;
        return;
    }
    case WM_CONTEXTMENU: {
        // A position of -1 means the menu was asked for by keyboard, so there is no point to look
        // for a child at. A graphic child under the pointer goes first, and its nonzero result
        // ends the handling.
        if (Message.LParam != -1) {
            TPoint p = ScreenToClient(PointFromLParam(Message.LParam));
            if (TControl* c = ControlAtPos(p, false)) {
                c->WindowProc(Message);
                if (Message.Result != 0)
                    return;
            }
        }
        TControl::WndProc(Message);
        return;
    }
    case WM_CAPTURECHANGED:
        // LParam is the window gaining the capture. When it is this window, the capture has not
        // left it and the control keeps it.
        if (gCaptureControl && (gCaptureControl == this || gCaptureControl->Parent() == this) &&
            reinterpret_cast<HWND>(Message.LParam) != FHandle)
            gCaptureControl = nullptr;
        DefaultHandler(Message);
        return;
    case WM_NCDESTROY:
        DefaultHandler(Message);
        return;
    case WM_NOTIFY: {
        // A native child's notification goes back to its own control.
        const auto* hdr = reinterpret_cast<const NMHDR*>(Message.LParam);
        if (hdr && hdr->hwndFrom && hdr->hwndFrom != FHandle)
            if (TWinControl* child = FindControl(hdr->hwndFrom)) {
                Message.Result = child->Perform(CN_NOTIFY, Message.WParam, Message.LParam);
                return;
            }
        break;
    }
    default:
        break;
    }
    // Mouse messages are offered to the graphic children first; what they do not take is this
    // control's own.
    if (IsMouseMsg(Message.Msg)) {
        if (IsControlMouseMsg(Message))
            return;
    }
    TControl::WndProc(Message);
}

void TWinControl::WMWindowPosChanged(TMessage&)
{
    if (!FHandle)
        return;
    UpdateBounds();
}

void TWinControl::Resized()
{
    if (FControlState.Contains(csDestroyingHandle))
        return;
    Realign();
    Resize();
}

void TWinControl::WMSetCursor(TMessage& Message)
{
    // Only the client area of this very window is handled; borders and child windows are left to
    // the native procedure.
    if (LOWORD(static_cast<DWORD_PTR>(Message.LParam)) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle) {
        // A cursor set on Screen wins over the controls' own. Otherwise the graphic child under
        // the pointer decides, then this control, and crDefault leaves the choice to the native
        // procedure.
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) {
            POINT p;
            GetCursorPos(&p);
            TControl* c = this;
            TPoint local = ScreenToClient(TPoint(p.x, p.y));
            if (TControl* g = ControlAtPos(local, false))
                c = g;
            cursor = c->Cursor();
        }
        if (cursor != crDefault && Screen) {
            ::SetCursor(Screen->Cursors(cursor));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

void TWinControl::WMEraseBkgnd(TMessage& Message)
{
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    if (dc) {
        FBrush.SetColor(FColor);
        RECT r = ClientRect();
        FillRect(dc, &r, FBrush.Handle());
    }
    // A result of 1 tells the system that the background needs no more erasing.
    Message.Result = 1;
}

void TWinControl::WMPaint(TMessage& Message)
{
    FControlState.Include(csCustomPaint);
    PaintHandler(Message);
    FControlState.Exclude(csCustomPaint);
}

void TWinControl::PaintHandler(TMessage& Message)
{
    // A DC in WParam means the caller wants the picture there, as PaintTo does; BeginPaint and
    // EndPaint belong only to a real paint of the window.
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT ps;
    bool own = dc == nullptr;
    if (own) {
        if (!FHandle)
            return;
        dc = BeginPaint(FHandle, &ps);
        if (!dc)
            return;
    }
    int saved = SaveDC(dc);
    // Opaque graphic children paint their whole rectangle: nothing of the
    // parent under them needs drawing.
    for (TControl* c : FControls)
        if (c->Visible() && c->ControlStyle().Contains(csOpaque))
            ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    PaintWindow(dc);
    // Lifts the exclusions again, or the opaque children could not paint where they were cut out.
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
    if (own)
        EndPaint(FHandle, &ps);
    Message.Result = 0;
}

void TWinControl::PaintWindow(HDC DC)
{
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(m);
}

void TWinControl::PaintControls(HDC DC, TControl* First)
{
    size_t start = 0;
    // Painting can start at one child and go on with those above it; a First that is not in the
    // list means from the beginning.
    if (First) {
        auto it = std::find(FControls.begin(), FControls.end(), First);
        if (it != FControls.end())
            start = static_cast<size_t>(it - FControls.begin());
    }
    // A copy, so that a paint handler changing the child list does not upset the loop.
    std::vector<TControl*> list(FControls.begin() + static_cast<std::ptrdiff_t>(start), FControls.end());
    for (TControl* c : list) {
        if (!c->Visible())
            continue;
        RECT r = c->BoundsRect();
        if (!RectVisible(DC, &r))
            continue;
        int saved = SaveDC(DC);
        POINT org;
        // The origin moves by the child's place, so that the child paints from (0, 0). With the
        // origin at (100, 50), a child at (8, 4) gets (108, 54). The clip is set after the move
        // and so is in the child's coordinates.
        GetViewportOrgEx(DC, &org);
        SetViewportOrgEx(DC, org.x + r.left, org.y + r.top, nullptr);
        IntersectClipRect(DC, 0, 0, r.right - r.left, r.bottom - r.top);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, saved);
    }
}

void TWinControl::PaintTo(HDC DC, int X, int Y)
{
    FControlState.Include(csPaintCopy);
    int saved = SaveDC(DC);
    POINT org;
    GetViewportOrgEx(DC, &org);
    SetViewportOrgEx(DC, org.x + X, org.y + Y, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
    // Windowed children come last and from the front of the list, so upper ones cover lower ones.
    // RestoreDC has put the origin back, hence the sum: X 10 and Left 5 give the child 15.
    for (TWinControl* w : FWinControls)
        if (w->Visible())
            w->PaintTo(DC, X + w->Left(), Y + w->Top());
    FControlState.Exclude(csPaintCopy);
}

void TWinControl::Invalidate()
{
    // The last argument asks for the background to be erased, which an opaque control does not
    // need as it paints its whole area.
    if (FHandle)
        InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

void TWinControl::Repaint()
{
    // UpdateWindow paints at once but only where something is marked invalid, so the marking comes
    // first.
    Invalidate();
    Update();
}

// ---- Showing -----------------------------------------------------------------

bool TWinControl::Showing() const { return FShowing; }

void TWinControl::SetVisible(bool v) { TControl::SetVisible(v); }

void TWinControl::VisibleChanged()
{
    TCustomForm* form = GetParentForm(this);
    if (form == this)
        form = nullptr;
    // The focus leaves before the window is hidden below.
    if (!FVisible && form)
        form->DefocusControl(this, false);
    UpdateControlState();
    FocusOverCovered();
    // Shown, or hidden off what it covered: a control may take back the
    // focus taken from it, or the form have a Tab stop to give it to.
    if (!form || !FocusDisplaced(form))
        return;
    if (FVisible || !FParent) {
        FocusMayReturn(form, FVisible ? this : nullptr);
        return;
    }
    // The first Tab stop, in Tab order, of what it lay wholly over.
    const TRect over = BoundsRect();
    std::vector<const TWinControl*> under;
    // The list runs from bottom to top, so siblings before this one lie under it. One at (10, 10,
    // 60, 40) is wholly covered by (0, 0, 200, 100); one reaching to x 220 is not.
    for (const TWinControl* w : FParent->FWinControls) {
        if (w == this)
            break;
        const TRect r = w->BoundsRect();
        if (over.left <= r.left && over.top <= r.top && over.right >= r.right && over.bottom >= r.bottom)
            under.push_back(w);
    }
    std::vector<TWinControl*> list;
    FParent->GetTabOrderList(list);
    for (TWinControl* c : list) {
        // The Tab list may hold controls deep inside a sibling; climbing to the level of this
        // control's siblings tells which one it sits in.
        const TWinControl* sibling = c;
        while (sibling && sibling->FParent != FParent)
            sibling = sibling->FParent;
        if (sibling && std::find(under.begin(), under.end(), sibling) != under.end() && c->FTabStop &&
            c->CanFocus()) {
            FocusMayReturn(form, c, true);
            return;
        }
    }
    FocusMayReturn(form, nullptr);
}

void TWinControl::UpdateControlState()
{
    // Only a control whose parents all show changes what is on screen.
    if (FParent && !FParent->FShowing)
        return;
    // A control passed over above is caught up with when its parent starts to show and calls
    // UpdateShowing on it.
    UpdateShowing();
}

void TWinControl::UpdateShowing()
{
    bool showing = FVisible && (!FParent || FParent->FShowing);
    if (showing && !FHandle)
        CreateHandle();
    // Nothing changes for this control, but a child may have been made visible meanwhile, so the
    // call still goes down.
    if (showing == FShowing) {
        if (showing)
            for (TWinControl* w : std::vector<TWinControl*>(FWinControls))
                w->UpdateShowing();
        return;
    }
    // Set before the children are asked, because each of them reads its parent's FShowing.
    FShowing = showing;
    if (showing) {
        // Children first: they appear together with their parent.
        for (TWinControl* w : std::vector<TWinControl*>(FWinControls))
            w->UpdateShowing();
    } else {
        // The descendants' windows vanish with this one, so their flags are just cleared, without
        // messages.
        std::vector<TWinControl*> stack(FWinControls.begin(), FWinControls.end());
        while (!stack.empty()) {
            TWinControl* w = stack.back();
            stack.pop_back();
            w->FShowing = false;
            stack.insert(stack.end(), w->FWinControls.begin(), w->FWinControls.end());
        }
    }
    try {
        Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
        // Puts the flag back, so that the next call sees the change as still to be made.
        FShowing = !showing;
        throw;
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The order matters: negative sizes become 0, auto size and then the constraints adjust, and
    // CanResize judges the outcome. A refusal keeps the old size but still lets the control move.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (FAutoSize)
        CanAutoSize(AWidth, AHeight);
    FConstraints.Apply(AWidth, AHeight);
    if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
        AWidth = FWidth;
        AHeight = FHeight;
    }
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    FAnchorValid = false;
    // With a window the fields are not written here: SetWindowPos brings WM_WINDOWPOSCHANGED, and
    // UpdateBounds reads the result. Without one the fields are set directly, and Resized has to
    // be called by hand.
    if (FHandle) {
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        bool resized = AWidth != FWidth || AHeight != FHeight;
        FLeft = ALeft;
        FTop = ATop;
        FWidth = AWidth;
        FHeight = AHeight;
        if (resized)
            Resized();
    }
    RequestAlign();
    FocusOverCovered();
    if (TCustomForm* form = GetParentForm(this); form && form != this)
        FocusMayReturn(form, nullptr);
}

TRect TWinControl::ClientRect()
{
    if (FHandle) {
        RECT r;
        GetClientRect(FHandle, &r);
        return r;
    }
    // Without a window no frame is known, so the whole size counts as client area; CreateHandle
    // realigns once the real area can be asked.
    return TRect(0, 0, FWidth, FHeight);
}

TPoint TWinControl::ClientOrigin()
{
    if (FHandle) {
        POINT p{0, 0};
        ::ClientToScreen(FHandle, &p);
        return TPoint(p.x, p.y);
    }
    return TControl::ClientOrigin();
}

void TWinControl::SetBorderWidth(int v)
{
    if (v < 0 || v == FBorderWidth)
        return;
    FBorderWidth = v;
    Realign();
    Invalidate();
}

TWinControl* FindControl(HWND Handle)
{
    if (!Handle)
        return nullptr;
    auto& m = ControlMap();
    auto it = m.find(Handle);
    // A window that is not in the map, such as one made by other code, gives null.
    return it == m.end() ? nullptr : it->second;
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Children owned by another component than Root are left out. Graphic children go first, the
    // order in which Controls numbers them.
    for (TControl* c : FControls)
        if (c->Owner() == Root)
            Proc(c);
    for (TWinControl* c : FWinControls)
        if (c->Owner() == Root)
            Proc(c);
}

void TWinControl::DeclarePublished(TPublisher<TWinControl>& P)
{
    // The tab position comes from the parent's list: always written.
    P.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
    // A derived class can publish its own default, as TCustomTreeView does with true.
    P.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false);
    P.Property("OnEnter", &TWinControl::OnEnter);
    P.Property("OnExit", &TWinControl::OnExit);
    P.Property("OnKeyDown", &TWinControl::OnKeyDown);
    P.Property("OnKeyPress", &TWinControl::OnKeyPress);
    P.Property("OnKeyUp", &TWinControl::OnKeyUp);
    P.Property("OnMouseWheel", &TWinControl::OnMouseWheel);
}

void TWinControl::ScrollBy(int DeltaX, int DeltaY)
{
    if (DeltaX == 0 && DeltaY == 0)
        return;
    // Alignment is held off while the children move one by one, or a move could realign the others
    // half-way.
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        TRect r = c->BoundsRect();
        r.left += DeltaX;
        r.right += DeltaX;
        r.top += DeltaY;
        r.bottom += DeltaY;
        // A window is moved directly and its fields follow through WM_WINDOWPOSCHANGED; other
        // children get their new rectangle set.
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated())
            SetWindowPos(w->Handle(), nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        else
            c->UpdateBoundsRect(r);
        // The moved place is the one anchors keep from now on.
        c->FAnchorValid = false;
    }
    // Alignment requested by the moves is dropped; run by EnableAlign, it would pull aligned
    // children back to where they were.
    FControlState.Exclude(csAlignmentNeeded);
    EnableAlign();
    Invalidate();
}
