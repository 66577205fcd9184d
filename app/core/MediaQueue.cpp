#include "app/core/MediaQueue.h"

#include "app/core/AppData.h"
#include "app/core/TaskBuilder.h"
#include "app/core/Translation.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool ValidItem(int Index) { return Index >= 0 && Index < static_cast<int>(App().MediaFiles.size()); }

void ReleaseThumbnail(const TMediaFile& item)
{
    auto& thumbs = App().Thumbnails;
    // Audio items have no picture of their own; their index may name another's.
    if (item.isSourceAudioFormat || item.VideoThumbnailIndex < 0 ||
        item.VideoThumbnailIndex >= static_cast<int>(thumbs.size()))
        return;
    if (TBitmap* b = thumbs[static_cast<std::size_t>(item.VideoThumbnailIndex)].get())
        b->SetSize(0, 0);
}

std::function<void()>& RowsChangingHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The size the item's preset and trimmed length make; unchanged when
// something cannot be read.
void EstimateItemSize(TMediaFile& item)
{
    const auto& profiles = App().Profiles;
    if (item.ProfileInd < 0 || item.ProfileInd >= static_cast<int>(profiles.size()))
        return;
    const auto& formats = profiles[static_cast<std::size_t>(item.ProfileInd)].Formats;
    if (item.FormatInd < 0 || item.FormatInd >= static_cast<int>(formats.size()))
        return;
    const TFormat& f = formats[static_cast<std::size_t>(item.FormatInd)];
    // Whole seconds as a time of day reads them: a length of a day or more,
    // or a negative one, is not a time of day.
    if (item.TrimmedLength < 0)
        return;
    const std::int64_t seconds = item.TrimmedLength / 1000000;
    if (seconds >= 24 * 3600)
        return;
    double size = 0;
    std::int64_t rate = 0;
    if (!f.VideoBitRate.empty()) {
        if (!TryStrToInt64(f.VideoBitRate, rate))
            return;
        size += static_cast<double>(rate) / 1000.0 / 8.0 * static_cast<double>(seconds);
    }
    if (!f.AudioBitRate.empty()) {
        if (!TryStrToInt64(f.AudioBitRate, rate))
            return;
        size += static_cast<double>(rate) / 1000.0 / 8.0 * static_cast<double>(seconds);
    }
    item.EstimatedSize = size / 1024.0;
}

}  // namespace

void SetRowsChangingHandler(std::function<void()> AHandler) { RowsChangingHandler() = std::move(AHandler); }

void RowsChanging()
{
    // Ending a box writes to its row; that is no change of the rows.
    static bool ending = false;
    if (ending || !RowsChangingHandler())
        return;
    ending = true;
    RowsChangingHandler()();
    ending = false;
}

void HoldRowsForRun(bool AHeld)
{
    if (AHeld)
        RowsChanging();
    App().RowsHeldByRun = AHeld;
}

bool RunHoldsRows() { return App().RowsHeldByRun; }

bool PresetHeld(int Profile, int Format)
{
    if (!RunHoldsRows())
        return false;
    const auto& files = App().MediaFiles;
    return std::any_of(files.begin(), files.end(),
                       [&](const TMediaFile& M) { return M.ProfileInd == Profile && M.FormatInd == Format; });
}

void SwapMediaFiles(int A, int B)
{
    if (!ValidItem(A) || !ValidItem(B) || A == B)
        return;
    RowsChanging();
    std::swap(App().MediaFiles[static_cast<std::size_t>(A)], App().MediaFiles[static_cast<std::size_t>(B)]);
}

bool RemoveMediaFile(int Index)
{
    auto& files = App().MediaFiles;
    if (!ValidItem(Index))
        return false;
    RowsChanging();
    if (files.size() == 1) {
        ClearMediaFiles();
        return true;
    }
    ReleaseThumbnail(files[static_cast<std::size_t>(Index)]);
    for (int i = Index; i + 1 < static_cast<int>(files.size()); ++i)
        SwapMediaFiles(i, i + 1);
    files.pop_back();  // frees its title block and font
    return true;
}

