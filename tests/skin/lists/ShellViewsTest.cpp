// The shell tree and list on a temporary home: paths opening their
// ancestors, linking, refreshing, masks, sorting, columns and details,
// navigation keys and the faults mended in them.
#include "ListsTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/rtl/SysUtils.h"
#include "skin/lists/ShellComboBox.h"
#include "skin/lists/ShellListView.h"
#include "skin/lists/ShellTreeView.h"
#include "skin/lists/SkinLists.h"
#include "platform/gui/ImgList.h"
#include "platform/shell/ShellIcons.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include "platform/rtl/Threads.h"

namespace {

using liststest::ListsTest;
using shelltest::TShellHome;
namespace fs = std::filesystem;

class ShellViewsTest : public ListsTest {
protected:
    TShellHome H;

    TspSkinDirTreeView* Tree()
    {
        auto* t = Make<TspSkinDirTreeView>(0, 0, 200, 300);
        HeadlessProcessMessages();
        return t;
    }
    TspSkinFileListView* List(TViewStyle Style = vsList)
    {
        auto* l = Make<TspSkinFileListView>(200, 0, 200, 300);
        l->SetViewStyle(Style);
        HeadlessProcessMessages();
        return l;
    }
    static std::vector<std::string> Names(TspCustomShellListView* L)
    {
        std::vector<std::string> out;
        for (int i = 0; i < L->FolderCount(); ++i)
            out.push_back(L->FolderAt(i)->DisplayName());
        return out;
    }
    static std::vector<std::string> Children(TTreeNode* N)
    {
        std::vector<std::string> out;
        for (TTreeNode* c = N->GetFirstChild(); c; c = N->GetNextChild(c))
            out.push_back(c->Text());
        return out;
    }
};

TEST_F(ShellViewsTest, TreePathOpensEveryAncestorAndTheLinkedListFollows)
{
    auto* tree = Tree();
    auto* list = List();
    tree->SetShellListView(list);
    EXPECT_EQ(list->ShellTreeView(), tree);
    ASSERT_NE(tree->Items()->GetFirstNode(), nullptr);
    EXPECT_EQ(tree->Items()->GetFirstNode()->Text(), "Desktop");
    tree->SetPath(H.Home + "/a/b/c/d");
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Path(), H.Home + "/a/b/c/d");
    EXPECT_EQ(tree->Selected()->Text(), "d");
    for (TTreeNode* n = tree->Selected()->Parent(); n; n = n->Parent())
        EXPECT_TRUE(n->Expanded()) << n->Text();
    EXPECT_EQ(list->Path(), H.Home + "/a/b/c/d");
    // The list's navigation moves the tree.
    list->Back();
    EXPECT_EQ(list->Path(), H.Home + "/a/b/c");
    EXPECT_EQ(tree->Path(), H.Home + "/a/b/c");
}

TEST_F(ShellViewsTest, ExpandMyComputerShowsTheVolumes)
{
    auto* tree = Tree();
    tree->ExpandMyComputer();
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Text(), "Computer");
    EXPECT_EQ(tree->Path(), "Computer");
    EXPECT_TRUE(tree->Selected()->Expanded());
    EXPECT_EQ(Children(tree->Selected()), (std::vector<std::string>{"File System", "Media Disk"}));
    // The desktop's own order: home and user folders, then Computer.
    EXPECT_EQ(Children(tree->Items()->GetFirstNode()).back(), "Computer");
}

TEST_F(ShellViewsTest, TreeRefreshKeepsWhatWasOpenAndSelectedAndFreesOnce)
{
    auto* tree = Tree();
    tree->SetPath(H.Home + "/a/b/c");
    TTreeNode* a = tree->Selected()->Parent()->Parent();
    ASSERT_EQ(a->Text(), "a");
    fs::create_directories(H.Home + "/a/b0");
    tree->Refresh(a);
    TTreeNode* a2 = tree->Selected()->Parent()->Parent();
    EXPECT_EQ(a2->Text(), "a");
    EXPECT_EQ(tree->Path(), H.Home + "/a/b/c");
    EXPECT_EQ(Children(a2), (std::vector<std::string>{"b", "b0", "b2"}));
    EXPECT_TRUE(tree->Selected()->Parent()->Expanded());
    // Refreshing again and deleting nodes frees each folder once (the
    // sanitizers would catch a second free).
    tree->Refresh(a2);
    tree->Refresh(tree->Items()->GetFirstNode());
    EXPECT_EQ(tree->Path(), H.Home + "/a/b/c");
}

