/*
 * Runs zlib between a caller's memory and another TStream, with FBuffer as the staging area on the
 * zlib side. Compression collects deflated bytes there and passes them on when the buffer is full
 * or at Finish; decompression refills it from the source when its input runs out. Both remember
 * where they left the other stream and go back there at the start of a transfer, so other users
 * may move its position between calls. OnProgress is raised after each buffer transfer, and its
 * handler may free the stream, so the loops stop at once when DoProgress returns false.
 */
#include "skin/core/ZLibStreams.h"
#include "platform/classes/LifeWatch.h"

#include <algorithm>

namespace {

constexpr const char* kInvalidOperation = "Invalid stream operation";

int ZLevel(TCompressionLevel level)
{
    switch (level) {
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clMax: return 9;
    default: return Z_DEFAULT_COMPRESSION;
    }
}

// zlib counts in 32-bit units per call; larger requests are fed in slices.
constexpr std::int64_t kMaxSlice = 1 << 30;

}  // namespace

// Transfers start at the position Strm has now, not at its beginning. Strm is used here already,
// so it must not be null, and it must outlive this object.
TCustomZlibStream::TCustomZlibStream(TStream* Strm) : FStrm(Strm), FStrmPos(Strm->Position()) {}

// A stream is no component: it tells the watches on it itself.
TCustomZlibStream::~TCustomZlibStream() { TLifeWatch::Ends(this); }

bool TCustomZlibStream::DoProgress()
{
    return RaiseEvent(this, OnProgress, this);
}

// ---------------------------------------------------------------------------

TCompressionStream::TCompressionStream(TCompressionLevel CompressionLevel, TStream* Dest) : TCustomZlibStream(Dest)
{
    FZRec.next_out = FBuffer;
    FZRec.avail_out = kBufferSize;
    if (deflateInit(&FZRec, ZLevel(CompressionLevel)) < 0)
        throw ECompressionError("error");
}

TCompressionStream::~TCompressionStream()
{
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report; Finish tells callers that ask.
    }
    deflateEnd(&FZRec);
}

void TCompressionStream::SyncDestination()
{
    if (FStrm->Position() != FStrmPos)
        FStrm->SetPosition(FStrmPos);
}

// The position and the emptied buffer are recorded before the handler runs, because after a false
// result no member may be touched.
bool TCompressionStream::FlushBuffer(std::size_t count)
{
    FStrm->WriteBuffer(FBuffer, static_cast<std::int64_t>(count));
    FStrmPos = FStrm->Position();
    FZRec.next_out = FBuffer;
    FZRec.avail_out = kBufferSize;
    return DoProgress();
}

std::int64_t TCompressionStream::Read(void*, std::int64_t) { throw ECompressionError(kInvalidOperation); }

std::int64_t TCompressionStream::Write(const void* Buffer, std::int64_t Count)
{
    if (FFinished)
        throw ECompressionError(kInvalidOperation);
    if (Count <= 0)
        return 0;
    SyncDestination();
    auto* in = static_cast<const unsigned char*>(Buffer);
    std::int64_t left = Count;
    while (left > 0) {
        // avail_in is a 32-bit count: a write of 2.5 GiB goes in as slices of 1, 1 and 0.5 GiB.
        const std::int64_t slice = std::min(left, kMaxSlice);
        FZRec.next_in = const_cast<unsigned char*>(in);
        FZRec.avail_in = static_cast<uInt>(slice);
        while (FZRec.avail_in > 0) {
            if (deflate(&FZRec, Z_NO_FLUSH) < 0)
                throw ECompressionError("error");
            // A progress handler that freed the stream ends the write: nothing
            // is taken in (the caller's WriteBuffer reports the failure).
            if (FZRec.avail_out == 0 && !FlushBuffer(kBufferSize))
                return 0;
        }
        in += slice;
        left -= slice;
    }
    return Count;
}

std::int64_t TCompressionStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    if (Offset == 0 && Origin == soCurrent)
        return static_cast<std::int64_t>(FZRec.total_in);
    throw ECompressionError(kInvalidOperation);
}

void TCompressionStream::Finish()
{
    if (FFinished)
        return;
    // Set before the work starts, so the destructor does not retry a Finish that threw, and a
    // progress handler calling Finish returns at once.
    FFinished = true;
    FZRec.next_in = nullptr;
    FZRec.avail_in = 0;
    SyncDestination();
    for (;;) {
        const int rc = deflate(&FZRec, Z_FINISH);
        // Z_BUF_ERROR is not fatal here; the loop goes on until Z_STREAM_END. With an empty buffer
        // and 20000 bytes still to come, two full buffers of 8192 are flushed in the loop and the
        // last 3616 after it.
        if (rc < 0 && rc != Z_BUF_ERROR)
            throw ECompressionError("error");
        if (rc == Z_STREAM_END)
            break;
        if (FZRec.avail_out == 0 && !FlushBuffer(kBufferSize))
            return;
    }
    const std::size_t filled = kBufferSize - FZRec.avail_out;
    if (filled > 0)
        FlushBuffer(filled);
}

float TCompressionStream::CompressionRate() const
{
    // Input of 1000 bytes and output of 250 give 75; output larger than the input gives a negative
    // rate. Before Finish the figure is provisional, as deflate may still hold input it has not
    // put out.
    if (FZRec.total_in == 0)
        return 0;
    return (1.0f - static_cast<float>(FZRec.total_out) / static_cast<float>(FZRec.total_in)) * 100.0f;
}

