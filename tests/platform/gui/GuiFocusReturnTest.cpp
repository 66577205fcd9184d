// The focus the program takes from a control goes back to it: a form whose
// focused control is disabled, hidden or covered holds the focus, and gives
// it back to that control when it is usable again, also when other controls
// become usable before it in the same change; only when it does not come
// back does the first usable Tab stop of the form take it, once the change
// is done; what was owed is forgotten once the user types where these rules
// put the focus; a return on its way when the form's window is made anew
// still comes. One table of cases, checked by the key the user presses next
// (Space clicks the focused button): on the memory screen, and on the X
// display with real keys (ctest FocusReturnX11.UnderAWindowManager runs it
// again under openbox).
#include "GuiX11Test.h"

#include "platform/backend/X11.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// What covers a button: a plain window without a Tab stop.
class TTestCover : public TCustomControl {
public:
    explicit TTestCover(TComponent* AOwner) : TCustomControl(AOwner)
    {
        FColor = TColor(0x808080);
        FParentColor = false;
    }
};

enum class TTake { Disable, Hide, Cover };

const char* TakeName(TTake T)
{
    switch (T) {
    case TTake::Disable:
        return "disabled";
    case TTake::Hide:
        return "hidden";
    case TTake::Cover:
        return "covered";
    }
    return "";
}

// One case: the focus on B, the controls in Taken lose their use (in that
// order, at once), then those in Given get it back (in that order, at
// once); the key then reaches Expected ('-': no button; the form holds the
// focus), or Uncovered where a cover that went gave the use back: what it
// lay over takes the focus before the form's first Tab stop.
struct TFocusCase {
    const char* Name;
    std::string Taken;
    std::string Given;
    char Expected;
    char Uncovered;
};

const TFocusCase kCases[] = {
    {"alone, given back", "B", "B", 'B', 'B'},
    {"alone, not given back", "B", "", '-', '-'},
    {"with another, the other given back first", "BC", "CB", 'B', 'B'},
    {"with another, given back first", "BC", "BC", 'B', 'B'},
    {"taken after another, the other given back first", "CB", "CB", 'B', 'B'},
    {"with another, only the other given back", "BC", "C", 'F', 'C'},
};

// The form: F, B and C in Tab order down its left side, a cover above B
// and one above C (hidden), and Pause, a Tab stop, that can lie over B.
struct TFocusForm {
    TCustomForm* Form = nullptr;
    TTestButton *F = nullptr, *B = nullptr, *C = nullptr, *Pause = nullptr;
    TTestCover *OverB = nullptr, *OverC = nullptr;

    TTestButton* Button(char Name) const { return Name == 'F' ? F : Name == 'B' ? B : Name == 'C' ? C : nullptr; }
    TTestCover* Cover(char Name) const { return Name == 'B' ? OverB : OverC; }
    void Take(TTake T, char Name, bool Use) const
    {
        switch (T) {
        case TTake::Disable:
            Button(Name)->SetEnabled(Use);
            break;
        case TTake::Hide:
            Button(Name)->SetVisible(Use);
            break;
        case TTake::Cover:
            Cover(Name)->SetVisible(!Use);
            break;
        }
    }
};

// The user's hands and eyes on the form: the memory screen or the X display.
class TFocusHands {
public:
    virtual ~TFocusHands() = default;
    virtual void PressSpace() = 0;
    virtual bool PumpUntil(const std::function<bool()>& Cond) = 0;
    // Long enough for a key to have arrived, had it gone anywhere.
    virtual void Wait() = 0;
    virtual void Settle() = 0;
};

