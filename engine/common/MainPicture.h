#pragma once
// Which of a file's pictures is its main one, as the ffmpeg tool takes it:
// the largest, a stream the container marks as default counting as
// 5,000,000 pixels more; a cover (one picture for the whole file) only
// where no moving picture is; the first of equals. The engine's own choice
// of an output's picture and the application's (loading, thumbnails,
// Properties) both follow it.
#include <algorithm>
#include <cstdint>

struct TPictureRank {
    int Width = 0, Height = 0;
    bool Default = false;  // marked as the stream to show
    bool Cover = false;    // one picture for the whole file
};

// A moving picture's weight: its pixels, and the default mark's bonus.
inline std::int64_t MainPictureScore(const TPictureRank& A)
{
    return static_cast<std::int64_t>(std::max(A.Width, 0)) * std::max(A.Height, 0) + (A.Default ? 5000000 : 0);
}

// Whether A makes a better main picture than B, met before it (equals: B).
inline bool BetterMainPicture(const TPictureRank& A, const TPictureRank& B)
{
    if (A.Cover || B.Cover)
        return !A.Cover;
    return MainPictureScore(A) > MainPictureScore(B);
}
