#include "engine/libsdl/SDLLoader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/bindings/SharedLibrary.h"
#include "engine/common/TextFormat.h"

namespace {

struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

struct TLoadedFile {
    TFileIdentity Identity;
    const TSDLLoader* Owner;
};

// The files loaded by some loader, guarded by ProcessLock.
std::vector<TLoadedFile>& LoadedFiles()
{
    static std::vector<TLoadedFile> list;
    return list;
}

bool IdentityOf(const std::string& AFile, TFileIdentity& AIdentity)
{
    struct stat st {};
    if (stat(AFile.c_str(), &st) != 0)
        return false;
    AIdentity = {st.st_dev, st.st_ino};
    return true;
}

// The file the dynamic linker actually mapped for AHandle (a bare name may
// be answered with a library loaded before under another name).
bool MappedIdentity(void* AHandle, TFileIdentity& AIdentity)
{
    link_map* map = nullptr;
    if (dlinfo(AHandle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return false;
    return IdentityOf(map->l_name, AIdentity);
}

bool HeldByAnother(const TFileIdentity& AIdentity, const TSDLLoader* ASelf)
{
    for (const TLoadedFile& f : LoadedFiles())
        if (f.Identity == AIdentity && f.Owner != ASelf)
            return true;
    return false;
}

// AddressSanitizer, ThreadSanitizer and MemorySanitizer end the process on
// an RTLD_DEEPBIND dlopen (a copy opened without it loads under them).
bool SanitizerRefusesDeepBind()
{
    static const bool refuses = dlsym(RTLD_DEFAULT, "__asan_init") || dlsym(RTLD_DEFAULT, "__tsan_init") ||
                                dlsym(RTLD_DEFAULT, "__msan_init");
    return refuses;
}

// Under a leak checker a copy stays mapped once unloaded: SDL keeps blocks
// of its own (its thread list's lock) in its data past SDL_Quit, and the
// check, run at the process's end, would find them unreferenced, made by
// code no longer mapped that no suppression can name.
bool LeakCheckerRuns()
{
    static const bool runs = dlsym(RTLD_DEFAULT, "__lsan_do_leak_check") != nullptr;
    return runs;
}

// How a copy is opened. Its own names must bind to itself: another SDL in
// the process's global scope (SDL 2 exports the same names) would take its
// calls. The FFmpeg libraries, and the SDL 2 their device library brings in,
// are opened local to themselves, so the global scope normally holds no SDL:
// the copy is then opened without RTLD_DEEPBIND, and everything it does not
// define itself (malloc, free and the rest of the allocator above all) binds
// as for the rest of the process. Deep binding would give the copy the C
// library's allocator while the process has another one preloaded (a
// debugging allocator, jemalloc): X11 frees the copy's blocks with the
// process's allocator, and the process ends. Only with an SDL in the global
// scope is the copy bound deep, to itself before anything else.
int CopyOpenFlags()
{
    for (const char* name : {"SDL_Init", "SDL_SetError", "SDL_OpenAudio", "SDL_SetVideoMode", "SDL_CreateThread"})
        if (dlsym(RTLD_DEFAULT, name))
            return RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
    return RTLD_NOW | RTLD_LOCAL;
}

int EnginePutEnv(const char* AAssignment)
{
    if (!AAssignment)
        return -1;
    const std::string text = AAssignment;
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        return -1;
    const std::string name = text.substr(0, eq), value = text.substr(eq + 1);
    return value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

template <typename F>
void Bind(F& AField, const TPathFileName& AFile, void* AHandle, const char* AExport)
{
    AField = reinterpret_cast<F>(BindFunction(AFile, AHandle, AExport, false));
}

}  // namespace

std::recursive_mutex& TSDLLoader::ProcessLock()
{
    static std::recursive_mutex lock;
    return lock;
}

TSDLLoader::~TSDLLoader()
{
    Unload();
}

bool TSDLLoader::Load(const TPathFileName& APath, const TPathFileName& AFile)
{
    TPathFileName full = APath;
    if (!full.empty() && full.back() != '/')
        full += '/';
    full += AFile;
    if (Loaded() && FLibFile == full)
        return true;

    std::lock_guard<std::recursive_mutex> guard(ProcessLock());
    const bool inFolder = !APath.empty() && access(full.c_str(), F_OK) == 0;
    TFileIdentity identity;
    if (inFolder && IdentityOf(full, identity) && HeldByAnother(identity, this)) {
        FLastErrMsg = FormatText("%s alreay loaded in another instance.", full.c_str());
        return false;
    }
    DoUnload();
    const int flags = CopyOpenFlags() | (LeakCheckerRuns() ? RTLD_NODELETE : 0);
    if ((flags & RTLD_DEEPBIND) && SanitizerRefusesDeepBind()) {
        FLastErrMsg = FormatText("Load library %s error: %s", full.c_str(),
                                 "this program runs under a sanitizer that cannot load a private SDL copy "
                                 "beside the SDL library already in the process");
        return false;
    }
    const std::string target = inFolder ? full : AFile;
    void* handle = dlopen(target.c_str(), flags);
    if (!handle) {
        const char* why = dlerror();
        FLastErrMsg = FormatText("Load library %s error: %s", full.c_str(), why ? why : "unknown error");
        return false;
    }
    // A bare name, or a name the linker matched to a library already in the
    // process, may have been answered with another loader's copy.
    if (!MappedIdentity(handle, identity) || HeldByAnother(identity, this)) {
        dlclose(handle);
        FLastErrMsg = FormatText("%s alreay loaded in another instance.", full.c_str());
        return false;
    }
    FHandle = handle;
    try {
        TSDLFunctions& f = FFunctions;
        Bind(f.SDL_Init, AFile, handle, "SDL_Init");
        Bind(f.SDL_Quit, AFile, handle, "SDL_Quit");
        f.PutEnv = EnginePutEnv;
        Bind(f.SDL_GetError, AFile, handle, "SDL_GetError");
        Bind(f.SDL_OpenAudio, AFile, handle, "SDL_OpenAudio");
        Bind(f.SDL_PauseAudio, AFile, handle, "SDL_PauseAudio");
        Bind(f.SDL_CloseAudio, AFile, handle, "SDL_CloseAudio");
        Bind(f.SDL_MixAudio, AFile, handle, "SDL_MixAudio");
        Bind(f.SDL_WaitEvent, AFile, handle, "SDL_WaitEvent");
        Bind(f.SDL_PeepEvents, AFile, handle, "SDL_PeepEvents");
        Bind(f.SDL_PushEvent, AFile, handle, "SDL_PushEvent");
        Bind(f.SDL_EventState, AFile, handle, "SDL_EventState");
        Bind(f.SDL_GetVideoInfo, AFile, handle, "SDL_GetVideoInfo");
        Bind(f.SDL_SetVideoMode, AFile, handle, "SDL_SetVideoMode");
        Bind(f.SDL_UpdateRect, AFile, handle, "SDL_UpdateRect");
        Bind(f.SDL_WM_SetCaption, AFile, handle, "SDL_WM_SetCaption");
        Bind(f.SDL_MapRGB, AFile, handle, "SDL_MapRGB");
        Bind(f.SDL_FillRect, AFile, handle, "SDL_FillRect");
        Bind(f.SDL_CreateYUVOverlay, AFile, handle, "SDL_CreateYUVOverlay");
        Bind(f.SDL_LockYUVOverlay, AFile, handle, "SDL_LockYUVOverlay");
        Bind(f.SDL_UnlockYUVOverlay, AFile, handle, "SDL_UnlockYUVOverlay");
        Bind(f.SDL_DisplayYUVOverlay, AFile, handle, "SDL_DisplayYUVOverlay");
        Bind(f.SDL_FreeYUVOverlay, AFile, handle, "SDL_FreeYUVOverlay");
        Bind(f.SDL_CreateMutex, AFile, handle, "SDL_CreateMutex");
        Bind(f.SDL_mutexP, AFile, handle, "SDL_mutexP");
        Bind(f.SDL_mutexV, AFile, handle, "SDL_mutexV");
        Bind(f.SDL_DestroyMutex, AFile, handle, "SDL_DestroyMutex");
        Bind(f.SDL_CreateCond, AFile, handle, "SDL_CreateCond");
        Bind(f.SDL_DestroyCond, AFile, handle, "SDL_DestroyCond");
        Bind(f.SDL_CondSignal, AFile, handle, "SDL_CondSignal");
        Bind(f.SDL_CondWait, AFile, handle, "SDL_CondWait");
        Bind(f.SDL_CreateThread, AFile, handle, "SDL_CreateThread");
        Bind(f.SDL_WaitThread, AFile, handle, "SDL_WaitThread");
        Bind(f.SDL_AudioDriverName, AFile, handle, "SDL_AudioDriverName");
        Bind(f.SDL_VideoDriverName, AFile, handle, "SDL_VideoDriverName");
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
        DoUnload();
        return false;
    }
    FFixuped = true;
    FLibFile = full;
    LoadedFiles().push_back({identity, this});
    return true;
}

void TSDLLoader::Unload()
{
    std::lock_guard<std::recursive_mutex> guard(ProcessLock());
    DoUnload();
}

void TSDLLoader::DoUnload()
{
    FFunctions = TSDLFunctions{};
    FFixuped = false;
    if (FHandle) {
        dlclose(FHandle);
        FHandle = nullptr;
    }
    auto& list = LoadedFiles();
    std::erase_if(list, [this](const TLoadedFile& f) { return f.Owner == this; });
    FLibFile.clear();
}
