// The brush's two effectors in the assembled program, as a painter meets them: the brush panel's
// "Type" switches the brush between its 3-D tufts and the flat 2-D stamp, which then presses its
// own square onto the paper; the settings window's "Pickup" takes the settled paint under the
// stamp into the pigment blender's pickup maps, "Pickup size" sizes them, and "Clear" empties them.
// The brush panel's "Length" reaches the tufts hanging over the canvas at once.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "ProgramFixture.h"

#include "brush/BrushHead.h"
#include "brush/Effectors.h"
#include "brush/Tuft.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/PigmentBlender.h"
#include "gl/GLTextureTransfer.h"
#include "panels/FrBrush.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameSlider.h"
#include "settings/FormSettings.h"

#include <QComboBox>
#include <QPushButton>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace quillora::test {
namespace {

class StampProgram : public TProgramFixture {
protected:
    TPaintingSession& Session() { return *Window().Session(); }
    TEffectorManager& Effectors() { return Program->Effectors(); }

    // The brush panel's "Type" (Structure (Advanced), page "General"), stepped with the arrow
    // keys to the item asked for, as a painter picks from the list.
    void ChooseBrushType(int item)
    {
        TFrBrush* panel = Window().Tools().BrushPanel();
        ASSERT_NE(panel, nullptr);
        auto* type = panel->findChild<QComboBox*>(QStringLiteral("ComboBox_Effector_Type"));
        ASSERT_NE(type, nullptr);
        ASSERT_EQ(type->itemText(3), QStringLiteral("2D Simple"));
        type->setFocus();
        while (type->currentIndex() != item) QTest::keyClick(type, type->currentIndex() < item ? Qt::Key_Down : Qt::Key_Up);
        QApplication::processEvents();
    }
    // "Dry all", and the paper dried up: the paint lies settled, where the pickup reads it.
    void DryAll()
    {
        PressKey(Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(DriedUp()) << "the paper did not dry";
    }
    // The pointer resting over the paper at a scene point, a few frames on: the brush hangs there.
    void HoverAt(glm::vec2 scene)
    {
        TGLSceneViewer* canvas = Window().Canvas();
        const QPointF p = Window().GetCursorPosFromScenePos(scene);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        HeldFrames(Window(), 6);
    }
    // The settings window's Debug page at the developer level, its Stamp2D section rolled out.
    TFormSettings& StampSection()
    {
        auto* settings = dynamic_cast<TFormSettings*>(Commands().Hooks.Settings);
        EXPECT_NE(settings, nullptr);
        settings->SetDevModeEnabled(true);
        settings->SetUserLevel(3);
        settings->show();
        settings->SetActiveTab(mtDebug);
        if (TRollUpPanel* section = settings->Section("scExPanel_Stamp2D")) section->SetRollUpState(false);
        QApplication::processEvents();
        return *settings;
    }
    // A number typed into one of the section's bar spin edits, then Enter.
    void TypeInto(TFormSettings& settings, const char* control, const QString& text)
    {
        auto* edit = settings.findChild<TFrBarSpinEdit*>(QString::fromLatin1(control));
        ASSERT_NE(edit, nullptr) << control;
        ASSERT_TRUE(WaitUntil([&] { return edit->isVisible(); }, 5000)) << control << " is not shown";
        edit->SpinEdit()->setFocus();
        edit->SpinEdit()->selectAll();
        QTest::keyClicks(edit->SpinEdit(), text);
        QTest::keyClick(edit->SpinEdit(), Qt::Key_Return);
    }
    void Click(TFormSettings& settings, const char* button)
    {
        auto* b = settings.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(WaitUntil([&] { return b->isVisible(); }, 5000)) << button << " is not shown";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    std::vector<float> Read(TGLTexture& t)
    {
        Window().Canvas()->makeCurrent();
        std::vector<float> texels(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
        ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(texels)));
        return texels;
    }
};

// The painted rows of the picture's column x (darker than the paper).
int PaintedRows(const TBitmap32& b, int x)
{
    int rows = 0;
    for (int y = 0; y < b.Height(); ++y) {
        const TColor32 p = b.Pixel(x, y);
        rows += (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3 < 225 ? 1 : 0;
    }
    return rows;
}

// The median height in pixels of the band a stroke along x painted between scene x0 and x1, in
// the picture's rows from z0 to z1 only.
int BandHeight(const TBitmap32& b, glm::vec2 paper, float x0, float x1, float z0, float z1)
{
    TBitmap32 band;
    band.SetSize(b.Width(), b.Height());
    const int ya = int((z0 / paper.y + 0.5f) * float(b.Height())), yb = int((z1 / paper.y + 0.5f) * float(b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const bool inside = y >= std::min(ya, yb) && y <= std::max(ya, yb);
            band.Pixels()[std::size_t(y) * std::size_t(b.Width()) + std::size_t(x)] = inside ? b.Pixel(x, y) : 0xFFFFFFFF;
        }
    std::vector<int> heights;
    for (float x = x0; x <= x1; x += 0.1f) heights.push_back(PaintedRows(band, int((x / paper.x + 0.5f) * float(b.Width()))));
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// Three strokes in turn: the 3-D brush, the stamp, the 3-D brush again. The stamp's stroke is a
// band as tall as the square it presses (its height field fades toward the edges), several times
// the tufts' width; back on the tufts the brush paints as it did.
TEST_F(StampProgram, TheBrushTypeSwitchesBetweenTuftsAndTheStampsSquare)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram({"-c", "FF0000"}));
    TFormMain& w = Window();
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().BrushPanel() != nullptr; }, 20000));
    ASSERT_FALSE(Effectors().Stamp2DEnabled());
    EXPECT_EQ(Session().Head().EffectorManager(), &Effectors()) << "the brush is joined to the program's effectors";
    struct TStroke {
        const char* Name;
        int Type;    // item of the brush panel's list
        float Z;     // scene depth of the stroke
        bool Stamp;  // the stamp presses
    };
    const TStroke strokes[] = {{"tufts", 0, -2.2f, false}, {"stamp", 3, 0.2f, true}, {"tufts again", 0, 2.4f, false}};
    // A stamp three times the usual size: "Stamp2D Scaling" 30.
    TFormSettings& settings = StampSection();
    ASSERT_NO_FATAL_FAILURE(TypeInto(settings, "FrBarSpinEdit_Stamp2D_Scaling", QStringLiteral("30")));
    EXPECT_NEAR(Effectors().Stamp2D.Scale(), 30 * Session().Head().AbsoluteRadiusInGLSpace(), 1e-4);
    settings.SetUserLevel(0);
    settings.SetDevModeEnabled(false);
    settings.hide();
    float stampSide = 0;
    for (const TStroke& s : strokes) {
        SCOPED_TRACE(s.Name);
        ASSERT_NO_FATAL_FAILURE(ChooseBrushType(s.Type));
        ASSERT_EQ(Effectors().Stamp2DEnabled(), s.Stamp);
        EXPECT_EQ(Effectors().Brush3DEnabled(), !s.Stamp);
        if (s.Stamp) stampSide = Effectors().Stamp2D.PlaneScaling();
        HoverAt({-2.5f, s.Z});
        const QImage hovering = GrabImage(*w.Canvas(), std::string("hovering-") + s.Name);
        // The tufts seen from above: a dark grey disk under the pointer, gone while the stamp is in use.
        const qreal dpr = w.Canvas()->devicePixelRatioF();
        const QPoint under = (w.GetCursorPosFromScenePos({-2.5f, s.Z}) * dpr).toPoint();
        int tuftGrey = 0;
        for (int dy = -20; dy <= 20; ++dy)
            for (int dx = -20; dx <= 20; ++dx)
                if (hovering.rect().contains(under + QPoint(dx, dy))) {
                    const QColor c = hovering.pixelColor(under + QPoint(dx, dy));
                    tuftGrey += c.red() > 60 && c.red() < 130 && std::abs(c.red() - c.green()) < 8 && std::abs(c.red() - c.blue()) < 8;
                }
        if (s.Stamp) EXPECT_LT(tuftGrey, 5) << "the tufts show while the stamp is in use";
        else EXPECT_GT(tuftGrey, 60) << "no tufts under the pointer";
        if (s.Stamp) {
            // Over the canvas the 3-D brush is put away and the stamp's square is outlined: a
            // grey line crosses the middle of each of its sides.
            const float half = stampSide / 2;
            const glm::vec2 sides[] = {{-2.5f - half, s.Z}, {-2.5f + half, s.Z}, {-2.5f, s.Z - half}, {-2.5f, s.Z + half}};
            const qreal ratio = w.Canvas()->devicePixelRatioF();
            for (const glm::vec2& side : sides) {
                const QPoint at = (w.GetCursorPosFromScenePos(side) * ratio).toPoint();
                int grey = 0;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx)
                        if (hovering.rect().contains(at + QPoint(dx, dy))) {
                            const QColor c = hovering.pixelColor(at + QPoint(dx, dy));
                            grey += std::abs(c.red() - 204) < 14 && std::abs(c.green() - 204) < 14 && std::abs(c.blue() - 204) < 14;
                        }
                EXPECT_GE(grey, 6) << "no outline at the side through (" << side.x << ", " << side.y << ")";
            }
        }
        ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(w, {-3.0f, s.Z}, {3.0f, s.Z}, 60, 2));
        if (s.Stamp) {
            // The deposition got the stamp's matrix: its square, where the tip ended.
            const glm::mat4 m = Session().Sim().Brush.EffectorMatrix;
            EXPECT_NEAR(m[0][0], stampSide, 1e-4);
            EXPECT_NEAR(m[3][0], 3.0f, 0.3f);
            EXPECT_NEAR(m[3][2], s.Z, 0.3f);
        } else {
            EXPECT_EQ(Session().Sim().Brush.EffectorMatrix, glm::mat4(1.0f));
        }
    }
    ASSERT_NO_FATAL_FAILURE(DryAll());
    const TBitmap32 picture = Picture();
    SaveBitmap32ToPNG(picture, ScreenshotPath("stamp-and-tufts") + ".png");
    const glm::vec2 paper = Session().Sim().PaperSize();
    const float pixelsPerUnit = float(picture.Height()) / paper.y;
    int heights[3] = {};
    for (int i = 0; i < 3; ++i) heights[i] = BandHeight(picture, paper, -2.0f, 2.0f, strokes[i].Z - 1.2f, strokes[i].Z + 1.2f);
    std::cerr << "band heights (px): tufts " << heights[0] << ", stamp " << heights[1] << ", tufts again " << heights[2]
              << "; stamp square " << stampSide * pixelsPerUnit << " px\n";
    ASSERT_GT(heights[0], 3) << "the tufts painted nothing";
    EXPECT_GT(heights[1], 2.5 * heights[0]) << "the stamp's band is no wider than the tufts'";
    EXPECT_LE(heights[1], stampSide * pixelsPerUnit + 4) << "the stamp painted beyond its square";
    EXPECT_GE(heights[1], 0.4 * stampSide * pixelsPerUnit) << "the stamp's square is mostly bare";
    EXPECT_NEAR(heights[2], heights[0], std::max(3.0, 0.35 * heights[0])) << "back on the tufts, the brush paints as before";
    // A bigger brush ("]") makes a bigger stamp.
    const float radius = Session().Head().AbsoluteRadiusInGLSpace();
    for (int i = 0; i < 3; ++i) PressKey(Qt::Key_BracketRight);
    ASSERT_GT(Session().Head().AbsoluteRadiusInGLSpace(), radius * 1.05f) << "the brush did not grow";
    EXPECT_NEAR(Effectors().Stamp2D.Scale(), 30 * Session().Head().AbsoluteRadiusInGLSpace(), 1e-4);
}

