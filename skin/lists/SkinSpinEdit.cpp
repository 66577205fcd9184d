/*
 * Keeps a number, its text and the text of an inner edit in step, and draws the frame and the two
 * step buttons around that edit. Typing runs from the inner edit through EditChange and
 * SetTextValue to ParseText, which clamps the number and raises OnChange; SetValue runs the other
 * way, from number to text. Two flags break the loop between them: StopCheck keeps text from being
 * parsed, and FromEdit keeps it from being written back to the edit it came from. Event handlers
 * may destroy the control, which is why many methods hold a life watch and stop once it reports
 * the control gone.
 */
#include "skin/lists/SkinSpinEdit.h"
#include "platform/classes/LifeWatch.h"
#include "skin/lists/SkinEditParts.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Messages.h"
#include "platform/user/WindowRegion.h"
#include "skin/controls/ValueControlParts.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kUp = 3, kDown = 4;

// V in fixed notation with Decimals digits after a '.', rounded to 15
// significant digits; digits past those are zeros. Built from the digits
// themselves, so no value or digit count can outgrow a buffer.
std::string FixedText(double V, int Decimals)
{
    // Infinity and NaN have no digits to pick apart, so they show as 0.
    if (!std::isfinite(V))
        return "0";
    char sig[32];
    // For 1234.5 this gives 1.23450000000000e+03, so digits becomes 123450000000000 and point
    // becomes 4. The sign is dropped here and put back at the end.
    std::snprintf(sig, sizeof sig, "%.14e", std::fabs(V));  // d.dddddddddddddde±x
    std::string digits;
    const char* p = sig;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    // The loop stopped at the e, so the exponent is read just after it. An exponent of -3, as in
    // 0.001, gives -2: two zeros stand between the decimal point and the first digit.
    const long point = V == 0 ? 1 : std::strtol(p + 1, nullptr, 10) + 1;  // digits before the point
    std::string out;
    // With 1234.5 and 2 decimals, 4 + 2 is below 15, so printf rounds the kept value and gives
    // 1234.50.
    if (point + Decimals < 15) {
        // Fewer digits shown than kept: round once more at the last decimal.
        const double rounded = std::strtod(sig, nullptr);
        // The first call measures and the second writes. The + 1 covers the terminating null, for
        // which the string already has room past its last character.
        out.resize(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", Decimals, rounded)));
        std::snprintf(out.data(), out.size() + 1, "%.*f", Decimals, rounded);
    } else {
        // Positions outside the 15 kept digits read as 0 on both sides. 0.001 with 20 decimals has
        // point -2, so it gets two zeros, the 1, then more zeros; 1e20 gets zeros after its
        // fifteenth digit.
        auto digitAt = [&](long I) { return I >= 0 && I < 15 ? digits[static_cast<size_t>(I)] : '0'; };
        if (point <= 0)
            out = "0";
        for (long i = 0; i < point; ++i)
            out += digitAt(i);
        if (Decimals > 0)
            out += '.';
        for (long i = 0; i < Decimals; ++i)
            out += digitAt(point + i);
    }
    // A negative value that rounds away gets no sign: -0.001 with 2 decimals is 0.00, not -0.00.
    if (V < 0 && out.find_first_not_of("0.") != std::string::npos)
        out.insert(out.begin(), '-');
    return out;
}

int FontTextHeight(TFont* F)
{
    TEXTMETRIC tm{};
    // If the metrics cannot be read, 14 stands in, so the layout still has a line height to centre
    // with.
    return GetFontTextMetrics(F->Handle(), tm) ? tm.tmHeight : 14;
}

// Whether Text is a number by the typing rule: not empty, not "-" alone,
// digits with at most one leading '-' and, for a float, at most one decimal
// separator that does not come first.
bool IsNumberText(const std::string& Text, bool Float, char Sep)
{
    if (Text.empty() || Text == "-")
        return false;
    int seps = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (Float && c == Sep) {
            if (i == 0 || ++seps > 1)
                return false;
        } else if (c < '0' || c > '9') {
            // This also keeps out exponents, hex digits and words such as inf, which strtod in
            // ConvertNumber would accept.
            return false;
        }
    }
    return true;
}

