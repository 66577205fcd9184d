// The player playing through its own SDL copy into a panel of a form: into
// memory on the headless back-end (the panel paints SDL's surface) and into
// the panel's X child window on the x11 back-end; stopped and opened again;
// two players on two copies at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SDLOutputTestSupport.h"
#include "SDLPlayerTestSupport.h"
#include "SDLTestSupport.h"
#include "engine/PlayerDemoForm.h"
#include "engine/bindings/FFLoad.h"
#include "engine/player/FFPlay.h"
#include "engine/player/SDLVideoOutput.h"
#include "platform/backend/Headless.h"
#include "platform/backend/X11.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"
#include "support/TestSupport.h"
#include "support/X11ScreenReader.h"

namespace tarnello::test {
// The X error, I/O error and extension error handlers in place
// (SDLPlayerXHandlers.cpp: Xlib's names clash with the platform's).
std::array<void*, 3> XHandlers();
// A window of that name is on the X display.
bool XWindowNamedExists(const std::string& AName);

namespace {

class SDLPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // black with a white top left quarter, and the other way round
        std::vector<std::pair<std::string, std::string>> clips;
        for (const char* clip : {"black.mp4", "white.mp4"}) {
            bool black = clip[0] == 'b';
            clips.push_back({clip, std::string("-f lavfi -i color=c=") + (black ? "black" : "white") +
                                       ":s=160x120:r=25:d=3 -f lavfi -i sine=f=440:r=44100:d=3 -vf "
                                       "drawbox=x=0:y=0:w=80:h=60:color=" +
                                       (black ? "white" : "black") +
                                       ":t=fill -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"});
        }
        // a song with a blue PNG cover
        clips.push_back({"song.flac", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 -f lavfi -i "
                                      "color=c=0x2040E0:size=96x64:rate=25:duration=0.04 -map 0:a -map 1:v -c:a flac "
                                      "-c:v png -disposition:v attached_pic"});
        // a video stream without a single picture (every packet dropped)
        clips.push_back({"nopictures.mkv", "-f lavfi -i color=c=red:s=160x120:r=25:d=1 -f lavfi -i sine=d=1 "
                                           "-c:v mpeg4 -bsf:v noise=drop=1 -c:a aac"});
        // songs without a cover, 2 seconds each
        for (const auto& song : Songs) clips.push_back({song.File, song.Make});
        TPlayerSuiteClips::Begin(Folder, clips);
    }
    static void TearDownTestSuite() { TPlayerSuiteClips::End(Folder); }
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const char* name : {"SDL_p0.so", "SDL_p1.so"}) ASSERT_TRUE(CopySDLLibrary(Dir.path(), name));
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    // A form with two panels side by side.
    void MakeForm()
    {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 30, 700, 300);
        Form->SetCaption("SDL player");
        for (int i = 0; i < 2; ++i) {
            Panels[i] = new TPanel(Form);
            Panels[i]->SetParent(Form);
            Panels[i]->SetBevelOuter(bvNone);
            Panels[i]->SetBounds(10 + i * 340, 10, 320, 240);
        }
        Form->Show();
        Application->ProcessMessages();
    }
    void FreeForm()
    {
        Form->Free();
        Form = nullptr;
        Application->ProcessMessages();
    }
    std::unique_ptr<TDIRudidi> MakePlayer(const char* ACopy)
    {
        auto player = std::make_unique<TDIRudidi>(nullptr);
        player->SetTriggerEventInMainThread(false);
        EXPECT_TRUE(player->LoadAVLib(""));
        EXPECT_TRUE(player->LoadSDLLib(Dir.path(), ACopy)) << player->LastErrMsg();
        return player;
    }
    // Plays the clip paused into panel AIndex: the white quarter at the top
    // left (the other colour elsewhere), then plays on, stops, and opens again.
    void PlayIntoPanel(TDIRudidi& APlayer, int AIndex, const std::string& AClip,
                       const std::function<uint32_t(HWND, int, int)>& APixel)
    {
        HWND panel = Panels[AIndex]->Handle();
        const int box = AClip.find("black") != std::string::npos ? SDLWhite : SDLBlack;
        const int rest = box == SDLWhite ? SDLBlack : SDLWhite;
        ASSERT_TRUE(APlayer.Open(AClip, panel, true)) << APlayer.LastErrMsg();
        ASSERT_TRUE(PumpUntil([&] { return NearGrey(APixel(panel, 80, 60), box) && NearGrey(APixel(panel, 240, 180), rest); }))
            << std::hex << APixel(panel, 80, 60) << " " << APixel(panel, 240, 180);
    }
    // The second panel goes while the player draws into it (on the X display
    // with the X child SDL draws into): playback ends quietly.
    void DestroyPanelMidPlay(TDIRudidi& APlayer)
    {
        ASSERT_TRUE(APlayer.Open(Folder->file("black.mp4"), Panels[1]->Handle(), false)) << APlayer.LastErrMsg();
        ASSERT_TRUE(PumpUntil([&] { return APlayer.CurrentPTS() > 100000; }));
        Panels[1]->Free();
        Panels[1] = nullptr;
        Application->ProcessMessages();
        APlayer.Stop(true);
        EXPECT_EQ(APlayer.PlayState(), psStop);
    }
    static std::string VideoDriverOf(TDIRudidi& APlayer)
    {
        char buf[32] = {};
        return APlayer.SDLFunctions().SDL_VideoDriverName(buf, sizeof buf) ? buf : "";
    }

    // Some of the panel (every fourth pixel each way) is not black.
    static bool PanelDrawnOn(HWND APanel)
    {
        for (int y = 0; y < 240; y += 4)
            for (int x = 0; x < 320; x += 4)
                if (!NearGrey(HeadlessWindowPixel(APanel, x, y), SDLBlack, 24)) return true;
        return false;
    }

    struct TSong {
        const char* File;
        std::string Make;  // the ffmpeg tool's arguments
    };
    static inline const TSong Songs[] = {
        {"song.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:a libmp3lame"},
        {"song.ogg", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:a libvorbis"},
        {"song2.flac", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:a flac"},
        {"song.ac3", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -af "
                     "'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a ac3"},
    };

    static inline std::unique_ptr<TempDir> Folder;
    TempDir Dir;
    TForm* Form = nullptr;
    TPanel* Panels[2] = {};
};

TEST_F(SDLPlayerTest, PlaysIntoAPanelInMemoryStopsAndOpensAgain)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    HWND panel = Panels[0]->Handle();
    LONG_PTR ownProc = GetWindowLongPtr(panel, GWLP_WNDPROC);
    PlayIntoPanel(*player, 0, Folder->file("black.mp4"), HeadlessWindowPixel);
    EXPECT_EQ(VideoDriverOf(*player), "dummy");
    EXPECT_TRUE(player->Paused());
    SaveWindowShot(Form->Handle(), ShotPath("sdl-player-headless.png"));
    // closing the panel while the player has it does nothing
    SendMessage(panel, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(panel));

    player->Resume();
    ASSERT_TRUE(PumpUntil([&] { return player->CurrentPTS() > 200000; }));
    player->Stop(true);
    EXPECT_EQ(player->PlayState(), psStop);
    EXPECT_EQ(GetWindowLongPtr(panel, GWLP_WNDPROC), ownProc);
    // and again, the other clip
    PlayIntoPanel(*player, 0, Folder->file("white.mp4"), HeadlessWindowPixel);
    player->Stop(true);
    player.reset();
    FreeForm();
    HeadlessReset();
}

