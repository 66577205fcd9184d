/*
 * Turns icon and cursor files into 32-bit pictures and writes such files from pictures. Reading
 * starts with the directory, whose checked entries are then used to choose a picture by size, to
 * decode one, or to find where the file ends. A decoded entry is either a PNG or a DIB followed by
 * a one-bit mask, and both come out with a usable alpha channel. Writing goes the other way and
 * builds all picture bodies first, because the directory in front of them needs their sizes.
 * Malformed input raises EInvalidGraphic.
 */
#include "platform/gdi/IconFormat.h"

#include "platform/gdi/BmpFormat.h"
#include "platform/gdi/PngFormat.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void InvalidIcon(const std::string& what) { throw EInvalidGraphic("Invalid icon: " + what); }

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 7 - 2 =
// 5. The caller keeps x and y inside the mask.
bool MaskBit(const std::vector<uint8_t>& mask, size_t stride, int32_t x, int32_t y)
{
    return (mask[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

TIconDirectory ReadIconDirectory(std::span<const uint8_t> data)
{
    if (data.size() < 6 || GetLE16(data.data()) != 0) throw EInvalidGraphic("Not an icon or cursor file");
    const uint16_t type = GetLE16(data.data() + 2);
    if (type != 1 && type != 2) throw EInvalidGraphic("Not an icon or cursor file");
    const uint16_t count = GetLE16(data.data() + 4);
    if (count == 0) InvalidIcon("no pictures");
    // Checked before the loop, which then reads entries without further tests; three entries need
    // 6 + 48 = 54 bytes.
    if (data.size() < 6 + size_t(count) * 16) InvalidIcon("directory is truncated");
    TIconDirectory dir;
    dir.IsCursor = type == 2;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = data.data() + 6 + size_t(i) * 16;
        TIconEntry entry;
        // A single byte cannot hold 256, so the directory stores it as 0.
        entry.Width = e[0] ? e[0] : 256;
        entry.Height = e[1] ? e[1] : 256;
        // The same four bytes hold the hot spot in a cursor but planes and bit count in an icon,
        // so a cursor entry keeps BitCount 0.
        if (dir.IsCursor) {
            entry.HotSpot = TPoint(GetLE16(e + 4), GetLE16(e + 6));
        } else {
            entry.BitCount = GetLE16(e + 6);
        }
        entry.Size = GetLE32(e + 8);
        entry.Offset = GetLE32(e + 12);
        // A picture may not overlap the directory. The end is summed in 64 bits because offset
        // plus size could wrap in 32 bits and pass the test.
        if (entry.Size < 12 || entry.Offset < 6 + uint32_t(count) * 16 ||
            uint64_t(entry.Offset) + entry.Size > data.size())
            InvalidIcon("picture " + std::to_string(i) + " lies outside the file");
        dir.Entries.push_back(entry);
    }
    return dir;
}

size_t IconFileExtent(std::span<const uint8_t> data)
{
    const TIconDirectory dir = ReadIconDirectory(data);
    size_t end = 6 + dir.Entries.size() * 16;
    // Pictures may be stored in any order, so the furthest end counts, not that of the last entry.
    for (const auto& e : dir.Entries) end = std::max<size_t>(end, size_t(e.Offset) + e.Size);
    return end;
}

TDibImage DecodeIconEntry(std::span<const uint8_t> data, const TIconEntry& entry)
{
    // The entry comes from the caller and may not belong to this data, so its range is tested
    // again before subspan, which does not check it.
    if (uint64_t(entry.Offset) + entry.Size > data.size()) InvalidIcon("picture lies outside the file");
    const auto bytes = data.subspan(entry.Offset, entry.Size);
    if (DetectImageFormat(bytes) == TImageFormat::Png) {
        TDibImage png = DecodePng(bytes);
        TDibImage out = ToBGRA32(png);
        // A PNG without alpha has already been given 255 in every alpha byte, so setting the flag
        // leaves it opaque.
        out.HasAlpha = true;
        return out;
    }
    TSpanReader reader(bytes);
    const TDibHeader header = ReadDibHeader(reader);
    // The stored height counts the colour rows and the mask rows.
    if (header.Height < 2) InvalidIcon("bad picture height");
    // A 32-pixel icon stores 64 here. The halved height is passed on, so that only the colour rows
    // are read as colour.
    const int32_t height = header.Height / 2;
    const TDibImage colour = ReadDibBits(reader, header, height);
    const size_t maskStride = ImageStride(header.Width, 1);
    std::vector<uint8_t> mask(maskStride * static_cast<size_t>(height));
    // The mask follows the colour rows directly, so this read depends on ReadDibBits having
    // consumed exactly those rows.
    ReadExact(reader, mask.data(), mask.size(), "Icon");

    TDibImage out = ToBGRA32(colour);
    out.HasAlpha = true;
    bool ownAlpha = false;
    // Some 32-bit pictures leave every alpha byte at 0. One non-zero byte proves the alpha is in
    // use; without any, the mask decides, as otherwise the whole picture would vanish.
    if (colour.BitCount == 32) {
        for (int32_t y = 0; y < out.Height && !ownAlpha; ++y) {
            const uint8_t* p = colour.Row(y);
            for (int32_t x = 0; x < out.Width; ++x)
                if (p[x * 4 + 3]) { ownAlpha = true; break; }
        }
    }
    for (int32_t y = 0; y < out.Height; ++y) {
        uint8_t* p = out.Row(y);
        const int32_t maskRow = height - 1 - y;  // the mask runs bottom-up
        for (int32_t x = 0; x < out.Width; ++x, p += 4) {
            if (ownAlpha) {
                // Taken from colour, because ToBGRA32 may have overwritten the alpha in out with
                // 255.
                p[3] = colour.Row(y)[x * 4 + 3];
            } else {
                p[3] = MaskBit(mask, maskStride, x, maskRow) ? 0 : 255;
            }
            // Clears the colour of invisible pixels, so none of it can show up in later blending.
            if (p[3] == 0) p[0] = p[1] = p[2] = 0;
        }
    }
    return out;
}

// Makes up to three passes, with best equal to the entry count meaning "none yet". With sizes 16,
// 32 and 48, a wish for 24 gives 32 and a wish for 64 gives 48. Strict comparisons let the earlier
// entry win a tie.
size_t BestIconEntry(const TIconDirectory& dir, int32_t width, int32_t height)
{
    if (dir.Entries.empty()) InvalidIcon("no pictures");
    size_t best = dir.Entries.size();
    for (size_t i = 0; i < dir.Entries.size(); ++i) {
        const auto& e = dir.Entries[i];
        if (e.Width == width && e.Height == height &&
            (best == dir.Entries.size() || e.BitCount > dir.Entries[best].BitCount))
            best = i;
    }
    if (best < dir.Entries.size()) return best;
    auto area = [&](size_t i) { return int64_t(dir.Entries[i].Width) * dir.Entries[i].Height; };
    for (size_t i = 0; i < dir.Entries.size(); ++i) {
        const auto& e = dir.Entries[i];
        if (e.Width >= width && e.Height >= height && (best == dir.Entries.size() || area(i) < area(best)))
            best = i;
    }
    if (best < dir.Entries.size()) return best;
    best = 0;
    for (size_t i = 1; i < dir.Entries.size(); ++i)
        if (area(i) > area(best)) best = i;
    return best;
}

void WriteIcon(const std::vector<TIconImage>& images, std::vector<uint8_t>& out, bool cursor)
{
    // All checks on the pictures run before the first byte is appended, so a rejected picture
    // leaves out as it was.
    if (images.empty() || images.size() > 0xFFFF) throw EInvalidGraphic("Cannot write an icon without pictures");
    std::vector<std::vector<uint8_t>> entries;
    for (const auto& item : images) {
        const TDibImage& img = item.Image;
        if (img.Empty() || img.Width > 256 || img.Height > 256) throw EInvalidGraphic("Icon pictures are 1 to 256 pixels wide and high");
        const size_t maskStride = ImageStride(img.Width, 1);
        std::vector<uint8_t> mask = item.Mask;
        // Only fully transparent pixels are masked; partly transparent ones stay 0. Pixel x = 3
        // sets bit 0x80 >> 3 = 0x10.
        if (mask.empty()) {
            mask.assign(maskStride * static_cast<size_t>(img.Height), 0);
            if (img.BitCount == 32 && img.HasAlpha)
                for (int32_t y = 0; y < img.Height; ++y)
                    for (int32_t x = 0; x < img.Width; ++x)
                        if (img.Row(y)[x * 4 + 3] == 0) mask[y * maskStride + x / 8] |= uint8_t(0x80 >> (x % 8));
        } else if (mask.size() != maskStride * static_cast<size_t>(img.Height)) {
            throw EInvalidGraphic("Icon mask does not match its picture");
        }
        // A BMP file without its 14-byte file header is the DIB an entry holds;
        // its height is doubled to count the mask rows.
        std::vector<uint8_t> dib;
        WriteBmp(img, dib);
        dib.erase(dib.begin(), dib.begin() + 14);
        const uint32_t doubled = static_cast<uint32_t>(img.Height) * 2;
        // Without the file header, the height field is at byte 8 and the image size at byte 20.
        std::memcpy(dib.data() + 8, &doubled, 4);
        const uint32_t sizeImage = GetLE32(dib.data() + 20) + static_cast<uint32_t>(mask.size());
        std::memcpy(dib.data() + 20, &sizeImage, 4);
        // The mask arrives top row first, but the file wants the bottom row first.
        for (int32_t y = img.Height - 1; y >= 0; --y)
            dib.insert(dib.end(), mask.begin() + y * maskStride, mask.begin() + (y + 1) * maskStride);
        entries.push_back(std::move(dib));
    }
    PutLE16(out, 0);
    PutLE16(out, cursor ? 2 : 1);
    PutLE16(out, static_cast<uint16_t>(images.size()));
    // Offsets count from the start of the icon, not of out, which may already hold other data.
    // With two pictures the first body lies at 6 + 32 = 38.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const TDibImage& img = images[i].Image;
        out.push_back(static_cast<uint8_t>(img.Width == 256 ? 0 : img.Width));
        out.push_back(static_cast<uint8_t>(img.Height == 256 ? 0 : img.Height));
        // The colour count is 2 or 16 for shallow pictures; 256 does not fit in the byte and is
        // written as 0.
        out.push_back(static_cast<uint8_t>(img.BitCount <= 4 ? (1 << img.BitCount) : 0));
        out.push_back(0);
        PutLE16(out, static_cast<uint16_t>(cursor ? images[i].HotSpot.x : 1));
        PutLE16(out, static_cast<uint16_t>(cursor ? images[i].HotSpot.y : img.BitCount));
        PutLE32(out, static_cast<uint32_t>(entries[i].size()));
        PutLE32(out, offset);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    // The bodies must follow in directory order, since the offsets were summed that way.
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
}
