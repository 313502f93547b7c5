#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/HUDController.h"
#include "mainwindow/SceneViewer.h"

#include "brush/BrushLoading.h"
#include "engine/brushlink/BrushSimLink.h"
#include "gl/GLScene.h"
#include "input/InputManager.h"
#include "mainwindow/BrushVisualsController.h"
#include "mainwindow/CanvasViewController.h"
#include "mainwindow/CursorManager.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/SceneCursor.h"

#include "brush/BrushHead.h"
#include "engine/artwork/ExtraImage.h"
#include "engine/artwork/Paper.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/display/PaintDisplay.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/gpu/MemBuffer.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/SCFormBase.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLName.h"
#include "gl/GLTexture.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/HUDPictures.h"
#include "panels/colors/HUDColorPicker.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "view/CacheManager.h"
#include "view/ScreenCache.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QToolButton>

#include <cmath>

namespace quillora {

namespace {

constexpr int HUDClockMs = 30;
constexpr int IconPictureSide = 128;  // drawn at 64 x 64 logical pixels, sharp at a scale of 2
constexpr float InspectorSlotPx = 120;  // a texture plane's slot in the inspector

std::vector<TTextureVisTexture> TexturesOf(TGLMaterialLibrary& lib, int leaveOut = 0)
{
    std::vector<TTextureVisTexture> out;
    for (int i = 0; i < lib.Count() - leaveOut; ++i) {
        TGLTexture& t = lib.At(i).Texture();
        out.push_back({lib.At(i).Name(), t.Width(), t.Height(), &t});
    }
    return out;
}

std::vector<TTextureVisTexture> TexturesOf(const TMemBuffer& buffer)
{
    std::vector<TTextureVisTexture> out;
    for (int i = 0; i < buffer.GetTextureCount(); ++i) {
        TGLTexture& t = buffer.GetTexture(i);
        out.push_back({buffer.GetMaterial(i).Name(), t.Width(), t.Height(), &t});
    }
    return out;
}

} // namespace

THUDController::THUDController(THUDHost& host) : FHost(host) {}

THUDController::~THUDController() = default;

// ---- the commands' heads-up part

bool THUDController::MMBMenuVisible() const { return FScene && FScene->MMBMenu.Visible(); }

void THUDController::HideMMBMenu()
{
    if (!FScene) return;
    FScene->MMBMenu.SetVisible(false);
    RepaintCanvas();
}

void THUDController::MMBMenuMoveSelection(int wheelDelta)
{
    if (FScene) FScene->MMBMenu.OnWheelRotate(wheelDelta, {0, 0}, false);
}

int THUDController::MMBMenuSelected() const { return FScene ? FScene->MMBMenu.Selected() : 4; }

bool THUDController::QuickPickerVisible() const { return FormHUDColorPicker() && FormHUDColorPicker()->isVisible(); }

void THUDController::HideQuickPicker()
{
    if (TFormHUDColorPicker* picker = FormHUDColorPicker()) picker->hide();
}

bool THUDController::GeometricAidOn() const { return FScene && FScene->GeometricAid.Enabled; }

void THUDController::SwitchGeometricAidOff()
{
    // As the aid's button released: the setting follows, and the aid with it.
    if (FHost.Session()) FHost.Session()->Settings().SetChecked(TSettingId::sSpdBtn_Show_Rotation_Hint, false);
    SetGeometricAidEnabled(false);
}

void THUDController::ShowBrushHint(const std::string& text)
{
    if (!FScene) return;
    FScene->BrushHint.ShowHUDHint(text);
    FHost.ResetIdle();
}

void THUDController::RepaintCanvas() { FHost.CanvasWidget()->RequestFrame(); }

// ---- the branch

void THUDController::Create()
{
    FScene = std::make_unique<THUDScene>();
    THUDScene& h = *FScene;
    BuildHUDFontAtlas(h.GLWinFont(), 24, true);
    BuildHUDFontAtlas(h.GLWinFont16(), 16, true);
    h.InitMenus(FHost.DPIScale());
    h.BrushHint.SetDPI(FHost.DPIScale());
    h.BrushHint.Quitting = [this] { return FHost.ShuttingDown(); };
    h.TouchModifier.SetDPIScale(FHost.DPIScale());
    CreateIcons(false);
    h.OnHUDIconsRender = [this](const TSceneRenderInfo& info) {
        FScene->IconManager.Render(info, FHost.CanvasWidget()->width());
    };
    h.TextureVis.DrawWithVisProgram = [this](TGLTexture& texture, glm::vec2 corner0, glm::vec2 corner1) {
        if (FHost.Session()) FHost.Session()->Display().DrawInspectedTexture(texture, corner0, corner1);
    };
    h.OnGeometricAidRender = [this](const TSceneRenderInfo&) {
        // The pointer and the keys as the last events left them: asking the window system each
        // frame waits for its answer, which on a busy machine costs milliseconds a frame.
        const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        const QPointF mouse = FLastMove;
        const double dpr = FHost.CanvasWidget()->devicePixelRatioF();
        TGeometricAid& aid = FScene->GeometricAid;
        aid.Draw(FScene->Lines(), {float(mouse.x()), float(mouse.y())}, FHost.UserPanning() || FHost.CursorManager().AnySpaceCompKey(),
                 mods & Qt::ShiftModifier, mods & Qt::ControlModifier, mods & Qt::AltModifier,
                 {int(std::lround(FHost.CanvasWidget()->width() * dpr)), int(std::lround(FHost.CanvasWidget()->height() * dpr))}, float(dpr));
        TGLSceneNode& target = FScene->Node("HUDTarget");
        target.SetVisible(aid.CenterSpriteVisible);
        target.Position = glm::vec3(aid.Center, 0.0f);
    };
    // The fader: the brush shows at its alpha; a resting pointer straightens the brush.
    h.ObjectFader.OnSetAlpha = [this](TGLObjectFader& f) { ApplyFaderAlpha(f.Alpha()); };
    h.ObjectFader.OnObjectIdle = [this] { BrushIdle(); };
    h.ObjectFader.SimulationRunning = [this] { return !FHost.Frames().SimulationPausedByUser(); };
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &FClock, [this] { UpdateSystemCursor(); });
    // Quick-stroke mode: the screen cache keeps its extra buffer while it is on.
    TQuickStrokeMode& q = h.QuickStrokeMode;
    q.OnExtraBufferEnabled = [this](bool on) {
        if (TScreenCache* c = FHost.ScreenCaching()) c->SetExtraBufferEnabled(on);
    };
    // Quick-stroke mode puts the settle countdown into its fast mode (two steps longer).
    q.OnSettleFastMode = [this](bool on) {
        if (TPaintingSession* s = FHost.Session()) s->Support().AutoSettler().SetInFastMode(on);
    };
    q.WindowInitialized = [this] { return FHost.Frames().Running(); };
    q.OnPreloadShaders = [this] { PreloadQSMShaders(); };
    // Off the economy steps: the flow flag lets the next steps run the water's passes.
    q.SetStepperFlowFlag = [this](bool flag) {
        if (TPaintingSession* s = FHost.Session()) s->Sim().Stepper().SetSpeedModulus(flag);
    };
    q.RenderScreenCacheNow = [this] {
        if (TScreenCache* c = FHost.ScreenCaching()) c->RenderNow(true);
    };
    q.DebugMsg = [](const std::string& m) {
        if (auto* c = Console()) c->DebugMsg(m);
    };
    TAADisplaySnapDown& s = h.AADisplaySnapDown;
    // With no picture of its own the underlay shows in full, and the console names the size of
    // the picture it holds.
    s.UnderlayLoaded = [this] { return FHost.Session() && FHost.Session()->Support().Underlay.Loaded; };
    s.SetUnderlayPictureAlpha1 = [this] { FHost.SetUnderlayPictureAlpha1(); };
    s.UnderlayTargetSize = [this] {
        if (!FHost.Session()) return std::pair<int, int>{0, 0};
        const TDim2D d = FHost.Session()->Support().Underlay.TargetDim;
        return std::pair<int, int>{d.Width, d.Height};
    };
    s.UpdateAllCache = [this] { FHost.UpdateAllCache(); };
    s.DebugMsg = q.DebugMsg;
    s.ConsoleMsg = [](const std::string& m, int) {
        if (auto* c = Console()) c->Display(m);
    };

