#pragma once
// Water and pigment scenarios on a 256 x 256 paper: papers of known make, drops written straight
// into the maps, measurements of the wet area and the pigment, and pictures for a person to look
// at (written only when QUILLORA_TEST_PICTURES names a folder).

#include "engine/artwork/FactoryPaper.h"
#include "SimTestFixture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quillora::test {

inline constexpr int PaperSide = 256;

// A field of one float per texel, row 0 at the bottom (GL order).
struct TField {
    int W = 0, H = 0;
    std::vector<float> V;
    float At(int x, int y) const { return V[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
    double Sum() const
    {
        double s = 0.0;
        for (float v : V) s += v;
        return s;
    }
};

// Channel c of an RGBA float read-back.
inline TField Channel(const std::vector<float>& rgba, int w, int h, int c)
{
    TField f{w, h, std::vector<float>(std::size_t(w) * std::size_t(h))};
    for (std::size_t i = 0; i < f.V.size(); ++i) f.V[i] = rgba[i * 4 + std::size_t(c)];
    return f;
}

// A height field as an 8-bit grey picture, row 0 at the top.
inline TRGBAImage GreyImage(int w, int h, const std::function<float(int, int)>& height)
{
    TRGBAImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto v = std::uint8_t(std::lround(std::clamp(height(x, y), 0.0f, 1.0f) * 255.0f));
            std::uint8_t* p = &image.Pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return image;
}

// Wet-area shape: area, centroid, aspect of the second moments (1 for a disc), perimeter
// (4-connected wet-dry edges) and extents along x and y (standard deviations).
struct TShape {
    double Area = 0.0, Cx = 0.0, Cy = 0.0, Aspect = 0.0, Perimeter = 0.0, SigmaX = 0.0, SigmaY = 0.0;
    double Roughness() const { return Area > 0.0 ? Perimeter * Perimeter / Area : 0.0; }
};

inline TShape Shape(const TField& wet)
{
    TShape s;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < wet.W && y < wet.H && wet.At(x, y) >= 0.5f; };
    for (int y = 0; y < wet.H; ++y)
        for (int x = 0; x < wet.W; ++x) {
            if (!in(x, y)) continue;
            s.Area += 1;
            sx += x;
            sy += y;
            sxx += double(x) * x;
            syy += double(y) * y;
            sxy += double(x) * y;
            s.Perimeter += int(!in(x + 1, y)) + int(!in(x - 1, y)) + int(!in(x, y + 1)) + int(!in(x, y - 1));
        }
    if (s.Area == 0) return s;
    s.Cx = sx / s.Area;
    s.Cy = sy / s.Area;
    const double vxx = sxx / s.Area - s.Cx * s.Cx, vyy = syy / s.Area - s.Cy * s.Cy, vxy = sxy / s.Area - s.Cx * s.Cy;
    const double tr = vxx + vyy, det = vxx * vyy - vxy * vxy, disc = std::sqrt(std::max(tr * tr / 4 - det, 0.0));
    const double l1 = tr / 2 + disc, l2 = tr / 2 - disc;
    s.Aspect = l2 > 0 ? std::sqrt(l1 / l2) : 0.0;
    s.SigmaX = std::sqrt(std::max(vxx, 0.0));
    s.SigmaY = std::sqrt(std::max(vyy, 0.0));
    return s;
}

inline bool AllFiniteNonNegative(const std::vector<float>& v, std::vector<int> channels = {0, 1, 2, 3})
{
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i])) return false;
        if (std::find(channels.begin(), channels.end(), int(i % 4)) != channels.end() && v[i] < 0.0f) return false;
    }
    return true;
}

// Pearson correlation of two fields over the texels where mask holds.
inline double Correlation(const TField& a, const TField& b, const std::vector<bool>& mask)
{
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < a.V.size(); ++i) {
        if (!mask[i]) continue;
        n += 1;
        sa += a.V[i];
        sb += b.V[i];
        saa += double(a.V[i]) * a.V[i];
        sbb += double(b.V[i]) * b.V[i];
        sab += double(a.V[i]) * b.V[i];
    }
    if (n < 2) return 0.0;
    const double va = saa / n - (sa / n) * (sa / n), vb = sbb / n - (sb / n) * (sb / n);
    if (va <= 0 || vb <= 0) return 0.0;
    return (sab / n - (sa / n) * (sb / n)) / std::sqrt(va * vb);
}

// Writes a grey picture of field (value 0 -> white, scale -> black) when QUILLORA_TEST_PICTURES
// names a folder; row 0 (GL bottom) at the picture's bottom.
inline void WritePicture(const std::string& name, const TField& f, float scale)
{
    const char* dir = std::getenv("QUILLORA_TEST_PICTURES");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(f.W), png_uint_32(f.H), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(std::size_t(f.W));
    for (int y = f.H - 1; y >= 0; --y) {
        for (int x = 0; x < f.W; ++x)
            row[std::size_t(x)] = std::uint8_t(std::lround(255.0f * (1.0f - std::clamp(f.At(x, y) / scale, 0.0f, 1.0f))));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace quillora::test
