/*
 * Lays skinned scroll bars, a skinned header and skinned items over the native list view, which
 * keeps the real scroll position and columns. UpDateScrollBars copies the native ranges into the
 * skinned bars, and the two bar handlers send movements back as differences; FromSB and
 * FInCheckScrollBars keep these directions from triggering each other. The header is a child
 * window, hooked when it is created and released on WM_DESTROY, whose messages go through
 * HeaderWndProc. Items are drawn by SkinDrawItem once SetDrawSkin has bound it as the custom draw
 * event. ChangeSkinData takes over new fonts and colours and refreshes bars, header and items.
 */
#include "skin/controls/SkinListView.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Text.h"
#include "platform/user/Painting.h"
#include "platform/user/ScrollInfo.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"

#include <algorithm>
#include <cstring>

TspSkinCustomListView::TspSkinCustomListView(TComponent* AOwner) : TspSkinViewLink(AOwner, "listview")
{
    Font()->Assign(FDefaultFont.get());
}

// The header hook is removed while the members that HeaderWndProc uses still exist.
TspSkinCustomListView::~TspSkinCustomListView()
{
    ReleaseHeader();
}

void TspSkinCustomListView::DeclarePublished(TPublisher<TspSkinCustomListView>& P)
{
    using C = TspSkinCustomListView;
    DeclareViewLinkRows(P, "listview");
    P.Property("HeaderSkinDataName", &C::HeaderSkinDataName, &C::SetHeaderSkinDataName, "resizetoolbutton");
    P.Property("DrawSkin", &C::DrawSkin, &C::SetDrawSkin, false);
    P.Property("DrawSkinLines", &C::DrawSkinLines, &C::SetDrawSkinLines, false);
    P.Property("OnDrawHeaderSection", &C::OnDrawHeaderSection);
    P.Property("OnDrawSkinSubItem", &C::OnDrawSkinSubItem);
    // DrawSkin binds the item drawing to the view itself: that binding is not written.
    P.Property("OnCustomDrawItem", &C::OnCustomDrawItem).StoredIf(&C::IsCustomDrawItemStored);
}

// At run time, turning this on puts SkinDrawItem into OnCustomDrawItem in place of any handler
// already there. In the designer only the flag is kept, so the items stay natively drawn.
void TspSkinCustomListView::SetDrawSkin(bool Value)
{
    FDrawSkin = Value;
    if (Value && !ComponentState().Contains(csDesigning)) {
        OnCustomDrawItem = MakeEvent(this, &TspSkinCustomListView::SkinDrawItem);
        SetFullDrag(false);
    }
    Invalidate();
}

void TspSkinCustomListView::SetDrawSkinLines(bool Value)
{
    FDrawSkinLines = Value;
    if (Value && ComponentState().Contains(csDesigning))
        SetGridLines(false);
    Invalidate();
}

// The flag holds off scroll bar updates that sizing, painting or item changes would start during
// the inherited call. ChangeSkinData then does the work once; it returns at once while the view is
// loading, so it has to come last.
void TspSkinCustomListView::Loaded()
{
    FInCheckScrollBars = true;
    TspSkinViewLink::Loaded();
    FInCheckScrollBars = false;
    ChangeSkinData();
}

void TspSkinCustomListView::ChangeSkinData()
{
    if (Loading())
        return;
    // No skin data, empty skin data and an unknown piece name all end as -1, which selects the
    // default font and colour below.
    FIndex = FSD && !FSD->Empty ? FSD->GetControlIndex(FSkinDataName) : -1;
    if (FIndex == -1) {
        SetColor(FDefaultColor);
        Font()->Assign(FDefaultFont.get());
    } else if (auto* piece =
                   dynamic_cast<TspDataSkinListView*>(FSD->CtrlList[static_cast<std::size_t>(FIndex)].get())) {
        ApplyViewSkinFont(Font(), FDefaultFont.get(), FUseSkinFont, piece->FontName, piece->FontStyle,
                          piece->FontHeight, piece->FontColor, FSD);
        SetColor(piece->BGColor);
        // Each further mix brings in the background again, so the lines end up closer to the
        // background than to the text colour.
        const TColor mix = MixColors(piece->FontColor, piece->BGColor);
        FLineColor = MixColors(MixColors(mix, piece->BGColor), piece->BGColor);
    }
    // The charset is applied after the branches above because both of them may replace the whole
    // font.
    ApplyViewCharset(Font(), FDefaultFont.get(), FSD);
    UpDateScrollBars();
    RealignViewBars(FVScrollBar, FHScrollBar);
    if (ViewStyle() == vsReport && FHeaderHandle)
        InvalidateRect(FHeaderHandle, nullptr, TRUE_);
    Invalidate();
}

