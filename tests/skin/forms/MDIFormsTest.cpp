// Skinned MDI main forms and children: tile and cascade, maximizing one
// child maximizing all, the caption suffix, the window menu, the tabs bar,
// and children freed while active.
#include "FormTestSupport.h"

#include "platform/gui/Mask.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Clock.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMDITabsBar.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>
#include <functional>

namespace {

using namespace formtest;

struct TFreeOnClose : TObject {
    void Close(TObject*, TCloseAction& Action) { Action = caFree; }
};

struct TTabLog : TObject {
    std::vector<std::string> Lines;
    void Leave(TspMDITab* T) { Lines.push_back("leave " + T->Child->Name()); }
    void Enter(TspMDITab* T) { Lines.push_back("enter " + T->Child->Name()); }
};

class MDIFormsTest : public TFormTest {
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        OldMain = Application->MainForm();
    }
    void TearDown() override
    {
        Application->SetMainForm(OldMain);
        TFormTest::TearDown();
    }
    // An MDI main form whose free MDI area is W x H (below a tabs bar when asked).
    void MakeMain(int W, int H, bool WithSkin, bool WithBar = false)
    {
        Main = new TForm(Owner);
        Main->SetName("Main");
        Main->SetCaption("Main");
        Main->SetFormStyle(fsMDIForm);
        Application->SetMainForm(Main);
        MainSkinner = new TspFormSkinner(Main);
        if (WithSkin)
            MainSkinner->SetSkinData(LoadSkinNew());
        auto* menu = new TMainMenu(Main);
        WindowItem = new TMenuItem(menu);
        WindowItem->SetCaption("Window");
        menu->Items()->Add(WindowItem);
        Main->SetWindowMenu(WindowItem);
        if (WithBar) {
            Bar = new TspSkinMDITabsBar(Main);
            Bar->SetParent(Main);
            Bar->SetAlign(alTop);
            Bar->SetFormSkinner(MainSkinner);
            if (WithSkin)
                Bar->SetSkinData(Data);
            MainSkinner->SetMDITabsBar(Bar);
        }
        Main->SetBounds(0, 0, 200, 200);
        Main->Show();
        Pump();
        const int barH = Bar ? Bar->Height() : 0;
        Main->SetClientWidth(W);
        Main->SetClientHeight(H + barH);
        Pump();
    }
    TForm* Child(const std::string& Name, bool Show = true)
    {
        auto* c = new TForm(Owner);
        c->SetName(Name);
        c->SetCaption(Name);
        c->SetFormStyle(fsMDIChild);
        c->SetBounds(10, 10, 220, 160);
        c->OnClose = MakeEvent(&FreeOnClose, &TFreeOnClose::Close);
        auto* s = new TspFormSkinner(c);
        if (Data)
            s->SetSkinData(Data);
        if (Show) {
            c->Show();
            Pump();
        }
        return c;
    }
    static TspFormSkinner* S(TCustomForm* F) { return FindFormSkinner(F); }
    // A menu bar over the main form's menu, known to the main form's component.
    TspSkinMainMenuBar* MakeMenuBar(bool Skinned)
    {
        auto* bar = new TspSkinMainMenuBar(Main);
        bar->SetParent(Main);
        bar->SetFormSkinner(MainSkinner);
        if (Skinned)
            bar->SetSkinData(Data);
        bar->SetMainMenu(static_cast<TMainMenu*>(WindowItem->Owner()));
        MainSkinner->MainMenuBar = bar;
        Pump();
        return bar;
    }
    // The main form goes with its children and its skin, for the next round of a table.
    void FreeMain()
    {
        MainSkinner->MainMenuBar = nullptr;
        Main->Free();
        Main = nullptr;
        Data = nullptr;
        Pump();
    }
    // The pointer at a point of W, as the user moves it there.
    static void PointAt(TWinControl* W, int X, int Y)
    {
        const TPoint p = W->ClientToScreen(TPoint(X, Y));
        HeadlessMouseMove(p.x, p.y);
        Application->ProcessMessages();
        Pump();
    }
    // A pixel of a menu-bar button's piece, two pixels in from its corner.
    COLORREF PiecePixel(const TspSkinMainMenuBarButton& B, const TRect& P) const
    {
        TBitmap* pic = ActivePictureAt(Data, B.Data->ActivePictureIndex);
        EXPECT_NE(pic, nullptr);
        return pic ? static_cast<COLORREF>(pic->Canvas()->Pixels(P.left + 2, P.top + 2)) & 0xFFFFFF : 0u;
    }
    std::vector<std::string> MenuNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < WindowItem->Count(); ++i)
            names.push_back(WindowItem->Items(i)->Name() + (WindowItem->Items(i)->Checked() ? "*" : ""));
        return names;
    }
    void BarMouse(UINT Msg, int X, int Y, WPARAM Keys = MK_LBUTTON)
    {
        SendMessage(Bar->Handle(), Msg, Keys, MAKELPARAM(X, Y));
        Pump();
    }
    TCustomForm* OldMain = nullptr;
    TForm* Main = nullptr;
    TspFormSkinner* MainSkinner = nullptr;
    TMenuItem* WindowItem = nullptr;
    TspSkinMDITabsBar* Bar = nullptr;
    TFreeOnClose FreeOnClose;
};

TEST_F(MDIFormsTest, TheFreeAreaIsWhatAlignedControlsLeave)
{
    MakeMain(400, 300, false, true);
    EXPECT_EQ(MainSkinner->GetMDIClientRect(), TRect(0, Bar->Height(), 400, Bar->Height() + 300));
}

TEST_F(MDIFormsTest, FourChildrenTileInto200By150CellsFromTheLastAtTheBottomRight)
{
    MakeMain(400, 300, false);
    std::vector<TForm*> kids{Child("A"), Child("B"), Child("C"), Child("D")};
    // The tiling order follows the main form's child list (front to back).
    std::vector<TCustomForm*> order;
    for (int i = 0; i < Main->MDIChildCount(); ++i)
        order.push_back(Main->MDIChildren(i));
    MainSkinner->Tile();
    Pump();
    EXPECT_EQ(order[3]->BoundsRect(), TRect(200, 150, 400, 300));
    EXPECT_EQ(order[2]->BoundsRect(), TRect(200, 0, 400, 150));
    EXPECT_EQ(order[1]->BoundsRect(), TRect(0, 150, 200, 300));
    EXPECT_EQ(order[0]->BoundsRect(), TRect(0, 0, 200, 150));
}

TEST_F(MDIFormsTest, ThreeChildrenTiledVerticallyGetThreeFullHeightColumns)
{
    MakeMain(600, 300, false);
    Child("A");
    Child("B");
    Child("C");
    MainSkinner->TileMode = tbVertical;
    MainSkinner->Tile();
    Pump();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Main->MDIChildren(i)->BoundsRect(), TRect(200 * i, 0, 200 * (i + 1), 300)) << i;
}

TEST_F(MDIFormsTest, CascadeStepsByTheCaptionAndWrapsItsOffsets)
{
    MakeMain(800, 300, false);
    for (int i = 0; i < 10; ++i)
        Child("C" + std::to_string(i));
    MainSkinner->Cascade();
    Pump();
    // Without a skin the step is the caption height + 3 = 22: D = 160 div 22 = 7.
    const int cw = 800 - 7 * 22, ch = std::max(300 - 7 * 22, MainSkinner->GetMinHeight());
    int p = 0;
    for (int i = 9; i >= 0; --i) {
        if (p + cw > 800 || p + ch > 300)
            p = 0;
        EXPECT_EQ(Main->MDIChildren(i)->BoundsRect(), TRect(p, p, p + cw, p + ch)) << i;
        p += 22;
    }
}

TEST_F(MDIFormsTest, CascadeOnASkinWhoseClientStartsAtTheTopStillSteps)
{
    MakeMain(800, 600, true);
    Child("A");
    Child("B");
    // A skin applied with its client at row 0: the step is at least one pixel.
    ASSERT_TRUE(MainSkinner->FSkinSupport);
    MainSkinner->NewClRect.top = 0;
    MainSkinner->Cascade();
    Pump();
    EXPECT_EQ(Main->MDIChildren(1)->Left(), 0);
    EXPECT_EQ(Main->MDIChildren(0)->Left(), 1);
}

