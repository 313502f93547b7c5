// The heads-up widgets in the window: the icon bar and its commands, the brush hint and fader,
// the list menus, the geometric aid, quick-stroke mode and the display snap-down; their share of
// the pointer dispatch, the frame step and the drawing.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/FormMain.h"
#include "panels/papermat/FrPaperMat.h"
#include "panels/oil/FrOilPaint.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/display/PaintDisplay.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/gpu/MemBuffer.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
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

// The heads-up layer's part of the main window's commands.
class THUDCommands final : public THeadsUpCommands {
public:
    explicit THUDCommands(TFormMain& main) : FMain(main) {}
    bool MMBMenuVisible() const override { return Has() && FMain.HUD().MMBMenu.Visible(); }
    void HideMMBMenu() override
    {
        if (!Has()) return;
        FMain.HUD().MMBMenu.SetVisible(false);
        FMain.Canvas()->update();
    }
    void MMBMenuMoveSelection(int wheelDelta) override
    {
        if (Has()) FMain.HUD().MMBMenu.OnWheelRotate(wheelDelta, {0, 0}, false);
    }
    int MMBMenuSelected() const override { return Has() ? FMain.HUD().MMBMenu.Selected() : 4; }
    bool QuickPickerVisible() const override { return FormHUDColorPicker() && FormHUDColorPicker()->isVisible(); }
    void HideQuickPicker() override
    {
        if (TFormHUDColorPicker* picker = FormHUDColorPicker()) picker->hide();
    }
    bool GeometricAidOn() const override { return Has() && FMain.HUD().GeometricAid.Enabled; }
    void SwitchGeometricAidOff() override
    {
        // As the aid's button released: the setting follows, and the aid with it.
        if (FMain.Session()) FMain.Session()->Settings().SetChecked(TSettingId::sSpdBtn_Show_Rotation_Hint, false);
        FMain.SetGeometricAidEnabled(false);
    }
    void ShowBrushHint(const std::string& text) override
    {
        if (!Has()) return;
        FMain.HUD().BrushHint.ShowHUDHint(text);
        FMain.ResetIdle();
    }

private:
    bool Has() const { return FMain.HasHUD(); }
    TFormMain& FMain;
};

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
    h.TextureVis.DrawWithVisProgram = [this](TGLTexture& texture, glm::vec2 corner0, glm::vec2 corner1) {
        if (FSession) FSession->Display().DrawInspectedTexture(texture, corner0, corner1);
    };
    h.OnGeometricAidRender = [this](const TSceneRenderInfo&) {
        // The pointer and the keys as the last events left them: asking the window system each
        // frame waits for its answer, which on a busy machine costs milliseconds a frame.
        const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        const QPointF mouse = FHUDLastMove;
        const double dpr = FCanvas->devicePixelRatioF();
        TGeometricAid& aid = FHUD->GeometricAid;
        aid.Draw(FHUD->Lines(), {float(mouse.x()), float(mouse.y())}, FUserPanning || FCursorManager.AnySpaceCompKey(),
                 mods & Qt::ShiftModifier, mods & Qt::ControlModifier, mods & Qt::AltModifier,
                 {int(std::lround(FCanvas->width() * dpr)), int(std::lround(FCanvas->height() * dpr))}, float(dpr));
        TGLSceneNode& target = FHUD->Node("HUDTarget");
        target.SetVisible(aid.CenterSpriteVisible);
        target.Position = glm::vec3(aid.Center, 0.0f);
    };
    // The fader: the brush shows at its alpha; a resting pointer straightens the brush.
    h.ObjectFader.OnSetAlpha = [this](TGLObjectFader& f) { ApplyFaderAlpha(f.Alpha()); };
    h.ObjectFader.OnObjectIdle = [this] { BrushIdle(); };
    h.ObjectFader.SimulationRunning = [this] { return !FFrames.SimulationPausedByUser(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { UpdateSystemCursor(); });
    // Quick-stroke mode: the screen cache keeps its extra buffer while it is on.
    TQuickStrokeMode& q = h.QuickStrokeMode;
    q.OnExtraBufferEnabled = [this](bool on) {
        if (TScreenCache* c = ScreenCaching()) c->SetExtraBufferEnabled(on);
    };
    q.WindowInitialized = [this] { return FFrames.Running(); };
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

    CreateDebugTexMenu();

    FHUDCommands = std::make_unique<THUDCommands>(*this);
    FCommands->AttachHeadsUp(*FHUDCommands);
    RenderHooks.push_back([this] { RenderHUD(); });
    FrameSteps.push_back([this] { HUDFrameStep(); });
    FHUDClock.setInterval(HUDClockMs);
    connect(&FHUDClock, &QTimer::timeout, this, [this] { HUDClockTick(); });
    FHUDClockTime.start();
    FHUDClock.start();
    OnFormDestroy.push_back([this] {
        FHUD->ObjectFader.SetEnabled(false);  // the brush shows in full while the window goes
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
        add("IconViewReset", A::iaBottomLeft, "Reset View", [this](THUDIcon&) { FView.ResetViewCycle(); });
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
    // With the eye-dropper on, a press loads the sampled colour onto the brush instead.
    if (FSession && FSession->Support().EyeDropper.Enabled()) return false;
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
            // "None" leaves the logo where it was.
            if (choice != 2) UpdateBrandnamePosition(choice == 0, FCanvas->width(), FCanvas->height());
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
            SetTextureInspectorVisible(choice != 6 && FUserLevel > 2);
            break;
        }
        default: return;
        }
        FCanvas->update();
    };
    for (TSettingId id :
         {TSettingId::sComboBox_ScreenIconDisplay, TSettingId::sCheckBox_QuickStrokeMode,
          TSettingId::sCheckBox_QuickStrokeModeScissor, TSettingId::sCheckBox_QSM_ContinuousFlow,
          TSettingId::sCheckBox_Antialiased_Display, TSettingId::sCheckBox_Hint_Tool_Switch,
          TSettingId::sCheckBox_Hint_Brush_Size_Change, TSettingId::sCheckBox_Hint_Brush_Wetness_Change,
          TSettingId::sCheckBox_Brush_AutoHide, TSettingId::sCheckBox_Force_Hidden_Brush,
          TSettingId::sSpdBtn_Show_Rotation_Hint, TSettingId::sGeometricAidAngle,
          TSettingId::sComboBox_Debug_Texture_Show_Channel})
        apply(id);
    FSettingsObservers.push_back(m.Subscribe([apply](TSettingId id, double) { apply(id); }));
    // The channel is read where it is drawn, so its changes come to every-setting observers.
    FSettingsObservers.push_back(m.Subscribe(
        [apply](TSettingId id, double) {
            if (id == TSettingId::sComboBox_Debug_Texture_Show_Channel) apply(id);
        },
        true));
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
    UpdateBrandSprite();
    FHUDCursor.Pos = FPointerOutside ? glm::vec2(-1.0e6f) : glm::vec2(float(FSceneCursor.Pos.x()), float(FSceneCursor.Pos.y()));
    m.ProcessInteraction(FHUDCursor);
    if (m.GotInput()) {
        m.ResetInputRecord();
        FHUDCursor.JustPressed = false;
    }
    m.UpdateLabelPosition(FHUDCursor.Pos);
    const glm::vec2 win{FHUDCursor.Pos.x, float(FCanvas->height()) - FHUDCursor.Pos.y};
    h.BrushHint.UpdatePosition(win, win, FCanvas->height());
    h.ObjectFader.SetObjectIsIdle(FInputManager->NoInputForAWhile());
    UpdateSystemCursor();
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
    // An idle window with nothing moving over it looks once a second (the snap-down's pace); the
    // next input brings the clock's pace back.
    const int pace = FFrames.Idling() && !animating ? 1000 : HUDClockMs;
    if (FHUDClock.interval() != pace) FHUDClock.setInterval(pace);
    // The snap-down looks once a second.
    if (int(now) != int(FHUDLastTime) && FSession)
        FHUD->AADisplaySnapDown.TimerTick(PauseForDialogInteraction(), FInputManager->NoInputForAWhile(),
                                          GetPixelScaling());
    // "Auto Switch" alternates alpha and colour every three seconds.
    constexpr double AutoSwitchSeconds = 3.0;
    if (FTextureInspectorVisible && FSession &&
        int(FSession->Settings().Value(TSettingId::sComboBox_Debug_Texture_Show_Channel)) == 5 &&
        int(now / AutoSwitchSeconds) != int(FHUDLastTime / AutoSwitchSeconds)) {
        SetDebugShowChannel(FHUD->TextureVis.Channel == 4 ? 0 : 4);
        FCanvas->update();
    }
    FHUDLastTime = now;
}

