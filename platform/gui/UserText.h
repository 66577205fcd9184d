#pragma once
// A label's caption that is a user's text (a file or folder name, a title,
// a message about one) rather than the program's own caption.
#include "platform/gui/StdCtrls.h"

#include <string>

// Gives Label the text, shown as written: an "&" in it is taken for itself,
// not for the shortcut mark of a caption.
void SetUserText(TCustomLabel* Label, const std::string& Text);
