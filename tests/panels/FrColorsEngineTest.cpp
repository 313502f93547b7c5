// The colour panel beside a headless painting: the colour picked on a pan is what the next
// stroke lays down, and a second pick changes the next stroke.
#include "input/InputTestUtil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointingDevice>
#include <QColor>
#include <QTabletEvent>
#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "brush/BrushHead.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTestContext.h"
#include "input/StrokeFile.h"
#include "TestColorPanelHost.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/FrColors.h"
#include "playback/HeadlessPlayer.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

// A wet stroke along x at depth z with whatever the brush carries: no loading commands.
std::string StrokeText(float z)
{
    TStrokeFrameList frames;
    const float w[] = {1};
    frames.AddCommand('w', std::span<const float>(w, 1));
    AddStrokeAlongX(frames, -2, 2, z, 0.8f, 30, 8, 10);
    return StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
}

// The hue (degrees) of the pigment the paint map holds in one half of its rows; a stroke at
// negative z lands in the second half (highRows), one at positive z in the first.
double PaintHue(THeadlessPlayer& player, bool highRows)
{
    double r = 0, g = 0, b = 0;
    for (const TMapDump& m : player.ReadMaps()) {
        if (m.Name != "PaintMap") continue;
        for (int y = 0; y < m.Height; ++y) {
            if ((y >= m.Height / 2) != highRows) continue;
            for (int x = 0; x < m.Width; ++x) {
                const std::size_t i = 4 * (std::size_t(y) * std::size_t(m.Width) + std::size_t(x));
                r += m.Texels[i];
                g += m.Texels[i + 1];
                b += m.Texels[i + 2];
            }
        }
    }
    const double sum = r + g + b;
    if (sum <= 0) return -1;
    return QColor::fromRgbF(float(r / std::max({r, g, b})), float(g / std::max({r, g, b})), float(b / std::max({r, g, b}))).hueF() * 360;
}

double HueOf(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).hueF() * 360; }

double HueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

void HoldPan(TFrColors& panel, int cell)
{
    TmbColorPalette& pans = *panel.mbColorPalette();
    const QPointF at = pans.CellRect(cell).center();
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent press(QEvent::TabletPress, pen, at, pans.mapToGlobal(at), 1.0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(&pans, &press);
    for (int i = 0; i < 30; ++i) panel.HeadsUpStep(0.05);
    QTabletEvent release(QEvent::TabletRelease, pen, at, pans.mapToGlobal(at), 0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(&pans, &release);
}

class FrColorsEngine : public test::TGLSuite {};

TEST_F(FrColorsEngine, PickedColourIsWhatTheNextStrokeLays)
{
    const TTempDir dir;
    THeadlessPlayerOptions options;
    options.Width = 128;
    options.Height = 96;
    THeadlessPlayer player(options);
    TTestColorHost host;
    TFrColors panel(player.Session().Settings(), *player.Session().Head().BrushLoading, &host);
    panel.Init({(fs::path(dir.Path()) / "Config").string(), ""});
    panel.resize(320, 900);
    panel.show();
    panel.ShowPans();
    QApplication::processEvents();
    Context->MakeCurrent();  // the panel's window took the current context
    const TColor first = panel.mbColorPalette()->Colors[0];   // a red
    const TColor second = panel.mbColorPalette()->Colors[2];  // a blue
    ASSERT_GT(HueDistance(HueOf(first), HueOf(second)), 60);

    HoldPan(panel, 0);
    const fs::path one = fs::path(dir.Path()) / "one.qst";
    std::ofstream(one, std::ios::binary) << StrokeText(-1.8f);
    Context->MakeCurrent();
    player.PlayFile(one.string());
    player.Settle(10);
    const double hue1 = PaintHue(player, true);
    ASSERT_GE(hue1, 0) << "the stroke laid pigment";
    EXPECT_LT(HueDistance(hue1, HueOf(first)), 10) << hue1 << " vs " << HueOf(first);

    HoldPan(panel, 2);
    const fs::path two = fs::path(dir.Path()) / "two.qst";
    std::ofstream(two, std::ios::binary) << StrokeText(1.8f);
    Context->MakeCurrent();
    player.PlayFile(two.string());
    player.Settle(10);
    const double hue2 = PaintHue(player, false);
    ASSERT_GE(hue2, 0);
    EXPECT_LT(HueDistance(hue2, HueOf(second)), 10) << hue2 << " vs " << HueOf(second);
}

} // namespace
} // namespace quillora
