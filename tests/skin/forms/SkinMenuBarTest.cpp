// The main menu bar: item widths, the marker and the popup of the hidden
// items, the pointer along an open menu, keyboard menu mode, the built-in
// and skinned looks.
#include "platform/gdi/TextLayout.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/Clock.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/StringList.h"

#include "FormTestSupport.h"
#include "MenuTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using formtest::TFormTest;

namespace {

// The bar's menu items in order (the objects after the child buttons).
std::vector<TspSkinMainMenuBarItem*> BarItems(TspSkinMainMenuBar* Bar)
{
    std::vector<TspSkinMainMenuBarItem*> items;
    for (int k = 0; k < Bar->ItemCount(); ++k)
        items.push_back(Bar->Item(k));
    return items;
}

class SkinMenuBarTest : public menutest::TClockedFormTest {
protected:
    // A form with a bar over a main menu of Captions, each with two sub-items.
    void MakeBarForm(const std::vector<std::string>& Captions, TspSkinData* D = nullptr, int Width = 400)
    {
        MakeForm(100, 100, Width, 250, D);
        Menu = new TspSkinMainMenu(Form);
        for (const std::string& c : Captions) {
            TMenuItem* top = Add(Menu->Items(), c);
            Add(top, c + " one");
            Add(top, c + " two");
        }
        Bar = new TspSkinMainMenuBar(Form);
        Bar->SetParent(Form);
        Bar->SetFormSkinner(Skinner);
        if (D)
            Bar->SetSkinData(D);
        Bar->SetMainMenu(Menu);
        Pump();
    }
    TMenuItem* Add(TMenuItem* Parent, const std::string& Caption)
    {
        auto* i = new TMenuItem(Form);
        i->SetCaption(Caption);
        Parent->Add(i);
        return i;
    }
    TPoint BarOrigin() const
    {
        POINT p{0, 0};
        ClientToScreen(Bar->Handle(), &p);
        return TPoint(p.x, p.y);
    }
    static void Key(WORD VK) { menutest::Key(VK); }
    void ClickBar(int X, int Y)
    {
        const TPoint o = BarOrigin();
        HeadlessClick(o.x + X, o.y + Y);
        Application->ProcessMessages();
        Pump();
    }
    TspSkinMenu* Chain() const { return Skinner->SkinMenu; }
    int TextW(const std::string& S, TFont* F)
    {
        TBitmap b;
        b.SetSize(4, 4);
        b.Canvas()->Font()->Assign(F);
        TRect r(0, 0, 0, 0);
        DrawWideText(b.Canvas(), S, r, DT_CALCRECT);
        return r.right - r.left;
    }
    TspSkinMainMenu* Menu = nullptr;
    TspSkinMainMenuBar* Bar = nullptr;
};

}  // namespace

TEST_F(SkinMenuBarTest, BuiltInItemWidthsAndLook)
{
    MakeBarForm({"&File", "&Edit", "&View"});
    ASSERT_EQ(Bar->ItemCount(), 3u);
    Bar->CalcObjectRects();
    int x = 2;
    for (auto* o : BarItems(Bar)) {
        const int w = TextW(o->MenuItem->Caption(), Bar->DefItemFont()) + 12;
        EXPECT_EQ(o->ObjectRect.left, x);
        EXPECT_EQ(o->ObjectRect.right - o->ObjectRect.left, w);
        x += w;
    }
    EXPECT_FALSE(Bar->Scroll);
    const TPoint o = BarOrigin();
    EXPECT_EQ(Pixel(o.x + 3, o.y + 5) & 0xFFFFFF, static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    // Pressed: navy frame, dark fill; its menu opens below it.
    const TRect r = Bar->Item(1)->ObjectRect;
    ClickBar(r.left + 4, 8);
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_TRUE(Bar->Item(1)->Down());
    EXPECT_EQ(Pixel(o.x + r.left, o.y + r.top) & 0xFFFFFF, 0x800000u);
    EXPECT_EQ(Pixel(o.x + r.left + 3, o.y + r.top + 2) & 0xFFFFFF, 0xB59385u);
    RECT pr{};
    GetWindowRect(Chain()->Level(0)->Handle(), &pr);
    EXPECT_EQ(pr.left, o.x + r.left);
    EXPECT_EQ(pr.top, o.y + r.bottom);
    EXPECT_TRUE(Skinner->InMainMenu);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Chain()->Visible());
    Key(VK_ESCAPE);
    EXPECT_FALSE(Skinner->InMainMenu);
    EXPECT_FALSE(Bar->Item(1)->Down());
}

