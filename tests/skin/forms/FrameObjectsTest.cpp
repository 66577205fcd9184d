// Frame objects on skin-new: hover morphing on the fake clock, caption
// animation steps, the mouse timer, caption-button rules, the system menu,
// hints, by-name operations and input through the frame.
#include "platform/classes/StringList.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/Clock.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FrameValueObjects.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"

#include "FormTestSupport.h"

#include <algorithm>

using formtest::TFormTest;

namespace {

class FrameObjectsTest : public TFormTest {
protected:
    TspActiveSkinObject* Object(const std::string& Name) const
    {
        const int i = Skinner->GetIndex(Name);
        return i < 0 ? nullptr : Skinner->ObjectList[static_cast<std::size_t>(i)].get();
    }
    // Moves the pointer to a window point and lets the window see it.
    void PointAt(int X, int Y)
    {
        HeadlessMouseMove(Form->Left() + X, Form->Top() + Y);
        HeadlessProcessMessages();
    }
    void Tick(TFakeClock& Clock, int Ms)
    {
        Clock.Advance(static_cast<std::uint64_t>(Ms));
        HeadlessProcessMessages();
    }
    static std::vector<std::string> Names(TMenuItem* Items)
    {
        std::vector<std::string> n;
        for (int i = 0; i < Items->Count(); ++i)
            n.push_back(Items->Items(i)->IsLine() ? "-" : Items->Items(i)->Name());
        return n;
    }
};

TEST_F(FrameObjectsTest, AHoverMorphTakesExactlyFiveTicksEachWay)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    // Frame objects morph only on a form without layered border windows.
    Data->SetShowLayeredBorders(false);
    MakeForm(100, 100, 320, 200, Data);
    auto* close = Object("closebutton");
    ASSERT_TRUE(close->EnableMorphing());
    PointAt(295, 17);
    ASSERT_TRUE(close->Active);
    ASSERT_TRUE(Skinner->MorphTimer->Enabled());
    std::vector<double> steps;
    for (int i = 0; i < 8 && Skinner->MorphTimer->Enabled(); ++i) {
        Tick(clock, 25);
        steps.push_back(close->MorphKf());
    }
    // Five steps to exactly 1, then one tick finds nothing to do and stops.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(steps[4], 1.0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 1.0), static_cast<long>(steps.size()) - 4);
    EXPECT_FALSE(Skinner->MorphTimer->Enabled());
    Shot("skin-new-hot-close");
    // Leaving: five steps back to exactly 0.
    PointAt(150, 100);
    Tick(clock, 50);  // the mouse timer notices the pointer left the object
    int ticks = 0;
    while (Skinner->MorphTimer->Enabled() && ticks < 10) {
        Tick(clock, 25);
        ++ticks;
    }
    EXPECT_EQ(close->MorphKf(), 0.0);
    EXPECT_LE(ticks, 6);
    // The factor setter clamps.
    close->SetMorphKf(1.3);
    EXPECT_EQ(close->MorphKf(), 1.0);
    close->SetMorphKf(-0.1);
    EXPECT_EQ(close->MorphKf(), 0.0);
}

TEST_F(FrameObjectsTest, TheMouseTimerStopsWhenThePointerLeavesTheForm)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    PointAt(295, 17);
    EXPECT_TRUE(Skinner->MouseTimer->Enabled());
    EXPECT_EQ(Skinner->ActiveObject, Skinner->GetIndex("closebutton"));
    HeadlessMouseMove(900, 900);
    Tick(clock, 50);
    EXPECT_FALSE(Skinner->MouseTimer->Enabled());
    EXPECT_EQ(Skinner->ActiveObject, -1);
}

