/*
 * Holds the shared rectangle tests, colour mixing, text layout and JPEG loading. Wide text is
 * measured by DrawWideText itself with DT_CALCRECT, so measuring and drawing go through the same
 * call and agree as long as both get the same prefix rule. Shortening and wrapping build on those
 * widths and cut by whole UTF-8 characters. The aligned and wrapped routines take their rectangle
 * by value and may shift it without touching the caller's.
 */
#include "skin/core/SkinDrawUtils.h"

#include "platform/gdi/Text.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/JpegImage.h"
#include "skin/core/SkinPlatform.h"

#include <algorithm>
#include <cctype>

bool RectsEqual(const TRect& R1, const TRect& R2)
{
    return R1.left == R2.left && R1.top == R2.top && R1.right == R2.right && R1.bottom == R2.bottom;
}

void SetNullRect(TRect& R) { R = TRect(0, 0, 0, 0); }

// Reversed edges give a negative size and count as null too.
bool IsNullRect(const TRect& R) { return RectWidthOf(R) <= 0 || RectHeightOf(R) <= 0; }

bool IsNullPoint(const TPoint& P) { return P.x == 0 || P.y == 0; }

bool PointInsideRect(const TRect& R, const TPoint& P)
{
    return R.left <= P.x && P.x <= R.right && R.top <= P.y && P.y <= R.bottom;
}

bool RectInsideRect(const TRect& Inner, const TRect& Outer)
{
    auto in = [&](LONG x, LONG y) { return x >= Outer.left && x < Outer.right && y >= Outer.top && y < Outer.bottom; };
    return in(Inner.left, Inner.top) && in(Inner.right, Inner.bottom);
}

TColor MixColors(TColor Color1, TColor Color2)
{
    // The channel sums are formed as int before the cast, so 255 and 254 give 509 / 2 = 254, with
    // the fraction dropped.
    const COLORREF a = ColorToRGB(Color1), b = ColorToRGB(Color2);
    return static_cast<TColor>(RGB(static_cast<BYTE>((GetRValue(a) + GetRValue(b)) / 2),
                                   static_cast<BYTE>((GetGValue(a) + GetGValue(b)) / 2),
                                   static_cast<BYTE>((GetBValue(a) + GetBValue(b)) / 2)));
}

namespace {

// Removes the last character as the text is drawn (a byte that starts no
// valid UTF-8 sequence is one of its own).
void PopChar(std::string& s)
{
    // Walks from the front to find where the last character starts, so each call costs the whole
    // length. An empty string stays empty.
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); i += Utf8CharLength(s, i))
        last = i;
    s.erase(last);
}

// Length of the character starting at s[i] (1 for stray bytes).
std::size_t CharLen(const std::string& s, std::size_t i) { return Utf8CharLength(s, i); }

// Number of characters as the text is drawn.
std::size_t CharCount(const std::string& s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += Utf8CharLength(s, i))
        ++n;
    return n;
}

// Compared with 0, not 1, because a font height may be negative and -11 % 2 is -1.
bool OddFontHeight(TCanvas* Canvas) { return (Canvas->Font()->Height() % 2) != 0; }

HDC TextDC(TCanvas* Canvas)
{
    Canvas->Refresh();
    return Canvas->Handle();
}

template <class Measure>
void Shorten(std::string& S, int MaxWidth, Measure width)
{
    if (S.empty() || width(S) <= MaxWidth)
        return;
    // The dots are measured along with the text. At 10 pixels a character and MaxWidth 60, a
    // seven-letter word shrinks to three letters plus "...". If even the dots don't fit, the loop
    // ends on the empty string and S becomes "..." regardless, wider than MaxWidth.
    while (!S.empty() && width(S + "...") > MaxWidth)
        PopChar(S);
    S += "...";
}

}  // namespace

// Without DT_NOPREFIX the platform takes "&" as the shortcut mark, so 0 is enough for Accel.
Cardinal PrefixFormat(TspTextPrefix Prefix) { return Prefix == TspTextPrefix::AsWritten ? DT_NOPREFIX : 0; }

void ShortenTextToWidth(TCanvas* Canvas, std::string& S, int MaxWidth)
{
    Shorten(S, MaxWidth, [Canvas](const std::string& t) { return Canvas->TextWidth(t); });
}

void ShortenWideTextToWidth(TCanvas* Canvas, std::string& S, int MaxWidth, TspTextPrefix Prefix)
{
    Shorten(S, MaxWidth, [Canvas, Prefix](const std::string& t) { return WideTextWidth(Canvas, t, Prefix); });
}

int DrawWideText(TCanvas* Canvas, const std::string& S, TRect& Rect, Cardinal Format)
{
    std::string text = S;
    // Off NT the text ends at its first NUL; the cut is made on a copy, so S stays as it was.
    if (!IsNTPlatform()) {
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.erase(nul);
    }
    RECT r = Rect;
    const int h = DrawTextW(TextDC(Canvas), text, static_cast<int>(text.size()), &r, Format);
    // The caller's Rect changes only when measuring was asked for.
    if (Format & DT_CALCRECT)
        Rect = r;
    return h;
}

// Starts from an empty rectangle at the origin, which DT_CALCRECT grows to the text without
// drawing anything.
int WideTextWidth(TCanvas* Canvas, const std::string& S, TspTextPrefix Prefix)
{
    TRect r(0, 0, 0, 0);
    DrawWideText(Canvas, S, r, DT_CALCRECT | PrefixFormat(Prefix));
    return RectWidthOf(r);
}

