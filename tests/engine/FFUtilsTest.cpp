// The generic option machinery: rows and flags, applying words, value
// parsers, opt_default, stream specifiers, codec-option filtering, arrays and
// whole-file reading.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "OptionsTestSupport.h"
#include "engine/common/OptionTable.h"
#include "engine/common/OptionValueError.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/bindings/SwResampleStubs.h"
#include "engine/bindings/SwScaleStubs.h"
#include "platform/rtl/SysUtils.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

namespace {

// Target of the rows below, which reach most fields by offsetof. The row for "val" gives only the
// offset of values, yet nb_values gets filled too, so the counter has to stay directly behind the
// array pointer.
struct TCtx {
    int32_t flag;
    int32_t number;
    int64_t big;
    int64_t time;
    float single;
    double dbl;
    char* text;
    TSpecifierOpt* values;
    int32_t nb_values;
};

// Both record and script for Handler: calls collects what it was given, while result and message
// are set by a test beforehand to decide how the next call ends.
struct THandlerLog {
    std::string calls;
    int result = 0;
    std::string message;
};

// Writes each call as "word=argument;", with "ctx:" in front when a context came along, so one
// string comparison checks words, arguments, order and context at once. A null argument shows as
// "<nil>" rather than being added to the string.
int Handler(void* Obj, void* Ctx, const char* Opt, const char* Arg)
{
    auto* log = static_cast<THandlerLog*>(Obj);
    log->calls += std::string(Ctx ? "ctx:" : "") + Opt + "=" + (Arg ? Arg : "<nil>") + ";";
    // The context is used as a TOptionParse here, so set message only for calls through a row that
    // passes one, such as "h" with odFunc2.
    if (!log->message.empty())
        static_cast<TOptionParse*>(Ctx)->ErrorText = log->message;
    return log->result;
}

// Builds a small option table over ctx, with one row for each way of storing a value plus two
// handler rows, and applies words to it through parse.
class OptionTableTest : public LibrariesTest {
protected:
    void SetUp() override
    {
        LibrariesTest::SetUp();
        // ctx has no initializer of its own. TearDown frees text and values, so both must be null
        // when no option has set them.
        std::memset(&ctx, 0, sizeof ctx);
        parse = TOptionParse{&ctx, {}};
        // Fills the next unused row and hands it back, so that callers can add a direct pointer or
        // a handler to it.
        auto add = [&](const char* name, int32_t flags, size_t off) {
            TOptionDef& r = rows[n++];
            r.name = name;
            r.flags = flags;
            r.off = off;
            return &r;
        };
        add("flag", odBool | odOffset, offsetof(TCtx, flag));
        add("num", odHasArg | odInt | odOffset, offsetof(TCtx, number));
        add("big", odHasArg | odInt64 | odOffset, offsetof(TCtx, big));
        add("time", odHasArg | odTime | odOffset, offsetof(TCtx, time));
        add("single", odHasArg | odFloat | odOffset, offsetof(TCtx, single));
        add("dbl", odHasArg | odDouble | odOffset, offsetof(TCtx, dbl));
        add("text", odHasArg | odString | odOffset, offsetof(TCtx, text));
        add("val", odHasArg | odString | odSpec, offsetof(TCtx, values));
        // No odOffset here: the value goes straight to the variable behind dst_ptr and ctx plays
        // no part.
        add("num2", odHasArg | odInt, 0)->dst_ptr = &direct;
        TOptionDef* h = add("h", odHasArg | odFunc2, 0);
        h->func = Handler;
        h->obj = &log;
        // Without odHasArg the handler still sees the following word, but ApplyOption returns 0,
        // so that word is not consumed.
        TOptionDef* g = add("g", 0, 0);
        g->func = Handler;
        g->obj = &log;
    }
    // The strings and the array that ApplyOption stores belong to the context, and the test
    // releases them with free, so they have to come from the malloc family.
    void TearDown() override
    {
        std::free(ctx.text);
        for (int i = 0; i < ctx.nb_values; ++i) {
            std::free(ctx.values[i].specifier);
            std::free(ctx.values[i].u.str);
        }
        std::free(ctx.values);
        LibrariesTest::TearDown();
    }
    // Appends the catch-all row, which is recognized by the name "default". It takes an argument
    // and lacks odFunc2, so its calls are logged without "ctx:".
    void AddDefault()
    {
        TOptionDef& d = rows[n++];
        d.name = "default";
        d.flags = odHasArg;
        d.func = Handler;
        d.obj = &log;
    }

