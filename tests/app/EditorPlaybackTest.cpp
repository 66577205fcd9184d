// The trim and edit windows with the engine's players on a clip the ffmpeg
// tool makes (lavfi): both windows open the item and play it, the edit
// window's output preview shows only the crop box, under a flip the part the
// source preview marks, as the conversion keeps it; pictures of both windows
// on the memory screen and, when a display is there, on X
// (trim-playing*.png, edit-playing*.png, edit-flip-crop-text*.png in the
// test folder).
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreviewPanel.h"
#include "app/core/TaskBuilder.h"
#include "app/core/TimeText.h"
#include "app/core/Translation.h"
#include "engine/encoder/FFEncode.h"
#include "engine/bindings/FFLoad.h"
#include "platform/backend/Headless.h"
#include "platform/backend/X11.h"
#include "platform/gui/ExtCtrls.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinTrackBars.h"
#include "skin/core/SkinData.h"
#include "support/FormScreenSupport.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include "AppTestSupport.h"
#include "ConversionTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <thread>

namespace {

std::string Clip()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-clip.mp4";
        // Test programs run side by side: each makes its own copy and moves
        // it into place whole, so no one opens a half-written clip.
        const std::string part = file + "." + std::to_string(::getpid()) + ".mp4";
        if (!tarnello::test::MakeClip(part, "-f lavfi -i testsrc2=s=320x240:r=25:d=6 -f lavfi -i sine=f=440:d=6 "
                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"))
            return std::string();
        return std::rename(part.c_str(), file.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

// A still picture of one second, light yellow above and light blue below
// (320 x 240): a flip shows, and black text stands out on both.
std::string HalvesClip()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-halves.mp4";
        const std::string part = file + "." + std::to_string(::getpid()) + ".mp4";
        if (!tarnello::test::MakeClip(part, "-f lavfi -i color=c=0xE0E0A0:s=320x240:r=25:d=1,drawbox=y=120:w=320:"
                                            "h=120:color=0x80A0E0:t=fill -c:v libx264 -preset ultrafast "
                                            "-pix_fmt yuv420p"))
            return std::string();
        return std::rename(part.c_str(), file.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

// A still picture of one second, 640 x 480, whose colour tells where a
// pixel comes from: red rises with x (40 + 200 x / 640), green with y
// (40 + 200 y / 480), blue stays 200. Never dark, so black text stands out.
std::string GradientClip()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-gradient.mp4";
        const std::string part = file + "." + std::to_string(::getpid()) + ".mp4";
        if (!tarnello::test::MakeClip(part, "-f lavfi -i nullsrc=s=640x480:r=25:d=1,format=gbrp,"
                                            "geq=r='40+X*200/640':g='40+Y*200/480':b=200 "
                                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"))
            return std::string();
        return std::rename(part.c_str(), file.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

// A 24 x 24 magenta watermark.
std::string MagentaMark()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-magenta.png";
        const std::string part = file + "." + std::to_string(::getpid()) + ".png";
        if (!tarnello::test::MakeClip(part, "-f lavfi -i color=c=0xFF00FF:s=24x24 -frames:v 1") ||
            std::rename(part.c_str(), file.c_str()) != 0)
            return std::string();
        return file;
    }();
    return path;
}

// A sound output for the songs while it lives: the sound library's null
// device, which takes the sound at its pace (a song, with a cover or not,
// does not play where no sound output opens).
class TNullSoundDevice {
public:
    TNullSoundDevice()
    {
        if (const char* v = std::getenv("AUDIODEV")) {
            FHad = true;
            FOld = v;
        }
        setenv("AUDIODEV", "null", 1);
    }
    ~TNullSoundDevice()
    {
        if (FHad)
            setenv("AUDIODEV", FOld.c_str(), 1);
        else
            unsetenv("AUDIODEV");
    }
    TNullSoundDevice(const TNullSoundDevice&) = delete;
    TNullSoundDevice& operator=(const TNullSoundDevice&) = delete;

private:
    bool FHad = false;
    std::string FOld;
};

// Songs of 20 s with a blue cover (an attached picture): an MP3 with a
// JPEG cover and a FLAC with a PNG one.
std::vector<std::string> CoverSongs()
{
    static const std::vector<std::string> songs = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        std::vector<std::string> made;
        for (const char* kind : {"mp3", "flac"}) {
            const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-song." + kind;
            const std::string part = file + "." + std::to_string(::getpid()) + "." + kind;
            const std::string codecs =
                std::string(kind) == "mp3" ? "-c:a libmp3lame -c:v mjpeg" : "-c:a flac -c:v png";
            if (!tarnello::test::MakeClip(part, "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
                                                "-f lavfi -i color=c=0x2040E0:size=96x64:rate=25:duration=0.04 "
                                                "-map 0:a -map 1:v " + codecs + " -disposition:v attached_pic") ||
                std::rename(part.c_str(), file.c_str()) != 0)
                return std::vector<std::string>();
            made.push_back(file);
        }
        return made;
    }();
    return songs;
}

// Serves messages until Cond holds or the time passed.
bool Until(const std::function<bool()>& Cond, std::chrono::milliseconds Limit = std::chrono::seconds(20))
{
    const auto limit = std::chrono::steady_clock::now() + Limit;
    while (!Cond()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        Application->ProcessMessages();
        HeadlessProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Application->ProcessMessages();
    return true;
}

// The engine's player taken as holding its SDL library: with a panel the
// player draws and plays without one, into pictures the tests read.
struct TPlayerWithoutSDL : TWindowPlayerOf {
    using TWindowPlayerOf::TWindowPlayerOf;
    bool SDLLibLoaded() const override { return true; }
    // the last place the window asked for
    void Seek(std::int64_t APosition, bool AWait) override
    {
        LastSeek = APosition;
        TWindowPlayerOf::Seek(APosition, AWait);
    }
    std::int64_t LastSeek = -1;
};

class EditorPlayback : public ::testing::TestWithParam<bool> {
protected:
    // The suite holds the libraries: a player that let them go as it ends
    // would leave its picture converters' buffers unfreed.
    static void SetUpTestSuite() { FFLoader().Load(PlayerLibraries); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    void SetUp() override
    {
        if (GetParam()) {
            if (!X11.Ok())
                GTEST_SKIP() << "no X display";
            X11.Select();
        } else
            HeadlessReset();
        ASSERT_FALSE(Clip().empty());
        ResetApplicationData();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        App().SkinFolder = tarnello::test::BuildFolder() + "/skin-new";
        TMediaFile item;
        item.Source = Clip();
        item.DestinationTitle = "clip";
        item.TimeStart = 1000000;
        item.TimeEnd = 4000000;
        item.CropLeft = 40;
        item.CropRight = 40;
        item.CropTop = 30;
        item.CropBottom = 30;
        App().MediaFiles.push_back(std::move(item));
        Skin = std::make_unique<TspSkinData>(nullptr);
        ASSERT_TRUE(Skin->LoadFromFile(App().SkinFolder + "/skin.ini"));
    }
    void TearDown() override
    {
        for (TForm** f : {reinterpret_cast<TForm**>(&ClipForm), reinterpret_cast<TForm**>(&CropForm)})
            if (*f) {
                (*f)->Free();
                *f = nullptr;
            }
        Skin.reset();
        Application->ProcessMessages();
        ResetApplicationData();
        if (GetParam())
            X11.Release();
        else
            HeadlessReset();
    }
    template <class F>
    void Prepare(F*& Form)
    {
        Application->CreateForm(Form);
        AssignSkinData(Form, Skin.get());
        Form->SelectedRow = [] { return 1; };
        Form->ReportError = [this](const std::string& m, const std::string& mark) { Reports.push_back(mark + " " + m); };
        Form->ShowMessage = [this](const std::string& m) { Reports.push_back(m); };
        Form->PrimaryButtonDown = [] { return false; };
        Form->SetBounds(20, 20, Form->Width(), Form->Height());
    }
    // The edit window with both its players.
    void PrepareCropForm()
    {
        Prepare(CropForm);
        Players.push_back(std::make_unique<TPlayerWithoutSDL>(CropForm->DIRudidi1.get()));
        CropForm->Player1 = Players.back().get();
        Players.push_back(std::make_unique<TPlayerWithoutSDL>(CropForm->DIRudidi2.get()));
        CropForm->Player2 = Players.back().get();
    }
    // The red, green and blue of a screen pixel.
    std::array<int, 3> ScreenRgb(TPoint p)
    {
        if (GetParam()) {
            const std::uint32_t px = X11.Peer().RootPixel(p.x, p.y);
            return std::array<int, 3>{int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
        }
        const COLORREF px = HeadlessBackend().Pixel(p.x, p.y);
        return std::array<int, 3>{int(px & 0xFF), int(px >> 8 & 0xFF), int(px >> 16 & 0xFF)};
    }
    void Shot(TForm* Form, const std::string& Name)
    {
        const TRect r = Form->BoundsRect();
        if (GetParam()) {
            X11.Settle(300);
            EXPECT_TRUE(X11.SaveArea(r.left, r.top, r.Width(), r.Height(), Name + "-x11.png"));
        } else {
            HeadlessBackend().BringUpToDate();
            EXPECT_TRUE(tarnello::test::SaveScreenArea(r.left, r.top, r.Width(), r.Height(), Name + ".png"));
        }
    }

    // The trim window playing the item, then paused.
    void ShowTheTrimWindowPaused()
    {
        Prepare(ClipForm);
        ClipForm->PrimaryButtonDown = IsPrimaryMouseButtonDown;
        Players.push_back(std::make_unique<TPlayerWithoutSDL>(ClipForm->DIRudidi2.get()));
        ClipForm->Player = Players.back().get();
        ClipForm->Show();
        ASSERT_TRUE(Until([] { return ClipForm->LastPosition > 500000; })) << ClipForm->LastPosition;
        ClipForm->PauseButtonClick(nullptr);
        ASSERT_TRUE(Until([] { return ClipForm->DIRudidi2->Paused(); }));
        // The position the player reported last before pausing may still be
        // on its way and move the thumb: a drag starts where the thumb rests.
        Until([] { return false; }, std::chrono::milliseconds(300));
    }
    // The trim window's thumb dragged with the pointer to AX of its bar;
    // on X it waits until the position has passed AAtLeast (a negative one:
    // only until the window has taken the drop).
    void DragTheThumb(int AX, std::int64_t AAtLeast)
    {
        TspSkinTrackBar* bar = ClipForm->videotrackbar2;
        const TRect thumb = bar->BR;
        const TPoint from = bar->ClientToScreen(TPoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
        const int distance = AX - (thumb.left + thumb.right) / 2 + thumb.Width() / 2;
        const TPoint to(from.x + distance, from.y);
        if (GetParam()) {
            const auto at = [](TPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
            const std::string drag = "xdotool mousemove " + at(from) + " mousedown 1 mousemove " +
                                     at(TPoint(from.x + distance / 2, from.y)) + " mousemove " + at(to) + " mouseup 1";
            ASSERT_EQ(std::system(drag.c_str()), 0);
            ASSERT_TRUE(X11.PumpUntil([&] {
                return !ClipForm->PositionDragging && (AAtLeast < 0 || ClipForm->LastPosition > AAtLeast);
            })) << ClipForm->LastPosition;
            X11.Peer().ParkPointer();
        } else {
            DropTheThumbAt(bar, AX);
        }
    }
    // On the memory screen: a bar's thumb dragged with the pointer to AX of
    // the bar and let go there.
    static void DropTheThumbAt(TspSkinTrackBar* ABar, int AX)
    {
        const TRect thumb = ABar->BR;
        const TPoint from =
            ABar->ClientToScreen(TPoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
        const int distance = AX - (thumb.left + thumb.right) / 2 + thumb.Width() / 2;
        HeadlessMouseMove(from.x, from.y);
        HeadlessMouseDown();
        HeadlessProcessMessages();
        HeadlessMouseMove(from.x + distance / 2, from.y);
        HeadlessProcessMessages();
        HeadlessMouseMove(from.x + distance, from.y);
        HeadlessProcessMessages();
        HeadlessMouseUp();
        HeadlessProcessMessages();
    }

    tarnello::test::X11TestSession X11;
    std::unique_ptr<TspSkinData> Skin;
    std::vector<std::string> Reports;
    // The windows' players; they outlive the windows.
    std::vector<std::unique_ptr<TPlayerWithoutSDL>> Players;
};

// Tests that concern one screen only: the video's native window on X, the
// memory screen's own pictures.
class EditorPlaybackOnX11 : public EditorPlayback {};
class EditorPlaybackInMemory : public EditorPlayback {};

TEST_P(EditorPlayback, TheTrimWindowPlaysTheItem)
{
    Prepare(ClipForm);
    Players.push_back(std::make_unique<TPlayerWithoutSDL>(ClipForm->DIRudidi2.get()));
    ClipForm->Player = Players.back().get();
    ClipForm->Show();
    EXPECT_EQ(ClipForm->FDuration / 100000, 60);
    ASSERT_TRUE(Until([] { return ClipForm->LastPosition > 1500000; })) << ClipForm->LastPosition;
    EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 464 * 166 / 1000 + 10);
    ClipForm->PauseButtonClick(nullptr);
    Shot(ClipForm, "trim-playing");
    ClipForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// The position bar dragged with the pointer while the playback is paused:
// the player goes there, the thumb stays where it was let go, the time shown
// is that place, and Set start takes it.
TEST_P(EditorPlayback, TheTrimWindowsBarSeeksWhilePaused)
{
    ASSERT_NO_FATAL_FAILURE(ShowTheTrimWindowPaused());
    // From the thumb to 80% of the bar (4.8 s of the 6 s clip).
    TspSkinTrackBar* bar = ClipForm->videotrackbar2;
    if (GetParam() && std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    ASSERT_NO_FATAL_FAILURE(DragTheThumb(bar->Width() * 8 / 10, 4000000));
    const int value = bar->Value();
    EXPECT_NEAR(value, 800, 60);
    const std::int64_t target = 6000000LL * value / 1000;
    // The picture and the position follow; the paused player shows the new
    // place and the thumb does not go back.
    ASSERT_TRUE(Until([&] { return std::llabs(ClipForm->LastPosition - target) < 200000; }))
        << ClipForm->LastPosition << " for " << target;
    Until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(ClipForm->DIRudidi2->Paused());
    EXPECT_EQ(bar->Value(), value);
    EXPECT_NEAR(static_cast<double>(ClipForm->DIRudidi2->CurrentPTS()), static_cast<double>(target), 200000.0);
    EXPECT_EQ(ClipForm->lblPlayTime->Caption(), FormatMicroseconds(ClipForm->LastPosition) + " / 00:00:06");
    ClipForm->SetStartClick(nullptr);
    EXPECT_EQ(ClipForm->TimeStart->Text(), FormatMicroseconds(ClipForm->LastPosition));
    EXPECT_NEAR(static_cast<double>(ClipForm->Bar.TrimStart()), static_cast<double>(target), 200000.0);
    ClipForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// The thumb dragged to the bar's end while paused: the last picture of the
// clip is shown (at 5.96 s of the 6 s), and its time is the player's.
TEST_P(EditorPlayback, TheTrimWindowsBarDraggedToItsEndShowsTheLastPicture)
{
    ASSERT_NO_FATAL_FAILURE(ShowTheTrimWindowPaused());
    if (GetParam() && std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    TspSkinTrackBar* bar = ClipForm->videotrackbar2;
    // (to the bar's last pixel: on X the pointer's motion outside the
    // window does not reach it)
    ASSERT_NO_FATAL_FAILURE(DragTheThumb(bar->Width() - 1 - bar->BR.Width() / 2, 5000000));
    // (on X the thumb stops a hair before the end: the place is past the
    // last picture's start all the same)
    EXPECT_GE(bar->Value(), bar->MaxValue() * 99 / 100);
    std::int64_t pts = -1;
    EXPECT_TRUE(Until([&] {
        ClipForm->DIRudidi2->CurrentFrame(pts);
        return pts == 5960000;
    })) << pts;
    EXPECT_TRUE(ClipForm->DIRudidi2->Paused());
    ClipForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// A player paused right after a seek was asked of it (the seek not waited
// for) holds at the place asked for: its position reports it, the picture
// shown is the one there and stays, and playing goes on from there. A seek
// that arrived within the Pause's wait for it played on until the pause
// took: the place held is at most AAsked (the time from the seek to the
// pause) after the one asked for.
void ExpectHeldAt(TDIRudidi& APlayer, std::int64_t ATarget, std::chrono::steady_clock::duration AAsked)
{
    const std::int64_t after = std::chrono::duration_cast<std::chrono::microseconds>(AAsked).count();
    EXPECT_TRUE(APlayer.Paused());
    EXPECT_TRUE(Until([&] {
        return APlayer.CurrentPTS() > ATarget - 200000 && APlayer.CurrentPTS() < ATarget + 200000 + after;
    })) << APlayer.CurrentPTS() << " for " << ATarget;
    // (the pictures already queued when the pause came are still shown as
    // they fall due: up to three pictures after the place; 300 ms without
    // a new one and they are through)
    std::int64_t pts = -1, last = -2;
    auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(Until([&] {
        APlayer.CurrentFrame(pts);
        if (pts != last) {
            last = pts;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300);
    }));
    EXPECT_GE(pts, ATarget - 40000);
    EXPECT_LE(pts, ATarget + 120000 + after) << "for " << ATarget << ", paused " << after << " us after";
    const std::int64_t held = APlayer.CurrentPTS();
    EXPECT_FALSE(Until([&] {
        std::int64_t now = -1;
        APlayer.CurrentFrame(now);
        return std::llabs(APlayer.CurrentPTS() - held) > 50000 || now != pts;
    }, std::chrono::seconds(1))) << APlayer.CurrentPTS() << " after " << held;
    EXPECT_TRUE(APlayer.Paused());
    EXPECT_FALSE(APlayer.Seeking());
}

// The trim window's bar let go while the clip plays, and Pause pressed at
// once: the player holds at the place the bar was let go at. (On the memory
// screen: on X the thumb moves on under the pointer xdotool is about to
// press.)
TEST_P(EditorPlaybackInMemory, TheTrimWindowPausedRightAfterTheBarIsLetGoHoldsThere)
{
    Prepare(ClipForm);
    ClipForm->PrimaryButtonDown = IsPrimaryMouseButtonDown;
    Players.push_back(std::make_unique<TPlayerWithoutSDL>(ClipForm->DIRudidi2.get()));
    TPlayerWithoutSDL& player = *Players.back();
    ClipForm->Player = &player;
    ClipForm->Show();
    ASSERT_TRUE(Until([] { return ClipForm->LastPosition > 500000; })) << ClipForm->LastPosition;
    TspSkinTrackBar* bar = ClipForm->videotrackbar2;
    ASSERT_NO_FATAL_FAILURE(DragTheThumb(bar->Width() * 8 / 10, -1));
    // (the window has taken the drop: the seek is asked for, not waited for)
    ASSERT_TRUE(Until([] { return !ClipForm->PositionDragging; }));
    const auto asked = std::chrono::steady_clock::now();
    ClipForm->PauseButtonClick(nullptr);
    const auto pausedAfter = std::chrono::steady_clock::now() - asked;
    // (80 % of the bar, 4.8 s of the 6 s clip, as far as its pixels go)
    const std::int64_t target = player.LastSeek;
    EXPECT_NEAR(static_cast<double>(target), 4800000.0, 360000.0);
    ExpectHeldAt(*ClipForm->DIRudidi2, target, pausedAfter);
    // the bar shows the place held and stays there
    EXPECT_TRUE(Until([&] { return std::llabs(ClipForm->LastPosition - target) < 200000; }))
        << ClipForm->LastPosition << " for " << target;
    EXPECT_NEAR(bar->Value(), static_cast<int>(target / 6000), 30);
    ClipForm->PlayButtonClick(nullptr);
    std::int64_t lowest = ClipForm->DIRudidi2->CurrentPTS();
    EXPECT_TRUE(Until([&] {
        lowest = std::min(lowest, ClipForm->DIRudidi2->CurrentPTS());
        return ClipForm->DIRudidi2->CurrentPTS() > target + 300000;
    })) << ClipForm->DIRudidi2->CurrentPTS();
    EXPECT_GT(lowest, target - 200000);
    ClipForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// The same in the edit window: both its previews hold at the place the bar
// was let go at, and play on from there.
TEST_P(EditorPlayback, TheEditWindowPausedRightAfterTheBarIsLetGoHoldsThere)
{
    PrepareCropForm();
    CropForm->Show();
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->CurrentPTS() > 500000; }));
    ASSERT_FALSE(CropForm->DIRudidi1->Paused());
    CropForm->PositionDragging = true;
    CropForm->videotrackbar->SetValue(CropForm->videotrackbar->MaxValue() * 3 / 4);
    const std::int64_t target =
        CropForm->FDuration * CropForm->videotrackbar->Value() / CropForm->videotrackbar->MaxValue();
    const auto asked = std::chrono::steady_clock::now();
    CropForm->videotrackbarLastChange(nullptr);
    CropForm->PauseButtonClick(nullptr);
    const auto pausedAfter = std::chrono::steady_clock::now() - asked;
    for (TDIRudidi* player : {CropForm->DIRudidi1.get(), CropForm->DIRudidi2.get()}) {
        SCOPED_TRACE(player == CropForm->DIRudidi1.get() ? "source" : "output");
        ExpectHeldAt(*player, target, pausedAfter);
    }
    CropForm->PlayButtonClick(nullptr);
    std::int64_t lowest = CropForm->DIRudidi1->CurrentPTS();
    EXPECT_TRUE(Until([&] {
        lowest = std::min(lowest, CropForm->DIRudidi1->CurrentPTS());
        return CropForm->DIRudidi1->CurrentPTS() > target + 300000;
    })) << CropForm->DIRudidi1->CurrentPTS();
    EXPECT_GT(lowest, target - 200000);
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// Flip ticked, then the playback stopped (as it stops at the clip's end) and
// Play pressed: the output preview plays flipped again, as the box says.
TEST_P(EditorPlayback, TheOutputPreviewStaysFlippedWhenPlayedAgain)
{
    PrepareCropForm();
    CropForm->Show();
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi2->CurrentPTS() > 500000; }));
    CropForm->chFlipVertical->SetChecked(true);
    EXPECT_TRUE(CropForm->DIRudidi2->VerticalFlip());
    CropForm->StopButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi2->PlayState() == psStop; }));
    CropForm->PlayButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi2->CurrentPTS() > 500000; }));
    EXPECT_TRUE(CropForm->chFlipVertical->Checked());
    EXPECT_TRUE(CropForm->DIRudidi2->VerticalFlip());
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

TEST_P(EditorPlayback, TheEditWindowPlaysBothPreviewsWithTheCropBox)
{
    PrepareCropForm();
    CropForm->Show();
    EXPECT_EQ(CropForm->SourceFrameWidth, 320);
    EXPECT_EQ(CropForm->Edits(), (crop::TCropEdits{40, 30, 240, 180}));
    ASSERT_TRUE(Until([] {
        TBitmap* a = CropForm->DIRudidi1->CurrentFrame();
        TBitmap* b = CropForm->DIRudidi2->CurrentFrame();
        return a && b && a->Width() > 0 && b->Width() > 0 && CropForm->DIRudidi1->CurrentPTS() > 1000000;
    }));
    // The output preview is enlarged behind the crop box.
    EXPECT_GT(CropForm->panPreview2->Width(), CropForm->Panel2->Width());
    CropForm->tbBrightness->SetValue(60);
    CropForm->edTextOverlay->SetText("Tarnello");
    CropForm->chText->SetChecked(true);
    Until([] { return CropForm->DIRudidi1->CurrentPTS() > 2000000; });
    CropForm->PauseButtonClick(nullptr);
    Shot(CropForm, "edit-playing");
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// On X the source preview's picture comes from the player's own connection,
// drawn into the native window it is given for the preview panel: the crop
// frame laid over it stays on the screen and under the pointer, and dragging
// a handle there moves that side of the crop.
TEST_P(EditorPlaybackOnX11, TheEditWindowsCropFrameShowsAndDragsAboveTheVideo)
{
    PrepareCropForm();
    CropForm->Show();
    ASSERT_EQ(CropForm->Edits(), (crop::TCropEdits{40, 30, 240, 180}));
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->CurrentPTS() > 1000000; }));
    CropForm->PauseButtonClick(nullptr);

    // The window the player's video library is given, and its picture.
    const unsigned long video = X11.Backend().NativeChildWindow(CropForm->panPreview1->Handle());
    ASSERT_NE(video, 0u);
    X11.Peer().DrawAsPlayer(video, 0xFF00FF);
    X11.Settle(100);
    X11.Peer().DrawAsPlayer(video, 0xFF00FF);

    const auto centre = [](TControl* c) { return c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)); };
    const TPoint middle = centre(CropForm->panPreview1);
    EXPECT_EQ(X11.Peer().RootPixel(middle.x, middle.y), 0xFF00FFu);
    EXPECT_EQ(X11.Peer().WindowAt(middle.x, middle.y), video);
    for (TControl* c : std::initializer_list<TControl*>{CropForm->szLeftTop, CropForm->szRightBottom,
                                                       CropForm->szLeftMiddle, CropForm->szTopMiddle,
                                                       CropForm->lnleft, CropForm->lntop, CropForm->lnright,
                                                       CropForm->lnBottom}) {
        const TPoint p = centre(c);
        EXPECT_TRUE(X11.PumpUntil([&] { return X11.Peer().RootPixel(p.x, p.y) == 0xFFFFFF; }))
            << c->Name() << " at " << p.x << "," << p.y << ": " << std::hex << X11.Peer().RootPixel(p.x, p.y);
        EXPECT_NE(X11.Peer().WindowAt(p.x, p.y), video) << c->Name();
    }
    Shot(CropForm, "edit-crop-frame");

    // A real pointer drags the left handle 20 pixels to the right.
    if (std::system("command -v xdotool > /dev/null 2>&1") == 0) {
        const TPoint from = centre(CropForm->szLeftMiddle);
        const TPoint lineWas = centre(CropForm->lnleft);
        const std::string drag = "xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                                 " mousedown 1 mousemove " + std::to_string(from.x + 10) + " " +
                                 std::to_string(from.y) + " mousemove " + std::to_string(from.x + 20) + " " +
                                 std::to_string(from.y) + " mouseup 1";
        ASSERT_EQ(std::system(drag.c_str()), 0);
        EXPECT_TRUE(X11.PumpUntil([] { return CropForm->Edits().Left > 40; }));
        X11.Peer().ParkPointer();
        const crop::TCropEdits after = CropForm->Edits();
        EXPECT_GT(after.Left, 50);
        EXPECT_NEAR(after.Left + after.Width, 280, 1);  // the right side stays (screen pixels round)
        EXPECT_EQ(after.Top, 30);
        EXPECT_EQ(after.Height, 180);
        // Where the left side was, the video shows again (the player fills
        // what X uncovers); where it went, the frame shows.
        X11.Peer().DrawAsPlayer(video, 0xFF00FF);
        for (TPoint was : {from, lineWas})
            EXPECT_TRUE(X11.PumpUntil([&] { return X11.Peer().RootPixel(was.x, was.y) == 0xFF00FF; }))
                << "left behind at " << was.x << "," << was.y << ": " << std::hex << X11.Peer().RootPixel(was.x, was.y);
        const TPoint now = centre(CropForm->szLeftMiddle);
        EXPECT_TRUE(X11.PumpUntil([&] { return X11.Peer().RootPixel(now.x, now.y) == 0xFFFFFF; }));
    }
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// Crop values typed into the edit boxes, down to a box of one pixel: the
// output preview's window stays within a few times its panel, the crop box
// stays inside the panel, nothing around the panel (its title, the
// window's edge) changes, and the picture shows in the box. On X the
// preview's native window (drawn by another client, as the player does)
// is clipped to the panel whatever its size.
TEST_P(EditorPlayback, TheOutputPreviewStaysInItsPanelWhateverCropIsTyped)
{
    PrepareCropForm();
    CropForm->Show();
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi2->CurrentPTS() > 1000000; }));
    CropForm->PauseButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi2->Paused(); }));
    unsigned long video = 0;
    if (GetParam()) {
        video = X11.Backend().NativeChildWindow(CropForm->panPreview2->Handle());
        ASSERT_NE(video, 0u);
    }
    TPanel* panel = CropForm->Panel1;
    const TPoint p0 = panel->ClientToScreen(TPoint(0, 0));
    const TRect place(p0.x, p0.y, p0.x + panel->Width(), p0.y + panel->Height());
    const TPoint labelAt = CropForm->spSkinStdLabel7->ClientToScreen(TPoint(2, CropForm->spSkinStdLabel7->Height() / 2));
    const TRect form = CropForm->BoundsRect();
    // Around the panel: its title, the gaps on each side, the window's edge.
    const std::vector<TPoint> around = {
        {(place.left + place.right) / 2, place.top - 2}, {labelAt.x, place.top - 12},
        {place.right + 2, (place.top + place.bottom) / 2}, {form.right - 3, (place.top + place.bottom) / 2},
        {(place.left + place.right) / 2, place.bottom + 2}, {place.left - 2, place.top + 5}, {form.right - 3, form.top + 5}};
    const auto pixel = [&](TPoint p) -> std::uint32_t {
        if (GetParam())
            return X11.Peer().RootPixel(p.x, p.y);
        HeadlessBackend().BringUpToDate();
        return HeadlessBackend().Pixel(p.x, p.y);
    };
    const auto settle = [&] {
        Until([] { return false; }, std::chrono::milliseconds(150));
        if (video) {
            // The player fills its window again as it changes size.
            X11.Settle(100);
            X11.Peer().DrawAsPlayer(video, 0xFF00FF);
            X11.Settle(100);
        }
    };
    settle();
    std::vector<std::uint32_t> before;
    for (TPoint p : around)
        before.push_back(pixel(p));

    struct Case {
        crop::TCropEdits Edits;
        const char* Name;
    };
    const Case cases[] = {
        {{40, 30, 4, 1}, "four by one"}, {{40, 30, 1, 1}, "one pixel"}, {{319, 239, 1, 1}, "last pixel"},
        {{0, 0, 1, 240}, "one column"}, {{0, 100, 320, 1}, "one row"}, {{40, 30, 240, 180}, "the item's own"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Typed one box after the other, each change laid out as it comes.
        CropForm->edLeft->SetValue(c.Edits.Left);
        CropForm->edTop->SetValue(c.Edits.Top);
        CropForm->edWidth->SetValue(c.Edits.Width);
        CropForm->edHeight->SetValue(c.Edits.Height);
        ASSERT_EQ(CropForm->Edits(), c.Edits);
        settle();
        TPanel* box = CropForm->Panel2;
        EXPECT_GE(box->Left(), 0);
        EXPECT_GE(box->Top(), 0);
        EXPECT_LE(box->Left() + box->Width(), panel->Width());
        EXPECT_LE(box->Top() + box->Height(), panel->Height());
        EXPECT_LE(CropForm->panPreview2->Width(), crop::kMaxOutputEnlargement * panel->Width() + 1);
        EXPECT_LE(CropForm->panPreview2->Height(), crop::kMaxOutputEnlargement * panel->Height() + 1);
        for (std::size_t i = 0; i < around.size(); ++i)
            EXPECT_EQ(pixel(around[i]), before[i]) << "at " << around[i].x << "," << around[i].y;
        // The picture fills the box (not the panel's black).
        const TPoint mid = box->ClientToScreen(TPoint(box->Width() / 2, box->Height() / 2));
        if (video)
            EXPECT_EQ(pixel(mid), 0xFF00FFu);
        else
            EXPECT_TRUE(Until([&] { return (pixel(mid) & 0xFFFFFF) != 0; }, std::chrono::seconds(3)))
                << "at " << mid.x << "," << mid.y;
        EXPECT_TRUE(Reports.empty()) << Reports[0];
    }
    Shot(CropForm, "edit-crop-typed");
    CropForm->Close();
}

