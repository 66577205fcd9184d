// The tree view headless: inserting and walking items, lazy children added
// while expanding, selection notifications, keys, sorting, label editing,
// custom draw of the selected item and scrolling through external bars.
#include "platform/user/controls/CommCtrl.h"
#include "platform/gdi/TopDownDIB.h"
#include "tests/support/WindowTestSupport.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace wintest;

namespace {

// MakeTree creates a parent and a tree and installs a hook that answers the tree's WM_NOTIFY
// messages. The hook logs events to Notes, adds children while an item expands, accepts or refuses
// a label edit, and records and colours items as they are drawn. The tests drive the tree with
// messages, keys and clicks and compare what it shows with what the hook saw. Add, Text and Next
// send to Tree, so MakeTree has to run first. LazyChildren and AcceptEdit steer the hook and must
// be set before the action they affect.
class NativeCtlTreeTest : public TWindowTest {
protected:
    HWND Parent = nullptr;
    HWND Tree = nullptr;
    std::vector<std::string> Notes;
    // While true, an item without children gets "lazy1" and "lazy2" when it is expanded.
    bool LazyChildren = true;
    bool AcceptEdit = true;
    // Holds the state flags from each item's latest drawing; a test that wants one particular
    // repaint clears it first.
    std::map<HTREEITEM, UINT> DrawStates;

