/*
 * Shows a popup grid of pictures, with full-width buttons and headings between them, and reports
 * the user's choice through the menu component's events. The component makes a new window for each
 * popup; the window lays out its items, sizes itself to the skin's picture or to a plain border,
 * then takes the mouse capture and an application message hook. Mouse and keys both move
 * MouseInItem, and a choice writes ItemIndex before the window hides. Closing runs from the
 * window's Hide to the component's CloseUp, which retires the window first and only then raises
 * events. Handlers may free the menu, so nothing of it is read after one that did.
 */
#include "skin/forms/SkinImagesMenu.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextLayout.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/core/SkinTextObjects.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

int W(const TRect& R) { return R.right - R.left; }
int H(const TRect& R) { return R.bottom - R.top; }

// The messages that close an open images menu wherever they are taken.
bool ClosesImagesMenu(UINT Msg)
{
    // Left presses are not in this list: the window holds the mouse capture, so they reach its
    // WndProc, which decides between closing and pressing an item.
    switch (Msg) {
    case WM_MOVE: case WM_SIZE: case WM_ACTIVATE: case WM_KILLFOCUS: case WM_CANCELMODE: case WM_MOUSEACTIVATE:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_SYSKEYDOWN: case WM_SYSCHAR:
    case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_PARENTNOTIFY:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- items ------------------------------------------------------------------------------------

void TspImagesMenuItem::Assign(TPersistent* Source)
{
    // A source of another class goes to the base class, which deals with the mismatch.
    if (auto* s = dynamic_cast<TspImagesMenuItem*>(Source)) {
        ImageIndex = s->ImageIndex;
        Caption = s->Caption;
        Button = s->Button;
        Hint = s->Hint;
        return;
    }
    TCollectionItem::Assign(Source);
}

void TspImagesMenuItem::DeclarePublished(TPublisher<TspImagesMenuItem>& P)
{
    P.Property("ImageIndex", &TspImagesMenuItem::ImageIndex);
    P.Property("Caption", &TspImagesMenuItem::Caption);
    P.Property("Hint", &TspImagesMenuItem::Hint);
    P.Property("Button", &TspImagesMenuItem::Button);
    P.Property("Header", &TspImagesMenuItem::Header);
    P.Property("OnClick", &TspImagesMenuItem::OnClick);
}

// The base gets a factory for TspImagesMenuItem, so items the collection makes itself have the
// right type. FMenu is a plain back pointer to the menu that owns this collection.
TspImagesMenuItems::TspImagesMenuItems(TspSkinImagesMenu* AImagesMenu)
    : TCollection(&MakeCollectionItem<TspImagesMenuItem>), FMenu(AImagesMenu)
{
}

TPersistent* TspImagesMenuItems::GetOwner() const { return FMenu; }

// ---- the window -------------------------------------------------------------------------------

TspSkinImagesMenuPopupWindow::TspSkinImagesMenuPopupWindow(TspSkinImagesMenu* AMenu)
    : TCustomControl(nullptr), ImagesMenu(AMenu)
{
    // Created hidden and with no owner: Show makes it visible once it is sized and placed, and the
    // menu component is responsible for getting rid of it.
    SetVisible(false);
}

// Hide normally removes the hook already. This covers a window destroyed while still open, whose
// hook would otherwise be called on a freed object.
TspSkinImagesMenuPopupWindow::~TspSkinImagesMenuPopupWindow() { RemoveAppMessageHook(this); }

// When the held skin data is removed, the window drops everything it took from it and can stay
// open in the plain look.
void TspSkinImagesMenuPopupWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
}

void TspSkinImagesMenuPopupWindow::ForgetSkin()
{
    // The pictures belong to the skin data, so the pointers go together with it. FSkinSupport
    // turns false as well, because painting reads FSD->PopupWindow whenever it is true.
    FSD = nullptr;
    FSkinSupport = false;
    WindowPicture = MaskPicture = nullptr;
    // A window being destroyed, or one without a handle, has no shape to reset and nothing to
    // repaint.
    if (ComponentState().Contains(csDestroying) || !HandleAllocated())
        return;
    // The shape came from the skin's mask: the built-in look is a rectangle.
    SetWindowRgn(Handle(), nullptr, false);
    Invalidate();
}

// A parentless popup is not clipped to the form and may reach past its edges. The tool window
// style keeps it off the taskbar, and the class style adds the system's drop shadow.
void TspSkinImagesMenuPopupWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
    Params.WndParent = nullptr;
}

