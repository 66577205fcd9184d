/*
 * Runs a skinned file dialog for opening or saving, and an edit box whose button brings it up. The
 * component keeps the settings, makes a form for each run and copies them into it. The form builds
 * its controls in code and turns the list's selection or a typed name into FileName with mrOk; a
 * refused name leaves it up. Afterwards the component takes back size, filter, view style and file
 * names. A handler may free the component meanwhile, so it checks that it is still alive before it
 * reads its fields again.
 */
#include "skin/lists/OpenDialog.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/SkinDataHolder.h"
#include "skin/forms/FormSkinner.h"
#include "skin/lists/ShellPropertiesDialog.h"
#include "skin/lists/ShellToolGlyphs.h"
#include "skin/lists/SkinMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Follows links, so a link to a folder counts as one. A path that is empty, missing or cannot be
// examined is no folder.
bool IsFolder(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A regular file, or a link to one. FIFOs, sockets and devices are no
// files: handing one back would have the caller read from it and block.
bool IsFile(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Looks at the entry itself, not at what a link points to: a link whose target is missing is
// there, yet IsFile denies it. The pair Exists and not IsFile therefore refuses such a link along
// with FIFOs and devices.
bool Exists(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && ::lstat(Path.c_str(), &st) == 0;
}

// Both signs count here. Some callers below look for '*' alone, so a name with just a '?' takes
// another way through them.
bool HasWildcard(const std::string& Text) { return Text.find_first_of("*?") != std::string::npos; }

// The name's extension (with its dot); none for a name ending in a dot.
std::string NameExtension(const std::string& Path)
{
    const std::string ext = ExtractFileExt(Path);
    return ext.size() > 1 ? ext : std::string();
}

}  // namespace

// The extension a filter mask stands for, taken from its first pattern: "*.txt;*.doc" gives
// ".txt". It is empty when no single extension follows: a ".*" anywhere in the mask, as in
// "*.txt;*.*", or a wildcard inside the extension, as in "*.mp?".
std::string FilterExtension(const std::string& Mask)
{
    if (Mask.find(".*") != std::string::npos)
        return {};
    // Without a ';' find returns npos and substr takes the whole mask.
    const std::string first = Mask.substr(0, Mask.find(';'));
    const std::string ext = NameExtension(first);
    return HasWildcard(ext) ? std::string() : ext;
}

// ---- the form

TspOpenDlgForm::TspOpenDlgForm(TComponent* AOwner, bool ASaveMode, TspSkinData* ACtrlSkinData,
                               bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList)
    : TForm(AOwner), SaveMode(ASaveMode)
{
    // The texts are read from it while the dialog is up: held with its free notice.
    HoldSkinData(this, CtrlSD, ACtrlSkinData);
    SetKeyPreview(true);
    SetPosition(poScreenCenter);
    // A base size for laying out the controls below; ShowForm sets the real one, and the anchors
    // then carry the right-hand edges along.
    SetClientWidth(320);
    SetClientHeight(240);
    FSK = new TspFormSkinner(this);

    ToolPanel = new TspSkinToolBar(this);
    ToolPanel->SetParent(this);
    ToolPanel->SetAlign(alTop);
    ToolPanel->SetBorderStyle(tarnello::skinborder::bvNone);
    ToolPanel->SetDefaultHeight(25);
    ToolPanel->SetHeight(25);
    ToolPanel->SetSkinDataName("toolpanel");
    ToolPanel->SetImages(AToolBarImageList);

    // An empty strip 10 wide that keeps a gap between neighbours on the tool bar; it takes its
    // place by the order of creation, like the buttons.
    auto spacer = [&](TAlign Align) {
        auto* b = new TspSkinBevel(this);
        b->SetParent(ToolPanel);
        b->SetShape(bsSpacer);
        b->SetWidth(10);
        b->SetAlign(Align);
    };
    // Sets up what the four tool buttons share. With an image list the picture is the one at
    // Index, so such a list must hold them in the order back, up, new folder, view menu (0 to 3);
    // without a list the glyph is drawn by its name.
    auto toolButton = [&](TspSkinSpeedButton* B, int Index, const char* Glyph, const char* HintKey,
                          const char* HintText) {
        B->SetParent(ToolPanel);
        B->SetAlign(alRight);
        B->SetNumGlyphs(1);
        if (AToolBarImageList) {
            B->SetImageList(AToolBarImageList);
            B->SetImageIndex(Index);
        } else {
            TBitmap glyph;
            DrawShellToolGlyph(Glyph, glyph);
            B->SetGlyph(&glyph);
        }
        B->SetHint(SkinDialogText(CtrlSD, HintKey, HintText));
        B->SetShowHint(true);
        B->SetFlat(AToolButtonsTransparent);
    };
    // Right-aligned controls line up from the right edge in creation order.
    StyleToolButton = new TspSkinMenuSpeedButton(this);
    // Made first among the right-aligned controls, so it stands at the far right; the gap, New
    // Folder, Up and Back follow towards the left.
    StyleToolButton->SetDefaultWidth(37);
    StyleToolButton->SetDefaultHeight(25);
    StyleToolButton->SkinDataName = "toolmenubutton";
    toolButton(StyleToolButton, 3, "SP_LVSTYLE", "MSG_BTN_VIEWMENU_HINT", "View Menu");
    spacer(alRight);
    // Makes one plain tool button and stores it in the member passed by reference before
    // toolButton dresses it.
    auto speed = [&](TspSkinSpeedButton*& B, int Index, const char* Glyph, const char* HintKey,
                     const char* HintText, void (TspOpenDlgForm::*Click)(TObject*)) {
        B = new TspSkinSpeedButton(this);
        B->SetDefaultWidth(27);
        B->SetDefaultHeight(25);
        B->SkinDataName = "toolbutton";
        toolButton(B, Index, Glyph, HintKey, HintText);
        B->OnClick = MakeEvent(this, Click);
    };
    speed(NewFolderToolButton, 2, "SP_NEWFOLDER", "MSG_BTN_NEWFOLDER_HINT", "Create New Folder",
          &TspOpenDlgForm::NewFolderToolButtonClick);
    speed(UpToolButton, 1, "SP_UP", "MSG_BTN_UP_HINT", "Up One Level", &TspOpenDlgForm::UpToolButtonClick);
    speed(BackToolButton, 0, "SP_BACK", "MSG_BTN_BACK_HINT", "Go To Last Folder Visited",
          &TspOpenDlgForm::BackToolButtonClick);

    Drivelabel = new TspSkinStdLabel(this);
    Drivelabel->SetParent(ToolPanel);
    Drivelabel->SetAlign(alLeft);
    Drivelabel->SetLayout(tlCenter);
    Drivelabel->SetCaption(SkinDialogText(CtrlSD, "FLV_LOOKIN", "Look in: "));
    spacer(alLeft);
    ShellBox = new TspSkinShellComboBox(this);
    ShellBox->SetParent(ToolPanel);
    // The width gives way to alClient: the box fills what the label and the buttons leave free.
    ShellBox->SetWidth(190);
    ShellBox->SetAlign(alClient);
    ShellBox->SetDropDownCount(10);

    StylePopupMenu = new TspSkinPopupMenu(this);
    // Adds one entry to the view menu. The entries are radio items, and SetStyle keeps the check
    // mark on the one whose style is shown.
    auto item = [&](TMenuItem*& I, const char* Key, const char* Text, void (TspOpenDlgForm::*Click)(TObject*)) {
        I = new TMenuItem(this);
        I->SetCaption(SkinDialogText(CtrlSD, Key, Text));
        I->SetRadioItem(true);
        I->OnClick = MakeEvent(this, Click);
        StylePopupMenu->Items()->Add(I);
    };
    item(IconMenuItem, "MSG_LV_ICON", "Large icons", &TspOpenDlgForm::IconItemClick);
    item(SmallIconMenuItem, "MSG_LV_SMALLICON", "Small icons", &TspOpenDlgForm::SmallIconItemClick);
    item(ListMenuItem, "MSG_LV_LIST", "List", &TspOpenDlgForm::ListItemClick);
    item(ReportMenuItem, "MSG_LV_DETAILS", "Details", &TspOpenDlgForm::ReportItemClick);
    StyleToolButton->SetSkinPopupMenu(StylePopupMenu);

    BottomPanel = new TspSkinPanel(this);
    BottomPanel->SetParent(this);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetBorderStyle(tarnello::skinborder::bvNone);
    BottomPanel->SetDefaultHeight(80);
    BottomPanel->SetHeight(80);

    FileListViewPanel = new TspSkinPanel(this);
    FileListViewPanel->SetParent(this);
    FileListViewPanel->SetAlign(alClient);
    FileListViewPanel->SetBorderStyle(tarnello::skinborder::bvFrame);

    // The scroll bars are made before the list because the list is handed both of them further
    // down. They start disabled.
    FLVHScrollBar = new TspSkinScrollBar(this);
    FLVHScrollBar->SetParent(FileListViewPanel);
    FLVHScrollBar->SetAlign(alBottom);
    FLVHScrollBar->SetDefaultHeight(19);
    FLVHScrollBar->SetBothMarkerWidth(19);
    FLVHScrollBar->SetEnabled(false);
    FLVHScrollBar->SetSkinDataName("hscrollbar");

    FLVVScrollBar = new TspSkinScrollBar(this);
    FLVVScrollBar->SetParent(FileListViewPanel);
    FLVVScrollBar->SetKind(sbVertical);
    FLVVScrollBar->SetAlign(alRight);
    FLVVScrollBar->SetDefaultWidth(19);
    FLVVScrollBar->SetEnabled(false);
    FLVVScrollBar->SetSkinDataName("vscrollbar");

    FileListView = new TspSkinFileListView(this);
    FileListView->SetParent(FileListViewPanel);
    FileListView->SetAlign(alClient);
    FileListView->SetViewStyle(vsList);
    FileListView->SetShowColumnHeaders(true);
    FileListView->IconOptions()->SetAutoArrange(true);
    FileListView->SetHScrollBar(FLVHScrollBar);
    FileListView->SetVScrollBar(FLVVScrollBar);
    FileListView->SetHideSelection(false);
    // These four handlers join the list to the rest of the form: OnChange fills the name box,
    // OnPathChanged records the history, and a double click or Enter accepts a file.
    FileListView->OnChange = MakeEvent(this, &TspOpenDlgForm::FLVChange);
    FileListView->OnPathChanged = MakeEvent(this, &TspOpenDlgForm::FLVPathChange);
    FileListView->OnDblClick = MakeEvent(this, &TspOpenDlgForm::FLVDBLClick);
    FileListView->OnKeyPress = MakeEvent(this, &TspOpenDlgForm::FLVKeyPress);
    ShellBox->SetShellListView(FileListView);

    // Positions are worked out from the base width of 320: the name box runs from 70 to 230 and
    // the buttons from 240 to 310, which leaves 10 free at the right. At a client width of 450 the
    // anchors make the box 290 wide and put the buttons at 370.
    const int w = ClientWidth();
    FileNameEdit = new TspSkinEdit(this);
    FileNameEdit->SetParent(BottomPanel);
    FileNameEdit->SetBounds(70, 10, w - 160, FileNameEdit->Height());
    FileNameEdit->SetAnchors(TAnchors{akLeft, akTop, akRight});
    FileNameEdit->OnKeyPress = MakeEvent(this, &TspOpenDlgForm::EditKeyPress);
    FileNameEdit->OnChange = MakeEvent(this, &TspOpenDlgForm::EditChange);

    FilterComboBox = new TspSkinFilterComboBox(this);
    FilterComboBox->SetParent(BottomPanel);
    FilterComboBox->SetDefaultHeight(21);
    FilterComboBox->SetBounds(70, 45, w - 160, 21);
    FilterComboBox->SetAnchors(TAnchors{akLeft, akTop, akRight});
    FilterComboBox->OnChange = MakeEvent(this, &TspOpenDlgForm::FCBChange);

    // Makes one of the two buttons at the right of the bottom panel; the anchors keep it at its
    // distance from the right edge.
    auto button = [&](TspSkinButton*& B, const std::string& Caption, int Top) {
        B = new TspSkinButton(this);
        B->SetParent(BottomPanel);
        B->SetCanFocused(true);
        B->SetCaption(Caption);
        B->SetDefaultHeight(25);
        B->SetBounds(w - 80, Top, 70, 25);
        B->SetAnchors(TAnchors{akTop, akRight});
    };
    button(OpenButton,
           SaveMode ? SkinDialogText(CtrlSD, "MSG_BTN_SAVE", "&Save") : SkinDialogText(CtrlSD, "MSG_BTN_OPEN", "&Open"),
           10);
    // Open gets no modal result of its own: OpenButtonClick sets mrOk once a name is accepted, so
    // the dialog stays up after a refusal. Cancel needs no handler, as its modal result ends the
    // dialog.
    OpenButton->OnClick = MakeEvent(this, &TspOpenDlgForm::OpenButtonClick);
    button(CancelButton, SkinDialogText(CtrlSD, "MSG_BTN_CANCEL", "Cancel"), 45);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);

    auto label = [&](TspSkinStdLabel*& L, const char* Key, const char* Text, int Top) {
        L = new TspSkinStdLabel(this);
        L->SetParent(BottomPanel);
        L->SetAutoSize(true);
        L->SetLeft(10);
        L->SetTop(Top);
        L->SetCaption(SkinDialogText(CtrlSD, Key, Text));
    };
    label(OpenFileLabel, "MSG_FILENAME", "File name:", 10);
    label(FileTypeLabel, "MSG_FILETYPE", "File type:", 45);

    // The user can type a name at once; Enter there goes through EditKeyPress.
    SetActiveControl(FileNameEdit);
}

