// The process logger: level mapping, filtering, the FFmpeg callback's line
// assembly per thread, repeat folding and the one-instance rule.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <memory>
#include <thread>

#include "DecoderTestSupport.h"
#include "engine/bindings/AVUtilStubs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"

using namespace tarnello::test;

namespace {

// Calls the FFmpeg log callback as the library would.
void Callback(void* AContext, int ALevel, const char* AFormat, ...) {
    // AVLogCallback takes a va_list, which only a variadic function can build, hence this wrapper.
    va_list args;
    va_start(args, AFormat);
    AVLogCallback(AContext, ALevel, AFormat, args);
    va_end(args);
}

std::vector<std::string> Texts(const TLogSink& ASink) {
    std::vector<std::string> v;
    for (const TLogLine& l : ASink.Lines) v.push_back(l.Text);
    return v;
}

// The callback tests need libavutil loaded, so each test holds one user of it and gives it back at
// the end.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FFLoader().Load(avUtil)) << FFLoader().LastErrMsg();
        // The run of repeats is kept by the process logger and not by a sink. A run left open by
        // an earlier test could otherwise put its note among the lines of this one.
        Callback(nullptr, AV_LOG_QUIET, "%s", static_cast<const char*>(nullptr));  // flush earlier repeats
    }
    void TearDown() override { FFLoader().Unload(avUtil); }
};

}  // namespace

// FFmpeg levels are 8 apart, and a value in between goes to the step nearer zero: 31 becomes 24
// (warning), and both 7 and -7 become 0 (panic). Values beyond the ends stay on the end levels, so
// -100 is quiet and 99 is debug.
TEST(LoggerLevels, MappingBothWays) {
    const std::pair<int, TLogLevel> toLevel[] = {{-8, llQuiet}, {-100, llQuiet}, {0, llPanic},  {-7, llPanic},
                                                 {7, llPanic},  {8, llFatal},    {31, llWarning}, {32, llInfo},
                                                 {48, llDebug}, {99, llDebug}};
    for (auto [av, level] : toLevel) EXPECT_EQ(AVToLogLevel(av), level) << av;
    const std::pair<TLogLevel, int> toAV[] = {{llQuiet, -8}, {llPanic, 0}, {llError, 16}, {llInfo, 32}, {llDebug, 48}};
    for (auto [level, av] : toAV) EXPECT_EQ(LogLevelToAV(level), av) << level;
}

TEST_F(LoggerTest, PiecesOfOneThreadMakeOneLine) {
    TLogSink sink(llDebug);
    Callback(nullptr, AV_LOG_INFO, "a");
    Callback(nullptr, AV_LOG_INFO, "%s", "b");
    // No piece has ended in a newline yet, so the text is still held back; the newline of the
    // third call releases "abc1" as one line.
    EXPECT_TRUE(sink.Lines.empty());
    Callback(nullptr, AV_LOG_INFO, "c%d\n", 1);
    ASSERT_EQ(Texts(sink), std::vector<std::string>{"abc1"});
    EXPECT_EQ(sink.Lines[0].Level, llInfo);

    // Two threads writing pieces in turn keep their own lines. (Delivered in
    // the calling thread: this one is busy joining the worker.)
    sink.Lines.clear();
    GetFFLogger()->SetTriggerEventInMainThread(false);
    // Forces the order "main-", "worker-", "end", "done". The worker sets 1 once its first piece
    // is written and then waits for 2, which is set after the main line is complete. The two
    // deliveries into the sink therefore never overlap.
    std::atomic<int> step{0};
    Callback(nullptr, AV_LOG_INFO, "main-");
    std::thread worker([&] {
        Callback(nullptr, AV_LOG_WARNING, "worker-");
        step = 1;
        while (step != 2) std::this_thread::yield();
        Callback(nullptr, AV_LOG_WARNING, "done\n");
    });
    while (step != 1) std::this_thread::yield();
    Callback(nullptr, AV_LOG_INFO, "end\n");
    step = 2;
    worker.join();
    // The logger is shared by the whole process, so the setting must go back for the tests that
    // follow.
    GetFFLogger()->SetTriggerEventInMainThread(true);
    auto texts = Texts(sink);
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "main-end"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "worker-done"), texts.end());
}

