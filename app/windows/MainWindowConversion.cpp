/*
 * Joins the main window to the conversion run, the loading jobs and the DVD and download plug-ins.
 * The form's hooks, filled in by InstallConversionHooks, lead to commands that reach one
 * TMainWindowConversion through Conversion(); it holds the run and is also the window interface
 * the run calls back. Commands that fill the queue first refuse while a run is active, then ask
 * before replacing media of another kind, load inside the loading window and finally refresh the
 * grid. The queue and its kind are shared through App(): MediaMode is 0 for files and 1 for DVD
 * titles. The encoder must exist before the run is made, because the run is built on a reference
 * to it.
 */
#include "app/windows/MainWindowConversion.h"

#include "app/core/AppData.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/EventsLog.h"
#include "app/core/MediaInfoText.h"
#include "app/core/MediaLoading.h"
#include "app/core/MediaQueue.h"
#include "app/core/RunControl.h"
#include "app/core/Settings.h"
#include "app/core/TimeText.h"
#include "app/core/Translation.h"
#include "app/windows/CropForm.h"
#include "app/windows/DVDInfoForm.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/LoadForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowQueue.h"
#include "app/windows/QueueItemOps.h"
#include "app/windows/UserMessages.h"
#include "engine/encoder/FFEncode.h"
#include "platform/classes/StringList.h"
#include "skin/lists/OpenDialog.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/SysUtils.h"

#include <memory>

namespace {

class TMainWindowConversion;
// Set by Conversion() and cleared by the object's destructor. Code that must not create a run
// reads this pointer directly and compares its Form.
TMainWindowConversion* Current = nullptr;

// The main window as the run and the loading job see it. Owned by the form
// and made after its encoder, so it goes before the encoder does.
class TMainWindowConversion : public TComponent, public IConversionWindow {
public:
    // Dereferences Form.Quorvel, so the encoder has to exist by now; Conversion() asks for the
    // media libraries first when it does not.
    explicit TMainWindowConversion(TMainForm& AForm) : TComponent(&AForm), Form(AForm)
    {
        Run = std::make_unique<TConversionRun>(*Form.Quorvel, *this);
        // The run's events pass through here so the refresh timer follows it.
        Form.Quorvel->OnProgress = TProgressEvent::Bind(this, &TMainWindowConversion::Progress);
        Form.Quorvel->OnTerminate = TTerminateEvent::Bind(this, &TMainWindowConversion::Terminate);
        // Reads FDVDPath when the run calls it, not now, so the list is built for the disc opened
        // last.
        Run->BuildDVDSourceList = [this](std::vector<std::string>& AList) {
            return ::BuildDVDSourceList(FDVDPath, AList);
        };
    }
    ~TMainWindowConversion() override
    {
        // The run holds a reference to this object as its window and a callback that reads
        // FDVDPath, so it goes first, while both are still whole.
        Run.reset();
        // Conversion() may already have pointed Current at another form's object, which must stay.
        if (Current == this)
            Current = nullptr;
    }