TEST_F(MDIFormsTest, CascadeWithSkinNewStepsByTheSkinsClientTop)
{
    MakeMain(800, 600, true);
    Child("A");
    Child("B");
    const int step = MainSkinner->NewClRect.top;
    ASSERT_GT(step, 0);
    MainSkinner->Cascade();
    Pump();
    EXPECT_EQ(Main->MDIChildren(1)->Left(), 0);
    EXPECT_EQ(Main->MDIChildren(0)->Left(), step);
    EXPECT_EQ(Main->MDIChildren(0)->Top(), step);
}

TEST_F(MDIFormsTest, TileAndCascadeWithoutChildrenOrWithAnEmptyAreaDoNothingHarmful)
{
    MakeMain(400, 300, false);
    const TRect mainBounds = Main->BoundsRect();
    MainSkinner->Tile();
    MainSkinner->Cascade();
    MainSkinner->CloseAll();
    Pump();
    // Without children nothing changes: no child, the same place, nothing maximized.
    EXPECT_EQ(Main->MDIChildCount(), 0);
    EXPECT_EQ(Main->BoundsRect(), mainBounds);
    EXPECT_FALSE(MainSkinner->MDIChildMaximized());
    Main->SetClientWidth(0);
    Main->SetClientHeight(0);
    TForm* a = Child("A");
    MainSkinner->Tile();
    MainSkinner->TileMode = tbVertical;
    MainSkinner->Tile();
    MainSkinner->Cascade();
    Pump();
    // With no free area the child lives on, shown, at no negative place.
    ASSERT_EQ(Main->MDIChildCount(), 1);
    EXPECT_TRUE(a->Visible());
    EXPECT_GE(a->Left(), 0);
    EXPECT_GE(a->Top(), 0);
    EXPECT_FALSE(MainSkinner->MDIChildMaximized());
    // Given room again, tiling gives the one child the whole free area.
    Main->SetClientWidth(400);
    Main->SetClientHeight(300);
    Pump();
    MainSkinner->TileMode = tbHorizontal;
    MainSkinner->Tile();
    Pump();
    const TRect area = MainSkinner->GetMDIClientRect();
    EXPECT_EQ(a->BoundsRect(), TRect(0, 0, area.Width(), area.Height()));
}

TEST_F(MDIFormsTest, MaximizingOneChildMaximizesAllAndTheMainCaptionNamesIt)
{
    MakeMain(500, 400, true);
    TForm* a = Child("A");
    TForm* b = Child("B");
    TForm* fixed = Child("Fixed");
    S(fixed)->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu, spforms::biMinimize});
    S(b)->SetWindowState(wsMaximized);
    Pump();
    EXPECT_TRUE(MainSkinner->MDIChildMaximized());
    EXPECT_EQ(S(a)->WindowState(), wsMaximized);
    EXPECT_EQ(S(b)->WindowState(), wsMaximized);
    EXPECT_EQ(S(fixed)->WindowState(), wsNormal);
    EXPECT_EQ(b->BoundsRect(), TRect(0, 0, 500, 400));
    // The maximized child has no frame: its client is the whole window.
    EXPECT_EQ(b->ClientWidth(), 500);
    EXPECT_EQ(b->ClientHeight(), 400);
    TCustomForm* shown = MainSkinner->GetMaximizedMDIChild();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(MainSkinner->FrameCaptionText(), "Main - [" + shown->Caption() + "]");
    EXPECT_EQ(SendMessage(Main->Handle(), WM_MDIISMAXIMIZED, 0, 0), 1);
    // A child shown beside a maximized one is maximized at once.
    TForm* late = Child("Late");
    EXPECT_EQ(S(late)->WindowState(), wsMaximized);
    // Restoring one restores all.
    S(b)->SetWindowState(wsNormal);
    Pump();
    EXPECT_FALSE(MainSkinner->MDIChildMaximized());
    for (TForm* f : {a, b, late})
        EXPECT_EQ(S(f)->WindowState(), wsNormal) << f->Name();
    EXPECT_EQ(MainSkinner->FrameCaptionText(), "Main");
    EXPECT_NE(b->ClientWidth(), b->Width());
}

// A maximized child's buttons sit on the main form's menu bar: system menu
// at the left, close, restore and minimize at the right; minimize is
// disabled without biMinimize; the buttons act on the child.
TEST_F(MDIFormsTest, AMaximizedChildPutsItsFourButtonsOnTheMenuBar)
{
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        MakeMain(500, 400, skinned);
        auto* bar = MakeMenuBar(skinned);
        TForm* a = Child("A");
        TForm* b = Child("B");
        S(b)->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu, spforms::biMaximize});
        EXPECT_TRUE((bar->ButtonsCount == 0));
        S(b)->SetWindowState(wsMaximized);
        Pump();
        ASSERT_EQ(static_cast<std::size_t>(bar->ButtonsCount), 4u);
        EXPECT_TRUE(bar->FMDIChildMax);
        const std::vector<TStdCommand> order{cmSysMenu, cmClose, cmMaximize, cmMinimize};
        bar->Repaint();
        Pump();
        for (std::size_t i = 0; i < 4; ++i) {
            const TspSkinMainMenuBarButton& btn = *bar->ChildButton(i);
            EXPECT_EQ(btn.Command, order[i]);
            EXPECT_EQ(btn.Enabled, btn.Command != cmMinimize) << i;
            EXPECT_EQ(btn.Data != nullptr, skinned) << i;
            EXPECT_GT(btn.ObjectRect.Width(), 0);
        }
        // System menu at the left end, close at the right end, then restore, then minimize.
        EXPECT_LT(bar->ChildButton(0)->ObjectRect.right, bar->NewItemsRect.left + 1);
        EXPECT_GT(bar->ChildButton(1)->ObjectRect.left, bar->ChildButton(2)->ObjectRect.left);
        EXPECT_GT(bar->ChildButton(2)->ObjectRect.left, bar->ChildButton(3)->ObjectRect.left);
        EXPECT_LE(bar->ChildButton(1)->ObjectRect.right, bar->Width());
        // A press on the disabled minimize button does nothing.
        const TRect mr = bar->ChildButton(3)->ObjectRect;
        SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mr.left + 2, mr.top + 2));
        SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(mr.left + 2, mr.top + 2));
        Pump();
        EXPECT_TRUE(MainSkinner->MDIChildMaximized());
        // The restore button restores every child and the buttons go.
        const TRect rr = bar->ChildButton(2)->ObjectRect;
        SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rr.left + 2, rr.top + 2));
        SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(rr.left + 2, rr.top + 2));
        Pump();
        EXPECT_FALSE(MainSkinner->MDIChildMaximized());
        EXPECT_EQ(S(a)->WindowState(), wsNormal);
        EXPECT_TRUE((bar->ButtonsCount == 0));
        // Maximized again, the close button closes the maximized child (freed on close).
        S(a)->SetWindowState(wsMaximized);
        Pump();
        ASSERT_EQ(static_cast<std::size_t>(bar->ButtonsCount), 4u);
        TCustomForm* shown = MainSkinner->GetMaximizedMDIChild();
        ASSERT_NE(shown, nullptr);
        const std::string closing = shown->Name();
        bar->Repaint();
        Pump();
        const TRect cr = bar->ChildButton(1)->ObjectRect;
        SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cr.left + 2, cr.top + 2));
        SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(cr.left + 2, cr.top + 2));
        Application->ProcessMessages();
        Pump();
        EXPECT_EQ(Main->MDIChildCount(), 1);
        EXPECT_NE(Main->MDIChildren(0)->Name(), closing);
        for (int i = Main->MDIChildCount() - 1; i >= 0; --i)
            Main->MDIChildren(i)->Free();
        Pump();
        EXPECT_TRUE((bar->ButtonsCount == 0));
        FreeMain();
    }
}

