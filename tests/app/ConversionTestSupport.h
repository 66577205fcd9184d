#pragma once
// Presets, queue items and clips for the conversion tests.
#include "app/core/AppData.h"
#include "support/GeneratedMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace tarnello::test {

inline TFormat VideoPreset(const std::string& title, const std::string& ext, const std::string& w,
                           const std::string& h, const std::string& rate)
{
    TFormat f;
    f.Title = title;
    f.FormatExt = ext;
    f.IsAudioFormat = "0";
    f.VideoCodecName = "libx264";
    f.Width = w;
    f.Height = h;
    f.FrameRate = rate;
    f.VideoBitRate = "800000";
    f.AudioCodecName = "aac";
    f.SampleRate = "44100";
    f.AudioBitRate = "128000";
    f.Channel = "2";
    return f;
}

inline TFormat AudioPreset(const std::string& title, const std::string& ext)
{
    TFormat f = VideoPreset(title, ext, "", "", "");
    f.IsAudioFormat = "1";
    f.VideoCodecName = "";
    f.VideoBitRate = "";
    f.AudioCodecName = "libmp3lame";
    return f;
}

// Adds the preset to profile 0 and returns its index there.
inline int AddPreset(const TFormat& f)
{
    auto& profiles = App().Profiles;
    if (profiles.empty())
        profiles.emplace_back();
    profiles[0].Formats.push_back(f);
    return static_cast<int>(profiles[0].Formats.size()) - 1;
}

// A checked video item of preset 0 with one audio track at stream 1.
inline TMediaFile& AddItem(const std::string& source, int w, int h)
{
    TMediaFile m;
    m.Source = source;
    std::string name = source.substr(source.find_last_of('/') + 1);
    m.SourceTitleExt = name;
    m.DestinationTitle = name.substr(0, name.find_last_of('.'));
    m.SourceWidth = w;
    m.SourceHeight = h;
    m.VideoStreamIndex = 0;
    m.Volume = 100;
    m.Checked = true;
    m.Status = "Ready";
    m.StatusS = -1;
    m.AudioTracks = {"Audio Track #1", "Disable audio"};
    App().MediaFiles.push_back(std::move(m));
    return App().MediaFiles.back();
}

// A name escaped as the watermark filter writes it (both graph levels).
inline std::string EscapedTwice(const std::string& name)
{
    auto esc = [](const std::string& s, const std::string& special) {
        std::string r;
        for (char c : s) {
            if (special.find(c) != std::string::npos)
                r += '\\';
            r += c;
        }
        return r;
    };
    return esc(esc(name, "\\':"), "\\'[],;");
}

// Output of a command run by the shell.
inline std::string ShellOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Makes a clip with the ffmpeg tool (lavfi sources); false when it failed.
// The same clip made earlier in the run is copied (support/GeneratedMedia.h).
inline bool MakeClip(const std::string& file, const std::string& inputsAndOptions)
{
    return MakeGeneratedMedia("ffmpeg -v error -nostdin -y " + inputsAndOptions, file) == 0;
}

// A song with its cover: Seconds of a tone in MP3 (stream 0) and one 96x64
// picture of the colour Rgb ("0xRRGGBB") stored as its attached picture
// (stream 1), as music files carry them.
inline bool MakeCoverSong(const std::string& file, double seconds, const std::string& rgb)
{
    return MakeClip(file, "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds) +
                              " -f lavfi -i color=c=" + rgb + ":size=96x64:rate=25:duration=0.04 -map 0:a -map 1:v"
                              " -c:a libmp3lame -c:v mjpeg -disposition:v attached_pic");
}

// "key=value" lines of ffprobe for the entries.
// Files of this process may not grow past ABytes while it lives (a disk
// that fills): the engine keeps the size signal from ending the program, so
// the writes fail with EFBIG.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        const rlimit limit{ABytes, FOld.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { Lift(); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    void Lift() { ::setrlimit(RLIMIT_FSIZE, &FOld); }

private:
    rlimit FOld{};
};

inline std::string ProbeText(const std::string& file, const std::string& entries)
{
    return ShellOutput("ffprobe -v error " + entries + " -of default=nw=1 '" + file + "' 2>&1");
}

}  // namespace tarnello::test

#include "app/core/MediaLoading.h"
#include "app/core/RunControl.h"
#include "platform/rtl/Threads.h"
#include "platform/shell/ShellOpen.h"

#include <functional>
#include <vector>

namespace tarnello::test {

// The main window as the run sees it: records what it was told.
class TTestWindow : public IConversionWindow {
public:
    void EnableControls(bool AEnabled, bool) override { ControlsEnabled = AEnabled; }
    void SetRunCommands(bool AStart, bool APause, bool AStop) override
    {
        Start = AStart;
        Pause = APause;
        Stop = AStop;
        if (!APause && !AStop)
            ++Ends;
    }
    void RepaintQueue() override { ++Repaints; }
    bool Ask(const std::string& AText) override
    {
        Questions.push_back(AText);
        return Answer;
    }
    // A warning is kept with the other questions or messages, and once
    // more among the warnings.
    bool AskWarning(const std::string& AText) override
    {
        Warnings.push_back(AText);
        return Ask(AText);
    }
    void ShowMessage(const std::string& AText) override { Messages.push_back(AText); }
    void ShowWarning(const std::string& AText) override
    {
        Warnings.push_back(AText);
        ShowMessage(AText);
    }
    void ShowError(const std::string& AText) override { Errors.push_back(AText); }
    void ShowPlainMessage(const std::string& AText, const std::string& ACaption) override
    {
        Messages.push_back(AText + " | " + ACaption);
    }
    void SetJoinCaption(const std::string& ACaption) override { JoinCaption = ACaption; }
    void ShowSelectedItemSettings() override { ++SettingsShown; }
    std::string DestinationFolder() override { return Folder; }
    void StopPreview() override {}
    void SaveSettings() override { ++Saves; }
    void OpenFolder(const std::string& AFolder) override { ShellOpen(AFolder); }

    bool ControlsEnabled = true, Start = true, Pause = false, Stop = false, Answer = true;
    int Ends = 0, Repaints = 0, Saves = 0, SettingsShown = 0;
    std::vector<std::string> Questions, Messages, Errors, Warnings;
    std::string JoinCaption, Folder;
};

// The loading dialog as the loading job sees it: records what it was told.
class TTestLoadingDialog : public ILoadingDialog {
public:
    void ShowProgress(const std::string& ALabel, int AGauge) override
    {
        Labels.push_back(ALabel);
        Gauges.push_back(AGauge);
    }
    bool CancelRequested() override { return ++Checks > CancelAfter; }
    void ShowMessage(const std::string& AText) override { Messages.push_back(AText); }

    int Checks = 0, CancelAfter = 1000;
    std::vector<std::string> Labels, Messages;
    std::vector<int> Gauges;
};

// Serves the main thread until Done() or the time-out (seconds); Done()'s value.
inline bool ServeUntil(const std::function<bool()>& Done, int Seconds = 120)
{
    for (int i = 0; i < Seconds * 100 && !Done(); ++i)
        CheckSynchronize(10);
    return Done();
}

}  // namespace tarnello::test
