// A form whose layered border is a full border: the strips carry the whole
// frame (caption, buttons, edges) and the form has none of its own. Through
// the form's window procedure, the strips' mouse handling and the skin data's
// own switches, on the memory screen (which blends layered windows).
#include "skin/forms/FormLayerBorder.h"

#include "platform/backend/HeadlessTray.h"
#include "platform/gdi/Regions.h"
#include "platform/rtl/Clock.h"
#include "platform/user/WindowRegion.h"
#include "skin/controls/SkinPanels.h"
#include "skin/core/LayerManager.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinPlatform.h"
#include "platform/gui/StdCtrls.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinMenus.h"
#include "skin/forms/SkinTrayIcon.h"
#include "support/X11TestSession.h"

#include "FormTestSupport.h"
#include "FullBorderSkin.h"
#include "platform/classes/Streams.h"
#include "platform/gdi/IconFormat.h"

#include "platform/backend/X11.h"
#include "support/X11CompositorStandIn.h"

#include <chrono>
#include <functional>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using formtest::RectOf;
using formtest::TFormTest;

namespace {

using namespace formtest;

class FullBorderTest : public TFormTest {
protected:
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        TFormTest::TearDown();
        SetTrayHost(nullptr);
    }
    std::string FullIni()
    {
        if (Ini.empty())
            Ini = WriteFullBorderSkin(Dir.path() + "/skin-full");
        return Ini;
    }
    // A full-border form at (200, 150) of 400 x 260.
    void ShowFullForm()
    {
        Data = new TspSkinData(Owner);
        ASSERT_TRUE(Data->LoadFromFile(FullIni())) << Data->LastError();
        MakeForm(200, 150, 400, 260, Data);
        ASSERT_TRUE(Skinner->FullBorderShown());
    }
    TspFormLayerBorder* Border() const { return Skinner->FBorderLayer; }
    TspSkinStdButtonObject* Button(TStdCommand Cmd) const
    {
        for (auto& o : Skinner->ObjectList)
            if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()); b && b->Command == Cmd)
                return b;
        return nullptr;
    }
    // Screen point of strip point (X, Y) of the top strip.
    TPoint OnTopStrip(int X, int Y) const
    {
        const RECT t = RectOf(Border()->TopBorder);
        return TPoint(t.left + X, t.top + Y);
    }
    TPoint CentreOf(TStdCommand Cmd) const
    {
        const TRect r = Button(Cmd)->ObjectRect;
        return OnTopStrip((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // One quick button, a white square of Images, that drops a menu down.
    TspQuickButtonItem* QuickButtonWithMenu(TImageList& Images)
    {
        formtest::SquareGlyphImages(Images, clWhite);
        Skinner->SetQuickImageList(&Images);
        auto* menu = new TspSkinPopupMenu(Form);
        for (const char* c : {"Snapshot", "Record"}) {
            auto* i = new TMenuItem(Form);
            i->SetCaption(c);
            menu->Items()->Add(i);
        }
        TspQuickButtonItem* quick = Skinner->QuickButtons()->Add();
        quick->SetImageIndex(0);
        quick->SetPopupMenu(menu);
        return quick;
    }
    // The pointer at screen point P, with the enter and leave notices the
    // application's loop sends.
    void MoveTo(TPoint P)
    {
        HeadlessMouseMove(P.x, P.y);
        Application->ProcessMessages();
        Pump();
    }
    void Click(TPoint P, TMouseButton B = TMouseButton::Left)
    {
        HeadlessMouseMove(P.x, P.y);
        Pump();
        HeadlessMouseDown(B);
        Pump();
        HeadlessMouseUp(B);
        Pump();
    }
    RECT RegionBox() const
    {
        RECT r{};
        GetWindowRgnBox(Form->Handle(), &r);
        return r;
    }
    // The form with its strips and a margin, for looking at.
    void ShotAround(const std::string& Name) const
    {
        const RECT f = Place();
        EXPECT_TRUE(tarnello::test::SaveScreenArea(f.left - 20, f.top - 50, f.right - f.left + 40,
                                                   f.bottom - f.top + 70, Name + ".png"));
    }
    // The strips stand exactly around the form.
    void ExpectAroundTheForm()
    {
        const RECT f = Place();
        EXPECT_EQ(RectOf(Border()->TopBorder).left, f.left - kFullSide);
        EXPECT_EQ(RectOf(Border()->TopBorder).top, f.top - kFullTop);
        EXPECT_EQ(RectOf(Border()->TopBorder).right, f.right + kFullSide);
        EXPECT_EQ(RectOf(Border()->BottomBorder).bottom, f.bottom + kFullBottom);
    }

    // The full-border skin with a blur mask: its black corner and a band 4
    // pixels deep along each edge blur.
    void LoadWithBlurMask(bool SkinBlur)
    {
        Data = new TspSkinData(Owner);
        ASSERT_TRUE(Data->LoadFromFile(FullIni()));
        auto mask = std::make_unique<TBitmap>();
        mask->SetSize(kFullPicW, kFullPicH);
        mask->Canvas()->Brush()->SetColor(clWhite);
        mask->Canvas()->FillRect(TRect(0, 0, kFullPicW, kFullPicH));
        mask->Canvas()->Brush()->SetColor(clBlack);
        mask->Canvas()->FillRect(TRect(0, 0, 20, 20));
        Data->FActivePictures.push_back(std::move(mask));
        Data->LayerFrame->BlurMaskPictureIndex = static_cast<int>(Data->FActivePictures.size()) - 1;
        Data->LayerFrame->IntersectBlurMaskRect = TRect(0, 0, kFullPicW, kFullPicH);
        Data->LayerFrame->ExcludeBlurMaskRect = TRect(4, 4, kFullPicW - 4, kFullPicH - 4);
        Data->SetAeroBlurEnabled(SkinBlur);
    }

    tarnello::test::TempDir Dir;
    std::string Ini;
};

TEST_F(FullBorderTest, TheClientFillsTheWindowAndTheStripsCarryTheFrame)
{
    ShowFullForm();
    // No frame of the form's own: client area, hit test and region are the whole window.
    EXPECT_EQ(Form->ClientWidth(), 400);
    EXPECT_EQ(Form->ClientHeight(), 260);
    EXPECT_EQ(HitAt(5, 5), HTCLIENT);
    EXPECT_EQ(HitAt(395, 3), HTCLIENT);
    const RECT rgn = RegionBox();
    EXPECT_EQ(rgn.right - rgn.left, 400);
    EXPECT_EQ(rgn.bottom - rgn.top, 260);
    ExpectAroundTheForm();
    // The buttons stand in the top strip's caption band from its right end
    // (the strip is 416 wide; the caption band ends 8 before it).
    const int stripW = 400 + kFullPicW - (kFullPicW - 2 * kFullSide);
    TspSkinStdButtonObject* close = Button(cmClose);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->ObjectRect.right, stripW - kFullSide);
    EXPECT_EQ(close->ObjectRect.top, 4);
    EXPECT_EQ(Button(cmMaximize)->ObjectRect.right, close->ObjectRect.left - Data->ButtonsOffset);
    // Painting the form's frame never moves them back into a frame of its own.
    const TRect before = close->ObjectRect;
    SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
    Form->SetCaption("Renamed");
    Pump();
    EXPECT_EQ(close->ObjectRect, before);
    ShotAround("full-border-form");
}

TEST_F(FullBorderTest, HoverAndPressRedrawTheStripNotTheForm)
{
    ShowFullForm();
    TspSkinStdButtonObject* close = Button(cmClose);
    const TRect r = close->ObjectRect;
    // A point of the button away from its glyph and its transparent ring.
    const TPoint p = OnTopStrip(r.left + 6, r.top + 6);
    // The form's own pixel at the button's strip coordinates.
    const COLORREF formPixel = At(r.left + 6, r.top + 6);
    const COLORREF normal = Pixel(p.x, p.y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
    const COLORREF hot = Pixel(p.x, p.y);
    EXPECT_NE(hot, normal);
    // The hot close look is red.
    EXPECT_GT(GetRValue(hot), GetGValue(hot) + 40);
    HeadlessMouseDown();
    Pump();
    const COLORREF down = Pixel(p.x, p.y);
    EXPECT_NE(down, hot);
    EXPECT_GT(GetRValue(down), GetGValue(down) + 40);
    EXPECT_EQ(At(r.left + 6, r.top + 6), formPixel);
    ShotAround("full-border-close-pressed");
    // Released over it: the form closes and its strips go with it.
    HeadlessMouseUp();
    Pump();
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(Border()->Visible());
}

TEST_F(FullBorderTest, ARightClickOnTheCaptionOpensTheSystemMenu)
{
    struct TCase {
        const char* Name;
        bool Disabled;
        bool Opens;
    };
    const TCase cases[] = {{"system menu allowed", false, true}, {"system menu disabled", true, false}};
    ShowFullForm();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Skinner->DisableSystemMenu = c.Disabled;
        // The middle of the caption object.
        const TRect cap = Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))]->ObjectRect;
        Click(OnTopStrip((cap.left + cap.right) / 2, (cap.top + cap.bottom) / 2), TMouseButton::Right);
        EXPECT_EQ(Skinner->SkinMenu->Visible(), c.Opens);
        if (c.Opens)
            ShotAround("full-border-system-menu");
        // The form losing activation closes the menu.
        SendMessage(Form->Handle(), WM_NCACTIVATE, 0, 0);
        EXPECT_FALSE(Skinner->SkinMenu->Visible());
        SendMessage(Form->Handle(), WM_NCACTIVATE, 1, 0);
        Pump();
    }
    // The form did not move: a right press never drags.
    EXPECT_EQ(Place().left, 200);
    // In Spanish: the menu takes the string table's texts.
    auto* res = new TspResourceStrData(Owner);
    const char* src = std::getenv("TARNELLO_SOURCE_DIR");
    auto lines = std::make_unique<TStringList>();
    lines->LoadFromFile(std::string(src ? src : ".") + "/data/strings-es.txt");
    res->SetResStrings(lines.get());
    Data->SetResourceStrData(res);
    Skinner->DisableSystemMenu = false;
    Form->SetCaption("Convertidor");
    const TRect cap = Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))]->ObjectRect;
    Click(OnTopStrip((cap.left + cap.right) / 2, (cap.top + cap.bottom) / 2), TMouseButton::Right);
    ASSERT_TRUE(Skinner->SkinMenu->Visible());
    ASSERT_NE(Skinner->FSysMenu, nullptr);
    EXPECT_EQ(Skinner->FSysMenu->Items()->Items(0)->Caption(), "Mi&nimizar");
    ShotAround("full-border-system-menu-es");
    Skinner->SkinMenu->Hide();
}

