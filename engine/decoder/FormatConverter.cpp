/*
 * Turns a decoded picture into packed RGB laid out like a Windows bitmap, and can carry it on into
 * a bitmap and back into another pixel format. PictureToRGB comes first: it sets the current RGB
 * picture, which the copies to and from FBitmap and RGBToPicture then work on. Those copies throw,
 * and RGBToPicture fails, while there is no such picture. Changing the output format drops the
 * current picture, so PictureToRGB has to run again.
 */
#include "engine/decoder/FormatConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/SwScaleStubs.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"

namespace {
// Ties one output format to its names in the scaler and in the bitmap class, so that Reset
// switches them together. BitsPixel counts stored bits, which is why the 15-bit format has 16.
struct TFormatRow {
    TBMPPixelFormat Format;
    int BitsPixel;
    AVPixelFormat PixFmt;
    TPixelFormat BitmapFormat;
};
const TFormatRow kFormats[] = {
    {TBMPPixelFormat::pf8bit, 8, AV_PIX_FMT_BGR8, pf8bit},
    {TBMPPixelFormat::pf15bit, 16, AV_PIX_FMT_BGR555LE, pf15bit},
    {TBMPPixelFormat::pf16bit, 16, AV_PIX_FMT_BGR565LE, pf16bit},
    {TBMPPixelFormat::pf24bit, 24, AV_PIX_FMT_BGR24, pf24bit},
    {TBMPPixelFormat::pf32bit, 32, AV_PIX_FMT_BGRA, pf32bit},
};

// The 8-bit format packs blue, green and red as 2-3-3 bits: its colour
// table spells that out.
std::vector<RGBQUAD> Palette332() {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; ++i) {
        // Red sits in the lowest three bits. Index 199 (binary 11 000 111) gives red 7 * 255 / 7 =
        // 255, green 0 and blue 3 * 255 / 3 = 255.
        colors[i].rgbRed = static_cast<BYTE>((i & 7) * 255 / 7);
        colors[i].rgbGreen = static_cast<BYTE>(((i >> 3) & 7) * 255 / 7);
        colors[i].rgbBlue = static_cast<BYTE>((i >> 6) * 255 / 3);
        colors[i].rgbReserved = 0;
    }
    return colors;
}
}  // namespace

TFormatConverter::TFormatConverter() : FBitmap(new TBitmap) {
    // Text drawn by a hook gets no background.
    FBitmap->Canvas()->Brush()->SetStyle(bsClear);
    // Derives the bit depth, scaler format and bitmap format from FBMPPixFmt, which must already
    // hold its starting value here.
    Reset();
}

TFormatConverter::~TFormatConverter() {
    delete FBitmap;
    // The library function is reached through a pointer that may be null, so it is tested before
    // the call.
    if (ff::sws_freeContext) {
        if (FtoRGB_convert_ctx) ff::sws_freeContext(FtoRGB_convert_ctx);
        if (FfromRGB_convert_ctx) ff::sws_freeContext(FfromRGB_convert_ctx);
    }
}

void TFormatConverter::Reset() {
    FDIB = TFFBitmapInfo{};
    FRGBPicture = TAVPicture{};
    // The old picture has the previous format's layout and must not be read with the new bit
    // depth.
    FRGBPictureRef = nullptr;
    for (const TFormatRow& row : kFormats)
        if (row.Format == FBMPPixFmt) {
            FBitsPixel = row.BitsPixel;
            FAVPixFmt = row.PixFmt;
            FBitmap->SetPixelFormat(row.BitmapFormat);
            if (row.BitmapFormat == pf8bit) FBitmap->SetPaletteColors(Palette332());
        }
}

void TFormatConverter::SetBitsPixel(int AValue) {
    if (AValue == FBitsPixel) return;
    TBMPPixelFormat f;
    switch (AValue) {
        case 8: f = TBMPPixelFormat::pf8bit; break;
        case 15: f = TBMPPixelFormat::pf15bit; break;
        case 16: f = TBMPPixelFormat::pf16bit; break;
        case 24: f = TBMPPixelFormat::pf24bit; break;
        case 32: f = TBMPPixelFormat::pf32bit; break;
        // Thrown before a member changes, so the converter stays in its former format.
        default: throw Exception("Invalid BitsPixel " + std::to_string(AValue));
    }
    FBMPPixFmt = f;
    Reset();
}

void TFormatConverter::SetBMPPixFmt(TBMPPixelFormat AValue) {
    if (AValue == FBMPPixFmt) return;
    int ordinal = static_cast<int>(AValue);
    if (ordinal < 0 || ordinal > static_cast<int>(TBMPPixelFormat::pf32bit))
        throw Exception("Invalid PixelFormat " + std::to_string(ordinal));
    // Must be stored before Reset, which looks up the table row by it.
    FBMPPixFmt = AValue;
    Reset();
}

int TFormatConverter::BitmapLineSize(int AWidth) const {
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes. The product is taken in 64 bits so that a large width cannot overflow it.
    return static_cast<int>(((static_cast<int64_t>(AWidth) * FBitsPixel + 31) / 32) * 4);
}

