// The "SysTreeView32" window class: a tree of labelled items shown as
// indented rows, expanded and collapsed (asking the parent first, which lets
// it add children lazily for items that only claim to have some), one
// selected item, label editing in an "EDIT" child, sorting, hit testing,
// custom drawing and scroll information kept for external bars.
#include "platform/user/controls/Controls.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Shapes.h"
#include "platform/gdi/SysColors.h"
#include "platform/gdi/Text.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Messages.h"
#include "platform/user/Painting.h"
#include "platform/user/ScrollInfo.h"
#include "platform/user/UserTypes.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// Each message enters through TreeProc, which flattens the expanded branches of the node tree into
// a list of rows and then offers the message to painting, mouse, keys, node messages and view
// messages in turn. Handles are node addresses, checked against the set of live nodes before use.
// Row numbers, hit tests, scroll ranges and drawing work from the flattened list, so a change to
// nodes, sizes or pictures has to end in a rebuild of it. Expanding, selecting and label editing
// ask the parent window first through WM_NOTIFY, and since the parent can delete nodes while it
// answers, liveness is checked again afterwards.
struct _TREEITEM {
    std::string Text;
    int Image = 0;
    int SelImage = 0;
    LPARAM Param = 0;
    UINT State = 0;
    // Counts only once ClaimSet is true; until then the child state follows from Kids.
    int Children = 0;  // what the item claims (I_CHILDRENCALLBACK: ask)
    bool ClaimSet = false;
    // Null for the hidden root alone; a top-level item points at TTree::Root, which is how Level
    // and the button tests recognise it.
    _TREEITEM* Parent = nullptr;
    // Display order. The pointers are raw: a node is freed by DeleteNode or, with the window, by
    // WM_NCDESTROY.
    std::vector<_TREEITEM*> Kids;
};

namespace {

using TNode = _TREEITEM;

// The state of one tree window. Sel, Drop, Editing and Rows point at nodes owned through the tree,
// so DeleteNode clears the first three and its callers rebuild Rows.
struct TTree {
    HWND Wnd = nullptr;
    // A hidden parent for the top-level items. It is not in Live and has no row, so TVI_ROOT has
    // to be translated to it explicitly.
    TNode Root;
    // Every inserted node until it is deleted, root excluded. It validates handles, gives the item
    // count and is the list from which the nodes are freed at the end.
    std::unordered_set<TNode*> Live;
    std::vector<TNode*> Rows;  // the visible items, top to bottom
    TNode* Sel = nullptr;
    TNode* Drop = nullptr;
    // Index into Rows of the first row shown, counted in rows; XOffset beside it counts pixels.
    int Top = 0;
    int XOffset = 0;
    int ItemHeight = 0;  // 0: from the font
    COLORREF Back = static_cast<COLORREF>(-1);  // -1: the system window colour
    int Indent = 19;
    // Right edge of the widest row in pixels before scrolling, recomputed by Rebuild; it bounds
    // XOffset and the horizontal range.
    int MaxWidth = 0;
    // Inserted visible rows not yet in Rows: a run of inserts rebuilds the
    // rows once, at the next other message, instead of once per node.
    bool RowsStale = false;
    HFONT Font = nullptr;
    HIMAGELIST Images = nullptr;
    HIMAGELIST StateImages = nullptr;  // TVSIL_STATE: by the node's state image index
    TLabelEditor Editor;
    // The node whose label is being edited. DeleteNode resets it to null, and EndEdit then closes
    // the editor without reporting to the parent.
    TNode* Editing = nullptr;
};

DWORD Style(const TTree* t) { return static_cast<DWORD>(GetWindowLong(t->Wnd, GWL_STYLE)); }

HFONT UsedFont(const TTree* t) { return t->Font ? t->Font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Turns a handle from outside into a node. The address is looked up in Live without being
// dereferenced, so an unknown handle gives null. TVI_ROOT gives null too, and callers that accept
// it test for it first.
TNode* Node(const TTree* t, HTREEITEM h)
{
    if (!h)
        return nullptr;
    auto* n = reinterpret_cast<TNode*>(h);
    return t->Live.count(n) ? n : nullptr;
}

bool Expanded(const TNode* n) { return (n->State & TVIS_EXPANDED) != 0; }

// Depth below the top-level items. The loop stops at the hidden root, whose Parent is null: a
// top-level item gives 0, its child 1, its grandchild 2.
int Level(const TNode* n)
{
    int l = 0;
    for (const TNode* p = n->Parent; p && p->Parent; p = p->Parent)
        ++l;
    return l;
}

// A height set by TVM_SETITEMHEIGHT wins; otherwise the used font is measured in a memory DC and 3
// pixels are added, so a 13 pixel font gives rows of 16. The result is at least 1 because other
// methods divide by it.
int RowHeight(const TTree* t)
{
    if (t->ItemHeight > 0)
        return t->ItemHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, UsedFont(t));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The old font goes back before the DC is deleted, so that the tree's font is not left
    // selected in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(1, tm.tmHeight + 3);
}

// Counts whole rows, so a row cut off at the bottom is left out: a client 100 pixels high with
// rows of 18 gives 5. The minimum of 1 keeps paging and scroll limits usable in a tiny window.
int VisibleRows(const TTree* t)
{
    RECT c;
    GetClientRect(t->Wnd, &c);
    return std::max(1, static_cast<int>((c.bottom - c.top) / RowHeight(t)));
}

// The room the item pictures take in front of the labels.
int Room(HIMAGELIST list)
{
    int cx = 0, cy = 0;
    // The picture's width plus a gap of 3 pixels, or 0 when there is no list or its size can't be
    // read; a 16 pixel icon takes 19.
    return list && ImageList_GetIconSize(list, &cx, &cy) ? cx + 3 : 0;
}
int NormalRoom(const TTree* t) { return Room(t->Images); }
int StateRoom(const TTree* t) { return Room(t->StateImages); }
// The pictures left of the label: the state picture, then the node's own.
int ImageRoom(const TTree* t) { return NormalRoom(t) + StateRoom(t); }

int Margin(const TTree* t)
{
    // With TVS_LINESATROOT the top-level items move right by one indent, which leaves a column for
    // their own expand buttons.
    return (Style(t) & (TVS_LINESATROOT)) ? t->Indent : 0;
}

int TextWidth(const TTree* t, const std::string& s)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, UsedFont(t));
    SIZE sz{};
    GetTextExtentPoint32(dc, s, -1, &sz);
    SelectObject(dc, old);
    DeleteDC(dc);
    return sz.cx;
}

// Client rectangle of a label on the given row, used for drawing, hit testing and placing the
// editor. With indent 19, no margin, pictures or offset, a level 2 item starts at x = 38; on row 5
// with Top 3 and rows of 16 its y is 32. Rows above Top get negative y values.
RECT LabelRect(const TTree* t, const TNode* n, int row)
{
    int h = RowHeight(t);
    int x = Margin(t) + Level(n) * t->Indent + ImageRoom(t) - t->XOffset;
    int y = (row - t->Top) * h;
    // The 4 extra pixels leave 2 on either side of the text; Paint insets the text by the first 2.
    // Rebuild adds the same 4 to MaxWidth.
    return RECT{x, y, x + TextWidth(t, n->Text) + 4, y + h};
}

// Publishes both scroll states from Rows, Top, MaxWidth and XOffset. The vertical bar counts rows
// and the horizontal one pixels.
void UpdateScroll(TTree* t)
{
    RECT c;
    GetClientRect(t->Wnd, &c);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range includes its last value, hence the minus 1: 20 rows span 0 to 19, and with a page
    // of 5 the furthest position is 15, the same limit that SetTop applies.
    si.nMax = std::max(0, static_cast<int>(t->Rows.size()) - 1);
    si.nPage = static_cast<UINT>(VisibleRows(t));
    si.nPos = t->Top;
    SetScrollInfo(t->Wnd, SB_VERT, &si, TRUE_);
    si.nMax = std::max(0, t->MaxWidth - 1);
    si.nPage = static_cast<UINT>(std::max<LONG>(0, c.right - c.left));
    si.nPos = t->XOffset;
    SetScrollInfo(t->Wnd, SB_HORZ, &si, TRUE_);
}

// Recomputes Rows and MaxWidth from the node tree, then brings Top back into range, publishes the
// scroll state and asks for a repaint. It measures the text of each visible row, so its cost grows
// with the number of rows.
void Rebuild(TTree* t)
{
    t->RowsStale = false;
    t->Rows.clear();
    t->MaxWidth = 0;
    // A depth-first walk with its own stack. Children are pushed in reverse so that the first one
    // is popped first: with an expanded A holding a1 and a2, followed by B, the stack starts as B,
    // A and the rows come out as A, a1, a2, B.
    std::vector<TNode*> stack(t->Root.Kids.rbegin(), t->Root.Kids.rend());
    while (!stack.empty()) {
        TNode* n = stack.back();
        stack.pop_back();
        t->Rows.push_back(n);
        t->MaxWidth =
            std::max(t->MaxWidth, Margin(t) + Level(n) * t->Indent + ImageRoom(t) + TextWidth(t, n->Text) + 4);
        if (Expanded(n))
            stack.insert(stack.end(), n->Kids.rbegin(), n->Kids.rend());
    }
    int maxTop = std::max(0, static_cast<int>(t->Rows.size()) - VisibleRows(t));
    // Collapsing or deleting may leave fewer rows than before: with 8 rows left and 5 visible, a
    // Top of 10 falls back to 3.
    t->Top = std::clamp(t->Top, 0, maxTop);
    UpdateScroll(t);
    InvalidateRect(t->Wnd, nullptr, TRUE_);
}

// A linear search, giving -1 for a node that has no row because an ancestor is collapsed.
int RowOf(const TTree* t, const TNode* n)
{
    auto it = std::find(t->Rows.begin(), t->Rows.end(), n);
    return it == t->Rows.end() ? -1 : static_cast<int>(it - t->Rows.begin());
}

// Clamps the request so that the last page stays filled, which lets callers pass positions out of
// range. A repaint is asked for only on a real move, while the scroll state is published either
// way.
void SetTop(TTree* t, int top)
{
    int maxTop = std::max(0, static_cast<int>(t->Rows.size()) - VisibleRows(t));
    top = std::clamp(top, 0, maxTop);
    if (top != t->Top) {
        t->Top = top;
        InvalidateRect(t->Wnd, nullptr, TRUE_);
    }
    UpdateScroll(t);
}

void SetXOffset(TTree* t, int x)
{
    RECT c;
    GetClientRect(t->Wnd, &c);
    // The view can move right only as far as the widest row overhangs the client: a MaxWidth of
    // 300 in a client 200 wide allows offsets 0 to 100, and a row set that fits allows just 0.
    x = std::clamp(x, 0, std::max(0, t->MaxWidth - static_cast<int>(c.right - c.left)));
    if (x != t->XOffset) {
        t->XOffset = x;
        InvalidateRect(t->Wnd, nullptr, TRUE_);
    }
    UpdateScroll(t);
}

// Real children count even when the item claims none. Without children, any nonzero claim counts,
// including I_CHILDRENCALLBACK, so the item gets a button and can be expanded before its children
// are added.
bool HasChildren(const TNode* n) { return !n->Kids.empty() || (n->ClaimSet && n->Children != 0); }

// Describes a node for a notification. The text is left out here, and the label editing notices
// add it themselves. cChildren is reduced to 0 or 1, so a callback claim reaches the parent as 1.
void FillItem(const TNode* n, TVITEM& item)
{
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    item.hItem = reinterpret_cast<HTREEITEM>(const_cast<TNode*>(n));
    item.state = n->State;
    item.stateMask = 0xFFFF;
    item.lParam = n->Param;
    item.iImage = n->Image;
    item.iSelectedImage = n->SelImage;
    item.cChildren = HasChildren(n) ? 1 : 0;
}

// Sends a WM_NOTIFY about up to two nodes and returns the parent's answer, where nonzero means
// refusal for the "-ING" codes. Without a parent the answer is 0, so nothing is refused. The call
// is synchronous, and the parent may change the tree before it returns.
LRESULT Notify(TTree* t, UINT code, UINT action, const TNode* oldNode, const TNode* newNode)
{
    HWND parent = GetParent(t->Wnd);
    if (!parent)
        return 0;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = t->Wnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->Wnd));
    nm.hdr.code = code;
    nm.action = action;
    if (oldNode)
        FillItem(oldNode, nm.itemOld);
    if (newNode)
        FillItem(newNode, nm.itemNew);
    return SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void EnsureVisible(TTree* t, TNode* n);
void DeleteNode(TTree* t, TNode* n);
void DeleteChildren(TTree* t, TNode* n);

// Returns false when the parent refused.
bool Expand(TTree* t, TNode* n, UINT code)
{
    // The low two bits hold the action; TVE_COLLAPSERESET is a separate flag above them and is
    // tested on the full code.
    UINT what = code & 3;
    bool open = Expanded(n);
    // A toggle is resolved before the parent is told, so the notices carry a plain expand or
    // collapse.
    if (what == TVE_TOGGLE)
        what = open ? TVE_COLLAPSE : TVE_EXPAND;
    if (what == TVE_EXPAND && open)
        return true;
    // An already collapsed item still goes on when a reset is asked for, because its hidden
    // children have to be deleted.
    if (what == TVE_COLLAPSE && !open && !(code & TVE_COLLAPSERESET))
        return true;
    if (what == TVE_EXPAND && !HasChildren(n))
        return false;
    if (Notify(t, TVN_ITEMEXPANDING, what, nullptr, n))
        return false;
    // The parent may have deleted this node while handling the notice, so it is looked up again
    // before its state is touched.
    if (!t->Live.count(n))
        return false;
    if (what == TVE_EXPAND) {
        n->State |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        n->State &= ~TVIS_EXPANDED;
        if (code & TVE_COLLAPSERESET) {
            // After a reset the item counts as never expanded, and its children are gone; it keeps
            // a button only if it claims to have children.
            n->State &= ~TVIS_EXPANDEDONCE;
            DeleteChildren(t, n);
        }
        // A selection inside the collapsed branch moves to the branch.
        for (TNode* p = t->Sel ? t->Sel->Parent : nullptr; p; p = p->Parent)
            if (p == n) {
                t->Sel->State &= ~TVIS_SELECTED;
                t->Sel = n;
                n->State |= TVIS_SELECTED;
                break;
            }
    }
    // The rows are rebuilt before TVN_ITEMEXPANDED, so a parent that queries the tree from that
    // notice sees the new rows.
    Rebuild(t);
    Notify(t, TVN_ITEMEXPANDED, what, nullptr, n);
    return true;
}

// Takes children from the back, so the erase in DeleteNode has no later siblings to shift. The
// loop rereads Kids because DeleteNode removes the entry itself.
void DeleteChildren(TTree* t, TNode* n)
{
    while (!n->Kids.empty())
        DeleteNode(t, n->Kids.back());
}

// Deletes a whole branch, children before their parent, and sends TVN_DELETEITEM for each node
// while it can still be read. Rows is left holding the old pointers, so the caller has to run
// Rebuild afterwards. It must not be given the root, which has no Parent.
void DeleteNode(TTree* t, TNode* n)
{
    DeleteChildren(t, n);
    Notify(t, TVN_DELETEITEM, 0, n, nullptr);
    if (t->Sel == n)
        t->Sel = nullptr;
    if (t->Drop == n)
        t->Drop = nullptr;
    if (t->Editing == n)
        t->Editing = nullptr;
    auto& kids = n->Parent->Kids;
    kids.erase(std::find(kids.begin(), kids.end(), n));
    t->Live.erase(n);
    delete n;
}

// Expands collapsed ancestors and then scrolls by the least amount that brings the row into view.
// If the parent window refuses an expansion, the node still has no row and the view stays where it
// is.
void EnsureVisible(TTree* t, TNode* n)
{
    // Works from the innermost ancestor outwards. The node gets its row once the outermost
    // collapsed ancestor has opened, since Rebuild descends only through expanded items.
    for (TNode* p = n->Parent; p && p != &t->Root; p = p->Parent)
        if (!Expanded(p))
            Expand(t, p, TVE_EXPAND);
    int row = RowOf(t, n);
    if (row < 0)
        return;
    if (row < t->Top)
        SetTop(t, row);
    else if (row >= t->Top + VisibleRows(t))
        SetTop(t, row - VisibleRows(t) + 1);
}

// Returns false when the parent refused.
bool Select(TTree* t, TNode* n, UINT action)
{
    // Selecting the current item again counts as success and sends no notices. A null n clears the
    // selection.
    if (n == t->Sel)
        return true;
    if (Notify(t, TVN_SELCHANGING, action, t->Sel, n))
        return false;
    // The node may have been deleted during TVN_SELCHANGING; this is also reported as a failure.
    if (n && !t->Live.count(n))
        return false;
    // Read after the first notice, because deleting the old selection there would have set Sel to
    // null.
    TNode* old = t->Sel;
    if (old)
        old->State &= ~TVIS_SELECTED;
    t->Sel = n;
    if (n) {
        n->State |= TVIS_SELECTED;
        EnsureVisible(t, n);
    }
    InvalidateRect(t->Wnd, nullptr, TRUE_);
    // EnsureVisible can expand items and so call the parent again, which may have deleted the old
    // node. It is checked against Live before it is described in the notice.
    Notify(t, TVN_SELCHANGED, action, old && t->Live.count(old) ? old : nullptr, n);
    return true;
}

