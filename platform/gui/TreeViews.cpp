/*
 * Keeps a tree of nodes in memory and mirrors it into a native tree view window while one exists.
 * Node setters change the field first and then push it to the window through UpdateNative; the
 * window answers with notifications that pass WndProc and CNNotify and find their node again
 * through LiveNode. Without a window, FExpanded, FSavedSelected and FSavedTop hold the expansion,
 * selection and top node: SaveNativeState fills them at WM_DESTROY and CreateWnd replays them. A
 * node has a native item exactly while FItemId is set, so the code tests that field before it
 * sends a message about the node. FQuiet is above zero during the wrapper's own replays and mutes
 * the change and expansion events.
 */
#include "platform/gui/TreeViews.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Canvas.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Counts up while the native mirror changes under the wrapper's own hand.
struct TQuietTree {
    // A count rather than a flag, so an inner scope that ends leaves the outer one quiet. The
    // destructor lowers it again when an exception leaves the scope.
    explicit TQuietTree(int& c) : Count(c) { ++Count; }
    ~TQuietTree() { --Count; }
    int& Count;
};

// The native item state carries the state image number in bits 12 to 15. Index 3 gives 0x3000 and
// 15 gives 0xF000; zero, negative numbers and anything above 15 give no image.
UINT StateImageBits(int index) { return index > 0 && index < 16 ? static_cast<UINT>(index) << 12 : 0; }

}  // namespace

// ---- TTreeNode -------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

// Children go first, then the deletion hook runs, then the native item goes, and last the node
// leaves its sibling list. The hook therefore still sees a linked node with its text and data, but
// without children.
TTreeNode::~TTreeNode()
{
    // Set before anything else: it keeps the dying children from calling SetHasChildren on this
    // node, makes InternalAdd refuse new children, and stops CNNotify from deleting the node a
    // second time when the window reports the item's removal.
    FDeleting = true;
    // Each child's destructor takes it out of FChildren through Unlink, which is what ends the
    // loop.
    while (!FChildren.empty())
        delete FChildren.back();
    TCustomTreeView* tv = TreeView();
    // While the view itself is being destroyed no deletion hook runs for its nodes.
    if (tv && !tv->FDestroying)
        tv->Delete(this);
    // FItemId is cleared before the message is sent, so anything that runs from a notification
    // meanwhile finds a node without an item and sends nothing for it.
    if (tv && FItemId && tv->HandleAllocated()) {
        HTREEITEM h = FItemId;
        FItemId = nullptr;
        SendMessage(tv->FHandle, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(h));
    }
    // The saved selection and top node are plain pointers; left alone they would dangle until the
    // next CreateWnd used them.
    if (tv) {
        if (tv->FSavedSelected == this)
            tv->FSavedSelected = nullptr;
        if (tv->FSavedTop == this)
            tv->FSavedTop = nullptr;
    }
    // Also removes the node from FLive, so an lParam still holding this address is no longer
    // accepted by LiveNode.
    if (FOwner)
        FOwner->Unlink(this);
    // A parent whose last child went shows no button any more.
    if (FParent && !FParent->FDeleting && FParent->FChildren.empty())
        FParent->SetHasChildren(false);
}

TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

void TTreeNode::SetText(const std::string& v)
{
    if (v == FText)
        return;
    FText = v;
    TCustomTreeView* tv = TreeView();
    tv->UpdateNative(this, TVIF_TEXT);
    // A new text can move the node among its siblings only, so one level is sorted. Inside
    // BeginUpdate this is left to EndUpdate.
    if (tv->AutoSorts() && !FOwner->Updating())
        tv->SortSiblings(FOwner->SiblingsOf(FParent), FParent, nullptr, 0, false);
}

void TTreeNode::SetImageIndex(int v)
{
    FImageIndex = v;
    TreeView()->UpdateNative(this, TVIF_IMAGE);
}

void TTreeNode::SetSelectedIndex(int v)
{
    FSelectedIndex = v;
    TreeView()->UpdateNative(this, TVIF_SELECTEDIMAGE);
}

void TTreeNode::SetStateIndex(int v)
{
    // The native state has room for numbers up to 15: 20 is stored as 15 and -5 as -1. Both -1 and
    // 0 show no state image.
    FStateIndex = std::clamp(v, -1, 15);
    TreeView()->UpdateNative(this, TVIF_STATE);
}

// The flag is separate from FChildren: a caller may set it on a node without children to show a
// button. Adding a child turns it on, and losing the last child turns it off.
void TTreeNode::SetHasChildren(bool v)
{
    if (v == FHasChildren)
        return;
    FHasChildren = v;
    TreeView()->UpdateNative(this, TVIF_CHILDREN);
}

// The window is asked first, because the user can open and close branches there; FExpanded answers
// when there is no item or the query fails.
bool TTreeNode::Expanded() const
{
    TCustomTreeView* tv = TreeView();
    if (FItemId && tv->HandleAllocated()) {
        TVITEM it;
        it.mask = TVIF_STATE;
        it.hItem = FItemId;
        it.stateMask = TVIS_EXPANDED;
        if (SendMessage(tv->FHandle, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)))
            return (it.state & TVIS_EXPANDED) != 0;
    }
    return FExpanded;
}

// With a window only the native item is told. FExpanded is brought up to date by TVN_ITEMEXPANDED
// or by SaveNativeState. Without a window the field is the state itself, and CreateWnd replays it.
void TTreeNode::SetExpanded(bool v)
{
    TCustomTreeView* tv = TreeView();
    if (FItemId && tv->HandleAllocated())
        SendMessage(tv->FHandle, TVM_EXPAND, v ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItemId));
    else
        FExpanded = v;
}

