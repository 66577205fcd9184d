#pragma once
// How a window opens its player on a source and tells the user what went
// wrong: the main window's preview and the trim and edit windows open their
// players this one way. The media libraries first, then the player's own
// SDL copy, then the source.
//
// What is the user's and not the program's is said plainly, with its
// events-log line, and only once per request of the user (the edit window's
// two players fail together, and its Play after the message would only say
// it again): Begin starts a request, BeginShowing a window's showing. That
// is a source that cannot play for want of a sound output (a song: the
// player plays no cover without its sound), and a file that was moved,
// deleted, made unreadable or damaged after it was added: gone or
// unreadable, or no longer taken by the media reader that took it when it
// was added. Every other failure gets an events-log line and an error
// report, under the window's own texts and code-line marks.
#include "app/windows/PreviewSDLCopy.h"

#include <functional>
#include <memory>
#include <string>

// The texts and marks a window's error reports carry.
struct TPlayerReportTexts {
    // A failed library load: the text before ": " and the player's message
    // ("" for the message alone), and the mark.
    std::string LibrariesText, LibrariesMark;
    // A failed SDL copy: the report's whole text and its mark.
    std::string SDLText, SDLMark;
    // A failed open: as for the libraries.
    std::string OpenText, OpenMark;
};

// What the window says when a song cannot play for want of a sound output.
std::string NoSoundOutputText();
// What the window says of a source file the media reader does not take.
std::string NotMediaText(const std::string& Source);

class TPlayerOpening {
public:
    using TReportError = std::function<void(const std::string& Message, const std::string& Mark)>;
    using TShowMessage = std::function<void(const std::string& Message)>;

    // The window's outlets for the error report and the plain message,
    // members of the window that outlive this object (read at each failure:
    // a window's outlets may be replaced after it was made).
    TPlayerOpening(const TReportError& AReportError, const TShowMessage& AShowMessage)
        : ReportError(AReportError), ShowMessage(AShowMessage)
    {
    }
    TPlayerOpening(const TPlayerOpening&) = delete;
    TPlayerOpening& operator=(const TPlayerOpening&) = delete;

    // A new request of the user (the preview's Play): the want of a sound
    // output is said again.
    void Begin();
    // A window's showing, a new request too. The window opens its players
    // before it is on the screen: the message waits until EndShowing, which
    // has it said from the message loop, once the window shows (said at
    // once, it would stand over the window the user came from, and the
    // window would come only after it).
    void BeginShowing();
    void EndShowing();

    // Opens Player (IPreviewPlayer or IWindowPlayer): LoadLibraries when its
    // media libraries are not loaded, private SDL copy SDLCopy when it holds
    // no SDL library, then OpenSource for Source. False once the failure was
    // told (or left untold: a plain message said already in this request).
    template <class TPlayer>
    bool Open(TPlayer& Player, const TPlayerReportTexts& Texts, int SDLCopy,
              const std::function<bool()>& LoadLibraries, const std::string& Source,
              const std::function<bool()>& OpenSource)
    {
        if (!Player.AVLibLoaded() && !LoadLibraries())
            return Reported(Texts.LibrariesText, Player.LastErrMsg(), Texts.LibrariesMark);
        if (!LoadSDL(Player, SDLCopy, Texts))
            return false;
        if (Source.empty())
            return Reported(OpenErrorText(), NoSourceText(), Texts.OpenMark);
        if (SourceGoneTold(Source))
            return false;
        if (OpenSource())
            return true;
        if (Player.NoSoundOutput())
            return Told(NoSoundOutputText(), Player.LastErrMsg());
        if (SourceFaultTold(Source, Player.LastErrMsg()))
            return false;
        return Reported(Texts.OpenText, Player.LastErrMsg(), Texts.OpenMark);
    }

    // Has a player without an SDL library load its private copy Number;
    // false after the events log's line and the error report.
    template <class TPlayer>
    bool LoadSDL(TPlayer& Player, int Number, const TPlayerReportTexts& Texts)
    {
        if (Player.SDLLibLoaded())
            return true;
        std::string why;
        if (LoadSDLCopy(Player, Number, why))
            return true;
        return SDLRefused(why, Texts);
    }

private:
    static std::string OpenErrorText();
    static std::string NoSourceText();
    bool Reported(const std::string& Text, const std::string& PlayerMessage, const std::string& Mark);
    bool SDLRefused(const std::string& Why, const TPlayerReportTexts& Texts);
    // Says Message plainly (once the window shows, while it is being shown)
    // with the events-log line LogLine, unless a message was said already in
    // this request; false.
    bool Told(const std::string& Message, const std::string& LogLine);
    // A local file gone or unreadable: told, true.
    bool SourceGoneTold(const std::string& Source);
    // After the player refused Source: a local file gone meanwhile, or one
    // the media reader no longer takes, is told (true); false leaves the
    // failure to the error report.
    bool SourceFaultTold(const std::string& Source, const std::string& PlayerMessage);

    const TReportError& ReportError;
    const TShowMessage& ShowMessage;
    // A plain message was said (or is held) in this request.
    bool FTold = false;
    // While a window is being shown: the message it will say ("" none).
    bool FHolding = false;
    std::string FHeld;
    // Alive as long as this object: a message said from the message loop
    // is dropped when its window went meanwhile.
    std::shared_ptr<TPlayerOpening*> FSelf = std::make_shared<TPlayerOpening*>(this);
};
