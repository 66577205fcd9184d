// Skinned popup menus: size, place, look, keys, pointer, the order of a
// choice, the form's paths into the chain, and bad input.
#include "platform/gdi/TextLayout.h"
#include "platform/rtl/Clock.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/forms/SkinMenus.h"

#include "FormTestSupport.h"
#include "MenuTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using formtest::TFormTest;

namespace {

// A control that records the menu messages it receives.
class TRecorder : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Not owned. With null the recorder writes nothing and only passes messages on, so a test that
    // cares merely about the control's lifetime can leave it unset.
    std::vector<std::string>* Log = nullptr;
    void WndProc(TMessage& Message) override
    {
        // The entry is written before the base class sees the message, so the log shows the order
        // in which messages arrive, even if handling one of them causes others.
        if (Log && Message.Msg == WM_SKINMENUCLOSE)
            Log->push_back("ctrl-close");
        if (Log && Message.Msg == WM_SKINMENUCOMMAND)
            Log->push_back("ctrl-command");
        TWinControl::WndProc(Message);
    }
};

// Helpers shared by the tests below. They work on the chain that belongs to the form's skin
// component, so a test must call MakeForm before it opens a menu or asks for a window. Time moves
// through Tick rather than by waiting, which lets delays be tested to the millisecond.
class SkinMenusTest : public menutest::TClockedFormTest {
protected:
    // Each caption becomes one root item, in order, so Items(n) on the result matches the n-th
    // caption, with separators, disabled and hidden items counted too. The form is passed as
    // owner, which is also how the menu later finds the skin component it opens through.
    TspSkinPopupMenu* MakeMenu(const std::vector<std::string>& Captions)
    {
        auto* m = new TspSkinPopupMenu(Form);
        for (const std::string& c : Captions)
            Add(m->Items(), c);
        return m;
    }
    // The new item goes under Parent, so adding to an ordinary item turns that item into one with
    // a sub-menu. The result is returned so that a test can hang a handler on it.
    TMenuItem* Add(TMenuItem* Parent, const std::string& Caption)
    {
        auto* i = new TMenuItem(Form);
        i->SetCaption(Caption);
        Parent->Add(i);
        return i;
    }
    TspSkinMenu* Chain() const { return Skinner->SkinMenu; }
    // Level 0 is the popup itself, level 1 its sub-menu, and so on. Tests check LevelCount or
    // Visible before they use the result, because the window exists just while its level is open.
    TspSkinPopupWindow* Win(int Level = 0) const { return Chain()->Level(Level); }
    // Screen coordinates. An item's ObjectRect is relative to its window, so a screen point on a
    // row is WinRect().left + ObjectRect.left + dx, and likewise for the top.
    RECT WinRect(int Level = 0) const
    {
        RECT r{};
        GetWindowRect(Win(Level)->Handle(), &r);
        return r;
    }
    static void Key(WORD VK) { menutest::Key(VK); }
    // The pointer at a screen point, as the window's poll sees it.
    void Point(int X, int Y, int Level = 0)
    {
        // The move is delivered first and the poll is then run by hand, so the window reacts to
        // the new position without any clock time passing. Level must name the window that should
        // react, since just that one is polled.
        HeadlessMouseMove(X, Y);
        HeadlessProcessMessages();
        Win(Level)->PollPointer();
    }
    void Tick(int Ms)
    {
        // The clock moves before the messages are pumped: a timer that falls due at the new time
        // fires within this call. In the other order it would wait until the next pump and the
        // delay tests would be one step late.
        Clock.Advance(static_cast<std::uint64_t>(Ms));
        HeadlessProcessMessages();
    }
    int TextW(const std::string& S, TFont* F)
    {
        // Measures with the same DrawWideText call style as real text, but DT_CALCRECT just
        // computes the rectangle and draws nothing, so a bitmap of 4 by 4 is enough for text of
        // any width. It exists to provide a canvas that carries the font.
        TBitmap b;
        b.SetSize(4, 4);
        b.Canvas()->Font()->Assign(F);
        TRect r(0, 0, 0, 0);
        DrawWideText(b.Canvas(), S, r, DT_CALCRECT);
        return r.right - r.left;
    }
    static void ShotScreen(const std::string& Name, int L, int T, int W, int H)
    {
        menutest::ShotScreenArea(Name, L, T, W, H);
    }
};

}  // namespace

// ---- size ---------------------------------------------------------------------------------------

