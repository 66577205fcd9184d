/*
 * Keeps what windows share beyond themselves: monitors and work area, system parameters, memory
 * blocks, a text clipboard and dropped files. Monitor queries ask the back-end afresh and turn
 * positions in its list into handles. The clipboard stores UTF-8 and converts at its edge:
 * SetClipboardData reads and frees a memory block, GetClipboardData builds a new one, and both
 * need OpenClipboard first, unlike the direct text functions. For a drop, UserDropFiles registers
 * a record and posts its handle, the receiver queries it, and DragFinish frees it.
 */
#include "platform/user/Desktop.h"
#include "platform/user/FileDropTarget.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/SysColors.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Backend.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowRegion.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

// Lock guards changes to the work area and the clipboard content. Beeps is atomic because it is
// counted without the lock.
struct TDesktopState {
    std::mutex Lock;
    // WorkArea has a meaning only while this is true; otherwise the first monitor's own work area
    // applies.
    bool WorkAreaSet = false;
    RECT WorkArea{};
    bool FullDrag = true;
    std::atomic<int> Beeps{0};
    // Clipboard.
    bool Open = false;
    std::string Text;
    bool HasText = false;
    // Data by MIME type, kept beside Text and cleared whenever the text is set or emptied.
    std::map<std::string, std::string> Formats;
    // Blocks handed out by GetClipboardData, which still belong to the clipboard. The next call
    // that passes its checks frees them.
    std::vector<HGLOBAL> Owned;
};

// Created on first use and never deleted, so code that runs while the program shuts down can still
// use it.
TDesktopState& Desk()
{
    static auto* s = new TDesktopState;
    return *s;
}

LOGFONT UiFont(LONG weight)
{
    LOGFONT lf;
    // A negative height measures the characters without the internal leading. 9 points at 96 dots
    // per inch are 9 * 96 / 72 = 12 pixels.
    lf.lfHeight = -12;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    std::strncpy(lf.lfFaceName, "Segoe UI", LF_FACESIZE - 1);
    return lf;
}

RECT ScreenRect()
{
    SIZE s = GdiScreenSize();
    return RECT{0, 0, s.cx, s.cy};
}

// Header in front of the caller's bytes. The handle is the header's address and GlobalLock returns
// the address just behind it, so the two must not be mixed up.
struct TGlobalBlock {
    std::size_t Size;
    int Locks;
};

std::mutex& GlobalLockMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

std::set<void*>& GlobalBlocks()
{
    static auto* s = new std::set<void*>;
    return *s;
}

// Looks the handle up before treating it as a header, so a foreign or freed one gives null without
// being read. The caller must hold GlobalLockMutex.
TGlobalBlock* Block(HGLOBAL mem)
{
    return GlobalBlocks().count(mem) ? static_cast<TGlobalBlock*>(mem) : nullptr;
}

struct TDropRec {
    std::vector<std::string> Files;
    POINT Point{};
};

// The drop handles still alive. A handle is checked against this set before it is dereferenced.
std::set<TDropRec*>& Drops()
{
    static auto* s = new std::set<TDropRec*>;
    return *s;
}

} // namespace

namespace {

// The result has at least one entry, which lets callers use front() and index 0 freely. Index 0
// counts as the primary monitor.
std::vector<TMonitorArea> MonitorList()
{
    std::vector<TMonitorArea> list;
    IWindowBackend* b = UserBackend();
    if (!b || !b->Monitors(list) || list.empty()) {
        // A back-end that failed may have left entries behind, so the list starts again from the
        // screen size.
        list.clear();
        RECT s = ScreenRect();
        RECT work = s;
        // A screen 1080 high gets a work area down to 1040. The lower bound keeps it from
        // inverting on screens under 40 pixels.
        work.bottom = std::max<LONG>(work.top, work.bottom - 40);
        list.push_back(TMonitorArea{s, work});
    }
    return list;
}

// Starts above zero so that the first monitor's handle is not null.
constexpr std::uintptr_t kFirstMonitor = 0x10001;

// A handle is only a list position plus an offset: index 1 is 0x10002. It owns nothing, and after
// a change of monitors it may stand for another one.
HMONITOR MonitorHandle(std::size_t i)
{
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(kFirstMonitor + i));
}

