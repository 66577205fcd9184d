// The skinned list box: the layout of the default and skinned looks, the
// caption buttons and their repeat on the fake clock, the external bars,
// the inner list's rows, tab stops and horizontal offset, and descriptions.
#include "ListsTestSupport.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/Menus.h"
#include "platform/classes/StringList.h"
#include "platform/user/Messages.h"
#include "skin/lists/SkinListBox.h"

#include <string>
#include <vector>

using namespace liststest;

namespace {

// Fills a skinned list box, changes one property at a time and checks the geometry, bars, rows,
// pixels or written text that result. The fixture's List builds the box with numbered items,
// updates its bar and repaints. PaintLog then hooks a TDrawLog into OnDrawItem and paints the
// inner list into a bitmap, so a test can read which rows were drawn. Most changes are followed by
// Repaint or UpDateScrollBar before the outcome is read. The tests near the end read a box or a
// whole form from a text description, write it back and compare the texts.
struct TDrawLog {
    std::vector<int> Items;
    std::vector<TRect> TextRects;
    void Draw(TObject*, TCanvas*, int Index, int, int, TRect TR, TOwnerDrawState)
    {
        Items.push_back(Index);
        TextRects.push_back(TR);
    }
};

class SkinListBoxTest : public ListsTest {
protected:
    // The default 150 by 120 size is built into the expected numbers of the tests, as are rows 20
    // pixels high. Two-pixel borders leave an inner list of 146 by 116.
    TspSkinListBox* List(int n, int x = 10, int y = 10, int w = 150, int h = 120)
    {
        auto* l = Make<TspSkinListBox>(x, y, w, h);
        for (int i = 0; i < n; ++i)
            l->Items()->Add("Item " + std::to_string(i));
        l->UpDateScrollBar();
        Repaint();
        return l;
    }
    // Paints the inner list into a bitmap and logs the drawn items.
    TDrawLog PaintLog(TspSkinListBox* l)
    {
        TDrawLog log;
        l->OnDrawItem = MakeEvent(&log, &TDrawLog::Draw);
        TBitmap b;
        // At least one pixel each way, so the bitmap has a canvas to paint on even when the list
        // has shrunk to nothing.
        b.SetSize(std::max(1, l->ListBox->Width()), std::max(1, l->ListBox->Height()));
        l->ListBox->PaintList(b.Canvas()->Handle());
        // The handler points at the local log, which the list box outlives, so it is taken off
        // before returning. Any handler set earlier is lost as well.
        l->OnDrawItem = {};
        return log;
    }
};

TEST_F(SkinListBoxTest, DefaultLayoutWithAndWithoutCaption)
{
    auto* l = List(3);
    EXPECT_EQ(l->ListBox->Top(), 2);  // no caption: the list starts at y = 2
    EXPECT_EQ(l->ListBox->Left(), 2);
    EXPECT_EQ(l->ListBox->Width(), 146);
    // Three rows of 20 take 60 of the 116 pixels, so no bar is made.
    EXPECT_EQ(l->ScrollBar, nullptr);
    l->SetCaptionMode(true);
    Repaint();
    EXPECT_EQ(l->ListBox->Top(), 21);
    // With the caption the list starts at 21 and still keeps 2 pixels free at the bottom, which
    // leaves 97.
    EXPECT_EQ(l->ListBox->Height(), 120 - 2 - 21);
}

TEST_F(SkinListBoxTest, CaptionButtonsAre17And7PixelsSquare)
{
    // A button is 3 pixels smaller than the caption is high: 20 gives 17 and 10 gives 7. Its top
    // stays at 2 in both cases.
    const struct {
        int CaptionHeight, Size;
    } cases[] = {{20, 17}, {10, 7}};
    for (const auto& c : cases) {
        auto* l = List(2);
        l->SetCaptionMode(true);
        l->SetDefaultCaptionHeight(c.CaptionHeight);
        Repaint();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(l->Buttons[i].R.right - l->Buttons[i].R.left, c.Size) << c.CaptionHeight;
            EXPECT_EQ(l->Buttons[i].R.top, 2);
        }
        EXPECT_EQ(l->Buttons[0].R.right, 150 - 2);  // up is the rightmost
        // Button 1, down, lies between button 0 at the right edge and button 2 at the left.
        EXPECT_LT(l->Buttons[2].R.left, l->Buttons[1].R.left);
    }
}

