// The styled form's caption bar: client-area maximise and restore by double click, and the
// caption glyphs dimmed while the window is inactive.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "UiTestSupport.h"
#include "panels/SCForm.h"

namespace quillora {
namespace {

// Drives a shown TSCForm with simulated clicks and window activation, then reads back its size,
// size limits, icon and glyph alpha. The maximised flag is checked straight after a click, but
// sizes and glyph changes are polled with WaitUntil because the window system may deliver them
// later. Each test therefore waits for its window to be exposed or active before acting on it.
TEST(SCForm, TwoCaptionDoubleClicksRestoreSizeAndResizing)
{
    TSCForm form;
    form.setGeometry(100, 120, 500, 360);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect before = form.geometry();
    QLabel* caption = form.Chrome().LabelCaption();
    QTest::mouseDClick(caption, Qt::LeftButton);
    EXPECT_TRUE(form.IsClientMaximized());
    ASSERT_TRUE(test::WaitUntil([&] { return form.size() == form.screen()->availableGeometry().size(); }));
    // Equal minimum and maximum sizes pin the window, so restoring has to lift these limits as
    // well as bring back the old size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable while maximised";
    QTest::mouseDClick(caption, Qt::LeftButton);
    EXPECT_FALSE(form.IsClientMaximized());
    ASSERT_TRUE(test::WaitUntil([&] { return form.size() == before.size(); }));
    EXPECT_NE(form.minimumSize(), form.maximumSize()) << "resizable again";
    // A real resize to a third size shows that the limits no longer hold the form at its restored
    // size.
    form.resize(420, 300);
    EXPECT_TRUE(test::WaitUntil([&] { return form.size() == QSize(420, 300); }));
}

TEST(SCForm, MaxButtonTogglesAndDeactivatingDimsTheGlyphs)
{
    TSCForm form;
    form.resize(400, 300);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.GlyphAlpha(), TSCForm::ActiveGlyphAlpha);
    EXPECT_EQ(form.MinButton()->objectName(), "MinButton");

    // A second top-level window takes the activation away, which is what makes the form inactive.
    QWidget other;
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(test::WaitUntil([&] { return form.GlyphAlpha() == TSCForm::InactiveGlyphAlpha; }));
    test::GrabToPng(form, "SCFormInactive");
    form.activateWindow();
    EXPECT_TRUE(test::WaitUntil([&] { return form.GlyphAlpha() == TSCForm::ActiveGlyphAlpha; }));

    // The icon is copied before the click; comparing cache keys then shows that the button
    // received a different icon, without looking at pixels.
    const QIcon before = form.MaxButton()->icon();
    form.MaxButton()->click();
    EXPECT_TRUE(form.IsClientMaximized());
    EXPECT_NE(form.MaxButton()->icon().cacheKey(), before.cacheKey()) << "the restore glyph";
    form.MaxButton()->click();
    EXPECT_FALSE(form.IsClientMaximized());
}

} // namespace
} // namespace quillora
