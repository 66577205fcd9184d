#include "app/windows/PlayerOpening.h"

#include "app/core/DVDPlugIn.h"
#include "app/core/EventsLog.h"
#include "app/core/MediaQueue.h"
#include "app/core/Translation.h"
#include "engine/decoder/FFDecode.h"
#include "platform/rtl/Threads.h"

#include <sys/stat.h>

std::string NoSoundOutputText()
{
    return TranslateText("No sound output could be opened: the sound cannot be played.");
}

std::string NotMediaText(const std::string& Source)
{
    return TranslateText("File") + " \"" + Source + "\" " +
           TranslateText("is not a valid media file or its format is not supported.");
}

namespace {

// A file's name, not a DVD title's or an address.
bool LocalFile(const std::string& Source)
{
    return Source.rfind(DVDSourcePrefix, 0) != 0 && Source.find("://") == std::string::npos;
}

// Gone, a folder in its place, or a file that does not open for reading.
// Other kinds of file (a device, a pipe) are the player's to judge: a pipe
// would block the open here.
bool SourceGone(const std::string& Source)
{
    if (!LocalFile(Source))
        return false;
    struct stat st{};
    if (::stat(Source.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return true;
    return S_ISREG(st.st_mode) && SourceUnreadable(Source);
}

// Whether the media reader that took the file when it was added takes it
// still (it refuses what is not a regular file before opening). Without its
// libraries it cannot tell: true.
bool ReaderTakes(const std::string& Source)
{
    TFFDecoder reader(nullptr);
    if (!reader.AVLibLoaded())
        return true;
    return reader.LoadFile(Source);
}

}  // namespace

std::string TPlayerOpening::OpenErrorText() { return TranslateText("Error open file"); }

std::string TPlayerOpening::NoSourceText() { return TranslateText("the item has no source"); }

bool TPlayerOpening::Reported(const std::string& Text, const std::string& PlayerMessage, const std::string& Mark)
{
    const std::string message = Text.empty() ? PlayerMessage : Text + ": " + PlayerMessage;
    AddLogLine(message);
    if (ReportError)
        ReportError(message, Mark);
    return false;
}

bool TPlayerOpening::SDLRefused(const std::string& Why, const TPlayerReportTexts& Texts)
{
    AddUntimedLogLine(Why);
    if (ReportError)
        ReportError(Texts.SDLText, Texts.SDLMark);
    return false;
}

void TPlayerOpening::Begin()
{
    FTold = false;
    FHolding = false;
    FHeld.clear();
}

void TPlayerOpening::BeginShowing()
{
    Begin();
    FHolding = true;
}

void TPlayerOpening::EndShowing()
{
    FHolding = false;
    if (FHeld.empty())
        return;
    std::weak_ptr<TPlayerOpening*> alive = FSelf;
    TThread::ForceQueue(nullptr, [alive, message = std::move(FHeld)] {
        if (const auto self = alive.lock(); self && (*self)->ShowMessage)
            (*self)->ShowMessage(message);
    });
    FHeld.clear();
}

bool TPlayerOpening::Told(const std::string& Message, const std::string& LogLine)
{
    if (FTold)
        return false;
    FTold = true;
    AddLogLine(LogLine);
    if (FHolding)
        FHeld = Message;
    else if (ShowMessage)
        ShowMessage(Message);
    return false;
}

bool TPlayerOpening::SourceGoneTold(const std::string& Source)
{
    if (!SourceGone(Source))
        return false;
    const std::string text = UnreadableSourceText(Source);
    Told(text + "\r\n" + TranslateText("It was moved, renamed or deleted after it was added."), text);
    return true;
}

bool TPlayerOpening::SourceFaultTold(const std::string& Source, const std::string& PlayerMessage)
{
    if (SourceGoneTold(Source))
        return true;
    if (!LocalFile(Source) || ReaderTakes(Source))
        return false;
    Told(NotMediaText(Source), PlayerMessage);
    return true;
}
