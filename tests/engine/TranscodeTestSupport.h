#pragma once
// Helpers of the transcoder tests: a task driven the way the encoder drives
// it (option texts, then the input or output set-up), the engine log
// captured, and ffprobe answers about written files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFLog.h"
#include "engine/transcode/FFmpeg.h"

namespace tarnello::test {

class TLogCapture {
public:
    TLogCapture()
    {
        TFFLogger* logger = GetFFLogger();
        FKeepLevel = logger->LogLevel();
        logger->SetTriggerEventInMainThread(false);
        logger->SetLogLevel(llInfo);
        logger->SetOnLog(TLogEvent::Bind(static_cast<void*>(this), &Collect));
    }
    ~TLogCapture()
    {
        TFFLogger* logger = GetFFLogger();
        logger->SetOnLog(nullptr);
        logger->SetLogLevel(FKeepLevel);
        logger->SetTriggerEventInMainThread(true);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> g(FLock);
        return FLines;
    }
    // The lines from "Stream mapping:" on that start with two blanks.
    std::vector<std::string> MappingLines()
    {
        std::vector<std::string> r;
        bool in = false;
        for (const std::string& l : Lines()) {
            if (l == "Stream mapping:") {
                in = true;
                r.clear();
                continue;
            }
            if (in && l.compare(0, 2, "  ") == 0)
                r.push_back(l);
            else if (in)
                in = false;
        }
        return r;
    }
    // How many lines are exactly AText at ALevel.
    int Count(const std::string& AText, TLogLevel ALevel)
    {
        std::lock_guard<std::mutex> g(FLock);
        int n = 0;
        for (size_t i = 0; i < FLines.size(); ++i)
            n += FLines[i] == AText && FLevels[i] == ALevel ? 1 : 0;
        return n;
    }
    bool Has(const std::string& AText)
    {
        for (const std::string& l : Lines())
            if (l.find(AText) != std::string::npos)
                return true;
        return false;
    }

private:
    static void Collect(void* Data, TObject*, Cardinal, TLogLevel ALevel, const std::string& AMsg)
    {
        auto* self = static_cast<TLogCapture*>(Data);
        std::lock_guard<std::mutex> g(self->FLock);
        self->FLines.push_back(AMsg);
        self->FLevels.push_back(ALevel);
    }
    std::mutex FLock;
    std::vector<std::string> FLines;
    std::vector<TLogLevel> FLevels;
    TLogLevel FKeepLevel;
};

// A task fed like the encoder feeds one: every input, then the output.
class TTaskDriver {
public:
    // The input's index or the negative code; "" or the exception's text.
    int AddInput(const std::string& AFile, const std::string& AOptions = "")
    {
        try {
            Task.ParseOptions(AOptions);
            return Task.opt_input_file(nullptr, AFile);
        } catch (const Exception& e) {
            Error = e.Message();
            return -1000;
        }
    }
    int SetOutput(const std::string& AFile, const std::string& AOptions, bool AJoin = false)
    {
        try {
            Task.ParseOptions(AOptions);
            int r = Task.opt_output_file(AFile, AJoin);
            if (r >= 0 && AJoin && Task.JoinMode())
                r = Task.JoinInputs() < 0 ? -1 : r;
            return r;
        } catch (const Exception& e) {
            Error = e.Message();
            return -1000;
        }
    }
    // Set-up and trailers, inline; "" or the task's fatal message.
    std::string Run()
    {
        try {
            Task.Transcode();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }
    TCustomFFmpeg Task;
    std::string Error;
};

inline std::string Probe(const std::string& AFile, const std::string& AEntries)
{
    return CommandOutput("ffprobe -v error " + AEntries + " -of default=nw=1 '" + AFile + "' 2>&1");
}

inline bool FileExists(const std::string& AName)
{
    return access(AName.c_str(), F_OK) == 0;
}

// Generated recordings that tell the time of every picture and of the
// sound. Pictures come at 30 a second; the number N of a picture (0 at 0 s)
// shows in a strip of 16 pixels at its left: the upper half grey
// 16 + 7 (N mod 30), the lower half 16 + 5 (N / 30 mod 44). The tone is
// 400 Hz in the first second and 100 Hz higher in each further one.
// ASelect (a select filter's expression) leaves pictures out; the rest keep
// their times.
inline std::string CountedRecording(int ASeconds, const std::string& ASelect = "1")
{
    const std::string d = std::to_string(ASeconds);
    return "-f lavfi -i \"testsrc2=size=160x120:rate=30:duration=" + d + ",format=yuv420p [t]; "
           "color=c=black:size=16x120:rate=30:duration=" + d + ",format=yuv420p,"
           "geq=lum='if(lt(Y\\,60)\\,16+7*mod(N\\,30)\\,16+5*mod(floor(N/30)\\,44))':cb=128:cr=128 [b]; "
           "[b][t] hstack, select='" + ASelect + "' [out0]\" "
           "-f lavfi -i aevalsrc='0.5*sin(2*PI*(400+100*floor(t))*t)':s=48000:d=" + d + " -fps_mode passthrough";
}

// The pictures of a file's first video stream as decoded: their times
// (seconds) and the numbers they show.
struct TShownPictures {
    std::vector<double> Times;
    std::vector<int> Numbers;
    // The number of the picture shown at ATime (the last one that starts
    // at or before it), -1 before the first.
    int At(double ATime) const
    {
        int r = -1;
        for (size_t i = 0; i < Times.size() && Times[i] <= ATime + 1e-6; ++i)
            r = Numbers[i];
        return r;
    }
    double End() const { return Times.empty() ? 0 : Times.back(); }
};

inline TShownPictures ShownPictures(const std::string& AFile)
{
    TShownPictures r;
    std::istringstream times(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                           "frame=best_effort_timestamp_time -of csv=p=0 '" + AFile + "' 2>/dev/null"));
    std::string line;
    while (std::getline(times, line))
        if (!line.empty())
            r.Times.push_back(std::atof(line.c_str()));
    const std::string raw = CommandOutput("ffmpeg -v error -nostdin -i '" + AFile +
                                          "' -map 0:v:0 -fps_mode passthrough -vf crop=16:ih:0:0,scale=1:2:flags=area,"
                                          "format=yuv444p,extractplanes=y -f rawvideo pipe:1 2>/dev/null");
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int low = int(std::lround((uint8_t(raw[i]) - 16) / 7.0));
        const int high = int(std::lround((uint8_t(raw[i + 1]) - 16) / 5.0));
        r.Numbers.push_back(high * 30 + low);
    }
    r.Times.resize(std::min(r.Times.size(), r.Numbers.size()));
    r.Numbers.resize(r.Times.size());
    return r;
}

