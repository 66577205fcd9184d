/*
 * Turns the native edit window into a skinned text box. TspCustomEdit is the base: it handles
 * transparency, read-only refusal, dialog keys and the context menu; TspSkinNumEdit adds a numeric
 * key filter, and TspSkinCustomEdit draws its own frame, button, end images and background.
 * GetSkinData copies the skin's piece into fields, and FIndex tells the rest which look applies,
 * with -1 for the built-in one. CalcRects and WM_NCCALCSIZE must cut the window the same way,
 * because the frame is painted around the client area that the text is drawn in. Event handlers
 * may free the control, so message code checks a TLifeWatch before touching it again.
 */
#include "skin/lists/SkinEdits.h"
#include "platform/classes/LifeWatch.h"
#include "skin/core/SkinDataHolder.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Desktop.h"
#include "platform/user/Input.h"
#include "platform/user/Messages.h"
#include "platform/user/WindowRegion.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/controls/SkinToolBar.h"
#include "skin/controls/ValueControlParts.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"

#include <algorithm>

namespace {

// The hover timer runs on the edit's own window, so the end of a hover is noticed about a tenth of
// a second after the pointer has left.
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverPollMs = 100;
// Hit codes of the end images and the button; the rest of the frame answers
// the vertical-bar code, which the edit handles itself.
constexpr LRESULT kHitLeftImage = 104, kHitRightImage = 105, kHitButton = 6, kHitFrame = 7;

// The string table's charset goes before the font's own, so that texts from the table and the
// edit's text are shown in the same one.
TFontCharset SkinCharset(TspSkinData* Data, TFont* Fallback)
{
    if (Data && Data->ResourceStrData())
        return Data->ResourceStrData()->CharSet();
    return Fallback->Charset();
}

int FontTextHeight(TFont* F)
{
    // When the metrics cannot be read, 14 stands in, so the heights computed from this stay
    // usable.
    TEXTMETRIC tm{};
    if (!GetFontTextMetrics(F->Handle(), tm))
        return 14;
    return tm.tmHeight;
}

}  // namespace

// ---- TspCustomEdit ---------------------------------------------------------------

// Whether a transparent edit has what lies under it painted again after
// the message (a drag of the mouse is told by the edit itself).
static bool RepaintsTransparentEdit(UINT Msg)
{
    switch (Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_SETTEXT:
    case WM_MOVE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return true;
    default: return false;
    }
}

TspCustomEdit::TspCustomEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}

// The menu is deleted at once, not deferred: its items hold this edit's address and must not
// outlast it.
TspCustomEdit::~TspCustomEdit() { FreeEditContextMenu(FSysPopupMenu, true); }

void TspCustomEdit::SetEditTransparent(bool Value)
{
    if (FEditTransparent == Value)
        return;
    FEditTransparent = Value;
    // Transparency is an extended window style that CreateParams sets, so it takes a new window to
    // change it.
    RecreateWnd();
}

void TspCustomEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    // The native read-only style is taken off on purpose: FSkinReadOnly is enforced in WndProc,
    // which drops the messages that change text. Border and client edge go because the derived
    // skinned edit paints its own frame.
    Params.Style &= ~static_cast<DWORD>(WS_BORDER | ES_READONLY);
    Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    if (FEditTransparent)
        Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TspCustomEdit::Change()
{
    // OnChange may free the edit.
    const TLifeWatch watch(this);
    TCustomMaskEdit::Change();
    if (watch.Gone())
        return;
    if (FEditTransparent && !ComponentState().Contains(csDesigning))
        Invalidate();
}

void TspCustomEdit::Invalidate()
{
    if (FEditTransparent && Parent() && HandleAllocated() && !ComponentState().Contains(csDesigning)) {
        // The parent's area under the edit is invalidated first, in the parent's coordinates as
        // BoundsRect gives them, so that what shows through is painted anew; then the edit itself,
        // frame included.
        RECT r = BoundsRect();
        InvalidateRect(Parent()->Handle(), &r, TRUE_);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
        return;
    }
    TCustomMaskEdit::Invalidate();
}

// While the edit is being destroyed the menu goes at once; otherwise the free is deferred, since
// the menu's own code may still be running.
void TspCustomEdit::FreeContextMenu() { FreeEditContextMenu(FSysPopupMenu, ComponentState().Contains(csDestroying)); }

void TspCustomEdit::ShowContextMenu(LPARAM LParam)
{
    TEditMenuState st;
    st.CanUndo = CanUndo();
    st.HasSelection = SelLength() > 0;
    st.ReadOnly = FSkinReadOnly;
    st.ClipboardHasText = !ClipboardGetText().empty();
    // Select All is off when it would change nothing: the selection starts at 0 and spans the
    // whole text. An empty text counts as that too, as 0 equals 0.
    st.SelectAllEnabled = !(SelStart() == 0 && SelLength() == static_cast<int>(Text().size()));
    ShowEditContextMenu(FSysPopupMenu, this, st, MenuStrings(), LParam);
}

