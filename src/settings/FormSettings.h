#pragma once
// The settings window: a tool window whose tab strip ("ChromeTabs") picks a page of its page
// stack ("PageControlMain"). The first five pages are slots for the tool panels (paper
// material, paper operation, layers, brush, paint load); a slot with no panel keeps its tab
// hidden. The "App Menu" and "Debug" pages are scroll areas of roll-up sections whose controls
// are made from the rows of the "FormSettings" form (SettingsPages.rows) and bound to the
// settings model by objectName. The user level ("ComboBox_User_Mode") decides what shows: the
// Debug page at the developer level only; the level reaches the main window through the host.

#include "foundation/Colors.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/CommandContracts.h"
#include "params/BrushDetails.h"
#include "params/SettingsModel.h"
#include "settings/DeveloperButtons.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QRect;
class QTimer;
class QWindow;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace quillora {

class TFormDockable;
class TRollUpPanel;
class TSettingsWindowRules;
class TWidgetBinder;

enum TMainTabs { mtPaperMat, mtPaperOp, mtLayers, mtBrush, mtColors, mtSFX, mtOilPaint, mtAppMenu, mtDebug };
// The tabs whose pages are slots for tool panels.
constexpr int PanelTabCount = 5;

// The canvas's drag tools of the view section.
enum class TViewTool { vtPan, vtZoom, vtRotate };

// What the settings window asks of the main window.
class TSettingsWindowHost {
public:
    virtual ~TSettingsWindowHost() = default;
    // The user level (0 Normal .. 3 Developer) changed.
    virtual void SetUserLevel(int level) = 0;
    // The main window's action of that name; nullptr when it has none.
    virtual QAction* Action(const QString& name) const = 0;
    // The phone tilt set-up, shown modally.
    virtual void ShowSmartDeviceTiltDialog() = 0;
    // The view's zoom (device pixels per paint-map pixel) and its limits.
    virtual float PixelScale() const = 0;
    virtual float MinPixelScale() const = 0;
    virtual float MaxPixelScale() const = 0;
    virtual void SetPixelScale(float scale) = 0;
    // A maintenance button of the Debug page was clicked.
    virtual void RunDeveloperOperation(const TDeveloperCall& call) = 0;
    // "Clear" of the undo row: the painting's undo and redo steps are dropped.
    virtual void ClearUndoBuffer() = 0;
    // The window's 100 ms tick, while one of the program's windows is in the foreground: the
    // brush panel's energy display follows the brush.
    virtual void Step100ms() = 0;
    // The action runs what it names (false while its window is still to be built).
    virtual bool ActionBuilt(const QString& name) const = 0;
    // The tool window the main window made for the panel of a slot tab (nullptr: none).
    virtual TFormDockable* PanelWindow(TMainTabs tab) const = 0;
    // The canvas's drag tools: while one is down, a left drag on the canvas pans, zooms or
    // turns the view instead of painting.
    virtual bool ViewToolDown(TViewTool tool) const = 0;
    virtual void SetViewToolDown(TViewTool tool, bool down) = 0;
    // The windows that the Windows section's toggles and the effects and oil-paint items of
    // "Separate Windows" show, by the toggle's or item's name: whether the program has the
    // window, whether it shows now, and showing or closing it.
    virtual bool HasToolWindow(std::string_view toggle) const = 0;
    virtual bool ToolWindowShown(std::string_view toggle) const = 0;
    virtual void ShowToolWindow(std::string_view toggle, bool show) = 0;
    // The brush-details level's look for the brush over the canvas (its check boxes the window
    // sets through the settings); moveBrushToCentre: a new level put the brush back in the view.
    virtual void ApplyBrushUILook(const TBrushUILook& /*look*/, int /*level*/, bool /*moveBrushToCentre*/) {}
    // How the tufts are drawn ("Brush Visual", and the skeleton views' wireframe).
    virtual void SetBrushVisualShader(TBrushShader /*shader*/) {}
    // "Transparent": the brush in a layer of its own (above "Low").
    virtual void UpdateUseBrushLayer(bool /*usingSeparateLayer*/, int /*brushUILevel*/) {}
    // The dot cursor's size setting (0 hides it).
    virtual void SetDotCursorSize(float size) = 0;
    // The canvas around the paper, while the base colour is being picked (the row takes the
    // colour picked).
    virtual void SetGLSceneBackgroundColor(TColor color) = 0;
    // The pen's pointer path ("WM_POINTER mode"): whether it reads the pen now, with its
    // sub-pixel position, and switching it.
    virtual bool WMPointerMode() const = 0;
    virtual void SetWMPointerMode(bool on) = 0;
};

// A button of the view or windows section on a main window's action; Tag is its level tag
// (-1: none).
struct TToggleButton {
    const char* ObjectName;
    const char* Action;
    const char* Hint;
    int Tag;
};

// A zoom the painter typed: a finite number within [min, max] (the C notation or the
// painter's own); nothing otherwise.
std::optional<float> ParseZoomScale(const QString& text, float min, float max);

class TFormSettings final : public TFormDockableRollUp, public TSettingsWindowCommands {
public:
    TFormSettings(TSettingsModel& model, TSettingsWindowHost& host, QWidget* parent = nullptr);
    ~TFormSettings() override;