// The history holds copies made by AddToHistory, which belong to the form and are freed here one
// by one.
TspOpenDlgForm::~TspOpenDlgForm()
{
    for (LPITEMIDLIST id : FolderHistory)
        FreeItemIdList(id);
    FolderHistory.clear();
}

void TspOpenDlgForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    // The texts fall back to the built-in ones; the controls let go of it themselves.
    SkinDataLeaves(AComponent, Operation, CtrlSD, [] {});
}

void TspOpenDlgForm::SetFilter(const std::string& Filter) { FilterComboBox->SetFilter(Filter); }

// The mask in force, with "*" standing in when the filter box has no entries or the mask is blank,
// so that callers get a usable pattern in each case.
std::string TspOpenDlgForm::FilterMask()
{
    if (FilterComboBox->Items()->Count() == 0)
        return "*";
    const std::string mask = FilterComboBox->Mask();
    return Trim(mask).empty() ? std::string("*") : mask;
}

// Makes a typed name absolute against the folder shown and tidies it as text. With "/home/data"
// shown, "../pics/" becomes "/home/data/../pics/", then "/home/pics/", then "/home/pics". The disk
// is not consulted: the result need not exist, and ".." after a link takes off the link's name,
// not a part of its target.
std::string TspOpenDlgForm::TypedPath(const std::string& Typed) const
{
    namespace fs = std::filesystem;
    fs::path p = !Typed.empty() && Typed[0] == '/' ? fs::path(Typed)
                                                   : fs::path(IncludeTrailingPathDelimiter(FileListView->Path())) /
                                                         fs::path(Typed);
    // Normalising resolves "." and ".." but keeps a slash at the end, which the loop below takes
    // off.
    std::string s = p.lexically_normal().string();
    // "a/" names the folder "a"; the root stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The full path to save to. A name without an extension gets the filter's, or else DefaultExt,
// which is held without its dot: "notes" becomes "notes.txt" under "*.txt", and "notes.log" under
// "*.*" with DefaultExt "log". "notes.md" stays as typed. Opening asks in the opposite order,
// DefaultExt first.
std::string TspOpenDlgForm::SaveFileName(const std::string& Typed)
{
    std::string name = TypedPath(Typed);
    if (NameExtension(ExtractFileName(name)).empty()) {
        const std::string ext = FilterExtension(FilterMask());
        if (!ext.empty())
            name += ext;
        else if (!DefaultExt.empty())
            name += "." + DefaultExt;
    }
    return name;
}

// Appends a copy of the ID, which the form then owns. A null ID, or one equal to the last entry,
// is passed over, so no two neighbouring entries name the same folder and one step back always
// changes the folder.
void TspOpenDlgForm::AddToHistory(LPCITEMIDLIST ID)
{
    if (!ID || (!FolderHistory.empty() && SameItemIdList(FolderHistory.back(), ID)))
        return;
    FolderHistory.push_back(CopyItemIdList(ID));
}

// Adds the folder shown to the history; it clears nothing, whatever its name suggests. ShowForm
// and FLVPathChange may both call it for the same folder, since AddToHistory drops the repeat.
void TspOpenDlgForm::InitHistory()
{
    if (TspShellFolder* f = FileListView->RootFolder())
        AddToHistory(f->AbsoluteID());
}

// Runs when the list has moved to another folder, by whatever way.
void TspOpenDlgForm::FLVPathChange(TObject*)
{
    // While BackToolButtonClick moves the list the flag is set, and the step back is not recorded
    // as a new visit.
    if (!StopAddToHistory)
        InitHistory();
    if (FileListView->Items()->Count() > 0)
        FileListView->SetItemFocused(FileListView->Items()->Item(0));
    // Raised last, as the handler may free things: nothing of the form is used after it.
    RaiseEvent(this, OnFolderChange, this);
}

// The full path of the first file in list order, empty when nothing or only folders are selected.
// The search starts from index -1 and ends at a negative index; rows without a folder object are
// skipped.
std::string TspOpenDlgForm::FirstSelectedFile()
{
    // Runs on every change of an item (a range selection changes its rows
    // one by one): it walks the selection only and fetches no row.
    TspSkinFileListView* list = FileListView;
    for (int i = list->NextSelectedIndex(-1); i >= 0; i = list->NextSelectedIndex(i))
        if (TspShellFolder* item = list->FolderAt(i); item && !item->IsFolder())
            return item->FullObjectName();
    return {};
}

void TspOpenDlgForm::FLVChange(TObject*, TListItem*, TItemChange)
{
    // The name box follows the files of the selection, also when a folder
    // comes first in it: what it shows is what Open opens.
    const std::string name = ExtractFileName(FirstSelectedFile());
    // With no file in the selection the text stays, so clearing the selection while the user types
    // does not wipe what was typed.
    if (!name.empty()) {
        // Tells EditChange that this text comes from the list. Without the flag EditChange would
        // take it for typing and clear the very selection that is being shown.
        FNameFromList = true;
        FileNameEdit->SetText(name);
        FNameFromList = false;
    }
    // The event is raised for a change of an item too, not for a new folder alone, so its handler
    // can run many times during a range selection.
    RaiseEvent(this, OnFolderChange, this);
}

// Typing ends the selection, because OpenButtonClick prefers selected files to the text when
// opening. A text written by FLVChange leaves the selection alone.
void TspOpenDlgForm::EditChange(TObject*)
{
    if (FNameFromList || FileListView->SelCount() == 0)
        return;
    FNameFromList = true;
    FileListView->ClearSelection();
    FNameFromList = false;
}

// Applies the chosen filter to the list and, when saving, gives the typed name the filter's
// extension. ShowForm calls it as well, to put the first filter in force.
void TspOpenDlgForm::FCBChange(TObject*)
{
    const std::string mask = FilterMask();
    FileListView->SetMask(mask);
    if (!SaveMode)
        return;
    const std::string ext = FilterExtension(mask);
    const std::string text = FileNameEdit->Text();
    // The text is left alone when the filter stands for no single extension, when there is no name
    // yet, and when the text is itself a pattern.
    if (ext.empty() || text.empty() || HasWildcard(text))
        return;
    // Only the extension at the end is replaced: "clip.avi.txt" keeps ".avi".
    const std::string old = NameExtension(ExtractFileName(text));
    // For "report.txt" and "*.doc", 10 characters less the 4 of ".txt" leave "report", which
    // becomes "report.doc". A name without an extension loses nothing and just gains the new one.
    FileNameEdit->SetText(text.substr(0, text.size() - old.size()) + ext);
}

// Shows a warning over the form and tells whether it was answered with OK; a different answer
// counts as no. Callers with nothing to ask pass the OK button alone and ignore the result.
bool TspOpenDlgForm::Ask(const std::string& Text, TMsgDlgButtons Buttons)
{
    TspSkinMessage msg(this);
    msg.SetSkinData(FSK->SkinData());
    msg.SetCtrlSkinData(CtrlSD);
    return msg.MessageDlg(Text, mtWarning, Buttons, 0) == mrOk;
}

// The last gate for a name to save to, reached from the Save button and from a double click in the
// list. It checks the folder, then the kind of the entry, then asks about overwriting; each
// failure returns with the dialog still up.
void TspOpenDlgForm::AcceptSaveName(const std::string& Name)
{
    // A name in a folder that is not there could never be written: say so
    // and stay open.
    const std::string folder = ExtractFileDir(Name);
    // An empty folder part is taken as the root, as it may be for a file directly under "/".
    if (!IsFolder(folder.empty() ? std::string("/") : folder)) {
        Ask(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_FOLDERMISSING", "The folder does not exist:") + "\n" + folder,
            TMsgDlgButtons{mbOK});
        return;
    }
    // A FIFO or device is never a save target: writing would block or go
    // somewhere else than a file.
    if (Exists(Name) && !IsFile(Name)) {
        Ask(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_NOTAFILE", "This is not a file:") + "\n" + LeftOutLine(Name, true),
            TMsgDlgButtons{mbOK});
        return;
    }
    // What exists at this point is a regular file, as other kinds were turned away above. The
    // question comes after the checks, so the user is not asked about a name that would then be
    // refused.
    if (OverwritePromt && Exists(Name) &&
        !Ask(SkinDialogText(CtrlSD, "MSG_OVERWRITE", "Do you want to overwrite old file?") + "\n" + Name,
             TMsgDlgButtons{mbOK, mbCancel}))
        return;
    // The name is stored before the modal result is set, since ShowForm reads it as soon as the
    // form closes with mrOk.
    FileName = Name;
    SetModalResult(mrOk);
}

// Decides what the Open or Save button does, in a fixed order: selected files, empty text, a
// pattern, a folder, then a file name. Enter in the list or the name box ends up here too.
void TspOpenDlgForm::OpenButtonClick(TObject*)
{
    const std::string typed = FileNameEdit->Text();
    // Opening, the files among the selection win over the text (typing ends
    // the selection), wherever a folder stands in it.
    if (!SaveMode && !FirstSelectedFile().empty()) {
        OpenSelectedFiles();
        return;
    }
    if (Trim(typed).empty()) {
        // Only folders selected: nothing opens, and the user is told why.
        if (!SaveMode && FileListView->SelCount() > 0)
            OpenSelectedFiles();
        // Empty or blank text is no name. Text that gets past this point has at least one
        // character, which typed[0] below relies on.
        return;
    }
    if (SaveMode) {
        // The typed name is the one saved to; a wildcard names no file.
        if (typed.find('*') != std::string::npos)
            return;
    } else if (HasWildcard(typed)) {  // a typed wildcard filters the list
        // Only the list's mask changes; the filter box keeps its entry, and choosing an entry
        // there puts its own mask back.
        FileListView->SetMask(typed);
        return;
    }
    // A relative name needs a file-system folder to stand in (not Computer).
    const std::string shown = FileListView->Path();
    if (typed[0] != '/' && (shown.empty() || shown[0] != '/'))
        return;
    const std::string path = TypedPath(typed);
    // Tested before the save branch, so saving under the name of an existing folder goes into that
    // folder. The extension is not added yet, or "docs" would be looked for as "docs.txt".
    if (IsFolder(path)) {  // a typed folder is opened
        FileListView->SetPath(path);
        FileNameEdit->SetText("");
        return;
    }
    if (SaveMode) {
        AcceptSaveName(SaveFileName(typed));
        return;
    }
    std::string name = path;
    if (NameExtension(ExtractFileName(name)).empty()) {
        // Here DefaultExt goes before the filter's extension. With "notes" typed and DefaultExt
        // "txt", the result is "notes.txt", except when CheckFileExists is on and a file "notes"
        // is there: then that file is meant. With neither extension set, ext is empty and the name
        // stays.
        const std::string ext = !DefaultExt.empty() ? "." + DefaultExt : FilterExtension(FilterMask());
        if (!CheckFileExists || !IsFile(name))
            name += ext;
    }
    // Stays open and says why: a FIFO or device is no file, with or
    // without the existence check (the caller would block reading it), or
    // the name is not there.
    if (Exists(name) && !IsFile(name)) {
        Ask(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_NOTAFILE", "This is not a file:") + "\n" + LeftOutLine(name, true),
            TMsgDlgButtons{mbOK});
        return;
    }
    // Without the existence check a missing name is accepted and returned as it is, for callers
    // that create the file themselves.
    if (CheckFileExists && !IsFile(name)) {
        Ask(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_FILEMISSING", "The file does not exist:") + "\n" + name,
            TMsgDlgButtons{mbOK});
        return;
    }
    FileName = name;
    SetModalResult(mrOk);
}

// A double click on a file accepts it. When saving, the listed file goes through AcceptSaveName
// like a typed one, so the overwrite question is asked as well.
void TspOpenDlgForm::FLVDBLClick(TObject*)
{
    const std::string selected = FileListView->GetSelectedFile();
    if (selected.empty())
        return;
    if (SaveMode) {
        AcceptSaveName(selected);
        return;
    }
    // A FIFO or device is listed but never handed back.
    OpenSelectedFiles();
}

// Tells whether a path may be handed to the caller. What is there must be a regular file; what is
// not there passes only while CheckFileExists is off. OpenSelectedFiles asks it before the form
// closes, and ShowForm asks it again for the list of files it returns.
bool TspOpenDlgForm::Openable(const std::string& Path) const
{
    return Exists(Path) ? IsFile(Path) : !CheckFileExists;
}

// One line of a refusal, the name followed by its kind in brackets. An entry without a kind text
// is described as no longer there. Messages on a single typed name give the whole path, the list
// of left-out files just the names.
std::string TspOpenDlgForm::LeftOutLine(const std::string& Path, bool WholePath)
{
    const std::string kind = ShellKindText(Path, CtrlSD);
    return (WholePath ? Path : ExtractFileName(Path)) + " (" +
           (kind.empty() ? SkinDialogTextOrBuiltIn(CtrlSD, "MSG_GONE", "no longer there") : kind) + ")";
}

void TspOpenDlgForm::OpenSelectedFiles()
{
    // Reading a FIFO or device would block the caller, and with the
    // existence check a file gone since it was listed cannot be opened:
    // those are left out, and said so, so that
    // the user never wonders why Open did nothing or less than asked. Folders
    // beside files are passed over; a selection of folders alone is named.
    TspSkinFileListView* list = FileListView;
    // One walk over the selection sorts it: the first file that can be opened, the lines for
    // refused files, and the lines for folders. The two counters choose the wording of the
    // message.
    std::string first, leftOut, folders;
    int refused = 0, folderCount = 0;
    for (int i = list->NextSelectedIndex(-1); i >= 0; i = list->NextSelectedIndex(i)) {
        TspShellFolder* item = list->FolderAt(i);
        if (!item)
            continue;
        if (item->IsFolder()) {
            folders += "\n" + item->DisplayName() + " (" +
                       SkinDialogTextOrBuiltIn(CtrlSD, "SHELL_KIND_FOLDER", "Folder") + ")";
            ++folderCount;
            continue;
        }
        const std::string f = item->FullObjectName();
        if (Openable(f)) {
            if (first.empty())
                first = f;
        } else {
            leftOut += "\n" + LeftOutLine(f, false);
            ++refused;
        }
    }
    // The dialog stays open in this branch, whether or not a message was shown.
    if (first.empty()) {
        // Nothing to open: the refusal reads as it does for a typed name.
        if (refused + folderCount == 0)
            return;
        // One entry gets the singular text, more get the plural: two folders and a device count 3
        // and are listed under the plural, folders first.
        Ask((refused + folderCount == 1 ? SkinDialogTextOrBuiltIn(CtrlSD, "MSG_NOTAFILE", "This is not a file:")
                 : SkinDialogTextOrBuiltIn(CtrlSD, "MSG_NOTFILES", "These are not files:")) +
                folders + leftOut,
            TMsgDlgButtons{mbOK});
        return;
    }
    // Something can be opened, so this is a notice and no question: the dialog closes after it.
    // Folders are not mentioned here.
    if (!leftOut.empty())
        Ask(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_LEFTOUT", "Only regular files are opened; these were left out:") +
                leftOut,
            TMsgDlgButtons{mbOK});
    // Only the first file is kept here; ShowForm fetches the whole selection from the list after
    // the form has closed.
    FileName = first;
    SetModalResult(mrOk);
}

// Enter on a selected file acts like the Open or Save button. Without a selected file the key is
// left to the list.
void TspOpenDlgForm::FLVKeyPress(TObject*, char& Key)
{
    if (Key == '\r' && !FileListView->GetSelectedFile().empty())
        OpenButtonClick(this);
}

// Enter in the name box. Patterns and paths with a slash are dealt with here first; a plain name
// goes straight on to OpenButtonClick.
void TspOpenDlgForm::EditKeyPress(TObject*, char& Key)
{
    if (Key != '\r')
        return;
    // Clears the key so that the edit does not process the Enter as well.
    Key = 0;
    const std::string typed = FileNameEdit->Text();
    // This holds for saving too: Enter on a pattern filters the list, while the Save button does
    // nothing with one.
    if (typed.find('*') != std::string::npos) {  // a typed wildcard filters the list
        FileListView->SetMask(typed);
        return;
    }
    // Only a text with a slash can name another folder by its path, so just these are resolved
    // before the button's own checks.
    if (typed.find('/') != std::string::npos) {
        const std::string path = TypedPath(typed);
        if (IsFolder(path)) {
            FileListView->SetPath(path);
            FileNameEdit->SetText("");
            return;
        }
        // A path whose folder is missing names no file: said so; saving,
        // the Save button's message says why.
        const std::string folder = ExtractFileDir(path);
        if (!SaveMode && !IsFolder(folder.empty() ? std::string("/") : folder)) {
            if (CheckFileExists)
                Ask(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_FILEMISSING", "The file does not exist:") + "\n" + path,
                    TMsgDlgButtons{mbOK});
            return;
        }
    }
    OpenButtonClick(this);
}

// StopAddToHistory is not set here, so a folder reached this way is recorded by FLVPathChange and
// the back button can return from it.
void TspOpenDlgForm::UpToolButtonClick(TObject*) { FileListView->Back(); }

// Steps back through FolderHistory. With A, B and C recorded and C shown, C is freed and removed,
// B is shown, and A and B remain. There is no way forward again, as the entry left is gone.
void TspOpenDlgForm::BackToolButtonClick(TObject*)
{
    // The last entry is the folder shown; Back goes to the one before it.
    if (FolderHistory.size() < 2)
        return;
    StopAddToHistory = true;
    // Resets the flag when the function is left, also by an exception from FollowFolder; a flag
    // left set would stop the history for good.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{StopAddToHistory};
    // The ID is freed before pop_back, which drops the pointer without freeing what it points to.
    FreeItemIdList(FolderHistory.back());
    FolderHistory.pop_back();
    // The entry followed stays in the list as its last one, which keeps the rule that the last
    // entry is the folder shown.
    FileListView->FollowFolder(FolderHistory.back());
}

// Makes a folder inside the one shown and opens its caption for renaming. Where the list shows no
// file-system path, nothing happens.
void TspOpenDlgForm::NewFolderToolButtonClick(TObject*)
{
    const std::string path = FileListView->Path();
    if (path.empty() || path[0] != '/')
        return;
    // Counts presses in this dialog, not folders made: the first press tries "New Folder", the
    // second "New Folder(2)". If the name is taken nothing is made, but the count has moved on, so
    // the next press tries the next number.
    ++NewFolderCount;
    std::string name = SkinDialogText(CtrlSD, "MSG_NEWFOLDER", "New Folder");
    if (NewFolderCount > 1)
        name += "(" + std::to_string(NewFolderCount) + ")";
    const std::string full = IncludeTrailingPathDelimiter(path) + name;
    if (Exists(full))
        return;
    // The umask takes its bits off 0777. A failure is raised with the system's reason, and nothing
    // in the list has changed by then.
    if (::mkdir(full.c_str(), 0777) != 0)
        throw EInOutError(Format("Cannot create the folder \"%s\": %s", {full, std::string(std::strerror(errno))}));
    // The list has to be read again before the new folder has a row, and waiting messages are
    // handled before that row is looked for.
    FileListView->RebuildList();
    Application->ProcessMessages();
    // Folder objects and list rows share their index, so the match found among the folders names
    // the row to edit. When the mask or another setting keeps the folder out of the list, no
    // caption is opened.
    for (int i = 0; i < FileListView->FolderCount(); ++i)
        if (FileListView->FolderAt(i)->DisplayName() == name) {
            FileListView->Items()->Item(i)->EditCaption();
            break;
        }
}

// The one place that changes the view, so that the list's style and the check mark in the menu
// stay together.
void TspOpenDlgForm::SetStyle(TViewStyle Style, TMenuItem* Item)
{
    FileListView->SetViewStyle(Style);
    for (TMenuItem* i : {IconMenuItem, SmallIconMenuItem, ListMenuItem, ReportMenuItem})
        i->SetChecked(i == Item);
}

// ShowForm calls these four handlers directly to set the starting style, which checks the right
// menu entry as well.
void TspOpenDlgForm::ReportItemClick(TObject*) { SetStyle(vsReport, ReportMenuItem); }
void TspOpenDlgForm::ListItemClick(TObject*) { SetStyle(vsList, ListMenuItem); }
void TspOpenDlgForm::SmallIconItemClick(TObject*) { SetStyle(vsSmallIcon, SmallIconMenuItem); }
void TspOpenDlgForm::IconItemClick(TObject*) { SetStyle(vsIcon, IconMenuItem); }

// ---- the component

TspSkinOpenDialog::TspSkinOpenDialog(TComponent* AOwner)
    : TspSkinDialogComponent(AOwner), FFiles(std::make_unique<TStringList>()), FDefaultFont(DialogDefaultFont())
{
}

// A form that is still up is closed along with the component.
TspSkinOpenDialog::~TspSkinOpenDialog() { CloseDialogForm(FDlgFrm); }

void TspSkinOpenDialog::DeclarePublished(TPublisher<TspSkinOpenDialog>& P)
{
    using C = TspSkinOpenDialog;
    P.Property("ToolBarImageList", &C::ToolBarImageList, &C::SetToolBarImageList);
    P.Property("ShowHiddenFiles", &C::ShowHiddenFiles);
    P.Property("ToolButtonsTransparent", &C::ToolButtonsTransparent);
    P.Property("OverwritePromt", &C::OverwritePromt);
    P.Property("DefaultExt", &C::DefaultExt);
    P.Property("DialogWidth", &C::DialogWidth);
    P.Property("DialogHeight", &C::DialogHeight);
    P.Property("DialogMinWidth", &C::DialogMinWidth);
    P.Property("DialogMinHeight", &C::DialogMinHeight);
    P.Property("CheckFileExists", &C::CheckFileExists);
    P.Property("MultiSelection", &C::MultiSelection);
    P.Property("AlphaBlend", &C::AlphaBlend);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue);
    P.Property("AlphaBlendAnimation", &C::AlphaBlendAnimation);
    P.Property("CtrlAlphaBlend", &C::CtrlAlphaBlend);
    P.Property("CtrlAlphaBlendValue", &C::CtrlAlphaBlendValue);
    P.Property("CtrlAlphaBlendAnimation", &C::CtrlAlphaBlendAnimation);
    // The texts a new dialog starts with are left out; an empty one is written.
    P.Property("LVHeaderSkinDataName", &C::LVHeaderSkinDataName, nullptr, std::string("resizetoolbutton"));
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("Title", &C::Title, nullptr, std::string("Open file"));
    P.Property("InitialDir", &C::InitialDir);
    P.Property("Filter", &C::Filter, nullptr, std::string("All files|*.*"));
    P.Property("FilterIndex", &C::FilterIndex);
    P.Property("FileName", &C::FileName, &C::SetFileName);
    P.Property("OnFolderChange", &C::OnFolderChange);
    P.Property("OnShow", &C::OnShow);
    P.Property("OnClose", &C::OnClose);
}

