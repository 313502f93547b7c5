/*
 * Feeds the tilt measured by a kernel accelerometer to the paper as a gravity vector. Switch finds
 * the device folder, keeps it in FDevice, tries one reading and then sets the timer; each tick
 * runs Motion, which reads the files afresh, turns X and Y for the display and calls OnGravity.
 * The setters, Pause, Resume and the temporary switches all work through Switch and share
 * FGSensorEnabled. A separate small class compares screen heights to tell whether the screen was
 * turned, and needs SaveFirstHeight before its first resize.
 */
#include "input/devices/GravitySensor.h"

#include "foundation/Console.h"
#include "input/StylusHandler.h"

#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace quillora {

namespace {

constexpr double StandardGravity = 9.80665;
// Beyond this a reading is no acceleration a tablet in the hand feels (a broken driver).
constexpr double MaxG = 16.0;

std::optional<double> ReadNumberFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in) return std::nullopt;
    char buffer[64] = {};
    in.read(buffer, sizeof(buffer) - 1);
    std::string_view text(buffer, std::size_t(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must fill the whole trimmed text: "12abc" stops from_chars early and is refused,
    // and "nan" or "inf" fails the finite test.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// An axis' per-channel file, else the shared one ("in_accel_x_scale", then "in_accel_scale").
std::optional<double> ChannelOrShared(const std::filesystem::path& folder, char axis, const char* what)
{
    // A channel's own file that is there but broken is no reason to take the shared one.
    const std::filesystem::path own = folder / (std::string("in_accel_") + axis + "_" + what);
    std::error_code ec;
    if (std::filesystem::exists(own, ec)) return ReadNumberFile(own);
    return ReadNumberFile(folder / (std::string("in_accel_") + what));
}

} // namespace

std::string FindIIOAccelerometer(const std::string& root)
{
    std::error_code ec;
    std::vector<std::filesystem::path> folders;
    // With ec passed in, a root that cannot be opened gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (std::filesystem::exists(entry.path() / "in_accel_x_raw", ec) &&
            std::filesystem::exists(entry.path() / "in_accel_y_raw", ec))
            folders.push_back(entry.path());
    if (folders.empty()) return {};
    // Directory order is unspecified, so sorting makes the choice repeatable. It compares text:
    // "iio:device10" comes before "iio:device2".
    std::sort(folders.begin(), folders.end());
    return folders.front().string();
}

std::optional<TAcceleration> ReadIIOAccelerometer(const std::string& folder)
{
    if (folder.empty()) return std::nullopt;
    const std::filesystem::path dir(folder);
    double g[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const char axis = "xyz"[i];
        const auto raw = ReadNumberFile(dir / (std::string("in_accel_") + axis + "_raw"));
        if (!raw) {
            if (i == 2) break;  // Z is optional: the paper needs only X and Y
            return std::nullopt;
        }
        const auto scale = ChannelOrShared(dir, axis, "scale");
        if (!scale) return std::nullopt;
        // No offset file: no offset; one that is there must read as a number.
        std::error_code ec;
        const bool hasOffset = std::filesystem::exists(dir / (std::string("in_accel_") + axis + "_offset"), ec) ||
                               std::filesystem::exists(dir / "in_accel_offset", ec);
        const auto offset = hasOffset ? ChannelOrShared(dir, axis, "offset") : std::optional<double>(0.0);
        if (!offset) return std::nullopt;
        // The offset is in raw units, so it is added before scaling. Raw 500, offset 12 and scale
        // 0.0191536 give about 9.807 m/s^2, or 1 g.
        g[i] = (*raw + *offset) * *scale / StandardGravity;
        if (!std::isfinite(g[i]) || std::fabs(g[i]) > MaxG) return std::nullopt;
    }
    return TAcceleration{float(g[0]), float(g[1]), float(g[2])};
}

glm::vec2 RotatedGravity(float a, float b, int rotation)
{
    switch (rotation) {
    case 0: return {a, b};
    case 1: return {b, -a};
    case 2: return {a, -b};
    default: return {b, a};
    }
}

TGravitySensor::TGravitySensor()
{
    // As a child of this object the timer is deleted with it. It stays stopped until Switch starts
    // it.
    FMotion = new QTimer(this);
    FMotion->setObjectName(QStringLiteral("tGSensorMotion"));
    FMotion->setInterval(MotionIntervalMs);
    connect(FMotion, &QTimer::timeout, this, [this] { Motion(); });
}

TGravitySensor::~TGravitySensor() { FMotion->stop(); }

