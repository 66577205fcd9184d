// The "EDIT" control driven headless: selection messages, keys injected as
// hardware input (typing, Shift selection, clipboard keys, undo), limits and
// styles, lines and wrapping, scrolling through external bars, and painting
// with the parent's colours.
#include "platform/user/controls/CommCtrl.h"
#include "tests/support/WindowTestSupport.h"

#include <string>
#include <vector>

using namespace wintest;

namespace {

// Exercises an edit control inside a real parent window and checks its text, selection, clipboard,
// scroll position and pixels. MakeEdit builds the form, installs a hook that plays the parent's
// role, creates the control, gives it the focus and zeroes the change count. After that Type, Key
// and Chord inject hardware input and pump it, while other tests send edit messages directly. Sel
// reads back the selection as byte offsets. ColorBrush has to be set before MakeEdit if the first
// paint is to use it.
class NativeCtlEditTest : public TWindowTest {
protected:
    HWND Parent = nullptr;
    // EN_CHANGE notifications that reached the parent since MakeEdit returned.
    int Changes = 0;
    // Brush handed to the edit when it asks for its colours, or null to leave the default. The
    // test that sets it also deletes it.
    HBRUSH ColorBrush = nullptr;

    // Creates the form and an edit at (10, 10) in it, ready for keyboard input. Parent and
    // State.Hook are replaced on each call, so a test works with one edit at a time.
    HWND MakeEdit(DWORD style, const char* text = "", int w = 200, int h = 24)
    {
        Parent = Top("Form", 10, 10, 400, 300, WS_POPUP | WS_VISIBLE);
        // Stands in for the parent's window procedure. Change notifications are only counted and
        // not marked as handled, so they continue on their normal way.
        State.Hook = [this](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
            if (m == WM_COMMAND && HIWORD(wp) == EN_CHANGE)
                ++Changes;
            if (m == WM_CTLCOLOREDIT && ColorBrush) {
                *handled = true;
                // For this message wParam is the edit's DC and the result is the background brush.
                // The transparent mode keeps text from painting its own background over it.
                SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
                return reinterpret_cast<LRESULT>(ColorBrush);
            }
            return 0;
        };
        HWND e = CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, Parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
        // Injected keys go to the focus window, so the form comes to the front and the edit takes
        // the focus before any typing.
        SetForegroundWindow(Parent);
        SetFocus(e);
        HeadlessProcessMessages();
        // Creation and the first pump may already have sent notifications, so counting starts
        // after them.
        Changes = 0;
        return e;
    }
    // Passes pointers because the packed return value has only 16 bits for each end.
    static std::pair<DWORD, DWORD> Sel(HWND e)
    {
        DWORD a = 0, b = 0;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // Presses vk while mod is held. The pump runs after mod was released, so the edit must see the
    // modifier as it was when the key was pressed, not as it is now.
    static void Chord(WORD mod, WORD vk)
    {
        HeadlessKeyDown(mod);
        HeadlessKeyPress(vk);
        HeadlessKeyUp(mod);
        HeadlessProcessMessages();
    }
    static void Key(WORD vk)
    {
        HeadlessKeyPress(vk);
        HeadlessProcessMessages();
    }
    // Text arrives as key presses and characters, so it passes the edit's limit, case and digit
    // rules as a user's typing would.
    static void Type(const std::string& s)
    {
        HeadlessTypeText(s);
        HeadlessProcessMessages();
    }
};

TEST_F(NativeCtlEditTest, SetSelClampsAndOrders)
{
    HWND e = MakeEdit(0, "hello world");
    // An end of -1 means the end of the text, which is 11 here, and anything larger is cut to 11.
    // A reversed pair such as 5, 3 is reported as 3, 5.
    struct {
        WPARAM start;
        LPARAM end;
        DWORD a, b;
    } cases[] = {
        {0, -1, 0, 11},
        {0x7FFFFFFF, -1, 11, 11},
        {3, 5, 3, 5},
        {5, 3, 3, 5},
        {2, 100, 2, 11},
        {static_cast<WPARAM>(-1), 0, 11, 11},  // drops the selection, keeps the caret
    };
    for (auto& c : cases) {
        SendMessage(e, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(Sel(e), std::make_pair(c.a, c.b)) << c.start << "," << c.end;
    }
    // The last case left the caret at 11. Null pointers are allowed, and the low word of the
    // result then holds the start.
    LRESULT packed = SendMessage(e, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(packed), 11);
    EXPECT_EQ(GetWindowTextString(e), "hello world");
}

TEST_F(NativeCtlEditTest, TypingNotifiesAndRespectsTheLimit)
{
    HWND e = MakeEdit(0);
    Type("abc");
    EXPECT_EQ(GetWindowTextString(e), "abc");
    // One notification for each character typed.
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{3}, DWORD{3}));
    Key(VK_BACK);
    EXPECT_EQ(GetWindowTextString(e), "ab");
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    // "ab" leaves room for two of the four characters, so "xy" goes in and "z" is dropped.
    Type("xyz");
    EXPECT_EQ(GetWindowTextString(e), "abxy");
    SetWindowText(e, "new");
    EXPECT_EQ(GetWindowTextString(e), "new");
    // Setting the whole text discards the undo record of the typing before it.
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
}

TEST_F(NativeCtlEditTest, TheLimitCountsCharactersNotBytes)
{
    HWND e = MakeEdit(0);
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    Type("ñandú");  // five characters, seven bytes
    // A limit of five bytes would have stopped after "ñand", which already takes 2 + 1 + 1 + 1
    // bytes.
    EXPECT_EQ(GetWindowTextString(e), "ñandú");
    Type("x");
    EXPECT_EQ(GetWindowTextString(e), "ñandú");
    // A long paste keeps as many characters as the limit leaves room for.
    SetWindowText(e, "");
    SendMessage(e, EM_LIMITTEXT, 255, 0);
    std::string pasted;
    // Alternates characters of one and two bytes, so that a count in bytes and a count in
    // characters part quickly.
    for (int i = 0; i < 10000; ++i)
        pasted += i % 2 ? "é" : "a";
    ClipboardSetText(pasted);
    SendMessage(e, WM_PASTE, 0, 0);
    const std::string kept = GetWindowTextString(e);
    // A pair "aé" takes 3 bytes. 255 / 2 = 127 pairs give 381 bytes, and one more "a" makes 382
    // bytes for 255 characters. The cut must not fall inside an "é".
    EXPECT_EQ(kept, pasted.substr(0, 255 / 2 * 3 + 1));  // 128 "a" and 127 "é"
}

TEST_F(NativeCtlEditTest, AReplacedSelectionFreesItsCharactersForTheLimit)
{
    HWND e = MakeEdit(0);
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    Type("\xC3\xBC\xC3\xA4\xE2\x82\xAC\xC3\xB6\xC3\x9F");  // five two- and three-byte characters
    // The limit of four characters drops the fifth, although the four kept ones take nine bytes.
    EXPECT_EQ(GetWindowTextString(e), "\xC3\xBC\xC3\xA4\xE2\x82\xAC\xC3\xB6");
    SetWindowText(e, "ab");
    SendMessage(e, EM_SETSEL, 0, 1);  // replacing "a" leaves room for three
    // The first character replaces the selected "a", the next two go in before "b", and the fourth
    // exceeds the limit.
    Type("\xC3\xBC\xC3\xA4\xC3\xB6\xC3\x9F");
    // The literal is split because "b" would otherwise be read as one more digit of the hex
    // escape.
    EXPECT_EQ(GetWindowTextString(e), "\xC3\xBC\xC3\xA4\xC3\xB6" "b");
}

TEST_F(NativeCtlEditTest, KeyboardEditingTable)
{
    // One input step. Kind decides which field is read: Str for Text, Vk for the three key kinds.
    struct TStep {
        enum { Text, Press, Shift, Ctrl } Kind;
        WORD Vk;
        const char* Str;
    };
    // Steps, then the expected text and clipboard. In the copy case Left puts the caret between
    // "c" and "d", Shift+Left selects "c", and two pastes at the end turn "ab cd" into "ab cdcc".
    // A second Ctrl+Z reverses the first, so undo holds one step and doubles as redo. Ctrl+Left
    // goes to offset 4, the start of "two", where Delete takes the "t".
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        const char* Text;
        const char* Clip;
    } cases[] = {
        {"cut all", {{TStep::Text, 0, "hello"}, {TStep::Shift, VK_HOME, nullptr}, {TStep::Ctrl, 'X', nullptr}}, "", "hello"},
        {"copy word, paste twice",
         {{TStep::Text, 0, "ab cd"}, {TStep::Press, VK_LEFT, nullptr}, {TStep::Shift, VK_LEFT, nullptr},
          {TStep::Ctrl, 'C', nullptr}, {TStep::Press, VK_END, nullptr}, {TStep::Ctrl, 'V', nullptr},
          {TStep::Ctrl, 'V', nullptr}},
         "ab cdcc",
         "c"},
        {"shift+del cuts, shift+ins pastes",
         {{TStep::Text, 0, "xyz"}, {TStep::Shift, VK_LEFT, nullptr}, {TStep::Shift, VK_DELETE, nullptr},
          {TStep::Press, VK_HOME, nullptr}, {TStep::Shift, VK_INSERT, nullptr}},
         "zxy",
         "z"},
        {"ctrl+ins copies", {{TStep::Text, 0, "q"}, {TStep::Ctrl, 'A', nullptr}, {TStep::Ctrl, VK_INSERT, nullptr}}, "q", "q"},
        {"undo groups typing", {{TStep::Text, 0, "abc"}, {TStep::Ctrl, 'Z', nullptr}}, "", ""},
        {"undo twice redoes", {{TStep::Text, 0, "abc"}, {TStep::Ctrl, 'Z', nullptr}, {TStep::Ctrl, 'Z', nullptr}}, "abc", ""},
        {"undo a paste",
         {{TStep::Text, 0, "12"}, {TStep::Ctrl, 'A', nullptr}, {TStep::Ctrl, 'C', nullptr},
          {TStep::Press, VK_END, nullptr}, {TStep::Ctrl, 'V', nullptr}, {TStep::Ctrl, 'Z', nullptr}},
         "12",
         "12"},
        {"delete and ctrl+left",
         {{TStep::Text, 0, "one two"}, {TStep::Ctrl, VK_LEFT, nullptr}, {TStep::Press, VK_DELETE, nullptr}},
         "one wo",
         ""},
    };
    for (auto& c : cases) {
        HeadlessReset();
        // Emptied before every case, so an expected "" means that no step of this case copied
        // anything.
        ClipboardSetText("");
        HWND e = MakeEdit(0);
        for (auto& s : c.Steps) {
            switch (s.Kind) {
            case TStep::Text: Type(s.Str); break;
            case TStep::Press: Key(s.Vk); break;
            case TStep::Shift: Chord(VK_SHIFT, s.Vk); break;
            // Letters such as 'X' serve directly as key codes, since the virtual keys for A to Z
            // equal the capital letters.
            case TStep::Ctrl: Chord(VK_CONTROL, s.Vk); break;
            }
        }
        EXPECT_EQ(GetWindowTextString(e), c.Text) << c.Name;
        EXPECT_EQ(ClipboardGetText(), c.Clip) << c.Name;
    }
}

