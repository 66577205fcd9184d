// The queue grid: its cells on the memory screen (with the generated skin
// and without one), the separator lines on the fake clock, and the item
// operations: check marks, removing, moving, renaming, enabling commands.
#include "app/core/MediaQueue.h"
#include "app/windows/QueueGridPaint.h"
#include "app/windows/QueueItemOps.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "skin/controls/SkinButtons.h"

#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace windowstest;

// Halves go to the even neighbour, as in the painter positions worked out below: 6.5 gives 6 and
// 18.5 gives 18. Expected widths and picture positions in the status tests go through it, so that
// a half would not put them one pixel off.
int RoundHalfEven(double v) { return static_cast<int>(Round(v)); }

// TColor keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 blue. Each test picture is
// filled with one flat colour of its own; a single pixel read from the grid then tells which
// picture was drawn there. A new picture needs a colour not yet in this list.
constexpr TColor kCheck = static_cast<TColor>(0x0000FF);      // red
constexpr TColor kUncheck = static_cast<TColor>(0xFF0000);    // blue
constexpr TColor kConverted = static_cast<TColor>(0x00C000);  // green
constexpr TColor kCancelled = static_cast<TColor>(0x00FFFF);  // yellow
constexpr TColor kBar = static_cast<TColor>(0x808080);
constexpr TColor kFill = static_cast<TColor>(0xFF00FF);
constexpr TColor kThumb = static_cast<TColor>(0x336699);
constexpr TColor kHeader = static_cast<TColor>(0xE0D0C0);
constexpr TColor kSelected = static_cast<TColor>(0xF0E0B0);

// A grid on the test form with a painter for its cells and the item operations behind its
// commands, all working on the queue in App().MediaFiles. Grid row r shows item r - 1, row 0 being
// the header, so tests keep switching between the two numberings.
class QueueGrid : public TWindowsTest {
protected:
    // The order matters: the base class is set up before anything is made on its form, the painter
    // is given the grid, and the operations are given both.
    void SetUp() override
    {
        TWindowsTest::SetUp();
        check = controlstest::Solid(13, 13, kCheck);
        uncheck = controlstest::Solid(13, 13, kUncheck);
        converted = controlstest::Solid(32, 32, kConverted);
        cancelled = controlstest::Solid(32, 32, kCancelled);
        bar = controlstest::Solid(20, 8, kBar);
        fill = controlstest::Solid(20, 8, kFill);
        header = controlstest::Solid(10, 10, kHeader);
        selected = controlstest::Solid(10, 10, kSelected);
        grid = Make<TspSkinStringGrid>(Form, 0, 0, 720, 300);
        painter = std::make_unique<TQueueGridPainter>(grid);
        painter->SetUpGrid();
        // Pictures takes plain pointers, so the bitmaps stay owned by the fixture and have to live
        // as long as the grid may still be painted with them.
        painter->Pictures.Check = check.get();
        painter->Pictures.Uncheck = uncheck.get();
        painter->Pictures.Converted = converted.get();
        painter->Pictures.Cancelled = cancelled.get();
        painter->Pictures.Progress = bar.get();
        painter->Pictures.ProgressFill = fill.get();
        painter->Pictures.ColumnCaptionBar = header.get();
        painter->Pictures.TableRow = selected.get();
        ops = std::make_unique<TQueueItemOps>(grid, painter.get());
        start = Make<TspSkinButton>(Form, 0, 320, 80, 25);
        ops->StartButton = start;
        Pump();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of making: the operations hold the painter's pointer,
        // and both were given the grid, so they go before the base class clears up.
        ops.reset();
        painter.reset();
        TWindowsTest::TearDown();
    }
    // Replaces the whole queue. The items are taken by value and moved in, so a named item is
    // handed over with std::move; the fold keeps their order, which makes the first argument item
    // 0 and grid row 1.
    template <class... I>
    void Fill(I... items)
    {
        App().MediaFiles.clear();
        (App().MediaFiles.push_back(std::move(items)), ...);
        for (int i = 0; i < static_cast<int>(App().MediaFiles.size()); ++i)
            EstimateOutputSize(i);
        // The rows must exist before one is selected: two items give three rows with the header.
        // Every filled grid therefore starts with row 1 selected and drawn over the TableRow
        // picture, which is why tests that look for white set that picture to null.
        painter->SyncRowCount();
        grid->SetRow(1);
        Pump();
    }
    // Copies of the titles in queue order, so that one comparison checks both which items are left
    // and where they stand.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> t;
        for (const auto& f : App().MediaFiles)
            t.push_back(f.DestinationTitle);
        return t;
    }

    std::unique_ptr<TBitmap> check, uncheck, converted, cancelled, bar, fill, header, selected;
    // Plain pointers: the grid and the button are made on the form by Make and are not deleted by
    // the fixture.
    TspSkinStringGrid* grid = nullptr;
    TspSkinButton* start = nullptr;
    std::unique_ptr<TQueueGridPainter> painter;
    std::unique_ptr<TQueueItemOps> ops;
};

TEST_F(QueueGrid, LayoutOfTheGrid)
{
    // Later tests count on these sizes in plain numbers. The columns start at x = 0, 40, 100, 260,
    // 350, 440 and 570 and end at 680; the header takes y = 0 to 25, the first item 26 to 75 and
    // the second 76 to 125.
    EXPECT_EQ(grid->ColCount(), 7);
    const int widths[] = {40, 60, 160, 90, 90, 130, 110};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(grid->ColWidths(i), widths[i]);
    EXPECT_EQ(grid->RowHeights(0), 26);
    EXPECT_EQ(grid->DefaultRowHeight(), 50);
    Fill(Item("a"), Item("b"));
    EXPECT_EQ(grid->RowCount(), 3);
}

