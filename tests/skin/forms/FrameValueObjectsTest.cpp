// Value objects in the frame of skin-new, added as fixture entries: track
// bar, switch, frame gauge, knob, gauge, animation and the bit label, set and
// read by name.
#include "platform/rtl/Clock.h"
#include "skin/core/LayerManager.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FrameValueObjects.h"
#include "skin/forms/SkinMenus.h"

#include "FormTestSupport.h"
#include "MenuTestSupport.h"

#include <cmath>
#include <numbers>

using formtest::TFormTest;

namespace {

class TValueEvents : public TObject {
public:
    void Track(const std::string& Name, int Value) { Values.push_back(Name + "=" + std::to_string(Value)); }
    void Switch(const std::string& Name, TSwitchState State) { Values.push_back(Name + (State == swsOn ? " on" : " off")); }
    std::vector<std::string> Values;
};

class FrameValueObjectsTest : public TFormTest {
protected:
    // A picture of ten 10 x 10 cells in a row, cell i in grey level 20 i.
    int AddStrip()
    {
        auto p = std::make_unique<TBitmap>();
        p->SetSize(100, 10);
        for (int i = 0; i < 10; ++i) {
            p->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(20 * i, 20 * i, 20 * i)));
            p->Canvas()->FillRect(TRect(i * 10, 0, i * 10 + 10, 10));
        }
        Data->FActivePictures.push_back(std::move(p));
        return static_cast<int>(Data->FActivePictures.size()) - 1;
    }
    template <class D>
    D& Add(const char* Name, TRect R)
    {
        auto d = std::make_unique<D>(Name);
        d->SkinRect = R;
        D& ref = *d;
        Data->ObjectList.push_back(std::move(d));
        return ref;
    }
    // A track bar at window (60, 150) of 120 x 12 from track X 10 to 110
    // at Y 5, values 0 .. Max, its 10 x 10 button the strip's last cell.
    TspDataSkinTrackBar& AddTrackBar(const char* Name, int Strip, int Max)
    {
        auto& d = Add<TspDataSkinTrackBar>(Name, TRect(60, 150, 180, 162));
        d.ActivePictureIndex = Strip;
        d.ButtonRect = TRect(90, 0, 100, 10);
        d.BeginPoint = TPoint(10, 5);
        d.EndPoint = TPoint(110, 5);
        d.MaxValue = Max;
        return d;
    }
    // An animation of four 10 x 10 frames from the grey strip.
    TspDataSkinAnimate& AddAnimate(const char* Name, int Strip, bool ButtonStyle, TStdCommand Command)
    {
        auto& d = Add<TspDataSkinAnimate>(Name, TRect(60, 150, 70, 160));
        d.ActivePictureIndex = Strip;
        d.ActiveSkinRect = TRect(0, 0, 40, 10);
        d.CountFrames = 4;
        d.ButtonStyle = ButtonStyle;
        d.Command = Command;
        d.TimerInterval = 25;
        return d;
    }
    template <class T>
    T* Get(const char* Name) const
    {
        return dynamic_cast<T*>(Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex(Name))].get());
    }
    void Show()
    {
        MakeForm(100, 100, 320, 200, Data);
        Skinner->OnTrackBarChangeValueEvent = MakeEvent(&Events, &TValueEvents::Track);
        Skinner->OnFrameRegulatorChangeValueEvent = MakeEvent(&Events, &TValueEvents::Track);
        Skinner->OnSwitchChangeStateEvent = MakeEvent(&Events, &TValueEvents::Switch);
    }
    TValueEvents Events;
};

