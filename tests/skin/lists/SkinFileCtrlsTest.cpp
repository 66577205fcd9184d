// The volume box, folder list, file list and filter box: path routines,
// listings of a temporary tree under a fixture mount table, filters, links,
// and the process's current directory never moving.
#include "ListsTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/shell/Volumes.h"
#include "skin/lists/SkinFileCtrls.h"
#include "support/TestSupport.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the one-byte file is
// complete when the function returns.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Gives each test its own folder tree and a mount table in which Root/vol is a volume of its own.
// The tests can thus check volume borders and case rules without depending on the machine's real
// mounts.
class FileCtrlsTest : public liststest::ListsTest {
protected:
    void SetUp() override
    {
        liststest::ListsTest::SetUp();
        // Remembered before any control exists, for the comparison in TearDown.
        FCwd = GetCurrentDir();
        SetFormPictureFolder(fs::path(SkinNewIniPath()).parent_path().parent_path().string() + "/pictures");
        Root = FTmp.path();
        fs::create_directories(Root + "/vol/Movies/Deep/Deeper");
        fs::create_directories(Root + "/vol/music");
        // Names with a leading dot, this folder and the file .profile below, count as hidden; the
        // lists leave them out unless asked.
        fs::create_directories(Root + "/vol/.hidden");
        Touch(Root + "/vol/a.mp4");
        Touch(Root + "/vol/B.MP4");
        Touch(Root + "/vol/c.avi");
        Touch(Root + "/vol/readme");
        Touch(Root + "/vol/.profile");
        // The byte FF never occurs in valid UTF-8. The lists have to carry such a name unchanged,
        // or the file could not be found again.
        Touch(Root + "/vol/x\xff" "y.mp4");
        // Opening a FIFO for reading waits until someone writes to it, so a list that opened its
        // entries would hang here.
        mkfifo((Root + "/vol/pipe").c_str(), 0600);
        // Seven mounts of which the volume box should show five; proc and tmpfs are there to be
        // left out. The line for Root/vol is vfat, a file system that ignores case, unlike the
        // root's ext4.
        std::ofstream(FTmp.file("mounts")) << "/dev/sda1 / ext4 rw 0 0\n"
                                           << "proc /proc proc rw 0 0\n"
                                           << "tmpfs /run tmpfs rw 0 0\n"
                                           << "/dev/sdb1 " << Root << "/vol vfat rw 0 0\n"
                                           << "/dev/sdc1 /media/user/STICK vfat rw 0 0\n"
                                           << "/dev/sr0 /mnt/cd iso9660 ro 0 0\n"
                                           << "server:/share /net/share nfs4 rw 0 0\n";
        SetMountTableFile(FTmp.file("mounts"));
    }
    // Runs after every test, so the rule that the controls never change the process's current
    // directory is checked against everything the tests do. The two settings are process-wide and
    // are reset for the next test.
    void TearDown() override
    {
        EXPECT_EQ(GetCurrentDir(), FCwd) << "the current directory moved";
        liststest::ListsTest::TearDown();
        SetMountTableFile("");
        SetFormPictureFolder("");
    }
    // Copies the items into a vector, so that a whole list can be compared at once and a failure
    // prints all of it.
    std::vector<std::string> ItemsOf(TStrings* s)
    {
        std::vector<std::string> v;
        for (int i = 0; i < s->Count(); ++i)
            v.push_back(s->Get(i));
        return v;
    }
    // As a member it is destroyed only after TearDown, so the tree is still there while the
    // controls are being taken down.
    tarnello::test::TempDir FTmp;
    std::string Root, FCwd;
};