TEST_F(SkinMenuBarTest, ANarrowBarHidesItemsBehindTheMarker)
{
    MakeBarForm({"First", "Second", "Third", "Fourth", "Fifth"}, nullptr, 200);
    Bar->CalcObjectRects();
    ASSERT_TRUE(Bar->Scroll);
    int hidden = 0, firstHidden = -1;
    for (int i = 0; i < static_cast<int>(Bar->ItemCount()); ++i) {
        auto* it = Bar->Item(i);
        if (!it->Visible) {
            ++hidden;
            if (firstHidden < 0)
                firstHidden = i;
            EXPECT_FALSE(it->Enabled);
        } else {
            EXPECT_LE(it->ObjectRect.right, Bar->NewItemsRect.right - 5);
        }
    }
    ASSERT_GT(hidden, 0);
    const TRect m = Bar->MarkerRect();
    EXPECT_EQ(m.right - m.left, 5);
    ClickBar(m.left + 2, 8);
    ASSERT_TRUE(Chain()->Visible());
    TspSkinPopupWindow* w = Chain()->Level(0);
    ASSERT_EQ(w->ItemCount(), hidden);
    EXPECT_EQ(w->Item(0)->MenuItem, Menu->Items()->Items(firstHidden));
    // A wider form brings them back with their old Enabled.
    Key(VK_ESCAPE);
    Form->SetWidth(700);
    Pump();
    Bar->CalcObjectRects();
    for (auto* it : BarItems(Bar)) {
        EXPECT_TRUE(it->Visible);
        EXPECT_TRUE(it->Enabled);
    }
    EXPECT_FALSE(Bar->Scroll);
}

TEST_F(SkinMenuBarTest, AnOpenMenuFollowsThePointerAlongTheBar)
{
    MakeBarForm({"File", "Edit"});
    const TRect a = Bar->Item(0)->ObjectRect, b = Bar->Item(1)->ObjectRect;
    ClickBar(a.left + 4, 8);
    ASSERT_TRUE(Bar->Item(0)->Down());
    const TPoint o = BarOrigin();
    HeadlessMouseMove(o.x + b.left + 4, o.y + 8);
    Pump();
    Bar->MouseTimerProc(nullptr);
    EXPECT_FALSE(Bar->Item(0)->Down());
    EXPECT_TRUE(Bar->Item(1)->Down());
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_EQ(Chain()->Level(0)->Item(0)->MenuItem, Menu->Items()->Items(1)->Items(0));
}

TEST_F(SkinMenuBarTest, KeyboardMenuMode)
{
    MakeBarForm({"&File", "&Edit", "&View"});
    Bar->Item(2)->MenuItem->SetEnabled(false);
    Bar->UpDateEnabledItems();
    std::vector<std::string> log;
    struct THandler {
        std::vector<std::string>* Log;
        void Enter(TObject*) { Log->push_back("enter"); }
        void Exit(TObject*) { Log->push_back("exit"); }
    } h{&log};
    Skinner->OnMainMenuEnter = MakeEvent(&h, &THandler::Enter);
    Skinner->OnMainMenuExit = MakeEvent(&h, &THandler::Exit);
    // F10 (and Alt) reach the form as SC_KEYMENU.
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    Pump();
    ASSERT_TRUE(Skinner->InMainMenu);
    EXPECT_TRUE(Bar->Item(0)->Active);
    Key(VK_RIGHT);
    EXPECT_TRUE(Bar->Item(1)->Active);
    Key(VK_RIGHT);  // skips the disabled item and wraps
    EXPECT_TRUE(Bar->Item(0)->Active);
    Key(VK_LEFT);
    EXPECT_TRUE(Bar->Item(1)->Active);
    Key(VK_RETURN);
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_TRUE(Bar->Item(1)->Down());
    Key(VK_RIGHT);  // a leaf row: the next bar item's menu
    EXPECT_TRUE(Bar->Item(0)->Down());
    ASSERT_TRUE(Chain()->Visible());
    EXPECT_EQ(Chain()->Level(0)->Item(0)->MenuItem, Menu->Items()->Items(0)->Items(0));
    Key(VK_ESCAPE);  // closes the popup, stays in the mode
    EXPECT_FALSE(Chain()->Visible());
    EXPECT_TRUE(Skinner->InMainMenu);
    EXPECT_TRUE(Bar->Item(0)->Active);
    Key('E');  // an accelerator opens its item
    EXPECT_TRUE(Bar->Item(1)->Down());
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Skinner->InMainMenu);
    EXPECT_FALSE(AppMessageHookInstalled(Skinner));
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(SkinMenuBarTest, ChoosingASubItemRunsItAndLeavesTheMode)
{
    MakeBarForm({"&File"});
    int clicks = 0;
    struct THandler {
        int* N;
        void Click(TObject*) { ++*N; }
    } h{&clicks};
    Menu->Items()->Items(0)->Items(1)->OnClick = MakeEvent(&h, &THandler::Click);
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    Key(VK_DOWN);
    ASSERT_TRUE(Chain()->Visible());
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Skinner->InMainMenu);
    EXPECT_FALSE(Skinner->InMenu);
    EXPECT_FALSE(Bar->Item(0)->Down());
}