TEST_F(QueueGrid, HeaderAndCheckBoxes)
{
    Fill(Item("a"), Item("b"));
    // Header: the box at x + 8, centred on the header's height (26 / 2 - 6.5 = 6.5, to 6);
    // checked while every row is.
    const TRect h0 = grid->CellRect(0, 0);
    // Pixel has the grid painted before it reads, while PixelNow reads what the last paint left. A
    // test therefore calls Pixel once after a change and PixelNow for the other points of the same
    // picture.
    EXPECT_EQ(Pixel(grid, h0.left + 8, 6), ColorToRGB(kCheck));
    EXPECT_NE(PixelNow(grid, h0.left + 7, 6), ColorToRGB(kCheck));
    // The box is 13 pixels wide and high, so its last pixel is 12 further on. Together with the
    // miss at x + 7 this fixes the place of the box, not just its presence.
    EXPECT_EQ(PixelNow(grid, h0.left + 8 + 12, 6 + 12), ColorToRGB(kCheck));
    EXPECT_EQ(PixelNow(grid, 50, 2), ColorToRGB(kHeader));  // caption bar
    // The header's column line at right - 1 of columns 1..5.
    const TRect h1 = grid->CellRect(1, 0);
    EXPECT_EQ(PixelNow(grid, h1.right - 1, 3), ColorToRGB(static_cast<TColor>(0xC0C0C0)));
    // Items: boxes at x + 8, y = round(top + 25 - 6.5) = top + 18 (18.5 to even).
    App().MediaFiles[1].Checked = false;
    const TRect r1 = grid->CellRect(0, 1), r2 = grid->CellRect(0, 2);
    // The flag above was changed straight in the queue, with no call to the operations or to
    // AllItemsChecked. The header box checked at the end can thus follow only if the painter looks
    // through the rows while painting.
    EXPECT_EQ(Pixel(grid, r1.left + 8, r1.top + 18), ColorToRGB(kCheck));
    EXPECT_NE(PixelNow(grid, r1.left + 8, r1.top + 17), ColorToRGB(kCheck));
    EXPECT_EQ(PixelNow(grid, r2.left + 8, r2.top + 18), ColorToRGB(kUncheck));
    // The header box follows the rows: one unchecked row clears it.
    EXPECT_EQ(PixelNow(grid, h0.left + 8, 6), ColorToRGB(kUncheck));
}

TEST_F(QueueGrid, ThumbnailMusicAndBackgrounds)
{
    auto music = controlstest::Solid(20, 20, kConverted);
    painter->Pictures.MusicIcon = music.get();
    TMediaFile audio = Item("song");
    audio.isSourceAudioFormat = true;
    Fill(Item("clip", Thumbnail(kThumb)), std::move(audio));
    // Row 2 is selected so that one paint shows both backgrounds: plain white behind the clip and
    // the TableRow picture behind the song.
    grid->SetRow(2);
    const TRect t = grid->CellRect(1, 1);
    // 50 x 37 at left + 4, top + round(25) - 18.
    EXPECT_EQ(Pixel(grid, t.left + 4, t.top + 7), ColorToRGB(kThumb));
    // The thumbnail's last pixel: 4 + 50 - 1 = 53 across and 7 + 37 - 1 = 43 down. The next check,
    // at 54, is the first column past it.
    EXPECT_EQ(PixelNow(grid, t.left + 53, t.top + 43), ColorToRGB(kThumb));
    EXPECT_EQ(PixelNow(grid, t.left + 54, t.top + 20), ColorToRGB(clWhite));  // unselected row: white
    const TRect m = grid->CellRect(1, 2);
    // An icon of 20 x 20 that covers (3, 2) ends at (22, 21) at the furthest, so the point (40,
    // 30) in the next check lies clear of it and must show the row's background.
    EXPECT_EQ(PixelNow(grid, m.left + 3, m.top + 2), ColorToRGB(kConverted));
    EXPECT_EQ(PixelNow(grid, m.left + 40, m.top + 30), ColorToRGB(kSelected));  // the selected row's picture
}

TEST_F(QueueGrid, WrappedTitleIsCentredOnTheRow)
{
    Fill(Item("Short"), Item("A much longer title that needs two lines at least"));
    const TRect a = grid->CellRect(2, 1), b = grid->CellRect(2, 2);
    // Counts the pixels that are not white in a band of the cell, from y0 up to but not including
    // y1. The first five columns are left out because they are the margin, which has its own check
    // at the end.
    auto inked = [&](const TRect& cell, int y0, int y1) {
        return CountOther(grid, TRect(cell.left + 5, cell.top + y0, cell.right, cell.top + y1), ColorToRGB(clWhite));
    };
    painter->Pictures.TableRow = nullptr;  // the selected row is white too
    grid->Invalidate();
    Pump();
    // One line sits around the middle; the top and bottom bands stay empty.
    EXPECT_GT(inked(a, 18, 32), 0);
    // The two bands mirror each other around the row's middle at 25: one ends 11 pixels above it,
    // the other begins 11 below. A line of text that slid up or down would put ink in one of them.
    EXPECT_EQ(inked(a, 0, 14), 0);
    EXPECT_EQ(inked(a, 36, 50), 0);
    // Two lines reach further up than one.
    EXPECT_GT(inked(b, 10, 18), 0);
    EXPECT_EQ(CountOther(grid, TRect(a.left, a.top, a.left + 5, a.bottom), ColorToRGB(clWhite)), 0);  // margin
}

