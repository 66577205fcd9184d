// The skinned tree and list views: their bars in step with the native views
// (visibility, page, steps, corner mode, re-aligning, thumb positions above
// 16 bits), the node and item drawing from the skin, the subclassed header,
// and the fading tree lines.
#include "platform/gdi/GdiObject.h"
#include "platform/user/Painting.h"
#include "platform/user/ScrollInfo.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinTreeView.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/ResourceStrData.h"
#include "ValueControlsTestCommon.h"

#include <memory>
#include <utility>

using namespace valuetest;

namespace {

// The fixture keeps the bars of the latest Report call in VBar and HBar, and a further call
// overwrites both pointers. The bars it replaces stay alive under Owner until TearDown, so tests
// that build a view per case free them by hand.
class ViewsTest : public ValueControlsTest {
protected:
    // A report view of the given size with columns and N items, bars beside it.
    TspSkinListView* Report(int n, int w = 300, int h = 0)
    {
        // A height of 0 stands for 100 pixels. Tests that depend on the number of visible rows
        // call FitRows afterwards, which sets the height again.
        auto* v = Make<TspSkinListView>(10, 10, w, h ? h : 100);
        v->SetViewStyle(vsReport);
        for (int i = 0; i < 3; ++i) {
            TListColumn* c = v->Columns()->Add();
            c->SetCaption("Col " + std::to_string(i));
            c->SetWidth(100);
        }
        for (int i = 0; i < n; ++i) {
            TListItem* it = v->Items()->Add();
            it->SetCaption("Item " + std::to_string(i));
            it->SubItems()->Add("a" + std::to_string(i));
            it->SubItems()->Add("b" + std::to_string(i));
        }
        // The bars are created and attached after the rows, so the view first meets them with its
        // full content. Both are siblings of the view on the form, not children of it.
        VBar = Make<TspSkinScrollBar>(320, 10, 19, 200);
        VBar->SetKind(sbVertical);
        HBar = Make<TspSkinScrollBar>(10, 220, 300, 19);
        v->SetVScrollBar(VBar);
        v->SetHScrollBar(HBar);
        HeadlessProcessMessages();
        return v;
    }
    // A report view whose client shows exactly Rows rows under its header.
    static void FitRows(TspSkinListView* v, int rows)
    {
        // LVM_GETITEMRECT reads the wanted part of the item from r.left and then overwrites the
        // whole rect, so LVIR_BOUNDS has to be stored before the call. Item 0 is measured, so the
        // list needs at least one row.
        RECT r{};
        r.left = LVIR_BOUNDS;
        SendMessage(v->Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        const int itemH = r.bottom - r.top;
        // r.top is where the first row begins, below the header. The extra half row is slack that
        // the page count rounds away: with a top of 20, rows of 17 and 10 rows wanted, the height
        // is 20 + 170 + 8 = 198.
        v->SetHeight(r.top + rows * itemH + itemH / 2);
        HeadlessProcessMessages();
        // A failed ASSERT leaves only this helper and not the calling test, so after a failure
        // here the caller still runs on with a wrong page size.
        ASSERT_EQ(SendMessage(v->Handle(), LVM_GETCOUNTPERPAGE, 0, 0), rows);
    }
    TspSkinScrollBar* VBar = nullptr;
    TspSkinScrollBar* HBar = nullptr;
};

TEST_F(ViewsTest, ReportBarsFollowTheRows)
{
    auto* v = Report(25);
    FitRows(v, 10);
    // With 25 rows and room for 10 the bar is needed. Its page and its large step are both the 10
    // rows that fit, while the small step is one row.
    v->UpDateScrollBars();
    EXPECT_TRUE(VBar->Visible());
    EXPECT_EQ(VBar->PageSize(), 10);
    EXPECT_EQ(VBar->LargeChange(), 10);
    EXPECT_EQ(VBar->SmallChange(), 1);
    EXPECT_TRUE(HBar->Both()) << "the horizontal bar takes its corner look beside the vertical one";

    // Eight rows are fewer than the ten that fit, so the vertical bar has to hide and the
    // horizontal one has to give up its corner look with it.
    while (v->Items()->Count() > 8)
        v->Items()->Delete(v->Items()->Count() - 1);
    v->UpDateScrollBars();
    EXPECT_FALSE(VBar->Visible());
    EXPECT_FALSE(HBar->Both());
}

// A view that lets go of its bar (another bar set, the bar moved to another
// owner, the view freed) takes back the bar's change notice: the bar's next
// move calls no view that let go of it (under the address sanitizer a kept
// notice is a reported use after free once the view is freed).
TEST_F(ViewsTest, ABarLetGoOfNoLongerCallsTheView)
{
    enum TWay { ViewFreed, OtherBarSet, BarMoved };
    const std::pair<TWay, const char*> cases[] = {
        {ViewFreed, "the view is freed"},
        {OtherBarSet, "the view takes another bar"},
        {BarMoved, "the bar moves to another owner"},
    };
    // The second owner is declared outside the loop, so it outlives the bar of every case. It
    // holds no bar when it is destroyed, because each case frees its own.
    auto elsewhere = std::make_unique<TComponent>(nullptr);
    for (const auto& [way, name] : cases) {
        SCOPED_TRACE(name);
        auto* v = Report(25);
        FitRows(v, 10);
        v->UpDateScrollBars();
        // The handler must be in place first; otherwise the later checks that it is gone would
        // pass without proving anything.
        ASSERT_TRUE(VBar->OnChange);
        if (way == OtherBarSet) {
            // The replacement bar belongs to Owner and is not freed in the loop. From here on the
            // old bar is on its own, and its move to 4 must leave row 0 at the top.
            v->SetVScrollBar(Make<TspSkinScrollBar>(340, 10, 19, 200));
            VBar->SetPosition(4);
            EXPECT_EQ(v->TopItem()->Index(), 0) << "the old bar no longer scrolls the view";
        }
        if (way == BarMoved) {
            // InsertComponent takes the bar away from Owner. The view must then drop its pointer
            // to the bar as well as its handler, although nobody called SetVScrollBar.
            elsewhere->InsertComponent(VBar);
            EXPECT_EQ(v->VScrollBar(), nullptr);
        }
        // In the ViewFreed case the view is still attached at this point and rightly keeps its
        // handler, so that case is checked only after Free.
        if (way != ViewFreed) {
            EXPECT_FALSE(VBar->OnChange);
        }
        // After this call v points to freed memory, so the rest of the case touches only the bars.
        v->Free();
        EXPECT_FALSE(VBar->OnChange);
        VBar->SetPosition(5);
        VBar->Free();
        HBar->Free();
    }
}

TEST_F(ViewsTest, AnAlignedViewMakesRoomForItsBar)
{
    auto* panel = Make<TPanel>(0, 0, 300, 200);
    auto* v = Make<TspSkinListView>(0, 0, 100, 100, panel);
    v->SetViewStyle(vsReport);
    v->Columns()->Add()->SetWidth(100);
    auto* bar = Make<TspSkinScrollBar>(0, 0, 19, 100, panel);
    bar->SetKind(sbVertical);
    bar->SetAlign(alRight);
    v->SetAlign(alClient);
    v->SetVScrollBar(bar);
    HeadlessProcessMessages();
    // The width is taken while the list has no rows. The bar is then hidden and the client-aligned
    // view has the full width, which makes this the value to return to at the end.
    const int wide = v->Width();
    for (int i = 0; i < 40; ++i)
        v->Items()->Add()->SetCaption("Row");
    v->UpDateScrollBars();
    EXPECT_TRUE(bar->Visible());
    // The bar is 19 pixels wide and aligned to the right, so showing it must take exactly 19 from
    // the view, and hiding it must give all of them back.
    EXPECT_EQ(v->Width(), wide - 19);
    v->Items()->Clear();
    v->UpDateScrollBars();
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(v->Width(), wide);
}

TEST_F(ViewsTest, ABarStepScrollsWholeRows)
{
    auto* v = Report(25);
    FitRows(v, 10);
    v->UpDateScrollBars();
    // A bar position is the index of the top row: position 3 puts row 3 at the top. The later move
    // back to 1 covers scrolling in the other direction.
    VBar->SetPosition(3);
    EXPECT_EQ(v->TopItem()->Index(), 3);
    // The view's remembered position has to follow the bar, not just the rows on screen.
    EXPECT_EQ(v->FOldVScrollBarPos, 3);
    VBar->SetPosition(1);
    EXPECT_EQ(v->TopItem()->Index(), 1);
}

// A view that lets go of its bars (given other ones or none) takes back its
// change handlers, those still its own, and freed it leaves none on its
// bars: a bar that outlives the view then moves and reaches nothing freed.
TEST_F(ViewsTest, BarsLetGoOfKeepNoHandlerOfTheView)
{
    // LetGo detaches the bars while the view lives, and ToOthers hands it a new vertical bar in
    // their place. With LetGo false the bars stay attached until the view itself is freed.
    const struct {
        const char* Name;
        bool ToOthers, LetGo;
    } cases[] = {
        {"given no bars", false, true},
        {"given other bars", true, true},
        {"freed with its bars", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* v = Report(25);
        FitRows(v, 10);
        v->UpDateScrollBars();
        ASSERT_TRUE(static_cast<bool>(VBar->OnChange));
        // otherV stays null in the cases without a replacement, so SetVScrollBar below then
        // receives null, which detaches the bar.
        TspSkinScrollBar* otherV = c.ToOthers ? Make<TspSkinScrollBar>(340, 10, 19, 200) : nullptr;
        if (c.LetGo) {
            v->SetVScrollBar(otherV);
            v->SetHScrollBar(nullptr);
            EXPECT_FALSE(static_cast<bool>(VBar->OnChange));
            EXPECT_FALSE(static_cast<bool>(HBar->OnChange));
            if (otherV) {
                EXPECT_TRUE(static_cast<bool>(otherV->OnChange));
            }
        }
        v->Free();
        // All the bars outlive the view, the replacement included, so this loop also covers a bar
        // that was still attached at the moment of Free.
        for (TspSkinScrollBar* b : {VBar, HBar, otherV})
            if (b) {
                EXPECT_FALSE(static_cast<bool>(b->OnChange));
            }
        // The bar gets a range of its own, so position 3 can be reached whatever the view left in
        // it. Otherwise the move might be cut short and call no handler at all.
        VBar->SetRange(0, 24, 0, 10);
        VBar->SetPosition(3);  // moved by itself: nothing freed is called
        EXPECT_EQ(VBar->Position(), 3);
        // The next case builds a new pair through Report and overwrites both pointers, so the old
        // bars are freed here while they can still be reached.
        for (TspSkinScrollBar* b : {VBar, HBar, otherV})
            if (b)
                b->Free();
    }
}

TEST_F(ViewsTest, AViewWithoutBarsNeverFails)
{
    auto* v = Make<TspSkinListView>(10, 10, 200, 100);
    v->SetViewStyle(vsReport);
    v->Columns()->Add();
    for (int i = 0; i < 50; ++i)
        v->Items()->Add()->SetCaption("x");
    for (TViewStyle s : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        SCOPED_TRACE(static_cast<int>(s));
        v->SetViewStyle(s);
        // No bar was ever set on this view, so the call has to cope with two null bars in each of
        // the four styles.
        v->UpDateScrollBars();
        v->Repaint();
        HeadlessProcessMessages();
        EXPECT_EQ(v->Items()->Count(), 50);
        ASSERT_NE(v->TopItem(), nullptr) << "the view still shows its items";
        EXPECT_EQ(v->TopItem()->Index(), 0);
    }
    auto* t = Make<TspSkinCustomTreeView>(10, 120, 200, 100);
    t->Items()->Add(nullptr, "a");
    t->UpDateScrollBars();
    HeadlessProcessMessages();
    ASSERT_NE(t->TopItem(), nullptr);
    EXPECT_EQ(t->TopItem()->Text(), "a");
}

TEST_F(ViewsTest, SelectedRowsOnTheListBoxPieceByFocus)
{
    LoadSkinNew();
    auto* v = Report(5);
    // Row selection stretches the highlight over the full row, which puts the pixel sampled at its
    // left edge inside it.
    v->SetRowSelect(true);
    // The selection has to stay visible without the focus, or the second half of the test would
    // find no highlight to compare.
    v->SetHideSelection(false);
    v->SetSkinData(Skin.get());
    v->SetDrawSkin(true);
    v->Items()->Item(1)->SetSelected(true);
    // The cast gives null when the entry is a piece of another kind, and the assertion then stops
    // the test before the piece's rects are used.
    auto* piece = dynamic_cast<TspDataSkinListBox*>(Skin->CtrlList[Skin->GetControlIndex("listbox")].get());
    ASSERT_TRUE(piece);
    TBitmap* pic = SkinPictureAt(Skin.get(), piece->PictureIndex);
    ASSERT_TRUE(pic);
    const TRect r = v->Items()->Item(1)->DisplayRect(drBounds);
    const int y = (r.top + r.bottom) / 2;
    // The source is sampled one pixel in from the left and at mid height, the same relative place
    // as on the drawn row, so both pixels come from the same part of the piece.
    auto pieceColour = [&](const TRect& src) {
        return ColorToRGB(pic->Canvas()->Pixels(src.left + 1, (src.top + src.bottom) / 2));
    };
    HeadlessProcessMessages();
    v->SetFocus();
    v->Repaint();
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(v, r.left + 1, y), pieceColour(piece->FocusItemRect));
    // A second list exists only to take the focus away. The row stays selected, but it must now be
    // drawn from ActiveItemRect instead of FocusItemRect.
    auto* other = Make<TspSkinListView>(10, 250, 50, 20);
    HeadlessProcessMessages();
    other->SetFocus();
    v->Repaint();
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(v, r.left + 1, y), pieceColour(piece->ActiveItemRect));
}

TEST_F(ViewsTest, WithoutTheItemPieceItemsKeepTheNativeLook)
{
    LoadSkinNew();
    auto* v = Report(5);
    v->SetSkinData(Skin.get());
    v->Items()->Item(0)->SetSelected(true);
    v->Repaint();
    HeadlessProcessMessages();
    // The reference colour is taken before skin drawing is switched on, so the final comparison
    // shows whether the fallback really leaves this point unchanged.
    const COLORREF native = PixelOf(v, 20, 30);
    v->SetItemSkinDataName("hscrollbar");  // a piece of another kind
    v->SetDrawSkin(true);
    v->Repaint();
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(v, 20, 30), native);
}

