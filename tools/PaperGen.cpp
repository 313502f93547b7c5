// quillora-papergen: makes the factory paper and noise pictures the engine loads.
//
//   quillora-papergen <Default data folder>
//
// writes, under the folder:
//   Data/Paper/Xuan/PaperData1.qim .. PaperData3.qim  height fields (8-bit grey JPEG), tileable
//   Data/Paper/Xuan/DisorderMap.png                   pinning disorder (RGB), tileable
//   Data/Noise/NoiseMap.png                           256 x 256 white noise (RGB)
//   Data/Noise/SmoothNoiseMap.png                     160 x 160 smooth grey noise
//
// An absorbent paper of long plant fibres is a felt: fibres lie at random with a preferred
// direction (the direction the sheet was drawn from the vat), bend slowly along their length,
// and pile up where they cross. Its height field is that pile, softened a little and quantised.
// Everything is drawn from one fixed seed, so the files are the same on every run.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>
#include <png.h>

namespace {

namespace fs = std::filesystem;

// A float field that wraps around at its edges (the pictures tile on the paper).
struct TField {
    int W = 0, H = 0;
    std::vector<double> V;
    TField(int w, int h) : W(w), H(h), V(std::size_t(w) * std::size_t(h), 0.0) {}
    double& At(int x, int y) { return V[std::size_t(((y % H) + H) % H) * std::size_t(W) + std::size_t(((x % W) + W) % W)]; }
    double At(int x, int y) const
    {
        return V[std::size_t(((y % H) + H) % H) * std::size_t(W) + std::size_t(((x % W) + W) % W)];
    }
};

// Separable Gaussian blur with wrap-around.
TField Blur(const TField& f, double sigma)
{
    const int r = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<double> k(std::size_t(2 * r + 1));
    double sum = 0.0;
    for (int i = -r; i <= r; ++i) sum += k[std::size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& v : k) v /= sum;
    TField a(f.W, f.H), b(f.W, f.H);
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
            double s = 0.0;
            for (int i = -r; i <= r; ++i) s += k[std::size_t(i + r)] * f.At(x + i, y);
            a.At(x, y) = s;
        }
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
            double s = 0.0;
            for (int i = -r; i <= r; ++i) s += k[std::size_t(i + r)] * a.At(x, y + i);
            b.At(x, y) = s;
        }
    return b;
}

// Stretches the field so that its low and high percentiles land on lo and hi.
void Normalise(TField& f, double lo, double hi)
{
    std::vector<double> sorted = f.V;
    std::sort(sorted.begin(), sorted.end());
    const double p0 = sorted[sorted.size() / 200], p1 = sorted[sorted.size() - 1 - sorted.size() / 200];
    const double span = std::max(p1 - p0, 1e-9);
    for (double& v : f.V) v = std::clamp(lo + (v - p0) / span * (hi - lo), 0.0, 1.0);
}

struct TFibreLayout {
    int Count;             // fibres per sheet
    double MinLength, MaxLength;  // texels
    double Width;          // texels across a fibre
    double PreferredRad;   // preferred direction (0: along x)
    double SpreadRad;      // standard deviation of the direction about it
    double BendRad;        // random bend per texel of length
    double PulpWeight;     // weight of the fine pulp between fibres
};

// Lays the fibres as soft-edged lines whose heights add up where they cross.
TField LayFibres(int w, int h, const TFibreLayout& layout, std::mt19937& rng)
{
    TField f(w, h);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> spread(0.0, layout.SpreadRad), bend(0.0, layout.BendRad);
    const double halfWidth = layout.Width * 0.5;
    const int reach = int(std::ceil(halfWidth + 1.0));
    for (int n = 0; n < layout.Count; ++n) {
        double x = uni(rng) * w, y = uni(rng) * h;
        double angle = layout.PreferredRad + spread(rng);
        const double length = layout.MinLength + uni(rng) * (layout.MaxLength - layout.MinLength);
        const double height = 0.5 + 0.5 * uni(rng);
        for (double s = 0.0; s < length; s += 0.5) {
            // Ends taper, so fibre tips do not stand up as cliffs.
            const double taper = std::min(1.0, std::min(s, length - s) / 4.0 + 0.2);
            const int cx = int(std::floor(x)), cy = int(std::floor(y));
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const double d = std::hypot(cx + dx + 0.5 - x, cy + dy + 0.5 - y);
                    if (d > halfWidth + 0.5) continue;
                    const double cover = std::clamp(halfWidth + 0.5 - d, 0.0, 1.0);
                    double& v = f.At(cx + dx, cy + dy);
                    // Half-texel steps would count each texel twice; keep the larger cover.
                    v = std::max(v, 0.0) + 0.25 * cover * height * taper;
                }
            angle += bend(rng);
            x += 0.5 * std::cos(angle);
            y += 0.5 * std::sin(angle);
        }
    }
    // Fine pulp fills the gaps: blurred white noise.
    TField pulp(w, h);
    for (double& v : pulp.V) v = uni(rng);
    pulp = Blur(pulp, 1.5);
    for (std::size_t i = 0; i < f.V.size(); ++i) f.V[i] = std::sqrt(f.V[i]) + layout.PulpWeight * pulp.V[i];
    return f;
}