// An edit that counts the CM_CANCELMODE it hears.
class TCancelCountEdit : public TEdit {
public:
    using TEdit::TEdit;
    int Cancels = 0;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_CANCELMODE)
            ++Cancels;
        TEdit::WndProc(Message);
    }
};

// The caption buttons on the strip show their hints through the form's skin
// hint when the pointer rests on them (in the string table's language) and
// hide them when it leaves; a press anywhere on the border ends what the
// form's active control has open.
TEST_F(FullBorderTest, CaptionButtonsOnTheStripHintAndAPressCancelsTheActiveControlsMode)
{
    TFakeClock clock(100000);
    TClockInstaller installer(clock);
    ShowFullForm();
    Application->SetMainForm(Form);
    auto* hint = new TspSkinHint(Form);
    hint->SetSkinData(Data);
    Skinner->SetSkinHint(hint);
    Skinner->ShowObjectHint = true;
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
    auto wait = [&](int Ms) {
        clock.Advance(static_cast<std::uint64_t>(Ms));
        HeadlessProcessMessages();
    };
    auto moveTo = [&](TPoint P) {
        HeadlessMouseMove(P.x, P.y);
        HeadlessProcessMessages();
    };
    const TRect cap = Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))]->ObjectRect;
    const TPoint onCaption = OnTopStrip((cap.left + cap.right) / 2, (cap.top + cap.bottom) / 2);
    struct TCase {
        const char* Language;
        TStdCommand Button;
        const char* Text;
    };
    const TCase cases[] = {{"en", cmClose, "Close"},
                           {"en", cmMaximize, "Maximize"},
                           {"es", cmClose, "Cerrar"},
                           {"es", cmMinimize, "Minimizar"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + " " + c.Text);
        if (std::string(c.Language) == "es" && !Data->ResourceStrData())
            UseSpanishStrings(Owner, Data);
        moveTo(onCaption);
        ASSERT_NE(Button(c.Button), nullptr);
        moveTo(CentreOf(c.Button));
        wait(499);
        EXPECT_FALSE(hint->IsVisible());
        wait(1);
        ASSERT_TRUE(hint->IsVisible());
        EXPECT_EQ(hint->HintText, c.Text);
        Pump();
        if (c.Button == cmClose) {
            const RECT f = Place();
            EXPECT_TRUE(tarnello::test::SaveScreenArea(f.left - 20, f.top - 50, f.right - f.left + 120,
                                                       f.bottom - f.top + 70,
                                                       std::string("full-border-hint-") + c.Language + ".png"));
        }
        // Off the button, onto the caption: the hint goes.
        moveTo(onCaption);
        EXPECT_FALSE(hint->IsVisible());
    }
    // Without ShowObjectHint the buttons keep quiet.
    Skinner->ShowObjectHint = false;
    moveTo(CentreOf(cmClose));
    wait(600);
    EXPECT_FALSE(hint->IsVisible());
    moveTo(onCaption);

    auto* edit = new TCancelCountEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(20, 20, 120, 22);
    Form->SetActiveControl(edit);
    Pump();
    const RECT left = RectOf(Border()->LeftBorder);
    struct TPress {
        const char* Name;
        TPoint At;
        bool HitTests;
    };
    const TPress presses[] = {{"caption", onCaption, true},
                              {"left strip", TPoint(left.right - 2, (left.top + left.bottom) / 2), true},
                              {"caption without hit tests", onCaption, false}};
    for (const TPress& p : presses) {
        SCOPED_TRACE(p.Name);
        Data->LayerFrame->HitTestEnable = p.HitTests;
        const int before = edit->Cancels;
        const RECT f0 = Place();
        moveTo(p.At);
        HeadlessMouseDown();
        HeadlessProcessMessages();
        HeadlessMouseUp();
        HeadlessProcessMessages();
        EXPECT_EQ(edit->Cancels, before + 1);
        EXPECT_EQ(Place().left, f0.left);
    }
    Data->LayerFrame->HitTestEnable = true;
    Application->SetMainForm(nullptr);
}

