#pragma once
// The embedded player component: opens one media file at a time, shows its
// pictures through a video output and plays its sound through an audio
// output, and reports position and play state through events delivered by a
// thread of its own (in the main thread while TriggerEventInMainThread).
//
// Threads per open file: the read thread (demuxing into packet queues), the
// video thread (decoding and filtering into a queue of two pictures), the
// play thread (timing, drawing, control requests), the audio output's own
// thread running the audio callback, and the event-delivery thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/common/FFBaseComponent.h"
#include "engine/common/FFLog.h"
#include "engine/common/OptionTable.h"
#include "engine/libsdl/SDLLoader.h"
#include "engine/player/SDLStartUp.h"
#include "engine/player/PlayEventRing.h"
#include "engine/player/PlayerOutputs.h"
#include "platform/classes/Events.h"
#include "platform/classes/PropertyTables.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
}

struct AVFrame;

struct AVInputFormat;
struct TAVPicture;
struct TVideoState;
class TBitmap;
class TFormatConverter;
class TFFDecoder;
class TPanelVideoOutput;
class TDeviceAudioOutput;
class TSDLAudioOutput;
class TSDLVideoOutput;

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };
enum TRepeatType { rtNone, rtStop, rtLoop, rtPause, rtRewind };
enum Tav_sync_type { AV_SYNC_AUDIO_MASTER, AV_SYNC_VIDEO_MASTER, AV_SYNC_EXTERNAL_CLOCK };
using TAudioVolume = int;  // 0..128

using TFileOpenEvent = TMethodPtr<void(TObject* Sender, const int64_t ADuration, int AFrameWidth, int AFrameHeight,
                                       int& AScreenWidth, int& AScreenHeight)>;
using TPositionEvent = TMethodPtr<void(TObject* Sender, const int64_t APTS)>;
using TPlayStateEvent = TMethodPtr<void(TObject* Sender, TPlayState APlayState)>;
// The player's sound hook (the transcoder's own, with the sample format, is
// TAudioHookEvent in engine/transcode).
using TPlayerAudioHookEvent = TMethodPtr<void(TObject* Sender, const int64_t APTS, uint8_t* ASample, int ASize,
                                        int ASampleRate, int AChannels)>;

// The desktop's icon view, for a player that draws on the desktop: the
// grandchild of the "ProgMan" window, else a "SysListView32" titled
// "FolderView" inside a "SHELLDLL_DefView" of a visible top-level window.
// 0 when there is none (then a player given 0 opens a window of its own).
HWND FindDesktopListView();

// What a player's play thread uses that may have to outlive the player. A
// player freed while its play thread is stuck in a call of its video output
// does not wait for that call without end: the thread is left to end by
// itself once the call returns, touching nothing of the player from then on,
// and what it still holds or calls (the data lock, the SDL entry points, the
// outputs, the window take-over, SDL itself) lives here until then. Made and
// owned by the player otherwise.
struct TPlaybackKeep {
    TPlaybackKeep();
    ~TPlaybackKeep();
    TPlaybackKeep(const TPlaybackKeep&) = delete;
    TPlaybackKeep& operator=(const TPlaybackKeep&) = delete;

    std::timed_mutex DataLock;
    TSDLFunctions SDL;  // the loaded SDL's entry points (all null without one)
    std::unique_ptr<TSDLLoader> SDLLoader;
    std::unique_ptr<TPanelVideoOutput> Panel;  // drawing into the Open's window
    // SDL while it plays a file: started by Open for its window, shut down
    // in the main thread once playback has ended.
    bool SDLStarted = false;
    HWND SDLScreen = 0;
    TSDLWindowTakeOver TakeOver;
    std::unique_ptr<TSDLVideoOutput> SDLVideo;
    std::unique_ptr<TSDLAudioOutput> SDLAudio;
    // The outputs and SDL go (main thread, the play thread ended).
    void ReleaseOutputs();

