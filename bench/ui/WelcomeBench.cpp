// The welcome window with 20 recent artworks whose previews are 1920 x 1080 JPEGs, from its
// making to the first paint with every thumbnail, next to the reference: QImageReader decoding
// the same previews at thumbnail size. The window should take at most 1.5 times the reference.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "panels/FrameImageTree.h"
#include "services/FormWelcome.h"

namespace {

using namespace quillora;

struct TBenchWelcomeHost final : IWelcomeHost {
    bool OpenRecentArtwork(const std::string&, bool) override { return true; }
    void ShowInFileBrowser(const std::string&) override {}
    bool ShowWelcomeAtStart() const override { return true; }
    void SetShowWelcomeAtStart(bool) override {}
};

constexpr int Entries = 20;

// 20 documents with their previews and the list naming them, made once.
struct TRecentSet {
    QTemporaryDir Dir;
    QStringList Entries;
    TRecentSet()
    {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        std::ofstream list((Dir.path() + "/RecentFiles.txt").toStdString(), std::ios::binary);
        for (int i = 0; i < ::Entries; ++i) {
            picture.fill(QColor::fromHsv(i * 17 % 360, 120, 220));
            QPainter(&picture).drawEllipse(100 + i * 20, 100, 900, 700);
            const QString entry = Dir.path() + QStringLiteral("/artwork %1").arg(i);
            picture.save(entry + "_preview.jpg", "JPG", 90);
            std::ofstream(entry.toStdString() + ".qaw") << "x";
            list << entry.toStdString() << "\r\n";
            Entries << entry;
        }
    }
};

TRecentSet& Set()
{
    static TRecentSet set;
    return set;
}

void BM_WelcomeWindowFirstPaint(benchmark::State& state)
{
    TRecentSet& set = Set();
    TBenchWelcomeHost host;
    for (auto _ : state) {
        TFormWelcome w(nullptr, host, set.Dir.path() + "/RecentFiles.txt", nullptr);
        w.SetMaxMRUCount(Entries);  // "Max. Count" 20
        w.Init();
        const QImage painted = w.grab().toImage();
        benchmark::DoNotOptimize(painted.constBits());
        if (w.Tree().NodeCount() != Entries) state.SkipWithError("not every entry listed");
    }
}
BENCHMARK(BM_WelcomeWindowFirstPaint)->Unit(benchmark::kMillisecond);

void BM_WelcomePreviewDecodeReference(benchmark::State& state)
{
    TRecentSet& set = Set();
    const int size = TFrameImageTree::BaseThumbSizes[0];
    for (auto _ : state)
        for (const QString& entry : set.Entries) {
            QImageReader reader(entry + "_preview.jpg");
            reader.setScaledSize(reader.size().scaled(size, size, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
        }
}
BENCHMARK(BM_WelcomePreviewDecodeReference)->Unit(benchmark::kMillisecond);

} // namespace
