/*
 * Implements a grid that hands its drawing, editing and moving steps to event handlers, and a
 * string grid on top of it that stores a text and an object for each cell. Storage is sparse: a
 * list by row holds one list by column, made when a cell in that row is first written. Line views
 * present one row or column as a string list and keep no cell data, so reads and writes go through
 * the grid. Writes end in CellChanged, which redraws the cell, refreshes the editor or, in a
 * batch, only notes that a repaint is due.
 */
#include "skin/lists/SkinStringGrid.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "skin/lists/SkinGridEditor.h"

// ---- draw grid -------------------------------------------------------------------

bool TspSkinDrawGrid::CanSelectCell(int ACol, int ARow)
{
    // Without a handler every cell can be selected; a handler can only veto by clearing the flag.
    bool can = true;
    RaiseEvent(this, OnSelectCell, this, ACol, ARow, can);
    return can;
}

void TspSkinDrawGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    RaiseEvent(this, OnDrawCell, this, ACol, ARow, ARect, AState);
}

std::string TspSkinDrawGrid::GetCellEditMask(int ACol, int ARow)
{
    std::string value;
    RaiseEvent(this, OnGetEditMask, this, ACol, ARow, value);
    return value;
}

std::string TspSkinDrawGrid::GetCellEditText(int ACol, int ARow)
{
    std::string value;
    RaiseEvent(this, OnGetEditText, this, ACol, ARow, value);
    return value;
}

void TspSkinDrawGrid::StoreCellEditText(int ACol, int ARow, const std::string& Value)
{
    RaiseEvent(this, OnSetEditText, this, ACol, ARow, Value);
}

void TspSkinDrawGrid::AfterColumnMoved(int FromIndex, int ToIndex)
{
    RaiseEvent(this, OnColumnMoved, this, FromIndex, ToIndex);
}

void TspSkinDrawGrid::AfterRowMoved(int FromIndex, int ToIndex)
{
    RaiseEvent(this, OnRowMoved, this, FromIndex, ToIndex);
}

void TspSkinDrawGrid::AfterTopLeftChanged()
{
    TspSkinCustomGrid::AfterTopLeftChanged();
    RaiseEvent(this, OnTopLeftChanged, this);
}

// ---- row and column views --------------------------------------------------------------

TGridCoord TspSkinStringGridStrings::MapLineIndex(int Index) const
{
    // The sign of FIndex tells rows from columns, and the offset of one keeps 0 free for no line.
    // FIndex 3 is row 2, so index 5 is cell (5, 2); FIndex -3 is column 2, so index 5 is cell (2,
    // 5).
    if (FIndex > 0)
        return TGridCoord{Index, FIndex - 1};
    if (FIndex < 0)
        return TGridCoord{-FIndex - 1, Index};
    return TGridCoord{-1, -1};
}

int TspSkinStringGridStrings::GetCount() const
{
    if (FIndex == 0)
        return 0;
    // A row view has one entry per column, and a column view one per row.
    return FIndex > 0 ? FGrid->ColCount() : FGrid->RowCount();
}

// Views stay inside the grid: an index outside the line is a list error.
std::string TspSkinStringGridStrings::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    const TGridCoord c = MapLineIndex(Index);
    return c.X < 0 ? std::string() : FGrid->CellText(c.X, c.Y);
}

TObject* TspSkinStringGridStrings::GetObject(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    const TGridCoord c = MapLineIndex(Index);
    return c.X < 0 ? nullptr : FGrid->CellObject(c.X, c.Y);
}

void TspSkinStringGridStrings::Put(int Index, const std::string& S)
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    const TGridCoord c = MapLineIndex(Index);
    FGrid->SetCellText(c.X, c.Y, S);
}

void TspSkinStringGridStrings::PutObject(int Index, TObject* AObject)
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    const TGridCoord c = MapLineIndex(Index);
    FGrid->SetCellObject(c.X, c.Y, AObject);
}

