#include "platform/shell/ShellOpen.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

TShellOpenHandler& Handler()
{
    static TShellOpenHandler handler;
    return handler;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const std::string p(prefix);
    return s.size() > p.size() && SameText(s.substr(0, p.size()), p);
}

// xdg-open is started directly (no shell). A pipe closed on exec tells
// whether it started: it reaches end-of-file when exec succeeded and carries
// the error number when it failed. Once started, xdg-open may run as long as
// the browser it starts, so its end is waited for in a thread of its own and
// told to OnEnded in the main thread (a failure status: no program for the
// target).
bool RunXdgOpen(const std::string& Target, TShellOpenEnded OnEnded)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    // Made before the fork: the child only calls what is safe there.
    std::string target = Target;
    char arg0[] = "xdg-open";
    char* argv[] = {arg0, target.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        // A browser for the terminal must not read the program's input.
        const int none = open("/dev/null", O_RDONLY);
        if (none > 0) {
            dup2(none, 0);
            close(none);
        }
        execvp("xdg-open", argv);
        const int error = errno;
        while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    const auto reap = [child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return true;  // reaped elsewhere: nothing is known of its end
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    if (got != 0) {
        reap();
        return false;
    }
    try {
        std::thread([reap, OnEnded = std::move(OnEnded)] {
            const bool opened = reap();
            if (OnEnded)
                TThread::ForceQueue(nullptr, [OnEnded, opened] { OnEnded(opened); });
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: its end goes unheard (and unreaped).
    }
    return true;
}

}  // namespace

bool ShellOpenAllowed(const std::string& Target)
{
    if (Target.empty() || Target.find('\0') != std::string::npos || Target[0] == '-')
        return false;
    if (StartsWithNoCase(Target, "http://") || StartsWithNoCase(Target, "https://") ||
        StartsWithNoCase(Target, "mailto:"))
        return Target.find_first_of("\r\n") == std::string::npos;
    return Target[0] == '/' && DirectoryExists(Target);
}

bool ShellOpen(const std::string& Target, TShellOpenEnded OnEnded)
{
    if (!ShellOpenAllowed(Target))
        return false;
    if (Handler()) {
        if (!Handler()(Target))
            return false;
        if (OnEnded)
            TThread::ForceQueue(nullptr, [OnEnded] { OnEnded(true); });
        return true;
    }
    return RunXdgOpen(Target, std::move(OnEnded));
}

bool ShellOpenPath(const std::string& Path)
{
    if (Path.empty() || Path[0] != '/' || Path.find('\0') != std::string::npos || (!FileExists(Path) && !DirectoryExists(Path)))
        return false;
    if (Handler())
        return Handler()(Path);
    return RunXdgOpen(Path, {});
}

void SetShellOpenHandler(TShellOpenHandler Handler_) { Handler() = std::move(Handler_); }

std::string PercentEncode(std::string_view Text, bool KeepSlashes)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text.size());
    for (unsigned char c : Text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || (KeepSlashes && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
