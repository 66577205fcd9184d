/*
 * Runs a skinnable combo box and the separate popup window that holds its list. The popup refuses
 * activation, so the combo box keeps the focus and steers the list itself: it takes the mouse
 * capture, tracks drags, scrolls on a timer and handles the keys, in edit style through a hook on
 * the inner edit. A choice made by SetItemIndex or CloseUp(true) sets the text first and then
 * raises the click and change events, while CloseUp(false) goes back to the row in FOldItemIndex.
 * Event handlers may free the control, so code that runs after an event first asks a TLifeWatch or
 * a similar flag. Painting recomputes the layout, draws the face, then the button, and in fixed
 * style the chosen item on top.
 */
#include "skin/lists/SkinComboBox.h"
#include "platform/classes/LifeWatch.h"
#include "skin/lists/ButtonPieceImage.h"
#include "skin/lists/SkinEditParts.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Clock.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/Messages.h"
#include "platform/user/WindowRegion.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinPlatform.h"
#include "skin/core/SkinStrips.h"
#include "skin/forms/MenuPieces.h"

#include <algorithm>
#include <utility>
#include <cctype>

namespace {

// WndProc steps the list only for this id; a WM_TIMER with another id takes the ordinary path to
// the base class.
constexpr UINT_PTR kDragTimer = 1;
// One row per tick, so a drag held outside the list scrolls at most 40 rows a second.
constexpr UINT kDragScrollMs = 25;
// A pause of kTypeAheadMs or more starts a new search word in KeyPress; AutoCompleteEditText skips
// a search that comes within kCompleteMs of the last one.
constexpr DWORD kTypeAheadMs = 500, kCompleteMs = 200;
constexpr TColor kHotFrame = static_cast<TColor>(0x800000);
constexpr TColor kHotFill = static_cast<TColor>(0xD2BDB6);
constexpr TColor kDownFill = static_cast<TColor>(0xB59385);

int Wd(const TRect& R) { return R.right - R.left; }
int Ht(const TRect& R) { return R.bottom - R.top; }
// Right and bottom edges are outside: in a box 120 wide, x = 119 hits and x = 120 does not, so two
// touching areas never both claim a point.
bool Inside(const TRect& R, int X, int Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

std::string Lower(std::string S)
{
    // tolower is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char first. The length stays the same, which FindPrefix relies on when it
    // compares by size.
    for (char& c : S)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// A button piece of the skin by the first of Names present, taken as it is.
TspDataSkinButtonControl* ButtonPiece(TspSkinData* SD, std::initializer_list<const char*> Names)
{
    if (!SD || SD->Empty)
        return nullptr;
    // The order of Names is the order of preference. The first name found settles the answer: if
    // that piece is of another kind the cast gives null, and the later names are not tried.
    for (const char* n : Names) {
        const int i = SD->GetControlIndex(n);
        if (i != -1)
            return dynamic_cast<TspDataSkinButtonControl*>(SD->CtrlList[i].get());
    }
    return nullptr;
}

// The frame is what remains of the first fill once the second has covered all but a one-pixel
// border. The brush is left at Fill.
void FlatBox(TCanvas* C, const TRect& R, TColor Frame, TColor Fill)
{
    C->Brush()->SetColor(Frame);
    C->FillRect(R);
    C->Brush()->SetColor(Fill);
    C->FillRect(TRect(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1));
}

// Draws a marker centred in R. It goes through a bitmap of its own so that the transparent colour
// applies to the marker alone. With R 17 wide and a marker 8 wide the offset is 8 - 4 = 4; a
// marker larger than R runs over its edges, since nothing clips it here.
void DrawMarker(TCanvas* C, TRect R, TBitmap* Pic, TRect Src, TColor Transparent)
{
    if (IsNullRect(Src) || !Pic)
        return;
    TBitmap m;
    m.SetSize(Wd(Src), Ht(Src));
    m.Canvas()->CopyRect(TRect(0, 0, Wd(Src), Ht(Src)), Pic->Canvas(), Src);
    m.SetTransparent(true);
    m.SetTransparentColor(Transparent);
    C->Draw(R.left + Wd(R) / 2 - Wd(Src) / 2, R.top + Ht(R) / 2 - Ht(Src) / 2, &m);
}

}  // namespace

// ---- the drop-down
// -----------------------------------------------------------------

TspPopupListBox::TspPopupListBox(TComponent* AOwner) : TspSkinListBox(AOwner)
{
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csReplicatable});
    // The list stays hidden until Show makes both the window and the control visible.
    SetVisible(false);
}

// Show keeps its own reference to this flag, so it can still read the false written here after the
// object itself is gone.
TspPopupListBox::~TspPopupListBox() { *FAlive = false; }

// Null when the owner is not a combo box, which is why Show and ListBoxWndProc test the result
// before using it.
TspSkinCustomComboBox* TspPopupListBox::Combo() const { return dynamic_cast<TspSkinCustomComboBox*>(Owner()); }

// Turns the list into a top-level popup. The style the base class filled in is replaced, not
// extended, so neither WS_CHILD nor WS_VISIBLE survives and the window is created hidden.
void TspPopupListBox::CreateParams(TCreateParams& Params)
{
    TspSkinListBox::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
    if (IsWindowsXPOrLater())
        Params.WindowClass.style |= CS_DROPSHADOW;
    // Without a parent the window's position is in screen coordinates, which is what DropDown
    // passes to Show. It also has no owner window to keep it in front, so Show has to choose the
    // z-order itself.
    Params.WndParent = nullptr;
}

void TspPopupListBox::WndProc(TMessage& Message)
{
    // A click on the popup would otherwise activate it and take the focus from the combo box, and
    // losing the focus closes the list.
    if (Message.Msg == WM_MOUSEACTIVATE) {
        Message.Result = MA_NOACTIVATE;
        return;
    }
    // Once the window is destroyed the list no longer counts as shown, which also ends a fade
    // still running in Show.
    if (Message.Msg == WM_DESTROY)
        FShown = false;
    TspSkinListBox::WndProc(Message);
}

// Places, shows and, if asked, fades in the drop-down. False means that the object was freed while
// messages were being processed, and the caller must then not touch it; a list merely closed
// during the fade still gives true.
bool TspPopupListBox::Show(TPoint Origin)
{
    TspSkinCustomComboBox* cb = Combo();
    HWND wnd = Handle();
    const bool layered = IsWindows2000OrLater() && cb;
    if (layered) {
        // The extended style is touched only when the setting differs from the last showing, which
        // FOldAlphaBlend remembers. The layered bit has to be in place before an alpha value is
        // set below.
        const bool on = cb->ListBoxAlphaBlend();
        if (on && !FOldAlphaBlend)
            SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        else if (!on && FOldAlphaBlend)
            SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        FOldAlphaBlend = on;
        // With the animation every showing starts transparent.
        if (on && (FOldAlphaBlendValue != cb->ListBoxAlphaBlendValue() || cb->ListBoxAlphaBlendAnimation())) {
            if (cb->ListBoxAlphaBlendAnimation()) {
                SetWindowAlpha(wnd, 0);
                FOldAlphaBlendValue = 0;
            } else {
                // The value is remembered, so a later showing with the same alpha and no animation
                // skips this call.
                SetWindowAlpha(wnd, cb->ListBoxAlphaBlendValue());
                FOldAlphaBlendValue = cb->ListBoxAlphaBlendValue();
            }
        }
    }
    SetBounds(Origin.x, Origin.y, Width(), Height());
    // On top of the z-order, and in the top-most band when the combo box's
    // window stands there (it stays on top, or a window that owns it does,
    // as with a dialog of a stay-on-top window): a drop-down placed at the
    // top of the ordinary band would open behind it.
    HWND insertAfter = HWND_TOP;
    bool onTop = false;
    // Walks from the combo box's root window up through the owners and stops at the first top-most
    // one. Without a combo box or a window handle the loop does not run and the ordinary band is
    // used.
    for (HWND w = cb && cb->HandleAllocated() ? GetAncestor(cb->Handle(), GA_ROOT) : nullptr; w && !onTop;
         w = GetWindow(w, GW_OWNER))
        onTop = (GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    // A list left top-most by an earlier showing is taken out of that band again when no window in
    // the chain is top-most any more.
    if (onTop)
        insertAfter = HWND_TOPMOST;
    else if (GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
        insertAfter = HWND_NOTOPMOST;
    // SWP_NOACTIVATE leaves the focus where it is, and SWP_NOSIZE keeps the size that was set by
    // SetBounds.
    SetWindowPos(wnd, insertAfter, Origin.x, Origin.y, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    FShown = true;
    SetVisible(true);  // the inner list and bars show with it
    FadeSteps.clear();
    if (!(layered && cb->ListBoxAlphaBlend() && cb->ListBoxAlphaBlendAnimation()))
        return true;
    // A copy of the shared pointer, because the member cannot be read once the object is freed.
    const std::shared_ptr<bool> alive = FAlive;
    // Lets waiting messages, the first paint among them, run while the window is still fully
    // transparent, so that the fade starts with a drawn list.
    Application->ProcessMessages();
    if (!*alive)
        return false;
    // A handler closed the list, so there is nothing to fade, but the object still exists and the
    // answer stays true.
    if (!FShown)
        return true;
    const int target = cb->ListBoxAlphaBlendValue();
    // Handlers that run during the fade may close or free the drop-down.
    std::vector<int> steps = FadeWindowIn(wnd, target, 15, 5, true, {}, [&alive, this] {
        Application->ProcessMessages();
        return *alive && FShown;
    });
    // The steps were gathered in a local and move into the member only after this test; assigning
    // the result straight to FadeSteps could write into a freed object.
    if (!*alive)
        return false;
    FadeSteps = std::move(steps);
    // Recorded only for a list still shown at the end. After an interrupted fade the value stays
    // at the 0 set before it.
    if (FShown)
        FOldAlphaBlendValue = static_cast<Byte>(target);
    return true;
}

void TspPopupListBox::Hide()
{
    // Without a window there is nothing to hide, and asking for Handle here could create one. The
    // flags leave position, size, z-order and activation alone.
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The fade in Show asks this flag between its steps, so hiding the list also stops a fade in
    // progress.
    FShown = false;
    SetVisible(false);
}

// Sees the inner list's messages first and redirects the mouse to the combo box. CallDefault
// starts out true and is cleared for the messages that are dealt with here.
void TspPopupListBox::ListBoxWndProc(TMessage& Message, bool& CallDefault)
{
    TspSkinCustomComboBox* cb = Combo();
    CallDefault = true;
    if (!cb)
        return;
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        // Both flags together tell the combo box's MouseUp that a press is ending in, or after a
        // visit to, the list. A press that begins on a row has been in the list from the start.
        cb->FLBDown = true;
        cb->WasInLB = true;
        // With the capture on the combo box, the moves and the release arrive at its MouseMove and
        // MouseUp, even when the mouse leaves the popup.
        if (cb->HandleAllocated())
            SetCapture(cb->Handle());
        CallDefault = false;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: CallDefault = false; break;
    // The inner list is a window of its own and is asked separately, so it must refuse activation
    // just as the popup does.
    case WM_MOUSEACTIVATE:
        Message.Result = MA_NOACTIVATE;
        CallDefault = false;
        break;
    default: break;
    }
}

// ---- the combo box: creation and skin
// ----------------------------------------------

TspSkinCustomComboBox::TspSkinCustomComboBox(TComponent* AOwner) : TspSkinCustomControl(AOwner)
{
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csOpaque, csDoubleClicks});
    SetTabStop(true);
    Font()->SetName("Arial");
    Font()->SetColor(clWindowText);
    Font()->SetStyle(TFontStyles{});
    Font()->SetHeight(14);
    // Owned by the combo box, which is how Combo finds its way back.
    FListBox = new TspPopupListBox(this);
    // The keyboard stays with the combo box, so Tab must not stop at the list.
    FListBox->ListBox->SetTabStop(false);
    FListBox->ListBox->OnMouseMove = MakeEvent(this, &TspSkinCustomComboBox::ListBoxHotTrack);
    FListBox->OnCheckButtonClick = MakeEvent(this, &TspSkinCustomComboBox::ListBoxCheckClick);
    FSkinDataName = "combobox";
    SetBounds(Left(), Top(), 120, 20);
    UpdateComboLayout();
}

