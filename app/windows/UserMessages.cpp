#include "app/windows/UserMessages.h"

#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "platform/shell/ShellOpen.h"

TUserMessageBox& UserMessageBox()
{
    static TUserMessageBox box;
    return box;
}

int AskUser(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons)
{
    if (UserMessageBox())
        return UserMessageBox()(Text, Type, Buttons);
    if (MainForm && MainForm->SkinMessage)
        return MainForm->SkinMessage->MessageDlg(Text, Type, Buttons, 0);
    return mrOk;
}

namespace {

void SayNotOpened(const std::string& Target)
{
    AskUser(TranslateText("Could not open") + " " + Target + "\n" +
                TranslateText("No web browser or file manager answered (xdg-open)."),
            mtError, TMsgDlgButtons{mbOK});
}

}  // namespace

bool OpenOrSay(const std::string& Target)
{
    // The opener is not waited for: one that fails later is said then.
    if (ShellOpen(Target, [Target] { SayNotOpened(Target); }))
        return true;
    SayNotOpened(Target);
    return false;
}
