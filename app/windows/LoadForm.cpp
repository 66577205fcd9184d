#include "app/windows/LoadForm.h"

#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "platform/backend/X11.h"
#include "platform/gui/UserText.h"
#include "platform/user/User.h"

#include <algorithm>

TLoadForm* LoadForm = nullptr;

namespace {
// Posted by the showing, so the job also starts where no activation comes
// (a window system without focus changes).
constexpr UINT WM_START_LOADING = WM_USER + 61;
}  // namespace

std::string_view TLoadForm::FormDescription()
{
    return R"(object LoadForm: TLoadForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 354
  ClientHeight = 121
  Caption = 'Loading Video'
  Position = poMainFormCenter
  OnCreate = FormCreate
  OnShow = FormShow
  OnActivate = FormActivate
  object spFormSkinner1: TspFormSkinner
    PositionInMonitor = sppDefault
    BorderIcons = []
  end
  object VideoTitleLabel: TspSkinStdLabel
    Left = 16
    Top = 18
    Width = 322
    Height = 16
    AutoSize = False
    EllipsType = spetEndEllips
    Caption = 'Loading...'
  end
  object Gauge: TspSkinGauge
    Left = 16
    Top = 44
    Width = 322
    Height = 20
    MinValue = 0
    MaxValue = 100
    ShowProgressText = False
    ShowPercent = False
  end
  object CancelButton: TspSkinButton
    Left = 132
    Top = 82
    Width = 90
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    OnClick = CancelButtonClick
  end
  object SkinMessage: TspSkinMessage
  end
  object SleepTimer: TTimer
    Enabled = False
    Interval = 10
    OnTimer = SleepTimerTimer
  end
end
)";
}

void TLoadForm::FormCreate(TObject*)
{
    IsShown = false;
    UseMainWindowSkin(this);
    SetCaption(TranslateText("Loading Video"));
    VideoTitleLabel->SetCaption(TranslateText("Loading..."));
    CancelButton->SetCaption(TranslateText("Cancel"));
}

void TLoadForm::FormShow(TObject*)
{
    Gauge->SetValue(0);
    VideoTitleLabel->SetCaption("");
    PostMessage(Handle(), WM_START_LOADING, 0, 0);
}

void TLoadForm::FormActivate(TObject*)
{
    // Only a showing with its job starts: an activation after the window
    // has gone (a window manager's focus arriving late) starts nothing.
    if (IsShown || !Job)
        return;
    IsShown = true;
    try {
        if (Job)
            Job(*this);
    } catch (...) {
        CancelButton->SetTag(0);
        PostMessage(Handle(), WM_CLOSE, 0, 0);
        throw;
    }
    CancelButton->SetTag(0);
    PostMessage(Handle(), WM_CLOSE, 0, 0);
}

void TLoadForm::CancelButtonClick(TObject*)
{
    CancelButton->SetTag(1);
    // The job goes on to its next check once its message is closed.
    if (FRefusal)
        FRefusal->SetModalResult(mrCancel);
}

void TLoadForm::RefusalKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && Shift.Empty()) {
        Key = 0;
        CancelButtonClick(CancelButton);
    }
}

void TLoadForm::SleepTimerTimer(TObject*) { SleepTimer->SetEnabled(false); }

void TLoadForm::ShowProgress(const std::string& ALabel, int AGauge)
{
    SetUserText(VideoTitleLabel, ALabel);
    Gauge->SetValue(AGauge);
    SleepTimer->SetEnabled(true);
    Repaint();
}

bool TLoadForm::CancelRequested()
{
    Application->ProcessMessages();
    return CancelButton->Tag() == 1;
}

void TLoadForm::ShowMessage(const std::string& AText)
{
    if (Inform) {
        Inform(AText);
        return;
    }
    // The box goes below the loading window (above it when the screen ends
    // there), so the window stays in view, not hidden behind its message.
    constexpr int kGap = 8, kRoom = 180;
    const int below = Top() + Height() + kGap;
    const int y = below + kRoom <= Screen->Height() ? below : std::max(0, Top() - kRoom - kGap);
    // The message is the window's own: it stands above the window, which
    // stays usable beneath it, so Cancel ends a load of many refused files
    // (Esc on the message as well; Enter and OK go on with the next file).
    struct TRefusalShown {
        TLoadForm& Form;
        ~TRefusalShown()
        {
            Form.FRefusal = nullptr;
            Form.SkinMessage->OnFormShowing = nullptr;
        }
    } shown{*this};
    SkinMessage->OnFormShowing = [this](TspMessageForm& F) {
        F.SetPopupParent(this);
        F.SetStaysUsable(this);
        if (TspSkinButton* ok = F.Button(mbOK))
            ok->SetCancel(false);
        F.SetKeyPreview(true);
        F.OnKeyDown = TKeyEvent::Bind(this, &TLoadForm::RefusalKeyDown);
        FRefusal = &F;
    };
    SkinMessage->MessageDlgPos(AText, mtInformation, TMsgDlgButtons{mbOK}, 0, std::max(0, Left()), y);
}

void TLoadForm::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_START_LOADING) {
        // The job holds the loop up (and its messages open boxes in front):
        // the window is painted and on the screen before it starts, never a
        // frame with what was behind it.
        if (!IsShown) {
            Update();
            if (TX11Backend* x = X11Backend())
                x->Sync();
        }
        FormActivate(this);
        return;
    }
    TForm::WndProc(Message);
}

void TLoadForm::DeclarePublished(TPublisher<TLoadForm>& P)
{
    P.Member("spFormSkinner1", &TLoadForm::spFormSkinner1);
    P.Member("VideoTitleLabel", &TLoadForm::VideoTitleLabel);
    P.Member("Gauge", &TLoadForm::Gauge);
    P.Member("CancelButton", &TLoadForm::CancelButton);
    P.Member("SkinMessage", &TLoadForm::SkinMessage);
    P.Member("SleepTimer", &TLoadForm::SleepTimer);
    P.Handler("FormCreate", &TLoadForm::FormCreate);
    P.Handler("FormShow", &TLoadForm::FormShow);
    P.Handler("FormActivate", &TLoadForm::FormActivate);
    P.Handler("CancelButtonClick", &TLoadForm::CancelButtonClick);
    P.Handler("SleepTimerTimer", &TLoadForm::SleepTimerTimer);
}