TspSkinCustomComboBox::~TspSkinCustomComboBox()
{
    // Must come first, while the window that owns the timer may still exist.
    StopDragTimer();
    if (FEdit) {
        TspCustomEdit* e = FEdit;
        // The pointer is cleared before the delete, here and for the list below, so that code
        // reached during destruction, such as Notification or Invalidate, finds null instead of a
        // half-destroyed object.
        FEdit = nullptr;
        delete e;
    }
    TspPopupListBox* l = FListBox;
    FListBox = nullptr;
    delete l;
}

// Counts design time as loading too, so SetItemIndex raises no OnClick and no Change while a form
// is being designed.
bool TspSkinCustomComboBox::Loading() const
{
    return ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning) ||
           ComponentState().Contains(csReading);
}

// Copies the combo piece into this object's fields, which layout and painting then read.
void TspSkinCustomComboBox::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    FComboPiece = false;
    if (FIndex == -1)
        return;
    auto* p = dynamic_cast<TspDataSkinComboBox*>(FSD->CtrlList[FIndex].get());
    // A piece of another kind counts as no piece at all: with FIndex at -1 the layout falls back
    // to its plain measures.
    if (!p) {
        FIndex = -1;
        return;
    }
    FComboPiece = true;
    ActiveSkinRect = p->ActiveSkinRect;
    ActiveFontColor = p->ActiveFontColor;
    SItemRect = p->SItemRect;
    ActiveItemRect = p->ActiveItemRect;
    // A skin without a focus picture shows the normal item picture when focused.
    FocusItemRect = IsNullRect(p->FocusItemRect) ? p->SItemRect : p->FocusItemRect;
    ItemLeftOffset = p->ItemLeftOffset;
    ItemRightOffset = p->ItemRightOffset;
    ItemTextRect = p->ItemTextRect;
    FontName = p->FontName;
    FontStyle = p->FontStyle;
    FontHeight = p->FontHeight;
    FontColor = p->FontColor;
    FocusFontColor = p->FocusFontColor;
    ButtonRect = p->ButtonRect;
    ActiveButtonRect = p->ActiveButtonRect;
    DownButtonRect = p->DownButtonRect;
    UnEnabledButtonRect = p->UnEnabledButtonRect;
    ListBoxName = p->ListBoxName;
    ItemStretchEffect = p->ItemStretchEffect;
    FocusItemStretchEffect = p->FocusItemStretchEffect;
    ShowFocus = p->ShowFocus;
}

// Works out where the button and the item area lie, then fits the inner edit into the item area.
// It depends on the current size, the skin fields and the edit's font, so it has to run again
// after any of them changes.
void TspSkinCustomComboBox::UpdateComboLayout()
{
    const int W = Width(), H = Height();
    if (FIndex == -1 || FToolButtonStyle) {
        // At 120 by 20 the button gets (101, 2, 118, 18) and the item area (2, 2, 100, 18), which
        // leaves one pixel between them.
        Button.R = TRect(W - 19, 2, W - 2, H - 2);
        CBItem.R = TRect(2, 2, Button.R.left - 1, H - 2);
    } else {
        // How much wider the control is than its piece in the skin; negative when it is narrower.
        const int dW = W - Wd(SkinRect);
        Button.R = ButtonRect;
        // Tells a button at the right end from one at the left. With a piece 100 wide and RTPt.x =
        // 80 the limit is 20: a button starting at 82 moves along with the right edge, one
        // starting at 2 stays where it is.
        if (ButtonRect.left >= Wd(SkinRect) - RTPt.x)
            Button.R = TRect(Button.R.left + dW, Button.R.top, Button.R.right + dW, Button.R.bottom);
        CBItem.R = ClRect;
        CBItem.R.right += dW;
        // Away from the skin's own size the height stretches as well, so both areas grow by the
        // extra height.
        if (!FUseSkinSize) {
            CBItem.R.bottom += H - Ht(SkinRect);
            Button.R.bottom += H - Ht(SkinRect);
        }
    }
    if (FEdit) {
        // The one-pixel bitmap only lends a canvas to measure the edit's font, so no window or
        // screen canvas is needed.
        TBitmap m;
        m.SetSize(1, 1);
        m.Canvas()->Font()->Assign(FEdit->Font());
        const int eh = m.Canvas()->TextHeight("Wg");
        // One text line high and centred in the item area: an area from 2 to 18 with a line height
        // of 14 puts the top at 2 + 8 - 7 = 3. A control too narrow for any text gives width 0,
        // not a negative one.
        FEdit->SetBounds(CBItem.R.left, CBItem.R.top + Ht(CBItem.R) / 2 - eh / 2, std::max(0, Wd(CBItem.R)), eh);
    }
}

void TspSkinCustomComboBox::AdjustSizeToSkin(int& AWidth, int& AHeight)
{
    if (FUseSkinSize || FIndex == -1) {
        TspSkinCustomControl::AdjustSizeToSkin(AWidth, AHeight);
        return;
    }
    // Without the skin's size the wanted width and height stand as they are; only the right-hand
    // points are moved by the extra width.
    const int dW = AWidth - Wd(SkinRect);
    NewLTPoint = LTPt;
    NewRTPoint = TPoint(RTPt.x + dW, RTPt.y);
    NewClRect = ClRect;
    NewClRect.right += dW;
}

void TspSkinCustomComboBox::UpdateControlRegion()
{
    // A region belongs to the skin's own size; a freely stretched box leaves its region untouched.
    if (FUseSkinSize)
        TspSkinCustomControl::UpdateControlRegion();
}

// Brings the combo box, its edit and its list in line with the current skin. The edit's colour is
// set several times on purpose: each later rule overrides the earlier ones.
void TspSkinCustomComboBox::ChangeSkinData()
{
    TspSkinCustomControl::ChangeSkinData();
    UpdateComboLayout();
    if (FEdit) {
        if (IsSkinned() && FUseSkinFont) {
            FEdit->Font()->SetStyle(FontStyle);
            FEdit->Font()->SetHeight(FontHeight);
            FEdit->Font()->SetName(FontName);
            FEdit->Font()->SetColor(FontColor);
        } else {
            // With FUseSkinFont off the typeface is the default one, but the text colour still
            // comes from the skin so that it suits the skin's background.
            FEdit->Font()->Assign(DefaultFont());
            if (IsSkinned())
                FEdit->Font()->SetColor(FontColor);
        }
        // The same highlight that entering with the mouse or the focus gives, needed here because
        // a skin change can happen in the middle of either.
        if (IsSkinned() && !IsNullRect(ActiveSkinRect) && (FEdit->Focused() || FMouseIn))
            FEdit->Font()->SetColor(ActiveFontColor);
        FEdit->Font()->SetCharset(SkinCharsetOr(FSD, DefaultFont()));
        FEdit->SetEditTransparent(IsSkinned());
        // Last of the colour rules, so a disabled box looks disabled even under the mouse.
        if (!Enabled())
            FEdit->Font()->SetColor(GetDisabledFontColor());
    }
    Repaint();
    // The list's piece name is set before the skin data and the refresh, so that the refresh
    // already works with the right piece.
    FListBox->SetSkinDataName(IsSkinned() ? ListBoxName : std::string());
    FListBox->SetSkinData(FSD);
    FListBox->ChangeSkinData();
    FListBox->UpDateScrollBar();
    // A second time, because the edit's height is measured from its font and that font has changed
    // since the first call.
    UpdateComboLayout();
    if (FEdit && IsSkinned()) {
        int w = Width(), h = Height();
        AdjustSizeToSkin(w, h);
        // Resizing only on a real difference avoids a needless round of size messages.
        if (w != Width() || h != Height())
            SetBounds(Left(), Top(), w, h);
    }
}

