// The player demo: a form read from its stored description, with a panel the
// player draws into and play, pause and stop buttons, playing a generated
// clip headless (memory screen to PNG) and on the X display.
#include <cstdlib>

#include "PlayerDemoForm.h"
#include "PlayerTestSupport.h"
#include "engine/bindings/FFLoad.h"
#include "platform/backend/Headless.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"
#include "support/TestSupport.h"
#include "support/X11ScreenReader.h"

namespace tarnello::test {
namespace {

// One colour (0x2040C0) with a white box in the top left quarter.
std::string DemoClip()
{
    return PlayerFixture("colour.mp4", "-f lavfi -i color=c=0x2040C0:s=160x120:r=25:d=2 "
                                       "-vf drawbox=x=0:y=0:w=80:h=60:color=white:t=fill -c:v libx264 "
                                       "-preset ultrafast -pix_fmt yuv420p");
}

bool Near(uint32_t ARgb, int R, int G, int B, int ATol = 6)
{
    return std::abs(int(ARgb >> 16 & 0xFF) - R) <= ATol && std::abs(int(ARgb >> 8 & 0xFF) - G) <= ATol &&
           std::abs(int(ARgb & 0xFF) - B) <= ATol;
}

// Plays, pauses (the picture in the panel, saved) and stops through the
// buttons.
void RunDemo(TPlayerDemoForm* AForm, const TDemoScreen& AScreen)
{
    const auto& pixel = AScreen.Pixel;
    TPlayerEvents events(*AForm->Player);
    AForm->Clip = DemoClip();
    AForm->PlayButton->Click();
    ASSERT_EQ(AForm->Player->LastErrMsg(), "");
    ASSERT_TRUE(PumpUntil([&] { return AForm->Player->CurrentPTS() > 200000; }));
    AForm->PauseButton->Click();
    ASSERT_TRUE(PumpUntil([&] { return events.CountOf(psPause) > 0; }));
    // blue with the white box in the top left quarter, filling the panel
    ASSERT_TRUE(PumpUntil([&] { return Near(pixel(240, 180), 0x20, 0x40, 0xC0) && Near(pixel(40, 30), 255, 255, 255, 8); }))
        << std::hex << pixel(240, 180) << " " << pixel(40, 30);
    AScreen.Shot();
    AForm->PlayButton->Click();  // resumes
    ASSERT_TRUE(PumpUntil([&] { return events.CountOf(psResume) > 0; }));
    AForm->StopButton->Click();
    EXPECT_EQ(AForm->Player->PlayState(), psStop);
    // the last event reaches the recorder before it goes
    EXPECT_TRUE(PumpUntil([&] { return events.CountOf(psStop) > 0; }));
    AForm->Player->OnState = nullptr;
    AForm->Player->OnPosition = nullptr;
}

class PlayerDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg(); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    static TPlayerDemoForm* MakeForm() { return CreateDemoForm<TPlayerDemoForm>(); }
};

TEST_F(PlayerDemoTest, PlaysPausesAndStopsHeadless)
{
    HeadlessReset();
    TPlayerDemoForm* form = MakeForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Screen && form->PlayButton && form->Player);
    // the player's settings come from the description
    EXPECT_EQ(form->Player->AudioVolume(), 100);
    EXPECT_FALSE(form->Player->TriggerEventInMainThread());
    RunShownHeadless(form, FixtureFolder() + "/../player-demo.png", RunDemo);
}

TEST_F(PlayerDemoTest, PlaysPausesAndStopsOnTheXDisplay)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    RunShownOnXDisplay(MakeForm, FixtureFolder() + "/../player-demo-x11.png", RunDemo);
}

}  // namespace
}  // namespace tarnello::test
