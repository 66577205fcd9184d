/*
 * Takes an error report from its message to the user and on to support. SendErrorReport queues the
 * report while no window is set; otherwise it shows it and, if the user agrees, adds the event log
 * and the error to the history and mails that. When no server is configured or mailing fails, it
 * opens a mailto: link, and if that fails too it tells the user. The window, the mailer and the
 * queue sit in one shared state.
 */
#include "app/core/ErrorReport.h"

#include "app/core/AppData.h"
#include "app/core/Settings.h"
#include "app/core/Translation.h"
#include "platform/classes/Registry.h"
#include "platform/classes/StringList.h"
#include "platform/net/SmtpMail.h"
#include "platform/shell/ShellOpen.h"

namespace {

class TSmtpMailer : public IReportMailer {
public:
    void Send(const TSmtpServer& Server, const TMailMessage& Message) override { SendSmtpMail(Server, Message); }
};

// Window and Mailer are borrowed: nothing here deletes them, so whoever sets them must keep them
// alive or set null first.
struct TReportState {
    IErrorReportWindow* Window = nullptr;
    IReportMailer* Mailer = nullptr;
    std::vector<TPendingReport> Pending;
};

TReportState& State()
{
    static TReportState state;
    return state;
}

IReportMailer& Mailer()
{
    static TSmtpMailer smtp;
    return State().Mailer ? *State().Mailer : smtp;
}

// The server the user configured; false when there is none usable.
bool ConfiguredServer(TSmtpServer& Server)
{
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(RegistryKey))
            return false;
        auto text = [&](const char* name) {
            // A value that is missing or not a string gives an empty text, so it is never read as
            // the wrong type.
            return reg.ValueExists(name) && reg.GetDataType(name) == rdString ? reg.ReadString(name) : std::string();
        };
        Server.Url = text("ReportMailServer");
        Server.UserName = text("ReportMailUser");
        Server.Password = text("ReportMailPassword");
    } catch (const Exception&) {
        return false;
    }
    return IsSmtpServerUrl(Server.Url);
}

}  // namespace

void SetErrorReportWindow(IErrorReportWindow* Window) { State().Window = Window; }
void SetReportMailer(IReportMailer* Mailer) { State().Mailer = Mailer; }
const std::vector<TPendingReport>& PendingReports() { return State().Pending; }
void ClearPendingReports() { State().Pending.clear(); }

void ShowPendingReports()
{
    if (!State().Window)
        return;
    std::vector<TPendingReport> pending;
    // Emptying the queue before the loop keeps each report from being shown twice, and lets
    // SendErrorReport queue again without disturbing the list being walked.
    pending.swap(State().Pending);
    for (const TPendingReport& r : pending)
        SendErrorReport(r.Message, r.Mark);
}

std::string ReportMailtoUrl(const std::string& Message, const std::string& Mark)
{
    // Encoding keeps characters such as & or ? in the message from ending the subject or body
    // early.
    return std::string("mailto:") + SupportAddress + "?subject=" + PercentEncode(ReportSubject) +
           "&body=" + PercentEncode(Message + " ;CODE LINE MARK:" + Mark + ";  YOUR COMMENT (DETAILS):");
}

void SendErrorReport(const std::string& Message, const std::string& Mark)
{
    TReportState& state = State();
    if (!state.Window) {
        state.Pending.push_back({Message, Mark});
        return;
    }
    if (state.Window->ShowReport(Message) != 1)
        return;

    TStringList& history = *App().HistoryList;
    history.Add(HistorySeparator);
    history.Add("ACTION HISTORY:");
    history.AddStrings(App().EventsLog.get());
    history.Add(HistorySeparator);
    history.Add("LAST ERROR MESSAGE: " + Message);
    history.Add("CODE LINE MARK: " + Mark);

    TSmtpServer server;
    if (ConfiguredServer(server)) {
        TMailMessage mail;
        // A login name without an @ is no sender address, so the support address stands in.
        mail.From = server.UserName.find('@') != std::string::npos ? server.UserName : SupportAddress;
        mail.Recipients = {SupportAddress};
        mail.Subject = ReportSubject;
        mail.Body = history.Text();
        try {
            Mailer().Send(server, mail);
            return;
        } catch (const Exception&) {
            // Falls through to the mail program, saying nothing of the attempt.
        }
    }
    // Without a mail program the report goes nowhere: the user is told, and
    // where to write (later, when the opener starts but finds no program).
    const auto notSent = [] {
        if (State().Window)
            State().Window->ShowNotSent(ReportNotSentText());
    };
    // Failure can arrive in two ways: a false result at once, or a later callback. The handler
    // looks the window up again because it may be gone by then.
    if (!ShellOpen(ReportMailtoUrl(Message, Mark), [notSent](bool Opened) {
            if (!Opened)
                notSent();
        }))
        notSent();
}

std::string ReportNotSentText()
{
    return TranslateText("The report could not be sent, and no mail program could be opened.") + "\r\n" +
           TranslateText("Please write to this address:") + " " + SupportAddress;
}