// A byte that starts no valid UTF-8 sequence (a name in another encoding:
// a run of 0x80-0xBF bytes that follow no lead byte) is drawn as a glyph of
// its own, so the caret steps over it, and Backspace and Delete take it,
// alone, as they do a whole valid sequence.
TEST_F(NativeCtlEditTest, AByteThatStartsNoCharacterIsACharacterOfItsOwn)
{
    // "a", three stray continuation bytes, "b".
    const std::string stray = "a\x8f\xa0\xaf" "b";
    // The expected selection is in bytes, and equal ends mean a bare caret at that offset.
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::pair<WORD, WORD>> Keys;  // (modifier or 0, key)
        std::string After;
        DWORD SelStart, SelEnd;
    };
    // The stray text has five bytes, so End is offset 5 and two Lefts pass "b" and one stray byte
    // to reach 3. In the text with a valid pair first, two Lefts from 4 reach 2 and Backspace then
    // takes both bytes of the pair. In the lead byte case the last three bytes form one valid
    // character, so a single Backspace removes all three and leaves the first byte.
    const std::vector<TCase> cases = {
        {"Left steps back one stray byte", stray, {{0, VK_END}, {0, VK_LEFT}, {0, VK_LEFT}}, stray, 3, 3},
        {"Left over the whole run", stray, {{0, VK_END}, {0, VK_LEFT}, {0, VK_LEFT}, {0, VK_LEFT}, {0, VK_LEFT}},
         stray, 1, 1},
        {"Right steps over one stray byte", stray, {{0, VK_HOME}, {0, VK_RIGHT}, {0, VK_RIGHT}}, stray, 2, 2},
        {"Backspace deletes one stray byte", stray, {{0, VK_END}, {0, VK_BACK}, {0, VK_BACK}},
         "a\x8f\xa0", 3, 3},
        {"Delete deletes one stray byte", stray, {{0, VK_HOME}, {0, VK_RIGHT}, {0, VK_DELETE}},
         "a\xa0\xaf" "b", 1, 1},
        {"Shift+Right selects one stray byte at a time", stray,
         {{0, VK_HOME}, {VK_SHIFT, VK_RIGHT}, {VK_SHIFT, VK_RIGHT}, {VK_SHIFT, VK_RIGHT}}, stray, 0, 3},
        {"Shift+Left selects one stray byte at a time", stray,
         {{0, VK_END}, {VK_SHIFT, VK_LEFT}, {VK_SHIFT, VK_LEFT}, {VK_SHIFT, VK_LEFT}}, stray, 2, 5},
        {"a selection of stray bytes deleted", stray,
         {{0, VK_HOME}, {0, VK_RIGHT}, {VK_SHIFT, VK_RIGHT}, {VK_SHIFT, VK_RIGHT}, {0, VK_BACK}}, "a\xaf" "b", 1, 1},
        {"a run after a valid sequence", "\xc3\xa9\x80\x80",
         {{0, VK_END}, {0, VK_LEFT}, {0, VK_LEFT}}, "\xc3\xa9\x80\x80", 2, 2},
        {"the valid sequence stays whole", "\xc3\xa9\x80\x80",
         {{0, VK_END}, {0, VK_LEFT}, {0, VK_LEFT}, {0, VK_BACK}}, "\x80\x80", 0, 0},
        {"a lead byte before a valid sequence", "\xe9\xe8\xa0\xa1",
         {{0, VK_END}, {0, VK_BACK}}, "\xe9", 1, 1},
        {"a Latin-1 lead byte alone", "\xe9t\xe8", {{0, VK_END}, {0, VK_BACK}, {0, VK_BACK}}, "\xe9", 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        HeadlessReset();
        HWND e = MakeEdit(0);
        // The bytes are set as text instead of typed, so the case tests movement and deletion over
        // them and not how they are entered.
        SetWindowText(e, c.Text.c_str());
        HeadlessProcessMessages();
        for (const auto& [mod, vk] : c.Keys) {
            if (mod)
                Chord(mod, vk);
            else
                Key(vk);
        }
        EXPECT_EQ(GetWindowTextString(e), c.After);
        EXPECT_EQ(Sel(e), std::make_pair(c.SelStart, c.SelEnd));
    }
}

