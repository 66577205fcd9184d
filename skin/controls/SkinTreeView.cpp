/*
 * Gives a native tree view skin colours, fonts, expand buttons and separate scroll bars.
 * ChangeSkinData looks the skin piece up and stores the colours and button pictures that the
 * drawing code uses later. UpDateScrollBars copies the native scroll state to the skin bars, while
 * VScrollBarChange and HScrollBarChange carry a bar's position back to the tree. With DrawSkin on,
 * SkinDrawItem replaces the native drawing of each node: it calls DrawButtonAndLines, which also
 * sets FButtonSize, and then DrawNodeImage, which relies on that size.
 */
#include "skin/controls/SkinTreeView.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Blit.h"
#include "platform/rtl/Checked.h"
#include "platform/shell/ShellIcons.h"
#include "platform/user/ScrollInfo.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinDrawUtils.h"

#include <algorithm>
#include <cstdlib>

TspSkinCustomTreeView::TspSkinCustomTreeView(TComponent* AOwner) : TspSkinViewLink(AOwner, "treeview") {}

TspSkinCustomTreeView::~TspSkinCustomTreeView() = default;

void TspSkinCustomTreeView::DeclarePublished(TPublisher<TspSkinCustomTreeView>& P)
{
    using C = TspSkinCustomTreeView;
    DeclareViewLinkRows(P, "treeview");
    P.Property("DrawSkin", &C::DrawSkin, &C::SetDrawSkin, false);
    P.Property("ButtonImageList", &C::ButtonImageList, &C::SetButtonImageList);
    P.Property("ButtonNoExpandImageIndex", &C::ButtonNoExpandImageIndex, &C::SetButtonNoExpandImageIndex, 0);
    P.Property("ButtonExpandImageIndex", &C::ButtonExpandImageIndex, &C::SetButtonExpandImageIndex, 1);
    // DrawSkin binds the item drawing to the view itself: that binding is not written.
    P.Property("OnAdvancedCustomDrawItem", &C::OnAdvancedCustomDrawItem).StoredIf(&C::IsCustomDrawItemStored);
}

void TspSkinCustomTreeView::SetDrawSkin(bool Value)
{
    // In the designer only the flag is stored, and the native drawing stays. At run time the
    // binding takes the place of a handler assigned earlier to the same event.
    FDrawSkin = Value;
    if (Value && !ComponentState().Contains(csDesigning))
        OnAdvancedCustomDrawItem = MakeEvent(this, &TspSkinCustomTreeView::SkinDrawItem);
    Invalidate();
}

void TspSkinCustomTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinViewLink::Notification(AComponent, Operation);
    // The image list belongs to someone else; dropping the pointer when it is removed keeps
    // DrawButtonAndLines from using a dead list.
    if (Operation == opRemove && AComponent == FButtonImageList)
        FButtonImageList = nullptr;
}

void TspSkinCustomTreeView::Loaded()
{
    TspSkinViewLink::Loaded();
    // ChangeSkinData does nothing while the view is loading, so the skin is applied here, once the
    // stored properties are in place.
    ChangeSkinData();
}

namespace {

// A square bitmap as wide as R, R of the picture copied (stretched when it
// is not square) and made transparent by its corner colour.
void CutButtonImage(TBitmap& B, TBitmap* Picture, const TRect& R)
{
    const int side = RectWidthOf(R);
    B.SetSize(side, side);
    B.Canvas()->CopyRect(TRect(0, 0, side, side), Picture->Canvas(), R);
    B.SetTransparent(true);
}

}  // namespace

// Puts the drawing values back to those used without a skin. Pictures of size 0 count as empty,
// which makes DrawButtonAndLines fall back to its drawn plus and minus.
void TspSkinCustomTreeView::ForgetSkin()
{
    FLineColor = 0x808080;
    FButtonColor = 0x808080;
    FExpandImage.SetSize(0, 0);
    FNoExpandImage.SetSize(0, 0);
    TspSkinViewLink::ForgetSkin();
}