// The maximized child's buttons on the menu bar light under the pointer:
// built-in, the navy frame over the light fill; with a skin, the button's
// active piece. A disabled button stays as it is; leaving puts the rest look back.
TEST_F(MDIFormsTest, TheMenuBarsChildButtonsLightUnderThePointer)
{
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        MakeMain(500, 400, skinned);
        auto* bar = MakeMenuBar(skinned);
        TForm* a = Child("A");
        S(a)->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu, spforms::biMaximize});
        S(a)->SetWindowState(wsMaximized);
        Pump();
        ASSERT_EQ(static_cast<std::size_t>(bar->ButtonsCount), 4u);
        bar->Repaint();
        Pump();
        auto at = [&](int X, int Y) {
            const TPoint p = bar->ClientToScreen(TPoint(X, Y));
            return Pixel(p.x, p.y) & 0xFFFFFF;
        };
        const TspSkinMainMenuBarButton& close = *bar->ChildButton(1);
        const TspSkinMainMenuBarButton& minimize = *bar->ChildButton(3);
        ASSERT_EQ(close.Command, cmClose);
        ASSERT_FALSE(minimize.Enabled);
        const TRect cr = close.ObjectRect, mr = minimize.ObjectRect;
        const COLORREF rest = at(cr.left + 2, cr.top + 2), minRest = at(mr.left + 2, mr.top + 2);
        if (skinned)
            EXPECT_EQ(rest, PiecePixel(close, close.Data->SkinRect));
        else
            EXPECT_EQ(rest, static_cast<COLORREF>(ColorToRGB(clBtnFace)));
        PointAt(bar, cr.left + 3, cr.top + 3);
        EXPECT_TRUE(close.FMouseIn);
        if (skinned) {
            EXPECT_EQ(at(cr.left + 2, cr.top + 2), PiecePixel(close, close.Data->ActiveSkinRect));
        } else {
            EXPECT_EQ(at(cr.left, cr.top), 0x800000u);
            EXPECT_EQ(at(cr.left + 2, cr.top + 2), 0xD2BDB6u);
        }
        if (skinned)
            EXPECT_TRUE(tarnello::test::SaveScreenArea(Main->Left(), Main->Top(), Main->Width(), 80,
                                                       "mdi-bar-button-hot.png"));
        PointAt(bar, mr.left + 3, mr.top + 3);
        EXPECT_FALSE(minimize.FMouseIn);
        EXPECT_EQ(at(mr.left + 2, mr.top + 2), minRest);
        EXPECT_EQ(at(cr.left + 2, cr.top + 2), rest);
        Main->MDIChildren(0)->Free();
        Pump();
        FreeMain();
    }
}

// A skin button piece that asks for morphing fades to its active look in
// five steps of the bar's morph timer and back when the pointer leaves.
TEST_F(MDIFormsTest, ASkinnedChildButtonFadesToItsActiveLookOnTheClock)
{
    TFakeClock clock{100000};
    TClockInstaller install(clock);
    MakeMain(500, 400, true);
    auto* bar = MakeMenuBar(true);
    TForm* a = Child("A");
    S(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_EQ(static_cast<std::size_t>(bar->ButtonsCount), 4u);
    TspSkinMainMenuBarButton& close = *bar->ChildButton(1);
    ASSERT_NE(close.Data, nullptr);
    close.Data->Morphing = true;
    close.Data->MorphKind = mkDefault;
    ASSERT_TRUE(close.EnableMorphing());
    bar->Repaint();
    Pump();
    const TRect cr = close.ObjectRect;
    auto at = [&] {
        HeadlessBackend().BringUpToDate();
        const TPoint p = bar->ClientToScreen(TPoint(cr.left + 2, cr.top + 2));
        return Pixel(p.x, p.y) & 0xFFFFFF;
    };
    const COLORREF rest = PiecePixel(close, close.Data->SkinRect), active = PiecePixel(close, close.Data->ActiveSkinRect);
    ASSERT_NE(rest, active);
    EXPECT_EQ(at(), rest);
    std::vector<double> steps;
    std::vector<COLORREF> looks;
    auto run = [&] {
        steps.clear();
        looks.clear();
        for (int k = 0; k < 6; ++k) {
            clock.Advance(25);
            HeadlessProcessMessages();
            steps.push_back(close.MorphKf());
            looks.push_back(at());
        }
    };
    PointAt(bar, cr.left + 3, cr.top + 3);
    ASSERT_TRUE(close.FMouseIn);
    EXPECT_EQ(at(), rest) << "the fade starts from the rest look";
    run();
    EXPECT_EQ(steps, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0, 1.0}));
    EXPECT_NE(looks[1], rest);
    EXPECT_NE(looks[1], active);
    EXPECT_EQ(looks[5], active);
    EXPECT_FALSE(bar->MorphTimer->Enabled());
    PointAt(bar, cr.left - 60, cr.top + 3);
    ASSERT_FALSE(close.FMouseIn);
    run();
    EXPECT_EQ(steps, (std::vector<double>{0.8, 0.6, 0.4, 0.2, 0.0, 0.0}));
    EXPECT_EQ(looks[5], rest);
    close.Data->Morphing = false;
    MainSkinner->MainMenuBar = nullptr;
}

// Alt+Space in an MDI child opens the child's system menu (through the main
// form's menus) under the child's own system-menu button, on the skin's frame
// and on the built-in one.
TEST_F(MDIFormsTest, AltSpaceInAChildOpensItsSystemMenuUnderItsButton)
{
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        MakeMain(500, 400, skinned);
        TForm* a = Child("A");
        Child("B");
        a->Show();  // brought to the front, active
        Pump();
        TspFormSkinner* s = S(a);
        const TspActiveSkinObject* button = nullptr;
        for (auto& o : s->ObjectList) {
            auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get());
            if (b && b->Command == cmSysMenu)
                button = o.get();
        }
        ASSERT_NE(button, nullptr);
        RECT wr{};
        GetWindowRect(a->Handle(), &wr);
        formtest::PressWithAlt(VK_SPACE);
        Pump();
        TspSkinMenu* chain = MainSkinner->SkinMenu;
        ASSERT_TRUE(chain && chain->Visible());
        RECT mr{};
        GetWindowRect(chain->Level(0)->Handle(), &mr);
        EXPECT_EQ(mr.left, wr.left + button->ObjectRect.left);
        EXPECT_EQ(mr.top, wr.top + button->ObjectRect.bottom);
        chain->Hide();
        for (int i = Main->MDIChildCount() - 1; i >= 0; --i)
            Main->MDIChildren(i)->Free();
        FreeMain();
    }
}