TEST_F(QueueGrid, SizeAndLengthTextsFollowTheLocale)
{
    TMediaFile item = Item("clip");
    Fill(std::move(item));
    const TMediaFile& f = App().MediaFiles[0];
    // The exact value is fixed first, so that a wrong text below points to the formatting:
    // 12.392578125 with two decimals is 12.39.
    EXPECT_DOUBLE_EQ(f.EstimatedSize, 12.392578125);
    EXPECT_EQ(QueueLengthText(f), "00:01:30");
    FormatSettings.DecimalSeparator = '.';
    EXPECT_EQ(QueueSizeText(f), "12.39 MB");
    // The separator is looked up at each call. The same item, untouched in between, has to change
    // its text as soon as the setting does.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(QueueSizeText(f), "12,39 MB");
    EXPECT_EQ(QueuePresetTitle(f), "MP4 Video");
    TMediaFile lost = Item("x");
    // An index with no preset behind it gives an empty title. The item is not put in the queue;
    // the function needs nothing but the item itself.
    lost.ProfileInd = 9;
    EXPECT_EQ(QueuePresetTitle(lost), "");
    // The cell shows it: ink in the middle of the size column.
    const TRect s = grid->CellRect(4, 1);
    painter->Pictures.TableRow = nullptr;
    // This read also repaints the grid without the row picture. The cell's corner must be white,
    // or the count below would take the background for ink.
    EXPECT_EQ(Pixel(grid, s.left + 2, s.top + 2), ColorToRGB(clWhite));
    EXPECT_GT(CountOther(grid, TRect(s.left, s.top + 18, s.right, s.top + 32), ColorToRGB(clWhite)), 0);
}

TEST_F(QueueGrid, StatusCell)
{
    // Converting: a task still works on the item (its streams may all be
    // read while its encoders drain): the bar and the text until its end.
    struct Case {
        // S alone decides most rows: -1 is a new item, -2 a cancelled one, and from 99.5 on it is
        // converted, with 99.4 still showing the bar. Converting overrules that upper limit, so
        // 99.5 and 99.99 keep the bar while a task holds the item.
        float S;
        bool Converting, Bar, Converted, Cancelled;
    } cases[] = {{99.4f, false, true, false, false},  {50.0f, false, true, false, false},
                 {99.5f, false, false, true, false},  {100.0f, false, false, true, false},
                 {-2.0f, false, false, false, true},  {-1.0f, false, false, false, false},
                 {99.99f, true, true, false, false},  {99.5f, true, true, false, false},
                 {50.0f, true, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.S) + (c.Converting ? " converting" : ""));
        // Keeps the item numbers the painter asks about, so that the test can tell a question
        // about the row's own item from one about its grid row.
        std::vector<int> asked;
        painter->IsItemConverting = [&](int i) {
            asked.push_back(i);
            return c.Converting;
        };
        TMediaFile item = Item("clip");
        item.StatusS = c.S;
        item.Status = c.S == -1.0f ? "Ready" : "Working";
        Fill(std::move(item));
        painter->Pictures.TableRow = nullptr;
        const TRect cell = grid->CellRect(6, 1);
        const TRect b = QueueProgressBarRect(cell, grid->ColWidths(6));
        // In a cell of 110 x 50 the margins of 11 and 10 leave a bar of 88 x 30.
        EXPECT_EQ(b, TRect(cell.left + 11, cell.top + 10, cell.right - 11, cell.bottom - 10));
        const TRect f = QueueProgressFillRect(b, c.S);
        const int w = b.right - b.left;
        // At 50 the fill is 44 of the 88 pixels wide; 99.4 gives 87.47, so 87, and 99.5 gives
        // 87.56, so 88. The function is checked for the negative states too, where the same sum
        // yields a width below zero: -2 gives -1.76, so -2.
        EXPECT_EQ(f.right - f.left, static_cast<int>(RoundHalfEven(w / 100.0 * c.S)));
        // This point must lie outside the fill: it has to show the bar's colour even at 99.99,
        // where the fill is as wide as the bar.
        const COLORREF barStart = Pixel(grid, b.left, b.top + 3);
        EXPECT_EQ(barStart == ColorToRGB(kBar), c.Bar);
        if (c.Bar) {
            EXPECT_EQ(PixelNow(grid, f.left, f.top), ColorToRGB(kFill));
            EXPECT_EQ(PixelNow(grid, f.right - 1, f.top), ColorToRGB(kFill));
            // A nearly full bar has no pixel left to look at beside the fill. At 99.4 the fill
            // ends one pixel before the bar does and the check is passed over; at 50 it is made.
            if (f.right < b.right - 1) {
                EXPECT_EQ(PixelNow(grid, f.right, f.top), ColorToRGB(kBar));
            }
        }
        // The status pictures are 32 wide and centred in the cell: 55 - 16 puts them 39 pixels
        // from its left edge. Both comparisons below also run for the cases without a picture, and
        // so prove that none was drawn.
        const int pictureX = static_cast<int>(RoundHalfEven(cell.left + (cell.right - cell.left) / 2.0 - 16));
        EXPECT_EQ(PixelNow(grid, pictureX, cell.top + 10) == ColorToRGB(kConverted), c.Converted);
        EXPECT_EQ(PixelNow(grid, pictureX, cell.top + 10) == ColorToRGB(kCancelled), c.Cancelled);
        // The text: "Ready" for a new item, the status over the bar; none with a picture.
        const int ink = CountOther(grid, TRect(cell.left, cell.top, cell.right, cell.bottom), ColorToRGB(clWhite));
        if (c.S == -1.0f) {
            EXPECT_GT(ink, 0);
        }
        // From 99.5 on the number cannot tell a finished item from one still being written, so the
        // painter has to ask. The question must be about item 0, although the row is 1.
        if (c.S >= 99.5f) {
            EXPECT_NE(std::find(asked.begin(), asked.end(), 0), asked.end()) << "the row's own item is asked";
        }
    }
}

