/*
 * Keeps a linked chain of hook entries for each caller and one process-wide table of loaded
 * libraries. frame_hook_add loads or reuses the library, looks up its entry points, lets it
 * configure itself and appends the entry; frame_hook_process runs the chain on a picture, and
 * frame_hook_release takes it apart. Only the library table is locked, so a chain must not be
 * changed while another thread uses it.
 */
#include "engine/hooks/FrameHook.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/common/FFLog.h"

namespace {

// Names that differ only in case are one key, so the handle loaded first serves them all.
struct TCaseLess {
    bool operator()(const std::string& A, const std::string& B) const
    {
        return strcasecmp(A.c_str(), B.c_str()) < 0;
    }
};

// Loaded hook libraries, by the name given; they stay loaded for the process.
std::mutex& LibraryLock()
{
    static std::mutex m;
    return m;
}

std::map<std::string, void*, TCaseLess>& Libraries()
{
    // Never deleted, so the table outlasts the destructors of other static objects at exit.
    static auto* list = new std::map<std::string, void*, TCaseLess>;
    return *list;
}

void HookLog(const std::string& AMsg)
{
    GetFFLogger()->Log(nullptr, llError, AMsg);
}

void* LoadHookLibrary(const std::string& AName, std::string& AError)
{
    // Held from the search to the insertion, so two tasks cannot both load and enter the same
    // name. A failed load is not entered, and the next call tries again.
    std::lock_guard<std::mutex> g(LibraryLock());
    auto it = Libraries().find(AName);
    if (it != Libraries().end())
        return it->second;
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a conversion;
    // RTLD_LOCAL keeps the equal export names of different hooks apart.
    void* h = dlopen(AName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* err = dlerror();
        AError = err ? err : ("Cannot load " + AName);
        HookLog(AError);
        return nullptr;
    }
    Libraries()[AName] = h;
    return h;
}

int AddHook(PFrameHookEntry& AFirst, const std::vector<std::string>& AArgv, std::string& reason)
{
    if (AArgv.empty() || AArgv[0].empty()) {
        reason = "no hook library named";
        return -2;
    }
    void* lib = LoadHookLibrary(AArgv[0], reason);
    if (!lib)
        return -1;
    // Zeroed memory gives a null next, which ends the chain, and a null ctx for hooks without
    // Configure.
    auto* fhe = static_cast<TFrameHookEntry*>(std::calloc(1, sizeof(TFrameHookEntry)));
    if (!fhe) {
        reason = "out of memory";
        return -12;
    }
    fhe->Configure = reinterpret_cast<TFrameHookConfigureFn>(dlsym(lib, "Configure"));
    fhe->Process = reinterpret_cast<TFrameHookProcessFn>(dlsym(lib, "Process"));
    fhe->Release = reinterpret_cast<TFrameHookReleaseFn>(dlsym(lib, "Release"));
    int result = 0;
    if (!fhe->Process) {
        reason = "Failed to find Process entrypoint in " + AArgv[0];
        HookLog(reason);
        result = -2;
    } else if (!fhe->Configure && AArgv.size() > 1) {
        reason = "Failed to find Configure entrypoint in " + AArgv[0];
        HookLog(reason);
        result = -2;
    } else if (fhe->Configure) {
        // The hook may keep pointers into argv only during the call.
        std::vector<std::string> words(AArgv);
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // A refused entry is freed without a call to Release, so Configure must itself free what
        // it allocated before returning non-zero.
        if (fhe->Configure(&fhe->ctx, int(words.size()), argv.data(), int(words.size()) - 1) != 0) {
            reason = "Failed to Configure " + AArgv[0];
            HookLog(reason);
            result = -22;
        }
    }
    if (result != 0) {
        std::free(fhe);
        return result;
    }
    // Walks the links rather than the entries, so an empty chain needs no special case.
    PFrameHookEntry* link = &AFirst;
    while (*link)
        link = &(*link)->next;
    *link = fhe;
    return 0;
}

}  // namespace

int frame_hook_add(PFrameHookEntry& AFirst, const std::vector<std::string>& AArgv, std::string* AError)
{
    std::string reason;
    const int r = AddHook(AFirst, AArgv, reason);
    // Written on success too, which clears an earlier message.
    if (AError)
        *AError = reason;
    return r;
}

void frame_hook_process(PFrameHookEntry AFirst, TAVPicture* APicture, int APixFmt, int AWidth, int AHeight,
                        int64_t APTS)
{
    // Process needs no null test, as AddHook appends no entry without it.
    for (PFrameHookEntry e = AFirst; e; e = e->next)
        e->Process(e->ctx, APicture, APixFmt, AWidth, AHeight, APTS);
}

void frame_hook_release(PFrameHookEntry& AFirst)
{
    PFrameHookEntry e = AFirst;
    // The caller's chain is emptied before any entry is freed, so it never points at freed memory
    // and a second release does nothing.
    AFirst = nullptr;
    while (e) {
        PFrameHookEntry next = e->next;
        if (e->Release)
            e->Release(e->ctx);
        std::free(e);
        e = next;
    }
}