std::string TGravitySensor::ErrorText(const std::string& detail)
{
    std::string text = "Unable to set G-Sensor active";
    if (!detail.empty()) text += ": (" + detail + ")";
    return text + ".";
}

void TGravitySensor::Switch(bool value, bool timerOn, bool silent)
{
    if (value && FDevice.empty()) FDevice = FindIIOAccelerometer(Root);
    // When the state already matches, neither the timer nor OnGravity is touched; timerOn counts
    // only for a real change.
    if (value == FGSensorEnabled) return;
    if (value) {
        ConsoleSay("Setting msAccelerometr.Active");
        std::string detail;
        if (FDevice.empty())
            detail = "no accelerometer found";
        else if (!ReadIIOAccelerometer(FDevice))
            detail = "the accelerometer cannot be read";
        if (!detail.empty()) {
            FGSensorEnabled = false;
            FMotion->stop();
            // Nothing clears this flag, and SilentSetGSensor returns at once while it is set.
            // SetGSensorEnabled does not look at it and can try again.
            FGSensorGotExecption = true;
            ConsoleSay(ErrorText(detail));
            if (!silent && OnError) OnError(ErrorText(detail));
        } else {
            FGSensorEnabled = true;
            if (timerOn) FMotion->start();
            else FMotion->stop();
            ConsoleSay("msAccelerometr IS Active");
        }
    } else {
        FGSensorEnabled = false;
        FMotion->stop();
        ConsoleSay("msAccelerometr.Active is FALSE");
    }
    // Reached after switching off and after a failed switch-on alike, so that the last tilt does
    // not go on pulling.
    if (!FGSensorEnabled && OnGravity) OnGravity({0.0f, 0.0f});
}

void TGravitySensor::SetGSensorEnabled(bool value) { Switch(value, true, false); }

void TGravitySensor::SilentSetGSensor(bool value)
{
    if (FGSensorGotExecption) return;
    Switch(value, value, true);
}

void TGravitySensor::Pause()
{
    // A pause inside a pause keeps the state saved by the first: the sensor comes back.
    if (FPaused) return;
    FPaused = true;
    // Saved before the switch below, or Resume would find only the off state.
    FSavedGSensorEnabled = FGSensorEnabled;
    SilentSetGSensor(false);
}

void TGravitySensor::Resume()
{
    if (!FPaused) return;
    FPaused = false;
    SilentSetGSensor(FSavedGSensorEnabled);
}

void TGravitySensor::TempSetEnabled()
{
    // Kept apart from the state Pause saves, so neither overwrites the other. Switch is called
    // directly, so an earlier failure does not block this attempt.
    FSaveGSensorEnabled = FGSensorEnabled;
    Switch(true, false, true);
}

void TGravitySensor::TempSetEnabledRestore() { SetGSensorEnabled(FSaveGSensorEnabled); }

bool TGravitySensor::MotionTimerActive() const { return FMotion->isActive(); }

std::optional<TAcceleration> TGravitySensor::Read() const
{
    if (!FGSensorEnabled) return std::nullopt;
    return ReadIIOAccelerometer(FDevice);
}

void TGravitySensor::Motion()
{
    if (!FGSensorEnabled || FDevice.empty()) return;
    if (SkipMotion && SkipMotion()) return;
    const auto a = ReadIIOAccelerometer(FDevice);
    if (!a) return;  // a failed read is skipped; the next tick tries again
    const int rotation = DisplayRotation ? DisplayRotation() : 0;
    if (OnGravity) OnGravity(RotatedGravity(a->X, a->Y, rotation));
}

void TScreenOrientationDetector::SaveFirstHeight(int screenHeight)
{
    if (FAlreadySavedFirstHeight) return;
    FSavedFirstHeight = screenHeight;
    FCurrentScreenHeight = screenHeight;
    FAlreadySavedFirstHeight = true;
}

void TScreenOrientationDetector::OnScreenResize(int screenWidth, int screenHeight, TStylusHandler* stylus)
{
    // With a first height of 1080, a resize to 1080 x 1920 counts as flipped, and the current
    // height is taken from the width: 1080 again, so GetNegativeYCoord keeps its base through a
    // quarter turn. Without SaveFirstHeight the reference is 0 and any real height counts as
    // flipped.
    FScreenOrientationFlipped = screenHeight != FSavedFirstHeight;
    FCurrentScreenHeight = FScreenOrientationFlipped ? screenWidth : screenHeight;
    if (stylus) stylus->SetScreenInLandscapeState(screenHeight < screenWidth);
}

} // namespace quillora
