// The player through its SDL copy where SDL or the system says no: a sound
// device that offers 8-bit samples, threads that cannot be made (each of the
// ones an Open makes, in turn), and the desktop size SDL reports at Open.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SDLOutputTestSupport.h"
#include "SDLPlayerTestSupport.h"
#include "SDLTestSupport.h"
#include "ThreadRefusal.h"
#include "engine/PlayerDemoForm.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFLog.h"
#include "engine/player/FFPlay.h"
#include "engine/player/FFPlayState.h"
#include "platform/backend/Headless.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

class TSDLFaultLog {
public:
    TSDLFaultLog()
    {
        GetFFLogger()->SetTriggerEventInMainThread(false);
        FKeepLevel = GetFFLogger()->LogLevel();
        GetFFLogger()->SetLogLevel(llInfo);
        GetFFLogger()->SetOnLog(TLogEvent::Bind(static_cast<void*>(this), &Collect));
    }
    ~TSDLFaultLog()
    {
        GetFFLogger()->SetOnLog(nullptr);
        GetFFLogger()->SetLogLevel(FKeepLevel);
        GetFFLogger()->SetTriggerEventInMainThread(true);
    }
    bool Has(const std::string& AText)
    {
        std::lock_guard<std::mutex> g(FLock);
        for (const std::string& l : FLines)
            if (l.find(AText) != std::string::npos) return true;
        return false;
    }

private:
    static void Collect(void* AData, TObject*, Cardinal, TLogLevel, const std::string& AMsg)
    {
        auto* self = static_cast<TSDLFaultLog*>(AData);
        std::lock_guard<std::mutex> g(self->FLock);
        self->FLines.push_back(AMsg);
    }
    std::mutex FLock;
    std::vector<std::string> FLines;
    TLogLevel FKeepLevel;
};

class SDLPlayerFaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TPlayerSuiteClips::Begin(Folder, {{"tone.mp4", "-f lavfi -i color=c=white:s=160x120:r=25:d=2 -f lavfi -i "
                                                       "sine=f=440:r=44100:d=2 -c:v libx264 -preset ultrafast "
                                                       "-pix_fmt yuv420p -c:a aac -shortest"}});
    }
    static void TearDownTestSuite() { TPlayerSuiteClips::End(Folder); }
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_f0.so"));
        HeadlessReset();
        Form = new TForm(nullptr);
        Form->SetBounds(40, 30, 360, 300);
        Panel = new TPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(10, 10, 320, 240);
        Form->Show();
        Application->ProcessMessages();
        Player = std::make_unique<TDIRudidi>(nullptr);
        Player->SetTriggerEventInMainThread(false);
        ASSERT_TRUE(Player->LoadAVLib(""));
        ASSERT_TRUE(Player->LoadSDLLib(Dir.path(), "SDL_f0.so")) << Player->LastErrMsg();
    }
    void TearDown() override
    {
        gThreadsCounted = false;
        Player.reset();
        Form->Free();
        Application->ProcessMessages();
        HeadlessReset();
        unsetenv("SDL_AUDIODRIVER");
    }
    // Plays the clip into the panel until its white picture shows, and stops.
    void PlaysAndStops()
    {
        HWND panel = Panel->Handle();
        ASSERT_TRUE(Player->Open(Folder->file("tone.mp4"), panel, false)) << Player->LastErrMsg();
        EXPECT_TRUE(PumpUntil([&] { return NearGrey(HeadlessWindowPixel(panel, 160, 120), SDLWhite); }));
        Player->Stop(true);
        EXPECT_EQ(Player->PlayState(), psStop);
    }

    // How many threads a paused open of the clip makes (counted as
    // gCountOwnThreads says); 0 when it did not open.
    int ThreadsAnOpenMakes()
    {
        gThreadsMade = 0;
        gThreadToFail = 0;
        gThreadsCounted = true;
        const bool opened = Player->Open(Folder->file("tone.mp4"), Panel->Handle(), true);
        gThreadsCounted = false;
        EXPECT_TRUE(opened) << Player->LastErrMsg();
        const int made = opened ? gThreadsMade.load() : 0;
        Player->Stop(true);
        return made;
    }

    static inline std::unique_ptr<TempDir> Folder;
    TempDir Dir;
    TForm* Form = nullptr;
    TPanel* Panel = nullptr;
    std::unique_ptr<TDIRudidi> Player;
};

