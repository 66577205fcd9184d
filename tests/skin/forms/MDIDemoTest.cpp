// The MDI demo: a skinned main form with a menu bar and a tabs bar, five
// skinned children tiled, cascaded, one maximized, a tab dragged and the
// hidden-tabs menu opened; headless and on the X display.
#include "platform/backend/X11.h"
#include "skin/forms/SkinMDITabsBar.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"
#include "support/X11TestSession.h"

#include "FormTestSupport.h"

#include <algorithm>

using formtest::TFormTest;

namespace {

class MDIDemoTest : public TFormTest {
protected:
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        TFormTest::TearDown();
    }
    void BuildDemo(int X, int Y)
    {
        TspSkinData* d = LoadSkinNew();
        Form = new TForm(Owner);
        Form->SetName("Main");
        Form->SetCaption("Tarnello MDI");
        Form->SetFormStyle(fsMDIForm);
        Application->SetMainForm(Form);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSkinData(d);
        auto* menu = new TspSkinMainMenu(Form);
        for (const char* c : {"&File", "&Edit", "&Window"}) {
            auto* i = new TMenuItem(Form);
            i->SetCaption(c);
            menu->Items()->Add(i);
            auto* sub = new TMenuItem(Form);
            sub->SetCaption("Item");
            i->Add(sub);
            WindowItem = i;
        }
        Form->SetWindowMenu(WindowItem);
        MenuBar = new TspSkinMainMenuBar(Form);
        MenuBar->SetParent(Form);
        MenuBar->SetFormSkinner(Skinner);
        MenuBar->SetSkinData(d);
        MenuBar->SetMainMenu(menu);
        Tabs = new TspSkinMDITabsBar(Form);
        Tabs->SetParent(Form);
        Tabs->SetAlign(alTop);
        Tabs->SetTop(100);
        Tabs->SetSkinData(d);
        Tabs->SetFormSkinner(Skinner);
        Tabs->ShowCloseButtons = true;
        Skinner->SetMDITabsBar(Tabs);
        Form->SetBounds(X, Y, 720, 420);
        Form->Show();
        Pump();
        for (int i = 1; i <= 5; ++i) {
            auto* c = new TForm(Owner);
            c->SetName("Doc" + std::to_string(i));
            c->SetCaption("Document " + std::to_string(i));
            c->SetFormStyle(fsMDIChild);
            c->SetBounds(20 * i, 20 * i, 260, 180);
            auto* s = new TspFormSkinner(c);
            s->SetSkinData(d);
            c->Show();
            Pump();
            Kids.push_back(c);
        }
    }
    void Steps(const std::function<void(const std::string&)>& ShotFn, const std::function<void()>& Settle)
    {
        Skinner->Tile();
        Settle();
        ShotFn("mdi-demo-tiled");
        Skinner->Cascade();
        Settle();
        ShotFn("mdi-demo-cascaded");
        FindFormSkinner(Kids[2])->SetWindowState(wsMaximized);
        Settle();
        EXPECT_TRUE(Skinner->MDIChildMaximized());
        EXPECT_NE(Skinner->FrameCaptionText().find(" - [Document"), std::string::npos);
        // The child's system menu, close, restore and minimize buttons on the bar.
        EXPECT_EQ(static_cast<std::size_t>(MenuBar->ButtonsCount), 4u);
        MenuBar->Repaint();
        Settle();
        ShotFn("mdi-demo-maximized");
        FindFormSkinner(Kids[2])->SetWindowState(wsNormal);
        Settle();
        // Drag the first tab two tabs to the right.
        Tabs->CalcTabRects();
        const TRect r0 = Tabs->Tabs(0)->ObjectRect, r2 = Tabs->Tabs(2)->ObjectRect;
        TCustomForm* first = Tabs->Tabs(0)->Child;
        const int x0 = r0.left + 10, x1 = x0 + (r2.right - r0.right);
        SendMessage(Tabs->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, 5));
        SendMessage(Tabs->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 1, 5));
        SendMessage(Tabs->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, 5));
        Tabs->Repaint();
        Settle();
        ShotFn("mdi-demo-tab-drag");
        SendMessage(Tabs->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x1, 5));
        Settle();
        EXPECT_EQ(Tabs->Tabs(2)->Child, first);
        // Narrow tabs: the hidden ones are listed by the right-hand button.
        Tabs->MinTabWidth = 200;
        Tabs->Repaint();
        Settle();
        ASSERT_NE(Tabs->HideListButton(), nullptr);
        Tabs->FillListMenu(true);
        const TPoint p = Tabs->ClientToScreen(TPoint(Tabs->Width() - 15, Tabs->Height()));
        Tabs->HideListMenu()->Popup(p.x, p.y);
        Settle();
        EXPECT_TRUE(Skinner->SkinMenu->Visible());
        ShotFn("mdi-demo-hidden-tabs-menu");
        Skinner->SkinMenu->Hide();
        Settle();
    }
    // What each step of the demo shows, read through At (a screen pixel as
    // 0x00BBGGRR): the same on the memory screen and on the X display.
    void CheckStep(const std::string& Name, const std::function<COLORREF(int, int)>& At)
    {
        // The caption band of skin-new, as the screen shows it.
        const COLORREF band =
            static_cast<COLORREF>(Skinner->SkinData()->FPicture->Canvas()->Pixels(150, 2)) & 0xFFFFFF;
        auto pixelIn = [&](TWinControl* W, int X, int Y) {
            const TPoint p = W->ClientToScreen(TPoint(X, Y));
            return At(p.x, p.y);
        };
        if (Name == "mdi-demo-tiled") {
            // Every child shows whole, side by side: its own skinned caption band.
            for (TForm* k : Kids) {
                const RECT r = formtest::RectOf(k);
                EXPECT_EQ(At((r.left + r.right) / 2, r.top + 2), band) << k->Name();
            }
        } else if (Name == "mdi-demo-cascaded") {
            // The last child lies on top, down and right of the first.
            const RECT first = formtest::RectOf(Kids.front()), last = formtest::RectOf(Kids.back());
            EXPECT_LT(first.left, last.left);
            EXPECT_LT(first.top, last.top);
            EXPECT_EQ(At((last.left + last.right) / 2, last.top + 2), band);
        } else if (Name == "mdi-demo-maximized") {
            // The maximized child's buttons are drawn on the bar, away from its background.
            ASSERT_EQ(static_cast<std::size_t>(MenuBar->ButtonsCount), 4u);
            const TRect close = MenuBar->ChildButton(1)->ObjectRect;
            const COLORREF barBg = pixelIn(MenuBar, MenuBar->Width() / 2, 1);
            bool drawn = false;
            for (int y = close.top; y < close.bottom && !drawn; ++y)
                for (int x = close.left; x < close.right && !drawn; ++x)
                    drawn = pixelIn(MenuBar, x, y) != barBg;
            EXPECT_TRUE(drawn);
        } else if (Name == "mdi-demo-tab-drag") {
            // The dragged tab is drawn over the others at the pointer.
            EXPECT_TRUE(Tabs->IsDrag);
            const TRect dragged = Tabs->Tabs(0)->ObjectRect;
            EXPECT_GT(dragged.left, 15);
        } else if (Name == "mdi-demo-hidden-tabs-menu") {
            // The menu of the hidden tabs lists exactly those, and it is on the screen:
            // its first row is not what the tabs bar shows beneath it.
            int hidden = 0;
            for (int i = 0; i < Tabs->TabCount(); ++i)
                hidden += Tabs->Tabs(i)->Visible ? 0 : 1;
            ASSERT_EQ(Skinner->SkinMenu->LevelCount(), 1);
            EXPECT_EQ(Skinner->SkinMenu->Level(0)->ItemCount(), hidden);
            EXPECT_GT(hidden, 0);
            RECT m{};
            GetWindowRect(Skinner->SkinMenu->Level(0)->Handle(), &m);
            int differ = 0;
            for (int x = m.left + 2; x < m.right - 2; x += 3)
                differ += At(x, m.top + 6) != band ? 1 : 0;
            EXPECT_GT(differ, 0);
        }
    }
    TForm* Form = nullptr;
    TMenuItem* WindowItem = nullptr;
    TspSkinMainMenuBar* MenuBar = nullptr;
    TspSkinMDITabsBar* Tabs = nullptr;
    std::vector<TForm*> Kids;
};

