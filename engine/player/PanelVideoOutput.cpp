/*
 * Draws into a window by replacing its procedure and keeping a pixel copy of the display area.
 * Display, FillRect and ShowPixels change the copy under FLock, then RequestRepaint posts a
 * message to the window. PanelProc looks up the object for that window in a shared map, and Handle
 * turns the message into an invalidation, which leads to Paint. PanelsLock guards only the map. A
 * non-null FOldProc marks the output as attached, and without it nothing is posted.
 */
#include "engine/player/PanelVideoOutput.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/bindings/SwScaleStubs.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Painting.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// A private message: the play thread has a new picture for the window.
constexpr UINT WM_PLAYER_REPAINT = 0x0400 + 0x2F1;

std::mutex& PanelsLock()
{
    static std::mutex lock;
    return lock;
}
std::map<HWND, TPanelVideoOutput*>& Panels()
{
    static std::map<HWND, TPanelVideoOutput*> panels;
    return panels;
}

}  // namespace

TPanelVideoOutput::TPanelVideoOutput(HWND APanel) : FPanel(APanel)
{
    if (!APanel || !IsWindow(APanel)) return;
    {
        // The map entry comes before the new procedure, because PanelProc needs it from its first
        // message on.
        std::lock_guard<std::mutex> g(PanelsLock());
        if (Panels().count(APanel)) return;  // another player draws there
        Panels()[APanel] = this;
    }
    FOldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(APanel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelProc)));
    // SetWindowLongPtr returns the former procedure, so null means the swap failed and the entry
    // must go again.
    if (!FOldProc) {
        std::lock_guard<std::mutex> g(PanelsLock());
        Panels().erase(APanel);
    }
}

TPanelVideoOutput::~TPanelVideoOutput()
{
    // With FOldProc null, a map entry for this window belongs to another output or is already
    // gone, so it must not be touched.
    if (FOldProc) {
        // The old procedure returns only if PanelProc is still the current one. Otherwise a
        // procedure installed later would be cut out of the chain.
        if (IsWindow(FPanel) &&
            GetWindowLongPtr(FPanel, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&PanelProc))
            SetWindowLongPtr(FPanel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOldProc.load()));
        std::lock_guard<std::mutex> g(PanelsLock());
        Panels().erase(FPanel);
    }
    if (FScaler) ff::sws_freeContext(FScaler);
}

bool TPanelVideoOutput::SetVideoMode(int& AWidth, int& AHeight, std::string& AError)
{
    if (AWidth <= 0 || AHeight <= 0 || AWidth > 16384 || AHeight > 16384) {
        AError = "the display area " + std::to_string(AWidth) + "x" + std::to_string(AHeight) + " is not supported";
        return false;
    }
    std::lock_guard<std::mutex> g(FLock);
    FWidth = AWidth;
    FHeight = AHeight;
    FPixels.assign(size_t(AWidth) * AHeight, 0);  // black
    RequestRepaint();
    return true;
}

void TPanelVideoOutput::Display(const AVFrame* APicture, const TRect& ARect)
{
    {
        std::lock_guard<std::mutex> g(FLock);
        TRect r = ARect;
        // The rectangle is clipped first and the whole picture is then scaled into what remains: a
        // rectangle 800 wide in an area of 640 squeezes the picture to 640 and does not crop it.
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, FWidth);
        r.bottom = std::min<LONG>(r.bottom, FHeight);
        if (r.Width() <= 0 || r.Height() <= 0 || !APicture->data[0]) return;
        // The call may free the old context and return another or null, so its result must replace
        // FScaler in every case.
        FScaler = ff::sws_getCachedContext(FScaler, APicture->width, APicture->height, AVPixelFormat(APicture->format),
                                           r.Width(), r.Height(), AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr,
                                           nullptr);
        if (!FScaler) return;
        // The scaler writes past the end of its lines: it fills a padded
        // picture of the area, copied line by line into the display's copy.
        uint8_t* dst[4];
        int dstLines[4];
        if (!FScaled.Fit(AV_PIX_FMT_BGRA, r.Width(), r.Height(), dst, dstLines)) return;
        ff::sws_scale(FScaler, APicture->data, APicture->linesize, 0, APicture->height, dst, dstLines);
        for (int y = 0; y < r.Height(); ++y)
            std::memcpy(FPixels.data() + size_t(r.top + y) * FWidth + r.left, dst[0] + ptrdiff_t(y) * dstLines[0],
                        size_t(r.Width()) * 4);
    }
    RequestRepaint();
}

