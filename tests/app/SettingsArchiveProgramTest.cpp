// The settings folder moved as a whole from the File menu of the assembled program: an export
// holds what the painter set in this run, an import brings it back over later changes and
// survives quitting, and a factory reset (Cancel first) starts the next run from the factory
// settings. (An executable of its own: its user folder starts fresh.)
#include "ProgramFixture.h"

#include "foundation/GlobalPaths.h"
#include "foundation/ReadOnlyFolder.h"
#include "panels/FrBrush.h"
#include "panels/widgets/FrameSlider.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QFileDialog>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;
using enum TSettingId;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file below root with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadBytes(e.path().string());
    return files;
}

class SettingsArchiveProgram : public TProgramFixture {
protected:
    TSettingsModel& Model() { return Window().Session()->Settings(); }
    TFrameSlider* Size() { return dynamic_cast<TFrameSlider*>(Window().findChild<QWidget*>("FrameSlider_Brush_Size")); }
    std::string Config() { return GlobalPaths().INIFileCustomPath; }
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(WaitUntil([&] { return Window().Tools().BrushPanel() && Window().Tools().BrushPanel()->Initialized(); }, 20000));
    }
    void Quit() { QuitFromTheFileMenu(); }
    // Answers the dialogs of one command: file choosers with file, the rest with button.
    void Run(const char* action, const QString& file, const QString& button)
    {
        Reply = [&](const TModalQuestion& q) {
            if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return file;
            return q.Buttons.contains(button) ? button : QString();
        };
        ASSERT_TRUE(ChooseMenuItem("File", action));
        Reply = nullptr;
    }
};

// Archives that are no settings archive, written by Python, imported from the File menu: each is
// refused with a message saying what is wrong, nothing is new in or beside the settings folder,
// and the program goes on keeping its settings (this run's change is there at the next start).
// (First of the suite: an import or reset that succeeds stops this process's settings writes.)
TEST_F(SettingsArchiveProgram, HostileArchivesAreRefusedAndChangeNothing)
{
    const std::string made = Home() + "/hostile";
    fs::create_directories(made);
    QProcess python;
    python.start("python3", {"-c",
                             "import os, stat, sys, zipfile\n"
                             "out = sys.argv[1]\n"
                             "main = ('Norvik.cfg', '[FormMain]\\nWidth=1\\n')\n"
                             "def z(name, entries, method=zipfile.ZIP_DEFLATED):\n"
                             "    with zipfile.ZipFile(os.path.join(out, name), 'w', method) as f:\n"
                             "        for n, data in entries: f.writestr(n, data)\n"
                             "z('parent.zip', [main, ('../escaped.cfg', 'x')])\n"
                             "z('absolute.zip', [main, ('/tmp/escaped.cfg', 'x')])\n"
                             "with zipfile.ZipFile(os.path.join(out, 'symlink.zip'), 'w') as f:\n"
                             "    f.writestr(*main)\n"
                             "    i = zipfile.ZipInfo('Data/evil'); i.create_system = 3\n"
                             "    i.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                             "    f.writestr(i, '/etc')\n"
                             "with zipfile.ZipFile(os.path.join(out, 'bomb.zip'), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as f:\n"
                             "    f.writestr(*main)\n"
                             "    with f.open('Data/big.png', 'w', force_zip64=True) as w:\n"
                             "        chunk = bytes(1 << 20)\n"
                             "        for _ in range(1024): w.write(chunk)\n"
                             "z('many.zip', [main] + [('Data/%d' % k, '') for k in range(100000)], zipfile.ZIP_STORED)\n"
                             "z('whole.zip', [main, ('Data/Brush/Round/tip.png', 'a' * 5000)])\n"
                             "data = open(os.path.join(out, 'whole.zip'), 'rb').read()\n"
                             "open(os.path.join(out, 'truncated.zip'), 'wb').write(data[:len(data) * 2 // 3])\n"
                             "open(os.path.join(out, 'not_zip.zip'), 'wb').write(b'[Main]\\nProfile Count=1\\n' * 10)\n",
                             QString::fromStdString(made)});
    ASSERT_TRUE(python.waitForFinished(120000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    ASSERT_NO_FATAL_FAILURE(Start());
    const double sizeBefore = Model().Value(sFrameSlider_Brush_Size);
    QTest::keyClick(Size()->GaugeBar(), Qt::Key_PageUp);
    const double sizeChanged = Model().Value(sFrameSlider_Brush_Size);
    const fs::path config = fs::path(Config()).parent_path(), parent = config.parent_path();
    std::ofstream(parent / "sentinel") << "beside";
    // The folder's whole tree, and the names beside it (where the program keeps other files).
    const auto listing = [&](const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(fs::relative(e.path(), folder).string());
        return names;
    };
    const auto besideNames = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(parent)) names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> inside = listing(config), beside = besideNames();
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"parent.zip", "not a relative path"}, {"absolute.zip", "not a relative path"}, {"symlink.zip", "is a link"},
        {"bomb.zip", "more than 64 MiB"},      {"many.zip", "more than the 20000"},      {"truncated.zip", "not a ZIP archive"},
        {"not_zip.zip", "not a ZIP archive"},
    };
    for (const auto& [file, message] : cases) {
        Asked.clear();
        ASSERT_NO_FATAL_FAILURE(Run("Action_Settings_Import", QString::fromStdString(made + "/" + file), "Yes"));
        EXPECT_TRUE(WasAsked("Error importing settings")) << file;
        EXPECT_TRUE(WasAsked(message)) << file << " was not refused with \"" << message << "\"";
        EXPECT_FALSE(WasAsked("Please restart app to take effect.")) << file;
        EXPECT_EQ(listing(config), inside) << file;
        EXPECT_EQ(besideNames(), beside) << file;
        EXPECT_FALSE(fs::exists("/tmp/escaped.cfg"));
    }
    // The settings are still written at quit: the change of this run comes back.
    ASSERT_NO_FATAL_FAILURE(Quit());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeChanged);
    // The next test starts from the size this one found.
    ASSERT_TRUE(Model().SetValue(sFrameSlider_Brush_Size, sizeBefore));
    ASSERT_NO_FATAL_FAILURE(Quit());
}

