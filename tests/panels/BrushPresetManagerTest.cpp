// The brush panel's preset manager driven as a painter drives it: the options menu, the
// quick-access tree's keys, drags and in-place edits. After each gesture Python's configparser
// reads the preset file the panel wrote, and every profile's values must still be with its name.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "UiTestSupport.h"
#include "foundation/Formatting.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/StrokeRecorder.h"
#include "panels/FrBrush.h"
#include "panels/widgets/FrameProfileManager.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

struct TQuietBrushHost final : TBrushPanelHost {
    bool MainWindowInitialized() const override { return true; }
    void BrushParamChanged() override {}
    void Interacted() override {}
    void ShowToolSwitchHint(const QString&) override {}
    void ShowSizeChangeHint(int) override {}
    void RewetStrokes() override {}
    void SetStylusShift(float) override {}
    void SetMinPressureThres(float) override {}
    void SetPressureAdjustmentSimple(float) override {}
    void ShowPressureCurve() override {}
    void NotifyAutoSettleChanged(bool) override {}
    void ToggleHUDSettlePaintUI(bool) override {}
    void SetBrushRingColor(const QColor&) override {}
    void UpdateDepositColor() override {}
    double MasterWetness() const override { return 0.5; }
    TStrokeRecorder* Recorder() override { return nullptr; }
};

const std::string SizeKey = "FrameSlider_Brush_Size_Value";

// The file as configparser reads it: the count, the profile sections, names and sizes.
struct TParsed {
    int Count = -1;
    QStringList Sections, Names;
    std::map<QString, QString> SizeOf;   // name -> the size stored with it
};

// One Python process reads every file the suite asks about: a path a line in, a JSON line out.
class TConfigParser {
public:
    TConfigParser()
    {
        const char* script = R"(
import configparser, json, sys
for path in sys.stdin:
    c = configparser.ConfigParser(interpolation=None, strict=False, delimiters=('=',))
    c.optionxform = str
    c.read(path.rstrip('\n'), encoding='utf-8-sig')
    n = int(c['Main']['Profile Count'])
    print(json.dumps({'count': n,
                      'sections': [s for s in c.sections() if s.startswith('Profile ')],
                      'names': [c['Profile %d' % i]['Name'] for i in range(n)],
                      'sizes': [c['Profile %d' % i].get(sys.argv[1], '') for i in range(n)]}), flush=True)
)";
        FPython.start("python3", {"-c", script, QString::fromStdString(EncryptString(SizeKey, ProfileKeyScrambleKey))});
        FPython.waitForStarted(30000);
    }
    ~TConfigParser()
    {
        FPython.closeWriteChannel();
        FPython.waitForFinished(30000);
    }
    TParsed Parse(const std::string& file)
    {
        FPython.write((file + "\n").c_str());
        while (!FPython.canReadLine() && FPython.waitForReadyRead(30000)) {
        }
        const QJsonObject o = QJsonDocument::fromJson(FPython.readLine()).object();
        EXPECT_FALSE(o.isEmpty()) << FPython.readAllStandardError().toStdString();
        TParsed parsed;
        parsed.Count = o["count"].toInt(-1);
        for (const QJsonValue v : o["sections"].toArray()) parsed.Sections << v.toString();
        for (const QJsonValue v : o["names"].toArray()) parsed.Names << v.toString();
        const QJsonArray sizes = o["sizes"].toArray();
        for (int i = 0; i < parsed.Names.size() && i < sizes.size(); ++i) parsed.SizeOf[parsed.Names[i]] = sizes[i].toString();
        return parsed;
    }

private:
    QProcess FPython;
};

// Answers the dialogs in turn: "text:<name>" types a name and presses OK, any other entry is the
// button pressed. An unexpected dialog is cancelled and counted.
struct TAnswers {
    std::deque<QString> Queue;
    int Unexpected = 0;
    QStringList Asked;
    void Install()
    {
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            Asked << q.Caption;
            if (Queue.empty()) {
                ++Unexpected;
                return QStringLiteral("Cancel");
            }
            const QString a = Queue.front();
            Queue.pop_front();
            if (a.startsWith("text:")) {
                if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->setTextValue(a.mid(5));
                return QStringLiteral("OK");
            }
            return a;
        });
    }
    ~TAnswers() { TModalAnswerer::SetHandler({}); }
};

