#include "engine/player/SDLVideoOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/common/TextFormat.h"
#include "engine/player/PanelVideoOutput.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

bool IsDummyDriver(const TSDLFunctions& ASDL)
{
    char name[32] = {};
    return ASDL.SDL_VideoDriverName && ASDL.SDL_VideoDriverName(name, sizeof(name)) && std::strcmp(name, "dummy") == 0;
}

// ARect inside a AWidth x AHeight area, as SDL's rectangle; false when empty.
bool ClipToArea(const TRect& ARect, int AWidth, int AHeight, SDL_Rect& AOut)
{
    int l = std::max<int>(ARect.left, 0), t = std::max<int>(ARect.top, 0);
    int r = std::min<int>(ARect.right, AWidth), b = std::min<int>(ARect.bottom, AHeight);
    if (r <= l || b <= t) return false;
    AOut.x = Sint16(l);
    AOut.y = Sint16(t);
    AOut.w = Uint16(r - l);
    AOut.h = Uint16(b - t);
    return true;
}

void CopyPlane(const uint8_t* ASrc, int ASrcPitch, uint8_t* ADst, int ADstPitch, int ABytes, int ARows)
{
    // a picture stored bottom-up has a negative pitch
    for (int y = 0; y < ARows; ++y)
        std::memcpy(ADst + std::ptrdiff_t(y) * ADstPitch, ASrc + std::ptrdiff_t(y) * ASrcPitch, size_t(ABytes));
}

// SDL's own (software) overlay converts YUV as full range, so a video-range
// picture (black at Y 16, white at 235) would show greyed: black as #101010,
// white as #EBEBEB, every colour paler than the file holds. Such a picture is
// stretched to full range on its way into the overlay, in the same pass that
// copies it there. A hardware overlay (the X video extension) takes video
// range as it is.
//
// A level v becomes To + round((v - From) x 255 / Span), halves up, clamped
// to 0..255 (Span: 219 for luma, 224 for chroma). The factor is written
// 1 + Fraction / 65536 so that the work fits 16-bit lanes:
// To + d + ((d x Fraction + 32768) >> 16), d = v - From.
struct TRangeStretch {
    int16_t From, To, Fraction;  // Fraction even: the wide lanes take half of it
};
// 255 / 219 = 1 + 10773.9 / 65536
constexpr TRangeStretch kLumaStretch{16, 0, 10774};
// 255 / 224 = 1 + 9069.7 / 65536, taken a little under so that the one exact
// half (16 becomes 0.5) rounds up as the others do
constexpr TRangeStretch kChromaStretch{128, 128, 9068};
static_assert(kLumaStretch.Fraction % 2 == 0 && kChromaStretch.Fraction % 2 == 0);

inline uint8_t StretchLevel(int AValue, const TRangeStretch& AStretch)
{
    const int d = AValue - AStretch.From;
    return uint8_t(std::clamp(AStretch.To + d + ((d * AStretch.Fraction + 32768) >> 16), 0, 255));
}

#if defined(__x86_64__) || defined(__i386__)
// The same arithmetic 32 or 16 levels at a time, the saturating pack doing
// the clamp; each returns how many levels it did. 32 at a time,
// (d x Fraction + 32768) >> 16 is the rounded high half of d x (Fraction / 2)
// shifted by 15, which the processor gives in one step.
__attribute__((target("avx2"))) inline __m256i StretchLanesWide(__m256i AD, __m256i ATo, __m256i AHalfFraction)
{
    return _mm256_add_epi16(_mm256_add_epi16(AD, ATo), _mm256_mulhrs_epi16(AD, AHalfFraction));
}

__attribute__((target("avx2"))) int StretchRowWide(const uint8_t* ASrc, uint8_t* ADst, int ACount,
                                                   const TRangeStretch& AStretch)
{
    const __m256i zero = _mm256_setzero_si256(), from = _mm256_set1_epi16(AStretch.From),
                  to = _mm256_set1_epi16(AStretch.To), half = _mm256_set1_epi16(int16_t(AStretch.Fraction / 2));
    int x = 0;
    for (; x + 32 <= ACount; x += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ASrc + x));
        // unpacking and packing both work within 128-bit halves: the order holds
        const __m256i lo = StretchLanesWide(_mm256_sub_epi16(_mm256_unpacklo_epi8(v, zero), from), to, half);
        const __m256i hi = StretchLanesWide(_mm256_sub_epi16(_mm256_unpackhi_epi8(v, zero), from), to, half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ADst + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

// 16 at a time: the high half of d x Fraction, plus the rounding carry (the
// top bit of the low half).
inline __m128i StretchLanes(__m128i AD, __m128i ATo, __m128i AFraction)
{
    const __m128i part =
        _mm_add_epi16(_mm_mulhi_epi16(AD, AFraction), _mm_srli_epi16(_mm_mullo_epi16(AD, AFraction), 15));
    return _mm_add_epi16(_mm_add_epi16(AD, ATo), part);
}

int StretchRowSSE2(const uint8_t* ASrc, uint8_t* ADst, int ACount, const TRangeStretch& AStretch)
{
    const __m128i zero = _mm_setzero_si128(), from = _mm_set1_epi16(AStretch.From), to = _mm_set1_epi16(AStretch.To),
                  fraction = _mm_set1_epi16(AStretch.Fraction);
    int x = 0;
    for (; x + 16 <= ACount; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASrc + x));
        const __m128i lo = StretchLanes(_mm_sub_epi16(_mm_unpacklo_epi8(v, zero), from), to, fraction);
        const __m128i hi = StretchLanes(_mm_sub_epi16(_mm_unpackhi_epi8(v, zero), from), to, fraction);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}