// A song with its cover through the player's own SDL copy: the paused open
// shows the cover and reports its pause, a waited seek lands where asked,
// and the sound moves the position on from there.
TEST_F(SDLPlayerTest, ASongsCoverShowsAndTheSoundMovesThePosition)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    std::atomic<int> pauses{0};
    struct TStates : TObject {
        std::atomic<int>* Pauses;
        void State(TObject*, TPlayState S) { *Pauses += S == psPause; }
    } states;
    states.Pauses = &pauses;
    player->OnState = MakeEvent(&states, &TStates::State);
    HWND panel = Panels[0]->Handle();
    const auto blue = [&] {
        const uint32_t c = HeadlessWindowPixel(panel, 160, 120);
        return int(c & 0xFF) > int(c >> 16 & 0xFF) + 100;
    };
    ASSERT_TRUE(player->Open(Folder->file("song.flac"), panel, true)) << player->LastErrMsg();
    EXPECT_TRUE(PumpUntil([&] { return pauses == 1 && blue(); }, std::chrono::seconds(5)))
        << std::hex << HeadlessWindowPixel(panel, 160, 120);
    const int64_t target = 15000000;
    player->Seek(target, TSeekFlags{}, true);
    EXPECT_FALSE(player->Seeking());
    EXPECT_TRUE(PumpUntil([&] { return std::llabs(player->CurrentPTS() - target) < 200000; }, std::chrono::seconds(3)))
        << player->CurrentPTS();
    EXPECT_TRUE(player->Paused());
    player->Resume();
    EXPECT_TRUE(PumpUntil([&] { return player->CurrentPTS() > target + 500000; }, std::chrono::seconds(10)))
        << player->CurrentPTS();
    EXPECT_TRUE(blue());
    player->OnState = nullptr;
    player->Stop(true);
    player.reset();
    FreeForm();
    HeadlessReset();
}

