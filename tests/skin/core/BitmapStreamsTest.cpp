// Bitmap streams (top-down, bottom-up, truncated, damaged), PCX pictures
// (run-length, palettes, damaged headers), resources, links and rectangle
// texts.
#include "skin/core/BitmapStreams.h"
#include "skin/core/ResourceStore.h"

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Writes the four bytes as they lie in memory, so a test can build headers, including damaged
// ones, that SaveToStream would not produce.
void PutInt(TMemoryStream& s, std::int32_t v) { s.WriteBuffer(&v, 4); }

std::vector<std::uint8_t> ReadFileBytes(const std::string& AFile)
{
    std::ifstream in(AFile, std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. A file that cannot be opened gives an
    // empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const std::string& AFile, const std::vector<std::uint8_t>& ABytes)
{
    std::ofstream out(AFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
}

TEST(BitmapStream, RoundTrip)
{
    TspBitmap a;
    a.SetSize(2, 1);
    a.SetName("a");
    a.SetPixel(0, 0, 0x11223344);
    a.SetPixel(1, 0, 0x55667788);
    TMemoryStream s;
    a.SaveToStream(&s);
    // The parts are name length, one name byte, width, height and two pixels of four bytes, 21
    // bytes together.
    EXPECT_EQ(s.Size(), 4 + 1 + 4 + 4 + 8);
    s.SetPosition(0);
    TspBitmap b;
    b.SetAlphaBlend(true);
    b.LoadFromStream(&s);
    EXPECT_EQ(b.Name(), "a");
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(b.GetPixel(0, 0), 0x11223344u);
    EXPECT_EQ(b.GetPixel(1, 0), 0x55667788u);
    EXPECT_TRUE(b.AlphaBlend());  // flags are not part of the stream
}

TEST(BitmapStream, BottomUpAndTruncated)
{
    TMemoryStream s;
    WriteStreamName(&s, "");
    PutInt(s, 1);
    // A negative height means that the bottom row comes first, so the first stored pixel ends up
    // at y = 1.
    PutInt(s, -2);
    const TspColor rows[2] = {0xFF000001, 0xFF000002};
    s.WriteBuffer(rows, 8);
    s.SetPosition(0);
    TspBitmap b;
    b.LoadFromStream(&s);
    EXPECT_EQ(b.GetPixel(0, 0), 0xFF000002u);
    EXPECT_EQ(b.GetPixel(0, 1), 0xFF000001u);

    TMemoryStream t;
    WriteStreamName(&t, "x");
    PutInt(t, 3);
    PutInt(t, 1);
    // Missing pixel data is tolerated here and the rest reads as 0, whereas the 4000 x 4000 case
    // in DamagedHeadersRaise, with no pixels behind its header, has to raise.
    t.WriteBuffer(rows, 4);  // one pixel of three
    t.SetPosition(0);
    TspBitmap c;
    c.LoadFromStream(&t);
    EXPECT_EQ(c.GetPixel(0, 0), 0xFF000001u);
    EXPECT_EQ(c.GetPixel(1, 0), 0u);
    EXPECT_EQ(c.GetPixel(2, 0), 0u);
}

TEST(BitmapStream, DamagedHeadersRaise)
{
    struct TCase {
        const char* What;
        std::int32_t NameLen, W, H;
    };
    // Each case writes three integers and nothing else. 100000 x 100000 pixels need 40,000,000,000
    // bytes, past 32 bits, and the largest sides need nearly 2^64, past a signed 64-bit count. The
    // most negative height cannot be negated in 32 bits, so it must be refused before the
    // bottom-up sign is removed.
    const TCase cases[] = {
        {"negative name length", -1, 1, 1},
        {"name longer than the stream", 1000, 1, 1},
        {"huge size", 0, 100000, 100000},
        // Both at the limit of their type: the size check itself must not overflow.
        {"largest size", 0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
        {"largest bottom-up size", 0, std::numeric_limits<std::int32_t>::max(), -std::numeric_limits<std::int32_t>::max()},
        {"most negative height", 0, 1, std::numeric_limits<std::int32_t>::min()},
        {"most negative width", 0, std::numeric_limits<std::int32_t>::min(), 1},
        {"a large picture in a short stream", 0, 4000, 4000},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        PutInt(s, c.NameLen);
        PutInt(s, c.W);
        PutInt(s, c.H);
        s.SetPosition(0);
        TspBitmap b;
        EXPECT_ANY_THROW(b.LoadFromStream(&s)) << c.What;
    }
    TMemoryStream empty;
    TspBitmap b;
    // Running out of data in the very first field is pinned to EReadError, while the damaged
    // headers above may raise any exception.
    EXPECT_THROW(b.LoadFromStream(&empty), EReadError);
}

// A PCX file: 128-byte header, data, then optionally a palette.
std::vector<BYTE> Pcx(int manufacturer, int version, int encoding, int w, int h, int bytesPerLine,
                      const std::vector<BYTE>& data, bool palette, int bits = 8, int planes = 1)
{
    std::vector<BYTE> f(128, 0);
    f[0] = static_cast<BYTE>(manufacturer);
    f[1] = static_cast<BYTE>(version);
    f[2] = static_cast<BYTE>(encoding);
    f[3] = static_cast<BYTE>(bits);
    // Stores a 16-bit value low byte first. The field is unsigned, so the 60000 used for the huge
    // picture fits.
    auto put16 = [&](int at, int v) {
        f[at] = static_cast<BYTE>(v & 0xFF);
        f[at + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
    };
    // The picture starts at (2, 3) instead of (0, 0), so a loader that took the right and bottom
    // corner as the size would fail. For width 3 the fields are 2 and 4, and 4 - 2 + 1 gives 3
    // again.
    put16(4, 2);
    put16(6, 3);
    put16(8, 2 + w - 1);
    put16(10, 3 + h - 1);
    f[65] = static_cast<BYTE>(planes);
    put16(66, bytesPerLine);
    f.insert(f.end(), data.begin(), data.end());
    if (palette) {
        // The marker byte 12 and 256 three-byte colours form a trailer of 769 bytes at the end of
        // the file.
        f.push_back(12);
        for (int i = 0; i < 256; ++i) {
            f.push_back(static_cast<BYTE>(i));        // red
            f.push_back(static_cast<BYTE>(255 - i));  // green
            f.push_back(static_cast<BYTE>(i / 2));    // blue
        }
    }
    return f;
}

TspColor PaletteColor(int i)
{
    // Must stay in step with the palette written by Pcx. Index 200 gives red 200, green 55 and
    // blue 100, so swapped channels would be noticed.
    return 0xFF000000u | (static_cast<TspColor>(i) << 16) | (static_cast<TspColor>(255 - i) << 8) |
           static_cast<TspColor>(i / 2);
}

void LoadPcx(TspBitmap& b, const std::vector<BYTE>& file)
{
    TMemoryStream s;
    s.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    // Writing leaves the position at the end, so without this the loader would find nothing to
    // read.
    s.SetPosition(0);
    b.LoadFromPcxStream(&s);
}

TEST(BitmapPcx, RunLengthAndPalette)
{
    // 3 x 2, lines of 4 bytes: a run of three 7s and a pad, then 1, 2, 200
    // (200 written as a run of one) and a pad.
    const std::vector<BYTE> data = {0xC3, 7, 0, 1, 2, 0xC1, 200, 0};
    // A byte with both top bits set is a run whose low six bits are the count: 0xC3 repeats the
    // next byte three times. The value 200 is 0xC8 and would itself read as a run, hence the 0xC1
    // in front of it. The fourth byte of each line is padding and must not become a pixel.
    TspBitmap b;
    LoadPcx(b, Pcx(10, 5, 1, 3, 2, 4, data, true));
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(b.GetPixel(x, 0), PaletteColor(7)) << x;
    EXPECT_EQ(b.GetPixel(0, 1), PaletteColor(1));
    EXPECT_EQ(b.GetPixel(1, 1), PaletteColor(2));
    EXPECT_EQ(b.GetPixel(2, 1), PaletteColor(200));
}

TEST(BitmapPcx, RawDataSystemPaletteAndShortData)
{
    // Version 3 uses the 16-colour system palette; raw data; the second row
    // is missing and stays as it was (index 0).
    const std::vector<BYTE> data = {9, 12, 15, 0};
    TspBitmap b;
    // Maker 205 is accepted like 10, and encoding 0 means the bytes are taken as they stand. The
    // four bytes fill one line of the two.
    LoadPcx(b, Pcx(205, 3, 0, 3, 2, 4, data, false));
    const RGBQUAD* sys = SystemPalette16();
    auto sysColor = [&](int i) {
        return 0xFF000000u | (static_cast<TspColor>(sys[i].rgbRed) << 16) |
               (static_cast<TspColor>(sys[i].rgbGreen) << 8) | sys[i].rgbBlue;
    };
    EXPECT_EQ(b.GetPixel(0, 0), sysColor(9));
    EXPECT_EQ(b.GetPixel(2, 0), sysColor(15));
    EXPECT_EQ(b.GetPixel(0, 1), sysColor(0));
    // A run longer than the picture is cut to the space left.
    TspBitmap c;
    // 0xFF asks for 63 copies, but the line has room for 2. The rest is dropped without an error
    // and without writing past the picture.
    LoadPcx(c, Pcx(10, 5, 1, 2, 1, 2, {0xFF, 3}, true));
    EXPECT_EQ(c.GetPixel(1, 0), PaletteColor(3));
}

TEST(BitmapPcx, UnknownMakerLoadsNothing)
{
    TspBitmap b;
    b.SetSize(1, 1);
    b.SetPixel(0, 0, 0x12345678);
    // A foreign maker byte is not treated as damage: nothing is raised and the earlier picture
    // stays. The files in DamagedFilesRaise carry the accepted maker 10, so they get as far as the
    // checks that raise.
    LoadPcx(b, Pcx(11, 5, 1, 3, 2, 4, {}, true));
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.GetPixel(0, 0), 0x12345678u);
}

TEST(BitmapPcx, DamagedFilesRaise)
{
    struct TCase {
        const char* What;
        std::vector<BYTE> File;
    };
    // Filled with 10 so that the first byte passes as a known maker and only the missing 28 header
    // bytes can be the reason to raise.
    std::vector<BYTE> shortHeader(100, 10);
    auto swapped = Pcx(10, 5, 1, 3, 2, 4, {}, true);
    swapped[8] = 0;  // XMax below XMin
    swapped[9] = 0;
    // Each file breaks one rule: lines must hold the full width, version 5 needs its 769-byte
    // palette trailer, and only 8 bits in one plane are taken. 60000 x 60000 is 3,600,000,000
    // pixels, more than a signed 32-bit count holds. Both encodings are tried with far too little
    // data, as a run-length file can be shorter than its picture but not by any amount.
    const TCase cases[] = {
        {"short header", shortHeader},
        {"line shorter than the picture", Pcx(10, 5, 1, 8, 2, 4, {}, true)},
        {"no room for a palette", Pcx(10, 5, 1, 3, 2, 4, {1, 2, 3}, false)},
        {"four bits per pixel", Pcx(10, 5, 1, 3, 2, 4, {}, true, 4)},
        {"three planes", Pcx(10, 5, 1, 3, 2, 4, {}, true, 8, 3)},
        {"crossed corners", swapped},
        {"huge picture", Pcx(10, 5, 1, 60000, 60000, 60000, {}, true)},
        // Two bytes of data for sixteen million pixels.
        {"a large picture in a small file", Pcx(10, 5, 1, 4000, 4000, 4000, {0xC1, 1}, true)},
        {"a large raw picture in a small file", Pcx(10, 5, 0, 4000, 4000, 4000, {1, 2, 3}, true)},
    };
    for (const auto& c : cases) {
        TspBitmap b;
        EXPECT_ANY_THROW(LoadPcx(b, c.File)) << c.What;
    }
}

// A store packed as the build packs the program's pictures: a 32-bit
// picture keeps its alpha, names are found whatever their case, and a
// missing store or name changes nothing.
TEST(BitmapResource, LoadsNamedPicturesOfAStoreWithAlpha)
{
    tarnello::test::TempDir dir;
    TBitmap src;
    src.SetPixelFormat(pf32bit);
    src.SetSize(2, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = static_cast<DWORD*>(src.ScanLine(y));
        row[0] = 0x80102030;
        row[1] = 0xFF405060;
    }
    src.SaveToFile(dir.file("glow.bmp"));
    std::vector<TResourceEntry> entries(3);
    // Placed first on purpose: a search by name alone would stop here and try to read three bytes
    // as a bitmap.
    entries[0] = {7, "GLOW", {1, 2, 3}};  // another kind of the same name
    entries[1].Name = "Glow";
    entries[1].Data = ReadFileBytes(dir.file("glow.bmp"));
    entries[2].Name = "other";
    entries[2].Data = {9, 9};
    const std::string store = dir.file("pictures.res");
    WriteResourceStore(store, entries);

    TspBitmap b;
    b.LoadFromResource(store, "GLOW");
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(b.GetPixel(0, 1), 0x80102030u);
    EXPECT_TRUE(b.AlphaBlend());
    // The first file is a good store without the name, the second does not exist. Neither may
    // raise, in contrast to a store that exists but is damaged.
    for (const std::string& file : {store, dir.file("nostore.res")}) {
        TspBitmap missing;
        missing.LoadFromResource(file, "none");
        EXPECT_TRUE(missing.Empty());
    }
    // no store beside the test program: nothing
    TspBitmap own;
    own.LoadFromResource("", "glow");
    EXPECT_TRUE(own.Empty());
}

TEST(BitmapResource, DamagedStoresAreRefusedWithTheirFile)
{
    tarnello::test::TempDir dir;
    const std::string store = dir.file("pictures.res");
    std::vector<TResourceEntry> entries(1);
    entries[0].Name = "long enough";
    entries[0].Data.assign(100, 7);
    WriteResourceStore(store, entries);
    // Kept in memory because the loop overwrites the file; each cut is taken from this intact
    // copy, not from the previous damage.
    const std::vector<std::uint8_t> whole = ReadFileBytes(store);
    struct Case {
        const char* What;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"not a store", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut in its header", {whole.begin(), whole.begin() + 6}},
        {"cut in an entry's name", {whole.begin(), whole.begin() + 20}},
        {"cut in an entry's data", {whole.begin(), whole.end() - 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFileBytes(store, c.Bytes);
        TspBitmap b;
        // Caught by hand to look at the message, which must name the store file. Any other
        // exception type leaves the block and fails the test.
        try {
            // The name asked for is not in the store, so the loader cannot stop at a match and has
            // to read through the entry that was cut.
            b.LoadFromResource(store, "missing");
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message().find(store), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(b.Empty());
    }
}

TEST(BitmapLink, RectTexts)
{
    struct TCase {
        const char* Text;
        TRect Want;
    };
    // Comma, semicolon, colon and equals sign all separate numbers, and a blank may follow a
    // separator but not precede it. Parsing is all or nothing: a missing, unreadable or
    // overflowing number gives the zero rectangle, never a partly filled one.
    const TCase cases[] = {
        {"0,0,16,16", TRect(0, 0, 16, 16)},    {"10, 20,30;40", TRect(10, 20, 30, 40)},
        {"a,b,c,d", TRect(0, 0, 0, 0)},        {"(1,2,3,4)", TRect(0, 0, 0, 0)},
        {"10 ,20,30,40", TRect(0, 0, 0, 0)},   {"1,2,3", TRect(0, 0, 0, 0)},
        {"-1=2:3;4", TRect(-1, 2, 3, 4)},      {"99999999999,0,0,0", TRect(0, 0, 0, 0)},
    };
    TspBitmap image;
    image.SetName("img");
    for (const auto& c : cases) {
        // The caller owns the returned link, while the link only points at the image. The image is
        // declared before the loop and so outlives every link.
        std::unique_ptr<TspBitmapLink> link(image.GetBitmapLink(c.Text));
        EXPECT_EQ(link->Rect(), c.Want) << c.Text;
        EXPECT_EQ(link->Image(), &image);
        EXPECT_EQ(link->Name(), "img");
    }
}

TEST(BitmapLink, AssignedStreamsAndDraw)
{
    TspBitmapLink none;
    EXPECT_FALSE(none.Assigned());
    TspBitmap image;
    image.SetSize(4, 4);
    image.Clear(0xFF0000FF);
    // Left and right are both 1, so the width is 0 and the link counts as unassigned although it
    // has an image.
    std::unique_ptr<TspBitmapLink> link(image.GetBitmapLink(TRect(1, 1, 1, 3)));
    EXPECT_FALSE(link->Assigned());
    // Sides whose product leaves 64 bits: only their signs count.
    link->SetRect(TRect(-2000000000, 0, 2000000000, -1));
    EXPECT_FALSE(link->Assigned());
    // Both sides are 4,000,000,000 long. Their product, 1.6e19, does not fit a signed 64-bit
    // integer and could come out negative, so the sides have to be judged one by one.
    link->SetRect(TRect(-2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_TRUE(link->Assigned());
    link->SetRect(TRect(1, 1, 3, 3));
    EXPECT_TRUE(link->Assigned());
    link->SetName("part");

    TMemoryStream s;
    link->SaveToStream(&s);
    s.SetPosition(0);
    TspBitmapLink copy;
    copy.LoadFromStream(&s);
    EXPECT_EQ(copy.Name(), "part");
    EXPECT_EQ(copy.Rect(), TRect(1, 1, 3, 3));
    // The stream carries name and rectangle but no image, so a loaded link must be given its image
    // again before it can draw. Assign, below, does take over the image pointer.
    EXPECT_EQ(copy.Image(), nullptr);

    TspBitmapLink assigned;
    assigned.Assign(link.get());
    EXPECT_EQ(assigned.Image(), &image);

    TspBitmap target;
    target.SetSize(3, 3);
    // The 2 x 2 part lands with its corner at (1, 1), covering pixels 1 and 2 each way.
    link->Draw(&target, 1, 1);
    EXPECT_EQ(target.GetPixel(0, 0), 0u);
    EXPECT_EQ(target.GetPixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(target.GetPixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF0000FFu);  // the link's own image is untouched
}

TEST(BitmapLink, MaskedAreas)
{
    TspBitmap image;
    image.SetSize(10, 10);
    image.Clear(0xFF102030);
    TspBitmapLink link;
    link.SetImage(&image);
    link.SetRect(TRect(0, 0, 10, 10));
    link.CheckingMasked();
    EXPECT_FALSE(link.Masked());
    image.SetPixel(3, 3, 0x33333333);  // never counts
    // The masking flags are results of the last check and do not follow the image, so the check is
    // repeated after each change of pixels.
    link.CheckingMasked();
    EXPECT_FALSE(link.Masked());
    image.SetPixel(4, 4, 0xC8102030);  // alpha 200
    link.CheckingMasked();
    EXPECT_TRUE(link.Masked());
    EXPECT_FALSE(link.MaskedBorder());

    struct TCase {
        int X, Y;
        bool Angles, Border, Centre;
    };
    // With margins of 2 on a 10 x 10 link, positions 0, 1, 8 and 9 belong to the margins. (9, 9)
    // is in both and so in a corner, (5, 0) is in one and so on the border, and (5, 5) is in
    // neither.
    const TCase cases[] = {{0, 0, true, false, false}, {5, 0, false, true, false}, {5, 5, false, false, true},
                           {9, 9, true, false, false}, {0, 5, false, true, false}};
    for (const auto& c : cases) {
        // Starts each case from an opaque image, so that the single key pixel can set just one of
        // the three flags.
        image.Clear(0xFF102030);
        image.SetPixel(c.X, c.Y, spKeyColor);
        link.CheckingMasked(TRect(2, 2, 2, 2));
        EXPECT_EQ(link.MaskedAngles(), c.Angles) << c.X << "," << c.Y;
        EXPECT_EQ(link.MaskedBorder(), c.Border) << c.X << "," << c.Y;
        EXPECT_EQ(link.Masked(), c.Centre) << c.X << "," << c.Y;
    }
    // Positions beyond the image count as masking, without scanning them.
    image.Clear(0xFF102030);
    // Only the part from (5, 5) to (9, 9) lies inside the image, and it is opaque, so the flags
    // can come only from positions outside. Visiting all of them would take about 2^62 steps.
    link.SetRect(TRect(5, 5, 0x7FFFFFFF, 0x7FFFFFFF));
    link.CheckingMasked(TRect(1, 1, 1, 1));
    EXPECT_TRUE(link.MaskedAngles());
    EXPECT_TRUE(link.Masked());
    link.CheckingMasked();
    EXPECT_TRUE(link.Masked());
}

}  // namespace