// A case that returns has dealt with the message; one that breaks goes on to the read-only test
// and the inherited handling. The read-only test comes after the switch, so Enter, Escape and the
// context menu still work in a read-only edit.
void TspCustomEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Enter and Escape arrive as characters and go to the form from here.
        TCustomMaskEdit::WndProc(Message);
        if (watch.Gone())
            return;
        Message.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_CHAR:
        if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
            char key = static_cast<char>(Message.WParam);
            // A false answer means the edit must not be touched any more, so the form is not asked
            // either.
            if (!RaiseEvent(this, OnKeyPress, this, key))  // a copy: the handler cannot change the key
                return;
            // The character goes to the form and never to the native edit. Nothing of the edit is
            // read after Perform.
            if (TCustomForm* form = GetParentForm(this))
                form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam);
            Message.Result = 0;
            return;
        }
        break;
    case WM_CONTEXTMENU:
        // An edit with a PopupMenu of its own leaves the request to the inherited handling; the
        // built menu is only for those without one.
        if (!PopupMenu()) {
            ShowContextMenu(Message.LParam);
            Message.Result = 0;
            return;
        }
        break;
    case WM_SKINMENUCOMMAND:
        FreeContextMenu();
        Message.Result = 0;
        return;
    case WM_LBUTTONDOWN:
        // FDown marks a press so that later mouse moves count as dragging a selection, which a
        // transparent edit has to repaint for.
        FDown = true;
        break;
    case WM_LBUTTONUP:
        FDown = false;
        break;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
        // A transparent edit writes its text over what lies under it.
        if (FEditTransparent && !ComponentState().Contains(csDesigning)) {
            // The null brush keeps the native edit from filling behind its text. The text colour
            // has to be set here, because the inherited handling that would do so is skipped.
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ColorToRGB(Font()->Color()));
            Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            return;
        }
        break;
    case WM_ERASEBKGND:
        // What lies under a transparent edit shows through its background.
        if (FEditTransparent && Parent() && !ComponentState().Contains(csDesigning)) {
            TCanvas c;
            c.SetHandle(reinterpret_cast<HDC>(Message.WParam));
            DrawParentBackground(this, &c);
            // The device context belongs to the message, so the canvas lets go of it before its
            // destructor runs.
            c.SetHandle(nullptr);
            Message.Result = 1;
            return;
        }
        break;
    case CM_CANCELMODE:
        // The inherited handling runs first and may free the edit; only after the check is
        // OnEditCancelMode raised, with the control carried in LParam.
        TCustomMaskEdit::WndProc(Message);
        if (watch.Gone())
            return;
        RaiseEvent(this, OnEditCancelMode, reinterpret_cast<TControl*>(Message.LParam));
        return;
    default:
        break;
    }
    if (FSkinReadOnly && IsTextChangingMessage(Message)) {
        Message.Result = 0;
        return;
    }
    // Taken before the inherited call, during which a handler could change FDown.
    const bool dragging = Message.Msg == WM_MOUSEMOVE && FDown;
    TCustomMaskEdit::WndProc(Message);
    if (watch.Gone())
        return;
    // The native edit repaints only its text: a transparent one has what
    // lies under it painted again after anything that may move the text,
    // the caret or the selection.
    if (FEditTransparent && !ComponentState().Contains(csDesigning) && HandleAllocated() &&
        (dragging || RepaintsTransparentEdit(Message.Msg)))
        Invalidate();
}

// ---- TspSkinNumEdit --------------------------------------------------------------

TspSkinNumEdit::TspSkinNumEdit(TComponent* AOwner) : TspCustomEdit(AOwner) {}

// Lets through digits, control characters other than Enter, a minus sign and, with Float, the
// decimal separator. Sign and separator are accepted once each: with "1.5" in the box and "." as
// separator, a second "." is refused.
bool TspSkinNumEdit::AcceptsChar(char32_t Key) const
{
    const char sep = DecimalSeparator;
    const std::string text = const_cast<TspSkinNumEdit*>(this)->Text();
    const bool digit = Key >= '0' && Key <= '9';
    const bool control = Key < 32 && Key != VK_RETURN;
    const bool isSep = Float && Key == static_cast<unsigned char>(sep);
    if (!digit && !control && Key != '-' && !isSep)
        return false;
    // With typing disabled, Backspace and everything from the space up are refused, while other
    // control characters pass, so the copy character (3) still gets through.
    if (!EditorEnabled && (Key >= 32 || Key == VK_BACK))
        return false;
    if (isSep && text.find(sep) != std::string::npos)
        return false;
    if (Key == '-' && text.find('-') != std::string::npos)
        return false;
    return true;
}

void TspSkinNumEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_CHAR:
        // An accepted character goes on to TspCustomEdit, which still applies its read-only test
        // to it.
        if (DropRefusedChar(Message, [this](char32_t Key) { return AcceptsChar(Key); }))
            return;
        break;
    case WM_KEYDOWN:
        // Up and Down are turned into events and never reach the native edit, where they would
        // move the caret.
        if (Message.WParam == VK_UP || Message.WParam == VK_DOWN) {
            const TNotifyEvent& e = Message.WParam == VK_UP ? OnUpClick : OnDownClick;
            RaiseEvent(this, e, this);
            Message.Result = 0;
            return;
        }
        break;
    case WM_MOUSEWHEEL: {
        const TNotifyEvent& e = WheelAway(Message.WParam) ? OnDownClick : OnUpClick;
        RaiseEvent(this, e, this);
        Message.Result = 0;
        return;
    }
    case CM_MOUSEENTER:
        // The inherited handling comes first and may free the control, hence the check before the
        // event is raised.
        TspCustomEdit::WndProc(Message);
        if (watch.Gone())
            return;
        RaiseEvent(this, OnMouseEnter, this);
        return;
    case CM_MOUSELEAVE:
        TspCustomEdit::WndProc(Message);
        if (watch.Gone())
            return;
        RaiseEvent(this, OnMouseLeave, this);
        return;
    default:
        break;
    }
    TspCustomEdit::WndProc(Message);
}

// ---- TspSkinCustomEdit: creation and skin ----------------------------------------

TspSkinCustomEdit::TspSkinCustomEdit(TComponent* AOwner)
    : TspCustomEdit(AOwner), FDefaultFont(std::make_unique<TFont>())
{
    // Height and frame are this class's own business: SetBounds works out the height and
    // PaintFrame draws the border, so native sizing and border are off.
    SetAutoSize(false);
    SetBorderStyle(bsNone);
    // Transparent mode is used for its colour handling: the base answers with a null brush, so the
    // text is written over the background PaintClient has drawn. CreateParams takes the window
    // style itself off again.
    SetEditTransparent(true);
    ControlStyle().Include(csOpaque);
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetHeight(14);
    FDefaultFont->SetColor(clBlack);
    Font()->Assign(FDefaultFont.get());
    // Hooked up only after the default font is filled in, so setting it up does not run the change
    // handler.
    FDefaultFont->OnChange = MakeEvent(this, &TspSkinCustomEdit::OnDefaultFontChange);
    SetHeight(20);
}