TEST_F(ViewsTest, HeaderRestRunsTheLeftPartOfThePiece)
{
    LoadSkinNew();
    // Three columns of 100 in a view 400 wide leave the header without a section from x = 300
    // onwards, and that stretch is what the test looks at.
    auto* v = Report(3, 400);
    v->SetSkinData(Skin.get());
    v->Repaint();
    HeadlessProcessMessages();
    ASSERT_TRUE(v->FHeaderHandle);
    RECT hr{};
    GetWindowRect(v->FHeaderHandle, &hr);
    // Half the header's height also serves as a y in the view, because the header lies at the top
    // of the view's client area.
    const int y = (hr.bottom - hr.top) / 2;
    // The left edge of the piece shows both at the first section and where
    // the last section ends.
    EXPECT_EQ(PixelOf(v, 300, y), PixelOf(v, 0, y));
    EXPECT_EQ(PixelOf(v, 301, y), PixelOf(v, 1, y));
    EXPECT_EQ(PixelOf(v, 350, y), PixelOf(v, 50, y)) << "the middle runs on to the right";
}

TEST_F(ViewsTest, DividerDragRedrawsTheHeaderAndItsDCStaysTheSenders)
{
    auto* v = Report(3);
    ASSERT_TRUE(v->FHeaderHandle);
    HWND h = v->FHeaderHandle;
    RECT hr{};
    GetWindowRect(h, &hr);
    // The header is a window with coordinates of its own, so its corner is converted into the
    // view's coordinates, which are the ones Press expects.
    const TPoint origin = v->ScreenToClient(TPoint(hr.left, hr.top));
    // The first column is 100 wide, so x = 100 in the header is the divider between the first two
    // sections.
    Press(v, origin.x + 100, origin.y + 5);
    EXPECT_TRUE(v->FDevDown);
    // The pending update area is emptied first, so whatever GetUpdateRect reports below comes from
    // the drag and not from an earlier repaint.
    ValidateRect(h, nullptr);
    const TPoint p = v->ClientToScreen(TPoint(origin.x + 110, origin.y + 5));
    HeadlessMouseMove(p.x, p.y);
    // The move also goes straight to the header in its own client coordinates, 10 pixels to the
    // right of the divider, so its subclassed procedure handles it at once.
    SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(110, 5));
    RECT upd{};
    EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE_));
    Release();
    EXPECT_FALSE(v->FDevDown);

    // A DC handed in stays usable after the header painted into it.
    TBitmap B;
    B.SetSize(300, 30);
    HDC dc = B.Canvas()->Handle();
    SendMessage(v->Handle(), WM_SKINPAINTHEADER, reinterpret_cast<WPARAM>(dc), 0);
    // GetObjectType returns 0 for a handle that is no longer valid, so a nonzero result shows that
    // the painting code did not release the caller's DC.
    EXPECT_NE(GetObjectType(dc), 0u);
    SendMessage(h, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_NE(GetObjectType(dc), 0u);
    EXPECT_NE(B.Canvas()->Pixels(1, 10), TColor(0)) << "the sections were painted into the DC";
}

