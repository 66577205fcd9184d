#pragma once
// The long clip the run-control benchmarks convert: a minute of 720p H.264 +
// AAC, made with the ffmpeg tool once and kept for later runs.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace bench {

inline bool FileHasData(const std::string& APath)
{
    struct stat st{};
    return ::stat(APath.c_str(), &st) == 0 && st.st_size > 0;
}

// Makes AClip unless it is there already; false when it cannot be made.
inline bool MakeLongClip(const std::string& AClip)
{
    if (FileHasData(AClip))
        return true;
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=60 "
                             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -ac 2 "
                             "-c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 4M -c:a aac '" +
                             AClip + "'";
    return std::system(make.c_str()) == 0 && FileHasData(AClip);
}

}  // namespace bench
