#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/PanelHosts.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "gl/SceneShapes.h"
#include "input/AdjustmentCurve.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/TaskDialog.h"
#include "panels/colors/HUDColorPicker.h"
#include "view/CanvasScene.h"

#include <QTimer>

#include <span>
#include <string>

namespace quillora {

namespace {

// The main window as the colour panel's host.
class TMainColorHost final : public TColorPanelHost {
public:
    explicit TMainColorHost(TFormMain& main) : FMain(main) {}
    float CursorPressure() const override { return FPressure; }
    void SetCursorPressure(float p) override { FPressure = p; }
    void SetCursorLeftButton(bool down) override { FMain.SceneCursorRef().LeftMouseButtonDown = down; }
    void ResetIdle() override { FMain.ResetIdle(); }
    void OnIntendToPaint() override
    {
        // Back to the canvas: the keys and the brush are the painter's again.
        FMain.Canvas()->setFocus();
        FMain.ResetIdle();
    }
    // A picked colour is for painting: the eraser and the pigment adjuster let go.
    void ResetFromEraser() override
    {
        if (TFrBrush* brush = FMain.Tools().BrushPanel()) brush->ResetFromEraser();
    }
    void ResetFromPigmentAdjuster() override
    {
        if (TFrBrush* brush = FMain.Tools().BrushPanel(); brush && brush->PigmentAdjusterOn()) brush->DisablePigmentAdjuster();
    }
    // The canvas' keys are read only while it has the focus: a field of the panel keeps them.
    void HotkeysSuspend() override {}
    void HotkeysResume() override {}
    bool HUDPickerShowing() const override { return FormHUDColorPicker() && FormHUDColorPicker()->isVisible(); }
    TArtworkAlphaMode ArtworkAlphaMode() const override
    {
        return FMain.Session() ? TArtworkAlphaMode(FMain.Session()->Paper().ArtworkInfo.ArtworkAlphaMode)
                               : TArtworkAlphaMode::laPreMultipliedRGBA;
    }
    void RefreshViewCaches() override { FMain.UpdateAllCache(); }
    bool ApplyArtworkAlphaMode(TArtworkAlphaMode mode) override { return FMain.ApplyArtworkAlphaMode(mode); }
    TEyeDropper* EyeDropper() override { return FMain.Session() ? &FMain.Session()->Support().EyeDropper : nullptr; }
    TVeryEasyWetness* VeryEasyWetness() override { return FMain.Session() ? &FMain.Session()->Head().VeryEasyWetness : nullptr; }
    void ReportProblem(const QString& text) override
    {
        if (TConsole* c = Console()) c->Display(text.toStdString(), 1);
        // Shown once the current event is done: presets are read while the canvas starts.
        QTimer::singleShot(0, &FMain, [text] { ShowErrorDialog(QString::fromStdString(Translate("Presets")), text, false); });
    }
    // ---- playback and recording
    bool IsRecording() const override { return FMain.Recorder().IsRecording(); }
    void RecordCommand(char command, std::span<const float> params) override { FMain.Recorder().RecordCommand(command, params); }
private:
    TFormMain& FMain;
    float FPressure = 0;  // of the press on a colour source
};

// The main window as the brush panel's host.
class TMainBrushHost final : public TBrushPanelHost {
public:
    explicit TMainBrushHost(TFormMain& main) : FMain(main) {}
    bool MainWindowInitialized() const override { return FMain.Session() != nullptr; }
    void BrushParamChanged() override { FMain.ResetIdle(); }
    void Interacted() override { FMain.ResetIdle(); }
    void ShowToolSwitchHint(const QString& text) override
    {
        if (FMain.HUD().HasScene()) FMain.HUD().Scene().BrushHint.ShowToolSwitchHint(text.toStdString());
        FMain.ResetIdle();
    }
    void ShowSizeChangeHint(int size) override
    {
        if (FMain.HUD().HasScene()) FMain.HUD().Scene().BrushHint.ShowSizeChangeHint(std::to_string(size));
        FMain.ResetIdle();
    }
    void RewetStrokes() override { FMain.Commands().RewetStrokes(); }
    void SetStylusShift(float shift) override { FMain.InputManager().Stylus.StylusShift = shift; }
    void SetMinPressureThres(float threshold) override { FMain.InputManager().Stylus.MinPressureThres = threshold; }
    void SetPressureAdjustmentSimple(float adjustment) override { AdjustmentCurve().SetPressureAdjustmentSimple(adjustment); }
    void ShowPressureCurve() override { FMain.Tools().ShowPressureCurveDialog(); }
    void NotifyAutoSettleChanged(bool on) override
    {
        TPaintingSession* s = FMain.Session();
        if (!s) return;
        // Settling part of the paint needs an artwork with alpha: asked once; No keeps it off.
        if (on && s->Sim().Env.ArtworkAlphaMode == 0) {
            const TTaskDialogResult r = ShowTaskDialog(
                &FMain, QStringLiteral("Quillora"), QString::fromStdString(Translate("Auto settle needs the RGBA mode.")),
                QString::fromStdString(Translate("Switch the artwork to RGBA mode?")), {QStringLiteral("Yes"), QStringLiteral("No")}, 1);
            if (r.Button == 0) s->Settings().SetChecked(TSettingId::sSwitch_RGBAMode, true);
            if (s->Sim().Env.ArtworkAlphaMode == 0) {
                s->Settings().SetChecked(TSettingId::sSwitch_AutoSettle, false);
                return;
            }
        }
        s->Support().AutoSettler().SetAutoSettleEnabled(on);
        FMain.ResetIdle();
    }
    void ToggleHUDSettlePaintUI(bool on) override { FMain.Tools().ShowSettleTimer(on); }
    void SetBrushRingColor(const QColor& color) override
    {
        TCanvasScene* scene = FMain.CanvasScene();
        if (!scene) return;
        for (const char* name : {"HandleColorTagSmall", "HandleColorTagMedium", "HandleColorTagLarge"})
            if (auto* ring = dynamic_cast<TGLShapeNode*>(&scene->Node(name)))
                ring->Color = {float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f};
        FMain.ResetIdle();
    }
    void UpdateDepositColor() override
    {
        TBrushLoading& loading = *FMain.Session()->Head().BrushLoading;
        if (loading.Working().StopCount() > 0) loading.UpdateDepositColor(loading.Working().GetColor(0), false);
    }
    double MasterWetness() const override { return FMain.Session()->Head().BrushLoading->MasterWetness().Value; }
    TStrokeRecorder* Recorder() override { return &FMain.Recorder(); }

private:
    static void Log(const std::string& text)
    {
        if (auto* c = Console()) c->Display(text);
    }
    TFormMain& FMain;
};

} // namespace

std::unique_ptr<TColorPanelHost> MakeMainColorHost(TFormMain& window) { return std::make_unique<TMainColorHost>(window); }
std::unique_ptr<TBrushPanelHost> MakeMainBrushHost(TFormMain& window) { return std::make_unique<TMainBrushHost>(window); }

} // namespace quillora
