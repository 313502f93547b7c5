// The settings folder moved as a whole from the File menu of the assembled program: an export
// holds what the painter set in this run, an import brings it back over later changes and
// survives quitting, and a factory reset (Cancel first) starts the next run from the factory
// settings. (An executable of its own: its user folder starts fresh.)
#include "ProgramFixture.h"

#include "foundation/GlobalPaths.h"
#include "panels/FrBrush.h"
#include "panels/widgets/FrameSlider.h"
#include "params/SettingsModel.h"

#include <QFileDialog>
#include <QProcess>

#include <filesystem>
#include <fstream>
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

class SettingsArchiveProgram : public TProgramFixture {
protected:
    TSettingsModel& Model() { return Window().Session()->Settings(); }
    TFrameSlider* Size() { return dynamic_cast<TFrameSlider*>(Window().findChild<QWidget*>("FrameSlider_Brush_Size")); }
    std::string Config() { return GlobalPaths().INIFileCustomPath; }
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(WaitUntil([&] { return Window().BrushPanel() && Window().BrushPanel()->Initialized(); }, 20000));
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

TEST_F(SettingsArchiveProgram, ExportImportAndFactoryResetReachTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const double sizeDefault = Model().Value(sFrameSlider_Brush_Size);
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