// An index out of range, such as -1 for no hot item, counts as not a header.
bool TspSkinImagesMenuPopupWindow::IsHeader(int Index) const
{
    return Index >= 0 && Index < ImagesMenu->ImagesItems()->Count() && ImagesMenu->ImagesItems()->Items(Index)->Header;
}

// Places the items in reading order: pictures fill the columns from the left, while each button or
// header takes a row of its own at full width. The origin depends on FSkinSupport, so CalcSize
// settles that first.
void TspSkinImagesMenuPopupWindow::CalcItemRects()
{
    TCustomImageList* il = ImagesMenu->Images();
    const int IW = il->Width(), IH = il->Height();
    // A cell is the picture plus 5 pixels on each side. With 16 pixel pictures and 3 columns a
    // cell is 26 wide and the grid 78.
    const int GW = ImagesMenu->ColumnsCount() * (IW + 10);
    int left = 5, top = 5;
    if (FSkinSupport) {
        left = FSD->PopupWindow->ItemsRect.left;
        top = FSD->PopupWindow->ItemsRect.top;
    }
    auto* label = ControlPiece<TspDataSkinLabelControl>(FSD, "label");
    int x = left, y = top;
    TspImagesMenuItems* items = ImagesMenu->ImagesItems();
    for (int i = 0; i < items->Count(); ++i) {
        TspImagesMenuItem* it = items->Items(i);
        if (it->Button || it->Header) {
            // A row begun by pictures is ended first. If the last picture filled its row, x is
            // already back at the left and no empty row appears.
            if (x != left) {
                x = left;
                y += IH + 11;
            }
            // A header takes the height of the skin's label piece when there is one, else the
            // height of a picture cell. The step to the next row is one pixel more, which leaves a
            // gap.
            const int h = (it->Header && label && H(label->SkinRect) > 0) ? H(label->SkinRect) : IH + 10;
            it->ItemRect = TRect(left, y, left + GW, y + h);
            y += (it->Header && label && H(label->SkinRect) > 0) ? h + 1 : IH + 11;
            continue;
        }
        it->ItemRect = TRect(x, y, x + IW + 10, y + IH + 10);
        // Asks whether another cell fits after this one. With left 5, cells of 26 and a grid of 78
        // the limit is 83: from x 5 the next cell would end at 57, from 31 at 83, from 57 at 109,
        // so the third cell wraps.
        if (x + 2 * (IW + 10) <= left + GW) {
            x += IW + 10;
        } else {
            x = left;
            y += IH + 11;
        }
    }
}

// Works out the look, the item rectangles, the window size and the stretched skin points, in that
// order. Paint and the hit tests use these results and do not compute them again.
void TspSkinImagesMenuPopupWindow::CalcSize()
{
    HoldSkinData(this, FSD, ImagesMenu->SkinData());
    TspSkinData* sd = FSD;
    WindowPicture = MaskPicture = nullptr;
    // The last condition also stores the window picture, so FSkinSupport is true only when that
    // picture was found.
    FSkinSupport = sd && !sd->Empty && sd->PopupWindow && sd->PopupWindow->WindowPictureIndex != -1 &&
                   (WindowPicture = ActivePictureAt(sd, sd->PopupWindow->WindowPictureIndex)) != nullptr;
    CalcItemRects();
    TspImagesMenuItems* items = ImagesMenu->ImagesItems();
    const int GW = ImagesMenu->ColumnsCount() * (ImagesMenu->Images()->Width() + 10);
    // The height runs from the top of the first item to the bottom of the last, which is enough
    // because rows only go downwards. It includes the one pixel gaps between rows.
    const int GH = items->Count() > 0 ? items->Items(items->Count() - 1)->ItemRect.bottom - items->Items(0)->ItemRect.top
                                      : 0;
    if (!FSkinSupport) {
        SetBounds(Left(), Top(), GW + 10, GH + 10);
        return;
    }
    const TspDataSkinPopupWindow& pw = *sd->PopupWindow;
    MaskPicture = ActivePictureAt(sd, pw.MaskPictureIndex);
    const int PWd = WindowPicture->Width(), PH = WindowPicture->Height();
    // The skin picture's border around its items area is kept and the area itself is replaced by
    // the grid. A picture 100 wide with an area of 80 has 20 of border, so a grid of 78 gives a
    // window 98 wide.
    const int w = PWd - W(pw.ItemsRect) + GW, h = PH - H(pw.ItemsRect) + GH;
    SetBounds(Left(), Top(), w, h);
    NewLTPoint = pw.LTPoint;
    // Points on the right and bottom keep their distance from that edge. In a picture 100 wide, a
    // right point at x 90 lies 10 from the edge, so in a window 98 wide it moves to 88.
    NewRTPoint = TPoint(w - (PWd - pw.RTPoint.x), pw.RTPoint.y);
    NewLBPoint = TPoint(pw.LBPoint.x, h - (PH - pw.LBPoint.y));
    NewRBPoint = TPoint(w - (PWd - pw.RBPoint.x), h - (PH - pw.RBPoint.y));
    NewItemsRect = TRect(pw.ItemsRect.left, pw.ItemsRect.top, w - (PWd - pw.ItemsRect.right),
                         h - (PH - pw.ItemsRect.bottom));
    if (MaskPicture) {
        HRGN rgn = nullptr;
        CreateSkinRegion(rgn, pw.LTPoint, pw.RTPoint, pw.LBPoint, pw.RBPoint, pw.ItemsRect, NewLTPoint, NewRTPoint,
                         NewLBPoint, NewRBPoint, NewItemsRect, MaskPicture, w, h);
        // After a successful SetWindowRgn the system owns the region, so it is not deleted here.
        if (rgn)
            SetWindowRgn(Handle(), rgn, true);
    }
}