// ---- tree ------------------------------------------------------------------------------

class TreeTest : public ViewsTest {
protected:
    // Builds root nodes "Node 0", "Node 1" and so on, each with the given number of children.
    // Nothing expands them, so at first only the roots take up rows. The bar goes into the same
    // VBar that Report uses.
    TspSkinCustomTreeView* Tree(int roots, int kids = 0)
    {
        auto* t = Make<TspSkinCustomTreeView>(10, 10, 200, 120);
        for (int i = 0; i < roots; ++i) {
            TTreeNode* n = t->Items()->Add(nullptr, "Node " + std::to_string(i));
            for (int k = 0; k < kids; ++k)
                t->Items()->AddChild(n, "Child");
        }
        VBar = Make<TspSkinScrollBar>(220, 10, 19, 120);
        VBar->SetKind(sbVertical);
        t->SetVScrollBar(VBar);
        HeadlessProcessMessages();
        return t;
    }
};

TEST_F(TreeTest, BuiltInLookWithoutASkin)
{
    auto* t = Tree(2);
    t->ChangeSkinData();
    EXPECT_EQ(t->Color(), clWindow);
    EXPECT_EQ(t->FLineColor, TColor(0x808080));
    EXPECT_EQ(t->FButtonSize, 5);
    EXPECT_EQ(t->Font()->Name(), "Arial");
}

