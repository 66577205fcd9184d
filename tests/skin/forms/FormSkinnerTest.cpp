// The component itself: its owner, lookup, stored descriptions and the
// window procedure's own answers.
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gdi/Gdi.h"
#include "skin/controls/SkinPanels.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"

#include "FormTestSupport.h"

#include <memory>

using formtest::TFormTest;

namespace {

class FormSkinnerTest : public TFormTest {};

class TDescribedForm : public TForm {
public:
    using TForm::TForm;
    TspSkinData* SD = nullptr;
    TspFormSkinner* S = nullptr;
    TspSkinStatusBar* Bar = nullptr;
    TspSkinMainMenuBar* MenuBar = nullptr;
    int MenuOpened = 0, ShortCuts = 0;
    void MenuOpen(TObject*) { ++MenuOpened; }
    void ShortCut(TMessage&, bool&) { ++ShortCuts; }
    PUBLISHED(TDescribedForm, TForm)
    {
        P.Member("SD", &TDescribedForm::SD);
        P.Member("S", &TDescribedForm::S);
        P.Member("Bar", &TDescribedForm::Bar);
        P.Member("MenuBar", &TDescribedForm::MenuBar);
        P.Handler("MenuOpen", &TDescribedForm::MenuOpen);
        P.Handler("ShortCut", &TDescribedForm::ShortCut);
    }
};

TEST_F(FormSkinnerTest, AnOwnerThatIsNoFormFailsAndLeavesNothingBehind)
{
    auto* plain = new TComponent(Owner);
    EXPECT_THROW(new TspFormSkinner(plain), EInvalidCast);
    EXPECT_EQ(plain->ComponentCount(), 0);
    EXPECT_THROW(new TspFormSkinner(nullptr), EInvalidCast);
    // A form as owner takes the component and loses its platform border icons.
    auto* form = new TForm(Owner);
    auto* s = new TspFormSkinner(form);
    EXPECT_EQ(FindFormSkinner(form), s);
    EXPECT_TRUE(form->BorderIcons().Empty());
    EXPECT_EQ(FindFormSkinner(nullptr), nullptr);
    EXPECT_EQ(FindFormSkinner(new TForm(Owner)), nullptr);
}

TEST_F(FormSkinnerTest, DefaultsAreThoseOfTheTableAndAFreshComponentWritesNothing)
{
    auto* form = new TForm(Owner);
    auto* s = new TspFormSkinner(form);
    EXPECT_TRUE(s->SupportNCArea());
    EXPECT_TRUE(s->Sizeable);
    EXPECT_TRUE(s->NCDraggAble);
    EXPECT_EQ(s->MagneticSize, 10);
    EXPECT_EQ(s->AlphaBlendValue, 200);
    EXPECT_EQ(s->DefMenuItemHeight(), 20);
    EXPECT_EQ(s->BorderIcons(), (TspBorderIcons{spforms::biSystemMenu, spforms::biMinimize, spforms::biMaximize,
                                                spforms::biRollUp}));
    EXPECT_EQ(s->DefCaptionFont()->Name(), "Arial");
    EXPECT_EQ(s->DefCaptionFont()->Height(), 14);
    EXPECT_EQ(s->DefCaptionFont()->Color(), static_cast<TColor>(0xFF000012));
    EXPECT_EQ(s->DefInActiveCaptionFont()->Color(), static_cast<TColor>(0xFF000010));
    EXPECT_EQ(TspFormSkinner::GetProductVersion(), "12.22");
    s->SetDefMenuItemHeight(0);
    s->SetMaxMenuItemsInWindow(-3);
    EXPECT_EQ(s->DefMenuItemHeight(), 20);
    EXPECT_EQ(s->MaxMenuItemsInWindow(), 0);
    s->SetName("S");
    // Only the fonts are written (sub-objects are always); no plain default is.
    const std::string written = WriteComponentText(s);
    for (const char* name : {"SupportNCArea", "BorderIcons", "MagneticSize", "Sizeable", "AlphaBlendValue",
                             "DefMenuItemHeight", "UseDefaultSysMenu"})
        EXPECT_EQ(written.find(name), std::string::npos) << name;
}

TEST_F(FormSkinnerTest, ADescriptionSetsPropertiesAndLinksTheSkinData)
{
    auto* form = new TDescribedForm(Owner);
    ReadComponentText(form, R"(object F: TDescribedForm
  Caption = 'Described'
  object SD: TspSkinData
  end
  object S: TspFormSkinner
    SkinData = SD
    Magnetic = True
    MagneticSize = 6
    BorderIcons = [biSystemMenu, biRollUp]
    PositionInMonitor = sppScreenCenter
    MinWidth = 300
  end
end
)");
    TspFormSkinner* s = FindFormSkinner(form);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Magnetic);
    EXPECT_EQ(s->MagneticSize, 6);
    EXPECT_EQ(s->BorderIcons(), (TspBorderIcons{spforms::biSystemMenu, spforms::biRollUp}));
    EXPECT_EQ(s->PositionInMonitor, sppScreenCenter);
    EXPECT_EQ(s->MinWidth, 300);
    ASSERT_NE(s->SkinData(), nullptr);
    // Freeing the skin data clears the reference.
    s->SkinData()->Free();
    EXPECT_EQ(s->SkinData(), nullptr);
}