// The crop frame dragged with the pointer and changed through the edit
// boxes on the memory screen: where a handle or line was, the picture shows
// again; where it went, the handle shows. A window closed over the previews
// leaves their pictures.
TEST_P(EditorPlaybackInMemory, TheCropFrameLeavesNoGhostsAsItMoves)
{
    PrepareCropForm();
    CropForm->Show();
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->CurrentPTS() > 1000000; }));
    CropForm->PauseButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->Paused(); }));
    Until([] { return false; }, std::chrono::milliseconds(200));
    const auto centre = [](TControl* c) { return c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)); };
    const auto pixel = [](TPoint p) {
        HeadlessBackend().BringUpToDate();
        return HeadlessBackend().Pixel(p.x, p.y) & 0xFFFFFF;
    };
    TControl* const frame[] = {CropForm->szLeftTop, CropForm->szLeftMiddle, CropForm->szLeftBottom, CropForm->lnleft,
                               CropForm->szTopMiddle, CropForm->lntop};
    const auto places = [&] {
        std::vector<TPoint> at;
        for (TControl* c : frame)
            at.push_back(centre(c));
        return at;
    };
    // Where the frame lies now: its eight handles and four lines.
    const auto onFrame = [](TPoint p) {
        for (TControl* c : std::initializer_list<TControl*>{
                 CropForm->szLeftTop, CropForm->szTopMiddle, CropForm->szRightTop, CropForm->szRightMiddle,
                 CropForm->szRightBottom, CropForm->szBottomMiddle, CropForm->szLeftBottom, CropForm->szLeftMiddle,
                 CropForm->lnleft, CropForm->lntop, CropForm->lnright, CropForm->lnBottom}) {
            const TPoint o = c->ClientToScreen(TPoint(0, 0));
            if (p.x >= o.x && p.x < o.x + c->Width() && p.y >= o.y && p.y < o.y + c->Height())
                return true;
        }
        return false;
    };
    const auto expectMoved = [&](const std::vector<TPoint>& AWas, const char* AHow) {
        const std::vector<TPoint> now = places();
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (onFrame(AWas[i]))
                continue;
            EXPECT_EQ(pixel(now[i]), 0xFFFFFFu) << AHow << ": " << frame[i]->Name() << " where it went";
            EXPECT_NE(pixel(AWas[i]), 0xFFFFFFu) << AHow << ": " << frame[i]->Name() << " left behind at "
                                                  << AWas[i].x << "," << AWas[i].y;
        }
    };

    // The left side dragged 30 pixels to the right in small steps.
    std::vector<TPoint> was = places();
    const TPoint from = centre(CropForm->szLeftMiddle);
    HeadlessMouseMove(from.x, from.y);
    HeadlessMouseDown();
    HeadlessProcessMessages();
    for (int step = 1; step <= 6; ++step) {
        HeadlessMouseMove(from.x + 5 * step, from.y);
        HeadlessProcessMessages();
    }
    HeadlessMouseUp();
    HeadlessProcessMessages();
    Application->ProcessMessages();
    ASSERT_GT(CropForm->Edits().Left, 60);
    expectMoved(was, "dragged");

    // The left and top typed back.
    was = places();
    CropForm->edLeft->SetValue(20);
    CropForm->edTop->SetValue(10);
    Application->ProcessMessages();
    expectMoved(was, "typed");
    Shot(CropForm, "edit-crop-moved");

    // A window shown over both previews and closed: their pictures again.
    const std::vector<TPoint> spots = {centre(CropForm->panPreview1), centre(CropForm->Panel2),
                                       CropForm->panPreview1->ClientToScreen(TPoint(5, 5))};
    std::vector<std::uint32_t> shown;
    for (TPoint p : spots)
        shown.push_back(pixel(p));
    TForm* cover = tarnello::test::ShowCover(CropForm->Handle(), CropForm->Width() - 20, 300);
    Application->ProcessMessages();
    EXPECT_NE(pixel(spots[0]), shown[0]);
    cover->Free();
    Application->ProcessMessages();
    for (std::size_t i = 0; i < spots.size(); ++i)
        EXPECT_EQ(pixel(spots[i]), shown[i]) << "at " << spots[i].x << "," << spots[i].y;
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// The edit window at rest, played to the clip's end and then paused: every
// change that reaches the output draws the output preview's picture again
// as the conversion will write it. A text typed at 20,20 shows; Flip resets
// the window (the text goes) and turns the picture (blue above); unticked,
// the picture turns back.
TEST_P(EditorPlayback, TheOutputPreviewAtRestShowsEveryChange)
{
    ASSERT_FALSE(HalvesClip().empty());
    TMediaFile& item = App().MediaFiles[0];
    item.Source = HalvesClip();
    item.TimeStart = 0;
    item.TimeEnd = 1000000;
    item.CropLeft = item.CropRight = item.CropTop = item.CropBottom = 0;
    PrepareCropForm();
    CropForm->Show();
    // The output preview's box: points in its upper and lower half, and the
    // text's corner at 20,20 of the 320 x 240 frame.
    TPanel* box = CropForm->Panel2;
    const auto at = [&](double AX, double AY) {
        return box->ClientToScreen(TPoint(static_cast<int>(box->Width() * AX), static_cast<int>(box->Height() * AY)));
    };
    struct TRgb {
        int r, g, b;
    };
    const auto rgb = [&](TPoint p) {
        if (GetParam()) {
            const std::uint32_t c = X11.Peer().RootPixel(p.x, p.y);
            return TRgb{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
        }
        const COLORREF c = HeadlessBackend().Pixel(p.x, p.y);
        return TRgb{int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)};
    };
    // Each look reads one picture of the screen (composed once: hundreds of
    // points are read from it).
    const auto look = [&] {
        if (!GetParam())
            HeadlessBackend().BringUpToDate();
    };
    const auto yellow = [&](TPoint p) { const TRgb c = rgb(p); return c.r > c.b + 40; };
    const auto blue = [&](TPoint p) { const TRgb c = rgb(p); return c.b > c.r + 60; };
    const auto upright = [&] { look(); return yellow(at(0.5, 0.3)) && blue(at(0.5, 0.8)); };
    const auto turned = [&] { look(); return blue(at(0.5, 0.3)) && yellow(at(0.5, 0.8)); };
    // Dark pixels where the text goes (the box's top left corner, in steps).
    const auto textShown = [&] {
        look();
        int dark = 0;
        for (double y = 0.06; y < 0.2; y += 0.01)
            for (double x = 0.05; x < 0.35; x += 0.01) {
                const TRgb c = rgb(at(x, y));
                dark += c.r + c.g + c.b < 200;
            }
        return dark >= 5;
    };
    const auto settle = [&](const std::function<bool()>& ASeen) {
        return Until([&] {
            if (GetParam())
                X11.Settle(20);
            return ASeen();
        }, std::chrono::seconds(10));
    };
    const auto typeText = [&] {
        CropForm->TextOverlayX->SetValue(20);
        CropForm->TextOverlayY->SetValue(20);
        CropForm->edTextOverlay->SetText("TOP TEXT");
        CropForm->chText->SetChecked(true);
    };

    ASSERT_TRUE(Until([] { return CropForm->SourceEnded && CropForm->Player2->PlayState() == psEnd; }));
    ASSERT_TRUE(settle(upright));
    EXPECT_FALSE(textShown());
    typeText();
    EXPECT_TRUE(settle(textShown)) << "at the end: no text";
    CropForm->chFlipVertical->SetChecked(true);
    EXPECT_TRUE(settle([&] { return turned() && !textShown(); })) << "at the end: not flipped, or the text stayed";
    EXPECT_EQ(CropForm->edTextOverlay->Text(), "");
    Shot(CropForm, "edit-at-rest-flipped");

    // Played again and paused: the same.
    CropForm->PlayButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi2->CurrentPTS() > 300000; }));
    CropForm->PauseButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return CropForm->Player2->PlayState() == psPause; }));
    CropForm->chFlipVertical->SetChecked(false);
    EXPECT_TRUE(settle(upright)) << "paused: not turned back";
    typeText();
    EXPECT_TRUE(settle(textShown)) << "paused: no text";
    CropForm->chFlipVertical->SetChecked(true);
    EXPECT_TRUE(settle([&] { return turned() && !textShown(); })) << "paused: not flipped, or the text stayed";
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// Flip, crop and overlays together, as a user sets them in the edit window:
// a crop typed as 100/60/400x200 on the gradient clip, the flip ticked or
// not, the text and the watermark one inside the kept part and one at
// 20,20 (cut away with the rest outside the box). The output preview shows
// the part the source preview marks, turned when flipped, and the converted
// frame (400 x 200, so one pixel each) is what the output preview shows:
// the same source pixels, the overlay inside at its place, the one at
// 20,20 in neither. Pictures edit-flip-crop-text-<language>*.png.
TEST_P(EditorPlayback, TheMarkedPartIsWhatTheOutputPreviewShowsAndTheConversionKeeps)
{
    using namespace tarnello::test;
    ASSERT_FALSE(GradientClip().empty());
    ASSERT_FALSE(MagentaMark().empty());
    TempDir dir;
    // The run's end opens no folder on the test's desktop.
    SetShellOpenHandler([](const std::string&) { return true; });
    struct TShellBack {
        ~TShellBack() { SetShellOpenHandler(nullptr); }
    } shellBack;
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    struct Case {
        const char* what;
        bool flip;
        const char* language;
        bool textInside;  // else the watermark is inside and the text at 20,20
    } cases[] = {{"upright", false, "en", true}, {"flipped", true, "en", false}, {"flipped", true, "es", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.language);
        ResetApplicationData();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        App().SkinFolder = BuildFolder() + "/skin-new";
        App().TempFilesFolder = dir.file("temp");
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        App().LanguageIndex = std::string(c.language) == "es" ? 1 : 0;
        ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
        const int preset = AddPreset(VideoPreset("MP4", ".mp4", "400", "200", "25000"));
        TMediaFile& item = AddItem(GradientClip(), 640, 480);
        item.FormatInd = preset;
        item.DestinationTitle = std::string("marked ") + c.what + " " + c.language;
        item.TimeEnd = 1000000;
        item.AudioTracks = {"Disable audio"};
        Reports.clear();
        PrepareCropForm();
        CropForm->Show();
        ASSERT_TRUE(Until([] { return CropForm->SourceEnded && CropForm->Player2->PlayState() == psEnd; }));
        if (c.flip)
            CropForm->chFlipVertical->SetChecked(true);
        CropForm->edLeft->SetValue(100);
        CropForm->edTop->SetValue(60);
        CropForm->edWidth->SetValue(400);
        CropForm->edHeight->SetValue(200);
        // The overlays are placed on the frame the output preview draws on:
        // turned when flipped, where the marked rows 60..260 lie at 220..420.
        const int keptTop = c.flip ? 220 : 60;
        const TPoint inside(120, keptTop + 10), markInside(300, keptTop + 100), corner(20, 20);
        CropForm->spSkinPageControl1->SetActivePage(CropForm->spSkinTabSheet3);
        CropForm->edPictureOverlay->SetText(MagentaMark());
        ASSERT_TRUE(CropForm->chPictureOverlay->Checked());
        CropForm->PictureOverlayX->SetValue(c.textInside ? corner.x : markInside.x);
        CropForm->PictureOverlayY->SetValue(c.textInside ? corner.y : markInside.y);
        CropForm->edTextOverlay->SetText("TOP TEXT");
        CropForm->chText->SetChecked(true);
        CropForm->TextOverlayX->SetValue(c.textInside ? inside.x : corner.x);
        CropForm->TextOverlayY->SetValue(c.textInside ? inside.y : corner.y);

        // A point (u, v) of the kept part (0..1 of its width and height):
        // where the output preview shows it, and the source pixel it must be.
        TPanel* box = CropForm->Panel2;
        const auto shownAt = [&](double u, double v) {
            return box->ClientToScreen(TPoint(static_cast<int>(box->Width() * u), static_cast<int>(box->Height() * v)));
        };
        const auto sourceOf = [&](double u, double v) {
            return std::pair<double, double>{100 + u * 400, c.flip ? 260 - v * 200 : 60 + v * 200};
        };
        const auto screenRgb = [&](TPoint p) { return ScreenRgb(p); };
        const auto look = [&] {
            if (GetParam())
                X11.Settle(20);
            else
                HeadlessBackend().BringUpToDate();
        };
        // The gradient's colour read back into source coordinates.
        const auto decode = [](std::array<int, 3> rgb) {
            return std::pair<double, double>{(rgb[0] - 40) * 640.0 / 200, (rgb[1] - 40) * 480.0 / 200};
        };
        const double spots[][2] = {{0.3, 0.3}, {0.7, 0.3}, {0.9, 0.3}, {0.3, 0.75}, {0.7, 0.75}, {0.9, 0.9}};
        const auto previewRight = [&] {
            look();
            for (const auto& s : spots) {
                const auto [x, y] = decode(screenRgb(shownAt(s[0], s[1])));
                const auto [ex, ey] = sourceOf(s[0], s[1]);
                if (std::abs(x - ex) > 30 || std::abs(y - ey) > 30)
                    return false;
            }
            return true;
        };
        const auto previewDark = [&](double u0, double v0, double u1, double v1) {
            int dark = 0;
            for (double v = v0; v < v1; v += 0.01)
                for (double u = u0; u < u1; u += 0.005) {
                    const auto p = screenRgb(shownAt(u, v));
                    dark += p[0] + p[1] + p[2] < 200;
                }
            return dark;
        };
        const auto previewMagenta = [&](double u, double v) {
            const auto p = screenRgb(shownAt(u, v));
            return p[0] > 200 && p[1] < 80 && p[2] > 200;
        };
        // The text inside at (20, 10) of the kept part, the watermark inside
        // at (200, 100), 24 x 24; what is at 20,20 of the frame is cut away.
        const bool seen = Until([&] {
            if (!previewRight())
                return false;
            return c.textInside ? previewDark(0.04, 0.04, 0.2, 0.13) >= 5 : previewMagenta(0.53, 0.56);
        }, std::chrono::seconds(10));
        look();
        for (const auto& s : spots) {
            const auto [x, y] = decode(screenRgb(shownAt(s[0], s[1])));
            const auto [ex, ey] = sourceOf(s[0], s[1]);
            EXPECT_NEAR(x, ex, 30) << "output preview at " << s[0] << "," << s[1];
            EXPECT_NEAR(y, ey, 30) << "output preview at " << s[0] << "," << s[1];
        }
        EXPECT_TRUE(seen);
        if (c.textInside) {
            EXPECT_GE(previewDark(0.04, 0.04, 0.2, 0.13), 5) << "no text in the output preview";
            EXPECT_FALSE(previewMagenta(0.53, 0.56));
        } else {
            EXPECT_TRUE(previewMagenta(0.53, 0.56)) << "no watermark in the output preview";
            EXPECT_EQ(previewDark(0.0, 0.0, 1.0, 1.0), 0) << "a text in the output preview";
        }
        // The source preview marks the typed box on the upright picture.
        EXPECT_EQ(CropForm->Box, crop::LayoutCropHandles(CropForm->PicturePlacement(), CropForm->FrameSize(),
                                                         crop::TCropEdits{100, 60, 400, 200}));
        // What the output preview shows at the spots, kept for the output.
        std::vector<std::array<int, 3>> shown;
        for (const auto& s : spots)
            shown.push_back(screenRgb(shownAt(s[0], s[1])));
        Shot(CropForm, std::string("edit-flip-crop-text-") + (c.flip ? "flipped-" : "upright-") + c.language);
        CropForm->OkClick(nullptr);
        EXPECT_EQ(CropForm->ModalResult(), mrOk);
        CropForm->Close();
        CropForm->Free();
        CropForm = nullptr;
        EXPECT_TRUE(Reports.empty()) << Reports[0];
        ASSERT_EQ(App().MediaFiles[0].CropTop, 60);
        ASSERT_EQ(App().MediaFiles[0].CropBottom, 220);

        // The conversion of the item as the window left it.
        {
            TVAVorarez encoder{nullptr};
            ASSERT_TRUE(encoder.LoadAVLib("")) << encoder.LastErrMsg();
            TTestWindow window;
            window.Folder = out;
            TConversionRun run{encoder, window};
            run.Launcher = [](const std::vector<std::string>&) { return false; };
            run.StartButtonClick();
            ASSERT_TRUE(ServeUntil([&] { return window.Ends > 0; }));
            DeleteRunTempFiles();
        }
        const std::string file = out + "/" + App().MediaFiles[0].DestinationTitle + ".mp4";
        ASSERT_EQ(App().MediaFiles[0].Status, "100%") << file;
        const std::string rgb = ShellOutput("ffmpeg -v error -nostdin -i '" + file +
                                            "' -frames:v 1 -f rawvideo -pix_fmt rgb24 pipe:1");
        ASSERT_EQ(rgb.size(), 400u * 200u * 3u);
        const auto outAt = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * 400 + x) * 3;
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        for (std::size_t i = 0; i < std::size(spots); ++i) {
            const auto o = outAt(static_cast<int>(spots[i][0] * 400), static_cast<int>(spots[i][1] * 200));
            const auto [x, y] = decode(o);
            const auto [ex, ey] = sourceOf(spots[i][0], spots[i][1]);
            EXPECT_NEAR(x, ex, 20) << "output at " << spots[i][0] << "," << spots[i][1];
            EXPECT_NEAR(y, ey, 20) << "output at " << spots[i][0] << "," << spots[i][1];
            // The same picture as the output preview showed there.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(o[k], shown[i][k], 24) << "output against its preview at " << spots[i][0] << "," << spots[i][1];
        }
        int textDark = 0, allDark = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                const auto p = outAt(x, y);
                const bool dark = p[0] + p[1] + p[2] < 200;
                allDark += dark;
                textDark += dark && x >= 16 && x < 80 && y >= 6 && y < 26;
            }
        const auto magenta = [&](int x, int y) {
            const auto p = outAt(x, y);
            return p[0] > 200 && p[1] < 80 && p[2] > 200;
        };
        if (c.textInside) {
            EXPECT_GE(textDark, 5) << "no text in the output";
            EXPECT_EQ(textDark, allDark) << "a dark spot outside the text";
            EXPECT_FALSE(magenta(212, 112));
        } else {
            EXPECT_TRUE(magenta(212, 112)) << "no watermark in the output";
            EXPECT_EQ(allDark, 0) << "a text in the output";
        }
        App().TranslationTable.clear();
        App().LanguageIndex = App().ShownLanguageIndex = 0;
    }
}

