#pragma once
// The window side of the main window's preview: play, pause and stop, the
// position bar and the time label following the player's events, the volume,
// and snapshots of the shown frame. The player is reached through
// IPreviewPlayer, which TDIRudidi serves through TPreviewPlayerOf and tests
// replace.
#include "app/windows/PlayerOpening.h"
#include "app/windows/SnapshotFiles.h"
#include "engine/player/FFPlay.h"
#include "platform/classes/Events.h"

#include <cstdint>
#include <functional>
#include <string>

class TBitmap;
struct TMediaFile;
class TControl;
class TWinControl;
class TspSkinTrackBar;

class IPreviewPlayer {
public:
    virtual ~IPreviewPlayer() = default;
    virtual bool AVLibLoaded() const = 0;
    // The media libraries only: the player's SDL library is its own copy.
    virtual bool LoadAVLib(const std::string& Path) = 0;
    virtual bool SDLLibLoaded() const = 0;
    virtual bool LoadSDLLib(const std::string& Path, const std::string& File) = 0;
    virtual bool Open(const std::string& Source, HWND Screen) = 0;
    // The picture stream the next Open plays: the item's main picture
    // (-1: the player's own choice).
    virtual void SetVideoStream(int) {}
    virtual void Stop() = 0;  // waits until stopped
    virtual void Resume() = 0;
    virtual void TogglePause() = 0;
    // The real state: a pause or resume the player could not carry out
    // (stuck in its output) changed nothing.
    virtual bool Paused() const = 0;
    virtual void Seek(std::int64_t Position) = 0;
    virtual TBitmap* CurrentFrame() = 0;
    virtual void SetAudioVolume(int Volume) = 0;
    virtual std::string LastErrMsg() const = 0;
    // The last Open failed for want of a sound output (a file of sound alone).
    virtual bool NoSoundOutput() const { return false; }
};

// The engine's player as a preview player.
class TPreviewPlayerOf : public IPreviewPlayer {
public:
    explicit TPreviewPlayerOf(TCustomPlayer* APlayer) : FPlayer(APlayer) {}
    bool AVLibLoaded() const override { return FPlayer->AVLibLoaded(); }
    bool LoadAVLib(const std::string& Path) override { return FPlayer->LoadAVLib(Path, false); }
    bool SDLLibLoaded() const override { return FPlayer->SDLLibLoaded(); }
    bool LoadSDLLib(const std::string& Path, const std::string& File) override
    {
        return FPlayer->LoadSDLLib(Path, File);
    }
    bool Open(const std::string& Source, HWND Screen) override { return FPlayer->Open(Source, Screen, false); }
    void SetVideoStream(int AStream) override { FPlayer->set_wanted_video_stream(AStream); }
    void Stop() override { FPlayer->Stop(true); }
    void Resume() override { FPlayer->Resume(); }
    void TogglePause() override { FPlayer->TogglePause(); }
    bool Paused() const override { return FPlayer->Paused(); }
    void Seek(std::int64_t Position) override { FPlayer->Seek(Position, TSeekFlags{}, false); }
    TBitmap* CurrentFrame() override { return FPlayer->CurrentFrame(); }
    void SetAudioVolume(int Volume) override { FPlayer->SetAudioVolume(Volume); }
    std::string LastErrMsg() const override { return FPlayer->LastErrMsg(); }
    bool NoSoundOutput() const override { return FPlayer->NoSoundOutput(); }

private:
    TCustomPlayer* FPlayer;
};

// True while the primary mouse button is held (the right one when the
// buttons are swapped).
bool IsPrimaryMouseButtonDown();

// "hh:mm:ss" of microseconds as the time label shows them.
std::string PreviewTimeText(std::int64_t Microseconds);

class TPreviewPanel : public TObject {
public:
    explicit TPreviewPanel(IPreviewPlayer* APlayer);
    IPreviewPlayer* Player() const { return FPlayer; }
    void SetPlayer(IPreviewPlayer* APlayer) { FPlayer = APlayer; }

    // The panel's controls (any may be missing).
    TWinControl* panPreview = nullptr;
    TControl* imgPlayerArea = nullptr;
    TControl* lblPlayTime = nullptr;
    TspSkinTrackBar* VideoTrackBar = nullptr;
    TControl* PlayButton = nullptr;
    TControl* PauseButton = nullptr;

    std::int64_t FDuration = 0;
    TPlayState PreviewPlayState = psPlay;
    bool PreviewPositionDragging = false;
    TSnapshotFormat SnapshotFormat = sfJPEG;
    TSnapshotCounters Counters;
    // The DVD the queue's titles come from (DVD mode).
    std::string DVDPath;

    // The window's side: the queue's selected row, the error report and
    // events log for failures, the snapshot error message, the button test.
    std::function<int()> SelectedRow;
    std::function<void(const std::string& Message, const std::string& Mark)> ReportError;
    std::function<void(const std::string& Message)> ShowError;
    std::function<bool()> PrimaryButtonDown = IsPrimaryMouseButtonDown;
    // Other players that follow the volume (the edit window's).
    std::function<void(int)> OnVolume;

    void PlayButtonClick(TObject* Sender);
    bool OpenVideo(const std::string& Source, int AVideoStream = -1);
    // Gives the player its private SDL copy when it has no SDL library yet;
    // false after the events log's line and the error report.
    bool LoadPlayerSDL();
    void PauseButtonClick(TObject* Sender);
    void StopButtonClick(TObject* Sender);
    // Shows or hides the pause button over the play button. The keyboard
    // focus goes along: the button covered or hidden while it has the focus
    // hands it to the other, so Space pauses what it started and plays again.
    // Play, covered, is no Tab stop and takes no key.
    void ShowPauseButton(bool AVisible);
    // After items left the queue: when the item the preview shows (playing
    // or paused) is no longer queued, the preview stops and is cleared.
    void QueueChanged();
    // The source the preview opened, until it is stopped ("" when none).
    const std::string& ShownSource() const { return FShownSource; }
    void DIRudidiFileOpen(TObject* Sender, const std::int64_t ADuration, int AFrameWidth, int AFrameHeight,
                          int& AScreenWidth, int& AScreenHeight);
    void DIRudidiPosition(TObject* Sender, const std::int64_t APTS);
    void DIRudidiState(TObject* Sender, TPlayState APlayState);
    void VideoTrackBarStartDragButton(TObject* Sender);
    void VideoTrackBarLastChange(TObject* Sender);
    void VolumeTrackBarChange(int Volume);
    // Saves the shown frame under the title of the item it shows; returns
    // the file made ("" when nothing shows or it failed, after the message).
    std::string SnapshotButtonClick(TObject* Sender);

    // Binds the player's events to this panel.
    void AttachEvents(TCustomPlayer* Player);

private:
    // The queue item whose picture shows: the one the shown source was
    // opened from, else (nothing opened) the selected one; null when none.
    const TMediaFile* ShownItem() const;
    // The source of a queue item, as the preview opens it.
    std::string SourceOf(const TMediaFile& AItem) const;

    IPreviewPlayer* FPlayer;
    std::string FShownSource;
    TPlayerOpening FOpening{ReportError, ShowError};
};
