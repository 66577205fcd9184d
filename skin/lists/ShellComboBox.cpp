/*
 * Keeps a combo box filled with shell folders and in step with a tree and a list view linked to
 * it. FItemsEx is the real list: its entries own their folder objects, and SyncItems copies their
 * captions into the Items strings of the base class, so a change to the entries needs a SyncItems
 * after it. BuildItems makes the basic list, ShowID rebuilds it and inserts the folders down to a
 * given one, and Change hands a picked folder to the partners before it calls ShowID.
 * FCollectionUpdate silences Change during such rebuilds, while FUpdating turns away calls that
 * partners make in return.
 */
#include "skin/lists/ShellComboBox.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/LifeWatch.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellIcons.h"
#include "skin/lists/BusyCursor.h"
#include "skin/lists/ShellListView.h"
#include "skin/lists/ShellTreeView.h"

#include <algorithm>
#include <memory>

namespace {

// Raises a flag for one scope and lowers it even when an exception leaves that scope. It writes
// false rather than the earlier value, so a nested use on the same flag would end the outer one's
// cover early.
struct TFlagOn {
    bool& Flag;
    explicit TFlagOn(bool& F) : Flag(F) { Flag = true; }
    ~TFlagOn() { Flag = false; }
};

}  // namespace

TspCustomShellComboBox::TspCustomShellComboBox(TComponent* AOwner) : TspSkinCustomComboBox(AOwner)
{
    if (TCustomImageList* il = ShellImageList(false)) {
        FImageWidth = il->Width();
        FImageHeight = il->Height();
    }
    SetOnListBoxDrawItem(MakeEvent(this, &TspCustomShellComboBox::ListBoxDrawItem));
    OnComboBoxDrawItem = MakeEvent(this, &TspCustomShellComboBox::ComboBoxDrawItem);
}

TspCustomShellComboBox::~TspCustomShellComboBox()
{
    SetShellTreeView(nullptr);
    SetShellListView(nullptr);
    for (TspItemEx& e : FItemsEx)
        delete e.Data;
    FItemsEx.clear();
    delete FRootFolder;
}

void TspCustomShellComboBox::DeclarePublished(TPublisher<TspCustomShellComboBox>& P)
{
    using C = TspCustomShellComboBox;
    P.Property("Root", &C::Root, &C::SetRoot);
    P.Property("ObjectTypes", &C::ObjectTypes, &C::SetObjectTypes, TShellObjectTypes{otFolders});
    P.Property("ShellTreeView", &C::ShellTreeView, &C::SetShellTreeView);
    P.Property("ShellListView", &C::ShellListView, &C::SetShellListView);
}

void TspCustomShellComboBox::SetRoot(const std::string& Value)
{
    if (SameText(Value, FRoot))
        return;
    FOldRoot = FRoot;
    FRoot = Value;
    RootChanged();
}

void TspCustomShellComboBox::SetObjectTypes(TShellObjectTypes Value)
{
    FObjectTypes = Value;
    RootChanged();
}

void TspCustomShellComboBox::RootChanged()
{
    // With FUpdating up, a partner that reports its folder through SelectID while it takes the new
    // root is turned away.
    TFlagOn on(FUpdating);
    ClearItems();
    BuildItems();
    if (FTreeView)
        FTreeView->SetRoot(FRoot);
    if (FListView)
        FListView->SetRoot(FRoot);
}

std::string TspCustomShellComboBox::Path()
{
    const int i = ItemIndex();
    if (i < 0 || i >= static_cast<int>(FItemsEx.size()) || !FItemsEx[static_cast<size_t>(i)].Data)
        return {};
    return FItemsEx[static_cast<size_t>(i)].Data->PathName();
}

void TspCustomShellComboBox::SetPath(const std::string& Value)
{
    TItemIdHolder list{ParseDesktopName(Value)};
    if (!list.List)
        throw EInvalidPath(Format("Error setting path: \"%s\"", {Value}));
    ShowID(list.List);
}

void TspCustomShellComboBox::SetShellTreeView(TspCustomShellTreeView* Value)
{
    LinkShellPartner(this, &TspCustomShellComboBox::FTreeView, &TspCustomShellTreeView::FComboBox, Value, FRoot);
}