TEST_F(FrameValueObjectsTest, ATrackBarPlacesItsButtonClampsAndJumpsOnAClick)
{
    LoadSkinNew();
    const int strip = AddStrip();
    AddTrackBar("volume", strip, 100).MouseDownChangeValue = true;
    auto& flat = Add<TspDataSkinTrackBar>("flat", TRect(60, 170, 180, 182));
    flat.BeginPoint = TPoint(10, 5);
    flat.EndPoint = TPoint(110, 5);
    flat.MinValue = flat.MaxValue = 7;
    Show();
    auto* t = Get<TspSkinTrackBarObject>("volume");
    Skinner->TrackBarSetValue("volume", 50);
    EXPECT_EQ(t->FButtonPos.x, 60);
    // A click on the track at window X 60 + 200 puts the button at the track's end.
    t->MouseDown(60 + 200, 155, mbLeft);
    EXPECT_EQ(t->FButtonPos.x, 110);
    EXPECT_EQ(Skinner->TrackBarGetValue("volume"), 100);
    Skinner->TrackBarSetValue("volume", 150);
    EXPECT_EQ(Skinner->TrackBarGetValue("volume"), 100);
    // 150 is told as the end, where the click had put the button.
    EXPECT_EQ(Events.Values, (std::vector<std::string>{"volume=50", "volume=100", "volume=100"}));
    // Dragging the button left by 30 pixels; a move past the begin is ignored.
    t->MouseDown(60 + 110, 155, mbLeft);
    ASSERT_TRUE(t->MoveActive);
    t->MouseMove(60 + 80, 155);
    EXPECT_EQ(Skinner->TrackBarGetValue("volume"), 70);
    t->MouseMove(60 - 100, 155);
    EXPECT_EQ(t->FButtonPos.x, 80);
    t->MouseUp(60 - 100, 155, mbLeft);
    EXPECT_FALSE(t->MoveActive);
    // An empty range: the button at the begin, the value the minimum.
    EXPECT_EQ(Get<TspSkinTrackBarObject>("flat")->FButtonPos.x, 10);
    EXPECT_EQ(Skinner->TrackBarGetValue("flat"), 7);
    // Unknown names and other classes do nothing.
    EXPECT_EQ(Skinner->TrackBarGetValue("nothing"), 0);
    Skinner->TrackBarSetValue("closebutton", 3);
    Shot("values-trackbar");
}

// The track bar tells every value set and every move of its button: the
// value the program sets again by name while the skin changes (the objects
// are new then and hold their first value), and a drag too small to change
// the value. A knob set again while the skin changes tells it too.
class TSetAgain : public TObject {
public:
    TspFormSkinner* Skinner = nullptr;
    void Changed(TObject*)
    {
        Skinner->TrackBarSetValue("volume", 0);
        Skinner->FrameRegulatorSetValue("knob", 0);
        Skinner->FrameRegulatorSetValue("knob", 500);  // out of range: ignored
    }
};

TEST_F(FrameValueObjectsTest, ATrackBarTellsEveryValueSetAndEveryMoveOfItsButton)
{
    LoadSkinNew();
    const int strip = AddStrip();
    AddTrackBar("volume", strip, 10);  // ten pixels a step
    auto& k = Add<TspDataSkinFrameRegulatorObject>("knob", TRect(60, 170, 70, 180));
    k.ActivePictureIndex = strip;
    k.ActiveSkinRect = TRect(0, 0, 100, 10);
    k.CountFrames = 10;
    k.MaxValue = 90;
    Show();
    TSetAgain again;
    again.Skinner = Skinner;
    Skinner->OnChangeSkinData = MakeEvent(&again, &TSetAgain::Changed);
    Data->SendSkinDataMessage(WM_SKINCHANGED);
    Pump();
    ASSERT_EQ(Events.Values, (std::vector<std::string>{"volume=0", "knob=0"})) << "set again while the skin changes";
    Skinner->OnChangeSkinData = nullptr;
    Events.Values.erase(Events.Values.begin() + 1);
    auto* t = Get<TspSkinTrackBarObject>("volume");
    // Dragged 3 pixels: the value stays 0, the move is told.
    t->MouseDown(60 + 10, 155, mbLeft);
    ASSERT_TRUE(t->MoveActive);
    t->MouseMove(60 + 13, 155);
    t->MouseUp(60 + 13, 155, mbLeft);
    EXPECT_EQ(t->FButtonPos.x, 13);
    EXPECT_EQ(Skinner->TrackBarGetValue("volume"), 0);
    EXPECT_EQ(Events.Values, (std::vector<std::string>{"volume=0", "volume=0"}));
    // A value past the end is told as the end, also where the button stood.
    Skinner->TrackBarSetValue("volume", 10);
    Skinner->TrackBarSetValue("volume", 15);
    Skinner->TrackBarSetValue("volume", 10);
    EXPECT_EQ(Events.Values, (std::vector<std::string>{"volume=0", "volume=0", "volume=10", "volume=10"}));
}