TEST_F(SkinListBoxTest, HeldUpButtonWaits500ThenSteps100AndOnceOnRelease)
{
    auto* l = List(10);
    l->SetCaptionMode(true);
    Repaint();
    l->SetItemIndex(5);
    const TRect up = l->Buttons[0].R;
    Press(l, up.left + 3, up.top + 3);
    // Time since the press: at 490 ms nothing has moved, at 510 the wait is over but there is
    // still no step, at 610 the index goes from 5 to 4 and at 710 to 3.
    Advance(490);
    EXPECT_EQ(l->ItemIndex(), 5);
    Advance(20);   // 500 ms: the wait ends
    EXPECT_EQ(l->ItemIndex(), 5);
    Advance(100);  // the first repeat
    EXPECT_EQ(l->ItemIndex(), 4);
    Advance(100);
    EXPECT_EQ(l->ItemIndex(), 3);
    Release();
    EXPECT_EQ(l->ItemIndex(), 2);  // one more step on release
    // The release also stops the repeat: another 500 ms would be enough for several steps, yet the
    // index stays at 2.
    Advance(500);
    EXPECT_EQ(l->ItemIndex(), 2);
}

TEST_F(SkinListBoxTest, ReleasingOffTheButtonStillActsButFiresNoEvent)
{
    auto* l = List(10);
    l->SetCaptionMode(true);
    TCounter downs;
    l->OnDownButtonClick = downs.Event();
    Repaint();
    l->SetItemIndex(2);
    const TRect down = l->Buttons[1].R;
    Press(l, down.left + 3, down.top + 3);
    // The pointer leaves the button while the mouse is still held. The release then moves the
    // selection from 2 to 3 without calling the handler.
    MoveTo(l, 5, 60);
    Release();
    EXPECT_EQ(downs.N, 0);
    EXPECT_EQ(l->ItemIndex(), 3);
    // Released on the button, the assigned handler is called instead of the built-in step, so the
    // count becomes 1 and the index stays at 3.
    Press(l, down.left + 3, down.top + 3);
    Release();
    EXPECT_EQ(downs.N, 1);
    EXPECT_EQ(l->ItemIndex(), 3);
}

TEST_F(SkinListBoxTest, BarFollowsTheItemsAndRowCount)
{
    auto* l = List(20);
    ASSERT_NE(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar->Kind(), sbVertical);
    // The page is the number of whole rows: 116 / 20 gives 5.
    EXPECT_EQ(l->ScrollBar->PageSize(), l->ListBox->Height() / 20);
    // The list ends exactly where the bar begins, with no gap or overlap.
    EXPECT_EQ(l->ListBox->Left() + l->ListBox->Width(), l->ScrollBar->Left());
    l->Clear();
    EXPECT_EQ(l->ScrollBar, nullptr);
    for (int i = 0; i < 8; ++i)
        l->Items()->Add("x");
    // Setting the row count resizes the box to fit that many rows: 8 * 20 plus 4 for the borders
    // is 164. Eight items then just fit, and the ninth brings the bar back.
    l->SetRowCount(8);
    Repaint();
    EXPECT_EQ(l->Height(), 8 * 20 + 4);
    EXPECT_EQ(l->ScrollBar, nullptr);
    l->Items()->Add("y");
    Repaint();
    EXPECT_NE(l->ScrollBar, nullptr);
}

