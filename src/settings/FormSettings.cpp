/*
 * Builds and runs the settings window: a tab strip over a stack of pages, tool panels that sit in
 * those pages or float in windows of their own, and the lists, buttons and timers around them. The
 * settings model is the hub: widgets are bound to its rows, and one subscription made in the
 * constructor passes a changed row to the method that carries it out, often through the host. Such
 * methods write rows too, and a comparison with the present state, or an unchanged write staying
 * silent, ends the echo. Construction goes from pages to binder, subscription, extra controls and
 * level tags, then the stored page, the level and the timers. Panels arrive later through
 * AttachPanelWindows, and the Debug page is made when something first needs it.
 */
#include "settings/FormSettings.h"

#include "panels/colors/ColorWindows.h"
#include "panels/colors/FrColors.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/TagRule.h"
#include "foundation/ui/UIHelpers.h"
#include "params/EngineSettings.h"
#include "panels/FrBrush.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsPages.h"
#include "params/SettingsStore.h"
#include "params/SimulationSettings.h"
#include "settings/SettingsPageBuilder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QMainWindow>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>
#include <string_view>
#include <vector>
#include <cmath>

namespace quillora {

namespace {

// One row ties a tab id to its sheet's object name and to an English message. That message, put
// through Tr, serves as tab text, tab tip and window caption alike, so the table holds it
// untranslated and OnSetLanguage can translate it afresh.
struct TPageInfo {
    TMainTabs Tab;
    const char* ObjectName;
    const char* Hint;
};
// The pages of the page stack, in order (the effects and oil-paint windows have none), by the
// names the settings file keeps the page shown under.
constexpr TPageInfo PageInfos[] = {
    {mtPaperMat, SettingsWindowPageNames[0].data(), "Paper Material"},
    {mtPaperOp, SettingsWindowPageNames[1].data(), "Paper Operation"},
    {mtLayers, SettingsWindowPageNames[2].data(), "Layers"},
    {mtBrush, SettingsWindowPageNames[3].data(), "Brush"},
    {mtColors, SettingsWindowPageNames[4].data(), "Paint Load"},
    {mtAppMenu, SettingsWindowPageNames[5].data(), "App Menu"},
    {mtDebug, SettingsWindowPageNames[6].data(), "Debug"},
};
// The rows above pick their names by hand-written index, and the stored page number is an index
// into this same table. The check stops the build when a page is added to one list and not to the
// other; it does not catch two rows in the wrong order.
static_assert(std::size(PageInfos) == SettingsWindowPageNames.size());
// This is both an item index of the "ComboBox_User_Mode" list (its fourth entry) and the value put
// in a widget's level tag. The two uses have to stay equal, because ApplyLevel passes the item
// index straight to the tag rule.
constexpr int DeveloperLevel = 3;

// The buttons of the actions grid, on the main window's actions of the same duty; a drop-down
// menu lists related actions (an empty name is a separator).
struct TActionButton {
    const char* ObjectName;
    // The name is looked up with the host's Action while the grid is built. A name the host does
    // not know drops the whole button, and an unknown name among Items drops just that menu entry.
    const char* Action;
    // Null makes a plain button. Otherwise this is the object name of the drop-down menu, and
    // "PM_Clear" also gets a submenu in BuildMainActions, so renaming that menu here means
    // changing the comparison there.
    const char* Menu;
    std::vector<const char*> Items;
};
const std::vector<TActionButton>& ActionButtons()
{
    static const std::vector<TActionButton> buttons = {
        {"scButton_Load", "Action_Load_Artwork", "PM_LoadArtwork",
         {"Action_Load_Artwork_ActiveLayer", "Action_LoadFromAutoSaveFolder", "Action_LoadAsFolder", "",
          "Action_Import_To_Artwork"}},
        {"scButton_Save", "Action_Save_Artwork", "PM_Save",
         {"Action_Save_Artwork", "Action_SaveAs", "Action_SaveAsFolder", "", "Action_Export_Snapshot"}},
        {"scButton_New", "ActionNew", nullptr, {}},
        {"scButton_Export", "Action_Export_Snapshot", nullptr, {}},
        {"scButton_Clear", "Action_Clear_Artwork", "PM_Clear", {"Action_Clear_Artwork", "Action_Clear_Active_Layer"}},
        {"scButton_Undo", "Action_Undo", nullptr, {}},
        {"scButton_Redo", "Action_Redo", nullptr, {}},
        {"scButton_Exit", "Action_Exit", nullptr, {}},
        {"scButton_Paste", "Action_Paste", nullptr, {}},
        {"scButton_Copy", "Action_Copy", nullptr, {}},
    };
    return buttons;
}

// The view buttons and the tool-window toggles: the main window's actions (-1: no level tag).
const std::vector<TToggleButton>& ViewButtons()
{
    static const std::vector<TToggleButton> buttons = {
        {"Button_View_Reset", "Action_View_Reset", "Reset (F10 / Home)", -1},
        {"SpdBtn_View_Fullscreen", "Action_View_Fullscreen", "Fullscreen (F11)", -1},
        {"SpdBtn_AlignWindows", "Action_AlignWindows", "Align Windows", -1},
    };
    return buttons;
}
// The Windows section in order: buttons on actions, and (no action) toggles of windows, down
// while their window shows.
const std::vector<TToggleButton>& WindowButtons()
{
    static const std::vector<TToggleButton> buttons = {
        {"Button_Toggle_WholeView", nullptr, "Whole View", -1},
        {"Spd_Btn_Help", "Action_Help", "Help (F1)", -1},
        {"SpdBtn_PopupColorPicker", nullptr, "Quick Colour Picker", -1},
        {"SpeedButton_Show_Welcome", nullptr, "Welcome Screen", -1},
        {"SpeedButton_Show_Recorder", "Action_Show_Recorder", "Stroke Recorder", 3},
        {"Button_Toggle_HUDConsole", nullptr, "HUD Console", -1},
        {"Button_Toggle_HUDSettlePaintTimer", nullptr, "Settling Timer", -1},
        {"Button_Toggle_HUDBrushTilt", nullptr, "Brush tilt control pad", -1},
        {"Button_ShortcutSetup", "Action_Shortcut_Setup", "Shortcuts Setup", -1},
        {"Button_LeapMotion", "Action_Leap_Motion", "Leap Motion", -1},
    };
    return buttons;
}

// The view section's drag tools: caption and hint.
struct TViewToolInfo {
    TViewTool Tool;
    const char* ObjectName;
    const char* Caption;
    const char* Hint;
};
// AddViewTool indexes this table with the tool's enum value, and FViewTools is indexed the same
// way. The rows therefore have to stand in the order of TViewTool.
constexpr TViewToolInfo ViewToolInfos[] = {
    {TViewTool::vtPan, "Button_View_Pan", "Pan", "Pan (Space / MMB)"},
    {TViewTool::vtZoom, "Button_View_Zoom", "Zoom", "Interactive Zoom (Ctrl+Space)"},
    {TViewTool::vtRotate, "Button_View_Rotate", "Rotate", "Interactive Rotate (Alt+Space)"},
};

// The rows that keep the toggles' down states and the caption menu items' ticks: a change of
// one (a click, a restore, an import) shows or closes its window.
constexpr std::pair<std::string_view, TSettingId> WindowRows[] = {
    {"Button_Toggle_WholeView", TSettingId::sButton_Toggle_WholeView},
    {"SpdBtn_PopupColorPicker", TSettingId::sSpdBtn_PopupColorPicker},
    {"Button_Toggle_HUDConsole", TSettingId::sButton_Toggle_HUDConsole},
    {"Button_Toggle_HUDSettlePaintTimer", TSettingId::sButton_Toggle_HUDSettlePaintTimer},
    {"Button_Toggle_HUDBrushTilt", TSettingId::sButton_Toggle_HUDBrushTilt},
    {"SFX1", TSettingId::sSFX1},
    {"OilPaint1", TSettingId::sOilPaint1},
};
// The answer decides how a toggle works in AddWindowToggle. "Button_Toggle_WholeView" has a row,
// so its window follows the model; "SpeedButton_Show_Welcome" has none, so its own clicks drive
// the window and its state is not stored here.
std::optional<TSettingId> WindowRow(std::string_view name)
{
    for (const auto& [toggle, id] : WindowRows)
        if (toggle == name) return id;
    return std::nullopt;
}
// What "~" on the brush-tilt list asks for before it turns developer mode on.
constexpr const char* DeveloperAccessCode = "ink";

// A one-line question; none when cancelled.
std::optional<QString> AskLine(QWidget* parent, const QString& caption, const QString& prompt, const QString& initial)
{
    // When questions are being answered without a window, the present value is added to the prompt
    // so that the answerer sees it too: prompt "Zoom level" with initial text "1.5" becomes "Zoom
    // level: 1.5".
    if (TModalAnswerer::Answering()) return TModalAnswerer::AskChooser(caption, prompt + (initial.isEmpty() ? "" : ": " + initial));
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

// The row that shows a control: its label row when it has one.
QWidget* RowOf(QWidget* control)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent) return control;
    // The label is recognised by its buddy, and just the parent's direct children are searched. A
    // control placed straight in a section, with no label beside it as its buddy, is its own row;
    // a null control gives null back.
    for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == control) return parent;
    return control;
}
// An item index of the "ComboBoxEx_BrushTiltControl" list, as SurfaceTiltSmartDeviceItem is one of
// the surface-tilt list. Moving an item in either list means moving the number here, or the
// "Setup" button shows for the wrong choice.
constexpr int BrushTiltSmartDeviceItem = 1;
// The "Stylus API" item that the window system's stylus source plays.
constexpr int StylusAPIWindowsInk = 1;
constexpr int SurfaceTiltSmartDeviceItem = 3;

} // namespace

// Reads a typed zoom. The C form is tried first, so "1.5" means one and a half in every language;
// the user's own locale is the second try, for a decimal comma. Both limits are allowed values,
// and empty or unreadable text gives none.
std::optional<float> ParseZoomScale(const QString& text, float min, float max)
{
    const QString t = text.trimmed();
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok) v = QLocale().toDouble(t, &ok);
    // The finite test is needed beside the range test: a NaN compares false with both limits and
    // would pass them. The limits are widened to double so that a value equal to a float limit is
    // compared exactly.
    if (!ok || !std::isfinite(v) || v < double(min) || v > double(max)) return std::nullopt;
    return float(v);
}

namespace {

} // namespace

