// The paper material window as the main window makes it (F3), driven through its own widgets:
// the main sliders and the tint change the picture of bare paper the way a painter expects, a
// stripe picture dropped on the texture slot becomes the paper and stays with its preset,
// "Default" asks before it removes anything, and pictures that are no whole JPEG are refused
// without touching the paper, its files or the simulation's run.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "CanvasStroke.h"
#include "FormMainFixture.h"
#include "foundation/Finally.h"
#include "settings/FormSettings.h"
#include "engine/artwork/Paper.h"
#include "engine/artwork/PaperFolder.h"
#include "brush/BrushHead.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/PaperDryer.h"
#include "files/Container.h"
#include "files/DocumentPolicy.h"
#include "files/FileIOManager.h"
#include "files/Snapshotter.h"
#include "files/ui/FrameImageLoader.h"
#include "foundation/GlobalPaths.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/colors/FrColors.h"
#include "panels/RollUpPanel.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/ValueWidget.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsTable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using enum TSettingId;

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A saved artwork unpacked into a folder, as the program opens one.
void ExtractArtwork(const std::string& qaw, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto reader = TArchiveReader::Open(qaw);
    ASSERT_TRUE(reader) << qaw;
    for (std::size_t i = 0; i < reader->Entries().size(); ++i) {
        const TArchiveEntry& e = reader->Entries()[i];
        std::string sub = e.Folder;
        std::replace(sub.begin(), sub.end(), '\\', '/');
        fs::create_directories(folder / sub);
        reader->ExtractToFile(i, (folder / sub / e.Name).string(), std::uint64_t(1) << 30);
    }
}

// Mean and standard deviation of a picture's luminance, and its mean colour.
struct TStats {
    double Mean = 0, StdDev = 0, R = 0, G = 0, B = 0;
};
TStats Stats(const TBitmap32& b)
{
    TStats s;
    double sum2 = 0;
    const double n = double(b.Width()) * b.Height();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor32 c = b.Pixel(x, y);
            const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
            const double l = (r + g + bl) / 3.0;
            s.Mean += l;
            sum2 += l * l;
            s.R += r;
            s.G += g;
            s.B += bl;
        }
    s.Mean /= n;
    s.R /= n;
    s.G /= n;
    s.B /= n;
    s.StdDev = std::sqrt(std::max(0.0, sum2 / n - s.Mean * s.Mean));
    return s;
}

class PaperMatPanel : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The presets' folders of this test alone.
        qputenv("XDG_DATA_HOME", Home.path().toUtf8());
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            Asked.push_back(q);
            if (!Answers.empty()) return Answers.takeFirst();
            return q.Buttons.contains("OK") ? QString("OK") : QString("No");
        });
        MakeForm(false, Panels());
        ASSERT_TRUE(Panel()) << "the paper material panel is made with the painting";
    }
    virtual TWindowPanels Panels() const { return TWindowPanels::None(); }
    // No panel but the given one beside the paper material panel.
    static TWindowPanels Beside(bool TWindowPanels::*panel)
    {
        TWindowPanels p = TWindowPanels::None();
        p.*panel = true;
        return p;
    }
    TFrPaperMat* Panel() const { return Form->Tools().PaperMatPanel(); }
    TPaintingSession& S() { return *Form->Session(); }
    fs::path PresetFolder() const { return fs::path(Panel()->CurrentPresetFolder()); }
    // The picture of the paper as an export renders it.
    TBitmap32 Render()
    {
        EXPECT_TRUE(RunFrames(2));
        Form->Canvas()->makeCurrent();
        return Form->Aids().Snapshotter().CreateSnapShotBitmap(S().Sim().GridDim(TSimGrid::sgPaint),
                                                        MakeOutputRenderMode(TAlphaMode::amNoAlpha, false),
                                                        TSnapPartMode::smWhole);
    }
    // A control of the panel set as the painter sets it.
    void SetControl(TSettingId id, double value)
    {
        auto* w = dynamic_cast<TValueWidget*>(Panel()->Binder().WidgetOf(id));
        ASSERT_TRUE(w) << SettingsTable[std::size_t(id)].Control << " has no value widget";
        w->SetBoundValue(value);
        EXPECT_NEAR(S().Settings().Value(id), value, 1e-6) << SettingsTable[std::size_t(id)].Control;
    }
    void Drop(QWidget& target, const std::string& file)
    {
        // The pictures' section shows from the Advanced user level (the settings window's).
        if (Form->Display().UserLevel() < 1) Form->Display().SetUserLevel(1);
        Form->Tools().ShowPaperMatWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return target.isVisible(); }));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
    }
    // A JPEG of vertical stripes 16 px wide, made by ImageMagick.
    std::string StripeJpeg()
    {
        const std::string file = (fs::path(Home.path().toStdString()) / "stripes.jpg").string();
        const int rc = QProcess::execute("convert", {"-size", "256x256", "xc:", "-fx", "floor(i/16)%2", "-colorspace",
                                                     "Gray", "-quality", "95", QString::fromStdString(file)});
        EXPECT_EQ(rc, 0) << "convert made no stripes";
        return file;
    }

    QTemporaryDir Home;
    QStringList Answers;
    std::vector<TModalQuestion> Asked;
};

TEST_F(PaperMatPanel, F3ShowsTheWindowWithEveryControlBoundAndNamed)
{
    TFormDockable* window = Form->Tools().PaperMatWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    QTest::keyClick(Form->Canvas(), Qt::Key_F3);
    ASSERT_TRUE(test::WaitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(Panel()->Binder().Unbound().empty()) << Panel()->Binder().Unbound().front();
    // Every row of the panel's form has its control (a section for a section's rolled state), and
    // every control a name screen readers say.
    for (const TSettingInfo& row : SettingsTable)
        if (row.Form == "FrPaperMat") {
            QWidget* w = Panel()->Binder().WidgetOf(row.Id);
            if (row.Control.starts_with("scExPanel_"))
                w = Panel()->findChild<TRollUpPanel*>(QString::fromUtf8(row.Control.data(), qsizetype(row.Control.size())));
            ASSERT_TRUE(w) << row.Control << " has no control";
            EXPECT_FALSE(w->accessibleName().isEmpty()) << row.Control;
        }
    EXPECT_EQ(Panel()->PresetBox()->count(), 1) << "a first start has the one preset made of the defaults";
    EXPECT_EQ(Panel()->PresetBox()->currentText(), "Custom");
    EXPECT_TRUE(Panel()->DefaultPaperTexture());
    EXPECT_FALSE(Panel()->DefaultButton()->isVisible()) << "the factory paper has nothing to go back to";
    // "Scale Adj" shows the artwork's streak format: a new painting's fines the streak scale down,
    // and a click cannot take it out of that format.
    auto* scaleAdj = qobject_cast<QCheckBox*>(Panel()->Binder().WidgetOf(sCheckBox_Enhancement_ScaleAdjusted));
    ASSERT_TRUE(scaleAdj);
    EXPECT_TRUE(scaleAdj->isChecked());
    scaleAdj->click();
    EXPECT_TRUE(scaleAdj->isChecked());
    EXPECT_TRUE(S().Settings().Checked(sCheckBox_Streak_TC_Center));
    EXPECT_DOUBLE_EQ(S().Settings().Value(sFrameSlider_Enhancement_Streak_Scale), 0.01);
    window->resize(360, 900);
    test::GrabToPng(*window, "papermat_window");
    QTest::keyClick(Form->Canvas(), Qt::Key_F3);
    EXPECT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }));
}

// With the settings window beside it: the user level chosen there shows the panel's sections
// and tabs from their level ("Controls" and "Tint" always, "Texture (Advanced)" from Advanced,
// the fine sections and the "Details", "Mark Tex" and "HiLt" tabs at the developer level).
class PaperMatLevels : public PaperMatPanel {
protected:
    TWindowPanels Panels() const override { return Beside(&TWindowPanels::Settings); }
};