    CreateDebugTexMenu();

    FHost.Frames().RenderHooks.push_back([this] { Render(); });
    FHost.Frames().FrameSteps.push_back([this] { FrameStep(); });
    FClock.setInterval(HUDClockMs);
    QObject::connect(&FClock, &QTimer::timeout, &FClock, [this] { ClockTick(); });
    FClockTime.start();
    FClock.start();
}

void THUDController::Release()
{
    if (!FScene) return;
    FScene->ObjectFader.SetEnabled(false);  // the brush shows in full while the window goes
    FClock.stop();
    FHost.CanvasWidget()->makeCurrent();  // the heads-up textures and programs go with the context current
    FScene.reset();
    FHost.CanvasWidget()->doneCurrent();
}

void THUDController::WakeClock()
{
    if (FClock.isActive() && FClock.interval() >= 1000) FClock.start(0);
}

void THUDController::CreateIcons(bool simpleMode)
{
    TIconManager& m = FScene->IconManager;
    m.SetDPIScale(FHost.DPIScale());
    m.Clear();
    m.SetSimpleMode(simpleMode);
    auto run = [this](const char* action) {
        return [this, action](THUDIcon&) {
            if (QAction* a = FHost.CommandAction(QString::fromLatin1(action))) a->trigger();
        };
    };
    auto clear = [this](THUDIcon&) {
        TDoublePresser& p = FScene->ClearDoublePresser;
        // A second press within 1.5 s would clear the underlay image; this window has none, so
        // it clears the artwork again.
        if (QAction* a = FHost.CommandAction(QStringLiteral("Action_Clear_Artwork"))) a->trigger();
        p.SetJustPressed(true);
    };
    TGLMaterialLibrary& ml = FScene->MLIcons();
    auto add = [&](const char* name, THUDIconAlignment a, const char* hint, THUDIcon::THUDIconEvent e) {
        m.AddIcon(name, ml, std::move(e), a).SetText(hint);
    };
    using A = THUDIconAlignment;
    if (simpleMode) {
        add("IconUndo", A::iaTopLeft, "Undo", run("Action_Undo"));
        add("IconClear", A::iaBottomLeft, "Clear", clear);
    } else {
        add("IconOpen", A::iaTopLeft, "Open", [this](THUDIcon&) {
            if (QAction* a = FHost.CommandAction(QStringLiteral("Action_Load_Artwork"))) a->trigger();
            FHost.SceneCursorRef().ResetDownStates();
        });
        add("IconSave", A::iaTopLeft, "Save", run("Action_Save_Artwork"));
        add("IconClear", A::iaBottomLeft, "Clear", clear);
        add("IconViewReset", A::iaBottomLeft, "Reset View", [this](THUDIcon&) { FHost.View().ResetViewCycle(); });
        add("IconDry", A::iaBottomLeft, "Settle", run("Action_SettlePaint"));
        add("IconRedo", A::iaAutoHandSide, "Redo", run("Action_Redo"));
        add("IconUndo", A::iaAutoHandSide, "Undo", run("Action_Undo"));
        add("IconEraser", A::iaAutoHandSide, "Switch Eraser", run("Action_Cycle_Eraser"));
        add("IconBrush", A::iaAutoHandSide, "Switch Brush", run("Action_Cycle_Brush"));
    }
    m.UpdateIconPositions();
}