void TFormMain::DGLHUDIconsRender(const TSceneRenderInfo& info) { FHUD->IconManager.Render(info, FCanvas->width()); }

void TFormMain::SetBrandVisible(bool on)
{
    FBrandVisible = on;
    UpdateBrandSprite();
    if (FCanvas) FCanvas->update();
}

void TFormMain::UpdateBrandSprite()
{
    if (!FHUD) return;
    auto& logo = static_cast<TGLHUDSprite&>(FHUD->Node("HUDBrandname"));
    const QSize size = BrandnameSize();
    logo.Width = float(size.width());
    logo.Height = float(size.height());
    logo.Position = glm::vec3(float(FBrandnamePos.x()), float(FBrandnamePos.y()), 0.0f);
    logo.SetVisible(FBrandVisible && !FHUD->IconManager.TempDisabled());
}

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
    if (FTextureInspectorVisible) {
        // The ping and pong halves swap every step: the planes follow them.
        if (FHUD->TextureVis.DisplayTarget == TPingPongDisplayMode::pdAutoSwitchToPing) ShowDebugPlanes(false);
        SetViewportSize(int(std::lround(size.x * dpr)), int(std::lround(size.y * dpr)));
        const glm::mat4 vp = THUDQuadRenderer::PixelProjection(float(size.x), float(size.y));
        FHUD->TextureVis.Render(FHUD->Renderer(), &FHUD->GLWinFont16(),
                                {size.x / 2.0f - InspectorSlotPx, 3.5f * InspectorSlotPx}, InspectorSlotPx, vp,
                                {size.x / 2.0f - InspectorSlotPx, 8.0f});
    }
}