TEST_F(FrameObjectsTest, TheCloseButtonGlowsWhileHoveredAndGoesWhenLeft)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    auto* close = Object("closebutton");
    ASSERT_NE(close->GlowLayerPictureIndex, -1);
    // Left of the button, inside the halo: the caption band's colour before.
    const COLORREF before = At(close->ObjectRect.left - 2, 17);
    PointAt(295, 17);
    TspLayerManager* m = Skinner->FLayerManager.get();
    ASSERT_TRUE(m->IsVisible);
    RECT r{};
    GetWindowRect(m->LayerWindow->Handle(), &r);
    EXPECT_EQ(r.left, 100 + close->ObjectRect.left - close->GlowLayerOffsetX);
    EXPECT_EQ(r.top, 100 + close->ObjectRect.top - close->GlowLayerOffsetY);
    for (int i = 0; i < 12 && m->Timer->Enabled(); ++i)
        Tick(clock, 25);
    HeadlessBackend().BringUpToDate();
    const COLORREF lit = At(close->ObjectRect.left - 2, 17);
    EXPECT_GT(GetRValue(lit), GetRValue(before) + 20);
    Shot("skin-new-close-glow");
    // The menu layer stays unused for a button without a menu.
    EXPECT_FALSE(Skinner->FMenuLayerManager->IsVisible);
    PointAt(150, 100);
    Tick(clock, 50);
    EXPECT_FALSE(m->IsVisible);
    HeadlessBackend().BringUpToDate();
    EXPECT_EQ(At(close->ObjectRect.left - 2, 17), before);
}

// A frame button that carries a menu glows on the menu's layer while the
// pointer is over it and stops glowing when it leaves; pressed, it opens its
// menu under itself, in the skin of the skinned main menu the items belong
// to, and the glow goes with the menu.
TEST_F(FrameObjectsTest, AMenuButtonGlowsWithThePointerAndOpensInItsMenusSkin)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    TspDataSkinObject* close = Data->ObjectList[static_cast<std::size_t>(Data->GetIndex("closebutton"))].get();
    auto d = std::make_unique<TspDataSkinButton>("menubutton");
    d->SkinRect = TRect(60, 6, 84, 26);
    formtest::CopyGlow(*d, *close);
    // Before the caption, which lies under it.
    Data->ObjectList.insert(Data->ObjectList.begin(), std::move(d));
    MakeForm(100, 100, 320, 200, Data);
    auto* menuSkin = new TspSkinData(Owner);
    ASSERT_TRUE(menuSkin->LoadFromFile(formtest::SkinNewIni()));
    auto* main = new TspSkinMainMenu(Form);
    main->SetSkinData(menuSkin);
    for (const char* c : {"One", "Two"}) {
        auto* i = new TMenuItem(Form);
        i->SetCaption(c);
        main->Items()->Add(i);
    }
    Skinner->LinkMenu("menubutton", main, false);
    // Over the caption the frame answers its drag zone; without dragging by
    // the caption, the button lying on it is tracked.
    Skinner->NCDraggAble = false;
    auto* button = dynamic_cast<TspSkinButtonObject*>(Object("menubutton"));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->MenuItem, main->Items());
    TspLayerManager* menuLayer = Skinner->FMenuLayerManager.get();
    TspLayerManager* hoverLayer = Skinner->FLayerManager.get();
    auto glowPlace = [&] {
        RECT g{};
        GetWindowRect(menuLayer->LayerWindow->Handle(), &g);
        return TPoint(g.left, g.top);
    };
    const TPoint place(100 + 60 - close->GlowLayerOffsetX, 100 + 6 - close->GlowLayerOffsetY);
    PointAt(72, 16);
    ASSERT_EQ(Skinner->ActiveObject, Skinner->GetIndex("menubutton"));
    ASSERT_TRUE(menuLayer->IsVisible) << "hovered: the glow on the menu's layer";
    EXPECT_FALSE(hoverLayer->IsVisible);
    EXPECT_EQ(glowPlace(), place);
    PointAt(150, 100);
    Tick(clock, 50);
    EXPECT_FALSE(menuLayer->IsVisible) << "left: no glow";

    PointAt(72, 16);
    HeadlessMouseDown(TMouseButton::Left);
    HeadlessProcessMessages();
    TspSkinMenu* chain = Skinner->SkinMenu;
    ASSERT_TRUE(chain->Visible());
    EXPECT_EQ(chain->SkinData, menuSkin);
    RECT w{};
    GetWindowRect(chain->Level(0)->Handle(), &w);
    EXPECT_EQ(w.left, 160);
    EXPECT_EQ(w.top, 126);
    ASSERT_TRUE(menuLayer->IsVisible) << "the glow stays while the menu shows";
    EXPECT_EQ(glowPlace(), place);
    HeadlessMouseUp(TMouseButton::Left);
    HeadlessProcessMessages();
    EXPECT_TRUE(button->Down());
    chain->Hide();
    Pump();
    EXPECT_FALSE(button->Down());
    EXPECT_FALSE(menuLayer->IsVisible);
    EXPECT_FALSE(hoverLayer->IsVisible);
}

