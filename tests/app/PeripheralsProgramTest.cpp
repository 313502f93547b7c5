// Peripherals in the assembled program.
//
// Pens told apart by serial: with "Pen ID Profiles" ticked in the
// program-wide options, digitizer reports (fed through the reader's descriptor path, one report
// a packet as a hidraw node gives them) make one profile per pen in the settings window's
// "PenID" section; a second pen turns multi-pen mode on, and a pen coming back brings its
// profile and the brush preset of its display name. Short reports change nothing; the set is
// the file Python's configparser reads.
//
// The rotary dial (a simulated bridge, as none exists here) shows, turns and hides the heads-up
// dial menu; the colour-capture pen's exchange file, written by Python, puts its colour into the
// colour panel's pans once. The program's own start of the dial, with a stand-in bridge library
// beside it (tests/input/devices/FakeDialBridge.c): a whole one shows the settings window's dial
// row, whose button and box switch the dial off and on; one whose start fails, or that lacks an
// entry, leaves the dial off and the row hidden, and the program paints and idles as before.
// (An executable of its own: its user folder and home start fresh.)
#include "ProgramFixture.h"

#include "foundation/GlobalPaths.h"
#include "engine/undo/UndoManager.h"
#include "input/devices/SurfaceDial.h"
#include "mainwindow/DialCapture.h"
#include "panels/colors/FrColors.h"
#include "view/HUDScene.h"
#include "panels/FrBrush.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/DialogSystemSettings.h"
#include "settings/FormSettings.h"
#include "settings/PenIDSection.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <memory>
#include <utility>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillora::test {
namespace {

std::vector<std::uint8_t> PenReport(std::uint16_t type, std::uint32_t serialLow, std::uint8_t serialHigh)
{
    std::vector<std::uint8_t> r(20, 0);
    r[0] = 0x10;
    r[8] = std::uint8_t(type);
    r[9] = std::uint8_t(type >> 8);
    for (int k = 0; k < 4; ++k) r[10 + k] = std::uint8_t(serialLow >> (8 * k));
    r[14] = serialHigh;
    return r;
}

class PeripheralsProgram : public TProgramFixture {
protected:
    static void SetUpTestSuite()
    {
        TProgramFixture::SetUpTestSuite();
        // A home of the suite's own: the documents folder the capture pen's software writes into.
        static QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        QDir(home.path()).mkpath("Documents/Zodadivir/Quillora");
    }
    void SetUp() override
    {
        TProgramFixture::SetUp();
        DialBridgeFolder() = QCoreApplication::applicationDirPath().toStdString();  // no bridge there
    }
    void TearDown() override
    {
        if (FWriteEnd >= 0) ::close(FWriteEnd);
        TProgramFixture::TearDown();
    }
    TPenIDSection* Section() { return SettingsWindow()->findChild<TPenIDSection*>("PenIDSection"); }
    TPenIDSwitcher& Switcher() { return Window().InputManager().PenIDSwitcher; }

    // A packet socket stands in for the digitizer's node: the reader reads it as it reads one.
    void PlugDigitizer()
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        Window().InputManager().PenRawInput.Watch(fds[0]);
        FWriteEnd = fds[1];
    }
    void Send(const std::vector<std::uint8_t>& report)
    {
        ASSERT_EQ(::write(FWriteEnd, report.data(), report.size()), ssize_t(report.size()));
    }
    // Sends the report, then a marker pen out of range, and waits until the marker was read.
    void SendAndSettle(const std::vector<std::uint8_t>& report)
    {
        Send(report);
        Send(PenReport(0, 0x5A5A, 0x3F));  // vendor (0x3F * 4) & 0xFF: out of range, read and ignored
        ASSERT_TRUE(WaitUntil([&] { return Window().InputManager().Stylus.WacomPenID.VendorID == 0xFC; }, 5000));
        Window().InputManager().Stylus.WacomPenID.VendorID = 1;
    }

