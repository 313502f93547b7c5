// The special-effects window as the main window makes it: opened from the View menu, a control
// map typed into its file box, the channels switched and GO pressed; checked on the water of the
// painting, the counter, the hints and the undo step the run leaves.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/FormMainCommands.h"
#include "gl/GLTextureTransfer.h"
#include "panels/GradientEditor.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/GradientEditSet.h"
#include "panels/effects/FrSFX.h"
#include "files/Snapshotter.h"
#include "files/ui/FrameNavigator.h"
#include "panels/oil/FrOilPaint.h"
#include "panels/refimage/UIRefImage.h"
#include "panels/widgets/BarSpinEdit.h"
#include "params/EngineSettings.h"
#include "panels/widgets/FrameProfileManager.h"
#include "params/SettingsModel.h"
#include "foundation/Formatting.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <span>
#include <vector>
#include <string>

namespace quillora {
namespace {

// A hostile file is refused from what it says of itself, without reading it whole: well within
// this, however loaded the machine.
constexpr qint64 RefusedWithinMs = 15000;

using test::MeanDifference;
using test::WaitUntil;

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string BigEndian(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG file of 1 KiB whose header claims side x side pixels.
std::string HugePngHeader(std::uint32_t side)
{
    const std::string ihdr = "IHDR" + BigEndian(side) + BigEndian(side) + std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + ihdr + BigEndian(Crc32(ihdr));
    png.resize(1024, '\0');
    return png;
}

// Frames held while it lives: the maps are read between two steps.
struct TFramesHeld {
    explicit TFramesHeld(TFormMain& form) : F(form) { F.PushPauseGPU(); }
    ~TFramesHeld() { F.PopPauseGPU(); }
    TFramesHeld(const TFramesHeld&) = delete;
    TFramesHeld& operator=(const TFramesHeld&) = delete;
    TFormMain& F;
};

class EffectsPanel : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        MakeForm(false);
        ASSERT_FALSE(Panel()) << "the effects window is made on first use";
        ASSERT_TRUE(S().Presets().SFX.CurrentProfile() >= 0) << "its last preset is applied with the painting";
        S().Undo().SetAutoUndoLevel(false);
        S().Undo().SetLevelOfUndo(20);
        Form->Commands().Action("Action_Show_SFX")->trigger();
        ASSERT_TRUE(Panel());
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().SFXWindow()->isVisible(); }));
    }
    TFrSFX* Panel() const { return Form->Tools().SFXPanel(); }
    TPaintingSession& S() { return *Form->Session(); }
    TSFXMan& SFX() { return S().Support().SFXMan; }
    template <class W> W* Control(const char* name) const
    {
        W* w = Panel()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // The file typed into the control map's file box, as a painter types it.
    void TypeMapFile(TUIRefImage* panel, const QString& path)
    {
        QLineEdit* edit = panel->FilenameEdit();
        edit->setText(path);
        emit edit->editingFinished();
    }
    // A control map of the paper's size: black, a green square (a source) at the left, a red
    // bar (a block) top to bottom over its right edge; the first pixel's red is firstRed.
    QString MakeMap(const QString& name, int firstRed = 0)
    {
        QImage map(192, 128, QImage::Format_RGB32);
        map.fill(Qt::black);
        for (int y = 44; y < 84; ++y)
            for (int x = 24; x < 64; ++x) map.setPixel(x, y, qRgb(0, 255, 0));
        for (int y = 0; y < 128; ++y)
            for (int x = 60; x < 66; ++x) map.setPixel(x, y, qRgb(255, 0, 0));
        map.setPixel(0, 0, qRgb(firstRed, 0, 0));
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(map.save(path));
        return path;
    }
    // Mean water (held and on the surface) of Dist0Map over a part of the paper's width.
    double Water(const TMapDump& d, double x0, double x1, double y0 = 0.0, double y1 = 1.0) const
    {
        double sum = 0;
        int n = 0;
        for (int y = int(y0 * d.Height); y < int(y1 * d.Height); ++y)
            for (int x = int(x0 * d.Width); x < int(x1 * d.Width); ++x) {
                const std::size_t i = (std::size_t(y) * std::size_t(d.Width) + std::size_t(x)) * 4;
                sum += std::max(0.0f, d.Texels[i]) + std::max(0.0f, d.Texels[i + 2]);
                ++n;
            }
        return n ? sum / n : 0.0;
    }
    TMapDump Map(const std::string& name)
    {
        Form->Canvas()->makeCurrent();
        for (TMapDump& d : S().ReadMaps())
            if (d.Name == name) return d;
        ADD_FAILURE() << name << " not read";
        return {};
    }
    // Every map of the painting but the scratch ones (the populations follow Dist0Map).
    std::vector<TMapDump> Maps()
    {
        Form->Canvas()->makeCurrent();
        std::vector<TMapDump> out;
        for (TMapDump& d : S().ReadMaps())
            if (d.Name != "SupPaintMap" && d.Name != "Dist1Map" && d.Name != "Dist2Map") out.push_back(std::move(d));
        return out;
    }

    QTemporaryDir Dir;
};