TEST_F(FormSkinnerTest, AreaLinksGoWithTheirControls)
{
    LoadSkinNew();
    // An area in the skin for the link.
    Data->AddSkinArea("panelarea", TRect(10, 40, 100, 90), false, false, false, false, false);
    MakeForm(50, 50, 400, 300, Data);
    auto* panel = new TPanel(Owner);
    panel->SetParent(Form);
    Skinner->LinkControlToArea("panelarea", panel);
    Skinner->LinkControlToArea("nosucharea", panel);
    ASSERT_EQ(Skinner->AreaList.size(), 1u);
    panel->Free();
    EXPECT_TRUE(Skinner->AreaList.empty());
}

// The menu bar and the form component name each other. Linked from either
// side the link is two-way, a newly linked bar takes the place of the one
// before, and a bar that only changes owner stays linked. A bar owned
// elsewhere and linked to a skin area is forgotten when it is freed, so the
// next resize places no freed control (under the address sanitizer a kept
// row is a reported use after free).
TEST_F(FormSkinnerTest, TheMenuBarLinkIsTwoWayAndAFreedBarIsForgotten)
{
    auto elsewhere = std::make_unique<TComponent>(nullptr);
    LoadSkinNew();
    Data->AddSkinArea("menubararea", TRect(10, 40, 200, 62), false, false, false, false, false);
    Form = new TForm(Owner);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, 400, 300);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetSupportNCArea(false);
    auto* first = new TspSkinMainMenuBar(elsewhere.get());
    auto* second = new TspSkinMainMenuBar(elsewhere.get());
    for (TspSkinMainMenuBar* b : {first, second})
        b->SetParent(Form);
    first->SetAreaName("menubararea");

    first->SetFormSkinner(Skinner);
    EXPECT_EQ(Skinner->MainMenuBar, first);
    second->SetFormSkinner(Skinner);
    EXPECT_EQ(Skinner->MainMenuBar, second);
    EXPECT_EQ(first->FormSkinner(), nullptr) << "the bar before is no longer linked";
    Skinner->SetMainMenuBar(first);
    EXPECT_EQ(first->FormSkinner(), Skinner);
    EXPECT_EQ(second->FormSkinner(), nullptr);

    auto* moving = new TspSkinMainMenuBar(Form);
    moving->SetFormSkinner(Skinner);
    elsewhere->InsertComponent(moving);
    EXPECT_EQ(Skinner->MainMenuBar, moving);
    EXPECT_EQ(moving->FormSkinner(), Skinner);
    moving->Free();
    EXPECT_EQ(Skinner->MainMenuBar, nullptr);

    first->SetFormSkinner(Skinner);
    Skinner->SetSkinData(Data);
    Form->Show();
    Pump();
    ASSERT_EQ(Skinner->AreaList.size(), 1u);
    ASSERT_EQ(Skinner->AreaList[0].Control, first);
    first->Free();
    EXPECT_EQ(Skinner->MainMenuBar, nullptr);
    EXPECT_TRUE(Skinner->AreaList.empty());
    Form->SetBounds(100, 100, 420, 320);
    Pump();
    EXPECT_EQ(second->FormSkinner(), nullptr);
}