TEST_F(PaperMatLevels, SectionsShowFromTheUserLevelChosenInTheSettingsWindow)
{
    Form->Tools().ShowPaperMatWindow();
    auto find = [](const char* name) -> QComboBox* {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == name)
                if (auto* box = qobject_cast<QComboBox*>(w)) return box;
        return nullptr;
    };
    QComboBox* level = find("ComboBox_User_Mode");
    QComboBox* tilt = find("ComboBoxEx_BrushTiltControl");
    ASSERT_TRUE(level && tilt) << "the settings window is made";
    // The developer level: "~" on the brush-tilt list and the code.
    Answers << "ink";
    tilt->setFocus();
    QTest::keyClick(tilt, '~');
    ASSERT_EQ(Form->Display().UserLevel(), 3);
    auto section = [&](const char* name) {
        QWidget* w = Panel()->findChild<QWidget*>(name);
        EXPECT_TRUE(w) << name;
        return w && !w->isHidden();
    };
    auto tab = [&](const char* pages, const char* page) {
        auto* tabs = Panel()->findChild<QTabWidget*>(pages);
        QWidget* w = Panel()->findChild<QWidget*>(page);
        EXPECT_TRUE(tabs && w) << page;
        return tabs && w && tabs->isTabVisible(tabs->indexOf(w));
    };
    const char* fine[] = {"scExPanel_Boundary", "scExPanel_Edge", "scExPanel_Rendering", "scExPanel_WaterFlow",
                          "scExPanel_Wet_Enhancement"};
    const std::pair<const char*, const char*> fineTabs[] = {{"PageControl_Paper_Texture", "TabSheet_Details"},
                                                            {"PageControl_Paper_Texture", "TabSheet_Mark Tex"},
                                                            {"PageControl_Paper_Texture", "TabSheet_HiLt"}};
    for (int l : {3, 0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "level " << l);
        level->setCurrentIndex(l);
        ASSERT_EQ(Form->Display().UserLevel(), l);
        EXPECT_TRUE(section("scExPanel_Controls"));
        EXPECT_TRUE(section("scExPanel_Tint"));
        EXPECT_EQ(section("scExPanel_Paper_Texture_Adv"), l >= 1);
        EXPECT_TRUE(tab("PageControl_Paper_Texture", "TabSheet_Texture Map"));
        for (const char* name : fine) EXPECT_EQ(section(name), l >= 3) << name;
        for (const auto& [pages, page] : fineTabs) EXPECT_EQ(tab(pages, page), l >= 3) << page;
        if (l == 1) {
            Form->Tools().PaperMatWindow()->resize(360, 700);
            test::GrabToPng(*Form->Tools().PaperMatWindow(), "papermat-level-advanced");
        }
    }
}

// The "Tiling" slider reaches 100 at the developer level and 32 below it, as the level chosen in
// the settings window says. The paper tiles as the slider shows: a finer tiling than the level
// offers, whether left from a higher level or brought by a preset, comes down to the slider's end.
TEST_F(PaperMatLevels, TilingRangeFollowsTheUserLevel)
{
    Form->Tools().ShowPaperMatWindow();
    QComboBox* level = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "ComboBox_User_Mode") level = qobject_cast<QComboBox*>(w);
    ASSERT_TRUE(level) << "the settings window is made";
    auto* tiling = dynamic_cast<TFrameSlider*>(Panel()->Binder().WidgetOf(sFrameSlider_Paper_Texture_Scale));
    ASSERT_TRUE(tiling);
    const TSettingsModel& m = S().Settings();
    auto paperTiling = [&] { return double(S().Sim().PaperTexMapping.TextureScale); };

    // The developer level is reached through its code on the brush-tilt list.
    QComboBox* tilt = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "ComboBoxEx_BrushTiltControl") tilt = qobject_cast<QComboBox*>(w);
    ASSERT_TRUE(tilt);
    Answers << "ink";
    tilt->setFocus();
    QTest::keyClick(tilt, '~');
    ASSERT_EQ(Form->Display().UserLevel(), 3);

    struct TCase {
        int Level;
        double SetTo;       // dragged to (0: left as it is)
        double Max, Value;  // the slider's end, and the value in force after the level
    };
    const TCase cases[] = {
        {3, 80.0, 100.0, 80.0},  // the developer's whole range
        {2, 0.0, 32.0, 32.0},    // a lower level brings the finer tiling down to its end
        {3, 0.0, 100.0, 32.0},   // and back up keeps it
        {3, 100.0, 100.0, 100.0},
        {0, 0.0, 32.0, 32.0},
        {1, 20.0, 32.0, 20.0},   // within the range nothing changes
        {2, 0.0, 32.0, 20.0},
        {3, 0.0, 100.0, 20.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.Level << ", set to " << c.SetTo);
        level->setCurrentIndex(c.Level);
        ASSERT_EQ(Form->Display().UserLevel(), c.Level);
        if (c.SetTo > 0.0) tiling->SetValue(c.SetTo);
        EXPECT_DOUBLE_EQ(tiling->Max(), c.Max);
        EXPECT_NEAR(tiling->Value(), c.Value, 1e-9);
        EXPECT_NEAR(m.Value(sFrameSlider_Paper_Texture_Scale), c.Value, 1e-9) << "the value in force";
        EXPECT_NEAR(paperTiling(), c.Value, 1e-4) << "the paper's mapping";
    }

    // A preset kept at the developer level with a fine tiling, chosen again at a lower level.
    level->setCurrentIndex(3);
    const int coarse = Panel()->CurrentPreset();
    tiling->SetValue(90.0);
    ASSERT_NEAR(m.Value(sFrameSlider_Paper_Texture_Scale), 90.0, 1e-9);
    const int fine = Panel()->AddPreset("Fine");
    ASSERT_NE(fine, coarse);
    Panel()->PresetBox()->setCurrentIndex(coarse);
    tiling->SetValue(10.0);
    level->setCurrentIndex(1);
    EXPECT_NEAR(m.Value(sFrameSlider_Paper_Texture_Scale), 10.0, 1e-9);
    Panel()->PresetBox()->setCurrentIndex(fine);
    ASSERT_EQ(Panel()->CurrentPreset(), fine);
    EXPECT_TRUE(test::WaitUntil([&] { return m.Value(sFrameSlider_Paper_Texture_Scale) == 32.0; }))
        << m.Value(sFrameSlider_Paper_Texture_Scale);
    EXPECT_DOUBLE_EQ(tiling->Value(), 32.0);
    EXPECT_NEAR(paperTiling(), 32.0, 1e-4);
    Panel()->PresetBox()->setCurrentIndex(coarse);
    EXPECT_NEAR(m.Value(sFrameSlider_Paper_Texture_Scale), 10.0, 1e-9) << "a coarser preset keeps its tiling";
    EXPECT_NEAR(paperTiling(), 10.0, 1e-4);
}

// The settings window's "Paper Tex LOD" reloads the paper at that level of detail: the preset's
// own picture of the level when its folder has one, else the factory's; levels outside 1..3
// change nothing.
TEST_F(PaperMatLevels, LevelOfDetailReloadsThePaperOfThatLevel)
{
    // The level of detail is on the Debug page, which the developer level shows.
    auto* settings = Form->findChild<TFormSettings*>();
    ASSERT_TRUE(settings) << "the settings window is made";
    const int levelBefore = settings->UserLevel();
    const bool devBefore = settings->DevModeEnabled();
    settings->SetDevModeEnabled(true);
    settings->SetUserLevel(3);
    const TFinally levelBack{[settings, levelBefore, devBefore] {
        settings->SetUserLevel(levelBefore);
        settings->SetDevModeEnabled(devBefore);
    }};
    QWidget* lod = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "SpinEdit_LOD") lod = w;
    ASSERT_TRUE(lod) << "the Debug page is made";
    const fs::path folder = PresetFolder();
    fs::create_directories(folder);
    fs::copy_file(StripeJpeg(), folder / "PaperData2.qim");
    const std::string factory = FindDefaultDataFolder();
    auto setLevel = [&](int level) {
        if (auto* spin = qobject_cast<QSpinBox*>(lod)) spin->setValue(level);
        else if (auto* v = dynamic_cast<TValueWidget*>(lod)) v->SetBoundValue(level);
        else FAIL() << "SpinEdit_LOD is no value control";
    };
    struct TCase {
        int Level;
        bool ThroughSpin;   // else the panel's reload is asked directly
        int LODAfter;
        std::string File;   // the picture shown by the texture slot
        bool Factory;
    };
    const TCase cases[] = {
        {2, true, 2, (folder / "PaperData2.qim").string(), false},
        {0, false, 2, (folder / "PaperData2.qim").string(), false},
        {4, false, 2, (folder / "PaperData2.qim").string(), false},
        {3, true, 3, FactoryPaperFile(factory, 3), true},
        {1, true, 1, FactoryPaperFile(factory, 1), true},
        {2, false, 2, (folder / "PaperData2.qim").string(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.Level << (c.ThroughSpin ? " in the spin edit" : " asked"));
        if (c.ThroughSpin) setLevel(c.Level);
        else Panel()->ReloadPaperTexture(c.Level);
        EXPECT_EQ(Panel()->PaperTextureLOD(), c.LODAfter);
        EXPECT_EQ(Panel()->TextureLoader()->ImageFilename(), c.File);
        EXPECT_EQ(Panel()->DefaultPaperTexture(), c.Factory);
    }
    EXPECT_TRUE(Panel()->LastError().empty()) << Panel()->LastError();
}