    // The play thread around each call of its video output: LeaveOutput is
    // True when the player was freed meanwhile (the thread then ends).
    void EnterOutput();
    bool LeaveOutput();
    bool Abandoned();
    // The player freeing itself: True when its play thread is inside an
    // output call, and is then left alone; False when it is between two
    // (it is closing the file: it is waited for).
    bool Abandon();
    // The freeing player has closed the file it left to its play thread
    // (after Abandon was True). The thread may come back from its call
    // while the close still works on the file: it waits for this
    // (WaitClosed) before it frees what is left of the file.
    void Closed();
    void WaitClosed();
    // A left play thread's last act: the outputs and SDL go in the main
    // thread, then the hold on the libraries (taken by the freed player, so
    // that the thread can free the file's pictures).
    static void ReleaseLeft(const std::shared_ptr<TPlaybackKeep>& AKeep);
    bool LibraryHold = false;

private:
    std::mutex FLock;
    std::condition_variable FClosedCond;
    bool FInOutput = false, FAbandoned = false, FClosed = false;
};

class TCustomPlayer : public TFFBaseComponent {
public:
    // Hooks on every picture queued for showing (run in the video thread):
    // a bitmap of it the handler may draw on (written back when AUpdate
    // stays True), and the raw YUV 4:2:0 picture. Both change only what is
    // shown, never the decoder's pictures.
    using TVideoHookEvent = TMethodPtr<void(TObject* Sender, TBitmap* ABitmap, const int64_t APTS, bool& AUpdate)>;
    using TFrameHookEvent = TMethodPtr<void(TObject* Sender, TAVPicture* APicture, AVPixelFormat APixFmt, int AWidth,
                                            int AHeight, const int64_t APTS)>;

    explicit TCustomPlayer(TComponent* AOwner);
    ~TCustomPlayer() override;

    // Libraries and outputs. Pictures go to the video output given here, or
    // else into the window handed to Open (TPanelVideoOutput); sound goes to
    // the audio output given here, or else to the sound device. With no
    // place for either, Open answers "sdl not loaded.".
    // LoadAVLib with AAutoLoadSDL also loads SDL: LoadSDLLib(APath,
    // "libSDL-1.2.so.0"), whose result it then returns.
    bool LoadAVLib(const TPathFileName& APath, bool AAutoLoadSDL = false);
    // The player's library set is loaded (and SDL too when LoadAVLib was
    // asked to load it); UnloadAVLib then unloads SDL with the set.
    bool AVLibLoaded() const;
    bool LibrariesLoaded() const;
    void UnloadAVLib();
    // The player's own SDL 1.2 (a private copy of the library file per
    // player): on success its entry points are copied into the player, else
    // they are all cleared and LastErrMsg tells why.
    bool LoadSDLLib(const TPathFileName& APath, const TPathFileName& AFile);
    bool SDLLibLoaded() const;
    void UnloadSDLLib();
    const TSDLFunctions& SDLFunctions() const { return FSDL; }
    void SetVideoOutput(IPlayerVideoOutput* AOutput) { FUserVideoOutput = AOutput; }
    void SetAudioOutput(IPlayerAudioOutput* AOutput) { FUserAudioOutput = AOutput; }

