/*
 * Turns mouse, key and menu input on the queue grid into changes of App().MediaFiles, then updates
 * the grid, the Convert button and the item commands to match. Grid row 0 is the header, so row r
 * stands for item r - 1, and handlers check the row against the queue's size before they index it.
 * RunHoldsRows() stops check marks, renames, moves and removals while it returns true. A rename
 * spans several calls: opening it records the row, and leaving the memo, Enter, the wheel or a new
 * rename ends it through one shared routine.
 */
#include "app/windows/QueueItemOps.h"

#include "app/core/AppData.h"
#include "app/core/MediaQueue.h"
#include "app/core/TaskBuilder.h"
#include "app/core/Translation.h"
#include "app/windows/GridWheel.h"
#include "app/windows/QueueGridPaint.h"
#include "app/windows/SettingsForm.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinNotebook.h"
#include "skin/lists/SkinStringGrid.h"

#include <algorithm>

namespace {
constexpr WORD kDeleteKey = 46;
}

void EnableItemCommands(const TQueueCommands& Commands, bool AEnabled)
{
    for (TControl* c : Commands.ItemControls)
        if (c)
            c->SetEnabled(AEnabled);
    for (TMenuItem* m : Commands.ItemMenuItems)
        if (m)
            m->SetEnabled(AEnabled);
}

// The item commands follow the flag in either case, while the input controls keep their state
// unless AllControls is set. The panel's test reads the queue, so callers change the queue first.
// GettingStartedReady is asked only when the queue is empty, and without that callback the panel
// stays hidden.
void EnableControls(const TQueueCommands& Commands, bool enableORdisable, bool AllControls)
{
    if (AllControls) {
        for (TControl* c : Commands.InputControls)
            if (c)
                c->SetEnabled(enableORdisable);
        for (TMenuItem* m : Commands.InputMenuItems)
            if (m)
                m->SetEnabled(enableORdisable);
    }
    EnableItemCommands(Commands, enableORdisable);
    if (Commands.Notebook && Commands.Notebook->PageIndex() != 1)
        Commands.Notebook->SetPageIndex(1);
    if (Commands.GettingStartedPanel)
        Commands.GettingStartedPanel->SetVisible(App().MediaFiles.empty() && Commands.GettingStartedReady &&
                                                 Commands.GettingStartedReady());
}

// The flat look goes off and on again with a repaint after each change, so the button ends up flat
// whatever it was before.
void DisableButton(TspSkinSpeedButton* MyButton)
{
    if (!MyButton)
        return;
    MyButton->SetEnabled(false);
    MyButton->SetFlat(false);
    MyButton->Repaint();
    MyButton->SetFlat(true);
    MyButton->Repaint();
}

// Line breaks are dropped without a space in their place, so " My\r\nClip " becomes "MyClip". A
// tab left inside the text (0x09, below 0x20) makes the whole entry fall back to Old.
std::string MendTitle(const std::string& Typed, const std::string& Old)
{
    std::string text;
    text.reserve(Typed.size());
    for (char c : Typed)
        if (c != '\r' && c != '\n')
            text += c;
    text = Trim(text);
    if (text.empty())
        return Old;
    // The bytes are read as unsigned: where char is signed, the bytes of a non-ASCII UTF-8 letter
    // would be negative, pass the test for c < 0x20 and get the title refused.
    for (unsigned char c : text)
        if (c == '/' || c < 0x20 || c == 0x7F)
            return Old;
    return text;
}

TQueueItemOps::TQueueItemOps(TspSkinStringGrid* AGrid, TQueueGridPainter* APainter)
    : FGrid(AGrid), FPainter(APainter)
{
}

TQueueItemOps::~TQueueItemOps() = default;

// TitleMemo has to be set before this call, otherwise its two events stay unbound.
void TQueueItemOps::Attach()
{
    FGrid->OnMouseDown = MakeEvent(this, &TQueueItemOps::sgListMouseDown);
    FGrid->OnKeyDown = MakeEvent(this, &TQueueItemOps::sgListKeyDown);
    FGrid->OnClick = MakeEvent(this, &TQueueItemOps::sgListClick);
    FGrid->OnMouseWheel = MakeEvent(this, &TQueueItemOps::sgListMouseWheel);
    if (TitleMemo) {
        TitleMemo->OnExit = MakeEvent(this, &TQueueItemOps::TitleMemoExit);
        TitleMemo->OnKeyPress = MakeEvent(this, &TQueueItemOps::TitleMemoKeyPress);
    }
}

void TQueueItemOps::sgListMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled)
{
    Handled = true;
    // The memo is placed over its cell once, when the rename opens, and would not follow scrolled
    // rows, so the scrolling is handed a callback that ends the rename.
    ScrollRowsByWheel(*FGrid, WheelDelta, 1, [this] { EndRenameTitle(); });
}