TFormSettings::TFormSettings(TSettingsModel& model, TSettingsWindowHost& host, QWidget* parent)
    : TFormDockableRollUp(parent), FModel(model), FHost(host)
{
    setObjectName("FormSettings");
    SetCaption(Tr("Settings"));
    // -1 marks a page without a tab. SetActiveTab and TabVisible test for it, so asking for one of
    // the windows that have no page does nothing instead of reaching a wrong tab.
    FTabOfPage.fill(-1);
    BuildPages();
    // The binder is given this window as the place of its controls, so the pages have to be built
    // first. Controls made later need their own binding, as BuildDebugPage does for its sections.
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FormSettings");
    // The Debug page's sliders keep the exact values written to them, made or not yet.
    for (const TSettingsPageSection& section : SettingsWindowPages())
        if (section.Page == "Debug")
            for (const TSettingsPageControl& c : section.Controls)
                if (c.Widget == TSettingsWidgetKind::swSlider) FModel.SetKeepsExact(c.Id, true);
    FRules = std::make_unique<TSettingsWindowRules>(FModel);
    // All rows come through this one callback, in a chain where the first match wins. A row that
    // needs two reactions must have both in its branch, since the general part at the end is not
    // reached for a row named above it. The destructor gives the token back, because the callback
    // holds this window.
    FToken = FModel.Subscribe([this](TSettingId id, double) {
        if (id == TSettingId::sComboBox_User_Mode) ApplyLevel();
        else if (id == TSettingId::sComboBox_Beta_Level) UpdateWindowItemsVisible();
        else if (id == TSettingId::sComboBoxEx_UI_Language) {
            // OnSetLanguage writes the language in use back to this same row. The comparison stops
            // that write from setting the language a second time and starting another round of
            // translation.
            const int language = FModel.ItemIndex(id);
            if (language != UILanguageSetting().Index) SetUILanguage(language);
        }
        else if (id == TSettingId::sComboBoxEx_BrushTiltControl || id == TSettingId::sComboBoxEx_SurfaceTiltMode)
            UpdateSmartDeviceButton();
        else if (id == TSettingId::sPageControlMain) ShowStoredPage();
        else if (id == TSettingId::sComboBox_StylusAPI) StylusAPIChanged();
        else if (id == TSettingId::sFrameSlider_Cursor_Size) FHost.SetDotCursorSize(FModel.ValueF(id));
        else if (id == TSettingId::sComboBox_BrushDetails || id == TSettingId::sFrameSlider_UI_Brush_Details ||
                 id == TSettingId::sComboBoxEx_Brush_Visual || id == TSettingId::sCheckBox_Debug_Link ||
                 id == TSettingId::sCheckBox_Debug_Skeleton || id == TSettingId::sCheckBox_Brush_Correct_Transparency ||
                 id == TSettingId::sCheckBox_QuickStrokeMode)
            BrushSettingChanged(id);
        else {
            // A row not named above may belong to a floating panel, to a tool window or to a
            // section's rolled state. Each of the three looks the id up in its own list and does
            // nothing when it is not there, so no sorting is needed here.
            SeparateSettingChanged(id);
            WindowSettingChanged(id);
            for (const auto& [row, section] : FRollUps)
                if (row == id && section) section->SetRollUpState(FModel.Checked(id));
        }
    });
    // The subscription reports changes from now on, so the size already in the model is handed to
    // the host once by hand.
    FHost.SetDotCursorSize(FModel.ValueF(TSettingId::sFrameSlider_Cursor_Size));
    BuildLanguageList();
    if (auto* appMenu = findChild<QScrollArea*>("ScrollBox_AppMenu")) BuildMainActions(*appMenu);
    BuildViewButtons();
    BuildSmartDeviceButton();
    BuildDialPanel();
    BuildStylusAPIRow();
    BuildUndoRow();
    // The base colour shows around the paper while it is picked; the colour picked is the row's.
    if (auto* base = dynamic_cast<TFrameColorButton*>(findChild<QWidget*>("FrColorButton_PaperBaseColor")))
        base->OnPicking = [this](TColor c) { FHost.SetGLSceneBackgroundColor(c); };
    // The tags have to be on the widgets before ApplyLevel runs further down, because the tag rule
    // reads them to decide what the level shows.
    SetLevelTags();
    if (auto* tilt = findChild<QComboBox*>("ComboBoxEx_BrushTiltControl")) tilt->installEventFilter(this);
    RebuildLevelList();
    // The handler is a program-wide hook that holds this window, so the destructor sets an empty
    // one in its place.
    SetLanguageChangeHandler([this] { OnSetLanguage(); });
    FDPITimer = new QTimer(this);
    FDPITimer->setObjectName("TimerDPI");
    FDPITimer->setInterval(DPITickMs);
    // Single shot: OnScreenChanged starts it, and one tick settles one change of screen.
    FDPITimer->setSingleShot(true);
    connect(FDPITimer, &QTimer::timeout, this, [this] { DoDPIChangeUpdate(); });
    BuildSeparateWindowsMenu();
    FChromeTabs->installEventFilter(this);
    if (auto* appMenu = findChild<QScrollArea*>("ScrollBox_AppMenu")) {
        // The viewport is watched rather than the window, because its width is what the button
        // grids have to fit; a scroll bar that comes or goes changes it while the window keeps its
        // size.
        FMenuViewport = appMenu->viewport();
        FMenuViewport->installEventFilter(this);
        ReflowButtonGrids();
    }
    // The page kept from the last run, or the menu page while that page's tab is hidden.
    FKeepingPage = true;
    // Moving to the menu page would normally store that page as the painter's choice. With
    // FKeepingPage set the row is left alone, so ShowStoredPage just below can still read the page
    // of the last run.
    SetActiveTab(mtAppMenu);
    FKeepingPage = false;
    ShowStoredPage();
    ApplyLevel();
    // The sections and the subscription are there by now, so restored states can be set and later
    // changes kept. The Debug sections may not exist yet; BuildDebugPage calls this again for
    // them.
    KeepRollUpStates();
    FWindowsTimer = new QTimer(this);
    FWindowsTimer->setObjectName("TimerWindowToggles");
    FWindowsTimer->setInterval(WindowsTickMs);
    connect(FWindowsTimer, &QTimer::timeout, this, [this] { SyncWindowToggles(); });
    // The timer polls the host, because a tool window can be closed by its own means without this
    // window being told. SyncWindowToggles then brings buttons and rows into line.
    FWindowsTimer->start();
    FTimer100 = new QTimer(this);
    FTimer100->setObjectName("Timer100");
    FTimer100->setInterval(Timer100Ms);
    connect(FTimer100, &QTimer::timeout, this, [this] { DoOnTimer100(); });
    FTimer100->start();
}

void TFormSettings::DoOnTimer100()
{
    // Ticks that fall while another program is active are dropped, not saved up. The host
    // therefore cannot count these steps to measure time.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
    FHost.Step100ms();
}

TFormSettings::~TFormSettings()
{
    // A joined panel goes back into its window, which the main window frees with the painting.
    for (TPanelSlot& s : FSlots) {
        // Either pointer may be empty when the panel's window went first; its destroyed handler
        // has then already cleaned the slot up.
        if (!s.Joined || !s.Form || !s.Frame) continue;
        // The filter goes before the frame is handed back, so that nothing the window sends while
        // it takes its content is handled by a settings window that is being destroyed.
        s.Form->removeEventFilter(this);
        s.Form->SetContentFrame(s.Frame);
    }
    SetLanguageChangeHandler({});
    FModel.Unsubscribe(FToken);
    FBinder.reset();  // before the widgets go
}

void TFormSettings::BuildPages()
{
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FChromeTabs = new QTabBar(client);
    FChromeTabs->setObjectName("ChromeTabs");
    FChromeTabs->setExpanding(false);
    FChromeTabs->setDrawBase(false);
    FChromeTabs->setUsesScrollButtons(true);
    FChromeTabs->setElideMode(Qt::ElideRight);
    FChromeTabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 45px; }"));
    FPageControlMain = new QStackedWidget(client);
    FPageControlMain->setObjectName("PageControlMain");
    layout->addWidget(FChromeTabs);
    layout->addWidget(FPageControlMain, 1);
    for (const TPageInfo& info : PageInfos) {
        QWidget* page = nullptr;
        if (info.Tab == mtAppMenu) page = BuildSectionPage("ScrollBox_AppMenu", "AppMenu");
        else if (info.Tab == mtDebug) {
            // Its sections come with BuildDebugPage.
            QScrollArea* area = BuildSectionPage("scScrollBox_Debug", "");
            FDebugInner = area->widget();
            // BuildSectionPage gives its inner widget a QVBoxLayout, which BuildDebugPage relies
            // on when it casts this pointer back. Changing the layout type there breaks the cast.
            FDebugLayout = qobject_cast<QBoxLayout*>(FDebugInner->layout());
            page = area;
        }
        else {
            // A panel page is an empty slot with a layout. SetPanel and JoinPanel find it again as
            // the first item of the sheet's layout, so nothing may be put into the sheet before
            // it.
            page = new QWidget(FPageControlMain);
            auto* slot = new QVBoxLayout(page);
            slot->setContentsMargins(0, 0, 0, 0);
        }
        auto* sheet = new QWidget(FPageControlMain);
        sheet->setObjectName(info.ObjectName);
        sheet->setToolTip(Tr(info.Hint));
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        sheetLayout->addWidget(page);
        // Sheets enter the stack in the table's order, which makes a stack index and a PageInfos
        // index the same number. PageChanged stores the first and ShowStoredPage reads it as the
        // second.
        FPageControlMain->addWidget(sheet);
        FPages[std::size_t(info.Tab)] = sheet;
        const int tab = FChromeTabs->addTab(Tr(info.Hint));
        FChromeTabs->setTabToolTip(tab, Tr(info.Hint));
        // The tab carries its page's id, so code that starts from a strip index gets the page from
        // the tab itself. FTabOfPage below is the way back, from page to strip index.
        FChromeTabs->setTabData(tab, int(info.Tab));
        FTabOfPage[std::size_t(info.Tab)] = tab;
        // A slot without its panel keeps its tab hidden.
        if (info.Tab != mtAppMenu && info.Tab != mtDebug) FChromeTabs->setTabVisible(tab, false);
    }
    // Connected after all tabs are in, because adding the first tab already changes the current
    // index. PageChanged would otherwise run in the middle of building and store a page nobody
    // chose.
    connect(FChromeTabs, &QTabBar::currentChanged, this, [this](int index) { PageChanged(index); });
    SetContentFrame(client);
}

QScrollArea* TFormSettings::BuildSectionPage(const char* objectName, const char* page)
{
    auto* area = new QScrollArea(FPageControlMain);
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // a narrow window clips nothing
    auto* inner = new QWidget(area);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Sections are kept by name for Section(), which the later building steps use to find their
    // place. The stretch added after them takes the spare height, so the sections stay at the top.
    for (auto& [name, section] : BuildSettingsSections(*inner, *layout, SettingsWindowPages(), page)) FSections[name] = section;
    layout->addStretch(1);
    area->setWidget(inner);
    return area;
}