// The index of a monitor handle in list, -1 for anything else.
int MonitorIndex(HMONITOR h, const std::vector<TMonitorArea>& list)
{
    auto v = reinterpret_cast<std::uintptr_t>(h);
    // The lower bound is tested first because the subtraction is unsigned and would wrap for
    // smaller values.
    return v >= kFirstMonitor && v - kFirstMonitor < list.size() ? static_cast<int>(v - kFirstMonitor) : -1;
}

// Shared area in pixels, 0 when the rectangles only touch. Spans 0 to 1920 and 1900 to 2000 share
// 20 columns, which over 100 rows makes 2000.
long long Overlap(const RECT& a, const RECT& b)
{
    long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to a rectangle (0 inside).
long long Distance(const RECT& r, POINT p)
{
    // Right and bottom edges lie outside the rectangle, hence the added 1: with right at 1920, x
    // 1919 gives 0 and x 1920 gives 1.
    long long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

// Picks a monitor when none was hit. Any flag other than the null and nearest ones gives the
// primary, and of equally near monitors the first wins.
HMONITOR Fallback(const std::vector<TMonitorArea>& list, POINT near, DWORD flags)
{
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    std::size_t best = 0;
    if (flags == MONITOR_DEFAULTTONEAREST)
        for (std::size_t i = 1; i < list.size(); ++i)
            if (Distance(list[i].Monitor, near) < Distance(list[best].Monitor, near))
                best = i;
    return MonitorHandle(best);
}

} // namespace

RECT WorkAreaRect()
{
    TDesktopState& d = Desk();
    {
        // The lock ends with this block, so it is not held while MonitorList calls the back-end.
        std::lock_guard lock(d.Lock);
        if (d.WorkAreaSet)
            return d.WorkArea;
    }
    return MonitorList().front().Work;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    std::vector<TMonitorArea> list = MonitorList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (Distance(list[i].Monitor, pt) == 0)
            return MonitorHandle(i);
    return Fallback(list, pt, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    std::vector<TMonitorArea> list = MonitorList();
    std::size_t best = 0;
    long long most = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        long long o = Overlap(list[i].Monitor, *rect);
        // Strictly greater, so of monitors with equal shares the first one is kept.
        if (o > most) {
            most = o;
            best = i;
        }
    }
    if (most > 0)
        return MonitorHandle(best);
    // Reached without any overlap, which includes an empty rectangle lying on a monitor. The sums
    // are made in 64 bits because two large coordinates could overflow a LONG.
    POINT centre{static_cast<LONG>((static_cast<long long>(rect->left) + rect->right) / 2),
                 static_cast<LONG>((static_cast<long long>(rect->top) + rect->bottom) / 2)};
    return Fallback(list, centre, flags);
}

HMONITOR MonitorFromWindow(HWND wnd, DWORD flags)
{
    RECT r;
    // A window without a rectangle counts as being on the primary monitor, unless the caller asked
    // for null.
    if (!GetWindowRect(wnd, &r))
        return flags != MONITOR_DEFAULTTONULL ? MonitorHandle(0) : nullptr;
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    std::vector<TMonitorArea> list = MonitorList();
    int i = MonitorIndex(monitor, list);
    // The caller must leave cbSize at its initial value or larger; a smaller one is refused and
    // nothing is written.
    if (i < 0 || !info || info->cbSize < sizeof(MONITORINFO))
        return FALSE_;
    info->rcMonitor = list[static_cast<std::size_t>(i)].Monitor;
    // The primary goes through WorkAreaRect so that an area set with SPI_SETWORKAREA shows up here
    // too.
    info->rcWork = i == 0 ? WorkAreaRect() : list[static_cast<std::size_t>(i)].Work;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE_;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data)
{
    if (!proc)
        return FALSE_;
    std::vector<TMonitorArea> list = MonitorList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        RECT r = list[i].Monitor;
        // The clip only selects monitors. The callback gets the full monitor rectangle, as a copy
        // it may change, and a null DC.
        if (clip && !Overlap(r, *clip))
            continue;
        if (!proc(MonitorHandle(i), nullptr, &r, data))
            break;
    }
    return TRUE_;
}

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pv, UINT)
{
    TDesktopState& d = Desk();
    // Shared answer for the yes or no parameters: stores the value, or fails when there is nowhere
    // to put it.
    auto setBool = [&](BOOL v) {
        if (!pv)
            return FALSE_;
        *static_cast<BOOL*>(pv) = v;
        return TRUE_;
    };
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pv)
            return FALSE_;
        *static_cast<RECT*>(pv) = WorkAreaRect();
        return TRUE_;
    case SPI_SETWORKAREA: {
        std::lock_guard lock(d.Lock);
        if (!pv) {
            d.WorkAreaSet = false;
            return TRUE_;
        }
        RECT r = *static_cast<const RECT*>(pv);
        // An empty or inverted area is refused and the earlier setting stays in force.
        if (r.right <= r.left || r.bottom <= r.top)
            return FALSE_;
        d.WorkArea = r;
        d.WorkAreaSet = true;
        return TRUE_;
    }
    case SPI_GETDRAGFULLWINDOWS:
        return setBool(d.FullDrag ? TRUE_ : FALSE_);
    case SPI_SETDRAGFULLWINDOWS:
        d.FullDrag = uiParam != 0;
        return TRUE_;
    case SPI_GETBEEP:
        return setBool(TRUE_);
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICS*>(pv);
        // Also accepts a structure that ends before iPaddedBorderWidth. That last member is never
        // written, since a shorter buffer would not hold it.
        if (!m || m->cbSize < sizeof(NONCLIENTMETRICS) - sizeof(int))
            return FALSE_;
        m->iBorderWidth = 1;
        m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
        m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
        m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
        m->lfCaptionFont = UiFont(FW_BOLD);
        m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
        m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
        m->lfSmCaptionFont = UiFont(FW_NORMAL);
        m->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
        m->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
        m->lfMenuFont = UiFont(FW_NORMAL);
        m->lfStatusFont = UiFont(FW_NORMAL);
        m->lfMessageFont = UiFont(FW_NORMAL);
        return TRUE_;
    }
    case SPI_GETICONTITLELOGFONT:
        // For this parameter uiParam carries the size of the caller's buffer.
        if (!pv || uiParam < sizeof(LOGFONT))
            return FALSE_;
        *static_cast<LOGFONT*>(pv) = UiFont(FW_NORMAL);
        return TRUE_;
    case SPI_GETKEYBOARDDELAY:
    case SPI_GETKEYBOARDSPEED:
        if (!pv)
            return FALSE_;
        *static_cast<int*>(pv) = action == SPI_GETKEYBOARDDELAY ? 1 : 31;
        return TRUE_;
    case SPI_GETMOUSEHOVERTIME:
    case SPI_GETWHEELSCROLLLINES:
        if (!pv)
            return FALSE_;
        *static_cast<UINT*>(pv) = action == SPI_GETMOUSEHOVERTIME ? 400 : 3;
        return TRUE_;
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETMENUFADE:
    case SPI_GETFLATMENU:
    case SPI_GETKEYBOARDCUES:
        return setBool(FALSE_);
    case SPI_GETDROPSHADOW:
    case SPI_GETUIEFFECTS:
        return setBool(TRUE_);
    default:
        return FALSE_;
    }
}

