/*
 * Connects the main window to the objects that paint its queue, edit its items, show preset values
 * and play the preview. One TMainWindowParts per window builds and owns these objects and joins
 * them with callbacks. The hooks filled at the end find that object through Parts on each call, so
 * no hook holds a window. A selected item flows from the queue operations into the audio, subtitle
 * and deinterlace controls, and on to the profile field and the parameter grid. Choices made there
 * go back to the shared program data, after which the grids are repainted. The hooks have to be
 * filled before a window is created.
 */
#include "app/windows/MainWindowQueue.h"

#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/ErrorReport.h"
#include "app/core/MediaQueue.h"
#include "app/core/PresetFiles.h"
#include "app/core/Settings.h"
#include "app/windows/CropForm.h"
#include "app/windows/GridWheel.h"
#include "app/windows/LoadForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/OutputPanel.h"
#include "app/windows/ParamGrid.h"
#include "app/windows/PreviewPanel.h"
#include "app/windows/ProfilePickerForm.h"
#include "app/windows/QueueGridPaint.h"
#include "app/windows/QueueItemOps.h"
#include "app/windows/SettingsForm.h"
#include "app/windows/UserMessages.h"
#include "engine/player/FFPlay.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/UserText.h"
#include "platform/shell/ShellOpen.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/lists/SelectDirDialog.h"

#include <memory>

namespace {

// A window without the image yields null rather than a crash, so a null picture can reach the
// painter and the parameter grid.
TGraphic* GraphicOf(TImage* Image) { return Image ? Image->Picture()->Graphic() : nullptr; }

// Null stands for a missing list as well as an index outside it. A list of two pictures asked for
// 0 to 3, as WirePicker does, gives two pictures and two nulls.
TGraphic* PngOf(TspPngImageList* List, int Index)
{
    if (!List || Index < 0 || Index >= List->Count())
        return nullptr;
    return List->PngImages()->GetItem(Index)->PngImage();
}

// What the main window's hooks work with; one per main window, made at the
// end of its creation and freed before its controls.
class TMainWindowParts : public TObject {
public:
    // The queue is set up before the preview exists, which is why the callback for removed items
    // tests Preview first.
    explicit TMainWindowParts(TMainForm& F) : Form(F)
    {
        SetUpQueue();
        SetUpParameters();
        SetUpPreview();
        // The handler keeps a reference to the form and is registered outside this object, so the
        // destructor has to take it back.
        SetRowsChangingHandler([&F] { EndOpenBoxes(F); });
    }

    // Runs while the window's controls still exist. Handlers that point into this object are
    // emptied first, because the members they call are destroyed right after this body.
    ~TMainWindowParts() override
    {
        SetRowsChangingHandler({});
        if (Form.ParamGrid)
            Form.ParamGrid->OnTopLeftChanged = {};
        if (Form.ParamGrid)
            Form.ParamGrid->OnMouseWheel = {};
        // The player's threads end before the panel its events reach goes.
        DIRudidi->Stop(true);
        // Emptied only after Stop, and before the members go: Preview is destroyed ahead of the
        // player that would call it.
        DIRudidi->OnFileOpen = {};
        DIRudidi->OnPosition = {};
        DIRudidi->OnState = {};
        if (Form.VideoTrackBar) {
            Form.VideoTrackBar->OnStartDragButton = {};
            Form.VideoTrackBar->OnLastChange = {};
        }
        if (Form.VolumeTrackBar)
            Form.VolumeTrackBar->OnChange = {};
    }

    TMainForm& Form;
    // The order of these members matters, since they are destroyed from last to first. Ops keeps a
    // pointer to Painter, PlayerPort one to DIRudidi and Preview one to PlayerPort, so each user
    // goes before what it uses.
    std::unique_ptr<TQueueGridPainter> Painter;
    std::unique_ptr<TQueueItemOps> Ops;
    std::unique_ptr<TParamGrid> Params;
    std::unique_ptr<TDIRudidi> DIRudidi;  // the main preview's player
    std::unique_ptr<TPreviewPlayerOf> PlayerPort;
    std::unique_ptr<TPreviewPanel> Preview;

    // This is a grid row, not an item index: the output panel's functions count the first item as
    // row 1.
    int SelectedRow() const { return Form.sgList->Row(); }