const bool GHasWideVectors = [] {
    __builtin_cpu_init();  // may run before the run time's own start-up
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void StretchRow(const uint8_t* ASrc, uint8_t* ADst, int ACount, const TRangeStretch& AStretch)
{
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (GHasWideVectors) x = StretchRowWide(ASrc, ADst, ACount, AStretch);
    x += StretchRowSSE2(ASrc + x, ADst + x, ACount - x, AStretch);
#endif
    for (; x < ACount; ++x) ADst[x] = StretchLevel(ASrc[x], AStretch);
}

void StretchPlane(const uint8_t* ASrc, int ASrcPitch, uint8_t* ADst, int ADstPitch, int ABytes, int ARows,
                  const TRangeStretch& AStretch)
{
    // a picture stored bottom-up has a negative pitch
    for (int y = 0; y < ARows; ++y)
        StretchRow(ASrc + std::ptrdiff_t(y) * ASrcPitch, ADst + std::ptrdiff_t(y) * ADstPitch, ABytes, AStretch);
}

bool IsVideoRange(const AVFrame* APicture)
{
    return APicture->format != AV_PIX_FMT_YUVJ420P && APicture->color_range != AVCOL_RANGE_JPEG;
}

}  // namespace

TSDLVideoOutput::TSDLVideoOutput(const TSDLFunctions& ASDL, HWND APanel) : FSDL(ASDL), FPanel(APanel)
{
    FHeadless = IsDummyDriver(FSDL);
    if (FHeadless && FPanel) FPanelCopy = std::make_unique<TPanelVideoOutput>(FPanel);
}

TSDLVideoOutput::~TSDLVideoOutput() { FreeOverlay(); }

bool TSDLVideoOutput::SetVideoMode(int& AWidth, int& AHeight, std::string& AError)
{
    return SetMode(AWidth, AHeight, false, AError);
}

bool TSDLVideoOutput::SetFullScreenMode(int& AWidth, int& AHeight, std::string& AError)
{
    if (!SetMode(AWidth, AHeight, true, AError)) return false;
    // SDL drawing into a window it was given stays in that window
    if (!(FSurface->flags & SDL_FULLSCREEN))
        AError = FPanel ? "full screen is not available: SDL draws into the window it was given"
                        : "full screen is not available: the video driver gave a window";
    return true;
}

bool TSDLVideoOutput::SetMode(int& AWidth, int& AHeight, bool AFullScreen, std::string& AError)
{
    if (AWidth <= 0 || AHeight <= 0 || AWidth > 16384 || AHeight > 16384) {
        AError = "the display area " + std::to_string(AWidth) + "x" + std::to_string(AHeight) + " is not supported";
        return false;
    }
    FreeOverlay();
    SDL_Surface* surface;
    {
        std::lock_guard<std::recursive_mutex> g(TSDLLoader::ProcessLock());
        // The dummy driver makes YUV overlays only on a 32-bit surface; a
        // window takes the screen's depth.
        const Uint32 full = AFullScreen ? SDL_FULLSCREEN : 0;
        // A window of SDL's own may be resized by the user.
        const Uint32 resizable = FPanel || AFullScreen ? 0 : SDL_RESIZABLE;
        if (FHeadless)
            surface = FSDL.SDL_SetVideoMode(AWidth, AHeight, 32, SDL_SWSURFACE | full | resizable);
        else
            surface = FSDL.SDL_SetVideoMode(AWidth, AHeight, 0,
                                            full | resizable | SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWACCEL);
        if (AfterSetVideoMode) AfterSetVideoMode();
        if (!surface) {
            const char* e = FSDL.SDL_GetError();
            AError = e && *e ? e : "SDL could not set the video mode";
            FSurface = nullptr;
            return false;
        }
    }
    FSurface = surface;
    AWidth = surface->w;
    AHeight = surface->h;
    HandToPanel();  // the panel takes the new size at once
    return true;
}