// The caret stops where the drawing puts each glyph: every stray byte
// moves it by a glyph's width.
TEST_F(NativeCtlEditTest, TheCaretStopsAtEveryGlyphOfStrayBytes)
{
    HWND e = MakeEdit(0);
    const std::string text = "a\x8f\xa0\xaf" "b";
    SetWindowText(e, text.c_str());
    HeadlessProcessMessages();
    std::vector<int> xs;
    // Runs up to and including the length, because the caret can also stand after the last byte:
    // five bytes give six positions.
    for (std::size_t i = 0; i <= text.size(); ++i)
        xs.push_back(LOWORD(SendMessage(e, EM_POSFROMCHAR, i, 0)));
    // Strictly greater: two equal positions would mean a byte that the caret passes without
    // visibly moving.
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_GT(xs[i], xs[i - 1]) << "at byte " << i;
}

TEST_F(NativeCtlEditTest, StylesShapeWhatIsStored)
{
    // The style is given at creation, Typed goes in as key input, and Text is what must be stored.
    // CopyAllowed is false only for the password style, whose text can be read back but not
    // copied.
    struct {
        DWORD Style;
        const char* Typed;
        const char* Text;
        bool CopyAllowed;
    } cases[] = {
        {ES_UPPERCASE, "abC1", "ABC1", true},
        {ES_LOWERCASE, "AbC", "abc", true},
        {ES_NUMBER, "1a2", "12", true},
        {ES_READONLY, "abc", "", true},
        {ES_PASSWORD, "pw", "pw", false},
    };
    for (auto& c : cases) {
        HeadlessReset();
        // A known text that stays in place when WM_COPY does nothing, which makes a refused copy
        // visible.
        ClipboardSetText("before");
        HWND e = MakeEdit(c.Style);
        Type(c.Typed);
        EXPECT_EQ(GetWindowTextString(e), c.Text) << c.Typed;
        SendMessage(e, EM_SETSEL, 0, -1);
        SendMessage(e, WM_COPY, 0, 0);
        // The read-only case stores nothing, so there is no selection to copy and the clipboard is
        // not checked.
        if (*c.Text) {
            EXPECT_EQ(ClipboardGetText(), c.CopyAllowed ? c.Text : "before") << c.Typed;
        }
    }
}