TEST_F(FullBorderTest, WindowStatesKeepTheBorderInStep)
{
    ShowFullForm();
    // Maximized: the strips fill the work area around the form.
    Skinner->SetWindowState(wsMaximized);
    Pump();
    TRect area;
    GetMonitorArea(Form->Handle(), true, area);
    ASSERT_TRUE(Border()->Visible());
    ExpectAroundTheForm();
    const RECT top = RectOf(Border()->TopBorder), bottom = RectOf(Border()->BottomBorder);
    EXPECT_LE(std::abs(top.left - area.left), 1);
    EXPECT_LE(std::abs(top.top - area.top), 1);
    EXPECT_LE(std::abs(top.right - area.right), 1);
    EXPECT_LE(std::abs(bottom.bottom - area.bottom), 1);
    // Restored: the old bounds, the strips around them.
    Skinner->SetWindowState(wsNormal);
    Pump();
    EXPECT_EQ(Place().left, 200);
    EXPECT_EQ(Place().top, 150);
    EXPECT_EQ(Form->Width(), 400);
    EXPECT_EQ(Form->Height(), 260);
    ExpectAroundTheForm();
    // Rolled up: the form keeps one row (a window system without empty
    // windows), the strips stand alone at the caption band and the bottom.
    Skinner->SetRollUpState(true);
    Pump();
    EXPECT_EQ(Form->Height(), Skinner->GetMinHeight());
    EXPECT_EQ(RegionBox().bottom - RegionBox().top, IsWindows7() ? 1 : 0);
    EXPECT_EQ(RectOf(Border()->BottomBorder).top, RectOf(Border()->TopBorder).bottom);
    Skinner->SetRollUpState(false);
    Pump();
    EXPECT_EQ(Form->Height(), 260);
    ExpectAroundTheForm();
    // Minimized (not the main form): the strips sit in the slot at the work
    // area's bottom.
    Skinner->SetWindowState(wsMinimized);
    Pump();
    ASSERT_TRUE(Border()->Visible());
    EXPECT_EQ(RectOf(Border()->BottomBorder).bottom, area.bottom);
    EXPECT_EQ(RectOf(Border()->TopBorder).left, area.left);
    Skinner->SetWindowState(wsNormal);
    Pump();
    EXPECT_EQ(Place().top, 150);
    EXPECT_EQ(Form->Height(), 260);
    ExpectAroundTheForm();
}

TEST_F(FullBorderTest, MagneticEdgesCatchTheOuterRectangle)
{
    ShowFullForm();
    Skinner->Magnetic = true;
    TRect area;
    GetMonitorArea(Form->Handle(), true, area);
    struct TCase {
        const char* Name;
        // The form's proposed top-left, relative to the work area's.
        int DX, DY;
        // Where the form lands, relative to the work area's top-left.
        int WantX, WantY;
    };
    const TCase cases[] = {
        // The strips' outer edge 3 pixels inside the area: caught at the edge.
        {"near the left and top edges", kFullSide + 3, kFullTop + 3, kFullSide, kFullTop},
        // Far from every edge: left where it is.
        {"far from the edges", 150, 120, 150, 120},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Skinner->HMagnetized = Skinner->VMagnetized = Skinner->HMagnetized2 = Skinner->VMagnetized2 = false;
        int x = area.left + c.DX, y = area.top + c.DY;
        Skinner->MagneticSnap(x, y, Form->Width(), Form->Height());
        EXPECT_EQ(x - area.left, c.WantX);
        EXPECT_EQ(y - area.top, c.WantY);
    }
    // The right edge: the strips' outer right edge meets the area's.
    Skinner->HMagnetized = Skinner->VMagnetized = Skinner->HMagnetized2 = Skinner->VMagnetized2 = false;
    int x = area.right - Form->Width() - kFullSide - 2, y = area.top + 200;
    Skinner->MagneticSnap(x, y, Form->Width(), Form->Height());
    EXPECT_EQ(x + Form->Width() + kFullSide, area.right);
}

TEST_F(FullBorderTest, AnOutsideShowEffectHoldsTheBorderBack)
{
    ShowFullForm();
    SendMessage(Form->Handle(), WM_SKINEFFECTSHOWBEGIN, 0, 0);
    EXPECT_FALSE(Skinner->LayeredBorderEnabled());
    // The effect shows the form meanwhile: no strips with it.
    Form->Hide();
    Pump();
    Form->Show();
    Pump();
    EXPECT_FALSE(Border()->Visible());
    SendMessage(Form->Handle(), WM_SKINEFFECTSHOWEND, 0, 0);
    Pump();
    // Faded in to the frame's full strength around the form.
    ASSERT_TRUE(Skinner->FullBorderShown());
    EXPECT_EQ(Border()->FCurrentAlphaBlendValue, 255);
    ExpectAroundTheForm();
    // An end without a beginning changes nothing.
    SendMessage(Form->Handle(), WM_SKINEFFECTSHOWEND, 0, 0);
    EXPECT_TRUE(Border()->Visible());
}

TEST_F(FullBorderTest, TheStatusBarGripOnlyWhileNotMaximized)
{
    ShowFullForm();
    auto* bar = new TspSkinStatusBar(Form);
    bar->SetParent(Form);
    bar->SetSizeGrip(true);
    Skinner->SetStatusBar(bar);
    Skinner->SetWindowState(wsMaximized);
    Pump();
    EXPECT_FALSE(bar->ShowGrip());
    Skinner->SetWindowState(wsNormal);
    Pump();
    EXPECT_TRUE(bar->ShowGrip());
    // A freed bar is forgotten.
    bar->Free();
    EXPECT_EQ(Skinner->StatusBar(), nullptr);
    Skinner->SetWindowState(wsMaximized);
    Pump();
}

TEST_F(FullBorderTest, TheMainFormChecksTheBordersWhenTheApplicationRestores)
{
    Application->OnRestore = nullptr;
    Data = new TspSkinData(Owner);
    ASSERT_TRUE(Data->LoadFromFile(FullIni()));
    Form = new TForm(Owner);
    Form->SetBounds(200, 150, 400, 260);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetSkinData(Data);
    Application->SetMainForm(Form);
    Form->Show();
    Pump();
    ASSERT_TRUE(Application->OnRestore);
    EXPECT_EQ(Application->OnRestore.Data(), static_cast<void*>(Skinner));
    // Gone with its component.
    Application->SetMainForm(nullptr);
    Form->Free();
    Form = nullptr;
    EXPECT_FALSE(Application->OnRestore);
}

