// The skinned combo box: selection events in order, the drop-down by mouse
// (press, drag, release), keys, type-ahead and completion on the fake clock,
// the fade-in, the painting of both looks and descriptions.
#include "ListsTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/user/Messages.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinScreenSeams.h"
#include "skin/controls/SkinButtons.h"
#include "skin/forms/FormSkinner.h"
#include "skin/lists/SkinComboBox.h"
#include "support/DemoForms.h"
#include "support/X11TestSession.h"

#include <string>
#include <vector>

using namespace liststest;

namespace {

// Collects events as strings in the order they fire. Text and ItemIndex are read inside the
// handler, so a string also shows what state the combo box was in when it called.
struct TEventLog {
    std::vector<std::string> Events;
    TspSkinCustomComboBox* C = nullptr;
    void Change(TObject*) { Events.push_back("change:" + C->Text()); }
    void Click(TObject*) { Events.push_back("click:" + std::to_string(C->ItemIndex())); }
    void CloseUp(TObject*) { Events.push_back("closeup"); }
    // C is set before the handlers are hooked up, because Change and Click read through it. The
    // log has one C: attached to a second combo box, it reports that one's text even for events of
    // the first.
    void Attach(TspSkinCustomComboBox* c)
    {
        C = c;
        c->OnChange = MakeEvent(this, &TEventLog::Change);
        c->OnClick = MakeEvent(this, &TEventLog::Click);
        c->OnCloseUp = MakeEvent(this, &TEventLog::CloseUp);
    }
};

class SkinComboBoxTest : public ListsTest {
protected:
    // The items are added and painted before the log is attached, so building the combo box leaves
    // no events behind. Attaching doesn't empty the log; a test that selects a starting item
    // clears it afterwards.
    TspSkinComboBox* Combo(int n, int x = 10, int y = 10)
    {
        auto* c = Make<TspSkinComboBox>(x, y, 150, 20);
        for (int i = 0; i < n; ++i)
            c->Items()->Add("Item " + std::to_string(i));
        Repaint();
        Log.Attach(c);
        return c;
    }
    // The drop-down's inner list point of an item, in the combo's coordinates.
    static TPoint ItemPoint(TspSkinCustomComboBox* c, int i)
    {
        // The list and the combo box have different origins, so the point goes through screen
        // coordinates. It lies 10 pixels in and half-way down the row: a row from 40 to 60 gives y
        // = 50.
        TspListBox* lb = c->FListBox->ListBox;
        const TRect r = lb->ItemRect(i);
        return c->ScreenToClient(lb->ClientToScreen(TPoint(r.left + 10, (r.top + r.bottom) / 2)));
    }
    // Shared by the combo boxes a test makes through Combo, with the last one made as its C.
    TEventLog Log;
};

TEST_F(SkinComboBoxTest, SelectionFiresChangeClickEvenWhenUnchanged)
{
    auto* c = Combo(3);
    c->SetItemIndex(1);
    // The change comes first and its handler already sees the new text; the click follows with the
    // new index.
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"change:Item 1", "click:1"}));
    Log.Events.clear();
    c->SetItemIndex(1);  // same index: no text change, still a click
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"click:1"}));
}

// Runs one press-drag-release gesture over both styles and over a start on the target item itself.
// In that last case the text stays the same, so the change is missing, but the click and the
// closing are still reported.
TEST_F(SkinComboBoxTest, DropDownEdgeCases)
{
    struct TCase {
        const char* Name;
        TspSkinCustomComboBoxStyle Style;
        int Start;
        std::vector<std::string> Expected;
    };
    // Press the button, drag to item 2, release over it.
    const TCase cases[] = {
        {"fixed", spcbFixedStyle, 0, {"change:Item 2", "click:2", "closeup"}},
        {"edit", spcbEditStyle, 0, {"change:Item 2", "click:2", "closeup"}},
        {"fixed, same item", spcbFixedStyle, 2, {"click:2", "closeup"}},
    };
    // Each round frees its combo box, so the next one is created at the same place with nothing
    // under it.
    for (const TCase& k : cases) {
        auto* c = Combo(5);
        c->SetStyle(k.Style);
        c->SetItemIndex(k.Start);
        // Selecting the starting item has logged events of its own, which must not count towards
        // the gesture.
        Log.Events.clear();
        // The combo box is 20 high, so y = 10 is half-way down the button. The button stays
        // pressed until Release below, which makes the move in between a drag.
        Press(c, c->Button.R.left + 5, 10);
        ASSERT_TRUE(c->IsPopupVisible()) << k.Name;
        const TPoint p = ItemPoint(c, 2);
        // The move is given in the combo box's coordinates, because the press that began the drag
        // was made there and not in the list.
        MoveTo(c, p.x, p.y);
        // While dragging, the list's own index follows the pointer. The combo box's index is
        // compared after the release, when the choice is taken over.
        EXPECT_EQ(c->FListBox->ItemIndex(), 2) << k.Name;
        Release();
        EXPECT_FALSE(c->IsPopupVisible()) << k.Name;
        EXPECT_EQ(c->ItemIndex(), 2) << k.Name;
        EXPECT_EQ(Log.Events, k.Expected) << k.Name;
        c->Free();
    }
}

