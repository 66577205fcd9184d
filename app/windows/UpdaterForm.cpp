/*
 * Runs the software update check and turns its outcomes into messages, a gauge and a question.
 * FormCreate makes the WebUpdater component and binds its events to this form; both ways in,
 * CheckNow and the FirstCheckTimer tick, meet in Check, which hands over address and version and
 * starts the component. Its events then come back to the WebUpdater handlers, where FSilent
 * decides whether "no update" and download errors are spoken. FormCreate must have run before a
 * check or a cancel, since both use WebUpdater without testing it.
 */
#include "app/windows/UpdaterForm.h"

#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "app/windows/MainForm.h"
#include "app/windows/UserMessages.h"
#include "platform/net/HttpsGet.h"

#include <algorithm>
#include <cstdint>

TUpdaterForm* UpdaterForm = nullptr;

// The control and handler names in this text return as strings in DeclarePublished, so a rename
// has to be made in both. WebUpdater is absent here because FormCreate makes it in code. The
// English captions last only until FormCreate sets the translated ones.
std::string_view TUpdaterForm::FormDescription()
{
    return R"(object UpdaterForm: TUpdaterForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  BorderIcons = []
  ClientWidth = 353
  ClientHeight = 110
  Caption = 'Update Software'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  object spFormSkinner1: TspFormSkinner
    PositionInMonitor = sppScreenCenter
    BorderIcons = []
    Sizeable = False
  end
  object lblInfo: TspSkinStdLabel
    Left = 8
    Top = 12
    Width = 337
    Height = 14
    Caption = 'Downloading new version. Please wait...'
  end
  object Gauge: TspSkinGauge
    Left = 8
    Top = 37
    Width = 337
    Height = 20
    MinValue = 0
    MaxValue = 100
  end
  object CancelBtn: TspSkinButton
    Left = 264
    Top = 75
    Width = 81
    Height = 25
    Caption = 'Cancel'
    OnClick = CancelBtnClick
    Cancel = True
  end
  object FirstCheckTimer: TTimer
    Enabled = False
    Interval = 1
    OnTimer = FirstCheckTimerTimer
  end
end
)";
}

void TUpdaterForm::FormCreate(TObject*)
{
    UseMainWindowSkin(this);
    SetCaption(TranslateText("Update Software"));
    CancelBtn->SetCaption(TranslateText("Cancel"));
    lblInfo->SetCaption(TranslateText("Downloading new version. Please wait..."));
    // The check component with its bindings.
    WebUpdater = new TWebUpdate(this);
    WebUpdater->OnDownload = TWebUpdateDownloadEvent::Bind(this, &TUpdaterForm::WebUpdaterDownload);
    WebUpdater->OnDownloadError = TNotifyEvent::Bind(this, &TUpdaterForm::WebUpdaterDownloadError);
    WebUpdater->OnNoUpdateFound = TNotifyEvent::Bind(this, &TUpdaterForm::WebUpdaterNoUpdateFound);
    WebUpdater->OnBeforeShowInfo = TWebUpdateShowInfoEvent::Bind(this, &TUpdaterForm::WebUpdaterBeforeShowInfo);
    WebUpdater->OnUpdateAvailable = TWebUpdateAvailableEvent::Bind(this, &TUpdaterForm::WebUpdaterUpdateAvailable);
    // Windows keep painting and Cancel stays live while the page arrives.
    WebUpdater->ProcessMessages = [] { Application->ProcessMessages(); };
    // The download address goes to the browser; one that cannot be opened
    // is said, whenever that is known.
    WebUpdater->OpenAddress = [](const std::string& Address) { return OpenWithDesktop(Address); };
    WebUpdater->OnCannotExecute = TNotifyEvent::Bind(this, &TUpdaterForm::WebUpdaterCannotExecute);
}

void TUpdaterForm::FormShow(TObject*) { SetClientHeight(110); }

// The click can arrive while CheckForAnUpdate is still running, through the message pumping bound
// in FormCreate, so the transfer is aborted before the window closes.
void TUpdaterForm::CancelBtnClick(TObject*)
{
    WebUpdater->Abort();
    Close();
}

// Address and version are set afresh for each check. False comes back for an empty address, before
// the component is started; otherwise the component's own result is returned.
bool TUpdaterForm::Check()
{
    WebUpdater->URL = UpdatePageAddress();
    WebUpdater->Version = kProductVersion;
    // An empty address (TARNELLO_UPDATE_URL set empty) turns the check off.
    if (WebUpdater->URL.empty())
        return false;
    return WebUpdater->CheckForAnUpdate();
}