// LVM_GETITEMRECT reads the wanted part of the item from the left field before it fills the
// rectangle. With no item 0 the result is an empty rectangle, so callers must cope with a width
// and height of 0.
TRect TspSkinCustomListView::ItemZeroRect()
{
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!SendMessage(Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)))
        return TRect();
    return TRect(r.left, r.top, r.right, r.bottom);
}

// Copies the native scroll state into the skinned bars, deciding per view style whether a bar
// shows and in what unit it counts. It does nothing while a skinned bar is itself scrolling the
// list (FromSB), as the bar would then be overwritten during its own change.
void TspSkinCustomListView::UpDateScrollBars()
{
    if (!HandleAllocated() || FromSB || Width() <= 5 || Height() <= 5 || FInCheckScrollBars || Loading())
        return;
    HWND wnd = Handle();
    int vmin = 0, vmax = 0, hmin = 0, hmax = 0;
    GetScrollRange(wnd, SB_VERT, &vmin, &vmax);
    GetScrollRange(wnd, SB_HORZ, &hmin, &hmax);
    const int vpos = GetScrollPos(wnd, SB_VERT), hpos = GetScrollPos(wnd, SB_HORZ);
    const TRect item = ItemZeroRect();
    const int itemH = RectHeightOf(item), itemW = RectWidthOf(item);
    const bool visible = Visible();
    bool changed = false;
    // The position is remembered only after the range is set, since the bar may hold another value
    // than the one passed. The change handler later subtracts it to learn how far the bar was
    // moved.
    auto vertical = [&](bool show, int page) {
        changed |= SetViewBarVisible(FVScrollBar, show, FInCheckScrollBars);
        if (FVScrollBar && show) {
            FVScrollBar->SetRange(vmin, vmax, vpos, page);
            FOldVScrollBarPos = FVScrollBar->Position();
        }
    };
    auto horizontal = [&](bool show, int page) {
        changed |= SetViewBarVisible(FHScrollBar, show, FInCheckScrollBars);
        if (FHScrollBar && show) {
            FHScrollBar->SetRange(hmin, hmax, hpos, page);
            FOldHScrollBarPos = FHScrollBar->Position();
        }
    };
    switch (ViewStyle()) {
    case vsIcon:
    case vsSmallIcon: {
        // Icon views scroll in pixels, by half an item at a time: an item 75 high gives a step of
        // 37. The lower limit of 1 covers an empty list, where the item height is 0.
        const int step = std::max(1, itemH / 2);
        for (TspSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
            if (bar) {
                bar->SetSmallChange(step);
                bar->SetLargeChange(step);
            }
        vertical(Height() < vmax && visible, Height());
        horizontal(Width() < hmax && visible, Width());
        break;
    }
    case vsList: {
        const int perPage = static_cast<int>(SendMessage(wnd, LVM_GETCOUNTPERPAGE, 0, 0));
        const int count = static_cast<int>(SendMessage(wnd, LVM_GETITEMCOUNT, 0, 0));
        vertical(false, 0);
        // The page is counted in item columns: a view 400 wide with items of 120 gives 3. An empty
        // list has no item width, and 1 stands in to avoid a division by zero.
        const int w = count == 0 || itemW == 0 ? 1 : itemW;
        if (FHScrollBar) {
            FHScrollBar->SetSmallChange(1);
            FHScrollBar->SetLargeChange(1);
        }
        horizontal(perPage < count && visible, Width() / w);
        break;
    }
    case vsReport: {
        const int perPage = static_cast<int>(SendMessage(wnd, LVM_GETCOUNTPERPAGE, 0, 0));
        if (FVScrollBar) {
            FVScrollBar->SetSmallChange(1);
            FVScrollBar->SetLargeChange(std::max(1, perPage));
        }
        // In this style the native range counts rows from 0, so vmax + 1 is the number of rows.
        // With 30 rows vmax is 29: a page of 20 shows the bar, a page of 30 hides it.
        vertical(perPage < vmax + 1 && visible, perPage);
        horizontal(Width() < hmax && visible, Width());
        break;
    }
    }
    FinishViewBars(this, FVScrollBar, FHScrollBar, changed, FInCheckScrollBars);
}

// Turns a move of the skinned bar into a scroll of the native list. FromSB stays set throughout,
// so that a paint or item change caused by the scroll does not write the native position back into
// the bar. An open label edit is cancelled before the list moves under it.
void TspSkinCustomListView::VScrollBarChange(TObject*)
{
    if (!FVScrollBar || !HandleAllocated())
        return;
    FromSB = true;
    if (IsEditing())
        SendMessage(Handle(), LVM_CANCELEDITLABEL, 0, 0);
    const int diff = FVScrollBar->Position() - FOldVScrollBarPos;
    // LVM_SCROLL takes pixels, while the bar counts rows in report style: moving from 12 to 15
    // with rows 17 high sends 3 * 17 = 51. In the icon styles the difference is in pixels already.
    const int dy = ViewStyle() == vsReport || ViewStyle() == vsList ? diff * RectHeightOf(ItemZeroRect()) : diff;
    SendMessage(Handle(), LVM_SCROLL, 0, dy);
    FOldVScrollBarPos = FVScrollBar->Position();
    FromSB = false;
}

void TspSkinCustomListView::HScrollBarChange(TObject*)
{
    if (!FHScrollBar || !HandleAllocated())
        return;
    FromSB = true;
    if (IsEditing())
        SendMessage(Handle(), LVM_CANCELEDITLABEL, 0, 0);
    const int diff = FHScrollBar->Position() - FOldHScrollBarPos;
    // In list style the bar counts columns, and each one is sent as a single line scroll: a
    // difference of -2 sends SB_LINELEFT twice. The other styles pass the pixel difference
    // directly.
    if (ViewStyle() == vsList) {
        for (int i = 0; i < std::abs(diff); ++i)
            SendMessage(Handle(), WM_HSCROLL, diff > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
    } else {
        SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(diff), 0);
    }
    FOldHScrollBarPos = FHScrollBar->Position();
    FromSB = false;
}

void TspSkinCustomListView::Change(TListItem* Item, TItemChange AChange)
{
    // OnChange may free the view.
    const TLifeWatch watch(this);
    TspSkinViewLink::Change(Item, AChange);
    if (watch.Gone())
        return;
    if (!FInCheckScrollBars)
        UpDateScrollBars();
}

// Works in two stages around the inherited call: header painting and the hooking of a new header
// come before it, while bar updates come after it, when the native control has already dealt with
// the message.
void TspSkinCustomListView::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (AnswerFrameMessage(Message))
        return;
    switch (Message.Msg) {
    case WM_SKINPAINTHEADER:
        if (FHeaderHandle)
            PaintHeader(reinterpret_cast<HDC>(Message.WParam));
        return;
    case WM_PARENTNOTIFY:
        // Windows tells a parent of each new child through this message, with the child's handle
        // in LParam. The class name picks out the header, because other children, such as the
        // label editor, are reported the same way.
        if (LOWORD(Message.WParam) == WM_CREATE && ShowColumnHeaders()) {
            HWND child = reinterpret_cast<HWND>(Message.LParam);
            char name[81] = {};
            GetClassName(child, name, 80);
            if (std::strcmp(name, "SysHeader32") == 0)
                SubclassHeader(child);
        }
        break;
    default:
        break;
    }
    TspSkinViewLink::WndProc(Message);
    if (watch.Gone())
        return;
    switch (Message.Msg) {
    case WM_SIZE:
        if (!FInCheckScrollBars && Items()->Count() > 0)
            UpDateScrollBars();
        if (ViewStyle() == vsReport && FHeaderHandle)
            InvalidateRect(FHeaderHandle, nullptr, FALSE_);
        break;
    case WM_PAINT:
        // Each paint brings the bars up to date, which catches scrolling that did not come from
        // them.
        if (!FInCheckScrollBars)
            UpDateScrollBars();
        // After the native paint, the single pixel row right below the header is filled with the
        // background colour. FillRect leaves out the bottom edge, so a header 24 high gets just
        // row 24 filled.
        if (ViewStyle() == vsReport && FHeaderHandle && (GridLines() || FDrawSkin)) {
            RECT hr{};
            GetWindowRect(FHeaderHandle, &hr);
            HDC dc = GetDC(Handle());
            HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
            RECT line{0, hr.bottom - hr.top, Width(), hr.bottom - hr.top + 1};
            FillRect(dc, &line, b);
            DeleteObject(b);
            ReleaseDC(Handle(), dc);
        }
        break;
    case WM_KEYDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEWHEEL:
        UpDateScrollBars();
        break;
    // The hook goes with the window. If the window is created anew, its header is hooked again
    // through WM_PARENTNOTIFY.
    case WM_DESTROY:
        ReleaseHeader();
        break;
    default:
        break;
    }
}