// The path helpers on their own, without a control. Except for the masks, they work on text alone:
// "..", for instance, is resolved without looking at the disk.
TEST(FilePathRoutines, JoinCountNormalizeMatch)
{
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    // The root already ends in a slash, and a second one must not be added.
    EXPECT_EQ(JoinPath("/", "b"), "/b");
    // It is the forward slashes that are counted. For a full path the count is also the index of
    // its last folder in the folder list, which a later test relies on.
    EXPECT_EQ(CountBackslashes("/a/b/c"), 3);
    // The double slash shrinks to one, "." is dropped, ".." takes "c" away with it, and the slash
    // at the end goes. At the root there is nothing left to take away, so ".." stays there.
    EXPECT_EQ(NormalizePath("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(NormalizePath("/.."), "/");
    // A mask ignores case and has to cover the whole name: "x.mp4.bak" fails against "*.mp4". "?"
    // stands for exactly one character, and "*.*" also accepts a name without a dot.
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"clip.MP4", "*.mp4", true},  {"clip.mp4", "*.avi", false}, {"README", "*.*", true},
        {"README", "*", true},        {"a.b", "?.b", true},         {"ab.b", "?.b", false},
        {"name.txt", "na*.t?t", true}, {"", "*.mp4", false},
        {"x.mp4.bak", "*.mp4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
    // An undecodable byte is shown as U+FFFD (EF BF BD), one for each bad byte, so C0 AF becomes
    // two. The literals are split before "b" because it is a hex digit and would be read as part
    // of the escape.
    EXPECT_EQ(DisplayText("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(DisplayText("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(DisplayText("\xc0\xaf"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The limits are measured with the same canvas that the routine uses, so each shortening step is
// reached exactly, whatever the font.
TEST_F(FileCtrlsTest, ShortenPathDropsFoldersToTheBareName)
{
    // The bitmap is never looked at; it only provides a canvas to measure on.
    TBitmap b;
    b.SetSize(1, 1);
    TCanvas* c = b.Canvas();
    const std::string path = "/usr/share/doc/file.txt";
    EXPECT_EQ(ShortenPathToWidth(path, c, 10000), path);
    const int whole = c->TextWidth(path);
    // One pixel too few forces the first step, which gives up "usr". Less room then drops "share",
    // next "doc" together with the leading slash, and in the end the dots.
    EXPECT_EQ(ShortenPathToWidth(path, c, whole - 1), "/.../share/doc/file.txt");
    EXPECT_EQ(ShortenPathToWidth(path, c, c->TextWidth("/.../doc/file.txt")), "/.../doc/file.txt");
    EXPECT_EQ(ShortenPathToWidth(path, c, c->TextWidth(".../file.txt")), ".../file.txt");
    // The bare name is the shortest result, even where it is wider than the limit.
    EXPECT_EQ(ShortenPathToWidth(path, c, 1), "file.txt");
    EXPECT_EQ(ShortenPathToWidth("file.txt", c, 1), "file.txt");
    // A single folder name of 3990 letters: there is nothing between the whole path and the dots,
    // and the name must survive as before.
    const std::string longPath = "/" + std::string(3990, 'd') + "/f";
    EXPECT_EQ(ShortenPathToWidth(longPath, c, 50), "/.../f");
    EXPECT_EQ(ShortenPathToWidth(longPath, c, 1), "f");
}

// Checks the text, the picture and the selection of each volume. The order of the items is that of
// the mount table.
TEST_F(FileCtrlsTest, VolumeBoxListsMountsWithKindsAndCase)
{
    auto* d = Make<TspSkinDriveComboBox>(10, 10, 200, 20);
    HeadlessProcessMessages();
    const auto items = ItemsOf(d->Items());
    // proc and tmpfs are missing. The indexes below are safe to use only once the size is known,
    // hence the assertion.
    ASSERT_EQ(items.size(), 5u);
    // The empty brackets stand for a volume without a label. The stick is shown by its mount point
    // alone, and a network volume with its server and share.
    EXPECT_EQ(items[0], "/ []");
    EXPECT_EQ(items[1], Root + "/vol []");
    EXPECT_EQ(items[2], "/media/user/STICK");
    EXPECT_EQ(items[3], "/mnt/cd []");
    EXPECT_EQ(items[4], "/net/share server:/share");
    // Each item refers to one of the box's own pictures through Objects. The pointers are
    // compared, not the images, so items of a kind share one picture.
    EXPECT_EQ(d->Items()->Objects(0), static_cast<TObject*>(d->FixedBMP.get()));
    EXPECT_EQ(d->Items()->Objects(2), static_cast<TObject*>(d->FloppyBMP.get()));
    EXPECT_EQ(d->Items()->Objects(3), static_cast<TObject*>(d->CDROMBMP.get()));
    EXPECT_EQ(d->Items()->Objects(4), static_cast<TObject*>(d->NetworkBMP.get()));
    EXPECT_EQ(d->FixedBMP->Width(), 16);
    EXPECT_EQ(DriveDisplayName("/net/share"), "server:/share");
    // A path that is not in the table gives the same empty label and no error.
    EXPECT_EQ(VolumeLabelText("/nowhere"), "[]");
    d->SetDrive("/mnt/cd");
    EXPECT_EQ(d->ItemIndex(), 3);
    EXPECT_EQ(d->Drive(), "/mnt/cd");
    // Mount points are case-sensitive names, so their letters stay as they are, and the selection
    // has to survive the change of setting.
    d->SetTextCase(tcUpperCase);
    EXPECT_EQ(d->Items()->Get(4), "/net/share server:/share");
    EXPECT_EQ(d->ItemIndex(), 3);
    // With no drive set, nothing may remain selected from before.
    d->SetDrive("");
    EXPECT_EQ(d->ItemIndex(), -1);
}

// The list shows the way down from "/" to the open folder, one item per level, followed by that
// folder's subfolders. Index and depth are therefore the same number up to the open folder.
TEST_F(FileCtrlsTest, FolderListOfRootAndDeepFolder)
{
    auto* l = Make<TspSkinDirectoryListBox>(10, 10, 200, 200);
    HeadlessProcessMessages();
    l->SetDirectory("/");
    EXPECT_EQ(l->Items()->Get(0), "/");
    EXPECT_EQ(l->ItemIndex(), 0);
    EXPECT_GT(l->Items()->Count(), 1);
    // This one reads the machine's real root folder, where /tmp is expected.
    EXPECT_NE(l->Items()->IndexOf("tmp"), -1);

    l->SetDirectory(Root + "/vol/Movies/Deep");
    // If Root were /tmp/x, the path would have 5 slashes: "/" at 0, tmp, x, vol, Movies, then Deep
    // at 5 and Deeper at 6, so 7 items in all, which is depth + 2.
    const int depth = CountBackslashes(Root + "/vol/Movies/Deep");
    // "/", every folder of the path, then the one subfolder.
    ASSERT_EQ(l->Items()->Count(), depth + 2) << testing::PrintToString(ItemsOf(l->Items()));
    EXPECT_EQ(l->ItemIndex(), depth);
    EXPECT_EQ(l->Items()->Get(depth), "Deep");
    EXPECT_EQ(l->Items()->Get(depth + 1), "Deeper");
    EXPECT_EQ(l->GetItemPath(0), "/");
    // A parent's path ends at its own level, while the item behind the open folder is joined to
    // that folder's path.
    EXPECT_EQ(l->GetItemPath(depth - 1), Root + "/vol/Movies");
    EXPECT_EQ(l->GetItemPath(depth), Root + "/vol/Movies/Deep");
    EXPECT_EQ(l->GetItemPath(depth + 1), Root + "/vol/Movies/Deep/Deeper");
    // Both "/" and Root/vol contain the folder; the closer mount point is the one that counts.
    EXPECT_EQ(l->Drive(), Root + "/vol");
    EXPECT_FALSE(l->CaseSensitive());  // vfat

    // Relative text resolves against the list's own folder.
    l->SetDirectory("Deeper");
    EXPECT_EQ(l->Directory(), Root + "/vol/Movies/Deep/Deeper");
    // Two levels up from Deeper, which leads past Deep to Movies.
    l->SetDirectory("../..");
    EXPECT_EQ(l->Directory(), Root + "/vol/Movies");
    // Selecting an item does not open it yet; OpenCurrent does that with the selected index.
    l->SetItemIndex(l->Items()->IndexOf("Deep"));
    l->OpenCurrent();
    EXPECT_EQ(l->Directory(), Root + "/vol/Movies/Deep");

    // A folder that cannot be opened: an error, the old folder kept.
    EXPECT_THROW(l->SetDirectory(Root + "/missing"), EInOutError);
    // The path runs through a regular file, which can have no folder inside. Neither failure may
    // have changed the open folder.
    EXPECT_THROW(l->SetDirectory(Root + "/vol/a.mp4/x"), EInOutError);
    EXPECT_EQ(l->Directory(), Root + "/vol/Movies/Deep");
    // A 4,000-byte path that does not exist.
    EXPECT_THROW(l->SetDirectory("/" + std::string(4000, 'q')), EInOutError);
}

// A folder list that notes the pointer whenever it measures its items: it
// measures every item it has just read for its scroll bar.
class TWatchedFolderList : public TspSkinDirectoryListBox {
public:
    using TspSkinDirectoryListBox::TspSkinDirectoryListBox;
    // Notes the pointer before it may throw, so a failing read leaves an entry as well and the
    // test can tell what was shown at that moment.
    int GetItemTextWidth(int Index, TCanvas* Canvas) override
    {
        Seen.push_back(Screen->Cursor());
        if (Raise)
            throw Exception("cannot measure");
        return TspSkinDirectoryListBox::GetItemTextWidth(Index, Canvas);
    }
    std::vector<TCursor> Seen;
    // Makes the next measuring fail, which stands for an error in the middle of filling the list.
    bool Raise = false;
};

// The hourglass shows while the folder list reads a folder (opening one,
// reading it again, the user choosing one, a folder gone meanwhile) and the
// pointer before it comes back afterwards, also when the reading fails; a
// folder that cannot be entered leaves the pointer as it was.
TEST_F(FileCtrlsTest, TheFolderListShowsTheHourglassWhileReadingAFolder)
{
    auto* l = new TWatchedFolderList(Form);
    l->SetParent(Form);
    l->SetBounds(10, 10, 200, 200);
    // The widths are needed only for a horizontal scroll bar. Without this the override would not
    // be called and Seen would stay empty.
    l->SetHorizontalExtent(true);
    HeadlessProcessMessages();
    fs::create_directories(Root + "/vol/gone/inside");
    // Reads says whether the action must get as far as measuring items. Only the last case must
    // not, because it fails before anything is read.
    struct TCase {
        const char* What;
        bool Reads;
        std::function<void()> Act;
    };
    const std::vector<TCase> cases = {
        {"opens a folder", true, [&] { l->SetDirectory(Root + "/vol/Movies"); }},
        {"reads it again", true, [&] { l->UpdateList(); }},
        {"the user opens a sub-folder", true,
         [&] {
             l->SetItemIndex(l->Items()->IndexOf("Deep"));
             l->OpenCurrent();
             EXPECT_EQ(l->Directory(), Root + "/vol/Movies/Deep");
         }},
        {"the folder is gone when read again", true,
         [&] {
             l->SetDirectory(Root + "/vol/gone");
             // Opening the folder has already measured its items. Clearing here leaves only what
             // the second reading does, after the folder has been removed.
             l->Seen.clear();
             fs::remove_all(Root + "/vol/gone");
             l->UpdateList();
             // The old subfolder must not remain in the list from the earlier reading.
             EXPECT_EQ(l->Items()->IndexOf("inside"), -1);
         }},
        {"the reading fails", true,
         [&] {
             l->Raise = true;
             EXPECT_THROW(l->SetDirectory(Root + "/vol/music"), Exception);
             // Switched off again at once, so that the following case measures normally.
             l->Raise = false;
         }},
        {"a folder that cannot be entered", false,
         [&] { EXPECT_THROW(l->SetDirectory(Root + "/vol/missing"), EInOutError); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        l->Seen.clear();
        // A pointer other than the default, so that setting the default afterwards is not mistaken
        // for bringing the earlier one back.
        Screen->SetCursor(crHandPoint);
        c.Act();
        // The loop below passes for an empty list as well, so the cases that read must first prove
        // that something was noted.
        if (c.Reads)
            ASSERT_FALSE(l->Seen.empty());
        for (TCursor seen : l->Seen)
            EXPECT_EQ(seen, crHourGlass);
        EXPECT_EQ(Screen->Cursor(), crHandPoint);
    }
    // The pointer belongs to the Screen object and would stay a hand for later tests.
    Screen->SetCursor(crDefault);
}

// The link leads back into its own folder, so a list that looked into subfolders ahead of time
// would never finish. It is one level at a time: the link appears as an ordinary item and is
// followed only on request.
TEST_F(FileCtrlsTest, SymlinkLoopIsListedButEnteredOnlyWhenChosen)
{
    fs::create_directory_symlink(Root + "/vol/music", Root + "/vol/music/loop");
    auto* l = Make<TspSkinDirectoryListBox>(10, 10, 200, 200);
    l->SetDirectory(Root + "/vol/music");
    EXPECT_NE(l->Items()->IndexOf("loop"), -1);
    l->SetDirectory("loop");
    // The path keeps the link's name and is not replaced by the folder it points to.
    EXPECT_EQ(l->Directory(), Root + "/vol/music/loop");
}

// One list goes through masks, file types and the several meanings of a path handed to it. The
// steps share the list's state, so their order matters.
TEST_F(FileCtrlsTest, FileListMasksAndKinds)
{
    auto* f = Make<TspSkinFileListBox>(10, 10, 200, 200);
    HeadlessProcessMessages();
    // A path that names a folder opens it and selects no file.
    f->ApplyFilePath(Root + "/vol");
    EXPECT_EQ(f->Directory(), Root + "/vol");
    // Regular visible files only by default; the FIFO is never opened.
    EXPECT_EQ(ItemsOf(f->Items()),
              (std::vector<std::string>{"a.mp4", "B.MP4", "c.avi", "readme", "x\xff" "y.mp4"}));
    // Several masks are separated by semicolons. B.MP4 matches in spite of its capitals, and
    // readme falls out.
    f->SetMask("*.mp4;*.avi");
    EXPECT_EQ(ItemsOf(f->Items()), (std::vector<std::string>{"a.mp4", "B.MP4", "c.avi", "x\xff" "y.mp4"}));
    f->SetMask("*.mp4;*.MP4");  // one entry per name
    // a.mp4, B.MP4 and the name with the bad byte. Each fits both masks, as case is ignored, but
    // must be listed only once.
    EXPECT_EQ(f->Items()->Count(), 3);
    f->SetMask("*.*");
    // Folders are put in brackets so that they cannot be taken for files, and "." and ".." belong
    // to them. The hidden folder stays out because the hidden type is not asked for.
    f->SetFileType(TspFileType{spftDirectory});
    EXPECT_EQ(ItemsOf(f->Items()), (std::vector<std::string>{"[..]", "[.]", "[Movies]", "[music]"}));
    // The system type brings in the FIFO and the hidden type .profile. The hidden folder is still
    // missing, since being hidden does not make up for the absent directory type.
    f->SetFileType(TspFileType{spftNormal, spftHidden, spftSystem});
    const auto all = ItemsOf(f->Items());
    EXPECT_NE(std::find(all.begin(), all.end(), ".profile"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "pipe"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "[.hidden]"), all.end());
    // Without the normal type the visible files disappear, so the hidden type stands alone and
    // does not just add to them.
    f->SetFileType(TspFileType{spftHidden});
    EXPECT_EQ(ItemsOf(f->Items()), (std::vector<std::string>{".profile"}));
    // The next steps look for regular files again.
    f->SetFileType(TspFileType{spftNormal});

    // A name with invalid UTF-8 is found by its bytes.
    f->ApplyFilePath("x\xff" "y.mp4");
    EXPECT_EQ(f->FileName(), Root + "/vol/x\xff" "y.mp4");
    // A name with "?" becomes the mask.
    f->ApplyFilePath("?.mp4");
    EXPECT_EQ(f->Mask(), "?.mp4");
    // The name with the bad byte has three bytes before its dot and so does not fit a single "?".
    EXPECT_EQ(ItemsOf(f->Items()), (std::vector<std::string>{"a.mp4", "B.MP4"}));
    // An existing file the mask hides: the mask becomes its name.
    f->ApplyFilePath("readme");
    EXPECT_EQ(f->Mask(), "readme");
    EXPECT_EQ(f->FileName(), Root + "/vol/readme");
    // A folder name enters it.
    f->ApplyFilePath("[Movies]");
    // The brackets of a listed folder are taken off before it is opened, so an item's text can be
    // passed in as it stands.
    EXPECT_EQ(f->Directory(), Root + "/vol/Movies");
    EXPECT_THROW(f->ApplyFilePath(Root + "/none/x.mp4"), EInOutError);
    // The error comes before anything changes: the list is still in the folder it had.
    EXPECT_EQ(f->Directory(), Root + "/vol/Movies");
}

// Painting the lists reads no folder: the chosen file stays chosen and no
// change is told.
TEST_F(FileCtrlsTest, RepaintKeepsTheChoiceAndTellsNoChange)
{
    auto* l = Make<TspSkinDirectoryListBox>(10, 10, 200, 200);
    auto* f = Make<TspSkinFileListBox>(220, 10, 150, 200);
    HeadlessProcessMessages();
    // Linked before the folder is opened, so that the file list goes there too.
    l->SetFileList(f);
    l->SetDirectory(Root + "/vol");
    f->SetItemIndex(f->Items()->IndexOf("c.avi"));
    // Setting the index only selects; this call does what a user's click would do and makes the
    // item the chosen file.
    f->ListBoxClick();
    ASSERT_EQ(f->FileName(), Root + "/vol/c.avi");
    // The counters are attached after the preparations, whose own changes would otherwise be
    // counted.
    liststest::TCounter folderChanges, fileChanges;
    l->OnChange = folderChanges.Event();
    f->OnChange = fileChanges.Event();
    for (TWinControl* c : {static_cast<TWinControl*>(l), static_cast<TWinControl*>(f)}) {
        c->Repaint();
        c->Update();
    }
    Repaint();
    EXPECT_EQ(f->FileName(), Root + "/vol/c.avi");
    EXPECT_EQ(folderChanges.N, 0);
    EXPECT_EQ(fileChanges.N, 0);
    // Reading the folder again is asked for by name.
    f->UpdateList();
    // An update tells of a change even though the folder's contents are the same, which is why
    // painting must not trigger one.
    EXPECT_EQ(fileChanges.N, 1);
    l->UpdateList();
    EXPECT_EQ(folderChanges.N, 1);
}

// A filter is a row of description and mask pairs separated by bars. The cases try incomplete
// rows, and the rest covers the fallback selection, the comparison with the old filter and a long
// row.
TEST_F(FileCtrlsTest, FilterCases)
{
    // Only complete pairs count: "A|*.a|B" drops B, and a text without a bar has no pair at all,
    // which leaves the mask "*.*". "A|" is complete, with an empty mask.
    struct Case {
        std::string filter;
        std::vector<std::string> items, masks;
        std::string mask;
    } cases[] = {
        {"", {}, {}, "*.*"},
        {"|", {""}, {""}, ""},
        {"A|", {"A"}, {""}, ""},
        {"A|*.a|B", {"A"}, {"*.a"}, "*.a"},
        {"Video|*.mp4;*.avi|All|*.*", {"Video", "All"}, {"*.mp4;*.avi", "*.*"}, "*.mp4;*.avi"},
        {"Just a description", {}, {}, "*.*"},
    };
    auto* c = Make<TspSkinFilterComboBox>(10, 10, 200, 20);
    HeadlessProcessMessages();
    EXPECT_EQ(c->Mask(), "*.*");
    for (const Case& k : cases) {
        // An unchanged filter is ignored, so another one goes in first to make sure that the
        // case's text is really parsed.
        c->SetFilter("x");
        c->SetFilter(k.filter);
        EXPECT_EQ(ItemsOf(c->Items()), k.items) << k.filter;
        EXPECT_EQ(ItemsOf(c->MaskList()), k.masks) << k.filter;
        EXPECT_EQ(c->Mask(), k.mask) << k.filter;
    }
    c->SetFilter("One|*.1|Two|*.2");
    c->SetItemIndex(-1);
    EXPECT_EQ(c->Mask(), "*.2");  // nothing selected: the last item
    // Asking for the mask has also selected the item it came from, so a reader of Mask can see the
    // selection move.
    EXPECT_EQ(c->ItemIndex(), 1);
    int changes = 0;
    // The counter holds a pointer to the local variable, and both outlive the single call they are
    // there for.
    struct TCount {
        int* n;
        void Hit(TObject*) { ++*n; }
    } counter{&changes};
    c->OnChange = MakeEvent(&counter, &TCount::Hit);
    c->SetFilter("ONE|*.1|TWO|*.2");  // same text in other letters: nothing
    EXPECT_EQ(c->Filter(), "One|*.1|Two|*.2");
    // Each pair ends with a bar, the last one too. That closing bar must not open a pair of its
    // own: 1000 items, not 1001, with the first mask in force.
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "D" + std::to_string(i) + "|*." + std::to_string(i) + "|";
    c->SetFilter(many);
    EXPECT_EQ(c->Items()->Count(), 1000);
    EXPECT_EQ(c->Mask(), "*.0");
}

// A whole set of linked controls: a change made at one of them has to reach the others, in
// whichever direction the link runs.
TEST_F(FileCtrlsTest, LinkedControlsFollowEachOther)
{
    auto* d = Make<TspSkinDriveComboBox>(10, 10, 200, 20);
    auto* l = Make<TspSkinDirectoryListBox>(10, 40, 200, 120);
    auto* f = Make<TspSkinFileListBox>(220, 40, 150, 120);
    auto* c = Make<TspSkinFilterComboBox>(220, 170, 150, 20);
    auto* label = Make<TspSkinStdLabel>(10, 170, 90, 16);
    // With automatic sizing the label would grow with the path. At a fixed 90 pixels the path has
    // to be shortened to fit.
    label->SetAutoSize(false);
    auto* edit = Make<TEdit>(10, 200, 150, 20);
    HeadlessProcessMessages();
    // The chain runs from the volume box to the folder list and on to the file list; the filter
    // box and the text field are attached to the file list.
    d->SetDirList(l);
    l->SetFileList(f);
    l->SetDirLabel(label);
    c->SetFileList(f);
    f->SetFileEdit(edit);
    // The only direct change here. The checks below find its effect at the volume box, the file
    // list, the label and the text field.
    l->SetDirectory(Root + "/vol");
    EXPECT_EQ(d->Drive(), Root + "/vol");
    EXPECT_EQ(d->Items()->Get(d->ItemIndex()), Root + "/vol []");
    EXPECT_EQ(f->Directory(), Root + "/vol");
    EXPECT_NE(f->Items()->IndexOf("a.mp4"), -1);
    TBitmap measure;
    measure.SetSize(1, 1);
    // Measures with the label's font on a canvas of its own, as another font would give widths
    // that say nothing about the label.
    measure.Canvas()->Font()->Assign(label->Font());
    EXPECT_LE(measure.Canvas()->TextWidth(label->Caption()), 90);
    EXPECT_NE(label->Caption().find("vol"), std::string::npos);
    // While no file is chosen the text field shows the mask; further down, a chosen file takes its
    // place.
    EXPECT_EQ(edit->Text(), "*.*");
    c->SetFilter("AVI|*.avi|All|*.*");
    EXPECT_EQ(f->Mask(), "*.avi");
    EXPECT_EQ(ItemsOf(f->Items()), (std::vector<std::string>{"c.avi"}));
    // The filter has left a single item, so index 0 is c.avi.
    f->SetItemIndex(0);
    f->ListBoxClick();
    EXPECT_EQ(edit->Text(), "c.avi");
    // A file path through the file list moves the folder list too.
    f->ApplyFilePath(Root + "/vol/Movies");
    EXPECT_EQ(l->Directory(), Root + "/vol/Movies");
    // Choosing the root volume in the box takes the lists to "/".
    d->SetItemIndex(0);
    EXPECT_EQ(l->Directory(), "/");
    EXPECT_EQ(f->Directory(), "/");
    // Freed partners leave no dangling links.
    delete label;
    // The folder list has lost both its label and its file list now, and opening a folder would
    // use either link if it still pointed there.
    delete f;
    l->SetDirectory(Root + "/vol");
    delete l;
    // The same from the other side: the box chooses a volume after its folder list has been
    // deleted.
    d->SetItemIndex(1);
    EXPECT_EQ(d->DirList(), nullptr);
}

// The two-way links (drive box and folder list, folder list and file list,
// filter box and file list) survive a partner's leaving the owner both
// share, taken out or moved into another owner: still linked, and when the
// one that stayed is freed later the one that moved is told, so its next
// change and its own end touch nothing freed (the sanitizers watch).
TEST_F(FileCtrlsTest, LinkedControlsStayLinkedWhenOneChangesOwner)
{
    enum class TPair { DriveFolder, FolderFile, FilterFile };
    const char* const names[] = {"drive box and folder list", "folder list and file list",
                                 "filter box and file list"};
    // Three kinds of links, two ways of leaving the owner and two sides that may leave: 12 rounds,
    // each with new controls.
    for (const TPair pair : {TPair::DriveFolder, TPair::FolderFile, TPair::FilterFile})
        for (const bool insert : {false, true})
            for (const bool firstMoves : {true, false}) {
                SCOPED_TRACE(std::string(names[int(pair)]) + ", the " + (firstMoves ? "first" : "second") +
                             (insert ? " moved into another owner" : " taken out"));
                // Declared before the controls of the round, so it is still there when one of them
                // moves in; that control is freed by hand before this owner goes.
                auto elsewhere = std::make_unique<TComponent>(nullptr);
                TspSkinDriveComboBox* d = nullptr;
                TspSkinDirectoryListBox* l = nullptr;
                TspSkinFileListBox* f = nullptr;
                TspSkinFilterComboBox* c = nullptr;
                TWinControl* first = nullptr;
                TWinControl* second = nullptr;
                // Only the link from the first control to the second can be asked for directly.
                // The pointers are captured by reference, since they are filled in later.
                auto linked = [&] {
                    if (pair == TPair::DriveFolder)
                        return d->DirList() == l;
                    return pair == TPair::FolderFile ? l->FileList() == f : c->FileList() == f;
                };
                if (pair == TPair::DriveFolder) {
                    first = d = Make<TspSkinDriveComboBox>(10, 10, 200, 20);
                    second = l = Make<TspSkinDirectoryListBox>(10, 40, 200, 120);
                    d->SetDirList(l);
                } else if (pair == TPair::FolderFile) {
                    first = l = Make<TspSkinDirectoryListBox>(10, 40, 200, 120);
                    second = f = Make<TspSkinFileListBox>(220, 40, 150, 120);
                    l->SetFileList(f);
                } else {
                    first = c = Make<TspSkinFilterComboBox>(220, 170, 150, 20);
                    second = f = Make<TspSkinFileListBox>(220, 40, 150, 120);
                    c->SetFileList(f);
                }
                HeadlessProcessMessages();
                // The mover leaves the shared owner, and the stayer is later freed first, so the
                // message about its end has to reach a control that no longer has the same owner.
                TWinControl* mover = firstMoves ? first : second;
                TWinControl* stayer = firstMoves ? second : first;
                // An owner decides who frees a component, not where it is shown, so in both cases
                // the control remains on the form and goes on working.
                if (insert)
                    elsewhere->InsertComponent(mover);
                else
                    Owner->RemoveComponent(mover);
                EXPECT_TRUE(linked());
                // The pointers of controls that a round does not use are null, so each block runs
                // just for its own kind of pair.
                if (l && f) {
                    l->SetDirectory(Root + "/vol/Movies");
                    EXPECT_EQ(f->Directory(), Root + "/vol/Movies");
                }
                if (d && l) {
                    l->SetDirectory(Root + "/vol/Movies");
                    EXPECT_EQ(d->Drive(), Root + "/vol");
                }
                if (c && f) {
                    c->SetFilter("AVI|*.avi|All|*.*");
                    EXPECT_EQ(f->Mask(), "*.avi");
                }
                // From here on only the mover is valid, and its pointer to the partner must have
                // been cleared.
                stayer->Free();
                // The one that moved goes on alone, then goes.
                if (mover == l) {
                    if (pair == TPair::FolderFile) {
                        EXPECT_EQ(l->FileList(), nullptr);
                    }
                    // The list would pass this change on to its partner, so it is here that a
                    // stale link would be followed.
                    l->SetDirectory(Root + "/vol");
                } else if (mover == f) {
                    f->ApplyFilePath(Root + "/vol/music");
                } else if (mover == d) {
                    EXPECT_EQ(d->DirList(), nullptr);
                } else {
                    EXPECT_EQ(c->FileList(), nullptr);
                }
                // Having left the shared owner, the control is freed explicitly, which is also the
                // last moment at which it could touch its former partner.
                mover->Free();
            }
}

// A partner already linked to another control of the same kind leaves it
// when linked anew: the former control lets go (no one-way link is left),
// the new pair follows each other, and the former control's end leaves the
// new link alone.
TEST_F(FileCtrlsTest, APartnerLinkedAnewLeavesItsFormerControl)
{
    enum class TPair { DriveFolder, FolderFile, FilterFile };
    const char* const names[] = {"drive box and folder list", "folder list and file list",
                                 "filter box and file list"};
    for (const TPair pair : {TPair::DriveFolder, TPair::FolderFile, TPair::FilterFile}) {
        SCOPED_TRACE(names[int(pair)]);
        // Former and New are the controls that link; Partner is linked to both in turn.
        TWinControl* former = nullptr;
        TWinControl* now = nullptr;
        TWinControl* partner = nullptr;
        // These two hide the different classes, so that the steps behind the branches are the same
        // for all pairs. Their casts hold because each branch creates exactly the classes it casts
        // to.
        std::function<TWinControl*(TWinControl*)> linkOf;
        std::function<void(TWinControl*)> link;
        if (pair == TPair::DriveFolder) {
            former = Make<TspSkinDriveComboBox>(10, 10, 200, 20);
            now = Make<TspSkinDriveComboBox>(10, 170, 200, 20);
            partner = Make<TspSkinDirectoryListBox>(10, 40, 200, 120);
            linkOf = [](TWinControl* c) { return static_cast<TspSkinDriveComboBox*>(c)->DirList(); };
            // Copies the partner's pointer, so it has to be made after the partner has been
            // created.
            link = [partner](TWinControl* c) {
                static_cast<TspSkinDriveComboBox*>(c)->SetDirList(static_cast<TspSkinDirectoryListBox*>(partner));
            };
        } else if (pair == TPair::FolderFile) {
            former = Make<TspSkinDirectoryListBox>(10, 40, 200, 120);
            now = Make<TspSkinDirectoryListBox>(10, 170, 200, 120);
            partner = Make<TspSkinFileListBox>(220, 40, 150, 120);
            linkOf = [](TWinControl* c) { return static_cast<TspSkinDirectoryListBox*>(c)->FileList(); };
            link = [partner](TWinControl* c) {
                static_cast<TspSkinDirectoryListBox*>(c)->SetFileList(static_cast<TspSkinFileListBox*>(partner));
            };
        } else {
            former = Make<TspSkinFilterComboBox>(220, 170, 150, 20);
            now = Make<TspSkinFilterComboBox>(220, 200, 150, 20);
            partner = Make<TspSkinFileListBox>(220, 40, 150, 120);
            linkOf = [](TWinControl* c) { return static_cast<TspSkinFilterComboBox*>(c)->FileList(); };
            link = [partner](TWinControl* c) {
                static_cast<TspSkinFilterComboBox*>(c)->SetFileList(static_cast<TspSkinFileListBox*>(partner));
            };
        }
        HeadlessProcessMessages();
        link(former);
        // The partner can belong to one control at a time. The second link therefore has to clear
        // the former control's side as well, and not only replace its own.
        link(now);
        EXPECT_EQ(linkOf(former), nullptr);
        EXPECT_EQ(linkOf(now), partner);
        // The former control's end must not undo a link that is no longer its own.
        former->Free();
        EXPECT_EQ(linkOf(now), partner);
        // The new pair still follows each other, both ways where there are two.
        if (pair == TPair::DriveFolder) {
            auto* l = static_cast<TspSkinDirectoryListBox*>(partner);
            l->SetDirectory(Root + "/vol/Movies");
            EXPECT_EQ(static_cast<TspSkinDriveComboBox*>(now)->Drive(), Root + "/vol");
        } else if (pair == TPair::FolderFile) {
            auto* f = static_cast<TspSkinFileListBox*>(partner);
            static_cast<TspSkinDirectoryListBox*>(now)->SetDirectory(Root + "/vol/Movies");
            EXPECT_EQ(f->Directory(), Root + "/vol/Movies");
            // Now from the partner's side: the file list changes folder and the newly linked
            // folder list has to follow.
            f->ApplyFilePath(Root + "/vol/music");
            EXPECT_EQ(static_cast<TspSkinDirectoryListBox*>(now)->Directory(), Root + "/vol/music");
        } else {
            static_cast<TspSkinFilterComboBox*>(now)->SetFilter("AVI|*.avi|All|*.*");
            EXPECT_EQ(static_cast<TspSkinFileListBox*>(partner)->Mask(), "*.avi");
        }
        // The partner's end reaches the new control.
        partner->Free();
        EXPECT_EQ(linkOf(now), nullptr);
        // Freed so that the next round starts on an empty form.
        now->Free();
    }
}

// Each control is read from a description, written, read into a second one and written again; the
// two written texts must agree. The values are also checked directly, because two texts that both
// lack a property would agree too.
TEST(SkinFileCtrlsDescriptions, WrittenBackEqual)
{
    RegisterSkinFileCtrlsClasses();
    // The controls have neither an owner nor a parent, so their properties must be readable and
    // writable without a window.
    TspSkinFilterComboBox a(nullptr);
    ReadComponentText(&a, "object F: TspSkinFilterComboBox\n  Filter = 'Video|*.mp4'\nend\n");
    EXPECT_EQ(a.Filter(), "Video|*.mp4");
    const std::string written = WriteComponentText(&a);
    TspSkinFilterComboBox b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(WriteComponentText(&b), written);

    TspSkinFileListBox f(nullptr);
    ReadComponentText(&f, "object L: TspSkinFileListBox\n  Mask = '*.mp4;*.avi'\n  FileType = [spftDirectory, "
                          "spftNormal]\nend\n");
    // A mask with a semicolon has to come through as one text; it is split only when names are
    // matched.
    EXPECT_EQ(f.Mask(), "*.mp4;*.avi");
    const std::string fw = WriteComponentText(&f);
    TspSkinFileListBox g(nullptr);
    ReadComponentText(&g, fw);
    EXPECT_EQ(WriteComponentText(&g), fw);

    TspSkinDriveComboBox d(nullptr);
    ReadComponentText(&d, "object D: TspSkinDriveComboBox\n  TextCase = tcUpperCase\nend\n");
    // A value other than the default is needed here, since a default one might not be written at
    // all.
    EXPECT_EQ(d.TextCase(), tcUpperCase);
    const std::string dw = WriteComponentText(&d);
    TspSkinDriveComboBox e(nullptr);
    ReadComponentText(&e, dw);
    EXPECT_EQ(WriteComponentText(&e), dw);
}

}  // namespace
