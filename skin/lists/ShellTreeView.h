#pragma once
// The shell tree: the namespace below a root folder as a skinned tree whose
// nodes are made when their parent first expands. Every node owns its
// TspShellFolder (freed exactly once, when the node goes). Linked to a shell
// list, selecting a node shows that folder there and the list's navigation
// selects the node here; FUpdating keeps a change from echoing back.
#include "platform/classes/ComponentLinks.h"
#include "skin/controls/SkinTreeView.h"
#include "skin/lists/ShellContextMenu.h"
#include "skin/lists/ShellItems.h"
#include "skin/lists/ShellNotifier.h"

#include <string>

class TspCustomShellListView;
class TspCustomShellComboBox;

using TAddFolderEvent = TMethodPtr<void(TObject* Sender, TspShellFolder* AFolder, bool& CanAdd)>;

class TspCustomShellTreeView : public TspSkinCustomTreeView, public IShellCommandTarget {
public:
    explicit TspCustomShellTreeView(TComponent* AOwner);
    ~TspCustomShellTreeView() override;

    const std::string& Root() const { return FRoot; }
    void SetRoot(const std::string& Value);
    TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
    virtual void SetObjectTypes(TShellObjectTypes Value);
    // The selected node's path ("" without a selection); setting it opens
    // every ancestor, selects and expands the folder. EInvalidPath when the
    // text names nothing.
    std::string Path();
    void SetPath(const std::string& Value);
    bool UseShellImages() const { return FUseShellImages; }
    void SetUseShellImages(bool Value);
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool Value);
    TspCustomShellListView* ShellListView() const { return FListView; }
    void SetShellListView(TspCustomShellListView* Value);
    // The look-in box that shows the selected node's folder; it selects
    // nodes in turn (the box links back).
    TspCustomShellComboBox* ShellComboBox() const { return FComboBox; }
    void SetShellComboBox(TspCustomShellComboBox* Value);
    // A right click on a node shows its verbs.
    bool AutoContextMenus() const { return FAutoContext; }
    void SetAutoContextMenus(bool Value) { FAutoContext = Value; }

    // "rename" starts editing the selected node's caption (handled).
    void ExecuteCommand(const std::string& Verb, bool& Handled) override;
    // After a "delete" that succeeded the node goes unless its item is still
    // a file; after a "paste" the node is read again.
    void CommandCompleted(const std::string& Verb, bool Succeeded) override;

    TspShellFolder* SelectedFolder();
    TspShellFolder* RootFolder() const { return FRootFolder; }
    void ExpandMyComputer();
    // Builds the node's subtree again, keeping what was expanded and selected.
    void Refresh(TTreeNode* Node);
    // Opens the ancestors of an absolute list and selects its node; false
    // when OnAddFolder freed the tree as a node opened.
    bool SelectID(LPCITEMIDLIST ID);
    TspShellFolder* NodeFolder(TTreeNode* Node) const
    {
        return Node ? static_cast<TspShellFolder*>(Node->Data()) : nullptr;
    }

    TAddFolderEvent OnAddFolder;
    bool IsImagesStored() const;

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    PUBLISHED(TspCustomShellTreeView, TspSkinCustomTreeView);

protected:
    virtual void ClearNodes();
    // The nodes are read from the shell, never stored: no node data.
    void DefineProperties(TFiler* Filer) override;
    void CreateWnd() override;
    bool CanExpand(TTreeNode* Node) override;
    bool CanChange(TTreeNode* Node) override;
    void Delete(TTreeNode* Node) override;
    void Edit(TTreeNode* Node, std::string S) override;
    void DoContextPopup(TPoint ScreenPos, bool& Handled) override;
    // A file node (listed through otNonFolders) has nothing to expand: a
    // double click opens it with its default program.
    void DblClick() override;

private:
    friend class TspCustomShellListView;
    friend class TspCustomShellComboBox;
    void RootChanged();
    // Gives Node its folder object, text, pictures and children flag; false
    // when OnAddFolder refused it (the caller deletes it).
    bool InitNode(TTreeNode* Node, LPCITEMIDLIST ID, TTreeNode* ParentNode);
    // These answer false when OnAddFolder freed the tree, which then reads
    // nothing of itself.
    bool LoadRoot();
    bool PopulateNode(TTreeNode* Node);
    bool FillNode(TTreeNode* Node);
    bool ExpandNode(TTreeNode* Node);
    void SetNodeImages(TTreeNode* Node);
    TTreeNode* FindNodeByID(LPCITEMIDLIST ID, TTreeNode* StartNode);
    void RefreshSelected();
    void FollowSelection(TTreeNode* Node);

    std::string FPath;
    std::string FRoot = "rfDesktop";
    std::string FOldRoot;
    TspShellFolder* FRootFolder = nullptr;
    TShellObjectTypes FObjectTypes{otFolders};
    bool FLoadingRoot = false;
    bool FUpdating = false;
    TspCustomShellListView* FListView = nullptr;
    TspCustomShellComboBox* FComboBox = nullptr;
    bool FAutoContext = true;
    bool FAutoRefresh = false;
    bool FUseShellImages = true;
    TspShellChangeNotifier* FNotifier = nullptr;
};

class TspSkinDirTreeView : public TspCustomShellTreeView {
public:
    explicit TspSkinDirTreeView(TComponent* AOwner) : TspCustomShellTreeView(AOwner) {}
    PUBLISHED(TspSkinDirTreeView, TspCustomShellTreeView) {}
};

// Links a shell control to a partner of another kind (nullptr unlinks), the
// same from either side (LinkComponentPartner), and gives a new partner
// Self's Root. The link lasts while both live, whatever owner either moves
// to, and the controls clear a link only when the partner is freed: a freed
// partner thus never stays behind in either control, and a moved one stays
// linked.
template <class TSelf, class TPartner>
void LinkShellPartner(TSelf* Self, TPartner* TSelf::*Link, TSelf* TPartner::*BackLink, TPartner* Value,
                      const std::string& Root)
{
    if (LinkComponentPartner(Self, Link, BackLink, Value) && Value)
        Value->SetRoot(Root);
}

// A watcher of one folder (not its sub-folders) that runs OnChange.
TspShellChangeNotifier* NewFolderWatcher(TComponent* Owner, const std::string& Folder, TThreadMethod OnChange);

void RegisterShellTreeViewClasses();
