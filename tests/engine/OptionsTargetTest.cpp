// The -target presets: settings per target and norm, norm detection from the
// inputs, and later options overriding the preset.
#include <gtest/gtest.h>

#include <memory>

#include "OptionsTestSupport.h"

using namespace tarnello::test;

namespace {

// Holds one task at a time and renders the settings it carries as a single line, so a whole preset
// can be compared as one string and an extra or wrong setting shows up next to the expected ones.
class TargetTest : public LibrariesTest {
protected:
    void TearDown() override
    {
        // The task has to go before the base class tears down, since it works on the libraries
        // that LibrariesTest sets up. Left to the member's own destructor, it would be destroyed
        // after them.
        task.reset();
        LibrariesTest::TearDown();
    }
    // Every setting a target can make, in one line.
    std::string Summary()
    {
        TTestTask& t = *task;
        // Joins entries as "specifier:value" with commas and drops the colon for an empty
        // specifier: v with mpeg2video and a with ac3 give "v:mpeg2video,a:ac3", while a bare size
        // gives "720x576". An empty list gives "-".
        auto sel = [](const TSpecifierOpt* o, int n) -> std::string {
            std::string r;
            for (int i = 0; i < n; ++i)
                r += std::string(r.empty() ? "" : ",") + o[i].specifier + (*o[i].specifier ? ":" : "") + o[i].u.str;
            return r.empty() ? "-" : r;
        };
        // Shows the last entry rather than the whole list, so an earlier value that was overridden
        // does not appear. The n check keeps o[n - 1] from being read on an empty list.
        auto ints = [](const TSpecifierOpt* o, int n) { return n ? std::to_string(o[n - 1].u.i) : std::string("-"); };
        auto codec = [&](const char* k) {
            std::string v = t.CodecOpt(k);
            return v == "<none>" ? std::string("-") : v;
        };
        auto format = [&](const char* k) {
            std::string v = t.FormatOpt(k);
            return v == "<none>" ? std::string("-") : v;
        };
        char preload[32];
        // Two fixed decimals give a stable text for a floating-point value, such as 0.44 for vcd
        // and 0.00 where the preset leaves the preload alone.
        std::snprintf(preload, sizeof preload, "%.2f", t.optctx.mux_preload);
        // The expected lines below are compared with this text character by character, so a new,
        // renamed or reordered field means changing the rows of the table as well.
        return "c=" + sel(t.optctx.codec_names, t.optctx.nb_codec_names) +
               " f=" + (t.optctx.format ? t.optctx.format : "-") +
               " s=" + sel(t.optctx.frame_sizes, t.optctx.nb_frame_sizes) +
               " r=" + sel(t.optctx.frame_rates, t.optctx.nb_frame_rates) +
               " pix=" + sel(t.optctx.frame_pix_fmts, t.optctx.nb_frame_pix_fmts) + " g=" + codec("g") +
               " b:v=" + codec("b:v") + " max=" + codec("maxrate") + " min=" + codec("minrate") +
               " buf=" + codec("bufsize") + " scan=" + codec("scan_offset") + " b:a=" + codec("b:a") +
               " ar=" + ints(t.optctx.audio_sample_rate, t.optctx.nb_audio_sample_rate) +
               " ac=" + ints(t.optctx.audio_channels, t.optctx.nb_audio_channels) + " pkt=" + format("packetsize") +
               " mux=" + format("muxrate") + " preload=" + preload;
    }
    // Replaced for each table row. It is a pointer so that TearDown can end the task's life at a
    // chosen moment.
    std::unique_ptr<TTestTask> task;
};

// Rows with a prefix need no inputs. The others take the norm from a video stream's frame rate,
// and the vcd row finds it in the second stream of the second input, past two audio streams. A
// 24000/1001 input gives dvd a rate of 30000/1001, while film-vcd keeps 24000/1001.
TEST_F(TargetTest, SettingsPerTargetAndNorm)
{
    const TStreamDesc pal{AVMEDIA_TYPE_VIDEO, 0, {25, 1}};
    const TStreamDesc ntsc{AVMEDIA_TYPE_VIDEO, 0, {30000, 1001}};
    const TStreamDesc film{AVMEDIA_TYPE_VIDEO, 0, {24000, 1001}};
    const TStreamDesc audio{AVMEDIA_TYPE_AUDIO, 2};
    struct Case {
        const char* text;
        // The outer list is the input files, the inner one the streams of a file.
        std::vector<std::vector<TStreamDesc>> inputs;
        const char* summary;
    } cases[] = {
        {"-target pal-vcd", {},
         "c=v:mpeg1video,a:mp2 f=vcd s=352x288 r=25 pix=- g=15 b:v=1150000 max=1150000 min=1150000 buf=327680 "
         "scan=- b:a=224000 ar=44100 ac=2 pkt=2324 mux=1411200 preload=0.44"},
        {"-target vcd", {{audio}, {audio, ntsc}},
         "c=v:mpeg1video,a:mp2 f=vcd s=352x240 r=30000/1001 pix=- g=18 b:v=1150000 max=1150000 min=1150000 "
         "buf=327680 scan=- b:a=224000 ar=44100 ac=2 pkt=2324 mux=1411200 preload=0.44"},
        {"-target film-vcd", {},
         "c=v:mpeg1video,a:mp2 f=vcd s=352x240 r=24000/1001 pix=- g=18 b:v=1150000 max=1150000 min=1150000 "
         "buf=327680 scan=- b:a=224000 ar=44100 ac=2 pkt=2324 mux=1411200 preload=0.44"},
        {"-target svcd", {{pal}},
         "c=v:mpeg2video,a:mp2 f=svcd s=480x576 r=25 pix=yuv420p g=15 b:v=2040000 max=2516000 min=0 buf=1835008 "
         "scan=1 b:a=224000 ar=44100 ac=- pkt=2324 mux=- preload=0.00"},
        {"-target ntsc-svcd", {},
         "c=v:mpeg2video,a:mp2 f=svcd s=480x480 r=30000/1001 pix=yuv420p g=18 b:v=2040000 max=2516000 min=0 "
         "buf=1835008 scan=1 b:a=224000 ar=44100 ac=- pkt=2324 mux=- preload=0.00"},
        {"-target pal-dvd", {},
         "c=v:mpeg2video,a:ac3 f=dvd s=720x576 r=25 pix=yuv420p g=15 b:v=6000000 max=9000000 min=0 buf=1835008 "
         "scan=- b:a=448000 ar=48000 ac=- pkt=2048 mux=10080000 preload=0.00"},
        {"-target dvd", {{film}},
         "c=v:mpeg2video,a:ac3 f=dvd s=720x480 r=30000/1001 pix=yuv420p g=18 b:v=6000000 max=9000000 min=0 "
         "buf=1835008 scan=- b:a=448000 ar=48000 ac=- pkt=2048 mux=10080000 preload=0.00"},
        {"-target pal-dv", {},
         "c=- f=dv s=720x576 r=25 pix=yuv420p g=- b:v=- max=- min=- buf=- scan=- b:a=- ar=48000 ac=2 pkt=- mux=- "
         "preload=0.00"},
        {"-target ntsc-dv", {},
         "c=- f=dv s=720x480 r=30000/1001 pix=yuv411p g=- b:v=- max=- min=- buf=- scan=- b:a=- ar=48000 ac=2 "
         "pkt=- mux=- preload=0.00"},
        {"-target ntsc-dv50", {},
         "c=- f=dv s=720x480 r=30000/1001 pix=yuv422p g=- b:v=- max=- min=- buf=- scan=- b:a=- ar=48000 ac=2 "
         "pkt=- mux=- preload=0.00"},
        {"-target pal-dv50", {},
         "c=- f=dv s=720x576 r=25 pix=yuv422p g=- b:v=- max=- min=- buf=- scan=- b:a=- ar=48000 ac=2 pkt=- "
         "mux=- preload=0.00"},
        // Later options replace the preset's.
        {"-target pal-dvd -b:v 8000000 -s 704x576 -f mpeg", {},
         "c=v:mpeg2video,a:ac3 f=mpeg s=720x576,704x576 r=25 pix=yuv420p g=15 b:v=8000000 max=9000000 min=0 "
         "buf=1835008 scan=- b:a=448000 ar=48000 ac=- pkt=2048 mux=10080000 preload=0.00"},
    };
    for (const Case& c : cases) {
        // A fresh task per row keeps list options from piling up across rows. The inputs go in
        // before Parse because the norm is looked up while -target is being handled.
        task = std::make_unique<TTestTask>();
        for (const auto& input : c.inputs)
            task->AddInput(input);
        EXPECT_EQ(task->Parse(c.text), "") << c.text;
        EXPECT_EQ(Summary(), c.summary) << c.text;
    }
    // The codec switches set the task's codec names too.
    EXPECT_EQ(task->Fvideo_codec_name, std::string("mpeg2video"));
    // The task left over here is the one from the last row, a pal-dvd preset. A row appended to
    // the table would change what these two checks see.
    EXPECT_EQ(task->Faudio_codec_name, std::string("ac3"));
}

// The norm is settled before the target name is judged: "PAL-dvd" without inputs fails on the
// norm, whereas "VCD" with a 25 fps input gets as far as the unknown target. An audio stream or a
// rate of 15 does not give a norm.
TEST_F(TargetTest, UnknownTargetsAndMissingNorms)
{
    // This text stands alone in the result, without the "Failed to set value" line that follows an
    // unknown target.
    const char* norm =
        "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\r\n"
        "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\r\n"
        "or set a framerate with \"-r xxx\".";
    struct Case {
        const char* text;
        std::vector<std::vector<TStreamDesc>> inputs;
        // For an unknown target the first line names it without its prefix ("bluray"), while the
        // second quotes the full argument ("pal-bluray").
        std::string error;
        bool fatal;
    } cases[] = {
        {"-target VCD", {{{AVMEDIA_TYPE_VIDEO, 0, {25, 1}}}},
         "Unknown target: VCD\r\nFailed to set value \"VCD\" for option \"target\"", true},
        {"-target pal-bluray", {}, "Unknown target: bluray\r\nFailed to set value \"pal-bluray\" for option \"target\"",
         true},
        {"-target dvd", {}, norm, true},
        {"-target dvd", {{{AVMEDIA_TYPE_AUDIO, 2}}}, norm, true},
        {"-target dvd", {{{AVMEDIA_TYPE_VIDEO, 0, {15, 1}}}}, norm, true},
        {"-target PAL-dvd", {}, norm, true},  // prefixes are case-sensitive
    };
    for (const Case& c : cases) {
        task = std::make_unique<TTestTask>();
        for (const auto& input : c.inputs)
            task->AddInput(input);
        try {
            // Calls ParseOptions directly so that the exception type is checked along with the
            // message.
            task->ParseOptions(c.text);
            ADD_FAILURE() << c.text;
        } catch (const FFmpegException& e) {
            EXPECT_EQ(e.Message(), c.error) << c.text;
        }
    }
    // Without halting, an unknown target is logged and parsing goes on.
    task = std::make_unique<TTestTask>();
    // Must be set before parsing, as it decides whether the bad target ends the call or is passed
    // over.
    task->HaltOnInvalidOption = false;
    EXPECT_EQ(task->Parse("-target pal-VCD -f avi"), "");
    EXPECT_STREQ(task->optctx.format, "avi");
}

}  // namespace
