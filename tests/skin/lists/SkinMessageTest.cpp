// The skinned message box: geometry of the built form, its keys and results,
// the show-again box, help, texts from the string table, and bad input.
#include "platform/classes/FormWriter.h"
#include "platform/gui/StandardIcons.h"
#include "skin/core/ResourceStrData.h"
#include "skin/lists/SkinMessage.h"

#include "DialogsTestSupport.h"

#include <algorithm>
#include <memory>

using liststest::TListsTest;
using liststest::TModalDriver;

namespace {

// Fixture for the message box tests. MessageDlg blocks until the box closes, so a test first sets
// up a TModalDriver whose steps receive the open form, check its geometry and close it; the result
// is compared after the call returns.
class SkinMessageTest : public TListsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the component made next is handed Owner.
        TListsTest::SetUp();
        Msg = new TspSkinMessage(Owner);
    }
    // Gives nullptr when the modal form is of another type.
    static TspMessageForm* AsMessage(TCustomForm* F) { return dynamic_cast<TspMessageForm*>(F); }
    // Collects the buttons in the order of the TMsgDlgBtn values, whatever order the caller listed
    // them in. Button() gives null for a button the box lacks, and those are skipped.
    static std::vector<TspSkinButton*> ButtonsOf(TspMessageForm* F)
    {
        std::vector<TspSkinButton*> v;
        for (int i = 0; i < kMsgDlgBtnCount; ++i)
            if (F->Button(static_cast<TMsgDlgBtn>(i)))
                v.push_back(F->Button(static_cast<TMsgDlgBtn>(i)));
        return v;
    }
    // Created with Owner as its owner, so the tests do not delete it themselves.
    TspSkinMessage* Msg = nullptr;
};

// One button set with what is expected of it. Names follow the order on the form from left to
// right, not the order in Buttons: {mbClose, mbYesToAll, mbAll} is expected as All, YesToAll,
// Close.
struct TButtonCase {
    TMsgDlgButtons Buttons;
    std::vector<std::string> Names;
    const char* Default;  // nullptr: no button has the role
    const char* Cancel;
    int OnEnter;
    int OnEscape;  // -1: Escape does nothing
};

