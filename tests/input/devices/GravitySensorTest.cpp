// The accelerometer on a folder laid out as the kernel's industrial-I/O tree: readings in g, the
// display's rotation, switching with and without messages, and the screen turned a quarter.
#include "input/devices/GravitySensor.h"
#include "input/StylusHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

// Checks the accelerometer code against a temporary folder holding the kernel's text files. The
// tests write raw counts, scales and offsets into the folder, then read them back through the free
// functions or through a TGravitySensor whose Root points there. The fixture gathers the gravity
// and the errors that the sensor reports, so a test can tell a skipped reading from a reported
// one. Readings are taken from the files anew, which lets a test break a working sensor by
// rewriting one file. The last test needs no folder and feeds screen sizes to the orientation
// detector and a stylus handler.
class FakeIIOTree {
public:
    FakeIIOTree() { QDir(Dir.path()).mkpath("iio:device1"); QDir(Dir.path()).mkpath("iio:device0"); }
    std::string Root() const { return Dir.path().toStdString(); }
    std::string Device() const { return (Dir.path() + "/iio:device1").toStdString(); }
    // Truncating replaces the earlier text entirely, so a shorter value leaves no old digits
    // behind. A failed open marks the test as failed but returns only from this method.
    void Write(const char* file, const QByteArray& text, const char* device = "iio:device1")
    {
        QFile f(Dir.path() + "/" + device + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // X and Y in g with a scale of 0.01 m/s^2 a count and no offset.
    void Accelerometer(double gx, double gy)
    {
        // This is 9.80665 / 1000, so one count is a thousandth of a g: 0.5 g is written as 500 and
        // -0.25 g as -250.
        Write("in_accel_scale", "0.009806650\n");
        Write("in_accel_x_raw", QByteArray::number(qRound(gx * 1000)) + "\n");
        Write("in_accel_y_raw", QByteArray::number(qRound(gy * 1000)) + "\n");
        Write("in_accel_z_raw", "-1000\n");
    }
    QTemporaryDir Dir;
};

TEST(GravitySensor, ReadsTheKernelsAccelerometerInG)
{
    FakeIIOTree tree;
    // The first folder has a name but no readings, so the search has to pass over it and go on to
    // device1.
    tree.Write("name", "not an accelerometer\n", "iio:device0");
    tree.Accelerometer(0.5, -0.25);
    EXPECT_EQ(FindIIOAccelerometer(tree.Root()), tree.Device()) << "the folder with X and Y readings";
    auto a = ReadIIOAccelerometer(tree.Device());
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->X, 0.5f, 1e-5f);
    EXPECT_NEAR(a->Y, -0.25f, 1e-5f);
    EXPECT_NEAR(a->Z, -1.0f, 1e-5f);
    // Per-channel scale and an offset: (raw + offset) x scale.
    tree.Write("in_accel_x_scale", "0.019613300");
    // The shared scale file is still there, so the channel's own scale must win over it: (500 -
    // 100) x 0.0196133 / 9.80665 is 0.8 g, where the shared one would give 0.4.
    tree.Write("in_accel_x_offset", "-100");
    a = ReadIIOAccelerometer(tree.Device());
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->X, (500 - 100) * 0.0196133 / 9.80665, 1e-5);

    // What a broken or absent driver leaves: nothing, never a made-up reading.
    struct TCase {
        const char* File;
        QByteArray Text;
    };
    // Each case spoils one file of an otherwise good device: empty, digits with letters after
    // them, not a number, too large, infinite, a lone sign. One bad file must void the whole
    // reading, even if the other axes are sound.
    for (const TCase& c : {TCase{"in_accel_x_raw", ""}, TCase{"in_accel_x_raw", "12abc"}, TCase{"in_accel_y_raw", "nan"},
                           TCase{"in_accel_x_raw", "1e300"}, TCase{"in_accel_x_scale", "inf"},
                           TCase{"in_accel_offset", "-"}}) {
        FakeIIOTree broken;
        broken.Accelerometer(0.5, 0.5);
        broken.Write(c.File, c.Text);
        EXPECT_FALSE(ReadIIOAccelerometer(broken.Device())) << c.File << " = " << c.Text.toStdString();
    }
    EXPECT_EQ(FindIIOAccelerometer("/nonexistent/iio"), "");
    EXPECT_FALSE(ReadIIOAccelerometer(""));
}

TEST(GravitySensor, TheDisplaysRotationTurnsTheGravity)
{
    struct TCase {
        int Rotation;
        glm::vec2 Gravity;
    };
    // From (0.5, 0.25), rotation 1 swaps the axes and negates the new Y, 2 negates Y, and 3 only
    // swaps. 7 is expected to act like 3. The values are exact in binary, so plain equality will
    // do.
    for (const TCase& c : {TCase{0, {0.5f, 0.25f}}, TCase{1, {0.25f, -0.5f}}, TCase{2, {0.5f, -0.25f}},
                           TCase{3, {0.25f, 0.5f}}, TCase{7, {0.25f, 0.5f}}})
        EXPECT_EQ(RotatedGravity(0.5f, 0.25f, c.Rotation), c.Gravity) << c.Rotation;
}

struct SensorFixture : ::testing::Test {
    SensorFixture()
    {
        // The root has to point at the folder before the sensor is first switched on, as that is
        // when the accelerometer is looked for.
        Sensor.Root = Tree.Root();
        Sensor.OnGravity = [this](glm::vec2 g) { Gravity.push_back(g); };
        Sensor.OnError = [this](const std::string& e) { Errors.push_back(e); };
    }
    // Declared ahead of Sensor, so the folder outlives the sensor that reads it.
    FakeIIOTree Tree;
    TGravitySensor Sensor;
    std::vector<glm::vec2> Gravity;
    std::vector<std::string> Errors;
};