// ---- header -------------------------------------------------------------------------

void TspSkinCustomListView::SubclassHeader(HWND Header)
{
    // One header is hooked at a time, so an earlier hook goes first. The handle is stored before
    // the hook is installed because HeaderWndProc reads it for every message.
    ReleaseHeader();
    FHeaderHandle = Header;
    FHeaderInstance.Install(Header);
}

// May run with nothing hooked, as it does before the first header is taken. The null handle makes
// PaintHeader return at once and stops the header refreshes elsewhere.
void TspSkinCustomListView::ReleaseHeader()
{
    FHeaderInstance.Remove();
    FHeaderHandle = nullptr;
}

// Painting, erasing and position changes are answered here and never reach the native header. The
// other messages go to it first, and only then is the pressed state that PaintHeader uses brought
// up to date.
void TspSkinCustomListView::HeaderWndProc(TMessage& Message)
{
    HWND h = FHeaderHandle;
    switch (Message.Msg) {
    // Every proposed width is raised by 25 pixels, so a header asked to be 400 wide becomes 425.
    // PaintHeader fills the extra room, as it works from the window's real size.
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        if (wp)
            wp->cx += 25;
        Message.Result = 0;
        return;
    }
    case WM_PAINT:
        PaintHeader(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 0;
        return;
    // Reporting the background as erased avoids flicker; PaintHeader covers the full width with
    // the sections and the piece to their right.
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    default:
        break;
    }
    // The header tells the view of a click: its OnColumnClick may free it.
    if (!FHeaderInstance.CallNext(Message))
        return;
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
        // The coordinates are packed as signed 16-bit values: without the casts to short, -1 would
        // be read as 65535.
        const TPoint p(static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam)));
        FActiveSection = -1;
        const int n = static_cast<int>(SendMessage(h, HDM_GETITEMCOUNT, 0, 0));
        // FActiveSection holds the index that GetSectionRect was asked with, not necessarily the
        // header's item number. PaintHeader compares it with the same kind of index, so the two
        // loops must stay alike.
        for (int i = 0; i < n; ++i) {
            const TRect r = GetSectionRect(i);
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                FActiveSection = i;
                break;
            }
        }
        HDHITTESTINFO hit{};
        hit.pt = POINT{p.x, p.y};
        SendMessage(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // A press on a divider starts a resize, so FHeaderDown stays false and no section is drawn
        // pressed.
        if (hit.flags & HHT_ONDIVIDER)
            FDevDown = true;
        else
            FHeaderDown = true;
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE);
        break;
    }
    case WM_MOUSEMOVE:
        // Section widths change while a divider is dragged, which moves the sections after it, so
        // the whole header is redrawn.
        if (FDevDown)
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE);
        break;
    case WM_LBUTTONUP:
        FHeaderDown = FDevDown = false;
        FActiveSection = -1;
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE);
        break;
    default:
        break;
    }
}

