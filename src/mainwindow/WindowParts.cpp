#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/WindowParts.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "input/InputManager.h"
#include "input/StylusHandler.h"
#include "mainwindow/AutoSaver.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/DeveloperOperations.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormFullScreenRemind.h"
#include "mainwindow/FormHUDPads.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/NotYetWindows.h"
#include "mainwindow/PanelHosts.h"
#include "mainwindow/BrushPen.h"
#include "mainwindow/PenIdentity.h"
#include "mainwindow/SystemSettingsWindow.h"
#include "settings/DialogSystemSettings.h"
#include "mainwindow/ShortcutSetup.h"
#include "params/PresetManagers.h"
#include "panels/FrBrush.h"
#include "panels/colors/FrColors.h"
#include "panels/colors/HUDColorPicker.h"
#include "panels/HUDSettlePaint.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormThumbnail.h"
#include "panels/layers/FrLayers.h"
#include "settings/FormSettings.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

namespace quillora {

namespace {

// The program's parts of the main window.
class TProgramWindowParts final : public TMainWindowParts {
public:
    explicit TProgramWindowParts(TWindowPanels panels) : FPanels(panels) {}

    TMainCommands& MakeCommands(TFormMain& window) override
    {
        auto* commands = new TMainCommands(window);  // owned by the window
        TAutoSaverHost saverHost = commands->AutoSaverHost();
        // A folder that cannot be made gives way to the default one, which the system settings'
        // folder edit then shows (the dialog is made with the panels, later).
        saverHost.OnFolderFallback = [&window](const std::string& folder) {
            auto* dialog = window.findChild<QDialog*>(QStringLiteral("DialogSystemSettings"));
            if (auto* system = dynamic_cast<TDialogSystemSettings*>(dialog)) system->ShowAutoSaveFolder(folder);
        };
        commands->ReceiveAutoSaver(std::make_unique<TAutoSaver>(std::move(saverHost)));
        // The shortcut dialog: the pen's top button, the media and browser keys, the mouse's
        // side buttons and the game controller carry out the tasks it assigns. Made once the
        // first frame has shown, or by its first use before.
        auto* shortcuts = new TShortcutSetup(window, *commands);  // owned by the window
        window.Life().AfterFirstFrameSteps.push_back([shortcuts] { shortcuts->Dialog(); });
        commands->ReceivePeripherals(*shortcuts);
        window.Stored().OnStoreShortcuts = [shortcuts] { shortcuts->Store(); };
        commands->BindAction("Action_Shortcut_Setup", [shortcuts] {
            TDialogShortcut& dialog = shortcuts->Dialog();
            dialog.open();
            dialog.raise();
            dialog.activateWindow();
        });
        return *commands;
    }

    void MakePanels(TFormMain& window) override
    {
        // Each window's making is a line of the start-up's trace.
        auto made = [&window](const char* step) {
            window.Life().NoteStartupStep(step);
        };
        if (FPanels.Colors && !window.Tools().ColorPanel()) MakeColorPanel(window);
        if (FPanels.Brush && !window.Tools().BrushPanel()) MakeBrushPanel(window);
        made("colour and brush windows made");
        if (FPanels.Settings && !dynamic_cast<TFormSettings*>(window.Commands().Hooks.Settings)) MakeSettingsWindow(window);
        made("settings window made");
        // The layers window, which holds the overlay and underlay picture panels too.
        if (!window.Tools().LayersPanel()) MakeLayersPanel(window);
        // The paper operations window starts hidden (F4), so every window has it.
        if (!window.Tools().PaperOpPanel()) window.Tools().CreatePaperOpPanel();
        if (!window.Tools().Navigator()) window.Tools().CreateNavigator();  // View > Whole View
        // View > Special Effects and View > Oil Paint: their last presets now, their windows on
        // first use.
        window.Tools().OpenEffectPresets();
        if (!window.findChild<QObject*>("FullScreenWatch", Qt::FindDirectChildrenOnly)) InstallFullScreenRemind(window);
        InstallHUDPads(window);  // the settings window's two pad toggles
        made("layers, paper operations and navigator windows made, effect presets opened");
        if (auto* settings = dynamic_cast<TFormSettings*>(window.Commands().Hooks.Settings)) AttachPanelsToSettings(window, *settings);
        made("paper material window made, panels joined to the settings window");
    }