TEST_F(EffectsPanel, AMapRunFeedsWaterUpToTheBlockStopsAtItsCountDriesAndUndoesExactly)
{
    TypeMapFile(Panel()->ControlMapPanel(), MakeMap("map.png"));
    ASSERT_TRUE(SFX().SFXMapTextureLoaded) << "the control map reached the effect";
    ASSERT_TRUE(RunFrames(2));
    Control<QToolButton>("FrLEDButton_SFX_Src")->click();
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX")->setValue(0.5);
    Control<QToolButton>("FrLEDButton_SFX_Block")->click();
    Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->setValue(80);
    EXPECT_FLOAT_EQ(SFX().Multiplier(TSFXInput::siSource), 0.5f);
    const std::vector<TMapDump> before = Maps();
    const int undoSteps = S().Undo().UndoCount();

    Panel()->GoButton()->click();
    EXPECT_TRUE(SFX().FrameCounterEnabled());
    EXPECT_EQ(S().Undo().UndoCount(), undoSteps + 1) << "a run is one undo step";
    ASSERT_TRUE(WaitUntil([&] { return SFX().CurrentFrameCount() >= 60; }, 60000)) << "the run counts frames";
    {
        const TFramesHeld held(*Form);
        const TMapDump w = Map("Dist0Map");
        ASSERT_GT(w.Width, 0);
        const double square = Water(w, 30.0 / 192, 56.0 / 192, 0.4, 0.6);
        const double beyond = Water(w, 66.0 / 192, 76.0 / 192);
        EXPECT_GT(square, 0.05) << "the source's square holds water";
        EXPECT_LT(beyond, 1e-4) << "no water past the block (without it about 1.5e-3 gets there)";
        EXPECT_LT(Water(w, 0.0, 20.0 / 192, 0.0, 0.2), 0.001) << "black paper away from the source stays dry";
    }
    // The run ends after its count by itself, GO comes up and the paper dries.
    ASSERT_TRUE(WaitUntil([&] { return !Panel()->GoButton()->isChecked(); }, 60000));
    EXPECT_FALSE(SFX().FrameCounterEnabled());
    EXPECT_EQ(SFX().CurrentFrameCount(), 81) << "the count passed its maximum";
    EXPECT_EQ(Panel()->FrameCounterLabel()->text(), QStringLiteral("081 /"));
    ASSERT_TRUE(RunFrames(20));
    EXPECT_LT(Water(Map("Dist0Map"), 0.0, 1.0), 0.001) << "dried when done";

    Form->Commands().Action("Action_Undo")->trigger();
    ASSERT_TRUE(RunFrames(2));
    const std::vector<TMapDump> after = Maps();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << before[i].Name << " restored";
}

// The source colour map: its colour goes into the water the control map feeds, where the colour
// map is coloured, and shows in the painting. Blue over the square's lower half, clear above.
TEST_F(EffectsPanel, TheSourceColourMapColoursTheRunsWaterWhereItIsColouredAndThePaintingShowsIt)
{
    Panel()->DisplayCombo()->setCurrentIndex(0);  // the painting alone, no map drawn over it
    TypeMapFile(Panel()->ControlMapPanel(), MakeMap("map.png"));
    QImage colours(192, 128, QImage::Format_ARGB32);
    colours.fill(Qt::transparent);
    for (int y = 64; y < 128; ++y)
        for (int x = 0; x < 192; ++x) colours.setPixel(x, y, qRgba(0, 0, 255, 255));
    ASSERT_TRUE(colours.save(Dir.filePath("colours.png")));
    TypeMapFile(Panel()->ColorMapPanel(), Dir.filePath("colours.png"));
    ASSERT_TRUE(SFX().SrcColMapTextureLoaded) << "the colour map reached the effect";
    Control<QToolButton>("FrLEDButton_SFX_SrcColorMap")->click();
    EXPECT_TRUE(SFX().SrcColMapEnabled);
    Control<QToolButton>("FrLEDButton_SFX_Src")->click();
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX")->setValue(0.5);
    Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->setValue(400);
    const auto grab = [&] {
        Form->Canvas()->update();
        EXPECT_TRUE(RunFrames(3));
        return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const auto bluish = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += qBlue(c) > qRed(c) + 40;
            }
        return n;
    };
    const QImage before = grab();
    EXPECT_EQ(bluish(before), 0);

    Panel()->GoButton()->click();
    EXPECT_TRUE(S().Sim().Env.SrcColMapApply);
    ASSERT_TRUE(WaitUntil([&] { return SFX().CurrentFrameCount() >= 60; }, 60000)) << "the run counts frames";
    {
        const TFramesHeld held(*Form);
        const TMapDump paint = Map("PaintMap");
        ASSERT_GT(paint.Width, 0);
        // Pigment amount and blue minus red (light given back) over picture rows y0..y1, columns
        // x0..x1 (texture rows run bottom up).
        const auto pigment = [&](int x0, int x1, int y0, int y1) {
            double amount = 0, blue = 0;
            int n = 0;
            for (int py = y0; py < y1; ++py)
                for (int px = x0; px < x1; ++px) {
                    const int x = px * paint.Width / 192, y = (127 - py) * paint.Height / 128;
                    const std::size_t i = (std::size_t(y) * std::size_t(paint.Width) + std::size_t(x)) * 4;
                    amount += paint.Texels[i + 3];
                    blue += paint.Texels[i + 2] - paint.Texels[i];
                    ++n;
                }
            return std::pair{amount / n, blue / n};
        };
        const auto [lowerAmount, lowerBlue] = pigment(30, 56, 70, 82);
        const auto [upperAmount, upperBlue] = pigment(30, 56, 46, 58);
        const auto [awayAmount, awayBlue] = pigment(100, 180, 70, 120);
        EXPECT_GT(lowerAmount, 0.1) << "pigment in the water under the blue";
        EXPECT_GT(lowerBlue, 0.05) << "and it is blue";
        EXPECT_LT(upperAmount, lowerAmount / 4) << "little where the colour map is clear";
        EXPECT_LT(awayAmount, 1e-3) << "none where the control map feeds no water";
        (void)upperBlue, (void)awayBlue;
    }
    const QImage after = grab();
    EXPECT_GT(bluish(after), 40) << "the painting shows the blue water";
    if (const char* folder = std::getenv("QUILLORA_GRAB_DIR")) after.save(QString::fromLocal8Bit(folder) + "/effects-colour-map.png");

    // The colour map switched off: the run's water stays clear.
    Panel()->GoButton()->click();
    Form->Commands().Action("Action_Undo")->trigger();
    ASSERT_TRUE(RunFrames(2));
    Control<QToolButton>("FrLEDButton_SFX_SrcColorMap")->click();
    EXPECT_FALSE(SFX().SrcColMapEnabled);
    Panel()->GoButton()->click();
    EXPECT_TRUE(S().Sim().Env.SFXApply);
    EXPECT_FALSE(S().Sim().Env.SrcColMapApply);
    ASSERT_TRUE(WaitUntil([&] { return SFX().CurrentFrameCount() >= 30; }, 60000));
    const TFramesHeld held(*Form);
    const TMapDump paint = Map("PaintMap");
    double amount = 0;
    for (std::size_t i = 3; i < paint.Texels.size(); i += 4) amount += paint.Texels[i];
    EXPECT_LT(amount, 1e-3) << "no colour map, no pigment";
}