    // Opens the program-wide options (F2, "More options") and runs inside while they show;
    // questions asked meanwhile go to Nested (none: "OK"). "OK" closes the options.
    void WithSystemSettings(const std::function<void(TDialogSystemSettings&)>& inside,
                            std::function<QString(const TModalQuestion&)> nested = {})
    {
        bool shown = false;
        Reply = [&](const TModalQuestion& q) -> QString {
            if (q.Caption != "System Settings") return nested ? nested(q) : QString("OK");
            auto* d = dynamic_cast<TDialogSystemSettings*>(QApplication::activeModalWidget());
            if (!shown && d) {
                shown = true;
                inside(*d);
            }
            return QStringLiteral("OK");
        };
        TFormSettings* settings = SettingsWindow();
        ASSERT_NE(settings, nullptr);
        if (!settings->isVisible()) PressKey(Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
        settings->findChild<QToolButton*>("Button_More_Options")->click();
        Reply = nullptr;
        ASSERT_TRUE(shown);
    }
    // Ticks or unticks "Pen ID Profiles" in the program-wide options.
    void SetPenIDProfiles(bool on)
    {
        WithSystemSettings([on](TDialogSystemSettings& d) {
            auto* box = qobject_cast<QCheckBox*>(d.Control("CheckBox_PenID_Profiles_Enabled"));
            ASSERT_NE(box, nullptr);
            if (box->isChecked() != on) box->click();
            EXPECT_EQ(!d.Control("Button_Clear_PenID_Profiles")->isHidden(), on) << "shown with the ranges";
        });
    }

    // The PenID set's file as Python's configparser reads it: the count and the names.
    std::vector<std::string> StoredPens()
    {
        QProcess python;
        python.start("python3", {"-c",
                                 "import sys, configparser\n"
                                 "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                                 "c.optionxform = str\n"
                                 "c.read_string(open(sys.argv[1], encoding='utf-8-sig').read())\n"
                                 "n = int(c['Main']['Profile Count'])\n"
                                 "print(n)\n"
                                 "for i in range(n): print(c['Profile %d' % i]['Name'] + '|' + "
                                 "c['Profile %d' % i].get('Edit_PenID_DisplayName_Text', ''))\n",
                                 QString::fromStdString(GlobalPaths().INIFileCustomPath + "PenID.cfg")});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        std::vector<std::string> out;
        for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            out.push_back(line.trimmed().toStdString());
        return out;
    }

    int FWriteEnd = -1;
};

TEST_F(PeripheralsProgram, EachPenBringsItsOwnProfile)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TPenIDSection* section = Section();
    ASSERT_NE(section, nullptr) << "the settings window has the PenID section";
    ASSERT_NO_FATAL_FAILURE(PlugDigitizer());
    TWacomPenID& pen = Window().InputManager().Stylus.WacomPenID;