TEST_F(NativeCtlEditTest, SingleLineDropsLineBreaks)
{
    HWND e = MakeEdit(0, "first\r\nsecond");
    // A single-line edit keeps only what comes before the first line break.
    EXPECT_EQ(GetWindowTextString(e), "first");
    ClipboardSetText("x\ny");
    SendMessage(e, WM_PASTE, 0, 0);
    // The paste is cut at its break too. Only "x" goes in, at the caret, which is still at the
    // start.
    EXPECT_EQ(GetWindowTextString(e), "xfirst");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(NativeCtlEditTest, MultiLineLinesAndIndexes)
{
    // ES_AUTOHSCROLL turns wrapping off, so the line count comes from the breaks alone.
    HWND e = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, "one\r\ntwo\r\nthree", 200, 100);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
    // Offsets include both characters of a break: "one" plus its break is 5, and "two" plus its
    // break brings the next line to 10. A line number past the last gives -1.
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 6, 0), 1);
    // This message takes a character offset, not a line number. Offset 10 is in "three", hence 5.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 10, 0), 5);
    char buf[16] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof(buf);
    // The first WORD of the buffer tells the edit its size. The copied line has no terminating
    // zero, so the string is built from the returned length.
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 5);
    EXPECT_EQ(std::string(buf, 5), "three");
    // Enter makes a platform line break; Down moves to the next line.
    SendMessage(e, EM_SETSEL, 3, 3);
    Key(VK_RETURN);
    EXPECT_EQ(GetWindowTextString(e), "one\r\n\r\ntwo\r\nthree");
    Key(VK_DOWN);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
}

