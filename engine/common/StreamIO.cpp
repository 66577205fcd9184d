#include "engine/common/StreamIO.h"

#include <cstdint>
#include <cstdio>

#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "platform/classes/Streams.h"

namespace {

constexpr int kBufferSize = 65536;

int ReadStream(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    try {
        const int64_t n = static_cast<TStream*>(AOpaque)->Read(ABuffer, ASize);
        if (n == 0)
            return AVERROR_EOF;
        if (n < 0 || n > ASize)
            return AVERROR(EIO);
        return int(n);
    } catch (...) {
        return AVERROR(EIO);
    }
}

int WriteStream(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    try {
        // A short write is a full device or a closed stream: the muxer
        // must learn of it rather than go on with a hole in the file.
        return static_cast<TStream*>(AOpaque)->Write(ABuffer, ASize) == ASize ? ASize : AVERROR(EIO);
    } catch (...) {
        return AVERROR(EIO);
    }
}

int64_t SeekStream(void* AOpaque, int64_t AOffset, int AWhence)
{
    auto* s = static_cast<TStream*>(AOpaque);
    try {
        if (AWhence == AVSEEK_SIZE)
            return s->Size();
        const int whence = AWhence & ~AVSEEK_FORCE;
        TSeekOrigin origin = soBeginning;
        if (whence == SEEK_CUR)
            origin = soCurrent;
        else if (whence == SEEK_END)
            origin = soEnd;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        const int64_t at = s->Seek(AOffset, origin);
        return at < 0 ? AVERROR(EIO) : at;
    } catch (...) {
        return AVERROR(EIO);
    }
}

}  // namespace

std::string StreamFileName(const TStream* AStream, const std::string& APrivateData)
{
    char head[48];
    std::snprintf(head, sizeof head, "stream:%llu:",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(AStream)));
    return head + APrivateData;
}

AVIOContext* OpenStreamIO(TStream* AStream, bool AWrite)
{
    if (!AStream)
        return nullptr;
    auto* buf = static_cast<uint8_t*>(ff::av_malloc(kBufferSize));
    if (!buf)
        return nullptr;
    AVIOContext* pb = ff::avio_alloc_context(buf, kBufferSize, AWrite ? 1 : 0, AStream, AWrite ? nullptr : ReadStream,
                                             AWrite ? WriteStream : nullptr, SeekStream);
    if (!pb) {
        ff::av_free(buf);
        return nullptr;
    }
    return pb;
}

bool IsStreamIO(const AVIOContext* APb)
{
    return APb && (APb->read_packet == ReadStream || APb->write_packet == WriteStream);
}

void CloseStreamIO(AVIOContext*& APb)
{
    if (!APb)
        return;
    if (APb->write_flag)
        ff::avio_flush(APb);
    ff::av_freep(&APb->buffer);
    ff::avio_context_free(&APb);
}

void CloseOutputIO(AVIOContext*& APb)
{
    if (IsStreamIO(APb))
        CloseStreamIO(APb);
    else if (APb)
        ff::avio_closep(&APb);
}