// Adds one node and returns it, or null for a missing structure or an unknown parent. A null
// hParent means the root, just as TVI_ROOT does. Rows is not rebuilt here; at most it is marked
// stale, and TreeProc catches up on the next message of another kind.
TNode* Insert(TTree* t, const TVINSERTSTRUCT* is)
{
    if (!is)
        return nullptr;
    TNode* parent = (is->hParent == TVI_ROOT || !is->hParent) ? &t->Root : Node(t, is->hParent);
    if (!parent)
        return nullptr;
    auto n = std::make_unique<TNode>();
    const TVITEM& item = is->item;
    if ((item.mask & TVIF_TEXT) && item.pszText)
        n->Text = item.pszText;
    if (item.mask & TVIF_IMAGE)
        n->Image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        n->SelImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM)
        n->Param = item.lParam;
    if (item.mask & TVIF_STATE)
        n->State = item.state & item.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    if (item.mask & TVIF_CHILDREN) {
        n->Children = item.cChildren;
        n->ClaimSet = true;
    }
    n->Parent = parent;
    auto& kids = parent->Kids;
    // The end is the default place: it serves TVI_LAST, a null hInsertAfter and a sibling handle
    // that isn't found under this parent.
    std::size_t at = kids.size();
    if (is->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (is->hInsertAfter == TVI_SORT) {
        at = 0;
        // Steps past equal labels too, so items with the same text keep their insertion order:
        // inserting "b" into a, b, c gives index 2. This assumes that the siblings are already
        // sorted.
        while (at < kids.size() && AnsiCompareText(kids[at]->Text, n->Text) <= 0)
            ++at;
    } else if (is->hInsertAfter && is->hInsertAfter != TVI_LAST) {
        TNode* after = Node(t, is->hInsertAfter);
        auto it = std::find(kids.begin(), kids.end(), after);
        if (it != kids.end())
            at = static_cast<std::size_t>(it - kids.begin()) + 1;
    }
    // From here the tree owns the node, through its parent's Kids and the entry in Live.
    TNode* raw = n.release();
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), raw);
    t->Live.insert(raw);
    // Under a collapsed parent the new node has no row, so the existing rows stay valid.
    if (parent == &t->Root || Expanded(parent))
        t->RowsStale = true;
    InvalidateRect(t->Wnd, nullptr, TRUE_);  // the new row or the parent's button
    return raw;
}

// Answers the TVM_GETNEXTITEM relations. The first group needs no start node and ignores n; the
// rest give null when n is null.
TNode* NextItem(TTree* t, UINT flag, TNode* n)
{
    switch (flag) {
    case TVGN_ROOT: return t->Root.Kids.empty() ? nullptr : t->Root.Kids.front();
    case TVGN_CARET: return t->Sel;
    case TVGN_DROPHILITE: return t->Drop;
    // Top is a valid index whenever there are rows, because Rebuild and SetTop clamp it to them.
    case TVGN_FIRSTVISIBLE: return t->Rows.empty() ? nullptr : t->Rows[static_cast<std::size_t>(t->Top)];
    // The last row of the whole list, even when it lies below the client area.
    case TVGN_LASTVISIBLE: return t->Rows.empty() ? nullptr : t->Rows.back();
    default: break;
    }
    if (!n)
        return nullptr;
    switch (flag) {
    // The hidden root is not given out: the parent of a top-level item is null.
    case TVGN_PARENT: return n->Parent == &t->Root ? nullptr : n->Parent;
    case TVGN_CHILD: return n->Kids.empty() ? nullptr : n->Kids.front();
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        auto& kids = n->Parent->Kids;
        auto it = std::find(kids.begin(), kids.end(), n);
        if (flag == TVGN_NEXT)
            return it + 1 == kids.end() ? nullptr : *(it + 1);
        return it == kids.begin() ? nullptr : *(it - 1);
    }
    // Neighbours by row rather than by sibling, so the next one may be a child or belong to
    // another branch. A node hidden in a collapsed branch has no neighbours here.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        int row = RowOf(t, n);
        if (row < 0)
            return nullptr;
        row += flag == TVGN_NEXTVISIBLE ? 1 : -1;
        return row >= 0 && row < static_cast<int>(t->Rows.size()) ? t->Rows[static_cast<std::size_t>(row)] : nullptr;
    }
    default: return nullptr;
    }
}

// Finds the row under a client point and names the part that was hit. Outside the client the flags
// may combine, such as above and to the left, and no item is returned. Inside, exactly one flag is
// set, and an item is returned for the full width of its row.
TNode* HitTest(TTree* t, POINT p, UINT* flags)
{
    RECT c;
    GetClientRect(t->Wnd, &c);
    UINT f = 0;
    TNode* hit = nullptr;
    if (p.y < c.top)
        f |= TVHT_ABOVE;
    if (p.y >= c.bottom)
        f |= TVHT_BELOW;
    if (p.x < c.left)
        f |= TVHT_TOLEFT;
    if (p.x >= c.right)
        f |= TVHT_TORIGHT;
    if (!f) {
        int row = t->Top + static_cast<int>(p.y / RowHeight(t));
        if (row < static_cast<int>(t->Rows.size())) {
            hit = t->Rows[static_cast<std::size_t>(row)];
            RECT lr = LabelRect(t, hit, row);
            // Tests run from right to left: past the label, label, the item's own icon, state
            // icon, button, and what remains is indent. Each test relies on the earlier ones
            // having failed.
            if (p.x >= lr.right)
                f = TVHT_ONITEMRIGHT;
            else if (p.x >= lr.left)
                f = TVHT_ONITEMLABEL;
            else if (p.x >= lr.left - NormalRoom(t))
                f = TVHT_ONITEMICON;
            else if (p.x >= lr.left - ImageRoom(t))
                f = TVHT_ONITEMSTATEICON;
            else if (p.x >= lr.left - ImageRoom(t) - t->Indent && HasChildren(hit) && (Style(t) & TVS_HASBUTTONS) &&
                     (hit->Parent != &t->Root || (Style(t) & TVS_LINESATROOT)))
                f = TVHT_ONITEMBUTTON;
            else
                f = TVHT_ONITEMINDENT;
        } else {
            f = TVHT_NOWHERE;
        }
    }
    if (flags)
        *flags = f;
    return hit;
}

COLORREF BackColor(const TTree* t)
{
    return t->Back == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_WINDOW) : t->Back;
}

