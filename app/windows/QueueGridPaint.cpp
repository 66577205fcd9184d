#include "app/windows/QueueGridPaint.h"

#include "app/core/AppData.h"
#include "app/core/TimeText.h"
#include "platform/gdi/Text.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Checked.h"
#include "platform/user/User.h"

#include <algorithm>

namespace {

int ItemCount() { return static_cast<int>(App().MediaFiles.size()); }

// Halves to the even neighbour.
int RoundToPixel(double v) { return static_cast<int>(::Round(v)); }

bool HasPicture(TGraphic* g) { return g && !g->Empty(); }

void DrawAt(TCanvas* C, int x, int y, TGraphic* g)
{
    if (HasPicture(g))
        C->Draw(x, y, g);
}

void Stretch(TCanvas* C, const TRect& r, TGraphic* g)
{
    if (HasPicture(g))
        C->StretchDraw(r, g);
}

// A bar picture stretched over R with its two ends (a third of its height
// wide each, where its frame rounds) kept as drawn: a plain stretch that
// narrows the picture drops some of its columns, its right border among them.
void StretchBar(TCanvas* C, const TRect& R, TGraphic* g)
{
    auto* b = dynamic_cast<TBitmap*>(g);
    const int end = b ? b->Height() / 3 : 0;
    const int pw = b ? b->Width() : 0;
    if (!HasPicture(g) || end < 1 || R.right - R.left <= 2 * end || pw <= 2 * end) {
        Stretch(C, R, g);
        return;
    }
    const int ph = b->Height();
    TCanvas* s = b->Canvas();
    C->CopyRect(TRect(R.left, R.top, R.left + end, R.bottom), s, TRect(0, 0, end, ph));
    C->CopyRect(TRect(R.left + end, R.top, R.right - end, R.bottom), s, TRect(end, 0, pw - end, ph));
    C->CopyRect(TRect(R.right - end, R.top, R.right, R.bottom), s, TRect(pw - end, 0, pw, ph));
}

// Texts go over the background without filling it.
void Text(TCanvas* C, const std::string& s, TRect r, UINT format)
{
    C->Refresh();
    HDC dc = C->Handle();
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, s, -1, &r, format);
}

constexpr UINT kCentredLine = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

// A word-wrapped text centred vertically on H: measured first, then drawn
// from the middle down (halves to even, as everywhere on the grid).
void WrappedText(TCanvas* C, const std::string& s, const TRect& cell, int left, int H, UINT extra)
{
    const UINT format = DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | extra;
    TRect measure = cell;
    C->Refresh();
    const int h = DrawText(C->Handle(), s, -1, &measure, format | DT_CALCRECT);
    Text(C, s, TRect(left, cell.top + RoundToPixel(H / 2.0) - RoundToPixel(h / 2.0), cell.right, cell.bottom), format);
}

// A check box picture (13 x 13) at x + 8, centred on H.
void CheckBox(TCanvas* C, TGraphic* g, const TRect& r, int H)
{
    if (HasPicture(g))
        C->Draw(r.left + 8, RoundToPixel(r.top + H / 2.0 - g->Height() / 2.0), g);
}

}  // namespace

std::string QueueLengthText(const TMediaFile& Item) { return FormatMicroseconds(Item.TrimmedLength); }

std::string QueueSizeText(const TMediaFile& Item) { return FixedTwoDecimals(Item.EstimatedSize) + " MB"; }

std::string QueuePresetTitle(const TMediaFile& Item)
{
    const auto& profiles = App().Profiles;
    if (Item.ProfileInd < 0 || Item.ProfileInd >= static_cast<int>(profiles.size()))
        return {};
    const auto& formats = profiles[static_cast<std::size_t>(Item.ProfileInd)].Formats;
    if (Item.FormatInd < 0 || Item.FormatInd >= static_cast<int>(formats.size()))
        return {};
    return formats[static_cast<std::size_t>(Item.FormatInd)].Title;
}

TRect QueueProgressBarRect(const TRect& Cell, int ColumnWidth)
{
    const int m = ColumnWidth / 10;
    return TRect(Cell.left + m, Cell.top + 10, Cell.right - m, Cell.bottom - 10);
}

TRect QueueProgressFillRect(const TRect& Bar, double Percent)
{
    const int w = Bar.right - Bar.left;
    return TRect(Bar.left + 1, Bar.top + 1, Bar.left + 1 + RoundToPixel(w / 100.0 * Percent), Bar.bottom - 1);
}

TQueueGridPainter::TQueueGridPainter(TspSkinStringGrid* AGrid) : FGrid(AGrid)
{
    FTimer = std::make_unique<TTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kLineTimerInterval);
    FTimer->SetOnTimer(MakeEvent(this, &TQueueGridPainter::LineTimerTick));
}

TQueueGridPainter::~TQueueGridPainter()
{
    FTimer->SetEnabled(false);
    if (FGrid && FGrid->OnDrawCell == MakeEvent(this, &TQueueGridPainter::DrawCell))
        FGrid->OnDrawCell = {};
    if (FGrid && FGrid->OnResize == MakeEvent(this, &TQueueGridPainter::GridResized))
        FGrid->OnResize = {};
}

