// Pen, mouse and touch on the canvas: the pointer dispatch (CatchAllPointerDown / Move / Up),
// pen samples to the brush, touch and two-finger gestures, and the per-frame key poll.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/PointerInputController.h"

#include "gl/GLCadencer.h"

#include "gl/CanvasCamera.h"
#include "mainwindow/CanvasViewController.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/SceneCursor.h"
#include "mainwindow/SceneViewer.h"

#include "brush/BrushHead.h"
#include "input/devices/TiltTarget.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/Paper.h"
#include "engine/brushlink/EyeDropperProbes.h"
#include "engine/brushlink/PaperSampler.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/ui/UserConsole.h"
#include "mainwindow/QtTabletSource.h"
#include "panels/colors/HUDColorPicker.h"
#include "settings/ShortcutDialog.h"
#include "panels/layers/FrLayers.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quillora {

namespace {

constexpr float TableMargin = 50.0f;  // the table reaches this far beyond the paper
constexpr int MiddleClickTravel = 2;  // Manhattan pixels of a middle click
constexpr float EyeDropperMousePressure = 0.8f;  // a mouse press on the eye-dropper loads as firmly as it paints

TShiftState ShiftOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    TShiftState s = 0;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (mods & Qt::AltModifier) s |= ssAlt;
    return s;
}

// With the buttons swapped system-wide, the canvas reads them back in their places.
TShiftState SwappedButtons(TShiftState s, bool flipped)
{
    if (!flipped || bool(s & ssLeft) == bool(s & ssRight)) return s;
    return s ^ (ssLeft | ssRight);
}

TShiftState ButtonBit(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return ssLeft;
    case Qt::RightButton: return ssRight;
    case Qt::MiddleButton: return ssMiddle;
    default: return 0;
    }
}

} // namespace

TPointerInputController::TPointerInputController(TPointerInputHost& host) : FHost(host) {}

TPointerInputController::~TPointerInputController()
{
    // The canvas outlives the controller (the window's widgets go after its members): events it
    // gets while the window's widgets are destroyed reach nothing of the pointer any more.
    if (!FCanvas) return;
    FCanvas->OnMousePress = FCanvas->OnMouseMove = FCanvas->OnMouseRelease = nullptr;
    FCanvas->OnTablet = nullptr;
    FCanvas->OnTouchDown = FCanvas->OnTouchMove = FCanvas->OnTouchUp = nullptr;
    FCanvas->OnTouchCancel = FCanvas->OnMouseEnter = FCanvas->OnMouseLeave = nullptr;
}

TCanvasCamera& TPointerInputController::Camera() { return FHost.View().Camera(); }

glm::vec2 TPointerInputController::DevicePoint(QPointF pos) const
{
    const double dpr = FCanvas->devicePixelRatioF();
    return {float(pos.x() * dpr), float(pos.y() * dpr)};
}

// ---------------------------------------------------------------- wiring

void TPointerInputController::CreateInputManager()
{
    FInputManager = std::make_unique<TInputManager>();
    TStylusHandler& stylus = FInputManager->Stylus;
    FTabletSource = std::make_unique<TQtTabletSource>(stylus);
    stylus.OnLog = [](const std::string& line) {
        if (auto* c = Console()) c->DebugMsg(line);
    };
    FInputManager->RemoteTiltSensor.OnLog = [](const std::string& line) {
        if (auto* c = Console()) c->Display(line);
    };
}

bool TPointerInputController::PenDetected() const { return FTabletSource && FTabletSource->PenDetected(); }