TEST_F(MDIFormsTest, MinimizingTheMaximizedChildRestoresTheOthers)
{
    MakeMain(500, 400, false);
    TForm* a = Child("A");
    TForm* b = Child("B");
    S(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_EQ(S(b)->WindowState(), wsMaximized);
    S(a)->SetWindowState(wsMinimized);
    Pump();
    EXPECT_EQ(S(a)->WindowState(), wsMinimized);
    EXPECT_EQ(S(b)->WindowState(), wsNormal);
    EXPECT_FALSE(MainSkinner->MDIChildMaximized());
    // Minimized children sit in slots at the bottom of the MDI area.
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(a->Top(), 400 - S(a)->GetMinHeight());
}

// Children that stick out of the MDI area bring the skinned bars; scrolling
// moves them; a maximized child hides the bars. Without a skin and on skin-new.
TEST_F(MDIFormsTest, ScrollBarsFollowChildrenStickingOutAndScrollingMovesThem)
{
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        MakeMain(400, 300, skinned);
        TspSkinScrollBar* hb = MainSkinner->MDIHScrollBar();
        TspSkinScrollBar* vb = MainSkinner->MDIVScrollBar();
        ASSERT_NE(hb, nullptr);
        ASSERT_NE(vb, nullptr);
        EXPECT_EQ(hb->Kind(), sbHorizontal);
        EXPECT_EQ(vb->SkinDataName(), "vscrollbar");
        TForm* a = Child("A");
        TForm* b = Child("B");
        a->SetBounds(10, 10, 120, 100);
        b->SetBounds(150, 120, 120, 100);
        Pump();
        EXPECT_FALSE(hb->Visible());
        EXPECT_FALSE(vb->Visible());
        // Dragged 50 pixels past the left edge: the horizontal bar only.
        a->SetLeft(-50);
        Pump();
        ASSERT_TRUE(hb->Visible());
        EXPECT_FALSE(vb->Visible());
        EXPECT_EQ(hb->Position(), 50);
        EXPECT_EQ(hb->Min(), 0);
        EXPECT_EQ(hb->Max(), 400 + 50 - 1);
        EXPECT_EQ(hb->PageSize(), 400);
        EXPECT_EQ(hb->BoundsRect(), TRect(0, 300 - hb->Height(), 400, 300));
        // Already at the right end: the up button cannot go further.
        hb->OnUpButtonClick(hb);
        Pump();
        EXPECT_EQ(hb->Position(), 50);
        EXPECT_EQ(a->Left(), -50);
        // The down button scrolls back by 10: every child moves 10 to the right.
        hb->OnDownButtonClick(hb);
        Pump();
        EXPECT_EQ(hb->Position(), 40);
        EXPECT_EQ(a->Left(), -40);
        EXPECT_EQ(b->Left(), 160);
        // Scrolled back to 0: the children come back into the area.
        hb->SetPosition(0);
        hb->OnLastChange(hb);
        Pump();
        EXPECT_EQ(a->Left(), 0);
        EXPECT_EQ(b->Left(), 200);
        EXPECT_FALSE(hb->Visible());
        // Below the bottom as well: both bars, the horizontal one leaving the corner.
        b->SetTop(260);
        a->SetLeft(-20);
        Pump();
        ASSERT_TRUE(hb->Visible());
        ASSERT_TRUE(vb->Visible());
        EXPECT_TRUE(hb->Both());
        EXPECT_EQ(vb->Height(), 300 - hb->Height());
        EXPECT_EQ(vb->Position(), 0);
        EXPECT_EQ(vb->PageSize(), 300 - hb->Height());
        // A maximized child hides both.
        S(a)->SetWindowState(wsMaximized);
        Pump();
        EXPECT_FALSE(hb->Visible());
        EXPECT_FALSE(vb->Visible());
        S(a)->SetWindowState(wsNormal);
        Pump();
        // Without the bars asked for, nothing shows.
        MainSkinner->ShowMDIScrollBars = false;
        a->SetLeft(-80);
        Pump();
        EXPECT_FALSE(hb->Visible());
        a->Free();
        b->Free();
        Main->Free();
        Main = nullptr;
        Pump();
    }
}

// A maximized child that takes a new caption: its entry in the window menu,
// its tab and the main form's frame, whose caption names the child, follow.
TEST_F(MDIFormsTest, AMaximizedChildsNewCaptionReachesTheMainForm)
{
    MakeMain(500, 400, true, true);
    TForm* a = Child("A");
    S(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_TRUE(MainSkinner->MDIChildMaximized());
    auto look = [](TWinControl* W, int Rows) {
        const RECT r = RectOf(W);
        std::vector<COLORREF> px;
        for (int y = r.top; y < std::min<LONG>(r.bottom, r.top + Rows); ++y)
            for (int x = r.left; x < r.right; ++x)
                px.push_back(HeadlessBackend().Pixel(x, y));
        return px;
    };
    const auto frame = look(Main, Data->ClRect.top);
    const auto tabs = look(Bar, Bar->Height());
    a->SetCaption("Renamed");
    Pump();
    EXPECT_EQ(MainSkinner->FrameCaptionText(), "Main - [Renamed]");
    EXPECT_NE(look(Main, Data->ClRect.top), frame) << "the main form's caption";
    EXPECT_NE(look(Bar, Bar->Height()), tabs) << "the child's tab";
    EXPECT_EQ(WindowItem->Items(0)->Caption(), "Renamed");
}

TEST_F(MDIFormsTest, TheWindowMenuListsTheChildrenAndChecksTheActiveOne)
{
    MakeMain(500, 400, false);
    TForm* a = Child("A");
    TForm* b = Child("B");
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"A_FSKCHILDITEM", "B_FSKCHILDITEM*"}));
    a->SetCaption("Renamed");
    EXPECT_EQ(WindowItem->Items(0)->Caption(), "Renamed");
    // A click on an entry shows its child.
    WindowItem->Items(0)->Click();
    Pump();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"A_FSKCHILDITEM*", "B_FSKCHILDITEM"}));
    a->Free();
    Pump();
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"B_FSKCHILDITEM*"}));
    b->Close();
    Pump();
    Application->ProcessMessages();
    Pump();
    EXPECT_TRUE(MenuNames().empty());
    MainSkinner->UpDateChildActiveInMenu();  // no child: nothing checked, nothing fails
}

TEST_F(MDIFormsTest, AWindowMenuOrTabsBarFreedWhileChildrenLiveIsForgotten)
{
    MakeMain(500, 400, false, true);
    Child("A");
    Bar->Free();
    EXPECT_EQ(MainSkinner->MDITabsBar(), nullptr);
    WindowItem->Free();
    EXPECT_EQ(Main->WindowMenu(), nullptr);
    TForm* b = Child("B");
    b->SetCaption("B2");
    b->Free();
    Pump();
    EXPECT_EQ(Main->MDIChildCount(), 1);
}

TEST_F(MDIFormsTest, ChildrenFreedWhileActiveLeaveNoTabOrEntryAndTheNextBecomesActive)
{
    MakeMain(500, 400, false, true);
    TForm* a = Child("A");
    TForm* b = Child("B");
    ASSERT_EQ(Main->ActiveMDIChild(), b);
    ASSERT_EQ(Bar->TabCount(), 2);
    b->Free();
    Pump();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    EXPECT_EQ(Bar->TabCount(), 1);
    EXPECT_TRUE(Bar->Tabs(0)->Active);
    a->Free();
    Pump();
    EXPECT_EQ(Bar->TabCount(), 0);
    EXPECT_EQ(Bar->ListButton(), nullptr);
    EXPECT_TRUE(MenuNames().empty());
}

TEST_F(MDIFormsTest, TenTabsOnA315PixelBarAre30WideWithTheLastStretched)
{
    MakeMain(315, 300, false, true);
    for (int i = 0; i < 10; ++i)
        Child("C" + std::to_string(i));
    ASSERT_EQ(Bar->Width(), 315);
    Bar->CalcTabRects();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Bar->Tabs(i)->ObjectRect, TRect(15 + 30 * i, 0, 45 + 30 * i, Bar->Height())) << i;
    EXPECT_EQ(Bar->Tabs(9)->ObjectRect.right, 315);
    EXPECT_EQ(Bar->InVisibleCount(), 0);
    Bar->MinTabWidth = 60;
    Bar->Repaint();
    Pump();
    EXPECT_EQ(Bar->InVisibleCount(), 6);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Bar->Tabs(i)->Visible, i < 4) << i;
    ASSERT_NE(Bar->HideListButton(), nullptr);
    // Both list buttons draw an arrow: down on the list button, right on
    // the hidden-tabs one.
    for (const auto& [button, direction] : {std::pair{Bar->ListButton(), 4}, std::pair{Bar->HideListButton(), 2}}) {
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->FDrawStandardArrow);
        EXPECT_EQ(button->FArrowType, direction);
    }
    Bar->FillListMenu(true);
    ASSERT_EQ(Bar->HideListMenu()->Items()->Count(), 6);
    EXPECT_EQ(Bar->HideListMenu()->Items()->Items(0)->Caption(), Bar->Tabs(4)->Child->Caption());
    Bar->FillListMenu(false);
    EXPECT_EQ(Bar->ListMenu()->Items()->Count(), 10);
    // A minimum wider than the bar: no tab fits, all are listed.
    Bar->MinTabWidth = 400;
    Bar->CalcTabRects();
    EXPECT_EQ(Bar->InVisibleCount(), 10);
    Bar->FillListMenu(true);
    EXPECT_EQ(Bar->HideListMenu()->Items()->Count(), 10);
    // Clicking a hidden child's entry activates it.
    Bar->HideListMenu()->Items()->Items(2)->Click();
    Pump();
    EXPECT_EQ(Main->ActiveMDIChild(), Bar->Tabs(2)->Child);
    Bar->MinTabWidth = 0;
    Bar->DefaultTabWidth = 0;
    Bar->Repaint();
    Pump();
}