// The sound of a file's first audio stream, one channel at 48 kHz.
struct THeardSound {
    std::vector<int16_t> Samples;
    double Start = 0;  // the time of the first sample, seconds
    // The second of the recording whose tone sounds around ATime (0.2 s
    // taken), -1 for silence or no sound there.
    int SecondAt(double ATime) const
    {
        const int64_t from = std::llround((ATime - 0.1 - Start) * 48000), to = from + 9600;
        if (from < 1 || to > int64_t(Samples.size()))
            return -1;
        int crossings = 0, loud = 0;
        for (int64_t i = from; i < to; ++i) {
            crossings += Samples[size_t(i - 1)] < 0 && Samples[size_t(i)] >= 0;
            loud += std::abs(Samples[size_t(i)]) > 2000;
        }
        if (loud < 1000)
            return -1;
        return int(std::lround((crossings / 0.2 - 400) / 100));
    }
};

inline THeardSound HeardSound(const std::string& AFile)
{
    THeardSound r;
    r.Start = std::atof(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=start_time "
                                      "-of csv=p=0 '" + AFile + "' 2>/dev/null").c_str());
    const std::string raw = CommandOutput("ffmpeg -v error -nostdin -i '" + AFile +
                                          "' -map 0:a:0 -ac 1 -ar 48000 -f s16le -c:a pcm_s16le pipe:1 2>/dev/null");
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        r.Samples.push_back(int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1]) << 8)));
    return r;
}

class TranscodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FFLoader().Load(EncoderLibraries)) << FFLoader().LastErrMsg(); }
    void TearDown() override { FFLoader().Unload(EncoderLibraries); }
};

}  // namespace tarnello::test
