// One level of a skinned menu: building its rows, size, place on the work
// area, shape, painting, scrolling, pointer polling and keys.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextLayout.h"
#include "platform/user/User.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

int HeightOf(const TRect& R) { return R.bottom - R.top; }
int WidthOf(const TRect& R) { return R.right - R.left; }

// Only such rows are entered by key or highlighted by the pointer; TestActive may still make a
// disabled row or a separator the ActiveItem, but without calling its MouseEnter.
bool Selectable(const TspSkinMenuItem* I) { return I->MenuItem->Enabled() && !I->MenuItem->IsLine(); }

}  // namespace

TspSkinPopupWindow::TspSkinPopupWindow(TComponent* AOwner, TspSkinMenu* AParentMenu, TspDataSkinPopupWindow* AData)
    : TCustomControl(AOwner), ParentMenu(AParentMenu)
{
    SetVisible(false);
    // All three timers start disabled. MouseTimer runs from ShowLevel to Hide, ScrollTimer runs
    // while the pointer rests on a scroll marker, and MorphTimerProc switches its own timer off
    // once no row has a step left.
    MouseTimer = new TTimer(this);
    MouseTimer->SetEnabled(false);
    MouseTimer->SetInterval(50);
    MouseTimer->SetOnTimer(MakeEvent(this, &TspSkinPopupWindow::MouseTimerProc));
    MorphTimer = new TTimer(this);
    MorphTimer->SetEnabled(false);
    MorphTimer->SetInterval(20);
    MorphTimer->SetOnTimer(MakeEvent(this, &TspSkinPopupWindow::MorphTimerProc));
    ScrollTimer = new TTimer(this);
    ScrollTimer->SetEnabled(false);
    ScrollTimer->SetInterval(100);
    ScrollTimer->SetOnTimer(MakeEvent(this, &TspSkinPopupWindow::ScrollTimerProc));
    AlphaBlend = ParentMenu->AlphaBlend;
    AlphaBlendValue = ParentMenu->AlphaBlendValue;
    AlphaBlendAnimation = ParentMenu->AlphaBlendAnimation;
    // SD is held only when the level has a window picture. Without it CreateMenu looks for no
    // "menuitem" object, so frame and rows take the built-in look together.
    if (AData && AData->WindowPictureIndex != -1) {
        HoldSkinData(this, SD, ParentMenu->SkinData);
        WindowPicture = ActivePictureAt(SD, AData->WindowPictureIndex);
        MaskPicture = ActivePictureAt(SD, AData->MaskPictureIndex);
        // A picture index beyond the skin's pictures gives the built-in look.
        PW = WindowPicture ? AData : nullptr;
        // A non-null PW is what the other methods test before they use WindowPicture, so the two
        // must be set and cleared together.
        if (!PW)
            MaskPicture = nullptr;
    }
}

TspSkinPopupWindow::~TspSkinPopupWindow()
{
    // The timer handlers walk ItemList, so they are stopped before the rows are destroyed.
    MouseTimer->SetEnabled(false);
    MorphTimer->SetEnabled(false);
    ScrollTimer->SetEnabled(false);
    ItemList.clear();
}

void TspSkinPopupWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    SkinDataLeaves(AComponent, Operation, SD, [this] { ForgetSkin(); });
}

// NewItemsRect and the rows' ObjectRects stay as laid out, so an open level repaints in place and
// pointer hits still match the rows.
void TspSkinPopupWindow::ForgetSkin()
{
    SD = nullptr;
    PW = nullptr;
    DSMI = nullptr;
    WindowPicture = MaskPicture = nullptr;
    FPaintBuffer.reset();
    MorphTimer->SetEnabled(false);
    for (auto& it : ItemList)
        it->ForgetSkin();
    // Without a window handle there is no shape to reset and nothing on the screen to repaint.
    if (ComponentState().Contains(csDestroying) || !HandleAllocated())
        return;
    // The shape came from the skin's mask: the built-in look is a rectangle.
    SetWindowRgn(Handle(), nullptr, false);
    Invalidate();
}

void TspSkinPopupWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The style is assigned, not added to, which drops the child and border styles of the base
    // class. The tool-window style keeps the menu off the taskbar, and with no parent window it is
    // not clipped to the form.
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
    Params.WndParent = nullptr;
}

void TspSkinPopupWindow::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // A click on the menu must not take activation away from the form that opened it.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // Reporting the background as erased avoids flicker; PaintMenu covers the window from a
    // bitmap.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_LBUTTONUP:
        // The coordinates are signed: a low word of 0xFFFF means -1, not 65535, which matters when
        // the pointer is left of or above the window.
        MouseUpAt(static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam)));
        return;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TspSkinPopupWindow::Paint() { PaintMenu(Canvas()->Handle()); }

void TspSkinPopupWindow::DrawItemNow(TspSkinMenuItem* AItem)
{
    if (!HandleAllocated() || !FShown)
        return;
    // Painting here happens outside WM_PAINT, so a device context is fetched just for this row and
    // given back afterwards.
    HDC dc = GetDC(Handle());
    if (!dc)
        return;
    {
        TCanvas c;
        c.SetHandle(dc);
        AItem->Draw(&c);
        // The canvas lets go of the context before ReleaseDC, so that its destructor does not deal
        // with a handle that is already released.
        c.SetHandle(nullptr);
    }
    ReleaseDC(Handle(), dc);
}

