/*
 * Lists one shell folder in a virtual list view: FRootFolder is the folder shown, FFolders holds
 * its entries in row order, and OwnerDataFetch fills a row when the control asks. SetRoot and
 * OpenFolderID replace the folder and call RebuildList, which tells the linked tree and combo box,
 * reads the entries through Populate and sorts them, then renews columns and watcher. FUpdating
 * keeps the partners from starting another rebuild meanwhile. Entries die in ClearFolders, so an
 * entry pointer must not be used after navigating. Where a method returns false, an event handler
 * has freed the list and the caller must return without touching it.
 */
#include "skin/lists/ShellListView.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Bitmap.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellIcons.h"
#include "skin/lists/ShellComboBox.h"
#include "platform/user/Input.h"
#include "skin/lists/BusyCursor.h"
#include "skin/lists/SkinDialogForms.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace {

// What the column orders compare, read once per entry before sorting, so
// an entry that vanishes meanwhile cannot break the order or the sort.
struct TSortKey {
    // Carried along so that the sorted order can be written back to FFolders.
    TspShellFolder* Folder = nullptr;
    bool IsFolder = false;
    // The TItemKind as a number. Within folders or within files it decides before the name does.
    int Kind = 0;
    std::string Raw;  // the identifier's name, for the folder's own order
    // Size and Time stay 0 for folders, for files that cannot be read and for orders that do not
    // need them.
    long long Size = 0;
    long long Time = 0;
    // Both in lower case. Name is filled for column 0, Type for the other columns of a file-system
    // folder.
    std::string Type, Name;
};

}  // namespace

// Accepts a name that matches one of the patterns between ";" and "|". Empty pieces are skipped,
// so an empty mask accepts nothing.
bool ShellMaskAccepts(const std::string& Mask, const std::string& FileName)
{
    std::size_t start = 0;
    while (start <= Mask.size()) {
        std::size_t end = Mask.find_first_of(";|", start);
        if (end == std::string::npos)
            end = Mask.size();
        const std::string piece = Mask.substr(start, end - start);
        // Each piece is a pattern of the whole name: "*m2ts" takes
        // "clip.m2ts" as "*.m2ts" does.
        if (!piece.empty() && (piece == "*" || MatchesMask(FileName, piece)))
            return true;
        // Steps over the separator. For "*.txt;*.md" the first piece ends at 5 and the second
        // starts at 6; after it start is 11, past the size of 10, and the loop ends.
        start = end + 1;
    }
    return false;
}

TspCustomShellListView::TspCustomShellListView(TComponent* AOwner) : TspSkinCustomListView(AOwner)
{
    // The control keeps a row count and asks for each row's content, so FFolders is the one place
    // where the entries are held.
    SetOwnerData(true);
    SetHideSelection(false);
    // The indexes from TspShellFolder::ImageIndex refer to these lists, so another list would show
    // other pictures for them.
    SetSmallImages(ShellImageList(false));
    SetLargeImages(ShellImageList(true));
}

TspCustomShellListView::~TspCustomShellListView()
{
    // Unlinked first, so that neither partner is left with a pointer to this list.
    SetShellTreeView(nullptr);
    SetShellComboBox(nullptr);
    // The watcher's callback runs Refresh on this object, so it goes before the folders do.
    delete FNotifier;
    FNotifier = nullptr;
    // The entries point to FRootFolder as their parent, hence the order.
    ClearFolders();
    delete FRootFolder;
}

