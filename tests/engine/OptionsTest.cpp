// The transcoder's option table: option texts against the records they
// produce, their error texts, presets texts and preset files, stream maps.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "OptionsTestSupport.h"
#include "engine/common/FFLog.h"
#include "engine/transcode/FFmpegOptions.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

namespace {

using TCheck = std::function<void(TTestTask&)>;

// Saves the library's log level around each test. The -loglevel and -v options change a level that
// outlives the task, so without this one test would affect the next.
class OptionsTest : public LibrariesTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the ff:: call on the next line needs the libraries it
        // sets up.
        LibrariesTest::SetUp();
        keepLevel = ff::av_log_get_level();
    }
    void TearDown() override
    {
        // Restores the level while the libraries can still be called, hence before the base class
        // tears down.
        ff::av_log_set_level(keepLevel);
        LibrariesTest::TearDown();
    }
    int keepLevel = 0;
};

// Guards the table against duplicate and lost rows. Names are compared exactly, so two that differ
// in case count as two rows.
TEST_F(OptionsTest, TheTableHoldsEveryRowOnce)
{
    TTestTask task;
    int rows = 0;
    std::set<std::string> names;
    // The table ends with a row whose name is null. The insert fails on a name already seen, and
    // the message then shows which one.
    for (const TOptionDef* po = task.Options(); po->name; ++po, ++rows)
        EXPECT_TRUE(names.insert(po->name).second) << po->name;
    // Adding or removing an option means changing this number too.
    EXPECT_EQ(rows, 141);
    // Spot checks that the count alone would miss, such as a row replaced by another. Names are
    // stored without the leading dash, so "-help" here is a row whose own name starts with one.
    for (const char* name :
         {"default", "Join", "VideoHookBitsPixel", "map_channel", "t_microsecond", "-help", "?", "auto_unmapped"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

// Parses one text per row and looks at the records it leaves. Options that can differ per stream
// become lists of specifier and value in optctx, while task-wide ones land in the F fields of the
// task.
TEST_F(OptionsTest, TextsFillTheContextAndTheTask)
{
    struct Case {
        const char* text;
        // Runs after the text has been parsed without an error and sees the same task.
        TCheck check;
    } cases[] = {
        {"", [](TTestTask& t) { EXPECT_EQ(t.optctx.nb_codec_names, 0); }},
        {" -Join ", [](TTestTask& t) { EXPECT_EQ(t.optctx.nb_codec_names, 0); }},
        {"-AudioHook -VideoInputHook -VideoOutputHook -FrameInputHook -FrameOutputHook",
         [](TTestTask& t) { EXPECT_EQ(t.optctx.recording_time, INT64_MAX); }},
        {"-b:v 500k -b:a 128k",
         [](TTestTask& t) {
             // Codec options keep the text as given. "500k" is not turned into a number here.
             EXPECT_EQ(t.CodecOpt("b:v"), "500k");
             EXPECT_EQ(t.CodecOpt("b:a"), "128k");
         }},
        {"-b 800k", [](TTestTask& t) { EXPECT_EQ(t.CodecOpt("b:v"), "800k"); }},
        {"-c:a:1 mp2 -codec copy",
         [](TTestTask& t) {
             // SpecifierTexts writes each entry as "specifier=value". The specifier is what
             // follows the first colon of the option, so "-c:a:1 mp2" gives "a:1=mp2", and an
             // option without one gives "=copy".
             EXPECT_EQ(SpecifierTexts(t.optctx.codec_names, t.optctx.nb_codec_names),
                       (std::vector<std::string>{"a:1=mp2", "=copy"}));
         }},
        {"-acodec aac -vcodec libx264 -scodec mov_text -dcodec copy",
         [](TTestTask& t) {
             // These four switches write to two places: the name field on the task and an entry in
             // codec_names with the matching one-letter specifier.
             EXPECT_STREQ(t.Faudio_codec_name, "aac");
             EXPECT_STREQ(t.Fvideo_codec_name, "libx264");
             EXPECT_STREQ(t.Fsubtitle_codec_name, "mov_text");
             EXPECT_EQ(SpecifierTexts(t.optctx.codec_names, t.optctx.nb_codec_names),
                       (std::vector<std::string>{"a=aac", "v=libx264", "s=mov_text", "d=copy"}));
         }},
        {"-vcodec",  // an argument-taking option standing last gets the empty text
         [](TTestTask& t) {
             EXPECT_STREQ(t.Fvideo_codec_name, "");
             EXPECT_EQ(SpecifierTexts(t.optctx.codec_names, t.optctx.nb_codec_names), (std::vector<std::string>{"v="}));
         }},
        {"-shortest -noshortest", [](TTestTask& t) { EXPECT_EQ(t.Fopt_shortest, 0); }},
        {"-shortest -y -n -copyts -re -vn -an -sn -dn",
         [](TTestTask& t) {
             EXPECT_EQ(t.Fopt_shortest, 1);
             EXPECT_EQ(t.Ffile_overwrite, 1);
             EXPECT_EQ(t.Fno_file_overwrite, 1);
             EXPECT_EQ(t.Fcopy_ts, 1);
             EXPECT_EQ(t.optctx.rate_emu, 1);
             // Adding the four flags checks them in one go, since the sum of 4 needs a 1 from
             // each.
             EXPECT_EQ(t.optctx.video_disable + t.optctx.audio_disable + t.optctx.subtitle_disable +
                           t.optctx.data_disable,
                       4);
         }},
        {"-t 30 -ss 10 -itsoffset -1.5 -fs 1000000",
         [](TTestTask& t) {
             // Times given in seconds are stored in microseconds, so 30 becomes 30000000 and the
             // negative offset -1.5 becomes -1500000.
             EXPECT_EQ(t.optctx.recording_time, 30000000);
             EXPECT_EQ(t.optctx.start_time, 10000000);
             EXPECT_EQ(t.optctx.input_ts_offset, -1500000);
             EXPECT_EQ(t.optctx.limit_filesize, 1000000);
         }},
        {"-t_microsecond 1000000 -ss_microsecond 5 -itsoffset_microsecond -7",
         [](TTestTask& t) {
             // The _microsecond variants take the number unscaled and write to the same fields as
             // the options in seconds.
             EXPECT_EQ(t.optctx.recording_time, 1000000);
             EXPECT_EQ(t.optctx.start_time, 5);
             EXPECT_EQ(t.optctx.input_ts_offset, -7);
         }},
        {"-t 10.5", [](TTestTask& t) { EXPECT_EQ(t.optctx.recording_time, 10500000); }},
        {"-vtag XVID -atag mp4a -stag tx3g",
         [](TTestTask& t) {
             // The short forms are shorthands for one list: -vtag adds an entry with specifier
             // "v", -atag one with "a" and -stag one with "s".
             EXPECT_EQ(SpecifierTexts(t.optctx.codec_tags, t.optctx.nb_codec_tags),
                       (std::vector<std::string>{"v=XVID", "a=mp4a", "s=tx3g"}));
         }},
        {"-vbsf h264_mp4toannexb -absf aac_adtstoasc -bsf:v:0 null",
         [](TTestTask& t) {
             // Short forms and the full -bsf:v:0 share one list, in the order they were given.
             EXPECT_EQ(SpecifierTexts(t.optctx.bitstream_filters, t.optctx.nb_bitstream_filters),
                       (std::vector<std::string>{"v=h264_mp4toannexb", "a=aac_adtstoasc", "v:0=null"}));
         }},
        {"-vframes 10 -aframes 20 -dframes 30 -frames:s 40",
         [](TTestTask& t) {
             // An assertion rather than an expectation, because the lines below index into the
             // array and must not run if it is shorter.
             ASSERT_EQ(t.optctx.nb_max_frames, 4);
             EXPECT_STREQ(t.optctx.max_frames[0].specifier, "v");
             EXPECT_EQ(t.optctx.max_frames[0].u.i64, 10);
             EXPECT_STREQ(t.optctx.max_frames[2].specifier, "d");
             EXPECT_EQ(t.optctx.max_frames[3].u.i64, 40);
         }},
        {"-q:v 3 -aq 4 -qscale:v:0 5",
         [](TTestTask& t) {
             ASSERT_EQ(t.optctx.nb_qscale, 3);
             EXPECT_STREQ(t.optctx.qscale[1].specifier, "a");
             // The value sits in the union member that fits the option: dbl for qscale, i64 for
             // max_frames, i for integers and str for texts. Reading another member would give
             // nonsense.
             EXPECT_DOUBLE_EQ(t.optctx.qscale[1].u.dbl, 4.0);
             EXPECT_DOUBLE_EQ(t.optctx.qscale[2].u.dbl, 5.0);
         }},
        {"-vf \"crop=100:50:10:10, scale=320:240\" -filter:a:0 volume=2",
         [](TTestTask& t) {
             // The quotes make the filter chain a single argument and are removed. The spaces and
             // commas inside stay as they were written.
             EXPECT_EQ(SpecifierTexts(t.optctx.filters, t.optctx.nb_filters),
                       (std::vector<std::string>{"v=crop=100:50:10:10, scale=320:240", "a:0=volume=2"}));
         }},
        {"-r 25 -s 640x480 -aspect 16:9 -pix_fmt yuv420p -top 1 -force_fps -copyinkf",
         [](TTestTask& t) {
             EXPECT_EQ(SpecifierTexts(t.optctx.frame_rates, t.optctx.nb_frame_rates), (std::vector<std::string>{"=25"}));
             EXPECT_STREQ(t.optctx.frame_sizes[0].u.str, "640x480");
             EXPECT_STREQ(t.optctx.frame_aspect_ratios[0].u.str, "16:9");
             EXPECT_STREQ(t.optctx.frame_pix_fmts[0].u.str, "yuv420p");
             EXPECT_EQ(t.optctx.top_field_first[0].u.i, 1);
             // A flag that takes no argument still gets a list entry, with the value 1.
             EXPECT_EQ(t.optctx.force_fps[0].u.i, 1);
             EXPECT_EQ(t.optctx.copy_initial_nonkeyframes[0].u.i, 1);
         }},
        {"-ar 44100 -ac:a:1 6 -rmvol 1.5 -sample_fmt s16 -vol 512",
         [](TTestTask& t) {
             EXPECT_EQ(t.optctx.audio_sample_rate[0].u.i, 44100);
             EXPECT_STREQ(t.optctx.audio_channels[0].specifier, "a:1");
             EXPECT_EQ(t.optctx.audio_channels[0].u.i, 6);
             EXPECT_FLOAT_EQ(t.optctx.rematrix_volume[0].u.f, 1.5f);
             EXPECT_STREQ(t.optctx.sample_fmts[0].u.str, "s16");
             // Unlike its neighbours, -vol is kept on the task and has no stream specifier.
             EXPECT_EQ(t.Faudio_volume, 512);
         }},
        {"-metadata title=X -metadata:s:a:0 language=eng",
         [](TTestTask& t) {
             // The first "=" in each text comes from SpecifierTexts, the second belongs to the
             // metadata itself: an empty specifier with "title=X" reads "=title=X".
             EXPECT_EQ(SpecifierTexts(t.optctx.metadata, t.optctx.nb_metadata),
                       (std::vector<std::string>{"=title=X", "s:a:0=language=eng"}));
         }},
        {"-f mp4 -f matroska", [](TTestTask& t) { EXPECT_STREQ(t.optctx.format, "matroska"); }},
        {"-pass 3 -passlogfile /tmp/stats",
         [](TTestTask& t) {
             EXPECT_EQ(t.Fdo_pass, 3);
             EXPECT_STREQ(t.Fpass_logfilename_prefix, "/tmp/stats");
         }},
        {"-vsync 1 -async 2 -adrift_threshold 0.5 -copytb 0 -dts_delta_threshold 3 -loop_output 2 -dc 9 -vdt 4",
         [](TTestTask& t) {
             EXPECT_EQ(t.Fvideo_sync_method, 1);
             EXPECT_EQ(t.Faudio_sync_method, 2);
             EXPECT_FLOAT_EQ(t.Faudio_drift_threshold, 0.5f);
             EXPECT_EQ(t.Fcopy_tb, 0);
             EXPECT_FLOAT_EQ(t.Fdts_delta_threshold, 3.0f);
             EXPECT_EQ(t.Floop_output, 2);
             EXPECT_EQ(t.Fintra_dc_precision, 9);
             EXPECT_EQ(t.Fvideo_discard, 4);
         }},
        {"-muxdelay 0.1 -muxpreload 0.5 -map_chapters 1",
         [](TTestTask& t) {
             EXPECT_FLOAT_EQ(t.optctx.mux_max_delay, 0.1f);
             EXPECT_FLOAT_EQ(t.optctx.mux_preload, 0.5f);
             EXPECT_EQ(t.optctx.chapters_input_file, 1);
         }},
        {"-streamid 0:33 -streamid 3:7 -streamid 1:0x10",
         [](TTestTask& t) {
             // The array is indexed by stream and grows to the highest index given, so index 3
             // makes four entries. Index 2 was not mentioned and holds 0. The order of the options
             // does not matter, and 0x10 is read as hexadecimal 16.
             ASSERT_EQ(t.optctx.nb_streamid_map, 4);
             EXPECT_EQ(t.optctx.streamid_map[0], 33);
             EXPECT_EQ(t.optctx.streamid_map[1], 16);
             EXPECT_EQ(t.optctx.streamid_map[2], 0);
             EXPECT_EQ(t.optctx.streamid_map[3], 7);
         }},
        {"-attach a.ttf -attach \"b c.ttf\"",
         [](TTestTask& t) {
             ASSERT_EQ(t.optctx.nb_attachments, 2);
             EXPECT_STREQ(t.optctx.attachments[1], "b c.ttf");
         }},
        {"-map_metadata:s:1 0:c:2 -map_meta_data 1",
         [](TTestTask& t) {
             ASSERT_EQ(t.optctx.nb_meta_data_maps, 2);
             // Entry 0 of m comes from the option's own specifier, here "s:1", and entry 1 from
             // the argument, here file 0 with "c:2".
             const TMetadataMap* m = t.optctx.meta_data_maps[0].m;
             EXPECT_EQ(m[0].type_, 's');
             EXPECT_EQ(m[0].index, 1);
             EXPECT_EQ(m[1].file_idx, 0);
             EXPECT_EQ(m[1].type_, 'c');
             EXPECT_EQ(m[1].index, 2);
             EXPECT_EQ(t.optctx.meta_data_maps[1].m[1].file_idx, 1);
             // An argument with a file index alone falls back to type 'g'.
             EXPECT_EQ(t.optctx.meta_data_maps[1].m[1].type_, 'g');
             // The two maps name the types s, c and g between them, and the sum of 3 shows that
             // the three flags were raised.
             EXPECT_EQ(t.optctx.metadata_streams_manual + t.optctx.metadata_chapters_manual +
                           t.optctx.metadata_global_manual,
                       3);
         }},
        {"-timestamp \"2024-01-02 03:04:05\"",
         [](TTestTask& t) {
             ASSERT_EQ(t.optctx.nb_metadata, 1);
             EXPECT_STREQ(t.optctx.metadata[0].specifier, "");
             // Compares a prefix that stops before the last digit of the day, so a result that
             // falls on January 1 or 3 through a change of time zone passes as well.
             EXPECT_EQ(std::string(t.optctx.metadata[0].u.str).rfind("creation_time=2024-01-0", 0), 0u);
         }},
        {"-vstats_file v.log", [](TTestTask& t) { EXPECT_STREQ(t.Fvstats_filename, "v.log"); }},
        {"-vstats",
         [](TTestTask& t) {
             ASSERT_NE(t.Fvstats_filename, nullptr);
             // The generated name holds the time of day, so its length is checked instead of its
             // text: 7 characters of prefix, 6 digits and 4 of extension make 17.
             EXPECT_EQ(std::strlen(t.Fvstats_filename), std::strlen("vstats_hhnnss.log"));
         }},
        {"-formats -version -L", [](TTestTask& t) { EXPECT_EQ(t.optctx.nb_codec_names, 0); }},
        {"-g 12 -crf 23 -muxrate 10080000 -sws_flags bilinear",
         [](TTestTask& t) {
             // An option that the table does not know is offered to the libraries. Here g and crf
             // end up among the codec options and muxrate among the format options.
             EXPECT_EQ(t.CodecOpt("g"), "12");
             EXPECT_EQ(t.CodecOpt("crf"), "23");
             EXPECT_EQ(t.FormatOpt("muxrate"), "10080000");
         }},
        {"-loglevel debug", [](TTestTask&) { EXPECT_EQ(ff::av_log_get_level(), 48); }},
        {"-loglevel 48", [](TTestTask&) { EXPECT_EQ(ff::av_log_get_level(), 48); }},
        {"-t 1 -v 16", [](TTestTask&) { EXPECT_EQ(ff::av_log_get_level(), 16); }},
        {"-vhook \"hook.so|-a|b c\" -VideoHookBitsPixel 32",
         [](TTestTask& t) {
             ASSERT_EQ(t.Hooks.size(), 1u);
             // With "|" as the separator an argument may contain spaces, as "b c" does. Without
             // one the text is split at spaces, and the double space in the next row does not
             // produce an empty argument.
             EXPECT_EQ(t.Hooks[0], (std::vector<std::string>{"hook.so", "-a", "b c"}));
             EXPECT_TRUE(t.Fusing_vhook);
             // The hook and its pixel depth come from two separate options.
             EXPECT_EQ(t.BitsPixel, 32);
         }},
        {"-vhook \"hook.so -x  1\"",
         [](TTestTask& t) { EXPECT_EQ(t.Hooks.at(0), (std::vector<std::string>{"hook.so", "-x", "1"})); }},
    };
    for (const Case& c : cases) {
        // A new task per row lets the checks count entries from zero. The log level is not part of
        // the task and carries over to the following rows until TearDown.
        TTestTask task;
        EXPECT_EQ(task.Parse(c.text), "") << c.text;
        c.check(task);
        // An ASSERT inside a check leaves just that lambda, so the loop looks for failures itself.
        // It stops at the first one because HasFailure stays true and would blame the rows after
        // it too.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "in: " << c.text;
            return;
        }
    }
}

// Messages are built in layers: the cause comes first, then a line naming the option and its
// value, joined by a CRLF. The "no" prefix works for switches, which is why "-nor" is unknown
// although -r exists.
TEST_F(OptionsTest, BadTextsFailWithTheirMessages)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"-nor 5", "Unrecognized option \"nor\""},
        {"-noxyz", "Unrecognized option \"noxyz\""},
        {"-xyzzy 5", "Unrecognized option \"xyzzy\"\r\nFailed to set value \"5\" for option \"xyzzy\""},
        {"stray", "Failed to parse options on stray"},
        {"-pre name", "options \"pre\" not supported\r\nFailed to set value \"name\" for option \"pre\""},
        {"-i in.avi", "options \"i\" not supported\r\nFailed to set value \"in.avi\" for option \"i\""},
        {"-benchmark", "options \"benchmark\" not supported\r\nFailed to set value \"\" for option \"benchmark\""},
        {"-croptop 10",
         "Option \"croptop\" has been removed, use the crop filter instead\r\n"
         "Failed to set value \"10\" for option \"croptop\""},
        {"-padcolor 000000",
         "Option \"padcolor\" has been removed, use the pad filter instead\r\n"
         "Failed to set value \"000000\" for option \"padcolor\""},
        {"-pass 4",
         "The value for \"pass\" was \"4\" which is not within 1 - 3\r\nFailed to set value \"4\" for option \"pass\""},
        {"-pass x", "'x' is not a valid integer value\r\nFailed to set value \"x\" for option \"pass\""},
        {"-loglevel loud",
         "Invalid loglevel \"loud\". Possible levels are numbers or:\r\n\"quiet\"\r\n\"panic\"\r\n\"fatal\"\r\n"
         "\"error\"\r\n\"warning\"\r\n\"info\"\r\n\"verbose\"\r\n\"debug\"\r\n\r\n"
         "Failed to set value \"loud\" for option \"loglevel\""},
        {"-streamid 1024:5",
         "The value for \"streamid\" was \"1024\" which is not within 0 - 1023\r\n"
         "Failed to set value \"1024:5\" for option \"streamid\""},
        {"-streamid 2:-1",
         "The value for \"streamid\" was \"-1\" which is not within 0 - 2147483647\r\n"
         "Failed to set value \"2:-1\" for option \"streamid\""},
        {"-streamid 5",
         "Invalid value \"5\" for option \"streamid\", required syntax is \"index:value\"\r\n"
         "Failed to set value \"5\" for option \"streamid\""},
        {"-map_metadata 0:x", "Invalid metadata type x.\r\nFailed to set value \"0:x\" for option \"map_metadata\""},
        {"-sws_flags nonsense",
         "Error setting option \"sws_flags\"\r\nFailed to set value \"nonsense\" for option \"sws_flags\""},
        {"-target pal-VCD", "Unknown target: VCD\r\nFailed to set value \"pal-VCD\" for option \"target\""},
        {"-VideoHookBitsPixel 12",
         "Invalid BitsPixel 12\r\nFailed to set value \"12\" for option \"VideoHookBitsPixel\""},
        {"-vhook missing.so", "Failed to add video hook function: missing.so"},
        // Value parsers raise their own texts unchanged.
        {"-ar x", "Expected integer for ar but found x"},
        {"-fs 1.5", "Expected int64 for fs but found 1.5"},
        {"-rmvol x", "Expected float for rmvol but found x"},
        {"-q:v x", "Expected double for q:v but found x"},
        {"-t abc", "Invalid duration specification for t: abc"},
        {"-timestamp never", "Invalid date specification for timestamp: never"},
    };
    for (const Case& c : cases) {
        TTestTask task;
        // Parse hands back the error text, or an empty one on success, so a row that is wrongly
        // accepted fails here as well.
        EXPECT_EQ(task.Parse(c.text), c.error) << c.text;
    }
}