// Runs each button set twice, once closed with Enter and once with Escape, and checks positions,
// roles and the starting focus both times.
TEST_F(SkinMessageTest, ButtonSetsLayOutCentredAndAnswerEnterAndEscape)
{
    const TButtonCase cases[] = {
        {{mbYes, mbNo}, {"Yes", "No"}, "Yes", "No", mrYes, mrNo},
        {{mbOK}, {"OK"}, "OK", "OK", mrOk, mrOk},
        {{mbOK, mbCancel}, {"OK", "Cancel"}, "OK", "Cancel", mrOk, mrCancel},
        {{mbYes, mbNo, mbCancel}, {"Yes", "No", "Cancel"}, "Yes", "Cancel", mrYes, mrCancel},
        {{mbAbort, mbRetry, mbIgnore}, {"Abort", "Retry", "Ignore"}, "Retry", nullptr, mrRetry, -1},
        {{mbClose, mbYesToAll, mbAll}, {"All", "YesToAll", "Close"}, nullptr, nullptr, mrAll, -1},
    };
    for (const TButtonCase& c : cases) {
        for (bool enter : {true, false}) {
            SCOPED_TRACE(c.Names[0] + (enter ? " enter" : " escape"));
            const int expected = enter ? c.OnEnter : c.OnEscape;
            std::vector<TModalDriver::TStep> steps;
            // Captures by reference are fine here, since the step runs inside MessageDlg while the
            // loop's variables still exist.
            steps.push_back([&](TCustomForm* f) {
                auto* form = AsMessage(f);
                ASSERT_NE(form, nullptr);
                auto buttons = ButtonsOf(form);
                // The names are indexed by button below, so the counts must agree first. A failed
                // ASSERT leaves just this lambda, without pressing the key.
                ASSERT_EQ(buttons.size(), c.Names.size());
                const int n = static_cast<int>(buttons.size());
                // Buttons are 70 wide with gaps of 10. Three of them take 3 * 70 + 2 * 10 = 230
                // pixels, and each starts 80 after the one before.
                const int row = n * 70 + (n - 1) * 10;
                for (int i = 0; i < n; ++i) {
                    EXPECT_EQ(buttons[i]->Name(), c.Names[i]);
                    EXPECT_EQ(buttons[i]->Width(), 70);
                    EXPECT_EQ(buttons[i]->Height(), 25);
                    EXPECT_EQ(buttons[i]->Left(), (f->ClientWidth() - row) / 2 + i * 80);
                    EXPECT_EQ(buttons[i]->Top() + buttons[i]->Height(), f->ClientHeight() - 10);
                    // The null test comes first because comparing a std::string with a null
                    // pointer is undefined.
                    EXPECT_EQ(buttons[i]->Default(), c.Default && c.Names[i] == c.Default);
                    EXPECT_EQ(buttons[i]->Cancel(), c.Cancel && c.Names[i] == c.Cancel);
                }
                // The keyboard starts on the default button, else the first.
                TWinControl* focus = c.Default ? static_cast<TWinControl*>(f->FindComponent(c.Default)) : buttons[0];
                EXPECT_EQ(f->ActiveControl(), focus);
                HeadlessKeyPress(enter ? VK_RETURN : VK_ESCAPE);
            });
            // If the key left the box open, this step ends it with 99, a value that none of the
            // expected results uses, so the two outcomes can be told apart.
            steps.push_back([](TCustomForm* f) { f->SetModalResult(99); });  // Escape did nothing
            TModalDriver driver(steps);
            const int r = Msg->MessageDlg("Go on?", mtConfirmation, c.Buttons, 0);
            // An expected -1 stands for "the key had no effect", which shows up as the 99 from the
            // second step.
            EXPECT_EQ(r, expected == -1 ? 99 : expected);
        }
    }
}

// Fixes the layout arithmetic without a skin, using a label short enough that the button row
// decides the width.
TEST_F(SkinMessageTest, ClientSizeFollowsTheLabelAndTheButtonRowWithoutASkin)
{
    TModalDriver driver({[](TCustomForm* f) {
        auto* form = AsMessage(f);
        TspSkinStdLabel* label = form->Message;
        EXPECT_EQ(label->Left(), 50);
        EXPECT_EQ(label->Top(), 15);
        // The first 25 is the button height. The 50 is made up of 15 above the label, 10 below the
        // buttons and the 25 left between label and buttons.
        EXPECT_EQ(f->ClientHeight(), 25 + label->Height() + 50);
        // 150 is the row of two buttons, 2 * 70 + 10. The wider of row and label counts, so a
        // label ending at 80 still gives 150 + 40 = 190.
        EXPECT_EQ(f->ClientWidth(), std::max(150, label->Left() + label->Width()) + 40);
        ASSERT_NE(form->Image, nullptr);
        EXPECT_EQ(form->Image->Left(), 5);
        EXPECT_EQ(form->Image->Width(), 32);
        // The icon is centred on the label but kept at least 10 from the top.
        EXPECT_GE(form->Image->Top(), 10);  // a one-line label would put it at 7
        EXPECT_EQ(f->Caption(), "Warning");
        EXPECT_EQ(form->DisplayCheckBox, nullptr);
        HeadlessKeyPress(VK_RETURN);
    }});
    EXPECT_EQ(Msg->MessageDlg("Short", mtWarning, TMsgDlgButtons{mbOK, mbCancel}, 0), mrOk);
}

