/*
 * Shows the shell's folders as a tree that reads each folder when its node is first opened.
 * LoadRoot makes the single top node, PopulateNode enumerates the items below a node, and each
 * node owns the TspShellFolder kept in its Data. A new selection is passed on to the linked list
 * view, combo box and folder watcher, with FUpdating set while the tree changes itself so that
 * partners calling back start no second round. An OnAddFolder handler may free the tree during
 * filling: LoadRoot, PopulateNode, FillNode, ExpandNode and SelectID return false for that, and
 * the caller must then leave without touching a member.
 */
#include "skin/lists/ShellTreeView.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellIcons.h"
#include "skin/lists/BusyCursor.h"
#include "skin/lists/ShellComboBox.h"
#include "skin/lists/ShellListView.h"

#include <memory>

namespace {

// Children in their folder's own order (CompareIDs, signed 16-bit).
int CompareChildren(LPARAM A, LPARAM B, LPARAM Data)
{
    // Data is the bare interface pointer PopulateNode hands to CustomSort. It is borrowed from the
    // parent node's folder, which has to stay alive for the length of the sort.
    auto* folder = reinterpret_cast<IShellFolder*>(Data);
    auto* a = static_cast<TspShellFolder*>(reinterpret_cast<TTreeNode*>(A)->Data());
    auto* b = static_cast<TspShellFolder*>(reinterpret_cast<TTreeNode*>(B)->Data());
    if (!a || !b)
        return 0;
    // Both nodes are direct children of this folder, so their relative IDs are the ones it can
    // compare.
    return CompareResult(folder->CompareIDs(0, a->RelativeID(), b->RelativeID()));
}

}  // namespace

TspCustomShellTreeView::TspCustomShellTreeView(TComponent* AOwner) : TspSkinCustomTreeView(AOwner)
{
    SetShowRoot(false);
    SetRightClickSelect(true);
    SetImages(ShellImageList(false));
}

TspCustomShellTreeView::~TspCustomShellTreeView()
{
    // The order matters. Partners are unlinked while this object is still whole, then the watcher
    // goes, since its handler calls back into the tree. The nodes are emptied here because once
    // the base destructor runs, this class's Delete override is no longer reached and their
    // folders would leak.
    SetShellListView(nullptr);
    SetShellComboBox(nullptr);
    delete FNotifier;
    FNotifier = nullptr;
    ClearNodes();
    delete FRootFolder;
}

void TspCustomShellTreeView::DeclarePublished(TPublisher<TspCustomShellTreeView>& P)
{
    using C = TspCustomShellTreeView;
    // The values the shell tree starts with.
    P.Property("ShowRoot", &C::ShowRoot, &C::SetShowRoot, false);
    P.Property("RightClickSelect", &C::RightClickSelect, &C::SetRightClickSelect, true);
    P.Property("AutoRefresh", &C::AutoRefresh, &C::SetAutoRefresh, false);
    P.Property("Root", &C::Root, &C::SetRoot, "rfDesktop");
    P.Property("ObjectTypes", &C::ObjectTypes, &C::SetObjectTypes, TShellObjectTypes{otFolders});
    P.Property("UseShellImages", &C::UseShellImages, &C::SetUseShellImages, true);
    P.Property("ShellListView", &C::ShellListView, &C::SetShellListView);
    P.Property("ShellComboBox", &C::ShellComboBox, &C::SetShellComboBox);
    P.Property("AutoContextMenus", &C::AutoContextMenus, &C::SetAutoContextMenus, true);
    P.Property("OnAddFolder", &C::OnAddFolder);
    // The shell's picture list is on no form: only a list of the caller's is stored.
    P.Property("Images", &C::Images, &C::SetImages).StoredIf(&C::IsImagesStored);
}

bool TspCustomShellTreeView::IsImagesStored() const { return !IsShellImageList(Images()); }