    bool Whole() const override { return FPanels.AsProgram && FPanels.Colors && FPanels.Brush && FPanels.Settings; }

private:
    static void MakeColorPanel(TFormMain& window)
    {
        TPaintingSession& session = *window.Session();
        std::unique_ptr<TColorPanelHost> host = MakeMainColorHost(window);
        auto* panel = new TFrColors(session.Settings(), *session.Head().BrushLoading, host.get());
        auto* form = new TFormColors(*panel, &window);  // owns the panel
        // The panel's own state (its page, its swatches) is kept between runs.
        panel->Init({GlobalPaths().INIFileCustomPath, GlobalPaths().DefaultPath},
                    window.Stored().CasualStorage ? &window.Stored().CasualStorage->Ini() : nullptr);
        window.Tools().ReceiveColorPanel(std::move(host), *panel, *form);
    }

    static void MakeBrushPanel(TFormMain& window)
    {
        TPaintingSession& session = *window.Session();
        std::unique_ptr<TBrushPanelHost> host = MakeMainBrushHost(window);
        // One binding of the brush rules: the painting's.
        auto* panel = new TFrBrush(session.Settings(), session.Head(), session.Presets().Brush, *host, &session.BrushRules());
        // The brush window is as wide as the panel as built, with every row: the rows the
        // painter's level hides later leave the docked column, and the canvas beside it, as they
        // are (the panel's scroll area keeps the first width it is asked for).
        (void)panel->sizeHint();
        auto* form = new TFormBrush(*panel, &window);  // owns the panel
        const std::string presets = GlobalPaths().INIFileCustomPath + "Brush.cfg";
        if (window.Stored().FormStorage) {  // kept between runs, each change written at once
            panel->BrushProfileManager().SetFileName(presets);
            session.Presets().Brush.Bind(GlobalPaths().INIFileCustomPath, GlobalPaths().DefaultPath, "Data/Brush");
        }
        std::error_code ec;
        if (std::filesystem::is_regular_file(presets, ec) && !panel->BrushProfileManager().LoadFromFile(presets))
            ConsoleSayAndStderr("Brush presets not read: " + panel->BrushProfileManager().LastError());
        panel->Init(0);
        // The panel shows what the brush does, whoever made it so: the pigment adjuster's mode
        // (its key, a shortcut task, a pen's profile) and how far the stroke's speed thins the
        // water. (The panel goes with the window, before the painting's brush.)
        TBrushHead& head = session.Head();
        head.OnPigmentAdjusterModeChange = [shown = QPointer<TFrBrush>(panel)](TPigmentAdjusterMode mode, bool /*switchedOn*/) {
            if (shown) shown->PigmentAdjusterModeChanged(mode);
        };
        head.Expression.OnSpeedModIndicator = [shown = QPointer<TFrBrush>(panel)](float slowing) {
            if (shown) shown->SetSpeedModIndicator(slowing);
        };
        // The panel's eraser button: the view is drawn again for the brush that now erases
        // (or paints).
        panel->OnUserEraserChange = [&window] { window.UpdateAllCache(); };
        window.Tools().ReceiveBrushPanel(std::move(host), *panel, *form);
    }

    static void MakeLayersPanel(TFormMain& window)
    {
        std::unique_ptr<TLayersPanelHost> host = MakeMainLayersHost(window);
        auto* panel = new TFrLayers(*window.Session(), *host, nullptr);
        TFormDockable* form = MakeLayersWindow(*panel, window);  // owns the panel
        window.Tools().ReceiveLayersPanel(std::move(host), *panel, *form);
    }