// With a skin the button height comes from the skin's "button" piece instead of the fixed 25, and
// the form's height follows it.
TEST_F(SkinMessageTest, SkinNewGivesItsButtonHeightAndTheIconCentresOnATallLabel)
{
    TspSkinData* data = LoadSkinNew();
    Msg->SetSkinData(data);
    Msg->SetCtrlSkinData(data);
    const int i = data->GetControlIndex("button");
    // The index goes straight into CtrlList, so a skin without the piece must stop the test here.
    ASSERT_NE(i, -1);
    // A copy of the piece's rectangle, from which the step takes the expected height.
    const TRect r = data->CtrlList[i]->SkinRect;
    TModalDriver driver({[&](TCustomForm* f) {
        auto* form = AsMessage(f);
        auto buttons = ButtonsOf(form);
        ASSERT_EQ(buttons.size(), 3u);
        EXPECT_EQ(buttons[0]->Height(), r.bottom - r.top);
        EXPECT_EQ(f->ClientHeight(), (r.bottom - r.top) + form->Message->Height() + 50);
        // The label's middle is 15 plus half its height, and 16 is half the icon. A label 64 high
        // puts the icon at 15 + 32 - 16 = 31; the four lines of text are there to get past the
        // minimum of 10.
        EXPECT_EQ(form->Image->Top(), 15 + form->Message->Height() / 2 - 16);
        Shot(f, "message-skin-new-question");
        HeadlessKeyPress(VK_ESCAPE);
    }});
    EXPECT_EQ(Msg->MessageDlg("Replace the file\n\"holiday.mp4\"\nin the output folder?\nIts old contents are lost.",
                              mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0),
              mrCancel);
}

TEST_F(SkinMessageTest, CustomTypeTakesTheApplicationTitleAndShowsNoIcon)
{
    // mbCustom has no caption of its own to show, so the title set here must appear on the box.
    Application->SetTitle("Tarnello");
    TModalDriver driver({[](TCustomForm* f) {
        EXPECT_EQ(f->Caption(), "Tarnello");
        EXPECT_EQ(AsMessage(f)->Image, nullptr);
        HeadlessKeyPress(VK_RETURN);
    }});
    EXPECT_EQ(Msg->MessageDlg("Done", mtCustom, TMsgDlgButtons{mbOK}, 0), mrOk);
}

// The check box shows the opposite of ShowAgainFlagValue: False opens it checked, and closing the
// box stores True when it is unchecked. The blocks share one Msg, so each starts from the value
// the one before left, and their order matters.
TEST_F(SkinMessageTest, ShowAgainBoxRoundTrip)
{
    TspSkinData* data = LoadSkinNew();
    Msg->SetSkinData(data);
    Msg->SetCtrlSkinData(data);
    Msg->ShowAgainFlag = true;
    Msg->ShowAgainFlagValue = false;
    // Left checked: the flag stays False.
    {
        TModalDriver driver({[](TCustomForm* f) {
            auto* form = AsMessage(f);
            ASSERT_NE(form->DisplayCheckBox, nullptr);
            EXPECT_TRUE(form->DisplayCheckBox->Checked());
            EXPECT_EQ(form->DisplayCheckBox->Left(), 5);
            EXPECT_EQ(form->DisplayCheckBox->Height(), 30);
            Shot(f, "message-skin-new-warning-showagain");
            HeadlessKeyPress(VK_RETURN);
        }});
        EXPECT_EQ(Msg->MessageDlg("The output folder is full.", mtWarning, TMsgDlgButtons{mbOK}, 0), mrOk);
        EXPECT_FALSE(Msg->ShowAgainFlagValue);
    }
    // Unchecked by a click: the flag turns True, and the next box starts unchecked.
    {
        // The click and the check are separate steps on the same open box, so the click has been
        // dealt with before its effect is read.
        TModalDriver driver({[](TCustomForm* f) { ClickOn(AsMessage(f)->DisplayCheckBox); },
                             [](TCustomForm* f) {
                                 EXPECT_FALSE(AsMessage(f)->DisplayCheckBox->Checked());
                                 HeadlessKeyPress(VK_RETURN);
                             }});
        Msg->MessageDlg("Again", mtWarning, TMsgDlgButtons{mbOK}, 0);
        EXPECT_TRUE(Msg->ShowAgainFlagValue);
    }
    {
        // Starts from the True stored by the previous block. Closing without touching the box must
        // keep it.
        TModalDriver driver({[](TCustomForm* f) {
            EXPECT_FALSE(AsMessage(f)->DisplayCheckBox->Checked());
            HeadlessKeyPress(VK_RETURN);
        }});
        Msg->MessageDlg("Again", mtWarning, TMsgDlgButtons{mbOK}, 0);
        EXPECT_TRUE(Msg->ShowAgainFlagValue);
    }
    // The wide variant has no box and leaves the flag alone.
    {
        // ShowAgainFlag is still set at this point, so the missing box is due to the wide variant
        // and not to the flag.
        TModalDriver driver({[](TCustomForm* f) {
            EXPECT_EQ(AsMessage(f)->DisplayCheckBox, nullptr);
            EXPECT_EQ(AsMessage(f)->Message->Caption(), "Größe");
            HeadlessKeyPress(VK_RETURN);
        }});
        EXPECT_EQ(Msg->WideMessageDlg(u"Größe", mtInformation, TMsgDlgButtons{mbOK}, 0), mrOk);
        EXPECT_TRUE(Msg->ShowAgainFlagValue);
    }
}