    // IConversionWindow
    void EnableControls(bool AEnabled, bool AAll) override
    {
        Form.EnableControls(AEnabled, AAll);
    }
    void SetRunCommands(bool AStart, bool APause, bool AStop) override
    {
        // Buttons go off through DisableButton but on through SetEnabled, hence the branch below.
        // The menu items get the same three states, so menu and toolbar agree.
        const std::pair<TspSkinSpeedButton*, bool> buttons[] = {
            {Form.StartButton, AStart}, {Form.PauseBtn, APause}, {Form.StopBtn, AStop}};
        for (const auto& [button, on] : buttons) {
            if (on)
                button->SetEnabled(true);
            else
                DisableButton(button);
        }
        Form.Convert1->SetEnabled(AStart);
        Form.Pause1->SetEnabled(APause);
        Form.Stop1->SetEnabled(AStop);
    }
    void RepaintQueue() override
    {
        // An empty queue is its header alone, as clearing leaves it: no
        // second row that would draw as another header.
        const int rows = static_cast<int>(App().MediaFiles.size()) + 1;
        // Three files need four rows, the header being row 0. The count is written only when it
        // differs, but the repaint happens regardless, since an item's contents can change while
        // the count stays the same.
        if (Form.sgList->RowCount() != rows)
            Form.sgList->SetRowCount(rows);
        Form.sgList->Invalidate();
    }
    bool Ask(const std::string& AText) override { return ConversionPrompts().Ask(Form, AText, mtConfirmation); }
    bool AskWarning(const std::string& AText) override { return ConversionPrompts().Ask(Form, AText, mtWarning); }
    void ShowMessage(const std::string& AText) override { ConversionPrompts().Inform(Form, AText, mtInformation); }
    void ShowWarning(const std::string& AText) override { ConversionPrompts().Inform(Form, AText, mtWarning); }
    void ShowError(const std::string& AText) override { ConversionPrompts().Error(Form, AText); }
    void ShowPlainMessage(const std::string& AText, const std::string& ACaption) override
    {
        // Inform takes no caption, so it is put in front of the text: "Done" and "2 files" become
        // "Done: 2 files".
        ConversionPrompts().Inform(Form, ACaption + ": " + AText, mtInformation);
    }
    void SetJoinCaption(const std::string& ACaption) override { Form.JoinButton->SetCaption(ACaption); }
    void ShowSelectedItemSettings() override { Form.sgListClick(Form.sgList); }
    std::string DestinationFolder() override { return Form.edDestinationFolder->Text(); }
    void StopPreview() override { Form.StopButtonClick(&Form); }
    void SaveSettings() override { Form.SaveShownSettings(); }
    void OpenFolder(const std::string& AFolder) override { OpenOrSay(AFolder); }
    void EndOpenEdits() override { EndOpenBoxes(Form); }

    // The run's commands, with the after-run choices and the refresh timer
    // kept in step with the window.
    template <class F>
    void Command(F&& AAction)
    {
        // Copied before the action, so the run works with the menu ticks as they are at this
        // moment.
        Run->ShutdownComputer = Form.ShutdownComputer1->Checked();
        Run->OpenOutputFolder = Form.OpenOutputFolder1->Checked();
        AAction();
        // Copied after the action, because the action may be what turns the refresh on or off.
        Form.ProcessUpdateTimer->SetEnabled(Run->ProcessUpdateTimerEnabled);
    }
    void Progress(TObject* Sender, TProgressInfo* AInfo)
    {
        // Capturing by reference is enough here: Command calls the action before it returns.
        Command([&] { Run->QuorvelProgress(Sender, AInfo); });
    }
    void Terminate(TObject* Sender, const TTerminateInfo& AInfo)
    {
        Command([&] { Run->QuorvelTerminate(Sender, AInfo); });
    }

