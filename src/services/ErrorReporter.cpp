/*
 * Shows and logs errors, and mails a report when the program quits. ErrorMessage wraps
 * ErrorMessageRaw with the questions about quitting, reporting and support; the consent it stores
 * in FSendErrorReport is what DoOnQuit later acts on. DoOnQuit sends from a worker thread while
 * the calling thread keeps handling window events.
 */
#include "services/ErrorReporter.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/UIHelpers.h"
#include "platform/ui/Desktop.h"
#include "services/NetworkManager.h"
#include "services/UserData.h"

#include <QApplication>
#include <QColor>

#include <atomic>
#include <thread>

namespace quillora {

namespace {

bool AskYesNo(const QString& msg)
{
    return ShowMessageDialog(GetConfirmCaption(), msg, mbYes | mbNo, 90, QColor(50, 110, 200), false) == mrYes;
}

} // namespace

TErrorReporter::TErrorReporter(TModUserData& userData, TNetworkManager& network, std::function<void()> quitApp)
    : FUserData(userData), FNetwork(network), FQuitApp(std::move(quitApp))
{
}

void TErrorReporter::ErrorMessage(const std::string& msg, const std::string& tip, bool consoleDisplay)
{
    // Counted before the test, so the first two errors give 1 and 2 and pass, and the third gives
    // 3 and asks. Calls made straight to ErrorMessageRaw are not counted.
    ++FErrorCount;
    if (FErrorCount > 2 && AskYesNo(Tr("Too many errors occurred. Quit app?"))) {
        FUserData.LogMessage("Too many error. User quits.");
        if (FQuitApp) FQuitApp();
        return;
    }
    // True only when a graphics notice was shown and accepted; the support page is then not
    // offered as well.
    const bool answer = ErrorMessageRaw(msg, tip, consoleDisplay);
    // Only a report that can be sent is offered; once agreed to, the question is not asked again.
    if (!FSendErrorReport && FUserData.CanSendReports()) FSendErrorReport = AskYesNo(Tr("Send error report?"));
    const std::string support = FNetwork.Config().SupportPage;
    if (!FSupportPageVisited && !answer && !support.empty()) {
        if (AskYesNo(Tr("Visit the Support webpage for possible solution?"))) {
            OpenURL(support);
            FUserData.LogMessage("User visited support page.");
            FSupportPageVisited = true;
        } else {
            FUserData.LogMessage("User chose to NOT visit support page.");
        }
    }
}

bool TErrorReporter::ErrorMessageRaw(const std::string& msg, const std::string& tip, bool consoleDisplay)
{
    FUserData.LogMessage(msg);
    if (consoleDisplay)
        if (auto* c = Console()) c->Display("@@" + msg);
    // The tip is joined before the searches below, so a library name found only in the tip also
    // selects the notice.
    std::string text = msg;
    if (!tip.empty()) text += "\r\n\r\n" + tip;
    // Exact case: a message naming the library only in capitals is an ordinary error.
    if (OnGraphicsDriverNotice && text.find("atioglxx.dll") != std::string::npos) {
        const bool answer = OnGraphicsDriverNotice();
        if (answer) FUserData.LogMessage("User chose to visit AMD driver page.");
        return answer;
    }
    if (OnGPUImageNotice && text.find("Unabled to create pbuffer") != std::string::npos) {
        const bool answer = OnGPUImageNotice();
        if (!answer) FUserData.LogMessage("User Don't Understand.");
        return answer;
    }
    ShowErrorDialog(Tr("Error Notice"), QString::fromStdString(text).replace(QLatin1Char('\r'), QString()), false);
    return false;
}

void TErrorReporter::DoOnQuit()
{
    // Consent alone is not enough: the ability to send is tested again here, at quitting.
    if (!FSendErrorReport || !FUserData.CanSendReports()) return;
    TDialogProgress progress;
    progress.SetCustomCaption(Tr("Sending Error Report"));
    progress.ShowMessage(Tr("Sending error report"));
    progress.OnAbortPressed = [this] { FNetwork.SetAppQuitPending(); };
    progress.show();
    QApplication::processEvents();
    FNetwork.SetMailTimeout(std::chrono::milliseconds(3000));
    // The report as it stands now, then the send on a worker while the box answers its Abort.
    TMailParts parts;
    parts.Title = "Error Report";
    parts.Lines = FUserData.GetSystemDataReport();
    parts.AppendFromIP = true;
    // The worker holds parts and done by reference, so both must outlive it; the join below
    // ensures that. The flag is atomic because one thread sets it while the other polls it.
    std::atomic<bool> done{false};
    std::thread send([&] {
        FNetwork.SendEMail(parts);
        done = true;
    });
    // Handling events here is what lets the Abort button work; the short sleep keeps the wait from
    // using a full processor core.
    while (!done) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // done only tells that SendEMail returned. The thread must still be joined, since destroying a
    // joinable std::thread ends the program.
    send.join();
    progress.close();
}

} // namespace quillora