// SDL's own opening, asked for 8-bit samples instead of the 16-bit ones.
TSDLFunctions gRealSDL;
int OpenAudioOffering8Bit(SDL_AudioSpec* AWanted, SDL_AudioSpec* AObtained)
{
    AWanted->format = AUDIO_U8;
    return gRealSDL.SDL_OpenAudio(AWanted, AObtained);
}

TEST_F(SDLPlayerFaultsTest, ASoundDeviceOfferingAnotherFormatIsRefusedAndThePicturesPlay)
{
    TSDLFaultLog log;
    gRealSDL = Player->SDLFunctions();
    Player->FSDL.SDL_OpenAudio = &OpenAudioOffering8Bit;
    PlaysAndStops();
    EXPECT_TRUE(log.Has("SDL advised audio format 8 is not supported!"));
    Player->FSDL.SDL_OpenAudio = gRealSDL.SDL_OpenAudio;
}

TEST_F(SDLPlayerFaultsTest, EachThreadThatCannotBeMadeFailsTheOpenOrItsStreamAndThePlayerGoesOn)
{
    gTestThread = pthread_self();
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "threads the open makes" : "threads the player's threads make");
        gCountOwnThreads = own;
        const int made = ThreadsAnOpenMakes();
        // the read, event delivery and play threads; video decoding and more
        ASSERT_GE(made, own ? 3 : 1);
        int failedOpens = 0;
        for (int k = 1; k <= made; ++k) {
            SCOPED_TRACE(k);
            gThreadsMade = 0;
            gThreadToFail = k;
            gThreadsCounted = true;
            const bool opened = Player->Open(Folder->file("tone.mp4"), Panel->Handle(), true);
            gThreadsCounted = false;
            if (opened) {
                Player->Stop(true);
            } else {
                ++failedOpens;
                // one of the player's threads, or one SDL's start makes
                const std::string why = Player->LastErrMsg();
                EXPECT_TRUE(why == "SDL_CreateThread() failed." ||
                            (why.rfind("Could not initialize SDL", 0) == 0 &&
                             why.find("Not enough resources to create thread") != std::string::npos))
                    << why;
            }
            EXPECT_FALSE(Player->FLoading);
            EXPECT_EQ(Player->PlayState(), psStop);
            PlaysAndStops();
        }
        // Each of the open's own threads is needed; a stream's thread only
        // fails its stream.
        if (own) EXPECT_EQ(failedOpens, made);
    }
    gCountOwnThreads = true;
}