// The font's character set comes from the skin's string table whenever the
// skin data has one, also when the view's own piece is missing.
TEST_F(TreeTest, CharsetFromTheStringTableAlsoWithoutAPiece)
{
    LoadSkinNew();
    TspResourceStrData strings(nullptr);
    strings.SetCharSet(204);
    Skin->SetResourceStrData(&strings);
    auto* t = Tree(1);
    auto* v = Report(1);
    for (const char* name : {"treeview", "no such piece"}) {
        SCOPED_TRACE(name);
        t->SetSkinDataName(name);
        // The list has a piece name of its own for the first pass. In the second pass both views
        // ask for the same name that the skin does not have.
        v->SetSkinDataName(name == std::string("treeview") ? "listview" : name);
        t->SetSkinData(Skin.get());
        v->SetSkinData(Skin.get());
        EXPECT_EQ(t->Font()->Charset(), 204);
        EXPECT_EQ(v->Font()->Charset(), 204);
    }
    // The string table is a local, while the skin lives on as a fixture member, so the skin must
    // let go of it before the test returns. Both views still carry the missing name here, so this
    // also checks the default character set without a piece.
    Skin->SetResourceStrData(nullptr);
    t->ChangeSkinData();
    v->ChangeSkinData();
    EXPECT_EQ(t->Font()->Charset(), t->DefaultFont()->Charset());
    EXPECT_EQ(v->Font()->Charset(), v->DefaultFont()->Charset());
}