// Looks at the exception types that Parse hides behind its text, and at the copy of the error that
// the task keeps for its caller.
TEST_F(OptionsTest, FatalErrorsAreFFmpegExceptionsWithLastErrMsg)
{
    TTestTask task;
    try {
        // The valid -f in front shows that the failure of a later option ends the call.
        task.ParseOptions("-f avi -pass 9");
        ADD_FAILURE();
    } catch (const FFmpegException& e) {
        EXPECT_EQ(task.LastErrMsg(), e.Message());
    }
    // A value that does not read as its option's kind is refused, with the
    // option and the value named, in either halting mode.
    for (const bool halt : {true, false}) {
        // Adds the halting mode to the failure output, as the two passes are otherwise alike.
        SCOPED_TRACE(halt);
        TTestTask other;
        other.HaltOnInvalidOption = halt;
        // HaltOnInvalidOption makes no difference here: a value of the wrong kind throws in both
        // modes, unlike the out-of-range -pass in the next test, which is passed over when not
        // halting.
        EXPECT_THROW(other.ParseOptions("-ar x"), FFmpegRefusal);
        EXPECT_EQ(other.LastErrMsg(), "Expected integer for ar but found x");
        // The kind lets a caller tell a refused value from other failures without reading the
        // message.
        EXPECT_EQ(other.LastErrKind(), TFailureKind::Refusal);
    }
}

