#include "engine/player/FFPlay.h"

#include <chrono>
#include <cstdarg>
#include <cmath>
#include <system_error>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFLog.h"
#include "engine/common/TextFormat.h"
#include "engine/common/MainThread.h"
#include "engine/decoder/FFDecode.h"
#include "engine/decoder/FormatConverter.h"
#include "engine/player/FFPlayState.h"
#include "engine/player/DeviceAudioOutput.h"
#include "engine/player/PanelVideoOutput.h"
#include "engine/player/SDLAudioOutput.h"
#include "engine/player/SDLVideoOutput.h"
#include "platform/media/SoundOutput.h"
#include "platform/user/Window.h"
#include "platform/gui/Bitmap.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"
#include "platform/user/WindowClass.h"
#include "platform/gdi/SysColors.h"
#include "platform/backend/X11.h"

TVideoState::TVideoState(TCustomPlayer* AOwner)
    : Owner(AOwner), keep(AOwner->FKeep.get()), rate_lock(AOwner->FRateLock)
{
}

TVideoState::~TVideoState()
{
    for (TPictureSlot& s : pictq) ff::av_frame_free(&s.Frame);
    ff::av_frame_free(&shown);
    if (rdft) ff::av_rdft_end(rdft);
    ff::av_freep(&rdft_data);
    filters.reset();
}

namespace {

bool InMainThread() { return GetCurrentThreadId() == MainThreadID; }

// Serves the main thread's call queue while a worker is awaited there.
// It keeps the windows painting, but leaves the user's keys and clicks
// for after it: a key typed just after the one that closed the window would
// otherwise reach that window as it goes, and be lost.
void WaitSlice()
{
    if (InMainThread() && ProcessOneMessage(false)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TPlaybackKeep::TPlaybackKeep() : SDLLoader(std::make_unique<TSDLLoader>()) {}

TPlaybackKeep::~TPlaybackKeep() = default;

void TPlaybackKeep::ReleaseOutputs()
{
    Panel.reset();
    if (SDLStarted) {
        // the outputs made after the take-over go before it
        SDLVideo.reset();
        SDLAudio.reset();
        TakeOver.Release();
        QuitSDL(SDL, SDLScreen);
        SDLStarted = false;
        SDLScreen = 0;
    }
}

void TPlaybackKeep::EnterOutput()
{
    std::lock_guard<std::mutex> g(FLock);
    FInOutput = true;
}

bool TPlaybackKeep::LeaveOutput()
{
    std::lock_guard<std::mutex> g(FLock);
    FInOutput = false;
    return FAbandoned;
}

bool TPlaybackKeep::Abandoned()
{
    std::lock_guard<std::mutex> g(FLock);
    return FAbandoned;
}

bool TPlaybackKeep::Abandon()
{
    std::lock_guard<std::mutex> g(FLock);
    if (FInOutput) FAbandoned = true;
    return FAbandoned;
}

void TPlaybackKeep::Closed()
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FClosed = true;
    }
    FClosedCond.notify_all();
}

void TPlaybackKeep::WaitClosed()
{
    std::unique_lock<std::mutex> g(FLock);
    FClosedCond.wait(g, [this] { return FClosed; });
}

void TPlaybackKeep::ReleaseLeft(const std::shared_ptr<TPlaybackKeep>& AKeep)
{
    TThread::Queue(nullptr, [AKeep] {
        AKeep->ReleaseOutputs();
        AKeep->SDL = TSDLFunctions();
        AKeep->SDLLoader.reset();
        if (std::exchange(AKeep->LibraryHold, false)) FFLoader().Unload(PlayerLibraries);
    });
}

TCustomPlayer::TCustomPlayer(TComponent* AOwner)
    : TFFBaseComponent(AOwner),
      FDeviceAudio(std::make_unique<TDeviceAudioOutput>()),
      FRGBConverter(std::make_unique<TFormatConverter>()),
      FHookConverter(std::make_unique<TFormatConverter>())
{
    FDecoder = std::make_unique<TFFDecoder>(nullptr);
    ResetState();
}

TCustomPlayer::~TCustomPlayer()
{
    FLife.reset();  // calls queued for the main thread find the player gone
    FEventsCut = true;  // no more events (the handlers go once the threads have)
    Stop(true);
    // A play thread stuck in its output is not waited for without end: it
    // is left to end by itself with what it uses (FKeep), SDL included.
    const bool left = !FStopped && LeavePlayThread();
    if (FPlayThread.joinable()) FPlayThread.join();
    FStopped = true;
    EndEventThread();
    OnPosition = nullptr;
    OnState = nullptr;
    OnAudioHook = nullptr;
    OnVideoHook = nullptr;
    OnFrameHook = nullptr;
    if (!left) {
        ReleasePanel();
        UnloadSDLLib();
    }
    FDecoder.reset();
    if (LibrariesLoaded()) FreeFFOptions(FOptions);
    if (FLibUser) FFLoader().Unload(PlayerLibraries);
}

bool TCustomPlayer::opt_default(const std::string& AOpt, const std::string& AArg)
{
    if (!LibrariesLoaded()) {
        ReportError("libav not loaded.", true);
        return false;
    }
    std::string error;
    if (::opt_default(FOptions, AOpt.c_str(), AArg.c_str(), error) < 0) {
        ReportError(error.empty() ? "Option " + AOpt + " not found." : error, true);
        return false;
    }
    return true;
}

bool TCustomPlayer::LoadAVLib(const TPathFileName& APath, bool AAutoLoadSDL)
{
    if (!FLibUser) {
        if (!APath.empty()) FFLoader().SetLibraryPath(APath);
        if (!FFLoader().Load(PlayerLibraries)) {
            FLastErrMsg = FFLoader().LastErrMsg();
            return false;
        }
        FLibUser = true;
        InitFFOptions(FOptions, Fsws_flags);
    }
    FAutoLoadSDL = AAutoLoadSDL;
    if (AAutoLoadSDL) return LoadSDLLib(APath, "libSDL-1.2.so.0");
    return true;
}

bool TCustomPlayer::LoadSDLLib(const TPathFileName& APath, const TPathFileName& AFile)
{
    if (FSDLLoader->Load(APath, AFile)) {
        FSDL = FSDLLoader->Functions();
        return true;
    }
    // a file another player holds leaves this player's own SDL as it was
    FSDL = FSDLLoader->Loaded() ? FSDLLoader->Functions() : TSDLFunctions();
    FLastErrMsg = FSDLLoader->LastErrMsg();
    return false;
}

bool TCustomPlayer::SDLLibLoaded() const { return FSDLLoader->Loaded(); }

void TCustomPlayer::UnloadSDLLib()
{
    // the library's code must outlive every call into it
    Stop(true);
    if (!FStopped) return;  // still inside it: kept loaded
    ReleasePanel();
    FSDL = TSDLFunctions();
    FSDLLoader->Unload();
}

bool TCustomPlayer::LibrariesLoaded() const { return FFLoader().Loaded(PlayerLibraries); }

// With SDL loaded along (LoadAVLib's AAutoLoadSDL) the set counts only with it.
bool TCustomPlayer::AVLibLoaded() const { return LibrariesLoaded() && (!FAutoLoadSDL || SDLLibLoaded()); }

void TCustomPlayer::UnloadAVLib()
{
    if (FAutoLoadSDL) UnloadSDLLib();
    if (!FLibUser) return;
    Stop(true);
    if (!FStopped) return;  // still playing inside them: kept loaded
    FreeFFOptions(FOptions);
    FFLoader().Unload(PlayerLibraries);
    FLibUser = false;
}

void TCustomPlayer::ReportError(const std::string& AMsg, bool AKeep)
{
    LogLine(llError, AMsg);
    if (AKeep) FLastErrMsg = AMsg;
}

void TCustomPlayer::ResetState()
{
    FState = psStop;
    FLastPTS = AV_NOPTS_VALUE;
    FLastQueued = AV_NOPTS_VALUE;
    FCurrentPTS = -1;
    Fseek_by_bytes = -1;
    if (!FLoading) {
        // The streams set for the file being opened outlast the stop of
        // the one before.
        for (int& w : Fwanted_stream) w = -1;
        Faudio_codec_name.clear();
        Fvideo_codec_name.clear();
        Fsubtitle_codec_name.clear();
        Fstart_time = AV_NOPTS_VALUE;
        FPlayTime = AV_NOPTS_VALUE;
        FRepeatType = rtRewind;
        FVerticalFlip = false;
        Ffile_iformat = nullptr;
        Fframe_width_set = 0;
        Fframe_height_set = 0;
    }
    EndSeek();
}

void TCustomPlayer::EndSeek()
{
    FSeeking = false;
    FSeekEvent = true;
}

void TCustomPlayer::SetState(TPlayState AState)
{
    FState = AState;
    if (!FEventsCut && OnState)
        FPlayEvent.Push(pekState, AState);
    else if (AState == psStop)
        FPlayEvent.Push(pekEnd, 0);  // ends the delivery thread
}

void TCustomPlayer::EndEventThread()
{
    if (!FEventThread.joinable()) return;
    // what is still queued (the previous file's end) is delivered first;
    // synchronised calls are served meanwhile
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!FEventThreadDone && std::chrono::steady_clock::now() < limit) WaitSlice();
    FEventThreadStop = true;
    FPlayEvent.Push(pekEnd, 0);
    while (!FEventThreadDone) WaitSlice();
    FEventThread.join();
    FPlayEvent.Clear();  // the ended file's leftovers (and the end mark) go
}