void TspCustomShellListView::DeclarePublished(TPublisher<TspCustomShellListView>& P)
{
    using C = TspCustomShellListView;
    // The values the shell list starts with.
    P.Property("OwnerData", &C::OwnerData, &C::SetOwnerData, true);
    P.Property("HideSelection", &C::HideSelection, &C::SetHideSelection, false);
    P.Property("AutoRefresh", &C::AutoRefresh, &C::SetAutoRefresh, false);
    P.Property("AutoNavigate", &C::AutoNavigate, &C::SetAutoNavigate, true);
    P.Property("AutoContextMenus", &C::AutoContextMenus, &C::SetAutoContextMenus, true);
    P.Property("Mask", &C::Mask, &C::SetMask, "*.*|*.*");
    P.Property("Root", &C::Root, &C::SetRoot, "rfDesktop");
    P.Property("ObjectTypes", &C::ObjectTypes, &C::SetObjectTypes, TShellObjectTypes{otFolders, otNonFolders});
    P.Property("Sorted", &C::Sorted, &C::SetSorted, true);
    P.Property("ShellTreeView", &C::ShellTreeView, &C::SetShellTreeView);
    P.Property("ShellComboBox", &C::ShellComboBox, &C::SetShellComboBox);
    P.Property("OnAddFolder", &C::OnAddFolder);
    P.Property("OnPathChanged", &C::OnPathChanged);
    // The shell's picture lists are on no form: only lists of the caller's are stored.
    P.Property("LargeImages", &C::LargeImages, &C::SetLargeImages).StoredIf(&C::IsLargeImagesStored);
    P.Property("SmallImages", &C::SmallImages, &C::SetSmallImages).StoredIf(&C::IsSmallImagesStored);
}

bool TspCustomShellListView::IsLargeImagesStored() const { return !IsShellImageList(LargeImages()); }
bool TspCustomShellListView::IsSmallImagesStored() const { return !IsShellImageList(SmallImages()); }

void TspCustomShellListView::SetRoot(const std::string& Value)
{
    if (SameText(Value, FRoot))
        return;
    // ResolveRootFolder puts this value back into FRoot before it raises. On success it may itself
    // change FRoot, "C:" becoming "C:\".
    FOldRoot = FRoot;
    FRoot = Value;
    // Resolved first: a root that cannot be found leaves the list as it was.
    TspShellFolder* root = ResolveRootFolder(nullptr, FOldRoot, FRoot);
    ClearFolders();
    delete FRootFolder;
    FRootFolder = root;
    // Makes SyncLinkedControls hand the tree the root text instead of an identifier list.
    FSettingRoot = true;
    RebuildList();
}

std::string TspCustomShellListView::Path() const { return FRootFolder ? FRootFolder->PathName() : std::string(); }

// Navigates without changing FRoot. A text that names nothing raises before the shown folder is
// touched.
void TspCustomShellListView::SetPath(const std::string& Value)
{
    TItemIdHolder hold{ParseDesktopName(Value)};
    if (!hold.List)
        throw EInvalidPath(Format("Error setting path: \"%s\"", {Value}));
    OpenFolderID(hold.List);
}

void TspCustomShellListView::SetMask(const std::string& Value)
{
    if (Value == FMask)
        return;
    FMask = Value;
    RebuildList();
}

// While loading the value is stored only; Loaded reads the folder afterwards.
void TspCustomShellListView::SetObjectTypes(TShellObjectTypes Value)
{
    FObjectTypes = Value;
    if (!ComponentState().Contains(csLoading))
        RebuildList();
}

void TspCustomShellListView::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    FSorted = Value;
    // The folder is read again because its unsorted order is not kept anywhere once the entries
    // have been sorted.
    Populate();
}

void TspCustomShellListView::SetViewStyle(TViewStyle Value)
{
    TspSkinCustomListView::SetViewStyle(Value);
    // Columns are made for the report view alone. FitListColumn does the opposite and returns
    // unless the view is vsList.
    if (Value == vsReport)
        LoadColumns();
    FitListColumn();
}

void TspCustomShellListView::SetAutoRefresh(bool Value)
{
    FAutoRefresh = Value;
    // Loaded calls this setter again with the stored value, so no watcher is made for a folder
    // that is not there yet.
    if (ComponentState().Contains(csLoading))
        return;
    delete FNotifier;
    FNotifier = nullptr;
    if (!Value)
        return;
    // Watches the folder shown now; RebuildList points the watcher at the next one.
    FNotifier = NewFolderWatcher(this, Path(), [this] { Refresh(); });
}

