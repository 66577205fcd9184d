/*
 * Watches a folder, and on request the folders below it, with inotify on a worker thread, and runs
 * a handler when a change the filters ask for is seen. Each setter that alters what is watched
 * raises a generation number and hands the worker a copy of the options under a lock; an eventfd
 * then wakes it from its poll. The worker rebuilds its watches and queues deliveries stamped with
 * the generation it took over, so the component can drop those from earlier options. The worker
 * exists only once a handler has been assigned outside design mode; options set before that are
 * kept and passed on when it starts.
 */
#include "skin/lists/ShellNotifier.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellFolder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr DWORD kFileName = 0x1, kDirName = 0x2, kAttributes = 0x4, kSize = 0x8, kWrite = 0x10, kSecurity = 0x100;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// One notifier watches at most this many folders; past it (or past the
// system's limit) the watches made are kept.
constexpr std::size_t kMaxWatches = 8192;

// Two self events are always asked for, whatever the filters. With SubTree the kernel may report
// more than the caller wants, so Reported must test each event again. IN_ONLYDIR makes adding a
// watch fail for a path that is not a folder.
uint32_t InotifyMask(DWORD Flags, bool SubTree)
{
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
    if (Flags & (kFileName | kDirName))
        mask |= kNameEvents;
    if (Flags & (kAttributes | kSecurity))
        mask |= IN_ATTRIB;
    if (Flags & (kSize | kWrite))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    if (SubTree)
        mask |= IN_CREATE | IN_MOVED_TO;  // to follow new folders
    return mask | IN_ONLYDIR;
}

// Whether an event is a change the filters ask for.
bool Reported(const inotify_event& E, DWORD Flags)
{
    const bool dir = (E.mask & IN_ISDIR) != 0;
    if (E.mask & kNameEvents)
        return (Flags & (dir ? kDirName : kFileName)) != 0;
    // The watched folder itself going away or moving counts as a folder name change, so a filter
    // on file names alone does not report it.
    if (E.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        return (Flags & kDirName) != 0;
    if (E.mask & IN_ATTRIB)
        return (Flags & (kAttributes | kSecurity)) != 0;
    if (E.mask & (IN_MODIFY | IN_CLOSE_WRITE))
        return (Flags & (kSize | kWrite)) != 0;
    return false;
}

// The watches of one worker: descriptor -> folder.
class TWatches {
public:
    explicit TWatches(int Fd) : FFd(Fd) {}
    void Clear()
    {
        for (const auto& [wd, path] : FPaths)
            ::inotify_rm_watch(FFd, wd);
        FPaths.clear();
    }
    // Watches Path and, with SubTree, every folder below it (links not
    // followed); stops quietly at the limit.
    void Add(const std::string& Path, uint32_t Mask, bool SubTree)
    {
        // The limit is tested per folder, so the recursion below ends by itself once the map is
        // full.
        if (FPaths.size() >= kMaxWatches)
            return;
        const int wd = ::inotify_add_watch(FFd, Path.c_str(), Mask | IN_DONT_FOLLOW);
        if (wd < 0)
            return;
        FPaths[wd] = Path;
        if (!SubTree)
            return;
        // The watch is set before the folder is read: a subfolder made in between is either listed
        // here or arrives as an event. Adding the same folder twice does no harm, as inotify
        // returns the same descriptor.
        DIR* d = ::opendir(Path.c_str());
        if (!d)
            return;
        // The names are gathered and the folder closed before going deeper, so one directory
        // handle is open at a time however deep the tree is.
        std::vector<std::string> subs;
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 ||
                !IsFolderEntry(::dirfd(d), e, false))
                continue;
            subs.push_back(Path == "/" ? "/" + std::string(e->d_name) : Path + "/" + e->d_name);
        }
        ::closedir(d);
        for (const std::string& s : subs)
            Add(s, Mask, true);
    }
    // Null when the descriptor has no entry; otherwise the pointer holds until that entry is
    // erased.
    const std::string* PathOf(int Wd) const
    {
        auto it = FPaths.find(Wd);
        return it == FPaths.end() ? nullptr : &it->second;
    }
    void Forget(int Wd) { FPaths.erase(Wd); }