    // The selected item's own choices: audio tracks, subtitles, deinterlacing.
    void ShowItemChoices(int Index)
    {
        auto& app = App();
        // Index counts items from 0. With nothing selected or a stale index the controls keep what
        // they showed.
        if (Index < 0 || Index >= static_cast<int>(app.MediaFiles.size()))
            return;
        const TMediaFile& item = app.MediaFiles[static_cast<std::size_t>(Index)];
        const bool dvd = app.MediaMode == 1;
        // Raised while the controls are filled, so that the filling does not pass for a choice of
        // the user and get written back to the item. It has to be lowered again on every way out.
        Form.FChanging = true;
        Form.cboAudio->Items()->Clear();
        Form.cboSubtitle->Items()->Clear();
        if (dvd && item.DVDTitleInfo) {
            // A title's streams come from its record; the choice is its selection's.
            Form.FillDVDTitleControls(*item.DVDTitleInfo);
        } else {
            auto fill = [](TspSkinComboBox* Box, const std::vector<std::string>& Entries, int Selected) {
                for (const std::string& e : Entries)
                    Box->Items()->Add(e);
                // A stored index that no longer fits selects nothing. With two entries, index 1 is
                // kept while 2 becomes -1, and an empty list always gives -1.
                Box->SetItemIndex(Selected >= 0 && Selected < static_cast<int>(Entries.size()) ? Selected : -1);
            };
            fill(Form.cboAudio, item.AudioTracks, item.AudioTrackIndex);
            fill(Form.cboSubtitle, item.Subtitles, item.SubtitleIndex);
            Form.chkDeinterlace->SetChecked(item.Deinterlace);
        }
        Form.FChanging = false;
        ShowCurrentPreset(Form);
        Form.ParamGrid->Invalidate();
    }

    // Serves both the grid's scroll event and the wheel handler below, which passes a null sender;
    // the sender is therefore not to be used here.
    void ParamGridScrolled(TObject*)
    {
        if (Form.cmbParams->Visible())
            Form.cmbParamsExit(&Form);
    }

    void ParamGridMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled)
    {
        // Set before anything else and whatever the scrolling does, so the grid's own wheel
        // handling stays out.
        Handled = true;
        ScrollRowsByWheel(*Form.ParamGrid, WheelDelta, 1, [this] { ParamGridScrolled(nullptr); });
    }

    // Goes through the preview rather than straight to the player, so that the preview's OnVolume
    // can bring the edit window along.
    void VolumeChanged(TObject*) { Preview->VolumeTrackBarChange(Form.VolumeTrackBar->Value()); }

private:
    void SetUpQueue()
    {
        TMainForm& F = Form;
        Painter = std::make_unique<TQueueGridPainter>(F.sgList);
        // The grid keeps calling the window's handler, which reaches the
        // painter through the hooks.
        const auto draw = F.sgList->OnDrawCell;
        Painter->SetUpGrid();
        F.sgList->OnDrawCell = draw;
        Painter->SyncRowCount();
        Painter->FitColumnsToWidth();
        TQueueGridPictures& p = Painter->Pictures;
        p.ColumnCaptionBar = GraphicOf(F.imgTableColumnCaptionBar);
        p.TableRow = GraphicOf(F.imgTableRow);
        p.Check = GraphicOf(F.imgCheck);
        p.Uncheck = GraphicOf(F.imgUncheck);
        p.Converted = GraphicOf(F.imgConverted);
        p.Cancelled = GraphicOf(F.imgCancelled);
        p.MusicIcon = GraphicOf(F.MusicIcon);
        // These two bitmaps stay the window's property; the painter only borrows the pointers and
        // must not outlive them.
        p.Progress = F.ProgressBitmap.get();
        p.ProgressFill = F.ProgressFillBitmap.get();
        // The painter asks through functions instead of keeping copies, so each painting sees the
        // state of the run at that moment.
        Painter->IsEncoderPaused = [&F] { return F.EncoderPaused(); };
        Painter->IsItemConverting = [&F](int Item) { return ItemConverting(F, Item); };
        // The queue changes under the loading window: no painting meanwhile.
        Painter->IsLoadingShown = [] { return LoadForm && LoadForm->IsShown; };

        Ops = std::make_unique<TQueueItemOps>(F.sgList, Painter.get());
        Ops->StartButton = F.StartButton;
        Ops->TitleMemo = F.TitleMemo;
        Ops->Commands = F.QueueCommands();
        // Selecting a row leads back here: the operations report the item's 0-based index and
        // ShowItemChoices fills the controls from it.
        Ops->OnItemSelected = [this](int Index) { ShowItemChoices(Index); };
        Ops->OnChecksChanged = [&F] { QueueChecksChanged(F); };
        // The preview does not go on showing an item that left the queue.
        Ops->OnItemsRemoved = [this] {
            if (Preview)
                Preview->QueueChanged();
        };
        Ops->Inform = [&F](const std::string& Text) { ConversionPrompts().Inform(F, Text, mtInformation); };
        F.sgList->OnMouseWheel = MakeEvent(Ops.get(), &TQueueItemOps::sgListMouseWheel);
        F.sgList->OnMouseMove = MakeEvent(Ops.get(), &TQueueItemOps::sgListMouseMove);
    }