    QTabBar* ChromeTabs() const { return FChromeTabs; }
    QStackedWidget* PageControlMain() const { return FPageControlMain; }
    // The page of a main tab (nullptr for the effects and oil-paint windows, which have none).
    QWidget* Page(TMainTabs tab) const;
    // A section by its objectName; asking for one of the Debug page makes that page.
    TRollUpPanel* Section(const std::string& name);
    TWidgetBinder& Binder() const { return *FBinder; }
    // A button another part of the program adds to the menu page, after one of its grid buttons:
    // it flows with that grid. False when the anchor is in no grid.
    bool InsertGridButtonAfter(const QWidget& anchor, QWidget& button);

    // The Debug page's sections (most of this window's controls, seen at the developer level
    // only) are made when the page is first needed: the developer level shows its tab, or one of
    // its sections is asked for. Until then their rows live in the model alone.
    bool DebugPageBuilt() const { return FDebugPageBuilt; }
    void BuildDebugPage();
    // A part another piece of the program adds to a section of the Debug page: added now when
    // the page is made, else when it is.
    void WhenDebugPageBuilt(std::function<void()> part);

    // Puts a panel into its slot: the slot's tab shows.
    void SetPanel(TMainTabs tab, QWidget* panel);

    // The tool panels: each floats in its own tool window (its tab hidden) or sits in its slot
    // page (its tab shown, its window hidden). AttachPanelWindows takes the windows the main
    // window made; from then on closing one joins its panel into the slot, and dragging a slot's
    // tab out of the strip, or ticking its item of the caption menu's "Separate Windows",
    // floats the panel again.
    void AttachPanelWindows();
    void SetSeparateTabs(TMainTabs tab, bool separate);
    bool GetSeparateTabs(TMainTabs tab) const;
    // F3-F7: true when the panel sits in its slot, which the function key then shows, switches
    // to or rolls (as F2 does with the menu page); false when it floats in its own window, whose
    // own toggle the caller runs.
    bool TogglePanelPage(TMainTabs tab);
    QMenu* SeparateWindowsMenu() const { return FSeparateMenu; }
    TMainTabs ActiveTab() const;
    void SetActiveTab(TMainTabs tab);
    bool TabVisible(TMainTabs tab) const;

    int UserLevel() const;
    void SetUserLevel(int level);
    // Developer mode: the level list offers "Developer" only while it is on. Off at every start,
    // so a stored developer level shows as "Precise". "~" on the brush-tilt list asks for the
    // access code, which switches it on and selects the developer level.
    bool DevModeEnabled() const { return FDevModeEnabled; }
    void SetDevModeEnabled(bool on);

    // A function key of the main window: activates the tab's page; when that page already
    // shows, a floating window rolls up or down and a docked one hides. A hidden window shows.
    void HotkeyToggleForm(TMainTabs tab);
    // F2: the "App Menu" page.
    void ToggleMenuPage() override { HotkeyToggleForm(mtAppMenu); }
    void SetActionBarEnabled(bool enabled) override;

