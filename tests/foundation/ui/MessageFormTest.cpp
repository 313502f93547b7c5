/*
 * Opens the message dialogs for real, answers them from callbacks and checks what was on screen
 * and which result the caller got. The show calls block until the dialog closes, so a test first
 * hands its callback to WhenModalShows, then calls the wrapper, and only afterwards compares what
 * the callback stored. A callback has to end its dialog by a click, a key or reject(), or the show
 * call would not return. Messages can reuse one shared form, so some tests show several in a row
 * to catch leftovers.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "UiTestSupport.h"
#include "foundation/ErrorDialog.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModGlyphs.h"
#include "foundation/ui/ModalAnswerer.h"

using namespace quillora;
using quillora::test::WhenModalShows;

namespace {

// Holds copies taken while the dialog is up, since the checks run after it has closed. Acrylic and
// FrameWidth start at the opposite of what the translucency test expects (false and 1), so a
// callback that never ran fails it.
struct TShown {
    QStringList Buttons;  // visible, left to right
    QString Caption;
    int Icon = 0;
    QColor Border;
    bool Acrylic = true;
    int FrameWidth = 0;
};

// The cast is unchecked, so pass only dialogs that are a TMessageForm. The values fill TShown by
// position and must keep the order of its fields.
TShown Capture(QDialog& d)
{
    auto& form = static_cast<TMessageForm&>(d);
    return {TModalAnswerer::Describe(d, {}).Buttons, form.Caption(), form.ImageIndex(), form.Chrome().BorderColor(),
            form.Chrome().AcrylicBlur(), form.Chrome().FrameWidth()};
}

QPushButton* ButtonNamed(QDialog& d, const QString& name)
{
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->isVisible() && TModalAnswerer::ButtonName(*b) == name) return b;
    return nullptr;
}

// Buttons and Results run in parallel: clicking Buttons[i] must return Results[i], so both lists
// need the same length.
struct TWrapperCase {
    const char* Name;
    std::function<int()> Show;
    QStringList Buttons;
    QString Caption;
    int Icon;
    QColor Border;
    QList<int> Results;  // per button, left to right
};
std::ostream& operator<<(std::ostream& os, const TWrapperCase& c) { return os << c.Name; }

const QColor Blue(0, 128, 255), Red(221, 64, 64);

const TWrapperCase WrapperCases[] = {
    {"Info", [] { return ShowInfoDialog("Note", "Saved.", false); }, {"OK"}, "Note", 90, Blue, {mrOK}},
    {"Error", [] { return ShowErrorDialog("Problem", "Cannot open the file.", false); }, {"OK"}, "Problem", 87, Red, {mrOK}},
    {"OKCancel", [] { return ShowOKCancelDialog("Clear", "Clear the layer?", false); }, {"OK", "Cancel"}, "Clear", 89, Blue,
     {mrOK, mrCancel}},
    {"SaveDiscardCancel", [] { return ShowSaveDiscardCancelDialog(GetConfirmCaption(), "Save changes to Untitled?", false); },
     {"Save", "Discard", "Cancel"}, "Quillora - Confirm", 90, Blue, {mrYes, mrNo, mrCancel}},
    {"QuitCancel", [] { return ShowQuitCancelDialog(GetConfirmCaption(), "Quit now?", false); }, {"Quit", "Cancel"},
     "Quillora - Confirm", 90, Blue, {mrYes, mrCancel}},
    {"Aborted", [] { return ShowAbortedDialog("Saving stopped.", false); }, {"OK"}, "User Aborted", 94, Red, {mrOK}},
};

class MessageWrapper : public ::testing::TestWithParam<TWrapperCase> {};

TEST_P(MessageWrapper, ShowsItsButtonsAndReturnsTheClickedOnesResult)
{
    const TWrapperCase& c = GetParam();
    // A click ends the dialog, so each button needs a showing of its own: SaveDiscardCancel opens
    // three times and expects mrYes, mrNo and mrCancel in turn.
    for (int i = 0; i < c.Buttons.size(); ++i) {
        TShown shown;
        WhenModalShows([&](QDialog& d) {
            shown = Capture(d);
            QTest::mouseClick(ButtonNamed(d, c.Buttons[i]), Qt::LeftButton);
        });
        EXPECT_EQ(c.Show(), c.Results[i]) << "button " << c.Buttons[i].toStdString();
        EXPECT_EQ(shown.Buttons, c.Buttons);
        EXPECT_EQ(shown.Caption, c.Caption);
        EXPECT_EQ(shown.Icon, c.Icon);
        EXPECT_EQ(shown.Border, c.Border);
    }
}

// Cancelling gives mrCancel even for messages with only an OK button, such as Info, so a caller
// can't count on getting mrOK.
TEST_P(MessageWrapper, EscapeAndTheCloseButtonCancel)
{
    const TWrapperCase& c = GetParam();
    WhenModalShows([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(c.Show(), mrCancel);
    WhenModalShows([](QDialog& d) { QTest::mouseClick(static_cast<TMessageForm&>(d).Chrome().CloseButton(), Qt::LeftButton); });
    EXPECT_EQ(c.Show(), mrCancel);
    EXPECT_FALSE(IsMessageDialogShowing());
}
INSTANTIATE_TEST_SUITE_P(Wrappers, MessageWrapper, ::testing::ValuesIn(WrapperCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Clicks OK on the next message and reports the form it saw.
TMessageForm* ClickOK()
{
    // On the heap because the callback runs after this function has returned, when a local would
    // be gone.
    auto* seen = new TMessageForm*(nullptr);
    WhenModalShows([seen](QDialog& d) {
        *seen = static_cast<TMessageForm*>(&d);
        // A Yes/No question has no visible OK, so the click falls back to Yes.
        QTest::mouseClick(ButtonNamed(d, ButtonNamed(d, "OK") ? "OK" : "Yes"), Qt::LeftButton);
    });
    return reinterpret_cast<TMessageForm*>(seen);  // resolved by Seen() after the dialog ran
}
// The handle is the address of ClickOK's slot, not a form. Call this once per handle, after the
// dialog has closed: earlier the slot still holds null, and the call frees it.
TMessageForm* Seen(TMessageForm* handle)
{
    auto** seen = reinterpret_cast<TMessageForm**>(handle);
    TMessageForm* form = *seen;
    delete seen;
    return form;
}

TEST(MessageForm, ShortMessagesRead11PointEvenAfterALongOne)
{
    // The lengths sit on either side of the limit: 49 characters get 11 points, 50 get 13 pixels.
    // The second 49 proves that the long message's font is replaced again.
    const QString m49(49, 'x'), m50(50, 'x');
    for (const QString& msg : {m49, m50, m49}) {
        QFont font;
        WhenModalShows([&](QDialog& d) {
            font = static_cast<TMessageForm&>(d).MessageLabel()->font();
            d.reject();
        });
        ShowInfoDialog("Size", msg, false);
        if (msg.size() < 50) EXPECT_EQ(font.pointSize(), 11) << msg.size();
        else EXPECT_EQ(font.pixelSize(), 13) << msg.size();
    }
}

TEST(MessageForm, NothingOfAYesNoQuestionOrAnErrorCarriesOver)
{
    auto h = ClickOK();
    EXPECT_EQ(ShowMessageDialog("Q", "Replace?", mbYes | mbNo, 89, Blue, false), mrYes);
    TMessageForm* form = Seen(h);
    EXPECT_EQ(form->Button(mbCancel)->text(), "No");

    QString okText;
    qint64 okGlyph = 0;
    WhenModalShows([&](QDialog& d) {
        okText = static_cast<TMessageForm&>(d).Button(mbOK)->text();
        okGlyph = static_cast<TMessageForm&>(d).Button(mbOK)->icon().cacheKey();
        QTest::mouseClick(ButtonNamed(d, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowInfoDialog("I", "Done.", false), mrOK);
    EXPECT_EQ(okText, "OK");

    h = ClickOK();
    ShowErrorDialog("E", "Failed.", false);
    EXPECT_EQ(Seen(h)->Button(mbOK)->icon().cacheKey(), TModGlyphs::Instance().Glyph(TModGlyphs::gStop).cacheKey());
    h = ClickOK();
    ShowInfoDialog("I", "Done.", false);
    EXPECT_EQ(Seen(h)->Button(mbOK)->icon().cacheKey(), TModGlyphs::Instance().Glyph(TModGlyphs::gOK).cacheKey());
}

TEST(MessageForm, AMessageDuringAnotherGetsAFormOfItsOwnAndBothAreAnswered)
{
    TMessageForm* outer = nullptr;
    TMessageForm* inner = nullptr;
    int innerResult = -1;
    bool showingInside = false;
    WhenModalShows([&](QDialog& d) {
        outer = static_cast<TMessageForm*>(&d);
        // Set from inside the outer callback, so it meets the inner dialog and not the outer one,
        // which is already showing.
        WhenModalShows([&](QDialog& d2) {
            inner = static_cast<TMessageForm*>(&d2);
            QTest::mouseClick(ButtonNamed(d2, "OK"), Qt::LeftButton);
        });
        innerResult = ShowInfoDialog("Inner", "Autosave finished.", false);
        showingInside = IsMessageDialogShowing();
        QTest::mouseClick(ButtonNamed(d, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowOKCancelDialog("Outer", "Clear the layer?", false), mrCancel);
    EXPECT_EQ(innerResult, mrOK);
    // Read after the inner message closed but before the outer was answered: closing one must not
    // report that none is showing.
    EXPECT_TRUE(showingInside);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(outer, SharedMessageForm());
    EXPECT_FALSE(IsMessageDialogShowing());
}

TEST(MessageForm, AskedForATranslucentBackgroundEndsOpaqueWithAFrame)
{
    TShown shown;
    WhenModalShows([&](QDialog& d) {
        shown = Capture(d);
        d.reject();
    });
    ShowInfoDialog("Blur", "Translucent please.", true);
    EXPECT_FALSE(shown.Acrylic);
    EXPECT_EQ(shown.FrameWidth, 1);
}

TEST(MessageForm, ReportsTheFoundationsErrorsOnceInstalled)
{
    InstallMessageFormAsErrorHandler();
    QString caption, text;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        caption = q.Caption;
        text = q.Text;
        return QString("OK");
    });
    // This overload takes the text first and the caption second, the reverse of the three-argument
    // ShowErrorDialog.
    quillora::ShowErrorDialog("The disk is full.", "Saving");
    // The handlers would outlive the test, and this one refers to caption and text, which are
    // locals here.
    TModalAnswerer::SetHandler({});
    SetErrorDialogHandler({});
    EXPECT_EQ(caption, "Saving");
    EXPECT_EQ(text, "The disk is full.");
}

TEST(MessageForm, Screenshot)
{
    WhenModalShows([](QDialog& d) {
        // The question and its three buttons are drawn: text and frames, not a flat box.
        EXPECT_TRUE(test::WaitUntil([&] { return test::DistinctColours(test::GrabImage(d, "message-save-discard-cancel")) > 16; }));
        d.reject();
    });
    ShowSaveDiscardCancelDialog(GetConfirmCaption(), "Save changes to \"Plum blossom.qaw\" before closing?", false);
    WhenModalShows([](QDialog& d) {
        EXPECT_TRUE(test::WaitUntil([&] { return test::DistinctColours(test::GrabImage(d, "message-error")) > 16; }));
        d.reject();
    });
    ShowErrorDialog("Quillora", "The file could not be opened: it is not a painting.", false);
}

} // namespace
