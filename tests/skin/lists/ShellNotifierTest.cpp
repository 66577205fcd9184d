// The change notifier: starting, each change kind reaching the main thread,
// re-pointing, sub-trees, and nothing delivered after destruction.
#include "skin/lists/ShellNotifier.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/shell/ShellFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tarnello::test::TempDir;
using tarnello::test::WriteTextFile;

namespace {

// Serves the main thread's call queue until Done or the time has passed.
bool ServeUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = std::chrono::seconds(5))
{
    // The condition is tested before the clock on each pass, so one that already holds returns
    // true without serving the queue, and one met during the last wait still counts even when the
    // limit has passed.
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Handlers run inside this call, on the calling thread. A plain sleep here would leave the
        // queued reports undelivered and the condition would never come true. The short wait also
        // bounds how far the limit can be overrun.
        CheckSynchronize(20);
    }
    return true;
}

// Tests go through the same order: Watch starts a notifier, Settle proves that it reports and
// zeroes the count, then the test makes its change and waits with ServeUntil. Without Settle a
// change could come before the worker watches and be lost.
class ShellNotifierTest : public ::testing::Test {
protected:
    // The handler is set last because setting it starts the worker, which then begins with the
    // root, filters and depth asked for. It captures the fixture, so the notifier returned must
    // not outlive the test.
    std::unique_ptr<TspShellChangeNotifier> Watch(const std::string& Root, TNotifyFilters Filters, bool SubTree)
    {
        auto n = std::make_unique<TspShellChangeNotifier>(nullptr);
        n->SetRoot(Root);
        n->SetNotifyFilters(Filters);
        n->SetWatchSubTree(SubTree);
        n->SetOnChange([this] {
            EXPECT_TRUE(IsMainThread());
            ++changes;
        });
        return n;
    }
    // Lets the worker set its watches up: a marker change it must report.
    void Settle(TspShellChangeNotifier& N, const std::string& Folder)
    {
        const int before = changes;
        // Up to 50 rounds of 100 ms, about five seconds in all. Each round makes a file with a new
        // name, so the filters must include nfFileNameChange or no marker is reported.
        for (int i = 0; changes == before && i < 50; ++i) {
            WriteTextFile(Folder + "/.settle" + std::to_string(i), "");
            ServeUntil([&] { return changes > before; }, std::chrono::milliseconds(100));
        }
        // A fatal assertion leaves only this helper; the calling test runs on.
        ASSERT_GT(changes, before) << "the watcher never reported";
        // Several markers may have been written before the first report came. Late reports are
        // served here, before the count is zeroed, so that they are not taken for the change under
        // test.
        CheckSynchronize(50);
        changes = 0;
        (void)N;
    }

    TempDir dir;
    // Needs no lock: the handler raises it only while the main thread serves its queue.
    int changes = 0;
};