TspSkinCustomEdit::~TspSkinCustomEdit()
{
    StopHoverPoll();
}

void TspSkinCustomEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TspCustomEdit::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
    if (AComponent == FImages)
        FImages = nullptr;
}

void TspSkinCustomEdit::ForgetSkin()
{
    // Picture points at a bitmap owned by the skin data and must be dropped with it. FIndex -1
    // switches painting and geometry to the built-in look.
    FIndex = -1;
    Picture = nullptr;
    if (!ComponentState().Contains(csDestroying) && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TspSkinCustomEdit::Loaded()
{
    TspCustomEdit::Loaded();
    // The charset is set before FitToFont, because the height is measured from the font as it then
    // stands.
    if (FSD && FSD->ResourceStrData())
        Font()->SetCharset(FSD->ResourceStrData()->CharSet());
    // A font read after the size left the height of the old font.
    if (!ComponentState().Contains(csDesigning))
        FitToFont();
}

void TspSkinCustomEdit::SetSkinData(TspSkinData* Value)
{
    HoldSkinData(this, FSD, Value);
    // Empty skin data is only held, not applied, and so is skin data set while designing. After
    // filling it, ChangeSkinData has to be called for the edit to take on the new look.
    if (FSD && !FSD->Empty && !ComponentState().Contains(csDesigning))
        ChangeSkinData();
}

// Looks the piece up afresh and copies it into the fields; the methods that depend on the piece
// call it first, so FIndex is current. When no piece is found FIndex is -1 and the other fields
// keep their old values, so they may be read only after FIndex has been tested.
void TspSkinCustomEdit::GetSkinData()
{
    auto* piece = FindPieceOf<TspDataSkinEditControl>(FSD, FSkinDataName, FIndex);
    if (!piece)
        return;
    Picture = SkinPictureAt(*FSD, piece->PictureIndex);
    SkinRect = piece->SkinRect;
    ActiveSkinRect = IsEmptyRect(piece->ActiveSkinRect) ? SkinRect : piece->ActiveSkinRect;
    LOffset = piece->LTPoint.x;
    // ROffset is the width of the right end: in a piece 60 wide with RTPoint.x at 50 it is 10.
    // Those pixels are kept unstretched when the frame is widened, as are the first LOffset pixels
    // on the left.
    ROffset = (SkinRect.right - SkinRect.left) - piece->RTPoint.x;
    ClRect = piece->ClRect;
    FontName = piece->FontName;
    FontStyle = piece->FontStyle;
    FontHeight = piece->FontHeight;
    FontColor = piece->FontColor;
    DisabledFontColor = piece->DisabledFontColor;
    ActiveFontColor = piece->ActiveFontColor;
    ButtonRect = piece->ButtonRect;
    ActiveButtonRect = piece->ActiveButtonRect;
    // A skin without a pressed button picture shows the active one instead.
    DownButtonRect = IsEmptyRect(piece->DownButtonRect) ? ActiveButtonRect : piece->DownButtonRect;
    UnEnabledButtonRect = piece->UnEnabledButtonRect;
    StretchEffect = piece->StretchEffect;
}

// Disabled goes before focus. Without a piece the default font's own colour is used, focused or
// not. The pointer is not looked at here; HoverEnter and HoverLeave set the colour for that.
void TspSkinCustomEdit::ApplyFontColor()
{
    if (!Enabled())
        Font()->SetColor(FIndex == -1 ? clGrayText : DisabledFontColor);
    else if (FIndex == -1)
        Font()->SetColor(FDefaultFont->Color());
    else
        Font()->SetColor(Focused() ? ActiveFontColor : FontColor);
}

// Applies the current piece, or its absence, to the whole control. The order matters: font and
// charset first, since the height is measured from them, then the new window, and the rectangles
// last, since they follow from the final size.
void TspSkinCustomEdit::ChangeSkinData()
{
    GetSkinData();
    if (FIndex == -1) {
        Font()->Assign(FDefaultFont.get());
        // A default size of 0 or less means none is set, and the current size stays.
        if (FDefaultWidth > 0)
            SetWidth(FDefaultWidth);
        if (FDefaultHeight > 0)
            SetHeight(FDefaultHeight);
    } else if (FUseSkinFont) {
        Font()->SetName(FontName);
        Font()->SetStyle(FontStyle);
        Font()->SetHeight(FontHeight);
        // With the skin's font the box takes the height of the piece, as the picture is then not
        // stretched vertically; a piece without height falls back to the computed one.
        const int h = SkinRect.bottom - SkinRect.top;
        SetHeight(h > 0 ? h : CalcEditHeight());
    } else {
        Font()->Assign(FDefaultFont.get());
    }
    // Has to follow the Assign calls above, which bring along the default font's charset.
    Font()->SetCharset(SkinCharset(FSD, FDefaultFont.get()));
    // The insets of the client area come from the piece, and the new window asks for them again
    // through WM_NCCALCSIZE.
    if (HandleAllocated())
        RecreateWnd();
    ApplyFontColor();
    if (!FUseSkinFont)
        SetBounds(Left(), Top(), Width(), Height());
    CalcRects();
    if (FImages)
        CalcImageRects();
    Invalidate();
}

// ---- properties ------------------------------------------------------------------

void TspSkinCustomEdit::SetButtonMode(bool Value)
{
    FButtonMode = Value;
    // Switching the mode in the designer also picks the matching piece name. While loading this is
    // left alone, so a stored name is not overwritten.
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading))
        FSkinDataName = Value ? "buttonedit" : "edit";
    CalcRects();
    // The button takes its room from the client area, which the new window works out again.
    RecreateWnd();
}

void TspSkinCustomEdit::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    if (FIndex == -1)
        Invalidate();
}

void TspSkinCustomEdit::OnDefaultFontChange(TObject*)
{
    // Refreshes FIndex first: the default font is shown only when the skin has no piece for the
    // edit.
    GetSkinData();
    if (FIndex == -1)
        Font()->Assign(FDefaultFont.get());
}