// A DVD-shaped picture (pixels 64:45 as wide as high, shown 16:9) in the
// edit window: the source preview's picture, the crop box drawn on it and
// the output preview all have the shown shape, in English and in Spanish
// (edit-wide-pixels-*.png in the test folder).
TEST_P(EditorPlayback, AWidePixelPictureShowsAtItsShownShapeInBothPreviews)
{
    using namespace tarnello::test;
    static const std::string clip = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-wide-pixels.mp4";
        const std::string part = file + "." + std::to_string(::getpid()) + ".mp4";
        if (!MakeClip(part, "-f lavfi -i testsrc2=s=360x288:r=10:d=1,setsar=64/45 -c:v libx264 -preset ultrafast "
                            "-pix_fmt yuv420p") ||
            std::rename(part.c_str(), file.c_str()) != 0)
            return std::string();
        return file;
    }();
    ASSERT_FALSE(clip.empty());
    const auto screenRgb = [&](TPoint p) { return ScreenRgb(p); };
    // The first and last lit pixels of a panel's row and column at a third
    // of its height and width (clear of the crop box's white handles).
    const auto litExtent = [&](TControl* APanel, bool ARow) {
        const int n = ARow ? APanel->Width() : APanel->Height();
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i) {
            const TPoint at = APanel->ClientToScreen(ARow ? TPoint(i, APanel->Height() / 3) : TPoint(APanel->Width() / 3, i));
            const auto rgb = screenRgb(at);
            if (rgb[0] + rgb[1] + rgb[2] > 60) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return std::pair<int, int>{first, last};
    };
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        ResetApplicationData();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        App().SkinFolder = BuildFolder() + "/skin-new";
        App().LanguageIndex = std::string(language) == "es" ? 1 : 0;
        ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
        TMediaFile& item = AddItem(clip, 360, 288);
        // As the loading finds it: the pixels' shape.
        item.SampleAspectNum = 64;
        item.SampleAspectDen = 45;
        item.TimeEnd = 1000000;
        Reports.clear();
        PrepareCropForm();
        CropForm->Show();
        ASSERT_TRUE(Until([] { return CropForm->SourceEnded && CropForm->Player2->PlayState() == psEnd; }));
        if (GetParam())
            X11.Settle(100);
        else
            HeadlessBackend().BringUpToDate();
        // The source preview: the picture and the crop box on it, 16:9.
        const crop::TBox r = CropForm->PreviewVideoRect;
        EXPECT_NEAR(double(r.Right - r.Left) / (r.Bottom - r.Top), 16.0 / 9, 0.03);
        const auto [left, right] = litExtent(CropForm->panPreview1, true);
        const auto [top, bottom] = litExtent(CropForm->panPreview1, false);
        EXPECT_NEAR(left, r.Left, 2);
        EXPECT_NEAR(right + 1, r.Right, 2);
        EXPECT_NEAR(top, r.Top, 2);
        EXPECT_NEAR(bottom + 1, r.Bottom, 2);
        EXPECT_EQ(CropForm->szLeftTop->Left() + 4, r.Left);
        EXPECT_EQ(CropForm->szRightBottom->Top() + 4, r.Bottom);
        // The output preview: the whole picture at 16:9, filled.
        EXPECT_NEAR(double(CropForm->Panel2->Width()) / CropForm->Panel2->Height(), 16.0 / 9, 0.03);
        const auto [oLeft, oRight] = litExtent(CropForm->Panel2, true);
        const auto [oTop, oBottom] = litExtent(CropForm->Panel2, false);
        EXPECT_LE(oLeft, 2);
        EXPECT_GE(oRight, CropForm->Panel2->Width() - 3);
        EXPECT_LE(oTop, 2);
        EXPECT_GE(oBottom, CropForm->Panel2->Height() - 3);
        Shot(CropForm, std::string("edit-wide-pixels-") + language);
        CropForm->Close();
        CropForm->Free();
        CropForm = nullptr;
        EXPECT_TRUE(Reports.empty()) << Reports[0];
        App().TranslationTable.clear();
        App().LanguageIndex = App().ShownLanguageIndex = 0;
    }
}

