/*
 * Path helpers and four linked list controls for browsing a file system: a volume box, a folder
 * list, a file list and a filter box. A chosen volume moves the folder list, which reloads its
 * rows and passes its folder to the file list; the filter box sends its mask to the file list,
 * which can show the selected name or the mask in an edit. Linked controls hold raw pointers to
 * each other, so destructors and removal notices clear both sides. Typed paths go through
 * SplitEditPath, which raises EInOutError for a folder that cannot be opened. The file list reads
 * its folder only once its window exists, so a file named earlier is kept until then.
 */
#include "skin/lists/SkinFileCtrls.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentLinks.h"
#include "platform/classes/FormReader.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/gui/Forms.h"
#include "platform/gui/UserText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/shell/Volumes.h"
#include "skin/lists/BusyCursor.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>

namespace {

// Works byte by byte. The cast to unsigned char matters: tolower is undefined for negative values,
// which bytes of 0x80 and above would give where char is signed.
std::string Lower(std::string S)
{
    for (char& c : S)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

std::string Upper(std::string S)
{
    for (char& c : S)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return S;
}

bool SameTextAscii(const std::string& A, const std::string& B) { return Lower(A) == Lower(B); }

bool HasWildcards(const std::string& S) { return S.find_first_of("*?") != std::string::npos; }

// File systems that compare names without regard to case (and keep it).
bool CaseInsensitiveFs(const std::string& Type)
{
    static const char* const kTypes[] = {"vfat", "exfat", "ntfs", "ntfs3", "cifs", "msdos", "fat"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return Type == t; });
}

// Tests a folder by really opening it, so one that exists but may not be read counts as closed. On
// failure errno still holds opendir's reason, which RaiseFolder reads.
bool FolderOpens(const std::string& Path)
{
    DIR* d = opendir(Path.c_str());
    if (!d)
        return false;
    closedir(d);
    return true;
}

// Call this directly after the failed open: the message ends with the text for the current errno,
// and another system call in between could replace it.
void RaiseFolder(const std::string& Path)
{
    throw EInOutError("The folder \"" + DisplayText(Path) + "\" cannot be opened: " + std::strerror(errno));
}

// Runs of slashes and a trailing slash give no empty parts: "//usr/lib/" yields "usr" and "lib",
// and "/" yields an empty list.
std::vector<std::string> PathComponents(const std::string& AbsPath)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < AbsPath.size()) {
        while (i < AbsPath.size() && AbsPath[i] == '/')
            ++i;
        size_t j = AbsPath.find('/', i);
        if (j == std::string::npos)
            j = AbsPath.size();
        // After a trailing slash i and j both stand at the end of the text, so nothing is added
        // and the loop stops.
        if (j > i)
            parts.push_back(AbsPath.substr(i, j - i));
        i = j;
    }
    return parts;
}

// stat follows links, so a link to a regular file counts as one, while a link whose target is
// missing does not.
bool IsRegularFile(const std::string& Path)
{
    struct stat st {};
    return stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Marks a running fill: the list's window may be re-created meanwhile.
struct TFillGuard {
    // A reference, so the flag must outlive the guard. The destructor clears it even when an
    // exception ends the fill, but sets it to false rather than to its earlier value, so guards on
    // one flag must not nest; the fills return early while it is set.
    bool& Flag;
    explicit TFillGuard(bool& F) : Flag(F) { Flag = true; }
    ~TFillGuard() { Flag = false; }
};

// A missing or empty picture draws nothing, so callers need not test for one before calling.
void DrawTransparent(TCanvas* C, int X, int Y, TBitmap* B)
{
    if (!B || B->Empty())
        return;
    B->SetTransparent(true);
    C->Draw(X, Y, B);
}

}  // namespace

// ---- path routines ----------------------------------------------------------------