TEST_F(FrameObjectsTest, NoGlowWhereTheSkinOrTheFormSaysNo)
{
    struct TCase {
        const char* Name;
        bool GlowFrames;
        bool Inactive;
        int Picture;
    };
    for (const TCase c : {TCase{"glow frames off", false, false, 0}, TCase{"inactive form", true, true, 0},
                          TCase{"picture past the list", true, false, 9999}}) {
        SCOPED_TRACE(c.Name);
        LoadSkinNew();
        Data->ShowCaptionButtonGlowFrames = c.GlowFrames;
        MakeForm(100, 100, 320, 200, Data);
        auto* close = Object("closebutton");
        if (c.Picture)
            close->GlowLayerPictureIndex = c.Picture;
        if (c.Inactive) {
            auto* other = new TForm(Owner);
            other->SetBounds(600, 600, 100, 100);
            other->Show();
            Pump();
            ASSERT_FALSE(Skinner->GetFormActive());
        }
        close->ShowLayer();
        EXPECT_FALSE(Skinner->FLayerManager->IsVisible);
        Form->Free();
        Form = nullptr;
    }
}

TEST_F(FrameObjectsTest, CaptionAnimationAdvancesEveryIntervalRoundedUpToTicks)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    for (auto& d : Data->ObjectList)
        if (auto* c = dynamic_cast<TspDataSkinCaption*>(d.get())) {
            c->AnimateSkinRect = TRect(0, 0, 90, 10);
            c->FrameCount = 3;
            c->AnimateInterval = 60;  // a frame every 75 ms
        }
    MakeForm(100, 100, 320, 200, Data);
    auto* caption = static_cast<TspSkinCaptionObject*>(Object("caption"));
    Skinner->SkinData();
    // A fresh activation starts the animation at frame 1.
    Skinner->OldActive = false;
    Skinner->UpdateActiveState(true);
    ASSERT_EQ(caption->CurrentFrame, 1);
    ASSERT_TRUE(Skinner->AnimateTimer->Enabled());
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        Tick(clock, 25);
        frames.push_back(caption->CurrentFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 2, 2, 2, 3}));
}

TEST_F(FrameObjectsTest, CaptionButtonsFollowBorderIconsAndTheDialogCloseButton)
{
    LoadSkinNew();
    auto dialogClose = std::make_unique<TspDataSkinStdButton>("dialogclosebutton");
    dialogClose->Command = cmClose;
    dialogClose->SkinRect = TRect(200, 3, 240, 31);
    Data->ObjectList.push_back(std::move(dialogClose));
    MakeForm(100, 100, 320, 200, Data);
    EXPECT_FALSE(Object("dialogclosebutton")->Visible);
    EXPECT_TRUE(Object("closebutton")->Visible);
    Skinner->SetBorderIcons(TspBorderIcons{});
    EXPECT_TRUE(Object("dialogclosebutton")->Visible);
    EXPECT_TRUE(Object("dialogclosebutton")->Enabled);
    EXPECT_FALSE(Object("closebutton")->Visible);
    EXPECT_FALSE(Object("closebutton")->Enabled);
    // skin-new's buttons draw themselves and are laid out by the form: one
    // whose icon is off leaves no greyed place behind.
    EXPECT_FALSE(Object("maxbutton")->Visible);
    EXPECT_FALSE(Object("maxbutton")->Enabled);
    Skinner->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu, spforms::biMinimize});
    EXPECT_FALSE(Object("dialogclosebutton")->Visible);
    EXPECT_TRUE(Object("minbutton")->Enabled);
    EXPECT_FALSE(Object("maxbutton")->Enabled);
}