void TTreeNode::Expand(bool Recurse)
{
    SetExpanded(true);
    // Counted by index with the size read anew each time, so an expansion event that adds children
    // does not invalidate the loop, and children appended that way are visited too.
    if (Recurse)
        for (std::size_t i = 0; i < FChildren.size(); ++i)
            FChildren[i]->Expand(true);
}

void TTreeNode::Collapse(bool Recurse)
{
    SetExpanded(false);
    if (Recurse)
        for (std::size_t i = 0; i < FChildren.size(); ++i)
            FChildren[i]->Collapse(true);
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

// Passing false clears the selection only when this node holds it; another node's selection stays.
void TTreeNode::SetSelected(bool v)
{
    TCustomTreeView* tv = TreeView();
    if (v)
        tv->SetSelected(this);
    else if (Selected())
        tv->SetSelected(nullptr);
}

// Visible means that every ancestor is expanded. It says nothing about scrolling: a root is
// visible even when it lies outside the client area.
bool TTreeNode::IsVisible() const
{
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (!p->Expanded())
            return false;
    return true;
}

void TTreeNode::MakeVisible()
{
    TCustomTreeView* tv = TreeView();
    if (FItemId && tv->HandleAllocated()) {
        SendMessage(tv->FHandle, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId));
        return;
    }
    // Without a window there is nothing to scroll, so only the branches above are marked open for
    // the window to come.
    for (TTreeNode* p = FParent; p; p = p->FParent)
        p->SetExpanded(true);
}

TTreeNode* TTreeNode::Item(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw ERangeError(Format("Tree node index out of range (%d)", {Index}));
    return FChildren[static_cast<std::size_t>(Index)];
}

// A linear search of the sibling list, -1 when the node is not in it. The sibling steps and
// GetNext rest on it, so they cost more in long lists.
int TTreeNode::Index() const
{
    const auto& sibs = FOwner->SiblingsOf(FParent);
    auto it = std::find(sibs.begin(), sibs.end(), this);
    return it == sibs.end() ? -1 : static_cast<int>(it - sibs.begin());
}