int TspSkinStringGridStrings::Add(const std::string& S)
{
    const int n = GetCount();
    // The line has a fixed length, so adding means filling the first empty cell: with a, empty, c
    // the text goes to index 1. A full line gives -1.
    for (int i = 0; i < n; ++i)
        if (Get(i).empty()) {
            // An empty string is stored as a space, so the cell counts as taken and the next Add
            // moves on.
            Put(i, S.empty() ? std::string(" ") : S);
            return i;
        }
    return -1;
}

void TspSkinStringGridStrings::Insert(int, const std::string&)
{
    RaiseGridError("Cannot insert or delete rows from grid");
}

void TspSkinStringGridStrings::Delete(int) { RaiseGridError("Cannot insert or delete rows from grid"); }

void TspSkinStringGridStrings::Clear()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        const TGridCoord c = MapLineIndex(i);
        // Empty cells are skipped, as writing to them would create row storage and redraw for
        // nothing.
        if (FGrid->CellText(c.X, c.Y).empty() && !FGrid->CellObject(c.X, c.Y))
            continue;
        // Emptying the current cell refreshes its editor, whose handlers may free the grid.
        if (!FGrid->SetCellObject(c.X, c.Y, nullptr) || !FGrid->SetCellText(c.X, c.Y, std::string()))
            return;
    }
}