bool IsDirectory(const std::string& Path)
{
    struct stat st {};
    return !Path.empty() && stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that already ends in a slash gets no second one: "/" and "etc" give "/etc". An empty
// folder also gives a path from the root.
std::string JoinPath(const std::string& Dir, const std::string& Name)
{
    if (!Dir.empty() && Dir.back() == '/')
        return Dir + Name;
    return Dir + "/" + Name;
}

// Counts forward slashes, whatever the name says: "/home/u" gives 2 and "/" gives 1. ItemIndent
// takes the depth of the sub-folder rows from it.
int CountBackslashes(const std::string& Path) { return static_cast<int>(std::count(Path.begin(), Path.end(), '/')); }

// Works on the text alone and resolves no links: "/a/./b//../c" becomes "/a/c". A ".." at the root
// is dropped, a relative text comes out rooted, and the result has no trailing slash except for
// "/" itself. The folder list relies on this form when it matches rows to parts of the path.
std::string NormalizePath(const std::string& Path)
{
    std::vector<std::string> out;
    for (const std::string& c : PathComponents(Path)) {
        if (c == ".")
            continue;
        if (c == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(c);
    }
    std::string r;
    for (const std::string& c : out)
        r += "/" + c;
    return r.empty() ? "/" : r;
}

namespace {

// Replaces the first folder by ".../", taking the place of a marker left by an earlier call:
// "/home/user/docs/" becomes "/.../user/docs/", then "/.../docs/", then "/.../". A lone "/"
// becomes empty, which lets the caller's loop end.
std::string DropFirstFolder(std::string S)
{
    if (S == "/")
        return "";
    const bool lead = !S.empty() && S[0] == '/';
    if (lead)
        S.erase(0, 1);
    if (S.rfind(".../", 0) == 0)
        S.erase(0, 4);
    const size_t p = S.find('/');
    S = p == std::string::npos ? std::string() : ".../" + S.substr(p + 1);
    return lead ? "/" + S : S;
}

}  // namespace

// Drops leading folders until the text fits or no folder is left. The last name is never cut, so
// the result can still be wider than MaxWidth. The width is measured on the DisplayText form, but
// the raw bytes are returned.
std::string ShortenPathToWidth(const std::string& FileName, TCanvas* Canvas, int MaxWidth)
{
    std::string result = FileName;
    const size_t slash = FileName.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    while (!dir.empty() && Canvas->TextWidth(DisplayText(result)) > MaxWidth) {
        // DropFirstFolder would turn "/.../" into a bare "/" and lose the marker, so this step
        // goes to ".../" first; the next one leaves only the name.
        if (dir == "/.../")
            dir = ".../";
        else
            dir = DropFirstFolder(dir);
        result = dir + name;
    }
    return result;
}

namespace {

// The result points into the caller's vector and is valid only while that vector lives unchanged,
// so callers keep the volumes in a local variable. Mount points must match exactly; a folder
// inside a volume finds nothing.
const TMountedVolume* FindVolume(const std::vector<TMountedVolume>& Volumes, const std::string& MountPoint)
{
    for (const TMountedVolume& v : Volumes)
        if (v.MountPoint == MountPoint)
            return &v;
    return nullptr;
}

}  // namespace

// An unknown mount point and a volume without a label both give "[]".
std::string VolumeLabelText(const std::string& MountPoint)
{
    const auto volumes = GetMountedVolumes();
    const TMountedVolume* v = FindVolume(volumes, MountPoint);
    return "[" + (v ? v->Label : std::string()) + "]";
}

// A network volume is shown by its device, without brackets; the others by their label, as in
// VolumeLabelText.
std::string DriveDisplayName(const std::string& MountPoint)
{
    const auto volumes = GetMountedVolumes();
    const TMountedVolume* v = FindVolume(volumes, MountPoint);
    if (v && v->Kind == TVolumeKind::Network)
        return v->Device;
    return "[" + (v ? v->Label : std::string()) + "]";
}

void SplitEditPath(const std::string& EditText, const std::string& Base, std::string& Drive, std::string& DirPart,
                   std::string& FilePart)
{
    std::string text = EditText;
    bool folder = false;
    // The file list shows folders as "[name]".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
        folder = true;
    }
    const std::string abs = !text.empty() && text[0] == '/' ? text : JoinPath(Base.empty() ? "/" : Base, text);
    // The last name of the text as typed ("." and ".." are folders).
    const bool trailingSlash = !abs.empty() && abs.back() == '/';
    const size_t slash = abs.rfind('/');
    // A trailing slash or the brackets mark the whole text as a folder, so no name is split off.
    FilePart = trailingSlash || folder ? std::string() : abs.substr(slash + 1);
    if (FilePart == "." || FilePart == "..")
        FilePart.clear();
    // With no file part the whole text is the folder, which lets NormalizePath resolve a closing
    // "..": "/a/b/.." gives "/a".
    DirPart = NormalizePath(FilePart.empty() ? abs : abs.substr(0, slash + 1));
    if (!FolderOpens(DirPart))
        RaiseFolder(DirPart);
    // A plain name that is not a regular file must be a folder that opens. A name that does not
    // exist therefore raises here, with its full path in the message, and masks skip the test.
    if (!FilePart.empty() && !HasWildcards(FilePart) && !IsRegularFile(JoinPath(DirPart, FilePart))) {
        const std::string sub = JoinPath(DirPart, FilePart);
        if (!FolderOpens(sub))
            RaiseFolder(sub);
        DirPart = sub;
        FilePart.clear();
    }
    // Looked up last, because the step above may have moved DirPart into a folder on which another
    // volume is mounted.
    Drive = VolumeOfPath(GetMountedVolumes(), DirPart).MountPoint;
}

// Makes a file name fit for display. File names are plain bytes and need not be valid UTF-8; the
// result must not be used as a path, since replaced bytes are lost.
std::string DisplayText(const std::string& Name)
{
    std::string out;
    out.reserve(Name.size());
    for (size_t i = 0; i < Name.size();) {
        const size_t len = Utf8CharLength(Name, i);
        // A true one-byte character is below 0x80, so a length of 1 on a higher byte means a
        // broken sequence. That byte alone is replaced by the Unicode replacement character, and
        // reading goes on with the next one.
        if (len == 1 && static_cast<unsigned char>(Name[i]) >= 0x80)
            out += "\xEF\xBF\xBD";
        else
            out.append(Name, i, len);
        i += len;
    }
    return out;
}

// Without a picture folder or file the bitmap is left as it was, which for a new one is empty; the
// draw routines then show the text alone.
void LoadResourcePicture(TBitmap* Bitmap, const std::string& Name)
{
    const std::string folder = FormPictureFolder();
    if (folder.empty())
        return;
    const std::string file = IncludeTrailingPathDelimiter(folder) + "resources/" + Name + ".bmp";
    if (!FileExists(file))
        return;
    try {
        Bitmap->LoadFromFile(file);
    } catch (const Exception&) {
        // A damaged picture draws nothing, as a missing one does.
        Bitmap->SetHandle(nullptr);
    }
}

// ---- volume box ---------------------------------------------------------------------

TspSkinDriveComboBox::TspSkinDriveComboBox(TComponent* AOwner)
    : TspSkinComboBox(AOwner),
      FloppyBMP(std::make_unique<TBitmap>()),
      FixedBMP(std::make_unique<TBitmap>()),
      NetworkBMP(std::make_unique<TBitmap>()),
      CDROMBMP(std::make_unique<TBitmap>()),
      RAMBMP(std::make_unique<TBitmap>())
{
    // One routine draws both the rows of the open list and the closed box, so they look alike.
    SetOnListBoxDrawItem(MakeEvent(this, &TspSkinDriveComboBox::DrawDriveItem));
    OnComboBoxDrawItem = MakeEvent(this, &TspSkinDriveComboBox::DrawDriveItem);
    LoadResourcePicture(FloppyBMP.get(), "SP_FLOPPY");
    LoadResourcePicture(FixedBMP.get(), "SP_HARD");
    LoadResourcePicture(NetworkBMP.get(), "SP_NETWORK");
    LoadResourcePicture(CDROMBMP.get(), "SP_CDROM");
    LoadResourcePicture(RAMBMP.get(), "SP_RAM");
    // Stored directly rather than through SetDrive, since there are no rows to select yet;
    // CreateWnd fills the list and then selects this volume.
    FDrive = VolumeOfPath(GetMountedVolumes(), GetCurrentDir()).MountPoint;
}

TspSkinDriveComboBox::~TspSkinDriveComboBox()
{
    // The back link is cleared only while it still names this box, as the list may have been
    // linked to another one.
    if (FDirList && FDirList->FDriveCombo == this)
        FDirList->FDriveCombo = nullptr;
}

// Builds the rows and FMountPoints together, one entry in each per volume, so that an item index
// finds its mount point without reading it back from the row text.
void TspSkinDriveComboBox::FillDriveList()
{
    Items()->BeginUpdate();
    Items()->Clear();
    FMountPoints.clear();
    for (const TMountedVolume& v : GetMountedVolumes()) {
        TBitmap* bmp = nullptr;
        std::string label;
        switch (v.Kind) {
        case TVolumeKind::Removable:
            bmp = FloppyBMP.get();  // no volume is read for removable media
            break;
        case TVolumeKind::Optical:
            bmp = CDROMBMP.get();
            label = "[" + v.Label + "]";
            break;
        case TVolumeKind::Network:
            bmp = NetworkBMP.get();
            label = v.Device;
            break;
        default:
            bmp = FixedBMP.get();
            label = "[" + v.Label + "]";
            break;
        }
        // The mount point is a path and keeps its case; the label follows TextCase.
        if (v.Kind != TVolumeKind::Network)
            label = FTextCase == tcUpperCase ? Upper(label) : Lower(label);
        // The row holds a bare pointer to a bitmap owned by this box, and DrawDriveItem casts it
        // back. A row reads "/mnt/data [data]", or just the mount point when there is no label.
        Items()->AddObject(label.empty() ? v.MountPoint : v.MountPoint + " " + label, bmp);
        FMountPoints.push_back(v.MountPoint);
    }
    Items()->EndUpdate();
}

std::string TspSkinDriveComboBox::MountPointOf(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FMountPoints.size()) ? FMountPoints[static_cast<size_t>(Index)]
                                                                        : std::string();
}