int TTreeNode::Level() const
{
    int level = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

// Starts at -1 because the loop counts the node itself. With roots A and D, and B and C under A,
// the walk from D goes D, C, B, A and gives 3; A gives 0.
int TTreeNode::AbsoluteIndex() const
{
    int i = -1;
    for (const TTreeNode* n = this; n; n = n->GetPrev())
        ++i;
    return i;
}

// True for an ancestor at any distance, false for the node itself and for null.
bool TTreeNode::HasAsParent(const TTreeNode* Value) const
{
    if (!Value)
        return false;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (p == Value)
            return true;
    return false;
}

// A node that is not a direct child of this one gives null, not its own sibling.
TTreeNode* TTreeNode::GetNextChild(const TTreeNode* Value) const
{
    return Value && Value->FParent == this ? Value->getNextSibling() : nullptr;
}

TTreeNode* TTreeNode::GetPrevChild(const TTreeNode* Value) const
{
    return Value && Value->FParent == this ? Value->getPrevSibling() : nullptr;
}

TTreeNode* TTreeNode::getNextSibling() const
{
    const auto& sibs = FOwner->SiblingsOf(FParent);
    int i = Index();
    return i >= 0 && i + 1 < static_cast<int>(sibs.size()) ? sibs[static_cast<std::size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const
{
    const auto& sibs = FOwner->SiblingsOf(FParent);
    int i = Index();
    return i > 0 ? sibs[static_cast<std::size_t>(i - 1)] : nullptr;
}

// Steps in reading order: first child, else the next sibling, else the next sibling of the nearest
// ancestor that has one. With A holding B and C, followed by D, the step from C climbs to A and
// returns D.
TTreeNode* TTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* s = n->getNextSibling())
            return s;
    return nullptr;
}

// The reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// this is the first child.
TTreeNode* TTreeNode::GetPrev() const
{
    TTreeNode* s = getPrevSibling();
    if (!s)
        return FParent;
    while (!s->FChildren.empty())
        s = s->FChildren.back();
    return s;
}

TTreeNode* TTreeNode::GetNextVisible() const
{
    // The children of a collapsed node are passed over, so the search goes on with its next
    // sibling or that of an ancestor.
    if (!FChildren.empty() && Expanded() && IsVisible())
        return FChildren.front();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* s = n->getNextSibling())
            return s->IsVisible() ? s : nullptr;
    return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const
{
    TTreeNode* s = getPrevSibling();
    if (!s)
        return FParent;
    while (!s->FChildren.empty() && s->Expanded())
        s = s->FChildren.back();
    return s;
}

// The rectangle is in client coordinates. It is empty when there is no native item, or when the
// window has no rectangle for it, as under a collapsed parent.
TRect TTreeNode::DisplayRect(bool TextOnly) const
{
    TCustomTreeView* tv = TreeView();
    if (!FItemId || !tv->HandleAllocated())
        return TRect();
    RECT r{};
    HTREEITEM h = FItemId;
    // TVM_GETITEMRECT takes the item handle in the first bytes of the very rectangle it then
    // fills, so the handle has to be copied in before the call.
    std::memcpy(static_cast<void*>(&r), &h, sizeof(h));
    if (!SendMessage(tv->FHandle, TVM_GETITEMRECT, TextOnly ? 1 : 0, reinterpret_cast<LPARAM>(&r)))
        return TRect();
    return TRect(r.left, r.top, r.right, r.bottom);
}

bool TTreeNode::EditText()
{
    TCustomTreeView* tv = TreeView();
    if (tv->ReadOnly())
        return false;
    // Making the window gives the nodes their items, so FItemId can be tested only after this. The
    // window then asks back with TVN_BEGINLABELEDIT, where CanEdit may still refuse.
    tv->HandleNeeded();
    if (!FItemId)
        return false;
    return SendMessage(tv->FHandle, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(FItemId)) != 0;
}

void TTreeNode::EndEdit(bool Cancel)
{
    TCustomTreeView* tv = TreeView();
    if (tv->HandleAllocated())
        SendMessage(tv->FHandle, TVM_ENDEDITLABELNOW, Cancel ? 1 : 0, 0);
}

bool TTreeNode::AlphaSort(bool Recurse) { return CustomSort(nullptr, 0, Recurse); }

// Sorts the children, not this node among its siblings. A null SortProc means the order of
// CompareNodes.
bool TTreeNode::CustomSort(TTVCompare SortProc, LPARAM Data, bool Recurse)
{
    TreeView()->SortSiblings(FChildren, this, SortProc, Data, Recurse);
    return true;
}

// The node and its whole branch are gone on return; the caller's pointers to them must not be used
// again.
void TTreeNode::Delete() { delete this; }

// Deleting the last child also clears this node's HasChildren flag, since the node itself is not
// being deleted.
void TTreeNode::DeleteChildren()
{
    while (!FChildren.empty())
        delete FChildren.back();
}

// ---- TTreeNodes --------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() { Clear(); }

// Index counts all nodes in GetNext order, and each call walks from the first node. A loop over
// the tree is cheaper with GetFirstNode and GetNext.
TTreeNode* TTreeNodes::Item(int Index) const
{
    if (Index < 0 || Index >= FCount)
        throw ERangeError(Format("Tree node index out of range (%d)", {Index}));
    TTreeNode* n = GetFirstNode();
    for (int i = 0; i < Index && n; ++i)
        n = n->GetNext();
    return n;
}

TTreeNode* TTreeNodes::TopLevelItem(int Index) const
{
    if (Index < 0 || Index >= TopLevelCount())
        throw ERangeError(Format("Tree node index out of range (%d)", {Index}));
    return FRoots[static_cast<std::size_t>(Index)];
}

namespace {

// A null node passes, as the callers use it for the top level or for no node at all. A foreign
// node would be linked into one tree and counted in another.
void CheckOwn(const TTreeNodes* nodes, const TTreeNode* node)
{
    if (node && node->Owner() != nodes)
        throw EInvalidOperation("The node belongs to another tree view");
}

}  // namespace

// Sibling only chooses the level; the new node goes to the end of that list, not next to Sibling.
// Null adds a root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr)
{
    CheckOwn(this, Sibling);
    TTreeNode* parent = Sibling ? Sibling->Parent() : nullptr;
    return InternalAdd(parent, static_cast<int>(SiblingsOf(parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const std::string& S, void* Ptr)
{
    CheckOwn(this, Sibling);
    return InternalAdd(Sibling ? Sibling->Parent() : nullptr, 0, S, Ptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr)
{
    CheckOwn(this, Parent);
    return InternalAdd(Parent, static_cast<int>(SiblingsOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const std::string& S, void* Ptr)
{
    CheckOwn(this, Parent);
    return InternalAdd(Parent, 0, S, Ptr);
}

// The new node takes Sibling's index and so lands directly before it. Without a Sibling it is
// appended to the roots.
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr)
{
    CheckOwn(this, Sibling);
    if (!Sibling)
        return InternalAdd(nullptr, static_cast<int>(FRoots.size()), S, Ptr);
    return InternalAdd(Sibling->Parent(), Sibling->Index(), S, Ptr);
}

// The way in for every added node. The node is linked and entered in FLive before AfterAdd,
// because InsertNative looks up its place among the siblings and LiveNode must recognise it when
// the window reports on it.
TTreeNode* TTreeNodes::InternalAdd(TTreeNode* Parent, int Index, const std::string& S, void* Ptr)
{
    // The parent's destructor deletes children until none are left; a deletion event that kept
    // adding some would keep that loop running.
    if (Parent && Parent->FDeleting)
        throw EInvalidOperation("Cannot add a node to a node being deleted");
    auto* node = new TTreeNode(this);
    node->FParent = Parent;
    node->FText = S;
    node->FData = Ptr;
    auto& sibs = SiblingsOf(Parent);
    // An index past the end appends: 9 in a list of three becomes 3.
    Index = std::clamp(Index, 0, static_cast<int>(sibs.size()));
    sibs.insert(sibs.begin() + Index, node);
    FLive.insert(node);
    ++FCount;
    FOwner->AfterAdd(node);
    return node;
}

void TTreeNodes::Unlink(TTreeNode* Node)
{
    auto& sibs = SiblingsOf(Node->FParent);
    // Searched from the end: clearing deletes the last node first, so a long
    // list empties in linear time.
    auto it = std::find(sibs.rbegin(), sibs.rend(), Node);
    if (it != sibs.rend()) {
        // A reverse iterator's base lies one element further on, so stepping once before taking it
        // gives the found element. With A, B, C and C found, the plain base is the end of the list
        // and the stepped one is C.
        sibs.erase(std::next(it).base());
        --FCount;
    }
    FLive.erase(Node);
}

void TTreeNodes::Delete(TTreeNode* Node)
{
    CheckOwn(this, Node);
    delete Node;
}

void TTreeNodes::Clear()
{
    // Holds back automatic sorting while the branches go, so that the order is not worked out
    // again for nodes about to be deleted.
    BeginUpdate();
    try {
        while (!FRoots.empty())
            delete FRoots.back();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored instead of driving the count below zero.
    if (FUpdateCount <= 0)
        return;
    // Only the outermost call sorts: with two open updates the first takes the count from 2 to 1
    // and does nothing. The sort covers all levels, as nodes may have been added or renamed at any
    // of them.
    if (--FUpdateCount == 0 && FOwner->AutoSorts())
        FOwner->AlphaSort(true);
}

// The item's lParam is the node pointer that InsertNative stored; it passes LiveNode before it is
// returned. Null stands for no item, no window or no live node.
TTreeNode* TTreeNodes::GetNode(HTREEITEM ItemId) const
{
    if (!ItemId || !FOwner->HandleAllocated())
        return nullptr;
    TVITEM it;
    it.mask = TVIF_PARAM;
    it.hItem = ItemId;
    if (!SendMessage(FOwner->FHandle, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)))
        return nullptr;
    return FOwner->LiveNode(it.lParam);
}

// ---- TCustomTreeView ------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), FNodes(this)
{
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    FParentColor = false;
    FColor = clWindow;
}

TCustomTreeView::~TCustomTreeView()
{
    // Set before the window and the nodes go, so that no deletion event reaches handlers from a
    // view half destroyed.
    FDestroying = true;
    // The window has to go while this destructor runs: afterwards virtual calls no longer reach
    // this class's WndProc, and with it SaveNativeState. That also clears the item handles, so
    // deleting the nodes below sends nothing to the window.
    if (HandleAllocated())
        DestroyHandle();
    FNodes.Clear();
}

TTreeNode* TCustomTreeView::LiveNode(LPARAM Param) const
{
    // Only pointers the wrapper handed out are followed: an lParam is
    // compared against the nodes before it is used as one.
    auto* node = reinterpret_cast<TTreeNode*>(Param);
    return node && FNodes.FLive.count(node) ? node : nullptr;
}

// Two properties are stored the other way round from their style bits: HideSelection off sets
// TVS_SHOWSELALWAYS, and ReadOnly off sets TVS_EDITLABELS.
DWORD TCustomTreeView::StyleBits() const
{
    DWORD s = 0;
    if (FShowLines) s |= TVS_HASLINES;
    if (FShowRoot) s |= TVS_LINESATROOT;
    if (FShowButtons) s |= TVS_HASBUTTONS;
    if (!FHideSelection) s |= TVS_SHOWSELALWAYS;
    if (FRowSelect) s |= TVS_FULLROWSELECT;
    if (!FReadOnly) s |= TVS_EDITLABELS;
    return s;
}

void TCustomTreeView::UpdateStyle()
{
    if (!HandleAllocated())
        return;
    // Must name every bit StyleBits can set. A bit missing here could be switched on but not off
    // again, since the old style keeps everything outside the mask, such as visibility and
    // borders.
    const DWORD mask = TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT |
                       TVS_EDITLABELS;
    DWORD style = static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE));
    SetWindowLong(FHandle, GWL_STYLE, static_cast<LONG>((style & ~mask) | StyleBits()));
    InvalidateRect(FHandle, nullptr, TRUE_);
}

// The control's window class is built on the native one, by taking over its window procedure.
// InitCommonControls comes before GetClassInfo because it registers the class that is looked up.
void TCustomTreeView::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    InitCommonControls();
    WNDCLASS native;
    if (!GetClassInfo(nullptr, WC_TREEVIEW, &native))
        throw EOutOfResources("The native tree view class is missing");
    Params.WindowClass.lpfnWndProc = native.lpfnWndProc;
    // The native procedure keeps its own data in the extra window bytes, so the class must reserve
    // as many as the native one.
    Params.WindowClass.cbWndExtra = native.cbWndExtra;
    Params.WindowClass.style |= native.style & ~CS_GLOBALCLASS;
    Params.Style |= StyleBits();
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    // Keeps the restored expansion and selection from raising events as if the user had made them.
    // The image index events of InsertNative still run.
    TQuietTree quiet(FQuiet);
    SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
    SendMessage(FHandle, TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
    SendMessage(FHandle, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    FNativeImages.Build(FImages);
    SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FNativeImages.Handle()));
    FNativeStateImages.Build(FStateImages);
    SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(FNativeStateImages.Handle()));
    // All items are inserted before any branch is opened, because an item without native children
    // has nothing to expand.
    for (TTreeNode* root : FNodes.FRoots)
        InsertNativeTree(root);
    // Expanded branches, the selection and the top node as they were.
    for (TTreeNode* n = FNodes.GetFirstNode(); n; n = n->GetNext())
        if (n->FExpanded && n->FItemId)
            SendMessage(FHandle, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->FItemId));
    // Follows the expansion, so the window need not open branches by itself to show the selected
    // item.
    if (FSavedSelected && FSavedSelected->FItemId)
        SendMessage(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FSavedSelected->FItemId));
    // Comes last because selecting an item may scroll the window and would undo the restored top
    // position.
    if (FSavedTop && FSavedTop->FItemId)
        SendMessage(FHandle, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(FSavedTop->FItemId));
}

