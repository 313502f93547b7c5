#pragma once
// The colour panel over its own loading and settings model, with presets in a private folder,
// and the pen presses the panel's tests send.

#include <QApplication>
#include <QPointingDevice>
#include <QStringList>
#include <QTabletEvent>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TestTempDir.h"
#include "TestColorPanelHost.h"
#include "panels/colors/FrColors.h"
#include "params/SettingsModel.h"

namespace quillora {

struct TRecordingHost : TTestColorHost {
    bool Recording = false;
    std::vector<std::pair<char, std::vector<float>>> Commands;
    bool IsRecording() const override { return Recording; }
    void RecordCommand(char c, std::span<const float> p) override { Commands.push_back({c, {p.begin(), p.end()}}); }
};

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A panel over its own loading and model, with presets in a private folder.
struct TPanelRig {
    TTempDir Dir;
    TSettingsModel Model;
    TBrushLoading Loading;
    TRecordingHost Host;
    std::unique_ptr<TFrColors> Panel;
    std::filesystem::path Config() const { return std::filesystem::path(Dir.Path()) / "Config"; }
    std::filesystem::path Factory() const { return std::filesystem::path(Dir.Path()) / "Default"; }
    void Make(bool show = true)
    {
        Panel = std::make_unique<TFrColors>(Model, Loading, &Host);
        Panel->Init({Config().string(), Factory().string()});
        Panel->resize(320, 900);
        if (show) {
            Panel->show();
            Panel->MyOnAfterShow();
        }
    }
};

inline int LoadedDepth(const TBrushLoading& l)
{
    int depth = -1;
    for (int i = 0; i < l.Base().StopCount(); ++i)
        if ((l.Base().GetColor(i) & 0xFFFFFF) != 0xFFFFFF) depth = i;
    return depth;
}

inline void TabletPress(QWidget& w, QPointF at, float pressure)
{
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent press(QEvent::TabletPress, pen, at, w.mapToGlobal(at), pressure, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(&w, &press);
}

inline void TabletRelease(QWidget& w, QPointF at)
{
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent release(QEvent::TabletRelease, pen, at, w.mapToGlobal(at), 0, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(&w, &release);
}

} // namespace quillora