void TspSkinCustomComboBox::DefaultFontChanged() { Font()->Assign(DefaultFont()); }

// A skinned edit is transparent and shows the face behind it, so it has to be redrawn whenever the
// face is.
void TspSkinCustomComboBox::Invalidate()
{
    TspSkinCustomControl::Invalidate();
    if (FEdit && IsSkinned())
        FEdit->Invalidate();
}

// The combo piece supplies no disabled colour to GetSkinData, so the skin's "edit" piece lends its
// own. Without such a piece the system's grey text is used.
TColor TspSkinCustomComboBox::GetDisabledFontColor()
{
    if (IsSkinned()) {
        const int i = FSD->GetControlIndex("edit");
        if (i != -1)
            if (auto* e = dynamic_cast<TspDataSkinEditControl*>(FSD->CtrlList[i].get()))
                return e->DisabledFontColor;
    }
    return clGrayText;
}

void TspSkinCustomComboBox::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Reports only controls that belong to Root and not to the combo box, which leaves out the
    // inner edit it creates for itself.
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Owner() == Root && Controls(i)->Owner() != this)
            Proc(Controls(i));
}

void TspSkinCustomComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomControl::Notification(AComponent, Operation);
    // Counterpart of FreeNotification in SetImages: when the image list is destroyed, the pointer
    // to it must go. FListBox is null while the destructor deletes the list.
    if (Operation == opRemove && FListBox && AComponent == FListBox->Images())
        FListBox->SetImages(nullptr);
}

// ---- properties
// --------------------------------------------------------------------

void TspSkinCustomComboBox::SetToolButtonStyle(bool Value)
{
    if (FToolButtonStyle == Value)
        return;
    FToolButtonStyle = Value;
    // A tool button has no text to type in and stretches freely, so both settings are forced.
    // Turning the style off again does not bring the old ones back.
    if (Value) {
        SetStyle(spcbFixedStyle);
        FUseSkinSize = false;
    }
    UpdateComboLayout();
    Repaint();
}

void TspSkinCustomComboBox::SetCharCase(TEditCharCase Value)
{
    FCharCase = Value;
    if (FEdit)
        FEdit->SetCharCase(Value);
}

void TspSkinCustomComboBox::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    // With a skin the colour is only stored; CreateEdit and the plain painting pick it up later.
    if (!IsSkinned()) {
        Invalidate();
        if (FEdit)
            FEdit->SetColor(Value);
    }
}

void TspSkinCustomComboBox::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    // Region, layout and edit size all depend on this setting, so the whole skin change runs
    // again.
    ChangeSkinData();
}

void TspSkinCustomComboBox::SetDropDownCount(int Value)
{
    // Zero and negative counts are ignored and the old value stays, so that the drop-down has room
    // for at least one row.
    if (Value > 0)
        FDropDownCount = Value;
}

void TspSkinCustomComboBox::SetImages(TCustomImageList* Value)
{
    // Asks to be told when the image list is destroyed; Notification then clears the reference.
    if (Value)
        Value->FreeNotification(this);
    // The list box holds the images for both places: DrawItemContent reads them from there for the
    // closed box.
    FListBox->SetImages(Value);
    Repaint();
}

void TspSkinCustomComboBox::SetImageIndex(int Value)
{
    FListBox->SetImageIndex(Value);
    Repaint();
}

void TspSkinCustomComboBox::SetOnListBoxDrawItem(const TspDrawSkinItemEvent& Value)
{
    FOnListBoxDrawItem = Value;
    FListBox->OnDrawItem = Value;
}

// Without an inner edit there is no selection, so the getters answer 0 and the setters do nothing.
int TspSkinCustomComboBox::SelStart() { return FEdit ? FEdit->SelStart() : 0; }
void TspSkinCustomComboBox::SetSelStart(int Value)
{
    if (FEdit)
        FEdit->SetSelStart(Value);
}
int TspSkinCustomComboBox::SelLength() { return FEdit ? FEdit->SelLength() : 0; }
void TspSkinCustomComboBox::SetSelLength(int Value)
{
    if (FEdit)
        FEdit->SetSelLength(Value);
}

// Creates or removes the inner edit to match the style. Only at design time does setting the same
// style return early; otherwise the layout and the repaint run again, but an edit already there is
// kept.
void TspSkinCustomComboBox::SetStyle(TspSkinCustomComboBoxStyle Value)
{
    if (FStyle == Value && ComponentState().Contains(csDesigning))
        return;
    FStyle = Value;
    if (Value == spcbEditStyle) {
        // One inner edit at most, however often the style is set.
        if (!FEdit) {
            CreateEdit();
            // The tab stop moves from the box to the edit, so that Tab stops once and not twice.
            if (!ComponentState().Contains(csDesigning) && TabStop()) {
                SetTabStop(false);
                FEdit->SetTabStop(true);
            } else {
                FEdit->SetTabStop(false);
            }
            // Has to follow CreateEdit, which starts with a fresh edit that knows nothing of the
            // current text.
            FEdit->SetText(Text());
            // The focus was on the box itself; typing needs it in the new edit.
            if (Focused())
                FEdit->SetFocus();
        }
    } else if (FEdit) {
        FreeEdit();
    }
    UpdateComboLayout();
    Repaint();
}

// Builds the inner edit and wires it up: its messages pass through EditWindowProcHook, and its
// events come back to this class. SetStyle calls it only while there is no edit.
void TspSkinCustomComboBox::CreateEdit()
{
    if (FNumEdit)
        FEdit = new TspSkinNumEdit(this);
    else
        FEdit = new TspCustomEdit(this);
    FEdit->SetParent(this);
    FEdit->SetBorderStyle(bsNone);
    FEdit->SetColor(FDefaultColor);
    FEdit->SetAutoSize(false);
    FEdit->SetHideSelection(FHideSelection);
    FEdit->SetVisible(true);
    FEdit->SetEditTransparent(false);
    // From here on EditWindowProcHook sees the edit's messages before the edit does.
    FEditWindowProc.Install(FEdit);
    FEdit->OnEditCancelMode = MakeEvent(this, &TspSkinCustomComboBox::EditCancelMode);
    FEdit->OnChange = MakeEvent(this, &TspSkinCustomComboBox::EditChange);
    FEdit->OnKeyDown = MakeEvent(this, &TspSkinCustomComboBox::EditKeyDown);
    FEdit->OnKeyPress = MakeEvent(this, &TspSkinCustomComboBox::EditKeyPress);
    FEdit->OnKeyUp = MakeEvent(this, &TspSkinCustomComboBox::EditKeyUp);
    FEdit->SetCharCase(FCharCase);
    // Refreshes the font fields copied from the skin, which the skinned branch below uses.
    GetSkinData();
    if (!IsSkinned()) {
        FEdit->Font()->SetName(Font()->Name());
        FEdit->Font()->SetStyle(Font()->Style());
        FEdit->Font()->SetColor(Font()->Color());
        FEdit->Font()->SetHeight(Font()->Height());
    } else {
        FEdit->Font()->SetStyle(FontStyle);
        FEdit->Font()->SetColor(FontColor);
        FEdit->Font()->SetHeight(FontHeight);
        FEdit->Font()->SetName(FontName);
        FEdit->SetEditTransparent(true);
    }
    UpdateComboLayout();
}

// Needs an existing edit. The pointer is cleared and the hook removed before the delete, so that
// messages sent while the edit goes away are not handled as if it were still in use.
void TspSkinCustomComboBox::FreeEdit()
{
    TspCustomEdit* e = FEdit;
    FEdit = nullptr;
    FEditWindowProc.Remove();
    e->SetVisible(false);
    delete e;
}

// The three key forwards pass the combo box as sender, so a handler does not have to know about
// the inner edit.
void TspSkinCustomComboBox::EditKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    RaiseEvent(this, OnKeyDown, this, Key, Shift);
}
void TspSkinCustomComboBox::EditKeyPress(TObject*, char& Key)
{
    RaiseEvent(this, OnKeyPress, this, Key);
}
void TspSkinCustomComboBox::EditKeyUp(TObject*, WORD& Key, TShiftState Shift)
{
    RaiseEvent(this, OnKeyUp, this, Key, Shift);
}

// ---- selection and text
// ------------------------------------------------------------

void TspSkinCustomComboBox::SetHideSelection(bool Value)
{
    FHideSelection = Value;
    if (FEdit)
        FEdit->SetHideSelection(Value);
}

void TspSkinCustomComboBox::SetItemIndex(int Value)
{
    // The items may not have been read yet, so the wanted row is also kept aside for
    // SelectLoadedItemIndex to apply later.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))
        FLoadedItemIndex = Value;
    FListBox->SetItemIndex(Value);
    // Read back instead of trusting Value, since the list decides which row it ends up with.
    const int i = FListBox->ItemIndex();
    // The new text's OnChange and OnClick may free the combo box.
    const TLifeWatch watch(this);
    // With no row chosen the text stays as it is; only an existing row replaces it.
    if (FListBox->Items()->Count() > 0 && i != -1) {
        SetText(FListBox->Items()->Get(i));
        if (watch.Gone())
            return;
    }
    // Keeps the fallback row in step, so that CloseUp(false) returns to this choice and
    // DisplayedIndex shows it even while the list is open.
    FOldItemIndex = FListBox->ItemIndex();
    if (!FEdit)
        Repaint();
    // The order of events for a choice is OnChange through SetText, then OnClick, then Change.
    // While loading, the last two are left out.
    if (!Loading()) {
        RaiseEvent(this, OnClick, this);
        if (!watch.Gone())
            Change();
    }
}

