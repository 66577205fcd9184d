// The skinned edits: geometry and height rules, the frame and button looks,
// dialog keys, read-only refusal, the numeric filter, the context menu, the
// text limit and stored descriptions.
#include "ListsTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gdi/Text.h"
#include "platform/user/Desktop.h"
#include "platform/user/Messages.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"
#include "skin/lists/SkinEdits.h"

#include <string>
#include <vector>

using namespace liststest;

namespace {

// Fixture for the edit tests. The helpers keep the expected sizes apart from the control under
// test: one creates an edit, the other measures the font by itself, so a test can work out the
// height an edit ought to have instead of writing down pixels that depend on the installed fonts.
class SkinEditsTest : public ListsTest {
protected:
    // The height of 20 passed to Make is only a request; the tests read Height() back, because an
    // unaligned edit sets its own height. Messages are processed before returning so that the
    // geometry is settled when a test starts measuring.
    TspSkinEdit* Edit(int w = 120, bool button = false)
    {
        auto* e = Make<TspSkinEdit>(10, 10, w, 20);
        e->SetButtonMode(button);
        HeadlessProcessMessages();
        return e;
    }
    // Takes tmHeight, the ascent plus descent without external leading, from the font's own
    // handle. The edit's geometry code is not asked, so a mistake there cannot cancel itself out.
    static int TextHeight(TFont* f)
    {
        TEXTMETRIC tm{};
        GetFontTextMetrics(f->Handle(), tm);
        return tm.tmHeight;
    }
};

// The expected rectangles follow from the width and the actual height: a frame of 2 pixels on each
// side of the text and, in button mode, a square button flush with the right edge. Three widths
// and both modes show that nothing depends on one particular size.
TEST_F(SkinEditsTest, DefaultLookGeometryAtSeveralWidths)
{
    for (int w : {60, 120, 300}) {
        for (bool button : {false, true}) {
            auto* e = Edit(w, button);
            const int h = e->Height();
            // A font 16 pixels high would give an edit of 22.
            EXPECT_EQ(h, TextHeight(e->Font()) + 6) << w;
            if (button) {
                // With w = 120 and h = 22 the button spans 98 to 120 and the text 2 to 96, so the
                // 2-pixel margin is kept between text and button too.
                EXPECT_EQ(e->FButtonRect, TRect(w - h, 0, w, h)) << w;
                EXPECT_EQ(e->FEditRect, TRect(2, 2, w - h - 2, h - 2)) << w;
            } else {
                // Without a button the rectangle has to be empty, not merely unused, and the text
                // gets the width back: 2 to 118 for w = 120.
                EXPECT_EQ(e->FButtonRect, TRect()) << w;
                EXPECT_EQ(e->FEditRect, TRect(2, 2, w - 2, h - 2)) << w;
            }
            // The native edit's client area is the same rectangle.
            EXPECT_EQ(e->ClientWidth(), e->FEditRect.right - e->FEditRect.left) << w;
            EXPECT_EQ(e->ClientHeight(), e->FEditRect.bottom - e->FEditRect.top) << w;
            // Each round puts its edit at the same position, so the previous one goes before the
            // next is made.
            e->Free();
        }
    }
}

// A skinned edit takes its height from the piece's picture and stretches only sideways. The
// expected rectangles are therefore the piece's own, with the width difference added to whatever
// belongs to the right-hand part.
TEST_F(SkinEditsTest, SkinnedGeometryFollowsThePiece)
{
    auto* skin = LoadSkinNew();
    for (const char* name : {"edit", "buttonedit"}) {
        int index = -1;
        auto* piece = FindPieceOf<TspDataSkinEditControl>(skin, name, index);
        // The piece is dereferenced right below, so a missing one has to end the test here.
        ASSERT_TRUE(piece) << name;
        const int sw = piece->SkinRect.right - piece->SkinRect.left;
        const int sh = piece->SkinRect.bottom - piece->SkinRect.top;
        for (int w : {60, 120, 300}) {
            auto* e = Edit(w, std::string(name) == "buttonedit");
            // The name goes in before the data, so that the piece is already the intended one when
            // the skin arrives.
            e->SetSkinDataName(name);
            e->SetSkinData(skin);
            HeadlessProcessMessages();
            EXPECT_EQ(e->Height(), sh) << name << w;
            // The difference can be negative. With a picture 100 wide, an edit of 120 gives 20 and
            // one of 60 gives -40; a text area ending at 95 in the picture then ends at 115 or at
            // 55. Left, top and bottom stay as the piece has them.
            const int dw = w - sw;
            EXPECT_EQ(e->FEditRect, TRect(piece->ClRect.left, piece->ClRect.top, piece->ClRect.right + dw,
                                          piece->ClRect.bottom))
                << name << w;
            if (e->ButtonMode()) {
                TRect b = piece->ButtonRect;
                // The width of the fixed right end of the picture. sw - roff is RTPoint.x again,
                // so the test below asks whether the button starts within that right end. With sw
                // = 100 and RTPoint.x = 80, a button at 82 moves along with the edge, by 20 for an
                // edit of 120, while one at 10 stays where it is.
                const int roff = sw - piece->RTPoint.x;
                if (b.left >= sw - roff)
                    b = TRect(b.left + dw, b.top, b.right + dw, b.bottom);
                EXPECT_EQ(e->FButtonRect, b) << name << w;
            }
            EXPECT_EQ(e->ClientWidth(), e->FEditRect.right - e->FEditRect.left) << name << w;
            e->Free();
        }
    }
}

// Goes through what may decide the height in turn: the font, an image list, the parent's
// alignment, and a piece that has no height to offer. The same edit is used for the first steps,
// so each one also shows that the step before has left nothing behind.
TEST_F(SkinEditsTest, HeightRuleAndAlignment)
{
    auto* e = Edit();
    const int rule = TextHeight(e->Font()) + 6;
    // The requested 60 has to be overruled at once, without waiting for messages.
    e->SetHeight(60);
    EXPECT_EQ(e->Height(), rule);  // the default look keeps its font height
    // A taller image list makes the line as tall as its pictures.
    std::unique_ptr<TCustomImageList> images(TCustomImageList::CreateSize(16, 30));
    e->SetImages(images.get());
    // Pictures get 4 extra pixels where the font gets 6, so a 30-pixel picture makes an edit of
    // 34.
    EXPECT_EQ(e->Height(), 30 + 4);
    // Taking the list off brings the font rule back; the check after SetBounds depends on it, as
    // 34 would otherwise remain the right height.
    e->SetImages(nullptr);
    // While aligned, the edit has its height from the parent. Going there and back shows that the
    // rule applies again afterwards, since the 50 asked for next is refused.
    e->SetAlign(alClient);
    e->SetAlign(alNone);
    e->SetBounds(0, 0, 100, 50);
    EXPECT_EQ(e->Height(), rule);
    // The first edit is unaligned by now and takes no room from the form, so this one can fill the
    // whole client height.
    auto* c = Edit();
    c->SetAlign(alLeft);
    EXPECT_EQ(c->Height(), Form->ClientHeight());  // aligned: no height rule
    // A skinned piece without a height gives the edit its font height.
    auto* skin = LoadSkinNew();
    int index = -1;
    auto* piece = FindPieceOf<TspDataSkinEditControl>(skin, "edit", index);
    ASSERT_TRUE(piece);
    // Makes the piece 0 pixels high in the loaded skin itself, which is why it has to happen
    // before the edit gets that skin.
    piece->SkinRect.bottom = piece->SkinRect.top;
    auto* z = Edit();
    z->SetSkinData(skin);
    EXPECT_GT(z->Height(), 0);
    // Being above 0 is not enough: the height must be the one the edit calculates for itself.
    EXPECT_EQ(z->Height(), z->CalcEditHeight());
}

// Checks single pixels of the unskinned look while the pointer comes, presses, releases and
// leaves. The steps build on each other, as each colour depends on the state the previous step
// left.
TEST_F(SkinEditsTest, DefaultRingsAndButtonStates)
{
    auto* e = Edit(120, true);
    Repaint();
    const int h = e->Height();
    // Three points on one diagonal: the outer ring at 0, the inner ring at 1, and the text
    // background well inside both.
    EXPECT_EQ(WindowPixel(e, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(WindowPixel(e, 1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(WindowPixel(e, 5, 5), ColorToRGB(clWindow));
    // The button is as wide as the edit is high, so its left edge lies h pixels from the right
    // end; bx + h / 2 is its middle.
    const int bx = 120 - h;
    EXPECT_EQ(WindowPixel(e, bx, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(WindowPixel(e, bx + h / 2, h / 2), ColorToRGB(clBtnFace));
    // Pointer over the button.
    RECT wr;
    // The simulated pointer moves in screen coordinates, so the window's corner is added to each
    // point of the edit.
    GetWindowRect(e->Handle(), &wr);
    HeadlessMouseMove(wr.left + bx + h / 2, wr.top + h / 2);
    HeadlessProcessMessages();
    // Ring and face both change under the pointer. These colours are compared as plain numbers,
    // unlike the idle ones, which come from the system colours.
    EXPECT_EQ(WindowPixel(e, bx, 0), 0x800000u);
    EXPECT_EQ(WindowPixel(e, bx + h / 2, h / 2), 0xD2BDB6u);
    TCounter clicks;
    // Attached before the press, so that the counter can tell pressing from releasing: it must
    // still be 0 while the button is held and 1 once it is let go.
    e->OnButtonClick = clicks.Event();
    HeadlessMouseDown();
    HeadlessProcessMessages();
    EXPECT_EQ(WindowPixel(e, bx + h / 2, h / 2), 0xB59385u);
    EXPECT_EQ(clicks.N, 0);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    EXPECT_EQ(clicks.N, 1);
    // Clicking the button also brings the focus into the edit. The pointer has not moved, so the
    // face goes back to the hover colour and not to the idle one.
    EXPECT_TRUE(e->Focused());
    EXPECT_EQ(WindowPixel(e, bx + h / 2, h / 2), 0xD2BDB6u);
    // Leaving: the hover poll finds the pointer gone.
    TCounter left;
    e->OnMouseLeave = left.Event();
    // A point outside the edit. The time that passes next gives the poll its turn; the event must
    // come once and the face must return to its idle colour.
    HeadlessMouseMove(300, 250);
    Advance(200);
    EXPECT_EQ(left.N, 1);
    EXPECT_EQ(WindowPixel(e, bx + h / 2, h / 2), ColorToRGB(clBtnFace));
}

// Asks the window which part lies under a point. With pictures on both sides and a button, every
// zone of the edit is present at once, so a wrong border between two zones shows up as the
// neighbour's code.
TEST_F(SkinEditsTest, HitCodesAtChosenPoints)
{
    std::unique_ptr<TCustomImageList> images(TCustomImageList::CreateSize(16, 16));
    auto* e = Edit(160, true);
    e->SetImages(images.get());
    e->SetLeftImageIndex(0);
    e->SetRightImageIndex(0);
    HeadlessProcessMessages();
    const int h = e->Height();
    RECT wr;
    GetWindowRect(e->Handle(), &wr);
    // WM_NCHITTEST carries screen coordinates, while the checks below are easier to read relative
    // to the edit's corner; the lambda adds the offset.
    auto hit = [&](int x, int y) {
        return SendMessage(e->Handle(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + x, wr.top + y));
    };
    // With a height of 22 the button starts at 138 and the point tested is x = 149.
    EXPECT_EQ(hit(160 - h / 2, h / 2), 6);   // the button
    EXPECT_EQ(hit(0, 0), 7);                 // the frame
    // Three pixels inside the 2-pixel frame. The right picture is probed the same way from the
    // other side: 160 - 22 - 2 - 3 = 133.
    EXPECT_EQ(hit(2 + 3, h / 2), 104);       // left image
    EXPECT_EQ(hit(160 - h - 2 - 3, h / 2), 105);  // right image
    EXPECT_EQ(hit(60, h / 2), HTCLIENT);     // the text
}

// One exactly grey pixel is enough. Smoothed glyph edges may have mixed colours, so the test looks
// for a match anywhere in the text area instead of at a fixed point, and the wide letters make
// sure that strokes fall into it. The scan starts at 2 to stay off the frame.
TEST_F(SkinEditsTest, DisabledTextIsGrey)
{
    auto* e = Edit(120);
    e->SetText("WWWW");
    e->SetEnabled(false);
    Repaint();
    bool grey = false;
    for (int x = 2; x < 40 && !grey; ++x)
        for (int y = 2; y < e->Height() - 2 && !grey; ++y)
            grey = WindowPixel(e, x, y) == ColorToRGB(clGrayText);
    EXPECT_TRUE(grey);
}

// Enter has two effects here: the edit's OnKeyPress sees it, and the form's default button is
// clicked. The text must not change, even though the handler turns the key into a printable
// letter.
TEST_F(SkinEditsTest, EnterGoesToTheFormAsADialogKey)
{
    auto* e = Edit();
    auto* ok = Make<TspSkinButton>(10, 50, 75, 25);
    // Makes this button the one the form presses on Enter.
    ok->SetDefault(true);
    TCounter clicks;
    ok->OnClick = clicks.Event();
    std::vector<int> keys;
    // The event is bound to this local object, so it has to stay alive for as long as keys may
    // arrive.
    struct TKeys {
        std::vector<int>* K;
        // Key is passed by reference. Replacing it with a letter would put an "x" into the text if
        // the edit still treated Enter as input after the handler.
        void Press(TObject*, char& Key)
        {
            K->push_back(Key);
            Key = 'x';
        }
    } watcher{&keys};
    e->OnKeyPress = MakeEvent(&watcher, &TKeys::Press);
    e->SetText("abc");
    e->SetFocus();
    HeadlessProcessMessages();
    Key(VK_RETURN);
    // Exactly one entry: the key is neither hidden from the edit's handler by the form nor
    // reported twice.
    EXPECT_EQ(keys, std::vector<int>{13});
    EXPECT_EQ(clicks.N, 1);
    EXPECT_EQ(e->Text(), "abc");
}

// Sends every way of changing the text, by keyboard, by window message and by the methods behind
// the menu, against one read-only edit, then shows that copying still works.
TEST_F(SkinEditsTest, ReadOnlyRefusesEveryChangeButCopies)
{
    ClipboardSetText("clip");
    // The lambdas capture nothing, so they fit a plain function pointer. Those that press keys
    // ignore their argument and reach the edit through the focus, which therefore must be set
    // before the loop.
    struct Step {
        const char* what;
        void (*act)(TspSkinEdit*);
    } steps[] = {
        {"typing", [](TspSkinEdit*) { Type("z"); }},
        {"Backspace", [](TspSkinEdit*) { Key(VK_BACK); }},
        {"Delete", [](TspSkinEdit*) { Key(VK_DELETE); }},
        {"Shift+Delete", [](TspSkinEdit*) { Chord(VK_SHIFT, VK_DELETE); }},
        {"Ctrl+X", [](TspSkinEdit*) { Chord(VK_CONTROL, 'X'); }},
        {"Ctrl+V", [](TspSkinEdit*) { Chord(VK_CONTROL, 'V'); }},
        {"Ctrl+Z", [](TspSkinEdit*) { Chord(VK_CONTROL, 'Z'); }},
        {"Shift+Insert", [](TspSkinEdit*) { Chord(VK_SHIFT, VK_INSERT); }},
        {"WM_CUT", [](TspSkinEdit* e) { SendMessage(e->Handle(), WM_CUT, 0, 0); }},
        {"WM_PASTE", [](TspSkinEdit* e) { SendMessage(e->Handle(), WM_PASTE, 0, 0); }},
        {"WM_CLEAR", [](TspSkinEdit* e) { SendMessage(e->Handle(), WM_CLEAR, 0, 0); }},
        {"WM_UNDO", [](TspSkinEdit* e) { SendMessage(e->Handle(), WM_UNDO, 0, 0); }},
        {"EM_UNDO", [](TspSkinEdit* e) { SendMessage(e->Handle(), EM_UNDO, 0, 0); }},
        {"menu Cut", [](TspSkinEdit* e) { e->CutToClipboard(); }},
        {"menu Paste", [](TspSkinEdit* e) { e->PasteFromClipboard(); }},
        {"menu Delete", [](TspSkinEdit* e) { e->ClearSelection(); }},
        {"menu Undo", [](TspSkinEdit* e) { e->Undo(); }},
    };
    auto* e = Edit();
    e->SetText("hello");
    e->SetFocus();
    HeadlessProcessMessages();
    Type("1");  // something to undo
    e->SetText("hello");
    // Switched on only after the typing above, which would be refused otherwise and leave the undo
    // steps with nothing to try.
    e->SetReadOnly(true);
    for (const Step& s : steps) {
        // With everything selected, a change that got through would replace or remove the whole
        // text. With nothing selected, cutting or clearing would do nothing anyway and the step
        // would pass without proving anything.
        e->SelectAll();
        s.act(e);
        HeadlessProcessMessages();
        EXPECT_EQ(e->Text(), "hello") << s.what;
    }
    // Emptied before each copy, so that the text found afterwards can only come from that copy.
    // Start 1 and length 3 of "hello" give "ell".
    ClipboardSetText("");
    e->SetSelStart(1);
    e->SetSelLength(3);
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(ClipboardGetText(), "ell");
    ClipboardSetText("");
    Chord(VK_CONTROL, VK_INSERT);
    EXPECT_EQ(ClipboardGetText(), "ell");
}

// The filter works on single characters: each refused one is dropped with a beep and the rest of
// the input goes on.
TEST_F(SkinEditsTest, NumericFilter)
{
    // Each case puts the caret behind the start text, types, and counts the beeps. "12-3" passes
    // whole, as a minus is accepted where the text has none yet, but "-1" refuses a second one.
    // Without Float, "1.5" loses its point and becomes "15" with one beep; with Float one point is
    // allowed and another refused. With the editor disabled even a digit is turned away.
    struct Case {
        bool isFloat, editorEnabled;
        const char* start;
        const char* typed;
        const char* result;
        int beeps;
    } cases[] = {
        {false, true, "", "12-3", "12-3", 0},
        {false, true, "-1", "-", "-1", 1},
        {false, true, "", "1.5", "15", 1},
        {false, true, "", "a+b", "", 3},
        {true, true, "", "1.5", "1.5", 0},
        {true, true, "1.5", ".", "1.5", 1},
        {false, false, "7", "8", "7", 1},
    };
    auto* n = Make<TspSkinNumEdit>(10, 10, 100, 20);
    n->SetFocus();
    for (const Case& c : cases) {
        n->Float = c.isFloat;
        n->EditorEnabled = c.editorEnabled;
        n->SetText(c.start);
        // The size counts bytes, which equals the caret position only because the start texts are
        // plain ASCII.
        n->SetSelStart(static_cast<int>(std::string(c.start).size()));
        // The beep counter keeps running through the test, so only the difference belongs to this
        // case.
        const int before = MessageBeepCount();
        Type(c.typed);
        EXPECT_EQ(n->Text(), c.result) << c.typed;
        EXPECT_EQ(MessageBeepCount() - before, c.beeps) << c.typed;
    }
    // Up and Down keys and the wheel turn into clicks.
    TCounter up, down;
    n->OnUpClick = up.Event();
    n->OnDownClick = down.Event();
    // The last case has left EditorEnabled off, so these clicks also show that stepping works
    // while typing does not.
    Key(VK_UP);
    Key(VK_DOWN);
    Key(VK_DOWN);
    // The high word holds the signed wheel distance. The cast keeps the bits of -120 (0xFF88),
    // which reads as one notch down. Together with the keys this makes 1 + 1 clicks up and 2 + 1
    // clicks down.
    SendMessage(n->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    SendMessage(n->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(up.N, 2);
    EXPECT_EQ(down.N, 3);
}

// A transparent edit has what lies under it painted again after every key,
// character, cut, paste, clear, undo, text assignment, move, focus change,
// click and drag; a plain pointer move leaves it alone.
TEST_F(SkinEditsTest, ATransparentEditRepaintsWhatLiesUnderIt)
{
    auto* n = Make<TspSkinNumEdit>(10, 10, 100, 20);
    n->SetEditTransparent(true);
    n->SetText("123");
    HeadlessProcessMessages();
    // The order of the cases matters: the drag needs the press before it, and the last plain move
    // shows that the release has ended the drag. Key, character and clipboard messages go to the
    // same text one after another.
    struct TCase {
        const char* Name;
        UINT Msg;
        WPARAM W;
        bool Repaints;
    };
    const TCase cases[] = {
        {"key", WM_KEYDOWN, VK_RIGHT, true}, {"char", WM_CHAR, '4', true},      {"cut", WM_CUT, 0, true},
        {"paste", WM_PASTE, 0, true},         {"clear", WM_CLEAR, 0, true},      {"undo", WM_UNDO, 0, true},
        {"focus", WM_SETFOCUS, 0, true},      {"unfocus", WM_KILLFOCUS, 0, true}, {"move", WM_MOUSEMOVE, 0, false},
        {"press", WM_LBUTTONDOWN, MK_LBUTTON, true}, {"drag", WM_MOUSEMOVE, MK_LBUTTON, true},
        {"release", WM_LBUTTONUP, 0, true},   {"move after", WM_MOUSEMOVE, 0, false},
    };
    for (const TCase& c : cases) {
        HeadlessProcessMessages();
        // Pending painting is done and the form marked clean, so an update region found afterwards
        // comes from the one message sent in between.
        ValidateRect(Form->Handle(), nullptr);
        SendMessage(n->Handle(), c.Msg, c.W, MAKELPARAM(5, 5));
        RECT r{};
        // Asks without erasing and without clearing the region; a nonzero result means that
        // something waits to be painted.
        const bool dirty = GetUpdateRect(Form->Handle(), &r, FALSE_) != 0;
        EXPECT_EQ(dirty, c.Repaints) << c.Name;
        if (c.Repaints && dirty) {
            // The edit was placed at 10, 10 with a size of 100 by 20, so the region must reach at
            // least to 110, 30. A smaller one would leave old text standing.
            EXPECT_TRUE(r.left <= 10 && r.top <= 10 && r.right >= 110 && r.bottom >= 30) << c.Name;
        }
    }
    // Text set from code and a move of the control.
    for (const char* what : {"text", "left"}) {
        HeadlessProcessMessages();
        ValidateRect(Form->Handle(), nullptr);
        if (std::string(what) == "text")
            n->SetText("9");
        else
            n->SetLeft(20);
        RECT r{};
        EXPECT_NE(GetUpdateRect(Form->Handle(), &r, FALSE_), 0) << what;
    }
}

// Opens the edit's menu in several states and compares which items are enabled, then runs one
// command, frees the menu, and looks at where the captions come from.
TEST_F(SkinEditsTest, ContextMenuItemsCaptionsAndFreeing)
{
    // The first five fields set up the edit and the clipboard, the rest say which items should be
    // enabled. Cut and Delete need a selection and a writable edit, Copy only a selection, Paste a
    // writable edit and clipboard text. Select All is off for an empty text and also when all 5
    // characters of "hello" are already selected. Undo is off in all rows, as the text is set from
    // code and nothing is typed.
    struct Case {
        const char* what;
        const char* text;
        int selStart, selLength;
        bool readOnly;
        const char* clip;
        bool undo, cut, copy, paste, del, selectAll;
    } cases[] = {
        {"empty", "", 0, 0, false, "", false, false, false, false, false, false},
        {"part selected", "hello", 1, 2, false, "x", false, true, true, true, true, true},
        {"all selected", "hello", 0, 5, false, "", false, true, true, false, true, false},
        {"read-only", "hello", 1, 2, true, "x", false, false, true, false, false, true},
        {"caret only", "hello", 2, 0, false, "x", false, false, false, true, false, true},
    };
    auto* e = Edit();
    e->SetFocus();
    for (const Case& c : cases) {
        e->SetReadOnly(c.readOnly);
        e->SetText(c.text);
        // The selection is set after the text, because it refers to positions in that text.
        e->SetSelStart(c.selStart);
        e->SetSelLength(c.selLength);
        ClipboardSetText(c.clip);
        // The position -1, -1 is how Windows marks a menu opened from the keyboard, so no pointer
        // position is needed.
        SendMessage(e->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(e->Handle()), MAKELPARAM(-1, -1));
        ASSERT_TRUE(e->FSysPopupMenu) << c.what;
        TMenuItem* items = e->FSysPopupMenu->Items();
        ASSERT_EQ(items->Count(), 8);
        // In the order of the menu's items. The two fixed true values stand at the separators and
        // are skipped below, so they only keep the indexes aligned.
        const bool want[] = {c.undo, true, c.cut, c.copy, c.paste, c.del, true, c.selectAll};
        for (int i = 0; i < 8; ++i) {
            if (!items->Items(i)->IsLine()) {
                EXPECT_EQ(items->Items(i)->Enabled(), want[i]) << c.what << " item " << i;
            }
        }
    }
    TMenuItem* items = e->FSysPopupMenu->Items();
    // The edit has no skin at this point, so these captions are its own.
    const char* builtIn[] = {"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(items->Items(i)->Caption(), builtIn[i]);
    // A command, then the menu's report frees it.
    e->SetReadOnly(false);
    e->SetText("hello");
    e->SelectAll();
    SendMessage(e->Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(20, 20));
    e->FSysPopupMenu->Items()->Items(5)->Click();  // Delete
    EXPECT_EQ(e->Text(), "");
    // The menu has to outlive the command that was just run from it; this message then lets it go,
    // and the pointer must be null as soon as the call returns.
    SendMessage(e->Handle(), WM_SKINMENUCOMMAND, 0, 0);
    EXPECT_EQ(e->FSysPopupMenu, nullptr);
    Application->ProcessMessages();

    // Captions from the string table of the form's skinning component.
    auto* skin = LoadSkinNew();
    // One "key=caption" pair per line. Only two of the menu's keys are given, so that the others
    // can show what a missing key does.
    auto* strings = new TspResourceStrData(Owner);
    strings->ResStrings()->SetText("EDIT_UNDO=Deshacer\nEDIT_COPY=Copiar\n");
    skin->SetResourceStrData(strings);
    // Connects the edit's form with the skin and, through it, with the string table.
    auto* skinner = new TspFormSkinner(Form);
    skinner->SetSkinData(skin);
    SendMessage(e->Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
    items = e->FSysPopupMenu->Items();
    // Once a table is there, its captions replace the built-in ones altogether: the item at index
    // 2 gets an empty caption and does not fall back to "Cut".
    EXPECT_EQ(items->Items(0)->Caption(), "Deshacer");
    EXPECT_EQ(items->Items(3)->Caption(), "Copiar");
    EXPECT_EQ(items->Items(2)->Caption(), "");  // a missing key
    // Shown through the form's skinned menus; it goes after closing.
    ASSERT_TRUE(skinner->SkinMenu);
    EXPECT_TRUE(skinner->SkinMenu->Visible());
    skinner->SkinMenuClose();
    // The table is taken off again while both objects still exist.
    skin->SetResourceStrData(nullptr);
}

// The limit counts characters, not bytes, and a paste into this single-line edit ends before the
// line break.
TEST_F(SkinEditsTest, APasteKeepsMaxLengthCharacters)
{
    auto* e = Edit();
    e->SetMaxLength(255);
    std::string text;
    // Every group of three is "a", "ñ", "ñ": 3 characters in 5 bytes. The 255 characters to be
    // kept take 85 groups, or 425 bytes; counting bytes would stop at 153 characters.
    for (int i = 0; i < 10000; ++i)
        text += i % 3 ? "ñ" : "a";
    ClipboardSetText(text + "\r\nsecond line");
    e->SetFocus();
    e->PasteFromClipboard();
    const std::string kept = e->Text();
    std::size_t chars = 0;
    // Counts every byte that does not continue a UTF-8 character, that is, whose top two bits are
    // not 10. For "ñ" (C3 B1) the first byte counts and the second does not.
    for (char ch : kept)
        chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    EXPECT_EQ(chars, 255u);
    EXPECT_EQ(kept.find('\n'), std::string::npos);
}

// A piece can be found while its picture cannot. The edit must then keep the piece and do without
// the picture, and it must still be able to paint.
TEST_F(SkinEditsTest, ABadPictureIndexLeavesNoPicture)
{
    auto* skin = LoadSkinNew();
    int index = -1;
    auto* piece = FindPieceOf<TspDataSkinEditControl>(skin, "edit", index);
    ASSERT_TRUE(piece);
    // One index below the range and one far above it. It is written into the loaded piece before
    // the edit receives the skin, since the picture is looked up from there.
    for (int bad : {-1, 10000}) {
        piece->PictureIndex = bad;
        auto* e = Edit();
        e->SetSkinData(skin);
        // The lookup by name is not affected by the bad picture.
        EXPECT_EQ(e->FIndex, index);
        EXPECT_EQ(e->Picture, nullptr);
        Repaint();  // paints without a picture
        e->Free();
    }
    // An entry of another kind under the name counts as missing.
    auto* e = Edit();
    e->SetSkinDataName("button");
    e->SetSkinData(skin);
    EXPECT_EQ(e->FIndex, -1);
}

// Reads a description, writes it, reads the result into a second object and writes again. The two
// written texts are compared, not the first input, because the writer may use its own order and
// layout.
TEST(SkinEditsDescriptions, WrittenBackEqual)
{
    RegisterSkinEditsClasses();
    const char* texts[] = {
        "object E: TspSkinEdit\n  ButtonMode = True\n  SkinDataName = 'buttonedit'\n  ReadOnly = True\n"
        "  LeftImageIndex = 2\n  DefaultColor = clYellow\n  Text = 'hi'\nend\n",
        "object M: TspSkinMaskEdit\n  EditMask = '!90:00;1; '\n  AlphaBlend = True\n  AlphaBlendValue = 200\nend\n",
    };
    for (const char* text : texts) {
        TComponent owner(nullptr);
        // The word "Mask" occurs only in the second text and picks the class to create. The cast
        // gives both branches of the conditional a common pointer type.
        std::unique_ptr<TComponent> a(std::string(text).find("Mask") != std::string::npos
                                          ? static_cast<TComponent*>(new TspSkinMaskEdit(nullptr))
                                          : new TspSkinEdit(nullptr));
        ReadComponentText(a.get(), text);
        const std::string written = WriteComponentText(a.get());
        std::unique_ptr<TComponent> b(std::string(text).find("Mask") != std::string::npos
                                          ? static_cast<TComponent*>(new TspSkinMaskEdit(nullptr))
                                          : new TspSkinEdit(nullptr));
        ReadComponentText(b.get(), written);
        EXPECT_EQ(WriteComponentText(b.get()), written);
    }
    // The constructor's values are the defaults.
    TspSkinEdit fresh(nullptr);
    fresh.SetName("Fresh");
    const std::string empty = WriteComponentText(&fresh);
    for (const char* key : {"SkinDataName", "ButtonMode", "DefaultColor", "ImageIndex", "BorderStyle", "ReadOnly",
                            "AlphaBlend", "UseSkinFont"})
        EXPECT_EQ(empty.find(key), std::string::npos) << key << "\n" << empty;
}

}  // namespace