    void SetUpParameters()
    {
        TMainForm& F = Form;
        Params = std::make_unique<TParamGrid>(F.ParamGrid, nullptr);
        // Both handlers are saved across SetUpGrid and put back, as for the queue grid. Drawing
        // and clicks thus keep travelling through the window and its hooks to Params.
        const auto draw = F.ParamGrid->OnDrawCell;
        const auto down = F.ParamGrid->OnMouseDown;
        Params->SetUpGrid(F.spSkinScrollBar3->Width());
        F.ParamGrid->OnDrawCell = draw;
        F.ParamGrid->OnMouseDown = down;
        Params->imgPlus = GraphicOf(F.imgPlus);
        Params->imgMinus = GraphicOf(F.imgMinus);
        Params->imgnone = GraphicOf(F.imgnone);
        // A changed value can alter what the queue's rows show for that preset, so the queue is
        // repainted too.
        Params->OnValueApplied = [&F] { F.sgList->Invalidate(); };
        // A scroll moves the value's row from under its box: the box ends.
        F.ParamGrid->OnTopLeftChanged = MakeEvent(this, &TMainWindowParts::ParamGridScrolled);
        // The wheel scrolls the values as it scrolls every list; it does not
        // walk the rows opening their boxes.
        F.ParamGrid->OnMouseWheel = MakeEvent(this, &TMainWindowParts::ParamGridMouseWheel);
    }

    void SetUpPreview()
    {
        TMainForm& F = Form;
        // Built from the inside out: the port needs the player's pointer and the panel needs the
        // port's.
        DIRudidi = std::make_unique<TDIRudidi>(nullptr);
        PlayerPort = std::make_unique<TPreviewPlayerOf>(DIRudidi.get());
        Preview = std::make_unique<TPreviewPanel>(PlayerPort.get());
        Preview->panPreview = F.panPreview;
        Preview->imgPlayerArea = F.imgPlayerArea;
        Preview->lblPlayTime = F.lblPlayTime;
        Preview->VideoTrackBar = F.VideoTrackBar;
        Preview->PlayButton = F.PlayButton;
        Preview->PauseButton = F.PauseButton;
        Preview->Counters.JpegSnapshotCounter = F.JpegSnapshotCounter;
        Preview->Counters.BmpSnapshotCounter = F.BmpSnapshotCounter;
        // The row is asked for when the preview needs it, so a later selection counts without
        // telling the preview.
        Preview->SelectedRow = [this] { return SelectedRow(); };
        Preview->ReportError = [](const std::string& Message, const std::string& Mark) {
            SendErrorReport(Message, Mark);
        };
        Preview->ShowError = [&F](const std::string& Message) {
            F.SkinMessage->MessageDlg(Message, mtError, TMsgDlgButtons{mbOK}, 0);
        };
        // The edit window's bar and player follow the main volume bar.
        Preview->OnVolume = [](int Volume) {
            // The edit window need not exist when the volume changes, and its player and bar are
            // tested separately because either may be missing.
            if (!CropForm)
                return;
            if (CropForm->Player1)
                CropForm->Player1->SetAudioVolume(Volume);
            // An equal value is not set again, so a bar already at the right volume is left alone.
            if (CropForm->VolumeTrackBar && CropForm->VolumeTrackBar->Value() != Volume)
                CropForm->VolumeTrackBar->SetValue(Volume);
        };
        Preview->AttachEvents(DIRudidi.get());
        F.VideoTrackBar->OnStartDragButton = MakeEvent(Preview.get(), &TPreviewPanel::VideoTrackBarStartDragButton);
        F.VideoTrackBar->OnLastChange = MakeEvent(Preview.get(), &TPreviewPanel::VideoTrackBarLastChange);
        F.VolumeTrackBar->OnChange = MakeEvent(this, &TMainWindowParts::VolumeChanged);
    }
};

