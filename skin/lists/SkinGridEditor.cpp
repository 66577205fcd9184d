// The in-place editor: the grid's side (when it shows, where, what it
// loads and stores) and the edit's side (keys, read-only cells, the
// context menu).
#include "skin/lists/SkinGridEditor.h"
#include "platform/classes/LifeWatch.h"
#include "skin/lists/SkinEditParts.h"

#include "platform/user/Desktop.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Painting.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinMessages.h"
#include "skin/lists/SkinGridCore.h"

// ---- grid side --------------------------------------------------------------------

void TspSkinCustomGrid::SetEditorMode(bool Value)
{
    if (Value) {
        // A false answer means that a handler freed the grid, so not even FInplaceEdit may be read
        // after it.
        if (!ShowEditorNow())
            return;
        // Loading a cell selects all of its text; here the selection is dropped, so that the next
        // key adds to the text instead of replacing it.
        if (FInplaceEdit)
            FInplaceEdit->Deselect();
    } else {
        HideEditorNow();
    }
}

// Raises OnShowEditor before the mode is set, then lets SyncEditor do the work. True means only
// that the grid still lives: SyncEditor also answers true when CanShowEditor refuses and nothing
// is shown.
bool TspSkinCustomGrid::ShowEditorNow()
{
    if (!RaiseEvent(this, OnShowEditor, this))
        return false;
    FEditorMode = true;
    return SyncEditor();
}

bool TspSkinCustomGrid::HideEditorNow()
{
    // Cleared before the text is stored, so that a SyncEditor call made from a store handler finds
    // CanShowEditor false and does not bring the editor back.
    FEditorMode = false;
    if (!HideEditorWindow())
        return false;
    return RaiseEvent(this, OnHideEditor, this);
}

void TspSkinCustomGrid::ShowEditorWithChar(char32_t Ch)
{
    if (!ShowEditorNow())
        return;
    // Posted, not sent, so the character comes through the message queue and passes the editor's
    // own WM_CHAR checks. In a freshly loaded cell the whole text is selected and the character
    // replaces it.
    if (FInplaceEdit && FInplaceEdit->HandleAllocated())
        PostMessage(FInplaceEdit->Handle(), WM_CHAR, static_cast<WPARAM>(Ch), 0);
}

bool TspSkinCustomGrid::RefreshEditor()
{
    // With no cell on record, SyncEditor takes the current cell as a new one and reloads it.
    // StoreEditorText skips -1 as well, so text not yet stored is dropped, not written back.
    FInplaceCol = FInplaceRow = -1;
    return SyncEditor();
}

bool TspSkinCustomGrid::CanShowEditor()
{
    // The product is the set intersection: goEditing must be on and goRowSelect off. With both on
    // the result is {goEditing, goRowSelect}, which differs from {goEditing}, and the editor stays
    // away.
    return (FOptions * TGridOptions{goEditing, goRowSelect}) == TGridOptions{goEditing} && FEditorMode &&
           !ComponentState().Contains(csDesigning) && HandleAllocated() &&
           (FOptions.Contains(goAlwaysShowEditor) || IsFocusedGrid());
}

TspSkinInplaceEdit* TspSkinCustomGrid::CreateInplaceEditor() { return new TspSkinInplaceEdit(this); }

namespace {
void StyleEditor(TspSkinCustomGrid* G, TspSkinInplaceEdit* E)
{
    E->SetTransparent((G->SkinLook() && G->BGPicture) || G->Transparent());
    if (!G->SkinLook()) {
        E->SetColor(clWindow);
        E->SetFont(G->Font());
    } else {
        E->SetColor(G->BGColor);
        TFont f;
        f.Assign(G->Font());
        // The font starts as a copy of the grid's. The skin's name, style and height replace its
        // own only when the skin font is in use, while the skin's colour is applied either way.
        if (G->UseSkinFont()) {
            f.SetName(G->FontName);
            f.SetStyle(G->FontStyle);
            f.SetHeight(G->FontHeight);
        }
        f.SetColor(G->FontColor);
        if (G->SkinData() && G->SkinData()->ResourceStrData())
            f.SetCharset(G->SkinData()->ResourceStrData()->CharSet());
        E->SetFont(&f);
    }
}
}  // namespace