// Through the player's own SDL copy, a Pause right after a seek that was
// not waited for: the player holds at the place asked for, with its picture
// on screen, and plays on from there.
// Songs without a cover play through the dummy sound driver in each of the
// player's display modes: the spectrum (a song's first), the empty picture
// area, the waves. The sound moves the position on in each, and the waves
// and the spectrum are drawn into the panel.
TEST_F(SDLPlayerTest, SongsPlayInEachDisplayMode)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    HWND panel = Panels[0]->Handle();
    for (const TSong& song : Songs) {
        SCOPED_TRACE(song.File);
        ASSERT_TRUE(player->Open(Folder->file(song.File), panel, false)) << player->LastErrMsg();
        struct TMode {
            const char* Name;
            bool Drawn;
        };
        const TMode modes[] = {{"spectrum", true}, {"no pictures", false}, {"waves", true}};
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(modes[m].Name);
            if (m > 0) player->ToggleAudioDisplay();
            const int64_t until = 500000 * (m + 1);
            EXPECT_TRUE(PumpUntil([&] { return player->CurrentPTS() > until && (!modes[m].Drawn || PanelDrawnOn(panel)); },
                                  std::chrono::seconds(10)))
                << player->CurrentPTS();
        }
        player->Stop(true);
        EXPECT_EQ(player->PlayState(), psStop);
    }
    player.reset();
    FreeForm();
    HeadlessReset();
}

// Without a sound output (a sound driver that cannot be opened): a song,
// with a cover or without, does not open, and says plainly why; a video
// plays its pictures.
TEST_F(SDLPlayerTest, WithoutASoundOutputASongSaysSoAndAVideoPlaysItsPictures)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    for (const char* song : {"song.mp3", "song.ac3", "song.flac"}) {
        SCOPED_TRACE(song);
        EXPECT_FALSE(player->Open(Folder->file(song), Panels[0]->Handle(), false));
        EXPECT_TRUE(player->NoSoundOutput());
        EXPECT_EQ(player->LastErrMsg(), Folder->file(song) + ": no sound output could be opened.");
        EXPECT_EQ(player->PlayState(), psStop);
    }
    PlayIntoPanel(*player, 0, Folder->file("black.mp4"), HeadlessWindowPixel);
    EXPECT_FALSE(player->NoSoundOutput());
    player->Resume();
    EXPECT_TRUE(PumpUntil([&] { return player->CurrentPTS() > 500000; })) << player->CurrentPTS();
    player->Stop(true);
    // a file that cannot be played is still a fault of its own
    EXPECT_FALSE(player->Open(Folder->file("no-such-file.mp3"), Panels[0]->Handle(), false));
    EXPECT_FALSE(player->NoSoundOutput());
    player.reset();
    FreeForm();
    HeadlessReset();
}