TEST_F(SkinMenuBarTest, AltF4IsNeverAnAccelerator)
{
    MakeBarForm({"&4th", "&File"});
    TMessage m{};
    m.Msg = WM_SYSKEYDOWN;
    m.WParam = VK_F4;
    HeadlessKeyDown(VK_MENU);
    HeadlessProcessMessages();
    bool handled = false;
    Skinner->FormShortCut(m, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(Chain()->Visible());
    m.WParam = 'F';
    Skinner->FormShortCut(m, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(Chain()->Visible());
    HeadlessKeyUp(VK_MENU);
    Pump();
}

TEST_F(SkinMenuBarTest, SkinnedBarOnSkinNew)
{
    TspSkinData* d = LoadSkinNew();
    MakeBarForm({"&File", "&Edit", "&View", "&Help"}, d, 460);
    ASSERT_TRUE(Bar->FSkinSupport);
    EXPECT_EQ(Bar->Height(), Bar->BarData->SkinRect.bottom - Bar->BarData->SkinRect.top);
    Bar->SetBounds(Bar->Left(), Bar->Top(), Bar->Width(), 60);
    EXPECT_EQ(Bar->Height(), Bar->BarData->SkinRect.bottom - Bar->BarData->SkinRect.top);
    ASSERT_NE(Bar->Item(0)->Data, nullptr);
    // A context menu and a sub-menu over it, for the picture.
    Menu->Items()->Items(0)->Items(0)->SetShortCut(ShortCut('N', TShiftState{ssCtrl}));
    Menu->Items()->Items(0)->Items(1)->SetChecked(true);
    TMenuItem* more = Add(Menu->Items()->Items(0), "More");
    Add(more, "Inner");
    const TRect f = Bar->Item(0)->ObjectRect;
    ClickBar(f.left + 4, 8);
    ASSERT_TRUE(Chain()->Visible());
    Key(VK_UP);
    Key(VK_RIGHT);
    ASSERT_EQ(Chain()->LevelCount(), 2);
    menutest::ShotScreenArea("menu-bar-skinned", 90, 90, 480, 300);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Skinner->InMainMenu);
}

// Freeing the bar's skin data leaves the bar nothing of that skin: its next
// size change and paint show the built-in look. That holds whichever of the
// bar and a form component on the same skin data hears of the end first: the
// form component lays the form out (and the bar with it) only once the skin
// data is gone. Under the address sanitizer a kept piece is a reported use
// after free.
TEST_F(SkinMenuBarTest, AFreedSkinDataLeavesTheBarInTheBuiltInLook)
{
    enum TOrder { BarAlone, BarToldFirst, SkinnerToldFirst };
    const std::pair<TOrder, const char*> cases[] = {
        {BarAlone, "the form component on no skin"},
        {BarToldFirst, "the bar hears of the end before the form component"},
        {SkinnerToldFirst, "the form component hears of the end before the bar"},
    };
    const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
    for (const auto& [order, name] : cases) {
        SCOPED_TRACE(name);
        TspSkinData* d = LoadSkinNew();
        // The one asked last hears first.
        if (order == BarToldFirst) {
            MakeBarForm({"&File", "&Edit", "&View", "&Help"}, d, 460);
        } else {
            MakeBarForm({"&File", "&Edit", "&View", "&Help"}, nullptr, 460);
            Bar->SetSkinData(d);
            if (order == SkinnerToldFirst)
                Skinner->SetSkinData(d);
            Pump();
        }
        ASSERT_TRUE(Bar->FSkinSupport);
        ASSERT_NE(Bar->Item(0)->Data, nullptr);
        ASSERT_NE(Pixel(BarOrigin().x + 3, BarOrigin().y + 5) & 0xFFFFFF, face);
        d->Free();
        Data = nullptr;
        EXPECT_EQ(Bar->SkinData(), nullptr);
        EXPECT_FALSE(Bar->FSkinSupport);
        EXPECT_EQ(Bar->BarData, nullptr);
        EXPECT_EQ(Bar->Picture, nullptr);
        ASSERT_EQ(Bar->ItemCount(), 4);
        for (auto* it : BarItems(Bar)) {
            EXPECT_EQ(it->Data, nullptr);
            EXPECT_EQ(it->Picture, nullptr);
        }
        Pump();
        EXPECT_FALSE(Skinner->SkinSupport());
        Bar->SetBounds(Bar->Left(), Bar->Top(), Bar->Width(), 30);
        EXPECT_EQ(Bar->Height(), 30);
        Bar->Repaint();
        Pump();
        EXPECT_EQ(Pixel(BarOrigin().x + 3, BarOrigin().y + 5) & 0xFFFFFF, face);
        Form->Free();
        Form = nullptr;
    }
}

TEST_F(SkinMenuBarTest, ABarWithoutFormComponentOrMenu)
{
    MakeForm(100, 100, 300, 200);
    auto* bar = new TspSkinMainMenuBar(Form);
    bar->SetParent(Form);
    Pump();
    bar->EnterMenuMode();
    bar->SelectNextBarItem();
    EXPECT_FALSE(bar->ChooseActiveItem());
    EXPECT_FALSE(bar->FindBarAccel('F'));
    auto* menu = new TMainMenu(Form);
    Add(menu->Items(), "&File");
    bar->SetMainMenu(menu);
    Pump();
    bar->Item(0)->MouseDown(0, 0, TMouseButton::Left);  // no form component: nothing opens
    EXPECT_FALSE(Chain()->Visible());
    delete menu;
    EXPECT_TRUE(bar->ObjectList.empty());
    EXPECT_EQ(bar->MainMenu(), nullptr);
}

TEST_F(SkinMenuBarTest, AMergedChildMenuJoinsTheItemsByGroup)
{
    MakeBarForm({"&File", "&Window", "&Help"});
    Menu->Items()->Items(1)->SetGroupIndex(9);
    Menu->Items()->Items(2)->SetGroupIndex(10);
    auto* child = new TMainMenu(Form);
    Add(child->Items(), "&Edit")->SetGroupIndex(1);
    Add(child->Items(), "Child &help")->SetGroupIndex(10);
    auto captions = [&] {
        std::vector<std::string> c;
        for (auto* o : BarItems(Bar))
            c.push_back(o->MenuItem->Caption());
        return c;
    };
    ASSERT_TRUE(Bar->ScrollMenu);
    Bar->Merge(child);
    EXPECT_TRUE(Bar->ChildMenuIn);
    EXPECT_EQ(captions(), (std::vector<std::string>{"&File", "&Edit", "&Window", "Child &help"}));
    EXPECT_FALSE(Bar->ScrollMenu);
    Bar->UnMerge();
    EXPECT_FALSE(Bar->ChildMenuIn);
    EXPECT_EQ(captions(), (std::vector<std::string>{"&File", "&Window", "&Help"}));
    EXPECT_FALSE(Bar->ScrollMenu);  // stays off
    // A merged menu that is freed leaves the bar's own items.
    Bar->Merge(child);
    child->Free();
    EXPECT_EQ(captions(), (std::vector<std::string>{"&File", "&Window", "&Help"}));
    EXPECT_EQ(Bar->GetChildMainMenu(), nullptr);
}

namespace {

// The item's pixel at (X, Y) of its rectangle, on the screen.
COLORREF ItemPixel(TspSkinMainMenuBar* Bar, TspSkinMainMenuBarItem* Item, int X, int Y)
{
    POINT p{Item->ObjectRect.left + X, Item->ObjectRect.top + Y};
    ClientToScreen(Bar->Handle(), &p);
    return HeadlessBackend().Pixel(p.x, p.y) & 0xFFFFFF;
}

}  // namespace

// In tool-bar mode the items are the skin's small tool buttons: normal,
// hot under the pointer; with the transparent option a resting item shows the
// bar; without the tool-button piece an item is blank.
TEST_F(SkinMenuBarTest, ToolBarModeDrawsTheToolButtonLooks)
{
    TspSkinData* d = LoadSkinNew();
    MakeBarForm({"&File", "&Edit"}, d, 460);
    Bar->SetToolBarMode(true);
    Bar->Repaint();
    Pump();
    auto* tool = dynamic_cast<TspDataSkinButtonControl*>(
        d->CtrlList[static_cast<std::size_t>(d->GetControlIndex("resizetoolbutton"))].get());
    ASSERT_NE(tool, nullptr);
    TspSkinMainMenuBarItem* file = Bar->Item(0);
    const int w = file->ObjectRect.Width(), h = file->ObjectRect.Height();
    auto look = [&](const TRect& Src) {
        TBitmap b;
        EXPECT_TRUE(ComposePieceLook(&b, d, tool, Src, w, h));
        return static_cast<COLORREF>(b.Canvas()->Pixels(1, h / 2)) & 0xFFFFFF;
    };
    EXPECT_EQ(ItemPixel(Bar, file, 1, h / 2), look(tool->SkinRect));
    const TPoint o = BarOrigin();
    HeadlessMouseMove(o.x + file->ObjectRect.left + 3, o.y + h / 2);
    Application->ProcessMessages();
    Pump();
    ASSERT_TRUE(file->Active);
    // skin-new's items morph: the hot look is whole after five ticks.
    for (int k = 0; k < 6; ++k) {
        Clock.Advance(25);
        HeadlessProcessMessages();
    }
    HeadlessBackend().BringUpToDate();
    EXPECT_EQ(ItemPixel(Bar, file, 1, h / 2), look(tool->ActiveSkinRect));
    menutest::ShotScreenArea("menu-bar-toolbar-mode", o.x - 10, o.y - 10, 300, h + 20);
    // The bar's own background where no item is, for the see-through cases.
    const COLORREF bar = ItemPixel(Bar, Bar->Item(1), Bar->Item(1)->ObjectRect.Width() + 40, h / 2);
    HeadlessMouseMove(o.x + 400, o.y + 200);
    Application->ProcessMessages();
    Pump();
    ASSERT_FALSE(file->Active);
    for (int k = 0; k < 6; ++k) {
        Clock.Advance(25);
        HeadlessProcessMessages();
    }
    Bar->SetToolBarModeItemTransparent(true);
    Bar->Repaint();
    Pump();
    EXPECT_EQ(ItemPixel(Bar, file, 1, h / 2), bar);
    Bar->SetToolBarModeItemTransparent(false);
    tool->IDName = "gone";
    Bar->Repaint();
    Pump();
    EXPECT_EQ(ItemPixel(Bar, file, 1, h / 2), bar);
    tool->IDName = "resizetoolbutton";
}

// A skin item that asks for morphing fades to its hot look in five steps of
// the morph timer and back when the pointer leaves.
TEST_F(SkinMenuBarTest, HoverMorphsInFiveStepsOnTheClock)
{
    TspSkinData* d = LoadSkinNew();
    const int i = d->GetIndex("mainmenubaritem");
    ASSERT_GE(i, 0);
    d->ObjectList[static_cast<std::size_t>(i)]->Morphing = true;
    d->ObjectList[static_cast<std::size_t>(i)]->MorphKind = mkDefault;
    MakeBarForm({"&File", "&Edit"}, d, 460);
    TspSkinMainMenuBarItem* file = Bar->Item(0);
    ASSERT_TRUE(file->EnableMorphing());
    const int h = file->ObjectRect.Height();
    const COLORREF normal = ItemPixel(Bar, file, 2, 4);
    const TPoint o = BarOrigin();
    HeadlessMouseMove(o.x + file->ObjectRect.left + 3, o.y + h / 2);
    Application->ProcessMessages();
    Pump();
    std::vector<double> steps;
    std::vector<COLORREF> looks;
    for (int k = 0; k < 6; ++k) {
        Clock.Advance(25);
        HeadlessProcessMessages();
        HeadlessBackend().BringUpToDate();
        steps.push_back(file->MorphKf());
        looks.push_back(ItemPixel(Bar, file, 2, 4));
    }
    EXPECT_EQ(steps, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0, 1.0}));
    EXPECT_FALSE(Bar->MorphTimer->Enabled());
    EXPECT_NE(looks[4], normal);
    EXPECT_NE(looks[1], normal);
    EXPECT_NE(looks[1], looks[4]);
    HeadlessMouseMove(o.x + 400, o.y + 200);
    Application->ProcessMessages();
    Pump();
    steps.clear();
    for (int k = 0; k < 5; ++k) {
        Clock.Advance(25);
        HeadlessProcessMessages();
        steps.push_back(file->MorphKf());
    }
    EXPECT_EQ(steps, (std::vector<double>{0.8, 0.6, 0.4, 0.2, 0.0}));
    HeadlessBackend().BringUpToDate();
    EXPECT_EQ(ItemPixel(Bar, file, 2, 4), normal);
}