TEST_F(FrameObjectsTest, TheSystemMenuByStateAndMergedIntoTheApplications)
{
    MakeForm(100, 100, 300, 200);
    EXPECT_EQ(Names(Skinner->GetSystemMenuItems()),
              (std::vector<std::string>{"FSK_MINITEM", "FSK_MAXITEM", "FSK_ROLLUP", "-", "FSK_CLOSE"}));
    Skinner->SetWindowState(wsMaximized);
    EXPECT_EQ(Names(Skinner->GetSystemMenuItems()),
              (std::vector<std::string>{"FSK_MINITEM", "FSK_RESTORE", "FSK_ROLLUP", "-", "FSK_CLOSE"}));
    Skinner->SetWindowState(wsNormal);
    Skinner->SetBorderIcons(TspBorderIcons{});
    EXPECT_EQ(Names(Skinner->GetSystemMenuItems()), (std::vector<std::string>{"FSK_CLOSE"}));
    Skinner->SetWindowState(wsMaximized);
    EXPECT_EQ(Names(Skinner->GetSystemMenuItems()), (std::vector<std::string>{"FSK_RESTORE", "-", "FSK_CLOSE"}));
    Skinner->SetWindowState(wsNormal);
    EXPECT_EQ(Skinner->GetSystemMenuItems()->Items(0)->Caption(), "&Close");
    EXPECT_EQ(Skinner->GetSystemMenuItems()->Items(0)->ShortCut(), TextToShortCut("Alt+F4"));
    // An application menu gets one set of the form's items around its own.
    Skinner->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu, spforms::biMinimize, spforms::biMaximize,
                                           spforms::biRollUp});
    auto* app = new TPopupMenu(Owner);
    for (const char* n : {"AppOne", "AppTwo"}) {
        auto* i = new TMenuItem(Owner);
        i->SetName(n);
        i->SetCaption(n);
        app->Items()->Add(i);
    }
    Skinner->SetSystemMenu(app);
    Skinner->GetSystemMenuItems();
    EXPECT_EQ(Names(Skinner->GetSystemMenuItems()),
              (std::vector<std::string>{"FSK_MINITEM", "FSK_MAXITEM", "FSK_ROLLUP", "AppOne", "AppTwo", "FSK_CLOSE"}));
    // Clicking the maximize entry maximizes.
    Skinner->GetSystemMenuItems()->Items(1)->Click();
    EXPECT_EQ(Skinner->WindowState(), wsMaximized);
}

TEST_F(FrameObjectsTest, HintsComeFromTheStringTable)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    EXPECT_EQ(Object("closebutton")->Hint, "Close");
    auto* strings = new TspResourceStrData(Owner);
    strings->ResStrings()->Clear();
    strings->ResStrings()->Add("CLOSEBUTTON_HINT=Cerrar");
    strings->ResStrings()->Add("RESTORE_HINT=Restaurar");
    Data->SetResourceStrData(strings);
    Pump();
    EXPECT_EQ(Object("closebutton")->Hint, "Cerrar");
    EXPECT_EQ(static_cast<TspSkinStdButtonObject*>(Object("maxbutton"))->RestoreHint, "Restaurar");
}

// Animated caption buttons follow the border icons as the standard ones do,
// take the caption-button hints, and a system-menu one is where Alt+Space
// opens the system menu.
// A custom caption button's handler that changes the skin frees every frame
// object under the caption-button walk: the walk stops there and the new
// objects were served by the change itself.
struct TSkinSwapper {
    TspFormSkinner* Skinner = nullptr;
    TspSkinData* Next = nullptr;
    std::vector<std::string> Asked;
    void Ask(const std::string& IDName, bool& Visible)
    {
        Asked.push_back(IDName);
        Visible = true;
        if (Next) {
            TspSkinData* n = Next;
            Next = nullptr;
            Skinner->SetSkinData(n);
        }
    }
};

TEST_F(FrameObjectsTest, ACustomButtonHandlerThatChangesTheSkinEndsTheCaptionButtonWalkSafely)
{
    LoadSkinNew();
    for (const char* name : {"customone", "customtwo"}) {
        auto d = std::make_unique<TspDataSkinStdButton>(name);
        d->SkinRect = TRect(40, 5, 50, 15);
        d->Command = cmDefault;
        Data->ObjectList.push_back(std::move(d));
    }
    MakeForm(100, 100, 320, 200, Data);
    auto* other = new TspSkinData(Owner);
    TSkinSwapper swap{Skinner, other, {}};
    Skinner->OnActivateCustomObject = MakeEvent(&swap, &TSkinSwapper::Ask);
    Skinner->UpdateCaptionButtons();
    Pump();
    // Asked once for the first button before the swap; nothing after it on the old list.
    ASSERT_FALSE(swap.Asked.empty());
    EXPECT_EQ(swap.Asked.front(), "customone");
    EXPECT_EQ(std::count(swap.Asked.begin(), swap.Asked.end(), "customtwo"), 0);
    EXPECT_EQ(Skinner->SkinData(), other);
    EXPECT_EQ(Skinner->GetIndex("customone"), -1);
}