// After the user's Stop both previews paint themselves again: black under
// the crop frame, where the frame moves and where a window closed over
// them, never the stopped picture nor a frame left behind.
TEST_P(EditorPlayback, AfterStopThePreviewsRepaintThemselves)
{
    PrepareCropForm();
    CropForm->Show();
    ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->CurrentPTS() > 500000; }));
    const auto centre = [](TControl* c) { return c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)); };
    const auto pixel = [&](TPoint p) -> std::uint32_t {
        if (GetParam())
            return X11.Peer().RootPixel(p.x, p.y) & 0xFFFFFF;
        HeadlessBackend().BringUpToDate();
        return HeadlessBackend().Pixel(p.x, p.y) & 0xFFFFFF;
    };
    const auto black = [&](TPoint p) {
        if (GetParam())
            X11.Settle(20);
        return pixel(p) == 0;
    };
    const TPoint source = centre(CropForm->panPreview1), output = centre(CropForm->Panel2);
    EXPECT_FALSE(black(source));
    CropForm->StopButtonClick(nullptr);
    EXPECT_TRUE(Until([&] { return black(source) && black(output); }, std::chrono::seconds(5)));
    // The frame typed smaller: where its left side stood, black again.
    const TPoint was = centre(CropForm->szLeftMiddle);
    CropForm->edLeft->SetValue(CropForm->edLeft->Value() + 60);
    EXPECT_TRUE(Until([&] { return black(was); }, std::chrono::seconds(5))) << "the left side left behind";
    // A window closed over both previews.
    TForm* cover = tarnello::test::ShowCover(CropForm->Handle(), CropForm->Width() - 20, 300);
    Application->ProcessMessages();
    cover->Free();
    EXPECT_TRUE(Until([&] { return black(source) && black(output) && black(was); }, std::chrono::seconds(5)));
    Shot(CropForm, "edit-stopped");
    CropForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// A song with its cover in the trim window: the cover shows, the bar