// With a child's menu merged, the items that do not fit open together from
// the main menu's items followed by the child's.
TEST_F(SkinMenuBarTest, TheHiddenItemsOfAMergedMenuOpenInOneWindow)
{
    MakeBarForm({"First", "Second", "Third"}, nullptr, 180);
    auto* child = new TMainMenu(Form);
    for (const char* c : {"Child one", "Child two"}) {
        TMenuItem* top = Add(child->Items(), c);
        top->SetGroupIndex(5);
        Add(top, std::string(c) + " sub");
    }
    Bar->Merge(child);
    Bar->Repaint();
    Pump();
    int fitting = 0;
    for (auto* o : BarItems(Bar))
        fitting += o->Visible ? 1 : 0;
    ASSERT_GT(fitting, 0);
    ASSERT_LT(fitting, 5);
    Bar->PopupHiddenItems();
    Pump();
    ASSERT_EQ(Chain()->LevelCount(), 1);
    TspSkinPopupWindow* w = Chain()->Level(0);
    std::vector<std::string> all{"First", "Second", "Third", "Child one", "Child two"};
    std::vector<std::string> want(all.begin() + fitting, all.end());
    std::vector<std::string> got;
    for (int k = 0; k < w->ItemCount(); ++k)
        got.push_back(w->Item(k)->MenuItem->Caption());
    EXPECT_EQ(got, want);
    Key(VK_ESCAPE);
}