TEST_F(FullBorderTest, TheMinimizeButtonGoesToTheTrayWhenAskedTo)
{
    struct TCase {
        const char* Name;
        bool Full;
        bool AlwaysToTray;
    };
    const TCase cases[] = {{"full border, to the tray", true, true},
                           {"ordinary frame, to the tray", false, true},
                           {"full border, minimized", true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THeadlessTray host;
        SetTrayHost(&host);
        Data = new TspSkinData(Owner);
        ASSERT_TRUE(Data->LoadFromFile(c.Full ? FullIni() : SkinNewIni()));
        Data->SetShowLayeredBorders(c.Full);
        MakeForm(200, 150, 400, 260, Data);
        Application->SetMainForm(Form);
        auto* tray = new TspTrayIcon(Form);
        Skinner->SetTrayIcon(tray);
        Skinner->AlwaysMinimizeToTray = c.AlwaysToTray;
        TspSkinStdButtonObject* min = Button(cmMinimize);
        ASSERT_NE(min, nullptr);
        const TRect r = min->ObjectRect;
        const TPoint p = c.Full ? CentreOf(cmMinimize)
                                : TPoint(Place().left + (r.left + r.right) / 2, Place().top + (r.top + r.bottom) / 2);
        Click(p);
        EXPECT_EQ(tray->MinimizeToTray, c.AlwaysToTray);
        EXPECT_EQ(host.Icons().size(), c.AlwaysToTray ? 1u : 0u);
        Application->SetMainForm(nullptr);
        SetTrayHost(nullptr);
        Form->Free();
        Pump();
    }
}

TEST_F(FullBorderTest, SwitchingSkinsKeepsTheOuterBounds)
{
    LoadSkinNew();
    MakeForm(200, 150, 400, 260, Data);
    ASSERT_FALSE(Skinner->FullBorderSkin());
    // To the full border: the strips take the place the form had.
    ASSERT_TRUE(Data->LoadFromFile(FullIni()));
    Pump();
    ASSERT_TRUE(Skinner->FullBorderShown());
    EXPECT_EQ(Place().left, 200 + kFullSide);
    EXPECT_EQ(Place().top, 150 + kFullTop);
    EXPECT_EQ(Form->Width(), 400 - 2 * kFullSide);
    EXPECT_EQ(Form->Height(), 260 - kFullTop - kFullBottom);
    EXPECT_EQ(Form->ClientWidth(), Form->Width());
    ExpectAroundTheForm();
    // Layered borders switched off and on: the form takes the outer place
    // with its own frame, then goes back inside the strips.
    Data->SetShowLayeredBorders(false);
    Pump();
    EXPECT_FALSE(Border()->Visible());
    EXPECT_EQ(Place().left, 200);
    EXPECT_EQ(Place().top, 150);
    EXPECT_EQ(Form->Width(), 400);
    EXPECT_EQ(Form->Height(), 260);
    EXPECT_LT(Form->ClientWidth(), Form->Width());
    Data->SetShowLayeredBorders(true);
    Pump();
    ASSERT_TRUE(Skinner->FullBorderShown());
    EXPECT_EQ(Place().left, 200 + kFullSide);
    EXPECT_EQ(Form->Height(), 260 - kFullTop - kFullBottom);
    EXPECT_EQ(Form->ClientHeight(), Form->Height());
    // Back to the ordinary skin: the form has its first bounds again.
    ASSERT_TRUE(Data->LoadFromFile(SkinNewIni()));
    Pump();
    EXPECT_FALSE(Skinner->FullBorderSkin());
    EXPECT_EQ(Place().left, 200);
    EXPECT_EQ(Place().top, 150);
    EXPECT_EQ(Form->Width(), 400);
    EXPECT_EQ(Form->Height(), 260);
    // A later skin application without a switch leaves the bounds alone.
    Form->SetBounds(240, 170, 420, 280);
    Pump();
    Skinner->ApplySkin();
    Pump();
    EXPECT_EQ(Place().left, 240);
    EXPECT_EQ(Form->Height(), 280);
}

TEST_F(FullBorderTest, AStripObjectsAlphaFollowsItsMask)
{
    ShowFullForm();
    const TspBitmap* top = Border()->TopImage.get();
    ASSERT_NE(top, nullptr);
    auto alpha = [&](int X, int Y) { return static_cast<int>(top->GetPixel(X, Y) >> 24); };
    const TRect close = Button(cmClose)->ObjectRect, max = Button(cmMaximize)->ObjectRect;
    struct TCase {
        const char* Name;
        int X, Y;
        int Alpha;
    };
    const int cy = (close.top + close.bottom) / 2;
    const TCase cases[] = {
        {"close: outer ring pixel shows the strip", close.left, cy, kFullStripAlpha},
        {"close: last ring pixel", close.left + kCloseRing - 1, cy, kFullStripAlpha},
        {"close: first pixel inside the ring", close.left + kCloseRing, cy, 255},
        {"close: middle", (close.left + close.right) / 2, cy, 255},
        // skin-new's rounded masks: the edge's middle opaque, the corner clear.
        {"maximize: edge", max.left, (max.top + max.bottom) / 2, 255},
        {"maximize: rounded corner", max.left, max.top, kFullStripAlpha},
        {"the strip beside the buttons", close.right + 2, cy, kFullStripAlpha},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(alpha(c.X, c.Y), c.Alpha);
    }
    // The caption's text is opaque; the band around it keeps the strip's alpha.
    const TRect cap = Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))]->ObjectRect;
    int opaque = 0;
    for (int y = cap.top; y < cap.bottom; ++y)
        for (int x = cap.left; x < cap.right; ++x)
            opaque += alpha(x, y) == 255;
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(alpha(cap.right - 1, cap.top), kFullStripAlpha);
}

// The form's icon on the top strip: an icon with alpha keeps its own alpha
// over the strip; an icon without alpha covers its square wholly.
TEST_F(FullBorderTest, TheIconOnTheStripKeepsItsOwnAlphaOrCoversItsSquare)
{
    struct TCase {
        const char* Name;
        bool Alpha;
    };
    struct TIconBack {
        ~TIconBack()
        {
            TIcon none;
            Application->Icon()->Assign(&none);
        }
    } iconBack;
    for (const TCase c : {TCase{"alpha icon", true}, TCase{"opaque icon", false}}) {
        SCOPED_TRACE(c.Name);
        // 16 x 16: the left half red (alpha 255), the right half blue with
        // alpha 0 and the bottom-right quarter alpha 128 (with alpha).
        TIconImage img;
        img.Image.Allocate(16, 16, 32);
        img.Image.HasAlpha = c.Alpha;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = img.Image.Row(y) + x * 4;
                const bool left = x < 8;
                p[0] = left ? 0 : 200;
                p[1] = 0;
                p[2] = left ? 200 : 0;
                // Without alpha all alpha bytes are 0: the icon is wholly opaque.
                p[3] = !c.Alpha ? 0 : left ? 255 : (y >= 8 ? 128 : 0);
            }
        std::vector<uint8_t> bytes;
        WriteIcon({img}, bytes);
        TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        Application->Icon()->LoadFromStream(&stream);
        ShowFullForm();
        Skinner->SetShowIcon(true);
        Pump();
        const TspBitmap* top = Border()->TopImage.get();
        ASSERT_NE(top, nullptr);
        const TRect r = Button(cmSysMenu)->ObjectRect;
        auto alpha = [&](int X, int Y) { return static_cast<int>(top->GetPixel(r.left + X, r.top + Y) >> 24); };
        EXPECT_EQ(alpha(2, 2), 255);
        EXPECT_EQ(top->GetPixel(r.left + 2, r.top + 2) & 0xFFFFFF, 0xC80000u);  // red, opaque
        if (c.Alpha) {
            EXPECT_EQ(alpha(12, 3), kFullStripAlpha);  // the strip shows through
            const int half = alpha(12, 12);
            EXPECT_GT(half, kFullStripAlpha);
            EXPECT_LT(half, 255);
        } else {
            EXPECT_EQ(alpha(12, 3), 255);
            EXPECT_EQ(alpha(12, 12), 255);
            EXPECT_EQ(top->GetPixel(r.left + 12, r.top + 3) & 0xFFFFFF, 0x0000C8u);  // blue
        }
        Form->Free();
        Form = nullptr;
        Skinner = nullptr;
        Pump();
    }
}