bool TspSkinCustomComboBox::SelectLoadedItemIndex()
{
    // Takes the remembered row and clears it in one go, so that it is applied once only. A row
    // outside the items is dropped and the answer is false.
    const int i = std::exchange(FLoadedItemIndex, -1);
    if (i < 0 || i >= Items()->Count())
        return false;
    SetItemIndex(i);
    // SetItemIndex remembers the row again if the control is still reading or loading, so it has
    // to be cleared once more.
    FLoadedItemIndex = -1;
    return true;
}

void TspSkinCustomComboBox::TextChanged()
{
    TspSkinCustomControl::TextChanged();
    // Text that came from the edit is not written back: that would disturb the caret and set off
    // the edit's own change event again.
    if (FEdit && !FromEdit)
        FEdit->SetText(Text());
    // OnChange may free the combo box.
    if (!RaiseEvent(this, OnChange, this))
        return;
    // Typed text reports its Change here; a choice from the list reports it in SetItemIndex or
    // CloseUp.
    if (FromEdit)
        Change();
}

// Finds an item that begins with Prefix, ignoring case. The search starts just after Start and
// wraps around, so Start itself comes last. An empty list or prefix gives -1.
int TspSkinCustomComboBox::FindPrefix(const std::string& Prefix, int Start)
{
    TStrings* items = FListBox->Items();
    const int n = items->Count();
    if (n == 0 || Prefix.empty())
        return -1;
    const std::string p = Lower(Prefix);
    // With five items, Start = 3 tries 4, 0, 1, 2, 3. Start = -1 begins at 0, as does a value
    // outside the list; Start = 4 gives first = 5, which the modulo below turns into 0.
    const int first = Start < -1 || Start >= n ? 0 : Start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        // An item shorter than the prefix cannot match, because compare also takes the lengths
        // into account.
        if (Lower(items->Get(i)).compare(0, p.size(), p) == 0)
            return i;
    }
    return -1;
}

void TspSkinCustomComboBox::EditChange(TObject*)
{
    // Tells TextChanged, which SetText below leads to, that the edit already holds this text.
    FromEdit = true;
    const std::string t = FEdit->Text();
    if (!t.empty()) {
        const int i = FindPrefix(t, -1);
        if (i != -1) {
            // The list follows the typing: with completion on, the match becomes the selected row,
            // otherwise it is only scrolled into place. Text that matches nothing leaves the list
            // alone.
            if (FAutoComplete)
                FListBox->ListBox->SetItemIndex(i);
            else
                FListBox->ListBox->SetTopIndex(i);
        }
    }
    // The combo box's OnChange may free it.
    const TLifeWatch watch(this);
    SetText(t);
    if (!watch.Gone())
        FromEdit = false;
}

// Moves the list one row up; at the first row, or with none chosen, nothing happens. With
// ChangeText false only the highlighted row moves, and the text waits until the list is closed
// with a choice.
void TspSkinCustomComboBox::EditPriorItem(bool ChangeText)
{
    const int i = FListBox->ItemIndex();
    if (i <= 0)
        return;
    FListBox->SetItemIndex(i - 1);
    if (!ChangeText)
        return;
    // The new text's OnChange may free the combo box.
    const TLifeWatch watch(this);
    SetText(FListBox->Items()->Get(i - 1));
    if (watch.Gone())
        return;
    if (FEdit)
        FEdit->SelectAll();
    RaiseEvent(this, OnClick, this);
}

// Mirror of EditPriorItem, except that with no row chosen it goes to row 0. In an empty list -1 >=
// 0 - 1 holds, so it returns at once.
void TspSkinCustomComboBox::EditNextItem(bool ChangeText)
{
    const int i = FListBox->ItemIndex();
    if (i >= FListBox->Items()->Count() - 1)
        return;
    FListBox->SetItemIndex(i + 1);
    if (!ChangeText)
        return;
    // The new text's OnChange may free the combo box.
    const TLifeWatch watch(this);
    SetText(FListBox->Items()->Get(i + 1));
    if (watch.Gone())
        return;
    if (FEdit)
        FEdit->SelectAll();
    RaiseEvent(this, OnClick, this);
}

// Completes the typed text to a matching item and selects the added part. False means that the
// combo box was freed by a handler; finding no match still gives true.
bool TspSkinCustomComboBox::AutoCompleteEditText()
{
    const DWORD now = GetTickCount();
    // The difference is unsigned, so it stays right when the tick count wraps around to zero.
    if (now - FLastTime <= kCompleteMs)
        return true;
    FLastTime = now;
    const std::string s = FEdit->Text();
    // A single letter is searched from the row after the current one, so typing it again steps
    // through the items that begin with it. A longer text is searched from the top.
    const int i = FindPrefix(s, s.size() == 1 ? FListBox->ItemIndex() : -1);
    if (i == -1)
        return true;
    // The choice's OnChange and OnClick may free the combo box.
    const TLifeWatch watch(this);
    SetItemIndex(i);
    if (watch.Gone())
        return false;
    // A handler may have switched the style and so removed the edit.
    if (!FEdit)
        return true;
    // For "ne" typed and the item "New York", the text has 8 characters, the selection starts at 2
    // and is 6 long, so the next key typed replaces the guessed part.
    const int total = static_cast<int>(FEdit->Text().size());
    FEdit->SetSelStart(static_cast<int>(s.size()));
    FEdit->SetSelLength(std::max(0, total - static_cast<int>(s.size())));
    return true;
}

