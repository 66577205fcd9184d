// The menu buttons: which press opens the menu and which clicks, the menu
// placed below the button, the state after the menu closed, the keyboard,
// the new style's bottom strip, and a plain platform menu.
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/user/Input.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/controls/SkinToolBar.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinMessages.h"
#include "ValueControlsTestCommon.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <algorithm>
#include <vector>

using namespace valuetest;

namespace {

// A skinned menu as the buttons see it: it records where it was asked to
// open; the test closes it.
class TRecordingMenu : public TPopupMenu, public ISkinMenuPopup {
public:
    using TPopupMenu::TPopupMenu;
    void PopupFromRect2(TControl* Sender, const TRect& R, bool Upward) override
    {
        Senders.push_back(Sender);
        Rects.push_back(R);
        Upwards += Upward ? 1 : 0;
    }
    std::vector<TControl*> Senders;
    std::vector<TRect> Rects;
    int Upwards = 0;
};

class MenuButtonsTest : public ValueControlsTest {
protected:
    template <class B>
    B* Button(bool track, const char* piece = nullptr)
    {
        auto* b = Make<B>(20, 20, 90, 28);
        if (piece) {
            if constexpr (std::is_base_of_v<TspSkinControl, B>)
                b->SetSkinDataName(piece);
            else
                b->SkinDataName = piece;
            b->SetSkinData(LoadSkinNew());
        }
        b->SetSkinPopupMenu(Menu);
        b->SetTrackButtonMode(track);
        b->OnClick = Clicks.Event();
        b->OnShowTrackMenu = Shown.Event();
        b->OnHideTrackMenu = Hidden.Event();
        HeadlessProcessMessages();
        return b;
    }
    void SetUp() override
    {
        ValueControlsTest::SetUp();
        Menu = new TRecordingMenu(Owner);
    }
    TRecordingMenu* Menu = nullptr;
    TCounter Clicks, Shown, Hidden;
};

TEST_F(MenuButtonsTest, TheStripOpensTheMenuBelowElsewhereClicks)
{
    for (const char* piece : {static_cast<const char*>(nullptr), "toolbutton", "resizetoolbutton", "toolmenubutton"}) {
        SCOPED_TRACE(piece ? piece : "no skin");
        Menu->Senders.clear();
        Menu->Rects.clear();
        Clicks.N = Shown.N = Hidden.N = 0;
        auto* b = Button<TspSkinMenuButton>(true, piece);
        const TRect strip = b->TrackPartRect();
        EXPECT_GE(RectWidthOf(strip), 1);
        Press(b, strip.left + RectWidthOf(strip) / 2, 14);
        ASSERT_EQ(Menu->Senders.size(), 1u);
        EXPECT_EQ(Menu->Senders[0], b);
        const TPoint tl = b->ClientToScreen(TPoint(0, 0));
        EXPECT_EQ(Menu->Rects[0], TRect(tl.x, tl.y, tl.x + 90, tl.y + b->Height()));
        EXPECT_EQ(Menu->Upwards, 0);
        EXPECT_TRUE(b->FMenuTracked);
        EXPECT_TRUE(b->Down());
        EXPECT_EQ(Shown.N, 1);
        Release();
        EXPECT_EQ(Clicks.N, 0) << "the drop-down part never clicks";
        b->Perform(WM_SKINMENUCLOSE, 0, 0);
        EXPECT_FALSE(b->FMenuTracked);
        EXPECT_FALSE(b->Down());
        EXPECT_TRUE(b->FMouseIn) << "hot again: the pointer is still over it";
        EXPECT_EQ(Hidden.N, 1);

        Press(b, 10, 14);
        EXPECT_EQ(Menu->Senders.size(), 1u);
        Release();
        EXPECT_EQ(Clicks.N, 1) << "the main part clicks on release";
        b->Free();
    }
}

TEST_F(MenuButtonsTest, WithoutTrackModeEveryPressOpensTheMenu)
{
    auto* b = Button<TspSkinMenuButton>(false);
    Press(b, 10, 10);
    Release();
    EXPECT_EQ(Menu->Senders.size(), 1u);
    EXPECT_EQ(Clicks.N, 0);
    MoveTo(b, 200, 200);
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
    EXPECT_FALSE(b->FMouseIn) << "closed with the pointer elsewhere";
}

TEST_F(MenuButtonsTest, WithoutAMenuItIsAPlainButton)
{
    auto* b = Button<TspSkinMenuButton>(true);
    b->SetSkinPopupMenu(nullptr);
    EXPECT_FALSE(b->CanMenuTrack(85, 10));
    Press(b, 85, 10);
    Release();
    EXPECT_EQ(Clicks.N, 1);
    auto* menu = new TRecordingMenu(Owner);
    b->SetSkinPopupMenu(menu);
    menu->Free();
    EXPECT_EQ(b->SkinPopupMenu(), nullptr) << "a freed menu is forgotten";
}

TEST_F(MenuButtonsTest, APlainPlatformMenuPopsUpAndCountsAsClosed)
{
    auto* plain = new TPopupMenu(Owner);
    TCounter popped;
    plain->OnPopup = popped.Event();
    auto* b = Make<TspSkinMenuButton>(20, 20, 90, 28);
    b->SetSkinPopupMenu(plain);
    b->OnHideTrackMenu = Hidden.Event();
    Press(b, 10, 10);
    EXPECT_EQ(popped.N, 1);
    EXPECT_EQ(plain->PopupComponent(), b);
    EXPECT_EQ(plain->PopupPoint(), b->ClientToScreen(TPoint(0, 28)));
    EXPECT_FALSE(b->FMenuTracked);
    EXPECT_EQ(Hidden.N, 1);
    Release();
}

TEST_F(MenuButtonsTest, Keyboard)
{
    auto* b = Button<TspSkinMenuButton>(false);
    b->SetFocus();
    HeadlessProcessMessages();
    SendMessage(b->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Menu->Senders.size(), 1u);
    EXPECT_TRUE(b->FMenuTracked);
    b->Perform(WM_SKINMENUCLOSE, 0, 0);

    b->SetTrackButtonMode(true);
    SendMessage(b->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(b->Handle(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(Menu->Senders.size(), 1u) << "Space clicks in track-button mode";
    EXPECT_EQ(Clicks.N, 1);

    HeadlessKeyDown(VK_RETURN);
    HeadlessKeyUp(VK_RETURN);
    HeadlessProcessMessages();
    EXPECT_EQ(Clicks.N, 2) << "one Enter press clicks once: the key-up adds nothing";
}

// In track-button mode the Space key down reaches the button itself (its key
// event), and the release clicks; without it the key down opens the menu.
TEST_F(MenuButtonsTest, SpaceKeyDownReachesTheButtonInTrackMode)
{
    struct TKeys {
        int Spaces = 0;
        void Down(TObject*, WORD& Key, TShiftState) { Spaces += Key == VK_SPACE; }
    } keys;
    struct Case {
        bool track;
        int spaces, menus, clicks;
    } cases[] = {{true, 1, 0, 1}, {false, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track ? "track mode" : "whole button");
        Menu->Senders.clear();
        Clicks.N = 0;
        keys.Spaces = 0;
        auto* b = Button<TspSkinMenuButton>(c.track, "toolmenubutton");
        b->OnKeyDown = MakeEvent(&keys, &TKeys::Down);
        b->SetFocus();
        HeadlessProcessMessages();
        SendMessage(b->Handle(), WM_KEYDOWN, VK_SPACE, 0);
        SendMessage(b->Handle(), WM_KEYUP, VK_SPACE, 0);
        EXPECT_EQ(keys.Spaces, c.spaces);
        EXPECT_EQ(Menu->Senders.size(), static_cast<std::size_t>(c.menus));
        EXPECT_EQ(Clicks.N, c.clicks);
        EXPECT_EQ(b->FMenuTracked, c.menus == 1);
        if (b->FMenuTracked)
            b->Perform(WM_SKINMENUCLOSE, 0, 0);
        EXPECT_FALSE(b->Down());
    }
}

// The caption's accelerator opens the menu of a whole-button menu button
// (focusing it) and never clicks; in track-button mode it clicks instead.
TEST_F(MenuButtonsTest, TheAcceleratorOpensTheMenu)
{
    auto* b = Button<TspSkinMenuButton>(false);
    b->SetCaption("&Snapshot");
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 's', 0), 1);
    ASSERT_EQ(Menu->Senders.size(), 1u);
    EXPECT_EQ(Menu->Senders[0], b);
    EXPECT_TRUE(b->FMenuTracked);
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(Clicks.N, 0);
    EXPECT_EQ(Shown.N, 1);
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
    EXPECT_FALSE(b->FMenuTracked);
    EXPECT_EQ(Hidden.N, 1);

    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'x', 0), 0) << "another letter does nothing";
    EXPECT_EQ(Menu->Senders.size(), 1u);

