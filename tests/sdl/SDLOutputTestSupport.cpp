#include "SDLOutputTestSupport.h"

#include "SDLTestSupport.h"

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
