/*
 * Lets the user pick a folder in a modal tree dialog, and puts the same dialog behind the button
 * of an edit that holds the path. Execute raises OnShow, builds the form and passes it to
 * RunDialogForm, which gets ShowForm as the step that skins, sizes and runs it. Inside the form
 * the tree's path is what counts: the path edit mirrors it, New Folder creates below it and OK
 * tests it. Directory carries the path in and, only after OK, back out. Skin data and image lists
 * are borrowed, so the Notification methods drop the pointers when those components go.
 */
#include "skin/lists/SelectDirDialog.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellIcons.h"
#include "skin/core/SkinDataHolder.h"
#include "skin/forms/FormSkinner.h"
#include "skin/lists/ShellToolGlyphs.h"
#include "skin/lists/SkinDialogForms.h"
#include "skin/lists/SkinMessage.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Accepts only an absolute path that leads to a directory. stat follows links, so a link to a
// folder passes, while a dangling link, a plain file, a relative name or an empty string does not.
// Both the start folder and the OK button are judged by this test.
bool IsFolderPath(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && Path[0] == '/' && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Builds the controls in code, each owned by the form, so none is deleted by hand. The skin data
// in CtrlSD is used here only for texts; ShowForm assigns it to the controls later. Without
// AShowToolBar the panel, the New Folder button and the path edit are not created, so code that
// touches them has to check first.
TspSelDirDlgForm::TspSelDirDlgForm(TComponent* AOwner, TspSkinData* ACtrlSkinData, bool AShowToolBar,
                                   bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList,
                                   int AToolButtonImageIndex, bool ATreeShowLines,
                                   TCustomImageList* ATreeButtonImageList, int ATreeButtonExpandImageIndex,
                                   int ATreeButtonNoExpandImageIndex)
    : TForm(AOwner), ShowToolBar(AShowToolBar)
{
    // The texts are read from it while the dialog is up: held with its free notice.
    HoldSkinData(this, CtrlSD, ACtrlSkinData);
    SetKeyPreview(true);
    SetPosition(poScreenCenter);
    FSK = new TspFormSkinner(this);

    if (AShowToolBar) {
        ToolPanel = new TspSkinPanel(this);
        ToolPanel->SetParent(this);
        ToolPanel->SetAlign(alTop);
        ToolPanel->SetBorderStyle(tarnello::skinborder::bvNone);
        ToolPanel->SetDefaultHeight(25);
        ToolPanel->SetSkinDataName("toolpanel");

        NewFolderToolButton = new TspSkinSpeedButton(this);
        NewFolderToolButton->SetParent(ToolPanel);
        NewFolderToolButton->SetDefaultWidth(27);
        NewFolderToolButton->SetDefaultHeight(25);
        NewFolderToolButton->SetAlign(alRight);
        NewFolderToolButton->SkinDataName = "toolbutton";
        NewFolderToolButton->SetNumGlyphs(1);
        // A caller's image list takes precedence; without one the folder glyph is drawn into a
        // local bitmap and passed to the button.
        if (AToolBarImageList) {
            NewFolderToolButton->SetImageList(AToolBarImageList);
            NewFolderToolButton->SetImageIndex(AToolButtonImageIndex);
        } else {
            TBitmap glyph;
            DrawShellToolGlyph("SP_NEWFOLDER", glyph);
            NewFolderToolButton->SetGlyph(&glyph);
        }
        NewFolderToolButton->SetHint(SkinDialogText(CtrlSD, "MSG_BTN_NEWFOLDER_HINT", "Create New Folder"));
        NewFolderToolButton->SetShowHint(true);
        NewFolderToolButton->SetFlat(AToolButtonsTransparent);
        NewFolderToolButton->OnClick = MakeEvent(this, &TspSelDirDlgForm::NewFolderClick);

        // An empty 5 pixel strip that keeps the path edit from touching the New Folder button.
        auto* spacer = new TspSkinBevel(this);
        spacer->SetParent(ToolPanel);
        spacer->SetShape(bsSpacer);
        spacer->SetWidth(5);
        spacer->SetAlign(alRight);

        DirEdit = new TspSkinEdit(this);
        DirEdit->SetParent(ToolPanel);
        // Takes the width left over by the right-aligned button and spacer.
        DirEdit->SetAlign(alClient);
        DirEdit->SetSkinDataName("edit");
        DirEdit->OnKeyPress = MakeEvent(this, &TspSelDirDlgForm::DirEditKeyPress);
    }

    BottomPanel = new TspSkinPanel(this);
    BottomPanel->SetParent(this);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetBorderStyle(tarnello::skinborder::bvNone);
    BottomPanel->SetDefaultHeight(50);
    BottomPanel->SetHeight(50);

    DirTreeViewPanel = new TspSkinPanel(this);
    DirTreeViewPanel->SetParent(this);
    DirTreeViewPanel->SetAlign(alClient);
    DirTreeViewPanel->SetBorderStyle(tarnello::skinborder::bvFrame);
    DirTreeViewPanel->SetHeight(200);

    VScrollBar = new TspSkinScrollBar(this);
    VScrollBar->SetParent(DirTreeViewPanel);
    VScrollBar->SetKind(sbVertical);
    VScrollBar->SetAlign(alRight);
    VScrollBar->SetDefaultWidth(19);
    VScrollBar->SetEnabled(false);
    VScrollBar->SetSkinDataName("vscrollbar");

    HScrollBar = new TspSkinScrollBar(this);
    HScrollBar->SetParent(DirTreeViewPanel);
    HScrollBar->SetAlign(alBottom);
    HScrollBar->SetDefaultHeight(19);
    HScrollBar->SetEnabled(false);
    HScrollBar->SetBothMarkerWidth(19);
    HScrollBar->SetSkinDataName("hscrollbar");

    DirTreeView = new TspSkinDirTreeView(this);
    DirTreeView->SetParent(DirTreeViewPanel);
    DirTreeView->SetAlign(alClient);
    DirTreeView->SetHScrollBar(HScrollBar);
    DirTreeView->SetVScrollBar(VScrollBar);
    // Adds hidden folders to whatever object types the tree already lists.
    DirTreeView->SetObjectTypes(DirTreeView->ObjectTypes().Include(otHidden));
    // Keeps the chosen folder marked while the focus is in the path edit or on a button.
    DirTreeView->SetHideSelection(false);
    DirTreeView->SetShowLines(ATreeShowLines);
    DirTreeView->SetButtonImageList(ATreeButtonImageList);
    DirTreeView->SetButtonExpandImageIndex(ATreeButtonExpandImageIndex);
    DirTreeView->SetButtonNoExpandImageIndex(ATreeButtonNoExpandImageIndex);
    // Connected after the tree is set up; from here on a change of node reaches the path edit.
    DirTreeView->OnChange = MakeEvent(this, &TspSelDirDlgForm::DirTreeViewChange);

    // Both buttons share size and row: 70 wide from 20 and from 100 leaves a gap of 10, and 15 +
    // 25 = 40 fits the 50 high bottom panel. A Result other than mrNone closes the form without a
    // handler, which suits Cancel but not OK.
    auto button = [&](const char* Key, const char* BuiltIn, int Left, TModalResult Result) {
        auto* b = new TspSkinButton(this);
        b->SetParent(BottomPanel);
        b->SetCanFocused(true);
        b->SetCaption(SkinDialogText(CtrlSD, Key, BuiltIn));
        b->SetDefaultHeight(25);
        b->SetBounds(Left, 15, 70, 25);
        b->SetModalResult(Result);
        return b;
    };
    // OK closes by its own handler, only on a folder path.
    OkButton = button("MSG_BTN_OK", "OK", 20, mrNone);
    OkButton->SetDefault(true);
    OkButton->OnClick = MakeEvent(this, &TspSelDirDlgForm::OkClick);
    CancelButton = button("MSG_BTN_CANCEL", "Cancel", 100, mrCancel);
    // Escape acts as Cancel.
    CancelButton->SetCancel(true);
}

void TspSelDirDlgForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    // The texts fall back to the built-in ones; the controls let go of it themselves.
    SkinDataLeaves(AComponent, Operation, CtrlSD, [] {});
}