int TspSkinPopupWindow::IndexOfItem(const TspSkinMenuItem* AItem) const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (Item(i) == AItem)
            return i;
    return -1;
}

// ---- building ---------------------------------------------------------------------------------

TCanvas* TspSkinPopupWindow::MeasureCanvas()
{
    // The window's own canvas has a device only while it paints.
    if (!FMeasure) {
        // One pixel is enough: the bitmap only lends a device and a font for DT_CALCRECT, which
        // measures without drawing.
        FMeasure = std::make_unique<TBitmap>();
        FMeasure->SetSize(1, 1);
    }
    return FMeasure->Canvas();
}

// The result is at least 1, even when the skin's rectangle is empty or the default height is zero
// or negative.
int TspSkinPopupWindow::NormalItemHeight() const
{
    if (DSMI && ParentMenu->UseSkinSize && HeightOf(DSMI->SkinRect) > 0)
        return HeightOf(DSMI->SkinRect);
    return std::max(1, ParentMenu->DefaultMenuItemHeight);
}

// Separators take the skin's divider height whatever UseSkinSize says, or 4 pixels when the skin
// gives none.
int TspSkinPopupWindow::GetItemHeight(const TspSkinMenuItem* AItem) const
{
    if (AItem->MenuItem->IsLine()) {
        if (DSMI && HeightOf(DSMI->DividerRect) > 0)
            return HeightOf(DSMI->DividerRect);
        return 4;
    }
    return NormalItemHeight();
}

int TspSkinPopupWindow::FrameHeight() const
{
    // The frame is what the skin picture has above and below its items area: a picture 40 high
    // with items from 5 to 34 gives 5 + 6 = 11. The built-in 6 matches the 3-pixel inset on each
    // side that CreateMenu uses.
    if (PW)
        return PW->ItemsRect.top + (WindowPicture->Height() - PW->ItemsRect.bottom);
    return 6;
}

// From counts menu items, hidden ones included, so it is not a row index. A negative value starts
// at the first item, which CreateMenu relies on for its second menu.
void TspSkinPopupWindow::AddItems(TMenuItem* AItem, int From)
{
    if (!AItem)
        return;
    for (int i = std::max(0, From); i < AItem->Count(); ++i) {
        TMenuItem* sub = AItem->Items(i);
        if (!sub->Visible())
            continue;
        // The action runs before the row is added, so a caption it changes is already in place
        // when CalcSize measures the text.
        if (sub->Action())
            sub->InitiateAction();
        ItemList.push_back(std::make_unique<TspSkinMenuItem>(this, sub, DSMI));
    }
}

// The order matters. The "menuitem" object and the font come first, because rows are built with
// the one and measured with the other. CalcSize then fixes the window size, from which the
// stretched corner points and NewItemsRect follow, and LayoutItems and SetMenuRegion need those.
void TspSkinPopupWindow::CreateMenu(TMenuItem* AItem, TMenuItem* AItem2, int StartIndex)
{
    TspDataSkinMenuItem* found = nullptr;
    if (SD) {
        int i = SD->GetIndex("MENUITEM");
        if (i == -1)
            i = SD->GetIndex("menuitem");
        // An object of that name but of another type gives null, and the level then goes on as if
        // the skin had no such object.
        if (i != -1)
            found = dynamic_cast<TspDataSkinMenuItem*>(SD->ObjectList[static_cast<std::size_t>(i)].get());
    }
    TFont* def = ParentMenu->DefaultMenuItemFont();
    DSMI = found;
    // The skin font needs both the skinned frame and the "menuitem" object. The charset still
    // comes from the default font.
    if (PW && found && ParentMenu->UseSkinFont) {
        MeasureCanvas()->Font()->SetHeight(found->FontHeight);
        MeasureCanvas()->Font()->SetStyle(found->FontStyle);
        MeasureCanvas()->Font()->SetName(found->FontName);
        MeasureCanvas()->Font()->SetCharset(def->Charset());
    } else {
        MeasureCanvas()->Font()->Assign(def);
    }
    ImgL = nullptr;
    // The first menu that has an image list supplies it for the whole level, with AItem's menu
    // asked first. RethinkLines must run before AddItems, which leaves out items that are not
    // visible.
    for (TMenuItem* it : {AItem, AItem2}) {
        if (!it)
            continue;
        if (TMenu* m = it->GetParentMenu()) {
            if (m->AutoLineReduction() == maAutomatic)
                it->RethinkLines();
            if (!ImgL)
                ImgL = m->Images();
        }
    }
    ItemList.clear();
    // StartIndex runs through both menus as if they were one list. With 3 items in AItem, a
    // StartIndex of 5 adds nothing from AItem and starts AItem2 at 2; a StartIndex of 1 gives -2
    // for AItem2, which AddItems takes as 0. AItem must not be null when AItem2 is given.
    if (AItem2) {
        AddItems(AItem, StartIndex);
        AddItems(AItem2, StartIndex - AItem->Count());
    } else {
        AddItems(AItem, StartIndex);
    }
    CalcSize();
    if (PW) {
        const int pw = WindowPicture->Width(), ph = WindowPicture->Height();
        const int W = Width(), H = Height();
        // Left and top points stay where the picture has them, while right and bottom points keep
        // their distance from the far edge. With a picture 100 wide and RTPoint.x at 90, a window
        // 250 wide gets 250 - (100 - 90) = 240.
        NewLTPoint = PW->LTPoint;
        NewRTPoint = TPoint(W - (pw - PW->RTPoint.x), PW->RTPoint.y);
        NewLBPoint = TPoint(PW->LBPoint.x, H - (ph - PW->LBPoint.y));
        NewRBPoint = TPoint(W - (pw - PW->RBPoint.x), H - (ph - PW->RBPoint.y));
        NewItemsRect = TRect(PW->ItemsRect.left, PW->ItemsRect.top, W - (pw - PW->ItemsRect.right),
                             H - (ph - PW->ItemsRect.bottom));
    } else {
        NewItemsRect = TRect(3, 3, Width() - 3, Height() - 3);
    }
    LayoutItems();
    SetMenuRegion();
}