// The pointer entering and leaving the bar and its items is told.
TEST_F(SkinMenuBarTest, EnterAndLeaveEvents)
{
    MakeBarForm({"&File", "&Edit"});
    struct TLog {
        std::vector<std::string> Lines;
        void Enter(TObject*) { Lines.push_back("bar in"); }
        void Leave(TObject*) { Lines.push_back("bar out"); }
        void ItemIn(TMenuItem* I) { Lines.push_back("in " + I->Caption()); }
        void ItemOut(TMenuItem* I) { Lines.push_back("out " + I->Caption()); }
    } log;
    Bar->OnMouseEnter = MakeEvent(&log, &TLog::Enter);
    Bar->OnMouseLeave = MakeEvent(&log, &TLog::Leave);
    Bar->OnItemMouseEnter = MakeEvent(&log, &TLog::ItemIn);
    Bar->OnItemMouseLeave = MakeEvent(&log, &TLog::ItemOut);
    const TPoint o = BarOrigin();
    const TRect f = Bar->Item(0)->ObjectRect;
    HeadlessMouseMove(o.x + f.left + 3, o.y + 5);
    Application->ProcessMessages();
    Pump();
    HeadlessMouseMove(o.x + f.left + 3, o.y + 150);
    Application->ProcessMessages();
    Pump();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"in &File", "bar in", "bar out", "out &File"}));
}

