/*
 * Presents the desktop, Computer and the file system as one tree of shell folders. An item list is
 * walked by Resolve, one Step per identifier, into a TPlace, and TNamespaceFolder answers binding,
 * naming, attribute and rename calls from that place. Parse goes the other way and turns text into
 * a list, checking that the path components it appends exist. Enumeration hands prepared
 * identifiers and then directory entries to TEnumItems. The free functions at the end start from a
 * new desktop folder or desktop place, so their lists are absolute.
 */
#include "platform/shell/ShellFolder.h"

#include "platform/rtl/SysUtils.h"
#include "platform/shell/UserFolders.h"
#include "platform/shell/Volumes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Success codes other than S_OK, such as S_FALSE, pass without an exception.
void OleCheck(HRESULT Result)
{
    if (FAILED(Result))
        throw EOleSysError(Format("The shell call failed (error $%x)", {static_cast<unsigned>(Result)}), Result);
}

HRESULT IShellFolder::CreateViewObject(HWND, PShellFolder& Folder)
{
    // Cleared even though the call fails, so the caller is not left holding an earlier folder.
    Folder.reset();
    return E_NOINTERFACE;
}

HRESULT IShellFolder::GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, PShellFolder& Folder)
{
    Folder.reset();
    return E_NOINTERFACE;
}

// Tells from the directory entry whether it is a folder, and falls back on a stat when the type is
// unknown or a link has to be followed. A regular file with a known type costs no system call.
bool IsFolderEntry(int DirFd, const dirent* E, bool FollowLinks)
{
    if (E->d_type == DT_DIR)
        return true;
    // Some file systems leave the type unknown: ask the entry itself.
    if (E->d_type != DT_UNKNOWN && (E->d_type != DT_LNK || !FollowLinks))
        return false;
    struct stat st {};
    // When links are not followed, an entry of unknown type that turns out to be a link is tested
    // as the link itself and so is no folder.
    return ::fstatat(DirFd, E->d_name, &st, FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);  // a link loop is no folder
}