// Which file of a preset's folder becomes its paper when the preset is chosen: an older texture
// name is renamed first; .qim, .jpg, .jpeg, .jpe in that order; other extensions and a folder
// named like a picture are no source, and the factory picture stands in.
TEST_F(PaperMatPanel, ChosenPresetFindsItsPicturesInOrder)
{
    const std::string jpeg = Bytes(StripeJpeg());
    const int custom = Panel()->CurrentPreset();
    const int other = Panel()->AddPreset("Other");
    const fs::path folder = PresetFolder();
    Panel()->PresetBox()->setCurrentIndex(custom);
    const std::string factory = FindDefaultDataFolder();
    struct TCase {
        const char* Name;
        std::vector<const char*> Files;  // written into the folder ("/" at the end: a folder)
        std::string Texture, Disorder;   // "" for the factory picture
        std::vector<const char*> After;  // files the folder then holds
    };
    const TCase cases[] = {
        {"empty", {}, "", "", {}},
        {"older name", {"PaperTexture_1024.jpg"}, "PaperData1.qim", "", {"PaperData1.qim"}},
        {"jpe", {"PaperData1.jpe"}, "PaperData1.jpe", "", {}},
        {"jpeg over jpe", {"PaperData1.jpe", "PaperData1.jpeg"}, "PaperData1.jpeg", "", {}},
        {"jpg over jpeg", {"PaperData1.jpeg", "PaperData1.jpg"}, "PaperData1.jpg", "", {}},
        {"qim over jpg", {"PaperData1.jpg", "PaperData1.qim"}, "PaperData1.qim", "", {}},
        {"png is none", {"PaperData1.png", "DisorderMap.png"}, "", "", {}},
        {"folder is none", {"PaperData1.qim/", "DisorderMap.qim/"}, "", "", {}},
        {"disorder map", {"DisorderMap.jpg"}, "", "DisorderMap.jpg", {}},
        {"older name beside a disorder map", {"PaperTexture_1024.jpg", "DisorderMap.qim"}, "PaperData1.qim", "DisorderMap.qim",
         {"PaperData1.qim"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* f : c.Files) {
            const std::string name = f;
            if (name.ends_with("/")) fs::create_directories(folder / name.substr(0, name.size() - 1));
            else std::ofstream(folder / name, std::ios::binary) << jpeg;
        }
        Panel()->PresetBox()->setCurrentIndex(other);
        ASSERT_EQ(Panel()->CurrentPreset(), other);
        EXPECT_EQ(Panel()->TextureLoader()->ImageFilename(),
                  c.Texture.empty() ? FactoryPaperFile(factory, 1) : (folder / c.Texture).string());
        EXPECT_EQ(Panel()->DefaultPaperTexture(), c.Texture.empty());
        EXPECT_EQ(Panel()->DisorderLoader()->ImageFilename(),
                  c.Disorder.empty() ? FactoryDisorderFile(factory) : (folder / c.Disorder).string());
        for (const char* f : c.After) EXPECT_TRUE(fs::is_regular_file(folder / f)) << f;
        EXPECT_FALSE(fs::exists(folder / "PaperTexture_1024.jpg")) << "the older name is gone";
        EXPECT_TRUE(Panel()->LastError().empty()) << Panel()->LastError();
        Panel()->PresetBox()->setCurrentIndex(custom);
    }
}

// An opened artwork chooses the paper preset it was painted on: the preset of its name becomes
// the current one without its stored values (the custom one when no preset has the name), and it
// is that preset that keeps the painter's next change. Information older than format 9 names no
// preset: the custom preset comes with its stored values. (Files older than 14 are refused
// before their information is applied, so formats 8 and 9 come through the load's hook alone.)
TEST_F(PaperMatPanel, OpenedArtworkChoosesItsPreset)
{
    const int custom = Panel()->CurrentPreset();
    SetControl(sFrameImageSlider_Absorbance, 0.2);
    const int xuan = Panel()->AddPreset("Xuan");  // the custom one keeps 0.2
    SetControl(sFrameImageSlider_Absorbance, 0.9);
    const int other = Panel()->AddPreset("Other");  // Xuan keeps 0.9
    SetControl(sFrameImageSlider_Absorbance, 0.6);
    Panel()->PresetBox()->setCurrentIndex(xuan);
    ASSERT_NEAR(S().Settings().Value(sFrameImageSlider_Absorbance), 0.9, 1e-6);
    const std::string file = (fs::path(Home.path().toStdString()) / "OnXuan").string();
    Form->Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) { return file; };
    Form->Commands().Action("Action_Save_Artwork")->trigger();
    Form->Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(file + ".qaw"));
    // The saved artwork as a folder, its information naming another preset.
    const fs::path saved = fs::path(Home.path().toStdString()) / "saved";
    ASSERT_NO_FATAL_FAILURE(ExtractArtwork(file + ".qaw", saved));
    ASSERT_TRUE(fs::exists(saved / InfoFileUTF8));
    const std::string info = Bytes(saved / InfoFileUTF8);
    ASSERT_NE(info.find("PaperProfile=Xuan"), std::string::npos);
    auto artwork = [&](const std::string& preset) {
        std::string text;
        std::istringstream lines(info);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("PaperProfile=")) line = "PaperProfile=" + preset + (line.ends_with("\r") ? "\r" : "");
            text += line + "\n";
        }
        const fs::path folder = fs::path(Home.path().toStdString()) / ("on" + preset);
        fs::remove_all(folder);
        fs::copy(saved, folder, fs::copy_options::recursive);
        std::ofstream(folder / InfoFileUTF8, std::ios::binary | std::ios::trunc) << text;
        return folder.string();
    };
    struct TCase {
        int Version;  // 0: the saved artwork opened
        const char* Preset;
        int Chosen;
        double Absorbance;  // in force afterwards
    };
    const TCase cases[] = {
        {8, "Xuan", custom, 0.2},    // no name before 9: the custom preset with its values
        {0, "Xuan", xuan, 0.6},      // its preset, the values in force stay
        {0, "Nowhere", custom, 0.6},
        {0, "Other", other, 0.6},
        {9, "Xuan", xuan, 0.6},
        {9, "Nowhere", custom, 0.6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.Version << ", " << c.Preset);
        Panel()->PresetBox()->setCurrentIndex(other);
        SetControl(sFrameImageSlider_Absorbance, 0.6);
        if (c.Version == 0) {
            ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(artwork(c.Preset), false, true))
                << Form->Commands().IO()->LastErrorMsg;
        } else {
            TArtworkInfo& read = S().Paper().ArtworkInfo;
            read.ArtworkFileVersion = c.Version;
            read.PaperProfileName = c.Preset;
            ASSERT_TRUE(S().OnArtworkPaperApplied);
            S().OnArtworkPaperApplied();
        }
        EXPECT_EQ(Panel()->CurrentPreset(), c.Chosen);
        EXPECT_EQ(Panel()->PresetBox()->currentIndex(), c.Chosen);
        EXPECT_NEAR(S().Settings().Value(sFrameImageSlider_Absorbance), c.Absorbance, 1e-6);
    }
    // The chosen preset keeps what the painter changes next.
    Panel()->PresetBox()->setCurrentIndex(other);
    ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(artwork("Xuan"), false, true));
    SetControl(sFrameImageSlider_Absorbance, 0.35);
    Panel()->PresetBox()->setCurrentIndex(custom);
    Panel()->PresetBox()->setCurrentIndex(xuan);
    EXPECT_NEAR(S().Settings().Value(sFrameImageSlider_Absorbance), 0.35, 1e-6);
}

// "Vary" shows the dry sampling's deltas and weights 1 to 3 only while it is checked; "Trimming"
// shows the roughening and darkening tabs only while it is checked.
TEST_F(PaperMatPanel, VaryAndTrimmingShowTheirControls)
{
    auto check = [&](TSettingId id) {
        auto* box = qobject_cast<QCheckBox*>(Panel()->Binder().WidgetOf(id));
        EXPECT_TRUE(box);
        return box;
    };
    // Hidden on its tab page (the page itself shows only when its tab is chosen).
    auto hidden = [&](const char* name) {
        QWidget* w = Panel()->findChild<QWidget*>(name);
        EXPECT_TRUE(w) << name;
        for (QWidget* x = w; x && x->parentWidget() && !qobject_cast<QStackedWidget*>(x->parentWidget()); x = x->parentWidget())
            if (x->isHidden()) return true;
        return !w;
    };
    const char* varied[] = {"FrameSlider_SDF_Sample_Delta_Dry1", "FrameSlider_SDF_Sample_Delta_Dry3",
                            "FrameSlider_SDF_Sample_Delta_Dry2x"};
    QCheckBox* vary = check(sCheckBox_SDF_Dry_Sample_Vary);
    ASSERT_TRUE(vary && vary->isChecked());
    for (const char* n : varied) EXPECT_FALSE(hidden(n)) << n;
    vary->click();
    EXPECT_FALSE(S().Settings().Checked(sCheckBox_SDF_Dry_Sample_Vary));
    for (const char* n : varied) EXPECT_TRUE(hidden(n)) << n;
    EXPECT_FALSE(hidden("FrameSlider_SDF_Sample_Delta_Dry0")) << "the first delta always shows";
    EXPECT_FALSE(hidden("FrameSlider_SDF_Sample_Delta_Dry0x"));
    vary->click();
    for (const char* n : varied) EXPECT_FALSE(hidden(n)) << n;

    auto* tabs = Panel()->findChild<QTabWidget*>("PageControl_Rendering_Boundary");
    ASSERT_TRUE(tabs);
    auto tabShown = [&](const char* text) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == text) return tabs->isTabVisible(i);
        ADD_FAILURE() << "no tab " << text;
        return false;
    };
    QCheckBox* trimming = check(sCheckBox_boundaryTrimming);
    ASSERT_TRUE(trimming && trimming->isChecked());
    EXPECT_TRUE(tabShown("Rgh") && tabShown("Drk"));
    trimming->click();
    EXPECT_FALSE(tabShown("Rgh"));
    EXPECT_FALSE(tabShown("Drk"));
    EXPECT_TRUE(tabShown("Wet") && tabShown("Dry"));
    trimming->click();
    EXPECT_TRUE(tabShown("Rgh") && tabShown("Drk"));
}