    // Playback control (main thread).
    bool Open(const TPathFileName& AFileName, HWND AScreenHandle, bool APaused);
    void Stop(bool AWaitForStop);
    // True when the file is paused (Pause) or playing (Resume) now, or was
    // toggled (TogglePause). False without a file, or when the play thread
    // did not answer in time (stuck in its output): nothing changed, and
    // Paused() tells the state a pause button shows.
    bool Pause();
    bool Resume();
    bool TogglePause();
    void StepToNextFrame();
    void Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd);
    void Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd);
    void FlushQueue();
    void ToggleAudioDisplay();
    // The last shown picture as a bitmap (owned by the player, valid until
    // the next call); black at the video's size before the first picture,
    // 0 x 0 without a video stream. APTS its time, -1 without one.
    TBitmap* CurrentFrame();
    TBitmap* CurrentFrame(int64_t& APTS);

    // Properties.
    float AspectRatio() const { return FAspectRatio; }
    void SetAspectRatio(float AValue);
    TAudioVolume AudioVolume() const { return FAudioVolume.load(); }
    void SetAudioVolume(TAudioVolume AValue) { FAudioVolume = AValue < 0 ? 0 : AValue > 128 ? 128 : AValue; }
    bool Mute() const { return FMute.load(); }
    void SetMute(bool AValue) { FMute = AValue; }
    bool DisableAudio() const { return Faudio_disable; }
    void SetDisableAudio(bool AValue) { Faudio_disable = AValue; }
    bool DisableVideo() const { return Fvideo_disable; }
    void SetDisableVideo(bool AValue) { Fvideo_disable = AValue; }
    // No display at all: the next Open plays the sound only.
    bool DisableDisplay() const { return Fdisplay_disable; }
    void SetDisableDisplay(bool AValue) { Fdisplay_disable = AValue; }
    // Read: the size of the pictures shown. Write: the picture size asked of
    // raw and capture inputs at the next Open (0: none); an odd size throws.
    int FrameWidth() const { return Fframe_width; }
    int FrameHeight() const { return Fframe_height; }
    void SetFrameWidth(int AValue);
    void SetFrameHeight(int AValue);
    // The input format the next Open uses instead of probing ("" probes); an
    // unknown name throws, and without the libraries it fails with the error.
    std::string ForceFormat() const;
    void SetForceFormat(const std::string& AValue);
    int ScreenWidth() const { return Fscreen_width; }
    void SetScreenWidth(int AValue) { Fscreen_width = AValue; }
    int ScreenHeight() const { return Fscreen_height; }
    void SetScreenHeight(int AValue) { Fscreen_height = AValue; }
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
    void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }
    bool VideoHook() const { return FVideoHook; }
    void SetVideoHook(bool AValue) { FVideoHook = AValue; }
    bool FrameHook() const { return FFrameHook; }
    void SetFrameHook(bool AValue) { FFrameHook = AValue; }
    int VideoHookBitsPixel() const;
    void SetVideoHookBitsPixel(int AValue);
    bool AudioHook() const { return FAudioHook; }
    void SetAudioHook(bool AValue) { FAudioHook = AValue; }
    std::string ForceFrameRate() const;
    void SetForceFrameRate(const std::string& AValue);
    bool AutoAdjustFrameRate() const;
    void SetAutoAdjustFrameRate(bool AValue);
    bool VerticalFlip() const { return FVerticalFlip; }
    TAudioDriver AudioDriver() const { return FAudioDriver; }
    void SetAudioDriver(TAudioDriver AValue) { FAudioDriver = AValue; }
    TVideoDriver VideoDriver() const { return FVideoDriver; }
    void SetVideoDriver(TVideoDriver AValue) { FVideoDriver = AValue; }
    // While SDL draws into the Open's window the player's procedure stands in
    // front of SDL's and the window's own (HijackWndProc); HijackCursor lets
    // SDL set the cursor over it.
    bool HijackWndProc() const { return FHijackWndProc; }
    void SetHijackWndProc(bool AValue) { FHijackWndProc = AValue; }
    bool HijackCursor() const { return FHijackCursor; }
    void SetHijackCursor(bool AValue) { FHijackCursor = AValue; }
    void SetVerticalFlip(bool AValue) { FVerticalFlip = AValue; }
    int64_t StartTime() const { return Fstart_time; }
    void SetStartTime(int64_t AValue);
    int64_t PlayTime() const { return FPlayTime; }
    void SetPlayTime(int64_t AValue) { FPlayTime = AValue; }
    TRepeatType RepeatType() const { return FRepeatType; }
    void SetRepeatType(TRepeatType AValue) { FRepeatType = AValue; }
    const std::string& VideoFilters() const { return Fvfilters; }
    void SetVideoFilters(const std::string& AValue) { Fvfilters = AValue; }
    int framedrop() const { return Fframedrop; }
    void set_framedrop(int AValue) { Fframedrop = AValue; }
    Tav_sync_type av_sync_type() const { return Fav_sync_type; }
    void set_av_sync_type(Tav_sync_type AValue) { Fav_sync_type = AValue; }
    int AudioStreamIndex() const;
    int VideoStreamIndex() const;
    // Switch the playing file to another stream of the same kind; False with
    // the reason in LastErrMsg when the index is not one or the stream cannot
    // be opened.
    bool SetAudioStreamIndex(int AValue) { return SwitchStream(AVMEDIA_TYPE_AUDIO, AValue); }
    bool SetVideoStreamIndex(int AValue) { return SwitchStream(AVMEDIA_TYPE_VIDEO, AValue); }
    // The subtitle stream drawn into the pictures (-1: none); -1 switches
    // subtitles off.
    int SubtitleStreamIndex() const;
    bool SetSubtitleStreamIndex(int AValue) { return SwitchStream(AVMEDIA_TYPE_SUBTITLE, AValue); }
    bool Paused() const;
    TPlayState PlayState() const { return FState.load(); }
    bool Seeking() const { return FSeeking.load(); }
    int64_t CurrentPTS() const { return FCurrentPTS.load(); }
    const TPathFileName& FileName() const { return Finput_filename; }
    HWND ScreenHandle() const { return FScreenHandle; }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    // The last Open failed for want of a sound output: the file's only
    // stream to play was its sound, and the sound device could not be
    // opened (no fault of the program's or of the file's).
    bool NoSoundOutput() const { return FNoSoundOutput; }
    // Where the picture was last drawn in the display area.
    TRect DisplayRect();
    // A rectangle in the screen window's coordinates as picture pixels (the
    // part of it over the picture); empty while no file is open.
    TRect DisplayToActualRect(const TRect& ADisplayRect);
    // To be called after the screen window's parent has moved (main thread):
    // SDL's procedure on the window is told its place again. Nothing without
    // an open file or a window taken over.
    void UpdateScreenPosition();
    // Seconds per picture of the open video stream (0 without one).
    double FrameDelay() const;
    // Pictures dropped because they were late (early and at display).
    int DroppedFrames() const;

    // Decoder settings and input policy, the ffplay tool's options of the
    // same names. The codec names, wanted streams and seek_by_bytes last for
    // one file: set them before each Open.
    int workaround_bugs() const { return Fworkaround_bugs; }
    void set_workaround_bugs(int AValue) { Fworkaround_bugs = AValue; }
    bool fast() const { return Ffast; }
    void set_fast(bool AValue) { Ffast = AValue; }
    bool genpts() const { return Fgenpts; }
    void set_genpts(bool AValue) { Fgenpts = AValue; }
    int lowres() const { return Flowres; }
    void set_lowres(int AValue) { Flowres = AValue < 0 ? 0 : AValue; }
    int idct_algo() const { return Fidct_algo; }
    void set_idct_algo(int AValue) { Fidct_algo = AValue; }
    AVDiscard skip_frame() const { return Fskip_frame; }
    void set_skip_frame(AVDiscard AValue) { Fskip_frame = AValue; }
    AVDiscard skip_idct() const { return Fskip_idct; }
    void set_skip_idct(AVDiscard AValue) { Fskip_idct = AValue; }
    AVDiscard skip_loop_filter() const { return Fskip_loop_filter; }
    void set_skip_loop_filter(AVDiscard AValue) { Fskip_loop_filter = AValue; }
    int error_recognition() const { return Ferror_recognition; }
    void set_error_recognition(int AValue) { Ferror_recognition = AValue; }
    int error_concealment() const { return Ferror_concealment; }
    void set_error_concealment(int AValue) { Ferror_concealment = AValue; }
    // Picture times: -1 best effort, 1 the packets' presentation times, 0
    // their decoding times.
    int decoder_reorder_pts() const { return Fdecoder_reorder_pts; }
    void set_decoder_reorder_pts(int AValue) { Fdecoder_reorder_pts = AValue; }
    const std::string& audio_codec_name() const { return Faudio_codec_name; }
    void set_audio_codec_name(const std::string& AValue) { Faudio_codec_name = AValue; }
    const std::string& video_codec_name() const { return Fvideo_codec_name; }
    void set_video_codec_name(const std::string& AValue) { Fvideo_codec_name = AValue; }
    const std::string& subtitle_codec_name() const { return Fsubtitle_codec_name; }
    void set_subtitle_codec_name(const std::string& AValue) { Fsubtitle_codec_name = AValue; }
    // Milliseconds between two drawings of the waves or the spectrum.
    int rdftspeed() const { return Frdftspeed; }
    void set_rdftspeed(int AValue) { Frdftspeed = AValue < 1 ? 1 : AValue; }
    // -1 decided per file (1 for inputs with discontinuous times); a byte
    // seek is asked for with sfByte.
    int seek_by_bytes() const { return Fseek_by_bytes; }
    void set_seek_by_bytes(int AValue) { Fseek_by_bytes = AValue; }
    bool is_full_screen() const { return Fis_full_screen; }
    void set_is_full_screen(bool AValue) { Fis_full_screen = AValue; }
    int64_t start_time() const { return Fstart_time; }
    void set_start_time(int64_t AValue) { Fstart_time = AValue; }
    // The stream wanted per kind (-1: the best one).
    int wanted_stream(AVMediaType AType) const { return Fwanted_stream[WantedSlot(AType)]; }
    void set_wanted_stream(AVMediaType AType, int AValue) { Fwanted_stream[WantedSlot(AType)] = AValue; }
    int wanted_video_stream() const { return wanted_stream(AVMEDIA_TYPE_VIDEO); }
    void set_wanted_video_stream(int AValue) { set_wanted_stream(AVMEDIA_TYPE_VIDEO, AValue); }
    int wanted_audio_stream() const { return wanted_stream(AVMEDIA_TYPE_AUDIO); }
    void set_wanted_audio_stream(int AValue) { set_wanted_stream(AVMEDIA_TYPE_AUDIO, AValue); }
    int wanted_subtitle_stream() const { return wanted_stream(AVMEDIA_TYPE_SUBTITLE); }
    void set_wanted_subtitle_stream(int AValue) { set_wanted_stream(AVMEDIA_TYPE_SUBTITLE, AValue); }
    // What a failed read means: with CheckIOEOF the input's end flag ends the
    // file, with CheckIOERR its error flag ends the reading, with
    // NegativeOneAsEOF a result of -1 counts as the end.
    bool CheckIOEOF() const { return FCheckIOEOF; }
    void SetCheckIOEOF(bool AValue) { FCheckIOEOF = AValue; }
    bool CheckIOERR() const { return FCheckIOERR; }
    void SetCheckIOERR(bool AValue) { FCheckIOERR = AValue; }
    bool NegativeOneAsEOF() const { return FNegativeOneAsEOF; }
    void SetNegativeOneAsEOF(bool AValue) { FNegativeOneAsEOF = AValue; }
    // Deinterlaces the decoded pictures (switched off again when it fails).
    bool Deinterlace() const { return FDeinterlace; }
    void SetDeinterlace(bool AValue) { FDeinterlace = AValue; }
    // An option for the next Open's input and decoders; False with
    // "libav not loaded." or the option's error in LastErrMsg.
    bool opt_default(const std::string& AOpt, const std::string& AArg);
    // The open file as the decoder sees it (its FileHandle).
    TFFDecoder* Decoder() const { return FDecoder.get(); }

    // Events.
    TFileOpenEvent OnFileOpen;
    TPositionEvent OnPosition;
    TPlayStateEvent OnState;
    TPlayerAudioHookEvent OnAudioHook;
    TVideoHookEvent OnVideoHook;
    TFrameHookEvent OnFrameHook;
    // Raised once the input is open, before its streams are probed (in the
    // main thread while TriggerEventInMainThread, else in the read thread).
    TBeforeFindStreamInfoEvent OnBeforeFindStreamInfo;

    PUBLISHED(TCustomPlayer, TFFBaseComponent)
    {
        P.Property("OnFileOpen", &TCustomPlayer::OnFileOpen);
        P.Property("OnPosition", &TCustomPlayer::OnPosition);
        P.Property("OnState", &TCustomPlayer::OnState);
        P.Property("OnVideoHook", &TCustomPlayer::OnVideoHook);
        P.Property("OnAudioHook", &TCustomPlayer::OnAudioHook);
        P.Property("OnFrameHook", &TCustomPlayer::OnFrameHook);
        P.Property("OnBeforeFindStreamInfo", &TCustomPlayer::OnBeforeFindStreamInfo);
    }

    // The rest is shared with the playback threads of engine/player (the
    // routines in FFPlayState.h); callers outside use the interface above.
    void ReportError(const std::string& AMsg, bool AKeep);
    void ResetState();
    void SetState(TPlayState AState);
    bool StreamOpen(const TPathFileName& AFileName, bool APaused);
    void StreamSeek(int64_t APos, int64_t ARel, int AFlags);
    void SeekTo(int64_t APTS, int64_t ARel, TSeekFlags ASeekFlags, bool AWaitForSeekEnd);
    // SeekTo's request to the read thread of the open file is (under
    // FStateLock).
    void SeekTarget(TVideoState* is, int64_t APTS, int64_t ARel, TSeekFlags ASeekFlags);
    void WaitForStop();
    // Waits for the seek asked for to arrive (its first picture queued, or
    // none to come: no video, or its thread ended), ALimit at most. A wait
    // that ran out is not waited again for the same seek, by any caller (it
    // may never arrive: a filter that fails, an input that ended); a new
    // seek is waited for again. A waited Seek waits 30 seconds at most; a
    // pause, resume or step right after a seek a quarter of a second, so
    // that the pause reports the new place at once (a seek that takes
    // longer holds itself until its picture is there).
    void WaitForSeek(std::chrono::milliseconds ALimit);
    void WaitForSeekEnd() { WaitForSeek(std::chrono::seconds(30)); }
    void WaitBrieflyForSeek() { WaitForSeek(std::chrono::milliseconds(250)); }
    // The seek asked for is over (arrived, failed, or the file closed):
    // nothing waits for it any more.
    void EndSeek();
    // Aborts every wait of the open file's threads (a stop that does not come).
    void ForceClose(TVideoState* is);
    // The destructor's end of a play thread that does not stop: True when
    // the thread, stuck in its output, was left to end by itself (the file
    // is closed from here); False once it has stopped.
    bool LeavePlayThread();
    // A failure that ended the play thread, logged.
    void LogPlayFailure(std::exception_ptr AError);
    void EndEventThread();
    void EventThreadMain();
    void DoFileOpen();
    void UpdatePosition();
    void ToggleStatePause(bool APause);
    // Runs the hooks on a picture about to be queued (video thread).
    // A line of the player's log, from any of its threads: queued for the
    // main thread, never waited for (the main thread may be waiting for the
    // thread that logs: a close joins the file's threads).
    void LogLine(TLogLevel ALevel, const std::string& AMsg);
    void LogLine(TLogLevel ALevel, const char* AFormat, ...) __attribute__((format(printf, 3, 4)));
    // An event handler's exception caught in a playback thread, logged.
    void LogHookError(const char* AHook, const std::exception& AError);
    void DoPictureHooks(AVFrame* AFrame, double APts, int64_t AStartTime);
    bool SwitchStream(AVMediaType AType, int AIndex);

    // settings
    static int WantedSlot(AVMediaType AType)
    {
        return AType < AVMEDIA_TYPE_UNKNOWN || AType >= AVMEDIA_TYPE_NB ? 0 : int(AType) + 1;
    }
    TFFOptions FOptions;
    int Fsws_flags = 4;
    int Fworkaround_bugs = 1;
    bool Ffast = false, Fgenpts = false;
    int Flowres = 0, Fidct_algo = 0;
    AVDiscard Fskip_frame = AVDISCARD_DEFAULT, Fskip_idct = AVDISCARD_DEFAULT, Fskip_loop_filter = AVDISCARD_DEFAULT;
    int Ferror_recognition = 1, Ferror_concealment = 3;
    int Fdecoder_reorder_pts = -1;
    std::string Faudio_codec_name, Fvideo_codec_name, Fsubtitle_codec_name;
    int Frdftspeed = 20;
    int Fseek_by_bytes = -1;
    std::atomic<bool> Fis_full_screen{false};  // the play thread clears it when full screen is left
    int Ffs_screen_width = 0, Ffs_screen_height = 0;  // the desktop's size, asked at Open
    int Fwanted_stream[AVMEDIA_TYPE_NB + 1];
    bool FCheckIOEOF = true, FCheckIOERR = true, FNegativeOneAsEOF = true;
    std::atomic<bool> FDeinterlace{false};
    std::unique_ptr<TFFDecoder> FDecoder;
    bool Faudio_disable = false, Fvideo_disable = false, Fdisplay_disable = false;
    const AVInputFormat* Ffile_iformat = nullptr;
    int Fframe_width_set = 0, Fframe_height_set = 0;
    // the display area's size: set by the caller, the window's resizes and
    // SDL's own window, read by the play thread
    std::atomic<int> Fscreen_width{0}, Fscreen_height{0};
    std::atomic<int> Fframe_width{0}, Fframe_height{0};
    Tav_sync_type Fav_sync_type = AV_SYNC_AUDIO_MASTER;
    int64_t Fstart_time = AV_NOPTS_VALUE;
    int Fframedrop = -1;
    std::string Fvfilters;
    float FAspectRatio = 0;
    std::atomic<int> FAudioVolume{128};
    std::atomic<bool> FMute{false};
    // The rates' lock: these two fields (written by the main thread, copied
    // by a read thread opening a stream) and the rates of the open file.
    mutable std::mutex FRateLock;
    bool FAutoAdjustFrameRate = true;
    std::string FForceFrameRate;
    std::atomic<int> FShowMode{-1};
    std::atomic<int64_t> FPlayTime{AV_NOPTS_VALUE};
    std::atomic<TRepeatType> FRepeatType{rtRewind};
    std::atomic<bool> FVerticalFlip{false};
    std::atomic<bool> FAudioHook{false}, FVideoHook{false}, FFrameHook{false};
    bool FTriggerEventInMainThread = true;

    // state
    TPathFileName Finput_filename;
    HWND FScreenHandle = 0;
    std::string FLastErrMsg;
    bool FNoSoundOutput = false;  // (NoSoundOutput)
    // The last position delivered to OnPosition (what counts as told), and
    // the last one queued for it with the count of seeks asked for then
    // (the play thread's): a queued one is dropped when a later seek is
    // asked for before it is delivered, so it counts only while none is.
    std::atomic<int64_t> FLastPTS{AV_NOPTS_VALUE};
    std::atomic<int64_t> FLastQueued{AV_NOPTS_VALUE};
    std::atomic<uint64_t> FLastQueuedStamp{0};
    std::atomic<int64_t> FCurrentPTS{-1};
    bool FLoading = false;
    std::atomic<TPlayState> FState{psStop};
    std::atomic<bool> FSeeking{false};
    // Clear while callers wait for the seek asked for: set when it arrives
    // or fails (or no picture will come), and when a wait for it ran out.
    std::atomic<bool> FSeekEvent{true};
    // Seeks asked for so far: a position read before the latest is of an
    // earlier place and is not told.
    std::atomic<uint64_t> FSeeksAsked{0};
    std::atomic<int64_t> FLastRead{INT64_MAX};
    // A stream switch: asked for by the main thread, carried out by the read
    // thread between two reads (it alone fills the queues it ends).
    struct TSwitchRequest {
        AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
        int Index = -1;
        std::atomic<int> State{0};  // 0 none, 1 asked, 2 done
        bool Ok = false;
        std::string Error;
    } FSwitch;

    // (first: the members below that live in it refer to it)
    std::shared_ptr<TPlaybackKeep> FKeep = std::make_shared<TPlaybackKeep>();
    IPlayerVideoOutput* FVideoOutput = nullptr;  // the one in use
    IPlayerVideoOutput* FUserVideoOutput = nullptr;
    std::unique_ptr<TPanelVideoOutput>& FPanelOutput = FKeep->Panel;
    void ReleasePanel();
    IPlayerAudioOutput* FAudioOutput = nullptr;  // the one in use
    IPlayerAudioOutput* FUserAudioOutput = nullptr;
    std::unique_ptr<TDeviceAudioOutput> FDeviceAudio;  // the sound device otherwise
    bool FLibUser = false;
    bool FAutoLoadSDL = false;
    std::unique_ptr<TSDLLoader>& FSDLLoader = FKeep->SDLLoader;
    TSDLFunctions& FSDL = FKeep->SDL;
    TSDLWindowTakeOver& FTakeOver = FKeep->TakeOver;
    std::unique_ptr<TSDLVideoOutput>& FSDLVideo = FKeep->SDLVideo;
    std::unique_ptr<TSDLAudioOutput>& FSDLAudio = FKeep->SDLAudio;
    bool StartSDLOutputs(HWND AScreenHandle);
    TAudioDriver FAudioDriver = adDefault;
    TVideoDriver FVideoDriver = vdDefault;
    bool FHijackWndProc = true, FHijackCursor = true;

    TVideoState* FVideoState = nullptr;
    std::atomic<TVideoState*> FVideoStateCB{nullptr};
    // Held by the play thread while it handles one request (output calls
    // included); the main thread takes it for a bounded time only.
    using TDataLock = std::timed_mutex;
    TDataLock& FDataLock = FKeep->DataLock;
    // The main thread's hold of FDataLock: tried for a bounded time only (a
    // play thread stuck in an output call keeps it); False when it was not had.
    bool LockData(std::unique_lock<TDataLock>& ALock) const;
    // The window's client area changed size (main thread): the display area
    // follows it at the play thread's next round.
    void ResizeDisplayArea(int AWidth, int AHeight);
    // Lets the main thread shut SDL down once the play thread has ended on
    // its own (SDL's window closed): its window goes with the file.
    // (The play thread's last act: it must not touch the player, which
    // ALife tells is still there.)
    void ReleaseWhenStopped(const std::weak_ptr<int>& ALife);
    std::shared_ptr<int> FLife = std::make_shared<int>(0);  // queued main-thread calls check it
    // FLife as the playback's threads take it (their log lines): never
    // written once made, so that the destructor's first act, the reset of
    // FLife (what is queued finds the player gone), meets none of their reads.
    const std::weak_ptr<int> FLifeSeen{FLife};
    std::atomic<bool> FClosedBySDL{false};  // the user closed SDL's window
    // Guards the open file's lifetime (FVideoState set, closed and freed);
    // held only briefly, never around an output call, so that a stop reaches
    // a play thread stuck in its output.
    mutable std::mutex FStateLock;
    std::mutex FDisplayRectLock;
    TRect FDisplayRect;
    std::atomic<bool> FStopped{true};  // the play thread has ended
    std::thread FPlayThread;
    TPlayEvent FPlayEvent;
    std::thread FEventThread;
    std::atomic<bool> FEventThreadDone{true};
    std::atomic<bool> FEventThreadStop{false};
    // The player is being freed: no event or hook is called any more. (Its
    // handlers are not cleared while the playback's threads may read them:
    // a method pointer is two words, read torn it calls nothing sound.)
    std::atomic<bool> FEventsCut{false};
    std::unique_ptr<TFormatConverter> FRGBConverter, FHookConverter;
};