void TFormMain::SetTextureInspectorVisible(bool v)
{
    FTextureInspectorVisible = v;
    if (v) ShowDebugPlanes(false);
    FCanvas->update();
}

void TFormMain::CreateDebugTexMenu()
{
    FPMDebugTex = new QMenu(this);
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
        connect(item, &QAction::triggered, this, [this, item, tag] {
            item->setChecked(true);
            if (FSession) FSession->Settings().SetValue(TSettingId::sComboBox_Debug_Texture_Show_Channel, tag);
        });
    }
    QMenu* cache = FPMDebugTex->addMenu(QString::fromStdString(Translate("Cache")));
    cache->setObjectName(QStringLiteral("Cache1"));
    QAction* visShader = cache->addAction(QString::fromStdString(Translate("Use Vis Shader")));
    visShader->setObjectName(QStringLiteral("CacheUseVisShader1"));
    visShader->setCheckable(true);
    connect(visShader, &QAction::toggled, this, [this](bool on) {
        if (!FHUD) return;
        FHUD->TextureVis.CacheUseVisShader = on;
        ShowDebugPlanes(false);
        FCanvas->update();
    });
    FDebugTexButton = new QToolButton(FChrome->CaptionBar());
    FDebugTexButton->setObjectName(QStringLiteral("SpdBtn_DebugTex"));
    FDebugTexButton->setText(QString::fromStdString(Translate("Debug texture toggle")));
    FDebugTexButton->setToolTip(FDebugTexButton->text());
    FDebugTexButton->setMenu(FPMDebugTex);
    FDebugTexButton->setPopupMode(QToolButton::MenuButtonPopup);
    FDebugTexButton->setVisible(false);
    FChrome->CaptionBar()->AddButton(FDebugTexButton);
    connect(FDebugTexButton, &QToolButton::clicked, this,
            [this] { SetTextureInspectorVisible(!FTextureInspectorVisible); });
}

void TFormMain::SetUserLevel(int level)
{
    FUserLevel = level;
    if (FDebugTexButton) FDebugTexButton->setVisible(level > 2);
    if (FOilPaintPanel) FOilPaintPanel->SetBetaFeature(level > 2);  // its height-field and shading pages
    if (FPaperMatPanel) FPaperMatPanel->SetUserLevel(level);
}

void TFormMain::SetDebugShowChannel(int mode)
{
    if (FHUD) FHUD->TextureVis.Channel = mode;
    if (FSession) FSession->Display().DebugTexChannel = mode;
    if (FCanvas) FCanvas->update();
}