void TspCustomShellListView::SetShellTreeView(TspCustomShellTreeView* Value)
{
    // The link field of each side goes in, and nullptr as Value unlinks, which the destructor
    // relies on.
    LinkShellPartner(this, &TspCustomShellListView::FTreeView, &TspCustomShellTreeView::FListView, Value, FRoot);
}

void TspCustomShellListView::SetShellComboBox(TspCustomShellComboBox* Value)
{
    LinkShellPartner(this, &TspCustomShellListView::FComboBox, &TspCustomShellComboBox::FListView, Value, FRoot);
}

void TspCustomShellListView::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomListView::Notification(AComponent, Operation);
    // A partner that only changes owner stays linked on both sides.
    if (Operation != opRemove || !IsBeingFreed(AComponent))
        return;
    // SyncLinkedControls calls through these pointers, so a partner being freed must not stay in
    // them.
    if (AComponent == FTreeView)
        FTreeView = nullptr;
    if (AComponent == FComboBox)
        FComboBox = nullptr;
}

// Gives nullptr for any index outside the entries, including the -1 of an empty selection, so
// callers test the result and not the index.
TspShellFolder* TspCustomShellListView::FolderAt(int Index) const
{
    return Index >= 0 && Index < FolderCount() ? FFolders[static_cast<size_t>(Index)] : nullptr;
}

TspShellFolder* TspCustomShellListView::SelectedFolder()
{
    return FRootFolder ? FolderAt(ItemIndex()) : nullptr;
}

std::string TspCustomShellListView::GetSelectedFile()
{
    TspShellFolder* folder = SelectedFolder();
    return folder && !folder->IsFolder() ? folder->FullObjectName() : std::string();
}

void TspCustomShellListView::GetSelectedFiles(TStrings* AFiles)
{
    AFiles->Clear();
    if (!FRootFolder)
        return;
    // The selection is walked, never the rows: fetching a row reads its
    // picture and caption.
    for (int i = NextSelectedIndex(-1); i >= 0; i = NextSelectedIndex(i))
        if (TspShellFolder* folder = FolderAt(i); folder && !folder->IsFolder())
            AFiles->Add(folder->FullObjectName());
}

void TspCustomShellListView::ClearFolders()
{
    // The count drops to 0 before the entries are freed, so the control cannot ask for a row whose
    // entry is gone. A list being destroyed is left alone.
    if (!ComponentState().Contains(csDestroying) && OwnerData())
        Items()->SetCount(0);
    for (TspShellFolder* f : FFolders)
        delete f;
    FFolders.clear();
}

void TspCustomShellListView::Back()
{
    if (!FRootFolder)
        return;
    // Removing the last identifier edits the list in place, and FRootFolder still needs its own.
    // At the desktop nothing is left to remove, so OpenFolderID finds the same folder and does
    // nothing.
    TItemIdHolder parent{CopyItemIdList(FRootFolder->AbsoluteID())};
    RemoveLastItemId(parent.List);
    OpenFolderID(parent.List);
}

void TspCustomShellListView::Refresh()
{
    if (!FRootFolder)
        return;
    // The row number is kept, not the entry: when row 4 was deleted, the entry that moved up to
    // row 4 is selected afterwards.
    const int selected = ItemIndex();
    ClearSelection();
    TItemIdHolder copy{CopyItemIdList(FRootFolder->AbsoluteID())};
    // The shown folder goes once, after its entries and before the copy opens.
    ClearFolders();
    delete FRootFolder;
    // OpenFolderID returns at once for the folder already shown, so without this reset nothing
    // would be read again.
    FRootFolder = nullptr;
    if (!OpenFolderID(copy.List))
        return;
    // The folder may have fewer entries now, and then nothing is selected.
    if (selected >= 0 && selected < FolderCount())
        SetItemIndex(selected);
}

void TspCustomShellListView::FollowFolder(LPCITEMIDLIST AbsoluteID)
{
    // While FUpdating is set this list is itself telling its partners, and their answer must not
    // navigate it again.
    if (FUpdating || (FRootFolder && SameItemIdList(FRootFolder->AbsoluteID(), AbsoluteID)))
        return;
    OpenFolderID(AbsoluteID);
}