    // Off by default: a pen makes no profile.
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0x12345678, 2)));
    EXPECT_EQ(pen.PenID, (std::uint64_t(2) << 32) | 0x12345678);
    EXPECT_EQ(section->Set().ProfileCount(), 0);
    EXPECT_TRUE(ConsoleShows("On PenID change $212345678"));

    ASSERT_NO_FATAL_FAILURE(SetPenIDProfiles(true));
    EXPECT_TRUE(Switcher().Enabled);
    // The first pen: its profile, "[ID] Pen 1" as its display name; nothing applied.
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0xC0000001, 0)));
    ASSERT_EQ(section->Set().ProfileCount(), 1);
    EXPECT_EQ(section->Set().ProfileName(0), "C0000001");
    EXPECT_TRUE(ConsoleShows("OnCreateIDAssociation [ID] Pen 1"));
    EXPECT_EQ(section->DisplayName()->text(), "[ID] Pen 1");
    EXPECT_FALSE(Switcher().MultiPenMode());
    EXPECT_EQ(section->Set().CurrentProfile(), -1);

    // Reports too short to hold the fields: nothing changes.
    for (std::size_t n = 1; n < 15; ++n) ASSERT_NO_FATAL_FAILURE(Send(std::vector<std::uint8_t>(n, 0xFF)));
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0xC0000001, 0)));
    EXPECT_EQ(pen.PenID, 0xC0000001u);
    EXPECT_EQ(section->Set().ProfileCount(), 1);

    // The brush panel has a preset named for the first pen.
    TFrBrush* brush = Window().Tools().BrushPanel();
    ASSERT_TRUE(brush && brush->Presets());
    brush->Presets()->Set().AddProfile("[ID] Pen 1");
    brush->Presets()->RebuildList();

    // A second pen: multi-pen mode; its profile is the selected one.
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0x00000042, 2)));
    ASSERT_EQ(section->Set().ProfileCount(), 2);
    EXPECT_EQ(section->Set().ProfileName(1), "42");
    EXPECT_TRUE(Switcher().MultiPenMode());
    EXPECT_EQ(section->Set().CurrentProfile(), 1);
    EXPECT_EQ(section->DisplayName()->text(), "[ID] Pen 2");
    EXPECT_EQ(section->Manager().ProfileCombo()->currentIndex(), 1);
    // The painter gives it a layer; written into its profile at once.
    section->LayerIndex()->setValue(3);

    // The first pen again: its profile, and the brush preset of its display name.
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0xC0000001, 0)));
    EXPECT_EQ(section->Set().CurrentProfile(), 0);
    EXPECT_EQ(section->DisplayName()->text(), "[ID] Pen 1");
    EXPECT_EQ(section->LayerIndex()->value(), 0);
    EXPECT_EQ(brush->Presets()->SelectedProfileName(), "[ID] Pen 1");
    // And back: the layer came with the second pen's profile.
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0x00000042, 2)));
    EXPECT_EQ(section->LayerIndex()->value(), 3);

    EXPECT_EQ(StoredPens(), (std::vector<std::string>{"2", "C0000001|[ID] Pen 1", "42|[ID] Pen 2"}));

    // The section, as the painter sees it on the Debug page.
    SettingsWindow()->SetDevModeEnabled(true);
    SettingsWindow()->SetUserLevel(3);
    SettingsWindow()->SetActiveTab(mtDebug);
    auto* page = SettingsWindow()->findChild<QScrollArea*>("scScrollBox_Debug");
    auto* panel = SettingsWindow()->findChild<QWidget*>("scExPanel_Debug_PenID");
    ASSERT_TRUE(page && panel && page->isAncestorOf(panel)) << "the PenID section is on the Debug page";
    LayOut();  // laid out first
    page->ensureWidgetVisible(panel->findChild<QWidget*>("SpinEdit_PenID_LayerIndex"));
    LayOut();
    GrabToPng(*SettingsWindow(), "pen-id-section");
    SettingsWindow()->SetUserLevel(0);
    SettingsWindow()->SetDevModeEnabled(false);

    // "Clear" asks first: cancelled, the pens' file stays byte for byte; confirmed, the pens
    // and the brush presets named for them go.
    const std::string penFile = GlobalPaths().INIFileCustomPath + "PenID.cfg";
    auto bytes = [](const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(penFile);
    auto clickClear = [](TDialogSystemSettings& d) {
        qobject_cast<QPushButton*>(d.Control("Button_Clear_PenID_Profiles"))->click();
    };
    QStringList asked;
    ASSERT_NO_FATAL_FAILURE(WithSystemSettings(clickClear, [&](const TModalQuestion& q) {
        asked << q.Text;
        return QString("Cancel");
    }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Clear all Pen ID profiles?")) << asked[0].toStdString();
    EXPECT_EQ(section->Set().ProfileCount(), 2);
    EXPECT_EQ(bytes(penFile), before);
    asked.clear();
    ASSERT_NO_FATAL_FAILURE(WithSystemSettings(clickClear, [&](const TModalQuestion& q) {
        asked << q.Text;
        return QString("OK");
    }));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(WasAsked("All Pen ID profiles are cleared."));
    EXPECT_EQ(section->Set().ProfileCount(), 0);
    EXPECT_FALSE(Switcher().MultiPenMode());
    EXPECT_EQ(brush->Presets()->Set().FindProfile("[ID] Pen 1"), -1);
    EXPECT_EQ(StoredPens(), std::vector<std::string>{"0"});

    // Switched off: a new pen makes nothing.
    ASSERT_NO_FATAL_FAILURE(SetPenIDProfiles(false));
    ASSERT_NO_FATAL_FAILURE(SendAndSettle(PenReport(0x0014, 0x00000099, 2)));
    EXPECT_EQ(section->Set().ProfileCount(), 0);
}


struct TDialScript {
    float Delta = 0;
    int Clicks = 0;
    std::function<void()> Acquired;
};

class TScriptedDial final : public IDialBridge {
public:
    explicit TScriptedDial(TDialScript& s) : S(s) {}
    int Init(bool) override { return 0; }
    int SetRotationResolution(float) override { return 0; }
    void GetDialState(float& d, int& c, int& i) override
    {
        d = std::exchange(S.Delta, 0.0f);
        c = std::exchange(S.Clicks, 0);
        i = -1;
    }
    int Finalize() override { return 0; }
    bool RegisterCallback(std::function<bool(unsigned, float*)>, std::function<void()> a, std::function<void()>) override
    {
        S.Acquired = std::move(a);
        return true;
    }
    TDialScript& S;
};

TEST_F(PeripheralsProgram, TheDialDrivesItsMenuAndTheCapturePenLoadsItsColour)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_FALSE(ConsoleShows("Dial Initialization Error")) << "no dial bridge here: nothing said";
    TInputManager& input = Window().InputManager();
    EXPECT_FALSE(input.SurfDial.Enabled());

    // The dial: a click shows the menu, a turn moves its selection, a click hides it.
    TDialScript script;
    input.SurfDial.UseBridge(std::make_unique<TScriptedDial>(script));
    ASSERT_EQ(input.SurfDial.Init(), "");
    ASSERT_TRUE(script.Acquired);
    script.Acquired();
    THUDMenu& menu = Window().HUD().Scene().DialMenu;
    ASSERT_FALSE(menu.Visible());
    const int selected = menu.Selected();
    script.Clicks = 1;
    ASSERT_TRUE(WaitUntil([&] { return menu.Visible(); }, 5000)) << "a click shows the dial menu";
    // Idle, the dial is still read.
    ASSERT_TRUE(WaitUntil([&] { return Window().Idling(); }, 30000));
    script.Delta = 1.2f;
    ASSERT_TRUE(WaitUntil([&] { return menu.Selected() != selected; }, 5000)) << "a turn moves the selection";
    script.Clicks = 1;
    ASSERT_TRUE(WaitUntil([&] { return !menu.Visible(); }, 5000));
    GrabToPng(Window(), "dial-menu-closed");

    // The capture pen's exchange file, on by default: a colour joins the pans and loads the brush.
    TFrColors* colors = Window().Tools().ColorPanel();
    ASSERT_NE(colors, nullptr);
    TColorCapturer& capturer = input.ColorCapturer;
    ASSERT_TRUE(capturer.ViaFileEnabled()) << capturer.ExchangeFile();
    ASSERT_TRUE(capturer.Watching());
    const std::size_t pans = colors->CurrentPans().Colors.size();
    auto write = [&](const char* bytes) {
        QProcess python;
        python.start("python3", {"-c", QString("import sys\nopen(sys.argv[1], 'wb').write(%1)\n").arg(bytes),
                                 QString::fromStdString(capturer.ExchangeFile())});
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0);
    };
    ASSERT_NO_FATAL_FAILURE(write("b'#00FF80'"));
    ASSERT_TRUE(WaitUntil([&] { return colors->FirstColorSwatch() == TColor(0x0080FF00); }, 5000))
        << std::hex << colors->FirstColorSwatch();
    EXPECT_EQ(colors->CurrentPans().Colors.size(), std::min<std::size_t>(pans + 1, 64));
    EXPECT_GE(SettingsWindow()->UserLevel(), 1);
    EXPECT_TRUE(colors->isVisible()) << "the colour panel comes to the front";
    // The same colour again, and text that is no colour: nothing new.
    const std::size_t after = colors->CurrentPans().Colors.size();
    ASSERT_NO_FATAL_FAILURE(write("b'00FF80'"));
    ASSERT_NO_FATAL_FAILURE(write("b'GGGGGG'"));
    ASSERT_TRUE(WaitUntil([&] { return !capturer.FileReadPending; }, 5000));
    ASSERT_TRUE(RunFrames(2));  // what was read reaches the panel in the window's frames
    EXPECT_EQ(colors->CurrentPans().Colors.size(), after);
    EXPECT_EQ(colors->FirstColorSwatch(), TColor(0x0080FF00));
    GrabToPng(*colors, "captured-colour");
}