// Sub-folders are found also where the file system reports DT_UNKNOWN: the
// entry's own status decides (links followed only when asked, as the shell
// does and the watcher does not).
TEST(FolderEntryTest, AnUnknownTypeAsksTheEntryItself)
{
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    WriteTextFile(dir.file("file"), "x");
    fs::create_directory_symlink(dir.file("sub"), dir.file("link"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Entries are looked up relative to this descriptor, since a directory entry carries a bare
    // name and no path.
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    struct TCase {
        const char* Name;
        unsigned char Type;
        bool Follow, Folder;
    };
    // The link appears with both types and both Follow values: it is a folder only when followed,
    // whatever type was reported. The name "gone" does not exist and must give false.
    const TCase cases[] = {
        {"sub", DT_UNKNOWN, false, true}, {"sub", DT_DIR, false, true},     {"file", DT_UNKNOWN, false, false},
        {"fifo", DT_UNKNOWN, true, false}, {"link", DT_UNKNOWN, false, false}, {"link", DT_UNKNOWN, true, true},
        {"link", DT_LNK, false, false},    {"link", DT_LNK, true, true},       {"gone", DT_UNKNOWN, true, false},
        {"file", DT_REG, true, false},
    };
    for (const TCase& c : cases) {
        // The entry is built by hand because a real listing would normally report the true type.
        // Only the type and the name are filled in, the rest stays zero.
        dirent e{};
        e.d_type = c.Type;
        std::snprintf(e.d_name, sizeof e.d_name, "%s", c.Name);
        EXPECT_EQ(IsFolderEntry(fd, &e, c.Follow), c.Folder) << c.Name << " " << int(c.Type) << " " << c.Follow;
    }
    ::close(fd);
}

TEST_F(ShellNotifierTest, AWatcherStartsWithTheFirstHandlerOnly)
{
    TspShellChangeNotifier n(nullptr);
    EXPECT_EQ(n.Root(), "C:\\");
    EXPECT_TRUE(n.WatchSubTree());
    EXPECT_EQ(NotifyOptionFlags(n.NotifyFilters()), 0x3u);
    EXPECT_EQ(NotifyOptionFlags(TNotifyFilters{nfSecurityChange}), 0x100u);
    EXPECT_FALSE(n.Watching());
    // Set before the handler, so the worker starts on the temporary folder and not on the default
    // root.
    n.SetRoot(dir.path());
    n.SetWatchSubTree(false);
    n.SetOnChange([] {});
    ASSERT_TRUE(n.Watching());
    // Kept to compare addresses: the same thread object afterwards shows that the worker was not
    // replaced.
    const TspShellChangeThread* first = n.Thread();
    n.SetOnChange([] {});
    EXPECT_EQ(n.Thread(), first);
    n.SetRoot(dir.path());  // the same text: nothing happens
    EXPECT_EQ(n.Thread(), first);
}

TEST_F(ShellNotifierTest, EachChangeKindReachesTheMainThread)
{
    struct Case {
        const char* name;
        TNotifyFilters filters;
        std::function<void(const std::string&)> change;
    };
    // Changes other than the file and folder ones act on the existing old.txt, so no name comes or
    // goes and the file-name filter cannot account for the report. The size case takes the file
    // from 3 bytes to 100.
    const std::vector<Case> cases = {
        {"file made", {nfFileNameChange}, [](const std::string& d) { WriteTextFile(d + "/new.txt", "x"); }},
        {"file removed", {nfFileNameChange}, [](const std::string& d) { fs::remove(d + "/old.txt"); }},
        {"file renamed", {nfFileNameChange}, [](const std::string& d) { fs::rename(d + "/old.txt", d + "/moved.txt"); }},
        {"folder made", {nfDirNameChange}, [](const std::string& d) { fs::create_directory(d + "/sub"); }},
        {"attributes", {nfAttributeChange}, [](const std::string& d) { ::chmod((d + "/old.txt").c_str(), 0600); }},
        {"security", {nfSecurityChange}, [](const std::string& d) { ::chmod((d + "/old.txt").c_str(), 0640); }},
        {"written", {nfWriteChange}, [](const std::string& d) { std::ofstream(d + "/old.txt", std::ios::app) << "more"; }},
        {"size", {nfSizeChange}, [](const std::string& d) { fs::resize_file(d + "/old.txt", 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        WriteTextFile(folder.file("old.txt"), "old");
        // nfFileNameChange is added to each case's filters because the markers Settle writes are
        // new files. The notifier is declared after the folder and so is destroyed before it.
        auto n = Watch(folder.path(), TNotifyFilters{nfFileNameChange} + c.filters, false);
        Settle(*n, folder.path());
        c.change(folder.path());
        EXPECT_TRUE(ServeUntil([&] { return changes > 0; }));
    }
}

TEST_F(ShellNotifierTest, ARootChangedWhileWaitingWatchesTheNewFolder)
{
    TempDir a, b;
    auto n = Watch(a.path(), {nfFileNameChange}, false);
    Settle(*n, a.path());
    n->SetRoot(b.path());
    // Settling a second time proves that the worker has moved to the new folder before anything is
    // written there.
    Settle(*n, b.path());
    WriteTextFile(a.file("ignored.txt"), "x");
    WriteTextFile(b.file("seen.txt"), "x");
    ASSERT_TRUE(ServeUntil([&] { return changes > 0; }));
    CheckSynchronize(100);
    // The file in the old folder was written first, so a watch left on it would raise the count to
    // 2. The wait before this gives such a stray report time to arrive.
    EXPECT_EQ(changes, 1);
}

TEST_F(ShellNotifierTest, ASubTreeWatchCatchesANewFoldersChild)
{
    auto n = Watch(dir.path(), {nfFileNameChange, nfDirNameChange}, true);
    Settle(*n, dir.path());
    fs::create_directory(dir.file("new"));
    ASSERT_TRUE(ServeUntil([&] { return changes > 0; }));
    // The new folder's own report is cleared, so the child must bring another. That folder did not
    // exist when the watch began.
    changes = 0;
    WriteTextFile(dir.file("new/child.txt"), "x");
    EXPECT_TRUE(ServeUntil([&] { return changes > 0; }));
}

TEST_F(ShellNotifierTest, NothingIsDeliveredAfterDestruction)
{
    auto n = Watch(dir.path(), {nfFileNameChange}, false);
    Settle(*n, dir.path());
    WriteTextFile(dir.file("pending.txt"), "x");
    // The queue is not served between the write and this line, so the report may be waiting in it
    // or not yet sent. In both cases the handler must not run.
    n.reset();
    CheckSynchronize(200);
    EXPECT_EQ(changes, 0);
}

TEST_F(ShellNotifierTest, StartsAndStopsManyTimes)
{
    for (int i = 0; i < 100; ++i) {
        TspShellChangeNotifier n(nullptr);
        // Even rounds name a folder that does not exist, and the notifier must still count as
        // watching. Each round destroys it at once, perhaps before its worker has set anything up.
        n.SetRoot(i % 2 ? dir.path() : dir.file("missing"));
        n.SetOnChange([] {});
        ASSERT_TRUE(n.Watching());
    }
}

}  // namespace

namespace {

// A stored description names the notifier's handler like any event.
class TNotifierHolder : public TComponent {
public:
    explicit TNotifierHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TspShellChangeNotifier* Watcher = nullptr;
    int Changes = 0;
    void WatcherChange() { ++Changes; }
    PUBLISHED(TNotifierHolder, TComponent)
    {
        // These two names tie the text to the object: "object Watcher" fills the field, and
        // "OnChange = WatcherChange" finds the method.
        P.Member("Watcher", &TNotifierHolder::Watcher);
        P.Handler("WatcherChange", &TNotifierHolder::WatcherChange);
    }
};

TEST(ShellNotifierDescriptions, OnChangeIsReadAndWatches)
{
    // Both classes are registered before reading, since the text gives them by name only.
    RegisterShellNotifierClasses();
    RegisterClasses<TNotifierHolder>();
    TempDir dir;
    TNotifierHolder a(nullptr);
    ReadComponentText(&a, "object Holder: TNotifierHolder\n  object Watcher: TspShellChangeNotifier\n    Root = '" +
                              dir.path() + "'\n    WatchSubTree = False\n    OnChange = WatcherChange\n  end\nend\n");
    ASSERT_TRUE(a.Watcher);
    EXPECT_TRUE(a.Watcher->Watching());
    EXPECT_EQ(a.Watcher->Root(), dir.path());
    // The stored handler runs in the main thread on a change.
    for (int i = 0; a.Changes == 0 && i < 50; ++i) {
        // A new name each round makes each write a new file, repeated because the worker may not
        // be watching yet when the first ones are written.
        WriteTextFile(dir.file("f" + std::to_string(i)), "");
        ServeUntil([&] { return a.Changes > 0; }, std::chrono::milliseconds(100));
    }
    EXPECT_GT(a.Changes, 0);
    EXPECT_TRUE(a.Watcher->OnChangeMethod() == MakeEvent(&a, &TNotifierHolder::WatcherChange));
    // A handler given in code is no stored method.
    a.Watcher->SetOnChange([] {});
    EXPECT_FALSE(a.Watcher->OnChangeMethod());
}

}  // namespace