// True means the list still exists, also when there was nothing to do; false means a handler freed
// it.
bool TspCustomShellListView::OpenFolderID(LPCITEMIDLIST AbsoluteID)
{
    if (FUpdating)
        return true;
    if (FRootFolder && SameItemIdList(FRootFolder->AbsoluteID(), AbsoluteID))
        return true;
    // The list may be an entry's own, which goes with the entries.
    TItemIdHolder copy{CopyItemIdList(AbsoluteID)};
    ClearFolders();
    delete FRootFolder;
    FRootFolder = nullptr;
    // The partners are then told the folder by its identifier list and not by FRoot.
    FSettingRoot = false;
    FRootFolder = CreateFolderFromAbsoluteID(copy.List);
    if (!RebuildList())
        return false;
    return RaiseEvent(this, OnPathChanged, this);
}

bool TspCustomShellListView::RebuildList()
{
    if (FUpdating)
        return true;
    // Stays set while partners and handlers run, so that calls they make back into RebuildList,
    // OpenFolderID or FollowFolder do nothing.
    FUpdating = true;
    try {
        SyncLinkedControls();
        // Returns without resetting FUpdating, because the flag belongs to a list that no longer
        // exists.
        if (!Populate())
            return false;
        if (ViewStyle() == vsReport)
            LoadColumns();
        // A running watcher is re-pointed, never freed here: a rebuild may
        // come from its own change handler.
        if (FNotifier)
            FNotifier->SetRoot(Path());
    } catch (...) {
        // Left set, the flag would make the list ignore every later navigation.
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    return true;
}

// A new root goes to the tree as text. Any other folder is selected by identifier list in the tree
// and in the combo box.
void TspCustomShellListView::SyncLinkedControls()
{
    if (FTreeView) {
        if (FSettingRoot)
            FTreeView->SetRoot(FRoot);
        else if (FRootFolder)
            FTreeView->SelectID(FRootFolder->AbsoluteID());
    }
    if (FComboBox && !FSettingRoot && FRootFolder)
        FComboBox->SelectID(FRootFolder->AbsoluteID());
    // The mark holds for one rebuild; the next navigation goes by identifier list again.
    FSettingRoot = false;
}

bool TspCustomShellListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage)
{
    // Asks for the pre-paint stage when the colour is not the window's, since CustomDraw fills the
    // background there.
    if (Target == dtControl && Stage == cdPrePaint && Color() != clWindow)
        return true;
    return TspSkinCustomListView::IsCustomDrawn(Target, Stage);
}

bool TspCustomShellListView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage)
{
    if (Stage == cdPrePaint && Color() != clWindow) {
        // Filled before the inherited drawing, which would otherwise be painted over.
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ARect);
    }
    return TspSkinCustomListView::CustomDraw(ARect, Stage);
}

bool TspCustomShellListView::PassesMask(const std::string& FileName) const { return ShellMaskAccepts(FMask, FileName); }