// follows the sound, a pause keeps the place, a seek while paused lands
// where the bar was put (the place reported while paused too), playing goes
// on from there, and the trim marks set there are what OK writes.
TEST_P(EditorPlayback, TheTrimWindowShowsPlaysAndSeeksASongWithItsCover)
{
    const TNullSoundDevice sound;
    ASSERT_EQ(CoverSongs().size(), 2u);
    constexpr std::int64_t kLength = 20000000;
    for (const std::string& song : CoverSongs()) {
        SCOPED_TRACE(song);
        TMediaFile& item = App().MediaFiles[0];
        item.Source = song;
        item.TimeStart = 0;
        item.TimeEnd = kLength;
        Prepare(ClipForm);
        Players.push_back(std::make_unique<TPlayerWithoutSDL>(ClipForm->DIRudidi2.get()));
        ClipForm->Player = Players.back().get();
        ClipForm->Show();
        const TPoint middle = ClipForm->panPreview->ClientToScreen(
            TPoint(ClipForm->panPreview->Width() / 2, ClipForm->panPreview->Height() / 2));
        const auto blue = [&] {
            std::uint32_t r, g, b;
            if (GetParam()) {
                const std::uint32_t c = X11.Peer().RootPixel(middle.x, middle.y);
                r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            } else {
                HeadlessBackend().BringUpToDate();
                const COLORREF c = HeadlessBackend().Pixel(middle.x, middle.y);
                r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
            }
            return b > r + 100 && b > g + 60;
        };
        EXPECT_TRUE(Until(blue, std::chrono::seconds(5)));
        // the bar follows the sound
        ASSERT_TRUE(Until([] { return ClipForm->LastPosition > 1000000; })) << ClipForm->LastPosition;
        EXPECT_LT(ClipForm->LastPosition, 6000000);
        EXPECT_GT(ClipForm->videotrackbar2->Value(), 0);
        EXPECT_LT(ClipForm->videotrackbar2->Value(), 400);
        // a pause keeps the place
        ClipForm->PauseButtonClick(nullptr);
        ASSERT_TRUE(Until([] { return ClipForm->DIRudidi2->Paused(); }));
        const std::int64_t paused = ClipForm->DIRudidi2->CurrentPTS();
        EXPECT_GT(paused, 900000);
        EXPECT_FALSE(Until([&] { return std::llabs(ClipForm->DIRudidi2->CurrentPTS() - paused) > 50000; },
                           std::chrono::milliseconds(500)))
            << ClipForm->DIRudidi2->CurrentPTS() << " after " << paused;
        // the bar put at 75 % while paused
        ClipForm->PositionDragging = true;
        ClipForm->videotrackbar2->SetValue(750);
        ClipForm->videotrackbar2LastChange(nullptr);
        const std::int64_t target = ClipForm->Bar.BarValueToTime(750);
        EXPECT_TRUE(
            Until([&] { return std::llabs(ClipForm->LastPosition - target) < 200000; }, std::chrono::seconds(3)))
            << ClipForm->LastPosition << " for " << target;
        EXPECT_NEAR(static_cast<double>(ClipForm->DIRudidi2->CurrentPTS()), static_cast<double>(target), 200000.0);
        EXPECT_TRUE(ClipForm->DIRudidi2->Paused());
        EXPECT_TRUE(blue());
        ClipForm->SetStartClick(nullptr);
        // playing on from there
        ClipForm->PlayButtonClick(nullptr);
        std::int64_t lowest = ClipForm->LastPosition;
        ASSERT_TRUE(Until([&] {
            lowest = std::min(lowest, ClipForm->LastPosition);
            return ClipForm->LastPosition > target + 500000;
        })) << ClipForm->LastPosition;
        EXPECT_GT(lowest, target - 200000);
        ClipForm->PauseButtonClick(nullptr);
        ASSERT_TRUE(Until([] { return ClipForm->DIRudidi2->Paused(); }));
        ClipForm->SetEndClick(nullptr);
        const std::int64_t start = ClipForm->Bar.TrimStart(), end = ClipForm->Bar.TrimEnd();
        EXPECT_NEAR(static_cast<double>(start), static_cast<double>(target), 200000.0);
        EXPECT_GT(end, start + 400000);
        ClipForm->OkClick(nullptr);
        EXPECT_EQ(item.TimeStart, start);
        EXPECT_EQ(item.TimeEnd, end);
        EXPECT_EQ(item.TrimmedLength, end - start);
        if (song == CoverSongs().back())
            Shot(ClipForm, "trim-song");
        ClipForm->Close();
        ClipForm->Free();
        ClipForm = nullptr;
        EXPECT_TRUE(Reports.empty()) << Reports[0];
    }
}