// The pointer doesn't reach the list between press and release, so this release chooses nothing
// and the list waits for a separate click.
TEST_F(SkinComboBoxTest, ReleaseWithoutTouchingTheListKeepsItOpenForAClick)
{
    auto* c = Combo(5);
    c->SetItemIndex(0);
    Log.Events.clear();
    Press(c, c->Button.R.left + 5, 10);
    Release();
    ASSERT_TRUE(c->IsPopupVisible());
    EXPECT_TRUE(Log.Events.empty());

    TspListBox* lb = c->FListBox->ListBox;
    const TRect r = lb->ItemRect(3);
    // This press goes to the inner list box itself, not through the combo box as in a drag.
    // FLBDown and WasInLB are both set until the button comes up.
    Press(lb, r.left + 10, (r.top + r.bottom) / 2);
    EXPECT_TRUE(c->FLBDown);
    EXPECT_TRUE(c->WasInLB);
    Release();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 3);
    EXPECT_EQ(Log.Events, (std::vector<std::string>{"change:Item 3", "click:3", "closeup"}));
}

// Once a drag has been over the list, a release outside it closes the list, unlike a release that
// has not touched it. The old index stays and nothing is logged, not even a closeup.
TEST_F(SkinComboBoxTest, ReleasingOutsideAfterTheListRestoresTheSelection)
{
    auto* c = Combo(5);
    c->SetItemIndex(1);
    Log.Events.clear();
    Press(c, c->Button.R.left + 5, 10);
    const TPoint p = ItemPoint(c, 3);
    MoveTo(c, p.x, p.y);
    // 200 pixels to the right of the combo box but still level with row 3, so it is the horizontal
    // distance that takes the pointer off the list.
    MoveTo(c, c->Width() + 200, p.y);
    Release();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_TRUE(Log.Events.empty());
}

TEST_F(SkinComboBoxTest, DraggingBelowTheListScrollsEvery25Ms)
{
    auto* c = Combo(30);
    c->SetItemIndex(0);
    Press(c, c->Button.R.left + 5, 10);
    ASSERT_NE(c->FListBox->ScrollBar, nullptr);
    const TPoint p = ItemPoint(c, 4);
    MoveTo(c, p.x, p.y);
    EXPECT_EQ(c->FListBox->ItemIndex(), 4);
    // 30 pixels under the lower edge of the drop-down, converted to the combo box's coordinates
    // because the drag still belongs to it.
    const TPoint below = c->ScreenToClient(c->FListBox->ClientToScreen(TPoint(10, c->FListBox->Height() + 30)));
    MoveTo(c, below.x, below.y);
    // The clock moves one interval at a time with the messages processed after each, so that every
    // interval has its own timer tick: 4 becomes 5, then 6, then 7.
    Clock.Advance(25);
    HeadlessProcessMessages();
    Clock.Advance(25);
    HeadlessProcessMessages();
    Clock.Advance(25);
    HeadlessProcessMessages();
    EXPECT_EQ(c->FListBox->ItemIndex(), 7);
    // Released below the list, the row reached by scrolling is dropped too, and the combo box goes
    // on showing item 0.
    Release();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 0);
}

// Keys that follow each other quickly form a longer prefix; after a pause the prefix starts afresh
// and the search goes on from the entry after the current one.
TEST_F(SkinComboBoxTest, TypeAheadCollectsKeysWithin500Ms)
{
    auto* c = Combo(0);
    for (const char* s : {"apple", "banana", "bob", "boat", "cherry", "berry"})
        c->Items()->Add(s);
    // Typed keys go to the focused window, so the combo box takes the focus before the first one.
    c->SetFocus();
    HeadlessProcessMessages();
    // Nothing is selected yet, so the first entry with a "b" is found: banana, index 1.
    Type("b");
    EXPECT_EQ(c->ItemIndex(), 1);
    Clock.Advance(100);
    Type("o");
    EXPECT_EQ(c->ItemIndex(), 2);  // "bo"
    // 600 ms is past the 500 ms limit, so the "bo" is forgotten and the next "b" stands alone.
    Clock.Advance(600);
    Type("b");
    EXPECT_EQ(c->ItemIndex(), 3);  // next "b" after bob
    Clock.Advance(600);
    // Searching on from boat at 3 skips cherry and finds berry at 5.
    Type("b");
    EXPECT_EQ(c->ItemIndex(), 5);
}

