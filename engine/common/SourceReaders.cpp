/*
 * Keeps a table of readers by name prefix behind one mutex, and opens a media input through a
 * matching reader or else through FFmpeg itself. On opening, the reader's calls are copied out of
 * the table and paired with the handle it gave; this pair is the opaque pointer of a custom
 * AVIOContext, whose callbacks pass reads and seeks on to the reader. FFmpeg leaves a custom
 * context to its owner, so an input opened here has to be closed with CloseSourceInput, which
 * frees the source after the format context.
 */
#include "engine/common/SourceReaders.h"

#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"

#include <map>
#include <mutex>

namespace {

struct TRegistry {
    std::mutex Lock;
    std::map<std::string, TSourceReader> Readers;
};

TRegistry& Registry()
{
    // Built on the first call, so a registration made while other globals are still being
    // constructed finds it ready.
    static TRegistry r;
    return r;
}

// One open source: its reader's calls (copied, so unregistering meanwhile
// does no harm) and the plug-in's handle.
struct TOpenSource {
    TSourceReader Reader;
    void* Handle = nullptr;
};

int ReadSource(void* AOpaque, std::uint8_t* ABuffer, int ASize)
{
    auto* s = static_cast<TOpenSource*>(AOpaque);
    const std::int32_t n = s->Reader.Read(s->Handle, ABuffer, ASize);
    if (n == 0)
        return AVERROR_EOF;
    // A count above ASize cannot be a valid answer: FFmpeg would take bytes past the buffer's end
    // for data.
    if (n < 0 || n > ASize)
        return AVERROR(EIO);
    return n;
}

std::int64_t SeekSource(void* AOpaque, std::int64_t AOffset, int AWhence)
{
    auto* s = static_cast<TOpenSource*>(AOpaque);
    // AVSEEK_FORCE is a hint added to the whence value; without it the reader sees a plain origin
    // or AVSEEK_SIZE.
    const std::int64_t r = s->Reader.Seek(s->Handle, AOffset, AWhence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(EIO) : r;
}

bool FindReader(const std::string& AName, TSourceReader& AReader)
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.Lock);
    // The map is sorted, so when one prefix begins another the shorter one comes first and wins.
    for (const auto& [prefix, reader] : r.Readers)
        if (AName.compare(0, prefix.size(), prefix) == 0) {
            AReader = reader;
            return true;
        }
    return false;
}

void FreeSource(AVIOContext*& APb)
{
    if (!APb)
        return;
    auto* s = static_cast<TOpenSource*>(APb->opaque);
    s->Reader.Close(s->Handle);
    delete s;
    // FFmpeg may have replaced the buffer since the context was made, so the context's current one
    // is freed; avio_context_free leaves it alone.
    ff::av_freep(&APb->buffer);
    ff::avio_context_free(&APb);
}

}  // namespace

bool RegisterSourceReader(const std::string& APrefix, const TSourceReader& AReader)
{
    if (APrefix.empty() || !AReader.Open || !AReader.Read || !AReader.Seek || !AReader.Close)
        return false;
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.Lock);
    r.Readers[APrefix] = AReader;
    return true;
}

void UnregisterSourceReader(const std::string& APrefix)
{
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.Lock);
    r.Readers.erase(APrefix);
}

bool IsReaderSourceName(const std::string& AName)
{
    TSourceReader unused;
    return FindReader(AName, unused);
}

int OpenSourceInput(AVFormatContext** ACtx, const std::string& AName, const AVInputFormat* AFormat,
                    AVDictionary** AOptions)
{
    TSourceReader reader;
    if (!FindReader(AName, reader)) {
        // An "fflags" option holding the custom-I/O bit would make the
        // library take the I/O context it opens itself for the caller's and
        // never close it: the flags go on the context here, without that
        // bit, unless the caller brought a context of its own.
        const AVDictionaryEntry* flags =
            AOptions && *AOptions ? ff::av_dict_get(*AOptions, "fflags", nullptr, 0) : nullptr;
        if (flags && !(*ACtx && (*ACtx)->pb)) {
            if (!*ACtx && !(*ACtx = ff::avformat_alloc_context()))
                return AVERROR(ENOMEM);
            // A value the option refuses stays for the library to report.
            if (ff::av_opt_set(*ACtx, "fflags", flags->value, 0) >= 0) {
                (*ACtx)->flags &= ~AVFMT_FLAG_CUSTOM_IO;
                ff::av_dict_set(AOptions, "fflags", nullptr, 0);
            }
        }
        return ff::avformat_open_input(ACtx, AName.c_str(), AFormat, AOptions);
    }

    // Frees the caller's context too, to end as a failed avformat_open_input does.
    auto fail = [ACtx](int ACode) {
        ff::avformat_free_context(*ACtx);
        *ACtx = nullptr;
        return ACode;
    };
    if (!*ACtx && !(*ACtx = ff::avformat_alloc_context()))
        return AVERROR(ENOMEM);
    void* handle = reader.Open(AName.c_str());
    if (!handle)
        return fail(AVERROR(ENOENT));
    constexpr int kSize = 65536;
    auto* buffer = static_cast<std::uint8_t*>(ff::av_malloc(kSize));
    auto* source = new TOpenSource{reader, handle};
    AVIOContext* pb = buffer ? ff::avio_alloc_context(buffer, kSize, 0, source, ReadSource, nullptr, SeekSource)
                             : nullptr;
    // The source is not yet reachable from a context here, so each piece is released by hand.
    if (!pb) {
        ff::av_free(buffer);
        reader.Close(handle);
        delete source;
        return fail(AVERROR(ENOMEM));
    }
    (*ACtx)->pb = pb;
    (*ACtx)->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int r = ff::avformat_open_input(ACtx, AName.c_str(), AFormat, AOptions);
    if (r < 0)
        FreeSource(pb);  // the library freed the context, never a custom reader
    return r;
}

void CloseSourceInput(AVFormatContext** ACtx)
{
    if (!ACtx || !*ACtx)
        return;
    // This has to be found out before the close, which frees the format context. The read callback
    // marks the contexts made here; another owner's custom context is left to that owner.
    AVIOContext* own = ((*ACtx)->flags & AVFMT_FLAG_CUSTOM_IO) && (*ACtx)->pb &&
                               (*ACtx)->pb->read_packet == ReadSource
                           ? (*ACtx)->pb
                           : nullptr;
    // The demuxer may still use the I/O context while it closes, so the source is freed only
    // afterwards.
    ff::avformat_close_input(ACtx);
    FreeSource(own);
}