// The number the text gives; false when it does not convert ("-" and the
// separator alone, an integer beyond 32 bits).
bool ConvertNumber(const std::string& Text, bool Float, char Sep, double& Out)
{
    std::string t = Text;
    for (char& c : t)
        if (c == Sep)
            c = '.';
    // The conversion functions set errno on overflow but do not clear it on success, so an old
    // error would make a good number fail.
    errno = 0;
    char* end = nullptr;
    if (Float) {
        Out = std::strtod(t.c_str(), &end);
        return end && *end == 0 && end != t.c_str() && errno == 0 && std::isfinite(Out) &&
               t.find_first_of("0123456789") != std::string::npos;
    }
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // 3000000000 fits a long long but not 32 bits, so it is refused and ParseText leaves Value as
    // it was.
    if (!end || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    Out = static_cast<double>(v);
    return true;
}

}  // namespace

TspSkinSpinEdit::TspSkinSpinEdit(TComponent* AOwner) : TspButtonPairControl(AOwner)
{
    ControlStyle().Include(csAcceptsControls);
    ControlStyle().Include(csCaptureMouse);
    ControlStyle().Include(csOpaque);
    ControlStyle().Include(csDoubleClicks);
    // The inner edit is owned and parented by the control. Its events are handled by methods here,
    // which raise the matching public events with the spin edit as sender.
    FEdit = new TspSkinNumEdit(this);
    FEdit->SetParent(this);
    FEdit->SetBorderStyle(bsNone);
    FEdit->SetColor(FDefaultColor);
    FEdit->Font()->Assign(DefaultFont());
    // CalcLayout sets the edit's height from its font, so the edit must not size itself.
    FEdit->SetAutoSize(false);
    FEdit->OnChange = MakeEvent(this, &TspSkinSpinEdit::EditChange);
    FEdit->OnUpClick = MakeEvent(this, &TspSkinSpinEdit::EditUpClick);
    FEdit->OnDownClick = MakeEvent(this, &TspSkinSpinEdit::EditDownClick);
    FEdit->OnKeyDown = MakeEvent(this, &TspSkinSpinEdit::EditKeyDown);
    FEdit->OnKeyUp = MakeEvent(this, &TspSkinSpinEdit::EditKeyUp);
    FEdit->OnKeyPress = MakeEvent(this, &TspSkinSpinEdit::EditKeyPress);
    FEdit->OnEnter = MakeEvent(this, &TspSkinSpinEdit::EditEnter);
    FEdit->OnExit = MakeEvent(this, &TspSkinSpinEdit::EditExit);
    FEdit->OnMouseEnter = MakeEvent(this, &TspSkinSpinEdit::EditMouseEnter);
    FEdit->OnMouseLeave = MakeEvent(this, &TspSkinSpinEdit::EditMouseLeave);
    // The first text is shown without being parsed; FValue already starts at 0.
    StopCheck = true;
    SetText("0");
    StopCheck = false;
    FSkinDataName = "spinedit";
    // This comes last because the SetBounds override reads the skin data and places the inner
    // edit, which must exist and have its font by then.
    SetBounds(0, 0, 120, 20);
}

// ---- value -----------------------------------------------------------------------

double TspSkinSpinEdit::Clamp(double V) const
{
    // Both limits at 0 mean no limits. Once either is set, both count: with a minimum of -5 and a
    // maximum of 0, 3 becomes 0.
    if (FMinValue == 0 && FMaxValue == 0)
        return V;
    if (V < FMinValue)
        return FMinValue;
    if (V > FMaxValue)
        return FMaxValue;
    return V;
}

