#pragma once
// Test doubles of the player's outputs and helpers of the player tests. The
// display records every picture it is handed (time, rectangle, a copy of the
// planes); the sound device pulls blocks from its own thread at the pace of
// real playback and keeps every sample it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/MainThread.h"
#include "engine/player/FFPlay.h"

namespace tarnello::test {

// A second in the player's microseconds.
inline constexpr int64_t kSecond = 1000000;

using TClock = std::chrono::steady_clock;

// Waits (serving the main thread's call queue) until APred holds; False on
// time-out.
inline bool WaitUntil(const std::function<bool()>& APred, int ASeconds = 20)
{
    auto limit = TClock::now() + std::chrono::seconds(ASeconds);
    while (!APred()) {
        if (TClock::now() > limit) return false;
        if (!ProcessOneMessage()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A fixture of the player tests, made once with the ffmpeg tool (AArgs are
// its arguments before the output's name).
inline std::string PlayerFixture(const std::string& AName, const std::string& AArgs)
{
    std::string path = FixtureFolder() + "/player-" + AName;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    std::string ext = AName.substr(AName.rfind('.'));
    std::string tmp = path + "." + std::to_string(::getpid()) + ext;
    int rc = RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y " + AArgs + " '" + tmp + "'");
    EXPECT_EQ(rc, 0) << AName;
    std::rename(tmp.c_str(), path.c_str());
    return path;
}

struct TShownPicture {
    TClock::time_point When;
    int64_t Pts;
    TRect Rect;
    int Width, Height;
    std::vector<uint8_t> Y, U, V;  // packed planes
};

class TRecordingDisplay : public IPlayerVideoOutput {
public:
    bool KeepPlanes = true;
    bool RefuseMode = false;
    bool SetVideoMode(int& AWidth, int& AHeight, std::string& AError) override
    {
        std::lock_guard<std::mutex> g(Lock);
        if (RefuseMode) {
            AError = "refused";
            return false;
        }
        Modes.push_back({AWidth, AHeight});
        return true;
    }
    void Display(const AVFrame* F, const TRect& ARect) override
    {
        TShownPicture p{TClock::now(), F->pts, ARect, F->width, F->height, {}, {}, {}};
        if (KeepPlanes) {
            Copy(p.Y, F->data[0], F->linesize[0], F->width, F->height);
            Copy(p.U, F->data[1], F->linesize[1], (F->width + 1) / 2, (F->height + 1) / 2);
            Copy(p.V, F->data[2], F->linesize[2], (F->width + 1) / 2, (F->height + 1) / 2);
        }
        std::lock_guard<std::mutex> g(Lock);
        Shown.push_back(std::move(p));
    }
    // Fills are counted: how many, how many not black, and how many reach
    // outside the display area last granted.
    void FillRect(const TRect& ARect, uint32_t AColor) override
    {
        std::lock_guard<std::mutex> g(Lock);
        ++Fills;
        Lit += AColor != 0;
        White += AColor == 0xFFFFFF;
        if (Modes.empty() || ARect.left < 0 || ARect.top < 0 || ARect.right > Modes.back().first ||
            ARect.bottom > Modes.back().second || ARect.right <= ARect.left || ARect.bottom <= ARect.top)
            ++FillsOutside;
    }
    void ResetFills()
    {
        std::lock_guard<std::mutex> g(Lock);
        Fills = Lit = White = FillsOutside = 0;
    }
    int FillCount(int TRecordingDisplay::*AField)
    {
        std::lock_guard<std::mutex> g(Lock);
        return this->*AField;
    }
    int Fills = 0, Lit = 0, White = 0, FillsOutside = 0;
    void Close() override
    {
        std::lock_guard<std::mutex> g(Lock);
        ++Closed;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Shown.size();
    }
    TShownPicture Last()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Shown.back();
    }
    std::vector<TShownPicture> All()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Shown;
    }
    std::mutex Lock;
    std::vector<TShownPicture> Shown;
    std::vector<std::pair<int, int>> Modes;
    int Closed = 0;

private:
    static void Copy(std::vector<uint8_t>& ADst, const uint8_t* ASrc, int ALine, int AW, int AH)
    {
        ADst.resize(size_t(AW) * AH);
        for (int y = 0; y < AH; ++y) std::memcpy(ADst.data() + size_t(y) * AW, ASrc + ptrdiff_t(y) * ALine, AW);
    }
};

class TRecordingSound : public IPlayerAudioOutput {
public:
    int MaxChannels = 8;
    ~TRecordingSound() override { Close(); }
    bool Open(const TAudioSpec& AWanted, TAudioSpec& AObtained, TFill AFill, std::string&) override
    {
        Close();
        AObtained = AWanted;
        if (AObtained.Channels > MaxChannels) AObtained.Channels = MaxChannels;
        AObtained.BufferBytes = AObtained.Samples * AObtained.Channels * 2;
        {
            std::lock_guard<std::mutex> g(Lock);
            Wanted = AWanted;
            Granted = AObtained;
            Samples.clear();
            Taken.clear();
        }
        Fill = std::move(AFill);
        Running = true;
        Paused = true;
        Thread = std::thread([this] { Run(); });
        return true;
    }
    void Pause(bool APause) override { Paused = APause; }
    void Close() override
    {
        if (!Thread.joinable()) return;
        Running = false;
        Thread.join();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Samples.size();
    }
    std::vector<int16_t> All()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Samples;
    }
    // Seconds of sound the device had taken by AWhen (a device starved of
    // time takes less, then catches up).
    double TakenBy(TClock::time_point AWhen)
    {
        std::lock_guard<std::mutex> g(Lock);
        size_t n = 0;
        for (const auto& t : Taken) {
            if (t.first > AWhen) break;
            n = t.second;
        }
        return double(n) / std::max(1, Granted.Channels) / std::max(1, Granted.Rate);
    }
    // When the device took the sample at ASample (counted in All()); the
    // time of the last block when it has not been taken yet.
    TClock::time_point WhenTaken(size_t ASample)
    {
        std::lock_guard<std::mutex> g(Lock);
        for (const auto& t : Taken)
            if (t.second > ASample) return t.first;
        return Taken.empty() ? TClock::now() : Taken.back().first;
    }
    TAudioSpec Wanted, Granted;
    // While set the device takes nothing, as one held up on a starved
    // machine; then it takes what it missed at once.
    std::atomic<bool> Held{false};

private:
    void Run()
    {
        std::vector<uint8_t> block(size_t(Granted.BufferBytes));
        auto next = TClock::now();
        auto period = std::chrono::microseconds(int64_t(Granted.Samples) * 1000000 / Granted.Rate);
        while (Running) {
            next += period;
            if (!Paused && !Held) {
                std::memset(block.data(), 0, block.size());
                Fill(block.data(), int(block.size()));
                std::lock_guard<std::mutex> g(Lock);
                const int16_t* s = reinterpret_cast<const int16_t*>(block.data());
                Samples.insert(Samples.end(), s, s + block.size() / 2);
                Taken.emplace_back(TClock::now(), Samples.size());
            }
            std::this_thread::sleep_until(next);
        }
    }
    std::mutex Lock;
    std::vector<int16_t> Samples;
    std::vector<std::pair<TClock::time_point, size_t>> Taken;  // when, and the samples taken by then
    TFill Fill;
    std::atomic<bool> Running{false}, Paused{true};
    std::thread Thread;
};

// The sound as handed to the device (the player's sound hook): each
// block's place (seconds from the file's start) and when it was handed.
class TSoundHanded : public TObject {
public:
    struct TBlock {
        TClock::time_point When;
        double From, To;
    };
    void Hook(TObject*, const int64_t APTS, uint8_t*, int ASize, int ARate, int AChannels)
    {
        const double from = double(APTS) / kSecond;
        const double to = from + (ARate > 0 && AChannels > 0 ? double(ASize) / (2.0 * AChannels * ARate) : 0);
        std::lock_guard<std::mutex> g(Lock);
        Blocks.push_back({TClock::now(), from, to});
    }
    std::vector<TBlock> All()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Blocks;
    }

private:
    std::mutex Lock;
    std::vector<TBlock> Blocks;
};

// Collects a player's events (delivered outside the main thread).
class TPlayerEvents : public TObject {
public:
    explicit TPlayerEvents(TCustomPlayer& APlayer)
    {
        APlayer.OnState = MakeEvent(this, &TPlayerEvents::State);
        APlayer.OnPosition = MakeEvent(this, &TPlayerEvents::Position);
    }
    void State(TObject*, TPlayState S)
    {
        std::lock_guard<std::mutex> g(Lock);
        States.push_back(S);
    }
    void Position(TObject*, const int64_t P)
    {
        std::lock_guard<std::mutex> g(Lock);
        Positions.push_back(P);
        PositionTimes.push_back(TClock::now());
    }
    int CountOf(TPlayState S)
    {
        std::lock_guard<std::mutex> g(Lock);
        int n = 0;
        for (TPlayState s : States) n += s == S;
        return n;
    }
    std::vector<TPlayState> StatesCopy()
    {
        std::lock_guard<std::mutex> g(Lock);
        return States;
    }
    std::vector<int64_t> PositionsCopy()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Positions;
    }
    // The first position delivered at or after AFrom: True with it and the
    // time it arrived.
    bool PositionFrom(TClock::time_point AFrom, int64_t& APos, TClock::time_point& AWhen)
    {
        std::lock_guard<std::mutex> g(Lock);
        for (size_t i = 0; i < Positions.size(); ++i)
            if (PositionTimes[i] >= AFrom) {
                APos = Positions[i];
                AWhen = PositionTimes[i];
                return true;
            }
        return false;
    }
    std::mutex Lock;
    std::vector<TPlayState> States;
    std::vector<int64_t> Positions;
    std::vector<TClock::time_point> PositionTimes;  // when each arrived
};

// The fixture of the player suites: the libraries for the suite, a player
// drawing and playing into recording outputs, its events delivered outside
// the main thread.
class PlayerTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg(); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    void SetUp() override
    {
        Player.SetVideoOutput(&Display);
        Player.SetAudioOutput(&Sound);
        Player.SetTriggerEventInMainThread(false);
    }
    // Event recorders live as long as the fixture: a player's event thread
    // may still deliver (psStop after Stop) when a test body has ended, and
    // the players here are freed, ending that thread, before these are.
    TPlayerEvents& NewEvents(TCustomPlayer& APlayer)
    {
        Events.push_back(std::make_unique<TPlayerEvents>(APlayer));
        return *Events.back();
    }
    TPlayerEvents& NewEvents() { return NewEvents(Player); }
    std::vector<std::unique_ptr<TPlayerEvents>> Events;
    TRecordingDisplay Display;
    TRecordingSound Sound;
    TDIRudidi Player{nullptr};
};

}  // namespace tarnello::test
