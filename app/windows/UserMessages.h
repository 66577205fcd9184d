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

// Hands Target (a web or mail address, or a folder) to the desktop's opener
// without waiting for it: while the opener works the pointer shows the
// program busy over its windows, which stay usable (until it ends, at most
// kOpenerBusyMs). An opener that starts but fails (it finds no program) is
// told of once it has ended, from the message loop. False, saying nothing,
// when Target could not be handed on at all (no opener, a missing folder).
bool OpenWithDesktop(const std::string& Target);
inline constexpr unsigned kOpenerBusyMs = 10000;
// OpenWithDesktop, saying also when Target could not be handed on.
bool OpenOrSay(const std::string& Target);
// The message that Target could not be opened.
void SayNotOpened(const std::string& Target);