std::string TspSkinSpinEdit::ValueText(double V) const
{
    if (FValueType == vtInteger) {
        // In the default rounding mode halves go to the even neighbour: 2.5 shows as 2 and 3.5 as
        // 4. Only the text is rounded, not FValue.
        double r = std::nearbyint(V);
        // Rounding -0.3 gives negative zero, which would print as -0; assigning a plain 0 drops
        // the sign.
        if (r == 0 || !std::isfinite(r))
            r = 0;
        // Sized for the whole number: a large value is never cut.
        std::string out(static_cast<size_t>(std::snprintf(nullptr, 0, "%.0f", r)), '\0');
        std::snprintf(out.data(), out.size() + 1, "%.0f", r);
        return out;
    }
    std::string s = FixedText(V, FDecimal);
    for (char& c : s)
        if (c == '.')
            c = DecimalSeparator;
    return s;
}

void TspSkinSpinEdit::WriteText(double V)
{
    // The flags are saved and put back, not just cleared, because this can run while an outer call
    // such as Change has StopCheck set.
    const bool was = StopCheck, fromEdit = FromEdit;
    StopCheck = true;
    FromEdit = false;  // the inner edit shows the written text too
    SetText(ValueText(V));
    StopCheck = was;
    FromEdit = fromEdit;
}

void TspSkinSpinEdit::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    StoredChildrenExcept(this, Proc, Root, FEdit);
}

void TspSkinSpinEdit::SetValue(double Value)
{
    // Clamped before anything is shown, so the text and the OnChange handler see the limited
    // value.
    FValue = Clamp(Value);
    // StopCheck already set means the call comes from inside a change, for example from an
    // OnChange handler. Then the text is updated but no second OnChange is raised, which stops
    // endless nesting.
    const bool fromChange = StopCheck;
    StopCheck = true;
    // The text's change handlers may free the spin edit.
    const TLifeWatch watch(this);
    if (fromChange) {
        // Written straight to the inner edit, since FromEdit may still be set by the typing that
        // led here and SetTextValue would then leave the edit alone.
        FEdit->SetText(ValueText(FValue));
        if (watch.Gone())
            return;
        FText = FEdit->Text();
    } else {
        SetText(ValueText(FValue));
    }
    if (watch.Gone())
        return;
    StopCheck = fromChange;
    // Raised even when the clamped value equals the old one, so a step against a limit still
    // reports.
    if (!fromChange)
        Change();
}

void TspSkinSpinEdit::SimpleSetValue(double AValue)
{
    FValue = Clamp(AValue);
    WriteText(FValue);
}

void TspSkinSpinEdit::SetMinValue(double Value)
{
    FMinValue = Value;
    // A value now below the minimum moves up through SetValue and so raises OnChange; a value in
    // range causes no event and no new text.
    if (FValue < FMinValue)
        SetValue(FMinValue);
}

void TspSkinSpinEdit::SetMaxValue(double Value)
{
    FMaxValue = Value;
    if (FMaxValue < FValue)
        SetValue(FMaxValue);
}

void TspSkinSpinEdit::SetValueType(TspValueType Value)
{
    if (Value != FValueType && Value == vtInteger) {
        // Integer steps must be whole and not zero: 2.5 becomes 2, while 0.25 rounds to 0 and is
        // replaced by 1, since a zero increment would leave the buttons without effect.
        FIncrement = std::nearbyint(FIncrement);
        if (FIncrement == 0)
            FIncrement = 1;
    }
    FValueType = Value;
    FEdit->Float = Value == vtFloat;
}

void TspSkinSpinEdit::Change()
{
    // With StopCheck set while the handler runs, a SetValue in it takes the quiet path. When
    // RaiseEvent returns false the control is gone, so the flag must not be restored.
    const bool was = StopCheck;
    StopCheck = true;
    // OnChange may free the spin edit.
    if (!RaiseEvent(this, OnChange, this))
        return;
    StopCheck = was;
}

// The limits are applied in SetValue: with a maximum of 10 and an increment of 3, a step up from 9
// gives 10.
void TspSkinSpinEdit::Step(bool Up) { SetValue(FValue + (Up ? FIncrement : -FIncrement)); }