// Draws from Top down to the last row that is at least partly inside the client. Custom drawing
// follows the parent's answers: the answer to the first notice decides whether per-item notices
// are sent, and each item's answer may skip the default drawing or ask for a notice after it.
void Paint(TTree* t, HDC dc)
{
    RECT c;
    GetClientRect(t->Wnd, &c);
    // The whole client in the tree's background first: the room below the
    // last row keeps it too.
    HBRUSH backBrush = CreateSolidBrush(BackColor(t));
    FillRect(dc, &c, backBrush);
    DeleteObject(backBrush);
    HGDIOBJ oldFont = SelectObject(dc, UsedFont(t));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    HWND parent = GetParent(t->Wnd);
    NMTVCUSTOMDRAW cd;
    cd.nmcd.hdr.hwndFrom = t->Wnd;
    cd.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->Wnd));
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = c;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    LRESULT pre = parent ? SendMessage(parent, WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd)) : 0;
    const int h = RowHeight(t);
    const bool focused = GetFocus() == t->Wnd;
    // Compares the row's top edge with the client's bottom, so a partly covered last row is drawn
    // although VisibleRows doesn't count it.
    for (int row = t->Top; row < static_cast<int>(t->Rows.size()) && (row - t->Top) * h < c.bottom; ++row) {
        TNode* n = t->Rows[static_cast<std::size_t>(row)];
        RECT lr = LabelRect(t, n, row);
        // Whether the selection is shown as highlighted. An unfocused tree without
        // TVS_SHOWSELALWAYS hides the highlight, although the item still draws its selected image.
        const bool sel = n == t->Sel && (focused || (Style(t) & TVS_SHOWSELALWAYS));
        COLORREF text = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        COLORREF back = sel ? GetSysColor(COLOR_HIGHLIGHT) : BackColor(t);
        LRESULT itemResult = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.nmcd.rc = RECT{c.left, lr.top, c.right, lr.bottom};
            cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(n);
            cd.nmcd.uItemState = (n == t->Sel ? CDIS_SELECTED : 0) | (n == t->Sel && focused ? CDIS_FOCUS : 0);
            cd.nmcd.lItemlParam = n->Param;
            // The default colours go out in the structure and are read back after the call, so the
            // parent changes a row's look by overwriting them.
            cd.clrText = text;
            cd.clrTextBk = back;
            cd.iLevel = Level(n);
            itemResult = SendMessage(parent, WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
            // The parent may destroy the window from this notice; the state in t must not be read
            // after that.
            if (!IsWindow(t->Wnd))
                return;
            text = cd.clrText;
            back = cd.clrTextBk;
        }
        if (!(itemResult & CDRF_SKIPDEFAULT)) {
            // The expand button.
            if ((Style(t) & TVS_HASBUTTONS) && HasChildren(n) &&
                (n->Parent != &t->Root || (Style(t) & TVS_LINESATROOT))) {
                // Centres a 9 pixel box in the indent column left of the pictures: with indent 19
                // it starts 13 pixels left of them and ends 4 pixels before them. The vertical
                // stroke that turns the minus into a plus is added for collapsed items.
                int bx = lr.left - ImageRoom(t) - t->Indent / 2 - 4, by = (lr.top + lr.bottom) / 2 - 4;
                RECT b{bx, by, bx + 9, by + 9};
                FrameRect(dc, &b, GetSysColorBrush(COLOR_GRAYTEXT));
                RECT minus{bx + 2, by + 4, bx + 7, by + 5};
                FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
                if (!Expanded(n)) {
                    RECT plus{bx + 4, by + 2, bx + 5, by + 7};
                    FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
                }
            }
            if (int room = NormalRoom(t)) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(t->Images, &cx, &cy);
                ImageList_Draw(t->Images, n == t->Sel ? n->SelImage : n->Image, dc, lr.left - room,
                               (lr.top + lr.bottom - cy) / 2, ILD_TRANSPARENT);
            }
            // The state picture's index sits in bits 12 to 15 of State: 0x2000 gives picture 2.
            // Index 0 means none, so the first picture of that list is not drawn, but the room in
            // front of the label stays reserved.
            if (int index = static_cast<int>((n->State & TVIS_STATEIMAGEMASK) >> 12); index > 0 && StateRoom(t)) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(t->StateImages, &cx, &cy);
                ImageList_Draw(t->StateImages, index, dc, lr.left - ImageRoom(t), (lr.top + lr.bottom - cy) / 2,
                               ILD_TRANSPARENT);
            }
            // The text is drawn transparently, so a highlight or a different background has to be
            // filled in first. For a row in the plain window colour the fill at the top of Paint
            // is enough.
            if (sel || back != GetSysColor(COLOR_WINDOW)) {
                HBRUSH b = CreateSolidBrush(back);
                FillRect(dc, &lr, b);
                DeleteObject(b);
            }
            SetTextColor(dc, text);
            RECT tr = lr;
            tr.left += 2;
            // DT_NOPREFIX keeps an ampersand in a label as a visible character instead of turning
            // it into an underline.
            DrawText(dc, n->Text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (n == t->Sel && focused)
                DrawFocusRect(dc, &lr);
        }
        if (itemResult & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            SendMessage(parent, WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
            if (!IsWindow(t->Wnd))
                return;
        }
    }
    if (pre & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        // The item notices narrowed the rectangle to one row; the closing notice covers the whole
        // client again.
        cd.nmcd.rc = c;
        SendMessage(parent, WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Closes the label editor and, unless the node has gone, reports the result. The new text is
// stored only if the edit wasn't cancelled and the parent answered nonzero; without a parent the
// old label stays. It does nothing when no edit is running.
void EndEdit(TTree* t, bool cancel)
{
    if (!t->Editor.Active())
        return;
    TNode* n = t->Editing;
    t->Editing = nullptr;
    std::string text = t->Editor.Close();
    // The parent's answer may destroy the tree (and this state with its window).
    HWND wnd = t->Wnd;
    if (n && t->Live.count(n)) {
        HWND parent = GetParent(wnd);
        NMTVDISPINFO di;
        di.hdr.hwndFrom = t->Wnd;
        di.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->Wnd));
        di.hdr.code = TVN_ENDLABELEDIT;
        FillItem(n, di.item);
        di.item.mask |= TVIF_TEXT;
        // A null text pointer tells the parent that the edit was cancelled.
        di.item.pszText = cancel ? nullptr : text.data();
        di.item.cchTextMax = static_cast<int>(text.size() + 1);
        LRESULT ok = parent ? SendMessage(parent, WM_NOTIFY, di.hdr.idFrom, reinterpret_cast<LPARAM>(&di)) : 0;
        if (!IsWindow(wnd))
            return;
        // The window survived, but the node may still have been deleted by the parent's handler.
        if (!cancel && ok && t->Live.count(n)) {
            n->Text = text;
            // A new label changes the row's width, and with it MaxWidth and the horizontal range.
            Rebuild(t);
        }
    }
    InvalidateRect(t->Wnd, nullptr, TRUE_);
}