void TCustomPlayer::EventThreadMain()
{
    while (!FEventThreadStop) {
        TPlayEventItem item = FPlayEvent.Pop();
        if (item.Kind == pekEnd) break;  // the file's delivery has ended
        if (item.Kind == pekNone) {
            FPlayEvent.Wait(100);
            continue;
        }
        // The handler is read when the call runs, not when it is queued: a
        // window that clears it while the call waits for the main thread
        // (its destructor) is called no more.
        std::function<void()> call;
        if (FEventsCut) {
            // (the player is being freed: nothing more is said)
        } else if (item.Kind == pekPosition && OnPosition && item.Stamp == FSeeksAsked) {
            int64_t v = item.Value;
            uint64_t seeksAsked = item.Stamp;
            call = [this, v, seeksAsked] {
                // (a position read before a seek asked for since is of the place before)
                if (FEventsCut || seeksAsked != FSeeksAsked) return;
                FLastPTS = v;  // told
                if (TPositionEvent h = OnPosition) h(AsSender(), v);
            };
        } else if (item.Kind == pekState && OnState) {
            TPlayState s = TPlayState(item.Value);
            call = [this, s] {
                if (FEventsCut) return;
                if (TPlayStateEvent h = OnState) h(AsSender(), s);
            };
        }
        if (call) {
            if (FTriggerEventInMainThread)
                RunInMainThread(call);
            else
                call();
        }
        // after psStop the file has nothing more to say
        if (item.Kind == pekState && TPlayState(item.Value) == psStop) break;
    }
    FEventThreadDone = true;
}

bool TCustomPlayer::StreamOpen(const TPathFileName& AFileName, bool APaused)
{
    auto* is = new TVideoState(this);
    is->filename = AFileName;
    is->av_sync_type = Fav_sync_type;
    if (APaused) {
        is->paused = 1;
        is->last_paused = 0;
        is->open_paused = 1;
    }
    try {
        is->read_tid = std::thread(read_thread, is);
    } catch (const std::system_error& e) {
        LogLine(llError, std::string("read thread: ") + e.what());
        FLastErrMsg = "SDL_CreateThread() failed.";
        delete is;
        return false;
    }
    while (is->Opened == 0) WaitSlice();
    if (is->Opened == 1) {
        std::lock_guard<std::mutex> l(FStateLock);
        FVideoState = is;
        return true;
    }
    stream_close(is);
    delete is;
    return false;
}