// Enter moves the tree to the typed folder. Text that is empty or names no existing directory is
// ignored: the tree stays where it was and the text is left for correction.
void TspSelDirDlgForm::DirEditKeyPress(TObject*, char& Key)
{
    if (Key != '\r' || !DirEdit)
        return;
    const std::string text = DirEdit->Text();
    if (!text.empty() && DirectoryExists(text))
        DirTreeView->SetPath(text);
}

void TspSelDirDlgForm::DirTreeViewChange(TObject*, TTreeNode*)
{
    // The edit exists only together with the tool bar.
    if (ShowToolBar && DirEdit)
        DirEdit->SetText(DirTreeView->Path());
}

// Creates a folder below the selected one: with "/home/a" selected and the built-in text,
// "/home/a/New Folder". Nothing happens without a selection or on a node whose path is not
// absolute, since there is no place on disk to create it.
void TspSelDirDlgForm::NewFolderClick(TObject*)
{
    TTreeNode* node = DirTreeView->Selected();
    const std::string base = DirTreeView->Path();
    if (!node || base.empty() || base[0] != '/')
        return;
    const std::string name =
        IncludeTrailingPathDelimiter(base) + SkinDialogText(CtrlSD, "MSG_NEWFOLDER", "New Folder");
    // lstat looks at the name itself, so even a dangling link counts as taken; stat would report
    // it as absent and mkdir would then fail with an exception.
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0)
        return;  // no numbering: while it exists the button does nothing
    // The process umask narrows 0777. A missing permission, a read-only disk or a name taken since
    // the check above ends in the exception.
    if (::mkdir(name.c_str(), 0777) != 0)
        throw EInOutError(Format("Cannot create the folder \"%s\": %s", {name, std::string(std::strerror(errno))}));
    // Refreshes the parent node, so that the new folder shows up under it.
    DirTreeView->Refresh(node);
}