void ClearMediaFiles()
{
    RowsChanging();
    App().MediaFiles.clear();
    for (auto& thumb : App().Thumbnails)
        if (thumb)
            thumb->SetSize(0, 0);
}

void EstimateOutputSize(int Index)
{
    if (ValidItem(Index))
        EstimateItemSize(App().MediaFiles[static_cast<std::size_t>(Index)]);
}

bool SourceUnreadable(const std::string& Source)
{
    if (Source.find("://") != std::string::npos)
        return false;
    // Opening tells what the engine will meet: a name that is gone, a
    // folder made unreadable, permissions taken away.
    const int fd = open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    close(fd);
    return false;
}

std::string UnreadableSourceText(const std::string& Source)
{
    return TranslateText("Source file missing or unreadable") + ": \"" + Source + "\"";
}

void CopyFont(const TFont* Source, TFont* Destination)
{
    if (!Source || !Destination)
        return;
    Destination->SetColor(Source->Color());
    Destination->SetHeight(Source->Height());
    Destination->SetName(Source->Name());
    Destination->SetOrientation(Source->Orientation());
    Destination->SetPitch(Source->Pitch());
    Destination->SetSize(Source->Size());
    Destination->SetStyle(Source->Style());
}

namespace {

void MarkReady(TItemStatus& Status)
{
    Status.Status = TranslateText("Ready");
    if (Status.StatusS < 100.0f)
        Status.StatusS = -1;
    Status.Reason.clear();
    Status.Failed = false;
}

}  // namespace

void MarkItemReady(TMediaFile& Item)
{
    TItemStatus status = Item.StatusNow();
    MarkReady(status);
    Item.SetStatus(status);
}

namespace {

// The row tells of a file no run has made: ready, without the converted
// picture.
void MarkFileNotMade(TMediaFile& Item)
{
    Item.StatusS = -1;
    MarkItemReady(Item);
}

}  // namespace

namespace {

// Gives the item preset Profile, Format; a new preset makes it ready, as
// the picker does.
void GivePreset(TMediaFile& Item, int Profile, int Format)
{
    RowsChanging();
    const bool changes = Item.ProfileInd != Profile || Item.FormatInd != Format;
    Item.ProfileInd = Profile;
    Item.FormatInd = Format;
    if (changes)
        MarkItemReady(Item);
}

}  // namespace

void EnterJoin(TMediaFile& Item, int Profile, int Format)
{
    RowsChanging();
    if (Item.JoinMade)
        LeaveJoin(Item);
    if (!Item.InJoin) {
        Item.InJoin = true;
        Item.TitleBeforeJoin = Item.DestinationTitle;
        Item.ProfileBeforeJoin = Item.ProfileInd;
        Item.FormatBeforeJoin = Item.FormatInd;
        Item.StatusBeforeJoin = Item.StatusNow();
        // The row tells of the joined file now, which no run has made.
        MarkFileNotMade(Item);
    }
    Item.DestinationTitle = JoinedTitle;
    GivePreset(Item, Profile, Format);
    EstimateItemSize(Item);  // the join's preset makes another size
}

void LeaveJoin(TMediaFile& Item)
{
    if (!Item.InJoin)
        return;
    RowsChanging();
    Item.InJoin = false;
    Item.JoinMade = false;
    Item.DestinationTitle = Item.TitleBeforeJoin;
    Item.ProfileInd = Item.ProfileBeforeJoin;
    Item.FormatInd = Item.FormatBeforeJoin;
    Item.SetStatus(Item.StatusBeforeJoin);
    EstimateItemSize(Item);
}

void ChooseItemPreset(TMediaFile& Item, int Profile, int Format)
{
    RowsChanging();
    if (Item.JoinMade)
        LeaveJoin(Item);
    MarkItemReady(Item);
    Item.ProfileInd = Profile;
    Item.FormatInd = Format;
}