// The main sliders and the tint, each set through its control, measured on the bare paper.
TEST_F(PaperMatPanel, TextureAndTintMoveBarePaperTheWayTheySay)
{
    SetControl(sFrameImageSlider_Paper_Texture, 0.0);
    const TStats flat = Stats(Render());
    SetControl(sFrameImageSlider_Paper_Texture, 1.0);
    const TStats relief = Stats(Render());
    EXPECT_GT(relief.StdDev, flat.StdDev * 1.5 + 0.2) << "texture 1 shows more relief than 0 (" << flat.StdDev << " -> "
                                                      << relief.StdDev << ")";
    // A tint cell moves the bare paper's mean colour to it.
    SetControl(sFrameImageSlider_Paper_Texture, 0.0);
    const std::size_t cell = 9;
    QTest::mouseClick(Panel()->TintButton(int(cell)), Qt::LeftButton);
    EXPECT_EQ(Panel()->SelectedTintCell(), int(cell));
    const TStats tinted = Stats(Render());
    const TColor32 tint = TFrPaperMat::TintColors[cell];
    const double want[3] = {double((tint >> 16) & 0xFF), double((tint >> 8) & 0xFF), double(tint & 0xFF)};
    const double scale = flat.Mean / 255.0;  // what the plain paper itself shows of white
    EXPECT_NEAR(tinted.R, want[0] * scale, 3.0);
    EXPECT_NEAR(tinted.G, want[1] * scale, 3.0);
    EXPECT_NEAR(tinted.B, want[2] * scale, 3.0);
    QTest::mouseClick(Panel()->TintButton(0), Qt::LeftButton);
    EXPECT_NEAR(Stats(Render()).Mean, flat.Mean, 1.0) << "white again";
}

// The main sliders at 0 and at 1, each set through its control, measured on a wash painted by a
// mouse stroke on fresh dry paper: absorbency spreads the pool further, roughness raggeds its
// edge, darkening darkens a dried wash's rim against its inside, granulation makes a dried wash
// grainier.
// One row a test, so the rows run side by side.
class PaperMatWash : public PaperMatPanel, public testing::WithParamInterface<int> {};

TEST_P(PaperMatWash, MainSliderMovesAWashTheWayItSays)
{
    Form->Commands().Action("Action_DryCompletely")->trigger();
    // Dry, and done drying: a dryer still at work would dry the next wash too.
    auto dry = [&] {
        return test::WaitUntil([&] {
            Form->ResetIdle();
            Form->Canvas()->makeCurrent();
            return S().TotalWater() <= TPaintingSession::DryWaterLimit && !S().Dryer().DryingInProgress();
        }, 60000);
    };
    // Held: 36 moves, one step after each, run by the test, so that the wash and the steps
    // that follow are the same on any machine; else the window's own frames run the stroke.
    auto wash = [&](bool held) {
        Form->Canvas()->makeCurrent();
        S().ClearPaper();
        ASSERT_TRUE(dry());
        if (held) ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.3f, 0.0f}, {0.3f, 0.05f}, 36, 1));
        else ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-0.3f, 0.0f}, {0.3f, 0.05f}, 10000));
    };
    auto mask = [&] {
        Form->Canvas()->makeCurrent();
        for (TMapDump& m : S().ReadMaps())
            if (m.Name == "MaskMap") return m;
        ADD_FAILURE() << "no MaskMap";
        return TMapDump{};
    };
    auto wet = [](const TMapDump& m, int x, int y) {
        return x >= 0 && y >= 0 && x < m.Width && y < m.Height && m.Texels[(std::size_t(y) * m.Width + x) * 4] >= 0.5f;
    };
    auto steps = [&](int n) {  // simulation steps run by the test, whatever the machine's pace
        Form->PushPauseGPU();
        for (int i = 0; i < n; ++i) Form->AdvanceSimAndVisual();
        Form->PopPauseGPU();
    };
    // The largest area the wash wetted while it spread and dried, over steps the test runs
    // itself: the pool and the hairs its fibres wick along (an absorbent paper's fibres draw the
    // spreading edge into hairs, so its pool alone may cover less while it wets more paper).
    auto wetReach = [&] {
        int most = 0;
        for (int i = 0; i < 30; ++i) {
            steps(10);
            const TMapDump m = mask();
            int n = 0;
            for (std::size_t t = 0; t < m.Texels.size(); t += 4) n += m.Texels[t] >= 0.5f;
            most = std::max(most, n);
        }
        return double(most);
    };
    auto raggedness = [&] {  // perimeter squared over area of the wet area
        steps(120);
        const TMapDump m = mask();
        int area = 0, edge = 0;
        for (int y = 0; y < m.Height; ++y)
            for (int x = 0; x < m.Width; ++x) {
                if (!wet(m, x, y)) continue;
                ++area;
                edge += !wet(m, x - 1, y) || !wet(m, x + 1, y) || !wet(m, x, y - 1) || !wet(m, x, y + 1);
            }
        return area > 0 ? double(edge) * edge / area : 0.0;
    };
    // The picture's luminance, and where the stroke reached the paper (the wet mask's touched
    // mark, which stays when the paper dries), in the picture's rows.
    struct TPainted {
        std::vector<double> L;
        std::vector<bool> Paint;
        int W = 0, H = 0;
        bool At(int x, int y) const { return x < 0 || y < 0 || x >= W || y >= H || Paint[std::size_t(y) * W + x]; }
    };
    auto painted = [&] {
        const TBitmap32 b = Render();
        const TMapDump m = mask();
        TPainted p;
        p.W = b.Width();
        p.H = b.Height();
        EXPECT_EQ(p.W, m.Width);
        EXPECT_EQ(p.H, m.Height);
        p.L.resize(std::size_t(p.W) * p.H);
        for (int y = 0; y < p.H; ++y)
            for (int x = 0; x < p.W; ++x) {
                const TColor32 c = b.Pixel(x, y);
                p.L[std::size_t(y) * p.W + x] = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0;
            }
        // The map's rows run up or down the picture: the way that puts the touched paper on the
        // darker pixels is the picture's.
        double mean[2] = {0, 0};
        int n = 0;
        for (int y = 0; y < p.H && p.H == m.Height; ++y)
            for (int x = 0; x < p.W && p.W == m.Width; ++x)
                if (m.Texels[(std::size_t(y) * m.Width + x) * 4 + 2] > 0.5f) {
                    mean[0] += p.L[std::size_t(y) * p.W + x];
                    mean[1] += p.L[std::size_t(p.H - 1 - y) * p.W + x];
                    ++n;
                }
        const bool flip = mean[1] < mean[0];
        p.Paint.assign(p.L.size(), false);
        for (int y = 0; y < p.H && p.H == m.Height; ++y)
            for (int x = 0; x < p.W && p.W == m.Width; ++x)
                if (m.Texels[(std::size_t(y) * m.Width + x) * 4 + 2] > 0.5f)
                    p.Paint[std::size_t(flip ? p.H - 1 - y : y) * p.W + x] = true;
        EXPECT_GT(n, 0) << "the stroke reached the paper";
        return p;
    };
    auto rimContrast = [&] {  // the inside's luminance less the rim's, once the wash dried
        EXPECT_TRUE(dry());
        const TPainted p = painted();
        double rim = 0, inside = 0;
        int nr = 0, ni = 0;
        for (int y = 0; y < p.H; ++y)
            for (int x = 0; x < p.W; ++x) {
                if (!p.Paint[std::size_t(y) * p.W + x]) continue;
                bool nearEdge = false;
                for (int d = 1; d <= 2; ++d) nearEdge |= !p.At(x - d, y) || !p.At(x + d, y) || !p.At(x, y - d) || !p.At(x, y + d);
                (nearEdge ? rim : inside) += p.L[std::size_t(y) * p.W + x];
                ++(nearEdge ? nr : ni);
            }
        return nr > 0 && ni > 0 ? inside / ni - rim / nr : 0.0;
    };
    auto grain = [&] {  // the luminance's spread inside a dried wash
        EXPECT_TRUE(dry());
        const TPainted p = painted();
        double sum = 0, sum2 = 0;
        int n = 0;
        for (std::size_t i = 0; i < p.L.size(); ++i)
            if (p.Paint[i]) {
                sum += p.L[i];
                sum2 += p.L[i] * p.L[i];
                ++n;
            }
        if (n == 0) return 0.0;
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    };
    struct TRow {
        const char* Name;
        TSettingId Id;
        std::function<double()> Measure;
        bool Held = false;      // the wash and the steps after it run by the test
        bool SameWash = false;  // one wash, measured at both ends (the slider changes only its look)
    };
    const TRow rows[] = {
        {"absorbency: the wash wets more paper", sFrameImageSlider_Absorbance, wetReach, true},
        {"roughness: a raggeder edge", sFrameImageSlider_Boundary_Roughness, raggedness, true},
        {"darkening: a darker rim", sFrameImageSlider_Boundary_Darkening, rimContrast, true, true},
        {"granulation: a grainier dried wash", sFrameImageSlider_Granulation, grain},
    };
    const TRow& r = rows[GetParam()];
    double at[2];
    for (int v : {0, 1}) {
        SetControl(r.Id, double(v));
        if (v == 0 || !r.SameWash) {
            ASSERT_NO_FATAL_FAILURE(wash(r.Held));
        }
        at[v] = r.Measure();
    }
    EXPECT_GT(at[1], at[0]) << r.Name << " (" << at[0] << " at 0, " << at[1] << " at 1)";
}
std::string WashRowName(const testing::TestParamInfo<int>& info)
{
    static const char* const Names[] = {"Absorbency", "Roughness", "Darkening", "Granulation"};
    return Names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Table, PaperMatWash, ::testing::Range(0, 4), WashRowName);

