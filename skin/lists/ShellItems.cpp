/*
 * Wraps item identifier lists and shell folders for the shell controls. The free functions copy,
 * join, parse and free lists, and turn a root name or a path into an item. A TspShellFolder owns
 * two lists, the one it was made from and the absolute one joined from its parent, and asks the
 * shell with the absolute one when its parent is the desktop item. Lists returned as new belong to
 * the caller, who hands them to FreeItemIdList. Column texts and the folder answer are kept once
 * read until Rename drops them, and LoadColumnDetails has to run before DetailText.
 */
#include "skin/lists/ShellItems.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/gui/WinControl.h"
#include "platform/shell/ShellIcons.h"
#include "platform/shell/ShellVerbs.h"
#include "skin/lists/ShellPropertiesDialog.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace {

// Indexed by TspRootFolder, so the order must stay that of the enumeration and of kRootNames:
// rfRecycleBin is at position 3 and gives 10.
constexpr int kRootNumbers[] = {0, 17, 18, 10, 26, 25, 23, 22, 24, 3, 16, 6, 20, 1, 5, 4, 27, 2, 8, 9, 11, 7, 21};
// A name's position is the ordinal that ResolveRootFolder casts to TspRootFolder, so a name moved
// here alone would open another folder.
constexpr const char* kRootNames[] = {
    "rfDesktop", "rfMyComputer", "rfNetwork", "rfRecycleBin", "rfAppData", "rfCommonDesktopDirectory",
    "rfCommonPrograms", "rfCommonStartMenu", "rfCommonStartup", "rfControlPanel", "rfDesktopDirectory",
    "rfFavorites", "rfFonts", "rfInternet", "rfPersonal", "rfPrinters", "rfPrintHood", "rfPrograms",
    "rfRecent", "rfSendTo", "rfStartMenu", "rfStartup", "rfTemplates"};

// OleCheck raises when the allocator cannot be had, so callers use the result without testing it.
IMalloc* TaskAllocator()
{
    IMalloc* m = nullptr;
    OleCheck(SHGetMalloc(&m));
    return m;
}

}  // namespace

int RootFolderNumber(TspRootFolder Root) { return kRootNumbers[static_cast<int>(Root)]; }

// ---------------------------------------------------------------------------
// Item identifier lists

LPITEMIDLIST AllocItemIdList(UINT Size)
{
    void* p = TaskAllocator()->Alloc(Size);
    // A zero size ends an identifier list, so zeroed memory already reads as an empty list. When
    // the allocation fails the caller gets nullptr.
    if (p)
        std::memset(p, 0, Size);
    return static_cast<LPITEMIDLIST>(p);
}

// Points into List itself: the result must not be freed and is valid as long as List is.
LPITEMIDLIST NextItemId(LPCITEMIDLIST List) { return ILNext(List); }

// Shortens List in place. Callers that still need the whole list work on a copy, as Rename does.
void RemoveLastItemId(LPITEMIDLIST List) { ILRemoveLastID(List); }

UINT ItemIdCount(LPCITEMIDLIST List) { return ILGetCount(List); }

UINT ItemIdListSize(LPCITEMIDLIST List) { return ILGetSize(List); }

LPITEMIDLIST CopyItemIdList(LPCITEMIDLIST List) { return ILClone(List); }

LPITEMIDLIST JoinItemIdLists(LPCITEMIDLIST First, LPCITEMIDLIST Second) { return ILCombine(First, Second); }

void FreeItemIdList(LPITEMIDLIST List) { TaskAllocator()->Free(List); }

// The result is a new list of one identifier, which the caller frees.
LPITEMIDLIST LastItemIdCopy(LPCITEMIDLIST List) { return ILCloneFirst(ILFindLastID(List)); }