bool TspCustomShellListView::Populate()
{
    // Having nothing to read is no failure: false is kept for a list that was freed.
    if ((ComponentState().Contains(csLoading) && !HandleAllocated()) || !FRootFolder)
        return true;
    // Reading a large or slow folder takes a while: the hourglass shows it.
    const TBusyCursor busy;
    Items()->BeginUpdate();
    ClearFolders();
    // The plain pointer stays valid because FRootFolder holds the folder object during the whole
    // reading.
    IShellFolder* shown = FRootFolder->ShellFolder().get();
    std::unique_ptr<IEnumIDList> items;
    FLongestName.clear();
    size_t longestLength = 0;
    try {
        if (shown && SUCCEEDED(shown->EnumObjects(nullptr, EnumFlagsFor(FObjectTypes), items)) && items) {
            LPITEMIDLIST id = nullptr;
            ULONG got = 0;
            while (items->Next(1, &id, &got) == S_OK && got == 1) {
                // Frees the identifier at the end of each round, on the early exits too. The entry
                // keeps its own copy.
                TItemIdHolder hold{id};
                // Only folders are bound to a folder object of their own; a
                // file's name for the mask is its identifier's.
                auto folder = std::make_unique<TspShellFolder>(FRootFolder, id, nullptr);
                // Folders skip the mask, so "*.txt" hides other files but still lets the user open
                // every folder.
                bool accept = folder->IsFolder();
                if (accept)
                    folder = std::make_unique<TspShellFolder>(FRootFolder, id, BindFolder(shown, id, nullptr));
                else {
                    TItemKind kind;
                    std::string name;
                    // A file whose identifier cannot be read as a name is left out.
                    accept = ReadItemId(id, kind, name) && PassesMask(name);
                }
                // A handler that freed the list ends the listing there.
                if (!RaiseEvent(this, OnAddFolder, this, folder.get(), accept))
                    return false;
                if (!accept)
                    continue;
                TItemKind kind;
                std::string name;
                // Counts characters, not bytes, so a short name of multi-byte letters does not
                // pass for the longest. FitListColumn then measures this one name.
                if (ReadItemId(id, kind, name) && UTF8Length(name) > longestLength) {
                    longestLength = UTF8Length(name);
                    FLongestName = std::move(name);
                }
                // From here ClearFolders frees the entry. Entries turned down above are freed by
                // the smart pointer.
                FFolders.push_back(folder.release());
            }
        }
        if (FSorted)
            SortFolders();
    } catch (...) {
        // Balances BeginUpdate when reading or sorting raises; without it the list would stay
        // frozen.
        Items()->EndUpdate();
        throw;
    }
    // Set after filling and sorting, because the control may then ask for any row up to this
    // count.
    Items()->SetCount(FolderCount());
    Items()->EndUpdate();
    FitListColumn();
    Invalidate();
    return true;
}

void TspCustomShellListView::FitListColumn()
{
    const std::string& Longest = FLongestName;
    // Without a window there is nothing to send the message to; without entries there is no name
    // to measure.
    if (ViewStyle() != vsList || Longest.empty() || !HandleAllocated())
        return;
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->Font()->Assign(Font());
    const LONG width = scratch.Canvas()->TextWidth(Longest) + 32;
    // The message carries the width in 16 bits. A width of 40000 would arrive as a negative
    // number, so it is sent as 32767.
    Perform(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(std::min<LONG>(width, 0x7FFF)), 0));
}