void TFormSettings::BuildLanguageList()
{
    static const char* const NativeNames[] = {"English", "中文",     "日本語",   "Français", "Español",  "Finnish",
                                              "Hrvatski", "한국어", "Deutsch", "Italiano", "Português", "العربية"};
    // The rows made the list; its items are the languages' own names, never translated.
    FLanguageList = findChild<QComboBox*>("ComboBoxEx_UI_Language");
    if (!FLanguageList) return;
    // The loop stops at the shorter of the two lists, so an extra language in the row's items
    // keeps the text the page builder gave it.
    for (int i = 0; i < FLanguageList->count() && i < int(std::size(NativeNames)); ++i)
        FLanguageList->setItemText(i, QString::fromUtf8(NativeNames[i]));
    FLanguageList->setToolTip(Tr("UI Language"));
    // The list shows the language of this run (the language file's): what the settings file
    // holds is for the record.
    FModel.SetItemIndex(TSettingId::sComboBoxEx_UI_Language, std::max(0, UILanguageSetting().Index));
}

// Meant for a start with nothing stored: sets one first value and shows "Paint Load" wherever it
// is, as a tab here or in its own window. The console line reads the value back from the model and
// asks the window whether it is visible, so it reports the outcome rather than the intention.
void TFormSettings::StartWithoutSettingsFile()
{
    constexpr int FirstStartBlurPasses = 6;
    FModel.SetValue(TSettingId::sSpinEdit_Blur_Pass_Count, FirstStartBlurPasses);
    QWidget* shown = nullptr;
    if (TabVisible(mtColors)) {
        SetActiveTab(mtColors);
        show();
        shown = ActiveTab() == mtColors ? this : nullptr;
    } else if (TFormDockable* colors = FHost.PanelWindow(mtColors)) {
        colors->show();
        shown = colors;
    }
    ConsoleSay("No settings file: " + std::to_string(FModel.IntValue(TSettingId::sSpinEdit_Blur_Pass_Count)) +
               " blur passes, \"" + Tr("Paint Load").toStdString() + "\" " +
               (shown && shown->isVisible() ? "shown" : "not shown"));
}

// ---------------------------------------------------------------- brush details

void TFormSettings::BrushSettingChanged(TSettingId id)
{
    switch (id) {
    case TSettingId::sComboBox_BrushDetails:
        // The slider follows the list; the list's level applies.
        FModel.SetValue(TSettingId::sFrameSlider_UI_Brush_Details, FModel.Value(id));
        // Writing the slider above can already have applied this level through the slider's own
        // branch. The gate in SetBrushUILevel decides whether a repeated call does anything, so
        // both branches can call it without knowing which came first.
        SetBrushUILevel(UIBrushDetailLevel(), true, false);
        break;
    case TSettingId::sFrameSlider_UI_Brush_Details:
        // One setting: the slider moves the list (whose change applies the level).
        FModel.SetItemIndex(TSettingId::sComboBox_BrushDetails, int(std::lround(FModel.Value(id))));
        SetBrushUILevel(UIBrushDetailLevel(), true, false);
        break;
    case TSettingId::sComboBoxEx_Brush_Visual:
        FHost.SetBrushVisualShader(TBrushShader(FModel.ItemIndex(id)));
        break;
    case TSettingId::sCheckBox_Debug_Link:
    case TSettingId::sCheckBox_Debug_Skeleton: {
        // While a skeleton view shows, the tufts are a wireframe around it.
        const bool shown = FModel.Checked(TSettingId::sCheckBox_Debug_Skeleton) || FModel.Checked(TSettingId::sCheckBox_Debug_Link);
        FHost.SetBrushVisualShader(shown ? TBrushShader::bsMesh : TBrushShader::bsOutlined);
        break;
    }
    case TSettingId::sCheckBox_QuickStrokeMode:
        // Quick strokes want a light brush: no more detail than "Low".
        if (FModel.Checked(id)) AvoidUsingDetailedBrushVis();
        break;
    case TSettingId::sCheckBox_Brush_Correct_Transparency:
        // Applied() is negative until a level has been applied, and the box may change before
        // that; level 0 is passed then.
        FHost.UpdateUseBrushLayer(FModel.Checked(id), std::max(FBrushUI.Applied(), 0));
        break;
    default: break;
    }
}

int TFormSettings::UIBrushDetailLevel() const { return FModel.ItemIndex(TSettingId::sComboBox_BrushDetails); }

// Writes both rows so that neither is left behind: when the slider already holds the level but the
// list does not, the first write reports nothing and the second one does the work. Applying the
// level is left to the rows' handlers.
void TFormSettings::SetUIBrushDetailLevel(int level)
{
    FModel.SetValue(TSettingId::sFrameSlider_UI_Brush_Details, ClampBrushUILevel(level));
    FModel.SetItemIndex(TSettingId::sComboBox_BrushDetails, ClampBrushUILevel(level));
}

// Every change of the brush's look ends here: the level is clamped, passed through FBrushUI's
// gate, spread over the check boxes and given to the host. forceUpdate goes to the gate for
// callers that want an unchanged level applied again, as after a change of language. The list and
// the slider are not written, so a forced level leaves the painter's choice alone.
void TFormSettings::SetBrushUILevel(int level, bool moveBrushToCentre, bool forceUpdate)
{
    level = ClampBrushUILevel(level);
    bool changed = false;
    // The gate comes before the check boxes because the transparency box's handler asks FBrushUI
    // for the applied level. The changed flag is separate from the answer: a forced repeat
    // refreshes everything and still writes no console line.
    if (!FBrushUI.Apply(level, forceUpdate, &changed)) return;
    const TBrushUILook look = BrushUILook(level);
    // The check boxes as the painter would set them: each one's own handler runs.
    FModel.SetChecked(TSettingId::sCheckBox_Force_Hidden_Brush, look.HideBrush);
    FModel.SetChecked(TSettingId::sCheckBox_Display_Handle, look.Handle);
    FModel.SetChecked(TSettingId::sCheckBox_Shadow, look.Shadow);
    FModel.SetChecked(TSettingId::sCheckBox_Brush_Correct_Transparency, look.Transparent);
    const QString hint = QString::fromStdString(BrushUILevelHint(level, &Translate));
    if (auto* list = findChild<QWidget*>("ComboBox_BrushDetails")) list->setToolTip(hint);
    FHost.ApplyBrushUILook(look, level, moveBrushToCentre);
    if (changed)
        if (auto* c = Console()) c->Display("BrushUI = " + std::to_string(level) + " | " + hint.toStdString());
}

void TFormSettings::SetActionBarEnabled(bool enabled)
{
    // Disabling the grid disables its buttons together and leaves their own enabled states as they
    // were, so enabling it again does not revive a button whose action is disabled.
    if (auto* grid = findChild<QWidget*>(QStringLiteral("GridPanel_AppMenu"))) grid->setEnabled(enabled);
}

void TFormSettings::ForceDisplayBrushUILevel(bool forceDisplay)
{
    // Force is given the painter's level and answers with the level to show now, or with none when
    // there is nothing to do. The brush is not moved to the centre here, unlike when the painter
    // picks a level.
    const std::optional<int> level = FBrushUI.Force(forceDisplay, UIBrushDetailLevel());
    if (!level) return;
    if (auto* c = Console()) c->Display(forceDisplay ? "Force Disp BrushHead ON" : "Force Disp BrushHead OFF");
    SetBrushUILevel(*level, false, false);
}

// Lowers the level through the rows, so the lower level becomes the stored choice and stays after
// quick strokes are switched off again. The direct call after it covers the case where the rows
// already held that level and so reported nothing, while the brush shows another one.
void TFormSettings::AvoidUsingDetailedBrushVis()
{
    const int level = LimitedBrushUILevel(UIBrushDetailLevel());
    SetUIBrushDetailLevel(level);
    SetBrushUILevel(level, true, false);
}

void TFormSettings::OnSetLanguage()
{
    ++FRetranslations;
    // The general pass comes first, since it puts the rows' standard texts back. The rest of the
    // method then sets what differs from them: language names, captions from actions, stylus hints
    // and window toggles.
    RetranslateSettingsWidgets(*this);
    for (const TPageInfo& info : PageInfos) {
        const int tab = FTabOfPage[std::size_t(info.Tab)];
        FChromeTabs->setTabText(tab, Tr(info.Hint));
        FChromeTabs->setTabToolTip(tab, Tr(info.Hint));
        FPages[std::size_t(info.Tab)]->setToolTip(Tr(info.Hint));
    }
    if (FLanguageList) {
        FModel.SetItemIndex(TSettingId::sComboBoxEx_UI_Language, std::max(0, UILanguageSetting().Index));
        FLanguageList->setAccessibleName(Tr("UI Language"));
        FLanguageList->setToolTip(Tr("UI Language"));
    }
    if (TRollUpPanel* actions = Section("scExPanel_MainActions")) actions->CaptionButton()->setText(Tr("Actions"));
    if (TRollUpPanel* windows = Section("scExPanel_Windows")) windows->CaptionButton()->setText(Tr("Windows"));
    for (const auto& [button, action] : FActionButtons) {
        // The property holds the English message. Translating the present tip instead would fail
        // from the second change of language on, when it is no longer the English text.
        const QString hint = Tr(button->property("quilloraHint").toString().toUtf8().constData());
        button->setToolTip(hint);
        // A button with a default action shows the action's text, which is not this window's to
        // change; a button without one gets its hint as text.
        if (!button->defaultAction()) button->setText(hint);
    }
    RefreshStylusAPIHints();  // the captions' pass put the row's own hints back
    if (FSmartDeviceButton) {
        FSmartDeviceButton->setText(Tr("Setup"));
        FSmartDeviceButton->setToolTip(Tr("Shortcuts Setup"));
    }
    for (const TViewToolInfo& t : ViewToolInfos)
        if (QToolButton* button = FViewTools[std::size_t(t.Tool)]) {
            button->setText(Tr(t.Caption));
            button->setToolTip(Tr(t.Hint));
        }
    if (auto* zoom = FViewTools[std::size_t(TViewTool::vtZoom)]; zoom && zoom->menu())
        if (auto* numeric = zoom->menu()->findChild<QAction*>("MIZoomEnterNumeric")) numeric->setText(Tr("Specify numeric value..."));
    for (const TWindowToggle& t : FWindowToggles)
        if (t.Item) t.Item->setText(Tr(t.Item->property("quilloraMsgId").toString().toUtf8().constData()));
    UpdateWindowToggles();
    // The level's list shows the applied level again, its hint in the new language.
    if (FBrushUI.Applied() >= 0) {
        if (auto* list = findChild<QComboBox*>("ComboBox_BrushDetails")) list->setCurrentIndex(UIBrushDetailLevel());
        // The level is unchanged, so it has to be forced through the gate to get a new hint. The
        // brush is not moved, as the painter asked for no other view.
        SetBrushUILevel(FBrushUI.Applied(), false, true);
    }
    // The caption is read from the shown sheet's tool tip, so this has to come after the loop that
    // translated those tips.
    SetCaption(NormalCaption());
}