// A factory reset whose settings folder cannot be moved (its parent is read-only): the painter
// is told why, every file of the folder stays as it was, and the program goes on keeping its
// settings (this run's change is there at the next start).
TEST_F(SettingsArchiveProgram, AFactoryResetThatCannotMoveTheFolderSaysSoAndLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QTest::keyClick(Size()->GaugeBar(), Qt::Key_PageUp);
    const double sizeChanged = Model().Value(sFrameSlider_Brush_Size);
    const std::string config = fs::path(Config()).parent_path().string();
    const std::map<std::string, std::string> before = FilesBelow(config);
    ASSERT_FALSE(before.empty());
    {
        TReadOnlyFolder readOnly(fs::path(config).parent_path().string());
        if (!readOnly.Active()) {
            ASSERT_NO_FATAL_FAILURE(Quit());
            GTEST_SKIP() << readOnly.Why();
        }
        ASSERT_NO_FATAL_FAILURE(Run("Action_Settings_Factory_Reset", "", "Yes"));
        readOnly.Release();
    }
    EXPECT_TRUE(WasAsked("Removal was not successful")) << "no message said what went wrong";
    EXPECT_FALSE(WasAsked("Please restart app to take effect.")) << "a failed reset reported as done";
    EXPECT_EQ(FilesBelow(config), before) << "the settings folder changed";
    ASSERT_NO_FATAL_FAILURE(Quit());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeChanged) << "the settings were not written at quit";
    ASSERT_NO_FATAL_FAILURE(Quit());
}

TEST_F(SettingsArchiveProgram, ExportImportAndFactoryResetReachTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The factory size first: an earlier test of this process may have left another.
    const double sizeDefault = SettingsTable[std::size_t(sFrameSlider_Brush_Size)].Default;
    Model().SetValue(sFrameSlider_Brush_Size, sizeDefault);
    ASSERT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeDefault);
    QTest::keyClick(Size()->GaugeBar(), Qt::Key_PageUp);
    const double sizeExported = Model().Value(sFrameSlider_Brush_Size);
    ASSERT_NE(sizeExported, sizeDefault);

    // Export: the archive holds this run's change, written first as quitting would.
    const QString zip = QString::fromStdString(Home() + "/QuilloraSettings.zip");
    ASSERT_NO_FATAL_FAILURE(Run("Action_Settings_Export", zip, "Cancel"));
    ASSERT_TRUE(fs::is_regular_file(zip.toStdString())) << "no archive written";
    EXPECT_TRUE(WasAsked("App Settings exported."));
    const std::string exportedMain = ReadBytes(Config() + "Norvik.cfg");
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, zipfile, hashlib\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "assert all(not n.startswith('/') and '..' not in n.split('/') for n in z.namelist())\n"
                             "sys.stdout.write(z.read('Norvik.cfg').decode('latin-1'))\n",
                             zip});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLatin1(python.readAllStandardOutput()).toStdString(), exportedMain) << "the main settings file as exported";

    // A later change, then the import (asked first) brings the exported settings back at the next start.
    ASSERT_TRUE(Model().SetValue(sFrameSlider_Brush_Size, sizeDefault));
    ASSERT_NO_FATAL_FAILURE(Run("Action_Settings_Import", zip, "Yes"));
    EXPECT_TRUE(WasAsked("Please restart app to take effect."));
    ASSERT_NO_FATAL_FAILURE(Quit());
    EXPECT_EQ(ReadBytes(Config() + "Norvik.cfg"), exportedMain) << "quitting wrote over the imported settings";
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeExported);

    // A factory reset answered Cancel changes nothing; answered Yes, the next start has the defaults.
    const std::string before = ReadBytes(Config() + "Norvik.cfg");
    ASSERT_NO_FATAL_FAILURE(Run("Action_Settings_Factory_Reset", "", "Cancel"));
    EXPECT_EQ(ReadBytes(Config() + "Norvik.cfg"), before);
    ASSERT_NO_FATAL_FAILURE(Run("Action_Settings_Factory_Reset", "", "Yes"));
    EXPECT_FALSE(fs::exists(Config() + "Norvik.cfg")) << "the settings folder is gone";
    ASSERT_NO_FATAL_FAILURE(Quit());
    EXPECT_FALSE(fs::exists(Config() + "Norvik.cfg")) << "quitting wrote the settings back";
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Model().Value(sFrameSlider_Brush_Size), sizeDefault);
}

} // namespace
} // namespace quillora::test