bool TCustomPlayer::Open(const TPathFileName& AFileName, HWND AScreenHandle, bool APaused)
{
    FNoSoundOutput = false;
    if (!LibrariesLoaded()) {
        ReportError("libav not loaded.", true);
        return false;
    }
    if (FAutoLoadSDL && !SDLLibLoaded()) {
        ReportError("sdl not loaded.", true);
        return false;
    }
    // Pictures and sound go through the player's SDL unless outputs of the
    // caller's are given; without SDL into the window and to the sound device.
    const bool viaSDL = !FUserVideoOutput && !FUserAudioOutput && SDLLibLoaded();
    if (!viaSDL && !FUserVideoOutput && !AScreenHandle && !FUserAudioOutput && !SoundOutputAvailable()) {
        ReportError("sdl not loaded.", true);
        return false;
    }
    int64_t swsFlags = 0;
    if (FOptions.sws_opts && ff::av_opt_get_int(FOptions.sws_opts, "sws_flags", 0, &swsFlags) >= 0 && swsFlags > 0)
        Fsws_flags = int(swsFlags);
    FLoading = true;
    Stop(true);
    if (!FStopped) {
        // the previous file's play thread is stuck in its output
        ReportError("the previous playback does not stop.", true);
        FLoading = false;
        return false;
    }
    ReleasePanel();
    // options given with opt_default serve this Open only
    struct TOptionsReset {
        TCustomPlayer* P;
        ~TOptionsReset()
        {
            if (!P->LibrariesLoaded()) return;
            FreeFFOptions(P->FOptions);
            InitFFOptions(P->FOptions, P->Fsws_flags);
        }
    } optionsReset{this};
    if (Fdisplay_disable) Fvideo_disable = true;
    if (viaSDL) {
        // SDL drawing into another window (SDL_WINDOWID) on X cannot go full
        // screen there: full screen, it opens a window of its own
        const bool ownWindow = Fis_full_screen && AScreenHandle && X11Backend();
        if (!StartSDLOutputs(ownWindow ? HWND(0) : AScreenHandle)) {
            FLoading = false;
            return false;
        }
    } else {
        FAudioOutput = FUserAudioOutput ? FUserAudioOutput : FDeviceAudio.get();
        FVideoOutput = FUserVideoOutput;
        Ffs_screen_width = GetSystemMetrics(SM_CXSCREEN);
        Ffs_screen_height = GetSystemMetrics(SM_CYSCREEN);
    }
    if (!FVideoOutput && AScreenHandle) {
        FPanelOutput = std::make_unique<TPanelVideoOutput>(AScreenHandle);
        if (!FPanelOutput->Attached()) {
            FPanelOutput.reset();
            ReportError(FormatText("Could not initialize SDL with ScreenHandle(%u): %s", unsigned(uintptr_t(AScreenHandle)),
                                   "no such window"),
                        true);
            FLoading = false;
            return false;
        }
        FPanelOutput->OnResize = [this](int w, int h) { ResizeDisplayArea(w, h); };
        FVideoOutput = FPanelOutput.get();
    }
    {
        std::lock_guard<std::mutex> g(FDisplayRectLock);
        FDisplayRect = TRect();
    }
    FLastErrMsg.clear();
    if (!StreamOpen(AFileName, APaused)) {
        LogLine(llError, FLastErrMsg);
        ReleasePanel();
        FLoading = false;
        return false;
    }
    Finput_filename = AFileName;
    FScreenHandle = AScreenHandle;
    FDecoder->SetFileHandle(FVideoState->ic);
    DoFileOpen();
    // a new delivery thread for every file: the previous one has delivered
    // its file's end (or is told to end) and goes
    EndEventThread();
    if (FPlayThread.joinable()) FPlayThread.join();
    TVideoState* is = FVideoState;
    // a thread that cannot be made fails the open; the file is closed again
    auto failOpen = [&](const std::system_error& AError) {
        LogLine(llError, std::string("thread: ") + AError.what());
        {
            std::lock_guard<std::mutex> l(FStateLock);
            FVideoState = nullptr;
        }
        stream_close(is);
        delete is;
        FDecoder->SetFileHandle(nullptr);
        Finput_filename.clear();
        FStopped = true;
        FEventThreadStop = true;
        EndEventThread();
        ReleasePanel();
        ResetState();
        ReportError("SDL_CreateThread() failed.", true);
        FLoading = false;
        return false;
    };
    try {
        FEventThreadDone = false;
        FEventThreadStop = false;
        FEventThread = std::thread(&TCustomPlayer::EventThreadMain, this);
    } catch (const std::system_error& e) {
        FEventThreadDone = true;
        return failOpen(e);
    }
    FStopped = false;
    SetState(psPlay);
    try {
    FPlayThread = std::thread([this, is, life = std::weak_ptr<int>(FLife), keep = FKeep] {
        // Nothing escapes the thread: a failure ends the playback of the file.
        // Left by its freed player (stuck in the output meanwhile), the
        // thread has only the file's remains to free: the player closed it.
        try {
            event_loop(is);
        } catch (...) {
            if (!keep->Abandoned()) LogPlayFailure(std::current_exception());
        }
        if (keep->Abandoned()) {
            keep->WaitClosed();
            delete is;
            TPlaybackKeep::ReleaseLeft(keep);
            return;
        }
        {
            std::lock_guard<TDataLock> g(FDataLock);
            {
                std::lock_guard<std::mutex> l(FStateLock);
                FVideoState = nullptr;
            }
            stream_close(is);
            delete is;
            try {
                if (IPlayerVideoOutput* out = FVideoOutput) OutputCall(*keep, [out] {
                    out->Close();
                    return true;
                });
            } catch (...) {
                if (!keep->Abandoned()) LogPlayFailure(std::current_exception());
            }
            if (keep->Abandoned()) {
                keep->WaitClosed();
                TPlaybackKeep::ReleaseLeft(keep);
                return;
            }
            ResetState();
        }
        SetState(psStop);
        const bool closedBySDL = FClosedBySDL.exchange(false);
        FStopped = true;
        if (closedBySDL) ReleaseWhenStopped(life);
    });
    } catch (const std::system_error& e) {
        return failOpen(e);
    }
    FLoading = false;
    return true;
}

void TCustomPlayer::LogPlayFailure(std::exception_ptr AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const EPlayerOutputFailure& e) {
        LogLine(llFatal, e.Message());
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        LogLine(llFatal, "PlayThread Exception: " + (ex ? ex->Message() : e.what()));
    } catch (...) {
        LogLine(llFatal, "PlayThread Exception: unknown exception");
    }
}

