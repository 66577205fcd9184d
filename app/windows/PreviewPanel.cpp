/*
 * Turns clicks and track bar moves into player calls, and the player's events back into captions,
 * bar positions and visible controls. OpenVideo keeps the opened source in FShownSource, and
 * snapshots and queue changes find their item by it instead of by the selection; StopButtonClick
 * clears it. DIRudidiFileOpen stores the duration that the time label, the bar position and the
 * seek target are worked out from. PreviewPositionDragging keeps playback from moving the bar
 * while the user drags it.
 */
#include "app/windows/PreviewPanel.h"

#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/MediaQueue.h"
#include "app/core/Translation.h"
#include "platform/gdi/SysColors.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Control.h"
#include "platform/gui/WinControl.h"
#include "platform/rtl/Exceptions.h"
#include "platform/user/Input.h"
#include "skin/controls/SkinTrackBars.h"

#include <cstdio>

bool IsPrimaryMouseButtonDown()
{
    // GetAsyncKeyState looks at the physical buttons and takes no account of the swap setting, so
    // the primary one has to be picked here.
    const int vk = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
    // The top bit means held at this moment; the low bit can stem from an earlier press.
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

std::string PreviewTimeText(std::int64_t Microseconds)
{
    // The fraction of a second is dropped: 3725900000 gives 3725 seconds, shown as "01:02:05".
    // Hours do not wrap, so 100 hours print three digits.
    const std::int64_t s = Microseconds / 1000000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 60 / 60),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

TPreviewPanel::TPreviewPanel(IPreviewPlayer* APlayer) : FPlayer(APlayer) {}

void TPreviewPanel::AttachEvents(TCustomPlayer* Player)
{
    // The events keep this panel's address, so the panel has to live as long as Player can raise
    // them.
    Player->OnFileOpen = MakeEvent(this, &TPreviewPanel::DIRudidiFileOpen);
    Player->OnPosition = MakeEvent(this, &TPreviewPanel::DIRudidiPosition);
    Player->OnState = MakeEvent(this, &TPreviewPanel::DIRudidiState);
}

namespace {

void Show(TControl* c, bool Visible)
{
    if (c)
        c->SetVisible(Visible);
}

}  // namespace

void TPreviewPanel::ShowPauseButton(bool AVisible)
{
    // Pause lies over Play: the focus goes with the one that shows (Play,
    // covered, hands it to Pause; Pause, hidden, to the Play it uncovers).
    Show(PauseButton, AVisible);
}

void TPreviewPanel::PlayButtonClick(TObject*)
{
    const auto& files = App().MediaFiles;
    const int row = SelectedRow ? SelectedRow() : 0;
    // Queue rows count from 1, so row 1 is files[0], and 0 means that no row is selected.
    if (files.empty() || row < 1 || row > static_cast<int>(files.size()))
        return;
    ShowPauseButton(true);
    Show(imgPlayerArea, false);
    // A paused video goes on even when another row has been selected since; the selected item is
    // not opened.
    if (PreviewPlayState == psPause) {
        FPlayer->Resume();
        // Pause was shown in advance; whether it stays is up to the player's real state, as a
        // resume may change nothing.
        ShowPauseButton(!FPlayer->Paused());
        return;
    }
    const TMediaFile& item = files[static_cast<std::size_t>(row - 1)];
    const std::string source = SourceOf(item);
    // A file gone since it was added is said (by the opening), as one that
    // does not open.
    if (!source.empty() && !OpenVideo(source, MainPictureOf(&item))) {
        // Nothing plays (the failure was told): the preview is idle again
        // and Play opens anew.
        ShowPauseButton(false);
        Show(imgPlayerArea, true);
    }
}

// FShownSource is compared with what this returns, so the opened source and the queue's sources
// are built in the same way.
std::string TPreviewPanel::SourceOf(const TMediaFile& AItem) const
{
    if (App().MediaMode == 1)
        return AItem.DVDTitleInfo ? GetDVDTitleSource(DVDPath, *AItem.DVDTitleInfo) : std::string();
    return AItem.Source;
}

const TMediaFile* TPreviewPanel::ShownItem() const
{
    const auto& files = App().MediaFiles;
    const int row = SelectedRow ? SelectedRow() : 0;
    const TMediaFile* selected =
        row >= 1 && row <= static_cast<int>(files.size()) ? &files[static_cast<std::size_t>(row - 1)] : nullptr;
    if (FShownSource.empty())
        return selected;
    // The selection may have moved on while the picture stayed: the picture
    // belongs to the item it was opened from (the selected one first when the
    // same file is queued twice).
    if (selected && SourceOf(*selected) == FShownSource)
        return selected;
    // With another item selected, the first row in queue order that has the shown source is taken.
    for (const TMediaFile& item : files)
        if (SourceOf(item) == FShownSource)
            return &item;
    return nullptr;
}

void TPreviewPanel::QueueChanged()
{
    if (FShownSource.empty())
        return;
    // The match is by source, so removing one of two rows of the same file lets the preview play
    // on.
    for (const TMediaFile& item : App().MediaFiles)
        if (SourceOf(item) == FShownSource)
            return;
    StopButtonClick(this);
}

namespace {

// What the preview's error reports say and are marked with.
TPlayerReportTexts PreviewReportTexts()
{
    return {"", "CLM_LoadAVLib", TranslateText("Error loading SDL library"), "CLM_SDlLibLoad", "", "CLM_DIRudidiOpen"};
}

}  // namespace

bool TPreviewPanel::OpenVideo(const std::string& Source, int AVideoStream)
{
    // Each Play is the user's new request: a want of sound output, or a
    // source gone or damaged, is said again.
    FOpening.Begin();
    const HWND screen = panPreview ? panPreview->Handle() : nullptr;
    const bool opened = FOpening.Open(
        *FPlayer, PreviewReportTexts(), 0, [this] { return FPlayer->LoadAVLib(App().ProgramFolder + "LibAV"); },
        Source, [&] {
            // The stream applies to the next Open, so it has to be set before the call below.
            FPlayer->SetVideoStream(AVideoStream);
            return FPlayer->Open(Source, screen);
        });
    if (!opened)
        return false;
    // Set only after a successful open, as ShownItem and QueueChanged take it for the picture on
    // screen.
    FShownSource = Source;
    ShowPauseButton(true);
    return true;
}

bool TPreviewPanel::LoadPlayerSDL() { return FOpening.LoadSDL(*FPlayer, 0, PreviewReportTexts()); }

void TPreviewPanel::PauseButtonClick(TObject*)
{
    FPlayer->TogglePause();
    ShowPauseButton(!FPlayer->Paused());
}

void TPreviewPanel::StopButtonClick(TObject*)
{
    // Stop waits until playback has ended, so the bar, panel and label are reset after it and not
    // in the middle of it.
    FPlayer->Stop();
    FShownSource.clear();
    if (VideoTrackBar)
        VideoTrackBar->SetValue(0);
    if (panPreview)
        panPreview->Repaint();
    Show(imgPlayerArea, true);
    ShowPauseButton(false);
    if (lblPlayTime)
        lblPlayTime->SetCaption(PreviewTimeText(FDuration) + " / " + PreviewTimeText(FDuration));
}

void TPreviewPanel::DIRudidiFileOpen(TObject*, const std::int64_t ADuration, int, int, int& AScreenWidth,
                                     int& AScreenHeight)
{
    if (panPreview) {
        // The size goes back to the player through the reference parameters; without a panel it is
        // the whole screen's.
        AScreenWidth = panPreview->Width();
        AScreenHeight = panPreview->Height();
    } else {
        AScreenWidth = GetSystemMetrics(SM_CXSCREEN);
        AScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    }
    FDuration = ADuration;
}

void TPreviewPanel::DIRudidiPosition(TObject*, const std::int64_t APTS)
{
    // The product is taken in 64 bits: with a maximum of 1000, 30 s of 120 s gives 1000 * 30000000
    // / 120000000 = 250, and the product alone exceeds 32 bits. An unknown duration, a held button
    // or a drag leaves the bar where it is.
    if (APTS >= 0 && FDuration > 0 && VideoTrackBar && !(PrimaryButtonDown && PrimaryButtonDown()) &&
        !PreviewPositionDragging)
        VideoTrackBar->SetValue(static_cast<int>(static_cast<std::int64_t>(VideoTrackBar->MaxValue()) * APTS / FDuration));
    // Position 0 moves the bar but leaves the label's text as it was.
    if (APTS > 0 && lblPlayTime)
        lblPlayTime->SetCaption(PreviewTimeText(APTS) + " / " + PreviewTimeText(FDuration));
}

void TPreviewPanel::DIRudidiState(TObject*, TPlayState APlayState)
{
    // PlayButtonClick reads this to choose between resuming and opening.
    PreviewPlayState = APlayState;
    if (APlayState == psEnd)
        StopButtonClick(this);
}

void TPreviewPanel::VideoTrackBarStartDragButton(TObject*) { PreviewPositionDragging = true; }

void TPreviewPanel::VideoTrackBarLastChange(TObject*)
{
    // Changes during a drag are passed over; the one that comes with the button released does the
    // seek.
    if (PrimaryButtonDown && PrimaryButtonDown())
        return;
    // The reverse of DIRudidiPosition: value 250 of 1000 in a 120 s file seeks to 30 s.
    if (VideoTrackBar && VideoTrackBar->MaxValue() > 0)
        FPlayer->Seek(FDuration * VideoTrackBar->Value() / VideoTrackBar->MaxValue());
    // Cleared after the seek, so position events do not pull the bar back before the player was
    // told where to go.
    PreviewPositionDragging = false;
}

void TPreviewPanel::VolumeTrackBarChange(int Volume)
{
    FPlayer->SetAudioVolume(Volume);
    if (OnVolume)
        OnVolume(Volume);
}

std::string TPreviewPanel::SnapshotButtonClick(TObject*)
{
    TBitmap* shown = FPlayer->CurrentFrame();
    // Without a frame there is nothing to save, and the empty name tells the caller so.
    if (!shown || shown->Width() == 0)
        return {};
    const TMediaFile* item = ShownItem();
    if (!item)
        return {};
    try {
        TBitmap frame;
        frame.Assign(shown);
        return SaveSnapshot(&frame, SnapshotFormat, App().ScreenShotsPath, item->DestinationTitle, Counters);
    } catch (const Exception& e) {
        if (ShowError)
            ShowError(e.Message());
        return {};
    }
}
