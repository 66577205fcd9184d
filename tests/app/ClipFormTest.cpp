// The trim window with a stand-in player: the item's times shown on the
// handles and edits, OK writing them (and only OK), Cancel leaving them, the
// refusals (an end not after the start, a text that is no time), handle
// drags, the trimmed-part loop, failures reported; a screenshot with the
// generated skin (trim-window.png in the test folder).
#include "app/windows/ClipForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreviewPanel.h"
#include "platform/backend/Headless.h"
#include "skin/controls/SkinDataAssign.h"
#include "support/TestSupport.h"

#include "AppTestSupport.h"
#include "EditorTestSupport.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace windowstest;
using editortest::TFakeWindowPlayer;

// Item times, player positions and seeks are in microseconds.
constexpr std::int64_t kSecond = 1000000;

// Runs the trim window on one item, trimmed from 10 s to 50 s of a 100 s file. The fake player
// records what the window asks of it, but position and state events come from the tests, which
// call the window's handlers themselves. Messages and reports are collected in vectors, so a test
// can count them and no dialog waits for an answer.
class ClipFormTest : public TWindowsTest {
protected:
    void SetUp() override
    {
        TWindowsTest::SetUp();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        TMediaFile item = Item("Clip");
        item.Source = editortest::StandInSource(SourceFolder.file("Clip.mp4"));
        item.TimeStart = 10 * kSecond;
        item.TimeEnd = 50 * kSecond;
        item.TrimmedLength = 40 * kSecond;
        App().MediaFiles.push_back(std::move(item));
        App().SkinFolder = tarnello::test::BuildFolder() + "/skin-new";
        Application->CreateForm(ClipForm);
        ClipForm->Player = &player;
        // Row 1 is the queue's first item, the one ItemNow shows.
        ClipForm->SelectedRow = [] { return 1; };
        ClipForm->ShowMessage = [this](const std::string& m) { messages.push_back(m); };
        ClipForm->ReportError = [this](const std::string& m, const std::string& mark) {
            // Mark and text are joined by a space; the tests on failures compare this form.
            reports.push_back(mark + " " + m);
        };
        // A fixed answer, so that no test depends on the state of a real mouse.
        ClipForm->PrimaryButtonDown = [] { return false; };
        // Opening answers at once with the file's length and a 320 by 240 picture. The length is
        // read at that moment, so a test may change duration before Open.
        player.OnOpen = [this] {
            int w = 0, h = 0;
            ClipForm->DIRudidi2FileOpen(nullptr, duration, 320, 240, w, h);
        };
    }
    void TearDown() override
    {
        // The player is a member of the fixture and is taken away before the window is freed, so
        // closing down has no player to call.
        ClipForm->Player = nullptr;
        ClipForm->Free();
        // The global would otherwise point to the freed window when the next test starts.
        ClipForm = nullptr;
        TWindowsTest::TearDown();
    }
    // Showing opens the item's file and fills handles and boxes; the pump lets pending messages
    // run before a test looks.
    void Open()
    {
        ClipForm->Show();
        Pump();
    }
    const TMediaFile& ItemNow() const { return App().MediaFiles[0]; }

    // The item's file is here.
    tarnello::test::TempDir SourceFolder;
    TFakeWindowPlayer player;
    std::int64_t duration = 100 * kSecond;
    std::vector<std::string> messages, reports;
};

TEST_F(ClipFormTest, ShowingPlacesTheItemsTimesOnHandlesAndEdits)
{
    Open();
    EXPECT_TRUE(player.Has("Open " + ItemNow().Source));
    // 10 s of 100 s: value 100 of 1000, 46 px of 464, plus the origin 10.
    EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 56);
    // 50 s of 100 s is value 500, 232 px of 464, plus the origin 10.
    EXPECT_EQ(ClipForm->imgTrimRight->Left(), 242);
    EXPECT_EQ(ClipForm->TimeStart->Text(), "00:00:10");
    EXPECT_EQ(ClipForm->TimeEnd->Text(), "00:00:50");
    EXPECT_EQ(ClipForm->TrimmedTimeLine->Left(), 56 + 6 + 6);
    // Left 68 and width 174: the line ends at 242, where the right handle begins.
    EXPECT_EQ(ClipForm->TrimmedTimeLine->Width(), 242 + 6 - 68 - 6);
}