// By the keyboard alone: Tab goes from the OK button to the "show again"
// box, which shows the focus, and Space unchecks it.
TEST_F(SkinMessageTest, TheShowAgainBoxIsReachedByTabAndShowsTheFocus)
{
    TspSkinData* data = LoadSkinNew();
    Msg->SetSkinData(data);
    Msg->SetCtrlSkinData(data);
    Msg->ShowAgainFlag = true;
    Msg->ShowAgainFlagValue = false;
    TModalDriver driver({[](TCustomForm* f) {
        auto* form = AsMessage(f);
        ASSERT_NE(form->DisplayCheckBox, nullptr);
        // Focus starts on the OK button, the default one, so a single Tab is enough to reach the
        // box.
        HeadlessKeyPress(VK_TAB);
        // Lets the key take effect before the focus is examined.
        Application->ProcessMessages();
        EXPECT_TRUE(form->DisplayCheckBox->Focused());
        EXPECT_TRUE(form->DisplayCheckBox->ShowsFocus());
        HeadlessKeyPress(VK_SPACE);
        Application->ProcessMessages();
        EXPECT_FALSE(form->DisplayCheckBox->Checked());
        // Closes the box directly instead of by a key. The state of the check box must be stored
        // on this path as well.
        f->SetModalResult(mrOk);
    }});
    EXPECT_EQ(Msg->MessageDlg("The output folder is full.", mtWarning, TMsgDlgButtons{mbOK}, 0), mrOk);
    EXPECT_TRUE(Msg->ShowAgainFlagValue);
}

// Clicking Help must call the application's handler once with the help context and leave the box
// open, which the second step proves by running on it.
TEST_F(SkinMessageTest, HelpAsksTheApplicationAndLeavesTheBoxOpenCloseGivesEleven)
{
    struct THelpWatch : TObject {
        // Context starts at -1, so a handler that was not called cannot pass for one that received
        // 4711.
        int Context = -1, Calls = 0;
        bool OnHelp(WORD, intptr_t Data, bool&)
        {
            Context = static_cast<int>(Data);
            ++Calls;
            return true;
        }
    } watch;
    Application->OnHelp = MakeEvent(&watch, &THelpWatch::OnHelp);
    TModalDriver driver({[](TCustomForm* f) { ClickOn(AsMessage(f)->Button(mbHelp)); },
                         [&](TCustomForm* f) {
                             EXPECT_EQ(watch.Calls, 1);
                             EXPECT_TRUE(f->Visible());
                             EXPECT_EQ(AsMessage(f)->Button(mbClose)->Caption(), "Close");
                             ClickOn(AsMessage(f)->Button(mbClose));
                         }});
    EXPECT_EQ(Msg->MessageDlgHelp("Need help?", mtInformation, TMsgDlgButtons{mbHelp, mbClose}, 4711, "help.txt"),
              mrClose);
    EXPECT_EQ(watch.Context, 4711);
    // The handler points into the local watch, so it has to be detached before watch goes out of
    // scope. It also sets up the case without a handler below.
    Application->OnHelp = nullptr;
    // Without a handler the help button does nothing at all; Escape (OK is
    // also the cancel button here) still closes.
    TModalDriver quiet({[](TCustomForm* f) { ClickOn(AsMessage(f)->Button(mbHelp)); },
                        [](TCustomForm* f) {
                            EXPECT_TRUE(f->Visible());
                            HeadlessKeyPress(VK_ESCAPE);
                        }});
    EXPECT_EQ(Msg->MessageDlg("Help?", mtInformation, TMsgDlgButtons{mbOK, mbHelp}, 1), mrOk);
}