// Makes the object on first use and returns the same one afterwards. QueueParts is filled only
// once the constructor has finished, so calling Parts from inside that constructor would start
// building a second object. Code that can run that early tests QueueParts first, as
// ShowCurrentPreset does. The cast relies on nothing else being stored in QueueParts.
TMainWindowParts& Parts(TMainForm& F)
{
    if (!F.QueueParts)
        F.QueueParts = std::make_unique<TMainWindowParts>(F);
    return static_cast<TMainWindowParts&>(*F.QueueParts);
}

void Repaint(TMainForm& F)
{
    F.sgList->Invalidate();
    F.ParamGrid->Invalidate();
}

// The picker reaches the main window through these; set before each showing.
void WirePicker(TMainForm& F)
{
    TProfilePicker* p = proform->Picker();
    if (!p)
        return;
    // The skin is applied again only when the picker does not already use this window's.
    if (proform->sgProfiles->SkinData() != F.spSkinData1)
        UseMainWindowSkin(proform);
    for (int i = 0; i < 4; ++i)
        p->EditRemoveImages[i] = PngOf(F.CustomProfileEditRemove, i);
    p->AskTitle = [&F](const std::string& Caption, const std::string& Prompt, std::string& Value) {
        return F.SkinInput->InputQuery(Caption, Prompt, Value);
    };
    p->ConfirmYes = [&F](const std::string& Text) {
        // Only Yes counts as consent; closing the box in another way is taken as No.
        return F.SkinMessage->MessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
    };
    p->SelectedRow = [&F] { return F.sgList->Row(); };
    p->JoinAllVideos = [&F] { return InJoinMode(F); };
    p->OnPresetsChanged = [&F] {
        ShowCurrentPreset(F);
        F.sgList->Invalidate();
    };
    p->OnChosen = [&F] {
        const auto& app = App();
        // CurrentPreset comes first because a result shows there is a preset to take icons for.
        // The icons must be chosen before ShowCurrentPreset, which reads their indices from the
        // program data.
        if (const TFormat* preset = CurrentPreset())
            ChooseCurrentIcons(app.Profiles[static_cast<std::size_t>(app.CurrentProfileIndex)], *preset);
        ShowCurrentPreset(F);
        Repaint(F);
        proform->Hide();
    };
    proform->ReturnFocusTo = &F;
}

void OpenPicker(TMainForm& F, TControl* Clicked)
{
    // A run's rows keep the presets their tasks were made with, whatever
    // road would open the picker while it works or is paused.
    if (!proform || !Clicked || RunHoldsRows())
        return;
    WirePicker(F);
    // A stored height above zero wins; otherwise the picker keeps its present one.
    const int height = App().PickerHeight > 0 ? App().PickerHeight : proform->Height();
    // The clicked control lies in the profile field's panel, which lies in
    // the output panel: its place in the window plus the panels' offsets.
    // The picker's bottom edge lies on the control's top edge.
    const TPoint field = F.ClientToScreen(TPoint(Clicked->Left(), Clicked->Top()));
    const TPoint panel = F.spSkinPanel3->ClientToScreen(TPoint(0, 0));
    const TPoint bottom = F.ClientToScreen(TPoint(F.BottomPanel->Left(), F.BottomPanel->Top()));
    // Example: the window's client area starts at (100,100) on the screen, the output panel lies
    // at (0,400) in it, the field's panel at (10,30) in that and the control at (20,5) in that.
    // Then field is (120,105), the differences are 10 and 30, and a picker 300 high goes to
    // (130,235). Its bottom edge is at 535, the control's real top.
    const TPoint at =
        PickerPosition(field, panel.x - bottom.x, panel.y - bottom.y, F.BottomPanel->Top(), height);
    proform->SetBounds(at.x, at.y, proform->Width(), height);
    proform->Show();
}

