#pragma once
// Runs tasks through the encoder component and keeps their ends, for the
// join, failure and audio-sync tests; clips are made with the ffmpeg tool.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TranscodeTestSupport.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/Threads.h"
#include "support/GeneratedMedia.h"

namespace tarnello::test {

class TEncoderRun {
public:
    TEncoderRun()
    {
        Encoder->OnTerminate = TTerminateEvent::Bind(this, &TEncoderRun::OnTerminate);
        Encoder->SetProgressInterval(100);
    }
    // Starts the tasks and serves the main thread until the final end (at
    // most 60 s); false when it did not come.
    bool Run(int AThreads)
    {
        Encoder->Start(AThreads);
        for (int i = 0; i < 6000 && !Final(); ++i)
            CheckSynchronize(10);
        return Final();
    }
    bool Final() const { return !Ends.empty() && Ends.back().TaskIndex == -1; }
    // The end of task ATask; a blank record with TaskIndex -2 when none came.
    TTerminateInfo End(int ATask) const
    {
        for (const TTerminateInfo& e : Ends)
            if (e.TaskIndex == ATask)
                return e;
        TTerminateInfo none;
        none.TaskIndex = -2;
        return none;
    }
    std::unique_ptr<TVAVorarez> Encoder = std::make_unique<TVAVorarez>(nullptr);
    std::vector<TTerminateInfo> Ends;

private:
    void OnTerminate(TObject*, const TTerminateInfo& AInfo) { Ends.push_back(AInfo); }
};

// Runs ABody in a child process whose files may not grow past ALimit bytes
// (the limit stays with the child) and returns the text it reported.
inline TChildReport RunWithFileLimit(rlim_t ALimit, const std::function<std::string()>& ABody)
{
    return RunInChild(ABody, 0, ALimit);
}

// Runs ABody in a child process (ended after ATimeLimit seconds) that file
// permissions bind as they bind a user: root there gives up writing,
// reading and searching past the mode bits and acting as the owner of any
// file, so that a folder without write permission, or a sticky folder,
// refuses it too. The threads the child starts are bound alike.
inline TChildReport RunBoundByPermissions(const std::function<std::string()>& ABody, unsigned ATimeLimit)
{
    return RunInChild(
        [&]() -> std::string {
            __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct caps[2]{};
            if (::syscall(SYS_capget, &head, caps) != 0)
                return "capget failed";
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                caps[cap / 32].effective &= ~(1u << (cap % 32));
            if (::syscall(SYS_capset, &head, caps) != 0)
                return "capset failed";
            return ABody();
        },
        ATimeLimit);
}

// Makes a clip with the ffmpeg tool from lavfi sources; the command's tail
// (codecs, container options) is AOutputOptions. The same clip made earlier
// in the run is copied (support/GeneratedMedia.h).
inline std::string MakeClip(const std::string& AFile, const std::string& AInputs, const std::string& AOutputOptions)
{
    EXPECT_EQ(MakeGeneratedMedia("ffmpeg -v error -nostdin -y " + AInputs + " " + AOutputOptions, AFile), 0) << AFile;
    return AFile;
}

inline double ProbeNumber(const std::string& AFile, const std::string& AEntries)
{
    const std::string d = Probe(AFile, AEntries);
    const size_t eq = d.find('=');
    return eq == std::string::npos ? -1 : std::atof(d.c_str() + eq + 1);
}

// The packet time stamps (seconds) of one stream ("v:0", "a:0").
inline std::vector<double> PacketTimes(const std::string& AFile, const std::string& AStream)
{
    std::vector<double> r;
    std::istringstream in(CommandOutput("ffprobe -v error -select_streams " + AStream +
                                        " -show_entries packet=pts_time -of csv=p=0 '" + AFile + "'"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line != "N/A")
            r.push_back(std::atof(line.c_str()));
    return r;
}

// The sum of a stream's packet durations (seconds): how long it plays.
inline double PacketDurationSum(const std::string& AFile, const std::string& AStream)
{
    double sum = 0;
    std::istringstream in(CommandOutput("ffprobe -v error -select_streams " + AStream +
                                        " -show_entries packet=duration_time -of csv=p=0 '" + AFile + "'"));
    std::string line;
    while (std::getline(in, line))
        sum += std::atof(line.c_str());
    return sum;
}

}  // namespace tarnello::test
