/*
 * Checks the size arithmetic of TDim2D against worked numbers, then the timing rules of
 * TStopWatch. Scaling keeps proportions and rounds to whole pixels, while CropExpand adds margins
 * and applies a minimum side. The stopwatch test is one sequence in which each reading depends on
 * the Start and Stop calls before it, so its steps cannot be reordered.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/Dim2D.h"
#include "foundation/StopWatch.h"

using namespace quillora;

namespace {

TEST(Dim2D, ScalingRoundsHalvesToEven)
{
    // The exact results are 2.5 and 3.5; ties go to the even number, giving 2 and 4 where rounding
    // up would give 3 and 4.
    EXPECT_EQ(TDim2D::Create(5, 7).Scaled(0.5f), TDim2D::Create(2, 4));
    TDim2D d = TDim2D::Create(100, 50);
    d.Scale(3);
    EXPECT_EQ(d, TDim2D::Create(300, 150));
    EXPECT_EQ(TDim2D::Create(100, 50).ScaleToMax(400), TDim2D::Create(400, 200));  // scales up too
    EXPECT_EQ(TDim2D::Create(4000, 3000).ScaleToMax(768), TDim2D::Create(768, 576));
    EXPECT_EQ(TDim2D::Create(1000, 250).ScaleToMax(TDim2D::Create(512, 512)), TDim2D::Create(512, 128));
    // The smaller ratio wins: 512/1000 is 0.512 and 64/250 is 0.256, so the result is 256 x 64.
    EXPECT_EQ(TDim2D::Create(1000, 250).ScaleToMax(512, 64), TDim2D::Create(256, 64));
    EXPECT_FLOAT_EQ(TDim2D::Create(2048, 1024).GetMaxScale(1024), 0.5f);
    EXPECT_FLOAT_EQ(TDim2D::Create(300, 600).GetMaxScale(1200), 2.0f);
    EXPECT_FLOAT_EQ(TDim2D::Create(300, 300).GetMaxScale(900), 3.0f);
    EXPECT_FLOAT_EQ(TDim2D::Create(1024, 768).AspectRatio(), float(1024.0 / 768.0));
}

TEST(Dim2D, CropExpandNeverGoesBelow64)
{
    TDim2D d = TDim2D::Create(256, 256);
    // The first and third arguments change the width, the others the height: 256 - 100 - 100 is
    // 56, which is raised to 64.
    d.CropExpand(-100, 0, -100, 0);
    EXPECT_EQ(d, TDim2D::Create(64, 256));
    d = TDim2D::Create(32, 32);
    // The minimum applies even when nothing is added, so 32 grows to 64.
    d.CropExpand(0, 0, 0, 0);
    EXPECT_EQ(d, TDim2D::Create(64, 64));
    d = TDim2D::Create(100, 100);
    d.CropExpand(10, 20, 30, 40);
    EXPECT_EQ(d, TDim2D::Create(140, 160));
}

TEST(Dim2D, TextAndTests)
{
    EXPECT_EQ(TDim2D::Create(1024, 768).AsText(), "1024 x 768");
    EXPECT_EQ(TDim2D{}.AsText(), "0 x 0");
    EXPECT_TRUE(TDim2D::Create(0, 5).HasZero());
    EXPECT_FALSE(TDim2D::Create(1, 5).HasZero());
    EXPECT_TRUE(TDim2D::Create(1, 5).IsDifferent(TDim2D::Create(1, 6)));
    EXPECT_FALSE(TDim2D::Create(1, 5).IsDifferent(TDim2D::Create(1, 5)));
    float w = 400, h = 100;
    // Both sides are changed in place by the smaller ratio, 200/400, so 100 becomes 50.
    ScaleSizeToFit(w, h, 200, 200);
    EXPECT_FLOAT_EQ(w, 200);
    EXPECT_FLOAT_EQ(h, 50);
}

TEST(StopWatch, IntervalsAreNeverNegative)
{
    TStopWatch idle;
    EXPECT_EQ(idle.ElapsedTicks(), 0);  // never started
    TStopWatch w(true);
    EXPECT_TRUE(w.IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto running = w.ElapsedMilliseconds();
    EXPECT_GE(running, 20);  // read before Stop: measured up to now
    w.Stop();
    EXPECT_FALSE(w.IsRunning());
    const auto stopped = w.ElapsedTicks();
    // A fiftieth of the ticks per second is 20 ms, the time slept above.
    EXPECT_GE(stopped, w.Frequency() / 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(w.ElapsedTicks(), stopped);  // frozen after Stop
    w.Stop();
    EXPECT_GT(w.ElapsedTicks(), stopped);  // a later Stop extends from the same start
    w.Start();
    EXPECT_GE(w.ElapsedTicks(), 0);
    EXPECT_TRUE(w.Elapsed().starts_with("0 days, 00:00:00."));
}

} // namespace
