/*
 * Checks the UI helpers against numbers worked out by hand, from image scaling and window
 * placement to scrolling, ratios, cursors, combo boxes and previews. The placement helpers work on
 * rectangles and monitor lists passed in, so their results don't depend on the screen the tests
 * run on; other tests act on widgets or images they make themselves. Two things are shared by the
 * whole process: the TModGlyphs instance, whose lists stay at the last scale given, and the cursor
 * override stack, which a test should find and leave empty.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <cmath>

#include "UiTestSupport.h"
#include "foundation/ui/ModGlyphs.h"
#include "foundation/ui/UIHelpers.h"

using namespace quillora;

namespace {

// The format has an alpha channel, so a test can tell an empty border (alpha 0) from the opaque
// fill.
QImage Solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

TEST(UIHelpers, ScaleImageListCentresUpTo150PercentAndStretchesBeyond)
{
    TImageList list{QSize(16, 16), {Solid(16, 16, Qt::red)}};
    // 16 x 1.25 gives a 20 pixel cell, and the unscaled picture sits (20 - 16) / 2 = 2 pixels in.
    // It covers 2 to 17, so pixels 1 and 18 are the nearest empty ones.
    ScaleImageList(list, 1.25, false);
    EXPECT_EQ(list.Size, QSize(20, 20));
    const QImage& centred = list.Images[0];
    EXPECT_EQ(centred.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(centred.pixel(1, 1)), 0);   // the border of the larger cell stays empty
    EXPECT_EQ(centred.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(centred.pixelColor(17, 17), QColor(Qt::red));
    EXPECT_EQ(qAlpha(centred.pixel(18, 18)), 0);

    TImageList stretched{QSize(16, 16), {Solid(16, 16, Qt::red)}};
    ScaleImageList(stretched, 2.0, false);
    EXPECT_EQ(stretched.Images[0].size(), QSize(32, 32));
    EXPECT_EQ(stretched.Images[0].pixelColor(0, 0), QColor(Qt::red));

    TImageList forced{QSize(16, 16), {Solid(16, 16, Qt::red)}};
    // The last argument forces stretching at a scale that would otherwise centre, so red reaches
    // the corner.
    ScaleImageList(forced, 1.25, true);
    EXPECT_EQ(forced.Images[0].pixelColor(0, 0), QColor(Qt::red));

    TImageList same{QSize(16, 16), {Solid(16, 16, Qt::red)}};
    const qint64 key = same.Images[0].cacheKey();
    // A scale of 1 leaves the images untouched even when stretching is forced. A redrawn image
    // would have a new cache key, although its pixels looked the same.
    ScaleImageList(same, 1.0, true);
    EXPECT_EQ(same.Images[0].cacheKey(), key);
}

TEST(UIHelpers, GlyphModuleRescalesItsListsOnce)
{
    TModGlyphs& glyphs = TModGlyphs::Instance();
    glyphs.Init(1.0);
    EXPECT_EQ(glyphs.ILGlyph24.Size, QSize(24, 24));
    // The second scale counts from the unscaled lists: 24 x 1.5 = 36, and ILGlyphs at 24 comes
    // from 16 pixel cells.
    glyphs.Init(1.5);
    EXPECT_EQ(glyphs.ILGlyphs.Size, QSize(24, 24));
    EXPECT_EQ(glyphs.ILGlyph24.Size, QSize(36, 36));
    EXPECT_EQ(glyphs.ILGlyph24.Images[0].size(), QSize(36, 36));
}

// Size is the whole thumbnail and Picture the part of it the source covers; they differ only where
// a square thumbnail gets bars of fill colour.
struct TThumbCase {
    const char* Name;
    QSize Src;
    int MaxSize;
    bool Square;
    QSize Size;
    QRect Picture;  // where the source lands
};
std::ostream& operator<<(std::ostream& os, const TThumbCase& c) { return os << c.Name; }
class Thumbnail : public ::testing::TestWithParam<TThumbCase> {};
TEST_P(Thumbnail, FitsWithoutEnlarging)
{
    const TThumbCase& c = GetParam();
    const QImage src = Solid(c.Src.width(), c.Src.height(), Qt::blue);
    const QImage t = MakeThumbnail(src, c.MaxSize, c.Square, QColor(240, 240, 240));
    EXPECT_EQ(t.size(), c.Size);
    EXPECT_EQ(t.pixelColor(c.Picture.center()), QColor(Qt::blue));
    if (c.Square && c.Picture.top() > 0) {  // the fill above the picture, the picture from its top row
        EXPECT_EQ(t.pixelColor(c.Picture.center().x(), c.Picture.top() - 1), QColor(240, 240, 240));
        EXPECT_EQ(t.pixelColor(c.Picture.center().x(), c.Picture.top()), QColor(Qt::blue));
    }
}
// WideSquare: 100 x 50 shrinks to 40 x 20 and is centred in 40 x 40, so it starts at row (40 - 20)
// / 2 = 10 with fill above and below. A source that already fits keeps its size and is not padded,
// even when a square is asked for.
INSTANTIATE_TEST_SUITE_P(Cases, Thumbnail,
                         ::testing::Values(TThumbCase{"FitsAlready", {100, 50}, 200, false, {100, 50}, {0, 0, 100, 50}},
                                           TThumbCase{"FitsAlreadySquareIgnored", {100, 50}, 200, true, {100, 50}, {0, 0, 100, 50}},
                                           TThumbCase{"WideSquare", {100, 50}, 40, true, {40, 40}, {0, 10, 40, 20}},
                                           TThumbCase{"Wide", {100, 50}, 40, false, {40, 20}, {0, 0, 40, 20}},
                                           TThumbCase{"Tall", {50, 100}, 40, false, {20, 40}, {0, 0, 20, 40}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UIHelpers, KeepFormOnScreenUsesTheUnionOfMonitors)
{
    // Together they span x from -1280 to 1920 and y from 0 to 1080, and that one rectangle is the
    // limit.
    const QList<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};  // second left of primary
    EXPECT_EQ(KeepFormOnScreen(QRect(1620, 100, 300, 200), monitors), QRect(1620, 100, 300, 200));  // flush right
    // The right edge would be at 2000, 80 past the limit, so x goes back from 1700 to 1620.
    EXPECT_EQ(KeepFormOnScreen(QRect(1700, 100, 300, 200), monitors), QRect(1620, 100, 300, 200));
    // The bottom limit is 1080 from the taller monitor, giving y = 1080 - 200 = 880, although the
    // left monitor ends at 1024.
    EXPECT_EQ(KeepFormOnScreen(QRect(-1400, 950, 300, 200), monitors), QRect(-1280, 880, 300, 200));
    // A window larger than the union keeps its size and is lined up with the top-left corner.
    EXPECT_EQ(KeepFormOnScreen(QRect(50, 50, 4000, 2000), monitors), QRect(-1280, 0, 4000, 2000));
}

TEST(UIHelpers, APlacementOnAMonitorThatIsGoneComesBackOnThePrimary)
{
    const QRect primary(0, 0, 1920, 1040);
    const QList<QRect> monitors{QRect(0, 0, 1920, 1080)};
    EXPECT_EQ(FitPlacementOnScreen(QRect(100, 100, 300, 400), monitors, primary), QRect(100, 100, 300, 400));
    // Only the coordinate that is out of range changes: x is brought to 0 while y stays 300.
    EXPECT_EQ(FitPlacementOnScreen(QRect(-1200, 300, 300, 400), monitors, primary), QRect(0, 300, 300, 400));
    // The limits come from primary, not from the monitor: x = 1920 - 300 = 1620 and y = 1040 - 400
    // = 640, where the monitor's 1080 would give 680.
    EXPECT_EQ(FitPlacementOnScreen(QRect(2500, 3000, 300, 400), monitors, primary), QRect(1620, 640, 300, 400));
    // Unlike KeepFormOnScreen, this one also shrinks a window that is too large for the primary.
    EXPECT_EQ(FitPlacementOnScreen(QRect(-5000, 0, 3000, 2000), monitors, primary), QRect(0, 0, 1920, 1040));
    // Mostly off screen but with its caption reachable, a window stays where the user put it.
    EXPECT_EQ(FitPlacementOnScreen(QRect(1800, 200, 300, 400), monitors, primary), QRect(1800, 200, 300, 400));
}

struct TWheelCase {
    int PPI, Lines, Steps;
};
class Wheel : public ::testing::TestWithParam<TWheelCase> {};
TEST_P(Wheel, StepsScaleWithTheDPI)
{
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(2000, 5000);
    area.setWidget(content);
    area.resize(200, 200);
    // With a single step of 1 the scroll bar's value equals the number of steps, so both can be
    // checked against Steps.
    area.verticalScrollBar()->setSingleStep(1);
    const int steps = ScrollBoxMouseWheel(area, false, -120, GetParam().PPI, GetParam().Lines);
    EXPECT_EQ(steps, GetParam().Steps);
    EXPECT_EQ(area.verticalScrollBar()->value(), GetParam().Steps);
    // A notch the other way must undo the first one exactly, so rounding can't let the position
    // drift.
    ScrollBoxMouseWheel(area, false, 120, GetParam().PPI, GetParam().Lines);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}
// Steps are Lines x PPI / 96, rounded with halves going to the even number: 144 gives 4.5 and so
// 4, 120 gives 3.75 and so 4.
INSTANTIATE_TEST_SUITE_P(Dpi, Wheel, ::testing::Values(TWheelCase{96, 3, 3}, TWheelCase{144, 3, 4}, TWheelCase{120, 3, 4},
                                                       TWheelCase{192, 3, 6}),
                         [](const auto& info) { return "Ppi" + std::to_string(info.param.PPI); });

TEST(UIHelpers, RatioAccessorsGuardZeroRangesNaNAndOverflow)
{
    QSlider slider;
    slider.setRange(0, 0);
    // An empty range has no ratio; the answer is 0 instead of a division by zero.
    EXPECT_EQ(GetTrackBarRatio(slider), 0.0f);
    slider.setRange(0, 200);
    slider.setValue(50);
    EXPECT_FLOAT_EQ(GetTrackBarRatio(slider), 0.25f);
    // Ratios outside 0 to 1 are clamped, infinity included, and NaN counts as 0. The last case
    // shows rounding: 0.0078125 x 200 = 1.5625 becomes 2, where truncation would give 1.
    struct {
        float Ratio;
        int Value;
    } cases[] = {{0.5f, 100}, {1.5f, 200}, {-0.5f, 0}, {std::nanf(""), 0}, {INFINITY, 200}, {0.0078125f, 2}};
    for (auto c : cases) {
        SetTrackBarRatio(slider, c.Ratio);
        EXPECT_EQ(slider.value(), c.Value) << c.Ratio;
        QProgressBar bar;
        bar.setRange(0, 200);
        SetProgressBarRatio(bar, c.Ratio);
        EXPECT_EQ(bar.value(), c.Value) << c.Ratio;
    }
}

TEST(UIHelpers, NestedCursorGuardsRestoreInReverseOrder)
{
    // The override cursor belongs to the whole application, so one left behind by an earlier test
    // would spoil every check below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        ICursor outer = SetAutoHourGlass();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            ICursor inner = SetAutoCursor(Qt::CrossCursor);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Unwinding destroys the guard, so the wait cursor goes away even when the work under it
    // throws.
    try {
        ICursor busy = SetAutoHourGlass();
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UIHelpers, EdgeAndOverlapTests)
{
    const QRect main(100, 100, 800, 600);
    EXPECT_TRUE(IsFormAtTop(QRect(300, 100, 10, 10), main));
    // The right edges meet: 890 + 10 = 100 + 800.
    EXPECT_TRUE(IsFormAtRight(QRect(890, 300, 10, 10), main));
    EXPECT_TRUE(IsFormAtBottom(QRect(300, 690, 10, 10), main));
    EXPECT_TRUE(IsFormAtLeft(QRect(100, 300, 10, 10), main));
    EXPECT_TRUE(IsFormInsideRect(QRect(100, 100, 800, 600), main));
    EXPECT_FALSE(IsFormInsideRect(QRect(100, 100, 801, 600), main));
    EXPECT_TRUE(IsFormOverlapping(QRect(900, 300, 50, 50), main, 0));   // touching counts
    // The form starts at x = 900, just where main ends. A margin of -1 asks for a real overlap, so
    // touching is no longer enough.
    EXPECT_FALSE(IsFormOverlapping(QRect(900, 300, 50, 50), main, -1));
    // The form sticks out by 10, within the margin of 15; in the next check it sticks out by 20 on
    // the left.
    EXPECT_TRUE(IsFormWithin(QRect(90, 90, 100, 100), main, 15));
    EXPECT_FALSE(IsFormWithin(QRect(80, 90, 100, 100), main, 15));
}

TEST(UIHelpers, CenterControlKeepAspectShrinksAWideControl)
{
    // The width becomes 296 and the height follows the aspect ratio: 200 x 296 / 400 = 148.
    EXPECT_EQ(CenterControlKeepAspect(QRect(0, 0, 400, 200), QSize(300, 400), true), QRect(1, 0, 296, 148));
    // A control that fits keeps its size and is centred: (300 - 100) / 2 = 100 and (400 - 50) / 2
    // = 175.
    EXPECT_EQ(CenterControlKeepAspect(QRect(0, 0, 100, 50), QSize(300, 400), false), QRect(100, 175, 100, 50));
    // A parent without width leaves the control where it was.
    EXPECT_EQ(CenterControlKeepAspect(QRect(5, 5, 100, 50), QSize(0, 400), false), QRect(5, 5, 100, 50));
}

TEST(UIHelpers, ComboBoxAndTabAccessors)
{
    QComboBox combo;
    EXPECT_EQ(GetComboBoxSelectedText(combo), "");
    combo.addItems({"Rice paper", "Silk", "Canvas"});
    EXPECT_EQ(FindComboBoxItem(combo, "Silk"), 1);
    EXPECT_EQ(FindComboBoxItem(combo, "silk"), -1);
    combo.setCurrentIndex(2);
    int changes = 0;
    // Connected after the first selection, so only the two cycling steps count.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, [&] { ++changes; });
    // False steps forward and wraps from the last item to the first; true steps back and wraps the
    // other way.
    CycleComboBox(combo, false);
    EXPECT_EQ(combo.currentIndex(), 0);
    CycleComboBox(combo, true);
    EXPECT_EQ(GetComboBoxSelectedText(combo), "Canvas");
    EXPECT_EQ(changes, 2);

    QTabWidget tabs;
    for (const char* name : {"Brush", "Paper", "Water"}) tabs.addTab(new QWidget, name);
    EXPECT_EQ(CountVisibleTabs(tabs), 3);
    HidePageTabs(tabs, 2);
    // Hiding the tabs doesn't hide the page: none is visible in the bar, yet page 2 is current.
    EXPECT_EQ(CountVisibleTabs(tabs), 0);
    EXPECT_EQ(tabs.currentIndex(), 2);
}

TEST(UIHelpers, NoPreviewPicture)
{
    const QImage image = CreateNoPreviewBitmap(96, 9);
    EXPECT_EQ(image.size(), QSize(96, 96));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(95, 95), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // Counts pixels that are neither background nor border, which finds the text without depending
    // on the font's exact shapes.
    int grey = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) grey += image.pixelColor(x, y) != QColor(Qt::white) && image.pixelColor(x, y) != QColor(192, 192, 192);
    EXPECT_GT(grey, 20);  // the text is there
}

} // namespace

namespace {

struct TAttachCase {
    const char* Name;
    int Mode;
    QList<QRect> Moved;  // of the three windows below, after the main window moved by (50, 20)
};
std::ostream& operator<<(std::ostream& os, const TAttachCase& c) { return os << c.Name; }
class AttachedForms : public ::testing::TestWithParam<TAttachCase> {};
TEST_P(AttachedForms, FollowTheMainWindow)
{
    const QRect main(150, 120, 800, 600);  // moved from (100, 100)
    // MoveAttachedForms reads the old corner to get the shift, (50, 20), and then stores the new
    // corner here, so the next move is measured from the right place.
    QPoint old(100, 100);
    QList<QRect> forms{QRect(300, 300, 100, 100),    // over the main window
                       QRect(140, 110, 100, 100),    // just outside its top-left corner
                       QRect(1500, 900, 100, 100)};  // far away
    MoveAttachedForms(main, old, forms, GetParam().Mode);
    EXPECT_EQ(forms, GetParam().Moved);
    EXPECT_EQ(old, QPoint(150, 120));
}
// Mode 0 moves every window by the shift, so 300, 300 becomes 350, 320. Modes 1 and 2 leave the
// far one at 1500, 900.
INSTANTIATE_TEST_SUITE_P(
    Modes, AttachedForms,
    ::testing::Values(TAttachCase{"Every", 0, {QRect(350, 320, 100, 100), QRect(190, 130, 100, 100), QRect(1550, 920, 100, 100)}},
                      TAttachCase{"Overlapping", 1, {QRect(350, 320, 100, 100), QRect(190, 130, 100, 100), QRect(1500, 900, 100, 100)}},
                      TAttachCase{"Within15", 2, {QRect(350, 320, 100, 100), QRect(190, 130, 100, 100), QRect(1500, 900, 100, 100)}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(UIHelpers, HudSpriteHitIsStrict)
{
    // The position is the sprite's centre, so it spans 90 to 110 by 95 to 105, and points on the
    // edge itself miss.
    const QPointF centre(100, 100);
    const QSizeF size(20, 10);
    EXPECT_TRUE(IsPointInHUDSprite(centre, size, 109.9, 104.9));
    EXPECT_FALSE(IsPointInHUDSprite(centre, size, 110, 100));
    EXPECT_FALSE(IsPointInHUDSprite(centre, size, 100, 95));
}

TEST(UIHelpers, PreviewFromAFileAndFrames)
{
    const std::string path = test::ScreenshotPath("preview-source") + ".png";
    Solid(300, 150, Qt::darkGreen).save(QString::fromStdString(path));
    const QImage preview = LoadPreviewBitmap(QString::fromStdString(path), 60, false);
    EXPECT_EQ(preview.size(), QSize(60, 30));
    // A file that can't be read gives a null image, so callers must check for it before use.
    EXPECT_TRUE(LoadPreviewBitmap("/nonexistent/picture.png", 60, true).isNull());
    QImage framed = Solid(10, 10, Qt::white);
    FrameBitmap(framed, Qt::black);
    EXPECT_EQ(framed.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(framed.pixelColor(9, 9), QColor(Qt::black));
    EXPECT_EQ(framed.pixelColor(5, 5), QColor(Qt::white));
    // With a third argument the inside is filled as well; without it only the frame is drawn, as
    // the white centre above shows.
    FrameBitmap(framed, Qt::black, Qt::red);
    EXPECT_EQ(framed.pixelColor(5, 5), QColor(Qt::red));
}

TEST(UIHelpers, TranslatedComboItemsKeepTheSelection)
{
    QComboBox combo;
    combo.addItems({"a", "b"});
    combo.setCurrentIndex(1);
    TranslateComboItems(combo, {"Rice paper", "Silk"});
    EXPECT_EQ(combo.itemText(0), "Rice paper");  // the English catalogue gives the text back
    EXPECT_EQ(combo.currentIndex(), 1);
}

} // namespace