void BuildForm(TFocusForm& W, TCustomForm* Form)
{
    W.Form = Form;
    const auto button = [&](const char* Name, int Top) {
        auto* b = new TTestButton(Form);
        b->SetName(Name);
        b->SetCaption(Name);
        b->SetBounds(20, Top, 75, 25);
        b->SetParent(Form);
        return b;
    };
    W.F = button("F", 10);
    W.B = button("B", 50);
    W.C = button("C", 90);
    const auto cover = [&](const char* Name, int Top) {
        auto* c = new TTestCover(Form);
        c->SetName(Name);
        c->SetVisible(false);
        c->SetBounds(10, Top, 95, 35);
        c->SetParent(Form);
        return c;
    };
    W.OverB = cover("OverB", 45);
    W.OverC = cover("OverC", 85);
    W.Pause = button("Pause", 50);
    W.Pause->SetVisible(false);
}

// Runs every case of the table with every way of taking a control's use.
void RunFocusTable(TFocusForm& W, TFocusHands& H)
{
    TCustomForm* form = W.Form;
    form->Show();
    form->SetFocus();
    ASSERT_TRUE(H.PumpUntil([&] { return GetActiveWindow() == form->Handle(); })) << "the form is not active";
    const auto clicks = [&] {
        std::string s;
        for (TTestButton* b : {W.F, W.B, W.C, W.Pause})
            s += static_cast<char>('0' + b->Clicks % 10);
        return s;
    };
    // Space, and which button it clicked ('-': none).
    const auto keyGoesTo = [&](char Expected) -> char {
        const std::string before = clicks();
        H.PressSpace();
        if (Expected == '-')
            H.Wait();
        else
            H.PumpUntil([&] { return clicks() != before; });
        H.Settle();
        const std::string after = clicks();
        const char names[] = {'F', 'B', 'C', 'P'};
        for (int i = 0; i < 4; ++i)
            if (after[i] != before[i])
                return names[i];
        return '-';
    };
    for (TTake take : {TTake::Disable, TTake::Hide, TTake::Cover})
        for (const TFocusCase& c : kCases) {
            SCOPED_TRACE(std::string(TakeName(take)) + ", " + c.Name);
            W.B->SetFocus();
            ASSERT_TRUE(H.PumpUntil([&] { return GetFocus() == W.B->Handle(); }));
            for (char n : c.Taken)
                W.Take(take, n, false);
            H.Settle();
            EXPECT_EQ(form->ActiveControl(), nullptr) << "the focus stays on a control the user cannot use";
            EXPECT_EQ(GetFocus(), form->Handle());
            for (char n : c.Given)
                W.Take(take, n, true);
            const char want = take == TTake::Cover ? c.Uncovered : c.Expected;
            TTestButton* expected = W.Button(want);
            if (expected)
                H.PumpUntil([&] { return GetFocus() == expected->Handle(); });
            else
                H.Settle();
            const TWinControl* active = form->ActiveControl();
            EXPECT_EQ(active ? active->Name() : std::string("the form"),
                      expected ? expected->Name() : std::string("the form"));
            EXPECT_EQ(keyGoesTo(want), want);
            for (char n : {'B', 'C'})
                W.Take(take, n, true);
            H.Settle();
        }
    const auto activeName = [&] {
        const TWinControl* active = form->ActiveControl();
        return active ? active->Name() : std::string("the form");
    };
    // What was owed is forgotten once the user works where these rules put
    // the focus: B's focus went to C (the only usable Tab stop then) and the
    // user pressed Space there; when C then loses its use as B gets its own
    // back, the focus goes by the rules (the form's first Tab stop, F), not
    // back to B, which the user has left behind.
    for (TTake take : {TTake::Disable, TTake::Hide}) {
        SCOPED_TRACE(std::string(TakeName(take)) + ", the user worked where the rules put the focus");
        W.B->SetFocus();
        ASSERT_TRUE(H.PumpUntil([&] { return GetFocus() == W.B->Handle(); }));
        for (char n : {'B', 'F', 'C'})
            W.Take(take, n, false);
        H.Settle();
        W.Take(take, 'C', true);
        EXPECT_TRUE(H.PumpUntil([&] { return GetFocus() == W.C->Handle(); }));
        EXPECT_EQ(keyGoesTo('C'), 'C');
        W.Take(take, 'F', true);
        H.Settle();
        W.Take(take, 'C', false);
        W.Take(take, 'B', true);
        H.PumpUntil([&] { return GetFocus() == W.F->Handle(); });
        EXPECT_EQ(activeName(), "F");
        EXPECT_EQ(keyGoesTo('F'), 'F');
        for (char n : {'F', 'B', 'C'})
            W.Take(take, n, true);
        H.Settle();
    }
    // The change that makes another control usable posts the focus's return,
    // and the form's window is made anew before it is handled (its border
    // style or icons changed, or the window re-created): the focus still
    // goes where these rules say once the change is done.
    const struct {
        const char* Name;
        std::function<void()> Remake;
    } remakes[] = {
        {"its border style changed",
         [&] { form->SetBorderStyle(form->BorderStyle() == bsSizeable ? bsSingle : bsSizeable); }},
        {"its border icons changed",
         [&] {
             TBorderIcons icons = form->BorderIcons();
             if (icons.Contains(biMaximize))
                 icons.Exclude(biMaximize);
             else
                 icons.Include(biMaximize);
             form->SetBorderIcons(icons);
         }},
        {"its window re-created", [&] { form->RecreateWnd(); }},
    };
    for (const auto& r : remakes) {
        SCOPED_TRACE(std::string("the window made anew: ") + r.Name);
        W.B->SetFocus();
        ASSERT_TRUE(H.PumpUntil([&] { return GetFocus() == W.B->Handle(); }));
        W.Take(TTake::Disable, 'B', false);
        W.Take(TTake::Disable, 'C', false);
        H.Settle();
        W.Take(TTake::Disable, 'C', true);
        r.Remake();
        H.PumpUntil([&] { return GetFocus() == W.F->Handle(); });
        EXPECT_EQ(activeName(), "F");
        EXPECT_EQ(keyGoesTo('F'), 'F');
        W.Take(TTake::Disable, 'B', true);
        H.Settle();
    }
    // A cover that takes the focus itself (a Tab stop) gives it back to the
    // control it lay over when it goes.
    {
        SCOPED_TRACE("covered by a Tab stop");
        W.B->SetFocus();
        ASSERT_TRUE(H.PumpUntil([&] { return GetFocus() == W.B->Handle(); }));
        W.Pause->SetVisible(true);
        EXPECT_TRUE(H.PumpUntil([&] { return GetFocus() == W.Pause->Handle(); }));
        W.Pause->SetVisible(false);
        EXPECT_TRUE(H.PumpUntil([&] { return GetFocus() == W.B->Handle(); }));
        EXPECT_EQ(keyGoesTo('B'), 'B');
    }
}