// Opens the window below PopupRect, moved as needed to stay in the work area, and starts listening
// for mouse and keys. CalcSize comes first because the placing needs the final size.
void TspSkinImagesMenuPopupWindow::Show(TRect PopupRect)
{
    CalcSize();
    int X = PopupRect.left, Y = PopupRect.bottom;
    const TRect area = ActiveFormWorkArea();
    // Without room below, the window goes above the rectangle. For one from 700 to 720, a height
    // of 100 and an area ending at 768, Y becomes 720 - 100 - 20 = 600, so the window ends at 700.
    if (Y + Height() > area.bottom)
        Y = Y - Height() - H(PopupRect);
    if (X + Width() > area.right)
        X -= X + Width() - area.right;
    // Done last, so a window larger than the work area still shows its top left corner.
    X = std::max(X, static_cast<int>(area.left));
    Y = std::max(Y, static_cast<int>(area.top));
    HWND wnd = Handle();
    const bool fade = ImagesMenu->AlphaBlend && ImagesMenu->AlphaBlendAnimation;
    if (ImagesMenu->AlphaBlend) {
        // The layered style has to be set before the alpha value can take effect. A fade starts at
        // 0, so the window does not flash up at full strength.
        SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetWindowAlpha(wnd, fade ? 0 : ImagesMenu->AlphaBlendValue);
    }
    SetBounds(X, Y, Width(), Height());
    // The window is shown without being activated, so the focus stays where it was. That is why
    // keys are read through the application hook and not by this window.
    SetWindowPos(wnd, HWND_TOPMOST, X, Y, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    if (fade) {
        Application->ProcessMessages();
        // The messages just processed may have closed the menu. A closed window must not go on to
        // install its hook or take the capture.
        if (FClosing)
            return;
        FadeWindowIn(wnd, ImagesMenu->AlphaBlendValue, 15, 5, true);
    }
    InstallAppMessageHook(this, MakeEvent(this, &TspSkinImagesMenuPopupWindow::AppMessageHook));
    // With the capture, presses outside the window arrive here too, and WndProc closes the menu on
    // them.
    SetCapture(wnd);
}

// Closes the window once; AProcessEvents tells CloseUp whether a choice is to be reported. The
// window is only hidden here, as its own code is still running.
void TspSkinImagesMenuPopupWindow::Hide(bool AProcessEvents)
{
    if (FClosing)
        return;
    // Set before anything else, so a second call made while closing returns at once. Show reads it
    // too, after it has processed messages.
    FClosing = true;
    if (ImagesMenu->ShowHints && ImagesMenu->SkinHint())
        ImagesMenu->SkinHint()->HideHint();
    if (HandleAllocated()) {
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        // Released only while it is still this window's, so a capture taken by another window
        // stays.
        if (GetCapture() == Handle())
            ReleaseCapture();
    }
    RemoveAppMessageHook(this);
    // Must remain the last step: it retires this window and raises events that may free the menu,
    // so ImagesMenu may not be used afterwards.
    ImagesMenu->CloseUp(AProcessEvents);
}

// Returns -1 for headers, for the gaps between rows and for points outside the grid. Right and
// bottom edges are excluded, so an x shared by two neighbouring cells belongs to the right one.
int TspSkinImagesMenuPopupWindow::ItemAtPos(int X, int Y) const
{
    TspImagesMenuItems* items = ImagesMenu->ImagesItems();
    for (int i = 0; i < items->Count(); ++i) {
        const TRect& r = items->Items(i)->ItemRect;
        if (!items->Items(i)->Header && X >= r.left && X < r.right && Y >= r.top && Y < r.bottom)
            return i;
    }
    return -1;
}

void TspSkinImagesMenuPopupWindow::SetHot(int Index)
{
    MouseInItem = Index;
    // Mouse moves within one item end here, so they neither repaint the window nor restart the
    // hint.
    if (MouseInItem == OldMouseInItem)
        return;
    OldMouseInItem = MouseInItem;
    Invalidate();
    TspSkinHint* hint = ImagesMenu->SkinHint();
    if (ImagesMenu->ShowHints && hint && MouseInItem != -1) {
        // The previous item's hint goes even when the new item has none of its own.
        hint->HideHint();
        const std::string& h = ImagesMenu->ImagesItems()->Items(MouseInItem)->Hint;
        if (!h.empty())
            hint->ActivateHint2(h);
    }
}

void TspSkinImagesMenuPopupWindow::TrackMouse(int X, int Y)
{
    const int i = ItemAtPos(X, Y);
    // SetHot leaves the hint alone when no item is hot, so it is hidden here.
    if (i == -1 && ImagesMenu->SkinHint())
        ImagesMenu->SkinHint()->HideHint();
    SetHot(i);
}

void TspSkinImagesMenuPopupWindow::WndProc(TMessage& Message)
{
    // Captured mouse positions can lie left of or above the window, so the halves are read as
    // signed: 0xFFFB becomes -5.
    const int x = static_cast<short>(LOWORD(Message.LParam)), y = static_cast<short>(HIWORD(Message.LParam));
    switch (Message.Msg) {
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // Paint covers the whole client area from a bitmap, so erasing first would only add flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_MOUSEMOVE: TrackMouse(x, y); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Captured: a press outside the window closes it.
        if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
            Hide(false);
            return;
        }
        if (ImagesMenu->ShowHints && ImagesMenu->SkinHint())
            ImagesMenu->SkinHint()->HideHint();
        FDown = true;
        // FItemDown gives the hot item the pressed look; a press on a header or a gap sets FDown
        // alone.
        FItemDown = ItemAtPos(x, y) != -1;
        Invalidate();
        return;
    }
    case WM_LBUTTONUP: {
        const int i = ItemAtPos(x, y);
        // A release counts only after a press in this window, so letting go of the click that
        // opened the menu chooses nothing. The item under the pointer at release is taken, even if
        // the press began on another one.
        if (FDown && i != -1) {
            // Stored before Hide, because CloseUp reads ItemIndex to know what was chosen.
            ImagesMenu->ItemIndex = i;
            Hide(true);
            return;
        }
        FDown = FItemDown = false;
        ReleaseCapture();
        // The menu stays open, so the capture is taken again; without it a press outside would no
        // longer close the menu.
        SetCapture(Handle());
        Invalidate();
        return;
    }
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TspSkinImagesMenuPopupWindow::AppMessageHook(MSG& Msg, bool& Handled)
{
    // These messages are not marked as handled, so they also go on to the window they were meant
    // for.
    if (ClosesImagesMenu(Msg.message)) {
        Hide(false);
        return;
    }
    if (Msg.message == WM_KEYDOWN) {
        const WORD key = static_cast<WORD>(Msg.wParam);
        // Every key press is taken from the focused control while the menu is open, including keys
        // that ProcessKey ignores.
        Msg.message = WM_NULL;
        Handled = true;
        ProcessKey(key);
    }
}

void TspSkinImagesMenuPopupWindow::ProcessKey(WORD Key)
{
    const int old = MouseInItem;
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
        // With no hot item ItemIndex stays as it was. CloseUp then reports a click on that item,
        // if there is one, but no change.
        if (MouseInItem != -1)
            ImagesMenu->ItemIndex = MouseInItem;
        Hide(true);
        return;
    case VK_ESCAPE: Hide(false); return;
    case VK_UP: MoveUp(); break;
    case VK_DOWN: MoveDown(); break;
    case VK_LEFT: MoveLeft(); break;
    case VK_RIGHT: MoveRight(); break;
    default: return;
    }
    if (MouseInItem != old) {
        // Kept in step so that SetHot compares the next mouse move with the item reached by key.
        // Key moves do not pass through SetHot and so bring up no hint.
        OldMouseInItem = MouseInItem;
        Invalidate();
    }
}

