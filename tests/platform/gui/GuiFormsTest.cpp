// Forms and the application loop: message order when showing, activation by
// clicks, focus moves, dialog keys, modal loops and deferred release.
#include "GuiTestCommon.h"

#include "platform/gui/ExtCtrls.h"

namespace {

// One sink can serve several controls. Enter, Exit and Click log the name of the sender, while
// Show and Activate log the sink's own Name. Log must be set before the first event arrives, since
// the handlers use it unchecked.
struct TEvents : TObject {
    TMessageLog* Log = nullptr;
    std::string Name;
    void Show(TObject*) { Log->Add(Name + ".OnShow"); }
    void Activate(TObject*) { Log->Add(Name + ".OnActivate"); }
    // The cast is unchecked, so these three handlers may only be bound to events whose sender is a
    // TComponent.
    void Enter(TObject* s) { Log->Add(static_cast<TComponent*>(s)->Name() + ".OnEnter"); }
    void Exit(TObject* s) { Log->Add(static_cast<TComponent*>(s)->Name() + ".OnExit"); }
    void Click(TObject* s) { Log->Add(static_cast<TComponent*>(s)->Name() + ".OnClick"); }
};

class GuiFormsTest : public GuiTest {};

TEST_F(GuiFormsTest, ShowingAFormRunsOnShowThenShowsActivatesAndFocusesItsActiveControl)
{
    TMessageLog log;
    TEvents ev;
    ev.Log = &log;
    ev.Name = "F";
    TCustomForm* f = NewForm(100, 100, 300, 200, "F");
    auto* b = new TTestButton(f);
    b->SetName("B");
    b->SetParent(f);
    // Chosen while the form is still hidden, so that the showing itself has to carry the focus to
    // B.
    f->SetActiveControl(b);
    f->OnShow = MakeEvent(&ev, &TEvents::Show);
    f->OnActivate = MakeEvent(&ev, &TEvents::Activate);
    b->OnEnter = MakeEvent(&ev, &TEvents::Enter);
    // The window is made ahead of the hooks and of Show, so that the recorded messages begin with
    // the showing and not with the window's creation.
    f->HandleNeeded();
    log.Hook(f, "F");
    log.Hook(b, "B");
    log.Watch = {WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, CM_ENTER};
    f->Show();
    Pump();
    // OnShow comes while the window is still hidden, activation follows once it shows, and the
    // focus moves last. For the control, CM_ENTER precedes OnEnter. The 1 in ACTIVATE(1) is the
    // activation state, where 0 would mean deactivation.
    EXPECT_EQ(log.Joined(), "F.OnShow F.SHOWWINDOW F.ACTIVATE(1) F.OnActivate B.SETFOCUS B.CM_ENTER B.OnEnter");
    EXPECT_TRUE(f->Active());
    EXPECT_EQ(Screen->ActiveCustomForm(), f);
    EXPECT_EQ(Screen->ActiveControl(), b);
    EXPECT_EQ(GetFocus(), b->Handle());
}

// A program run whose main window closed ends the application; a main window
// made after that one is gone begins a new run whose loops are not ended.
TEST_F(GuiFormsTest, ANewMainWindowBeginsANewRunAfterTheLastMainWindowClosed)
{
    // A main form left behind would make the rest meaningless: the first CreateForm below could
    // then not become the main form.
    ASSERT_EQ(Application->MainForm(), nullptr);
    TForm* first = nullptr;
    Application->CreateForm(first);
    ASSERT_EQ(Application->MainForm(), first);
    first->Show();
    Pump();
    first->Close();
    // Checked without pumping first: closing the main form has to set Terminated before Close
    // returns.
    EXPECT_TRUE(Application->Terminated());
    first->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
    TForm* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), second);
    EXPECT_FALSE(Application->Terminated());
    MSG quit;
    // A WM_QUIT left in the queue would end the second run's loop at its first message.
    // PM_NOREMOVE only looks, so the check itself does not alter the queue.
    EXPECT_FALSE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // A window made while a main window lives changes nothing.
    TForm* other = nullptr;
    Application->CreateForm(other);
    EXPECT_EQ(Application->MainForm(), second);
    other->Free();
    second->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(GuiFormsTest, ClickOnAnInactiveFormDeactivatesTheOtherFirstAndReachesTheControl)
{
    TMessageLog log;
    TCustomForm* a = NewForm(50, 50, 200, 150, "A");
    TCustomForm* b = NewForm(400, 50, 200, 150, "B");
    auto* btn = new TTestButton(a);
    btn->SetName("Btn");
    btn->SetParent(a);
    btn->SetBounds(10, 10, 80, 30);
    a->Show();
    // Shown last, so B is the active form and stands first in the Screen's list. The click on A
    // below therefore has to change both.
    b->Show();
    Pump();
    ASSERT_EQ(Screen->ActiveCustomForm(), b);
    EXPECT_EQ(Screen->CustomForms(0), b);
    log.Hook(a, "A");
    log.Hook(b, "B");
    log.Hook(btn, "Btn");
    // Set after both forms are shown and pumped, so the log holds what the click causes and not
    // the earlier activations.
    log.Watch = {WM_ACTIVATE, WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETFOCUS, WM_KILLFOCUS};
    // The point lies 5 pixels inside the button and is turned into screen coordinates for the
    // click, so the test does not depend on the width of the form's border or caption.
    TPoint p = btn->ClientToScreen(TPoint(5, 5));
    HeadlessClick(p.x, p.y);
    Pump();
    int mouseActivate = log.Find("Btn.MOUSEACTIVATE");
    int bOff = log.Find("B.ACTIVATE(0)");
    int aOn = log.Find("A.ACTIVATE(1)");
    int down = log.Find("Btn.LBUTTONDOWN");
    // Presence is asserted before order. A missing entry gives a negative index, and -1 would pass
    // the first "less than" check below without the message having come.
    ASSERT_GE(mouseActivate, 0) << log.Joined();
    ASSERT_GE(bOff, 0) << log.Joined();
    ASSERT_GE(aOn, 0) << log.Joined();
    ASSERT_GE(down, 0) << log.Joined();
    // The order wanted is: the button is asked about activation, B goes inactive, A becomes
    // active, and then the button gets the press. Had the press come before the activation, the
    // control would act in a form that is not yet active.
    EXPECT_LT(mouseActivate, bOff);
    EXPECT_LT(bOff, aOn);
    EXPECT_LT(aOn, down);
    EXPECT_EQ(btn->Clicks, 1);
    EXPECT_EQ(Screen->ActiveCustomForm(), a);
    EXPECT_EQ(Screen->CustomForms(0), a);
    EXPECT_EQ(Screen->CustomForms(1), b);
}