private:
    int FFd;
    std::unordered_map<int, std::string> FPaths;
};

// "C:" and "C:\" both give "/", while "/home/data" comes back unchanged.
std::string WatchedPath(const std::string& Root)
{
    // A drive root names the file system's root here.
    if (Root.size() >= 2 && Root[1] == ':' && (Root.size() == 2 || (Root.size() == 3 && (Root[2] == '\\' || Root[2] == '/'))))
        return "/";
    return Root;
}

}  // namespace

// One bit per filter in the set: file and folder names together give 0x1 | 0x2 = 0x3, and an empty
// set gives 0.
DWORD NotifyOptionFlags(TNotifyFilters Filters)
{
    DWORD flags = 0;
    const std::pair<TNotifyFilter, DWORD> bits[] = {{nfFileNameChange, kFileName}, {nfDirNameChange, kDirName},
                                                    {nfAttributeChange, kAttributes}, {nfSizeChange, kSize},
                                                    {nfWriteChange, kWrite}, {nfSecurityChange, kSecurity}};
    for (const auto& [f, bit] : bits)
        if (Filters.Contains(f))
            flags |= bit;
    return flags;
}

// ---------------------------------------------------------------------------
// The worker

TspShellChangeThread::TspShellChangeThread(TspCustomShellChangeNotifier* Owner) : TThread(true), FOwner(Owner)
{
    FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TspShellChangeThread::~TspShellChangeThread()
{
    // The worker must have ended before the eventfd is closed, because its loop still polls that
    // descriptor.
    Stop();
    WaitFor();
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

// The eventfd stays readable until the worker reads it, so a wake sent before it reaches poll is
// not lost. Several wakes add up and are cleared by one read.
void TspShellChangeThread::Wake()
{
    const uint64_t one = 1;
    if (FWakeFd >= 0 && ::write(FWakeFd, &one, sizeof one) < 0) {
        // The counter is full: the worker is awake already.
    }
}

void TspShellChangeThread::SetDirectoryOptions(const std::string& Directory, bool WatchSubTree,
                                               DWORD NotifyOptionFlags, unsigned Generation)
{
    {
        std::lock_guard lock(FLock);
        FDirectory = Directory;
        FWatchSubTree = WatchSubTree;
        FNotifyOptionFlags = NotifyOptionFlags;
        FGeneration = Generation;
        FWaitChanged = true;
    }
    Wake();
}

void TspShellChangeThread::Stop()
{
    Terminate();
    Wake();
}

void TspShellChangeThread::Execute()
{
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0 || FWakeFd < 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    TWatches watches(fd);
    std::string directory;
    bool subTree = false;
    DWORD flags = 0;
    unsigned generation = 0;
    // Room for 16 events with the longest name; a read fails if the buffer cannot hold the next
    // event. The alignment lets the records be read in place.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (!Terminated()) {
        bool rebuild = false;
        {
            std::lock_guard lock(FLock);
            // The options are copied out so that the lock is not held while a large tree is
            // walked. Several changes made before this point collapse into the last one.
            if (FWaitChanged) {
                directory = FDirectory;
                subTree = FWatchSubTree;
                flags = FNotifyOptionFlags;
                generation = FGeneration;
                FWaitChanged = false;
                rebuild = true;
            }
        }
        if (rebuild) {
            watches.Clear();
            // A folder that cannot be watched gives no watch: nothing is
            // reported until the options change.
            watches.Add(directory, InotifyMask(flags, subTree), subTree);
        }
        // There is no timeout: only a file event or a wake ends the wait, so new options and Stop
        // both depend on Wake.
        pollfd fds[2] = {{fd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            if (::read(FWakeFd, &count, sizeof count) < 0) {
                // Nothing was there after all.
            }
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        bool changed = false;
        // The queue is drained until the read finds nothing, which the non-blocking descriptor
        // allows, so a burst of events leads to one delivery.
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length: the header is followed by len bytes of padded name, and
                // len is 0 for events on the watched folder itself.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                // The kernel sends this once a watch is gone, by removal or because its folder was
                // deleted, so only the map entry is left to drop.
                if (e->mask & IN_IGNORED) {
                    watches.Forget(e->wd);
                    continue;
                }
                // New folders below are watched before the change is told,
                // so that what is made in them next is seen.
                if (subTree && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len > 0)
                    if (const std::string* parent = watches.PathOf(e->wd))
                        watches.Add(*parent == "/" ? "/" + std::string(e->name) : *parent + "/" + e->name,
                                    InotifyMask(flags, subTree), true);
                changed |= Reported(*e, flags);
            }
        }
        if (changed && !Terminated()) {
            TspCustomShellChangeNotifier* owner = FOwner;
            Queue([owner, generation] { owner->Deliver(generation); });
        }
    }
    watches.Clear();
    ::close(fd);
}

// ---------------------------------------------------------------------------
// The component

TspCustomShellChangeNotifier::TspCustomShellChangeNotifier(TComponent* AOwner) : TComponent(AOwner) {}

TspCustomShellChangeNotifier::~TspCustomShellChangeNotifier()
{
    // No handler runs once destruction has begun; the worker is stopped and
    // joined, and what it queued is dropped.
    FDestroying = true;
    if (FThread) {
        FThread->Stop();
        FThread->WaitFor();
        // This comes after the join, as a running worker could queue another delivery, and before
        // the reset, as the thread pointer picks out its entries.
        TThread::RemoveQueuedEvents(FThread.get());
        FThread.reset();
    }
}

void TspCustomShellChangeNotifier::Deliver(unsigned Generation)
{
    // A delivery queued under generation 3 is dropped if a setter has since raised it to 4, so the
    // handler does not hear about the former folder.
    if (FDestroying || Generation != FGeneration.load() || !FOnChange)
        return;
    TThreadMethod handler = FOnChange;  // the handler may replace itself
    handler();
}

void TspCustomShellChangeNotifier::Restart()
{
    const unsigned generation = ++FGeneration;
    if (FThread)
        FThread->SetDirectoryOptions(WatchedPath(FRoot), FWatchSubTree, NotifyOptionFlags(FFilters), generation);
}

void TspCustomShellChangeNotifier::SetNotifyFilters(TNotifyFilters Value)
{
    FFilters = Value;
    Restart();
}

void TspCustomShellChangeNotifier::SetWatchSubTree(bool Value)
{
    FWatchSubTree = Value;
    Restart();
}

void TspCustomShellChangeNotifier::SetRoot(const std::string& Value)
{
    if (SameText(Value, FRoot))
        return;
    FRoot = Value;
    Restart();
}

void TspCustomShellChangeNotifier::SetOnChangeMethod(TMethodPtr<void()> Value)
{
    SetOnChange(Value ? TThreadMethod([Value] { Value(); }) : TThreadMethod());
    // Set last, because SetOnChange clears this field.
    FOnChangeMethod = Value;
}

void TspCustomShellChangeNotifier::SetOnChange(TThreadMethod Value)
{
    FOnChange = std::move(Value);
    FOnChangeMethod = nullptr;
    // With a worker already running, only the handler is exchanged and the watches stay. Clearing
    // the handler does not end the worker; Deliver then drops what arrives.
    if (FThread || !FOnChange || ComponentState().Contains(csDesigning))
        return;
    FThread = std::make_unique<TspShellChangeThread>(this);
    // The options are handed over before the start, so the worker finds them on its first pass.
    Restart();
    FThread->Start();
}

void TspShellChangeNotifier::DeclarePublished(TPublisher<TspShellChangeNotifier>& P)
{
    using C = TspShellChangeNotifier;
    P.Property("NotifyFilters", &C::NotifyFilters, &C::SetNotifyFilters,
               TNotifyFilters{nfFileNameChange, nfDirNameChange});
    P.Property("Root", &C::Root, &C::SetRoot, "C:\\");
    P.Property("WatchSubTree", &C::WatchSubTree, &C::SetWatchSubTree, true);
    P.Property("OnChange", &C::OnChangeMethod, &C::SetOnChangeMethod);
}

void RegisterShellNotifierClasses() { RegisterClasses<TspShellChangeNotifier>(); }