// Each prefix is stored before it grows, so List itself is not in the result: for A, B, C the
// entries are the empty list, A, and A with B. An empty List gives no entries. FreeItemIdListList
// frees the result together with its lists.
TList* AncestorItemIdLists(LPCITEMIDLIST List)
{
    auto* out = new TList;
    LPITEMIDLIST prefix = CopyItemIdList(nullptr);
    for (LPCITEMIDLIST p = List; !ILIsEmpty(p); p = ILNext(p)) {
        out->Add(CopyItemIdList(prefix));
        // Cuts off what follows p; joining p directly would append the whole rest of the list.
        LPITEMIDLIST one = ILCloneFirst(p);
        LPITEMIDLIST longer = JoinItemIdLists(prefix, one);
        FreeItemIdList(one);
        FreeItemIdList(prefix);
        prefix = longer;
    }
    // After the loop the prefix equals the full list, which is no ancestor and was not stored.
    FreeItemIdList(prefix);
    return out;
}

LPITEMIDLIST ParseDesktopName(const std::string& Text)
{
    LPITEMIDLIST list = nullptr;
    if (FAILED(GetDesktopShellFolder()->ParseDisplayName(nullptr, UTF8ToUTF16(Text), nullptr, &list, nullptr)))
        return nullptr;
    return list;
}

void FreeItemIdListList(TList* TheList)
{
    if (!TheList)
        return;
    // The TList holds plain pointers, so the lists are freed one by one before it is deleted.
    for (int i = 0; i < TheList->Count(); ++i)
        FreeItemIdList(static_cast<LPITEMIDLIST>(TheList->Items(i)));
    delete TheList;
}

// ---------------------------------------------------------------------------
// Namespace helpers

PShellFolder GetDesktopShellFolder()
{
    PShellFolder desktop;
    OleCheck(SHGetDesktopFolder(desktop));
    return desktop;
}

LPITEMIDLIST DesktopItemIdList()
{
    // 0 is also the number the table gives for rfDesktop. The caller frees the list.
    LPITEMIDLIST list = nullptr;
    OleCheck(SHGetSpecialFolderLocation(nullptr, 0, &list));
    return list;
}

// The desktop folder does the comparing, so both lists must be absolute.
bool SameItemIdList(LPCITEMIDLIST A, LPCITEMIDLIST B)
{
    return CompareResult(GetDesktopShellFolder()->CompareIDs(0, A, B)) == 0;
}

// Compares without regard to case, so "rfmycomputer" gives 1. ResolveRootFolder takes -1 to mean
// that the text is a path.
int RootFolderOrdinal(const std::string& Name)
{
    for (int i = 0; i < static_cast<int>(std::size(kRootNames)); ++i)
        if (SameText(Name, kRootNames[i]))
            return i;
    return -1;
}

bool IsFolderItem(IShellFolder* Parent, LPCITEMIDLIST RelativeID)
{
    // The word carries the question in and the answer out, which is why it is masked again
    // afterwards.
    DWORD a = SFGAO_FOLDER;
    Parent->GetAttributesOf(1, &RelativeID, &a);
    return (a & SFGAO_FOLDER) != 0;
}

// Fetches one item at most, so a large folder costs no more than a small one. A null folder or a
// failed enumeration counts as having none.
bool HasSubItems(IShellFolder* ShellFolder, DWORD Flags)
{
    std::unique_ptr<IEnumIDList> e;
    if (!ShellFolder || ShellFolder->EnumObjects(nullptr, Flags, e) != S_OK || !e)
        return false;
    LPITEMIDLIST item = nullptr;
    ULONG got = 0;
    const bool found = e->Next(1, &item, &got) == S_OK && got == 1;
    if (found)
        FreeItemIdList(item);
    return found;
}

DWORD EnumFlagsFor(TShellObjectTypes ObjectTypes)
{
    DWORD flags = 0;
    // Relies on the enumeration's order: otFolders gives 0x20, otNonFolders 0x40 and otHidden
    // 0x80, so folders with files make 0x60.
    for (TShellObjectType t : {otFolders, otNonFolders, otHidden})
        if (ObjectTypes.Contains(t))
            flags |= DWORD(0x20) << static_cast<int>(t);
    return flags;
}