TEST_F(SkinComboBoxTest, PagingAndArrowKeys)
{
    auto* c = Combo(40);
    c->SetFocus();
    c->SetItemIndex(20);
    // Page up goes back nine entries, 20 to 11, and page down goes forward seven, 11 to 18, so the
    // two keys don't cancel each other out.
    Key(VK_PRIOR);
    EXPECT_EQ(c->ItemIndex(), 11);
    Key(VK_NEXT);
    EXPECT_EQ(c->ItemIndex(), 18);
    Key(VK_UP);
    EXPECT_EQ(c->ItemIndex(), 17);
    // With the list closed, the right arrow steps forward as the down arrow does.
    Key(VK_RIGHT);
    EXPECT_EQ(c->ItemIndex(), 18);
    c->SetItemIndex(39);
    // On the last entry the down arrow stays put and doesn't wrap round to the first.
    Key(VK_DOWN);
    EXPECT_EQ(c->ItemIndex(), 39);
    // Alt with the down arrow opens the list and Alt with the up arrow closes it; neither moves
    // the selection, which is still 39.
    Chord(VK_MENU, VK_DOWN);
    EXPECT_TRUE(c->IsPopupVisible());
    Chord(VK_MENU, VK_UP);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 39);
    // Home and End go to the first and the last entry, with the list open too.
    Key(VK_HOME);
    EXPECT_EQ(c->ItemIndex(), 0);
    Key(VK_END);
    EXPECT_EQ(c->ItemIndex(), 39);
    Chord(VK_MENU, VK_DOWN);
    ASSERT_TRUE(c->IsPopupVisible());
    // With the list open the keys move the highlight in the list, so the checks read the list's
    // index. Enter then hands it to the combo box.
    Key(VK_HOME);
    EXPECT_EQ(c->FListBox->ItemIndex(), 0);
    Key(VK_END);
    EXPECT_EQ(c->FListBox->ItemIndex(), 39);
    Key(VK_RETURN);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 39);
}

TEST_F(SkinComboBoxTest, EnterAcceptsAndEscapeCancels)
{
    auto* c = Combo(5);
    c->SetFocus();
    c->SetItemIndex(1);
    c->DropDown();
    // This moves the highlight in the list and leaves the combo box at 1. Escape throws the
    // highlight away, while Enter in the second half takes it over.
    c->FListBox->SetItemIndex(3);
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 1);
    c->DropDown();
    c->FListBox->SetItemIndex(4);
    Key(VK_RETURN);
    EXPECT_EQ(c->ItemIndex(), 4);
    EXPECT_EQ(c->Text(), "Item 4");
}

// On a form with default and cancel buttons: with the list down, Enter and
// Escape are the list's (in both styles); with it closed, the buttons'. A
// form hidden with the list down takes the list with it.
TEST_F(SkinComboBoxTest, EnterAndEscapeWithTheListDownAreNotTheFormsButtons)
{
    auto* ok = Make<TspSkinButton>(10, 100, 60, 25);
    // Enter and Escape have a button on the form to go to, so a key that the open list failed to
    // keep would show up as a click in one of the two counters.
    ok->SetDefault(true);
    auto* cancel = Make<TspSkinButton>(80, 100, 60, 25);
    cancel->SetCancel(true);
    TCounter okClicks, cancelClicks;
    // Through the application's loop, which offers the form its dialog keys.
    const auto press = [](WORD AKey) {
        HeadlessKeyPress(AKey);
        Application->ProcessMessages();
        HeadlessProcessMessages();
    };
    ok->OnClick = okClicks.Event();
    cancel->OnClick = cancelClicks.Event();
    for (const TspSkinCustomComboBoxStyle style : {spcbFixedStyle, spcbEditStyle}) {
        SCOPED_TRACE(static_cast<int>(style));
        // The counters outlive the loop, so the second style has to start from zero again.
        okClicks.N = cancelClicks.N = 0;
        auto* c = Combo(5);
        c->SetStyle(style);
        c->SetFocus();
        HeadlessProcessMessages();
        c->SetItemIndex(1);
        c->DropDown();
        c->FListBox->SetItemIndex(3);
        // The first Escape closes the list and is used up by it; the second, with the list closed,
        // reaches the cancel button. Enter follows the same order further down.
        press(VK_ESCAPE);
        EXPECT_FALSE(c->IsPopupVisible());
        EXPECT_EQ(c->ItemIndex(), 1);
        EXPECT_EQ(cancelClicks.N, 0);
        press(VK_ESCAPE);
        EXPECT_EQ(cancelClicks.N, 1);
        c->DropDown();
        c->FListBox->SetItemIndex(4);
        press(VK_RETURN);
        EXPECT_FALSE(c->IsPopupVisible());
        EXPECT_EQ(c->ItemIndex(), 4);
        EXPECT_EQ(okClicks.N, 0);
        press(VK_RETURN);
        EXPECT_EQ(okClicks.N, 1);
        // Hidden with the list down, the form takes it along.
        c->DropDown();
        ASSERT_TRUE(c->IsPopupVisible());
        // The drop-down is a window of its own, so hiding the form has to close it as well. Both
        // the combo box's state and the real window are checked, and the highlight must not be
        // taken as a choice.
        Form->Hide();
        HeadlessProcessMessages();
        EXPECT_FALSE(c->IsPopupVisible());
        EXPECT_FALSE(IsWindowVisible(c->FListBox->Handle()));
        EXPECT_EQ(c->ItemIndex(), 4);
        // The form is shown again because the next style needs a visible form for its focus and
        // its list.
        Form->Show();
        HeadlessProcessMessages();
        c->Free();
    }
}

TEST_F(SkinComboBoxTest, CancelModeFromElsewhereClosesWithoutAChoice)
{
    auto* c = Combo(5);
    c->SetItemIndex(2);
    c->DropDown();
    c->FListBox->SetItemIndex(4);
    // The message carries the control it comes from. The cast to TControl* is made first because
    // the pointer travels as a bare number, and a base-class offset has to be applied while the
    // type is still known. Coming from the list itself, the message leaves it open.
    c->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(c->FListBox)));
    EXPECT_TRUE(c->IsPopupVisible());
    // The same message on behalf of the form closes the list, and the highlight on 4 is dropped.
    c->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(Form)));
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->ItemIndex(), 2);
}