// Tab order, focus events and the dialog keys in one form.
class GuiDialogKeysTest : public GuiTest {
protected:
    // Lays out four buttons 80 wide at x = 10, 100, 190 and 280, and shows the form with B1
    // focused. The base SetUp runs first, since NewForm belongs to the base fixture.
    void SetUp() override
    {
        GuiTest::SetUp();
        Form = NewForm(100, 100, 400, 200, "Dlg");
        for (int i = 0; i < 4; ++i) {
            auto* b = new TTestButton(Form);
            b->SetName("B" + std::to_string(i));
            b->SetParent(Form);
            b->SetBounds(10 + 90 * i, 10, 80, 30);
            b->OnEnter = MakeEvent(&Ev, &TEvents::Enter);
            b->OnExit = MakeEvent(&Ev, &TEvents::Exit);
            Buttons.push_back(b);
        }
        // Has to precede Form->Show(): showing focuses B1, which fires OnEnter and so writes
        // through Ev.Log.
        Ev.Log = &Log;
        // Leaves B0, B1 and B3 as the tab order, with B2 reachable by other means than Tab.
        Buttons[2]->SetTabStop(false);
        Ok = Buttons[0];
        Ok->Default = true;
        CancelB = Buttons[3];
        CancelB->Cancel = true;
        // B1 is neither the default nor the cancel button, so a click counted on B0 or B3 must
        // have come through the dialog keys and not from the focused button.
        Form->SetActiveControl(Buttons[1]);
        Form->Show();
        Pump();
        // Showing the form has already logged the entry into B1. Clearing lets the tests compare
        // against what they cause themselves.
        Log.Lines.clear();
    }
    // A dialog with its window whose default button closes it with mrOk.
    TCustomForm* NewOkDialog()
    {
        TCustomForm* dlg = NewForm(200, 200, 200, 100);
        auto* ok = new TTestButton(dlg);
        ok->SetParent(dlg);
        ok->Default = true;
        ok->ModalResult = mrOk;
        dlg->SetActiveControl(ok);
        // Callers read the dialog's owner window before ShowModal to compare it afterwards, so the
        // window has to exist when this returns.
        dlg->HandleNeeded();
        return dlg;
    }
    TCustomForm* Form = nullptr;
    // Indexed in creation order, which is also the tab order: 0 is the default button, 2 has no
    // tab stop, 3 is the cancel button. The form is their owner, so these are plain pointers.
    std::vector<TTestButton*> Buttons;
    TTestButton* Ok = nullptr;
    TTestButton* CancelB = nullptr;
    TMessageLog Log;
    TEvents Ev;
};

