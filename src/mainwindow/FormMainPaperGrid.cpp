// The paper grid over the painting, drawn before the brush, on while its setting is.
#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"

namespace quillora {

void TFormMain::CreatePaperGrid()
{
    if (!FSession) return;
    TSettingsModel& m = FSession->Settings();
    FPaperGrid.Shown = m.Checked(TSettingId::sSpdBtn_Show_Paper_Grid);
    FSettingsObservers.push_back(m.Subscribe([this, &m](TSettingId id, double) {
        if (id != TSettingId::sSpdBtn_Show_Paper_Grid || FPaperGrid.Shown == m.Checked(id)) return;
        FPaperGrid.Shown = m.Checked(id);
        ResetIdle();  // the next frame shows it
        FCanvas->update();
    }));
    RenderHooks.insert(RenderHooks.begin(), [this] { FPaperGrid.Render(FCamera); });
    OnFormDestroy.push_back([this] {
        FCanvas->makeCurrent();
        FPaperGrid.FreeGL();
        FCanvas->doneCurrent();
    });
}

} // namespace quillora