// With the colour panel beside it: its wetness slider loads the brush.
class PaperMatWithColors : public PaperMatPanel {
protected:
    TWindowPanels Panels() const override { return Beside(&TWindowPanels::Colors); }
};

// A very wet stroke keeps spreading once the pen is up, the further the more absorbent the paper:
// its undo room (the stroke's rectangle on the dry mask) grows by the wetness x 84 x the paper's
// absorbency on every side, for a wetness above 0.8, and not at all below.
TEST_F(PaperMatWithColors, AVeryWetStrokesUndoRoomGrowsWithTheAbsorbency)
{
    ASSERT_TRUE(Form->Tools().ColorPanel());
    auto* wetness = dynamic_cast<TValueWidget*>(Form->Tools().ColorPanel()->Binder().WidgetOf(sFrameSlider_Master_Wetness));
    ASSERT_TRUE(wetness);
    const TDim2D dm = S().Paper().PaintSimDimensons.GetDryMaskDim();
    auto strokeRoom = [&](double wet, double absorbency) {
        wetness->SetBoundValue(wet);
        SetControl(sFrameImageSlider_Absorbance, absorbency);
        Form->Canvas()->makeCurrent();
        S().ClearPaper();
        EXPECT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-0.05f, 0.0f}, {0.05f, 0.0f}, 6, 1));
        return S().Head().LastStrokeUpRect();
    };
    // The stroke's own rectangle: no room added at this wetness.
    const TTexelRect own = strokeRoom(0.8, 1.0);
    ASSERT_GT(own.Right, own.Left);
    ASSERT_GT(own.Bottom, own.Top);
    struct TCase {
        double Wetness, Absorbency;
    };
    const TCase cases[] = {{0.8, 0.0}, {0.9, 0.0}, {0.9, 0.25}, {0.9, 0.5}, {0.95, 1.0}, {0.8, 1.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wetness " << c.Wetness << ", absorbency " << c.Absorbency);
        const int margin = c.Wetness > 0.8 ? int(std::nearbyint(c.Wetness * 84 * c.Absorbency)) : 0;
        const TTexelRect room = strokeRoom(c.Wetness, c.Absorbency);
        // The same stroke again lands within a texel of where it did.
        EXPECT_NEAR(room.Left, std::max(0, own.Left - margin), 1);
        EXPECT_NEAR(room.Top, std::max(0, own.Top - margin), 1);
        EXPECT_NEAR(room.Right, std::min(dm.Width, own.Right + margin), 1);
        EXPECT_NEAR(room.Bottom, std::min(dm.Height, own.Bottom + margin), 1);
    }
}

TEST_F(PaperMatPanel, StripePictureBecomesThePaperAndStaysWithItsPreset)
{
    const std::string stripes = StripeJpeg();
    SetControl(sFrameImageSlider_Paper_Texture, 1.0);
    const TStats factory = Stats(Render());
    QTest::keyClick(Form->Canvas(), Qt::Key_F3);
    ASSERT_NO_FATAL_FAILURE(Drop(*Panel()->TextureLoader(), stripes));
    EXPECT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
    const fs::path stored = PresetFolder() / "PaperData1.qim";
    ASSERT_TRUE(fs::exists(stored));
    EXPECT_TRUE(Bytes(stored) == Bytes(stripes)) << "stored byte for byte";
    EXPECT_FALSE(Panel()->DefaultPaperTexture());
    EXPECT_TRUE(Panel()->DefaultButton()->isVisible());
    const TBitmap32 striped = Render();
    // Bare paper now follows the stripes: columns differ far more than rows do.
    double colSpread = 0, rowSpread = 0;
    {
        std::vector<double> cols(std::size_t(striped.Width()), 0.0), rows(std::size_t(striped.Height()), 0.0);
        for (int y = 0; y < striped.Height(); ++y)
            for (int x = 0; x < striped.Width(); ++x) {
                const double l = (striped.Pixel(x, y) >> 8) & 0xFF;
                cols[std::size_t(x)] += l / striped.Height();
                rows[std::size_t(y)] += l / striped.Width();
            }
        auto spread = [](const std::vector<double>& v) {
            double m = 0, m2 = 0;
            for (double a : v) m += a / double(v.size()), m2 += a * a / double(v.size());
            return std::sqrt(std::max(0.0, m2 - m * m));
        };
        colSpread = spread(cols);
        rowSpread = spread(rows);
    }
    EXPECT_GT(colSpread, 4.0 * rowSpread + 0.5) << "columns " << colSpread << ", rows " << rowSpread
                                                << " (factory paper: " << factory.StdDev << ")";
    test::GrabToPng(*Form->Canvas(), "papermat_stripes");
    // A restarted window's panel finds the preset's picture again.
    Form.reset();
    MakeForm(false);
    ASSERT_TRUE(Panel());
    EXPECT_FALSE(Panel()->DefaultPaperTexture());
    EXPECT_EQ(Panel()->TextureLoader()->ImageFilename(), stored.string());
}

TEST_F(PaperMatPanel, DefaultAsksAndNoKeepsEveryFileYesRestoresTheFactoryPaper)
{
    const TStats fresh = Stats(Render());
    const std::string stripes = StripeJpeg();
    Panel()->LoadTexturePicture(stripes);
    Panel()->LoadDisorderPicture(stripes);
    SetControl(sFrameSlider_PaperTexShiftX, 0.3);
    SetControl(sFrameSlider_Paper_Texture_Scale, 20.0);
    const fs::path folder = PresetFolder();
    const std::string texture = Bytes(folder / "PaperData1.qim"), disorder = Bytes(folder / "DisorderMap.qim");
    ASSERT_FALSE(texture.empty());
    ASSERT_FALSE(disorder.empty());
    std::ofstream(folder / "notes.txt") << "mine";
    Answers = {"No"};
    QTest::mouseClick(Panel()->DefaultButton(), Qt::LeftButton);
    ASSERT_EQ(Asked.size(), 1u) << "Default asks first";
    EXPECT_TRUE(Asked[0].Text.contains("Custom")) << Asked[0].Text.toStdString();
    EXPECT_TRUE(Bytes(folder / "PaperData1.qim") == texture);
    EXPECT_TRUE(Bytes(folder / "DisorderMap.qim") == disorder);
    EXPECT_DOUBLE_EQ(S().Settings().Value(sFrameSlider_PaperTexShiftX), 0.3);
    Answers = {"Yes"};
    QTest::mouseClick(Panel()->DefaultButton(), Qt::LeftButton);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "PaperData1.qim"));
    EXPECT_FALSE(fs::exists(folder / "DisorderMap.qim"));
    EXPECT_EQ(Bytes(folder / "notes.txt"), "mine") << "only the preset's pictures go";
    EXPECT_TRUE(Panel()->DefaultPaperTexture());
    for (TSettingId id : {sFrameSlider_PaperTexShiftX, sFrameSlider_Paper_Texture_Scale})
        EXPECT_DOUBLE_EQ(S().Settings().Value(id), SettingsTable[std::size_t(id)].Default);
    EXPECT_NEAR(Stats(Render()).Mean, fresh.Mean, 1.0) << "the factory paper as at a fresh start";
    EXPECT_NEAR(Stats(Render()).StdDev, fresh.StdDev, 1.0);
}

