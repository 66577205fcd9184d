/*
 * Keeps one current logger for the process and feeds it from two sides: the engine's own Log calls
 * and FFmpeg's log callback. Both end in the OnLog handler, which is called directly, run in the
 * main thread or queued to it. The callback joins FFmpeg's fragments into whole lines per thread
 * and folds repeats before passing them on. LoggerLock guards the current logger and its handler,
 * the callback state has a lock of its own, and neither is held while a handler runs. FFmpeg's
 * last error text is kept apart, per thread.
 */
#include "engine/common/FFLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/MainThread.h"
#include "engine/common/TextFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"

namespace {

// FFmpeg's threshold in its own numbering; changed only together with
// av_log_set_level.
std::atomic<int> gAVThreshold{AV_LOG_INFO};

// Not recursive: code that holds it must not call anything that takes it again, such as OnLog,
// Wants or a logger's constructor. It is never destroyed, so threads that log during program exit
// can still lock it.
std::mutex& LoggerLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
// The current logger, or null when there is none; read and changed only under LoggerLock.
TFFLogger* gLogger = nullptr;

// State of the FFmpeg callback: the unfinished line of every thread, the
// previous complete piece's text (without its context prefix) and its
// repeat count.
struct TCallbackState {
    std::mutex Lock;
    // Keyed by thread, so fragments that two threads write at the same time do not end up in one
    // line.
    std::unordered_map<Cardinal, std::string> Pending;
    std::string Previous;
    int RepeatCount = 0;
};
TCallbackState& Callback() {
    static TCallbackState* s = new TCallbackState;
    return *s;
}

std::string ItemPrefix(void* avcl) {
    std::string prefix;
    if (!avcl) return prefix;
    const AVClass* avc = *static_cast<AVClass**>(avcl);
    if (!avc) return prefix;
    char buf[512];
    // An offset of 0 means that the class has no parent; otherwise the parent pointer lies that
    // many bytes into the context, and its name comes first: "[parent @ address] [item @
    // address]".
    if (avc->parent_log_context_offset) {
        void* parent = *reinterpret_cast<void**>(static_cast<char*>(avcl) + avc->parent_log_context_offset);
        if (parent) {
            const AVClass* pc = *static_cast<AVClass**>(parent);
            if (pc && pc->item_name) {
                std::snprintf(buf, sizeof buf, "[%s @ %p] ", pc->item_name(parent), parent);
                prefix += buf;
            }
        }
    }
    if (avc->item_name) {
        std::snprintf(buf, sizeof buf, "[%s @ %p]", avc->item_name(avcl), avcl);
        prefix += buf;
    }
    return prefix;
}

struct TPendingLine {
    Cardinal ThreadID;
    TLogLevel Level;
    std::string Text;
};

}  // namespace

// FFmpeg's levels are 8 apart and start at -8 for quiet: ordinal 0 gives -8, ordinal 5 gives 32
// (info).
int LogLevelToAV(TLogLevel ALevel) { return static_cast<int>(ALevel) * 8 - 8; }

TLogLevel AVToLogLevel(int AValue) {
    // 32 gives 5 and -8 gives 0; a value in between falls to the step nearer zero, so 20 gives 3
    // (error). 56 would give 8 and is clamped to 7.
    int ordinal = AValue / 8 + 1;  // division truncates toward zero
    return static_cast<TLogLevel>(std::clamp(ordinal, 0, 7));
}

Cardinal CurrentLogThreadID() { return static_cast<Cardinal>(::syscall(SYS_gettid)); }

TFFLogger::TFFLogger(TComponent* AOwner) : TFFLogger(AOwner, false) {}

TFFLogger::TFFLogger(TComponent* AOwner, bool AAutoCreated) : TFFBaseComponent(AOwner) {
    std::lock_guard<std::mutex> lock(LoggerLock());
    if (gLogger) {
        // Only an automatic logger may be replaced; a second one made by the program is refused
        // while the first exists.
        if (!gLogger->FAutoCreated) throw EAssertionFailed("Allow creating only one instance of TFFLogger.");
        // The automatic logger is set aside, never freed: a thread that
        // fetched it a moment ago may be inside its Log right now. What
        // still reaches it goes on to the logger that replaced it.
        gLogger->FRetired = true;
    }
    FAutoCreated = AAutoCreated;
    // A new logger starts at the threshold already in force, so replacing one does not change how
    // much is logged.
    FLogLevel = AVToLogLevel(gAVThreshold.load());
    gLogger = this;
}