// A hovered quick button on the top strip: its background blends in with
// the alpha of the quick buttons' mask, stretched like the background (a
// black left half lets the strip show, a white right half is opaque); with
// no mask the background is opaque; not hovered, it has none.
TEST_F(FullBorderTest, QuickButtonsOnTheStripTakeTheirMasksAlpha)
{
    ShowFullForm();
    auto* piece = dynamic_cast<TspDataSkinButtonControl*>(
        Data->CtrlList[static_cast<std::size_t>(Data->GetControlIndex("officequickbutton"))].get());
    ASSERT_NE(piece, nullptr);
    ASSERT_GT(piece->ClRect.left, 0);
    const int mw = piece->ActiveSkinRect.Width(), mh = piece->ActiveSkinRect.Height();
    auto mask = std::make_unique<TBitmap>();
    mask->SetSize(mw, mh);
    mask->Canvas()->Brush()->SetColor(clBlack);
    mask->Canvas()->FillRect(TRect(0, 0, mw / 2, mh));
    mask->Canvas()->Brush()->SetColor(clWhite);
    mask->Canvas()->FillRect(TRect(mw / 2, 0, mw, mh));
    Data->FActivePictures.push_back(std::move(mask));
    const int maskIndex = static_cast<int>(Data->FActivePictures.size()) - 1;

    TImageList images(nullptr);
    formtest::SquareGlyphImages(images, clWhite);
    Skinner->SetQuickImageList(&images);
    Skinner->QuickButtons()->Add()->SetImageIndex(0);
    auto* caption = dynamic_cast<TspSkinCaptionObject*>(
        Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))].get());
    ASSERT_NE(caption, nullptr);
    Border()->UpdateBorder();
    Pump();
    const TRect item = Skinner->QuickButtons()->Items(0)->ItemRect;
    ASSERT_GT(item.Width(), 0);
    auto alpha = [&](int X, int Y) { return static_cast<int>(Border()->TopImage->GetPixel(X, Y) >> 24); };
    const int y = item.top + 1;  // above the glyph
    EXPECT_EQ(alpha(item.left, y), kFullStripAlpha);
    EXPECT_EQ(alpha(item.right - 1, y), kFullStripAlpha);
    // The glyph is opaque.
    EXPECT_EQ(alpha((item.left + item.right) / 2, (item.top + item.bottom) / 2), 255);

    struct TCase {
        const char* Name;
        int Mask;
        int LeftAlpha, RightAlpha;
    };
    const TCase cases[] = {{"with the mask", maskIndex, kFullStripAlpha, 255}, {"without a mask", -1, 255, 255}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        caption->QuickButtonAlphaMaskPictureIndex = c.Mask;
        // Hovered through the strip's own mouse tracking.
        const TPoint at = OnTopStrip((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        HeadlessMouseMove(at.x, at.y);
        Pump();
        ASSERT_EQ(caption->ActiveQuickButton, 0);
        Border()->UpdateBorder();
        EXPECT_EQ(alpha(item.left, y), c.LeftAlpha);
        EXPECT_EQ(alpha(item.right - 1, y), c.RightAlpha);
        HeadlessMouseMove(at.x, RectOf(Border()->TopBorder).bottom + 40);
        Pump();
    }
    ShotAround("full-border-quick-button");
    Skinner->SetQuickImageList(nullptr);
}

// On a full border the caption objects live in the top strip: a glow, the
// system menu and a quick button's menu open at their object on the strip,
// not where the form's own corner would put them.
TEST_F(FullBorderTest, GlowsAndMenusOpenAtTheirObjectOnTheStrip)
{
    TFakeClock clock(100000);
    TClockInstaller install(clock);
    ShowFullForm();
    TImageList images(nullptr);
    TspQuickButtonItem* quick = QuickButtonWithMenu(images);
    Border()->UpdateBorder();
    Pump();
    const RECT strip = RectOf(Border()->TopBorder);
    ASSERT_GT(strip.right, strip.left);
    // The strip stands off the form's corner, so a misplaced window shows.
    ASSERT_NE(strip.left, Place().left);
    ASSERT_NE(strip.top, Place().top);
    auto menuWindow = [&] {
        RECT w{};
        if (Skinner->SkinMenu->Visible())
            GetWindowRect(Skinner->SkinMenu->Level(0)->Handle(), &w);
        return w;
    };
    auto closeMenu = [&] {
        Skinner->SkinMenu->Hide();
        Pump();
        MoveTo(TPoint(strip.left + 100, strip.bottom + 120));
        clock.Advance(2000);  // the next press is no double click
        Pump();
    };

    // The close button's glow, hovered.
    TspSkinStdButtonObject* close = Button(cmClose);
    MoveTo(CentreOf(cmClose));
    TspLayerManager* glow = Skinner->FLayerManager.get();
    ASSERT_TRUE(glow->IsVisible);
    RECT g{};
    GetWindowRect(glow->LayerWindow->Handle(), &g);
    EXPECT_EQ(g.left, strip.left + close->ObjectRect.left - close->GlowLayerOffsetX);
    EXPECT_EQ(g.top, strip.top + close->ObjectRect.top - close->GlowLayerOffsetY);
    for (int i = 0; i < 12 && glow->Timer->Enabled(); ++i) {
        clock.Advance(25);
        Pump();
    }
    ShotAround("full-border-close-glow");
    MoveTo(TPoint(strip.left + 100, strip.bottom + 120));

    // The system menu, under its button.
    TspSkinStdButtonObject* sys = Button(cmSysMenu);
    ASSERT_NE(sys, nullptr);
    MoveTo(CentreOf(cmSysMenu));
    HeadlessMouseDown();
    Pump();
    ASSERT_TRUE(Skinner->SkinMenu->Visible());
    RECT w = menuWindow();
    EXPECT_EQ(w.left, strip.left + sys->ObjectRect.left);
    EXPECT_EQ(w.top, strip.top + sys->ObjectRect.bottom);
    ShotAround("full-border-system-menu-button");
    HeadlessMouseUp();
    Pump();
    closeMenu();

    // A quick button's menu, under the quick button.
    const TRect item = quick->ItemRect;
    ASSERT_GT(item.Width(), 0);
    MoveTo(TPoint(strip.left + (item.left + item.right) / 2, strip.top + (item.top + item.bottom) / 2));
    HeadlessMouseDown();
    Pump();
    ASSERT_TRUE(Skinner->SkinMenu->Visible());
    w = menuWindow();
    EXPECT_EQ(w.left, strip.left + item.left);
    EXPECT_EQ(w.top, strip.top + item.bottom);
    ShotAround("full-border-quick-button-menu");
    HeadlessMouseUp();
    Pump();
    closeMenu();
    Skinner->SetQuickImageList(nullptr);
}

// The system-menu button's glow on the strip: shown while hovered, taken over
// by the menu's layer while its menu is open, and gone with the menu; after
// the menu the button glows and stops glowing with the pointer again.
TEST_F(FullBorderTest, TheSystemMenuButtonsGlowGoesWithItsMenuAndThePointer)
{
    // The clock moves between the two presses: they are no double click.
    TFakeClock clock(100000);
    TClockInstaller install(clock);
    ShowFullForm();
    TspSkinStdButtonObject* sys = Button(cmSysMenu);
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(sys->GlowLayerPictureIndex, -1);
    TspLayerManager* hover = Skinner->FLayerManager.get();
    TspLayerManager* menu = Skinner->FMenuLayerManager.get();
    const RECT strip = RectOf(Border()->TopBorder);
    const TPoint on = CentreOf(cmSysMenu);
    const TPoint away(strip.left + 100, strip.bottom + 120);
    auto glowAt = [&](TspLayerManager* M) {
        RECT g{};
        GetWindowRect(M->LayerWindow->Handle(), &g);
        return TPoint(g.left, g.top);
    };
    const TPoint place(strip.left + sys->ObjectRect.left - kFullSysGlow, strip.top + sys->ObjectRect.top - kFullSysGlow);
    // A pixel of the glow's ring before any glow.
    const COLORREF ring = Pixel(place.x + 1, place.y + kFullSysGlow + 2);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first menu" : "second menu");
        MoveTo(on);
        const bool shown = hover->IsVisible || menu->IsVisible;
        ASSERT_TRUE(shown) << "hovered: the button glows";
        EXPECT_EQ(glowAt(hover->IsVisible ? hover : menu), place);
        for (int i = 0; i < 12 && (hover->Timer->Enabled() || menu->Timer->Enabled()); ++i) {
            clock.Advance(25);
            Pump();
        }
        if (round == 0)
            ShotAround("full-border-sysmenu-glow");
        HeadlessMouseDown();
        Pump();
        HeadlessMouseUp();
        Pump();
        ASSERT_TRUE(Skinner->SkinMenu->Visible());
        EXPECT_FALSE(hover->IsVisible) << "one glow only, on the menu's layer";
        ASSERT_TRUE(menu->IsVisible);
        EXPECT_EQ(glowAt(menu), place);
        if (round == 0) {
            for (int i = 0; i < 12 && menu->Timer->Enabled(); ++i) {
                clock.Advance(25);
                Pump();
            }
            ShotAround("full-border-sysmenu-glow-menu");
        }
        // The menu closes with a click elsewhere; the pointer then leaves.
        Skinner->SkinMenu->Hide();
        Pump();
        EXPECT_FALSE(Skinner->InMenu);
        MoveTo(away);
        EXPECT_FALSE(hover->IsVisible);
        EXPECT_FALSE(menu->IsVisible);
        HeadlessBackend().BringUpToDate();
        EXPECT_EQ(Pixel(place.x + 1, place.y + kFullSysGlow + 2), ring) << "no glow left on the screen";
        if (round == 0)
            ShotAround("full-border-sysmenu-glow-gone");
        clock.Advance(2000);
        Pump();
    }
}