// Floating ink with "Auto wet paper" re-wets the paper after a layer swap; with floating ink off
// (or the box unticked) a swap leaves a dry paper dry.
TEST_F(EffectsPanel, ALayerSwapRewetsThePaperOnlyWithFloatingInkAndAutoWet)
{
    Form->Commands().Action("Action_LayerAdd")->trigger();
    ASSERT_GE(S().Layers().Count(), 2);
    QCheckBox* floating = Control<QCheckBox>("scGPSwitch_Suminagashi");
    QCheckBox* autoWet = Control<QCheckBox>("CheckBox_Suminagashi_AutoWetPaper");
    struct TCase {
        bool Floating, AutoWet, Rewets;
    };
    for (const TCase c : {TCase{false, true, false}, TCase{true, false, false}, TCase{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "floating ink " << c.Floating << ", auto wet " << c.AutoWet);
        if (floating->isChecked()) floating->click();
        if (autoWet->isChecked() != c.AutoWet) {
            // The box is a floating-ink control: ticked while floating ink is on.
            floating->click();
            autoWet->click();
            floating->click();
        }
        if (floating->isChecked() != c.Floating) floating->click();
        ASSERT_EQ(autoWet->isChecked(), c.AutoWet);
        EXPECT_EQ(autoWet->isEnabled(), c.Floating);
        Form->Commands().Action("Action_DryCompletely")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return RunFrames(1) && Water(Map("Dist0Map"), 0.0, 1.0) < 1e-4; }, 60000)) << "dried";
        Form->Commands().Action("Action_Layer_Swap")->trigger();
        ASSERT_TRUE(RunFrames(3));
        const double water = Water(Map("Dist0Map"), 0.0, 1.0);
        if (c.Rewets) EXPECT_GT(water, 0.01) << "the swap wetted the paper";
        else EXPECT_LT(water, 1e-4) << "the swap left the paper dry";
    }
}

TEST_F(EffectsPanel, TheMapsFirstPixelStretchesTheRunAndTheHintsSayBy)
{
    // Red 128 at (0, 0): modulation 128 / 255.
    TypeMapFile(Panel()->ControlMapPanel(), MakeMap("mod.png", 128));
    Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->setValue(5000);
    Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCountDelta")->setValue(200);
    QToolButton* mod = Control<QToolButton>("FrLEDButton_MaxFrameCountMod");
    mod->click();
    EXPECT_EQ(SFX().CurrentFrameCountDelta(), 100);
    EXPECT_EQ(SFX().AppliedMaxCount(), 5100);
    EXPECT_EQ(Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->toolTip(), QStringLiteral("Max Frame Count (+100 = 5100)"));
    EXPECT_EQ(mod->toolTip(), QStringLiteral("Enable Count Modulation (50%)"));
    EXPECT_EQ(Panel()->ModIndicator()->value(), 50);
    EXPECT_TRUE(Panel()->ModIndicator()->isEnabled());
    // A negative delta shortens the run; modulation off gives the plain count back.
    Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCountDelta")->setValue(-200);
    EXPECT_EQ(SFX().AppliedMaxCount(), 4900);
    EXPECT_EQ(Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->toolTip(), QStringLiteral("Max Frame Count (-100 = 4900)"));
    mod->click();
    EXPECT_EQ(SFX().AppliedMaxCount(), 5000);
    EXPECT_EQ(Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->toolTip(), QStringLiteral("Max Frame Count"));
    EXPECT_FALSE(Panel()->ModIndicator()->isEnabled());
}

TEST_F(EffectsPanel, WithEveryMultiplierAtZeroGoNeitherActsNorWakesAndClearingTheMapStopsTheEffect)
{
    TypeMapFile(Panel()->ControlMapPanel(), MakeMap("zero.png"));
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX")->setValue(0.0);
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX_Block")->setValue(0.0);
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX_Sink")->setValue(0.0);
    Panel()->GoButton()->click();
    EXPECT_FALSE(SFX().ShouldApplySFX()) << "multipliers 0: the effect stays idle";
    EXPECT_FALSE(S().Sim().Env.SFXApply);
    Panel()->GoButton()->click();  // released by hand: the counter stops
    EXPECT_FALSE(SFX().FrameCounterEnabled());
    // With a multiplier the run applies until the map is cleared.
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX")->setValue(0.3);
    Panel()->GoButton()->click();
    EXPECT_TRUE(SFX().ShouldApplySFX());
    Panel()->ControlMapPanel()->MenuAction(QStringLiteral("Clear1"))->trigger();
    EXPECT_FALSE(SFX().SFXMapTextureLoaded);
    EXPECT_FALSE(SFX().ShouldApplySFX());
}