void TspSkinCustomTreeView::ChangeSkinData()
{
    // There are three outcomes: with no piece the default colours and font return; a tree piece
    // supplies its own; a piece of another kind leaves both as they are. The character set, image
    // list background and scroll bars are brought up to date in each case.
    if (Loading())
        return;
    FIndex = FSD && !FSD->Empty ? FSD->GetControlIndex(FSkinDataName) : -1;
    auto* piece = FIndex == -1 ? nullptr
                               : dynamic_cast<TspDataSkinTreeView*>(FSD->CtrlList[static_cast<std::size_t>(FIndex)].get());
    if (FIndex == -1) {
        SetColor(FDefaultColor);
        Font()->Assign(FDefaultFont.get());
        FLineColor = 0x808080;
        FButtonColor = 0x808080;
        FExpandImage.SetSize(0, 0);
        FNoExpandImage.SetSize(0, 0);
    } else if (piece) {
        ApplyViewSkinFont(Font(), FDefaultFont.get(), FUseSkinFont, piece->FontName, piece->FontStyle,
                          piece->FontHeight, piece->FontColor, FSD);
        SetColor(piece->BGColor);
        // The background is mixed in twice for the lines but once for the button frame, so it
        // weighs more in the lines.
        FLineColor = MixColors(MixColors(piece->FontColor, piece->BGColor), piece->BGColor);
        FButtonColor = MixColors(piece->FontColor, piece->BGColor);
        TBitmap* pic = SkinPictureAt(FSD, piece->PictureIndex);
        // Both pictures are needed or neither is kept, as the drawing code uses them as a pair.
        // The widths must be positive because they become the bitmaps' sides.
        if (!pic || IsNullRect(piece->ExpandImageRect) || IsNullRect(piece->NoExpandImageRect) ||
            RectWidthOf(piece->ExpandImageRect) <= 0 || RectWidthOf(piece->NoExpandImageRect) <= 0) {
            FExpandImage.SetSize(0, 0);
            FNoExpandImage.SetSize(0, 0);
        } else {
            CutButtonImage(FExpandImage, pic, piece->ExpandImageRect);
            CutButtonImage(FNoExpandImage, pic, piece->NoExpandImageRect);
        }
    }
    // Comes after the branches above, since they may replace the font.
    ApplyViewCharset(Font(), FDefaultFont.get(), FSD);
    // The node pictures sit on the tree's own background; the shell's
    // shared lists keep theirs, as every other user of them draws from them.
    for (TCustomImageList* list : {Images(), StateImages()})
        if (list && !IsShellImageList(list))
            list->SetBkColor(Color());
    UpDateScrollBars();
    RealignViewBars(FVScrollBar, FHScrollBar);
    Invalidate();
}

void TspSkinCustomTreeView::UpDateScrollBars()
{
    // Showing or hiding a bar can resize the view and so lead back here through WM_SIZE; the flag,
    // which the helpers below also receive, ends such a nested call at once.
    if (Loading() || FInCheckScrollBars || !HandleAllocated())
        return;
    bool changed = false;
    HWND wnd = Handle();
    // A message first: the native tree brings its rows and scroll
    // information up to date before it answers one.
    const int count = static_cast<int>(SendMessage(wnd, TVM_GETCOUNT, 0, 0));
    if (FVScrollBar) {
        int mn = 0, mx = 0;
        GetScrollRange(wnd, SB_VERT, &mn, &mx);
        const int pos = GetScrollPos(wnd, SB_VERT);
        const int page = static_cast<int>(SendMessage(wnd, TVM_GETVISIBLECOUNT, 0, 0));
        // The range counts rows, with mx as the last one. With mx 29, a page of 10 and 30 nodes
        // the bar is shown; with 8 nodes, mx 7 and the same page all rows fit and it is hidden. A
        // maximum not below the node count cannot be a row index, so it shows no bar either.
        const bool show = mx > 0 && page <= mx && count > mx && Visible();
        changed |= SetViewBarVisible(FVScrollBar, show, FInCheckScrollBars);
        if (show)
            FVScrollBar->SetRange(mn, mx, pos, page);
    }
    if (FHScrollBar) {
        int mn = 0, mx = 0;
        GetScrollRange(wnd, SB_HORZ, &mn, &mx);
        const int pos = GetScrollPos(wnd, SB_HORZ);
        // This range is in pixels, so the view's width serves as the page: a width of 200 against
        // a maximum of 350 shows the bar.
        const bool show = Width() < mx && Visible();
        // The compound assignment evaluates the call even when the vertical bar has already
        // changed; a short-circuiting "or" would leave this bar out.
        changed |= SetViewBarVisible(FHScrollBar, show, FInCheckScrollBars);
        if (show)
            FHScrollBar->SetRange(mn, mx, pos, Width());
    }
    FinishViewBars(this, FVScrollBar, FHScrollBar, changed, FInCheckScrollBars);
}