    // The tool panels' windows join the settings window's slots; F3-F7 go through it first
    // (a panel in its slot), then to the panel's own window toggle (a floating panel).
    static void AttachPanelsToSettings(TFormMain& window, TFormSettings& form)
    {
        if (!window.Tools().PaperMatPanel()) window.Tools().CreatePaperMatPanel();  // every slot's window made
        form.AttachPanelWindows();
        static constexpr std::pair<const char*, TMainTabs> Keys[] = {
            {"Action_Show_Paper_Material", mtPaperMat}, {"Action_Show_Paper_Operations", mtPaperOp},
            {"Action_Show_Layers", mtLayers},           {"Action_Show_Brush_Window", mtBrush},
            {"Action_Show_Colors_Window", mtColors}};
        TActionRegistry& registry = window.Commands().Registry();
        for (const auto& [name, tab] : Keys) {
            const TActionEntry* row = registry.Find(name);
            if (!row || !row->Handler || !row->StandIn.empty() || row->Owner == "settings window") continue;
            registry.Bind(name, "settings window", [&form, tab = tab, own = row->Handler] {
                if (!form.TogglePanelPage(tab)) own();
            });
        }
    }

    // The settings window, hidden until F2 (or View > Menu Page) shows it.
    static void MakeSettingsWindow(TFormMain& window)
    {
        auto* host = new TMainSettingsHost(window);
        auto* form = new TFormSettings(window.Session()->Settings(), *host, &window);
        host->setParent(form);  // goes with the window
        form->MagnetTarget = &window;
        window.Tools().KeepRolledUpWhileStroking(*form);
        window.addDockWidget(Qt::RightDockWidgetArea, form);
        form->hide();
        window.Commands().Hooks.Settings = form;
        window.Commands().Registry().Bind("Action_Show_Menu_Page", "settings window", [form] { form->ToggleMenuPage(); });
        window.Layout().OnLayoutSettingsForm = [form](int height, bool alignToRight, const QRect& work) {
            return form->LayoutBeside(height, alignToRight, work);
        };
        // The program-wide options, restored and applied now, shown by "More options".
        TDialogSystemSettings* system = &MakeSystemSettingsDialog(window);
        form->OnMoreOptions = [form, system] { system->Execute(form->UserLevel() >= 3); };
        // The dial's row shows while its bridge is loaded (it started before this window).
        form->SetDialPresent(window.InputManager().SurfDial.LibLoaded());
        // The pen's pointer path switching (the cursor over the canvas, the label's double
        // click) shows in the "Stylus API" row.
        window.InputManager().Stylus.WMPointerHandler.OnWMPointerModeChange = [settings = QPointer<TFormSettings>(form)](TWMPointerHandler&) {
            if (settings) settings->RefreshStylusAPIHints();
        };
        MakeGlobalPresetSection(window, *form);
        MakePenIDSection(window, *form);
        MakeBrushPenSensorSection(window, *form);
        form->KeepRollUpStates();  // the two sections just added
        // Escape and a touch raise the view tools; the buttons follow.
        window.CursorManager().OnViewIconChange = [form] { form->SyncViewTools(); };
    }

