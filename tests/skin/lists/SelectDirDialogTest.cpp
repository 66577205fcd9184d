// The select-folder dialog by posted input on a temporary home: the folder
// shown first, OK only on a real folder, sizes kept between showings, New
// Folder once and its error, the directory edit, and a screenshot.
#include "skin/lists/SelectDirDialog.h"
#include "skin/controls/SkinLabels.h"
#include "skin/lists/SkinMessage.h"

#include "DialogsTestSupport.h"
#include "ShellTestSupport.h"

#include <sys/stat.h>

using liststest::TListsTest;
using liststest::TModalDriver;
using shelltest::TShellHome;
namespace fs = std::filesystem;

namespace {

// Runs the select-folder dialog through Execute while a TModalDriver plays the user from inside
// the modal loop. Each step gets the open form, copies what it shows into locals or changes it,
// and the last step closes it so that Execute can return; the tests then check the locals and the
// dialog's Directory. Every test starts with a new dialog that belongs to Owner and a temporary
// home of its own. Dlg gives null for a form of another class, which one test uses to tell the
// message box from the dialog.
class SelectDirDialogTest : public TListsTest {
protected:
    void SetUp() override
    {
        // The base goes first because the next line already uses Owner.
        TListsTest::SetUp();
        Dialog = new TspSkinSelectDirectoryDialog(Owner);
    }
    static TspSelDirDlgForm* Dlg(TCustomForm* F) { return dynamic_cast<TspSelDirDlgForm*>(F); }
    TShellHome H;
    TspSkinSelectDirectoryDialog* Dialog = nullptr;
};

TEST_F(SelectDirDialogTest, ADeepFolderOpensSelectedAndOkReturnsIt)
{
    Dialog->Directory = H.Home + "/a/b/c";
    std::string shown;
    bool expanded = false;
    TModalDriver driver({[&](TCustomForm* f) {
        shown = Dlg(f)->DirTreeView->Path();
        // The selected folder is c, so its parent b has to be expanded: the tree must have opened
        // down to the folder, not just noted its path.
        expanded = Dlg(f)->DirTreeView->Selected()->Parent()->Expanded();
        ClickOn(Dlg(f)->OkButton);
    }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(shown, H.Home + "/a/b/c");
    EXPECT_TRUE(expanded);
    EXPECT_EQ(Dialog->Directory, H.Home + "/a/b/c");
}

// A handler of OnClose that raises reaches the caller (it ran outside any
// destructor) and the form is freed all the same.
TEST_F(SelectDirDialogTest, AnOnCloseHandlerThatRaisesReachesTheCaller)
{
    struct TThrower {
        int Calls = 0;
        void Close(TObject*)
        {
            ++Calls;
            throw Exception("closing failed");
        }
    } thrower;
    Dialog->OnClose = MakeEvent(&thrower, &TThrower::Close);
    // Counted before the dialog exists, so that the same number afterwards shows that no form was
    // left behind.
    const int forms = Screen->CustomFormCount();
    TModalDriver driver({[&](TCustomForm* f) { ClickOn(Dlg(f)->CancelButton); }});
    EXPECT_THROW(Dialog->Execute(), Exception);
    EXPECT_EQ(thrower.Calls, 1);
    EXPECT_EQ(Dialog->DialogForm(), nullptr);
    // DialogForm() is null at once, but the form itself may be freed through the message queue, so
    // the forms are counted only after a pump.
    Pump();
    EXPECT_EQ(Screen->CustomFormCount(), forms);
}

// OK on the computer (no folder on disk) says why nothing was chosen and
// keeps the dialog open.
TEST_F(SelectDirDialogTest, OkOnComputerKeepsTheDialogOpen)
{
    // Neither start names a folder on disk, and both are expected to open the tree on Computer.
    for (const std::string start : {"", "/no/such/folder"}) {
        Dialog->Directory = start;
        std::string shown, told;
        bool openAfterOk = false;
        // The steps follow the nesting of the windows: OK on the dialog brings up the message, the
        // second step closes the message, and the third looks at the dialog again and cancels it.
        TModalDriver driver({[&](TCustomForm* f) {
                                 shown = Dlg(f)->DirTreeView->Path();
                                 ClickOn(Dlg(f)->OkButton);
                             },
                             [&](TCustomForm*) {
                                 // The message above the dialog.
                                 for (int i = 0; i < Screen->CustomFormCount(); ++i) {
                                     TCustomForm* q = Screen->CustomForms(i);
                                     // Leaves only a visible modal form that is not the
                                     // select-folder dialog, which is the message.
                                     if (!q->FormState().Contains(fsModal) || !q->Visible() || Dlg(q))
                                         continue;
                                     // The message text may be spread over several labels, so the
                                     // captions are joined and searched as one string later.
                                     for (int c = 0; c < q->ComponentCount(); ++c)
                                         if (auto* l = dynamic_cast<TspSkinStdLabel*>(q->Components(c)))
                                             told += l->Caption();
                                     // Ends the message only; the dialog below has its own modal
                                     // result.
                                     q->SetModalResult(mrOk);
                                 }
                             },
                             [&](TCustomForm* f) {
                                 // Any result other than mrNone would end the dialog's loop, so
                                 // visible with mrNone means that OK was refused.
                                 openAfterOk = f->Visible() && f->ModalResult() == mrNone;
                                 ClickOn(Dlg(f)->CancelButton);
                             }});
        EXPECT_FALSE(Dialog->Execute()) << start;
        EXPECT_EQ(shown, "Computer");
        EXPECT_NE(told.find("This is not a folder on disk:"), std::string::npos) << told;
        EXPECT_NE(told.find("Computer"), std::string::npos) << told;
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(Dialog->Directory, start);  // Cancel leaves it
        // Makes sure that no step was left out, since the values checked above are gathered inside
        // them.
        EXPECT_EQ(driver.Done(), 3u);
    }
}

// The size is kept even though the dialog is closed without OK: the first showing starts at 280 by
// 280 and leaves 400 by 350 in DialogWidth and DialogHeight, and the second opens with those.
TEST_F(SelectDirDialogTest, SizeStartsAt280AndKeepsWhatTheUserLeft)
{
    TModalDriver first({[&](TCustomForm* f) {
        EXPECT_EQ(f->ClientWidth(), 280);
        EXPECT_EQ(f->ClientHeight(), 280);
        f->SetClientWidth(400);
        f->SetClientHeight(350);
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(Dialog->DialogWidth, 400);
    EXPECT_EQ(Dialog->DialogHeight, 350);
    TModalDriver second({[&](TCustomForm* f) {
        EXPECT_EQ(f->ClientWidth(), 400);
        EXPECT_EQ(f->ClientHeight(), 350);
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
}

TEST_F(SelectDirDialogTest, NewFolderMakesOneFolderAndReportsAReadOnlyParent)
{
    Dialog->ShowToolBar = true;
    Dialog->Directory = H.Home + "/a";
    // With mode 0555 the folder can be opened and listed, but an ordinary user cannot create
    // anything in it.
    fs::create_directories(H.Home + "/ro");
    ::chmod((H.Home + "/ro").c_str(), 0555);
    const bool root = ::geteuid() == 0;  // root writes anywhere
    std::string edit;
    TModalDriver driver({[&](TCustomForm* f) {
                             edit = Dlg(f)->DirEdit->Text();
                             // Called twice on purpose: the count at the end of the test expects
                             // that only one folder came out of it.
                             Dlg(f)->NewFolderClick(nullptr);
                             Dlg(f)->NewFolderClick(nullptr);
                         },
                         [&](TCustomForm* f) {
                             EXPECT_TRUE(fs::is_directory(H.Home + "/a/New Folder"));
                             // Enter in the edit shows a typed folder.
                             Dlg(f)->DirEdit->SetText(H.Home + "/ro");
                             // A variable and not a literal, because a key handler takes the key
                             // by reference so that it can change it.
                             char enter = '\r';
                             Dlg(f)->DirEditKeyPress(nullptr, enter);
                             EXPECT_EQ(Dlg(f)->DirTreeView->Path(), H.Home + "/ro");
                             // The error is caught inside the step, so the dialog stays open and
                             // OK can still return the typed folder.
                             if (!root) {
                                 EXPECT_THROW(Dlg(f)->NewFolderClick(nullptr), EInOutError);
                             }
                             ClickOn(Dlg(f)->OkButton);
                         }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(edit, H.Home + "/a");
    EXPECT_EQ(Dialog->Directory, H.Home + "/ro");
    // Counts by the start of the name, so a second folder with something added, such as "New
    // Folder 2", would be found as well.
    int count = 0;
    for (const auto& e : fs::directory_iterator(H.Home + "/a"))
        count += e.path().filename().string().rfind("New Folder", 0) == 0;
    EXPECT_EQ(count, 1);
    ::chmod((H.Home + "/ro").c_str(), 0755);
}

// The edit and its dialog feed each other: an edit without text opens on Computer, OK writes a/b2
// into it, and the second showing opens on that text. Closing without OK leaves the text alone.
TEST_F(SelectDirDialogTest, DirectoryEditOpensOnItsTextAndTakesTheChoice)
{
    auto* form = new TForm(Owner);
    auto* edit = new TspSkinDirectoryEdit(form);
    edit->SetParent(form);
    std::string shown;
    {
        TModalDriver driver({[&](TCustomForm* f) {
            shown = Dlg(f)->DirTreeView->Path();
            Dlg(f)->DirTreeView->SetPath(H.Home + "/a/b2");
            ClickOn(Dlg(f)->OkButton);
        }});
        edit->ButtonClick(nullptr);
    }
    EXPECT_EQ(shown, "Computer");
    EXPECT_EQ(edit->Text(), H.Home + "/a/b2");
    {
        TModalDriver driver({[&](TCustomForm* f) {
            shown = Dlg(f)->DirTreeView->Path();
            f->Close();
        }});
        edit->ButtonClick(nullptr);
    }
    EXPECT_EQ(shown, H.Home + "/a/b2");
    EXPECT_EQ(edit->Text(), H.Home + "/a/b2");
}

TEST_F(SelectDirDialogTest, ScreenshotWithSkinAndWithout)
{
    TspSkinData* skin = LoadSkinNew();
    for (bool skinned : {true, false}) {
        Dialog->SetSkinData(skinned ? skin : nullptr);
        Dialog->SetCtrlSkinData(skinned ? skin : nullptr);
        Dialog->ShowToolBar = true;
        // Set again in each round, because closing the dialog writes its last size back into these
        // fields.
        Dialog->DialogWidth = 320;
        Dialog->DialogHeight = 360;
        Dialog->Directory = H.Home + "/a/b";
        TModalDriver driver({[&](TCustomForm* f) {
            Pump();
            Shot(f, skinned ? "select-folder-skin-new" : "select-folder-no-skin");
            f->Close();
        }});
        EXPECT_FALSE(Dialog->Execute());
    }
}

}  // namespace