// Handles the inner edit's messages before the edit sees them. A case that returns without passOn
// keeps the message from the edit; one that breaks lets it through at the end.
void TspSkinCustomComboBox::EditWindowProcHook(TMessage& Message)
{
    // Kept for comparison, because handlers run by passOn may replace or remove the edit.
    TspCustomEdit* e = FEdit;
    // An edit freed meanwhile has left the chain: nothing is passed on then.
    // The edit's handlers (OnKeyDown, OnChange, ...) may free this combo box:
    // the answer says whether it is still there.
    auto passOn = [&] { return FEditWindowProc.CallNext(Message); };
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        if (WantsListKey(Message.WParam)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_SETFOCUS:
        if (IsSkinned() && !IsNullRect(ActiveSkinRect)) {
            e->Font()->SetColor(ActiveFontColor);
            Invalidate();
        }
        break;
    case WM_KILLFOCUS:
        // Leaving the field closes the list without a choice. Closing raises events, hence the
        // test before members are touched again.
        if (IsPopupVisible()) {
            CloseUp(false);
            if (TWindowProcHook::Went())
                return;
        }
        if (IsSkinned() && !IsNullRect(ActiveSkinRect)) {
            e->Font()->SetColor(FontColor);
            Invalidate();
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // A press in the text means the user goes on editing, so the list closes and the press
        // still reaches the edit.
        if (IsPopupVisible()) {
            CloseUp(false);
            if (TWindowProcHook::Went())
                return;
        }
        break;
    case WM_MOUSEWHEEL:
        // The wheel delta is the high word of the low 32 bits, so the sign of those 32 bits is the
        // direction, whatever key flags the low word holds. With the list open only the row moves;
        // closed, the text changes too.
        if (static_cast<std::int32_t>(Message.WParam) > 0)
            EditPriorItem(!IsPopupVisible());
        else
            EditNextItem(!IsPopupVisible());
        Message.Result = 0;
        return;
    case WM_CHAR:
        // The character of an Enter or Escape that closed the list is the
        // list's too: the edit would hand it to the form's buttons.
        if (FListKeyChar != 0 && Message.WParam == FListKeyChar) {
            // Good for one character only; otherwise a later Enter would be swallowed too.
            FListKeyChar = 0;
            Message.Result = 0;
            return;
        }
        if (e) {
            // Comparing the text before and after shows whether the key really typed something;
            // the WM_KEYUP case uses that to decide on completion.
            const std::string before = e->Text();
            if (!passOn())
                return;
            if (FEdit == e && e->Text() != before)
                FTypedSinceKeyUp = true;
            return;
        }
        break;
    case WM_KEYDOWN:
        // A new key press ends the wait for the character of an earlier Enter or Escape.
        FListKeyChar = 0;
        switch (Message.WParam) {
        case VK_RETURN:
            if (IsPopupVisible()) {
                // Set before CloseUp, since its events may free the combo box and nothing may be
                // written afterwards.
                FListKeyChar = VK_RETURN;
                CloseUp(true);
                Message.Result = 0;
                return;
            }
            break;
        case VK_ESCAPE:
            if (IsPopupVisible()) {
                FListKeyChar = VK_ESCAPE;
                CloseUp(false);
                Message.Result = 0;
                return;
            }
            break;
        case VK_PRIOR:
            if (IsPopupVisible()) {
                // Paging, like Home and End below, moves only the row of the open list and stops
                // at its ends; the text follows when Enter accepts the row.
                FListBox->SetItemIndex(std::max(0, FListBox->ItemIndex() - (FDropDownCount + 1)));
                Message.Result = 0;
                return;
            }
            break;
        case VK_NEXT:
            if (IsPopupVisible()) {
                FListBox->SetItemIndex(
                    std::min(FListBox->Items()->Count() - 1, FListBox->ItemIndex() + (FDropDownCount - 1)));
                Message.Result = 0;
                return;
            }
            break;
        case VK_HOME:
        case VK_END:
            // With the list open they go to its first or last entry; else
            // they move the caret in the text.
            if (IsPopupVisible() && FListBox->Items()->Count() > 0) {
                FListBox->SetItemIndex(Message.WParam == VK_HOME ? 0 : FListBox->Items()->Count() - 1);
                Message.Result = 0;
                return;
            }
            break;
        case VK_UP:
            // The arrows change the text whether the list is open or closed, and are kept from the
            // edit so that its caret does not move.
            EditPriorItem(true);
            Message.Result = 0;
            return;
        case VK_DOWN:
            EditNextItem(true);
            Message.Result = 0;
            return;
        default: break;
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        // A key-up never deletes the edit's selection (that would lose
        // typed text); it only starts the completion search.
        const TFontCharset cs = SkinCharsetOr(FSD, DefaultFont());
        // For these charsets any key except Delete and Backspace may start a completion, and
        // key-ups with Alt count as well.
        const bool cjk = cs == SHIFTJIS_CHARSET || cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET;
        if (Message.Msg == WM_SYSKEYUP && !cjk)
            break;
        const WPARAM key = Message.WParam;
        // Only a key that typed completes: a shortcut's letter (Ctrl+A),
        // also when Ctrl went up first, would undo the selection it made.
        const bool search = FTypedSinceKeyUp && (cjk ? key != VK_DELETE && key != VK_BACK : key > 0x2F);
        // The edit handles the key-up first, since completion changes the text and the selection.
        if (!passOn())
            return;
        // Skipped if a handler replaced the edit meanwhile. When the completion reports that the
        // combo box is gone, the flag below must not be written.
        if (search && FAutoComplete && FEdit == e && e && !AutoCompleteEditText())
            return;
        FTypedSinceKeyUp = false;
        return;
    }
    default: break;
    }
    (void)passOn();
}

bool TspSkinCustomComboBox::WantsListKey(WPARAM Key) const
{
    return (Key == VK_RETURN || Key == VK_ESCAPE) && IsPopupVisible();
}

// Closes the list when the mouse goes to a control that is neither the combo box nor a part of its
// drop-down; a null C closes it too.
void TspSkinCustomComboBox::CancelModeFrom(TControl* C)
{
    if (!IsPopupVisible())
        return;
    // The scroll bars may not exist, and a null C would then equal a null bar and wrongly keep the
    // list open, hence the test of C itself.
    if (C == this || C == FListBox || C == FListBox->ListBox || (C && C == FListBox->ScrollBar) ||
        (C && C == FListBox->HScrollBar))
        return;
    CloseUp(false);
}

void TspSkinCustomComboBox::EditCancelMode(TControl* C) { CancelModeFrom(C); }

// ---- drop-down
// ---------------------------------------------------------------------

bool TspSkinCustomComboBox::CanCancelDropDown()
{
    if (!IsPopupVisible())
        return false;
    // The answer is yes only with the cursor outside the box: a press on the box itself is left to
    // MouseDown, which closes the list on its own.
    POINT p;
    GetCursorPos(&p);
    const TPoint c = ScreenToClient(TPoint(p.x, p.y));
    return !Inside(TRect(0, 0, Width(), Height()), c.x, c.y);
}

// Opens the list: raises OnDropDown, sizes and places the popup, and remembers the current row
// before showing it. An empty list does not open and raises no event.
void TspSkinCustomComboBox::DropDown()
{
    if (FListBox->Items()->Count() == 0)
        return;
    WasInLB = false;
    StopDragTimer();
    // OnDropDown may free the combo box.
    if (!RaiseEvent(this, OnDropDown, this))
        return;
    // Counted again after OnDropDown, because that is where a handler can fill the list.
    const int count = FListBox->Items()->Count();
    // FListBoxWidth wins if set, otherwise the list is as wide as the box. The height covers
    // FDropDownCount rows, or fewer if there are fewer items.
    FListBox->SetBounds(FListBox->Left(), FListBox->Top(), FListBoxWidth > 0 ? FListBoxWidth : Width(),
                        FListBox->CalcHeight(std::min(FDropDownCount, count)));
    TPoint p = ClientToScreen(TPoint(0, Height()));
    TRect wa;
    GetMonitorArea(HandleAllocated() ? Handle() : nullptr, true, wa);
    // If the list would run past the work area it opens upwards. Box at 700, 20 high, list 160
    // high, area ending at 800: p.y = 720 becomes 720 - 180 = 540, so the list ends at 700, just
    // above the box.
    if (p.y + FListBox->Height() > wa.bottom)
        p.y -= Height() + FListBox->Height();
    if (FEdit && FEdit->CanFocus())
        FEdit->SetFocus();
    // While the list is open the mouse moves its ItemIndex about, so the row to fall back on, and
    // to show in the closed part, is kept here.
    FOldItemIndex = FListBox->ItemIndex();
    if (FOldItemIndex == 0 && count > 1) {
        FListBox->SetItemIndex(1);
        FListBox->SetItemIndex(0);
    }
    // Gives the tool button its pressed look for as long as the list is open.
    FDropDown = true;
    if (FToolButtonStyle)
        Repaint();
    // Opens with the chosen row at the top of the view, as far as the list allows.
    FListBox->SetTopIndex(FListBox->ItemIndex());
    if (!FListBox->Show(p))
        return;  // freed with its combo box while fading in
    FListBox->UpDateScrollBar();
}

// Closes the list, taking the highlighted row if Value is true and restoring the earlier one if
// not. Does nothing when the list is not open.
void TspSkinCustomComboBox::CloseUp(bool Value)
{
    if (!IsPopupVisible())
        return;
    // The list is hidden and the timer stopped before any event is raised, so handlers find the
    // drop-down already closed.
    FListBox->Hide();
    StopDragTimer();
    const int i = FListBox->ItemIndex();
    // The choice's OnChange, OnClick and Change may free the combo box.
    const TLifeWatch watch(this);
    // No row is highlighted, so the earlier one comes back even when Value is true.
    if (i < 0) {
        FListBox->SetItemIndex(FOldItemIndex);
    } else if (Value && i < FListBox->Items()->Count()) {
        SetText(FListBox->Items()->Get(i));
        if (watch.Gone())
            return;
        if (FEdit)
            FEdit->SelectAll();
        else
            Repaint();
        // Updated before OnClick, so that a handler which repaints or opens the list again starts
        // from the new choice.
        FOldItemIndex = i;
        RaiseEvent(this, OnClick, this);
        if (watch.Gone())
            return;
        Change();
        if (watch.Gone())
            return;
    } else if (!Value) {
        FListBox->SetItemIndex(FOldItemIndex);
    }
    FDropDown = false;
    Repaint();
    // Follows Value alone: accepting with no row highlighted raises it too, while a cancelled list
    // does not.
    if (Value && OnCloseUp)
        RaiseEvent(this, OnCloseUp, this);
}

void TspSkinCustomComboBox::ListBoxHotTrack(TObject*, TShiftState, int X, int Y)
{
    const int i = FListBox->ListBox->ItemAtPos(TPoint(X, Y), true);
    // The row under the mouse becomes the list's item, so CloseUp(true) needs no position to know
    // what was chosen. Moves within the same row change nothing.
    if (i >= 0 && i < FListBox->Items()->Count() && i != FListBox->ItemIndex())
        FListBox->SetItemIndex(i);
}

void TspSkinCustomComboBox::ListBoxCheckClick(TObject*) { CloseUp(true); }

// Mode 1 scrolls up and mode 2 down, one row per tick in WndProc. SetTimer with the same id
// replaces the running timer, so a change of direction never leaves two of them.
void TspSkinCustomComboBox::StartDragTimer(int Mode)
{
    TimerMode = Mode;
    if (HandleAllocated()) {
        SetTimer(Handle(), kDragTimer, kDragScrollMs, nullptr);
        FDragTimerOn = true;
    }
}

void TspSkinCustomComboBox::StopDragTimer()
{
    if (FDragTimerOn && HandleAllocated())
        KillTimer(Handle(), kDragTimer);
    FDragTimerOn = false;
    // Back to 0 so that TrackListBoxDrag, which compares with TimerMode, can start the same
    // direction again.
    TimerMode = 0;
}

// Follows a held mouse button while the combo box has the capture: over the list's height it
// highlights the row, beyond it the timer scrolls.
void TspSkinCustomComboBox::TrackListBoxDrag(int X, int Y)
{
    if (!IsPopupVisible())
        return;
    TspListBox* lb = FListBox->ListBox;
    // X and Y are relative to the combo box and go by way of the screen to the list's own
    // coordinates.
    const TPoint p = lb->ScreenToClient(ClientToScreen(TPoint(X, Y)));
    const bool bar = FListBox->ScrollBar != nullptr;
    int mode = 0;
    if (p.y < 0) {
        // A drag that begins on the button usually starts above the list. Without WasInLB it would
        // scroll upwards before the mouse had ever reached a row.
        if (bar && WasInLB)
            mode = 1;
    } else if (p.y > lb->Height()) {
        if (bar && WasInLB)
            mode = 2;
    } else {
        StopDragTimer();
        // The capture keeps real moves from the list, so it is sent one by hand. The x is fixed at
        // 1 so that the row at this height is found even when the mouse is off to the side.
        SendMessage(lb->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, p.y));
        WasInLB = true;
        return;
    }
    // Starting again on every move would reset the interval each time and hold the scrolling back
    // while the mouse keeps moving.
    if (mode != 0 && mode != TimerMode)
        StartDragTimer(mode);
}

// ---- input
// -------------------------------------------------------------------------

void TspSkinCustomComboBox::MouseDown(TMouseButton Btn, TShiftState Shift, int X, int Y)
{
    // OnMouseDown, and OnEnter as the press takes the focus, may free the control.
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseDown(Btn, Shift, X, Y);
    if (watch.Gone())
        return;
    if (!FEdit && !Focused() && CanFocus()) {
        SetFocus();
        if (watch.Gone())
            return;
    }
    if (Btn != TMouseButton::Left)
        return;
    Button.MouseIn = Inside(Button.R, X, Y);
    // What opens the list depends on the style: the button in all of them, the item area too in
    // fixed style, and the whole surface for a tool button.
    if (Button.MouseIn || (FStyle == spcbFixedStyle && Inside(CBItem.R, X, Y)) || FToolButtonStyle) {
        Button.Down = true;
        Repaint();
        if (!IsPopupVisible()) {
            WasInLB = false;
            // Set before DropDown, which may process messages while the list fades in; moves that
            // arrive then already count as a drag towards the list.
            FLBDown = true;
            DropDown();
        } else {
            CloseUp(false);
        }
    } else if (IsPopupVisible()) {
        CloseUp(false);
    }
}

