#pragma once
// Measurements of pictures the headless renderer writes: luminance fields, masks of paint, their
// inside, outline and smoothed outline, and the scenes of the look gallery played into pictures.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LookScenes.h"
#include "foundation/TestTempDir.h"
#include "foundation/Bitmap32.h"
#include "engine/sim/PaintSimDimensions.h"
#include "playback/HeadlessPlayer.h"
#include "SceneScaleBrush.h"

namespace quillora::test {

// One value per pixel, row 0 at the top (as the picture lists rows).
struct TImageF {
    int W = 0, H = 0;
    std::vector<float> V;
    float At(int x, int y) const { return V[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
    float& At(int x, int y) { return V[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
};

using TMask = TImageF;  // 1 in, 0 out

// Relative luminance (Rec. 709 weights on the stored values) of a picture.
inline TImageF Luminance(const TBitmap32& b)
{
    TImageF l{b.Width(), b.Height(), std::vector<float>(std::size_t(b.Width()) * std::size_t(b.Height()))};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor32 c = b.Pixel(x, y);
            const float r = float((c >> 16) & 255) / 255.0f, g = float((c >> 8) & 255) / 255.0f, bl = float(c & 255) / 255.0f;
            l.At(x, y) = 0.2126f * r + 0.7152f * g + 0.0722f * bl;
        }
    return l;
}

inline double Median(std::vector<float> v)
{
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Values of f where mask holds.
inline std::vector<float> Values(const TImageF& f, const TMask& mask)
{
    std::vector<float> out;
    for (std::size_t i = 0; i < f.V.size(); ++i)
        if (mask.V[i] > 0.5f) out.push_back(f.V[i]);
    return out;
}

inline double Mean(const std::vector<float>& v)
{
    double s = 0;
    for (float x : v) s += x;
    return v.empty() ? 0.0 : s / double(v.size());
}

inline double StdDev(const std::vector<float>& v)
{
    const double m = Mean(v);
    double s = 0;
    for (float x : v) s += (x - m) * (x - m);
    return v.empty() ? 0.0 : std::sqrt(s / double(v.size()));
}

inline double Count(const TMask& m)
{
    double n = 0;
    for (float v : m.V) n += v > 0.5f ? 1 : 0;
    return n;
}

// Pixels darker than the paper by more than `by`.
inline TMask DarkerThan(const TImageF& l, float paper, float by)
{
    TMask m{l.W, l.H, std::vector<float>(l.V.size())};
    for (std::size_t i = 0; i < l.V.size(); ++i) m.V[i] = l.V[i] < paper - by ? 1.0f : 0.0f;
    return m;
}

// Square erosion and dilation by r pixels (outside the picture counts as out).
inline TMask Erode(const TMask& m, int r, bool grow = false)
{
    TMask out = m;
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x) {
            bool any = false, all = true;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const bool in = m.Inside(x + dx, y + dy) && m.At(x + dx, y + dy) > 0.5f;
                    any = any || in;
                    all = all && in;
                }
            out.At(x, y) = (grow ? any : all) ? 1.0f : 0.0f;
        }
    return out;
}
inline TMask Dilate(const TMask& m, int r) { return Erode(m, r, true); }

inline TMask Minus(const TMask& a, const TMask& b)
{
    TMask out = a;
    for (std::size_t i = 0; i < a.V.size(); ++i) out.V[i] = a.V[i] > 0.5f && !(b.V[i] > 0.5f) ? 1.0f : 0.0f;
    return out;
}

// The mask with its holes filled: everything not reachable from the picture's border through
// pixels outside the mask.
inline TMask FillHoles(const TMask& m)
{
    TMask outside{m.W, m.H, std::vector<float>(m.V.size(), 0.0f)};
    std::deque<std::pair<int, int>> todo;
    auto push = [&](int x, int y) {
        if (!m.Inside(x, y) || outside.At(x, y) > 0.5f || m.At(x, y) > 0.5f) return;
        outside.At(x, y) = 1.0f;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < m.W; ++x) push(x, 0), push(x, m.H - 1);
    for (int y = 0; y < m.H; ++y) push(0, y), push(m.W - 1, y);
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop_front();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    TMask filled = m;
    for (std::size_t i = 0; i < m.V.size(); ++i) filled.V[i] = outside.V[i] > 0.5f ? 0.0f : 1.0f;
    return filled;
}

// The 4-connected component of the mask holding (x, y).
inline TMask Component(const TMask& m, int x0, int y0)
{
    TMask c{m.W, m.H, std::vector<float>(m.V.size(), 0.0f)};
    std::deque<std::pair<int, int>> todo;
    auto push = [&](int x, int y) {
        if (!m.Inside(x, y) || c.At(x, y) > 0.5f || !(m.At(x, y) > 0.5f)) return;
        c.At(x, y) = 1.0f;
        todo.emplace_back(x, y);
    };
    push(x0, y0);
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop_front();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    return c;
}

// The largest 4-connected component of the mask, its holes filled: the mark a scene left,
// without the paper's own darker specks.
inline TMask Mark(const TMask& m)
{
    TMask seen{m.W, m.H, std::vector<float>(m.V.size(), 0.0f)}, best = seen;
    double bestArea = 0;
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x) {
            if (!(m.At(x, y) > 0.5f) || seen.At(x, y) > 0.5f) continue;
            const TMask c = Component(m, x, y);
            for (std::size_t i = 0; i < c.V.size(); ++i) seen.V[i] = std::max(seen.V[i], c.V[i]);
            const double area = Count(c);
            if (area > bestArea) bestArea = area, best = c;
        }
    return FillHoles(best);
}

// Outline length in pixels, traced through the pixel centres by marching squares (a straight
// diagonal edge counts its true length, not the staircase of pixel sides around it).
inline double Perimeter(const TMask& m)
{
    auto in = [&](int x, int y) { return m.Inside(x, y) && m.At(x, y) > 0.5f ? 1 : 0; };
    const double half = std::sqrt(0.5);
    double length = 0;
    for (int y = -1; y < m.H; ++y)
        for (int x = -1; x < m.W; ++x) {
            const int n = in(x, y) + in(x + 1, y) + in(x + 1, y + 1) + in(x, y + 1);
            if (n == 1 || n == 3) length += half;
            else if (n == 2) length += in(x, y) == in(x + 1, y + 1) ? 2 * half : 1.0;
        }
    return length;
}

// The same area with a smooth outline: the mask blurred by a Gaussian of sigma pixels and cut at
// the level that keeps its area.
inline TMask Smoothed(const TMask& m, float sigma)
{
    const int r = int(std::ceil(3 * sigma));
    std::vector<float> k(std::size_t(2 * r + 1));
    float ks = 0;
    for (int i = -r; i <= r; ++i) ks += k[std::size_t(i + r)] = std::exp(-0.5f * float(i * i) / (sigma * sigma));
    for (float& v : k) v /= ks;
    TImageF a = m, b = m;
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += k[std::size_t(i + r)] * (m.Inside(x + i, y) ? m.At(x + i, y) : 0.0f);
            a.At(x, y) = s;
        }
    for (int y = 0; y < m.H; ++y)
        for (int x = 0; x < m.W; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += k[std::size_t(i + r)] * (a.Inside(x, y + i) ? a.At(x, y + i) : 0.0f);
            b.At(x, y) = s;
        }
    std::vector<float> sorted = b.V;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const std::size_t area = std::size_t(Count(m));
    const float cut = area > 0 ? sorted[std::min(area, sorted.size()) - 1] : 2.0f;
    TMask out = m;
    for (std::size_t i = 0; i < b.V.size(); ++i) out.V[i] = b.V[i] >= cut ? 1.0f : 0.0f;
    return out;
}

// Share of the mask's pixels that differ from the median of their 3 x 3 neighbourhood by more
// than `by` (isolated dots of another tone).
inline double SpeckleShare(const TImageF& l, const TMask& mask, float by)
{
    double n = 0, odd = 0;
    for (int y = 1; y + 1 < l.H; ++y)
        for (int x = 1; x + 1 < l.W; ++x) {
            if (!(mask.At(x, y) > 0.5f)) continue;
            std::vector<float> nb;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) nb.push_back(l.At(x + dx, y + dy));
            n += 1;
            odd += std::abs(l.At(x, y) - float(Median(nb))) > by ? 1 : 0;
        }
    return n > 0 ? odd / n : 0.0;
}