std::vector<std::uint8_t> Quantise(const TField& f)
{
    std::vector<std::uint8_t> out(f.V.size());
    for (std::size_t i = 0; i < f.V.size(); ++i) out[i] = std::uint8_t(std::lround(std::clamp(f.V[i], 0.0, 1.0) * 255.0));
    return out;
}

void WriteGreyJPEG(const fs::path& path, int w, int h, const std::vector<std::uint8_t>& grey, int quality)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(grey.data() + std::size_t(cinfo.next_scanline) * std::size_t(w));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// channels: 1 grey, 3 RGB (interleaved).
void WritePNG(const fs::path& path, int w, int h, int channels, const std::vector<std::uint8_t>& pixels)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("PNG encoding failed for " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + std::size_t(y) * std::size_t(w) * std::size_t(channels)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// One height field: fibres, softened by a blur under a texel, stretched to the 8-bit range.
std::vector<std::uint8_t> MakeSheet(int size, const TFibreLayout& layout, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    TField f = Blur(LayFibres(size, size, layout, rng), 0.7);
    Normalise(f, 0.08, 0.92);
    return Quantise(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillora-papergen <Default data folder>\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const fs::path paper = root / "Data" / "Paper" / "Xuan", noise = root / "Data" / "Noise";
        fs::create_directories(paper);
        fs::create_directories(noise);

        // Three sheets of the same paper: fine, drawn with a clear grain along x; medium; coarse.
        constexpr int Sheet = 256;
        const TFibreLayout fine{2200, 12.0, 60.0, 1.2, 0.0, 0.35, 0.02, 0.35};
        const TFibreLayout medium{1400, 16.0, 90.0, 1.8, 0.0, 0.5, 0.03, 0.3};
        const TFibreLayout coarse{700, 20.0, 120.0, 2.6, 0.0, 0.7, 0.04, 0.25};
        WriteGreyJPEG(paper / "PaperData1.qim", Sheet, Sheet, MakeSheet(Sheet, fine, 1001u), 88);
        WriteGreyJPEG(paper / "PaperData2.qim", Sheet, Sheet, MakeSheet(Sheet, medium, 1002u), 88);
        WriteGreyJPEG(paper / "PaperData3.qim", Sheet, Sheet, MakeSheet(Sheet, coarse, 1003u), 88);

        // Disorder: smooth cloudy variation of the sizing (red), a finer one (green), and the
        // fibre grain itself (blue), all tileable.
        {
            constexpr int N = 256;
            std::mt19937 rng(2001u);
            std::uniform_real_distribution<double> uni(0.0, 1.0);
            TField cloud(N, N), fine2(N, N);
            for (double& v : cloud.V) v = uni(rng);
            for (double& v : fine2.V) v = uni(rng);
            cloud = Blur(cloud, 6.0);
            fine2 = Blur(fine2, 1.2);
            Normalise(cloud, 0.0, 1.0);
            Normalise(fine2, 0.0, 1.0);
            TField grain = Blur(LayFibres(N, N, fine, rng), 0.7);
            Normalise(grain, 0.0, 1.0);
            std::vector<std::uint8_t> rgb(std::size_t(N) * N * 3);
            for (std::size_t i = 0; i < cloud.V.size(); ++i) {
                rgb[i * 3 + 0] = std::uint8_t(std::lround(cloud.V[i] * 255.0));
                rgb[i * 3 + 1] = std::uint8_t(std::lround(fine2.V[i] * 255.0));
                rgb[i * 3 + 2] = std::uint8_t(std::lround(grain.V[i] * 255.0));
            }
            WritePNG(paper / "DisorderMap.png", N, N, 3, rgb);
        }
        // White noise, three independent channels.
        {
            constexpr int N = 256;
            std::mt19937 rng(3001u);
            std::vector<std::uint8_t> rgb(std::size_t(N) * N * 3);
            for (auto& v : rgb) v = std::uint8_t(rng() & 0xFFu);
            WritePNG(noise / "NoiseMap.png", N, N, 3, rgb);
        }
        // Smooth grey noise: blurred white noise stretched to the full range.
        {
            constexpr int N = 160;
            std::mt19937 rng(4001u);
            std::uniform_real_distribution<double> uni(0.0, 1.0);
            TField f(N, N);
            for (double& v : f.V) v = uni(rng);
            f = Blur(f, 2.5);
            Normalise(f, 0.0, 1.0);
            WritePNG(noise / "SmoothNoiseMap.png", N, N, 1, Quantise(f));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillora-papergen: %s\n", e.what());
        return 1;
    }
    return 0;
}