// A song with its cover in the edit window: it opens paused at the cover in
// both players without falling back on the start's time limit, shows the
// cover, plays with the position following the sound, keeps its place when
// paused, and plays on from where the bar was put.
TEST_P(EditorPlayback, TheEditWindowShowsPlaysAndSeeksASongWithItsCover)
{
    const TNullSoundDevice sound;
    ASSERT_EQ(CoverSongs().size(), 2u);
    for (const std::string& song : CoverSongs()) {
        SCOPED_TRACE(song);
        TMediaFile& item = App().MediaFiles[0];
        item.Source = song;
        item.CropLeft = item.CropRight = item.CropTop = item.CropBottom = 0;
        PrepareCropForm();
        CropForm->StartWaitMs = 20000;
        const auto shown = std::chrono::steady_clock::now();
        CropForm->Show();
        // (both players reported their paused start: the window did not wait out its limit)
        EXPECT_LT(std::chrono::steady_clock::now() - shown, std::chrono::seconds(10));
        ASSERT_TRUE(Until([] {
            TBitmap* a = CropForm->DIRudidi1->CurrentFrame();
            TBitmap* b = CropForm->DIRudidi2->CurrentFrame();
            return a && b && a->Width() == 96 && b->Width() == 96;
        }));
        ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->CurrentPTS() > 1000000; }));
        EXPECT_LT(CropForm->DIRudidi1->CurrentPTS(), 6000000);
        CropForm->PauseButtonClick(nullptr);
        ASSERT_TRUE(Until([] { return CropForm->DIRudidi1->Paused() && CropForm->DIRudidi2->Paused(); }));
        const std::int64_t paused = CropForm->DIRudidi1->CurrentPTS();
        EXPECT_FALSE(Until([&] { return std::llabs(CropForm->DIRudidi1->CurrentPTS() - paused) > 50000; },
                           std::chrono::milliseconds(500)))
            << CropForm->DIRudidi1->CurrentPTS() << " after " << paused;
        CropForm->PositionDragging = true;
        CropForm->videotrackbar->SetValue(CropForm->videotrackbar->MaxValue() * 3 / 4);
        CropForm->videotrackbarLastChange(nullptr);
        const std::int64_t target =
            CropForm->FDuration * CropForm->videotrackbar->Value() / CropForm->videotrackbar->MaxValue();
        EXPECT_TRUE(Until([&] { return std::llabs(CropForm->DIRudidi1->CurrentPTS() - target) < 200000; },
                          std::chrono::seconds(3)))
            << CropForm->DIRudidi1->CurrentPTS() << " for " << target;
        CropForm->PlayButtonClick(nullptr);
        std::int64_t lowest = CropForm->DIRudidi1->CurrentPTS();
        ASSERT_TRUE(Until([&] {
            lowest = std::min(lowest, CropForm->DIRudidi1->CurrentPTS());
            return CropForm->DIRudidi1->CurrentPTS() > target + 500000;
        })) << CropForm->DIRudidi1->CurrentPTS();
        EXPECT_GT(lowest, target - 200000);
        if (song == CoverSongs().back()) {
            CropForm->PauseButtonClick(nullptr);
            Shot(CropForm, "edit-song");
        }
        CropForm->Close();
        CropForm->Free();
        CropForm = nullptr;
        EXPECT_TRUE(Reports.empty()) << Reports[0];
    }
}

