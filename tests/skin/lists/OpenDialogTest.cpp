// The open and save dialog by posted input on a temporary home: typed
// names, wildcards and folder paths, the existence check, multi-select and
// Files, filters and their extensions, the overwrite question, Back after
// Up, New Folder numbering and its error, hidden files, sizes and styles
// kept between showings, the file edit, the look-in box, and screenshots.
#include "skin/lists/OpenDialog.h"

#include "DialogsTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/ResourceStrData.h"
#include "skin/lists/SkinMessage.h"
#include "support/X11TestSession.h"

#include <algorithm>

using liststest::TListsTest;
using liststest::TModalDriver;
using shelltest::TShellHome;
namespace fs = std::filesystem;

namespace {

// The extension comes from the first pattern of the mask: "*.mp4;*.avi" gives ".mp4". A catch-all
// anywhere in the mask switches it off, so "*.avi;*.*" gives nothing although its first pattern
// has a fixed extension. A name without a dot ("readme") and a wildcard inside the extension
// ("*.t?t") give nothing either.
TEST(FileFilterTest, ExtensionsASaveAdds)
{
    const std::vector<std::pair<std::string, std::string>> exts = {
        {"*.mp4;*.avi", ".mp4"}, {"*", ""}, {"", ""}, {"*.*", ""}, {"*.avi;*.*", ""},
        {"readme", ""},          {"*.txt", ".txt"},   {"*.t?t", ""},
    };
    // The mask is streamed into the failure text, because the two compared extensions alone would
    // not tell which row failed.
    for (const auto& [mask, ext] : exts)
        EXPECT_EQ(FilterExtension(mask), ext) << mask;
}

// The pointer's way to a selection: a click on an item of the list, with
// Ctrl held for a click that adds to it.
void ClickListItem(TspOpenDlgForm* F, const std::string& Name, bool Ctrl)
{
    TspSkinFileListView* list = F->FileListView;
    for (int i = 0; i < list->FolderCount(); ++i)
        if (list->FolderAt(i)->DisplayName() == Name) {
            // The click has to land on the row's label, so the label rectangle is asked for: 4
            // pixels in from its left edge and halfway down. HeadlessClick takes screen
            // coordinates, hence the conversion from the list's client area.
            const TRect r = list->Items()->Item(i)->DisplayRect(drLabel);
            const TPoint p = list->ClientToScreen(TPoint(r.left + 4, (r.top + r.bottom) / 2));
            // Ctrl has to be down around the click for the row to be added; without it the click
            // replaces the selection. It is released before returning, or the next plain click
            // would count as a Ctrl click too.
            if (Ctrl)
                HeadlessKeyDown(VK_CONTROL);
            HeadlessClick(p.x, p.y);
            if (Ctrl)
                HeadlessKeyUp(VK_CONTROL);
            HeadlessProcessMessages();
            return;
        }
    // Reached when no row matched. The failure is recorded without stopping the test, so the modal
    // step that called this goes on and the dialog can still be closed.
    ADD_FAILURE() << Name << " is not listed";
}

// Fixture for the dialog tests. Each test sets properties on Dialog, queues steps in a
// TModalDriver and then calls Execute, which blocks while the steps act on the shown form. The
// driver therefore has to exist before Execute, and results that outlive the form are copied into
// locals of the test. The tests also rely on entries the temporary home comes with, such as the
// folders "a" and "Documents" and the hidden ".dots".
class OpenDialogTest : public TListsTest {
protected:
    void SetUp() override
    {
        // The base goes first so that its setup is done before a dialog is created on Owner. H is
        // a member, so the temporary home already exists when its path is used below.
        TListsTest::SetUp();
        Dialog = new TspSkinOpenDialog(Owner);
        Dialog->InitialDir = H.Home;
    }
    // Gives null for a form that is not the file dialog. Question relies on that to tell a message
    // box from the dialog beneath it.
    static TspOpenDlgForm* Dlg(TCustomForm* F) { return dynamic_cast<TspOpenDlgForm*>(F); }
    // Display names in row order, folders included, so an index in the result is also a row of the
    // list.
    static std::vector<std::string> Names(TspOpenDlgForm* F)
    {
        std::vector<std::string> out;
        for (int i = 0; i < F->FileListView->FolderCount(); ++i)
            out.push_back(F->FileListView->FolderAt(i)->DisplayName());
        return out;
    }
    static bool Listed(TspOpenDlgForm* F, const std::string& Name)
    {
        const auto n = Names(F);
        return std::find(n.begin(), n.end(), Name) != n.end();
    }
    // Selects by program, without a pointer or keys, and does not itself clear what was selected
    // before; several calls build up a selection when MultiSelection is on. An unlisted name is
    // passed over silently, unlike in ClickListItem, so a misspelt name shows up later as a wrong
    // result.
    static void Select(TspOpenDlgForm* F, const std::string& Name)
    {
        for (int i = 0; i < F->FileListView->FolderCount(); ++i)
            if (F->FileListView->FolderAt(i)->DisplayName() == Name)
                F->FileListView->Items()->Item(i)->SetSelected(true);
    }
    // Types Text into the file-name edit and presses Enter there.
    static void Type(TspOpenDlgForm* F, const std::string& Text)
    {
        // Replaces the whole text in one go, then hands Enter straight to the dialog's key
        // handler, so the edit needs no focus. Setting the text also ends the list's selection,
        // which is why the typed name is the one acted on.
        F->FileNameEdit->SetText(Text);
        char enter = '\r';
        F->EditKeyPress(nullptr, enter);
    }
    // The dialog's Files, sorted.
    std::vector<std::string> SortedFiles() const
    {
        // Sorted so that a comparison does not depend on the order in which the dialog filled
        // Files. Tests that care about which file comes first look at FileName instead.
        std::vector<std::string> files;
        for (int i = 0; i < Dialog->Files()->Count(); ++i)
            files.push_back(Dialog->Files()->Get(i));
        std::sort(files.begin(), files.end());
        return files;
    }
    // The message box above the dialog, if one is shown.
    static TCustomForm* Question()
    {
        // A message box is recognised as a visible form in modal state that is not the file
        // dialog. The dialog beneath is modal as well, so the type check is what separates the
        // two.
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f->FormState().Contains(fsModal) && f->Visible() && !Dlg(f))
                return f;
        }
        return nullptr;
    }
    // The text of the message box above the dialog ("" without one).
    static std::string QuestionText()
    {
        // Joins the captions of all labels on the box in component order, with nothing between
        // them. Callers search for a part of the text, or ask for position 0 when a phrase has to
        // open the message. The loop condition also covers a missing box, which leaves the text
        // empty.
        TCustomForm* q = Question();
        std::string text;
        for (int i = 0; q && i < q->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TspSkinStdLabel*>(q->Components(i)))
                text += l->Caption();
        return text;
    }
    // A member rather than a test body because two tests run the same steps: the headless one
    // passes an empty Shot, the X display one passes a function that saves the window.
    void OpenTheFilesSelectedAfterAFolder(const std::function<void(TCustomForm*, const char*)>& Shot);
    TShellHome H;
    TspSkinOpenDialog* Dialog = nullptr;
};

TEST_F(OpenDialogTest, TypedNameGetsTheFilterExtensionOnlyWhenThatFileExists)
{
    H.File("movie.mp4");
    Dialog->Filter = "Video|*.mp4";
    // Records whether the dialog was still open after each refused input: first after the missing
    // "film", then after an empty name.
    std::vector<bool> openAfter;
    std::string told;
    TModalDriver driver({[&](TCustomForm* f) {
                             EXPECT_EQ(Dlg(f)->FileListView->Path(), H.Home);
                             Type(Dlg(f), "film");  // film.mp4 is missing: said so
                         },
                         [&](TCustomForm*) {
                             // The text is read before the box is answered, since setting its
                             // modal result ends it. The null check keeps a missing message from
                             // crashing the step; the expectations on told report that case.
                             told = QuestionText();
                             if (Question())
                                 Question()->SetModalResult(mrOk);
                         },
                         [&](TCustomForm* f) {
                             openAfter.push_back(f->ModalResult() == mrNone);
                             Type(Dlg(f), "");
                             openAfter.push_back(f->ModalResult() == mrNone);
                         },
                         [&](TCustomForm* f) {
                             // This time through the Open button instead of Enter. "movie" does
                             // not exist, but with the filter's extension it becomes movie.mp4,
                             // which does.
                             Dlg(f)->FileNameEdit->SetText("movie");
                             ClickOn(Dlg(f)->OpenButton);
                         }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true}));
    EXPECT_NE(told.find("does not exist"), std::string::npos) << told;
    EXPECT_NE(told.find(H.Home + "/film"), std::string::npos) << told;
    EXPECT_EQ(Dialog->FileName(), H.Home + "/movie.mp4");
    // Nothing was selected: the typed name is the one file.
    ASSERT_EQ(Dialog->Files()->Count(), 1);
    EXPECT_EQ(Dialog->Files()->Get(0), H.Home + "/movie.mp4");
}

