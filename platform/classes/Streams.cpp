/*
 * Implements byte streams over file descriptors, memory and strings behind one interface. The base
 * class builds sizing, full-count transfers and copying out of the virtual Read, Write and Seek,
 * so a new kind of stream gets them by supplying those three. Descriptor streams leave the
 * position to the kernel, while the memory and string streams keep their own and share the helpers
 * that check ranges and grow storage. Low-level reads and writes report a failed system call as 0
 * bytes; ReadBuffer and WriteBuffer turn that into an exception.
 */
#include "platform/classes/Streams.h"

#include "platform/classes/FileIO.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using tarnello::classes::SystemErrorText;

// ---- TStream --------------------------------------------------------------

std::int64_t TStream::Size()
{
    // Measures by seeking to the end and back, so the stream must be seekable. At position 7 of a
    // 20-byte file this returns 20 and leaves the position at 7.
    const std::int64_t pos = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* Buffer, std::int64_t Count)
{
    // Without this test a negative count would skip the loop and pass for success.
    if (Count < 0)
        throw EReadError("Stream read error");
    auto* out = static_cast<unsigned char*>(Buffer);
    // A stream may deliver less than asked per call (pipes, devices).
    while (Count > 0) {
        const std::int64_t got = Read(out, Count);
        // End of data and a failed read both arrive here as 0. Bytes delivered before that stay in
        // Buffer, and the source position has already moved past them.
        if (got <= 0)
            throw EReadError("Stream read error");
        out += got;
        Count -= got;
    }
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count)
{
    if (Count < 0)
        throw EWriteError("Stream write error");
    const auto* in = static_cast<const unsigned char*>(Buffer);
    while (Count > 0) {
        const std::int64_t put = Write(in, Count);
        if (put <= 0)
            throw EWriteError("Stream write error");
        in += put;
        Count -= put;
    }
}

std::int64_t TStream::CopyFrom(TStream* Source, std::int64_t Count)
{
    // Zero means the whole source, so a caller whose computed length may be zero must test for it
    // first. An empty source leaves Count at 0 and nothing is copied.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    if (Count < 0)
        throw EReadError("Stream read error");
    const std::int64_t result = Count;
    constexpr std::int64_t kChunk = 64 * 1024;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(Count, kChunk)));
    while (Count > 0) {
        // Copies through one buffer of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
        // If a chunk fails, the earlier ones remain written.
        const std::int64_t n = std::min(Count, kChunk);
        Source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        Count -= n;
    }
    return result;
}

// ---- THandleStream --------------------------------------------------------

std::int64_t THandleStream::Read(void* Buffer, std::int64_t Count)
{
    if (Count <= 0 || FHandle < 0)
        return 0;
    for (;;) {
        const ssize_t got = ::read(FHandle, Buffer, static_cast<std::size_t>(Count));
        if (got >= 0)
            return got;
        // A signal that interrupts the call before data moves is no error, so the call is
        // repeated. Other errors return 0, the same as end of file.
        if (errno != EINTR)
            return 0;
    }
}

std::int64_t THandleStream::Write(const void* Buffer, std::int64_t Count)
{
    if (Count <= 0 || FHandle < 0)
        return 0;
    for (;;) {
        const ssize_t put = ::write(FHandle, Buffer, static_cast<std::size_t>(Count));
        if (put >= 0)
            return put;
        if (errno != EINTR)
            return 0;
    }
}

std::int64_t THandleStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return result < 0 ? -1 : static_cast<std::int64_t>(result);
}

void THandleStream::SetSize(std::int64_t NewSize)
{
    const std::int64_t pos = Position();
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError("Stream size cannot be changed: " + SystemErrorText(errno));
    // ftruncate leaves the file offset alone. Cutting a file to 40 bytes with the offset at 100
    // moves it to 40; otherwise the next write would leave a gap of zeros.
    if (pos > NewSize)
        Seek(NewSize, soBeginning);
}

// ---- TFileStream ----------------------------------------------------------

