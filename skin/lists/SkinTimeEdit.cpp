/*
 * Keeps a time of day as masked text and reads it back by fixed character positions: hours at 0,
 * minutes at 3, seconds at 6, milliseconds at 9. The text is the only store, so each getter parses
 * it with PartOf and the setters write it anew. Typed keys and pastes go through WndProc, which
 * refuses what IsValidText rejects. The wheel and the optional up-down buttons go through
 * StepField, which decodes the text, changes the field at the caret and encodes it again. Event
 * handlers may free the control on the way, so these paths hold a TLifeWatch.
 */
#include "skin/lists/SkinTimeEdit.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Desktop.h"
#include "platform/user/Messages.h"

#include <cstdio>

namespace {

const char* const kMaskHM = "!90:00;1; ";
const char* const kMaskHMS = "!90:00:00;1; ";
const char* const kMaskHMSZ = "!90:00:00.000;1; ";

// The number at Pos (0-based), Len characters, blanks read as 0; false when
// another character is there.
bool PartOf(const std::string& Text, std::size_t Pos, std::size_t Len, int& Out)
{
    // Characters past the end of the text count as blanks too. A blank still takes up its decimal
    // place: " 7" gives 7, "7 " gives 70 and an empty text gives 0.
    Out = 0;
    for (std::size_t i = Pos; i < Pos + Len; ++i) {
        const char c = i < Text.size() ? Text[i] : ' ';
        if (c == ' ')
            Out *= 10;
        else if (c >= '0' && c <= '9')
            Out = Out * 10 + (c - '0');
        else
            return false;
    }
    return true;
}

bool ValidTime(int H, int M, int S, int Ms)
{
    // Hour 24 is accepted only as the exact end of the day, so 24:00:00.000 passes and 24:00:01
    // does not.
    if (H == 24 && M == 0 && S == 0 && Ms == 0)
        return true;
    return H >= 0 && H <= 23 && M >= 0 && M <= 59 && S >= 0 && S <= 59 && Ms >= 0 && Ms <= 999;
}

// Accepts the fixed separators as well as the TimeSeparator setting, because the constructor
// writes the latter while Formatted writes ':' and '.'.
bool IsSeparator(char C) { return C == ':' || C == '.' || C == TimeSeparator; }

}  // namespace

TspSkinTimeEdit::TspSkinTimeEdit(TComponent* AOwner) : TspSkinMaskEdit(AOwner)
{
    SetEditMask(kMaskHMS);
    SetText(std::string("00") + TimeSeparator + "00" + TimeSeparator + "00");
}

TspSkinTimeEdit::~TspSkinTimeEdit() = default;

// Writes each field with leading zeros to its fixed width, which keeps the positions that PartOf
// reads: 7, 5, 9 becomes "07:05:09".
std::string TspSkinTimeEdit::Formatted(int H, int M, int S, int Ms) const
{
    char buf[64];
    if (FShowMSec)
        std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d.%3.3d", H, M, S, Ms);
    else if (FShowSec)
        std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d", H, M, S);
    else
        std::snprintf(buf, sizeof buf, "%2.2d:%2.2d", H, M);
    return buf;
}

// ---- the time as text -------------------------------------------------------------

void TspSkinTimeEdit::SetTime(const std::string& Value)
{
    int h = 0, m = 0, s = 0, ms = 0;
    // Only the characters at the field positions are looked at, not the separators, so "12.30"
    // reads like "12:30". Fields that are not shown are skipped and stay 0; a stray character in a
    // shown field turns the whole time into zeros.
    const bool ok = PartOf(Value, 0, 2, h) && PartOf(Value, 3, 2, m) && (!FShowSec || PartOf(Value, 6, 2, s)) &&
                    (!FShowMSec || PartOf(Value, 9, 3, ms));
    SetText(ok ? Formatted(h, m, s, ms) : Formatted(0, 0, 0, 0));
}

// Answers 0 when a shown field cannot be read, so a caller cannot tell that from midnight. Hidden
// fields count as 0. For example 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
int TspSkinTimeEdit::Milliseconds()
{
    const std::string t = Text();
    int h = 0, m = 0, s = 0, ms = 0;
    if (!PartOf(t, 0, 2, h) || !PartOf(t, 3, 2, m))
        return 0;
    if (FShowSec && !PartOf(t, 6, 2, s))
        return 0;
    if (FShowMSec && !PartOf(t, 9, 3, ms))
        return 0;
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

void TspSkinTimeEdit::SetMilliseconds(int Value)
{
    // Two hour digits: a negative value or one of 100 hours or more has no text.
    constexpr int kLimit = 100 * 3600000;
    char buf[64];
    // The limit is 360000000, which fits an int. A value outside it is written as zero time.
    // Within it, 3723004 splits into 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4
    // milliseconds.
    if (Value < 0 || Value >= kLimit)
        std::snprintf(buf, sizeof buf, "00:00:00.000");
    else
        std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d.%3.3d", Value / 3600000, Value / 60000 % 60,
                      Value / 1000 % 60, Value % 1000);
    SetText(buf);
}

