// The settings window's costs in the real main window: its start (the pages and their bindings
// made, both settings files restored into the painting's model and handed on to the engine, the
// level rule applied), and a change of interface language with the window shown and the brush
// and colour panels in its tabs; and the window's 100 ms step while a stroke is painted. Goals: a
// start within 150 ms, a language change within 300 ms, the 100 ms step within 2 ms.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "BenchWindow.h"
#include "engine/session/PaintingSession.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "params/SettingsStore.h"
#include "panels/RollUpPanel.h"
#include "settings/FormSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillora {
namespace {

using bench::ProcessEventsFor;

// What a second settings window asks of the main window: its actions, nothing else.
class TBenchSettingsHost final : public TSettingsWindowHost {
public:
    explicit TBenchSettingsHost(TFormMain& form) : FForm(form) {}
    void SetUserLevel(int) override {}
    void SetDotCursorSize(float) override {}
    void SetGLSceneBackgroundColor(TColor) override {}
    QAction* Action(const QString& name) const override { return FForm.Commands().Action(name); }
    void ShowSmartDeviceTiltDialog() override {}
    float PixelScale() const override { return 1.0f; }
    float MinPixelScale() const override { return 0.1f; }
    float MaxPixelScale() const override { return 10.0f; }
    void SetPixelScale(float) override {}
    void RunDeveloperOperation(const TDeveloperCall&) override {}
    void ClearUndoBuffer() override {}
    void Step100ms() override {}
    bool ActionBuilt(const QString&) const override { return true; }
    TFormDockable* PanelWindow(TMainTabs) const override { return nullptr; }
    bool ViewToolDown(TViewTool) const override { return false; }
    void SetViewToolDown(TViewTool, bool) override {}
    bool HasToolWindow(std::string_view) const override { return false; }
    bool ToolWindowShown(std::string_view) const override { return false; }
    void ShowToolWindow(std::string_view, bool) override {}
    bool WMPointerMode() const override { return false; }
    void SetWMPointerMode(bool) override {}

private:
    TFormMain& FForm;
};

std::unique_ptr<TFormMain> OpenWindowWithPanels(std::string& error)
{
    TPaintingSessionOptions options;
    options.Width = 768;
    options.Height = 512;
    auto form = MakeMainWindow(options, TWindowPanels{});
    form->Life().OnTerminate = [] {};
    form->resize(1280, 800);
    form->show();
    for (int i = 0; i < 3000 && !form->Session(); ++i) ProcessEventsFor(20);
    if (form->Session()) return form;
    error = "no painting within 60 s";
    return nullptr;
}

TFormSettings* SettingsOf(TFormMain& form) { return dynamic_cast<TFormSettings*>(form.Commands().Hooks.Settings); }

// A catalogue for language index 8, in a folder of its own, in which every text the main window
// and its windows mark for translation reads differently ("[text]"): each switch to it and back
// then re-writes them all. Written as a gettext .mo file (little-endian, no hash table).
std::string WriteChangingCatalogue(QWidget& root, const QString& folder)
{
    std::set<std::string> ids{""};
    for (QWidget* w : root.findChildren<QWidget*>()) {
        for (const char* property : {"quilloraMsgId", "quilloraHintMsgId"})
            if (const QString id = w->property(property).toString(); !id.isEmpty()) ids.insert(id.toStdString());
        for (const QString& item : w->property("quilloraItemMsgIds").toStringList())
            if (!item.isEmpty()) ids.insert(item.toStdString());
    }
    const std::string code(UILanguages[8].CatalogueCode);
    const QString dir = folder + "/" + QString::fromStdString(code) + "/LC_MESSAGES";
    if (!QDir().mkpath(dir)) return {};
    // The table of originals, the table of translations, then the strings (each ends in a NUL).
    const std::uint32_t n = std::uint32_t(ids.size());
    std::vector<std::uint32_t> head{0x950412de, 0, n, 28, 28 + 8 * n, 0, 28 + 16 * n};
    std::vector<std::uint32_t> originals, translations;
    std::string strings;
    std::uint32_t at = 28 + 16 * n;
    const auto add = [&](std::vector<std::uint32_t>& table, const std::string& text) {
        table.push_back(std::uint32_t(text.size()));
        table.push_back(at);
        strings += text;
        strings += '\0';
        at += std::uint32_t(text.size() + 1);
    };
    for (const std::string& id : ids) add(originals, id);  // std::set keeps them in byte order
    for (const std::string& id : ids)
        add(translations, id.empty() ? std::string("Content-Type: text/plain; charset=UTF-8\n") : "[" + id + "]");
    QFile file(dir + "/quillora.mo");
    if (!file.open(QIODevice::WriteOnly)) return {};
    for (const auto* table : {&head, &originals, &translations})
        file.write(reinterpret_cast<const char*>(table->data()), qint64(table->size() * sizeof(std::uint32_t)));
    file.write(strings.data(), qint64(strings.size()));
    return file.error() == QFileDevice::NoError ? std::to_string(ids.size() - 1) + " texts" : std::string{};
}

// A language change back and forth, each timed with the re-layout it asks for: every marked text
// of the window and of the brush and colour panels in its tabs changes.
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
    QTemporaryDir folder;
    const std::string written = folder.isValid() ? WriteChangingCatalogue(*form, folder.path()) : std::string{};
    if (written.empty()) {
        state.SkipWithError("the test catalogue could not be written");
        return;
    }
    const std::string usualFolder = TranslationFolder();
    SetTranslationFolder(folder.path().toStdString());
    const int before = settings->Retranslations();
    int language = 8;
    for (auto _ : state) {
        SetUILanguage(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        language = language == 0 ? 8 : 0;
    }
    SetUILanguage(8);
    TRollUpPanel* system = settings->Section("scExPanel_System");
    const QString caption = system ? system->CaptionButton()->text() : QString();
    SetUILanguage(0);
    SetTranslationFolder(usualFolder);
    if (settings->Retranslations() == before) state.SkipWithError("the window was not re-translated");
    else if (!caption.startsWith('[')) state.SkipWithError(("the catalogue changed nothing: " + caption.toStdString()).c_str());
    state.SetLabel(written);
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

// The window's 100 ms step (the brush panel's energy display, with the panel in its tab) while
// the mouse paints circles on the canvas: each iteration lets the painting run for 100 ms, then
// times one step.
void BM_SettingsTimer100WhilePainting(benchmark::State& state)
{
    std::string error;
    const auto form = OpenWindowWithPanels(error);
    TFormSettings* settings = form ? SettingsOf(*form) : nullptr;
    if (!settings) {
        state.SkipWithError(form ? "no settings window" : error.c_str());
        return;
    }
    settings->SetSeparateTabs(mtBrush, false);
    settings->HotkeyToggleForm(mtBrush);
    form->activateWindow();
    const auto activeBy = bench::TClock::now() + std::chrono::seconds(5);
    while (QGuiApplication::applicationState() != Qt::ApplicationActive && bench::TClock::now() < activeBy) ProcessEventsFor(20);
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        state.SkipWithError("the program's windows never came to the foreground: the step would do nothing");
        return;
    }
    // The window's own timer is held: each step is the one timed here.
    if (auto* timer = settings->findChild<QTimer*>("Timer100")) timer->stop();
    form->Session()->Moisten(2);
    const glm::vec2 paper = form->Camera().PaperSize();
    TSCursor& cursor = form->SceneCursorRef();
    int frame = 0;
    form->FrameSteps.insert(form->FrameSteps.begin(), [&] {
        const float r = paper.y * 0.25f, a = float(frame++) / 120.0f * 6.2831853f;
        cursor.Update(form->GetCursorPosFromScenePos({r * std::cos(a), r * std::sin(a)}));
        cursor.Pressed = true;
    });
    form->ResetIdle();
    ProcessEventsFor(500);  // the stroke under way
    std::vector<double> times;
    for (auto _ : state) {
        ProcessEventsFor(100);
        const auto start = bench::TClock::now();
        settings->DoOnTimer100();
        const double seconds = bench::Seconds(start, bench::TClock::now());
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times.empty() ? 0.0 : times[std::size_t(q * double(times.size() - 1))]; };
    state.counters["median_ms"] = at(0.5) * 1000;
    state.counters["p95_ms"] = at(0.95) * 1000;
    cursor.Pressed = false;
    ProcessEventsFor(300);
    form->FrameSteps.erase(form->FrameSteps.begin());
    state.counters["worst_ms"] = at(1.0) * 1000;
    state.counters["frames"] = frame;
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_SettingsTimer100WhilePainting)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();

} // namespace
} // namespace quillora