TEST_F(NativeCtlEditTest, WordWrapAndExternalScrolling)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    // Without ES_AUTOHSCROLL the edit wraps at its width of 120, so the text needs many lines
    // although it contains no break.
    HWND e = MakeEdit(ES_MULTILINE, text.c_str(), 120, 60);
    LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 8);
    // No line is wider than the edit.
    for (LRESULT i = 0; i < lines; ++i) {
        LRESULT start = SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        ASSERT_GE(start, 0);
        // A wrapped line must begin with a word: the space at a break stays at the end of the line
        // before.
        EXPECT_NE(text[static_cast<std::size_t>(start)], ' ') << i;
    }
    SCROLLINFO si;
    // The mask tells GetScrollInfo which fields to fill, so it is set before the call.
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    // The bar counts lines, not pixels, and its maximum is inclusive.
    EXPECT_EQ(si.nMax, lines - 1);
    EXPECT_GT(si.nPage, 0u);
    EXPECT_EQ(si.nPos, 0);
    // The low word is the scroll code and the high word the line to bring to the top. One line
    // down from there makes 4.
    SendMessage(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 3);
    SendMessage(e, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    SendMessage(e, WM_VSCROLL, SB_BOTTOM, 0);
    // The bottom is the position where the last page is just full, so the first visible line is
    // the line count less one page.
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), static_cast<LRESULT>(lines - si.nPage));
    // The caret scrolls into view.
    SendMessage(e, EM_SETSEL, 0, 0);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(NativeCtlEditTest, MouseSelectsAndShiftClickExtends)
{
    HWND e = MakeEdit(0, "abcdefghij", 200, 24);
    // Positions are asked from the edit, so the test does not depend on the font's widths.
    LRESULT p2 = SendMessage(e, EM_POSFROMCHAR, 2, 0);
    LRESULT p7 = SendMessage(e, EM_POSFROMCHAR, 7, 0);
    // One pixel into the glyph is still its left part, so the click lands before the character and
    // not after it.
    POINT a{GET_X_LPARAM(p2) + 1, 5}, b{GET_X_LPARAM(p7) + 1, 5};
    // Injected mouse positions are screen coordinates, while the edit reports client ones.
    ClientToScreen(e, &a);
    ClientToScreen(e, &b);
    HeadlessMouseMove(a.x, a.y);
    HeadlessMouseDown();
    HeadlessMouseMove(b.x, b.y);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{2}, DWORD{7}));
    // Shift+click away from the last click (not a double click) extends.
    SendMessage(e, EM_SETSEL, 9, 9);
    LRESULT p5 = SendMessage(e, EM_POSFROMCHAR, 5, 0);
    POINT c{GET_X_LPARAM(p5), 5};
    ClientToScreen(e, &c);
    // Shift is held around the whole click. The caret at 9 acts as the anchor and the click at 5
    // becomes the other end, reported in order as 5, 9.
    HeadlessKeyDown(VK_SHIFT);
    HeadlessClick(c.x, c.y);
    HeadlessKeyUp(VK_SHIFT);
    HeadlessProcessMessages();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{5}, DWORD{9}));
    // A double click selects the word.
    HeadlessClick(c.x, c.y);
    // The Shift+click was at the same point, so this one click completes a double click. The text
    // has no space, so the word is all ten characters.
    HeadlessProcessMessages();
    EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{10}));
}

