/*
 * Fills the main window's Trim and Edit hooks with lambdas that open ClipForm and CropForm on the
 * current queue row. Both check the selection, stop the main preview, hand over the DVD path and
 * then show the window modally, in that order.
 */
#include "app/windows/EditorHooks.h"

#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/gui/ExtCtrls.h"

namespace {

// The key holds quotes, so it stands here rather than inside the call.
constexpr const char* kCantEditAudio = "Can't edit audio formats. You can click \"Trim\" button.";

// The main preview lets go of the item before an editor opens it.
void StopMainPreview(TMainForm& Form)
{
    if (MainFormHooks().StopPreview)
        MainFormHooks().StopPreview(Form);
}

}  // namespace

void RegisterEditorClasses() { RegisterClasses<TPanel, TShape, TImage>(); }

bool EditorItemSelected(bool AVideoOnly)
{
    const int row = MainForm && MainForm->sgList ? MainForm->sgList->Row() : 0;
    const auto& files = App().MediaFiles;
    // Row n stands for files[n - 1]: with 3 files, rows 1 to 3 pass while 0 and 4 are refused. An
    // empty list refuses every row.
    if (row < 1 || row > static_cast<int>(files.size()))
        return false;
    return !(AVideoOnly && files[static_cast<std::size_t>(row - 1)].isSourceAudioFormat);
}

void InstallEditorHooks()
{
    RegisterEditorClasses();
    MainFormHooks().Trim = [](TMainForm& Form) {
        if (!ClipForm || !EditorItemSelected(false))
            return;
        StopMainPreview(Form);
        ClipForm->DVDPath = MainWindowDVDPath(Form);
        ClipForm->ShowModal();
    };
    MainFormHooks().Edit = [](TMainForm& Form) {
        if (!CropForm || !EditorItemSelected(false))
            return;
        // The row itself passed the check above, so failing here means an audio item, which gets a
        // message rather than a silent return.
        if (!EditorItemSelected(true)) {
            if (Form.SkinMessage)
                Form.SkinMessage->MessageDlg(TranslateText(kCantEditAudio),
                                             mtWarning, TMsgDlgButtons{mbOK}, 0);
            return;
        }
        StopMainPreview(Form);
        CropForm->DVDPath = MainWindowDVDPath(Form);
        CropForm->ShowModal();
    };
}