    TMainForm& Form;
    std::unique_ptr<TConversionRun> Run;
    std::string FDVDPath;    // the path the title sources name
    std::string theDVDPath;  // the path the description names
};

// Gives the object belonging to this form, making it on first use. Nothing here deletes it: the
// form is its owner as a component, so the reference holds as long as the form does. Calling this
// can load the media libraries, which is why plain queries avoid it.
TMainWindowConversion& Conversion(TMainForm& Form)
{
    if (!Current || &Current->Form != &Form) {
        if (!Form.Quorvel)
            Form.LoadMediaLibraries();
        Current = new TMainWindowConversion(Form);
    }
    return *Current;
}

// A loading job that runs without the loading window (it was not made).
class TPlainLoading : public ILoadingDialog {
public:
    explicit TPlainLoading(TMainForm& AForm) : Form(AForm) {}
    void ShowProgress(const std::string&, int) override {}
    // Keeps the window answering while a job polls it. The answer is always false, as there is no
    // window with a cancel button here.
    bool CancelRequested() override
    {
        Application->ProcessMessages();
        return false;
    }
    void ShowMessage(const std::string& AText) override { ConversionPrompts().Inform(Form, AText, mtInformation); }
    TMainForm& Form;
};

// Runs the job to its end before returning, either inside the modal loading window or directly.
// Callers rely on this: their jobs capture locals by reference and the results are read right
// afterwards.
void ShowLoading(TMainForm& Form, const std::function<void(ILoadingDialog&)>& AJob)
{
    if (LoadForm) {
        LoadForm->Job = AJob;
        LoadForm->ShowModal();
        LoadForm->IsShown = false;
        // The job refers to the caller's locals, so it must not stay in the window after this
        // call.
        LoadForm->Job = nullptr;
    } else {
        TPlainLoading plain(Form);
        AJob(plain);
    }
}

// Does nothing outside join mode, so it can be called whenever the queue changes its kind.
void LeaveJoinMode(TMainWindowConversion& C)
{
    if (C.Run->JoinAllVideos) {
        C.Form.JoinButton->SetCaption(TranslateText("Join All"));
        C.Run->JoinAllVideos = false;
        RestoreJoinedItems();
    }
}

// The running tasks read the queue's items (sources, overlay fonts) until
// the run ends, so nothing joins or leaves the queue meanwhile.
bool RefusedDuringRun(TMainWindowConversion& C)
{
    if (!C.Run->Running())
        return false;
    C.ShowMessage(TranslateText("Files cannot be added while converting. Add them when the conversion has ended."));
    return true;
}

// Only asks. Clearing the queue and leaving join mode are up to the caller once the answer is yes.
// The two sentences are translated separately, so each is its own lookup.
bool AskDifferentMedia(TMainForm& Form)
{
    return ConversionPrompts().Ask(Form,
                                   TranslateText("You are going to open the different type of media.") + "\r\n" +
                                       TranslateText("Therefore all records in the table will be cleared."),
                                   mtWarning);
}

// Shows the queue's controls once it holds files; false when the media
// libraries cannot be loaded.
bool ShowQueueControls(TMainForm& Form)
{
    if (!Form.MediaLibrariesLoaded) {
        Form.LoadMediaLibraries("CLM_FFLoadAVLib2");
        // Loading reports its outcome through the flag, so the flag is read again after the
        // attempt.
        if (!Form.MediaLibrariesLoaded)
            return false;
    }
    Form.GettingStartedPanel->SetVisible(false);
    Form.sgList->SetVisible(true);
    Form.panPreview->SetVisible(true);
    Form.EditButton->SetEnabled(true);
    Form.ClipButton->SetEnabled(true);
    for (TMenuItem* item : {Form.Item12, Form.Remove1, Form.ClearAll1, Form.Rename1, Form.MoveUp1, Form.MoveDown1,
                            Form.EditVideo1, Form.ClipVideo1, Form.FileInformation1, Form.FileInformation2,
                            Form.ItemRemove, Form.ItemClearAll, Form.EditVideo2, Form.ClipVideo2})
        item->SetEnabled(true);
    return true;
}

// What every file road does once the loading window has closed.
void ClosingSteps(TMainWindowConversion& C)
{
    const int count = static_cast<int>(App().MediaFiles.size());
    // With 5 files the grid gets 6 rows and row 5, the last file, is selected. The row count comes
    // first, because the fixed header and the selected row must lie within it. An empty queue
    // skips all this and is only repainted, which cuts the grid back to its header.
    if (count > 0) {
        C.EnableControls(true, true);
        C.Form.sgList->SetRowCount(count + 1);
        C.Form.sgList->SetFixedRows(1);
        C.Form.sgList->SetRow(count);
        C.Form.sgListClick(C.Form.sgList);
    }
    C.RepaintQueue();
}

// New items start with the text font last chosen in the edit window.
const TFont* EditWindowFont() { return CropForm ? CropForm->OverlayFont.get() : nullptr; }

// The file branch of the loading window on the pending sources.
void LoadFiles(TMainWindowConversion& C)
{
    TApplicationData& app = App();
    app.MediaMode = 0;
    // Undoes what opening a DVD leaves behind: that disables both remove commands and gives the
    // grid its own context menu.
    C.Form.ItemRemove->SetEnabled(true);
    C.Form.ItemClearAll->SetEnabled(true);
    C.Form.sgList->SetPopupMenu(C.Form.VideoFilesTableContextMenu);
    TFFDecoder* decoder = C.Form.Quorvel->Decoder();
    const bool join = C.Run->JoinAllVideos;
    // No list is passed along; AddMediaFiles, for one, puts its files in OpenDialogFiles
    // beforehand.
    ShowLoading(C.Form, [&](ILoadingDialog& D) { LoadPendingFiles(*decoder, D, EditWindowFont(), join); });
}

}  // namespace

