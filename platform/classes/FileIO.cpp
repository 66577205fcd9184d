/*
 * Wraps POSIX file calls for reading whole files, opening checked targets, replacing files in one
 * step and telling files apart. The openers look at the kind of file twice, by name before opening
 * and by descriptor afterwards, because the name can come to mean something else in between.
 * OpenRegularFile, ReadWholeFile and WriteFileAtomically throw on failure; OpenWriteTarget returns
 * -1 with a reason, and CreateTempBeside returns -1 with errno set. Descriptors sit in an FdGuard
 * until they are closed or handed to the caller.
 */
#include "platform/classes/FileIO.h"

#include "platform/gdi/Utf8Chars.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnello::classes {

std::string SystemErrorText(int error)
{
    return SysErrorMessage(error);
}

namespace {

// Owns one descriptor and closes it on every way out of a scope, exceptions included. A negative
// value means nothing is owned, so the result of a failed open can be stored directly. Copying is
// deleted because two guards would close the same number twice.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    // After this the caller must close the descriptor; the guard's destructor does nothing.
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

[[noreturn]] void RaiseOpen(const std::string& fileName, int error)
{
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemErrorText(error));
}

// What a name that is no regular file is, for the message; "" for a file.
std::string NotAFileReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return SystemErrorText(EISDIR);
    if (S_ISFIFO(mode))
        return "It is a named pipe, not a file.";
    if (S_ISSOCK(mode))
        return "It is a socket, not a file.";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a file.";
    return "It is not a file.";
}

[[noreturn]] void RaiseNotAFile(const std::string& fileName, const std::string& reason, bool create)
{
    if (create)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
}

[[noreturn]] void RaiseCreate(const std::string& fileName, int error)
{
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText(error));
}

// write may take only part of the data: of 10 bytes it may accept 4, and the next round sends the
// other 6. An interrupted call is repeated. On false, errno still holds the cause for the caller.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int OpenRegularFile(const std::string& fileName, int flags, mode_t mode)
{
    // O_CREAT decides whether failures are raised as EFCreateError or EFOpenError.
    const bool create = (flags & O_CREAT) != 0;
    auto fail = [&](int error) {
        if (create)
            RaiseCreate(fileName, error);
        RaiseOpen(fileName, error);
    };
    // Told by the name first, so a pipe is never opened at all.
    struct stat st {};
    // A failing stat is not an error yet: the file may be about to be created, and otherwise open
    // reports the cause.
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        RaiseNotAFile(fileName, NotAFileReason(st.st_mode), create);
    // O_NONBLOCK keeps open from waiting for the other end if a pipe has taken the name since the
    // stat.
    FdGuard fd(::open(fileName.c_str(), flags | O_NONBLOCK, mode));
    if (fd.get() < 0)
        fail(errno);
    if (::fstat(fd.get(), &st) != 0)
        fail(errno);
    if (!S_ISREG(st.st_mode))
        RaiseNotAFile(fileName, NotAFileReason(st.st_mode), create);
    // Reads and writes of the file wait as usual.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status != -1)
        ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    return fd.release();
}

namespace {

std::string WriteTargetKindRefusal(mode_t mode)
{
    // Character devices such as /dev/null or a terminal are accepted as write targets, unlike in
    // OpenRegularFile.
    return S_ISREG(mode) || S_ISCHR(mode) ? std::string() : NotAFileReason(mode);
}

}  // namespace

std::string WriteTargetRefusal(const std::string& fileName)
{
    struct stat st {};
    // A name that cannot be examined gives no refusal, so new files pass and the later open
    // reports any real error.
    return ::stat(fileName.c_str(), &st) == 0 ? WriteTargetKindRefusal(st.st_mode) : std::string();
}