// Looks up texts in three situations: no skin data, skin data with a string table, and skin data
// that has been freed while Msg still referred to it.
TEST_F(SkinMessageTest, TextsComeFromTheStringTableOrTheBuiltInOnes)
{
    // No control skin data has been set yet, so these are the built-in texts.
    EXPECT_EQ(Msg->GetMsgButtonCaption(mbNoToAll), "N&oToAll");
    EXPECT_EQ(Msg->GetMsgDlgCaption(mtError), "Error");
    auto* data = new TspSkinData(Owner);
    auto* table = new TspResourceStrData(Owner);
    // One KEY=text pair per line. There is deliberately no entry for the OK button, which the
    // checks below rely on.
    table->ResStrings()->SetText("MSG_BTN_YES=&Sí\nMSG_CAP_CONFIRM=Confirmar\nMSG_CAP_SHOWFLAG=\n");
    data->SetResourceStrData(table);
    // Setting the control skin data alone is enough for the texts; SetSkinData is not called in
    // this test.
    Msg->SetCtrlSkinData(data);
    Msg->ShowAgainFlag = true;
    EXPECT_EQ(Msg->GetMsgButtonCaption(mbYes), "&Sí");
    EXPECT_EQ(Msg->GetMsgButtonCaption(mbOK), "");  // a missing key gives an empty caption
    TModalDriver driver({[](TCustomForm* f) {
        auto* form = AsMessage(f);
        EXPECT_EQ(f->Caption(), "Confirmar");
        EXPECT_EQ(form->Button(mbYes)->Caption(), "&Sí");
        EXPECT_EQ(form->Button(mbOK)->Caption(), "");
        // The check box falls back to its built-in caption although a table is attached, unlike
        // the OK button, whose caption stays empty.
        EXPECT_EQ(form->DisplayCheckBox->Caption(), "Do not display this message again");
        HeadlessKeyPress(VK_RETURN);
    }});
    // Yes and OK are both present, and Enter answers OK: OK takes the default role ahead of Yes.
    EXPECT_EQ(Msg->MessageDlg("?", mtConfirmation, TMsgDlgButtons{mbYes, mbOK}, 0), mrOk);
    // The table going away brings the built-in texts back.
    data->Free();
    // Freeing the data must also clear the reference held by Msg; otherwise the next lookup would
    // go through a dangling pointer.
    EXPECT_EQ(Msg->CtrlSkinData(), nullptr);
    EXPECT_EQ(Msg->GetMsgButtonCaption(mbOK), "OK");
}