bool DragFullWindows()
{
    return Desk().FullDrag;
}

BOOL MessageBeep(UINT)
{
    ++Desk().Beeps;
    return TRUE_;
}

int MessageBeepCount()
{
    return Desk().Beeps.load();
}

// Size records the bytes asked for, without the header and the spare byte behind the data. The
// block is registered last, once its header is filled in.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    // The limit of 2 GiB also keeps the sum with the header from wrapping around to a small
    // allocation.
    if (bytes > (std::size_t(1) << 31))
        return nullptr;
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(TGlobalBlock) + bytes + 1)
                                      : std::malloc(sizeof(TGlobalBlock) + bytes + 1);
    if (!p)
        return nullptr;
    auto* b = static_cast<TGlobalBlock*>(p);
    b->Size = bytes;
    b->Locks = 0;
    std::lock_guard lock(GlobalLockMutex());
    GlobalBlocks().insert(p);
    return p;
}

void* GlobalLock(HGLOBAL mem)
{
    std::lock_guard lock(GlobalLockMutex());
    TGlobalBlock* b = Block(mem);
    if (!b)
        return nullptr;
    ++b->Locks;
    return b + 1;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    std::lock_guard lock(GlobalLockMutex());
    TGlobalBlock* b = Block(mem);
    if (!b || b->Locks == 0)
        return FALSE_;
    // TRUE means locks remain. After two GlobalLock calls the first unlock returns TRUE and the
    // second FALSE, so FALSE is not always a failure.
    return --b->Locks > 0 ? TRUE_ : FALSE_;
}