TEST_F(FormSkinnerTest, TheWindowProcedureIsReplacedAndHandedBack)
{
    MakeForm(100, 100, 300, 200);
    // The component's procedure comes in through its hook on the form's chain.
    const TWndMethod own = MakeEvent(static_cast<TControl*>(Form), &TControl::WndProc);
    EXPECT_FALSE(Form->WindowProc == own);
    EXPECT_EQ(SendMessage(Form->Handle(), WM_SKINQUERYFRAME, 0, 0), 0x3235);
    delete Skinner;
    Skinner = nullptr;
    EXPECT_TRUE(Form->WindowProc == own);
    EXPECT_EQ(FindFormSkinner(Form), nullptr);
}

// The short-cut handler the component puts on its form goes with it: a key
// the form then looks at as a short cut reaches nothing freed. A handler set
// on the form since is the form's and stays.
TEST_F(FormSkinnerTest, TheShortCutHandlerGoesWithTheComponent)
{
    MakeForm(100, 100, 300, 200);
    ASSERT_TRUE(static_cast<bool>(Form->OnShortCut));
    delete Skinner;
    Skinner = nullptr;
    EXPECT_FALSE(static_cast<bool>(Form->OnShortCut));
    TMessage key{WM_KEYDOWN, VK_SPACE, 0, 0};
    EXPECT_FALSE(Form->IsShortCut(key));

    struct TMine {
        int Calls = 0;
        void ShortCut(TMessage&, bool&) { ++Calls; }
    } mine;
    auto* again = new TspFormSkinner(Form);
    Form->OnShortCut = MakeEvent(&mine, &TMine::ShortCut);
    delete again;
    ASSERT_TRUE(static_cast<bool>(Form->OnShortCut));
    Form->IsShortCut(key);
    EXPECT_EQ(mine.Calls, 1);
}

TEST_F(FormSkinnerTest, TheFrameIsNeverThePlatformsAndQueriesAnswerAsTheSkinnedFrame)
{
    MakeForm(100, 100, 300, 200);
    HWND h = Form->Handle();
    EXPECT_EQ(SendMessage(h, WM_NCACTIVATE, 0, 0), 1);
    EXPECT_EQ(SendMessage(h, WM_NCACTIVATE, 1, 0), 1);
    EXPECT_EQ(SendMessage(h, WM_SKINQUERYFRAME, 0, 0), 0x3235);
    // A WParam that is no DC is refused, and nothing is painted with it.
    EXPECT_EQ(SendMessage(h, WM_SKINPAINTFRAME, 0x1234, 0), 12851);
    EXPECT_EQ(SendMessage(h, WM_SKINPAINTFRAMEEX, 0x1234, 16802), 16802);
    // A real DC gets the frame.
    TBitmap b;
    b.SetSize(300, 200);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(TRect(0, 0, 300, 200));
    SendMessage(h, WM_SKINPAINTFRAME, reinterpret_cast<WPARAM>(b.Canvas()->Handle()), 0);
    EXPECT_NE(b.Canvas()->Pixels(150, 10), clRed);  // the caption bar
    EXPECT_EQ(b.Canvas()->Pixels(150, 100), clRed); // the client is left alone
}

TEST_F(FormSkinnerTest, ClientModePointsLeftOfTheFormAreNegative)
{
    LoadSkinNew();
    Form = new TForm(Owner);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(200, 200, 320, 200);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetSupportNCArea(false);
    Skinner->DraggAble = true;
    Skinner->SetSkinData(Data);
    Form->Show();
    Pump();
    // A press left of the client, as capture delivers it: x is -5, not 65,531.
    SendMessage(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-5), 10));
    POINT origin{0, 0};
    ClientToScreen(Form->Handle(), &origin);
    EXPECT_TRUE(Skinner->FIsDragging);
    EXPECT_EQ(Skinner->FOldX, origin.x - 5);
    EXPECT_EQ(Skinner->FOldY, origin.y + 10);
}