std::vector<std::string> ChooseFilesInOpenDialog(TMainForm& Form)
{
    // One dialog, kept on the main window ("dlgopen"), so its size, view
    // style and filter choice last between uses.
    auto* dlg = dynamic_cast<TspSkinOpenDialog*>(Form.FindComponent("dlgopen"));
    // Null when no component of that name exists yet. The new dialog is owned by the form, so
    // later calls find it again.
    if (!dlg) {
        dlg = new TspSkinOpenDialog(&Form);
        dlg->SetName("dlgopen");
        dlg->Title = TranslateText("Open file");
        dlg->FilterIndex = 1;
        dlg->MultiSelection = true;
        dlg->CheckFileExists = true;
        dlg->ToolButtonsTransparent = true;
        dlg->LVHeaderSkinDataName = "lvheader";
        dlg->SetSkinData(Form.spSkinData1);
        dlg->SetCtrlSkinData(Form.spSkinData1);
    }
    const TApplicationData& app = App();
    // Filter and folder are set on each use, unlike the settings above, so a change in the
    // application data shows the next time. An empty filter falls back to showing all files.
    dlg->Filter = app.OpenDialogFilter.empty() ? "Video & Audio Files|*.*" : app.OpenDialogFilter;
    dlg->InitialDir = app.OpenVideoDialogPath;
    std::vector<std::string> chosen;
    // Cancelling gives an empty list, which AddMediaFiles turns down without touching the queue.
    if (!dlg->Execute())
        return chosen;
    for (int i = 0; i < dlg->Files()->Count(); ++i)
        chosen.push_back(dlg->Files()->Strings(i));
    return chosen;
}

// One shared slot, handed out by reference so that it can be assigned from elsewhere.
// AddFilesCommand tests it before calling.
TFileChooser& FileChooser()
{
    static TFileChooser chooser;
    return chooser;
}