// A new caption repaints the frame and leaves the caption buttons as the
// program set them by name: a button disabled stays disabled (a click on it
// does nothing), and the custom buttons' handler is not asked again.
struct TCustomAsks {
    int N = 0;
    void Ask(const std::string&, bool& Visible)
    {
        ++N;
        Visible = true;
    }
};

TEST_F(FrameObjectsTest, ANewCaptionKeepsWhatWasSetOnTheCaptionButtons)
{
    LoadSkinNew();
    auto d = std::make_unique<TspDataSkinStdButton>("custom");
    d->SkinRect = TRect(40, 5, 50, 15);
    d->Command = cmDefault;
    Data->ObjectList.push_back(std::move(d));
    MakeForm(100, 100, 320, 200, Data);
    TCustomAsks asks;
    Skinner->OnActivateCustomObject = MakeEvent(&asks, &TCustomAsks::Ask);
    Skinner->SetEnabled("maxbutton", false);
    Skinner->SetEnabled("custom", false);
    auto* caption = Object("caption");
    ASSERT_NE(caption, nullptr);
    auto captionLook = [&] {
        std::vector<COLORREF> px;
        for (int y = caption->ObjectRect.top; y < caption->ObjectRect.bottom; ++y)
            for (int x = caption->ObjectRect.left; x < caption->ObjectRect.right; ++x)
                px.push_back(At(x, y));
        return px;
    };
    const auto before = captionLook();
    Form->SetCaption("Renamed");
    Pump();
    EXPECT_NE(captionLook(), before) << "the frame shows the new caption";
    EXPECT_FALSE(Object("maxbutton")->Enabled);
    EXPECT_FALSE(Object("custom")->Enabled);
    EXPECT_EQ(asks.N, 0);
    const TRect max = Object("maxbutton")->ObjectRect;
    PointAt((max.left + max.right) / 2, (max.top + max.bottom) / 2);
    HeadlessMouseDown(TMouseButton::Left);
    HeadlessProcessMessages();
    HeadlessMouseUp(TMouseButton::Left);
    Pump();
    EXPECT_EQ(Skinner->WindowState(), wsNormal) << "the disabled maximize button took the click";
    // The border icons still set the buttons (the rules run where they change).
    Skinner->SetBorderIcons(Skinner->BorderIcons());
    EXPECT_TRUE(Object("maxbutton")->Enabled);
}

// Animations used as caption buttons take their place in the button row (a
// custom one after the standard buttons, the system-menu one at the caption's
// left) and the caption is shortened to the row.
TEST_F(FrameObjectsTest, AnAnimatedCaptionButtonTakesItsPlaceInTheRowAndShortensTheCaption)
{
    LoadSkinNew();
    Data->ButtonsRect = TRect();
    std::erase_if(Data->ObjectList, [](const auto& d) { return d->IDName == "sysmenubutton"; });
    auto add = [&](const char* Name, TStdCommand Command, bool Button) {
        auto d = std::make_unique<TspDataSkinAnimate>(Name);
        d->SkinRect = TRect(0, 0, 12, 10);
        d->SkinRectInAPicture = true;
        d->ActivePictureIndex = 0;
        d->ActiveSkinRect = TRect(0, 0, 48, 10);
        d->CountFrames = 4;
        d->ButtonStyle = Button;
        d->Command = Command;
        Data->ObjectList.push_back(std::move(d));
    };
    add("animcustom", cmDefault, true);
    add("animsys", cmSysMenu, true);
    add("animdecor", cmDefault, false);
    MakeForm(100, 100, 320, 200, Data);
    TspActiveSkinObject* custom = Object("animcustom");
    TspActiveSkinObject* sys = Object("animsys");
    ASSERT_TRUE(custom && sys);
    const TRect caption = Skinner->NewCaptionRect;
    EXPECT_EQ(custom->ObjectRect.Width(), 12);
    EXPECT_EQ(custom->ObjectRect.Height(), 10);
    EXPECT_EQ(custom->ObjectRect.top, caption.top);
    int placed = 0;
    for (auto& o : Skinner->ObjectList)
        if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get());
            b && b->Visible && b->SkinRectInAPicture && b->Command != cmDefault) {
            ++placed;
            EXPECT_LE(custom->ObjectRect.right, b->ObjectRect.left) << b->IDName;
        }
    EXPECT_GT(placed, 0);
    TspActiveSkinObject* captionObject = nullptr;
    for (auto& o : Skinner->ObjectList)
        if (!captionObject && dynamic_cast<TspSkinCaptionObject*>(o.get()))
            captionObject = o.get();
    ASSERT_NE(captionObject, nullptr);
    EXPECT_EQ(captionObject->ObjectRect.right, custom->ObjectRect.left);
    EXPECT_EQ(sys->ObjectRect.left, caption.left);
    EXPECT_EQ(sys->ObjectRect.top, caption.top + caption.Height() / 2 - 5);
    EXPECT_EQ(captionObject->ObjectRect.left, sys->ObjectRect.right);
    // An animation that is no button stays where the skin puts it.
    EXPECT_EQ(Object("animdecor")->ObjectRect, TRect(0, 0, 12, 10));
}