// Starts editing a label and returns the edit window, or null if the node is gone, the parent
// refused with a nonzero answer, or the item could not be given a row.
HWND EditLabel(TTree* t, TNode* n)
{
    // One editor serves the tree, so an edit in progress is finished first, as an accepted one.
    // That calls the parent, which may delete n, hence the liveness test that follows.
    EndEdit(t, false);
    if (!n || !IsWindow(t->Wnd) || !t->Live.count(n))
        return nullptr;
    HWND parent = GetParent(t->Wnd);
    NMTVDISPINFO di;
    di.hdr.hwndFrom = t->Wnd;
    di.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->Wnd));
    di.hdr.code = TVN_BEGINLABELEDIT;
    FillItem(n, di.item);
    di.item.mask |= TVIF_TEXT;
    di.item.pszText = n->Text.data();
    if (parent && SendMessage(parent, WM_NOTIFY, di.hdr.idFrom, reinterpret_cast<LPARAM>(&di)))
        return nullptr;
    if (!IsWindow(t->Wnd) || !t->Live.count(n))
        return nullptr;
    // Scrolling comes before measuring, because LabelRect depends on Top.
    EnsureVisible(t, n);
    int row = RowOf(t, n);
    if (row < 0)
        return nullptr;
    RECT lr = LabelRect(t, n, row);
    // Leaves space for typing: the editor is 20 pixels wider than the label and at least 60 wide.
    lr.right = std::max<LONG>(lr.right + 20, lr.left + 60);
    t->Editing = n;
    HWND e = t->Editor.Open(t->Wnd, lr, n->Text, UsedFont(t));
    if (!e)
        t->Editing = nullptr;
    return e;
}

// Reorders the children in place, and the whole branch below them when recurse is set. The sort is
// stable, so items that compare equal keep their order. A callback receives the items' Param
// values, not their handles. The caller has to rebuild the rows afterwards.
void SortKids(TTree* t, TNode* n, bool recurse, PFNTVCOMPARE cmp, LPARAM data)
{
    if (cmp)
        std::stable_sort(n->Kids.begin(), n->Kids.end(),
                         [&](const TNode* a, const TNode* b) { return cmp(a->Param, b->Param, data) < 0; });
    else
        std::stable_sort(n->Kids.begin(), n->Kids.end(),
                         [](const TNode* a, const TNode* b) { return AnsiCompareText(a->Text, b->Text) < 0; });
    if (recurse)
        for (TNode* k : n->Kids)
            SortKids(t, k, true, cmp, data);
}

// Movement keys compute a target row, which is clamped and selected at the end; the other keys act
// at once and return. With no selection the row is -1, so Down gives row 0.
void KeyDown(TTree* t, WPARAM vk)
{
    if (t->Rows.empty())
        return;
    TNode* cur = t->Sel;
    int row = cur ? RowOf(t, cur) : -1;
    int target = -1;
    switch (vk) {
    case VK_UP: target = row < 0 ? 0 : row - 1; break;
    case VK_DOWN: target = row + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = static_cast<int>(t->Rows.size()) - 1; break;
    // A page moves one row less than fits, so one row of the old page stays in view: with 10
    // visible rows, Page Down goes from row 3 to row 12.
    case VK_PRIOR: target = row - (VisibleRows(t) - 1); break;
    case VK_NEXT: target = row + (VisibleRows(t) - 1); break;
    // Left first closes an open item, and on a closed one moves to its parent; a top-level item
    // has nowhere further to go.
    case VK_LEFT:
        if (cur && Expanded(cur))
            Expand(t, cur, TVE_COLLAPSE);
        else if (cur && cur->Parent != &t->Root)
            Select(t, cur->Parent, TVC_BYKEYBOARD);
        return;
    // Right mirrors this: it opens a closed item and, once open, steps to its first child.
    case VK_RIGHT:
        if (cur && !Expanded(cur))
            Expand(t, cur, TVE_EXPAND);
        else if (cur && !cur->Kids.empty())
            Select(t, cur->Kids.front(), TVC_BYKEYBOARD);
        return;
    case VK_ADD:
        if (cur)
            Expand(t, cur, TVE_EXPAND);
        return;
    case VK_SUBTRACT:
        if (cur)
            Expand(t, cur, TVE_COLLAPSE);
        return;
    case VK_F2:
        if (cur && (Style(t) & TVS_EDITLABELS))
            EditLabel(t, cur);
        return;
    default: return;
    }
    target = std::clamp(target, 0, static_cast<int>(t->Rows.size()) - 1);
    Select(t, t->Rows[static_cast<std::size_t>(target)], TVC_BYKEYBOARD);
}

void Scroll(TTree* t, int bar, WPARAM wParam)
{
    WORD code = LOWORD(wParam);
    if (code == SB_ENDSCROLL)
        return;
    int pos = 0;
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
        // The message carries 16 bits; a caller that set the whole position
        // with SetScrollInfo first is taken at its word when the two agree.
        const int whole = GetScrollPos(t->Wnd, bar);
        // Positions above 65535 don't fit into the message. For a stored position of 70000 the low
        // word is 4464; if the message also carries 4464, 70000 is used, otherwise the 16-bit
        // value itself.
        pos = LOWORD(static_cast<DWORD>(whole)) == HIWORD(wParam) ? whole : HIWORD(wParam);
    } else {
        // One line step is a single row vertically and one indent in pixels horizontally. SetTop
        // and SetXOffset clamp the result.
        pos = ScrollRequestPos(t->Wnd, bar, code, bar == SB_VERT ? 1 : t->Indent);
    }
    if (bar == SB_VERT)
        SetTop(t, pos);
    else
        SetXOffset(t, pos);
}