// What a run left on a row, then the row made ready (a preset chosen for
// it): the failure's cross beside its word goes, the stop's and the
// warning's look too, and "Ready" is drawn alone as on a new row; a
// converted row keeps its picture. Screenshot: queue-failed-then-ready.png.
TEST_F(QueueGrid, ARowMadeReadyShowsTheWordAloneWhatEverARunLeft)
{
    // A failure and a stop share the status -2 and differ in StatusFailed alone; both have to be
    // cleared away. ConvertedAfter marks the one outcome whose picture stays.
    struct Case {
        const char* Name;
        float S;
        bool Failed;
        bool ConvertedAfter;
    } cases[] = {{"failed", -2.0f, true, false},
                 {"stopped", -2.0f, false, false},
                 {"warned", WarningStatus, false, false},
                 {"converted", 100.0f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMediaFile item = Item("clip");
        item.StatusS = c.S;
        item.Status = "Outcome";
        item.StatusReason = "what the run said";
        item.StatusFailed = c.Failed;
        Fill(std::move(item));
        painter->Pictures.TableRow = nullptr;
        const TRect cell = grid->CellRect(6, 1);
        // True when at least one pixel of the cell has the cancelled colour: the count of other
        // pixels then falls short of the cell's area. The read at (0, 0) is there for its repaint,
        // since the count looks at what is already drawn.
        const auto cancelledPixels = [&] {
            Pixel(grid, 0, 0);
            return CountOther(grid, cell, ColorToRGB(kCancelled)) <
                   (cell.right - cell.left) * (cell.bottom - cell.top);
        };
        EXPECT_EQ(cancelledPixels(), c.S == -2.0f) << "the picture the run left";
        // This changes the item and is not given the grid, so the repaint has to be asked for
        // separately.
        MarkItemReady(App().MediaFiles[0]);
        grid->Invalidate();
        Pump();
        EXPECT_EQ(App().MediaFiles[0].Status, "Ready");
        EXPECT_FALSE(cancelledPixels()) << "the cross or the stop's picture beside \"Ready\"";
        const int pictureX = static_cast<int>(RoundHalfEven(cell.left + (cell.right - cell.left) / 2.0 - 16));
        // The converted row keeps its picture although its Status now reads "Ready", so the text
        // alone does not choose what is drawn.
        EXPECT_EQ(PixelNow(grid, pictureX, cell.top + 10) == ColorToRGB(kConverted), c.ConvertedAfter);
        if (!c.ConvertedAfter) {
            EXPECT_GT(CountOther(grid, cell, ColorToRGB(clWhite)), 0) << "the word is drawn";
        }
        // StatusReason was filled in for each case, yet no hint may be left, for the converted row
        // either.
        EXPECT_EQ(TQueueItemOps::RowHint(App().MediaFiles[0]), "");
        if (c.Failed) {
            const TPoint origin = grid->ClientToScreen(TPoint(0, 0));
            // The picture is taken from the screen, hence the grid's corner in screen coordinates.
            // A height of 80 holds the header and the one row, 26 + 50 = 76.
            controlstest::ShootScreen(TRect(origin.x, origin.y, origin.x + 720, origin.y + 80),
                                      "queue-failed-then-ready.png");
        }
    }
}

TEST_F(QueueGrid, PausedTextReplacesTheStatusOfWorkingItems)
{
    TMediaFile item = Item("clip");
    item.StatusS = 40;
    item.Status = "40 %";
    Fill(std::move(item));
    painter->Pictures.TableRow = nullptr;
    bool paused = false;
    painter->IsEncoderPaused = [&] { return paused; };
    const TRect cell = grid->CellRect(6, 1);
    // One line of pixels through the middle of the status cell, after a repaint. Comparing whole
    // lines shows whether the drawn text changed without naming a font or the shape of a letter.
    auto textPixels = [&] {
        Pixel(grid, 0, 0);
        std::vector<COLORREF> px;
        for (int x = cell.left; x < cell.right; ++x)
            px.push_back(PixelNow(grid, x, cell.top + 25));
        return px;
    };
    const auto working = textPixels();
    paused = true;
    EXPECT_NE(textPixels(), working);
    // With the paused text equal to the item's own status the picture must be the same again:
    // pausing swaps the words and leaves their place, their colour and the bar alone.
    App().PausedText = "40 %";
    EXPECT_EQ(textPixels(), working);
}

TEST_F(QueueGrid, OnlyTheHeaderIsPaintedWhileTheLoadingDialogShows)
{
    Fill(Item("clip", Thumbnail(kThumb)));
    bool loading = true;
    painter->IsLoadingShown = [&] { return loading; };
    const TRect t = grid->CellRect(1, 1);
    const TRect h = grid->CellRect(3, 0);
    HDC dc = GetDC(grid->Handle());
    // Marks set directly on the grid's surface. One that outlives the next repaint shows that
    // nothing was drawn there; one that is gone shows that something was. The first sits on the
    // thumbnail's top left pixel.
    SetPixel(dc, t.left + 4, t.top + 7, RGB(1, 2, 3));
    SetPixel(dc, h.left + 4, h.top + 2, RGB(1, 2, 3));
    ReleaseDC(grid->Handle(), dc);
    EXPECT_EQ(Pixel(grid, t.left + 4, t.top + 7), RGB(1, 2, 3));
    // The header reads no item: it shows its picture (never a black strip).
    EXPECT_EQ(Pixel(grid, h.left + 4, h.top + 2), ColorToRGB(kHeader));
    // The callback reads this variable by reference, so the change counts from the next paint on,
    // and the thumbnail then covers the mark.
    loading = false;
    EXPECT_EQ(Pixel(grid, t.left + 4, t.top + 7), ColorToRGB(kThumb));
}

TEST_F(QueueGrid, SeparatorLinesDrawOnlyAfterAPaint)
{
    Fill(Item("a"), Item("b"));
    painter->Pictures.TableRow = nullptr;
    painter->LineTimer()->SetEnabled(true);
    EXPECT_EQ(painter->LineTimer()->Interval(), 10u);
    Pixel(grid, 0, 0);  // a full repaint
    const COLORREF line = ColorToRGB(static_cast<TColor>(0xEAEAEA));
    // The lines lie on a column's last pixel, 39 for the first column, and at y = 76, where the
    // first item's row ends.
    const int x0 = 40 - 1, rowLine = 26 + 50;
    EXPECT_NE(PixelNow(grid, x0, 60), line);
    // A paint raises this flag and the timer's tick clears it. The paint itself has drawn no
    // lines, as the check before shows; they wait for the tick.
    EXPECT_TRUE(painter->PaintedSinceTick());
    // The fake clock moves by exactly one interval of 10, and the pump lets the due tick run.
    // Without the pump the advance alone could not be relied on to draw anything.
    Clock.Advance(10);
    Pump();
    EXPECT_FALSE(painter->PaintedSinceTick());
    EXPECT_EQ(PixelNow(grid, x0, 60), line);           // column line below the header
    // Two items end at y = 126, so 200 is in the empty part of the grid.
    EXPECT_EQ(PixelNow(grid, 40 + 60 - 1, 200), line);  // below the last row too
    EXPECT_EQ(PixelNow(grid, 300, rowLine), line);      // row line
    EXPECT_NE(PixelNow(grid, x0, 10), line);            // not over the header
    // Idle ticks draw nothing: a pixel changed behind the timer's back stays.
    HDC dc = GetDC(grid->Handle());
    SetPixel(dc, x0, 60, RGB(1, 2, 3));
    ReleaseDC(grid->Handle(), dc);
    // Pumped before the clock moves, so that messages still waiting are dealt with first and the
    // coming tick finds no new paint.
    Pump();
    Clock.Advance(10);
    Pump();
    EXPECT_EQ(PixelNow(grid, x0, 60), RGB(1, 2, 3));
    // A paint brings the lines back at the next tick.
    grid->Invalidate();
    Pump();
    Clock.Advance(10);
    Pump();
    EXPECT_EQ(PixelNow(grid, x0, 60), line);
}

TEST_F(QueueGrid, CheckAllOverThreeItems)
{
    Fill(Item("a"), Item("b"), Item("c"));
    // Unchecking one item clears the header box.
    ops->ClickCheckColumn(0, 2);
    EXPECT_FALSE(App().MediaFiles[1].Checked);
    EXPECT_FALSE(painter->AllItemsChecked);
    // A click on the header's box (through the grid's mouse handler) checks all three.
    ops->Attach();
    const TRect h = grid->CellRect(0, 0);
    // The header's box covers 8 to 20 across and 6 to 18 down, so (10, 10) is inside it.
    MoveTo(grid, h.left + 10, h.top + 10);
    HeadlessMouseDown();
    HeadlessMouseUp();
    Pump();
    EXPECT_TRUE(painter->AllItemsChecked);
    for (const auto& f : App().MediaFiles)
        EXPECT_TRUE(f.Checked);
    // Again: all unchecked, Convert disabled.
    ops->ClickCheckColumn(0, 0);
    for (const auto& f : App().MediaFiles)
        EXPECT_FALSE(f.Checked);
    EXPECT_FALSE(start->Enabled());
    // Checking each one by one sets the box again.
    for (int r = 1; r <= 3; ++r)
        ops->ClickCheckColumn(0, r);
    EXPECT_TRUE(painter->AllItemsChecked);
    EXPECT_TRUE(start->Enabled());
    // Below the last row counts as the header.
    ops->ClickCheckColumn(0, 9);
    EXPECT_FALSE(painter->AllItemsChecked);
}

TEST_F(QueueGrid, SelectingARowMakesItsPresetCurrent)
{
    // The icons are found by name and reported by their place in this list. "mp4" and "MP4" differ
    // in letter case alone, which makes the answer 3 instead of 1 a proof that the search goes on
    // to the last match.
    for (const char* id : {"Video", "mp4", "audio", "MP4"}) {
        TProfileIcon icon;
        icon.ID = id;
        App().ProfileIcons.push_back(std::move(icon));
    }
    TMediaFile b = Item("b");
    b.ProfileInd = 1;
    b.FormatInd = 0;
    Fill(Item("a"), std::move(b));
    // Starts at -1, which is no item, so a callback that did not run cannot pass for one that
    // reported item 0.
    int selected = -1;
    ops->OnItemSelected = [&](int i) { selected = i; };
    grid->SetRow(2);
    // The handler gets no sender; it goes by the grid's current row and passes on the item's
    // number, 1 for row 2.
    ops->sgListClick(nullptr);
    EXPECT_EQ(App().CurrentProfileIndex, 1);
    EXPECT_EQ(App().CurrentFormatIndex, 0);
    EXPECT_EQ(App().CurrentCategoryIcon, 2);  // "audio"
    EXPECT_EQ(App().CurrentPresetIcon, 3);    // "MP4": the last match, letter case aside
    EXPECT_EQ(selected, 1);
    grid->SetRow(1);
    ops->sgListClick(nullptr);
    EXPECT_EQ(App().CurrentProfileIndex, 0);
    EXPECT_EQ(App().CurrentCategoryIcon, 0);  // "Video"
    EXPECT_EQ(selected, 0);
}

TEST_F(QueueGrid, ConvertIsDisabledWithTheLastCheck)
{
    Fill(Item("a"), Item("b"));
    ops->ClickCheckColumn(0, 1);
    // One checked item is enough to keep the button enabled. It goes off with the last check and
    // comes back with the first.
    EXPECT_TRUE(start->Enabled());
    ops->ClickCheckColumn(0, 2);
    EXPECT_FALSE(start->Enabled());
    ops->ClickCheckColumn(3, 1);  // another column changes nothing but still sets the button
    EXPECT_FALSE(start->Enabled());
    ops->ClickCheckColumn(0, 1);
    EXPECT_TRUE(start->Enabled());
}

TEST_F(QueueGrid, RemovingTheMiddleOfThree)
{
    // The places of the three thumbnails are remembered because items refer to them by number.
    // Removing "b" empties its bitmap but leaves the entry in the list; otherwise the number kept
    // by "c" would point to the wrong picture.
    const int ta = Thumbnail(kThumb), tb = Thumbnail(kCheck), tc = Thumbnail(kUncheck);
    Fill(Item("a", ta), Item("b", tb), Item("c", tc));
    grid->SetRow(2);
    ops->Remove1Click(nullptr);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(App().MediaFiles[0].VideoThumbnailIndex, ta);
    EXPECT_EQ(App().MediaFiles[1].VideoThumbnailIndex, tc);
    EXPECT_TRUE(App().Thumbnails[static_cast<std::size_t>(tb)]->Empty());
    EXPECT_FALSE(App().Thumbnails[static_cast<std::size_t>(tc)]->Empty());
    EXPECT_EQ(grid->RowCount(), 3);
    // An audio item without a thumbnail leaves the middle too.
    TMediaFile song = Item("song");
    song.isSourceAudioFormat = true;
    // Put into the queue directly, past the operations, so the grid's row count has to be brought
    // up to date before row 2 can be selected.
    App().MediaFiles.insert(App().MediaFiles.begin() + 1, std::move(song));
    painter->SyncRowCount();
    grid->SetRow(2);
    ops->Remove1Click(nullptr);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "c"}));
    // The song had no thumbnail of its own, and removing it must not empty the picture of the item
    // before it.
    EXPECT_FALSE(App().Thumbnails[static_cast<std::size_t>(ta)]->Empty());
}