void TPointerInputController::Start(TGLSceneViewer& canvas)
{
    FCanvas = &canvas;
    TStylusHandler& stylus = FInputManager->Stylus;
    FInputManager->Initialize(true, false);
    stylus.OnProcessPacket = [this](const TTablet6DOF& t, int button, bool ignoreOrientation, bool eraser, bool mouseMode,
                                    std::uint64_t id) { OnStylusPacket(t, button, ignoreOrientation, eraser, mouseMode, id); };
    // The pen's contact by its pressure: rising from nothing puts it down where it is over the
    // canvas, falling to nothing lifts what it put down. A contact the tablet reported itself
    // (press and release on the canvas) is left to those.
    stylus.OnPenDown = [this](const TTablet6DOF&, int) {
        if (!FPressureForPenState || FPenPressed || FPenDownByPressure) return;
        // The window system's tablet packets carry the pen's screen position.
        const T3DPoint& c = FInputManager->Stylus.CurrentPacket.Coords;
        const QPoint global(c.X, c.Y);
        if (QApplication::widgetAt(global) != FCanvas) return;  // over another window or control
        const QPointF at = FCanvas->mapFromGlobal(QPointF(global));
        FPenDownByPressure = true;
        CatchAllPointerDown(ssPen | ssLeft, at, TPointerType::ptPen);
    };
    stylus.OnPenUp = [this](const TTablet6DOF&, int) {
        if (!FPenDownByPressure) return;
        FPenDownByPressure = false;
        const T3DPoint& c = FInputManager->Stylus.CurrentPacket.Coords;
        CatchAllPointerUp(ssPen | ssLeft, FCanvas->mapFromGlobal(QPointF(c.X, c.Y)), TPointerType::ptPen);
    };
    FHeldKeys = std::make_unique<THeldKeys>();
    FCursorManager.OnSetCursor = [this](TSceneCursorId id) { ApplySceneCursor(id); };
    // Shift swaps the eye-dropper's reference source: it samples again at once.
    FCursorManager.OnShiftChange = [this] { EyeDropperOnMouseMove(); };
    FCursorManager.SetShowCursor(true);
    FCursorManager.EraserErasing = [this] { return FHost.Session() && FHost.Session()->Head().Eraser.IsErasing(); };
    FCanvas->setAttribute(Qt::WA_AcceptTouchEvents);

    FCanvas->OnMousePress = [this](QMouseEvent* e) {
        FHost.ResetIdle();
        // The side buttons carry out the tasks the shortcut dialog gives them, as the browser's
        // back and forward keys do.
        if (e->button() == Qt::BackButton || e->button() == Qt::ForwardButton) {
            FHost.RunCommand(e->button() == Qt::BackButton ? QStringLiteral("Action_App_Back") : QStringLiteral("Action_App_Forward"));
            return;
        }
        const TShiftState shift = SwappedButtons(ButtonBit(e->button()) | ShiftOf({}, e->modifiers()), MouseButtonsFlipped);
        if (e->button() == Qt::MiddleButton) {
            FMMBDownPos = e->position();
            FMMBDown = true;
            FJustMMBDrag = false;
        }
        FPointerTime.NoteEventTime(e->timestamp(), true);
        CatchAllPointerDown(shift, e->position(), TPointerType::ptMouse);
    };
    FCanvas->OnMouseMove = [this](QMouseEvent* e) {
        FPointerOutside = false;
        FHost.ResetIdle();
        // Tool windows floating over the canvas fade while the pointer works elsewhere.
        FHost.FadeFloatingToolWindows();
        FPointerTime.NoteEventTime(e->timestamp(), false);
        CatchAllPointerMove(SwappedButtons(ShiftOf(e->buttons(), e->modifiers()), MouseButtonsFlipped), e->position(),
                            TPointerType::ptMouse);
    };
    FCanvas->OnMouseRelease = [this](QMouseEvent* e) {
        FHost.ResetIdle();
        if (e->button() == Qt::BackButton || e->button() == Qt::ForwardButton) return;
        const TShiftState up = SwappedButtons(ButtonBit(e->button()) | ShiftOf({}, e->modifiers()), MouseButtonsFlipped);
        // A right click that tilted nothing carries out the shortcut dialog's right-click task.
        if ((up & ssRight) && FRightMouseButtonDown && !FRightDragRotatedBrush && !(up & ssCtrl) && FHost.ShortcutFrames())
            FHost.ShortcutFrames()->RightClick();
        FPointerTime.NoteEventTime(e->timestamp(), false);
        FHost.HUD().ToggleMMBMenuOnUp(e->button() == Qt::MiddleButton && MiddleReleaseIsClick(e->position()), e->position());
        CatchAllPointerUp(up, e->position(), TPointerType::ptMouse);
    };
    FCanvas->OnTablet = [this](QTabletEvent* e) {
        FPointerTime.NoteEventTime(e->timestamp(), e->type() == QEvent::TabletPress);
        GLSceneViewerTabletEvent(e);
    };
    FCanvas->OnTouchDown = [this](int x, int y, int w, int h, unsigned id, int n, bool pen) {
        GLSceneViewerTouchDown(x, y, w, h, id, n, pen);
    };
    FCanvas->OnTouchMove = [this](int x, int y, int w, int h, unsigned id, int n, bool pen) {
        GLSceneViewerTouchMove(x, y, w, h, id, n, pen);
    };
    FCanvas->OnTouchUp = [this](int x, int y, int w, int h, unsigned id, int n, bool pen) {
        GLSceneViewerTouchUp(x, y, w, h, id, n, pen);
    };
    FCanvas->OnTouchCancel = [this] {
        FManipulator.Reset();
        CancelStroke();
        OneFingerTouch.TouchActive = false;
        FCursorManager.SingleTouchPanning = false;
        FTouchContacts = 0;
        FIsMultiTouch = false;
    };
    FCanvas->OnMouseEnter = [this] {
        FPointerOutside = false;
        FInputManager->Stylus.SetCursorOnSubPixelAccuracy(true);
    };
    FCanvas->OnMouseLeave = [this] {
        // The pointer is over no icon now: the next frame takes the icon's hint away.
        FPointerOutside = true;
        FInputManager->Stylus.SetCursorOnSubPixelAccuracy(false);
        FHost.ResetIdle();
    };
    FManipulator.OnManipulate = [this](TManipulator&, const TManipulationValues& v) { GLSceneViewerManipulate(v); };
}

void TPointerInputController::ApplySceneCursor(TSceneCursorId id)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (id) {
    case TSceneCursorId::Hidden: shape = Qt::BlankCursor; break;
    case TSceneCursorId::Default: shape = Qt::ArrowCursor; break;
    case TSceneCursorId::Panning: shape = Qt::OpenHandCursor; break;
    case TSceneCursorId::Brush: shape = Qt::CrossCursor; break;
    case TSceneCursorId::Zoom: shape = Qt::SizeVerCursor; break;
    case TSceneCursorId::Move: shape = Qt::SizeAllCursor; break;
    case TSceneCursorId::Rotate: shape = Qt::PointingHandCursor; break;
    case TSceneCursorId::No: shape = Qt::ForbiddenCursor; break;
    }
    if (FCanvas->cursor().shape() != shape) FCanvas->setCursor(shape);
}