// With full drag the sections can be reordered, and Index is then a place from left to right that
// the order array turns into an item: with the order 2, 0, 1, place 0 gives item 2. Without full
// drag, or if the order cannot be read, Index is used as the item itself.
TRect TspSkinCustomListView::GetSectionRect(int Index)
{
    int item = Index;
    if (FullDrag()) {
        const int n = static_cast<int>(SendMessage(FHeaderHandle, HDM_GETITEMCOUNT, 0, 0));
        std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
        if (n > 0 && Index >= 0 && Index < n &&
            SendMessage(FHeaderHandle, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data())))
            item = order[static_cast<std::size_t>(Index)];
    }
    RECT r{};
    SendMessage(FHeaderHandle, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    return TRect(r.left, r.top, r.right, r.bottom);
}

namespace {

// The header piece: a button piece's geometry, pictures and colours, or
// none (built-in look).
struct THeaderSkin {
    TspSkinPieceGeometry G;
    TRect Down;
    TColor FontColor = 0, DownFontColor = 0;
};

// Fills S for a usable header piece. False tells the callers to draw the built-in look: no skin
// data, an unknown name, a piece of another kind, no picture, or a resize mode below 1, which
// ComposeHeaderPiece does not handle.
bool GetHeaderSkin(const TspSkinData* Data, const std::string& Name, THeaderSkin& S)
{
    const int i = Data && !Data->Empty ? Data->GetControlIndex(Name) : -1;
    if (i < 0)
        return false;
    auto* p = dynamic_cast<TspDataSkinButtonControl*>(Data->CtrlList[static_cast<std::size_t>(i)].get());
    if (!p)
        return false;
    S.G.CopyFromPiece(*p, *Data);
    if (!S.G.Picture || S.G.ResizeMode < 1)
        return false;
    // A missing pressed picture falls back to the active one, and a missing active one to the
    // normal one, so Down is null only if all three are.
    const TRect active = IsNullRect(p->ActiveSkinRect) ? p->SkinRect : p->ActiveSkinRect;
    S.Down = IsNullRect(p->DownSkinRect) ? active : p->DownSkinRect;
    S.FontColor = p->FontColor;
    S.DownFontColor = p->DownFontColor;
    return true;
}

// Composes the piece (rectangle R of its picture) at W x H into B; a
// one-row piece is composed at its own height and stretched.
void ComposeHeaderPiece(THeaderSkin& S, TBitmap* B, TRect R, int W, int H, bool LeftPart)
{
    B->SetSize(W, H);
    int w = W, h = H;
    // The fitted w and h are not used further: the header decides the size, and the piece has to
    // fill W x H whatever it would prefer.
    S.G.FitSize(true, w, h);
    TBitmap tmp;
    if (S.G.ResizeMode == 1) {
        auto compose = LeftPart ? CreateLeftSkinImage : CreateSkinImage;
        compose(S.G.LTPt, S.G.RTPt, S.G.LBPt, S.G.RBPt, S.G.ClRect, S.G.NewLTPoint, S.G.NewRTPoint, S.G.NewLBPoint,
                S.G.NewRBPoint, S.G.NewClRect, B, S.G.Picture, R, W, H, true, S.G.LeftStretch, S.G.TopStretch,
                S.G.RightStretch, S.G.BottomStretch, S.G.StretchEffect, S.G.StretchType);
        return;
    }
    auto compose = LeftPart ? CreateLeftHSkinImage : CreateHSkinImage;
    compose(S.G.LTPt.x, S.G.SkinWidth() - S.G.RTPt.x, &tmp, S.G.Picture, R, W, H, S.G.StretchEffect);
    B->Canvas()->StretchDraw(TRect(0, 0, W, H), &tmp);
}

}  // namespace

