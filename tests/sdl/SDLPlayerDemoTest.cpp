// A form read from its stored description, with a panel, play, pause and
// stop buttons and a player whose SDL settings come from the description,
// playing a generated clip through the player's own SDL copy: headless (the
// memory screen) and on the X display (x11 back-end), both saved to PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "SDLOutputTestSupport.h"
#include "SDLTestSupport.h"
#include "engine/bindings/FFLoad.h"
#include "engine/player/FFPlay.h"
#include "platform/backend/BackendSelect.h"
#include "platform/backend/Headless.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"
#include "support/TestSupport.h"
#include "support/X11ScreenReader.h"

namespace tarnello::test {
namespace {

class TSDLPlayerDemoForm : public TForm {
public:
    using TForm::TForm;
    TPanel* Screen = nullptr;
    TPanel* PlayButton = nullptr;
    TPanel* PauseButton = nullptr;
    TPanel* StopButton = nullptr;
    TDIRudidi* Player = nullptr;
    std::string Clip;

    void PlayClick(TObject*)
    {
        if (Player->PlayState() == psStop)
            Player->Open(Clip, Screen->Handle(), false);
        else
            Player->Resume();
    }
    void PauseClick(TObject*) { Player->Pause(); }
    void StopClick(TObject*) { Player->Stop(true); }

    static std::string_view FormDescription()
    {
        return R"(object SDLPlayerDemoForm: TSDLPlayerDemoForm
  Left = 500
  Top = 600
  Width = 340
  Height = 330
  Caption = 'Tarnello SDL player'
  object Player: TDIRudidi
    TriggerEventInMainThread = False
    VideoDriver = vdGDI
    HijackCursor = False
  end
  object Screen: TPanel
    Left = 10
    Top = 10
    Width = 320
    Height = 240
    BevelOuter = bvNone
    Color = $00000000
  end
  object PlayButton: TPanel
    Left = 10
    Top = 256
    Width = 100
    Height = 30
    Caption = 'Play'
    OnClick = PlayClick
  end
  object PauseButton: TPanel
    Left = 120
    Top = 256
    Width = 100
    Height = 30
    Caption = 'Pause'
    OnClick = PauseClick
  end
  object StopButton: TPanel
    Left = 230
    Top = 256
    Width = 100
    Height = 30
    Caption = 'Stop'
    OnClick = StopClick
  end
end
)";
    }

    PUBLISHED(TSDLPlayerDemoForm, TForm)
    {
        P.Member("Screen", &TSDLPlayerDemoForm::Screen);
        P.Member("PlayButton", &TSDLPlayerDemoForm::PlayButton);
        P.Member("PauseButton", &TSDLPlayerDemoForm::PauseButton);
        P.Member("StopButton", &TSDLPlayerDemoForm::StopButton);
        P.Member("Player", &TSDLPlayerDemoForm::Player);
        P.Handler("PlayClick", &TSDLPlayerDemoForm::PlayClick);
        P.Handler("PauseClick", &TSDLPlayerDemoForm::PauseClick);
        P.Handler("StopClick", &TSDLPlayerDemoForm::StopClick);
    }
};

bool Pump(const std::function<bool()>& APred)
{
    bool ok = WaitFor([&] {
        Application->ProcessMessages();
        return APred();
    });
    Application->ProcessMessages();
    return ok;
}

// Grey levels as SDL shows them (full range): video white and black.
bool NearGrey(uint32_t ARgb, int AGrey, int ATol = 8)
{
    return std::abs(int(ARgb >> 16 & 0xFF) - AGrey) <= ATol && std::abs(int(ARgb >> 8 & 0xFF) - AGrey) <= ATol &&
           std::abs(int(ARgb & 0xFF) - AGrey) <= ATol;
}
constexpr int Black = 16, White = 235;

class SDLPlayerDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg(); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_demo.so"));
        Clip = Dir.file("demo.mp4");
        std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=black:s=160x120:r=25:d=4 "
                          "-f lavfi -i sine=f=440:r=44100:d=4 -vf drawbox=x=0:y=0:w=80:h=60:color=white:t=fill "
                          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest '" + Clip + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    TSDLPlayerDemoForm* MakeForm()
    {
        RegisterClasses<TSDLPlayerDemoForm, TPanel, TDIRudidi>();
        TSDLPlayerDemoForm* form = nullptr;
        TCustomForm* mainBefore = Application->MainForm();
        Application->CreateForm(form);
        Application->SetMainForm(mainBefore);
        if (!form) return nullptr;
        form->Clip = Clip;
        EXPECT_TRUE(form->Player->LoadAVLib(""));
        EXPECT_TRUE(form->Player->LoadSDLLib(Dir.path(), "SDL_demo.so")) << form->Player->LastErrMsg();
        return form;
    }