TEST_F(ClipFormTest, AnItemEndingAtTheLengthPutsTheRightHandleAtTheBarsEnd)
{
    App().MediaFiles[0].TimeEnd = duration;
    Open();
    // Value 1000 is the full 464 px, plus the origin 10.
    EXPECT_EQ(ClipForm->imgTrimRight->Left(), 464 + 10);
}

TEST_F(ClipFormTest, OkWritesTheTimesAndCancelLeavesThem)
{
    struct Case {
        const char* start;
        const char* end;
        bool ok;
        std::int64_t wantStart, wantEnd;
    } cases[] = {
        {"00:00:20", "00:01:00", true, 20 * kSecond, 60 * kSecond},
        {"00:00:20", "00:01:00", false, 10 * kSecond, 50 * kSecond},
        // Beyond the length: kept as typed.
        {"00:00:05", "00:03:00", true, 5 * kSecond, 180 * kSecond},
    };
    for (const auto& c : cases) {
        // The window is used again for each case and OK has changed the item, so its times are put
        // back before showing.
        App().MediaFiles[0].TimeStart = 10 * kSecond;
        App().MediaFiles[0].TimeEnd = 50 * kSecond;
        App().MediaFiles[0].TrimmedLength = 40 * kSecond;
        Open();
        // Clears the last case's result, which would otherwise pass for this one's.
        ClipForm->SetModalResult(mrNone);
        ClipForm->TimeStart->SetTime(c.start);
        // The box's own OK takes its text over to the bar. The item is written only by the
        // window's OK.
        ClipForm->StartOkClick(nullptr);
        ClipForm->TimeEnd->SetTime(c.end);
        ClipForm->EndOkClick(nullptr);
        // Nothing reaches the item before OK.
        EXPECT_EQ(ItemNow().TimeStart, 10 * kSecond);
        if (c.ok)
            ClipForm->OkClick(nullptr);
        else
            ClipForm->CancelClick(nullptr);
        EXPECT_EQ(ClipForm->ModalResult(), c.ok ? mrOk : mrCancel);
        EXPECT_EQ(ItemNow().TimeStart, c.wantStart) << c.start;
        EXPECT_EQ(ItemNow().TimeEnd, c.wantEnd) << c.end;
        EXPECT_EQ(ItemNow().TrimmedLength, c.wantEnd - c.wantStart);
        ClipForm->Hide();
    }
    // An end past the file's length is no reason for a message either.
    EXPECT_TRUE(messages.empty());
}

TEST_F(ClipFormTest, EscCancelsAndEnterIsOk)
{
    struct Case {
        WORD Key;
        TModalResult Result;
        std::int64_t WantStart;
    } cases[] = {{VK_ESCAPE, mrCancel, 10 * kSecond}, {VK_RETURN, mrOk, 20 * kSecond}};
    for (const Case& c : cases) {
        App().MediaFiles[0].TimeStart = 10 * kSecond;
        Open();
        ClipForm->SetModalResult(mrNone);
        ClipForm->TimeStart->SetTime("00:00:20");
        // Makes a change that is waiting, so that Esc has something to drop and Enter something to
        // write.
        ClipForm->StartOkClick(nullptr);
        // The key goes in as a real key press, so the window's own key handling is tested and not
        // just the click handlers.
        HeadlessKeyPress(c.Key);
        Pump();
        EXPECT_EQ(ClipForm->ModalResult(), c.Result) << c.Key;
        EXPECT_EQ(ItemNow().TimeStart, c.WantStart) << c.Key;
        ClipForm->Hide();
    }
}

