#pragma once
// The whole program, started in the test's process through its assembly exactly as the main
// routine starts it: user folders under a fresh $XDG_DATA_HOME (one per test executable: the
// program's paths are fixed for a process), the pre-run check, the language question (answered
// like every dialog through TModalAnswerer), the splash, the module steps and the shown window.
// Tests then act as a painter does: keys on the canvas, menu items, dialogs answered.

#include "app/Assembly.h"
#include "foundation/LastUsed.h"

#include "UiTestSupport.h"
#include "mainwindow/CanvasStroke.h"
#include "engine/artwork/ArtworkInfo.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/PaperDryer.h"
#include "files/Snapshotter.h"
#include "foundation/Bitmap32.h"
#include "foundation/Console.h"
#include "foundation/ui/ModalAnswerer.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "platform/ui/SingleInstance.h"
#include "settings/DialogSystemSettings.h"
#include "settings/FormSettings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillora::test {

class TProgramFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A home of the process's own: the first start of the suite is the program's first run.
        static QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        // The single-instance socket of the process's own (the folder is private to the user).
        static QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qunsetenv("QUILLORA_MODAL_ANSWERS");
        TModalAnswerer::ResetEnvironmentAnswers();
        StartSystemBus();
    }
    // A bus of the process's own stands for the system bus (where the machine announces that it
    // goes to sleep): started once, before the program first looks for the system bus, and ended
    // with the process. Empty when no bus could be started.
    static QString& SystemBusAddress()
    {
        static QString address;
        return address;
    }
    static void StartSystemBus()
    {
        static bool started = false;
        if (started) return;
        started = true;
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                     QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(20000) || daemon.exitCode() != 0) return;
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() < 2) return;
        static pid_t pid = 0;
        pid = pid_t(lines[1].trimmed().toInt());
        if (pid <= 0) return;
        std::atexit([] { ::kill(pid, SIGTERM); });
        SystemBusAddress() = lines[0].trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", SystemBusAddress().toUtf8());
    }
    static std::string Home() { return qgetenv("XDG_DATA_HOME").toStdString(); }

    void SetUp() override
    {
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) { return Answer(q); });
    }
    void TearDown() override
    {
        if (Program && Program->MainWindow().Session()) Program->MainWindow().Commands().WaitForSave();
        Program.reset();
        TModalAnswerer::SetHandler({});
    }

    // Starts the program with its command line (without the program's name); the test fails
    // unless start-up reaches its end (the start-up timer's work done).
    // With guard, the program is the first start of this user and receives what later starts
    // hand over, as the main routine arranges it.
    void StartProgram(std::vector<std::string> arguments = {}, bool guard = false)
    {
        ASSERT_NO_FATAL_FAILURE(LaunchProgram(std::move(arguments), guard));
        TFormMain& w = Window();
        ASSERT_TRUE(WaitUntil([&] { return w.Session() != nullptr; }, 60000)) << "no painting";
        // (A bound against a hang: start-up work such as "-bench" takes a while on a busy machine.)
        ASSERT_TRUE(WaitUntil([&] { return w.Life().AppStarted(); }, 300000)) << "start-up did not finish";
        // The painter gives the window room (an earlier start of this process may have left it
        // narrow beside its panels) and brings it to the front.
        w.resize(1600, 1000);
        ASSERT_TRUE(WaitUntil([&] { return w.Canvas()->width() >= 800; }, 10000))
            << "canvas " << w.Canvas()->width() << " x " << w.Canvas()->height();
        w.activateWindow();
        (void)QTest::qWaitForWindowActive(&w, 5000);
        w.Canvas()->setFocus();
        LayOut();  // the new size reaches the panels and the canvas
    }
    // Only the start as the main routine makes it: the window has just been shown, and the
    // event loop has not yet run the rest of start-up (the splash's fading, the start-up timer).
    void LaunchProgram(std::vector<std::string> arguments = {}, bool guard = false)
    {
        std::unique_ptr<TSingleInstanceGuard> instance;
        if (guard) {
            ASSERT_EQ(TSingleInstanceGuard::Start(arguments, instance), TSingleInstanceGuard::TRole::First);
            ASSERT_NE(instance, nullptr);
        }
        // Every later start reads the settings files as a new process does: this process keeps
        // its stores between starts (the first start makes them, where the program's folders
        // are), and what a run left unsaved there must not reach the next.
        static bool storesMade = false;
        if (storesMade) {
            MainConfigStore().Reload();
            CasualConfigStore().Reload();
        }
        storesMade = true;
        Program = std::make_unique<TAssembly>(std::move(arguments));
        ASSERT_TRUE(Program->Start(std::move(instance))) << "start-up ended with " << Program->ExitStatus();
    }

    TFormMain& Window() { return Program->MainWindow(); }
    // Frames of the window, or its rest (mainwindow/CanvasStroke.h).
    bool RunFrames(int count) { return test::RunFrames(Window(), count, true); }
    // Whether the dryer started by "Dry all" (Ctrl+D) has finished and the paper holds no water: only
    // then does the picture hold still (wet paint's feathers follow its running water).
    bool DriedUp()
    {
        TFormMain& w = Window();
        return WaitUntil([&] {
            w.ResetIdle();
            w.Canvas()->makeCurrent();
            return !w.Session()->Dryer().DryingInProgress() && w.Session()->TotalWater() <= TPaintingSession::DryWaterLimit;
        }, 60000);
    }
    // The painting as the export renders it.
    TBitmap32 Picture()
    {
        Window().Canvas()->makeCurrent();
        TPaintingSession& s = *Window().Session();
        return Window().Aids().Snapshotter().CreateSnapShotBitmap(s.Sim().GridDim(TSimGrid::sgPaint),
                                                           MakeOutputRenderMode(TAlphaMode::amNoAlpha, false),
                                                           TSnapPartMode::smWhole);
    }
    // Whether the program's console shows a line containing text.
    bool ConsoleShows(const std::string& text) const
    {
        for (const TConsoleLine& line : Program->Console().Lines())
            if (line.Text.find(text) != std::string::npos) return true;
        return false;
    }
    TMainCommands& Commands() { return Window().Commands(); }

    // The main menu's item of that action, as the menu button shows it.
    QAction* MenuItem(const QString& menu, const QString& actionName)
    {
        auto* button = Window().findChild<QToolButton*>(QStringLiteral("MenuButton"));
        if (!button || !button->menu()) return nullptr;
        auto* sub = button->menu()->findChild<QMenu*>(QStringLiteral("Menu_") + menu);
        if (!sub) return nullptr;
        for (QAction* a : sub->actions())
            if (a->objectName() == actionName) return a;
        return nullptr;
    }
    // Picks the menu item as a painter does (the menu triggers it); false when there is none.
    bool ChooseMenuItem(const QString& menu, const QString& actionName)
    {
        QAction* a = MenuItem(menu, actionName);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }
    // Quits from the File menu as the painter does, without saving, and ends the run; the
    // process-wide last-used record goes too, as a new process starts without it.
    void QuitFromTheFileMenu()
    {
        Reply = [](const TModalQuestion& q) {
            if (q.Buttons.contains("Quit")) return QString("Quit");
            return q.Buttons.contains("Discard") ? QString("Discard") : QString();
        };
        ASSERT_TRUE(ChooseMenuItem("File", "Action_Exit"));
        ASSERT_TRUE(WaitUntil([&] { return Program->EndRequested(); }, 10000)) << "quitting did not end the run";
        EXPECT_EQ(Program->Finish(0), 0);
        Reply = nullptr;
        Program.reset();
        LastUsed() = {};
    }
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Window().Canvas()->setFocus();
        QTest::keyClick(Window().Canvas(), key, modifiers);
    }

    // The settings window (F2), made by the program.
    TFormSettings* SettingsWindow() { return dynamic_cast<TFormSettings*>(Commands().Hooks.Settings); }

    // Opens the system settings dialog as the painter does (F2, then "More options") and runs
    // inside while it is shown; then "OK" closes it.
    void WithSystemSettingsDialog(const std::function<void(TDialogSystemSettings&)>& inside)
    {
        bool shown = false;
        Reply = [&](const TModalQuestion& q) -> QString {
            if (q.Caption != "System Settings") return q.Buttons.contains("OK") ? QString("OK") : QString();
            if (!shown) {
                shown = true;
                auto* d = dynamic_cast<TDialogSystemSettings*>(QApplication::activeModalWidget());
                EXPECT_NE(d, nullptr);
                if (d) inside(*d);
            }
            return QStringLiteral("OK");
        };
        TFormSettings* settings = SettingsWindow();
        ASSERT_NE(settings, nullptr);
        if (!settings->isVisible()) PressKey(Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000)) << "F2 did not show the settings window";
        auto* more = settings->findChild<QToolButton*>("Button_More_Options");
        ASSERT_NE(more, nullptr);
        more->click();
        Reply = nullptr;
        EXPECT_TRUE(shown) << "\"More options\" showed no dialog";
    }

    // A stroke of the mouse across the paper, through the window's frame loop.
    void MouseStroke(glm::vec2 from = {-2.0f, -0.5f}, glm::vec2 to = {2.0f, 0.5f})
    {
        ASSERT_NO_FATAL_FAILURE(MouseStrokeOnCanvas(Window(), from, to, 10000));
        ASSERT_TRUE(RunFrames(2));  // the lifted brush's frame has run
    }

    // Every question asked is kept. Reply answers first (a null answer: no opinion); otherwise a
    // file chooser (no buttons) is cancelled, New's size dialog keeps the sheet's size ("OK"), and
    // a dialog takes "Cancel" when it offers it, else its default button, else its first (the
    // language question's "OK").
    QString Answer(const TModalQuestion& q)
    {
        Asked.push_back(q);
        if (Reply)
            if (QString a = Reply(q); !a.isNull()) return a;
        if (q.Buttons.isEmpty()) return {};
        if (q.Caption == QStringLiteral("Set Paper Size")) return QStringLiteral("OK");
        if (q.Buttons.contains(QStringLiteral("Cancel"))) return QStringLiteral("Cancel");
        return q.Default.isEmpty() ? q.Buttons.front() : q.Default;
    }
    bool WasAsked(const QString& captionOrText) const
    {
        for (const TModalQuestion& q : Asked)
            if (q.Caption.contains(captionOrText) || q.Text.contains(captionOrText)) return true;
        return false;
    }

    std::unique_ptr<TAssembly> Program;
    std::vector<TModalQuestion> Asked;
    std::function<QString(const TModalQuestion&)> Reply;
};