void TspCustomShellComboBox::SetShellListView(TspCustomShellListView* Value)
{
    LinkShellPartner(this, &TspCustomShellComboBox::FListView, &TspCustomShellListView::FComboBox, Value, FRoot);
}

void TspCustomShellComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomComboBox::Notification(AComponent, Operation);
    // A partner that only changes owner stays linked on both sides.
    if (Operation != opRemove || !IsBeingFreed(AComponent))
        return;
    if (AComponent == FTreeView)
        FTreeView = nullptr;
    if (AComponent == FListView)
        FListView = nullptr;
}

void TspCustomShellComboBox::Loaded()
{
    TspSkinCustomComboBox::Loaded();
    // BuildItems returns at once while csLoading is set, so the list is built here, after the
    // properties have been read.
    BuildItems();
}

void TspCustomShellComboBox::CreateWnd()
{
    TspSkinCustomComboBox::CreateWnd();
    if (TCustomImageList* il = FUseShellImages ? ShellImageList(false) : nullptr) {
        FImageWidth = il->Width();
        FImageHeight = il->Height();
    } else
        FImageWidth = FImageHeight = 16;
    if (FItemsEx.empty())
        BuildItems();
    SyncItems();
}

void TspCustomShellComboBox::DestroyWnd()
{
    ClearItems();
    TspSkinCustomComboBox::DestroyWnd();
}

void TspCustomShellComboBox::ClearItems()
{
    ++FCollectionUpdate;
    for (TspItemEx& e : FItemsEx)
        delete e.Data;
    FItemsEx.clear();
    --FCollectionUpdate;
    SyncItems();
}

void TspCustomShellComboBox::SyncItems()
{
    ++FCollectionUpdate;
    // The selected entry stays selected (a box read from a description gets
    // its window after its entries were built).
    const int selected = ItemIndex();
    TStrings* items = Items();
    items->BeginUpdate();
    items->Clear();
    for (const TspItemEx& e : FItemsEx)
        items->Add(e.Caption);
    items->EndUpdate();
    // The selection is kept by position, not by folder: index 5 is dropped when only 3 entries
    // remain. BuildItems and ShowID select their own entry afterwards.
    if (selected >= 0 && selected < static_cast<int>(FItemsEx.size()))
        SetItemIndex(selected);
    --FCollectionUpdate;
}

// Takes over Folder and places it in FItemsEx only; the caller runs SyncItems once its insertions
// are done.
void TspCustomShellComboBox::InsertEntry(int Index, TspShellFolder* Folder)
{
    TspItemEx e;
    e.Caption = Folder->DisplayName();
    e.Data = Folder;
    // The depth below the root: the root 0, its children 1, the volumes 2.
    const UINT rootDepth = FRootFolder ? ItemIdCount(FRootFolder->AbsoluteID()) : 0;
    const UINT depth = ItemIdCount(Folder->AbsoluteID());
    // The counts are unsigned, so the comparison keeps a folder no deeper than the root from
    // wrapping to a huge indent. A root of 2 ids and a folder of 4 give 2.
    e.Indent = depth > rootDepth ? static_cast<int>(depth - rootDepth) : 0;
    e.ImageIndex = e.SelectedImageIndex = FUseShellImages ? ShellIconIndex(Folder->AbsoluteID(), false, false) : -1;
    FItemsEx.insert(FItemsEx.begin() + Index, e);
}

void TspCustomShellComboBox::BuildItems()
{
    if (ComponentState().Contains(csLoading))
        return;
    // The root's children and the volumes are read: the hourglass shows it.
    const TBusyCursor busy;
    ++FCollectionUpdate;
    // Lowers the count on every way out: AddChildren can throw, and a count left up would mute
    // Change for good.
    struct TDone {
        int& N;
        ~TDone() { --N; }
    } done{FCollectionUpdate};
    ClearItems();
    FRootFolder = ResolveRootFolder(FRootFolder, FOldRoot, FRoot);
    // The root entry gets a folder object of its own, because ClearItems deletes the objects of
    // the entries while FRootFolder is handed on to the next build.
    auto* root = new TspShellFolder(nullptr, FRootFolder->AbsoluteID(), FRootFolder->ShellFolder());
    InsertEntry(0, root);
    AddRootItems();
    SyncItems();
    SetItemIndex(0);
}

