/*
 * Fills two combo boxes from the system's font enumeration: one with family names, the other with
 * the point sizes of one family. Plain callbacks get the box through their LPARAM and pass each
 * reported font to AddFamily or AddSize, which decide whether and where it enters the list. A
 * changed option or a font change message goes through Rebuild, which enumerates again and selects
 * the former family by name, since its index may have moved. The size list is read anew whenever
 * its font name is set. Choosing an item can run handlers that free the box, so a TLifeWatch is
 * asked before members are used again.
 */
#include "skin/lists/SkinFontCombos.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontFamilies.h"
#include "platform/gdi/Text.h"
#include "platform/user/Messages.h"
#include "platform/user/Painting.h"
#include "skin/core/SkinDrawUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::string Lower(std::string S)
{
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 have where char is signed.
    for (char& c : S)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// A bit above the font type flags, so both fit in one item value: a TrueType text font is stored
// as 0x104, a TrueType symbol font as 0x004.
constexpr std::uintptr_t kNotSymbol = 0x100;

int FamilyProc(const LOGFONT* LogFont, const TEXTMETRIC*, DWORD FontType, LPARAM Data)
{
    // Data is the pointer PopulateList passed in. Returning 1 keeps the enumeration going even
    // when AddFamily refuses the font.
    reinterpret_cast<TspSkinFontComboBox*>(Data)->AddFamily(*LogFont, FontType);
    return 1;
}

int SizeProc(const LOGFONT* LogFont, const TEXTMETRIC* Metric, DWORD FontType, LPARAM Data)
{
    // AddSize returns false once the list is complete, and the 0 made of it ends the enumeration.
    return reinterpret_cast<TspSkinFontSizeComboBox*>(Data)->AddSize(*LogFont, *Metric, FontType) ? 1 : 0;
}

bool Reading(const TComponent* C)
{
    return C->ComponentState().Contains(csReading) || C->ComponentState().Contains(csLoading);
}

}  // namespace

// ---- the font name box -------------------------------------------------------------

TspSkinFontComboBox::TspSkinFontComboBox(TComponent* AOwner) : TspSkinCustomComboBox(AOwner)
{
    SetOnListBoxDrawItem(MakeEvent(this, &TspSkinFontComboBox::DrawListFontItem));
    OnComboBoxDrawItem = MakeEvent(this, &TspSkinFontComboBox::DrawComboFontItem);
    FDevice = fdScreen;
    SetSorted(true);
}

// Each option only narrows the list, so they combine as "and". foNoOEMFonts together with
// foOEMFontsOnly refuses every font.
bool TspSkinFontComboBox::IsValidFont(const LOGFONT& L, DWORD FontType) const
{
    if (FOptions.Contains(foAnsiOnly) && L.lfCharSet != ANSI_CHARSET)
        return false;
    if (FOptions.Contains(foTrueTypeOnly) && !(FontType & TRUETYPE_FONTTYPE))
        return false;
    if (FOptions.Contains(foFixedPitchOnly) && !(L.lfPitchAndFamily & FIXED_PITCH))
        return false;
    if (FOptions.Contains(foNoOEMFonts) && L.lfCharSet == OEM_CHARSET)
        return false;
    if (FOptions.Contains(foOEMFontsOnly) && L.lfCharSet != OEM_CHARSET)
        return false;
    if (FOptions.Contains(foScalableOnly) && (FontType & RASTER_FONTTYPE))
        return false;
    if (FOptions.Contains(foNoSymbolFonts) && L.lfCharSet == SYMBOL_CHARSET)
        return false;
    return true;
}

void TspSkinFontComboBox::AddFamily(const LOGFONT& L, DWORD FontType)
{
    // The length is bounded by LF_FACESIZE, so a name that fills the whole array without a
    // terminator is not read past its end.
    const std::string name(L.lfFaceName, strnlen(L.lfFaceName, LF_FACESIZE));
    // The first accepted report of a name wins and its flags stay. A refused one leaves no trace,
    // so a later report of the same name can still be accepted.
    if (Items()->IndexOf(name) != -1 || !IsValidFont(L, FontType))
        return;
    // The object slot holds a number, not an object: it must not be dereferenced or freed.
    // DrawListFontItem reads it back.
    const std::uintptr_t value = FontType | (L.lfCharSet != SYMBOL_CHARSET ? kNotSymbol : 0);
    Items()->AddObject(name, reinterpret_cast<TObject*>(value));
}

