/*
 * Records video frames into an AVI file. A frame comes from the canvas's framebuffer, a grabbed
 * picture, a callback or an image passed in, and each of these ends in one shared buffer of
 * bottom-up, three-byte BGR rows, which WriteBits hands to the writer. OpenAVIFile sizes that
 * buffer and must come before any frame; adding one without an open file throws. Width, height and
 * size restriction are therefore locked while recording. Post-processing handlers get a top-down
 * image, which is turned over again before it is written.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/GLAVIRecorder.h"

#include "gl/GLTextureTransfer.h"

#include "foundation/QuilloraError.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QFileDialog>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace quillora {

namespace {

const char* const NotCreated = "Cannot add frame to AVI. AVI file not created.";

} // namespace

TGLAVIRecorder::TGLAVIRecorder(QWidget* dialogParent) : FDialogParent(dialogParent) {}

TGLAVIRecorder::~TGLAVIRecorder()
{
    // A recording still open here is aborted, so a file that is to be kept must be closed with
    // CloseAVIFile(false) first.
    if (Recording()) CloseAVIFile(true);
}

void TGLAVIRecorder::SetWidth(int width)
{
    const int w = RoundDownToBlock(width, FSizeRestriction);
    // A width that rounds down to 0 is refused as well, and the former width stays.
    if (Recording() || width <= 0 || w <= 0) return;
    FWidth = w;
}

void TGLAVIRecorder::SetHeight(int height)
{
    const int h = RoundDownToBlock(height, FSizeRestriction);
    if (Recording() || height <= 0 || h <= 0) return;
    FHeight = h;
}

void TGLAVIRecorder::SetSizeRestriction(TAVISizeRestriction value)
{
    if (Recording()) return;
    FSizeRestriction = value;
    // Rounding the existing size to the new restriction may reach 0; at least one pixel is kept.
    FWidth = std::max(RoundDownToBlock(FWidth, value), 1);
    FHeight = std::max(RoundDownToBlock(FHeight, value), 1);
}

bool TGLAVIRecorder::CreateAVIFile(const std::string& initialDir)
{
    return CreateAVIFile(initialDir, FAVI_DPI);
}

bool TGLAVIRecorder::CreateAVIFile(const std::string& initialDir, int dpi)
{
    QFileDialog dialog(FDialogParent, QStringLiteral("Save AVI"), QString::fromStdString(initialDir),
                       QStringLiteral("AVI Files (*.avi)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("avi"));
    if (!FAVIFilename.empty()) dialog.selectFile(QString::fromStdString(FAVIFilename));
    // Cancelling leaves the recorder as it was: the resolution and the file name are stored only
    // after this point.
    if (TModalAnswerer::Exec(dialog, QStringLiteral("AVI file")) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FAVI_DPI = dpi;
    OpenAVIFile(dialog.selectedFiles().first().toStdString());
    return true;
}

void TGLAVIRecorder::OpenAVIFile(const std::string& fileName)
{
    // Opening a new file during a recording aborts the earlier one.
    if (Recording()) CloseAVIFile(true);
    // Opened before anything else changes: if it throws, the recorder stays out of the recording
    // state and keeps its former file name.
    FWriter.Open(fileName, FWidth, FHeight, FFPS);
    FAVIFilename = fileName;
    FBitmapBits.assign(TAVIFileWriter::FrameBytes(FWidth, FHeight), 0);
    FAVIBitmap = QImage(FWidth, FHeight, QImage::Format_RGB32);
    FAVIBitmap.fill(Qt::black);
    FAVIFrameIndex = 0;
    FRecorderState = TAVIRecorderState::rsRecording;
}

void TGLAVIRecorder::ReadCanvas()
{
    QOpenGLWidget& viewer = *FGLSceneViewer;
    // A frame is taken in the middle of the painting's step, whose passes go on in the context
    // current now: that context and its framebuffer bindings are given back afterwards.
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    viewer.makeCurrent();
    // The window's top-left Width x Height, in the rows' stored order: GL reads bottom-up and
    // pads rows to 4 bytes, as the stored frames are.
    const qreal dpr = viewer.devicePixelRatioF();
    // Widget sizes are logical while the framebuffer counts device pixels: 1001 at a ratio of 1.5
    // is 1501.5, rounded to 1502.
    const int fbW = int(viewer.width() * dpr + 0.5), fbH = int(viewer.height() * dpr + 0.5);
    const int w = std::min(FWidth, fbW), h = std::min(FHeight, fbH);
    // Cleared first, so parts of the frame that the window does not cover come out black and not
    // as leftovers of the previous frame.
    std::fill(FBitmapBits.begin(), FBitmapBits.end(), std::uint8_t(0));
    if (w > 0 && h > 0) {
        FinishBeforeReadBack();
        // Frame row y (from the bottom) is window row fbH - FHeight + y; rows below the window stay black.
        const int skip = FHeight - h;
        // For a frame 600 high over a 500 high window, h is 500 and skip is 100: the lowest 100
        // frame rows stay black and the window's bottom row lands in row 100. For a frame 400
        // high, skip is 0 and reading starts at window row 100, which leaves out the lowest 100
        // rows.
        ReadFramebufferBGR(viewer.defaultFramebufferObject(), 0, fbH - h, w, h, FWidth,
                           FBitmapBits.data() + std::size_t(skip) * TAVIFileWriter::RowBytes(FWidth));
    }
    if (!previous) viewer.doneCurrent();
    else if (previous != viewer.context()) previous->makeCurrent(previousSurface);
}

void TGLAVIRecorder::ImageToBits(const QImage& image)
{
    QImage frame = image;
    // A picture of another size is not scaled: it is drawn at the top left, cut off where it is
    // too large and surrounded by black where it is too small.
    if (frame.size() != QSize(FWidth, FHeight) || frame.format() != QImage::Format_BGR888) {
        QImage drawn(FWidth, FHeight, QImage::Format_BGR888);
        drawn.fill(Qt::black);
        QPainter p(&drawn);
        p.drawImage(0, 0, image);
        p.end();
        frame = drawn;
    }
    const std::size_t row = TAVIFileWriter::RowBytes(FWidth);
    // Image rows run from the top and stored rows from the bottom, so the last image row goes to
    // stored row 0. Only pixel bytes are copied: at a width of 5 that is 15 bytes of a 16-byte
    // row.
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(FBitmapBits.data() + std::size_t(y) * row, frame.constScanLine(FHeight - 1 - y), std::size_t(FWidth) * 3);
}

void TGLAVIRecorder::AddAVIFrame()
{
    if (!Recording()) throw EQuilloraError(NotCreated);
    if (FGLSceneViewer && FImageRetrievalMode != TAVIImageRetrievalMode::irmRenderToBitmap) {
        ReadCanvas();
        // ReadCanvas already leaves the rows in file order, so the two extra copies are made only
        // when a handler needs an image.
        if (OnPostProcessEvent) {
            const std::size_t row = TAVIFileWriter::RowBytes(FWidth);
            QImage frame(FWidth, FHeight, QImage::Format_BGR888);
            for (int y = 0; y < FHeight; ++y)
                std::memcpy(frame.scanLine(FHeight - 1 - y), FBitmapBits.data() + std::size_t(y) * row, std::size_t(FWidth) * 3);
            OnPostProcessEvent(*this, frame);
            ImageToBits(frame);
        }
    } else {
        if (FGLSceneViewer) {
            FAVIBitmap = FGLSceneViewer->grabFramebuffer();
        } else if (OnGetBitmap) {
            OnGetBitmap(*this, FAVIBitmap);
        }
        // With neither a viewer nor a bitmap callback, the bitmap still holds what it held before,
        // so the previous picture, or black at the start, is written again.
        if (OnPostProcessEvent) OnPostProcessEvent(*this, FAVIBitmap);
        ImageToBits(FAVIBitmap);
    }
    WriteBits();
}

void TGLAVIRecorder::AddAVIFrame(const QImage& bmp)
{
    if (!Recording()) throw EQuilloraError(NotCreated);
    FAVIBitmap.fill(Qt::black);
    {
        // The painter's scope ends before the handler runs, since the handler may paint on or
        // replace the same image.
        QPainter p(&FAVIBitmap);
        p.drawImage(0, 0, bmp);
    }
    if (OnPostProcessEvent) OnPostProcessEvent(*this, FAVIBitmap);
    ImageToBits(FAVIBitmap);
    WriteBits();
}

void TGLAVIRecorder::WriteBits()
{
    try {
        FWriter.AddFrame(FBitmapBits);
    } catch (const EQuilloraError&) {
        // The writer finished or discarded the file: nothing is open any more.
        if (!FWriter.IsOpen()) FRecorderState = TAVIRecorderState::rsNone;
        // The caller gets the error and the frame is not counted. If the writer still has its file
        // open, the recording state stays and further frames may be added.
        throw;
    }
    ++FAVIFrameIndex;
}

void TGLAVIRecorder::CloseAVIFile(bool userAbort)
{
    if (!Recording()) return;
    // Cleared before the writer is called, so an error while closing does not leave the recorder
    // in the recording state, and a second close does nothing.
    FRecorderState = TAVIRecorderState::rsNone;
    FBitmapBits = {};
    if (userAbort)
        FWriter.Abort();
    else
        FWriter.Close();
}

} // namespace quillora