void TspSkinSpinEdit::SetTextValue(const std::string& Value)
{
    FText = Value;
    // Text that came from the inner edit is not sent back, and equal text is not written again, so
    // no needless change event starts another round.
    if (!FromEdit && FEdit->Text() != Value)
        FEdit->SetText(Value);
    if (!StopCheck)
        ParseText();
}

void TspSkinSpinEdit::ParseText()
{
    const char sep = DecimalSeparator;
    const bool isFloat = FValueType == vtFloat;
    double p = 0;
    if (!IsNumberText(FText, isFloat, sep) || !ConvertNumber(FText, isFloat, sep, p))
        return;  // shown as typed; Value stays
    // The value follows each valid keystroke, clamped, even where the shown text is left as typed
    // below.
    const double c = Clamp(p);
    if (c != FValue) {
        FValue = c;
        // OnChange may free the spin edit.
        const TLifeWatch watch(this);
        Change();
        if (watch.Gone())
            return;
    }
    // Text is replaced only when more digits could not bring it into range. With limits 10 and 50,
    // typing 60 becomes 50, but 3 stays, as it may grow to 35, while Value is 10. For two
    // negatives the test turns round: with -50 and -10, -60 becomes -50 and -3 stays.
    bool rewrite = (c >= 0 || p >= 0) ? c < p : c > p;
    // A number of the wrong sign cannot be typed into range either. With a minimum of 10, -3
    // clamps to 10, which the test above leaves alone, so it is caught here.
    if ((FMinValue > 0 && p < 0) || (FMaxValue < 0 && p > 0))
        rewrite = true;
    if (rewrite) {
        // WriteText keeps StopCheck set, so the corrected text is not parsed again. The caret then
        // goes to the end so that typing continues after the last digit.
        WriteText(c);
        FEdit->SetSelStart(static_cast<int>(FEdit->Text().size()));
    }
}

void TspSkinSpinEdit::EditChange(TObject*)
{
    // Marks the text as coming from the inner edit, so SetTextValue stores and parses it without
    // writing to the edit the user is typing in.
    FromEdit = true;
    // The text's change handlers may free the spin edit.
    const TLifeWatch watch(this);
    SetText(FEdit->Text());
    if (!watch.Gone())
        FromEdit = false;
}

void TspSkinSpinEdit::EditUpClick(TObject*)
{
    // The step's OnChange may free the spin edit.
    const TLifeWatch watch(this);
    // The step comes before the click event, so an OnUpButtonClick handler reads the new Value.
    // The inner edit's up click, the up button's release and the wheel all end here.
    Step(true);
    if (!watch.Gone())
        RaiseEvent(watch, OnUpButtonClick, this);
}

void TspSkinSpinEdit::EditDownClick(TObject*)
{
    // The step's OnChange may free the spin edit.
    const TLifeWatch watch(this);
    Step(false);
    if (!watch.Gone())
        RaiseEvent(watch, OnDownButtonClick, this);
}

void TspSkinSpinEdit::PairReleased(int Button, bool StillHot)
{
    // A button let go outside its area does nothing. Repeats of a held button come through
    // PairRepeatStep, which steps without raising the click events.
    if (!StillHot)
        return;
    if (Button == 0)
        EditUpClick(this);
    else
        EditDownClick(this);
}

// ---- inner edit events ------------------------------------------------------------

void TspSkinSpinEdit::EditKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    // Key is passed on by reference, so a handler can change it and the inner edit's event sees
    // the change.
    RaiseEvent(this, OnEditKeyDown, this, Key, Shift);
}

void TspSkinSpinEdit::EditKeyUp(TObject*, WORD& Key, TShiftState Shift)
{
    RaiseEvent(this, OnEditKeyUp, this, Key, Shift);
}

void TspSkinSpinEdit::EditKeyPress(TObject*, char& Key)
{
    RaiseEvent(this, OnEditKeyPress, this, Key);
}