// ---------------------------------------------------------------- dispatch

void TPointerInputController::CatchAllPointerDown(TShiftState shift, QPointF pos, TPointerType pointerType)
{
    TPaintingSession* const session = FHost.Session();
    if (auto* c = Console())
        c->DebugMsg("CatchAllPointerDown() [" + ShiftStateToString(shift) + "] y = " + std::to_string(int(pos.y())));
    if (Cursor().Pressed && !Cursor().ReleasePending) return;  // a second press while one is held
    Cursor().ReleasePending = false;  // a new press before the frame step took the release
    if (TFormHUDColorPicker* picker = FormHUDColorPicker()) picker->DoOnLeave(false);  // a canvas press closes the popup
    if (pointerType == TPointerType::ptTouch && !OneFingerTouch.Paint) return;
    if (!session) return;
    FHost.HUD().PointerDown(shift, pos);  // icons, geometric aid
    const bool left = shift & ssLeft;
    if (left && EyeDropperPress(pos)) return;
    if (left && !FManipulating && !FUserPanning && FHost.HUD().CursorCanStartStroke(pos)) {
        if (FHost.Stroking()) FHost.RecoverFromBrushDown();
        UpdateSceneCursor(pos);
        // A point off the paper starts nothing: no stroke at a previous start point.
        if (Cursor().Hit) {
            Cursor().Pressed = true;
            Cursor().DownPoint = Cursor().Point;
            Cursor().Trail.clear();
            FPenDriving = pointerType == TPointerType::ptPen;
            // A stroke begins: the anti-aliased display's snap-down ends.
            if (FHost.HUD().HasScene()) FHost.HUD().Scene().AADisplaySnapDown.UnSnap();
        }
    }
    FPanningLastPos = pos;
    FRightMouseButtonDown = shift & ssRight;
    FRightDragRotatedBrush = false;
    if (FRightMouseButtonDown) FRightDragStartScreenPos = QCursor::pos();
    // The brush shows in detail while it paints, and while the right button tilts it.
    const bool rightTilts = FRightMouseButtonDown && session->Settings().ItemIndex(TSettingId::sComboBoxEx_BrushTiltControl) ==
                                                         RightButtonBrushTiltControl;
    if (Cursor().Pressed || rightTilts) FHost.ForceBrushDetails(true);
    FZoomDrag = FRotateDrag = false;
    if (FCursorManager.ZoomState()) {
        FZoomDrag = left;
        FStartPt = pos;
        FStartPixelScale = Camera().PixelScale();
    } else if (FCursorManager.RotateState()) {
        FRotateDrag = left;
        FRotateAnchorLastPos = pos;
    } else {
        FUserPanning = (shift & ssMiddle) || (FCursorManager.PanViewOrContentState() && left);
        FUserPanning = FUserPanning && !FCursorManager.AnySpaceCompKey();
        // While the view pans the painting holds still (its steps wait for the release).
        if (session) session->Sim().Env.UserPanning = FUserPanning;
        if (FUserPanning && left && FCursorManager.MoveKeyPressed)
            StartPanLayer(pos, session->Settings().Checked(TSettingId::sSpdBtn_Apply_All_Layers));
    }
    FInputManager->Mouse2D.MouseDragging = true;
}

void TPointerInputController::CatchAllPointerMove(TShiftState shift, QPointF pos, TPointerType pointerType,
                                                  int /*TouchWidth*/, int /*TouchHeight*/, unsigned /*TouchID*/)
{
    TPaintingSession* const session = FHost.Session();
    if (session) FHost.SetFrameClockMode(TGLCadencerMode(session->Settings().IntValue(TSettingId::sComboBox_Cadencer)));
    FInputManager->Mouse2D.NewShift = shift;
    FHost.HUD().PointerMove(shift, pos);  // the geometric aid holds a Shift stroke to its ruler
    if (FMMBDown && !FJustMMBDrag) {
        const QPointF d = pos - FMMBDownPos;
        FJustMMBDrag = std::abs(d.x()) + std::abs(d.y()) > MiddleClickTravel;
    }
    if (FLayerPanBegun) {
        if (FCursorManager.MoveKeyPressed) DoPanLayer(pos);
        return;
    }
    if (FUserPanning) {
        FHost.View().PanViewByScreenDelta(pos - FPanningLastPos);
        FPanningLastPos = pos;
        return;
    }
    if (FZoomDrag) {
        const double r = std::lround(200 * FCanvas->devicePixelRatioF());
        const QPointF d = pos - FStartPt;
        FHost.View().SetPixelScale(float(FStartPixelScale * (d.x() / r + 1) * (d.y() / r + 1)));
        return;
    }
    if (FRotateDrag) {
        const QPointF c(FCanvas->width() / 2.0, FCanvas->height() / 2.0);
        const QPointF a = FRotateAnchorLastPos - c, b = pos - c;
        const double delta = std::atan2(b.x(), b.y()) - std::atan2(a.x(), a.y());
        FHost.View().RotateViewAbout(c, float(delta * 180 / std::numbers::pi));
        FRotateAnchorLastPos = pos;
        return;
    }
    // A right drag tilts the brush where it stands (up and down: pitch, left and right: roll),
    // with Shift twists it; a degree per pixel.
    if (FRightMouseButtonDown && session && pointerType != TPointerType::ptTouch) {
        const QPointF d = pos - FPanningLastPos;
        FPanningLastPos = pos;
        if (d.isNull()) return;
        TBrushPose pose = session->BrushPose();
        if (shift & ssShift) {
            pose.Turn -= float(d.x());
        } else {
            pose.Pitch = std::clamp(pose.Pitch - float(d.y()), -90.0f, 90.0f);
            pose.Roll = std::clamp(pose.Roll - float(d.x()), -90.0f, 90.0f);
        }
        session->SetBrushPose(pose, true);
        FRightDragRotatedBrush = true;
        FHost.ResetIdle();
        return;
    }
    // The touch that pans moves nothing else.
    if (pointerType == TPointerType::ptTouch && !OneFingerTouch.IsPaintingTouch()) return;
    UpdateSceneCursor(pos);
    EyeDropperOnMouseMove();
}