// Mixes an unknown switch, an out-of-range value, a removed option and a stray word with good
// options, and expects the good ones to take effect wherever they stand.
TEST_F(OptionsTest, NonHaltingModeLogsAndGoesOn)
{
    TTestTask task;
    task.HaltOnInvalidOption = false;
    EXPECT_EQ(task.Parse("-noxyz 3 -pass 9 -croptop 1 -f mp4 stray -t 2"), "");
    EXPECT_STREQ(task.optctx.format, "mp4");
    // The -t comes after the stray word, so this shows that parsing went on to the end of the
    // text.
    EXPECT_EQ(task.optctx.recording_time, 2000000);
    // The refused value 9 leaves the field at 0 instead of being stored.
    EXPECT_EQ(task.Fdo_pass, 0);
}

// Fills many kinds of record first, lists, maps and library options among them, so that the reset
// has something to clear in each.
TEST_F(OptionsTest, ResetKeepsOnlyTheInputsDuration)
{
    TTestTask task;
    ASSERT_EQ(task.Parse("-t 30 -f avi -c copy -map_metadata 0 -streamid 0:1 -attach x -b:v 1k -muxdelay 2"), "");
    // With true the recording time survives the reset. With false, further down, it returns to
    // INT64_MAX, which is the value when no limit is set.
    task.ResetOptionsContext(task.optctx, true);
    EXPECT_EQ(task.optctx.recording_time, 30000000);
    EXPECT_EQ(task.optctx.format, nullptr);
    EXPECT_EQ(task.optctx.nb_codec_names, 0);
    EXPECT_EQ(task.optctx.nb_meta_data_maps, 0);
    EXPECT_EQ(task.optctx.nb_attachments, 0);
    // Back to the defaults, which are not zero for these three fields.
    EXPECT_FLOAT_EQ(task.optctx.mux_max_delay, 0.7f);
    EXPECT_EQ(task.optctx.limit_filesize, INT64_MAX);
    EXPECT_EQ(task.optctx.chapters_input_file, INT_MAX);
    // The library options live outside optctx, yet the reset empties them too.
    EXPECT_EQ(task.CodecOpt("b:v"), "<none>");
    // The scaler options must exist again after a reset. The assertion stops the test here if they
    // do not.
    ASSERT_NE(task.FOptions.sws_opts, nullptr);
    task.ResetOptionsContext(task.optctx, false);
    EXPECT_EQ(task.optctx.recording_time, INT64_MAX);
}