namespace {

// The native position is set whole first; the message's 16-bit word then
// only confirms it (positions above 65,535 do not fit the word).
void ScrollNativeTree(HWND Wnd, int Bar, UINT Msg, int Pos)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = Pos;
    SetScrollInfo(Wnd, Bar, &si, TRUE_);
    // SetScrollInfo moves only the bar, and this message makes the tree scroll its rows. A
    // position of 70,000 travels in the word as 4,464, which is why the full number has to be set
    // first.
    SendMessage(Wnd, Msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(Pos)), 0);
}

}  // namespace

// The way back from skin bar to tree, opposite to UpDateScrollBars. Without a window there is
// nothing to scroll; the position is read again at the next update.
void TspSkinCustomTreeView::VScrollBarChange(TObject*)
{
    if (FVScrollBar && HandleAllocated())
        ScrollNativeTree(Handle(), SB_VERT, WM_VSCROLL, FVScrollBar->Position());
}

void TspSkinCustomTreeView::HScrollBarChange(TObject*)
{
    if (FHScrollBar && HandleAllocated())
        ScrollNativeTree(Handle(), SB_HORZ, WM_HSCROLL, FHScrollBar->Position());
}

void TspSkinCustomTreeView::Change(TTreeNode* Node)
{
    // OnChange may free the view.
    const TLifeWatch watch(this);
    TspSkinViewLink::Change(Node);
    if (watch.Gone())
        return;
    // A new selection can make the tree scroll to it, so the bars are read again.
    UpDateScrollBars();
}

void TspSkinCustomTreeView::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (AnswerFrameMessage(Message))
        return;
    // The native tree acts on the message first; only then does its scroll state show the result
    // that the code below copies.
    TspSkinViewLink::WndProc(Message);
    if (watch.Gone())
        return;
    switch (Message.Msg) {
    case WM_SIZE:
    // Expanding, collapsing or adding nodes repaints the tree, so refreshing on a paint catches
    // changes that have no case of their own here.
    case WM_PAINT:
        if (!FInCheckScrollBars)
            UpDateScrollBars();
        break;
    case WM_KEYDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEWHEEL:
        UpDateScrollBars();
        break;
    default:
        break;
    }
}

// ---- node drawing --------------------------------------------------------------------

void DrawFadingLine(TCanvas* Canvas, int X1, int X2, int Y, TColor Color)
{
    // Only the length is taken as absolute: the line is drawn from X1 to the right, so X1 has to
    // be its left end.
    const int w = std::abs(X2 - X1);
    if (w == 0)
        return;
    const COLORREF c = ColorToRGB(Color);
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    TBitmap line;
    line.SetPixelFormat(pf32bit);
    line.SetSize(w, 1);
    auto* px = static_cast<std::uint8_t*>(line.ScanLine(0));
    const int d = w / 2;
    // A line one pixel long has no fading half: its pixel stays opaque.
    const int step = d > 0 ? static_cast<int>(Round(255.0 / d)) : 0;
    for (int i = 0; i < w; ++i) {
        // The first half is opaque and the second fades. For 10 pixels the step is 51, and the
        // second half runs 255, 204, 153, 102, 51. An odd length has one pixel more in the fading
        // half: at 9 pixels the step is 64 and the last value would be -1, hence the lower bound
        // of 0.
        const int a = i < d || d == 0 ? 255 : std::max(0, 255 - (i - d) * step);
        std::uint8_t* p = px + static_cast<std::ptrdiff_t>(i) * 4;
        // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha, in the
        // byte order blue, green, red, alpha.
        p[0] = static_cast<std::uint8_t>(b * a / 255);
        p[1] = static_cast<std::uint8_t>(g * a / 255);
        p[2] = static_cast<std::uint8_t>(r * a / 255);
        p[3] = static_cast<std::uint8_t>(a);
    }
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(Canvas->Handle(), X1, Y, w, 1, line.Canvas()->Handle(), 0, 0, w, 1, bf);
}

