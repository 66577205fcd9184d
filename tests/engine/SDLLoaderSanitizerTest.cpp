// Under AddressSanitizer a private SDL copy loads as anywhere (it is opened
// without RTLD_DEEPBIND, which the sanitizer refuses by ending the process);
// only beside an SDL already in the process's global scope, where the copy
// would need deep binding, the loader refuses with a clear message instead.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "engine/libsdl/SDLLoader.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(UNDER_ADDRESS_SANITIZER)
TEST(SDLLoaderSanitizerTest, LoadsTheSystemsSDLUnderAddressSanitizer)
{
    TSDLLoader loader;
    ASSERT_TRUE(loader.Load("", "libSDL-1.2.so.0")) << loader.LastErrMsg();
    EXPECT_TRUE(loader.Loaded());
    // bound to the copy's own code, which runs
    ASSERT_NE(loader.Functions().SDL_Init, nullptr);
    ASSERT_EQ(loader.Functions().SDL_Init(0), 0) << loader.Functions().SDL_GetError();
    loader.Functions().SDL_Quit();
    loader.Unload();
    EXPECT_FALSE(loader.Loaded());
}

// (in a process of its own: SDL 2 stays in the global scope once loaded)
TEST(SDLLoaderSanitizerTest, RefusesCleanlyBesideAnSDLInTheGlobalScope)
{
    EXPECT_EXIT(
        {
            if (!dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL))
                std::_Exit(2);
            TSDLLoader loader;
            const bool loaded = loader.Load("", "libSDL-1.2.so.0");
            const bool said = loader.LastErrMsg() ==
                              "Load library libSDL-1.2.so.0 error: this program runs under a sanitizer that cannot "
                              "load a private SDL copy beside the SDL library already in the process";
            std::_Exit(!loaded && !loader.Loaded() && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif
