/*
 * Runs the trim window for the selected queue item, with Bar holding the start and end times and
 * the controls merely showing them. Handle drags, the set buttons and typed times change Bar
 * first, and ShowBar then copies its state to the handles, the line and the time boxes. The player
 * reports length, position and state back through three events, which move the slider, keep
 * trimmed playback looping and tidy up at the end. The item itself is written only in OkClick,
 * after the times have passed their checks.
 */
#include "app/windows/ClipForm.h"

#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/ErrorReport.h"
#include "app/core/MediaQueue.h"
#include "app/core/TimeText.h"
#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreviewPanel.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Exceptions.h"
#include "platform/user/User.h"

TClipForm* ClipForm = nullptr;

// The object and handler names in this text are matched by the entries in DeclarePublished. The
// pixel places of the handles and the line are only starting values, since ShowBar computes them
// again from the track bar.
std::string_view TClipForm::FormDescription()
{
    return R"(object ClipForm: TClipForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 494
  ClientHeight = 467
  Caption = 'Trim'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  OnClose = FormClose
  object spFormSkinner1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
  end
  object panPreview: TPanel
    Left = 19
    Top = 20
    Width = 464
    Height = 271
    BevelOuter = bvNone
    Caption = ''
    Color = clBlack
  end
  object videotrackbar2: TspSkinTrackBar
    CanFocused = True
    Left = 19
    Top = 305
    Width = 464
    Height = 20
    MinValue = 0
    MaxValue = 1000
    OnStartDragButton = videotrackbar2StartDragButton
    OnLastChange = videotrackbar2LastChange
  end
  object TrimmedTimeLine: TShape
    Left = 24
    Top = 333
    Width = 447
    Height = 1
  end
  object imgTrimLeft: TImage
    Left = 11
    Top = 327
    Width = 12
    Height = 12
    OnMouseDown = imgTrimLeftMouseDown
    OnMouseMove = imgTrimLeftMouseMove
    OnMouseUp = imgTrimLeftMouseUp
  end
  object imgTrimRight: TImage
    Left = 473
    Top = 327
    Width = 12
    Height = 12
    OnMouseDown = imgTrimRightMouseDown
    OnMouseMove = imgTrimRightMouseMove
    OnMouseUp = imgTrimRightMouseUp
  end
  object PlayButton: TspSkinButton
    Left = 19
    Top = 350
    Width = 25
    Height = 25
    Caption = ''
    GroupIndex = 1
    ShowHint = True
    Hint = 'Play full video'
    OnClick = PlayButtonClick
  end
  object PauseButton: TspSkinButton
    Left = 47
    Top = 350
    Width = 25
    Height = 25
    Caption = ''
    GroupIndex = 1
    ShowHint = True
    Hint = 'Pause'
    OnClick = PauseButtonClick
  end
  object StopButton: TspSkinButton
    Left = 75
    Top = 350
    Width = 25
    Height = 25
    Caption = ''
    ShowHint = True
    Hint = 'Stop'
    OnClick = StopButtonClick
  end
  object spSkinButton1: TspSkinButton
    Left = 113
    Top = 350
    Width = 25
    Height = 25
    Caption = ''
    ShowHint = True
    Hint = 'Set start'
    OnClick = SetStartClick
  end
  object spSkinButton3: TspSkinButton
    Left = 141
    Top = 350
    Width = 25
    Height = 25
    Caption = ''
    ShowHint = True
    Hint = 'Set end'
    OnClick = SetEndClick
  end
  object spSkinButton2: TspSkinButton
    Left = 169
    Top = 350
    Width = 25
    Height = 25
    Caption = ''
    GroupIndex = 1
    ShowHint = True
    Hint = 'Play trimmed part'
    OnClick = PlayTrimmedClick
  end
  object spSkinStdLabel3: TspSkinStdLabel
    Left = 240
    Top = 355
    Width = 80
    Height = 14
    Caption = 'Play time:'
  end
  object lblPlayTime: TspSkinLabel
    Left = 331
    Top = 352
    Width = 152
    Height = 20
    BorderStyle = bvFrame
    Alignment = taCenter
    Caption = '00:00:00 / 00:00:00'
  end
  object spSkinStdLabel1: TspSkinStdLabel
    Left = 19
    Top = 394
    Width = 90
    Height = 14
    Caption = 'Set start time:'
  end
  object TimeStart: TspSkinTimeEdit
    Left = 110
    Top = 390
    Width = 86
    Height = 20
    Text = '00:00:00'
  end
  object spSkinSpeedButton1: TspSkinButton
    Left = 199
    Top = 390
    Width = 48
    Height = 20
    Caption = 'OK'
    OnClick = StartOkClick
  end
  object spSkinStdLabel2: TspSkinStdLabel
    Left = 254
    Top = 394
    Width = 90
    Height = 14
    Caption = 'Set end time:'
  end
  object TimeEnd: TspSkinTimeEdit
    Left = 346
    Top = 390
    Width = 86
    Height = 20
    Text = '00:00:00'
  end
  object spSkinSpeedButton2: TspSkinButton
    Left = 435
    Top = 390
    Width = 48
    Height = 20
    Caption = 'OK'
    OnClick = EndOkClick
  end
  object spSkinButton6: TspSkinButton
    Left = 11
    Top = 427
    Width = 85
    Height = 25
    Caption = 'Reset'
    OnClick = ResetClick
  end
  object spSkinButton4: TspSkinButton
    Left = 304
    Top = 427
    Width = 85
    Height = 25
    Caption = 'OK'
    OnClick = OkClick
    Default = True
  end
  object spSkinButton5: TspSkinButton
    Left = 398
    Top = 427
    Width = 85
    Height = 25
    Caption = 'Cancel'
    OnClick = CancelClick
    Cancel = True
  end
end
)";
}