// A presets text holds name=value lines without dashes. Lines end at real line breaks or at the
// literal "<CRLF>", blank lines and lines starting with # are skipped, and blanks around a line
// are ignored.
TEST_F(OptionsTest, PresetsTexts)
{
    struct Case {
        const char* text;
        bool halt;
        const char* error;
        TCheck check;
    } cases[] = {
        {"b=800k<CRLF># a comment<CRLF>g=12", true, "",
         [](TTestTask& t) {
             // Stored under "b" as written. The option text "-b 800k" ends up under "b:v" instead.
             EXPECT_EQ(t.CodecOpt("b"), "800k");
             EXPECT_EQ(t.CodecOpt("g"), "12");
         }},
        {"  \r\n b=1k \n\r\n\r VCodec=mpeg4\r\nmuxrate=1 \n", true, "",
         [](TTestTask& t) {
             EXPECT_EQ(t.CodecOpt("b"), "1k");
             // The row spells the name "VCodec", so names from the option table are matched
             // without regard to case here.
             EXPECT_STREQ(t.Fvideo_codec_name, "mpeg4");
             EXPECT_EQ(t.FormatOpt("muxrate"), "1");
         }},
        {"b=1k\noops\ng=2", true, "Invalid syntax: \"oops\"", [](TTestTask& t) { EXPECT_EQ(t.CodecOpt("g"), "<none>"); }},
        {"=5", true, "Invalid syntax: \"=5\"", [](TTestTask&) {}},
        {"xyz=1", true,
         "Unrecognized option \"xyz\"\r\nInvalid option or argument: \"xyz=1\", parsed as \"xyz\" = \"1\"",
         [](TTestTask&) {}},
        {"xyz=1\noops\ng=3", false, "", [](TTestTask& t) { EXPECT_EQ(t.CodecOpt("g"), "3"); }},
    };
    for (const Case& c : cases) {
        TTestTask task;
        // When halting, the first bad line ends the text, and the g=2 after "oops" is not reached.
        // When not halting, bad lines are skipped, and the g=3 after two of them is set.
        task.HaltOnInvalidOption = c.halt;
        EXPECT_EQ(task.Presets(c.text), c.error) << c.text;
        // Runs after failed texts too, to see what was set before the error.
        c.check(task);
    }
}