    // The level the settings window sets reaches the main window.
    class TMainSettingsHost final : public QObject, public TSettingsWindowHost {
    public:
        explicit TMainSettingsHost(TFormMain& window) : FWindow(window) {}
        void SetUserLevel(int level) override { FWindow.Display().SetUserLevel(level); }
        void ApplyBrushUILook(const TBrushUILook& look, int level, bool moveBrushToCentre) override
        {
            FWindow.Display().ApplyBrushUILook(look, level, moveBrushToCentre);
        }
        void SetBrushVisualShader(TBrushShader shader) override { FWindow.Display().SetBrushVisualShader(shader); }
        void SetDotCursorSize(float size) override { FWindow.Display().SetDotCursorSize(size); }
        void SetGLSceneBackgroundColor(TColor color) override { FWindow.SetGLSceneBackgroundColor(color); }
        bool WMPointerMode() const override { return FWindow.InputManager().Stylus.WMPointerHandler.WMPointerMode(); }
        void SetWMPointerMode(bool on) override { FWindow.InputManager().Stylus.WMPointerHandler.SetWMPointerMode(on); }
        void UpdateUseBrushLayer(bool usingSeparateLayer, int level) override
        {
            FWindow.Display().UpdateUseBrushLayer(usingSeparateLayer, level);
        }
        QAction* Action(const QString& name) const override { return FWindow.Commands().Action(name); }
        void ShowSmartDeviceTiltDialog() override { FWindow.Devices().ShowSmartDeviceTiltDialog(); }
        float PixelScale() const override { return FWindow.GetPixelScaling(); }
        float MinPixelScale() const override { return FWindow.View().MinPixelScale(); }
        float MaxPixelScale() const override { return FWindow.View().MaxPixelScale(); }
        void SetPixelScale(float scale) override { FWindow.View().SetPixelScale(scale); }
        void RunDeveloperOperation(const TDeveloperCall& call) override { quillora::RunDeveloperOperation(FWindow, call); }
        void ClearUndoBuffer() override
        {
            TPaintingSession* session = FWindow.Session();
            if (!session) return;
            TUndoManager& undo = session->Undo();
            undo.Clear();
            // Under the automatic level the freed memory allows another level.
            if (undo.AutoUndoLevel()) undo.NeedRefreshAutoUndoLevel = true;
        }
        void Step100ms() override
        {
            if (TFrBrush* brush = FWindow.Tools().BrushPanel()) brush->DoOnTimer100();
        }
        bool ActionBuilt(const QString& name) const override
        {
            const TActionEntry* row = FWindow.Commands().Registry().Find(name.toStdString());
            return row && row->Handler && row->StandIn.empty();
        }
        TFormDockable* PanelWindow(TMainTabs tab) const override
        {
            switch (tab) {
            case mtPaperMat: return FWindow.Tools().PaperMatWindow();
            case mtPaperOp: return FWindow.Tools().PaperOpWindow();
            case mtLayers: return FWindow.Tools().LayersWindow();
            case mtBrush: return ToolWindowOf(FWindow.Tools().BrushPanel());
            case mtColors: return ToolWindowOf(FWindow.Tools().ColorPanel());
            case mtSFX: return FWindow.Tools().SFXWindow();
            case mtOilPaint: return FWindow.Tools().OilPaintWindow();
            default: return nullptr;
            }
        }
        bool ViewToolDown(TViewTool tool) const override
        {
            TCursorManager& c = FWindow.CursorManager();
            switch (tool) {
            case TViewTool::vtPan: return c.ViewPanIconDown();
            case TViewTool::vtZoom: return c.ViewZoomIconDown();
            case TViewTool::vtRotate: return c.ViewRotateIconDown();
            }
            return false;
        }
        void SetViewToolDown(TViewTool tool, bool down) override
        {
            TCursorManager& c = FWindow.CursorManager();
            switch (tool) {
            case TViewTool::vtPan: c.SetViewPanIconDown(down); break;
            case TViewTool::vtZoom: c.SetViewZoomIconDown(down); break;
            case TViewTool::vtRotate: c.SetViewRotateIconDown(down); break;
            }
            FWindow.ResetIdle();
        }
        // The windows by the toggle's name; the HUD console and the tilt pad are none of this
        // program's.
        QWidget* ToolWindow(std::string_view toggle) const
        {
            if (toggle == "Button_Toggle_WholeView") return FWindow.Tools().Navigator() ? FWindow.Tools().Navigator()->Window() : nullptr;
            if (toggle == "SpdBtn_PopupColorPicker") return FormHUDColorPicker();
            if (toggle == "SpeedButton_Show_Welcome") return ToolWinToggler().Welcome;
            if (toggle == "Button_Toggle_HUDSettlePaintTimer") return FWindow.Tools().SettleTimerWindow();
            if (toggle == "SFX1") return FWindow.Tools().SFXWindow();
            if (toggle == "OilPaint1") return FWindow.Tools().OilPaintWindow();
            // The heads-up pads are made by their actions on first use.
            if (toggle == "Button_Toggle_HUDConsole") return FWindow.findChild<QWidget*>(QStringLiteral("FormHUDConsole"));
            if (toggle == "Button_Toggle_HUDBrushTilt") return FWindow.findChild<QWidget*>(QStringLiteral("FormHUDBrushTilt"));
            return nullptr;
        }
        bool HasToolWindow(std::string_view toggle) const override
        {
            // The navigator and the quick picker make their windows on first use.
            if (toggle == "Button_Toggle_WholeView") return FWindow.Tools().Navigator() != nullptr;
            if (toggle == "SpdBtn_PopupColorPicker") return FWindow.Tools().ColorPanel() != nullptr;
            // So do the effects and oil-paint windows.
            if (toggle == "Button_Toggle_HUDConsole" || toggle == "Button_Toggle_HUDBrushTilt" || toggle == "SFX1" ||
                toggle == "OilPaint1")
                return FWindow.Session() != nullptr;
            return ToolWindow(toggle) != nullptr;
        }
        bool ToolWindowShown(std::string_view toggle) const override
        {
            const QWidget* w = ToolWindow(toggle);
            return w && w->isVisible();
        }
        void ShowToolWindow(std::string_view toggle, bool show) override
        {
            if (!HasToolWindow(toggle) || ToolWindowShown(toggle) == show) return;
            static constexpr std::pair<std::string_view, const char*> Actions[] = {
                {"Button_Toggle_HUDSettlePaintTimer", "Action_Show_Settle_Timer"},
                {"SFX1", "Action_Show_SFX"},
                {"OilPaint1", "Action_Show_OilPaint"},
                {"Button_Toggle_HUDConsole", "Action_Show_HUD_Console"},
                {"Button_Toggle_HUDBrushTilt", "Action_Show_HUD_Brush_Tilt"}};
            for (const auto& [name, action] : Actions)
                if (name == toggle) {
                    FWindow.Commands().RunAction(QString::fromLatin1(action));  // shows or hides it
                    return;
                }
            if (toggle == "Button_Toggle_WholeView") {
                FWindow.Tools().Navigator()->Toggle();
            } else if (toggle == "SpdBtn_PopupColorPicker") {
                // Down, a tool window with the loading's colour; up, closed.
                if (show) CreateFormHUDColorPicker(*FWindow.Tools().ColorPanel()).ShowAsToolWindow(FWindow.Tools().ColorPanel()->Loading().DepositColor());
                else if (TFormHUDColorPicker* picker = FormHUDColorPicker()) picker->hide();
            } else if (QWidget* w = ToolWindow(toggle)) {
                w->setVisible(show);
                if (show) w->raise();
            }
        }
        // The tool window a panel sits in (the settings window itself for a joined one).
        static TFormDockable* ToolWindowOf(QWidget* panel)
        {
            for (QWidget* w = panel ? panel->parentWidget() : nullptr; w; w = w->parentWidget())
                if (auto* form = dynamic_cast<TFormDockable*>(w)) return dynamic_cast<TFormSettings*>(form) ? nullptr : form;
            return nullptr;
        }
    private:
        TFormMain& FWindow;
    };

    TWindowPanels FPanels;
};

} // namespace

std::unique_ptr<TFormMain> MakeMainWindow(const TPaintingSessionOptions& options, TWindowPanels panels)
{
    return std::make_unique<TFormMain>(options, std::make_unique<TProgramWindowParts>(panels));
}

} // namespace quillora