    // A claim of -2 means "say nothing about children" and leaves TVIF_CHILDREN out of the mask. A
    // claim of 1 makes the item count as a parent before it has any children.
    HTREEITEM Add(HTREEITEM parent, const char* text, int claim = -2, HTREEITEM after = TVI_LAST)
    {
        TVINSERTSTRUCT is;
        is.hParent = parent;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM | (claim != -2 ? TVIF_CHILDREN : 0);
        std::string s = text;
        is.item.pszText = s.data();
        is.item.cChildren = claim;
        // The text length doubles as the item's number, which the sorting callback later orders
        // by.
        is.item.lParam = static_cast<LPARAM>(s.size());
        return reinterpret_cast<HTREEITEM>(SendMessage(Tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
    }
    std::string Text(HTREEITEM h)
    {
        char buf[64] = {};
        TVITEM item;
        item.mask = TVIF_TEXT;
        item.hItem = h;
        item.pszText = buf;
        item.cchTextMax = sizeof(buf);
        // A refused handle gives a readable marker instead of an empty string, so a deleted item
        // cannot be mistaken for one without text.
        if (!SendMessage(Tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
            return "<none>";
        return buf;
    }
    HTREEITEM Next(UINT flag, HTREEITEM h = nullptr)
    {
        // h stays null for requests about the tree as a whole, such as the root, the caret or the
        // first visible row.
        return reinterpret_cast<HTREEITEM>(SendMessage(Tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(h)));
    }
    std::string VisibleTexts()
    {
        std::string s;
        // Children of a collapsed item are not visited, so the result shows which branches are
        // open as well as the order of the items.
        for (HTREEITEM h = Next(TVGN_ROOT); h; h = Next(TVGN_NEXTVISIBLE, h))
            s += (s.empty() ? "" : ",") + Text(h);
        return s;
    }
    void MakeTree(DWORD style, int w = 200, int h = 100)
    {
        Parent = Top("Form", 10, 10, 400, 300, WS_POPUP | WS_VISIBLE);
        State.Hook = [this](HWND, UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
            if (m != WM_NOTIFY)
                return 0;
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            auto* tv = reinterpret_cast<NMTREEVIEW*>(lp);
            switch (nm->code) {
            case TVN_ITEMEXPANDING:
                Notes.push_back("expanding " + Text(tv->itemNew.hItem));
                // Adds only on an expand and only when there are no children yet; otherwise
                // opening the same item again would double them. This runs inside the tree's own
                // expand call, so the tree must cope with insertions at that moment.
                if (LazyChildren && !Next(TVGN_CHILD, tv->itemNew.hItem) && tv->action == TVE_EXPAND) {
                    Add(tv->itemNew.hItem, "lazy1");
                    Add(tv->itemNew.hItem, "lazy2");
                }
                break;
            case TVN_ITEMEXPANDED: Notes.push_back("expanded " + Text(tv->itemNew.hItem)); break;
            case TVN_SELCHANGED: Notes.push_back("selected " + Text(tv->itemNew.hItem)); break;
            case TVN_BEGINLABELEDIT: Notes.push_back("begin edit"); break;
            case TVN_ENDLABELEDIT: {
                auto* di = reinterpret_cast<NMTVDISPINFO*>(lp);
                // A null text is how the tree reports a cancelled edit.
                Notes.push_back(std::string("end edit ") + (di->item.pszText ? di->item.pszText : "<cancel>"));
                *handled = true;
                // TRUE lets the tree keep the new text, FALSE leaves the old label.
                return AcceptEdit ? TRUE_ : FALSE_;
            }
            case NM_CUSTOMDRAW: {
                auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lp);
                *handled = true;
                // Without this answer the tree would not send the stage for single items, and
                // DrawStates would stay empty.
                if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
                    return CDRF_NOTIFYITEMDRAW;
                if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                    DrawStates[reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec)] = cd->nmcd.uItemState;
                    // The tree reads the colour back from the structure after the call, so writing
                    // it here changes the background of the selected label.
                    if (cd->nmcd.uItemState & CDIS_SELECTED)
                        cd->clrTextBk = RGB(0, 180, 0);
                }
                return CDRF_DODEFAULT;
            }
            default: break;
            }
            return 0;
        };
        Tree = CreateWindowEx(0, "SysTreeView32", "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, Parent,
                              reinterpret_cast<HMENU>(4), nullptr, nullptr);
        SetForegroundWindow(Parent);
        // Simulated keys go to the window with the focus, so the tree needs it before any key
        // test.
        SetFocus(Tree);
        HeadlessProcessMessages();
    }
};

TEST_F(NativeCtlTreeTest, InsertWalkAndLazyChildren)
{
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    HTREEITEM a = Add(TVI_ROOT, "a");
    HTREEITEM c = Add(TVI_ROOT, "c", 1);  // claims children it does not have yet
    // Inserted after a, so it lands before c although c was added earlier. With "first" put at the
    // front the order becomes first, a, b, c.
    HTREEITEM b = Add(TVI_ROOT, "b", -2, a);
    HTREEITEM first = Add(TVI_ROOT, "first", -2, TVI_FIRST);
    HTREEITEM a1 = Add(a, "a1");
    // The count includes a1, which is hidden under the collapsed a.
    EXPECT_EQ(SendMessage(Tree, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(VisibleTexts(), "first,a,b,c");
    EXPECT_EQ(Next(TVGN_NEXT, a), b);
    EXPECT_EQ(Next(TVGN_PREVIOUS, a), first);
    EXPECT_EQ(Next(TVGN_PARENT, a1), a);
    EXPECT_EQ(Next(TVGN_PARENT, a), nullptr);
    EXPECT_EQ(Next(TVGN_CHILD, a), a1);
    EXPECT_EQ(Next(TVGN_LASTVISIBLE), c);
    // Expanding c asks the parent, which adds the children then.
    EXPECT_TRUE(SendMessage(Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c)));
    EXPECT_EQ(Notes, (std::vector<std::string>{"expanding c", "expanded c"}));
    EXPECT_EQ(VisibleTexts(), "first,a,b,c,lazy1,lazy2");
    TVITEM item;
    item.mask = TVIF_STATE;
    // The mask limits which state bits come back, so the equality check below is not disturbed by
    // others.
    item.stateMask = TVIS_EXPANDED;
    item.hItem = c;
    SendMessage(Tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.state, TVIS_EXPANDED);
    // Collapse-reset drops them again.
    SendMessage(Tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(c));
    // The children are deleted, not just hidden, so the next expand would find none and ask the
    // hook for them again.
    EXPECT_EQ(Next(TVGN_CHILD, c), nullptr);
    EXPECT_EQ(VisibleTexts(), "first,a,b,c");
    // Selecting a hidden item opens its branch.
    SendMessage(Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1));
    EXPECT_EQ(Next(TVGN_CARET), a1);
    EXPECT_EQ(VisibleTexts(), "first,a,a1,b,c");
    // Deleting an item deletes its branch.
    EXPECT_TRUE(SendMessage(Tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    // The caret was on a1, which went with its parent; it does not pass to another item.
    EXPECT_EQ(Next(TVGN_CARET), nullptr);
    // Five items plus two lazy ones, less the two dropped by the reset, less a and a1, leaves 3.
    EXPECT_EQ(SendMessage(Tree, TVM_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(a1), "<none>");  // stale handles are refused
    EXPECT_FALSE(SendMessage(Tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_FALSE(SendMessage(Tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a1)));
}

TEST_F(NativeCtlTreeTest, KeysAndMouseMoveTheSelection)
{
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    HTREEITEM a = Add(TVI_ROOT, "a");
    Add(a, "a1");
    Add(TVI_ROOT, "b");
    // From here on the hook only logs, so the rows that appear are just the ones inserted above.
    LazyChildren = false;
    // The steps build on each other, so their order matters. Down with no selection takes a; the
    // first Right opens a and the second enters a1; Down goes on to b; Home returns to a, Left
    // closes it, and End goes to b.
    struct {
        WORD Vk;
        const char* Sel;
        const char* Visible;
    } steps[] = {
        {VK_DOWN, "a", "a,b"},     {VK_RIGHT, "a", "a,a1,b"}, {VK_RIGHT, "a1", "a,a1,b"}, {VK_DOWN, "b", "a,a1,b"},
        {VK_HOME, "a", "a,a1,b"},  {VK_LEFT, "a", "a,b"},     {VK_END, "b", "a,b"},
    };
    for (auto& s : steps) {
        HeadlessKeyPress(s.Vk);
        HeadlessProcessMessages();
        EXPECT_EQ(Text(Next(TVGN_CARET)), s.Sel) << s.Vk;
        EXPECT_EQ(VisibleTexts(), s.Visible) << s.Vk;
    }
    // A click on a's button expands it; a click on a label selects it.
    RECT r{};
    // TVM_GETITEMRECT reads the item handle from the first bytes of the rectangle it will fill,
    // hence the copy into r. TRUE asks for the label alone instead of the whole row.
    std::memcpy(static_cast<void*>(&r), &a, sizeof(a));
    ASSERT_TRUE(SendMessage(Tree, TVM_GETITEMRECT, TRUE_, reinterpret_cast<LPARAM>(&r)));
    // There are no pictures here, so the button lies directly left of the label.
    POINT button{r.left - 10, (r.top + r.bottom) / 2};
    ClientToScreen(Tree, &button);
    HeadlessClick(button.x, button.y);
    HeadlessProcessMessages();
    EXPECT_EQ(VisibleTexts(), "a,a1,b");
    TVHITTESTINFO hit;
    hit.pt = POINT{r.left + 3, (r.top + r.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), a);
    EXPECT_EQ(hit.flags, TVHT_ONITEMLABEL);
    POINT label = hit.pt;
    ClientToScreen(Tree, &label);
    Notes.clear();
    HeadlessMouseMove(label.x + 40, label.y + 1);
    HeadlessClick(label.x, label.y);
    HeadlessProcessMessages();
    EXPECT_EQ(Next(TVGN_CARET), a);
    // The selection was on b before. A single note shows that a click on the label selects without
    // also expanding or collapsing.
    EXPECT_EQ(Notes, (std::vector<std::string>{"selected a"}));
}

TEST_F(NativeCtlTreeTest, SortingByTextAndByCallback)
{
    MakeTree(0);
    for (const char* s : {"pear", "Apple", "fig", "banana"})
        Add(TVI_ROOT, s);
    SendMessage(Tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(VisibleTexts(), "Apple,banana,fig,pear");
    // By lParam (the text length here), longest first.
    TVSORTCB cb;
    cb.hParent = TVI_ROOT;
    // A negative result puts the first item earlier, so b - a sorts descending: lengths 6, 5, 4
    // and 3 give banana, Apple, pear, fig.
    cb.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); };
    SendMessage(Tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb));
    EXPECT_EQ(VisibleTexts(), "banana,Apple,pear,fig");
    Add(TVI_ROOT, "cherry", -2, TVI_SORT);
    // The list is in length order now, not alphabetical. Apple still being second shows that
    // cherry was put at neither of the first two places.
    EXPECT_EQ(Text(Next(TVGN_NEXT, Next(TVGN_ROOT))), "Apple");
    EXPECT_FALSE(SendMessage(Tree, TVM_SORTCHILDRENCB, 0, 0));
}

TEST_F(NativeCtlTreeTest, LabelEditingThroughAnEdit)
{
    // The second row is the telling one: the parent is handed "renamed" in the note but refuses
    // it, so the label stays "item".
    struct {
        WORD EndKey;
        bool Accept;
        const char* Note;
        const char* Text;
    } cases[] = {
        {VK_RETURN, true, "end edit renamed", "renamed"},
        {VK_RETURN, false, "end edit renamed", "item"},
        {VK_ESCAPE, true, "end edit <cancel>", "item"},
    };
    for (auto& c : cases) {
        HeadlessReset();
        // The notes belong to the test object and outlive the windows of the previous case, so
        // they are emptied by hand.
        Notes.clear();
        AcceptEdit = c.Accept;
        MakeTree(TVS_EDITLABELS);
        HTREEITEM h = Add(TVI_ROOT, "item");
        // The message returns the edit window it opened, or null if no edit started.
        HWND e = reinterpret_cast<HWND>(SendMessage(Tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(h)));
        ASSERT_TRUE(e);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(Tree, TVM_GETEDITCONTROL, 0, 0)), e);
        EXPECT_EQ(GetFocus(), e);
        HeadlessTypeText("renamed");  // replaces the selected text
        HeadlessKeyPress(c.EndKey);
        HeadlessProcessMessages();
        // Either key must destroy the edit window, not just hide it.
        EXPECT_FALSE(IsWindow(e));
        // Stops the test on a wrong count, since the next lines index both entries.
        ASSERT_EQ(Notes.size(), 2u);
        EXPECT_EQ(Notes[0], "begin edit");
        EXPECT_EQ(Notes[1], c.Note);
        EXPECT_EQ(Text(h), c.Text);
    }
}

TEST_F(NativeCtlTreeTest, CustomDrawSeesTheSelection)
{
    MakeTree(TVS_SHOWSELALWAYS);
    HTREEITEM a = Add(TVI_ROOT, "a");
    HTREEITEM b = Add(TVI_ROOT, "b");
    SendMessage(Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
    // Drops what earlier repaints recorded, so the two entries expected below must come from the
    // repaint forced here.
    DrawStates.clear();
    InvalidateRect(Tree, nullptr, TRUE_);
    HeadlessProcessMessages();
    ASSERT_EQ(DrawStates.size(), 2u);
    EXPECT_EQ(DrawStates[a] & CDIS_SELECTED, 0u);
    EXPECT_NE(DrawStates[b] & CDIS_SELECTED, 0u);
    // The colour the handler gave is what the label is drawn on.
    RECT r{};
    std::memcpy(static_cast<void*>(&r), &b, sizeof(b));
    SendMessage(Tree, TVM_GETITEMRECT, TRUE_, reinterpret_cast<LPARAM>(&r));
    // A point in the top right corner of the label shows its background, not the letter.
    POINT p{r.right - 2, r.top + 1};
    ClientToScreen(Tree, &p);
    EXPECT_EQ(ScreenAt(p.x, p.y), RGB(0, 180, 0));
}

TEST_F(NativeCtlTreeTest, ScrolledThroughExternalBars)
{
    MakeTree(0, 200, 100);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(Add(TVI_ROOT, ("n" + std::to_string(i)).c_str()));
    // Rows of 20 in a client 100 high make a page of 5. With 40 items the range runs from 0 to 39
    // and the highest first row is 40 - 5 = 35.
    SendMessage(Tree, TVM_SETITEMHEIGHT, 20, 0);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(Tree, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 39);
    EXPECT_EQ(si.nPage, 5u);
    // Each step starts from the position the last one left: 12, one line up to 11, one page of 5
    // down to 16. The drag to 60000 is clamped to 35; that number fits the high word only when
    // read as unsigned.
    struct {
        WPARAM Request;
        int First;
    } steps[] = {
        {MAKEWPARAM(SB_THUMBPOSITION, 12), 12}, {SB_LINEUP, 11}, {SB_PAGEDOWN, 16},
        {MAKEWPARAM(SB_THUMBTRACK, 60000), 35}, {SB_TOP, 0},
    };
    for (auto& s : steps) {
        SendMessage(Tree, WM_VSCROLL, s.Request, 0);
        EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(s.First)]) << s.Request;
        EXPECT_EQ(GetScrollPos(Tree, SB_VERT), s.First);
    }
    SendMessage(Tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[30]));
    // Scrolling down stops as soon as item 30 is the last of the five full rows, so the first one
    // is 30 - 4 = 26.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[26]);
}