void TCustomTreeView::DestroyWnd() { TWinControl::DestroyWnd(); }

void TCustomTreeView::SaveNativeState()
{
    // The window goes (on its own or with its parent): what only it knows
    // moves into the nodes, and the items are forgotten.
    TQuietTree quiet(FQuiet);
    FSavedSelected = FNodes.GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
    FSavedTop =
        FNodes.GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
    // Walked by the child lists: stepping with GetNext searches each
    // node's siblings and would take quadratic time on big trees.
    std::vector<TTreeNode*> stack(FNodes.FRoots.begin(), FNodes.FRoots.end());
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        // Must precede the clearing of FItemId: without an item Expanded would return the old
        // field instead of asking the window.
        n->FExpanded = n->Expanded();
        n->FItemId = nullptr;
        stack.insert(stack.end(), n->FChildren.begin(), n->FChildren.end());
    }
}

// Does nothing when the window or the parent's item is missing; CreateWnd inserts the whole tree
// later, so nodes can be added at any time.
void TCustomTreeView::InsertNative(TTreeNode* Node)
{
    if (!HandleAllocated() || (Node->FParent && !Node->FParent->FItemId))
        return;
    // Lets the events choose the images before they are copied below. FItemId is still null here,
    // so setters called by a handler change only the fields.
    GetImageIndex(Node);
    GetSelectedIndex(Node);
    TVINSERTSTRUCT is;
    is.hParent = Node->FParent ? Node->FParent->FItemId : TVI_ROOT;
    const auto& sibs = FNodes.SiblingsOf(Node->FParent);
    is.hInsertAfter = TVI_LAST;
    // Appending is the common case and needs no search (big trees stay linear).
    if (sibs.empty() || sibs.back() != Node) {
        // The item goes after its predecessor's item, or first when it has none before it. If the
        // predecessor has no item, TVI_LAST stays in force.
        auto pos = std::find(sibs.begin(), sibs.end(), Node);
        if (pos == sibs.begin())
            is.hInsertAfter = TVI_FIRST;
        else if (pos != sibs.end() && (*(pos - 1))->FItemId)
            is.hInsertAfter = (*(pos - 1))->FItemId;
    }
    std::string text = Node->FText;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
    is.item.pszText = text.data();
    is.item.iImage = Node->FImageIndex;
    is.item.iSelectedImage = Node->FSelectedIndex;
    // Ties the native item to its node; GetNode and the notifications find the node by this value.
    is.item.lParam = reinterpret_cast<LPARAM>(Node);
    is.item.cChildren = Node->FHasChildren ? 1 : 0;
    is.item.state = StateImageBits(Node->FStateIndex);
    is.item.stateMask = TVIS_STATEIMAGEMASK;
    Node->FItemId = reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
}

