// The windowed control's layout (alignment, anchors), keyboard handling
// (key events, the CN_KEYDOWN/CN_CHAR pre-processing that turns Tab, arrows,
// Enter and Escape into dialog keys) and focus (tab order, SetFocus).
#include "platform/gui/WinControl.h"

#include "platform/classes/LifeWatch.h"
#include "platform/gui/ControlsInternal.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

#include <algorithm>

// ---- Alignment -----------------------------------------------------------------

void TWinControl::DisableAlign() { ++FAlignLevel; }

// Calls nest: after two DisableAlign calls only the second EnableAlign can lay out, and only if a
// Realign was asked for meanwhile. A surplus call at level zero is ignored, so the level cannot go
// negative.
void TWinControl::EnableAlign()
{
    if (FAlignLevel == 0)
        return;
    if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded))
        Realign();
}

// Narrows the area that the aligned children share: with a border of 4, a client area of (0, 0,
// 100, 50) becomes (4, 4, 96, 46). Anchored children are not affected, since AlignControls
// measures them against the full ClientRect.
void TWinControl::AdjustClientRect(TRect& Rect)
{
    Rect.left += FBorderWidth;
    Rect.top += FBorderWidth;
    Rect.right -= FBorderWidth;
    Rect.bottom -= FBorderWidth;
}

void TWinControl::Realign()
{
    if (FAlignLevel > 0 || FAligning || ComponentState().Contains(csDestroying)) {
        // A request made while the children are being placed (a child that
        // shows or hides a sibling as it is resized) is honoured by another
        // pass once this one ends: the pass in progress went by the old set.
        if (FAlignLevel > 0 || FAligning)
            FControlState.Include(csAlignmentNeeded);
        // While align is disabled the noted request waits for EnableAlign; during a pass it waits
        // for the loop below. A control being destroyed notes nothing and is not laid out.
        return;
    }
    // A few passes at most, so that children that keep asking cannot loop.
    constexpr int kMaxPasses = 4;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // Cleared before the pass, so that finding it set afterwards means a request came in
        // during this pass.
        FControlState.Exclude(csAlignmentNeeded);
        TRect r = ClientRect();
        AdjustClientRect(r);
        FAligning = true;
        try {
            AlignControls(nullptr, r);
        } catch (...) {
            // If FAligning stayed set after an exception, each later Realign would only note its
            // request and the children would never be placed again.
            FAligning = false;
            throw;
        }
        FAligning = false;
        if (!FControlState.Contains(csAlignmentNeeded))
            break;
    }
    // A request still standing after the last pass is dropped, so a later EnableAlign does not
    // start the same contest again.
    FControlState.Exclude(csAlignmentNeeded);
}

// Anchored children go first and are placed against the whole client area; the aligned ones then
// share out Rect, which each DoAlign call leaves smaller for the next.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    (void)AControl;
    // Anchored children keep their distances to the anchored sides.
    TRect client = ClientRect();
    TSize size(client.right - client.left, client.bottom - client.top);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->FAlign != alNone)
            continue;
        // The first pass that meets a child only records its place and the parent's size at that
        // moment; the child is not moved, and later passes measure the parent's growth from this
        // record.
        if (!c->FAnchorValid) {
            c->FAnchorOrigin = c->BoundsRect();
            c->FAnchorParentSize = size;
            c->FAnchorValid = true;
            continue;
        }
        int dw = size.cx - c->FAnchorParentSize.cx, dh = size.cy - c->FAnchorParentSize.cy;
        if (dw == 0 && dh == 0)
            continue;
        TRect o = c->FAnchorOrigin;
        int l = o.left, t = o.top, w = o.right - o.left, h = o.bottom - o.top;
        TAnchors a = c->FAnchors;
        // Say the parent grew by 60 and the child was at left 10, width 50. Anchored right only,
        // it moves to 70; anchored on both sides, it stays at 10 and widens to 110; anchored to
        // neither, it moves by half, to 40. The vertical sides work the same way.
        if (a.Contains(akRight)) {
            if (a.Contains(akLeft)) w += dw; else l += dw;
        } else if (!a.Contains(akLeft)) {
            l += dw / 2;
        }
        if (a.Contains(akBottom)) {
            if (a.Contains(akTop)) h += dh; else t += dh;
        } else if (!a.Contains(akTop)) {
            t += dh / 2;
        }
        // The record is put back after SetBounds, so the next pass again reckons from the original
        // place and not from the computed one. Otherwise the halved differences and sizes cut off
        // at 0 would add up over many resizes.
        TRect keep = c->FAnchorOrigin;
        TSize keepSize = c->FAnchorParentSize;
        c->SetBounds(l, t, std::max(0, w), std::max(0, h));
        c->FAnchorOrigin = keep;
        c->FAnchorParentSize = keepSize;
        c->FAnchorValid = true;
    }
    // The order decides who gets the corners: top and bottom controls take the full width, left
    // and right ones only the height left between them, and alClient whatever remains.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient})
        DoAlign(a, Rect);
}