void SaveProfileAs(TMainForm& F)
{
    if (RunHoldsRows())
        return;  // the selected row would take the new preset
    // Yields the new preset's index within the custom profile, or -1 when nothing was saved: no
    // current preset, a cancelled box, an empty title, or a run that began while the box was open.
    const int index = SaveCustomProfile(
        [&F](const std::string& Caption, const std::string& Prompt, std::string& Value) {
            return F.SkinInput->InputQuery(Caption, Prompt, Value);
        },
        F.sgList->Row());
    if (index < 0)
        return;
    // Points the picker at the new preset, so its next showing agrees with the current choice.
    if (proform && proform->Picker()) {
        proform->Picker()->PickerShownProfile = App().CustomProfileIndex;
        proform->Picker()->PickerHotFormat = index;
    }
    // The new preset is already current here, so the form, the profile field and both grids are
    // refreshed from it before the settings are saved.
    FillSettingsForm();
    ShowCurrentPreset(F);
    Repaint(F);
    F.SaveShownSettings();
}

void ShowParamDropDown(TMainForm& F, int ACol, int ARow, bool& CanSelect)
{
    // The grid moving its current cell as its rows are counted anew opens
    // nothing and ends nothing.
    if (Parts(F).Params->CountingRows())
        return;
    // A box still open over another value ends first, with its own value.
    if (F.cmbParams->Visible())
        F.cmbParamsExit(&F);
    // Asked only after the old box has ended, so the new one is filled with that value already
    // taken. A cell without a list gives nothing, and CanSelect then stays as the caller set it.
    const auto d = Parts(F).Params->ParamGridSelectCell(ACol, ARow);
    if (!d)
        return;
    TspSkinComboBox* box = F.cmbParams;
    // Filling the box is no choice of the user's.
    F.FChanging = true;
    // The cell comes as edges while the box wants a size: a cell from left 120 to right 200 makes
    // it 80 wide.
    box->SetBounds(d->Bounds.left, d->Bounds.top, d->Bounds.right - d->Bounds.left, d->Bounds.bottom - d->Bounds.top);
    box->SetStyle(d->Editable ? spcbEditStyle : spcbFixedStyle);
    box->Items()->Clear();
    for (const std::string& item : d->Items)
        box->Items()->Add(item);
    if (d->Editable) {
        // An editable value may be a text that is not among the items, so no item is selected and
        // the text is set afterwards.
        box->SetItemIndex(-1);
        box->SetText(d->Text);
    } else {
        box->SetItemIndex(d->ItemIndex);
    }
    F.FChanging = false;
    // Shown before the focus is asked for, since a hidden control cannot take it.
    box->SetVisible(true);
    box->BringToFront();
    if (box->CanFocus())
        box->SetFocus();
    CanSelect = true;
}

void ChangeSnapshotFolder(TMainForm& F)
{
    TspSkinSelectDirectoryDialog dialog(nullptr);
    dialog.SetSkinData(F.spSkinData1);
    dialog.SetCtrlSkinData(F.spSkinData1);
    dialog.Directory = App().ScreenShotsPath;
    // Cancelling leaves the folder as it was.
    if (dialog.Execute())
        App().ScreenShotsPath = dialog.Directory;
}

void ChooseSnapshotFormat(TMainForm& F, TSnapshotFormat Format)
{
    // The preview's format and the two menu marks change together here; setting one alone would
    // let the menu show a format that is not in use.
    Parts(F).Preview->SnapshotFormat = Format;
    F.JPEG1->SetChecked(Format == sfJPEG);
    F.BMP1->SetChecked(Format == sfBMP);
}

}  // namespace

bool PrepareMainPreviewSDL(TMainForm& Form) { return Parts(Form).Preview->LoadPlayerSDL(); }