void TCustomPlayer::DoFileOpen()
{
    TVideoState* is = FVideoState;
    if (!is) return;
    int64_t duration = is->IsImage2 ? 0 : is->Duration;
    int fw = -1, fh = -1;
    if (is->video_ctx && is->video_ctx->width > 0) {
        fw = is->video_w;  // upright
        fh = is->video_h;
    }
    if (OnFileOpen) {
        int sw = Fscreen_width, sh = Fscreen_height;
        auto call = [&] {
            if (TFileOpenEvent h = OnFileOpen) h(AsSender(), duration, fw, fh, sw, sh);
        };
        if (FTriggerEventInMainThread)
            RunInMainThread(call);
        else
            call();
        Fscreen_width = sw;
        Fscreen_height = sh;
    }
    if (FScreenHandle && (Fscreen_width == 0 || Fscreen_height == 0)) {
        RECT r{};
        if (GetClientRect(FScreenHandle, &r)) {
            Fscreen_width = r.right - r.left;
            Fscreen_height = r.bottom - r.top;
        }
    }
}

bool TCustomPlayer::StartSDLOutputs(HWND AScreenHandle)
{
    TSDLStartOptions options;
    options.AudioDriver = FAudioDriver;
    options.VideoDriver = FVideoDriver;
    options.NoAudio = Faudio_disable;
    options.LogSender = AsSender();
    std::string error;
    if (!StartSDL(FSDL, AScreenHandle, options, error)) {
        ReportError(error, true);
        return false;
    }
    // SDL's own queue keeps only what the play thread answers (pushed events
    // still arrive)
    if (FSDL.SDL_EventState)
        for (Uint8 type : {SDL_ACTIVEEVENT, SDL_MOUSEMOTION, SDL_SYSWMEVENT, SDL_USEREVENT})
            FSDL.SDL_EventState(type, SDL_IGNORE);
    if (!Fdisplay_disable) {
        // the full-screen size is the desktop's as SDL sees it
        const SDL_VideoInfo* info = FSDL.SDL_GetVideoInfo();
        if (!info) {
            ReportError("SDL_GetVideoInfo() failed", true);
            QuitSDL(FSDL, AScreenHandle);
            return false;
        }
        Ffs_screen_width = info->current_w;
        Ffs_screen_height = info->current_h;
    }
    FKeep->SDLStarted = true;
    FKeep->SDLScreen = AScreenHandle;
    if (AScreenHandle && FTakeOver.TakeOver(AScreenHandle, FHijackWndProc)) {
        FTakeOver.HijackCursor = FHijackCursor;
        FTakeOver.Paused = [this] { return Paused(); };
        FTakeOver.OnExpose = [this] {
            std::lock_guard<std::mutex> l(FStateLock);
            if (FVideoState) FVideoState->Request(&TVideoState::req_expose);
        };
        FTakeOver.OnResize = [this](int w, int h) { ResizeDisplayArea(w, h); };
    }
    // made after the take-over: the panel's copy of the picture (no display)
    // stands in front of it and goes first
    FSDLVideo = std::make_unique<TSDLVideoOutput>(FSDL, AScreenHandle);
    // (called inside the output: it may outlive the player, FKeep does not)
    FSDLVideo->AfterSetVideoMode = [keep = FKeep.get(), own = !AScreenHandle] {
        RestoreXHandlersAfterSDL();
        // a window of SDL's own carries the player's name
        if (own) keep->SDL.SDL_WM_SetCaption("DIRudidi", "DIRudidi");
    };
    FSDLAudio = std::make_unique<TSDLAudioOutput>(FSDL);
    FVideoOutput = FSDLVideo.get();
    FAudioOutput = FSDLAudio.get();
    return true;
}

void TCustomPlayer::ReleasePanel()
{
    // the window's own procedure comes back (main thread, playback ended)
    if (!FStopped) return;
    if (FPanelOutput) FVideoOutput = FUserVideoOutput;
    if (FKeep->SDLStarted) {
        FVideoOutput = FUserVideoOutput;
        FAudioOutput = FUserAudioOutput ? FUserAudioOutput : FDeviceAudio.get();
    }
    FKeep->ReleaseOutputs();
}

void TCustomPlayer::Stop(bool AWaitForStop)
{
    {
        // The quit request needs only the file; unpausing first needs the
        // play thread, which may be stuck in an output call: it is waited
        // for a little only.
        std::unique_lock<TDataLock> g(FDataLock, std::defer_lock);
        const bool locked = g.try_lock_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> l(FStateLock);
        if (TVideoState* is = FVideoState) {
            if (locked && is->paused) stream_toggle_pause(is);
            is->step = 0;
            is->Request(&TVideoState::req_quit);
        } else {
            FLastRead = 0;  // a pending input call gives up
            if (TVideoState* cb = FVideoStateCB.load()) cb->abort_request = 1;
        }
    }
    if (AWaitForStop) WaitForStop();
}

void TCustomPlayer::WaitForStop()
{
    if (FPlayThread.joinable() && FPlayThread.get_id() == std::this_thread::get_id()) return;
    // The quit request is repeated every 100 ms, ten times (twenty while the
    // input is not inside a read call); past that the open file is aborted
    // from here: every queue, wait and pending input call gives up, so the
    // play thread closes it at once. A play thread that does not end even
    // then is stuck in an output call: the wait gives up after two seconds
    // more and the thread closes the file whenever the call returns.
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    int rounds = 0, forcedRounds = 0;
    bool forced = false;
    while (!FStopped) {
        WaitSlice();
        if (std::chrono::steady_clock::now() < next) continue;
        next += std::chrono::milliseconds(100);
        if (forced) {
            if (++forcedRounds > 20) break;
            continue;
        }
        std::lock_guard<std::mutex> l(FStateLock);
        TVideoState* is = FVideoState;
        if (!is) continue;
        ++rounds;
        if (rounds <= (is->Reading ? 10 : 20)) {
            is->Request(&TVideoState::req_quit);
            continue;
        }
        ForceClose(is);
        forced = true;
    }
    if (!FStopped) {
        LogLine(llError, "the playback does not stop: its output does not return");
        return;
    }
    if (FPlayThread.joinable()) FPlayThread.join();
    if (IsMainThread()) ReleasePanel();
}