// A file node (listed through otNonFolders) has nothing to expand and opens
// with its default program on a double click.
TEST_F(ShellViewsTest, AFileNodeHasNothingToExpandAndOpensOnADoubleClick)
{
    shelltest::TStubOpener opener;
    H.File("a/clip.mp4");
    auto* tree = Tree();
    tree->SetObjectTypes(TShellObjectTypes{otFolders, otNonFolders});
    tree->SetPath(H.Home + "/a");
    TTreeNode* clip = nullptr;
    for (TTreeNode* c = tree->Selected()->GetFirstChild(); c; c = tree->Selected()->GetNextChild(c))
        if (c->Text() == "clip.mp4")
            clip = c;
    ASSERT_NE(clip, nullptr);
    clip->Expand(false);
    EXPECT_EQ(clip->Count(), 0);
    EXPECT_FALSE(clip->HasChildren());
    // Nothing to expand: a double click on it opens it.
    clip->SetSelected(true);
    const TRect r = clip->DisplayRect(true);
    SendMessage(tree->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                MAKELPARAM(static_cast<WORD>(r.left + 2), static_cast<WORD>((r.top + r.bottom) / 2)));
    HeadlessProcessMessages();
    EXPECT_EQ(opener.WaitForCall(), "1\n" + H.Home + "/a/clip.mp4\n");
    // A folder node's double click opens nothing.
    tree->Selected()->Parent()->SetSelected(true);
    tree->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(opener.WaitForCall(std::chrono::milliseconds(300)), "");
}

// A tree and a look-in box linked either way know each other; the box shows
// the node the tree selects, a choice in the box selects the node, and
// unlinking (or freeing the box) clears both links.
TEST_F(ShellViewsTest, TreeAndLookInBoxFollowEachOther)
{
    auto* tree = Tree();
    auto* box = Make<TspSkinShellComboBox>(0, 310, 200, 21);
    HeadlessProcessMessages();
    tree->SetShellComboBox(box);
    EXPECT_EQ(box->ShellTreeView(), tree);
    tree->SetPath(H.Home + "/a/b");
    EXPECT_EQ(box->Path(), H.Home + "/a/b");
    box->SetPath(H.Home + "/Music");
    box->Change();  // as a choice in the box does
    EXPECT_EQ(tree->Path(), H.Home + "/Music");
    box->SetShellTreeView(nullptr);
    EXPECT_EQ(tree->ShellComboBox(), nullptr);
    box->SetShellTreeView(tree);
    EXPECT_EQ(tree->ShellComboBox(), box);
    box->Free();
    EXPECT_EQ(tree->ShellComboBox(), nullptr);
    tree->SetPath(H.Home + "/a");  // nothing left to tell
    EXPECT_EQ(tree->Path(), H.Home + "/a");
}

// The kinds of item each shell control lists come from a stored description
// too.
TEST_F(ShellViewsTest, DescriptionsSetTheKindsOfItemsListed)
{
    RegisterSkinListsClasses();
    fs::create_directories(H.Home + "/v/sub");
    H.File("v/a.mp4");
    H.File("v/.hidden.mp4");
    const std::string root = "  Root = '" + H.Home + "/v'\n";
    int n = 0;
    auto read = [&](TWinControl* C, const std::string& Class, const std::string& Types) {
        C->SetParent(Form);
        const std::string text = "object C" + std::to_string(++n) + ": " + Class + "\n" + root + "  ObjectTypes = " + Types + "\nend\n";
        ReadComponentText(C, text);
        HeadlessProcessMessages();
    };
    auto* list = new TspSkinFileListView(Owner);
    read(list, "TspSkinFileListView", "[otFolders]");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"sub"}));
    auto* hidden = new TspSkinFileListView(Owner);
    read(hidden, "TspSkinFileListView", "[otFolders, otNonFolders, otHidden]");
    EXPECT_EQ(Names(hidden), (std::vector<std::string>{"sub", ".hidden.mp4", "a.mp4"}));
    auto* tree = new TspSkinDirTreeView(Owner);
    read(tree, "TspSkinDirTreeView", "[otFolders, otNonFolders]");
    ASSERT_NE(tree->Items()->GetFirstNode(), nullptr);
    tree->Items()->GetFirstNode()->Expand(false);
    EXPECT_EQ(Children(tree->Items()->GetFirstNode()), (std::vector<std::string>{"a.mp4", "sub"}));
    auto* box = new TspSkinShellComboBox(Owner);
    read(box, "TspSkinShellComboBox", "[otFolders, otNonFolders]");
    std::vector<std::string> captions;
    for (const TspItemEx& e : box->ItemsEx())
        captions.push_back(e.Caption);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "a.mp4"), captions.end());
}

