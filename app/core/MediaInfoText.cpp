/*
 * Turns the data of one media file into the strings a properties view shows. ReadMediaInfo empties
 * the texts, sorts out a source that cannot be read before the decoder tries it, then fills the
 * picture and sound groups from the opened file, with FrameRateText and BitRateText wording the
 * rates. A false result means that nothing was filled; an exception while filling is reported but
 * still gives true, with the texts set so far. Nothing here closes the decoder, so after success
 * the file is still open on it.
 */
#include "app/core/MediaInfoText.h"

#include "app/core/ErrorReport.h"
#include "app/core/EventsLog.h"
#include "app/core/MediaLoading.h"
#include "app/core/MediaQueue.h"
#include "app/core/TimeText.h"
#include "app/core/Translation.h"

#include "engine/decoder/FFDecode.h"
#include "platform/rtl/Files.h"

#include <cmath>

std::string FrameRateText(int ANumerator, int ADenominator)
{
    // The zero test also guards the division below; 0 over 1 passes and gives "0 fps".
    if (ADenominator <= 0 || ANumerator < 0)
        return "";
    const double rate = static_cast<double>(ANumerator) / ADenominator;
    // 30000/1001 is 29.97 and shows as 30, while 25/2 is 12.5 and shows as 12.
    return std::to_string(static_cast<long long>(std::nearbyint(rate))) + " " + TranslateText("fps");
}

std::string BitRateText(int ABitRate)
{
    if (ABitRate <= 0)
        return TranslateText("is not preseted");
    // Whole division drops the remainder: 127999 shows as 127, and 1 to 999 as 0.
    return std::to_string(ABitRate / 1000) + " " + TranslateText("Kb");
}

bool ReadMediaInfo(TFFDecoder& ADecoder, const std::string& ASource, TMediaInfoTexts& ATexts,
                   const std::function<void(const std::string&)>& ASay)
{
    ATexts = TMediaInfoTexts{};
    if (SourceUnreadable(ASource)) {
        const std::string text = UnreadableSourceText(ASource);
        AddLogLine(text);
        // Calling an empty std::function throws, so a caller may pass none and get the log line
        // alone.
        if (ASay)
            ASay(text + "\r\n" + TranslateText("It was moved, renamed or deleted after it was added."));
        return false;
    }
    if (!ADecoder.LoadFile(ASource)) {
        AddUntimedLogLine("");
        AddLogLine(TranslateText("File load error") + ": " + ADecoder.LastErrMsg());
        AddUntimedLogLine("");
        SendErrorReport(TranslateText("The information for this media is unavailable.") + ADecoder.LastErrMsg(),
                        "CLM_ProbeLoadFile");
        return false;
    }
    ATexts.FileName = ExtractFileName(ASource);
    ATexts.Length = FormatMicroseconds(std::max<std::int64_t>(ADecoder.FileStreamInfo().Duration, 0));
    try {
        // The picture the queue shows: a moving picture, not a cover that
        // comes with it; a cover alone is a still picture, with no rates.
        bool cover = false;
        TVideoStreamInfo v;
        const int video = ChooseVideoStream(ADecoder, &cover);
        // The index is tested first, so -1 for a file without a picture never reaches the decoder.
        if (video >= 0 && ADecoder.GetVideoStreamInfo(video, v)) {
            ATexts.Resolution = std::to_string(v.Width) + "x" + std::to_string(v.Height);
            ATexts.Cover = cover;
            // In a name without a bracket, find gives npos and substr keeps all of it.
            if (cover) {
                // The codec's short name, without the long one the
                // engine adds in brackets ("mjpeg(MJPEG (Motion JPEG))").
                ATexts.Codec = v.CodecName.substr(0, v.CodecName.find('('));
            } else {
                ATexts.VideoBitRate = BitRateText(v.BitRate);
                ATexts.FrameRate = FrameRateText(v.FrameRate.num, v.FrameRate.den);
            }
        }
        // The first sound track: the first entry of the item's track list.
        for (int s = 0; s < ADecoder.StreamCount(); ++s) {
            if (ADecoder.IsAudioStream(s)) {
                TAudioStreamInfo a;
                // A track whose data cannot be read is passed over and the next one is tried.
                if (!ADecoder.GetAudioStreamInfo(s, a))
                    continue;
                ATexts.SampleRate = std::to_string(a.SampleRate) + " " + TranslateText("Hz");
                ATexts.Channels = std::to_string(a.Channels) + " " + TranslateText("channel");
                ATexts.AudioBitRate = BitRateText(a.BitRate);
                break;
            }
        }
    } catch (const std::exception&) {
        SendErrorReport(TranslateText("Error writing file info"), "CLM_WriteFileInfo");
    }
    return true;
}
