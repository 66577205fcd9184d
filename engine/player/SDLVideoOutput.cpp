#include "engine/player/SDLVideoOutput.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/common/TextFormat.h"
#include "engine/player/PanelVideoOutput.h"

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
// stretched to full range on its way into the overlay. A hardware overlay
// (the X video extension) takes video range as it is.
struct TRangeTables {
    uint8_t Luma[256], Chroma[256];
    TRangeTables()
    {
        for (int i = 0; i < 256; ++i) {
            Luma[i] = uint8_t(std::clamp(std::lround((i - 16) * 255.0 / 219.0), 0L, 255L));
            Chroma[i] = uint8_t(std::clamp(std::lround(128 + (i - 128) * 255.0 / 224.0), 0L, 255L));
        }
    }
};

void StretchPlane(const uint8_t* ASrc, int ASrcPitch, uint8_t* ADst, int ADstPitch, int ABytes, int ARows,
                  const uint8_t (&ATable)[256])
{
    for (int y = 0; y < ARows; ++y) {
        const uint8_t* s = ASrc + std::ptrdiff_t(y) * ASrcPitch;
        uint8_t* d = ADst + std::ptrdiff_t(y) * ADstPitch;
        for (int x = 0; x < ABytes; ++x) d[x] = ATable[s[x]];
    }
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
        static const TRangeTables range;
        StretchPlane(APicture->data[0], APicture->linesize[0], FOverlay->pixels[0], FOverlay->pitches[0], w, h,
                     range.Luma);
        StretchPlane(APicture->data[1], APicture->linesize[1], FOverlay->pixels[2], FOverlay->pitches[2], cw, ch,
                     range.Chroma);
        StretchPlane(APicture->data[2], APicture->linesize[2], FOverlay->pixels[1], FOverlay->pitches[1], cw, ch,
                     range.Chroma);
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