// A background colour set on the tree fills its whole client, the room
// below the last row too; -1 gives the system window colour back.
TEST_F(NativeCtlTreeTest, BackgroundColourFillsBelowTheRows)
{
    MakeTree(0, 200, 100);
    Add(TVI_ROOT, "a");
    const COLORREF dark = RGB(30, 34, 40);
    // The message returns the previous colour, and -1 means that none had been set.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(Tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(dark))),
              static_cast<COLORREF>(-1));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(Tree, TVM_GETBKCOLOR, 0, 0)), dark);
    // The test does not invalidate the window, so setting the colour must itself cause the
    // repaint.
    HeadlessProcessMessages();
    // Five pixels above the bottom edge, well below the only row.
    POINT below{100, 95};
    ClientToScreen(Tree, &below);
    EXPECT_EQ(ScreenAt(below.x, below.y), dark);
    SendMessage(Tree, TVM_SETBKCOLOR, 0, -1);
    HeadlessProcessMessages();
    EXPECT_EQ(ScreenAt(below.x, below.y), GetSysColor(COLOR_WINDOW));
    DestroyWindow(Tree);
}

TEST_F(NativeCtlTreeTest, ItemPicturesComeFromTheImageList)
{
    MakeTree(0);
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP red = CreateTopDownDIB(16, 16, nullptr, 24);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, red);
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 16, 16};
    FillRect(mem, &all, b);
    DeleteObject(b);
    SelectObject(mem, old);
    DeleteDC(mem);
    ASSERT_EQ(ImageList_Add(il, red, nullptr), 0);
    DeleteObject(red);
    // Add gives no picture index, yet the checks below expect picture 0: in the tree an item
    // without an index shows the first picture.
    HTREEITEM a = Add(TVI_ROOT, "a");
    SendMessage(Tree, TVM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(il));
    RECT r{};
    std::memcpy(static_cast<void*>(&r), &a, sizeof(a));
    ASSERT_TRUE(SendMessage(Tree, TVM_GETITEMRECT, TRUE_, reinterpret_cast<LPARAM>(&r)));
    // 16 for the picture and 3 for the gap; there are no buttons or root lines to indent the item.
    EXPECT_EQ(r.left, 19);  // the picture comes first
    HeadlessProcessMessages();
    // 8 is the middle of the 16 pixel wide picture at the left edge.
    POINT p{8, (r.top + r.bottom) / 2};
    TVHITTESTINFO hit;
    hit.pt = p;
    SendMessage(Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.hItem, a);
    EXPECT_EQ(hit.flags, TVHT_ONITEMICON);
    ClientToScreen(Tree, &p);
    EXPECT_EQ(ScreenAt(p.x, p.y), RGB(255, 0, 0));
    // The tree goes first, because it still refers to the list that is destroyed next.
    DestroyWindow(Tree);
    ImageList_Destroy(il);
}

} // namespace

