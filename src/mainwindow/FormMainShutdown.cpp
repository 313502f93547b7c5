// Quitting goes through AppExit whoever asks (the close box, the Exit command, the test-save
// switch): it refuses while a file is being written, asks to save or to confirm, then shuts down
// once. EmergencyExit ends the program without questions.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <iostream>

namespace quillora {

namespace {

void Say(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
    else std::cerr << line << std::endl;
}

QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }

} // namespace

bool TFormMain::AppExit(bool noNeedPromptSave, bool noNeedConfirm)
{
    if (FShutDownCount > 0) return true;
    SetPauseForDialogInteraction(true);
    if (Packing() || (FileSavingInProgress && FileSavingInProgress())) {
        const std::string title = Translate("File saving is in progress."), text = Translate("Please wait for it to finish.");
        if (OnNotify) OnNotify(title, text);
        else Say(title + " " + text);
        SetPauseForDialogInteraction(false);
        return false;
    }
    bool quit;
    if (noNeedPromptSave) quit = true;
    else if (FNeedPromptSave) quit = PromptSaveArtwork(TPromptType::ptQuit, {});
    else quit = noNeedConfirm || PromptQuit();
    if (!quit) {
        SetPauseForDialogInteraction(false);
        return false;
    }
    DoShutDown();
    EmergencyExit();
    return true;
}

bool TFormMain::PromptSaveArtwork(TPromptType promptType, const std::string& fileName)
{
    if (!FNeedPromptSave) return true;
    QString msg;
    switch (promptType) {
    case TPromptType::ptQuit: msg = Tr("%s is going to terminate.").replace("%s", "Quillora"); break;
    case TPromptType::ptLoadNew: {
        const int width = int(std::lround(300 * FDPIScale));
        const QString name = fontMetrics().elidedText(QString::fromStdString(fileName), Qt::ElideMiddle, width);
        msg = Tr("About to load file [%s].").replace("%s", name);
        break;
    }
    case TPromptType::ptPaperChange: msg = Tr("Changes not yet saved."); break;
    }
    msg += "\r\n" + Tr("Save artwork before proceeding?");
    const int answer = ShowSaveDiscardCancelDialog(GetConfirmCaption(), msg, false);
    if (answer == mrNo) {  // Discard
        SetNeedPromptSave(false);
        return true;
    }
    if (answer == mrYes) Say("Saving artwork is not available yet: the artwork stays open.");
    return false;  // Cancel, or a save that could not be done
}

bool TFormMain::PromptQuit()
{
    return ShowQuitCancelDialog(GetConfirmCaption(), Tr("Are you sure to quit?"), false) != mrCancel;
}

void TFormMain::EmergencyExit()
{
    try {
        if (OnEmergencyExit) OnEmergencyExit();
    } catch (const std::exception& e) {
        Say(std::string("Quitting: ") + e.what());
    }
    if (OnTerminate) OnTerminate();
}

void TFormMain::FormClose(QCloseEvent* e)
{
    if (FShutDownCount > 0 || AppExit(false, false)) e->accept();
    else e->ignore();
}

void TFormMain::FormDestroy()
{
    // What other parts made for the window goes with it, in the order they were registered.
    for (const auto& hook : OnFormDestroy) hook();
    OnFormDestroy.clear();
    if (FTouchCursor) {  // its GL objects go with the canvas's context current
        FCanvas->makeCurrent();
        FTouchCursor.reset();
        FCanvas->doneCurrent();
    }
}

} // namespace quillora