bool RetitleItem(TMediaFile& Item, const std::string& Title)
{
    if (Title == Item.DestinationTitle)
        return false;
    if (Item.JoinMade)
        LeaveJoin(Item);
    if (Item.InJoin) {
        // A part of the next join is converted into the joined file: the
        // title is its own file's, which it names again once it leaves.
        RowsChanging();
        if (Title != Item.TitleBeforeJoin) {
            Item.TitleBeforeJoin = Title;
            Item.StatusBeforeJoin.StatusS = -1;
            MarkReady(Item.StatusBeforeJoin);
        }
        return true;
    }
    // (its own title again: its own file, as it was)
    if (Title == Item.DestinationTitle)
        return false;
    Item.DestinationTitle = Title;
    MarkFileNotMade(Item);
    return false;
}

void ShareJoinPreset(const TMediaFile& Item)
{
    if (!Item.InJoin || Item.JoinMade)
        return;
    const int profile = Item.ProfileInd, format = Item.FormatInd;
    for (TMediaFile& part : App().MediaFiles)
        if (part.InJoin && !part.JoinMade && (part.ProfileInd != profile || part.FormatInd != format))
            GivePreset(part, profile, format);
}

void MarkJoinMade(TMediaFile& Item)
{
    if (Item.InJoin)
        Item.JoinMade = true;
}

bool JoinPreset(int& Profile, int& Format)
{
    const TMediaFile* made = nullptr;
    for (const TMediaFile& item : App().MediaFiles) {
        if (item.InJoin && !item.JoinMade) {
            Profile = item.ProfileInd;
            Format = item.FormatInd;
            return true;
        }
        if (item.JoinMade && made == nullptr)
            made = &item;
    }
    if (made == nullptr)
        return false;
    Profile = made->ProfileInd;
    Format = made->FormatInd;
    return true;
}

void SettleJoinToChecks()
{
    int profile = 0, format = 0;
    bool joined = JoinPreset(profile, format);
    for (TMediaFile& item : App().MediaFiles) {
        if (item.Checked && (!item.InJoin || item.JoinMade)) {
            if (!joined) {
                profile = item.ProfileInd;
                format = item.FormatInd;
                joined = true;
            }
            EnterJoin(item, profile, format);
        } else if (!item.Checked && item.InJoin && !item.JoinMade) {
            LeaveJoin(item);
        }
    }
}

TJoinPlace JoinPlaceOf(const TMediaFile& Item)
{
    return {Item.InJoin,   Item.JoinMade,    Item.DestinationTitle, Item.ProfileInd,
            Item.FormatInd, Item.StatusNow(), Item.EstimatedSize};
}

void PutBackJoinPlace(TMediaFile& Item, const TJoinPlace& Place)
{
    RowsChanging();
    Item.InJoin = Place.InJoin;
    Item.JoinMade = Place.JoinMade;
    Item.DestinationTitle = Place.Title;
    Item.ProfileInd = Place.Profile;
    Item.FormatInd = Place.Format;
    Item.SetStatus(Place.Status);
    Item.EstimatedSize = Place.Size;
}

void PresetRemoved(int Profile, int Index)
{
    RowsChanging();
    const auto renumber = [&](int& P, int& F) {
        if (P != Profile)
            return;
        if (F == Index)
            P = F = 0;
        else if (F > Index)
            --F;
    };
    for (TMediaFile& item : App().MediaFiles) {
        // A made join's part tells of the file made with the join's
        // preset: without that preset it is a row of its own again.
        if (item.JoinMade && item.ProfileInd == Profile && item.FormatInd == Index)
            LeaveJoin(item);
        // A row whose own preset went has another one now: it is ready
        // for a new try; a row renumbered keeps its preset and its status.
        const bool removed = item.ProfileInd == Profile && item.FormatInd == Index;
        renumber(item.ProfileInd, item.FormatInd);
        if (removed)
            MarkItemReady(item);
        if (!item.InJoin)
            continue;
        const bool ownRemoved = item.ProfileBeforeJoin == Profile && item.FormatBeforeJoin == Index;
        renumber(item.ProfileBeforeJoin, item.FormatBeforeJoin);
        if (ownRemoved)
            MarkReady(item.StatusBeforeJoin);
    }
}

int MainPictureOf(const TMediaFile* AItem)
{
    if (!AItem || App().MediaMode != 0)
        return -1;
    return AItem->VideoStreamIndex;
}