// The brush panel's "Length" while the brush hangs over the paper and the pointer rests: the
// tufts over the canvas take the new length in the next frames, their tips still above the
// paper, and back at the old length they are as long as before.
TEST_F(StampProgram, TheBrushLengthShowsInTheHangingTuftsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram({"-c", "FF0000"}));
    TFormMain& w = Window();
    ASSERT_TRUE(WaitUntil([&] { return w.Tools().BrushPanel() != nullptr; }, 20000));
    auto* length = w.Tools().BrushPanel()->findChild<TFrameSlider*>(QStringLiteral("FrameSlider_BrushLength"));
    ASSERT_NE(length, nullptr);
    TBrushHead& head = Session().Head();
    const auto hanging = [&] { return glm::distance(head.BaseOrigin(), head.Tufts->MainTuft().TipPos()); };
    HoverAt({0.0f, 0.0f});
    const double before = length->Value();
    const float tuft = head.Length(), hung = hanging();
    ASSERT_GT(hung, 0.0f);
    GrabToPng(*w.Canvas(), "length-before");
    struct TCase {
        const char* Name;
        double Value;  // the slider's
    } const cases[] = {{"twice", 2 * before}, {"back", before}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        length->SetValue(c.Value);
        const float ratio = head.Length() / tuft;
        EXPECT_NEAR(ratio, float(c.Value / before), 0.01f) << "the slider did not reach the brush";
        HeldFrames(w, 6);  // the pointer rests
        EXPECT_NEAR(hanging() / hung, ratio, 0.15f * ratio) << "the tufts over the canvas kept their length";
        EXPECT_GT(head.Tufts->MainTuft().TipPos().y, -0.01f) << "the longer tuft sank into the paper";
        GrabToPng(*w.Canvas(), std::string("length-") + c.Name);
    }
}

