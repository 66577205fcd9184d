// A skin change reaches every skinned control of the form: taken off, each
// one draws its built-in look; loaded again, its skinned look comes back.
#include "FormTestSupport.h"

#include "platform/gui/ComCtrls.h"
#include "skin/controls/SkinBevels.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinCheckRadio.h"
#include "skin/controls/SkinColorGrids.h"
#include "skin/controls/SkinExPanels.h"
#include "skin/controls/SkinGauges.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinLinkLabel.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/controls/SkinNotebook.h"
#include "skin/controls/SkinPanels.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/controls/SkinToolBar.h"
#include "skin/controls/SkinTrackBars.h"
#include "skin/controls/SkinTreeView.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using formtest::TFormTest;

namespace {

// These tests compare what controls look like on the screen before a skin is cleared, while it is
// gone and after it is loaded again. The first test builds a row of controls from a table of
// factories, folds each one's pixels into a number, and expects that number to change and then to
// return exactly. The second follows one list view by its colour property instead of its pixels.
// Both keep the same skin data object throughout, so the controls stay attached to it while its
// contents go and come back. Messages are pumped after each change, before anything is read.
class SkinChangeWalkTest : public TFormTest {
protected:
    // The control's pixels on the screen, folded into one number.
    static std::uint64_t Look(TControl* C)
    {
        // Pixel is given screen coordinates, so the control's top-left corner is converted once
        // and each offset is added to it.
        const TPoint o = C->ClientToScreen(TPoint(0, 0));
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < C->Height(); ++y)
            for (int x = 0; x < C->Width(); ++x) {
                // Only the low 24 bits count, so anything above the colour cannot make two equal
                // looks differ. The multiplication after each step makes the result depend on the
                // order of the pixels as well as on their values.
                h ^= Pixel(o.x + x, o.y + y) & 0xFFFFFF;
                h *= 1099511628211ull;
            }
        return h;
    }
};

// Name appears only in failure messages. Make creates the control with the form as owner, places
// it, attaches the skin data and returns it as the common base type.
struct TControlCase {
    const char* Name;
    std::function<TControl*(TForm*, TspSkinData*)> Make;
};

// Returns the control under its own type, so a caller can go on to members that TControl may not
// have.
template <class T>
T* PlaceOn(T* C, TForm* F, int X, int Y, int W, int H)
{
    C->SetBounds(X, Y, W, H);
    C->SetParent(F);
    return C;
}

// A control of class T at (X, Y) of W x H, with Caption when it has one.
template <class T>
TControlCase Plain(const char* Name, int X, int Y, int W, int H, const char* Caption = nullptr)
{
    // The lambda runs long after Plain has returned, hence the capture by value. Of Caption only
    // the pointer is copied, so the text must live as long as the table; the string literals
    // passed below do.
    return {Name, [=](TForm* F, TspSkinData* SD) {
                auto* c = PlaceOn(new T(F), F, X, Y, W, H);
                // The type of c depends on T, so for a class without SetCaption this branch is
                // discarded and never compiled. A null Caption leaves the control's caption as it
                // was constructed.
                if constexpr (requires { c->SetCaption(std::string()); })
                    if (Caption)
                        c->SetCaption(Caption);
                c->SetSkinData(SD);
                return static_cast<TControl*>(c);
            }};
}