void TPointerInputController::EyeDropperOnMouseMove()
{
    TPaintingSession* const session = FHost.Session();
    if (!session) return;
    TEyeDropper& dropper = session->Support().EyeDropper;
    if (!dropper.Enabled()) return;
    const glm::vec2 at = Cursor().Point;
    dropper.UpdatePosition({at.x, at.y}, Camera().SceneScale());
    // Sampling half way, the colour taken at the press stays for the stroke.
    if (dropper.SampleHalfWay() && dropper.StrokeDown()) return;
    FCanvas->makeCurrent();
    if (!FPaperSampler) FPaperSampler = std::make_unique<TPaperSampler>(session->Sim().TextureOp());
    const TDim2D paint = session->Sim().GridDim(TSimGrid::sgPaint);
    const TEyeDropperSources sources =
        EyeDropperSourcesFor(dropper.EyeDropperInclude(), FCursorManager.ShiftPressed, session->Support().Overlay,
                             session->Support().Underlay, session->Sim().PaperSize(), {float(paint.Width), float(paint.Height)});
    const std::vector<TEyeDropperProbe> probes =
        MakeEyeDropperProbes(*FPaperSampler, session->Sim(), &session->Layers(), sources, at);
    const bool alphaFromRGB =
        TArtworkAlphaMode(session->Paper().ArtworkInfo.ArtworkAlphaMode) == TArtworkAlphaMode::laAlphaFromRGB;
    // Nothing accepted: the empty paper's white.
    dropper.SampleColor(probes, TVector4f{1.0f, 1.0f, 1.0f, 1.0f}, alphaFromRGB);
    BindFramebuffer(FCanvas->defaultFramebufferObject());
}

bool TPointerInputController::EyeDropperPress(QPointF pos)
{
    TPaintingSession* const session = FHost.Session();
    TEyeDropper& dropper = session->Support().EyeDropper;
    if (!dropper.Enabled()) return false;
    // The press is the eye-dropper's: the brush does not come down; the colour under the pointer
    // loads onto it while the press lasts.
    UpdateSceneCursor(pos);
    EyeDropperOnMouseMove();
    if (Cursor().Hit) {
        dropper.SetStrokeDown(true);
        FEyeDropperPressure = FPenDriving ? session->Head().Pressure() : EyeDropperMousePressure;
        session->Head().BrushLoading->OnStrokeDown(dropper.CurrentColor(), dropper.SampleHalfWay() ? 0.5f : 1.0f);
        FHost.ResetIdle();
    }
    return true;
}

void TPointerInputController::EyeDropperRelease()
{
    TPaintingSession* const session = FHost.Session();
    if (!session) return;
    TEyeDropper& dropper = session->Support().EyeDropper;
    if (!dropper.StrokeDown()) return;
    dropper.SetStrokeDown(false);
    session->Head().BrushLoading->OnStrokeUp();
}

void TPointerInputController::EyeDropperFrameStep()
{
    TPaintingSession* const session = FHost.Session();
    if (!session) return;
    TEyeDropper& dropper = session->Support().EyeDropper;
    if (!dropper.Enabled() || !dropper.StrokeDown()) return;
    // Held on the canvas: the longer and firmer the press, the more of the sampled colour loads.
    TBrushLoading& loading = *session->Head().BrushLoading;
    dropper.PickColor(FEyeDropperPressure, TPaintingSession::FrameSec, loading.MasterAlpha, loading,
                      TArtworkAlphaMode(session->Paper().ArtworkInfo.ArtworkAlphaMode));
    FHost.ResetIdle();
}

bool TPointerInputController::MiddleReleaseIsClick(QPointF pos) const
{
    const QPointF d = pos - FMMBDownPos;
    return FMMBDown && !FJustMMBDrag && std::abs(d.x()) + std::abs(d.y()) <= MiddleClickTravel;
}