    // Zeroed, so the first unused row has a null name and closes the table. SetUp fills 11 rows
    // and AddDefault a twelfth; keep at least one of the 16 free when adding more.
    TOptionDef rows[16]{};
    int n = 0;
    TCtx ctx;
    TOptionParse parse;
    int32_t direct = 0;
    THandlerLog log;
};

// The name must match completely and in the same case: "nu" is too short for "num" and "number"
// too long, while "num:v" matches since the colon ends the name. ":x" has an empty name and finds
// nothing.
TEST_F(OptionTableTest, FindOptionDefMatchesTheWholeNameBeforeTheColon)
{
    struct Case {
        const char* word;
        const char* row;  // nullptr: the closing row
    } cases[] = {
        {"num", "num"}, {"num:v", "num"}, {"nu", nullptr}, {"number", nullptr}, {"NUM", nullptr},
        {"val:a:1", "val"}, {":x", nullptr},
    };
    for (const Case& c : cases) {
        // A failed search gives the closing row, not a null pointer, which is why name can be read
        // in both branches.
        const TOptionDef* po = FindOptionDef(rows, c.word);
        if (c.row)
            EXPECT_STREQ(po->name, c.row) << c.word;
        else
            EXPECT_EQ(po->name, nullptr) << c.word;
    }
}

// The result of ApplyOption is the number of following words it used: 0 for a boolean, 1 for an
// option with an argument. Callers stepping through a command line depend on that.
TEST_F(OptionTableTest, ApplyOptionStoresByFlag)
{
    // A boolean ignores the word after it: "x" is neither stored nor counted.
    EXPECT_EQ(ApplyOption(parse, "flag", "x", rows), 0);
    EXPECT_EQ(ctx.flag, 1);
    // The "no" prefix is not a row of its own. It is taken off, the boolean row "flag" is found
    // and 0 is stored.
    EXPECT_EQ(ApplyOption(parse, "noflag", nullptr, rows), 0);
    EXPECT_EQ(ctx.flag, 0);
    EXPECT_EQ(ApplyOption(parse, "num", "-42", rows), 1);
    EXPECT_EQ(ctx.number, -42);
    // Integers may be written in hexadecimal with a dollar sign: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ApplyOption(parse, "num", "$1F", rows), 1);
    EXPECT_EQ(ctx.number, 31);
    // 0x100000000 is 2^32, one more than 32 bits can hold, so a row that stored only the low half
    // would leave 0.
    EXPECT_EQ(ApplyOption(parse, "big", "0x100000000", rows), 1);
    EXPECT_EQ(ctx.big, int64_t(1) << 32);
    // Times are kept in microseconds: 1:00:02.5 is 3600 + 2.5 seconds, giving 3602500000, which
    // also needs the 64-bit field.
    EXPECT_EQ(ApplyOption(parse, "time", "1:00:02.5", rows), 1);
    EXPECT_EQ(ctx.time, 3602500000);
    EXPECT_EQ(ApplyOption(parse, "single", " 0.25 ", rows), 1);
    EXPECT_FLOAT_EQ(ctx.single, 0.25f);
    EXPECT_EQ(ApplyOption(parse, "dbl", "1.5e3", rows), 1);
    EXPECT_DOUBLE_EQ(ctx.dbl, 1500.0);
    EXPECT_EQ(ApplyOption(parse, "text", "one", rows), 1);
    // Setting a string again replaces the earlier one; the last value wins.
    EXPECT_EQ(ApplyOption(parse, "text", "two", rows), 1);
    EXPECT_STREQ(ctx.text, "two");
    EXPECT_EQ(ApplyOption(parse, "num2", "7", rows), 1);
    EXPECT_EQ(direct, 7);
}

// Unlike a plain string, a per-stream option adds an element each time. What follows the first
// colon is kept whole as the specifier, so "val:a:1" gives "a:1", and a bare "val" gives an empty
// one.
TEST_F(OptionTableTest, PerStreamValuesKeepTheirSpecifiersInOrder)
{
    ApplyOption(parse, "val", "a", rows);
    ApplyOption(parse, "val:a:1", "b", rows);
    ApplyOption(parse, "val:v", "c", rows);
    EXPECT_EQ(SpecifierTexts(ctx.values, ctx.nb_values), (std::vector<std::string>{"=a", "a:1=b", "v=c"}));
}

TEST_F(OptionTableTest, HandlersGetTheWordAsWrittenAndComposeFailures)
{
    // The row is found by "h", but the handler receives "h:v", so it can still read the specifier.
    EXPECT_EQ(ApplyOption(parse, "h:v", "500k", rows), 1);
    EXPECT_EQ(ApplyOption(parse, "g", "next", rows), 0);
    EXPECT_EQ(log.calls, "ctx:h:v=500k;g=next;");

    // A negative handler result is returned unchanged, and the error text names both value and
    // option.
    log.result = -22;
    EXPECT_EQ(ApplyOption(parse, "h", "bad", rows), -22);
    EXPECT_EQ(parse.ErrorText, "Failed to set value \"bad\" for option \"h\"");
    // A reason left by the handler is kept and comes first; the general sentence follows on a new
    // line after CR LF.
    log.message = "Own reason";
    EXPECT_EQ(ApplyOption(parse, "h", "bad", rows), -22);
    EXPECT_EQ(parse.ErrorText, "Own reason\r\nFailed to set value \"bad\" for option \"h\"");
}

TEST_F(OptionTableTest, UnknownAndMissingWords)
{
    struct Case {
        const char* word;
        const char* arg;
        bool withDefault;
        int result;
        const char* error;
        const char* calls;
    } cases[] = {
        {"xyz", "1", false, -22, "Unrecognized option \"xyz\"", ""},
        {"xyz", "1", true, 1, "", "xyz=1;"},
        // "no" + a row that is not boolean, or no row at all: never the catch-all
        {"nonum", "1", true, -22, "Unrecognized option \"nonum\"", ""},
        {"noxyz", "1", true, -22, "Unrecognized option \"noxyz\"", ""},
        {"num", nullptr, false, -22, "Missing argument for option \"num\"", ""},
    };
    for (const Case& c : cases) {
        // Rewinding n makes the repeated SetUp write the same rows again instead of running past
        // the end of the array. SetUp also clears ctx without freeing it, so cases added here must
        // not store strings.
        n = 0;
        SetUp();
        log = THandlerLog{};
        if (c.withDefault)
            AddDefault();
        parse.ErrorText.clear();
        EXPECT_EQ(ApplyOption(parse, c.word, c.arg, rows), c.result) << c.word;
        EXPECT_EQ(parse.ErrorText, c.error) << c.word;
        EXPECT_EQ(log.calls, c.calls) << c.word;
        // Balances the SetUp call made in this round. The fixture's own TearDown still runs once
        // at the end, for the SetUp that gtest itself called.
        LibrariesTest::TearDown();
    }
}

// With halt set, the first bad word ends the run and options before it stay applied: in "-num 5
// stray -flag" number is already 5. A word that is no option gives -1, a failing option its own
// code. Without halt the run goes on and the result is 0.
TEST_F(OptionTableTest, ApplyOptionsHaltsOrSkips)
{
    struct Case {
        std::vector<const char*> words;
        bool halt;
        int result;
        const char* error;
        int32_t number;
    } cases[] = {
        {{"-num", "5", "-flag"}, true, 0, "", 5},
        {{"-num", "5", "stray", "-flag"}, true, -1, "Failed to parse options on stray", 5},
        {{"-num", "5", "-", "-flag"}, true, -1, "Failed to parse options on -", 5},
        {{"-num", "5", ""}, true, -1, "Failed to parse options", 5},
        {{"-noxyz", "3", "-num", "4"}, true, -22, "Unrecognized option \"noxyz\"", 0},
        // Skipping: the option fails, its argument is an invalid word, parsing goes on.
        // The text is cleared before every option, so a later good one leaves it empty.
        {{"-noxyz", "3", "-num", "4"}, false, 0, "", 4},
        // An argument-taking option standing last gets the closing empty word.
        {{"-text"}, true, 0, "", 0},
    };
    for (const Case& c : cases) {
        ctx.number = 0;
        std::vector<const char*> words = c.words;
        // The closing empty word lies outside the count passed below. In the case that lists ""
        // itself the word is inside the count, and is therefore refused as a stray one.
        words.push_back("");
        parse.ErrorText.clear();
        EXPECT_EQ(ApplyOptions(parse, int(c.words.size()), words.data(), c.halt, rows), c.result) << c.words[0];
        EXPECT_EQ(parse.ErrorText, c.error) << c.words[0];
        EXPECT_EQ(ctx.number, c.number) << c.words[0];
    }
    // Left by the last case: "-text" took the closing word, so the field holds an empty string
    // instead of null.
    EXPECT_STREQ(ctx.text, "");
}

// Trace: "-text" at 0 takes "-flag" as its argument, "-unknown" at 2 takes "-num", so the first
// real hits are "-noflag" at 4 for "flag" and "-num:v" at 5 for "num". An option that does not
// occur gives -1.
TEST_F(OptionTableTest, LocateOptionWordSkipsArguments)
{
    // Needed for the result: "-unknown" falls to the catch-all, whose odHasArg makes it swallow
    // the "-num" behind it.
    AddDefault();
    std::vector<const char*> words = {"-text", "-flag", "-unknown", "-num", "-noflag", "-num:v", "9", ""};
    const int count = int(words.size()) - 1;
    EXPECT_EQ(LocateOptionWord(count, words.data(), rows, "flag"), 4);
    EXPECT_EQ(LocateOptionWord(count, words.data(), rows, "num"), 5);
    EXPECT_EQ(LocateOptionWord(count, words.data(), rows, "dbl"), -1);
}

// Besides unreadable texts, values out of range are refused rather than wrapped: 4294967296 is
// 2^32 and fails as an integer but passes as int64, and 1e39 is above the largest float, about
// 3.4e38.
TEST(OptionValueParsers, ErrorsNameTheOptionAndTheText)
{
    struct Case {
        std::function<void()> call;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {[] { ParseIntText("ar", "44100"); }, nullptr},
        {[] { ParseIntText("ar", "44.1k"); }, "Expected integer for ar but found 44.1k"},
        {[] { ParseIntText("ar", ""); }, "Expected integer for ar but found "},
        {[] { ParseIntText("ar", "4294967296"); }, "Expected integer for ar but found 4294967296"},
        {[] { ParseInt64Text("fs", "4294967296"); }, nullptr},
        {[] { ParseInt64Text("fs", "1e9"); }, "Expected int64 for fs but found 1e9"},
        {[] { ParseInt64Text("fs", "99999999999999999999"); }, "Expected int64 for fs but found 99999999999999999999"},
        {[] { ParseSingleText("rmvol", "abc"); }, "Expected float for rmvol but found abc"},
        {[] { ParseSingleText("rmvol", "1e39"); }, "Expected float for rmvol but found 1e39"},
        {[] { ParseDoubleText("q", "2.5.1"); }, "Expected double for q but found 2.5.1"},
        {[] { ParseDoubleText("q", "-.5E-2"); }, nullptr},
    };
    // The giver's mistake, of its own class: whoever reads an option text
    // tells it as a refusal of the value.
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the parser returned normally, so a case that expects an error
            // fails here if nothing was thrown.
            EXPECT_EQ(c.error, nullptr);
        } catch (const EOptionValueError& e) {
            ASSERT_NE(c.error, nullptr) << e.Message();
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

// The last argument chooses the reading: true for a duration, false for a date. Durations come
// back in microseconds, so "10.5" is 10500000. The choice also decides the wording of the error.
TEST_F(OptionTableTest, TimeTextsAreDurationsOrDates)
{
    EXPECT_EQ(ParseTimeText("t", "10.5", true), 10500000);
    // Negative durations are valid (-itsoffset -1); only unreadable texts fail.
    EXPECT_EQ(ParseTimeText("itsoffset", "-1", true), -1000000);
    try {
        ParseTimeText("t", "abc", true);
        ADD_FAILURE();
    } catch (const EOptionValueError& e) {
        EXPECT_EQ(e.Message(), "Invalid duration specification for t: abc");
    }
    try {
        ParseTimeText("timestamp", "yesterday", false);
        ADD_FAILURE();
    } catch (const EOptionValueError& e) {
        EXPECT_EQ(e.Message(), "Invalid date specification for timestamp: yesterday");
    }
    EXPECT_GT(ParseTimeText("timestamp", "2024-01-02 03:04:05", false), 0);
}

TEST(OptionValueParsers, FloatsUseTheUsersDecimalSeparator)
{
    // DecimalSeparator is global, so it is saved here and put back below, before other tests parse
    // numbers with it.
    const char keep = DecimalSeparator;
    DecimalSeparator = ',';
    EXPECT_FLOAT_EQ(ParseSingleText("rmvol", "0,5"), 0.5f);
    try {
        // With a comma as separator the point is no longer accepted, so the text is refused
        // instead of being read in two ways.
        ParseSingleText("rmvol", "0.5");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Expected float for rmvol but found 0.5");
    }
    DecimalSeparator = keep;
    EXPECT_DOUBLE_EQ(ParseDoubleText("q", "0.5"), 0.5);
}

// Gives each test a freshly initialized option set and checks afterwards that freeing it also
// resets the pointers.
class OptDefaultTest : public LibrariesTest {
protected:
    void SetUp() override
    {
        LibrariesTest::SetUp();
        InitFFOptions(opts, SWS_BICUBIC);
    }
    void TearDown() override
    {
        FreeFFOptions(opts);
        EXPECT_EQ(opts.sws_opts, nullptr);
        EXPECT_EQ(opts.codec_opts, nullptr);
        LibrariesTest::TearDown();
    }
    TFFOptions opts;
};

// All cases share one option set, so each uses its own option name; a repeated name would find the
// value of an earlier case. The key is stored as written, "b:v" with its specifier and "vb" with
// its letter. An unknown name and a known name with a bad value give different codes.
TEST_F(OptDefaultTest, OptionsGoToTheClassesThatKnowThem)
{
    struct Case {
        const char* opt;
        const char* arg;
        int result;
        const char* codec;   // value in codec_opts under opt, or nullptr for none
        const char* format;  // value in format_opts
        const char* error;
    } cases[] = {
        {"b:v", "1000k", 0, "1000k", nullptr, ""},
        {"g", "12", 0, "12", nullptr, ""},
        {"crf", "23", 0, "23", nullptr, ""},          // a private option of an encoder
        {"scan_offset", "1", 0, "1", nullptr, ""},    // the MPEG-2 encoder's own
        {"vb", "800k", 0, "800k", nullptr, ""},       // "v" + a codec option
        {"muxrate", "10080000", 0, nullptr, "10080000", ""},
        {"packetsize", "2324", 0, nullptr, "2324", ""},
        {"probesize", "5000000", 0, nullptr, "5000000", ""},
        {"xyz", "1", AVERROR_OPTION_NOT_FOUND, nullptr, nullptr, "Unrecognized option \"xyz\""},
        {"sws_flags", "nonsense", AVERROR(EINVAL), nullptr, nullptr, "Error setting option \"sws_flags\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(opt_default(opts, c.opt, c.arg, error), c.result) << c.opt;
        EXPECT_EQ(TTestTask::DictValue(opts.codec_opts, c.opt), c.codec ? c.codec : "<none>") << c.opt;
        EXPECT_EQ(TTestTask::DictValue(opts.format_opts, c.opt), c.format ? c.format : "<none>") << c.opt;
        EXPECT_EQ(error, c.error) << c.opt;
    }
}

// For "flags", a value starting with a sign is added to the stored one, so "+a" twice gives
// "+a+a". A plain option such as "g" is overwritten.
TEST_F(OptDefaultTest, FlagOptionsAppendAndScalerOptionsAreSet)
{
    std::string error;
    EXPECT_EQ(opt_default(opts, "flags", "+a", error), 0);
    EXPECT_EQ(opt_default(opts, "flags", "+a", error), 0);
    EXPECT_EQ(TTestTask::DictValue(opts.codec_opts, "flags"), "+a+a");
    EXPECT_EQ(opt_default(opts, "g", "1", error), 0);
    EXPECT_EQ(opt_default(opts, "g", "2", error), 0);
    EXPECT_EQ(TTestTask::DictValue(opts.codec_opts, "g"), "2");

    // Scaler options are set on a real context, not stored as text, so the name "lanczos" can be
    // read back as its number. The resampler option below stays text in a dictionary.
    EXPECT_EQ(opt_default(opts, "sws_flags", "lanczos", error), 0);
    int64_t flags = 0;
    ASSERT_GE(ff::av_opt_get_int(opts.sws_opts, "sws_flags", 0, &flags), 0);
    EXPECT_EQ(flags, SWS_LANCZOS);

    EXPECT_EQ(opt_default(opts, "resampler", "soxr", error), 0);
    EXPECT_EQ(TTestTask::DictValue(opts.swr_opts, "resampler"), "soxr");
}

// Seven streams: video 0, audio 1 and 2, subtitle 3, an attached picture 4 of type video, data 5
// and attachment 6. Program 3 holds streams 0 and 2, program 4 holds 1 and 2. The expected strings
// in the tests depend on this layout.
class SpecifierTest : public LibrariesTest {
protected:
    void SetUp() override
    {
        LibrariesTest::SetUp();
        const AVMediaType V = AVMEDIA_TYPE_VIDEO, A = AVMEDIA_TYPE_AUDIO, S = AVMEDIA_TYPE_SUBTITLE;
        s = MakeFormatContext({{V, 0, {25, 1}, false, 0x100},
                               {A, 2, {}, false, 0x101, "eng"},
                               {A, 6, {}, false, 0x102, "ger"},
                               {S, 0, {}, false, 0x103, "eng"},
                               {V, 0, {}, true, 0x104},
                               {AVMEDIA_TYPE_DATA},
                               {AVMEDIA_TYPE_ATTACHMENT}},
                              {{3, {0, 2}}, {4, {1, 2}}});
    }
    void TearDown() override
    {
        ff::avformat_free_context(s);
        LibrariesTest::TearDown();
    }
    // The indexes of the streams that match, or the error code.
    std::string Matches(const char* Sel)
    {
        // Indexes are joined without a separator, so "04" means streams 0 and 4. This stays
        // readable only with at most ten streams.
        std::string r;
        for (unsigned i = 0; i < s->nb_streams; ++i) {
            int m = check_stream_specifier(s, s->streams[i], Sel);
            // One error replaces the indexes gathered so far, so a malformed specifier is noticed
            // even if only a later stream brings it out.
            if (m < 0)
                return "error " + std::to_string(m);
            if (m)
                r += std::to_string(i);
        }
        return r;
    }
    AVFormatContext* s = nullptr;
};

// A number after a type or program counts within that group: "v:1" is the second video stream,
// index 4, and "p:3:1" the second stream of program 3, index 2. "V" leaves out the attached
// picture. "i:259" is id 0x103, stream 3. A well-formed specifier that fits nothing, such as "9",
// gives an empty result and no error.
TEST_F(SpecifierTest, SelectsStreams)
{
    struct Case {
        const char* sel;
        const char* streams;
    } cases[] = {
        {"", "0123456"},
        {"1", "1"},
        {"0x2", "2"},
        {"9", ""},
        {"v", "04"},
        {"V", "0"},
        {"v:1", "4"},
        {"a", "12"},
        {"a:1", "2"},
        {"a:2", ""},
        {"s", "3"},
        {"d", "5"},
        {"t", "6"},
        {"p:3", "02"},
        {"p:3:1", "2"},
        {"p:3:a", "2"},
        {"p:4:a:0", "1"},
        {"p:5", ""},
        {"#0x102", "2"},
        {"i:259", "3"},
        {"m:language:eng", "13"},
        {"m:language", "123"},
        {"a:m:language:ger", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.sel), c.streams) << c.sel;
}

// The library's own matcher reads the same syntax; both must agree on every
// well-formed specifier.
TEST_F(SpecifierTest, AgreesWithTheLibrarysMatcher)
{
    // The log level is global to the library; it is lowered for the comparison and restored
    // afterwards.
    const int keep = ff::av_log_get_level();
    ff::av_log_set_level(AV_LOG_QUIET);
    for (const char* sel : {"1", "0x2", "9", "v", "V", "v:1", "a", "a:1", "a:2", "s", "d", "t", "p:3", "p:3:1",
                             "p:3:a", "p:4:a:0", "p:5", "#0x102", "i:259", "m:language:eng", "m:language",
                             "a:m:language:ger", "u", "v:u"}) {
        for (unsigned i = 0; i < s->nb_streams; ++i) {
            int mine = check_stream_specifier(s, s->streams[i], sel);
            int lib = ff::avformat_match_stream_specifier(s, s->streams[i], sel);
            EXPECT_EQ(mine, lib) << sel << " stream " << i;
        }
    }
    ff::av_log_set_level(keep);
}

TEST_F(SpecifierTest, MalformedSpecifiersAreErrors)
{
    for (const char* sel : {"x", "v:", "a:x", "p:", "p:x", "1a", "v:a", "#", "m:", "-1", "v:-1", "u:1"})
        EXPECT_EQ(Matches(sel), "error " + std::to_string(AVERROR(EINVAL))) << sel;
}

// For stream 0, "b:v" applies and becomes plain "b", while "b:a" and "ar" drop out; for stream 1
// it is the other way round. The private option "data_partitioning" stays only for the encoder
// that has it.
TEST_F(SpecifierTest, FilterCodecOptionsKeepsWhatAppliesToTheStream)
{
    AVDictionary* opts = nullptr;
    for (auto [k, v] : {std::pair{"b:v", "1000k"}, {"b:a", "128k"}, {"g", "12"}, {"crf", "20"},
                        {"data_partitioning", "1"}, {"ar", "44100"}, {"vqmin", "3"}})
        ff::av_dict_set(&opts, k, v, 0);
    // In FFmpeg a context with an output format is one being written, which fits the encoders
    // passed below.
    s->oformat = ff::av_guess_format("matroska", nullptr, nullptr);

    struct Case {
        unsigned stream;
        const char* encoder;
        const char* expected;  // key=value; in order
    } cases[] = {
        // "vqmin" loses its type letter; "crf" belongs to neither encoder.
        {0, "mpeg4", "b=1000k;g=12;data_partitioning=1;qmin=3;"},
        {1, "mp2", "b=128k;ar=44100;"},
    };
    for (const Case& c : cases) {
        AVDictionary* f = FilterCodecOptions(opts, ff::avcodec_find_encoder_by_name(c.encoder), s, s->streams[c.stream]);
        std::string got;
        const AVDictionaryEntry* e = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous
        // entry moves on to the next, so this walks the dictionary in stored order.
        while ((e = ff::av_dict_get(f, "", e, AV_DICT_IGNORE_SUFFIX)))
            got += std::string(e->key) + "=" + e->value + ";";
        ff::av_dict_free(&f);
        EXPECT_EQ(got, c.expected) << c.encoder;
    }
    EXPECT_EQ(FilterCodecOptions(opts, nullptr, s, s->streams[0]), nullptr);
    // One malformed specifier voids the whole result: the valid options are still in opts, yet no
    // dictionary comes back.
    ff::av_dict_set(&opts, "g:x", "1", 0);
    EXPECT_EQ(FilterCodecOptions(opts, ff::avcodec_find_encoder_by_name("mpeg4"), s, s->streams[0]), nullptr);
    ff::av_dict_free(&opts);
}

TEST_F(SpecifierTest, FindStreamInfoOptionsGivesOneDictionaryPerStream)
{
    // The decoder is looked up from the codec id, so the streams whose options are checked need
    // one.
    s->streams[0]->codecpar->codec_id = AV_CODEC_ID_H264;
    s->streams[1]->codecpar->codec_id = AV_CODEC_ID_AAC;
    AVDictionary* opts = nullptr;
    ff::av_dict_set(&opts, "threads:v", "2", 0);
    ff::av_dict_set(&opts, "b", "1", 0);
    AVDictionary** per = FindStreamInfoOptions(s, opts);
    ASSERT_NE(per, nullptr);
    EXPECT_EQ(TTestTask::DictValue(per[0], "threads"), "2");
    EXPECT_EQ(TTestTask::DictValue(per[1], "threads"), "<none>");
    EXPECT_EQ(per[2], nullptr);  // no decoder for an unset codec id
    // Takes the array pointer by reference, frees the dictionaries and the array, and leaves the
    // pointer null.
    FreeStreamInfoOptions(per, s->nb_streams);
    EXPECT_EQ(per, nullptr);
    ff::av_dict_free(&opts);

    AVFormatContext* empty = ff::avformat_alloc_context();
    // Without streams there is nothing to allocate, so null is a normal answer here and not a
    // failure.
    EXPECT_EQ(FindStreamInfoOptions(empty, nullptr), nullptr);
    ff::avformat_free_context(empty);
}

TEST(GrowArrayTest, GrowsZeroedAndRefusesHugeSizes)
{
    int count = 0;
    auto* a = static_cast<int32_t*>(GrowArray(nullptr, 4, count, 3));
    EXPECT_EQ(count, 3);
    // The OR is 0 only if all three elements are 0.
    EXPECT_EQ(a[0] | a[1] | a[2], 0);
    a[2] = 7;
    EXPECT_EQ(GrowArray(a, 4, count, 2), a);  // never shrinks
    EXPECT_EQ(GrowArray(a, 4, count, 3), a);
    // Growing may move the block, so the result has to replace the old pointer. Old elements are
    // kept and the new ones, 3 and 4, start as zero.
    a = static_cast<int32_t*>(GrowArray(a, 4, count, 5));
    EXPECT_EQ(a[2], 7);
    EXPECT_EQ(a[3] | a[4], 0);
    try {
        // 2147483647 / 16 is 134217727 elements, and exactly this number is already refused. The
        // check comes before the array is touched, so count stays 5, a remains valid to free, and
        // the element size differing from the 4 used above does no harm.
        GrowArray(a, 16, count, 2147483647 / 16);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Array too big.");
    }
    EXPECT_EQ(count, 5);
    std::free(a);
}

// The reported size includes a zero byte added at the end: "abc" gives 4 and an empty file 1, so
// success never means size 0. On failure the size is set to 0.
TEST(ReadWholeFileTest, ReadsFilesAndRefusesTheRest)
{
    TempDir dir;
    WriteTextFile(dir.file("a.txt"), "abc");
    WriteTextFile(dir.file("empty.txt"), "");
    // Opening a pipe for reading normally blocks until something opens it for writing, so a reader
    // that does not check the file type first would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    struct Case {
        std::string name;
        int result;
        size_t size;
    } cases[] = {
        {dir.file("a.txt"), 0, 4},
        {dir.file("empty.txt"), 0, 1},
        {dir.file("missing.txt"), -1, 0},
        {dir.path(), -1, 0},
        {dir.file("pipe"), -1, 0},  // refused without waiting for a writer
        {dir.file("dangling"), -1, 0},
    };
    for (const Case& c : cases) {
        uint8_t* buf = nullptr;
        // A start value that no case expects, so the check below proves that the size is written
        // on failure as well.
        size_t size = 99;
        EXPECT_EQ(ReadWholeFile(c.name.c_str(), buf, size), c.result) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        if (c.result == 0) {
            ASSERT_NE(buf, nullptr);
            EXPECT_EQ(buf[size - 1], 0);
        }
        // The caller owns the buffer and releases it with free.
        std::free(buf);
    }
}

}  // namespace

namespace {

TEST(OptDefaultUnbound, RefusesClearlyWithoutTheLibraries)
{
    // The libraries are unloaded first, so opt_default has to throw an ordinary exception rather
    // than call through functions that are not bound.
    FFLoader().UnloadAll();
    TFFOptions opts;
    std::string error;
    try {
        opt_default(opts, "g", "12", error);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // message and leaves open which library is named.
        EXPECT_EQ(e.Message().rfind("Library ", 0), 0u) << e.Message();
    }
}

}  // namespace