// Extreme input must still give a box that fits the screen and can be closed. The last block
// changes the screen size, so the 1280 limit has to be checked before it.
TEST_F(SkinMessageTest, BadInputEmptyHugeNoButtonsAndTwelveButtonsOnASmallScreen)
{
    // An empty message.
    {
        TModalDriver driver({[](TCustomForm* f) { HeadlessKeyPress(VK_RETURN); }});
        EXPECT_EQ(Msg->MessageDlg("", mtError, TMsgDlgButtons{mbOK}, 0), mrOk);
    }
    // 20,000 characters in 100 lines: the label wraps and the form stays on the screen's width.
    std::string huge;
    // Each line is 199 letters plus a line feed, 200 characters, and 100 lines make 20,000. The
    // blanks put in at 50 and 120 leave words of 50, 69 and 78 letters, so there are places to
    // wrap.
    for (int line = 0; line < 100; ++line)
        huge += std::string(199, static_cast<char>('a' + line % 26)).replace(50, 1, " ").replace(120, 1, " ") + "\n";
    {
        TModalDriver driver({[](TCustomForm* f) {
            EXPECT_LE(f->Width(), 1280);
            EXPECT_LE(AsMessage(f)->Message->Left() + AsMessage(f)->Message->Width(), f->ClientWidth());
            // At least 10 pixels for each of the 100 lines; a label that cut the text short would
            // fail this.
            EXPECT_GT(AsMessage(f)->Message->Height(), 100 * 10);
            HeadlessKeyPress(VK_RETURN);
        }});
        EXPECT_EQ(Msg->MessageDlg(huge, mtError, TMsgDlgButtons{mbOK}, 0), mrOk);
    }
    // No buttons: the width is the label's right edge + 40, and closing the window gives 2.
    {
        TModalDriver driver({[](TCustomForm* f) {
            EXPECT_TRUE(ButtonsOf(AsMessage(f)).empty());
            EXPECT_EQ(f->ClientWidth(), AsMessage(f)->Message->Left() + AsMessage(f)->Message->Width() + 40);
            // There is no button to press, so the window itself is closed, which counts as Cancel.
            f->Close();
        }});
        EXPECT_EQ(Msg->MessageDlg("Nothing to press", mtInformation, TMsgDlgButtons{}, 0), mrCancel);
    }
    // All twelve buttons on a 640-pixel screen: the form is cut to the work area's width.
    ASSERT_TRUE(HeadlessBackend().SetScreenSize(640, 480));
    // Filled by looping over the enumeration, so a button added to it later joins the set; the
    // counts of 12 below would then need changing.
    TMsgDlgButtons all;
    for (int i = 0; i < kMsgDlgBtnCount; ++i)
        all.Include(static_cast<TMsgDlgBtn>(i));
    {
        TModalDriver driver({[](TCustomForm* f) {
            auto* form = AsMessage(f);
            EXPECT_EQ(f->Width(), form->FSK->GetMaxWidth());
            EXPECT_EQ(ButtonsOf(form).size(), 12u);
            // The row needs 12 * 70 + 11 * 10 = 950 pixels and is still centred, so the first
            // button starts left of the form: a client width of 640 would give (640 - 950) / 2 =
            // -155.
            EXPECT_EQ(form->Button(mbYes)->Left(), (f->ClientWidth() - (12 * 70 + 11 * 10)) / 2);
            HeadlessKeyPress(VK_ESCAPE);
        }});
        EXPECT_EQ(Msg->MessageDlg("All of them", mtWarning, all, 0), mrCancel);
    }
}