// The engine is made first because the wrapper keeps a pointer to it, and Player is a plain
// pointer to that wrapper, owning nothing. As DIRudidi2 is declared before FEnginePlayer, the
// wrapper is destroyed before the engine it points to. The events are connected here and not in
// the description, because the engine is no control of the window.
TClipForm::TClipForm(TComponent* AOwner) : TForm(AOwner)
{
    DIRudidi2 = std::make_unique<TDIRudidi>(nullptr);
    FEnginePlayer = std::make_unique<TWindowPlayerOf>(DIRudidi2.get());
    Player = FEnginePlayer.get();
    DIRudidi2->OnFileOpen = MakeEvent(this, &TClipForm::DIRudidi2FileOpen);
    DIRudidi2->OnPosition = MakeEvent(this, &TClipForm::DIRudidi2Position);
    DIRudidi2->OnState = MakeEvent(this, &TClipForm::DIRudidi2State);
}

// Stops the engine directly and not through Player, which can be set to another object from
// outside.
TClipForm::~TClipForm()
{
    // The player's threads end before the window's controls go.
    if (DIRudidi2)
        DIRudidi2->Stop(true);
}

// One-time set-up of pictures, captions and hints; whatever depends on the item waits for
// FormShow.
void TClipForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    panPreview->SetColor(clBlack);
    // ProgramFolder is joined without a separator, so it has to end with one, whereas the picture
    // names below bring their own leading slash.
    const std::string skin = App().SkinFolder.empty() ? App().ProgramFolder + "skin-new" : App().SkinFolder;
    for (auto [image, file] : {std::pair{imgTrimLeft, "/trim_left.bmp"}, std::pair{imgTrimRight, "/trim_right.bmp"}}) {
        // The try block sits inside the loop, so a left picture that fails to load does not keep
        // the right one from loading.
        try {
            if (FileExists(skin + file))
                image->Picture()->LoadFromFile(skin + file);
        } catch (const Exception&) {
            // A broken picture leaves the handle blank; it still drags.
        }
    }
    // Without the main window or its image list the buttons stay blank, as their captions are
    // empty in the description.
    if (MainForm && MainForm->PlayerImages) {
        // Each button is paired with its place in the main window's image list; index 3 is skipped
        // on purpose of the pairing, so the numbers do not follow the buttons' order.
        const std::pair<TspSkinButton*, int> images[] = {{PlayButton, 0},    {PauseButton, 1},   {StopButton, 2},
                                                         {spSkinButton1, 4}, {spSkinButton3, 5}, {spSkinButton2, 6}};
        for (auto [button, index] : images) {
            button->SetImageList(MainForm->PlayerImages);
            button->SetImageIndex(index);
        }
    }
    SetCaption(TranslateText("Trim"));
    spSkinStdLabel3->SetCaption(TranslateText("Play time:"));
    spSkinStdLabel1->SetCaption(TranslateText("Set start time:"));
    spSkinStdLabel2->SetCaption(TranslateText("Set end time:"));
    for (TControl* c : {static_cast<TControl*>(spSkinSpeedButton1), static_cast<TControl*>(spSkinSpeedButton2),
                        static_cast<TControl*>(spSkinButton4)})
        c->SetCaption(TranslateText("OK"));
    spSkinButton6->SetCaption(TranslateText("Reset"));
    spSkinButton5->SetCaption(TranslateText("Cancel"));
    // Each hint is translated in place from the English text of the description. This relies on
    // running once per window: a second pass would look up text that is already translated.
    for (TControl* c : {static_cast<TControl*>(PlayButton), static_cast<TControl*>(PauseButton),
                        static_cast<TControl*>(StopButton), static_cast<TControl*>(spSkinButton1),
                        static_cast<TControl*>(spSkinButton3), static_cast<TControl*>(spSkinButton2)})
        c->SetHint(TranslateText(c->Hint()));
    TrimmedTimeLine->Pen()->SetColor(static_cast<TColor>(11441742));
    TrimmedTimeLine->Brush()->SetStyle(bsClear);
    // Eight characters are just enough for a time written as 00:00:00.
    TimeStart->SetMaxLength(8);
    TimeEnd->SetMaxLength(8);
}