// Times typed into the boxes and Enter pressed there (which presses OK)
// without their own OK buttons: what was typed is what the item gets.
TEST_F(ClipFormTest, EnterInATimeBoxTakesWhatWasTyped)
{
    struct Case {
        const char* Start;
        const char* End;
        std::int64_t WantStart, WantEnd;
    } cases[] = {{"00:00:10", "00:01:20", 10 * kSecond, 80 * kSecond},
                 {"00:01:00", "00:01:30", 60 * kSecond, 90 * kSecond},
                 {"00:00:02", "00:00:05", 2 * kSecond, 5 * kSecond}};
    // The second start lies after the old end of 50 s and the third end before the old start of 10
    // s. Checking one typed time against the other's old value would refuse or shift it, so both
    // have to be taken together.
    for (const Case& c : cases) {
        App().MediaFiles[0].TimeStart = 10 * kSecond;
        App().MediaFiles[0].TimeEnd = 50 * kSecond;
        Open();
        ClipForm->SetModalResult(mrNone);
        messages.clear();
        // Focus moves from box to box as it does for a user, and the start box is left without its
        // OK being pressed.
        ClipForm->TimeStart->SetFocus();
        ClipForm->TimeStart->SetText(c.Start);
        ClipForm->TimeEnd->SetFocus();
        ClipForm->TimeEnd->SetText(c.End);
        HeadlessKeyPress(VK_RETURN);
        Pump();
        // messages[0] is evaluated only when the check fails, that is when there is a message.
        EXPECT_TRUE(messages.empty()) << c.End << ": " << messages[0];
        EXPECT_EQ(ClipForm->ModalResult(), mrOk) << c.End;
        EXPECT_EQ(ItemNow().TimeStart, c.WantStart) << c.End;
        EXPECT_EQ(ItemNow().TimeEnd, c.WantEnd) << c.End;
        EXPECT_EQ(ItemNow().TrimmedLength, c.WantEnd - c.WantStart) << c.End;
        ClipForm->Hide();
    }
}

// OK after a box's text became no time says so and writes nothing.
TEST_F(ClipFormTest, OkWithATypedTextThatIsNoTimeWritesNothing)
{
    Open();
    ClipForm->SetModalResult(mrNone);
    ClipForm->TimeEnd->SetText("ab:cd:ef");
    ClipForm->OkClick(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // Built from what the box holds now, as the box may not keep the text exactly as it was set.
    EXPECT_EQ(messages[0], InvalidTimeMessage(ClipForm->TimeEnd->Text()));
    EXPECT_EQ(ClipForm->ModalResult(), mrNone);
    EXPECT_EQ(ItemNow().TimeEnd, 50 * kSecond);
}

TEST_F(ClipFormTest, OkRefusesAnEndNotAfterTheStart)
{
    Open();
    // Typing a start after the end moves the end to it: both handles meet.
    ClipForm->TimeStart->SetTime("00:01:10");
    // 70 s is past the end of 50 s, so the end follows. A trimmed part of no length is allowed on
    // the bar and refused only by OK.
    ClipForm->StartOkClick(nullptr);
    EXPECT_EQ(ClipForm->TimeEnd->Text(), "00:01:10");
    EXPECT_EQ(ClipForm->imgTrimRight->Left() - ClipForm->imgTrimLeft->Left(), 11);
    ClipForm->SetModalResult(mrNone);
    ClipForm->OkClick(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kTrimEndNotAfterStart);
    EXPECT_EQ(ClipForm->ModalResult(), mrNone);  // the window stays open
    // The item still has its old start and length, not the 70 s on the bar.
    EXPECT_EQ(ItemNow().TimeStart, 10 * kSecond);
    EXPECT_EQ(ItemNow().TrimmedLength, 40 * kSecond);
}

// OK with an end typed before (or at) the start: the message, and both
// boxes keep what was typed, whichever was typed, however OK was pressed.
TEST_F(ClipFormTest, OkRefusingTypedTimesLeavesTheBoxesAsTyped)
{
    struct Case {
        const char* Start;  // nullptr: the box left as shown
        const char* End;
        bool Enter;  // Enter in the end box, else the OK button
    } cases[] = {{"00:00:03", "00:00:01", false},
                 {"00:00:03", "00:00:01", true},
                 {"00:00:05", "00:00:05", false},
                 {nullptr, "00:00:05", false},      // before the shown start
                 {"00:01:10", nullptr, true}};      // after the shown end
    // Nothing is written in any case, so each new showing starts again from 10 s and 50 s. Equal
    // times are refused like reversed ones.
    for (const Case& c : cases) {
        // A null pointer must not reach std::string, so an untouched box is shown as a dash.
        SCOPED_TRACE(std::string(c.Start ? c.Start : "-") + " " + (c.End ? c.End : "-"));
        Open();
        ClipForm->SetModalResult(mrNone);
        messages.clear();
        if (c.Start) {
            ClipForm->TimeStart->SetFocus();
            ClipForm->TimeStart->SetText(c.Start);
        }
        if (c.End) {
            ClipForm->TimeEnd->SetFocus();
            ClipForm->TimeEnd->SetText(c.End);
        }
        if (c.Enter) {
            // The key goes to the box focused last. In the last case no end is typed, so Enter is
            // pressed in the start box.
            HeadlessKeyPress(VK_RETURN);
            Pump();
        } else {
            ClipForm->OkClick(nullptr);
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], kTrimEndNotAfterStart);
        EXPECT_EQ(ClipForm->ModalResult(), mrNone);
        // Here the end does not follow the start, as it does after the start box's own OK: the
        // user sees both times as typed and can correct either.
        EXPECT_EQ(ClipForm->TimeStart->Text(), c.Start ? c.Start : "00:00:10");
        EXPECT_EQ(ClipForm->TimeEnd->Text(), c.End ? c.End : "00:00:50");
        EXPECT_EQ(ItemNow().TimeStart, 10 * kSecond);
        EXPECT_EQ(ItemNow().TimeEnd, 50 * kSecond);
        ClipForm->Hide();
    }
}