void TspSkinDriveComboBox::CreateWnd()
{
    // The base window comes first, then the rows, then the selection: ReselectDrive looks its
    // volume up in the mount points that FillDriveList has just read.
    TspSkinComboBox::CreateWnd();
    FillDriveList();
    ReselectDrive();
}

void TspSkinDriveComboBox::Loaded()
{
    TspSkinComboBox::Loaded();
    if (HandleAllocated()) {
        FillDriveList();
        ReselectDrive();
    }
}

// Selects the current volume again after the rows were rebuilt. An item index kept from loading
// takes precedence over FDrive, but is used once only, being reset to -1 here.
void TspSkinDriveComboBox::ReselectDrive()
{
    std::string d = FDrive;
    const int loaded = std::exchange(FLoadedItemIndex, -1);
    if (loaded >= 0 && loaded < static_cast<int>(FMountPoints.size()))
        d = FMountPoints[static_cast<size_t>(loaded)];
    // Cleared so that SetDrive does not take the same value for no change and return before
    // selecting the row and telling the folder list.
    FDrive.clear();
    SetDrive(d);
}

// Selects the volume's row, moves the folder list and then reports the change. A mount point
// without a row, as before the list is filled, is still stored and passed on, and the selection
// stays as it was.
void TspSkinDriveComboBox::SetDrive(const std::string& Value)
{
    // Read after an ItemIndex, a description's Drive is the one that counts.
    if (ComponentState().Contains(csReading))
        FLoadedItemIndex = -1;
    // An equal value may be skipped only if a row is selected; with none, the row still has to be
    // found.
    if (ItemIndex() != -1 && Value == FDrive)
        return;
    if (Value.empty()) {
        FDrive.clear();
        SetItemIndex(-1);
        return;
    }
    // Stored before the row is selected: should that selection lead to DriveComboChange, it finds
    // the same mount point and does not call SetDrive again.
    FDrive = Value;
    const auto it = std::find(FMountPoints.begin(), FMountPoints.end(), Value);
    if (it != FMountPoints.end() && ItemIndex() != it - FMountPoints.begin())
        SetItemIndex(static_cast<int>(it - FMountPoints.begin()));
    if (FDirList)
        FDirList->DriveChange(FDrive);
    TspSkinComboBox::Change();
}

void TspSkinDriveComboBox::Change()
{
    DriveComboChange(this);
    TspSkinComboBox::Change();
}

// Turns the selected row into a volume. With no row selected the mount point is empty and the
// volume stays.
void TspSkinDriveComboBox::DriveComboChange(TObject*)
{
    const std::string mp = MountPointOf(ItemIndex());
    if (!mp.empty() && mp != FDrive)
        SetDrive(mp);
}

void TspSkinDriveComboBox::SetTextCase(TTextCase Value)
{
    if (FTextCase == Value)
        return;
    FTextCase = Value;
    // The case is applied while the rows are built, so they must be built again; without a window
    // the next CreateWnd does it.
    if (HandleAllocated()) {
        FillDriveList();
        ReselectDrive();
    }
}

void TspSkinDriveComboBox::SetDirList(TspSkinDirectoryListBox* Value)
{
    LinkComponentPartner(this, &TspSkinDriveComboBox::FDirList, &TspSkinDirectoryListBox::FDriveCombo, Value);
}

void TspSkinDriveComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinComboBox::Notification(AComponent, Operation);
    // The folder list names this box too: a list that only changes owner
    // stays linked on both sides.
    if (Operation == opRemove && AComponent == FDirList && IsBeingFreed(AComponent))
        FDirList = nullptr;
}

