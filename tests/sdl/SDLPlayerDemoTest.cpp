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
#include "SDLPlayerTestSupport.h"
#include "engine/PlayerDemoForm.h"
#include "SDLTestSupport.h"
#include "engine/bindings/FFLoad.h"
#include "engine/player/FFPlay.h"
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

// The demo form with the player's SDL settings in its description.
class TSDLPlayerDemoForm : public TPlayerDemoForm {
public:
    using TPlayerDemoForm::TPlayerDemoForm;

    // the demo's description with the player's SDL settings added
    static std::string_view FormDescription()
    {
        static const std::string text = [] {
            std::string d(TPlayerDemoForm::FormDescription());
            auto replace = [&d](const std::string& AFrom, const std::string& ATo) {
                size_t at = d.find(AFrom);
                if (at != std::string::npos) d.replace(at, AFrom.size(), ATo);
            };
            replace("object PlayerDemoForm: TPlayerDemoForm", "object SDLPlayerDemoForm: TSDLPlayerDemoForm");
            replace("    TriggerEventInMainThread = False\n",
                    "    TriggerEventInMainThread = False\n    VideoDriver = vdGDI\n    HijackCursor = False\n");
            return d;
        }();
        return text;
    }

    PUBLISHED(TSDLPlayerDemoForm, TPlayerDemoForm) {}
};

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
        TSDLPlayerDemoForm* form = CreateDemoForm<TSDLPlayerDemoForm>();
        if (!form) return nullptr;
        form->Clip = Clip;
        EXPECT_TRUE(form->Player->LoadAVLib(""));
        EXPECT_TRUE(form->Player->LoadSDLLib(Dir.path(), "SDL_demo.so")) << form->Player->LastErrMsg();
        return form;
    }

    // Plays, pauses (the picture in the panel, saved), optionally covers
    // and uncovers the panel while paused, resumes and stops.
    void RunDemo(TPlayerDemoForm* AForm, const TDemoScreen& AScreen, bool ACover)
    {
        const auto& pixel = AScreen.Pixel;
        AForm->PlayButton->Click();
        ASSERT_EQ(AForm->Player->LastErrMsg(), "");
        ASSERT_TRUE(PumpUntil([&] { return AForm->Player->CurrentPTS() > 200000; }));
        AForm->PauseButton->Click();
        ASSERT_TRUE(PumpUntil([&] { return AForm->Player->Paused(); }));
        ASSERT_TRUE(PumpUntil([&] { return NearGrey(pixel(80, 60), SDLWhite) && NearGrey(pixel(240, 180), SDLBlack); }))
            << std::hex << pixel(80, 60) << " " << pixel(240, 180);
        AScreen.Shot();
        if (ACover) {
            // covered by a grey form and uncovered while paused: drawn again
            TForm* cover = ShowCover(AForm->Screen->Handle(), 200, 150);
            ASSERT_TRUE(PumpUntil([&] { return !NearGrey(pixel(60, 40), SDLWhite); }));
            cover->Free();
            ASSERT_TRUE(PumpUntil([&] { return NearGrey(pixel(60, 40), SDLWhite) && NearGrey(pixel(240, 180), SDLBlack); }))
                << std::hex << pixel(60, 40);
            EXPECT_TRUE(AForm->Player->Paused());
        }
        AForm->PlayButton->Click();  // resumes
        ASSERT_TRUE(PumpUntil([&] { return !AForm->Player->Paused(); }));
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
    RunShownHeadless(form, ShotPath("sdl-player-demo.png"),
                     [this](TPlayerDemoForm* AForm, const TDemoScreen& AScreen) { RunDemo(AForm, AScreen, false); });
}

TEST_F(SDLPlayerDemoTest, PlaysPausesAndStopsOnTheXDisplay)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    RunShownOnXDisplay([this] { return MakeForm(); }, ShotPath("sdl-player-demo-x11.png"),
                       [this](TPlayerDemoForm* AForm, const TDemoScreen& AScreen) { RunDemo(AForm, AScreen, true); });
}

}  // namespace
}  // namespace tarnello::test