TEST_F(QueueGrid, RemovingTheOnlyItemClearsAndDisablesTheCommands)
{
    auto* edit = Make<TspSkinButton>(Form, 100, 320, 80, 25);
    auto* add = Make<TspSkinButton>(Form, 200, 320, 80, 25);
    ops->Commands.ItemControls = {edit, start};
    ops->Commands.InputControls = {add};
    EnableControls(ops->Commands, true, true);
    EXPECT_TRUE(edit->Enabled());
    Fill(Item("only"));
    // Attach connects the grid's handlers and the focus sends the key to the grid; without either
    // the Delete key would not reach the command.
    ops->Attach();
    grid->SetFocus();
    Pump();
    HeadlessKeyPress(46);  // Delete
    Pump();
    EXPECT_TRUE(App().MediaFiles.empty());
    EXPECT_EQ(grid->RowCount(), 1);
    // The Convert button is in ItemControls here, so it goes off together with the edit button
    // when the queue becomes empty.
    EXPECT_FALSE(edit->Enabled());
    EXPECT_FALSE(start->Enabled());
    EXPECT_TRUE(add->Enabled());  // adding stays possible
    // Commands on an empty queue do nothing.
    ops->Remove1Click(nullptr);
    ops->MoveUp1Click(nullptr);
    ops->Rename1Click(nullptr);
    EXPECT_TRUE(App().MediaFiles.empty());
}