bool THUDController::CursorCanStartStroke(QPointF pos) const
{
    if (!FScene) return true;
    const glm::vec2 p{float(pos.x()), float(pos.y())};
    if (FScene->IconManager.IsCursorOnShownIcon(p)) return false;
    if (const_cast<TCursorManager&>(FHost.CursorManager()).InInteractState()) return false;
    // With the eye-dropper on, a press loads the sampled colour onto the brush instead.
    if (FHost.Session() && FHost.Session()->Support().EyeDropper.Enabled()) return false;
    return !FScene->MMBMenu.Visible();
}

void THUDController::SetGeometricAidEnabled(bool on)
{
    if (!FScene) return;
    FScene->GeometricAid.Enabled = on;
    if (!on) FScene->Node("HUDTarget").SetVisible(false);
    FHost.CanvasWidget()->RequestFrame();
}

void THUDController::BindSettings()
{
    FSettingsBound = true;
    TSettingsModel& m = FHost.Session()->Settings();
    auto apply = [this, &m](TSettingId id) {
        THUDScene& h = *FScene;
        switch (id) {
        case TSettingId::sComboBox_ScreenIconDisplay: {
            const int choice = int(m.Value(id));
            h.IconManager.SetEnabled(choice != 2);
            h.IconManager.SetIconsOnLeft(choice == 0);
            // "None" leaves the logo where it was.
            if (choice != 2) FHost.UpdateBrandnamePosition(choice == 0, FHost.CanvasWidget()->width(), FHost.CanvasWidget()->height());
            UpdateBrandSprite();
            break;
        }
        case TSettingId::sCheckBox_QuickStrokeMode: h.QuickStrokeMode.SetEnabled(m.Checked(id)); break;
        case TSettingId::sCheckBox_QuickStrokeModeScissor: h.QuickStrokeMode.SetScissor(m.Checked(id)); break;
        case TSettingId::sCheckBox_QSM_ContinuousFlow: h.QuickStrokeMode.SetContinuousFlow(m.Checked(id)); break;
        case TSettingId::sCheckBox_Antialiased_Display: h.AADisplaySnapDown.SetEnabled(m.Checked(id)); break;
        case TSettingId::sCheckBox_Hint_Tool_Switch: h.BrushHint.DisabledToolSwitchHint = !m.Checked(id); break;
        case TSettingId::sCheckBox_Hint_Brush_Size_Change: h.BrushHint.DisabledSizeChangeHint = !m.Checked(id); break;
        case TSettingId::sCheckBox_Hint_Brush_Wetness_Change:
            h.BrushHint.DisabledWetnessChangeHint = !m.Checked(id);
            break;
        case TSettingId::sCheckBox_Brush_AutoHide: h.ObjectFader.SetEnabled(m.Checked(id) && FBrushFadesByLevel); break;
        case TSettingId::sCheckBox_Force_Hidden_Brush: h.ObjectFader.SetForceHidden(m.Checked(id)); break;
        case TSettingId::sSpdBtn_Show_Rotation_Hint: SetGeometricAidEnabled(m.Checked(id)); break;
        case TSettingId::sGeometricAidAngle: h.GeometricAid.SetAngle(m.ValueF(id)); break;
        case TSettingId::sComboBox_Debug_Texture_Show_Channel: {
            // "Off" (6) hides the inspector; below the developer level it stays out of view.
            // "Auto Switch" (5) leaves the channel to the clock.
            const int choice = int(m.Value(id));
            if (choice >= 0 && choice <= 4) SetDebugShowChannel(choice);
            if (choice >= 0 && choice < int(FDebugTexChannelItems.size()))
                FDebugTexChannelItems[std::size_t(choice)]->setChecked(true);
            SetTextureInspectorVisible(choice != 6 && FHost.UserLevel() > 2);
            break;
        }
        case TSettingId::sCheckBox_Flip_PingPong:
            // Ticked, the planes show the halves the passes write next, as they were at this
            // rebuild; unticked, the halves they read, followed at every frame.
            h.TextureVis.DisplayTarget = m.Checked(id) ? TPingPongDisplayMode::pdRawPong : TPingPongDisplayMode::pdAutoSwitchToPing;
            if (FTextureInspectorVisible) ShowDebugPlanes(false);
            break;
        default: return;
        }
        FHost.CanvasWidget()->RequestFrame();
    };
    for (TSettingId id :
         {TSettingId::sComboBox_ScreenIconDisplay, TSettingId::sCheckBox_QuickStrokeMode,
          TSettingId::sCheckBox_QuickStrokeModeScissor, TSettingId::sCheckBox_QSM_ContinuousFlow,
          TSettingId::sCheckBox_Antialiased_Display, TSettingId::sCheckBox_Hint_Tool_Switch,
          TSettingId::sCheckBox_Hint_Brush_Size_Change, TSettingId::sCheckBox_Hint_Brush_Wetness_Change,
          TSettingId::sCheckBox_Brush_AutoHide, TSettingId::sCheckBox_Force_Hidden_Brush,
          TSettingId::sSpdBtn_Show_Rotation_Hint, TSettingId::sGeometricAidAngle,
          TSettingId::sComboBox_Debug_Texture_Show_Channel, TSettingId::sCheckBox_Flip_PingPong})
        apply(id);
    FHost.AddSettingsObserver(m.Subscribe([apply](TSettingId id, double) { apply(id); }));
    // The channel is read where it is drawn, so its changes come to every-setting observers.
    FHost.AddSettingsObserver(m.Subscribe(
        [apply](TSettingId id, double) {
            if (id == TSettingId::sComboBox_Debug_Texture_Show_Channel) apply(id);
        },
        true));
}