    b->SetTrackButtonMode(true);
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 's', 0), 1);
    EXPECT_EQ(Menu->Senders.size(), 1u);
    EXPECT_EQ(Clicks.N, 1);
}

// Every way of opening the menu (a press, the accelerator, Space) presses
// the button through Down: the pressed button of the same group comes up.
TEST_F(MenuButtonsTest, OpeningTheMenuReleasesTheGroupsPressedButton)
{
    enum { kPress, kAccelerator, kSpace };
    for (int way : {kPress, kAccelerator, kSpace}) {
        SCOPED_TRACE(way);
        auto* b = Button<TspSkinMenuButton>(false);
        b->SetCaption("&Snapshot");
        auto* other = Make<TspSkinButton>(150, 20, 60, 28);
        other->SetGroupIndex(1);
        b->SetGroupIndex(1);
        other->SetDown(true);
        ASSERT_TRUE(other->Down());
        if (way == kPress) {
            Press(b, 10, 10);
            Release();
        } else if (way == kAccelerator) {
            EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 's', 0), 1);
        } else {
            // A group index turns the focus off; the keyboard needs it back.
            EXPECT_FALSE(b->CanFocused());
            b->SetCanFocused(true);
            b->SetFocus();
            HeadlessProcessMessages();
            ASSERT_TRUE(b->Focused());
            HeadlessKeyDown(VK_SPACE);
            HeadlessProcessMessages();
        }
        ASSERT_EQ(Menu->Senders.size(), 1u);
        Menu->Senders.clear();
        EXPECT_EQ(Clicks.N, 0);
        EXPECT_TRUE(b->FMenuTracked);
        EXPECT_TRUE(b->Down());
        EXPECT_FALSE(other->Down()) << "released by the group";
        if (way == kSpace) {
            HeadlessKeyUp(VK_SPACE);
            HeadlessProcessMessages();
            EXPECT_EQ(Clicks.N, 0) << "the release while the menu shows does not click";
        }
        b->Perform(WM_SKINMENUCLOSE, 0, 0);
        EXPECT_FALSE(b->Down());
        b->Free();
        other->Free();
    }
}