void TspSkinCustomComboBox::MouseMove(TShiftState Shift, int X, int Y)
{
    // OnMouseMove may free the control.
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseMove(Shift, X, Y);
    if (watch.Gone())
        return;
    // During a press the moves belong to the list, so the button's hot state is left as it is.
    if (FLBDown) {
        TrackListBoxDrag(X, Y);
        return;
    }
    const bool in = Inside(Button.R, X, Y);
    if (in != Button.MouseIn) {
        Button.MouseIn = in;
        Repaint();
    }
}

void TspSkinCustomComboBox::MouseUp(TMouseButton Btn, TShiftState Shift, int X, int Y)
{
    // The choice's handlers (OnChange, OnClick, OnCloseUp) and OnMouseUp may
    // free the control.
    const TLifeWatch watch(this);
    // The press is over and the mouse has been in the list, so this release decides. A plain click
    // on the button never went there and leaves the list open.
    if (FLBDown && WasInLB) {
        ReleaseCapture();
        FLBDown = false;
        // Measured on the screen, because the capture gives X and Y relative to the combo box
        // while the rows are in another window.
        POINT p;
        GetCursorPos(&p);
        RECT r{};
        const bool overList = FListBox->ListBox->HandleAllocated() && GetWindowRect(FListBox->ListBox->Handle(), &r) &&
                              p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        // Released over the rows it accepts, anywhere else it cancels.
        CloseUp(overList);
        if (watch.Gone())
            return;
    } else {
        FLBDown = false;
    }
    TspSkinCustomControl::MouseUp(Btn, Shift, X, Y);
    if (watch.Gone())
        return;
    if (Button.Down) {
        Button.Down = false;
        Repaint();
    }
}

void TspSkinCustomComboBox::KeyDown(WORD& Key, TShiftState Shift)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::KeyDown(Key, Shift);
    // In edit style the keys are handled by EditWindowProcHook, so only the fixed style goes on
    // from here.
    if (watch.Gone() || FStyle != spcbFixedStyle)
        return;
    const int n = FListBox->Items()->Count();
    const bool alt = Shift.Contains(ssAlt);
    switch (Key) {
    case VK_RETURN:
        if (IsPopupVisible())
            CloseUp(true);
        break;
    case VK_ESCAPE:
        if (IsPopupVisible())
            CloseUp(false);
        break;
    case VK_PRIOR:
        // Unlike paging in the inner edit, this is a full choice each time, with text and events,
        // whether the list is open or closed. The result is held within the items.
        if (n > 0)
            SetItemIndex(std::max(0, ItemIndex() - (FDropDownCount + 1)));
        break;
    case VK_NEXT:
        if (n > 0)
            SetItemIndex(std::min(n - 1, ItemIndex() + (FDropDownCount - 1)));
        break;
    case VK_HOME:
        if (n > 0)
            SetItemIndex(0);
        break;
    case VK_END:
        if (n > 0)
            SetItemIndex(n - 1);
        break;
    case VK_UP:
    case VK_LEFT:
        // Alt turns the arrows into open and close: up or left closes without choosing, down or
        // right opens. Without Alt they step by one and stop at the ends.
        if (alt) {
            if (IsPopupVisible())
                CloseUp(false);
        } else if (ItemIndex() > 0) {
            SetItemIndex(ItemIndex() - 1);
        }
        break;
    case VK_DOWN:
    case VK_RIGHT:
        if (alt) {
            if (!IsPopupVisible())
                DropDown();
        } else if (ItemIndex() < n - 1) {
            SetItemIndex(ItemIndex() + 1);
        }
        break;
    default: break;
    }
}

void TspSkinCustomComboBox::KeyPress(char& Key)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::KeyPress(Key);
    // Codes below 0x20, such as Enter, Escape, Tab and Backspace, are no search text.
    if (watch.Gone() || FStyle != spcbFixedStyle || Key == 0 || static_cast<unsigned char>(Key) < 0x20)
        return;
    std::string search;
    if (FAutoComplete) {
        // Letters typed close together form one word: "n" and "e" 300 ms apart search for "ne",
        // but 600 ms apart they search for "n" and then for "e".
        const DWORD now = GetTickCount();
        if (now - FLastTime >= kTypeAheadMs)
            FFilter.clear();
        FLastTime = now;
        FFilter += Key;
        search = FFilter;
    } else {
        search = std::string(1, Key);
    }
    // One letter starts after the current row, so that repeating it steps through the matches; a
    // longer word starts at the top, so a row that still fits is not skipped.
    const int i = FindPrefix(search, search.size() == 1 ? ItemIndex() : -1);
    if (i != -1)
        SetItemIndex(i);
}

void TspSkinCustomComboBox::DoEnter()
{
    // OnEnter may free the control.
    const TLifeWatch watch(this);
    // With an inner edit the focus is handed on to it, and its text takes the active colour at
    // once.
    if (FEdit) {
        if (FEdit->CanFocus())
            FEdit->SetFocus();
        if (IsSkinned() && !IsNullRect(ActiveSkinRect)) {
            FEdit->Font()->SetColor(ActiveFontColor);
            Invalidate();
        }
        return;
    }
    TspSkinCustomControl::DoEnter();
    if (watch.Gone())
        return;
    Repaint();
}

void TspSkinCustomComboBox::DoExit()
{
    // OnExit may free the control.
    const TLifeWatch watch(this);
    TspSkinCustomControl::DoExit();
    if (watch.Gone())
        return;
    // Only needed without an edit; with one, the hook closes the list when the edit loses the
    // focus.
    if (!FEdit && IsPopupVisible())
        CloseUp(false);
    Repaint();
    if (FEdit && IsSkinned() && !IsNullRect(ActiveSkinRect)) {
        FEdit->Font()->SetColor(FontColor);
        Invalidate();
    }
}

void TspSkinCustomComboBox::MouseEnter()
{
    // OnMouseEnter may free the control.
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseEnter();
    if (watch.Gone())
        return;
    FMouseIn = true;
    const bool hotPiece = IsSkinned() && !IsNullRect(ActiveSkinRect);
    // A focused edit has the active colour already.
    if (hotPiece && FEdit && !FEdit->Focused())
        FEdit->Font()->SetColor(ActiveFontColor);
    // Redraws only if the look depends on the mouse, that is with an active skin picture or as a
    // tool button.
    if (hotPiece || FToolButtonStyle)
        Invalidate();
}

void TspSkinCustomComboBox::MouseLeave()
{
    // OnMouseLeave may free the control.
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseLeave();
    if (watch.Gone())
        return;
    FMouseIn = false;
    // Once the mouse is outside, no further MouseMove comes to clear the button's hot state, so it
    // is done here.
    if (Button.MouseIn) {
        Button.MouseIn = false;
        Repaint();
    }
    const bool hotPiece = IsSkinned() && !IsNullRect(ActiveSkinRect);
    // A focused edit keeps the active colour until it loses the focus.
    if (hotPiece && FEdit && !FEdit->Focused())
        FEdit->Font()->SetColor(FontColor);
    if (hotPiece || FToolButtonStyle)
        Invalidate();
}

void TspSkinCustomComboBox::EnabledChanged()
{
    TspSkinCustomControl::EnabledChanged();
    if (FEdit)
        FEdit->Font()->SetColor(!Enabled() ? GetDisabledFontColor() : IsSkinned() ? FontColor : DefaultFont()->Color());
    Repaint();
}

void TspSkinCustomComboBox::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    // Asks the dialog handling for the arrow keys, which would otherwise move the focus to another
    // control and never reach KeyDown.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case CM_WANTSPECIALKEY:
        // Enter and Escape with the list down are the list's (they choose or
        // close it), not the form's default and cancel buttons'.
        if (WantsListKey(Message.WParam)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_TIMER:
        if (Message.WParam == kDragTimer) {
            TspSkinCustomControl::WndProc(Message);
            if (watch.Gone())
                return;
            // One row per tick, stopping at the first or last row. The timer keeps running until
            // the mouse returns to the list or the list closes.
            if (TimerMode == 1 && FListBox->ItemIndex() >= 1)
                FListBox->SetItemIndex(FListBox->ItemIndex() - 1);
            else if (TimerMode == 2 && FListBox->ItemIndex() < FListBox->Items()->Count() - 1)
                FListBox->SetItemIndex(FListBox->ItemIndex() + 1);
            return;
        }
        break;
    case WM_MOUSEWHEEL:
        // The wheel over the inner edit is handled by its hook; this covers the fixed style.
        if (FStyle == spcbFixedStyle) {
            const bool up = static_cast<std::int32_t>(Message.WParam) > 0;
            const int i = ItemIndex(), n = FListBox->Items()->Count();
            const int to = up ? i - 1 : i + 1;
            if (to >= 0 && to < n) {
                // With the list open only the highlight moves and can still be cancelled; closed,
                // each step is a choice with its events.
                if (IsPopupVisible())
                    FListBox->SetItemIndex(to);
                else
                    SetItemIndex(to);
            }
            Message.Result = 0;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The skinned inner edit is see-through: a press on it lands here.
        if (FEdit && PassPressToField(FEdit, Message)) {
            if (IsPopupVisible())
                CloseUp(false);
            return;
        }
        break;
    case CM_CANCELMODE: CancelModeFrom(reinterpret_cast<TControl*>(Message.LParam)); break;
    case WM_SIZE:
        // The base class goes first, so that the layout is worked out from the new size.
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        UpdateComboLayout();
        return;
    // Stopped here because the timer can only be killed while its window handle is still valid.
    case WM_DESTROY: StopDragTimer(); break;
    default: break;
    }
    TspSkinCustomControl::WndProc(Message);
}