// Typing in the name box ends the list's selection: the name typed last is
// the one opened, also as a full path.
TEST_F(OpenDialogTest, TheNameTypedAfterAClickIsTheOneOpened)
{
    H.File("a.mp4");
    H.File("b.avi");
    // The same Dialog is shown twice, once for a bare name and once for a full path. Both have to
    // end in the same FileName, so the bare name is resolved against the folder shown.
    for (const std::string& typed : {std::string("b.avi"), H.Home + "/b.avi"}) {
        SCOPED_TRACE(typed);
        std::string shown;
        // Starts at -1 so that a step that never ran cannot be mistaken for an empty selection,
        // which is 0.
        int selectedAfter = -1;
        TModalDriver driver({[&](TCustomForm* f) {
            TspOpenDlgForm* d = Dlg(f);
            Select(d, "a.mp4");
            // Read before typing: selecting a row puts its name into the name box, and the text
            // set next has to replace it and drop the selection with it.
            shown = d->FileNameEdit->Text();
            d->FileNameEdit->SetText(typed);
            selectedAfter = d->FileListView->SelCount();
            char enter = '\r';
            d->EditKeyPress(nullptr, enter);
        }});
        EXPECT_TRUE(Dialog->Execute());
        EXPECT_EQ(shown, "a.mp4");
        EXPECT_EQ(selectedAfter, 0);
        EXPECT_EQ(Dialog->FileName(), H.Home + "/b.avi");
        // Fatal, because the next line reads entry 0 and an empty Files would have none.
        ASSERT_EQ(Dialog->Files()->Count(), 1);
        EXPECT_EQ(Dialog->Files()->Get(0), H.Home + "/b.avi");
    }
}