// Setting the modal result is what ends ShowModal, so any path that fails the test leaves the form
// open with the tree as it was.
void TspSelDirDlgForm::OkClick(TObject*)
{
    const std::string path = DirTreeView->Path();
    if (IsFolderPath(path)) {
        SetModalResult(mrOk);
        return;
    }
    // A node that is no folder on disk (the computer, a volume list) would
    // hand back a name no caller can use: say so and stay open.
    TspSkinMessage msg(this);
    // The message box takes the frame skin from this form's skinner and the control skin from
    // CtrlSD, so it matches the dialog it appears over.
    msg.SetSkinData(FSK->SkinData());
    msg.SetCtrlSkinData(CtrlSD);
    msg.MessageDlg(SkinDialogTextOrBuiltIn(CtrlSD, "MSG_NOTAFOLDER", "This is not a folder on disk:") + "\n" + path,
                   mtWarning, TMsgDlgButtons{mbOK}, 0);
}

TspSkinSelectDirectoryDialog::TspSkinSelectDirectoryDialog(TComponent* AOwner)
    : TspSkinDialogComponent(AOwner), FDefaultFont(DialogDefaultFont())
{
}

// The dialog may be destroyed while its form is still up, for instance by a handler; the form is
// then closed here, and ShowForm notices through its life watch.
TspSkinSelectDirectoryDialog::~TspSkinSelectDirectoryDialog() { CloseDialogForm(FDlgFrm); }

void TspSkinSelectDirectoryDialog::DeclarePublished(TPublisher<TspSkinSelectDirectoryDialog>& P)
{
    using C = TspSkinSelectDirectoryDialog;
    P.Property("TreeShowLines", &C::TreeShowLines);
    P.Property("TreeButtonImageList", &C::TreeButtonImageList, &C::SetTreeButtonImageList);
    P.Property("TreeButtonExpandImageIndex", &C::TreeButtonExpandImageIndex);
    P.Property("TreeButtonNoExpandImageIndex", &C::TreeButtonNoExpandImageIndex);
    P.Property("ToolBarImageList", &C::ToolBarImageList, &C::SetToolBarImageList);
    P.Property("ToolButtonImageIndex", &C::ToolButtonImageIndex);
    P.Property("ToolButtonsTransparent", &C::ToolButtonsTransparent);
    P.Property("DialogWidth", &C::DialogWidth);
    P.Property("DialogHeight", &C::DialogHeight);
    P.Property("DialogMinWidth", &C::DialogMinWidth);
    P.Property("DialogMinHeight", &C::DialogMinHeight);
    P.Property("AlphaBlend", &C::AlphaBlend);
    P.Property("AlphaBlendValue", &C::AlphaBlendValue);
    P.Property("AlphaBlendAnimation", &C::AlphaBlendAnimation);
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    // Declared with its default text, which a plain field declaration such as Directory's does not
    // have.
    P.Property("Title", &C::Title, nullptr, std::string("Select folder"));
    P.Property("Directory", &C::Directory);
    P.Property("ShowToolBar", &C::ShowToolBar);
    P.Property("OnShow", &C::OnShow);
    P.Property("OnClose", &C::OnClose);
}

// The image lists belong to others. The two tests are independent because one list may serve both
// the tree buttons and the tool bar, and then both pointers must be cleared.
void TspSkinSelectDirectoryDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinDialogComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FTreeButtonImageList)
        FTreeButtonImageList = nullptr;
    if (AComponent == FToolBarImageList)
        FToolBarImageList = nullptr;
}