QWidget* TFormSettings::Page(TMainTabs tab) const { return FPages[std::size_t(tab)]; }

// Finds a section by name and builds the Debug page the first time one of its sections is asked
// for. The page list is checked first, so a name unknown everywhere gives null and does not cost
// the whole page. Callers have to expect null.
TRollUpPanel* TFormSettings::Section(const std::string& name)
{
    auto it = FSections.find(name);
    if (it == FSections.end() && !FDebugPageBuilt) {
        const auto& pages = SettingsWindowPages();
        const bool debug = std::any_of(pages.begin(), pages.end(), [&](const TSettingsPageSection& s) {
            return s.Page == "Debug" && s.Name == name;
        });
        if (!debug) return nullptr;
        BuildDebugPage();
        it = FSections.find(name);
    }
    return it == FSections.end() ? nullptr : it->second;
}

void TFormSettings::BuildDebugPage()
{
    if (FDebugPageBuilt || !FDebugLayout) return;
    // Set before any section is made, because BuildDeveloperButtons below asks Section() for its
    // places, and a name not found there would otherwise start building the page again.
    FDebugPageBuilt = true;
    // The sections in their order, above what other parts of the program added to the page.
    const std::map<std::string, TRollUpPanel*> made =
        BuildSettingsSections(*FDebugInner, *static_cast<QVBoxLayout*>(FDebugLayout), SettingsWindowPages(), "Debug");
    int at = 0;
    for (const TSettingsPageSection& s : SettingsWindowPages()) {
        const auto it = made.find(s.Name);
        if (s.Page != "Debug" || it == made.end()) continue;
        // The builder appends new sections at the end, behind the stretch and whatever was added
        // earlier. Taking each one out and inserting it at 0, 1, 2 and so on brings them to the
        // top in the order of the page list.
        FDebugLayout->removeWidget(it->second);
        FDebugLayout->insertWidget(at++, it->second);
        FSections[s.Name] = it->second;
        // The constructor's binding ran before these widgets existed, so they are bound here;
        // without it they would show and change nothing in the model.
        FBinder->BindChildren(*it->second);
    }
    BuildDeveloperButtons();
    KeepRollUpStates();
    // ApplyLevel runs its tag rule before it asks for this page, so the new widgets need the rule
    // once by themselves. The level may be negative when no item is chosen, hence the lower limit.
    ApplyTagRule(*FDebugInner, std::max(0, UserLevel()));
    // The waiting list is emptied before its parts run, so no part can run twice. A part that
    // registers another one from inside has it run at once, as the page counts as built.
    for (const std::function<void()>& part : std::exchange(FDebugParts, {})) part();
}

// For additions that need the Debug page but should not cause it to be built. They run at once
// when the page is there, otherwise later in the order they were handed in.
void TFormSettings::WhenDebugPageBuilt(std::function<void()> part)
{
    if (FDebugPageBuilt) part();
    else FDebugParts.push_back(std::move(part));
}

// Puts a widget into a slot for good and shows its tab. Panels that can float do not come this
// way; they go through AttachPanelWindows and JoinPanel, which keep track of the window the widget
// belongs to.
void TFormSettings::SetPanel(TMainTabs tab, QWidget* panel)
{
    QWidget* sheet = Page(tab);
    if (!sheet || tab == mtAppMenu || tab == mtDebug || !panel) return;
    QWidget* slot = sheet->layout()->itemAt(0)->widget();
    slot->layout()->addWidget(panel);
    FChromeTabs->setTabVisible(FTabOfPage[std::size_t(tab)], true);
}

TMainTabs TFormSettings::ActiveTab() const
{
    const int index = FChromeTabs->currentIndex();
    return index < 0 ? mtAppMenu : TMainTabs(FChromeTabs->tabData(index).toInt());
}

void TFormSettings::SetActiveTab(TMainTabs tab)
{
    const int index = FTabOfPage[std::size_t(tab)];
    // A hidden tab is refused and the present page stays. Callers that must leave a page about to
    // be hidden therefore have to name a tab that shows, and the menu page serves for that.
    if (index < 0 || !FChromeTabs->isTabVisible(index)) return;
    FChromeTabs->setCurrentIndex(index);
    // Changing to the index that is already current sends no signal, so the page is set by hand.
    // When the signal did come, this second run finds everything in place.
    PageChanged(index);
}

bool TFormSettings::TabVisible(TMainTabs tab) const
{
    const int index = FTabOfPage[std::size_t(tab)];
    return index >= 0 && FChromeTabs->isTabVisible(index);
}

void TFormSettings::PageChanged(int index)
{
    if (index < 0) return;
    // The stack moves before the row is written. That write comes back through ShowStoredPage,
    // which compares the stored index with the stack's and stops; written the other way round it
    // would start another change of page.
    FPageControlMain->setCurrentWidget(Page(TMainTabs(FChromeTabs->tabData(index).toInt())));
    SetCaption(NormalCaption());
    // The page shown is kept for the next run.
    if (!FKeepingPage) FModel.SetItemIndex(TSettingId::sPageControlMain, FPageControlMain->currentIndex());
}

void TFormSettings::ShowStoredPage()
{
    const int index = FModel.ItemIndex(TSettingId::sPageControlMain);
    // A negative or too large number can come from the stored settings, and it would index past
    // the table below. The last comparison ends the round that PageChanged's own write starts.
    if (index < 0 || index >= int(std::size(PageInfos)) || index == FPageControlMain->currentIndex()) return;
    // A page whose tab is hidden (its panel floats, or the level hides it) is not shown.
    FKeepingPage = true;
    SetActiveTab(PageInfos[index].Tab);
    FKeepingPage = false;
}

QString TFormSettings::NormalCaption() const
{
    const QWidget* page = FPageControlMain->currentWidget();
    return page ? page->toolTip() : Tr("Settings");
}

int TFormSettings::UserLevel() const { return FModel.ItemIndex(TSettingId::sComboBox_User_Mode); }

void TFormSettings::SetUserLevel(int level) { FModel.SetItemIndex(TSettingId::sComboBox_User_Mode, level); }

// Brings the window into line with the user level: lists, tagged widgets here and in floating
// panels, button grids, the Debug tab and the host. It runs once while the window is built and
// then for each change of the level row or of developer mode.
void TFormSettings::ApplyLevel()
{
    // Without developer mode the developer level shows as Precise.
    const int max = FDevModeEnabled ? DeveloperLevel : DeveloperLevel - 1;
    if (UserLevel() > max) {
        // With developer mode off the limit is 2. A stored 3 is written back as 2, which calls
        // this method again from the subscription with an allowed level, so the rest must not run
        // here for the old one.
        FModel.SetItemIndex(TSettingId::sComboBox_User_Mode, max);  // applies the level again
        return;
    }
    const int level = std::max(0, UserLevel());
    if (auto* list = findChild<QComboBox*>("ComboBox_User_Mode"); list && list->currentIndex() != level) {
        // The signal is held back because the row already has this value; the list is just
        // catching up with it.
        const QSignalBlocker block(list);
        list->setCurrentIndex(level);
    }
    RebuildBetaList(level);
    ApplyTagRule(*this, level);
    // The tool panels in their own windows take the rule too (those in a slot are in this one).
    for (int t = 0; t < PanelTabCount; ++t)
        if (TFormDockable* form = FHost.PanelWindow(TMainTabs(t)); form && form != this) ApplyTagRule(*form, level);
    // The tag rule may have hidden or shown buttons, and the grids close those gaps by laying out
    // what is left.
    ReflowButtonGrids();
    // The Debug page is for the developer level only.
    const bool debug = level >= DeveloperLevel;
    // The page is built before its tab shows, so the tab does not open on an empty page. Lower
    // levels do not build it, which spares them its widgets.
    if (debug) BuildDebugPage();
    FChromeTabs->setTabVisible(FTabOfPage[mtDebug], debug);
    if (!debug && FPageControlMain->currentWidget() == Page(mtDebug)) SetActiveTab(mtAppMenu);
    UpdateWindowItemsVisible();
    // The host hears of the level last, when this window already shows it, so anything the host
    // asks back gets the new state.
    FHost.SetUserLevel(level);
}

void TFormSettings::SetLevelTags()
{
    // "UI (Advanced)" from the Advanced level on; the system mode and the shadow switch for
    // developers.
    if (TRollUpPanel* ui = Section("scExPanel_UI_Adv")) ui->setProperty(TagProperty, 1);
    // The tag goes on the whole row, so that the label disappears together with its control.
    for (const char* name : {"ComboBoxEx_System_Mode", "CheckBox_Shadow"})
        if (QWidget* row = RowOf(findChild<QWidget*>(name))) row->setProperty(TagProperty, DeveloperLevel);
}

void TFormSettings::SetDevModeEnabled(bool on)
{
    if (FDevModeEnabled == on) return;
    FDevModeEnabled = on;
    // The list gains or loses its last entry before the level is applied, because ApplyLevel
    // selects an item by index and that item has to exist.
    RebuildLevelList();
    ApplyLevel();
}

void TFormSettings::RebuildLevelList()
{
    auto* list = findChild<QComboBox*>("ComboBox_User_Mode");
    if (!list) return;
    // Four entries with developer mode, three without. With level 3 chosen and the mode switched
    // off, the entry goes and the row is set to 2 below.
    const int count = FDevModeEnabled ? DeveloperLevel + 1 : DeveloperLevel;
    {
        // Removing the chosen entry moves the list to another item. With signals held back that
        // move stays in the list, and the model is corrected on purpose a few lines further down.
        const QSignalBlocker block(list);
        while (list->count() > count) list->removeItem(list->count() - 1);
        if (list->count() < count) list->addItem(QStringLiteral("Developer"));  // never translated
    }
    if (UserLevel() >= count) FModel.SetItemIndex(TSettingId::sComboBox_User_Mode, count - 1);
    const QSignalBlocker block(list);
    list->setCurrentIndex(std::clamp(UserLevel(), 0, count - 1));
}