// Key moves never land on a header, so Enter never chooses one.
void TspSkinImagesMenuPopupWindow::MoveUp()
{
    TspImagesMenuItems* items = ImagesMenu->ImagesItems();
    const int n = items->Count();
    // With nothing hot yet, moving up starts at the last item that is not a header.
    if (MouseInItem == -1) {
        for (int i = n - 1; i >= 0; --i)
            if (!IsHeader(i)) {
                MouseInItem = i;
                return;
            }
        return;
    }
    const TRect hot = items->Items(MouseInItem)->ItemRect;
    for (int i = MouseInItem - 1; i >= 0; --i) {
        TspImagesMenuItem* it = items->Items(i);
        // Looks back for the nearest item in a higher row that is a button or has the same left
        // edge. In a 3 column grid of pictures from item 4: 3 is in the same row, 2 is in another
        // column, 1 matches. Without a match the hot item stays.
        if (!it->Header && it->ItemRect.top < hot.top && (it->Button || it->ItemRect.left == hot.left)) {
            MouseInItem = i;
            return;
        }
    }
}

void TspSkinImagesMenuPopupWindow::MoveDown()
{
    TspImagesMenuItems* items = ImagesMenu->ImagesItems();
    const int n = items->Count();
    // With nothing hot yet, moving down starts at the first item that is not a header.
    if (MouseInItem == -1) {
        for (int i = 0; i < n; ++i)
            if (!IsHeader(i)) {
                MouseInItem = i;
                return;
            }
        return;
    }
    const TRect hot = items->Items(MouseInItem)->ItemRect;
    for (int i = MouseInItem + 1; i < n; ++i) {
        TspImagesMenuItem* it = items->Items(i);
        // The mirror of MoveUp: a button is accepted from any column because it spans them all.
        if (!it->Header && it->ItemRect.top > hot.top && (it->Button || it->ItemRect.left == hot.left)) {
            MouseInItem = i;
            return;
        }
    }
}

