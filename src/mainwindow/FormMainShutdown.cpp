// Quitting goes through AppExit whoever asks (the close box, the Exit command, the test-save
// switch): it refuses while a file is being written, asks to save or to confirm, then shuts down
// once. EmergencyExit ends the program without questions.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <iostream>

namespace quillora {

namespace {

} // namespace

bool TFormMain::AppExit(bool noNeedPromptSave, bool noNeedConfirm)
{
    if (FShutDownCount > 0) return true;
    SetPauseForDialogInteraction(true);
    if (Packing() || (FileSavingInProgress && FileSavingInProgress())) {
        const std::string title = Translate("File saving is in progress."), text = Translate("Please wait for it to finish.");
        if (OnNotify) OnNotify(title, text);
        else ConsoleSayOrStderr(title + " " + text);
        SetPauseForDialogInteraction(false);
        return false;
    }
    bool quit;
    if (noNeedPromptSave) quit = true;
    else if (NeedPromptSave()) quit = PromptSaveArtwork(TPromptType::ptQuit, {});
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
    // The commands ask, save and wait for the packer: the save counts only once it is written.
    return !FCommands || FCommands->PromptSaveArtwork(promptType, fileName);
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
        ConsoleSayOrStderr(std::string("Quitting: ") + e.what());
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
