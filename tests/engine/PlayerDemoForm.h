#pragma once
// The player demo form: read from its stored description, a panel the player
// draws into and play, pause and stop buttons. Forms with other settings of
// the player derive from it with a description of their own. With the
// reading of what a panel shows on the memory screen and on the X display,
// and a demo form shown and run on either.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/player/FFPlay.h"
#include "platform/backend/Headless.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"
#include "support/FormScreenSupport.h"
#include "support/TestSupport.h"
#include "support/X11ScreenReader.h"

namespace tarnello::test {

class TPlayerDemoForm : public TForm {
public:
    using TForm::TForm;
    TPanel* Screen = nullptr;
    TPanel* PlayButton = nullptr;
    TPanel* PauseButton = nullptr;
    TPanel* StopButton = nullptr;
    TDIRudidi* Player = nullptr;
    std::string Clip;

    void PlayClick(TObject*)
    {
        if (Player->PlayState() == psStop)
            Player->Open(Clip, Screen->Handle(), false);
        else
            Player->Resume();
    }
    void PauseClick(TObject*) { Player->Pause(); }
    void StopClick(TObject*) { Player->Stop(true); }

    static std::string_view FormDescription()
    {
        return R"(object PlayerDemoForm: TPlayerDemoForm
  Left = 500
  Top = 640
  Width = 340
  Height = 330
  Caption = 'Tarnello player'
  object Player: TDIRudidi
    AudioVolume = 100
    TriggerEventInMainThread = False
  end
  object Screen: TPanel
    Left = 10
    Top = 10
    Width = 320
    Height = 240
    BevelOuter = bvNone
    Color = $00000000
  end
  object PlayButton: TPanel
    Left = 10
    Top = 256
    Width = 100
    Height = 30
    Caption = 'Play'
    OnClick = PlayClick
  end
  object PauseButton: TPanel
    Left = 120
    Top = 256
    Width = 100
    Height = 30
    Caption = 'Pause'
    OnClick = PauseClick
  end
  object StopButton: TPanel
    Left = 230
    Top = 256
    Width = 100
    Height = 30
    Caption = 'Stop'
    OnClick = StopClick
  end
end
)";
    }

    PUBLISHED(TPlayerDemoForm, TForm)
    {
        P.Member("Screen", &TPlayerDemoForm::Screen);
        P.Member("PlayButton", &TPlayerDemoForm::PlayButton);
        P.Member("PauseButton", &TPlayerDemoForm::PauseButton);
        P.Member("StopButton", &TPlayerDemoForm::StopButton);
        P.Member("Player", &TPlayerDemoForm::Player);
        P.Handler("PlayClick", &TPlayerDemoForm::PlayClick);
        P.Handler("PauseClick", &TPlayerDemoForm::PauseClick);
        P.Handler("StopClick", &TPlayerDemoForm::StopClick);
    }
};

// Reads a demo form of class F from its description; the main form stays.
template <class F>
F* CreateDemoForm()
{
    RegisterClasses<F, TPanel, TDIRudidi>();
    F* form = nullptr;
    TCustomForm* mainBefore = Application->MainForm();
    Application->CreateForm(form);
    Application->SetMainForm(mainBefore);
    return form;
}

// A point of a window's client area on the headless memory screen, 0xRRGGBB.
inline uint32_t HeadlessWindowPixel(HWND AWindow, int X, int Y)
{
    POINT p{X, Y};
    ClientToScreen(AWindow, &p);
    HeadlessBackend().BringUpToDate();
    COLORREF c = HeadlessBackend().Pixel(p.x, p.y);
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// The same point as the X server shows it.
inline uint32_t X11WindowPixel(X11ScreenReader& AScreen, HWND AWindow, int X, int Y)
{
    POINT p{X, Y};
    ClientToScreen(AWindow, &p);
    AScreen.Sync();
    return AScreen.RootPixel(p.x, p.y) & 0xFFFFFFu;
}

// Saves what the X server shows of a window as a PNG.
inline void SaveX11WindowShot(X11ScreenReader& AScreen, HWND AWindow, const std::string& APath)
{
    RECT r{};
    GetWindowRect(AWindow, &r);
    AScreen.SavePng(r.left, r.top, r.right - r.left, r.bottom - r.top, APath);
}

// Where a demo form is shown: Pixel reads a point of its panel as 0xRRGGBB,
// Shot saves its window as a PNG.
struct TDemoScreen {
    std::function<uint32_t(int, int)> Pixel;
    std::function<void()> Shot;
};

using TDemoRun = std::function<void(TPlayerDemoForm*, const TDemoScreen&)>;

// Shows AForm on the memory screen and runs ARun there; then frees the form
// and leaves a fresh memory screen.
inline void RunShownHeadless(TPlayerDemoForm* AForm, const std::string& AShotPath, const TDemoRun& ARun)
{
    AForm->Show();
    Application->ProcessMessages();
    ARun(AForm, {[AForm](int X, int Y) { return HeadlessWindowPixel(AForm->Screen->Handle(), X, Y); },
                 [AForm, AShotPath] { SaveWindowShot(AForm->Handle(), AShotPath); }});
    AForm->Free();
    Application->ProcessMessages();
    HeadlessReset();
}

// Makes a demo form with AMake on the X display, shows it and runs ARun with
// what the X server shows; then frees the form and goes back to the memory
// screen.
inline void RunShownOnXDisplay(const std::function<TPlayerDemoForm*()>& AMake, const std::string& AShotPath,
                               const TDemoRun& ARun)
{
    TX11BackendScope xDisplay;
    ASSERT_TRUE(xDisplay.Ok()) << xDisplay.Error();
    TPlayerDemoForm* form = AMake();
    ASSERT_TRUE(form);
    form->Show();
    Application->ProcessMessages();
    X11ScreenReader screen;
    EXPECT_TRUE(screen.Ok());
    if (screen.Ok())
        ARun(form, {[&screen, form](int X, int Y) { return X11WindowPixel(screen, form->Screen->Handle(), X, Y); },
                    [&screen, form, AShotPath] { SaveX11WindowShot(screen, form->Handle(), AShotPath); }});
    form->Free();
}

}  // namespace tarnello::test