// The status bar, the menu bar and the menu events come from a description;
// the status bar's grip goes while the form is maximized and comes back.
TEST_F(FormSkinnerTest, StatusBarMenuBarAndMenuEventsFromADescription)
{
    RegisterClasses<TspSkinStatusBar, TspSkinMainMenuBar>();
    auto* form = new TDescribedForm(Owner);
    form->SetAutoSize(true);
    ReadComponentText(form, R"(object F: TDescribedForm
  Caption = 'Described'
  object SD: TspSkinData
  end
  object Bar: TspSkinStatusBar
    SizeGrip = True
  end
  object MenuBar: TspSkinMainMenuBar
  end
  object S: TspFormSkinner
    StatusBar = Bar
    MainMenuBar = MenuBar
    OnSkinMenuOpen = MenuOpen
    OnShortCut = ShortCut
  end
end
)");
    TspFormSkinner* s = FindFormSkinner(form);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(form->AutoSize());
    auto* bar = dynamic_cast<TspSkinStatusBar*>(form->FindComponent("Bar"));
    auto* menuBar = dynamic_cast<TspSkinMainMenuBar*>(form->FindComponent("MenuBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(s->StatusBar(), bar);
    EXPECT_EQ(s->MainMenuBar, menuBar);
    EXPECT_EQ(menuBar->FormSkinner(), s);
    bar->SetParent(form);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    Pump();
    EXPECT_TRUE(bar->ShowGrip());
    s->SetWindowState(wsMaximized);
    EXPECT_FALSE(bar->ShowGrip());
    s->SetWindowState(wsNormal);
    EXPECT_TRUE(bar->ShowGrip());
    // The events reach the form's handlers.
    auto* popup = new TPopupMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption("X");
    popup->Items()->Add(item);
    s->PopupSkinMenu(popup, TPoint(200, 200));
    EXPECT_EQ(form->MenuOpened, 1);
    s->SkinMenu->Hide();
    TMessage key{WM_KEYDOWN, 'Q', 0, 0};
    bool handled = false;
    form->OnShortCut(key, handled);
    EXPECT_EQ(form->ShortCuts, 1);
    // Components that go are forgotten.
    bar->Free();
    menuBar->Free();
    EXPECT_EQ(s->StatusBar(), nullptr);
    EXPECT_EQ(s->MainMenuBar, nullptr);
}

// The tray menu takes the form's skin; an MDI main form with children keeps
// its frame when asked to change it.
TEST_F(FormSkinnerTest, TheTrayMenuTakesTheSkinAndAnMDIMainFormWithChildrenKeepsItsFrame)
{
    MakeForm(100, 100, 300, 200);
    EXPECT_EQ(Skinner->FSysTrayMenu->SkinData(), nullptr);
    TspSkinData* d = LoadSkinNew();
    Skinner->SetSkinData(d);
    EXPECT_EQ(Skinner->FSysTrayMenu->SkinData(), d);
    Skinner->SetSkinData(nullptr);
    EXPECT_EQ(Skinner->FSysTrayMenu->SkinData(), nullptr);

    auto* main = new TForm(Owner);
    main->SetFormStyle(fsMDIForm);
    TCustomForm* oldMain = Application->MainForm();
    Application->SetMainForm(main);
    auto* ms = new TspFormSkinner(main);
    ms->SetSkinData(d);
    main->SetBounds(0, 0, 500, 400);
    main->Show();
    Pump();
    auto* child = new TForm(Owner);
    child->SetFormStyle(fsMDIChild);
    child->SetBounds(10, 10, 200, 150);
    child->Show();
    Pump();
    ASSERT_EQ(main->MDIChildCount(), 1);
    ASSERT_TRUE(ms->SkinnableForm());
    ms->SetSkinnableForm(false);
    EXPECT_TRUE(ms->SkinnableForm());
    child->Free();
    Pump();
    // Without children the frame changes; the main form, maximized here,
    // stays on screen (it is never hidden) and its client window keeps the
    // component's procedure across the change.
    struct THides {
        int N = 0;
        void Hide(TObject*) { ++N; }
    } hides;
    main->OnHide = MakeEvent(&hides, &THides::Hide);
    ms->SetWindowState(wsMaximized);
    Pump();
    for (const bool skinnable : {false, true}) {
        SCOPED_TRACE(skinnable);
        ms->SetSkinnableForm(skinnable);
        Pump();
        EXPECT_EQ(ms->SkinnableForm(), skinnable);
        EXPECT_TRUE(IsWindowVisible(main->Handle()));
        HWND client = main->ClientHandle();
        ASSERT_TRUE(client && IsWindow(client));
        EXPECT_EQ(ms->FSubclassedClient, client);
        EXPECT_EQ(GetWindowLongPtr(client, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(ms->FClientInstance.Instance()));
        EXPECT_EQ(ms->FClientInstance.Window(), client);
        EXPECT_EQ(hides.N, 0);
    }
    main->OnHide = nullptr;
    Application->SetMainForm(oldMain);
    main->Free();
    Pump();
}

}  // namespace