TEST_F(ClipFormTest, ATextThatIsNoTimeChangesNothing)
{
    Open();
    // Digits out of range, letters, and nothing at all.
    for (const char* text : {"99:99:99", "ab:cd:ef", ""}) {
        messages.clear();
        ClipForm->TimeStart->SetText(text);
        ClipForm->StartOkClick(nullptr);
        ASSERT_EQ(messages.size(), 1u) << text;
        EXPECT_EQ(messages[0], InvalidTimeMessage(ClipForm->TimeStart->Text()));
        // The bar and its handle stay at 10 s, which is 56 px, though the box holds other text.
        EXPECT_EQ(ClipForm->Bar.TrimStart(), 10 * kSecond);
        EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 56);
    }
}

TEST_F(ClipFormTest, SetStartAfterTheEndDrawsNoLine)
{
    Open();
    ClipForm->DIRudidi2Position(nullptr, 80 * kSecond);
    // 80 s of 100 s is value 800 of 1000.
    EXPECT_EQ(ClipForm->videotrackbar2->Value(), 800);
    EXPECT_EQ(ClipForm->lblPlayTime->Caption(), "00:01:20 / 00:01:40");
    ClipForm->SetStartClick(nullptr);
    EXPECT_EQ(ClipForm->Bar.TrimStart(), 80 * kSecond);
    // The old end of 50 s lies before the new start and is moved up to it. With no length left
    // between the handles, the line is hidden.
    EXPECT_EQ(ClipForm->Bar.TrimEnd(), 80 * kSecond);
    EXPECT_EQ(ClipForm->imgTrimRight->Left() - ClipForm->imgTrimLeft->Left(), 11);
    EXPECT_FALSE(ClipForm->TrimmedTimeLine->Visible());
}

TEST_F(ClipFormTest, DraggingTheLeftHandleStopsAtItsLimitsAndSeeksOnRelease)
{
    Open();
    // Mouse positions are relative to the handle, which is gripped 6 px from its left edge. A move
    // to 6 + n therefore asks for a shift of n.
    ClipForm->imgTrimLeftMouseDown(nullptr, mbLeft, {}, 6, 6);
    EXPECT_TRUE(player.Has("Pause"));
    // Past the right handle: refused.
    ClipForm->imgTrimLeftMouseMove(nullptr, {}, 6 + 300, 6);
    // 56 + 300 = 356 lies past the right handle at 242. The handle keeps its place and does not
    // stop at the limit.
    EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 56);
    // Left of 11: refused.
    ClipForm->imgTrimLeftMouseMove(nullptr, {}, 6 - 46, 6);
    // 56 - 46 = 10, one less than the smallest place a drag may reach.
    EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 56);
    ClipForm->imgTrimLeftMouseMove(nullptr, {}, 6 + 46, 6);
    EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 102);
    ClipForm->imgTrimLeftMouseUp(nullptr, mbLeft, {}, 6, 6);
    // (102 - 10) / 464 of the bar: value 198, 19.8 s.
    EXPECT_EQ(ClipForm->Bar.TrimStart(), 19800000);
    ASSERT_FALSE(player.Seeks.empty());
    // The seek comes on release and goes to the new start.
    EXPECT_EQ(player.Seeks.back(), 19800000);
    EXPECT_TRUE(player.Has("Resume"));
    // The box shows whole seconds, so 19.8 s reads as 19, while the bar keeps the exact start.
    EXPECT_EQ(ClipForm->TimeStart->Text(), "00:00:19");
}

