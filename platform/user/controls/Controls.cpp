// Registration of the native control classes and the helpers they share.
#include "platform/user/controls/Controls.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WindowClass.h"

#include <algorithm>
#include <cstring>
#include <mutex>

void InitCommonControls()
{
    // Classes are registered once per program; registering again is a no-op
    // because the names are taken.
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterUpDownClass();
    RegisterTabControlClass();
    RegisterTreeViewClass();
    RegisterHeaderClass();
    RegisterListViewClass();
}

// A null font measures DEFAULT_GUI_FONT. The result is at least 1: tm starts zeroed, so even a
// failed GetTextMetrics gives 1 rather than 0.
int FontHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The caller's font must be out of the DC before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(1, tm.tmHeight);
}

// Only the pointer is checked; the requested class flags are ignored and the full set is
// registered.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc)
{
    if (!icc)
        return FALSE_;
    InitCommonControls();
    return TRUE_;
}

void RegisterControlClass(const char* name, WNDPROC proc, const char* cursor, UINT style)
{
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

std::size_t CopyText(std::string_view s, char* buf, std::size_t size)
{
    if (!buf || size == 0)
        return 0;
    // size counts the terminator, so a buffer of 8 holds at most 7 bytes of text. The returned
    // length leaves the terminator out.
    const std::size_t n = Utf8CutLength(s, size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    return n;
}

std::string Utf8Of(char32_t ch)
{
    std::string s;
    AppendUtf8(s, ch);
    return s;
}

bool TextMatches(std::string_view item, std::string_view search, bool exact)
{
    if (exact)
        return AnsiSameText(item, search);
    // The length test rejects an item shorter than the search: "ab" does not match "abc".
    return item.size() >= search.size() && AnsiSameText(item.substr(0, search.size()), search);
}

// Returns false, leaving the search state untouched, for control characters, DEL, surrogates and
// values beyond Unicode. Otherwise "a" then "b" within LB_TYPEAHEAD_MS gives Text "ab" with
// Started false; after a longer pause Text is "b" and Started is true.
bool TTypeAhead::Add(char32_t ch)
{
    if (ch < 0x20 || ch == 0x7F || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return false;
    DWORD now = GetTickCount();
    if (Text.empty() || now - Time > LB_TYPEAHEAD_MS)
        Text.clear();
    Time = now;
    // Must be read before the append, which makes Text non-empty.
    Started = Text.empty();
    Text += Utf8Of(ch);
    return true;
}

namespace {
constexpr const char* LabelEditorProp = "TarnelloLabelEditor";
WNDPROC EditClassProc = nullptr;  // the same for every "EDIT" window
} // namespace

HWND TLabelEditor::Open(HWND owner, const RECT& r, const std::string& text, HFONT font)
{
    // Text in an editor that is still open is dropped, and OnEnd is not called for it.
    Close();
    HWND e = CreateWindowEx(0, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                            r.top, std::max<int>(r.right - r.left, 20), std::max<int>(r.bottom - r.top, 8), owner,
                            nullptr, nullptr, nullptr);
    if (!e)
        return nullptr;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtr(e, GWLP_WNDPROC));
    if (!EditClassProc)
        EditClassProc = base;
    // Proc finds its object through this property, so it is set before Proc is installed. Until
    // FWnd is set as well, Proc just forwards messages.
    SetProp(e, LabelEditorProp, reinterpret_cast<HANDLE>(this));
    SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TLabelEditor::Proc));
    FWnd = e;
    SendMessage(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    // SetFocus sends messages synchronously, and their handlers may already have closed or
    // replaced the editor.
    return IsWindow(e) && FWnd == e ? e : nullptr;
}

// Returns the text, read while the window still exists, or an empty string if no editor is open.
std::string TLabelEditor::Close()
{
    HWND e = FWnd;
    if (!e)
        return {};
    FWnd = nullptr;  // the focus change while it goes must not end it again
    std::string text = GetWindowTextString(e);
    DestroyWindow(e);
    return text;
}

// Reports the end through OnEnd, passing true for Escape and false for Enter or lost focus. It
// does not destroy the window itself; Close does that.
LRESULT TLabelEditor::Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* ed = reinterpret_cast<TLabelEditor*>(GetProp(wnd, LabelEditorProp));
    WNDPROC base = EditClassProc ? EditClassProc : DefWindowProc;
    if (ed && ed->FWnd == wnd) {
        if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            if (ed->OnEnd)
                ed->OnEnd(wParam == VK_ESCAPE);
            return 0;
        }
        // The key press also produces a WM_CHAR, which must not reach the edit control if the
        // editor is still open.
        if (msg == WM_CHAR && (wParam == '\r' || wParam == 27))
            return 0;
        if (msg == WM_KILLFOCUS) {
            // The edit control handles the focus loss first, since OnEnd may destroy the window.
            // FWnd is tested again afterwards because this call can itself lead to Close.
            LRESULT r = CallWindowProc(base, wnd, msg, wParam, lParam);
            if (ed->FWnd == wnd && ed->OnEnd)
                ed->OnEnd(false);
            return r;
        }
        // Without this a dialog would take Enter and Escape for its own buttons.
        if (msg == WM_GETDLGCODE)
            return DLGC_WANTALLKEYS | CallWindowProc(base, wnd, msg, wParam, lParam);
        if (msg == WM_NCDESTROY)
            ed->FWnd = nullptr;  // destroyed by someone else: nothing left to end
    }
    return CallWindowProc(base, wnd, msg, wParam, lParam);
}