int TQueueItemOps::Count() const { return static_cast<int>(App().MediaFiles.size()); }

void TQueueItemOps::UpdateStartButton()
{
    if (!StartButton)
        return;
    const auto& files = App().MediaFiles;
    // An empty queue gives false here, which disables the button.
    StartButton->SetEnabled(std::any_of(files.begin(), files.end(), [](const TMediaFile& f) { return f.Checked; }));
}

void TQueueItemOps::Refresh()
{
    FGrid->SetRowCount(Count() + 1);
    FGrid->Invalidate();
}

void TQueueItemOps::sgListClick(TObject*)
{
    auto& app = App();
    RowsChanging();  // the current preset changes
    const int row = FGrid->Row();
    if (row < 1 || row > Count())
        return;
    const TMediaFile& item = app.MediaFiles[static_cast<std::size_t>(row - 1)];
    app.CurrentProfileIndex = item.ProfileInd;
    app.CurrentFormatIndex = item.FormatInd;
    // The category's icon, else the preset's; the last match wins, 0 without one.
    std::string categoryIcon, presetIcon;
    if (item.ProfileInd >= 0 && item.ProfileInd < static_cast<int>(app.Profiles.size())) {
        const TProfile& profile = app.Profiles[static_cast<std::size_t>(item.ProfileInd)];
        categoryIcon = LowerCase(profile.Icon);
        if (item.FormatInd >= 0 && item.FormatInd < static_cast<int>(profile.Formats.size()))
            presetIcon = LowerCase(profile.Formats[static_cast<std::size_t>(item.FormatInd)].Icon);
    }
    int category = 0, preset = 0;
    for (int i = 0; i < static_cast<int>(app.ProfileIcons.size()); ++i) {
        const std::string id = LowerCase(app.ProfileIcons[static_cast<std::size_t>(i)].ID);
        // When the category and the preset name the same icon, the category takes the match and
        // preset stays 0.
        if (id == categoryIcon)
            category = i;
        else if (id == presetIcon)
            preset = i;
    }
    app.CurrentCategoryIcon = category;
    app.CurrentPresetIcon = preset;
    // The preset indices and icons are stored in App() before this call, which is given no item of
    // its own.
    FillSettingsForm();
    if (OnItemSelected)
        OnItemSelected(row - 1);
}

void TQueueItemOps::sgListMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    int col = -1, row = -1;
    FGrid->MouseToCell(X, Y, col, row);
    ClickCheckColumn(col, row);
}

void TQueueItemOps::ClickCheckColumn(int ACol, int ARow)
{
    auto& files = App().MediaFiles;
    // Row 0 and any row outside the items lead to the branch that switches all of them.
    if (ACol == 0 && !RunHoldsRows()) {
        if (ARow >= 1 && ARow <= Count()) {
            TMediaFile& item = files[static_cast<std::size_t>(ARow - 1)];
            item.Checked = !item.Checked;
            // With three checked items, unchecking one turns the header's box off, and checking it
            // again turns it back on.
            FPainter->AllItemsChecked =
                std::all_of(files.begin(), files.end(), [](const TMediaFile& f) { return f.Checked; });
        } else {
            // HeaderChecked() first brings the flag up to the rows, so the click inverts what they
            // really show. With an empty queue the flag is simply flipped.
            FPainter->AllItemsChecked = !FPainter->HeaderChecked();
            for (TMediaFile& f : files)
                f.Checked = FPainter->AllItemsChecked;
        }
        FGrid->Invalidate();
        if (OnChecksChanged)
            OnChecksChanged();
    }
    UpdateStartButton();
}

std::string TQueueItemOps::RowHint(const TMediaFile& Item)
{
    return Item.StatusReason.empty() ? std::string() : Item.Status + ": " + Item.StatusReason;
}

void TQueueItemOps::sgListMouseMove(TObject*, TShiftState, int X, int Y)
{
    int col = -1, row = -1;
    FGrid->MouseToCell(X, Y, col, row);
    const auto& files = App().MediaFiles;
    const std::string hint =
        row >= 1 && row <= static_cast<int>(files.size()) ? RowHint(files[static_cast<std::size_t>(row - 1)]) : "";
    // The pointer moves many times within one row; only a changed text goes on to reset the hint.
    if (hint == FGrid->Hint())
        return;
    FGrid->SetHint(hint);
    FGrid->SetShowHint(!hint.empty());
    if (Application)
        Application->CancelHint();  // the next rest of the pointer shows the new text
}

