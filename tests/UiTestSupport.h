#pragma once
// Shared by the tests of windows: they run on a private X server (see cmake/run-on-xvfb.sh)
// with the main of UiTestMain.cpp, whose watchdog closes a modal dialog left open and fails
// the test that left it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextBlock>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quillora::test {

// Processes events until Done() holds or timeoutMs passed; returns Done().
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the layouts already asked for (and the events they post in turn), so a widget that was
// just shown, resized, rolled or re-captioned has its new geometry before it is grabbed.
inline void LayOut()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs act on the next modal dialog as soon as it is on screen (polled from the event loop,
// which the dialog's own exec() keeps turning).
inline void WhenModalShows(std::function<void(QDialog&)> act, int nth = 1)
{
    auto* timer = new QTimer(qApp);
    auto seen = std::make_shared<QWidget*>(nullptr);
    auto count = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, seen, count, nth] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == *seen) return;
        *seen = dialog;
        if (++*count < nth) return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start(10);
}

// Where the tests leave the pictures they take of windows ($QUILLORA_SCREENSHOT_DIR, else
// <build>/tests/screenshots).
std::string ScreenshotPath(const std::string& name);
// Grabs the widget (its window when it is one) to <ScreenshotPath(name)>.png; returns the path.
std::string GrabToPng(QWidget& widget, const std::string& name);

// What a grabbed picture shows, for tests that look at it: the pixels within tolerance (per
// channel) of a colour, and the number of distinct colours (a blank or flat picture has few).
inline int PixelsNear(const QImage& image, const QColor& colour, int tolerance = 24)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}
inline int DistinctColours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) & 0xFFFFFFu);
    return int(seen.size());
}
// The picture GrabToPng wrote.
// The mean difference of two pictures of one size, per colour channel, 0..255 (255 when their
// sizes differ).
inline double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The text colour of a memo's line.
inline QColor BlockColor(const QPlainTextEdit* memo, int block)
{
    return memo->document()->findBlockByNumber(block).begin().fragment().charFormat().foreground().color();
}

inline QImage GrabImage(QWidget& widget, const std::string& name) { return QImage(QString::fromStdString(GrabToPng(widget, name))); }

// Runs the child test DISABLED_<Test> of suite Suite of this executable in a process of its own,
// on the same display, with the extra environment ("NAME=value"). Returns the exit code (-1 for
// a crash or a child that had to be killed after a minute) and everything it printed.
struct TChildRun {
    int ExitCode = -1;
    QString Output;
    int ElapsedMs = 0;
};
TChildRun RunChildTest(const QString& suite, const QString& test, const QStringList& env = {});

} // namespace quillora::test
