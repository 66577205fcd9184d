#include "app/windows/UserMessages.h"

#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/shell/ShellOpen.h"

#include <memory>
#include <set>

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

void SayNotOpened(const std::string& Target)
{
    AskUser(TranslateText("Could not open") + " " + Target + "\n" +
                TranslateText("No web browser or file manager answered (xdg-open)."),
            mtError, TMsgDlgButtons{mbOK});
}

namespace {

// The busy pointer of the openers at work: set while one is pending, the
// pointer the program showed before coming back when the last one has ended
// or the time-out has passed since the latest started (an opener may run as
// long as the browser it starts).
class TOpenersBusy : public TObject {
public:
    unsigned Begin()
    {
        if (FPending.empty() && Screen) {
            FBefore = Screen->Cursor();
            Screen->SetCursor(crAppStart);
        }
        // A timer of its own each time: the time-out counts from the latest.
        FTimeOut = std::make_unique<TTimer>(nullptr);
        FTimeOut->SetInterval(kOpenerBusyMs);
        FTimeOut->SetOnTimer(TNotifyEvent::Bind(this, &TOpenersBusy::TimedOut));
        FPending.insert(++FLast);
        return FLast;
    }
    void End(unsigned Opener)
    {
        if (FPending.erase(Opener) != 0 && FPending.empty())
            Restore();
    }

private:
    void TimedOut(TObject*)
    {
        FPending.clear();
        Restore();
    }
    void Restore()
    {
        FTimeOut->SetEnabled(false);
        // Only the busy pointer is taken back, not one set since.
        if (Screen && Screen->Cursor() == crAppStart)
            Screen->SetCursor(FBefore);
    }

    std::set<unsigned> FPending;
    unsigned FLast = 0;
    TCursor FBefore = crDefault;
    std::unique_ptr<TTimer> FTimeOut;
};

TOpenersBusy& OpenersBusy()
{
    static auto* busy = new TOpenersBusy;
    return *busy;
}

}  // namespace

bool OpenWithDesktop(const std::string& Target)
{
    TOpenersBusy& busy = OpenersBusy();
    const unsigned opener = busy.Begin();
    const bool started = ShellOpen(Target, [Target, opener](bool Opened) {
        OpenersBusy().End(opener);
        if (!Opened)
            SayNotOpened(Target);
    });
    if (!started)
        busy.End(opener);
    return started;
}

bool OpenOrSay(const std::string& Target)
{
    if (OpenWithDesktop(Target))
        return true;
    SayNotOpened(Target);
    return false;
}