void TspCustomShellComboBox::AddRootItems()
{
    AddChildren(0, FItemsEx[0].Data);
    if (FRoot != "rfDesktop")
        return;
    TItemIdHolder computer;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, 17, &computer.List)) || !computer.List)
        return;
    const int at = IndexOfID(computer.List);
    // Index 0 is the root, whose children are already in, and -1 means the folder is not listed. A
    // folder found at 3 gets its children from 4 on.
    if (at > 0)
        AddChildren(at, FItemsEx[static_cast<size_t>(at)].Data);
}

void TspCustomShellComboBox::AddChildren(int AfterIndex, TspShellFolder* Folder)
{
    if (!Folder || !Folder->ShellFolder())
        return;
    std::unique_ptr<IEnumIDList> items;
    const HRESULT hr = Folder->ShellFolder()->EnumObjects(nullptr, EnumFlagsFor(FObjectTypes), items);
    if (FAILED(hr))
        throw Exception(Format("Cannot list the folder \"%s\"", {Folder->DisplayName()}));
    std::vector<LPITEMIDLIST> ids;
    LPITEMIDLIST id = nullptr;
    ULONG got = 0;
    // A success code can come without an enumerator, hence the test of items. The ids are gathered
    // first because they are sorted before entries are made from them.
    while (items && items->Next(1, &id, &got) == S_OK && got == 1)
        ids.push_back(id);
    IShellFolder* sf = Folder->ShellFolder().get();
    std::sort(ids.begin(), ids.end(), [sf](LPITEMIDLIST a, LPITEMIDLIST b) {
        return CompareResult(sf->CompareIDs(0, a, b)) < 0;
    });
    int at = AfterIndex + 1;
    for (LPITEMIDLIST child : ids) {
        TItemIdHolder hold{child};
        auto* f = new TspShellFolder(Folder, child, BindFolder(sf, child, nullptr));
        // For AfterIndex 0 the children land at 1, 2, 3 and so on, pushing later entries down.
        // Growing the vector moves the entries but not the folder objects they point to, so Folder
        // stays valid.
        InsertEntry(at++, f);
    }
}

int TspCustomShellComboBox::IndexOfID(LPCITEMIDLIST AbsoluteID) const
{
    // Searching from the end returns the last entry when a folder is listed twice.
    for (int i = static_cast<int>(FItemsEx.size()) - 1; i >= 0; --i) {
        const TspShellFolder* f = FItemsEx[static_cast<size_t>(i)].Data;
        if (f && SameItemIdList(f->AbsoluteID(), AbsoluteID))
            return i;
    }
    return -1;
}

void TspCustomShellComboBox::ShowID(LPCITEMIDLIST AbsoluteID)
{
    TItemIdHolder copy{CopyItemIdList(AbsoluteID)};  // the list may be an entry's own
    // The folders down to the one shown are read after the root's entries:
    // the hourglass stays until it is selected.
    const TBusyCursor busy;
    ++FCollectionUpdate;
    struct TDone {
        int& N;
        ~TDone() { --N; }
    } done{FCollectionUpdate};
    BuildItems();
    std::unique_ptr<TList, void (*)(TList*)> ancestors(AncestorItemIdLists(copy.List), FreeItemIdListList);
    int found = -1, foundAncestor = -1;
    // Walks from the nearest ancestor outwards until one is listed. With four ancestors of which
    // only 0 and 1 are listed it stops at 1, and the steps below add 2, 3 and then the folder
    // itself.
    for (int a = ancestors->Count() - 1; a >= 0 && found < 0; --a) {
        found = IndexOfID(static_cast<LPCITEMIDLIST>(ancestors->Get(a)));
        foundAncestor = a;
    }
    // Without a listed ancestor the list and the selection stay as BuildItems left them.
    if (found < 0)
        return;
    int at = found;
    auto addBelow = [&](LPCITEMIDLIST Abs) {
        // Each added folder becomes the parent of the next: at moves onto it, so the chain sits
        // directly below the ancestor and ahead of that ancestor's later siblings.
        TspShellFolder* parent = FItemsEx[static_cast<size_t>(at)].Data;
        TItemIdHolder last{LastItemIdCopy(Abs)};
        auto* f = new TspShellFolder(parent, last.List,
                                     BindFolder(parent->ShellFolder().get(), last.List, nullptr));
        InsertEntry(++at, f);
    };
    for (int a = foundAncestor + 1; a < ancestors->Count(); ++a)
        addBelow(static_cast<LPCITEMIDLIST>(ancestors->Get(a)));
    if (IndexOfID(copy.List) < 0)
        addBelow(copy.List);
    SyncItems();
    SetItemIndex(IndexOfID(copy.List));
}