TEST_F(LoggerTest, LibraryThreadsNeverWaitForTheMainThread) {
    // FFmpeg's worker threads log while the main thread may be waiting for
    // them inside the library: their lines are queued, not waited for.
    TLogSink sink(llDebug);
    ASSERT_TRUE(GetFFLogger()->TriggerEventInMainThread());
    // The join is part of the check: if the callback waited for the main thread, which is blocked
    // right here, it would never return.
    std::thread([] { Callback(nullptr, AV_LOG_ERROR, "from a decoding thread\n"); }).join();
    EXPECT_TRUE(sink.Lines.empty());
    // Runs the queued calls in this thread until none is left; the line reaches the sink only now.
    while (CheckSynchronize(0)) {
    }
    ASSERT_EQ(Texts(sink), std::vector<std::string>{"from a decoding thread"});
    EXPECT_EQ(sink.Lines[0].Level, llError);
}

// A worker the main thread may be joining (a player's thread) queues its
// line instead of waiting for the main thread; the line names its sender
// while the sender lives, the logger once it is gone; in the main thread the
// line is delivered at once.
TEST_F(LoggerTest, QueuedLinesNeverWaitAndNameOnlyALivingSender) {
    struct TRecorder : TObject {
        std::vector<std::pair<TObject*, std::string>> Got;
        void OnLog(TObject* ASender, Cardinal, TLogLevel, const std::string& AMsg) { Got.push_back({ASender, AMsg}); }
    } rec;
    TFFLogger* logger = GetFFLogger();
    ASSERT_TRUE(logger->TriggerEventInMainThread());
    logger->SetLogLevel(llDebug);
    logger->SetOnLog(MakeEvent(&rec, &TRecorder::OnLog));
    TObject sender;
    // Stands for the sender's lifetime. The logger looks at this token and not at the sender,
    // which stays on the stack for the whole test.
    auto life = std::make_shared<int>(0);
    std::thread([&] { logger->LogQueued(&sender, life, llInfo, "while it lives"); }).join();
    EXPECT_TRUE(rec.Got.empty());
    while (CheckSynchronize(0)) {
    }
    ASSERT_EQ(rec.Got.size(), 1u);
    EXPECT_EQ(rec.Got[0], std::make_pair(&sender, std::string("while it lives")));
    std::thread([&] { logger->LogQueued(&sender, life, llInfo, "after it went"); }).join();
    // Dropped after the line was queued but before it is delivered, which shows that the sender is
    // checked at delivery.
    life.reset();
    while (CheckSynchronize(0)) {
    }
    ASSERT_EQ(rec.Got.size(), 2u);
    EXPECT_EQ(rec.Got[1], std::make_pair(static_cast<TObject*>(logger), std::string("after it went")));
    // No CheckSynchronize follows, so the third entry can only come from direct delivery. The
    // token is already empty here, and the line must arrive all the same.
    logger->LogQueued(&sender, life, llInfo, "in the main thread");
    ASSERT_EQ(rec.Got.size(), 3u);
    EXPECT_EQ(rec.Got[2].second, "in the main thread");
    // The recorder is a local object, so the process logger must let go of it before the test
    // returns.
    logger->SetOnLog(nullptr);
}

// The same line from different contexts (two scalers, say) folds too; the
// note follows the first line with its own context.
TEST_F(LoggerTest, RepeatsFromDifferentContextsFoldByText) {
    TLogSink sink(llDebug);
    // FFmpeg expects the first field of a logging context to point to its AVClass, and this is the
    // smallest object that fits.
    struct TContext {
        const AVClass* Class;
    };
    static const AVClass cls = [] {
        AVClass c{};
        c.class_name = "scaler";
        c.item_name = [](void*) { return "swscaler"; };
        c.version = LIBAVUTIL_VERSION_INT;
        return c;
    }();
    // Each context has its own address and so its own "[swscaler @ ...]" prefix. The four lines
    // differ as a whole and fold only because the prefix is left out of the comparison: the first
    // is delivered, the other three are counted.
    TContext contexts[4] = {{&cls}, {&cls}, {&cls}, {&cls}};
    for (TContext& c : contexts) Callback(&c, AV_LOG_WARNING, "deprecated pixel format used\n");
    // A different text closes the run, so the note with the count comes out before this line.
    Callback(&contexts[0], AV_LOG_WARNING, "other\n");
    Callback(nullptr, AV_LOG_INFO, "%s", static_cast<const char*>(nullptr));  // ends the run
    std::vector<std::string> texts = Texts(sink);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("[swscaler @ "), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("]deprecated pixel format used"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "    Last message repeated 3 times");
    EXPECT_NE(texts[2].find("]other"), std::string::npos) << texts[2];
}