// A short cut of the child's menu merged into the bar runs like the bar's own.
TEST_F(SkinMenuBarTest, AShortCutOfTheMergedChildMenuRuns)
{
    MakeBarForm({"&File"});
    auto* child = new TMainMenu(Form);
    TMenuItem* top = Add(child->Items(), "&Tools");
    TMenuItem* run = Add(top, "Run");
    run->SetShortCut(ShortCut('K', TShiftState{ssCtrl}));
    struct TCounter {
        int N = 0;
        void Hit(TObject*) { ++N; }
    } runs;
    run->OnClick = MakeEvent(&runs, &TCounter::Hit);
    auto press = [&] {
        HeadlessKeyDown(VK_CONTROL);
        HeadlessProcessMessages();
        TMessage m{WM_KEYDOWN, 'K', 0, 0};
        bool handled = false;
        Form->OnShortCut(m, handled);
        HeadlessKeyUp(VK_CONTROL);
        return handled;
    };
    EXPECT_FALSE(press());
    EXPECT_EQ(runs.N, 0);
    Bar->Merge(child);
    EXPECT_TRUE(press());
    EXPECT_EQ(runs.N, 1);
}

// An item's picture, from the menu's image list or the item's own bitmap,
// sits left of the caption and widens the item by its width and a gap, in
// the built-in look and on the skin's pieces; a disabled list picture is greyed.
TEST_F(SkinMenuBarTest, ItemPicturesWidenTheItemAndSitBeforeTheCaption)
{
    struct TCase {
        const char* Name;
        bool Skinned, FromList, Enabled;
    };
    const TCase cases[] = {
        {"built-in, bitmap", false, false, true},
        {"built-in, list", false, true, true},
        {"built-in, list, disabled", false, true, false},
        {"skinned, bitmap", true, false, true},
        {"skinned, list", true, true, true},
    };
    const COLORREF red = 0x0000FF;  // COLORREF order: pure red
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TspSkinData* d = c.Skinned ? LoadSkinNew() : nullptr;
        MakeBarForm({"&File", "&Edit"}, d, 460);
        TspSkinMainMenuBarItem* file = Bar->Item(0);
        const int plain = file->ObjectRect.Width();
        TMenuItem* item = Menu->Items()->Items(0);
        TBitmap pic;
        pic.SetSize(12, 10);
        pic.Canvas()->Brush()->SetColor(clRed);
        pic.Canvas()->FillRect(TRect(0, 0, 12, 10));
        if (c.FromList) {
            TCustomImageList* list = TCustomImageList::CreateSize(12, 10, Form);
            list->Add(&pic, nullptr);
            Menu->SetImages(list);
            item->SetImageIndex(0);
        } else {
            item->Bitmap()->Assign(&pic);
        }
        item->SetEnabled(c.Enabled);
        Bar->Repaint();
        Pump();
        file = Bar->Item(0);
        EXPECT_EQ(file->ObjectRect.Width(), plain + 12 + 5);
        const int left = c.Skinned ? file->Data->TextRct.left + 2 : 6 + 2;
        const int h = file->ObjectRect.Height();
        const COLORREF mid = ItemPixel(Bar, file, left + 6, h / 2);
        if (c.Enabled)
            EXPECT_EQ(mid, red);
        else
            EXPECT_NE(mid, red);
        EXPECT_NE(ItemPixel(Bar, file, left - 2, h / 2), red);
        EXPECT_NE(ItemPixel(Bar, file, left + 12 + 1, h / 2), red);
        if (c.Skinned && c.FromList)
            menutest::ShotScreenArea("menu-bar-item-pictures", BarOrigin().x - 4, BarOrigin().y - 4, 200, h + 8);
        Form->Free();
        Form = nullptr;
        Pump();
    }
}