void TspSkinPopupWindow::CalcSize()
{
    VisibleStartIndex = 0;
    VisibleCount = ItemCount();
    Scroll = Scroll2 = false;
    int M = 0;
    // Every row is measured, not just those that will fit, so the width holds while the level
    // scrolls. A shortcut counts as part of the text, two spaces after the caption.
    for (auto& it : ItemList) {
        std::string text = it->MenuItem->Caption();
        if (it->MenuItem->ShortCut())
            text += "  " + ShortCutToText(it->MenuItem->ShortCut());
        TRect r(0, 0, 0, 0);
        DrawWideText(MeasureCanvas(), text, r, DT_CALCRECT);
        M = std::max(M, WidthOf(r) + 2);
    }
    // With 16-pixel images this is 21. A widest text of 100, counted with its 2 spare pixels, then
    // gives B = 100 + 21 + 16 = 137, and a built-in level 147 wide.
    GlyphWidth = ImgL ? ImgL->Width() + 5 : 16;
    const int B = M + GlyphWidth + 16;
    int W;
    if (PW) {
        // Without a "menuitem" object the built-in text margins stand in.
        const int textMargins = DSMI ? DSMI->TextRct.left + (WidthOf(DSMI->SkinRect) - DSMI->TextRct.right) : 10;
        // The text margins are the parts of the skin's row left and right of its text: a row 80
        // wide with text from 8 to 70 adds 8 + 10 = 18. The window picture's own side borders come
        // on top.
        W = B + textMargins + PW->ItemsRect.left + (WindowPicture->Width() - PW->ItemsRect.right);
    } else {
        W = B + 10;
    }
    int S = 0;
    for (auto& it : ItemList)
        S += GetItemHeight(it.get());
    const int frame = FrameHeight();
    int H = S + frame;
    const int maxItems = ParentMenu->MaxMenuItemsInWindow;
    // The extra 20 pixels make room for the two 10-pixel scroll markers. With rows of 20, a limit
    // of 10 and a frame of 6, the height is 200 + 6 + 20 = 226, which leaves exactly 200 for the
    // rows.
    if (maxItems > 0 && ItemCount() > maxItems) {
        H = NormalItemHeight() * maxItems + frame + 20;
        Scroll = Scroll2 = true;
    }
    const TRect& wa = ParentMenu->WorkArea;
    // A level taller than the work area is cut to its height. Scroll without Scroll2 marks this
    // case, and CalcShowPos then places the level at the top of the work area. An empty work area
    // sets no limit.
    if (HeightOf(wa) > 0 && H > HeightOf(wa)) {
        H = HeightOf(wa);
        Scroll = true;
    }
    // Only the size counts here; the position is settled later by CalcShowPos.
    SetBounds(Left(), Top(), std::max(W, 1), std::max(H, 1));
}

// Rows are placed from VisibleStartIndex down, and only rows that fit whole are shown. Rows
// outside that range keep old or partial rectangles, so test FVisible before trusting ObjectRect.
// Call this after every change of VisibleStartIndex or NewItemsRect, since VisibleCount is worked
// out here.
void TspSkinPopupWindow::LayoutItems()
{
    const int top = NewItemsRect.top + (Scroll ? 10 : 0);
    const int bottom = NewItemsRect.bottom - (Scroll ? 10 : 0);
    VisibleCount = 0;
    int y = top;
    int i = VisibleStartIndex;
    for (; i < ItemCount(); ++i) {
        TspSkinMenuItem* it = Item(i);
        const int h = GetItemHeight(it);
        it->ObjectRect = TRect(NewItemsRect.left, y, NewItemsRect.right, y + h);
        if (y + h > bottom)
            break;
        it->FVisible = true;
        ++VisibleCount;
        y += h;
    }
    for (int j = 0; j < ItemCount(); ++j)
        if (j < VisibleStartIndex || j >= VisibleStartIndex + VisibleCount)
            Item(j)->FVisible = false;
}

