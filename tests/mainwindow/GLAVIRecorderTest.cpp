// The video capture of the window: frames read from a real GL canvas, from a supplied picture and
// after a last change all decode to the picture that was on screen; the file dialog and the
// recorder's size rules.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/GLAVIRecorder.h"

#include "UiTestSupport.h"
#include "input/InputTestUtil.h"
#include "foundation/QuilloraError.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"

#include <gtest/gtest.h>

#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// A canvas of four coloured quarters: a flipped or shifted frame shows at once.
class TQuarterCanvas : public QOpenGLWidget {
protected:
    // Scissored clears colour the quarters without a shader or vertices. GL counts rows from the
    // bottom, so red and green fill the lower half, and blue and yellow the upper half of a
    // grabbed picture.
    void paintGL() override
    {
        // glScissor takes device pixels, while width() and height() are logical: at a ratio of
        // 1.5, 160 becomes 240.
        const int w = int(width() * devicePixelRatioF()), h = int(height() * devicePixelRatioF());
        glEnable(GL_SCISSOR_TEST);
        const struct { int X, Y; float R, G, B; } quarters[] = {
            {0, 0, 1, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 1, 1, 0}};
        for (const auto& q : quarters) {
            // Rounding the size up leaves no gap at odd sizes: for w = 5 the left quarter covers
            // columns 0 to 2 and the right one 2 to 4, the later clear winning column 2.
            glScissor(q.X * w / 2, q.Y * h / 2, w - w / 2, h - h / 2);
            glClearColor(q.R, q.G, q.B, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Left enabled, the test would confine later clears and draws in this context to the last
        // quarter.
        glDisable(GL_SCISSOR_TEST);
    }
};

// The video's frames decoded by FFmpeg, as top-down RGB32 pictures.
std::vector<QImage> DecodeFrames(const std::string& file, int width, int height)
{
    const std::string raw = file + ".raw";
    // Raw bgr24 has neither header nor row padding, so the output can be cut by size alone. If
    // decoding yields no output, the list stays empty and the callers' frame count check fails.
    RunCommand("ffmpeg -v error -y -i '" + file + "' -f rawvideo -pix_fmt bgr24 '" + raw + "' 2>&1");
    std::ifstream in(raw, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::vector<QImage> frames;
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3;
    // An incomplete frame at the end is dropped. Width and height must be the recorded ones, or
    // the cuts fall in the wrong places.
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        // The stride is given because QImage otherwise expects rows aligned to 4 bytes: 322 pixels
        // take 966 bytes, not 968. This image only borrows the buffer; the conversion below makes
        // the copy that outlives it.
        QImage bgr(reinterpret_cast<const uchar*>(bytes.data() + at), width, height, width * 3, QImage::Format_BGR888);
        frames.push_back(bgr.convertToFormat(QImage::Format_RGB32));
    }
    return frames;
}

TEST(GLAVIRecorder, SidesRoundToBlocksAndHoldWhileRecording)
{
    TGLAVIRecorder r;
    EXPECT_EQ(r.Width(), 320);
    EXPECT_EQ(r.Height(), 200);
    r.SetSizeRestriction(TAVISizeRestriction::srForceBlock4x4);
    // Sides round down to a multiple of the block: 1366 = 341 * 4 + 2 gives 1364, and 769 gives
    // 768.
    r.SetWidth(1366);
    r.SetHeight(769);
    EXPECT_EQ(r.Width(), 1364);
    EXPECT_EQ(r.Height(), 768);
    r.SetWidth(0);
    r.SetHeight(-5);
    EXPECT_EQ(r.Width(), 1364) << "0 leaves it";
    EXPECT_EQ(r.Height(), 768) << "a negative value leaves it";
    r.SetWidth(1366);
    r.SetSizeRestriction(TAVISizeRestriction::srForceBlock8x8);
    EXPECT_EQ(r.Width(), 1360) << "a new restriction rounds again";
    TTempDir dir;
    // 64, 48 and the later 128 are all multiples of 8, so only the open file can keep the width at
    // 64.
    r.SetWidth(64);
    r.SetHeight(48);
    r.OpenAVIFile(dir.Path() + "/a.avi");
    r.SetWidth(128);
    EXPECT_EQ(r.Width(), 64) << "fixed while recording";
    // The directory is declared after the recorder and destroyed before it, so the file is closed
    // while its directory still exists.
    r.CloseAVIFile(false);
}

TEST(GLAVIRecorder, WithoutAFileFramesAreRefusedAndClosingDoesNothing)
{
    TGLAVIRecorder r;
    // EXPECT_THROW would check only the type; catching the exception lets its text be compared
    // too.
    try {
        r.AddAVIFrame();
        FAIL();
    } catch (const EQuilloraError& e) {
        EXPECT_STREQ(e.what(), "Cannot add frame to AVI. AVI file not created.");
    }
    EXPECT_NO_THROW(r.CloseAVIFile(false));
    EXPECT_NO_THROW(r.CloseAVIFile(true));
}

TEST(GLAVIRecorder, TheFileDialogChoosesOrCancelsWithoutCreatingAFile)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/capture.avi";
    TGLAVIRecorder r;
    r.SetWidth(32);
    r.SetHeight(32);
    TModalAnswerer::SetHandler([](const TModalQuestion&) { return QStringLiteral("Cancel"); });
    EXPECT_FALSE(r.CreateAVIFile(dir.Path()));
    EXPECT_FALSE(r.Recording());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    TModalAnswerer::SetHandler([&](const TModalQuestion&) { return QString::fromStdString(dir.Path() + "/capture"); });
    ASSERT_TRUE(r.CreateAVIFile(dir.Path()));
    // The handler is set on the class and refers to this test's directory, so it must not outlast
    // the test.
    TModalAnswerer::SetHandler({});
    EXPECT_TRUE(r.Recording());
    EXPECT_EQ(r.Filename(), file) << "the extension is added";
    // The picture's pixels are uninitialised, which is harmless here: only the file's existence is
    // checked.
    r.AddAVIFrame(QImage(32, 32, QImage::Format_RGB32));
    r.CloseAVIFile(false);
    EXPECT_TRUE(fs::exists(file));
}

TEST(GLAVIRecorder, CanvasFramesDecodeToWhatTheCanvasShows)
{
    TQuarterCanvas canvas;
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // The format has to be set before the widget is shown, as its context is created from it.
    canvas.setFormat(format);
    canvas.resize(160, 120);
    canvas.show();
    ASSERT_TRUE(test::WaitUntil([&] { return canvas.isValid() && canvas.isVisible(); }));
    // RGB32 matches what DecodeFrames returns, so the pictures can be compared whole.
    const QImage shown = canvas.grabFramebuffer().convertToFormat(QImage::Format_RGB32);

    TTempDir dir;
    const std::string file = dir.Path() + "/canvas.avi";
    TGLAVIRecorder r;
    r.SetSizeRestriction(TAVISizeRestriction::srForceBlock4x4);
    r.SetWidth(shown.width());
    r.SetHeight(shown.height());
    r.SetGLSceneViewer(&canvas);
    r.SetImageRetrievalMode(TAVIImageRetrievalMode::irmSnapShot);
    r.OpenAVIFile(file);
    r.AddAVIFrame();
    r.SetImageRetrievalMode(TAVIImageRetrievalMode::irmRenderToBitmap);
    r.AddAVIFrame();
    // A last change reaches the stored frame.
    r.SetImageRetrievalMode(TAVIImageRetrievalMode::irmBitBlt);
    // Set after two frames are stored, the handler affects only the third. The corner is blue on
    // the canvas, so a white pixel there is a visible change.
    r.OnPostProcessEvent = [](TGLAVIRecorder&, QImage& frame) { frame.setPixelColor(0, 0, Qt::white); };
    r.AddAVIFrame();
    r.CloseAVIFile(false);

    const std::vector<QImage> frames = DecodeFrames(file, r.Width(), r.Height());
    ASSERT_EQ(frames.size(), 3u);
    // The block restriction may have trimmed the recorded size, as 150 rows would become 148; the
    // top left part is what is compared.
    const QImage expected = shown.copy(0, 0, r.Width(), r.Height());
    EXPECT_EQ(frames[0], expected) << "read from the framebuffer";
    EXPECT_EQ(frames[1], expected) << "grabbed as a picture";
    QImage marked = expected;
    marked.setPixelColor(0, 0, Qt::white);
    EXPECT_EQ(frames[2], marked);
}

TEST(GLAVIRecorder, SuppliedPicturesAreDrawnAtTheOrigin)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/supplied.avi";
    TGLAVIRecorder r;
    r.SetSizeRestriction(TAVISizeRestriction::srForceBlock2x2);
    // 322 is even, so 2x2 blocks keep it, where 4x4 blocks would make it 320.
    r.SetWidth(322);  // rows need padding
    r.SetHeight(40);
    r.OnGetBitmap = [](TGLAVIRecorder&, QImage& frame) {
        // The handler may put a picture of another size in place: it is drawn at (0, 0).
        frame = QImage(100, 20, QImage::Format_RGB32);
        frame.fill(QColor(10, 200, 30));
    };
    r.OpenAVIFile(file);
    r.AddAVIFrame();
    r.CloseAVIFile(false);
    const std::vector<QImage> frames = DecodeFrames(file, 322, 40);
    ASSERT_EQ(frames.size(), 1u);
    // Column 99 and row 19 are the last of the 100 x 20 picture; column 100 is the first outside
    // it and must be black. Unequal red and blue would also reveal swapped channels.
    EXPECT_EQ(frames[0].pixelColor(99, 19), QColor(10, 200, 30));
    EXPECT_EQ(frames[0].pixelColor(100, 19), QColor(0, 0, 0));
    EXPECT_EQ(frames[0].pixelColor(321, 39), QColor(0, 0, 0));
}

} // namespace
} // namespace quillora