// The program starts the dial itself from the bridge library beside it.
struct TDialStart {
    const char* Variant;    // the stand-in's build
    bool Started;           // the dial is in use and its settings row shows
    const char* Console;    // what the console says ("" nothing about the dial)
    bool Told;              // the painter is told in a message box
    int Inits;              // how often the bridge's start was called
};

class DialStart : public PeripheralsProgram, public ::testing::WithParamInterface<TDialStart> {};

TEST_P(DialStart, TheProgramStartsItsDialBridgeOrLeavesItOffAndGoesOn)
{
    const TDialStart& c = GetParam();
    DialBridgeFolder() = QUILLORA_FAKE_DIAL_DIR + std::string(c.Variant);
    // The test holds the stand-in too, so its counts outlive the program's letting it go.
    const std::string file = DialBridgeFolder() + "/" + TSurfaceDial::LibraryName;
    std::unique_ptr<void, void (*)(void*)> lib(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL),
                                               [](void* h) { if (h) ::dlclose(h); });
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto count = [&lib](const char* name) { return reinterpret_cast<int (*)()>(::dlsym(lib.get(), name))(); };
    auto click = reinterpret_cast<void (*)()>(::dlsym(lib.get(), "FakeDial_Click"));
    ASSERT_NE(click, nullptr);

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TSurfaceDial& dial = Window().InputManager().SurfDial;
    TFormSettings* settings = SettingsWindow();
    auto* panel = settings->findChild<QWidget*>("Panel_Dial");
    auto* button = settings->findChild<QToolButton*>("SpdBtn_Dial");
    auto* box = settings->findChild<QCheckBox*>("CheckBox_Dial_Enabled");
    ASSERT_TRUE(panel && button && box);
    ASSERT_EQ(box->parentWidget(), panel);
    QTimer* idlePoll = nullptr;  // made when the window binds its devices, at its first frames
    ASSERT_TRUE(WaitUntil([&] { return (idlePoll = Window().findChild<QTimer*>("DialIdlePoll")) != nullptr; }, 30000));

    EXPECT_EQ(dial.Enabled(), c.Started);
    EXPECT_EQ(dial.LibLoaded(), c.Started) << "a bridge that did not start is let go";
    EXPECT_EQ(settings->DialPresent(), c.Started);
    EXPECT_EQ(!panel->isHidden(), c.Started) << "the dial's row";
    EXPECT_EQ(idlePoll->isActive(), c.Started);
    if (c.Started) {
        EXPECT_FALSE(ConsoleShows("Dial Initialization Error"));
    } else {
        EXPECT_TRUE(ConsoleShows(c.Console)) << c.Console;
        EXPECT_EQ(count("FakeDial_Finalizes"), 0) << "a bridge that did not start is not finalised";
    }
    EXPECT_EQ(WasAsked("GetDialState"), c.Told);
    EXPECT_EQ(count("FakeDial_Inits"), c.Inits);
    EXPECT_EQ(count("FakeDial_Registers"), c.Started ? 1 : 0);

    // Nothing else changed: the window goes idle, and a stroke paints one undo step.
    ASSERT_TRUE(WaitUntil([&] { return Window().Idling(); }, 60000)) << "the window never went idle";
    const int undos = Window().Session()->Undo().UndoCount();
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    ASSERT_TRUE(WaitUntil([&] { return Window().Session()->Undo().UndoCount() == undos + 1; }, 30000));

    // A click of the dial: the started one shows its menu; the others read nothing.
    THUDMenu& menu = Window().HUD().Scene().DialMenu;
    ASSERT_FALSE(menu.Visible());
    click();
    if (!c.Started) {
        ASSERT_TRUE(RunFrames(3));
        EXPECT_FALSE(menu.Visible());
        EXPECT_FALSE(dial.Enabled());
        box->setChecked(true);
        EXPECT_FALSE(dial.Enabled()) << "no bridge, no dial";
        return;
    }
    ASSERT_TRUE(WaitUntil([&] { return menu.Visible(); }, 10000)) << "the dial's click";
    if (!settings->isVisible()) PressKey(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return settings->isVisible(); }, 5000));
    settings->Section("scExPanel_Input")->SetRollUpState(false);
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }, 5000));
    GrabToPng(*settings, "dial-row");

    // The row's button unticks its box: the dial is not read, a click waits in the bridge.
    ASSERT_TRUE(box->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dial.Enabled());
    EXPECT_FALSE(idlePoll->isActive());
    click();
    ASSERT_TRUE(RunFrames(3));
    EXPECT_TRUE(menu.Visible()) << "an unticked dial is not read";
    // Ticked again (the box itself): the waiting click is read and hides the menu.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(dial.Enabled());
    ASSERT_TRUE(WaitUntil([&] { return !menu.Visible(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(
    Bridges, DialStart,
    ::testing::Values(TDialStart{"whole", true, "", false, 1},
                      TDialStart{"initfail", false, "Dial Initialization Error: the dial bridge did not start (-2147467259)",
                                 false, 1},
                      TDialStart{"nostate", false, "Procedure GetDialState failed to load properly.", true, 0}),
    [](const ::testing::TestParamInfo<TDialStart>& info) { return std::string(info.param.Variant); });

} // namespace
} // namespace quillora::test