TEST_F(SkinMenusTest, BuiltInWindowSizeFollowsCaptionsAndShortCuts)
{
    MakeForm(100, 100, 300, 200);
    // The trailing separator is dropped (automatic line reduction).
    TspSkinPopupMenu* m = MakeMenu({"&Open", "Save as long caption", "-"});
    // The shortcut becomes part of the row's width: the expected value below measures caption and
    // shortcut as one string, "&Open  Ctrl+O", with two spaces between them.
    m->Items()->Items(0)->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    m->Popup(400, 300);
    Pump();
    ASSERT_TRUE(Chain()->Visible());
    ASSERT_EQ(Chain()->LevelCount(), 1);
    TFont* f = Chain()->DefaultMenuItemFont();
    // The widest row decides, plus 2 pixels. The window then adds a fixed 42 to the width, and the
    // height is two rows of 20 plus 6, which is 46; the third item, the separator, adds nothing.
    const int M = std::max(TextW("&Open  Ctrl+O", f), TextW("Save as long caption", f)) + 2;
    EXPECT_EQ(Win()->Width(), M + 16 + 16 + 10);
    EXPECT_EQ(Win()->Height(), 20 + 20 + 6);
    // The reduction is visible on the menu item itself: opening the popup has switched its Visible
    // off, rather than just leaving it out of the window.
    EXPECT_FALSE(m->Items()->Items(2)->Visible());
    EXPECT_EQ(WinRect().left, 400);
    EXPECT_EQ(WinRect().top, 300);
    EXPECT_TRUE(IsWindowVisible(Win()->Handle()));
    // Non-activating: the form keeps the activation.
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

TEST_F(SkinMenusTest, SkinnedWindowSizeUsesTheSkinMargins)
{
    MakeForm(100, 100, 300, 200, LoadSkinNew());
    TspSkinPopupMenu* m = MakeMenu({"&Open", "Close", "-", "Exit"});
    m->Popup(400, 300);
    Pump();
    ASSERT_EQ(Chain()->LevelCount(), 1);
    TspSkinPopupWindow* w = Win();
    ASSERT_NE(w->PW, nullptr);
    ASSERT_NE(w->DSMI, nullptr);
    const TspDataSkinMenuItem* mi = w->DSMI;
    const TspDataSkinPopupWindow* pw = w->PW;
    // ItemsRect lies in the coordinates of the window picture. Its left and top are margins as
    // they stand, while the right and bottom margins are the picture's size less ItemsRect.right
    // and ItemsRect.bottom.
    const int pictureW = w->WindowPicture->Width(), pictureH = w->WindowPicture->Height();
    const int itemH = mi->SkinRect.bottom - mi->SkinRect.top;
    const int divH = mi->DividerRect.bottom - mi->DividerRect.top;
    // Three captioned rows use the height of the skin's item piece and the separator uses the
    // height of the divider piece, so the sum has to treat the two apart.
    EXPECT_EQ(w->Height(), 3 * itemH + divH + pw->ItemsRect.top + (pictureH - pw->ItemsRect.bottom));
    // Built from the skin item's own fields, because a skinned row is measured in the skin's font.
    // Measuring with the default menu font would give another width.
    TFont f;
    f.SetName(mi->FontName);
    f.SetHeight(mi->FontHeight);
    f.SetStyle(mi->FontStyle);
    int M = 0;
    for (const char* c : {"&Open", "Close", "Exit"})
        M = std::max(M, TextW(c, &f) + 2);
    // Here the skin's text margins and window margins take the place of the fixed 10 of the
    // built-in look: left of TextRct, right of it up to the end of the item piece, then both sides
    // of ItemsRect.
    EXPECT_EQ(w->Width(), M + 16 + 16 + mi->TextRct.left + (mi->SkinRect.right - mi->SkinRect.left - mi->TextRct.right) +
                              pw->ItemsRect.left + (pictureW - pw->ItemsRect.right));
    Shot("menu-form-skinned");
    ShotScreen("menu-popup-skinned", 390, 290, w->Width() + 20, w->Height() + 20);
}

TEST_F(SkinMenusTest, MaxItemsInWindowScrollsTwelveItemsInTen)
{
    MakeForm(100, 100, 300, 200);
    // The limit is set before the popup opens, since the window works out its size while opening.
    Skinner->SetMaxMenuItemsInWindow(10);
    std::vector<std::string> caps;
    for (int i = 0; i < 12; ++i)
        caps.push_back("Item " + std::to_string(i));
    TspSkinPopupMenu* m = MakeMenu(caps);
    m->Popup(200, 150);
    Pump();
    TspSkinPopupWindow* w = Win();
    // Ten rows of 20 and the 6 of a built-in window give 206; a window that scrolls because of the
    // item limit is 20 higher, 226. Scroll2 is set in this case and stays false in the next test,
    // where the height of the work area is what causes the scrolling.
    EXPECT_EQ(w->Height(), 10 * 20 + 6 + 20);
    EXPECT_TRUE(w->Scroll);
    EXPECT_TRUE(w->Scroll2);
    EXPECT_EQ(WinRect().top, 150);  // the usual rules, not the top of the work area
    // The limit -1 is ignored.
    Skinner->SetMaxMenuItemsInWindow(-1);
    EXPECT_EQ(Skinner->MaxMenuItemsInWindow(), 10);
}

TEST_F(SkinMenusTest, ThirtyItemsOnASmallWorkAreaFillItsHeight)
{
    // The screen shrinks before the form and the menu are made, so that both are laid out on 800
    // by 400 and thirty rows cannot fit.
    ASSERT_TRUE(HeadlessBackend().SetScreenSize(800, 400));
    MakeForm(10, 10, 300, 200, LoadSkinNew());
    std::vector<std::string> caps;
    for (int i = 0; i < 30; ++i)
        caps.push_back("Row " + std::to_string(i));
    TspSkinPopupMenu* m = MakeMenu(caps);
    Add(m->Items()->Items(3), "Inner");
    m->Popup(100, 120);
    Pump();
    TRect wa;
    // The expected height and top come from the work area as reported, not from the 400 set above,
    // so the test does not depend on how much of the screen the work area takes.
    GetPrimaryArea(true, wa);
    TspSkinPopupWindow* w = Win();
    EXPECT_EQ(w->Height(), wa.bottom - wa.top);
    EXPECT_EQ(WinRect().top, wa.top);
    EXPECT_TRUE(w->Scroll);
    EXPECT_FALSE(w->Scroll2);
    EXPECT_LT(w->VisibleCount, 30);
    // Opened beside the point.
    EXPECT_EQ(WinRect().left, 101);
    ShotScreen("menu-popup-scrolling", 90, 0, w->Width() + 30, 400);
    // Both markers: the pointer on the lower one scrolls, in 100 ms steps.
    const RECT r = WinRect();
    // Five pixels above the bottom of NewItemsRect lies in the lower marker. ScrollCode becomes 2
    // for scrolling down, 1 for scrolling up and 0 for none; after one step of 100 ms the first
    // visible row goes from 0 to 1.
    Point(r.left + 20, r.top + w->NewItemsRect.bottom - 5);
    EXPECT_EQ(w->ScrollCode, 2);
    Tick(100);
    EXPECT_EQ(w->VisibleStartIndex, 1);
    // A point 150 pixels below the window's top is between the two markers, so the scrolling ends
    // without a further step and the first visible row stays 1.
    Point(r.left + 20, r.top + 150);  // leaving the band stops
    EXPECT_EQ(w->ScrollCode, 0);
    Point(r.left + 20, r.top + w->NewItemsRect.top + 5);
    EXPECT_EQ(w->ScrollCode, 1);
    Tick(100);
    EXPECT_EQ(w->VisibleStartIndex, 0);
    // Back at row 0 there is nothing left to scroll up to. The pointer still rests on the upper
    // marker, so it is the next 100 ms step that has to notice this and put ScrollCode back to 0.
    EXPECT_FALSE(w->CanScroll(1));
    Tick(100);
    EXPECT_EQ(w->ScrollCode, 0);
}

// ---- place ----------------------------------------------------------------------------------------

TEST_F(SkinMenusTest, PositionTable)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"A", "B", "C", "D", "E"});
    // This first popup just supplies the window's size for the table. Five rows of 20 plus 6 give
    // H = 106, and W depends on the font, so neither can be written into the table as a plain
    // number.
    m->Popup(10, 10);
    Pump();
    const int W = Win()->Width(), H = Win()->Height();  // 5 rows: 106 high
    struct TCase {
        const char* Name;
        TRect R;
        bool Up;
        int X, Y;
    };
    // A rectangle without width and height stands for a point. Worked through: opening up from y =
    // 300 gives 300 - 106 = 194; opening up from y = 20 would give -86, so the menu goes down from
    // 20 instead; opening down at y = 1000 puts the window's bottom at 1000. At the sides the
    // window is pushed inside: x = 1270 becomes 1280 - W, and -20 becomes 0.
    const TCase cases[] = {
        {"down", TRect(300, 300, 300, 300), false, 300, 300},
        {"down near the bottom, lower half", TRect(300, 1000, 300, 1000), false, 300, 1000 - H},
        {"up", TRect(300, 300, 300, 300), true, 300, 300 - H},
        {"up near the top", TRect(300, 20, 300, 20), true, 300, 20},
        {"up near the top, lower half", TRect(300, 600, 320, 600), false, 300, 600},
        {"near the right edge", TRect(1270, 300, 1270, 300), false, 1280 - W, 300},
        {"left of the left edge", TRect(-20, 300, -20, 300), false, 0, 300},
        {"from a rectangle, below it", TRect(50, 50, 150, 70), false, 50, 70},
    };
    for (const TCase& c : cases) {
        // The popup of the case before is still open here. Each round therefore also replaces an
        // open menu, and the position must not depend on where the last one stood.
        m->PopupFromRect(c.R, c.Up);
        Pump();
        EXPECT_EQ(WinRect().left, c.X) << c.Name;
        EXPECT_EQ(WinRect().top, c.Y) << c.Name;
    }
}