void TspSkinSpinEdit::EditEnter(TObject*)
{
    // OnEditEnter may free the spin edit.
    if (!RaiseEvent(this, OnEditEnter, this))
        return;
    // Set only after the event, once the control is known to exist. Focus alone makes Hot() true,
    // so the active look stays when the mouse leaves.
    FEditFocused = true;
    HoverChanged();
}

void TspSkinSpinEdit::EditExit(TObject*)
{
    // OnEditExit may free the spin edit.
    if (!RaiseEvent(this, OnEditExit, this))
        return;
    FEditFocused = false;
    HoverChanged();
    // Replaces unfinished text with the real value. With a minimum of 10, a typed 3 was left on
    // show while Value was 10; on leaving, the text becomes 10.
    WriteText(FValue);
}

void TspSkinSpinEdit::EditMouseEnter(TObject*)
{
    FMouseIn = true;
    HoverChanged();
}

void TspSkinSpinEdit::EditMouseLeave(TObject*)
{
    POINT p;
    GetCursorPos(&p);
    // Moving between the inner edit and the buttons also sends a leave message. The cursor is
    // therefore tested against the whole control, and the hover state ends only when it is really
    // outside.
    const TPoint c = ScreenToClient(TPoint(p.x, p.y));
    if (c.x < 0 || c.y < 0 || c.x >= Width() || c.y >= Height()) {
        FMouseIn = false;
        HoverChanged();
    }
}

void TspSkinSpinEdit::ApplyEditColor()
{
    // Disabled is tested first, so a disabled control does not take the active colour even while
    // hovered.
    if (!Enabled())
        FEdit->Font()->SetColor(Skinned() ? DisabledFontColor : clGrayText);
    else if (!Skinned())
        FEdit->Font()->SetColor(DefaultFont()->Color());
    else
        FEdit->Font()->SetColor(Hot() ? ActiveFontColor : FontColor);
}

void TspSkinSpinEdit::HoverChanged()
{
    GetSkinData();
    if (!Skinned())
        return;
    // Each update is made only if the skin has a separate look for it, which avoids repainting on
    // every mouse move in and out.
    if (FontColor != ActiveFontColor)
        ApplyEditColor();
    if (!IsEmptyRect(ActiveSkinRect))
        Invalidate();
}

// ---- skin and layout ---------------------------------------------------------------

void TspSkinSpinEdit::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    // Cleared first so that each early return below leaves Skinned() false and the built-in look
    // in use.
    FSpinPiece = false;
    if (FIndex == -1)
        return;
    auto* p = dynamic_cast<TspDataSkinSpinEditControl*>(FSD->CtrlList[static_cast<std::size_t>(FIndex)].get());
    if (!p) {
        // An entry of another kind counts as missing.
        FIndex = -1;
        return;
    }
    FSpinPiece = true;
    ActiveSkinRect = p->ActiveSkinRect;
    FontName = p->FontName;
    FontStyle = p->FontStyle;
    FontHeight = p->FontHeight;
    FontColor = p->FontColor;
    DisabledFontColor = p->DisabledFontColor;
    ActiveFontColor = p->ActiveFontColor;
    UpButtonRect = p->UpButtonRect;
    ActiveUpButtonRect = p->ActiveUpButtonRect;
    // A skin piece without a pressed picture uses the hover picture for a pressed button.
    DownUpButtonRect = IsEmptyRect(p->DownUpButtonRect) ? ActiveUpButtonRect : p->DownUpButtonRect;
    DownButtonRect = p->DownButtonRect;
    ActiveDownButtonRect = p->ActiveDownButtonRect;
    DownDownButtonRect = IsEmptyRect(p->DownDownButtonRect) ? ActiveDownButtonRect : p->DownDownButtonRect;
    LOffset = p->LTPoint.x;
    // Kept as a distance from the right edge: with a skin 120 wide and RTPoint.x at 100 it is 20,
    // whatever width the control has.
    ROffset = SkinWidth() - p->RTPoint.x;
}