// "Still over the button" after the menu closed is the window under the
// pointer: a window lying over the button's place takes the pointer.
TEST_F(MenuButtonsTest, AfterTheMenuTheButtonIsHotOnlyWhenItIsTheWindowUnderThePointer)
{
    auto* b = Button<TspSkinMenuButton>(false);
    Press(b, 10, 10);
    Release();
    ASSERT_TRUE(b->FMenuTracked);
    auto* cover = Make<TPanel>(20, 20, 40, 28);  // over the button's left part
    cover->BringToFront();
    HeadlessProcessMessages();
    const TPoint over = b->ClientToScreen(TPoint(10, 10));
    HeadlessMouseMove(over.x, over.y);
    HeadlessProcessMessages();
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
    EXPECT_FALSE(b->FMouseIn) << "the pointer is over the covering panel";
    Press(b, 70, 10);
    Release();
    MoveTo(b, 70, 10);
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
    EXPECT_TRUE(b->FMouseIn) << "the pointer is over the button itself";
}

// A press on the drop-down part ends a running frame animation at once.
TEST_F(MenuButtonsTest, APressOnTheDropDownStopsTheFrameAnimation)
{
    auto* b = Button<TspSkinMenuButton>(true, "toolmenubutton");
    const int index = Skin->GetControlIndex("toolmenubutton");
    ASSERT_NE(index, -1);
    auto* piece = dynamic_cast<TspDataSkinButtonControl*>(Skin->CtrlList[static_cast<std::size_t>(index)].get());
    ASSERT_NE(piece, nullptr);
    piece->FrameCount = 4;
    piece->AnimateInterval = 50;
    piece->AnimateSkinRect = piece->SkinRect;
    b->SetSkinData(nullptr);
    b->SetSkinData(Skin.get());
    MoveTo(b, 10, 10);
    ASSERT_TRUE(b->AnimateTimer && b->AnimateTimer->Enabled()) << "entering starts the frames";
    const TRect strip = b->TrackPartRect();
    Press(b, strip.left + RectWidthOf(strip) / 2, 14);
    EXPECT_EQ(Menu->Senders.size(), 1u);
    EXPECT_FALSE(b->AnimateTimer->Enabled());
    EXPECT_EQ(b->CurrentFrame, 0);
    Release();
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
}

TEST_F(MenuButtonsTest, SpeedButtonNewStyleBottomStrip)
{
    auto* b = Button<TspSkinMenuSpeedButton>(true, "toolmenubutton");
    b->SetNewStyle(true);
    b->SetTrackPosition(sptpBottom);
    b->SetBounds(20, 20, 60, 50);
    HeadlessProcessMessages();
    EXPECT_EQ(b->SkinDataName, "resizetoolbutton");
    EXPECT_EQ(b->TrackPartRect(), TRect(0, 35, 60, 50));
    Press(b, 30, 45);
    EXPECT_EQ(Menu->Senders.size(), 1u);
    Release();
    EXPECT_EQ(Clicks.N, 0);
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
    EXPECT_FALSE(b->FMouseIn) << "drawn not hot after its menu closed";
    Press(b, 30, 10);
    Release();
    EXPECT_EQ(Menu->Senders.size(), 1u);
    EXPECT_EQ(Clicks.N, 1);
}

TEST_F(MenuButtonsTest, SkinnedMarkerAndDefaultArrowPaint)
{
    // The built-in look: main part and drop-down part framed apart while
    // the menu shows (main hot, strip pressed).
    auto* b = Button<TspSkinMenuButton>(true);
    Press(b, 85, 14);
    HeadlessProcessMessages();
    b->Repaint();
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(b, 40, 3), ColorToRGB(TColor(0xD2BDB6)));
    EXPECT_EQ(PixelOf(b, 77, 3), ColorToRGB(TColor(0xB59385)));
    Release();
}