void TCustomTreeView::InsertNativeTree(TTreeNode* Node)
{
    // The parent goes first, since InsertNative skips a child whose parent has no item yet.
    InsertNative(Node);
    for (TTreeNode* child : Node->FChildren)
        InsertNativeTree(child);
}

void TCustomTreeView::UpdateNative(TTreeNode* Node, UINT Mask)
{
    if (!HandleAllocated() || !Node->FItemId)
        return;
    TVITEM it;
    // The fields below are all filled, but the window takes only those that Mask names, so a
    // caller passes just the bit of what it changed.
    it.mask = Mask;
    it.hItem = Node->FItemId;
    std::string text = Node->FText;
    it.pszText = text.data();
    it.iImage = Node->FImageIndex;
    it.iSelectedImage = Node->FSelectedIndex;
    it.cChildren = Node->FHasChildren ? 1 : 0;
    it.state = StateImageBits(Node->FStateIndex);
    it.stateMask = TVIS_STATEIMAGEMASK;
    SendMessage(FHandle, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

void TCustomTreeView::AfterAdd(TTreeNode* Node)
{
    if (Node->FParent)
        Node->FParent->SetHasChildren(true);
    // Inserted before any sorting, so that SortSiblings finds the native item among the children
    // it reorders.
    InsertNative(Node);
    if (AutoSorts() && !FNodes.Updating())
        SortSiblings(FNodes.SiblingsOf(Node->FParent), Node->FParent, nullptr, 0, false);
}

namespace {

// The native sort passes the lParams of two items, which are nodes. Their places in the already
// sorted list decide: index 2 against index 5 gives -3, so the first stays ahead.
int CompareBySortPos(LPARAM a, LPARAM b, LPARAM)
{
    return reinterpret_cast<const TTreeNode*>(a)->Index() - reinterpret_cast<const TTreeNode*>(b)->Index();
}

}  // namespace

// The node list is sorted first and the native children then follow it, so both keep one order.
// Siblings is the tree's own list and is changed in place.
void TCustomTreeView::SortSiblings(std::vector<TTreeNode*>& Siblings, TTreeNode* Parent, TTVCompare SortProc,
                                   LPARAM Data, bool Recurse)
{
    // Sorted on a copy: a comparison that throws leaves the order as it was.
    std::vector<TTreeNode*> sorted = Siblings;
    // A stable sort: nodes that compare equal keep their present order, so sorting again does not
    // shuffle them.
    std::stable_sort(sorted.begin(), sorted.end(), [&](TTreeNode* a, TTreeNode* b) {
        int c = SortProc ? SortProc(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), Data)
                         : CompareNodes(a, b);
        return c < 0;
    });
    if (sorted != Siblings) {
        // Has to be stored before the native sort starts, because CompareBySortPos reads the
        // positions from this list.
        Siblings = sorted;
        if (HandleAllocated() && (!Parent || Parent->FItemId)) {
            // The native children take the new order of their nodes.
            TVSORTCB cb;
            cb.hParent = Parent ? Parent->FItemId : TVI_ROOT;
            cb.lpfnCompare = &CompareBySortPos;
            SendMessage(FHandle, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb));
        }
    }
    // Goes down even when this level was already in order, as the levels below may not be.
    if (Recurse)
        for (TTreeNode* child : Siblings)
            SortSiblings(child->FChildren, child, SortProc, Data, true);
}

int TCustomTreeView::CompareNodes(TTreeNode* Node1, TTreeNode* Node2)
{
    if (OnCompare) {
        // A handler that leaves the result alone declares the two nodes equal, and they keep their
        // order.
        int c = 0;
        OnCompare(this, Node1, Node2, 0, c);
        return c;
    }
    return AnsiCompareText(Node1->Text(), Node2->Text());
}

