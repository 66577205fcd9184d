/*
 * Keeps the table of window classes, a pool of plain function pointers that lead to object
 * methods, and a table of counted global atoms. Class records live in User().Classes under
 * User().Lock; lookups by name or atom go through Find, and class longs reach the record through
 * the window's Class pointer. MakeObjectInstance lends out a slot of the pool, the slot's function
 * hands messages to the stored method, and FreeObjectInstance gives the slot back. AllocateHWnd
 * and DeallocateHWnd join both halves: a utility class, a window, and a pooled procedure put in
 * place of the class's own. The pool and the atoms have locks of their own.
 */
#include "platform/user/WindowClass.h"

#include "platform/rtl/Exceptions.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"

#include <array>
#include <cctype>
#include <string>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Takes a name or a MAKEINTATOM number: a pointer value below 0x10000 is compared with the atom
// and never read as text. Names match in any case. Callers hold User().Lock, and the result stays
// valid only while the class remains registered.
TWndClassRec* Find(const char* name)
{
    if (!name)
        return nullptr;
    auto atom = reinterpret_cast<std::uintptr_t>(name);
    for (auto& c : User().Classes) {
        if (atom < 0x10000 ? c->Atom == atom : strcasecmp(c->Name.c_str(), name) == 0)
            return c.get();
    }
    return nullptr;
}

TWndClassRec* ClassOf(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w ? w->Class : nullptr;
}

} // namespace

// Gives the new class atom, or 0 for bad arguments or a name already taken. Name and menu name are
// copied, so the caller's texts need not outlive the call.
ATOM RegisterClassEx(const WNDCLASSEX* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000)
        return 0;
    // A class must be registered under a real, non-empty text; a number here would otherwise be
    // read as an address.
    if (reinterpret_cast<std::uintptr_t>(wc->lpszClassName) < 0x10000 || !*wc->lpszClassName)
        return 0;
    TUserState& u = User();
    // Held from the duplicate check to push_back, so two threads cannot both register the same
    // name. The mutex is recursive, which lets AllocateHWnd call in with it already held.
    std::lock_guard lock(u.Lock);
    if (Find(wc->lpszClassName))
        return 0;
    auto c = std::make_unique<TWndClassRec>();
    c->Name = wc->lpszClassName;
    c->Atom = u.NextAtom++;
    c->Style = wc->style;
    c->Proc = wc->lpfnWndProc;
    c->ClsExtra = wc->cbClsExtra;
    c->WndExtra = wc->cbWndExtra;
    c->Instance = wc->hInstance;
    c->Icon = wc->hIcon;
    c->IconSm = wc->hIconSm;
    c->Cursor = wc->hCursor;
    c->Background = wc->hbrBackground;
    // Below 0x10000 the pointer is a resource number, not text, and must not be copied as a
    // string.
    if (wc->lpszMenuName && reinterpret_cast<std::uintptr_t>(wc->lpszMenuName) >= 0x10000)
        c->MenuName = wc->lpszMenuName;
    c->Extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
    ATOM atom = c->Atom;
    u.Classes.push_back(std::move(c));
    return atom;
}

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc)
        return 0;
    WNDCLASSEX ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassEx(&ex);
}

// Accepts a name or an atom; the instance plays no part. A class with windows is refused because
// their records point at it with a raw pointer that the erase would leave dangling.
BOOL UnregisterClass(const char* className, HINSTANCE)
{
    TUserState& u = User();
    std::lock_guard lock(u.Lock);
    TWndClassRec* c = Find(className);
    if (!c || c->Windows > 0)
        return FALSE_;
    for (auto it = u.Classes.begin(); it != u.Classes.end(); ++it)
        if (it->get() == c) {
            u.Classes.erase(it);
            break;
        }
    return TRUE_;
}

namespace {
// Takes and drops the lock within the call, so GetClassInfoEx does not hold it while
// InitCommonControls runs.
bool GetClassInfoFound(const char* className)
{
    std::lock_guard lock(User().Lock);
    return Find(className) != nullptr;
}
} // namespace

