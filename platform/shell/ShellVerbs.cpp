/*
 * Carries out what a user can do with a file or folder: list its verbs, open it, move it to the
 * trash, copy its address and show its permissions. The trash move is the involved part: it picks
 * a trash folder on the item's own device, makes that folder, claims a free name by creating the
 * info file and only then renames the item into place. Nothing is kept in memory between calls;
 * results go to the file system, the clipboard or the returned text.
 */
#include "platform/shell/ShellVerbs.h"

#include "platform/shell/ShellOpen.h"
#include "platform/shell/UserFolders.h"
#include "platform/user/Desktop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// "/a/b" gives "/a"; "/a" and a name without a slash both give "/", so loops that climb with it
// end there.
std::string ParentOf(const std::string& Path)
{
    const std::size_t slash = Path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : Path.substr(0, slash);
}

// A path ending in a slash would give an empty name, which is why ShellMoveToTrash strips such
// slashes first.
std::string NameOf(const std::string& Path) { return Path.substr(Path.find_last_of('/') + 1); }

// Makes Path and its missing parents (0700 for what is made here).
bool MakeFolders(const std::string& Path)
{
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (Path.size() > 1 && !MakeFolders(ParentOf(Path)))
        return false;
    // EEXIST counts as success, since another process may have made the folder after the stat
    // above.
    return ::mkdir(Path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A relative XDG_DATA_HOME is ignored. Empty when no home folder is known either;
// ShellTrashFolderFor then goes by the item's own device.
std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const std::string home = GetHomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

// The highest folder above Path that lies on Path's device (the mount
// point), found without reading the mount table.
std::string TopFolderOf(const std::string& Path, dev_t Device)
{
    std::string top = ParentOf(Path);
    // Climbs while the parent is on the same device. With a volume mounted at /media/usb, the item
    // /media/usb/a/b.txt starts at /media/usb/a, moves up to /media/usb and stops, because /media
    // lies on another device.
    while (top != "/") {
        struct stat st {};
        const std::string up = ParentOf(top);
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != Device)
            break;
        top = up;
    }
    return top;
}

// The text carries no zone, as the DeletionDate line of a trash info file expects local time. Its
// 19 characters fit the buffer.
std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

bool WriteAll(int Fd, const std::string& Text)
{
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the rest is sent again from where it stopped. A
    // result of 0 counts as failure, otherwise the loop could spin for ever.
    while (done < Text.size()) {
        const ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Folder only decides the first verb and is taken on the caller's word; the disk is not asked. A
// relative path gets no verbs.
std::vector<TShellVerb> ShellItemVerbs(const std::string& Path, bool Folder)
{
    if (Path.empty() || Path[0] != '/')
        return {};
    return {{Folder ? "explore" : "open", Folder ? "Explore" : "Open"},
            {"rename", "Rename"},
            {"delete", "Delete"},
            {"copy", "Copy"},
            {"properties", "Properties"}};
}

bool ShellOpenItem(const std::string& Path)
{
    struct stat st {};
    if (Path.empty() || Path[0] != '/' || ::stat(Path.c_str(), &st) != 0)
        return false;
    return ShellOpenPath(Path);
}

// Uses lstat, so a link is judged by the device it lies on itself, not by its target's, and a
// broken link can be trashed too.
std::string ShellTrashFolderFor(const std::string& Path)
{
    struct stat item {};
    if (Path.empty() || Path[0] != '/' || ::lstat(Path.c_str(), &item) != 0)
        return {};
    // The home trash serves every item on the device the data folder is on
    // (or will be on: its nearest existing ancestor tells).
    const std::string home = DataHome();
    if (!home.empty()) {
        std::string probe = home;
        struct stat homeSt {};
        // If /home/u/.local/share does not exist yet, this tries /home/u/.local, then /home/u, and
        // takes the device of the first that exists.
        while (::stat(probe.c_str(), &homeSt) != 0 && probe != "/")
            probe = ParentOf(probe);
        // The devices must match because the item is moved by a rename, which cannot cross file
        // systems.
        if (homeSt.st_dev == item.st_dev)
            return home + "/Trash";
    }
    const std::string top = TopFolderOf(Path, item.st_dev);
    // For user 1000 this gives /media/usb/.Trash-1000, or /.Trash-1000 at the root, where the
    // empty prefix avoids a double slash.
    return (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
}

bool ShellMoveToTrash(const std::string& Path, std::string& Error)
{
    std::string path = Path;
    // Besides emptying the name, a trailing slash would make lstat follow a link to its target.
    // The size test keeps "/" whole so that it is refused below.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat item {};
    if (path.empty() || path[0] != '/' || path == "/") {
        Error = "\"" + Path + "\" cannot be moved to the trash";
        return false;
    }
    if (::lstat(path.c_str(), &item) != 0) {
        Error = "\"" + Path + "\": " + std::strerror(errno);
        return false;
    }
    const std::string trash = ShellTrashFolderFor(path);
    // Refuses the trash itself, what is already in it, and a folder that contains it, which cannot
    // be moved into itself. The added slash keeps a neighbour such as "Trash2" from counting as
    // inside "Trash".
    if (trash.empty() || path == trash || path.rfind(trash + "/", 0) == 0 || trash.rfind(path + "/", 0) == 0) {
        Error = "\"" + Path + "\" cannot be moved to the trash";
        return false;
    }
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info")) {
        Error = "The trash \"" + trash + "\" cannot be made: " + std::strerror(errno);
        return false;
    }
    // A home trash records the full path; a trash at the top of another
    // file system records the path below that top.
    const std::string top = ParentOf(trash);
    std::string recorded = path;
    // With the trash /media/usb/.Trash-1000, the item /media/usb/a/b.txt is recorded as a/b.txt,
    // which still holds when the volume is mounted elsewhere.
    if (trash.rfind(DataHome(), 0) != 0 && top != "/" && path.rfind(top + "/", 0) == 0)
        recorded = path.substr(top.size() + 1);
    // Encoding turns a newline in a name into %0A, so a name cannot add lines to the record.
    const std::string info =
        "[Trash Info]\nPath=" + PercentEncode(recorded, true) + "\nDeletionDate=" + LocalTimeText() + "\n";
    const std::string name = NameOf(path);
    for (int n = 1; n < 10000; ++n) {
        // The first try keeps the name; later ones give "name.2", "name.3" and so on up to
        // "name.9999".
        const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoPath = trash + "/info/" + entry + ".trashinfo";
        // O_EXCL makes creating the info file the claim on the name: of two processes trashing
        // equal names only one succeeds, and the other goes on to the next number.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            Error = "\"" + infoPath + "\": " + std::strerror(errno);
            return false;
        }
        const bool written = WriteAll(fd, info);
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            Error = "\"" + infoPath + "\" could not be written";
            return false;
        }
        const std::string target = trash + "/files/" + entry;
        // The files folder may hold an entry that has no info file. The flag makes the rename fail
        // with EEXIST instead of replacing it.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // Saved first, because the unlink may overwrite errno.
        const int error = errno;
        ::unlink(infoPath.c_str());  // the item stayed where it was
        if (error == EEXIST)
            continue;
        if (error == EINVAL || error == ENOSYS) {  // no no-replace flag here: checked, then moved
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0)
                continue;
            const int again = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (again >= 0 && WriteAll(again, info) && ::close(again) == 0 && ::rename(path.c_str(), target.c_str()) == 0)
                return true;
            ::unlink(infoPath.c_str());
        }
        Error = "\"" + Path + "\" cannot be moved to the trash: " + std::strerror(error);
        return false;
    }
    Error = "The trash holds too many items named \"" + name + "\"";
    return false;
}