TEST_F(MDIFormsTest, AClickActivatesWithoutReorderingAndAOnePixelMoveStartsADrag)
{
    MakeMain(600, 300, false, true);
    TForm* a = Child("A");
    Child("B");
    Child("C");
    Bar->CalcTabRects();
    const TRect r0 = Bar->Tabs(0)->ObjectRect;
    BarMouse(WM_LBUTTONDOWN, r0.left + 10, 5);
    BarMouse(WM_LBUTTONUP, r0.left + 10, 5, 0);
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    EXPECT_EQ(Bar->Tabs(0)->Child, a);
    EXPECT_TRUE(Bar->Tabs(0)->Active);
    // Press, one pixel, then across the third tab's middle: dropped after it.
    BarMouse(WM_LBUTTONDOWN, r0.left + 10, 5);
    BarMouse(WM_MOUSEMOVE, r0.left + 11, 5);
    EXPECT_TRUE(Bar->IsDrag);
    const TRect r2 = Bar->Tabs(2)->ObjectRect;
    BarMouse(WM_MOUSEMOVE, r0.left + 10 + (r2.right - r0.right), 5);
    EXPECT_EQ(Bar->GetDropIndex(), 2);
    BarMouse(WM_LBUTTONUP, r0.left + 10 + (r2.right - r0.right), 5, 0);
    EXPECT_FALSE(Bar->IsDrag);
    EXPECT_EQ(Bar->Tabs(2)->Child, a);
    EXPECT_EQ(Bar->Tabs(0)->Child->Name(), "B");
}

TEST_F(MDIFormsTest, ACloseButtonClosesOnlyWhenReleasedOverIt)
{
    MakeMain(600, 300, false, true);
    Bar->ShowCloseButtons = true;
    Child("A");
    Child("B");
    Bar->Repaint();
    Pump();
    ASSERT_EQ(Bar->GetCloseSize(), 14);
    TspMDITab* t = Bar->Tabs(0);
    ASSERT_EQ(t->ButtonRect.Width(), 14);
    ASSERT_EQ(t->ButtonRect.Height(), 14);
    const int bx = t->ObjectRect.left + t->ButtonRect.left + 5, by = t->ObjectRect.top + t->ButtonRect.top + 5;
    BarMouse(WM_LBUTTONDOWN, bx, by);
    EXPECT_TRUE(Bar->Tabs(0)->ButtonMouseDown);
    EXPECT_FALSE(Bar->IsDrag);
    BarMouse(WM_MOUSEMOVE, bx - 40, by);
    BarMouse(WM_LBUTTONUP, bx - 40, by, 0);
    Application->ProcessMessages();
    EXPECT_EQ(Bar->TabCount(), 2);
    EXPECT_EQ(Main->MDIChildCount(), 2);
    BarMouse(WM_MOUSEMOVE, bx, by, 0);
    BarMouse(WM_LBUTTONDOWN, bx, by);
    BarMouse(WM_LBUTTONUP, bx, by, 0);
    Application->ProcessMessages();
    Pump();
    EXPECT_EQ(Bar->TabCount(), 1);
    EXPECT_EQ(Main->MDIChildCount(), 1);
    EXPECT_EQ(Bar->Tabs(0)->Child->Name(), "B");
}

TEST_F(MDIFormsTest, ARightClickOnATabOpensItsChildsSystemMenu)
{
    MakeMain(600, 300, false, true);
    Child("A");
    Child("B");
    Bar->CalcTabRects();
    const TRect r0 = Bar->Tabs(0)->ObjectRect;
    ASSERT_FALSE(MainSkinner->SkinMenu->Visible());
    BarMouse(WM_RBUTTONDOWN, r0.left + 10, 5, MK_RBUTTON);
    EXPECT_TRUE(MainSkinner->SkinMenu->Visible());
    MainSkinner->SkinMenu->Hide();
    Pump();
    // Without child menus the right click opens nothing.
    Bar->SupportChildMenus = false;
    BarMouse(WM_RBUTTONDOWN, r0.left + 10, 5, MK_RBUTTON);
    EXPECT_FALSE(MainSkinner->SkinMenu->Visible());
}

TEST_F(MDIFormsTest, DeletingTheHoveredTabFiresItsLeaveFirst)
{
    MakeMain(600, 300, false, true);
    TTabLog log;
    Bar->OnTabMouseLeave = MakeEvent(&log, &TTabLog::Leave);
    Bar->OnTabMouseEnter = MakeEvent(&log, &TTabLog::Enter);
    TForm* a = Child("A");
    Child("B");
    Bar->CalcTabRects();
    const TRect r0 = Bar->Tabs(0)->ObjectRect;
    BarMouse(WM_MOUSEMOVE, r0.left + 5, 5, 0);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"enter A"}));
    a->Free();
    Pump();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"enter A", "leave A"}));
    EXPECT_EQ(Bar->ActiveTabIndex, -1);
}

TEST_F(MDIFormsTest, ANarrowBarAndAChildDestroyedWhileDraggedStayWhole)
{
    MakeMain(600, 300, false, true);
    Child("A");
    TForm* b = Child("B");
    Bar->SetAlign(alNone);
    Bar->SetWidth(20);
    Bar->Repaint();
    Pump();
    Bar->SetWidth(600);
    Bar->Repaint();
    Pump();
    Bar->CalcTabRects();
    const TRect r1 = Bar->Tabs(1)->ObjectRect;
    BarMouse(WM_LBUTTONDOWN, r1.left + 5, 5);
    BarMouse(WM_MOUSEMOVE, r1.left + 2, 5);
    ASSERT_TRUE(Bar->IsDrag);
    b->Free();
    Pump();
    EXPECT_FALSE(Bar->IsDrag);
    BarMouse(WM_MOUSEMOVE, r1.left - 30, 5);
    BarMouse(WM_LBUTTONUP, r1.left - 30, 5, 0);
    EXPECT_EQ(Bar->TabCount(), 1);
}

// Moving, sizing and deactivating the main form each close a skinned menu
// the active child has open.
TEST_F(MDIFormsTest, MovingSizingOrLeavingTheMainFormClosesTheActiveChildsMenu)
{
    MakeMain(500, 400, true);
    TForm* a = Child("A");
    // A menu shown through the child's own component (as its frame's menu
    // buttons show theirs).
    auto* menu = new TspSkinPopupMenu(a);
    menu->SetComponentForm(a);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    menu->Items()->Add(item);
    TspSkinMenu* chain = S(a)->SkinMenu;
    ASSERT_NE(chain, nullptr);
    struct Step {
        const char* Name;
        std::function<void()> Act;
    };
    const Step steps[] = {
        {"move", [&] { Main->SetBounds(Main->Left() + 7, Main->Top() + 5, Main->Width(), Main->Height()); }},
        {"size", [&] { Main->SetBounds(Main->Left(), Main->Top(), Main->Width() + 9, Main->Height()); }},
        {"deactivate", [&] { SendMessage(Main->Handle(), WM_ACTIVATE, WA_INACTIVE, 0); }},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.Name);
        const TPoint p = a->ClientToScreen(TPoint(20, 20));
        menu->Popup(p.x, p.y);
        Pump();
        ASSERT_TRUE(chain->Visible());
        st.Act();
        Pump();
        EXPECT_FALSE(chain->Visible());
    }
}