std::string StrRetText(LPCITEMIDLIST Item, const STRRET& StrRet)
{
    std::string text;
    switch (StrRet.uType) {
    case STRRET_WSTR:
        if (StrRet.pOleStr) {
            text = UTF16ToUTF8(StrRet.pOleStr);
            // The wide string came from the task allocator and is freed here, so the same STRRET
            // must not be read twice. The cast only suits the function's parameter.
            FreeItemIdList(reinterpret_cast<LPITEMIDLIST>(StrRet.pOleStr));
        }
        break;
    case STRRET_OFFSET:
        if (Item) {
            const auto* bytes = reinterpret_cast<const char*>(Item);
            USHORT cb;
            // Copied out because the list's bytes need not be aligned for a USHORT. The size
            // includes its own two bytes and the offset counts from the same start: with cb 20 and
            // offset 4, at most 16 bytes are read, and an offset of 20 gives an empty text.
            std::memcpy(&cb, bytes, sizeof cb);
            if (StrRet.uOffset < cb)
                text.assign(bytes + StrRet.uOffset, strnlen(bytes + StrRet.uOffset, cb - StrRet.uOffset));
        }
        break;
    case STRRET_CSTR:
        // The length is bounded by the array, so a name that fills it without a terminator is not
        // read past its end.
        text.assign(StrRet.cStr, strnlen(StrRet.cStr, sizeof StrRet.cStr));
        break;
    default:
        break;
    }
    return text;
}

// A failed call gives an empty text, while a null Folder gives the fixed text below, so a caller
// cannot take empty to cover both.
std::string DisplayNameText(IShellFolder* Folder, LPCITEMIDLIST List, DWORD Flags)
{
    if (!Folder)
        return "parentfolder = nil";
    STRRET name{};
    if (FAILED(Folder->GetDisplayNameOf(List, Flags, &name)))
        return "";
    std::string text = StrRetText(List, name);
    // A class identifier path ("::{...}") names nothing a user reads: ask
    // for the plain name instead.
    if (text.rfind("::{", 0) == 0 && Flags != 0) {
        // With Flags 0 this would repeat the first question, hence the test above. If the second
        // call fails the class identifier stays as the text.
        STRRET plain{};
        if (SUCCEEDED(Folder->GetDisplayNameOf(List, 0, &plain)))
            text = StrRetText(List, plain);
    }
    return text;
}

// Tries several ways to get a folder object and returns the first that both succeeds and is not
// null; nullptr means none did.
PShellFolder BindFolder(IShellFolder* Parent, LPCITEMIDLIST RelativeID, HWND Owner)
{
    PShellFolder folder;
    if (Parent) {
        if (SUCCEEDED(Parent->BindToObject(RelativeID, folder)) && folder)
            return folder;
        if (SUCCEEDED(Parent->GetUIObjectOf(Owner, 1, &RelativeID, folder)) && folder)
            return folder;
        if (SUCCEEDED(Parent->CreateViewObject(Owner, folder)) && folder)
            return folder;
    }
    // Also the only attempt when Parent is null. RelativeID is then read from the desktop, so it
    // has to be an absolute list to mean the same item.
    if (SUCCEEDED(GetDesktopShellFolder()->BindToObject(RelativeID, folder)) && folder)
        return folder;
    return nullptr;
}

TspShellFolder* DesktopItem()
{
    // Lives as long as the program: every parentless item points at it.
    static TspShellFolder* desktop = [] {
        LPITEMIDLIST empty = DesktopItemIdList();
        // Made with no parent, so the constructor takes the desktop's list directly. Passing
        // DesktopItem() here would re-enter this initialiser.
        auto* d = new TspShellFolder(nullptr, empty, GetDesktopShellFolder());
        // The item has copied the list, so this one is still ours to free.
        FreeItemIdList(empty);
        return d;
    }();
    return desktop;
}

// The new item belongs to the caller. When the list cannot be bound it gets the desktop's folder
// object, so its ShellFolder is not null, though its lists still name the item asked for.
TspShellFolder* CreateFolderFromAbsoluteID(LPCITEMIDLIST List)
{
    PShellFolder desktop = GetDesktopShellFolder();
    PShellFolder folder = ILIsEmpty(List) ? desktop : BindFolder(desktop.get(), List, nullptr);
    return new TspShellFolder(DesktopItem(), List, folder ? folder : desktop);
}