void TspSkinTimeEdit::DecodeTime(WORD& Hour, WORD& Min, WORD& Sec, WORD& MSec)
{
    const std::string t = Text();
    int h = 0, m = 0, s = 0, ms = 0;
    // PartOf leaves the digits read so far when it fails ("1x" leaves 1), so each field that
    // cannot be read is reset to 0 by itself and the others are kept.
    if (!PartOf(t, 0, 2, h))
        h = 0;
    if (!PartOf(t, 3, 2, m))
        m = 0;
    if (!FShowSec || !PartOf(t, 6, 2, s))
        s = 0;
    if (!FShowMSec || !PartOf(t, 9, 3, ms))
        ms = 0;
    // Clamping makes every result fit its field: 75 minutes come out as 59. StepField relies on
    // this when it compares with its maxima.
    Hour = static_cast<WORD>(std::min(h, 23));
    Min = static_cast<WORD>(std::min(m, 59));
    Sec = static_cast<WORD>(std::min(s, 59));
    MSec = static_cast<WORD>(std::min(ms, 999));
}

void TspSkinTimeEdit::EncodeTime(WORD Hour, WORD Min, WORD Sec, WORD MSec)
{
    // An invalid time is dropped without a sign to the caller, and the old text stays.
    if (ValidTime(Hour, Min, Sec, MSec))
        SetText(Formatted(Hour, Min, Sec, MSec));
}

// The common test for typed keys and pastes. Blanks pass because PartOf reads them as zeros, so a
// half-filled time is valid as long as its numbers are in range.
bool TspSkinTimeEdit::IsValidText(const std::string& T) const
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (!PartOf(T, 0, 2, h) || !PartOf(T, 3, 2, m))
        return false;
    if (FShowSec && !PartOf(T, 6, 2, s))
        return false;
    if (FShowMSec && !PartOf(T, 9, 3, ms))
        return false;
    return ValidTime(h, m, s, ms);
}

// ---- switches --------------------------------------------------------------------

void TspSkinTimeEdit::SetShowSec(bool Value)
{
    if (FShowSec == Value)
        return;
    FShowSec = Value;
    if (!Value) {
        SetEditMask(kMaskHM);
        SetText("00:00");
    } else if (FShowMSec) {
        SetEditMask(kMaskHMSZ);
        SetText("00:00:00.000");
    } else {
        SetEditMask(kMaskHMS);
        SetText("00:00:00");
    }
}

void TspSkinTimeEdit::SetShowMSec(bool Value)
{
    if (FShowMSec == Value)
        return;
    FShowMSec = Value;
    SetEditMask(Value ? kMaskHMSZ : kMaskHMS);
    SetText(Value ? "00:00:00.000" : "00:00:00");
}

void TspSkinTimeEdit::SetShowUpDown(bool Value)
{
    if (Value == ShowUpDown())
        return;
    if (Value) {
        // The up-down becomes a child window of the edit, so the edit has to accept controls while
        // it exists; the flag is taken back once it is deleted.
        ControlStyle().Include(csAcceptsControls);
        FUpDown = new TspSkinIntUpDown(this);
        FUpDown->SetParent(this);
        FUpDown->SetOrientation(udVertical);
        FUpDown->SetUseSkinSize(false);
        FUpDown->SetSkinDataName("resizetoolbutton");
        FUpDown->SetSkinData(SkinData());
        // The click and the change events of each direction share one handler, so both kinds move
        // the time by one step.
        FUpDown->OnUpButtonClick = MakeEvent(this, &TspSkinTimeEdit::StepUp);
        FUpDown->OnUpChange = MakeEvent(this, &TspSkinTimeEdit::StepUp);
        FUpDown->OnDownButtonClick = MakeEvent(this, &TspSkinTimeEdit::StepDown);
        FUpDown->OnDownChange = MakeEvent(this, &TspSkinTimeEdit::StepDown);
        PlaceUpDown();
    } else {
        FUpDown->SetVisible(false);
        delete FUpDown;
        FUpDown = nullptr;
        ControlStyle().Exclude(csAcceptsControls);
    }
}

void TspSkinTimeEdit::PlaceUpDown()
{
    if (!FUpDown)
        return;
    // The up-down is a square as high as the client area at its right edge: a client area of 80 x
    // 20 puts it at 60, 0 with size 20 x 20.
    const int ch = ClientHeight();
    FUpDown->SetBounds(ClientWidth() - ch, 0, ch, ch);
}

void TspSkinTimeEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TspSkinMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    PlaceUpDown();
}

