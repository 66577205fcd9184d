#pragma once
// A stand-in player for the trim and edit windows: it records the calls,
// answers Open with the open event a real player raises before it returns,
// and keeps the state and the values the windows set.
#include "app/windows/WindowPlayer.h"
#include "platform/gui/Bitmap.h"
#include "support/GeneratedMedia.h"

#include <functional>
#include <string>
#include <vector>

namespace editortest {

struct TFakeWindowPlayer : IWindowPlayer {
    bool Loaded = true;
    bool LoadFails = false;
    bool OpenFails = false;
    bool NoSound = false;  // a failed Open failed for want of a sound output
    std::vector<std::string> Calls;
    std::vector<std::int64_t> Seeks;
    TPlayState State = psStop;
    int Volume = -1;
    bool Muted = false;
    float Aspect = 0;
    bool Flip = false;
    std::string Filters;
    TBitmap Frame;
    // Raised by Open, as the engine's player raises OnFileOpen.
    std::function<void()> OnOpen;

    // The SDL side: whether the player holds a library, whether LoadSDLLib
    // fails, and whether the library loaded along with the media libraries
    // is refused (another player holds it).
    bool SDLLoaded = true;
    bool SDLFails = false;
    bool AutoSDLRefused = false;
    std::string SDLFolder;
    std::string Error = "Could not open the file";
    // Stuck in its output: pausing and resuming change nothing.
    bool Stuck = false;

    bool AVLibLoaded() const override { return Loaded; }
    bool LoadAVLib(const std::string&, bool AutoLoadSDL) override
    {
        Calls.push_back(AutoLoadSDL ? "LoadAVLib+SDL" : "LoadAVLib");
        Loaded = !LoadFails;
        if (!Loaded || !AutoLoadSDL)
            return Loaded;
        if (AutoSDLRefused) {
            Loaded = false;  // with SDL the libraries count as loaded
            return false;
        }
        SDLLoaded = true;
        return true;
    }
    bool SDLLibLoaded() const override { return SDLLoaded; }
    bool NoSoundOutput() const override { return OpenFails && NoSound; }
    bool LoadSDLLib(const std::string& Folder, const std::string& File) override
    {
        Calls.push_back("LoadSDLLib " + File);
        SDLFolder = Folder;
        SDLLoaded = !SDLFails;
        return SDLLoaded;
    }
    bool Open(const std::string& Source, HWND, bool APaused) override
    {
        Calls.push_back("Open " + Source);
        if (OpenFails)
            return false;
        State = APaused ? psPause : psPlay;
        if (OnOpen)
            OnOpen();
        return true;
    }
    void Stop(bool) override
    {
        Calls.push_back("Stop");
        State = psStop;
    }
    void Pause() override
    {
        Calls.push_back("Pause");
        if (State != psStop && !Stuck)
            State = psPause;
    }
    void Resume() override
    {
        Calls.push_back("Resume");
        if (State != psStop && !Stuck)
            State = psResume;
    }
    void TogglePause() override
    {
        Calls.push_back("TogglePause");
        if (!Stuck)
            State = State == psPause ? psResume : psPause;
    }
    void Seek(std::int64_t Position, bool) override { Seeks.push_back(Position); }
    bool Paused() const override { return State == psPause || State == psStop; }
    TPlayState PlayState() const override { return State; }
    TBitmap* CurrentFrame() override { return &Frame; }
    void SetAudioVolume(int v) override { Volume = v; }
    void SetMute(bool v) override { Muted = v; }
    float AspectRatio() const override { return Aspect; }
    void SetAspectRatio(float v) override { Aspect = v; }
    void SetVerticalFlip(bool v) override { Flip = v; }
    void SetVideoFilters(const std::string& v) override { Filters = v; }
    std::string LastErrMsg() const override { return Error; }
    bool Has(const std::string& Call) const
    {
        for (const auto& c : Calls)
            if (c == Call)
                return true;
        return false;
    }
};

// A one-second clip at File for an item a stand-in player opens: the
// windows open only a source that is on the disk, and a failure to open a
// file the media reader takes is the program's, reported. File.
inline std::string StandInSource(const std::string& File)
{
    tarnello::test::MakeGeneratedMedia(
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p",
        File);
    return File;
}

}  // namespace editortest