TEST_F(MDIDemoTest, TheMDIDemoRunsHeadless)
{
    BuildDemo(40, 40);
    std::vector<std::string> shown;
    Steps(
        [&](const std::string& Name) {
            shown.push_back(Name);
            EXPECT_TRUE(tarnello::test::SaveScreenArea(Form->Left() - 10, Form->Top() - 10, Form->Width() + 120,
                                                       Form->Height() + 120, Name + ".png"));
            CheckStep(Name, [](int X, int Y) { return Pixel(X, Y) & 0xFFFFFF; });
        },
        [] { Pump(); });
    EXPECT_EQ(shown, (std::vector<std::string>{"mdi-demo-tiled", "mdi-demo-cascaded", "mdi-demo-maximized",
                                               "mdi-demo-tab-drag", "mdi-demo-hidden-tabs-menu"}));
}

class MDIDemoX11Test : public MDIDemoTest {
protected:
    void SetUp() override
    {
        MDIDemoTest::SetUp();
        if (!X11.Ok())
            GTEST_SKIP() << "no X display";
        X11.Select();
    }
    void TearDown() override
    {
        if (X11.Ok()) {
            for (TForm* k : Kids)
                k->Free();
            Kids.clear();
            if (Form)
                Form->Free();
            Form = nullptr;
            X11.Release();
        }
        MDIDemoTest::TearDown();
    }
    tarnello::test::X11TestSession X11;
};