// Where the drop-down mark sinks 2 pixels while pressed or while the menu
// shows: the push button's on the plain tool-button pieces, the speed
// button's in its built-in look; nowhere else.
TEST_F(MenuButtonsTest, TheDropDownMarkSinksOnlyWhereItsLookSaysSo)
{
    struct TCase {
        const char* Name;
        bool Speed;
        const char* Piece;
        int Shift;
    };
    const TCase cases[] = {{"push button, tool-button piece", false, "toolbutton", 2},
                           {"speed button, tool-button piece", true, "toolbutton", 0},
                           {"push button, built-in look", false, nullptr, 0},
                           {"speed button, built-in look", true, nullptr, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TControl* b = c.Speed ? static_cast<TControl*>(Button<TspSkinMenuSpeedButton>(false, c.Piece))
                              : static_cast<TControl*>(Button<TspSkinMenuButton>(false, c.Piece));
        b->SetBounds(20, 20, 80, 30);
        // The mark's ink: the skin's marker picture or the drawn arrow.
        COLORREF ink = ColorToRGB(clBtnText);
        if (c.Piece) {
            auto* piece = dynamic_cast<TspDataSkinButtonControl*>(
                Skin->CtrlList[static_cast<std::size_t>(Skin->GetControlIndex(c.Piece))].get());
            ASSERT_NE(piece, nullptr);
            ASSERT_EQ(ColorToRGB(Skin->FActivePictures[0]->Canvas()->Pixels(piece->MenuMarkerActiveRect.left + 4,
                                                                            piece->MenuMarkerActiveRect.top + 2)),
                      ColorToRGB(Skin->FActivePictures[0]->Canvas()->Pixels(piece->MenuMarkerDownRect.left + 4,
                                                                            piece->MenuMarkerDownRect.top + 2)))
                << "hot and pressed marks of one ink";
            ink = ColorToRGB(Skin->FActivePictures[0]->Canvas()->Pixels(piece->MenuMarkerDownRect.left + 4,
                                                                         piece->MenuMarkerDownRect.top + 2));
        }
        // The mark's top-left corner in the 15-pixel strip.
        auto mark = [&] {
            TPoint first(-1, -1);
            for (int y = 0; y < 30 && first.x < 0; ++y)
                for (int x = 80 - 15; x < 80; ++x)
                    if (PixelOf(b, x, y) == ink) {
                        first = TPoint(x, y);
                        break;
                    }
            return first;
        };
        MoveTo(b, 20, 10);
        Advance(200);
        const TPoint hot = mark();
        ASSERT_GE(hot.x, 0) << "the mark while hot";
        HeadlessMouseDown(TMouseButton::Left);
        HeadlessProcessMessages();
        Advance(200);
        ASSERT_EQ(Menu->Senders.size(), 1u);
        const TPoint pressed = mark();
        EXPECT_EQ(pressed.x, hot.x + c.Shift);
        EXPECT_EQ(pressed.y, hot.y + c.Shift);
        Release();
        b->Perform(WM_SKINMENUCLOSE, 0, 0);
        MoveTo(b, 300, 250);
        Menu->Senders.clear();
        Menu->Rects.clear();
        delete b;
    }
}

// A flat menu speed button drawn from a piece that has only its normal
// picture: pressed, or with its menu shown, it shows that picture.
TEST_F(MenuButtonsTest, AFlatButtonOnAPieceWithoutStatePicturesShowsTheNormalOne)
{
    Form->SetColor(clWhite);
    for (const bool track : {false, true}) {
        SCOPED_TRACE(track ? "track-button mode" : "whole button");
        auto* b = Button<TspSkinMenuSpeedButton>(track, "toolbutton");
        auto* piece = dynamic_cast<TspDataSkinButtonControl*>(
            Skin->CtrlList[static_cast<std::size_t>(Skin->GetControlIndex("toolbutton"))].get());
        ASSERT_NE(piece, nullptr);
        piece->ActiveSkinRect = piece->DownSkinRect = TRect();
        b->SetSkinData(nullptr);
        b->SetSkinData(Skin.get());
        b->SetFlat(true);
        b->SetBounds(20, 20, 80, 28);
        const COLORREF normal = ColorToRGB(Skin->FActivePictures[0]->Canvas()->Pixels(piece->SkinRect.left + 3,
                                                                                       piece->SkinRect.top + 3));
        ASSERT_NE(normal, ColorToRGB(clWhite));
        MoveTo(b, 300, 250);
        EXPECT_EQ(PixelOf(b, 3, 3), ColorToRGB(clWhite)) << "at rest: nothing behind";
        // The press opens the menu (anywhere without track-button mode, on
        // the strip with it).
        Press(b, track ? 72 : 20, 14);
        ASSERT_EQ(Menu->Senders.size(), 1u);
        EXPECT_EQ(PixelOf(b, 3, 3), normal) << "the menu shows: the normal picture";
        if (track)
            EXPECT_EQ(PixelOf(b, 80 - 12, 3), normal) << "and in the drop-down part";
        Release();
        b->Perform(WM_SKINMENUCLOSE, 0, 0);
        Menu->Senders.clear();
        Menu->Rects.clear();
        delete b;
    }
}

// A flat button on a tool bar, held down with the pointer moved away from
// it: its flat look shows the bar's image, not the bar's hot image (the
// plain speed button and the menu speed button alike).
TEST_F(MenuButtonsTest, AFlatButtonHeldDownAwayShowsTheBarsPlainImage)
{
    TImageList plain(Owner), hot(Owner);
    for (auto [list, colour] : {std::pair<TImageList*, TColor>{&plain, clRed}, {&hot, clBlue}}) {
        list->SetWidth(16);
        list->SetHeight(16);
        TBitmap square;
        square.SetSize(16, 16);
        square.Canvas()->Brush()->SetColor(colour);
        square.Canvas()->FillRect(TRect(0, 0, 16, 16));
        list->Add(&square, nullptr);
    }
    auto* bar = Make<TspSkinToolBar>(10, 10, 300, 60);
    bar->SetImages(&plain);
    bar->SetHotImages(&hot);
    for (const bool menuButton : {false, true}) {
        for (const bool skinned : {false, true}) {
            SCOPED_TRACE(std::string(menuButton ? "menu speed button" : "speed button") +
                         (skinned ? ", skin-new" : ", no skin"));
            TspSkinSpeedButton* b = menuButton ? static_cast<TspSkinSpeedButton*>(Make<TspSkinMenuSpeedButton>(10, 10, 60, 40, bar))
                                               : Make<TspSkinSpeedButton>(10, 10, 60, 40, bar);
            if (skinned) {
                b->SkinDataName = "toolbutton";
                b->SetSkinData(LoadSkinNew());
            }
            b->SetImageIndex(0);
            b->SetFlat(true);
            HeadlessProcessMessages();
            // The image's middle: the button's own text area is centred.
            auto imageColour = [&] {
                for (int y = 0; y < b->Height(); ++y)
                    for (int x = 0; x < b->Width(); ++x) {
                        const COLORREF c = PixelOf(b, x, y);
                        if (c == ColorToRGB(clRed) || c == ColorToRGB(clBlue))
                            return c;
                    }
                return COLORREF(0x123456);
            };
            MoveTo(b, 300, 250);
            EXPECT_EQ(imageColour(), ColorToRGB(clRed)) << "at rest";
            Press(b, 10, 10);
            Advance(200);
            if (skinned)
                EXPECT_EQ(imageColour(), ColorToRGB(clBlue)) << "pressed while over it: the hot image";
            MoveTo(b, 300, 250);
            Advance(200);
            ASSERT_TRUE(b->Down());
            EXPECT_EQ(imageColour(), ColorToRGB(clRed)) << "held down away from it";
            Release();
            delete b;
        }
    }
}

// The new style of the menu speed button, with the generated skin and
// without one: at rest, hot, pressed and disabled are four different looks.
TEST_F(MenuButtonsTest, NewStyleLooksAtRestHotPressedAndDisabled)
{
    for (const bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        auto* b = Button<TspSkinMenuSpeedButton>(true);
        b->SetNewStyle(true);
        b->SetCaption("Snap");
        b->SetBounds(20, 20, 80, 30);
        if (skinned) {
            b->SetSkinData(LoadSkinNew());
            ASSERT_NE(b->FIndex, -1) << "the skin has the new style's body piece";
        }
        auto look = [&] {
            Advance(200);  // to the end of the hover fade
            std::vector<COLORREF> px;
            for (int y = 0; y < b->Height(); ++y)
                for (int x = 0; x < b->Width(); ++x)
                    px.push_back(PixelOf(b, x, y));
            return px;
        };
        const auto rest = look();
        MoveTo(b, 20, 10);
        const auto hot = look();
        HeadlessMouseDown(TMouseButton::Left);
        const auto pressed = look();
        EXPECT_EQ(Menu->Senders.size(), 0u) << "the body presses, the strip opens the menu";
        Release();
        MoveTo(b, 300, 250);
        b->SetEnabled(false);
        const auto disabled = look();
        EXPECT_NE(rest, hot);
        EXPECT_NE(hot, pressed);
        EXPECT_NE(rest, pressed);
        EXPECT_NE(rest, disabled);
        if (!skinned) {
            EXPECT_EQ(rest[0], ColorToRGB(clBtnShadow)) << "framed at rest";
            EXPECT_EQ(hot[0], ColorToRGB(TColor(0x800000))) << "the navy frame when hot";
        }
        delete b;
    }
}

// In track-button mode a hot new-style button draws its drop-down strip from
// the skin's own drop-down piece; without that piece the body serves.
TEST_F(MenuButtonsTest, NewStyleStripFromTheDropDownPiece)
{
    auto stripLook = [&](TspSkinMenuSpeedButton* b) {
        MoveTo(b, 10, 10);
        Advance(200);  // to the end of the hover fade
        std::vector<COLORREF> px;
        const TRect strip = b->TrackPartRect();
        for (int y = strip.top; y < strip.bottom; ++y)
            for (int x = strip.left; x < strip.right; ++x)
                px.push_back(PixelOf(b, x, y));
        MoveTo(b, 300, 250);
        Advance(200);
        return px;
    };
    auto* b = Button<TspSkinMenuSpeedButton>(true);
    b->SetNewStyle(true);
    b->SetTrackPosition(sptpBottom);
    b->SetBounds(20, 20, 60, 50);
    b->SetSkinData(LoadSkinNew());
    ASSERT_NE(b->FIndex, -1);
    const int index = Skin->GetControlIndex("htracktoolbutton");
    ASSERT_NE(index, -1);
    // The drop-down piece shows its resting picture when hot, so it stands
    // apart from the body's hot picture.
    auto* drop = dynamic_cast<TspDataSkinButtonControl*>(Skin->CtrlList[static_cast<std::size_t>(index)].get());
    ASSERT_NE(drop, nullptr);
    drop->ActiveSkinRect = drop->SkinRect;
    b->SetSkinData(nullptr);
    b->SetSkinData(Skin.get());
    const auto own = stripLook(b);
    // The same skin without the drop-down piece: renamed, it is not found.
    auto& piece = Skin->CtrlList[static_cast<std::size_t>(index)];
    piece->IDName = "unused";
    b->SetSkinData(nullptr);
    b->SetSkinData(Skin.get());
    const auto body = stripLook(b);
    EXPECT_NE(own, body);
}

// The MDI tab bar's list button: 15 pixels wide on "resizetoolbutton" with a
// drawn arrow in the font colour, pointing as asked.
TEST_F(MenuButtonsTest, StandardArrowReplacesTheMarker)
{
    auto* b = Button<TspSkinMenuSpeedButton>(false, "resizetoolbutton");
    b->SetBounds(20, 20, 15, 20);
    b->FDrawStandardArrow = true;
    auto arrow = [&](int direction) {
        b->FArrowType = direction;
        b->Repaint();
        HeadlessProcessMessages();
        std::vector<COLORREF> px;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 15; ++x)
                px.push_back(PixelOf(b, x, y));
        return px;
    };
    const auto right = arrow(2), down = arrow(4);
    EXPECT_NE(right, down);
    const COLORREF ink = ColorToRGB(b->FontColor);
    EXPECT_GT(std::count(right.begin(), right.end(), ink), 3) << "drawn in the font colour";
    Press(b, 7, 10);
    EXPECT_EQ(Menu->Senders.size(), 1u) << "any press opens the list";
    Release();
    b->Perform(WM_SKINMENUCLOSE, 0, 0);
}