// A file name of 252 characters is one word wider than the screen: it is
// broken where the line ends, so the box stays within the work area and
// every line of its text within the box, on a small screen and a usual one.
TEST_F(SkinMessageTest, AWordWiderThanTheScreenBreaksWithinTheWorkArea)
{
    const std::string name = std::string(252, 'n') + ".mp4";
    // The long name stands once at the start and once after another long word, so breaking is
    // tried both at the beginning of a text and further into it. The text also has a line end of
    // its own.
    const std::string text = "\"" + name + "\": The chosen format and settings cannot convert this file.\r\n\"" +
                             std::string(120, 'w') + "\" " + name;
    for (const auto& size : {std::pair{640, 480}, std::pair{1024, 768}}) {
        const int width = size.first, height = size.second;
        SCOPED_TRACE(width);
        ASSERT_TRUE(HeadlessBackend().SetScreenSize(width, height));
        // Declared outside the step because the caption is needed after the box and its label are
        // gone.
        std::string shown;
        TModalDriver driver({[&](TCustomForm* f) {
            auto* form = AsMessage(f);
            TspSkinStdLabel* label = form->Message;
            EXPECT_LE(f->Width(), form->FSK->GetMaxWidth());
            EXPECT_LE(f->Width(), width);
            EXPECT_GE(f->Left(), 0);
            EXPECT_LE(label->Left() + label->Width(), f->ClientWidth());
            // The label wraps at blanks; every word left fits its width.
            shown = label->Caption();
            TBitmap scratch;
            scratch.SetSize(1, 1);
            // Measures with the font of Msg, so that the widths can be compared with the label's.
            scratch.Canvas()->Font()->Assign(Msg->DefaultFont());
            std::size_t start = 0;
            int words = 0;
            while (start <= shown.size()) {
                // At the last word find_first_of gives npos, which min turns into the text's
                // length. In "ab\r\nc" the words end at 2 and 5, and the empty piece between \r
                // and \n is skipped; start then becomes 6, past the length of 5, and the loop
                // ends.
                const std::size_t end = std::min(shown.find_first_of(" \r\n", start), shown.size());
                if (end > start) {
                    EXPECT_LE(scratch.Canvas()->TextWidth(shown.substr(start, end - start)), label->Width() + 1)
                        << shown.substr(start, end - start);
                    ++words;
                }
                start = end + 1;
            }
            // Keeps the loop from passing without having measured anything, as it would with an
            // empty caption.
            EXPECT_GE(words, 3);
            // The name's lines are all shown: the label is as high as they are.
            EXPECT_GE(label->Height(), 3 * scratch.Canvas()->TextHeight("n"));
            HeadlessKeyPress(VK_RETURN);
        }});
        EXPECT_EQ(Msg->MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0), mrOk);
        // Shows that the step really ran, so the checks inside it were not skipped.
        EXPECT_EQ(driver.Done(), 1u);
        // Nothing of the text is lost: the breaks are only added line ends.
        std::string joined;
        // Line feeds are removed from both texts, since an added one looks the same as one of the
        // original's. Carriage returns stay and are compared too.
        for (const char c : shown)
            if (c != '\n')
                joined += c;
        std::string plain;
        for (const char c : text)
            if (c != '\n')
                plain += c;
        EXPECT_EQ(joined, plain);
    }
}

// An exception from a handler must reach the caller of MessageDlg, and the form must not stay
// behind in the screen's list.
TEST_F(SkinMessageTest, TheFormIsFreedWhenShowingRaises)
{
    int before = Screen->CustomFormCount();
    TModalDriver driver({[](TCustomForm*) { throw std::runtime_error("handler failed"); }});
    EXPECT_ANY_THROW(Msg->MessageDlg("x", mtError, TMsgDlgButtons{mbOK}, 0));
    // A form whose release waits in the message queue is gone after this, so the count is taken
    // only then.
    Application->ProcessMessages();
    EXPECT_EQ(Screen->CustomFormCount(), before);
}

// The handler receives the requested position by reference and may replace it. It gets 30, 40 and
// answers 100, 120, which must be where the box appears.
TEST_F(SkinMessageTest, PositionedVariantsAskOnSetShowPos)
{
    struct TPos : TObject {
        int W = 0, H = 0;
        void Set(int& X, int& Y, int AW, int AH)
        {
            EXPECT_EQ(X, 30);
            EXPECT_EQ(Y, 40);
            // Writing X and Y moves the box; AW and AH are kept to show afterwards that a real
            // size was passed.
            X = 100, Y = 120, W = AW, H = AH;
        }
    } pos;
    Msg->OnSetShowPos = MakeEvent(&pos, &TPos::Set);
    TModalDriver driver({[](TCustomForm* f) {
        RECT r{};
        // Asks the window as well as the form's own properties, so the two cannot disagree
        // unnoticed.
        GetWindowRect(f->Handle(), &r);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.top, 120);
        EXPECT_EQ(f->Left(), 100);
        EXPECT_EQ(f->Top(), 120);
        HeadlessKeyPress(VK_RETURN);
    }});
    EXPECT_EQ(Msg->MessageDlgPos("Here", mtInformation, TMsgDlgButtons{mbOK}, 0, 30, 40), mrOk);
    // W starts at 0, so this also proves that the handler was called.
    EXPECT_GT(pos.W, 0);
}