// The same line format read from files through -vpre, -apre, -spre and -fpre. Errors gain the
// file's path in front and the failing option behind.
TEST_F(OptionsTest, PresetFiles)
{
    TempDir dir;
    // Covers a comment, an empty line, CRLF line ends and blanks around an entry in a single file.
    WriteTextFile(dir.file("good.ffpreset"), "# x264 preset\r\n\r\nvcodec=libx264\r\ng=48\r\n  bf=3 \r\n");
    // The two values for g tell how far reading got: 48 means it stopped at the bad line, 1 would
    // mean it went past.
    WriteTextFile(dir.file("syntax.ffpreset"), "g=48\nno equals sign\ng=1\n");
    WriteTextFile(dir.file("unknown.ffpreset"), "xyz=1\ng=7\n");
    // The paths are built before the table because the expected messages quote them in full.
    const std::string good = dir.file("good.ffpreset"), syntax = dir.file("syntax.ffpreset"),
                      unknown = dir.file("unknown.ffpreset"), missing = dir.file("none.ffpreset");
    struct Case {
        std::string text;
        // Decides what an unknown option does to the rest of a file. In unknown.ffpreset, g=7 is
        // reached when not halting and left unset when halting.
        bool halt;
        std::string error;
        TCheck check;
    } cases[] = {
        {"-vpre " + good, true, "",
         [](TTestTask& t) {
             EXPECT_STREQ(t.Fvideo_codec_name, "libx264");
             EXPECT_EQ(t.CodecOpt("g"), "48");
             EXPECT_EQ(t.CodecOpt("bf"), "3");
         }},
        {"-fpre " + missing, true,
         "Preset file \"" + missing + "\" not found\r\nFailed to set value \"" + missing + "\" for option \"fpre\"",
         [](TTestTask&) {}},
        {"-apre " + syntax, false, "",  // a syntax error stops the file even when not halting
         [](TTestTask& t) { EXPECT_EQ(t.CodecOpt("g"), "48"); }},
        {"-spre " + syntax, true,
         syntax + ": Invalid syntax: \"no equals sign\"\r\nFailed to set value \"" + syntax +
             "\" for option \"spre\"",
         [](TTestTask&) {}},
        {"-vpre " + unknown, true,
         "Unrecognized option \"xyz\"\r\n" + unknown +
             ": Invalid option or argument: \"xyz=1\", parsed as \"xyz\" = \"1\"\r\nFailed to set value \"" + unknown +
             "\" for option \"vpre\"",
         [](TTestTask& t) { EXPECT_EQ(t.CodecOpt("g"), "<none>"); }},
        {"-vpre " + unknown, false, "", [](TTestTask& t) { EXPECT_EQ(t.CodecOpt("g"), "7"); }},
    };
    for (const Case& c : cases) {
        TTestTask task;
        task.HaltOnInvalidOption = c.halt;
        EXPECT_EQ(task.Parse(c.text), c.error) << c.text;
        c.check(task);
    }
}