TEST_F(FrameObjectsTest, AnimatedCaptionButtonsFollowTheIconsTakeHintsAndOpenTheSystemMenu)
{
    LoadSkinNew();
    std::erase_if(Data->ObjectList, [](const auto& d) { return d->IDName == "sysmenubutton"; });
    auto add = [&](const char* Name, TStdCommand Command, bool Button, int X) {
        auto d = std::make_unique<TspDataSkinAnimate>(Name);
        d->SkinRect = TRect(X, 5, X + 10, 15);
        d->ActivePictureIndex = 0;
        d->ActiveSkinRect = TRect(0, 0, 40, 10);
        d->CountFrames = 4;
        d->ButtonStyle = Button;
        d->Command = Command;
        d->Hint = "Skin's own";
        Data->ObjectList.push_back(std::move(d));
    };
    add("animsys", cmSysMenu, true, 40);
    add("animmax", cmMaximize, true, 60);
    add("animclose", cmClose, true, 80);
    add("animcustom", cmDefault, true, 100);
    add("animplain", cmMaximize, false, 120);
    MakeForm(100, 100, 320, 200, Data);
    // Hints by command; the custom one keeps the skin's.
    EXPECT_EQ(Object("animmax")->Hint, "Maximize");
    EXPECT_EQ(Object("animsys")->Hint, "System menu");
    EXPECT_EQ(Object("animcustom")->Hint, "Skin's own");
    EXPECT_EQ(static_cast<TspSkinAnimateObject*>(Object("animcustom"))->RestoreHint, "Restore");
    EXPECT_EQ(static_cast<TspSkinAnimateObject*>(Object("animmax"))->FTempHint, "Maximize");

    Skinner->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu});
    EXPECT_FALSE(Object("animmax")->Enabled);
    EXPECT_TRUE(Object("animmax")->Visible);  // draws itself: stays, disabled
    EXPECT_TRUE(Object("animsys")->Enabled);
    EXPECT_TRUE(Object("animclose")->Enabled);
    EXPECT_TRUE(Object("animplain")->Enabled);  // no button: not touched
    Skinner->DisableSystemMenu = true;
    Skinner->UpdateCaptionButtons();
    EXPECT_FALSE(Object("animsys")->Enabled);
    Skinner->DisableSystemMenu = false;
    Skinner->HideCaptionButtons = true;
    Skinner->UpdateCaptionButtons();
    for (const char* n : {"animsys", "animmax", "animclose", "animcustom", "animplain"})
        EXPECT_FALSE(Object(n)->Enabled) << n;
    Skinner->HideCaptionButtons = false;
    Skinner->SetBorderIcons(TspBorderIcons{spforms::biSystemMenu, spforms::biMaximize});
    EXPECT_TRUE(Object("animmax")->Enabled);

    // Alt+Space: the system menu under the animated system-menu button.
    HeadlessKeyDown(VK_MENU);
    HeadlessProcessMessages();
    TMessage m{WM_SYSKEYDOWN, VK_SPACE, 0, 0};
    bool handled = false;
    Form->OnShortCut(m, handled);
    HeadlessKeyUp(VK_MENU);
    EXPECT_TRUE(handled);
    ASSERT_TRUE(Skinner->SkinMenu->Visible());
    RECT r{};
    GetWindowRect(Skinner->SkinMenu->Level(0)->Handle(), &r);
    const TRect o = Skinner->ObjectScreenRect(Object("animsys")->ObjectRect);
    EXPECT_EQ(r.left, o.left);
    EXPECT_EQ(r.top, o.bottom);
    Skinner->SkinMenu->Hide();
}