// A flat menu speed button at rest: no skin picture behind its caption,
// only the flat marker in its strip. Hot alone, or down in a group, it is
// still at rest; pressed while hot or with its menu shown it shows the piece.
TEST_F(MenuButtonsTest, FlatAtRestShowsOnlyCaptionAndMarker)
{
    Form->SetColor(clWhite);
    auto* b = Button<TspSkinMenuSpeedButton>(false, "toolmenubutton");
    b->SetFlat(true);
    b->SetBounds(20, 20, 80, 28);
    HeadlessProcessMessages();
    MoveTo(b, 300, 250);
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(b, 1, 1), ColorToRGB(clWhite)) << "nothing behind at rest";
    int marker = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = b->NewClRect.right; x < 80; ++x)
            marker += PixelOf(b, x, y) != ColorToRGB(clWhite);
    EXPECT_GT(marker, 3) << "the flat marker";
    MoveTo(b, 10, 10);
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(b, 1, 1), ColorToRGB(clWhite)) << "hot alone: still nothing behind";
    b->SetDown(true);  // pressed and hot
    HeadlessProcessMessages();
    EXPECT_NE(PixelOf(b, 1, 1), ColorToRGB(clWhite)) << "the piece when pressed and hot";
    b->SetDown(false);

    // Down in a group with the pointer away: still the flat look, caption
    // and marker on nothing. Down and hot it is drawn from the piece (the
    // pointer's coming alone does not repaint a button down in a group).
    auto* other = Make<TspSkinMenuSpeedButton>(120, 20, 80, 28);
    other->SetGroupIndex(1);
    b->SetGroupIndex(1);
    b->SetCaption("Wide");
    other->SetDown(true);
    b->SetDown(true);
    EXPECT_FALSE(other->Down()) << "one pressed button in the group";
    MoveTo(b, 300, 250);
    HeadlessProcessMessages();
    ASSERT_TRUE(b->Down());
    ASSERT_FALSE(b->FMouseIn);
    int caption = 0, behind = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < b->NewClRect.right; ++x) {
            const COLORREF c = PixelOf(b, x, y);
            caption += c != ColorToRGB(clWhite);
            behind += (x < 3 || y < 3 || y >= 25) && c != ColorToRGB(clWhite);
        }
    EXPECT_EQ(behind, 0) << "down in a group: nothing behind";
    EXPECT_GT(caption, 10) << "the caption is drawn";
    marker = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = b->NewClRect.right; x < 80; ++x)
            marker += PixelOf(b, x, y) != ColorToRGB(clWhite);
    EXPECT_GT(marker, 3) << "the flat marker, down in a group";
    MoveTo(b, 10, 10);
    ASSERT_TRUE(b->FMouseIn);
    b->Repaint();
    HeadlessProcessMessages();
    EXPECT_NE(PixelOf(b, 1, 1), ColorToRGB(clWhite)) << "down in a group and hot: the piece";
}