// Reads the left handle's Top, so the handles must be placed first, as ShowBar does. With the
// handle at 327 and a handle width of 12, the line lies at 327 + 12 / 2 = 333.
void TClipForm::LayoutTrimBar()
{
    TrimmedTimeLine->SetBounds(Bar.LineLeft(), imgTrimLeft->Top() + TTrimBar::kHandleWidth / 2, Bar.LineWidth(), 1);
    TrimmedTimeLine->SetVisible(Bar.LineWidth() > 0);
}

// Goes one way, from Bar to the controls, and rewrites both time boxes. Text typed but not yet
// taken is lost here, so callers read the boxes before calling this.
void TClipForm::ShowBar()
{
    // The handles hang two pixels below the track bar: 305 + 20 + 2 = 327 with the places in the
    // description.
    const int top = videotrackbar2->Top() + videotrackbar2->Height() + 2;
    imgTrimLeft->SetBounds(Bar.LeftHandle(), top, TTrimBar::kHandleWidth, TTrimBar::kHandleWidth);
    imgTrimRight->SetBounds(Bar.RightHandle(), top, TTrimBar::kHandleWidth, TTrimBar::kHandleWidth);
    LayoutTrimBar();
    TimeStart->SetTime(Bar.StartText());
    TimeEnd->SetTime(Bar.EndText());
}