bool TCustomPlayer::LeavePlayThread()
{
    // between two output calls the thread is closing the file: it ends soon
    while (!FStopped && !FKeep->Abandon()) WaitSlice();
    if (FStopped) return false;
    LogLine(llWarning, "the player is freed while its output does not return: "
                                              "its playback ends when the output does");
    // what runs in the window's thread calls the player no more
    FTakeOver.Paused = nullptr;
    FTakeOver.OnExpose = nullptr;
    FTakeOver.OnResize = nullptr;
    if (FPanelOutput) FPanelOutput->OnResize = nullptr;
    // The file is closed here: its reading, decoding and sound end (the
    // play thread frees the remains, pictures it may still show among them).
    TVideoState* is;
    {
        std::lock_guard<std::mutex> l(FStateLock);
        is = FVideoState;
        FVideoState = nullptr;
    }
    if (is) stream_close(is);
    FKeep->LibraryHold = FFLoader().Load(PlayerLibraries);
    FKeep->Closed();  // the thread may free the remains now
    FPlayThread.detach();
    return true;
}

void TCustomPlayer::ForceClose(TVideoState* is)
{
    LogLine(llWarning, "the playback does not stop: its file is closed");
    FLastRead = 0;
    is->Abort();
    is->Request(&TVideoState::req_quit);
}

void TCustomPlayer::ToggleStatePause(bool APause)
{
    TVideoState* is = FVideoState;
    if (!is || bool(is->paused) == APause) return;
    stream_toggle_pause(is);
    is->step = 0;
    SetState(APause ? psPause : psResume);
}

bool TCustomPlayer::LockData(std::unique_lock<TDataLock>& ALock) const
{
    ALock = std::unique_lock<TDataLock>(FDataLock, std::defer_lock);
    if (ALock.try_lock_for(std::chrono::milliseconds(500))) return true;
    const_cast<TCustomPlayer*>(this)->LogLine(llWarning, "the playback does not answer: its output does not return");
    return false;
}

void TCustomPlayer::ResizeDisplayArea(int AWidth, int AHeight)
{
    Fscreen_width = AWidth;
    Fscreen_height = AHeight;
    std::lock_guard<std::mutex> l(FStateLock);
    if (FVideoState) FVideoState->Request(&TVideoState::req_relayout);
}

void TCustomPlayer::ReleaseWhenStopped(const std::weak_ptr<int>& ALife)
{
    TThread::Queue(nullptr, [this, life = ALife] {
        // gone, or opening or playing the next file
        if (!life.lock() || !FStopped || FLoading) return;
        if (FPlayThread.joinable()) FPlayThread.join();
        ReleasePanel();
    });
}

void TCustomPlayer::WaitForSeek(std::chrono::milliseconds ALimit)
{
    int serial;
    {
        std::lock_guard<std::mutex> l(FStateLock);
        if (!FVideoState || FSeekEvent) return;
        serial = FVideoState->seek_serial;
    }
    // (not under the data lock: the play thread may have to take the
    // pictures of the place before the seek off the queue first)
    auto limit = std::chrono::steady_clock::now() + ALimit;
    while (!FSeekEvent && !FStopped && std::chrono::steady_clock::now() < limit) WaitSlice();
    if (FSeekEvent || FStopped) return;
    std::lock_guard<std::mutex> l(FStateLock);
    if (TVideoState* is = FVideoState) is->SeekWaitRanOut(serial);
}

bool TCustomPlayer::Pause()
{
    if (!Paused()) WaitBrieflyForSeek();
    std::unique_lock<TDataLock> g;
    if (!LockData(g) || !FVideoState) return false;
    ToggleStatePause(true);
    return FVideoState->paused;
}

bool TCustomPlayer::Resume()
{
    if (Paused()) WaitBrieflyForSeek();
    std::unique_lock<TDataLock> g;
    if (!LockData(g) || !FVideoState) return false;
    ToggleStatePause(false);
    return !FVideoState->paused;
}

bool TCustomPlayer::TogglePause()
{
    WaitBrieflyForSeek();
    std::unique_lock<TDataLock> g;
    if (!LockData(g) || !FVideoState) return false;
    ToggleStatePause(!FVideoState->paused);
    return true;
}

void TCustomPlayer::StepToNextFrame()
{
    // a step from a seek's place steps from its picture, not from one of
    // the place before it still on its way
    if (Paused()) WaitBrieflyForSeek();
    std::unique_lock<TDataLock> g;
    if (!LockData(g)) return;
    TVideoState* is = FVideoState;
    if (!is) return;
    if (is->paused) stream_toggle_pause(is);
    if (!is->step.exchange(1)) SetState(psStep);
}

void TCustomPlayer::StreamSeek(int64_t APos, int64_t ARel, int AFlags)
{
    if (TVideoState* is = FVideoState) is->BeginSeek(APos, ARel, AFlags);
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    SeekTo(APTS, 0, ASeekFlags, AWaitForSeekEnd);
}

// A seek to APTS (from the start of the file); ARel, the offset from the
// position now (0: none), bounds where the seek may land: a forward seek
// not before, a backward one not after, the place it started from.
void TCustomPlayer::SeekTo(int64_t APTS, int64_t ARel, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    {
        // (a seek is a request to the read thread: the play thread is not waited for)
        std::lock_guard<std::mutex> l(FStateLock);
        TVideoState* is = FVideoState;
        if (!is || APTS == AV_NOPTS_VALUE) return;
        SeekTarget(is, APTS, ARel, ASeekFlags);
    }
    if (AWaitForSeekEnd) WaitForSeekEnd();
}