BOOL GetClassInfoEx(HINSTANCE, const char* className, WNDCLASSEX* wc)
{
    // The native control classes register on first use.
    if (reinterpret_cast<std::uintptr_t>(className) >= 0x10000 && !GetClassInfoFound(className))
        InitCommonControls();
    std::lock_guard lock(User().Lock);
    TWndClassRec* c = Find(className);
    if (!c || !wc)
        return FALSE_;
    wc->style = c->Style;
    wc->lpfnWndProc = c->Proc;
    wc->cbClsExtra = c->ClsExtra;
    wc->cbWndExtra = c->WndExtra;
    wc->hInstance = c->Instance;
    wc->hIcon = c->Icon;
    wc->hIconSm = c->IconSm;
    wc->hCursor = c->Cursor;
    wc->hbrBackground = c->Background;
    // Both texts point into the class record: they belong to it and end with UnregisterClass, so a
    // caller that keeps them longer must copy them.
    wc->lpszMenuName = c->MenuName.empty() ? nullptr : c->MenuName.c_str();
    wc->lpszClassName = c->Name.c_str();
    return TRUE_;
}

BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wc)
{
    WNDCLASSEX ex;
    if (!wc || !GetClassInfoEx(instance, className, &ex))
        return FALSE_;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = ex.lpszMenuName;
    wc->lpszClassName = ex.lpszClassName;
    return TRUE_;
}

DWORD_PTR GetClassLongPtr(HWND wnd, int index)
{
    TWndClassRec* c = ClassOf(wnd);
    if (!c)
        return 0;
    switch (index) {
    case GCL_STYLE: return c->Style;
    case GCL_WNDPROC: return reinterpret_cast<DWORD_PTR>(c->Proc);
    case GCL_HBRBACKGROUND: return reinterpret_cast<DWORD_PTR>(c->Background);
    case GCL_HCURSOR: return reinterpret_cast<DWORD_PTR>(c->Cursor);
    case GCL_HICON: return reinterpret_cast<DWORD_PTR>(c->Icon);
    case GCL_HICONSM: return reinterpret_cast<DWORD_PTR>(c->IconSm);
    case GCL_HMODULE: return reinterpret_cast<DWORD_PTR>(c->Instance);
    case GCL_CBWNDEXTRA: return static_cast<DWORD_PTR>(c->WndExtra);
    case GCL_CBCLSEXTRA: return static_cast<DWORD_PTR>(c->ClsExtra);
    case GCW_ATOM: return c->Atom;
    default:
        // An index from 0 up is a byte offset into the class's extra bytes, and the whole value
        // must fit: with 16 extra bytes and 8-byte values, offsets 0 to 8 work and 9 gives 0.
        // memcpy is used because the offset need not be aligned.
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(DWORD_PTR) <= c->Extra.size()) {
            DWORD_PTR v;
            std::memcpy(&v, c->Extra.data() + index, sizeof v);
            return v;
        }
        return 0;
    }
}

// Gives the previous value, read before the change. Fields without a case here, such as the atom
// and the extra sizes, cannot be set and give 0, as does an offset that does not fit. A 0 can
// therefore also be a genuine old value.
DWORD_PTR SetClassLongPtr(HWND wnd, int index, LONG_PTR value)
{
    TWndClassRec* c = ClassOf(wnd);
    if (!c)
        return 0;
    DWORD_PTR old = GetClassLongPtr(wnd, index);
    switch (index) {
    case GCL_STYLE: c->Style = static_cast<UINT>(value); break;
    // A null procedure is ignored, so the class always keeps one that can be called.
    case GCL_WNDPROC: if (value) c->Proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_HBRBACKGROUND: c->Background = reinterpret_cast<HBRUSH>(value); break;
    case GCL_HCURSOR: c->Cursor = reinterpret_cast<HICON>(value); break;
    case GCL_HICON: c->Icon = reinterpret_cast<HICON>(value); break;
    case GCL_HICONSM: c->IconSm = reinterpret_cast<HICON>(value); break;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= c->Extra.size())
            std::memcpy(c->Extra.data() + index, &value, sizeof value);
        else
            return 0;
    }
    return old;
}

DWORD GetClassLong(HWND wnd, int index)
{
    return static_cast<DWORD>(GetClassLongPtr(wnd, index));
}