void TspSkinPopupWindow::SetMenuRegion()
{
    if (!PW || !MaskPicture)
        return;
    HRGN rgn = nullptr;
    CreateSkinRegion(rgn, PW->LTPoint, PW->RTPoint, PW->LBPoint, PW->RBPoint, PW->ItemsRect, NewLTPoint, NewRTPoint,
                     NewLBPoint, NewRBPoint, NewItemsRect, MaskPicture, Width(), Height());
    // Once SetWindowRgn succeeds the system owns the region, so it must not be deleted or reused
    // here.
    if (rgn)
        SetWindowRgn(Handle(), rgn, true);
}

void TspSkinPopupWindow::CalcShowPos(const TRect& R, bool PopupByItem, bool PopupUp)
{
    const TRect& WA = ParentMenu->WorkArea;
    const int W = Width(), H = Height();
    const int centre = WA.top + HeightOf(WA) / 2;
    // F marks that the level fits neither below nor above R as tried, so it will overlap R
    // vertically and must go beside it instead of over it.
    bool F = false;
    bool beside = PopupByItem;
    // This level fills the height of the work area, so it can only start at the top, and it goes
    // to the side of R.
    if (Scroll && !Scroll2) {
        ShowY = WA.top;
        beside = true;
    } else if (PopupByItem) {
        // The first row, not the window edge, is lined up with the parent row: with R.top at 100
        // and items starting at 3, the window goes to 97.
        const int y = R.top - NewItemsRect.top;
        if (y + H <= WA.bottom)
            ShowY = y;
        else if (R.top < centre)
            ShowY = WA.bottom - H;
        else
            ShowY = std::max(R.bottom - H + NewItemsRect.top, static_cast<int>(WA.top));
    } else if (PopupUp) {
        // Above R is tried first. Below is tried only when R lies in the upper half of the work
        // area, where there is more room underneath.
        if (R.top - H >= WA.top) {
            ShowY = R.top - H;
        } else if (R.top < centre) {
            if (R.bottom + H <= WA.bottom) {
                ShowY = R.bottom;
            } else {
                ShowY = WA.bottom - H;
                F = true;
            }
        } else {
            ShowY = WA.top;
            F = true;
        }
    } else {
        // Example with a work area from 0 to 1000: for R from 700 to 720 and H = 400, below would
        // end at 1120, R is in the lower half, and 700 - 400 = 300 fits above. For R from 400 to
        // 420 and H = 700, the level is pushed up to 300 and overlaps R, so F is set.
        if (R.bottom + H <= WA.bottom) {
            ShowY = R.bottom;
        } else if (R.top < centre) {
            ShowY = WA.bottom - H;
            F = true;
        } else if (R.top - H >= WA.top) {
            ShowY = R.top - H;
        } else {
            ShowY = WA.top;
            F = true;
        }
    }
    if (beside || F) {
        // One pixel is left between R and the level. With W = 150, R.right = 900 and WA.right =
        // 1000, the right side would need 1051, so the level goes to the left of R.
        ShowX = R.right + W + 1 > WA.right ? R.left - W - 1 : R.right + 1;
    } else {
        ShowX = R.left;
        if (R.left + W > WA.right)
            ShowX = WA.right - W;
        else if (R.left < WA.left)
            ShowX = WA.left;
    }
}

// ---- showing ----------------------------------------------------------------------------------

void TspSkinPopupWindow::Show(TRect R, TMenuItem* AItem, int StartIndex, bool PopupByItem, bool PopupUp)
{
    ShowLevel(R, AItem, nullptr, StartIndex, PopupByItem, PopupUp);
}

void TspSkinPopupWindow::Show2(TRect R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool PopupByItem,
                               bool PopupUp)
{
    ShowLevel(R, AItem, AItem2, StartIndex, PopupByItem, PopupUp);
}