TEST_F(SDLPlayerTest, APauseRightAfterASeekHoldsAtTheNewPlace)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    ASSERT_TRUE(player->Open(Folder->file("black.mp4"), Panels[0]->Handle(), false)) << player->LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return player->CurrentPTS() > 200000; }));
    const int64_t target = 2000000;
    const auto asked = std::chrono::steady_clock::now();
    player->Seek(target, TSeekFlags{}, false);
    ASSERT_TRUE(player->Pause());
    // (a seek that arrives within the Pause's wait for it plays on until the
    // pause takes: the place held is at most that long after the one asked for)
    const int64_t pausedAfter =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(PumpUntil([&] { return !player->Seeking(); }, std::chrono::seconds(10)));
    // (the pictures queued when the pause came are still shown as they fall
    // due: up to three pictures after the place; 300 ms without a new one
    // and they are through)
    int64_t pts = -1, last = -2;
    auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpUntil([&] {
        player->CurrentFrame(pts);
        if (pts != last) {
            last = pts;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300);
    }, std::chrono::seconds(10)));
    EXPECT_GE(pts, target - 40000);
    EXPECT_LE(pts, target + 120000 + pausedAfter) << "paused " << pausedAfter << " us after the seek";
    EXPECT_LT(std::llabs(player->CurrentPTS() - pts), 50000) << player->CurrentPTS() << " with " << pts;
    const int64_t held = player->CurrentPTS();
    EXPECT_FALSE(PumpUntil([&] { return std::llabs(player->CurrentPTS() - held) > 50000; }, std::chrono::seconds(1)))
        << player->CurrentPTS() << " after " << held;
    EXPECT_TRUE(player->Paused());
    ASSERT_TRUE(player->Resume());
    EXPECT_TRUE(PumpUntil([&] { return player->CurrentPTS() > target + 300000; }, std::chrono::seconds(10)))
        << player->CurrentPTS();
    EXPECT_LT(player->CurrentPTS(), target + 2000000);
    player->Stop(true);
    player.reset();
    FreeForm();
    HeadlessReset();
}