DWORD SetClassLong(HWND wnd, int index, LONG value)
{
    LONG_PTR v = (index == GCL_STYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value;
    return static_cast<DWORD>(SetClassLongPtr(wnd, index, v));
}

// Cuts the name to fit and always terminates it: "Button" with maxCount 5 gives "Butt" and returns
// 4, the length without the terminator.
int GetClassName(HWND wnd, char* buffer, int maxCount)
{
    TWndClassRec* c = ClassOf(wnd);
    if (!c || !buffer || maxCount <= 0)
        return 0;
    std::size_t n = std::min<std::size_t>(c->Name.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, c->Name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string GetClassNameString(HWND wnd)
{
    TWndClassRec* c = ClassOf(wnd);
    return c ? c->Name : std::string();
}

// Calls straight through in the current thread, with no thread switch and no TWndRef to keep the
// window's record alive.
LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(wnd, msg, wParam, lParam);
}

// Object instances: a fixed pool of real functions, each forwarding to the
// method stored in its slot.
namespace {

constexpr std::size_t kInstanceCount = 4096;

// Slot i belongs to the function at Table()[i]. Used marks the slots lent out, and Next is where
// the following search starts.
struct TInstancePool {
    std::mutex Lock;
    std::array<TWndMethod, kInstanceCount> Methods;
    std::array<bool, kInstanceCount> Used{};
    std::size_t Next = 0;
};

TInstancePool& Pool()
{
    // Never deleted, so the instance functions still find their slots while static objects are
    // destroyed at exit.
    static auto* p = new TInstancePool;
    return *p;
}

// The call of slot Index's method, made once for every slot: each of the
// thousands of instance functions only passes its own index on (the method's
// call written into each of them made this source the slowest of the whole
// program to compile).
[[gnu::noinline]] LRESULT CallInstance(std::size_t Index, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A copy, so a method that frees its own instance during the call does not clear the object
    // being called. An empty slot answers 0.
    TWndMethod method = Pool().Methods[Index];
    TMessage m{msg, wParam, lParam, 0};
    if (method)
        method(m);
    return m.Result;
}

// The index is a template argument so that each slot has a function address of its own; the
// address alone tells which method to call. The window handle is dropped, as TMessage is filled
// without it.
template <std::size_t I>
LRESULT InstanceProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallInstance(I, msg, wParam, lParam);
}

template <std::size_t... I>
constexpr std::array<WNDPROC, sizeof...(I)> MakeTable(std::index_sequence<I...>)
{
    return {&InstanceProc<I>...};
}

const std::array<WNDPROC, kInstanceCount>& Table()
{
    static const auto table = MakeTable(std::make_index_sequence<kInstanceCount>{});
    return table;
}

LRESULT UtilWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(wnd, msg, wParam, lParam);
}

} // namespace

// Searches round the pool from Next, so a slot just freed is normally not lent again at once.
// After slot 4095 Next is 4096, which the remainder turns back into 0. The caller owns the result
// and returns it with FreeObjectInstance.
WNDPROC MakeObjectInstance(TWndMethod method)
{
    TInstancePool& p = Pool();
    std::lock_guard lock(p.Lock);
    for (std::size_t k = 0; k < kInstanceCount; ++k) {
        std::size_t i = (p.Next + k) % kInstanceCount;
        if (!p.Used[i]) {
            p.Used[i] = true;
            p.Methods[i] = method;
            p.Next = i + 1;
            return Table()[i];
        }
    }
    throw EOutOfResources("No more window procedures for objects are available");
}

// Finds the slot by comparing addresses; a procedure that is not from the pool matches nothing and
// is left alone.
void FreeObjectInstance(WNDPROC instance)
{
    if (!instance)
        return;
    TInstancePool& p = Pool();
    std::lock_guard lock(p.Lock);
    const auto& t = Table();
    for (std::size_t i = 0; i < kInstanceCount; ++i)
        if (t[i] == instance) {
            p.Used[i] = false;
            p.Methods[i] = TWndMethod();
            return;
        }
}

HWND AllocateHWnd(TWndMethod method)
{
    static const char* kClass = "TPUtilWindow";
    {
        // One lock over the check and the registration, so that two threads making their first
        // utility window do not both register the class.
        std::lock_guard lock(User().Lock);
        if (!Find(kClass)) {
            WNDCLASS wc;
            wc.lpfnWndProc = &UtilWindowProc;
            wc.lpszClassName = kClass;
            wc.hInstance = HInstance();
            RegisterClass(&wc);
        }
    }
    HWND wnd = CreateWindowEx(WS_EX_TOOLWINDOW, kClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, HInstance(), nullptr);
    // The method is installed after creation, so the creation messages go to UtilWindowProc and
    // the method sees only what comes later. With an empty method the window keeps UtilWindowProc.
    if (wnd && method)
        SetWindowLongPtr(wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(MakeObjectInstance(method)));
    return wnd;
}

