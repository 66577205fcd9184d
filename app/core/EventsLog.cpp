#include "app/core/EventsLog.h"

#include "app/core/AppData.h"
#include "engine/common/FFLog.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <cstdlib>

namespace {

// TARNELLO_PRINT_EVENTS=1 also writes every events-log line to standard
// output, so a script driving the program can wait on what it reports.
bool PrintEvents()
{
    static const bool wanted = [] {
        const char* v = std::getenv("TARNELLO_PRINT_EVENTS");
        return v && *v && std::string(v) != "0";
    }();
    return wanted;
}

void AddEvent(std::string Line)
{
    // Library messages end with their own line break: the log's lines do not,
    // or the window would show an empty line after each of them.
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
        Line.pop_back();
    App().EventsLog->Add(Line);
    if (PrintEvents()) {
        std::fprintf(stdout, "events: %s\n", Line.c_str());
        std::fflush(stdout);
    }
}

}  // namespace

void AddLogLine(const std::string& Text) { AddEvent(FormatDateTime(LongTimeFormat, Now()) + "-> " + Text); }

void AddUntimedLogLine(const std::string& Text) { AddEvent(Text); }

std::string HistoryLine(unsigned ThreadID, int Level, const std::string& Message)
{
    return "#" + UIntToStr(ThreadID) + "." + IntToStr(Level) + ": " + Message;
}

void FFLoggerLog(TObject*, unsigned AThreadID, int ALogLevel, const std::string& ALogMsg)
{
    App().HistoryList->Add(HistoryLine(AThreadID, ALogLevel, ALogMsg));
}

namespace {
void HistoryFeed(void*, TObject* Sender, Cardinal AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)
{
    FFLoggerLog(Sender, AThreadID, static_cast<int>(ALogLevel), ALogMsg);
}
}  // namespace

void ConnectHistory(TFFLogger* Logger)
{
    if (!Logger)
        return;
    Logger->SetTriggerEventInMainThread(true);
    Logger->SetOnLog(TLogEvent::Bind(nullptr, &HistoryFeed));
}