TEST_F(FrameValueObjectsTest, FrameGaugesShowTheFrameOfTheValueAndNeverPastTheLast)
{
    LoadSkinNew();
    const int strip = AddStrip();
    auto& g = Add<TspDataSkinFrameGaugeObject>("gauge", TRect(60, 150, 70, 160));
    g.ActivePictureIndex = strip;
    g.ActiveSkinRect = TRect(0, 0, 50, 10);
    g.CountFrames = 5;
    g.MaxValue = 100;
    auto& uneven = Add<TspDataSkinFrameGaugeObject>("uneven", TRect(80, 150, 90, 160));
    uneven.ActivePictureIndex = strip;
    uneven.ActiveSkinRect = TRect(0, 0, 40, 10);
    uneven.CountFrames = 4;
    uneven.MaxValue = 5;
    auto& single = Add<TspDataSkinFrameGaugeObject>("single", TRect(100, 150, 110, 160));
    single.ActivePictureIndex = strip;
    single.ActiveSkinRect = TRect(0, 0, 10, 10);
    single.CountFrames = 1;
    single.MaxValue = 10;
    Show();
    auto* f = Get<TspSkinFrameGaugeObject>("gauge");
    const std::pair<int, int> table[] = {{1, 1}, {24, 1}, {25, 2}, {49, 2}, {50, 3}, {100, 5}};
    for (const auto& [value, frame] : table) {
        Skinner->FrameGaugeSetValue("gauge", value);
        EXPECT_EQ(f->Frame(), frame) << value;
    }
    EXPECT_EQ(At(65, 155), RGB(80, 80, 80));
    // Out of range: ignored.
    Skinner->FrameGaugeSetValue("gauge", 101);
    EXPECT_EQ(f->Value(), 100);
    Skinner->FrameGaugeSetValue("uneven", 5);
    EXPECT_EQ(Get<TspSkinFrameGaugeObject>("uneven")->Frame(), 4);
    Skinner->FrameGaugeSetValue("single", 10);
    EXPECT_EQ(Get<TspSkinFrameGaugeObject>("single")->Frame(), 1);
}

TEST_F(FrameValueObjectsTest, ARoundKnobTurnedPastTheBottomKeepsCountingUp)
{
    LoadSkinNew();
    const int strip = AddStrip();
    auto& d = Add<TspDataSkinFrameRegulatorObject>("knob", TRect(100, 100, 140, 140));
    d.ActivePictureIndex = strip;
    d.ActiveSkinRect = TRect(0, 0, 100, 10);
    d.CountFrames = 10;
    d.MaxValue = 100;
    d.Kind = rkRound;
    auto& none = Add<TspDataSkinFrameRegulatorObject>("noframes", TRect(150, 100, 190, 140));
    none.MaxValue = 100;
    none.Kind = rkHorizontal;
    Show();
    auto* k = Get<TspSkinFrameRegulatorObject>("knob");
    // The point at angle A: 0 straight down, clockwise on the screen.
    auto at = [](double A) {
        const double r = A * std::numbers::pi / 180;
        return TPoint(120 - static_cast<int>(std::lround(15 * std::sin(r))), 120 + static_cast<int>(std::lround(15 * std::cos(r))));
    };
    EXPECT_NEAR(k->AngleOf(at(90).x, at(90).y), 90, 1);
    EXPECT_NEAR(k->AngleOf(at(200).x, at(200).y), 200, 1);
    k->MouseDown(at(300).x, at(300).y, mbLeft);
    for (const double a : {340.0, 20.0, 60.0})
        k->MouseMove(at(a).x, at(a).y);
    k->MouseUp(at(60).x, at(60).y, mbLeft);
    EXPECT_EQ(Skinner->FrameRegulatorGetValue("knob"), 30);
    EXPECT_EQ(Events.Values, (std::vector<std::string>{"knob=10", "knob=20", "knob=30"}));
    // Pressed at the exact centre: a measure, no crash.
    k->MouseDown(120, 120, mbLeft);
    k->MouseMove(120, 120);
    k->MouseUp(120, 120, mbLeft);
    // A slider without frames steps over the whole range, dividing nothing by zero.
    auto* n = Get<TspSkinFrameRegulatorObject>("noframes");
    n->MouseDown(150, 120, mbLeft);
    n->MouseMove(160, 120);
    n->MouseUp(160, 120, mbLeft);
    EXPECT_EQ(n->Value(), 100);
}

