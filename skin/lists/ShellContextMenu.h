#pragma once
// The context menu of one shell item in the shell views: the item's verbs
// in a skinned popup menu. A chosen verb goes first to the control's
// ExecuteCommand when the control is an IShellCommandTarget (the views
// start caption editing for "rename" there), else to the item itself
// (TspShellFolder::InvokeVerb); CommandCompleted then tells the control
// whether it succeeded, so it can refresh what changed.
#include "platform/gui/Controls.h"
#include "skin/forms/SkinMenus.h"
#include "skin/lists/ShellItems.h"

#include <string>

class IShellCommandTarget {
public:
    virtual ~IShellCommandTarget() = default;
    virtual void ExecuteCommand(const std::string& Verb, bool& Handled) = 0;
    virtual void CommandCompleted(const std::string& Verb, bool Succeeded) = 0;
};

// Shows Item's verbs at the client point (X, Y) of Control. The menu
// belongs to Control (made on first use) and remembers the item by its
// absolute list, so a verb chosen later acts on that item even when the
// view has been read again meanwhile. Nothing without an item or verbs.
void ShowShellContextMenu(TWinControl* Control, TspShellFolder* Item, int X, int Y);
// The menu ShowShellContextMenu shows for Control; nullptr before that.
TspSkinPopupMenu* ShellContextMenuOf(TWinControl* Control);
// Runs Verb on Item as a chosen menu entry does: ExecuteCommand, then the
// item's verb when not handled, then CommandCompleted. A verb that fails
// with an error (a delete the trash refused) tells CommandCompleted it
// failed and then raises that error.
void RunShellCommand(TWinControl* Control, TspShellFolder* Item, const std::string& Verb);