struct TPresetRig {
    TTempDir Dir;
    std::string Config = Dir.Path() + "/Config/";
    std::string File = Config + "Brush.cfg";
    TBrushMesh MainMesh, LinkMesh;
    TBrushHead Head{5, 6, MainMesh, LinkMesh};
    TSettingsModel Model;
    TProfileSet Set{BrushProfileKind};
    TQuietBrushHost Host;
    std::unique_ptr<TFrBrush> Panel;

    explicit TPresetRig(const std::vector<std::pair<std::string, int>>& profiles)
    {
        WriteSet(profiles);
        Head.ApplySettings(Model);
        Panel = std::make_unique<TFrBrush>(Model, Head, Set, Host);
        Panel->BrushProfileManager().SetFileName(File);
        Set.Bind(Config, "", "Data/Brush");
        EXPECT_TRUE(Panel->BrushProfileManager().LoadFromFile(File));
        Panel->Init(3);
        Panel->resize(360, 900);
        Panel->show();
        Panel->MyOnAfterShow();
    }
    void WriteSet(const std::vector<std::pair<std::string, int>>& profiles)
    {
        fs::remove_all(Config);
        fs::create_directories(Config);
        std::vector<test::TProfileText> texts;
        for (const auto& [name, size] : profiles) texts.push_back({name, {{SizeKey, std::to_string(size)}}});
        test::WriteBytes(File, test::ProfileSetText(BrushProfileKind, texts));
    }
    // The panel starts over on a new file, as after a restart.
    void Restart(const std::vector<std::pair<std::string, int>>& profiles)
    {
        WriteSet(profiles);
        ASSERT_TRUE(Panel->BrushProfileManager().LoadFromFile(File));
        Frame().RebuildList();
    }
    TFrameProfileManager& Frame() { return *Panel->Presets(); }
    QTreeWidget* Tree() { return Panel->QuickAccess(); }
    QStringList Listed()
    {
        QStringList names;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) names << Tree()->topLevelItem(i)->text(0);
        return names;
    }
    void Menu(const char* action)
    {
        QAction* a = Frame().Menu()->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    void Key(int row, Qt::Key key)
    {
        Tree()->setFocus();
        Tree()->setCurrentItem(Tree()->topLevelItem(row));
        QTest::keyClick(Tree(), key);
    }
    // A drag of row from dropped on the upper or lower half of row at.
    void Drop(int from, int at, bool upperHalf)
    {
        QTreeWidgetItem* item = Tree()->topLevelItem(from);
        std::unique_ptr<QMimeData> mime(Tree()->model()->mimeData({Tree()->indexFromItem(item)}));
        ASSERT_TRUE(mime);
        const QRect r = Tree()->visualItemRect(Tree()->topLevelItem(at));
        const QPointF pos(r.center().x(), upperHalf ? r.top() + 2 : r.bottom() - 2);
        QDragEnterEvent enter(pos.toPoint(), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(Tree()->viewport(), &enter);
        QDropEvent drop(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(Tree()->viewport(), &drop);
    }
};

const std::vector<std::pair<std::string, int>> ABC = {{"A", 2}, {"B", 4}, {"C", 6}};

struct TGesture {
    const char* Name;
    std::vector<std::pair<std::string, int>> Start;
    int Selected;
    std::vector<QString> Answers;
    std::function<void(TPresetRig&)> Do;
    QStringList Names;     // the list afterwards, on screen and on disk
    QString Current;       // the selected profile's name afterwards
};
std::ostream& operator<<(std::ostream& os, const TGesture& g) { return os << g.Name; }

std::vector<TGesture> Gestures()
{
    return {
        {"AddTakenNameThenNew", ABC, 1, {"text:A", "OK", "text:D"}, [](TPresetRig& r) { r.Menu("AddNewProfile1"); },
         {"A", "B", "C", "D"}, "D"},
        {"AddCancelled", ABC, 1, {"Cancel"}, [](TPresetRig& r) { r.Menu("AddNewProfile1"); }, {"A", "B", "C"}, "B"},
        {"Rename", ABC, 1, {"text:Bee"}, [](TPresetRig& r) { r.Menu("Rename1"); }, {"A", "Bee", "C"}, "Bee"},
        {"RenameToTakenRefused", ABC, 1, {"text:C", "OK"}, [](TPresetRig& r) { r.Menu("Rename1"); }, {"A", "B", "C"}, "B"},
        {"DeleteLast", ABC, 2, {"OK"}, [](TPresetRig& r) { r.Menu("DeleteCurrentProfile1"); }, {"A", "B"}, "B"},
        {"DeleteCancelled", ABC, 2, {"Cancel"}, [](TPresetRig& r) { r.Menu("DeleteCurrentProfile1"); }, {"A", "B", "C"}, "C"},
        {"DeleteOnlyProfile", {{"A", 2}}, 0, {"OK"}, [](TPresetRig& r) { r.Menu("DeleteCurrentProfile1"); }, {}, ""},
        {"MoveDownFirst", ABC, 0, {}, [](TPresetRig& r) { r.Menu("ItemDown1"); }, {"B", "A", "C"}, "A"},
        {"MoveUpLast", ABC, 2, {}, [](TPresetRig& r) { r.Menu("ItemUp1"); }, {"A", "C", "B"}, "C"},
        {"MoveUpFirstOffered", ABC, 0, {},
         [](TPresetRig& r) {
             EXPECT_FALSE(r.Frame().Menu()->findChild<QAction*>("ItemUp1")->isEnabled());
             r.Frame().MoveUp();
         },
         {"A", "B", "C"}, "A"},
        {"MoveDownLastOffered", ABC, 2, {},
         [](TPresetRig& r) {
             EXPECT_FALSE(r.Frame().Menu()->findChild<QAction*>("ItemDown1")->isEnabled());
             r.Frame().MoveDown();
         },
         {"A", "B", "C"}, "C"},
        {"DragFirstBelowLast", ABC, 1, {}, [](TPresetRig& r) { r.Drop(0, 2, false); }, {"B", "C", "A"}, "A"},
        {"DragLastAboveFirst", ABC, 1, {}, [](TPresetRig& r) { r.Drop(2, 0, true); }, {"C", "A", "B"}, "C"},
        {"DragOntoItselfDoesNothing", ABC, 1, {}, [](TPresetRig& r) { r.Drop(1, 1, true); }, {"A", "B", "C"}, "B"},
        {"InsertKeyAdds", ABC, 0, {"text:E"}, [](TPresetRig& r) { r.Key(0, Qt::Key_Insert); }, {"A", "B", "C", "E"}, "E"},
        {"DeleteKeyDeletes", ABC, 0, {"OK"}, [](TPresetRig& r) { r.Key(1, Qt::Key_Delete); }, {"A", "C"}, "C"},
        {"InPlaceRename", ABC, 0, {},
         [](TPresetRig& r) {
             QTreeWidgetItem* item = r.Tree()->topLevelItem(2);
             r.Tree()->editItem(item);
             auto* editor = r.Tree()->viewport()->findChild<QLineEdit*>();
             ASSERT_NE(editor, nullptr);
             editor->setText("Sea");
             QTest::keyClick(editor, Qt::Key_Return);
             QTRY_COMPARE(r.Tree()->topLevelItem(2)->text(0), QString("Sea"));  // committed on the next turn
         },
         {"A", "B", "Sea"}, "A"},
        {"PinnedCustomStays", {{"[Custom]", 3}, {"A", 2}, {"B", 4}}, 0, {},
         [](TPresetRig& r) {
             for (const char* a : {"Rename1", "DeleteCurrentProfile1", "ItemUp1", "ItemDown1"})
                 EXPECT_FALSE(r.Frame().Menu()->findChild<QAction*>(a)->isEnabled()) << a;
             r.Frame().DeleteProfile();
             r.Frame().MoveDown();
             r.Frame().RenameProfileTo(0, "Mine");
             r.Drop(2, 0, true);  // nothing goes above it
         },
         {"[Custom]", "A", "B"}, "[Custom]"},
    };
}

// One panel for every gesture: building it is what costs.
class BrushPresetManager : public ::testing::TestWithParam<TGesture> {
public:
    static void SetUpTestSuite()
    {
        Rig = new TPresetRig(ABC);
        Parser = new TConfigParser;
    }
    static void TearDownTestSuite()
    {
        delete Rig;
        delete Parser;
        Rig = nullptr;
        Parser = nullptr;
    }
    static inline TPresetRig* Rig = nullptr;
    static inline TConfigParser* Parser = nullptr;
};

TEST_P(BrushPresetManager, GestureKeepsValuesWithNames)
{
    const TGesture& g = GetParam();
    TPresetRig& rig = *Rig;
    ASSERT_NO_FATAL_FAILURE(rig.Restart(g.Start));
    std::map<QString, QString> sizes;
    for (const auto& [name, size] : g.Start) sizes[QString::fromStdString(name)] = QString::number(size);
    rig.Frame().SelectProfile(g.Selected);
    ASSERT_EQ(rig.Frame().CurrentProfile(), g.Selected);
    {
        TAnswers answers;
        answers.Queue.assign(g.Answers.begin(), g.Answers.end());
        answers.Install();
        g.Do(rig);
        EXPECT_TRUE(answers.Queue.empty()) << "dialogs not shown: " << answers.Queue.size();
        EXPECT_EQ(answers.Unexpected, 0) << answers.Asked.join(", ").toStdString();
    }
    EXPECT_EQ(rig.Listed(), g.Names);
    EXPECT_EQ(QString::fromStdString(rig.Set.ProfileName(rig.Set.CurrentProfile())), g.Current);
    EXPECT_EQ(rig.Frame().ProfileCombo()->currentText(), g.Current);
    const TParsed parsed = Parser->Parse(rig.File);
    EXPECT_EQ(parsed.Count, g.Names.size());
    QStringList sections;
    for (int i = 0; i < g.Names.size(); ++i) sections << QString("Profile %1").arg(i);
    // Moves exchange section headers where they stand: the sections come in any order.
    QStringList found = parsed.Sections;
    found.sort();
    EXPECT_EQ(found, sections);
    EXPECT_EQ(parsed.Names, g.Names);
    // A renamed profile keeps the values it had; a new one starts from the selected one's.
    for (const QString& name : g.Names) {
        QString expected = sizes.count(name) ? sizes[name] : sizes[QString::fromStdString(g.Start[std::size_t(g.Selected)].first)];
        if (name == "Bee") expected = sizes["B"];
        if (name == "Sea") expected = sizes["C"];
        EXPECT_DOUBLE_EQ(parsed.SizeOf.at(name).toDouble(), expected.toDouble()) << name.toStdString();
    }
}
INSTANTIATE_TEST_SUITE_P(Gestures, BrushPresetManager, ::testing::ValuesIn(Gestures()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BrushPresetManagerFrame, RefusedNamesOnTheBrushOwnNoFolder)
{
    TPresetRig rig(ABC);
    fs::create_directories(rig.Config + "Data/Brush/B");
    test::WriteBytes(rig.Config + "Data/Brush/B/tip.png", "tip");
    rig.Frame().SelectProfile(1);
    for (const QString& name : {QString(".."), QString("a/b"), QString("Data"), QString("")}) {
        TAnswers answers;
        answers.Queue = {"text:" + name, "OK"};
        answers.Install();
        rig.Menu("Rename1");
        EXPECT_EQ(rig.Listed(), (QStringList{"A", "B", "C"})) << name.toStdString();
    }
    EXPECT_TRUE(fs::exists(rig.Config + "Data/Brush/B/tip.png"));
    // An accepted rename moves the folder with the name.
    TAnswers answers;
    answers.Queue = {"text:Bold"};
    answers.Install();
    rig.Menu("Rename1");
    EXPECT_TRUE(fs::exists(rig.Config + "Data/Brush/Bold/tip.png"));
    // Deleting asks about the folder; Cancel keeps it.
    answers.Queue = {"OK", "Cancel"};
    rig.Menu("DeleteCurrentProfile1");
    EXPECT_EQ(rig.Listed(), (QStringList{"A", "C"}));
    EXPECT_TRUE(fs::exists(rig.Config + "Data/Brush/Bold/tip.png"));
}

// "Factory Reset" asks first: answered Cancel, every file of the user's presets stays byte for
// byte; answered OK, the factory list replaces them.
TEST(BrushPresetManagerFrame, ACancelledFactoryResetLeavesEveryFileAsItWas)
{
    TPresetRig rig(ABC);
    const std::string factory = rig.Dir.Path() + "/Default/";
    fs::create_directories(factory);
    fs::create_directories(rig.Config + "Data/Brush/B");
    test::WriteBytes(factory + "Brush.cfg", test::ProfileSetText(BrushProfileKind, {{"Factory round", {{SizeKey, "7"}}}}));
    test::WriteBytes(rig.Config + "Data/Brush/B/tip.png", "tip");
    rig.Set.Bind(rig.Config, factory, "Data/Brush");
    rig.Frame().SyncSelection();
    const auto files = [&] {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(rig.Config))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                all[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return all;
    };
    const auto before = files();
    TAnswers answers;
    answers.Queue = {"Cancel"};
    answers.Install();
    rig.Menu("FactoryReset1");
    EXPECT_EQ(answers.Asked.size(), 1) << "asked once";
    EXPECT_EQ(files(), before);
    EXPECT_EQ(rig.Listed(), (QStringList{"A", "B", "C"}));
    answers.Queue = {"OK"};
    rig.Menu("FactoryReset1");
    EXPECT_EQ(rig.Listed(), (QStringList{"Factory round"})) << answers.Asked.join(" | ").toStdString();
}

TEST(BrushPresetManagerFrame, ListAndTreeShowEachPresetsPicture)
{
    TPresetRig rig({{"Fine", 2}, {"Broad", 9}, {"Huge", 20}});
    rig.Frame().SelectProfile(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(rig.Frame().ProfileCombo()->itemIcon(i).isNull()) << i;
        EXPECT_FALSE(rig.Tree()->topLevelItem(i)->icon(0).isNull()) << i;
    }
    // The presets' pictures differ: each is drawn from its own values.
    const QImage fine = rig.Panel->Thumbnail(0), huge = rig.Panel->Thumbnail(2);
    EXPECT_NE(fine, huge);
    const QImage grab = test::GrabImage(*rig.Panel->Presets(), "brush-preset-manager");
    EXPECT_GT(test::DistinctColours(grab), 8);
}

TEST(BrushPresetManagerFrame, ScaleChangeRedrawsPicturesAndKeepsTheSelection)
{
    TPresetRig rig(ABC);
    rig.Frame().SelectProfile(2);
    const QSize before = rig.Panel->Thumbnail(0).size();
    // The pictures of the other presets are drawn from models of their own: the live settings
    // (and the brush that follows them) hear nothing while the list is redrawn.
    int heard = 0;
    const auto token = rig.Model.Subscribe([&](TSettingId, double) { ++heard; }, true);
    const int brushSize = rig.Model.IntValue(TSettingId::sFrameSlider_Brush_Size);
    rig.Panel->SetDPIScale(2);
    rig.Model.Unsubscribe(token);
    EXPECT_EQ(heard, 0) << "drawing the preset pictures wrote to the live settings";
    EXPECT_EQ(rig.Model.IntValue(TSettingId::sFrameSlider_Brush_Size), brushSize);
    const QSize after = rig.Panel->Thumbnail(0).size();
    EXPECT_EQ(after, before * 2);
    EXPECT_EQ(rig.Tree()->iconSize(), QSize(186, 32));
    EXPECT_EQ(rig.Set.CurrentProfile(), 2);
    EXPECT_EQ(rig.Frame().ProfileCombo()->currentIndex(), 2);
}

} // namespace
} // namespace quillora