// Adds a task with two inputs to the fixture. The tests parse many texts on that one task, so they
// must clear its options between rows, while the inputs stay.
class MapTest : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        const AVMediaType V = AVMEDIA_TYPE_VIDEO, A = AVMEDIA_TYPE_AUDIO, S = AVMEDIA_TYPE_SUBTITLE;
        owned = std::make_unique<TTestTask>();
        // Input 0 has video at index 0, audio with 2 channels at 1, audio with 6 channels at 2 and
        // a subtitle at 3. Input 1 has audio at 0 and video at 1. The expected indices and errors
        // in the tests depend on this layout.
        owned->AddInput({{V, 0, {25, 1}}, {A, 2}, {A, 6}, {S}});
        owned->AddInput({{A, 2}, {V, 0, {25, 1}}});
    }
    void TearDown() override
    {
        owned.reset();  // while the libraries are bound
        OptionsTest::TearDown();
    }
    // Writes each map as "file:stream,syncfile:syncstream" followed by a space, with a leading "-"
    // when it is disabled. Stream 0:1 mapped and then switched off reads "-0:1,0:1 ".
    std::string Maps()
    {
        std::string r;
        TTestTask& task = *owned;
        for (int i = 0; i < task.optctx.nb_stream_maps; ++i) {
            const TStreamMap& m = task.optctx.stream_maps[i];
            r += (m.disabled ? "-" : "") + std::to_string(m.file_index) + ":" + std::to_string(m.stream_index) +
                 "," + std::to_string(m.sync_file_index) + ":" + std::to_string(m.sync_stream_index) + " ";
        }
        return r;
    }
    // Created in SetUp after the libraries are ready and released in TearDown before they go.
    std::unique_ptr<TTestTask> owned;
};

// A file index alone maps each of its streams, and a specifier narrows that: 0:a:1 is the second
// audio stream, index 2. What follows a comma names the sync stream, and without it a stream syncs
// to itself.
TEST_F(MapTest, MapsSelectStreams)
{
    TTestTask& task = *owned;
    struct Case {
        const char* text;
        // A negative map does not remove entries but marks them disabled, so "-map 0 -map -0:a"
        // still lists four. With nothing mapped before it, "-0:a" finds no entry and is an error.
        const char* maps;
        const char* error;
    } cases[] = {
        {"-map 0:0 -map 0:1", "0:0,0:0 0:1,0:1 ", ""},
        {"-map 0 -map -0:a", "0:0,0:0 -0:1,0:1 -0:2,0:2 0:3,0:3 ", ""},
        {"-map 0:v,1:a:0", "0:0,1:0 ", ""},
        {"-map 1:a -map 0:a:1", "1:0,1:0 0:2,0:2 ", ""},
        {"-map 5", "", "Invalid input file index: 5."},
        {"-map 0,7", "", "Invalid sync file index: 7."},
        {"-map 0:v,1:s", "", "Sync stream specification in map 0:v,1:s does not match any streams."},
        {"-map -0:v,1:s", "", "Sync stream specification in map 0:v,1:s does not match any streams."},
        {"-map 0:d", "", "Stream map \"0:d\" matches no streams."},
        {"-map -0:a", "", "Stream map \"-0:a\" matches no streams."},
        {"-map 0:x", "", "Stream map \"0:x\" matches no streams."},
        {"-map", "", "Invalid input file index: 0."},
    };
    for (const Case& c : cases) {
        // Maps are appended to a list, so without this reset a row would also show those of the
        // rows before it.
        task.ResetOptionsContext(task.optctx, false);
        EXPECT_EQ(task.Parse(c.text), c.error) << c.text;
        // Compared on error rows too, where the empty text means that the failed option left no
        // map behind.
        EXPECT_EQ(Maps(), c.maps) << c.text;
    }
}

