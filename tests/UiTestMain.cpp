// The main of every test executable that shows windows. A watchdog closes a modal dialog that is
// left open longer than $QUILLORA_MODAL_WATCHDOG_SEC (30 s by default) and fails the running test
// naming the dialog, so a forgotten answer costs seconds, never a hanging test run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSurfaceFormat>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "UiTestSupport.h"

namespace quillora::test {

std::string ScreenshotPath(const std::string& name)
{
    QString dir = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR", QStringLiteral(QUILLORA_SCREENSHOT_DIR));
    QDir().mkpath(dir);
    return (dir + "/" + QString::fromStdString(name)).toStdString();
}

std::string GrabToPng(QWidget& widget, const std::string& name)
{
    const std::string path = ScreenshotPath(name) + ".png";
    widget.grab().save(QString::fromStdString(path));
    return path;
}

TChildRun RunChildTest(const QString& suite, const QString& test, const QStringList& env)
{
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + suite + ".DISABLED_" + test});
    if (!child.waitForFinished(60000)) child.kill();
    TChildRun run;
    run.ElapsedMs = int(t.elapsed());
    run.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.Output = QString::fromLocal8Bit(child.readAll());
    return run;
}

} // namespace quillora::test

namespace {

class TModalWatchdog : public QObject {
public:
    explicit TModalWatchdog(int limitSec) : FLimitMs(limitSec * 1000)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Check(); });
        timer->start(200);
    }

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != FModal) {
            FModal = modal;
            FOpen.start();
            return;
        }
        if (!modal || FOpen.elapsed() < FLimitMs) return;
        const QString title = modal->windowTitle();
        std::fprintf(stderr, "watchdog: modal dialog \"%s\" left open for %d s, closing it\n", qPrintable(title), FLimitMs / 1000);
        ADD_FAILURE() << "modal dialog \"" << title.toStdString() << "\" was left open for " << FLimitMs / 1000 << " s";
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        FModal = nullptr;
    }

    int FLimitMs;
    QPointer<QWidget> FModal;
    QElapsedTimer FOpen;
};

} // namespace

int main(int argc, char** argv)
{
    // Widget geometry stays in logical pixels; fractional scale factors are used as they are.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // As the program: GL 3.3 core, every GL view sharing the painting's textures.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int limit = 30;
    if (const char* env = std::getenv("QUILLORA_MODAL_WATCHDOG_SEC")) limit = std::max(1, std::atoi(env));
    TModalWatchdog watchdog(limit);
    return RUN_ALL_TESTS();
}