// Paints the sections one by one and then the strip to the right of the last one. With a DC passed
// in it draws there; otherwise it opens a paint cycle of its own, which also clears the header's
// update region.
void TspSkinCustomListView::PaintHeader(HDC DC)
{
    HWND h = FHeaderHandle;
    if (!h)
        return;
    PAINTSTRUCT ps{};
    HDC dc = DC ? DC : BeginPaint(h, &ps);
    TCanvas C;
    C.SetHandle(dc);
    const int n = static_cast<int>(SendMessage(h, HDM_GETITEMCOUNT, 0, 0));
    int right = 0;
    for (int i = 0; i < n; ++i) {
        const TRect r = GetSectionRect(i);
        right = std::max(right, static_cast<int>(r.right));
        // The header may hold more sections than the view has columns; such a section gets its
        // background but no caption.
        TListColumn* column = i < Columns()->Count() ? Column(i) : nullptr;
        DrawHeaderSection(&C, column, i == FActiveSection && FHeaderDown, r);
    }
    RECT wr{};
    GetWindowRect(h, &wr);
    const int height = wr.bottom - wr.top;
    // With sections ending at 250 in a header 425 wide, the strip runs from 250 to 426, one pixel
    // past the edge.
    const TRect rest(right, 0, wr.right - wr.left + 1, height);
    if (RectWidthOf(rest) > 0 && height > 0) {
        TBitmap B;
        THeaderSkin S;
        if (GetHeaderSkin(FSD, FHeaderSkinDataName, S)) {
            ComposeHeaderPiece(S, &B, S.G.SkinRect, RectWidthOf(rest), height, true);
        } else {
            B.SetSize(RectWidthOf(rest), height);
            B.Canvas()->Brush()->SetColor(clBtnFace);
            B.Canvas()->Pen()->SetColor(clBtnShadow);
            B.Canvas()->Rectangle(0, 0, B.Width(), B.Height());
        }
        C.Draw(rest.left, rest.top, &B);
    }
    // The canvas has to let go of the DC before EndPaint gives it back.
    C.SetHandle(nullptr);
    // Only a DC taken here is given back: a DC that came with the message
    // stays its sender's.
    if (!DC)
        EndPaint(h, &ps);
}

// Builds the section in a bitmap and copies it in one step, so no half-drawn state shows. A draw
// handler therefore works in coordinates that start at 0, 0 and not at the section's place in the
// header. Sections without width, such as a column dragged shut, are skipped.
void TspSkinCustomListView::DrawHeaderSection(TCanvas* Cnvs, TListColumn* Column, bool Pressed, TRect R)
{
    if (RectWidthOf(R) <= 0 || RectHeightOf(R) <= 0)
        return;
    TBitmap B;
    THeaderSkin S;
    if (GetHeaderSkin(FSD, FHeaderSkinDataName, S)) {
        ComposeHeaderPiece(S, &B, Pressed ? S.Down : S.G.SkinRect, RectWidthOf(R), RectHeightOf(R), false);
        B.Canvas()->Font()->Assign(Font());
        B.Canvas()->Font()->SetColor(Pressed ? S.DownFontColor : S.FontColor);
    } else {
        B.SetSize(RectWidthOf(R), RectHeightOf(R));
        B.Canvas()->Pen()->SetColor(Pressed ? TColor(0x800000) : clBtnShadow);
        B.Canvas()->Brush()->SetColor(Pressed ? TColor(0xB59385) : clBtnFace);
        B.Canvas()->Rectangle(0, 0, B.Width(), B.Height());
        B.Canvas()->Font()->Assign(Font());
        B.Canvas()->Font()->SetColor(clBtnText);
    }
    B.Canvas()->Brush()->SetStyle(bsClear);
    if (Column) {
        if (OnDrawHeaderSection)
            RaiseEvent(this, OnDrawHeaderSection, B.Canvas(), Column, Pressed, TRect(0, 0, B.Width(), B.Height()));
        else
            DrawSectionCaption(B.Canvas(), Column, TRect(0, 0, B.Width(), B.Height()));
    }
    Cnvs->Draw(R.left, R.top, &B);
}