void THUDController::FrameStep()
{
    if (!FScene || !FHost.Session()) return;
    if (!FSettingsBound) BindSettings();
    THUDScene& h = *FScene;
    TIconManager& m = h.IconManager;
    if (m.DPIScale() != FHost.DPIScale()) {  // the window moved to a screen of another scale
        m.SetDPIScale(FHost.DPIScale());
        h.BrushHint.SetDPI(FHost.DPIScale());
        h.TouchModifier.SetDPIScale(FHost.DPIScale());
        h.MMBMenu.SetDPI(FHost.DPIScale());
        h.DialMenu.SetDPI(FHost.DPIScale());
    }
    // Undo, redo and save follow their commands.
    auto follow = [this, &m](const char* icon, const char* action) {
        THUDIcon* i = m.FindIcon(icon);
        QAction* a = FHost.CommandAction(QString::fromLatin1(action));
        if (i && a) i->SetEnabled(a->isEnabled());
    };
    follow("IconUndo", "Action_Undo");
    if (!m.SimpleMode()) follow("IconRedo", "Action_Redo");
    follow("IconSave", "Action_Save_Artwork");
    if (THUDIcon* dry = m.FindIcon("IconDry"); dry && FHost.LiteMode()) dry->SetVisible(false);
    // The bar rests while a stroke runs and while the view is being changed.
    m.SetTempDisabled(FHost.Stroking() || FHost.ViewBeingChanged());
    UpdateBrandSprite();
    FCursor.Pos = FHost.PointerOutside() ? glm::vec2(-1.0e6f) : glm::vec2(float(FHost.SceneCursorRef().Pos.x()), float(FHost.SceneCursorRef().Pos.y()));
    m.ProcessInteraction(FCursor);
    if (m.GotInput()) {
        m.ResetInputRecord();
        FCursor.JustPressed = false;
    }
    m.UpdateLabelPosition(FCursor.Pos);
    const glm::vec2 win{FCursor.Pos.x, float(FHost.CanvasWidget()->height()) - FCursor.Pos.y};
    h.BrushHint.UpdatePosition(win, win, FHost.CanvasWidget()->height());
    h.ObjectFader.SetObjectIsIdle(FHost.InputManager().NoInputForAWhile());
    UpdateSystemCursor();
    if (!FHost.InputManager().NoInputForAWhile()) h.AADisplaySnapDown.WakeUp();
    h.QuickStrokeMode.ContinuousFlowStep(FHost.SceneCursorRef().MovingSpeed / std::max(1.0f, float(FHost.CanvasWidget()->width())), FHost.Stroking());
    h.QuickStrokeMode.RefreshStep();
}

void THUDController::ClockTick()
{
    if (!FScene) return;
    const double now = FClockTime.elapsed() / 1000.0;
    const double dt = now - FLastTime;
    const bool wasAnimating = FScene->ObjectFader.FadeState() != TGLObjectFadeState::fsNone;
    FScene->Advance(dt, now);
    bool animating = wasAnimating || FScene->ObjectFader.FadeState() != TGLObjectFadeState::fsNone;
    TIconManager& m = FScene->IconManager;
    for (int i = 0; i < m.Count(); ++i) animating = animating || m.Icon(i).Rattling();
    if (animating || FScene->Node("DCBrushHint").Visible()) FHost.CanvasWidget()->RequestFrame();
    // An idle window with nothing moving over it looks once a second (the snap-down's pace); the
    // next input brings the clock's pace back.
    const int pace = FHost.Frames().Idling() && !animating ? 1000 : HUDClockMs;
    if (FClock.interval() != pace) FClock.setInterval(pace);
    // The snap-down looks once a second.
    if (int(now) != int(FLastTime) && FHost.Session())
        FScene->AADisplaySnapDown.TimerTick(FHost.PauseForDialogInteraction(), FHost.InputManager().NoInputForAWhile(),
                                          FHost.GetPixelScaling());
    // "Auto Switch" alternates alpha and colour every three seconds.
    constexpr double AutoSwitchSeconds = 3.0;
    if (FTextureInspectorVisible && FHost.Session() &&
        int(FHost.Session()->Settings().Value(TSettingId::sComboBox_Debug_Texture_Show_Channel)) == 5 &&
        int(now / AutoSwitchSeconds) != int(FLastTime / AutoSwitchSeconds)) {
        SetDebugShowChannel(FScene->TextureVis.Channel == 4 ? 0 : 4);
        FHost.CanvasWidget()->RequestFrame();
    }
    FLastTime = now;
}

void THUDController::UpdateBrandSprite()
{
    if (!FScene) return;
    auto& logo = static_cast<TGLHUDSprite&>(FScene->Node("HUDBrandname"));
    const QSize size = FHost.BrandnameSize();
    logo.Width = float(size.width());
    logo.Height = float(size.height());
    logo.Position = glm::vec3(float(FHost.BrandnamePosition().x()), float(FHost.BrandnamePosition().y()), 0.0f);
    logo.SetVisible(FHost.BrandVisible() && !FScene->IconManager.TempDisabled());
}