// The reference, like the player's below, is good only as long as the window keeps its QueueParts.
TPreviewPanel& MainPreview(TMainForm& Form) { return *Parts(Form).Preview; }

TDIRudidi& MainPreviewPlayer(TMainForm& Form) { return *Parts(Form).DIRudidi; }

// Shows what the program data holds as current, so callers change the preset and its icons first.
// It can run before the window's parts exist: it then fills the label and pictures and leaves out
// the row count instead of creating the parts.
void ShowCurrentPreset(TMainForm& Form)
{
    auto& app = App();
    const TFormat* preset = CurrentPreset();
    SetUserText(Form.lblProfile, preset ? preset->Title : std::string());
    // Null covers both an index outside the icon list and an icon whose picture was not loaded, so
    // the callers need one test.
    const auto iconPicture = [&app](int Index) -> TPicture* {
        if (Index < 0 || Index >= static_cast<int>(app.ProfileIcons.size()))
            return nullptr;
        return app.ProfileIcons[static_cast<std::size_t>(Index)].Picture.get();
    };
    if (TPicture* category = iconPicture(app.CurrentCategoryIcon))
        Form.imgProfileIcon->Picture()->Assign(category);
    else
        Form.imgProfileIcon->Picture()->SetGraphic(nullptr);
    // The button shows the preset's own icon, scaled into it; the arrow
    // stands in while no preset icon is known.
    Form.ProfileIconButton->SetStretch(true);
    Form.ProfileIconButton->SetProportional(true);
    // Needs a preset as well as its icon: a leftover icon index without a preset still gives the
    // arrow.
    if (TPicture* presetIcon = preset ? iconPicture(app.CurrentPresetIcon) : nullptr)
        Form.ProfileIconButton->Picture()->Assign(presetIcon);
    else
        Form.ProfileIconButton->Picture()->Assign(Form.ProfileArrowPicture.get());
    Form.lblProfile->Invalidate();
    Form.ProfileIconButton->Invalidate();
    // The grid's rows follow the preset (an audio preset has no video
    // group); counted here, where the preset changes, not in the paint.
    if (Form.QueueParts)
        Parts(Form).Params->RecomputeRows();
}

// Tests that each box exists and is open, so it may be called at any time, also when nothing is
// being edited.
void EndOpenBoxes(TMainForm& Form)
{
    // As a click elsewhere in the window ends them: each takes its value
    // for the row or the preset it was opened on.
    if (Form.cmbParams && Form.cmbParams->Visible())
        Form.cmbParamsExit(&Form);
    if (Form.TitleMemo && Form.TitleMemo->Visible())
        Form.TitleMemoExit(Form.TitleMemo);
}