TEST_F(QueueGrid, EnableControlsSwitchesByKind)
{
    auto* add = Make<TspSkinButton>(Form, 200, 320, 80, 25);
    auto* item = Make<TspSkinButton>(Form, 300, 320, 80, 25);
    auto* panel = Make<TspSkinButton>(Form, 400, 320, 80, 25);
    TQueueCommands cmds;
    cmds.InputControls = {add};
    cmds.ItemControls = {item};
    cmds.GettingStartedPanel = panel;
    // The item button follows the first flag in both calls. In the second call the other flag is
    // false, and the add button, disabled by the first call, must not come back along with the
    // item button.
    EnableControls(cmds, false, true);
    EXPECT_FALSE(add->Enabled());
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(panel->Visible());
    EnableControls(cmds, true, false);
    EXPECT_FALSE(add->Enabled());
    EXPECT_TRUE(item->Enabled());
}

TEST_F(QueueGrid, DisableButtonShowsTheDisabledLook)
{
    auto* b = new TspSkinSpeedButton(Owner);
    b->SetParent(Form);
    b->SetBounds(10, 330, 25, 25);
    b->SetFlat(true);
    DisableButton(b);
    EXPECT_FALSE(b->Enabled());
    // Disabling must leave the flat setting as it was.
    EXPECT_TRUE(b->Flat());
    // No button at all is allowed too: the call has to return quietly.
    DisableButton(nullptr);
}