void THUDController::Render()
{
    if (!FScene || !Visible) return;
    if (!FPicturesMade) {
        FPicturesMade = true;
        UploadHUDIconPictures(FScene->MLIcons(), IconPictureSide);
        FScene->Node("GLHUDLoadingIndicator").SetVisible(true);  // the window has been shown
    }
    const glm::ivec2 size{FHost.CanvasWidget()->width(), FHost.CanvasWidget()->height()};
    if (size != FViewSize) {
        FViewSize = size;
        FScene->IconManager.OnWindowResize(size.x, size.y);
        FScene->GeometricAid.Resize(size.x, size.y);
        FScene->MMBMenu.OnParentResize(size.x, size.y);
        FScene->DialMenu.OnParentResize(size.x, size.y);
    }
    PlaceDotCursor();
    const double dpr = FHost.CanvasWidget()->devicePixelRatioF();
    FScene->Render({int(std::lround(size.x * dpr)), int(std::lround(size.y * dpr))}, float(dpr));
    if (FTextureInspectorVisible) {
        // The ping and pong halves swap every step: the planes follow them.
        if (FScene->TextureVis.DisplayTarget == TPingPongDisplayMode::pdAutoSwitchToPing) ShowDebugPlanes(false);
        SetViewportSize(int(std::lround(size.x * dpr)), int(std::lround(size.y * dpr)));
        const glm::mat4 vp = THUDQuadRenderer::PixelProjection(float(size.x), float(size.y));
        FScene->TextureVis.Render(FScene->Renderer(), &FScene->GLWinFont16(),
                                {size.x / 2.0f - InspectorSlotPx, 3.5f * InspectorSlotPx}, InspectorSlotPx, vp,
                                {size.x / 2.0f - InspectorSlotPx, 8.0f});
    }
}

void THUDController::PlaceDotCursor()
{
    auto& dot = static_cast<TGLHUDSprite&>(FScene->Node("HUDDotCursor"));
    // Not before the pointer has first moved over the canvas: until then it has no place.
    const bool placed = FLastMove.x() >= 0 && FLastMove.y() >= 0;
    const bool shown = FDotCursorPixels > 0 && placed && !FHost.PointerOutside();
    dot.SetVisible(shown);
    if (!shown) return;
    dot.Width = dot.Height = FDotCursorPixels;
    const QPointF at = FHost.SceneCursorRef().Pos;
    dot.Position = glm::vec3(float(at.x()), float(at.y()), 0.0f);
}

void THUDController::SetTextureInspectorVisible(bool v)
{
    FTextureInspectorVisible = v;
    if (v) ShowDebugPlanes(false);
    FHost.CanvasWidget()->RequestFrame();
}

void THUDController::CreateDebugTexMenu()
{
    FPMDebugTex = new QMenu(&FHost.MenuParent());
    FPMDebugTex->setObjectName(QStringLiteral("PM_DebugTex"));
    auto* group = new QActionGroup(FPMDebugTex);
    // An item's tag is its place in the settings' channel list.
    const std::pair<const char*, const char*> channels[] = {{"MIRGB", "RGB"}, {"MIR", "R"}, {"MIG", "G"},
                                                            {"MIB", "B"},     {"MIA", "A"}, {"MIAutoSwitch", "Auto Switch"}};
    for (const auto& [name, text] : channels) {
        const int tag = int(FDebugTexChannelItems.size());
        QAction* item = FPMDebugTex->addAction(QString::fromStdString(Translate(text)));
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        group->addAction(item);
        FDebugTexChannelItems.push_back(item);
        QObject::connect(item, &QAction::triggered, item, [this, item, tag] {
            item->setChecked(true);
            if (FHost.Session()) FHost.Session()->Settings().SetValue(TSettingId::sComboBox_Debug_Texture_Show_Channel, tag);
        });
    }
    QMenu* cache = FPMDebugTex->addMenu(QString::fromStdString(Translate("Cache")));
    cache->setObjectName(QStringLiteral("Cache1"));
    QAction* visShader = cache->addAction(QString::fromStdString(Translate("Use Vis Shader")));
    visShader->setObjectName(QStringLiteral("CacheUseVisShader1"));
    visShader->setCheckable(true);
    QObject::connect(visShader, &QAction::toggled, visShader, [this](bool on) {
        if (!FScene) return;
        FScene->TextureVis.CacheUseVisShader = on;
        ShowDebugPlanes(false);
        FHost.CanvasWidget()->RequestFrame();
    });
    FDebugTexButton = new QToolButton(FHost.Chrome()->CaptionBar());
    FDebugTexButton->setObjectName(QStringLiteral("SpdBtn_DebugTex"));
    FDebugTexButton->setText(QString::fromStdString(Translate("Debug texture toggle")));
    FDebugTexButton->setToolTip(FDebugTexButton->text());
    FDebugTexButton->setMenu(FPMDebugTex);
    FDebugTexButton->setPopupMode(QToolButton::MenuButtonPopup);
    FDebugTexButton->setVisible(false);
    FHost.Chrome()->CaptionBar()->AddButton(FDebugTexButton);
    QObject::connect(FDebugTexButton, &QToolButton::clicked, FDebugTexButton,
            [this] { SetTextureInspectorVisible(!FTextureInspectorVisible); });
}

void THUDController::ApplyUserLevel(int level)
{
    if (FDebugTexButton) FDebugTexButton->setVisible(level > 2);
    // The inspector shows at the developer level while its channel list is not "Off" (6): a level
    // change shows or hides it as a channel change does.
    if (!FHost.Session()) return;
    const bool shown = int(FHost.Session()->Settings().Value(TSettingId::sComboBox_Debug_Texture_Show_Channel)) != 6 && level > 2;
    if (shown != FTextureInspectorVisible) SetTextureInspectorVisible(shown);
}