// Prepares a fresh showing and starts playing at once. The window object can be shown again, so
// state left from the last showing is put back before the player is touched.
void TClipForm::FormShow(TObject*)
{
    SetClientHeight(467);
    if (spSkinButton4->CanFocus())
        spSkinButton4->SetFocus();
    // May be null, in which case the bar is shown with zero times.
    const TMediaFile* item = CurrentItem();
    PlayTrimmedPart = false;
    // Must be reset before PlayButtonClick below: a leftover psPause would make it resume the
    // player instead of opening the current item.
    LastPlayState = psStop;
    FDuration = 0;
    // A want of sound output, or a source gone or damaged, is said once as
    // the window opens, not again at each Play.
    FOpening.BeginShowing();
    // The bar takes its pixel scale from the track bar's actual width, so handles and slider span
    // the same stretch.
    Bar = TTrimBar(videotrackbar2->Width());
    // The first Show gives the handles and boxes valid state before the player's events start to
    // use Bar; the length is still passed as 0.
    Bar.Show(item ? item->TimeStart : 0, item ? item->TimeEnd : 0, 0);
    ShowBar();
    // Opens and plays the item. DIRudidi2FileOpen stores the length in FDuration on the way; if
    // opening fails it stays 0, and the second Show gets 0 again.
    PlayButtonClick(this);
    // The length is known once the player opened the item.
    Bar.Show(item ? item->TimeStart : 0, item ? item->TimeEnd : 0, FDuration);
    ShowBar();
    FOpening.EndShowing();
}

// Hands FOpening the steps as two callables, one that loads the libraries and one that opens the
// source, so that the reporting of failures stays in one place.
bool TClipForm::OpenFile(const std::string& AFileName)
{
    // The preview starts at the volume set in the main window; without that window the player
    // keeps its own.
    if (MainForm && MainForm->VolumeTrackBar)
        Player->SetAudioVolume(MainForm->VolumeTrackBar->Value());
    const std::string libraries = App().ProgramFolder + "LibAV";
    // The SDL library loaded along with the media libraries is refused while
    // another player of the program holds it (the dynamic linker answers its
    // name with a copy already loaded): the media libraries alone then do,
    // and the player loads a private SDL copy of its own, the third (the
    // number passed below).
    const bool withSDL = !Player->SDLLibLoaded();
    const TPlayerReportTexts texts{TranslateText("Error Loading AV Lib"), "CLM_DIRudidi2LoadAVLib",
                                   TranslateText("Error loading SDL library"), "CLM_SDlLibLoad",
                                   TranslateText("Error open file"), "CLM_DIRudidi2Open"};
    // The loader tries with SDL first and once more without it if that fails. When withSDL is
    // already false, the second half is skipped, as it would only repeat the same call.
    return FOpening.Open(
        *Player, texts, 3,
        [&] { return Player->LoadAVLib(libraries, withSDL) || (withSDL && Player->LoadAVLib(libraries, false)); },
        AFileName, [&] {
            // The video stream is chosen before Open, so that the choice is in place when the file
            // is opened. The picture is drawn into the preview panel through its window handle.
            Player->SetVideoStream(MainPictureOf(CurrentItem()));
            return Player->Open(AFileName, panPreview->Handle(), false);
        });
}

// Answers the player through the two reference parameters: the picture area is the whole preview
// panel, whatever the frame size. The length kept here is what the slider, the play time and the
// second Bar.Show in FormShow depend on.
void TClipForm::DIRudidi2FileOpen(TObject*, const std::int64_t ADuration, int, int, int& AScreenWidth,
                                  int& AScreenHeight)
{
    AScreenWidth = panPreview->Width();
    AScreenHeight = panPreview->Height();
    FDuration = ADuration;
}