void DeallocateHWnd(HWND wnd)
{
    if (!IsWindow(wnd))
        return;
    // Read before DestroyWindow, since the handle no longer leads to the record afterwards. The
    // slot is freed last, so the method still receives the messages of destruction.
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(wnd, GWL_WNDPROC));
    DestroyWindow(wnd);
    if (proc != &UtilWindowProc)
        FreeObjectInstance(proc);
}

namespace {

// Name keeps the spelling of the add that filled the slot, Key is its lower-case form for
// comparing, and a Count of 0 marks a slot free for reuse.
struct TAtomRec {
    std::string Name;
    std::string Key;
    int Count = 0;
};

struct TAtomTable {
    std::mutex Lock;
    std::vector<TAtomRec> Atoms;  // index + 0xC000
};

TAtomTable& Atoms()
{
    static auto* t = new TAtomTable;
    return *t;
}

std::string AtomKey(const char* name)
{
    std::string k(name);
    // Through unsigned char because tolower is undefined for negative values, which bytes above
    // 127 may be in a plain char.
    for (char& c : k)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

} // namespace

// An existing name gains a count; otherwise the first free slot is reused before the table grows.
// Entries are never removed, so an atom's number stays tied to its index: index 2 is 0xC002.
ATOM GlobalAddAtom(const char* name)
{
    auto v = reinterpret_cast<std::uintptr_t>(name);
    if (v < 0xC000)
        return static_cast<ATOM>(v);  // integer atoms stand for themselves
    if (!*name || std::strlen(name) > 255)
        return 0;
    TAtomTable& t = Atoms();
    std::lock_guard lock(t.Lock);
    std::string key = AtomKey(name);
    for (std::size_t i = 0; i < t.Atoms.size(); ++i)
        if (t.Atoms[i].Count > 0 && t.Atoms[i].Key == key) {
            ++t.Atoms[i].Count;
            return static_cast<ATOM>(0xC000 + i);
        }
    for (std::size_t i = 0; i < t.Atoms.size(); ++i)
        if (t.Atoms[i].Count == 0) {
            t.Atoms[i] = TAtomRec{name, key, 1};
            return static_cast<ATOM>(0xC000 + i);
        }
    // With 0x3FFF entries the last atom is 0xFFFE, so the sum always fits in 16 bits.
    if (t.Atoms.size() >= 0x3FFF)
        return 0;
    t.Atoms.push_back(TAtomRec{name, key, 1});
    return static_cast<ATOM>(0xC000 + t.Atoms.size() - 1);
}

ATOM GlobalFindAtom(const char* name)
{
    auto v = reinterpret_cast<std::uintptr_t>(name);
    if (v < 0xC000)
        return static_cast<ATOM>(v);
    TAtomTable& t = Atoms();
    std::lock_guard lock(t.Lock);
    std::string key = AtomKey(name);
    for (std::size_t i = 0; i < t.Atoms.size(); ++i)
        if (t.Atoms[i].Count > 0 && t.Atoms[i].Key == key)
            return static_cast<ATOM>(0xC000 + i);
    return 0;
}

// Returns 0 on success and the atom itself on failure. Integer atoms are not counted, so deleting
// one succeeds and changes nothing.
ATOM GlobalDeleteAtom(ATOM atom)
{
    if (atom < 0xC000)
        return 0;
    TAtomTable& t = Atoms();
    std::lock_guard lock(t.Lock);
    std::size_t i = atom - 0xC000u;
    if (i >= t.Atoms.size() || t.Atoms[i].Count == 0)
        return atom;
    --t.Atoms[i].Count;
    return 0;
}

UINT GlobalGetAtomName(ATOM atom, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::string name;
    if (atom < 0xC000) {
        if (atom == 0)
            return 0;
        // Integer atoms have no stored text and read as their decimal number: 42 gives "#42", and
        // with size 3 it is cut to "#4" and 2 is returned.
        name = "#" + std::to_string(atom);
    } else {
        TAtomTable& t = Atoms();
        std::lock_guard lock(t.Lock);
        std::size_t i = atom - 0xC000u;
        if (i >= t.Atoms.size() || t.Atoms[i].Count == 0)
            return 0;
        name = t.Atoms[i].Name;
    }
    std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}