// The engine's player as the main window's preview player, taken as
// holding its SDL library (see TPlayerWithoutSDL).
struct TPreviewPlayerWithoutSDL : TPreviewPlayerOf {
    using TPreviewPlayerOf::TPreviewPlayerOf;
    bool SDLLibLoaded() const override { return true; }
};

// A song with its cover in the main window's preview: the cover shows, the
// bar follows the sound, a pause keeps the place, the bar put at 75 %
// while paused moves the player there, and Play goes on from there.
TEST_P(EditorPlayback, ThePreviewShowsPlaysAndSeeksASongWithItsCover)
{
    const TNullSoundDevice sound;
    ASSERT_EQ(CoverSongs().size(), 2u);
    for (const std::string& song : CoverSongs()) {
        SCOPED_TRACE(song);
        App().MediaFiles[0].Source = song;
        TForm* form = new TForm(nullptr);
        form->SetBounds(20, 20, 260, 240);
        TPanel* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(10, 10, 225, 147);
        TspSkinTrackBar* bar = new TspSkinTrackBar(form);
        bar->SetParent(form);
        bar->SetBounds(10, 165, 225, 20);
        bar->SetMaxValue(1000);
        TspSkinStdLabel* label = new TspSkinStdLabel(form);
        label->SetParent(form);
        label->SetBounds(10, 190, 225, 16);
        form->Show();
        TDIRudidi engine(nullptr);
        TPreviewPlayerWithoutSDL player(&engine);
        TPreviewPanel preview(&player);
        preview.panPreview = panel;
        preview.VideoTrackBar = bar;
        preview.lblPlayTime = label;
        preview.SelectedRow = [] { return 1; };
        preview.PrimaryButtonDown = [] { return false; };
        preview.ReportError = [this](const std::string& m, const std::string& mark) {
            Reports.push_back(mark + " " + m);
        };
        preview.AttachEvents(&engine);
        preview.PlayButtonClick(nullptr);
        EXPECT_TRUE(Until([&] {
            TBitmap* b = engine.CurrentFrame();
            return b && b->Width() == 96;
        }, std::chrono::seconds(5)));
        ASSERT_TRUE(Until([&] { return engine.CurrentPTS() > 1000000 && bar->Value() > 0; }));
        EXPECT_LT(bar->Value(), 300);
        preview.PauseButtonClick(nullptr);
        ASSERT_TRUE(Until([&] { return engine.Paused(); }));
        const std::int64_t paused = engine.CurrentPTS();
        EXPECT_FALSE(Until([&] { return std::llabs(engine.CurrentPTS() - paused) > 50000; },
                           std::chrono::milliseconds(500)));
        preview.VideoTrackBarStartDragButton(nullptr);
        bar->SetValue(750);
        preview.VideoTrackBarLastChange(nullptr);
        const std::int64_t target = preview.FDuration * 750 / 1000;
        EXPECT_TRUE(Until([&] { return std::llabs(engine.CurrentPTS() - target) < 200000; }, std::chrono::seconds(3)))
            << engine.CurrentPTS() << " for " << target;
        EXPECT_NEAR(bar->Value(), 750, 10);
        preview.PlayButtonClick(nullptr);
        std::int64_t lowest = engine.CurrentPTS();
        ASSERT_TRUE(Until([&] {
            lowest = std::min(lowest, engine.CurrentPTS());
            return engine.CurrentPTS() > target + 500000;
        })) << engine.CurrentPTS();
        EXPECT_GT(lowest, target - 200000);
        EXPECT_GE(bar->Value(), 750);
        preview.StopButtonClick(nullptr);
        form->Free();
        Application->ProcessMessages();
        EXPECT_TRUE(Reports.empty()) << Reports[0];
    }
}

