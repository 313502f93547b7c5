#pragma once
// TPictureAidsController: the window's on-canvas aids. The hint line over the canvas, the
// notifier, the view-change flags; pictures in (imports as settled paint, overlay or background
// from files, drops and the clipboard; the paste command), pictures out (the snapshot export,
// the clipboard copies) and the overlay, underlay and big reference pictures with their panels
// in the layers window. A failed import, paste or export leaves the painting, the pictures and
// any existing file as they were, and says so. The window hosts it: the painting, the canvas and
// its context, the window's commands, the layers window and the frames.

#include "brush/BrushLoading.h"
#include "view/BigRefPlane.h"
#include "view/ExtraImages.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDropEvent;
class QOpenGLWidget;
class QWidget;

namespace quillora {

class TGLSceneViewer;

class IBatchHost;
class IDialogProgress;
class TArtworkExport;
class TCanvasCamera;
class TConfigStore;
class TDialogSnapshot;
class TExternalGLContext;
class TFrameLoopController;
class TFrLayers;
class TGLTexture;
class TMainCommands;
class TNotificator;
class TPaintingSession;
class TScreenHint;
class TSnapshotter;
class TUIRefImage;
struct TDim2D;
struct TLastUsed;
struct TRenderMode;
struct TSnapshotParams;
struct TViewManipulationFlags;

class TPictureAidsHost {
public:
    virtual ~TPictureAidsHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The canvas: the hint line's parent and the drops' target; GL work makes it current.
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    // The context the snapshotter renders in.
    virtual TExternalGLContext* GLContext() const = 0;
    // The parent of the aids' dialogs.
    virtual QWidget& DialogParent() = 0;
    virtual const TCanvasCamera& Camera() const = 0;
    virtual float GetPixelScaling() const = 0;
    // The file, layer and undo commands; their action rows take the aids' own.
    virtual TMainCommands& Commands() = 0;
    virtual TFrameLoopController& Frames() = 0;
    virtual void UpdateAllCache() = 0;
    virtual void ResetIdle() = 0;
    virtual void SetNeedPromptSave(bool value) = 0;
    // A modal dialog shows: the frames wait for its answer.
    virtual void SetPauseForDialogInteraction(bool value) = 0;
    virtual bool LiteMode() const = 0;
    virtual void SetCaptionMsg(const std::string& msg) = 0;
    // The painting's name, the export's default file name.
    virtual std::string ArtworkName() const = 0;
    // The layers window hosts the picture panels (null before the painting).
    virtual TFrLayers* LayersPanel() const = 0;
    virtual void ShowLayersWindow() = 0;
    // Where the picture panels keep their choices between runs (null: nowhere).
    virtual TConfigStore* FormValuesStore() const = 0;
    // The export dialog's batch runs, through the window with the dialog's choices.
    virtual std::unique_ptr<IBatchHost> MakeBatchHost(std::function<TSnapshotParams()> params) = 0;
    // Runs a command the user gave: what it throws is told to the user and logged.
    virtual void RunUserCommand(std::string_view what, const std::function<void()>& command) = 0;
    // A snapshot file was written (the usage count).
    virtual void NoteSnapshotSaved() = 0;
};

class TPictureAidsController {
public:
    explicit TPictureAidsController(TPictureAidsHost& host);
    ~TPictureAidsController();
    TPictureAidsController(const TPictureAidsController&) = delete;
    TPictureAidsController& operator=(const TPictureAidsController&) = delete;

    // Makes the hint line, the notifier and the view-change flags, registers the picture
    // commands' action rows, takes the canvas's drops and joins the frames (with the window).
    void Create();
    // The overlay, underlay and big reference panels in the layers window (with the painting,
    // once the layers window exists).
    void CreateRefImagePanels();
    // The pictures' and the snapshotter's GL objects go, with the canvas's context current and
    // the layers window (which held the picture panels) already gone.
    void Free();

    // ---- the hint line, notifications, view changes
    // The line of text at the top of the canvas ("Image copied to clipboard ✔").
    TScreenHint& ScreenHint() { return *FScreenHint; }
    TNotificator& Notificator() { return *FNotificator; }
    TViewManipulationFlags& ViewManipulation() { return *FViewManipulation; }
    // A view change is in progress (the canvas renders faster meanwhile).
    bool UserPanningOrManipulationPage() const;
    // A zoom, turn or pan step: the flags, and the zoom / angle on the hint line.
    void NoteViewChange(bool zooming, bool rotating, bool panning);

    // ---- reference pictures
    // The overlay and underlay picture panels (made with the painting; null before).
    TUIRefImage* OverlayPanel() const { return FOverlayPanel; }
    TUIRefImage* UnderlayPanel() const { return FUnderlayPanel; }
    // The pictures that are not paint (the big reference's among them); null before the painting.
    TExtraImageManager* ExtraImages() const { return FExtraImages.get(); }
    // The opened document's big reference into the layers panel (a refused file says why).
    void LoadBigReference();
    // The overlay and underlay pictures as the display draws them (every frame, before exports).
    void SyncRefImagesToDisplay();
    // Largest side of a reference picture ("GetDimLimit"); -1 no limit.
    int RefImageDimLimit = 2048;

