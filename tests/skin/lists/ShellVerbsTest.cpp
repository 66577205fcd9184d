// The shell items' verbs on a temporary home: delete into a temporary
// trash with its .trashinfo, copy onto the clipboard, open through a stub
// opener on PATH, properties in a skinned window; and the context menus of
// the open dialog's list and the folder tree, driven by the pointer.
#include "DialogsTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/rtl/Files.h"
#include "platform/shell/ShellVerbs.h"
#include "platform/user/Desktop.h"
#include "skin/forms/FormSkinner.h"
#include "skin/lists/OpenDialog.h"
#include "skin/lists/SelectDirDialog.h"
#include "skin/lists/ShellContextMenu.h"
#include "skin/lists/ShellPropertiesDialog.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinData.h"
#include "platform/rtl/SysUtils.h"
#include "platform/classes/Classes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

using liststest::TListsTest;
using liststest::TModalDriver;
using shelltest::TEnvSet;
using shelltest::TShellHome;
using shelltest::TStubOpener;
namespace fs = std::filesystem;

namespace {

// Tests build shell items from paths in a temporary home, run their verbs, and judge the outcome
// by what is left on disk, on the clipboard, in the stub opener's log or in the labels of a
// window. Item() makes the items; RightClick(), MenuCaptions() and Choose() work the skinned
// context menus. Modal windows block their caller, so each test hands its steps to a TModalDriver
// before opening one, and a step must close the window. Tests that may delete first point
// XDG_DATA_HOME into the home, because TShellHome leaves that variable alone and Trash() reads
// from there.
class ShellVerbsTest : public TListsTest {
protected:
    // The item of a path, as the views make one.
    static std::unique_ptr<TspShellFolder> Item(const std::string& Path)
    {
        // A path without an item list is recorded as a failure and gives a null pointer. ASSERT_NE
        // cannot be used here because it returns void, so callers check the result themselves
        // before using it.
        TItemIdHolder id{PathToItemIdList(Path)};
        EXPECT_NE(id.List, nullptr) << Path;
        return std::unique_ptr<TspShellFolder>(id.List ? CreateFolderFromAbsoluteID(id.List) : nullptr);
    }
    // Matches only tests that set XDG_DATA_HOME to H.Home + "/.local/share"; change the two
    // together.
    std::string Trash() const { return H.Home + "/.local/share/Trash"; }
    static std::vector<std::string> LabelsOf(TCustomForm* F)
    {
        // Looks at the components the form itself holds, in their order; labels of another class
        // are passed over.
        std::vector<std::string> out;
        for (int i = 0; i < F->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TspSkinStdLabel*>(F->Components(i)))
                out.push_back(l->Caption());
        return out;
    }
    // A part of a text is enough: "5,000 bytes" is found in "5,000 bytes (4.9 KB)". Give the whole
    // text where a longer one must not pass.
    static bool Has(const std::vector<std::string>& Texts, const std::string& Part)
    {
        for (const std::string& t : Texts)
            if (t.find(Part) != std::string::npos)
                return true;
        return false;
    }
    // The modal form whose caption begins with Prefix.
    static TCustomForm* FormCalled(const std::string& Prefix)
    {
        // rfind with position 0 can match only at the start, so "Properties" finds a caption that
        // goes on with a file name. Hidden forms are passed over, and null means that no visible
        // form matched.
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f->Visible() && f->Caption().rfind(Prefix, 0) == 0)
                return f;
        }
        return nullptr;
    }
    // Right-clicks the control at a client point, as the user does.
    static void RightClick(TWinControl* C, TPoint P)
    {
        // The headless mouse takes screen coordinates. The pointer is moved there before the
        // button is pressed, and Pump() lets the messages run so that callers can look at the menu
        // straight away.
        const TPoint s = C->ClientToScreen(P);
        HeadlessMouseMove(s.x, s.y);
        HeadlessClick(s.x, s.y, TMouseButton::Right);
        Pump();
    }
    // The captions of the skinned menu shown by the form's skinner.
    static std::vector<std::string> MenuCaptions(TspFormSkinner* S)
    {
        std::vector<std::string> out;
        // An empty result means that no menu is shown, so a comparison with expected captions
        // fails instead of reading a missing level. Only the top level is read, not submenus.
        if (!S->SkinMenu->Visible())
            return out;
        for (const auto& i : S->SkinMenu->Level(0)->ItemList)
            out.push_back(i->MenuItem->Caption());
        return out;
    }
    // Clicks the entry with Caption in the shown menu.
    static void Choose(TspFormSkinner* S, const std::string& Caption)
    {
        // The comma operator ends the expression with void(), which lets one return statement both
        // record the failure and leave a void function.
        if (!S->SkinMenu->Visible())
            return ADD_FAILURE() << "no menu shown for " << Caption, void();
        TspSkinPopupWindow* w = S->SkinMenu->Level(0);
        for (const auto& i : w->ItemList)
            if (i->MenuItem->Caption() == Caption) {
                // ObjectRect is relative to the menu window, so the window's screen origin is
                // added to the middle of the entry: with the window at left 100 and an entry from
                // 4 to 84, x is 100 + 88 / 2 = 144.
                RECT r{};
                GetWindowRect(w->Handle(), &r);
                const int x = r.left + (i->ObjectRect.left + i->ObjectRect.right) / 2;
                const int y = r.top + (i->ObjectRect.top + i->ObjectRect.bottom) / 2;
                // The window may go while messages run: ask for it again.
                HeadlessMouseMove(x, y);
                Pump();
                if (S->SkinMenu->Visible())
                    S->SkinMenu->Level(0)->PollPointer();
                HeadlessClick(x, y);
                Pump();
                // Leave at once: the click may have closed the menu, and another turn of the loop
                // would go on reading the item list of w.
                return;
            }
        ADD_FAILURE() << "no menu entry " << Caption;
    }
    // As a fixture member it is made before the test body and destroyed after it, so a TEnvSet or
    // TStubOpener local to a test is undone while this home still exists.
    TShellHome H;
};

