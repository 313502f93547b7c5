/*
 * Drives the progress dialog through its public calls and reads the results back from its bars,
 * labels and button, from a fake taskbar and from a redirect callback. Small cases sit in a table
 * of act and check pairs, each run on a new dialog that is already shown; longer scenarios have
 * tests of their own. The work runs on the GUI thread, so a click, a timer or a repaint gets
 * through only while a dialog call processes events. The abort and canvas tests depend on that,
 * and share one loop that polls the abort flag and throws.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "UiTestSupport.h"
#include "foundation/Language.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/DialogProgress.h"

using namespace quillora;

namespace {

// Keeps only the last call of each kind. Value and Max start at -1, so a dialog that reported
// nothing cannot match the 3 of 4 expected later.
struct TFakeTaskbar : ITaskbarProgress {
    TState State = tpsNone;
    int Value = -1, Max = -1;
    void SetProgressState(TState s) override { State = s; }
    void SetProgressValue(int v, int m) override { Value = v, Max = m; }
};

// One row of the table. Act runs on a dialog already on screen, and Check reads it afterwards.
// Name also becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct TEdgeCase {
    const char* Name;
    std::function<void(TDialogProgress&)> Act;
    std::function<void(TDialogProgress&)> Check;
};
// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TEdgeCase& c) { return os << c.Name; }

// The main bar's value is the fraction times its maximum, rounded and clamped. Half of 5 steps is
// 2.5 and gives 2, the even neighbour; 3.0 with 10 steps stops at 10. The NaN row first sets 0.3,
// so a bar that merely kept its old value would show 3 and fail.
const TEdgeCase EdgeCases[] = {
    {"MainBarWithoutStepsCountsPercent", [](TDialogProgress& d) { d.ShowProgress(0.5f); },
     [](TDialogProgress& d) {
         // With no step count set the bar runs to 100, so 0.5 lands on 50.
         EXPECT_EQ(d.ProgressBar()->maximum(), 100);
         EXPECT_EQ(d.ProgressBar()->value(), 50);
     }},
    {"MainBarHalfStepRoundsToEven", [](TDialogProgress& d) { d.SetStepCount(5); d.ShowProgress(0.5f); },
     [](TDialogProgress& d) { EXPECT_EQ(d.ProgressBar()->value(), 2); }},
    {"MainBarNaNGivesZero", [](TDialogProgress& d) { d.SetStepCount(10); d.ShowProgress(0.3f); d.ShowProgress(std::nanf("")); },
     [](TDialogProgress& d) { EXPECT_EQ(d.ProgressBar()->value(), 0); }},
    {"MainBarBeyondOneStopsAtTheEnd", [](TDialogProgress& d) { d.SetStepCount(10); d.ShowProgress(3.0f); },
     [](TDialogProgress& d) { EXPECT_EQ(d.ProgressBar()->value(), 10); }},
    {"CircleFullIsHidden", [](TDialogProgress& d) { d.ShowProgressSecondary(1.0f); },
     [](TDialogProgress& d) {
         // The value is still stored as 100 when the circle hides, so a hidden circle does not
         // mean zero progress.
         EXPECT_EQ(d.CircularProgressBar()->Value(), 100);
         EXPECT_FALSE(d.CircularProgressBar()->isVisible());
     }},
    {"CircleOnePercentShows", [](TDialogProgress& d) { d.ShowProgressSecondary(0.01f); },
     [](TDialogProgress& d) {
         EXPECT_EQ(d.CircularProgressBar()->Value(), 1);
         EXPECT_TRUE(d.CircularProgressBar()->isVisible());
     }},
    {"Detail80CharactersIs11Point", [](TDialogProgress& d) { d.SetDetailText(QString(80, 'd')); },
     [](TDialogProgress& d) {
         // 80 characters is the longest text still set in 11 point; the next row adds one
         // character and drops to 10.
         EXPECT_EQ(d.LabelDetail()->font().pointSize(), 11);
         EXPECT_TRUE(d.LabelDetail()->isVisible());
     }},
    {"Detail81CharactersIs10Point", [](TDialogProgress& d) { d.SetDetailText(QString(81, 'd')); },
     [](TDialogProgress& d) { EXPECT_EQ(d.LabelDetail()->font().pointSize(), 10); }},
    {"EmptyDetailHides", [](TDialogProgress& d) { d.SetDetailText("x"); d.SetDetailText(""); },
     [](TDialogProgress& d) { EXPECT_FALSE(d.LabelDetail()->isVisible()); }},
    {"AbortThenCloseIsResetAtTheNextShow",
     [](TDialogProgress& d) {
         // Three of seven steps give the reset something to clear: a step count, a bar value, the
         // abort flag and the button's text.
         d.SetStepCount(7);
         d.IncrementProgress(3);
         d.DoAbort();
         // Checked inside Act because the close and show below put the text back before Check
         // runs.
         EXPECT_EQ(d.ButtonAbort()->text(), "Aborting...");
         d.close();
         d.show();
     },
     [](TDialogProgress& d) {
         // A flag left set would stop the next operation at its first poll.
         EXPECT_FALSE(d.UserAbort);
         EXPECT_EQ(d.ButtonAbort()->text(), "Abort");
         EXPECT_EQ(d.StepCount(), 0);
         EXPECT_EQ(d.ProgressBar()->value(), 0);
     }},
    {"IncrementByNothingStillProcessesEvents",
     [](TDialogProgress& d) {
         d.SetStepCount(4);
         d.IncrementProgress(1);
         // A zero timer fires only when events are processed, and the IncrementProgress(0) below
         // is the one call here that can do it. An early return for a zero step would leave "ran"
         // unset.
         QTimer::singleShot(0, &d, [&d] { d.setProperty("ran", true); });
         d.IncrementProgress(0);
     },
     [](TDialogProgress& d) {
         EXPECT_EQ(d.ProgressBar()->value(), 1);
         EXPECT_TRUE(d.property("ran").toBool());
     }},
    {"EscapeNeitherHidesNorResets",
     [](TDialogProgress& d) {
         d.SetStepCount(5);
         d.IncrementProgress(2);
         // Escape rejects and hides a stock QDialog. Here it must do neither, nor count as an
         // abort: only the two finished steps remain on the bar.
         QTest::keyClick(&d, Qt::Key_Escape);
     },
     [](TDialogProgress& d) {
         EXPECT_TRUE(d.isVisible());
         EXPECT_EQ(d.ProgressBar()->value(), 2);
         EXPECT_FALSE(d.UserAbort);
     }},
    {"SavingShowsNameAndSuffixVerbatim", [](TDialogProgress& d) { d.ShowMessageSaving("100%_done.qaw", " (2/3)"); },
     [](TDialogProgress& d) { EXPECT_EQ(d.MessagePanel()->text(), "Saving [100%_done.qaw] (2/3)..."); }},
    {"SavingNeverReadsNameOrSuffixAsAFormat", [](TDialogProgress& d) { d.ShowMessageSaving("%s%d%n.qaw", " %s%%"); },
     [](TDialogProgress& d) { EXPECT_EQ(d.MessagePanel()->text(), "Saving [%s%d%n.qaw] %s%%..."); }},
};

class ProgressEdge : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(ProgressEdge, Holds)
{
    // Built anew for each row, so no state passes from one case to the next. It is shown before
    // Act because isVisible() on a child is false while its window is hidden.
    TDialogProgress dialog;
    dialog.show();
    GetParam().Act(dialog);
    GetParam().Check(dialog);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProgressEdge, ::testing::ValuesIn(EdgeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DialogProgress, IsModelessAndMirrorsTheMainBarOnTheTaskbar)
{
    // Declared before the dialog, which is given its address, so it is destroyed after it.
    TFakeTaskbar taskbar;
    TDialogProgress dialog(nullptr, &taskbar);
    EXPECT_TRUE(dialog.AutoTaskBarDisplay());
    dialog.show();
    // A modal dialog would block input to the main window during the operation.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    dialog.SetStepCount(4);
    dialog.IncrementProgress(3);
    EXPECT_EQ(taskbar.State, ITaskbarProgress::tpsNormal);
    EXPECT_EQ(taskbar.Value, 3);
    EXPECT_EQ(taskbar.Max, 4);
    // The state was tpsNormal just above, so tpsNone here can only come from closing.
    dialog.close();
    EXPECT_EQ(taskbar.State, ITaskbarProgress::tpsNone);
}

TEST(DialogProgress, RedirectsWhatItWouldShow)
{
    TDialogProgress dialog;
    dialog.show();
    QStringList seen;
    dialog.RedirectMode = true;
    // Takes seen by reference, so the copy given to the second dialog below writes to the same
    // list.
    dialog.OnRedirect = [&](TDialogProgress&, const QString& caption, const QString& msg, const QString& detail, float, float) {
        seen << caption + "|" + msg + "|" + detail;
    };
    dialog.SetCustomCaption("Export");
    dialog.ShowMessage("Writing layers");
    dialog.SetDetailText("layer 2");
    dialog.DoAbort();
    // Four calls leave three entries: setting the caption forwards nothing by itself and only
    // shows up in the next message. The abort puts its text in the detail's place, over "layer 2".
    EXPECT_EQ(seen, QStringList({"Export|Writing layers|", "Export|Writing layers|layer 2", "Export|Writing layers|Aborting..."}));

    // One that only redirects is never shown: it forwards no detail before one is set.
    TDialogProgress hidden;
    seen.clear();
    hidden.RedirectMode = true;
    hidden.OnRedirect = dialog.OnRedirect;
    hidden.SetCustomCaption("Auto save");
    hidden.ShowMessage("Saving");
    EXPECT_EQ(seen, QStringList({"Auto save|Saving|"}));
}

TEST(DialogProgress, ShortensLongNamesFromTheFront)
{
    TDialogProgress dialog;
    dialog.show();
    // 14 + 12 * 22 + 8 = 286 characters, far too wide for the message line.
    const QString path = "/home/painter/" + QString("very-long-folder-name/").repeated(12) + "plum.qaw";
    dialog.ShowMessageLoading(path);
    const QString shown = dialog.MessagePanel()->text();
    // The cut is made inside the brackets: the wording around the name stays whole, and so does
    // the end of the path, which holds the file name.
    EXPECT_TRUE(shown.startsWith("Loading [...")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/plum.qaw]...")) << shown.toStdString();
    // Measures the whole line, wording included, in the label's own font.
    EXPECT_LE(QFontMetrics(dialog.MessagePanel()->font()).horizontalAdvance(shown), dialog.MessagePanel()->width());
    dialog.ShowMessageLoading("short.qaw");
    EXPECT_EQ(dialog.MessagePanel()->text(), "Loading [short.qaw]...");
}

TEST(DialogProgress, PngEncoderProgressStopsOnceAborted)
{
    TDialogProgress dialog;
    dialog.show();
    EXPECT_NO_THROW(dialog.OnPNGEncode(40));
    EXPECT_EQ(dialog.CircularProgressBar()->Value(), 40);
    dialog.DoAbort();
    // Caught by hand rather than with EXPECT_THROW because the message is checked too. The
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        dialog.OnPNGEncode(50);
        ADD_FAILURE() << "no EUserAbort";
    } catch (const EUserAbort& e) {
        EXPECT_STREQ(e.what(), "User Aborted");
    }
}

// A long operation as the program runs them: on the GUI thread, one step per item, polling the flag.
int RunItems(TDialogProgress& dialog, int items, int busyMs, const std::function<void(int)>& perItem = {})
{
    dialog.SetStepCount(items);
    for (int i = 0; i < items; ++i) {
        // Polled before the item's work, so an abort that arrives in the IncrementProgress of item
        // i ends the run before perItem sees i + 1.
        if (dialog.UserAbort) throw EUserAbort();
        if (perItem) perItem(i);
        QElapsedTimer t;
        t.start();
        // Spins without an event loop, as real work would; events wait until the IncrementProgress
        // below.
        while (t.elapsed() < busyMs) {}
        dialog.IncrementProgress(1);
    }
    return items;
}

TEST(DialogProgress, AClickOnAbortStopsTheOperationWithinOneItem)
{
    TDialogProgress dialog;
    dialog.show();
    // Traced: item 100 queues the click, its IncrementProgress delivers it and clickedAt becomes
    // 100. The next poll throws before current moves on, so stoppedAt is 100 as well and the
    // distance is 0. The bound allows one item more.
    int clickedAt = -1, stoppedAt = -1, current = 0;
    try {
        RunItems(dialog, 500, 1, [&](int i) {
            current = i;
            if (i == 100)  // the click arrives through the event queue, as a user's would
                QTimer::singleShot(0, &dialog, [&] {
                    clickedAt = current;
                    QTest::mouseClick(dialog.ButtonAbort(), Qt::LeftButton);
                });
        });
    } catch (const EUserAbort& e) {
        stoppedAt = current;
        EXPECT_STREQ(e.what(), "User Aborted");
    }
    // Must be an ASSERT: if the click never came, both numbers would still be -1 and the two
    // comparisons below would pass.
    ASSERT_GE(clickedAt, 100);
    EXPECT_GE(stoppedAt, clickedAt);
    EXPECT_LE(stoppedAt - clickedAt, 1);
    dialog.close();
    dialog.show();
    EXPECT_FALSE(dialog.UserAbort);
    EXPECT_EQ(dialog.ProgressBar()->value(), 0);
    EXPECT_EQ(dialog.ButtonAbort()->text(), "Abort");
}

TEST(DialogProgress, TheCanvasKeepsPaintingDuringAnOperation)
{
    QWidget canvasWindow;
    auto* canvas = new QOpenGLWidget(&canvasWindow);
    canvas->setGeometry(0, 0, 320, 240);
    canvasWindow.resize(320, 240);
    canvasWindow.show();
    // Until the widget has a valid OpenGL context it swaps no frames, and the count would mean
    // nothing.
    ASSERT_TRUE(test::WaitUntil([&] { return canvas->isValid(); }));
    int frames = 0;
    QObject::connect(canvas, &QOpenGLWidget::frameSwapped, canvas, [&] { ++frames; });
    QTimer tick;
    // update() only asks for a repaint. The painting, like this timer, waits for the dialog to
    // process events, so the frame count shows how often it does.
    QObject::connect(&tick, &QTimer::timeout, canvas, [canvas] { canvas->update(); });
    tick.start(16);

    // Declared after its parent window, so it is destroyed first; a parent that went first would
    // delete this stack object.
    TDialogProgress dialog(&canvasWindow);
    dialog.show();
    QElapsedTimer t;
    t.start();
    RunItems(dialog, 200, 10);  // about 2 s of work on the GUI thread
    // Uses the measured time, as event handling and painting add to the nominal 2 s. At exactly 2
    // s the limit of 20 asks for 40 frames, out of some 120 ticks.
    const double seconds = t.elapsed() / 1000.0;
    RecordProperty("frames_per_second", std::to_string(frames / seconds));
    EXPECT_GE(frames / seconds, 20.0) << frames << " frames in " << seconds << " s";
}

TEST(DialogProgress, TranslatesItsTextsWhenCreatedAndAfterAnAbort)
{
    const QByteArray oldLanguage = qgetenv("LANGUAGE");
    SetTranslationFolder(QUILLORA_TEST_LOCALE_DIR);
    // Has to come before the dialog is built, since its caption and button text are checked right
    // after construction.
    InitTranslation("ja");
    {
        TDialogProgress dialog;
        EXPECT_EQ(dialog.Caption().toStdString(), "進行状況");
        EXPECT_EQ(dialog.ButtonAbort()->text().toStdString(), "中止");
        dialog.show();
        dialog.DoAbort();
        dialog.close();
        // Read after close() without a second show, so closing alone must bring back the
        // translated text.
        EXPECT_EQ(dialog.ButtonAbort()->text().toStdString(), "中止");
    }
    // Other tests compare English texts such as "Abort", so the language is put back once the
    // Japanese dialog is gone.
    InitTranslation("en_US");
    qputenv("LANGUAGE", oldLanguage);
}

TEST(DialogProgress, Screenshot)
{
    TDialogProgress dialog;
    dialog.show();
    dialog.SetStepCount(10);
    dialog.ShowMessageSaving("Plum blossom.qaw", " (2/3)");
    dialog.SetDetailText("Layer 2 of 5: wet paint");
    dialog.IncrementProgress(6);
    dialog.ShowProgressSecondary(0.35f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The bar is drawn filled in its green, and the texts beside it.
    const QColor fill(0, 183, 46);
    // Kept outside the lambda so that the failure message can count pixels in the last picture
    // taken.
    QImage picture;
    // Grabs again until the window has really painted: the green shows the bar is filled, and more
    // than 16 colours rule out a flat, empty window.
    EXPECT_TRUE(test::WaitUntil([&] {
        picture = test::GrabImage(dialog, "progress");
        return test::PixelsNear(picture, fill, 30) > 100 && test::DistinctColours(picture) > 16;
    })) << "green pixels " << test::PixelsNear(picture, fill, 30);
}

} // namespace