bool TCustomTreeView::AlphaSort(bool Recurse) { return CustomSort(nullptr, 0, Recurse); }

bool TCustomTreeView::CustomSort(TTVCompare SortProc, LPARAM Data, bool Recurse)
{
    SortSiblings(FNodes.FRoots, nullptr, SortProc, Data, Recurse);
    return true;
}

void TCustomTreeView::SetSortType(TSortType v)
{
    if (v == FSortType)
        return;
    FSortType = v;
    // Turning automatic sorting on sorts the existing nodes at once; turning it off leaves them as
    // they are.
    if (AutoSorts())
        AlphaSort(true);
}

TTreeNode* TCustomTreeView::Selected()
{
    if (!HandleAllocated())
        return FSavedSelected;
    return FNodes.GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

// Null clears the selection. Without a window the node is only remembered until CreateWnd; with
// one, the change goes through the window, where CanChange may refuse it.
void TCustomTreeView::SetSelected(TTreeNode* v)
{
    CheckOwn(&FNodes, v);
    if (!HandleAllocated()) {
        FSavedSelected = v;
        return;
    }
    SendMessage(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(v ? v->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::TopItem()
{
    if (!HandleAllocated())
        return FSavedTop;
    return FNodes.GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* v)
{
    CheckOwn(&FNodes, v);
    if (!HandleAllocated()) {
        FSavedTop = v;
        return;
    }
    // Null is ignored here, as a window always has some top position; without a window it clears
    // the remembered node.
    if (v && v->FItemId)
        SendMessage(FHandle, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(v->FItemId));
}

void TCustomTreeView::SetImages(TCustomImageList* v)
{
    SetViewImageList(this, FImages, v, FNativeImages, TVM_SETIMAGELIST, TVSIL_NORMAL);
}

void TCustomTreeView::SetStateImages(TCustomImageList* v)
{
    SetViewImageList(this, FStateImages, v, FNativeStateImages, TVM_SETIMAGELIST, TVSIL_STATE);
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // The two tests are independent because one image list may serve both purposes, and then both
    // references must go.
    if (Operation == opRemove) {
        if (AComponent == FImages)
            SetImages(nullptr);
        if (AComponent == FStateImages)
            SetStateImages(nullptr);
    }
}

void TCustomTreeView::SetIndent(int v)
{
    FIndent = v;
    if (HandleAllocated()) {
        SendMessage(FHandle, TVM_SETINDENT, static_cast<WPARAM>(v), 0);
        // Read back because the native tree may enforce a least indent; FIndent then holds what is
        // really in use.
        FIndent = static_cast<int>(SendMessage(FHandle, TVM_GETINDENT, 0, 0));
    }
}

void TCustomTreeView::SetShowLines(bool v) { FShowLines = v; UpdateStyle(); }
void TCustomTreeView::SetShowRoot(bool v) { FShowRoot = v; UpdateStyle(); }
void TCustomTreeView::SetShowButtons(bool v) { FShowButtons = v; UpdateStyle(); }
void TCustomTreeView::SetHideSelection(bool v) { FHideSelection = v; UpdateStyle(); }
void TCustomTreeView::SetRowSelect(bool v) { FRowSelect = v; UpdateStyle(); }
void TCustomTreeView::SetReadOnly(bool v) { FReadOnly = v; UpdateStyle(); }

void TCustomTreeView::FullExpand()
{
    for (std::size_t i = 0; i < FNodes.FRoots.size(); ++i)
        FNodes.FRoots[i]->Expand(true);
}

void TCustomTreeView::FullCollapse()
{
    for (std::size_t i = 0; i < FNodes.FRoots.size(); ++i)
        FNodes.FRoots[i]->Collapse(true);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y)
{
    TVHITTESTINFO hit;
    hit.pt = POINT{X, Y};
    SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // A point over no item leaves a null handle, which GetNode turns into a null node.
    return FNodes.GetNode(hit.hItem);
}

THitTests TCustomTreeView::GetHitTestInfoAt(int X, int Y)
{
    TVHITTESTINFO hit;
    hit.pt = POINT{X, Y};
    SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    static constexpr struct {
        UINT Bit;
        THitTest Test;
    } kMap[] = {{TVHT_ABOVE, htAbove},           {TVHT_BELOW, htBelow},         {TVHT_NOWHERE, htNowhere},
                {TVHT_ONITEMBUTTON, htOnButton}, {TVHT_ONITEMICON, htOnIcon},   {TVHT_ONITEMINDENT, htOnIndent},
                {TVHT_ONITEMLABEL, htOnLabel},   {TVHT_ONITEMRIGHT, htOnRight}, {TVHT_ONITEMSTATEICON, htOnStateIcon},
                {TVHT_TOLEFT, htToLeft},         {TVHT_TORIGHT, htToRight}};
    THitTests r;
    for (const auto& m : kMap)
        if (hit.flags & m.Bit)
            r.Include(m.Test);
    // TVHT_ONITEM combines the icon, label and state icon bits, so it is tested apart from the
    // table: a hit on the label gives both htOnLabel and htOnItem.
    if (hit.flags & TVHT_ONITEM)
        r.Include(htOnItem);
    return r;
}

bool TCustomTreeView::IsEditing()
{
    return HandleAllocated() && SendMessage(FHandle, TVM_GETEDITCONTROL, 0, 0) != 0;
}

// ---- Hooks ------------------------------------------------------------------------------

bool TCustomTreeView::CanExpand(TTreeNode* Node)
{
    // Without a handler the answer is yes. The other hooks that ask for permission work alike, and
    // CNNotify turns a no into a result of 1.
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, Node, allow);
    return allow;
}

void TCustomTreeView::Expand(TTreeNode* Node)
{
    if (OnExpanded)
        OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node)
{
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node)
{
    if (OnCollapsed)
        OnCollapsed(this, Node);
}

bool TCustomTreeView::CanChange(TTreeNode* Node)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, Node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* Node)
{
    if (OnChange)
        OnChange(this, Node);
}

// Called from the node's destructor, so a handler can still release what the node's data points
// to, but must not keep the node.
void TCustomTreeView::Delete(TTreeNode* Node)
{
    if (OnDeletion)
        OnDeletion(this, Node);
}

bool TCustomTreeView::CanEdit(TTreeNode* Node)
{
    // A read-only view refuses without asking the handler, which therefore cannot allow the edit
    // after all.
    bool allow = !FReadOnly;
    if (allow && OnEditing)
        OnEditing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Edit(TTreeNode* Node, std::string S)
{
    // S is this method's own copy, so a handler may change it; what is left in it becomes the
    // node's text and may move the node by sorting.
    if (OnEdited)
        OnEdited(this, Node, S);
    Node->SetText(S);
}

void TCustomTreeView::GetImageIndex(TTreeNode* Node)
{
    if (OnGetImageIndex)
        OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node)
{
    if (OnGetSelectedIndex)
        OnGetSelectedIndex(this, Node);
}

// Tells DoCustomDraw which drawing stages anyone listens to. The plain events count for the stage
// before painting only, the advanced ones for each stage asked about.
bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage)
{
    if (Target == dtControl)
        return Stage == cdPrePaint ? (OnCustomDraw || OnAdvancedCustomDraw) : static_cast<bool>(OnAdvancedCustomDraw);
    return Stage == cdPrePaint ? (OnCustomDrawItem || OnAdvancedCustomDrawItem)
                               : static_cast<bool>(OnAdvancedCustomDrawItem);
}

bool TCustomTreeView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage)
{
    bool def = true;
    if (Stage == cdPrePaint && OnCustomDraw)
        OnCustomDraw(this, ARect, def);
    // A plain handler that has already turned default drawing off also keeps the advanced event
    // from running.
    if (def && OnAdvancedCustomDraw)
        OnAdvancedCustomDraw(this, ARect, Stage, def);
    return def;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                                     bool& PaintImages)
{
    bool def = true;
    if (Stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, Node, State, def);
    if (def && OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(this, Node, State, Stage, PaintImages, def);
    return def;
}

// ---- Messages ------------------------------------------------------------------------------

LRESULT TCustomTreeView::DoCustomDraw(NMTVCUSTOMDRAW* cd)
{
    const DWORD stage = cd->nmcd.dwDrawStage;
    const TRect rc(cd->nmcd.rc.left, cd->nmcd.rc.top, cd->nmcd.rc.right, cd->nmcd.rc.bottom);
    // Stages without the item bit concern the whole control. The answer given before painting
    // decides whether the window reports on the single items and on the end of painting at all.
    if (!(stage & CDDS_ITEM)) {
        LRESULT result = CDRF_DODEFAULT;
        if (stage == CDDS_PREPAINT) {
            if (IsCustomDrawn(dtControl, cdPrePaint)) {
                TCanvasDCBinding on(FCanvas, cd->nmcd.hdc, Font(), Color());
                if (!CustomDraw(rc, cdPrePaint))
                    return CDRF_SKIPDEFAULT;
            }
            // Asked for even when the control itself has no draw handler, since otherwise the item
            // events would not be reached.
            if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint))
                result |= CDRF_NOTIFYITEMDRAW;
            if (IsCustomDrawn(dtControl, cdPostPaint))
                result |= CDRF_NOTIFYPOSTPAINT;
        } else if (stage == CDDS_POSTPAINT && IsCustomDrawn(dtControl, cdPostPaint)) {
            TCanvasDCBinding on(FCanvas, cd->nmcd.hdc, Font(), Color());
            CustomDraw(rc, cdPostPaint);
        }
        return result;
    }
    TTreeNode* node = LiveNode(cd->nmcd.lItemlParam);
    if (!node)
        return CDRF_DODEFAULT;
    const TCustomDrawState state = CustomDrawStateOf(cd->nmcd.uItemState);
    const TCustomDrawStage drawStage = CustomDrawStageOf(stage);
    TCanvasDCBinding on(FCanvas, cd->nmcd.hdc, Font(), Color());
    // The colours before the handler runs are kept for comparison. Only a colour the handler
    // changed is handed to the window, so an untouched item keeps the native colours, such as the
    // selection highlight.
    const TColor textBefore = FCanvas.Font()->Color();
    const TColor backBefore = FCanvas.Brush()->Color();
    bool paintImages = true;
    if (!CustomDrawItem(node, state, drawStage, paintImages))
        return CDRF_SKIPDEFAULT;
    LRESULT result = CDRF_DODEFAULT;
    if (drawStage == cdPrePaint) {
        if (FCanvas.Font()->Color() != textBefore)
            cd->clrText = ColorToRGB(FCanvas.Font()->Color());
        if (FCanvas.Brush()->Color() != backBefore)
            cd->clrTextBk = ColorToRGB(FCanvas.Brush()->Color());
        if (IsCustomDrawn(dtItem, cdPostPaint))
            result |= CDRF_NOTIFYPOSTPAINT;
    }
    return result;
}