// In the list style the column is as wide as the longest name and 32.
TEST_F(ShellViewsTest, TheListStyleColumnFitsTheLongestName)
{
    H.File("a/x.mp4");
    H.File("a/a rather longer name than the others.mp4");
    auto* list = List(vsList);
    list->SetPath(H.Home + "/a");
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font()->Assign(list->Font());
    const int longest = measure.Canvas()->TextWidth("a rather longer name than the others.mp4");
    EXPECT_EQ(list->Perform(LVM_GETCOLUMNWIDTH, 0, 0), longest + 32);
    list->SetPath(H.Home + "/a/b/c");  // only "d": narrower
    EXPECT_EQ(list->Perform(LVM_GETCOLUMNWIDTH, 0, 0), measure.Canvas()->TextWidth("d") + 32);
}

TEST_F(ShellViewsTest, BadPathsAndRootsRaiseAndKeepWhatWasShown)
{
    auto* tree = Tree();
    auto* list = List();
    tree->SetPath(H.Home + "/a");
    list->SetPath(H.Home + "/a");
    for (const std::string& bad : std::vector<std::string>{"", "*", H.Home + "/missing", "relative/x"}) {
        EXPECT_THROW(tree->SetPath(bad), EInvalidPath) << bad;
        EXPECT_THROW(list->SetPath(bad), EInvalidPath) << bad;
    }
    try {
        list->SetPath(H.Home + "/missing");
    } catch (const EInvalidPath& e) {
        EXPECT_EQ(e.Message(), "Error setting path: \"" + H.Home + "/missing\"");
    }
    EXPECT_EQ(tree->Path(), H.Home + "/a");
    EXPECT_EQ(list->Path(), H.Home + "/a");
    EXPECT_THROW(tree->SetRoot("rfNothing"), Exception);
    EXPECT_EQ(tree->Root(), "rfDesktop");
    const auto shown = Names(list);
    ASSERT_FALSE(shown.empty());
    EXPECT_THROW(list->SetRoot("rfNothing"), Exception);
    EXPECT_EQ(list->Root(), "rfDesktop");
    EXPECT_EQ(Names(list), shown) << "a root not found leaves the list as it was";
    EXPECT_EQ(list->Path(), H.Home + "/a");
    // "a//b" and ".." fold to the same places.
    list->SetPath(H.Home + "//a/b/../b");
    EXPECT_EQ(list->Path(), H.Home + "/a/b");
}

TEST(ShellMaskTest, PiecesAndWildcards)
{
    struct TCase {
        const char* Mask;
        const char* Name;
        bool Accepts;
    };
    const TCase cases[] = {
        {"*.mp4;*.avi", "a.mp4", true},  {"*.mp4;*.avi", "b.AVI", true},  {"*.mp4;*.avi", "c.mkv", false},
        {"*", "readme", true},           {"*", "x.y", true},              {"", "a.mp4", false},
        {"Videos|*.avi;*.mp4", "a.mp4", true}, {"Videos|*.avi;*.mp4", "b.mkv", false},
        {"readme", "readme", true},      {"readme", "readme.txt", false}, {"*.*|*.*", "readme", true},
        {"*.t?t", "a.txt", true},        {"*m2ts", "clip.m2ts", true},    {"*m2ts", "clip.M2TS", true},
        {"*m2ts", "clip.m2ts.txt", false}, {"*.mts;*m2ts", "a.mts", true}, {";", "a.mp4", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShellMaskAccepts(c.Mask, c.Name), c.Accepts) << c.Mask << " " << c.Name;
}

TEST_F(ShellViewsTest, ListMasksKeepFoldersAndFilterFiles)
{
    fs::create_directories(H.Home + "/v/sub");
    for (const char* f : {"v/a.mp4", "v/b.avi", "v/c.mkv", "v/readme", "v/archive.zip"})
        H.File(f);
    auto* list = List();
    list->SetPath(H.Home + "/v");
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"*.mp4;*.avi", {"sub", "a.mp4", "b.avi"}},
        {"*", {"sub", "a.mp4", "archive.zip", "b.avi", "c.mkv", "readme"}},
        {"", {"sub"}},
        {"Videos|*.avi;*.mp4", {"sub", "a.mp4", "b.avi"}},
        {"readme", {"sub", "readme"}},
        {"*.zip", {"sub", "archive.zip"}},
        {"*zip;*mkv", {"sub", "archive.zip", "c.mkv"}},
    };
    for (const auto& [mask, names] : cases) {
        list->SetMask(mask);
        EXPECT_EQ(Names(list), names) << mask;
    }
}

