#pragma once
// Helpers of the tests that look at forms on a screen: waiting for a
// condition while the form's messages are served, the X display for the
// windows of one test, and a form with a panel on the memory screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/backend/BackendSelect.h"
#include "platform/backend/Headless.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"

namespace tarnello::test {

// Waits for APred, serving window messages meanwhile; False on time-out.
inline bool PumpUntil(const std::function<bool()>& APred,
                      std::chrono::milliseconds ATimeout = std::chrono::seconds(30))
{
    const auto limit = std::chrono::steady_clock::now() + ATimeout;
    for (;;) {
        Application->ProcessMessages();
        if (APred())
            break;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Application->ProcessMessages();
    return true;
}

// The x11 back-end for the windows a test makes while it lives: selected on
// construction; on destruction the last messages are served, the back-end
// ends and the memory screen is back.
class TX11BackendScope {
public:
    TX11BackendScope()
    {
        setenv("TARNELLO_BACKEND", "x11", 1);
        FOk = SelectWindowBackend(&FError) != nullptr;
    }
    ~TX11BackendScope()
    {
        Application->ProcessMessages();
        ShutdownWindowBackend();
        unsetenv("TARNELLO_BACKEND");
    }
    TX11BackendScope(const TX11BackendScope&) = delete;
    TX11BackendScope& operator=(const TX11BackendScope&) = delete;

    bool Ok() const { return FOk; }
    const std::string& Error() const { return FError; }

private:
    bool FOk = false;
    std::string FError;
};

// A form at ALeft, ATop of AWidth by AHeight holding a borderless 320 by 240
// panel at (20, 20) of its client area, put in APanel; not shown yet.
inline TForm* NewPanelForm(int ALeft, int ATop, int AWidth, int AHeight, TPanel*& APanel)
{
    TForm* form = new TForm(nullptr);
    form->SetBounds(ALeft, ATop, AWidth, AHeight);
    APanel = new TPanel(form);
    APanel->SetParent(form);
    APanel->SetBevelOuter(bvNone);
    APanel->SetBounds(20, 20, 320, 240);
    return form;
}

// Shows a plain form of AWidth by AHeight over the top left corner of
// AWindow; the caller frees it.
inline TForm* ShowCover(HWND AWindow, int AWidth, int AHeight)
{
    TForm* cover = new TForm(nullptr);
    RECT r{};
    GetWindowRect(AWindow, &r);
    cover->SetBounds(r.left, r.top, AWidth, AHeight);
    cover->Show();
    Application->ProcessMessages();
    return cover;
}

// A shown form at (40, 30), 420 by 340, with a borderless 320 by 240 panel
// at (20, 20), on a fresh memory screen; freed after the test (a test may
// free the panel, or the form and set Form to null, itself).
class TPanelFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HeadlessReset();
        Form = NewPanelForm(40, 30, 420, 340, Panel);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        if (Form)
            Form->Free();
        Form = nullptr;
        Panel = nullptr;
        Application->ProcessMessages();
        HeadlessReset();
    }
    // The memory screen's colour at a point of the panel's client area.
    COLORREF PanelPixel(int X, int Y) const
    {
        POINT p{X, Y};
        ClientToScreen(Panel->Handle(), &p);
        HeadlessBackend().BringUpToDate();
        return HeadlessBackend().Pixel(p.x, p.y);
    }

    TForm* Form = nullptr;
    TPanel* Panel = nullptr;
};

}  // namespace tarnello::test