// Reads a key for each entry, sorts the keys and writes the pointers back. FSortColumn below 0
// means the folder's own order.
void TspCustomShellListView::SortFolders()
{
    IShellFolder* shown = FRootFolder && FRootFolder->ShellFolder() ? FRootFolder->ShellFolder().get() : nullptr;
    std::vector<TSortKey> keys(FFolders.size());
    const bool byColumn = FSortColumn >= 0;
    // Size, type and date apply to a file-system folder; elsewhere those
    // columns keep the basic order. The rule never depends on an entry.
    const bool fileSystem = FRootFolder && !FRootFolder->FullObjectName().empty();
    for (size_t i = 0; i < FFolders.size(); ++i) {
        TSortKey& k = keys[i];
        k.Folder = FFolders[i];
        k.IsFolder = k.Folder->IsFolder();
        // Read once here rather than in each of the sort's comparisons.
        TItemKind kind = TItemKind::Entry;
        ReadItemId(k.Folder->RelativeID(), kind, k.Raw);
        k.Kind = static_cast<int>(kind);
        if (!byColumn)
            continue;
        // The name order works in virtual folders too, since it needs no file.
        if (FSortColumn == 0)
            k.Name = AnsiLowerCase(k.Folder->DisplayName());
        else if (fileSystem) {
            const std::string path = k.Folder->FullObjectName();
            struct stat st {};
            // A file that has vanished keeps size and time 0 and sorts as such.
            if (!k.IsFolder && ::stat(path.c_str(), &st) == 0) {
                k.Size = static_cast<long long>(st.st_size);
                k.Time = static_cast<long long>(st.st_mtime);
            }
            k.Type = AnsiLowerCase(ExtractFileExt(path));
        }
    }
    // Negative puts a first: folders before files, then by kind, then by name. Without a folder
    // object entries of the same sort tie and keep the order they had.
    auto basic = [shown](const TSortKey& a, const TSortKey& b) {
        if (a.IsFolder != b.IsFolder)
            return a.IsFolder ? -1 : 1;
        // The folder's own order (CompareIDs on one identifier each).
        if (!shown)
            return 0;
        if (a.Kind != b.Kind)
            return a.Kind < b.Kind ? -1 : 1;
        return CompareItemNames(a.Raw, b.Raw);
    };
    const int column = FSortColumn;
    auto ruled = [&](const TSortKey& a, const TSortKey& b) {
        // A folder and a file are not compared by column, so a date or a name cannot mix the two
        // groups.
        if (column < 0 || (column > 0 && !fileSystem) || a.IsFolder != b.IsFolder)
            return basic(a, b);
        int r = 0;
        // Two folders have a column order by name only. Under size, type or date r stays 0 and the
        // basic order decides.
        if (!a.IsFolder) {
            if (column == 0)
                r = a.Name.compare(b.Name);
            else if (column == 1)
                r = a.Size < b.Size ? -1 : a.Size > b.Size;
            else if (column == 2)
                r = a.Type.compare(b.Type);
            else if (column == 3)
                r = a.Time < b.Time ? -1 : a.Time > b.Time;
        } else if (column == 0)
            r = a.Name.compare(b.Name);
        // Equal values fall back to the basic order: two files of 100 bytes each follow their
        // names.
        return r ? r : basic(a, b);
    };
    const bool descending = byColumn && FSortDirection;
    std::stable_sort(keys.begin(), keys.end(), [&](const TSortKey& a, const TSortKey& b) {
        const int r = ruled(a, b);
        // Descending turns the whole order round, including the basic part, so files then stand
        // before folders. A tie gives false both ways, as std::stable_sort requires.
        return descending ? r > 0 : r < 0;
    });
    // The same pointers in a new order: none is added or dropped, so ownership does not change.
    for (size_t i = 0; i < keys.size(); ++i)
        FFolders[i] = keys[i].Folder;
}

void TspCustomShellListView::SortByColumn(int Column)
{
    // A virtual folder has one column and sorts by name only. With all four columns, -1 brings
    // back the folder's own order.
    if (Column != 0 && Columns()->Count() < 4)
        return;
    FOldSortColumn = FSortColumn;
    // Choosing the same column again flips the direction, another column starts ascending: from
    // column 1 ascending, 1 gives descending and 2 gives ascending.
    FSortDirection = Column == FSortColumn && Column != -1 ? !FSortDirection : false;
    FSortColumn = Column;
    SortFolders();
    Items()->SetCount(FolderCount());
    Invalidate();
}

void TspCustomShellListView::ColClick(TListColumn* Column)
{
    TspSkinCustomListView::ColClick(Column);
    SortByColumn(Column->Index());
}

void TspCustomShellListView::LoadColumns()
{
    if (!FRootFolder)
        return;
    Columns()->BeginUpdate();
    Columns()->Clear();
    FRootFolder->SetViewHandle(HandleAllocated() ? Handle() : nullptr);
    struct TColumnText {
        const char* Key;
        const char* BuiltIn;
        TAlignment Align;
        int Chars;
    };
    static const TColumnText texts[] = {{"FLV_NAME", "Name", taLeftJustify, 25},
                                        {"FLV_SIZE", "Size", taRightJustify, 10},
                                        {"FLV_TYPE", "Type", taLeftJustify, 10},
                                        {"FLV_MODIFIED", "Modified", taLeftJustify, 14}};
    // A folder without a file path has no sizes or dates to show. SortByColumn recognises the full
    // set by its count of 4.
    const int count = FRootFolder->FullObjectName().empty() ? 1 : 4;
    // The list's own canvas draws only inside a paint pass: measure on a bitmap.
    TBitmap measure;
    measure.Canvas()->Font()->Assign(Font());
    // At least 1, so that no column gets width 0. With an "X" of 8 pixels, Name is 200 wide and
    // Size 80.
    const int x = std::max(1, measure.Canvas()->TextWidth("X"));
    for (int i = 0; i < count; ++i) {
        TListColumn* column = Columns()->Add();
        column->SetCaption(SkinDialogText(SkinData(), texts[i].Key, texts[i].BuiltIn));
        column->SetAlignment(texts[i].Align);
        column->SetWidth(x * texts[i].Chars);
    }
    Columns()->EndUpdate();
}