bool TUpdaterForm::CheckNow()
{
    FSilent = false;
    return Check();
}

void TUpdaterForm::ScheduleFirstCheck() { FirstCheckTimer->SetEnabled(true); }

void TUpdaterForm::FirstCheckTimerTimer(TObject*)
{
    // Stopped before the check, because the check pumps messages and a further tick could
    // otherwise start a second one inside it. It also ends FirstCheckPending.
    FirstCheckTimer->SetEnabled(false);
    FSilent = true;
    Check();
    // Silence covers this one check, so that later outcomes are spoken again.
    FSilent = false;
}

void TUpdaterForm::WebUpdaterUpdateAvailable(TObject*, const std::string&, const std::string& NewVersion,
                                             bool& CanUpdate)
{
    // Only a clear Yes lets the update go on. With neither a replacement box nor a main window
    // AskUser returns mrOk, which counts as No here. FSilent is not consulted, so the first check
    // asks too.
    CanUpdate = AskUser(UpdateQuestion(NewVersion), mtWarning, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
}

// Turns off the component's own information display; the question above takes its place.
void TUpdaterForm::WebUpdaterBeforeShowInfo(TObject*, bool& ShowInfo, bool&) { ShowInfo = false; }

void TUpdaterForm::WebUpdaterNoUpdateFound(TObject*)
{
    if (App().FirstUpdateCheckDone && !FSilent)
        AskUser(TranslateText(kNoUpdateAvailable), mtInformation, TMsgDlgButtons{mbOK});
}

void TUpdaterForm::WebUpdaterDownload(TObject*, std::int64_t Total, std::int64_t Downloaded)
{
    // The gauge takes int, so sizes are capped before the cast: a Total of 3000000000 becomes
    // 2147483647 instead of wrapping to a negative number.
    Gauge->SetMaxValue(static_cast<int>(std::min<std::int64_t>(Total, INT32_MAX)));
    Gauge->SetValue(static_cast<int>(std::min<std::int64_t>(Downloaded, INT32_MAX)));
}

void TUpdaterForm::WebUpdaterDownloadError(TObject*)
{
    if (App().FirstUpdateCheckDone && !FSilent)
        AskUser(TranslateText(kUpdateDownloadError), mtError, TMsgDlgButtons{mbOK});
}

void TUpdaterForm::WebUpdaterCannotExecute(TObject*)
{
    // Two causes end here: an https address that could not be opened, and an address that is not
    // https, which gets its own message. Both are told even during the silent check.
    const std::string& address = WebUpdater->UpdateURL();
    if (IsHttpsUrl(address))
        SayNotOpened(address);
    else
        AskUser(TranslateText(kNoSecureDownloadAddress) + " " + address, mtError, TMsgDlgButtons{mbOK});
}

void TUpdaterForm::DeclarePublished(TPublisher<TUpdaterForm>& P)
{
    P.Member("spFormSkinner1", &TUpdaterForm::spFormSkinner1);
    P.Member("lblInfo", &TUpdaterForm::lblInfo);
    P.Member("Gauge", &TUpdaterForm::Gauge);
    P.Member("CancelBtn", &TUpdaterForm::CancelBtn);
    P.Member("FirstCheckTimer", &TUpdaterForm::FirstCheckTimer);
    P.Handler("FormCreate", &TUpdaterForm::FormCreate);
    P.Handler("FormShow", &TUpdaterForm::FormShow);
    P.Handler("CancelBtnClick", &TUpdaterForm::CancelBtnClick);
    P.Handler("FirstCheckTimerTimer", &TUpdaterForm::FirstCheckTimerTimer);
    P.Handler("WebUpdaterUpdateAvailable", &TUpdaterForm::WebUpdaterUpdateAvailable);
    P.Handler("WebUpdaterBeforeShowInfo", &TUpdaterForm::WebUpdaterBeforeShowInfo);
    P.Handler("WebUpdaterNoUpdateFound", &TUpdaterForm::WebUpdaterNoUpdateFound);
    P.Handler("WebUpdaterDownload", &TUpdaterForm::WebUpdaterDownload);
    P.Handler("WebUpdaterDownloadError", &TUpdaterForm::WebUpdaterDownloadError);
}