void TspSkinDriveComboBox::DrawDriveItem(TObject*, TCanvas* Cnvs, int Index, int, int, TRect R, TOwnerDrawState)
{
    if (Index < 0 || Index >= Items()->Count())
        return;
    auto* bmp = reinterpret_cast<TBitmap*>(Items()->Objects(Index));
    int w = 0;
    if (bmp && !bmp->Empty()) {
        DrawTransparent(Cnvs, R.left, (R.top + R.bottom) / 2 - bmp->Height() / 2, bmp);
        w = bmp->Width();
    }
    // A clear brush lets the text keep the row's background. The height of a fixed sample puts the
    // text at the same level in equal rows, whatever letters they hold.
    Cnvs->Brush()->SetStyle(bsClear);
    Cnvs->TextOut(R.left + w + 6, (R.top + R.bottom) / 2 - Cnvs->TextHeight("Wg") / 2,
                  DisplayText(Items()->Get(Index)));
}

// ---- folder list ---------------------------------------------------------------------

TspSkinDirectoryListBox::TspSkinDirectoryListBox(TComponent* AOwner)
    : TspSkinListBox(AOwner),
      ClosedBMP(std::make_unique<TBitmap>()),
      OpenedBMP(std::make_unique<TBitmap>()),
      CurrentBMP(std::make_unique<TBitmap>())
{
    SetWidth(145);
    // The rows have a fixed order, the path from the root down and then the sub-folders. Sorting
    // by the list would mix them and make FFirstSubFolder wrong.
    SetSorted(false);
    LoadResourcePicture(ClosedBMP.get(), "SP_CLOSEDFOLDER");
    LoadResourcePicture(OpenedBMP.get(), "SP_OPENFOLDER");
    LoadResourcePicture(CurrentBMP.get(), "SP_CURRENTFOLDER");
    OnDrawItem = MakeEvent(this, &TspSkinDirectoryListBox::DrawDirectoryItem);
    FDirectory = NormalizePath(GetCurrentDir());
}

TspSkinDirectoryListBox::~TspSkinDirectoryListBox()
{
    if (FFileList && FFileList->FDirList == this)
        FFileList->FDirList = nullptr;
    if (FDriveCombo && FDriveCombo->FDirList == this)
        FDriveCombo->FDirList = nullptr;
}

std::string TspSkinDirectoryListBox::Drive() const { return VolumeOfPath(GetMountedVolumes(), FDirectory).MountPoint; }

// Names are lowered only for display; the items keep their real case, because GetItemPath builds
// paths from them.
std::string TspSkinDirectoryListBox::DisplayCase(const std::string& S) const
{
    return FPreserveCase || FCaseSensitive ? S : Lower(S);
}