void TspSkinSpinEdit::CalcLayout()
{
    const int w = Width(), h = Height();
    const int eh = FontTextHeight(FEdit->Font());
    if (!Skinned()) {
        // At 120 by 20 the buttons take x 103 to 118, split at y 10, and the edit runs from x 2 to
        // 103, so the parts meet without overlapping.
        Buttons[0].R = TRect(w - 17, 2, w - 2, h / 2);
        Buttons[1].R = TRect(w - 17, h / 2, w - 2, h - 2);
        FEdit->SetBounds(2, h / 2 - eh / 2, std::max(0, w - 19), eh);
        return;
    }
    // How far the control outgrows the skin piece. Parts that start right of RTPt.x move by dw to
    // stay at the right edge; the rest keep their place.
    const int dw = w - SkinWidth(), dh = h - SkinHeight();
    auto moved = [&](TRect r) {
        if (r.left > RTPt.x)
            r = TRect(r.left + dw, r.top, r.right + dw, r.bottom);
        return r;
    };
    TRect up = moved(UpButtonRect), down = moved(DownButtonRect);
    TRect area(ClRect.left, ClRect.top, ClRect.right + dw, ClRect.bottom);
    if (!FUseSkinSize) {
        area.bottom += dh;
        // The full height of the pair is stretched and split in the middle. With the up button at
        // 2 to 10, the down button at 10 to 18 and dh 10, the range is 2 to 28 and the buttons
        // become 2 to 15 and 15 to 28.
        if (down.bottom >= up.bottom) {
            const int top = up.top, bottom = down.bottom + dh, mid = (top + bottom) / 2;
            up = TRect(up.left, top, up.right, mid);
            down = TRect(down.left, mid, down.right, bottom);
        } else {
            up.bottom += dh;
            down.bottom += dh;
        }
    }
    Buttons[0].R = up;
    Buttons[1].R = down;
    // The edit is as high as its font and centred in the client area. A control too narrow for it
    // gets width 0, not a negative one.
    FEdit->SetBounds(area.left, area.top + (area.bottom - area.top) / 2 - eh / 2, std::max(0, area.right - area.left),
                     eh);
}

void TspSkinSpinEdit::AdjustSizeToSkin(int& AWidth, int& AHeight)
{
    if (!Skinned())
        return;
    if (FUseSkinSize) {
        TspSkinCustomControl::AdjustSizeToSkin(AWidth, AHeight);
        return;
    }
    // Only the width is re-mapped; the height stays as set.
    int h = SkinHeight();
    // The base receives a local height, so whatever it writes there does not reach AHeight.
    TspSkinCustomControl::AdjustSizeToSkin(AWidth, h);
}

void TspSkinSpinEdit::UpdateControlRegion()
{
    if (Skinned() && FUseSkinSize) {
        TspSkinCustomControl::UpdateControlRegion();
    } else if (FRgn && HandleAllocated()) {
        // Without the skin's own size its outline no longer fits, so the window gets its full
        // rectangle back. Windows owns a region once it is set, so FRgn is only forgotten, not
        // deleted.
        SetWindowRgn(Handle(), nullptr, 1);
        FRgn = nullptr;
    }
}

void TspSkinSpinEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TspSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Until the inner edit exists there is nothing to place.
    if (FEdit) {
        GetSkinData();
        CalcLayout();
    }
}

void TspSkinSpinEdit::ChangeSkinData()
{
    TspSkinCustomControl::ChangeSkinData();
    GetSkinData();
    TFont* f = FEdit->Font();
    if (!Skinned()) {
        f->Assign(DefaultFont());
    } else if (FUseSkinFont) {
        f->SetStyle(FontStyle);
        f->SetColor(FontColor);
        f->SetHeight(FontHeight);
        f->SetName(FontName);
    } else {
        f->Assign(DefaultFont());
        f->SetColor(FontColor);
    }
    // Set after the font is assigned, because Assign also copies the charset.
    f->SetCharset(FSD && FSD->ResourceStrData() ? FSD->ResourceStrData()->CharSet() : DefaultFont()->Charset());
    FEdit->SetEditTransparent(Skinned());
    // The height is set only when it differs, so a control that already fits the skin is not
    // resized again.
    if (Skinned() && FUseSkinSize && SkinHeight() > 0 && Height() != SkinHeight())
        SetHeight(SkinHeight());
    // The layout follows the font changes because the edit's height is measured from the font. The
    // colour comes after that, as it depends on the enabled and hover states.
    CalcLayout();
    ApplyEditColor();
    Invalidate();
}