TEST_F(QueueGrid, MovesCarryDVDChoices)
{
    Fill(Item("t1"), Item("t2"), Item("t3"));
    // This reference is good until the queue is reordered; after the moves the items are looked up
    // again by number.
    auto& second = App().MediaFiles[1];
    second.DVDTitleInfo = std::make_unique<TDVDTitleBlock>();
    second.DVDTitleInfo->Selection.FromChapter = 3;
    second.DVDTitleInfo->Selection.AudioID = 0x81;
    second.DVDTitleInfo->Selection.SubtitleID = 0x22;
    grid->SetRow(2);
    ops->MoveUp1Click(nullptr);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"t2", "t1", "t3"}));
    // The selection goes with the item, from row 2 to row 1, so that a repeated command keeps
    // moving the same title.
    EXPECT_EQ(grid->Row(), 1);
    ASSERT_TRUE(App().MediaFiles[0].DVDTitleInfo);
    EXPECT_EQ(App().MediaFiles[0].DVDTitleInfo->Selection.AudioID, 0x81);
    // The choices left with "t2" and were not copied: "t1", now in its old place, has none.
    EXPECT_FALSE(App().MediaFiles[1].DVDTitleInfo);
    ops->MoveUp1Click(nullptr);  // already first
    EXPECT_EQ(grid->Row(), 1);
    // Two steps take "t2" from the first place to the last: t2 t1 t3, then t1 t2 t3, then t1 t3
    // t2.
    ops->MoveDown1Click(nullptr);
    ops->MoveDown1Click(nullptr);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"t1", "t3", "t2"}));
    EXPECT_EQ(grid->Row(), 3);
    ASSERT_TRUE(App().MediaFiles[2].DVDTitleInfo);
    EXPECT_EQ(App().MediaFiles[2].DVDTitleInfo->Selection.FromChapter, 3);
    EXPECT_EQ(App().MediaFiles[2].DVDTitleInfo->Selection.SubtitleID, 0x22);
    ops->MoveDown1Click(nullptr);  // already last
    EXPECT_EQ(grid->Row(), 3);
}

TEST(QueueTitle, MendTitle)
{
    // Spaces at the ends and line breaks are taken out and the rest is kept. A slash or another
    // control character refuses the whole title, and so does having nothing left; the old title
    // then stays. Bytes beyond ASCII pass unchanged.
    struct Case {
        const char* Typed;
        const char* Result;
    } cases[] = {
        {"New name", "New name"},
        {"  padded  ", "padded"},
        {"two\r\nlines", "twolines"},
        {"\r\n", "old"},
        {"", "old"},
        {"   ", "old"},
        {"../escape", "old"},
        {"a/b", "old"},
        {"tab\there", "old"},
        {"be\x07ll", "old"},
        {"del\x7F", "old"},
        {"Ünïcode title", "Ünïcode title"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MendTitle(c.Typed, "old"), c.Result) << c.Typed;
}

TEST_F(QueueGrid, RenameInPlace)
{
    auto* memo = Make<TMemo>(Form, 0, 0, 10, 10);
    memo->SetVisible(false);
    ops->TitleMemo = memo;
    ops->Attach();
    Fill(Item("first"), Item("second"));
    grid->SetRow(2);
    ops->Rename1Click(nullptr);
    Pump();
    EXPECT_TRUE(memo->Visible());
    EXPECT_EQ(memo->Text(), "second");
    const TRect cell = grid->CellRect(2, 2);
    // The memo is placed on the form, beside the grid and not inside it, so the grid's own
    // position is added to the cell's. It covers the title cell exactly, 160 x 50.
    EXPECT_EQ(memo->Left(), grid->Left() + cell.left);
    EXPECT_EQ(memo->Top(), grid->Top() + cell.top);
    EXPECT_EQ(memo->Width(), 160);
    EXPECT_EQ(memo->Height(), 50);
    memo->SetText(" renamed ");
    // Enter ends the renaming: the memo hides and the text goes through the same mending as above,
    // which takes the spaces off " renamed ".
    char enter = 13;
    ops->TitleMemoKeyPress(memo, enter);
    EXPECT_FALSE(memo->Visible());
    EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "renamed");
    // A title leading out of the folder keeps the old one; so does leaving the memo empty.
    ops->BeginRenameTitle(2);
    // The rename is ended in three ways in this test: by Enter, by leaving the memo and by a
    // direct call. Each has to apply the same rules to the typed text. BeginRenameTitle takes a
    // grid row, so 2 means the second item.
    memo->SetText("../../etc");
    ops->TitleMemoExit(memo);
    EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "renamed");
    ops->BeginRenameTitle(2);
    memo->SetText("");
    ops->EndRenameTitle();
    EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "renamed");
    EXPECT_EQ(App().MediaFiles[0].DestinationTitle, "first");
}