TEST_F(EffectsPanel, FloatingInkSwitchesItsControlsAndTheFlowReachesTheWater)
{
    QCheckBox* mode = Control<QCheckBox>("scGPSwitch_Suminagashi");
    QWidget* bottom = Control<QWidget>("Panel_suminagahsiBottomPanel");
    EXPECT_FALSE(bottom->isEnabled()) << "off: its controls are disabled";
    EXPECT_FLOAT_EQ(S().Sim().Env.FlowVectorMultiplier, 1.0f);
    Control<QSlider>("FrameSlider_SuperFlow")->setValue(3);
    EXPECT_FLOAT_EQ(S().Sim().Env.FlowVectorMultiplier, 4.0f) << "1 + super flow";
    mode->click();
    EXPECT_TRUE(S().Sim().Engine().SuminagashiMode());
    EXPECT_TRUE(bottom->isEnabled());
    EXPECT_FLOAT_EQ(S().Sim().Env.FlowVectorMultiplier, 101.0f) << "1 + the floating-ink flow";
    Control<QSlider>("FrameSlider_SuminagashiFlowRange")->setValue(20);
    EXPECT_FLOAT_EQ(S().Sim().Env.FlowVectorMultiplier, 21.0f);
    // A palette edit redraws the look-up texture the display reads.
    TFrGradientEditSet* palette = Panel()->PaletteEditor();
    EXPECT_TRUE(palette->isEnabled());
    const auto lut = [&] {
        Form->Canvas()->makeCurrent();
        TGLTexture& t = S().Sim().InputTexture("SuminagashiLUT");
        std::vector<std::uint8_t> texels(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
        ReadTexture(t, GL_UNSIGNED_BYTE, std::as_writable_bytes(std::span(texels)));
        return texels;
    };
    const std::vector<std::uint8_t> before = lut();
    ASSERT_EQ(before.size(), std::size_t(TFrGradientEditSet::LUTWidth) * 4) << "switching on drew the palette";
    palette->Picker()->OnPress({});  // the first press makes a palette of four stops
    palette->GradientEditor()->SetColor(0xFFFF0000u, 0);
    palette->GradientEditor()->SetColor(0xFFFF0000u, 1);
    const std::vector<std::uint8_t> after = lut();
    EXPECT_NE(after, before);
    EXPECT_EQ(after[0], 255);
    EXPECT_EQ(after[1], 0);
    mode->click();
    EXPECT_FALSE(S().Sim().Engine().SuminagashiMode());
    EXPECT_FALSE(bottom->isEnabled());
    EXPECT_FALSE(palette->isEnabled());
    EXPECT_FLOAT_EQ(S().Sim().Env.FlowVectorMultiplier, 4.0f);
}

TEST_F(EffectsPanel, HostilePicturesLoadedAsTheMapAreRefusedWithAMessageAndTheMapStays)
{
    QStringList messages;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        messages << q.Text;
        return q.Default;
    });
    TUIRefImage* map = Panel()->ControlMapPanel();
    TypeMapFile(map, MakeMap("good.png"));
    ASSERT_TRUE(SFX().SFXMapTextureLoaded);
    const QImage good = map->Picture();
    const glm::vec4 code = map->GetPixel(0, 0);

    const auto write = [&](const QString& name, const std::string& bytes) {
        QFile f(Dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return f.fileName();
    };
    QFile goodFile(Dir.filePath("good.png"));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    const QString fifo = Dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct {
        const char* Case;
        QString Path;
    } cases[] = {
        {"missing", Dir.filePath("missing.png")},
        {"truncated", write("cut.png", goodBytes.left(goodBytes.size() / 3).toStdString())},
        {"60000 x 60000 header in 1 KiB", write("huge.png", HugePngHeader(60000))},
        {"a device", QStringLiteral("/dev/zero")},
        {"a pipe", fifo},
        {"not a picture", write("words.png", std::string(20 << 10, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const qsizetype before = messages.size();
        // "Load..." in the map's menu, the file chosen in the open dialog.
        Form->Aids().ChoosePictureFile = [&](const std::string&) { return c.Path.toStdString(); };
        QElapsedTimer clock;
        clock.start();
        map->MenuAction(QStringLiteral("Load1"))->trigger();
        EXPECT_LT(clock.elapsed(), RefusedWithinMs) << "refused at once";
        EXPECT_EQ(messages.size(), before + 1) << "one message says why";
        EXPECT_TRUE(SFX().SFXMapTextureLoaded);
        EXPECT_TRUE(map->Picture() == good) << "the map shown stays";
        EXPECT_EQ(map->GetPixel(0, 0), code);
    }
}

// The presets keep the effect's values and the map display; switching between them brings
// them back into the controls, the effect manager and the canvas's display.
TEST_F(EffectsPanel, PresetsKeepTheEffectValuesAndTheDisplay)
{
    TProfileSet& set = Panel()->PresetSet();
    ASSERT_EQ(set.ProfileCount(), 1) << "a first preset holds the values as they are";
    EXPECT_EQ(set.ProfileName(0), "Default");
    QSpinBox* max = Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount");
    max->setValue(300);
    Control<QToolButton>("FrLEDButton_SFX_Src")->click();
    Panel()->DisplayCombo()->setCurrentIndex(1);
    // A second preset named in the dialog, made from these values, then changed.
    TModalAnswerer::SetHandler([](const TModalQuestion&) {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue("Long run");
        return QStringLiteral("OK");
    });
    Panel()->Presets()->AddProfile();
    ASSERT_EQ(set.ProfileCount(), 2);
    const int added = set.CurrentProfile();
    ASSERT_EQ(set.ProfileName(added), "Long run");
    max->setValue(900);
    Control<QToolButton>("FrLEDButton_SFX_Src")->click();
    Panel()->DisplayCombo()->setCurrentIndex(3);

    const int first = added == 0 ? 1 : 0;
    Panel()->Presets()->SelectProfile(first);
    EXPECT_EQ(max->value(), 300);
    EXPECT_EQ(SFX().AppliedMaxCount(), 300) << "the effect manager follows at once";
    EXPECT_TRUE(Control<QToolButton>("FrLEDButton_SFX_Src")->isChecked());
    EXPECT_EQ(Panel()->DisplayCombo()->currentIndex(), 1);
    EXPECT_EQ(S().Sim().Effects.SFXSavedDisplayMode, 1);
    Panel()->Presets()->SelectProfile(added);
    EXPECT_EQ(max->value(), 900);
    EXPECT_FALSE(Control<QToolButton>("FrLEDButton_SFX_Src")->isChecked());
    EXPECT_EQ(Panel()->DisplayCombo()->currentIndex(), 3);
    // Plain key names, the display under its own name.
    const std::string section = TProfileSet::SectionName(added);
    EXPECT_EQ(set.Storage().ReadString(section, "BMDSpinEdit_SFX_MaxFrameCount_Value", ""), "900");
    EXPECT_EQ(set.Storage().ReadString(section, "FrLEDButton_SFX_Src_Down", ""), "0");
    EXPECT_EQ(set.Storage().ReadString(section, "SFXDisplay", ""), "3");
    test::GrabToPng(*Form, "effects-presets");
}

// Preset files loaded through the preset menu: damaged sets are refused whole with a message and
// nothing changes; values out of range are brought into it, and a display past the list shows
// the raw map, as a negative one does.
TEST_F(EffectsPanel, HostilePresetFilesAreRefusedOrBroughtIntoRange)
{
    QStringList messages;
    QString answer;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return answer;
        messages << q.Text;
        return q.Default;
    });
    const auto write = [&](const QString& name, const std::string& bytes) {
        QFile f(Dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return f.fileName();
    };
    const auto set = [](const std::string& count, const std::string& values) {
        return "[Main]\nProfile Count=" + count + "\n[Profile 0]\nName=Hostile\n" + values;
    };
    QSpinBox* max = Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount");
    max->setValue(444);
    TProfileSet& presets = Panel()->PresetSet();
    const int profiles = presets.ProfileCount();
    const struct {
        const char* Case;
        QString File;
    } refused[] = {
        {"count -1", write("minus.cfg", set("-1", "BMDSpinEdit_SFX_MaxFrameCount_Value=10\n"))},
        {"count 10^9", write("billion.cfg", set("1000000000", "BMDSpinEdit_SFX_MaxFrameCount_Value=10\n"))},
        {"20 MiB", write("big.cfg", set("1", "BMDSpinEdit_SFX_MaxFrameCount_Value=10\n") + "; " + std::string(20 << 20, 'x') + "\n")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Case);
        answer = c.File;
        const qsizetype before = messages.size();
        QElapsedTimer clock;
        clock.start();
        Panel()->Presets()->LoadWholeSet();
        EXPECT_LT(clock.elapsed(), RefusedWithinMs);
        EXPECT_EQ(messages.size(), before + 1) << "one message says why";
        EXPECT_EQ(max->value(), 444) << "the panel keeps its values";
        EXPECT_EQ(presets.ProfileCount(), profiles) << "and its presets";
    }
    struct TRanged {
        const char* Case;
        std::string Values;
        int Max;
        int Display;
    };
    const TRanged ranged[] = {
        {"NaN", "BMDSpinEdit_SFX_MaxFrameCount_Value=NaN\nSFXDisplay=3\n", 444, 3},
        {"1e308", "BMDSpinEdit_SFX_MaxFrameCount_Value=1e308\nSFXDisplay=0\n", 10000, 0},
        {"display 99", "BMDSpinEdit_SFX_MaxFrameCount_Value=20\nSFXDisplay=99\n", 20, 1},
        {"display -1", "BMDSpinEdit_SFX_MaxFrameCount_Value=30\nSFXDisplay=-1\n", 30, 1},
    };
    for (const TRanged& c : ranged) {
        SCOPED_TRACE(c.Case);
        answer = write(QString::fromLatin1(c.Case).replace(' ', '_') + ".cfg", set("1", c.Values));
        Panel()->Presets()->LoadWholeSet();
        EXPECT_EQ(max->value(), c.Max);
        EXPECT_TRUE(std::isfinite(S().Settings().Value(TSettingId::sBMDSpinEdit_SFX_MaxFrameCount)));
        EXPECT_EQ(Panel()->DisplayCombo()->currentIndex(), c.Display);
    }
}

// The map display over the paper: the control map as it is, or nothing while the mode needs a
// picture that is not loaded.
TEST_F(EffectsPanel, TheDisplayShowsTheLoadedMapOverThePaper)
{
    const auto grab = [&] {
        Form->Canvas()->update();
        EXPECT_TRUE(RunFrames(3));
        return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };
    const auto greenPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
            }
        return n;
    };
    QComboBox* display = Panel()->DisplayCombo();
    EXPECT_EQ(display->currentIndex(), 2) << "the default: what the map does";
    display->setCurrentIndex(1);
    const QImage without = grab();
    display->setCurrentIndex(0);
    EXPECT_LT(MeanDifference(grab(), without), 0.5) << "no map: the raw display shows nothing";

    TypeMapFile(Panel()->ControlMapPanel(), MakeMap("shown.png"));
    const QImage none = grab();
    EXPECT_LT(MeanDifference(none, without), 0.5) << "display None shows nothing";
    display->setCurrentIndex(1);
    const QImage raw = grab();
    EXPECT_GT(greenPixels(raw), 200) << "the map's green square over the paper";
    EXPECT_EQ(greenPixels(none), 0);
    display->setCurrentIndex(3);
    EXPECT_LT(MeanDifference(grab(), without), 0.5) << "the colour map's display without a colour map shows nothing";
    display->setCurrentIndex(1);
    Panel()->ControlMapPanel()->MenuAction(QStringLiteral("Clear1"))->trigger();
    EXPECT_LT(MeanDifference(grab(), without), 0.5) << "cleared: gone";
    if (const char* folder = std::getenv("QUILLORA_GRAB_DIR")) raw.save(QString::fromLocal8Bit(folder) + "/effects-display-raw.png");
}