// The four looks side by side, for looking at.
TEST_F(MenuButtonsTest, NewStyleScreenshot)
{
    LoadSkinNew();
    Form->SetColor(clWhite);
    std::vector<TspSkinMenuSpeedButton*> buttons;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i) {
            auto* b = Make<TspSkinMenuSpeedButton>(10 + i * 90, 10 + row * 45, 80, 34);
            b->SetNewStyle(true);
            b->SetTrackButtonMode(true);
            b->SetCaption(i == 0 ? "Rest" : i == 1 ? "Hot" : i == 2 ? "Pressed" : "Disabled");
            if (row == 0)
                b->SetSkinData(Skin.get());
            buttons.push_back(b);
        }
    for (int row = 0; row < 2; ++row) {
        buttons[row * 4 + 1]->FMouseIn = true;
        buttons[row * 4 + 2]->FMouseIn = true;
        buttons[row * 4 + 2]->SetDown(true);
        buttons[row * 4 + 3]->SetEnabled(false);
    }
    Form->Repaint();
    HeadlessProcessMessages();
    const TPoint tl = Form->ClientToScreen(TPoint(0, 0));
    EXPECT_TRUE(tarnello::test::SaveScreenArea(tl.x, tl.y, 380, 100, "menu-speed-new-style.png"));
    // What the picture shows. The skinned row: something drawn on every
    // button, and rest, hot and pressed each in a look of its own.
    auto look = [](TspSkinMenuSpeedButton* b) {
        std::vector<COLORREF> px;
        for (int y = 0; y < b->Height(); y += 2)
            for (int x = 0; x < b->Width(); x += 2)
                px.push_back(PixelOf(b, x, y));
        return px;
    };
    for (int i = 0; i < 4; ++i) {
        const auto px = look(buttons[i]);
        EXPECT_GT(std::count_if(px.begin(), px.end(), [](COLORREF c) { return c != ColorToRGB(clWhite); }), 20) << i;
    }
    EXPECT_NE(look(buttons[0]), look(buttons[1])) << "rest and hot";
    EXPECT_NE(look(buttons[1]), look(buttons[2])) << "hot and pressed";
    EXPECT_NE(look(buttons[0]), look(buttons[2])) << "rest and pressed";
    EXPECT_NE(look(buttons[0]), look(buttons[3])) << "rest and disabled (greyed caption)";
    // The built-in row: rest is the button face; hot fills body and strip in
    // the hot colour; pressed fills the body in the pressed colour and keeps
    // the strip hot.
    const COLORREF hot = ColorToRGB(static_cast<TColor>(0xD2BDB6)), down = ColorToRGB(static_cast<TColor>(0xB59385));
    EXPECT_EQ(PixelOf(buttons[4], 3, 3), ColorToRGB(clBtnFace));
    EXPECT_EQ(PixelOf(buttons[5], 3, 3), hot);
    EXPECT_EQ(PixelOf(buttons[5], 80 - 4, 3), hot);
    EXPECT_EQ(PixelOf(buttons[6], 3, 3), down);
    EXPECT_EQ(PixelOf(buttons[6], 80 - 4, 3), hot);
    EXPECT_EQ(PixelOf(buttons[7], 3, 3), ColorToRGB(clBtnFace));
    for (auto* b : buttons) {
        b->FMouseIn = false;
        b->SetDown(false);
    }
}

}  // namespace