// Places the children of one alignment one after another, each taking its strip off Rect. In an
// area of 300 by 200, a top control 30 high leaves y from 30 to 200, and a left one 50 wide then
// leaves x from 50 to 300 for alClient.
void TWinControl::DoAlign(TAlign AAlign, TRect& Rect)
{
    std::vector<TControl*> list;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->FAlign == AAlign && c->AlignVisible())
            list.push_back(c);
    }
    // Controls sharing a side stack in the order of their present place.
    std::stable_sort(list.begin(), list.end(), [AAlign](TControl* a, TControl* b) {
        // The control nearest the side comes first, so bottom and right compare the far edges,
        // largest first. The sort is stable: controls at equal places, and all alClient ones, keep
        // their list order.
        switch (AAlign) {
        case alTop: return a->Top() < b->Top();
        case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
        case alLeft: return a->Left() < b->Left();
        case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
        default: return false;
        }
    });
    for (TControl* c : list) {
        int w = c->Width(), h = c->Height();
        // Once the strips have used up the area, Rect can be inverted; a size of 0 is then used
        // instead of a negative one.
        int rw = std::max(0, static_cast<int>(Rect.right - Rect.left));
        int rh = std::max(0, static_cast<int>(Rect.bottom - Rect.top));
        TRect nb;
        switch (AAlign) {
        case alTop: nb = TRect(Rect.left, Rect.top, Rect.left + rw, Rect.top + h); break;
        case alBottom: nb = TRect(Rect.left, Rect.bottom - h, Rect.left + rw, Rect.bottom); break;
        case alLeft: nb = TRect(Rect.left, Rect.top, Rect.left + w, Rect.top + rh); break;
        case alRight: nb = TRect(Rect.right - w, Rect.top, Rect.right, Rect.top + rh); break;
        default: nb = TRect(Rect.left, Rect.top, Rect.left + rw, Rect.top + rh); break;
        }
        c->SetBounds(nb.left, nb.top, nb.right - nb.left, nb.bottom - nb.top);
        // The control may have refused part of the size (constraints).
        switch (AAlign) {
        // The size is read back from the control, not taken from nb, so that the next one adjoins
        // what was really occupied. alClient takes nothing off, so several such controls get the
        // same rectangle.
        case alTop: Rect.top += c->Height(); break;
        case alBottom: Rect.bottom -= c->Height(); break;
        case alLeft: Rect.left += c->Width(); break;
        case alRight: Rect.right -= c->Width(); break;
        default: break;
        }
    }
}

// ---- Keyboard ------------------------------------------------------------------