// "Output...": one run per control map of the sequence folder, each result written as a picture.
TEST_F(EffectsPanel, SequenceOutputRunsEachMapAndWritesAPictureForIt)
{
    QDir().mkpath(Dir.filePath("maps"));
    QDir().mkpath(Dir.filePath("out"));
    MakeMap("maps/frame_0001.png");
    MakeMap("maps/frame_0002.png", 255);
    QImage color(192, 128, QImage::Format_RGB32);
    color.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(color.save(Dir.filePath("color.png")));
    TypeMapFile(Panel()->ColorMapPanel(), Dir.filePath("color.png"));
    QPushButton* output = Panel()->OutputButton();
    EXPECT_FALSE(output->isEnabled()) << "no sequence folder yet";
    Panel()->ControlMapPanel()->FolderEdit()->SetFolderName(Dir.filePath("maps").toStdString());
    ASSERT_TRUE(WaitUntil([&] { return output->isEnabled(); }));
    ASSERT_EQ(Panel()->GetCtrlMapFileList().size(), 2u);
    Control<QToolButton>("FrLEDButton_SFX_Src")->click();
    Control<QDoubleSpinBox>("BMDSpinEdit_SFX")->setValue(0.5);
    Control<QSpinBox>("BMDSpinEdit_SFX_MaxFrameCount")->setValue(12);
    QStringList asked;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Caption;
        return q.Caption == QStringLiteral("Sequence Output") && q.Buttons.contains(QStringLiteral("Save...")) ? QStringLiteral("Save...") : q.Default;
    });
    Form->Tools().ChooseSequenceFolder = [&] { return Dir.filePath("out").toStdString(); };
    const int undo = S().Undo().UndoCount();
    output->click();
    const QStringList written = QDir(Dir.filePath("out")).entryList(QDir::Files);
    EXPECT_EQ(written.size(), 2) << written.join(", ").toStdString() << " asked: " << asked.join(" | ").toStdString();
    EXPECT_FALSE(Panel()->GoButton()->isChecked()) << "each run ended";
    EXPECT_GT(S().Undo().UndoCount(), undo) << "the runs can be undone";
    EXPECT_EQ(Panel()->ControlMapPanel()->ImageFilename(), Dir.filePath("maps/frame_0002.png").toStdString());
    // A map the panel holds already is not read again (the file changed on disk meanwhile).
    const QImage held = Panel()->ControlMapPanel()->Picture();
    QImage other(192, 128, QImage::Format_RGB32);
    other.fill(Qt::white);
    ASSERT_TRUE(other.save(Dir.filePath("maps/frame_0002.png")));
    EXPECT_TRUE(Panel()->OnLoadSrcCtrlMapFrame(1, Dir.filePath("maps/frame_0002.png").toStdString()));
    EXPECT_TRUE(Panel()->ControlMapPanel()->Picture() == held);
}