void TspSkinFontComboBox::PopulateList()
{
    // Without a window the list stays as it is; CreateWnd fills it later.
    if (!HandleAllocated())
        return;
    const int old = ItemIndex();
    Items()->BeginUpdate();
    Items()->Clear();
    HDC dc = GetDC(nullptr);
    // Screen and printer share one font set: a printer lists the same
    // families, so fdBoth adds nothing twice.
    EnumFontFamiliesW(dc, nullptr, FamilyProc, reinterpret_cast<LPARAM>(this));
    ReleaseDC(nullptr, dc);
    Items()->EndUpdate();
    // Keeps the position, not the family: an old index of 12 in a new list of 10 becomes 9, and an
    // empty list gives -1. The callers then select by name.
    SetItemIndex(std::min(old, Items()->Count() - 1));
}

void TspSkinFontComboBox::CreateWnd()
{
    // Read before the window is made and the text cleared, so that the family can be chosen again
    // from the fresh list.
    const std::string name = FontName();
    TspSkinCustomComboBox::CreateWnd();
    // While FUpdate is set, SetFontName raises no OnChange of its own.
    FUpdate = true;
    PopulateList();
    SetText("");
    // A description's last word: the family's name, or its place in the list.
    if (!SelectLoadedItemIndex())
        SetFontName(name);
    FUpdate = false;
}

void TspSkinFontComboBox::Rebuild()
{
    if (!HandleAllocated())
        return;
    // The list's new choice changes the text, whose OnChange may free the box.
    const TLifeWatch watch(this);
    FUpdate = true;
    const std::string name = FontName();
    PopulateList();
    if (watch.Gone())
        return;
    SetFontName(name);
    if (watch.Gone())
        return;
    FUpdate = false;
    // Reports at most one change for the whole rebuild, and only if the family was lost, as when a
    // new option filters it out of a fixed-style box.
    if (FontName() != name && !Reading(this) && OnChange)
        RaiseEvent(this, OnChange, this);
}

void TspSkinFontComboBox::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (Message.Msg == WM_FONTCHANGE) {
        TspSkinCustomComboBox::WndProc(Message);
        if (watch.Gone())
            return;
        // Fonts were installed or removed, so the families are enumerated again once the inherited
        // handling is done.
        Rebuild();
        return;
    }
    TspSkinCustomComboBox::WndProc(Message);
}

void TspSkinFontComboBox::SetDevice(TspFontDevice Value)
{
    if (FDevice == Value)
        return;
    FDevice = Value;
    Rebuild();
}

void TspSkinFontComboBox::SetOptions(TspFontListOptions Value)
{
    if (FOptions == Value)
        return;
    FOptions = Value;
    Rebuild();
}

void TspSkinFontComboBox::SetTrueTypeOnly(bool Value)
{
    // This is only a view of foTrueTypeOnly within FOptions; it has no state of its own.
    if (Value == TrueTypeOnly())
        return;
    if (Value)
        FOptions.Include(foTrueTypeOnly);
    else
        FOptions.Exclude(foTrueTypeOnly);
    Rebuild();
}

void TspSkinFontComboBox::SetUseFonts(bool Value)
{
    if (FUseFonts == Value)
        return;
    FUseFonts = Value;
    Invalidate();
}

void TspSkinFontComboBox::SetFontName(const std::string& Value)
{
    // While a description is read, the name is only noted as text. Clearing the loaded index makes
    // this name outrank an ItemIndex read before it.
    if (Reading(this)) {
        SetText(Value);
        FLoadedItemIndex = -1;
        return;
    }
    // An empty value goes on even when the name is already empty, so that it still clears the
    // selection.
    if (FontName() == Value && !Value.empty())
        return;
    // The list is filled only once the window exists, so the window must come before the search.
    HandleNeeded();
    // The new text's OnChange may free the box.
    const TLifeWatch watch(this);
    const std::string want = Lower(Value);
    for (int i = 0; i < Items()->Count(); ++i)
        if (Lower(Items()->Get(i)) == want) {
            // The match ignores case, and the box takes the list's spelling: "arial" selects
            // "Arial".
            SetItemIndex(i);
            if (!watch.Gone() && !FUpdate && OnChange)
                RaiseEvent(this, OnChange, this);
            return;
        }
    // A fixed-style box can show only its items, so an unknown family leaves nothing selected. The
    // other styles keep the name as typed.
    if (Style() == spcbFixedStyle)
        SetItemIndex(-1);
    else
        SetText(Value);
    if (!watch.Gone() && !FUpdate && OnChange)
        RaiseEvent(this, OnChange, this);
}

// Draws a small serifed T, with lines that leave out their end point as in GDI: bar and serifs at
// the top, a stem two pixels wide at X + 3 and X + 4, and a foot in row Y + 8.
void DrawTrueTypeMark(TCanvas* C, int X, int Y, TColor Color)
{
    C->Pen()->SetColor(Color);
    auto line = [&](int x0, int y0, int x1, int y1) {
        C->MoveTo(x0, y0);
        C->LineTo(x1, y1);
    };
    C->MoveTo(X, Y);
    C->LineTo(X + 7, Y);
    C->LineTo(X + 7, Y + 3);
    line(X, Y, X, Y + 3);
    line(X + 1, Y, X + 1, Y + 1);
    line(X + 6, Y, X + 6, Y + 1);
    line(X + 3, Y, X + 3, Y + 8);
    line(X + 4, Y, X + 4, Y + 8);
    line(X + 2, Y + 8, X + 6, Y + 8);
}

