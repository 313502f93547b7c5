/*
 * Checks how a modal question is answered without a user: by a handler, by answers from the
 * environment or by the default button. The handler cases run in this process on a real dialog
 * whose buttons close it with known codes. The watchdog and environment tests start the ModalChild
 * tests in processes of their own and judge them by exit code and output, since one child is meant
 * to fail and the other needs its own environment.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPushButton>

#include "UiTestSupport.h"
#include "foundation/ui/ModalAnswerer.h"

using namespace quillora;

namespace {

// A question with the buttons given, left to right; the one named Default is the default.
struct TQuestionDialog : QDialog {
    TQuestionDialog(const QString& title, const QStringList& names, const QString& def = {})
    {
        setWindowTitle(title);
        auto* row = new QHBoxLayout(this);
        // Codes count up from 100, clear of QDialog::Rejected (0) and Accepted (1), so a pressed
        // button can't be mistaken for a cancel.
        int code = 100;
        for (const QString& name : names) {
            auto* b = new QPushButton("&" + name, this);
            b->setAutoDefault(false);
            if (name == def) b->setDefault(true);
            row->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, code] { done(code); });
            ++code;
        }
    }
};

struct TAnswerCase {
    const char* Name;
    const char* Answer;
    int Result;  // 100 + index of the pressed button, QDialog::Rejected for a cancel
    const char* Logged;
};
std::ostream& operator<<(std::ostream& os, const TAnswerCase& c) { return os << c.Name; }

// No button is called Print, so that dialog is rejected: the result is QDialog::Rejected, not the
// 102 that pressing Cancel would give.
const TAnswerCase AnswerCases[] = {
    {"PressesTheNamedButton", "Discard", 101, "Discard"},
    {"FirstOfTheRow", "Save", 100, "Save"},
    {"UnknownNameCancels", "Print", QDialog::Rejected, "Cancel"},
    {"EmptyAnswerCancels", "", QDialog::Rejected, "Cancel"},
};

class ModalAnswer : public ::testing::TestWithParam<TAnswerCase> {
protected:
    // The handler is shared by the process and refers to the test's locals, so it must not stay
    // set for the next test.
    void TearDown() override { TModalAnswerer::SetHandler({}); }
};

TEST_P(ModalAnswer, AnswersOnScreenAndLogsTheExchange)
{
    const TAnswerCase& c = GetParam();
    TQuestionDialog dialog("Quillora - Confirm", {"Save", "Discard", "Cancel"}, "Cancel");
    TModalQuestion asked;
    bool visibleWhenAsked = false;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked = q;
        visibleWhenAsked = dialog.isVisible();
        return QString(c.Answer);
    });
    EXPECT_EQ(TModalAnswerer::Exec(dialog, "Save changes?"), c.Result);
    EXPECT_TRUE(visibleWhenAsked);
    EXPECT_EQ(asked.Buttons, QStringList({"Save", "Discard", "Cancel"}));
    EXPECT_EQ(asked.Default, "Cancel");
    EXPECT_EQ(TModalAnswerer::Log().last(),
              QString("modal: Quillora - Confirm | Save changes? | Save, Discard, Cancel -> %1").arg(c.Logged));
}
INSTANTIATE_TEST_SUITE_P(Answers, ModalAnswer, ::testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ModalWatchdog, FailsATestThatLeavesADialogOpenNamingIt)
{
    const test::TChildRun run = test::RunChildTest("ModalChild", "LeavesDialogOpen", {"QUILLORA_MODAL_WATCHDOG_SEC=1"});
    EXPECT_NE(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("modal dialog \"Forgotten question\" was left open")) << run.Output.toStdString();
    EXPECT_LT(run.ElapsedMs, 20000);
}

TEST(ModalAnswersFromEnvironment, AreUsedInOrderThenTheDefault)
{
    const test::TChildRun run = test::RunChildTest("ModalChild", "AnswersFromEnvironment", {"QUILLORA_MODAL_ANSWERS=Discard"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("modal: First | one | Save, Discard, Cancel -> Discard")) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("modal: Second | two | Yes, No -> No")) << run.Output.toStdString();
}

// Children: run only by the tests above, in their own processes.
TEST(ModalChild, DISABLED_LeavesDialogOpen)
{
    TQuestionDialog dialog("Forgotten question", {"OK"});
    // Plain exec(), not TModalAnswerer::Exec, so no answer is supplied and the dialog stays open.
    dialog.exec();
}

TEST(ModalChild, DISABLED_AnswersFromEnvironment)
{
    TQuestionDialog first("First", {"Save", "Discard", "Cancel"});
    EXPECT_EQ(TModalAnswerer::Exec(first, "one"), 101);
    // The single environment answer went to the first question, so this one takes its default No,
    // at index 1, hence 101.
    TQuestionDialog second("Second", {"Yes", "No"}, "No");
    EXPECT_EQ(TModalAnswerer::Exec(second, "two"), 101);
}

} // namespace