// The image list belongs to somebody else. When it goes, the pointer is dropped, and the next
// dialog draws its own glyphs instead.
void TspSkinOpenDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinDialogComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FToolBarImageList)
        FToolBarImageList = nullptr;
}

// Keeps the full path, which FirstFolder uses to find the starting folder, but shows only the name
// part in a dialog that is up.
void TspSkinOpenDialog::SetFileName(const std::string& Value)
{
    FFileName = Value;
    if (FDlgFrm)
        FDlgFrm->FileNameEdit->SetText(ExtractFileName(Value));
}

// Reads the list of the dialog while it is up; at other times the result is empty.
std::string TspSkinOpenDialog::GetSelectedFile()
{
    return FDlgFrm ? FDlgFrm->FileListView->GetSelectedFile() : std::string();
}

// Where the dialog starts: the folder of FileName, else InitialDir, else the program's folder. The
// first two count only if they are absolute and exist, so "/home/data/a.txt" starts in
// "/home/data/" while a bare "a.txt" passes on to InitialDir.
std::string TspSkinOpenDialog::FirstFolder() const
{
    const std::string folder = ExtractFilePath(FFileName);
    if (!folder.empty() && folder[0] == '/' && IsFolder(folder))
        return folder;
    if (!InitialDir.empty() && InitialDir[0] == '/' && IsFolder(InitialDir))
        return InitialDir;
    return GetProgramFolder();
}

