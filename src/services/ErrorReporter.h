#pragma once
// The program's one way to show an error the painter must see: the error box, the message log,
// the question whether to quit after the third error of a run, and (only when the services file
// sets up the report account) whether to mail an error report when the program quits.

#include <functional>
#include <string>

namespace quillora {

class TModUserData;
class TNetworkManager;

class TErrorReporter {
public:
    // quitApp: ends the program without further questions.
    TErrorReporter(TModUserData& userData, TNetworkManager& network, std::function<void()> quitApp);

    // The error with escalation: the third and later errors of the run ask "Quit app?" first.
    void ErrorMessage(const std::string& msg, const std::string& tip = {}, bool consoleDisplay = true);
    // The error alone: logged, on the console when asked, and shown; false (no notice asked).
    bool ErrorMessageRaw(const std::string& msg, const std::string& tip = {}, bool consoleDisplay = true);

    // The two graphics notices that replace the error box for errors the graphics driver or
    // processor caused: the driver-update advice (the error names the driver's library) and the
    // "cannot create an image that large" notice (a pixel buffer could not be made). Each shows
    // its dialog and returns its answer; unset, the plain error box is shown instead.
    std::function<bool()> OnGraphicsDriverNotice;
    std::function<bool()> OnGPUImageNotice;

    int ErrorCount() const { return FErrorCount; }
    bool SendErrorReport() const { return FSendErrorReport; }
    // At quitting: mails the error report when the painter agreed to, with a progress box whose
    // Abort stops the send at once. The report is built before anything of quitting empties it.
    void DoOnQuit();

private:
    TModUserData& FUserData;
    TNetworkManager& FNetwork;
    std::function<void()> FQuitApp;
    int FErrorCount = 0;
    bool FSendErrorReport = false;
    bool FSupportPageVisited = false;
};

} // namespace quillora