TFFLogger::~TFFLogger() {
    std::lock_guard<std::mutex> lock(LoggerLock());
    // A logger that is no longer current must not clear the pointer of its successor.
    if (gLogger == this) gLogger = nullptr;
}

TFFLogger* GetFFLogger() {
    static std::mutex* creating = new std::mutex;
    // The one automatic logger of the process: made on first demand, and
    // serving again (afresh) whenever no other logger exists. It lives to
    // the end of the process.
    static TFFLogger* automatic = nullptr;
    // Taken before LoggerLock and held throughout, so two threads cannot both make the automatic
    // logger.
    std::lock_guard<std::mutex> create(*creating);
    {
        std::lock_guard<std::mutex> lock(LoggerLock());
        if (gLogger) return gLogger;
        if (automatic) {
            // Back to the starting state, so nothing set on it during an earlier turn carries
            // over.
            automatic->FOnLog = nullptr;
            automatic->FTriggerEventInMainThread = true;
            automatic->FLogLevel = AVToLogLevel(gAVThreshold.load());
            automatic->FRetired = false;
            gLogger = automatic;
            return automatic;
        }
    }
    // LoggerLock is free again here because the constructor takes it itself; still holding it
    // would deadlock.
    automatic = new TFFLogger(nullptr, true);
    return automatic;
}

// Finds the logger a call should go to. The first check needs no lock and covers the usual case;
// the flag is read again under the lock because the automatic logger may have been put back to
// work in between. With no current logger the call stays with this one.
TFFLogger* TFFLogger::Receiver() {
    if (!FRetired.load()) return this;
    std::lock_guard<std::mutex> lock(LoggerLock());
    return gLogger && FRetired.load() ? gLogger : this;
}

void TFFLogger::SetLogLevel(TLogLevel AValue) {
    if (AValue == FLogLevel) return;
    FLogLevel = AValue;
    // The library function may not be bound yet; the level is then kept in the logger alone, and
    // InstallAVLogCallback passes it on later.
    if (ff::av_log_set_level) {
        gAVThreshold = LogLevelToAV(AValue);
        ff::av_log_set_level(gAVThreshold.load());
    }
}

TLogEvent TFFLogger::OnLog() const {
    std::lock_guard<std::mutex> lock(LoggerLock());
    return FOnLog;
}

void TFFLogger::SetOnLog(TLogEvent AValue) {
    std::lock_guard<std::mutex> lock(LoggerLock());
    FOnLog = std::move(AValue);
}

void TFFLogger::InstallAVLogCallback() {
    ff::av_log_set_callback(AVLogCallback);
    gAVThreshold = LogLevelToAV(FLogLevel);
    ff::av_log_set_level(gAVThreshold.load());
}

// Takes a level name in any letter case or a whole number in FFmpeg's numbering: "Error" and "20"
// both end as ordinal 3. Numbers outside the known levels are clamped, not refused.
void TFFLogger::OptLogLevel(const std::string& AArg) {
    static const struct {
        const char* Name;
        int Level;
    } kNames[] = {{"quiet", -8}, {"panic", 0},  {"fatal", 8},    {"error", 16},
                  {"warning", 24}, {"info", 32}, {"verbose", 40}, {"debug", 48}};
    std::string lower = AArg;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& n : kNames)
        if (lower == n.Name) {
            SetLogLevel(AVToLogLevel(n.Level));
            return;
        }
    // A strict decimal number; anything else is a conversion error.
    size_t i = 0;
    if (i < AArg.size() && (AArg[i] == '-' || AArg[i] == '+')) ++i;
    bool digits = i < AArg.size();
    for (size_t j = i; j < AArg.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(AArg[j]))) digits = false;
    long long v = digits ? std::strtoll(AArg.c_str(), nullptr, 10) : 0;
    // strtoll stops at its own limits for overlong numbers, and these lie outside the 32-bit
    // range, so such input is refused here too.
    if (!digits || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + AArg + "' is not a valid integer value");
    SetLogLevel(AVToLogLevel(static_cast<int>(v)));
}