TEST_F(SkinMessageTest, CustomImageComesFromTheListOnlyForAValidIndex)
{
    auto* images = new TImageList(Owner);
    images->SetWidth(24);
    images->SetHeight(24);
    TIcon icon;
    ASSERT_TRUE(LoadIcon(nullptr, IDI_QUESTION, icon));
    images->AddIcon(&icon);
    // The list holds one image, so 0 is valid, 1 is just past the end and -1 is below the start.
    // The last two must give a box without an image, not an error.
    for (int index : {0, 1, -1}) {
        TModalDriver driver({[&](TCustomForm* f) {
            auto* form = AsMessage(f);
            if (index == 0) {
                ASSERT_NE(form->Image, nullptr);
                // The width follows the image list, not the 32 pixels of the standard icons.
                EXPECT_EQ(form->Image->Width(), 24);
            } else
                EXPECT_EQ(form->Image, nullptr);
            EXPECT_EQ(f->Caption(), "Pick");
            HeadlessKeyPress(VK_RETURN);
        }});
        EXPECT_EQ(Msg->CustomMessageDlg("Custom", "Pick", images, index, TMsgDlgButtons{mbOK}, 0), mrOk);
    }
}

TEST_F(SkinMessageTest, StandardIconsAre32PixelsWithAlpha)
{
    for (int id : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        TIcon icon;
        ASSERT_TRUE(LoadIcon(nullptr, id, icon));
        EXPECT_EQ(icon.Width(), 32);
        // PixelBGRA packs alpha into the top byte, then red, green and blue downwards, so >> 24
        // gives the opacity, 0 for clear and 255 for solid.
        const TDibImage& img = icon.Image();
        ASSERT_EQ(img.BitCount, 32);
        EXPECT_EQ(img.PixelBGRA(0, 0) >> 24, 0u);     // the corner is clear
        EXPECT_EQ(img.PixelBGRA(16, 28) >> 24, 255u);  // inside the shape
    }
    // The lambda returns a copy of the image, so it stays valid after the temporary icon is gone.
    const TDibImage hand = [] { TIcon i; LoadIcon(nullptr, IDI_HAND, i); return i.Image(); }();
    const uint32_t red = hand.PixelBGRA(8, 16), white = hand.PixelBGRA(16, 16);
    EXPECT_GT((red >> 16) & 0xFF, 0xC0u);  // a red disc
    EXPECT_LT(red & 0xFF, 0x60u);
    // The mask drops alpha and compares the three colours alone.
    EXPECT_EQ(white & 0xFFFFFF, 0xFFFFFFu);  // with a white cross through the centre
    TIcon none;
    // An id without an icon makes LoadIcon return false and leaves the icon empty.
    EXPECT_FALSE(LoadIcon(nullptr, 32512, none));
    EXPECT_TRUE(none.Empty());
}

TEST_F(SkinMessageTest, ReadFromADescriptionAndWrittenBackEqual)
{
    // Made without an owner, because it lives on the stack and must not be freed by anyone else.
    TspSkinMessage a(nullptr);
    ReadComponentText(&a, "object M: TspSkinMessage\n  ButtonSkinDataName = 'toolbutton'\n  UseSkinFont = False\n"
                          "  AlphaBlendValue = 128\n  ShowAgainFlag = True\n  DefaultFont.Height = 17\nend\n");
    EXPECT_EQ(a.ButtonSkinDataName, "toolbutton");
    EXPECT_EQ(a.AlphaBlendValue, 128);
    EXPECT_TRUE(a.ShowAgainFlag);
    EXPECT_EQ(a.DefaultFont()->Height(), 17);
    const std::string written = WriteComponentText(&a);
    TspSkinMessage b(nullptr);
    ReadComponentText(&b, written);
    // Comparing the two written texts covers every property that is written, not just those
    // checked above: a value lost in reading would make them differ.
    EXPECT_EQ(WriteComponentText(&b), written);
    // Defaults are not written.
    TspSkinMessage d(nullptr);
    EXPECT_EQ(WriteComponentText(&d).find("MessageLabelSkinDataName"), std::string::npos);
}

}  // namespace