// Raises OnShow, then makes a new form and has RunDialogForm run ShowForm on it. No form is made
// when RaiseEvent returns false.
bool TspSkinOpenDialog::Execute()
{
    if (!RaiseEvent(this, OnShow, this))
        return false;
    // The control skin data is passed to the constructor because captions and hints are read from
    // it there; the controls themselves get it later, in ShowForm. Application owns the form, not
    // this component.
    auto* form = new TspOpenDlgForm(Application, SaveMode, FCtrlFSD, ToolButtonsTransparent, FToolBarImageList);
    return RunDialogForm(form, FDlgFrm, [this](TspOpenDlgForm* f) { return ShowForm(f); }, this, OnClose);
}

// Copies the settings into the form, shows it, and takes the results back. It returns true only
// for an accepted name while this component still exists.
bool TspSkinOpenDialog::ShowForm(TspOpenDlgForm* Form)
{
    // OnFolderChange (handed to the form) may free this dialog as the form
    // opens or while it is up: then nothing of it is read again.
    const TLifeWatch watch(this);
    TspOpenDlgForm* form = Form;
    form->OnFolderChange = OnFolderChange;
    form->CheckFileExists = CheckFileExists;
    form->OverwritePromt = OverwritePromt;
    form->DefaultExt = DefaultExt;

    form->SetCaption(Title);
    TspFormSkinner* fsk = form->FSK;
    fsk->SetBorderIcons(TspBorderIcons{});
    fsk->SetSkinData(FSD);
    fsk->SetMenusSkinData(FCtrlFSD);
    fsk->MinWidth = DialogMinWidth;
    fsk->MinHeight = DialogMinHeight;
    fsk->SetAlphaBlend(AlphaBlend);
    fsk->AlphaBlendAnimation = AlphaBlendAnimation;
    fsk->SetAlphaBlendValue(AlphaBlendValue);
    fsk->MenusAlphaBlend = CtrlAlphaBlend;
    fsk->MenusAlphaBlendValue = CtrlAlphaBlendValue;
    fsk->MenusAlphaBlendAnimation = CtrlAlphaBlendAnimation;
    for (TspSkinCustomComboBox* box : {static_cast<TspSkinCustomComboBox*>(form->ShellBox),
                                       static_cast<TspSkinCustomComboBox*>(form->FilterComboBox)}) {
        box->SetListBoxAlphaBlend(CtrlAlphaBlend);
        box->SetListBoxAlphaBlendValue(CtrlAlphaBlendValue);
        box->SetListBoxAlphaBlendAnimation(CtrlAlphaBlendAnimation);
    }
    form->HandleNeeded();

    form->OpenButton->SetDefaultFont(FDefaultFont.get());
    form->CancelButton->SetDefaultFont(FDefaultFont.get());
    form->ShellBox->SetDefaultFont(FDefaultFont.get());
    form->FileListView->SetDefaultFont(FDefaultFont.get());

    TspSkinFileListView* list = form->FileListView;
    // ListViewStyle is written back when the dialog closes, so the next run starts in the view the
    // user left. Styles not listed here fall back to the plain list.
    switch (ListViewStyle) {
    case vsIcon: form->IconItemClick(form); break;
    case vsSmallIcon: form->SmallIconItemClick(form); break;
    case vsReport: form->ReportItemClick(form); break;
    default: form->ListItemClick(form); break;
    }
    list->SetHeaderSkinDataName(LVHeaderSkinDataName);
    list->SetSkinData(FCtrlFSD);
    if (FCtrlFSD) {
        list->SetDrawSkin(FCtrlFSD->DlgListViewDrawSkin);
        list->SetItemSkinDataName(FCtrlFSD->DlgListViewItemSkinDataName);
    }
    list->SetMultiSelect(MultiSelection);
    // Hidden entries are added to the types the list already shows; nothing is taken away from
    // these.
    if (ShowHiddenFiles)
        list->SetObjectTypes(list->ObjectTypes().Include(otHidden));

    // The filter entries are in the box before the index selects one.
    form->SetFilter(Filter);
    // FilterIndex counts from 1, the box from 0. With 3 entries, 2 selects entry 1, 5 is held to
    // the last entry, 2, and 0 gives entry 0. An empty box gets -1 and must not reach clamp, whose
    // upper bound would lie below the lower.
    const int count = form->FilterComboBox->Items()->Count();
    form->FilterComboBox->SetItemIndex(count == 0 ? -1 : std::clamp(FilterIndex - 1, 0, count - 1));
    // Done while the name box is still empty: when saving, FCBChange would otherwise replace the
    // extension of the name the caller gave. The text is therefore set further down.
    form->FCBChange(form);

    // The first folder goes through the list's path so that the look-in box
    // shows it from the start.
    list->SetPath(FirstFolder());
    // Changing the path runs FLVPathChange and with it OnFolderChange, whose handler may have
    // freed this component.
    if (watch.Gone())
        return false;

    form->BottomPanel->SetSkinData(FCtrlFSD);
    form->FileListViewPanel->SetSkinData(FCtrlFSD);
    form->ToolPanel->SetSkinData(FCtrlFSD);
    form->FLVHScrollBar->SetSkinData(FCtrlFSD);
    form->FLVVScrollBar->SetSkinData(FCtrlFSD);
    form->FileNameEdit->SetSkinData(FCtrlFSD);
    form->FilterComboBox->SetSkinData(FCtrlFSD);
    form->OpenButton->SetSkinData(FCtrlFSD);
    form->CancelButton->SetSkinData(FCtrlFSD);
    form->ShellBox->SetSkinData(FCtrlFSD);
    for (TspSkinStdLabel* l : {form->Drivelabel, form->OpenFileLabel, form->FileTypeLabel})
        l->SetSkinData(FCtrlFSD);
    for (TspSkinSpeedButton* b :
         {form->BackToolButton, form->UpToolButton, form->NewFolderToolButton,
          static_cast<TspSkinSpeedButton*>(form->StyleToolButton)})
        b->SetSkinData(FCtrlFSD);
    form->StylePopupMenu->SetSkinData(FCtrlFSD);
    form->ShellBox->SetSkinDataName("combobox");

    // A size of 0 or less means the default, 450 by 290. With skin data loaded the skin's minimum
    // is applied on top: a width of 0 with a minimum of 500 gives 500.
    int width = DialogWidth <= 0 ? 450 : DialogWidth;
    int height = DialogHeight <= 0 ? 290 : DialogHeight;
    if (FSD && !FSD->Empty) {
        width = std::max(width, fsk->GetMinWidth());
        height = std::max(height, fsk->GetMinHeight());
    }
    form->SetClientWidth(width);
    form->SetClientHeight(height);

    if (list->Items()->Count() > 0)
        list->SetItemFocused(list->Items()->Item(0));
    // Checked once more, since focusing a row can raise the form's events again; the next line
    // reads FFileName.
    if (watch.Gone())
        return false;
    // Set after the filter, the path and the focus, so that none of those steps can change or
    // replace the name given.
    form->FileNameEdit->SetText(ExtractFileName(FFileName));
    // Makes sure the starting folder is in the history; if the path change has recorded it
    // already, the repeat is dropped.
    form->InitHistory();

    const bool result = form->ShowModal() == mrOk;
    if (watch.Gone())
        return false;
    // Filter, size and view are kept after Cancel as well; only the file names depend on the
    // result. Adding 1 turns the box's index back into the count from 1, and an empty box gives 0.
    FilterIndex = form->FilterComboBox->ItemIndex() + 1;
    DialogWidth = form->ClientWidth();
    DialogHeight = form->ClientHeight();
    ListViewStyle = list->ViewStyle();
    if (result) {
        FFileName = form->FileName;
        // The selected files; with none selected, the name typed stands alone.
        list->GetSelectedFiles(FFiles.get());
        // A FIFO or device among them is refused as a typed one is (reading
        // it would block); with CheckFileExists so is one that vanished.
        for (int i = FFiles->Count() - 1; i >= 0; --i)
            if (!form->Openable(FFiles->Get(i)))
                FFiles->Delete(i);
        // Also reached when each selected file was struck out above: the accepted name then stands
        // as the single entry, so Files is not empty beside a FileName.
        if (FFiles->Count() == 0 && !FFileName.empty())
            FFiles->Add(FFileName);
    }
    return result;
}