// A key pressed while the main form's menu is open goes to that menu even
// when the child's component hears it.
TEST_F(MDIFormsTest, AChildPassesItsMenuKeyToTheMainFormsOpenMenu)
{
    MakeMain(500, 400, true);
    TForm* a = Child("A");
    auto* menu = new TspSkinPopupMenu(Main);
    for (const char* c : {"One", "Two"}) {
        auto* item = new TMenuItem(menu);
        item->SetCaption(c);
        menu->Items()->Add(item);
    }
    menu->Popup(Main->Left() + 30, Main->Top() + 60);
    Pump();
    TspSkinMenu* chain = MainSkinner->SkinMenu;
    ASSERT_TRUE(chain->Visible());
    ASSERT_FALSE(S(a)->SkinMenu->Visible());
    EXPECT_TRUE(S(a)->MenuKeyDown(VK_ESCAPE));
    Pump();
    EXPECT_FALSE(chain->Visible());
}

// A skinned control and a skinned edit on a visible MDI main form hear
// CM_CANCELMODE when the form is moved or clicked; a plain, a hidden and a
// disabled control do not.
struct TCancelLog {
    static inline std::vector<std::string> Heard;
};
class TCancelRecorder : public TspSkinControl {
public:
    using TspSkinControl::TspSkinControl;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_CANCELMODE)
            TCancelLog::Heard.push_back(Name());
        TspSkinControl::WndProc(Message);
    }
};
class TCancelEditRecorder : public TCustomMaskEdit, public ISkinChangeParticipant {
public:
    using TCustomMaskEdit::TCustomMaskEdit;
    TspSkinData* SkinDataForWalk() const override { return nullptr; }
    void ChangeSkinDataForWalk() override {}
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_CANCELMODE)
            TCancelLog::Heard.push_back(Name());
        TCustomMaskEdit::WndProc(Message);
    }
};
class TPlainCancelRecorder : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_CANCELMODE)
            TCancelLog::Heard.push_back(Name());
        TCustomControl::WndProc(Message);
    }
};

TEST_F(MDIFormsTest, CancelModeReachesTheVisibleEnabledSkinnedControlsOfTheMainForm)
{
    MakeMain(500, 400, true);
    Child("A");
    auto place = [&](TControl* C, const char* N, int Y) {
        C->SetName(N);
        C->SetParent(Main);
        C->SetBounds(5, Y, 60, 20);
    };
    place(new TCancelRecorder(Main), "Skinned", 0);
    place(new TCancelEditRecorder(Main), "Edit", 25);
    place(new TPlainCancelRecorder(Main), "Plain", 50);
    auto* hidden = new TCancelRecorder(Main);
    place(hidden, "Hidden", 75);
    hidden->SetVisible(false);
    auto* off = new TCancelRecorder(Main);
    place(off, "Disabled", 100);
    off->SetEnabled(false);
    Pump();
    TCancelLog::Heard.clear();
    Main->SetBounds(Main->Left() + 4, Main->Top(), Main->Width(), Main->Height());
    Pump();
    EXPECT_NE(std::count(TCancelLog::Heard.begin(), TCancelLog::Heard.end(), "Skinned"), 0);
    EXPECT_NE(std::count(TCancelLog::Heard.begin(), TCancelLog::Heard.end(), "Edit"), 0);
    for (const char* n : {"Plain", "Hidden", "Disabled"})
        EXPECT_EQ(std::count(TCancelLog::Heard.begin(), TCancelLog::Heard.end(), n), 0) << n;
    // A message that closes nothing sends nothing.
    TCancelLog::Heard.clear();
    SendMessage(Main->Handle(), WM_NULL, 0, 0);
    EXPECT_TRUE(TCancelLog::Heard.empty());
}

// A child form whose own window procedure (the one the component calls on)
// notes each WM_NCACTIVATE it gets and whether the window could draw then.
class TActivationLogForm : public TForm {
public:
    using TForm::TForm;
    std::vector<std::string> Log;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_NCACTIVATE && HandleAllocated()) {
            HDC dc = GetWindowDC(Handle());
            RECT box{};
            const bool held = GetClipBox(dc, &box) == NULLREGION;
            ReleaseDC(Handle(), dc);
            Log.push_back(held ? "drawing held" : "drawing on");
        }
        TForm::WndProc(Message);
    }
};
// A control that counts its paints.
class TPaintCounter : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Paints = 0;

protected:
    void Paint() override { ++Paints; }
};

// A visible child's frame activation runs the platform's activation with
// drawing held back, then paints the child and its controls at once: the
// child's skinned frame shows the same pixels after it. A maximized child's
// activation leaves its caption objects to the main form.
TEST_F(MDIFormsTest, AChildsActivationKeepsItsSkinnedFrameAndAMaximizedOneItsCaption)
{
    MakeMain(500, 400, true);
    auto* a = new TActivationLogForm(Owner);
    a->SetName("A");
    a->SetCaption("A");
    a->SetFormStyle(fsMDIChild);
    a->SetBounds(10, 10, 220, 160);
    (new TspFormSkinner(a))->SetSkinData(Data);
    auto* counter = new TPaintCounter(a);
    counter->SetParent(a);
    counter->SetBounds(10, 10, 40, 30);
    a->Show();
    Pump();
    TForm* b = Child("B");
    a->Show();
    Pump();
    RECT wr{};
    GetWindowRect(a->Handle(), &wr);
    std::vector<COLORREF> before;
    for (int x = 0; x < 200; x += 9)
        before.push_back(Pixel(wr.left + x, wr.top + 4));
    a->Log.clear();
    const int paints = counter->Paints;
    SendMessage(a->Handle(), WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(a->Log, std::vector<std::string>{"drawing held"});
    EXPECT_GT(counter->Paints, paints);
    Pump();
    std::vector<COLORREF> after;
    for (int x = 0; x < 200; x += 9)
        after.push_back(Pixel(wr.left + x, wr.top + 4));
    EXPECT_EQ(before, after);
    b->Show();
    Pump();
    S(b)->SetWindowState(wsMaximized);
    Pump();
    std::vector<TspActiveSkinObject*> captions;
    for (auto& o : S(b)->ObjectList)
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get())) {
            c->Active = false;
            captions.push_back(c);
        }
    ASSERT_FALSE(captions.empty());
    SendMessage(b->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    for (TspActiveSkinObject* c : captions)
        EXPECT_FALSE(c->Active);
}

// A skinless MDI main form fills its client window in the workspace colour
// and shows its logo at the client window's bottom-right corner.
TEST_F(MDIFormsTest, ASkinlessMDIClientShowsItsLogoOnTheWorkspaceColour)
{
    MakeMain(400, 300, false);
    TBitmap logo;
    logo.SetSize(30, 20);
    logo.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(200, 10, 30)));
    logo.Canvas()->FillRect(TRect(0, 0, 30, 20));
    MainSkinner->SetLogoBitMap(&logo);
    HWND client = Main->ClientHandle();
    ASSERT_NE(client, nullptr);
    RedrawWindow(client, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    HeadlessBackend().BringUpToDate();
    RECT cr{};
    GetClientRect(client, &cr);
    POINT o{0, 0};
    ClientToScreen(client, &o);
    const COLORREF workspace = ColorToRGB(clAppWorkSpace);
    EXPECT_EQ(Pixel(o.x + 5, o.y + 5), workspace);
    EXPECT_EQ(Pixel(o.x + cr.right - 1, o.y + cr.bottom - 1), RGB(200, 10, 30));
    EXPECT_EQ(Pixel(o.x + cr.right - 30, o.y + cr.bottom - 20), RGB(200, 10, 30));
    EXPECT_EQ(Pixel(o.x + cr.right - 31, o.y + cr.bottom - 1), workspace);
    EXPECT_EQ(Pixel(o.x + cr.right - 1, o.y + cr.bottom - 21), workspace);
}

// Showing an MDI main form asks for its frame sizes again: its width is
// nudged by a pixel and set back.
struct TWidthLog : TObject {
    TForm* Form = nullptr;
    std::vector<int> Widths;
    void Resized(TObject*) { Widths.push_back(Form->Width()); }
};