// A file paused right after it opens, before its first picture, with its
// sound playing (the dummy sound driver): by each way of pausing, the first
// picture still comes on screen and is the current frame (what a snapshot
// saves), and the player holds there.
TEST_F(SDLPlayerTest, APauseBeforeTheFirstPictureStillShowsIt)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    HWND panel = Panels[0]->Handle();
    const struct {
        const char* Way;
        std::function<bool(TDIRudidi&)> Pause;
    } ways[] = {
        {"Pause", [](TDIRudidi& P) { return P.Pause(); }},
        {"TogglePause", [](TDIRudidi& P) { return P.TogglePause(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        ASSERT_TRUE(player->Open(Folder->file("black.mp4"), panel, false)) << player->LastErrMsg();
        ASSERT_TRUE(way.Pause(*player));
        int64_t pts = -1;
        EXPECT_TRUE(PumpUntil([&] {
            player->CurrentFrame(pts);
            return pts >= 0 && NearGrey(HeadlessWindowPixel(panel, 80, 60), SDLWhite) &&
                   NearGrey(HeadlessWindowPixel(panel, 240, 180), SDLBlack);
        })) << "shown " << pts << ", " << std::hex << HeadlessWindowPixel(panel, 80, 60);
        EXPECT_LT(pts, 200000);
        EXPECT_TRUE(player->Paused());
        TBitmap* frame = player->CurrentFrame(pts);
        EXPECT_EQ(frame->Width(), 160);
        player->Stop(true);
    }
    player.reset();
    FreeForm();
    HeadlessReset();
}

// Before a file's first picture is shown, the current frame (what a snapshot
// saves) is black at the video's size, never the picture of the file played
// before it.
TEST_F(SDLPlayerTest, TheCurrentFrameBeforeAnyPictureIsBlack)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    PlayIntoPanel(*player, 0, Folder->file("white.mp4"), HeadlessWindowPixel);
    int64_t pts = -1;
    EXPECT_EQ(player->CurrentFrame(pts)->Canvas()->Pixels(120, 90), clWhite);
    player->Stop(true);
    ASSERT_TRUE(player->Open(Folder->file("nopictures.mkv"), Panels[0]->Handle(), true)) << player->LastErrMsg();
    TBitmap* frame = player->CurrentFrame(pts);
    EXPECT_EQ(pts, -1);
    ASSERT_EQ(frame->Width(), 160);
    ASSERT_EQ(frame->Height(), 120);
    for (const auto& [x, y] : {std::pair{0, 0}, {40, 30}, {120, 90}, {159, 119}})
        EXPECT_EQ(frame->Canvas()->Pixels(x, y), clBlack) << x << "," << y;
    player->Stop(true);
    player.reset();
    FreeForm();
    HeadlessReset();
}

// A player opened with a sound driver of its own leaves the process's
// choice as it was: a later player plays with the process's driver.
TEST_F(SDLPlayerTest, ASoundDriverAskedForIsNotALaterPlayersDriver)
{
    HeadlessReset();
    MakeForm();
    auto first = MakePlayer("SDL_p0.so");
    first->SetAudioDriver(adWaveOut);
    // (ALSA may be missing here: the open may fail, the variable is the point)
    if (first->Open(Folder->file("black.mp4"), Panels[0]->Handle(), true)) first->Stop(true);
    EXPECT_STREQ(getenv("SDL_AUDIODRIVER"), "dummy");
    first.reset();
    auto second = MakePlayer("SDL_p1.so");
    PlayIntoPanel(*second, 1, Folder->file("white.mp4"), HeadlessWindowPixel);
    char driver[32] = {};
    ASSERT_NE(second->SDLFunctions().SDL_AudioDriverName(driver, sizeof driver), nullptr);
    EXPECT_STREQ(driver, "dummy");
    second->Stop(true);
    second.reset();
    FreeForm();
    HeadlessReset();
}

TEST_F(SDLPlayerTest, TwoPlayersOnTwoCopiesAtOnce)
{
    HeadlessReset();
    MakeForm();
    auto first = MakePlayer("SDL_p0.so");
    auto second = MakePlayer("SDL_p1.so");
    PlayIntoPanel(*first, 0, Folder->file("black.mp4"), HeadlessWindowPixel);
    PlayIntoPanel(*second, 1, Folder->file("white.mp4"), HeadlessWindowPixel);
    // the first shows its picture still
    EXPECT_TRUE(NearGrey(HeadlessWindowPixel(Panels[0]->Handle(), 80, 60), SDLWhite));
    first->Resume();
    second->Resume();
    ASSERT_TRUE(PumpUntil([&] { return first->CurrentPTS() > 200000 && second->CurrentPTS() > 200000; }));
    SaveWindowShot(Form->Handle(), ShotPath("sdl-player-two.png"));
    first->Stop(true);
    second->Stop(true);
    first.reset();
    second.reset();
    FreeForm();
    HeadlessReset();
}

TEST_F(SDLPlayerTest, OpenErrors)
{
    HeadlessReset();
    MakeForm();
    TDIRudidi player(nullptr);
    ASSERT_TRUE(player.LoadAVLib(""));
    // a copy another player holds is refused and leaves this player without SDL
    auto holder = MakePlayer("SDL_p0.so");
    EXPECT_FALSE(player.LoadSDLLib(Dir.path(), "SDL_p0.so"));
    EXPECT_NE(player.LastErrMsg().find("alreay loaded in another instance."), std::string::npos) << player.LastErrMsg();
    EXPECT_FALSE(player.SDLLibLoaded());
    EXPECT_EQ(player.SDLFunctions().SDL_Init, nullptr);
    holder.reset();

    ASSERT_TRUE(player.LoadSDLLib(Dir.path(), "SDL_p0.so")) << player.LastErrMsg();
    HWND dead = Panels[1]->Handle();
    Panels[1]->Free();
    Application->ProcessMessages();
    EXPECT_FALSE(player.Open(Folder->file("black.mp4"), dead, false));
    EXPECT_EQ(player.LastErrMsg(),
              "Could not initialize SDL with ScreenHandle(" + std::to_string(unsigned(uintptr_t(dead))) + "): no such window");
    EXPECT_EQ(getenv("SDL_WINDOWID"), nullptr);
    // a file that cannot be opened: SDL is shut down again and a later Open works
    EXPECT_FALSE(player.Open(Dir.file("missing.mp4"), Panels[0]->Handle(), false));
    PlayIntoPanel(player, 0, Folder->file("black.mp4"), HeadlessWindowPixel);
    player.UnloadSDLLib();
    EXPECT_FALSE(player.SDLLibLoaded());
    EXPECT_EQ(player.PlayState(), psStop);
    FreeForm();
    HeadlessReset();
}

TEST_F(SDLPlayerTest, QuickTurnsAndAPanelDestroyedMidPlay)
{
    HeadlessReset();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    // Open, Open, Stop in quick turns
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(player->Open(Folder->file(i % 2 ? "white.mp4" : "black.mp4"), Panels[0]->Handle(), i == 1))
            << player->LastErrMsg();
    }
    player->Stop(true);
    EXPECT_EQ(player->PlayState(), psStop);
    DestroyPanelMidPlay(*player);
    PlayIntoPanel(*player, 0, Folder->file("white.mp4"), HeadlessWindowPixel);
    player.reset();
    FreeForm();
    HeadlessReset();
}