TEST_F(SkinComboBoxTest, DropDownSizeCountAndPlace)
{
    auto* c = Combo(20);
    // Zero and negative counts are refused and leave the default of 8.
    c->SetDropDownCount(0);
    c->SetDropDownCount(-4);
    EXPECT_EQ(c->DropDownCount(), 8);
    // A negative width doesn't reach the list, which opens as wide as the combo box.
    c->SetListBoxWidth(-10);
    c->DropDown();
    EXPECT_EQ(c->FListBox->Width(), c->Width());
    // Eight of the twenty entries are shown: 8 rows of 20 pixels and 4 more for the edges make
    // 164.
    EXPECT_EQ(c->FListBox->Height(), 8 * 20 + 4);
    const TPoint below = c->ClientToScreen(TPoint(0, c->Height()));
    EXPECT_EQ(c->FListBox->Left(), below.x);
    EXPECT_EQ(c->FListBox->Top(), below.y);
    c->CloseUp(false);
    // Near the bottom of the work area it opens above the control.
    TRect wa;
    GetMonitorArea(c->Handle(), true, wa);
    // The whole form now lies in the last 60 pixels of the work area, too little for a list 164
    // high under the combo box. Its lower edge is then expected to meet the combo box's top.
    Form->SetBounds(0, wa.bottom - 60, 400, 60);
    HeadlessProcessMessages();
    c->DropDown();
    EXPECT_EQ(c->FListBox->Top() + c->FListBox->Height(), c->ClientToScreen(TPoint(0, 0)).y);
    c->CloseUp(false);
    c->Items()->Clear();
    c->DropDown();  // nothing to show
    EXPECT_FALSE(c->IsPopupVisible());
}

TEST_F(SkinComboBoxTest, EditStyleCompletesTheTypedPrefix)
{
    auto* c = Combo(0);
    for (const char* s : {"alpha", "beta", "betamax", "gamma"})
        c->Items()->Add(s);
    c->SetStyle(spcbEditStyle);
    c->SetStyle(spcbEditStyle);  // a second switch keeps one edit
    // Counts the edit controls among the children, since an edit left over from the first switch
    // would still be parented here.
    int edits = 0;
    for (int i = 0; i < c->ControlCount(); ++i)
        edits += dynamic_cast<TspCustomEdit*>(c->Controls(i)) != nullptr;
    EXPECT_EQ(edits, 1);
    // In this style the keys belong to the inner edit, so that is what takes the focus, not the
    // combo box.
    c->FEdit->SetFocus();
    HeadlessProcessMessages();
    Clock.Advance(300);
    // One letter is enough to find gamma. The four letters that were filled in are selected from
    // position 1, so typing on replaces them.
    Type("g");
    EXPECT_EQ(c->Text(), "gamma");
    EXPECT_EQ(c->SelStart(), 1);
    EXPECT_EQ(c->SelLength(), 4);
    // Going back to the fixed style removes the edit and clears FEdit, so a pointer to it must not
    // be kept across a change of style.
    c->SetStyle(spcbFixedStyle);
    EXPECT_EQ(c->FEdit, nullptr);
}

TEST_F(SkinComboBoxTest, KeyUpKeepsTheSelectionUnderEveryCharset)
{
    for (TFontCharset cs : {TFontCharset(SHIFTJIS_CHARSET), TFontCharset(ANSI_CHARSET)}) {
        auto* c = Combo(0);
        c->Items()->Add("zzz");
        // Set before the style is changed, so the charset is already in place when the edit
        // appears.
        c->DefaultFont()->SetCharset(cs);
        c->SetStyle(spcbEditStyle);
        c->FEdit->SetFocus();
        c->FEdit->SetText("hello");
        c->FEdit->SelectAll();
        // Shift on its own types nothing. Its key-up must neither complete the text to the one
        // item, "zzz", nor collapse the selection of all 5 letters.
        HeadlessKeyDown(VK_SHIFT);
        HeadlessKeyUp(VK_SHIFT);
        HeadlessProcessMessages();
        EXPECT_EQ(c->FEdit->Text(), "hello") << int(cs);
        EXPECT_EQ(c->FEdit->SelLength(), 5) << int(cs);
        c->Free();
        HeadlessProcessMessages();
    }
}

// 200 / 15 rounded down is 13, so fifteen steps end at 195 and a last one sets exactly 200.
TEST_F(SkinComboBoxTest, FadeRisesIn15StepsOf13ThenTo200)
{
    auto* c = Combo(5);
    c->SetListBoxAlphaBlend(true);
    c->SetListBoxAlphaBlendAnimation(true);
    c->SetListBoxAlphaBlendValue(200);
    // Each reading of the fake clock moves it on by 3. The fade runs inside DropDown, where the
    // test can't advance the clock itself.
    Clock.SetStepPerRead(3);
    // The second showing must record the same sixteen values, which proves that the steps start
    // afresh and don't pile up.
    for (int showing = 0; showing < 2; ++showing) {
        c->DropDown();
        std::vector<int> expected;
        for (int i = 1; i <= 15; ++i)
            expected.push_back(13 * i);
        expected.push_back(200);
        EXPECT_EQ(c->FListBox->FadeSteps, expected) << showing;
        c->CloseUp(false);
    }
    Clock.SetStepPerRead(0);
}