// ---------------------------------------------------------------------------

TDecompressionStream::TDecompressionStream(TStream* Source) : TCustomZlibStream(Source)
{
    // No input yet: the source is first read by Read, so a bad zlib header shows up there and not
    // in the constructor.
    FZRec.next_in = FBuffer;
    FZRec.avail_in = 0;
    if (inflateInit(&FZRec) < 0)
        throw EDecompressionError("compression error");
}

TDecompressionStream::~TDecompressionStream() { inflateEnd(&FZRec); }

std::int64_t TDecompressionStream::Read(void* Buffer, std::int64_t Count)
{
    if (Count <= 0 || FEnded)
        return 0;
    if (FStrm->Position() != FStrmPos)
        FStrm->SetPosition(FStrmPos);
    auto* out = static_cast<unsigned char*>(Buffer);
    std::int64_t produced = 0;
    while (produced < Count) {
        if (FZRec.avail_in == 0) {
            const std::int64_t got = FStrm->Read(FBuffer, kBufferSize);
            // The source ran dry before the end mark. FEnded stays false, which is how
            // DecompressStream recognises data cut short.
            if (got <= 0)
                return produced;
            FZRec.next_in = FBuffer;
            FZRec.avail_in = static_cast<uInt>(got);
            FStrmPos = FStrm->Position();
            // A progress handler that freed the stream ends the read: nothing
            // is delivered (the caller's ReadBuffer reports the failure).
            if (!DoProgress())
                return 0;
        }
        const std::int64_t want = std::min(Count - produced, kMaxSlice);
        FZRec.next_out = out + produced;
        FZRec.avail_out = static_cast<uInt>(want);
        const int rc = inflate(&FZRec, Z_NO_FLUSH);
        // avail_out is now the unused room: 4096 wanted with 1000 left adds 3096. Counted before
        // rc is examined, so bytes that arrive together with the end mark are included.
        produced += want - FZRec.avail_out;
        if (rc == Z_STREAM_END) {
            FEnded = true;
            return produced;
        }
        // Z_BUF_ERROR only means no progress was possible with this input.
        if (rc < 0 && rc != Z_BUF_ERROR)
            throw EDecompressionError("compression error");
        // Z_NEED_DICT is positive and passes the test above. No dictionary is supplied, so calling
        // inflate again would get no further.
        if (rc == Z_NEED_DICT)
            throw EDecompressionError("compression error");
    }
    return produced;
}

std::int64_t TDecompressionStream::Write(const void*, std::int64_t) { throw EDecompressionError(kInvalidOperation); }

std::int64_t TDecompressionStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    const auto producedSoFar = static_cast<std::int64_t>(FZRec.total_out);
    if (Offset == 0 && Origin == soBeginning) {
        if (inflateReset(&FZRec) < 0)
            throw EDecompressionError("compression error");
        // Input left in FBuffer belongs to the old position and is dropped; inflateReset has also
        // cleared total_out, so the result is 0.
        FZRec.next_in = FBuffer;
        FZRec.avail_in = 0;
        FEnded = false;
        FStrm->SetPosition(0);
        FStrmPos = 0;
    } else if ((Origin == soCurrent && Offset >= 0) || (Origin == soBeginning && Offset > producedSoFar)) {
        // With 5000 bytes produced, Seek(20000, soBeginning) skips 15000, read as 8192 and 6808.
        std::int64_t skip = Origin == soCurrent ? Offset : Offset - producedSoFar;
        unsigned char scratch[kBufferSize];
        // Read returns 0 both at the end of the data and when a handler freed this object; the
        // watch tells the two apart before a member is used.
        const TLifeWatch watch(this);
        while (skip > 0) {
            const std::int64_t piece = std::min<std::int64_t>(skip, kBufferSize);
            const std::int64_t got = Read(scratch, piece);
            // Freed by a progress handler while it skipped: no position is left.
            if (watch.Gone())
                return -1;
            // Skipping past the end is no error: the returned position is then smaller than the
            // one asked for.
            if (got <= 0)
                break;
            skip -= got;
        }
    } else {
        throw EDecompressionError(kInvalidOperation);
    }
    return static_cast<std::int64_t>(FZRec.total_out);
}

// ---------------------------------------------------------------------------

void CompressStreamMax(TMemoryStream* Source, TStream* Dest)
{
    TCompressionStream zip(TCompressionLevel::clMax, Dest);
    Source->SetPosition(0);
    if (Source->Size() > 0)
        zip.WriteBuffer(Source->Memory(), Source->Size());
    // Called explicitly so that a failure reaches the caller; the destructor would swallow it.
    zip.Finish();
}

void DecompressStream(TStream* Dest, TStream* Source, std::int64_t MaxSize)
{
    Source->SetPosition(0);
    TDecompressionStream unzip(Source);
    unsigned char piece[4096];
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t got = unzip.Read(piece, sizeof piece);
        if (got <= 0)
            break;
        total += got;
        // Checked before the write, so Dest gets no more than MaxSize bytes, though earlier pieces
        // stay in it. With a limit of 10000, two pieces of 4096 are written and a third full one
        // raises.
        if (total > MaxSize)
            throw EDecompressionError("Decompressed data is larger than " + std::to_string(MaxSize) + " bytes");
        Dest->WriteBuffer(piece, got);
    }
    // Data cut short is an error, never a partial result.
    if (!unzip.Ended())
        throw EDecompressionError("compression error");
}