void TspSkinImagesMenuPopupWindow::MoveRight()
{
    const int n = ImagesMenu->ImagesItems()->Count();
    for (int k = 1; k <= n; ++k) {
        // Goes on in item order and wraps at the end: of 5 items, 4 leads to 0. With nothing hot,
        // -1 + 1 starts at 0. An empty list never enters the loop, so there is no division by
        // zero.
        const int i = (MouseInItem + k) % n;
        if (!IsHeader(i)) {
            MouseInItem = i;
            return;
        }
    }
}

void TspSkinImagesMenuPopupWindow::MoveLeft()
{
    const int n = ImagesMenu->ImagesItems()->Count();
    // With nothing hot the search starts just past the end, so its first candidate is the last
    // item.
    const int from = MouseInItem == -1 ? n : MouseInItem;
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, so n is added: from item 0 of 5,
        // -1 % 5 is -1 and becomes 4.
        const int i = ((from - k) % n + n) % n;
        if (!IsHeader(i)) {
            MouseInItem = i;
            return;
        }
    }
}

// ---- painting ---------------------------------------------------------------------------------

void TspSkinImagesMenuPopupWindow::Paint()
{
    // Everything is drawn into this bitmap and copied to the screen in one go, so no half-drawn
    // state shows.
    TBitmap b;
    const int w = Width(), h = Height();
    if (FSkinSupport && WindowPicture) {
        const TspDataSkinPopupWindow& pw = *FSD->PopupWindow;
        CreateSkinImage2(pw.LTPoint, pw.RTPoint, pw.LBPoint, pw.RBPoint, pw.ItemsRect, NewLTPoint, NewRTPoint,
                         NewLBPoint, NewRBPoint, NewItemsRect, &b, WindowPicture,
                         TRect(0, 0, WindowPicture->Width(), WindowPicture->Height()), w, h, true, pw.LeftStretch,
                         pw.TopStretch, pw.RightStretch, pw.BottomStretch, pw.StretchEffect, pw.StretchType);
    }
    // Serves both the built-in look and a skin image that could not be composed.
    if (b.Empty()) {
        b.SetSize(w, h);
        b.Canvas()->Pen()->SetColor(clBtnShadow);
        b.Canvas()->Brush()->SetColor(clWindow);
        b.Canvas()->Rectangle(0, 0, w, h);
    }
    DrawItems(b.Canvas());
    Canvas()->Draw(0, 0, &b);
}