using GravitySensorSwitching = SensorFixture;

TEST_F(GravitySensorSwitching, TheTimerTurnsReadingsIntoTheRotatedGravity)
{
    Tree.Accelerometer(0.5, 0.25);
    // With rotation 1 the written (0.5, 0.25) has to arrive as (0.25, -0.5).
    Sensor.DisplayRotation = [] { return 1; };
    Sensor.SetGSensorEnabled(true);
    ASSERT_TRUE(Sensor.GSensorEnabled());
    EXPECT_TRUE(Sensor.MotionTimerActive());
    QElapsedTimer t;
    t.start();
    while (Gravity.empty() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(Gravity.empty());
    EXPECT_NEAR(Gravity.back().x, 0.25f, 1e-5f);
    EXPECT_NEAR(Gravity.back().y, -0.5f, 1e-5f);
    // A read failing in between is skipped; off sets the paper level.
    Tree.Write("in_accel_x_raw", "garbage");
    // No events are processed from here on, so the timer cannot fire and only the direct calls can
    // add to Gravity.
    Gravity.clear();
    Sensor.Motion();
    EXPECT_TRUE(Gravity.empty());
    Sensor.SetGSensorEnabled(false);
    EXPECT_FALSE(Sensor.MotionTimerActive());
    // Switching off reports exactly one gravity, the zero vector, so the listener is not left with
    // the last tilt.
    ASSERT_EQ(Gravity.size(), 1u);
    EXPECT_EQ(Gravity.back(), glm::vec2(0.0f));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(GravitySensorSwitching, PauseAndResumeAreSilentAndAFailureStopsThem)
{
    Tree.Accelerometer(0, 0);
    Sensor.SetGSensorEnabled(true);
    Sensor.Pause();
    EXPECT_FALSE(Sensor.GSensorEnabled());
    Sensor.Resume();
    EXPECT_TRUE(Sensor.GSensorEnabled());
    EXPECT_TRUE(Sensor.MotionTimerActive());
    EXPECT_TRUE(Errors.empty());
    // A dialog over a dialog: the sensor comes back on after both.
    Sensor.Pause();
    // After two pauses the first resume already switches the sensor on, and the second leaves it
    // on.
    Sensor.Pause();
    EXPECT_FALSE(Sensor.GSensorEnabled());
    Sensor.Resume();
    EXPECT_TRUE(Sensor.GSensorEnabled());
    Sensor.Resume();
    EXPECT_TRUE(Sensor.GSensorEnabled()) << "a resume without a pause changes nothing";

    // Temporarily on for a dialog: no timer; restored as it was.
    Sensor.SetGSensorEnabled(false);
    Sensor.TempSetEnabled();
    EXPECT_TRUE(Sensor.GSensorEnabled());
    EXPECT_FALSE(Sensor.MotionTimerActive());
    // A reading can be asked for directly although the timer is off.
    ASSERT_TRUE(Sensor.Read());
    Sensor.TempSetEnabledRestore();
    EXPECT_FALSE(Sensor.GSensorEnabled());
    EXPECT_FALSE(Sensor.MotionTimerActive());
}

TEST(GravitySensorWithout, NoAccelerometerWarnsOnceAndSilentSwitchingGivesUp)
{
    QTemporaryDir empty;
    TGravitySensor sensor;
    sensor.Root = empty.path().toStdString();
    std::vector<std::string> errors;
    sensor.OnError = [&](const std::string& e) { errors.push_back(e); };
    // The silent attempt fails without a message but leaves GotException set; only the open
    // attempt that follows reports, and does so once.
    sensor.SilentSetGSensor(true);
    EXPECT_FALSE(sensor.GSensorEnabled());
    EXPECT_TRUE(errors.empty()) << "silent";
    EXPECT_TRUE(sensor.GotException());
    sensor.SetGSensorEnabled(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to set G-Sensor active: (no accelerometer found).");
    // Pause and resume after the failure do nothing.
    sensor.Pause();
    sensor.Resume();
    EXPECT_FALSE(sensor.GSensorEnabled());
    EXPECT_EQ(errors.size(), 1u);
}

TEST(ScreenOrientationDetector, AQuarterTurnFlipsAndTellsTheStylus)
{
    TStylusHandler stylus;
    TScreenOrientationDetector d;
    d.SaveFirstHeight(1080);
    // The detector keeps 1080 as its reference; had 500 replaced it, the mirrored coordinate below
    // would not be 1080 - 100 = 980.
    d.SaveFirstHeight(500);  // once only
    d.OnScreenResize(1920, 1080, &stylus);
    EXPECT_FALSE(d.Flipped());
    EXPECT_EQ(d.GetNegativeYCoord(100), 980);
    stylus.SetPortraitNative(true);
    // The height is now 1920 and no longer the saved 1080, which counts as a quarter turn.
    d.OnScreenResize(1080, 1920, &stylus);
    EXPECT_TRUE(d.Flipped());
    EXPECT_EQ(stylus.AFlipX(), stylus.FlipX) << "portrait now: tilt as it comes";
    d.OnScreenResize(1920, 1080, &stylus);
    EXPECT_NE(stylus.AFlipX(), stylus.FlipX) << "a natively portrait display held landscape mirrors tilt";
}

} // namespace
} // namespace quillora::test