TEST_F(NativeCtlEditTest, MarginsAndFormatRect)
{
    HWND e = MakeEdit(0, "abc", 200, 24);
    LRESULT before = SendMessage(e, EM_POSFROMCHAR, 0, 0);
    // The low word is the left margin and the high word the right one. The text start must move
    // right by exactly the new left margin.
    SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(6, 4));
    EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELONG(6, 4));
    EXPECT_EQ(GET_X_LPARAM(SendMessage(e, EM_POSFROMCHAR, 0, 0)), GET_X_LPARAM(before) + 6);
    RECT r{20, 3, 150, 20};
    SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    RECT got{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got, r);
    LRESULT p = SendMessage(e, EM_POSFROMCHAR, 0, 0);
    // Once a rectangle is set, text starts at its corner: the left margin of 6 is not added to the
    // 20.
    EXPECT_EQ(GET_X_LPARAM(p), 20);
    EXPECT_EQ(GET_Y_LPARAM(p), 3);
}

// A one-line text longer than its area shows its end (the caret's place);
// once the area (set by its owner after a resize, or by the resize itself)
// holds it all, it shows whole from its start, and narrowed again its end.
TEST_F(NativeCtlEditTest, AOneLineTextShowsWholeWhenItsAreaGrowsToHoldIt)
{
    const std::string path = "/home/somebody/Videos/Tarnello/Converted/Output";
    HWND e = MakeEdit(0, path.c_str(), 120, 24);
    const int last = static_cast<int>(path.size()) - 1;
    // Read as a signed value, because characters scrolled out on the left have negative positions.
    auto x = [e](int i) { return GET_X_LPARAM(SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0)); };
    SendMessage(e, EM_SETSEL, path.size(), path.size());
    // The caret at the end has pushed the start out of view. Without this the steps below would
    // prove nothing.
    ASSERT_LT(x(0), 0);
    // The steps build on one another: each widening starts from a narrow, scrolled edit and each
    // narrowing from one that shows the whole text.
    struct {
        bool ByRect;  // the area set by EM_SETRECTNP, else by resizing the window
        int Width;
        bool Whole;
    } steps[] = {{true, 390, true}, {true, 110, false}, {false, 390, true}, {false, 120, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.Width) + (s.ByRect ? " by area" : " by size"));
        if (s.ByRect) {
            RECT r{0, 0, s.Width, 20};
            SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
        } else {
            // A null rectangle drops the area set before, so that the area follows the window's
            // size again.
            SendMessage(e, EM_SETRECTNP, 0, 0);
            SetWindowPos(e, nullptr, 0, 0, s.Width, 24, SWP_NOMOVE | SWP_NOZORDER);
        }
        HeadlessProcessMessages();
        if (s.Whole) {
            EXPECT_GE(x(0), 0);
            // Allows a small inset at the left but no remaining scroll.
            EXPECT_LT(x(0), 8);
        } else {
            EXPECT_LT(x(0), 0);
            // When narrow, the start is out of view and the last character lies inside the area.
            EXPECT_GT(x(last), 0);
            EXPECT_LT(x(last), s.Width);
        }
    }
}

