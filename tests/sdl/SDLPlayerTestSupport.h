#pragma once
// Helpers of the tests of the player playing through its SDL copy.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SDLOutputTestSupport.h"
#include "engine/bindings/FFLoad.h"
#include "platform/gui/Forms.h"
#include "support/FormScreenSupport.h"
#include "support/TestSupport.h"

namespace tarnello::test {

// A suite's player libraries and its clips in a folder of its own: Begin
// loads the libraries and makes each clip with the ffmpeg tool (AMake: its
// arguments before the output's name), End frees both.
class TPlayerSuiteClips {
public:
    static void Begin(std::unique_ptr<TempDir>& AFolder, const std::vector<std::pair<std::string, std::string>>& AClips)
    {
        ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg();
        AFolder = std::make_unique<TempDir>();
        for (const auto& [name, make] : AClips) {
            const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y " + make + " '" +
                                    AFolder->file(name) + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
    static void End(std::unique_ptr<TempDir>& AFolder)
    {
        AFolder.reset();
        FFLoader().Unload(PlayerLibraries);
    }
};

// Video black (Y 16) and white (Y 235) as the display shows them: black and
// white, not the greys SDL's full-range conversion alone would make of them.
constexpr int SDLBlack = 0, SDLWhite = 255;

// ARgb (0xRRGGBB) is the grey AGrey, give or take ATol.
inline bool NearGrey(uint32_t ARgb, int AGrey, int ATol = 8)
{
    return std::abs(int(ARgb >> 16 & 0xFF) - AGrey) <= ATol && std::abs(int(ARgb >> 8 & 0xFF) - AGrey) <= ATol &&
           std::abs(int(ARgb & 0xFF) - AGrey) <= ATol;
}

}  // namespace tarnello::test