void TspSkinCustomEdit::SetDefaultWidth(int Value)
{
    FDefaultWidth = Value;
    GetSkinData();
    if (FIndex == -1 && Value > 0)
        SetWidth(Value);
}

void TspSkinCustomEdit::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    GetSkinData();
    // The given height is used as it is only in the built-in look with FUseSkinFont on; otherwise
    // SetBounds decides the height.
    if (FIndex == -1 && Value > 0 && FUseSkinFont)
        SetHeight(Value);
    else
        SetBounds(Left(), Top(), Width(), Height());
}

void TspSkinCustomEdit::SetAlphaBlend(bool Value)
{
    if (FAlphaBlend == Value)
        return;
    FAlphaBlend = Value;
    Invalidate();
}

void TspSkinCustomEdit::SetAlphaBlendValue(std::uint8_t Value)
{
    FAlphaBlendValue = Value;
    if (FAlphaBlend)
        Invalidate();
}

void TspSkinCustomEdit::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    SetComponentReference(this, FImages, Value);
    // Image slots and text area depend on the width of the list's images, so they are worked out
    // before the repaint.
    CalcImageRects();
    GetSkinData();
    // Image height counts in CalcEditHeight, so the bounds are gone through again, except where
    // the piece with its own font fixes the height.
    if (!(FIndex != -1 && FUseSkinFont))
        SetBounds(Left(), Top(), Width(), Height());
    Invalidate();
}

void TspSkinCustomEdit::SetButtonImageIndex(int Value)
{
    if (FButtonImageIndex == Value)
        return;
    FButtonImageIndex = Value;
    Invalidate();
}

void TspSkinCustomEdit::SetLeftImageIndex(int Value)
{
    FLeftImageIndex = Value;
    // An index below 0 takes the image's slot away and gives its room back to the text, so the
    // geometry changes along with the picture.
    CalcImageRects();
    Invalidate();
}

void TspSkinCustomEdit::SetRightImageIndex(int Value)
{
    FRightImageIndex = Value;
    CalcImageRects();
    Invalidate();
}

// ---- window ----------------------------------------------------------------------

void TspSkinCustomEdit::CreateParams(TCreateParams& Params)
{
    TspCustomEdit::CreateParams(Params);
    // The edit draws its own background: no transparent style, no border.
    Params.ExStyle &= ~static_cast<DWORD>(WS_EX_TRANSPARENT | WS_EX_CLIENTEDGE);
    Params.Style &= ~static_cast<DWORD>(WS_BORDER);
    Params.Style |= WS_CLIPCHILDREN;  // an embedded up-down keeps its pixels
}

void TspSkinCustomEdit::CreateWnd()
{
    TspCustomEdit::CreateWnd();
    // A left margin of 2 and a right one of 0. Margins and text area belong to the window, so
    // every newly created one has to be told again.
    SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 0));
    CalcRects();
    UpdateTextArea();
}

void TspSkinCustomEdit::FontChanged()
{
    TspCustomEdit::FontChanged();
    // Sent again because the native edit may set margins of its own when it gets a new font.
    if (HandleAllocated())
        SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 0));
    // While loading, the size may not have been read yet; Loaded does the fitting afterwards.
    if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading))
        return;
    FitToFont();
}

void TspSkinCustomEdit::FitToFont()
{
    GetSkinData();
    // The bounds are passed unchanged on purpose: in the built-in look SetBounds puts the computed
    // height in place of the given one unless the alignment rules the height.
    if (!FUseSkinFont || FIndex == -1)
        SetBounds(Left(), Top(), Width(), Height());
    UpdateTextArea();
}

// ---- geometry --------------------------------------------------------------------

void TspSkinCustomEdit::CalcRects()
{
    // Both rectangles are in window coordinates, counted from the frame's corner and not from the
    // client area.
    GetSkinData();
    const int w = Width(), h = Height();
    if (FIndex == -1) {
        if (FButtonMode) {
            // The button is a square as wide as the box is high. A box of 120 by 20 gets the
            // button at (100,0,120,20) and the text at (2,2,98,18), the same client area
            // WM_NCCALCSIZE cuts out.
            FButtonRect = TRect(w - h, 0, w, h);
            FEditRect = TRect(2, 2, FButtonRect.left - 2, h - 2);
        } else {
            FButtonRect = TRect();
            FEditRect = TRect(2, 2, w - 2, h - 2);
        }
    } else {
        const int sw = SkinRect.right - SkinRect.left, sh = SkinRect.bottom - SkinRect.top;
        // dw is how much wider the box is than its piece. With a piece 60 wide, a box of 100 and
        // ClRect from 4 to 50, dw is 40 and the text runs from 4 to 90.
        const int dw = w - sw;
        FEditRect = TRect(ClRect.left, ClRect.top, ClRect.right + dw, ClRect.bottom);
        FButtonRect = ButtonRect;
        // A button within the right end moves along with that end; one further left stays where
        // the piece has it.
        if (ButtonRect.left >= sw - ROffset)
            FButtonRect = TRect(ButtonRect.left + dw, ButtonRect.top, ButtonRect.right + dw, ButtonRect.bottom);
        // Without the skin's font the box may be higher or lower than the piece, and the bottom
        // edges follow the difference.
        if (!FUseSkinFont) {
            FEditRect.bottom += h - sh;
            FButtonRect.bottom += h - sh;
        }
    }
    if (!FButtonMode)
        FButtonRect = TRect();
    // A box too small for its insets would give edges in the wrong order; they are pulled together
    // to an empty rectangle.
    FEditRect.right = std::max(FEditRect.right, FEditRect.left);
    FEditRect.bottom = std::max(FEditRect.bottom, FEditRect.top);
}

void TspSkinCustomEdit::CalcImageRects()
{
    // The slots are in client coordinates and span the full height. With a client 100 wide and
    // images of 16, the left one is 0 to 16 and the right one 84 to 100; a client narrower than an
    // image limits the slot.
    LeftButton.R = TRect();
    RightButton.R = TRect();
    if (FImages) {
        const int cw = ClientWidth(), ch = ClientHeight();
        if (FLeftImageIndex >= 0)
            LeftButton.R = TRect(0, 0, std::min(FImages->Width(), cw), ch);
        if (FRightImageIndex >= 0)
            RightButton.R = TRect(std::max(0, cw - FImages->Width()), 0, cw, ch);
    }
    // The text area follows the box's size, images or not: a grown box
    // shows more of its text.
    UpdateTextArea();
}

