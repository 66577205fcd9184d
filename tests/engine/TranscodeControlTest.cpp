// Run control of a conversion task (start checks, threads, stop, pause, the
// end notification, interrupt callbacks), joining inputs onto one output,
// and the splitting of filter texts at the engine's own filters.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TranscodeTestSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/transcode/FFmpegFilters.h"
#include "engine/transcode/FFmpegJoin.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

namespace {

class TranscodeControlTest : public TranscodeTest {};

// Both fields are atomic because the notification can arrive on another thread than the one that
// reads them.
struct TEnds {
    std::atomic<int> count{0};
    std::atomic<DWORD> thread{0};
    // Data is the pointer handed to Bind. The thread id is stored before the count goes up, so
    // whoever sees the new count also sees an id.
    static void OnEnd(void* Data, TObject*)
    {
        auto* self = static_cast<TEnds*>(Data);
        self->thread = GetCurrentThreadId();
        ++self->count;
    }
};

TEST_F(TranscodeControlTest, StartChecksEndTheTaskAtOnce)
{
    // The row with neither file expects the output message, so a missing output is reported ahead
    // of a missing input.
    struct Case {
        bool input, output;
        std::string message;
    } cases[] = {
        {true, false, "At least one output file must be specified"},
        {false, false, "At least one output file must be specified"},
        {false, true, "At least one input file must be specified"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TTaskDriver d;
        TEnds ends;
        d.Task.OnTerminate = TNotifyEvent::Bind(static_cast<void*>(&ends), &TEnds::OnEnd);
        if (c.input) {
            ASSERT_EQ(d.AddInput(MediaFixture("h264_aac.mp4")), 0);
        }
        if (c.output) {
            ASSERT_EQ(d.SetOutput(dir.file("none.avi"), ""), 0);
        }
        // No thread is handed back, and the checks below read the state without waiting: the end
        // notification must have run before StartConvert returns.
        EXPECT_EQ(d.Task.StartConvert(true), nullptr);
        EXPECT_TRUE(d.Task.Terminated());
        EXPECT_FALSE(d.Task.Converting());
        EXPECT_TRUE(d.Task.FatalException());
        EXPECT_EQ(d.Task.FatalMessage(), c.message);
        EXPECT_EQ(ends.count, 1);
        // A terminated task never starts again.
        EXPECT_EQ(d.Task.StartConvert(false), nullptr);
        EXPECT_EQ(ends.count, 1);
        // The last row does name an output, and a refused start must not have created it.
        EXPECT_FALSE(FileExists(dir.file("none.avi")));
    }
}

TEST_F(TranscodeControlTest, ThreadedRunAndStop)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool pause, stopBeforeStart;
    } cases[] = {{"plain", false, false}, {"paused", true, false}, {"stopped before start", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTaskDriver d;
        TEnds ends;
        d.Task.OnTerminate = TNotifyEvent::Bind(static_cast<void*>(&ends), &TEnds::OnEnd);
        ASSERT_EQ(d.AddInput(MediaFixture("h264_aac.mp4")), 0);
        // Gives each row its own file in the shared directory: p0.avi, p1.avi and s0.avi.
        const std::string out = dir.file(std::string(c.name[0] == 'p' ? "p" : "s") + std::to_string(c.pause) + ".avi");
        ASSERT_EQ(d.SetOutput(out, "-c:v mpeg4 -c:a mp2"), 0);
        // The returned thread does not run yet, but the task already counts as converting, which
        // is why a second StartConvert is refused even before Start.
        TThread* t = d.Task.StartConvert(true);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(d.Task.Converting());
        EXPECT_EQ(d.Task.StartConvert(true), nullptr);  // already converting
        // In the last row the test never starts the thread, and Stop must still bring the task to
        // its end with one notification.
        if (!c.stopBeforeStart)
            t->Start();
        if (c.pause)
            d.Task.Pause();
        // Waits for the end, so the checks below need no synchronisation. A paused task has to be
        // woken by this, or the call would hang.
        d.Task.Stop(true);
        EXPECT_TRUE(d.Task.Terminated());
        EXPECT_FALSE(d.Task.Converting());
        EXPECT_EQ(ends.count, 1);
        EXPECT_NE(ends.thread.load(), GetCurrentThreadId());
        EXPECT_EQ(d.Task.Thread(), nullptr);
    }
}

TEST_F(TranscodeControlTest, StopTaskOfATaskNeverStarted)
{
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        // Declared outside the inner block so that it outlives the task, whose destruction may
        // still deliver the notification.
        TEnds ends;
        {
            TCustomFFmpeg task;
            task.OnTerminate = TNotifyEvent::Bind(static_cast<void*>(&ends), &TEnds::OnEnd);
            task.StopTask(wait);
            // Without waiting, the notification may still be under way here, so its count is read
            // only after the block.
            if (wait) {
                EXPECT_EQ(ends.count, 1);
                EXPECT_TRUE(task.Terminated());
            }
            // A repeated stop must not notify a second time; the count after the block is still 1.
            task.StopTask(wait);  // ended already, or on its way
        }  // destruction waits for the delivery
        EXPECT_EQ(ends.count, 1);
        EXPECT_NE(ends.thread.load(), GetCurrentThreadId());
    }
}