// Called with the player's current time in microseconds; it moves the slider, updates the time
// text and closes the loop of trimmed playback.
void TClipForm::DIRudidi2Position(TObject*, const std::int64_t APTS)
{
    // Setting the slider or seeking may lead back into this method before it has finished; such a
    // nested call is dropped.
    if (PositionBusy)
        return;
    PositionBusy = true;
    // While the user drags the slider the player must not pull it away, and without a known length
    // a time has no place on the bar.
    if (APTS >= 0 && FDuration > 0 && !PositionDragging)
        videotrackbar2->SetValue(Bar.PositionToBarValue(APTS));
    // A report of zero leaves the text and LastPosition as they were, so the set buttons work with
    // the last time above zero.
    if (APTS > 0) {
        lblPlayTime->SetCaption(FormatMicroseconds(APTS) + " / " + FormatMicroseconds(FDuration));
        LastPosition = APTS;
    }
    // Repeats the trimmed part: with a trim from 10 s to 20 s, the first report at or past
    // 20,000,000 seeks back to 10,000,000. Clearing PlayTrimmedPart elsewhere is what ends the
    // loop.
    if (PlayTrimmedPart && APTS >= Bar.TrimEnd())
        Player->Seek(Bar.TrimStart(), true);
    PositionBusy = false;
}

// Keeps the state for PlayButtonClick, which uses it to choose between resuming and opening.
// Reaching the end of the file is handled just as if Stop had been pressed.
void TClipForm::DIRudidi2State(TObject*, TPlayState APlayState)
{
    LastPlayState = APlayState;
    if (APlayState == psEnd)
        StopButtonClick(this);
}

// X is measured within the handle's own picture, so the point where it was grabbed is kept for the
// move to subtract. Looping goes off first, or a position report could seek away during the drag.
void TClipForm::imgTrimLeftMouseDown(TObject*, TMouseButton, TShiftState, int X, int)
{
    PlayTrimmedPart = false;
    LeftHandleDragging = true;
    LeftDragStartX = X;
    Player->Pause();
}

void TClipForm::imgTrimRightMouseDown(TObject*, TMouseButton, TShiftState, int X, int)
{
    PlayTrimmedPart = false;
    RightHandleDragging = true;
    RightDragStartX = X;
    Player->Pause();
}

// The handle moves under the mouse, so X is relative to its latest place. With the handle at 100,
// grabbed at 5 and the mouse now at 9, the new place asked for is 100 + 9 - 5 = 104. The controls
// are redrawn only when the bar reports a change.
void TClipForm::imgTrimLeftMouseMove(TObject*, TShiftState, int X, int)
{
    if (LeftHandleDragging && Bar.DragLeftHandle(Bar.LeftHandle() + X - LeftDragStartX))
        ShowBar();
}

// Same reckoning as for the left handle, with the right handle's own grab point.
void TClipForm::imgTrimRightMouseMove(TObject*, TShiftState, int X, int)
{
    if (RightHandleDragging && Bar.DragRightHandle(Bar.RightHandle() + X - RightDragStartX))
        ShowBar();
}

// Settles the drag: the bar gives the time for the handle's final place, and the player shows the
// picture there. A release without a press on this handle does nothing.
void TClipForm::imgTrimLeftMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    if (!LeftHandleDragging)
        return;
    LeftHandleDragging = false;
    const std::int64_t t = Bar.ReleaseLeftHandle();
    ShowBar();
    // The seek comes before the resume, so playing goes on from the new start and not from where
    // the drag began.
    Player->Seek(t, true);
    if (Player->Paused())
        Player->Resume();
}

// Mirrors the left handle's release, except that the player goes to the new end time and plays on
// from there, with looping still off.
void TClipForm::imgTrimRightMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    if (!RightHandleDragging)
        return;
    RightHandleDragging = false;
    const std::int64_t t = Bar.ReleaseRightHandle();
    ShowBar();
    Player->Seek(t, true);
    if (Player->Paused())
        Player->Resume();
}

// Plays the whole item, not the trimmed part. A paused item is resumed; in any other state the
// source is opened anew. FormShow calls this too, to start playing as the window opens.
void TClipForm::PlayButtonClick(TObject*)
{
    PlayTrimmedPart = false;
    if (LastPlayState == psPause) {
        Player->Resume();
        // (the buttons show what the player does: a resume it could not
        // carry out leaves it paused)
        (Player->Paused() ? PauseButton : PlayButton)->SetDown(true);
    } else if (!OpenFile(CurrentSource())) {
        PlayButton->SetDown(false);  // nothing plays (the failure was told)
    }
}