void TCustomPlayer::SeekTarget(TVideoState* is, int64_t APTS, int64_t ARel, TSeekFlags ASeekFlags)
{
    if (!ASeekFlags.Contains(sfByte)) {
        if (is->Duration > 0 && APTS > is->Duration) APTS = is->Duration;
        if (APTS < 0) APTS = 0;
        if (is->StartTime != 0) {
            bool zero = APTS == 0;
            APTS += is->StartTime;
            if (zero) APTS -= int64_t(is->frame_delay * 1000000 / 2);
        }
    }
    StreamSeek(APTS, ARel, SeekFlagsToAV(ASeekFlags));
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    {
        // The streams and their clocks are read under the lock a stream
        // switch holds while it replaces them (held briefly by the play
        // thread; waited for a bounded time only).
        std::unique_lock<TDataLock> g;
        if (!LockData(g)) return;
        std::lock_guard<std::mutex> l(FStateLock);
        TVideoState* is = FVideoState;
        if (!is) return;
        if (ASeekFlags.Contains(sfByte)) {
            // bytes from the position of the picture shown (else the input's)
            int64_t pos = is->video_current_pos;
            if (pos < 0 && is->ic->pb) pos = ff::avio_tell(is->ic->pb);
            const double rate = is->ic->bit_rate > 0 ? is->ic->bit_rate / 8.0 : 180000.0;
            const int64_t rel = int64_t(ADelta * rate);
            StreamSeek(std::max<int64_t>(0, pos + rel), rel, SeekFlagsToAV(ASeekFlags));
        } else {
            // from the place told: a seek on its way is not yet played, and
            // the clock still of the place before it is not where the player is
            double clock = told_place(is).Seconds;
            if (!std::isfinite(clock)) clock = get_master_clock(is);
            int64_t target = int64_t(std::llround((clock + ADelta) * 1000000)) - is->StartTime;
            SeekTarget(is, target, int64_t(std::llround(ADelta * 1000000)), ASeekFlags);
        }
    }
    if (AWaitForSeekEnd) WaitForSeekEnd();
}

void TCustomPlayer::FlushQueue()
{
    std::lock_guard<std::mutex> l(FStateLock);
    if (FVideoState) FVideoState->flush_req = 1;
}

void TCustomPlayer::ToggleAudioDisplay()
{
    std::lock_guard<std::mutex> l(FStateLock);
    if (TVideoState* is = FVideoState) {
        is->show_mode = (is->show_mode + 1) % 3;
        is->Request(&TVideoState::req_fill);  // the play thread clears the area
    }
}

void TCustomPlayer::SetAspectRatio(float AValue)
{
    if (AValue == FAspectRatio) return;
    FAspectRatio = AValue;
    std::lock_guard<std::mutex> l(FStateLock);
    if (FVideoState) FVideoState->Request(&TVideoState::req_relayout);
}

void TCustomPlayer::SetFrameWidth(int AValue)
{
    if (AValue % 2) throw Exception("Frame size must be a multiple of 2");
    Fframe_width_set = AValue;
}

void TCustomPlayer::SetFrameHeight(int AValue)
{
    if (AValue % 2) throw Exception("Frame size must be a multiple of 2");
    Fframe_height_set = AValue;
}

std::string TCustomPlayer::ForceFormat() const { return Ffile_iformat ? Ffile_iformat->name : ""; }

void TCustomPlayer::SetForceFormat(const std::string& AValue)
{
    if (AValue.empty()) {
        Ffile_iformat = nullptr;
        return;
    }
    if (!LibrariesLoaded()) {
        ReportError("libav not loaded.", true);
        return;
    }
    const AVInputFormat* format = ff::av_find_input_format(AValue.c_str());
    if (!format) throw Exception("Unknown input format: " + AValue);
    Ffile_iformat = format;
}

std::string TCustomPlayer::ForceFrameRate() const
{
    std::lock_guard<std::mutex> r(FRateLock);
    return FForceFrameRate;
}

bool TCustomPlayer::AutoAdjustFrameRate() const
{
    std::lock_guard<std::mutex> r(FRateLock);
    return FAutoAdjustFrameRate;
}

void TCustomPlayer::SetAutoAdjustFrameRate(bool AValue)
{
    std::lock_guard<std::mutex> r(FRateLock);
    FAutoAdjustFrameRate = AValue;
}

void TCustomPlayer::SetForceFrameRate(const std::string& AValue)
{
    if (AValue == ForceFrameRate()) return;
    TRateQ rate;
    if (!AValue.empty() && !ParseFrameRateText(AValue, rate)) throw Exception("Incorrect frame rate: " + AValue);
    {
        // (a read thread opening a stream copies it meanwhile)
        std::lock_guard<std::mutex> r(FRateLock);
        FForceFrameRate = AValue;
    }
    if (AValue.empty()) {
        // only the field is cleared (a first picture to come does not force)
        std::lock_guard<std::mutex> l(FStateLock);
        if (TVideoState* is = FVideoState) {
            std::lock_guard<std::mutex> r(is->rate_lock);
            is->forced_rate.clear();
        }
        return;
    }
    std::unique_lock<TDataLock> g;
    if (!LockData(g)) return;
    if (TVideoState* is = FVideoState; is && is->video_st) {
        {
            std::lock_guard<std::mutex> r(is->rate_lock);
            is->forced_rate = AValue;
        }
        choose_frame_delay(is, true);
        is->flush_req = 1;
    }
}

void TCustomPlayer::SetStartTime(int64_t AValue)
{
    if (AValue == Fstart_time) return;
    Fstart_time = AValue;
    if (AValue != AV_NOPTS_VALUE) Seek(AValue, TSeekFlags{}, false);
}

int TCustomPlayer::AudioStreamIndex() const
{
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    return is ? is->audio_stream.load() : -1;
}

int TCustomPlayer::SubtitleStreamIndex() const
{
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    return is ? is->subtitle_stream.load() : -1;
}

int TCustomPlayer::VideoStreamIndex() const
{
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    return is ? is->video_stream.load() : -1;
}