void TspCustomShellTreeView::SetRoot(const std::string& Value)
{
    if (SameText(Value, FRoot))
        return;
    // The former root is kept because ResolveRootFolder is given both the old and the new text.
    FOldRoot = FRoot;
    FRoot = Value;
    RootChanged();
}

void TspCustomShellTreeView::SetObjectTypes(TShellObjectTypes Value)
{
    FObjectTypes = Value;
    RootChanged();
}

// Reloads the tree and then hands the root to the list view. If the list answers by setting this
// tree's root or object types, the value is stored but FUpdating keeps it from loading again.
void TspCustomShellTreeView::RootChanged()
{
    if (FUpdating)
        return;
    FUpdating = true;
    try {
        // False means the tree is gone, so FUpdating is deliberately not reset on this way out.
        if (!LoadRoot())
            return;
        if (FListView)
            FListView->SetRoot(FRoot);
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

// Rebuilds the tree from FRoot. While the component is being read from its stored form this does
// nothing and reports success; Loaded calls it again afterwards.
bool TspCustomShellTreeView::LoadRoot()
{
    if (ComponentState().Contains(csLoading))
        return true;
    std::string message;
    try {
        FRootFolder = ResolveRootFolder(FRootFolder, FOldRoot, FRoot);
    } catch (const Exception& e) {
        // The error is held back, not lost: if there is still a root folder the tree is rebuilt
        // from it first, and the message is thrown at the end.
        message = e.Message();
    }
    if (FRootFolder) {
        // Whether the root has sub-folders is read before its node fills.
        const TBusyCursor busy;
        // While this is set, SelectID returns at once and a window created in the middle of
        // loading does not start a second load from CreateWnd.
        FLoadingRoot = true;
        try {
            ClearNodes();
            // The node gets a folder object of its own, built from the same ID. Sharing
            // FRootFolder would free it twice, once with the node and once in the destructor.
            auto* folder = new TspShellFolder(nullptr, FRootFolder->AbsoluteID(), FRootFolder->ShellFolder());
            PShellFolder desktop = GetDesktopShellFolder();
            TTreeNode* node =
                Items()->AddObject(nullptr, DisplayNameText(desktop.get(), folder->AbsoluteID(), SHGDN_NORMAL), folder);
            SetNodeImages(node);
            // Must be set before expanding: FillNode reads a folder only if its node is marked as
            // having children.
            node->SetHasChildren(FRootFolder->SubFolders());
            if (!ExpandNode(node))
                return false;
            node->SetSelected(true);
        } catch (...) {
            FLoadingRoot = false;
            throw;
        }
        FLoadingRoot = false;
    }
    if (!message.empty())
        throw Exception(message);
    return true;
}

// Frees the folders first and clears each Data, so a Delete that arrives for the same node during
// Clear finds nothing left to free.
void TspCustomShellTreeView::ClearNodes()
{
    Items()->BeginUpdate();
    for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
        delete NodeFolder(n);
        n->SetData(nullptr);
    }
    Items()->Clear();
    Items()->EndUpdate();
}

void TspCustomShellTreeView::SetNodeImages(TTreeNode* Node)
{
    TspShellFolder* folder = NodeFolder(Node);
    // The indexes set below are positions in the shell's picture list and would mean nothing in a
    // list of the caller's own, so such a tree is left alone.
    if (!folder || !FUseShellImages || (Images() && Images() != ShellImageList(false)))
        return;
    Node->SetImageIndex(ShellIconIndex(folder->AbsoluteID(), false, false));
    const int open = ShellIconIndex(folder->AbsoluteID(), false, true);
    // An index of 0 for the open picture counts as none, and the closed one serves for both
    // states: with 3 for closed and 0 for open, the selected node shows 3 too.
    Node->SetSelectedIndex(open == 0 ? Node->ImageIndex() : open);
}

// Fills a fresh child node and returns whether to keep it; removing a refused node is up to the
// caller. The folder is stored in Data straight away, so that it is freed together with the node
// in either case.
bool TspCustomShellTreeView::InitNode(TTreeNode* Node, LPCITEMIDLIST ID, TTreeNode* ParentNode)
{
    TspShellFolder* parent = NodeFolder(ParentNode);
    PShellFolder own = BindFolder(parent->ShellFolder().get(), ID, nullptr);
    auto* folder = new TspShellFolder(parent, ID, own);
    Node->SetData(folder);
    Node->SetText(folder->DisplayName());
    SetNodeImages(Node);
    bool children = folder->SubFolders();
    // A folder without sub-folders can still hold files. When files are listed too, it is asked
    // for any matching item, so that it gets its expand button.
    if (!children && FObjectTypes.Contains(otNonFolders) && own)
        children = HasSubItems(own.get(), EnumFlagsFor(FObjectTypes));
    Node->SetHasChildren(children);
    bool canAdd = true;
    // The handler may refuse the node through canAdd or free the whole tree, so only the local
    // flag is read after it.
    RaiseEvent(this, OnAddFolder, this, folder, canAdd);
    return canAdd;
}

// Adds a child for each item the folder lists and sorts them at the end. A folder that is missing
// or cannot be read still gives true, because false is kept for a tree that was freed.
bool TspCustomShellTreeView::PopulateNode(TTreeNode* Node)
{
    TspShellFolder* folder = NodeFolder(Node);
    if (!folder || !folder->ShellFolder())
        return true;
    const TBusyCursor busy;
    const TLifeWatch watch(this);
    // The early return below skips the matching EndUpdate on purpose, as the items have gone with
    // the tree by then.
    Items()->BeginUpdate();
    try {
        std::unique_ptr<IEnumIDList> items;
        if (SUCCEEDED(folder->ShellFolder()->EnumObjects(nullptr, EnumFlagsFor(FObjectTypes), items)) && items) {
            LPITEMIDLIST id = nullptr;
            ULONG got = 0;
            while (items->Next(1, &id, &got) == S_OK && got == 1) {
                TItemIdHolder hold{id};
                TTreeNode* child = Items()->AddChildObject(Node, "", nullptr);
                const bool add = InitNode(child, id, Node);
                // A handler (OnAddFolder) that freed the tree ends the filling there.
                if (watch.Gone())
                    return false;
                if (!add)
                    Items()->Delete(child);
            }
            Node->CustomSort(CompareChildren, reinterpret_cast<LPARAM>(folder->ShellFolder().get()), false);
        }
    } catch (const Exception&) {
        // A folder that cannot be read expands to what was read, without a message.
    }
    Items()->EndUpdate();
    return true;
}

bool TspCustomShellTreeView::CanExpand(TTreeNode* Node)
{
    // The base class may refuse the expansion, and then nothing is read or opened.
    if (!TspSkinCustomTreeView::CanExpand(Node))
        return false;
    // A file listed by otNonFolders opens with its default program.
    if (TspShellFolder* folder = NodeFolder(Node); folder && !folder->IsFolder())
        folder->ExecuteDefault();
    // A tree freed while it filled the node opens nothing.
    return FillNode(Node);
}

// Reads a node's children once: a node that already has some is not read again. Afterwards the
// mark follows the real count, so a folder whose items were all refused by OnAddFolder loses its
// expand button and is read anew only through Refresh.
bool TspCustomShellTreeView::FillNode(TTreeNode* Node)
{
    TspShellFolder* folder = NodeFolder(Node);
    if (folder && folder->IsFolder() && Node->HasChildren() && Node->Count() == 0 && !PopulateNode(Node))
        return false;
    Node->SetHasChildren(Node->Count() > 0);
    return true;
}

bool TspCustomShellTreeView::ExpandNode(TTreeNode* Node)
{
    // Set up before anything can run a handler. With a window, Expand leads to CanExpand, which
    // fills the node and may end with the tree freed, so the answer comes from the watch and not
    // from a member.
    const TLifeWatch watch(this);
    // Without a window no expansion notice comes: fill the node here.
    if (!HandleAllocated() && !FillNode(Node))
        return false;
    Node->Expand(false);
    return !watch.Gone();
}

bool TspCustomShellTreeView::CanChange(TTreeNode* Node)
{
    if (!TspSkinCustomTreeView::CanChange(Node))
        return false;
    // Selections the tree makes itself, in SelectID or Refresh, run with FUpdating set and are not
    // passed on from here.
    if (!FUpdating && Node)
        FollowSelection(Node);
    return true;
}

// Points the partners and the watcher at the node's folder; a file counts as the folder it lies
// in. Call it only with FUpdating clear, because it ends by setting the flag to false instead of
// restoring an earlier value.
void TspCustomShellTreeView::FollowSelection(TTreeNode* Node)
{
    TspShellFolder* folder = NodeFolder(Node);
    if (folder && !folder->IsFolder() && Node->Parent())
        folder = NodeFolder(Node->Parent());
    FUpdating = true;
    try {
        if (FListView && folder)
            FListView->FollowFolder(folder->AbsoluteID());
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    if (FComboBox && folder)
        FComboBox->SelectID(folder->AbsoluteID());
    // The watcher follows the new node's folder (re-pointed, not made anew:
    // this may run inside its own change handler).
    if (FNotifier && folder)
        FNotifier->SetRoot(folder->PathName());
}

void TspCustomShellTreeView::Delete(TTreeNode* Node)
{
    // The node's folder goes with the node, once.
    delete NodeFolder(Node);
    // Cleared before the base method runs, so nothing called from there can reach the freed
    // folder.
    Node->SetData(nullptr);
    TspSkinCustomTreeView::Delete(Node);
}

void TspCustomShellTreeView::Edit(TTreeNode* Node, std::string S)
{
    // The event comes before the renaming, so a handler can still act while the item has its old
    // name.
    if (!RaiseEvent(this, OnEdited, this, Node, S))
        return;
    TspShellFolder* folder = NodeFolder(Node);
    // If the shell refuses the new name, the node keeps its old text and nothing is refreshed.
    if (!folder || !folder->Rename(UTF8ToUTF16(S)))
        return;
    Node->SetText(S);
    // Refreshing the parent replaces its whole branch with new nodes, so Node must not be used
    // after this.
    if (TTreeNode* parent = Node->Parent())
        Refresh(parent);
}

std::string TspCustomShellTreeView::Path()
{
    TspShellFolder* folder = NodeFolder(Selected());
    return folder ? folder->PathName() : std::string();
}

void TspCustomShellTreeView::SetPath(const std::string& Value)
{
    // The text is parsed before the tree is touched; a path that cannot be parsed throws and
    // leaves selection and FPath as they were.
    TItemIdHolder list{ParseDesktopName(Value)};
    if (!list.List)
        throw EInvalidPath(Format("Error setting path: \"%s\"", {Value}));
    if (!Items()->GetFirstNode() && !LoadRoot())
        return;
    if (!SelectID(list.List))
        return;
    if (TTreeNode* node = Selected()) {
        if (!ExpandNode(node))
            return;
        // SelectID works with FUpdating set, so CanChange did not pass the selection on. SelectID
        // tells the two partners itself, but the watcher is moved only here.
        if (!FUpdating)
            FollowSelection(node);
    }
    // Remembered also when no node matched, for instance before the root is loaded. CreateWnd
    // applies it again if it has to load the root.
    FPath = Value;
}

TspShellFolder* TspCustomShellTreeView::SelectedFolder() { return NodeFolder(Selected()); }

// Selects and opens the computer's node. Unlike SetPath it leaves FPath alone, and a failed lookup
// throws before the tree is changed.
void TspCustomShellTreeView::ExpandMyComputer()
{
    LPITEMIDLIST computer = nullptr;
    OleCheck(SHGetSpecialFolderLocation(nullptr, 17, &computer));
    TItemIdHolder hold{computer};
    if (!Items()->GetFirstNode() && !LoadRoot())
        return;
    if (!SelectID(computer))
        return;
    if (TTreeNode* node = Selected())
        ExpandNode(node);
}

// Searches StartNode and the nodes below it, as far as they have been read; it never fills a node.
// Started at level 1 it passes through levels 2, 3 and deeper and stops at the next node of level
// 1 or 0, where the branch ends.
TTreeNode* TspCustomShellTreeView::FindNodeByID(LPCITEMIDLIST ID, TTreeNode* StartNode)
{
    if (!StartNode)
        return nullptr;
    const int level = StartNode->Level();
    for (TTreeNode* n = StartNode; n; n = n->GetNext()) {
        if (n != StartNode && n->Level() <= level)
            break;
        if (TspShellFolder* f = NodeFolder(n); f && SameItemIdList(f->AbsoluteID(), ID))
            return n;
    }
    return nullptr;
}

// Selects the node for ID, opening the folders on the way down so that their children exist to be
// searched. True does not promise a match: an ID outside the tree leaves the selection as it was.
bool TspCustomShellTreeView::SelectID(LPCITEMIDLIST ID)
{
    if (FLoadingRoot)
        return true;
    if (TspShellFolder* shown = NodeFolder(Selected()); shown && SameItemIdList(shown->AbsoluteID(), ID))
        return true;
    // The earlier value is restored at the end, since this can be called while an outer update
    // already has the flag set.
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    Items()->BeginUpdate();
    TList* ancestors = AncestorItemIdLists(ID);
    try {
        TTreeNode* node = Items()->GetFirstNode();
        // This relies on the ancestors being listed from the outermost inwards. One that is not in
        // the tree, such as a folder above Root, is passed over and the search goes on from the
        // last node found.
        for (int i = 0; i < ancestors->Count() && node; ++i)
            if (TTreeNode* found = FindNodeByID(static_cast<LPCITEMIDLIST>(ancestors->Items(i)), node)) {
                // The tree is gone here, so the local list is freed and the members are left
                // untouched.
                if (!ExpandNode(found)) {
                    FreeItemIdListList(ancestors);
                    return false;
                }
                node = found;
            }
        if (TTreeNode* target = FindNodeByID(ID, node)) {
            target->SetSelected(true);
            // CanChange stays silent under FUpdating, so the partners are told directly.
            if (FListView)
                FListView->FollowFolder(NodeFolder(target)->AbsoluteID());
            if (FComboBox)
                FComboBox->SelectID(NodeFolder(target)->AbsoluteID());
        }
    } catch (...) {
        Items()->EndUpdate();
        FUpdating = wasUpdating;
        FreeItemIdListList(ancestors);
        throw;
    }
    Items()->EndUpdate();
    FUpdating = wasUpdating;
    FreeItemIdListList(ancestors);
    if (TTreeNode* sel = Selected())
        sel->MakeVisible();
    return true;
}

// Replaces Node by a newly read copy of its branch, so any pointer to Node or to a node below it
// is invalid afterwards. Open folders, the selection and the scroll position are carried over by
// ID, because no old node survives.
void TspCustomShellTreeView::Refresh(TTreeNode* Node)
{
    TspShellFolder* folder = NodeFolder(Node);
    if (!folder || !folder->ShellFolder())
        return;
    // These must be copies: the originals belong to folders that are freed with the old branch.
    TItemIdHolder top{TopItem() && NodeFolder(TopItem()) ? CopyItemIdList(NodeFolder(TopItem())->AbsoluteID()) : nullptr};
    TItemIdHolder selected{NodeFolder(Selected()) ? CopyItemIdList(NodeFolder(Selected())->AbsoluteID()) : nullptr};
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    const TBusyCursor busy;
    Items()->BeginUpdate();
    try {
        // The new node stands beside the old one until it is complete. That lets the loop below
        // walk the old branch for open nodes while it looks for their twins under the new one.
        // Parents come before their children in that walk, so each twin's parent is already
        // filled.
        TTreeNode* fresh = Items()->InsertObject(Node, "", nullptr);
        auto* copy = new TspShellFolder(Node->Parent() ? NodeFolder(Node->Parent()) : nullptr, folder->RelativeID(),
                                        folder->ShellFolder());
        fresh->SetData(copy);
        if (!PopulateNode(fresh))
            return;  // OnAddFolder freed the tree
        SetNodeImages(fresh);
        fresh->SetHasChildren(fresh->Count() > 0);
        fresh->SetText(Node->Parent() ? copy->DisplayName()
                                      : DisplayNameText(GetDesktopShellFolder().get(), copy->AbsoluteID(), SHGDN_NORMAL));
        // Open again what was open below the old node.
        for (TTreeNode* n = Node; n && (n == Node || n->Level() > Node->Level()); n = n->GetNext())
            if (n->Expanded())
                if (TTreeNode* twin = FindNodeByID(NodeFolder(n)->AbsoluteID(), fresh); twin && !ExpandNode(twin))
                    return;
        Items()->Delete(Node);  // frees its folder, once
        TTreeNode* first = Items()->GetFirstNode();
        // An item that has disappeared has no node to find, and the selection is then not
        // restored.
        if (selected.List)
            if (TTreeNode* n = FindNodeByID(selected.List, first))
                n->SetSelected(true);
        if (top.List)
            if (TTreeNode* n = FindNodeByID(top.List, first))
                SetTopItem(n);
    } catch (...) {
        Items()->EndUpdate();
        FUpdating = wasUpdating;
        throw;
    }
    Items()->EndUpdate();
    FUpdating = wasUpdating;
}

void TspCustomShellTreeView::RefreshSelected()
{
    if (TTreeNode* node = Selected())
        Refresh(node);
}

void TspCustomShellTreeView::SetUseShellImages(bool Value)
{
    // A picture list set by the caller stays in place; only the shell's list or an empty setting
    // is exchanged.
    FUseShellImages = Value;
    if (!Images() || Images() == ShellImageList(false))
        SetImages(Value ? ShellImageList(false) : nullptr);
}

void TspCustomShellTreeView::SetAutoRefresh(bool Value)
{
    // During loading the value is merely stored, and Loaded passes it in again once there is a
    // root to watch.
    FAutoRefresh = Value;
    if (ComponentState().Contains(csLoading))
        return;
    delete FNotifier;
    FNotifier = nullptr;
    if (!Value)
        return;
    // Watches the selected folder, or the root while nothing is selected. Later selections move
    // this same watcher through FollowSelection.
    TspShellFolder* watched = NodeFolder(Selected()) ? NodeFolder(Selected()) : FRootFolder;
    FNotifier = NewFolderWatcher(this, watched ? watched->PathName() : std::string(), [this] { RefreshSelected(); });
}

void TspCustomShellTreeView::SetShellListView(TspCustomShellListView* Value)
{
    // Both sides' link fields are passed, since the partners point at each other and have to be
    // set or cleared together; null unlinks.
    LinkShellPartner(this, &TspCustomShellTreeView::FListView, &TspCustomShellListView::FTreeView, Value, FRoot);
}

void TspCustomShellTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomTreeView::Notification(AComponent, Operation);
    // A partner that only changes owner stays linked on both sides.
    if (Operation != opRemove || !IsBeingFreed(AComponent))
        return;
    // The pointer is only cleared, because the partner is already on its way out and must not be
    // called.
    if (AComponent == FListView)
        FListView = nullptr;
    if (AComponent == FComboBox)
        FComboBox = nullptr;
}

void TspCustomShellTreeView::SetShellComboBox(TspCustomShellComboBox* Value)
{
    LinkShellPartner(this, &TspCustomShellTreeView::FComboBox, &TspCustomShellComboBox::FTreeView, Value, FRoot);
}

void TspCustomShellTreeView::DoContextPopup(TPoint ScreenPos, bool& Handled)
{
    // A menu of the tree's own that pops up by itself comes first.
    if (!FAutoContext || (PopupMenu() && PopupMenu()->AutoPopup())) {
        TspSkinCustomTreeView::DoContextPopup(ScreenPos, Handled);
        return;
    }
    // The point comes in screen co-ordinates, (-1, -1) from the keyboard.
    TPoint MousePos = ScreenPos.x == -1 && ScreenPos.y == -1 ? ScreenPos : ScreenToClient(ScreenPos);
    TTreeNode* node = Selected();
    // From the keyboard there is no mouse position, so the menu opens at the lower left corner of
    // the selected node's text.
    if (node && MousePos.x == -1 && MousePos.y == -1) {
        const TRect r = node->DisplayRect(true);
        MousePos = TPoint(r.left, r.bottom);
    }
    if (TspShellFolder* folder = NodeFolder(node)) {
        folder->SetViewHandle(Handle());
        ShowShellContextMenu(this, folder, MousePos.x, MousePos.y);
    }
    // Set even when no node is selected, so an automatic menu counts as dealt with either way.
    Handled = true;
}

void TspCustomShellTreeView::DblClick()
{
    // A file opens before the base class raises its own double-click handling; folders are left to
    // the base class.
    if (TspShellFolder* folder = SelectedFolder(); folder && !folder->IsFolder())
        folder->ExecuteDefault();
    TspSkinCustomTreeView::DblClick();
}

void TspCustomShellTreeView::ExecuteCommand(const std::string& Verb, bool& Handled)
{
    // Renaming is done in the tree by editing the node's text, and the finished text arrives in
    // Edit. Handled stays as it was for other verbs.
    if (SameText(Verb, "rename") && Selected()) {
        Selected()->EditText();
        Handled = true;
    }
}

void TspCustomShellTreeView::CommandCompleted(const std::string& Verb, bool Succeeded)
{
    TTreeNode* node = Selected();
    if (!Succeeded || !node)
        return;
    if (SameText(Verb, "delete")) {
        // The item left its folder unless it is still a file there.
        TspShellFolder* folder = NodeFolder(node);
        // A node without a folder is removed as well, since there is no path to test.
        if (!folder || !FileExists(folder->PathName()))
            node->Delete();
    } else if (SameText(Verb, "paste")) {
        Refresh(node);
    }
}

void TspCustomShellTreeView::Loaded()
{
    // The base class comes first because it ends the loading state, during which LoadRoot would do
    // nothing.
    TspSkinCustomTreeView::Loaded();
    if (!LoadRoot())
        return;
    SetAutoRefresh(FAutoRefresh);
}

// Calls TWinControl's version by name, so anything the skin tree between them would define is left
// out of the stored form.
void TspCustomShellTreeView::DefineProperties(TFiler* Filer) { TWinControl::DefineProperties(Filer); }

void TspCustomShellTreeView::CreateWnd()
{
    TspSkinCustomTreeView::CreateWnd();
    // Loads only if nobody else does: LoadRoot may be running already, Loaded may still be due, or
    // the nodes may have been made before there was a window.
    if (FLoadingRoot || ComponentState().Contains(csLoading) || Items()->GetFirstNode())
        return;
    if (LoadRoot() && !FPath.empty())
        SetPath(FPath);
}


// Makes a watcher for this one folder, without those below it. The handler is given last because
// it is what starts the worker thread, which then begins with the right folder and depth.
TspShellChangeNotifier* NewFolderWatcher(TComponent* Owner, const std::string& Folder, TThreadMethod OnChange)
{
    auto* notifier = new TspShellChangeNotifier(Owner);
    notifier->SetWatchSubTree(false);
    notifier->SetRoot(Folder);
    notifier->SetOnChange(std::move(OnChange));
    return notifier;
}

void RegisterShellTreeViewClasses() { RegisterClasses<TspSkinDirTreeView>(); }