TEST_F(PaperMatPanel, PicturesThatAreNoWholeJpegAreRefusedAndChangeNothing)
{
    const std::string stripes = StripeJpeg();
    ASSERT_TRUE(Panel()->LoadTexturePicture(stripes));
    const fs::path stored = PresetFolder() / "PaperData1.qim";
    const std::string before = Bytes(stored);
    const TStats painted = Stats(Render());
    const fs::path dir = Home.path().toStdString();
    const std::string good = Bytes(stripes);
    struct TCase {
        const char* Name;
        std::string Content;
    } cases[] = {
        {"truncated.jpg", good.substr(0, good.size() / 2)},
        {"picture.png", Bytes(FactoryDisorderFile(FindDefaultDataFolder()))},
        {"empty.qim", ""},
        {"folder.jpg", ""},
    };
    fs::create_directories(dir / "folder.jpg");
    for (const TCase& c : cases) {
        const fs::path file = dir / c.Name;
        if (std::string(c.Name) != "folder.jpg") std::ofstream(file, std::ios::binary) << c.Content;
        Asked.clear();
        ASSERT_NO_FATAL_FAILURE(Drop(*Panel()->TextureLoader(), file.string()));
        ASSERT_EQ(Asked.size(), 1u) << c.Name << " is refused with an error box";
        EXPECT_TRUE(Asked[0].Text.contains(QString::fromStdString(file.string()))) << Asked[0].Text.toStdString();
        EXPECT_TRUE(Bytes(stored) == before) << c.Name;
        EXPECT_FALSE(Form->Frames().SimulationPausedByUser()) << c.Name;
        EXPECT_NEAR(Stats(Render()).StdDev, painted.StdDev, 0.5) << c.Name << ": the paper stays";
    }
    // A damaged picture already in the preset's folder: the preset's paper is refused naming
    // it and the preset, and the paper shown stays as it was.
    std::ofstream(PresetFolder() / "DisorderMap.qim", std::ios::binary) << good.substr(0, 300);
    Asked.clear();
    Panel()->ReloadPaperTexture(1);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains("DisorderMap.qim")) << Asked[0].Text.toStdString();
    EXPECT_TRUE(Asked[0].Text.contains("Custom")) << Asked[0].Text.toStdString();
    EXPECT_FALSE(Form->Frames().SimulationPausedByUser());
    EXPECT_NEAR(Stats(Render()).StdDev, painted.StdDev, 0.5);
}

// An opened artwork shows its own paper: its tint cell and its roughness and darkening.
TEST_F(PaperMatPanel, AnOpenedArtworkShowsItsPaperInThePanel)
{
    QTest::mouseClick(Panel()->TintButton(7), Qt::LeftButton);
    SetControl(sFrameImageSlider_Boundary_Roughness, 0.8);
    SetControl(sFrameImageSlider_Boundary_Darkening, 0.3);
    const std::string file = (fs::path(Home.path().toStdString()) / "Tinted").string();
    Form->Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) { return file; };
    Form->Commands().Action("Action_Save_Artwork")->trigger();
    Form->Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(file + ".qaw"));
    QTest::mouseClick(Panel()->TintButton(0), Qt::LeftButton);
    SetControl(sFrameImageSlider_Boundary_Roughness, 0.1);
    SetControl(sFrameImageSlider_Boundary_Darkening, 0.9);
    ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(file + ".qaw", false, false));
    EXPECT_EQ(Panel()->SelectedTintCell(), 7);
    EXPECT_TRUE(Panel()->TintButton(7)->isChecked());
    EXPECT_NEAR(S().Settings().Value(sFrameImageSlider_Boundary_Roughness), 0.8, 1e-6);
    EXPECT_NEAR(S().Settings().Value(sFrameImageSlider_Boundary_Darkening), 0.3, 1e-6);
    EXPECT_EQ(Panel()->PresetBox()->currentText(), "Custom");
}