std::string FileUri(const std::string& Path) { return "file://" + PercentEncode(Path, true); }

void ShellCopyItemAddress(const std::string& Path)
{
    // Offered both as plain text and as a text/uri-list, a format whose lines end in CR LF.
    const std::string uri = FileUri(Path);
    ClipboardSetText(uri);
    ClipboardSetFormat("text/uri-list", uri + "\r\n");
}

std::string PermissionText(mode_t Mode)
{
    std::string s = "---------";
    const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    // The bits stand in the order of the text, so i % 3 picks the letter: 0755 gives "rwxr-xr-x".
    for (int i = 0; i < 9; ++i)
        if (Mode & bits[i])
            s[static_cast<std::size_t>(i)] = "rwx"[i % 3];
    // These bits share the place of the execute letter, in lower case when execute is set too and
    // in upper case when not: 04755 gives "rwsr-xr-x", 04644 gives "rwSr--r--".
    auto special = [&](std::size_t At, mode_t Bit, char Set) {
        if (Mode & Bit)
            s[At] = s[At] == 'x' ? Set : static_cast<char>(Set - 'a' + 'A');
    };
    special(2, S_ISUID, 's');
    special(5, S_ISGID, 's');
    special(8, S_ISVTX, 't');
    return s;
}

std::string PermissionWords(mode_t Mode, const TPermissionWords& Words)
{
    auto words = [&Words](bool R, bool W, bool X) {
        std::vector<const std::string*> on;
        for (auto [bit, word] : {std::pair{R, &Words.Read}, std::pair{W, &Words.Write}, std::pair{X, &Words.Run}})
            if (bit)
                on.push_back(word);
        std::string out = on.empty() ? Words.None : *on[0];
        // Only the last word is joined with Words.And, earlier ones with a comma, as in "read,
        // write and run" or "read and run". With no bit set Words.None stands alone.
        for (std::size_t i = 1; i < on.size(); ++i)
            out += (i + 1 == on.size() ? " " + Words.And + " " : std::string(", ")) + *on[i];
        return out;
    };
    return Words.Owner + ": " + words(Mode & S_IRUSR, Mode & S_IWUSR, Mode & S_IXUSR) + "; " + Words.Group + ": " +
           words(Mode & S_IRGRP, Mode & S_IWGRP, Mode & S_IXGRP) + "; " + Words.Others + ": " +
           words(Mode & S_IROTH, Mode & S_IWOTH, Mode & S_IXOTH);
}
