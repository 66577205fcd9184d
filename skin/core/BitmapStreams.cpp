/*
 * Reads and writes pictures and named picture areas as binary streams, imports bitmaps from
 * resources and 8-bit PCX streams, and finds out which parts of an area need masked drawing. A
 * stored picture is a name, a width, a height and 32-bit pixels; a stored link is a name and four
 * sides, so its image has to be set separately. Sizes read from a stream are checked before memory
 * is taken for them, and impossible ones raise an exception. CheckingMasked judges the pixels as
 * they are at that moment, so it has to run again after the image or the area changes.
 */
#include "skin/core/BitmapStreams.h"
#include "skin/core/ResourceStore.h"
#include "platform/gdi/TopDownDIB.h"

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Checked.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bitmaps read from streams stay below this many bytes of pixels; larger
// sizes are taken for damaged headers.
constexpr std::int64_t kMaxStreamPixelBytes = std::int64_t(1) << 29;

// The four bytes are taken in the machine's own byte order, just as WriteInt puts them out.
std::int32_t ReadInt(TStream* s)
{
    std::int32_t v = 0;
    s->ReadBuffer(&v, sizeof v);
    return v;
}

void WriteInt(TStream* s, std::int32_t v) { s->WriteBuffer(&v, sizeof v); }

// Clamped to 0 because a stream's position may lie beyond its end.
std::int64_t Remaining(TStream* s) { return std::max<std::int64_t>(0, s->Size() - s->Position()); }

// The key colour and any alpha below 255 count as masking. 0x33333333 is exempt, although its
// alpha of 0x33 would otherwise qualify.
bool IsMasking(TspColor c) { return c != 0x33333333u && (c == spKeyColor || (c >> 24) < 255); }

}  // namespace

void ReadStreamName(TStream* Stream, std::string& S)
{
    const std::int32_t len = ReadInt(Stream);
    // Checked before the string is sized, so a damaged length cannot reserve up to 2 GB.
    if (len < 0 || len > Remaining(Stream))
        throw EReadError("Bad name length in bitmap stream");
    S.assign(static_cast<std::size_t>(len), '\0');
    if (len)
        Stream->ReadBuffer(S.data(), len);
}

// The layout is a 32-bit byte count followed by the bytes without a terminator; an empty name is
// the count alone.
void WriteStreamName(TStream* Stream, const std::string& S)
{
    WriteInt(Stream, CheckedCast<std::int32_t>(S.size()));
    if (!S.empty())
        Stream->WriteBuffer(S.data(), static_cast<std::int64_t>(S.size()));
}

// Cuts S at its first delimiter, which is consumed, and trims both halves: "10, 20,30" gives the
// token "10" and leaves "20,30". Two commas in a row give an empty token.
void TakeRectToken(std::string& S, std::string& Token)
{
    static constexpr std::string_view kDelims = " ():,;=";
    Token.clear();
    std::size_t i = 0;
    while (i < S.size()) {
        const char c = S[i++];
        if (kDelims.find(c) != std::string_view::npos)
            break;
        Token += c;
    }
    S.erase(0, i);
    Token = Trim(Token);
    S = Trim(S);
}

// Takes left, top, right and bottom in that order. R is written only at the end, so "1,2,3", whose
// fourth token is empty, gives an all-zero rectangle and not a half-filled one. Text after the
// fourth number is ignored.
void ParseRectText(const std::string& S, TRect& R)
{
    std::string rest = S, token;
    std::int32_t v[4];
    for (auto& x : v) {
        TakeRectToken(rest, token);
        if (!TryStrToInt(token, x)) {
            R = TRect(0, 0, 0, 0);
            return;
        }
    }
    R = TRect(v[0], v[1], v[2], v[3]);
}

// ---- TspBitmap ----

void TspBitmap::SaveToStream(TStream* Stream)
{
    WriteStreamName(Stream, FName);
    WriteInt(Stream, FWidth);
    WriteInt(Stream, FHeight);
    // Rows of 32-bit pixels need no padding, so the whole block goes out in one write. Widening
    // the first factor makes the product 64-bit.
    if (FBits)
        Stream->WriteBuffer(FBits, static_cast<std::int64_t>(FWidth) * FHeight * 4);
}