void TPointerInputController::CatchAllPointerUp(TShiftState shift, QPointF pos, TPointerType /*PointerType*/)
{
    if (auto* c = Console()) c->DebugMsg("CatchAllPointerUp() [" + ShiftStateToString(shift) + "] y = " + std::to_string(int(pos.y())));
    if (shift & ssLeft || !(shift & (ssRight | ssMiddle))) {
        // Moves the frame steps have not walked yet are painted before the brush lifts.
        if (Cursor().Pressed && FHost.Stroking() && !Cursor().Trail.empty()) Cursor().ReleasePending = true;
        else Cursor().Pressed = false;
        EyeDropperRelease();
    }
    FHost.HUD().PointerUp(shift);
    if ((shift & ssMiddle) && FMMBDown) {
        const bool click = MiddleReleaseIsClick(pos);
        FMMBDown = false;
        if (click) ++FMiddleClicks;
    }
    if (FRotateDrag) FHost.View().SnapToRightAngles(1.0f);
    // After a tilt the pointer goes back to where the drag began, over the brush.
    if (FRightMouseButtonDown && FRightDragRotatedBrush) QCursor::setPos(FRightDragStartScreenPos);
    FUserPanning = false;
    if (TPaintingSession* session = FHost.Session()) session->Sim().Env.UserPanning = false;
    EndPanLayer();
    FZoomDrag = FRotateDrag = false;
    FRightMouseButtonDown = false;
    FRightDragRotatedBrush = false;
    FHost.ForceBrushDetails(false);
    FInputManager->Mouse2D.MouseDragging = false;
    FInputManager->SetNoInputForAWhile();
}

// ---------------------------------------------------------------- moving layer content

void TPointerInputController::StartPanLayer(QPointF pos, bool allLayers)
{
    TPaintingSession* const session = FHost.Session();
    if (!session || FLayerPanBegun) return;
    FLayerPanStart = pos;
    if (auto* c = Console()) c->DebugMsg("FStartPt " + std::to_string(int(pos.x())) + " " + std::to_string(int(pos.y())), 3);
    FCanvas->makeCurrent();
    session->Undo().SaveToUndo(true,
                                NewUndoOperation(allLayers ? TUndoAction::uaAllLayers : TUndoAction::uaActiveLayer,
                                                 TMyRect{-1, 0, 0, 0}, true, TQuarter::qtUndefined, 0),
                                true);
    session->Paper().TranslateBegin(allLayers);
    FLayerPanBegun = true;
}

void TPointerInputController::DoPanLayer(QPointF pos)
{
    TPaintingSession* const session = FHost.Session();
    if (!session || !FLayerPanBegun) return;
    // Always the whole offset from where the drag began: the paper moves its content from the
    // copy it took at the start, so no rounding adds up along the drag.
    const glm::vec2 delta = Camera().ScreenToScene(DevicePoint(pos)) - Camera().ScreenToScene(DevicePoint(FLayerPanStart));
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    FLayerPanActive = true;
    session->Sim().Env.LayerPanning = true;  // the brush lays no paint while the content moves
    FCanvas->makeCurrent();
    session->TranslatePaper(delta.x, delta.y);
    FHost.UpdateAllCache();
    FHost.ResetIdle();
}

void TPointerInputController::EndPanLayer()
{
    TPaintingSession* const session = FHost.Session();
    if (!FLayerPanBegun) return;
    // A press without a move ends its pan too: the paper never stays in the middle of one.
    FLayerPanBegun = FLayerPanActive = false;
    if (!session) return;
    session->Sim().Env.LayerPanning = false;
    FCanvas->makeCurrent();
    session->Paper().TranslateEnd();
    FHost.RefreshLayerThumbnails();
    FHost.UpdateAllCache();
}

// ---------------------------------------------------------------- pen

void TPointerInputController::SetPressureForPenState(bool on)
{
    FPressureForPenState = on;
    if (on || !FPenDownByPressure) return;
    // A pen its pressure put down does not stay down without that rule.
    FPenDownByPressure = false;
    CatchAllPointerUp(ssPen | ssLeft, FCanvas->mapFromGlobal(QCursor::pos()), TPointerType::ptPen);
}