TEST_F(SkinMenusTest, SubMenuOpensBesideItsItemAndFlipsAtTheRightEdge)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"File", "Edit"});
    Add(m->Items()->Items(1), "Cut");
    Add(m->Items()->Items(1), "Copy");
    // From x = 300 there is room to the right of the item. From x = 1200 there is not, and the
    // sub-menu must open on the left. The parent's real rectangle is read back each time, so the
    // check still holds if the parent was pushed inwards itself.
    for (int x : {300, 1200}) {
        m->Popup(x, 300);
        Pump();
        // Row 0 is preselected on opening, so one Down reaches "Edit", the row with sub-items, and
        // Right opens it.
        Key(VK_DOWN);
        Key(VK_RIGHT);
        ASSERT_EQ(Chain()->LevelCount(), 2);
        const RECT p = WinRect(0), s = WinRect(1);
        const TRect item = Win(0)->Item(1)->ObjectRect;
        // The sub-menu starts 3 pixels above the row that opened it. Sideways, one pixel separates
        // it from the row's edge, on whichever side it opens.
        EXPECT_EQ(s.top, p.top + item.top - 3);
        if (x == 300)
            EXPECT_EQ(s.left, p.left + item.right + 1);
        else
            EXPECT_EQ(s.right, p.left + item.left - 1);
    }
}

// ---- keys ----------------------------------------------------------------------------------------

TEST_F(SkinMenusTest, DownWrapsAndSkipsDisabledItemsAndSeparators)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"One", "-", "Two", "Three", "Four"});
    // Selectable rows are 0, 2 and 4: row 1 is a separator and row 3 is disabled, but both keep
    // their index. Down therefore runs 0, 2, 4 and back to 0, and Up runs 0, 4, 2.
    m->Items()->Items(3)->SetEnabled(false);
    m->Popup(300, 300);
    Pump();
    TspSkinPopupWindow* w = Win();
    EXPECT_EQ(w->ActiveItem, 0);  // the first selectable row is preselected
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 2);
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 4);
    Key(VK_DOWN);
    EXPECT_EQ(w->ActiveItem, 0);
    Key(VK_UP);
    EXPECT_EQ(w->ActiveItem, 4);
    Key(VK_UP);
    EXPECT_EQ(w->ActiveItem, 2);
    // The keys reach the menu, not the form's controls.
    EXPECT_TRUE(Chain()->Visible());
}

TEST_F(SkinMenusTest, DownOnTheLastEnabledItemKeepsIt)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"One", "Two", "-", "Off"});
    // The difference from the test above is what follows the last selectable row. There it was the
    // end of the menu, and Down wrapped; here a separator and a disabled row follow, and Down
    // stays on row 1 instead of returning to row 0.
    m->Items()->Items(3)->SetEnabled(false);
    m->Popup(300, 300);
    Pump();
    Key(VK_DOWN);
    EXPECT_EQ(Win()->ActiveItem, 1);
    Key(VK_DOWN);
    EXPECT_EQ(Win()->ActiveItem, 1);
}

TEST_F(SkinMenusTest, EscLeftRightAndAccelerators)
{
    MakeForm(100, 100, 300, 200);
    std::vector<std::string> log;
    TspSkinPopupMenu* m = MakeMenu({"&File", "&Edit"});
    TMenuItem* cut = Add(m->Items()->Items(1), "Cu&t");
    // The event calls back through the address of h, and h writes through the address of log, so
    // both must live until the last key that can choose an item.
    struct THandler {
        std::vector<std::string>* Log;
        void Click(TObject*) { Log->push_back("cut"); }
    } h{&log};
    cut->OnClick = MakeEvent(&h, &THandler::Click);
    m->Popup(300, 300);
    Pump();
    // The virtual key code of a letter is its capital letter in ASCII, so 'E' can be passed as a
    // key. It matches the letter after the ampersand in "&Edit".
    Key('E');  // accelerator: opens the sub-menu at once
    ASSERT_EQ(Chain()->LevelCount(), 2);
    EXPECT_TRUE(Win(0)->Item(1)->Down);
    Key(VK_ESCAPE);  // one level
    ASSERT_EQ(Chain()->LevelCount(), 1);
    // Down marks the row whose sub-menu is open, so it goes with the sub-menu. ActiveItem stays on
    // that row, which is why the following Right can open the same sub-menu again without another
    // Down.
    EXPECT_FALSE(Win(0)->Item(1)->Down);
    EXPECT_EQ(Win(0)->ActiveItem, 1);
    Key(VK_RIGHT);
    ASSERT_EQ(Chain()->LevelCount(), 2);
    Key(VK_LEFT);
    ASSERT_EQ(Chain()->LevelCount(), 1);
    Key(VK_LEFT);  // Left on the only level does nothing
    ASSERT_EQ(Chain()->LevelCount(), 1);
    Key(VK_RIGHT);
    // Accelerators go to the deepest open level, here the sub-menu with "Cu&t". As that item has
    // no sub-items, the key chooses it: both levels close and its handler runs once.
    Key('T');
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_EQ(log, std::vector<std::string>{"cut"});
    // InMenu has to drop together with the chain, whether the menu ends by a choice, as here, or
    // by Esc, as below.
    EXPECT_FALSE(Skinner->InMenu);
    // Esc on the only level closes the menu.
    m->Popup(300, 300);
    Pump();
    Key(VK_ESCAPE);
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_FALSE(Skinner->InMenu);
}

TEST_F(SkinMenusTest, KeysAndTheWheelWithNothingOpen)
{
    MakeForm(100, 100, 300, 200);
    // No chain exists yet, so there is no window to take these. The keys and the wheel must pass
    // without opening a level or creating a last window.
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    HeadlessWheel(120);
    Pump();
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_FALSE(Chain()->LastWindow());
}

// ---- pointer -------------------------------------------------------------------------------------

TEST_F(SkinMenusTest, SubMenuDelayIs500Ms)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"Plain", "More", "Other"});
    Add(m->Items()->Items(1), "Inner");
    m->Popup(300, 300);
    Pump();
    const RECT r = WinRect();
    const TRect more = Win()->Item(1)->ObjectRect;
    // The pointer selects the row at once, while the sub-menu waits for the delay. The two steps
    // of 499 and 1 ms check the boundary from both sides: still one level at 499, two at 500.
    Point(r.left + 20, r.top + more.top + 5);
    EXPECT_EQ(Win()->ActiveItem, 1);
    Tick(499);
    EXPECT_EQ(Chain()->LevelCount(), 1);
    Tick(1);
    ASSERT_EQ(Chain()->LevelCount(), 2);
    EXPECT_TRUE(Win(0)->Item(1)->Down);
    // Back to the plain row: the sub-menu closes at once.
    const TRect plain = Win(0)->Item(0)->ObjectRect;
    Point(r.left + 20, r.top + plain.top + 5);
    EXPECT_EQ(Chain()->LevelCount(), 1);
    // Entering and leaving within the delay opens nothing.
    Point(r.left + 20, r.top + more.top + 5);
    // The pointer leaves after 300 of the 500 ms. The further 1000 ms would be more than enough
    // for a wait that had survived leaving the row, so a single level at the end shows that it was
    // dropped.
    Tick(300);
    Point(r.left + 20, r.top + plain.top + 5);
    Tick(1000);
    EXPECT_EQ(Chain()->LevelCount(), 1);
}

