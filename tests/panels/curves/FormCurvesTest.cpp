// The pressure-curve dialog: editing with the mouse, presets in the user's folder, names that
// would leave it, files that are no curve, and the pen's pressure on the bars.
#include "panels/curves/FormCurves.h"

#include "UiTestSupport.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The dialog works on the fixture's own curve and stylus through pointers. Both are declared
// before Form, so they outlive it, and a test can check Curve directly after acting on the dialog.
class FormCurvesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, the test body is skipped but TearDown still runs, where resetting an
        // empty Form does no harm.
        ASSERT_TRUE(Root.isValid());
        QDir(Root.path()).mkpath("user/Curves");
        QDir(Root.path()).mkpath("factory/Curves");
        Form = std::make_unique<TfrmCurves>(nullptr, &Curve, &Stylus);
        Form->SetFolders(Root.path() + "/user/Curves/", Root.path() + "/factory/Curves/");
        // Message boxes would block the test, so each one is recorded and answered at once: with
        // its default button, or with the first button when it names no default.
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            Questions << q.Text;
            return q.Default.isEmpty() && !q.Buttons.isEmpty() ? q.Buttons.first() : q.Default;
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while questions are still answered. The handler is then cleared
        // because it captures this fixture, which is about to be destroyed.
        Form.reset();
        TModalAnswerer::SetHandler({});
    }
    // Lists the files in the presets' folders and in the folders above them, so a preset written
    // one or two levels too high shows up as a difference.
    QStringList Files() const
    {
        QStringList all;
        for (const char* sub : {"", "user", "user/Curves", "factory/Curves"})
            for (const QString& f : QDir(Root.path() + "/" + sub).entryList(QDir::Files)) all << QString(sub) + "/" + f;
        return all;
    }
    // Turns curve units into picture pixels: input runs to the right from column 8 and output
    // upwards from row 263. Input 64 with output 160 is pixel (72, 103).
    QPoint ImagePoint(int input, int output) const { return {8 + input, 263 - output}; }

    QTemporaryDir Root;
    TAdjustmentCurve Curve;
    TStylusHandler Stylus;
    std::unique_ptr<TfrmCurves> Form;
    QStringList Questions;
};

TEST_F(FormCurvesTest, ClicksAddDragAndDeletePointsAndThePictureFollows)
{
    Form->show();
    QWidget* img = Form->findChild<QWidget*>("imgCurve");
    ASSERT_NE(img, nullptr);
    QTest::mouseClick(img, Qt::LeftButton, {}, ImagePoint(64, 160));
    ASSERT_EQ(Curve.Count(), 3);
    EXPECT_EQ(Curve.Point(2), (TAdjustmentCurve::TCurvePoint{64, 160}));
    EXPECT_FALSE(Curve.PassThru());
    test::GrabToPng(*Form, "curves_dialog");
    // The drawn curve passes the new point: a dark pixel there on the white picture.
    const QImage pic = img->grab().toImage();
    // Five rows around the point are searched and one dark pixel is enough, so the line may be
    // drawn up to two pixels off.
    int dark = 0;
    for (int dy = -2; dy <= 2; ++dy) dark += qGray(pic.pixel(ImagePoint(64, 160) + QPoint(0, dy))) < 128;
    EXPECT_GE(dark, 1);
    QTest::mouseClick(img, Qt::RightButton, {}, ImagePoint(64, 160));
    EXPECT_EQ(Curve.Count(), 2);
    EXPECT_TRUE(Curve.PassThru());
    // With two points left, a right click deletes nothing and shows a message, which the handler
    // answers and records.
    QTest::mouseClick(img, Qt::RightButton, {}, ImagePoint(128, 20));
    EXPECT_EQ(Curve.Count(), 2);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_EQ(Questions[0], "At least two points must exist.");
}

TEST_F(FormCurvesTest, PresetsAreSavedInTheUserFolderAndLoadedBack)
{
    Curve.SetPressureAdjustmentSimple(-0.5f);
    ASSERT_TRUE(Form->AddPreset("Soft"));
    EXPECT_TRUE(QFile::exists(Root.path() + "/user/Curves/Soft.acv"));
    EXPECT_EQ(Form->cbPreset->currentText(), "Soft");
    // Resetting in between makes sure that the point (80, 128) checked below comes from the file
    // and not from the curve still in memory.
    Curve.Reset(true);
    ASSERT_TRUE(Form->LoadPreset("Soft"));
    EXPECT_EQ(Curve.Point(2), (TAdjustmentCurve::TCurvePoint{80, 128}));
    EXPECT_FALSE(Curve.PassThru());
}

TEST_F(FormCurvesTest, ANameWithFolderPartsIsRefusedAndNothingIsWritten)
{
    const QStringList before = Files();
    // The names cover a step to the parent folder, a subfolder, the bare parent and an absolute
    // path. Each refusal shows one message, hence four questions below.
    for (const char* bad : {"../x", "a/b", "..", "/tmp/y"}) {
        EXPECT_FALSE(Form->AddPreset(bad)) << bad;
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Questions.size(), 4);
    EXPECT_FALSE(QFile::exists(Root.path() + "/user/x.acv"));
}

TEST_F(FormCurvesTest, AFactoryFileThatIsNoCurveIsRefusedWithTheCurveKept)
{
    QFile f(Root.path() + "/factory/Curves/Broken.acv");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("00040005002100000000"));  // 33 points announced, none there
    f.close();
    // The file was written after the dialog got its folders, so the list has to be read again. A
    // damaged file is still listed; it is refused only when loaded.
    Form->ReloadPresets();
    ASSERT_GE(Form->cbPreset->findText("Broken"), 0);
    Curve.SetPressureAdjustmentSimple(1);
    // A twin of the adjusted curve is kept for comparison, so a reset or a half-finished load
    // would be noticed.
    TAdjustmentCurve before;
    before.SetPressureAdjustmentSimple(1);
    EXPECT_FALSE(Form->LoadPreset("Broken"));
    EXPECT_TRUE(Curve == before);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains("33 points"));
}

TEST_F(FormCurvesTest, WhileShownThePenPressureShowsOnTheBarsAndPassesOn)
{
    Curve.SetPressureAdjustmentSimple(-1);
    int passed = 0;
    // The counter is installed before the dialog is shown. While shown, the dialog takes the
    // packets for its bars and still passes them on to this handler.
    Stylus.OnProcessPacket = [&](const TTablet6DOF&, int, bool, bool, bool, std::uint64_t) { ++passed; };
    Form->show();
    Stylus.CurrentPacket.Pressure = int(32.0 / 255 * 65535);
    Stylus.Range.Pressure = 65535;
    TTablet6DOF t;
    t.SetPressure(Curve.RemapCurve(32.0f / 255));
    Stylus.OnProcessPacket(t, 0, false, false, true, 0);
    EXPECT_EQ(passed, 1);
    // The input 32/255 is 0.125 and shows as about 125. The curve lifts it to about 128/255, or
    // 0.502, which shows as about 502.
    EXPECT_NEAR(Form->ProgressBar_Input->value(), 125, 2);
    EXPECT_NEAR(Form->ProgressBar_Output->value(), 502, 5);
    Form->hide();
    Stylus.OnProcessPacket(t, 0, false, false, true, 0);
    EXPECT_EQ(passed, 2);
    EXPECT_NEAR(Form->ProgressBar_Input->value(), 125, 2);  // no longer fed
}

} // namespace
} // namespace quillora