std::string OpenWaitRefusal(const std::string& fileName)
{
    struct stat st {};
    // Refuses just pipes and sockets; directories, devices and missing names give an empty result.
    if (::stat(fileName.c_str(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return {};
    return NotAFileReason(st.st_mode);
}

int OpenWriteTarget(const std::string& fileName, int flags, mode_t mode, std::string& reason)
{
    reason = WriteTargetRefusal(fileName);
    if (!reason.empty())
        return -1;
    FdGuard fd(::open(fileName.c_str(), flags | O_NONBLOCK, mode));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        // A pipe swapped in after the look, with no reader, answers ENXIO.
        const int error = errno;
        // The second stat may overwrite errno, which is why the code was copied first. If the name
        // now shows an accepted kind, the system's own text is used.
        if (error == ENXIO && ::stat(fileName.c_str(), &st) == 0 && !WriteTargetKindRefusal(st.st_mode).empty())
            reason = WriteTargetKindRefusal(st.st_mode);
        else
            reason = SystemErrorText(error);
        return -1;
    }
    reason = WriteTargetKindRefusal(st.st_mode);
    if (!reason.empty())
        return -1;
    // Writes wait as usual.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status != -1)
        ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    return fd.release();
}

std::string ReadWholeFile(const std::string& fileName)
{
    FdGuard fd(OpenRegularFile(fileName, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        RaiseOpen(fileName, errno);
    std::string data;
    // The size is only a hint for reserving memory. The loop reads until read returns 0, so a file
    // that grows or reports size 0, as many under /proc do, is still read to its end.
    if (st.st_size > 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError("Cannot read file \"" + fileName + "\". " + SystemErrorText(errno));
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

int CreateTempBeside(const std::string& fileName, std::string& tempName, const std::string& suffix)
{
    const auto slash = fileName.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/tmp/a.txt" gives "/tmp". Staying in the same
    // folder keeps a later rename within one file system.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : fileName.substr(0, slash));
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string tail = ".tmp-XXXXXX" + suffix;
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t room = longest > 0 ? size_t(longest) : size_t(NAME_MAX);
    // The 1 is for the leading dot. With room for 255 bytes and no suffix, the tail takes 11, so a
    // base longer than 243 bytes is cut to fit.
    if (1 + base.size() + tail.size() > room) {
        // Not inside a character.
        base.resize(Utf8CutLength(base, room > 1 + tail.size() ? room - 1 - tail.size() : 0));
    }
    std::string name = folder + "/." + base + tail;
    // mkostemps replaces the six X's inside name and creates the file, so it needs the suffix
    // length to find them. tempName is set only on success.
    const int fd = ::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
    if (fd >= 0)
        tempName = std::move(name);
    return fd;
}

// Gives equal text for names that lead to the same file. An existing file is known by device and
// inode, so hard and symbolic links agree; a missing one by its resolved folder plus its last
// part. The result for a name therefore changes once the file is created. Empty means no identity
// could be found.
std::string FileIdentity(const std::string& fileName)
{
    std::string name = fileName;
    // As many links as the system follows in one name.
    for (int hops = 0; hops < 40 && !name.empty(); ++hops) {
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0)
            return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        const auto slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        // A link that leads to nothing yet: a file made under the name is
        // made where it leads.
        char target[PATH_MAX];
        // readlink adds no terminator, so one byte is kept free for it.
        const ssize_t got = ::readlink(name.c_str(), target, sizeof target - 1);
        if (got > 0) {
            target[got] = 0;
            // A relative target counts from the link's own folder: "/a/link" pointing to "b/c"
            // becomes "/a/b/c".
            name = target[0] == '/' ? std::string(target) : folder + "/" + target;
            continue;
        }
        char* real = ::realpath(folder.c_str(), nullptr);
        if (!real)
            return std::string();
        std::string path = std::string("path ") + real + (std::strcmp(real, "/") == 0 ? "" : "/") + base;
        std::free(real);
        return path;
    }
    return std::string();
}

// The data goes to a temporary file that is then renamed over the target, so a reader opening the
// name finds the old content or the new, not a partial file.
void WriteFileAtomically(const std::string& fileName, std::string_view data, mode_t newMode,
                         TWriteDurability durability)
{
    if (fileName.empty())
        RaiseCreate(fileName, ENOENT);
    const auto slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : fileName.substr(0, slash));
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (base.empty())
        RaiseCreate(fileName, EISDIR);

    mode_t mode = newMode;
    struct stat existing {};
    if (::stat(fileName.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            RaiseCreate(fileName, EISDIR);
        // An existing file keeps its permission bits and newMode is ignored; the mask drops the
        // file type bits.
        mode = existing.st_mode & 07777;
    }

    std::string temp;
    FdGuard fd(CreateTempBeside(fileName, temp));
    if (fd.get() < 0)
        RaiseCreate(fileName, errno);
    int error = 0;
    // The temporary file starts out private to its user, so fchmod sets the wanted mode,
    // unaffected by the umask. For Durable, fsync comes before the rename so that the name does
    // not point at data not yet stored.
    if (!WriteAll(fd.get(), data.data(), data.size()) || ::fchmod(fd.get(), mode) != 0 ||
        (durability == TWriteDurability::Durable && ::fsync(fd.get()) != 0))
        error = errno;
    // Closed by hand because some write errors appear only at close, and the guard would ignore
    // them.
    const int closing = fd.release();
    if (::close(closing) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), fileName.c_str()) != 0)
        error = errno;
    // After any failure the temporary file is removed and the old target remains. The cause was
    // saved beforehand, as unlink may change errno.
    if (error != 0) {
        ::unlink(temp.c_str());
        RaiseCreate(fileName, error);
    }
    if (durability != TWriteDurability::Durable)
        return;
    // Make the rename itself durable.
    FdGuard dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to open or sync the folder is not reported; the new file is already in place by
    // then.
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

TFileStamp GetFileStamp(const std::string& fileName)
{
    TFileStamp stamp;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The inode also
    // reveals a file replaced by rename when size and time match.
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace tarnello::classes
