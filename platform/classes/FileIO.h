#pragma once
// Whole-file reading and crash-safe writing for the units that keep their data
// in files (string lists, INI files, the registry). A file is replaced by
// writing a temporary file next to it, flushing it to disk and renaming it over
// the old one, so that a crash at any moment leaves either the old or the new
// content - never a half-written file.
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarnello::classes {

// The text of the OS error, for messages.
std::string SystemErrorText(int error);

// Opens a file for reading or writing (flags: O_RDONLY, O_WRONLY or O_RDWR,
// with O_CLOEXEC, O_CREAT, O_TRUNC and the like; mode for a new file) only
// when it is a regular file or a link to one. A named pipe, socket or device
// is refused without being opened, and the open never waits: one swapped in
// after the check is opened with O_NONBLOCK and refused then. Reading a pipe
// would block until a writer came, writing one until a reader came, and a
// device's bytes are no file's. Raises EFOpenError "Cannot open file "%s".
// %s" (with O_CREAT: EFCreateError "Cannot create file "%s". %s"), the reason
// saying what the name is ("It is a named pipe, not a file.") or the system's
// error.
int OpenRegularFile(const std::string& fileName, int flags, mode_t mode = 0);

// Why a file a conversion writes beside its output (statistics, pass logs,
// dumped attachments, the output itself) cannot be written without waiting:
// "It is a named pipe, not a file." for a pipe (opening it for writing waits
// for a reader), likewise a socket or a block device; "" when the name is a
// regular file, a character device such as /dev/null, or nothing yet.
std::string WriteTargetRefusal(const std::string& fileName);

// Why a name a library opens by itself (a filter's source, subtitles, font
// or statistics file) could keep the opening waiting for ever: "It is a
// named pipe, not a file." for a pipe (it waits for the other end), likewise
// a socket; "" for anything else (a file, a folder, a device, nothing yet),
// which the library answers at once.
std::string OpenWaitRefusal(const std::string& fileName);

// Opens such a file for writing (flags as for open(2), O_WRONLY or O_RDWR
// with O_CREAT, O_TRUNC and the like; mode for a new file): what
// WriteTargetRefusal refuses is not opened, and the open never waits (one
// swapped in after the check is opened with O_NONBLOCK and refused then).
// Returns the descriptor, or -1 with reason set to why: what the name is or
// the system's error text ("No such file or directory").
int OpenWriteTarget(const std::string& fileName, int flags, mode_t mode, std::string& reason);

// Reads a whole file (a regular one, see OpenRegularFile); raises EFOpenError
// naming the file when it cannot.
std::string ReadWholeFile(const std::string& fileName);

// Creates a new, empty file (close-on-exec, mode 0600) in fileName's folder
// under a hidden name made from fileName's: "folder/.base.tmp-XXXXXX" and
// suffix, base shortened (at a character's start) where the whole would be
// longer than a folder takes, so that any name the folder holds gets one.
// Content written there replaces fileName by a rename once whole, and a
// rename within one folder is atomic. Returns the descriptor and sets
// tempName; -1 with errno set when it cannot.
int CreateTempBeside(const std::string& fileName, std::string& tempName, const std::string& suffix = std::string());

// What a name leads to, for telling whether two names are one file: an
// existing file's device and inode (through links), else the full path a
// file made under the name would get ("." and "..", linked folders and a
// link that leads to nothing yet followed). "" when no file can be made
// under the name (its folder is missing).
std::string FileIdentity(const std::string& fileName);

// Replaces fileName's content atomically; the file keeps its permissions,
// a new one gets newMode. Raises EFCreateError naming the file on failure and
// leaves the old content in place. Nothing is written outside fileName's folder.
// Durable writes also wait until the data is on disk, so that a power loss
// right after the call keeps it; frequent small updates may skip that wait.
enum class TWriteDurability { Durable, Fast };
void WriteFileAtomically(const std::string& fileName, std::string_view data, mode_t newMode = 0644,
                         TWriteDurability durability = TWriteDurability::Durable);

// Identifies one version of a file; atomic replacement gives each write a new
// inode, so a change by another writer is always seen.
struct TFileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};
TFileStamp GetFileStamp(const std::string& fileName);

}  // namespace tarnello::classes
