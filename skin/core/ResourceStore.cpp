/*
 * Packs named blocks of data into one file and finds a single one again by name. The writer
 * streams the header and then the entries; the reader checks the header and walks entry by entry,
 * seeking over the data of those that don't match. There is no index, so the lengths stored in
 * each entry are what leads to the next one. Both directions share the same integer helpers, which
 * keeps their layouts in step.
 */
#include "skin/core/ResourceStore.h"

#include <cstring>
#include <memory>

#include "platform/classes/Streams.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr char kMagic[4] = {'T', 'R', 'E', 'S'};
constexpr std::uint32_t kVersion = 1;
// No picture of the program comes near this: a larger length is damage.
constexpr std::uint32_t kMaxLength = 64u << 20;

void WriteU32(TStream& AStream, std::uint32_t AValue)
{
    // Shifting fixes the byte order whatever the host uses: 0x01020304 goes out as 04 03 02 01.
    const std::uint8_t b[4] = {std::uint8_t(AValue), std::uint8_t(AValue >> 8), std::uint8_t(AValue >> 16),
                               std::uint8_t(AValue >> 24)};
    AStream.WriteBuffer(b, 4);
}

std::uint32_t ReadU32(TStream& AStream)
{
    std::uint8_t b[4];
    AStream.ReadBuffer(b, 4);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::uint32_t ReadLength(TStream& AStream, const std::string& AFileName)
{
    const std::uint32_t n = ReadU32(AStream);
    // Checked before the caller resizes anything, so a damaged length can't ask for a huge buffer.
    // With 10 bytes left in the file, a length of 11 raises.
    if (n > kMaxLength || std::int64_t(n) > AStream.Size() - AStream.Position())
        throw EReadError("The resource file " + AFileName + " is damaged");
    return n;
}

}  // namespace

void WriteResourceStore(const std::string& AFileName, const std::vector<TResourceEntry>& AEntries)
{
    TFileStream out(AFileName, fmCreate);
    out.WriteBuffer(kMagic, 4);
    WriteU32(out, kVersion);
    WriteU32(out, std::uint32_t(AEntries.size()));
    for (const TResourceEntry& e : AEntries) {
        WriteU32(out, e.Type);
        WriteU32(out, std::uint32_t(e.Name.size()));
        out.WriteBuffer(e.Name.data(), std::int64_t(e.Name.size()));
        WriteU32(out, std::uint32_t(e.Data.size()));
        out.WriteBuffer(e.Data.data(), std::int64_t(e.Data.size()));
    }
}

bool ReadResource(const std::string& AFileName, std::uint32_t AType, const std::string& AName,
                  std::vector<std::uint8_t>& AData)
{
    if (!FileExists(AFileName))
        return false;
    TFileStream in(AFileName, fmOpenRead | fmShareDenyWrite);
    char magic[4] = {};
    if (in.Read(magic, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0)
        throw EReadError(AFileName + " is not a resource file");
    // a short read anywhere is a damaged file, told as such
    const std::string damaged = "The resource file " + AFileName + " is damaged";
    std::uint32_t version = 0, count = 0;
    try {
        version = ReadU32(in);
        count = ReadU32(in);
    } catch (const Exception&) {
        throw EReadError(damaged);
    }
    if (version != kVersion)
        throw EReadError("The resource file " + AFileName + " has an unknown version");
    std::string name;
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            const std::uint32_t type = ReadU32(in);
            name.resize(ReadLength(in, AFileName));
            in.ReadBuffer(name.data(), std::int64_t(name.size()));
            const std::uint32_t size = ReadLength(in, AFileName);
            // The first match wins, so a later entry with the same type and name is not reached.
            // AData is touched only here and keeps its old content when the result is false.
            if (type == AType && SameText(name, AName)) {
                AData.resize(size);
                in.ReadBuffer(AData.data(), size);
                return true;
            }
            in.Seek(std::int64_t(size), soCurrent);
        } catch (const Exception&) {
            // Read and seek errors raised inside the loop all leave with this one message.
            throw EReadError(damaged);
        }
    }
    return false;
}

std::string ProgramResourceFile() { return IncludeTrailingPathDelimiter(GetProgramFolder()) + kProgramResourceFile; }
