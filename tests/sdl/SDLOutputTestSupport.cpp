#include "SDLOutputTestSupport.h"

#include "SDLTestSupport.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarnello::test {

std::string TSDLInstance::Start(Uint32 AFlags, const std::vector<std::string>& AEnvironment)
{
    if (!CopySDLLibrary(FDir.path(), "SDL_out.so")) return "libSDL-1.2.so.0 is not installed";
    if (!FLoader.Load(FDir.path(), "SDL_out.so")) return FLoader.LastErrMsg();
    std::lock_guard<std::recursive_mutex> g(TSDLLoader::ProcessLock());
    for (const std::string& e : AEnvironment) {
        SDL().PutEnv(e.c_str());
        FNames.push_back(e.substr(0, e.find('=')));
    }
    if (SDL().SDL_Init(AFlags | SDL_INIT_NOPARACHUTE) < 0) {
        if (AfterSDLCall) AfterSDLCall();
        return std::string("SDL_Init: ") + SDL().SDL_GetError();
    }
    FStarted = true;
    if (AfterSDLCall) AfterSDLCall();
    return std::string();
}

void TSDLInstance::Stop()
{
    if (FStarted) {
        std::lock_guard<std::recursive_mutex> g(TSDLLoader::ProcessLock());
        SDL().SDL_Quit();
        FStarted = false;
        if (AfterSDLCall) AfterSDLCall();
    }
    if (FLoader.Loaded()) {
        std::lock_guard<std::recursive_mutex> g(TSDLLoader::ProcessLock());
        for (const std::string& n : FNames) SDL().PutEnv((n + "=").c_str());
    }
    FNames.clear();
    FLoader.Unload();
}

TColumnsPicture::TColumnsPicture(int AWidth, int AHeight, const std::function<TYUV(int)>& AColour, int APadding)
{
    const int cw = (AWidth + 1) / 2, ch = (AHeight + 1) / 2;
    Frame.width = AWidth;
    Frame.height = AHeight;
    Frame.format = AV_PIX_FMT_YUV420P;
    Frame.linesize[0] = AWidth + APadding;
    Frame.linesize[1] = Frame.linesize[2] = cw + APadding;
    FY.assign(size_t(Frame.linesize[0]) * AHeight, 0);
    FU.assign(size_t(Frame.linesize[1]) * ch, 0);
    FV.assign(FU.size(), 0);
    for (int x = 0; x < AWidth; ++x) {
        const TYUV c = AColour(x);
        for (int y = 0; y < AHeight; ++y) FY[size_t(y) * Frame.linesize[0] + x] = c.Y;
        if (x % 2) continue;
        for (int y = 0; y < ch; ++y) {
            FU[size_t(y) * Frame.linesize[1] + x / 2] = c.U;
            FV[size_t(y) * Frame.linesize[2] + x / 2] = c.V;
        }
    }
    Frame.data[0] = FY.data();
    Frame.data[1] = FU.data();
    Frame.data[2] = FV.data();
}

bool WaitFor(const std::function<bool()>& ACondition, std::chrono::milliseconds ATimeout)
{
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > end) return ACondition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace tarnello::test
