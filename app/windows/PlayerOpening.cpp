#include "app/windows/PlayerOpening.h"

#include "app/core/EventsLog.h"
#include "app/core/Translation.h"
#include "platform/rtl/Threads.h"

std::string NoSoundOutputText()
{
    return TranslateText("No sound output could be opened: the sound cannot be played.");
}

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
    FSoundOutputTold = false;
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

bool TPlayerOpening::SoundOutputMissing(const std::string& PlayerMessage)
{
    if (FSoundOutputTold)
        return false;
    FSoundOutputTold = true;
    AddLogLine(PlayerMessage);
    if (FHolding)
        FHeld = NoSoundOutputText();
    else if (ShowMessage)
        ShowMessage(NoSoundOutputText());
    return false;
}