// A thread that cannot be made after the file has opened fails the open: the
// main thread closes the file and waits for the file's threads. The video
// thread meanwhile logs the frame-rate line with its first picture, the log
// delivered in the main thread: the line is queued, and the close does not
// wait for a main thread that waits for it.
TEST_F(SDLPlayerFaultsTest, AFailedOpenDoesNotWaitForALineTheVideoThreadLogs)
{
    TSDLFaultLog log;
    GetFFLogger()->SetTriggerEventInMainThread(true);
    gTestThread = pthread_self();
    gCountOwnThreads = true;
    // the threads an open makes itself: the last is the play thread
    const int made = ThreadsAnOpenMakes();
    ASSERT_GE(made, 3);
    // The open's handler holds the main thread until the video thread has
    // queued its first picture, that is, has logged its line.
    Player->SetForceFrameRate("30");
    struct THold : TObject {
        TDIRudidi* Player;
        bool Queued = false;
        void FileOpen(TObject*, const std::int64_t, int, int, int&, int&)
        {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < limit && !Queued) {
                Queued = Player->FVideoState && Player->FVideoState->pictq_size > 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    } hold;
    hold.Player = Player.get();
    Player->OnFileOpen = MakeEvent(&hold, &THold::FileOpen);
    // A hang fails the run instead of stalling it.
    std::mutex doneLock;
    std::condition_variable doneCond;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> l(doneLock);
        if (!doneCond.wait_for(l, std::chrono::seconds(30), [&] { return done; })) {
            std::fprintf(stderr, "a failed open waits for ever for its video thread\n");
            std::abort();
        }
    });
    gThreadsMade = 0;
    gThreadToFail = made;
    gThreadsCounted = true;
    const bool opened = Player->Open(Folder->file("tone.mp4"), Panel->Handle(), true);
    gThreadsCounted = false;
    {
        std::lock_guard<std::mutex> l(doneLock);
        done = true;
    }
    doneCond.notify_all();
    watchdog.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Player->LastErrMsg(), "SDL_CreateThread() failed.");
    EXPECT_TRUE(hold.Queued);
    // the line comes when the main thread serves its queue
    EXPECT_TRUE(PumpUntil([&] { return log.Has("Force stream 0 frame rate"); }));
    Player->OnFileOpen = nullptr;
    Player->SetForceFrameRate("");
    PlaysAndStops();
}

// SDL's video information as a display of 1600 x 900 reports it, or none.
SDL_VideoInfo gDesktopInfo;
const SDL_VideoInfo* DesktopInfo()
{
    gDesktopInfo = *gRealSDL.SDL_GetVideoInfo();
    gDesktopInfo.current_w = 1600;
    gDesktopInfo.current_h = 900;
    return &gDesktopInfo;
}
const SDL_VideoInfo* NoVideoInfo() { return nullptr; }

TEST_F(SDLPlayerFaultsTest, TheFullScreenSizeIsTheDesktopSizeSDLReportsAtOpen)
{
    gRealSDL = Player->SDLFunctions();
    Player->FSDL.SDL_GetVideoInfo = &NoVideoInfo;
    EXPECT_FALSE(Player->Open(Folder->file("tone.mp4"), Panel->Handle(), true));
    EXPECT_EQ(Player->LastErrMsg(), "SDL_GetVideoInfo() failed");
    EXPECT_FALSE(Player->FLoading);
    Player->FSDL.SDL_GetVideoInfo = &DesktopInfo;
    ASSERT_TRUE(Player->Open(Folder->file("tone.mp4"), Panel->Handle(), true)) << Player->LastErrMsg();
    EXPECT_EQ(Player->Ffs_screen_width, 1600);
    EXPECT_EQ(Player->Ffs_screen_height, 900);
    Player->Stop(true);
    Player->FSDL.SDL_GetVideoInfo = gRealSDL.SDL_GetVideoInfo;
    PlaysAndStops();
}

TEST_F(SDLPlayerFaultsTest, LibrariesLoadedWithSDLCountOnlyWithIt)
{
    TDIRudidi player(nullptr);
    // no SDL in the folder: the set does not count as loaded and Open says why
    EXPECT_FALSE(player.LoadAVLib(Dir.path() + "/none", true));
    EXPECT_FALSE(player.AVLibLoaded());
    EXPECT_FALSE(player.Open(Folder->file("tone.mp4"), Panel->Handle(), true));
    EXPECT_EQ(player.LastErrMsg(), "sdl not loaded.");
    ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_f1.so"));
    ASSERT_TRUE(player.LoadSDLLib(Dir.path(), "SDL_f1.so")) << player.LastErrMsg();
    EXPECT_TRUE(player.AVLibLoaded());
    ASSERT_TRUE(player.Open(Folder->file("tone.mp4"), Panel->Handle(), true)) << player.LastErrMsg();
    player.Stop(true);
    // unloading the set unloads SDL with it
    player.UnloadAVLib();
    EXPECT_FALSE(player.SDLLibLoaded());
    EXPECT_FALSE(player.AVLibLoaded());
}

}  // namespace
}  // namespace tarnello::test