TEST_F(LoggerTest, RepeatsAreFoldedIntoOneNote) {
    TLogSink sink(llDebug);
    // The first of the five lines is delivered at once and the other four are only counted, giving
    // "repeated 4 times" when "other" arrives.
    for (int i = 0; i < 5; ++i) Callback(nullptr, AV_LOG_INFO, "same\n");
    Callback(nullptr, AV_LOG_INFO, "other\n");
    Callback(nullptr, AV_LOG_INFO, "twice\n");
    // A single repeat is dropped without a note: "twice" shows up once and "last" follows it
    // directly.
    Callback(nullptr, AV_LOG_INFO, "twice\n");
    Callback(nullptr, AV_LOG_INFO, "last\n");
    EXPECT_EQ(Texts(sink), (std::vector<std::string>{"same", "    Last message repeated 4 times", "other", "twice",
                                                     "last"}));
}

TEST_F(LoggerTest, LongMessagesArriveWhole) {
    TLogSink sink(llDebug);
    // Far longer than a usual log line, so a formatter with a fixed buffer would cut it.
    std::string longText(5000, 'x');
    Callback(nullptr, AV_LOG_INFO, "%s\n", longText.c_str());
    ASSERT_EQ(sink.Lines.size(), 1u);
    EXPECT_EQ(sink.Lines[0].Text, longText);
}

TEST_F(LoggerTest, LevelsFilterBothKindsOfMessages) {
    TLogSink sink(llError);
    GetFFLogger()->Log(nullptr, llWarning, "dropped");
    GetFFLogger()->Log(nullptr, llError, "kept %d", 1);
    // Quiet is the lowest level on the scale (-8), so it is within whatever limit is set, here
    // error (16).
    GetFFLogger()->Log(nullptr, llQuiet, std::string("quiet always passes"));
    Callback(nullptr, AV_LOG_WARNING, "ffmpeg warning\n");
    Callback(nullptr, AV_LOG_ERROR, "ffmpeg error\n");
    EXPECT_EQ(Texts(sink), (std::vector<std::string>{"kept 1", "quiet always passes", "ffmpeg error"}));
    // The limit has reached libavutil's own level as well, not just the logger's filter.
    EXPECT_EQ(ff::av_log_get_level(), AV_LOG_ERROR);
}

TEST_F(LoggerTest, ObjectsNameThemselves) {
    TLogSink sink(llDebug);
    Callback(nullptr, AV_LOG_INFO, "plain\n");  // no object: no prefix
    struct {
        const AVClass* Class;
    } object{nullptr};
    static AVClass kClass{};
    kClass.class_name = "TestThing";
    // The library's default naming function returns the class_name of the object's AVClass, which
    // is where "TestThing" in the prefix comes from.
    kClass.item_name = ff::av_default_item_name;
    kClass.version = LIBAVUTIL_VERSION_INT;
    object.Class = &kClass;
    Callback(&object, AV_LOG_INFO, "speaks\n");
    ASSERT_EQ(sink.Lines.size(), 2u);
    EXPECT_EQ(sink.Lines[0].Text, "plain");
    // The address differs from run to run, so only the text before it and the message after the
    // bracket are compared.
    EXPECT_EQ(sink.Lines[1].Text.rfind("[TestThing @ 0x", 0), 0u) << sink.Lines[1].Text;
    EXPECT_NE(sink.Lines[1].Text.find("]speaks"), std::string::npos);
}

TEST_F(LoggerTest, OptLogLevelTakesNamesAndNumbers) {
    TFFLogger* logger = GetFFLogger();
    // Names are matched without regard to case, and a number is read on FFmpeg's scale, where 24
    // is warning and 40 is verbose. Any other word throws instead of leaving the old level
    // silently in place.
    const std::pair<const char*, TLogLevel> cases[] = {{"quiet", llQuiet}, {"ERROR", llError}, {"Debug", llDebug},
                                                       {"24", llWarning},  {"40", llVerbose},  {"info", llInfo}};
    for (auto [text, level] : cases) {
        logger->OptLogLevel(text);
        EXPECT_EQ(logger->LogLevel(), level) << text;
    }
    EXPECT_THROW(logger->OptLogLevel("loud"), EConvertError);
}

TEST(LoggerInstances, OnlyOneComponentLogger) {
    TFFLogger* automatic = GetFFLogger();
    EXPECT_TRUE(automatic->AutoCreated());
    {
        TFFLogger placed(nullptr);  // replaces the automatic one
        EXPECT_EQ(GetFFLogger(), &placed);
        EXPECT_FALSE(placed.AutoCreated());
        try {
            // The constructor must throw while another placed logger lives, and the failed attempt
            // must not disturb the one in use, as the check after the handler shows.
            TFFLogger second(nullptr);
            FAIL() << "a second logger was allowed";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message(), "Allow creating only one instance of TFFLogger.");
        }
        EXPECT_EQ(GetFFLogger(), &placed);
    }
    // The placed logger went with the block above, so the automatic one serves again.
    TFFLogger* again = GetFFLogger();
    EXPECT_TRUE(again->AutoCreated());
}