TEST_F(TreeTest, ButtonBitmapsFromTheSkin)
{
    LoadSkinNew();
    auto* t = Tree(3, 2);
    auto* piece = dynamic_cast<TspDataSkinTreeView*>(Skin->CtrlList[Skin->GetControlIndex("treeview")].get());
    ASSERT_TRUE(piece);
    // The corner of the skin's own image is kept and only the size varies, so every case still
    // cuts from the same place in the picture.
    const TPoint at(piece->ExpandImageRect.left, piece->ExpandImageRect.top);
    // side is the expected width and height of the stored image, which is square: a source of 12
    // by 9 gives 12 by 12. half is the button size expected after painting, 2 for a side of 9 and
    // 4 for a side of 12.
    struct Case {
        int w, h;
        int side, half;
    } cases[] = {{9, 9, 9, 2}, {12, 9, 12, 4}, {12, 12, 12, 4}};
    for (const Case& c : cases) {
        piece->ExpandImageRect = TRect(at.x, at.y, at.x + c.w, at.y + c.h);
        piece->NoExpandImageRect = piece->ExpandImageRect;
        t->SetSkinData(Skin.get());
        EXPECT_EQ(t->FExpandImage.Width(), c.side) << c.w << "x" << c.h;
        EXPECT_EQ(t->FExpandImage.Height(), c.side);
        // The image is ready right after SetSkinData, but FButtonSize is checked only after a
        // skinned repaint has gone through.
        t->SetDrawSkin(true);
        t->Repaint();
        HeadlessProcessMessages();
        EXPECT_EQ(t->FButtonSize, c.half);
    }
    // An empty rect must leave no image behind from the previous case, while the line colour still
    // comes from the skin and differs from the built-in grey.
    piece->ExpandImageRect = TRect();
    t->SetSkinData(Skin.get());
    EXPECT_TRUE(t->FExpandImage.Empty());
    EXPECT_NE(t->FLineColor, TColor(0x808080));
}