TEST_F(SDLPlayerTest, PlaysIntoAPanelOnTheXDisplay)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    TX11BackendScope xDisplay;
    ASSERT_TRUE(xDisplay.Ok()) << xDisplay.Error();
    {
        MakeForm();
        X11ScreenReader screen;
        ASSERT_TRUE(screen.Ok());
        auto pixel = [&](HWND APanel, int X, int Y) { return X11WindowPixel(screen, APanel, X, Y); };
        const int errorsBefore = X11ErrorCount();
        const auto handlers = XHandlers();
        auto player = MakePlayer("SDL_p0.so");
        player->SetVideoDriver(vdGDI);
        PlayIntoPanel(*player, 0, Folder->file("black.mp4"), pixel);
        EXPECT_EQ(VideoDriverOf(*player), "x11");
        // SDL's X handlers would outlive the library copy: the program's are back
        EXPECT_EQ(XHandlers(), handlers);
        SaveX11WindowShot(screen, Form->Handle(), ShotPath("sdl-player-x11.png"));
        player->Resume();
        ASSERT_TRUE(PumpUntil([&] { return player->CurrentPTS() > 200000; }));
        player->Stop(true);
        EXPECT_EQ(X11ErrorCount(), errorsBefore);
        EXPECT_EQ(XHandlers(), handlers);
        PlayIntoPanel(*player, 0, Folder->file("white.mp4"), pixel);
        player->Stop(true);
        EXPECT_EQ(X11ErrorCount(), errorsBefore);
        // X errors are only logged; the player opens again
        DestroyPanelMidPlay(*player);
        PlayIntoPanel(*player, 0, Folder->file("black.mp4"), pixel);
        player->Stop(true);
        // without a window to draw into SDL opens one of its own, named after the player
        ASSERT_TRUE(player->Open(Folder->file("black.mp4"), 0, false)) << player->LastErrMsg();
        EXPECT_TRUE(PumpUntil([&] { return XWindowNamedExists("DIRudidi"); }));
        player->Stop(true);
        // full screen: SDL cannot go full screen inside the panel, so it
        // opens a full-screen window of its own at the desktop's size
        player->set_is_full_screen(true);
        ASSERT_TRUE(player->Open(Folder->file("black.mp4"), Panels[0]->Handle(), false)) << player->LastErrMsg();
        EXPECT_EQ(player->Ffs_screen_width, 1280);
        EXPECT_EQ(player->Ffs_screen_height, 1024);
        ASSERT_TRUE(PumpUntil([&] {
            SDL_Surface* s = player->FSDLVideo ? player->FSDLVideo->Surface() : nullptr;
            return s && s->w == 1280 && s->h == 1024 && (s->flags & SDL_FULLSCREEN);
        }));
        EXPECT_TRUE(XWindowNamedExists("DIRudidi"));
        player->Stop(true);
        player->set_is_full_screen(false);
        player.reset();
        FreeForm();
    }
}