// Works as a toggle: a second press resumes. The button to hold down is therefore chosen from what
// the player reports afterwards.
void TClipForm::PauseButtonClick(TObject*)
{
    PlayTrimmedPart = false;
    Player->TogglePause();
    (Player->Paused() ? PauseButton : PlayButton)->SetDown(true);
}

// Also serves the end of the file and the closing of the window, so it has to work when nothing is
// playing.
void TClipForm::StopButtonClick(TObject*)
{
    PlayTrimmedPart = false;
    // These three share a group in the description and show what is playing, so all are released;
    // the Stop button itself is not in the group.
    for (TspSkinButton* b : {spSkinButton2, PlayButton, PauseButton})
        b->SetDown(false);
    Player->Stop(true);
    // Slider and time text are set to the full length after the stop, so they replace what the
    // last position report left there.
    videotrackbar2->SetValue(videotrackbar2->MaxValue());
    panPreview->Repaint();
    lblPlayTime->SetCaption(FormatMicroseconds(FDuration) + " / " + FormatMicroseconds(FDuration));
}

// The bar gets both the last time reported by the player and the slider's value, as the two can
// differ, for instance after a stop has put the slider at its maximum.
void TClipForm::SetStartClick(TObject*)
{
    Bar.SetStartAtPosition(LastPosition, videotrackbar2->Value());
    ShowBar();
}

void TClipForm::SetEndClick(TObject*)
{
    Bar.SetEndAtPosition(LastPosition, videotrackbar2->Value());
    ShowBar();
}

// Opens the source if nothing is loaded, resumes a paused player, or jumps to the start of the
// trim if it is already playing. It asks the player for its state directly and does not go by
// LastPlayState.
void TClipForm::PlayTrimmedClick(TObject*)
{
    // Set before playing starts, so that position reports already apply the loop.
    PlayTrimmedPart = true;
    const TPlayState state = Player->PlayState();
    if (state == psStop || state == psEnd) {
        if (OpenFile(CurrentSource()))
            Player->Seek(Bar.TrimStart(), false);
        else
            spSkinButton2->SetDown(false);  // nothing plays (the failure was told)
    } else if (Player->Paused()) {
        // Resuming does not seek to the trim start. With a trim from 10 s to 20 s and a pause at
        // 25 s, the next position report sends the player back to 10 s.
        Player->Resume();
        (Player->Paused() ? PauseButton : spSkinButton2)->SetDown(true);
    } else
        Player->Seek(Bar.TrimStart(), false);
}

// Serves one box and its own OK button. ShowBar then rewrites both boxes, so text waiting in the
// other box is replaced by the bar's time.
bool TClipForm::TakeTypedTime(TspSkinTimeEdit* AEdit, const std::string& AText)
{
    const auto t = ParseTrimTime(AText);
    if (!t) {
        Say(InvalidTimeMessage(AText));
        return false;
    }
    // The control is compared by address: the start box sets the start, and any other box counts
    // as the end.
    if (AEdit == TimeStart)
        Bar.TypeStart(*t);
    else
        Bar.TypeEnd(*t);
    ShowBar();
    return true;
}