TEST_F(TranscodeControlTest, InterruptCallbacks)
{
    TLogCapture log;
    TCustomFFmpeg task;
    // A callback returns 1 only when a stamp is set, the time-out is not 0 and more time than that
    // has passed: 20 ms against 1 ms aborts, while 5 ms against 1 ms without a stamp does not.
    struct Case {
        int timeout;
        bool stamp;
        int sleepMs;
        int expect;
    } cases[] = {
        {1, false, 5, 0},      // nothing pending
        {0, true, 5, 0},       // no time-out
        {10000, true, 0, 0},   // within the time-out
        {1, true, 20, 1},      // past it
    };
    for (const Case& c : cases) {
        task.ReadTimeout = task.WriteTimeout = c.timeout;
        // Removes the stamps of the previous row, which would otherwise make an operation look
        // pending in a row that sets none.
        task.ClearRead();
        task.ClearWrite();
        if (c.stamp) {
            task.StampRead();
            task.StampWrite();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.sleepMs));
        EXPECT_EQ(TCustomFFmpeg::ReadInterruptCallback(&task), c.expect) << c.timeout;
        EXPECT_EQ(TCustomFFmpeg::WriteInterruptCallback(&task), c.expect) << c.timeout;
    }
    EXPECT_TRUE(log.Has("connecting/reading timeout"));
    EXPECT_TRUE(log.Has("connecting/writing timeout"));
    // After a stop every blocking call is aborted, time-out or not.
    // A write counts as stuck once it has been pending for over a second.
    task.ReadTimeout = task.WriteTimeout = 0;
    // With both time-outs at 0 these stamps cannot expire, so the 1 expected below can come only
    // from the stop.
    task.StampRead();
    task.StampWrite();
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    task.Stop(false);
    EXPECT_EQ(TCustomFFmpeg::ReadInterruptCallback(&task), 1);
    EXPECT_EQ(TCustomFFmpeg::WriteInterruptCallback(&task), 1);
    // One line from each callback, both with the combined wording.
    EXPECT_EQ(log.Count("reading/writing broken", llInfo), 2);
    EXPECT_FALSE(log.Has("reading broken"));
    // The leading space matters: the combined text contains "/writing broken", so a search without
    // the space would find it and fail.
    EXPECT_FALSE(log.Has(" writing broken"));
}