void TPointerInputController::GLSceneViewerTabletEvent(QTabletEvent* e)
{
    FHost.ResetIdle();
    // The stylus data stream, while its window exists: one line per pen reading, in the order
    // its status line announces (Type Pos Sub-pixel-Pos Pressure Tilt Twist); a touching pen in
    // blue, a hovering one in grey.
    if (TUserConsole* stream = UserConsole()) {
        const char* type = e->type() == QEvent::TabletPress ? "Down" : e->type() == QEvent::TabletRelease ? "Up" : "Move";
        const QPointF p = e->position();
        const QString line = QStringLiteral("%1 (%2,%3) (%4,%5) %6 (%7,%8) %9")
                                 .arg(QLatin1String(type))
                                 .arg(int(std::floor(p.x())))
                                 .arg(int(std::floor(p.y())))
                                 .arg(p.x() - std::floor(p.x()), 0, 'f', 2)
                                 .arg(p.y() - std::floor(p.y()), 0, 'f', 2)
                                 .arg(e->pressure(), 0, 'f', 3)
                                 .arg(e->xTilt(), 0, 'f', 1)
                                 .arg(e->yTilt(), 0, 'f', 1)
                                 .arg(e->rotation(), 0, 'f', 1);
        stream->Display(line.toStdString(), e->pressure() > 0 ? 3 : 5, false);
    }
    // The canvas has the pen's contact (any button): its pressure decides nothing meanwhile.
    if (e->type() == QEvent::TabletPress) {
        FPenPressed = true;
        FPenDownByPressure = false;
    } else if (e->type() == QEvent::TabletRelease) {
        FPenPressed = false;
    }
    const TShiftState pen = ssPen | ShiftOf({}, e->modifiers());
    // The barrel button: a press and release in place works as a right click; a drag with it
    // tilts the brush only while the settings say so.
    const bool barrel = e->button() == Qt::RightButton;
    if (barrel && e->type() == QEvent::TabletPress) {
        FBarrelArmed = true;
        FBarrelMoved = false;
        FBarrelStart = e->position();
    } else if (FBarrelArmed && e->type() == QEvent::TabletMove) {
        const QPointF d = e->position() - FBarrelStart;
        FBarrelMoved = FBarrelMoved || std::abs(d.x()) + std::abs(d.y()) > 2 * MiddleClickTravel;
    } else if (barrel && e->type() == QEvent::TabletRelease && FBarrelArmed) {
        FBarrelArmed = false;
        if (!FBarrelMoved && FHost.ShortcutFrames()) FHost.ShortcutFrames()->RightClick();
    }
    const bool barrelTilts = FHost.Session() && FHost.Session()->Settings().Checked(TSettingId::sCheckBox_BarrelButton_AdjustBrushTilt);
    if (barrel && !barrelTilts) return;
    // A smoothing helper moves the system pointer: the pen's path is the pointer's.
    const QPointF at = LNPCompatible ? QPointF(FCanvas->mapFromGlobal(QCursor::pos())) : e->position();
    // Each move keeps the pressure the pen had there: a frame that takes a bunch of moves at once
    // walks them each at its own, not at the frame's one reading. The frame's reading stays the
    // pressure of a pen that rests.
    const bool pressing = e->type() == QEvent::TabletMove && Cursor().Pressed && FPenDriving && BrushDrivingEnabled &&
                          FInputManager->Stylus.Enabled;
    Cursor().MovePressure = pressing ? PenMovePressure() : -1.0f;
    switch (e->type()) {
    case QEvent::TabletPress:
        CatchAllPointerDown(pen | ButtonBit(e->button()), at, TPointerType::ptPen);
        break;
    case QEvent::TabletMove:
        CatchAllPointerMove(pen | ShiftOf(e->buttons(), {}), at, TPointerType::ptPen);
        break;
    case QEvent::TabletRelease:
        CatchAllPointerUp(pen | ButtonBit(e->button()), at, TPointerType::ptPen);
        break;
    default: break;
    }
    Cursor().MovePressure = -1.0f;
}

void TPointerInputController::BindPenSettings()
{
    // The settings' tilt sliders and packet queuing, now and whenever they change.
    FPenSettingsBound = true;
    TSettingsModel& m = FHost.Session()->Settings();
    auto apply = [this, &m] {
        TStylusHandler& s = FInputManager->Stylus;
        s.TiltExaggerate = TiltExaggerationFromSlider(m.ValueF(TSettingId::sFrameSlider_Tilt_Amplifier));
        s.FilteredTiltLerp = TiltLerpFromSlider(m.ValueF(TSettingId::sFrameSlider_Tilt_Stabilizer));
        s.Queue.Enabled = m.Checked(TSettingId::sCheckBox_Stylus_Packet_Queuing);
    };
    apply();
    FHost.AddSettingsObserver(m.Subscribe([apply](TSettingId id, double) {
        if (id == TSettingId::sFrameSlider_Tilt_Amplifier || id == TSettingId::sFrameSlider_Tilt_Stabilizer ||
            id == TSettingId::sCheckBox_Stylus_Packet_Queuing)
            apply();
    }));
}

void TPointerInputController::PenInputStep()
{
    if (!FPenSettingsBound) BindPenSettings();
    TMouseState m;
    const QPointF c = FCanvas->mapFromGlobal(QCursor::pos());
    m.X = float(c.x());
    m.Y = float(c.y());
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    m.Left = b & Qt::LeftButton;
    m.Middle = b & Qt::MiddleButton;
    FInputManager->ProcessBrushControllerInput(m, FUserPanning);
    FHost.DevicesStep();
    FInputManager->PollIdleTimer();
    // The pressure FeedPressure left for this frame.
    if (FPressurePending) {
        FPressurePending = false;
        Cursor().Pressure = FPendingPressure;
    }
    FManipulating = false;
    PollKeyboardFrame(float(TPaintingSession::FrameSec));
}

void TPointerInputController::OnStylusPacket(const TTablet6DOF& tablet6DOF, int button, bool ignoreOrientation,
                                             bool eraserMode, bool mouseMode, std::uint64_t /*CursorID*/)
{
    FInputManager->Touch.RefreshLastPenInput();
    // The pen's side buttons press their shortcut frames; the eraser end presses its frame when
    // that has a task, and otherwise erases.
    const bool eraserTaken = FHost.ShortcutFrames() && FHost.ShortcutFrames()->PenButtons(button, eraserMode);
    if (FHost.Session() && !eraserTaken) FHost.Session()->Head().Eraser.SetStylusTipMode(eraserMode);
    if (tablet6DOF.Pressure + tablet6DOF.Hover > 0) FHost.ResetIdle();
    SetBrushTablet6DOF(tablet6DOF, button, ignoreOrientation, mouseMode, FInputManager->Stylus.UsingWindowsAPI());
}