void TQueueGridPainter::SetUpGrid()
{
    FGrid->SetColCount(7);
    FGrid->SetFixedCols(0);
    FGrid->SetDefaultRowHeight(50);
    FGrid->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goColSizing, goRowSelect});
    FGrid->SetDefaultDrawing(false);
    FGrid->SetGridLineWidth(0);
    FGrid->SetUseSkinFont(false);
    FGrid->SetUseSkinCellHeight(false);
    for (int i = 0; i < 7; ++i)
        FGrid->SetColWidths(i, kColumnWidths[i]);
    FGrid->SetRowHeights(0, kHeaderHeight);
    FGrid->OnDrawCell = MakeEvent(this, &TQueueGridPainter::DrawCell);
    // The grid narrows without the window changing when its scroll bar
    // shows: the columns follow, so the status column stays beside the bar.
    FGrid->OnResize = MakeEvent(this, &TQueueGridPainter::GridResized);
}

void TQueueGridPainter::GridResized(TObject*) { FitColumnsToWidth(); }

void TQueueGridPainter::SyncRowCount() { FGrid->SetRowCount(ItemCount() + 1); }

void TQueueGridPainter::FitColumnsToWidth()
{
    if (FGrid->ColCount() != 7)
        return;
    int others = 0;
    for (int i = 0; i < 7; ++i)
        if (i != 2)
            others += FGrid->ColWidths(i);
    // The vertical scroll bar is a control of its own beside the grid: the
    // client width is what the columns can have.
    const int title = std::max(kColumnWidths[2], FGrid->ClientWidth() - others);
    if (FGrid->ColWidths(2) != title)
        FGrid->SetColWidths(2, title);
}

void TQueueGridPainter::DrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
{
    // The items change under the loading window: only the header, which
    // reads none of them, is painted meanwhile (left alone it would stay
    // black).
    const bool loading = IsLoadingShown && IsLoadingShown();
    if (loading && ARow != 0)
        return;
    FCellPaintActive = true;
    FPaintedSinceTick = true;
    TCanvas* C = FGrid->Canvas();
    FPalette = GridPalette(*FGrid);
    C->Font()->SetName("Microsoft Sans Serif");
    C->Font()->SetSize(8);
    C->Font()->SetColor(FPalette.Text);
    C->Font()->SetStyle({});
    C->Brush()->SetStyle(bsClear);
    const int H = ARow == 0 ? FGrid->RowHeights(0) : FGrid->DefaultRowHeight();
    try {
        if (!FGrid->Enabled() && ACol != 6) {
            // a disabled grid keeps everything but the status column as it is
        } else if (ARow == 0 || ARow > ItemCount()) {
            PaintHeaderCell(C, ACol, Rect, H, !loading);
        } else {
            PaintItemCell(C, ACol, ARow, Rect, H);
        }
    } catch (...) {
        FCellPaintActive = false;
        throw;
    }
    FCellPaintActive = false;
}

bool TQueueGridPainter::HeaderChecked()
{
    // The header's box follows the rows, however they changed (added items,
    // a run's end unchecking them): checked only when every item is.
    const auto& files = App().MediaFiles;
    if (!files.empty())
        AllItemsChecked = std::all_of(files.begin(), files.end(), [](const TMediaFile& f) { return f.Checked; });
    return AllItemsChecked;
}

void TQueueGridPainter::PaintHeaderCell(TCanvas* C, int ACol, const TRect& R, int H, bool AReadItems)
{
    Stretch(C, R, Pictures.ColumnCaptionBar);
    if (ACol == 0) {
        const bool checked = AReadItems ? HeaderChecked() : AllItemsChecked;
        CheckBox(C, checked ? Pictures.Check : Pictures.Uncheck, R, H);
        return;
    }
    // The captions are kept in the order "Title", "Thumbnail", "Length",
    // "Size", "Profile", "Status"; the thumbnail column comes first.
    static constexpr int kCaptionOf[7] = {-1, 1, 0, 2, 3, 4, 5};
    const auto& captions = App().ColumnCaptions;
    C->Font()->SetColor(FPalette.HeaderText);
    if (ACol >= 1 && ACol <= 6)
        Text(C, captions[static_cast<std::size_t>(kCaptionOf[ACol])], R, kCentredLine);
    if (ACol <= 5) {
        C->Pen()->SetColor(FPalette.HeaderLine);
        C->MoveTo(R.right - 1, R.top);
        C->LineTo(R.right - 1, R.bottom);
    }
}