// Places the optional image and the caption inside the section, 5 pixels in from each side.
void TspSkinCustomListView::DrawSectionCaption(TCanvas* C, TListColumn* Column, TRect R)
{
    R.left += 5;
    R.right -= 5;
    std::string text = Column->Caption();
    const int width = RectWidthOf(R);
    TCustomImageList* images = SmallImages();
    const bool image = images && Column->ImageIndex() >= 0 && Column->ImageIndex() < images->Count();
    int left = R.left;
    // The height comes from a fixed sample, not from the caption, so captions with and without
    // descenders sit on the same line. In a section 24 high with text 15 high, top is 12 - 7 = 5,
    // or 4 if the font height is odd.
    const int textH = C->TextHeight("Wg");
    int top = R.top + RectHeightOf(R) / 2 - textH / 2;
    if (C->Font()->Height() % 2 != 0)
        --top;
    if (image) {
        const std::string full = text;
        // The image and a gap of 10 are taken off the room first: in a section 100 wide with an
        // image of 16, the text gets 90 - 26 = 64. A caption that had to be shortened stays at the
        // left; only a complete one follows the column's alignment.
        ShortenTextToWidth(C, text, width - images->Width() - 10);
        const int block = C->TextWidth(text) + images->Width() + 10;
        if (text == full) {
            if (Column->Alignment() == taRightJustify)
                left = R.right - block;
            else if (Column->Alignment() == taCenter)
                left = R.left + width / 2 - block / 2;
        }
        images->Draw(C, left, R.top + RectHeightOf(R) / 2 - images->Height() / 2, Column->ImageIndex());
        left += images->Width() + 10;
    } else {
        ShortenTextToWidth(C, text, width);
        if (Column->Alignment() == taRightJustify)
            left = R.right - C->TextWidth(text);
        else if (Column->Alignment() == taCenter)
            left = R.left + width / 2 - C->TextWidth(text) / 2;
    }
    C->TextRect(R, left, top, text);
}

// ---- item drawing -------------------------------------------------------------------

namespace {

// Data must not be null here; SkinDrawItem has checked it before it calls.
TspDataSkinCheckRadioControl* FindCheckPiece(const TspSkinData* Data, const std::string& Name)
{
    const int i = Data->GetControlIndex(Name);
    if (i < 0)
        return nullptr;
    return dynamic_cast<TspDataSkinCheckRadioControl*>(Data->CtrlList[static_cast<std::size_t>(i)].get());
}

}  // namespace