// A root name is looked up before Root is tried as a path, and an empty Root fails like an unknown
// one.
TspShellFolder* ResolveRootFolder(TspShellFolder* OldFolder, const std::string& OldRoot, std::string& Root)
{
    LPITEMIDLIST list = nullptr;
    const int ordinal = RootFolderOrdinal(Root);
    if (ordinal >= 0) {
        if (FAILED(SHGetSpecialFolderLocation(nullptr, RootFolderNumber(static_cast<TspRootFolder>(ordinal)), &list)))
            list = nullptr;
    } else if (!Root.empty()) {
        // "C:" becomes "C:\" in the caller's Root, while the text parsed for it is "/".
        if (Root.back() == ':')
            Root += "\\";
        // A drive root ("C:\") is the file system's root here.
        const std::string path = Root.size() == 3 && Root[1] == ':' && Root[2] == '\\' ? "/" : Root;
        if (FAILED(GetDesktopShellFolder()->ParseDisplayName(nullptr, UTF8ToUTF16(path), nullptr, &list, nullptr)))
            list = nullptr;
    }
    if (!list) {
        // Copied first, because the next line overwrites the text the message has to name.
        const std::string failed = Root;
        Root = OldRoot;
        throw Exception("Error setting path: \"" + failed + "\"");
    }
    TspShellFolder* folder = CreateFolderFromAbsoluteID(list);
    FreeItemIdList(list);
    // Freed last, so a failure above leaves the caller's old item alive.
    delete OldFolder;
    return folder;
}

// ---------------------------------------------------------------------------
// TspShellFolder

TspShellFolder::TspShellFolder(TspShellFolder* AParent, LPCITEMIDLIST ID, PShellFolder SF)
    : FIShellFolder(std::move(SF))
{
    // The parent is not owned and must outlive this item, which asks it for its folder object
    // later.
    FParent = AParent;
    // The list is copied, so the caller still frees its own.
    FPIDL = CopyItemIdList(ID);
    if (AParent) {
        FFullPIDL = JoinItemIdLists(AParent->AbsoluteID(), ID);
    } else {
        LPITEMIDLIST desktop = DesktopItemIdList();
        FFullPIDL = JoinItemIdLists(desktop, ID);
        FreeItemIdList(desktop);
    }
    // The desktop item has no parent and is not counted: an item directly under it has level 0,
    // that item's child level 1.
    for (TspShellFolder* p = AParent; p; p = p->Parent())
        if (p->Parent())
            ++FLevel;
}

TspShellFolder::~TspShellFolder()
{
    FreeItemIdList(FPIDL);
    FreeItemIdList(FFullPIDL);
}

PShellFolder TspShellFolder::ParentShellFolder() const
{
    // A parent made without a folder object, as the file list makes its files, falls through to
    // the desktop.
    if (FParent && FParent->ShellFolder())
        return FParent->ShellFolder();
    return GetDesktopShellFolder();
}

DWORD TspShellFolder::Attributes(DWORD Request) const
{
    DWORD a = Request;
    LPCITEMIDLIST id = FPIDL;
    // Items made from an absolute list are asked of the desktop with it.
    if (FParent == DesktopItem() || !FParent)
        id = FFullPIDL;
    ParentShellFolder()->GetAttributesOf(1, &id, &a);
    return a;
}

TspShellFolderProperties TspShellFolder::Properties() const
{
    TspShellFolderProperties p;
    const DWORD first = Attributes(0xFC000);
    if (first & SFGAO_GHOSTED)
        p.Include(fpCut);
    if (first & SFGAO_LINK)
        p.Include(fpIsLink);
    if (first & SFGAO_READONLY)
        p.Include(fpReadOnly);
    if (first & SFGAO_SHARE)
        p.Include(fpShared);
    const DWORD second = Attributes(0);
    if (second & SFGAO_FILESYSTEM)
        p.Include(fpFileSystem);
    if (second & SFGAO_FILESYSANCESTOR)
        p.Include(fpFileSystemAncestor);
    if (second & SFGAO_REMOVABLE)
        p.Include(fpRemovable);
    if (second & SFGAO_VALIDATE)
        p.Include(fpValidate);
    return p;
}