TEST_F(GuiDialogKeysTest, TabMovesFocusInTabOrderSkippingControlsWithoutTabStop)
{
    struct TCase {
        std::vector<WORD> Keys;
        bool Shift;
        int Expected;
    } cases[] = {
        {{VK_TAB}, false, 3},         // B2 has no tab stop
        {{VK_TAB, VK_TAB}, false, 0}, // wraps around
        {{VK_TAB}, true, 0},          // Shift+Tab goes back
    };
    for (const TCase& c : cases) {
        // Every case starts again from B1, so no case depends on where the one before left the
        // focus.
        Form->SetActiveControl(Buttons[1]);
        Pump();
        // Shift is held down around the Tab presses and let go again afterwards. Left down, it
        // would turn the Tabs of a later case into backward moves.
        if (c.Shift)
            HeadlessKeyDown(VK_SHIFT);
        for (WORD k : c.Keys)
            HeadlessKeyPress(k);
        if (c.Shift)
            HeadlessKeyUp(VK_SHIFT);
        Pump();
        // The form's own record and the system focus are checked apart, because one could move
        // without the other.
        EXPECT_EQ(Form->ActiveControl(), Buttons[static_cast<size_t>(c.Expected)]) << c.Expected;
        EXPECT_EQ(GetFocus(), Buttons[static_cast<size_t>(c.Expected)]->Handle());
    }
}

TEST_F(GuiDialogKeysTest, FocusMoveSendsExitBeforeEnter)
{
    HeadlessKeyPress(VK_TAB);
    Pump();
    // B2 is passed over without any event: neither an enter nor an exit is logged for it.
    EXPECT_EQ(Log.Joined(), "B1.OnExit B3.OnEnter");
}

TEST_F(GuiDialogKeysTest, EnterClicksTheDefaultButtonAndEscapeTheCancelButton)
{
    struct TCase {
        WORD Key;
        int Focused;
        // Clicks expected on B0, on B3 and on the focused button. With B1 focused, Enter gives 0,
        // 0, 1 because B1 takes the key, and Escape gives 0, 1, 0.
        int OkClicks, CancelClicks, FocusedClicks;
    } cases[] = {
        {VK_RETURN, 1, 0, 0, 1},  // a focused button takes Enter itself
        {VK_ESCAPE, 1, 0, 1, 0},
    };
    for (const TCase& c : cases) {
        for (auto* b : Buttons)
            b->Clicks = 0;
        Form->SetActiveControl(Buttons[static_cast<size_t>(c.Focused)]);
        Pump();
        HeadlessKeyPress(c.Key);
        Pump();
        EXPECT_EQ(Ok->Clicks, c.OkClicks) << c.Key;
        EXPECT_EQ(CancelB->Clicks, c.CancelClicks) << c.Key;
        // When the focused button is B0 or B3 its clicks are already covered by the two checks
        // above, so the third count applies to the other buttons.
        if (c.Focused != 0 && c.Focused != 3) {
            EXPECT_EQ(Buttons[static_cast<size_t>(c.Focused)]->Clicks, c.FocusedClicks) << c.Key;
        }
    }
}

// A control that is not a button: Enter goes to the form as a dialog key.
class TPlainBox : public TCustomControl {
public:
    explicit TPlainBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    // The answer given to WM_GETDLGCODE. It lets a test decide whether the box claims keys for
    // itself.
    LRESULT DlgCode = 0;
    std::vector<WORD> Keys;
    void WndProc(TMessage& Message) override
    {
        // Answered here without calling the base class, so the test's value goes back unchanged.
        if (Message.Msg == WM_GETDLGCODE) {
            Message.Result = DlgCode;
            return;
        }
        // Records the key presses that really arrive and still passes them on. A key the form
        // handled as a dialog key leaves this list empty.
        if (Message.Msg == WM_KEYDOWN)
            Keys.push_back(static_cast<WORD>(Message.WParam));
        TCustomControl::WndProc(Message);
    }
};

TEST_F(GuiDialogKeysTest, EnterReachesTheDefaultButtonUnlessTheFocusedControlWantsIt)
{
    auto* box = new TPlainBox(Form);
    box->SetParent(Form);
    box->SetBounds(10, 60, 100, 30);
    struct TCase {
        LRESULT DlgCode;
        int OkClicks;
        // With code 0 the Enter clicks the default button once and the box sees no key. With
        // DLGC_WANTALLKEYS the box gets the one key and the default button stays unclicked.
        size_t BoxKeys;
    } cases[] = {{0, 1, 0}, {DLGC_WANTALLKEYS, 0, 1}};
    for (const TCase& c : cases) {
        box->DlgCode = c.DlgCode;
        box->Keys.clear();
        Ok->Clicks = 0;
        Form->SetActiveControl(box);
        Pump();
        HeadlessKeyPress(VK_RETURN);
        Pump();
        EXPECT_EQ(Ok->Clicks, c.OkClicks);
        EXPECT_EQ(box->Keys.size(), c.BoxKeys);
    }
}