void TFormSettings::RebuildBetaList(int level)
{
    auto* list = findChild<QComboBox*>("ComboBox_Beta_Level");
    if (!list) return;
    // Beta levels run from 0 to this number, so the list gets one entry more than it. A new entry
    // is named after the count before it is added, which is its own index: in a list of two the
    // next one is "Beta level 2".
    const int max = MaxBetaLevel(TUserLevel(std::clamp(level, 0, DeveloperLevel)));
    {
        const QSignalBlocker block(list);
        while (list->count() > max + 1) list->removeItem(list->count() - 1);
        while (list->count() < max + 1) list->addItem(Tr("Beta level") + " " + QString::number(list->count()));
    }
    const int beta = FModel.ItemIndex(TSettingId::sComboBox_Beta_Level);
    // A level that the lower user level no longer allows is pulled down to the highest one left,
    // and a missing choice becomes 0.
    if (beta > max || beta < 0) FModel.SetItemIndex(TSettingId::sComboBox_Beta_Level, std::clamp(beta, 0, max));
    const QSignalBlocker block(list);
    list->setCurrentIndex(FModel.ItemIndex(TSettingId::sComboBox_Beta_Level));
}

// One filter serves five kinds of object: the stylus label, the tab strip, the menu page's
// viewport, the panels' windows and the brush-tilt list. What it does not take goes on to the base
// class, so a new branch has to let foreign events through.
bool TFormSettings::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on "Stylus API" switches the pen's pointer path, while Windows Ink is the
    // interface in use; the path's change of mode refreshes the label.
    if (watched == FStylusAPILabel && event->type() == QEvent::MouseButtonDblClick) {
        if (FModel.ItemIndex(TSettingId::sComboBox_StylusAPI) == StylusAPIWindowsInk) FHost.SetWMPointerMode(!FHost.WMPointerMode());
        return true;
    }
    if (watched == FChromeTabs) return ChromeTabsEvent(event) || TFormDockableRollUp::eventFilter(watched, event);
    // Re-flowed once the resize is over: a layout changed inside it would keep its old height.
    if (event->type() == QEvent::Resize && watched == FMenuViewport)
        QMetaObject::invokeMethod(this, [this] { ReflowButtonGrids(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::Show)
        for (int t = 0; t < PanelTabCount; ++t) {
            TPanelSlot& s = FSlots[std::size_t(t)];
            if (watched != s.Form || !s.Joined) continue;
            // Whoever shows the window of a joined panel (a picture arriving for the layers,
            // say) gets its page instead: the empty window goes again.
            QTimer::singleShot(0, this, [this, t] {
                // The work waits for the event loop, so the window is not hidden while it is still
                // handling its own show event. By then the panel may float again or be gone, so
                // the slot is looked up and tested anew.
                TPanelSlot& slot = FSlots[std::size_t(t)];
                if (!slot.Joined || !slot.Form) return;
                slot.Form->hide();
                ShowPage(TMainTabs(t));
            });
        }
    if (event->type() == QEvent::KeyPress && watched->objectName() == "ComboBoxEx_BrushTiltControl" &&
        static_cast<QKeyEvent*>(event)->text() == "~") {
        AskDeveloperCode();
        return true;
    }
    return TFormDockableRollUp::eventFilter(watched, event);
}

void TFormSettings::AskDeveloperCode()
{
    const std::optional<QString> code = AskLine(this, QStringLiteral("?"), QStringLiteral("?"), QString());
    if (!code || *code != QLatin1String(DeveloperAccessCode)) return;
    // The mode has to come before the level: with it off, ApplyLevel would lower the developer
    // level to the one below at once. A cancelled or different answer changes nothing.
    SetDevModeEnabled(true);
    SetUserLevel(DeveloperLevel);
}

void TFormSettings::BuildMainActions(QScrollArea& page)
{
    TRollUpPanel* section = Section("scExPanel_MainActions");
    // The section has to stand directly in the page that was passed in; otherwise the grid would
    // land on a page whose width ReflowButtonGrids does not measure.
    if (!section || page.widget() != section->parentWidget()) return;
    auto* grid = new QWidget(section->Content());
    grid->setObjectName("GridPanel_AppMenu");
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(2);
    std::vector<QWidget*> buttons;
    for (const TActionButton& b : ActionButtons()) {
        QAction* action = FHost.Action(QString::fromLatin1(b.Action));
        if (!action) continue;  // a window without that action shows no button for it
        auto* button = new QToolButton(grid);
        button->setObjectName(b.ObjectName);
        // The button takes its text, icon and enabled state from the action, so it follows the
        // main window's command without code of its own here.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (b.Menu) {
            auto* menu = new QMenu(button);
            menu->setObjectName(b.Menu);
            for (const char* item : b.Items) {
                if (!*item) menu->addSeparator();
                else if (QAction* a = FHost.Action(QString::fromLatin1(item))) menu->addAction(a);
            }
            if (std::string_view(b.Menu) == "PM_Clear") {
                QMenu* part = menu->addMenu(Tr("Clear part of active layer"));
                part->setObjectName("MIClearPart");
                for (const char* item : {"Action_ClearActiveLayerWetPaintOnly", "Action_ClearActiveLayerSettledPaintOnly"})
                    if (QAction* a = FHost.Action(QString::fromLatin1(item))) part->addAction(a);
            }
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        buttons.push_back(button);
    }
    // This records the buttons for ReflowButtonGrids, which decides on rows and columns; until
    // that has run the grid's layout is empty.
    AddButtonGrid(*gridLayout, std::move(buttons));
    section->ContentLayout()->addWidget(grid);
}

void TFormSettings::BuildViewButtons()
{
    TRollUpPanel* view = Section("scExPanel_View");
    if (!view) return;
    // The drag tools, the section's own toggles (paper grid, drawing aid) and the view actions
    // in a grid.
    auto* row = new QWidget(view->Content());
    row->setObjectName("GridPanel_View_Buttons");
    auto* rowLayout = new QGridLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    std::vector<QWidget*> viewButtons;
    for (const TViewToolInfo& t : ViewToolInfos) viewButtons.push_back(AddViewTool(*row, t.Tool));
    auto* menu = new QMenu(FViewTools[std::size_t(TViewTool::vtZoom)]);
    menu->setObjectName("PMZoomTool");
    QAction* numeric = menu->addAction(Tr("Specify numeric value..."));
    numeric->setObjectName("MIZoomEnterNumeric");
    connect(numeric, &QAction::triggered, this, [this] { EnterZoomNumeric(); });
    FViewTools[std::size_t(TViewTool::vtZoom)]->setMenu(menu);
    FViewTools[std::size_t(TViewTool::vtZoom)]->setPopupMode(QToolButton::MenuButtonPopup);
    for (const char* name : {"SpdBtn_Show_Paper_Grid", "SpdBtn_Show_Rotation_Hint"})
        if (auto* toggle = view->Content()->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly)) {
            // The toggle itself moves into the grid instead of being replaced, so its name and its
            // binding to the settings row stay valid.
            toggle->setParent(row);
            viewButtons.push_back(toggle);
        }
    for (const TToggleButton& b : ViewButtons()) viewButtons.push_back(AddActionButton(*row, b));
    AddButtonGrid(*rowLayout, std::move(viewButtons));
    view->ContentLayout()->insertWidget(0, row);
    SyncViewTools();

    // The windows: toggles of the windows, buttons on actions, "More options".
    TRollUpPanel* windows = Section("scExPanel_Windows");
    if (!windows) return;
    auto* grid = new QWidget(windows->Content());
    grid->setObjectName("GridPanel_Windows");
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(2);
    std::vector<QWidget*> windowButtons;
    for (const TToggleButton& b : WindowButtons()) {
        if (b.Action) {
            windowButtons.push_back(AddActionButton(*grid, b));
            continue;
        }
        // A toggle the rows made (its down state stored), else one of its own.
        auto* toggle = windows->Content()->findChild<QToolButton*>(b.ObjectName, Qt::FindDirectChildrenOnly);
        if (!toggle) {
            toggle = new QToolButton(grid);
            toggle->setObjectName(b.ObjectName);
            toggle->setCheckable(true);
            toggle->setText(Tr(b.Hint));
            toggle->setProperty("quilloraMsgId", QString::fromLatin1(b.Hint));
            toggle->setAccessibleName(Tr(b.Hint));
        }
        toggle->setParent(grid);
        toggle->setProperty("quilloraHint", QString::fromLatin1(b.Hint));
        AddWindowToggle(toggle, nullptr, b.ObjectName);
        windowButtons.push_back(toggle);
    }
    auto* more = new QToolButton(grid);
    more->setObjectName("Button_More_Options");
    more->setText(Tr("More options"));
    more->setToolTip(Tr("More options"));
    // The callback is tested at the click, not here, so its owner may set it after this window has
    // been built.
    connect(more, &QToolButton::clicked, this, [this] {
        if (OnMoreOptions) OnMoreOptions();
    });
    windowButtons.push_back(more);
    AddButtonGrid(*gridLayout, std::move(windowButtons));
    windows->ContentLayout()->insertWidget(0, grid);
}

QToolButton* TFormSettings::AddViewTool(QWidget& parent, TViewTool tool)
{
    const TViewToolInfo& info = ViewToolInfos[std::size_t(tool)];
    auto* button = new QToolButton(&parent);
    button->setObjectName(info.ObjectName);
    button->setText(Tr(info.Caption));
    button->setToolTip(Tr(info.Hint));
    button->setCheckable(true);
    FViewTools[std::size_t(tool)] = button;
    // The host holds which tool is down. Other tools are lifted before this one is pressed, and
    // SyncViewTools then copies the host's state to the buttons. So a tool the host refuses
    // springs back up.
    connect(button, &QToolButton::toggled, this, [this, tool](bool down) {
        // One tool at a time: the others go up.
        if (down)
            for (const TViewToolInfo& other : ViewToolInfos)
                if (other.Tool != tool && FHost.ViewToolDown(other.Tool)) FHost.SetViewToolDown(other.Tool, false);
        if (FHost.ViewToolDown(tool) != down) FHost.SetViewToolDown(tool, down);
        SyncViewTools();
    });
    return button;
}

void TFormSettings::SyncViewTools()
{
    for (const TViewToolInfo& t : ViewToolInfos) {
        QToolButton* button = FViewTools[std::size_t(t.Tool)];
        if (!button) continue;
        // The buttons are set to what the host already has. Without the blocker each correction
        // would run the toggled handler and change the host in turn.
        const QSignalBlocker block(button);
        button->setChecked(FHost.ViewToolDown(t.Tool));
    }
}

// Registers a button, a menu item or both as the switch of one tool window. With a settings row
// the path is click, row, WindowSettingChanged, window; without one the button's own signal
// reaches the host. Both compare with the window's state first, so a switch that merely catches up
// does not show the window again.
void TFormSettings::AddWindowToggle(QAbstractButton* button, QAction* item, const std::string& name)
{
    TWindowToggle t{button, item, name, WindowRow(name)};
    if (button && !t.Row)
        // A toggle without a row of its own: its clicks show and close the window.
        connect(button, &QAbstractButton::toggled, this, [this, name](bool down) {
            if (FHost.HasToolWindow(name) && FHost.ToolWindowShown(name) != down) FHost.ShowToolWindow(name, down);
        });
    FWindowToggles.push_back(std::move(t));
    UpdateWindowToggles();
}

