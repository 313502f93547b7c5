#pragma once
// TGLAVIRecorder: captures a playback as an AVI video, one played frame a video frame at a fixed
// rate. It asks for the file, takes each frame from the canvas (its framebuffer, read back in the
// stored row order) or from OnGetBitmap, lets OnPostProcessEvent change it last, and hands the
// rows to the core writer (TAVIFileWriter). Frames are stored uncompressed: the codec choice and
// its dialog have nothing to choose from here, so Compressor is kept for the caller's settings
// only. GUI thread only; reading the canvas makes its context current.

#include "files/AVIFileWriter.h"
#include "input/StrokeVideoOutput.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

class QOpenGLWidget;
class QWidget;

namespace quillora {

enum class TAVICompressor { acDefault, acShowDialog, acDivX, acFile };
enum class TAVIRecorderState { rsNone, rsRecording };
enum class TAVIImageRetrievalMode { irmSnapShot, irmRenderToBitmap, irmBitBlt };

class TGLAVIRecorder : public IStrokeVideoOutput {
public:
    explicit TGLAVIRecorder(QWidget* dialogParent = nullptr);
    // Still recording: the unfinished file is discarded.
    ~TGLAVIRecorder() override;

    // ---- IStrokeVideoOutput
    // Ignored while recording, when unchanged or <= 0; rounded down to SizeRestriction's block.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    bool CreateAVIFile(const std::string& initialDir) override;
    void CloseAVIFile(bool userAbort) override;

    // Asks for the file (a save dialog for ".avi" starting in initialDir, or at the previous
    // file) and starts the video; false when the dialog was cancelled (nothing is created).
    // Throws EQuilloraError when the file cannot be made.
    bool CreateAVIFile(const std::string& initialDir, int dpi);
    // Starts the video at fileName without asking.
    void OpenAVIFile(const std::string& fileName);
    // One frame from the canvas or OnGetBitmap; throws "Cannot add frame to AVI. AVI file not
    // created." when not recording. A failed write ends the recording (see TAVIFileWriter) and
    // throws its message.
    void AddAVIFrame();
    // One frame drawn from bmp at (0, 0).
    void AddAVIFrame(const QImage& bmp);
    bool Recording() const { return FRecorderState == TAVIRecorderState::rsRecording; }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TAVISizeRestriction SizeRestriction() const { return FSizeRestriction; }
    void SetSizeRestriction(TAVISizeRestriction value);
    int FPS() const { return FFPS; }
    void SetFPS(int value) { if (!Recording() && value > 0 && value <= 255) FFPS = value; }
    TAVIImageRetrievalMode ImageRetrievalMode() const { return FImageRetrievalMode; }
    void SetImageRetrievalMode(TAVIImageRetrievalMode value) { FImageRetrievalMode = value; }
    TAVICompressor Compressor() const { return FCompressor; }
    void SetCompressor(TAVICompressor value) { FCompressor = value; }
    // The stored frames' FourCC: none, they are uncompressed.
    std::string CompressorFourCC() const { return {}; }
    const std::string& Filename() const { return FAVIFilename; }
    int FrameIndex() const { return FAVIFrameIndex; }
    // The canvas whose picture becomes the frames; none: OnGetBitmap supplies them.
    void SetGLSceneViewer(QOpenGLWidget* viewer) { FGLSceneViewer = viewer; }
    QOpenGLWidget* GLSceneViewer() const { return FGLSceneViewer; }

    // Supplies the frame (Width x Height; a different size is drawn at (0, 0) and cut).
    std::function<void(TGLAVIRecorder& sender, QImage& frame)> OnGetBitmap;
    // Optional: a last change of the frame before it is written.
    std::function<void(TGLAVIRecorder& sender, QImage& frame)> OnPostProcessEvent;

private:
    void ReadCanvas();
    void ImageToBits(const QImage& image);
    void WriteBits();

    QWidget* FDialogParent = nullptr;
    QOpenGLWidget* FGLSceneViewer = nullptr;
    TAVIFileWriter FWriter;
    TAVIRecorderState FRecorderState = TAVIRecorderState::rsNone;
    TAVISizeRestriction FSizeRestriction = TAVISizeRestriction::srForceBlock8x8;
    TAVIImageRetrievalMode FImageRetrievalMode = TAVIImageRetrievalMode::irmBitBlt;
    TAVICompressor FCompressor = TAVICompressor::acDefault;
    std::string FAVIFilename;
    int FFPS = 25;
    int FWidth = 320, FHeight = 200;
    int FAVIFrameIndex = 0;
    int FAVI_DPI = 96;
    // One frame's rows as stored (bottom-up BGR, padded), allocated once a file.
    std::vector<std::uint8_t> FBitmapBits;
    QImage FAVIBitmap;
};

} // namespace quillora
