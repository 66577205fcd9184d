#pragma once
// Class-library tests on the X display: skipped without one; the session goes
// back to the memory screen after the test's forms are freed.
#include "GuiTestCommon.h"
#include "support/X11TestSession.h"

class GuiX11Test : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (!X11.Ok())
            GTEST_SKIP() << "no X display";
        X11.Select();
    }
    void TearDown() override
    {
        GuiTest::TearDown();
        X11.Release();
    }
    tarnello::test::X11TestSession X11;
};