void TspSkinCustomTreeView::SkinDrawItem(TCustomTreeView*, TTreeNode* Node, TCustomDrawState State,
                                         TCustomDrawStage Stage, bool&, bool& DefaultDraw)
{
    // Only the stage before painting is handled. Without a usable skin DefaultDraw stays
    // untouched, and the tree draws the node itself.
    if (Stage != cdPrePaint || !FSD || FSD->Empty)
        return;
    TspDataSkinListBox* item = FindItemPiece(FSD, FItemSkinDataName);
    if (!item)
        return;  // no list-box piece of that name: the native drawing stays
    DefaultDraw = false;
    TBitmap* picture = SkinPictureAt(FSD, item->PictureIndex);
    TCanvas* C = Canvas();
    const int nPos = GetScrollPos(Handle(), SB_HORZ);
    TRect row = Node->DisplayRect(false);
    // The full row's rectangle does not follow horizontal scrolling, so it is shifted here, while
    // the text rectangle is used as it comes. At a scroll position of 30 a row from 0 to 200
    // becomes -30 to 170. The text may reach beyond that, so it is filled separately.
    row.left -= nPos;
    row.right -= nPos;
    const TRect text = Node->DisplayRect(true);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(row);
    C->FillRect(text);
    C->Brush()->SetStyle(bsClear);

    TRect R = row;
    // Without root buttons the top level has no button column, so each level moves one indent to
    // the left.
    const int level = Node->Level() - (ShowRoot() ? 0 : 1);
    R.left += level * Indent();
    DrawButtonAndLines(R, Node);
    // Uses the FButtonSize that DrawButtonAndLines has just set, so the order of the calls
    // matters. At level 2, with an indent of 19, a size of 5 and no scrolling, the left edge goes
    // from 38 to 62; DrawNodeImage takes the 5 off again and draws at 57, three full indents in.
    R.left += Indent() + FButtonSize;
    DrawNodeImage(R, Node->ImageIndex());

    // A node without text would need a bitmap of no width, so it takes the plain branch. The text
    // sits 2 right and 1 down in both branches and does not jump when the selection changes.
    if (State.Contains(cdsSelected) && RectWidthOf(text) >= 1) {
        TBitmap B;
        B.SetSize(RectWidthOf(text), RectHeightOf(text));
        DrawSelectedItemBack(&B, *item, picture, Focused(), Font());
        DrawTextVCentered(B.Canvas(), Node->Text(), TRect(2, 1, B.Width(), B.Height()), TspTextPrefix::AsWritten);
        C->Draw(text.left, text.top, &B);
    } else {
        C->Font()->Assign(Font());
        DrawTextVCentered(C, Node->Text(), TRect(text.left + 2, text.top + 1, text.right, text.bottom),
                          TspTextPrefix::AsWritten);
    }
}