void TspSkinImagesMenuPopupWindow::DrawItems(TCanvas* C)
{
    TspImagesMenuItems* items = ImagesMenu->ImagesItems();
    TCustomImageList* il = ImagesMenu->Images();
    // With ShowSelectedItem off, -1 matches no item, so none is drawn as selected.
    const int selected = ImagesMenu->ShowSelectedItem ? ImagesMenu->ItemIndex : -1;
    for (int i = 0; i < items->Count(); ++i) {
        TspImagesMenuItem* it = items->Items(i);
        TRect R = it->ItemRect;
        if (it->Header) {
            DrawHeader(C, R, it->Caption);
            continue;
        }
        // The selected item looks pressed until the mouse goes down on an item; then the pressed
        // look moves to the hot item. When one item is both selected and hot, selected wins.
        if (i == selected && !FItemDown)
            DrawItemFrame(C, R, true);
        else if (i == MouseInItem)
            DrawItemFrame(C, R, FItemDown);
        int textLeft = R.left;
        // An index outside the image list draws no picture, and the caption then gets the whole
        // width of the button.
        if (it->ImageIndex >= 0 && it->ImageIndex < il->Count()) {
            il->Draw(C, R.left + 5, R.top + 5, it->ImageIndex, true);
            textLeft = R.left + il->Width() + 5;
        }
        if (it->Button && !it->Caption.empty()) {
            const bool pressed = (i == selected && !FItemDown) || (i == MouseInItem && FItemDown);
            DrawButtonText(C, it->Caption, TRect(textLeft, R.top, R.right, R.bottom), pressed,
                           i == MouseInItem && !FItemDown);
        }
    }
}