namespace {

// The hover fade of a menu speed button drawn from the tool-button and the
// resizable pieces: part way through, the picture lies between the resting
// and the hot one, never jumping to either.
TEST_F(MenuButtonsTest, SpeedButtonHoverFadesOnToolAndResizablePieces)
{
    for (const char* piece : {"toolbutton", "resizetoolbutton"})
        for (const bool track : {false, true}) {
            SCOPED_TRACE(std::string(piece) + (track ? " track mode" : " whole button"));
            auto* b = Button<TspSkinMenuSpeedButton>(track, piece);
            b->SetCaption("Colour");
            ASSERT_NE(b->FIndex, -1);
            ASSERT_TRUE(b->MorphingApplies());
            auto look = [&] {
                std::vector<COLORREF> px;
                for (int y = 0; y < b->Height(); ++y)
                    for (int x = 0; x < b->Width(); ++x)
                        px.push_back(PixelOf(b, x, y));
                return px;
            };
            MoveTo(b, 200, 250);
            Advance(200);
            const auto rest = look();
            MoveTo(b, 10, 10);
            Advance(40);  // two fifths of the way
            ASSERT_GT(b->FMorphKf, 0.0);
            ASSERT_LT(b->FMorphKf, 1.0);
            const auto between = look();
            Advance(200);
            const auto hot = look();
            EXPECT_NE(rest, hot);
            EXPECT_NE(between, rest) << "the fade has begun";
            EXPECT_NE(between, hot) << "the fade has not jumped to its end";
            MoveTo(b, 200, 250);
            Advance(200);
            EXPECT_EQ(look(), rest);
            delete b;
        }
}

// Closing the menu brings the button up through Down: DownChanged runs and
// the fade back restarts.
template <class B>
class TDownCounting : public B {
public:
    using B::B;
    int DownChanges = 0;

protected:
    void DownChanged() override
    {
        ++DownChanges;
        B::DownChanged();
    }
};

TEST_F(MenuButtonsTest, ClosingTheMenuBringsTheButtonUpThroughDown)
{
    auto check = [&](auto* b) {
        b->SetCaption("Snap");
        ASSERT_TRUE(b->MorphingApplies());
        Press(b, 10, 10);
        Release();
        ASSERT_TRUE(b->FMenuTracked);
        ASSERT_TRUE(b->Down());
        Advance(200);  // any fade towards hot has ended
        ASSERT_FALSE(b->MorphTimer && b->MorphTimer->Enabled());
        const int before = b->DownChanges;
        MoveTo(b, 200, 250);
        b->Perform(WM_SKINMENUCLOSE, 0, 0);
        EXPECT_FALSE(b->Down());
        EXPECT_EQ(b->DownChanges, before + 1);
        EXPECT_TRUE(b->MorphTimer && b->MorphTimer->Enabled()) << "the fade back restarts";
        delete b;
    };
    {
        SCOPED_TRACE("push button");
        check(Button<TDownCounting<TspSkinMenuButton>>(false, "toolmenubutton"));
    }
    {
        SCOPED_TRACE("speed button");
        check(Button<TDownCounting<TspSkinMenuSpeedButton>>(false, "toolmenubutton"));
    }
}

}  // namespace