TEST_F(GuiDialogKeysTest, OnMessageSeesKeysFirstAndCanSwallowThem)
{
    struct TSink : TObject {
        std::vector<UINT> Seen;
        bool Swallow = false;
        void OnMessage(MSG& m, bool& handled)
        {
            // Other messages leave handled untouched. Swallowing those as well would stop painting
            // and the rest of the form's work, not just the keys.
            if (m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_KEYUP) {
                Seen.push_back(m.message);
                handled = Swallow;
            }
        }
    } sink;
    Application->OnMessage = MakeEvent(&sink, &TSink::OnMessage);
    sink.Swallow = true;
    HeadlessKeyPress(VK_ESCAPE);
    Pump();
    // One press gives at least a key down and a key up. The count is a lower bound because a
    // WM_CHAR may come between them.
    EXPECT_GE(sink.Seen.size(), 2u);
    // A swallowed key must not go on to the dialog keys, so Escape does not reach the cancel
    // button. The second press, let through, clicks it once.
    EXPECT_EQ(CancelB->Clicks, 0);
    sink.Swallow = false;
    HeadlessKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(CancelB->Clicks, 1);
}

TEST_F(GuiDialogKeysTest, ShowModalReturnsTheModalResultOfTheButtonAndReEnablesOtherForms)
{
    TCustomForm* dlg = NewForm(200, 200, 200, 100, "Modal");
    auto* ok = new TTestButton(dlg);
    ok->SetParent(dlg);
    ok->Default = true;
    ok->ModalResult = mrOk;
    dlg->SetActiveControl(ok);
    // The key waits in the queue; the modal loop handles it.
    HeadlessKeyPress(VK_RETURN);
    TModalResult r = dlg->ShowModal();
    EXPECT_EQ(r, mrOk);
    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    // A form that is already visible cannot be shown modally, so the second call must raise
    // instead of starting a loop.
    EXPECT_THROW(
        {
            dlg->Show();
            dlg->ShowModal();
        },
        EInvalidOperation);
}