// Copies the handler under the lock and calls it after release, so a handler may log or change
// OnLog without deadlock. The call for the main thread refers to this function's arguments and
// locals, so it has to be finished before Deliver returns.
void TFFLogger::Deliver(TObject* Sender, Cardinal AThreadID, TLogLevel ALevel, const std::string& AMsg) {
    TLogEvent handler;
    bool mainThread;
    {
        std::lock_guard<std::mutex> lock(LoggerLock());
        handler = FOnLog;
        mainThread = FTriggerEventInMainThread;
    }
    if (!handler) return;
    // The values travel by copy, so concurrent calls never mix.
    if (mainThread)
        RunInMainThread([&] { handler(Sender, AThreadID, ALevel, AMsg); });
    else
        handler(Sender, AThreadID, ALevel, AMsg);
}

// The level is compared first, without a lock, so messages above the threshold cost little.
// Callers ask before they format any text.
bool TFFLogger::Wants(TLogLevel ALogLevel) const {
    if (ALogLevel > FLogLevel.load()) return false;
    std::lock_guard<std::mutex> lock(LoggerLock());
    return bool(FOnLog);
}

void TFFLogger::Log(TObject* Sender, TLogLevel ALogLevel, const std::string& ALogMsg) {
    if (TFFLogger* r = Receiver(); r != this) return r->Log(Sender, ALogLevel, ALogMsg);
    if (!Wants(ALogLevel)) return;
    Deliver(Sender, CurrentLogThreadID(), ALogLevel, ALogMsg);
}

void TFFLogger::Log(TObject* Sender, TLogLevel ALogLevel, const char* AFormat, ...) {
    va_list args;
    va_start(args, AFormat);
    LogV(Sender, ALogLevel, AFormat, args);
    va_end(args);
}

void TFFLogger::LogV(TObject* Sender, TLogLevel ALogLevel, const char* AFormat, va_list AArgs) {
    if (TFFLogger* r = Receiver(); r != this) return r->LogV(Sender, ALogLevel, AFormat, AArgs);
    if (!Wants(ALogLevel)) return;
    Deliver(Sender, CurrentLogThreadID(), ALogLevel, FormatVA(AFormat, AArgs));
}

// Takes lines that have already passed the callback's threshold. Off the main thread they are
// queued, so an FFmpeg thread does not wait for the handler; the null sender becomes the logger
// when the line is delivered.
void TFFLogger::DeliverLibraryLine(Cardinal AThreadID, TLogLevel ALevel, const std::string& AMsg) {
    bool mainThread;
    {
        std::lock_guard<std::mutex> lock(LoggerLock());
        if (!FOnLog) return;
        mainThread = FTriggerEventInMainThread;
    }
    if (!mainThread || IsMainThread()) {
        Deliver(this, AThreadID, ALevel, AMsg);
        return;
    }
    QueueLine(nullptr, {}, AThreadID, ALevel, AMsg);
}

void TFFLogger::LogQueued(TObject* Sender, const std::weak_ptr<int>& ASenderLife, TLogLevel ALogLevel,
                          const std::string& ALogMsg) {
    if (TFFLogger* r = Receiver(); r != this) return r->LogQueued(Sender, ASenderLife, ALogLevel, ALogMsg);
    if (!Wants(ALogLevel)) return;
    bool mainThread;
    {
        std::lock_guard<std::mutex> lock(LoggerLock());
        mainThread = FTriggerEventInMainThread;
    }
    if (!mainThread || IsMainThread()) {
        Deliver(Sender, CurrentLogThreadID(), ALogLevel, ALogMsg);
        return;
    }
    // The thread ID is read now, since the queued call runs in the main thread and would report
    // that one instead.
    QueueLine(Sender, ASenderLife, CurrentLogThreadID(), ALogLevel, ALogMsg);
}

// Everything is captured by value because the caller's frame is gone when the line is delivered.
// ASenderLife tells then whether the sender still exists; if it has expired or was never set, the
// logger stands in as sender.
void TFFLogger::QueueLine(TObject* Sender, const std::weak_ptr<int>& ASenderLife, Cardinal AThreadID,
                          TLogLevel ALevel, const std::string& AMsg) {
    // Whichever logger is the process's when the main thread gets to it.
    TThread::Queue(nullptr, [Sender, ASenderLife, AThreadID, ALevel, AMsg] {
        TFFLogger* logger = GetFFLogger();
        TLogEvent handler;
        {
            std::lock_guard<std::mutex> lock(LoggerLock());
            // The handler is read at delivery and not when queuing, so a handler removed in the
            // meantime is not called and the line is dropped.
            handler = logger->FOnLog;
        }
        // (the sender is only named while it exists)
        TObject* sender = Sender && !ASenderLife.expired() ? Sender : logger;
        if (handler) handler(sender, AThreadID, ALevel, AMsg);
    });
}