// OnShow comes before the form is built, so a handler can still change Directory, ShowToolBar or
// the image lists for this run. When RaiseEvent returns false, no form is created.
bool TspSkinSelectDirectoryDialog::Execute()
{
    if (!RaiseEvent(this, OnShow, this))
        return false;
    // Owned by Application, not by this dialog; FDlgFrm is how the dialog reaches it while it is
    // open.
    auto* form = new TspSelDirDlgForm(Application, FCtrlFSD, ShowToolBar, ToolButtonsTransparent, FToolBarImageList,
                                      ToolButtonImageIndex, TreeShowLines, FTreeButtonImageList,
                                      TreeButtonExpandImageIndex, TreeButtonNoExpandImageIndex);
    return RunDialogForm(form, FDlgFrm, [this](TspSelDirDlgForm* f) { return ShowForm(f); }, this, OnClose);
}

// Dresses the form, runs it and copies the results back. The order matters: skinner settings
// first, then the window handle, then the control skins, and the client size last, when the skin's
// minimum can be asked for.
bool TspSkinSelectDirectoryDialog::ShowForm(TspSelDirDlgForm* Form)
{
    // A handler in the form's loop may free this dialog: then nothing of it
    // is read again.
    const TLifeWatch watch(this);
    TspSelDirDlgForm* form = Form;
    form->SetCaption(Title);
    TspFormSkinner* fsk = form->FSK;
    fsk->SetBorderIcons(TspBorderIcons{});
    fsk->SetSkinData(FSD);
    fsk->SetMenusSkinData(FCtrlFSD);
    fsk->SetAlphaBlend(AlphaBlend);
    fsk->AlphaBlendAnimation = AlphaBlendAnimation;
    fsk->SetAlphaBlendValue(AlphaBlendValue);
    fsk->MinWidth = DialogMinWidth;
    fsk->MinHeight = DialogMinHeight;
    // The skinned frame decides the client size only once the window exists.
    form->HandleNeeded();

    form->DirTreeViewPanel->SetSkinData(FCtrlFSD);
    form->DirTreeView->SetDefaultFont(FDefaultFont.get());
    form->DirTreeView->SetSkinData(FCtrlFSD);
    // The tree's drawing options come from the skin data itself; without skin data the tree keeps
    // its own.
    if (FCtrlFSD) {
        form->DirTreeView->SetDrawSkin(FCtrlFSD->DlgTreeViewDrawSkin);
        form->DirTreeView->SetItemSkinDataName(FCtrlFSD->DlgTreeViewItemSkinDataName);
    }
    // A Directory that still exists is opened and selected. An empty, relative or deleted one
    // would give the tree nothing to select, so it starts at the expanded computer node instead.
    if (IsFolderPath(Directory))
        form->DirTreeView->SetPath(Directory);
    else
        form->DirTreeView->ExpandMyComputer();
    for (TspSkinControl* c : std::initializer_list<TspSkinControl*>{form->VScrollBar, form->HScrollBar,
                                                                    form->OkButton, form->CancelButton,
                                                                    form->BottomPanel})
        c->SetSkinData(FCtrlFSD);
    form->OkButton->SetDefaultFont(FDefaultFont.get());
    form->CancelButton->SetDefaultFont(FDefaultFont.get());
    if (ShowToolBar) {
        form->ToolPanel->SetSkinData(FCtrlFSD);
        form->NewFolderToolButton->SetSkinData(FCtrlFSD);
        form->DirEdit->SetSkinData(FCtrlFSD);
        // Fills the edit once here, so it agrees with the tree at the start whichever branch above
        // was taken.
        form->DirEdit->SetText(form->DirTreeView->Path());
    }
    // Sizes below 1 mean "not set" and become 280. With DialogWidth 0 and a skin minimum of 320
    // the width is 320; with DialogWidth 400 it stays 400.
    int width = DialogWidth < 1 ? 280 : DialogWidth;
    int height = DialogHeight < 1 ? 280 : DialogHeight;
    // Only loaded skin data has a frame whose minimum size can be respected.
    if (FSD && !FSD->Empty) {
        width = std::max(width, fsk->GetMinWidth());
        height = std::max(height, fsk->GetMinHeight());
    }
    form->SetClientWidth(width);
    form->SetClientHeight(height);

    const bool result = form->ShowModal() == mrOk;
    // Has to precede every member access below, because the modal loop may have destroyed this
    // object.
    if (watch.Gone())
        return false;
    // The size the user left is kept for the next Execute, after Cancel as well.
    DialogWidth = form->ClientWidth();
    DialogHeight = form->ClientHeight();
    // Cancel leaves Directory as the caller set it. After OK the path has already passed
    // IsFolderPath in OkClick.
    if (result)
        Directory = form->DirTreeView->Path();
    return result;
}