// Brings the editor in line with the current cell: makes it on first need, reloads it when the
// cell has changed, then lays it over the cell. False means the grid was freed on the way, and
// callers must then leave without touching a member.
bool TspSkinCustomGrid::SyncEditor()
{
    if (!CanShowEditor())
        return true;
    // The cell's mask and text are asked of the owner's handlers, which may
    // free the grid (and the editor with it).
    auto style = [this] {
        StyleEditor(this, FInplaceEdit);
        // Loading sets the text twice (empty, then the cell's); the change
        // notices of that must not store anything into the cell.
        FInplaceCol = FInplaceRow = -1;
        // After a false answer the captured grid is gone, so the lambda must return before it
        // writes any field.
        if (!FInplaceEdit->LoadFromGrid())
            return false;
        FInplaceCol = FCurrent.X;
        FInplaceRow = FCurrent.Y;
        // A limit of -1 marks a read-only cell; 0 or more leaves it open to changes.
        FCanEditModify = GetCellEditLimit() != -1;
        FInplaceEdit->SelectAll();
        return true;
    };
    if (!FInplaceEdit) {
        FInplaceEdit = CreateInplaceEditor();
        // The grid must be attached before style() runs, since LoadFromGrid without a grid returns
        // true and loads nothing.
        FInplaceEdit->AttachGrid(this);
        FInplaceEdit->SetParent(this);
        if (!style())
            return false;
    } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
        // The order matters: hiding stores the text under the old position before style()
        // overwrites both. Going from cell (2,3) to (2,4) stores into (2,3), hides, then loads
        // (2,4). When the cell is unchanged this branch is skipped, and text being typed is kept.
        if (!HideEditorWindow() || !style())
            return false;
    }
    // Asked again because the handlers run during loading may have changed the options, the mode
    // or the focus.
    if (CanShowEditor())
        FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
    return true;
}

// Stores the pending text, then hides the window. With no editor there is nothing to do and the
// answer is true; false means that storing freed the grid.
bool TspSkinCustomGrid::HideEditorWindow()
{
    if (!FInplaceEdit)
        return true;
    const TLifeWatch watch(this);
    try {
        StoreEditorText();
    } catch (...) {
        // A failed store still closes the editor if the grid lives. The position is reset first,
        // so the refused text is not stored a second time, and the exception then goes on to the
        // caller.
        if (!watch.Gone()) {
            FInplaceCol = FInplaceRow = -1;
            FInplaceEdit->HideEditor();
        }
        throw;
    }
    if (watch.Gone())
        return false;
    // Reset before HideEditor, which may move the focus to the grid: a store set off by that finds
    // no cell and does nothing.
    FInplaceCol = FInplaceRow = -1;
    FInplaceEdit->HideEditor();
    return true;
}

void TspSkinCustomGrid::StoreEditorText()
{
    // Either index at -1 means that no cell is loaded, as during loading or after hiding, and the
    // edit's text then belongs to no cell.
    if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1)
        StoreCellEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

// ---- transparent edit -----------------------------------------------------------------

TspSkinTransparentMaskEdit::TspSkinTransparentMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner)
{
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
}

void TspSkinTransparentMaskEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    // The extended style is set only while the window is being created, which is why
    // SetTransparent recreates an existing window.
    if (FTransparent)
        Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TspSkinTransparentMaskEdit::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TspSkinTransparentMaskEdit::InvalidateUnderlay()
{
    // The parent's part is marked first, with erase, so the background is drawn anew beneath the
    // text. An edit at (10,20) sized 60 by 18 marks 10,20,70,38 in the parent's client area.
    if (Parent() && Parent()->HandleAllocated()) {
        RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
        InvalidateRect(Parent()->Handle(), &r, TRUE_);
    }
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

void TspSkinTransparentMaskEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case CN_CTLCOLOREDIT:
        if (FTransparent) {
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            // The edit draws its text without a background, and the null brush fills nothing. The
            // message ends here without the base class, so the text colour has to be set here too.
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ColorToRGB(Font()->Color()));
            Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            return;
        }
        break;
    case WM_ERASEBKGND:
        if (FTransparent) {
            InvalidateUnderlay();
            Message.Result = 1;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
        FDown = true;
        break;
    case WM_LBUTTONUP:
        FDown = false;
        break;
    default: break;
    }
    TCustomMaskEdit::WndProc(Message);
    // Checked before FTransparent is read, as that field is gone with the control.
    if (watch.Gone())
        return;
    if (!FTransparent)
        return;
    // These messages can change the text, the caret, the selection or the place. A see-through
    // edit does not paint over its old pixels, so the area beneath must be redrawn once the base
    // class has acted.
    switch (Message.Msg) {
    case WM_KILLFOCUS:
    case WM_SETFOCUS:
    case WM_KEYDOWN:
    case WM_SETTEXT:
    case WM_MOVE:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_LBUTTONDOWN:
        InvalidateUnderlay();
        break;
    case WM_MOUSEMOVE:
        // Moving the mouse changes the selection only while the button is held.
        if (FDown)
            InvalidateUnderlay();
        break;
    default: break;
    }
}