TEST_F(SkinMenusTest, AWaitWhoseLevelClosedIsCancelled)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"Plain", "More"});
    TMenuItem* more = m->Items()->Items(1);
    TMenuItem* deeper = Add(more, "Deeper");
    // "Deeper" needs a sub-item of its own, or the pointer on it would have nothing to wait for
    // and WItem would stay null.
    Add(deeper, "Deepest");
    m->Popup(300, 300);
    Pump();
    Key(VK_DOWN);
    Key(VK_RIGHT);
    ASSERT_EQ(Chain()->LevelCount(), 2);
    const RECT r = WinRect(1);
    // The third argument polls level 1, the sub-menu, because the row lies in that window. The
    // wait now refers to an item whose level is about to be closed.
    Point(r.left + 10, r.top + 8, 1);  // starts the wait on "Deeper"
    ASSERT_NE(Chain()->WItem, nullptr);
    Key(VK_ESCAPE);  // its level goes
    EXPECT_EQ(Chain()->WItem, nullptr);
    // Longer than the 500 ms delay, so a wait left behind would have opened a level for a row that
    // no longer has a window.
    Tick(600);
    EXPECT_EQ(Chain()->LevelCount(), 1);
}

TEST_F(SkinMenusTest, AClickChoosesOnRelease)
{
    MakeForm(100, 100, 300, 200);
    int clicks = 0;
    struct THandler {
        int* N;
        void Click(TObject*) { ++*N; }
    } h{&clicks};
    TspSkinPopupMenu* m = MakeMenu({"One", "Two"});
    m->Items()->Items(1)->OnClick = MakeEvent(&h, &THandler::Click);
    m->Popup(300, 300);
    Pump();
    const RECT r = WinRect();
    const TRect two = Win()->Item(1)->ObjectRect;
    // This goes through real mouse messages rather than Point, because it is the button messages
    // that are tested. Pumping between press and release keeps the two apart: the press alone must
    // leave the menu open and the handler uncalled.
    HeadlessMouseMove(r.left + 20, r.top + two.top + 5);
    HeadlessMouseDown();
    Pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(Chain()->Visible());
    HeadlessMouseUp();
    Pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Chain()->Visible());
}

// ---- the order of a choice -------------------------------------------------------------------------

TEST_F(SkinMenusTest, OrderOfEventsWhenAnItemIsChosen)
{
    MakeForm(100, 100, 300, 200);
    std::vector<std::string> log;
    auto* ctrl = new TRecorder(Form);
    ctrl->SetParent(Form);
    ctrl->Log = &log;
    struct THandler {
        std::vector<std::string>* Log;
        TspSkinMenu* Chain;
        void Close(TObject*)
        {
            // The handler checks the chain's state at the time of the call: no level may be left
            // when OnMenuClose fires. Otherwise another word is logged, and the comparison of the
            // whole log below fails.
            Log->push_back(Chain->LevelCount() == 0 ? "menu-close" : "menu-close-early");
        }
        void FormClose(TObject*) { Log->push_back("form-close"); }
        void Click(TObject*) { Log->push_back("click"); }
    } h{&log, Chain()};
    TspSkinPopupMenu* m = MakeMenu({"One", "Sub"});
    TMenuItem* inner = Add(m->Items()->Items(1), "Inner");
    inner->OnClick = MakeEvent(&h, &THandler::Click);
    m->OnMenuClose = MakeEvent(&h, &THandler::Close);
    Skinner->OnSkinMenuClose = MakeEvent(&h, &THandler::FormClose);
    POINT p{10, 10};
    // PopupFromRect2 also names the control that is told about the menu's closing and the command;
    // the plain popup calls name none.
    m->PopupFromRect2(ctrl, TRect(300, 300, 300, 300), false);
    Pump();
    ASSERT_EQ(Chain()->PopupControl(), ctrl);
    Key(VK_DOWN);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    // All closing notices come before the click, so a handler runs with the menu already gone and
    // may open another. The control hears of the choice last, after the item's own handler has
    // run.
    EXPECT_EQ(log, (std::vector<std::string>{"ctrl-close", "menu-close", "form-close", "click", "ctrl-command"}));
    // OnMenuClose fires once only.
    log.clear();
    m->OnMenuClose = nullptr;
    // This opening goes straight to the form component and names no control, the menu has no close
    // handler now, and Esc chooses nothing. So of the five entries above just the form's own
    // notice may remain; a control remembered from the first popup would show up as "ctrl-close".
    Skinner->PopupSkinMenu(m, TPoint(p.x, p.y));
    Pump();
    Key(VK_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"form-close"}));
}

TEST_F(SkinMenusTest, ASecondPopupClosesTheFirstAndTellsItsControl)
{
    MakeForm(100, 100, 300, 200);
    std::vector<std::string> log1, log2;
    auto* c1 = new TRecorder(Form);
    c1->SetParent(Form);
    c1->Log = &log1;
    auto* c2 = new TRecorder(Form);
    c2->SetParent(Form);
    c2->Log = &log2;
    TspSkinPopupMenu* m1 = MakeMenu({"One"});
    TspSkinPopupMenu* m2 = MakeMenu({"Two"});
    m1->PopupFromRect2(c1, TRect(300, 300, 300, 300), false);
    Pump();
    // The first menu is still open, so its end is caused by the second popup. Its control must get
    // the closing message and no command, since nothing was chosen.
    m2->PopupFromRect2(c2, TRect(400, 300, 400, 300), false);
    Pump();
    EXPECT_EQ(log1, std::vector<std::string>{"ctrl-close"});
    // The new control must not receive the closing message meant for the old one. That depends on
    // the old menu being ended before the second control is put in its place.
    EXPECT_TRUE(log2.empty());
    EXPECT_EQ(Chain()->PopupControl(), c2);
    Key(VK_RETURN);
    EXPECT_EQ(log2, (std::vector<std::string>{"ctrl-close", "ctrl-command"}));
    // The choice in the second menu must not reach the first control again: its log still holds
    // the one closing message.
    EXPECT_EQ(log1.size(), 1u);
}

TEST_F(SkinMenusTest, MenuButtonsOpenTheSkinnedMenuAndHearItsClosing)
{
    MakeForm(100, 100, 300, 200);
    std::vector<std::string> log;
    auto* c = new TRecorder(Form);
    c->SetParent(Form);
    c->Log = &log;
    TspSkinPopupMenu* m = MakeMenu({"One"});
    PopupMenuBelow(m, c, TRect(300, 300, 360, 320));
    Pump();
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_EQ(Chain()->PopupControl(), c);
    // The control is told at closing, not at opening, so nothing may be logged while the menu is
    // up.
    EXPECT_TRUE(log.empty());
    Key(VK_ESCAPE);
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_EQ(log, std::vector<std::string>{"ctrl-close"});
    // With nothing to show through (no form component to be found), the
    // button is not left waiting.
    log.clear();
    // Neither this menu nor its item is owned by the form, and no form is named, so the search for
    // a form component ends with nothing.
    auto* loose = new TspSkinPopupMenu(Owner);
    auto* item = new TMenuItem(Owner);
    item->SetCaption("Loose");
    loose->Items()->Add(item);
    PopupMenuBelow(loose, c, TRect(300, 300, 360, 320));
    EXPECT_FALSE(Chain()->Visible());
    // The closing message arrives although no window was opened. A button that stays pressed until
    // it hears this message would otherwise remain down.
    EXPECT_EQ(log, std::vector<std::string>{"ctrl-close"});
}