const std::vector<TControlCase>& Cases()
{
    // Built once, on the first call. The test relies on the order, since control i is named by
    // entry i. The rectangles given do not overlap, and reach at most x 580 and y 340 within the
    // 620 x 420 form, so no control's pixels mix with another's.
    static const std::vector<TControlCase> cases = {
        {"windowed control (button)",
         [](TForm* F, TspSkinData* SD) {
             auto* c = PlaceOn(new TspSkinButton(F), F, 10, 10, 90, 26);
             c->SetCaption("Button");
             c->SetSkinData(SD);
             return static_cast<TControl*>(c);
         }},
        {"graphic control (speed button)",
         [](TForm* F, TspSkinData* SD) {
             auto* c = PlaceOn(new TspSkinSpeedButton(F), F, 110, 10, 90, 26);
             c->SetCaption("Speed");
             c->SetSkinData(SD);
             return static_cast<TControl*>(c);
         }},
        {"standard label",
         [](TForm* F, TspSkinData* SD) {
             auto* c = new TspSkinStdLabel(F);
             c->SetAutoSize(false);  // before the bounds, which a sizing label would drop
             PlaceOn(c, F, 10, 50, 120, 20);
             c->SetCaption("Standard label");
             c->SetSkinData(SD);
             return static_cast<TControl*>(c);
         }},
        {"link label",
         [](TForm* F, TspSkinData* SD) {
             auto* c = new TspSkinLinkLabel(F);
             c->SetAutoSize(false);  // before the bounds, which a sizing label would drop
             PlaceOn(c, F, 140, 50, 120, 20);
             c->SetCaption("Link label");
             c->SetSkinData(SD);
             return static_cast<TControl*>(c);
         }},
        {"button label",
         [](TForm* F, TspSkinData* SD) {
             auto* c = PlaceOn(new TspSkinButtonLabel(F), F, 270, 50, 120, 22);
             c->SetCaption("Button label");
             c->SetSkinData(SD);
             return static_cast<TControl*>(c);
         }},
        {"bevel",
         [](TForm* F, TspSkinData* SD) {
             auto* c = PlaceOn(new TspSkinBevel(F), F, 10, 80, 120, 30);
             c->SetSkinData(SD);
             return static_cast<TControl*>(c);
         }},
        {"tree view",
         [](TForm* F, TspSkinData* SD) {
             auto* c = PlaceOn(new TspSkinCustomTreeView(F), F, 10, 120, 150, 90);
             c->SetSkinData(SD);
             c->Items()->Add(nullptr, "Node");
             return static_cast<TControl*>(c);
         }},
        Plain<TspSkinCheckRadioBox>("check box", 210, 10, 120, 22, "Check"),
        Plain<TspSkinLabel>("skinned label", 340, 10, 120, 20, "Label"),
        Plain<TspSkinPanel>("panel", 170, 120, 100, 60),
        Plain<TspSkinGroupBox>("group box", 280, 120, 120, 80, "Group"),
        Plain<TspSkinGauge>("gauge", 420, 120, 150, 20),
        Plain<TspSkinScrollBar>("scroll bar", 420, 150, 150, 19),
        Plain<TspSkinTrackBar>("track bar", 420, 175, 150, 30),
        Plain<TspSkinExPanel>("expanding panel", 10, 220, 150, 100, "Ex panel"),
        Plain<TspSkinNotebook>("notebook", 170, 220, 120, 80),
        Plain<TspSkinToolBar>("tool bar", 300, 220, 150, 30),
        Plain<TspSkinStatusBar>("status bar", 300, 260, 150, 22),
        Plain<TspSkinMenuButton>("menu button", 460, 220, 110, 26, "Menu"),
        Plain<TspSkinColorGrid>("colour grid", 460, 260, 120, 80),
    };
    return cases;
}

TEST_F(SkinChangeWalkTest, EverySkinnedControlDropsTheSkinAndTakesItBack)
{
    TspSkinData* sd = LoadSkinNew();
    MakeForm(40, 40, 620, 420, sd);
    std::vector<TControl*> controls;
    for (const TControlCase& c : Cases())
        controls.push_back(c.Make(Form, sd));
    // The whole form is painted and its messages handled before the reference looks are taken, as
    // every later comparison rests on them.
    Form->Repaint();
    Pump();
    std::vector<std::uint64_t> skinned;
    for (TControl* c : controls)
        skinned.push_back(Look(c));
    Shot("walk-skinned");

    sd->ClearSkin();
    // What the change has queued is handled first; the repaint then draws the new state, and the
    // second pump finishes it before the screen is read.
    Pump();
    Form->Repaint();
    Pump();
    Shot("walk-none");
    // EXPECT rather than ASSERT lets the loop go on, so one run names every control that fails.
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_NE(Look(controls[i]), skinned[i]) << Cases()[i].Name << " kept the skin that went";

    // A failed load ends the test here, because comparing looks without the skin would only repeat
    // the same failure for each control.
    ASSERT_TRUE(sd->LoadFromFile(formtest::SkinNewIni())) << sd->LastError();
    Pump();
    Form->Repaint();
    Pump();
    Shot("walk-back");
    // Equality is exact: a single pixel that differs in colour or place is enough to change the
    // number.
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(Look(controls[i]), skinned[i]) << Cases()[i].Name << " did not take the skin back";
}

// The list view's native painting shows no background colour on the memory
// screen: it is followed by the colour it takes from the skin.
TEST_F(SkinChangeWalkTest, TheListViewDropsTheSkinsColourAndTakesItBack)
{
    TspSkinData* sd = LoadSkinNew();
    MakeForm(40, 40, 420, 300, sd);
    auto* view = PlaceOn(new TspSkinListView(Form), Form, 170, 120, 150, 90);
    view->SetSkinData(sd);
    Pump();
    const TColor skinned = view->Color();
    // If the skin's colour equalled the default one, the checks below could not tell a dropped
    // skin from a kept one, so the test stops here in that case.
    ASSERT_NE(skinned, view->DefaultColor());
    sd->ClearSkin();
    Pump();
    EXPECT_EQ(view->Color(), view->DefaultColor());
    ASSERT_TRUE(sd->LoadFromFile(formtest::SkinNewIni())) << sd->LastError();
    Pump();
    EXPECT_EQ(view->Color(), skinned);
}

}  // namespace