void TspSkinCustomTreeView::DrawButtonAndLines(TRect R, TTreeNode* Node)
{
    TCanvas* C = Canvas();
    const int indent = Indent();
    const int cx = R.left + indent / 2;
    const int cy = R.top + RectHeightOf(R) / 2;
    // Half the button's side, kept in a field because the image position depends on it. A 16 by 16
    // image list gives 8, a skin picture 13 wide gives 13 / 2 - 2 = 4, and the drawn button uses
    // 5.
    if (FButtonImageList)
        FButtonSize = FButtonImageList->Height() > FButtonImageList->Width() ? FButtonImageList->Height() / 2
                                                                              : FButtonImageList->Width() / 2;
    else if (!FExpandImage.Empty() && !FNoExpandImage.Empty())
        FButtonSize = FExpandImage.Width() / 2 - 2;
    else
        FButtonSize = 5;
    const int s = FButtonSize;
    // A node may be marked as having children before any have been added; it still gets a button.
    const bool hasChildren = Node->HasChildren() || Node->Count() > 0;
    C->Pen()->SetColor(FLineColor);
    if (ShowLines()) {
        // With a button the line starts at its right edge, otherwise at the column's centre. For a
        // left edge of 0, an indent of 19 and a size of 5 that means 13 to 19 against 8 to 19.
        if (hasChildren)
            DrawFadingLine(C, cx + s - 1, R.left + indent + s - 5, cy - 1, FLineColor);
        else
            DrawFadingLine(C, cx - 1, R.left + indent, cy - 1, FLineColor);
        // The very first node has nothing above it to connect to.
        if (Node->AbsoluteIndex() != 0) {
            C->MoveTo(cx - 1, cy - 1);
            C->LineTo(cx - 1, R.top - 1);
        }
        TTreeNode* next = Node->GetNextVisible();
        // The lower half is drawn only if the branch goes on below this node; the last sibling
        // ends at its own horizontal line.
        if ((next && next->Level() == Node->Level()) || Node->getNextSibling()) {
            C->MoveTo(cx - 1, cy);
            C->LineTo(cx - 1, R.bottom + 1);
        }
    }
    if (hasChildren && ShowButtons()) {
        const bool expanded = Node->Expanded();
        if (!FButtonImageList) {
            C->Pen()->SetColor(FButtonColor);
            C->Brush()->SetStyle(bsClear);
            // The right and bottom edges are exclusive, so a size of 5 gives a frame of 9 pixels
            // centred on cx - 1. That is why the strokes and tree lines carry the same - 1.
            C->Rectangle(cx - s, cy - s, cx + s - 1, cy + s - 1);
            C->Pen()->SetColor(Font()->Color());
            C->MoveTo(cx - s + 2, cy - 1);
            C->LineTo(cx + s - 3, cy - 1);
            // The horizontal stroke alone is a minus; a collapsed node gets the vertical one too,
            // which makes it a plus.
            if (!expanded) {
                C->MoveTo(cx - 1, cy - s + 2);
                C->LineTo(cx - 1, cy + s - 3);
            }
            C->Pen()->SetColor(FLineColor);
            if (!FExpandImage.Empty() && !FNoExpandImage.Empty()) {
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(Color());
                // Clears the drawn button before the skin picture goes over it. A picture 13 wide
                // with size 4 starts at cx - 7 and is centred on cx - 1 like the frame.
                C->FillRect(TRect(cx - s - 2, cy - s - 2, cx + s - 2, cy + s - 2));
                C->Draw(cx - s - 3, cy - s - 3, expanded ? &FExpandImage : &FNoExpandImage);
            }
        } else {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Color());
            C->FillRect(TRect(cx - s, cy - s, cx + s, cy + s));
            const int index = expanded ? FButtonExpandImageIndex : FButtonNoExpandImageIndex;
            // An index outside the list leaves the cleared square without a picture.
            if (index >= 0 && index < FButtonImageList->Count())
                FButtonImageList->Draw(C, cx - s, cy - s, index);
        }
        // SkinDrawItem set the brush clear before this call; it is put back so that later drawing
        // does not fill behind itself.
        C->Brush()->SetStyle(bsClear);
    }
    if (ShowLines()) {
        int x = cx - indent;
        // Walks up the ancestors, one indent further left for each. An ancestor with a later
        // sibling gets a line through the whole row, since its branch continues below. For a level
        // 2 node with its centre at 47 and an indent of 19, the parent's column is at 28 and the
        // top one at 9.
        for (TTreeNode* p = Node->Parent(); p; p = p->Parent(), x -= indent) {
            if (p->getNextSibling()) {
                C->MoveTo(x - 1, R.top);
                C->LineTo(x - 1, R.bottom + 1);
            }
        }
    }
}

void TspSkinCustomTreeView::DrawNodeImage(TRect R, int ImageIndex)
{
    TCanvas* C = Canvas();
    if (!Images()) {
        // With no image list assigned to the view, the one attached to the native tree is used. It
        // is only borrowed and must not be destroyed here.
        HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessage(Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
        if (!list)
            return;
        int w = 0, h = 0;
        ImageList_GetIconSize(list, &w, &h);
        // An index outside the list, such as -1, draws nothing. The icon is centred in the row: 16
        // high in a row of 20, it starts 2 below the top.
        if (ImageIndex >= 0 && ImageIndex < ImageList_GetImageCount(list))
            ImageList_DrawEx(list, ImageIndex, C->Handle(), R.left - FButtonSize,
                             R.top + RectHeightOf(R) / 2 - h / 2, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
        return;
    }
    // Same placement as for the native list, so the text lines up whichever list supplies the
    // picture.
    if (ImageIndex >= 0 && ImageIndex < Images()->Count())
        Images()->Draw(C, R.left - FButtonSize, R.top + RectHeightOf(R) / 2 - Images()->Height() / 2, ImageIndex);
}

void RegisterSkinTreeViewClasses() { RegisterClasses<TspSkinCustomTreeView>(); }