    // "Setup" of the input section: shown while a tilt list names the phone; opens its set-up.
    QPushButton* SmartDeviceButton() const { return FSmartDeviceButton; }
    // The dial's row of the input section ("Panel_Dial": its picture button and "Enabled"):
    // shown only while a dial's bridge is loaded and started.
    void SetDialPresent(bool present);
    bool DialPresent() const;
    // "Stylus API" of the input section: the window system's one stylus source plays Windows
    // Ink, so the list stays at "Windows Ink", disabled. The list's hint and the label's
    // ("Label_StylusAPI") tell the interface in use; the label is blue while the pen's pointer
    // path reads it with its sub-pixel position, and a double click on it switches that path.
    // The pointer path's change of mode runs RefreshStylusAPIHints.
    QComboBox* StylusAPIList() const { return FStylusAPIList; }
    QLabel* StylusAPILabel() const { return FStylusAPILabel; }
    void RefreshStylusAPIHints();
    // "More options" of the Windows section: the program-wide options dialog.
    std::function<void()> OnMoreOptions;
    // "Specify numeric value..." of the zoom button: asks for the zoom and sets it when it is a
    // number within the view's limits; otherwise says so and changes nothing.
    void EnterZoomNumeric();

    // The main window's first layout (and Align Windows): a shown floating window takes the
    // work area's left or right edge at the given height and returns the width it takes; a
    // docked or hidden one takes nothing (0).
    int LayoutBeside(int defaultHeight, bool alignToRight, const QRect& workArea);

    // A move to another screen: the caption shows "Updating DPI..." until the next tick of the
    // DPI timer (DPITickMs), which takes the new screen's scale.
    static constexpr int DPITickMs = 1000;
    void OnScreenChanged();
    void DoDPIChangeUpdate();

    // The caption: the active page's hint.
    QString NormalCaption() const;

    // The view section's pan, zoom and rotate buttons show the canvas's drag tools (Escape or
    // another part of the program may raise one).
    void SyncViewTools();
    // The toggles of the windows show whether their windows show (one closed by its own button,
    // say), and their stored rows with them; every WindowsTickMs while the main window shows.
    static constexpr int WindowsTickMs = 250;
    void SyncWindowToggles();
    // "Timer100": every Timer100Ms, while one of the program's windows is in the foreground,
    // the host's 100 ms step; in the background it does nothing.
    static constexpr int Timer100Ms = 100;
    void DoOnTimer100();
    // Each section whose roll-up state is a row takes the row's state and writes its rolls into
    // it: the page sections when they are made, the ones other parts of the window add (global
    // presets, pen IDs) when this runs again.
    void KeepRollUpStates();

    // A start without the main settings file: the blur takes 6 passes and the colour panel
    // ("Paint Load") shows, on its page or in its own window.
    void StartWithoutSettingsFile();

    // The interface language's list (native names, never translated): picking an item switches
    // the language, and every change of language re-translates this window.
    QComboBox* LanguageList() const { return FLanguageList; }
    void OnSetLanguage();
    int Retranslations() const { return FRetranslations; }

    // ---- what the painting engine tells this window, and asks it
    // The undo row of the System section: "Clear (n)" with the steps held (undo and redo), which
    // drops them, and the free GPU memory the engine last measured.
    QPushButton* UndoBufferClearButton() const { return FUndoClearButton; }
    QLabel* UndoMemoryLabel() const { return FUndoMemoryLabel; }
    void ShowUndoBufferUse(int steps);
    void ReportMemoryUsage(int freeMB);
    // The painting's system mode changed: the System Mode list shows it.
    void SetSystemMode(int mode);
    // ---- the brush-details level ("None" .. "Full", the list and the slider are one setting)
    // Applies a level: the check boxes "Hide Brush", "Handle", "Shadow" and "Transparent" through
    // the settings, the rest of its look through the host, the list's hint "Brush Details: ..."
    // and (when the level changed) the console line. Nothing when the level is the applied one
    // unless forceUpdate.
    void SetBrushUILevel(int level, bool moveBrushToCentre, bool forceUpdate);
    int BrushUILevel() const { return FBrushUI.Applied(); }  // -1 before the first
    // The list's level, and choosing one (the slider follows, the level applies).
    int UIBrushDetailLevel() const;
    void SetUIBrushDetailLevel(int level);
    // A pen down shows at least "High" until its release; a release with nothing forced does
    // nothing.
    void ForceDisplayBrushUILevel(bool forceDisplay) override;
    bool BrushDisplayForced() const { return FBrushUI.Forced(); }
    // The list's level lowered to "Low" at most.
    void AvoidUsingDetailedBrushVis();