// A key handler (the form's preview or the control's own) may free the
// control: the key then counts as handled and nothing of it is read after.
bool TWinControl::DoKeyDown(TMessage& Message)
{
    const TLifeWatch watch(this);
    TCustomForm* form = GetParentForm(this);
    // The form sees the key first when it previews keys. The test against this keeps a form from
    // previewing its own keys by calling itself without end.
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message))
        return true;
    // The preview may have freed this control and still answered false, so the watch is asked
    // before any member is read.
    if (watch.Gone())
        return true;
    WORD key = static_cast<WORD>(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyDown(key, shift);
        // A handler may replace the key, and whatever handles the message next then sees the new
        // one. A key set to 0 counts as handled.
        Message.WParam = key;
        if (key == 0 || watch.Gone())
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& Message)
{
    const TLifeWatch watch(this);
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message))
        return true;
    if (watch.Gone())
        return true;
    WORD key = static_cast<WORD>(Message.WParam);
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyUp(key, KeyDataToShiftState(Message.LParam));
        Message.WParam = key;
        if (key == 0 || watch.Gone())
            return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& Message)
{
    const TLifeWatch watch(this);
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message))
        return true;
    if (watch.Gone())
        return true;
    char ch = static_cast<char>(Message.WParam);
    // A code above 0xFF does not fit in a char: 0x141 would be cut to 0x41 and reach the handler
    // as another character. It goes on unhandled, though the form's preview has already seen it.
    if (Message.WParam > 0xFF)
        return false;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        KeyPress(ch);
        // The cast through unsigned char keeps codes from 0x80 up intact: where char is signed,
        // 0xE9 would otherwise be sign-extended into a huge WParam.
        Message.WParam = static_cast<unsigned char>(ch);
        if (ch == 0 || watch.Gone())
            return true;
    }
    return false;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // The wheel counts as unhandled unless the handler itself sets the flag.
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// Asks from the nearest outward: the popup menus of this control and its parents, then the form,
// then the application. The first to take the key ends the search. At design time short cuts are
// not looked for.
bool TWinControl::IsMenuKey(TMessage& Message)
{
    if (ComponentState().Contains(csDesigning))
        return false;
    for (TControl* c = this; c; c = c->Parent())
        if (c->FPopupMenu && c->FPopupMenu->IsShortCut(Message))
            return true;
    if (TCustomForm* form = GetParentForm(this))
        if (form->IsShortCut(Message))
            return true;
    return Application && Application->IsShortCut(Message);
}

// Result 1 tells the sender that the key is used up, 0 that it should go on as an ordinary key. It
// is set to 1 beforehand so that the early returns report the key as taken.
void TWinControl::CNKeyDown(TMessage& Message)
{
    Message.Result = 1;
    if (IsMenuKey(Message))
        return;
    WORD key = static_cast<WORD>(Message.WParam);
    LRESULT mask = 0;
    switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
    }
    // The form gets the key only if the control claims it in neither way. A control answering
    // WM_GETDLGCODE with DLGC_WANTTAB thus keeps Tab, while arrows still go to the form. Keys with
    // no mask are not offered as dialog keys.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, Message.LParam) == 0 &&
        (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        if (TCustomForm* form = GetParentForm(this))
            if (form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0)
                return;
    }
    Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message)
{
    Message.Result = 1;
    // A control that wants characters keeps them; for others the form may use the character first,
    // as a dialog character.
    if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0)
        if (TCustomForm* form = GetParentForm(this))
            if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
                return;
    Message.Result = 0;
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::ColorChanged()
{
    // The brush is changed before the base class reacts and the children hear of it, so that
    // neither can find the old color in it.
    FBrush.SetColor(FColor);
    TControl::ColorChanged();
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::TextChanged()
{
    if (FHandle) {
        // The window tells of its new text: OnChange may free the control.
        const TLifeWatch watch(this);
        SetWindowText(FHandle, FText.c_str());
        if (watch.Gone())
            return;
    }
    TControl::TextChanged();
}

void TWinControl::EnabledChanged()
{
    // The form is told while the window is still enabled. On enabling, the order is reversed: the
    // focus may return only after EnableWindow, because Windows refuses the focus to a disabled
    // window.
    if (!FEnabled)
        if (TCustomForm* form = GetParentForm(this); form && form != this)
            form->DefocusControl(this, false);
    if (FHandle)
        EnableWindow(FHandle, FEnabled);
    TControl::EnabledChanged();
    if (FEnabled)
        if (TCustomForm* form = GetParentForm(this); form && form != this)
            FocusMayReturn(form, this);
}

// ---- Focus ---------------------------------------------------------------------

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

bool TWinControl::CanFocus()
{
    TCustomForm* form = GetParentForm(this);
    // Without a form there is no chain to check, so only the control's own flags count.
    if (!form)
        return FVisible && FEnabled;
    for (TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled())
            return false;
        if (c == form)
            break;
    }
    return !CoveringControl();
}