// Mouse input: selecting, expanding by the button or a double click, the
// wheel.
std::optional<LRESULT> TreeMouse(TTree* t, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != wnd) {
            SetFocus(wnd);
            // The focus's notices may have destroyed the tree.
            if (!IsWindow(wnd) || reinterpret_cast<TTree*>(GetWindowLongPtr(wnd, 0)) != t)
                return 0;
        }
        UINT flags = 0;
        TNode* n = HitTest(t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        if (!n)
            return 0;
        // A click on the button toggles the branch and leaves the selection request out.
        if (flags & TVHT_ONITEMBUTTON) {
            Expand(t, n, TVE_TOGGLE);
            return 0;
        }
        if (msg == WM_LBUTTONDBLCLK) {
            HWND parent = GetParent(wnd);
            NMHDR nm{wnd, static_cast<UINT_PTR>(GetDlgCtrlID(wnd)), NM_DBLCLK};
            // A nonzero answer from the parent suppresses the default toggle, and the node is
            // checked again because the handler may have deleted it.
            if (!(parent && SendMessage(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm))) &&
                t->Live.count(n))
                Expand(t, n, TVE_TOGGLE);
            return 0;
        }
        if (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)) {
            // Taken before Select changes Sel: a click on the label of an item that was already
            // selected starts editing, while the click that selects it does not.
            bool again = n == t->Sel;
            Select(t, n, TVC_BYMOUSE);
            if (again && (flags & TVHT_ONITEMLABEL) && (Style(t) & TVS_EDITLABELS))
                EditLabel(t, n);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Three rows per wheel notch of 120: a delta of 120 lowers Top by 3 and -120 raises it by
        // 3. The cast to SHORT keeps the sign of the high word, and a half notch of 60 moves one
        // row after truncation.
        SetTop(t, t->Top - 3 * static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA);
        return 0;
    default:
        return std::nullopt;
    }
}

// Keys: moving the selection, expanding and collapsing.
std::optional<LRESULT> TreeKeys(TTree* t, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        KeyDown(t, wParam);
        return 0;
    default:
        return std::nullopt;
    }
}

// The tree's own messages about nodes (TVM_*): inserting, deleting, expanding,
// reading and changing them, walking and sorting.
std::optional<LRESULT> TreeItemMessages(TTree* t, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case TVM_INSERTITEM:
        return reinterpret_cast<LRESULT>(Insert(t, reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
    case TVM_DELETEITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        // TVI_ROOT or a null handle empties the tree but keeps the hidden root itself.
        if (h == TVI_ROOT || !h) {
            DeleteChildren(t, &t->Root);
        } else {
            TNode* n = Node(t, h);
            if (!n)
                return FALSE_;
            DeleteNode(t, n);
        }
        // Rows still holds the deleted nodes at this point, so it has to be rebuilt before
        // anything draws or searches it.
        Rebuild(t);
        return TRUE_;
    }
    case TVM_EXPAND: {
        TNode* n = Node(t, reinterpret_cast<HTREEITEM>(lParam));
        return n && Expand(t, n, static_cast<UINT>(wParam)) ? TRUE_ : FALSE_;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(t->Live.size());
    case TVM_GETNEXTITEM: {
        TNode* n = Node(t, reinterpret_cast<HTREEITEM>(lParam));
        return reinterpret_cast<LRESULT>(NextItem(t, static_cast<UINT>(wParam), n));
    }
    case TVM_SELECTITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        TNode* n = Node(t, h);
        // A null handle is a valid request to clear the selection or drop target; an unknown
        // handle is an error.
        if (h && !n)
            return FALSE_;
        switch (wParam) {
        case TVGN_CARET: return Select(t, n, TVC_UNKNOWN) ? TRUE_ : FALSE_;
        case TVGN_DROPHILITE:
            // At most one item carries the drop highlight, so the flag moves from the old target
            // to the new one.
            if (t->Drop)
                t->Drop->State &= ~TVIS_DROPHILITED;
            t->Drop = n;
            if (n)
                n->State |= TVIS_DROPHILITED;
            InvalidateRect(wnd, nullptr, TRUE_);
            return TRUE_;
        case TVGN_FIRSTVISIBLE:
            if (!n)
                return FALSE_;
            EnsureVisible(t, n);
            SetTop(t, RowOf(t, n));
            return TRUE_;
        default: return FALSE_;
        }
    }
    case TVM_GETITEM: {
        auto* item = reinterpret_cast<TVITEM*>(lParam);
        TNode* n = item ? Node(t, item->hItem) : nullptr;
        if (!n)
            return FALSE_;
        if ((item->mask & TVIF_TEXT) && item->cchTextMax > 0)
            CopyText(n->Text, item->pszText, static_cast<std::size_t>(item->cchTextMax));
        if (item->mask & TVIF_IMAGE)
            item->iImage = n->Image;
        if (item->mask & TVIF_SELECTEDIMAGE)
            item->iSelectedImage = n->SelImage;
        if (item->mask & TVIF_PARAM)
            item->lParam = n->Param;
        if (item->mask & TVIF_STATE)
            item->state = n->State & item->stateMask;
        if (item->mask & TVIF_CHILDREN)
            item->cChildren = n->ClaimSet ? n->Children : static_cast<int>(n->Kids.size() > 0);
        return TRUE_;
    }
    case TVM_SETITEM: {
        const auto* item = reinterpret_cast<const TVITEM*>(lParam);
        TNode* n = item ? Node(t, item->hItem) : nullptr;
        if (!n)
            return FALSE_;
        if ((item->mask & TVIF_TEXT) && item->pszText)
            n->Text = item->pszText;
        if (item->mask & TVIF_IMAGE)
            n->Image = item->iImage;
        if (item->mask & TVIF_SELECTEDIMAGE)
            n->SelImage = item->iSelectedImage;
        if (item->mask & TVIF_PARAM)
            n->Param = item->lParam;
        if (item->mask & TVIF_STATE) {
            // The caller can't set or clear these two bits here, for the reason given in Insert:
            // with a stateMask of 0xFFFF the other bits are replaced and these keep their old
            // values.
            UINT keep = TVIS_SELECTED | TVIS_EXPANDED;
            UINT mask = item->stateMask & ~keep;
            n->State = (n->State & ~mask) | (item->state & mask);
        }
        if (item->mask & TVIF_CHILDREN) {
            n->Children = item->cChildren;
            n->ClaimSet = true;
        }
        // Text, child claims and other fields share one rebuild, because a new text may alter the
        // widest row.
        Rebuild(t);
        return TRUE_;
    }
    case TVM_SORTCHILDREN: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        TNode* n = (h == TVI_ROOT || !h) ? &t->Root : Node(t, h);
        if (!n)
            return FALSE_;
        SortKids(t, n, wParam != 0, nullptr, 0);
        Rebuild(t);
        return TRUE_;
    }
    case TVM_SORTCHILDRENCB: {
        const auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!cb || !cb->lpfnCompare)
            return FALSE_;
        TNode* n = (cb->hParent == TVI_ROOT || !cb->hParent) ? &t->Root : Node(t, cb->hParent);
        if (!n)
            return FALSE_;
        SortKids(t, n, wParam != 0, cb->lpfnCompare, cb->lParam);
        Rebuild(t);
        return TRUE_;
    }
    default:
        return std::nullopt;
    }
}