// The argument is file.stream.channel with an optional output file and stream, which default to
// -1. A lone -1 fills the three input fields with -1.
TEST_F(MapTest, ChannelMaps)
{
    TTestTask& task = *owned;
    struct Case {
        const char* arg;
        std::vector<int> entry;  // file stream channel ofile ostream
        // Channel numbers start at 0 and are checked against the stream: 0.2.5 is the last channel
        // of the one with six, while 0.1.2 is out of range for the one with two.
        const char* error;
    } cases[] = {
        {"0.2.5", {0, 2, 5, -1, -1}, ""},
        {"0.1.0:0.1", {0, 1, 0, 0, 1}, ""},
        {"-1", {-1, -1, -1, -1, -1}, ""},
        {"-1:0.2", {-1, -1, -1, 0, 2}, ""},
        {"0.1", {}, "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]"},
        {"0.1.0:1", {}, "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]"},
        {"2.0.0", {}, "mapchan: invalid input file index: 2"},
        {"0.9.0", {}, "mapchan: invalid input file stream index #0.9"},
        {"0.0.0", {}, "mapchan: stream #0.0 is not an audio stream."},
        {"0.1.2", {}, "mapchan: invalid audio channel #0.1.2"},
        {"0.2.-3", {}, "mapchan: invalid audio channel #0.2.-3"},
    };
    for (const Case& c : cases) {
        task.ResetOptionsContext(task.optctx, false);
        EXPECT_EQ(task.Parse(std::string("-map_channel ") + c.arg), c.error) << c.arg;
        // Rows that expect an error have no entry to compare.
        if (c.entry.empty())
            continue;
        // Exactly one map is expected because of the reset above. The assertion also guards the
        // access to element 0.
        ASSERT_EQ(task.optctx.nb_audio_channel_maps, 1) << c.arg;
        const TAudioChannelMap& m = task.optctx.audio_channel_maps[0];
        EXPECT_EQ((std::vector<int>{m.file_idx, m.stream_idx, m.channel_idx, m.ofile_idx, m.ostream_idx}), c.entry)
            << c.arg;
    }
}

// Uses a long text in the form the application produces, to check that the options work side by
// side and not just one by one.
TEST_F(MapTest, TheApplicationsOutputText)
{
    TTestTask& task = *owned;
    const char* text =
        "-map 0:0 -map 0:2 -c:a aac -ac 2 -ar 44100 -b:a 128k -c:v libx264 -r 25 -b:v 1000k -vol 256 "
        "-aspect 4:3 -vf \"nativeeq=10:20:0:0, nativehue=0:0:0:0, yadif, crop=700:560:10:8, "
        "pad=720:576:10:8:black, vflip, scale=640:480\" -t 10.5";
    ASSERT_EQ(task.Parse(text), "");
    // The second map picks the audio stream with six channels and leaves out the one with two.
    EXPECT_EQ(Maps(), "0:0,0:0 0:2,0:2 ");
    EXPECT_EQ(SpecifierTexts(task.optctx.codec_names, task.optctx.nb_codec_names),
              (std::vector<std::string>{"a=aac", "v=libx264"}));
    EXPECT_EQ(task.optctx.audio_channels[0].u.i, 2);
    EXPECT_EQ(task.optctx.audio_sample_rate[0].u.i, 44100);
    EXPECT_EQ(task.CodecOpt("b:a"), "128k");
    EXPECT_EQ(task.CodecOpt("b:v"), "1000k");
    EXPECT_STREQ(task.optctx.frame_rates[0].u.str, "25");
    EXPECT_STREQ(task.optctx.frame_aspect_ratios[0].u.str, "4:3");
    // The filter chain is kept as a single value for "v". Its commas do not split it into several
    // entries.
    EXPECT_EQ(SpecifierTexts(task.optctx.filters, task.optctx.nb_filters),
              (std::vector<std::string>{"v=nativeeq=10:20:0:0, nativehue=0:0:0:0, yadif, crop=700:560:10:8, "
                                        "pad=720:576:10:8:black, vflip, scale=640:480"}));
    EXPECT_EQ(task.optctx.recording_time, 10500000);

    // The watermark graph the application writes for the same field.
    TTestTask other;
    // A graph with named pads, a semicolon and brackets passes through the same way. This task has
    // no inputs, so storing the graph does not depend on any.
    ASSERT_EQ(other.Parse("-vf \"movie=/tmp/logo.png [watermark]; [in] [watermark] overlay=10:10, "
                          "nativeeq=0:0:0:0, scale=320:240 [out]\""),
              "");
    EXPECT_STREQ(other.optctx.filters[0].u.str,
                 "movie=/tmp/logo.png [watermark]; [in] [watermark] overlay=10:10, nativeeq=0:0:0:0, "
                 "scale=320:240 [out]");
}

}  // namespace