TRect TspSkinCustomEdit::TextArea() const
{
    // An image takes its width and a gap of 2 from its side: 100 wide with images of 16 at both
    // ends leaves 18 to 82.
    TRect r(0, 0, const_cast<TspSkinCustomEdit*>(this)->ClientWidth(),
            const_cast<TspSkinCustomEdit*>(this)->ClientHeight());
    if (FImages && FLeftImageIndex >= 0)
        r.left += FImages->Width() + 2;
    if (FImages && FRightImageIndex >= 0)
        r.right -= FImages->Width() + 2;
    r.right = std::max(r.right, r.left);
    return r;
}

void TspSkinCustomEdit::UpdateTextArea()
{
    // Nothing is lost without a window: CreateWnd calls this again once there is one. The message
    // itself does not repaint, so callers invalidate where needed.
    if (!HandleAllocated())
        return;
    RECT r = TextArea();
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

// In the built-in look a text height of 14 gives max(16, 0) + 4 = 20, and with an image 24 high,
// 28. With a piece 22 high and a client of 16 in it, the text's 14 get the margin of 6, which
// makes 20.
int TspSkinCustomEdit::CalcEditHeight()
{
    const int th = FontTextHeight(Font());
    const int ih = FImages ? FImages->Height() : 0;
    GetSkinData();
    if (FIndex == -1)
        // A taller image widens the text line; the 2-pixel rings stay around it.
        return std::max(th + 2, ih) + 4;
    // A piece whose client is taller than the piece itself adds no margin.
    return std::max(th, ih) + std::max(0, (SkinRect.bottom - SkinRect.top) - (ClRect.bottom - ClRect.top));
}

void TspSkinCustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    GetSkinData();
    const TAlign a = Align();
    // The built-in look sets its own height whatever was asked for, except under alignments where
    // the parent stretches the box vertically.
    if (FIndex == -1 && a != alClient && a != alLeft && a != alRight) {
        AHeight = CalcEditHeight();
    } else if (FIndex != -1 && (AWidth != Width() || AHeight != Height())) {
        const int sh = SkinRect.bottom - SkinRect.top;
        AHeight = FUseSkinFont && sh > 0 ? sh : CalcEditHeight();
    }
    // In a tool bar that adjusts its controls the box is centred vertically: a height of 20 in a
    // client from 0 to 30 gives a top of 5. This has to follow the height choice above.
    if (a != alNone)
        if (auto* bar = dynamic_cast<TspSkinToolBar*>(Parent()))
            if (bar->AdjustControls()) {
                const TRect r = bar->GetSkinClientRect();
                ATop = r.top + ((r.bottom - r.top) - AHeight) / 2;
            }
    TspCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    CalcRects();
    if (HandleAllocated()) {
        CalcImageRects();
        // Moves and sizes nothing; SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so
        // the client area is cut from the new size.
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Invalidate();
    }
}

// ---- painting --------------------------------------------------------------------

void TspSkinCustomEdit::SetParentImage()
{
    // ParentImage is set only while PaintFrameImage blends; at other times this does nothing.
    if (ParentImage)
        DrawParentBackground(this, ParentImage->Canvas());
}

// Paints the button into the frame image in one of three ways: the flat look without a piece, a
// part of the edit's own picture with the skin's font, or a separate button piece stretched to the
// height otherwise.
void TspSkinCustomEdit::DrawButton(TCanvas* C)
{
    if (!FButtonMode || IsEmptyRect(FButtonRect))
        return;
    const bool hotDown = FButtonDown && FButtonActive;
    if (FIndex == -1) {
        DrawFlatButton(C, FButtonRect, FButtonDown, FButtonActive);
    } else if (FUseSkinFont) {
        TRect part;
        if (!Enabled() && !IsEmptyRect(UnEnabledButtonRect))
            part = UnEnabledButtonRect;
        else if (hotDown)
            part = DownButtonRect;
        else if (FButtonActive)
            part = ActiveButtonRect;
        // At rest part stays empty and nothing is copied, because the frame picture already shows
        // the button in its normal state.
        if (Picture && !IsEmptyRect(part))
            C->CopyRect(FButtonRect, Picture->Canvas(), part);
    } else if (auto* piece = FindButtonPiece(FSD, {"editbutton", "combobutton", "resizebutton"})) {
        TColor glyph = 0;
        DrawButtonPiece(*FSD, *piece, C, FButtonRect, FButtonDown, FButtonActive, Enabled(), glyph);
    }
    if (FImages && FButtonImageIndex >= 0 && FButtonImageIndex < FImages->Count()) {
        // The image is centred: a button from 100 to 120 with an image of 16 puts it at 102.
        const int x = FButtonRect.left + (FButtonRect.right - FButtonRect.left - FImages->Width()) / 2;
        const int y = FButtonRect.top + (FButtonRect.bottom - FButtonRect.top - FImages->Height()) / 2;
        FImages->Draw(C, x, y, FButtonImageIndex, Enabled());
    }
}