void TPanelVideoOutput::FillRect(const TRect& ARect, uint32_t AColor)
{
    {
        std::lock_guard<std::mutex> g(FLock);
        int l = std::max<int>(ARect.left, 0), t = std::max<int>(ARect.top, 0);
        int r = std::min<int>(ARect.right, FWidth), b = std::min<int>(ARect.bottom, FHeight);
        for (int y = t; y < b; ++y) std::fill(FPixels.begin() + size_t(y) * FWidth + l, FPixels.begin() + size_t(y) * FWidth + r, AColor);
    }
    RequestRepaint();
}

// The copy stays, so the window goes on painting the last picture.
void TPanelVideoOutput::Close() {}

void TPanelVideoOutput::ShowPixels(const uint32_t* APixels, int AWidth, int AHeight, int APitch)
{
    // APitch counts bytes: a row of 640 pixels needs at least 2560.
    if (!APixels || AWidth <= 0 || AHeight <= 0 || APitch < AWidth * 4) return;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FWidth != AWidth || FHeight != AHeight) {
            FWidth = AWidth;
            FHeight = AHeight;
            FPixels.resize(size_t(AWidth) * AHeight);
        }
        const auto* src = reinterpret_cast<const uint8_t*>(APixels);
        for (int y = 0; y < AHeight; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(src + size_t(y) * APitch), AWidth,
                        FPixels.begin() + size_t(y) * AWidth);
    }
    RequestRepaint();
}

void TPanelVideoOutput::RequestRepaint()
{
    // Only the first request posts until the window has handled it, so the many FillRect calls of
    // one wave picture do not flood the message queue. A failed post clears the flag, or no later
    // request would get through.
    if (FOldProc && !FRepaintPosted.exchange(true)) {
        if (!PostMessage(FPanel, WM_PLAYER_REPAINT, 0, 0)) FRepaintPosted = false;
    }
}

LRESULT TPanelVideoOutput::PanelProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    TPanelVideoOutput* self = nullptr;
    {
        // The lock ends before Handle runs, since WM_NCDESTROY takes it again and window
        // procedures may call back into this one.
        std::lock_guard<std::mutex> g(PanelsLock());
        auto it = Panels().find(AWnd);
        if (it != Panels().end()) self = it->second;
    }
    if (!self) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    return self->Handle(AMsg, AWParam, ALParam);
}

LRESULT TPanelVideoOutput::Handle(UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_PLAYER_REPAINT:
        // Cleared before the invalidation, so a picture that arrives from now on posts its own
        // message.
        FRepaintPosted = false;
        InvalidateRect(FPanel, nullptr, FALSE_);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the picture covers the area; erasing would flicker
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE: {
        // The window's own procedure handles the new size before OnResize hears of it. The last
        // size starts at -1, so the first WM_SIZE is reported too.
        LRESULT r = CallWindowProc(FOldProc, FPanel, AMsg, AWParam, ALParam);
        int w = LOWORD(ALParam), h = HIWORD(ALParam);
        if ((w != FLastClientW || h != FLastClientH) && OnResize) {
            FLastClientW = w;
            FLastClientH = h;
            OnResize(w, h);
        }
        return r;
    }
    case WM_NCDESTROY: {
        // A local copy is needed because FOldProc is cleared before the last call. The destructor
        // then finds null and leaves the window and the map alone.
        WNDPROC old = FOldProc;
        SetWindowLongPtr(FPanel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        {
            std::lock_guard<std::mutex> g(PanelsLock());
            Panels().erase(FPanel);
        }
        FOldProc = nullptr;  // the window is gone: nothing more is posted
        return CallWindowProc(old, FPanel, AMsg, AWParam, ALParam);
    }
    default:
        return CallWindowProc(FOldProc, FPanel, AMsg, AWParam, ALParam);
    }
}

void TPanelVideoOutput::Paint()
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even without a picture, since they validate the window;
    // otherwise WM_PAINT would keep coming.
    HDC dc = BeginPaint(FPanel, &ps);
    if (dc) {
        // Held while painting, so the size and the pixels belong together.
        std::lock_guard<std::mutex> g(FLock);
        if (FWidth > 0 && FHeight > 0) {
            const BITMAPINFO bi = TopDownDIBInfo(FWidth, FHeight);
            SetDIBitsToDevice(dc, 0, 0, FWidth, FHeight, 0, 0, 0, FHeight, FPixels.data(), &bi, DIB_RGB_COLORS);
        }
    }
    EndPaint(FPanel, &ps);
}