TEST_F(FrameValueObjectsTest, ASwitchClickedTwiceIsOffAgainWithTwoEvents)
{
    LoadSkinNew();
    Add<TspDataSkinSwitch>("power", TRect(60, 150, 80, 160));
    Show();
    auto* s = Get<TspSkinSwitchObject>("power");
    s->MouseDown(65, 155, mbLeft);
    EXPECT_EQ(Skinner->SwitchGetState("power"), swsOn);
    s->MouseDown(65, 155, mbLeft);
    EXPECT_EQ(Skinner->SwitchGetState("power"), swsOff);
    EXPECT_EQ(Events.Values, (std::vector<std::string>{"power on", "power off"}));
    EXPECT_EQ(Skinner->SwitchGetState("nothing"), swsOff);
    // Quietly during a skin change: no event.
    Skinner->FInChangeSkinData = true;
    Skinner->SwitchSetState("power", swsOn);
    Skinner->FInChangeSkinData = false;
    EXPECT_EQ(s->State(), swsOn);
    EXPECT_EQ(Events.Values.size(), 2u);
}

// A switch whose skin entry morphs, clicked in the form and set by name,
// fades to its new look: the on look (a green plate) shows once the fade
// has run, the off look (the frame's own) after it is set off.
TEST_F(FrameValueObjectsTest, AMorphingSwitchShowsItsNewStateClickedOrSetByName)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    ASSERT_TRUE(Data->EnableSkinEffects);
    auto green = std::make_unique<TBitmap>();
    green->SetSize(20, 10);
    green->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(0, 200, 0)));
    green->Canvas()->FillRect(TRect(0, 0, 20, 10));
    Data->FActivePictures.push_back(std::move(green));
    auto d = std::make_unique<TspDataSkinSwitch>("power");
    d->SkinRect = TRect(100, 8, 120, 18);
    d->ActivePictureIndex = static_cast<int>(Data->FActivePictures.size()) - 1;
    d->ActiveSkinRect = TRect(0, 0, 20, 10);
    d->Morphing = true;
    // Before the caption, which lies under it.
    Data->ObjectList.insert(Data->ObjectList.begin(), std::move(d));
    Show();
    Skinner->NCDraggAble = false;
    auto* s = Get<TspSkinSwitchObject>("power");
    ASSERT_TRUE(s->EnableMorphing());
    const TRect o = s->ObjectRect;
    const int cx = (o.left + o.right) / 2, cy = (o.top + o.bottom) / 2;
    auto settle = [&] {
        for (int i = 0; i < 8; ++i) {
            clock.Advance(25);
            HeadlessProcessMessages();
        }
        HeadlessBackend().BringUpToDate();
        return At(cx, cy);
    };
    const COLORREF off = settle();
    ASSERT_NE(off, RGB(0, 200, 0));
    HeadlessMouseMove(Form->Left() + cx, Form->Top() + cy);
    HeadlessProcessMessages();
    ASSERT_EQ(Skinner->ActiveObject, Skinner->GetIndex("power"));
    HeadlessMouseDown(TMouseButton::Left);
    HeadlessProcessMessages();
    HeadlessMouseUp(TMouseButton::Left);
    EXPECT_EQ(s->State(), swsOn);
    EXPECT_EQ(settle(), RGB(0, 200, 0)) << "clicked on: the on look";
    Skinner->SwitchSetState("power", swsOff);
    EXPECT_EQ(settle(), off) << "set off by name: the off look";
    Skinner->SwitchSetState("power", swsOn);
    EXPECT_EQ(settle(), RGB(0, 200, 0)) << "set on by name: the on look";
    EXPECT_EQ(Events.Values, (std::vector<std::string>{"power on", "power off", "power on"}));
}