TEST_F(FullBorderTest, MorphingOnlyWithoutAFullBorder)
{
    LoadSkinNew();
    MakeForm(200, 150, 400, 260, Data);
    // skin-new's buttons morph; its partial halo does not stop them.
    ASSERT_TRUE(Skinner->LayeredBorderEnabled());
    EXPECT_TRUE(Button(cmClose)->EnableMorphing());
    auto* full = new TspSkinData(Owner);
    ASSERT_TRUE(full->LoadFromFile(FullIni()));
    for (auto& o : full->ObjectList)
        o->Morphing = true;
    Skinner->SetSkinData(full);
    Pump();
    ASSERT_TRUE(Skinner->FullBorderSkin());
    EXPECT_FALSE(Button(cmClose)->EnableMorphing());
}

// A window manager that animates showings (and can blur).
struct TBlurLog {
    static inline int Calls = 0;
    static inline int WithRegion = 0;
};
long ManagerOn(BOOL* On)
{
    *On = 1;
    return 0;
}
long LogBlur(HWND, const DWM_BLURBEHIND* B)
{
    ++TBlurLog::Calls;
    TBlurLog::WithRegion += B->hRgnBlur != nullptr && B->fEnable;
    return 0;
}

TEST_F(FullBorderTest, TheBorderAppearsTogetherWithAnOpaqueForm)
{
    struct TCase {
        const char* Name;
        bool AlphaBlend, Animation, Borders, Manager;
        bool Sync;
    };
    const TCase cases[] = {{"opaque form, animating window manager", false, false, true, true, true},
                           {"opaque form, no window manager", false, false, true, false, true},
                           {"translucent form", true, false, true, true, false},
                           {"animated form", false, true, true, true, false},
                           {"no layered borders", false, false, false, true, false}};
    TFakeClock clock;
    TClockInstaller install(clock);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Manager)
            BindDwmApiForTesting(ManagerOn, nullptr, nullptr);
        LoadSkinNew();
        Data->SetShowLayeredBorders(c.Borders);
        Form = new TForm(Owner);
        Form->SetBounds(200, 150, 400, 260);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSkinData(Data);
        Skinner->AlphaBlend = c.AlphaBlend;
        Skinner->AlphaBlendAnimation = c.Animation;
        EXPECT_EQ(Skinner->NeedsBorderShowSync(), c.Sync);
        Form->Show();
        Pump();
        auto layered = [&] { return (GetWindowLong(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0; };
        if (c.Sync) {
            // Under an animating manager the form waits transparent for its
            // first timer tick, its border shown at alpha 0 with it.
            EXPECT_EQ(layered(), c.Manager);
            ASSERT_TRUE(Skinner->FBorderLayer->Visible());
            if (c.Manager) {
                EXPECT_EQ(Skinner->FBorderLayer->FCurrentAlphaBlendValue, 0);
                clock.Advance(20);
                Pump();
            }
            // Then both are there at once: the form opaque, the border at its strength.
            EXPECT_FALSE(layered());
            EXPECT_EQ(Skinner->FBorderLayer->FCurrentAlphaBlendValue, Data->LayerFrame->AlphaBlendValue);
            // Hidden with its border shown, it is layered until shown again.
            Form->Hide();
            Pump();
            EXPECT_TRUE(layered());
            Form->Show();
            clock.Advance(20);
            Pump();
            EXPECT_FALSE(layered());
            EXPECT_TRUE(Skinner->FBorderLayer->Visible());
        }
        Form->Free();
        Pump();
        UnloadDwmApi();
    }
}

