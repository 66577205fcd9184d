#pragma once
// What a user can do to one file-system item from a shell view's context
// menu, done the desktop's way: open it with the default program (xdg-open
// started directly, the path one argument, never through a shell), move it
// to the user's trash by the freedesktop rules (with its .trashinfo; never
// unlinked), put its address on the clipboard, and describe its
// permissions. Renaming and the properties window belong to the views.
#include <string>
#include <sys/types.h>
#include <vector>

// One entry of an item's context menu: the verb the code acts on and the
// caption the user reads.
struct TShellVerb {
    std::string Verb;
    std::string Caption;
};

// The verbs of a file-system item, in menu order, its default first:
// "open" (or "explore" for a folder), "rename", "delete", "copy",
// "properties". Nothing for an item without a path.
std::vector<TShellVerb> ShellItemVerbs(const std::string& Path, bool Folder);

// Opens an existing file or folder (an absolute path) with the desktop's
// default program; false when the path is refused or the opener could not
// start.
bool ShellOpenItem(const std::string& Path);

// Moves Path into the trash of its file system: the home trash
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) when it lies on the same
// device, else $topdir/.Trash-$uid. The .trashinfo is written before the
// move and taken back when the move fails. False with Error set when
// nothing was moved; the item is then where it was.
bool ShellMoveToTrash(const std::string& Path, std::string& Error);
// Where the trash of Path lives (its "files" and "info" folders' parent).
std::string ShellTrashFolderFor(const std::string& Path);

// "file://" and the path with every byte outside the unreserved set and
// "/" percent-encoded.
std::string FileUri(const std::string& Path);
// Puts the item's address on the clipboard as "text/uri-list" and as text.
void ShellCopyItemAddress(const std::string& Path);

// Permission bits as "rwxr-xr--" (set-id and sticky bits shown as s/S, t/T).
std::string PermissionText(mode_t Mode);
// The words PermissionWords puts together (English unless a caller
// passes its own language's).
struct TPermissionWords {
    std::string Owner = "Owner", Group = "group", Others = "others";
    std::string Read = "read", Write = "write", Run = "run", None = "none", And = "and";
};
// The same in words: "Owner: read and write; group: read; others: none".
std::string PermissionWords(mode_t Mode, const TPermissionWords& Words = TPermissionWords());
