#pragma once
// Helpers of the tests of the player playing through its SDL copy.
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "SDLOutputTestSupport.h"
#include "platform/gui/Forms.h"
#include "support/FormScreenSupport.h"

namespace tarnello::test {

// SDL converts pictures as full range: video black (Y 16) shows #101010 and
// video white (Y 235) #EBEBEB.
constexpr int SDLBlack = 16, SDLWhite = 235;

// ARgb (0xRRGGBB) is the grey AGrey, give or take ATol.
inline bool NearGrey(uint32_t ARgb, int AGrey, int ATol = 8)
{
    return std::abs(int(ARgb >> 16 & 0xFF) - AGrey) <= ATol && std::abs(int(ARgb >> 8 & 0xFF) - AGrey) <= ATol &&
           std::abs(int(ARgb & 0xFF) - AGrey) <= ATol;
}

}  // namespace tarnello::test