int TspSkinDirectoryListBox::FileCompareText(const std::string& A, const std::string& B) const
{
    const std::string a = FCaseSensitive ? A : Lower(A), b = FCaseSensitive ? B : Lower(B);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Rebuilds the rows. For "/home/u" holding "docs" they are "/", "home", "u" and "docs", with
// FFirstSubFolder 3 and row 2, the current folder, selected.
void TspSkinDirectoryListBox::FillDirectoryList()
{
    if (FFilling)
        return;
    const TMountedVolume vol = VolumeOfPath(GetMountedVolumes(), FDirectory);
    FCaseSensitive = !CaseInsensitiveFs(vol.FileSystem);
    FPreserveCase = true;
    std::vector<std::string> subs;
    // Every entry is looked at to find the sub-folders: the hourglass shows it.
    const TBusyCursor busy;
    // If the folder cannot be read, the rows of its path are still listed, without sub-folders.
    if (DIR* d = opendir(FDirectory.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            // A link to a folder lists as a folder; it is entered only when chosen.
            if (IsDirectory(JoinPath(FDirectory, name)))
                subs.push_back(name);
        }
        closedir(d);
    }
    // Sorts without regard to case, with the exact bytes as tie-breaker, so "Docs" comes before
    // "docs" and their order does not depend on how the folder was read.
    std::sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    const TFillGuard guard(FFilling);
    Items()->BeginUpdate();
    Items()->Clear();
    Items()->Add("/");
    for (const std::string& c : PathComponents(FDirectory))
        Items()->Add(c);
    // The row before this index is the current folder. ItemIndent, ItemBitmap and GetItemPath all
    // tell the kinds of rows apart by it.
    FFirstSubFolder = Items()->Count();
    for (const std::string& s : subs)
        Items()->Add(s);
    Items()->EndUpdate();
    SetItemIndex(FFirstSubFolder - 1);
    UpDateScrollBar();
}

void TspSkinDirectoryListBox::CreateWnd()
{
    TspSkinListBox::CreateWnd();
    // The window is re-created while bars come and go during a fill.
    if (!FFilling)
        FillDirectoryList();
}

// Path rows move in 4 pixels per level, and sub-folders sit below the current folder. In "/home/u"
// the row "u" has index 2 and indent 10, and its sub-folders get 4 * 2 + 6 = 14.
int TspSkinDirectoryListBox::ItemIndent(int Index)
{
    return Index >= FFirstSubFolder ? 4 * CountBackslashes(FDirectory) + 6 : 4 * Index + 2;
}

TBitmap* TspSkinDirectoryListBox::ItemBitmap(int Index)
{
    if (Index >= FFirstSubFolder)
        return ClosedBMP.get();
    return Index == FFirstSubFolder - 1 ? CurrentBMP.get() : OpenedBMP.get();
}

// Turns a row into a full path; an index outside the list gives the current folder.
std::string TspSkinDirectoryListBox::GetItemPath(int Index)
{
    if (Index < 0 || Index >= Items()->Count())
        return FDirectory;
    if (Index == 0)
        return "/";
    if (Index >= FFirstSubFolder)
        return JoinPath(FDirectory, Items()->Get(Index));
    if (Index == FFirstSubFolder - 1)
        return FDirectory;
    // The path up to, not including, its (Index + 1)-th "/".
    int seen = 0;
    // FDirectory is normalized, so each slash after the first ends one path row. For
    // "/home/u/docs" and index 1, the second slash is at offset 5 and the result is "/home".
    for (size_t i = 0; i < FDirectory.size(); ++i)
        if (FDirectory[i] == '/' && ++seen == Index + 1)
            return FDirectory.substr(0, i);
    return FDirectory;
}

// Accepts typed text, relative to the current folder. The text is split and checked first, so a
// folder that does not open raises before the list or the volume box has moved.
void TspSkinDirectoryListBox::SetDirectory(const std::string& Value)
{
    if (Value.empty() || (Value == FDirectory))
        return;
    std::string drive, dir, file;
    SplitEditPath(Value, FDirectory, drive, dir, file);
    if (drive != Drive()) {
        // While this is set, DriveChange only stores the new root. The list is then filled and
        // reported once, by ChangeDirectory below, not first for the root and again for the
        // target.
        FInSetDir = true;
        try {
            if (FDriveCombo)
                FDriveCombo->SetDrive(drive);
            else
                DriveChange(drive);
        } catch (...) {
            // The flag must also fall when an exception leaves, or later volume changes would no
            // longer refill the list.
            FInSetDir = false;
            throw;
        }
        FInSetDir = false;
    }
    ChangeDirectory(dir);
}

void TspSkinDirectoryListBox::ChangeDirectory(const std::string& Dir)
{
    const std::string target = NormalizePath(Dir[0] == '/' ? Dir : JoinPath(FDirectory, Dir));
    // Checked before FDirectory is assigned, so a failure leaves the old folder and its rows in
    // place.
    if (!FolderOpens(target))
        RaiseFolder(target);
    FDirectory = target;
    FillDirectoryList();
    DirectoryChanged();
}

void TspSkinDirectoryListBox::DriveChange(const std::string& NewDrive)
{
    // Choosing the volume that already holds the folder does nothing, so the list does not jump
    // back to the root.
    if (NewDrive.empty() || NewDrive == Drive())
        return;
    // Volumes keep no current folder of their own: a change starts at the root.
    if (!FolderOpens(NewDrive))
        return;
    FDirectory = NormalizePath(NewDrive);
    if (!FInSetDir) {
        FillDirectoryList();
        DirectoryChanged();
    }
}

// Passes the current folder on: first to the file list, then to the label, and last to the
// OnChange handler, which so finds both up to date. Nothing of this object is used after the
// event.
void TspSkinDirectoryListBox::DirectoryChanged()
{
    if (FFileList)
        FFileList->ChangeFileDirectory(FDirectory);
    if (FDirLabel) {
        // The width of a self-sizing label follows its text and sets no limit, so the list's own
        // width is taken instead.
        const int w = FDirLabel->AutoSize() ? Width() : FDirLabel->Width();
        // Measured on a bitmap: the label's own canvas draws only while it paints.
        TBitmap measure;
        measure.SetSize(1, 1);
        measure.Canvas()->Font()->Assign(FDirLabel->Font());
        SetUserText(FDirLabel, DisplayText(ShortenPathToWidth(FDirectory, measure.Canvas(), w)));
    }
    RaiseEvent(this, OnChange, this);
}

// On the current folder's row GetItemPath returns FDirectory, and SetDirectory then does nothing.
void TspSkinDirectoryListBox::OpenCurrent()
{
    const int i = ItemIndex();
    if (i >= 0)
        SetDirectory(GetItemPath(i));
}

// Reads the sub-folders again and reports the folder anew. The file list skips a folder it already
// shows, so its files are read again only through its own UpdateList.
void TspSkinDirectoryListBox::UpdateList()
{
    FillDirectoryList();
    DirectoryChanged();
}

// The user's handlers run first; one that freed the list opens nothing.
void TspSkinDirectoryListBox::ListBoxDblClick()
{
    const TLifeWatch watch(this);
    TspSkinListBox::ListBoxDblClick();
    if (!watch.Gone())
        OpenCurrent();
}

void TspSkinDirectoryListBox::ListBoxKeyPress(char& Key)
{
    const TLifeWatch watch(this);
    TspSkinListBox::ListBoxKeyPress(Key);
    if (!watch.Gone() && Key == '\r')
        OpenCurrent();
}

// Must match DrawDirectoryItem: indent, picture width (16 when there is no picture) and a gap of 4
// before the text. A smaller sum would make the scroll range too short for the longest row.
int TspSkinDirectoryListBox::GetItemTextWidth(int Index, TCanvas* Canvas)
{
    TBitmap* b = ItemBitmap(Index);
    const int w = b && !b->Empty() ? b->Width() : 16;
    return TspSkinListBox::GetItemTextWidth(Index, Canvas) + ItemIndent(Index) + w + 4;
}

void TspSkinDirectoryListBox::DrawDirectoryItem(TObject*, TCanvas* Cnvs, int Index, int, int, TRect R,
                                                TOwnerDrawState)
{
    if (Index < 0 || Index >= Items()->Count())
        return;
    const int indent = ItemIndent(Index);
    // The horizontal scroll offset is subtracted from both the picture and the text, so they move
    // together.
    const int scroll = ListBox->HorizontalExtentValue();
    TBitmap* b = ItemBitmap(Index);
    int w = 16;
    if (b && !b->Empty()) {
        w = b->Width();
        DrawTransparent(Cnvs, R.left + indent - scroll, (R.top + R.bottom) / 2 - b->Height() / 2, b);
    }
    Cnvs->Brush()->SetStyle(bsClear);
    const std::string text = DisplayText(DisplayCase(Items()->Get(Index)));
    Cnvs->TextOut(R.left + w + indent - scroll + 4, (R.top + R.bottom) / 2 - Cnvs->TextHeight("Wg") / 2, text);
}

void TspSkinDirectoryListBox::SetFileList(TspSkinFileListBox* Value)
{
    LinkComponentPartner(this, &TspSkinDirectoryListBox::FFileList, &TspSkinFileListBox::FDirList, Value);
}

void TspSkinDirectoryListBox::SetDirLabel(TspSkinStdLabel* Value)
{
    if (FDirLabel == Value)
        return;
    SetComponentReference(this, FDirLabel, Value);
    // Shows the folder in the new label at once. This goes through DirectoryChanged, so OnChange
    // is raised too.
    if (FDirLabel)
        DirectoryChanged();
}

void TspSkinDirectoryListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinListBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The file list and the drive box name this list too: one that only
    // changes owner stays linked on both sides.
    if (AComponent == FFileList && IsBeingFreed(AComponent))
        FFileList = nullptr;
    if (AComponent == FDriveCombo && IsBeingFreed(AComponent))
        FDriveCombo = nullptr;
    // The label holds no link back to this list, so its pointer is dropped on each removal,
    // whether or not the label is being freed.
    if (AComponent == FDirLabel)
        FDirLabel = nullptr;
}