    // Plays, pauses (the picture in the panel, saved), optionally covers
    // and uncovers the panel while paused, resumes and stops.
    void RunDemo(TSDLPlayerDemoForm* AForm, const std::function<uint32_t(int, int)>& APixel,
                 const std::function<void()>& AShot, bool ACover)
    {
        AForm->PlayButton->Click();
        ASSERT_EQ(AForm->Player->LastErrMsg(), "");
        ASSERT_TRUE(Pump([&] { return AForm->Player->CurrentPTS() > 200000; }));
        AForm->PauseButton->Click();
        ASSERT_TRUE(Pump([&] { return AForm->Player->Paused(); }));
        ASSERT_TRUE(Pump([&] { return NearGrey(APixel(80, 60), White) && NearGrey(APixel(240, 180), Black); }))
            << std::hex << APixel(80, 60) << " " << APixel(240, 180);
        AShot();
        if (ACover) {
            // covered by a grey form and uncovered while paused: drawn again
            TForm* cover = new TForm(nullptr);
            RECT pr{};
            GetWindowRect(AForm->Screen->Handle(), &pr);
            cover->SetBounds(pr.left, pr.top, 200, 150);
            cover->Show();
            ASSERT_TRUE(Pump([&] { return !NearGrey(APixel(60, 40), White); }));
            cover->Free();
            ASSERT_TRUE(Pump([&] { return NearGrey(APixel(60, 40), White) && NearGrey(APixel(240, 180), Black); }))
                << std::hex << APixel(60, 40);
            EXPECT_TRUE(AForm->Player->Paused());
        }
        AForm->PlayButton->Click();  // resumes
        ASSERT_TRUE(Pump([&] { return !AForm->Player->Paused(); }));
        AForm->StopButton->Click();
        EXPECT_EQ(AForm->Player->PlayState(), psStop);
    }

    TempDir Dir;
    std::string Clip;
};

TEST_F(SDLPlayerDemoTest, PlaysPausesAndStopsHeadless)
{
    HeadlessReset();
    TSDLPlayerDemoForm* form = MakeForm();
    ASSERT_TRUE(form && form->Screen && form->Player);
    // the player's SDL settings come from the description
    EXPECT_EQ(form->Player->VideoDriver(), vdGDI);
    EXPECT_EQ(form->Player->AudioDriver(), adDefault);
    EXPECT_FALSE(form->Player->HijackCursor());
    EXPECT_TRUE(form->Player->HijackWndProc());
    form->Show();
    Application->ProcessMessages();
    RunDemo(
        form,
        [&](int X, int Y) {
            POINT p{X, Y};
            ClientToScreen(form->Screen->Handle(), &p);
            HeadlessBackend().Compose();
            COLORREF c = HeadlessBackend().Pixel(p.x, p.y);
            return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        },
        [&] { SaveWindowShot(form->Handle(), ShotPath("sdl-player-demo.png")); }, false);
    form->Free();
    Application->ProcessMessages();
    HeadlessReset();
}

TEST_F(SDLPlayerDemoTest, PlaysPausesAndStopsOnTheXDisplay)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    setenv("TARNELLO_BACKEND", "x11", 1);
    std::string error;
    ASSERT_TRUE(SelectWindowBackend(&error)) << error;
    {
        TSDLPlayerDemoForm* form = MakeForm();
        ASSERT_TRUE(form);
        form->Show();
        Application->ProcessMessages();
        X11ScreenReader screen;
        ASSERT_TRUE(screen.Ok());
        RunDemo(
            form,
            [&](int X, int Y) {
                POINT p{X, Y};
                ClientToScreen(form->Screen->Handle(), &p);
                screen.Sync();
                return screen.RootPixel(p.x, p.y) & 0xFFFFFFu;
            },
            [&] {
                RECT r{};
                GetWindowRect(form->Handle(), &r);
                screen.SavePng(r.left, r.top, r.right - r.left, r.bottom - r.top, ShotPath("sdl-player-demo-x11.png"));
            },
            true);
        form->Free();
    }
    Application->ProcessMessages();
    ShutdownWindowBackend();
    unsetenv("TARNELLO_BACKEND");
}

}  // namespace
}  // namespace tarnello::test