bool TFormatConverter::PictureToRGB(TAVPicture* APicture, AVPixelFormat APixFmt, int AWidth, int AHeight,
                                    bool AToBitmap) {
    if (!APicture || AWidth <= 0 || AHeight <= 0 || ff::av_image_check_size(AWidth, AHeight, 0, nullptr) < 0) {
        // Without this, a later copy would silently use the picture of an earlier call.
        FRGBPictureRef = nullptr;
        FLastErrMsg = "Cannot initialize the toRGB conversion context";
        return false;
    }
    TAVPicture* current;
    // On this path the reference and FDIB point into the caller's picture, which must outlive
    // their use; BitmapToRGB then writes into the caller's pixels.
    if (APixFmt == FAVPixFmt && AWidth % 2 == 0 && AHeight % 2 == 0 &&
        APicture->linesize[0] == BitmapLineSize(AWidth)) {
        // Already the bitmap's layout: no conversion, no copy.
        current = APicture;
    } else {
        if (!FRGBBuffer.Fit(FAVPixFmt, AWidth, AHeight, FRGBPicture.data, FRGBPicture.linesize)) {
            FRGBPicture = TAVPicture{};
            FRGBPictureRef = nullptr;
            FLastErrMsg = "Cannot allocate the RGB picture";
            return false;
        }
        // The cached context is reused while sizes and formats stay the same; otherwise the old
        // one is freed, so the result must replace the stored pointer.
        FtoRGB_convert_ctx = ff::sws_getCachedContext(FtoRGB_convert_ctx, AWidth, AHeight, APixFmt, AWidth, AHeight,
                                                      FAVPixFmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!FtoRGB_convert_ctx) {
            FRGBPictureRef = nullptr;
            FLastErrMsg = "Cannot initialize the toRGB conversion context";
            return false;
        }
        ff::sws_scale(FtoRGB_convert_ctx, APicture->data, APicture->linesize, 0, AHeight, FRGBPicture.data,
                      FRGBPicture.linesize);
        current = &FRGBPicture;
    }
    FRGBPictureRef = current;
    FRGBWidth = AWidth;
    FRGBHeight = AHeight;
    FDIB.bmType = 0;
    FDIB.bmWidth = AWidth;
    FDIB.bmHeight = AHeight;
    FDIB.bmWidthBytes = current->linesize[0];
    FDIB.bmPlanes = 1;
    FDIB.bmBitsPixel = static_cast<uint16_t>(FBitsPixel);
    // Borrowed, not copied: the pixels belong to FRGBBuffer or to the caller.
    FDIB.bmBits = current->data[0];
    if (AToBitmap) RGBToBitmap();
    return true;
}

void TFormatConverter::RGBToBitmap() {
    if (!FRGBPictureRef) throw EInvalidOperation("no RGB picture to copy");
    if (FBitmap->Width() != FRGBWidth || FBitmap->Height() != FRGBHeight) FBitmap->SetSize(FRGBWidth, FRGBHeight);
    // The two row lengths can differ in padding, so the shorter one limits the copy and neither
    // row is overrun.
    size_t bytes = static_cast<size_t>(std::min(FRGBPictureRef->linesize[0], BitmapLineSize(FRGBWidth)));
    for (int y = 0; y < FRGBHeight; ++y)
        std::memcpy(FBitmap->ScanLine(y), FRGBPictureRef->data[0] + static_cast<ptrdiff_t>(y) * FRGBPictureRef->linesize[0],
                    bytes);
}

void TFormatConverter::BitmapToRGB() {
    if (!FRGBPictureRef) throw EInvalidOperation("no RGB picture to copy");
    // The bitmap may have another size by now: only the shared rows are copied back, and the rest
    // of the RGB picture keeps its pixels.
    int lines = std::min(FBitmap->Height(), FRGBHeight);
    size_t bytes = static_cast<size_t>(std::min(FRGBPictureRef->linesize[0], BitmapLineSize(FBitmap->Width())));
    for (int y = 0; y < lines; ++y)
        std::memcpy(FRGBPictureRef->data[0] + static_cast<ptrdiff_t>(y) * FRGBPictureRef->linesize[0],
                    FBitmap->ScanLine(y), bytes);
}

bool TFormatConverter::RGBToPicture(TAVPicture* APicture, AVPixelFormat APixFmt, int AWidth, int AHeight) {
    // The RGB picture must cover the target: a larger size would read past it.
    if (!FRGBPictureRef || !APicture || AWidth != FRGBWidth || AHeight != FRGBHeight) {
        FLastErrMsg = "Cannot initialize the fromRGB conversion context";
        return false;
    }
    // A context separate from the toRGB one, so alternating directions does not rebuild the scaler
    // each time.
    FfromRGB_convert_ctx = ff::sws_getCachedContext(FfromRGB_convert_ctx, AWidth, AHeight, FAVPixFmt, AWidth,
                                                    AHeight, APixFmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!FfromRGB_convert_ctx) {
        FLastErrMsg = "Cannot initialize the fromRGB conversion context";
        return false;
    }
    // Writes straight into the planes of APicture, which the caller must have allocated for this
    // format and size.
    ff::sws_scale(FfromRGB_convert_ctx, FRGBPictureRef->data, FRGBPictureRef->linesize, 0, AHeight, APicture->data,
                  APicture->linesize);
    return true;
}