void THUDController::SetDebugShowChannel(int mode)
{
    if (FScene) FScene->TextureVis.Channel = mode;
    if (FHost.Session()) FHost.Session()->Display().DebugTexChannel = mode;
    if (FHost.CanvasWidget()) FHost.CanvasWidget()->RequestFrame();
}

void THUDController::UndoSlotsChanged(bool follow)
{
    if (!FScene) return;
    if (follow) ShowDebugPlanes(true);
    else FScene->TextureVis.ClearUndoPlanes();
    FHost.CanvasWidget()->RequestFrame();
}

void THUDController::ShowDebugPlanes(bool undoBufferOnly)
{
    if (!FScene || !FHost.Session()) return;
    TTextureVis& vis = FScene->TextureVis;
    TModPaintSim& sim = FHost.Session()->Sim();
    auto half = [&vis](TGLMatLibPingPong& s) -> TGLMaterialLibrary& {
        return vis.DisplayTarget == TPingPongDisplayMode::pdRawPong ? s.RawPong() : s.RawPing();
    };
    auto row = [](TGLMaterialLibrary& lib, std::vector<TTextureVisTexture> textures, float column, float r) {
        TTextureVisSource s;
        s.LibName = lib.Name();
        s.Textures = std::move(textures);
        s.Column = column;
        s.Row = r;
        return s;
    };
    auto after = [](TTextureVisSource s) {
        s.AfterPrevious = true;
        return s;
    };
    auto plain = [](TTextureVisSource s, bool visShader) {
        s.VisShader = visShader;
        return s;
    };
    auto across = [](TTextureVisSource s) {
        s.Horizontal = true;
        return s;
    };
    std::vector<TTextureVisSource> rows;
    // Column 0: the water; column 1: the paint; from 2 the layers; to the right the caches.
    rows.push_back(row(half(sim.WetMaskSet()), TexturesOf(half(sim.WetMaskSet())), 0, 0));
    rows.push_back(after(row(half(sim.LBMSet()), TexturesOf(half(sim.LBMSet()), 1), 0, 0)));
    rows.push_back(after(row(half(sim.FlowMaskSet()), TexturesOf(half(sim.FlowMaskSet())), 0, 0)));
    rows.push_back(row(sim.MLWetMask2(), TexturesOf(sim.MLWetMask2()), 0, -2));
    rows.push_back(row(sim.MLPaintMap2(), TexturesOf(sim.MLPaintMap2()), 1, -3));
    rows.push_back(after(row(half(sim.PaintMapSet()), TexturesOf(half(sim.PaintMapSet())), 1, 0)));
    rows.push_back(after(row(half(sim.DryPaintSet()), TexturesOf(half(sim.DryPaintSet())), 1, 0)));
    rows.push_back(after(row(sim.MLTempSDF(), TexturesOf(sim.MLTempSDF()), 1, 0)));
    TLayerManager& layers = FHost.Session()->Paper().LayerManager;
    // A blank layer's copies are made the first time they are used: here, in the canvas's context
    // (the inspector is switched on from the settings window, with no context current).
    FHost.CanvasWidget()->makeCurrent();
    for (int l = 0; l < layers.Count(); ++l) {
        TGLMaterialLibrary& lib = layers.Layer(l).MatLib();
        TTextureVisSource s = row(lib, TexturesOf(lib), 2.0f + float(l / 2), 0);
        s.AfterPrevious = l % 2 == 1;  // two layers a column, stacked
        s.Prefix = std::to_string(l) + ": ";
        rows.push_back(std::move(s));
    }
    // To the right: the screen cache's extra buffers end just above its layer buffers, then the
    // thumbnail caches and the simulation's inputs.
    const bool cacheShader = vis.CacheUseVisShader;
    if (FHost.ScreenCacheExtras()) {
        const int extras = FHost.ScreenCacheExtras()->Count();
        rows.push_back(plain(row(*FHost.ScreenCacheExtras(), TexturesOf(*FHost.ScreenCacheExtras()), -6, -float(extras)), false));
    }
    rows.push_back(plain(row(sim.MLThumbnails(), TexturesOf(sim.MLThumbnails()), -7, -1), cacheShader));
    if (FHost.ViewCaches()) {
        TScreenCache& screen = *FHost.ViewCaches()->ScreenCaching;
        rows.push_back(plain(row(screen.MatLib(), TexturesOf(screen.MatLib()), -6, 0), cacheShader));
        TThumbnailViewCache& thumbs = *FHost.ViewCaches()->Thumbnailing;
        TThumbnailViewCache& thumbs2 = *FHost.ViewCaches()->Thumbnailing2;
        rows.push_back(plain(row(thumbs.MatLib(), TexturesOf(thumbs.MatLib()), -7, 0), cacheShader));
        rows.push_back(plain(row(thumbs2.MatLibThumb(), TexturesOf(thumbs2.MatLibThumb()), -8, 0), cacheShader));
        rows.push_back(plain(row(thumbs2.MatLibSm(), TexturesOf(thumbs2.MatLibSm()), -9, 0), cacheShader));
    }
    rows.push_back(plain(row(sim.MLInput(), TexturesOf(sim.MLInput()), -10, 0), false));
    rows.push_back(across(row(sim.MLSFX(), TexturesOf(sim.MLSFX()), 1, -2)));
    // Above the water: the paper's pictures, the pickup and the stamp's height fields.
    TSimSupport& support = FHost.Session()->Support();
    TTextureVisSource paper;
    paper.LibName = "MLPaper";
    for (auto [name, image] : {std::pair{"PaperOverlay", &support.Overlay}, std::pair{"PaperUnderlay", &support.Underlay}})
        paper.Textures.push_back({name, image->Texture.Width(), image->Texture.Height(), &image->Texture});
    paper.Column = 0;
    paper.Row = -1;
    rows.push_back(across(plain(std::move(paper), false)));
    rows.push_back(across(row(sim.MLPickup(), TexturesOf(sim.MLPickup()), 3, -1)));
    TGLMaterialLibrary& stamps = support.Stamp2DTextures().MLStamp2D();
    rows.push_back(across(row(stamps, TexturesOf(stamps), 4, -1)));

    // The undo (from column 1) and redo (from column 10) slots, a row each from row 5; a slot's
    // layers offset by 0.3 and its two pictures' buffers before them.
    std::vector<TTextureVisSource> undoRows;
    if (!FHost.LiteMode()) {
        TUndoManager& undo = FHost.Session()->Undo();
        for (auto [stack, base] : {std::pair{&undo.RedoStack(), 10.0f}, std::pair{&undo.UndoStack(), 1.0f}})
            for (int slot = 0; slot < stack->Count(); ++slot)
                for (int l = -2; l <= layers.Count(); ++l)
                    if (const TMemBuffer* b = stack->GetMLUndoBufferSlot(slot, l)) {
                        TTextureVisSource s;
                        s.LibName = std::string(base > 1 ? "Redo " : "Undo ") + std::to_string(slot);
                        s.Textures = TexturesOf(*b);
                        s.Column = base + 0.3f * float(l);
                        s.Row = float(slot) + 5 + 0.3f * float(l);
                        s.Reverse = s.Horizontal = true;
                        undoRows.push_back(std::move(s));
                    }
    }
    vis.ReCreateDebugPlanes(rows, undoRows, undoBufferOnly);
}