// A scene of the look gallery played on the factory paper until dry, as the renderer wrote it,
// and the stroke's footprint (texels the brush laid pigment on), both rows from the top.
struct TLookPicture {
    TImageF L;
    TImageF R, G, B;  // the stored values 0..1
    TMask Footprint;
    float Paper = 1.0f;  // median luminance of the picture's border, clean paper
};

inline constexpr int LookWidth = 384, LookHeight = 256;

// Plays a recording (the text of a .qst) with the player's options; needs a current context.
// QUILLORA_TEST_PICTURES=<folder> keeps the picture as look-<name>.png there.
inline TLookPicture PlayLookRecording(const std::string& name, const std::string& text, THeadlessPlayerOptions options = {})
{
    options.Width = LookWidth;
    options.Height = LookHeight;
    const TTempDir dir;
    const std::filesystem::path qst = std::filesystem::path(dir.Path()) / "scene.qst", png = std::filesystem::path(dir.Path()) / "scene.png";
    std::ofstream(qst, std::ios::binary) << text;
    // The scenes are laid out in scene units for the gallery's brush on its default paper; at
    // half its size here the brush keeps that size against the scene (SceneScaleBrush.h), so the
    // picture is the gallery's scene at half the resolution, and the suite runs four times faster.
    THeadlessPlayer player(WithSceneScaleBrush(options));
    player.PlayFile(qst.string());
    player.SettleUntilDry(3000);
    player.RenderToPNG(png.string());
    TBitmap32 bitmap;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(bitmap, png.string(), alpha, MaxSimTextureSize());
    TLookPicture p;
    p.L = Luminance(bitmap);
    p.R = p.G = p.B = p.L;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = bitmap.Pixel(x, y);
            p.R.At(x, y) = float((c >> 16) & 255) / 255.0f;
            p.G.At(x, y) = float((c >> 8) & 255) / 255.0f;
            p.B.At(x, y) = float(c & 255) / 255.0f;
        }
    p.Footprint = TMask{p.L.W, p.L.H, std::vector<float>(p.L.V.size(), 0.0f)};
    // Touched by a wet stroke (the wet mask's z) or by a dry brush (the dry mask's coverage, on
    // its finer grid).
    for (const TMapDump& m : player.ReadMaps()) {
        const bool wet = m.Name == "MaskMap", dry = m.Name == "DryMaskMap";
        if ((!wet && !dry) || m.Width % p.L.W != 0 || m.Height % p.L.H != 0) continue;
        const int rx = m.Width / p.L.W, ry = m.Height / p.L.H;
        for (int y = 0; y < m.Height; ++y)
            for (int x = 0; x < m.Width; ++x)
                if (m.Texels[(std::size_t(y) * std::size_t(m.Width) + std::size_t(x)) * 4 + (wet ? 2 : 1)] > 0.0f)
                    p.Footprint.At(x / rx, p.L.H - 1 - y / ry) = 1.0f;
    }
    std::vector<float> border;
    for (int y = 0; y < p.L.H; ++y)
        for (int x = 0; x < p.L.W; ++x)
            if (x < 12 || y < 12 || x >= p.L.W - 12 || y >= p.L.H - 12) border.push_back(p.L.At(x, y));
    p.Paper = float(Median(border));
    const char* keep = std::getenv("QUILLORA_TEST_PICTURES");
    if (keep && *keep) std::filesystem::copy_file(png, std::filesystem::path(keep) / (std::string("look-") + name + ".png"),
                                                  std::filesystem::copy_options::overwrite_existing);
    return p;
}

inline TLookPicture PlayLookScene(const look::TScene& scene, THeadlessPlayerOptions options = {})
{
    return PlayLookRecording(scene.Name, look::SceneText(scene), options);
}

// CIE L*a*b* (D65) of a colour given as stored sRGB values 0..1.
struct TLab {
    double L, A, B;
};
inline TLab SRGBToLab(double r, double g, double b)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double lr = linear(r), lg = linear(g), lb = linear(b);
    const double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047, y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb,
                 z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
// CIE76 colour difference.
inline double DeltaE(const TLab& a, const TLab& b) { return std::hypot(a.L - b.L, a.A - b.A, a.B - b.B); }

// The median colour of the picture where the mask holds, channel by channel.
inline TLab MedianLab(const TLookPicture& p, const TMask& mask)
{
    return SRGBToLab(Median(Values(p.R, mask)), Median(Values(p.G, mask)), Median(Values(p.B, mask)));
}

} // namespace quillora::test
