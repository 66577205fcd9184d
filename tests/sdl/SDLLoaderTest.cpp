// The SDL loader: one file per loader in the whole process, told apart by
// identity; every entry point bound or none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "SDLTestSupport.h"
#include "engine/libsdl/SDLLoader.h"
#include "support/TestSupport.h"

using tarnello::test::CopySDLLibrary;
using tarnello::test::TempDir;
using tarnello::test::WriteTextFile;

namespace {

class SDLLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_0.so")) << "libSDL-1.2.so.0 is not installed";
        ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_1.so"));
    }
    TempDir Dir;
};

TEST_F(SDLLoaderTest, LoadsACopyAndBindsEveryEntryPoint)
{
    TSDLLoader loader;
    ASSERT_TRUE(loader.Load(Dir.path(), "SDL_0.so")) << loader.LastErrMsg();
    EXPECT_TRUE(loader.Loaded());
    EXPECT_EQ(loader.LibFile(), Dir.path() + "/SDL_0.so");
    const TSDLFunctions& f = loader.Functions();
    for (const void* p :
         {(const void*)f.SDL_Init, (const void*)f.SDL_Quit, (const void*)f.PutEnv, (const void*)f.SDL_GetError,
          (const void*)f.SDL_OpenAudio, (const void*)f.SDL_SetVideoMode, (const void*)f.SDL_mutexP,
          (const void*)f.SDL_mutexV, (const void*)f.SDL_VideoDriverName, (const void*)f.SDL_AudioDriverName})
        EXPECT_NE(p, nullptr);
    // Loading it again, with or without the trailing delimiter, keeps it.
    EXPECT_TRUE(loader.Load(Dir.path() + "/", "SDL_0.so"));
    EXPECT_TRUE(loader.Loaded());
}

TEST_F(SDLLoaderTest, TwoCopiesAreTwoInstances)
{
    TSDLLoader a, b;
    ASSERT_TRUE(a.Load(Dir.path(), "SDL_0.so")) << a.LastErrMsg();
    ASSERT_TRUE(b.Load(Dir.path(), "SDL_1.so")) << b.LastErrMsg();
    EXPECT_NE(a.Functions().SDL_Init, b.Functions().SDL_Init);
}

TEST_F(SDLLoaderTest, AFileAnotherLoaderHoldsIsRefusedUntilItLetsGo)
{
    ASSERT_EQ(symlink((Dir.path() + "/SDL_0.so").c_str(), Dir.file("link.so").c_str()), 0);
    auto first = std::make_unique<TSDLLoader>();
    ASSERT_TRUE(first->Load(Dir.path(), "SDL_0.so")) << first->LastErrMsg();

    struct TCase {
        const char* Name;
        std::string Path, File, Shown;
    } cases[] = {
        {"same file", Dir.path(), "SDL_0.so", Dir.path() + "/SDL_0.so"},
        {"link to it", Dir.path(), "link.so", Dir.path() + "/link.so"},
        // The linker answers the library's own name with the loaded copy.
        {"bare name", "", "libSDL-1.2.so.0", "libSDL-1.2.so.0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSDLLoader second;
        EXPECT_FALSE(second.Load(c.Path, c.File));
        EXPECT_EQ(second.LastErrMsg(), c.Shown + " alreay loaded in another instance.");
        EXPECT_FALSE(second.Loaded());
    }
    // A refused loader keeps what it held.
    TSDLLoader holder;
    ASSERT_TRUE(holder.Load(Dir.path(), "SDL_1.so"));
    EXPECT_FALSE(holder.Load(Dir.path(), "SDL_0.so"));
    EXPECT_TRUE(holder.Loaded());
    EXPECT_EQ(holder.LibFile(), Dir.path() + "/SDL_1.so");
    holder.Unload();

    first->Unload();
    TSDLLoader second;
    EXPECT_TRUE(second.Load(Dir.path(), "SDL_0.so")) << second.LastErrMsg();
    second.Unload();
    first.reset();
}

TEST_F(SDLLoaderTest, ALoaderFreedLetsGoOfItsFile)
{
    {
        TSDLLoader first;
        ASSERT_TRUE(first.Load(Dir.path(), "SDL_0.so"));
    }
    TSDLLoader second;
    EXPECT_TRUE(second.Load(Dir.path(), "SDL_0.so")) << second.LastErrMsg();
}

TEST_F(SDLLoaderTest, FailuresLeaveTheLoaderEmpty)
{
    WriteTextFile(Dir.file("garbage.so"), "not a library");
    struct TCase {
        const char* Name;
        std::string Path, File, Start;
    } cases[] = {
        {"missing export", TARNELLO_SDL_STUB_DIR, TARNELLO_SDL_STUB_FILE,
         std::string("Load function SDL_VideoDriverName@") + TARNELLO_SDL_STUB_FILE + " error: "},
        {"missing file", Dir.path(), "none.so", "Load library " + Dir.path() + "/none.so error: "},
        {"not a library", Dir.path(), "garbage.so", "Load library " + Dir.path() + "/garbage.so error: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSDLLoader loader;
        ASSERT_TRUE(loader.Load(Dir.path(), "SDL_0.so"));
        EXPECT_FALSE(loader.Load(c.Path, c.File));
        EXPECT_EQ(loader.LastErrMsg().substr(0, c.Start.size()), c.Start) << loader.LastErrMsg();
        EXPECT_FALSE(loader.Loaded());
        EXPECT_EQ(loader.Functions().SDL_Init, nullptr);
        EXPECT_TRUE(loader.LibFile().empty());
    }
    // The stub is not left listed: another loader may try it again.
    TSDLLoader again;
    EXPECT_FALSE(again.Load(TARNELLO_SDL_STUB_DIR, TARNELLO_SDL_STUB_FILE));
    EXPECT_EQ(again.LastErrMsg().find("alreay loaded"), std::string::npos);
}

}  // namespace