bool TCustomPlayer::SwitchStream(AVMediaType AType, int AIndex)
{
    {
        std::unique_lock<TDataLock> g;
        if (!LockData(g)) {
            ReportError("the stream could not be switched.", true);
            return false;
        }
        TVideoState* is = FVideoState;
        if (!is || !is->ic) return true;  // takes effect with a file only
        // subtitles may be none (-1), and switched off with -1
        bool subtitle = AType == AVMEDIA_TYPE_SUBTITLE;
        int lowest = subtitle ? -1 : 0;
        int current = AType == AVMEDIA_TYPE_AUDIO ? is->audio_stream
                      : subtitle                  ? is->subtitle_stream
                                                  : is->video_stream;
        const char* err = nullptr;
        if (AType != AVMEDIA_TYPE_AUDIO && AType != AVMEDIA_TYPE_VIDEO && !subtitle)
            err = "the stream type is invalid.";
        else if (current < lowest)
            err = "the current stream is not valid.";
        else if (AIndex < lowest || AIndex >= int(is->ic->nb_streams))
            err = "the stream index is not valid.";
        else if (AIndex == current)
            return true;
        else if (AIndex >= 0 && is->ic->streams[AIndex]->codecpar->codec_type != AType)
            err = "the stream type is not matched.";
        else if (AType == AVMEDIA_TYPE_AUDIO && (is->ic->streams[AIndex]->codecpar->sample_rate <= 0 ||
                                                 is->ic->streams[AIndex]->codecpar->ch_layout.nb_channels <= 0))
            err = "the audio stream is not invalid.";
        if (err) {
            ReportError(err, true);
            return false;
        }
        FSwitch.Type = AType;
        FSwitch.Index = AIndex;
        FSwitch.Ok = false;
        FSwitch.Error.clear();
        FSwitch.State = 1;
    }
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FSwitch.State == 1 && !FStopped && std::chrono::steady_clock::now() < limit) WaitSlice();
    std::unique_lock<TDataLock> g;
    LockData(g);  // (the read thread has let it go)
    bool ok = FSwitch.State == 2 && FSwitch.Ok;
    if (!ok)
        ReportError(FSwitch.State == 2 && !FSwitch.Error.empty() ? FSwitch.Error
                                                                 : std::string("the stream could not be switched."),
                    true);
    FSwitch.State = 0;
    return ok;
}

bool TCustomPlayer::Paused() const
{
    // (asked by paints: never waits for the play thread)
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    return !is || is->paused;
}

TRect TCustomPlayer::DisplayRect()
{
    std::lock_guard<std::mutex> g(FDisplayRectLock);
    return FDisplayRect;
}