TspShellFolderCapabilities TspShellFolder::Capabilities() const
{
    TspShellFolderCapabilities c;
    const DWORD a = Attributes(0x177);
    // A new capability needs its bit in the request above as well as a row here, since the answer
    // is asked for once.
    const std::pair<DWORD, TspShellFolderCapability> bits[] = {
        {SFGAO_CANCOPY, fcCanCopy},     {SFGAO_CANDELETE, fcCanDelete},   {SFGAO_CANLINK, fcCanLink},
        {SFGAO_CANMOVE, fcCanMove},     {SFGAO_CANRENAME, fcCanRename},   {SFGAO_DROPTARGET, fcDropTarget},
        {SFGAO_HASPROPSHEET, fcHasPropSheet}};
    for (const auto& [bit, cap] : bits)
        if (a & bit)
            c.Include(cap);
    return c;
}

bool TspShellFolder::SubFolders() const { return (Attributes(SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER) != 0; }

bool TspShellFolder::IsFolder() const
{
    // Asked of every entry while listing and again while sorting: the
    // item keeps its first answer, as it keeps its name.
    if (FIsFolder < 0) {
        // An archive the shell shows as a folder counts as a file.
        FIsFolder = (Attributes(SFGAO_FOLDER) & SFGAO_FOLDER) &&
                    UpperCase(ExtractFileExt(FullObjectName())) != ".ZIP";
    }
    // 1 is yes and 0 is no. "a.zip" becomes ".ZIP" and gives 0 even when the shell reports a
    // folder.
    return FIsFolder > 0;
}

std::string TspShellFolder::DisplayName() const
{
    if (FParent == DesktopItem() || !FParent)
        return DisplayNameText(GetDesktopShellFolder().get(), FFullPIDL, SHGDN_INFOLDER);
    return DisplayNameText(ParentShellFolder().get(), FPIDL, SHGDN_INFOLDER);
}

// Gives the parsing name, which an item outside the file system can have too; FullObjectName is
// empty for such an item.
std::string TspShellFolder::PathName() const
{
    return DisplayNameText(GetDesktopShellFolder().get(), FFullPIDL, SHGDN_FORPARSING);
}

// Empty means that there is no file path. InvokeVerb, LoadColumnDetails and the list's columns use
// that to tell virtual items apart.
std::string TspShellFolder::FullObjectName() const
{
    std::string path;
    return SHGetPathFromIDList(FFullPIDL, path) ? path : std::string();
}

// Returns false when the item does not offer renaming and raises when the folder refuses. The
// item's lists are replaced after success only.
bool TspShellFolder::Rename(const std::u16string& NewName)
{
    if (!Capabilities().Contains(fcCanRename))
        return false;
    // The folder that holds the item: for an item made from an absolute
    // list, the folder of all but its last identifier.
    LPITEMIDLIST container = CopyItemIdList(FFullPIDL);
    RemoveLastItemId(container);
    LPITEMIDLIST last = LastItemIdCopy(FFullPIDL);
    PShellFolder folder = BindAbsolute(container);
    LPITEMIDLIST renamed = nullptr;
    // Success without a new identifier counts as failure, because both lists are rebuilt from it.
    const bool ok = folder && SUCCEEDED(folder->SetNameOf(nullptr, last, NewName, 0, &renamed)) && renamed;
    FreeItemIdList(last);
    if (!ok) {
        FreeItemIdList(container);
        throw Exception("Rename to " + UTF16ToUTF8(NewName) + " failed");
    }
    LPITEMIDLIST full = JoinItemIdLists(container, renamed);
    FreeItemIdList(container);
    FreeItemIdList(FFullPIDL);
    FFullPIDL = full;
    FreeItemIdList(FPIDL);
    if (FParent && FParent != DesktopItem()) {
        // The item takes over the list. The other branch stores the absolute list, as such items
        // were made with it, and frees this one.
        FPIDL = renamed;
    } else {
        FPIDL = CopyItemIdList(full);
        FreeItemIdList(renamed);
    }
    // The extension is one of the column texts and decides the folder answer, so both are read
    // again for the new name.
    FDetails.clear();
    FIsFolder = -1;
    return true;
}

int TspShellFolder::ExecuteDefault() { return InvokeVerb(IsFolder() ? "explore" : "open") ? 1 : 0; }

bool TspShellFolder::InvokeVerb(const std::string& Verb)
{
    const std::string path = FullObjectName();
    if (path.empty())
        return false;  // a virtual folder has no verbs here
    const std::string verb = LowerCase(Verb);
    if (verb == "open" || verb == "explore")
        return ShellOpenItem(path);
    if (verb == "delete") {
        std::string error;
        if (!ShellMoveToTrash(path, error))
            throw Exception(error);
        return true;
    }
    if (verb == "copy") {
        ShellCopyItemAddress(path);
        return true;
    }
    if (verb == "properties") {
        ShowShellProperties(this, ControlDialogLook(FViewHandle ? FindControl(FViewHandle) : nullptr));
        return true;
    }
    return false;  // "rename" edits a view's caption: the views handle it
}

void TspShellFolder::LoadColumnDetails(TspShellFolder* RootFolder, HWND ViewHandle, int ColumnCount)
{
    // Once loaded, a call for as many columns or fewer costs nothing; a wider view reads all of
    // them again.
    if (static_cast<int>(FDetails.size()) >= ColumnCount)
        return;
    (void)RootFolder;
    FDetails.clear();
    FViewHandle = ViewHandle;
    const std::string path = FullObjectName();
    struct stat st {};
    // An empty path skips the stat and gives blank texts. A path that cannot be read raises
    // EInvalidPath with no texts kept, so the next call tries again.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (!path.empty())
            throw EInvalidPath(Format("Unable to retrieve folder details for \"%s\". Error code $%x",
                                      {DisplayName(), static_cast<unsigned>(errno)}));
        for (int i = 0; i < ColumnCount; ++i)
            FDetails.emplace_back();
        return;
    }
    const bool dir = S_ISDIR(st.st_mode);
    const std::string texts[] = {
        dir ? std::string() : std::to_string(static_cast<unsigned long long>(st.st_size)),
        ExtractFileExt(path),
        dir ? std::string() : DateTimeToStr(UnixToLocalDateTime(st.st_mtime)),
        PermissionText(st.st_mode)};
    // Columns past the fourth get empty texts, so the stored count reaches ColumnCount and the
    // test at the top holds next time.
    for (int i = 0; i < ColumnCount; ++i)
        FDetails.push_back(i < 4 ? texts[i] : std::string());
}

bool TspShellFolder::DetailsLoaded() const { return !FDetails.empty(); }

std::string TspShellFolder::DetailText(int Column) const
{
    if (FDetails.empty())
        throw Exception(DisplayName() + ": Missing call to LoadColumnDetails");
    // Column 1 is the first stored text. Column 0, the caption in the list view, has none here and
    // gives an empty text.
    if (Column < 1 || Column > static_cast<int>(FDetails.size()))
        return "";
    return FDetails[static_cast<size_t>(Column - 1)];
}

int TspShellFolder::ImageIndex(bool LargeIcon) const { return ShellIconIndex(FFullPIDL, LargeIcon, false); }

int ShellIconIndex(LPCITEMIDLIST AbsoluteID, bool Large, bool Open)
{
    SHFILEINFOW info;
    const UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | (Open ? SHGFI_OPENICON : 0) | (Large ? 0 : SHGFI_SMALLICON);
    // SHGFI_PIDL makes the call read its first argument as an identifier list, so the cast does
    // not turn it into a path. Failure gives the plain file picture.
    if (!SHGetFileInfoW(reinterpret_cast<const WCHAR*>(AbsoluteID), 0, &info, sizeof(info), flags))
        return siFileOther;
    return info.iIcon;
}