// Positions told and pictures shown while a player plays on from ATarget
// (microseconds) for about two seconds: the position never goes back and
// tells nothing of an earlier place, the picture on screen follows it (never
// one held under a running time) and both move on.
void ExpectPlaysOnFrom(TDIRudidi& APlayer, const std::function<std::int64_t()>& APosition, std::int64_t ATarget,
                       bool APictures)
{
    std::int64_t last = APosition(), lowest = last, highest = last, worstApart = 0;
    int back = 0, compared = 0;
    bool landed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Until([&] {
        const std::int64_t p = APosition();
        // (the sound's clock is read again at each block: a few hundredths back at most)
        back += p < last - 100000;
        last = p;
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
        // Until a picture of the place asked for is shown, the place told is
        // that place, over the picture shown before it; from then on the
        // picture follows the time.
        if (APictures) {
            std::int64_t shown = -1;
            APlayer.CurrentFrame(shown);
            const std::int64_t now = APlayer.CurrentPTS();
            landed = landed || (shown >= 0 && std::llabs(shown - ATarget) < 300000);
            if (landed && shown >= 0) {
                ++compared;
                if (std::llabs(now - shown) > std::llabs(worstApart)) worstApart = now - shown;
            }
        }
        return std::chrono::steady_clock::now() > end;
    }, std::chrono::seconds(5));
    EXPECT_EQ(back, 0) << "the time went back";
    EXPECT_GT(lowest, ATarget - 200000) << "for " << ATarget;
    EXPECT_LT(highest, ATarget + 3000000) << "for " << ATarget;
    EXPECT_GT(highest, ATarget + 500000) << "for " << ATarget;
    if (APictures)
        EXPECT_GT(compared, 0) << "no picture of the place asked for, " << ATarget << ", was shown";
    EXPECT_LT(std::llabs(worstApart), 500000) << "the picture stood " << worstApart << " us from the position";
}

// A song paused in the trim window, its bar dropped at 80 % and at once at
// 10 %: the time shown goes to the last place the bar was dropped at before
// Play, and Play goes on from there (never from the place before).
TEST_P(EditorPlaybackInMemory, TheTrimWindowsBarDroppedTwiceWhilePausedPlaysOnFromTheLastDrop)
{
    const TNullSoundDevice sound;
    ASSERT_FALSE(CoverSongs().empty());
    TMediaFile& item = App().MediaFiles[0];
    item.Source = CoverSongs()[0];
    item.TimeStart = 0;
    item.TimeEnd = 20000000;
    Prepare(ClipForm);
    ClipForm->PrimaryButtonDown = IsPrimaryMouseButtonDown;
    Players.push_back(std::make_unique<TPlayerWithoutSDL>(ClipForm->DIRudidi2.get()));
    TPlayerWithoutSDL& player = *Players.back();
    ClipForm->Player = &player;
    ClipForm->Show();
    ASSERT_TRUE(Until([] { return ClipForm->LastPosition > 500000; })) << ClipForm->LastPosition;
    ClipForm->PauseButtonClick(nullptr);
    ASSERT_TRUE(Until([] { return ClipForm->DIRudidi2->Paused(); }));
    TspSkinTrackBar* bar = ClipForm->videotrackbar2;
    DropTheThumbAt(bar, bar->Width() * 8 / 10);
    DropTheThumbAt(bar, bar->Width() / 10);
    ASSERT_TRUE(Until([] { return !ClipForm->PositionDragging; }));
    const std::int64_t target = player.LastSeek;
    EXPECT_NEAR(static_cast<double>(target), 2000000.0, 400000.0);
    // before Play: the time shown is the place dropped at
    EXPECT_TRUE(Until([&] { return std::llabs(ClipForm->LastPosition - target) < 200000; }, std::chrono::seconds(5)))
        << ClipForm->LastPosition << " for " << target;
    EXPECT_EQ(ClipForm->lblPlayTime->Caption(), FormatMicroseconds(ClipForm->LastPosition) + " / 00:00:20");
    EXPECT_TRUE(ClipForm->DIRudidi2->Paused());
    ClipForm->PlayButtonClick(nullptr);
    ExpectPlaysOnFrom(*ClipForm->DIRudidi2, [] { return ClipForm->LastPosition; }, target, false);
    ClipForm->Close();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// The main window's preview playing a clip, its bar dragged three times in
// quick succession: the preview goes on from the last place dropped at, the
// time label never goes back and the picture follows it at the clip's pace.
TEST_P(EditorPlaybackInMemory, ThePreviewsBarDraggedQuicklyWhilePlayingGoesOnFromTheLastDrop)
{
    TForm* form = new TForm(nullptr);
    form->SetBounds(20, 20, 260, 240);
    TPanel* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 225, 147);
    TspSkinTrackBar* bar = new TspSkinTrackBar(form);
    bar->SetParent(form);
    bar->SetBounds(10, 165, 225, 20);
    bar->SetMaxValue(1000);
    TspSkinStdLabel* label = new TspSkinStdLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 190, 225, 16);
    form->Show();
    TDIRudidi engine(nullptr);
    TPreviewPlayerWithoutSDL player(&engine);
    TPreviewPanel preview(&player);
    preview.panPreview = panel;
    preview.VideoTrackBar = bar;
    preview.lblPlayTime = label;
    preview.SelectedRow = [] { return 1; };
    preview.PrimaryButtonDown = IsPrimaryMouseButtonDown;
    preview.ReportError = [this](const std::string& m, const std::string& mark) { Reports.push_back(mark + " " + m); };
    preview.AttachEvents(&engine);
    // (as the main window binds its bar)
    bar->OnStartDragButton = MakeEvent(&preview, &TPreviewPanel::VideoTrackBarStartDragButton);
    bar->OnLastChange = MakeEvent(&preview, &TPreviewPanel::VideoTrackBarLastChange);
    preview.PlayButtonClick(nullptr);
    ASSERT_TRUE(Until([&] { return engine.CurrentPTS() > 500000 && bar->Value() > 0; }));
    for (int at : {8, 4, 2}) DropTheThumbAt(bar, bar->Width() * at / 10);
    const std::int64_t target = preview.FDuration * bar->Value() / 1000;
    EXPECT_NEAR(static_cast<double>(target), 1200000.0, 300000.0);
    EXPECT_TRUE(Until([&] { return std::llabs(engine.CurrentPTS() - target) < 300000; }, std::chrono::seconds(5)))
        << engine.CurrentPTS() << " for " << target;
    // (the label, in whole seconds, never goes back either, once it tells
    // the last place asked for: the positions reach it as events)
    const std::string asked = PreviewTimeText(target).substr(0, 8);
    EXPECT_TRUE(Until([&] {
        return label->Caption().substr(0, 8) == asked || engine.CurrentPTS() > target + 1000000;
    }, std::chrono::seconds(5))) << label->Caption() << " for " << asked;
    std::string shown = label->Caption().substr(0, 8);
    int labelBack = 0;
    ExpectPlaysOnFrom(engine, [&] {
        const std::string now = label->Caption().substr(0, 8);
        labelBack += now < shown;
        shown = now;
        return engine.CurrentPTS();
    }, target, true);
    EXPECT_EQ(labelBack, 0) << "the time label went back";
    preview.StopButtonClick(nullptr);
    form->Free();
    Application->ProcessMessages();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

// A screen recording whose sound starts 5 s after its pictures, played in
// the main window's preview: the time label and the picture run from the
// start at the clip's pace, with silence, not from the sound's start.
TEST_P(EditorPlaybackInMemory, ThePreviewOfAClipWhoseSoundStartsLateRunsFromItsStart)
{
    const TNullSoundDevice sound;
    static const std::string clip = [] {
        const char* tmp = std::getenv("TARNELLO_TEST_TMP");
        const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/editor-late-sound.mkv";
        const std::string part = file + "." + std::to_string(::getpid()) + ".mkv";
        if (!tarnello::test::MakeClip(part, "-f lavfi -i testsrc2=s=320x240:r=25:d=8 -itsoffset 5 -f lavfi -i "
                                            "sine=f=440:d=3 -map 0:v -map 1:a -c:v libx264 -preset ultrafast "
                                            "-pix_fmt yuv420p -c:a aac") ||
            std::rename(part.c_str(), file.c_str()) != 0)
            return std::string();
        return file;
    }();
    ASSERT_FALSE(clip.empty());
    App().MediaFiles[0].Source = clip;
    TForm* form = new TForm(nullptr);
    form->SetBounds(20, 20, 260, 240);
    TPanel* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 225, 147);
    TspSkinTrackBar* bar = new TspSkinTrackBar(form);
    bar->SetParent(form);
    bar->SetBounds(10, 165, 225, 20);
    bar->SetMaxValue(1000);
    TspSkinStdLabel* label = new TspSkinStdLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 190, 225, 16);
    form->Show();
    TDIRudidi engine(nullptr);
    TPreviewPlayerWithoutSDL player(&engine);
    TPreviewPanel preview(&player);
    preview.panPreview = panel;
    preview.VideoTrackBar = bar;
    preview.lblPlayTime = label;
    preview.SelectedRow = [] { return 1; };
    preview.PrimaryButtonDown = [] { return false; };
    preview.ReportError = [this](const std::string& m, const std::string& mark) { Reports.push_back(mark + " " + m); };
    preview.AttachEvents(&engine);
    preview.PlayButtonClick(nullptr);
    // (from its first picture on)
    ASSERT_TRUE(Until([&] {
        std::int64_t shown = -1;
        engine.CurrentFrame(shown);
        return shown >= 0;
    }, std::chrono::seconds(5)));
    std::string latest;
    ExpectPlaysOnFrom(engine, [&] {
        latest = std::max(latest, label->Caption().substr(0, 8));
        return engine.CurrentPTS();
    }, 0, true);
    EXPECT_LE(latest, "00:00:02") << "the time label ran ahead of the pictures";
    EXPECT_LT(bar->Value(), 400) << "of 1000 for 8 s";
    preview.StopButtonClick(nullptr);
    form->Free();
    Application->ProcessMessages();
    EXPECT_TRUE(Reports.empty()) << Reports[0];
}

const auto ScreenName = [](const auto& info) { return info.param ? "X11" : "Memory"; };
INSTANTIATE_TEST_SUITE_P(Screens, EditorPlayback, ::testing::Values(false, true), ScreenName);
INSTANTIATE_TEST_SUITE_P(Screens, EditorPlaybackOnX11, ::testing::Values(true), ScreenName);
INSTANTIATE_TEST_SUITE_P(Screens, EditorPlaybackInMemory, ::testing::Values(false), ScreenName);

}  // namespace