TFileStream::TFileStream(const std::string& AFileName, unsigned Mode, unsigned Rights)
    : THandleStream(-1), FFileName(AFileName)
{
    // All eight high bits must be set, so share modes, which lie in 0x00F0, cannot be mistaken for
    // fmCreate.
    if ((Mode & fmCreate) == fmCreate) {
        // An existing pipe or device is refused as with the other modes;
        // a pipe would take the bytes until its buffer is full, then wait.
        FHandle = tarnello::classes::OpenRegularFile(AFileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                                                      static_cast<mode_t>(Rights));
        return;
    }
    int flags = O_CLOEXEC;
    // The low two bits hold the access mode. fmOpenRead | fmShareDenyWrite is 0x0020, which masks
    // to 0 and opens read-only.
    switch (Mode & 0x3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    // A folder, pipe or device is no stream of bytes of a file: refused
    // before it is opened, so that nothing waits for a pipe's writer.
    FHandle = tarnello::classes::OpenRegularFile(AFileName, flags);
}

TFileStream::~TFileStream()
{
    // The base class does not close its descriptor, so the closing is done here.
    if (FHandle >= 0)
        ::close(FHandle);
}

// ---- TMemoryStream --------------------------------------------------------

namespace {

// Reading from a position within [0, size): how many bytes are there.
std::int64_t Available(std::int64_t position, std::int64_t size, std::int64_t count)
{
    // Seek may leave the position negative or past the end; both read as 0 bytes. With size 10 and
    // position 8, a request for 5 yields 2.
    if (count <= 0 || position < 0 || position >= size)
        return 0;
    return std::min(count, size - position);
}

std::int64_t SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t position, std::int64_t size)
{
    std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
    std::int64_t target = 0;
    // Only overflow is refused here; the target is not clamped to the content. From soEnd, offset
    // -4 with size 10 gives 6. A negative target is stored, and a later write there raises
    // EWriteError through WriteEnd.
    if (__builtin_add_overflow(base, offset, &target))
        throw EStreamError("Stream position out of range");
    return target;
}

// The end of a write at position, checked against overflow and memory limits.
std::size_t WriteEnd(std::int64_t position, std::int64_t count)
{
    std::int64_t end = 0;
    if (position < 0 || __builtin_add_overflow(position, count, &end) ||
        static_cast<std::uint64_t>(end) > std::numeric_limits<std::size_t>::max() / 2)
        throw EWriteError("Stream write error");
    return static_cast<std::size_t>(end);
}

template <class Container>
void Grow(Container& data, std::size_t size)
{
    try {
        // New bytes are zero. Seeking to 10 in a 4-byte stream and writing 3 bytes therefore gives
        // size 13, with bytes 4 to 9 zero.
        data.resize(size);
    } catch (const std::bad_alloc&) {
        throw EStreamError("Out of memory while expanding memory stream");
    } catch (const std::length_error&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
}

}  // namespace

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count)
{
    const std::int64_t n = Available(FPosition, Size(), Count);
    if (n > 0) {
        std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
        FPosition += n;
    }
    return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count)
{
    if (Count <= 0)
        return 0;
    const std::size_t end = WriteEnd(FPosition, Count);
    if (end > FData.size()) {
        if (end > FData.capacity())
            try {
                // Reserves half as much again, so a run of small writes need not reallocate each
                // time: at capacity 100, an end of 101 reserves 150. If memory is short for that,
                // Grow still tries the exact size.
                FData.reserve(std::max(end, FData.capacity() + FData.capacity() / 2));
            } catch (const std::bad_alloc&) {
            }
        Grow(FData, end);
    }
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
    // The position moves last, so a failed growth leaves it and the content as they were.
    FPosition = static_cast<std::int64_t>(end);
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    FPosition = SeekTarget(Offset, Origin, FPosition, Size());
    return FPosition;
}

void TMemoryStream::SetSize(std::int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("Stream size cannot be negative");
    Grow(FData, WriteEnd(0, NewSize));
    if (FPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back. Pointers obtained
    // from Memory() are no longer valid.
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    const std::int64_t count = Stream->Size();
    // The storage must have its full size before ReadBuffer writes straight into it. The previous
    // content is overwritten, and a source that ends early raises EReadError.
    SetSize(count);
    if (count > 0)
        Stream->ReadBuffer(FData.data(), count);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream* Stream)
{
    // Saves the whole content whatever the current position, which stays unchanged. The bytes land
    // at the destination's own position.
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream file(FileName, fmCreate);
    SaveToStream(&file);
}

// ---- TStringStream --------------------------------------------------------

std::int64_t TStringStream::Read(void* Buffer, std::int64_t Count)
{
    const std::int64_t n = Available(FPosition, Size(), Count);
    if (n > 0) {
        std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<std::size_t>(n));
        FPosition += n;
    }
    return n;
}

std::int64_t TStringStream::Write(const void* Buffer, std::int64_t Count)
{
    if (Count <= 0)
        return 0;
    const std::size_t end = WriteEnd(FPosition, Count);
    if (end > FDataString.size())
        Grow(FDataString, end);
    std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
    FPosition = static_cast<std::int64_t>(end);
    return Count;
}

std::int64_t TStringStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    FPosition = SeekTarget(Offset, Origin, FPosition, Size());
    return FPosition;
}

void TStringStream::SetSize(std::int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("Stream size cannot be negative");
    Grow(FDataString, WriteEnd(0, NewSize));
    if (FPosition > NewSize)
        FPosition = NewSize;
}

std::string TStringStream::ReadString(std::int64_t Count)
{
    const std::int64_t n = Available(FPosition, Size(), Count);
    // Must come before substr, which throws std::out_of_range when the position is past the end.
    // Unlike ReadBuffer, running short is no error: the string is just shorter.
    if (n == 0)
        return {};
    std::string result = FDataString.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
    FPosition += n;
    return result;
}

void TStringStream::WriteString(const std::string& AString)
{
    // Overwrites from the current position instead of inserting: "XY" written at position 2 of
    // "abcdef" gives "abXYef".
    WriteBuffer(AString.data(), static_cast<std::int64_t>(AString.size()));
}