// Pause and Play press down the button of what the player then does: a
// pause or resume it could not carry out (its output stuck) shows nothing
// else.
TEST_F(ClipFormTest, ThePlayAndPauseButtonsShowWhetherThePlayerPlays)
{
    Open();
    ASSERT_FALSE(player.Paused());
    // The test opens the file without pressing Play, so the button is set to match the playing
    // player.
    ClipForm->PlayButton->SetDown(true);
    const struct {
        const char* What;
        bool Stuck;
        TspSkinButton* TClipForm::*Pressed;
        bool Playing;  // afterwards
    } steps[] = {
        {"pause, stuck", true, &TClipForm::PauseButton, true},
        {"pause", false, &TClipForm::PauseButton, false},
        {"play, stuck", true, &TClipForm::PlayButton, false},
        {"play", false, &TClipForm::PlayButton, true},
        {"trimmed part, stuck", true, &TClipForm::spSkinButton2, false},
    };
    // The steps build on each other: each begins in the state the one before left, so "play,
    // stuck" starts from a paused player.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.What);
        if (s.Pressed == &TClipForm::spSkinButton2) {
            // The step before left the player playing; it has to be paused for a stuck start of
            // the trimmed part to show. Stuck is still false here, so this pause works.
            ClipForm->PauseButtonClick(nullptr);
            ClipForm->DIRudidi2State(nullptr, psPause);
        }
        player.Stuck = s.Stuck;
        TspSkinButton* b = ClipForm->*s.Pressed;
        // The click takes screen coordinates, so the button's middle is converted.
        const TPoint p = b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2));
        HeadlessClick(p.x, p.y);
        Pump();
        // A stuck player changes no state and so sends no event; the buttons must be right without
        // one.
        if (!s.Stuck)  // the player's event of its new state
            ClipForm->DIRudidi2State(nullptr, player.PlayState());
        EXPECT_EQ(player.Paused(), !s.Playing);
        EXPECT_EQ(ClipForm->PauseButton->Down(), !s.Playing);
        // Playing may show on either button, as the trimmed part has its own.
        EXPECT_EQ(ClipForm->PlayButton->Down() || ClipForm->spSkinButton2->Down(), s.Playing);
    }
}

// Play or "play the trimmed part" on a file that does not open (a fault, or
// no sound output) leaves neither pressed down: nothing plays. A fault is
// told each time, the want of a sound output once in a showing.
TEST_F(ClipFormTest, PlayThatOpensNothingLeavesThePlayButtonsUp)
{
    Open();
    // Stopped first, so that the next play has to open the file again, which then fails.
    ClipForm->StopButtonClick(nullptr);
    ClipForm->DIRudidi2State(nullptr, psStop);
    player.OpenFails = true;
    const struct {
        const char* What;
        bool NoSound;
        TspSkinButton* TClipForm::*Pressed;
        std::size_t Told;
    } cases[] = {
        {"play, a fault", false, &TClipForm::PlayButton, 1},
        {"play, no sound output", true, &TClipForm::PlayButton, 1},
        {"trimmed part, a fault", false, &TClipForm::spSkinButton2, 1},
        {"trimmed part, no sound output (said already)", true, &TClipForm::spSkinButton2, 0},
    };
    // The window stays shown throughout. The fourth case is told nothing because the second has
    // already given the message about the sound.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        player.NoSound = c.NoSound;
        reports.clear();
        messages.clear();
        TspSkinButton* b = ClipForm->*c.Pressed;
        const TPoint p = b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2));
        HeadlessClick(p.x, p.y);
        Pump();
        // Faults land in reports and the missing sound output in messages, so the sum covers both.
        EXPECT_EQ(reports.size() + messages.size(), c.Told) << "the failure is told";
        EXPECT_FALSE(ClipForm->PlayButton->Down());
        EXPECT_FALSE(ClipForm->spSkinButton2->Down());
        EXPECT_FALSE(ClipForm->PauseButton->Down());
    }
}

