// From a game-controller button press to the task's effect: a software pad's button 3 is given
// "Brush Size+" and button 4 "Brush Size-" in the shortcut dialog; over 200 presses, alternating,
// the milliseconds from the pad's press to the brush size having changed. The controller is read
// every 8 ms, so the press waits up to one poll before the task runs; the task runs in that
// same poll ("seen" against the whole). Goal: p95 within 25 ms.

#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include <benchmark/benchmark.h>

#include "engine/session/PaintingSession.h"
#include "input/InputManager.h"
#include "input/devices/JoystickHandler.h"
#include "input/devices/VirtualPad.h"
#include "mainwindow/FormMain.h"
#include "params/SettingsModel.h"
#include "settings/ShortcutDialog.h"
#include "settings/ShortcutFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using namespace quillora;

constexpr int Presses = 200;

// Waits in the event loop as the program does between events: asleep until something arrives
// (a loop that spins would make this thread a busy one, which a loaded machine's scheduler
// treats worse than the program's own, mostly sleeping, thread).
template <class F> bool Await(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;  // never sleeps past a look at the condition and the time-out
    wake.start(10);
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BM_ControllerPressToEffect(benchmark::State& state)
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    TPaintingSessionOptions options;
    options.Width = 192;
    options.Height = 128;
    std::unique_ptr<TFormMain> window = MakeMainWindow(options, TWindowPanels{});
    TFormMain& form = *window;
    form.resize(1200, 800);
    form.show();
    if (!Await([&] { return form.Session() != nullptr; }, 60000)) {
        state.SkipWithError("no painting session");
        return;
    }
    // Start-up's first frames (shader builds) are not what a press meets later.
    Await([&] { return form.CadencerCount() > 20; }, 60000);
    auto* dialog = form.findChild<TDialogShortcut*>(QStringLiteral("DialogShortcut"));
    test::TVirtualPad pad;
    if (!dialog || !pad.Ready()) {
        state.SkipWithError(dialog ? pad.Error().c_str() : "no shortcut dialog");
        return;
    }
    dialog->JoyButton(3)->SetAssignmentNew(TShortcutAssigment::saBrushSizeInc);
    dialog->JoyButton(4)->SetAssignmentNew(TShortcutAssigment::saBrushSizeDec);
    dialog->SetJoystickEnabled(true);
    if (!Await([&] { return !form.InputManager().Joystick.FirstControllerName().empty(); }, 10000)) {
        state.SkipWithError("the pad is not read");
        return;
    }
    TSettingsModel& model = form.Session()->Settings();
    model.SetValue(TSettingId::sFrameSlider_Brush_Size, 3);  // within the slider's 0..7
    auto size = [&] { return model.IntValue(TSettingId::sFrameSlider_Brush_Size); };
    // The moments: the press seen by the controller reader, and the size changed (the effect,
    // as the model has it: the loop here may notice it only after a frame it let run).
    QElapsedTimer clock;
    clock.start();
    qint64 seenAtNs = -1, changedAtNs = -1;
    TJoystickListener seen;
    seen.OnButtonDown = [&](TJoyButtons) {
        if (seenAtNs < 0) seenAtNs = clock.nsecsElapsed();
    };
    const int listener = form.InputManager().Joystick.Subscribe(std::move(seen));
    const TSettingsModel::TObserverToken watch = model.Subscribe(
        [&](TSettingId id, double) {
            if (id == TSettingId::sFrameSlider_Brush_Size && changedAtNs < 0) changedAtNs = clock.nsecsElapsed();
        },
        true);

    std::vector<double> ms, seenMs;
    int missed = 0, firstMissed = -1;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < Presses; ++i) {
            const bool up = i % 2 == 0;
            const SDL_GameControllerButton button = up ? SDL_CONTROLLER_BUTTON_X : SDL_CONTROLLER_BUTTON_Y;
            const int before = size();
            seenAtNs = changedAtNs = -1;
            const qint64 pressedAtNs = clock.nsecsElapsed();
            pad.Button(button, true);
            if (!Await([&] { return size() != before; }, 2000) && missed++ == 0) firstMissed = i;
            ms.push_back(double((changedAtNs >= 0 ? changedAtNs : clock.nsecsElapsed()) - pressedAtNs) / 1e6);
            if (seenAtNs >= 0) seenMs.push_back(double(seenAtNs - pressedAtNs) / 1e6);
            pad.Button(button, false);
            Await([&] { return !dialog->JoyButton(up ? 3 : 4)->Pressed(); }, 2000);
            QTest::qWait(5);  // a painter's presses are apart
        }
    }
    form.InputManager().Joystick.Unsubscribe(listener);
    model.Unsubscribe(watch);
    std::sort(ms.begin(), ms.end());
    std::sort(seenMs.begin(), seenMs.end());
    if (!seenMs.empty()) {
        state.counters["seen_p50_ms"] = seenMs[seenMs.size() / 2];
        state.counters["seen_p95_ms"] = seenMs[seenMs.size() * 95 / 100];
    }
    state.counters["presses"] = double(ms.size());
    state.counters["missed"] = missed;
    state.counters["first_missed"] = firstMissed;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["max_ms"] = ms.back();
    dialog->SetJoystickEnabled(false);
}
BENCHMARK(BM_ControllerPressToEffect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