void TCustomTreeView::CNNotify(TMessage& Message)
{
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    // Zero is the default answer: it allows a change and, after a label edit, leaves the window's
    // own text in place.
    Message.Result = 0;
    if (!hdr)
        return;
    auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
    switch (hdr->code) {
    case TVN_SELCHANGING:
        // A nonzero result refuses the change. When the selection is being cleared there is no new
        // item, and the hook gets a null node.
        if (!FQuiet)
            Message.Result = CanChange(LiveNode(nm->itemNew.lParam)) ? 0 : 1;
        return;
    case TVN_SELCHANGED:
        if (!FQuiet)
            Change(LiveNode(nm->itemNew.lParam));
        return;
    case TVN_ITEMEXPANDING: {
        TTreeNode* node = LiveNode(nm->itemNew.lParam);
        if (FQuiet || !node)
            return;
        bool allow = nm->action == TVE_EXPAND ? CanExpand(node) : CanCollapse(node);
        Message.Result = allow ? 0 : 1;
        return;
    }
    case TVN_ITEMEXPANDED: {
        TTreeNode* node = LiveNode(nm->itemNew.lParam);
        if (!node)
            return;
        // Recorded in quiet times too; only the events are held back.
        node->FExpanded = nm->action == TVE_EXPAND;
        if (!FQuiet) {
            if (nm->action == TVE_EXPAND)
                Expand(node);
            else
                Collapse(node);
        }
        return;
    }
    case TVN_DELETEITEM: {
        // An item the window dropped by itself takes its node along.
        TTreeNode* node = LiveNode(nm->itemOld.lParam);
        if (node && !node->FDeleting) {
            // The window is already dropping the item, so the handle is cleared first to keep the
            // node's destructor from asking for its deletion again.
            node->FItemId = nullptr;
            delete node;
        }
        return;
    }
    case TVN_BEGINLABELEDIT: {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
        TTreeNode* node = LiveNode(di->item.lParam);
        // Here 1 refuses the edit, and an item without a live node is refused as well.
        Message.Result = node && CanEdit(node) ? 0 : 1;
        return;
    }
    case TVN_ENDLABELEDIT: {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
        TTreeNode* node = LiveNode(di->item.lParam);
        if (!node)
            return;
        // A null text means that the edit was cancelled, which differs from an empty text the user
        // entered.
        if (!di->item.pszText) {
            if (OnCancelEdit)
                OnCancelEdit(this, node);
            return;
        }
        // The node takes the text itself (OnEdited may have changed it), so
        // the window is told to keep its own.
        Edit(node, std::string(di->item.pszText));
        return;
    }
    case NM_CUSTOMDRAW:
        Message.Result = DoCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(hdr));
        return;
    default:
        return;
    }
}