class GuiFocusReturnTest : public GuiTest, public TFocusHands {
protected:
    void PressSpace() override { HeadlessKeyPress(VK_SPACE); }
    bool PumpUntil(const std::function<bool()>& Cond) override
    {
        for (int i = 0; i < 20 && !Cond(); ++i)
            Pump();
        return Cond();
    }
    void Settle() override { Pump(); }
    void Wait() override { Pump(); }
};

class FocusReturnX11 : public GuiX11Test, public TFocusHands {
protected:
    void SetUp() override
    {
        GuiX11Test::SetUp();
        if (IsSkipped())
            return;
        if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool";
        X11.Peer().ParkPointer();
    }
    // A real key goes where the X keyboard focus is: it is pressed once the
    // active window has the focus (a window made anew has it only once the
    // window manager, when one runs, has taken the new window on; the wait
    // only guards against a hang).
    void PressSpace() override
    {
        const HWND active = GetActiveWindow();
        EXPECT_TRUE(X11.PumpUntil([&] { return X11.Peer().Focus() == X11.Backend().XWindowOf(active); }, 20000))
            << "the active window does not have the X keyboard focus";
        (void)std::system("xdotool key space");
    }
    bool PumpUntil(const std::function<bool()>& Cond) override { return X11.PumpUntil(Cond, 2000); }
    void Settle() override { X11.Settle(30); }
    void Wait() override { X11.Settle(400); }
};

}  // namespace