void TFormSettings::UpdateWindowToggles()
{
    // A window this program does not have leaves its toggle disabled, and its tip says so.
    for (const TWindowToggle& t : FWindowToggles) {
        if (t.Item) t.Item->setEnabled(FHost.HasToolWindow(t.Name));
        if (!t.Button) continue;
        const bool has = FHost.HasToolWindow(t.Name);
        const QString hint = Tr(t.Button->property("quilloraHint").toString().toUtf8().constData());
        t.Button->setEnabled(has);
        t.Button->setToolTip(has ? hint : hint + " - " + Tr("not available in this version"));
    }
}

void TFormSettings::WindowSettingChanged(TSettingId id)
{
    // The row of a toggle or item (a click, a restore, a settings import) shows or closes its window.
    for (const TWindowToggle& t : FWindowToggles) {
        // A toggle without a row holds no id and so differs from every id, which skips it here as
        // well.
        if (t.Row != id) continue;
        const bool shown = FModel.Checked(id);
        if (t.Item) t.Item->setChecked(shown);
        if (FHost.HasToolWindow(t.Name) && FHost.ToolWindowShown(t.Name) != shown) FHost.ShowToolWindow(t.Name, shown);
    }
}

void TFormSettings::SyncWindowToggles()
{
    // While the program ends or sits minimised its windows are hidden by it, not by the painter.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (main && (!main->isVisible() || main->isMinimized())) return;
    for (const TWindowToggle& t : FWindowToggles) {
        if (!FHost.HasToolWindow(t.Name)) continue;
        const bool shown = FHost.ToolWindowShown(t.Name);
        if (t.Row) {
            // The write comes back through WindowSettingChanged, which finds the window already in
            // that state and leaves it as it is. The stored row so remembers a window that was
            // closed by its own button.
            FModel.SetChecked(*t.Row, shown);  // the bound toggle and the item follow
        } else if (t.Button && t.Button->isChecked() != shown) {
            const QSignalBlocker block(t.Button.data());
            t.Button->setChecked(shown);
        }
    }
}

void TFormSettings::KeepRollUpStates()
{
    for (const TSettingsPageSection& page : SettingsWindowPages())
        for (const TSettingsPageControl& c : page.Controls) {
            if (c.Widget != TSettingsWidgetKind::swRollUp) continue;
            // The method runs again when the Debug page is built, and this test keeps a section
            // from being hooked twice. An entry whose widget is gone does not count, so a section
            // made anew gets its hook.
            const bool bound = std::any_of(FRollUps.begin(), FRollUps.end(), [&](const auto& r) { return r.first == c.Id && r.second; });
            const std::string_view name = SettingInfo(c.Id).Control;
            auto* section =
                bound ? nullptr : dynamic_cast<TRollUpPanel*>(findChild<QWidget*>(QString::fromUtf8(name.data(), qsizetype(name.size()))));
            if (!section) continue;
            section->setAccessibleName(Tr(c.Caption.c_str()));
            section->SetRollUpState(FModel.Checked(c.Id));
            const TSettingId id = c.Id;
            // A handler already on the section is kept and called after the model is written. The
            // state was restored one step earlier, before this hook existed, so restoring does not
            // write to the model through it.
            section->OnRollChange = [this, id, before = section->OnRollChange](bool rolledUp) {
                FModel.SetChecked(id, rolledUp);
                if (before) before(rolledUp);
            };
            FRollUps.emplace_back(id, section);
        }
}

QToolButton* TFormSettings::AddActionButton(QWidget& parent, const TToggleButton& b)
{
    auto* button = new QToolButton(&parent);
    button->setObjectName(b.ObjectName);
    // A command the host does not have still gets a button, with its hint as text.
    // UpdateActionButtons keeps it disabled, as it has no action to run.
    if (QAction* action = FHost.Action(QString::fromLatin1(b.Action))) button->setDefaultAction(action);
    else button->setText(Tr(b.Hint));
    // Set after the default action, because taking an action also takes over the action's own tip.
    button->setToolTip(Tr(b.Hint));
    button->setProperty("quilloraHint", QString::fromLatin1(b.Hint));
    if (b.Tag >= 0) button->setProperty(TagProperty, b.Tag);
    FActionButtons.push_back({button, b.Action});
    return button;
}

void TFormSettings::AddButtonGrid(QGridLayout& layout, std::vector<QWidget*> buttons)
{
    for (QWidget* b : buttons) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Zero columns stands for a grid not laid out yet. ReflowButtonGrids works out at least one,
    // so the first pass cannot take the grid for unchanged.
    FButtonGrids.push_back({&layout, std::move(buttons), 0, 0});
}

// Adds a button made elsewhere right behind a known one, and answers false with the button
// untouched when the anchor is in none of the grids. Setting the column count to 0 forces a new
// layout even if the number of columns comes out the same.
bool TFormSettings::InsertGridButtonAfter(const QWidget& anchor, QWidget& button)
{
    for (TButtonGrid& g : FButtonGrids) {
        const auto at = std::find(g.Buttons.begin(), g.Buttons.end(), &anchor);
        if (at == g.Buttons.end()) continue;
        button.setParent(g.Layout->parentWidget());
        button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        g.Buttons.insert(at + 1, &button);
        g.Columns = 0;  // laid out afresh
        ReflowButtonGrids();
        return true;
    }
    return false;
}

void TFormSettings::ReflowButtonGrids()
{
    // As many columns as the page's width takes for the grid's widest button; a narrower page
    // gets fewer columns and more rows instead of a sideways scroll.
    auto* area = findChild<QScrollArea*>("ScrollBox_AppMenu");
    if (!area) return;
    // Widget measures are logical pixels: the toolkit scales them to the screen itself.
    const int width = area->viewport()->width() - 12;
    for (TButtonGrid& g : FButtonGrids) {
        // The level rule hides some buttons: the others close up.
        std::vector<QWidget*> shown;
        int widest = 1;
        // Tests whether a button was hidden itself, not whether it is on the screen. The grids are
        // also laid out while the window is closed, when none of the buttons is visible.
        for (QWidget* b : g.Buttons)
            if (!b->isHidden()) {
                shown.push_back(b);
                widest = std::max(widest, b->sizeHint().width());
            }
        const int spacing = std::max(0, g.Layout->horizontalSpacing());
        // Columns need one gap fewer than their number, so one spacing is added to the width
        // before dividing. With 288 free, a widest button of 90 and a spacing of 2 this is 290 /
        // 92, so 3 columns; seven buttons then fill rows of 3, 3 and 1. A page too narrow for one
        // button still gets a column.
        const int columns = std::clamp((width + spacing) / (widest + spacing), 1, std::max(1, int(shown.size())));
        if (columns == g.Columns && shown.size() == g.Shown) continue;
        for (QWidget* b : g.Buttons) g.Layout->removeWidget(b);
        // The loop covers the old column count as well as the new one: going from 4 to 3 has to
        // clear the stretch of the fourth, or the empty column would go on taking its share of the
        // width.
        for (int c = 0; c < std::max(columns, g.Columns); ++c) g.Layout->setColumnStretch(c, c < columns ? 1 : 0);
        for (std::size_t i = 0; i < shown.size(); ++i) g.Layout->addWidget(shown[i], int(i) / columns, int(i) % columns);
        g.Columns = columns;
        g.Shown = shown.size();
        g.Layout->parentWidget()->updateGeometry();
    }
}

void TFormSettings::UpdateActionButtons()
{
    // A window not built yet leaves its button disabled.
    for (const auto& [button, action] : FActionButtons) {
        const bool built = FHost.ActionBuilt(QString::fromLatin1(action));
        // The button's state is set here from two conditions, a built window and an enabled
        // action. showEvent calls this again, so a window built in the meantime enables its button
        // when the settings window is next shown.
        if (button->defaultAction()) button->setEnabled(built && button->defaultAction()->isEnabled());
        else button->setEnabled(false);
    }
    UpdateWindowToggles();
}

void TFormSettings::showEvent(QShowEvent* e)
{
    UpdateActionButtons();
    TFormDockableRollUp::showEvent(e);
}

bool TFormSettings::event(QEvent* e)
{
    // The toolkit tells every widget of a window that moved to another screen (or whose screen
    // changed its scale), docked or floating.
    if (e->type() == QEvent::ScreenChangeInternal) OnScreenChanged();
    return TFormDockableRollUp::event(e);
}

void TFormSettings::OnScreenChanged()
{
    // The new scale applies at the next tick of the DPI timer; the caption says so meanwhile.
    SetCaption(Tr("Updating DPI..."));
    // A timer already running is left to finish, not started again. A window dragged over several
    // screens is so updated one interval after the first change, and a long drag cannot put the
    // update off for ever.
    if (!FDPITimer->isActive()) FDPITimer->start();
}

void TFormSettings::DoDPIChangeUpdate()
{
    // The screen is read at the tick, not when the change was noticed, so the one in use by then
    // counts. Without a screen the scale is 1.
    const QScreen* s = window()->screen();
    SetDPIScale(s ? float(s->devicePixelRatio()) : 1.0f);
    SetCaption(NormalCaption());
}

void TFormSettings::EnterZoomNumeric()
{
    const QString caption = Tr("Specify Numerical Value");
    const QString prompt = Tr("Zoom level");
    // The present scale is offered as the answer with up to six significant digits, in the C form
    // that ParseZoomScale tries first, so accepting it unchanged reads back as the same zoom to
    // that precision.
    const QString current = QString::number(double(FHost.PixelScale()), 'g', 6);
    const std::optional<QString> text = AskLine(this, caption, prompt, current);
    if (!text) return;
    const float min = FHost.MinPixelScale(), max = FHost.MaxPixelScale();
    const std::optional<float> scale = ParseZoomScale(*text, min, max);
    // Unreadable text and a number out of range get the same message, which names both limits. The
    // zoom stays as it was and the question is not asked again.
    if (!scale) {
        ShowErrorDialog(caption, Tr("The zoom level must be a number from %1 to %2.")
                                     .arg(double(min), 0, 'g', 4)
                                     .arg(double(max), 0, 'g', 4),
                        false);
        return;
    }
    FHost.SetPixelScale(*scale);
}

void TFormSettings::BuildSmartDeviceButton()
{
    TRollUpPanel* input = Section("scExPanel_Input");
    if (!input) return;
    FSmartDeviceButton = new QPushButton(Tr("Setup"), input->Content());
    FSmartDeviceButton->setObjectName("Button_SmartDevice");
    FSmartDeviceButton->setToolTip(Tr("Shortcuts Setup"));
    input->ContentLayout()->addWidget(FSmartDeviceButton);
    connect(FSmartDeviceButton, &QPushButton::clicked, this, [this] { FHost.ShowSmartDeviceTiltDialog(); });
    // The tilt rows may already name the smart device in the stored settings, so the button's
    // first state is taken from them instead of waiting for a change.
    UpdateSmartDeviceButton();
}

