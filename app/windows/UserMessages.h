#pragma once
// The skinned message box the recorder, preferences and updater windows
// speak through: the main window's box, or a stand-in a test puts there.
#include "skin/lists/SkinMessage.h"

#include <functional>
#include <string>

using TUserMessageBox = std::function<int(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons)>;

// Replaceable; empty means the main window's skinned message box (OK when
// there is no main window).
TUserMessageBox& UserMessageBox();
int AskUser(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons);

// Hands Target (a web or mail address, or a folder) to the desktop's opener;
// when that cannot be done (no opener, a missing folder) the user is told
// what could not be opened, and false is returned. An opener that starts
// but fails (it finds no program) is told of later, from the message loop.
bool OpenOrSay(const std::string& Target);