TEST_F(MDIFormsTest, ShowingAnMDIMainFormNudgesItsWidth)
{
    Main = new TForm(Owner);
    Main->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Main);
    MainSkinner = new TspFormSkinner(Main);
    Main->SetBounds(0, 0, 300, 200);
    TWidthLog log;
    log.Form = Main;
    Main->OnResize = MakeEvent(&log, &TWidthLog::Resized);
    Main->Show();
    Pump();
    const auto at = std::find(log.Widths.begin(), log.Widths.end(), 299);
    ASSERT_NE(at, log.Widths.end());
    EXPECT_NE(std::find(at, log.Widths.end(), 300), log.Widths.end());
    EXPECT_EQ(Main->Width(), 300);
}

// The bar keeps its child buttons and its items in one list, the buttons
// first; a pressed object holds the mouse: no other object lights while it
// does, and a release away from it runs nothing.
TEST_F(MDIFormsTest, TheMenuBarsButtonsAndItemsShareOneListAndAPressHoldsTheMouse)
{
    MakeMain(500, 400, false);
    auto* bar = MakeMenuBar(false);
    ASSERT_EQ(bar->ButtonsCount, 0);
    ASSERT_EQ(bar->ItemCount(), 1);  // "Window"
    TForm* a = Child("A");
    S(a)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_EQ(bar->ButtonsCount, 4);
    ASSERT_EQ(bar->ObjectList.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<TspSkinMainMenuBarButton*>(bar->ObjectList[static_cast<std::size_t>(i)].get()), nullptr);
    ASSERT_NE(bar->Item(0), nullptr);
    EXPECT_EQ(bar->Item(0)->MenuItem, WindowItem);
    EXPECT_EQ(bar->Item(0), bar->ObjectList[4].get());
    bar->Repaint();
    Pump();
    const TRect close = bar->ChildButton(1)->ObjectRect, item = bar->Item(0)->ObjectRect;
    const int cy = (close.top + close.bottom) / 2;
    SendMessage(bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(close.left + 2, cy));
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.left + 2, cy));
    EXPECT_EQ(bar->MouseCaptureObject, 1);
    EXPECT_TRUE(bar->ChildButton(1)->FDown);
    // Over the item while the close button holds the mouse: the item stays dark.
    SendMessage(bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.left + 3, (item.top + item.bottom) / 2));
    EXPECT_FALSE(bar->Item(0)->Active);
    EXPECT_FALSE(bar->ChildButton(1)->Active);
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(item.left + 3, (item.top + item.bottom) / 2));
    Pump();
    EXPECT_EQ(bar->MouseCaptureObject, -1);
    EXPECT_EQ(Main->MDIChildCount(), 1);  // released away: the child stays
    EXPECT_FALSE(bar->ChildButton(1)->FDown);
    // Pressed and released over it, the close button closes the child.
    SendMessage(bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(close.left + 2, cy));
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.left + 2, cy));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(close.left + 2, cy));
    Pump();
    EXPECT_EQ(Main->MDIChildCount(), 0);
    EXPECT_EQ(bar->ButtonsCount, 0);
    EXPECT_EQ(bar->ObjectList.size(), 1u);
}

}  // namespace

namespace {

using namespace formtest;

class MDIMoreTest : public MDIFormsTest {};

// Children of one name (of two owners) share one window-menu entry; a click
// on it brings every one of them back.
TEST_F(MDIMoreTest, ChildrenOfOneNameShareAnEntryThatShowsThemAll)
{
    MakeMain(500, 400, false);
    TForm* a = Child("Doc");
    auto* otherOwner = new TComponent(Owner);
    auto* b = new TForm(otherOwner);
    b->SetName("Doc");
    b->SetCaption("Doc");
    b->SetFormStyle(fsMDIChild);
    b->SetBounds(40, 40, 220, 160);
    new TspFormSkinner(b);
    b->Show();
    Pump();
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"Doc_FSKCHILDITEM*"}));
    S(a)->SetWindowState(wsMinimized);
    S(b)->SetWindowState(wsMinimized);
    Pump();
    WindowItem->Items(0)->Click();
    Pump();
    EXPECT_EQ(S(a)->WindowState(), wsNormal);
    EXPECT_EQ(S(b)->WindowState(), wsNormal);
    b->Free();
    Pump();
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"Doc_FSKCHILDITEM*"}));
}

// Where a dragged tab would land: past the middle of a neighbour, never on
// it before; dragged to either end, the first or the last place.
TEST_F(MDIMoreTest, DropIndexTable)
{
    MakeMain(600, 300, false, true);
    for (const char* n : {"A", "B", "C", "D", "E"})
        Child(n);
    Bar->CalcTabRects();
    const int w = Bar->Tabs(1)->ObjectRect.left - Bar->Tabs(0)->ObjectRect.left;
    ASSERT_GT(w, 20);
    struct TCase {
        int Tab, DX, Want;
    };
    const TCase cases[] = {
        {0, w / 2 + 1, 1}, {0, w / 2, -1},   {0, 2 * w, 2},       {0, 10000, 4},
        {3, -(w / 2 + 1), 2}, {3, -(w / 2), -1}, {4, -10000, 0}, {2, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Tab) + " by " + std::to_string(c.DX));
        const TRect r = Bar->Tabs(c.Tab)->ObjectRect;
        const int x = r.left + w / 2;
        BarMouse(WM_LBUTTONDOWN, x, 5);
        BarMouse(WM_MOUSEMOVE, x + (c.DX >= 0 ? 1 : -1), 5);
        ASSERT_TRUE(Bar->IsDrag);
        BarMouse(WM_MOUSEMOVE, x + c.DX, 5);
        EXPECT_EQ(Bar->GetDropIndex(), c.Want);
        // Back to the start before the release: the order stays.
        BarMouse(WM_MOUSEMOVE, x, 5);
        BarMouse(WM_LBUTTONUP, x, 5, 0);
        Bar->CalcTabRects();
        EXPECT_EQ(Bar->Tabs(0)->Child->Name(), "A");
        EXPECT_EQ(Bar->Tabs(4)->Child->Name(), "E");
    }
}