void TspSkinPopupWindow::ShowLevel(TRect R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool PopupByItem,
                                   bool PopupUp)
{
    // The fade belongs to the opening of the chain: it needs both alpha settings and
    // ParentMenu->First().
    const bool fade = AlphaBlend && AlphaBlendAnimation && ParentMenu->First();
    if (fade) {
        Application->ProcessMessages();
        // Handlers that ran meanwhile may have closed this level.
        if (ParentMenu->IndexOfWindow(this) < 0)
            return;
    }
    CreateMenu(AItem, AItem2, StartIndex);
    // This uses the window size, NewItemsRect and the scroll flags, all of which CreateMenu has
    // just set.
    CalcShowPos(R, PopupByItem, PopupUp);
    if (PW && PW->CursorIndex != -1 && SD)
        SetCursor(static_cast<TCursor>(SD->StartCursorIndex + PW->CursorIndex));
    HWND wnd = Handle();
    if (AlphaBlend) {
        // The window must be layered before its alpha takes effect. When fading it starts at 0, so
        // it does not flash at full strength before FadeWindowIn.
        SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetWindowAlpha(wnd, fade ? 0 : AlphaBlendValue);
    }
    SetBounds(ShowX, ShowY, Width(), Height());
    // The window is shown without activation and without SetVisible, so FShown is what Showing()
    // answers with.
    SetWindowPos(wnd, HWND_TOPMOST, ShowX, ShowY, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    // This is set before the first row is entered below, because DrawItemNow draws nothing while
    // FShown is false.
    FShown = true;
    if (fade)
        FadeWindowIn(wnd, AlphaBlendValue, 15, 5, false);
    MouseTimer->SetEnabled(true);
    ActiveItem = -1;
    for (int i = 0; i < ItemCount(); ++i)
        if (Selectable(Item(i))) {
            // This row starts active before the pointer has touched it. When the pointer later
            // moves onto it, ActiveItem does not change, so TestActive uses WaitCommand to know
            // that it must still enter the row once if it has subitems.
            Item(i)->WaitCommand = true;
            ActiveItem = i;
            Item(i)->MouseEnter(true);
            break;
        }
}

// The rows and the window handle stay alive. With FShown false, polling, single-row drawing and
// keys all return early.
void TspSkinPopupWindow::Hide()
{
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    MouseTimer->SetEnabled(false);
    MorphTimer->SetEnabled(false);
    ScrollTimer->SetEnabled(false);
    FShown = false;
}

// ---- painting ---------------------------------------------------------------------------------

void TspSkinPopupWindow::CreateWindowImage(TBitmap* B, bool DrawClient)
{
    const int W = Width(), H = Height();
    if (PW) {
        CreateSkinImage2(PW->LTPoint, PW->RTPoint, PW->LBPoint, PW->RBPoint, PW->ItemsRect, NewLTPoint, NewRTPoint,
                         NewLBPoint, NewRBPoint, NewItemsRect, B, WindowPicture,
                         TRect(0, 0, WindowPicture->Width(), WindowPicture->Height()), W, H, DrawClient,
                         PW->LeftStretch, PW->TopStretch, PW->RightStretch, PW->BottomStretch, PW->StretchEffect,
                         PW->StretchType);
        // A result of any other size is not used; the built-in frame is then drawn over it, so the
        // caller gets a bitmap of the window's size either way.
        if (B->Width() == W && B->Height() == H)
            return;
    }
    B->SetSize(W, H);
    TCanvas* c = B->Canvas();
    // This is the width of the strip behind the glyphs: 16-pixel images give 21 + 3 = 24.
    const int C = ImgL ? GlyphWidth + 3 : 22;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, C, H));
    c->Brush()->SetColor(clWindow);
    c->FillRect(TRect(C, 0, W, H));
    // With a clear brush the two rectangles draw only outlines and leave the fills above intact.
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(clBtnShadow);
    c->Rectangle(0, 0, W, H);
    c->Pen()->SetColor(clWindow);
    c->Rectangle(1, 1, W - 1, H - 1);
}