void TPointerInputController::SetBrushTablet6DOF(const TTablet6DOF& t, int /*Button*/, bool ignoreOrientation,
                                                 bool mouseMode, bool usingWindowsAPI)
{
    TPaintingSession* const session = FHost.Session();
    if (!session) return;
    const float pressure = BrushPressureOf(t);
    if (FUserPanning || !BrushDrivingEnabled) return;
    if (mouseMode) {
        // The pen moves the pointer: its pressure is the brush's while it is down.
        if (Cursor().Pressed && FPenDriving) Cursor().Pressure = pressure;
        if (!ignoreOrientation) {
            TBrushPose pose = session->BrushPose();
            pose.Pitch = t.Pitch;
            pose.Roll = t.Roll;
            session->SetBrushPose(pose, true);
        }
        if (usingWindowsAPI && FInputManager->Stylus.IsUsingSubPixelAccuracy() && !LNPCompatible) {
            const QPointF client = FCanvas->mapFromGlobal(QPointF(t.Pos.x, t.Pos.y));
            Cursor().MovePressure = FPenDriving ? pressure : -1.0f;
            OnBrushDriverMove(ssPen, float(client.x()), float(client.y()));
            Cursor().MovePressure = -1.0f;
        }
        return;
    }
    // The tablet's area maps onto the table.
    const glm::vec2 table = Camera().PaperSize() + glm::vec2(TableMargin);
    TBrushPose pose = session->BrushPose();
    pose.Pos = {(t.Pos.x - 0.5f) * table.x, session->Head().GetHeightFromPressure(t.Pressure, t.Hover, PressureHover.EffectiveContribution()),
                (t.Pos.y - 0.5f) * table.y};
    pose.Pitch = t.Pitch;
    pose.Roll = t.Roll;
    pose.Turn = t.Turn;
    pose.Pressure = pressure;
    SetBrush6DOF(pose, ignoreOrientation, true);
}

float TPointerInputController::BrushPressureOf(const TTablet6DOF& t) const
{
    if (PressureHover.Mode != 1) return t.Pressure;
    return TBrushHead::NormalizedPressureFromPressureHover(t.Pressure, t.Hover, PressureHover.EffectiveContribution());
}

float TPointerInputController::PenMovePressure() const
{
    TTablet6DOF t;
    t.SetPressure(FInputManager->Stylus.NewestPressure());
    return BrushPressureOf(t);
}

void TPointerInputController::SetBrush6DOF(const TBrushPose& brushPost, bool ignoreOrientation, bool updatePhysics)
{
    TPaintingSession* const session = FHost.Session();
    if (!session || !BrushDrivingEnabled) return;
    TBrushPose pose = session->BrushPose();
    if (!ignoreOrientation) {
        pose.Pitch = brushPost.Pitch;
        pose.Roll = brushPost.Roll;
        pose.Turn = brushPost.Turn;
    }
    pose.Pos = brushPost.Pos;
    pose.Pressure = brushPost.Pressure;
    session->SetBrushPose(pose, updatePhysics);
    Cursor().Point = {brushPost.Pos.x, brushPost.Pos.z};
    Cursor().Pressure = brushPost.Pressure;
    FPointerTime.NoteSample();
    FHost.ResetIdle();
}

void TPointerInputController::OnBrushDriverMove(TShiftState /*Shift*/, float x, float y)
{
    UpdateSceneCursor(QPointF(x, y));
}

void TPointerInputController::UpdateSceneCursor(const QPointF& pos)
{
    Cursor().Update(pos);  // a miss keeps the last point on the paper
    FPointerTime.NoteSample();
}

void TPointerInputController::FreePaperSampler() { FPaperSampler.reset(); }

void TPointerInputController::FeedPressure(float pressure)
{
    FPendingPressure = std::clamp(pressure, 0.0f, 1.0f);
    FPressurePending = true;
}

void TPointerInputController::CancelStroke()
{
    TPaintingSession* const session = FHost.Session();
    Cursor().Pressed = Cursor().ReleasePending = false;
    Cursor().Pressure = 0;
    FPenDriving = false;
    if (!FHost.Stroking() || !session) return;
    FHost.SetStroking(false);
    FCanvas->makeCurrent();
    // The paint goes with its undo step; the brush lifts off at once.
    session->Support().CancelStroke();
    session->Head().RecoverFromBrushDown();
    TBrushPose pose = session->BrushPose();
    pose.Pos.y = session->Head().GetHeightFromPressure(0, 0, 0);
    pose.Pressure = 0;
    session->SetBrushPose(pose, false);
}

// ---------------------------------------------------------------- touch

void TPointerInputController::GLSceneViewerTouchDown(int x, int y, int /*W*/, int /*H*/, unsigned id, int count,
                                                     bool /*FromPen*/)
{
    FHost.ResetIdle();
    FHost.HUD().Touch(0, x, y);  // the touch-modifier button, the brush fades for touches
    FInputManager->AcknowledgeOtherInput();
    ++FTouchContacts;
    FIsMultiTouch = count >= 2 || FTouchContacts >= 2;
    if (FTouchContacts == 1) {
        FTouchStarted.start();
        FTouchMostContacts = 0;
        FTouchTravel = 0;
        FSwipeTravel = 0;
        FTouchLast.clear();
    }
    FTouchMostContacts = std::max({FTouchMostContacts, FTouchContacts, count});
    FTouchLast[id] = QPointF(x, y);
    FManipulator.DoTouch(x, y, int(id), TTouchMessage::tmDown);
    if (FIsMultiTouch) {
        // A second finger: the gesture takes over; the stroke of the first is taken back.
        if (FInputManager->Touch.AllowMutiTouchGesture()) CancelStroke();
        return;
    }
    if (!OneFingerTouch.Paint) {
        FCursorManager.SingleTouchPanning = true;
        return;
    }
    OneFingerTouch.TouchID = id;
    OneFingerTouch.TouchActive = true;
    CatchAllPointerDown(ssLeft | ssTouch, QPointF(x, y), TPointerType::ptTouch);
}