// ---- painting
// ----------------------------------------------------------------------

bool TspSkinCustomComboBox::Hot() const
{
    return (!IsNullRect(ActiveSkinRect) && FMouseIn) || (FEdit && FEdit->Focused()) ||
           const_cast<TspSkinCustomComboBox*>(this)->Focused();
}

int TspSkinCustomComboBox::DisplayedIndex()
{
    // While the list is open its ItemIndex follows the mouse, so the closed part shows the
    // remembered row. The range test covers items removed since then; -1 means draw no item.
    const int i = IsPopupVisible() ? FOldItemIndex : FListBox->ItemIndex();
    return i >= 0 && i < FListBox->Items()->Count() ? i : -1;
}

// Draws one item for all the looks. Index must be a valid row; the callers skip the call when
// DisplayedIndex gives -1.
void TspSkinCustomComboBox::DrawItemContent(TCanvas* C, int Index, int W, int H, TRect TR)
{
    // With a clear brush the text does not paint a box of background over the face beneath it.
    C->Brush()->SetStyle(bsClear);
    // A handler takes over the drawing completely, pictures and tabs included.
    if (OnComboBoxDrawItem) {
        RaiseEvent(this, OnComboBoxDrawItem, this, C, Index, W, H, TR, CBItem.State);
        return;
    }
    if (TCustomImageList* il = FListBox->Images()) {
        // An ImageIndex of 0 or more gives all items that one picture; otherwise each row has the
        // picture of its own number.
        const int n = FListBox->ImageIndex() >= 0 ? FListBox->ImageIndex() : Index;
        if (n < il->Count())
            il->Draw(C, TR.left, TR.top + Ht(TR) / 2 - il->Height() / 2, n, true);
        // The text moves over even if the row has no picture, so that the texts of all rows start
        // at the same place.
        TR.left += il->Width() + 2;
    }
    const std::string text = FListBox->Items()->Get(Index);
    if (FListBox->TabWidths()->Count() > 0)
        DrawTabbedText(text, FListBox->TabWidths(), 0, TR, C);
    else
        TextRectVCentered(C, text, TR);
}

void TspSkinCustomComboBox::DrawButton(TCanvas* C)
{
    const TRect R = Button.R;
    if (!IsSkinned()) {
        // Pressed is shown only while the mouse is on the button; dragged off it, the button looks
        // released.
        if (Button.Down && Button.MouseIn)
            FlatBox(C, R, kHotFrame, kDownFill);
        else if (Button.MouseIn)
            FlatBox(C, R, kHotFrame, kHotFill);
        else
            FlatBox(C, R, clBtnShadow, clBtnFace);
        DrawArrow(C, R, Enabled() ? clBlack : clBtnShadow, 4);
        return;
    }
    TRect src;
    if (!Enabled() && !IsNullRect(UnEnabledButtonRect))
        src = UnEnabledButtonRect;
    else if (Button.Down && Button.MouseIn)
        src = DownButtonRect;
    else if (Button.MouseIn)
        src = ActiveButtonRect;
    // In the normal state no source is set and nothing is copied, because the face picture already
    // contains the button.
    if (!IsNullRect(src) && Picture)
        C->CopyRect(R, Picture->Canvas(), src);
}

void TspSkinCustomComboBox::DrawStretchedButton(TCanvas* C)
{
    // Used when the box is stretched freely: the button comes from a button piece that can be
    // stretched too, looked up in this order.
    TspDataSkinButtonControl* p = ButtonPiece(FSD, {"combobutton", "editbutton", "resizebutton"});
    TBitmap* pic = p ? ActivePictureAt(FSD, p->PictureIndex) : nullptr;
    if (!p || !pic || Wd(Button.R) <= 0 || Ht(Button.R) <= 0)
        return;
    const bool down = Button.Down && Button.MouseIn, hot = Button.MouseIn;
    // Missing pictures fall back step by step, from down to active to normal.
    const TRect active = IsNullRect(p->ActiveSkinRect) ? p->SkinRect : p->ActiveSkinRect;
    const TRect downR = IsNullRect(p->DownSkinRect) ? active : p->DownSkinRect;
    const TRect src = down ? downR : hot ? active : p->SkinRect;
    const TColor color = down ? p->DownFontColor : hot ? p->ActiveFontColor : p->FontColor;
    TBitmap B;
    B.SetSize(Wd(Button.R), Ht(Button.R));
    ComposeButtonPiece(&B, p, pic, src);
    if (IsNullRect(p->MenuMarkerRect)) {
        // Starting the area two pixels lower moves the centred arrow down by one, so it appears to
        // sink with the button.
        if (Enabled())
            DrawArrow(B.Canvas(), down ? TRect(0, 2, B.Width(), B.Height()) : TRect(0, 0, B.Width(), B.Height()), color,
                      4);
    } else {
        TRect m = p->MenuMarkerRect;
        // A pressed button is also hot, so without a marker of its own it takes the active one,
        // and failing that the normal one.
        if (down && !IsNullRect(p->MenuMarkerDownRect))
            m = p->MenuMarkerDownRect;
        else if (hot && !IsNullRect(p->MenuMarkerActiveRect))
            m = p->MenuMarkerActiveRect;
        DrawMarker(B.Canvas(), TRect(0, down ? 1 : 0, B.Width(), B.Height() + (down ? 1 : 0)), pic, m,
                   p->MenuMarkerTransparentColor);
    }
    C->Draw(Button.R.left, Button.R.top, &B);
}

void TspSkinCustomComboBox::DrawDefaultComboItem(TCanvas* C)
{
    const int W = Wd(CBItem.R), H = Ht(CBItem.R);
    // Set before anything can return or draw, because DrawItemContent passes it on to an
    // OnComboBoxDrawItem handler.
    CBItem.State = Focused() ? TOwnerDrawState{odFocused} : TOwnerDrawState{};
    if (W <= 0 || H <= 0)
        return;
    const int index = DisplayedIndex();
    const bool focus = CBItem.State.Contains(odFocused);
    // Composed off screen and copied in one go. With no row to show, only the background and the
    // focus frame are drawn.
    TBitmap B;
    B.SetSize(W, H);
    TCanvas* bc = B.Canvas();
    bc->Brush()->SetColor(focus ? clHighlight : FDefaultColor);
    bc->FillRect(TRect(0, 0, W, H));
    bc->Font()->SetName(Font()->Name());
    bc->Font()->SetStyle(Font()->Style());
    bc->Font()->SetHeight(Font()->Height());
    bc->Font()->SetCharset(SkinCharsetOr(FSD, DefaultFont()));
    bc->Font()->SetColor(focus ? clHighlightText : DefaultFont()->Color());
    if (index != -1)
        DrawItemContent(bc, index, W, H, TRect(2, 0, W - 2, H));
    if (focus)
        DrawDottedFocusRect(bc, TRect(0, 0, W, H));
    C->Draw(CBItem.R.left, CBItem.R.top, &B);
}

// Draws the chosen item on the skinned face. Face is the picture drawn so far, and Stretched is
// true when the box does not keep the skin's size.
void TspSkinCustomComboBox::DrawSkinComboItem(TCanvas* C, TBitmap* Face, bool Stretched)
{
    const int W = Wd(CBItem.R);
    if (W <= 0 || !Picture)
        return;
    const bool focus = Focused();
    const bool hot = FMouseIn && !IsNullRect(ActiveItemRect) && !IsNullRect(ActiveSkinRect);
    // The height comes from the item picture, else from the focus picture, else from the item
    // area, so it is at least 1 here.
    int IH = Ht(SItemRect);
    if (IH <= 0)
        IH = Ht(FocusItemRect);
    if (IH <= 0)
        IH = std::max(1, Ht(CBItem.R));  // neither item picture: the item area's own height
    const int H = Stretched ? Ht(CBItem.R) : IH;
    if (H <= 0)
        return;
    TBitmap B;
    B.SetSize(W, H);
    const TRect src = focus ? FocusItemRect : hot ? ActiveItemRect : SItemRect;
    if (IsNullRect(src)) {
        // No picture for this state: the face under the item area.
        B.Canvas()->CopyRect(TRect(0, 0, W, H), Face->Canvas(), CBItem.R);
    } else if (!Stretched) {
        TBitmap part;
        // Only the width is stretched: the parts inside the left and right offsets keep their
        // shape and the middle fills the rest.
        CreateHSkinImage(ItemLeftOffset, ItemRightOffset, &part, Picture, src, W, H,
                         focus ? FocusItemStretchEffect : ItemStretchEffect);
        B.Canvas()->StretchDraw(TRect(0, 0, W, H), &part);
    } else {
        TRect corners = ItemTextRect;
        if (focus)
            corners = TRect(corners.left + 1, corners.top + 1, corners.right - 1, corners.bottom - 1);
        if (focus || hot) {
            // The focused and the hot look move the corners alike: in by
            // what the focus picture is smaller than the item picture.
            const int dx = Wd(SItemRect) - Wd(FocusItemRect), dy = Ht(SItemRect) - Ht(FocusItemRect);
            if (dx > 0)
                corners.right -= dx;
            if (dy > 0)
                corners.top -= dy;
        }
        CreateStretchImage(&B, Picture, src, corners, true);
    }
    // The text area grows by as much as the item is wider than its picture: 80 wide in the skin
    // and 100 here gives 20 more. The normal picture stays the measure when focused too, so the
    // text does not jump.
    const int refW = IsNullRect(SItemRect) ? Wd(ClRect) : Wd(SItemRect);
    TRect TR = ItemTextRect;
    TR.right += W - refW;
    if (Stretched)
        TR.bottom += Height() - Ht(SkinRect);
    TCanvas* bc = B.Canvas();
    if (FUseSkinFont) {
        bc->Font()->SetName(FontName);
        bc->Font()->SetStyle(FontStyle);
        bc->Font()->SetHeight(FontHeight);
    } else {
        bc->Font()->Assign(DefaultFont());
    }
    bc->Font()->SetCharset(SkinCharsetOr(FSD, DefaultFont()));
    TColor color = focus ? FocusFontColor : (FMouseIn && !IsNullRect(ActiveSkinRect)) ? ActiveFontColor : FontColor;
    if (!Stretched && !Enabled())
        color = GetDisabledFontColor();
    bc->Font()->SetColor(color);
    // A handler that draws the item itself also decides about the focus frame.
    if (!OnComboBoxDrawItem && focus && ShowFocus)
        DrawDottedFocusRect(bc, TRect(0, 0, W, H));
    const int index = DisplayedIndex();
    if (index != -1)
        DrawItemContent(bc, index, W, H, TR);
    C->Draw(CBItem.R.left, CBItem.R.top, &B);
}