// ---- in-place editor ----------------------------------------------------------------------

TspSkinInplaceEdit::TspSkinInplaceEdit(TComponent* AOwner) : TspSkinTransparentMaskEdit(AOwner)
{
    SetTabStop(false);
    SetBorderStyle(bsNone);
    SetVisible(false);
    SetAutoSelect(false);
}

TspSkinInplaceEdit::~TspSkinInplaceEdit() { FreeEditContextMenu(FSysPopupMenu, true); }

// An editor without a grid has nobody to forbid changes, so it may be edited.
bool TspSkinInplaceEdit::CanModify() { return !FGrid || FGrid->EditorCanModify(); }

void TspSkinInplaceEdit::Deselect()
{
    // The start lies beyond any real text and -1 stands for the end, so both land on the end:
    // nothing is selected and the caret stands after the last character.
    if (HandleAllocated())
        SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1));
}

void TspSkinInplaceEdit::InvalidateEditor()
{
    if (!HandleAllocated())
        return;
    if (FTransparent) {
        InvalidateUnderlay();
        return;
    }
    // Pending paint requests are dropped first, then the whole client area is marked with erase.
    // The grid's area under the editor is treated the same way below, but without asking for an
    // erase.
    ValidateRect(Handle(), nullptr);
    InvalidateRect(Handle(), nullptr, TRUE_);
    if (FGrid && FGrid->HandleAllocated()) {
        RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
        ValidateRect(FGrid->Handle(), &r);
        InvalidateRect(FGrid->Handle(), &r, FALSE_);
    }
}

void TspSkinInplaceEdit::HideEditor()
{
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return;
    // Must come before the hiding: SWP_NOREDRAW suppresses repainting, so the grid's uncovered
    // area has to be marked by hand.
    InvalidateEditor();
    // Read while the window is still shown, so that hiding it cannot alter the answer.
    const bool hadFocus = Focused();
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Kept in step by hand, because WndProc ignores CM_SHOWINGCHANGED and the window is hidden
    // directly.
    FVisible = false;
    if (hadFocus && FGrid && FGrid->CanFocus())
        FGrid->SetFocus();
}

bool TspSkinInplaceEdit::PosEqual(const TRect& Rect)
{
    return Left() == Rect.left && Top() == Rect.top && Left() + Width() == Rect.right &&
           Top() + Height() == Rect.bottom;
}

void TspSkinInplaceEdit::FocusEditor()
{
    if (EditorVisible())
        SetFocus();
}