void TspBitmap::LoadFromStream(TStream* Stream)
{
    // Read into a local first, so a damaged name throws with FName untouched.
    std::string name;
    ReadStreamName(Stream, name);
    FName = name;
    const std::int32_t w = ReadInt(Stream);
    std::int32_t h = ReadInt(Stream);
    const bool bottomUp = h < 0;
    if (bottomUp) {
        // The smallest 32-bit integer has no positive counterpart, so negating it would overflow.
        if (h == std::numeric_limits<std::int32_t>::min())
            throw EReadError("Bad bitmap height in stream");
        h = -h;
    }
    // The limit is 134,217,728 pixels: 16384 x 8192 just passes and one more row is refused. The
    // smallest integer is ruled out first because std::abs cannot represent its result.
    if (w == std::numeric_limits<std::int32_t>::min() ||
        static_cast<std::int64_t>(std::abs(w)) * h > kMaxStreamPixelBytes / 4)  // pixels, not bytes: no overflow
        throw EReadError("Bad bitmap size in stream");
    // A short stream still loads, the rest of its pixels left as they were;
    // one that holds less than a quarter of the picture it declares is
    // refused, as a PCX file is.
    if (Remaining(Stream) < static_cast<std::int64_t>(std::abs(w)) * h)
        throw EReadError("Bad bitmap size in stream");
    SetSize(w, h);
    // The read below takes its length from w and h, so it may run only when the buffer really has
    // that size.
    if (Empty() || FWidth != w || FHeight != h)
        return;
    // A short stream leaves the rest of the pixels as they were.
    Stream->Read(FBits, static_cast<std::int64_t>(w) * h * 4);
    // Rows stored last to first are read as they come and then turned over in place.
    if (bottomUp)
        FlipVert();
}

void TspBitmap::LoadFromResource(const std::string& ResFileName, const std::string& ResName)
{
    // the program's own store when no file is named; a missing picture
    // changes nothing
    std::vector<std::uint8_t> data;
    if (!ReadResource(ResFileName.empty() ? ProgramResourceFile() : ResFileName, kResourceBitmap, ResName, data))
        return;
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), std::int64_t(data.size()));
    // Writing left the position at the end; the bitmap has to be read from the start.
    stream.SetPosition(0);
    // The resource holds an ordinary bitmap, not the name, size and pixel layout that this class's
    // own LoadFromStream expects, so it goes through a TBitmap.
    TBitmap temp;
    temp.LoadFromStream(&stream);
    Assign(&temp);
}

TspBitmapLink* TspBitmap::GetBitmapLink(TRect Rect)
{
    // The new link is not kept here; the caller has to take charge of it.
    auto* link = new TspBitmapLink();
    link->SetImage(this);
    link->SetName(FName);
    link->SetRect(Rect);
    return link;
}

TspBitmapLink* TspBitmap::GetBitmapLink(const std::string& Rect)
{
    TRect r;
    // Text that cannot be parsed gives an empty rectangle, and so a link whose Assigned is false.
    ParseRectText(Rect, r);
    return GetBitmapLink(r);
}

