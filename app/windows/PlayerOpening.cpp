#include "app/windows/PlayerOpening.h"

#include "app/core/EventsLog.h"
#include "app/core/Translation.h"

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

bool TPlayerOpening::SoundOutputMissing(const std::string& PlayerMessage)
{
    if (FSoundOutputTold)
        return false;
    FSoundOutputTold = true;
    AddLogLine(PlayerMessage);
    if (ShowMessage)
        ShowMessage(NoSoundOutputText());
    return false;
}
