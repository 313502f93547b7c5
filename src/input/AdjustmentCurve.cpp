#include "input/AdjustmentCurve.h"

#include "foundation/Files.h"
#include "foundation/QuilloraError.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace quillora {

namespace {

constexpr int HitRadiusSqr = 25;
constexpr int FileVersion = 4;

bool Near(TAdjustmentCurve::TCurvePoint a, TAdjustmentCurve::TCurvePoint b)
{
    const int dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy <= HitRadiusSqr;
}

int ClampGrid(int v) { return std::clamp(v, 0, 255); }

} // namespace

TAdjustmentCurve& AdjustmentCurve()
{
    static TAdjustmentCurve curve;
    return curve;
}

bool IsValidCurvePresetName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

TAdjustmentCurve::TAdjustmentCurve() { Reset(false); }

void TAdjustmentCurve::Reset(bool callOnChange)
{
    FActive = -1;
    FCount = 2;
    FPts = {};
    FPts[0] = {0, 0};
    FPts[1] = {255, 255};
    Changed(callOnChange);
}

bool TAdjustmentCurve::AddPoint(TCurvePoint pt)
{
    if (FCount >= MaxPoints || pt.X < 0 || pt.X > 255 || pt.Y < 0 || pt.Y > 255) return false;
    int i = 0;
    while (i < FCount && FPts[std::size_t(i)].X < pt.X) ++i;
    if (i < FCount && FPts[std::size_t(i)].X == pt.X) return false;
    for (int k = FCount; k > i; --k) FPts[std::size_t(k)] = FPts[std::size_t(k - 1)];
    FPts[std::size_t(i)] = pt;
    FActive = i + 1;
    ++FCount;
    Changed(false);
    return true;
}

bool TAdjustmentCurve::DelPoint(int idx)
{
    if (FCount <= 2) {
        if (OnMessage) OnMessage("At least two points must exist.");
        return false;
    }
    if (idx < 1 || idx > FCount) return false;
    for (int k = idx - 1; k < FCount - 1; ++k) FPts[std::size_t(k)] = FPts[std::size_t(k + 1)];
    FPts[std::size_t(FCount - 1)] = {};
    --FCount;
    FActive = -1;
    Changed(true);
    return true;
}

void TAdjustmentCurve::PrepareSpline()
{
    const int n = FCount;
    FP = {};
    FU = {};
    for (int i = 0; i < n - 1; ++i) FU[std::size_t(i)] = float(FPts[std::size_t(i + 1)].X - FPts[std::size_t(i)].X);
    std::array<float, MaxPoints> d{}, r{};
    auto X = [&](int i) { return float(FPts[std::size_t(i)].X); };
    auto Y = [&](int i) { return float(FPts[std::size_t(i)].Y); };
    for (int j = 1; j < n - 1; ++j) {
        d[std::size_t(j)] = 2 * (X(j + 1) - X(j - 1));
        r[std::size_t(j)] = 6 * ((Y(j + 1) - Y(j)) / FU[std::size_t(j)] - (Y(j) - Y(j - 1)) / FU[std::size_t(j - 1)]);
    }
    for (int k = 1; k < n - 2; ++k) {
        r[std::size_t(k + 1)] -= r[std::size_t(k)] * FU[std::size_t(k)] / d[std::size_t(k)];
        d[std::size_t(k + 1)] -= FU[std::size_t(k)] * FU[std::size_t(k)] / d[std::size_t(k)];
    }
    for (int l = n - 2; l >= 1; --l)
        FP[std::size_t(l)] = (r[std::size_t(l)] - FU[std::size_t(l)] * FP[std::size_t(l + 1)]) / d[std::size_t(l)];
}

float TAdjustmentCurve::SplineValue(int i, float x) const
{
    const std::size_t k = std::size_t(i - 1);
    const float h = FU[k];
    if (h == 0) return x;
    const float t = (x - float(FPts[k].X)) / h, c = 1 - t;
    return t * float(FPts[k + 1].Y) + c * float(FPts[k].Y) +
           h * h * ((t * t * t - t) * FP[k + 1] + (c * c * c - c) * FP[k]) / 6;
}

int TAdjustmentCurve::IntervalOf(float x) const
{
    int i = 1;
    while (i < FCount - 1 && float(FPts[std::size_t(i)].X) <= x) ++i;
    return i;
}

void TAdjustmentCurve::UpdateLUT()
{
    int last = FPts[0].Y;
    for (int j = 0; j < FPts[0].X; ++j) FLUT[std::size_t(j)] = static_cast<unsigned char>(FPts[0].Y);
    for (int i = 1; i < FCount; ++i)
        for (int j = FPts[std::size_t(i - 1)].X; j <= FPts[std::size_t(i)].X; ++j) {
            last = std::clamp(int(std::trunc(SplineValue(i, float(j)))), 0, 255);
            FLUT[std::size_t(j)] = static_cast<unsigned char>(last);
        }
    for (int j = FPts[std::size_t(FCount - 1)].X + 1; j < 256; ++j) FLUT[std::size_t(j)] = static_cast<unsigned char>(last);
}

void TAdjustmentCurve::Changed(bool notify)
{
    PrepareSpline();
    UpdateLUT();
    FPassThru = FCount == 2 && FPts[0] == TCurvePoint{0, 0} && FPts[1] == TCurvePoint{255, 255};
    if (notify && OnCurveChange) OnCurveChange(*this);
}

float TAdjustmentCurve::RemapCurve(float inSignal) const
{
    if (!FEnabled || FPassThru || inSignal == 0 || !std::isfinite(inSignal)) return inSignal;
    const float x = inSignal * 255;
    const TCurvePoint last = FPts[std::size_t(FCount - 1)];
    if (x >= float(last.X)) return float(last.Y) / 255;
    return std::clamp(SplineValue(IntervalOf(x), x), 0.0f, 255.0f) / 255;
}