TEST_F(GuiFocusReturnTest, TheFocusGoesBackToTheControlItWasTakenFrom)
{
    TFocusForm w;
    BuildForm(w, NewForm(100, 100, 200, 160, "FocusForm"));
    RunFocusTable(w, *this);
}

TEST_F(FocusReturnX11, TheFocusGoesBackToTheControlItWasTakenFrom)
{
    TFocusForm w;
    BuildForm(w, NewForm(900, 600, 200, 160, "FocusFormX11"));
    RunFocusTable(w, *this);
}

namespace {

// The application minimised as a whole (its forms hidden, its own window
// minimised in their place) comes back with its main form active and the
// keyboard on the control that had it: restored by the program, and, under
// a window manager, chosen in a task bar (the manager shows the
// application's window again) or after the manager minimised the main form
// itself.
TEST_F(FocusReturnX11, TheApplicationShownAgainHasTheKeyboard)
{
    TFocusForm w;
    BuildForm(w, NewForm(900, 600, 200, 160, "RestoreFormX11"));
    TCustomForm* form = w.Form;
    Application->SetMainForm(form);
    const bool managed = X11.Peer().WindowManagerRuns();
    TX11Backend& backend = X11.Backend();
    const auto xid = [&](HWND h) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(backend.XWindowOf(h)));
        return std::string(id);
    };
    const struct {
        const char* Name;
        bool MinimisedByTheManager, ShownByTheManager;  // else by the program
    } cases[] = {{"the program both ways", false, false},
                 {"minimised by the program, shown again from a task bar", false, true},
                 {"a task bar both ways", true, true}};
    form->Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if ((c.MinimisedByTheManager || c.ShownByTheManager) && !managed)
            continue;
        form->SetFocus();
        w.B->SetFocus();
        // A window manager may still be focusing another window: asked
        // again until it stays (the wait only guards against a hang).
        ASSERT_TRUE(X11.PumpUntil(
            [&] {
                if (X11.Peer().Focus() != backend.XWindowOf(form->Handle()))
                    X11.Peer().SetFocus(backend.XWindowOf(form->Handle()));
                return X11.Peer().Focus() == backend.XWindowOf(form->Handle()) &&
                       GetActiveWindow() == form->Handle() && GetFocus() == w.B->Handle();
            },
            20000));
        if (c.MinimisedByTheManager)
            ASSERT_EQ(std::system(("xdotool windowminimize " + xid(form->Handle())).c_str()), 0);
        else
            Application->Minimize();
        ASSERT_TRUE(X11.PumpUntil([&] { return !IsWindowVisible(form->Handle()) && IsIconic(Application->Handle()); },
                                  20000))
            << "the application is not minimised";
        // and so it is on the screen: its window minimised in the manager,
        // not left shown beside the task bar
        if (managed && !c.MinimisedByTheManager)
            EXPECT_TRUE(X11.PumpUntil([&] { return !X11.Peer().Viewable(backend.XWindowOf(Application->Handle())); },
                                      20000))
                << "the application's window is still shown";
        if (c.ShownByTheManager)
            ASSERT_EQ(std::system(("wmctrl -i -a " + xid(Application->Handle())).c_str()), 0);
        else
            Application->Restore();
        EXPECT_TRUE(X11.PumpUntil(
            [&] {
                return IsWindowVisible(form->Handle()) && GetActiveWindow() == form->Handle() &&
                       X11.Peer().Focus() == backend.XWindowOf(form->Handle());
            },
            20000))
            << "shown " << IsWindowVisible(form->Handle()) << ", active " << (GetActiveWindow() == form->Handle())
            << ", X focus " << (X11.Peer().Focus() == backend.XWindowOf(form->Handle()));
        const int before = w.B->Clicks;
        PressSpace();
        EXPECT_TRUE(X11.PumpUntil([&] { return w.B->Clicks != before; }, 20000)) << "the key went elsewhere";
    }
    Application->SetMainForm(nullptr);
}

}  // namespace