bool THUDController::PointerDown(TShiftState shift, QPointF& pos)
{
    if (!FScene) return false;
    TGeometricAid& aid = FScene->GeometricAid;
    if (aid.Enabled && (shift & ssLeft)) {
        if (shift & ssShift) {
            const glm::vec2 p = aid.Project({float(pos.x()), float(pos.y())});
            pos = QPointF(std::round(p.x), std::round(p.y));
        }
        aid.PointerDown({float(pos.x()), float(pos.y())});
    }
    const glm::vec2 p{float(pos.x()), float(pos.y())};
    if (!(shift & ssLeft) || !FScene->IconManager.IsCursorOnShownIcon(p)) return false;
    // The press runs the icon's command once; the down state is cleared right after it.
    FCursor = {p, true, false};
    FScene->IconManager.ProcessInteraction(FCursor);
    FScene->IconManager.ResetInputRecord();
    FCursor.JustPressed = false;
    FHost.CanvasWidget()->RequestFrame();
    return true;
}

void THUDController::PointerMove(TShiftState shift, QPointF& pos)
{
    if (!FScene) return;
    // A brush faded out by resting comes back for a moving pen or a held right button (the
    // mouse's own movement wakes it through the idle test).
    const bool moved = pos != FLastMove;
    FLastMove = pos;
    TGLObjectFader& fader = FScene->ObjectFader;
    if (fader.IsHiddenNotForced() && !FHost.CursorManager().InInteractState() &&
        !(FHost.CursorManager().EyeDropperOn && FHost.CursorManager().EyeDropperOn()) &&
        (((shift & ssPen) && moved) || FHost.RightButtonDown()))
        fader.SetObjectIsIdle(false);
    TGeometricAid& aid = FScene->GeometricAid;
    FScene->MMBMenu.OnMouseMove(int(pos.x()), int(pos.y()));
    if (!aid.Enabled) return;
    aid.PointerMove({float(pos.x()), float(pos.y())}, shift & ssCtrl, shift & ssShift);
    if (shift & ssShift) pos = QPointF(std::round(aid.Projection.x), std::round(aid.Projection.y));
    FHost.CanvasWidget()->RequestFrame();
}

void THUDController::PointerUp(TShiftState shift)
{
    if (!FScene) return;
    FScene->GeometricAid.PointerUp();
    // A right click that tilted nothing fades the brush out or back in.
    if (!(shift & ssRight) || !FHost.RightButtonDown() || FHost.RightDragRotatedBrush() || (shift & ssCtrl)) return;
    if (FHost.InputManager().Stylus.TabletInProximity() || !FHost.ScreenSpaceControl()) return;
    TGLObjectFader& fader = FScene->ObjectFader;
    if (fader.IsHidden()) {
        fader.ShowImmediately();
    } else {
        FHost.Frames().GoIdle();
        FHost.InputManager().SetNoInputForAWhile();
        fader.FadeOutNow();
    }
}

void THUDController::ApplyFaderAlpha(float alpha)
{
    FHost.SetBrushOpacity(alpha);
    UpdateSystemCursor();
    FHost.CanvasWidget()->RequestFrame();
}

void THUDController::BrushIdle()
{
    // A recording or its playback owns the brush: straightening here would not be replayed. The
    // frame a playback ends in is still the recording's: its step lays the stroke's last dab.
    if (!FHost.Session() || FHost.Stroking() || FHost.PlaybackOwnsBrush()) return;
    TBrushHead& head = FHost.Session()->Head();
    head.Straighten(!head.IsInSprayerMode());
    FHost.Session()->Paper().OnBrushIdle();
}

void THUDController::SetBrushDetailsLook(bool faderEnabled, bool viewerArrow)
{
    FBrushFadesByLevel = faderEnabled;
    FViewerArrow = viewerArrow;
    if (FScene && FHost.Session())
        FScene->ObjectFader.SetEnabled(faderEnabled && FHost.Session()->Settings().Checked(TSettingId::sCheckBox_Brush_AutoHide));
    UpdateSystemCursor();
}

