// The small windows the main window shows by itself: the full-screen reminder.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "FormMainFixture.h"
#include "mainwindow/FormFullScreenRemind.h"
#include "mainwindow/FormMainCommands.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>

namespace quillora {
namespace {

using test::WaitUntil;

class SmallWindows : public test::TFormMainFixture {
protected:
    void SetUp() override { MakeForm(false); }
    // The window's reminders (the class has no meta-object of its own: found by its C++ type).
    std::vector<TFormFullScreenRemind*> Reminders()
    {
        std::vector<TFormFullScreenRemind*> out;
        for (QWidget* w : Form->findChildren<QWidget*>())
            if (auto* r = dynamic_cast<TFormFullScreenRemind*>(w)) out.push_back(r);
        return out;
    }
};

// When the reminder shows and hides, as the window system is told (a busy test may look late).
class TShowSpy final : public QObject {
public:
    TShowSpy() { qApp->installEventFilter(this); }
    ~TShowSpy() override { qApp->removeEventFilter(this); }
    QElapsedTimer Clock;
    qint64 Shown = -1, Hidden = -1;
    int Shows = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (dynamic_cast<TFormFullScreenRemind*>(o)) {
            if (e->type() == QEvent::Show) {
                Shown = Clock.elapsed();
                ++Shows;
            }
            if (e->type() == QEvent::Hide) Hidden = Clock.elapsed();
        }
        return false;
    }
};

TEST_F(SmallWindows, FullScreenShowsTheReminderWhichClosesItselfAfterThreeSeconds)
{
    TShowSpy spy;
    spy.Clock.start();
    Form->Commands().Action("Action_View_Fullscreen")->trigger();  // F11
    ASSERT_TRUE(WaitUntil([&] { return spy.Shows == 1; }, 10000)) << "full screen " << Form->isFullScreen();
    ASSERT_EQ(Reminders().size(), 1u);
    TFormFullScreenRemind* remind = Reminders()[0];
    EXPECT_EQ(remind->Message()->text(), "Press ESC or F11 to quit fullscreen");
    // Rounded corners: the corner is cut off, the middle is not.
    EXPECT_FALSE(remind->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(remind->mask().contains(remind->rect().center()));
    EXPECT_GT(remind->width(), remind->Message()->sizeHint().width());
    test::GrabToPng(*remind, "fullscreen_remind");
    // It goes by itself, without input, after three seconds.
    ASSERT_TRUE(WaitUntil([&] { return spy.Hidden >= 0; }, 10000));
    EXPECT_FALSE(remind->isVisible());
    EXPECT_GE(spy.Hidden - spy.Shown, TFormFullScreenRemind::ShowMs - 300);
    EXPECT_LT(spy.Hidden - spy.Shown, TFormFullScreenRemind::ShowMs + 1500) << "a busy machine may be a little late";
    // Leaving and entering again shows it again: one window, made once.
    Form->Commands().Action("Action_View_Fullscreen")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !Form->isFullScreen(); }, 5000));
    Form->Commands().Action("Action_View_Fullscreen")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return spy.Shows == 2; }, 10000));
    EXPECT_EQ(Reminders().size(), 1u);
}

} // namespace
} // namespace quillora