void TspSkinSpinEdit::DefaultFontChanged()
{
    // With a skin font in use the default font is not on show, so nothing changes.
    if (Skinned() && FUseSkinFont)
        return;
    FEdit->Font()->Assign(DefaultFont());
    CalcLayout();
}

void TspSkinSpinEdit::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    if (!Skinned())
        FEdit->SetColor(Value);
}

void TspSkinSpinEdit::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    ChangeSkinData();
}

// ---- painting --------------------------------------------------------------------

void TspSkinSpinEdit::DrawDefaultImage(TBitmap* B)
{
    // The button rectangles are worked out again for the current size before they are drawn; both
    // drawing methods start this way.
    CalcLayout();
    TCanvas* c = B->Canvas();
    const int w = Width(), h = Height();
    c->Brush()->SetColor(FDefaultColor);
    c->FillRect(TRect(0, 0, w, h));
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(TRect(0, 0, w, h));
    c->Brush()->SetColor(clBtnFace);
    c->FrameRect(TRect(1, 1, w - 1, h - 1));
    for (int i = 0; i < 2; ++i) {
        const TspUpDownButton& b = Buttons[i];
        // Buttons are flat until the mouse is over them; only then is a frame drawn, pressed or
        // raised.
        if (b.MouseIn) {
            DrawFlatButton(c, b.R, b.Down, true);
        } else {
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(b.R);
        }
        DrawArrow(c, b.R, clBlack, i == 0 ? kUp : kDown);
    }
}

void TspSkinSpinEdit::DrawSkinImage(TBitmap* B)
{
    CalcLayout();
    TCanvas* c = B->Canvas();
    const int w = Width(), h = Height();
    if (!Picture)
        return;
    // At the skin's own size the picture already holds the buttons in their normal state, so only
    // a hovered or pressed button is copied over it.
    if (FUseSkinSize) {
        if (Hot() && !IsEmptyRect(ActiveSkinRect))
            CreateHSkinImage(LOffset, ROffset, B, Picture, ActiveSkinRect, w, h, StretchEffect);
        else
            TspSkinCustomControl::DrawSkinImage(B);
        const TRect active[2] = {ActiveUpButtonRect, ActiveDownButtonRect};
        const TRect down[2] = {DownUpButtonRect, DownDownButtonRect};
        for (int i = 0; i < 2; ++i) {
            const TspUpDownButton& b = Buttons[i];
            // The pressed look needs the mouse over the button, so dragging off it shows the
            // normal one, matching PairReleased, which then ignores the release.
            const TRect part = b.Down && b.MouseIn ? down[i] : b.MouseIn ? active[i] : TRect();
            if (!IsEmptyRect(part))
                c->CopyRect(b.R, Picture->Canvas(), part);
        }
        return;
    }
    B->SetSize(w, h);
    CreateStretchImage(B, Picture, Hot() && !IsEmptyRect(ActiveSkinRect) ? ActiveSkinRect : SkinRect, ClRect, true);
    // A stretched background has no usable button pictures, so the buttons come from one of these
    // general button pieces. If there is none, only the background is drawn.
    auto* piece = FindButtonPiece(FSD, {"editbutton", "combobutton", "resizebutton"});
    if (!piece)
        return;
    for (int i = 0; i < 2; ++i) {
        const TspUpDownButton& b = Buttons[i];
        TColor glyph = 0;
        // glyph is filled in by this call with the arrow colour for the button's state.
        DrawButtonPiece(*FSD, *piece, c, b.R, b.Down, b.MouseIn, true, glyph);
        TRect r = b.R;
        // The arrow moves 2 pixels right and down with a pressed button.
        if (b.Down && b.MouseIn)
            r = TRect(r.left + 2, r.top + 2, r.right + 2, r.bottom + 2);
        DrawArrow(c, r, glyph, i == 0 ? kUp : kDown);
    }
}