void THUDController::UpdateSystemCursor()
{
    // The brush is the pointer while it shows and follows; faded out, hidden, left behind by a
    // pointer off the paper, unfocused, or at the lowest brush-details levels, the arrow is.
    const bool brushShown = !FViewerArrow && FHost.Session() && FHost.BrushVisuals().BrushVisible() && FScene &&
                            !FScene->ObjectFader.IsHidden() && FHost.SceneCursorRef().Hit &&
                            FHost.Session()->Settings().Checked(TSettingId::sCheckBox_TuftMesh_Visible);
    const bool show = !brushShown || QGuiApplication::applicationState() != Qt::ApplicationActive;
    if (FHost.CursorManager().ShowCursor() != show) FHost.CursorManager().SetShowCursor(show);
}

void THUDController::ToggleMMBMenuOnUp(bool middleClick, QPointF pos)
{
    if (!FScene || !FScene->MMBMenu.Enabled()) return;
    THUDMenu& menu = FScene->MMBMenu;
    if (middleClick) {
        menu.ToggleVisible();
        if (menu.Visible()) FScene->DialMenu.SetVisible(false);  // one list menu at a time
    } else if (menu.Visible() && menu.PosInsideMenuRect(int(pos.x()), int(pos.y()))) {
        menu.SetVisible(false);
    }
    FHost.CanvasWidget()->RequestFrame();
}

void THUDController::Touch(int phase, int x, int y)
{
    if (!FScene) return;
    TTouchModifier& t = FScene->TouchModifier;
    if (phase == 0) {
        FScene->ObjectFader.SetTouchInput(true);
        if (t.Enabled()) t.OnTouchDown(x, y);
    } else if (phase == 1) {
        if (t.Enabled()) t.OnTouchMove(x, y);
    } else {
        FScene->ObjectFader.SetTouchInput(true);
        t.OnTouchUp(x, y);
    }
}

void THUDController::PreloadQSMShaders()
{
    if (FQSMShaderPreloaded || !FHost.Session()) return;
    FQSMShaderPreloaded = true;
    // The quick-stroke display draws the screen cache with its extra buffer and the heads-up
    // layer over it: both are drawn once into a scratch target, so their programs are built
    // before the first quick stroke. The painting, its undo steps and its saved state stay
    // untouched (nothing is painted).
    FHost.CanvasWidget()->makeCurrent();
    TGLTexture scratch(64, 64);
    const TFramebufferRestore keep;
    try {
        if (TScreenCache* c = FHost.ScreenCaching()) c->RenderToTexture(64, 64, &scratch, false, false, false);
        const TTextureFramebuffer target(scratch);
        BindFramebuffer(target.Id());
        if (FScene) FScene->Render({64, 64}, 1.0f);
    } catch (const std::exception& e) {
        if (auto* con = Console()) con->DebugMsg(std::string("PreloadQSMShaders: ") + e.what());
    }
}

// ---- the loading indicator
// Beside the brush it shows what the brush carries: its colour bar the paint loaded along the
// bristles (root at the left, tip at the right, struck through while the eraser is on), its water
// drop filled to the brush's wetness. The painting's own programs draw both over the heads-up
// layer's pictures of them.

void THUDController::BindLoadingIndicator()
{
    if (!FScene || !FHost.Session()) return;
    // placed: the water's program places plain objects (the corners are in clip space already).
    auto draw = [this](const char* program, glm::vec2 topLeft, glm::vec2 bottomRight, bool placed) {
        if (!FLoadingQuad) FLoadingQuad = std::make_unique<TGLPaperQuad>();
        FLoadingQuad->SetRect(topLeft, bottomRight);  // texture row 0, the picture's top, at the top
        TGLSLShader& sh = FHost.Session()->Sim().Shader(program);
        if (!sh.Apply()) return;
        if (placed) {
            sh.SetUniform("uViewProjection", glm::mat4(1.0f));
            sh.SetUniform("uModel", glm::mat4(1.0f));
        }
        FLoadingQuad->Render();
        sh.UnApply();
    };
    FScene->OnLoadingColourRender = [this, draw](TGLTexture& picture, glm::vec2 c0, glm::vec2 c1) {
        if (!FHost.Session()) return;
        TBrushHead& head = FHost.Session()->Head();
        TLoadingTexture& loading = FHost.Session()->Link().LoadingTexture();
        loading.Update(*head.BrushLoading);
        TPaintDisplay::TBrushDisplay& b = FHost.Session()->Display().BrushDisplay;
        b.LoadingIcon = &picture;
        b.LoadingTexture = &loading.Texture();
        b.LoadingSpriteAspect = c1.y != c0.y ? std::abs((c1.x - c0.x) / (c1.y - c0.y)) : 1.0f;
        b.Erasing = head.Eraser.IsOn();
        draw("ShTuftLoadingColor", c0, c1, false);
    };
    FScene->OnLoadingWaterRender = [this, draw](TGLTexture& picture, glm::vec2 c0, glm::vec2 c1) {
        if (!FHost.Session()) return;
        TPaintDisplay::TBrushDisplay& b = FHost.Session()->Display().BrushDisplay;
        b.WaterDropIcon = &picture;
        b.DisplayWetness = FHost.Session()->Head().BrushLoading->MasterWetness().GetDisplayWetness();
        b.WaterSpriteAlpha = 1.0f;
        draw("ShTuftLoadingWater", c0, c1, true);
    };
}

void THUDController::FreeLoadingIndicator()
{
    if (FScene) FScene->OnLoadingColourRender = FScene->OnLoadingWaterRender = nullptr;
    FLoadingQuad.reset();  // with the canvas's context current
}

} // namespace quillora