// A handler that raises while a modal form shows ends the showing: the
// caller hears the fault, and the form is hidden, back with its first owner,
// and the other forms usable again, as after a normal end.
TEST_F(GuiDialogKeysTest, AModalFormWhoseHandlerRaisesIsHiddenAndGivenBack)
{
    // Each handler raises the same exception type at another stage of a modal showing: on show,
    // when asked whether it may close, and while closing. A case binds just one of them.
    struct TRaiser : TObject {
        void Show(TObject*) { throw EInvalidOperation("refused on show"); }
        void CloseQuery(TObject*, bool&) { throw EInvalidOperation("refused on close query"); }
        void Close(TObject*, TCloseAction&) { throw EInvalidOperation("refused on close"); }
    } raiser;
    const struct {
        const char* Name;
        bool Show, CloseQuery, Close;
    } cases[] = {
        {"its show handler", true, false, false},
        {"its close query", false, true, false},
        {"its close handler", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomForm* dlg = NewOkDialog();
        // Taken before ShowModal, because the showing gives the dialog another owner and the test
        // wants the first one back.
        const HWND first = GetWindow(dlg->Handle(), GW_OWNER);
        if (c.Show)
            dlg->OnShow = MakeEvent(&raiser, &TRaiser::Show);
        if (c.CloseQuery)
            dlg->OnCloseQuery = MakeEvent(&raiser, &TRaiser::CloseQuery);
        if (c.Close)
            dlg->OnClose = MakeEvent(&raiser, &TRaiser::Close);
        // Makes Form the active window beforehand, so that the check after the exception can tell
        // whether activation went back to it.
        SetActiveWindow(Form->Handle());
        Pump();
        // Queued beforehand because ShowModal does not return while its loop runs. In the two
        // closing cases this Enter clicks the default button, which begins the close and so
        // reaches the raising handler.
        HeadlessKeyPress(VK_RETURN);
        EXPECT_THROW(dlg->ShowModal(), EInvalidOperation);
        EXPECT_FALSE(IsWindowVisible(dlg->Handle()));
        EXPECT_FALSE(dlg->Visible());
        EXPECT_EQ(GetWindow(dlg->Handle(), GW_OWNER), first);
        EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
        EXPECT_EQ(GetActiveWindow(), Form->Handle());
        // Empties the queue before the next dialog. When the show handler raises, the Enter may
        // not have been taken by a modal loop, and it must not spill over into the next case.
        Pump();
    }
}

// A modal form belongs, while it shows, to the shown window it concerns:
// its PopupParent, else the active window; a window it leaves usable stays
// enabled. Hidden again it goes back to its first owner.
TEST_F(GuiDialogKeysTest, AModalFormIsOwnedByTheWindowItConcernsWhileItShows)
{
    TCustomForm* second = NewForm(300, 300, 200, 100, "Second");
    second->Show();
    // Has a form object but is never shown, so that as a popup parent it has to be passed over.
    TCustomForm* hidden = NewForm(50, 50, 100, 100, "Hidden");
    // Takes its readings from inside OnShow, because the owner and the disabled windows last only
    // as long as the showing. Once ShowModal has returned, both are put back and nothing could be
    // seen.
    struct TSeen : TObject {
        TCustomForm* Dialog = nullptr;
        HWND Owner = nullptr;
        bool FormEnabled = true, SecondEnabled = true;
        TCustomForm *Form = nullptr, *Second = nullptr;
        void Shown(TObject*)
        {
            Owner = GetWindow(Dialog->Handle(), GW_OWNER);
            FormEnabled = IsWindowEnabled(Form->Handle());
            SecondEnabled = IsWindowEnabled(Second->Handle());
        }
    } seen;
    const struct {
        const char* Name;
        // Owner is the expected result of the other three. In the last case second is both popup
        // parent and active, and Form stays usable: the dialog belongs to second, Form remains
        // enabled and second is disabled.
        TCustomForm *PopupParent, *Active, *StaysUsable, *Owner;
    } cases[] = {
        {"the active window", nullptr, Form, nullptr, Form},
        {"another active window", nullptr, second, nullptr, second},
        {"its popup parent before the active window", second, Form, nullptr, second},
        {"a hidden popup parent: the active window", hidden, Form, nullptr, Form},
        {"a window left usable", second, second, Form, second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomForm* dlg = NewOkDialog();
        const HWND first = GetWindow(dlg->Handle(), GW_OWNER);
        dlg->SetPopupParent(c.PopupParent);
        dlg->SetStaysUsable(c.StaysUsable);
        // Reset to values that fail the checks below, so a case in which OnShow did not run cannot
        // pass on the readings of the case before.
        seen.Owner = nullptr;
        seen.FormEnabled = seen.SecondEnabled = true;
        seen.Dialog = dlg, seen.Form = Form, seen.Second = second;
        dlg->OnShow = MakeEvent(&seen, &TSeen::Shown);
        SetActiveWindow(c.Active->Handle());
        Pump();
        HeadlessKeyPress(VK_RETURN);
        EXPECT_EQ(dlg->ShowModal(), mrOk);
        EXPECT_EQ(seen.Owner, c.Owner->Handle());
        EXPECT_EQ(seen.FormEnabled, c.StaysUsable == Form);
        // No case leaves second usable, so this expects it disabled throughout, also when it owns
        // the dialog.
        EXPECT_EQ(seen.SecondEnabled, c.StaysUsable == second);
        EXPECT_EQ(GetWindow(dlg->Handle(), GW_OWNER), first);
        EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
        EXPECT_TRUE(IsWindowEnabled(second->Handle()));
    }
}

TEST_F(GuiFormsTest, ReleaseFreesTheFormOnlyAfterTheCurrentMessage)
{
    struct TWatch : TObject {
        bool Destroyed = false;
        TCustomForm* Form = nullptr;
        void OnDestroy(TObject*) { Destroyed = true; }
        void OnClick(TObject*)
        {
            // Asks for the form's end from within a click of its own button. Freeing at once would
            // destroy the button and the form while their code is still on the call stack.
            Form->Release();
            // Still whole while its handler runs.
            EXPECT_FALSE(Destroyed);
            Form->SetCaption("still here");
        }
    } w;
    TCustomForm* f = NewForm(10, 10, 200, 100);
    w.Form = f;
    f->OnDestroy = MakeEvent(&w, &TWatch::OnDestroy);
    auto* b = new TTestButton(f);
    b->SetParent(f);
    b->OnClick = MakeEvent(&w, &TWatch::OnClick);
    f->Show();
    Pump();
    TPoint p = b->ClientToScreen(TPoint(3, 3));
    HeadlessClick(p.x, p.y);
    Pump();
    EXPECT_TRUE(w.Destroyed);
    // The freed form must also have left the Screen's list, or later walks over the forms would
    // meet a dead pointer.
    EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(GuiFormsTest, AReleaseDuringANestedLoopOfItsOwnHandlerWaitsForThatHandler)
{
    struct TWatch : TObject {
        bool Destroyed = false;
        bool AliveAfterLoop = false;
        TCustomForm* Form = nullptr;
        void OnDestroy(TObject*) { Destroyed = true; }
        void OnClick(TObject*)
        {
            // A handler that pumps messages, as a fade or a drag does.
            Form->Release();
            // Runs a message loop inside the handler. The pending release must not be carried out
            // here, because the handler goes on to use Form after the loop.
            HeadlessProcessMessages();
            // Noted inside the handler and checked later. It starts out false, so the test also
            // fails if the click did not arrive.
            AliveAfterLoop = !Destroyed;
            Form->SetCaption("still used");
        }
    } w;
    TCustomForm* f = NewForm(10, 10, 200, 100);
    w.Form = f;
    f->OnDestroy = MakeEvent(&w, &TWatch::OnDestroy);
    auto* b = new TTestButton(f);
    b->SetParent(f);
    b->OnClick = MakeEvent(&w, &TWatch::OnClick);
    f->Show();
    Pump();
    TPoint p = b->ClientToScreen(TPoint(3, 3));
    HeadlessClick(p.x, p.y);
    Pump();
    EXPECT_TRUE(w.AliveAfterLoop);
    EXPECT_TRUE(w.Destroyed);
    EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(GuiFormsTest, DeferFreeWaitsForTheMessageLoop)
{
    struct TFlag : TComponent {
        using TComponent::TComponent;
        bool* Gone = nullptr;
        // Writes through Gone without a check, so Gone has to be set before the object can be
        // destroyed.
        ~TFlag() override { *Gone = true; }
    };
    bool gone = false;
    // Made without an owner, so that nothing but the deferred free can end it.
    auto* obj = new TFlag(nullptr);
    obj->Gone = &gone;
    Application->DeferFree(obj);
    EXPECT_FALSE(gone);
    // WM_NULL has no effect of its own. It gives the loop a message to work through, after which
    // the objects waiting to be freed are released.
    PostMessage(Application->Handle(), WM_NULL, 0, 0);
    Pump();
    EXPECT_TRUE(gone);
}

TEST_F(GuiFormsTest, CloseAsksOnCloseQueryAndHonoursTheCloseAction)
{
    struct TCloser : TObject {
        bool Allow = true;
        TCloseAction Action = caHide;
        void Query(TObject*, bool& can) { can = Allow; }
        // Replaces whatever action the form proposes with that of the current case.
        void Close(TObject*, TCloseAction& a) { a = Action; }
    } c;
    struct TCase {
        bool Allow;
        TCloseAction Action;
        // Visibility after Close. A refused query keeps the form shown although the action would
        // hide it; with consent, caNone keeps it, caHide hides it, and caMinimize minimizes it
        // while it still counts as visible.
        bool Visible;
    } cases[] = {{false, caHide, true}, {true, caNone, true}, {true, caHide, false}, {true, caMinimize, true}};
    for (const TCase& k : cases) {
        TCustomForm* f = NewForm(10, 10, 200, 100);
        f->OnCloseQuery = MakeEvent(&c, &TCloser::Query);
        f->OnClose = MakeEvent(&c, &TCloser::Close);
        c.Allow = k.Allow;
        c.Action = k.Action;
        f->Show();
        Pump();
        f->Close();
        Pump();
        EXPECT_EQ(f->Visible(), k.Visible) << k.Action;
        if (k.Action == caMinimize) {
            EXPECT_EQ(f->WindowState(), wsMinimized);
        }
        f->Free();
    }
}

TEST_F(GuiFormsTest, FormStylesGiveThePlatformWindowStyles)
{
    struct TCase {
        TFormBorderStyle Border;
        // Has lists bits that must be set together, HasNot bits of which none may be set, and
        // ExHas required extended bits, where 0 demands nothing.
        DWORD Has, HasNot, ExHas;
    } cases[] = {
        {bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_CHILD, 0},
        {bsDialog, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX, WS_EX_DLGMODALFRAME},
        {bsNone, WS_POPUP, WS_CAPTION, 0},
        {bsToolWindow, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
    };
    for (const TCase& c : cases) {
        TCustomForm* f = NewForm(10, 10, 200, 100);
        f->SetBorderStyle(c.Border);
        auto style = static_cast<DWORD>(GetWindowLong(f->Handle(), GWL_STYLE));
        auto ex = static_cast<DWORD>(GetWindowLong(f->Handle(), GWL_EXSTYLE));
        EXPECT_EQ(style & c.Has, c.Has) << c.Border;
        EXPECT_EQ(style & c.HasNot, 0u) << c.Border;
        EXPECT_EQ(ex & c.ExHas, c.ExHas) << c.Border;
        // Holds for all four border styles: a form that is not the main form belongs to the
        // application's window.
        EXPECT_EQ(GetWindow(f->Handle(), GW_OWNER), Application->Handle());
        f->Free();
    }
}

TEST_F(GuiFormsTest, ApplicationWindowIsMinimizedWithItsFormsAndRestored)
{
    struct TSpy : TObject {
        std::vector<WPARAM> Sizes;
        int Restores = 0;
        WNDPROC Old = nullptr;
        void OnRestore(TObject*) { ++Restores; }
    } spy;
    // The window procedure below must be a plain function pointer, so its lambda cannot capture
    // spy and has to reach it through a static.
    static TSpy* gSpy = nullptr;
    gSpy = &spy;
    TCustomForm* f = NewForm(10, 10, 200, 100);
    Application->SetMainForm(f);
    f->Show();
    Pump();
    HWND app = Application->Handle();
    // Saved before the new procedure goes in, because that one forwards through Old from its first
    // message on.
    spy.Old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(app, GWL_WNDPROC));
    // The application's window can be subclassed like any other.
    SetWindowLongPtr(app, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Notes the kind of size change and then forwards the message like any other, so the
        // application's window keeps its normal behaviour.
        if (m == WM_SIZE)
            gSpy->Sizes.push_back(w);
        return CallWindowProc(gSpy->Old, h, m, w, l);
    }));
    Application->OnRestore = MakeEvent(&spy, &TSpy::OnRestore);
    Application->Minimize();
    Pump();
    // The form is hidden along with the application rather than left on the screen, and Restore
    // has to show it again.
    EXPECT_FALSE(IsWindowVisible(f->Handle()));
    // Asserted first because back() on an empty vector is undefined.
    ASSERT_FALSE(spy.Sizes.empty());
    EXPECT_EQ(spy.Sizes.back(), SIZE_MINIMIZED);
    Application->Restore();
    Pump();
    EXPECT_TRUE(IsWindowVisible(f->Handle()));
    EXPECT_EQ(spy.Restores, 1);
    // Application goes on existing after this test, while spy is a local. The old procedure and
    // the empty handler have to be put back before spy ends.
    SetWindowLongPtr(app, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(spy.Old));
    Application->OnRestore = nullptr;
    Application->SetMainForm(nullptr);
    EXPECT_EQ(Application->TaskbarCreatedMessage(), RegisterWindowMessage("TaskbarCreated"));
}

}  // namespace

namespace {

TEST_F(GuiFormsTest, KeyPreviewLetsTheFormSeeKeysBeforeTheControl)
{
    struct TKeys : TObject {
        std::vector<std::string> Seen;
        bool Eat = false;
        void FormKey(TObject*, WORD& key, TShiftState)
        {
            Seen.push_back("form");
            // A key set to 0 counts as used up and goes no further, so the control's handler is
            // not called.
            if (Eat)
                key = 0;
        }
        void CtlKey(TObject*, WORD&, TShiftState) { Seen.push_back("control"); }
    } keys;
    TCustomForm* f = NewForm(100, 100, 200, 100);
    auto* b = new TTestButton(f);
    b->SetParent(f);
    b->OnKeyDown = MakeEvent(&keys, &TKeys::CtlKey);
    f->OnKeyDown = MakeEvent(&keys, &TKeys::FormKey);
    f->SetActiveControl(b);
    f->Show();
    Pump();
    struct TCase {
        bool Preview, Eat;
        // Without preview the form is passed by. With it the form comes first and the control
        // second, unless the form eats the key.
        std::vector<std::string> Expected;
    } cases[] = {
        {false, false, {"control"}},
        {true, false, {"form", "control"}},
        {true, true, {"form"}},
    };
    for (const TCase& c : cases) {
        keys.Seen.clear();
        keys.Eat = c.Eat;
        f->SetKeyPreview(c.Preview);
        HeadlessKeyPress('Q');
        Pump();
        EXPECT_EQ(keys.Seen, c.Expected);
    }
}

TEST_F(GuiFormsTest, PositionPlacesTheFormWhenFirstShown)
{
    TRect wa = Screen->WorkAreaRect();
    struct TCase {
        TPosition Position;
        // The main form case is expected on the work area too, as this test sets no main form to
        // centre on.
        bool Centred;
    } cases[] = {{poDesigned, false}, {poScreenCenter, true}, {poDesktopCenter, true}, {poMainFormCenter, true}};
    for (const TCase& c : cases) {
        TCustomForm* f = NewForm(7, 9, 200, 100);
        // Set before the first Show, since that is when the position is applied.
        f->SetPosition(c.Position);
        f->Show();
        Pump();
        if (c.Centred) {
            // Half of the space left over, added to the area's edge: a work area 1000 wide
            // starting at 0 would put the 200 wide form at 400. The 200 and 100 are the size given
            // to NewForm.
            EXPECT_EQ(f->Left(), wa.left + (wa.right - wa.left - 200) / 2) << c.Position;
            EXPECT_EQ(f->Top(), wa.top + (wa.bottom - wa.top - 100) / 2) << c.Position;
        } else {
            EXPECT_EQ(f->BoundsRect(), TRect(7, 9, 207, 109));
        }
        f->Free();
    }
}

TEST_F(GuiFormsTest, WindowStateFollowsTheWindow)
{
    TCustomForm* f = NewForm(10, 10, 200, 100);
    f->SetWindowState(wsMaximized);
    f->Show();
    Pump();
    EXPECT_EQ(f->WindowState(), wsMaximized);
    EXPECT_TRUE(IsZoomed(f->Handle()));
    f->SetWindowState(wsNormal);
    Pump();
    EXPECT_EQ(f->WindowState(), wsNormal);
    // The width from before maximizing has to come back, so the maximized size must not overwrite
    // it.
    EXPECT_EQ(f->Width(), 200);
    f->SetWindowState(wsMinimized);
    Pump();
    EXPECT_TRUE(IsIconic(f->Handle()));
}

TEST_F(GuiFormsTest, ScrollBoxScrollsItsChildrenWithinTheRange)
{
    TCustomForm* f = NewForm(10, 10, 300, 300);
    auto* box = new TScrollBox(f);
    box->SetParent(f);
    // Without a border the box's client area is the full 100 by 100, on which the numbers below
    // rest.
    box->SetBorderStyle(bsNone);
    box->SetBounds(0, 0, 100, 100);
    auto* child = new TTestButton(f);
    child->SetParent(box);
    child->SetBounds(10, 250, 50, 20);
    f->Show();
    Pump();
    box->UpdateScrollRange();
    // The lower edge of the lowest child: 250 + 20.
    EXPECT_EQ(box->VertScrollBar()->Range(), 270);
    box->VertScrollBar()->SetPosition(1000);  // clamped to the range
    // The furthest position is the range less the visible height, 270 - 100 = 170. The child's top
    // then reads 250 - 170 = 80, since children move with the scrolling.
    EXPECT_EQ(box->VertScrollBar()->Position(), 170);
    EXPECT_EQ(child->Top(), 80);
    box->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(child->Top(), 250);
    box->ScrollInView(child);
    // Scrolls just far enough for the child's lower edge to meet that of the box.
    EXPECT_EQ(child->Top() + child->Height(), 100);
}

}  // namespace

namespace {

TEST_F(GuiFormsTest, MainFormOnTaskBarMakesTheMainFormUnowned)
{
    struct TCase {
        bool OnTaskBar;
        bool Owned;
    } cases[] = {{false, true}, {true, false}};
    for (const TCase& c : cases) {
        TCustomForm* f = NewForm(10, 10, 200, 100);
        Application->SetMainForm(f);
        Application->SetMainFormOnTaskBar(c.OnTaskBar);
        HWND owner = GetWindow(f->Handle(), GW_OWNER);
        EXPECT_EQ(owner == Application->Handle(), c.Owned);
        EXPECT_EQ((GetWindowLong(f->Handle(), GWL_EXSTYLE) & static_cast<LONG>(WS_EX_APPWINDOW)) != 0, c.OnTaskBar);
        // These settings live in the shared Application, so both are put back before the form is
        // freed. Otherwise the next case would start with them.
        Application->SetMainForm(nullptr);
        Application->SetMainFormOnTaskBar(false);
        f->Free();
    }
}

TEST_F(GuiFormsTest, FocusChangesAreBroadcastToEveryControl)
{
    struct TProbe : TObject {
        std::vector<LPARAM> Seen;
        // The procedure that was in place before. Proc hands every message on to it, so the button
        // keeps working while it is watched.
        TWndMethod Old;
        void Proc(TMessage& m)
        {
            if (m.Msg == CM_FOCUSCHANGED)
                Seen.push_back(m.LParam);
            Old(m);
        }
    } probe;
    TCustomForm* f = NewForm(10, 10, 300, 100);
    auto* a = new TTestButton(f);
    a->SetParent(f);
    auto* b = new TTestButton(f);
    b->SetParent(f);
    b->SetLeft(100);
    probe.Old = a->WindowProc;
    a->WindowProc = MakeEvent(&probe, &TProbe::Proc);
    f->SetActiveControl(a);
    f->Show();
    Pump();
    b->SetFocus();
    Pump();
    ASSERT_FALSE(probe.Seen.empty());
    // The message carries the newly focused control in LParam. The probe sits on the other button,
    // which shows that the news reaches controls besides the one gaining the focus.
    EXPECT_EQ(probe.Seen.back(), reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(Screen->ActiveControl(), b);
    EXPECT_TRUE(b->Focused());
    // A control that cannot take the focus is refused as the active control.
    b->SetVisible(false);
    EXPECT_THROW(f->SetActiveControl(b), EInvalidOperation);
    // Taken out before the local probe ends, as the button would otherwise keep calling into it.
    a->WindowProc = probe.Old;
}

}  // namespace