TEST_F(ShellVerbsTest, DeleteMovesItemsIntoTheTrashWithTheirInfo)
{
    TEnvSet data("XDG_DATA_HOME", H.Home + "/.local/share");
    H.File("clip one.mp4");
    fs::create_directories(H.Home + "/gone/inner");
    struct TCase {
        std::string Name;         // below home
        std::string TrashedName;  // in Trash/files
        bool MakeAgain;
    };
    // The order matters. The first case trashes "clip one.mp4" and MakeAgain writes it anew, so
    // the second finds the name taken in the trash and must end up as "clip one.mp4.2".
    const std::vector<TCase> cases = {
        {"clip one.mp4", "clip one.mp4", true},
        {"clip one.mp4", "clip one.mp4.2", false},
        {"gone", "gone", false},
    };
    for (const TCase& c : cases) {
        const std::string path = H.Home + "/" + c.Name;
        auto item = Item(path);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->InvokeVerb("delete")) << c.Name;
        EXPECT_FALSE(fs::exists(path)) << c.Name;
        const std::string kept = Trash() + "/files/" + c.TrashedName;
        EXPECT_TRUE(fs::exists(kept)) << kept;
        const std::string info = tarnello::test::ReadTextFile(Trash() + "/info/" + c.TrashedName + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + FileUri(path).substr(7) + "\nDeletionDate=", 0), 0U) << info;
        // Pins the end of the file: 13 characters for "DeletionDate=", 19 for the date and 1 for
        // the newline. Anything more, such as a time zone after the seconds, would fail.
        EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << info;  // YYYY-MM-DDThh:mm:ss
        if (c.MakeAgain)
            H.File(c.Name);
    }
    EXPECT_EQ(tarnello::test::ReadTextFile(Trash() + "/files/clip one.mp4"), "abc");
    EXPECT_TRUE(fs::is_directory(Trash() + "/files/gone/inner"));
}

