/*
 * Scans a whole per-stream option array for the entry that governs one stream.
 */
#include "engine/transcode/FFmpegStreamOptions.h"

#include "engine/common/FFTexts.h"
#include "engine/common/StreamSpecifiers.h"

int MatchingPerStreamEntry(TFFmpegOptions& Task, const TSpecifierOpt* Opts, int Count, AVFormatContext* S,
                           AVStream* St)
{
    int found = -1;
    for (int i = 0; i < Count; ++i) {
        int r = check_stream_specifier(S, St, Opts[i].specifier);
        if (r > 0) {
            // No break here: with "v" then "v:0", the first video stream ends at index 1.
            found = i;
        } else if (r < 0) {
            Task.Fatal(TFailureKind::Refusal, ErrorCodeText("check_stream_specifier", r));
        }
    }
    return found;
}