TEST_F(ClipFormTest, TheTrimmedPartPlaysInALoop)
{
    Open();
    ClipForm->PlayTrimmedClick(nullptr);
    // Playing the trimmed part begins with a seek to its start.
    EXPECT_EQ(player.Seeks.back(), 10 * kSecond);
    player.Seeks.clear();
    ClipForm->DIRudidi2Position(nullptr, 30 * kSecond);
    EXPECT_TRUE(player.Seeks.empty());
    // Reaching the end at 50 s sends the player back to 10 s; the position inside the part just
    // before caused no seek.
    ClipForm->DIRudidi2Position(nullptr, 50 * kSecond);
    ASSERT_EQ(player.Seeks.size(), 1u);
    EXPECT_EQ(player.Seeks[0], 10 * kSecond);
    // Any other playback command ends the loop.
    ClipForm->PauseButtonClick(nullptr);
    ClipForm->DIRudidi2Position(nullptr, 55 * kSecond);
    // Still the one seek from before, though 55 s is past the end.
    EXPECT_EQ(player.Seeks.size(), 1u);
}

TEST_F(ClipFormTest, ResetTakesTheWholeLength)
{
    Open();
    ClipForm->ResetClick(nullptr);
    // Value 0 sits at the origin 10, a place a drag of this handle is refused.
    EXPECT_EQ(ClipForm->imgTrimLeft->Left(), 10);
    EXPECT_EQ(ClipForm->imgTrimRight->Left(), 474);
    EXPECT_EQ(ClipForm->TimeStart->Text(), "00:00:00");
    // The end becomes the file's length, 100 s.
    EXPECT_EQ(ClipForm->TimeEnd->Text(), "00:01:40");
    EXPECT_EQ(ClipForm->videotrackbar2->Value(), 0);
}

TEST_F(ClipFormTest, FailuresAreReportedAndTheWindowStays)
{
    // With the library not loaded, showing the window tries to load it, and that fails first.
    player.Loaded = false;
    player.LoadFails = true;
    Open();
    ASSERT_EQ(reports.size(), 1u);
    // rfind from position 0 finds the mark only at the very start, so the rest of the text is left
    // open.
    EXPECT_EQ(reports[0].rfind("CLM_DIRudidi2LoadAVLib ", 0), 0u);
    player.LoadFails = false;
    // Now loading works and opening fails, which gives a report with another mark.
    player.OpenFails = true;
    reports.clear();
    ClipForm->PlayButtonClick(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "CLM_DIRudidi2Open Error open file: Could not open the file");
    // A song with no sound output to play on: said plainly, not reported.
    player.NoSound = true;
    player.Error = "song.mp3: no sound output could be opened.";
    reports.clear();
    messages.clear();
    ClipForm->PlayButtonClick(nullptr);
    EXPECT_TRUE(reports.empty()) << reports[0];
    // The user gets the fixed sentence, not the player's own error text with the file name.
    EXPECT_EQ(messages, std::vector<std::string>{NoSoundOutputText()});
    EXPECT_EQ(NoSoundOutputText(), "No sound output could be opened: the sound cannot be played.");
}

TEST_F(ClipFormTest, HundredHoursShowWithThreeDigits)
{
    // Set before Open, because the fake player hands over the length while opening.
    duration = 200LL * 3600 * kSecond;
    Open();
    ClipForm->DIRudidi2Position(nullptr, 100LL * 3600 * kSecond);
    EXPECT_EQ(ClipForm->lblPlayTime->Caption(), "100:00:00 / 200:00:00");
}

TEST_F(ClipFormTest, Screenshot)
{
    auto skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    AssignSkinData(ClipForm, skin.get());
    Open();
    // Moves the play position to 30 s, inside the trimmed part, so that it stands apart from both
    // handles in the picture.
    ClipForm->DIRudidi2Position(nullptr, 30 * kSecond);
    ClipForm->Repaint();
    Pump();
    const TRect r = ClipForm->BoundsRect();
    EXPECT_TRUE(tarnello::test::SaveScreenArea(r.left, r.top, r.Width(), r.Height(), "trim-window.png"));
    // The skin ends with this test body, but the window lives until TearDown, so it has to let go
    // of the skin here.
    AssignSkinData(ClipForm, nullptr);
}

}  // namespace