int WideTextHeight(TCanvas* Canvas, const std::string& S, TspTextPrefix Prefix)
{
    TRect r(0, 0, 0, 0);
    DrawWideText(Canvas, S, r, DT_CALCRECT | PrefixFormat(Prefix));
    return RectHeightOf(r);
}

void DrawAlignedText(TCanvas* Canvas, const std::string& S, TRect Rect, TAlignment Alignment, TspTextPrefix Prefix)
{
    if (S.empty())
        return;
    // Only the top edge moves, which raises the centre by half a pixel; rounding decides whether
    // the text shifts.
    if (OddFontHeight(Canvas))
        Rect.top = CheckedSub<LONG>(Rect.top, 1);
    // DT_VCENTER has an effect only together with DT_SINGLELINE. Without a further flag the text
    // is left-aligned.
    UINT format = DT_SINGLELINE | DT_VCENTER | PrefixFormat(Prefix);
    if (Alignment == taRightJustify)
        format |= DT_RIGHT;
    else if (Alignment == taCenter)
        format |= DT_CENTER;
    RECT r = Rect;
    DrawText(TextDC(Canvas), S, static_cast<int>(S.size()), &r, format);
}

void DrawTextVCentered(TCanvas* Canvas, const std::string& S, TRect Rect, TspTextPrefix Prefix)
{
    DrawAlignedText(Canvas, S, Rect, taLeftJustify, Prefix);
}

void TextRectVCenteredIndent(TCanvas* Canvas, const std::string& S, TRect Rect, int Indent)
{
    if (S.empty())
        return;
    const int x = CheckedAdd(CheckedAdd<int>(Rect.left, Indent), 2);
    // Both halves round down: a height of 21 and a text of 13 give 10 - 6 = 4. A text taller than
    // Rect starts above it and is clipped by TextRect.
    int y = CheckedAdd<int>(Rect.top, RectHeightOf(Rect) / 2 - Canvas->TextHeight(S) / 2);
    if (OddFontHeight(Canvas))
        y = CheckedSub(y, 1);
    Canvas->TextRect(Rect, x, y, S);
}

void TextRectVCentered(TCanvas* Canvas, const std::string& S, TRect Rect) { TextRectVCenteredIndent(Canvas, S, Rect, 0); }

// t collects the result and w the current word, which is measured again after each added
// character. Only words too wide for Width are altered; breaking into lines is left to DrawText.
std::string PrepareWrappedText(TCanvas* Canvas, const std::string& S, int Width, bool BreakLongWords,
                               TspTextPrefix Prefix)
{
    std::string t, w;
    bool skipping = false;
    for (std::size_t i = 0; i < S.size();) {
        const std::size_t n = CharLen(S, i);
        const std::string c = S.substr(i, n);
        // The only place i advances, so the skipping branch below can continue without looping
        // forever.
        i += n;
        const bool space = c == " ";
        if (!BreakLongWords && skipping) {
            if (!space)
                continue;
            skipping = false;
        }
        w += c;
        // A space is never the character that overflows, so trailing blanks don't cause a cut.
        if (WideTextWidth(Canvas, w, Prefix) > Width && !space) {
            if (BreakLongWords) {
                t += " ";
                t += c;
            } else {
                // The word is cut where it stops fitting, marked with an
                // ellipsis; the rest of it is dropped.
                if (CharCount(t) > 3) {
                    // Three characters make way for the three dots: with room for five, "abcdefgh"
                    // overflows at f, "abcde" becomes "ab...", and g and h are skipped.
                    for (int k = 0; k < 3; ++k)
                        PopChar(t);
                    t += "...";
                }
                t += " ";
                skipping = true;
            }
            w.clear();
        } else {
            t += c;
            if (space)
                w.clear();
        }
    }
    return t;
}

void DrawWrappedText(TCanvas* Canvas, const std::string& S, TRect Rect, bool BreakLongWords, TspTextPrefix Prefix)
{
    if (S.empty())
        return;
    if (OddFontHeight(Canvas))
        Rect.top = CheckedSub<LONG>(Rect.top, 1);
    const std::string t = PrepareWrappedText(Canvas, S, RectWidthOf(Rect), BreakLongWords, Prefix);
    RECT r = Rect;
    // DT_WORDBREAK breaks at spaces, which is why the prepared text has them inside long words.
    DrawText(TextDC(Canvas), t, static_cast<int>(t.size()), &r, DT_WORDBREAK | DT_CENTER | PrefixFormat(Prefix));
}

bool IsJpegFileName(const std::string& FileName)
{
    // Only the last dot counts, so "a.jpg.bmp" is no JPEG, nor is a name without a dot.
    const std::size_t dot = FileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = FileName.substr(dot + 1);
    // Takes unsigned char because tolower is undefined for negative values, which bytes above 127
    // could be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "jpg" || ext == "jpeg";
}

void LoadJpegToBitmap(TBitmap* Bitmap, const std::string& FileName)
{
    TJPEGImage jpeg;
    // Loading comes before SetSize, so a failed load leaves Bitmap as it was.
    jpeg.LoadFromFile(FileName);
    Bitmap->SetSize(jpeg.Width(), jpeg.Height());
    Bitmap->Canvas()->Draw(0, 0, &jpeg);
}
