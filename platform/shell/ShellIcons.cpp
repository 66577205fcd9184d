/*
 * Works out which picture stands for a shell item and hands out the two image lists that hold
 * those pictures. SHGetFileInfoW and ItemIconKind both go through KindOfList, which judges an
 * absolute list by its last identifier and then, where needed, by its path, its status on disk and
 * its extension. ShellImageList builds a list on first request and keeps it in GLists until
 * SetShellIconFolder drops both, so the folder is best set before anyone holds a list pointer.
 */
#include "platform/shell/ShellIcons.h"

#include "platform/classes/FileIO.h"
#include "platform/classes/Streams.h"
#include "platform/gdi/IconFormat.h"
#include "platform/gdi/PngFormat.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/UserFolders.h"
#include "platform/shell/Volumes.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

std::string GIconFolder;
// Index 0 holds the 16-pixel list and index 1 the 32-pixel one; an entry is null until it is first
// asked for.
std::array<std::unique_ptr<TCustomImageList>, 2> GLists;

// Reads one strip into List; false when the file is missing or unreadable.
bool LoadStrip(TCustomImageList& List, const std::string& File)
{
    try {
        // Read as a regular file only (a pipe named so would hold the read).
        const std::string bytes = tarnello::classes::ReadWholeFile(File);
        const std::vector<uint8_t> data(bytes.begin(), bytes.end());
        TDibImage image = DecodePng(data);
        // A larger strip is accepted and its surplus ignored. With 20 kinds the 16-pixel strip
        // must be at least 320 by 16.
        if (image.Width < List.Width() * siShellIconCount || image.Height < List.Height())
            return false;
        // One icon per picture keeps each picture's alpha on its way in.
        const TDibImage bgra = ToBGRA32(image);
        for (int k = 0; k < siShellIconCount; ++k) {
            TIconImage one;
            one.Image.Allocate(List.Width(), List.Height(), 32);
            one.Image.HasAlpha = true;
            // Picture k starts 4 * k * width bytes into each row: for k = 3 at 16 pixels that is
            // byte 192, and 64 bytes are copied.
            for (int y = 0; y < List.Height(); ++y)
                std::memcpy(one.Image.Row(y), bgra.Row(y) + 4 * k * List.Width(), 4 * List.Width());
            std::vector<uint8_t> ico;
            WriteIcon({one}, ico);
            TMemoryStream stream;
            stream.WriteBuffer(ico.data(), static_cast<std::int64_t>(ico.size()));
            // Writing left the position at the end; the icon must be read from the start.
            stream.SetPosition(0);
            TIcon icon;
            icon.LoadFromStream(&stream);
            List.AddIcon(&icon);
        }
        return List.Count() >= siShellIconCount;
    } catch (const std::exception&) {
        // A failure halfway may leave some pictures in the list, which would shift the indexes of
        // whatever is added next.
        List.Clear();
        return false;
    }
}

// The caller owns the result; ShellImageList puts it straight into GLists.
TCustomImageList* MakeList(int Size, const char* FileName)
{
    auto list = std::unique_ptr<TCustomImageList>(TCustomImageList::CreateSize(Size, Size));
    if (GIconFolder.empty() || !LoadStrip(*list, IncludeTrailingPathDelimiter(GIconFolder) + FileName)) {
        // Blank pictures keep every index valid.
        list->Clear();
        TBitmap blank;
        blank.SetSize(Size * siShellIconCount, Size);
        TBitmap mask;  // white: every pixel clear
        mask.SetSize(Size * siShellIconCount, Size);
        mask.Canvas()->Brush()->SetColor(clWhite);
        mask.Canvas()->FillRect(TRect(0, 0, Size * siShellIconCount, Size));
        list->Add(&blank, &mask);
    }
    return list.release();
}

// Compares exactly, so Ext must already be lower case and carry its dot. A name without an
// extension matches nothing.
bool HasExtension(const std::string& Ext, std::initializer_list<const char*> Set)
{
    for (const char* e : Set)
        if (Ext == e)
            return true;
    return false;
}

TShellIconKind VolumeIconKind(const std::string& MountPoint)
{
    for (const TMountedVolume& v : GetMountedVolumes())
        if (v.MountPoint == MountPoint)
            switch (v.Kind) {
            case TVolumeKind::Root: return siVolumeRoot;
            case TVolumeKind::Removable: return siVolumeRemovable;
            case TVolumeKind::Optical: return siVolumeOptical;
            case TVolumeKind::Network: return siVolumeNetwork;
            case TVolumeKind::Fixed: return siVolumeFixed;
            }
    // Reached when the mount table has no such entry, for instance because the volume was
    // unmounted after the list was made.
    return MountPoint == "/" ? siVolumeRoot : siVolumeFixed;
}

TShellIconKind UserFolderIconKind(const std::string& Path, bool Open)
{
    // Tested first, so an XDG folder that is set to the home folder still shows the home picture.
    if (Path == GetHomeFolder())
        return siHome;
    static const std::pair<const char*, TShellIconKind> keys[] = {
        {"XDG_DOCUMENTS_DIR", siDocuments}, {"XDG_DOWNLOAD_DIR", siDownloads}, {"XDG_MUSIC_DIR", siMusic},
        {"XDG_PICTURES_DIR", siPictures},   {"XDG_VIDEOS_DIR", siVideos}};
    // The first match wins: if documents and downloads share one path, it shows as documents. Open
    // only matters when no key matches.
    for (const auto& [key, kind] : keys)
        if (GetXdgUserDir(key) == Path)
            return kind;
    return Open ? siFolderOpen : siFolder;
}