namespace {

// The generated menu-button piece at several widths: the control moves its
// drop-down part to the right edge, where the part looks as it does at the
// piece's own width, mark included, at rest and hot; the push and the speed
// button alike.
TEST_F(MenuButtonsTest, GeneratedMenuPieceKeepsItsDropDownPartAtTheRightEdge)
{
    auto strip = [](TControl* b, const TRect& part) {
        std::vector<COLORREF> px;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                px.push_back(PixelOf(b, x, y));
        return px;
    };
    auto check = [&](auto* b) {
        std::vector<COLORREF> pieceRest, pieceHot;
        for (const int width : {46, 30, 60, 140}) {
            SCOPED_TRACE(width);
            b->SetBounds(20, 20, width, 30);
            MoveTo(b, 300, 250);
            Advance(200);
            EXPECT_EQ(b->Height(), 25) << "the piece's own height";
            const TRect part = b->TrackPartRect();
            EXPECT_EQ(part, TRect(width - kTrackPartSize, 0, width, 25));
            const auto rest = strip(b, part);
            const COLORREF face = rest[0];
            EXPECT_GT(std::count_if(rest.begin(), rest.end(), [&](COLORREF c) { return c != face; }), 8)
                << "the drop-down mark";
            MoveTo(b, 3, 10);
            Advance(200);
            const auto hot = strip(b, part);
            EXPECT_NE(hot, rest);
            if (pieceRest.empty()) {
                pieceRest = rest;
                pieceHot = hot;
            }
            EXPECT_EQ(rest, pieceRest);
            EXPECT_EQ(hot, pieceHot);
            Press(b, part.left + 7, 14);
            EXPECT_TRUE(b->FMenuTracked) << "the drop-down part opens the menu";
            Release();
            b->Perform(WM_SKINMENUCLOSE, 0, 0);
        }
        delete b;
    };
    {
        SCOPED_TRACE("speed button");
        check(Button<TspSkinMenuSpeedButton>(true, "toolmenubutton"));
    }
    {
        SCOPED_TRACE("push button");
        auto* b = Button<TspSkinMenuButton>(true, "toolmenubutton");
        b->SetCanFocused(false);  // a focused button looks hot at rest
        check(b);
    }
}

}  // namespace

namespace {

// The generated menu-button piece at three widths, at rest, hot, pressed
// and with its menu shown, for looking at (menu-piece-widths.png).
TEST_F(MenuButtonsTest, GeneratedMenuPieceScreenshot)
{
    LoadSkinNew();
    Form->SetColor(clWhite);
    const int widths[] = {30, 46, 100};
    std::vector<TspSkinMenuSpeedButton*> buttons;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            auto* b = Make<TspSkinMenuSpeedButton>(10 + col * 60 + (col == 2 ? 10 : 0), 10 + row * 34, widths[col], 28);
            b->SkinDataName = "toolmenubutton";
            b->SetTrackButtonMode(true);
            b->SetSkinPopupMenu(Menu);
            b->SetSkinData(Skin.get());
            if (row >= 1)
                b->FMouseIn = true;
            if (row == 2)
                b->SetDown(true);
            if (row == 3) {
                b->FMenuTracked = true;
                b->SetDown(true);
            }
            buttons.push_back(b);
        }
    Form->Repaint();
    HeadlessProcessMessages();
    const TPoint tl = Form->ClientToScreen(TPoint(0, 0));
    EXPECT_TRUE(tarnello::test::SaveScreenArea(tl.x, tl.y, 240, 150, "menu-piece-widths.png"));
    // Every button's drop-down part holds its mark, whatever its width.
    for (auto* b : buttons) {
        const TRect part = b->TrackPartRect();
        EXPECT_EQ(part.right, b->Width());
        int ink = 0;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                ink += PixelOf(b, x, y) != PixelOf(b, part.left + 1, 1);
        EXPECT_GT(ink, 8) << b->Width();
    }
    for (auto* b : buttons) {
        b->FMenuTracked = false;
        b->FMouseIn = false;
        b->SetDown(false);
    }
}

}  // namespace

namespace {

// The hover fade of a menu speed button on the resizable piece (the font
// dialog's colour button) on the X display: at rest, two fifths of the way
// and hot, side by side (menu-speed-fade-x11.png); the middle one differs
// from both ends on the screen.
TEST(MenuSpeedButtonX11, HoverFadeShowsOnTheXScreen)
{
    tarnello::test::X11TestSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    HeadlessReset();
    x11.Select();
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(700, 600, 250, 41);
    std::vector<TspSkinMenuSpeedButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TspSkinMenuSpeedButton(form);
        b->SetParent(form);
        b->SkinDataName = "resizetoolbutton";
        b->SetBounds(10 + i * 80, 10, 70, 21);
        b->SetSkinData(&skin);
        buttons.push_back(b);
    }
    ASSERT_TRUE(buttons[1]->MorphingApplies());
    buttons[1]->FMorphKf = 0.4;
    buttons[2]->FMouseIn = true;
    form->Show();
    const TPoint probe = buttons[2]->ClientToScreen(TPoint(35, 2));
    EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    x11.Settle(150);
    EXPECT_TRUE(x11.SaveWindow(form, "menu-speed-fade-x11.png"));
    auto look = [&](TControl* b) {
        std::vector<std::uint32_t> px;
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) {
                const TPoint p = b->ClientToScreen(TPoint(x, y));
                px.push_back(x11.Peer().RootPixel(p.x, p.y));
            }
        return px;
    };
    const auto rest = look(buttons[0]), between = look(buttons[1]), hot = look(buttons[2]);
    EXPECT_NE(rest, hot);
    EXPECT_NE(between, rest);
    EXPECT_NE(between, hot);
    buttons[2]->FMouseIn = false;
    form->Free();
    Application->ProcessMessages();
    x11.Release();
    HeadlessReset();
}

}  // namespace