void TspCustomShellComboBox::SelectID(LPCITEMIDLIST AbsoluteID)
{
    if (FUpdating)
        return;
    const int i = ItemIndex();
    if (i >= 0 && i < static_cast<int>(FItemsEx.size()) && FItemsEx[static_cast<size_t>(i)].Data &&
        SameItemIdList(FItemsEx[static_cast<size_t>(i)].Data->AbsoluteID(), AbsoluteID))
        return;
    TFlagOn on(FUpdating);
    ShowID(AbsoluteID);
}

void TspCustomShellComboBox::Change()
{
    // OnChange may free the combo box.
    const TLifeWatch watch(this);
    // Leaves before the base Change, so rebuilding the list does not raise OnChange.
    if (FCollectionUpdate > 0)
        return;
    TspSkinCustomComboBox::Change();
    if (watch.Gone())
        return;
    const int i = ItemIndex();
    // FUpdating is tested only after the base Change, so OnChange still runs while a partner is
    // being followed. An open drop-down list leaves the partners where they are until it has
    // closed.
    if (i < 0 || i >= static_cast<int>(FItemsEx.size()) || FUpdating || IsPopupVisible())
        return;
    TspShellFolder* f = FItemsEx[static_cast<size_t>(i)].Data;
    if (!f)
        return;
    TFlagOn on(FUpdating);
    // ShowID deletes f along with the other entries, so the partners and the rebuild work on a
    // copy of its id list.
    TItemIdHolder copy{CopyItemIdList(f->AbsoluteID())};
    if (FTreeView)
        FTreeView->SelectID(copy.List);
    if (FListView)
        FListView->FollowFolder(copy.List);
    // The list is rebuilt around the chosen folder.
    ShowID(copy.List);
}

void TspCustomShellComboBox::DrawEntry(TCanvas* C, int Index, TRect R, int Indent)
{
    if (Index < 0 || Index >= static_cast<int>(FItemsEx.size()))
        return;
    const TspItemEx& e = FItemsEx[static_cast<size_t>(Index)];
    R.left += Indent;
    if (TCustomImageList* il = FUseShellImages ? ShellImageList(false) : nullptr) {
        if (e.ImageIndex >= 0)
            il->Draw(C, R.left, R.top + (R.bottom - R.top - FImageHeight) / 2, e.ImageIndex, true);
        R.left += FImageWidth + 4;
    }
    int h = C->TextHeight("Wg");
    // Centres the text, with an odd height rounded upwards: a row 20 high and text 13 high give 10
    // - 6 - 1 = 3.
    int top = R.top + (R.bottom - R.top) / 2 - h / 2 - (h % 2 ? 1 : 0);
    C->Brush()->SetStyle(bsClear);
    C->TextRect(R, R.left, top, Index < Items()->Count() ? Items()->Get(Index) : e.Caption);
}

void TspCustomShellComboBox::ListBoxDrawItem(TObject*, TCanvas* Cnvs, int Index, int, int, TRect TextRect,
                                             TOwnerDrawState)
{
    // Each level moves the entry by half a picture width: depth 2 with pictures 16 wide gives 16
    // pixels.
    const int indent = Index >= 0 && Index < static_cast<int>(FItemsEx.size())
                           ? FItemsEx[static_cast<size_t>(Index)].Indent * FImageWidth / 2
                           : 0;
    DrawEntry(Cnvs, Index, TextRect, indent);
}

void TspCustomShellComboBox::ComboBoxDrawItem(TObject*, TCanvas* Cnvs, int Index, int, int, TRect TextRect,
                                              TOwnerDrawState)
{
    DrawEntry(Cnvs, Index, TextRect, 0);
}

void RegisterShellComboBoxClasses() { RegisterClasses<TspSkinShellComboBox>(); }