// Blur behind the strips where the window manager offers it.
TEST_F(FullBorderTest, BlurBehindTheStripsOnlyWhereOffered)
{
    struct TCase {
        const char* Name;
        bool Offered, SkinBlur, AlphaBlend;
        bool Blurred;
    };
    const TCase cases[] = {{"offered and wanted", true, true, false, true},
                           {"no window manager blur", false, true, false, false},
                           {"skin blur switched off", true, false, false, false},
                           {"translucent form", true, true, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBlurLog::Calls = TBlurLog::WithRegion = 0;
        if (c.Offered)
            BindDwmApiForTesting(ManagerOn, nullptr, LogBlur);
        else
            LoadDwmApi();  // the memory screen's composition: no blur
        LoadWithBlurMask(c.SkinBlur);
        Form = new TForm(Owner);
        Form->SetBounds(200, 150, 400, 260);
        Skinner = new TspFormSkinner(Form);
        Skinner->AlphaBlend = c.AlphaBlend;
        Skinner->SetSkinData(Data);
        Form->Show();
        Pump();
        ASSERT_TRUE(Skinner->FullBorderShown());
        EXPECT_EQ(Skinner->FBorderLayer->FIsAeroEnabled, c.Offered);
        if (c.Blurred) {
            // All four strips, each with its region.
            EXPECT_GE(TBlurLog::WithRegion, 4);
            RECT box{};
            ASSERT_NE(Skinner->FBorderLayer->TopRgn, nullptr);
            GetRgnBox(Skinner->FBorderLayer->TopRgn, &box);
            EXPECT_EQ(box.left, 0);
            EXPECT_EQ(box.top, 0);
            EXPECT_EQ(box.right, RectOf(Skinner->FBorderLayer->TopBorder).right -
                                     RectOf(Skinner->FBorderLayer->TopBorder).left - 40);
        } else {
            // Nothing blurs: asked of no manager, or ended where one offers it.
            EXPECT_EQ(TBlurLog::WithRegion, 0);
            EXPECT_EQ(TBlurLog::Calls > 0, c.Offered);
        }
        Form->Free();
        Pump();
        UnloadDwmApi();
    }
}

TEST_F(FullBorderTest, ACaptionInTheClientAreaTakesTheNewText)
{
    LoadSkinNew();
    Form = new TForm(Owner);
    Form->SetBounds(200, 150, 400, 260);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetSupportNCArea(false);
    Skinner->SetSkinData(Data);
    Form->Show();
    Pump();
    auto* caption = dynamic_cast<TspSkinCaptionObject*>(
        Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))].get());
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->DefaultCaption);
    // The caption's pixels on the screen, summed.
    auto shown = [&] {
        const TRect r = caption->ObjectRect;
        std::uint64_t sum = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                sum = sum * 31 + At(x, y);
        return sum;
    };
    const std::uint64_t before = shown();
    Form->SetCaption("Renamed");
    Pump();
    EXPECT_EQ(caption->Caption, "Renamed");
    EXPECT_NE(shown(), before);
}

}  // namespace

namespace {

// The full-border skin on the X display, in a band of the shared screen
// clear of the demos (x 0-330, y 280-530). The test program's shared display
// has no compositing manager: no translucent windows, so no layered border,
// and the form wears the skin's ordinary frame instead of strips it could
// not show.
using FullBorderX11Test = TOnX11<FullBorderTest>;

// Runs the application's loop, with the back-end's and the manager's
// connections in step, until Cond holds or Ms milliseconds have passed.
bool PumpComposited(tarnello::test::X11CompositorStandIn& Manager, TX11Backend& Backend,
                    const std::function<bool()>& Cond, int Ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (!Cond() && std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        Backend.Sync();
        Manager.Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Cond();
}

TEST_F(FullBorderX11Test, WithoutTranslucentWindowsTheFormKeepsAFrameOfItsOwn)
{
    Data = new TspSkinData(Owner);
    ASSERT_TRUE(Data->LoadFromFile(FullIni()));
    Form = new TForm(Owner);
    Form->SetCaption("Full border");
    Form->SetBounds(4, 290, 320, 230);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetSkinData(Data);
    Form->Show();
    ASSERT_TRUE(X11.PumpUntil([&] { return IsWindowVisible(Form->Handle()) != 0; }, 5000));
    X11.Settle(200);
    EXPECT_FALSE(Skinner->LayeredBorderEnabled());
    EXPECT_FALSE(Skinner->FullBorderSkin());
    EXPECT_FALSE(Skinner->FBorderLayer->Visible());
    EXPECT_LT(Form->ClientHeight(), Form->Height());
    EXPECT_TRUE(X11.SaveArea(0, 280, 340, 250, "x11-full-border-fallback.png"));
}

// A full-border form under a compositing manager: where the manager lists
// the blur-behind hint, every strip carries it with its blur region; where
// it does not, composition reports no blur, no strip carries the hint and the
// strips still show their per-pixel alpha (ARGB windows).
TEST_F(FullBorderX11Test, StripsCarryTheBlurHintOnlyWhereTheManagerListsIt)
{
    tarnello::test::X11CompositorStandIn manager;
    ASSERT_TRUE(manager.Ok());
    std::unique_ptr<TX11Backend> composited = manager.OpenComposited();
    ASSERT_NE(composited, nullptr);
    ASSERT_TRUE(composited->TranslucentTopLevels());
    const char* kHint = "_KDE_NET_WM_BLUR_BEHIND_REGION";
    auto pump = [&](int Ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            composited->Sync();
            manager.Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "the manager lists the hint" : "the manager does not list it");
        if (listed)
            manager.ListSupported({"_NET_WM_NAME", kHint});
        else
            manager.ListSupported({});
        SetUserBackend(composited.get());
        LoadDwmApi();
        LoadWithBlurMask(true);
        Form = new TForm(Owner);
        Form->SetCaption("Blur");
        Form->SetBounds(700, 290, 320, 230);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSkinData(Data);
        Form->Show();
        pump(300);
        ASSERT_TRUE(Skinner->FullBorderShown());
        EXPECT_EQ(Border()->FIsAeroEnabled, listed);
        struct TStrip {
            const char* Name;
            TspFormLayerWindow* Strip;
            HRGN Rgn;
        };
        const TStrip strips[] = {{"top", Border()->TopBorder, Border()->TopRgn},
                                 {"bottom", Border()->BottomBorder, Border()->BottomRgn},
                                 {"left", Border()->LeftBorder, Border()->LeftRgn},
                                 {"right", Border()->RightBorder, Border()->RightRgn}};
        for (const TStrip& st : strips) {
            SCOPED_TRACE(st.Name);
            ASSERT_TRUE(st.Strip && st.Strip->HandleAllocated());
            const auto xw = composited->XWindowOf(st.Strip->Handle());
            ASSERT_NE(xw, 0u);
            EXPECT_EQ(manager.Depth(xw), 32);  // per-pixel alpha either way
            const auto hint = manager.Cardinals(xw, kHint);
            if (!listed) {
                EXPECT_FALSE(hint.has_value());
                continue;
            }
            // The strip's blur region, rectangle by rectangle.
            ASSERT_TRUE(hint.has_value());
            ASSERT_NE(st.Rgn, nullptr);
            const DWORD size = GetRegionData(st.Rgn, 0, nullptr);
            std::vector<char> buf(size);
            ASSERT_EQ(GetRegionData(st.Rgn, size, reinterpret_cast<RGNDATA*>(buf.data())), size);
            const auto* head = reinterpret_cast<const RGNDATAHEADER*>(buf.data());
            ASSERT_GT(head->nCount, 0u);
            std::vector<long> want;
            for (DWORD i = 0; i < head->nCount; ++i) {
                RECT r;
                std::memcpy(&r, buf.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), sizeof r);
                want.insert(want.end(), {r.left, r.top, r.right - r.left, r.bottom - r.top});
            }
            EXPECT_EQ(*hint, want);
        }
        if (listed) {
            // The mask's corner blurs from the strip's own corner.
            RECT top{};
            GetRgnBox(Border()->TopRgn, &top);
            EXPECT_EQ(top.left, 0);
            EXPECT_EQ(top.top, 0);
            // The skin's blur switched off (the border is made anew): no strip blurs.
            Data->SetAeroBlurEnabled(false);
            pump(100);
            ASSERT_TRUE(Skinner->FullBorderShown());
            for (TspFormLayerWindow* w : {Border()->TopBorder, Border()->BottomBorder, Border()->LeftBorder,
                                          Border()->RightBorder}) {
                ASSERT_TRUE(w && w->HandleAllocated());
                EXPECT_FALSE(manager.Cardinals(composited->XWindowOf(w->Handle()), kHint).has_value());
            }
            // And where a strip still has it, a translucent form ends it.
            Data->SetAeroBlurEnabled(true);
            pump(100);
            ASSERT_TRUE(manager.Cardinals(composited->XWindowOf(Border()->TopBorder->Handle()), kHint).has_value());
            Skinner->AlphaBlend = true;
            Border()->UpdateBorder();
            pump(50);
            EXPECT_FALSE(manager.Cardinals(composited->XWindowOf(Border()->TopBorder->Handle()), kHint).has_value());
            Skinner->AlphaBlend = false;
        }
        Form->Free();
        Form = nullptr;
        pump(50);
        SetUserBackend(&X11.Backend());
    }
    UnloadDwmApi();
}