void TCustomTreeView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_NOTIFY:
        CNNotify(Message);
        return;
    case WM_DESTROY:
        // Runs before the inherited handling, while the window still has its items and can answer
        // questions about them.
        SaveNativeState();
        break;
    case WM_RBUTTONDOWN:
        // Done before the inherited handling, so whatever that sets off already sees the new
        // selection. The coordinates are signed: 0xFFFF means -1, a point just outside the client
        // area, not 65535.
        if (FRightClickSelect)
            if (TTreeNode* n = GetNodeAt(static_cast<short>(LOWORD(Message.LParam)),
                                         static_cast<short>(HIWORD(Message.LParam))))
                SetSelected(n);
        break;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

// The native tree paints the room between and below its rows in the
// control's colour.
void TCustomTreeView::ColorChanged()
{
    TWinControl::ColorChanged();
    if (HandleAllocated())
        SendMessage(FHandle, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TCustomTreeView::FontChanged()
{
    TWinControl::FontChanged();
    if (HandleAllocated())
        SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE_);
}

// The nodes are stored as one flat list in GetNext order, each with its level, text and two image
// numbers. State image, expansion and node data are not stored.
void TCustomTreeView::DefineProperties(TFiler* Filer)
{
    TWinControl::DefineProperties(Filer);
    Filer->DefineProperty(
        "NodeData",
        [this](TReader* R) {
            // Reading replaces the present nodes. If it fails part of the way, the nodes read so
            // far remain.
            FNodes.Clear();
            std::vector<TTreeNode*> path;  // the last node read at each level
            R->ReadListBegin();
            while (!R->EndOfList()) {
                const int level = R->ReadInteger();
                std::string text = R->ReadString();
                const int image = R->ReadInteger();
                const int selected = R->ReadInteger();
                // A node may lie at most one level below the one before it. After a node of level
                // 1 the path holds two entries, so level 2 is accepted and level 3 raises the
                // error.
                if (level < 0 || level > static_cast<int>(path.size()))
                    throw EReadError(Format("Tree node '%s' has level %d below a node of level %d",
                                            {text, level, static_cast<int>(path.size()) - 1}));
                // Cuts the path back to the ancestors of the new node. With three entries and a
                // node of level 1, one entry is left, and that root becomes the parent.
                path.resize(static_cast<std::size_t>(level));
                TTreeNode* node = FNodes.AddChild(level == 0 ? nullptr : path.back(), text);
                node->SetImageIndex(image);
                node->SetSelectedIndex(selected);
                path.push_back(node);
            }
            R->ReadListEnd();
        },
        [this](TWriter* W) {
            W->WriteListBegin();
            // Parents are written before their children, which the reader relies on to find each
            // parent in its path.
            for (TTreeNode* n = FNodes.GetFirstNode(); n; n = n->GetNext()) {
                W->WriteInteger(n->Level());
                W->WriteString(n->Text());
                W->WriteInteger(n->ImageIndex());
                W->WriteInteger(n->SelectedIndex());
            }
            W->WriteListEnd();
        },
        FNodes.Count() > 0);
}

void RegisterTreeViewsClasses() { RegisterClasses<TTreeView>(); }