TEST_F(EffectsPanel, TheViewMenuShowsAndHidesTheWindow)
{
    TFormDockable* w = Form->Tools().SFXWindow();
    Form->Commands().Action("Action_Show_SFX")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !w->isVisible(); }));
    Form->Commands().Action("Action_Show_SFX")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return w->isVisible(); }));
}

// The oil-paint window as View > Oil Paint opens it.
class OilPaintPanel : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        MakeForm(false);
        ASSERT_FALSE(Form->Tools().OilPaintPanel()) << "the oil-paint window is made on first use";
        ASSERT_TRUE(Form->Session()->Presets().OilPaint.CurrentProfile() >= 0) << "its last preset is applied with the painting";
        Form->Commands().Action("Action_Show_OilPaint")->trigger();
        ASSERT_TRUE(Form->Tools().OilPaintPanel());
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().OilPaintWindow()->isVisible(); }));
    }
    TFrOilPaint* Panel() const { return Form->Tools().OilPaintPanel(); }
    TSettingsModel& Model() { return Form->Session()->Settings(); }
    template <class W> W* Control(const char* name) const
    {
        W* w = Panel()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // A bar spin edit's value typed as a painter types it.
    void Type(const char* name, double value)
    {
        QDoubleSpinBox* spin = Control<TFrBarSpinEdit>(name)->SpinEdit();
        spin->setValue(value);
        emit spin->editingFinished();
    }
    double Value(const char* name) { return Control<TFrBarSpinEdit>(name)->Value(); }
};