// What cannot go to the trash raises a clear error and stays where it is.
TEST_F(ShellVerbsTest, DeleteRefusesWhatCannotGoAndKeepsIt)
{
    TEnvSet data("XDG_DATA_HOME", H.Home + "/.local/share");
    H.File("keep.txt");
    // The item is made while the file exists, since Item() needs a path that resolves; the file is
    // removed afterwards so that the verb meets a path that has gone.
    auto item = Item(H.Home + "/keep.txt");
    ASSERT_TRUE(item);
    fs::remove(H.Home + "/keep.txt");
    EXPECT_THROW(item->InvokeVerb("delete"), Exception);  // vanished meanwhile
    std::string error;
    // Called directly, ShellMoveToTrash tells of a refusal by returning false with a text in
    // error, where the verb above raises an Exception.
    EXPECT_FALSE(ShellMoveToTrash("/", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ShellMoveToTrash("relative/path", error));
    // The trash itself, or a folder holding it, never goes into it.
    H.File("x.txt");
    // This move must succeed first: it leaves a real Trash folder behind, so the two refusals that
    // follow are about folders that exist.
    ASSERT_TRUE(ShellMoveToTrash(H.Home + "/x.txt", error)) << error;
    EXPECT_FALSE(ShellMoveToTrash(Trash(), error));
    EXPECT_FALSE(ShellMoveToTrash(H.Home + "/.local", error));
    EXPECT_TRUE(fs::is_directory(Trash() + "/files"));
    // A trash that cannot be made: nothing moves.
    H.File("stays.txt");
    // With a plain file in the place of .local, no folder can be made beneath it. Unlike taking
    // away write permission, this also holds when the tests run as root.
    fs::remove_all(H.Home + "/.local");
    tarnello::test::WriteTextFile(H.Home + "/.local", "not a folder");
    EXPECT_FALSE(ShellMoveToTrash(H.Home + "/stays.txt", error));
    EXPECT_NE(error.find("trash"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(H.Home + "/stays.txt"));
}

TEST_F(ShellVerbsTest, CopyPutsTheAddressOnTheClipboard)
{
    H.File("a b%c.mp4");
    auto item = Item(H.Home + "/a b%c.mp4");
    ASSERT_TRUE(item);
    // Known content goes in first, so that the checks below can pass only if the verb itself
    // replaced it. The verb is then given in capitals, which shows that its case does not matter.
    ClipboardSetText("before");
    EXPECT_TRUE(item->InvokeVerb("COPY"));
    // Written out by hand instead of through FileUri: the space becomes %20 and the percent sign
    // %25. H.Home goes in as it is, so the temporary folder's path must hold no character that
    // needs escaping.
    const std::string uri = "file://" + H.Home + "/a%20b%25c.mp4";
    EXPECT_EQ(ClipboardGetText(), uri);
    EXPECT_EQ(ClipboardGetFormat("text/uri-list"), uri + "\r\n");
    ClipboardSetText("later");  // new content drops the list
    EXPECT_EQ(ClipboardGetFormat("text/uri-list"), "");
}

// "open" starts the desktop's opener (a stub on PATH here) with the path as
// its one argument: spaces, quotes and "$(...)" reach it unchanged and run
// nothing.
TEST_F(ShellVerbsTest, OpenStartsTheOpenerWithThePathAsOneArgument)
{
    TStubOpener opener;
    const std::vector<std::string> names = {"with space.mp4", "quote's \"x\".mp4", "$(touch pwned).mp4", "Videos"};
    for (const std::string& n : names) {
        if (n != "Videos")
            H.File(n);
        auto item = Item(H.Home + "/" + n);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->ExecuteDefault(), 1) << n;
        // The first line is the number of arguments: a path split at its space would give "2"
        // instead of "1". WaitForCall() removes the log after reading it, so each turn waits for
        // its own call.
        EXPECT_EQ(opener.WaitForCall(), "1\n" + H.Home + "/" + n + "\n") << n;
    }
    // Had a shell run the $(touch pwned) in the name, the file would appear in that shell's
    // working directory, so both the home and the current directory are looked at.
    EXPECT_FALSE(fs::exists(H.Home + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    // A vanished item starts nothing.
    auto gone = Item(H.Home + "/with space.mp4");
    // As with delete, the file goes after its item was made; "open" however answers false where
    // "delete" raises.
    fs::remove(H.Home + "/with space.mp4");
    EXPECT_FALSE(gone->InvokeVerb("open"));
    EXPECT_FALSE(gone->InvokeVerb("rename"));  // a view's caption edit, not the item's
    EXPECT_FALSE(gone->InvokeVerb("frobnicate"));
}

TEST_F(ShellVerbsTest, PropertiesTellNameTypePlaceSizeDatesAndPermissions)
{
    H.File("movie.mp4", 5000);
    ::chmod((H.Home + "/movie.mp4").c_str(), 0640);
    // The umask trims the mode given to mkfifo, but 0600 has no group or other bits to lose under
    // the usual masks. The movie's 0640 is set with chmod, which the umask does not touch.
    ASSERT_EQ(::mkfifo((H.Home + "/pipe").c_str(), 0600), 0);
    fs::create_symlink(H.Home + "/movie.mp4", H.Home + "/link.mp4");
    fs::create_symlink(H.Home + "/gone.mp4", H.Home + "/broken.mp4");
    struct TCase {
        std::string Name;
        std::vector<std::string> Shown;
    };
    // 5000 / 1024 is 4.88, shown as 4.9 KB. The good link shows the size of its target, and the
    // broken one points at a file that was not made. Folder "a" counts its direct entries only, b
    // and b2, not the folders inside b.
    const std::vector<TCase> cases = {
        {"movie.mp4",
         {"movie.mp4", "File (.mp4)", H.Home, "5,000 bytes (4.9 KB)",
          "Owner: read and write; group: read; others: none (rw-r-----)"}},
        {"pipe", {"Named pipe", "Owner: read and write; group: none; others: none (rw-------)"}},
        {"link.mp4", {"Link to file (.mp4)", "5,000 bytes"}},
        {"broken.mp4", {"Broken link"}},
        {"a", {"Folder", "Contains:", "2 items"}},
    };
    for (const TCase& c : cases) {
        auto item = Item(H.Home + "/" + c.Name);
        ASSERT_TRUE(item);
        std::vector<std::string> texts;
        // Captions and texts go into one list, so a case may name either: "Contains:" is a
        // caption, "2 items" a text. Without skin data the rows come in English.
        for (const auto& [caption, text] : ShellPropertyRows(item.get(), nullptr)) {
            texts.push_back(caption);
            texts.push_back(text);
        }
        for (const std::string& s : c.Shown)
            EXPECT_TRUE(Has(texts, s)) << c.Name << ": " << s;
    }
    // The window itself, through the item's verb.
    auto item = Item(H.Home + "/movie.mp4");
    std::vector<std::string> shown;
    // The driver must exist before the verb runs, since InvokeVerb returns only once the step has
    // set a modal result.
    TModalDriver driver({[&](TCustomForm* f) {
        shown = LabelsOf(f);
        Shot(f, "shell-properties");
        f->SetModalResult(mrOk);
    }});
    EXPECT_TRUE(item->InvokeVerb("properties"));
    EXPECT_EQ(driver.Done(), 1U);
    EXPECT_TRUE(Has(shown, "movie.mp4"));
    EXPECT_TRUE(Has(shown, "Permissions:"));
    EXPECT_TRUE(Has(shown, "rw-r-----"));
    // Skinned, as from a skinned view.
    TspSkinData* skin = LoadSkinNew();
    // Starts as false, so the test also fails if the window never comes up and the step does not
    // run.
    bool skinned = false;
    TModalDriver skinnedDriver({[&](TCustomForm* f) {
        skinned = Has(LabelsOf(f), "movie.mp4");
        Shot(f, "shell-properties-skin-new");
        f->SetModalResult(mrOk);
    }});
    ShowShellProperties(item.get(), TspDialogLook{skin, skin});
    EXPECT_TRUE(skinned);
}

TEST_F(ShellVerbsTest, PropertiesAndVerbsSpeakTheSkinsLanguage)
{
    // The shipped Spanish texts, as the program hands them to its skin.
    ASSERT_NE(std::getenv("TARNELLO_SOURCE_DIR"), nullptr);
    TspResourceStrData spanish(nullptr);
    liststest::LoadSpanishStrings(spanish);
    TspSkinData* skin = LoadSkinNew();
    skin->SetResourceStrData(&spanish);

    H.File("movie.mp4", 5000);
    ::chmod((H.Home + "/movie.mp4").c_str(), 0640);
    // The accented letters are written as UTF-8 bytes. A hex escape runs on over every hex digit
    // after it, so these work because "n" and "o" are not such digits; before a letter from a to f
    // the literal would have to be split.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Nombre:", "movie.mp4"},
        {"Tipo:", "Archivo (.mp4)"},
        {"Ubicaci\xC3\xB3n:", H.Home},
        {"Tama\xC3\xB1o:", "5,000 bytes (4.9 KB)"},
        {"Permisos:", "Propietario: lectura y escritura; grupo: lectura; otros: ninguno (rw-r-----)"},
    };
    auto item = Item(H.Home + "/movie.mp4");
    const auto rows = ShellPropertyRows(item.get(), skin);
    // Caption and text must match together and in full, unlike with Has(); the order of the rows
    // and any further rows do not matter.
    for (const auto& row : expected)
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row.first << " " << row.second;
    auto folder = Item(H.Home + "/a");
    const auto folderRows = ShellPropertyRows(folder.get(), skin);
    EXPECT_NE(std::find(folderRows.begin(), folderRows.end(), std::pair<std::string, std::string>("Tipo:", "Carpeta")),
              folderRows.end());
    // Every English text the properties window and the item menu show has its
    // Spanish line.
    int count = 0;
    // The lines have the form KEY=text. Walking the built-in list, rather than a copy of it here,
    // makes a newly added SHELL_ text fail until it has a Spanish line.
    const char* const* english = TspResourceStrData::DefaultLines(count);
    for (int i = 0; i < count; ++i) {
        const std::string line = english[i];
        const std::string key = line.substr(0, line.find('='));
        if (key.rfind("SHELL_", 0) == 0 || key == "MSG_FOLDERMISSING" || key == "MSG_NOTAFILE" ||
            key == "MSG_NOTAFOLDER" || key == "MSG_FILEMISSING" || key == "MSG_LEFTOUT" || key == "MSG_NOTFILES" ||
            key == "MSG_GONE") {
            EXPECT_FALSE(spanish.GetResStr(key).empty()) << key;
        }
    }
    // The key is built from the verb, so "delete" needs SHELL_VERB_DELETE. Files and folders are
    // asked separately because their menus differ, as with Open and Explore.
    for (const TShellVerb& v : ShellItemVerbs(H.Home + "/movie.mp4", false))
        EXPECT_NE(spanish.GetResStr("SHELL_VERB_" + UpperCase(v.Verb)), "") << v.Verb;
    for (const TShellVerb& v : ShellItemVerbs(H.Home + "/a", true))
        EXPECT_NE(spanish.GetResStr("SHELL_VERB_" + UpperCase(v.Verb)), "") << v.Verb;
    // The window's caption.
    std::string caption;
    TModalDriver driver({[&](TCustomForm* f) {
        caption = f->Caption();
        Shot(f, "shell-properties-es");
        f->SetModalResult(mrOk);
    }});
    ShowShellProperties(item.get(), TspDialogLook{skin, skin});
    EXPECT_EQ(caption, "Propiedades - movie.mp4");
    // Taken off the skin before the local object is destroyed, so the skin is not left pointing at
    // it.
    skin->SetResourceStrData(nullptr);
}

// The detail columns of a file: size, extension, date, permissions as read.
TEST_F(ShellVerbsTest, TheFourthColumnShowsPermissionsAsRead)
{
    // The special bits replace the x of their group: small when execute is also set, capital when
    // it is not. So 04755 gives "rws" for the owner, while 02644, without group execute, gives
    // "r-S".
    const std::vector<std::pair<mode_t, std::string>> modes = {
        {0644, "rw-r--r--"}, {0755, "rwxr-xr-x"}, {04755, "rwsr-xr-x"}, {02644, "rw-r-Sr--"},
        {01777, "rwxrwxrwt"}, {0, "---------"},
    };
    for (const auto& [mode, text] : modes)
        EXPECT_EQ(PermissionText(mode), text) << std::oct << mode;
    H.File("f.txt");
    ::chmod((H.Home + "/f.txt").c_str(), 0604);
    auto item = Item(H.Home + "/f.txt");
    item->LoadColumnDetails(nullptr, nullptr, 4);
    // Column 1 is the size, 3 for the "abc" that File() writes.
    EXPECT_EQ(item->DetailText(1), "3");
    EXPECT_EQ(item->DetailText(2), ".txt");
    EXPECT_EQ(item->DetailText(4), "rw----r--");
}

// The open dialog's list: a right click on an entry selects it and shows
// its verbs; Delete moves it to the trash and the list is read again;
// Alt+Enter shows the properties window.
TEST_F(ShellVerbsTest, TheOpenDialogListHasTheVerbsOfAnEntry)
{
    TEnvSet data("XDG_DATA_HOME", H.Home + "/.local/share");
    H.File("victim.txt");
    H.File("other.txt");
    auto* dialog = new TspSkinOpenDialog(Owner);
    dialog->InitialDir = H.Home;
    std::vector<std::string> captions;
    bool listedAfter = true;
    std::string selectedBefore;
    std::vector<std::string> properties;
    // Relies on the folders and the list items sharing one index. It gives null for a name that is
    // not listed, which is how the deletion is noticed later.
    auto find = [](TspOpenDlgForm* d, const std::string& Name) {
        for (int i = 0; i < d->FileListView->FolderCount(); ++i)
            if (d->FileListView->FolderAt(i)->DisplayName() == Name)
                return d->FileListView->Items()->Item(i);
        return static_cast<TListItem*>(nullptr);
    };
    // The steps depend on their order: the third needs the Properties window that Alt+Enter opens
    // in the second, and the fourth closes the dialog so that Execute() returns. An ASSERT inside
    // a step leaves only that step, not the test.
    TModalDriver driver(
        {[&](TCustomForm* f) {
             auto* d = dynamic_cast<TspOpenDlgForm*>(f);
             TListItem* victim = find(d, "victim.txt");
             ASSERT_NE(victim, nullptr);
             const TRect r = victim->DisplayRect(drLabel);
             RightClick(d->FileListView, TPoint(r.left + 5, (r.top + r.bottom) / 2));
             selectedBefore = d->FileListView->GetSelectedFile();
             captions = MenuCaptions(d->FSK);
             Shot(f, "shell-context-menu", 60);
             Choose(d->FSK, "Delete");
             // Looked up afresh by name: the list has been read again, so the victim pointer may
             // no longer be valid.
             listedAfter = find(d, "victim.txt") != nullptr;
         },
         [&](TCustomForm* f) {
             auto* d = dynamic_cast<TspOpenDlgForm*>(f);
             TListItem* other = find(d, "other.txt");
             ASSERT_NE(other, nullptr);
             // Leaves one entry selected, so the properties can only be those of other.txt. The
             // focus is set next because the key strokes go to the focused control.
             d->FileListView->ClearSelection();
             other->SetSelected(true);
             d->FileListView->SetFocus();
             HeadlessKeyDown(VK_MENU);
             HeadlessKeyPress(VK_RETURN);
             HeadlessKeyUp(VK_MENU);
             Pump();
         },
         [&](TCustomForm*) {
             TCustomForm* p = FormCalled("Properties");
             ASSERT_NE(p, nullptr);
             properties = LabelsOf(p);
             p->SetModalResult(mrOk);
         },
         [&](TCustomForm* f) { f->Close(); }});
    // False because the dialog is closed without a file being chosen.
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(selectedBefore, H.Home + "/victim.txt");
    EXPECT_EQ(captions, (std::vector<std::string>{"Open", "Rename", "Delete", "Copy", "Properties"}));
    EXPECT_FALSE(listedAfter);
    EXPECT_FALSE(fs::exists(H.Home + "/victim.txt"));
    EXPECT_TRUE(fs::exists(Trash() + "/files/victim.txt"));
    EXPECT_TRUE(Has(properties, "other.txt"));
}

// The folder tree: Rename is handled by the tree itself (its caption is
// edited); Delete from a node's menu takes the folder and its node away.
TEST_F(ShellVerbsTest, TheFolderTreeHandlesRenameAndDropsADeletedNode)
{
    TEnvSet data("XDG_DATA_HOME", H.Home + "/.local/share");
    fs::create_directories(H.Home + "/a/doomed");
    auto* dialog = new TspSkinSelectDirectoryDialog(Owner);
    dialog->Directory = H.Home + "/a/doomed";
    // Both flags start with the value that fails, so a step that never ran or stopped early cannot
    // pass.
    bool editing = false, nodeAfter = true;
    std::vector<std::string> captions;
    TModalDriver driver({[&](TCustomForm* f) {
        auto* d = dynamic_cast<TspSelDirDlgForm*>(f);
        TspSkinDirTreeView* tree = d->DirTreeView;
        ASSERT_EQ(tree->Path(), H.Home + "/a/doomed");
        // What the menu's Rename runs: the tree edits the caption itself.
        RunShellCommand(tree, tree->SelectedFolder(), "rename");
        editing = tree->IsEditing();
        // The edit is ended before the right click; the name must still be "doomed" for the checks
        // on the trash below.
        if (editing)
            tree->Selected()->EndEdit(true);
        Pump();
        const TRect r = tree->Selected()->DisplayRect(true);
        RightClick(tree, TPoint(r.left + 3, (r.top + r.bottom) / 2));
        captions = MenuCaptions(d->FSK);
        Choose(d->FSK, "Delete");
        // The tree may have no selection once the node is gone, hence the null test before the
        // text is read.
        nodeAfter = tree->Selected() && tree->Selected()->Text() == "doomed";
        f->Close();
    }});
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(captions, (std::vector<std::string>{"Explore", "Rename", "Delete", "Copy", "Properties"}));
    EXPECT_TRUE(editing);
    EXPECT_FALSE(nodeAfter);
    EXPECT_FALSE(fs::exists(H.Home + "/a/doomed"));
    EXPECT_TRUE(fs::is_directory(Trash() + "/files/doomed"));
}

// A control's own ExecuteCommand decides first: what it handles never
// reaches the item, and CommandCompleted hears how it ended.
TEST_F(ShellVerbsTest, ExecuteCommandHandlesAVerbBeforeTheItem)
{
    struct TTarget : public TWinControl, public IShellCommandTarget {
        using TWinControl::TWinControl;
        std::vector<std::string> Log;
        void ExecuteCommand(const std::string& Verb, bool& Handled) override
        {
            Log.push_back("execute " + Verb);
            // The comparison is exact, so "delete" is kept from the item while "DELETE" further
            // down is passed on to it.
            Handled = Verb == "delete";
        }
        void CommandCompleted(const std::string& Verb, bool Succeeded) override
        {
            Log.push_back("completed " + Verb + (Succeeded ? " ok" : " failed"));
        }
    };
    H.File("safe.txt");
    auto* target = new TTarget(Owner);
    auto item = Item(H.Home + "/safe.txt");
    RunShellCommand(target, item.get(), "delete");
    EXPECT_TRUE(fs::exists(H.Home + "/safe.txt"));  // handled: the item was never asked
    RunShellCommand(target, item.get(), "copy");
    RunShellCommand(target, item.get(), "rename");
    fs::remove(H.Home + "/safe.txt");
    // Should the delete below succeed after all, the file would land in the temporary trash and
    // not in the user's own.
    TEnvSet data("XDG_DATA_HOME", H.Home + "/.local/share");
    target->Log.push_back("-");
    // The file is gone, so the item raises. The exception reaches the caller, yet the log must
    // still end with "completed DELETE failed": the target is told before the exception leaves
    // RunShellCommand.
    EXPECT_THROW(RunShellCommand(target, item.get(), "DELETE"), Exception);
    EXPECT_EQ(target->Log, (std::vector<std::string>{"execute delete", "completed delete ok", "execute copy",
                                                     "completed copy ok", "execute rename", "completed rename failed",
                                                     "-", "execute DELETE", "completed DELETE failed"}));
}

}  // namespace