TEST_F(SkinComboBoxTest, FadeEndsWhenTheDropDownClosesMeanwhile)
{
    auto* c = Combo(5);
    c->SetListBoxAlphaBlend(true);
    c->SetListBoxAlphaBlendAnimation(true);
    Clock.SetStepPerRead(3);
    // Posted before the list opens, so it is picked up while the fade inside DropDown handles
    // messages. It names no sender, which counts as coming from elsewhere.
    PostMessage(c->Handle(), CM_CANCELMODE, 0, 0);
    c->DropDown();
    Clock.SetStepPerRead(0);
    EXPECT_FALSE(c->IsPopupVisible());
    // A full fade records sixteen steps, the fifteen and the final value; fewer show that it was
    // cut short.
    EXPECT_LT(c->FListBox->FadeSteps.size(), 16u);
    c->Free();  // freed after a cut fade: nothing left running
    HeadlessProcessMessages();
}

// A timer that closes the drop-down part-way through the fade ends it there;
// a second one that frees the combo box mid-fade leaves nothing touched.
TEST_F(SkinComboBoxTest, FadeEndsWhenATimerClosesOrFreesMidway)
{
    for (bool freeIt : {false, true}) {
        auto* c = Combo(5);
        c->SetListBoxAlphaBlend(true);
        c->SetListBoxAlphaBlendAnimation(true);
        c->SetListBoxAlphaBlendValue(200);
        // Runs from the timer while DropDown is still on the stack, and either closes the list or
        // destroys the combo box under the running call.
        struct TCloser {
            TspSkinComboBox* C;
            bool FreeIt;
            void Run(TObject*)
            {
                if (FreeIt)
                    C->Free();
                else
                    C->CloseUp(false);
            }
        } closer{c, freeIt};
        auto* timer = new TTimer(Owner);
        // With the clock moving 3 per reading, 40 ms pass after the fade has begun and before it
        // is through.
        timer->SetInterval(40);
        timer->SetOnTimer(MakeEvent(&closer, &TCloser::Run));
        timer->SetEnabled(true);
        Clock.SetStepPerRead(3);
        c->DropDown();  // must not touch a freed combo box (ASan)
        Clock.SetStepPerRead(0);
        // The timer belongs to Owner and lives on after this round, but closer doesn't, so it has
        // to be stopped before closer goes out of scope.
        timer->SetEnabled(false);
        // In the other round c is already destroyed and can't be looked at; there the check is
        // that DropDown returned without touching it.
        if (!freeIt) {
            EXPECT_FALSE(c->IsPopupVisible());
            EXPECT_GT(c->FListBox->FadeSteps.size(), 0u);
            EXPECT_LT(c->FListBox->FadeSteps.size(), 16u);
            c->Free();
        }
        HeadlessProcessMessages();
    }
}