// Without a skin: the active tab in its blue, a hovered one lighter, the
// others in button face, each framed in button shadow.
TEST_F(MDIMoreTest, SkinlessTabColours)
{
    MakeMain(600, 300, false, true);
    Child("A");
    Child("B");
    Child("C");
    Bar->CalcTabRects();
    const TRect hover = Bar->Tabs(1)->ObjectRect;
    const TPoint hp = Bar->ClientToScreen(TPoint(hover.left + 4, 4));
    HeadlessMouseMove(hp.x, hp.y);
    Pump();
    Bar->Repaint();
    Pump();
    auto at = [&](int Tab, int DX, int DY) {
        const TRect r = Bar->Tabs(Tab)->ObjectRect;
        const TPoint p = Bar->ClientToScreen(TPoint(r.left + DX, r.top + DY));
        return Pixel(p.x, p.y) & 0xFFFFFF;
    };
    ASSERT_TRUE(Bar->Tabs(2)->Active);
    EXPECT_EQ(at(2, 4, 3), 0xB59385u);
    EXPECT_EQ(at(1, 4, 3), 0xD2BDB6u);
    EXPECT_EQ(at(0, 4, 3), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(at(0, 0, 3), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
}

// The tabs as skinned push buttons: the active child's tab pressed, the
// hovered one hot, the rest normal; close buttons from the skin's small tool
// button where the tab piece has none of its own.
TEST_F(MDIMoreTest, SkinnedButtonTabsAndToolCloseButtons)
{
    LoadSkinNew();
    const int t = Data->GetControlIndex("tab");
    ASSERT_GE(t, 0);
    auto* tabPiece = dynamic_cast<TspDataSkinTabControl*>(Data->CtrlList[static_cast<std::size_t>(t)].get());
    ASSERT_NE(tabPiece, nullptr);
    tabPiece->CloseButtonRect = tabPiece->CloseButtonActiveRect = tabPiece->CloseButtonDownRect = TRect();
    MakeMain(600, 300, false, true);
    MainSkinner->SetSkinData(Data);
    Bar->SetTabKind(sptkButton);
    Bar->ShowCloseButtons = true;
    Bar->SetSkinData(Data);
    Child("A");
    Child("B");
    Child("C");
    Bar->CalcTabRects();
    const TRect hot = Bar->Tabs(1)->ObjectRect;
    const TPoint hp = Bar->ClientToScreen(TPoint(hot.left + 4, 4));
    HeadlessMouseMove(hp.x, hp.y);
    Pump();
    Bar->Repaint();
    Pump();
    EXPECT_EQ(Bar->GetCloseSize(), 14);
    auto* button = dynamic_cast<TspDataSkinButtonControl*>(
        Data->CtrlList[static_cast<std::size_t>(Data->GetControlIndex("resizebutton"))].get());
    ASSERT_NE(button, nullptr);
    // What each state's look shows one pixel in from the tab's left edge.
    auto look = [&](const TRect& Src, int W, int H, int X, int Y) {
        TBitmap b;
        EXPECT_TRUE(ComposePieceLook(&b, Data, button, Src, W, H));
        return static_cast<COLORREF>(b.Canvas()->Pixels(X, Y)) & 0xFFFFFF;
    };
    auto at = [&](int Tab, int DX, int DY) {
        const TRect r = Bar->Tabs(Tab)->ObjectRect;
        const TPoint p = Bar->ClientToScreen(TPoint(r.left + DX, r.top + DY));
        return Pixel(p.x, p.y) & 0xFFFFFF;
    };
    ASSERT_TRUE(Bar->Tabs(2)->Active);
    const int w = hot.Width(), h = hot.Height();
    EXPECT_EQ(at(2, 1, h / 2), look(button->DownSkinRect, w, h, 1, h / 2));
    EXPECT_EQ(at(1, 1, h / 2), look(button->ActiveSkinRect, w, h, 1, h / 2));
    EXPECT_EQ(at(0, 1, h / 2), look(button->SkinRect, w, h, 1, h / 2));
    EXPECT_NE(at(2, 1, h / 2), at(0, 1, h / 2));
    // The close button: the tool button composed 14 x 14 with the cross.
    auto* tool = dynamic_cast<TspDataSkinButtonControl*>(
        Data->CtrlList[static_cast<std::size_t>(Data->GetControlIndex("resizetoolbutton"))].get());
    ASSERT_NE(tool, nullptr);
    const TRect cb = Bar->Tabs(0)->ButtonRect;
    ASSERT_EQ(cb.Width(), 14);
    TBitmap closeLook;
    ASSERT_TRUE(ComposePieceLook(&closeLook, Data, tool, tool->SkinRect, 14, 14));
    EXPECT_EQ(at(0, cb.left + 1, cb.top + 1), static_cast<COLORREF>(closeLook.Canvas()->Pixels(1, 1)) & 0xFFFFFF);
    EXPECT_TRUE(tarnello::test::SaveScreenArea(Bar->ClientToScreen(TPoint(0, 0)).x,
                                               Bar->ClientToScreen(TPoint(0, 0)).y, 400, Bar->Height(),
                                               "mdi-tabs-buttons.png"));
    // The list button's menu names its items after the children.
    Bar->FillListMenu(false);
    ASSERT_EQ(Bar->ListMenu()->Items()->Count(), 3);
    EXPECT_EQ(Bar->ListMenu()->Items()->Items(0)->Name(), "A_FSKCHILDITEMBAR");
}

// Without UseSkinSize the tab piece is stretched to the tab; a bar that shows
// its parent's background differs from one with its own strip.
TEST_F(MDIMoreTest, StretchedTabsAndATransparentBar)
{
    MakeMain(600, 300, true, true);
    Bar->UseSkinSize = false;
    Bar->SetDefaultHeight(30);
    Bar->ChangeSkinData();
    Child("A");
    Pump();
    ASSERT_EQ(Bar->Height(), 30);
    Bar->Repaint();
    Pump();
    const TRect r = Bar->Tabs(0)->ObjectRect;
    ASSERT_EQ(r.Height(), 30 - Bar->FBottomOffset);
    // The middle of the active piece fills the tab's middle, top to bottom.
    const TRect piece = Bar->ActiveTabRect;
    const COLORREF mid = static_cast<COLORREF>(Bar->Picture->Canvas()->Pixels(piece.left + piece.Width() / 2,
                                                                              piece.top + piece.Height() / 2)) &
                         0xFFFFFF;
    const TPoint p = Bar->ClientToScreen(TPoint(r.left + r.Width() / 2 + 20, r.top + r.Height() / 2 + 1));
    EXPECT_EQ(Pixel(p.x, p.y) & 0xFFFFFF, mid);
    // Away from the tab: the strip, or with the skin's transparency the parent.
    const TPoint away = Bar->ClientToScreen(TPoint(500, 3));
    const COLORREF strip = Pixel(away.x, away.y) & 0xFFFFFF;
    Data->MDITabsTransparent = true;
    SendMessage(Bar->Handle(), WM_CHECKPARENTBG, 0, 0);
    Pump();
    EXPECT_NE(Pixel(away.x, away.y) & 0xFFFFFF, strip);
    Data->MDITabsTransparent = false;
}

// The system-menu button of a maximized child stays down while its menu is
// open and comes up when it closes; a double click on it closes the child.
TEST_F(MDIMoreTest, TheChildsSystemMenuButtonOnTheMenuBar)
{
    MakeMain(500, 400, false);
    auto* bar = new TspSkinMainMenuBar(Main);
    bar->SetParent(Main);
    bar->SetFormSkinner(MainSkinner);
    bar->SetMainMenu(static_cast<TMainMenu*>(WindowItem->Owner()));
    Pump();
    Child("A");
    TForm* b = Child("B");
    S(b)->SetWindowState(wsMaximized);
    Pump();
    ASSERT_EQ(static_cast<std::size_t>(bar->ButtonsCount), 4u);
    bar->Repaint();
    Pump();
    const TRect sr = bar->ChildButton(0)->ObjectRect;
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sr.left + 2, sr.top + 2));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(sr.left + 2, sr.top + 2));
    Pump();
    ASSERT_TRUE(MainSkinner->SkinMenu->Visible());
    EXPECT_TRUE(bar->ChildButton(0)->FDown);
    MainSkinner->SkinMenu->Hide();
    Pump();
    EXPECT_FALSE(bar->ChildButton(0)->FDown);
    // Double click: the first press opens the menu, the second closes the child.
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sr.left + 2, sr.top + 2));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(sr.left + 2, sr.top + 2));
    SendMessage(bar->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(sr.left + 2, sr.top + 2));
    Application->ProcessMessages();
    Pump();
    EXPECT_FALSE(MainSkinner->SkinMenu->Visible());
    EXPECT_EQ(Main->MDIChildCount(), 1);
    EXPECT_EQ(Main->MDIChildren(0)->Name(), "A");
    bar->Free();
    Pump();
}

// A click into the active child that is not marked active gives its frame
// the active look at once.
TEST_F(MDIMoreTest, AClickIntoTheActiveChildMarksItActive)
{
    MakeMain(500, 400, true);
    Child("A");
    TForm* b = Child("B");
    ASSERT_EQ(Main->ActiveMDIChild(), b);
    struct TCounter {
        int N = 0;
        void Hit(TObject*) { ++N; }
    } activations;
    S(b)->OnActivate = MakeEvent(&activations, &TCounter::Hit);
    S(b)->FFormActive = false;
    SendMessage(b->Handle(), WM_MOUSEACTIVATE, 0, 0);
    EXPECT_TRUE(S(b)->FFormActive);
    EXPECT_EQ(activations.N, 1);
    // Marked already: nothing more.
    SendMessage(b->Handle(), WM_MOUSEACTIVATE, 0, 0);
    EXPECT_EQ(activations.N, 1);
}

}  // namespace