TEST_F(FrameObjectsTest, ByNameOperationsAndTheirDefaults)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    EXPECT_FALSE(Skinner->ButtonGetDown("nosuchbutton"));
    EXPECT_EQ(Skinner->CaptionGetText("closebutton"), "");  // not a caption
    EXPECT_EQ(Skinner->GetIndex("CloseButton"), -1);        // names are exact
    Skinner->SetEnabled("nosuch", false);
    Skinner->ButtonSetDown("caption", true);                // wrong class: nothing
    Skinner->UserObjectDraw("closebutton");
    Skinner->ButtonSetDown("closebutton", true);
    EXPECT_TRUE(Skinner->ButtonGetDown("closebutton"));
    Skinner->SetEnabled("minbutton", false);
    EXPECT_FALSE(Skinner->GetEnabled("minbutton"));
    // During a skin change the text is stored without drawing.
    Skinner->FInChangeSkinData = true;
    Skinner->CaptionSetText("caption", "Quiet");
    Skinner->FInChangeSkinData = false;
    EXPECT_EQ(Skinner->CaptionGetText("caption"), "Quiet");
}

TEST_F(FrameObjectsTest, UserObjectsDrawAtTheirWindowPlace)
{
    LoadSkinNew();
    auto user = std::make_unique<TspDataUserObject>("meter");
    user->SkinRect = TRect(60, 40, 100, 60);
    Data->ObjectList.push_back(std::move(user));
    MakeForm(100, 100, 320, 200, Data);
    struct TSeen {
        TRect Rect;
        int Calls = 0;
    } seen;
    Skinner->OnPaintEvent = TspPaintEvent::Bind(&seen, +[](void* d, const std::string&, TCanvas* c, TRect r) {
        auto* s = static_cast<TSeen*>(d);
        s->Rect = r;
        ++s->Calls;
        c->Brush()->SetColor(clLime);
        c->FillRect(r);
    });
    Skinner->UserObjectDraw("meter");
    HeadlessBackend().BringUpToDate();
    EXPECT_EQ(seen.Rect, TRect(60, 40, 100, 60));
    EXPECT_EQ(At(70, 45), RGB(0, 255, 0));
}

TEST_F(FrameObjectsTest, AMouseUpAfterTheSkinChangedRemovesNothingTwice)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    Skinner->ObjectsMouseDown(mbLeft, 295, 17);
    EXPECT_EQ(Skinner->MouseCaptureObject, Skinner->GetIndex("closebutton"));
    SendMessage(Form->Handle(), WM_SKINBEFORECHANGE, reinterpret_cast<WPARAM>(Data), 1000);
    SendMessage(Form->Handle(), WM_NCLBUTTONUP, HTOBJECT, MAKELPARAM(100 + 295, 100 + 17));
    SendMessage(Form->Handle(), WM_SKINCHANGED, reinterpret_cast<WPARAM>(Data), 1000);
    Skinner->MouseCaptureObject = 99;  // an index the list no longer has
    Skinner->ObjectsMouseUp(mbLeft, 0, 0);
    Skinner->ObjectsMouseMove(1, 1);
    EXPECT_TRUE(IsWindow(Form->Handle()));
}