void TspSkinTimeEdit::ChangeSkinData()
{
    TspSkinMaskEdit::ChangeSkinData();
    if (FUpDown) {
        // The up-down has its own skin reference, which must follow the edit's; it is placed again
        // because the new skin may change the client area.
        FUpDown->SetSkinData(SkinData());
        PlaceUpDown();
    }
}

void TspSkinTimeEdit::ValidateEdit()
{
    // An incomplete time raises nothing on leaving the field.
    try {
        TspSkinMaskEdit::ValidateEdit();
    } catch (const EDBEditError&) {
    }
}

// ---- typing and stepping ------------------------------------------------------------

void TspSkinTimeEdit::CheckKey(TObject*, char& Key)
{
    // Setting Key to 0 refuses the key. Return and Backspace pass unchecked, so deleting is never
    // blocked by the state of the text.
    if (Key == VK_RETURN || Key == VK_BACK)
        return;
    // A typed digit is tried as replacing one character, so a longer selection is cut to one to
    // match.
    if (SelLength() > 1)
        SetSelLength(1);
    std::string t = EditText();
    if (Key >= '0' && Key <= '9') {
        // The digit lands where the mask puts it: past a literal at the caret.
        std::size_t p = static_cast<std::size_t>(std::max(0, SelStart()));
        // With "12:30:00" and the caret at 2, a 7 skips the ':' and lands at 3, giving "12:70:00",
        // which is refused below.
        while (p < t.size() && IsSeparator(t[p]))
            ++p;
        if (p < t.size())
            t[p] = Key;
    }
    // Any other key leaves the trial text as it was, so it passes here whenever the present text
    // is valid.
    if (!IsValidText(t))
        Key = 0;
}

void TspSkinTimeEdit::StepField(bool Up)
{
    // OnEnter, as the edit takes the focus, and OnChange, as the new time is
    // written, may free the edit.
    const TLifeWatch watch(this);
    if (!Focused() && CanFocus())
        SetFocus();
    if (watch.Gone())
        return;
    // The caret is kept because it picks the field and is put back after the text is rewritten, so
    // repeated steps stay on the same field.
    const int caret = SelStart();
    WORD h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(h, m, s, ms);
    const std::string t = Text();
    int field = 0;
    // The field number is the count of separators left of the caret. In "12:30:45" a caret at 2
    // gives 0, the hours, and a caret at 3 gives 1, the minutes.
    for (int i = 0; i < caret && i < static_cast<int>(t.size()); ++i)
        field += IsSeparator(t[static_cast<std::size_t>(i)]) ? 1 : 0;
    WORD* parts[] = {&h, &m, &s, &ms};
    const int maxima[] = {23, 59, 59, 999};
    if (field > 3 || (field == 2 && !FShowSec) || (field == 3 && !FShowMSec))
        return;
    WORD& v = *parts[field];
    // A field wraps within its own range and carries nothing over: one step up from 12:59 gives
    // 12:00, one step down from 00:30 on the hours gives 23:30.
    if (Up)
        v = v >= maxima[field] ? 0 : static_cast<WORD>(v + 1);
    else
        v = v == 0 ? static_cast<WORD>(maxima[field]) : static_cast<WORD>(v - 1);
    EncodeTime(h, m, s, ms);
    if (!watch.Gone())
        SetSelStart(caret);
}

void TspSkinTimeEdit::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_CHAR:
        // The key check is the edit's own key handler: an OnKeyPress
        // handler assigned to it takes its place.
        if (!OnKeyPress) {
            char key = static_cast<char>(Message.WParam);
            CheckKey(this, key);
            if (key == 0) {
                // A refused key ends here and does not reach the mask edit.
                Message.Result = 0;
                return;
            }
        }
        break;
    case WM_MOUSEWHEEL:
        StepField(WheelAway(Message.WParam));
        Message.Result = 0;
        return;
    case WM_PASTE: {
        // A paste that would leave an invalid time is refused.
        const std::string before = EditText();
        const int start = SelStart(), len = SelLength();
        // The base class pastes first, since only the text after masking can be judged; the text
        // and selection saved above then serve to undo it.
        TspSkinMaskEdit::WndProc(Message);
        if (watch.Gone())
            return;
        if (!IsValidText(EditText())) {
            SetEditText(before);
            SetSelStart(start);
            SetSelLength(len);
            MessageBeep(0);
        }
        return;
    }
    default:
        break;
    }
    TspSkinMaskEdit::WndProc(Message);
}

// ---- descriptions ----------------------------------------------------------------

void TspSkinTimeEdit::DeclarePublished(TPublisher<TspSkinTimeEdit>& P)
{
    using C = TspSkinTimeEdit;
    // The default repeats the mask set in the constructor; the two have to change together.
    P.Property("EditMask", &C::EditMask, &C::SetEditMask, std::string(kMaskHMS));
    P.Property("ShowUpDown", &C::ShowUpDown, &C::SetShowUpDown, false);
}

void RegisterSkinTimeEditClasses() { RegisterClasses<TspSkinTimeEdit>(); }