TEST_F(OpenDialogTest, WithoutTheCheckATypedNameIsReturnedAsItStands)
{
    // No file "a.b" is created, and the driver has no step to answer a message. With the check off
    // the name is joined to the shown folder and returned, with nothing appended.
    Dialog->CheckFileExists = false;
    TModalDriver driver({[&](TCustomForm* f) { Type(Dlg(f), "a.b"); }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Dialog->FileName(), H.Home + "/a.b");
}

TEST_F(OpenDialogTest, TypedPathsWildcardsAndFolders)
{
    H.File("notes.txt");
    H.File("clip.avi");
    H.File("a/b/deep.txt");
    struct TCase {
        std::string Typed;
        std::string ShownAfter;  // the list's folder; "" when the dialog closed
    };
    std::string maskAfter;
    bool txtOnly = false;
    std::vector<std::string> missing;
    // The dialog stays open through all of these steps until the last one. A typed name that
    // proves to be a folder moves the list, a wildcard becomes its mask, a missing file brings a
    // message, and an existing file closes the dialog.
    TModalDriver driver({[&](TCustomForm* f) {
                             TspOpenDlgForm* d = Dlg(f);
                             Type(d, "*.txt");  // filters, stays open
                             maskAfter = d->FileListView->Mask();
                             // A mask hides files and leaves folders alone: notes.txt matches,
                             // clip.avi goes, and the folder "a" stays listed.
                             txtOnly = Listed(d, "notes.txt") && !Listed(d, "clip.avi") && Listed(d, "a");
                             // The rows build on each other, so their order matters: "a/b" goes
                             // down two levels, ".." returns to a, "b/" goes down again, "/" jumps
                             // to the root, and the home path leads back. "a//b" shows that a
                             // doubled slash counts as one. The closing "*" leaves the folder
                             // alone and removes the "*.txt" mask set above.
                             const std::vector<TCase> cases = {
                                 {"a/b", H.Home + "/a/b"}, {"..", H.Home + "/a"},     {"b/", H.Home + "/a/b"},
                                 {"/", "/"},               {H.Home, H.Home},          {"a//b", H.Home + "/a/b"},
                                 {"../../..", H.Home},     {"*", H.Home},
                             };
                             // "../../.." from a/b reaches Home's parent; go home again after it.
                             for (const TCase& c : cases) {
                                 Type(d, c.Typed);
                                 // From a/b, three steps up pass a and the home folder and end in
                                 // the home's parent. That row's ShownAfter is not compared; it
                                 // names the folder the list is put back to, from which the "*"
                                 // row starts.
                                 if (c.Typed == "../../..")
                                     EXPECT_EQ(d->FileListView->Path(), fs::path(H.Home).parent_path().string());
                                 else
                                     EXPECT_EQ(d->FileListView->Path(), c.ShownAfter) << c.Typed;
                                 // Moving or filtering must not count as a choice, so the modal
                                 // result has to stay unset after every row.
                                 EXPECT_EQ(f->ModalResult(), mrNone) << c.Typed;
                                 if (c.Typed == "../../..")
                                     d->FileListView->SetPath(H.Home);
                             }
                         },
                         // Names of files that are not there are said so; the dialog stays.
                         [&](TCustomForm* f) {
                             Dlg(f)->FileListView->SetPath(H.Home);
                             Type(Dlg(f), "/no/such/folder");
                         },
                         [&](TCustomForm*) {
                             missing.push_back(QuestionText());
                             // A fatal assertion returns from this step alone, not from the test.
                             // It stands before the answer because the box is dereferenced there.
                             ASSERT_NE(Question(), nullptr);
                             Question()->SetModalResult(mrOk);
                         },
                         [&](TCustomForm* f) {
                             EXPECT_EQ(Dlg(f)->FileListView->Path(), H.Home);
                             EXPECT_EQ(f->ModalResult(), mrNone);
                             // A relative path to a file is resolved against the shown folder,
                             // here to a file x in the home's parent. It does not exist, so the
                             // message has to name it.
                             Type(Dlg(f), "../x");
                         },
                         [&](TCustomForm*) {
                             missing.push_back(QuestionText());
                             ASSERT_NE(Question(), nullptr);
                             Question()->SetModalResult(mrOk);
                         },
                         [&](TCustomForm* f) {
                             EXPECT_EQ(Dlg(f)->FileListView->Path(), H.Home);
                             EXPECT_EQ(f->ModalResult(), mrNone);
                             // The refused names have changed neither folder nor mask; "*" is what
                             // the last row of the cases set.
                             EXPECT_EQ(Dlg(f)->FileListView->Mask(), "*");
                             // An absolute file path is returned as it stands.
                             Type(Dlg(f), H.Home + "/a/b/deep.txt");
                         }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(maskAfter, "*.txt");
    EXPECT_TRUE(txtOnly);
    EXPECT_EQ(Dialog->FileName(), H.Home + "/a/b/deep.txt");
    ASSERT_EQ(missing.size(), 2U);
    EXPECT_NE(missing[0].find("/no/such/folder"), std::string::npos) << missing[0];
    EXPECT_NE(missing[1].find("/x"), std::string::npos) << missing[1];
}

TEST_F(OpenDialogTest, SeveralSelectedFilesAreAllInFiles)
{
    for (const char* n : {"one.mp4", "two.mp4", "three.avi"})
        H.File(n);
    Dialog->MultiSelection = true;
    TModalDriver driver({[&](TCustomForm* f) {
        EXPECT_TRUE(Dlg(f)->FileListView->MultiSelect());
        Select(Dlg(f), "one.mp4");
        Select(Dlg(f), "three.avi");
        // The folder is selected along with the files, yet Files below holds just the two of them:
        // a folder in the selection neither blocks Open nor gets navigated into.
        Select(Dlg(f), "a");  // a folder is never a file
        ClickOn(Dlg(f)->OpenButton);
    }});
    EXPECT_TRUE(Dialog->Execute());
    const std::vector<std::string> files = SortedFiles();
    EXPECT_EQ(files, (std::vector<std::string>{H.Home + "/one.mp4", H.Home + "/three.avi"}));
    // FileName has to be one of the chosen files; which one is left open here.
    EXPECT_NE(std::find(files.begin(), files.end(), Dialog->FileName()), files.end());
}

// A range selection (a click, then Shift+End) changes its rows one by one;
// the name box follows the first file of the range, and Open takes them
// all. Each change reads the selection, never every row before it: the
// rows fetched stay about one per change plus those painted.
TEST_F(OpenDialogTest, ARangeSelectionFollowsTheNameBoxWithoutFetchingEveryRow)
{
    // A folder of its own without subfolders, so that row numbers equal file numbers: the
    // zero-padded names sort as clip000 to clip299 in rows 0 to 299.
    const std::string dir = H.Home + "/many";
    fs::create_directories(dir);
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/clip%03d.mp4", i);
        H.File(name);
    }
    Dialog->InitialDir = dir;
    Dialog->MultiSelection = true;
    // Stands in as the handler of OnData, the event the list raises when it fetches a row, and
    // does nothing but count.
    struct TCounter : TObject {
        int Fetches = 0;
        void Count(TObject*, TListItem*) { ++Fetches; }
    } counter;
    std::string shown;
    int fetches = -1;
    TModalDriver driver({[&](TCustomForm* f) {
        TspOpenDlgForm* d = Dlg(f);
        TspSkinFileListView* list = d->FileListView;
        list->SetFocus();
        // The index is set one row short on purpose. The Down key then moves to row 249 the way a
        // user would, and that move places the anchor from which Shift+End extends the range.
        list->SetItemIndex(248);
        HeadlessKeyPress(VK_DOWN);  // a plain move: row 249 is the range's anchor
        HeadlessProcessMessages();
        // Hooked up after the plain move so that its fetches and paints do not count. It is taken
        // off again before Open is clicked, which keeps the count to the range selection and its
        // repaint.
        list->OnData = MakeEvent(&counter, &TCounter::Count);
        HeadlessKeyDown(VK_SHIFT);
        HeadlessKeyPress(VK_END);
        HeadlessKeyUp(VK_SHIFT);
        HeadlessProcessMessages();
        fetches = counter.Fetches;
        list->OnData = nullptr;
        shown = d->FileNameEdit->Text();
        ClickOn(d->OpenButton);
    }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(shown, "clip249.mp4");
    EXPECT_EQ(Dialog->FileName(), dir + "/clip249.mp4");
    const std::vector<std::string> files = SortedFiles();
    // Rows 249 to 299, both ends included, make 51 files.
    ASSERT_EQ(files.size(), 51U);
    EXPECT_EQ(files.front(), dir + "/clip249.mp4");
    EXPECT_EQ(files.back(), dir + "/clip299.mp4");
    // 51 changes; the rows before the range were read once per change before.
    EXPECT_GE(fetches, 0);
    // Reading from row 0 up to each changed row would take 250 fetches for row 249 and 300 for row
    // 299, about 14,000 for the 51 changes. A limit of 600 leaves room for painting and still
    // catches that. The check above fails for the initial -1, that is, when the step never ran.
    EXPECT_LT(fetches, 600) << "rows fetched for a range of 51";
}

// The steps of a selection that starts with a folder (folders sort first):
// the files after it are what Open opens, and the name box shows the first
// of them; a file clicked earlier is not opened. With folders alone selected
// and no name, Open says why nothing opens. Shot, when given, sees the
// dialog before Open.
void OpenDialogTest::OpenTheFilesSelectedAfterAFolder(const std::function<void(TCustomForm*, const char*)>& Shot)
{
    // The picks happen in their own folder, so the rows are the folder "clips" followed by a.mp4,
    // b.mp4 and c.mp4, with nothing from the home in between.
    const std::string dir = H.Home + "/pick";
    fs::create_directories(dir + "/clips");
    for (const char* n : {"clips/inner.mp4", "a.mp4", "b.mp4", "c.mp4"})
        H.File(std::string("pick/") + n);
    Dialog->InitialDir = dir;
    Dialog->MultiSelection = true;
    // One row per selection. What labels the trace and the screenshot, and an empty Files means
    // that Open has to refuse and show a message.
    struct TCase {
        const char* What;
        std::vector<std::pair<const char*, bool>> Clicks;  // name, Ctrl held
        std::string NameShown;                              // the name box before Open
        std::vector<std::string> Files;                     // none: the dialog stays
    };
    // In "c-first" the plain click on the folder drops c.mp4, although its name was in the name
    // box by then; the Ctrl clicks add a.mp4 and b.mp4, and a.mp4 takes over the box. "empty-name"
    // reaches the same end without an earlier file. "folder-alone" leaves the box empty.
    const std::vector<TCase> cases = {
        {"c-first", {{"c.mp4", false}, {"clips", false}, {"a.mp4", true}, {"b.mp4", true}}, "a.mp4",
         {dir + "/a.mp4", dir + "/b.mp4"}},
        {"empty-name", {{"clips", false}, {"a.mp4", true}, {"b.mp4", true}}, "a.mp4",
         {dir + "/a.mp4", dir + "/b.mp4"}},
        {"folder-alone", {{"clips", false}}, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string shown, told;
        TModalDriver driver({[&](TCustomForm* f) {
                                 TspOpenDlgForm* d = Dlg(f);
                                 // Real clicks are needed here: a plain click has to replace the
                                 // earlier selection, which Select does not do by itself.
                                 for (const auto& [name, ctrl] : c.Clicks)
                                     ClickListItem(d, name, ctrl);
                                 shown = d->FileNameEdit->Text();
                                 // An empty std::function tests as false, so the headless test
                                 // passes {} and no picture is taken.
                                 if (Shot)
                                     Shot(f, c.What);
                                 ClickOn(d->OpenButton);
                             },
                             [&](TCustomForm* f) {
                                 // A message above the dialog, or the dialog stayed silent.
                                 told = QuestionText();
                                 // Reached when Open did not close the dialog. Without a message
                                 // there is nothing to answer, so the dialog itself is cancelled;
                                 // otherwise Execute would not return and the test would hang
                                 // instead of failing.
                                 if (Question())
                                     Question()->SetModalResult(mrOk);
                                 else
                                     f->SetModalResult(mrCancel);
                             }});
        // The dialog keeps its last result, and a stored name would fill the name box and choose
        // the folder at the next showing. Clearing it gives each row the same start.
        Dialog->SetFileName("");
        const bool opened = Dialog->Execute();
        EXPECT_EQ(shown, c.NameShown);
        EXPECT_EQ(opened, !c.Files.empty());
        if (c.Files.empty()) {
            // Position 0 demands that the message opens with this line. The item is then named
            // together with its kind.
            EXPECT_EQ(told.find("This is not a file:\n"), 0U) << told;
            EXPECT_NE(told.find("clips (Folder)"), std::string::npos) << told;
            continue;
        }
        // When Open succeeds the dialog closes and the second step does not run, so told is still
        // empty: no message appeared.
        EXPECT_EQ(told, "");
        EXPECT_EQ(Dialog->FileName(), c.Files.front());
        EXPECT_EQ(SortedFiles(), c.Files);
    }
}

TEST_F(OpenDialogTest, TheFilesSelectedAfterAFolderAreTheOnesOpened) { OpenTheFilesSelectedAfterAFolder({}); }

// A FIFO among several selected files is refused as a typed one is: it
// never reaches Files.
TEST_F(OpenDialogTest, AFifoAmongSelectedFilesNeverReachesFiles)
{
    for (const char* n : {"one.mp4", "two.mp4"})
        H.File(n);
    // A FIFO is a directory entry like any other and gets listed, but opening one for reading
    // blocks until there is a writer. The assertion is fatal because the test means nothing
    // without it.
    ASSERT_EQ(::mkfifo((H.Home + "/pipe.mp4").c_str(), 0600), 0);
    Dialog->MultiSelection = true;
    std::string told;
    TModalDriver driver({[&](TCustomForm* f) {
                             Select(Dlg(f), "pipe.mp4");
                             Select(Dlg(f), "one.mp4");
                             Select(Dlg(f), "two.mp4");
                             ClickOn(Dlg(f)->OpenButton);
                         },
                         [&](TCustomForm*) {
                             // One refused item does not stop the others: the message is shown
                             // first, and after OK the dialog closes with the two regular files.
                             ASSERT_NE(Question(), nullptr);
                             told = QuestionText();
                             Question()->SetModalResult(mrOk);
                         }});
    EXPECT_TRUE(Dialog->Execute());
    const std::vector<std::string> files = SortedFiles();
    EXPECT_EQ(files, (std::vector<std::string>{H.Home + "/one.mp4", H.Home + "/two.mp4"}));
    EXPECT_NE(told.find("pipe.mp4 (Named pipe)"), std::string::npos) << told;
}

TEST_F(OpenDialogTest, FilterIndexSelectsAFilterAndKeepsTheLastChoice)
{
    for (const char* n : {"x.a", "x.b", "y.c", "z.d"})
        H.File(n);
    Dialog->Filter = "A|*.a|B|*.b;*.c";
    // FilterIndex counts from 1 and the box's ItemIndex from 0, so 2 here selects item 1, the
    // filter "B".
    Dialog->FilterIndex = 2;
    TModalDriver driver({[&](TCustomForm* f) {
        TspOpenDlgForm* d = Dlg(f);
        EXPECT_EQ(d->FilterComboBox->ItemIndex(), 1);
        // One filter can hold several patterns: "*.b;*.c" lets x.b and y.c through. The folders
        // stay listed under any of these filters.
        EXPECT_TRUE(Listed(d, "x.b") && Listed(d, "y.c") && Listed(d, "a") && Listed(d, "Documents"));
        EXPECT_FALSE(Listed(d, "x.a") || Listed(d, "z.d"));
        // Changing the box refilters the list at once, without a further step.
        d->FilterComboBox->SetItemIndex(0);
        EXPECT_TRUE(Listed(d, "x.a"));
        EXPECT_FALSE(Listed(d, "x.b"));
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
    // The choice is written back as item 0 plus 1, even though the dialog was closed without a
    // file.
    EXPECT_EQ(Dialog->FilterIndex, 1);
}

// Filter texts through the dialog's filter box: pairs of a description and
// a mask; a description without its mask is dropped; the list's mask
// follows the selected entry ("*" when nothing is left to choose).
TEST_F(OpenDialogTest, FilterTextsThroughTheFilterBox)
{
    struct TCase {
        std::string Filter;
        std::vector<std::string> Entries;
        std::string ListMask;
    };
    // Entries come in pairs split at "|". "Only a name|" has its separator, so it is kept with an
    // empty mask and the list shows "*". The trailing "Rest" and "B" have none and are dropped, as
    // is a lone "*.mp4;*.avi". An empty description as in "|*.x" still makes an entry.
    const std::vector<TCase> cases = {
        {"All files|*.*", {"All files"}, "*.*"},
        {"A|*.a|B|*.b;*.c", {"A", "B"}, "*.a"},
        {"Videos|*.avi;*.mp4", {"Videos"}, "*.avi;*.mp4"},
        {"*.mp4;*.avi", {}, "*"},
        {"", {}, "*"},
        {"Only a name|", {"Only a name"}, "*"},
        {"A|*.a|Rest", {"A"}, "*.a"},
        {"A|*.a|B", {"A"}, "*.a"},
        {"|*.x", {""}, "*.x"},
    };
    for (const TCase& c : cases) {
        Dialog->Filter = c.Filter;
        // Set again for every row, because a showing stores the last filter choice in FilterIndex
        // and would carry it into the next row.
        Dialog->FilterIndex = 1;
        std::vector<std::string> entries;
        std::string mask;
        TModalDriver driver({[&](TCustomForm* f) {
            TStrings* items = Dlg(f)->FilterComboBox->Items();
            for (int i = 0; i < items->Count(); ++i)
                entries.push_back(items->Get(i));
            mask = Dlg(f)->FileListView->Mask();
            f->Close();
        }});
        EXPECT_FALSE(Dialog->Execute());
        EXPECT_EQ(entries, c.Entries) << c.Filter;
        EXPECT_EQ(mask, c.ListMask) << c.Filter;
    }
}

// Opening, a name typed after a file was selected wins over the selection
// (typing ends it) and is returned alone in Files.
TEST_F(OpenDialogTest, TheNameTypedAfterTheSelectionWins)
{
    H.File("picked.mp4");
    H.File("typed.mp4");
    TModalDriver driver({[&](TCustomForm* f) {
        Select(Dlg(f), "picked.mp4");
        // The text is changed after the selection, the order this test is about, and Open is then
        // clicked with the pointer rather than by Enter.
        Dlg(f)->FileNameEdit->SetText("typed.mp4");
        ClickOn(Dlg(f)->OpenButton);
    }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Dialog->FileName(), H.Home + "/typed.mp4");
    ASSERT_EQ(Dialog->Files()->Count(), 1);
    EXPECT_EQ(Dialog->Files()->Get(0), H.Home + "/typed.mp4");
}

// Selected items that are no regular files (a FIFO that sorts first, a
// device) are left out: the regular files open and a message names what was
// left out and why, in the skin's language. With nothing regular selected
// the dialog stays open and says so.
TEST_F(OpenDialogTest, SelectedItemsThatAreNoFilesAreLeftOutAndNamed)
{
    for (const char* n : {"one.mp4", "two.mp4"})
        H.File(n);
    // "0" sorts ahead of the letters, so the FIFO is the first selected row. A dialog that took
    // the first selected item unchecked would return it as FileName.
    ASSERT_EQ(::mkfifo((H.Home + "/0pipe.mp4").c_str(), 0600), 0);
    // The table lives on the stack of this test while the skin holds a pointer to it. The skin is
    // therefore set back to null at the end of the test, before the table goes out of scope.
    TspResourceStrData spanish(nullptr);
    liststest::LoadSpanishStrings(spanish);
    // The expected wording per language: the first line when some files still open, the first line
    // when none do, and the kinds given for a FIFO and for a file that has disappeared.
    struct TCase {
        const char* Language;
        const char* LeftOut;  // the message's first line and the FIFO's kind
        const char* Kind;
        const char* NoneOpens;
        const char* Gone;
    };
    const TCase cases[] = {
        {"en", "Only regular files are opened; these were left out:", "Named pipe", "This is not a file:",
         "no longer there"},
        {"es", "Solo se abren archivos normales; se han dejado fuera:", "Tubería con nombre", "No es un archivo:",
         "ya no existe"},
    };
    TspSkinData* skin = LoadSkinNew();
    Dialog->SetSkinData(skin);
    Dialog->SetCtrlSkinData(skin);
    Dialog->MultiSelection = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Language);
        // Null selects the built-in English texts, a table replaces them. The skin is switched
        // before Execute so that the showing uses one language throughout.
        skin->SetResourceStrData(std::string(c.Language) == "es" ? &spanish : nullptr);
        // Created anew in each round, since the steps below delete it.
        H.File("vanished.mp4");
        std::vector<std::string> told;
        bool firstSortsFirst = false;
        // Builds a step that answers one message. ShotName is captured by value because this
        // function has returned by the time the step runs; the rest is captured by reference and
        // lives until the round ends.
        auto answer = [&](const char* ShotName) {
            return [&, ShotName](TCustomForm*) {
                TCustomForm* q = Question();
                ASSERT_NE(q, nullptr);
                told.push_back(QuestionText());
                // Lets the box paint itself before the picture is taken.
                Pump();
                Shot(q, std::string(ShotName) + c.Language);
                q->SetModalResult(mrOk);
            };
        };
        TModalDriver driver({[&](TCustomForm* f) {
                                 // Only the FIFO: nothing opens, the dialog stays.
                                 Select(Dlg(f), "0pipe.mp4");
                                 ClickOn(Dlg(f)->OpenButton);
                             },
                             answer("open-dialog-none-opens-"),
                             [&](TCustomForm* f) {
                                 EXPECT_EQ(f->ModalResult(), mrNone);
                                 TspOpenDlgForm* d = Dlg(f);
                                 // The refusal has left the selection as it was: the FIFO is still
                                 // the selected file. The next calls add to it, so the second Open
                                 // again has the FIFO in front.
                                 firstSortsFirst = Names(d).size() > 0 &&
                                                   d->FileListView->GetSelectedFile() == H.Home + "/0pipe.mp4";
                                 Select(d, "one.mp4");
                                 Select(d, "two.mp4");
                                 // A file gone since it was listed is left out too.
                                 Select(d, "vanished.mp4");
                                 // Deleted after it was selected, so the list still has its row.
                                 // Open therefore has to look at the disk again and cannot go by
                                 // what the list read earlier.
                                 fs::remove(H.Home + "/vanished.mp4");
                                 ClickOn(d->OpenButton);
                             },
                             answer("open-dialog-left-out-")});
        EXPECT_TRUE(Dialog->Execute());
        EXPECT_TRUE(firstSortsFirst);
        EXPECT_EQ(SortedFiles(), (std::vector<std::string>{H.Home + "/one.mp4", H.Home + "/two.mp4"}));
        // The FIFO sorts first, but FileName is the first of the files that remain.
        EXPECT_EQ(Dialog->FileName(), H.Home + "/one.mp4");
        ASSERT_EQ(told.size(), 2U);
        EXPECT_EQ(told[0].find(c.NoneOpens), 0U) << told[0];
        EXPECT_EQ(told[1].find(c.LeftOut), 0U) << told[1];
        EXPECT_NE(told[1].find(std::string("vanished.mp4 (") + c.Gone + ")"), std::string::npos) << told[1];
        // Both messages have to name the FIFO with its kind, and neither may mention a file that
        // was fine.
        for (const std::string& t : told) {
            EXPECT_NE(t.find(std::string("0pipe.mp4 (") + c.Kind + ")"), std::string::npos) << t;
            EXPECT_EQ(t.find("one.mp4"), std::string::npos) << t;
        }
    }
    // Detaches the local table before it is destroyed; the skin would otherwise be left with a
    // dangling pointer.
    skin->SetResourceStrData(nullptr);
}

// Only regular files (and links to them) are files: a FIFO or a device
// typed, selected or double-clicked keeps the dialog open, so nothing ever
// reads from one and blocks, and a message says what it is.
TEST_F(OpenDialogTest, FifosAndDevicesAreNoFiles)
{
    ASSERT_EQ(::mkfifo((H.Home + "/pipe").c_str(), 0600), 0);
    H.File("real.txt");
    // A link is judged by its target: this one leads to a regular file and is accepted in the last
    // step, under its own path rather than the target's.
    fs::create_symlink(H.Home + "/real.txt", H.Home + "/link.txt");
    std::vector<std::string> told;
    // The same step serves all the messages. Each refusal adds one text, so told ends up in the
    // order of the attempts.
    auto answer = [&](TCustomForm*) {
        ASSERT_NE(Question(), nullptr);
        told.push_back(QuestionText());
        Question()->SetModalResult(mrOk);
    };
    // Built as a list because every attempt needs two steps, the input and the answer to the
    // message it brings. An attempt that is not refused would put the remaining steps out of turn.
    std::vector<TModalDriver::TStep> steps;
    for (const std::string& typed : {std::string("pipe"), std::string("/dev/null"), H.Home + "/pipe",
                                     std::string("/dev/zero")}) {
        // The name is captured by value, since the loop variable is gone when the step runs. The
        // check before typing shows that the previous refusal left the dialog open.
        steps.push_back([&, typed](TCustomForm* f) {
            EXPECT_EQ(f->ModalResult(), mrNone);
            Type(Dlg(f), typed);
        });
        steps.push_back(answer);
    }
    steps.push_back([&](TCustomForm* f) {
        EXPECT_EQ(f->ModalResult(), mrNone);
        Select(Dlg(f), "pipe");
        ClickOn(Dlg(f)->OpenButton);
    });
    steps.push_back(answer);
    steps.push_back([&](TCustomForm* f) {
        EXPECT_EQ(f->ModalResult(), mrNone);
        // The FIFO is still selected from the step before, so the double click acts on it without
        // a new selection.
        Dlg(f)->FLVDBLClick(nullptr);
    });
    steps.push_back(answer);
    steps.push_back([&](TCustomForm* f) {
        EXPECT_EQ(f->ModalResult(), mrNone);
        // Drops the FIFO first, so that the link typed next is the one choice left.
        Dlg(f)->FileListView->ClearSelection();
        Type(Dlg(f), "link.txt");
    });
    TModalDriver driver(steps);
    EXPECT_TRUE(Dialog->Execute());
    // Four typed names and two picks from the list. A typed name is reported with the full path it
    // resolved to, a selected item by its name alone.
    const std::vector<std::string> said = {H.Home + "/pipe (Named pipe)", "/dev/null (Device)",
                                           H.Home + "/pipe (Named pipe)", "/dev/zero (Device)",
                                           "pipe (Named pipe)", "pipe (Named pipe)"};
    ASSERT_EQ(told.size(), said.size());
    for (std::size_t i = 0; i < said.size(); ++i)
        EXPECT_NE(told[i].find(said[i]), std::string::npos) << told[i];
    EXPECT_EQ(Dialog->FileName(), H.Home + "/link.txt");
}

// A link whose target is gone is still an entry of the folder: every road
// (a selection, a double click, a typed name) names it a broken link, in
// the skin's language, with the wording a typed non-file gets; two refused
// items read in the plural.
TEST_F(OpenDialogTest, ADanglingLinkIsNamedABrokenLinkOnEveryRoad)
{
    // A link can be created without its target. The entry exists in the folder, but following it
    // leads nowhere, so a plain existence test would call it missing.
    fs::create_symlink(H.Home + "/gone.mp4", H.Home + "/broken.mp4");
    ASSERT_EQ(::mkfifo((H.Home + "/pipe.mp4").c_str(), 0600), 0);
    TspResourceStrData spanish(nullptr);
    liststest::LoadSpanishStrings(spanish);
    // Expected wording per language, with separate first lines for one refused item and for
    // several.
    struct TLanguage {
        const char* Name;
        const char* NotAFile;
        const char* NotFiles;
        const char* Broken;
    };
    const TLanguage languages[] = {{"en", "This is not a file:", "These are not files:", "Broken link"},
                                   {"es", "No es un archivo:", "No son archivos:", "Enlace roto"}};
    TspSkinData* skin = LoadSkinNew();
    Dialog->SetSkinData(skin);
    Dialog->SetCtrlSkinData(skin);
    Dialog->MultiSelection = true;
    for (const TLanguage& l : languages) {
        SCOPED_TRACE(l.Name);
        skin->SetResourceStrData(std::string(l.Name) == "es" ? &spanish : nullptr);
        std::vector<std::string> told;
        auto answer = [&](TCustomForm*) {
            ASSERT_NE(Question(), nullptr);
            told.push_back(QuestionText());
            // The size is read after the text was added, so 1 is the message for the first
            // selection and 4 the one for two items. These two show the singular and the plural
            // wording and are the ones pictured.
            if (told.size() == 1 || told.size() == 4) {
                Pump();
                Shot(Question(), std::string("open-dialog-broken-link-") + std::to_string(told.size()) + "-" + l.Name);
            }
            Question()->SetModalResult(mrOk);
        };
        TModalDriver driver({[&](TCustomForm* f) {
                                 Select(Dlg(f), "broken.mp4");
                                 ClickOn(Dlg(f)->OpenButton);
                             },
                             answer,
                             [&](TCustomForm* f) {
                                 EXPECT_EQ(f->ModalResult(), mrNone);
                                 Dlg(f)->FLVDBLClick(nullptr);
                             },
                             answer,
                             [&](TCustomForm* f) {
                                 EXPECT_EQ(f->ModalResult(), mrNone);
                                 Dlg(f)->FileListView->ClearSelection();
                                 Type(Dlg(f), "broken.mp4");
                             },
                             answer,
                             [&](TCustomForm* f) {
                                 EXPECT_EQ(f->ModalResult(), mrNone);
                                 // Both refused items are selected together and nothing regular is
                                 // among them, so the dialog cannot close with a file and the last
                                 // step has to cancel it.
                                 Select(Dlg(f), "broken.mp4");
                                 Select(Dlg(f), "pipe.mp4");
                                 ClickOn(Dlg(f)->OpenButton);
                             },
                             answer,
                             [&](TCustomForm* f) {
                                 EXPECT_EQ(f->ModalResult(), mrNone);
                                 f->SetModalResult(mrCancel);
                             }});
        EXPECT_FALSE(Dialog->Execute());
        const std::string broken = std::string("broken.mp4 (") + l.Broken + ")";
        // Compared as whole texts, which also proves that nothing else is in the message. The
        // first two come from the list and carry the bare name, the third was typed and carries
        // the path.
        const std::vector<std::string> said = {std::string(l.NotAFile) + "\n" + broken,
                                               std::string(l.NotAFile) + "\n" + broken,
                                               std::string(l.NotAFile) + "\n" + H.Home + "/" + broken};
        ASSERT_EQ(told.size(), 4U);
        for (std::size_t i = 0; i < said.size(); ++i)
            EXPECT_EQ(told[i], said[i]);
        // For two items the first line is pinned, but not the order in which they follow it.
        EXPECT_EQ(told[3].find(std::string(l.NotFiles) + "\n"), 0U) << told[3];
        EXPECT_NE(told[3].find(broken), std::string::npos) << told[3];
    }
    skin->SetResourceStrData(nullptr);
}

// A handler of OnClose that raises reaches the caller (it ran outside any
// destructor) and the form is freed all the same.
TEST_F(OpenDialogTest, AnOnCloseHandlerThatRaisesReachesTheCaller)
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
    // Counted before the showing, as the number to return to once the dialog's form has been
    // freed.
    const int forms = Screen->CustomFormCount();
    TModalDriver driver({[&](TCustomForm* f) { f->Close(); }});
    EXPECT_THROW(Dialog->Execute(), Exception);
    EXPECT_EQ(thrower.Calls, 1);
    // The dialog must not keep a pointer to the form once the exception has left Execute. Messages
    // are pumped before the count below, so that a form released by a queued message is gone as
    // well.
    EXPECT_EQ(Dialog->DialogForm(), nullptr);
    Pump();
    EXPECT_EQ(Screen->CustomFormCount(), forms);
}

TEST_F(OpenDialogTest, CancelLeavesTheResultsAlone)
{
    H.File("keep.txt");
    Dialog->SetFileName(H.Home + "/keep.txt");
    TModalDriver driver({[&](TCustomForm* f) {
        // A stored full path is split for the showing: its folder goes to the list and the name
        // alone to the box.
        EXPECT_EQ(Dlg(f)->FileNameEdit->Text(), "keep.txt");
        Select(Dlg(f), "keep.txt");
        ClickOn(Dlg(f)->CancelButton);
    }});
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(Dialog->FileName(), H.Home + "/keep.txt");
    // Assigning FileName does not fill Files, and a cancelled showing does not either, although a
    // file was selected.
    EXPECT_EQ(Dialog->Files()->Count(), 0);
}

TEST_F(OpenDialogTest, FirstFolderFallsBackFromMissingFolders)
{
    struct TCase {
        std::string FileName, InitialDir, Shown;
    };
    fs::create_directories(H.Home + "/a/b");
    // The folder of FileName is tried first, then InitialDir, then the program's folder.
    // "gone/x.mp4" falls back to InitialDir because its folder is missing, and a bare "x.mp4"
    // because it names none. A missing or relative InitialDir leads to the program's folder.
    const std::vector<TCase> cases = {
        {H.Home + "/a/b/x.mp4", H.Home, H.Home + "/a/b"},
        {H.Home + "/gone/x.mp4", H.Home + "/a", H.Home + "/a"},
        {"x.mp4", H.Home + "/Music", H.Home + "/Music"},
        {"", H.Home + "/gone", GetProgramFolder()},
        {"", "relative/dir", GetProgramFolder()},
    };
    for (const TCase& c : cases) {
        Dialog->SetFileName(c.FileName);
        Dialog->InitialDir = c.InitialDir;
        std::string shown;
        TModalDriver driver({[&](TCustomForm* f) {
            shown = Dlg(f)->FileListView->Path();
            f->Close();
        }});
        EXPECT_FALSE(Dialog->Execute());
        // A trailing separator is cut from both sides, because a folder may be written with or
        // without one and the difference does not matter here.
        EXPECT_EQ(ExcludeTrailingPathDelimiter(shown), ExcludeTrailingPathDelimiter(c.Shown)) << c.FileName;
    }
}

TEST_F(OpenDialogTest, HiddenEntriesShowOnlyWhenAsked)
{
    H.File(".secret");
    for (bool show : {false, true}) {
        Dialog->ShowHiddenFiles = show;
        // Both start as the opposite of what is expected, so a step that never ran fails the test.
        bool secret = !show, dots = !show;
        TModalDriver driver({[&](TCustomForm* f) {
            secret = Listed(Dlg(f), ".secret");
            dots = Listed(Dlg(f), ".dots");
            f->Close();
        }});
        EXPECT_FALSE(Dialog->Execute());
        EXPECT_EQ(secret, show);
        EXPECT_EQ(dots, show);
    }
}

TEST_F(OpenDialogTest, BackReturnsToTheFolderShownBeforeAndStopsAtTheFirst)
{
    fs::create_directories(H.Home + "/a/b");
    Dialog->InitialDir = H.Home + "/a/b";
    std::vector<std::string> shown;
    TModalDriver driver({[&](TCustomForm* f) {
        TspOpenDlgForm* d = Dlg(f);
        // The history starts with the first folder alone, so Back has nowhere to go. Up then adds
        // a and the home folder, and two Backs return through a to a/b. The last Back is again at
        // the first entry and changes nothing.
        d->BackToolButtonClick(nullptr);  // one entry: nothing
        shown.push_back(d->FileListView->Path());
        d->UpToolButtonClick(nullptr);
        shown.push_back(d->FileListView->Path());
        d->UpToolButtonClick(nullptr);
        shown.push_back(d->FileListView->Path());
        d->BackToolButtonClick(nullptr);
        shown.push_back(d->FileListView->Path());
        d->BackToolButtonClick(nullptr);
        shown.push_back(d->FileListView->Path());
        d->BackToolButtonClick(nullptr);
        shown.push_back(d->FileListView->Path());
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
    const std::string a = H.Home + "/a", b = H.Home + "/a/b";
    EXPECT_EQ(shown, (std::vector<std::string>{b, a, H.Home, a, b, b}));
}

TEST_F(OpenDialogTest, NewFolderNumbersItsNamesAndReportsAFolderItCannotMake)
{
    std::string edited;
    TModalDriver driver({[&](TCustomForm* f) {
        TspOpenDlgForm* d = Dlg(f);
        // Two clicks leave one numbered folder behind, "New Folder(2)"; the checks after the
        // showing make sure that the numbering did not run on to 3.
        d->NewFolderToolButtonClick(nullptr);  // "New Folder" exists: nothing
        d->NewFolderToolButtonClick(nullptr);
        EXPECT_TRUE(Listed(d, "New Folder(2)"));
        d->FileListView->SetPath("/proc");  // no folder can be made there
        // The error leaves the click handler as an exception, and the dialog is still usable
        // afterwards: it is closed normally in the next line.
        EXPECT_THROW(d->NewFolderToolButtonClick(nullptr), EInOutError);
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_TRUE(fs::is_directory(H.Home + "/New Folder(2)"));
    EXPECT_FALSE(fs::exists(H.Home + "/New Folder(3)"));
}

TEST_F(OpenDialogTest, SizeFilterAndViewStyleAreKeptBetweenShowings)
{
    TModalDriver first({[&](TCustomForm* f) {
        // The size and style of a first showing, before anything has been stored in the dialog.
        // The step then changes both, so that the second showing can be told from the default.
        EXPECT_EQ(f->ClientWidth(), 450);
        EXPECT_EQ(f->ClientHeight(), 290);
        EXPECT_TRUE(Dlg(f)->ListMenuItem->Checked());
        Dlg(f)->ReportItemClick(nullptr);
        f->SetClientWidth(600);
        f->SetClientHeight(400);
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
    // Size and style are stored however the dialog is left; this showing was closed without a
    // file. The stored width is the client width, the same measure the second showing compares.
    EXPECT_EQ(Dialog->DialogWidth, 600);
    EXPECT_EQ(Dialog->DialogHeight, 400);
    EXPECT_EQ(Dialog->ListViewStyle, vsReport);
    TModalDriver second({[&](TCustomForm* f) {
        EXPECT_EQ(f->ClientWidth(), 600);
        EXPECT_EQ(Dlg(f)->FileListView->ViewStyle(), vsReport);
        EXPECT_TRUE(Dlg(f)->ReportMenuItem->Checked());
        EXPECT_FALSE(Dlg(f)->ListMenuItem->Checked());
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
}

// The same fixture in save mode. Deriving from the open fixture reuses its helpers without
// repeating its tests, as googletest ties each test to the fixture it names.
class SaveDialogTest : public OpenDialogTest {
protected:
    void SetUp() override
    {
        OpenDialogTest::SetUp();
        Dialog->SaveMode = true;
    }
};

TEST_F(SaveDialogTest, TheFilterExtensionIsAddedAndAnExistingFileIsAskedAbout)
{
    Dialog->Filter = "AVI|*.avi|MP4|*.mp4";
    std::string caption;
    TModalDriver driver({[&](TCustomForm* f) {
        caption = Dlg(f)->OpenButton->Caption();
        // "clip" gets the extension of the filter in use, the first one, and becomes clip.avi. The
        // file need not exist for that, unlike when opening.
        Type(Dlg(f), "clip");
    }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(caption, "&Save");
    EXPECT_EQ(Dialog->FileName(), H.Home + "/clip.avi");
    EXPECT_FALSE(fs::exists(H.Home + "/clip.avi"));  // the dialog writes nothing

    // Existing, without OverwritePromt: returned at once, nothing asked.
    H.File("clip.avi");
    // Starts as true so that it has to be cleared by the step itself.
    bool askedWithoutPrompt = true;
    TModalDriver quiet({[&](TCustomForm* f) {
        Type(Dlg(f), "clip");
        askedWithoutPrompt = Question() != nullptr;
    }});
    // Cleared so that the result of the previous showing does not fill the name box in this one.
    Dialog->SetFileName("");
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_FALSE(askedWithoutPrompt);
    EXPECT_EQ(Dialog->FileName(), H.Home + "/clip.avi");

    // With it: Cancel in the question keeps the dialog open, OK returns it.
    Dialog->OverwritePromt = true;
    std::string asked;
    // The same name is entered twice: the first question is cancelled, which has to bring the user
    // back to the open dialog, and the second is confirmed, which ends it.
    TModalDriver ask({[&](TCustomForm* f) { Type(Dlg(f), "clip"); },
                      [&](TCustomForm*) {
                          TCustomForm* q = Question();
                          ASSERT_NE(q, nullptr);
                          for (int i = 0; i < q->ComponentCount(); ++i)
                              if (auto* l = dynamic_cast<TspSkinStdLabel*>(q->Components(i)))
                                  asked += l->Caption();
                          q->SetModalResult(mrCancel);
                      },
                      [&](TCustomForm* f) {
                          EXPECT_EQ(Question(), nullptr);
                          EXPECT_EQ(f->ModalResult(), mrNone);
                          Type(Dlg(f), "clip");
                      },
                      [&](TCustomForm*) {
                          ASSERT_NE(Question(), nullptr);
                          Question()->SetModalResult(mrOk);
                      }});
    Dialog->SetFileName("");
    EXPECT_TRUE(Dialog->Execute());
    // The question carries the full path with the added extension, so the user sees the file that
    // would be replaced and not just the "clip" that was typed.
    EXPECT_NE(asked.find(H.Home + "/clip.avi"), std::string::npos) << asked;
    EXPECT_EQ(Dialog->FileName(), H.Home + "/clip.avi");
    // The content is still what H.File wrote: agreeing to overwrite is an answer to the caller,
    // and the dialog does not touch the file.
    EXPECT_EQ(tarnello::test::ReadTextFile(H.Home + "/clip.avi"), "abc");
}

// A name in a folder that does not exist, or a device, is said so in a
// message, by the Save button and by Enter alike, and the dialog stays open.
TEST_F(SaveDialogTest, AMissingFolderIsSaidAndTheDialogStays)
{
    std::vector<std::string> told;
    auto answer = [&](TCustomForm*) {
        TCustomForm* q = Question();
        ASSERT_NE(q, nullptr);
        std::string text;
        for (int i = 0; i < q->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TspSkinStdLabel*>(q->Components(i)))
                text += l->Caption();
        told.push_back(text);
        q->SetModalResult(mrOk);
    };
    // Three refused names, each followed by its answer: a relative path with Enter, an absolute
    // one with the Save button, and a device. The last name goes into the existing folder "a" and
    // closes the dialog, which shows that a relative path with a folder is fine in itself.
    TModalDriver driver({[&](TCustomForm* f) { Type(Dlg(f), "nosuch/clip.mp4"); }, answer,
                         [&](TCustomForm* f) {
                             EXPECT_EQ(Question(), nullptr);
                             EXPECT_EQ(f->ModalResult(), mrNone);
                             Dlg(f)->FileNameEdit->SetText(H.Home + "/gone/deeper/clip");
                             ClickOn(Dlg(f)->OpenButton);
                         },
                         answer, [&](TCustomForm* f) { Type(Dlg(f), "/dev/null"); }, answer,
                         [&](TCustomForm* f) { Type(Dlg(f), "a/clip.mp4"); }});
    EXPECT_TRUE(Dialog->Execute());
    ASSERT_EQ(told.size(), 3U);
    // What the message names is the missing folder. It is not created on the way, as the last
    // check shows.
    EXPECT_NE(told[0].find(H.Home + "/nosuch"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find(H.Home + "/gone/deeper"), std::string::npos) << told[1];
    EXPECT_NE(told[2].find("not a file"), std::string::npos) << told[2];
    EXPECT_EQ(Dialog->FileName(), H.Home + "/a/clip.mp4");
    EXPECT_FALSE(fs::exists(H.Home + "/nosuch"));
}

TEST_F(SaveDialogTest, ARelativeNameOnAVirtualFolderIsNotAccepted)
{
    bool open = false;
    TModalDriver driver({[&](TCustomForm* f) {
                             // "Computer" is a folder of the list without a path on disk, so there
                             // is nothing to join "clip" to and the dialog has to stay open. An
                             // absolute path does not depend on the shown folder and is accepted
                             // from the same place.
                             Dlg(f)->FileListView->SetPath("Computer");
                             Type(Dlg(f), "clip");
                             open = f->ModalResult() == mrNone;
                         },
                         [&](TCustomForm* f) { Type(Dlg(f), H.Home + "/clip"); }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_TRUE(open);
    EXPECT_EQ(Dialog->FileName(), H.Home + "/clip");
}

TEST_F(SaveDialogTest, TheQuestionNamesTheFileWithItsDefaultExtension)
{
    H.File("notes.txt");
    // Given without a dot. The extension has to be added before the check for an existing file:
    // "notes" alone does not exist, so asking about it first would let notes.txt be replaced
    // without a question.
    Dialog->DefaultExt = "txt";
    Dialog->OverwritePromt = true;
    bool asked = false;
    TModalDriver driver({[&](TCustomForm* f) { Type(Dlg(f), "notes"); },
                         [&](TCustomForm*) {
                             asked = Question() != nullptr;
                             if (asked)
                                 Question()->SetModalResult(mrOk);
                         }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_TRUE(asked);
    EXPECT_EQ(Dialog->FileName(), H.Home + "/notes.txt");
    EXPECT_EQ(Dialog->Files()->Count(), 1);
}

TEST_F(SaveDialogTest, AFilterChangeReplacesTheExtensionAtTheEndOnly)
{
    Dialog->Filter = "AVI|*.avi|MP4|*.mp4|All|*.*";
    struct TCase {
        std::string Before;
        int Filter;
        std::string After;
    };
    // Just the last extension is exchanged: "clip.avi.txt" becomes "clip.avi.mp4", and "avi.avi"
    // keeps its first part. A name without one gains it. "*.*" has no extension to offer, so
    // filter 2 changes nothing, and an empty name or a wildcard is left alone.
    const std::vector<TCase> cases = {
        {"clip.avi", 1, "clip.mp4"},         {"clip", 1, "clip.mp4"},
        {"clip.avi.txt", 1, "clip.avi.mp4"}, {"avi.avi", 1, "avi.mp4"},
        {"clip.avi", 2, "clip.avi"},         {"", 1, ""},
        {"*.avi", 1, "*.avi"},
    };
    TModalDriver driver({[&](TCustomForm* f) {
        for (const TCase& c : cases) {
            // Back to the first filter before the text is set. In the other order this change
            // would itself rewrite the text, turning "clip" into "clip.avi" before the change
            // under test.
            Dlg(f)->FilterComboBox->SetItemIndex(0);
            Dlg(f)->FileNameEdit->SetText(c.Before);
            Dlg(f)->FilterComboBox->SetItemIndex(c.Filter);
            EXPECT_EQ(Dlg(f)->FileNameEdit->Text(), c.After) << c.Before;
        }
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
}

TEST_F(SaveDialogTest, ADoubleClickedFileIsAskedAboutToo)
{
    H.File("old.mp4");
    Dialog->OverwritePromt = true;
    bool asked = false;
    TModalDriver driver({[&](TCustomForm* f) {
                             Select(Dlg(f), "old.mp4");
                             // A double click bypasses both the name box and the Save button, so
                             // it needs to reach the overwrite question on its own. The question
                             // is cancelled, and Execute has to report that no file was chosen.
                             Dlg(f)->FLVDBLClick(nullptr);
                         },
                         [&](TCustomForm* f) {
                             asked = Question() != nullptr;
                             if (asked)
                                 Question()->SetModalResult(mrCancel);
                             f->Close();
                         }});
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_TRUE(asked);
}

TEST_F(OpenDialogTest, TextsComeFromTheStringTableOrAreBuiltIn)
{
    TspSkinData* skin = LoadSkinNew();
    auto* strings = new TspResourceStrData(Owner);
    // Three keys are enough to tell the sources apart: with the table the other two texts are
    // empty, and without skin data all five are the built-in ones. The null round must not keep
    // any text of the first.
    strings->ResStrings()->SetText("FLV_LOOKIN=Buscar en:\nMSG_BTN_OPEN=&Abrir\nMSG_LV_DETAILS=Detalles\n");
    skin->SetResourceStrData(strings);
    for (TspSkinData* data : {skin, static_cast<TspSkinData*>(nullptr)}) {
        Dialog->SetCtrlSkinData(data);
        std::vector<std::string> texts;
        TModalDriver driver({[&](TCustomForm* f) {
            TspOpenDlgForm* d = Dlg(f);
            texts = {d->Drivelabel->Caption(), d->OpenButton->Caption(), d->ReportMenuItem->Caption(),
                     d->CancelButton->Caption(), d->UpToolButton->Hint()};
            f->Close();
        }});
        EXPECT_FALSE(Dialog->Execute());
        if (data)  // a key the table lacks reads empty
            EXPECT_EQ(texts, (std::vector<std::string>{"Buscar en:", "&Abrir", "Detalles", "", ""}));
        else
            EXPECT_EQ(texts, (std::vector<std::string>{"Look in: ", "&Open", "Details", "Cancel", "Up One Level"}));
    }
    skin->SetResourceStrData(nullptr);
}

TEST_F(OpenDialogTest, FileEditOpensOnItsTextAndTakesTheChoice)
{
    H.File("pic.png");
    auto* form = new TForm(Owner);
    auto* edit = new TspSkinFileEdit(form);
    edit->SetParent(form);
    edit->SetFilter("Image files|*.jpg;*.png;*.bmp");
    // The edit's dialog comes with the existence check off, so the edit can also take the name of
    // a file that is yet to be made.
    EXPECT_FALSE(edit->OpenDialog()->CheckFileExists);
    edit->DlgInitialDir = H.Home;
    std::string shownFilter;
    TModalDriver driver({[&](TCustomForm* f) {
        shownFilter = Dlg(f)->FilterComboBox->Items()->Get(0);
        Select(Dlg(f), "pic.png");
        ClickOn(Dlg(f)->OpenButton);
    }});
    // Shows the edit's dialog and returns once it is closed, so the driver above has to be in
    // place first. The chosen path is in the edit right afterwards.
    edit->ButtonClick(nullptr);
    EXPECT_EQ(shownFilter, "Image files");
    EXPECT_EQ(edit->Text(), H.Home + "/pic.png");
}

// Without the existence check (the file edit's dialog) a FIFO or device is
// still never handed back, by any road: Open or Enter with it selected, a
// double click on it, its name or path typed and Enter, and among several
// selected files (the regular one is taken). The dialog says what it is and
// stays; the edit keeps its text, and the pipe is never opened.
TEST_F(OpenDialogTest, TheFileEditNeverTakesANamedPipeOrADevice)
{
    H.File("pic.png");
    // Creates the pipe and notes whether anything opens it. That is checked once at the end, for
    // all the roads together.
    tarnello::test::FifoWatch pipe(H.Home + "/0pipe.png");  // sorts before pic.png
    // The name matches the picture filter, so the extension gives no hint. The dialog has to
    // follow the link to find the device, and the message calls it a link to one.
    fs::create_symlink("/dev/null", H.Home + "/device.png");  // a device named as a picture
    auto* form = new TForm(Owner);
    auto* edit = new TspSkinFileEdit(form);
    edit->SetParent(form);
    edit->SetFilter("Image files|*.jpg;*.png;*.bmp");
    edit->DlgInitialDir = H.Home;
    edit->OpenDialog()->MultiSelection = true;
    ASSERT_FALSE(edit->OpenDialog()->CheckFileExists);
    // One way a user can hand a non-file to the dialog: Take performs it on the open form, and
    // Said is the part of the message it has to bring.
    struct TRoad {
        const char* Name;
        std::function<void(TspOpenDlgForm*)> Take;
        const char* Said;  // in the message; "" when the road opens pic.png
    };
    const std::vector<TRoad> roads = {
        {"open-button", [](TspOpenDlgForm* d) { Select(d, "0pipe.png"); ClickOn(d->OpenButton); },
         "0pipe.png (Named pipe)"},
        {"double-click",
         [](TspOpenDlgForm* d) {
             Select(d, "0pipe.png");
             d->FLVDBLClick(nullptr);
         },
         "0pipe.png (Named pipe)"},
        {"enter-in-list",
         [](TspOpenDlgForm* d) {
             Select(d, "0pipe.png");
             char enter = '\r';
             // Enter pressed in the list goes through the list's own key handler, a different path
             // from Enter in the name box.
             d->FLVKeyPress(nullptr, enter);
         },
         "0pipe.png (Named pipe)"},
        {"name-typed", [](TspOpenDlgForm* d) { Type(d, "0pipe.png"); }, "0pipe.png (Named pipe)"},
        {"path-typed", [&](TspOpenDlgForm* d) { Type(d, pipe.path()); }, "0pipe.png (Named pipe)"},
        {"device-typed", [](TspOpenDlgForm* d) { Type(d, "device.png"); }, "device.png (Link to device)"},
        {"among-selected",
         [](TspOpenDlgForm* d) {
             Select(d, "0pipe.png");
             Select(d, "pic.png");
             ClickOn(d->OpenButton);
         },
         "0pipe.png (Named pipe)"},
    };
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        // Emptied before each road, so that a path left by an earlier one cannot pass for a result
        // of this one.
        edit->SetText("");
        std::string told;
        bool stayed = false;
        // The first step takes the road, the second answers the message, and the third is reached
        // just when the dialog is still open after that. So stayed tells a refusal from a dialog
        // that closed with a file.
        TModalDriver driver({[&](TCustomForm* f) { road.Take(Dlg(f)); },
                             [&](TCustomForm* f) {
                                 // The message above the dialog, if any; the dialog stays.
                                 told = QuestionText();
                                 if (TCustomForm* q = Question())
                                     q->SetModalResult(mrOk);
                                 else
                                     f->SetModalResult(mrCancel);
                             },
                             [&](TCustomForm* f) {
                                 stayed = true;
                                 f->SetModalResult(mrCancel);
                             }});
        edit->ButtonClick(nullptr);
        EXPECT_NE(told.find(road.Said), std::string::npos) << told;
        EXPECT_NE(edit->Text(), pipe.path());
        std::vector<std::string> files;
        for (int i = 0; i < edit->OpenDialog()->Files()->Count(); ++i)
            files.push_back(edit->OpenDialog()->Files()->Get(i));
        EXPECT_EQ(std::find(files.begin(), files.end(), pipe.path()), files.end());
        // This is the one road with a regular file in the selection: after the message the dialog
        // closes with pic.png. On the others it stays open until it is cancelled, and the edit
        // remains empty.
        if (std::string(road.Name) == "among-selected") {
            EXPECT_EQ(edit->Text(), H.Home + "/pic.png");
            EXPECT_EQ(files, (std::vector<std::string>{H.Home + "/pic.png"}));
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(edit->Text(), "");
        }
    }
    EXPECT_FALSE(pipe.opened());
}

TEST_F(OpenDialogTest, LookInBoxShowsTheChainDownToTheShownFolder)
{
    fs::create_directories(H.Home + "/a/b");
    Dialog->InitialDir = H.Home + "/a/b";
    // Caption and indent of every entry, copied while the dialog is shown because the box goes
    // away with its form.
    std::vector<std::pair<std::string, int>> entries;
    std::string selected, afterPick;
    TModalDriver driver({[&](TCustomForm* f) {
        TspSkinShellComboBox* box = Dlg(f)->ShellBox;
        for (const TspItemEx& e : box->ItemsEx())
            entries.emplace_back(e.Caption, e.Indent);
        selected = box->Path();
        // The list is dropped down for the picture and closed again before an entry is picked by
        // index.
        box->DropDown();
        Pump();
        Shot(box->FListBox, "open-dialog-look-in-list", 2);
        box->CloseUp(false);
        // Picking Home moves the list there.
        for (int i = 0; i < static_cast<int>(box->ItemsEx().size()); ++i)
            if (box->ItemsEx()[static_cast<size_t>(i)].Caption == "Home") {
                box->SetItemIndex(i);
                // The pick moves the dialog to another folder, so the walk over the box's entries
                // ends here instead of going on through a list that may have changed.
                break;
            }
        afterPick = Dlg(f)->FileListView->Path();
        f->Close();
    }});
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(selected, H.Home + "/a/b");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], (std::pair<std::string, int>{"Desktop", 0}));
    // Gives -1 for a caption that is not in the box. The assertion below checks for that before
    // the result is used as an index.
    auto at = [&](const std::string& Name) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == Name)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("Computer"), 0);
    EXPECT_EQ(entries[static_cast<size_t>(at("Computer"))].second, 1);
    EXPECT_EQ(entries[static_cast<size_t>(at("Computer")) + 1].second, 2);  // a volume
    // The chain ends in the shown folder, whatever the folders above the
    // test's home are named: "b" one step below "a", itself one below the
    // folder above it.
    int b = -1;
    // Searched from the end, since the shown folder comes last in its chain and a folder above the
    // test's home could happen to be called "b" too.
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0 && b < 0; --i)
        if (entries[static_cast<size_t>(i)].first == "b")
            b = i;
    // At least 2, because the two entries before it are read next.
    ASSERT_GE(b, 2);
    const auto& below = entries[static_cast<size_t>(b)];
    const auto& above = entries[static_cast<size_t>(b - 1)];
    const auto& home = entries[static_cast<size_t>(b - 2)];  // the folder holding "a"
    // Indents are compared with each other and not with fixed numbers, as the depth of the home
    // folder differs between machines: if "b" stands at 6, "a" has to be at 5 and the home at 4.
    EXPECT_EQ(above.first, "a");
    EXPECT_EQ(above.second, below.second - 1);
    EXPECT_EQ(home.second, above.second - 1);
    EXPECT_EQ(afterPick, H.Home);
}

// The dialog on the X display (skipped without one).
class OpenDialogX11Test : public OpenDialogTest {
protected:
    void SetUp() override
    {
        OpenDialogTest::SetUp();
        // Skipping here returns from SetUp and the test body is not run, but TearDown still is.
        // That is why it asks Ok again before releasing the display.
        if (!X11.Ok())
            GTEST_SKIP() << "no X display";
        X11.Select();
    }
    void TearDown() override
    {
        // Released before the base is torn down, the reverse of the order in SetUp.
        if (X11.Ok())
            X11.Release();
        OpenDialogTest::TearDown();
    }
    tarnello::test::X11TestSession X11;
};

// The message naming the selected items left out, as the X screen shows it,
// in English and in Spanish.
TEST_F(OpenDialogX11Test, TheLeftOutMessageOnTheXScreen)
{
    for (const char* n : {"holiday.mp4", "notes.mp4"})
        H.File(n);
    ASSERT_EQ(::mkfifo((H.Home + "/0pipe.mp4").c_str(), 0600), 0);
    TspResourceStrData spanish(nullptr);
    liststest::LoadSpanishStrings(spanish);
    TspSkinData* skin = LoadSkinNew();
    Dialog->SetSkinData(skin);
    Dialog->SetCtrlSkinData(skin);
    Dialog->MultiSelection = true;
    // A fixed size, so that the pictures of both languages show the same layout.
    Dialog->DialogWidth = 520;
    Dialog->DialogHeight = 300;
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        skin->SetResourceStrData(std::string(language) == "es" ? &spanish : nullptr);
        std::string told;
        TModalDriver driver({[&](TCustomForm* f) {
                                 // Gives the window time to appear on the real display before
                                 // anything is selected, and again afterwards so that the picture
                                 // shows the selection.
                                 X11.Settle(100);
                                 for (const char* n : {"0pipe.mp4", "holiday.mp4", "notes.mp4"})
                                     Select(Dlg(f), n);
                                 X11.Settle(100);
                                 EXPECT_TRUE(X11.SaveWindow(f, std::string("x11-open-dialog-selected-") + language +
                                                                   ".png"));
                                 // The button's handler is called directly, so this test does not
                                 // depend on pointer input reaching the X window.
                                 Dlg(f)->OpenButtonClick(nullptr);
                             },
                             [&](TCustomForm*) {
                                 TCustomForm* q = Question();
                                 ASSERT_NE(q, nullptr);
                                 told = QuestionText();
                                 X11.Settle(200);
                                 EXPECT_TRUE(X11.SaveWindow(q, std::string("x11-open-dialog-left-out-") + language +
                                                                   ".png"));
                                 q->SetModalResult(mrOk);
                             }});
        EXPECT_TRUE(Dialog->Execute());
        EXPECT_NE(told.find("0pipe.mp4"), std::string::npos) << told;
        // The FIFO sorts first but is left out, so the first of the remaining files is the result.
        EXPECT_EQ(Dialog->FileName(), H.Home + "/holiday.mp4");
    }
    skin->SetResourceStrData(nullptr);
}

// The same selections on the X display, each shot as the screen shows it
// before Open.
TEST_F(OpenDialogX11Test, TheFilesSelectedAfterAFolderAreTheOnesOpenedOnTheXScreen)
{
    TspSkinData* skin = LoadSkinNew();
    Dialog->SetSkinData(skin);
    Dialog->SetCtrlSkinData(skin);
    Dialog->DialogWidth = 520;
    Dialog->DialogHeight = 300;
    // The shared steps call this for each selection just before Open. What goes into the file
    // name, so the three pictures do not overwrite each other.
    OpenTheFilesSelectedAfterAFolder([this](TCustomForm* f, const char* What) {
        X11.Settle(100);
        EXPECT_TRUE(X11.SaveWindow(f, std::string("x11-open-dialog-after-folder-") + What + ".png"));
    });
}

TEST_F(OpenDialogTest, ScreenshotsWithSkinAndWithout)
{
    // A few megabytes, so that the size column of the details view has more to show than the tiny
    // text file.
    H.File("holiday.mp4", 5000000);
    H.File("notes.txt");
    TspSkinData* skin = LoadSkinNew();
    // The name is a pattern whose %s is filled with the skin's part, so three variants in two
    // looks give six different pictures.
    struct Variant {
        const char* name;
        TViewStyle style;
        bool save;
    };
    const Variant variants[] = {
        {"open-dialog-%s-list", vsList, false},
        {"open-dialog-%s-details", vsReport, false},
        {"save-dialog-%s", vsReport, true},
    };
    for (bool skinned : {true, false})
        for (const Variant& v : variants) {
            Dialog->SetSkinData(skinned ? skin : nullptr);
            Dialog->SetCtrlSkinData(skinned ? skin : nullptr);
            // Style and size are set on every pass because a showing writes its own values back
            // into the dialog, and the next picture would inherit them.
            Dialog->ListViewStyle = v.style;
            Dialog->DialogWidth = 520;
            Dialog->DialogHeight = 320;
            Dialog->SaveMode = v.save;
            TModalDriver driver({[&](TCustomForm* f) {
                if (v.save)
                    Dlg(f)->FileNameEdit->SetText("holiday-copy.mp4");
                // Lets the form paint before the picture is taken; without it the shot could show
                // an unfinished window.
                Pump();
                Shot(f, Format(v.name, {std::string(skinned ? "skin-new" : "no-skin")}));
                f->Close();
            }});
            EXPECT_FALSE(Dialog->Execute());
        }
}

}  // namespace
