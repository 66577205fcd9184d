#pragma once
// The shell list: one folder's contents in a skinned list view with owner
// data. The entries (one TspShellFolder each) live here; the native list
// only knows their count and asks for captions, pictures and detail texts
// of the rows it draws, so details are read only for rows that show. It
// navigates (double click, Enter, Backspace, F5), filters files by a mask,
// sorts by name, size, type or date, and follows a linked shell tree.
#include "skin/controls/SkinListView.h"
#include "skin/lists/ShellContextMenu.h"
#include "skin/lists/ShellItems.h"
#include "skin/lists/ShellNotifier.h"
#include "skin/lists/ShellTreeView.h"

#include <string>
#include <vector>

class TspCustomShellComboBox;

class TspCustomShellListView : public TspSkinCustomListView, public IShellCommandTarget {
public:
    explicit TspCustomShellListView(TComponent* AOwner);
    ~TspCustomShellListView() override;

    const std::string& Root() const { return FRoot; }
    void SetRoot(const std::string& Value);
    // The shown folder's path; setting parses it (EInvalidPath when it names
    // nothing) and opens it.
    std::string Path() const;
    void SetPath(const std::string& Value);
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);
    TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
    void SetObjectTypes(TShellObjectTypes Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool AutoNavigate() const { return FAutoNavigate; }
    void SetAutoNavigate(bool Value) { FAutoNavigate = Value; }
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool Value);
    // A right click (or the menu key) on an entry shows its verbs.
    bool AutoContextMenus() const { return FAutoContext; }
    void SetAutoContextMenus(bool Value) { FAutoContext = Value; }
    void SetViewStyle(TViewStyle Value) override;
    TspCustomShellTreeView* ShellTreeView() const { return FTreeView; }
    void SetShellTreeView(TspCustomShellTreeView* Value);
    TspShellFolder* RootFolder() const { return FRootFolder; }
    // The look-in box that shows this list's folder; linked from either
    // side, each control links back.
    TspCustomShellComboBox* ShellComboBox() const { return FComboBox; }
    void SetShellComboBox(TspCustomShellComboBox* Value);

    std::string GetSelectedFile();
    void GetSelectedFiles(TStrings* AFiles);
    TspShellFolder* SelectedFolder();
    // Opens the shown folder's parent (the desktop stays).
    void Back();
    // Reads the shown folder again, keeping the selected row.
    void Refresh();
    void FollowFolder(LPCITEMIDLIST AbsoluteID);
    // Both answer false when a handler (OnAddFolder, OnPathChanged) freed
    // the list, which then reads nothing of itself.
    bool OpenFolderID(LPCITEMIDLIST AbsoluteID);
    bool RebuildList();
    TspShellFolder* FolderAt(int Index) const;
    int FolderCount() const { return static_cast<int>(FFolders.size()); }
    // Sorts by a column as a click on its header does (0 name, 1 size,
    // 2 type, 3 date; the same column again reverses).
    void SortByColumn(int Column);
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDirection; }

    // "rename" starts editing the selected entry's caption (handled).
    void ExecuteCommand(const std::string& Verb, bool& Handled) override;
    // After a "delete" or "paste" that succeeded the folder is read again.
    void CommandCompleted(const std::string& Verb, bool Succeeded) override;

    TAddFolderEvent OnAddFolder;
    TNotifyEvent OnPathChanged;
    bool IsLargeImagesStored() const;
    bool IsSmallImagesStored() const;

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    PUBLISHED(TspCustomShellListView, TspSkinCustomListView);

protected:
    virtual bool Populate();
    void CreateWnd() override;
    bool OwnerDataFetch(TListItem* Item, TItemRequest Request) override;
    int OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint& FindPosition, void* FindData,
                      int StartIndex, TSearchDirection Direction, bool Wrap) override;
    void ColClick(TListColumn* Column) override;
    void Edit(TListItem* Item, std::string S) override;
    void DblClick() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoContextPopup(TPoint ScreenPos, bool& Handled) override;
    // The native list clears to the window colour; a skinned colour is
    // painted over it before the rows.
    bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) override;
    bool CustomDraw(const TRect& ARect, TCustomDrawStage Stage) override;

private:
    friend class TspCustomShellTreeView;
    friend class TspCustomShellComboBox;
    void ClearFolders();
    void LoadColumns();
    void SyncLinkedControls();
    bool PassesMask(const std::string& FileName) const;
    void SortFolders();
    // In the list style the one column is as wide as the longest name and 32.
    void FitListColumn();

    int FOldSortColumn = -1;
    int FSortColumn = -1;
    bool FSortDirection = false;
    std::string FOldRoot;
    std::string FRoot = "rfDesktop";
    TspShellFolder* FRootFolder = nullptr;
    bool FAutoRefresh = false;
    bool FAutoNavigate = true;
    bool FAutoContext = true;
    bool FSorted = true;
    bool FUpdating = false;
    bool FSettingRoot = false;
    TShellObjectTypes FObjectTypes{otFolders, otNonFolders};
    std::vector<TspShellFolder*> FFolders;
    TspCustomShellTreeView* FTreeView = nullptr;
    TspCustomShellComboBox* FComboBox = nullptr;
    TspShellChangeNotifier* FNotifier = nullptr;
    std::string FMask = "*.*|*.*";
    std::string FLongestName;  // of the entries, by characters
};

class TspSkinFileListView : public TspCustomShellListView {
public:
    explicit TspSkinFileListView(TComponent* AOwner) : TspCustomShellListView(AOwner) {}
    PUBLISHED(TspSkinFileListView, TspCustomShellListView) {}
};

// Whether a file name passes a list mask: pieces split at ";" and "|", each
// a wildcard pattern of the whole name ("*m2ts" and "*.m2ts" both take
// "clip.m2ts"), "*" matching everything; an empty mask takes no file.
bool ShellMaskAccepts(const std::string& Mask, const std::string& FileName);

void RegisterShellListViewClasses();