void TCustomPlayer::UpdateScreenPosition()
{
    {
        std::lock_guard<std::mutex> l(FStateLock);
        if (!FVideoState)
            return;
    }
    if (!FScreenHandle || !FTakeOver.Active())
        return;
    WINDOWPOS pos{};
    pos.hwnd = FScreenHandle;
    pos.flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    FTakeOver.SDLWndProc(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

TRect TCustomPlayer::DisplayToActualRect(const TRect& ADisplayRect)
{
    {
        std::lock_guard<std::mutex> l(FStateLock);
        if (!FVideoState)
            return TRect();
    }
    std::lock_guard<std::mutex> g(FDisplayRectLock);
    return DisplayToPictureRect(ADisplayRect, FDisplayRect, Fframe_width.load(), Fframe_height.load());
}

double TCustomPlayer::FrameDelay() const
{
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    return is && is->video_stream >= 0 ? is->frame_delay.load() : 0;
}

int TCustomPlayer::DroppedFrames() const
{
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    return is ? is->frame_drops_early + is->frame_drops_late : 0;
}

TBitmap* TCustomPlayer::CurrentFrame()
{
    int64_t pts;
    return CurrentFrame(pts);
}

TBitmap* TCustomPlayer::CurrentFrame(int64_t& APTS)
{
    APTS = -1;
    // The picture on screen is the play thread's, but it holds it only
    // briefly: the play thread is not waited for (it may be stuck in its
    // output). The file stays open meanwhile.
    std::lock_guard<std::mutex> l(FStateLock);
    TVideoState* is = FVideoState;
    TBitmap* bmp = FRGBConverter->Bitmap();
    if (!is || is->video_stream < 0) {
        bmp->SetSize(0, 0);
        return bmp;
    }
    std::lock_guard<std::mutex> s(is->shown_lock);
    if (!is->shown || !is->shown->data[0]) {
        // No picture shown yet: black at the video's size (the bitmap may
        // still hold a picture of the file played before).
        bmp->SetSize(is->video_w, is->video_h);
        if (bmp->Width() > 0 && bmp->Height() > 0) {
            bmp->Canvas()->Brush()->SetColor(clBlack);
            bmp->Canvas()->FillRect(TRect(0, 0, bmp->Width(), bmp->Height()));
        }
        return bmp;
    }
    TAVPicture pic;
    for (int i = 0; i < 3; ++i) {
        pic.data[i] = is->shown->data[i];
        pic.linesize[i] = is->shown->linesize[i];
    }
    if (!FRGBConverter->PictureToRGB(&pic, AVPixelFormat(is->shown->format), is->shown->width, is->shown->height,
                                     true)) {
        bmp->SetSize(0, 0);
        return bmp;
    }
    APTS = int64_t(std::llround(is->shown_pts * 1000000)) - is->StartTime;
    return FRGBConverter->Bitmap();
}

int TCustomPlayer::VideoHookBitsPixel() const { return FRGBConverter->BitsPixel(); }

void TCustomPlayer::SetVideoHookBitsPixel(int AValue)
{
    FRGBConverter->SetBitsPixel(AValue);
    FHookConverter->SetBitsPixel(AValue);
}

void TCustomPlayer::LogLine(TLogLevel ALevel, const std::string& AMsg)
{
    GetFFLogger()->LogQueued(AsSender(), FLifeSeen, ALevel, AMsg);
}

void TCustomPlayer::LogLine(TLogLevel ALevel, const char* AFormat, ...)
{
    va_list args;
    va_start(args, AFormat);
    std::string text = FormatVA(AFormat, args);
    va_end(args);
    LogLine(ALevel, text);
}

void TCustomPlayer::LogHookError(const char* AHook, const std::exception& AError)
{
    const auto* ex = dynamic_cast<const Exception*>(&AError);
    LogLine(llError,
                       std::string("Error occurs ") + AHook + ": " + (ex ? ex->Message() : std::string(AError.what())));
}

void TCustomPlayer::DoPictureHooks(AVFrame* AFrame, double APts, int64_t AStartTime)
{
    if (FEventsCut) return;
    bool video = FVideoHook && OnVideoHook, frame = FFrameHook && OnFrameHook;
    if (!video && !frame) return;
    // the filter's picture may share its data with the decoder's references
    if (ff::av_frame_make_writable(AFrame) < 0) return;
    int64_t pts = int64_t(std::llround(APts * 1000000)) - AStartTime;
    TAVPicture pic;
    for (int i = 0; i < 3; ++i) {
        pic.data[i] = AFrame->data[i];
        pic.linesize[i] = AFrame->linesize[i];
    }
    AVPixelFormat fmt = AVPixelFormat(AFrame->format);
    if (video) {
        TFormatConverter& conv = *FHookConverter;
        if (!conv.PictureToRGB(&pic, fmt, AFrame->width, AFrame->height, true)) {
            LogLine(llError, conv.LastErrMsg());
        } else {
            bool update = true;
            try {
                OnVideoHook(AsSender(), conv.Bitmap(), pts, update);
            } catch (const std::exception& e) {
                LogHookError("OnVideoHook", e);
                update = false;
            }
            if (update) {
                conv.BitmapToRGB();
                if (conv.RGBPictureRef() != &pic && !conv.RGBToPicture(&pic, fmt, AFrame->width, AFrame->height))
                    LogLine(llError, conv.LastErrMsg());
            }
        }
    }
    if (frame) {
        try {
            OnFrameHook(AsSender(), &pic, fmt, AFrame->width, AFrame->height, pts);
        } catch (const std::exception& e) {
            LogHookError("OnFrameHook", e);
        }
    }
}

// Runs in the play thread (and the video thread at the end of a file) after
// each refresh: the position event, the end of the file, the play time.
void TCustomPlayer::UpdatePosition()
{
    TVideoState* is = FVideoState;
    if (!is || is->IsImage2) return;
    // (read first: a seek asked for while the position is read makes it one
    // of the place before)
    const uint64_t seeksAsked = FSeeksAsked;
    // Once a seek is asked for, the place told is the place asked for until
    // a picture (or, without moving pictures, the sound) of it is played;
    // then its clock. No clock of an earlier seek is told, nor decides the
    // end or the play time, however long the landing takes.
    const TToldPlace told = told_place(is);
    if (!std::isfinite(told.Seconds)) return;  // (a byte seek's place is told once played)
    const bool moving = HasMovingVideo(is);
    int64_t pos = int64_t(std::llround(told.Seconds * 1000000)) - is->StartTime;
    if (told.Played && !moving && is->audio_st && is->AudioDuration > 0 &&
        pos >= is->AudioDuration && is->Duration > pos)
        pos = is->Duration;
    if (pos < 0) pos = 0;
    // once every picture and sample has been played the position is the end
    bool ended = false;
    if (told.Played) {
        if (moving)
            ended = is->ReachEOF && is->video_drained && is->pictq_size == 0;
        else if (is->audio_st)
            ended = is->ReachEOF;
        else  // a cover without sound lasts the file's length
            ended = is->Duration > 0 && pos >= is->Duration;
    }
    if (ended && !moving && is->Duration > 0) pos = is->Duration;
    if (is->Duration > 0 && pos >= is->Duration) pos = is->Duration;
    {
        // (a seek asked for meanwhile has set its own place)
        std::lock_guard<std::mutex> g(is->seek_lock);
        if (is->seek_serial != told.Serial) return;
        FCurrentPTS = pos;
    }
    // What counts as told is what was delivered; one queued counts too while
    // no later seek can drop it. The end is told once per end.
    const int64_t last = FLastQueuedStamp == seeksAsked ? FLastQueued.load() : FLastPTS.load();
    const bool endUntold = is->Duration > 0 && pos == is->Duration && last != pos;
    if (last == AV_NOPTS_VALUE || std::llabs(pos - last) > 10000 || endUntold) {
        if (!FEventsCut && OnPosition) {
            FLastQueued = pos;
            FLastQueuedStamp = seeksAsked;
            FPlayEvent.Push(pekPosition, pos, seeksAsked);
        } else {
            FLastPTS = pos;
        }
    }
    // the end is reported once per end of the input
    if (!is->IsDevice && !is->EventEOF && ended) {
        is->EventEOF = 1;
        SetState(psEnd);
    }
    int64_t playTime = FPlayTime;
    if (playTime != AV_NOPTS_VALUE && told.Played && !is->seek_req) {
        int64_t limit = Fstart_time != AV_NOPTS_VALUE ? Fstart_time + playTime : playTime;
        // The limit acts once its place is played: with moving pictures once
        // the picture at it (or past it) is on screen, not while the clock
        // runs on from the picture before it (a pause would take the place
        // told back to that picture).
        int64_t played = pos;
        if (moving && !ended)
            played = is->video_current_pts_drift == 0
                         ? -1
                         : int64_t(std::llround(is->video_current_pts * 1000000)) - is->StartTime;
        if (played >= limit) {
            auto rewind = [&] {
                if (Fstart_time != AV_NOPTS_VALUE)
                    StreamSeek(Fstart_time + is->StartTime, 0, 0);
                else
                    StreamSeek(is->StartTime, 0, AVSEEK_FLAG_ANY);
            };
            switch (FRepeatType.load()) {
            case rtStop: is->Request(&TVideoState::req_quit); break;
            case rtLoop: rewind(); break;
            case rtPause: ToggleStatePause(true); break;
            case rtRewind: ToggleStatePause(true); rewind(); break;
            case rtNone: break;
            }
        }
    }
}

namespace {

bool IsClass(HWND AWnd, const char* AClass)
{
    char name[64] = {};
    return GetClassName(AWnd, name, int(sizeof name)) > 0 && SameText(name, AClass);
}

// The first child of AParent of class AClass (and caption ATitle when given).
HWND ChildOfClass(HWND AParent, const char* AClass, const char* ATitle)
{
    for (HWND w = GetWindow(AParent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsClass(w, AClass))
            continue;
        if (!ATitle || GetWindowTextString(w) == ATitle)
            return w;
    }
    return nullptr;
}

BOOL FindFolderView(HWND AWnd, LPARAM AFound)
{
    if (!IsWindowVisible(AWnd))
        return 1;
    const HWND view = ChildOfClass(AWnd, "SHELLDLL_DefView", nullptr);
    const HWND list = view ? ChildOfClass(view, "SysListView32", "FolderView") : 0;
    if (!list)
        return 1;
    *reinterpret_cast<HWND*>(AFound) = list;
    return 0;
}

}  // namespace

HWND FindDesktopListView()
{
    if (const HWND progman = FindWindow("ProgMan", nullptr))
        if (const HWND child = GetWindow(progman, GW_CHILD))
            if (const HWND grandchild = GetWindow(child, GW_CHILD))
                return grandchild;
    HWND found = nullptr;
    EnumWindows(&FindFolderView, reinterpret_cast<LPARAM>(&found));
    return found;
}
