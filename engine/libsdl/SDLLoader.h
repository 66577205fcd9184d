#pragma once
// Loads one SDL 1.2 library file and binds the entry points the embedded
// player uses. Every player owns a loader and copies the bound entry points
// (TSDLFunctions) into itself, so that several players in one process each
// run a private instance of SDL: the application hands each player its own
// byte copy of the library file.
//
// One file is loaded by one loader only in the whole process. Files are told
// apart by identity (device and inode, links followed), not by name: a link
// to a loaded file, or the library's bare name once a copy is loaded (the
// dynamic linker answers a bare name with the loaded copy of that name), is
// refused with "%s alreay loaded in another instance.".
//
// Copies are opened RTLD_NOW | RTLD_LOCAL: SDL 1.2 and SDL 2 (which the
// FFmpeg device library brings in) export the same names, and a copy must
// bind to its own. SDL 2 comes in local to the FFmpeg libraries, so nothing
// in the process's global scope takes a copy's names, and the copy's other
// calls (the allocator's above all) bind as the rest of the process's do,
// to an allocator preloaded too. Only when an SDL is in the global scope is
// the copy opened RTLD_DEEPBIND as well. AddressSanitizer and
// ThreadSanitizer refuse RTLD_DEEPBIND by ending the process, so under them
// Load then fails cleanly; otherwise a copy loads under them as anywhere
// (under a leak checker it stays mapped once unloaded: SDL's own blocks,
// kept in its data past SDL_Quit, are then no leak).
//
// SDL's types come from its headers; nothing links SDL.
#include <mutex>
#include <string>

#include <SDL/SDL.h>

#include "engine/common/FFBaseComponent.h"

// The SDL entry points of one loaded library. SDL's putenv is a macro on
// Linux (the C library's) and so is not exported: the process environment is
// the one SDL reads, and PutEnv is the engine's own routine. The mutex calls
// keep their export names because SDL_LockMutex/SDL_UnlockMutex are macros.
struct TSDLFunctions {
    decltype(&::SDL_Init) SDL_Init = nullptr;
    decltype(&::SDL_Quit) SDL_Quit = nullptr;
    int (*PutEnv)(const char* AAssignment) = nullptr;  // "NAME=value"; "NAME=" removes NAME
    decltype(&::SDL_GetError) SDL_GetError = nullptr;
    decltype(&::SDL_OpenAudio) SDL_OpenAudio = nullptr;
    decltype(&::SDL_PauseAudio) SDL_PauseAudio = nullptr;
    decltype(&::SDL_CloseAudio) SDL_CloseAudio = nullptr;
    decltype(&::SDL_MixAudio) SDL_MixAudio = nullptr;
    decltype(&::SDL_WaitEvent) SDL_WaitEvent = nullptr;
    decltype(&::SDL_PeepEvents) SDL_PeepEvents = nullptr;
    decltype(&::SDL_PushEvent) SDL_PushEvent = nullptr;
    decltype(&::SDL_EventState) SDL_EventState = nullptr;
    decltype(&::SDL_GetVideoInfo) SDL_GetVideoInfo = nullptr;
    decltype(&::SDL_SetVideoMode) SDL_SetVideoMode = nullptr;
    decltype(&::SDL_UpdateRect) SDL_UpdateRect = nullptr;
    decltype(&::SDL_WM_SetCaption) SDL_WM_SetCaption = nullptr;
    decltype(&::SDL_MapRGB) SDL_MapRGB = nullptr;
    decltype(&::SDL_FillRect) SDL_FillRect = nullptr;
    decltype(&::SDL_CreateYUVOverlay) SDL_CreateYUVOverlay = nullptr;
    decltype(&::SDL_LockYUVOverlay) SDL_LockYUVOverlay = nullptr;
    decltype(&::SDL_UnlockYUVOverlay) SDL_UnlockYUVOverlay = nullptr;
    decltype(&::SDL_DisplayYUVOverlay) SDL_DisplayYUVOverlay = nullptr;
    decltype(&::SDL_FreeYUVOverlay) SDL_FreeYUVOverlay = nullptr;
    decltype(&::SDL_CreateMutex) SDL_CreateMutex = nullptr;
    decltype(&::SDL_mutexP) SDL_mutexP = nullptr;  // locks
    decltype(&::SDL_mutexV) SDL_mutexV = nullptr;  // unlocks
    decltype(&::SDL_DestroyMutex) SDL_DestroyMutex = nullptr;
    decltype(&::SDL_CreateCond) SDL_CreateCond = nullptr;
    decltype(&::SDL_DestroyCond) SDL_DestroyCond = nullptr;
    decltype(&::SDL_CondSignal) SDL_CondSignal = nullptr;
    decltype(&::SDL_CondWait) SDL_CondWait = nullptr;
    decltype(&::SDL_CreateThread) SDL_CreateThread = nullptr;
    decltype(&::SDL_WaitThread) SDL_WaitThread = nullptr;
    decltype(&::SDL_AudioDriverName) SDL_AudioDriverName = nullptr;
    decltype(&::SDL_VideoDriverName) SDL_VideoDriverName = nullptr;
};

class TSDLLoader {
public:
    TSDLLoader() = default;
    ~TSDLLoader();
    TSDLLoader(const TSDLLoader&) = delete;
    TSDLLoader& operator=(const TSDLLoader&) = delete;

    // Loads APath + AFile (a delimiter is added to APath when missing; an
    // empty APath, or a file not found there, leaves AFile to the system's
    // search) and binds every entry point. True at once when this loader
    // already holds that file. False with LastErrMsg otherwise: a file in
    // APath that another loader holds is refused and leaves this loader as
    // it was; any other failure (a bare name answered with another loader's
    // copy among them) leaves it empty.
    bool Load(const TPathFileName& APath, const TPathFileName& AFile);
    bool Loaded() const { return FHandle != nullptr && FFixuped; }
    void Unload();

    const TSDLFunctions& Functions() const { return FFunctions; }
    const TPathFileName& LibFile() const { return FLibFile; }
    const std::string& LastErrMsg() const { return FLastErrMsg; }

    // The process-wide lock of the loaders; players also hold it while they
    // set SDL's environment and start, resize or shut down SDL.
    static std::recursive_mutex& ProcessLock();

private:
    void DoUnload();

    TPathFileName FLibFile;
    void* FHandle = nullptr;
    bool FFixuped = false;
    std::string FLastErrMsg;
    TSDLFunctions FFunctions;
};