// Paints the edit into a memory DC of the parent's colour and reports whether
// its middle pixels kept that colour.
TEST_F(NativeCtlEditTest, PaintsIntoAGivenDCWithTheParentsBrush)
{
    // A solid brush must cover the blue already in the DC. A hollow brush paints nothing, so the
    // blue must remain.
    struct {
        bool Hollow;
        COLORREF Expect;
    } cases[] = {{false, RGB(200, 0, 0)}, {true, RGB(0, 0, 255)}};
    for (auto& c : cases) {
        HeadlessReset();
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        // Set before MakeEdit, whose pump already paints the edit. The stock brush is not deleted,
        // only red is.
        ColorBrush = c.Hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : red;
        HWND e = MakeEdit(0, "", 60, 20);
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, 60, 20);
        HGDIOBJ old = SelectObject(mem, bmp);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        RECT all{0, 0, 60, 20};
        // Fills the bitmap with a colour the edit does not use, so an untouched pixel can be told
        // from a painted one.
        FillRect(mem, &all, blue);
        // A DC in wParam makes the edit paint into it instead of the screen. The edit is empty, so
        // the pixel checked shows background only.
        SendMessage(e, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
        EXPECT_EQ(GetPixel(mem, 40, 10), c.Expect) << c.Hollow;
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteObject(blue);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        // Cleared before red is deleted, so the hook cannot hand out a brush that no longer
        // exists.
        ColorBrush = nullptr;
        DeleteObject(red);
    }
}

TEST_F(NativeCtlEditTest, BadArgumentsAreHarmless)
{
    HWND e = MakeEdit(ES_MULTILINE, "ab");
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 5, 0), 0);
    SendMessage(e, EM_SETRECTNP, 0, 0);
    SendMessage(e, EM_REPLACESEL, 0, 0);
    SendMessage(e, EM_GETSEL, 0, 0);
    // A position past the end of the text gives -1.
    EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 1000, 0), -1);
    SendMessage(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0xFFFF), 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SCROLLINFO si;
    // 9 names no scroll bar, and a null window has none, so both calls fail.
    EXPECT_FALSE(GetScrollInfo(e, 9, &si));
    EXPECT_FALSE(GetScrollInfo(nullptr, SB_VERT, &si));
    // None of the calls above may have changed the text, including the replace with a null string,
    // which had no selection to remove.
    EXPECT_EQ(GetWindowTextString(e), "ab");
}

} // namespace
