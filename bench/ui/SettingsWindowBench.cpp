// The settings window's costs in the real main window: its start (the pages and their bindings
// made, both settings files restored into the painting's model and handed on to the engine, the
// level rule applied), and a change of interface language with the window shown and the brush
// and colour panels in its tabs. Goals: a start within 150 ms, a language change within 300 ms.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "BenchWindow.h"
#include "engine/session/PaintingSession.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "params/SettingsStore.h"
#include "settings/FormSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

namespace quillora {
namespace {

using bench::ProcessEventsFor;

// What a second settings window asks of the main window: its actions, nothing else.
class TBenchSettingsHost final : public TSettingsWindowHost {
public:
    explicit TBenchSettingsHost(TFormMain& form) : FForm(form) {}
    void SetUserLevel(int) override {}
    QAction* Action(const QString& name) const override { return FForm.Commands().Action(name); }
    void ShowSmartDeviceTiltDialog() override {}
    float PixelScale() const override { return 1.0f; }
    float MinPixelScale() const override { return 0.1f; }
    float MaxPixelScale() const override { return 10.0f; }
    void SetPixelScale(float) override {}
    void RunDeveloperOperation(const TDeveloperCall&) override {}
    void ClearUndoBuffer() override {}
    bool ActionBuilt(const QString&) const override { return true; }
    TFormDockable* PanelWindow(TMainTabs) const override { return nullptr; }
    bool ViewToolDown(TViewTool) const override { return false; }
    void SetViewToolDown(TViewTool, bool) override {}
    bool HasToolWindow(std::string_view) const override { return false; }
    bool ToolWindowShown(std::string_view) const override { return false; }
    void ShowToolWindow(std::string_view, bool) override {}

private:
    TFormMain& FForm;
};

std::unique_ptr<TFormMain> OpenWindowWithPanels(std::string& error)
{
    TPaintingSessionOptions options;
    options.Width = 768;
    options.Height = 512;
    auto form = MakeMainWindow(options, TWindowPanels{});
    form->OnTerminate = [] {};
    form->resize(1280, 800);
    form->show();
    for (int i = 0; i < 3000 && !form->Session(); ++i) ProcessEventsFor(20);
    if (form->Session()) return form;
    error = "no painting within 60 s";
    return nullptr;
}

TFormSettings* SettingsOf(TFormMain& form) { return dynamic_cast<TFormSettings*>(form.Commands().Hooks.Settings); }

// A language change back and forth, each timed: every widget of the window re-translated, the
// brush and colour panels in its tabs.
void BM_SettingsLanguageSwitch(benchmark::State& state)
{
    std::string error;
    const auto form = OpenWindowWithPanels(error);
    TFormSettings* settings = form ? SettingsOf(*form) : nullptr;
    if (!settings) {
        state.SkipWithError(form ? "no settings window" : error.c_str());
        return;
    }
    settings->SetSeparateTabs(mtBrush, false);
    settings->SetSeparateTabs(mtColors, false);
    settings->HotkeyToggleForm(mtBrush);
    ProcessEventsFor(300);
    const int before = settings->Retranslations();
    int language = 8;
    for (auto _ : state) {
        SetUILanguage(language);
        language = language == 0 ? 8 : 0;
    }
    SetUILanguage(0);
    if (settings->Retranslations() == before) state.SkipWithError("the window was not re-translated");
    state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_SettingsLanguageSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

// A settings window made and started over the painting's model: its pages and bindings, both
// settings files (saved from changed values) restored and handed on, the level applied.
void BM_SettingsWindowStart(benchmark::State& state)
{
    std::string error;
    const auto form = OpenWindowWithPanels(error);
    if (!form) {
        state.SkipWithError(error.c_str());
        return;
    }
    TSettingsModel& model = form->Session()->Settings();
    model.SetValue(TSettingId::sFrameSlider_wetDarkening, 0.3);
    model.SetItemIndex(TSettingId::sComboBox_Blur_Mode, 2);
    TMemIniFile main, casual;
    SaveSettingsFile(model, main, TSettingsFile::sfMain);
    SaveSettingsFile(model, casual, TSettingsFile::sfCasual);
    TBenchSettingsHost host(*form);
    // range(0): 0 the whole start; 1 the window alone; 2 the restores and hand-on alone.
    const int part = int(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<TFormSettings> window;
        if (part != 2) window = std::make_unique<TFormSettings>(model, host, form.get());
        if (part != 1) {
            RestoreSettingsFile(model, main, TSettingsFile::sfMain);
            RestoreSettingsFile(model, casual, TSettingsFile::sfCasual);
            ReplayRestoredSettings(model);
        }
        if (window) {
            window->SetUserLevel(1);
            window->SetUserLevel(0);
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 150;
}
BENCHMARK(BM_SettingsWindowStart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace quillora