TEST_F(SkinListBoxTest, SortedSortsAndTheBarComesBackWithTheNextUpdate)
{
    auto* l = List(0);
    for (const char* s : {"pear", "apple", "fig", "kiwi", "lime", "date", "plum", "yuzu"})
        l->Items()->Add(s);
    // Three rows cannot show eight items, so a bar is due both before and after sorting.
    l->SetRowCount(3);
    l->UpDateScrollBar();
    ASSERT_NE(l->ScrollBar, nullptr);
    l->SetSorted(true);
    l->UpDateScrollBar();
    EXPECT_TRUE(l->Sorted());
    EXPECT_EQ(l->Items()->Get(0), "apple");
    EXPECT_EQ(l->Items()->Get(7), "yuzu");
    EXPECT_NE(l->ScrollBar, nullptr);
}

TEST_F(SkinListBoxTest, ColumnsMakeTheBarHorizontalAndBack)
{
    auto* l = List(60);
    ASSERT_NE(l->ScrollBar, nullptr);
    l->SetColumns(2);
    Repaint();
    ASSERT_NE(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar->Kind(), sbHorizontal);
    // With columns the bar's page counts columns, not rows.
    EXPECT_EQ(l->ScrollBar->PageSize(), 2);
    l->SetColumns(0);
    Repaint();
    ASSERT_NE(l->ScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar->Kind(), sbVertical);
}

TEST_F(SkinListBoxTest, HorizontalExtentShowsOnlyTheHorizontalBar)
{
    auto* l = List(0);
    // One very wide item needs the horizontal bar, while two rows still fit in the height that bar
    // leaves, so no vertical one appears.
    l->Items()->Add(std::string(10000, 'W'));
    l->Items()->Add("short");
    l->SetHorizontalExtent(true);
    Repaint();
    ASSERT_NE(l->HScrollBar, nullptr);
    EXPECT_EQ(l->ScrollBar, nullptr);
    EXPECT_LE(l->ListBox->Top() + l->ListBox->Height(), l->HScrollBar->Top());
    l->HScrollBar->SetPosition(50);
    EXPECT_EQ(l->ListBox->HorizontalExtentValue(), 50);
    // Switching the extent off removes the bar and also takes the offset back from 50 to 0, or the
    // text would stay shifted with no bar to move it.
    l->SetHorizontalExtent(false);
    EXPECT_EQ(l->HScrollBar, nullptr);
    EXPECT_EQ(l->ListBox->HorizontalExtentValue(), 0);
}

TEST_F(SkinListBoxTest, SkinChangeKeepsTheHorizontalBar)
{
    auto* l = List(0);
    l->Items()->Add(std::string(300, 'W'));
    l->SetHorizontalExtent(true);
    Repaint();
    ASSERT_NE(l->HScrollBar, nullptr);
    l->SetSkinData(LoadSkinNew());
    Repaint();
    // The pointer is read again after the skin change, so the check holds whether the bar was kept
    // or made anew.
    ASSERT_NE(l->HScrollBar, nullptr);
    EXPECT_EQ(l->HScrollBar->SkinDataName(), "hscrollbar");
}

