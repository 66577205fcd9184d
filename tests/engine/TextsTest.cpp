// Texts of FFmpeg values: error codes, time stamps, frame durations, time
// zones, codec and type names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFTexts.h"

// Each text is the caller's prefix, a colon and the words for the code. Connection refused is
// expected under two numbers, -10061 and -111, and a code without words, 0 included, falls back to
// its number.
TEST(EngineTexts, ErrorCodeText) {
    const std::pair<int, const char*> cases[] = {
        {-2, "a.avi: No such file or directory"},
        {-10061, "a.avi: Connection refused"},
        {-111, "a.avi: Connection refused"},
        {-41, "a.avi: Error number -41 occurred"},
        {-1094995529, "a.avi: Invalid data found when processing input"},
        {-541478725, "a.avi: End of file"},
        {-10035, "a.avi: WSAEWOULDBLOCK"},
        {AVERROR_DECODER_NOT_FOUND, "a.avi: Decoder not found"},
        {AVERROR_OPTION_NOT_FOUND, "a.avi: Option not found"},
        {0, "a.avi: Error number 0 occurred"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(ErrorCodeText("a.avi", code), text) << code;
}

// Codes the table does not hold but the loaded library has words for are
// told in those words, never as a bare number; a code nobody has words for
// keeps the number.
TEST(EngineTexts, ErrorCodeTextTakesTheLibrarysWords) {
    ASSERT_TRUE(FFLoader().Load(avUtil)) << FFLoader().LastErrMsg();
    const std::pair<int, const char*> cases[] = {
        {AVERROR_EXTERNAL, "Encoding failed: Generic error in an external library"},
        {AVERROR_BUG2, "Encoding failed: Internal bug, should not have happened"},
        {AVERROR_EXPERIMENTAL, "Encoding failed: Experimental feature"},
        {AVERROR(ERFKILL), "Encoding failed: Operation not possible due to RF-kill"},
        {-2, "Encoding failed: No such file or directory"},
        {-41, "Encoding failed: Error number -41 occurred"},
        {0, "Encoding failed: Error number 0 occurred"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(ErrorCodeText("Encoding failed", code), text) << code;
}

// Values are in microseconds and are cut, not rounded: 3725123456 is 3725.123 s, or 1 h 2 min 5 s,
// and 999 gives .000. Hours run past 99 without wrapping into days, and a negative value carries
// its sign in every nonzero field.
TEST(EngineTexts, TimestampText) {
    const std::pair<int64_t, const char*> cases[] = {
        {3725123456LL, "01:02:05.123"},  {0, "00:00:00.000"},       {360000000000LL, "100:00:00.000"},
        {-3725123456LL, "-01:-02:-05.-123"}, {AV_NOPTS_VALUE, "N/A"}, {999, "00:00:00.000"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(TimestampText(value), text) << value;
}

TEST(EngineTexts, DecimalTimestamps) {
    ASSERT_TRUE(FFLoader().Load(avUtil)) << FFLoader().LastErrMsg();
    EXPECT_EQ(DecimalTimestampText(-500000, {1, 1000000}), "-0.500000");
    EXPECT_EQ(DecimalTimestampText(1500000, {1, 1000000}), "1.500000");
    // The value is multiplied by its time base: -45000 / 90000 is -0.5, and the minus must survive
    // although the whole part is zero.
    EXPECT_EQ(DecimalTimestampText(-45000, {1, 90000}), "-0.500000");
    EXPECT_EQ(DecimalTimestampText(123, {1, 1000}), "0.123000");
    // A missing time stamp gives an empty text here, whereas TimestampText gives N/A.
    EXPECT_EQ(DecimalTimestampText(AV_NOPTS_VALUE, {1, 1000}), "");
    FFLoader().Unload(avUtil);
}

TEST(EngineTexts, FrameDurations) {
    // 1001 / 30000 s is 33366.67 microseconds, cut to 33366. A rate with a zero on either side
    // must not divide by zero; it gives 40000, the duration at 25 frames a second.
    EXPECT_EQ(FrameDurationFromRate({30000, 1001}), 33366);
    EXPECT_EQ(FrameDurationFromRate({25, 1}), 40000);
    EXPECT_EQ(FrameDurationFromRate({0, 0}), 40000);
    EXPECT_EQ(FrameDurationFromRate({25, 0}), 40000);
}

TEST(EngineTexts, TimeZones) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv below may invalidate the text getenv pointed to; afterwards the
    // pointer only tells whether TZ was set.
    std::string keep = saved ? saved : "";
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "UTC"}, {"IST-5:30", "UTC-05:30"}, {"PST8", "UTC+08:00"}};
    for (auto [tz, text] : cases) {
        setenv("TZ", tz, 1);
        tzset();
        EXPECT_EQ(TimeZoneText(), text) << tz;
    }
    setenv("TZ", "IST-5:30", 1);
    // Here east is positive: 5 h 30 min is 330 of a day's 1440 minutes.
    EXPECT_NEAR(LocalTimeOffset(), 330.0 / 1440.0, 1e-9);
    // 86400 s is one whole day, so 1 January 1970 counts as day 25569.
    EXPECT_NEAR(UnixTimeToLocal(86400), 25570.0 + 330.0 / 1440.0, 1e-9);
    // An unset TZ is removed again rather than set empty, since the C library treats the two
    // differently.
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(EngineTexts, TypeNames) {
    EXPECT_EQ(MediaTypeText(AVMEDIA_TYPE_VIDEO), "Video");
    EXPECT_EQ(MediaTypeText(AVMEDIA_TYPE_SUBTITLE), "Subtitle");
    EXPECT_EQ(MediaTypeText(AVMEDIA_TYPE_ATTACHMENT), "Attachment");
    EXPECT_EQ(MediaTypeText(-1), "Unknown");
    EXPECT_EQ(PictureTypeText(AV_PICTURE_TYPE_B), "Bi-dir predicted");
    EXPECT_EQ(PictureTypeText(AV_PICTURE_TYPE_BI), "BI type");
    EXPECT_EQ(PictureTypeText(0), "Unknown");
}

TEST(EngineTexts, CodecDescriptions) {
    ASSERT_TRUE(FFLoader().Load(DecoderLibraries)) << FFLoader().LastErrMsg();
    AVCodecParameters* par = ff::avcodec_parameters_alloc();
    par->codec_id = AV_CODEC_ID_MP3;
    EXPECT_EQ(CodecDescriptionText(par, false), "mp3float(MP3 (MPEG audio layer 3))");
    par->codec_id = AV_CODEC_ID_NONE;
    // MKTAG puts the first letter in the lowest byte, so the hexadecimal form reads backwards:
    // 0x44 is D and 0x58 is X.
    par->codec_tag = MKTAG('X', 'V', 'I', 'D');
    EXPECT_EQ(CodecDescriptionText(par, false), "XVID / 0x44495658");
    par->codec_tag = 0x00000001;
    EXPECT_EQ(CodecDescriptionText(par, false), "0x0001");
    // The tag is still 1 from the previous case, so this also shows that a known codec id takes
    // precedence over the tag.
    par->codec_id = AV_CODEC_ID_MPEG2TS;
    EXPECT_EQ(CodecDescriptionText(par, false), "mpeg2ts");
    // Freed before the unload, while the library that provides this function is still loaded.
    ff::avcodec_parameters_free(&par);
    FFLoader().Unload(DecoderLibraries);
}