void TQueueItemOps::sgListKeyDown(TObject*, WORD& Key, TShiftState)
{
    // The removal does its own checks for an empty queue, a held row and the header row.
    if (Key == kDeleteKey)
        Remove1Click(this);
}

void TQueueItemOps::Rename1Click(TObject*)
{
    if (Count() == 0)
        return;
    BeginRenameTitle(FGrid->Row());
}

void TQueueItemOps::BeginRenameTitle(int ARow)
{
    if (!TitleMemo || ARow < 1 || ARow > Count() || RunHoldsRows())
        return;
    EndRenameTitle();  // a rename still open ends on its own row
    // CellRect counts from the grid's corner, hence the added offsets: a grid at Left 10 with the
    // cell at 100 puts the memo at 110.
    const TRect cell = FGrid->CellRect(2, ARow);
    // The memo lies on the grid's parent, over the cell.
    TitleMemo->SetBounds(FGrid->Left() + cell.left, FGrid->Top() + cell.top, FGrid->ColWidths(2),
                         FGrid->DefaultRowHeight());
    // Set only after the earlier rename has ended, because EndRenameTitle stores the text in the
    // row this field names.
    FRenameRow = ARow;
    TitleMemo->SetVisible(true);
    TitleMemo->SetText(App().MediaFiles[static_cast<std::size_t>(ARow - 1)].DestinationTitle);
    TitleMemo->SetWordWrap(true);
    if (TitleMemo->CanFocus())
        TitleMemo->SetFocus();
}

void TQueueItemOps::TitleMemoExit(TObject*) { EndRenameTitle(); }

void TQueueItemOps::TitleMemoKeyPress(TObject*, char& Key)
{
    if (Key == 13) {
        // Clearing the key keeps Enter from also adding a line break to the memo.
        Key = 0;
        EndRenameTitle();
    }
}

void TQueueItemOps::EndRenameTitle()
{
    // Hiding the memo moves the focus, which ends the rename a second time.
    if (!TitleMemo || FEndingRename || !TitleMemo->Visible())
        return;
    FEndingRename = true;
    const int row = FRenameRow;
    std::string keptAside;
    // A row a run holds keeps the title its output is written under.
    if (row >= 1 && row <= Count() && !RunHoldsRows()) {
        TMediaFile& item = App().MediaFiles[static_cast<std::size_t>(row - 1)];
        const std::string title = MendTitle(TitleMemo->Text(), item.DestinationTitle);
        if (RetitleItem(item, title))
            keptAside = title;
    }
    TitleMemo->SetVisible(false);
    FEndingRename = false;
    FGrid->Invalidate();
    // The row goes on showing the joined file's title: the user is told
    // where the title typed went.
    if (!keptAside.empty() && Inform)
        Inform("\"" + keptAside + "\": " +
               TranslateText("the part keeps this title for its own file, named once it leaves the join; joined, it is converted into") +
               " \"" + JoinedTitle + "\".");
}

void TQueueItemOps::MoveUp1Click(TObject*)
{
    if (Count() < 2 || RunHoldsRows())
        return;
    const int row = FGrid->Row();
    if (row > 1 && row <= Count()) {
        // With row 3 selected, items 1 and 2 trade places and the selection moves to row 2,
        // staying on the same item.
        SwapMediaFiles(row - 2, row - 1);
        FGrid->SetRow(row - 1);
    }
    FGrid->Invalidate();
}

void TQueueItemOps::MoveDown1Click(TObject*)
{
    if (Count() < 2 || RunHoldsRows())
        return;
    const int row = FGrid->Row();
    if (row >= 1 && row < Count()) {
        SwapMediaFiles(row - 1, row);
        FGrid->SetRow(row + 1);
    }
    FGrid->Invalidate();
}

void TQueueItemOps::Remove1Click(TObject*)
{
    if (Count() == 0 || RunHoldsRows())
        return;
    const int row = FGrid->Row();
    if (row < 1 || row > Count())
        return;
    // The last item leaves through ClearAll1Click, which also disables the item commands and calls
    // OnItemsRemoved, so returning here keeps that callback from running twice.
    if (Count() == 1) {
        ClearAll1Click(this);
        return;
    }
    RemoveMediaFile(row - 1);
    Refresh();
    if (Count() == 0)
        EnableControls(Commands, false, false);
    if (OnItemsRemoved)
        OnItemsRemoved();
}

void TQueueItemOps::ClearAll1Click(TObject*)
{
    if (RunHoldsRows())
        return;
    // The queue is emptied before EnableControls, which shows the getting-started panel only if it
    // finds no items.
    ClearMediaFiles();
    FGrid->SetRowCount(1);
    EnableControls(Commands, false, false);
    FGrid->Invalidate();
    if (OnItemsRemoved)
        OnItemsRemoved();
}