namespace {
// One text per thread, so no lock is needed, and a failure is matched with the message of the
// thread it happened in.
thread_local std::string tLastLibraryError;
}

// Leaves an empty text behind, so the same reason is not picked up for a later failure.
std::string TakeLastLibraryError() { return std::exchange(tLastLibraryError, std::string()); }

void PutLastLibraryError(std::string AText) { tLastLibraryError = std::move(AText); }

extern "C" void AVLogCallback(void* avcl, int level, const char* fmt, va_list vl) {
    // Kept whatever the threshold: a failure's reason is wanted even when
    // the log is quiet.
    if (fmt && level >= AV_LOG_PANIC && level <= AV_LOG_ERROR) {
        // A va_list can be walked only once, and vl is still needed for the log line below, so
        // this works on a copy.
        va_list copy;
        va_copy(copy, vl);
        std::string text = std::strcmp(fmt, "%s") == 0 ? "" : FormatVA(fmt, copy);
        // A plain "%s" is read by hand, so that a null argument is noticed and not passed to the
        // formatter.
        if (std::strcmp(fmt, "%s") == 0) {
            const char* arg = va_arg(copy, const char*);
            if (arg) text = arg;
        }
        va_end(copy);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) tLastLibraryError = std::move(text);
    }
    // FFmpeg hands a custom callback messages of every level, so the threshold has to be applied
    // here.
    if (level > gAVThreshold.load()) return;
    TLogLevel logLevel = AVToLogLevel(level);
    Cardinal thread = CurrentLogThreadID();
    std::vector<TPendingLine> lines;
    {
        TCallbackState& cb = Callback();
        std::lock_guard<std::mutex> lock(cb.Lock);
        std::string& pending = cb.Pending[thread];
        std::string piece;
        // FFmpeg may write one line in several calls; only the piece that starts a line gets the
        // context prefix.
        if (avcl && pending.empty()) piece = ItemPrefix(avcl);
        bool nullText = false;
        if (fmt && std::strcmp(fmt, "%s") == 0) {
            va_list copy;
            va_copy(copy, vl);
            nullText = va_arg(copy, const char*) == nullptr;
            va_end(copy);
        }
        // The prefix holds an address that differs between contexts, so the comparison for repeats
        // starts after it.
        const size_t prefixLength = piece.size();
        if (fmt && !nullText) piece += FormatVA(fmt, vl);
        // Repeats fold by their text: the same warning from another context
        // (each scaler of a conversion has its own) is still a repeat.
        std::string text = piece.substr(prefixLength);
        // Only a piece that ends its line can count as a repeat. A warning logged four times is
        // passed on once and counted three times; the next different piece then brings out
        // "repeated 3 times" ahead of itself.
        if (!text.empty() && text.back() == '\n' && text == cb.Previous) {
            ++cb.RepeatCount;
            return;
        }
        if (cb.RepeatCount > 1)
            lines.push_back({thread, logLevel,
                             "    Last message repeated " + std::to_string(cb.RepeatCount) + " times"});
        cb.RepeatCount = 0;
        cb.Previous = std::move(text);
        pending += piece;
        size_t pos;
        // One piece can close several lines or none: "a\nb" delivers a, and b waits for the rest
        // of its line.
        while ((pos = pending.find('\n')) != std::string::npos) {
            lines.push_back({thread, logLevel, pending.substr(0, pos)});
            pending.erase(0, pos + 1);
        }
    }
    // Delivered after leaving the lock: a worker may wait here for the main
    // thread, which may itself be logging through FFmpeg.
    if (lines.empty()) return;
    TFFLogger* logger = GetFFLogger();
    for (const TPendingLine& l : lines) logger->DeliverLibraryLine(l.ThreadID, l.Level, l.Text);
}

// Must be called from within a catch block: the bare throw raises the exception being handled once
// more to find its type, and with none active it would end the program. The exception stops here
// and is only logged.
void LogCaughtFailure(TObject* ASender, const std::string& AWhat)
{
    std::string msg;
    try {
        throw;
    } catch (const Exception& e) {
        msg = e.Message();
    } catch (const std::exception& e) {
        msg = e.what();
    } catch (...) {
        msg = "unknown error";
    }
    GetFFLogger()->Log(ASender, llError, AWhat + ": " + msg);
}