TEST_F(SkinComboBoxTest, DefaultPaintingAndDisabledArrow)
{
    auto* c = Combo(3);
    c->SetItemIndex(0);
    Repaint();
    EXPECT_EQ(PixelOf(c, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelOf(c, 1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(PixelOf(c, c->Button.R.left, c->Button.R.top), ColorToRGB(clBtnShadow));
    // Counts the pixels of exactly this colour inside the button. The outermost pixel on each side
    // is left out because the button's frame is drawn in clBtnShadow, the same colour as the
    // disabled arrow looked for below.
    auto arrowInk = [&](COLORREF ink) {
        int n = 0;
        for (int x = c->Button.R.left + 1; x < c->Button.R.right - 1; ++x)
            for (int y = c->Button.R.top + 1; y < c->Button.R.bottom - 1; ++y)
                n += PixelOf(c, x, y) == ink;
        return n;
    };
    EXPECT_GT(arrowInk(RGB(0, 0, 0)), 3);
    c->SetEnabled(false);
    Repaint();
    EXPECT_EQ(arrowInk(RGB(0, 0, 0)), 0);
    EXPECT_GT(arrowInk(ColorToRGB(clBtnShadow)), 3);
}

TEST_F(SkinComboBoxTest, TabbedItemTextDrawsInColumns)
{
    auto* c = Combo(0);
    c->Items()->Add("a\tb\tc");
    TStringList tabs;
    tabs.Add("30");
    tabs.Add("60");
    c->SetTabWidths(&tabs);
    c->SetItemIndex(0);
    Repaint();
    // Looks for a pixel that isn't the window colour from x0 up to but not including x1, measured
    // from the left of the item area. The tab stops put "b" at 30 and "c" at 60, and the stretch
    // from 14 to 28 between "a" and "b" must be empty.
    auto inkAt = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = c->CBItem.R.top; y < c->CBItem.R.bottom; ++y)
                if (PixelOf(c, c->CBItem.R.left + x, y) != ColorToRGB(clWindow))
                    return true;
        return false;
    };
    EXPECT_TRUE(inkAt(30, 38));
    EXPECT_TRUE(inkAt(60, 68));
    EXPECT_FALSE(inkAt(14, 29));
}

TEST_F(SkinComboBoxTest, ToolButtonLookAndSkinnedLooks)
{
    auto* c = Combo(3);
    c->SetItemIndex(1);
    c->SetToolButtonStyle(true);
    EXPECT_FALSE(c->UseSkinSize());
    Repaint();
    EXPECT_EQ(PixelOf(c, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelOf(c, 3, 3), ColorToRGB(clBtnFace));
    c->SetToolButtonStyle(false);
    c->SetSkinData(LoadSkinNew());
    Repaint();
    ASSERT_NE(c->FIndex, -1);
    // The skin would otherwise set the height; without its size the 48 asked for is kept.
    c->SetUseSkinSize(false);
    c->SetBounds(c->Left(), c->Top(), 150, 48);
    Repaint();
    EXPECT_EQ(c->Height(), 48);
    // The item area and the button both reach 24 pixels lower than the rectangles they are derived
    // from, so the two grow together with the control.
    EXPECT_EQ(c->CBItem.R.bottom, c->ClRect.bottom + 24);
    EXPECT_EQ(c->Button.R.bottom, c->ButtonRect.bottom + 24);
    c->SetToolButtonStyle(true);
    Repaint();
    c->DropDown();
    // The tool button look changes the control itself, yet its drop-down still finds its piece of
    // the skin.
    EXPECT_TRUE(c->FListBox->FIndex != -1);
    c->CloseUp(false);
}

TEST(SkinComboBoxDescriptions, WrittenBackEqual)
{
    RegisterSkinComboBoxClasses();
    const char* text = "object C: TspSkinComboBox\n  DropDownCount = 12\n  ListBoxWidth = 200\n"
                       "  Style = spcbEditStyle\n  ListBoxAlphaBlend = True\n  Items.Strings = "
                       "(\n"
                       "    'one'\n    'two')\nend\n";
    TspSkinComboBox a(nullptr);
    ReadComponentText(&a, text);
    EXPECT_EQ(a.DropDownCount(), 12);
    EXPECT_EQ(a.Items()->Count(), 2);
    EXPECT_EQ(a.Style(), spcbEditStyle);
    // The two written texts are compared with each other, not with the source above, so the order
    // and layout the writer chooses don't matter. A property lost or altered on the way into b
    // would show.
    const std::string written = WriteComponentText(&a);
    TspSkinComboBox b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(WriteComponentText(&b), written);
}

}  // namespace

namespace {

// An owner-draw handler that notes the item size it is given and paints nothing. The -1 values
// show whether it was called at all; each call overwrites the last.
struct TItemSize {
    int W = -1, H = -1;
    void Draw(TObject*, TCanvas*, int, int ItemWidth, int ItemHeight, TRect, TOwnerDrawState)
    {
        W = ItemWidth;
        H = ItemHeight;
    }
};

TEST_F(SkinComboBoxTest, EmptyItemPicturesTakeTheItemAreasHeight)
{
    auto* c = Combo(3);
    c->SetItemIndex(1);
    auto* skin = LoadSkinNew();
    auto* piece = dynamic_cast<TspDataSkinComboBox*>(skin->CtrlList[skin->GetControlIndex("combobox")].get());
    ASSERT_NE(piece, nullptr);
    // Emptied in the loaded skin before the combo box gets it, so it meets these rectangles from
    // the start. The list's three are emptied further down for the same reason.
    piece->SItemRect = piece->FocusItemRect = TRect();
    auto* lpiece = dynamic_cast<TspDataSkinListBox*>(skin->CtrlList[skin->GetControlIndex("listbox")].get());
    ASSERT_NE(lpiece, nullptr);
    lpiece->SItemRect = lpiece->FocusItemRect = lpiece->ActiveItemRect = TRect();
    TItemSize size;
    c->OnComboBoxDrawItem = MakeEvent(&size, &TItemSize::Draw);
    c->SetSkinData(skin);
    Repaint();
    // With no picture to take a size from, the handler must be given the size of the item area
    // itself.
    EXPECT_EQ(size.W, c->CBItem.R.right - c->CBItem.R.left);
    EXPECT_EQ(size.H, c->CBItem.R.bottom - c->CBItem.R.top);
    // The drop-down's rows count as one pixel high: nothing divides by zero.
    c->DropDown();
    EXPECT_EQ(c->FListBox->ListBox->ItemHeight(), 1);
    Repaint();
    c->CloseUp(false);
}


// The stretched item area of a hovered combo box takes its corners from the
// item text rectangle moved as for the focused look: the right edge in by
// what the focus picture is narrower than the item picture, the top up by
// what it is lower.
TEST_F(SkinComboBoxTest, StretchedHotItemMovesItsCornersAsTheFocusedOne)
{
    auto* skin = LoadSkinNew();
    auto* piece = dynamic_cast<TspDataSkinComboBox*>(skin->CtrlList[skin->GetControlIndex("combobox")].get());
    ASSERT_NE(piece, nullptr);
    // Without a hot picture the hover below would have nothing of its own to draw, and the
    // comparison would mean nothing.
    ASSERT_FALSE(IsNullRect(piece->ActiveItemRect));
    // These amounts, 6 narrower and 4 lower, are the ones the expected corners are moved by
    // further down; change both places together.
    piece->FocusItemRect.right -= 6;
    piece->FocusItemRect.bottom -= 4;
    TBitmap* picture = skin->FActivePictures[static_cast<std::size_t>(piece->PictureIndex)].get();
    // Columns of two colours in the hot item picture: where its corners lie
    // shows in the stretched image.
    const TRect a = piece->ActiveItemRect;
    // Blocks of 3 by 3 pixels alternate like a chessboard: offset (4, 1) gives 1 + 0, which is
    // odd, so 0x0000FF; offset (4, 4) gives 2, so 0xFF0000. Corners cut at another place shift the
    // block edges and change the pixels.
    for (int x = a.left; x < a.right; ++x)
        for (int y = a.top; y < a.bottom; ++y)
            picture->Canvas()->SetPixel(x, y, ((x - a.left) / 3 + (y - a.top) / 3) % 2 ? TColor(0x0000FF) : TColor(0xFF0000));
    auto* c = Combo(3);
    c->SetItemIndex(1);
    TItemSize size;  // the content is left out: only the picture shows
    c->OnComboBoxDrawItem = MakeEvent(&size, &TItemSize::Draw);
    c->SetSkinData(skin);
    c->SetUseSkinSize(false);
    c->SetBounds(c->Left(), c->Top(), 150, 48);
    Repaint();
    ASSERT_NE(c->FIndex, -1);
    // Two pixels inside the item area is enough to make the combo box hot, which the FMouseIn
    // check confirms before any pixel is compared.
    MoveTo(c, c->CBItem.R.left + 2, c->CBItem.R.top + 2);
    Repaint();
    ASSERT_TRUE(c->FMouseIn);
    const TRect R = c->CBItem.R;
    TBitmap expected;
    expected.SetSize(R.right - R.left, R.bottom - R.top);
    TRect corners = piece->ItemTextRect;
    corners.right -= 6;
    corners.top -= 4;
    // The reference comes from the stretching function itself, so the test is about which source
    // and corners the combo box uses, not about how stretching works.
    CreateStretchImage(&expected, picture, a, corners, true);
    // Every third pixel in both directions is compared, and the first difference ends the test
    // with its position.
    for (int x = 0; x < expected.Width(); x += 3)
        for (int y = 0; y < expected.Height(); y += 3)
            ASSERT_EQ(PixelOf(c, R.left + x, R.top + y), static_cast<COLORREF>(ColorToRGB(expected.Canvas()->Pixels(x, y))))
                << x << "," << y;
}

}  // namespace

// A stay-on-top window's drop-down goes into the top-most band with it, and
// so does that of a window a stay-on-top one owns (its dialog); an ordinary
// window's stays in the ordinary band. Either way it is what lies under the
// pointer over the list.
TEST_F(SkinComboBoxTest, TheDropDownOpensInFrontOfAStayOnTopWindow)
{
    auto* onTopOwner = new TForm(Owner);
    onTopOwner->SetFormStyle(fsStayOnTop);
    onTopOwner->SetBounds(-100, -100, 50, 50);  // out of the lists' way
    onTopOwner->Show();
    // Kept so that the form can be given back its own owner for the ordinary case and at the end.
    const LONG_PTR firstOwner = GetWindowLongPtr(Form->Handle(), GWL_HWNDPARENT);
    for (const int way : {0, 1, 2}) {
        const bool onTop = way != 1;
        SCOPED_TRACE(way == 0 ? "stays on top" : way == 1 ? "ordinary" : "owned by a stay-on-top window");
        Form->SetFormStyle(way == 0 ? fsStayOnTop : fsNormal);
        // In the third case the form itself is not top-most; its list must go there because of the
        // owner alone.
        ASSERT_EQ((GetWindowLong(Form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, way == 0);
        // For a top-level window this value is its owner, not a parent it would be a child of.
        SetWindowLongPtr(Form->Handle(), GWL_HWNDPARENT,
                         way == 2 ? reinterpret_cast<LONG_PTR>(onTopOwner->Handle()) : firstOwner);
        if (way == 2)
            BringWindowToTop(Form->Handle());
        auto* c = Combo(3);
        c->DropDown();
        ASSERT_TRUE(c->IsPopupVisible());
        const HWND popup = c->FListBox->Handle();
        const TPoint p = c->FListBox->ListBox->ClientToScreen(TPoint(10, 5));
        // The window found under the point may be the list box inside the drop-down, so its
        // top-level ancestor is what is compared.
        EXPECT_EQ(GetAncestor(WindowFromPoint(POINT{p.x, p.y}), GA_ROOT), popup);
        EXPECT_EQ((GetWindowLong(popup, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, onTop);
        c->CloseUp(false);
        c->Free();
    }
    // The owner goes back before onTopOwner is freed, since destroying a window also destroys the
    // windows it owns.
    SetWindowLongPtr(Form->Handle(), GWL_HWNDPARENT, firstOwner);
    onTopOwner->Free();
}

// A click on the button of an open list closes it, and a click beside it
// closes it too, on a plain form and on a skinned MDI main form (which
// cancels its skinned controls' modes on every press it hears of).
TEST_F(SkinComboBoxTest, AClickOnTheButtonOfAnOpenListClosesItOnEveryForm)
{
    // The MDI round replaces the main form, so the old one is kept and put back before the new
    // form is freed.
    TCustomForm* oldMain = Application->MainForm();
    LoadSkinNew();
    for (const bool mdi : {false, true}) {
        SCOPED_TRACE(mdi ? "MDI main form" : "plain form");
        auto* form = new TForm(Owner);
        form->SetBounds(20, 20, 420, 320);
        if (mdi) {
            form->SetFormStyle(fsMDIForm);
            Application->SetMainForm(form);
            new TspFormSkinner(form);
            // Skin was filled by LoadSkinNew before the loop, and both rounds share it.
            FindFormSkinner(form)->SetSkinData(Skin.get());
        }
        // The form owns its controls, as a form read from its description does.
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 400, 60);
        panel->SetAlign(alTop);
        form->Show();
        HeadlessProcessMessages();
        auto make = [&](int X) {
            auto* box = new TspSkinComboBox(form);
            box->SetParent(panel);
            box->SetBounds(X, 10, 150, 20);
            return box;
        };
        auto* c = make(10);
        auto* other = make(200);
        for (int i = 0; i < 5; ++i)
            c->Items()->Add("Item " + std::to_string(i));
        other->Items()->Add("Other");
        HeadlessProcessMessages();
        const TPoint button(c->Button.R.left + 5, c->Height() / 2);
        // Pressing and releasing on the button without going near the list leaves it open, which
        // is the state both halves of the test start from.
        Press(c, button.x, button.y);
        Release();
        ASSERT_TRUE(c->IsPopupVisible());
        // The press may already cancel the open list, and the button must not then take the same
        // click as a request to open it again.
        Press(c, button.x, button.y);
        Release();
        EXPECT_FALSE(c->IsPopupVisible());
        // A click on another control of the form closes the list as well.
        Press(c, button.x, button.y);
        Release();
        ASSERT_TRUE(c->IsPopupVisible());
        Press(other, 10, other->Height() / 2);
        Release();
        EXPECT_FALSE(c->IsPopupVisible());
        // The click landed on another combo box, which may have opened its own list; that is
        // closed before the form goes.
        if (other->IsPopupVisible())
            other->CloseUp(false);
        Application->SetMainForm(oldMain);
        form->Free();
        HeadlessProcessMessages();
    }
}

// The list of a skinned combo box on a skinned MDI main form as the X screen
// shows it, open and closed again by a click on its own button, with English
// and Spanish items.
TEST(SkinComboBoxX11, AnOpenListOnAnMDIMainFormAndItsButtonClosingIt)
{
    tarnello::test::TX11DemoSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    InstallScreenSkinSeams();
    // Declared ahead of the forms that use it, so it outlives each of them.
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(ListsTest::SkinNewIniPath())) << skin.LastError();
    TCustomForm* oldMain = Application->MainForm();
    struct TCase {
        const char* Language;
        const char* Caption;
        std::vector<std::string> Items;
    };
    const TCase cases[] = {{"en", "Converter", {"MP4 video", "MKV video", "Audio only"}},
                           {"es", "Convertidor", {"Vídeo MP4", "Vídeo MKV", "Solo audio"}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Language);
        auto* form = new TForm(nullptr);
        form->SetCaption(c.Caption);
        form->SetFormStyle(fsMDIForm);
        form->SetBounds(40, 80, 460, 300);
        Application->SetMainForm(form);
        (new TspFormSkinner(form))->SetSkinData(&skin);
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 400, 44);
        panel->SetAlign(alTop);
        auto* box = new TspSkinComboBox(form);
        box->SetParent(panel);
        box->SetBounds(10, 10, 180, 22);
        box->SetSkinData(&skin);
        for (const std::string& item : c.Items)
            box->Items()->Add(item);
        box->SetItemIndex(0);
        form->Show();
        // A point inside the combo box; waiting until something is drawn there keeps the clicks
        // from coming before the window is on the screen.
        const TPoint probe = box->ClientToScreen(TPoint(20, 10));
        EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
        // Worked out once in screen coordinates, so that the opening and the closing click hit the
        // same spot.
        const TPoint button = box->ClientToScreen(TPoint(box->Button.R.left + 5, box->Height() / 2));
        // Each part of the click is given time to take effect, and the longest wait comes last so
        // that the list is fully shown or gone before the picture is saved.
        auto click = [&] {
            HeadlessMouseMove(button.x, button.y);
            x11.Settle(30);
            HeadlessMouseDown();
            x11.Settle(30);
            HeadlessMouseUp();
            x11.Settle(150);
        };
        click();
        ASSERT_TRUE(box->IsPopupVisible());
        RECT r{};
        // Taken once and used for both pictures, so the open and the closed state show the same
        // area.
        GetWindowRect(form->Handle(), &r);
        EXPECT_TRUE(x11.SaveArea(r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 std::string("x11-mdi-combo-open-") + c.Language + ".png"));
        click();
        EXPECT_FALSE(box->IsPopupVisible());
        EXPECT_TRUE(x11.SaveArea(r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 std::string("x11-mdi-combo-closed-") + c.Language + ".png"));
        Application->SetMainForm(oldMain);
        // Comparing addresses works because c is a reference into the array. The last form is
        // closed through the session and the earlier one is simply freed; another language added
        // to the table means moving this index.
        if (&c == &cases[1]) {
            x11.Close(form);
        } else {
            form->Free();
            Application->ProcessMessages();
        }
    }
}
