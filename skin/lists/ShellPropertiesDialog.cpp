/*
 * Turns one shell item into caption and text pairs and lays them out as two columns of labels in a
 * modal window. ShowShellProperties gets its rows from ShellPropertyRows, which reads the entry
 * once with lstat, and again with stat when it is a link, then words the result through the small
 * helpers for kind, size and entry count. Texts are looked up by key in the skin data, with a
 * built-in wording passed along each time. ShellKindText offers the kind alone, for a caller that
 * has just a path.
 */
#include "skin/lists/ShellPropertiesDialog.h"

#include "platform/gui/UserText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellVerbs.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinTreeView.h"
#include "skin/forms/SkinMenus.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// St must already describe the target when Link is true, while Path stays the path of the link
// itself. The extension shown therefore comes from the link's own name, not from the target's.
std::string KindText(const struct stat& St, const std::string& Path, bool Link, TspSkinData* Texts)
{
    auto text = [&](const char* Key, const char* BuiltIn) { return SkinDialogTextOrBuiltIn(Texts, Key, BuiltIn); };
    std::string kind;
    if (S_ISDIR(St.st_mode))
        kind = text("SHELL_KIND_FOLDER", "Folder");
    else if (S_ISREG(St.st_mode)) {
        // The extension carries its dot, so a size of 1 is a name that ends in a bare dot and gets
        // no brackets.
        const std::string ext = ExtractFileExt(Path);
        kind = ext.size() > 1 ? text("SHELL_KIND_FILE", "File") + " (" + ext + ")" : text("SHELL_KIND_FILE", "File");
    } else if (S_ISFIFO(St.st_mode))
        kind = text("SHELL_KIND_FIFO", "Named pipe");
    else if (S_ISSOCK(St.st_mode))
        kind = text("SHELL_KIND_SOCKET", "Socket");
    else if (S_ISCHR(St.st_mode) || S_ISBLK(St.st_mode))
        kind = text("SHELL_KIND_DEVICE", "Device");
    else
        kind = text("SHELL_KIND_OTHER", "Other");
    // The whole kind is lower-cased behind the prefix, extension included: "File (.MP4)" reads
    // "Link to file (.mp4)".
    return Link ? text("SHELL_KIND_LINK", "Link to") + " " + LowerCase(kind) : kind;
}

}  // namespace

std::string ShellKindText(const std::string& Path, TspSkinData* Texts)
{
    struct stat st {}, lst {};
    // lstat looks at the entry itself, so a dangling link still passes here and is told apart from
    // a path where nothing can be read.
    if (::lstat(Path.c_str(), &lst) != 0)
        return {};
    const bool link = S_ISLNK(lst.st_mode);
    // The entry is there; what it points to is not.
    if (link && ::stat(Path.c_str(), &st) != 0)
        return SkinDialogTextOrBuiltIn(Texts, "SHELL_KIND_BROKENLINK", "Broken link");
    return KindText(link ? st : lst, Path, link, Texts);
}