void TspSkinStringGridStrings::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TStrings*>(Source)) {
        BeginUpdate();
        try {
            // The shorter length counts: 3 strings put into a line of 5 cells leave the last 2 as
            // they were, and surplus strings are dropped.
            const int n = std::min(s->Count(), GetCount());
            for (int i = 0; i < n; ++i) {
                const TGridCoord c = MapLineIndex(i);
                FGrid->SetCellObject(c.X, c.Y, s->Objects(i));
                FGrid->SetCellText(c.X, c.Y, s->Strings(i));
            }
        } catch (...) {
            // The batch must end on an error too, or the grid would go on holding back its
            // redraws.
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TStrings::Assign(Source);
}

// Connects the list's BeginUpdate and EndUpdate to the grid, so filling a line costs one repaint
// instead of one per cell.
void TspSkinStringGridStrings::SetUpdateState(bool Updating) { FGrid->SetBatchUpdate(Updating); }

// ---- string grid ---------------------------------------------------------------------------

namespace {
int FreeAll(void* Context, int, void* Item)
{
    (void)Context;
    // The sparse lists hold bare pointers, so the grid owns the items and must delete them before
    // the lists themselves go.
    delete static_cast<TStrings*>(Item);
    return 0;
}
}  // namespace

TspSkinStringGrid::TspSkinStringGrid(TComponent* AOwner) : TspSkinDrawGrid(AOwner)
{
    // The block size is chosen from the counts at construction. FData and FRows are indexed by
    // row, FCols by column.
    FData = std::make_unique<TSparseList>(FRowCount > 256 ? SPALarge : SPASmall);
    FRows = std::make_unique<TSparseList>(FRowCount > 256 ? SPALarge : SPASmall);
    FCols = std::make_unique<TSparseList>(FColCount > 512 ? SPALarge : SPASmall);
}

TspSkinStringGrid::~TspSkinStringGrid()
{
    FRows->ForAll(&FreeAll, nullptr);
    FCols->ForAll(&FreeAll, nullptr);
    FData->ForAll(&FreeAll, nullptr);
}

int TspSkinStringGrid::RowListCount() const
{
    int n = 0;
    // Counts the rows that have storage, not the rows of the grid: after writing to row 7 alone it
    // is 1.
    FData->ForAll(
        [](void* c, int, void*) {
            ++*static_cast<int*>(c);
            return 0;
        },
        &n);
    return n;
}

TStringSparseList* TspSkinStringGrid::RowList(int ARow) const
{
    // Null for a row in which nothing has been written; the reading methods take that as empty
    // cells.
    return static_cast<TStringSparseList*>(FData->GetItem(ARow));
}

TStringSparseList* TspSkinStringGrid::EnsureRowList(int ARow)
{
    if (TStringSparseList* l = RowList(ARow))
        return l;
    // The smart pointer keeps ownership until PutItem has stored the list, so an exception there
    // does not leak it.
    auto l = std::make_unique<TStringSparseList>(FColCount > 512 ? SPALarge : SPASmall);
    FData->PutItem(ARow, l.get());
    return l.release();
}

TspSkinStringGridStrings* TspSkinStringGrid::EnsureLineView(int Index, bool IsColumn)
{
    TSparseList& list = IsColumn ? *FCols : *FRows;
    if (auto* v = static_cast<TspSkinStringGridStrings*>(list.GetItem(Index)))
        return v;
    // Column 0 becomes -1 and row 0 becomes 1, the coding that MapLineIndex reads back.
    auto v = std::make_unique<TspSkinStringGridStrings>(this, IsColumn ? -(Index + 1) : Index + 1);
    list.PutItem(Index, v.get());
    return v.release();
}

std::string TspSkinStringGrid::CellText(int ACol, int ARow) const
{
    if (ACol < 0)
        throw EListError("ListIndexError");
    const TStringSparseList* l = RowList(ARow);
    return l ? l->Get(ACol) : std::string();
}

TObject* TspSkinStringGrid::CellObject(int ACol, int ARow) const
{
    if (ACol < 0)
        throw EListError("ListIndexError");
    const TStringSparseList* l = RowList(ARow);
    return l ? l->GetObject(ACol) : nullptr;
}

bool TspSkinStringGrid::SetCellText(int ACol, int ARow, const std::string& Value)
{
    if (ACol < 0)
        throw EListError("ListIndexError");
    // Writing creates the row's storage if needed, even for an empty text. A false result means
    // the grid was freed during the editor refresh and must not be used again.
    EnsureRowList(ARow)->Put(ACol, Value);
    EnsureLineView(ACol, true);
    EnsureLineView(ARow, false);
    return CellChanged(ACol, ARow);
}

bool TspSkinStringGrid::SetCellObject(int ACol, int ARow, TObject* Value)
{
    if (ACol < 0)
        throw EListError("ListIndexError");
    EnsureRowList(ARow)->PutObject(ACol, Value);
    EnsureLineView(ACol, true);
    EnsureLineView(ARow, false);
    return CellChanged(ACol, ARow);
}

bool TspSkinStringGrid::CellChanged(int ACol, int ARow)
{
    // In a batch neither the cell nor the editor is touched; SetBatchUpdate repaints the whole
    // grid at the end.
    if (FUpdating) {
        FNeedsUpdating = true;
        return true;
    }
    InvalidateCellAt(ACol, ARow);
    // The editor is refreshed only when its own cell changed and the editor is not itself the
    // writer, which FEditUpdate shows. In the other cases the result is simply true.
    return !(ACol == Col() && ARow == Row() && FEditUpdate == 0) || RefreshEditor();
}

void TspSkinStringGrid::SetBatchUpdate(bool Updating)
{
    FUpdating = Updating;
    if (!Updating && FNeedsUpdating)
        InvalidateWholeGrid();
    // Cleared at the start of a batch as well, so an old mark cannot cause a repaint for a batch
    // that changed nothing.
    FNeedsUpdating = false;
}

std::string TspSkinStringGrid::GetCellEditText(int ACol, int ARow)
{
    // The handler starts from the stored text and may replace it for editing without changing the
    // cell.
    std::string value = CellText(ACol, ARow);
    RaiseEvent(this, OnGetEditText, this, ACol, ARow, value);
    return value;
}

void TspSkinStringGrid::StoreCellEditText(int ACol, int ARow, const std::string& Value)
{
    // While the count is above 0, storing the text does not refresh the editor that is just
    // handing it over. The count is restored on an exception, or the editor would stop following
    // its cell.
    ++FEditUpdate;
    try {
        if (Value != CellText(ACol, ARow))
            SetCellText(ACol, ARow, Value);
    } catch (...) {
        --FEditUpdate;
        throw;
    }
    --FEditUpdate;
    // The event comes after the count has dropped, so a handler that writes a different text to
    // the current cell does refresh the editor.
    TspSkinDrawGrid::StoreCellEditText(ACol, ARow, Value);
}

void TspSkinStringGrid::AfterColumnMoved(int FromIndex, int ToIndex)
{
    struct TMove {
        int From, To;
    } m{FromIndex, ToIndex};
    // Columns are positions inside each row's list, so the move is repeated for every stored row.
    // A row move shifts one entry of FData instead.
    FData->ForAll(
        [](void* c, int, void* item) {
            auto* mv = static_cast<TMove*>(c);
            static_cast<TStringSparseList*>(item)->Move(mv->From, mv->To);
            return 0;
        },
        &m);
    Invalidate();
    TspSkinDrawGrid::AfterColumnMoved(FromIndex, ToIndex);
}

void TspSkinStringGrid::AfterRowMoved(int FromIndex, int ToIndex)
{
    // The line views stay where they are: they hold only an index, so the view of row 2 now shows
    // whatever moved there.
    FData->Move(FromIndex, ToIndex);
    Invalidate();
    TspSkinDrawGrid::AfterRowMoved(FromIndex, ToIndex);
}

void TspSkinStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    if (DefaultDrawing()) {
        TCanvas* C = Canvas();
        if (OnGetCellParam) {
            TColor fontColor = C->Font()->Color();
            TColor bg = C->Brush()->Color();
            bool fill = false;
            // The handler may change the colours; false means it freed the grid, so nothing more
            // may be drawn.
            if (!RaiseEvent(this, OnGetCellParam, this, ACol, ARow, AState, bg, fill, fontColor))
                return;
            C->Font()->SetColor(fontColor);
            if (fill) {
                C->Brush()->SetColor(bg);
                C->FillRect(ARect);
            }
        }
        const TRect r = GetNewTextRect(ARect, AState);
        const TStringSparseList* l = RowList(ARow);
        if (l) {
            const std::string s = l->Get(ACol);
            if (!s.empty()) {
                // A clear brush keeps the text from painting over the cell's background; the solid
                // one is put back for later drawing.
                C->Brush()->SetStyle(bsClear);
                const int th = C->TextHeight(s);
                // Centres the text: in a cell from 0 to 20 with text 13 high, y is 10 - 6 = 4. An
                // odd font height lifts it one pixel, to 3.
                int y = r.top + (r.bottom - r.top) / 2 - th / 2;
                if (C->Font()->Height() % 2 != 0)
                    --y;
                C->TextRect(r, r.left + 2, y, s);
                C->Brush()->SetStyle(bsSolid);
            }
        }
    }
    // OnDrawCell is raised last and also without default drawing, so a handler can paint over the
    // text or draw the whole cell.
    TspSkinDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TspSkinDrawGrid::DeclarePublished(TPublisher<TspSkinDrawGrid>& P)
{
    using C = TspSkinDrawGrid;
    P.Property("OnColumnMoved", &C::OnColumnMoved);
    P.Property("OnDrawCell", &C::OnDrawCell);
    P.Property("OnGetEditMask", &C::OnGetEditMask);
    P.Property("OnGetEditText", &C::OnGetEditText);
    P.Property("OnRowMoved", &C::OnRowMoved);
    P.Property("OnSelectCell", &C::OnSelectCell);
    P.Property("OnSetEditText", &C::OnSetEditText);
    P.Property("OnTopLeftChanged", &C::OnTopLeftChanged);
}

void TspSkinStringGrid::DeclarePublished(TPublisher<TspSkinStringGrid>& P)
{
    // Lists just the event this class adds; the shared grid events are listed by TspSkinDrawGrid
    // above.
    P.Property("OnGetCellParam", &TspSkinStringGrid::OnGetCellParam);
}

void RegisterSkinGridClasses() { RegisterClasses<TspSkinDrawGrid, TspSkinStringGrid>(); }