// Works in three stages: read both boxes, check the pair, then change the bar. Each early return
// comes before the first change, so a refusal leaves Bar as it was.
bool TClipForm::TakeTypedTimes()
{
    // A box whose text is still what the bar put there keeps the bar's exact
    // time (the box shows whole seconds only). Both texts are read and
    // checked before the bar takes either: taking an end before the start
    // would move the start box onto it, and a refused OK leaves both boxes
    // as the user typed them.
    const std::string start = TimeStart->Text(), end = TimeEnd->Text();
    // With a start of 10.4 s the box shows 00:00:10. Left alone, it equals StartText and the start
    // stays 10.4 s; parsing it would cut it to 10 s.
    const bool startTyped = start != Bar.StartText(), endTyped = end != Bar.EndText();
    std::int64_t startTime = Bar.TrimStart(), endTime = Bar.TrimEnd();
    // Writes the time only when the text was typed and could be read; an untouched box passes with
    // the bar's exact time still in place.
    const auto read = [this](bool ATyped, const std::string& AText, std::int64_t& ATime) {
        if (!ATyped)
            return true;
        const auto t = ParseTrimTime(AText);
        if (!t) {
            Say(InvalidTimeMessage(AText));
            return false;
        }
        ATime = *t;
        return true;
    };
    // The start is read first and a failure there skips the end, so the user gets one message at a
    // time.
    if (!read(startTyped, start, startTime) || !read(endTyped, end, endTime))
        return false;
    // Applies to untouched times as well; equal times are refused too, since the part would have
    // no length.
    if (endTime <= startTime) {
        Say(TranslateText(kTrimEndNotAfterStart));
        return false;
    }
    if (startTyped)
        Bar.TypeStart(startTime);
    if (endTyped)
        Bar.TypeEnd(endTime);
    ShowBar();
    return true;
}

void TClipForm::StartOkClick(TObject*) { TakeTypedTime(TimeStart, TimeStart->Text()); }

void TClipForm::EndOkClick(TObject*) { TakeTypedTime(TimeEnd, TimeEnd->Text()); }

// Changes only the bar and the controls; the item keeps its stored times until OK is pressed.
void TClipForm::ResetClick(TObject*)
{
    Bar.Reset();
    ShowBar();
    videotrackbar2->SetValue(0);
}

// The one way the window's times reach the item. Each refusal returns without setting a modal
// result, which keeps the window open.
void TClipForm::OkClick(TObject*)
{
    TMediaFile* item = CurrentItem();
    // A row a run holds keeps the times its task was made with.
    if (!item || RunHoldsRows()) {
        SetModalResult(mrCancel);
        return;
    }
    // Times typed but not yet taken with their own OK button (Enter in a
    // time box presses this one) count as what the user set. An end not
    // after the start would convert nothing: it is said and the window stays
    // open with the item untouched.
    if (!TakeTypedTimes())
        return;
    // A last check by the bar itself on the times it now holds; an empty string means there is
    // nothing to report.
    if (const std::string problem = Bar.CheckTimes(); !problem.empty()) {
        Say(TranslateText(problem));
        return;
    }
    // From here on the item is changed. The size estimate follows because it should be made with
    // the new times, and the list is redrawn last so that it shows the result.
    Bar.WriteTo(*item);
    // The selected row is lowered by one for the estimate: row 1 becomes index 0.
    EstimateOutputSize(SelectedRow() - 1);
    if (MainForm && MainForm->sgList)
        MainForm->sgList->Invalidate();
    SetModalResult(mrOk);
}

void TClipForm::CancelClick(TObject*) { SetModalResult(mrCancel); }

// From here until the drag's final change, position reports leave the slider to the user, and
// looping is off so the chosen place is not overridden.
void TClipForm::videotrackbar2StartDragButton(TObject*)
{
    PositionDragging = true;
    PlayTrimmedPart = false;
}

// Ignores changes while the primary mouse button is still held, so the player seeks once on
// release. An empty PrimaryButtonDown counts as a button that is up.
void TClipForm::videotrackbar2LastChange(TObject*)
{
    if (PrimaryButtonDown && PrimaryButtonDown())
        return;
    Player->Seek(Bar.BarValueToTime(videotrackbar2->Value()), false);
    // Cleared after the seek has been asked for, so position reports do not move the slider back
    // to the old place before that.
    PositionDragging = false;
}

// Runs however the window is closed, so the sound and picture do not go on behind a hidden window.
void TClipForm::FormClose(TObject*, TCloseAction&)
{
    PlayTrimmedPart = false;
    StopButtonClick(this);
}