void TspSkinFontComboBox::DrawListFontItem(TObject*, TCanvas* C, int Index, int, int, TRect TR, TOwnerDrawState)
{
    if (Index < 0 || Index >= Items()->Count())
        return;
    const auto value = reinterpret_cast<std::uintptr_t>(Items()->Objects(Index));
    if (value & TRUETYPE_FONTTYPE) {
        // Centres the pair of marks, which is 13 pixels high with its offset of 4: in a row of 20
        // it starts 3 pixels below the top.
        const int y = TR.top + (TR.bottom - TR.top) / 2 - 7;
        DrawTrueTypeMark(C, TR.left, y, static_cast<TColor>(0x808080));
        DrawTrueTypeMark(C, TR.left + 4, y + 4, clBlack);
    }
    // Applied with or without the marks, so that all names line up.
    TR.left += 15;
    // A symbol font would draw its own name in symbols: that name keeps the
    // list's font.
    if (value & kNotSymbol) {
        // Every name at the letter height of the list's own font: a height
        // given as a cell would shrink a family whose cell is far taller than
        // its letters (a maths font's, four times its size) to a few pixels.
        if (C->Font()->Height() > 0) {
            C->Refresh();
            TEXTMETRIC tm{};
            // A negative height means letter height without internal leading: a cell of 20 with a
            // leading of 4 becomes -16. It must be measured before SetName, while the list's own
            // font is still in place. The lower bound of 1 avoids 0, which would ask for the
            // default size.
            if (GetTextMetrics(C->Handle(), &tm))
                C->Font()->SetHeight(-std::max(1, static_cast<int>(tm.tmHeight - tm.tmInternalLeading)));
        }
        C->Font()->SetName(Items()->Get(Index));
    }
    C->Font()->SetStyle(TFontStyles{});
    C->Brush()->SetStyle(bsClear);
    DrawTextVCentered(C, Items()->Get(Index), TR, TspTextPrefix::AsWritten);
}

void TspSkinFontComboBox::DrawComboFontItem(TObject*, TCanvas* C, int Index, int, int, TRect TR, TOwnerDrawState)
{
    if (Index < 0 || Index >= Items()->Count())
        return;
    TR.left += 2;
    std::string name = Items()->Get(Index);
    if (name.size() > 255)
        name.resize(255);
    C->Brush()->SetStyle(bsClear);
    DrawTextVCentered(C, name, TR, TspTextPrefix::AsWritten);
}

// ---- the font size box -------------------------------------------------------------

TspSkinFontSizeComboBox::TspSkinFontSizeComboBox(TComponent* AOwner) : TspSkinCustomComboBox(AOwner)
{
    FNumEdit = true;
}

void TspSkinFontSizeComboBox::SetFontName(const std::string& Value)
{
    FFontName = Value;
    RebuildSizes();
}