// An item whose skin piece has animation frames plays them on the animate
// timer at the piece's interval while the pointer is over it: frame by frame
// up to the hot look, then the timer stops. Leaving starts it afresh at once,
// or, with the inactive animation, plays the frames back.
TEST_F(SkinMenuBarTest, AnAnimatedItemPlaysItsFramesOnTheClock)
{
    TspSkinData* d = LoadSkinNew();
    const int i = d->GetIndex("mainmenubaritem");
    ASSERT_GE(i, 0);
    auto* data = dynamic_cast<TspDataSkinMainMenuBarItem*>(d->ObjectList[static_cast<std::size_t>(i)].get());
    ASSERT_NE(data, nullptr);
    MakeBarForm({"&File", "&Edit"}, d, 460);
    TspSkinMainMenuBarItem* file = Bar->Item(0);
    ASSERT_FALSE(file->EnableAnimation());
    ASSERT_NE(file->Picture, nullptr);
    const int h = file->ObjectRect.Height();
    const TPoint o = BarOrigin();
    auto hover = [&](bool In) {
        HeadlessMouseMove(In ? o.x + file->ObjectRect.left + 3 : o.x + 400, In ? o.y + h / 2 : o.y + 200);
        Application->ProcessMessages();
        Pump();
        HeadlessBackend().BringUpToDate();
    };
    // A skin piece's pixel near its left end, which the item shows unscaled.
    auto piecePixel = [&](const TRect& P) {
        return static_cast<COLORREF>(file->Picture->Canvas()->Pixels(P.left + 2, P.top + 4)) & 0xFFFFFF;
    };
    const COLORREF normal = piecePixel(data->SkinRect), hot = piecePixel(data->ActiveSkinRect),
                   down = piecePixel(data->DownRect);
    ASSERT_NE(hot, normal);
    ASSERT_NE(down, normal);
    ASSERT_NE(down, hot);
    file->Morphing = false;
    hover(true);
    ASSERT_EQ(ItemPixel(Bar, file, 2, 4), hot);
    hover(false);
    ASSERT_EQ(ItemPixel(Bar, file, 2, 4), normal);

    // One frame, the down piece; past it the hot look.
    data->AnimateSkinRect = data->DownRect;
    data->FrameCount = 1;
    data->AnimateInterval = 40;
    data->InActiveAnimation = false;
    ASSERT_TRUE(file->EnableAnimation());
    hover(true);
    EXPECT_TRUE(Bar->AnimateTimer->Enabled());
    EXPECT_EQ(Bar->AnimateTimer->Interval(), 40u);
    EXPECT_EQ(file->CurrentFrame, 0);
    Clock.Advance(25);
    HeadlessProcessMessages();
    EXPECT_EQ(file->CurrentFrame, 0) << "no frame before the interval";
    std::vector<int> frames;
    std::vector<COLORREF> looks;
    // Three intervals: the frame and the look after each.
    auto play = [&] {
        frames.clear();
        looks.clear();
        for (int k = 0; k < 3; ++k) {
            Clock.Advance(40);
            HeadlessProcessMessages();
            HeadlessBackend().BringUpToDate();
            frames.push_back(file->CurrentFrame);
            looks.push_back(ItemPixel(Bar, file, 2, 4));
        }
    };
    play();
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(looks, (std::vector<COLORREF>{down, hot, hot}));
    EXPECT_FALSE(Bar->AnimateTimer->Enabled());
    hover(false);
    EXPECT_EQ(file->CurrentFrame, 0);
    EXPECT_EQ(ItemPixel(Bar, file, 2, 4), normal);

    data->InActiveAnimation = true;
    hover(true);
    play();
    ASSERT_EQ(file->CurrentFrame, 2);
    hover(false);
    play();
    EXPECT_EQ(frames, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(looks, (std::vector<COLORREF>{down, normal, normal}));
    EXPECT_FALSE(Bar->AnimateTimer->Enabled());
    data->FrameCount = 0;
    data->AnimateSkinRect = TRect();
}

// The built-in bar takes DefaultWidth at once and again when the skin goes;
// a skinned bar keeps the width it was given.
TEST_F(SkinMenuBarTest, DefaultWidthHoldsForTheBuiltInLookOnly)
{
    TspSkinData* d = LoadSkinNew();
    MakeBarForm({"&File"}, nullptr, 460);
    Bar->SetAlign(alNone);
    Bar->SetWidth(150);
    Bar->SetDefaultWidth(333);
    EXPECT_EQ(Bar->Width(), 333);
    Bar->SetSkinData(d);
    ASSERT_TRUE(Bar->FSkinSupport);
    Bar->SetWidth(200);
    Bar->SetDefaultWidth(280);
    EXPECT_EQ(Bar->Width(), 200);
    d->ClearSkin();
    Pump();
    EXPECT_FALSE(Bar->FSkinSupport);
    EXPECT_EQ(Bar->Width(), 280);
    Bar->SetDefaultWidth(0);
    EXPECT_EQ(Bar->Width(), 280);
}

// With the skin's see-through bar the parent's background shows where no
// item is, and moving the bar or the parent's notice repaints it.
TEST_F(SkinMenuBarTest, ASeeThroughSkinShowsTheParentUnderTheBar)
{
    TspSkinData* d = LoadSkinNew();
    MakeBarForm({"&File"}, d, 460);
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(static_cast<TColor>(0x00C000));  // green
    panel->SetBounds(0, 60, 440, 80);
    Bar->SetParent(panel);
    Bar->SetAlign(alNone);
    Bar->SetBounds(10, 20, 400, Bar->Height());
    Bar->Repaint();
    Pump();
    const int h = Bar->Height();
    const TPoint away = Bar->ClientToScreen(TPoint(380, h / 2));
    const COLORREF strip = Pixel(away.x, away.y) & 0xFFFFFF;
    ASSERT_NE(strip, 0x00C000u);
    d->MainMenuBarTransparent = true;
    SendMessage(Bar->Handle(), WM_CHECKPARENTBG, 0, 0);
    Pump();
    EXPECT_EQ(Pixel(away.x, away.y) & 0xFFFFFF, 0x00C000u);
    d->MainMenuBarTransparent = false;
    Bar->Repaint();
    Pump();
    EXPECT_EQ(Pixel(away.x, away.y) & 0xFFFFFF, strip);
    // A bar moved over a changed parent shows the parent as it is now.
    panel->SetColor(static_cast<TColor>(0x0000C0));
    d->MainMenuBarTransparent = true;
    Bar->SetLeft(12);
    Pump();
    const TPoint moved = Bar->ClientToScreen(TPoint(380, h / 2));
    EXPECT_EQ(Pixel(moved.x, moved.y) & 0xFFFFFF, 0x0000C0u);
    d->MainMenuBarTransparent = false;
}

// The menu bar's block of the program's main form description, read from the
// program's source, without the references to the form's other components
// (skin data, main menu, form component), which only the whole form resolves.
static std::string ProgramsMenuBarDescription()
{
    const char* src = std::getenv("TARNELLO_SOURCE_DIR");
    auto lines = std::make_unique<TStringList>();
    lines->LoadFromFile(std::string(src ? src : ".") + "/app/windows/MainForm.cpp");
    std::string text;
    bool inside = false;
    for (int i = 0; i < lines->Count(); ++i) {
        const std::string& line = lines->Get(i);
        if (!inside && line == "  object spSkinMainMenuBar1: TspSkinMainMenuBar")
            inside = true;
        if (!inside)
            continue;
        const std::string body = line.substr(std::min<std::size_t>(2, line.size()));
        if (body.rfind("  SkinData = ", 0) != 0 && body.rfind("  MainMenu = ", 0) != 0 &&
            body.rfind("  FormSkinner = ", 0) != 0)
            text += body + "\n";
        if (line == "  end")
            break;
    }
    return text;
}

// The program's bar as its form description gives it: its own item font
// instead of the skin's, and the skin area it is linked to. The bar starts
// from other values, so each one checked is the description's.
TEST(SkinMenuBarDescriptionTest, TheProgramsBarReadsItsAreaAndItsOwnItemFont)
{
    RegisterSkinFormsClasses();
    const std::string description = ProgramsMenuBarDescription();
    ASSERT_NE(description.find("TspSkinMainMenuBar"), std::string::npos);
    ASSERT_NE(description.find("DefItemFont.Name"), std::string::npos);
    ASSERT_EQ(description.substr(description.size() - 4), "end\n");
    TspSkinMainMenuBar bar(nullptr);
    bar.SetAreaName("elsewhere");
    bar.UseSkinFont = true;
    bar.DefItemFont()->SetName("Courier New");
    bar.DefItemFont()->SetHeight(20);
    bar.DefItemFont()->SetColor(clRed);
    ReadComponentText(&bar, description);
    EXPECT_EQ(bar.AreaName(), "mainmenubararea");
    EXPECT_FALSE(bar.UseSkinFont);
    EXPECT_EQ(bar.DefItemFont()->Name(), "Arial");
    EXPECT_EQ(bar.DefItemFont()->Height(), 14);
    EXPECT_EQ(bar.DefItemFont()->Color(), clBtnText);
    EXPECT_EQ(bar.Align(), alTop);
    EXPECT_TRUE(bar.UseSkinSize);
    EXPECT_TRUE(bar.ScrollMenu);
    EXPECT_EQ(bar.DefaultHeight(), 22);
    EXPECT_EQ(bar.SkinDataName(), "mainmenubar");
}