namespace {

// Where a list leads: the desktop, Computer, or a file-system path.
struct TPlace {
    // Invalid is the default, so a step that matches no rule yields a place that callers reject.
    enum TKind { Desktop, Computer, InFileSystem, Invalid } Kind = Invalid;
    // Set for InFileSystem; the desktop and Computer leave it empty.
    std::string Path;
};

// The root already ends in a slash: "/" and "usr" give "/usr", while "/home" and "ann" give
// "/home/ann".
std::string Join(const std::string& Folder, const std::string& Name)
{
    return Folder == "/" ? "/" + Name : Folder + "/" + Name;
}

// The root has no last component and is returned whole; "/mnt/usb" gives "usb".
std::string BaseName(const std::string& Path)
{
    const std::size_t slash = Path.find_last_of('/');
    return slash == std::string::npos || Path == "/" ? Path : Path.substr(slash + 1);
}

// Follows links, so a link to a directory counts as one.
bool IsDirectory(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the entry itself, so a link whose target is missing still exists. That keeps broken
// links nameable, and a rename sees them as taken names.
bool Exists(const std::string& Path)
{
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
}

// The XDG desktop folder (its entries show on the desktop), "" when it is
// missing or is the home folder itself.
std::string DesktopEntriesFolder()
{
    const std::string home = GetHomeFolder();
    std::string desk = GetXdgUserDir("XDG_DESKTOP_DIR");
    // Without a configured folder the usual "Desktop" below home is tried, and the check below
    // drops it if it is not there.
    if (desk.empty() && !home.empty())
        desk = home + "/Desktop";
    if (desk.empty() || desk == home || !IsDirectory(desk))
        return "";
    return desk;
}

// The desktop's user folders: Home, then the XDG folders that exist and are
// not home.
std::vector<std::string> DesktopUserFolders()
{
    std::vector<std::string> out;
    const std::string home = GetHomeFolder();
    if (IsDirectory(home))
        out.push_back(home);
    for (const char* key : {"XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "XDG_MUSIC_DIR", "XDG_PICTURES_DIR",
                            "XDG_VIDEOS_DIR"}) {
        const std::string dir = GetXdgUserDir(key);
        // Two keys may point at one directory; the search keeps it from being listed twice.
        if (!dir.empty() && dir != home && IsDirectory(dir) && std::find(out.begin(), out.end(), dir) == out.end())
            out.push_back(dir);
    }
    return out;
}

// Goes one identifier down from a place. Which kinds are accepted depends on where the walk
// stands: a volume makes sense below Computer, a user folder on the desktop. Anything else leaves
// the result Invalid.
TPlace Step(const TPlace& From, TItemKind Kind, const std::string& Name)
{
    TPlace to;
    switch (From.Kind) {
    case TPlace::Desktop:
        // User folder identifiers carry a whole absolute path, not a single name.
        if (Kind == TItemKind::UserFolder && !Name.empty() && Name[0] == '/')
            to = {TPlace::InFileSystem, Name};
        else if (Kind == TItemKind::Computer)
            to = {TPlace::Computer, ""};
        else if (Kind == TItemKind::Entry) {
            // Entries on the desktop live in the XDG desktop folder, which is looked up anew at
            // each step, so a list follows a changed setting.
            const std::string desk = DesktopEntriesFolder();
            if (!desk.empty())
                to = {TPlace::InFileSystem, Join(desk, Name)};
        }
        break;
    case TPlace::Computer:
        if (Kind == TItemKind::Volume && !Name.empty() && Name[0] == '/')
            to = {TPlace::InFileSystem, Name};
        break;
    case TPlace::InFileSystem:
        // The name must be a single real component; a slash or ".." could otherwise lead the path
        // out of the folder it is joined to.
        if (Kind == TItemKind::Entry && !Name.empty() && Name.find('/') == std::string::npos && Name != "." &&
            Name != "..")
            to = {TPlace::InFileSystem, Join(From.Path, Name)};
        break;
    case TPlace::Invalid:
        break;
    }
    return to;
}

// Walks the list from the given place. Computer, volume "/mnt/usb", entry "docs" leads from the
// desktop to "/mnt/usb/docs". An empty list gives the starting place back. Whether the final path
// exists is not checked here; callers that care must test it.
TPlace Resolve(TPlace From, LPCITEMIDLIST List)
{
    TItemKind kind;
    std::string name;
    for (LPCITEMIDLIST p = List; !ILIsEmpty(p); p = ILNext(p)) {
        if (!ReadItemId(p, kind, name))
            return {};
        From = Step(From, kind, name);
        if (From.Kind == TPlace::Invalid)
            return From;
    }
    return From;
}

// Packs the order into the low 16 bits: -1 becomes 0xFFFF, which as an HRESULT is 65535 and not a
// failure. Callers must read those bits back as a signed short.
HRESULT MakeCompare(int r) { return static_cast<HRESULT>(static_cast<USHORT>(static_cast<short>(r < 0 ? -1 : r > 0))); }

}  // namespace

// ASCII case folded; the raw bytes decide between names that fold alike.
int CompareItemNames(const std::string& A, const std::string& B)
{
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Read as unsigned, so the bytes of non-ASCII UTF-8 characters sort after ASCII.
        const int a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
        const int fa = (a >= 'A' && a <= 'Z') ? a + 32 : a, fb = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // Where the shared part folds alike the shorter name comes first, so "Doc" precedes "docs".
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    // "Docs" and "docs" reach this point and the byte 68 sorts before 100. The result is therefore
    // 0 only for identical names, which keeps the order of a case-sensitive folder definite.
    const int raw = A.compare(B);
    return raw < 0 ? -1 : raw > 0;
}

namespace {

// Hands the text out in a buffer from the shell allocator; the receiver of the STRRET owns it and
// has to free it.
void SetName(STRRET* Out, const std::string& Text)
{
    const std::u16string w = UTF8ToUTF16(Text);
    IMalloc* m = nullptr;
    SHGetMalloc(&m);
    auto* buf = static_cast<WCHAR*>(m->Alloc((w.size() + 1) * sizeof(WCHAR)));
    // The extra unit copies the terminator along.
    std::memcpy(buf, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    Out->uType = STRRET_WSTR;
    Out->pOleStr = buf;
}

// Stops at the first visible sub-folder.
bool HasSubFolder(const std::string& Path)
{
    DIR* d = ::opendir(Path.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        // Skips "." and ".." as well as hidden entries; those two are directories and would make
        // the answer true for nearly every folder.
        if (e->d_name[0] == '.')
            continue;
        if (IsFolderEntry(::dirfd(d), e, true)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Collects the attributes of one path, or 0 when it is gone. Request is consulted just for the two
// costly bits, so the result may hold attributes the caller did not ask for.
DWORD PathAttributes(const std::string& Path, bool Entry, DWORD Request)
{
    // One lstat for what is not a link; listing a large folder asks this
    // of every entry.
    struct stat st {}, lst {};
    if (::lstat(Path.c_str(), &lst) != 0)
        return 0;
    DWORD a = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
    // Volumes and user folders are not entries, so they are not offered for moving, renaming or
    // deleting.
    if (Entry)
        a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
    // A link is a folder when its target is one; a broken link fails the stat and is treated as a
    // file.
    const bool dir = S_ISLNK(lst.st_mode) ? ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                                          : S_ISDIR(lst.st_mode);
    if (dir) {
        a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
        // Finding a sub-folder means opening and reading the directory, so it is done on request.
        if ((Request & SFGAO_HASSUBFOLDER) && HasSubFolder(Path))
            a |= SFGAO_HASSUBFOLDER;
    }
    if (S_ISLNK(lst.st_mode))
        a |= SFGAO_LINK;
    if (Entry && BaseName(Path)[0] == '.')
        a |= SFGAO_HIDDEN;
    // Only on request: the write check is a second path walk.
    if ((Request & SFGAO_READONLY) && ::access(Path.c_str(), W_OK) != 0)
        a |= SFGAO_READONLY;
    return a;
}

// The enumeration: a prepared list first, then the entries of one folder.
class TEnumItems : public IEnumIDList {
public:
    // Takes over the lists in Fixed. A folder that cannot be opened leaves FDir null, and the
    // enumeration then simply ends after the prepared items.
    TEnumItems(std::vector<LPITEMIDLIST> Fixed, const std::string& Folder, DWORD Flags)
        : FFixed(std::move(Fixed)), FFlags(Flags)
    {
        if (!Folder.empty())
            FDir = ::opendir(Folder.c_str());
    }
    ~TEnumItems() override
    {
        // Lists before FNext were handed out and belong to the callers; freeing them here would
        // free them twice.
        for (std::size_t i = FNext; i < FFixed.size(); ++i)
            ILFree(FFixed[i]);
        if (FDir)
            ::closedir(FDir);
    }
    // Fewer items than asked for give S_FALSE, and those fetched are still valid: with three left,
    // a request for ten returns S_FALSE and a count of 3. The caller owns the returned lists.
    HRESULT Next(ULONG Count, LPITEMIDLIST* Items, ULONG* Fetched) override
    {
        ULONG got = 0;
        while (got < Count) {
            LPITEMIDLIST item = NextItem();
            if (!item)
                break;
            Items[got++] = item;
        }
        if (Fetched)
            *Fetched = got;
        return got == Count ? S_OK : S_FALSE;
    }

private:
    LPITEMIDLIST NextItem()
    {
        if (FNext < FFixed.size())
            return FFixed[FNext++];
        while (FDir) {
            dirent* e = ::readdir(FDir);
            if (!e) {
                ::closedir(FDir);
                // Marks the end, so later calls return nothing and the destructor does not close
                // the directory again.
                FDir = nullptr;
                break;
            }
            const char* n = e->d_name;
            if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0)
                continue;
            if (n[0] == '.' && !(FFlags & SHCONTF_INCLUDEHIDDEN))
                continue;
            // Links are followed, so a linked directory is listed among the folders.
            const bool folder = IsFolderEntry(::dirfd(FDir), e, true);
            // An entry is checked against the flag of its own type; with neither flag set nothing
            // is listed.
            if (folder ? !(FFlags & SHCONTF_FOLDERS) : !(FFlags & SHCONTF_NONFOLDERS))
                continue;
            // An entry for which no identifier could be made is passed over, since returning null
            // would end the enumeration.
            if (LPITEMIDLIST id = MakeItemId(TItemKind::Entry, n))
                return id;
        }
        return nullptr;
    }

    std::vector<LPITEMIDLIST> FFixed;
    std::size_t FNext = 0;
    DIR* FDir = nullptr;
    DWORD FFlags;
};

// Splits an absolute path into its components ("a//b" and "." fold away,
// ".." steps back); false for a relative path.
bool SplitAbsolute(const std::string& Path, std::vector<std::string>& Parts)
{
    // "/a/./b//../c" gives "a" and "c": the ".." takes "b" back out. A ".." at the top is dropped,
    // so the result cannot climb above the root.
    if (Path.empty() || Path[0] != '/')
        return false;
    Parts.clear();
    std::size_t i = 0;
    while (i < Path.size()) {
        std::size_t j = Path.find('/', i);
        if (j == std::string::npos)
            j = Path.size();
        const std::string part = Path.substr(i, j - i);
        if (part == "..") {
            if (!Parts.empty())
                Parts.pop_back();
        } else if (!part.empty() && part != ".") {
            Parts.push_back(part);
        }
        i = j + 1;
    }
    return true;
}

// One class serves the desktop, Computer and directories; FPlace says which, and the lists passed
// in are read relative to it.
class TNamespaceFolder : public IShellFolder {
public:
    explicit TNamespaceFolder(TPlace Place) : FPlace(std::move(Place)) {}

    HRESULT ParseDisplayName(HWND, const std::u16string& Name, ULONG* Eaten, LPITEMIDLIST* List,
                             ULONG* Attributes) override
    {
        if (!List)
            return E_INVALIDARG;
        *List = nullptr;
        const std::string text = UTF16ToUTF8(Name);
        LPITEMIDLIST out = nullptr;
        HRESULT hr = Parse(text, out);
        if (FAILED(hr))
            return hr;
        if (Eaten)
            *Eaten = static_cast<ULONG>(Name.size());
        // Attributes works both ways: on entry it holds the bits asked for, on return those of the
        // parsed item.
        if (Attributes) {
            LPCITEMIDLIST one = out;
            GetAttributesOf(1, &one, reinterpret_cast<DWORD*>(Attributes));
        }
        *List = out;
        return S_OK;
    }

    HRESULT EnumObjects(HWND, DWORD Flags, std::unique_ptr<IEnumIDList>& Enum) override
    {
        std::vector<LPITEMIDLIST> fixed;
        std::string folder;
        switch (FPlace.Kind) {
        case TPlace::Desktop:
            // User folders and Computer are folders themselves, so they are added when folders are
            // wanted. The desktop folder's own entries follow, filtered by TEnumItems.
            if (Flags & SHCONTF_FOLDERS) {
                for (const std::string& dir : DesktopUserFolders())
                    fixed.push_back(MakeItemId(TItemKind::UserFolder, dir));
                fixed.push_back(MakeItemId(TItemKind::Computer, ""));
            }
            folder = DesktopEntriesFolder();
            break;
        case TPlace::Computer:
            if (Flags & SHCONTF_FOLDERS)
                for (const TMountedVolume& v : Volumes())
                    fixed.push_back(MakeItemId(TItemKind::Volume, v.MountPoint));
            break;
        case TPlace::InFileSystem:
            folder = FPlace.Path;
            break;
        case TPlace::Invalid:
            return E_FAIL;
        }
        // A null left in the list would look like the end to Next and hide the items after it.
        fixed.erase(std::remove(fixed.begin(), fixed.end(), nullptr), fixed.end());
        Enum = std::make_unique<TEnumItems>(std::move(fixed), folder, Flags);
        return S_OK;
    }

    // A malformed list gives E_INVALIDARG, a path that is no directory E_NOINTERFACE. An empty
    // list binds to a new object for this same place.
    HRESULT BindToObject(LPCITEMIDLIST List, PShellFolder& Folder) override
    {
        Folder.reset();
        const TPlace to = Resolve(FPlace, List);
        if (to.Kind == TPlace::Invalid)
            return E_INVALIDARG;
        if (to.Kind == TPlace::InFileSystem && !IsDirectory(to.Path))
            return E_NOINTERFACE;
        Folder = std::make_shared<TNamespaceFolder>(to);
        return S_OK;
    }

    // Compares the lists level by level, first by kind, then by name, without looking at the disk.
    // When one list is the start of the other, the shorter sorts first.
    HRESULT CompareIDs(LPARAM, LPCITEMIDLIST A, LPCITEMIDLIST B) override
    {
        LPCITEMIDLIST a = A, b = B;
        TItemKind ka, kb;
        std::string na, nb;
        while (!ILIsEmpty(a) && !ILIsEmpty(b)) {
            if (!ReadItemId(a, ka, na) || !ReadItemId(b, kb, nb))
                return E_INVALIDARG;
            if (ka != kb)
                return MakeCompare(static_cast<int>(ka) - static_cast<int>(kb));
            if (const int r = CompareItemNames(na, nb))
                return MakeCompare(r);
            a = ILNext(a);
            b = ILNext(b);
        }
        return MakeCompare(ILIsEmpty(a) ? (ILIsEmpty(b) ? 0 : -1) : 1);
    }

    HRESULT GetAttributesOf(UINT Count, LPCITEMIDLIST* Lists, DWORD* Attributes) override
    {
        if (!Attributes)
            return E_INVALIDARG;
        // Saved first, since the result is written to the same variable.
        const DWORD request = *Attributes;
        // Starts with all bits set and keeps those shared by the items; one list that leads
        // nowhere brings the result to 0.
        DWORD common = ~DWORD(0);
        for (UINT i = 0; i < Count; ++i)
            common &= AttributesOf(Lists[i], request);
        *Attributes = Count ? common : 0;
        return S_OK;
    }

    HRESULT GetDisplayNameOf(LPCITEMIDLIST List, DWORD Flags, STRRET* Name) override
    {
        if (!Name)
            return E_INVALIDARG;
        const TPlace to = Resolve(FPlace, List);
        if (to.Kind == TPlace::Invalid)
            return E_INVALIDARG;
        // The last identifier decides between a plain entry name and the special names of volumes
        // and user folders.
        TItemKind kind = TItemKind::Entry;
        std::string last;
        const bool hasLast = ReadItemId(ILFindLastID(List), kind, last);
        const bool parsing = (Flags & SHGDN_FORPARSING) != 0;
        std::string text;
        if (to.Kind == TPlace::Desktop) {
            const std::string desk = DesktopEntriesFolder();
            // The desktop's parsing name is a real path: its folder when there is one, else home.
            text = parsing ? (desk.empty() ? GetHomeFolder() : desk) : "Desktop";
        } else if (to.Kind == TPlace::Computer) {
            text = "Computer";
        } else if (parsing && !(Flags & SHGDN_INFOLDER)) {
            text = to.Path;
        } else if (!hasLast || kind == TItemKind::Entry) {
            text = BaseName(to.Path);
        } else if (parsing) {
            // Even within the folder, a volume or user folder is named by its full path, because
            // that is what its identifier holds. Parse on Computer compares the text with the
            // mount point, so a volume's name can be parsed back.
            text = to.Path;
        } else if (kind == TItemKind::Volume) {
            text = VolumeDisplayName(VolumeOfPath(Volumes(), to.Path));
        } else {
            text = to.Path == GetHomeFolder() ? "Home" : BaseName(to.Path);
        }
        SetName(Name, text);
        return S_OK;
    }

    // Renames a direct child. Volumes, user folders and longer lists are refused, and the new name
    // must be a single component, so a rename cannot move the item elsewhere.
    HRESULT SetNameOf(HWND, LPCITEMIDLIST List, const std::u16string& Name, DWORD, LPITEMIDLIST* NewList) override
    {
        if (NewList)
            *NewList = nullptr;
        TItemKind kind;
        std::string old;
        if (ILGetCount(List) != 1 || !ReadItemId(List, kind, old) || kind != TItemKind::Entry)
            return E_INVALIDARG;
        const TPlace from = Resolve(FPlace, List);
        const std::string name = UTF16ToUTF8(Name);
        if (from.Kind != TPlace::InFileSystem || name.empty() || name == "." || name == ".." ||
            name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
            return E_INVALIDARG;
        // "/home/ann/a.txt" less the 5 bytes of "a.txt" leaves "/home/ann/", and the slash is
        // taken off below. For "/tmp" just "/" is left, which must stay.
        std::string parent = from.Path.substr(0, from.Path.size() - old.size());  // ends in "/"
        if (parent.size() > 1)
            parent.pop_back();
        const std::string to = Join(parent, name);
        // With the no-replace flag the kernel tests the target and renames in one step, so an
        // existing file is not overwritten.
        if (::renameat2(AT_FDCWD, from.Path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                return E_ALREADY_EXISTS;
            // EINVAL and ENOSYS mean the flag or the call is not supported and lead to the plain
            // rename; other errors are final.
            if (errno != EINVAL && errno != ENOSYS)
                return errno == ENOENT ? E_FILE_NOT_FOUND : E_ACCESSDENIED;
            // A file system without the no-replace flag: checked, then moved.
            if (Exists(to))
                return E_ALREADY_EXISTS;
            if (::rename(from.Path.c_str(), to.c_str()) != 0)
                return E_ACCESSDENIED;
        }
        if (NewList)
            *NewList = MakeItemId(TItemKind::Entry, name);
        return S_OK;
    }

private:
    // Read on first use and kept for the life of this folder object, so a long enumeration does
    // not read the mounts again. A volume mounted later shows up in a new folder object.
    const std::vector<TMountedVolume>& Volumes()
    {
        if (!FVolumesRead) {
            FVolumes = GetMountedVolumes();
            FVolumesRead = true;
        }
        return FVolumes;
    }

    DWORD AttributesOf(LPCITEMIDLIST List, DWORD Request)
    {
        const TPlace to = Resolve(FPlace, List);
        if (to.Kind == TPlace::Invalid)
            return 0;
        // The desktop and Computer exist in the shell tree alone, so they get a fixed set without
        // a disk lookup.
        if (to.Kind != TPlace::InFileSystem)
            return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
        TItemKind kind = TItemKind::Entry;
        std::string last;
        ReadItemId(ILFindLastID(List), kind, last);
        // An empty list means this folder itself, which in the file system is treated as an entry.
        if (ILIsEmpty(List))
            kind = FPlace.Kind == TPlace::InFileSystem ? TItemKind::Entry : kind;
        DWORD a = PathAttributes(to.Path, kind == TItemKind::Entry, Request);
        if (kind == TItemKind::Volume) {
            const TVolumeKind vk = VolumeOfPath(Volumes(), to.Path).Kind;
            if (vk == TVolumeKind::Removable || vk == TVolumeKind::Optical)
                a |= SFGAO_REMOVABLE;
        }
        return a;
    }

    // What counts as a name depends on the place: the desktop takes "Computer" or an absolute
    // path, Computer a mount point, and a directory a relative path.
    HRESULT Parse(const std::string& Text, LPITEMIDLIST& Out)
    {
        if (Text.empty())
            return E_INVALIDARG;
        if (FPlace.Kind == TPlace::Desktop) {
            if (Text == "Computer") {
                Out = MakeItemId(TItemKind::Computer, "");
                return Out ? S_OK : E_OUTOFMEMORY;
            }
            std::vector<std::string> parts;
            if (!SplitAbsolute(Text, parts))
                return E_INVALIDARG;
            // Rebuilt from the split parts, so the volume is looked up with "." and ".." already
            // folded; no parts at all means the root.
            std::string path;
            for (const std::string& p : parts)
                path += "/" + p;
            if (path.empty())
                path = "/";
            // An absolute path becomes Computer, then its volume, then one entry per remaining
            // component.
            const TMountedVolume v = VolumeOfPath(Volumes(), path);
            LPITEMIDLIST computer = MakeItemId(TItemKind::Computer, "");
            LPITEMIDLIST volume = MakeItemId(TItemKind::Volume, v.MountPoint);
            LPITEMIDLIST head = computer && volume ? ILCombine(computer, volume) : nullptr;
            ILFree(computer);
            ILFree(volume);
            if (!head)
                return E_OUTOFMEMORY;
            // With volume "/mnt/usb", the path "/mnt/usb/docs" leaves "/docs". The root volume
            // cuts nothing, as its one character is the slash that Rest has to begin with.
            const std::string rest = path.substr(v.MountPoint == "/" ? 0 : v.MountPoint.size());
            return AppendComponents(head, v.MountPoint, rest, Out);
        }
        if (FPlace.Kind == TPlace::Computer) {
            for (const TMountedVolume& v : Volumes())
                if (v.MountPoint == Text) {
                    Out = MakeItemId(TItemKind::Volume, v.MountPoint);
                    return Out ? S_OK : E_OUTOFMEMORY;
                }
            return E_FILE_NOT_FOUND;
        }
        if (FPlace.Kind != TPlace::InFileSystem || Text[0] == '/')
            return E_INVALIDARG;
        // Starts from an empty list, so the result is relative to this folder.
        LPITEMIDLIST empty = ILClone(nullptr);
        if (!empty)
            return E_OUTOFMEMORY;
        return AppendComponents(empty, FPlace.Path, "/" + Text, Out);
    }

    // Adds an identifier per component of Rest ("/a/b") below Folder, each
    // one existing; takes Head.
    static HRESULT AppendComponents(LPITEMIDLIST Head, std::string Folder, const std::string& Rest,
                                    LPITEMIDLIST& Out)
    {
        std::vector<std::string> parts;
        SplitAbsolute(Rest.empty() ? "/" : Rest, parts);
        // SplitAbsolute quietly drops a ".." at the top, so the climb is counted here:
        // "/a/../../b" goes 1, 0, -1 and is refused. A name like "a..b" also gets this far but
        // counts as an ordinary component.
        if (Rest.find("..") != std::string::npos) {
            // ".." may not climb above the folder parsed in.
            int depth = 0;
            for (std::size_t i = 0; i < Rest.size();) {
                std::size_t j = Rest.find('/', i);
                if (j == std::string::npos)
                    j = Rest.size();
                const std::string c = Rest.substr(i, j - i);
                depth += c == ".." ? -1 : (c.empty() || c == ".") ? 0 : 1;
                if (depth < 0) {
                    ILFree(Head);
                    return E_INVALIDARG;
                }
                i = j + 1;
            }
        }
        for (const std::string& p : parts) {
            Folder = Join(Folder, p);
            // Tested at each level, so a missing parent is reported before anything below it is
            // added.
            if (!Exists(Folder)) {
                ILFree(Head);
                return E_FILE_NOT_FOUND;
            }
            LPITEMIDLIST id = MakeItemId(TItemKind::Entry, p);
            LPITEMIDLIST joined = id ? ILCombine(Head, id) : nullptr;
            ILFree(id);
            // ILCombine builds a new list, so the old head is freed each round, before the check,
            // and the failure return leaks nothing.
            ILFree(Head);
            if (!joined)
                return E_OUTOFMEMORY;
            Head = joined;
        }
        Out = Head;
        return S_OK;
    }

    TPlace FPlace;
    bool FVolumesRead = false;
    std::vector<TMountedVolume> FVolumes;
};

}  // namespace

// Makes a new object per call, so its volume list is read afresh.
HRESULT SHGetDesktopFolder(PShellFolder& Folder)
{
    Folder = std::make_shared<TNamespaceFolder>(TPlace{TPlace::Desktop, ""});
    return S_OK;
}

// Returns an absolute list that the caller must free, or null when the path is relative or a
// component is missing.
LPITEMIDLIST PathToItemIdList(const std::string& Path)
{
    PShellFolder desktop;
    SHGetDesktopFolder(desktop);
    LPITEMIDLIST list = nullptr;
    if (FAILED(desktop->ParseDisplayName(nullptr, UTF8ToUTF16(Path), nullptr, &list, nullptr)))
        return nullptr;
    return list;
}

// Maps the folder number to a path and turns that into a list. The desktop and Computer have no
// path of their own and get their lists directly.
HRESULT SHGetSpecialFolderLocation(HWND, int Folder, LPITEMIDLIST* List)
{
    if (!List)
        return E_INVALIDARG;
    *List = nullptr;
    std::string path;
    switch (Folder) {
    case 0:  // the desktop
        *List = ILClone(nullptr);
        return *List ? S_OK : E_OUTOFMEMORY;
    case 17:  // Computer
        *List = MakeItemId(TItemKind::Computer, "");
        return *List ? S_OK : E_OUTOFMEMORY;
    case 5:  // documents
        path = GetSpecialFolder(CSIDL_PERSONAL);
        break;
    case 16: {  // the desktop folder
        path = GetXdgUserDir("XDG_DESKTOP_DIR");
        const std::string home = GetHomeFolder();
        if (path.empty() && !home.empty())
            path = home + "/Desktop";
        break;
    }
    case 26:  // application data
        path = GetSpecialFolder(CSIDL_APPDATA);
        break;
    case 21:  // templates
        path = GetXdgUserDir("XDG_TEMPLATES_DIR");
        break;
    case 20: {  // fonts: the user's own, else the system's
        std::string data = GetEnvironmentVariable("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored in favour of the default below home, as the base
        // directory rules ask.
        if (data.empty() || data[0] != '/')
            data = GetHomeFolder().empty() ? "" : GetHomeFolder() + "/.local/share";
        path = !data.empty() && IsDirectory(data + "/fonts") ? data + "/fonts" : "/usr/share/fonts";
        break;
    }
    default:
        return E_INVALIDARG;
    }
    if (path.empty())
        return E_FILE_NOT_FOUND;
    *List = PathToItemIdList(path);
    return *List ? S_OK : E_FILE_NOT_FOUND;
}

// Empties Path when the list leads to the desktop, to Computer or nowhere. A true result does not
// mean that the path exists.
bool SHGetPathFromIDList(LPCITEMIDLIST List, std::string& Path)
{
    const TPlace to = Resolve(TPlace{TPlace::Desktop, ""}, List);
    Path = to.Kind == TPlace::InFileSystem ? to.Path : std::string();
    return to.Kind == TPlace::InFileSystem;
}

// Gives null when the list is malformed or does not lead to a folder; an empty list is the desktop
// itself.
PShellFolder BindAbsolute(LPCITEMIDLIST List)
{
    PShellFolder desktop, folder;
    SHGetDesktopFolder(desktop);
    if (ILIsEmpty(List))
        return desktop;
    if (FAILED(desktop->BindToObject(List, folder)))
        return nullptr;
    return folder;
}