bool TspCustomShellListView::OwnerDataFetch(TListItem* Item, TItemRequest Request)
{
    TspShellFolder* folder = FolderAt(Item->Index());
    if (!folder)
        return TspSkinCustomListView::OwnerDataFetch(Item, Request);
    // A skinned list gets caption and picture whatever the request names.
    if (Request.Contains(irText) || DrawSkin())
        Item->SetCaption(folder->DisplayName());
    if (Request.Contains(irImage) || DrawSkin())
        Item->SetImageIndex(folder->ImageIndex(ViewStyle() == vsIcon));
    if (ViewStyle() == vsReport && Columns()->Count() > 1) {
        bool details = true;
        try {
            // Each entry keeps its texts after the first call, so drawing the row again does not
            // read the file again.
            folder->LoadColumnDetails(FRootFolder, HandleAllocated() ? Handle() : nullptr, Columns()->Count());
        } catch (const EInvalidPath&) {
            details = false;  // vanished since listing: the row shows its name only
        }
        Item->SubItems()->Clear();
        // Sub-items start at column 1, column 0 being the caption. With four columns this adds the
        // size, extension and change texts.
        for (int c = 1; details && c < Columns()->Count(); ++c)
            Item->SubItems()->Add(folder->DetailText(c));
    }
    return TspSkinCustomListView::OwnerDataFetch(Item, Request);
}

int TspCustomShellListView::OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint&, void*,
                                          int StartIndex, TSearchDirection, bool Wrap)
{
    // Searches by text only. Any other kind of search, a start of -1 or an empty list finds
    // nothing.
    if ((Find != ifPartialString && Find != ifExactString) || StartIndex == -1 || FFolders.empty())
        return -1;
    const std::string wanted = AnsiLowerCase(FindString);
    const int n = FolderCount();
    int i = std::clamp(StartIndex, 0, n - 1);
    // At most one step per entry, so a wrapped search ends. With 5 entries and start 3 it looks at
    // 3, 4, 0, 1, 2.
    for (int steps = 0; steps < n; ++steps) {
        const std::string name = AnsiLowerCase(FFolders[static_cast<size_t>(i)]->DisplayName());
        // Compares as many bytes as were typed, so "do" finds "Documents".
        if (name.compare(0, wanted.size(), wanted) == 0)
            return i;
        if (++i >= n) {
            if (!Wrap)
                return -1;
            i = 0;
        }
    }
    return -1;
}

void TspCustomShellListView::Edit(TListItem* Item, std::string S)
{
    // False means the handler freed the list, so neither Item nor the entries may be used any
    // more.
    if (!RaiseEvent(this, OnEdited, this, Item, S))
        return;
    TspShellFolder* folder = FolderAt(Item->Index());
    // Rename returns false when the item cannot be renamed and raises when the folder refuses; in
    // both cases the row is not updated.
    if (!folder || !folder->Rename(UTF8ToUTF16(S)))
        return;
    UpdateItems(Item->Index(), Item->Index());
    // The renamed entry may be a folder that the tree shows under its selected node.
    if (FTreeView && FTreeView->Selected())
        FTreeView->Refresh(FTreeView->Selected());
}

void TspCustomShellListView::DblClick()
{
    if (FAutoNavigate)
        if (TspShellFolder* folder = SelectedFolder(); folder && folder->IsFolder())
            if (!OpenFolderID(folder->AbsoluteID()))
                return;
    TspSkinCustomListView::DblClick();
}