void TQueueGridPainter::PaintItemCell(TCanvas* C, int ACol, int ARow, const TRect& R, int H)
{
    const TMediaFile& item = App().MediaFiles[static_cast<std::size_t>(ARow - 1)];
    // The selected row shows the row picture; without one it looks like the others.
    const bool selected = ARow == FGrid->Row() && HasPicture(Pictures.TableRow);
    if (selected) {
        C->StretchDraw(R, Pictures.TableRow);
    } else {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(FPalette.Row);
        C->FillRect(R);
        C->Brush()->SetStyle(bsClear);
    }
    C->Font()->SetColor(selected ? FPalette.SelectedText : FPalette.Text);
    switch (ACol) {
    case 0:
        CheckBox(C, item.Checked ? Pictures.Check : Pictures.Uncheck, R, H);
        break;
    case 1: {
        const auto& thumbs = App().Thumbnails;
        const int t = item.VideoThumbnailIndex;
        TBitmap* thumb =
            t >= 0 && t < static_cast<int>(thumbs.size()) ? thumbs[static_cast<std::size_t>(t)].get() : nullptr;
        if (t >= 0 && !item.isSourceAudioFormat) {
            if (thumb && !thumb->Empty())
                C->Draw(R.left + 4, R.top + RoundToPixel(H / 2.0) - 18, thumb);
        } else if (item.isSourceAudioFormat) {
            DrawAt(C, R.left + 3, R.top + 2, Pictures.MusicIcon);
        }
        break;
    }
    case 2:
        WrappedText(C, item.DestinationTitle, R, R.left + 5, H, 0);
        break;
    case 3:
        Text(C, QueueLengthText(item), R, kCentredLine);
        break;
    case 4:
        Text(C, QueueSizeText(item), R, kCentredLine);
        break;
    case 5:
        WrappedText(C, QueuePresetTitle(item), R, R.left, H, DT_CENTER);
        break;
    case 6:
        PaintStatusCell(C, ARow - 1, R);
        break;
    default:
        break;
    }
}

void TQueueGridPainter::PaintStatusCell(TCanvas* C, int AItem, const TRect& R)
{
    const TMediaFile& Item = App().MediaFiles[static_cast<std::size_t>(AItem)];
    const int width = R.right - R.left;
    if (Item.StatusS == -2.0f && Item.StatusFailed) {
        // A failure is told from a stop: the cross with the word beside it.
        TGraphic* g = Pictures.Cancelled;
        int x = R.left + 4;
        if (HasPicture(g)) {
            C->Draw(x, R.top + 10, g);
            x += g->Width() + 4;
        }
        C->Brush()->SetStyle(bsClear);
        Text(C, Item.Status, TRect(x, R.top, R.right - 2, R.bottom), DT_SINGLELINE | DT_LEFT | DT_VCENTER |
                                                                        DT_END_ELLIPSIS | DT_NOPREFIX);
        return;
    }
    // The converted picture is for a task that has ended: one still at
    // work (its encoders draining, a Stop on its way) keeps its bar and text.
    const bool converted =
        Item.StatusS >= ConvertedPictureStatus && !(IsItemConverting && IsItemConverting(AItem));
    if (converted || Item.StatusS == -2.0f) {
        TGraphic* g = converted ? Pictures.Converted : Pictures.Cancelled;
        if (HasPicture(g))
            C->Draw(RoundToPixel(R.left + width / 2.0 - g->Width() / 2.0), R.top + 10, g);
        return;
    }
    if (Item.StatusS > 0) {
        const TRect bar = QueueProgressBarRect(R, FGrid->ColWidths(6));
        StretchBar(C, bar, Pictures.Progress);
        StretchBar(C, QueueProgressFillRect(bar, Item.StatusS), Pictures.ProgressFill);
    }
    C->Brush()->SetStyle(bsClear);
    const bool paused = Item.StatusS > 0 && IsEncoderPaused && IsEncoderPaused();
    Text(C, paused ? App().PausedText : Item.Status, R, kCentredLine);
}

void TQueueGridPainter::LineTimerTick(TObject*)
{
    if (!FPaintedSinceTick || !FGrid->HandleAllocated())
        return;
    if (IsLoadingShown && IsLoadingShown())
        return;
    // Drawn through a window DC: the control's canvas lives only inside a paint.
    HDC dc = GetDC(FGrid->Handle());
    if (!dc)
        return;
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        DrawSeparatorLines(&canvas);
        canvas.SetHandle(nullptr);
    }
    ReleaseDC(FGrid->Handle(), dc);
    FPaintedSinceTick = false;
}

void TQueueGridPainter::DrawSeparatorLines(TCanvas* C)
{
    C->Pen()->SetColor(GridPalette(*FGrid).Line);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    const TRect client = FGrid->ClientRect();
    const int gridHeight = client.bottom;
    const int gridWidth = client.right;
    const int T = FGrid->RowHeights(0);
    if (!FCellPaintActive) {
        int x = 0;
        for (int c = 0; c <= 5 && c < FGrid->ColCount(); ++c) {
            x += FGrid->ColWidths(c);
            C->MoveTo(x - 1, T);
            C->LineTo(x - 1, gridHeight);
        }
    }
    const int rowHeight = FGrid->DefaultRowHeight();
    if (rowHeight <= 0)
        return;
    const int n = (gridHeight - T) / rowHeight;
    for (int k = 1; k <= n; ++k) {
        C->MoveTo(0, T + k * rowHeight);
        C->LineTo(gridWidth, T + k * rowHeight);
    }
}