// The demo keeps to its own band of the shared screen (x 520-1270, y 20-540).
TEST_F(MDIDemoX11Test, TheMDIDemoShowsOnTheXScreen)
{
    BuildDemo(530, 30);
    ASSERT_TRUE(X11.PumpUntil([&] { return IsWindowVisible(Tabs->Handle()) != 0; }));
    // Each step is looked at on the X screen itself, read back from the display.
    auto at = [&](int X, int Y) {
        const std::uint32_t rgb = X11.Peer().RootPixel(X, Y);
        return static_cast<COLORREF>(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    };
    std::vector<std::string> shown;
    Steps(
        [&](const std::string& Name) {
            shown.push_back(Name);
            EXPECT_TRUE(X11.SaveArea(520, 20, 740, 480, "x11-" + Name + ".png"));
            CheckStep(Name, at);
        },
        [&] { X11.Settle(200); });
    EXPECT_EQ(shown.size(), 5u);
    // In Spanish: the maximized child's system menu from the bar speaks the
    // skin's Spanish string table.
    formtest::UseSpanishStrings(Owner, Skinner->SkinData());
    FindFormSkinner(Kids[1])->SetWindowState(wsMaximized);
    X11.Settle(200);
    ASSERT_EQ(MenuBar->ButtonsCount, 4);
    MenuBar->Repaint();
    const TRect sys = MenuBar->ChildButton(0)->ObjectRect;
    SendMessage(MenuBar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sys.left + 2, sys.top + 2));
    SendMessage(MenuBar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(sys.left + 2, sys.top + 2));
    ASSERT_TRUE(X11.PumpUntil([&] { return Skinner->SkinMenu->Visible(); }));
    X11.Settle(200);
    const auto captions = formtest::FirstLevelCaptions(Skinner->SkinMenu);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "&Restaurar"), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "&Cerrar"), captions.end());
    EXPECT_TRUE(X11.SaveArea(520, 20, 740, 480, "x11-mdi-demo-es-system-menu.png"));
    Skinner->SkinMenu->Hide();
    X11.Settle(50);
    Skinner->SkinData()->SetResourceStrData(nullptr);
}

}  // namespace