void TspBitmap::LoadFromPcxStream(TStream* Stream)
{
    BYTE header[128];
    if (Stream->Read(header, sizeof header) != static_cast<std::int64_t>(sizeof header))
        throw EInvalidGraphic("PCX header is incomplete");
    // Any other first byte leaves the bitmap unchanged and raises nothing, though the 128 header
    // bytes have been consumed.
    if (header[0] != 10 && header[0] != 205)
        return;
    // Header words are stored low byte first: 0x40, 0x01 reads as 320.
    auto u16 = [&](int at) { return static_cast<int>(header[at] | (header[at + 1] << 8)); };
    const int version = header[1], encoding = header[2], bitsPerPixel = header[3];
    const int planes = header[65], bytesPerLine = u16(66);
    // The header holds the corner pixels themselves, hence the + 1: columns 0 to 319 make a width
    // of 320.
    const int width = u16(8) - u16(4) + 1, height = u16(10) - u16(6) + 1;
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic("Bad PCX picture size");
    if (bitsPerPixel != 8 || planes != 1)
        throw EInvalidGraphic("Unsupported PCX format: only 8-bit single-plane pictures are read");
    // A stored row may be longer than the picture is wide; the surplus is skipped when the rows
    // are copied into the DIB.
    const int rowSize = planes * bytesPerLine;
    if (rowSize < width)
        throw EInvalidGraphic("Bad PCX line size");
    const std::int64_t dataStart = Stream->Position();
    const std::int64_t streamSize = Stream->Size();

    std::vector<RGBQUAD> palette(256);
    // Version 3 carries no palette of its own: the sixteen system colours fill the first entries
    // and the other 240 stay black.
    if (version == 3) {
        std::copy(SystemPalette16(), SystemPalette16() + 16, palette.begin());
    } else {
        // 768 bytes of RGB triplets after a marker byte at the end.
        if (streamSize - 769 < dataStart)
            throw EInvalidGraphic("PCX palette is missing");
        BYTE rgb[768];
        Stream->SetPosition(streamSize - 768);
        Stream->ReadBuffer(rgb, sizeof rgb);
        // Back to the pixel data, since reading the palette moved the position to the end.
        Stream->SetPosition(dataStart);
        for (int i = 0; i < 256; ++i) {
            palette[static_cast<std::size_t>(i)].rgbRed = rgb[i * 3];
            palette[static_cast<std::size_t>(i)].rgbGreen = rgb[i * 3 + 1];
            palette[static_cast<std::size_t>(i)].rgbBlue = rgb[i * 3 + 2];
        }
    }

    const std::int64_t total = CheckedMul<std::int64_t>(height, rowSize);
    if (total > kMaxStreamPixelBytes)
        throw EInvalidGraphic("Bad PCX picture size");
    // A short file still loads, its missing rows left blank; but one whose
    // data could not fill a quarter of the picture it declares (run-length
    // coding gives at most 63 pixels for two bytes) is refused: a file of a
    // few hundred bytes would otherwise have a picture of gigabytes built
    // and copied.
    const std::int64_t available = std::max<std::int64_t>(0, streamSize - dataStart);
    // Each pair of bytes can give 63 pixels and an odd last byte one. A 320 x 200 picture has
    // 64000 pixels, a quarter is 16000: 508 bytes could give 16002 and pass, 507 only 15940 and
    // are refused.
    const std::int64_t fillable = encoding == 1 ? available / 2 * 63 + available % 2 : available;
    if (total / 4 > fillable)
        throw EInvalidGraphic("Bad PCX picture size");
    // This takes everything up to the end of the stream, a trailing palette included; decoding
    // stops once the picture is full.
    std::vector<BYTE> data(static_cast<std::size_t>(std::max<std::int64_t>(0, streamSize - dataStart)));
    const std::int64_t got = data.empty() ? 0 : Stream->Read(data.data(), static_cast<std::int64_t>(data.size()));
    data.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    std::vector<BYTE> pixels;
    if (encoding == 1) {
        // Filled with zeros first, so pixels the data never reaches show palette entry 0.
        pixels.assign(static_cast<std::size_t>(total), 0);
        std::size_t out = 0, in = 0;
        while (out < pixels.size() && in < data.size()) {
            const BYTE b = data[in++];
            // The two top bits mark a run and the low six give its length: 0xC5, 0x07 writes five
            // pixels of value 7. Runs may cross row ends because the picture is decoded as one
            // block.
            if (b >= 192) {
                if (in >= data.size())
                    break;
                const BYTE v = data[in++];
                // Limited to the room left, so a last run that is too long cannot write past the
                // buffer.
                const std::size_t n = std::min<std::size_t>(b & 0x3F, pixels.size() - out);
                std::memset(pixels.data() + out, v, n);
                out += n;
            } else {
                pixels[out++] = b;
            }
        }
    } else {
        pixels = std::move(data);
    }

    // The picture as an 8-bit DIB with the palette, then copied opaque.
    std::vector<BYTE> infoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    // BITMAPINFO declares a single colour, so the header and its 256 entries live in a byte buffer
    // sized by hand.
    auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
    info->bmiHeader = TopDownDIBInfo(width, height, 8).bmiHeader;
    info->bmiHeader.biClrUsed = 256;
    std::memcpy(info->bmiColors, palette.data(), 256 * sizeof(RGBQUAD));
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        throw EInvalidGraphic("PCX picture is too large");
    }
    // DIB rows are padded to four bytes while file rows are rowSize long, so they are copied one
    // by one: a width of 5 has a stride of 8.
    const LONG stride = DibStride(width, 8);
    for (int y = 0; y < height; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(rowSize);
        if (from >= pixels.size())
            break;  // rows beyond the data stay as they are
        // The last row the data reaches may be incomplete; only the bytes present are copied.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(width), pixels.size() - from);
        std::memcpy(static_cast<BYTE*>(bits) + static_cast<std::ptrdiff_t>(y) * stride, pixels.data() + from, n);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    try {
        SetSize(width, height);
        if (!Empty())
            BitBlt(FDC, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        // Copying from a palette picture supplies no usable alpha, so every pixel is made opaque
        // afterwards.
        SetAlpha(255);
    } catch (...) {
        // The DIB has to leave the device context before it is deleted, because GDI does not
        // delete a selected bitmap. The normal exit keeps the same order.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
        throw;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

// ---- TspBitmapLink ----

void TspBitmapLink::Assign(TPersistent* Source)
{
    // Both links then refer to the same image; the mask flags come along, so the pixels need no
    // new scan.
    if (auto* src = dynamic_cast<TspBitmapLink*>(Source)) {
        FImage = src->FImage;
        FRect = src->FRect;
        FName = src->FName;
        FMasked = src->FMasked;
        FMaskedBorder = src->FMaskedBorder;
        FMaskedAngles = src->FMaskedAngles;
        return;
    }
    TPersistent::Assign(Source);
}

// Reads the fields in the order SaveToStream writes them. The image and the mask flags stay as
// they were.
void TspBitmapLink::LoadFromStream(TStream* Stream)
{
    ReadStreamName(Stream, FName);
    FRect.left = ReadInt(Stream);
    FRect.top = ReadInt(Stream);
    FRect.right = ReadInt(Stream);
    FRect.bottom = ReadInt(Stream);
}

void TspBitmapLink::SaveToStream(TStream* Stream)
{
    WriteStreamName(Stream, FName);
    WriteInt(Stream, FRect.left);
    WriteInt(Stream, FRect.top);
    WriteInt(Stream, FRect.right);
    WriteInt(Stream, FRect.bottom);
}

bool TspBitmapLink::Assigned() const
{
    // Each side on its own: the product of two stored sides overflows.
    const std::int64_t w = static_cast<std::int64_t>(FRect.right) - FRect.left;
    const std::int64_t h = static_cast<std::int64_t>(FRect.bottom) - FRect.top;
    // A rectangle reversed in both directions also counts as assigned, while Draw needs both sides
    // positive.
    return FImage && ((w > 0 && h > 0) || (w < 0 && h < 0));
}

void TspBitmapLink::Draw(TCanvas* Canvas, int X, int Y)
{
    if (FImage && !FImage->Empty() && FRect.right > FRect.left && FRect.bottom > FRect.top)
        FImage->Draw(Canvas, X, Y, FRect);
}

void TspBitmapLink::Draw(TspBitmap* Bitmap, int X, int Y)
{
    if (FImage && !FImage->Empty() && FRect.right > FRect.left && FRect.bottom > FRect.top)
        FImage->Draw(Bitmap, X, Y, FRect);
}

void TspBitmapLink::CheckingMasked() { CheckingMasked(TRect(0, 0, 0, 0)); }

void TspBitmapLink::CheckingMasked(TRect Margin)
{
    // Cleared before the size test, so an area without size ends with no flag set.
    FMasked = FMaskedBorder = FMaskedAngles = false;
    // Worked out in 64 bits because the difference of two stored sides can exceed an int.
    const std::int64_t L = FRect.left, T = FRect.top, W = std::int64_t(FRect.right) - L, H = std::int64_t(FRect.bottom) - T;
    if (W <= 0 || H <= 0)
        return;
    // An image without pixels counts as 0 x 0, which puts the whole area off the image and so
    // makes it masked.
    const std::int64_t iw = FImage && FImage->Bits() ? FImage->Width() : 0;
    const std::int64_t ih = FImage && FImage->Bits() ? FImage->Height() : 0;
    // The part of the area that lies on the image; positions off it read as
    // 0, which is masking.
    const std::int64_t x0 = std::max<std::int64_t>(L, 0), y0 = std::max<std::int64_t>(T, 0);
    const std::int64_t x1 = std::min<std::int64_t>(L + W, iw), y1 = std::min<std::int64_t>(T + H, ih);
    // An area from column 10 to 30 on an image 20 wide is cut to 10..20, so it is not whole and
    // counts as masked without a pixel being read.
    const bool wholeOnImage = x0 == L && y0 == T && x1 == L + W && y1 == T + H;
    // Without margins there are no corners or borders, and only FMasked is decided.
    if (Margin.left == 0 && Margin.top == 0 && Margin.right == 0 && Margin.bottom == 0) {
        if (!wholeOnImage) {
            FMasked = true;
            return;
        }
        for (std::int64_t y = y0; y < y1 && !FMasked; ++y)
            for (std::int64_t x = x0; x < x1; ++x)
                if (IsMasking(*FImage->GetPixelPtr(static_cast<int>(x), static_cast<int>(y)))) {
                    FMasked = true;
                    break;
                }
        return;
    }
    const std::int64_t ML = Margin.left, MT = Margin.top, MR = Margin.right, MB = Margin.bottom;
    struct TPart {
        std::int64_t l, t, r, b;
        bool* flag;
    };
    // Nine parts, measured from the area's own corner. With margins of 5 on a 30 x 20 area the
    // corners are 5 x 5, the top border spans 5..25 by 0..5 and the middle 5..25 by 5..15. The
    // corners share one flag and the four borders another.
    const TPart parts[] = {
        {0, 0, ML, MT, &FMaskedAngles},          {W - MR, 0, W, MT, &FMaskedAngles},
        {W - MR, H - MB, W, H, &FMaskedAngles},  {0, H - MB, ML, H, &FMaskedAngles},
        {ML, 0, W - MR, MT, &FMaskedBorder},     {ML, H - MB, W - MR, H, &FMaskedBorder},
        {0, MT, ML, H - MB, &FMaskedBorder},     {W - MR, MT, W, H - MB, &FMaskedBorder},
        {ML, MT, W - MR, H - MB, &FMasked},
    };
    for (const TPart& p : parts) {
        // Each part is limited to the link's area: pixels outside it are not
        // examined.
        const std::int64_t pl = std::max<std::int64_t>(p.l, 0), pt = std::max<std::int64_t>(p.t, 0);
        const std::int64_t pr = std::min(p.r, W), pb = std::min(p.b, H);
        // A zero margin makes its parts empty. Once a flag is set, the other parts that share it
        // need no scan.
        if (pr <= pl || pb <= pt || *p.flag)
            continue;
        const std::int64_t al = L + pl, at = T + pt, ar = L + pr, ab = T + pb;
        // A part reaching off the image is masking as a whole; this test also keeps the pixel
        // reads below inside the image.
        if (al < 0 || at < 0 || ar > iw || ab > ih) {
            *p.flag = true;
            continue;
        }
        for (std::int64_t y = at; y < ab && !*p.flag; ++y)
            for (std::int64_t x = al; x < ar; ++x)
                if (IsMasking(*FImage->GetPixelPtr(static_cast<int>(x), static_cast<int>(y)))) {
                    *p.flag = true;
                    // One masking pixel settles the part: this leaves the row, and the outer
                    // loop's condition ends the scan.
                    break;
                }
    }
}