// The message boxes of this code go through this one table, so replacing an entry changes them
// together. The defaults use the form's own skinned box.
TConversionPrompts& ConversionPrompts()
{
    static TConversionPrompts prompts{
        [](TMainForm& F, const std::string& T, TMsgDlgType Type) {
            // Only Yes counts as agreement; closing the box in another way is taken as No.
            return F.SkinMessage->MessageDlg(T, Type, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
        },
        [](TMainForm& F, const std::string& T, TMsgDlgType Type) {
            F.SkinMessage->MessageDlg(T, Type, TMsgDlgButtons{mbOK}, 0);
        },
        [](TMainForm& F, const std::string& T) { F.SkinMessage->MessageDlg(T, mtError, TMsgDlgButtons{mbOK}, 0); }};
    return prompts;
}

// Makes the run if there is none yet, unlike the queries below, which go by Current and answer no
// or empty instead.
TConversionRun& MainWindowRun(TMainForm& Form) { return *Conversion(Form).Run; }

std::string MainWindowDVDPath(const TMainForm& Form)
{
    // FDVDPath keeps its value after files replace the titles, so the mode is checked too;
    // otherwise a past disc would still be reported.
    return Current && &Current->Form == &Form && App().MediaMode == 1 ? Current->FDVDPath : std::string();
}

bool InJoinMode(const TMainForm& Form) { return Current && &Current->Form == &Form && Current->Run->JoinAllVideos; }

bool ItemConverting(const TMainForm& Form, int AItem)
{
    return Current && &Current->Form == &Form && Current->Run->ItemConverting(AItem);
}

void QueueChecksChanged(TMainForm& Form)
{
    if (Current && &Current->Form == &Form)
        Current->Run->ChecksChanged();
}

void EndProgramWithoutAsking(TMainForm& Form)
{
    // Set before the timer starts, because the close query reads it to stop the run without a
    // question.
    Form.EndingWithoutAsking = true;
    // The exit timer closes the dialogs in front, one loop after another,
    // and then the main window.
    Form.CloseAfter(1);
}

// Returns false for an empty list, an active run or a declined question. True means the loading
// was carried out, not that a file reached the queue.
bool AddMediaFiles(TMainForm& Form, const std::vector<std::string>& Files)
{
    TMainWindowConversion& C = Conversion(Form);
    TApplicationData& app = App();
    if (Files.empty() || RefusedDuringRun(C))
        return false;
    // An empty queue has nothing to lose, so the kind changes without a question.
    if (app.MediaMode != 0 && !app.MediaFiles.empty()) {
        if (!AskDifferentMedia(Form))
            return false;
        ClearMediaFiles();
        LeaveJoinMode(C);
    }
    app.OpenDialogFiles = Files;
    LoadFiles(C);
    // If nothing was loaded, the getting-started panel stays as it was.
    if (!app.MediaFiles.empty())
        ShowQueueControls(Form);
    ClosingSteps(C);
    return true;
}

// The asking and clearing part of adding files, for callers that load by themselves. False means
// they must stop. It repaints here, as no loading step follows to do it.
bool MakeRoomForFiles(TMainForm& Form)
{
    TMainWindowConversion& C = Conversion(Form);
    TApplicationData& app = App();
    if (RefusedDuringRun(C))
        return false;
    if (app.MediaMode == 1 && !app.MediaFiles.empty()) {
        if (!AskDifferentMedia(Form))
            return false;
        ClearMediaFiles();
        LeaveJoinMode(C);
        C.RepaintQueue();
    }
    return true;
}

void OpenDVDFolder(TMainForm& Form, const std::string& Path)
{
    TMainWindowConversion& C = Conversion(Form);
    TApplicationData& app = App();
    if (!IsDVDPlugInLoaded()) {
        C.ShowMessage(DVDPlugInNotInstalledText(App().ProgramFolder));
        return;
    }
    if (RefusedDuringRun(C))
        return;
    C.theDVDPath = Path;
    // Titles are counted before the question below, so a folder without titles never costs the
    // user the files in the queue.
    app.DVDTitleCount = EnumDVDTitles(Path);
    if (app.DVDTitleCount <= 0) {
        C.ShowMessage(TranslateText("No DVD title(s) found. Common reason: invalid DVD."));
        return;
    }
    // Going from one disc to another asks nothing; only a queue of files does.
    if (app.MediaMode != 1 && !app.MediaFiles.empty()) {
        if (!AskDifferentMedia(Form))
            return;
        LeaveJoinMode(C);
    }
    app.MediaMode = 1;
    Form.sgList->SetPopupMenu(Form.DVDTableContextMenu);
    // Moves to the new folder only after titles were found and the question was accepted. The
    // run's source list and MainWindowDVDPath read it, so a refused disc leaves them on the
    // earlier path.
    C.FDVDPath = Path;
    TFFDecoder* decoder = Form.Quorvel->Decoder();
    std::vector<std::string> description;
    // The earlier value is put back afterwards instead of plain false, so a caller that already
    // had the flag up keeps it.
    const bool wasChanging = Form.FChanging;
    Form.FChanging = true;
    ShowLoading(Form, [&](ILoadingDialog& D) {
        LoadDVDTitles(*decoder, D, EditWindowFont(), C.FDVDPath, C.theDVDPath, description);
    });
    Form.FChanging = wasChanging;
    if (DVDInfoForm)
        DVDInfoForm->SetDescription(description);
    if (!app.MediaFiles.empty()) {
        C.EnableControls(true, true);
        // Comes after EnableControls so that these two have the last word: titles of a disc are
        // not removed from the list. LoadFiles turns them on again.
        Form.ItemRemove->SetEnabled(false);
        Form.ItemClearAll->SetEnabled(false);
        // The longest title is ticked and selected. The comparison is strict, so a tie keeps the
        // earlier one: lengths 10, 95 and 95 give index 1, which is grid row 2.
        std::size_t longest = 0;
        for (std::size_t i = 1; i < app.MediaFiles.size(); ++i)
            if (app.MediaFiles[i].TrimmedLength > app.MediaFiles[longest].TrimmedLength)
                longest = i;
        app.MediaFiles[longest].Checked = true;
        Form.sgList->SetRowCount(static_cast<int>(app.MediaFiles.size()) + 1);
        Form.sgList->SetFixedRows(1);
        // Selecting the row shows its title's choices; the grid reports a
        // selection only when the row changes, and the rows set up above may
        // already stand on it (or on a row of the previous disc).
        const int row = static_cast<int>(longest) + 1;
        // Must be read before SetRow, since afterwards the two would be equal. If row 2 is wanted
        // and the grid already stands on it, the click handler is called by hand.
        const bool moves = Form.sgList->Row() != row;
        Form.sgList->SetRow(row);
        if (!moves)
            Form.sgListClick(Form.sgList);
    }
    C.RepaintQueue();
}

namespace {

void AddFilesCommand(TMainForm& Form)
{
    const TFileChooser& choose = FileChooser();
    if (!choose)
        return;
    AddMediaFiles(Form, choose(Form));
}

void DownloadCommand(TMainForm& Form)
{
    TMainWindowConversion& C = Conversion(Form);
    TApplicationData& app = App();
    if (RefusedDuringRun(C))
        return;
    if (app.MediaMode == 1 && !app.MediaFiles.empty()) {
        if (!AskDifferentMedia(Form))
            return;
        ClearMediaFiles();
    }
    std::string error;
    switch (RunDownloadPlugIn(app.ProgramFolder, error)) {
    case TDownloadOutcome::NotInstalled:
        // The technical reason goes to the events log, while the user gets the text about
        // installing.
        if (!error.empty())
            AddLogLine(error);
        C.ShowMessage(DownloadNotInstalledText(app.ProgramFolder));
        return;
    case TDownloadOutcome::NoResult:
        return;
    case TDownloadOutcome::Files:
        break;
    }
    LoadFiles(C);
    // Dropped once loaded, so the next load does not find them still waiting.
    app.DownloadedFiles.reset();
    ClosingSteps(C);
}

void LoadDVDCommand(TMainForm& Form)
{
    TMainWindowConversion& C = Conversion(Form);
    if (RefusedDuringRun(C))
        return;
    if (!Form.MediaLibrariesLoaded) {
        Form.LoadMediaLibraries("CLM_FFLoadAVLib2");
        if (!Form.MediaLibrariesLoaded)
            return;
    }
    // The preview of a title needs the player's own SDL copy; when it cannot
    // be loaded that is reported (events log and error report) and Load DVD
    // stops.
    if (!PrepareMainPreviewSDL(Form))
        return;
    if (!IsDVDPlugInLoaded()) {
        // Loaded on first use and then kept. The folder name is appended directly, so
        // ProgramFolder has to end with a separator.
        if (!LoadDVDPlugIn(App().ProgramFolder + "LibAV")) {
            AddLogLine(DVDPlugInLastError());
            C.ShowMessage(DVDPlugInNotInstalledText(App().ProgramFolder));
            return;
        }
        AddLogLine("DVD plug-in v" + DVDPlugInVersion() + " is loaded.");
    }
    TMenuItem* menu = Form.PopupMenu1->Items();
    // The drives are the submenu of the popup's first item. A missing, disabled or empty one is
    // treated as no drive.
    TMenuItem* drives = menu->Count() > 0 ? menu->Items(0) : nullptr;
    if (!drives || !drives->Enabled() || drives->Count() == 0) {
        C.ShowMessage(TranslateText("No DVD Device found"));
        return;
    }
    if (drives->Count() == 1) {
        // With a single drive there is nothing to choose. Its caption serves as the path, so a
        // menu accelerator has to go first: "&D:\" becomes "D:\".
        OpenDVDFolder(Form, StripHotkey(drives->Items(0)->Caption()));
        return;
    }
    // The button's Left counts from the toolbar, so the toolbar's own Left is added: 4 and 100
    // give 104. Popup wants screen coordinates, hence the conversion after it.
    TPoint p(Form.spSkinToolBar1->Left() + Form.LoadDVDButton->Left(),
             Form.LoadDVDButton->Top() + Form.LoadDVDButton->Height());
    p = Form.ClientToScreen(p);
    Form.PopupMenu1->Popup(p.x, p.y);
}

void FileInformationCommand(TMainForm& Form)
{
    TApplicationData& app = App();
    if (app.MediaFiles.empty())
        return;
    // The disc's description was already put in this window by OpenDVDFolder, so nothing is read
    // here.
    if (app.MediaMode == 1) {
        if (DVDInfoForm)
            DVDInfoForm->ShowModal();
        return;
    }
    const int row = Form.sgList->Row() - 1;
    // Grid row 3 is file 2. Standing on the header gives -1, and that or a row past the end falls
    // back to the first file.
    const int index = row >= 0 && row < static_cast<int>(app.MediaFiles.size()) ? row : 0;
    TMediaInfoTexts t;
    if (!ReadMediaInfo(*Form.Quorvel->Decoder(), app.MediaFiles[static_cast<std::size_t>(index)].Source, t,
                       [&Form](const std::string& AText) { ConversionPrompts().Inform(Form, AText, mtInformation); }))
        return;
    if (!FileInfoForm)
        return;
    FileInfoForm->Fill(t);
    FileInfoForm->ShowModal();
}

}  // namespace

void InstallConversionHooks()
{
    // The handlers hold no state: each receives the form and looks up its object when called, so
    // installing them creates no run.
    TMainFormHooks& h = MainFormHooks();
    h.FilesDropped = [](TMainForm& F, const std::vector<std::string>& Files) { AddMediaFiles(F, Files); };
    h.AddFiles = AddFilesCommand;
    h.LoadDVD = LoadDVDCommand;
    h.OpenDVDDrive = OpenDVDFolder;
    h.Download = DownloadCommand;
    // Calls the run without Command, so joining touches neither the after-run choices nor the
    // refresh timer.
    h.Join = [](TMainForm& F) { Conversion(F).Run->JoinButtonClick(); };
    h.Convert = [](TMainForm& F) {
        TMainWindowConversion& C = Conversion(F);
        C.Command([&] { C.Run->StartButtonClick(); });
    };
    h.PauseRun = [](TMainForm& F) {
        TMainWindowConversion& C = Conversion(F);
        C.Command([&] { C.Run->PauseBtnClick(); });
    };
    h.StopRun = [](TMainForm& F) {
        TMainWindowConversion& C = Conversion(F);
        C.Command([&] { C.Run->StopBtnClick(); });
    };
    h.CloseQuery = [](TMainForm& F, bool& CanClose) {
        // No run was ever made: nothing to stop (and no libraries to load).
        if (!Current || &Current->Form != &F)
            return;
        // The exit was already decided, so the run is stopped without a question and CanClose
        // keeps the caller's value.
        if (F.EndingWithoutAsking) {
            Current->Run->StopForExit();
            return;
        }
        // Goes through Command because the answer may end the run, and the refresh timer has to
        // follow.
        Current->Command([&] { CanClose = Current->Run->ConfirmClose(); });
    };
    h.ProcessUpdateTimer = [](TMainForm& F) { Conversion(F).Run->ProcessUpdateTimerTimer(); };
    h.FileInformation = FileInformationCommand;
    h.DVDInfo = [](TMainForm&) {
        if (DVDInfoForm)
            DVDInfoForm->ShowModal();
    };
}