namespace {

// One log event as it was received. The message is a copy, while the sender is a plain pointer to
// compare with the task that is still alive at that point.
struct TLine {
    TObject* sender;
    TLogLevel level;
    std::string msg;
};

// A plain function that can be bound to the logger's event. The first argument is the pointer
// given to Bind, and the unnamed number is ignored.
void CollectLine(void* Data, TObject* Sender, Cardinal, TLogLevel ALevel, const std::string& AMsg)
{
    // The cast is unchecked, so Data must point to a vector of TLine, as it does in the test
    // below.
    static_cast<std::vector<TLine>*>(Data)->push_back({Sender, ALevel, AMsg});
}

// The task's own messages reach the engine log with the task as sender.
TEST_F(OptionsTest, MessagesGoToTheEngineLog)
{
    std::vector<TLine> lines;
    TFFLogger* logger = GetFFLogger();
    // The engine logger's level, which is separate from the library level that the fixture keeps.
    // It has to be put back here, and this local hides the fixture's member of the same name.
    const TLogLevel keepLevel = logger->LogLevel();
    // The lines are examined right after Parse returns, so events must not wait for the main
    // thread to pick them up.
    logger->SetTriggerEventInMainThread(false);
    // Lets the llInfo messages in the table through along with the warnings and errors.
    logger->SetLogLevel(llDebug);
    logger->SetOnLog(TLogEvent::Bind(static_cast<void*>(&lines), &CollectLine));
    struct Case {
        const char* text;
        // The level is part of the match. "-pass 0" has two rows because it logs the bare cause as
        // llError and the full text as llFatal.
        TLogLevel level;
        std::string msg;
    } cases[] = {
        {"-f avi", llInfo, "ParseOptions: -f avi"},
        {"-b 800k", llWarning, "Please use -b:a or -b:v, -b is ambiguous"},
        {"-formats", llWarning, "options \"formats\" not supported, ignore"},
        {"-vc 1", llWarning, "This option is deprecated, use -channel."},
        {"-tvstd pal", llWarning, "This option is deprecated, use -standard."},
        {"-map_meta_data 0", llWarning,
         "-map_meta_data is deprecated and will be removed soon. Use -map_metadata instead."},
        {"-timestamp now", llWarning, "timestamp is deprecated, set the \"creation_time\" metadata tag instead."},
        {"-target vcd", llInfo, "Assuming PAL for target."},
        {"-pass 0", llError, "The value for \"pass\" was \"0\" which is not within 1 - 3"},
        {"-pass 0", llFatal,
         "The value for \"pass\" was \"0\" which is not within 1 - 3\r\nFailed to set value \"0\" for option \"pass\""},
    };
    for (const Case& c : cases) {
        TTestTask task;
        // The 25 fps stream is what makes "-target vcd" settle on PAL and log that it did.
        task.AddInput({{AVMEDIA_TYPE_VIDEO, 0, {25, 1}}});
        // Drops the lines of the previous row, whose senders no longer exist.
        lines.clear();
        // The result is ignored on purpose, since the -pass rows do fail and it is their log lines
        // that count.
        task.Parse(c.text);
        bool found = false;
        // Other lines may surround the expected one, so the whole list is searched. The loop does
        // not stop at the first match, and each matching line has its sender checked.
        for (const TLine& l : lines)
            if (l.msg == c.msg && l.level == c.level) {
                found = true;
                EXPECT_EQ(l.sender, static_cast<TObject*>(&task)) << c.text;
            }
        EXPECT_TRUE(found) << c.text << ": " << c.msg;
    }
    // The logger outlives this function and would keep a pointer to the local vector, so the
    // handler is taken off first. The checks above are expectations, not assertions, so that these
    // three lines are reached after a failure.
    logger->SetOnLog(nullptr);
    logger->SetLogLevel(keepLevel);
    logger->SetTriggerEventInMainThread(true);
}

}  // namespace

namespace {

// Texts made of random option words and odd arguments: every one ends in
// success or a clear error, never in a crash or a sanitizer report.
TEST_F(OptionsTest, HostileTextsEndInSuccessOrAClearError)
{
    // Drawing from the real option names takes the texts deep into the handlers, which random
    // characters would seldom reach.
    std::vector<std::string> words;
    {
        // Lives just long enough to read the table. The names are copied into strings with their
        // dashes.
        TTestTask probe;
        for (const TOptionDef* po = probe.Options(); po->name; ++po) {
            words.push_back(std::string("-") + po->name);
            words.push_back(std::string("-no") + po->name);
        }
    }
    // Arguments at the edges: numbers one past the 32-bit range, half-finished maps and
    // specifiers, lone quotes and backslashes, and an empty word.
    for (const char* w : {"-c:", "-b:", "-q:v:", "-map_metadata:", "-metadata:s:9", "-c:x:", "--", "-", "",
                          "\"", "\"\"", "0", "-1", "0:", ":", ",", "0,", "0:v,", "1:a:0", "0.1.", "-1:", "x=y",
                          "2147483648", "-2147483649", "0x", "$", "1e999", "nan", "inf", "p:", "#", "m:", "a:0:0",
                          "pal-", "ntsc-dvd", "1024:1", "0:-5", "99:99", "hook.so|", "|", "\\\\", "\\\"", "*"})
        words.push_back(w);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential generator that relies on unsigned wrap-around. Its low bits repeat
        // after short periods, so the lowest eight are dropped before use, which also makes the
        // result fit an int.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Each text is either taken whole or refused with an Exception that
    // says why; any other way out (another exception type, an empty
    // message) is a failure. Both outcomes occur among the texts.
    int accepted = 0, refused = 0;
    // Takes the parse as a callable so that option texts and presets texts are judged by the same
    // handlers and counted together.
    auto run = [&](const std::string& AText, const char* AWhat, const std::function<void()>& AParse) {
        try {
            AParse();
            // Reached when the parse did not throw.
            ++accepted;
        } catch (const Exception& e) {
            // Must stay ahead of the broader handlers below, which treat what they catch as a
            // failure.
            ++refused;
            EXPECT_FALSE(e.Message().empty()) << AWhat << " refused \"" << AText << "\" without a message";
        } catch (const std::exception& e) {
            ADD_FAILURE() << AWhat << " \"" << AText << "\" ended in " << e.what();
        } catch (...) {
            ADD_FAILURE() << AWhat << " \"" << AText << "\" ended in an unknown exception";
        }
    };
    for (int text = 0; text < 3000; ++text) {
        std::string t;
        // One to eight words per text.
        const int count = int(next() % 8) + 1;
        for (int i = 0; i < count; ++i)
            t += words[next() % words.size()] + " ";
        TTestTask task;
        // Gives maps, channel maps and targets something to find, so they do not all fail at the
        // first lookup.
        task.AddInput({{AVMEDIA_TYPE_VIDEO, 0, {25, 1}}, {AVMEDIA_TYPE_AUDIO, 2}});
        // Even texts run in halting mode and odd ones in the other, so both paths get 1500 texts.
        task.HaltOnInvalidOption = (text % 2) == 0;
        // Both parses use the same task, so the presets text starts from whatever state the option
        // text left, even a refused one.
        run(t, "option text", [&] { task.ParseOptions(t); });
        run(t, "presets text", [&] { task.ParsePresets(t); });
        // A random -loglevel or -v may have raised the library's level, so it is silenced again
        // after each text. The fixture restores the original in TearDown.
        ff::av_log_set_level(AV_LOG_QUIET);
    }
    // Both counts must be above zero, otherwise the loop could pass by refusing everything or by
    // accepting everything.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
