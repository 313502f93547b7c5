// The tilt indicator: where its dot sits and when it turns red.
#include "panels/devices/DialogSmartDeviceTilt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

TEST(JoystickIndicator, AnglesPlaceTheDotAgainstTheEdgeAndReleasedCentres)
{
    TFrJoystickIndicator indicator;
    indicator.resize(32, 32);
    const QRect centre = indicator.DotRect();
    EXPECT_EQ(centre, QRect(11, 11, 10, 10));
    struct Case {
        float Degrees;
        QPoint TopLeft;
    };
    // 0 is up and angles turn clockwise; 655.35 (a released pad) is beyond 6.284 radians.
    for (const Case& c : {Case{90, {22, 11}}, Case{180, {11, 22}}, Case{0, {11, 0}}, Case{270, {0, 11}}, Case{655.35f, {11, 11}}}) {
        indicator.SetAngleInDeg(c.Degrees);
        EXPECT_EQ(indicator.DotRect().topLeft(), c.TopLeft) << c.Degrees;
    }
    indicator.SetTiltX(1);
    indicator.SetTiltY(-1);
    EXPECT_EQ(indicator.DotRect().topLeft(), QPoint(22, 0));
    indicator.Center();
    EXPECT_EQ(indicator.DotRect(), centre);
    // Readings outside the circle or not numbers stay inside it.
    indicator.SetTiltX(5);
    indicator.SetTiltY(std::nanf(""));
    EXPECT_EQ(indicator.DotRect().topLeft(), QPoint(22, 11));
}

TEST(JoystickIndicator, ADotWithinTheLevelRangeTurnsRed)
{
    TFrJoystickIndicator indicator;
    indicator.resize(32, 32);
    struct Case {
        float Range, X, Y;
        bool Red;
    };
    for (const Case& c : {Case{0.2f, 0.1f, 0.1f, true}, Case{0.2f, 0.2f, 0.1f, false}, Case{0, 0, 0, false}}) {
        indicator.SetLevelRange(c.Range);
        indicator.SetTiltX(c.X);
        indicator.SetTiltY(c.Y);
        EXPECT_EQ(indicator.InLevelRange(), c.Red) << c.Range << " " << c.X << " " << c.Y;
        EXPECT_EQ(indicator.DotColor(), c.Red ? QColor(Qt::red) : QColor(128, 128, 128));
    }
}

} // namespace
} // namespace quillora