TEST_F(SkinMenusTest, TheOpeningControlFreedWhileOpen)
{
    MakeForm(100, 100, 300, 200);
    auto* c = new TRecorder(Form);
    c->SetParent(Form);
    TspSkinPopupMenu* m = MakeMenu({"One"});
    m->PopupFromRect2(c, TRect(300, 300, 300, 300), false);
    Pump();
    ASSERT_EQ(Chain()->PopupControl(), c);
    // The chain holds a plain pointer to the control, so it must drop it when the control is
    // destroyed. The Return that follows would otherwise send the closing and command messages to
    // freed memory.
    delete c;
    EXPECT_EQ(Chain()->PopupControl(), nullptr);
    Key(VK_RETURN);
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_EQ(Chain()->DCtrl, nullptr);
}

TEST_F(SkinMenusTest, AClickHandlerMayOpenAnotherMenuOrFreeThisOne)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"Again", "Free"});
    TspSkinPopupMenu* other = MakeMenu({"Other"});
    struct THandler {
        TspSkinPopupMenu* Other;
        TspSkinPopupMenu* Self;
        void Again(TObject*) { Other->Popup(500, 500); }
        // Deletes the menu while the click of one of its own items is being handled, so after the
        // handler returns the chain must not touch the menu or the item again. Nor may the test
        // use m from then on.
        void Free(TObject*) { delete Self; }
    } h{other, m};
    m->Items()->Items(0)->OnClick = MakeEvent(&h, &THandler::Again);
    m->Items()->Items(1)->OnClick = MakeEvent(&h, &THandler::Free);
    m->Popup(300, 300);
    Pump();
    Key(VK_RETURN);
    ASSERT_TRUE(Chain()->Visible());
    // Comparing the item pointer proves that the open window belongs to the other menu, and that
    // the closing of the first did not take the newly opened one with it.
    EXPECT_EQ(Win()->Item(0)->MenuItem, other->Items()->Items(0));
    // Ends the menu opened by the handler before the first one is shown again for its second row.
    Key(VK_ESCAPE);
    m->Popup(300, 300);
    Pump();
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(Chain()->Visible());
}

TEST_F(SkinMenusTest, TheFormComponentIsFoundThroughComponentFormOwnerOrItsOwner)
{
    MakeForm(100, 100, 300, 200);
    // Owned by a component of the form.
    auto* holder = new TComponent(Form);
    // The owner is a plain component, not the form, so the search has to go one step further up,
    // from the menu's owner to that owner's owner.
    auto* m = new TspSkinPopupMenu(holder);
    Add(m->Items(), "X");
    m->Popup(300, 300);
    Pump();
    EXPECT_TRUE(Chain()->Visible());
    Key(VK_ESCAPE);
    // Owned elsewhere, with the form named.
    auto* loose = new TspSkinPopupMenu(Owner);
    Add(loose->Items(), "Y");
    // With no form named and an owner outside the form, this opening must do nothing. The same
    // call succeeds below once SetComponentForm has been called, so the setting alone makes the
    // difference.
    loose->Popup(300, 300);
    Pump();
    EXPECT_FALSE(Chain()->Visible());
    loose->SetComponentForm(Form);
    loose->Popup(300, 300);
    Pump();
    EXPECT_TRUE(Chain()->Visible());
    Key(VK_ESCAPE);
    // A SkinComponent that is no form component is ignored: nothing opens.
    loose->SetSkinComponent(holder);
    loose->Popup(300, 300);
    Pump();
    EXPECT_FALSE(Chain()->Visible());
}

TEST_F(SkinMenusTest, APopupForAHiddenFormShowsAtThePoint)
{
    // A form sent to the tray is hidden, and its tray menu must still open.
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"X"});
    // Hidden and pumped before the popup, so the menu really opens for a form that is no longer on
    // the screen. The menu must neither depend on the form being visible nor bring it back, as the
    // check on the form's window below shows.
    Form->Hide();
    Pump();
    m->Popup(300, 320);
    Pump();
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_TRUE(Skinner->InMenu);
    EXPECT_TRUE(IsWindowVisible(Win()->Handle()));
    EXPECT_EQ(WinRect().left, 300);
    EXPECT_EQ(WinRect().top, 320);
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_FALSE(Skinner->InMenu);
}

// ---- the form's paths ------------------------------------------------------------------------------

TEST_F(SkinMenusTest, ClosingMessagesAndClicksElsewhereCloseTheMenu)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"X"});
    m->Popup(300, 300);
    Pump();
    ASSERT_TRUE(Skinner->InMenu);
    // The form covers x from 100 to 400 and y from 100 to 300, and the menu opens at (300, 300),
    // so this point is inside the form and outside the menu.
    HeadlessClick(150, 250);
    Pump();
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_FALSE(Skinner->InMenu);
    // The hook is registered under the skin component's address and must go when the menu closes;
    // it would otherwise keep seeing the application's messages with no menu to serve.
    EXPECT_FALSE(AppMessageHookInstalled(Skinner));
}

TEST_F(SkinMenusTest, SystemMenuFromTheCaption)
{
    MakeForm(100, 100, 300, 200, LoadSkinNew());
    // The point is 120 right of and 12 below the form's corner, which lies in the caption. The
    // right button opens the system menu there, with its left edge at the pointer.
    HeadlessMouseMove(Place().left + 120, Place().top + 12);
    HeadlessMouseDown(TMouseButton::Right);
    HeadlessMouseUp(TMouseButton::Right);
    Pump();
    ASSERT_TRUE(Chain()->Visible());
    TspSkinPopupWindow* w = Win();
    ASSERT_GT(w->ItemCount(), 0);
    // The item is recognised by its name, not its caption, and it must be the last row of the
    // menu.
    EXPECT_EQ(w->Item(w->ItemCount() - 1)->MenuItem->Name(), "FSK_CLOSE");
    EXPECT_EQ(WinRect().left, Place().left + 120);
    ShotScreen("menu-system", Place().left, Place().top, 400, 300);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Chain()->Visible());
}

TEST_F(SkinMenusTest, AppHooksComeBackInAnyClosingOrder)
{
    MakeForm(100, 100, 300, 200);
    struct THandler {
        int N = 0;
        void OnMsg(MSG&, bool&) { ++N; }
    } original;
    Application->OnMessage = MakeEvent(&original, &THandler::OnMsg);
    // The two variables serve as keys: just their addresses are used, to tell one hook from the
    // other.
    int a = 0, b = 0;
    InstallAppMessageHook(&a, MakeEvent(&original, &THandler::OnMsg));
    InstallAppMessageHook(&b, MakeEvent(&original, &THandler::OnMsg));
    // The hook installed first is removed first, while the other is still in place. The original
    // handler must not come back yet; it returns when the last hook goes. The second round removes
    // them in the opposite order and must end the same way.
    RemoveAppMessageHook(&a);
    EXPECT_NE(Application->OnMessage, MakeEvent(&original, &THandler::OnMsg));
    RemoveAppMessageHook(&b);
    EXPECT_EQ(Application->OnMessage, MakeEvent(&original, &THandler::OnMsg));
    InstallAppMessageHook(&a, MakeEvent(&original, &THandler::OnMsg));
    InstallAppMessageHook(&b, MakeEvent(&original, &THandler::OnMsg));
    RemoveAppMessageHook(&b);
    RemoveAppMessageHook(&a);
    EXPECT_EQ(Application->OnMessage, MakeEvent(&original, &THandler::OnMsg));
    // Application outlives this test, while the handler object is local to it, so the event must
    // not keep pointing there.
    Application->OnMessage = nullptr;
}