TEST_F(SkinListBoxTest, NinetyFivePixelsAtHeightTwentyDrawFiveRows)
{
    auto* l = List(30);
    // 95 pixels hold four whole rows and 15 pixels of a fifth. The partly visible row is drawn
    // too, so from top index 3 the log ends at 7.
    l->ListBox->SetBounds(l->ListBox->Left(), l->ListBox->Top(), 100, 95);
    l->SetTopIndex(3);
    const TDrawLog log = PaintLog(l);
    EXPECT_EQ(log.Items, (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST_F(SkinListBoxTest, OnlyVisibleRowsOfAHundredThousandAreDrawn)
{
    auto* l = List(0);
    std::vector<std::string> many;
    TStringList s;
    for (int i = 0; i < 100000; ++i)
        s.Add("row");
    l->SetItems(&s);
    Repaint();
    const TDrawLog log = PaintLog(l);
    // 116 pixels show five whole rows and part of a sixth, so the limit of 7 leaves one to spare.
    EXPECT_LE(log.Items.size(), 7u);
    ASSERT_NE(l->ScrollBar, nullptr);
    // The bar's maximum is the last index, one less than the count.
    EXPECT_EQ(l->ScrollBar->Max(), 99999);
}

TEST_F(SkinListBoxTest, ItemHeightBelowOneCountsAsOne)
{
    auto* l = List(5);
    l->SetDefaultItemHeight(0);
    Repaint();
    EXPECT_EQ(l->ListBox->ItemHeight(), 1);
    // Three rows of one pixel plus 4 for the borders.
    EXPECT_EQ(l->CalcHeight(3), 3 + 4);
    const TDrawLog log = PaintLog(l);
    EXPECT_EQ(log.Items.size(), 5u);
}

TEST_F(SkinListBoxTest, ImageIndexPastTheListDrawsNoImageButIndentsTheText)
{
    auto* l = List(2);
    TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap pic;
    pic.SetSize(16, 16);
    for (int i = 0; i < 3; ++i)
        images.Add(&pic, nullptr);
    l->SetImages(&images);
    // The three images have indexes 0 to 2, so 3 is the first one past the end.
    l->SetImageIndex(3);
    l->ListBox->SetFocus();
    // Row 0 takes the selection and the focus, so that row 1, measured below, has a plain
    // window-coloured background.
    l->SetItemIndex(0);
    Repaint();
    // Drawn without an owner hook: the text starts 16 + 2 + 2 pixels in.
    TBitmap b;
    b.SetSize(l->ListBox->Width(), l->ListBox->Height());
    l->ListBox->PaintList(b.Canvas()->Handle());
    const TRect r = l->ListBox->ItemRect(1);
    int firstInk = -1;
    // Scans row 1 column by column from the left. The break leaves only the inner loop, and the
    // outer condition then ends the search. If nothing is found, firstInk stays -1 and the check
    // fails.
    for (int x = 0; x < r.right && firstInk < 0; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (static_cast<COLORREF>(b.Canvas()->Pixels(x, y)) != ColorToRGB(clWindow)) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, 20);
    // The image list is a local that goes away before the list box does, so the reference is
    // dropped first.
    l->SetImages(nullptr);
}

TEST_F(SkinListBoxTest, HorizontalOffsetFollowsWidthChanges)
{
    auto* l = List(3);
    TspListBox* in = l->ListBox;
    in->SetHorizontalExtentValue(50);
    // Narrowing by 30 adds to the offset, 50 + 30 = 80. Widening by 100 would give -20, which is
    // held at 0, and narrowing at offset 0 leaves it at 0.
    in->SetBounds(in->Left(), in->Top(), in->Width() - 30, in->Height());
    EXPECT_EQ(in->HorizontalExtentValue(), 80);
    in->SetBounds(in->Left(), in->Top(), in->Width() + 100, in->Height());
    EXPECT_EQ(in->HorizontalExtentValue(), 0);
    in->SetBounds(in->Left(), in->Top(), in->Width() - 10, in->Height());
    EXPECT_EQ(in->HorizontalExtentValue(), 0);
}

TEST_F(SkinListBoxTest, DefaultItemPixels)
{
    auto* l = List(3);
    l->SetItemIndex(1);
    Repaint();
    const TRect plain = l->ListBox->ItemRect(0), sel = l->ListBox->ItemRect(1);
    // Sampled near the right edge of the row, well clear of the short item text, so that the
    // background is read.
    EXPECT_EQ(PixelOf(l->ListBox, plain.right - 3, plain.top + 2), ColorToRGB(clWindow));
    EXPECT_EQ(PixelOf(l->ListBox, sel.right - 3, sel.top + 2), ColorToRGB(clHighlight));
    // The empty rest below the items gets the window colour.
    EXPECT_EQ(PixelOf(l->ListBox, 5, l->ListBox->Height() - 2), ColorToRGB(clWindow));
}

TEST_F(SkinListBoxTest, SkinnedLookUsesThePieceAndItsItemHeight)
{
    auto* l = List(10);
    l->SetSkinData(LoadSkinNew());
    Repaint();
    // An index of -1 means no skin piece was found, and the checks below would then be measuring
    // the default look.
    ASSERT_NE(l->FIndex, -1);
    EXPECT_EQ(l->ListBox->ItemHeight(), 22);
    EXPECT_EQ(l->ListBox->Left(), l->NewClRect.left);
    EXPECT_EQ(l->ListBox->Top(), l->NewClRect.top);
    l->SetItemIndex(2);
    l->ListBox->SetFocus();
    Repaint();
    const TDrawLog log = PaintLog(l);
    EXPECT_FALSE(log.Items.empty());
    // Stretched look: the list's own height.
    l->SetUseSkinItemHeight(false);
    // Applies the changed flag, after which the item height goes from the piece's 22 back to the
    // list's own 20.
    l->ChangeSkinData();
    Repaint();
    EXPECT_EQ(l->ListBox->ItemHeight(), 20);
}

TEST_F(SkinListBoxTest, PieceOfAnotherKindCountsAsMissing)
{
    auto* l = List(3);
    l->SetSkinData(LoadSkinNew());
    l->SetSkinDataName("button");
    l->ChangeSkinData();
    Repaint();
    EXPECT_EQ(l->FIndex, -1);
    // Without a usable piece the list falls back to its own item height.
    EXPECT_EQ(l->ListBox->ItemHeight(), 20);
}

TEST(SkinListBoxTabs, StopsOfTabWidths)
{
    TStringList t;
    for (const char* s : {"40", "x", "120"})
        t.Add(s);
    // An entry that is not a number gives 0 and keeps its place, so the later stops do not move
    // up.
    EXPECT_EQ(TabStopsOf(&t), (std::vector<INT>{40, 0, 120}));
    TStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.Add(std::to_string(10 * (i + 1)));
    // At most ten stops are taken; the last two of the twelve are dropped.
    EXPECT_EQ(TabStopsOf(&twelve).size(), 10u);
    TStringList big;
    for (const char* s : {"99999999999", "2147483647", "-3", ""})
        big.Add(s);
    // The first value is too large for a 32-bit integer and gives 0, the largest one that fits is
    // kept, and a negative one gives 0.
    EXPECT_EQ(TabStopsOf(&big), (std::vector<INT>{0, 2147483647, 0, 0}));
}

// A form holding a list box and the menu its inner list pops up.
class TListMenuForm : public TForm {
public:
    using TForm::TForm;
    TspSkinListBox* L = nullptr;
    TPopupMenu* Menu1 = nullptr;
    // One entry for each popup, naming the component the menu opened for, so both the count and
    // the target can be checked.
    std::vector<TComponent*> PoppedFor;
    void MenuPopup(TObject* Sender) { PoppedFor.push_back(static_cast<TPopupMenu*>(Sender)->PopupComponent()); }

    PUBLISHED(TListMenuForm, TForm)
    {
        // The published names tie the description to the form: the objects called L and Menu1 land
        // in these members, and OnPopup finds its method by name.
        P.Member("L", &TListMenuForm::L);
        P.Member("Menu1", &TListMenuForm::Menu1);
        P.Handler("MenuPopup", &TListMenuForm::MenuPopup);
    }
};

// The inner list's menu and tab position are stored rows of the list box:
// read from a description, the menu pops up on a right click in the list,
// both rows are written back, and a freed menu leaves no reference behind.
TEST_F(SkinListBoxTest, InnerListMenuAndTabOrderAreStoredRows)
{
    // The reader creates objects by class name, so the classes are registered before any text is
    // read.
    RegisterSkinListBoxClasses();
    RegisterClasses<TListMenuForm, TPopupMenu>();
    const char* text = "object F: TListMenuForm\n  Width = 300\n  Height = 200\n"
                       "  object Menu1: TPopupMenu\n    OnPopup = MenuPopup\n  end\n"
                       "  object L: TspSkinListBox\n    Left = 10\n    Top = 10\n    Width = 150\n    Height = 120\n"
                       "    Items.Strings = (\n      'one'\n      'two')\n"
                       "    ListBoxTabOrder = 0\n    ListBoxPopupMenu = Menu1\n  end\nend\n";
    // Two forms of one name live at once: each is its own root.
    auto read = [&](const std::string& t) {
        auto* f = new TListMenuForm(nullptr);
        ReadComponentText(f, t);
        f->Show();
        Repaint();
        return f;
    };
    auto rightClick = [&](TListMenuForm* f) {
        // The click takes screen coordinates; the point (8, 5) of the inner list lies on its first
        // row.
        const TPoint p = f->L->ListBox->ClientToScreen(TPoint(8, 5));
        HeadlessClick(p.x, p.y, TMouseButton::Right);
        Repaint();
    };
    TListMenuForm* a = read(text);
    ASSERT_NE(a->L, nullptr);
    ASSERT_NE(a->Menu1, nullptr);
    EXPECT_EQ(a->L->ListBoxPopupMenu(), a->Menu1);
    EXPECT_EQ(a->L->ListBox->PopupMenu(), a->Menu1);
    EXPECT_EQ(a->L->PopupMenu(), nullptr) << "the composite keeps its own menu";
    rightClick(a);
    // The menu opens for the inner list, not for the box around it.
    EXPECT_EQ(a->PoppedFor, std::vector<TComponent*>{a->L->ListBox});

    const std::string written = WriteComponentText(a);
    EXPECT_NE(written.find("    ListBoxPopupMenu = Menu1\n"), std::string::npos) << written;
    // A tab order of 0 is written out as well, not left out as a default.
    EXPECT_NE(written.find("    ListBoxTabOrder = 0\n"), std::string::npos) << written;
    TListMenuForm* b = read(written);
    EXPECT_EQ(b->L->ListBoxPopupMenu(), b->Menu1);
    // The second form was read from the first one's output, so equal text shows that nothing is
    // lost or added on the way.
    EXPECT_EQ(WriteComponentText(b), written);

    // The menu going away: the list forgets it, a right click pops up nothing
    // and the row is no longer written.
    a->Menu1->Free();
    // The form's own pointer is cleared by hand so that it does not go on naming the freed menu.
    a->Menu1 = nullptr;
    EXPECT_EQ(a->L->ListBoxPopupMenu(), nullptr);
    rightClick(a);
    EXPECT_EQ(a->PoppedFor.size(), 1u);
    EXPECT_EQ(WriteComponentText(a).find("ListBoxPopupMenu"), std::string::npos);
    a->Free();
    b->Free();
}

TEST(SkinListBoxDescriptions, WrittenBackEqual)
{
    RegisterSkinListBoxClasses();
    const char* text = "object L: TspSkinListBox\n  CaptionMode = True\n  Columns = 2\n  DefaultItemHeight = 18\n"
                       "  HorizontalExtent = True\n  ImageIndex = 2\n  Alignment = taCenter\n"
                       "  Items.Strings = (\n    'one'\n    'two')\n  TabWidths.Strings = (\n    '40')\nend\n";
    TspSkinListBox a(nullptr);
    ReadComponentText(&a, text);
    // Checks that the values really arrived; two boxes that had read nothing would also write
    // equal text.
    EXPECT_EQ(a.Items()->Count(), 2);
    EXPECT_EQ(a.Columns(), 2);
    EXPECT_EQ(a.DefaultItemHeight(), 18);
    const std::string written = WriteComponentText(&a);
    TspSkinListBox b(nullptr);
    ReadComponentText(&b, written);
    // Compares two written texts, not the source, so the order and spacing of the rows above do
    // not matter.
    EXPECT_EQ(WriteComponentText(&b), written);
}

}  // namespace