// SDL's overlay calls, made to block once asked to until let go (an X
// server that does not answer).
struct TBlockingOverlay {
    static inline decltype(&::SDL_DisplayYUVOverlay) Show = nullptr;
    static inline std::mutex Lock;
    static inline std::condition_variable Cond;
    static inline bool Block = false;
    static inline std::atomic<bool> Blocked{false};
    static inline std::atomic<int> Count{0};
    static int Display(SDL_Overlay* AOverlay, SDL_Rect* ARect)
    {
        {
            std::unique_lock<std::mutex> l(Lock);
            if (Block) {
                Blocked = true;
                Cond.wait(l, [] { return !Block; });
            }
        }
        ++Count;
        return Show(AOverlay, ARect);
    }
    static void Set(bool ABlock)
    {
        {
            std::lock_guard<std::mutex> l(Lock);
            Block = ABlock;
        }
        Cond.notify_all();
    }
};

// The panel SDL draws into is resized and painted while the play thread is
// stuck in SDL: the window's procedure (the player's in front of it) never
// waits for the play thread.
TEST_F(SDLPlayerTest, ThePanelResizesAndPaintsWhileSDLBlocks)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    TX11BackendScope xDisplay;
    ASSERT_TRUE(xDisplay.Ok()) << xDisplay.Error();
    MakeForm();
    auto player = MakePlayer("SDL_p0.so");
    player->SetVideoDriver(vdGDI);
    TBlockingOverlay::Show = player->FSDL.SDL_DisplayYUVOverlay;
    player->FSDL.SDL_DisplayYUVOverlay = &TBlockingOverlay::Display;
    HWND panel = Panels[0]->Handle();
    ASSERT_TRUE(player->Open(Folder->file("black.mp4"), panel, false)) << player->LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return TBlockingOverlay::Count > 3; }));
    TBlockingOverlay::Set(true);
    ASSERT_TRUE(PumpUntil([&] { return TBlockingOverlay::Blocked.load(); }));
    // a wait for the play thread would end only when SDL does: after 5 s,
    // or as soon as the acts are over
    std::promise<void> actsOver;
    std::thread watchdog([over = actsOver.get_future()] {
        over.wait_for(std::chrono::seconds(5));
        TBlockingOverlay::Set(false);
    });
    const struct {
        const char* What;
        std::function<void()> Act;
    } acts[] = {
        {"paint", [&] {
             InvalidateRect(panel, nullptr, true);
             UpdateWindow(panel);
         }},
        {"resize", [&] { Panels[0]->SetBounds(10, 10, 300, 200); }},
        {"messages", [&] { Application->ProcessMessages(); }},
    };
    for (const auto& a : acts) {
        SCOPED_TRACE(a.What);
        const auto start = std::chrono::steady_clock::now();
        a.Act();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    }
    EXPECT_TRUE(TBlockingOverlay::Blocked.load());
    TBlockingOverlay::Set(false);
    actsOver.set_value();
    watchdog.join();
    // the new size is laid out once SDL comes back
    EXPECT_TRUE(PumpUntil([&] {
        SDL_Surface* s = player->FSDLVideo ? player->FSDLVideo->Surface() : nullptr;
        return s && s->w == 300 && s->h == 200;
    }));
    player->Stop(true);
    EXPECT_EQ(player->PlayState(), psStop);
    player.reset();
    FreeForm();
}

}  // namespace
}  // namespace tarnello::test