TEST_F(TranscodeControlTest, JoinInputs)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    const std::string videoOnly = MediaFixture("video_only.mp4");
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        const char* options;
        // Indexes run on across all inputs, and -1 marks a slot its part has no source for. In the
        // second row the first input gives 0 and 1, the video-only one 2 and -1, the third 3 and
        // 4. In the last row stream 1:0 is not mapped, so -1 stands in its place and 1:1 is 3.
        std::vector<int> sources;  // source_index of every output-stream record
    } cases[] = {
        {"three alike", {mp4, mp4, mp4}, "-c:v mpeg4 -c:a mp2", {0, 1, 2, 3, 4, 5}},
        {"one without audio", {mp4, videoOnly, mp4}, "-c:v mpeg4 -c:a mp2", {0, 1, 2, -1, 3, 4}},
        {"maps name their input", {mp4, mp4}, "-map 0:0 -map 0:1 -map 1:1 -c:v mpeg4 -c:a mp2", {0, 1, -1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLogCapture log;
        TTaskDriver d;
        int64_t sum = 0;
        for (const std::string& in : c.inputs) {
            ASSERT_GE(d.AddInput(in), 0);
            // AddInput appends, so the last entry is the input just opened.
            sum += d.Task.input_files.back().ctx->duration;
        }
        ASSERT_EQ(d.SetOutput(dir.file("joined.mkv"), c.options, true), 0) << d.Task.LastErrMsg() << d.Error;
        EXPECT_TRUE(d.Task.JoinMode());
        // There is one output-file record per input, yet all of them share the context of the
        // first, so a record does not stand for a file of its own.
        ASSERT_EQ(d.Task.nb_output_files(), int(c.inputs.size()));
        for (const TOutputFile& of : d.Task.output_files)
            EXPECT_EQ(of.ctx, d.Task.output_files[0].ctx);
        std::vector<int> sources;
        for (const TOutputStream& o : d.Task.output_streams)
            sources.push_back(o.source_index);
        EXPECT_EQ(sources, c.sources);
        EXPECT_EQ(d.Task.OutputDuration(), sum);
        EXPECT_EQ(JoinStreamsPerPart(d.Task), 2);
        ASSERT_EQ(d.Run(), "");
        // Whichever part a stream belongs to, its mapping must be logged against output 0.
        for (const std::string& l : log.MappingLines())
            EXPECT_NE(l.find("-> #0:"), std::string::npos) << l;
        int opened = 0;
        // Three inputs make six stream records, but the list of opened encoders must hold just
        // two.
        for (TCodecListNode* n = d.Task.FEncoderList; n; n = n->Next)
            ++opened;
        EXPECT_EQ(opened, 2);  // only the first group's encoders
        // A joined task takes no second output.
        EXPECT_EQ(d.SetOutput(dir.file("second.mkv"), "", false), -1);
        EXPECT_EQ(d.Task.LastErrMsg(), "Cannot join more than one output file.");
    }
}

TEST_F(TranscodeControlTest, SplitFilterTexts)
{
    struct Case {
        const char* text;
        // Each part is a libavfilter graph followed by the engine filter that ends it. A text
        // ending in an engine filter still gets a closing empty part, as "vflip, rotate=30" gives
        // "vflip|rotate|30" and "||". Two engine filters in a row leave the second part's graph
        // empty, and a quoted comma does not split.
        std::vector<std::string> parts;  // graph|stage|args
        const char* error;
    } cases[] = {
        {"scale=320:240", {"scale=320:240||"}, nullptr},
        {"", {"||"}, nullptr},
        {"nativeeq=1:2:3:4, nativehue=5:6:7:8, yadif, crop=10:10:0:0",
         {"|nativeeq|1:2:3:4", "|nativehue|5:6:7:8", "yadif, crop=10:10:0:0||"}, nullptr},
        {"movie=w.png [watermark]; [in] [watermark] overlay=10:10, nativeeq=1:2:3:4, nativehue=5:6:7:8, yadif, "
         "crop=1:2:3:4, pad=5:6:7:8, vflip, scale=320:240 [out]",
         {"movie=w.png [watermark]; [in] [watermark] overlay=10:10|nativeeq|1:2:3:4", "|nativehue|5:6:7:8",
          "yadif, crop=1:2:3:4, pad=5:6:7:8, vflip, scale=320:240 [out]||"},
         nullptr},
        {"vflip, rotate=30", {"vflip|rotate|30", "||"}, nullptr},
        {"drawtext=text='a,b', vflip", {"drawtext=text='a,b', vflip||"}, nullptr},
        {"nativeeq=1; [in] vflip [out]", {}, "Filter \"nativeeq\" can only be used in the chain that ends the graph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TFilterTextPart> parts;
        std::string error;
        const bool ok = SplitVideoFilterText(c.text, parts, error);
        EXPECT_EQ(ok, c.error == nullptr);
        // On failure only the error text is compared; the parts are not looked at.
        if (!ok) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        std::vector<std::string> texts;
        for (const TFilterTextPart& p : parts)
            texts.push_back(p.Graph + "|" + p.StageName + "|" + p.StageArgs);
        EXPECT_EQ(texts, c.parts);
    }
}

// The watermark graph the application writes, with libavfilter's filters
// only, sizes the encoder from its last filter.
TEST_F(TranscodeControlTest, WatermarkGraph)
{
    const std::string png = MediaFixture("still.png");
    TempDir dir;
    TTaskDriver d;
    ASSERT_EQ(d.AddInput(MediaFixture("h264_aac.mp4")), 0);
    // The inner quotes keep the graph, which contains spaces, together as the single value of -vf.
    const std::string vf = "\"movie=" + png +
                           " [watermark]; [in] [watermark] overlay=10:10, yadif, crop=300:200:0:0, "
                           "pad=320:240:10:20, vflip, scale=160:120 [out]\"";
    ASSERT_EQ(d.SetOutput(dir.file("wm.avi"), "-c:v mpeg4 -an -vf " + vf), 0) << d.Error;
    // Initialises without running the conversion, so the encoder and filter state can be inspected
    // directly.
    ASSERT_EQ(d.Task.transcode_init(), 0) << d.Task.LastErrMsg();
    const TOutputStream& o = d.Task.output_streams[0];
    // The picture is 300x200 after the crop, 320x240 after the pad and 160x120 after the scale;
    // the encoder must take the last size.
    EXPECT_EQ(o.enc_ctx->width, 160);
    EXPECT_EQ(o.enc_ctx->height, 120);
    ASSERT_NE(o.filters, nullptr);
    // With no engine filter in the text there is nothing to split at, so the whole graph stays one
    // segment.
    EXPECT_EQ(o.filters->Segments.size(), 1u);
    EXPECT_EQ(o.avfilter, nullptr);
}

}  // namespace
