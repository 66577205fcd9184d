/*
 * Lets FFmpeg read or write a TStream through a custom AVIOContext. OpenStreamIO notes the
 * stream's position as the zero of the media, and the callbacks translate FFmpeg's calls to the
 * stream; they turn exceptions into error codes, since these must not unwind through FFmpeg's C
 * code. The callbacks' addresses are also the mark by which IsStreamIO knows these contexts, and
 * CloseOutputIO chooses the way of closing by it. The TStream is borrowed and stays open.
 */
#include "engine/common/StreamIO.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "platform/classes/Streams.h"

namespace {

constexpr int kBufferSize = 65536;

// The media begins where the stream stood when it was opened: offsets are
// counted from there.
struct TStreamIO {
    TStream* Stream;
    int64_t Base;
};

int ReadStream(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    try {
        const int64_t n = static_cast<TStreamIO*>(AOpaque)->Stream->Read(ABuffer, ASize);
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
        return static_cast<TStreamIO*>(AOpaque)->Stream->Write(ABuffer, ASize) == ASize ? ASize : AVERROR(EIO);
    } catch (...) {
        return AVERROR(EIO);
    }
}

int64_t SeekStream(void* AOpaque, int64_t AOffset, int AWhence)
{
    auto* io = static_cast<TStreamIO*>(AOpaque);
    TStream* s = io->Stream;
    try {
        if (AWhence == AVSEEK_SIZE)
            return s->Size() - io->Base;
        const int whence = AWhence & ~AVSEEK_FORCE;
        TSeekOrigin origin = soBeginning;
        if (whence == SEEK_SET)
            AOffset += io->Base;
        else if (whence == SEEK_CUR)
            origin = soCurrent;
        else if (whence == SEEK_END)
            origin = soEnd;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        const int64_t at = s->Seek(AOffset, origin);
        // With a Base of 100, SEEK_SET to 50 moves the stream to 150 and answers 50. Offsets from
        // the current place or the end need no shift on the way in, but their result does. A place
        // before Base is outside the media and is an error, though the stream has already moved.
        return at < io->Base ? AVERROR(EIO) : at - io->Base;
    } catch (...) {
        return AVERROR(EIO);
    }
}

}  // namespace

std::string StreamFileName(const TStream* AStream, const std::string& APrivateData)
{
    // The fixed part needs at most 29 bytes: 7 for the word and colon, 20 digits of a 64-bit
    // number, a colon and the final null.
    char head[48];
    std::snprintf(head, sizeof head, "stream:%llu:",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(AStream)));
    return head + APrivateData;
}

AVIOContext* OpenStreamIO(TStream* AStream, bool AWrite)
{
    if (!AStream)
        return nullptr;
    int64_t base = 0;
    try {
        base = AStream->Position();
    } catch (...) {
        return nullptr;
    }
    auto* buf = static_cast<uint8_t*>(ff::av_malloc(kBufferSize));
    auto* io = new (std::nothrow) TStreamIO{AStream, base < 0 ? 0 : base};
    AVIOContext* pb = buf && io ? ff::avio_alloc_context(buf, kBufferSize, AWrite ? 1 : 0, io,
                                                         AWrite ? nullptr : ReadStream, AWrite ? WriteStream : nullptr,
                                                         SeekStream)
                                : nullptr;
    // Reached when any of the three allocations failed; av_free and delete both accept null.
    if (!pb) {
        ff::av_free(buf);
        delete io;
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
    // The flush calls WriteStream with the TStreamIO, so it must come before the delete; without
    // it the bytes still buffered would be lost.
    if (APb->write_flag)
        ff::avio_flush(APb);
    delete static_cast<TStreamIO*>(APb->opaque);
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