    // ---- pictures in
    // A picture file as settled paint of the active layer (the open dialog first).
    void ImportImage(int expandToAccomodateFlag);
    bool DoImportImageFromFile(const std::string& fileName, int expandToAccomodateFlag);
    bool DoImportImageFromClipboard(int expandToAccomodateFlag);
    // The last picture imported as settled paint, imported again at one stage of the import
    // alone (the settings window's "Run"); one undo step. False when no picture was imported
    // yet (the painter is told) or the stage failed.
    bool ImportImageStage(int stage);
    // A picture (file or clipboard) to the destination the import-options dialog chooses.
    void ImportImageFileWithOptions(const std::string& fileName);
    void PasteImageWithOptions();
    // Ctrl+V: a picture, a file name, or a colour of exactly six digits 0-9, A-F.
    void PasteFromClipboard();
    // The import dialog is shown (the settings' "CheckBox_Show_Image_Import_Dialog").
    bool ShowImageImportDialog = true;
    // The last destination chosen in the import dialog, used while it is not shown.
    int ImportDestination = 0;
    // A picture file to open, with the open dialog's preview; empty when cancelled.
    std::string AskPictureFile(const std::string& caption);
    // Optional: the tests' answer instead of the open dialog: a picture file; empty when cancelled.
    std::function<std::string(const std::string& caption)> ChoosePictureFile;

    // ---- pictures out
    // Ctrl+C: the copy choice (settled paint, artwork, export options).
    void CopyCommand();
    // Copy to the clipboard: 0 without asking when dontAsk, else the chosen button's index
    // (0 "Settled Paint", 1 "Artwork", 2 "Show Export Options"), -1 for Cancel.
    int ShowCopyChoiceDialog(bool dontAsk, const std::string& text);
    void ShowSnapshotExportDialog(bool showDialog, bool betaFeature);
    // The export dialog's preview source and stored choices for a painting of paint's size.
    void InitSnapshotDialog(TDialogSnapshot& dialog, const TDim2D& paint, int maxTex);
    // The save dialog, then the export; true only when a file was written.
    bool UserSaveArtWorkSnapshot(const TSnapshotParams& params, TLastUsed& lastUsed, bool uiCheckedOutAsFolder);
    // The export to fileName; an existing file is replaced only by a whole new one.
    bool UserSaveArtWorkSnapshot(const std::string& fileName, const TSnapshotParams& params, TLastUsed& lastUsed,
                                 bool batchProcessing, IDialogProgress* progress);
    bool CopyToClipboard(const TSnapshotParams& params, const std::vector<float>& layerAlphas, float overlayAlpha,
                         float underlayAlpha, float bigRefAlpha);
    bool CopyToClipboard(const TDim2D& outputDim, const TRenderMode& renderMode, bool snapWithHQ,
                         const std::vector<float>& layerAlphas, float overlayAlpha, float underlayAlpha,
                         float bigRefAlpha);
    bool CopySettledPaintToClipboard(TArtworkAlphaMode alphaMode);
    bool CopyTexToClipboard(TGLTexture& tex, bool includePNG);
    // Made at first use, on the painting; the exporter writes through the snapshotter.
    TSnapshotter& Snapshotter();
    TArtworkExport& ArtworkExporter();
    int SnapshotsSaved() const { return FSnapshotsSaved; }
    bool SnapshotExportRunning() const { return FSnapshotExportRunning; }
    // Picture copies on the clipboard carry a PNG beside the bitmap (for every painting).
    void SetIncludePNGOnClipboard(bool on);
    bool IncludePNGOnClipboard() const { return FIncludePNGOnClipboard; }

private:
    void BindActions();
    // ` and ~: the overlay picture to 0 (backward: to 1) and back to its last partial alpha.
    void ToggleOverlayVisible(bool backward);
    // stage < 0: the full import; else that stage alone.
    bool CommonImportStep(TGLTexture& picture, int expandFlag, int stage = -1);
    bool ImportToReference(bool overlay, const std::string& fileName, bool fromClipboard);
    void DropEvent(QDropEvent* e);
    void MakeCanvasCurrent();

    TPictureAidsHost& FHost;
    std::unique_ptr<TScreenHint> FScreenHint;
    std::unique_ptr<TNotificator> FNotificator;
    std::unique_ptr<TViewManipulationFlags> FViewManipulation;
    std::unique_ptr<TSnapshotter> FSnapshotter;
    std::unique_ptr<TArtworkExport> FArtworkExport;
    std::unique_ptr<TGLTexture> FImportTexture;
    std::unique_ptr<TExtraImageManager> FExtraImages;
    TBigRefPlane FBigRefPlane;
    TUIRefImage* FOverlayPanel = nullptr;  // owned by its window
    TUIRefImage* FUnderlayPanel = nullptr;
    float FSavedOverlayAlpha = 0;  // the overlay's last partial alpha, for its toggle
    int FSnapshotsSaved = 0;
    bool FSnapshotExportRunning = false;
    bool FIncludePNGOnClipboard = true;
};

} // namespace quillora