// Climbs from this control towards the form and at each level looks only at later siblings, whose
// bounds share the same parent's coordinates. Equal edges count as covered; two siblings that each
// hide half do not.
TWinControl* TWinControl::CoveringControl() const
{
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    for (const TWinControl* c = this; c && c != form && c->FParent; c = c->FParent) {
        const auto& siblings = c->FParent->FWinControls;
        auto it = std::find(siblings.begin(), siblings.end(), c);
        if (it == siblings.end())
            continue;
        const TRect r = c->BoundsRect();
        for (++it; it != siblings.end(); ++it) {
            const TRect above = (*it)->BoundsRect();
            if ((*it)->Visible() && above.left <= r.left && above.top <= r.top && above.right >= r.right &&
                above.bottom >= r.bottom)
                return *it;
        }
    }
    return nullptr;
}

void TWinControl::FocusOverCovered()
{
    TCustomForm* form = GetParentForm(this);
    if (!form || form == this || !FVisible || !form->Showing())
        return;
    TWinControl* active = form->ActiveControl();
    if (!active)
        return;
    TWinControl* over = active->CoveringControl();
    if (!over)
        return;
    // With no current control given, the search starts at the first entry in tab order and goes
    // through nested children too.
    TWinControl* next = over->FTabStop && over->CanFocus() ? over : over->FindNextControl(nullptr, true, true, false);
    if (next)
        FocusOverTo(active, next);
    else
        form->DefocusControl(active, false);
}

void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm(this); form && form != this) {
        form->FocusControl(this);
        return;
    }
    // Reached by a form itself or a control without one. Handle() makes the window if need be; a
    // control that has a parent but no form and no foreign window does nothing.
    if (FParentWindow || !FParent)
        ::SetFocus(Handle());
}

int TWinControl::TabOrder() const
{
    if (!FParent)
        return -1;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TWinControl::SetTabOrder(int v)
{
    if (!FParent)
        return;
    auto& l = FParent->FTabList;
    // The control is taken out first, so v counts places among the others: in A, B, C, moving A to
    // 2 gives B, C, A. A negative or too large v means the end.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    if (v < 0 || v > static_cast<int>(l.size()))
        v = static_cast<int>(l.size());
    l.insert(l.begin() + v, this);
}

void TWinControl::SetTabStop(bool v)
{
    if (v == FTabStop)
        return;
    FTabStop = v;
    if (FHandle) {
        LONG s = GetWindowLong(FHandle, GWL_STYLE);
        // The live window's style is kept in step with the field, leaving its other style bits as
        // they are.
        SetWindowLong(FHandle, GWL_STYLE, v ? (s | static_cast<LONG>(WS_TABSTOP)) : (s & ~static_cast<LONG>(WS_TABSTOP)));
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    // Each control is followed at once by its own descendants, so tabbing runs through a container
    // before going on to its next sibling.
    for (TWinControl* w : FTabList) {
        List.push_back(w);
        w->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    int n = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), CurControl);
    // An unknown or null CurControl starts just outside the list: forward from n - 1, so the first
    // step lands on 0, and backward from 0, so it lands on n - 1.
    int start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    for (int k = 0; k < n; ++k) {
        i = GoForward ? (i + 1) % n : (i + n - 1) % n;
        TWinControl* c = list[static_cast<size_t>(i)];
        // With three controls and the current one at 1, going forward visits 2, 0 and then 1. The
        // current control is thus tried last and is returned when no other qualifies.
        if (c == CurControl && k < n - 1)
            continue;
        if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    // When tab stops are ignored, the search is limited to direct children, so such a move stays
    // within this group; with tab stops it may enter nested containers.
    if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        c->SetFocus();
}