bool TspSkinInplaceEdit::EditorVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TspSkinInplaceEdit::PlaceEditor(const TRect& Loc, bool Redraw)
{
    // An empty or inverted rectangle leaves no cell area to cover, so the editor is hidden
    // instead.
    if (Loc.right - Loc.left <= 0 || Loc.bottom - Loc.top <= 0) {
        HideEditor();
        return;
    }
    HandleNeeded();
    // Visibility is asked before the window is shown below; a hidden editor needs a repaint even
    // when UpdateLoc passed false.
    Redraw = Redraw || !IsWindowVisible(Handle());
    // Marks the old place, which the move with SWP_NOREDRAW would leave unpainted. The second call
    // below marks the new one.
    InvalidateEditor();
    // Placed and shown through the window itself: showing-changed
    // notifications do not move it.
    FLeft = Loc.left;
    FTop = Loc.top;
    FWidth = Loc.right - Loc.left;
    FHeight = Loc.bottom - Loc.top;
    FVisible = true;
    SetWindowPos(Handle(), nullptr, Loc.left, Loc.top, FWidth, FHeight,
                 SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
    AdjustEditRect();
    if (Redraw)
        InvalidateEditor();
    // The editor takes over the focus only from the grid itself, never from another control.
    if (FGrid && FGrid->Focused())
        SetFocus();
}

void TspSkinInplaceEdit::AdjustEditRect()
{
    if (!HandleAllocated())
        return;
    // Leaves 2 pixels free at the left, top and right: an 80 by 20 editor gets 2,2,78,20.
    RECT r{2, 2, Width() - 2, Height()};
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

bool TspSkinInplaceEdit::LoadFromGrid()
{
    if (!FGrid)
        return true;
    // The grid's handlers that give the mask and the text may free the grid,
    // and this editor with it.
    const TLifeWatch watch(this);
    // Emptied first, so that the old cell's text never meets the new cell's mask.
    SetText("");
    const std::string mask = FGrid->GetCellEditMask(FGrid->Col(), FGrid->Row());
    if (watch.Gone())
        return false;
    SetEditMask(mask);
    const std::string text = FGrid->GetCellEditText(FGrid->Col(), FGrid->Row());
    if (watch.Gone())
        return false;
    SetText(text);
    const int limit = FGrid->GetCellEditLimit();
    // A read-only cell's -1 becomes 0, which means no length cap; its changes are refused by the
    // CanModify checks instead.
    SetMaxLength(limit < 0 ? 0 : limit);
    // Without this, undo could bring back text from before the load, even that of another cell.
    ClearUndo();
    return true;
}

void TspSkinInplaceEdit::SendToGrid(WORD& Key, TShiftState Shift)
{
    if (FGrid)
        FGrid->KeyDown(Key, Shift);
    // Tells the caller's key handling that the key is used up. Key is the caller's variable, so
    // writing it is valid even if the grid's handler freed this editor.
    Key = 0;
}

void TspSkinInplaceEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    if (!FGrid) {
        TspSkinTransparentMaskEdit::KeyDown(Key, Shift);
        return;
    }
    const bool always = FGrid->Options().Contains(goAlwaysShowEditor);
    const bool ctrl = Shift.Contains(ssCtrl);
    const int len = static_cast<int>(Text().size());
    const int ss = SelStart(), sl = SelLength();
    // Both edges also count as reached when all is selected. With "abc", a caret at 0 is atLeft
    // only, a caret at 3 is atRight only, and a full selection is both. Selecting just "bc" (start
    // 1, length 2) is neither.
    const bool atLeft = ss == 0 && (sl == 0 || sl == len);
    const bool atRight = (sl == 0 || ss == 0) && ss + sl == len;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        SendToGrid(Key, Shift);
        return;
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) {
            SendToGrid(Key, Shift);
            return;
        }
        break;
    case VK_INSERT:
        // Plain Insert belongs to the grid. Shift+Insert pastes and is refused in a read-only
        // cell, while Ctrl+Insert only copies and goes on.
        if (Shift == TShiftState{}) {
            SendToGrid(Key, Shift);
            return;
        }
        if (Shift.Contains(ssShift) && !CanModify()) {
            Key = 0;
            return;
        }
        break;
    case VK_LEFT:
    case VK_HOME:
        // With the editor always shown, these keys leave the cell once the caret can go no
        // further, or at once with Ctrl. Otherwise they move the caret within the text.
        if (always && (ctrl || atLeft)) {
            SendToGrid(Key, Shift);
            return;
        }
        break;
    case VK_RIGHT:
    case VK_END:
        if (always && (ctrl || atRight)) {
            SendToGrid(Key, Shift);
            return;
        }
        break;
    case VK_F2:
        // The grid's handler may free the grid and this editor with it.
        if (!RaiseEvent(this, FGrid->OnKeyDown, FGrid, Key, Shift))
            return;
        if (Key == VK_F2) {
            Deselect();
            Key = 0;
            return;
        }
        break;
    case VK_DELETE:
        if (!CanModify()) {
            Key = 0;
            return;
        }
        break;
    default: break;
    }
    // Only the grid's event is raised, not its KeyDown, so the handler sees the key but the grid
    // does not act on it. The handler may zero or replace Key, so the tests below use the new
    // value.
    if (Key != 0 && !RaiseEvent(this, FGrid->OnKeyDown, FGrid, Key, Shift))
        return;
    // The edit acts on Backspace and Ctrl+V, X and Z as they go down; a
    // read-only cell refuses them there, once the grid's handler has seen them.
    const bool changing = Key == VK_BACK || (ctrl && (Key == 'V' || Key == 'X' || Key == 'Z'));
    if (changing && !CanModify())
        Key = 0;
    if (Key != 0)
        TspSkinTransparentMaskEdit::KeyDown(Key, Shift);
}

void TspSkinInplaceEdit::KeyUp(WORD& Key, TShiftState Shift)
{
    if (FGrid)
        FGrid->KeyUp(Key, Shift);
}

void TspSkinInplaceEdit::DblClick()
{
    if (FGrid)
        FGrid->DblClick();
}