std::size_t GlobalSize(HGLOBAL mem)
{
    std::lock_guard lock(GlobalLockMutex());
    TGlobalBlock* b = Block(mem);
    return b ? b->Size : 0;
}

// Null means success; an unknown handle comes back unchanged. The lock count is not consulted, so
// pointers from GlobalLock die here even if still locked.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    std::lock_guard lock(GlobalLockMutex());
    if (!Block(mem))
        return mem;
    GlobalBlocks().erase(mem);
    std::free(mem);
    return nullptr;
}

namespace {

// The text of a UTF-16 block of n units, up to its terminator.
std::string Utf16BlockToUtf8(const char16_t* s, std::size_t n)
{
    std::u16string_view v(s, n);
    // Without a terminator find returns npos, the largest value, and the smaller block size is
    // used instead.
    return UTF16ToUTF8(v.substr(0, std::min(v.size(), v.find(u'\0'))));
}

HGLOBAL MakeText(UINT format, const std::string& text)
{
    if (format == CF_UNICODETEXT) {
        std::u16string w = UTF8ToUTF16(text);
        // Two bytes for each unit plus a terminator: "ab" takes 6 bytes.
        HGLOBAL h = GlobalAlloc(GHND, (w.size() + 1) * 2);
        if (h) {
            std::memcpy(GlobalLock(h), w.c_str(), (w.size() + 1) * 2);
            GlobalUnlock(h);
        }
        return h;
    }
    HGLOBAL h = GlobalAlloc(GHND, text.size() + 1);
    if (h) {
        std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
        GlobalUnlock(h);
    }
    return h;
}

} // namespace

// There is one opening at a time and no nesting: a second call fails until CloseClipboard, even
// from the same caller.
BOOL OpenClipboard(HWND)
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    if (d.Open)
        return FALSE_;
    d.Open = true;
    return TRUE_;
}

BOOL CloseClipboard()
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    if (!d.Open)
        return FALSE_;
    d.Open = false;
    return TRUE_;
}

BOOL EmptyClipboard()
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    if (!d.Open)
        return FALSE_;
    d.Text.clear();
    d.HasText = false;
    d.Formats.clear();
    return TRUE_;
}

// On success the text has been copied and the block freed, so the returned value only signals
// success. On failure the caller keeps the block and must free it.
HANDLE SetClipboardData(UINT format, HANDLE mem)
{
    TDesktopState& d = Desk();
    if (!d.Open || (format != CF_TEXT && format != CF_UNICODETEXT))
        return nullptr;
    std::size_t size = GlobalSize(mem);
    void* p = GlobalLock(mem);
    if (!p)
        return nullptr;
    // Both readings stop at the terminator or the block's end, whichever comes first. Halving the
    // size drops an odd last byte of UTF-16 data.
    std::string text = format == CF_UNICODETEXT
                           ? Utf16BlockToUtf8(static_cast<const char16_t*>(p), size / 2)
                           : std::string(static_cast<const char*>(p), strnlen(static_cast<const char*>(p), size));
    GlobalUnlock(mem);
    GlobalFree(mem);
    std::lock_guard lock(d.Lock);
    d.Text = text;
    d.HasText = true;
    d.Formats.clear();
    return mem;
}