// Names here must match the description's spelling exactly. Of the player's events only
// DIRudidi2FileOpen is listed; all three are connected by the constructor, not through these
// names.
void TClipForm::DeclarePublished(TPublisher<TClipForm>& P)
{
    P.Member("spFormSkinner1", &TClipForm::spFormSkinner1);
    P.Member("panPreview", &TClipForm::panPreview);
    P.Member("videotrackbar2", &TClipForm::videotrackbar2);
    P.Member("imgTrimLeft", &TClipForm::imgTrimLeft);
    P.Member("imgTrimRight", &TClipForm::imgTrimRight);
    P.Member("TrimmedTimeLine", &TClipForm::TrimmedTimeLine);
    P.Member("PlayButton", &TClipForm::PlayButton);
    P.Member("PauseButton", &TClipForm::PauseButton);
    P.Member("StopButton", &TClipForm::StopButton);
    P.Member("spSkinButton1", &TClipForm::spSkinButton1);
    P.Member("spSkinButton3", &TClipForm::spSkinButton3);
    P.Member("spSkinButton2", &TClipForm::spSkinButton2);
    P.Member("spSkinStdLabel1", &TClipForm::spSkinStdLabel1);
    P.Member("spSkinStdLabel2", &TClipForm::spSkinStdLabel2);
    P.Member("spSkinStdLabel3", &TClipForm::spSkinStdLabel3);
    P.Member("TimeStart", &TClipForm::TimeStart);
    P.Member("TimeEnd", &TClipForm::TimeEnd);
    P.Member("spSkinSpeedButton1", &TClipForm::spSkinSpeedButton1);
    P.Member("spSkinSpeedButton2", &TClipForm::spSkinSpeedButton2);
    P.Member("lblPlayTime", &TClipForm::lblPlayTime);
    P.Member("spSkinButton6", &TClipForm::spSkinButton6);
    P.Member("spSkinButton4", &TClipForm::spSkinButton4);
    P.Member("spSkinButton5", &TClipForm::spSkinButton5);
    P.Handler("FormCreate", &TClipForm::FormCreate);
    P.Handler("FormShow", &TClipForm::FormShow);
    P.Handler("FormClose", &TClipForm::FormClose);
    P.Handler("DIRudidi2FileOpen", &TClipForm::DIRudidi2FileOpen);
    P.Handler("imgTrimLeftMouseDown", &TClipForm::imgTrimLeftMouseDown);
    P.Handler("imgTrimLeftMouseMove", &TClipForm::imgTrimLeftMouseMove);
    P.Handler("imgTrimLeftMouseUp", &TClipForm::imgTrimLeftMouseUp);
    P.Handler("imgTrimRightMouseDown", &TClipForm::imgTrimRightMouseDown);
    P.Handler("imgTrimRightMouseMove", &TClipForm::imgTrimRightMouseMove);
    P.Handler("imgTrimRightMouseUp", &TClipForm::imgTrimRightMouseUp);
    P.Handler("PlayButtonClick", &TClipForm::PlayButtonClick);
    P.Handler("PauseButtonClick", &TClipForm::PauseButtonClick);
    P.Handler("StopButtonClick", &TClipForm::StopButtonClick);
    P.Handler("SetStartClick", &TClipForm::SetStartClick);
    P.Handler("SetEndClick", &TClipForm::SetEndClick);
    P.Handler("PlayTrimmedClick", &TClipForm::PlayTrimmedClick);
    P.Handler("StartOkClick", &TClipForm::StartOkClick);
    P.Handler("EndOkClick", &TClipForm::EndOkClick);
    P.Handler("ResetClick", &TClipForm::ResetClick);
    P.Handler("OkClick", &TClipForm::OkClick);
    P.Handler("CancelClick", &TClipForm::CancelClick);
    P.Handler("videotrackbar2StartDragButton", &TClipForm::videotrackbar2StartDragButton);
    P.Handler("videotrackbar2LastChange", &TClipForm::videotrackbar2LastChange);
}