TEST_F(FrameValueObjectsTest, AGaugeFillsToItsValue)
{
    LoadSkinNew();
    const int strip = AddStrip();
    auto& g = Add<TspDataSkinGauge>("level", TRect(60, 150, 160, 160));
    g.ActivePictureIndex = strip;
    g.ActiveSkinRect = TRect(90, 0, 100, 10);
    g.MaxValue = 100;
    auto& flat = Add<TspDataSkinGauge>("flat", TRect(60, 170, 160, 180));
    flat.MinValue = flat.MaxValue = 4;
    Show();
    Skinner->GaugeSetValue("level", 50);
    EXPECT_EQ(Get<TspSkinGaugeObject>("level")->FProgressPos.x, 50);
    Skinner->GaugeSetValue("level", 500);
    EXPECT_EQ(Get<TspSkinGaugeObject>("level")->Value(), 100);
    EXPECT_EQ(Get<TspSkinGaugeObject>("flat")->FProgressPos.x, 0);
}

TEST_F(FrameValueObjectsTest, AnAnimatedButtonPlaysForwardOnHoverAndBackOnLeave)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    const int strip = AddStrip();
    AddAnimate("spin", strip, true, cmDefault);
    Show();
    auto* a = Get<TspSkinAnimateObject>("spin");
    auto tick = [&] {
        clock.Advance(25);
        HeadlessProcessMessages();
        return a->Frame();
    };
    a->MouseEnter();
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(tick());
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 4, 4}));
    EXPECT_FALSE(a->Active);
    a->MouseLeave();
    frames.clear();
    for (int i = 0; i < 4; ++i)
        frames.push_back(tick());
    EXPECT_EQ(frames, (std::vector<int>{3, 2, 1, 1}));
    HeadlessBackend().BringUpToDate();
    EXPECT_EQ(At(65, 155), RGB(0, 0, 0));
    // Started by name with Cycle, it loops.
    a->Cycle = true;
    a->Increment = true;
    Skinner->AnimateStart("spin");
    frames.clear();
    for (int i = 0; i < 5; ++i)
        frames.push_back(tick());
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 1, 2}));
    Skinner->AnimateStop("spin");
    EXPECT_EQ(a->Frame(), 1);
}