// ---- the file edit

TspSkinFileEdit::TspSkinFileEdit(TComponent* AOwner) : TspSkinEdit(AOwner)
{
    // The edit owns the dialog, which is freed with it. The existence check is off, so the edit
    // can also name a file that is not there yet.
    FOpenDialog = new TspSkinOpenDialog(this);
    FOpenDialog->ToolButtonsTransparent = true;
    FOpenDialog->CheckFileExists = false;
    SetButtonMode(true);
    OnButtonClick = MakeEvent(this, &TspSkinFileEdit::ButtonClick);
    SetSkinDataName("buttonedit");
}

// The filter lives in the dialog alone, unlike the other dialog settings, which the edit holds
// itself and copies over in ButtonClick. Both accessors need the dialog to exist.
const std::string& TspSkinFileEdit::Filter() const { return FOpenDialog->Filter; }
void TspSkinFileEdit::SetFilter(const std::string& Value) { FOpenDialog->Filter = Value; }

void TspSkinFileEdit::DeclarePublished(TPublisher<TspSkinFileEdit>& P)
{
    using C = TspSkinFileEdit;
    // The edit starts with its button, on the button edit's piece.
    P.Property("ButtonMode", &C::ButtonMode, &C::SetButtonMode, true);
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("buttonedit"));
    P.Property("Filter", &C::Filter, &C::SetFilter, std::string("All files|*.*"));
    P.Property("DlgSkinData", &C::DlgSkinData, &C::SetDlgSkinData);
    P.Property("DlgCtrlSkinData", &C::DlgCtrlSkinData, &C::SetDlgCtrlSkinData);
    P.Property("LVHeaderSkinDataName", &C::LVHeaderSkinDataName, nullptr, std::string("resizetoolbutton"));
    P.Property("DlgToolBarImageList", &C::DlgToolBarImageList, &C::SetDlgToolBarImageList);
    P.Property("DlgInitialDir", &C::DlgInitialDir);
}

