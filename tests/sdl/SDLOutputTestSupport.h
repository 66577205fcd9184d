#pragma once
// A private SDL instance for one test: a byte copy of the library in the
// test's folder, loaded and started with the environment the test names,
// shut down and unloaded at the end.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/libsdl/SDLLoader.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tarnello::test {

class TSDLInstance {
public:
    TSDLInstance() = default;
    ~TSDLInstance() { Stop(); }
    TSDLInstance(const TSDLInstance&) = delete;
    TSDLInstance& operator=(const TSDLInstance&) = delete;

    // Loads a copy and runs SDL_Init(AFlags) after setting AEnvironment
    // ("NAME=value" each), under the process lock. Empty when all went
    // well, else what failed.
    std::string Start(Uint32 AFlags, const std::vector<std::string>& AEnvironment);
    void Stop();
    const TSDLFunctions& SDL() const { return FLoader.Functions(); }
    const TempDir& Dir() const { return FDir; }
    // Run under the process lock right after SDL_Init and SDL_Quit (SDL
    // leaves X handlers of its own behind).
    std::function<void()> AfterSDLCall;

private:
    TempDir FDir;
    TSDLLoader FLoader;
    bool FStarted = false;
    std::vector<std::string> FNames;  // of the variables set, removed at the end
};

// A generated YUV 4:2:0 picture whose colour depends on the column only:
// AColour(x) gives Y, U and V of column x (chroma is taken from the even
// columns). Rows are APadding bytes longer than needed, as decoders leave them.
struct TYUV {
    uint8_t Y, U, V;
};
class TColumnsPicture {
public:
    TColumnsPicture(int AWidth, int AHeight, const std::function<TYUV(int)>& AColour, int APadding = 0);
    TColumnsPicture(const TColumnsPicture&) = delete;  // Frame points into it
    TColumnsPicture& operator=(const TColumnsPicture&) = delete;
    AVFrame Frame{};

private:
    std::vector<uint8_t> FY, FU, FV;
};

// Gives the X window AWindow the default colormap of its screen again
// (SDL sets one of its own); through a connection of its own.
void DefaultColormapFor(unsigned long AWindow);

// Waits until ACondition holds, checking it often, for at most ATimeout.
bool WaitFor(const std::function<bool()>& ACondition, std::chrono::milliseconds ATimeout = std::chrono::seconds(30));

}  // namespace tarnello::test