TEST_F(OilPaintPanel, TheSwitchPutsThePaintingIntoOilModeAndThePaintingStaysShown)
{
    TEngineSettings& engine = Form->Session()->Engine();
    Control<QCheckBox>("scGPToggleSwitch_OilPaint")->click();
    EXPECT_EQ(engine.RenderCacheMode(), TRenderCacheMode::rmOil);
    EXPECT_EQ(engine.CurrentPaintVisCacheShader(), "ShPaintVisCacheSP") << "a display program that draws the painting";
    EXPECT_FALSE(Model().Checked(TSettingId::sCheckBox_WaterFlow_LBM_Enabled));
    // The texture-scale switch sets the mode as the oil switch says.
    Control<QCheckBox>("scGPToggleSwitch_OilPaint")->click();
    Control<QCheckBox>("scGPToggleSwitch_BrushTexScale")->click();
    EXPECT_NE(engine.RenderCacheMode(), TRenderCacheMode::rmOil);
    EXPECT_TRUE(Model().Checked(TSettingId::sCheckBox_WaterFlow_LBM_Enabled));
    // The height-field and shading pages show at the developers' level only.
    EXPECT_FALSE(Panel()->Pages()->isTabVisible(1));
    Form->Display().SetUserLevel(3);
    EXPECT_TRUE(Panel()->Pages()->isTabVisible(1));
    EXPECT_TRUE(Panel()->Pages()->isTabVisible(2));
    test::GrabToPng(*Form, "oil-paint-window");
}

