#pragma once
// The texts of "Properties" for a file item, read afresh from the file: the
// values the properties window shows next to its captions.
#include <functional>
#include <string>

class TFFDecoder;
struct AVRational;

struct TMediaInfoTexts {
    std::string FileName, Length;                               // "File name:", "Video Length:"
    std::string Resolution, VideoBitRate, FrameRate;            // group "Video"
    // The picture is a cover, not a moving picture: group "Picture" with its
    // size and codec (Codec), no rates.
    bool Cover = false;
    std::string Codec;
    std::string SampleRate, Channels, AudioBitRate;             // group "Audio"
};

// "<n> fps": the rate rounded to whole frames, halves to even; "" when the
// rate is unknown (no denominator).
std::string FrameRateText(int ANumerator, int ADenominator);
// "<kb> Kb", or "is not preseted" when the rate is 0 or less.
std::string BitRateText(int ABitRate);

// Opens ASource on the decoder and fills the texts (the video stream the
// queue shows, ChooseVideoStream, and the last audio stream); false when the
// window is not to be shown. A
// source file gone from the disk (or unreadable) is the user's to mend: an
// events-log line and ASay with the file named. Any other failure: the
// events-log lines and the error report.
bool ReadMediaInfo(TFFDecoder& ADecoder, const std::string& ASource, TMediaInfoTexts& ATexts,
                   const std::function<void(const std::string&)>& ASay);
