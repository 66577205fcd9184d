#pragma once
// Queue operations that do not depend on the grid showing the queue:
// exchanging, removing and clearing items, the output-size estimate, a
// source gone from the disk, and copying a font's look.
#include <functional>
#include <string>

#include "app/core/AppData.h"

class TFont;

// A run that works or is paused holds the queue's rows: its tasks were
// made from them, and its progress and ends find them by their places.
// Meanwhile nothing changes a row (its preset and that preset's settings,
// its title, check, place, join state, track and deinterlacing choices),
// whichever window or box asks: every road that would change one asks
// this first and does nothing. The run says when it holds them.
// The picture stream the players show of an item: the main picture chosen
// when its file was loaded; -1 (the player's own choice) for a DVD title or
// no item.
int MainPictureOf(const TMediaFile* AItem);

void HoldRowsForRun(bool AHeld);
bool RunHoldsRows();
// A preset whose settings a held row converts with.
bool PresetHeld(int Profile, int Format);

// A box open over a row or a preset (the title being renamed, a value of
// the current preset) edits what it was opened on and nothing else: before
// anything changes a row, the rows' order or the current preset, the
// window's boxes end, their values taken for what they were opened on.
// Every road that changes one of them calls RowsChanging first; the window
// says how its boxes end.
void SetRowsChangingHandler(std::function<void()> AHandler);
void RowsChanging();

// Exchanges every field of items A and B; thumbnails stay in Thumbnails and
// follow their items through VideoThumbnailIndex.
void SwapMediaFiles(int A, int B);
// Removes item Index, keeping the order of the others; removing the only
// item clears the queue. Returns false when Index names no item.
bool RemoveMediaFile(int Index);
// Empties the queue and releases the thumbnails' pictures (the entries stay,
// so later thumbnails are appended after them).
void ClearMediaFiles();
// Sets the item's EstimatedSize in megabytes from its preset's bit rates and
// its whole trimmed seconds; leaves it unchanged when something cannot be
// read (no such item or preset, a rate that is no number, 24 hours or more).
void EstimateOutputSize(int Index);
// The item is ready to be converted with the preset it was just given (or
// newly queued): the status "Ready" (translated) with the look that goes
// with it, no picture and no hint. What an earlier run left on the row (a
// failure, a stop, a warning, and its reason) went with the old preset. A
// converted item keeps its converted picture (Convert asks before
// converting it again); its status text is then not shown.
void MarkItemReady(TMediaFile& Item);
// Join mode: the item becomes one of the parts of the next join: it keeps
// its own title, preset and status for later (once, however often it is
// called) and takes the join's title and the given preset. Its row then
// tells of the joined file, which no run has made yet: "Ready", with no
// picture. A part of a join a run has made leaves that join first.
void EnterJoin(TMediaFile& Item, int Profile, int Format);
// The item gets its own title, preset and status back (nothing when it is
// no part): what a join's run told of the joined file goes, and the row
// tells again of its own output (converted when that was there).
void LeaveJoin(TMediaFile& Item);
// The user gives the item preset Profile, Format (the picker, "Save profile
// as...", "Apply to all"): a part of a join a run has made tells of that
// file, made with the join's preset, so with a preset of its own it leaves
// that join first and is a row of its own again; the row is then ready for
// the new preset.
void ChooseItemPreset(TMediaFile& Item, int Profile, int Format);
// The user gives the item the title Title (a rename). A row tells of the
// file under its title: a new title names a file no run has made, so the
// row is ready, without the converted picture. A part of a join a run has
// made leaves that join first (as with a preset of its own) and takes the
// title as a row of its own; given its own title back it tells of its own
// file again. The title it has changes nothing. A part of the next join
// keeps telling of the joined file (its title names no file of the join):
// the title becomes its own file's, given back when it leaves the join, and
// the result is true (the user is told where the title went).
bool RetitleItem(TMediaFile& Item, const std::string& Title);
// The parts of the next join share one preset: when Item is one of them,
// every other part takes its preset (and is ready for it). The parts of a
// made join keep theirs.
void ShareJoinPreset(const TMediaFile& Item);
// The join's run has ended for this part: its row keeps telling of the
// joined file that run made, or that it cancelled (the file is there once,
// whichever of its parts are checked later).
void MarkJoinMade(TMediaFile& Item);
// Join mode, after the user checked or unchecked rows: the checked rows
// are the next join. A checked row that is no part of it joins it (a part
// of a made join leaves that one first: the next join's file is another
// file, which no run has made); a part of the next join that was unchecked
// leaves it. The parts of a made join that stay unchecked keep telling of
// the joined file, which is there.
void SettleJoinToChecks();
// The preset the next join's parts share: the first part's, or, while the
// next join has no part, the first part's of a made join; false when no
// item is a part.
bool JoinPreset(int& Profile, int& Format);
// What LeaveJoin changes of a row, kept to be given back whole (a Convert
// that leaves the join for one part and is refused).
struct TJoinPlace {
    bool InJoin = false, JoinMade = false;
    std::string Title;
    int Profile = 0, Format = 0;
    TItemStatus Status;
    double Size = 0;
};
TJoinPlace JoinPlaceOf(const TMediaFile& Item);
void PutBackJoinPlace(TMediaFile& Item, const TJoinPlace& Place);
// Preset Index of category Profile was removed: every item's preset, and
// the one a join part keeps for later, that named a later preset of that
// category moves up by one; one that named the removed preset becomes the
// first preset of the first category (an item's is then made ready, and
// so is the status a join part keeps for later).
void PresetRemoved(int Profile, int Index);
// Whether Source names a local file that can no longer be opened for
// reading: moved, renamed or deleted since it was queued, or no longer
// readable. Names that are not local files are left to the engine (false).
bool SourceUnreadable(const std::string& Source);
// What the user is told of such a source: "Source file missing or
// unreadable" (translated) and the name in double quotes.
std::string UnreadableSourceText(const std::string& Source);
// Copies colour, height, name, orientation, pitch, size and style.
void CopyFont(const TFont* Source, TFont* Destination);