TEST_F(ShellViewsTest, ColumnSortingFollowsTheColumnNotAnEntry)
{
    fs::create_directories(H.Home + "/s/Folder");
    H.File("s/video.mp4", 300, 3000);
    H.File("s/Video.avi", 100, 1000);
    H.File("s/big.mkv", 5LL << 30, 2000);  // sparse, over 4 GiB
    auto* list = List(vsReport);
    list->SetPath(H.Home + "/s");
    ASSERT_EQ(list->Columns()->Count(), 4);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Folder", "big.mkv", "Video.avi", "video.mp4"}));
    list->SortByColumn(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Folder", "Video.avi", "video.mp4", "big.mkv"}));
    list->SortByColumn(1);  // descending: folders last
    EXPECT_TRUE(list->SortDescending());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"big.mkv", "video.mp4", "Video.avi", "Folder"}));
    list->SortByColumn(1);
    EXPECT_FALSE(list->SortDescending());
    list->SortByColumn(3);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Folder", "Video.avi", "big.mkv", "video.mp4"}));
    list->SortByColumn(2);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Folder", "Video.avi", "big.mkv", "video.mp4"}));
    // The size text of the big file is exact.
    TspShellFolder* big = nullptr;
    for (int i = 0; i < list->FolderCount(); ++i)
        if (list->FolderAt(i)->DisplayName() == "big.mkv")
            big = list->FolderAt(i);
    ASSERT_NE(big, nullptr);
    big->LoadColumnDetails(list->RootFolder(), nullptr, 4);
    EXPECT_EQ(big->DetailText(1), "5368709120");
    // A vanished file neither breaks the order nor raises while sorting.
    fs::remove(H.Home + "/s/video.mp4");
    EXPECT_NO_THROW(list->SortByColumn(1));
    EXPECT_EQ(list->FolderCount(), 4);
}

TEST_F(ShellViewsTest, ReportColumnsAndTheirTexts)
{
    auto* list = List(vsReport);
    list->SetPath(H.Home + "/a");
    ASSERT_EQ(list->Columns()->Count(), 4);
    const char* captions[] = {"Name", "Size", "Type", "Modified"};
    const int chars[] = {25, 10, 10, 14};
    TBitmap measure;
    measure.Canvas()->Font()->Assign(list->Font());
    const int x = measure.Canvas()->TextWidth("X");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->Column(i)->Caption(), captions[i]);
        EXPECT_EQ(list->Column(i)->Width(), x * chars[i]);
    }
    list->SetPath("Computer");  // not a file-system folder: the name alone
    EXPECT_EQ(list->Columns()->Count(), 1);
}

// A report reads the details of the rows it shows, not of every entry.
TEST_F(ShellViewsTest, DetailsAreReadOnlyForShownRows)
{
    fs::create_directories(H.Home + "/many");
    for (int i = 0; i < 300; ++i)
        H.File("many/clip" + std::to_string(1000 + i) + ".mp4");
    auto* list = List(vsReport);
    list->SetPath(H.Home + "/many");
    list->Repaint();
    HeadlessProcessMessages();
    ASSERT_EQ(list->FolderCount(), 300);
    int loaded = 0;
    for (int i = 0; i < list->FolderCount(); ++i)
        loaded += list->FolderAt(i)->DetailsLoaded() ? 1 : 0;
    EXPECT_GT(loaded, 0);
    EXPECT_LE(loaded, 30);  // about one page of a 300-pixel list
    EXPECT_TRUE(list->FolderAt(0)->DetailsLoaded());
    EXPECT_FALSE(list->FolderAt(299)->DetailsLoaded());
}

