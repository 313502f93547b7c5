// The window's on-canvas aids: the hint line over the canvas, notifications, the view-change
// flags, the commands of pictures (import, paste, copy, export) and drops on the canvas.
#include "mainwindow/FormMain.h"

#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/Notificator.h"
#include "mainwindow/ScreenHint.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

namespace quillora {

namespace {

// Drops on the canvas go to the window.
class TDropFilter : public QObject {
public:
    std::function<void(QDropEvent*)> OnDrop;
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            d->acceptProposedAction();
            if (OnDrop) OnDrop(d);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

void TFormMain::CreateOnCanvasAids()
{
    auto* label = new QLabel(FCanvas);
    label->setObjectName("Label_ScreenHint");
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    label->setStyleSheet("QLabel { color: white; background: rgba(32, 32, 36, 200); padding: 3px 10px; border-radius: 4px; }");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    FScreenHint = std::make_unique<TScreenHint>();
    FScreenHint->Init(label);
    FNotificator = std::make_unique<TNotificator>();
    if (!OnNotify)
        OnNotify = [this](const std::string& title, const std::string& text) { FNotificator->ShowNotification(title, text); };
    FViewManipulation = std::make_unique<TViewManipulationFlags>();
    FViewManipulation->OnSettled = [this] {
        UpdateAllCache();
        ResetIdle();
    };

    // ---- the commands of pictures in and out
    TActionRegistry& actions = FCommands->Registry();
    actions.Bind("Action_Export_Snapshot", "picture aids", [this] {
        // Beta features add the batch output to the dialog.
        ShowSnapshotExportDialog(true, FSession && FSession->Settings().ItemIndex(TSettingId::sComboBox_Beta_Level) > 0);
    });
    actions.Bind("Action_Import_To_Artwork", "picture aids", [this] { ImportImage(-1); });
    actions.Bind("Action_ImportAsReference", "picture aids", [this] {
        const std::string file = AskPictureFile(Translate("Import as Reference"));
        if (!file.empty()) ImportImageFileWithOptions(file);
    });
    actions.Bind("Action_Copy", "picture aids", [this] { CopyCommand(); });
    actions.Bind("Action_Paste", "picture aids", [this] { PasteFromClipboard(); });
    // The overlay picture on and off (` and ~): a partial alpha is kept for the way back.
    actions.Bind("Action_Overlay_Toggle", "picture aids", [this] { ToggleOverlayVisible(false); });
    actions.Bind("Action_Overlay_Toggle_Backward", "picture aids", [this] { ToggleOverlayVisible(true); });

    FCanvas->setAcceptDrops(true);
    auto* drops = new TDropFilter(this);
    drops->OnDrop = [this](QDropEvent* e) { DropEvent(e); };
    FCanvas->installEventFilter(drops);
    // The reference pictures follow their panels into the display every frame.
    FrameSteps.push_back([this] { SyncRefImagesToDisplay(); });
}

void TFormMain::NoteViewChange(bool zooming, bool rotating, bool panning)
{
    if (!FViewManipulation) return;
    if (zooming) FViewManipulation->SetZooming(true);
    if (rotating) FViewManipulation->SetRotating(true);
    if (panning) FViewManipulation->SetPanning(true);
    if (zooming || rotating)
        FScreenHint->DisplayZoomRotateHint(GetPixelScaling(), FCamera.AngleDeg(), FViewManipulation->Zooming(),
                                           FViewManipulation->Rotating());
}

bool TFormMain::UserPanningOrManipulationPage() const { return FViewManipulation && FViewManipulation->Any(); }

} // namespace quillora