namespace {

// Pieces of w x 16 in one list, one colour each.
HIMAGELIST StripList(std::vector<COLORREF> colours)
{
    // The colours are painted side by side into one bitmap 16 * n wide, which ImageList_Add cuts
    // into n pictures. A colour's place in the vector is therefore its index in the list, and the
    // caller must destroy that list.
    int n = static_cast<int>(colours.size());
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32, n, 1);
    HBITMAP bmp = CreateTopDownDIB(16 * n, 16, nullptr, 24);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    for (int i = 0; i < n; ++i) {
        HBRUSH b = CreateSolidBrush(colours[static_cast<std::size_t>(i)]);
        RECT r{16 * i, 0, 16 * i + 16, 16};
        FillRect(mem, &r, b);
        DeleteObject(b);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    ImageList_Add(il, bmp, nullptr);
    DeleteObject(bmp);
    return il;
}

TEST_F(NativeCtlTreeTest, StatePicturesSitLeftOfTheNodePicture)
{
    MakeTree(0);
    HIMAGELIST normal = StripList({RGB(255, 0, 0)});
    // State index 0 means "no state picture", so the first piece is only a filler that keeps the
    // others at indexes 1 and 2.
    HIMAGELIST states = StripList({RGB(0, 0, 0), RGB(0, 0, 255), RGB(0, 200, 0)});
    HTREEITEM a = Add(TVI_ROOT, "a");
    EXPECT_FALSE(SendMessage(Tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(normal)));
    EXPECT_FALSE(SendMessage(Tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(states)));
    // 7 names no list kind. The two reads below show that the call replaced neither of the real
    // lists.
    EXPECT_FALSE(SendMessage(Tree, TVM_SETIMAGELIST, 7, reinterpret_cast<LPARAM>(states)));
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(Tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), normal);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(Tree, TVM_GETIMAGELIST, TVSIL_STATE, 0)), states);
    TVITEM it;
    it.mask = TVIF_STATE;
    it.hItem = a;
    // The state picture index lives in bits 12 to 15 of the state, so 2 << 12 picks the third
    // piece, the green one.
    it.state = 2 << 12;
    it.stateMask = TVIS_STATEIMAGEMASK;
    ASSERT_TRUE(SendMessage(Tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it)));
    RECT r{};
    std::memcpy(static_cast<void*>(&r), &a, sizeof(a));
    ASSERT_TRUE(SendMessage(Tree, TVM_GETITEMRECT, TRUE_, reinterpret_cast<LPARAM>(&r)));
    // Twice 16 + 3 is 38: the state picture takes 0 to 15 and the node picture starts at 19.
    EXPECT_EQ(r.left, 38);  // two pictures of 16 and their gaps come first
    HeadlessProcessMessages();
    // 8 is the middle of the state picture and 27 = 19 + 8 the middle of the node picture. Each
    // spot is checked both by hit test and by the colour on screen, so drawing and hit testing
    // must agree on the layout.
    struct {
        int X;
        UINT Flags;
        COLORREF Colour;
    } spots[] = {{8, TVHT_ONITEMSTATEICON, RGB(0, 200, 0)}, {27, TVHT_ONITEMICON, RGB(255, 0, 0)}};
    for (auto& s : spots) {
        TVHITTESTINFO hit;
        hit.pt = POINT{s.X, (r.top + r.bottom) / 2};
        SendMessage(Tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        EXPECT_EQ(hit.hItem, a);
        EXPECT_EQ(hit.flags, s.Flags) << s.X;
        POINT p = hit.pt;
        ClientToScreen(Tree, &p);
        EXPECT_EQ(ScreenAt(p.x, p.y), s.Colour) << s.X;
    }
    // The tree still holds both lists, so it is destroyed before them.
    DestroyWindow(Tree);
    ImageList_Destroy(normal);
    ImageList_Destroy(states);
}

} // namespace