void TFormSettings::BuildDialPanel()
{
    TRollUpPanel* input = Section("scExPanel_Input");
    auto* box = findChild<QCheckBox*>("CheckBox_Dial_Enabled");
    if (!input || !box) return;
    QVBoxLayout* layout = input->ContentLayout();
    // The place is read while the box is still in the section's layout. Once the box moves into
    // the panel the index would be lost, and the panel is meant to stand where the box stood.
    const int at = layout->indexOf(box);
    FDialPanel = new QWidget(input->Content());
    FDialPanel->setObjectName("Panel_Dial");
    auto* row = new QHBoxLayout(FDialPanel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(FDialPanel);
    button->setObjectName("SpdBtn_Dial");
    button->setText(Tr("Dial"));
    button->setToolTip(Tr("Dial Controller"));
    button->setAccessibleName(Tr("Dial Controller"));
    row->addWidget(button);
    box->setParent(FDialPanel);
    // The check box is the same widget in a new parent, so its binding to the settings row lives
    // on. The button beside it merely clicks the box and needs no state of its own.
    row->addWidget(box, 1);
    layout->insertWidget(at < 0 ? layout->count() : at, FDialPanel);
    // The picture button turns the dial on or off as its box does.
    connect(button, &QToolButton::clicked, box, &QCheckBox::click);
    // Shown only while a dial's bridge is loaded.
    FDialPanel->setVisible(false);
}

void TFormSettings::BuildStylusAPIRow()
{
    FStylusAPIList = findChild<QComboBox*>("ComboBox_StylusAPI");
    if (!FStylusAPIList) return;
    // The label the page builder put beside the list is the row's "Stylus API" label.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() == FStylusAPIList) FStylusAPILabel = label;
    if (FStylusAPILabel) {
        FStylusAPILabel->setObjectName("Label_StylusAPI");
        FStylusAPILabel->installEventFilter(this);
    }
    // The list is there for information: with one interface in use it cannot be changed by hand,
    // and StylusAPIChanged turns back a change that comes through the model.
    FStylusAPIList->setEnabled(false);
    StylusAPIChanged();
}

void TFormSettings::StylusAPIChanged()
{
    // There is no other stylus interface to switch to: whatever asks for another, the list
    // goes back to the one in use.
    if (FModel.ItemIndex(TSettingId::sComboBox_StylusAPI) != StylusAPIWindowsInk) {
        FModel.SetItemIndex(TSettingId::sComboBox_StylusAPI, StylusAPIWindowsInk);
        return;  // the write comes back here
    }
    RefreshStylusAPIHints();
}

void TFormSettings::RefreshStylusAPIHints()
{
    if (!FStylusAPIList) return;
    const int item = FModel.ItemIndex(TSettingId::sComboBox_StylusAPI);
    const QString hint = Tr("Currently using: ") + (item == StylusAPIWindowsInk ? QStringLiteral("Windows Ink") : QStringLiteral("Wintab"));
    FStylusAPIList->setToolTip(hint);
    if (!FStylusAPILabel) return;
    FStylusAPILabel->setToolTip(hint + "\n" + Tr("This lable turns blue when using sub-pixel accuracy"));
    // Otherwise in the window-text colour of the row it stands in.
    const QWidget* row = FStylusAPILabel->parentWidget();
    const QColor text = (row ? row->palette() : QApplication::palette()).color(QPalette::WindowText);
    QPalette palette = FStylusAPILabel->palette();
    // The ordinary colour comes from the row, not from the label's own palette, which may still be
    // blue from the last call and would then stay so.
    palette.setColor(QPalette::WindowText, FHost.WMPointerMode() ? QColor(Qt::blue) : text);
    FStylusAPILabel->setPalette(palette);
}

void TFormSettings::SetDialPresent(bool present)
{
    // Remembered even when the panel was not built; DialPresent asks for both, so it does not
    // report a dial that has no controls here.
    FDialPresent = present;
    if (FDialPanel) FDialPanel->setVisible(present);
}

bool TFormSettings::DialPresent() const { return FDialPresent && FDialPanel; }

void TFormSettings::BuildDeveloperButtons()
{
    std::map<std::string, QHBoxLayout*> rows;
    for (const TDeveloperButton& b : DeveloperButtons()) {
        TRollUpPanel* section = Section(b.Section);
        if (!section) continue;
        auto* button = new QPushButton(Tr(b.Caption), section->Content());
        if (*b.Row) {
            // A reference into the map: the first button with this row text finds a null entry and
            // makes the row with its label, and later ones join it. The text alone is the key, so
            // it should belong to one section.
            QHBoxLayout*& row = rows[b.Row];
            if (!row) {
                row = new QHBoxLayout;
                auto* label = new QLabel(Tr(b.Row), section->Content());
                label->setProperty("quilloraMsgId", QString::fromLatin1(b.Row));
                row->addWidget(label, 1);
                section->ContentLayout()->addLayout(row);
            }
            row->addWidget(button);
        }
        button->setObjectName(b.Control);
        button->setProperty("quilloraMsgId", QString::fromLatin1(b.Caption));
        if (*b.Hint) {
            button->setProperty(HintMsgIdProperty, QString::fromLatin1(b.Hint));
            button->setToolTip(Tr(b.Hint));
            button->setAccessibleName(Tr(b.Hint));
        }
        if (!*b.Row) section->ContentLayout()->addWidget(button);
        // The click handler keeps a reference to the table entry, so the list from
        // DeveloperButtons() has to outlive this window.
        connect(button, &QPushButton::clicked, this, [this, &b] {
            TDeveloperCall call{b.Operation, b.Constants, b.SavesUndo, b.UndoAllLayers};
            // Arguments are read at the click, in the order the entry names its rows, so the
            // operation gets the sliders' present values.
            for (TSettingId id : b.Arguments) call.Arguments.push_back(FModel.Value(id));
            // The mock switch goes in as the last argument: rows holding 4 and 0.5 give 4, 0.5, 1
            // on a plain click and 4, 0.5, 0 with Shift held.
            if (b.MockUnlessShift) call.Arguments.push_back(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier ? 0 : 1);
            FHost.RunDeveloperOperation(call);
        });
    }
}

void TFormSettings::UpdateSmartDeviceButton()
{
    if (!FSmartDeviceButton) return;
    const bool phone = FModel.ItemIndex(TSettingId::sComboBoxEx_BrushTiltControl) == BrushTiltSmartDeviceItem ||
                       FModel.ItemIndex(TSettingId::sComboBoxEx_SurfaceTiltMode) == SurfaceTiltSmartDeviceItem;
    FSmartDeviceButton->setVisible(phone);
}

// Places the floating window along the left or right edge of the work area and returns the width
// it takes, so the caller can arrange the rest. A docked or hidden window is not moved and returns
// 0, meaning no room is used.
int TFormSettings::LayoutBeside(int defaultHeight, bool alignToRight, const QRect& workArea)
{
    if (!isFloating() || !isVisible()) return 0;
    // Half the work area at most: a frame 1100 wide on an area of 1920 becomes 960. Aligned right
    // it starts at 1920 - 960 = 960; the 1 added below is needed because a QRect's right edge is
    // its last pixel, here 1919.
    const int width = std::min(frameGeometry().width(), workArea.width() / 2);
    const int height = std::clamp(defaultHeight > 0 ? defaultHeight : workArea.height(), 1, workArea.height());
    const int left = alignToRight ? workArea.right() + 1 - width : workArea.left();
    // The frame's outer edge on the work area's edge.
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    // Geometry is set for the inside of the window, while the sizes above count the frame. With a
    // frame 16 wider than the inside, a width of 960 leaves 944, and the offset moves the corner
    // in by the frame's edge.
    setGeometry(QRect(QPoint(left, workArea.top()) + frameOffset,
                      QSize(width - (frameGeometry().width() - geometry().width()), height - (frameGeometry().height() - geometry().height()))));
    return width;
}

void TFormSettings::ShowPage(TMainTabs tab)
{
    if (!isVisible()) {
        // Docked, it takes a tab beside the other tool windows (a full height for its pages).
        auto* host = qobject_cast<QMainWindow*>(parentWidget());
        if (host && !isFloating()) {
            DockToPageControl(host);
            // Sharing a column with the other tool windows, its pages take most of its height.
            const int wanted = host->height() * 2 / 3;
            // The dock is made taller but not shorter. In a host 900 high a dock of 400 grows to
            // 600, and one of 700 keeps its height.
            if (height() < wanted) host->resizeDocks({this}, {wanted}, Qt::Vertical);
        }
        show();
    }
    SetActiveTab(tab);
    // A window rolled up to its caption would hide the page that was asked for, so it is opened
    // after the page is chosen.
    if (RolledUp()) ShowUnrolled();
    raise();
}

// A shortcut's three cases: a hidden window opens on the page, another page in front gives way to
// it, and the page already in front rolls the window up or hides it. A panel whose tab is hidden
// is left alone here.
void TFormSettings::HotkeyToggleForm(TMainTabs tab)
{
    if (!TabVisible(tab)) return;
    if (!isVisible()) {
        ShowPage(tab);
        return;
    }
    if (ActiveTab() == tab) {
        // Floating, the window rolls up to its caption bar and down again; docked, it hides.
        if (isFloating()) SetRolledUp(!RolledUp());
        else hide();
        return;
    }
    SetActiveTab(tab);
    if (RolledUp()) ShowUnrolled();
}

// The answer tells the caller whether the shortcut was dealt with. False means the panel is not in
// a slot, so its own window is the one to toggle.
bool TFormSettings::TogglePanelPage(TMainTabs tab)
{
    if (tab < 0 || tab >= PanelTabCount || !FSlots[std::size_t(tab)].Joined) return false;
    HotkeyToggleForm(tab);
    return true;
}

// ---------------------------------------------------------------- panels in the slots

namespace {

// The slot tabs and the rows that keep, across runs, whether their panels float (the items of
// the caption menu's "Separate Windows", laid out with the window's pages).
struct TSlotItem {
    TMainTabs Tab;
    TSettingId Separate;
};
constexpr TSlotItem SlotItems[] = {
    {mtPaperMat, TSettingId::sPaperMaterial1}, {mtPaperOp, TSettingId::sPaperOperation1}, {mtLayers, TSettingId::sLayers1},
    {mtBrush, TSettingId::sBrush1},            {mtColors, TSettingId::sColors1},
};
// The table is indexed directly with the tab id in AttachPanelWindows, JoinPanel and FloatPanel.
// The check covers the number of rows alone; their order has to follow TMainTabs as well, or a
// panel would store its state under another one's row.
static_assert(std::size(SlotItems) == PanelTabCount);

} // namespace

void TFormSettings::BuildSeparateWindowsMenu()
{
    FSeparateMenu = PM()->addMenu(Tr("Separate Windows"));
    FSeparateMenu->setObjectName("SeparateTabs1");
    for (const TSettingsPageSection& section : SettingsWindowPages()) {
        if (section.Page != "Menu" || section.Name != "SeparateTabs1") continue;
        for (const TSettingsPageControl& c : section.Controls) {
            const auto slot = std::find_if(std::begin(SlotItems), std::end(SlotItems), [&](const TSlotItem& i) { return i.Separate == c.Id; });
            if (slot == std::end(SlotItems)) continue;
            const std::string_view name = SettingInfo(c.Id).Control;
            QAction* a = FSeparateMenu->addAction(Tr(c.Caption.c_str()));
            a->setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
            a->setCheckable(true);
            a->setChecked(FModel.Checked(c.Id));
            a->setEnabled(false);  // until the panel's window is there
            const TMainTabs tab = slot->Tab;
            // The triggered signal comes from the painter's choice and not from setChecked.
            // JoinPanel and FloatPanel can therefore correct the tick without being called again.
            connect(a, &QAction::triggered, this, [this, tab](bool checked) { SetSeparateTabs(tab, checked); });
            // Other methods use a slot's item without testing it, so the "SeparateTabs1" section
            // has to list a row for every slot.
            FSlots[std::size_t(tab)].MenuItem = a;
        }
        // The effects and oil-paint windows have no tab: ticked, their window shows; unticked, it
        // closes (the effects' item is kept but not shown).
        for (const TSettingsPageControl& c : section.Controls) {
            const std::string name(SettingInfo(c.Id).Control);
            if (name != "SFX1" && name != "OilPaint1") continue;
            QAction* a = FSeparateMenu->addAction(Tr(c.Caption.c_str()));
            a->setObjectName(QString::fromStdString(name));
            a->setProperty("quilloraMsgId", QString::fromStdString(c.Caption));
            a->setCheckable(true);
            a->setChecked(FModel.Checked(c.Id));
            a->setVisible(false);  // UpdateWindowItemsVisible
            const TSettingId id = c.Id;
            connect(a, &QAction::triggered, this, [this, id](bool checked) { FModel.SetChecked(id, checked); });
            AddWindowToggle(nullptr, a, name);
        }
    }
    UpdateWindowItemsVisible();
}

// Takes over the panels' windows the host has at this moment. It can be called again at any time:
// a window already known is passed over, a missing one is tried again next time, and a new one
// replaces the window that went away.
void TFormSettings::AttachPanelWindows()
{
    for (int t = 0; t < PanelTabCount; ++t) {
        TPanelSlot& s = FSlots[std::size_t(t)];
        TFormDockable* form = FHost.PanelWindow(TMainTabs(t));
        if (!form || form == s.Form || !form->ContentFrame()) continue;
        s.Form = form;
        s.Frame = form->ContentFrame();
        s.Joined = false;
        s.MenuItem->setEnabled(true);
        s.MenuItem->setChecked(true);
        const TMainTabs tab = TMainTabs(t);
        // Closing the window joins its panel into the slot.
        form->OnCloseRequest = [this, tab] {
            SetSeparateTabs(tab, false);
            return true;
        };
        if (auto* brush = dynamic_cast<TFormBrush*>(form)) brush->OnRejoin = [this] { SetSeparateTabs(mtBrush, false); };
        form->installEventFilter(this);
        connect(form, &QObject::destroyed, this, [this, t] {
            // The main window frees the panel with its window, wherever the panel sits.
            TPanelSlot& slot = FSlots[std::size_t(t)];
            // While joined, the frame is a child of this window's slot and would outlive the
            // window it came from, so it is deleted here. A floating frame goes with its own
            // window.
            if (slot.Joined && slot.Frame) delete slot.Frame.data();
            slot.Joined = false;
            slot.MenuItem->setEnabled(false);
            slot.MenuItem->setChecked(true);
            // The page is left before its tab disappears, so the strip does not choose a neighbour
            // by itself and the stack does not stay on an empty slot.
            if (ActiveTab() == t) SetActiveTab(mtAppMenu);
            FChromeTabs->setTabVisible(FTabOfPage[std::size_t(t)], false);
        });
        // The painter's choice of the last run: a panel kept in its tab starts there.
        if (!FModel.Checked(SlotItems[t].Separate)) JoinPanel(tab);
        // The window came after the last ApplyLevel, so the present level's rule is applied to it
        // here.
        ApplyTagRule(*form, std::max(0, UserLevel()));
    }
}

// Follows a row changed from outside, such as by an import. JoinPanel and FloatPanel write the
// same row after changing Joined, so the comparison finds both equal then and the call ends here.
void TFormSettings::SeparateSettingChanged(TSettingId id)
{
    for (const TSlotItem& item : SlotItems)
        if (item.Separate == id && FModel.Checked(id) != GetSeparateTabs(item.Tab)) SetSeparateTabs(item.Tab, FModel.Checked(id));
}

// A slot whose panel has not arrived counts as separate, since nothing is joined there.
// SetSeparateTabs does nothing for such a slot, and its row waits for AttachPanelWindows.
bool TFormSettings::GetSeparateTabs(TMainTabs tab) const
{
    return tab >= 0 && tab < PanelTabCount && !FSlots[std::size_t(tab)].Joined;
}

void TFormSettings::SetSeparateTabs(TMainTabs tab, bool separate)
{
    if (tab < 0 || tab >= PanelTabCount) return;
    TPanelSlot& s = FSlots[std::size_t(tab)];
    if (!s.Form || !s.Frame) return;
    if (separate) FloatPanel(tab, std::nullopt);
    else JoinPanel(tab);
}

void TFormSettings::JoinPanel(TMainTabs tab)
{
    TPanelSlot& s = FSlots[std::size_t(tab)];
    // Set before the early return, so the tick is right even when the panel was in its tab
    // already.
    s.MenuItem->setChecked(false);
    if (s.Joined) return;
    // Set before the frame moves and before the row is written below: the row's handler compares
    // with this flag and would otherwise call this method again.
    s.Joined = true;
    s.Form->hide();
    QWidget* slot = Page(tab)->layout()->itemAt(0)->widget();
    slot->layout()->addWidget(s.Frame);
    // A widget given a new parent is hidden by the toolkit, so the frame has to be shown again,
    // here as in FloatPanel.
    s.Frame->show();
    FChromeTabs->setTabVisible(FTabOfPage[std::size_t(tab)], true);
    FModel.SetChecked(SlotItems[tab].Separate, false);
}

void TFormSettings::FloatPanel(TMainTabs tab, const std::optional<QPoint>& at)
{
    TPanelSlot& s = FSlots[std::size_t(tab)];
    s.MenuItem->setChecked(true);
    if (s.Joined) {
        // Cleared before UnDock shows the window. The event filter takes the showing of a joined
        // panel's window as a request for its page and would hide it again.
        s.Joined = false;
        if (ActiveTab() == tab) SetActiveTab(mtAppMenu);
        FChromeTabs->setTabVisible(FTabOfPage[std::size_t(tab)], false);
        // The frame is back in its window before that window opens, so it does not appear empty.
        s.Form->SetContentFrame(s.Frame);
        s.Frame->show();
    }
    FModel.SetChecked(SlotItems[tab].Separate, true);
    s.Form->UnDock();  // floating, shown
    // The point is where the tab was dropped, in screen coordinates; without one the window opens
    // where UnDock puts it.
    if (at) s.Form->move(*at);
    s.Form->raise();
    s.Form->activateWindow();
}

bool TFormSettings::ChromeTabsEvent(QEvent* event)
{
    // A slot's tab dragged out of the strip and dropped floats its panel at the drop point.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        const int index = m->button() == Qt::LeftButton ? FChromeTabs->tabAt(m->position().toPoint()) : -1;
        const int tab = index < 0 ? -1 : FChromeTabs->tabData(index).toInt();
        // The slots' tabs are the ones that can be dragged out. The menu and Debug tabs, a press
        // beside the tabs and other buttons leave -1, which the release takes as no drag. The
        // press itself is passed on, so the tab is still selected.
        FDragTab = tab >= 0 && tab < PanelTabCount ? tab : -1;
        FDragStart = m->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // A double click on the "Paint Load" tab switches the colour panel's brush-pen page.
        auto* m = static_cast<QMouseEvent*>(event);
        const int index = m->button() == Qt::LeftButton ? FChromeTabs->tabAt(m->position().toPoint()) : -1;
        if (index < 0 || FChromeTabs->tabData(index).toInt() != mtColors) return false;
        // The tab shows while the panel is joined here; floating, it is its window's.
        auto* colors = dynamic_cast<TFrColors*>(findChild<QWidget*>(QStringLiteral("FrColors")));
        if (auto* form = dynamic_cast<TFormColors*>(FHost.PanelWindow(mtColors)); !colors && form) colors = &form->Frame();
        if (!colors) return false;
        colors->SetWacomSimplePaintingMode(!colors->WacomSimplePaintingMode());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        // The drag ends with this release whatever comes of it, so a later release without a press
        // of its own on a tab cannot float a panel.
        const int tab = std::exchange(FDragTab, -1);
        if (tab < 0 || m->button() != Qt::LeftButton) return false;
        const QPoint at = m->position().toPoint();
        const int margin = 10;  // logical pixels, as the strip's own rectangle
        // Two tests keep a plain click from floating a panel: the drop has to lie outside the
        // strip widened by the margin, and far enough from the press to count as a drag. For a
        // strip 30 high a release at height 38 is still inside, and one at 60 is out.
        if (FChromeTabs->rect().adjusted(-margin, -margin, margin, margin).contains(at) ||
            (at - FDragStart).manhattanLength() < QApplication::startDragDistance())
            return false;
        FloatPanel(TMainTabs(tab), m->globalPosition().toPoint());
        return true;
    }
    default: return false;
    }
}

void TFormSettings::UpdateWindowItemsVisible()
{
    // The oil-paint item shows at the developer level with beta level 3; the effects' never.
    if (!FSeparateMenu) return;
    // Both rows count, so this runs from ApplyLevel as well as from the beta level's own change.
    // Hiding the item does not touch its row, and a window already open stays open.
    const bool developer = UserLevel() >= DeveloperLevel && FModel.ItemIndex(TSettingId::sComboBox_Beta_Level) >= 3;
    for (QAction* a : FSeparateMenu->actions()) {
        if (a->objectName() == QLatin1String("SFX1")) a->setVisible(false);
        else if (a->objectName() == QLatin1String("OilPaint1")) a->setVisible(developer);
    }
}

} // namespace quillora