// Settled red along a stroke: "Pickup" with the brush over it takes red into the pickup maps, the
// stamp's cover in size; over bare paper it takes nothing; "Clear" empties both copies. "Pickup
// size" sizes the maps before any pickup.
TEST_F(StampProgram, PickupTakesThePaintUnderTheStampAndClearEmptiesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram({"-c", "FF0000"}));
    TFormMain& w = Window();
    // Away from the paper's centre: a pickup that ignored the stamp's place reads bare paper.
    ASSERT_NO_FATAL_FAILURE(BunchedMouseStrokeOnCanvas(w, {-3.0f, 1.5f}, {3.0f, 1.5f}, 60, 2));
    ASSERT_NO_FATAL_FAILURE(DryAll());
    PressKey(Qt::Key_V);  // settle paint
    TPigmentBlender& blender = Session().Sim().PigmentBlender();
    TFormSettings& settings = StampSection();

    ASSERT_NO_FATAL_FAILURE(TypeInto(settings, "FrBarSpinEdit_PickupSize", QStringLiteral("64")));
    EXPECT_EQ(Session().Settings().IntValue(TSettingId::sFrBarSpinEdit_PickupSize), 64);
    EXPECT_EQ(blender.Dimensions(), (TDim2D{64, 64})) << "the pickup maps take the pickup size";

    struct TPlace {
        const char* Name;
        glm::vec2 Scene;
        bool Paint;
    };
    const TPlace places[] = {{"on the stroke", {0.5f, 1.5f}, true}, {"on bare paper", {0.5f, -1.5f}, false}};
    for (const TPlace& p : places) {
        SCOPED_TRACE(p.Name);
        HoverAt(p.Scene);
        const TVector2f at = Effectors().Stamp2D.ScenePos();
        EXPECT_NEAR(at.x, p.Scene.x, 0.3f);
        EXPECT_NEAR(at.y, p.Scene.y, 0.3f) << "the stamp stands under the pointer";
        ASSERT_NO_FATAL_FAILURE(Click(settings, "Button10"));
        EXPECT_EQ(Commands().LogLines().back(), "Developer: PickupPaint");
        TStamp2D& stamp = Effectors().Stamp2D;
        EXPECT_EQ(stamp.TargetMode(), TStamp2DTargetMode::stBrush);
        const TDim2D dry = Session().Sim().GridDim(TSimGrid::sgDryMask);
        const TDim2D cover = stamp.GetCoverDim(dry);
        ASSERT_GT(cover.Width, 1);
        EXPECT_EQ(blender.Dimensions(), cover) << "the pickup maps take the stamp's cover";
        const std::vector<float> pickup = Read(blender.GetPickupMap(false));
        double r = 0, g = 0, b = 0, a = 0;
        for (std::size_t i = 0; i < pickup.size(); i += 4) r += pickup[i], g += pickup[i + 1], b += pickup[i + 2], a += pickup[i + 3];
        const double n = double(pickup.size() / 4);
        std::cerr << p.Name << ": pickup mean " << r / n << " " << g / n << " " << b / n << " " << a / n << " over "
                  << cover.Width << " x " << cover.Height << "\n";
        if (p.Paint) {
            // The pickup's centre holds the settled paint under the stamp's centre (8 bits).
            const std::vector<float> settled = Read(Session().Sim().DryPaintSet().Read("DryPaintMap"));
            const glm::vec2 paper = Session().Sim().PaperSize();
            const int sx = int((at.x / paper.x + 0.5f) * float(dry.Width)), sy = int((0.5f - at.y / paper.y) * float(dry.Height));
            const std::size_t under = (std::size_t(sy) * std::size_t(dry.Width) + std::size_t(sx)) * 4;
            const std::size_t centre = (std::size_t(cover.Height / 2) * std::size_t(cover.Width) + std::size_t(cover.Width / 2)) * 4;
            for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(pickup[centre + c], settled[under + c], 2.5 / 255) << "channel " << c;
            EXPECT_GT(a / n, 0.1) << "the settled paint under the stamp is taken up";
            EXPECT_GT(r, 3 * g);
            EXPECT_GT(r, 3 * b);
        } else {
            EXPECT_LT(a / n, 0.01) << "bare paper gives nothing";
        }
    }
    HoverAt(places[0].Scene);
    ASSERT_NO_FATAL_FAILURE(Click(settings, "Button10"));
    ASSERT_NO_FATAL_FAILURE(Click(settings, "Button11"));
    EXPECT_EQ(Commands().LogLines().back(), "Developer: ClearPickup");
    for (bool write : {false, true}) {
        const std::vector<float> texels = Read(blender.GetPickupMap(write));
        EXPECT_EQ(*std::max_element(texels.begin(), texels.end()), 0.0f) << (write ? "write copy" : "read copy");
    }
    settings.SetUserLevel(0);
    settings.SetDevModeEnabled(false);
}

} // namespace
} // namespace quillora::test