// The wet paint's streak factors are made from the sliders of the artwork's format, scaled by the
// paper's width in the new format; an older artwork puts the other three sliders in force, and
// "Animated" drives the old format's master every 50 ms.
TEST_F(PaperMatPanel, StreakControlsFollowTheFormatAndTheAnimationDrivesTheirFactors)
{
    Form->Tools().ShowPaperMatWindow();
    TSettingsModel& m = S().Settings();
    auto enabled = [&](TSettingId id) { return Panel()->Binder().WidgetOf(id)->isEnabled(); };
    auto check = [&](TSettingId id) { return qobject_cast<QCheckBox*>(Panel()->Binder().WidgetOf(id)); };
    auto expectFactors = [&](double s, double d, const char* what) {
        EXPECT_NEAR(S().StreakFactors().x, s, 1e-6) << what;
        EXPECT_NEAR(S().StreakFactors().y, d, 1e-6) << what;
    };
    const TSettingId newSet[] = {sFrameSlider_Streak_Perturb_Factor2, sFrameSlider_Flow_Dither_Factor2,
                                 sFrameSlider_Render_Enhance_Master2};
    const TSettingId oldSet[] = {sFrameSlider_Streak_Perturb_Factor, sFrameSlider_Flow_Dither_Factor,
                                 sFrameSlider_Render_Enhance_Master};

    // A new painting: the new format, scaled by 1536 / the paper's width.
    ASSERT_TRUE(S().StreakNewFormat());
    for (TSettingId id : newSet) EXPECT_TRUE(enabled(id)) << SettingInfo(id).Control;
    for (TSettingId id : oldSet) EXPECT_FALSE(enabled(id)) << SettingInfo(id).Control;
    const double k = 1536.0 / S().Paper().PaintSimDimensons.TargetPaintMapDim.Width;
    EXPECT_EQ(check(sCheckBox_Enhancement_ScaleAdjusted)->text(), QString::asprintf("Scale Adj (%.2f)", k));
    if (auto* tabs = Panel()->findChild<QTabWidget*>("PageControl_Rendering_Enhancement")) {
        tabs->setCurrentIndex(2);  // "Extra"
        if (auto* scroll = Panel()->findChild<QScrollArea*>("ScrollBox_PaperMat")) scroll->ensureWidgetVisible(tabs);
        Form->Tools().PaperMatWindow()->resize(360, 900);
        test::GrabToPng(*Form->Tools().PaperMatWindow(), "papermat-streak-controls");
    }
    expectFactors(0.01 * 0.17 * k, 0.005 * 0.17 * k, "defaults");
    SetControl(sFrameSlider_Streak_Perturb_Factor2, 0.5);
    SetControl(sFrameSlider_Flow_Dither_Factor2, 0.4);
    SetControl(sFrameSlider_Render_Enhance_Master2, 2.0);
    expectFactors(0.01 * 2 * 0.5 * k, 0.005 * 2 * 0.4 * k, "new sliders");
    // A slider of the other format changes nothing.
    SetControl(sFrameSlider_Streak_Perturb_Factor, 1.0);
    expectFactors(0.01 * 2 * 0.5 * k, 0.005 * 2 * 0.4 * k, "old slider in the new format");
    // Without "Enabled" the paper's width does not count; without "Perturb" or "Dithering" its
    // factor is 0; "Manual" off sets both masters to 0, on to 1.
    struct TRow {
        TSettingId Box;
        double S, D;
        const char* What;
    } rows[] = {{sCheckBox_Enhancement_ScaleAdjusted_Enabled, 0.01 * 2 * 0.5, 0.005 * 2 * 0.4, "Enabled off"},
                {sCheckBox_Streak_Enhancement, 0, 0.005 * 2 * 0.4, "Perturb off"},
                {sCheckBox_AdvectWithNoise, 0, 0, "Dithering off"}};
    for (const TRow& r : rows) {
        check(r.Box)->click();
        EXPECT_FALSE(m.Checked(r.Box)) << r.What;
        expectFactors(r.S, r.D, r.What);
    }
    for (const TRow& r : rows) check(r.Box)->click();
    expectFactors(0.01 * 2 * 0.5 * k, 0.005 * 2 * 0.4 * k, "all back on");
    QCheckBox* manual = check(sscSwitch_ManualToggle);
    ASSERT_TRUE(manual && manual->isChecked());
    manual->click();
    EXPECT_EQ(m.Value(sFrameSlider_Render_Enhance_Master), 0.0);
    EXPECT_EQ(m.Value(sFrameSlider_Render_Enhance_Master2), 0.0);
    expectFactors(0, 0, "Manual off");
    manual->click();
    expectFactors(0.01 * 0.5 * k, 0.005 * 0.4 * k, "Manual on");

    // Saved and opened again the painting keeps its format (its information says which), so its
    // wet paint shows as it did.
    const std::string file = (fs::path(Home.path().toStdString()) / "Streaks").string();
    Form->Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) { return file; };
    Form->Commands().Action("Action_Save_Artwork")->trigger();
    Form->Commands().WaitForSave();
    ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(file + ".qaw", false, false));
    EXPECT_TRUE(S().StreakNewFormat());
    expectFactors(0.01 * 0.5 * k, 0.005 * 0.4 * k, "opened again");
    // The same painting as written before its information said so has an older version (30 or
    // less): the old format's sliders are in force, unscaled, and "Scale Adj" and "CenterTC" are
    // off with the coarse streak scale.
    const fs::path folder = fs::path(Home.path().toStdString()) / "older";
    ExtractArtwork(file + ".qaw", folder);
    {
        std::string text;
        std::istringstream lines(Bytes(folder / InfoFileUTF8));
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("StreakAdjusted=")) text += line + "\n";
        ASSERT_NE(text.find("FileVersion=29"), std::string::npos);
        std::ofstream(folder / InfoFileUTF8, std::ios::binary | std::ios::trunc) << text;
    }
    ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(folder.string(), false, true)) << Form->Commands().IO()->LastErrorMsg;
    EXPECT_FALSE(S().StreakNewFormat());
    for (TSettingId id : newSet) EXPECT_FALSE(enabled(id)) << SettingInfo(id).Control;
    for (TSettingId id : oldSet) EXPECT_TRUE(enabled(id)) << SettingInfo(id).Control;
    EXPECT_FALSE(check(sCheckBox_Enhancement_ScaleAdjusted)->isChecked());
    EXPECT_FALSE(m.Checked(sCheckBox_Streak_TC_Center));
    EXPECT_DOUBLE_EQ(m.Value(sFrameSlider_Enhancement_Streak_Scale), 0.2);
    SetControl(sFrameSlider_Streak_Perturb_Factor, 0.5);
    SetControl(sFrameSlider_Flow_Dither_Factor, 0.5);
    SetControl(sFrameSlider_Render_Enhance_Master, 1.0);
    check(sCheckBox_AdvectWithNoise)->click();
    expectFactors(0.005, 0, "old format, Dithering off");
    check(sCheckBox_AdvectWithNoise)->click();
    expectFactors(0.005, 0.0025, "old format");

    // "Animated": the master follows |sin(n / 2.5)| x 2 + 1 of the program's tick count.
    QTimer* timer = Panel()->StreakAnimationTimer();
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isActive());
    QCheckBox* animated = check(sscGPSwitch_Streaks_animated);
    ASSERT_TRUE(animated && !animated->isChecked());
    animated->click();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 50);
    const int start = TFrPaperMat::StreakAnimationCount;
    ASSERT_TRUE(test::WaitUntil([&] { return TFrPaperMat::StreakAnimationCount >= start + 3; }));
    const double master = std::abs(std::sin(TFrPaperMat::StreakAnimationCount / 2.5)) * 2 + 1;
    EXPECT_NEAR(m.Value(sFrameSlider_Render_Enhance_Master), master, 0.006);
    expectFactors(0.01 * m.Value(sFrameSlider_Render_Enhance_Master) * 0.5,
                  0.005 * m.Value(sFrameSlider_Render_Enhance_Master) * 0.5, "animated");
    animated->click();
    EXPECT_FALSE(timer->isActive());
    const int stopped = TFrPaperMat::StreakAnimationCount;
    EXPECT_TRUE(RunFrames(4));
    EXPECT_EQ(TFrPaperMat::StreakAnimationCount, stopped) << "no tick after the switch is off";

    // A new painting is of the new format: the animation drives its master, the one in force,
    // over the same share of its 0..2 (else a new painting would show no animation).
    Form->Commands().Action("ActionNew")->trigger();
    ASSERT_TRUE(S().StreakNewFormat());
    SetControl(sFrameSlider_Streak_Perturb_Factor2, 0.5);
    SetControl(sFrameSlider_Flow_Dither_Factor2, 0.4);
    animated->click();
    const int again = TFrPaperMat::StreakAnimationCount;
    ASSERT_TRUE(test::WaitUntil([&] { return TFrPaperMat::StreakAnimationCount >= again + 3; }));
    animated->click();
    const double sweep = std::abs(std::sin(TFrPaperMat::StreakAnimationCount / 2.5)) * 2 + 1;
    EXPECT_NEAR(m.Value(sFrameSlider_Render_Enhance_Master2), 2.0 * sweep / 3.0, 0.006);
    expectFactors(0.01 * m.Value(sFrameSlider_Render_Enhance_Master2) * 0.5 * k,
                  0.005 * m.Value(sFrameSlider_Render_Enhance_Master2) * 0.4 * k, "animated, new format");
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// The wet paint's feathering and dithering as the paper's "Wet Enhancement" section sets them: a
// dried stroke and a wet one still running, the frames then held by the test, so that only the
// controls change between two pictures.
class PaperMatStreaks : public PaperMatPanel {
protected:
    // The colour panel beside it: its wetness slider makes the wet stroke a running one.
    TWindowPanels Panels() const override { return Beside(&TWindowPanels::Colors); }
    void TearDown() override
    {
        while (Held > 0) {
            Form->PopPauseGPU();
            --Held;
        }
        PaperMatPanel::TearDown();
    }
    void PaintDryAndWet()
    {
        Form->Tools().ShowPaperMatWindow();
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {-1.2f, -0.5f}, {-0.7f, -0.4f}, 16, 1));
        Form->Commands().Action("Action_DryCompletely")->trigger();
        ASSERT_TRUE(test::WaitUntil([&] {
            Form->ResetIdle();
            Form->Canvas()->makeCurrent();
            return S().TotalWater() <= TPaintingSession::DryWaterLimit && !S().Dryer().DryingInProgress();
        }, 60000)) << "the first stroke did not dry";
        auto* wetness = dynamic_cast<TValueWidget*>(Form->Tools().ColorPanel()->Binder().WidgetOf(sFrameSlider_Master_Wetness));
        ASSERT_TRUE(wetness);
        wetness->SetBoundValue(0.95);
        ASSERT_NO_FATAL_FAILURE(test::BunchedMouseStrokeOnCanvas(*Form, {0.1f, 0.3f}, {1.3f, 0.5f}, 30, 1));
        Form->PushPauseGPU();
        ++Held;
        const TMapDump d0 = Map("Dist0Map");
        float fastest = 0;
        for (std::size_t t = 0; t + 3 < d0.Texels.size(); t += 4) fastest = std::max(fastest, std::hypot(d0.Texels[t + 1], d0.Texels[t + 3]));
        ASSERT_GT(fastest, 0.03f) << "the wet stroke's water stands still: nothing to feather";
    }
    // The painting as an export renders it, from the maps as they are.
    TBitmap32 Shot()
    {
        Form->Canvas()->makeCurrent();
        return Form->Aids().Snapshotter().CreateSnapShotBitmap(S().Sim().GridDim(TSimGrid::sgPaint),
                                                        MakeOutputRenderMode(TAlphaMode::amNoAlpha, false),
                                                        TSnapPartMode::smWhole);
    }
    // What the canvas shows.
    QImage Grab()
    {
        Form->Canvas()->update();
        return Form->Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    TMapDump Map(const std::string& name)
    {
        Form->Canvas()->makeCurrent();
        for (TMapDump& m : S().ReadMaps())
            if (m.Name == name) return m;
        ADD_FAILURE() << "no " << name;
        return {};
    }
    struct TLook {
        double Perturb = 0, Dither = 0;
        int Mode = 2;               // "Along flow"
        bool Feather = true, DitherShown = false;  // "Ani. Feather", "Dither"
    };
    void Set(const TLook& l)
    {
        SetControl(sFrameSlider_Streak_Perturb_Factor2, l.Perturb);
        SetControl(sFrameSlider_Flow_Dither_Factor2, l.Dither);
        auto* mode = qobject_cast<QComboBox*>(Panel()->Binder().WidgetOf(sComboBox_Streak_Mode));
        ASSERT_TRUE(mode);
        mode->setCurrentIndex(l.Mode);
        for (auto [id, on] : {std::pair{sCheckBox_Render_Enhance_Auto_Feather, l.Feather},
                              std::pair{sCheckBox_Render_Enhance_Auto_Dither, l.DitherShown}}) {
            auto* box = qobject_cast<QCheckBox*>(Panel()->Binder().WidgetOf(id));
            ASSERT_TRUE(box);
            if (box->isChecked() != on) box->click();
            EXPECT_EQ(S().Settings().Checked(id), on);
        }
        EXPECT_EQ(S().Settings().ItemIndex(sComboBox_Streak_Mode), l.Mode);
    }
    // Where the picture may change: paper within a water texel of standing or running water
    // (the display reads the water between its texels), in the picture's rows; and where either
    // stroke touched the paper.
    struct TZones {
        std::vector<bool> Wet, Touched;
    };
    TZones Zones(const TBitmap32& picture)
    {
        const TMapDump d0 = Map("Dist0Map"), mask = Map("MaskMap");
        const int w = picture.Width(), h = picture.Height();
        TZones z;
        z.Wet.assign(std::size_t(w) * h, false);
        z.Touched.assign(std::size_t(w) * h, false);
        EXPECT_EQ(mask.Width, w);
        EXPECT_EQ(mask.Height, h);
        if (d0.Width <= 0 || mask.Width != w || mask.Height != h) return z;
        const int ratio = std::max(1, w / d0.Width);
        auto water = [&](int lx, int ly) {
            if (lx < 0 || ly < 0 || lx >= d0.Width || ly >= d0.Height) return false;
            const float* t = &d0.Texels[(std::size_t(ly) * d0.Width + lx) * 4];
            return std::max(t[0], 0.0f) + std::max(t[2], 0.0f) > 0.0f;
        };
        // The maps' rows run up or down the picture: the way that puts the touched paper on the
        // darker pixels is the picture's.
        double mean[2] = {0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (mask.Texels[(std::size_t(y) * w + x) * 4 + 2] > 0.5f)
                    for (int f = 0; f < 2; ++f) {
                        const TColor32 c = picture.Pixel(x, f ? h - 1 - y : y);
                        mean[f] += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
                    }
        const bool flip = mean[1] < mean[0];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = std::size_t(flip ? h - 1 - y : y) * w + x;
                z.Touched[at] = mask.Texels[(std::size_t(y) * w + x) * 4 + 2] > 0.5f;
                bool wet = false;
                for (int dy = -1; dy <= 1 && !wet; ++dy)
                    for (int dx = -1; dx <= 1 && !wet; ++dx) wet = water(x / ratio + dx, y / ratio + dy);
                z.Wet[at] = wet;
            }
        return z;
    }
    static int Level(TColor32 a, TColor32 b)
    {
        int m = 0;
        for (int s : {0, 8, 16}) m = std::max(m, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
        return m;
    }
    // With QUILLORA_TEST_GRABS: the picture around the strokes, enlarged, to look at.
    static void SaveEnlarged(const TBitmap32& b, const std::string& name)
    {
        if (!std::getenv("QUILLORA_TEST_GRABS")) return;
        QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) image.setPixel(x, y, b.Pixels()[std::size_t(y) * b.Width() + x] | 0xFF000000u);
        image.scaled(b.Width() * 4, b.Height() * 4).save(QString::fromStdString(test::ScreenshotPath(name) + ".png"));
    }
    int Held = 0;
};