// -1 when the list cannot be told.
int KindOfList(LPCITEMIDLIST List, bool Open)
{
    // Must come before the last identifier is read, as an empty list has none.
    if (ILIsEmpty(List))
        return siDesktop;
    TItemKind kind;
    std::string name;
    if (!ReadItemId(ILFindLastID(List), kind, name))
        return -1;
    // Answered before the path is asked for, because Computer has no path and would end as -1.
    if (kind == TItemKind::Computer)
        return siComputer;
    std::string path;
    if (!SHGetPathFromIDList(List, path))
        return -1;
    if (kind == TItemKind::Volume)
        return VolumeIconKind(path);
    if (kind == TItemKind::UserFolder)
        return UserFolderIconKind(path, Open);
    struct stat st {};
    // stat follows links, so a link to a folder looks like a folder. lstat catches a link whose
    // target is gone, which then gets a picture by its own name.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return -1;
    if (S_ISDIR(st.st_mode))
        return Open ? siFolderOpen : siFolder;
    return FileIconKind(path);
}

}  // namespace

// Frees both lists, so pointers taken earlier from ShellImageList are no longer valid and must be
// fetched again.
void SetShellIconFolder(const std::string& Folder)
{
    GIconFolder = Folder;
    GLists[0].reset();
    GLists[1].reset();
}

TCustomImageList* ShellImageList(bool Large)
{
    std::unique_ptr<TCustomImageList>& list = GLists[Large ? 1 : 0];
    if (!list)
        list.reset(Large ? MakeList(32, ShellIconFile32) : MakeList(16, ShellIconFile16));
    return list.get();
}

bool IsShellImageList(const TCustomImageList* List)
{
    // Compares pointers without building anything. The null test is needed because an entry not
    // yet built is null too and would match.
    return List && (List == GLists[0].get() || List == GLists[1].get());
}

TShellIconKind FileIconKind(const std::string& FileName)
{
    // Only the name counts, not the content: "Film.MKV" gives ".mkv" and so siFileVideo, while an
    // unlisted extension ends as siFileOther.
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    if (HasExtension(ext, {".mp4", ".m4v", ".avi", ".mkv", ".mov", ".wmv", ".asf", ".flv", ".webm", ".mpg",
                           ".mpeg", ".vob", ".ts", ".m2ts", ".mts", ".3gp", ".3g2", ".ogv", ".rm", ".rmvb",
                           ".divx", ".dv"}))
        return siFileVideo;
    if (HasExtension(ext, {".mp3", ".wav", ".ogg", ".oga", ".opus", ".flac", ".aac", ".m4a", ".wma", ".ac3",
                           ".mka", ".aif", ".aiff", ".amr", ".mp2"}))
        return siFileAudio;
    if (HasExtension(ext, {".jpg", ".jpeg", ".png", ".bmp", ".gif", ".tif", ".tiff", ".webp", ".ico"}))
        return siFilePicture;
    if (HasExtension(ext, {".txt", ".log", ".ini", ".srt", ".ass", ".ssa", ".sub", ".vtt", ".md", ".csv",
                           ".xml", ".json", ".nfo", ".cue"}))
        return siFileText;
    return siFileOther;
}

TShellIconKind ItemIconKind(LPCITEMIDLIST AbsoluteID, bool Open)
{
    const int kind = KindOfList(AbsoluteID, Open);
    // An item that cannot be told still gets a picture, so callers can draw the result without a
    // check.
    return kind < 0 ? siFileOther : static_cast<TShellIconKind>(kind);
}

DWORD_PTR SHGetFileInfoW(const WCHAR* Path, DWORD, SHFILEINFOW* Info, UINT, UINT Flags)
{
    if (!Path)
        return 0;
    const bool open = (Flags & SHGFI_OPENICON) != 0;
    int kind = -1;
    if (Flags & SHGFI_PIDL) {
        // With SHGFI_PIDL the pointer is not text at all but the caller's list, which is only read
        // here and not freed.
        kind = KindOfList(reinterpret_cast<LPCITEMIDLIST>(Path), open);
    } else {
        LPITEMIDLIST list = PathToItemIdList(UTF16ToUTF8(Path));
        // A path that does not exist gives no list, so kind stays -1 and the call answers 0.
        if (list) {
            kind = KindOfList(list, open);
            ILFree(list);
        }
    }
    // Returns before Info is touched, so on failure iIcon keeps its earlier value.
    if (kind < 0)
        return 0;
    if (Info)
        Info->iIcon = kind;
    // SHGFI_LARGEICON is 0 and cannot be tested, so large means that SHGFI_SMALLICON is absent:
    // flags 0x4001 return the 16-pixel list, 0x4000 the 32-pixel one.
    if (Flags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<DWORD_PTR>(ShellImageList((Flags & SHGFI_SMALLICON) == 0));
    return 1;
}