TEST_F(TreeTest, NodePicturesTakeTheTreeBackground)
{
    TImageList images(nullptr), states(nullptr);
    auto* t = Tree(2);
    t->SetImages(&images);
    t->SetStateImages(&states);
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        if (skinned)
            t->SetSkinData(LoadSkinNew());
        else
            t->ChangeSkinData();
        // The lists take the tree's background, so their colour has to change again when the skin
        // changes the tree. The second pass checks this on lists that already carry the default
        // colour.
        EXPECT_EQ(images.BkColor(), t->Color());
        EXPECT_EQ(states.BkColor(), t->Color());
    }
    EXPECT_NE(t->Color(), clWindow) << "the skin's background, not the default";
    // Both lists are locals, but the tree lives until TearDown, so it is detached from them before
    // they go out of scope.
    t->SetImages(nullptr);
    t->SetStateImages(nullptr);
}

TEST_F(TreeTest, PlusForCollapsedMinusForExpanded)
{
    LoadSkinNew();
    auto* piece = dynamic_cast<TspDataSkinTreeView*>(Skin->CtrlList[Skin->GetControlIndex("treeview")].get());
    piece->ExpandImageRect = TRect();  // the built-in square
    auto* t = Tree(2, 1);
    t->SetSkinData(Skin.get());
    t->SetDrawSkin(true);
    t->SetFocus();
    TTreeNode* first = t->Items()->GetFirstNode();
    first->SetExpanded(true);
    t->Repaint();
    HeadlessProcessMessages();
    // The button sits in the middle of the first indent column. With an indent of 19 and a row
    // from y = 0 to 16 at x = 0 the centre is (9, 8).
    auto centre = [&](TTreeNode* n) {
        const TRect r = n->DisplayRect(false);
        return TPoint(r.left + t->Indent() / 2, r.top + (r.bottom - r.top) / 2);
    };
    const COLORREF text = ColorToRGB(t->Font()->Color());
    const COLORREF back = ColorToRGB(t->Color());
    TPoint c = centre(first);
    EXPECT_EQ(PixelOf(t, c.x - 1, c.y - 1), text) << "minus stroke";
    // Three pixels above the centre lies only the upright stroke of a plus. The minus leaves that
    // point in the background colour, so this single pixel tells the two signs apart.
    EXPECT_EQ(PixelOf(t, c.x - 1, c.y - 3), back) << "no plus stroke on an expanded node";
    // The expanded node's child is shown between the two roots, so the next root is found as a
    // sibling and not as the next row.
    TTreeNode* second = first->getNextSibling();
    c = centre(second);
    EXPECT_EQ(PixelOf(t, c.x - 1, c.y - 3), text) << "plus stroke on a collapsed node";
}

