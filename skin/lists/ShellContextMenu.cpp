/*
 * Shows a popup menu of shell verbs for one item of a control and runs the verb that is chosen.
 * ShowShellContextMenu fills a menu owned by the control with one entry for each verb that
 * ShellItemVerbs returns. A click makes the item again from its id list and passes it to
 * RunShellCommand, which offers the verb to the control first and invokes it on the item only when
 * the control has not handled it.
 */
#include "skin/lists/ShellContextMenu.h"

#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellVerbs.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinTreeView.h"
#include "skin/lists/SkinDialogForms.h"

#include <memory>

namespace {

constexpr const char* kMenuName = "ShellContextMenu";

// One verb of the menu: the item it acts on is kept as its absolute list
// and made again when the entry is chosen.
class TspShellVerbItem : public TMenuItem {
public:
    TspShellVerbItem(TComponent* AOwner, TWinControl* AControl, LPCITEMIDLIST AItem, std::string AVerb)
        : TMenuItem(AOwner), FControl(AControl), FItem(CopyItemIdList(AItem)), FVerb(std::move(AVerb))
    {
    }
    const std::string& Verb() const { return FVerb; }
    void Click() override
    {
        TMenuItem::Click();
        std::unique_ptr<TspShellFolder> item(CreateFolderFromAbsoluteID(FItem.List));
        RunShellCommand(FControl, item.get(), FVerb);
    }

private:
    TWinControl* FControl;
    TItemIdHolder FItem;
    std::string FVerb;
};

TspSkinData* ControlSkinData(TWinControl* Control)
{
    if (auto* c = dynamic_cast<TspSkinCustomListView*>(Control))
        return c->SkinData();
    if (auto* c = dynamic_cast<TspSkinCustomTreeView*>(Control))
        return c->SkinData();
    return nullptr;
}

}  // namespace

TspSkinPopupMenu* ShellContextMenuOf(TWinControl* Control)
{
    return Control ? dynamic_cast<TspSkinPopupMenu*>(Control->FindComponent(kMenuName)) : nullptr;
}

void ShowShellContextMenu(TWinControl* Control, TspShellFolder* Item, int X, int Y)
{
    if (!Control || !Item)
        return;
    const std::vector<TShellVerb> verbs = ShellItemVerbs(Item->FullObjectName(), Item->IsFolder());
    if (verbs.empty())
        return;
    TspSkinPopupMenu* menu = ShellContextMenuOf(Control);
    if (!menu) {
        // The control owns the menu, so the next showing finds it again by its name and reuses it.
        menu = new TspSkinPopupMenu(Control);
        menu->SetName(kMenuName);
    }
    TspSkinData* skin = ControlSkinData(Control);
    menu->SetSkinData(skin);
    // The entries of the last showing go now, not while one of them runs.
    menu->Items()->Clear();
    for (const TShellVerb& v : verbs) {
        auto* entry = new TspShellVerbItem(menu, Control, Item->AbsoluteID(), v.Verb);
        entry->SetCaption(SkinDialogTextOrBuiltIn(skin, "SHELL_VERB_" + UpperCase(v.Verb), v.Caption));
        entry->SetDefault(&v == &verbs.front());
        // Renaming and deleting stay in the menu but are greyed when the item's capabilities do
        // not allow them.
        if (v.Verb == "rename")
            entry->SetEnabled(Item->Capabilities().Contains(fcCanRename));
        if (v.Verb == "delete")
            entry->SetEnabled(Item->Capabilities().Contains(fcCanDelete));
        menu->Items()->Add(entry);
    }
    const TPoint p = Control->ClientToScreen(TPoint(X, Y));
    menu->Popup(p.x, p.y);
}

void RunShellCommand(TWinControl* Control, TspShellFolder* Item, const std::string& Verb)
{
    auto* target = dynamic_cast<IShellCommandTarget*>(Control);
    bool handled = false;
    if (target)
        target->ExecuteCommand(Verb, handled);
    // A verb handled by the control counts as a success. With no handler and a null item nothing
    // runs, and the command is reported as failed.
    bool succeeded = handled;
    if (!handled && Item) {
        try {
            succeeded = Item->InvokeVerb(Verb);
        } catch (...) {
            // The control hears of the failure before the exception goes on, so it gets one
            // CommandCompleted call whether the verb returns or throws.
            if (target)
                target->CommandCompleted(Verb, false);
            throw;
        }
    }
    if (target)
        target->CommandCompleted(Verb, succeeded);
}