TEST_F(QueueGrid, ClearingReleasesThumbnailsButKeepsTheirPlaces)
{
    Fill(Item("a", Thumbnail(kThumb)), Item("b", Thumbnail(kThumb)));
    ops->ClearAll1Click(nullptr);
    EXPECT_TRUE(App().MediaFiles.empty());
    // The list keeps its length and only the bitmaps are emptied, so a thumbnail number handed out
    // earlier does not come to mean another picture.
    EXPECT_EQ(App().Thumbnails.size(), 2u);
    EXPECT_TRUE(App().Thumbnails[0]->Empty());
    EXPECT_EQ(grid->RowCount(), 1);
}

TEST_F(QueueGrid, EmptyQueueShowsTheDesignRowAsHeader)
{
    // Row 1 now exists while the queue is empty. The painter has no item to read for it and has to
    // fall back on the header's look.
    grid->SetRowCount(2);  // the description's count before any item
    const TRect r = grid->CellRect(3, 1);
    EXPECT_EQ(Pixel(grid, r.left + 3, r.top + 3), ColorToRGB(kHeader));
}

TEST_F(QueueGrid, WithTheGeneratedSkinAndWithout)
{
    auto skin = LoadSkinNew();
    ASSERT_TRUE(skin) << controlstest::SkinNewIni();
    Fill(Item("clip", Thumbnail(kThumb)));
    painter->Pictures.TableRow = nullptr;
    const TRect t = grid->CellRect(1, 1);
    grid->SetSkinData(skin.get());
    Pump();
    // The same pixels are expected with the skin and without it: the cells are drawn from the
    // painter's pictures, whatever skin the grid has.
    EXPECT_EQ(Pixel(grid, t.left + 4, t.top + 7), ColorToRGB(kThumb));
    EXPECT_EQ(PixelNow(grid, grid->CellRect(0, 1).left + 8, grid->CellRect(0, 1).top + 18), ColorToRGB(kCheck));
    // Besides testing the plain look, this lets go of the skin, which is a local of the test and
    // would be gone before the grid.
    grid->SetSkinData(nullptr);
    grid->ChangeSkinData();
    EXPECT_EQ(Pixel(grid, t.left + 4, t.top + 7), ColorToRGB(kThumb));
}

}  // namespace

namespace {

// A small check box for the screenshot, where flat colours would tell the eye nothing: a white
// square with a frame and, when checked, a tick.
std::unique_ptr<TBitmap> Box(bool Checked)
{
    auto b = controlstest::Solid(13, 13, clWhite);
    TCanvas* c = b->Canvas();
    c->Pen()->SetColor(static_cast<TColor>(0x806040));
    // With a clear brush the rectangle draws its outline and leaves the white inside.
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, 13, 13);
    if (Checked) {
        c->Pen()->SetColor(static_cast<TColor>(0x206020));
        // The tick is drawn twice, the second time one pixel lower, which makes its line two
        // pixels thick.
        for (int d = 0; d < 2; ++d) {
            c->MoveTo(3, 6 + d);
            c->LineTo(5, 8 + d);
            c->LineTo(10, 3 + d);
        }
    }
    return b;
}

}  // namespace

// Three items, one of them converting, one converted: saved as
// queue-grid.png in the test folder to be looked at.
TEST_F(QueueGrid, ScreenshotOfThreeItems)
{
    auto on = Box(true), off = Box(false);
    painter->Pictures.Check = on.get();
    painter->Pictures.Uncheck = off.get();
    auto barPic = controlstest::Solid(20, 8, static_cast<TColor>(0xE8E8E8));
    auto fillPic = controlstest::Solid(20, 8, static_cast<TColor>(0xD08030));
    auto headerPic = controlstest::Solid(10, 10, static_cast<TColor>(0xF4ECE4));
    auto rowPic = controlstest::Solid(10, 10, static_cast<TColor>(0xFFE8CC));
    painter->Pictures.Progress = barPic.get();
    painter->Pictures.ProgressFill = fillPic.get();
    painter->Pictures.ColumnCaptionBar = headerPic.get();
    painter->Pictures.TableRow = rowPic.get();
    TMediaFile a = Item("Holiday at the sea, first day on the beach", Thumbnail(static_cast<TColor>(0xB07040)));
    a.StatusS = 100;
    a.Status = "Done";
    TMediaFile b = Item("Interview", Thumbnail(static_cast<TColor>(0x4080B0)));
    // Of the 88 pixels of the bar 42.5 % are 37.4, so the picture shows a fill of 37.
    b.StatusS = 42.5f;
    b.Status = "42.5%";
    b.ProfileInd = 0;
    b.FormatInd = 1;
    TMediaFile c = Item("Song", Thumbnail(static_cast<TColor>(0x40A040)));
    c.Checked = false;
    Fill(std::move(a), std::move(b), std::move(c));
    grid->SetRow(2);
    painter->AllItemsChecked = false;
    painter->LineTimer()->SetEnabled(true);
    grid->Invalidate();
    // The paint has to come before the tick, because the separator lines are drawn on a tick that
    // follows a paint.
    Pump();
    Clock.Advance(10);
    Pump();
    const TPoint origin = grid->ClientToScreen(TPoint(0, 0));
    // Header and rows end at 26 + 3 * 50 = 176; the height of 230 also takes in the separator
    // lines that run on below the last row.
    controlstest::ShootScreen(TRect(origin.x, origin.y, origin.x + 720, origin.y + 230), "queue-grid.png");
    // The one automatic check, on the last pixel of the first column: it makes sure the lines were
    // on the screen when the picture was taken.
    EXPECT_EQ(PixelNow(grid, 39, 60), ColorToRGB(static_cast<TColor>(0xEAEAEA)));
}