// The level is put together in a bitmap and copied once, so no half-drawn state is seen. Frame,
// rows and markers go in that order, each over the one before.
void TspSkinPopupWindow::PaintMenu(HDC DC)
{
    if (!DC)
        return;
    TBitmap b;
    // An empty level (all items hidden) still shows a whole frame.
    CreateWindowImage(&b, Scroll || ItemList.empty());
    // This second image is the frame without rows. DrawMarkerBackground copies from it, so it must
    // be ready before the markers are drawn.
    if (PW && DSMI && DSMI->InActiveTransparent) {
        FPaintBuffer = std::make_unique<TBitmap>();
        CreateWindowImage(FPaintBuffer.get(), true);
    }
    for (int i = VisibleStartIndex; i < VisibleStartIndex + VisibleCount && i < ItemCount(); ++i)
        Item(i)->Draw(b.Canvas());
    if (Scroll) {
        DrawUpMarker(b.Canvas());
        DrawDownMarker(b.Canvas());
        // Whole rows seldom fill the space between the markers, and the rest needs a background.
        // With items from 3 to 300 and rows of 20, thirteen rows run from 13 to 273, and 273 to
        // 290 is filled here.
        const int last = VisibleStartIndex + VisibleCount - 1;
        const int lastBottom = (VisibleCount > 0 && last < ItemCount()) ? Item(last)->ObjectRect.bottom
                                                                        : NewItemsRect.top + 10;
        if (lastBottom < NewItemsRect.bottom - 10)
            DrawMarkerBackground(b.Canvas(), TRect(NewItemsRect.left, lastBottom, NewItemsRect.right,
                                                   NewItemsRect.bottom - 10));
    }
    BitBlt(DC, 0, 0, b.Width(), b.Height(), b.Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TspSkinPopupWindow::DrawMarkerBackground(TCanvas* C, TRect R)
{
    if (!SD || HeightOf(R) <= 0)
        return;
    int i = SD->GetIndex("menuitem");
    if (i == -1)
        i = SD->GetIndex("MENUITEM");
    if (i == -1)
        return;
    auto* mi = dynamic_cast<TspDataSkinMenuItem*>(SD->ObjectList[static_cast<std::size_t>(i)].get());
    if (!mi)
        return;
    if (mi->InActiveTransparent && FPaintBuffer) {
        // The buffer has the window's size and coordinates, so the same rectangle serves as source
        // and target.
        C->CopyRect(R, FPaintBuffer->Canvas(), R);
        return;
    }
    TBitmap* pic = ActivePictureAt(SD, mi->ActivePictureIndex);
    const TRect& p = mi->SkinRect;
    // A skin rectangle that is empty or reaches past the right or bottom of the picture gives no
    // background instead of a read outside the picture.
    if (!pic || WidthOf(p) <= 0 || HeightOf(p) <= 0 || p.right > pic->Width() || p.bottom > pic->Height())
        return;
    // These are local copies, so fitting them to the piece's width leaves the shared skin data
    // unchanged.
    int lo = mi->ItemLO, ro = mi->ItemRO;
    FitStripEnds(lo, ro, WidthOf(p));
    TBitmap strip;
    CreateHSkinImage(lo, ro, &strip, pic, p, WidthOf(R), 0, mi->InActiveStretchEffect);
    // An empty strip has no height, and the loop below would never move on.
    if (strip.Empty())
        return;
    // The strip is repeated downwards and the last copy is cut: a strip 22 high fills a gap of 50
    // as 22, 22 and 6.
    for (int y = R.top; y < R.bottom; y += strip.Height()) {
        const int h = std::min(strip.Height(), static_cast<int>(R.bottom) - y);
        C->CopyRect(TRect(R.left, y, R.right, y + h), strip.Canvas(), TRect(0, 0, strip.Width(), h));
    }
}

void TspSkinPopupWindow::DrawUpMarker(TCanvas* C)
{
    TRect R;
    TColor color;
    if (PW) {
        // The marker's height of 10 must agree with the space LayoutItems keeps free, the strips
        // TestActive tests and the area LastStartIndex counts.
        R = TRect(NewItemsRect.left, NewItemsRect.top, NewItemsRect.right, NewItemsRect.top + 10);
        DrawMarkerBackground(C, R);
        // ScrollCode is 1 while scrolling up, 2 while scrolling down and 0 at rest.
        color = static_cast<TColor>(ScrollCode == 1 ? PW->ScrollMarkerActiveColor : PW->ScrollMarkerColor);
    } else {
        R = TRect(3, 3, Width() - 3, 13);
        color = ScrollCode == 1 ? clBtnText : clBtnShadow;
    }
    DrawArrow(C, R, color, 3);
}

void TspSkinPopupWindow::DrawDownMarker(TCanvas* C)
{
    TRect R;
    TColor color;
    if (PW) {
        R = TRect(NewItemsRect.left, NewItemsRect.bottom - 10, NewItemsRect.right, NewItemsRect.bottom);
        DrawMarkerBackground(C, R);
        color = static_cast<TColor>(ScrollCode == 2 ? PW->ScrollMarkerActiveColor : PW->ScrollMarkerColor);
    } else {
        R = TRect(3, Height() - 10, Width() - 3, Height() - 3);
        color = ScrollCode == 2 ? clBtnText : clBtnShadow;
    }
    DrawArrow(C, R, color, 4);
}

// ---- scrolling --------------------------------------------------------------------------------

bool TspSkinPopupWindow::CanScroll(int ACode) const
{
    // Any code other than 1 asks about scrolling down. With 12 rows, 10 of them visible from index
    // 2, the last one shown is 11, so there is nothing further. The answer depends on VisibleCount
    // from the latest LayoutItems.
    if (ACode == 1)
        return VisibleStartIndex > 0;
    return VisibleStartIndex + VisibleCount - 1 < ItemCount() - 1;
}

// Rows are counted from the end because separators differ in height from other rows. With 200
// pixels between the markers and 15 rows of 20, ten fit and the last page starts at 5.
int TspSkinPopupWindow::LastStartIndex() const
{
    int y = NewItemsRect.bottom - 10;
    int fit = 0;
    for (int i = ItemCount() - 1; i >= 0; --i) {
        y -= GetItemHeight(Item(i));
        if (y < NewItemsRect.top + 10)
            break;
        ++fit;
    }
    return std::max(0, ItemCount() - fit);
}

// At the top, Cycle jumps to the last full page; without Cycle nothing moves and nothing is
// repainted.
void TspSkinPopupWindow::ScrollUp(bool Cycle)
{
    const int old = VisibleStartIndex;
    if (VisibleStartIndex > 0)
        --VisibleStartIndex;
    else if (Cycle)
        VisibleStartIndex = LastStartIndex();
    if (old != VisibleStartIndex) {
        LayoutItems();
        Invalidate();
        // The repaint is forced now, so each step shows even when several follow closely, as in
        // the key walks.
        Update();
    }
}

void TspSkinPopupWindow::ScrollDown(bool Cycle)
{
    const int old = VisibleStartIndex;
    if (CanScroll(2))
        ++VisibleStartIndex;
    else if (Cycle)
        VisibleStartIndex = 0;
    if (old != VisibleStartIndex) {
        LayoutItems();
        Invalidate();
        Update();
    }
}

void TspSkinPopupWindow::StartScroll()
{
    const int level = ParentMenu->IndexOfWindow(this);
    // The rows are about to move, so submenus opened beside them are closed. For a level no longer
    // in the chain the index is -1, and without this test the call would close from level 0.
    if (level >= 0)
        ParentMenu->CloseFrom(level + 1);
    // Switching off and on restarts the interval, so the first step comes a full 100 ms after the
    // pointer reached the marker.
    ScrollTimer->SetEnabled(false);
    ScrollTimer->SetEnabled(true);
}

void TspSkinPopupWindow::StopScroll()
{
    // The code is cleared before the repaint, so the marker is drawn in its resting colour.
    ScrollCode = 0;
    Invalidate();
    ScrollTimer->SetEnabled(false);
}

// Each tick moves one row, and scrolling ends by itself when no row is left in that direction.
void TspSkinPopupWindow::ScrollTimerProc(TObject*)
{
    if (ScrollCode == 1) {
        if (CanScroll(1))
            ScrollUp(false);
        else
            StopScroll();
    } else if (ScrollCode == 2) {
        if (CanScroll(2))
            ScrollDown(false);
        else
            StopScroll();
    }
}

// ---- pointer ----------------------------------------------------------------------------------

void TspSkinPopupWindow::MouseTimerProc(TObject*) { PollPointer(); }

void TspSkinPopupWindow::PollPointer()
{
    if (!HandleAllocated() || !FShown)
        return;
    POINT p{};
    GetCursorPos(&p);
    const POINT screen = p;
    ::ScreenToClient(Handle(), &p);
    // A pointer at rest changes nothing. Otherwise it would take the selection back from the arrow
    // keys on the next tick.
    if (p.x == OMX && p.y == OMY)
        return;
    // Where another window, such as a deeper level, covers this one, the pointer belongs to that
    // window.
    if (WindowFromPoint(screen) == Handle()) {
        OMX = p.x;
        OMY = p.y;
        TestActive(p.x, p.y);
        return;
    }
    // Leaving the level ends the scrolling, but the active row keeps its highlight.
    if (Scroll && ScrollCode != 0)
        StopScroll();
    OMX = p.x;
    OMY = p.y;
}

void TspSkinPopupWindow::TestActive(int X, int Y)
{
    if (Scroll) {
        const bool inUp = Y >= NewItemsRect.top && Y < NewItemsRect.top + 10;
        const bool inDown = Y >= NewItemsRect.bottom - 10 && Y < NewItemsRect.bottom;
        // Scrolling starts only from rest and only if there are rows that way, so moving within a
        // marker does not restart the timer.
        if (inUp && ScrollCode == 0 && CanScroll(1)) {
            ScrollCode = 1;
            Invalidate();
            StartScroll();
        } else if (inDown && ScrollCode == 0 && CanScroll(2)) {
            ScrollCode = 2;
            Invalidate();
            StartScroll();
        } else if (!inUp && !inDown && ScrollCode != 0) {
            StopScroll();
        }
    }
    // When no row lies under the point, ActiveItem keeps its value, so the highlight stays while
    // the pointer crosses a border or a marker.
    OldActiveItem = ActiveItem;
    for (int i = 0; i < ItemCount(); ++i) {
        const TRect& r = Item(i)->ObjectRect;
        if (Item(i)->FVisible && X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) {
            ActiveItem = i;
            break;
        }
    }
    if (ActiveItem >= ItemCount())
        ActiveItem = -1;
    if (ActiveItem == OldActiveItem) {
        if (ActiveItem != -1) {
            TspSkinMenuItem* it = Item(ActiveItem);
            if (it->WaitCommand) {
                it->WaitCommand = false;
                if (it->MenuItem->Count() > 0)
                    it->MouseEnter(false);
            }
        }
        return;
    }
    if (OldActiveItem != -1 && OldActiveItem < ItemCount() && Selectable(Item(OldActiveItem)))
        Item(OldActiveItem)->MouseLeave();
    if (ActiveItem != -1 && Selectable(Item(ActiveItem)))
        Item(ActiveItem)->MouseEnter(false);
}

void TspSkinPopupWindow::MouseUpAt(int X, int Y)
{
    // The click may arrive before the next poll, so the active row is brought up to date first.
    TestActive(X, Y);
    if (ActiveItem == -1)
        return;
    TspSkinMenuItem* it = Item(ActiveItem);
    const TRect& r = it->ObjectRect;
    // TestActive keeps the old row when the point hits none, so the point is tested again; a click
    // on the frame or a marker must not run the last active row.
    if (it->FVisible && X >= r.left && X < r.right && Y >= r.top && Y < r.bottom && !it->MenuItem->IsLine())
        it->MouseDown(X, Y);
}

void TspSkinPopupWindow::MorphTimerProc(TObject*)
{
    if (!PW) {
        MorphTimer->SetEnabled(false);
        return;
    }
    bool changed = false;
    for (auto& p : ItemList) {
        TspSkinMenuItem* it = p.get();
        // Morphing comes before frame animation, so a row that can still morph does not step its
        // frames in the same tick.
        if (it->EnableMorphing() && it->CanMorphing()) {
            it->DoMorphing();
            changed = true;
        } else if (it->EnableAnimation()) {
            // An active row steps forward through its frames and a row that was left steps back to
            // 0, so leaving plays the animation in reverse.
            if (it->Active && it->CurrentFrame <= it->MI->FrameCount) {
                ++it->CurrentFrame;
                DrawItemNow(it);
                changed = true;
            } else if (!it->Active && it->CurrentFrame > 0) {
                --it->CurrentFrame;
                DrawItemNow(it);
                changed = true;
            }
        }
    }
    if (!changed)
        MorphTimer->SetEnabled(false);
}

// ---- keys -------------------------------------------------------------------------------------

void TspSkinPopupWindow::NextItem()
{
    // From the last visible row the view moves first. At the very end Cycle brings it back to the
    // top, matching the start index of 0 chosen below.
    if (Scroll && ScrollCode == 0 && ActiveItem != -1 && ActiveItem == VisibleStartIndex + VisibleCount - 1)
        ScrollDown(true);
    const int old = ActiveItem;
    int start = (ActiveItem < 0 || ActiveItem >= ItemCount() - 1) ? 0 : ActiveItem + 1;
    int found = -1;
    // The walk does not wrap: if only separators or disabled rows follow the active one, the
    // selection stays where it is.
    for (int i = start; i < ItemCount(); ++i) {
        if (Scroll && i >= VisibleStartIndex + VisibleCount)
            ScrollDown(false);
        if (Selectable(Item(i))) {
            found = i;
            break;
        }
    }
    if (Scroll && found != -1) {
        // The found row is shown, whichever way the walk went.
        if (found < VisibleStartIndex) {
            VisibleStartIndex = found;
            LayoutItems();
            Invalidate();
        }
        // The view moves down row by row until the found row fits whole, since row heights can
        // differ.
        while (found >= VisibleStartIndex + VisibleCount && CanScroll(2))
            ScrollDown(false);
    }
    if (found == -1 || found == old)
        return;
    ActiveItem = found;
    Item(found)->MouseEnter(true);
    if (old != -1 && old < ItemCount())
        Item(old)->MouseLeave();
}

void TspSkinPopupWindow::PrevItem()
{
    if (Scroll && ScrollCode == 0 && ActiveItem != -1 && ActiveItem == VisibleStartIndex)
        ScrollUp(true);
    const int old = ActiveItem;
    // With nothing active, or the first row active, the search starts from the last row.
    int start = (ActiveItem <= 0) ? ItemCount() - 1 : ActiveItem - 1;
    int found = -1;
    for (int i = start; i >= 0; --i) {
        if (Scroll && i < VisibleStartIndex)
            ScrollUp(false);
        if (Selectable(Item(i))) {
            found = i;
            break;
        }
    }
    if (Scroll && found != -1) {
        while (found < VisibleStartIndex && CanScroll(1))
            ScrollUp(false);
        // This happens when the search jumped to the end while the view was still at the top. The
        // view starts at the found row and is pulled back to a full last page: with 15 rows of
        // which ten fit, row 14 gives a start of 5.
        if (found >= VisibleStartIndex + VisibleCount) {
            VisibleStartIndex = found;
            while (VisibleStartIndex > 0 && VisibleStartIndex > LastStartIndex())
                --VisibleStartIndex;
            LayoutItems();
            Invalidate();
        }
    }
    if (found == -1 || found == old)
        return;
    ActiveItem = found;
    Item(found)->MouseEnter(true);
    if (old != -1 && old < ItemCount())
        Item(old)->MouseLeave();
}

// Accelerator letters are tried before the navigation keys, and the first row whose caption
// matches takes the key; later rows with the same letter are not reached.
void TspSkinPopupWindow::PopupKeyDown(int CharCode)
{
    if (!FShown)
        return;
    if (Enabled()) {
        for (int i = 0; i < ItemCount(); ++i) {
            TspSkinMenuItem* it = Item(i);
            if (!IsAccel(static_cast<WORD>(CharCode), it->MenuItem->Caption()))
                continue;
            const int old = ActiveItem;
            it->MouseEnter(false);
            // Entering may close deeper levels, never this one.
            ActiveItem = i;
            if (old != -1 && old != i && old < ItemCount())
                Item(old)->MouseLeave();
            // The click may close this level, so the method returns without touching its members
            // again.
            it->MouseDown(0, 0);
            return;
        }
    }
    TspSkinMenu* menu = ParentMenu;
    switch (CharCode) {
    case VK_RETURN:
        if (ActiveItem != -1 && ActiveItem < ItemCount())
            Item(ActiveItem)->MouseDown(0, 0);
        break;
    case VK_LEFT:
        // On the first level Left does nothing; on a deeper one it closes the level just as Escape
        // does.
        if (menu->LevelCount() <= 1)
            break;
        [[fallthrough]];
    case VK_ESCAPE: {
        const int n = menu->LevelCount();
        if (n > 1) {
            TspSkinPopupWindow* prev = menu->Level(n - 2);
            // The parent row was held down for its open submenu, so it is released and redrawn
            // before that level closes.
            if (prev->ActiveItem != -1 && prev->ActiveItem < prev->ItemCount()) {
                TspSkinMenuItem* pi = prev->Item(prev->ActiveItem);
                pi->Down = false;
                pi->ReDraw();
            }
        }
        // On the first level n - 1 is 0, so Escape there closes from level 0, the whole chain.
        menu->CloseFrom(n - 1);
        break;
    }
    case VK_UP: PrevItem(); break;
    case VK_RIGHT:
        // Right acts only on a row with subitems, so unlike Return it does not run a plain
        // command.
        if (ActiveItem != -1 && ActiveItem < ItemCount() && Item(ActiveItem)->MenuItem->Count() > 0)
            Item(ActiveItem)->MouseDown(0, 0);
        break;
    case VK_DOWN: NextItem(); break;
    default: break;
    }
}