// A file that vanishes while its row is shown in a report: the row shows
// its name alone, on every repaint, and nothing is raised.
TEST_F(ShellViewsTest, AFileThatVanishedShowsItsNameOnly)
{
    fs::create_directories(H.Home + "/gone");
    H.File("gone/clip.mp4");
    auto* list = List(vsReport);
    list->SetPath(H.Home + "/gone");
    ASSERT_EQ(list->FolderCount(), 1);
    fs::remove(H.Home + "/gone/clip.mp4");
    for (int pass = 0; pass < 2; ++pass) {
        TListItem* item = nullptr;
        EXPECT_NO_THROW(item = list->Items()->Item(0)) << pass;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), "clip.mp4");
        EXPECT_EQ(item->SubItems()->Count(), 0);
        EXPECT_NO_THROW({
            list->Repaint();
            HeadlessProcessMessages();
        });
    }
}

TEST_F(ShellViewsTest, BackRefreshAndFind)
{
    auto* list = List();
    list->Back();  // at the desktop: stays
    EXPECT_EQ(list->RootFolder()->DisplayName(), "Desktop");
    list->SetPath(H.Home + "/a");
    H.File("a/x.txt");
    H.File("a/y.txt");
    list->Refresh();
    ASSERT_EQ(Names(list), (std::vector<std::string>{"b", "b2", "x.txt", "y.txt"}));
    list->SetItemIndex(3);
    list->Refresh();
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_EQ(list->GetSelectedFile(), H.Home + "/a/y.txt");
    TStringList files;
    list->GetSelectedFiles(&files);
    EXPECT_EQ(files.Count(), 1);
    // Typing finds the first match after the start, wrapping round.
    EXPECT_EQ(list->Items()->Count(), 4);
    TListItem* found = list->FindCaption(2, "b", true, true, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Index(), 0);
    list->Back();
    EXPECT_EQ(list->Path(), H.Home);
}

}  // namespace

namespace {

TEST_F(ShellViewsTest, AutoRefreshShowsANewFileWhenTheChangeArrives)
{
    auto* list = List();
    list->SetPath(H.Home + "/a");
    ASSERT_EQ(list->FolderCount(), 2);
    list->SetAutoRefresh(true);
    // The watch is made by the worker: keep adding files until one is seen.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int made = 0;
    while (list->FolderCount() == 2 && std::chrono::steady_clock::now() < until) {
        if (made < 50)
            H.File("a/new" + std::to_string(made++) + ".txt");
        // The fixture's clock is fake: poll the queue on real time.
        for (int i = 0; i < 20 && list->FolderCount() == 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            CheckSynchronize(0);
            Application->ProcessMessages();
        }
    }
    EXPECT_GT(list->FolderCount(), 2);
    list->SetAutoRefresh(false);
}

}  // namespace

namespace {

// The tree's skinned colour goes under the pictures of its own image lists
// but never into the shell's shared icon list, which every shell view and
// dialog draws from.
TEST_F(ShellViewsTest, TheTreesColourStaysOffTheSharedShellIconList)
{
    TCustomImageList* shared = ShellImageList(false);
    ASSERT_NE(shared, nullptr);
    const TColor sharedBefore = shared->BkColor();
    TspSkinData* skin = LoadSkinNew();
    auto* shellTree = Tree();
    ASSERT_EQ(shellTree->Images(), shared);
    auto* own = new TImageList(Owner);
    own->SetWidth(16);
    own->SetHeight(16);
    auto* plainTree = Make<TspSkinCustomTreeView>(200, 0, 200, 300);
    plainTree->SetImages(own);
    for (TspSkinCustomTreeView* t : {static_cast<TspSkinCustomTreeView*>(shellTree),
                                     static_cast<TspSkinCustomTreeView*>(plainTree)}) {
        t->SetColor(static_cast<TColor>(0x3080C0));
        t->SetSkinData(skin);
        HeadlessProcessMessages();
    }
    EXPECT_EQ(own->BkColor(), plainTree->Color());
    EXPECT_NE(plainTree->Color(), sharedBefore);
    EXPECT_EQ(shared->BkColor(), sharedBefore);
    EXPECT_EQ(shellTree->Images(), shared);
}

}  // namespace