// Draws the caption on the skin's label strip stretched to the row's width, or as plain centred
// text when the label piece, its picture or its width is lacking.
void TspSkinImagesMenuPopupWindow::DrawHeader(TCanvas* C, TRect R, const std::string& Caption)
{
    TspSkinData* sd = FSD;
    auto* label = ControlPiece<TspDataSkinLabelControl>(sd, "label");
    TBitmap* pic = label ? ActivePictureAt(sd, label->PictureIndex) : nullptr;
    C->Brush()->SetStyle(bsClear);
    if (!label || !pic || W(label->SkinRect) <= 0) {
        TRect r = R;
        DrawText(C->Handle(), Caption.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        return;
    }
    const int sw = W(label->SkinRect);
    // The ends that keep their width: for a strip 100 wide with points at x 10 and 90, both are
    // 10.
    int lo = label->LTPoint.x, ro = sw - label->RTPoint.x;
    FitStripEnds(lo, ro, sw);
    TBitmap b;
    CreateHSkinImage(lo, ro, &b, pic, label->SkinRect, W(R), 0, label->StretchEffect);
    if (b.Empty())
        return;
    TCanvas* c = b.Canvas();
    c->Font()->SetName(label->FontName);
    c->Font()->SetHeight(label->FontHeight);
    c->Font()->SetStyle(label->FontStyle);
    c->Font()->SetColor(label->FontColor);
    c->Font()->SetCharset(C->Font()->Charset());
    c->Brush()->SetStyle(bsClear);
    c->Refresh();
    // The text area keeps its distance from the right end: 5 pixels in a piece 100 wide stay 5
    // when the strip is 200 wide, so the text stops at 195.
    RECT t{label->ClRect.left, label->ClRect.top, b.Width() - (sw - label->ClRect.right), b.Height()};
    DrawText(c->Handle(), Caption.c_str(), -1, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    C->Draw(R.left, R.top, &b);
}

void TspSkinImagesMenuPopupWindow::DrawItemFrame(TCanvas* C, TRect R, bool Pressed)
{
    TBitmap b;
    TspSkinData* sd = FSD;
    auto* bc = FSkinSupport ? ControlPiece<TspDataSkinButtonControl>(sd, "menuitembutton", "resizebutton") : nullptr;
    // The plain frame also steps in when the skin piece is there but cannot be composed.
    if (!bc || !ComposePieceLook(&b, sd, bc, ButtonPieceLook(bc, Pressed, true), W(R), H(R))) {
        b.SetSize(W(R), H(R));
        b.Canvas()->Pen()->SetColor(0x800000);
        b.Canvas()->Brush()->SetColor(Pressed ? 0xB59385 : 0xD2BDB6);
        b.Canvas()->Rectangle(0, 0, W(R), H(R));
    }
    C->Draw(R.left, R.top, &b);
}

void TspSkinImagesMenuPopupWindow::DrawButtonText(TCanvas* C, const std::string& Caption, TRect R, bool Pressed,
                                                  bool Hot)
{
    TspSkinData* sd = FSD;
    auto* bc = FSkinSupport ? ControlPiece<TspDataSkinButtonControl>(sd, "menuitembutton", "resizebutton") : nullptr;
    TspDataSkinMenuItem* mi = nullptr;
    if (FSkinSupport) {
        // Both spellings of the name are tried before the menu item piece counts as absent.
        int i = sd->GetIndex("menuitem");
        if (i == -1)
            i = sd->GetIndex("MENUITEM");
        if (i != -1)
            mi = dynamic_cast<TspDataSkinMenuItem*>(sd->ObjectList[static_cast<std::size_t>(i)].get());
    }
    TFont* def = ImagesMenu->DefaultFont();
    // Both pieces are needed: the button gives the font and the pressed and hot colours, the menu
    // item the colour of text at rest. If either is absent, the default font and the system text
    // colour are used.
    if (bc && mi) {
        if (ImagesMenu->UseSkinFont) {
            C->Font()->SetName(bc->FontName);
            C->Font()->SetHeight(bc->FontHeight);
            C->Font()->SetStyle(bc->FontStyle);
        } else {
            C->Font()->Assign(def);
        }
        C->Font()->SetCharset(sd->ResourceStrData() ? sd->ResourceStrData()->CharSet() : def->Charset());
        C->Font()->SetColor(Pressed ? bc->DownFontColor : Hot ? bc->ActiveFontColor : mi->FontColor);
    } else {
        C->Font()->Assign(def);
        C->Font()->SetColor(clWindowText);
    }
    C->Brush()->SetStyle(bsClear);
    C->Refresh();
    // The first DrawText only measures. A caption wider than its space is aligned left, so that
    // its beginning stays readable and only its end is cut off; a shorter one is centred.
    RECT m{0, 0, 0, 0};
    DrawText(C->Handle(), Caption.c_str(), -1, &m, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    RECT t = R;
    const UINT h = m.right > W(R) ? DT_LEFT : DT_CENTER;
    DrawText(C->Handle(), Caption.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | h | DT_NOPREFIX);
}

// ---- the component ----------------------------------------------------------------------------

TspSkinImagesMenu::TspSkinImagesMenu(TComponent* AOwner)
    : TComponent(AOwner), FImagesItems(std::make_unique<TspImagesMenuItems>(this)),
      FDefaultFont(std::make_unique<TFont>())
{
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetHeight(14);
    FReaper = new TspWindowReaper(this);
}

TspSkinImagesMenu::~TspSkinImagesMenu()
{
    // An open window is deleted directly and not through CloseUp, so no close events are raised
    // from a menu that is being destroyed.
    if (FPopupWindow) {
        RemoveAppMessageHook(FPopupWindow);
        delete FPopupWindow;
        FPopupWindow = nullptr;
    }
}

void TspSkinImagesMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages) {
        // The open grid draws from the list: it closes first.
        Hide();
        FImages = nullptr;
    }
    // The component keeps no piece of its skin data: its windows hold the
    // skin data themselves and forget it on their own notice.
    SkinDataLeaves(AComponent, Operation, FSD, [] {});
    if (AComponent == FSkinHint)
        FSkinHint = nullptr;
}


void TspSkinImagesMenu::SetImages(TCustomImageList* Value) { SetComponentReference(this, FImages, Value); }
void TspSkinImagesMenu::SetSkinData(TspSkinData* Value) { HoldSkinData(this, FSD, Value); }
void TspSkinImagesMenu::SetSkinHint(TspSkinHint* Value) { SetComponentReference(this, FSkinHint, Value); }

void TspSkinImagesMenu::SetColumnsCount(int Value)
{
    // A value outside 1 to 50 is ignored, not clamped: setting 0 or 51 leaves the old count.
    if (Value >= 1 && Value <= 50)
        FColumnsCount = Value;
}

// ItemIndex is a plain field that can be set to anything, so it is checked on each use; out of
// range gives null.
TspImagesMenuItem* TspSkinImagesMenu::SelectedItem() const
{
    return ItemIndex >= 0 && ItemIndex < FImagesItems->Count() ? FImagesItems->Items(ItemIndex) : nullptr;
}

// An empty rectangle at the point: the window opens with its corner there, or ends at Y when there
// is no room below.
void TspSkinImagesMenu::Popup(int X, int Y) { PopupFromRect(TRect(X, Y, X, Y)); }

// On false the three output arguments are left untouched.
bool TspSkinImagesMenu::SelectedPicture(TCustomImageList*& AImages, int& ImageIndex, std::string& Caption) const
{
    const TspImagesMenuItem* item = SelectedItem();
    if (!item)
        return false;
    AImages = FImages;
    ImageIndex = item->ImageIndex;
    Caption = item->Caption;
    return true;
}

void TspSkinImagesMenu::PopupFromRect(TRect R)
{
    // An open grid closes first: its OnMenuClose may free this menu.
    const TLifeWatch watch(this);
    Hide();
    if (watch.Gone() || !RaiseEvent(watch, OnMenuPopup, this))
        return;
    // Nothing to show: no pictures, or no items at all. A button waiting for
    // the close notice hears it at once, so it is not left pressed.
    if (!FImages || FImages->Count() == 0 || FImagesItems->Count() == 0) {
        RaiseEvent(this, OnInternalMenuClose, this);
        return;
    }
    // Taken after OnMenuPopup, so an index set by that handler counts as the old one when CloseUp
    // looks for a change.
    FOldItemIndex = ItemIndex;
    // Stored before Show runs, because Show can process messages that close the menu, and CloseUp
    // does nothing while FPopupWindow is null.
    FPopupWindow = new TspSkinImagesMenuPopupWindow(this);
    FPopupWindow->Show(R);
}

// Closes without reporting a choice; the close events are still raised.
void TspSkinImagesMenu::Hide()
{
    if (FPopupWindow)
        FPopupWindow->Hide(false);
}

void TspSkinImagesMenu::CloseUp(bool AProcessEvents)
{
    if (!FPopupWindow)
        return;
    // The window's own Hide is still on the call stack, so it is handed to the reaper and not
    // deleted here. The pointer is cleared before the events, so a handler can open the menu
    // again.
    FReaper->Retire(FPopupWindow);
    FPopupWindow = nullptr;
    // Each handler may free the menu: after one that did nothing of it is read.
    if (!RaiseEvent(this, OnInternalMenuClose, this) || !RaiseEvent(this, OnMenuClose, this))
        return;
    // A cancelled menu stops here, after the close events and before those for a click or change.
    if (!AProcessEvents || ItemIndex == -1)
        return;
    TspImagesMenuItem* it = SelectedItem();
    // A header is never a choice.
    if (!it || it->Header)
        return;
    if (!RaiseEvent(this, it->OnClick, this) || !RaiseEvent(this, OnItemClick, this))
        return;
    // Choosing the item that was already selected reports a click only. Opened at 2, a choice of 5
    // raises the change events as well, while 2 does not.
    if (ItemIndex != FOldItemIndex) {
        if (!RaiseEvent(this, OnInternalChange, this))
            return;
        RaiseEvent(this, OnChange, this);
    }
}

void TspSkinImagesMenu::DeclarePublished(TPublisher<TspSkinImagesMenu>& P)
{
    P.Property("Images", &TspSkinImagesMenu::Images, &TspSkinImagesMenu::SetImages);
    P.Property("ItemIndex", &TspSkinImagesMenu::ItemIndex);
    P.Property("ColumnsCount", &TspSkinImagesMenu::ColumnsCount, &TspSkinImagesMenu::SetColumnsCount, 1);
    P.Property("SkinData", &TspSkinImagesMenu::SkinData, &TspSkinImagesMenu::SetSkinData);
    P.Property("SkinHint", &TspSkinImagesMenu::SkinHint, &TspSkinImagesMenu::SetSkinHint);
    P.Property("ShowHints", &TspSkinImagesMenu::ShowHints, nullptr, true);
    P.Property("ShowSelectedItem", &TspSkinImagesMenu::ShowSelectedItem, nullptr, true);
    P.Property("AlphaBlend", &TspSkinImagesMenu::AlphaBlend, nullptr, false);
    P.Property("AlphaBlendAnimation", &TspSkinImagesMenu::AlphaBlendAnimation, nullptr, false);
    P.Property("AlphaBlendValue", &TspSkinImagesMenu::AlphaBlendValue, nullptr, Byte{200});
    P.Property("UseSkinFont", &TspSkinImagesMenu::UseSkinFont, nullptr, true);
    P.Property("DefaultFont", &TspSkinImagesMenu::DefaultFont, &TspSkinImagesMenu::SetDefaultFont);
    P.Property("OnItemClick", &TspSkinImagesMenu::OnItemClick);
    P.Property("OnChange", &TspSkinImagesMenu::OnChange);
    P.Property("OnMenuPopup", &TspSkinImagesMenu::OnMenuPopup);
    P.Property("OnMenuClose", &TspSkinImagesMenu::OnMenuClose);
}

void RegisterSkinImagesMenuClasses() { RegisterClasses<TspSkinImagesMenu>(); }