// Draws the cells after the first column, either on the view or, with Cells set, into the bitmap
// of a selected row. Shift is how far that bitmap starts to the right of the row: with a first
// column of 100 and a shift of 20, the first cell begins at 80 in the bitmap.
void TspSkinCustomListView::DrawSubItems(TCanvas* C, TListItem* Item, TCustomDrawState State, TRect BR, int Shift,
                                         bool Cells)
{
    int x = static_cast<int>(SendMessage(Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
    TStrings* subs = Item->SubItems();
    // Sub item i belongs to column i + 1, so sub items beyond the last column are left out.
    for (int i = 0; i < subs->Count() && i + 1 < Columns()->Count(); ++i) {
        const int w = Column(i + 1)->Width();
        TRect cell(BR.left + x - Shift, Cells ? 0 : BR.top, BR.left + x + w - Shift, Cells ? BR.bottom - BR.top : BR.bottom);
        // Cells on the view clear their own background. In the bitmap the same fill would wipe out
        // the selection already drawn there.
        if (!Cells)
            C->FillRect(cell);
        cell.left += 3;
        cell.right -= 3;
        // A handler takes over the whole cell, image and text included.
        if (OnDrawSkinSubItem) {
            RaiseEvent(this, OnDrawSkinSubItem, this, Item, i, State, C, cell);
        } else {
            TCustomImageList* images = SmallImages();
            const int img = Item->SubItemImages(i);
            if (images && img >= 0 && img < images->Count()) {
                images->Draw(C, cell.left, cell.top, img);
                cell.left += images->Width() + 3;
            }
            std::string s = subs->Strings(i);
            ShortenTextToWidth(C, s, RectWidthOf(cell));
            DrawAlignedText(C, s, cell, Column(i + 1)->Alignment(), TspTextPrefix::AsWritten);
        }
        x += w;
    }
}

// Draws one item in layers: background, then the caption with or without a selection, the image,
// the check mark, the cells and last the lines. DefaultDraw is cleared only once a piece is found,
// so every earlier return leaves the item to the native control.
void TspSkinCustomListView::SkinDrawItem(TCustomListView*, TListItem* Item, TCustomDrawState State,
                                         bool& DefaultDraw)
{
    if (ComponentState().Contains(csDesigning) || !FSD || FSD->Empty)
        return;
    TspDataSkinListBox* piece = FindItemPiece(FSD, FItemSkinDataName);
    if (!piece)
        return;  // the native drawing stays
    DefaultDraw = false;
    TBitmap* picture = SkinPictureAt(FSD, piece->PictureIndex);
    TCanvas* C = Canvas();
    const TViewStyle style = ViewStyle();
    HIMAGELIST third = nullptr;
    int thirdW = 0, thirdH = 0, thirdCount = 0;
    // An image list may have been given to the native window directly, without the view's own
    // image properties. It is then asked for by message and drawn through its handle further down.
    if (!SmallImages() && !LargeImages()) {
        third = reinterpret_cast<HIMAGELIST>(
            SendMessage(Handle(), LVM_GETIMAGELIST, style == vsIcon ? LVSIL_NORMAL : LVSIL_SMALL, 0));
        if (third) {
            ImageList_GetIconSize(third, &thirdW, &thirdH);
            thirdCount = ImageList_GetImageCount(third);
        }
    }
    TRect LR = Item->DisplayRect(drLabel);
    // In list style the label is cut to the measured caption plus 2 pixels. DT_NOPREFIX makes an
    // "&" count as a visible character, as it is drawn that way too.
    if (style == vsList) {
        RECT calc{0, 0, 0, 0};
        DrawTextW(C->Handle(), Item->Caption().c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        LR.right = LR.left + (calc.right - calc.left) + 2;
    }
    TRect IR = Item->DisplayRect(drIcon);
    TRect BR = Item->DisplayRect(drBounds);
    TCustomImageList* IL = style == vsIcon ? LargeImages() : SmallImages();
    if (style == vsIcon) {
        LR.left += 2;
        LR.right += 2;
    }
    TRect SR;
    if (style == vsIcon) {
        SR = Item->DisplayRect(drLabel);
    } else {
        // The selection starts at the label and leaves the image uncovered. In list style a
        // caption 60 wide gives a label of 62 and a selection of 66; an empty caption gets 20
        // extra so that the selection can still be seen.
        SR = Item->DisplayRect(drSelectBounds);
        SR.left = LR.left;
        if (style == vsList) {
            SR = LR;
            SR.right += Item->Caption().empty() ? 20 : 4;
        }
    }
    // A whole-row selection covers the cells too.
    if (style == vsReport && RowSelect())
        SR.right = BR.right;
    // The lowest pixel row stays out of both the selection and the background fill below; the skin
    // lines are drawn in it.
    SR.bottom -= 1;
    TspDataSkinCheckRadioControl* check = FindCheckPiece(FSD, FCheckSkinDataName);
    const int inset = style == vsReport ? 3 : 2;
    const bool wrap = style == vsIcon && IconOptions()->WrapText();

    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(TRect(BR.left, BR.top, BR.right, BR.bottom - 1));
    C->Brush()->SetStyle(bsClear);
    // A selected item is put together in a bitmap as large as the selection and copied at the end.
    // If that rectangle is empty, the item is drawn like an unselected one.
    if (State.Contains(cdsSelected) && RectWidthOf(SR) > 0 && RectHeightOf(SR) > 0) {
        TBitmap B;
        B.SetSize(RectWidthOf(SR), RectHeightOf(SR));
        DrawSelectedItemBack(&B, *piece, picture, Focused(), Font());
        // Moves the label into the bitmap's coordinates, whose origin is the corner of the
        // selection.
        TRect TR(LR.left - SR.left, LR.top - SR.top, LR.right - SR.left, LR.bottom - SR.top);
        std::string text = Item->Caption();
        if (!wrap) {
            ShortenTextToWidth(B.Canvas(), text, RectWidthOf(LR) - (style == vsList ? 0 : inset));
            TR.left += inset;
            DrawTextVCentered(B.Canvas(), text, TR, TspTextPrefix::AsWritten);
        } else {
            TR.right -= 4;
            DrawWrappedText(B.Canvas(), text, TR, true, TspTextPrefix::AsWritten);
        }
        // With whole-row selection the cells are part of the bitmap, and the later cell drawing
        // skips such a row. The two conditions have to stay opposite, or the cells would be drawn
        // twice or not at all.
        if (style == vsReport && RowSelect())
            DrawSubItems(B.Canvas(), Item, State, TRect(0, 0, B.Width(), B.Height()), SR.left - BR.left, true);
        C->Draw(SR.left, SR.top, &B);
    } else {
        C->Font()->Assign(Font());
        std::string text = Item->Caption();
        if (!wrap) {
            ShortenTextToWidth(C, text, RectWidthOf(LR) - inset);
            DrawTextVCentered(C, text, TRect(LR.left + inset, LR.top, LR.right, LR.bottom), TspTextPrefix::AsWritten);
        } else {
            DrawWrappedText(C, text, TRect(LR.left, LR.top, LR.right - 4, LR.bottom), false, TspTextPrefix::AsWritten);
        }
    }

    if (third) {
        if (Item->ImageIndex() >= 0 && Item->ImageIndex() < thirdCount) {
            int x = IR.left, y = IR.top;
            if (style == vsIcon) {
                x = IR.left + RectWidthOf(IR) / 2 - thirdW / 2;
                y = IR.top + 2;
                // The check mark is placed from IR.left further down, so moving that edge to the
                // centred image keeps the mark beside it.
                if (Checkboxes())
                    IR.left = x;
            } else {
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(Color());
                C->FillRect(TRect(x, y, x + thirdW, y + thirdH));
            }
            ImageList_DrawEx(third, Item->ImageIndex(), C->Handle(), x, y, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
        }
    } else if (IL && Item->ImageIndex() >= 0 && Item->ImageIndex() < IL->Count()) {
        if (style == vsIcon)
            IL->Draw(C, IR.left + RectWidthOf(IR) / 2 - IL->Width() / 2, IR.top + 2, Item->ImageIndex());
        else
            IL->Draw(C, IR.left, IR.top, Item->ImageIndex());
    }

    if (Checkboxes() && check) {
        TBitmap* cpic = SkinPictureAt(FSD, check->PictureIndex);
        const TRect src = Item->Checked() ? check->CheckImageRect : check->UnCheckImageRect;
        if (cpic && RectWidthOf(src) > 0 && RectHeightOf(src) > 0) {
            TBitmap cb;
            cb.SetSize(RectWidthOf(src), RectHeightOf(src));
            cb.Canvas()->CopyRect(TRect(0, 0, cb.Width(), cb.Height()), cpic->Canvas(), src);
            cb.SetTransparent(true);
            // The mark sits one pixel left of the image. In rows it is centred on the image
            // height: with 16 and a mark of 13, it starts at 8 - 6 - 1 = 1 below the row's top. A
            // mark of 20 would start at -3, which the limit below raises to the top of the row.
            const int x = IR.left - cb.Width() - 1;
            int y = style == vsIcon ? IR.bottom - cb.Height() - 1
                                    : BR.top + RectHeightOf(IR) / 2 - cb.Height() / 2 - 1;
            y = std::max(y, static_cast<int>(BR.top));
            C->Draw(x, y, &cb);
        }
    }

    if (style == vsReport && (!State.Contains(cdsSelected) || !RowSelect()) && Item->SubItems()->Count() > 0) {
        // DrawSubItems fills each cell with the canvas brush, so the brush must be solid and in
        // the background colour before the call.
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color());
        C->Font()->Assign(Font());
        DrawSubItems(C, Item, State, BR, 0, false);
        C->Brush()->SetStyle(bsClear);
    }

    // Each vertical line takes the last pixel of its column: widths of 100 and 80 put lines at 99
    // and 179 from the row's left. The horizontal line uses the row kept free by the fills above,
    // and the first item also gets one just above it.
    if (style == vsReport && Columns()->Count() > 0 && FDrawSkinLines) {
        C->Pen()->SetColor(FLineColor);
        int x = BR.left;
        for (int i = 0; i < Columns()->Count(); ++i) {
            x += Column(i)->Width();
            C->MoveTo(x - 1, BR.top);
            C->LineTo(x - 1, BR.bottom);
        }
        C->MoveTo(BR.left, BR.bottom - 1);
        C->LineTo(Width(), BR.bottom - 1);
        if (Item->Index() == 0) {
            C->MoveTo(BR.left, BR.top - 1);
            C->LineTo(Width(), BR.top - 1);
        }
    }
}

void RegisterSkinListViewClasses() { RegisterClasses<TspSkinCustomListView, TspSkinListView>(); }