TEST_F(FrameObjectsTest, InputDragsSizesMaximizesAndRollsUp)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    // Drag by the caption.
    HeadlessMouseMove(100 + 100, 100 + 15);
    HeadlessMouseDown();
    HeadlessMouseMove(100 + 150, 100 + 45);
    HeadlessMouseUp();
    Pump();
    EXPECT_EQ(Form->Left(), 150);
    EXPECT_EQ(Form->Top(), 130);
    // Maximize and restore by the caption button.
    auto click = [&](int x, int y) {
        HeadlessMouseMove(Form->Left() + x, Form->Top() + y);
        HeadlessMouseDown();
        HeadlessMouseUp();
        Pump();
    };
    click(253, 17);
    EXPECT_EQ(Skinner->WindowState(), wsMaximized);
    EXPECT_EQ(Form->BoundsRect(), TRect(0, 0, 1280, 984));
    Shot("skin-new-maximized");
    click(1280 - 320 + 253, 17);
    EXPECT_EQ(Skinner->WindowState(), wsNormal);
    EXPECT_EQ(Form->BoundsRect(), TRect(150, 130, 470, 330));
    // Roll up by its button.
    click(169, 17);
    EXPECT_TRUE(Skinner->RollUpState());
    EXPECT_EQ(Form->Height(), 90);
    Shot("skin-new-rolledup");
    click(169, 17);
    EXPECT_FALSE(Skinner->RollUpState());
    EXPECT_EQ(Form->Height(), 200);
}

TEST_F(FrameObjectsTest, ADialogFrameSizesByItsEdge)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data, bsDialog);
    ASSERT_EQ(HitAt(318, 100), HTRIGHT);
    HeadlessMouseMove(100 + 318, 100 + 100);
    HeadlessMouseDown();
    HeadlessMouseMove(100 + 358, 100 + 100);
    HeadlessMouseUp();
    Pump();
    EXPECT_EQ(Form->Width(), 360);
    EXPECT_EQ(Form->Height(), 200);
}

TEST_F(FrameObjectsTest, DialogSettingsOfTheProgramsDialogs)
{
    LoadSkinNew();
    Form = new TForm(Owner);
    Form->SetBounds(100, 100, 150, 60);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetBorderIcons(TspBorderIcons{});
    Skinner->Sizeable = false;
    Skinner->MinWidth = 260;
    Skinner->MinHeight = 150;
    Skinner->SetSkinData(Data);
    Form->Show();
    Pump();
    EXPECT_EQ(Skinner->GetMinWidth(), 260);
    EXPECT_EQ(Skinner->GetMinHeight(), 150);
    EXPECT_EQ(Skinner->GetMaxWidth(), 1280);
    EXPECT_GE(Form->Width(), 260);
    EXPECT_GE(Form->Height(), 150);
    EXPECT_EQ(HitAt(2, 100), HTOBJECT);  // not sizeable
    Skinner->SetRollUpState(false);
    EXPECT_FALSE(Skinner->RollUpState());
    Skinner->CloseAll();  // a plain form has no children to close
    EXPECT_TRUE(Form->Visible());
}

}  // namespace

namespace {

// Alt+Space opens the system menu under the frame's system-menu button, on
// the skin's frame and on the built-in one; with the system menu disabled the
// keys are taken and nothing opens.
TEST_F(FrameObjectsTest, AltSpaceOpensTheSystemMenuUnderItsButton)
{
    for (const bool skinned : {true, false}) {
        for (const bool disabled : {false, true}) {
            SCOPED_TRACE(std::string(skinned ? "skin" : "built-in") + (disabled ? ", disabled" : ""));
            MakeForm(120, 110, 320, 200, skinned ? LoadSkinNew() : nullptr);
            Skinner->DisableSystemMenu = disabled;
            TspActiveSkinObject* button = nullptr;
            for (auto& o : Skinner->ObjectList) {
                auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get());
                auto* a = dynamic_cast<TspSkinAnimateObject*>(o.get());
                if ((b && b->Command == cmSysMenu) || (a && a->Command == cmSysMenu))
                    button = o.get();
            }
            ASSERT_NE(button, nullptr);
            const TRect r = Skinner->ObjectScreenRect(button->ObjectRect);
            formtest::PressWithAlt(VK_SPACE);
            Pump();
            TspSkinMenu* chain = Skinner->SkinMenu;
            if (disabled) {
                EXPECT_FALSE(chain && chain->Visible());
            } else {
                ASSERT_TRUE(chain && chain->Visible());
                RECT w{};
                GetWindowRect(chain->Level(0)->Handle(), &w);
                EXPECT_EQ(w.left, r.left);
                EXPECT_EQ(w.top, r.bottom);
                EXPECT_EQ(chain->Level(0)->Item(0)->MenuItem->Name(), "FSK_MINITEM");
                chain->Hide();
            }
            Form->Free();
            Form = nullptr;
            Pump();
        }
    }
}

}  // namespace