TEST_F(FrameValueObjectsTest, AnAnimatedButtonOpensItsMenuAndPlaysBackWhenItCloses)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    const int strip = AddStrip();
    AddAnimate("menu", strip, true, cmDefault);
    AddAnimate("plain", strip, false, cmDefault);
    Show();
    auto* menu = new TPopupMenu(Form);
    for (const char* caption : {"One", "Two"}) {
        auto* i = new TMenuItem(Form);
        i->SetCaption(caption);
        menu->Items()->Add(i);
    }
    Skinner->LinkMenu("menu", menu, false);
    Skinner->LinkMenu("plain", menu, false);  // not a button: no menu
    Skinner->LinkMenu("nosuchobject", menu, false);
    auto* a = Get<TspSkinAnimateObject>("menu");
    EXPECT_EQ(a->MenuItem, menu->Items());
    EXPECT_EQ(Get<TspSkinAnimateObject>("plain")->MenuItem, nullptr);

    a->MouseEnter();
    a->MouseDown(0, 0, mbLeft);
    a->MouseUp(0, 0, mbLeft);
    HeadlessProcessMessages();
    ASSERT_EQ(Skinner->SkinMenu->LevelCount(), 1);
    EXPECT_TRUE(a->FMenuTracking);
    EXPECT_EQ(Skinner->SkinMenu->Level(0)->ItemCount(), 2);
    // Under the object, at its left edge.
    RECT r{};
    GetWindowRect(Skinner->SkinMenu->Level(0)->Handle(), &r);
    const TRect o = Skinner->ObjectScreenRect(a->ObjectRect);
    EXPECT_EQ(r.left, o.left);
    EXPECT_EQ(r.top, o.bottom);
    // Leaving while the menu is open keeps the pressed look.
    a->MouseLeave();
    EXPECT_TRUE(a->FMenuTracking);

    menutest::Key(VK_ESCAPE);
    EXPECT_EQ(Skinner->SkinMenu->LevelCount(), 0);
    EXPECT_FALSE(a->FMenuTracking);
    EXPECT_EQ(a->Frame(), 4);
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        clock.Advance(25);
        HeadlessProcessMessages();
        frames.push_back(a->Frame());
    }
    EXPECT_EQ(frames, (std::vector<int>{3, 2, 1, 1}));
}

// An animated button that carries a menu glows on the form's menu layer:
// hovered, while its menu is open, and not after the menu closed, also when
// the pointer left it while the menu was open.
TEST_F(FrameValueObjectsTest, AnAnimatedMenuButtonsGlowGoesWithItsMenu)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    const int strip = AddStrip();
    TspDataSkinObject* close = Data->ObjectList[static_cast<std::size_t>(Data->GetIndex("closebutton"))].get();
    ASSERT_NE(close->GlowLayerPictureIndex, -1);
    auto d = std::make_unique<TspDataSkinAnimate>("spin");
    d->SkinRect = TRect(100, 8, 110, 18);
    d->ActivePictureIndex = strip;
    d->ActiveSkinRect = TRect(0, 0, 40, 10);
    d->CountFrames = 4;
    d->ButtonStyle = true;
    d->Command = cmDefault;
    d->TimerInterval = 25;
    formtest::CopyGlow(*d, *close);
    // Before the caption, which lies under it.
    Data->ObjectList.insert(Data->ObjectList.begin(), std::move(d));
    Show();
    Skinner->NCDraggAble = false;
    auto* menu = new TPopupMenu(Form);
    for (const char* caption : {"One", "Two"}) {
        auto* i = new TMenuItem(Form);
        i->SetCaption(caption);
        menu->Items()->Add(i);
    }
    Skinner->LinkMenu("spin", menu, false);
    TspLayerManager* menuLayer = Skinner->FMenuLayerManager.get();
    TspLayerManager* hoverLayer = Skinner->FLayerManager.get();
    auto pointAt = [&](int X, int Y) {
        HeadlessMouseMove(Form->Left() + X, Form->Top() + Y);
        HeadlessProcessMessages();
        clock.Advance(50);
        HeadlessProcessMessages();
    };
    pointAt(105, 13);
    ASSERT_EQ(Skinner->ActiveObject, Skinner->GetIndex("spin"));
    EXPECT_TRUE(menuLayer->IsVisible) << "hovered: the glow on the menu's layer";
    EXPECT_FALSE(hoverLayer->IsVisible);
    pointAt(150, 100);
    EXPECT_FALSE(menuLayer->IsVisible) << "left: no glow";
    EXPECT_FALSE(hoverLayer->IsVisible);

    pointAt(105, 13);
    HeadlessMouseDown(TMouseButton::Left);
    HeadlessProcessMessages();
    HeadlessMouseUp(TMouseButton::Left);
    HeadlessProcessMessages();
    TspSkinMenu* chain = Skinner->SkinMenu;
    ASSERT_TRUE(chain->Visible());
    auto* a = Get<TspSkinAnimateObject>("spin");
    EXPECT_TRUE(a->FMenuTracking);
    EXPECT_TRUE(menuLayer->IsVisible) << "the glow stays while the menu shows";
    EXPECT_FALSE(hoverLayer->IsVisible);
    // The pointer leaves for the form's client while the menu is open.
    pointAt(150, 100);
    chain->Hide();
    Pump();
    EXPECT_FALSE(a->FMenuTracking);
    EXPECT_FALSE(menuLayer->IsVisible) << "the menu closed: no glow";
    EXPECT_FALSE(hoverLayer->IsVisible) << "the menu closed: no glow";
}

