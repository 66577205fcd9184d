/*
 * Switches accelerator marks off before the text goes in.
 */
#include "platform/gui/UserText.h"

void SetUserText(TCustomLabel* Label, const std::string& Text)
{
    Label->SetShowAccelChar(false);
    Label->SetCaption(Text);
}