// Feathering and dithering change the wet stroke's picture, and only where the paper is wet: the
// dried stroke and bare paper keep every pixel. "Ani. Feather" and "Dither" show or hide each;
// the streak modes read along the flow, across it, any way, or show the read coordinate or the
// flow itself, each a picture of its own.
TEST_F(PaperMatStreaks, WetPaintFeathersAndDithersWhereItIsWetAndNowhereElse)
{
    ASSERT_NO_FATAL_FAILURE(PaintDryAndWet());
    ASSERT_TRUE(S().StreakNewFormat());
    const TLook plain{}, feathered{1.0}, dithered{0, 1.0, 2, true, true};
    struct TRow {
        const char* Name;
        TLook A, B;
        bool Changes;
    };
    const TRow rows[] = {
        {"perturb 1 against 0", plain, feathered, true},
        {"the painter's default perturb against 0", plain, {0.17}, true},
        {"Ani. Feather off: no feathering", plain, {1.0, 0, 2, false, false}, false},
        {"dither 1 against 0, Dither on", {0, 0, 2, true, true}, dithered, true},
        {"Dither off: no dithering", plain, {0, 1.0, 2, true, false}, false},
        {"across the flow against along it", feathered, {1.0, 0, 3}, true},
        {"full uv against along the flow", feathered, {1.0, 0, 4}, true},
        {"visualize tc against the paint", feathered, {1.0, 0, 0}, true},
        {"visualize flow against the paint", feathered, {1.0, 0, 1}, true},
        {"visualize flow against visualize tc", {1.0, 0, 0}, {1.0, 0, 1}, true},
    };
    Set(plain);
    const TBitmap32 first = Shot();
    SaveEnlarged(first, "papermat-streaks-plain-paper");
    const TZones z = Zones(first);
    int wet = 0, dry = 0, bare = 0;
    for (std::size_t i = 0; i < z.Wet.size(); ++i) (z.Wet[i] ? wet : z.Touched[i] ? dry : bare) += 1;
    ASSERT_GT(wet, 200) << "the second stroke is not wet";
    ASSERT_GT(dry, 30) << "the first stroke is not dry";
    const QImage grabPlain = Grab();
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        Set(r.A);
        const TBitmap32 a = Shot();
        Set(r.B);
        const TBitmap32 b = Shot();
        SaveEnlarged(b, std::string("papermat-streaks-") + std::to_string(&r - rows));
        ASSERT_EQ(a.Pixels().size(), z.Wet.size());
        int changedWet = 0, changedElsewhere = 0, worstElsewhere = 0;
        for (std::size_t i = 0; i < z.Wet.size(); ++i) {
            const int d = Level(a.Pixels()[i], b.Pixels()[i]);
            if (z.Wet[i]) changedWet += d > 2;
            else {
                changedElsewhere += d > 0;
                worstElsewhere = std::max(worstElsewhere, d);
            }
        }
        std::cerr << r.Name << ": " << changedWet << " of " << wet << " wet pixels changed\n";
        EXPECT_EQ(changedElsewhere, 0) << "dry paint or bare paper changed, by up to " << worstElsewhere;
        if (r.Changes) EXPECT_GT(changedWet, wet / 20) << "the wet stroke did not change";
        else EXPECT_EQ(changedWet, 0);
    }
    // The canvas shows the feathering.
    Set(feathered);
    const QImage grabFeathered = Grab();
    test::GrabToPng(*Form, "papermat-streaks-feathered");
    Set({1.0, 0, 1});
    test::GrabToPng(*Form, "papermat-streaks-visualize-flow");
    Set({1.0, 0, 0});
    test::GrabToPng(*Form, "papermat-streaks-visualize-tc");
    Set(plain);
    test::GrabToPng(*Form, "papermat-streaks-plain");
    EXPECT_NE(grabPlain, grabFeathered) << "the canvas does not show the feathering";
    EXPECT_EQ(Grab(), grabPlain) << "the canvas did not come back with the controls";
}

// The picture is made from the painting's maps and the controls alone: the slider dragged away
// and taken back, and the wet painting saved and opened again (its water having run on in
// between), show the same feathered and dithered stroke; the painting keeps its streak format.
TEST_F(PaperMatStreaks, TheSamePaintingAndControlsShowTheSameStreaks)
{
    ASSERT_NO_FATAL_FAILURE(PaintDryAndWet());
    Form->Display().SetUserLevel(3);  // the "Wet Enhancement" section shows from the expert level
    if (auto* section = Panel()->findChild<TRollUpPanel*>("scExPanel_Wet_Enhancement")) section->SetRollUpState(false);
    Set({0.6, 0.6, 2, true, true});
    const TBitmap32 before = Shot();
    const QImage grabBefore = Grab();

    // Dragged with the mouse to the slider's start, then taken back to 0.6 with the keys.
    auto* slider = dynamic_cast<TFrameSlider*>(Panel()->Binder().WidgetOf(sFrameSlider_Streak_Perturb_Factor2));
    ASSERT_TRUE(slider);
    QSlider* bar = slider->GaugeBar();
    QScrollArea* scroll = Panel()->findChild<QScrollArea*>("ScrollBox_PaperMat");
    if (auto* tabs = Panel()->findChild<QTabWidget*>("PageControl_Rendering_Enhancement")) tabs->setCurrentIndex(0);
    if (scroll) scroll->ensureWidgetVisible(slider);
    ASSERT_TRUE(test::WaitUntil([&] { return bar->isVisible(); })) << "the perturb slider is not shown";
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    const QPoint handle = bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle);
    for (int x = handle.x(); x >= -20; x -= 8) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, handle.y()), bar->mapToGlobal(QPointF(x, handle.y())), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(-20, handle.y()));
    EXPECT_EQ(S().Settings().Value(sFrameSlider_Streak_Perturb_Factor2), 0.0) << "the drag did not reach the start";
    const TBitmap32 dragged = Shot();
    EXPECT_NE(dragged.Pixels(), before.Pixels()) << "the drag changed nothing";
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Home);
    for (int i = 0; i < 60; ++i) QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_NEAR(S().Settings().Value(sFrameSlider_Streak_Perturb_Factor2), 0.6, 1e-9);
    EXPECT_EQ(Shot().Pixels(), before.Pixels()) << "the slider taken back shows another picture";
    EXPECT_EQ(Grab(), grabBefore) << "the slider taken back shows another canvas";

    // Saved; the water runs on; opened again.
    const std::string file = (fs::path(Home.path().toStdString()) / "WetStreaks").string();
    Form->Commands().ChooseSaveFileName = [&](const std::string&, const std::string&) { return file; };
    Form->Commands().Action("Action_Save_Artwork")->trigger();
    Form->Commands().WaitForSave();
    ASSERT_TRUE(fs::exists(file + ".qaw"));
    for (int i = 0; i < 8; ++i) Form->AdvanceSimAndVisual();
    const TBitmap32 ranOn = Shot();
    int moved = 0;
    for (std::size_t i = 0; i < before.Pixels().size(); ++i) moved += Level(before.Pixels()[i], ranOn.Pixels()[i]) > 0;
    EXPECT_GT(moved, 0) << "the water did not run on: the test proves nothing";
    ASSERT_TRUE(Form->Commands().LoadArtworkWithChecking(file + ".qaw", false, false));
    EXPECT_TRUE(S().StreakNewFormat()) << "the painting came back in the other streak format";
    const TBitmap32 opened = Shot();
    ASSERT_EQ(opened.Pixels().size(), before.Pixels().size());
    int off = 0, worst = 0;
    for (std::size_t i = 0; i < before.Pixels().size(); ++i) {
        const int d = Level(before.Pixels()[i], opened.Pixels()[i]);
        off += d > 0;
        worst = std::max(worst, d);
    }
    std::cerr << "opened: " << off << " pixels off, by up to " << worst << "\n";
    EXPECT_LE(worst, 1) << off << " pixels off";
}

} // namespace
} // namespace quillora