// ---- file list ------------------------------------------------------------------------

TspSkinFileListBox::TspSkinFileListBox(TComponent* AOwner) : TspSkinListBox(AOwner)
{
    SetWidth(145);
    SetSorted(true);
    SetMultiSelect(false);
    FDirectory = NormalizePath(GetCurrentDir());
}

TspSkinFileListBox::~TspSkinFileListBox()
{
    if (FDirList && FDirList->FFileList == this)
        FDirList->FFileList = nullptr;
    if (FFilterCombo && FFilterCombo->FFileList == this)
        FFilterCombo->FFileList = nullptr;
}

std::string TspSkinFileListBox::Drive() const { return VolumeOfPath(GetMountedVolumes(), FDirectory).MountPoint; }

// A mount point is a folder path like any other, so ApplyFilePath moves to the volume's root and
// takes a linked folder list along.
void TspSkinFileListBox::SetDrive(const std::string& Value)
{
    if (!Value.empty() && Value != Drive())
        ApplyFilePath(Value);
}

// A file named before the window existed counts before the selection, so the value can be read
// back though no rows are there yet. With neither, the result is empty.
std::string TspSkinFileListBox::FileName()
{
    if (!FPendingFile.empty())
        return JoinPath(FDirectory, FPendingFile);
    const int i = ItemIndex();
    if (i < 0 || i >= Items()->Count())
        return "";
    return JoinPath(FDirectory, Items()->Get(i));
}

void TspSkinFileListBox::CreateWnd()
{
    // The file named before the window existed, or the one chosen in a
    // window made again: chosen once more after the list is read.
    std::string keep = FPendingFile;
    if (keep.empty() && FLastSel >= 0 && FLastSel < Items()->Count())
        keep = Items()->Get(FLastSel);
    TspSkinListBox::CreateWnd();
    if (FFilling)
        return;
    FillFileList();
    FPendingFile.clear();
    if (!keep.empty() && HandleAllocated())
        SelectOrShowFile(keep);
}

// Reads the folder into entries first and then filters them once per mask, so several masks need
// only one pass over the disk. Without a window it does nothing, since CreateWnd calls it.
void TspSkinFileListBox::FillFileList()
{
    if (!HandleAllocated() || FFilling)
        return;
    DIR* d = opendir(FDirectory.c_str());
    // Raised before the rows are cleared, so a folder that cannot be read leaves the old list
    // standing.
    if (!d)
        RaiseFolder(FDirectory);
    struct TEntry {
        std::string Name;
        bool Dir, Hidden, System, ReadOnly;
    };
    std::vector<TEntry> entries;
    while (dirent* e = readdir(d)) {
        TEntry t{e->d_name, false, false, false, false};
        const std::string path = JoinPath(FDirectory, t.Name);
        struct stat st {};
        // Entries are only looked at, never opened (FIFOs would block).
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0)
            continue;
        t.Dir = S_ISDIR(st.st_mode);
        // Whatever is neither folder nor regular file, such as a device, socket or FIFO, counts as
        // a system entry. So does a link whose target is missing, since it is then described by
        // lstat.
        t.System = !t.Dir && !S_ISREG(st.st_mode);
        // Hidden means a leading dot; "." and ".." are excepted, so they are listed along with the
        // folders when spftDirectory is asked for.
        t.Hidden = t.Name[0] == '.' && t.Name != "." && t.Name != "..";
        // Asks whether this process may write, not what the mode bits say, so the answer depends
        // on the user running it.
        t.ReadOnly = access(path.c_str(), W_OK) != 0;
        entries.push_back(std::move(t));
    }
    closedir(d);

    const TFillGuard guard(FFilling);
    Items()->BeginUpdate();
    Items()->Clear();
    const TCursor oldCursor = Screen ? Screen->Cursor() : crDefault;
    std::set<std::string> listed;
    size_t start = 0;
    const auto want = [&](TspFileAttr a) { return FFileType.Contains(a); };
    // Takes the masks between semicolons. For "*.c;*.h" start goes 0, 4, 8 and stops beyond the
    // length 7; empty pieces are skipped.
    while (start <= FMask.size()) {
        size_t end = FMask.find(';', start);
        if (end == std::string::npos)
            end = FMask.size();
        const std::string mask = FMask.substr(start, end - start);
        start = end + 1;
        if (mask.empty())
            continue;
        for (const TEntry& e : entries) {
            // Regular files are always found; the other kinds only when asked for.
            if ((e.Dir && !want(spftDirectory)) || (e.Hidden && !want(spftHidden)) ||
                (e.System && !want(spftSystem)))
                continue;
            const bool asked = (e.Dir && want(spftDirectory)) || (e.Hidden && want(spftHidden)) ||
                               (e.System && want(spftSystem)) || (e.ReadOnly && want(spftReadOnly));
            // Without spftNormal an entry needs at least one kind that was asked for, so
            // spftReadOnly alone lists just the files that cannot be written. A folder such as
            // ".git" needs both spftDirectory and spftHidden to pass the test above.
            if (!want(spftNormal) && !asked)
                continue;
            // A name that matches several masks is listed once. The order of the tests matters: a
            // name is recorded only after it matched, so failing one mask does not hide it from
            // the next.
            if (!MatchesMask(e.Name, mask) || !listed.insert(e.Name).second)
                continue;
            Items()->Add(e.Dir ? "[" + e.Name + "]" : e.Name);
            // Changed once, when the hundredth name is added, so short lists do not make the
            // cursor flicker.
            if (listed.size() == 100 && Screen)
                Screen->SetCursor(crHourGlass);
        }
    }
    if (Screen)
        Screen->SetCursor(oldCursor);
    Items()->EndUpdate();
    UpDateScrollBar();
    FileSelectionChanged();
}

