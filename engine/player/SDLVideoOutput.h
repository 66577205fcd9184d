#pragma once
// The player's display through a loaded SDL 1.2 instance that the caller has
// started (SDL_Init with video). Pictures go into a YUV overlay shown inside
// the display surface; SDL converts them to the screen's colours.
//
// With SDL's dummy video driver (no display: the headless back-end) SDL draws
// into memory only; then, after every picture or fill, the output hands the
// panel window a copy of the surface, painted on WM_PAINT (the panel output's
// copy and painting). Made and freed in the window's (main) thread, like the
// panel output; the other calls come from the play thread. The copy puts its
// procedure in front of the panel's while the output lives: an output made
// after another procedure was put in front must be freed before that one
// goes. Freed before SDL_Quit (it frees its overlay).
#include <functional>
#include <memory>
#include <string>

#include "engine/libsdl/SDLLoader.h"
#include "engine/player/PlayerOutputs.h"
#include "platform/user/UserTypes.h"

class TPanelVideoOutput;

class TSDLVideoOutput : public IPlayerVideoOutput {
public:
    // ASDL must stay valid and started while the output lives; APanel may be 0.
    TSDLVideoOutput(const TSDLFunctions& ASDL, HWND APanel);
    ~TSDLVideoOutput() override;
    TSDLVideoOutput(const TSDLFunctions&&, HWND) = delete;
    TSDLVideoOutput(const TSDLVideoOutput&) = delete;
    TSDLVideoOutput& operator=(const TSDLVideoOutput&) = delete;

    bool SetVideoMode(int& AWidth, int& AHeight, std::string& AError) override;
    bool SetFullScreenMode(int& AWidth, int& AHeight, std::string& AError) override;
    void Display(const AVFrame* APicture, const TRect& ARect) override;
    void FillRect(const TRect& ARect, uint32_t AColor) override;
    void Close() override;

    // Called under the process lock right after each SDL_SetVideoMode,
    // failed or not: SDL may have put X handlers of its own in place, which
    // the program puts back there.
    std::function<void()> AfterSetVideoMode;

    // The next event of SDL's own queue (its window's: closed, resized,
    // exposed, keys), the window system's events read in first at each
    // round; False once none is left. Play thread only (SDL reads its
    // window's events in the thread that set the video mode).
    bool PollEvent(SDL_Event& AEvent);

    // True when SDL draws into memory only (its dummy driver).
    bool Headless() const { return FHeadless; }
    // The surface SDL shows; null before SetVideoMode.
    SDL_Surface* Surface() const { return FSurface; }
    // The panel copy of the surface (headless with a panel), else null.
    TPanelVideoOutput* PanelCopy() const { return FPanelCopy.get(); }

private:
    bool SetMode(int& AWidth, int& AHeight, bool AFullScreen, std::string& AError);
    void FreeOverlay();
    void HandToPanel();

    const TSDLFunctions& FSDL;
    HWND FPanel;
    bool FHeadless = false;
    SDL_Surface* FSurface = nullptr;
    SDL_Overlay* FOverlay = nullptr;
    std::unique_ptr<TPanelVideoOutput> FPanelCopy;
    bool FPumped = false;  // this round's events were read in
};