// ---- look ---------------------------------------------------------------------------------------------

TEST_F(SkinMenusTest, BuiltInItemPixels)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"Hot", "Checked", "Radio", "-", "Off", "FSK", "Plain"});
    m->Items()->Items(1)->SetChecked(true);
    m->Items()->Items(2)->SetRadioItem(true);
    m->Items()->Items(2)->SetChecked(true);
    m->Items()->Items(4)->SetEnabled(false);
    // The name, not the caption, makes this the close row that is checked for a glyph further
    // down.
    m->Items()->Items(5)->SetName("FSK_CLOSE");
    m->Popup(300, 300);
    Pump();
    const RECT r = WinRect();
    TspSkinPopupWindow* w = Win();
    // Offsets count from the row's own corner. The mask keeps the three colour bytes; a COLORREF
    // holds blue in the highest of them, so 0x800000 is a dark blue and not a red.
    auto at = [&](int item, int dx, int dy) {
        const TRect o = w->Item(item)->ObjectRect;
        return Pixel(r.left + o.left + dx, r.top + o.top + dy) & 0xFFFFFF;
    };
    ShotScreen("menu-popup-builtin", r.left - 10, r.top - 10, w->Width() + 30, w->Height() + 30);
    // The preselected row: navy frame, light fill.
    EXPECT_EQ(at(0, 0, 0), 0x800000u);
    EXPECT_EQ(at(0, 5, 5), 0xD2BDB6u);
    // Others: the glyph column in button face, the text area in window colour.
    EXPECT_EQ(at(1, 1, 1), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(at(1, 40, 1), static_cast<COLORREF>(ColorToRGB(clWindow)));
    // The check mark: three pixels thick from (5, centre + 1).
    const int c = (20 - 4) / 2 + 2;  // centre of the inner rectangle
    EXPECT_EQ(at(1, 2 + 3 + 2, c - 4 + 7), static_cast<COLORREF>(ColorToRGB(clWindowText)));
    // The radio dot.
    EXPECT_EQ(at(2, 2 + 3 + 3, c - 3 + 3), static_cast<COLORREF>(ColorToRGB(clWindowText)));
    // The separator: a line in button shadow from the glyph column on.
    EXPECT_EQ(at(3, 25, 2), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(at(3, 10, 2), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    // The close item wears the caption button's glyph in its glyph column; a
    // plain row's column stays button face.
    auto inked = [&](int item) {
        int n = 0;
        for (int dx = 2; dx < 18; ++dx)
            for (int dy = 2; dy < 18; ++dy)
                n += at(item, dx, dy) != static_cast<COLORREF>(ColorToRGB(clBtnFace));
        return n;
    };
    EXPECT_GT(inked(5), 8);
    EXPECT_EQ(inked(6), 0);
    // Below and right of the window: the drop shadow darkens the desktop.
    const COLORREF desk = Pixel(r.right + 30, r.bottom + 30) & 0xFFFFFF;
    const COLORREF shadow = Pixel(r.right + 1, r.top + 10) & 0xFFFFFF;
    EXPECT_NE(shadow, desk);
    EXPECT_LT(GetGValue(shadow), GetGValue(desk));
}

TEST_F(SkinMenusTest, DisabledTextAndCheckedImageFrame)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"Enabled", "WWWWWW"});
    m->Items()->Items(1)->SetEnabled(false);
    // The item's own bitmap is filled with one colour that the menu does not use otherwise, so a
    // single pixel tells whether the image was drawn. Being checked as well, the item shows a
    // frame around the image.
    TBitmap* bmp = m->Items()->Items(0)->Bitmap();
    bmp->SetSize(12, 12);
    bmp->Canvas()->Brush()->SetColor(0x00FF00);
    bmp->Canvas()->FillRect(TRect(0, 0, 12, 12));
    m->Items()->Items(0)->SetChecked(true);
    m->Popup(300, 300);
    Pump();
    Key(VK_DOWN);  // nothing else selectable: the first stays active
    // The only selectable row is active and would be drawn with the active look. Clearing the flag
    // directly and repainting shows the row in its normal state, in which the frame is checked.
    Win()->Item(0)->Active = false;
    Win()->Invalidate();
    Pump();
    const RECT r = WinRect();
    TspSkinPopupWindow* w = Win();
    const TRect o0 = w->Item(0)->ObjectRect;
    // The image at (R0.Left + 2, centre - 6) with a frame one pixel around it.
    const int x = r.left + o0.left + 4, y = r.top + o0.top + 2 + 8 - 6;
    EXPECT_EQ(Pixel(x + 3, y + 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(x - 1, y + 3) & 0xFFFFFF, static_cast<COLORREF>(ColorToRGB(clWindowText)));
    // Disabled text in button shadow somewhere in the caption.
    const TRect o1 = w->Item(1)->ObjectRect;
    bool shadowText = false;
    // The exact strokes depend on the font, so the scan looks for one matching pixel in the
    // caption's area and stops at the first. The range starts at 22, to the right of the glyph
    // column.
    for (int dx = 22; dx < 80 && !shadowText; ++dx)
        for (int dy = 4; dy < 16 && !shadowText; ++dy)
            shadowText = (Pixel(r.left + o1.left + dx, r.top + o1.top + dy) & 0xFFFFFF) ==
                         static_cast<COLORREF>(ColorToRGB(clBtnShadow));
    EXPECT_TRUE(shadowText);
}