void TspCustomShellListView::KeyDown(WORD& Key, TShiftState Shift)
{
    // While a caption is edited, Backspace and Enter belong to the edit and must not navigate.
    if (FAutoNavigate && !IsEditing()) {
        if (Key == VK_BACK) {
            Back();
            // A key set to 0 is used up and does not reach the inherited handler below.
            Key = 0;
        } else if (Key == VK_RETURN && Shift.Contains(ssAlt)) {
            if (TspShellFolder* folder = SelectedFolder()) {
                Key = 0;
                // The properties window takes its look from the control with this handle, so it is
                // set before the verb runs.
                folder->SetViewHandle(Handle());
                folder->InvokeVerb("properties");
            }
        } else if (Key == VK_RETURN) {
            // Enter on a file leaves Key as it is, and the inherited handler gets it.
            if (TspShellFolder* folder = SelectedFolder(); folder && folder->IsFolder()) {
                // Cleared before opening, because a false result leaves the method at once.
                Key = 0;
                if (!OpenFolderID(folder->AbsoluteID()))
                    return;
            }
        } else if (Key == VK_F5) {
            Refresh();
            Key = 0;
        }
    }
    if (Key)
        TspSkinCustomListView::KeyDown(Key, Shift);
}

void TspCustomShellListView::DoContextPopup(TPoint ScreenPos, bool& Handled)
{
    // The point comes in screen co-ordinates, (-1, -1) from the keyboard.
    TPoint MousePos = ScreenPos.x == -1 && ScreenPos.y == -1 ? ScreenPos : ScreenToClient(ScreenPos);
    // A right click on an entry selects it first, as the native list does.
    if (FAutoContext && MousePos.x != -1)
        if (TListItem* hit = GetItemAt(MousePos.x, MousePos.y); hit && !hit->Selected()) {
            // Done for an entry not yet selected only, so a right click inside a multiple
            // selection keeps it.
            ClearSelection();
            hit->SetSelected(true);
            hit->SetFocused(true);
        }
    TspShellFolder* folder = FAutoContext ? SelectedFolder() : nullptr;
    if (!folder) {
        // With automatic menus off or no entry selected, the inherited handling gets the original
        // screen point.
        TspSkinCustomListView::DoContextPopup(ScreenPos, Handled);
        return;
    }
    // From the keyboard (no mouse position) the menu opens at the entry.
    if (MousePos.x == -1 && MousePos.y == -1) {
        const TRect r = Selected()->DisplayRect(drLabel);
        MousePos = TPoint(r.left, r.bottom);
    }
    folder->SetViewHandle(Handle());
    ShowShellContextMenu(this, folder, MousePos.x, MousePos.y);
    Handled = true;
}

void TspCustomShellListView::ExecuteCommand(const std::string& Verb, bool& Handled)
{
    // Other verbs stay unhandled, and RunShellCommand then runs them on the item itself.
    if (SameText(Verb, "rename") && Selected()) {
        Selected()->EditCaption();
        Handled = true;
    }
}

void TspCustomShellListView::CommandCompleted(const std::string& Verb, bool Succeeded)
{
    // These change which entries exist, so the folder is read again. A rename needs no reading
    // here, as Edit updates its row.
    if (Succeeded && (SameText(Verb, "delete") || SameText(Verb, "paste")))
        Refresh();
}

void TspCustomShellListView::CreateWnd()
{
    TspSkinCustomListView::CreateWnd();
    if (!FRootFolder && !ComponentState().Contains(csLoading)) {
        // The first window resolves the root when no folder was set before. A root that cannot be
        // found raises here.
        FRootFolder = ResolveRootFolder(nullptr, FOldRoot, FRoot);
        RebuildList();
    } else if (FRootFolder) {
        // A window made anew starts without rows. The entries are still held, so giving it their
        // count is enough.
        Items()->SetCount(FolderCount());
    }
}

void TspCustomShellListView::Loaded()
{
    TspSkinCustomListView::Loaded();
    // False means a handler freed the list during reading, so the watcher must not be set up.
    if (HandleAllocated() && !Populate())
        return;
    // Makes the watcher that the setter left out while loading.
    SetAutoRefresh(FAutoRefresh);
}

void RegisterShellListViewClasses() { RegisterClasses<TspSkinFileListView>(); }