// Draws the whole window's look into B, the client area included; PaintFrame later leaves that
// area out. The face colour goes on first, so B is filled even when the skin has no picture.
void TspSkinCustomEdit::PaintFrameImage(TBitmap* B)
{
    const int w = Width(), h = Height();
    B->SetSize(w, h);
    B->Canvas()->Brush()->SetColor(clBtnFace);
    B->Canvas()->FillRect(TRect(0, 0, w, h));
    GetSkinData();
    CalcRects();
    if (FIndex == -1) {
        // The built-in border stops at the button, which draws a frame of its own.
        const int right = FButtonMode ? FButtonRect.left : w;
        TCanvas* c = B->Canvas();
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(TRect(0, 0, right, h));
        c->Brush()->SetColor(clBtnFace);
        c->FrameRect(TRect(1, 1, right - 1, h - 1));
    } else if (Picture && FUseSkinFont) {
        const TRect part = FMouseIn || Focused() ? ActiveSkinRect : SkinRect;
        TBitmap strip;
        // The ends of LOffset and ROffset pixels keep their width and what lies between them fills
        // the rest of w.
        CreateHSkinImage(LOffset, ROffset, &strip, Picture, part, w, h, StretchEffect);
        B->Canvas()->Draw(0, 0, &strip);
    } else if (Picture) {
        CreateStretchImage(B, Picture, SkinRect, ClRect, false);
    }
    // Drawn before the blending, so the button becomes as translucent as the frame.
    DrawButton(B->Canvas());
    if (FAlphaBlend) {
        TBitmap parent;
        parent.SetSize(w, h);
        ParentImage = &parent;
        SetParentImage();
        BlendWithUnder(*B, parent.Canvas(), TRect(0, 0, w, h), FAlphaBlendValue);
        // The bitmap is local to this block, so the pointer to it must not stay behind.
        ParentImage = nullptr;
    }
}

void TspSkinCustomEdit::PaintFrame()
{
    if (!HandleAllocated() || Width() <= 0 || Height() <= 0)
        return;
    TBitmap B;
    PaintFrameImage(&B);
    // The window's context covers the frame as well, with its origin at the window's corner, which
    // suits the rectangles of CalcRects. It is fetched only after the image is complete.
    HDC dc = GetWindowDC(Handle());
    if (!dc)
        return;
    // Cuts the text area out, so that repainting the frame does not wipe the text. PaintFrameImage
    // has just brought FEditRect up to date.
    ExcludeClipRect(dc, FEditRect.left, FEditRect.top, FEditRect.right, FEditRect.bottom);
    BitBlt(dc, 0, 0, Width(), Height(), B.Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(Handle(), dc);
}

// Draws background, end images and text in that order into C; WM_ERASEBKGND calls it with a buffer
// bitmap.
void TspSkinCustomEdit::PaintClient(TCanvas* C)
{
    const int cw = ClientWidth(), ch = ClientHeight();
    if (cw <= 0 || ch <= 0)
        return;
    GetSkinData();
    // Background.
    TBitmap bg;
    bg.SetSize(cw, ch);
    bg.Canvas()->Brush()->SetColor(FIndex == -1 ? FDefaultColor : clWindow);
    bg.Canvas()->FillRect(TRect(0, 0, cw, ch));
    if (FIndex != -1 && Picture) {
        const TRect part = FMouseIn || Focused() ? ActiveSkinRect : SkinRect;
        const int sw = SkinRect.right - SkinRect.left;
        // The part of the picture that lies under the client area, so that it joins up with the
        // frame drawn around it.
        const TRect client(part.left + ClRect.left, part.top + ClRect.top, part.left + ClRect.right,
                           part.top + ClRect.bottom);
        if (!IsEmptyRect(client)) {
            TBitmap strip;
            // The frame already shows part of each end, so only the remainder counts here. With
            // LOffset 10 and ClRect starting at 4, 6 pixels are left; an end wholly within the
            // frame gives 0.
            CreateHSkinImage(std::max(0, LOffset - ClRect.left), std::max(0, ClRect.right - (sw - ROffset)), &strip,
                             Picture, client, cw, ch, StretchEffect);
            if (FUseSkinFont)
                bg.Canvas()->Draw(0, 0, &strip);
            else
                bg.Canvas()->StretchDraw(TRect(0, 0, cw, ch), &strip);
        }
    }
    if (FAlphaBlend) {
        TBitmap parent;
        parent.SetSize(Width(), Height());
        DrawParentBackground(this, parent.Canvas());
        // The parent's picture is in window coordinates and bg in client ones, hence the shift by
        // FEditRect's corner.
        BlendWithUnder(bg, parent.Canvas(), TRect(FEditRect.left, FEditRect.top, FEditRect.left + cw, FEditRect.top + ch),
                       FAlphaBlendValue);
    }
    C->Draw(0, 0, &bg);
    // End images.
    auto drawImage = [&](const TspCBButtonX& b, int index, int hot, int down) {
        if (!FImages || index < 0 || IsEmptyRect(b.R))
            return;
        int i = index;
        // The pressed image needs the button down and the pointer still on it. An unset or too
        // large pressed index falls back to the hot image, and that one to the normal image.
        if (b.Down && b.MouseIn && down >= 0 && down < FImages->Count())
            i = down;
        else if (b.MouseIn && hot >= 0 && hot < FImages->Count())
            i = hot;
        if (i >= FImages->Count())
            return;
        // Centred vertically, but an image higher than the slot starts at the top and not above
        // it.
        const int y = std::max<int>(b.R.top, b.R.top + (b.R.bottom - b.R.top) / 2 - FImages->Height() / 2);
        FImages->Draw(C, b.R.left, y, i, Enabled());
    };
    drawImage(LeftButton, FLeftImageIndex, LeftImageHotIndex, LeftImageDownIndex);
    drawImage(RightButton, FRightImageIndex, RightImageHotIndex, RightImageDownIndex);
    // Text.
    if (Enabled()) {
        // The native edit draws text, selection and caret position itself, into the context passed
        // in WParam instead of one from BeginPaint.
        TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(C->Handle()), 0, 0};
        DefaultHandler(m);
        return;
    }
    // Disabled text is drawn here and not by the native edit, so that it gets the skin's disabled
    // colour, or grey in the built-in look.
    TFont f;
    if (FIndex != -1 && FUseSkinFont) {
        f.SetName(FontName);
        f.SetHeight(FontHeight);
        f.SetStyle(FontStyle);
        f.SetColor(DisabledFontColor);
    } else {
        f.Assign(FDefaultFont.get());
        f.SetColor(FIndex == -1 ? clGrayText : DisabledFontColor);
    }
    f.SetCharset(SkinCharset(FSD, FDefaultFont.get()));
    C->Font()->Assign(&f);
    C->Brush()->SetStyle(bsClear);
    std::string text = Text();
    if (PasswordChar() != 0) {
        std::string shown;
        // One mask character for each character and not for each byte, so a letter of two UTF-8
        // bytes shows as one.
        for (std::size_t pos = 0; pos < text.size();) {
            UTF8NextChar(text, pos);
            UTF8AppendChar(shown, PasswordChar());
        }
        text = shown;
    }
    const int tw = C->TextWidth(text);
    const TRect area = TextArea();
    // With the area from 0 to 100 and text 30 wide, x is 2 when left-aligned, 69 when
    // right-aligned and 35 when centred.
    int x = area.left + 2;
    if (Alignment() == taRightJustify)
        x = area.right - tw - 1;
    else if (Alignment() == taCenter)
        x = area.left + (area.right - area.left) / 2 - tw / 2;
    C->TextOut(x, 0, text);
}