void InstallQueueHooks()
{
    TMainFormHooks& h = MainFormHooks();
    // Called only for its effect: the parts are made now rather than at the first painting or
    // click.
    h.FormCreated = [](TMainForm& F) { Parts(F); };

    // Queue grid.
    h.DrawQueueCell = [](TMainForm& F, int ACol, int ARow, TRect Rect, TGridDrawState State) {
        Parts(F).Painter->DrawCell(F.sgList, ACol, ARow, Rect, State);
    };
    h.QueueLineTimer = [](TMainForm& F) { Parts(F).Painter->LineTimerTick(F.Timer1); };
    h.QueueResized = [](TMainForm& F) {
        // Sizes set while the window is still being read come before the queue exists.
        if (F.QueueParts)
            Parts(F).Painter->FitColumnsToWidth();
    };
    h.QueueClick = [](TMainForm& F) { Parts(F).Ops->sgListClick(F.sgList); };
    h.QueueMouseDown = [](TMainForm& F, TMouseButton Button, TShiftState Shift, int X, int Y) {
        Parts(F).Ops->sgListMouseDown(F.sgList, Button, Shift, X, Y);
    };
    h.QueueKeyDown = [](TMainForm& F, WORD& Key, TShiftState Shift) { Parts(F).Ops->sgListKeyDown(F.sgList, Key, Shift); };
    h.RemoveSelected = [](TMainForm& F) { Parts(F).Ops->Remove1Click(&F); };
    h.ClearAll = [](TMainForm& F) { Parts(F).Ops->ClearAll1Click(&F); };
    h.RenameSelected = [](TMainForm& F) { Parts(F).Ops->Rename1Click(&F); };
    h.MoveUp = [](TMainForm& F) { Parts(F).Ops->MoveUp1Click(&F); };
    h.MoveDown = [](TMainForm& F) { Parts(F).Ops->MoveDown1Click(&F); };
    h.TitleEditDone = [](TMainForm& F) { Parts(F).Ops->TitleMemoExit(F.TitleMemo); };
    h.TitleEditKey = [](TMainForm& F, char& Key) { Parts(F).Ops->TitleMemoKeyPress(F.TitleMemo, Key); };

    // Output panel, parameter grid and the settings form's lists.
    h.DrawParamCell = [](TMainForm& F, int ACol, int ARow, TRect Rect, TGridDrawState State) {
        Parts(F).Params->ParamGridDrawCell(F.ParamGrid, ACol, ARow, Rect, State);
    };
    h.ParamMouseDown = [](TMainForm& F, TMouseButton Button, TShiftState Shift, int X, int Y) {
        Parts(F).Params->ParamGridMouseDown(F.ParamGrid, Button, Shift, X, Y);
    };
    h.ParamSelectCell = ShowParamDropDown;
    h.ParamCloseUp = [](TMainForm& F) {
        // Text and index are both handed over because an editable box can hold a typed value with
        // index -1, while a fixed one is known by its index.
        Parts(F).Params->ApplyOpenDropDown(F.cmbParams->Text(), F.cmbParams->ItemIndex());
    };
    h.SaveProfileAs = SaveProfileAs;
    h.ApplyToAll = [](TMainForm& F) {
        // ApplyToAll makes the same check itself; leaving here also saves a repaint that would
        // show nothing new.
        if (RunHoldsRows())
            return;
        ApplyToAll();
        F.sgList->Invalidate();
    };
    h.FindTarget = [](TMainForm& F) { OpenOrSay(F.edDestinationFolder->Text()); };
    // The grid row goes over unchanged and becomes an item in the output panel: row 3 is
    // MediaFiles[2]. Row 0, a row past the end or a run holding the rows changes nothing.
    h.DeinterlaceClick = [](TMainForm& F) { ChooseDeinterlace(F.sgList->Row(), F.chkDeinterlace->Checked()); };
    // For a DVD title the list index is turned into the stream's ID, or 0 when it lies outside the
    // title's streams; for a file the index itself is stored.
    h.AudioChange = [](TMainForm& F) { ChooseAudio(F.sgList->Row(), F.cboAudio->ItemIndex()); };
    // Takes effect for DVD titles only; in file mode the choice is not stored.
    h.SubtitleChange = [](TMainForm& F) { ChooseSubtitle(F.sgList->Row(), F.cboSubtitle->ItemIndex()); };
    h.FillSettingsForm = [](TMainForm& F) {
        FillSettingsForm();
        ShowCurrentPreset(F);
        F.ParamGrid->Invalidate();
    };
    h.OpenPicker = OpenPicker;

    // Preview and snapshots.
    h.Play = [](TMainForm& F) {
        // Set anew before each play, because the queue may have changed between files and a DVD
        // since the last one.
        Parts(F).Preview->DVDPath = MainWindowDVDPath(F);
        Parts(F).Preview->PlayButtonClick(F.PlayButton);
    };
    h.Pause = [](TMainForm& F) { Parts(F).Preview->PauseButtonClick(F.PauseButton); };
    h.StopPreview = [](TMainForm& F) { Parts(F).Preview->StopButtonClick(F.StopButton); };
    h.Snapshot = [](TMainForm& F) { Parts(F).Preview->SnapshotButtonClick(F.SnapshotButton); };
    // The folder is read at the click, so one chosen through ChangeSnapshotFolder is opened at
    // once.
    h.OpenSnapshotFolder = [](TMainForm&) { OpenOrSay(App().ScreenShotsPath); };
    h.ChangeSnapshotFolder = ChangeSnapshotFolder;
    h.SnapshotAsJpeg = [](TMainForm& F) { ChooseSnapshotFormat(F, sfJPEG); };
    h.SnapshotAsBmp = [](TMainForm& F) { ChooseSnapshotFormat(F, sfBMP); };
}
