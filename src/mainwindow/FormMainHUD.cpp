// The heads-up widgets in the window: the icon bar and its commands, the brush hint and fader,
// the list menus, the geometric aid, quick-stroke mode and the display snap-down; their share of
// the pointer dispatch, the frame step and the drawing.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "gl/GLName.h"
#include "gl/GLTexture.h"
#include "mainwindow/HUDPictures.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "view/ScreenCache.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>

#include <cmath>

namespace quillora {

namespace {

constexpr int HUDClockMs = 30;
constexpr int IconPictureSide = 128;  // drawn at 64 x 64 logical pixels, sharp at a scale of 2

} // namespace

void TFormMain::CreateHUD()
{
    FHUD = std::make_unique<THUDScene>();
    THUDScene& h = *FHUD;
    BuildHUDFontAtlas(h.GLWinFont(), 24, true);
    BuildHUDFontAtlas(h.GLWinFont16(), 16, true);
    h.InitMenus(FDPIScale);
    h.BrushHint.SetDPI(FDPIScale);
    h.BrushHint.Quitting = [this] { return ShuttingDown(); };
    h.TouchModifier.SetDPIScale(FDPIScale);
    CreateIcons(false);
    h.OnHUDIconsRender = [this](const TSceneRenderInfo& info) { DGLHUDIconsRender(info); };
    h.OnGeometricAidRender = [this](const TSceneRenderInfo&) {
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        const QPointF mouse = FCanvas->mapFromGlobal(QCursor::pos());
        const double dpr = FCanvas->devicePixelRatioF();
        TGeometricAid& aid = FHUD->GeometricAid;
        aid.Draw(FHUD->Lines(), {float(mouse.x()), float(mouse.y())}, FUserPanning || FCursorManager.AnySpaceCompKey(),
                 mods & Qt::ShiftModifier, mods & Qt::ControlModifier, mods & Qt::AltModifier,
                 {int(std::lround(FCanvas->width() * dpr)), int(std::lround(FCanvas->height() * dpr))}, float(dpr));
        TGLSceneNode& target = FHUD->Node("HUDTarget");
        target.SetVisible(aid.CenterSpriteVisible);
        target.Position = glm::vec3(aid.Center, 0.0f);
    };
    // The fader: the brush shows at its alpha.
    h.ObjectFader.OnSetAlpha = [this](TGLObjectFader& f) {
        SetBrushOpacity(f.Alpha());
        FCanvas->update();
    };
    h.ObjectFader.SimulationRunning = [this] { return !FPausedByUser; };
    // Quick-stroke mode: the screen cache keeps its extra buffer while it is on.
    TQuickStrokeMode& q = h.QuickStrokeMode;
    q.OnExtraBufferEnabled = [this](bool on) {
        if (TScreenCache* c = ScreenCaching()) c->SetExtraBufferEnabled(on);
    };
    q.WindowInitialized = [this] { return FInitialized; };
    q.OnPreloadShaders = [this] { PreloadQSMShaders(); };
    q.RenderScreenCacheNow = [this] {
        if (TScreenCache* c = ScreenCaching()) c->RenderNow(true);
    };
    q.DebugMsg = [](const std::string& m) {
        if (auto* c = Console()) c->DebugMsg(m);
    };
    TAADisplaySnapDown& s = h.AADisplaySnapDown;
    s.UpdateAllCache = [this] { UpdateAllCache(); };
    s.DebugMsg = q.DebugMsg;
    s.ConsoleMsg = [](const std::string& m, int) {
        if (auto* c = Console()) c->Display(m);
    };

    RenderHooks.push_back([this] { RenderHUD(); });
    FrameSteps.push_back([this] { HUDFrameStep(); });
    FHUDClock.setInterval(HUDClockMs);
    connect(&FHUDClock, &QTimer::timeout, this, [this] { HUDClockTick(); });
    FHUDClockTime.start();
    FHUDClock.start();
    OnFormDestroy.push_back([this] {
        FHUDClock.stop();
        FCanvas->makeCurrent();  // the heads-up textures and programs go with the context current
        FHUD.reset();
        FCanvas->doneCurrent();
    });
}

void TFormMain::CreateIcons(bool simpleMode)
{
    TIconManager& m = FHUD->IconManager;
    m.SetDPIScale(FDPIScale);
    m.Clear();
    m.SetSimpleMode(simpleMode);
    auto run = [this](const char* action) {
        return [this, action](THUDIcon&) {
            if (QAction* a = FCommands ? FCommands->Action(QString::fromLatin1(action)) : nullptr) a->trigger();
        };
    };
    auto clear = [this](THUDIcon&) {
        TDoublePresser& p = FHUD->ClearDoublePresser;
        // A second press within 1.5 s would clear the underlay image; this window has none, so
        // it clears the artwork again.
        if (QAction* a = FCommands ? FCommands->Action(QStringLiteral("Action_Clear_Artwork")) : nullptr) a->trigger();
        p.SetJustPressed(true);
    };
    TGLMaterialLibrary& ml = FHUD->MLIcons();
    auto add = [&](const char* name, THUDIconAlignment a, const char* hint, THUDIcon::THUDIconEvent e) {
        m.AddIcon(name, ml, std::move(e), a).SetText(hint);
    };
    using A = THUDIconAlignment;
    if (simpleMode) {
        add("IconUndo", A::iaTopLeft, "Undo", run("Action_Undo"));
        add("IconClear", A::iaBottomLeft, "Clear", clear);
    } else {
        add("IconOpen", A::iaTopLeft, "Open", [this](THUDIcon&) {
            if (QAction* a = FCommands->Action(QStringLiteral("Action_Load_Artwork"))) a->trigger();
            FSceneCursor.ResetDownStates();
        });
        add("IconSave", A::iaTopLeft, "Save", run("Action_Save_Artwork"));
        add("IconClear", A::iaBottomLeft, "Clear", clear);
        add("IconViewReset", A::iaBottomLeft, "Reset View", [this](THUDIcon&) { ResetViewCycle(); });
        add("IconDry", A::iaBottomLeft, "Settle", run("Action_SettlePaint"));
        add("IconRedo", A::iaAutoHandSide, "Redo", run("Action_Redo"));
        add("IconUndo", A::iaAutoHandSide, "Undo", run("Action_Undo"));
        add("IconEraser", A::iaAutoHandSide, "Switch Eraser", run("Action_Cycle_Eraser"));
        add("IconBrush", A::iaAutoHandSide, "Switch Brush", run("Action_Cycle_Brush"));
    }
    m.UpdateIconPositions();
}

bool TFormMain::CursorCanStartStroke(QPointF pos) const
{
    if (!FHUD) return true;
    const glm::vec2 p{float(pos.x()), float(pos.y())};
    if (FHUD->IconManager.IsCursorOnShownIcon(p)) return false;
    if (const_cast<TCursorManager&>(FCursorManager).InInteractState()) return false;
    return !FHUD->MMBMenu.Visible();
}

void TFormMain::SetGeometricAidEnabled(bool on)
{
    if (!FHUD) return;
    FHUD->GeometricAid.Enabled = on;
    if (!on) FHUD->Node("HUDTarget").SetVisible(false);
    FCanvas->update();
}

void TFormMain::BindHUDSettings()
{
    FHUDSettingsBound = true;
    TSettingsModel& m = FSession->Settings();
    auto apply = [this, &m](TSettingId id) {
        THUDScene& h = *FHUD;
        switch (id) {
        case TSettingId::sComboBox_ScreenIconDisplay: {
            const int choice = int(m.Value(id));
            h.IconManager.SetEnabled(choice != 2);
            h.IconManager.SetIconsOnLeft(choice == 0);
            UpdateBrandnamePosition(choice == 0, FCanvas->width(), FCanvas->height());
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
        case TSettingId::sCheckBox_Brush_AutoHide: h.ObjectFader.SetEnabled(m.Checked(id)); break;
        case TSettingId::sSpdBtn_Show_Rotation_Hint: SetGeometricAidEnabled(m.Checked(id)); break;
        case TSettingId::sGeometricAidAngle: h.GeometricAid.SetAngle(m.ValueF(id)); break;
        default: return;
        }
        FCanvas->update();
    };
    for (TSettingId id :
         {TSettingId::sComboBox_ScreenIconDisplay, TSettingId::sCheckBox_QuickStrokeMode,
          TSettingId::sCheckBox_QuickStrokeModeScissor, TSettingId::sCheckBox_QSM_ContinuousFlow,
          TSettingId::sCheckBox_Antialiased_Display, TSettingId::sCheckBox_Hint_Tool_Switch,
          TSettingId::sCheckBox_Hint_Brush_Size_Change, TSettingId::sCheckBox_Hint_Brush_Wetness_Change,
          TSettingId::sCheckBox_Brush_AutoHide, TSettingId::sSpdBtn_Show_Rotation_Hint, TSettingId::sGeometricAidAngle})
        apply(id);
    m.Subscribe([apply](TSettingId id, double) { apply(id); });
    // The middle-button menu for the wheel and the escape cascade.
    TCommandHooks& hooks = FCommands->Hooks;
    if (!hooks.MMBMenuVisible) hooks.MMBMenuVisible = [this] { return FHUD && FHUD->MMBMenu.Visible(); };
    if (!hooks.HideMMBMenu)
        hooks.HideMMBMenu = [this] {
            if (FHUD) FHUD->MMBMenu.SetVisible(false);
        };
    if (!hooks.MMBMenuMoveSelection)
        hooks.MMBMenuMoveSelection = [this](int delta) {
            if (FHUD) FHUD->MMBMenu.OnWheelRotate(delta, {0, 0}, false);
        };
}

void TFormMain::HUDFrameStep()
{
    if (!FHUD || !FSession) return;
    if (!FHUDSettingsBound) BindHUDSettings();
    THUDScene& h = *FHUD;
    TIconManager& m = h.IconManager;
    if (m.DPIScale() != FDPIScale) {  // the window moved to a screen of another scale
        m.SetDPIScale(FDPIScale);
        h.BrushHint.SetDPI(FDPIScale);
        h.TouchModifier.SetDPIScale(FDPIScale);
        h.MMBMenu.SetDPI(FDPIScale);
        h.DialMenu.SetDPI(FDPIScale);
    }
    // Undo, redo and save follow their commands.
    auto follow = [this, &m](const char* icon, const char* action) {
        THUDIcon* i = m.FindIcon(icon);
        QAction* a = FCommands->Action(QString::fromLatin1(action));
        if (i && a) i->SetEnabled(a->isEnabled());
    };
    follow("IconUndo", "Action_Undo");
    if (!m.SimpleMode()) follow("IconRedo", "Action_Redo");
    follow("IconSave", "Action_Save_Artwork");
    if (THUDIcon* dry = m.FindIcon("IconDry"); dry && FLiteMode) dry->SetVisible(false);
    // The bar rests while a stroke runs and while the view is being changed.
    m.SetTempDisabled(FStroking || FUserPanning || FZoomDrag || FRotateDrag || FManipulating);
    FHUDCursor.Pos = {float(FSceneCursor.Pos.x()), float(FSceneCursor.Pos.y())};
    m.ProcessInteraction(FHUDCursor);
    if (m.GotInput()) {
        m.ResetInputRecord();
        FHUDCursor.JustPressed = false;
    }
    m.UpdateLabelPosition(FHUDCursor.Pos);
    const glm::vec2 win{FHUDCursor.Pos.x, float(FCanvas->height()) - FHUDCursor.Pos.y};
    h.BrushHint.UpdatePosition(win, win, FCanvas->height());
    h.ObjectFader.SetObjectIsIdle(FInputManager->NoInputForAWhile());
    if (!FInputManager->NoInputForAWhile()) h.AADisplaySnapDown.WakeUp();
    h.QuickStrokeMode.ContinuousFlowStep(FSceneCursor.MovingSpeed / std::max(1.0f, float(FCanvas->width())), FStroking);
    h.QuickStrokeMode.RefreshStep();
}

void TFormMain::HUDClockTick()
{
    if (!FHUD) return;
    const double now = FHUDClockTime.elapsed() / 1000.0;
    const double dt = now - FHUDLastTime;
    const bool wasAnimating = FHUD->ObjectFader.FadeState() != TGLObjectFadeState::fsNone;
    FHUD->Advance(dt, now);
    bool animating = wasAnimating || FHUD->ObjectFader.FadeState() != TGLObjectFadeState::fsNone;
    TIconManager& m = FHUD->IconManager;
    for (int i = 0; i < m.Count(); ++i) animating = animating || m.Icon(i).Rattling();
    if (animating || FHUD->Node("DCBrushHint").Visible()) FCanvas->update();
    // The snap-down looks once a second.
    if (int(now) != int(FHUDLastTime) && FSession)
        FHUD->AADisplaySnapDown.TimerTick(PauseForDialogInteraction(), FInputManager->NoInputForAWhile(),
                                          GetPixelScaling());
    FHUDLastTime = now;
}

void TFormMain::DGLHUDIconsRender(const TSceneRenderInfo& info) { FHUD->IconManager.Render(info, FCanvas->width()); }

void TFormMain::RenderHUD()
{
    if (!FHUD || !HUDVisible) return;
    if (!FHUDPicturesMade) {
        FHUDPicturesMade = true;
        UploadHUDIconPictures(FHUD->MLIcons(), IconPictureSide);
        FHUD->Node("GLHUDLoadingIndicator").SetVisible(true);  // the window has been shown
    }
    const glm::ivec2 size{FCanvas->width(), FCanvas->height()};
    if (size != FHUDViewSize) {
        FHUDViewSize = size;
        FHUD->IconManager.OnWindowResize(size.x, size.y);
        FHUD->GeometricAid.Resize(size.x, size.y);
        FHUD->MMBMenu.OnParentResize(size.x, size.y);
        FHUD->DialMenu.OnParentResize(size.x, size.y);
    }
    const double dpr = FCanvas->devicePixelRatioF();
    FHUD->Render({int(std::lround(size.x * dpr)), int(std::lround(size.y * dpr))}, float(dpr));
}

bool TFormMain::HUDPointerDown(TShiftState shift, QPointF& pos)
{
    if (!FHUD) return false;
    TGeometricAid& aid = FHUD->GeometricAid;
    if (aid.Enabled && (shift & ssLeft)) {
        if (shift & ssShift) {
            const glm::vec2 p = aid.Project({float(pos.x()), float(pos.y())});
            pos = QPointF(std::round(p.x), std::round(p.y));
        }
        aid.PointerDown({float(pos.x()), float(pos.y())});
    }
    const glm::vec2 p{float(pos.x()), float(pos.y())};
    if (!(shift & ssLeft) || !FHUD->IconManager.IsCursorOnShownIcon(p)) return false;
    // The press runs the icon's command once; the down state is cleared right after it.
    FHUDCursor = {p, true, false};
    FHUD->IconManager.ProcessInteraction(FHUDCursor);
    FHUD->IconManager.ResetInputRecord();
    FHUDCursor.JustPressed = false;
    FCanvas->update();
    return true;
}

void TFormMain::HUDPointerMove(TShiftState shift, QPointF& pos)
{
    if (!FHUD) return;
    TGeometricAid& aid = FHUD->GeometricAid;
    FHUD->MMBMenu.OnMouseMove(int(pos.x()), int(pos.y()));
    if (!aid.Enabled) return;
    aid.PointerMove({float(pos.x()), float(pos.y())}, shift & ssCtrl, shift & ssShift);
    if (shift & ssShift) pos = QPointF(std::round(aid.Projection.x), std::round(aid.Projection.y));
    FCanvas->update();
}

void TFormMain::HUDPointerUp()
{
    if (FHUD) FHUD->GeometricAid.PointerUp();
}

void TFormMain::ToggleMMBMenuOnUp(bool middleClick, QPointF pos)
{
    if (!FHUD || !FHUD->MMBMenu.Enabled()) return;
    THUDMenu& menu = FHUD->MMBMenu;
    if (middleClick) {
        menu.ToggleVisible();
        if (menu.Visible()) FHUD->DialMenu.SetVisible(false);  // one list menu at a time
    } else if (menu.Visible() && menu.PosInsideMenuRect(int(pos.x()), int(pos.y()))) {
        menu.SetVisible(false);
    }
    FCanvas->update();
}

void TFormMain::HUDTouch(int phase, int x, int y)
{
    if (!FHUD) return;
    TTouchModifier& t = FHUD->TouchModifier;
    if (phase == 0) {
        FHUD->ObjectFader.SetTouchInput(true);
        if (t.Enabled()) t.OnTouchDown(x, y);
    } else if (phase == 1) {
        if (t.Enabled()) t.OnTouchMove(x, y);
    } else {
        FHUD->ObjectFader.SetTouchInput(true);
        t.OnTouchUp(x, y);
    }
}

void TFormMain::PreloadQSMShaders()
{
    if (FQSMShaderPreloaded || !FSession) return;
    FQSMShaderPreloaded = true;
    // The quick-stroke display draws the screen cache with its extra buffer and the heads-up
    // layer over it: both are drawn once into a scratch target, so their programs are built
    // before the first quick stroke. The painting, its undo steps and its saved state stay
    // untouched (nothing is painted).
    FCanvas->makeCurrent();
    TGLTexture scratch(64, 64);
    TGLFramebufferName fbo = GenFramebuffer();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    try {
        if (TScreenCache* c = ScreenCaching()) c->RenderToTexture(64, 64, &scratch, false, false, false);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.Id());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch.Handle(), 0);
        if (FHUD) FHUD->Render({64, 64}, 1.0f);
    } catch (const std::exception& e) {
        if (auto* con = Console()) con->DebugMsg(std::string("PreloadQSMShaders: ") + e.what());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

} // namespace quillora
