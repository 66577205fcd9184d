#pragma once
// The properties window of one shell item: a skinned modal window that
// tells its name, type, place, size, dates and permissions in words, and
// closes with its OK button. Built in code like the other dialogs.
#include "platform/gui/Controls.h"
#include "skin/lists/ShellItems.h"
#include "skin/lists/SkinDialogForms.h"

#include <string>
#include <utility>
#include <vector>

// The rows the window shows for Item, caption and text; an item that
// vanished shows its name and why nothing more is known.
std::vector<std::pair<std::string, std::string>> ShellPropertyRows(TspShellFolder* Item, TspSkinData* Texts);

// The kind of the file-system entry at Path in words ("Named pipe",
// "Device", "File (.mp4)"), following a link ("Broken link" when the link
// leads nowhere); empty when nothing is there.
std::string ShellKindText(const std::string& Path, TspSkinData* Texts);

// Shows the window for Item, modally; Look.CtrlSkinData also gives the texts.
void ShowShellProperties(TspShellFolder* Item, const TspDialogLook& Look);

// The look a control's dialogs take: the frame's skin of the form it is on
// and the control's own skin data.
TspDialogLook ControlDialogLook(TControl* Control);