void TspSkinCustomComboBox::DrawDefaultToolButton(TCanvas* C)
{
    const int W = Width(), H = Height();
    const TRect R(0, 0, W, H);
    // Goes by FDropDown and not by the mouse button, so the tool button stays pressed until the
    // list closes.
    if (FDropDown)
        FlatBox(C, R, kHotFrame, kDownFill);
    else if (FMouseIn || Focused())
        FlatBox(C, R, kHotFrame, kHotFill);
    else
        FlatBox(C, R, clBtnShadow, clBtnFace);
    C->Font()->Assign(DefaultFont());
    const int index = DisplayedIndex();
    // At a width of 120 the text gets 2 to 103 and the arrow 105 to 120, so the two never overlap.
    if (index != -1)
        DrawItemContent(C, index, W, H, TRect(2, 2, W - 17, H - 2));
    DrawDropDownArrow(C, TRect(W - 15, 0, W, H), C->Font()->Color());
}

void TspSkinCustomComboBox::DrawSkinToolButton(TCanvas* C)
{
    TspDataSkinButtonControl* p = ButtonPiece(FSD, {"resizetoolbutton", "resizebutton"});
    TBitmap* pic = p ? ActivePictureAt(FSD, p->PictureIndex) : nullptr;
    if (!p || !pic)
        return;
    const int W = Width(), H = Height();
    const bool hot = FMouseIn || Focused();
    TRect src = FDropDown ? p->DownSkinRect : hot ? p->ActiveSkinRect : p->SkinRect;
    // A piece without a picture for this state shows its normal one.
    if (IsNullRect(src))
        src = p->SkinRect;
    TBitmap B;
    B.SetSize(W, H);
    ComposeButtonPiece(&B, p, pic, src);
    C->Draw(0, 0, &B);
    if (FUseSkinFont) {
        C->Font()->SetName(p->FontName);
        C->Font()->SetStyle(p->FontStyle);
        C->Font()->SetHeight(p->FontHeight);
    } else {
        C->Font()->Assign(DefaultFont());
    }
    C->Font()->SetCharset(SkinCharsetOr(FSD, DefaultFont()));
    // First match wins: an open list, then hot, and only then the question whether the control is
    // enabled.
    C->Font()->SetColor(FDropDown   ? p->DownFontColor
                        : hot       ? p->ActiveFontColor
                        : Enabled() ? p->FontColor
                                    : p->DisabledFontColor);
    const int index = DisplayedIndex();
    if (index != -1)
        DrawItemContent(C, index, W, H, TRect(2, 2, W - 17, H - 2));
    const TRect arrow(W - 15, 0, W, H);
    if (!IsNullRect(p->MenuMarkerRect)) {
        TRect m = FDropDown && !IsNullRect(p->MenuMarkerDownRect) ? p->MenuMarkerDownRect
                  : !hot                                          ? p->MenuMarkerRect
                  : IsNullRect(p->MenuMarkerActiveRect)           ? p->MenuMarkerRect
                                                                  : p->MenuMarkerActiveRect;
        // An open list without a marker of its own prefers the active marker to the normal one,
        // even if the mouse is elsewhere.
        if (FDropDown && IsNullRect(p->MenuMarkerDownRect) && !IsNullRect(p->MenuMarkerActiveRect))
            m = p->MenuMarkerActiveRect;
        DrawMarker(C, arrow, pic, m, p->MenuMarkerTransparentColor);
    } else {
        DrawDropDownArrow(C, arrow, FDropDown ? p->DownFontColor : C->Font()->Color());
    }
}

void TspSkinCustomComboBox::DrawDefaultImage(TBitmap* B)
{
    // The drawing below reads Button.R and CBItem.R, so they are brought up to date with the
    // current size first.
    UpdateComboLayout();
    TCanvas* C = B->Canvas();
    if (FToolButtonStyle) {
        DrawDefaultToolButton(C);
        return;
    }
    const TRect R(0, 0, Width(), Height());
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
    C->Brush()->SetColor(FDefaultColor);
    C->FillRect(TRect(2, 2, R.right - 2, R.bottom - 2));
    DrawButton(C);
    // In edit style the inner edit shows the text, so no item is painted under it.
    if (FStyle == spcbFixedStyle)
        DrawDefaultComboItem(C);
}

void TspSkinCustomComboBox::DrawSkinImage(TBitmap* B)
{
    UpdateComboLayout();
    TCanvas* C = B->Canvas();
    if (FToolButtonStyle) {
        DrawSkinToolButton(C);
        return;
    }
    const bool hot = (!IsNullRect(ActiveSkinRect) && FMouseIn) || (FEdit && FEdit->Focused()) || Focused();
    // Stretched both ways around ClRect, with the background filled first in case the picture does
    // not cover everything.
    if (!FUseSkinSize) {
        B->Canvas()->Brush()->SetColor(clBtnFace);
        B->Canvas()->FillRect(TRect(0, 0, Width(), Height()));
        CreateStretchImage(B, Picture, hot && !IsNullRect(ActiveSkinRect) ? ActiveSkinRect : SkinRect, ClRect, true);
    } else if (hot && !IsNullRect(ActiveSkinRect)) {
        TBitmap part;
        // Only the width is stretched here; the ends left of LTPt.x and right of RTPt.x keep their
        // size.
        CreateHSkinImage(LTPt.x, Wd(ActiveSkinRect) - RTPt.x, &part, Picture, ActiveSkinRect, Width(),
                         Ht(ActiveSkinRect), StretchEffect);
        C->Draw(0, 0, &part);
    } else {
        TspSkinCustomControl::DrawSkinImage(B);
    }
    // In the skin's size the face contains the normal button and only its other states are laid
    // over it; a stretched face gets a separately composed button.
    if (FUseSkinSize)
        DrawButton(C);
    else
        DrawStretchedButton(C);
    // Has to come after the face, because an item without a picture copies its background from B.
    if (FStyle == spcbFixedStyle)
        DrawSkinComboItem(C, B, !FUseSkinSize);
}

// ---- descriptions
// ------------------------------------------------------------------

void TspSkinCustomComboBox::DeclarePublished(TPublisher<TspSkinCustomComboBox>& P)
{
    // Every combo box starts focusable, with a font of its own, on its piece.
    using C = TspSkinCustomComboBox;
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("combobox"));
    P.Property("ParentFont", &C::ParentFont, &C::SetParentFont, false);
    P.Property("TabStop", &C::TabStop, &C::SetTabStop, true);
}

void TspSkinComboBox::DeclarePublished(TPublisher<TspSkinComboBox>& P)
{
    using C = TspSkinCustomComboBox;
    PublishComboFaceRows(P);
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("HorizontalExtent", &C::HorizontalExtent, &C::SetHorizontalExtent, false);
    P.Property("Images", &C::Images, &C::SetImages);
    // A negative index gives each item the picture of its own row, see DrawItemContent.
    P.Property("ImageIndex", &C::ImageIndex, &C::SetImageIndex, -1);
    PublishComboListBoxRows(P);
    P.Property("TabWidths", &C::TabWidths, &C::SetTabWidths);
    P.Property("TabStop", &C::TabStop, &C::SetTabStop, true);
    P.Property("CharCase", &C::CharCase, &C::SetCharCase, ecNormal);
    P.Property("DefaultColor", &C::DefaultColor, &C::SetDefaultColor, clWindow);
    P.Property("Text", &C::Text, &C::SetText, std::string());
    P.Property("Items", &C::Items, &C::SetItems);
    // A row set while the control is being read is also remembered by SetItemIndex, so it can be
    // applied once the items are there.
    P.Property("ItemIndex", &C::ItemIndex, &C::SetItemIndex, -1);
    P.Property("DropDownCount", &C::DropDownCount, &C::SetDropDownCount, 8);
    P.Property("Sorted", &C::Sorted, &C::SetSorted, false);
    P.Property("Style", &C::Style, &C::SetStyle, spcbFixedStyle);
    P.Property("UseSkinSize", &C::UseSkinSize, &C::SetUseSkinSize, true);
    P.Property("OnListBoxDrawItem", &C::OnListBoxDrawItem, &C::SetOnListBoxDrawItem)
        .StoredIf(&C::IsListBoxDrawItemStored);
    P.Property("OnComboBoxDrawItem", &C::OnComboBoxDrawItem).StoredIf(&C::IsComboBoxDrawItemStored);
    P.Property("OnChange", &C::OnChange);
    P.Property("OnClick", &C::OnClick);
    P.Property("OnCloseUp", &C::OnCloseUp);
    P.Property("OnDropDown", &C::OnDropDown);
}

void RegisterSkinComboBoxClasses() { RegisterClasses<TspSkinComboBox, TspPopupListBox>(); }