TEST_F(SkinMenusTest, SkinnedItemsDrawPiecesMarksAndHeaders)
{
    MakeForm(100, 100, 300, 200, LoadSkinNew());
    TspSkinPopupMenu* m = MakeMenu({"-Header-", "Normal", "Checked", "Radio", "-", "Sub"});
    m->Items()->Items(0)->SetEnabled(false);
    m->Items()->Items(2)->SetChecked(true);
    m->Items()->Items(3)->SetRadioItem(true);
    m->Items()->Items(3)->SetChecked(true);
    Add(m->Items()->Items(5), "Inner");
    m->Popup(300, 300);
    Pump();
    TspSkinPopupWindow* w = Win();
    // A caption with text between two dashes makes a header, while a single "-" makes a separator.
    // The two are drawn differently, and neither takes the selection.
    EXPECT_EQ(MenuItemKindOf(w->Item(0)->MenuItem), TspMenuItemKind::Header);
    EXPECT_EQ(w->ActiveItem, 1);  // a header is never selected
    const RECT r = WinRect();
    ShotScreen("menu-popup-skin-items", r.left - 10, r.top - 10, w->Width() + 30, w->Height() + 30);
    // The normal row shows the skin's active piece, the checked row its normal piece.
    const TspDataSkinMenuItem* mi = w->DSMI;
    TBitmap* pic = w->Item(1)->ActivePicture;
    ASSERT_NE(pic, nullptr);
    const TRect o1 = w->Item(1)->ObjectRect, o2 = w->Item(2)->ObjectRect;
    // Both pieces lie in the same picture. Each is read one pixel below its top and one pixel past
    // ItemLO, and the rows on the screen at the same offsets, so equal colours mean that the right
    // piece was used.
    const COLORREF hot = ColorToRGB(pic->Canvas()->Pixels(mi->ActiveSkinRect.left + mi->ItemLO + 1, mi->ActiveSkinRect.top + 1));
    const COLORREF cold = ColorToRGB(pic->Canvas()->Pixels(mi->SkinRect.left + mi->ItemLO + 1, mi->SkinRect.top + 1));
    EXPECT_EQ(Pixel(r.left + o1.left + mi->ItemLO + 1, r.top + o1.top + 1) & 0xFFFFFF, hot & 0xFFFFFF);
    EXPECT_EQ(Pixel(r.left + o2.left + mi->ItemLO + 1, r.top + o2.top + 1) & 0xFFFFFF, cold & 0xFFFFFF);
    // The header and separator keep their own heights.
    EXPECT_EQ(w->Item(4)->ObjectRect.bottom - w->Item(4)->ObjectRect.top, mi->DividerRect.bottom - mi->DividerRect.top);
}

// Rows stretched to the menu's own item height (the skin's size not used)
// take the skin's font and, for an odd font height, its one pixel up, as rows
// at the skin's size do: at the piece's own height the caption's ink lies on
// the same pixels either way, and not where the menu's default font puts it.
TEST_F(SkinMenusTest, StretchedRowsKeepTheSkinFontAndItsOddHeightShift)
{
    TspSkinData* d = LoadSkinNew();
    MakeForm(100, 100, 300, 200, d);
    // The test changes this object in place. It is the same skin data that the form was given, so
    // a new font height applies to the menus opened afterwards.
    auto* mi = dynamic_cast<TspDataSkinMenuItem*>(d->ObjectList[static_cast<std::size_t>(d->GetIndex("menuitem"))].get());
    ASSERT_NE(mi, nullptr);
    // With the default height equal to the piece's own height, rows are equally high whether the
    // skin's size is used or not. What is left to differ between the runs is the font and its
    // vertical position.
    Skinner->SetDefMenuItemHeight(mi->SkinRect.Height());
    Skinner->DefMenuItemFont()->SetHeight(9);
    // The caption's ink in the second row: the pixels that a blank caption
    // leaves otherwise.
    auto ink = [&](bool SkinSize, bool SkinFont) {
        Skinner->UseSkinSizeInMenu = SkinSize;
        Skinner->UseSkinFontInMenu = SkinFont;
        auto row = [&](const std::string& Caption) {
            // The caption goes into the second row because the first is preselected and would be
            // drawn in its active look.
            TspSkinPopupMenu* m = MakeMenu({"First", Caption});
            m->Popup(300, 300);
            Pump();
            EXPECT_TRUE(Chain()->Visible());
            std::vector<COLORREF> px;
            // ASSERT macros need a function returning void, so this lambda uses EXPECT and leaves
            // by hand; without an open level there is no window to read pixels from.
            if (!Chain()->Visible())
                return px;
            const RECT w = WinRect();
            const TRect o = Win()->Item(1)->ObjectRect;
            EXPECT_EQ(o.Height(), mi->SkinRect.Height());
            for (int y = o.top; y < o.bottom; ++y)
                for (int x = o.left; x < o.right; ++x)
                    px.push_back(Pixel(w.left + x, w.top + y));
            Chain()->Hide();
            Pump();
            return px;
        };
        const auto text = row("Hxgy Menu"), blank = row(" ");
        std::vector<bool> mask;
        for (std::size_t i = 0; i < text.size() && i < blank.size(); ++i)
            mask.push_back(text[i] != blank[i]);
        // Guards the comparisons below: two empty masks would be equal too and prove nothing.
        EXPECT_GT(std::count(mask.begin(), mask.end(), true), 20);
        return mask;
    };
    // One even and one odd height. The shift by one pixel applies to the odd one, so 15 tests the
    // shift and 14 tests that an even height gets none in either mode.
    for (const int height : {14, 15}) {
        SCOPED_TRACE("skin font height " + std::to_string(height));
        mi->FontHeight = height;
        const auto atSkinSize = ink(true, true);
        EXPECT_EQ(ink(false, true), atSkinSize);
        // The counter-check: if the default font gave the same pixels, the equality above could
        // not tell which font was used.
        EXPECT_NE(ink(false, false), atSkinSize) << "the default font is another";
    }
    Skinner->UseSkinSizeInMenu = Skinner->UseSkinFontInMenu = true;
}

TEST_F(SkinMenusTest, ABadPictureIndexEmptiesOnlyTheRowsOwnPieces)
{
    TspSkinData* d = LoadSkinNew();
    MakeForm(100, 100, 300, 200, d);
    int i = d->GetIndex("menuitem");
    ASSERT_NE(i, -1);
    auto* mi = dynamic_cast<TspDataSkinMenuItem*>(d->ObjectList[static_cast<std::size_t>(i)].get());
    const TRect before = mi->SkinRect;
    const int index = mi->ActivePictureIndex;
    // Far outside the list of pictures, and set before the popup, because the rows look up their
    // picture while the menu opens.
    mi->ActivePictureIndex = 999;
    TspSkinPopupMenu* m = MakeMenu({"One", "Two"});
    m->Popup(300, 300);
    Pump();
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_EQ(Win()->Item(0)->ActivePicture, nullptr);
    // The lookup failure may empty the row's own copy, but must not write back into the shared
    // skin data, which other menus use as well.
    EXPECT_EQ(mi->SkinRect, before);
    mi->ActivePictureIndex = index;
}

// ---- bad input ------------------------------------------------------------------------------------------