// Builds a new block in the requested format, whichever format was set. It frees the blocks from
// earlier calls, so a caller must copy one result before asking for the next and must not free it.
HANDLE GetClipboardData(UINT format)
{
    TDesktopState& d = Desk();
    std::string text;
    {
        std::lock_guard lock(d.Lock);
        if (!d.Open || !d.HasText || (format != CF_TEXT && format != CF_UNICODETEXT))
            return nullptr;
        text = d.Text;
        // Handles given out stay valid until the clipboard changes; freed then.
        for (HGLOBAL h : d.Owned)
            GlobalFree(h);
        d.Owned.clear();
    }
    HGLOBAL h = MakeText(format, text);
    std::lock_guard lock(d.Lock);
    d.Owned.push_back(h);
    return h;
}

// Both formats are available whenever there is text, since either is made on demand. The clipboard
// need not be open.
BOOL IsClipboardFormatAvailable(UINT format)
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    return d.HasText && (format == CF_TEXT || format == CF_UNICODETEXT) ? TRUE_ : FALSE_;
}

void ClipboardSetText(const std::string& text)
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    d.Text = text;
    d.HasText = true;
    d.Formats.clear();
}

// Must come after ClipboardSetText when both are wanted, because setting text clears the formats.
void ClipboardSetFormat(const std::string& mime, const std::string& data)
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    d.Formats[mime] = data;
}

// An empty result means either an unknown type or empty data.
std::string ClipboardGetFormat(const std::string& mime)
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    auto it = d.Formats.find(mime);
    return it == d.Formats.end() ? std::string() : it->second;
}

std::string ClipboardGetText()
{
    TDesktopState& d = Desk();
    std::lock_guard lock(d.Lock);
    return d.HasText ? d.Text : std::string();
}

void DragAcceptFiles(HWND wnd, BOOL accept)
{
    // Reads the style first so that only the accept bit changes and the others survive.
    LONG ex = GetWindowLong(wnd, GWL_EXSTYLE);
    SetWindowLong(wnd, GWL_EXSTYLE, accept ? (ex | static_cast<LONG>(WS_EX_ACCEPTFILES)) : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    auto* d = static_cast<TDropRec*>(drop);
    if (!Drops().count(d))
        return 0;
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(d->Files.size());
    if (index >= d->Files.size())
        return 0;
    const std::string& f = d->Files[index];
    if (!buffer)
        return static_cast<UINT>(f.size());
    if (size == 0)
        return 0;
    // One byte is kept for the terminator: a size of 10 takes 9 bytes of the name. The result is
    // what was copied, which may be less than the full length.
    std::size_t n = std::min<std::size_t>(f.size(), size - 1);
    std::memcpy(buffer, f.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

// The point is in client coordinates of the receiving window, converted when the drop was made.
BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    auto* d = static_cast<TDropRec*>(drop);
    if (!Drops().count(d) || !point)
        return FALSE_;
    *point = d->Point;
    return TRUE_;
}

void DragFinish(HDROP drop)
{
    auto* d = static_cast<TDropRec*>(drop);
    // Only a handle still registered is deleted, so a second call does nothing. Afterwards queries
    // on it return 0.
    if (Drops().erase(d))
        delete d;
}

HWND FileDropTargetAt(POINT screen)
{
    HWND w = WindowFromPoint(screen);
    // Climbs only through child windows. For others GetParent may give the owner, which must not
    // receive the drop, so the search ends there.
    while (w && !(GetWindowLong(w, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_ACCEPTFILES)))
        w = (GetWindowLong(w, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) ? GetParent(w) : nullptr;
    return w;
}

bool UserDropFiles(POINT screen, const std::vector<std::string>& files)
{
    HWND w = FileDropTargetAt(screen);
    if (!w || files.empty())
        return false;
    auto* d = new TDropRec{files, screen};
    ScreenToClient(w, &d->Point);
    // Registered before posting, so that the receiver's queries recognise the handle.
    Drops().insert(d);
    // Once posted, the record belongs to the receiver, which must call DragFinish. If posting
    // fails nobody else would free it, so that happens here.
    if (!PostMessage(w, WM_DROPFILES, reinterpret_cast<WPARAM>(d), 0)) {
        DragFinish(d);
        return false;
    }
    return true;
}