    // The painter chose the full mode for a painting made in a lite mode: converting it is asked.
    bool ConfirmLiteToFullConversion();
    static QString LiteToFullQuestion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildPages();
    void SetLevelTags();
    void RebuildLevelList();
    void RebuildBetaList(int level);
    void AskDeveloperCode();
    void BuildLanguageList();
    void BuildMainActions(QScrollArea& page);
    void BuildViewButtons();
    QToolButton* AddActionButton(QWidget& parent, const TToggleButton& b);
    // The menu page's button grids re-flow to its width: as many columns as fit.
    void AddButtonGrid(QGridLayout& layout, std::vector<QWidget*> buttons);
    void ReflowButtonGrids();
    void UpdateActionButtons();
    void BuildSmartDeviceButton();
    void BuildDialPanel();
    void BuildStylusAPIRow();
    void StylusAPIChanged();
    void BuildUndoRow();
    void BuildDeveloperButtons();
    void UpdateSmartDeviceButton();
    QScrollArea* BuildSectionPage(const char* objectName, const char* page);
    void ApplyLevel();
    void PageChanged(int index);
    void BuildSeparateWindowsMenu();
    QToolButton* AddViewTool(QWidget& parent, TViewTool tool);
    void AddWindowToggle(QAbstractButton* button, QAction* item, const std::string& name);
    void UpdateWindowToggles();
    void WindowSettingChanged(TSettingId id);
    void FloatPanel(TMainTabs tab, const std::optional<QPoint>& at);
    void JoinPanel(TMainTabs tab);
    void SeparateSettingChanged(TSettingId id);
    void ShowPage(TMainTabs tab);
    // Shows the page the model keeps ("PageControlMain"), when its tab shows.
    void ShowStoredPage();
    bool FKeepingPage = false;  // a page shown for the model, which needs no write back
    bool ChromeTabsEvent(QEvent* event);

    struct TPanelSlot {
        QPointer<TFormDockable> Form;
        QPointer<QWidget> Frame;
        bool Joined = false;
        QAction* MenuItem = nullptr;
    };
    std::array<TPanelSlot, PanelTabCount> FSlots;
    void UpdateWindowItemsVisible();
    struct TButtonGrid {
        QGridLayout* Layout;
        std::vector<QWidget*> Buttons;
        int Columns;
        std::size_t Shown;
    };
    std::vector<TButtonGrid> FButtonGrids;
    QWidget* FMenuViewport = nullptr;
    QMenu* FSeparateMenu = nullptr;
    int FDragTab = -1;  // the slot tab pressed in the strip
    QPoint FDragStart;

    TSettingsModel& FModel;
    TSettingsWindowHost& FHost;
    QTabBar* FChromeTabs = nullptr;
    QStackedWidget* FPageControlMain = nullptr;
    std::array<QWidget*, 9> FPages{};
    std::array<int, 9> FTabOfPage{};
    std::map<std::string, TRollUpPanel*> FSections;
    QWidget* FDebugInner = nullptr;  // the Debug page's scrolled column
    QBoxLayout* FDebugLayout = nullptr;
    bool FDebugPageBuilt = false;
    std::vector<std::function<void()>> FDebugParts;
    std::unique_ptr<TWidgetBinder> FBinder;
    std::unique_ptr<TSettingsWindowRules> FRules;
    TSettingsModel::TObserverToken FToken = 0;
    QComboBox* FLanguageList = nullptr;
    QPushButton* FSmartDeviceButton = nullptr;
    QWidget* FDialPanel = nullptr;
    QComboBox* FStylusAPIList = nullptr;
    QLabel* FStylusAPILabel = nullptr;
    bool FDialPresent = false;
    QPushButton* FUndoClearButton = nullptr;
    QLabel* FUndoMemoryLabel = nullptr;
    bool FDevModeEnabled = false;
    QTimer* FDPITimer = nullptr;
    std::vector<std::pair<QToolButton*, const char*>> FActionButtons;
    std::array<QToolButton*, 3> FViewTools{};
    // A window's toggle, its caption-menu item or both, and its stored row (if any).
    struct TWindowToggle {
        QPointer<QAbstractButton> Button;
        QAction* Item = nullptr;
        std::string Name;
        std::optional<TSettingId> Row;
    };
    std::vector<TWindowToggle> FWindowToggles;
    QTimer* FWindowsTimer = nullptr;
    QTimer* FTimer100 = nullptr;
    std::vector<std::pair<TSettingId, QPointer<TRollUpPanel>>> FRollUps;
    int FRetranslations = 0;
    TBrushUILevelState FBrushUI;
    void BrushSettingChanged(TSettingId id);
};

} // namespace quillora