TEST_F(OilPaintPanel, LinkedDeltaAndVzMoveTogetherOnlyWhileLinked)
{
    Form->Display().SetUserLevel(3);
    ASSERT_TRUE(Control<QCheckBox>("scCheckBox_OilPaint_Sample_Linked")->isChecked()) << "linked by default";
    const struct {
        const char* Case;
        bool Linked;
        const char* Typed;
        double Value;
        double Delta, Vz;
    } cases[] = {
        {"delta linked", true, "FrBarSpinEdit_BumpMapDelta", 2.5, 2.5, 2.5},
        {"vZ linked", true, "FrBarSpinEdit_Vz", 1.5, 1.5, 1.5},
        {"delta unlinked", false, "FrBarSpinEdit_BumpMapDelta", 3.0, 3.0, 1.5},
        {"vZ unlinked", false, "FrBarSpinEdit_Vz", 0.5, 3.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        QCheckBox* linked = Control<QCheckBox>("scCheckBox_OilPaint_Sample_Linked");
        if (linked->isChecked() != c.Linked) linked->click();
        Type(c.Typed, c.Value);
        EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_BumpMapDelta"), c.Delta);
        EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_Vz"), c.Vz);
    }
}

TEST_F(OilPaintPanel, PresetsKeepTheValuesUnderNamesNobodyReads)
{
    TProfileSet& set = Panel()->PresetSet();
    ASSERT_EQ(set.ProfileCount(), 1);
    Type("FrBarSpinEdit_Diffuse", 0.25);
    TModalAnswerer::SetHandler([](const TModalQuestion&) {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue("Glossy");
        return QStringLiteral("OK");
    });
    Panel()->Presets()->AddProfile();
    const int added = set.CurrentProfile();
    Type("FrBarSpinEdit_Diffuse", 0.75);
    Panel()->Presets()->SelectProfile(added == 0 ? 1 : 0);
    EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_Diffuse"), 0.25);
    Panel()->Presets()->SelectProfile(added);
    EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_Diffuse"), 0.75);
    // No key of a preset is a readable name: not the controls', not the constants'.
    for (int i = 0; i < set.ProfileCount(); ++i)
        for (const std::string& key : set.Storage().ReadSection(TProfileSet::SectionName(i))) {
            if (key == "Name") continue;
            for (const char* word : {"FrBarSpinEdit", "scGPToggleSwitch", "scCheckBox", "ComboBox", "EffectorType", "BrushType", "Value"})
                EXPECT_EQ(key.find(word), std::string::npos) << key;
        }
    // Read back through the scrambling, the names are the controls'.
    bool found = false;
    for (const auto& [key, value] : set.ControlEntries(added)) found |= key == "FrBarSpinEdit_Diffuse_Value" && value == "0.75";
    EXPECT_TRUE(found);
}

TEST_F(OilPaintPanel, HostilePresetFilesAreRefusedAndTheValuesStay)
{
    QStringList messages;
    QString answer;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return answer;
        messages << q.Text;
        return q.Default;
    });
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const std::string& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return f.fileName();
    };
    Type("FrBarSpinEdit_Shininess", 4.0);
    const int profiles = Panel()->PresetSet().ProfileCount();
    const struct {
        const char* Case;
        std::string Bytes;
    } cases[] = {
        {"count -1", "[Main]\nProfile Count=-1\n"},
        {"count 10^9", "[Main]\nProfile Count=1000000000\n"},
        {"20 MiB", "[Main]\nProfile Count=1\n; " + std::string(20 << 20, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        answer = write(QString::fromLatin1(c.Case).replace(' ', '_') + ".cfg", c.Bytes);
        const qsizetype before = messages.size();
        QElapsedTimer clock;
        clock.start();
        Panel()->Presets()->LoadWholeSet();
        EXPECT_LT(clock.elapsed(), RefusedWithinMs);
        EXPECT_EQ(messages.size(), before + 1) << "one message says why";
        EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_Shininess"), 4.0);
        EXPECT_EQ(Panel()->PresetSet().ProfileCount(), profiles);
    }
    // Values out of range in a readable set are brought into it; a NaN leaves the value as it is.
    const std::string shininess = EncryptString("FrBarSpinEdit_Shininess_Value", ProfileKeyScrambleKey);
    answer = write("nan.cfg", "[Main]\nProfile Count=1\n[Profile 0]\nName=N\n" + shininess + "=NaN\n");
    Panel()->Presets()->LoadWholeSet();
    EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_Shininess"), 4.0);
    answer = write("huge.cfg", "[Main]\nProfile Count=1\n[Profile 0]\nName=H\n" + shininess + "=1e308\n");
    Panel()->Presets()->LoadWholeSet();
    EXPECT_DOUBLE_EQ(Value("FrBarSpinEdit_Shininess"), 10.0);
}

// The tool windows' designed sizes: the oil-paint window 347 x 447 and rolled up to its caption;
// the layers and effects windows at most 350 wide; the others made at their designed heights.
TEST_F(OilPaintPanel, TheToolWindowsKeepTheirDesignedSizesAndRollUpToTheirCaptions)
{
    // The effects window, made as its first use makes it (before it shows).
    Form->Tools().CreateSFXPanel();
    const struct {
        TFormDockable* Window;
        int Height;
    } designed[] = {{Form->Tools().LayersWindow(), 444}, {Form->Tools().PaperMatWindow(), 629}, {Form->Tools().PaperOpWindow(), 610}, {Form->Tools().SFXWindow(), 806}};
    for (const auto& d : designed) {
        ASSERT_TRUE(d.Window);
        EXPECT_EQ(d.Window->height(), d.Height) << d.Window->objectName().toStdString();
    }
    TFormDockable* w = Form->Tools().OilPaintWindow();
    w->setFloating(true);
    w->resize(347, 447);
    ASSERT_TRUE(WaitUntil([&] { return w->isVisible() && w->height() == 447; }));
    w->SetRolledUp(true);
    EXPECT_EQ(w->height(), w->RolledUpHeight());
    EXPECT_EQ(w->RolledUpHeight(), 2 * w->FrameWidth() + TFormDockable::CaptionBarHeight) << "the caption alone";
    w->SetRolledUp(false);
    EXPECT_EQ(w->height(), 447) << "unrolled to its height";
    for (TFormDockable* narrow : {Form->Tools().LayersWindow(), Form->Tools().SFXWindow()}) {
        ASSERT_TRUE(narrow);
        EXPECT_EQ(narrow->maximumWidth(), 350) << narrow->objectName().toStdString();
    }
    w->setFloating(false);
}

// With texture scale on, a dry stroke's streaks take the footprint scales instead of the brush's
// own streak scales. A brush keeps what its last stroke left in it, so each stroke is painted
// by a fresh window, as a painter starting the program anew: the same held-frame stroke with a
// nearly dry brush, the switch the only difference. A second window with the switch off shows
// what repeating the stroke alone changes.
TEST_F(OilPaintPanel, TextureScaleOnChangesADryStrokesStreaks)
{
    const auto paint = [&](bool textureScale, const char* name) {
        Form.reset();
        // With the colours panel, whose wetness reaches the brush.
        TWindowPanels panels = TWindowPanels::None();
        panels.Colors = true;
        MakeForm(false, panels);
        // Frames held from here to the picture: only the stroke's own frames run.
        Form->PushPauseGPU();
        Form->Commands().Action("Action_Show_OilPaint")->trigger();
        EXPECT_TRUE(WaitUntil([&] { return Form->Tools().OilPaintWindow()->isVisible(); }));
        // The switch goes through its handler either way (on, or on and off again).
        Control<QCheckBox>("scGPToggleSwitch_BrushTexScale")->click();
        if (!textureScale) Control<QCheckBox>("scGPToggleSwitch_BrushTexScale")->click();
        EXPECT_EQ(Model().Checked(TSettingId::sscGPToggleSwitch_BrushTexScale), textureScale);
        // A nearly dry brush, its streak scales well apart from the footprint's.
        Model().SetValue(TSettingId::sFrameSlider_Master_Wetness, 0.01);
        Model().SetValue(TSettingId::sFrameSlider_Feibai, 1.0);
        EXPECT_NE(Model().Value(TSettingId::sFrameSlider_Dry_TC_Scale), Model().Value(TSettingId::sFrBarSpinEdit_FootprintScale_x));
        test::BunchedMouseStrokeOnCanvas(*Form, {-1.5f, -0.6f}, {3.0f, 0.6f}, 24, 2);
        Form->Canvas()->makeCurrent();
        const TDim2D d = Form->Session()->Sim().GridDim(TSimGrid::sgPaint);
        const TBitmap32 b = Form->Aids().Snapshotter().CreateSnapShotBitmap(d, MakeOutputRenderMode(TAlphaMode::amNoAlpha, false),
                                                                     TSnapPartMode::smWhole);
        QImage picture(d.Width, d.Height, QImage::Format_RGB32);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) picture.setPixel(x, y, b.Pixel(x, y) | 0xFF000000u);
        Form->PopPauseGPU();
        if (std::getenv("QUILLORA_TEST_GRABS")) picture.scaled(picture.size() * 4).save(QStringLiteral("/tmp/quillora_%1.png").arg(name));
        return picture;
    };
    const QImage off = paint(false, "dry_stroke_scale_off"), on = paint(true, "dry_stroke_scale_on"),
                 again = paint(false, "dry_stroke_scale_off_again");
    const double repeat = test::MeanDifference(off, again), byScale = test::MeanDifference(off, on);
    EXPECT_GT(byScale, 0.5) << "the streaks change";
    EXPECT_GT(byScale, 4.0 * repeat + 0.2) << "by more than repeating the stroke does: " << byScale << " against " << repeat;
}

TEST_F(OilPaintPanel, ClosingTheFloatingWindowDocksItBack)
{
    TFormDockable* w = Form->Tools().OilPaintWindow();
    w->setFloating(true);
    ASSERT_TRUE(w->isFloating());
    w->close();
    EXPECT_TRUE(WaitUntil([&] { return !w->isFloating(); })) << "docked back, not gone";
    EXPECT_EQ(Form->Tools().OilPaintWindow(), w);
}

} // namespace
} // namespace quillora