// Records the selection, which ListBoxClick compares with and CreateWnd restores from. The edit
// shows the selected name, or the mask when nothing is selected.
void TspSkinFileListBox::FileSelectionChanged()
{
    FLastSel = ItemIndex();
    if (FFileEdit) {
        FFileEdit->SetText(FLastSel != -1 ? DisplayText(Items()->Get(FLastSel)) : FMask);
        FFileEdit->SelectAll();
    }
    RaiseEvent(this, OnChange, this);
}

void TspSkinFileListBox::ListBoxClick()
{
    const TLifeWatch watch(this);
    TspSkinListBox::ListBoxClick();
    // Handlers run by the base click may free the list, hence the watch. A click on the row
    // already selected reports nothing.
    if (!watch.Gone() && ItemIndex() != FLastSel)
        FileSelectionChanged();
}

// Takes a full or relative folder. The same folder is not read again, and a new one must open
// before FDirectory changes.
void TspSkinFileListBox::ChangeFileDirectory(const std::string& Dir)
{
    const std::string target = NormalizePath(!Dir.empty() && Dir[0] == '/' ? Dir : JoinPath(FDirectory, Dir));
    if (target == FDirectory)
        return;
    if (!FolderOpens(target))
        RaiseFolder(target);
    FDirectory = target;
    FillFileList();
}

// Selects the exact name if there is one, otherwise the first that differs only in ASCII case,
// otherwise nothing. The change is reported even when no row was found.
void TspSkinFileListBox::SelectFileName(const std::string& Name)
{
    const int sel = ItemIndex();
    if (sel != -1 && Items()->Get(sel) == Name)
        return;
    // The exact name first: on most volumes "a" and "A" are two files.
    int found = Items()->IndexOf(Name);
    // IndexOf may settle on a name in another case, so its answer is used only if it is exact; the
    // first loop then looks for an exact row elsewhere.
    if (found == -1 || Items()->Get(found) != Name) {
        found = -1;
        for (int i = 0; i < Items()->Count(); ++i)
            if (Items()->Get(i) == Name) {
                found = i;
                break;
            }
        for (int i = 0; found == -1 && i < Items()->Count(); ++i)
            if (SameTextAscii(Items()->Get(i), Name))
                found = i;
    }
    SetItemIndex(found);
    FileSelectionChanged();
}

void TspSkinFileListBox::ApplyFilePath(const std::string& EditText)
{
    if (EditText.empty() || EditText == FileName())
        return;
    std::string drive, dir, file;
    SplitEditPath(EditText, FDirectory, drive, dir, file);
    // A linked folder list leads: its DirectoryChanged brings this list to the same folder, so
    // both stay in step.
    if (FDirList)
        FDirList->SetDirectory(dir);
    else
        ChangeFileDirectory(dir);
    // Cleared only after the move, and set again below only for a plain file name given before the
    // window exists.
    FPendingFile.clear();
    if (HasWildcards(file))
        SetMask(file);
    else if (!file.empty() && !HandleAllocated())
        FPendingFile = file;  // the list is read when the window is made
    else if (!file.empty())
        SelectOrShowFile(file);
}

// If the mask hides an existing file, the name itself becomes the mask: with "*.txt" set, choosing
// "a.c" leaves a list holding "a.c" alone. A file that does not exist leaves the mask untouched.
void TspSkinFileListBox::SelectOrShowFile(const std::string& Name)
{
    SelectFileName(Name);
    if (ItemIndex() == -1 && IsRegularFile(JoinPath(FDirectory, Name))) {
        SetMask(Name);
        SelectFileName(Name);
    }
}

void TspSkinFileListBox::UpdateList() { FillFileList(); }

// Without a window FillFileList returns at once, so the mask is only stored and takes effect when
// the window is made.
void TspSkinFileListBox::SetMask(const std::string& Value)
{
    if (FMask == Value)
        return;
    FMask = Value;
    FillFileList();
}

void TspSkinFileListBox::SetFileType(TspFileType Value)
{
    if (FFileType == Value)
        return;
    FFileType = Value;
    FillFileList();
}

void TspSkinFileListBox::SetFileEdit(TEdit* Value)
{
    if (FFileEdit == Value)
        return;
    SetComponentReference(this, FFileEdit, Value);
    if (FFileEdit) {
        const int i = ItemIndex();
        FFileEdit->SetText(i != -1 ? DisplayText(Items()->Get(i)) : FMask);
        FFileEdit->SelectAll();
    }
}

void TspSkinFileListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinListBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFileEdit)
        FFileEdit = nullptr;
    // The folder list and the filter box name this list too: one that only
    // changes owner stays linked on both sides.
    if (AComponent == FDirList && IsBeingFreed(AComponent))
        FDirList = nullptr;
    if (AComponent == FFilterCombo && IsBeingFreed(AComponent))
        FFilterCombo = nullptr;
}