void TFormMain::ShowDebugPlanes(bool undoBufferOnly)
{
    if (!FHUD || !FSession) return;
    TTextureVis& vis = FHUD->TextureVis;
    TModPaintSim& sim = FSession->Sim();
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
    TLayerManager& layers = FSession->Paper().LayerManager;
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
    if (FMLScreenCache) {
        const int extras = FMLScreenCache->Count();
        rows.push_back(plain(row(*FMLScreenCache, TexturesOf(*FMLScreenCache), -6, -float(extras)), false));
    }
    rows.push_back(plain(row(sim.MLThumbnails(), TexturesOf(sim.MLThumbnails()), -7, -1), cacheShader));
    if (FViewCaches) {
        TScreenCache& screen = *FViewCaches->ScreenCaching;
        rows.push_back(plain(row(screen.MatLib(), TexturesOf(screen.MatLib()), -6, 0), cacheShader));
        TThumbnailViewCache& thumbs = *FViewCaches->Thumbnailing;
        TThumbnailViewCache& thumbs2 = *FViewCaches->Thumbnailing2;
        rows.push_back(plain(row(thumbs.MatLib(), TexturesOf(thumbs.MatLib()), -7, 0), cacheShader));
        rows.push_back(plain(row(thumbs2.MatLibThumb(), TexturesOf(thumbs2.MatLibThumb()), -8, 0), cacheShader));
        rows.push_back(plain(row(thumbs2.MatLibSm(), TexturesOf(thumbs2.MatLibSm()), -9, 0), cacheShader));
    }
    rows.push_back(plain(row(sim.MLInput(), TexturesOf(sim.MLInput()), -10, 0), false));
    rows.push_back(across(row(sim.MLSFX(), TexturesOf(sim.MLSFX()), 1, -2)));
    // Above the water: the paper's pictures, the pickup and the stamp's height fields.
    TSimSupport& support = FSession->Support();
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
    if (!FLiteMode) {
        TUndoManager& undo = FSession->Undo();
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
    // A brush faded out by resting comes back for a moving pen or a held right button (the
    // mouse's own movement wakes it through the idle test).
    const bool moved = pos != FHUDLastMove;
    FHUDLastMove = pos;
    TGLObjectFader& fader = FHUD->ObjectFader;
    if (fader.IsHiddenNotForced() && !FCursorManager.InInteractState() &&
        !(FCursorManager.EyeDropperOn && FCursorManager.EyeDropperOn()) &&
        (((shift & ssPen) && moved) || FRightMouseButtonDown))
        fader.SetObjectIsIdle(false);
    TGeometricAid& aid = FHUD->GeometricAid;
    FHUD->MMBMenu.OnMouseMove(int(pos.x()), int(pos.y()));
    if (!aid.Enabled) return;
    aid.PointerMove({float(pos.x()), float(pos.y())}, shift & ssCtrl, shift & ssShift);
    if (shift & ssShift) pos = QPointF(std::round(aid.Projection.x), std::round(aid.Projection.y));
    FCanvas->update();
}

void TFormMain::HUDPointerUp(TShiftState shift)
{
    if (!FHUD) return;
    FHUD->GeometricAid.PointerUp();
    // A right click that tilted nothing fades the brush out or back in.
    if (!(shift & ssRight) || !FRightMouseButtonDown || FRightDragRotatedBrush || (shift & ssCtrl)) return;
    if (FInputManager->Stylus.TabletInProximity() || FMouseControlMode != TMouseControlMode::mcScreenSpace) return;
    TGLObjectFader& fader = FHUD->ObjectFader;
    if (fader.IsHidden()) {
        fader.ShowImmediately();
    } else {
        FFrames.GoIdle();
        FInputManager->SetNoInputForAWhile();
        fader.FadeOutNow();
    }
}

void TFormMain::ApplyFaderAlpha(float alpha)
{
    SetBrushOpacity(alpha);
    UpdateSystemCursor();
    FCanvas->update();
}

void TFormMain::BrushIdle()
{
    // A recording or its playback owns the brush: straightening here would not be replayed. The
    // frame a playback ends in is still the recording's: its step lays the stroke's last dab.
    if (!FSession || FStroking || FPlayback.NeedProgress() || FPlayback.DroveFrame()) return;
    TBrushHead& head = FSession->Head();
    head.Straighten(!head.IsInSprayerMode());
    FSession->Paper().OnBrushIdle();
}

void TFormMain::UpdateSystemCursor()
{
    // The brush is the pointer while it shows and follows; faded out, hidden, left behind by a
    // pointer off the paper, unfocused, or at the lowest brush-details levels, the arrow is.
    const bool brushShown = !FViewerArrow && FSession && FBrushVisuals.BrushVisible() && FHUD && !FHUD->ObjectFader.IsHidden() &&
                            FSceneCursor.Hit && FSession->Settings().Checked(TSettingId::sCheckBox_TuftMesh_Visible);
    const bool show = !brushShown || QGuiApplication::applicationState() != Qt::ApplicationActive;
    if (FCursorManager.ShowCursor() != show) FCursorManager.SetShowCursor(show);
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
    const TFramebufferRestore keep;
    try {
        if (TScreenCache* c = ScreenCaching()) c->RenderToTexture(64, 64, &scratch, false, false, false);
        const TTextureFramebuffer target(scratch);
        BindFramebuffer(target.Id());
        if (FHUD) FHUD->Render({64, 64}, 1.0f);
    } catch (const std::exception& e) {
        if (auto* con = Console()) con->DebugMsg(std::string("PreloadQSMShaders: ") + e.what());
    }
}

} // namespace quillora
