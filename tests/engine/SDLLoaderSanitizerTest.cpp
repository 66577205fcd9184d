// Under AddressSanitizer (which ends the process on an RTLD_DEEPBIND load)
// the SDL loader refuses with a clear message instead.
#include <gtest/gtest.h>

#include "engine/libsdl/SDLLoader.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(UNDER_ADDRESS_SANITIZER)
TEST(SDLLoaderSanitizerTest, RefusesCleanlyUnderAddressSanitizer)
{
    TSDLLoader loader;
    EXPECT_FALSE(loader.Load("", "libSDL-1.2.so.0"));
    EXPECT_EQ(loader.LastErrMsg(),
              "Load library libSDL-1.2.so.0 error: this program runs under a sanitizer that cannot load a private "
              "SDL copy");
    EXPECT_FALSE(loader.Loaded());
}
#endif