// The player as forms place it: the settings a stored description may give.
class TDIRudidi : public TCustomPlayer {
public:
    using TCustomPlayer::TCustomPlayer;

    PUBLISHED(TDIRudidi, TCustomPlayer)
    {
        P.Property("AspectRatio", &TDIRudidi::AspectRatio, &TDIRudidi::SetAspectRatio, 0.0f);
        P.Property("AudioVolume", &TDIRudidi::AudioVolume, &TDIRudidi::SetAudioVolume, 128);
        P.Property("Mute", &TDIRudidi::Mute, &TDIRudidi::SetMute, false);
        P.Property("DisableAudio", &TDIRudidi::DisableAudio, &TDIRudidi::SetDisableAudio, false);
        P.Property("DisableVideo", &TDIRudidi::DisableVideo, &TDIRudidi::SetDisableVideo, false);
        P.Property("DisableDisplay", &TDIRudidi::DisableDisplay, &TDIRudidi::SetDisableDisplay, false);
        P.Property("FrameWidth", &TDIRudidi::FrameWidth, &TDIRudidi::SetFrameWidth, 0);
        P.Property("FrameHeight", &TDIRudidi::FrameHeight, &TDIRudidi::SetFrameHeight, 0);
        P.Property("ScreenWidth", &TDIRudidi::ScreenWidth, &TDIRudidi::SetScreenWidth, 0);
        P.Property("ScreenHeight", &TDIRudidi::ScreenHeight, &TDIRudidi::SetScreenHeight, 0);
        P.Property("TriggerEventInMainThread", &TDIRudidi::TriggerEventInMainThread,
                   &TDIRudidi::SetTriggerEventInMainThread, true);
        P.Property("VideoHook", &TDIRudidi::VideoHook, &TDIRudidi::SetVideoHook, false);
        P.Property("FrameHook", &TDIRudidi::FrameHook, &TDIRudidi::SetFrameHook, false);
        P.Property("AudioDriver", &TDIRudidi::AudioDriver, &TDIRudidi::SetAudioDriver, adDefault);
        P.Property("VideoDriver", &TDIRudidi::VideoDriver, &TDIRudidi::SetVideoDriver, vdDefault);
        P.Property("HijackWndProc", &TDIRudidi::HijackWndProc, &TDIRudidi::SetHijackWndProc, true);
        P.Property("HijackCursor", &TDIRudidi::HijackCursor, &TDIRudidi::SetHijackCursor, true);
    }
};