TEST_F(SkinMenusTest, BadMenusOpenNothingOrOpenSafely)
{
    MakeForm(100, 100, 300, 200, LoadSkinNew());
    {
        // No items at all: no window opens and InMenu stays false.
        TspSkinPopupMenu* m = MakeMenu({});
        m->Popup(300, 300);
        Pump();
        EXPECT_FALSE(Chain()->Visible());
        EXPECT_FALSE(Skinner->InMenu);
    }
    {
        TspSkinPopupMenu* m = MakeMenu({"A", "B"});
        // Items exist but all are hidden. Unlike the empty menu this does open a window, with no
        // rows, so the keys below have to cope with a count of 0 and Esc must still close it.
        m->Items()->Items(0)->SetVisible(false);
        m->Items()->Items(1)->SetVisible(false);
        m->Popup(300, 300);
        Pump();
        EXPECT_TRUE(Chain()->Visible());
        EXPECT_EQ(Win()->ItemCount(), 0);
        Key(VK_DOWN);
        Key(VK_RETURN);
        Key(VK_ESCAPE);
        EXPECT_FALSE(Chain()->Visible());
    }
    {
        // Nothing but separators: there is no row for Down to select or for Return to choose, and
        // after Esc no menu may be open.
        TspSkinPopupMenu* m = MakeMenu({"-", "-", "-"});
        m->Popup(300, 300);
        Pump();
        Key(VK_DOWN);
        Key(VK_RETURN);
        Key(VK_ESCAPE);
        EXPECT_FALSE(Chain()->Visible());
    }
    {
        std::vector<std::string> caps(1000, "Row");
        // An ampersand with no letter after it, so there is no accelerator to take from the
        // caption.
        caps[0] = "&";
        caps[1] = std::string(2000, 'W');
        TspSkinPopupMenu* m = MakeMenu(caps);
        m->Items()->Items(2)->SetImageIndex(55);  // no image list: no image
        m->Popup(300, 300);
        Pump();
        EXPECT_TRUE(Win()->Scroll);
        // The first Up wraps from row 0 to row 999, and the other 29 go on to row 970. The window
        // can show that row only by scrolling, so the first visible row must have moved off 0.
        for (int k = 0; k < 30; ++k)
            Key(VK_UP);
        EXPECT_GT(Win()->VisibleStartIndex, 0);
        Key(VK_ESCAPE);
    }
    // A height of 0 is refused and the value of 20 stays.
    Skinner->SetDefMenuItemHeight(0);
    EXPECT_EQ(Skinner->DefMenuItemHeight(), 20);
}

TEST_F(SkinMenusTest, FreeingTheFormWithAMenuOpenLeavesNoHook)
{
    MakeForm(100, 100, 300, 200);
    TspSkinPopupMenu* m = MakeMenu({"X"});
    m->Popup(300, 300);
    Pump();
    ASSERT_TRUE(AppMessageHookInstalled(Skinner));
    // Copied before the form is deleted, because the address is the key under which the hook was
    // installed and is needed to ask for it afterwards.
    TspFormSkinner* s = Skinner;
    delete Form;
    Form = nullptr;
    EXPECT_FALSE(AppMessageHookInstalled(s));
    // With the last hook gone the application's event is empty again, as no handler was set before
    // the menu opened. The final pump then delivers whatever is still queued, with the form
    // already gone.
    EXPECT_FALSE(static_cast<bool>(Application->OnMessage));
    Pump();
}

// ---- a freed skin data ---------------------------------------------------------------------------

// The skin data of an open menu is freed: every open level forgets the
// skin's pieces at once, before the form component's posted message, so the
// levels paint, take a new size, a key and a click in the built-in look (a
// click on a row with sub-items opens a level, and that level too is built
// without the skin), whichever state the chain is in. Under the address
// sanitizer a level still reading the freed data is a reported use after
// free.
TEST_F(SkinMenusTest, AnOpenMenuForgetsAFreedSkinDataAtOnce)
{
    // The states differ in how many levels hold pointers into the skin data when it is freed: one,
    // two, or none because the menu was closed again.
    enum TState { Open, SubMenuOpen, ClosedAgain };
    const std::pair<TState, const char*> cases[] = {
        {Open, "one level open"},
        {SubMenuOpen, "a sub-menu open"},
        {ClosedAgain, "closed before the skin data goes"},
    };
    const COLORREF window = static_cast<COLORREF>(ColorToRGB(clWindow)) & 0xFFFFFF;
    for (const auto& [state, name] : cases) {
        SCOPED_TRACE(name);
        MakeForm(100, 100, 300, 200, LoadSkinNew());
        TspSkinPopupMenu* m = MakeMenu({"Sub", "Plain"});
        Add(m->Items()->Items(0), "Inner");
        Add(m->Items()->Items(0), "Other");
        m->Popup(300, 300);
        Pump();
        ASSERT_EQ(Chain()->LevelCount(), 1);
        // Without this the null checks below would pass for a level that never had a skin.
        ASSERT_NE(Win()->PW, nullptr) << "the level is not skinned";
        if (state == SubMenuOpen) {
            Key(VK_RIGHT);
            ASSERT_EQ(Chain()->LevelCount(), 2);
            ASSERT_NE(Win(1)->PW, nullptr);
        }
        if (state == ClosedAgain) {
            Key(VK_ESCAPE);
            ASSERT_EQ(Chain()->LevelCount(), 0);
        }
        Data->Free();
        Data = nullptr;
        // Nothing has been pumped: the form component's message is pending.
        EXPECT_EQ(Chain()->SkinData, nullptr);
        // For the case closed beforehand the count is 0 and the loop does not run; there the
        // chain's own pointer, checked above, is what matters.
        for (int level = 0; level < Chain()->LevelCount(); ++level) {
            TspSkinPopupWindow* w = Win(level);
            EXPECT_EQ(w->SD, nullptr);
            EXPECT_EQ(w->PW, nullptr);
            EXPECT_EQ(w->DSMI, nullptr);
            EXPECT_EQ(w->WindowPicture, nullptr);
            for (int i = 0; i < w->ItemCount(); ++i) {
                EXPECT_EQ(w->Item(i)->MI, nullptr);
                EXPECT_EQ(w->Item(i)->ActivePicture, nullptr);
            }
            // RDW_UPDATENOW paints within the call. That keeps the posted message waiting, so the
            // level has to paint correctly on its own.
            RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // Growing by 2 pixels makes the level handle a new size, and the repaint that follows
            // must again manage without the skin's pictures.
            w->SetBounds(w->Left(), w->Top(), w->Width() + 2, w->Height() + 2);
            RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // The built-in look: the rows' side of the window is clWindow
            // (its left end: a sub-menu lies over the right one).
            HeadlessBackend().BringUpToDate();
            const RECT r = WinRect(level);
            EXPECT_EQ(Pixel(r.left + 30, r.bottom - 3) & 0xFFFFFF, window);
            if (state == SubMenuOpen)
                ShotScreen("menu-popup-skin-freed-" + std::to_string(level), r.left - 10, r.top - 10,
                           w->Width() + 30, w->Height() + 30);
        }
        if (Chain()->LevelCount() > 0) {
            // Called directly on the deepest level, since sending the key through the message
            // queue would also deliver the pending message and hide what is tested.
            Win(Chain()->LevelCount() - 1)->PopupKeyDown(VK_DOWN);
            // A click on the row with sub-items opens its level anew.
            TspSkinPopupWindow* w = Win(0);
            const TRect o = w->Item(0)->ObjectRect;
            // Also sent straight to the window, for the same reason. The coordinates are relative
            // to the window, as ObjectRect is, and the release alone is enough, because a click
            // acts on release.
            w->Perform(WM_LBUTTONUP, 0, MAKELPARAM(o.left + 4, o.top + o.Height() / 2));
            ASSERT_EQ(Chain()->LevelCount(), 2);
            EXPECT_EQ(Win(1)->PW, nullptr);
            RedrawWindow(Win(1)->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        // Now the pending message arrives, with levels open that have already dropped the skin.
        // The 600 ms after it outlast the 500 ms sub-menu delay, so a wait still running fires
        // too.
        Pump();
        Tick(600);
        Pump();
        Chain()->Hide();
        Pump();
        // Each case builds its own form and skin data, so the form must go before the next round;
        // the pump after it clears messages that would otherwise run into that round.
        delete Form;
        Form = nullptr;
        Pump();
    }
}