// ---- filter box ---------------------------------------------------------------------------

TspSkinFilterComboBox::TspSkinFilterComboBox(TComponent* AOwner)
    : TspSkinComboBox(AOwner), FMaskList(std::make_unique<TStringList>())
{
}

TspSkinFilterComboBox::~TspSkinFilterComboBox()
{
    if (FFileList && FFileList->FFilterCombo == this)
        FFileList->FFilterCombo = nullptr;
}

void TspSkinFilterComboBox::CreateWnd()
{
    TspSkinComboBox::CreateWnd();
    FillFilterList();
}

// Splits FFilter into pairs of description and mask. "All files (*.*)|*.*" has its bar at 15 and
// its end at 19, giving one row with the mask "*.*". Rows and FMaskList grow together, so one
// index serves both.
void TspSkinFilterComboBox::FillFilterList()
{
    Items()->BeginUpdate();
    Items()->Clear();
    FMaskList->Clear();
    size_t pos = 0;
    while (pos < FFilter.size()) {
        const size_t bar = FFilter.find('|', pos);
        if (bar == std::string::npos)
            break;  // a description without a mask is dropped
        const std::string desc = FFilter.substr(pos, bar - pos);
        size_t end = FFilter.find('|', bar + 1);
        if (end == std::string::npos)
            end = FFilter.size();
        Items()->Add(desc);
        FMaskList->Add(FFilter.substr(bar + 1, end - bar - 1));
        pos = end + 1;
    }
    Items()->EndUpdate();
    // The first item, or the one a description chose.
    if (Items()->Count() > 0 && !SelectLoadedItemIndex())
        SetItemIndex(0);
}

void TspSkinFilterComboBox::SetFilter(const std::string& Value)
{
    if (SameTextAscii(Value, FFilter))
        return;
    FFilter = Value;
    if (HandleAllocated())
        FillFilterList();
    Change();
}

// With rows but no selection it selects the last row, so reading the mask can change the
// selection. An empty list gives "*.*".
std::string TspSkinFilterComboBox::Mask()
{
    if (ItemIndex() == -1 && Items()->Count() > 0)
        SetItemIndex(Items()->Count() - 1);
    const int i = ItemIndex();
    if (i < 0 || i >= FMaskList->Count())
        return "*.*";
    return FMaskList->Get(i);
}

void TspSkinFilterComboBox::Change()
{
    // Before the window exists there may be no rows, and Mask would answer "*.*" and overwrite the
    // mask set in the file list.
    if (FFileList && HandleAllocated())
        FFileList->SetMask(Mask());
    TspSkinComboBox::Change();
}

void TspSkinFilterComboBox::SetFileList(TspSkinFileListBox* Value)
{
    LinkComponentPartner(this, &TspSkinFilterComboBox::FFileList, &TspSkinFileListBox::FFilterCombo, Value);
}

void TspSkinFilterComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinComboBox::Notification(AComponent, Operation);
    // The file list names this box too: a list that only changes owner
    // stays linked on both sides.
    if (Operation == opRemove && AComponent == FFileList && IsBeingFreed(AComponent))
        FFileList = nullptr;
}

// ---- descriptions -------------------------------------------------------------------------

void TspSkinDriveComboBox::DeclarePublished(TPublisher<TspSkinDriveComboBox>& P)
{
    using C = TspSkinDriveComboBox;
    P.Property("DirList", &C::DirList, &C::SetDirList);
    // A new box starts on the volume of the process's folder: any drive,
    // none included, is written.
    P.Property("Drive", &C::Drive, &C::SetDrive).AlwaysStored();
    // Every case other than tcUpperCase lowers the labels, so with this default a volume labelled
    // DATA shows as "[data]". Mount points are not affected.
    P.Property("TextCase", &C::TextCase, &C::SetTextCase, tcLowerCase);
}

void TspSkinDirectoryListBox::DeclarePublished(TPublisher<TspSkinDirectoryListBox>& P)
{
    using C = TspSkinDirectoryListBox;
    P.Property("Directory", &C::Directory, &C::SetDirectory);
    P.Property("FileList", &C::FileList, &C::SetFileList);
    P.Property("DirLabel", &C::DirLabel, &C::SetDirLabel);
    P.Property("OnChange", &C::OnChange);
}

void TspSkinFileListBox::DeclarePublished(TPublisher<TspSkinFileListBox>& P)
{
    using C = TspSkinFileListBox;
    // The file list starts sorted.
    P.Property("Sorted", &C::Sorted, &C::SetSorted, true);
    P.Property("Directory", &C::Directory, &C::SetDirectory);
    P.Property("Mask", &C::Mask, &C::SetMask, std::string("*.*"));
    // With spftNormal alone the list holds regular files without a leading dot, read-only ones
    // included; folders, hidden and special entries stay out.
    P.Property("FileType", &C::FileType, &C::SetFileType, TspFileType{spftNormal});
    P.Property("FileEdit", &C::FileEdit, &C::SetFileEdit);
    // The volume of Directory, which is written: setting it moves to the
    // volume's root.
    P.Property("Drive", &C::Drive, &C::SetDrive).NotStored();
    P.Property("FileName", &C::FileName, &C::SetFileName, std::string());
    P.Property("OnChange", &C::OnChange);
}

void TspSkinFilterComboBox::DeclarePublished(TPublisher<TspSkinFilterComboBox>& P)
{
    using C = TspSkinFilterComboBox;
    P.Property("Filter", &C::Filter, &C::SetFilter, std::string("All files (*.*)|*.*"));
    P.Property("FileList", &C::FileList, &C::SetFileList);
}

void RegisterSkinFileCtrlsClasses()
{
    RegisterClasses<TspSkinDriveComboBox, TspSkinDirectoryListBox, TspSkinFileListBox, TspSkinFilterComboBox>();
}