TEST_F(FrameValueObjectsTest, AnAnimatedSystemMenuButtonOpensOnThePressAndADoubleClickCloses)
{
    LoadSkinNew();
    const int strip = AddStrip();
    AddAnimate("sys", strip, true, cmSysMenu);
    Show();
    bool closed = false;
    struct TCloser {
        bool* Closed;
        void Close(TObject*, TCloseAction& Action)
        {
            *Closed = true;
            Action = caNone;
        }
    } closer{&closed};
    Form->OnClose = MakeEvent(&closer, &TCloser::Close);
    auto* a = Get<TspSkinAnimateObject>("sys");
    a->MouseEnter();
    a->MouseDown(0, 0, mbLeft);
    HeadlessProcessMessages();
    ASSERT_EQ(Skinner->SkinMenu->LevelCount(), 1);
    TspSkinPopupWindow* w = Skinner->SkinMenu->Level(0);
    EXPECT_EQ(w->Item(w->ItemCount() - 1)->MenuItem->Name(), "FSK_CLOSE");
    a->MouseUp(0, 0, mbLeft);
    EXPECT_EQ(Skinner->SkinMenu->LevelCount(), 1);  // the release runs nothing more
    Skinner->SkinMenu->Hide();
    HeadlessProcessMessages();
    a->DblClick();
    EXPECT_TRUE(closed);
}

TEST_F(FrameValueObjectsTest, AnActivationStartsAnimatedButtonsAtTheirFirstFrame)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    LoadSkinNew();
    const int strip = AddStrip();
    AddAnimate("spin", strip, true, cmDefault);
    Show();
    auto* a = Get<TspSkinAnimateObject>("spin");
    a->MouseEnter();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(25);
        HeadlessProcessMessages();
    }
    ASSERT_EQ(a->Frame(), 4);
    SendMessage(Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(a->Frame(), 1);
    EXPECT_FALSE(a->MouseIn());
    EXPECT_FALSE(a->Active);
}

TEST_F(FrameValueObjectsTest, ABitLabelIsCutAtItsRightEdge)
{
    LoadSkinNew();
    const int strip = AddStrip();
    auto& d = Add<TspDataSkinBitLabel>("digits", TRect(60, 150, 85, 160));
    d.ActivePictureIndex = strip;
    d.ActiveSkinRect = TRect(0, 0, 100, 10);
    d.SymbolWidth = d.SymbolHeight = 10;
    d.Symbols->Add("0123456789");
    Show();
    Skinner->BitLabelSetText("digits", "3x58");
    HeadlessBackend().BringUpToDate();
    // "3" in cell 0, "x" is in no line (the cell keeps the background), "5"
    // cut to five columns; "8" is dropped.
    EXPECT_EQ(At(62, 155), RGB(60, 60, 60));
    EXPECT_EQ(At(84, 155), RGB(100, 100, 100));
    EXPECT_NE(At(72, 155), RGB(160, 160, 160));
    Skinner->BitLabelSetText("digits", std::string(10000, '9'));
    Skinner->LabelSetText("digits", "ignored: not a label");
}

}  // namespace