namespace {

// "1,234,567 bytes (1.2 MB)"; the exact count always, a rounded one from a kilobyte on.
std::string SizeText(long long Bytes, TspSkinData* Texts)
{
    std::string digits = std::to_string(Bytes), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left, this one included, are a multiple of three.
        // For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        if (i && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    std::string out = grouped + " " + SkinDialogTextOrBuiltIn(Texts, "SHELL_BYTES", "bytes");
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double v = static_cast<double>(Bytes);
    int unit = -1;
    // unit stays -1 below 1024, which leaves the bracket out, and stops at 3, so huge sizes remain
    // in TB. 1234567 is divided twice, to about 1.18 with unit 1, and shows as 1.2 MB.
    while (v >= 1024 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    if (unit >= 0)
        out += " (" + FloatToStrF(v, ffFixed, 15, 1) + " " + units[unit] + ")";
    return out;
}

// Counts the direct entries, hidden ones too, without going into sub-folders. -1 means the folder
// could not be opened, which the caller words differently from an empty folder's 0.
int EntryCount(const std::string& Folder)
{
    DIR* d = ::opendir(Folder.c_str());
    if (!d)
        return -1;
    int n = 0;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++n;
    ::closedir(d);
    return n;
}

}  // namespace

// Builds the rows from top to bottom in display order. It returns early with a short list for an
// item without a path and for one that lstat cannot read, so callers must not count on a fixed
// number of rows.
std::vector<std::pair<std::string, std::string>> ShellPropertyRows(TspShellFolder* Item, TspSkinData* Texts)
{
    auto text = [&](const char* Key, const char* BuiltIn) { return SkinDialogTextOrBuiltIn(Texts, Key, BuiltIn); };
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back(text("SHELL_PROP_NAME", "Name:"), Item->DisplayName());
    const std::string path = Item->FullObjectName();
    if (path.empty()) {
        rows.emplace_back(text("SHELL_PROP_TYPE", "Type:"), text("SHELL_KIND_VIRTUAL", "Virtual folder"));
        return rows;
    }
    struct stat link {}, st {};
    if (::lstat(path.c_str(), &link) != 0) {
        rows.emplace_back(text("SHELL_PROP_PLACE", "Place:"), ExtractFileDir(path));
        rows.emplace_back(text("SHELL_PROP_ERROR", "Error:"), std::strerror(errno));
        return rows;
    }
    const bool isLink = S_ISLNK(link.st_mode);
    // stat runs for links alone, and its failure marks the link as broken. From the next step on,
    // st holds the data that all later rows use: the target's for a working link, the entry's own
    // otherwise.
    const bool broken = isLink && ::stat(path.c_str(), &st) != 0;
    if (!isLink || broken)
        st = link;  // a dangling link tells about itself
    // A broken link goes through ShellKindText, which has the wording for it; KindText would call
    // it a link to something of kind "Other".
    rows.emplace_back(text("SHELL_PROP_TYPE", "Type:"),
                      broken ? ShellKindText(path, Texts) : KindText(st, path, isLink, Texts));
    const std::string dir = ExtractFileDir(path);
    rows.emplace_back(text("SHELL_PROP_PLACE", "Place:"), dir.empty() ? std::string("/") : dir);
    if (S_ISDIR(st.st_mode)) {
        // opendir follows links, so for a link to a folder this counts the target's entries, in
        // line with st.
        const int n = EntryCount(path);
        rows.emplace_back(text("SHELL_PROP_CONTENTS", "Contains:"),
                          n < 0 ? text("SHELL_PROP_UNREADABLE", "cannot be read")
                                : std::to_string(n) + " " + text("SHELL_PROP_ITEMS", "items"));
    } else {
        rows.emplace_back(text("SHELL_PROP_SIZE", "Size:"), SizeText(static_cast<long long>(st.st_size), Texts));
    }
    rows.emplace_back(text("SHELL_PROP_MODIFIED", "Modified:"), DateTimeToStr(UnixToLocalDateTime(st.st_mtime)));
    rows.emplace_back(text("SHELL_PROP_ACCESSED", "Accessed:"), DateTimeToStr(UnixToLocalDateTime(st.st_atime)));
    TPermissionWords words;
    // Each word's present text is passed as the built-in one, so a key the skin lacks leaves that
    // word as it was.
    for (auto [word, key] : {std::pair{&words.Owner, "SHELL_PERM_OWNER"}, std::pair{&words.Group, "SHELL_PERM_GROUP"},
                             std::pair{&words.Others, "SHELL_PERM_OTHERS"}, std::pair{&words.Read, "SHELL_PERM_READ"},
                             std::pair{&words.Write, "SHELL_PERM_WRITE"}, std::pair{&words.Run, "SHELL_PERM_RUN"},
                             std::pair{&words.None, "SHELL_PERM_NONE"}, std::pair{&words.And, "SHELL_PERM_AND"}})
        *word = text(key, word->c_str());
    rows.emplace_back(text("SHELL_PROP_PERMISSIONS", "Permissions:"),
                      PermissionWords(st.st_mode, words) + " (" + PermissionText(st.st_mode) + ")");
    return rows;
}

// A null Control, or one of another class, is allowed: the casts and the form lookup are then
// passed over and the matching fields keep their defaults.
TspDialogLook ControlDialogLook(TControl* Control)
{
    TspDialogLook look;
    if (auto* c = dynamic_cast<TspSkinCustomListView*>(Control))
        look.CtrlSkinData = c->SkinData();
    else if (auto* t = dynamic_cast<TspSkinCustomTreeView*>(Control))
        look.CtrlSkinData = t->SkinData();
    if (TCustomForm* form = Control ? GetParentForm(Control) : nullptr)
        if (auto* s = dynamic_cast<TspFormSkinner*>(FindFormSkinnerComponent(form)))
            look.SkinData = s->SkinData();
    return look;
}

void ShowShellProperties(TspShellFolder* Item, const TspDialogLook& Look)
{
    if (!Item)
        return;
    TspSkinData* texts = Look.CtrlSkinData;
    const auto rows = ShellPropertyRows(Item, texts);
    auto* form = new TForm(Application);
    TspFreeOnExit<TForm> guard{form};
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(SkinDialogTextOrBuiltIn(texts, "SHELL_PROP_CAPTION", "Properties") + " - " + Item->DisplayName());
    SkinDialogForm(form, Look);
    constexpr int kLeft = 12, kValueLeft = 100, kValueWidth = 300, kRowGap = 8;
    form->SetClientWidth(kValueLeft + kValueWidth + kLeft);
    int top = 12;
    // The label helper captures top by reference, so both labels of a row start at the same
    // height.
    for (const auto& [caption, value] : rows) {
        auto label = [&](int Left) {
            auto* l = new TspSkinStdLabel(form);
            l->SetParent(form);
            l->SetSkinData(Look.CtrlSkinData);
            l->SetAutoSize(true);
            l->SetLeft(Left);
            l->SetTop(top);
            return l;
        };
        label(kLeft)->SetCaption(caption);
        // The value is the item's own (a name, a folder), shown as written.
        TspSkinStdLabel* v = label(kValueLeft);
        SetUserText(v, value);
        // Wrapping has to come before the height is read below: a long value grows by whole lines,
        // and the next row starts under the last of them.
        WrapLabelAt(v, kValueWidth);
        top += v->Height() + kRowGap;
    }
    auto* ok = new TspSkinButton(form);
    ok->SetParent(form);
    ok->SetSkinData(Look.CtrlSkinData);
    ok->SetCaption(SkinDialogTextOrBuiltIn(texts, "MSG_BTN_OK", "OK"));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    // Being both default and cancel button, OK answers Enter as well as Esc.
    ok->SetCancel(true);
    // Right-aligned to the margin: with a client width of 412 the button starts at 412 - 12 - 75 =
    // 325. The form's height is then taken from the button, so it fits however many rows there
    // were.
    ok->SetBounds(form->ClientWidth() - kLeft - 75, top + 6, 75, 25);
    form->SetClientHeight(ok->Top() + ok->Height() + 12);
    form->SetActiveControl(ok);
    form->ShowModal();
}