// The dialog is created once, owned by the edit, and reused for each click, so the size the user
// gave it lasts between clicks.
TspSkinDirectoryEdit::TspSkinDirectoryEdit(TComponent* AOwner) : TspSkinEdit(AOwner)
{
    FDirectoryDialog = new TspSkinSelectDirectoryDialog(this);
    SetButtonMode(true);
    OnButtonClick = MakeEvent(this, &TspSkinDirectoryEdit::ButtonClick);
    SetSkinDataName("buttonedit");
}

void TspSkinDirectoryEdit::DeclarePublished(TPublisher<TspSkinDirectoryEdit>& P)
{
    using C = TspSkinDirectoryEdit;
    // The edit starts with its button, on the button edit's piece.
    P.Property("ButtonMode", &C::ButtonMode, &C::SetButtonMode, true);
    // Has to stay equal to the name set in the constructor, since it is declared as the value a
    // new edit starts with.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("buttonedit"));
    P.Property("DlgTreeShowLines", &C::DlgTreeShowLines);
    P.Property("DlgTreeButtonImageList", &C::DlgTreeButtonImageList, &C::SetDlgTreeButtonImageList);
    P.Property("DlgTreeButtonExpandImageIndex", &C::DlgTreeButtonExpandImageIndex);
    P.Property("DlgTreeButtonNoExpandImageIndex", &C::DlgTreeButtonNoExpandImageIndex);
    P.Property("DlgShowToolBar", &C::DlgShowToolBar);
    P.Property("DlgSkinData", &C::DlgSkinData, &C::SetDlgSkinData);
    P.Property("DlgCtrlSkinData", &C::DlgCtrlSkinData, &C::SetDlgCtrlSkinData);
    P.Property("DlgToolBarImageList", &C::DlgToolBarImageList, &C::SetDlgToolBarImageList);
    P.Property("DlgToolButtonImageIndex", &C::DlgToolButtonImageIndex);
}

// Copies the edit's Dlg settings into the dialog on every click, so values set directly on the
// dialog for these properties are overwritten. The others, such as Title or DialogWidth, keep what
// the dialog has. The edit's text is the start folder; if it is no folder, the dialog opens at the
// computer node.
void TspSkinDirectoryEdit::ButtonClick(TObject*)
{
    TspSkinSelectDirectoryDialog* d = FDirectoryDialog;
    d->Directory = Text();
    d->SetSkinData(FDlgSkinData);
    d->SetCtrlSkinData(FDlgCtrlSkinData);
    d->SetToolBarImageList(FDlgToolBarImageList);
    d->ToolButtonImageIndex = DlgToolButtonImageIndex;
    d->ShowToolBar = DlgShowToolBar;
    d->TreeShowLines = DlgTreeShowLines;
    d->SetTreeButtonImageList(FDlgTreeButtonImageList);
    d->TreeButtonExpandImageIndex = DlgTreeButtonExpandImageIndex;
    d->TreeButtonNoExpandImageIndex = DlgTreeButtonNoExpandImageIndex;
    // After Cancel the text stays as typed.
    if (d->Execute())
        SetText(d->Directory);
}

// The same skin data may be both DlgSkinData and DlgCtrlSkinData, so each pointer is tested
// separately instead of stopping at the first match.
void TspSkinDirectoryEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinEdit::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDlgSkinData)
        FDlgSkinData = nullptr;
    if (AComponent == FDlgCtrlSkinData)
        FDlgCtrlSkinData = nullptr;
    if (AComponent == FDlgToolBarImageList)
        FDlgToolBarImageList = nullptr;
    if (AComponent == FDlgTreeButtonImageList)
        FDlgTreeButtonImageList = nullptr;
    // The edit's own dialog is also a component that can be removed before the edit is.
    if (AComponent == FDirectoryDialog)
        FDirectoryDialog = nullptr;
}

// Registers the dialog and the edit; the form is left out because Execute creates it directly.
void RegisterSelectDirDialogClasses() { RegisterClasses<TspSkinSelectDirectoryDialog, TspSkinDirectoryEdit>(); }