void TspSkinInplaceEdit::KeyPress(char& Key)
{
    if (FGrid) {
        // The grid's key press (its OnKeyPress, the editor hidden by Enter)
        // may free the grid and this editor with it.
        const TLifeWatch watch(this);
        FGrid->KeyPress(Key);
        if (watch.Gone())
            return;
    }
    // Unsigned, so that characters above 127 do not turn negative and slip under the test for 32:
    // 0xE9 counts as 233, not -23. Control characters such as Backspace are not put to
    // EditorAcceptsChar.
    const auto ch = static_cast<unsigned char>(Key);
    if (FGrid && ch >= 32 && !FGrid->EditorAcceptsChar(ch)) {
        Key = 0;
        MessageBeep(0);
    }
    switch (Key) {
    case '\t':
    case 27:
        Key = 0;
        break;
    case '\r':
        // Enter switches between all selected and nothing selected. Empty text counts as all
        // selected, since 0 equals 0.
        if (SelStart() == 0 && SelLength() == static_cast<int>(Text().size()))
            Deselect();
        else
            SelectAll();
        Key = 0;
        break;
    default: break;
    }
}

TEditMenuState TspSkinInplaceEdit::MenuState()
{
    const bool modify = CanModify() && !ReadOnly();
    TEditMenuState st;
    st.CanUndo = CanUndo() && modify;
    st.HasSelection = SelLength() > 0;
    st.ReadOnly = !modify;
    st.ClipboardHasText = IsClipboardFormatAvailable(CF_TEXT) != 0;
    // Off when everything is already selected, which includes an empty text.
    st.SelectAllEnabled = !(SelStart() == 0 && SelLength() == static_cast<int>(Text().size()));
    return st;
}

const TspResourceStrData* TspSkinInplaceEdit::MenuStrings() const
{
    return FGrid && FGrid->SkinData() ? FGrid->SkinData()->ResourceStrData() : nullptr;
}

void TspSkinInplaceEdit::BuildContextMenu()
{
    // The former menu is released before its pointer is overwritten; the new one reflects the
    // state at this moment.
    FreeEditContextMenu(FSysPopupMenu, false);
    FSysPopupMenu = BuildEditContextMenu(nullptr, this, MenuState(), MenuStrings());
}

void TspSkinInplaceEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_SETFOCUS:
        if (TCustomForm* form = GetParentForm(this)) {
            // The grid's OnEnter may free the grid and this editor with it.
            if (FGrid && (!form->SetFocusedControl(FGrid) || watch.Gone()))
                return;
        }
        break;
    case WM_LBUTTONDOWN: {
        const DWORD now = GetMessageTime();
        // A click soon after the time held in FClickTime is turned into a double click; 0 means no
        // earlier click. The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0
        // to 100 is 116 ms.
        if (FClickTime != 0 && now - static_cast<DWORD>(FClickTime) < GetDoubleClickTime()) {
            Message.Msg = WM_LBUTTONDBLCLK;
        }
        // Cleared so that one recorded click can make only one double click.
        FClickTime = 0;
        break;
    }
    case WM_ERASEBKGND:
        // See-through, the editor erases nothing: the grid under it has
        // drawn the cell (asking the grid again here would never settle).
        if (FTransparent) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_SHOWINGCHANGED:
        return;  // shown and hidden only through window positioning
    case WM_GETDLGCODE:
        TspSkinTransparentMaskEdit::WndProc(Message);
        if (watch.Gone())
            return;
        // Added after the base class has set its own answer. Without this flag dialog navigation
        // would take Tab before KeyDown could pass it to the grid.
        if (FGrid && FGrid->Options().Contains(goTabs))
            Message.Result |= DLGC_WANTTAB;
        return;
    case WM_CHAR: {
        // A read-only cell takes no character that would change it; Ctrl+C
        // still copies, navigation keys were handled on key down. The grid's
        // key press (its OnKeyPress) still hears the character first.
        const auto ch = static_cast<char32_t>(Message.WParam);
        if (!CanModify() && ch != 3 && ch != '\t' && ch != 27 && ch != '\r') {
            // Runs the key press chain without the edit's own handling, so the text stays as it
            // is. Afterwards only Message is touched, as the handler may have freed the editor.
            DoKeyPress(Message);
            Message.Result = 0;
            return;
        }
        break;
    }
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        if (!CanModify()) {
            Message.Result = 0;
            return;
        }
        break;
    case WM_CONTEXTMENU:
        // A menu assigned to the editor takes precedence and is left to the base class.
        if (PopupMenu())
            break;
        {
            ShowEditContextMenu(FSysPopupMenu, this, MenuState(), MenuStrings(), Message.LParam);
            Message.Result = 1;
        }
        return;
    case WM_SKINMENUCOMMAND:
        FreeEditContextMenu(FSysPopupMenu, false);
        return;
    default: break;
    }
    TspSkinTransparentMaskEdit::WndProc(Message);
}