// On the X screen under a compositing manager: the system-menu button of a
// full border glows where it stands on the top strip, and its menu and a
// quick button's menu open under their buttons there (x11-full-border-*.png).
TEST_F(FullBorderX11Test, GlowAndMenusAtTheirButtonsOnTheXScreen)
{
    tarnello::test::X11CompositorStandIn manager;
    ASSERT_TRUE(manager.Ok());
    std::unique_ptr<TX11Backend> composited = manager.OpenComposited();
    ASSERT_NE(composited, nullptr);
    auto pumpUntil = [&](const std::function<bool()>& Cond, int Ms) {
        return PumpComposited(manager, *composited, Cond, Ms);
    };
    SetUserBackend(composited.get());
    Data = new TspSkinData(Owner);
    ASSERT_TRUE(Data->LoadFromFile(FullIni()));
    Form = new TForm(Owner);
    Form->SetCaption("Converter");
    Form->SetBounds(300, 320, 360, 220);
    Skinner = new TspFormSkinner(Form);
    Skinner->SetSkinData(Data);
    TImageList images(nullptr);
    TspQuickButtonItem* quick = QuickButtonWithMenu(images);
    Form->Show();
    ASSERT_TRUE(pumpUntil([&] { return Skinner->FullBorderShown(); }, 3000));
    Border()->UpdateBorder();
    pumpUntil([] { return false; }, 100);
    const RECT strip = RectOf(Border()->TopBorder);
    const RECT f = Place();
    auto shot = [&](const std::string& Name) {
        pumpUntil([] { return false; }, 150);
        EXPECT_TRUE(X11.SaveArea(f.left - 20, f.top - 50, f.right - f.left + 40, f.bottom - f.top + 120, Name));
    };
    auto menuAt = [&](TPoint Want) {
        EXPECT_TRUE(pumpUntil([&] { return Skinner->SkinMenu->Visible(); }, 2000));
        if (!Skinner->SkinMenu->Visible())
            return;
        RECT w{};
        GetWindowRect(Skinner->SkinMenu->Level(0)->Handle(), &w);
        EXPECT_EQ(w.left, Want.x);
        EXPECT_EQ(w.top, Want.y);
    };
    auto press = [&](TPoint P) {
        HeadlessMouseMove(P.x, P.y);
        pumpUntil([] { return false; }, 60);
        HeadlessMouseDown();
        pumpUntil([] { return false; }, 60);
    };

    TspSkinStdButtonObject* sys = Button(cmSysMenu);
    ASSERT_NE(sys, nullptr);
    const TPoint onSys = CentreOf(cmSysMenu);
    HeadlessMouseMove(onSys.x, onSys.y);
    EXPECT_TRUE(pumpUntil([&] { return Skinner->FLayerManager->IsVisible; }, 2000)) << "the button glows";
    pumpUntil([&] { return !Skinner->FLayerManager->Timer->Enabled(); }, 1000);  // faded in
    if (Skinner->FLayerManager->IsVisible) {
        RECT g{};
        GetWindowRect(Skinner->FLayerManager->LayerWindow->Handle(), &g);
        EXPECT_EQ(g.left, strip.left + sys->ObjectRect.left - kFullSysGlow);
        EXPECT_EQ(g.top, strip.top + sys->ObjectRect.top - kFullSysGlow);
    }
    shot("x11-full-border-sysmenu-glow.png");
    press(onSys);
    menuAt(TPoint(strip.left + sys->ObjectRect.left, strip.top + sys->ObjectRect.bottom));
    shot("x11-full-border-system-menu.png");
    HeadlessMouseUp();
    Skinner->SkinMenu->Hide();
    pumpUntil([] { return false; }, 60);

    const TRect item = quick->ItemRect;
    press(TPoint(strip.left + (item.left + item.right) / 2, strip.top + (item.top + item.bottom) / 2));
    menuAt(TPoint(strip.left + item.left, strip.top + item.bottom));
    shot("x11-full-border-quick-menu.png");
    HeadlessMouseUp();
    Skinner->SkinMenu->Hide();
    HeadlessMouseMove(onSys.x, onSys.y + 300);
    pumpUntil([] { return false; }, 60);
    Skinner->SetQuickImageList(nullptr);
    Form->Free();
    Form = nullptr;
    pumpUntil([] { return false; }, 50);
    SetUserBackend(&X11.Backend());
}

// On the X screen under a compositing manager: the pointer resting on the
// close button of a full border shows its hint, in English and in Spanish.
TEST_F(FullBorderX11Test, TheCloseButtonsHintOnTheXScreen)
{
    tarnello::test::X11CompositorStandIn manager;
    ASSERT_TRUE(manager.Ok());
    std::unique_ptr<TX11Backend> composited = manager.OpenComposited();
    ASSERT_NE(composited, nullptr);
    auto pumpUntil = [&](const std::function<bool()>& Cond, int Ms) {
        return PumpComposited(manager, *composited, Cond, Ms);
    };
    Application->SetHintPause(50);
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        SetUserBackend(composited.get());
        Data = new TspSkinData(Owner);
        ASSERT_TRUE(Data->LoadFromFile(FullIni()));
        if (std::string(language) == "es")
            UseSpanishStrings(Owner, Data);
        Form = new TForm(Owner);
        Form->SetCaption(std::string(language) == "es" ? "Convertidor" : "Converter");
        Form->SetBounds(300, 320, 360, 220);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSkinData(Data);
        auto* hint = new TspSkinHint(Form);
        hint->SetSkinData(Data);
        Skinner->SetSkinHint(hint);
        Skinner->ShowObjectHint = true;
        Application->SetMainForm(Form);
        Form->Show();
        ASSERT_TRUE(pumpUntil([&] { return Skinner->FullBorderShown(); }, 3000));
        const TPoint p = CentreOf(cmClose);
        const TRect cap = Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("caption"))]->ObjectRect;
        HeadlessMouseMove(OnTopStrip(cap.left + 10, (cap.top + cap.bottom) / 2).x, p.y);
        pumpUntil([] { return false; }, 60);
        HeadlessMouseMove(p.x, p.y);
        const std::string want = std::string(language) == "es" ? "Cerrar" : "Close";
        EXPECT_TRUE(pumpUntil([&] { return hint->IsVisible() && hint->HintText == want; }, 3000));
        EXPECT_EQ(hint->HintText, want);
        pumpUntil([] { return false; }, 150);
        const RECT f = Place();
        EXPECT_TRUE(X11.SaveArea(f.left - 20, f.top - 50, f.right - f.left + 120, f.bottom - f.top + 70,
                                 std::string("x11-full-border-hint-") + language + ".png"));
        HeadlessMouseMove(p.x, p.y + 200);
        Application->SetMainForm(nullptr);
        Form->Free();
        Form = nullptr;
        pumpUntil([] { return false; }, 50);
        SetUserBackend(&X11.Backend());
    }
}

}  // namespace
