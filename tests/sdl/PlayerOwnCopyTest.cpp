// A player whose media libraries bring SDL by its bare name while another
// player holds a private copy: the dynamic linker answers the name with that
// copy, the player refuses it, and the player still gets its media
// libraries alone and then a private copy of its own (what the trim window
// does after its first player library load fails).
#include <gtest/gtest.h>

#include "SDLTestSupport.h"
#include "engine/player/FFPlay.h"
#include "support/TestSupport.h"

using tarnello::test::CopySDLLibrary;
using tarnello::test::TempDir;

TEST(PlayerOwnCopy, ARefusedBareNameLeavesTheMediaLibrariesAndRoomForACopy)
{
    TempDir dir;
    ASSERT_TRUE(CopySDLLibrary(dir.path(), "SDL_0.so")) << "libSDL-1.2.so.0 is not installed";
    ASSERT_TRUE(CopySDLLibrary(dir.path(), "SDL_3.so"));
    TDIRudidi first(nullptr), second(nullptr);
    ASSERT_TRUE(first.LoadSDLLib(dir.path(), "SDL_0.so")) << first.LastErrMsg();

    EXPECT_FALSE(second.LoadAVLib("", true));
    EXPECT_NE(second.LastErrMsg().find("another instance"), std::string::npos) << second.LastErrMsg();
    EXPECT_FALSE(second.SDLLibLoaded());
    EXPECT_TRUE(first.SDLLibLoaded());

    ASSERT_TRUE(second.LoadAVLib("", false)) << second.LastErrMsg();
    EXPECT_TRUE(second.AVLibLoaded());
    ASSERT_TRUE(second.LoadSDLLib(dir.path(), "SDL_3.so")) << second.LastErrMsg();
    EXPECT_TRUE(second.SDLLibLoaded());
    EXPECT_TRUE(first.SDLLibLoaded());
}