// The columns along a stroke's way with no paint across the band it runs in: the paper from
// scene x0 to x1 (less `margin` at each end), in the rows within `reach` of scene depth z. A
// stroke whose brush jumped leaves bare columns between its dabs; one that ends short, a run of
// them at its end.
struct TBareColumns {
    int Bare = 0, Columns = 0;
    int FirstX = -1;
    int FirstPainted = -1, LastPainted = -1;  // the painted columns at either end
};
inline TBareColumns BareColumnsAlong(const TBitmap32& b, glm::vec2 paper, float x0, float x1, float z, float reach, float margin)
{
    const int w = b.Width(), h = b.Height();
    auto column = [&](float x) { return int(std::lround((x / paper.x + 0.5f) * float(w))); };
    auto row = [&](float zz) { return int(std::lround((zz / paper.y + 0.5f) * float(h))); };
    const int ya = std::clamp(std::min(row(z - reach), row(z + reach)), 0, h - 1);
    const int yb = std::clamp(std::max(row(z - reach), row(z + reach)), 0, h - 1);
    TBareColumns c;
    for (int x = std::max(0, column(x0 + margin)); x <= std::min(w - 1, column(x1 - margin)); ++x) {
        ++c.Columns;
        bool painted = false;
        for (int y = ya; y <= yb && !painted; ++y) {
            const TColor32 p = b.Pixels()[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            painted = (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3 < 225;
        }
        if (!painted && c.Bare++ == 0) c.FirstX = x;
        if (painted && c.FirstPainted < 0) c.FirstPainted = x;
        if (painted) c.LastPainted = x;
    }
    return c;
}

} // namespace quillora::test