void TAdjustmentCurve::SetPressureAdjustmentSimple(float value)
{
    Reset(false);
    if (value != 0 && std::isfinite(value)) {
        const float v = std::clamp(value, -1.0f, 1.0f);
        float px, py;
        if (v < 0) {
            px = 0.5f + 0.375f * v;
            py = 0.5f;
        } else {
            px = 0.625f + 0.275f * v;
            py = 0.625f + 0.125f * v;
        }
        AddPoint({int(std::nearbyint(255.0 * double(px))), int(std::nearbyint(255.0 * double(py)))});
        FActive = -1;
    }
    Changed(true);
}

int TAdjustmentCurve::HitPoint(TCurvePoint p, int from) const
{
    for (int i = from; i <= FCount; ++i)
        if (Near(FPts[std::size_t(i - 1)], p)) return i;
    return -1;
}

void TAdjustmentCurve::OnMouseDown(TCurvePoint p, bool leftButton, bool rightButton)
{
    p = {ClampGrid(p.X), ClampGrid(p.Y)};
    FActive = HitPoint(p, 2);
    if (leftButton) {
        if (FActive > 0) {
            if (FActive > 1 && FActive < FCount) {
                TCurvePoint& pt = FPts[std::size_t(FActive - 1)];
                pt.Y = p.Y;
                if (p.X > FPts[std::size_t(FActive - 2)].X && p.X < FPts[std::size_t(FActive)].X) pt.X = p.X;
                Changed(true);
            }
        } else if (FCount < MaxPoints - 1 && p.X > 1) {
            if (AddPoint(p)) Changed(true);  // an input already taken adds nothing
        }
    } else if (rightButton) {
        DelPoint(FActive);
    }
}

void TAdjustmentCurve::OnMouseMove(TCurvePoint p, bool leftButton)
{
    p = {ClampGrid(p.X), ClampGrid(p.Y)};
    if (FActive < 0) FActive = HitPoint(p, 1);
    if (!leftButton || FActive < 1) return;
    const int i = FActive - 1;
    TCurvePoint& pt = FPts[std::size_t(i)];
    if (i == 0) {
        if (p.X < FPts[1].X) pt.X = p.X;
    } else if (i == FCount - 1) {
        if (p.X > FPts[std::size_t(i - 1)].X) pt.X = p.X;
    } else if (p.X > FPts[std::size_t(i - 1)].X && p.X < FPts[std::size_t(i + 1)].X) {
        pt.X = p.X;
    }
    pt.Y = p.Y;
    Changed(true);
}

void TAdjustmentCurve::SetEnabled(bool value)
{
    if (value == FEnabled) return;
    FEnabled = value;
    if (OnCurveChange) OnCurveChange(*this);
}

bool TAdjustmentCurve::operator==(const TAdjustmentCurve& o) const
{
    return FEnabled == o.FEnabled && FCount == o.FCount &&
           std::equal(FPts.begin(), FPts.begin() + FCount, o.FPts.begin());
}

std::string TAdjustmentCurve::CurveToBytes() const
{
    std::string out;
    auto word = [&](int v) {
        out.push_back(char((v >> 8) & 0xFF));
        out.push_back(char(v & 0xFF));
    };
    word(FileVersion);
    word(5);
    word(FCount);
    for (int i = 0; i < FCount; ++i) {
        word(FPts[std::size_t(i)].Y);
        word(FPts[std::size_t(i)].X);
    }
    word(2);
    word(0);
    word(0);
    word(255);
    word(255);
    return out;
}

void TAdjustmentCurve::ApplyCurveBytes(std::string_view bytes)
{
    if (bytes.size() > std::size_t(MaxFileBytes)) throw EQuilloraError("The curve file is too large.");
    const std::size_t words = bytes.size() / 2;
    // Each word's low byte: the values are below 256.
    auto word = [&](std::size_t k) { return int(static_cast<unsigned char>(bytes[2 * k + 1])); };
    if (words < 1 || word(0) != FileVersion) throw EQuilloraError("File version is not supported.");
    if (words < 3) throw EQuilloraError("The curve file is cut short.");
    const int n = word(2);
    if (n < 2 || n > MaxPoints)
        throw EQuilloraError("The curve file holds " + std::to_string(n) + " points; a curve has 2 to " +
                             std::to_string(MaxPoints) + ".");
    if (words < 3 + 2 * std::size_t(n)) throw EQuilloraError("The curve file is cut short.");
    std::array<TCurvePoint, MaxPoints> pts{};
    for (int i = 0; i < n; ++i) {
        pts[std::size_t(i)] = {word(4 + 2 * std::size_t(i)), word(3 + 2 * std::size_t(i))};
        if (i > 0 && pts[std::size_t(i)].X <= pts[std::size_t(i - 1)].X)
            throw EQuilloraError("The curve file's inputs do not increase.");
    }
    FPts = pts;
    FCount = n;
    FActive = -1;
    Changed(false);
}

void TAdjustmentCurve::SaveToFile(const std::string& filename) const
{
    WriteFileAside(filename, CurveToBytes());
}

void TAdjustmentCurve::LoadFromFile(const std::string& filename)
{
    struct stat st {};
    if (::stat(filename.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EQuilloraError("Cannot read " + filename + ": no such curve file.");
    if (st.st_size > MaxFileBytes) throw EQuilloraError("The curve file is too large.");
    std::ifstream in(filename, std::ios::binary);
    std::string bytes(std::size_t(MaxFileBytes) + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad()) throw EQuilloraError("Cannot read " + filename + ".");
    bytes.resize(std::size_t(in.gcount()));
    ApplyCurveBytes(bytes);
}

} // namespace quillora