// Hands the edit's settings to the dialog before each run, so changes made in between take effect.
// The edit's text goes in as the file name and, if it is an absolute path, decides the starting
// folder. Only an accepted dialog changes the text.
void TspSkinFileEdit::ButtonClick(TObject*)
{
    TspSkinOpenDialog* d = FOpenDialog;
    d->SetFileName(Text());
    d->SetSkinData(FDlgSkinData);
    d->SetCtrlSkinData(FDlgCtrlSkinData);
    d->LVHeaderSkinDataName = LVHeaderSkinDataName;
    d->SetToolBarImageList(FDlgToolBarImageList);
    d->InitialDir = DlgInitialDir;
    if (d->Execute())
        SetText(d->FileName());
}

// Drops the pointer to a component that is being removed, so that ButtonClick does not pass on a
// dead one.
void TspSkinFileEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinEdit::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Separate tests and no else, because one skin data object may serve as both: its removal has
    // to clear both fields.
    if (AComponent == FDlgSkinData)
        FDlgSkinData = nullptr;
    if (AComponent == FDlgCtrlSkinData)
        FDlgCtrlSkinData = nullptr;
    if (AComponent == FDlgToolBarImageList)
        FDlgToolBarImageList = nullptr;
    if (AComponent == FOpenDialog)
        FOpenDialog = nullptr;
}

// Makes both classes known by name, which reading them from a stored form relies on.
void RegisterOpenDialogClasses() { RegisterClasses<TspSkinOpenDialog, TspSkinFileEdit>(); }