// The tree's own messages about its look and editing (TVM_*): measures,
// pictures, label editing, hit tests and scrolling into view.
std::optional<LRESULT> TreeViewMessages(TTree* t, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE_;
        HTREEITEM h;
        // On entry the first bytes of the rectangle hold the item handle, and on return the same
        // memory receives the result. The handle is therefore copied out before anything is
        // written.
        std::memcpy(&h, r, sizeof(h));
        TNode* n = Node(t, h);
        int row = n ? RowOf(t, n) : -1;
        if (row < 0)
            return FALSE_;
        RECT lr = LabelRect(t, n, row);
        // A zero wParam asks for the whole row, so the label's sides are stretched to the client's
        // edges.
        if (!wParam) {
            RECT c;
            GetClientRect(wnd, &c);
            lr.left = c.left;
            lr.right = c.right;
        }
        *r = lr;
        return TRUE_;
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleRows(t);
    case TVM_SETBKCOLOR: {
        const COLORREF old = t->Back;
        t->Back = static_cast<COLORREF>(lParam);
        InvalidateRect(wnd, nullptr, TRUE_);
        return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(t->Back);
    case TVM_GETINDENT:
        return t->Indent;
    case TVM_SETINDENT:
        // A minimum of 4 keeps levels distinguishable; out-of-range requests are clamped rather
        // than refused.
        t->Indent = std::clamp(ToInt(wParam), 4, 200);
        Rebuild(t);
        return 0;
    case TVM_SETITEMHEIGHT: {
        int old = RowHeight(t);
        // Read as a signed 16-bit value, so 0xFFFF means -1. Zero and negative heights return to
        // the font's height, and larger ones are capped at 255.
        int h = static_cast<SHORT>(LOWORD(wParam));
        t->ItemHeight = h <= 0 ? 0 : std::min(h, 255);
        Rebuild(t);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return RowHeight(t);
    case TVM_SETIMAGELIST: {
        if (wParam != TVSIL_NORMAL && wParam != TVSIL_STATE)
            return 0;
        // A reference to the chosen slot, so the exchange below serves both kinds. The old list is
        // returned to the caller and is not destroyed here; new pictures change the label
        // positions, hence the rebuild.
        HIMAGELIST& list = wParam == TVSIL_STATE ? t->StateImages : t->Images;
        HIMAGELIST old = list;
        list = reinterpret_cast<HIMAGELIST>(lParam);
        Rebuild(t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE    ? t->StateImages
                                         : wParam == TVSIL_NORMAL ? t->Images
                                                                  : nullptr);
    case TVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(EditLabel(t, Node(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(t->Editor.Wnd());
    case TVM_ENDEDITLABELNOW:
        // A nonzero wParam cancels the edit, and zero offers the text to the parent.
        EndEdit(t, wParam != 0);
        return TRUE_;
    case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!hit)
            return 0;
        TNode* n = HitTest(t, hit->pt, &hit->flags);
        hit->hItem = reinterpret_cast<HTREEITEM>(n);
        return reinterpret_cast<LRESULT>(n);
    }
    case TVM_ENSUREVISIBLE: {
        TNode* n = Node(t, reinterpret_cast<HTREEITEM>(lParam));
        if (!n)
            return FALSE_;
        EnsureVisible(t, n);
        return TRUE_;
    }
    default:
        return std::nullopt;
    }
}

// Handlers are tried in order, and an empty optional passes the message on to the next; what none
// of them takes reaches the switch below or DefWindowProc.
LRESULT TreeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TTree* t = ControlState<TTree>(wnd, msg, [](TTree* s) {
        // Lets the editor finish an edit by itself through the same path as TVM_ENDEDITLABELNOW.
        // The lambda holds the state pointer, so it must not be called after FreeControlState.
        s->Editor.OnEnd = [s](bool cancel) { EndEdit(s, cancel); };
    });
    if (!t)
        return DefWindowProc(wnd, msg, wParam, lParam);
    // Catches up on rows left out by a run of inserts before any handler reads Rows. Insert works
    // on Kids alone, so it is the one message that can do without them.
    if (t->RowsStale && msg != TVM_INSERTITEM)
        Rebuild(t);
    LRESULT painted = 0;
    if (PaintMessage(wnd, msg, wParam, [t](HDC dc) { Paint(t, dc); }, &painted, TFocusLook::Repaint))
        return painted;
    if (auto handled = TreeMouse(t, wnd, msg, wParam, lParam))
        return *handled;
    if (auto handled = TreeKeys(t, wnd, msg, wParam, lParam))
        return *handled;
    if (auto handled = TreeItemMessages(t, wnd, msg, wParam, lParam))
        return *handled;
    if (auto handled = TreeViewMessages(t, wnd, msg, wParam, lParam))
        return *handled;
    switch (msg) {
    case WM_DESTROY:
        t->Editor.Forget();
        return DefWindowProc(wnd, msg, wParam, lParam);
    case WM_NCDESTROY: {
        // The nodes are freed straight from Live, in no particular order and without
        // TVN_DELETEITEM. That works because a node's destructor doesn't follow its Parent or Kids
        // pointers.
        std::vector<TNode*> all(t->Live.begin(), t->Live.end());
        for (TNode* n : all)
            delete n;
        FreeControlState(wnd, t);
        return DefWindowProc(wnd, msg, wParam, lParam);
    }
    case WM_SIZE:
        // A new size alters how many rows fit, and with it the limit for Top and the page sizes.
        Rebuild(t);
        return 0;
    case WM_SETFONT:
        t->Font = reinterpret_cast<HFONT>(wParam);
        Rebuild(t);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t->Font);
    case WM_GETDLGCODE:
        // Asks a dialog to leave arrow keys and characters to the tree instead of using them to
        // move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_VSCROLL:
        Scroll(t, SB_VERT, wParam);
        return 0;
    case WM_HSCROLL:
        Scroll(t, SB_HORZ, wParam);
        return 0;
    default:
        return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

} // namespace

// Has to run before a window of class WC_TREEVIEW is created.
void RegisterTreeViewClass()
{
    RegisterControlClass(WC_TREEVIEW, &TreeProc);
}