void TSDLVideoOutput::Display(const AVFrame* APicture, const TRect& ARect)
{
    if (!FSurface || !APicture || !APicture->data[0] || !APicture->data[1] || !APicture->data[2]) return;
    if (APicture->format != AV_PIX_FMT_YUV420P && APicture->format != AV_PIX_FMT_YUVJ420P) return;
    // SDL's planar overlays hold whole 2x2 blocks (chroma planes of w/2 by
    // h/2): an odd last row or column of the picture is left out.
    const int w = APicture->width & ~1, h = APicture->height & ~1;
    if (w <= 0 || h <= 0) return;
    SDL_Rect rect;
    if (!ClipToArea(ARect, FSurface->w, FSurface->h, rect)) return;
    if (FOverlay && (FOverlay->w != w || FOverlay->h != h)) FreeOverlay();
    if (!FOverlay) {
        FOverlay = FSDL.SDL_CreateYUVOverlay(w, h, SDL_YV12_OVERLAY, FSurface);
        if (!FOverlay || FOverlay->planes < 3 || FOverlay->pitches[0] < w || FOverlay->pitches[1] < w / 2 ||
            FOverlay->pitches[2] < w / 2) {
            FreeOverlay();
            throw EPlayerOutputFailure(FormatText(
                "Error: the video system does not support an image size of %dx%d pixels. Try using -lowres or -vf "
                "\"scale=w:h\" to reduce the image size.",
                w, h));
        }
    }
    if (FSDL.SDL_LockYUVOverlay(FOverlay) < 0) return;
    // The overlay holds the planes as Y, V, U (YV12); the picture as Y, U, V.
    const int cw = w / 2, ch = h / 2;
    if (!FOverlay->hw_overlay && IsVideoRange(APicture)) {
        StretchPlane(APicture->data[0], APicture->linesize[0], FOverlay->pixels[0], FOverlay->pitches[0], w, h,
                     kLumaStretch);
        StretchPlane(APicture->data[1], APicture->linesize[1], FOverlay->pixels[2], FOverlay->pitches[2], cw, ch,
                     kChromaStretch);
        StretchPlane(APicture->data[2], APicture->linesize[2], FOverlay->pixels[1], FOverlay->pitches[1], cw, ch,
                     kChromaStretch);
    } else {
        CopyPlane(APicture->data[0], APicture->linesize[0], FOverlay->pixels[0], FOverlay->pitches[0], w, h);
        CopyPlane(APicture->data[1], APicture->linesize[1], FOverlay->pixels[2], FOverlay->pitches[2], cw, ch);
        CopyPlane(APicture->data[2], APicture->linesize[2], FOverlay->pixels[1], FOverlay->pitches[1], cw, ch);
    }
    FSDL.SDL_UnlockYUVOverlay(FOverlay);
    FSDL.SDL_DisplayYUVOverlay(FOverlay, &rect);
    HandToPanel();
}

void TSDLVideoOutput::FillRect(const TRect& ARect, uint32_t AColor)
{
    if (!FSurface) return;
    SDL_Rect rect;
    if (!ClipToArea(ARect, FSurface->w, FSurface->h, rect)) return;
    Uint32 c = FSDL.SDL_MapRGB(FSurface->format, Uint8(AColor >> 16), Uint8(AColor >> 8), Uint8(AColor));
    FSDL.SDL_FillRect(FSurface, &rect, c);
    FSDL.SDL_UpdateRect(FSurface, rect.x, rect.y, rect.w, rect.h);
    HandToPanel();
}

void TSDLVideoOutput::Close() { FreeOverlay(); }

bool TSDLVideoOutput::PollEvent(SDL_Event& AEvent)
{
    // A user event of the player's own, never handed on.
    constexpr Uint8 kReadInMark = SDL_NUMEVENTS - 1;
    if (!FSDL.SDL_PushEvent || !FSDL.SDL_WaitEvent || !FSDL.SDL_PeepEvents) return false;
    if (!FPumped) {
        // SDL reads the window system's events in only inside SDL_WaitEvent
        // (the library's pump is not among the entry points used): a mark
        // pushed first comes back at once, with the window's events behind it.
        SDL_Event mark{};
        mark.type = kReadInMark;
        if (FSDL.SDL_PushEvent(&mark) < 0 || !FSDL.SDL_WaitEvent(&AEvent)) return false;
        FPumped = true;
        if (AEvent.type != kReadInMark) return true;  // pushed before the mark
    }
    while (FSDL.SDL_PeepEvents(&AEvent, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
        if (AEvent.type != kReadInMark) return true;
    FPumped = false;
    return false;
}

void TSDLVideoOutput::FreeOverlay()
{
    if (FOverlay) FSDL.SDL_FreeYUVOverlay(FOverlay);
    FOverlay = nullptr;
}

void TSDLVideoOutput::HandToPanel()
{
    if (!FPanelCopy || !FSurface || !FSurface->pixels || FSurface->format->BytesPerPixel != 4) return;
    const SDL_PixelFormat* f = FSurface->format;
    int w = FSurface->w, h = FSurface->h;
    if (f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF) {
        FPanelCopy->ShowPixels(static_cast<const uint32_t*>(FSurface->pixels), w, h, FSurface->pitch);
        return;
    }
    // another channel order: into 0x00RRGGBB first
    std::vector<uint32_t> rgb(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(FSurface->pixels) +
                                                             size_t(y) * FSurface->pitch);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t r = ((p & f->Rmask) >> f->Rshift) << f->Rloss;
            uint32_t g = ((p & f->Gmask) >> f->Gshift) << f->Gloss;
            uint32_t b = ((p & f->Bmask) >> f->Bshift) << f->Bloss;
            rgb[size_t(y) * w + x] = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
        }
    }
    FPanelCopy->ShowPixels(rgb.data(), w, h, w * 4);
}
