// Version tests, optional functions and the composition wrappers.
#include "skin/core/SkinDraw.h"
#include "skin/core/SkinPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(SkinDrawPlatform, ReportedVersion)
{
    int major = 0, minor = 0;
    GetWindowsVersion(major, minor);
    // Windows 7 reports itself as 6.1, so each "or later" test below has to hold as well.
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_TRUE(IsWindows7());
    EXPECT_TRUE(IsWindowsVistaOrLater());
    EXPECT_TRUE(IsWindowsXPOrLater());
    EXPECT_TRUE(IsWindows2000OrLater());
    EXPECT_TRUE(IsNTPlatform());
}

// The fakes are plain functions without an object to write to, so their arguments land in static
// fields. Attr starts at 5, a value that none of the expected calls leaves behind.
struct TDwmLog {
    static inline DWORD Flags = 0;
    static inline BOOL Enable = 0;
    static inline HRGN Rgn = nullptr;
    static inline BOOL Attr = 5;
    static inline int Calls = 0;
};

long FakeEnabled(BOOL* on)
{
    *on = 1;
    return 0;
}
long FakeSetAttr(HWND, DWORD attr, const void* v, DWORD)
{
    ++TDwmLog::Calls;
    // The value 99 marks a call with some other attribute, so a wrong one can't pass for the -1 or
    // 0 expected below.
    TDwmLog::Attr = attr == DWMWA_TRANSITIONS_FORCEDISABLED ? *static_cast<const BOOL*>(v) : 99;
    return 0;
}
long FakeBlur(HWND, const DWM_BLURBEHIND* bb)
{
    ++TDwmLog::Calls;
    TDwmLog::Flags = bb->dwFlags;
    TDwmLog::Enable = bb->fEnable;
    TDwmLog::Rgn = bb->hRgnBlur;
    return 0;
}

TEST(SkinDrawPlatform, CompositionAbsentThenFaked)
{
    // The window system's stand-in exists; the memory screen blurs nothing.
    LoadDwmApi();
    EXPECT_TRUE(IsDwmApiLoaded());
    EXPECT_FALSE(DwmCompositionActive());
    SetDwmTransitions(nullptr, false);
    EnableBlurBehind(nullptr, true, nullptr);
    EXPECT_EQ(TDwmLog::Calls, 0);

    // From here on the wrappers call the fakes, and FakeEnabled reports composition as on.
    BindDwmApiForTesting(FakeEnabled, FakeSetAttr, FakeBlur);
    EXPECT_TRUE(DwmCompositionActive());
    SetDwmTransitions(nullptr, false);
    // The attribute means "disabled", so the wrapper turns its argument round: false arrives as a
    // true of -1, not 1, and true arrives as 0.
    EXPECT_EQ(TDwmLog::Attr, -1);
    SetDwmTransitions(nullptr, true);
    EXPECT_EQ(TDwmLog::Attr, 0);
    EnableBlurBehind(nullptr, true, nullptr);
    EXPECT_EQ(TDwmLog::Flags, DWM_BB_ENABLE);
    EXPECT_EQ(TDwmLog::Enable, -1);
    // The handle is only a marker. The fake stores it without using it, so it needn't be a real
    // region, and a region that isn't null adds the second flag.
    auto rgn = reinterpret_cast<HRGN>(0x10);
    EnableBlurBehind(nullptr, false, rgn);
    EXPECT_EQ(TDwmLog::Flags, DWM_BB_ENABLE | DWM_BB_BLURREGION);
    EXPECT_EQ(TDwmLog::Enable, 0);
    EXPECT_EQ(TDwmLog::Rgn, rgn);
    // Unloading also drops the fakes, so they don't reach into later tests.
    UnloadDwmApi();
    EXPECT_FALSE(DwmCompositionActive());
}

TEST(SkinDrawPlatform, BlendingLibraryBound)
{
    EXPECT_TRUE(IsMsImg32Loaded());
    EXPECT_NE(MsImg32TransparentBlt, nullptr);
    EXPECT_NE(MsImg32AlphaBlend, nullptr);
    EXPECT_EQ(ScreenBitsPerPixel(), 32);
}

}  // namespace