bool TspSkinFontSizeComboBox::AddSize(const LOGFONT& L, const TEXTMETRIC& M, DWORD FontType)
{
    // A TrueType font scales to any size, so it gets a fixed choice of sizes and one report is
    // enough.
    if (FontType & TRUETYPE_FONTTYPE) {
        for (const char* s :
             {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
            Items()->Add(s);
        return false;
    }
    // Points of the strike, halves to the even neighbour.
    const double pt = (static_cast<double>(L.lfHeight) - M.tmInternalLeading) * 72.0 / std::max(1, PixelsPerInch);
    const long v = std::lrint(pt);
    const std::string s = std::to_string(v);
    int at = 0;
    // Finds the place in numeric order and drops duplicates: with 8, 10 and 12 listed, 9 goes in
    // before 10, and a second 10 is skipped.
    for (; at < Items()->Count(); ++at) {
        const long have = std::strtol(Items()->Get(at).c_str(), nullptr, 10);
        if (have == v)
            return true;
        if (have > v)
            break;
    }
    Items()->Insert(at, s);
    return true;
}

void TspSkinFontSizeComboBox::RebuildSizes()
{
    HDC dc = GetDC(nullptr);
    Items()->BeginUpdate();
    // The choice's OnChange and OnClick may free the box.
    const TLifeWatch watch(this);
    try {
        Items()->Clear();
        if (!FFontName.empty()) {
            // AddSize divides by this, so it must be set and positive before the enumeration
            // starts.
            PixelsPerInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
            if (PixelsPerInch <= 0)
                PixelsPerInch = 96;
            EnumFontFamiliesW(dc, FFontName.c_str(), SizeProc, reinterpret_cast<LPARAM>(this));
            const TNotifyEvent click = OnClick;
            // The handler is taken off while the item is selected and raised once afterwards, so
            // one rebuild gives one click from here.
            OnClick = {};
            // The typed size, else the place a description gave.
            int at = Items()->IndexOf(Text());
            if (at == -1 && FLoadedItemIndex >= 0 && FLoadedItemIndex < Items()->Count())
                at = FLoadedItemIndex;
            // The loaded index serves once; a later font change must not apply it to another
            // family's sizes.
            FLoadedItemIndex = -1;
            SetItemIndex(at);
            // The order matters: if the box is gone, "||" stops before OnClick is written. The
            // early return leaves out EndUpdate, because the items went with the box, and releases
            // only the device context.
            if (watch.Gone() || (OnClick = click, !RaiseEvent(watch, OnClick, this))) {
                ReleaseDC(nullptr, dc);
                return;
            }
        }
    } catch (...) {
        if (!watch.Gone())
            Items()->EndUpdate();
        ReleaseDC(nullptr, dc);
        throw;
    }
    Items()->EndUpdate();
    ReleaseDC(nullptr, dc);
}

bool IsValidNumber(const std::string& S)
{
    // Accepts digits with an optional leading minus: "-12" passes, while "1-2", "+5" and "-" do
    // not. The length is not limited, so NumberValue checks the range.
    if (S.empty() || S == "-")
        return false;
    for (std::size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

namespace {

// The value of a valid number; 0 beyond 32 bits.
int NumberValue(const std::string& S)
{
    if (!IsValidNumber(S))
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for its own.
    errno = 0;
    const long long v = std::strtoll(S.c_str(), nullptr, 10);
    if (errno != 0 || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(v);
}

}  // namespace

int TspSkinFontSizeComboBox::SizeValue()
{
    // A fixed-style box is read from its selected item, the others from the typed text. A result
    // of 0 also stands for no selection or an invalid number.
    if (Style() == spcbFixedStyle) {
        const int i = ItemIndex();
        if (i < 0 || i >= Items()->Count() || Items()->Get(i).empty())
            return 0;
        return NumberValue(Items()->Get(i));
    }
    return NumberValue(Text());
}

// ---- descriptions ------------------------------------------------------------------

void TspSkinFontComboBox::DeclarePublished(TPublisher<TspSkinFontComboBox>& P)
{
    using C = TspSkinFontComboBox;
    PublishComboFaceRows(P);
    PublishComboListBoxRows(P);
    P.Property("Device", &C::Device, &C::SetDevice, fdScreen);
    // The index before the name: a description names the family, and the
    // name (the same family on this machine, the one that counts on another)
    // is read last.
    P.Property("ItemIndex", &C::ItemIndex, &C::SetItemIndex, -1);
    P.Property("FontName", &C::FontName, &C::SetFontName, std::string());
    P.Property("Options", &C::Options, &C::SetOptions, TspFontListOptions{});
    // Part of Options, which writes it.
    P.Property("TrueTypeOnly", &C::TrueTypeOnly, &C::SetTrueTypeOnly, false).NotStored();
    P.Property("UseFonts", &C::UseFonts, &C::SetUseFonts, false);
    P.Property("DropDownCount", &C::DropDownCount, &C::SetDropDownCount, 8);
    // The default repeats what the constructor sets; change both together.
    P.Property("Sorted", &C::Sorted, &C::SetSorted, true);
    P.Property("Style", &C::Style, &C::SetStyle, spcbFixedStyle);
    P.Property("OnChange", &C::OnChange);
    P.Property("OnClick", &C::OnClick);
}

void TspSkinFontSizeComboBox::DeclarePublished(TPublisher<TspSkinFontSizeComboBox>& P)
{
    using C = TspSkinFontSizeComboBox;
    PublishComboFaceRows(P);
    PublishComboListBoxRows(P);
    P.Property("ItemIndex", &C::ItemIndex, &C::SetItemIndex, -1);
    P.Property("DropDownCount", &C::DropDownCount, &C::SetDropDownCount, 8);
    // Unsorted, because AddSize keeps numeric order itself; sorted as text, "10" would come before
    // "8".
    P.Property("Sorted", &C::Sorted, &C::SetSorted, false);
    P.Property("Style", &C::Style, &C::SetStyle, spcbFixedStyle);
    P.Property("OnChange", &C::OnChange);
    P.Property("OnClick", &C::OnClick);
}

void RegisterSkinFontCombosClasses() { RegisterClasses<TspSkinFontComboBox, TspSkinFontSizeComboBox>(); }
