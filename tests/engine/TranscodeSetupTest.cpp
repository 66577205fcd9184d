// Input, output and transcode set-up of a conversion task against files the
// ffmpeg tool generated: streams chosen, codecs, mapping lines, headers
// written, and the errors of bad inputs and options.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/GeneratedMedia.h"
#include "support/TestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/EngineRegistry.h"

using namespace tarnello::test;

namespace {

// One conversion and what it must give. Both mapping and probe are compared whole, so a missing,
// extra or reordered line fails the case.
struct TMappingCase {
    const char* name;
    std::vector<std::string> inputs;
    const char* outputOptions;
    const char* outputFile;
    std::vector<std::string> mapping;  // expected "Stream mapping:" lines
    const char* probe;                 // expected ffprobe codec_name lines, in stream order
};

// Adds nothing to TranscodeTest; it gives these tests a suite name of their own.
class TranscodeSetupTest : public TranscodeTest {};

// Appends one "prefix key=value" line per entry in ffprobe's style. Text already in AOut stays, so
// HeaderText can gather several dictionaries in one string, and a null dictionary adds nothing.
void DictText(const AVDictionary* D, const char* APrefix, std::string& AOut)
{
    const AVDictionaryEntry* e = nullptr;
    // Handing e back makes the lookup go on after the entry found last: the null start gives the
    // first entry, and a null result ends the walk.
    while ((e = ff::av_dict_get(D, "", e, AV_DICT_IGNORE_SUFFIX)))
        AOut += std::string(APrefix) + e->key + "=" + e->value + "\n";
}

// What ffprobe would show of the first output's header, from the muxer
// context: "codec_name=", "codec_type=", "TAG:" lines and chapter titles.
std::string HeaderText(TCustomFFmpeg& ATask, const std::string& AEntries)
{
    // The muxer context belongs to the task, so the task must have an output, and the tests ask
    // for this text before they call CleanUp().
    AVFormatContext* oc = ATask.output_files[0].ctx;
    std::string r;
    if (AEntries.find("format_tags") != std::string::npos)
        DictText(oc->metadata, "TAG:", r);
    // AEntries is searched for plain substrings, not parsed. "-show_chapters" holds no "stream",
    // so this loop is skipped for it, while "stream=codec_type:stream_tags=filename" asks for both
    // the types and the tags.
    for (unsigned i = 0; i < oc->nb_streams && AEntries.find("stream") != std::string::npos; ++i) {
        const AVCodecParameters* par = oc->streams[i]->codecpar;
        if (AEntries.find("codec_name") != std::string::npos)
            r += std::string("codec_name=") + ff::avcodec_get_name(par->codec_id) + "\n";
        if (AEntries.find("codec_type") != std::string::npos)
            r += std::string("codec_type=") + ff::av_get_media_type_string(par->codec_type) + "\n";
        // The key after "stream_tags=" is not applied: all tags of the stream are added. Callers
        // that ask for tags therefore search the text for a line and do not compare it whole.
        if (AEntries.find("stream_tags") != std::string::npos)
            DictText(oc->streams[i]->metadata, "TAG:", r);
    }
    for (unsigned i = 0; i < oc->nb_chapters && AEntries.find("chapters") != std::string::npos; ++i)
        DictText(oc->chapters[i]->metadata, "TAG:", r);
    return r;
}

// Takes each case through input, output and run, then compares the logged mapping and the muxer's
// codecs with the table.
TEST_F(TranscodeSetupTest, StreamMappingAndCodecs)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    const std::string avi = MediaFixture("mpeg4_pcm.avi");
    const std::string mkv2 = MediaFixture("two_audio.mkv");
    // A mapping line reads input file:stream -> output file:stream. With "-map 0:1 -map 0:0" the
    // audio is mapped first and becomes output stream #0:0. In "channel map" the options name
    // channel 1 and then 0, which is logged as [ch: 1 0]. In the last case "-c:a mp2" holds for
    // both audio streams until "-c:a:1 ac3" replaces it for the second one.
    const TMappingCase cases[] = {
        {"reencode to mkv", {mp4}, "-c:v mpeg4 -c:a mp2", "out.mkv",
         {"  Stream #0:0 -> #0:0 (h264 -> mpeg4) (video)", "  Stream #0:1 -> #0:1 (aac -> mp2) (audio)"},
         "codec_name=mpeg4\ncodec_name=mp2\n"},
        {"stream copy", {mp4}, "-c copy", "copy.mkv",
         {"  Stream #0:0 -> #0:0 (copy) (video)", "  Stream #0:1 -> #0:1 (copy) (audio)"},
         "codec_name=h264\ncodec_name=aac\n"},
        {"negative map drops audio", {mp4}, "-map 0 -map -0:a -c:v mpeg4", "noaudio.mkv",
         {"  Stream #0:0 -> #0:0 (h264 -> mpeg4) (video)"}, "codec_name=mpeg4\n"},
        {"maps keep their order", {mp4}, "-map 0:1 -map 0:0 -c:v mpeg4 -c:a mp2", "order.mkv",
         {"  Stream #0:1 -> #0:0 (aac -> mp2) (audio)", "  Stream #0:0 -> #0:1 (h264 -> mpeg4) (video)"},
         "codec_name=mp2\ncodec_name=mpeg4\n"},
        {"audio only mp3", {mp4}, "-vn -b:a 64k", "tone.mp3", {"  Stream #0:1 -> #0:0 (aac -> libmp3lame) (audio)"},
         "codec_name=mp3\n"},
        {"wav takes pcm", {avi}, "-vn", "tone.wav", {"  Stream #0:1 -> #0:0 (pcm_s16le -> pcm_s16le) (audio)"},
         "codec_name=pcm_s16le\n"},
        {"avi defaults", {mp4}, "-b:v 300k", "out.avi",
         {"  Stream #0:0 -> #0:0 (h264 -> mpeg4) (video)", "  Stream #0:1 -> #0:1 (aac -> libmp3lame) (audio)"},
         "codec_name=mpeg4\ncodec_name=mp3\n"},
        {"channel map", {mp4}, "-map 0:1 -map_channel 0.1.1 -map_channel 0.1.0 -c:a mp2", "swap.mkv",
         {"  Stream #0:1 -> #0:0 [ch: 1 0] (aac -> mp2) (audio)"}, "codec_name=mp2\n"},
        {"sync stream", {mp4, avi}, "-map 0:0,1:1 -c:v mpeg4", "sync.mkv",
         {"  Stream #0:0 -> #0:0 [sync #1:1] (h264 -> mpeg4) (video)"}, "codec_name=mpeg4\n"},
        {"second audio by specifier", {mkv2}, "-map 0:v -map 0:a -c:v mpeg4 -c:a mp2 -c:a:1 ac3", "two.mkv",
         {"  Stream #0:0 -> #0:0 (h264 -> mpeg4) (video)", "  Stream #0:1 -> #0:1 (aac -> mp2) (audio)",
          "  Stream #0:2 -> #0:2 (aac -> ac3) (audio)"},
         "codec_name=mpeg4\ncodec_name=mp2\ncodec_name=ac3\n"},
    };
    // The cases share this folder, so each outputFile in the table must be a different name.
    TempDir dir;
    for (const TMappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, set up before the driver, so that MappingLines() holds the
        // lines of this conversion and not those of the case before.
        TLogCapture log;
        TTaskDriver d;
        // The position in the vector becomes the file index in the options: in "sync stream" the 1
        // of "1:1" is the AVI. A failed ASSERT leaves the whole test, so later cases do not run.
        for (const std::string& in : c.inputs)
            ASSERT_GE(d.AddInput(in), 0) << d.Task.LastErrMsg() << d.Error;
        const std::string out = dir.file(c.outputFile);
        ASSERT_EQ(d.SetOutput(out, c.outputOptions), 0) << d.Task.LastErrMsg() << d.Error;
        ASSERT_EQ(d.Run(), "");
        EXPECT_EQ(log.MappingLines(), c.mapping);
        // Containers without packets do not all read back, so the muxer
        // streams are checked in memory; AVI headers also through ffprobe.
        EXPECT_EQ(HeaderText(d.Task, "-show_entries stream=codec_name"), c.probe);
        // Comes after the muxer context was read and before ffprobe opens the file from disk.
        d.Task.CleanUp();  // closes the file
        // The length is checked first because size() - 4 is unsigned: for a shorter name it would
        // wrap round and compare() would throw.
        if (out.size() > 4 && out.compare(out.size() - 4, 4, ".avi") == 0) {
            EXPECT_EQ(Probe(out, "-show_entries stream=codec_name"), c.probe);
        }
    }
}