void TspSkinCustomEdit::Invalidate()
{
    if (!HandleAllocated()) {
        TspCustomEdit::Invalidate();
        return;
    }
    // RDW_ERASE is essential, because the client area is drawn during WM_ERASEBKGND, and RDW_FRAME
    // brings the WM_NCPAINT for the border. The parent is left alone, unlike in the base class,
    // since this edit draws its own background.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

// ---- hover -----------------------------------------------------------------------

bool TspSkinCustomEdit::HasHoverLook() const
{
    // Decides whether HoverEnter starts the timer. A button or images have hover states of their
    // own; otherwise only a piece whose active picture or font colour differs needs one.
    if (FButtonMode || FImages)
        return true;
    if (FIndex == -1)
        return false;
    return !RectsEqual(ActiveSkinRect, SkinRect) || FontColor != ActiveFontColor;
}

void TspSkinCustomEdit::HoverEnter()
{
    FMouseIn = true;
    GetSkinData();
    // A focused edit already has the active look, so nothing changes for it.
    if (FIndex != -1 && !Focused()) {
        Font()->SetColor(ActiveFontColor);
        CalcImageRects();
        Invalidate();
    }
    // OnMouseEnter may free the edit.
    if (!RaiseEvent(this, OnMouseEnter, this))
        return;
    if (HasHoverLook() && HandleAllocated()) {
        SetTimer(Handle(), kHoverTimer, kHoverPollMs, nullptr);
        FPolling = true;
    }
}

void TspSkinCustomEdit::StopHoverPoll()
{
    // FPolling tells whether a timer was started, so this can be called again without one running.
    if (FPolling && HandleAllocated())
        KillTimer(Handle(), kHoverTimer);
    FPolling = false;
}

void TspSkinCustomEdit::HoverLeave()
{
    StopHoverPoll();
    FMouseIn = false;
    if (FIndex != -1 && !Focused()) {
        Font()->SetColor(FontColor);
        CalcImageRects();
        Invalidate();
    }
    // A press on the button is forgotten once the pointer has left the window, so a later release
    // does not count as a click.
    if (FButtonDown || FButtonActive) {
        FButtonDown = false;
        FButtonActive = false;
        PaintFrame();
    }
    if (LeftButton.MouseIn || RightButton.MouseIn || LeftButton.Down || RightButton.Down) {
        LeftButton.MouseIn = RightButton.MouseIn = false;
        LeftButton.Down = RightButton.Down = false;
        Invalidate();
    }
    // Raised last, since nothing of the edit is touched after the handler has run.
    RaiseEvent(this, OnMouseLeave, this);
}

// ---- messages --------------------------------------------------------------------

void TspSkinCustomEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    const bool designing = ComponentState().Contains(csDesigning);
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        // With WParam set, LParam points to a structure whose first rectangle is the proposed
        // window; otherwise it is the rectangle itself. Either is shrunk in place to the client
        // area.
        RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                 : reinterpret_cast<RECT*>(Message.LParam);
        if (r) {
            GetSkinData();
            if (FIndex == -1) {
                const int h = r->bottom - r->top;
                r->left += 2;
                r->top += 2;
                r->bottom -= 2;
                // Leaves room for the square button plus the ring of 2: a window of 120 by 20
                // loses 22 on the right, which ends the client at 98.
                r->right -= FButtonMode ? h + 2 : 2;
            } else {
                r->left += ClRect.left;
                r->top += ClRect.top;
                // The distance from ClRect to the piece's right edge stays fixed however wide the
                // box is: a piece 60 wide with ClRect ending at 56 takes 4.
                r->right -= (SkinRect.right - SkinRect.left) - ClRect.right;
                r->bottom -= (SkinRect.bottom - SkinRect.top) - ClRect.bottom;
            }
            r->right = std::max(r->right, r->left);
            r->bottom = std::max(r->bottom, r->top);
        }
        Message.Result = 0;
        return;
    }
    case WM_NCPAINT:
        PaintFrame();
        Message.Result = 0;
        return;
    case WM_ERASEBKGND:
        if (!designing) {
            const int cw = ClientWidth(), ch = ClientHeight();
            // FPainting stops a nested call: PaintClient has the native edit paint its text, which
            // can ask for the background again.
            if (cw > 0 && ch > 0 && !FPainting) {
                FPainting = true;
                TBitmap B;
                B.SetSize(cw, ch);
                PaintClient(B.Canvas());
                // The finished picture goes to the screen in one copy, so no half-drawn state is
                // seen.
                BitBlt(reinterpret_cast<HDC>(Message.WParam), 0, 0, cw, ch, B.Canvas()->Handle(), 0, 0, SRCCOPY);
                FPainting = false;
            }
            Message.Result = 1;
            return;
        }
        break;
    case WM_PAINT:
        if (!designing) {
            // Everything was drawn while the background was erased.
            PAINTSTRUCT ps;
            // BeginPaint sends the pending WM_ERASEBKGND, which does the drawing, and the pair
            // marks the window as painted; without it WM_PAINT would keep coming.
            BeginPaint(Handle(), &ps);
            EndPaint(Handle(), &ps);
            Message.Result = 0;
            return;
        }
        break;
    case WM_NCHITTEST: {
        if (designing)
            break;
        // The hit test comes for frame and client positions alike, so hovering starts here and
        // covers the button in the frame as well.
        if (!FMouseIn) {
            HoverEnter();
            if (watch.Gone())
                return;
        }
        const TPoint sp(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        const TPoint cp = ScreenToClient(sp);
        if (FImages) {
            const bool inLeft = FLeftImageIndex >= 0 && PtIn(LeftButton.R, cp.x, cp.y);
            const bool inRight = FRightImageIndex >= 0 && PtIn(RightButton.R, cp.x, cp.y);
            // Repaints only when the pointer crosses the edge of an image, since this message
            // comes with each mouse move.
            if (inLeft != LeftButton.MouseIn || inRight != RightButton.MouseIn) {
                LeftButton.MouseIn = inLeft;
                RightButton.MouseIn = inRight;
                Invalidate();
            }
            if (inLeft) {
                // A code outside the client makes the system send the WM_NCLBUTTON messages for
                // the images, so the native edit does not take the press as placing the caret.
                Message.Result = kHitLeftImage;
                return;
            }
            if (inRight) {
                Message.Result = kHitRightImage;
                return;
            }
        }
        if (FButtonMode) {
            RECT wr;
            GetWindowRect(Handle(), &wr);
            // The button lies outside the client area, so the test uses window coordinates, as
            // CalcRects does.
            const int x = sp.x - wr.left, y = sp.y - wr.top;
            if (PtIn(FButtonRect, x, y)) {
                Message.Result = kHitButton;
                return;
            }
            if (!PtIn(FEditRect, x, y)) {
                Message.Result = kHitFrame;
                return;
            }
        }
        break;
    }
    case WM_TIMER:
        if (Message.WParam == kHoverTimer) {
            POINT p;
            GetCursorPos(&p);
            // A child window lying over the edit, such as an embedded up-down, also counts as
            // having left.
            if (WindowFromPoint(p) != Handle())
                HoverLeave();
            Message.Result = 0;
            return;
        }
        break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (Message.WParam == static_cast<WPARAM>(kHitLeftImage) ||
            Message.WParam == static_cast<WPARAM>(kHitRightImage)) {
            (Message.WParam == static_cast<WPARAM>(kHitLeftImage) ? LeftButton : RightButton).Down = true;
            // The focus's OnEnter may free the edit.
            if (CanFocus())
                SetFocus();
            if (watch.Gone())
                return;
            // Shows the pressed image; reached only if the edit has outlived the focus change.
            Invalidate();
            Message.Result = 0;
            return;
        }
        if (Message.WParam == static_cast<WPARAM>(kHitButton) && FButtonMode) {
            // The button only shows as pressed here; the focus and the click wait for the release.
            FButtonDown = true;
            FButtonActive = true;
            PaintFrame();
            Message.Result = 0;
            return;
        }
        if (Message.WParam == static_cast<WPARAM>(kHitFrame)) {
            // Swallowed, because the system would take the frame's code for a press on a vertical
            // scroll bar.
            Message.Result = 0;
            return;
        }
        break;
    case WM_NCLBUTTONUP:
        if (Message.WParam == static_cast<WPARAM>(kHitLeftImage) && LeftButton.Down) {
            // The press is cleared and repainted before the event, since the handler may free the
            // edit; after it only the message is written.
            LeftButton.Down = false;
            Invalidate();
            RaiseEvent(this, OnLeftButtonClick, this);
            Message.Result = 0;
            return;
        }
        if (Message.WParam == static_cast<WPARAM>(kHitRightImage) && RightButton.Down) {
            RightButton.Down = false;
            Invalidate();
            RaiseEvent(this, OnRightButtonClick, this);
            Message.Result = 0;
            return;
        }
        if (Message.WParam == static_cast<WPARAM>(kHitButton) && FButtonMode) {
            // Remembered before it is cleared: only a release that follows a press on the button
            // counts as a click.
            const bool wasDown = FButtonDown;
            FButtonDown = false;
            PaintFrame();
            if (wasDown) {
                // The focus's OnEnter may free the edit.
                if (CanFocus())
                    SetFocus();
                if (watch.Gone())
                    return;
                ButtonClicked();
            }
            Message.Result = 0;
            return;
        }
        break;
    case WM_NCMOUSEMOVE:
        if (FButtonMode) {
            const bool over = Message.WParam == static_cast<WPARAM>(kHitButton);
            if (over != FButtonActive) {
                FButtonActive = over;
                PaintFrame();
                Invalidate();
            }
            if (over) {
                // Kept from the default handling, which would treat the button's code as part of a
                // scroll bar.
                Message.Result = 0;
                return;
            }
        }
        break;
    case WM_MOUSEMOVE:
        // A move within the client area means the pointer is off the button, so its active look is
        // taken back.
        if (FButtonActive) {
            FButtonActive = false;
            PaintFrame();
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TspCustomEdit::WndProc(Message);
        if (watch.Gone())
            return;
        GetSkinData();
        // With the pointer inside, the active colour is already set and stays when the focus goes;
        // HoverLeave puts the normal one back.
        if (FIndex != -1 && !FMouseIn)
            Font()->SetColor(Message.Msg == WM_SETFOCUS ? ActiveFontColor : FontColor);
        CalcImageRects();
        Invalidate();
        return;
    case CM_ENABLEDCHANGED:
        TspCustomEdit::WndProc(Message);
        if (watch.Gone())
            return;
        GetSkinData();
        ApplyFontColor();
        Invalidate();
        return;
    case WM_DESTROY:
        // Done while the window still exists, so its timer can be killed. With FMouseIn cleared,
        // the next hit test starts the hover anew, also in a window made by RecreateWnd.
        StopHoverPoll();
        FMouseIn = false;
        break;
    default:
        break;
    }
    TspCustomEdit::WndProc(Message);
}

void RegisterSkinEditsClasses() { RegisterClasses<TspSkinNumEdit, TspSkinEdit, TspSkinMaskEdit>(); }