TEST_F(TreeTest, VerticalBarShowsOnlyWhenNodesDoNotFit)
{
    auto* t = Tree(3);
    t->UpDateScrollBars();
    EXPECT_FALSE(VBar->Visible());
    for (int i = 0; i < 30; ++i)
        t->Items()->Add(nullptr, "More");
    t->UpDateScrollBars();
    EXPECT_TRUE(VBar->Visible());
    EXPECT_EQ(VBar->PageSize(), static_cast<int>(SendMessage(t->Handle(), TVM_GETVISIBLECOUNT, 0, 0)));
    VBar->SetPosition(5);
    // All the nodes are roots, so the absolute index equals the row number and can be compared
    // with the bar position directly.
    EXPECT_EQ(t->TopItem()->AbsoluteIndex(), 5);
}

TEST_F(TreeTest, SeventyThousandNodesScrollToTheirEnd)
{
    auto* t = Tree(0);
    t->Items()->BeginUpdate();
    // 70000 rows push the last positions past 65535, the largest value that the 16-bit position
    // word of a scroll message can carry.
    for (int i = 0; i < 70000; ++i)
        t->Items()->Add(nullptr, "N" + std::to_string(i));
    t->Items()->EndUpdate();
    t->UpDateScrollBars();
    int mn = 0, mx = 0;
    GetScrollRange(t->Handle(), SB_VERT, &mn, &mx);
    ASSERT_TRUE(VBar->Visible()) << mx << " " << SendMessage(t->Handle(), TVM_GETVISIBLECOUNT, 0, 0) << " "
                                 << SendMessage(t->Handle(), TVM_GETCOUNT, 0, 0) << " " << t->Visible();
    VBar->SetPosition(VBar->Max());
    const int visible = static_cast<int>(SendMessage(t->Handle(), TVM_GETVISIBLECOUNT, 0, 0));
    // At the far end the last page is in view. With 7 visible rows the top node is N69993; cut to
    // 16 bits, that position would be 4457.
    EXPECT_EQ(t->TopItem()->Text(), "N" + std::to_string(70000 - visible));
    EXPECT_GT(GetScrollPos(t->Handle(), SB_VERT), 65535);
}

TEST_F(TreeTest, ThumbPositionWordUsedWhenItDisagrees)
{
    auto* t = Tree(40);
    // The message is sent by hand with no thumb drag behind it, so the native scroll state knows
    // nothing of position 7. The view has to go by the word in the message.
    SendMessage(t->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
    EXPECT_EQ(t->TopItem()->AbsoluteIndex(), 7);
}

TEST_F(TreeTest, FadingLines)
{
    TBitmap B;
    // Three rows of pixels give each of the three lines its own row, so no line can disturb the
    // check of another.
    B.SetSize(20, 3);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 20, 3));
    DrawFadingLine(B.Canvas(), 2, 3, 1, clBlack);  // one pixel: opaque, no division by zero
    EXPECT_EQ(ColorToRGB(B.Canvas()->Pixels(2, 1)), 0u);
    DrawFadingLine(B.Canvas(), 5, 5, 0, clBlack);  // nothing
    EXPECT_EQ(ColorToRGB(B.Canvas()->Pixels(5, 0)), 0xFFFFFFu);
    // The end is exclusive: the line covers x = 4 to 13, and 14 stays white. Pixels 4 to 8 are the
    // opaque half, and 9 is the first step of the fade, still black.
    DrawFadingLine(B.Canvas(), 4, 14, 2, clBlack);  // ten: five opaque, then fading
    for (int x = 4; x < 9; ++x)
        EXPECT_EQ(ColorToRGB(B.Canvas()->Pixels(x, 2)), 0u) << x;
    EXPECT_EQ(ColorToRGB(B.Canvas()->Pixels(9, 2)), 0u) << "the fade starts opaque";
    // Black blended over white gives equal channels, so red alone tells how far the line has
    // faded. It must have grown between x = 10 and x = 13.
    const int g10 = GetRValue(ColorToRGB(B.Canvas()->Pixels(10, 2)));
    const int g13 = GetRValue(ColorToRGB(B.Canvas()->Pixels(13, 2)));
    EXPECT_GT(g10, 0);
    EXPECT_GT(g13, g10);
    EXPECT_EQ(ColorToRGB(B.Canvas()->Pixels(14, 2)), 0xFFFFFFu);
}

}  // namespace