// Of several pictures an output takes the one the ffmpeg tool takes: the
// largest, the stream marked default counting 5,000,000 pixels more.
TEST_F(TranscodeSetupTest, TheMainPictureWeighsTheDefaultMarkAsFiveMillionPixels)
{
    TempDir dir;
    // Input options for one grey picture: 5 frames per second for 0.2 s is a single frame. The
    // trailing space lets calls be joined, and their order gives the input index that "-map 0 -map
    // 1" uses.
    const auto colour = [](const char* ASize) {
        return std::string("-f lavfi -i color=c=gray:size=") + ASize + ":rate=5:duration=0.2 ";
    };
    // Both dispositions are spelled out, so that neither mark is left to the tool's own choice.
    const std::string secondMarked = "-map 0 -map 1 -c:v mpeg4 -disposition:v:0 0 -disposition:v:1 default";
    // The cases pin the weight of the mark from both sides. The 4K picture must win, so the weight
    // is below 8,294,400 - 57,600 = 8,236,800; the 2560x1920 picture must lose, so it is above
    // 4,915,200 - 57,600 = 4,857,600. The first two cases swap the places of the marked and the
    // large picture, so a choice by position would fail one of them.
    const struct {
        const char* Name;
        std::string Make;
        const char* Mapping;
    } cases[] = {
        // 8,294,400 pixels against 57,600 + 5,000,000
        {"4k-beside-marked.mkv", colour("3840x2160") + colour("320x180") + secondMarked,
         "  Stream #0:0 -> #0:0 (mpeg4 -> mpeg4) (video)"},
        {"marked-before-4k.mkv",
         colour("320x180") + colour("3840x2160") + "-map 0 -map 1 -c:v mpeg4 -disposition:v:0 default -disposition:v:1 0",
         "  Stream #0:1 -> #0:0 (mpeg4 -> mpeg4) (video)"},
        // 4,915,200 pixels against 57,600 + 5,000,000
        {"5mp-beside-marked.mkv", colour("2560x1920") + colour("320x180") + secondMarked,
         "  Stream #0:1 -> #0:0 (mpeg4 -> mpeg4) (video)"},
        // none marked: the largest
        {"unmarked.mkv",
         colour("320x180") + colour("640x360") + "-map 0 -map 1 -c:v mpeg4 -disposition:v:0 0 -disposition:v:1 0",
         "  Stream #0:1 -> #0:0 (mpeg4 -> mpeg4) (video)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = dir.file(c.Name);
        ASSERT_EQ(MakeGeneratedMedia("ffmpeg -v error -nostdin -y " + c.Make, source), 0);
        TLogCapture log;
        TTaskDriver d;
        ASSERT_GE(d.AddInput(source), 0) << d.Task.LastErrMsg() << d.Error;
        // No -map is given, so the set-up itself has to choose between the two video streams.
        ASSERT_EQ(d.SetOutput(dir.file(std::string("out-") + c.Name), "-c:v mpeg4 -frames:v 1"), 0)
            << d.Task.LastErrMsg() << d.Error;
        ASSERT_EQ(d.Run(), "");
        // A vector with one line also demands that the picture not chosen is left out of the
        // output.
        EXPECT_EQ(log.MappingLines(), std::vector<std::string>{c.Mapping});
        d.Task.CleanUp();
    }
}

// Encoder parameters that the per-stream options and the set-up decide.
TEST_F(TranscodeSetupTest, EncoderParameters)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    TempDir dir;
    // The checks run after transcode_init(), with the output streams still in place. Stream 0 is
    // the only one where -an or -vn drops the other kind; the -streamid case keeps both, video
    // first. An ASSERT inside a check leaves that check alone, and the loop goes on.
    struct Case {
        const char* options;
        std::function<void(TCustomFFmpeg&)> check;
    } cases[] = {
        {"-c:v mpeg4 -b:v 200k -s 160x120 -r 10 -an",
         [](TCustomFFmpeg& t) {
             const AVCodecContext* e = t.output_streams[0].enc_ctx;
             EXPECT_EQ(e->width, 160);
             EXPECT_EQ(e->height, 120);
             // The k of an option counts 1000, not 1024: 200k is 200,000 bits per second.
             EXPECT_EQ(e->bit_rate, 200000);
             // Without a time base of its own the encoder takes the inverse of the frame rate: -r
             // 10 gives 1/10.
             EXPECT_EQ(e->time_base.num, 1);
             EXPECT_EQ(e->time_base.den, 10);
             EXPECT_EQ(e->pix_fmt, AV_PIX_FMT_YUV420P);
         }},
        {"-c:v mpeg4 -q:v 4 -an",
         [](TCustomFFmpeg& t) {
             const AVCodecContext* e = t.output_streams[0].enc_ctx;
             EXPECT_TRUE(e->flags & AV_CODEC_FLAG_QSCALE);
             // The quality is kept in lambda units, FF_QP2LAMBDA = 118 to one step of the scale: 4
             // * 118 = 472.
             EXPECT_EQ(e->global_quality, 472);
         }},
        {"-c:v mpeg4 -s 720x576 -aspect 16:9 -an",
         [](TCustomFFmpeg& t) {
             const AVCodecContext* e = t.output_streams[0].enc_ctx;
             // The option gives the shape of the whole picture, while the encoder wants that of
             // one pixel: 16/9 * 576/720 = 9216/6480 = 64/45.
             EXPECT_EQ(e->sample_aspect_ratio.num, 64);
             EXPECT_EQ(e->sample_aspect_ratio.den, 45);
         }},
        {"-c:v mpeg4 -vf crop=100:80 -an",
         [](TCustomFFmpeg& t) {
             const AVCodecContext* e = t.output_streams[0].enc_ctx;
             // No -s is given, so the size comes from the end of the filter chain and not from the
             // input.
             EXPECT_EQ(e->width, 100);
             EXPECT_EQ(e->height, 80);
         }},
        {"-vn -c:a mp2 -ar 44000 -ac 1",
         [](TCustomFFmpeg& t) {
             const AVCodecContext* e = t.output_streams[0].enc_ctx;
             EXPECT_EQ(e->sample_rate, 44100);  // the nearest rate the encoder offers
             EXPECT_EQ(e->ch_layout.nb_channels, 1);
             EXPECT_EQ(e->sample_fmt, AV_SAMPLE_FMT_S16);
         }},
        {"-vn -c:a pcm_s16le -map_channel 0.1.0 -map_channel -1",
         [](TCustomFFmpeg& t) {
             const TOutputStream& o = t.output_streams[0];
             // A channel mapped from -1 is a silent one. It still counts, so one real and one
             // silent channel make a stereo output.
             EXPECT_EQ(o.audio_channels_mapped, 2);
             EXPECT_EQ(o.audio_channels_map[1], -1);
             EXPECT_EQ(o.enc_ctx->ch_layout.nb_channels, 2);
         }},
        {"-c:v mpeg4 -an -force_key_frames 0,1,1.5 -threads 1",
         [](TCustomFFmpeg& t) {
             const TOutputStream& o = t.output_streams[0];
             // Must hold before forced_kf_pts[2] is read, as the array has as many entries as
             // times were given.
             ASSERT_EQ(o.forced_kf_count, 3);
             EXPECT_EQ(o.forced_kf_pts[2], 38);  // 1.5 s at 25 frames per second, rounded
             EXPECT_EQ(o.enc_ctx->thread_count, 1);
         }},
        {"-c:v mpeg4 -an -rc_override 0,10,2/11,20,-50",
         [](TCustomFFmpeg& t) {
             const AVCodecContext* e = t.output_streams[0].enc_ctx;
             // Overrides are parted by "/" and each reads start,end,q. A positive q is a fixed
             // scale (2 in the first); a negative one is a quality factor in percent, so -50
             // leaves qscale at 0 and gives 50/100 = 0.5.
             ASSERT_EQ(e->rc_override_count, 2);
             EXPECT_EQ(e->rc_override[0].qscale, 2);
             EXPECT_EQ(e->rc_override[1].qscale, 0);
             EXPECT_FLOAT_EQ(e->rc_override[1].quality_factor, 0.5f);
         }},
        {"-streamid 0:33 -streamid 1:34 -c:v mpeg2video -c:a mp2",
         [](TCustomFFmpeg& t) {
             // The option reads output stream index:id, and the id has to arrive at the muxer's
             // stream.
             EXPECT_EQ(t.output_streams[0].st->id, 33);
             EXPECT_EQ(t.output_streams[1].st->id, 34);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TTaskDriver d;
        ASSERT_GE(d.AddInput(mp4), 0);
        const std::string out = dir.file("p" + std::to_string(n++) + ".ts");
        ASSERT_EQ(d.SetOutput(out, c.options), 0) << d.Task.LastErrMsg() << d.Error;
        // Stops after the set-up instead of calling Run(), so the encoder contexts can be looked
        // at before any conversion has begun.
        ASSERT_EQ(d.Task.transcode_init(), 0) << d.Task.LastErrMsg();
        c.check(d.Task);
    }
}

// Metadata, chapters and attachments reach the written header.
TEST_F(TranscodeSetupTest, MetadataChaptersAttachments)
{
    const std::string mkv2 = MediaFixture("two_audio.mkv");
    TempDir dir;
    const std::string font = dir.file("font.ttf");
    WriteTextFile(font, "not really a font, but bytes to attach");
    // Each entry of expect and absent is searched for in HeaderText's result. "-metadata title="
    // with no value removes the tag, so there absent names "TAG:title" without a value and catches
    // any title. The language case changes the second audio stream alone: eng stays, spa appears
    // and ger must be gone.
    struct Case {
        const char* options;
        const char* entries;
        std::vector<std::string> expect;  // lines that must appear
        std::vector<std::string> absent;
    } cases[] = {
        {"-map 0:v -c:v mpeg4 -metadata title=Changed", "-show_entries format_tags=title", {"TAG:title=Changed"}, {}},
        {"-map 0:v -c:v mpeg4 -metadata title=", "-show_entries format_tags=title", {}, {"TAG:title"}},
        {"-map 0:v -map 0:a -c copy -metadata:s:a:1 language=spa", "-show_entries stream_tags=language",
         {"TAG:language=eng", "TAG:language=spa"}, {"TAG:language=ger"}},
        {"-map 0:v -c:v mpeg4", "-show_chapters", {"TAG:title=One", "TAG:title=Two"}, {}},
        {"-map 0:v -c:v mpeg4 -map_chapters -1", "-show_chapters", {}, {"TAG:title=One"}},
        {"-map 0:v -c:v mpeg4 -map_metadata -1", "-show_entries format_tags=title", {}, {"TAG:title=Fixture"}},
        {"-map 0:v -c:v mpeg4 -attach @FONT@", "-show_entries stream=codec_type:stream_tags=filename",
         {"codec_type=attachment", "TAG:filename=font.ttf"}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string options = c.options;
        // The font's path is known only at run time, so the table holds a mark in its place; 6 is
        // the length of "@FONT@".
        if (size_t at = options.find("@FONT@"); at != std::string::npos)
            options.replace(at, 6, font);
        TLogCapture log;
        TTaskDriver d;
        ASSERT_GE(d.AddInput(mkv2), 0);
        const std::string out = dir.file("m" + std::to_string(n++) + ".mkv");
        ASSERT_EQ(d.SetOutput(out, options), 0) << d.Task.LastErrMsg() << d.Error;
        ASSERT_EQ(d.Run(), "");
        const std::string probe = HeaderText(d.Task, c.entries);
        for (const std::string& e : c.expect)
            EXPECT_NE(probe.find(e), std::string::npos) << e << " in\n" << probe;
        for (const std::string& e : c.absent)
            EXPECT_EQ(probe.find(e), std::string::npos) << e << " in\n" << probe;
        if (options.find("-attach") != std::string::npos) {
            // The one mapped stream, the video, is #0:0, and the attachment is numbered after it.
            EXPECT_TRUE(log.Has("  File " + font + " -> Stream #0:1"));
        }
    }
}

// Bad options and impossible outputs: the texts, and nothing left behind.
TEST_F(TranscodeSetupTest, OutputErrorsLeaveNothingBehind)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    TempDir dir;
    // error may be just a part of the text. In the matrix case the coefficients count from 0: 64
    // are needed, and after the third value, coefficient 2, no comma follows.
    struct Case {
        const char* options;
        const char* file;  // "" for a fresh name in the folder
        std::string error;  // LastErrMsg or the exception's text
    } cases[] = {
        {"-c:v nosuchcodec", "", "Unknown encoder 'nosuchcodec'"},
        {"-c:a libx264", "", "Invalid encoder type 'libx264'"},
        {"-map 5", "", "Invalid input file index: 5."},
        {"-map 0:7", "", "Stream map \"0:7\" matches no streams."},
        {"-metadata:p:0 x=y", "", "Invalid metadata specifier p:0."},
        {"-metadata:s:9 x=y", "", "Invalid stream index 9 in metadata specifier."},
        {"-metadata novalue", "", "No \"=\" character in metadata string novalue."},
        {"-map_metadata 3", "", "Invalid input file index 3 while processing metadata maps"},
        {"-map_chapters 4", "", "Invalid input file index 4 in chapter mapping."},
        {"-attach /nonexistent/font.ttf", "", "Could not open attachment file /nonexistent/font.ttf."},
        {"-r nonsense", "", "Invalid framerate value: nonsense"},
        {"-s 12", "", "Invalid frame size: 12."},
        {"-aspect 4:0", "", "Incorrect aspect ratio specification."},
        {"-pix_fmt nopix", "", "Unknown pixel format requested: nopix."},
        {"-sample_fmt nofmt", "", "Invalid sample format \"nofmt\""},
        {"-bsf:v nobsf", "", "Unknown bitstream filter \"nobsf\""},
        {"-q 266666666666666", "", "Invalid qscale value: 2.66667e+14"},
        {"-intra_matrix 1,2,3", "", "Syntax error in matrix \"1,2,3\" at coeff 2"},
        {"-rc_override 1,2", "", "error parsing rc_override"},
        {"-f ffm", "", "Feed outputs (ffm) are not supported"},
        {"-f nosuchformat", "", "Invalid argument"},
        {"", "/nonexistent-folder/out.mkv", "No such file or directory"},
        {"-streamid 1024:5", "", "The value for \"streamid\" was \"1024\" which is not within 0 - 1023"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TTaskDriver d;
        ASSERT_GE(d.AddInput(mp4), 0);
        const std::string out = *c.file ? std::string(c.file) : dir.file("e" + std::to_string(n++) + ".mkv");
        const int r = d.SetOutput(out, c.options);
        EXPECT_LT(r, 0);
        // A failure arrives by one of two ways: as an exception, whose text the driver keeps in
        // Error, or as a negative code with the text in the task. Error is looked at first.
        const std::string text = d.Error.empty() ? d.Task.LastErrMsg() : d.Error;
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        EXPECT_FALSE(FileExists(out));
        // Files and streams are counted apart, and an output may fail after some of its streams
        // were made, so both counts must be back at 0.
        EXPECT_EQ(d.Task.nb_output_files(), 0);
        EXPECT_EQ(d.Task.nb_output_streams(), 0);
    }
}

// An output must not destroy an input or, with -n, an existing file; a
// failing set-up leaves an existing file as it was.
TEST_F(TranscodeSetupTest, ExistingFilesAreKept)
{
    TempDir dir;
    const std::string input = dir.file("in.mp4");
    // The test works on a copy, because a failure here could overwrite the input, and other tests
    // use the same fixture.
    ASSERT_EQ(RunCommand("cp '" + MediaFixture("h264_aac.mp4") + "' '" + input + "'"), 0);
    struct stat before {};
    ASSERT_EQ(::stat(input.c_str(), &before), 0);
    const std::string existing = dir.file("existing.mkv");
    WriteTextFile(existing, "keep me");
    // The first output is the input itself, and the second is refused because of -n. In the third
    // the refusal comes from the bad stream index, not from the file being there, and the file
    // must still be untouched.
    struct Case {
        std::string file, options, error;
    } cases[] = {
        {input, "-c copy", "is the same as input file #0."},
        {existing, "-n -c copy", "already exists."},
        {existing, "-metadata:s:9 a=b", "Invalid stream index 9 in metadata specifier."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TTaskDriver d;
        ASSERT_GE(d.AddInput(input), 0);
        EXPECT_LT(d.SetOutput(c.file, c.options), 0);
        EXPECT_NE(d.Task.LastErrMsg().find(c.error), std::string::npos) << d.Task.LastErrMsg();
    }
    struct stat after {};
    // Looked at once all the cases are over, so damage by any of them shows. A file opened for
    // writing and cut short would have another size.
    ASSERT_EQ(::stat(input.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(ReadTextFile(existing), "keep me");
}

// A transcode set-up that fails removes the file the task created.
TEST_F(TranscodeSetupTest, FailedTranscodeSetUp)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    TempDir dir;
    // fatal is looked for in the driver's error if SetOutput already refuses the options,
    // otherwise in the task's fatal message.
    struct Case {
        const char* options;
        std::string fatal;
        // True for the encoder that does not open: that failure still leaves mapping lines in the
        // log, while the other cases must log none.
        bool mappingLogged;
    } cases[] = {
        {"-c:a copy -vol 512 -vn", "-acodec copy and -vol are incompatible (frames are not decoded)", false},
        {"-c:v mpeg4 -vf nativeeq=1:2:3:4 -an", "Error opening filters: Filter \"nativeeq\" is not available", false},
        {"-c:v mpeg4 -vf nosuchfilter -an", "Error opening filters: Invalid argument", false},
        {"-c:v mpeg4 -an -nosuchcodecoption 1", "Unrecognized option \"nosuchcodecoption\"", false},
        {"-c:v mpeg4 -an -b:v 1 -bufsize 1 -maxrate 1 -minrate 2", "Error while opening encoder for output stream #0:0 (video)",
         true},
        {"-c:v mpeg4 -an -pass 2 -passlogfile @DIR@/missing", "Error reading log file", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The plug-in is there once a test before this one in the same
        // process loaded the engine's plug-ins.
        if (std::string(c.options).find("nativeeq") != std::string::npos && FindEngineComponent(ekFilter, "nativeeq"))
            continue;
        std::string options = c.options;
        // The mark becomes this test's folder, where nothing named "missing" was written, so the
        // second pass finds no log to read. 5 is the length of "@DIR@".
        if (size_t at = options.find("@DIR@"); at != std::string::npos)
            options.replace(at, 5, dir.path());
        TLogCapture log;
        TTaskDriver d;
        ASSERT_GE(d.AddInput(mp4), 0);
        const std::string out = dir.file("f" + std::to_string(n++) + ".mkv");
        const int r = d.SetOutput(out, options);
        if (r < 0) {
            // Option errors stop before the set-up.
            EXPECT_NE(d.Error.find(c.fatal), std::string::npos) << d.Error;
            EXPECT_FALSE(FileExists(out));
            continue;
        }
        // SetOutput has already created the file. Without this check its absence at the end could
        // also mean that it was never there.
        EXPECT_TRUE(FileExists(out));
        // With false the conversion runs in this thread, so its outcome can be checked as soon as
        // the call returns. The failure does not come out as an exception here but is kept in the
        // task.
        d.Task.StartConvert(false);
        EXPECT_TRUE(d.Task.Terminated());
        EXPECT_TRUE(d.Task.FatalException());
        EXPECT_NE(d.Task.FatalMessage().find(c.fatal), std::string::npos) << d.Task.FatalMessage();
        EXPECT_EQ(!log.MappingLines().empty(), c.mappingLogged);
        EXPECT_FALSE(FileExists(out));
    }
}

// Bad and unavailable inputs: a negative code and the text, no record.
TEST_F(TranscodeSetupTest, InputErrors)
{
    TempDir dir;
    const std::string garbage = dir.file("garbage.mp4");
    // A file that opens but matches no known format, so this case fails while the content is
    // probed, unlike missing.mp4, which fails at the opening.
    WriteTextFile(garbage, std::string(4096, 'x'));
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    // The two decoder cases differ: nosuchdecoder does not exist, while aac exists but is an audio
    // decoder asked for by -c:v. The last case gives a sample rate, an option for raw audio inputs
    // that the MP4 demuxer does not know.
    struct Case {
        std::string file, options, error;
    } cases[] = {
        {dir.file("missing.mp4"), "", "No such file or directory"},
        {garbage, "", "Invalid data found when processing input"},
        {mp4, "-f nosuchformat", "Unknown input format: \"nosuchformat\""},
        {"", "-f screencapture", "Input device \"screencapture\" is not available"},
        {mp4, "-vcodec nosuchdecoder", "Unknown decoder 'nosuchdecoder'"},
        {mp4, "-c:v aac", "Invalid decoder type 'aac'"},
        {mp4, "-ar 44100", "Option sample_rate not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.options);
        if (c.options == "-f screencapture" && FindEngineComponent(ekInputFormat, "screencapture"))
            continue;  // registered by a test before this one in the same process
        TTaskDriver d;
        EXPECT_LT(d.AddInput(c.file, c.options), 0);
        const std::string text = d.Error.empty() ? d.Task.LastErrMsg() : d.Error;
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        // An input can fail after it was opened, as with a wrong decoder, and even then no file or
        // stream record may stay behind.
        EXPECT_EQ(d.Task.nb_input_files(), 0);
        EXPECT_EQ(d.Task.nb_input_streams(), 0);
    }
}

// Input records: start offsets, discarding and the probed streams.
TEST_F(TranscodeSetupTest, InputRecords)
{
    const std::string mkv2 = MediaFixture("two_audio.mkv");
    TTaskDriver d;
    // AddInput answers with the index of the new input, so the first gives 0 and the second 1.
    ASSERT_EQ(d.AddInput(mkv2, "-ss 0.5 -vn"), 0) << d.Task.LastErrMsg();
    ASSERT_EQ(d.AddInput(MediaFixture("h264_aac.mp4")), 1);
    // All inputs share one list of streams: 4 from the first file and 2 from the second.
    ASSERT_EQ(d.Task.nb_input_streams(), 6);
    const TInputFile& f0 = d.Task.input_files[0];
    EXPECT_EQ(f0.nb_streams, 4);
    EXPECT_EQ(f0.ist_index, 0);
    // In microseconds: the 0.5 s of -ss plus the file's own start time, negated, so that the
    // wanted moment lands on zero. A file that starts at 0 gives -500,000.
    EXPECT_EQ(f0.ts_offset, -500000 - f0.ctx->start_time);
    // ist_index is the place of a file's first stream in the shared list, so the second file
    // begins after the 4 streams of the first.
    EXPECT_EQ(d.Task.input_files[1].ist_index, 4);
    EXPECT_EQ(d.Task.input_streams[0].st->discard, AVDISCARD_ALL);  // -vn
    EXPECT_NE(d.Task.input_streams[1].st->discard, AVDISCARD_ALL);
    EXPECT_EQ(d.Task.input_streams[4].st->discard, AVDISCARD_DEFAULT);  // options end with their input
    for (const TInputStream& ist : d.Task.input_streams) {
        // This flag is the record's own, apart from the demuxer's st->discard above. No output has
        // been set, so no stream is in use and the flag is still 1 for all of them, even those the
        // demuxer would deliver.
        EXPECT_EQ(ist.discard, 1);
        ASSERT_NE(ist.dec_ctx, nullptr);
    }
    // Index 3 is the last stream of the first input, a subtitle, which shows that streams other
    // than picture and sound get a decoder too.
    EXPECT_STREQ(d.Task.input_streams[3].avdec->name, "srt");
}

}  // namespace