void TPointerInputController::GLSceneViewerTouchMove(int x, int y, int w, int h, unsigned id, int count,
                                                     bool /*FromPen*/)
{
    FHost.ResetIdle();
    FHost.HUD().Touch(1, x, y);  // the touch-modifier button, the brush fades for touches
    FIsMultiTouch = count >= 2;
    FManipulator.DoTouch(x, y, int(id), TTouchMessage::tmMove);
    FTouchMostContacts = std::max(FTouchMostContacts, count);
    if (auto last = FTouchLast.find(id); last != FTouchLast.end()) {
        const QPointF d = QPointF(x, y) - last->second;
        last->second = QPointF(x, y);
        FTouchTravel += std::abs(d.x()) + std::abs(d.y());
        // Three fingers sweeping sideways: each fifth of the canvas's width one swipe.
        if (count >= 3 && FCanvas->width() > 0) {
            FSwipeTravel += d.x() / FCanvas->width() / count;
            if (std::abs(FSwipeTravel) > 0.2 && FHost.ShortcutFrames()) {
                FHost.ShortcutFrames()->ThreeFingerSwipe(FSwipeTravel < 0);
                FSwipeTravel = 0;
            }
            return;
        }
    }
    if (OneFingerTouch.IsPaintingTouch() && id == OneFingerTouch.TouchID && !FIsMultiTouch)
        CatchAllPointerMove(ssLeft | ssTouch, QPointF(x, y), TPointerType::ptTouch, w, h, id);
}

void TPointerInputController::GLSceneViewerTouchUp(int x, int y, int /*W*/, int /*H*/, unsigned id, int /*Count*/,
                                                   bool /*FromPen*/)
{
    FHost.ResetIdle();
    FHost.HUD().Touch(2, x, y);  // the touch-modifier button, the brush fades for touches
    FManipulator.DoTouch(x, y, int(id), TTouchMessage::tmUp);
    if (OneFingerTouch.TouchActive && id == OneFingerTouch.TouchID) {
        OneFingerTouch.TouchActive = false;
        CatchAllPointerUp(ssLeft | ssTouch, QPointF(x, y), TPointerType::ptTouch);
    }
    FTouchLast.erase(id);
    if (FTouchContacts > 0 && --FTouchContacts == 0) {
        FCursorManager.SingleTouchPanning = false;
        FIsMultiTouch = false;
        // Two fingers that tapped (brief, in place), twice within half a second: a double tap.
        if (FTouchMostContacts == 2 && FTouchTravel < 20 && FTouchStarted.isValid() && FTouchStarted.elapsed() < 400) {
            if (FLastTwoFingerTap.isValid() && FLastTwoFingerTap.elapsed() < 500 && FHost.ShortcutFrames()) {
                FLastTwoFingerTap.invalidate();
                FHost.ShortcutFrames()->TwoFingerDoubleTap();
            } else {
                FLastTwoFingerTap.start();
            }
        }
    }
}

void TPointerInputController::GLSceneViewerManipulate(const TManipulationValues& v)
{
    // A painting finger alone paints; two fingers pan, pinch and turn.
    if (OneFingerTouch.IsPaintingTouch() && !FIsMultiTouch) return;
    if (FIsMultiTouch && !FInputManager->Touch.AllowMutiTouchGesture()) return;
    if (FHost.Stroking()) CancelStroke();
    FManipulating = true;
    FHost.View().PanViewByScreenDelta(QPointF(v.TranslationDeltaX, v.TranslationDeltaY));
    const QPointF centre(v.X, v.Y);
    if (v.ScaleDelta != 1) FHost.View().ZoomViewAbout(centre, v.ScaleDelta);
    if (MTRotationEnabled && v.RotationDelta != 0)
        FHost.View().RotateViewAbout(centre, -float(double(v.RotationDelta) * 180 / std::numbers::pi));
}

// ---------------------------------------------------------------- keys

void TPointerInputController::PollKeyboardFrame(float dt)
{
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const bool space = FHeldKeys->Held(Qt::Key_Space);
    const bool middle = QGuiApplication::mouseButtons() & Qt::MiddleButton;
    FCursorManager.UpdateKeyPressed(space, mods & Qt::ControlModifier, mods & Qt::AltModifier, mods & Qt::ShiftModifier,
                                    middle, false, false);
    if (!FHost.InputWindowActive() && !LNPCompatible) return;
    const bool left = FHeldKeys->Held(Qt::Key_Left), right = FHeldKeys->Held(Qt::Key_Right);
    const bool up = FHeldKeys->Held(Qt::Key_Up), down = FHeldKeys->Held(Qt::Key_Down);
    if (!(left || right || up || down)) {
        FArrowSpeed = 0.3f;
        return;
    }
    // Scene units per second over the zoom, turned with the view.
    const float v = FArrowSpeed / std::max(1e-6f, Camera().SceneScale()) * dt;
    glm::vec2 d{(right ? v : 0) - (left ? v : 0), (down ? v : 0) - (up ? v : 0)};
    const float a = Camera().AngleDeg() * float(std::numbers::pi / 180);
    d = {d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a)};
    Camera().SetCenter(Camera().Center() + d);
    FHost.View().LeaveZoomCycle();
    FArrowSpeed += (5 - FArrowSpeed) * dt;
}

} // namespace quillora