void TspSkinSpinEdit::Invalidate()
{
    TspSkinCustomControl::Invalidate();
    // The skinned edit is transparent and shows this control's picture behind it, so it must be
    // repainted too.
    if (Skinned() && FEdit)
        FEdit->Invalidate();
}

// ---- mouse -----------------------------------------------------------------------

void TspSkinSpinEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // Focus is handed to the inner edit, where typing happens. Without a window handle it
        // cannot take focus, and the message gets the normal handling.
        if (FEdit->HandleAllocated()) {
            FEdit->SetFocus();
            Message.Result = 0;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A skinned text field is see-through: the press lands here.
        if (PassPressToField(FEdit, Message))
            return;
        break;
    case WM_MOUSEWHEEL:  // the inner edit's direction: away from the user steps down
        if (WheelAway(Message.WParam))
            EditDownClick(this);
        else
            EditUpClick(this);
        // Only Message is touched after the click, since its handlers may have freed the control.
        Message.Result = 0;
        return;
    case CM_MOUSEENTER:
        TspButtonPairControl::WndProc(Message);
        if (watch.Gone())
            return;
        EditMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        TspButtonPairControl::WndProc(Message);
        if (watch.Gone())
            return;
        EditMouseLeave(this);
        return;
    case CM_ENABLEDCHANGED:
        TspButtonPairControl::WndProc(Message);
        if (watch.Gone())
            return;
        // The inner edit is a separate window, so it must be enabled or disabled along with the
        // control.
        FEdit->SetEnabled(Enabled());
        ApplyEditColor();
        Invalidate();
        return;
    default:
        break;
    }
    TspButtonPairControl::WndProc(Message);
}

// ---- descriptions ----------------------------------------------------------------

void TspSkinSpinEdit::DeclarePublished(TPublisher<TspSkinSpinEdit>& P)
{
    using C = TspSkinSpinEdit;
    // The last arguments repeat the values a new control starts with, such as 2 for Decimal and
    // 1.0 for Increment; change them together with the field initialisers.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("spinedit"));
    P.Property("DefaultColor", &C::DefaultColor, &C::SetDefaultColor, clWindow).WithIdents(&ColorIdents());
    P.Property("UseSkinSize", &C::UseSkinSize, &C::SetUseSkinSize, true);
    P.Property("ValueType", &C::ValueType, &C::SetValueType, vtInteger);
    P.Property("Decimal", &C::Decimal, &C::SetDecimal, 2);
    P.Property("MinValue", &C::MinValue, &C::SetMinValue, 0.0);
    P.Property("MaxValue", &C::MaxValue, &C::SetMaxValue, 0.0);
    P.Property("Value", &C::Value, &C::SetValue, 0.0);
    P.Property("Increment", &C::Increment, &C::SetIncrement, 1.0);
    P.Property("EditorEnabled", &C::EditorEnabled, &C::SetEditorEnabled, true);
    P.Property("MaxLength", &C::MaxLength, &C::SetMaxLength, 0);
    P.Property("OnChange", &C::OnChange);
    P.Property("OnEditKeyDown", &C::OnEditKeyDown);
    P.Property("OnEditKeyPress", &C::OnEditKeyPress);
    P.Property("OnEditKeyUp", &C::OnEditKeyUp);
    P.Property("OnEditEnter", &C::OnEditEnter);
    P.Property("OnEditExit", &C::OnEditExit);
    P.Property("OnUpButtonClick", &C::OnUpButtonClick);
    P.Property("OnDownButtonClick", &C::OnDownButtonClick);
}

void RegisterSkinSpinEditClasses() { RegisterClasses<TspSkinSpinEdit>(); }
