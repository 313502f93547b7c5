#include "settings/FormSettings.h"

#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsPages.h"
#include "params/SimulationSettings.h"
#include "settings/SettingsPageBuilder.h"

#include <QComboBox>
#include <QMainWindow>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quillora {

namespace {

struct TPageInfo {
    TMainTabs Tab;
    const char* ObjectName;
    const char* Hint;
};
// The pages of the page stack, in order (the effects and oil-paint windows have none).
constexpr TPageInfo PageInfos[] = {
    {mtPaperMat, "TabSheet_PaperMat", "Paper Material"}, {mtPaperOp, "TabSheet_PaperOp", "Paper Operation"},
    {mtLayers, "TabSheet_Layers", "Layers"},             {mtBrush, "TabSheet_Brushes", "Brush"},
    {mtColors, "TabSheet_Colors", "Paint Load"},         {mtAppMenu, "TabSheet_App", "App Menu"},
    {mtDebug, "TabSheet_Debug", "Debug"},
};
constexpr int DeveloperLevel = 3;

} // namespace

TFormSettings::TFormSettings(TSettingsModel& model, TSettingsWindowHost& host, QWidget* parent)
    : TFormDockableRollUp(parent), FModel(model), FHost(host)
{
    setObjectName("FormSettings");
    SetCaption(Tr("Settings"));
    FTabOfPage.fill(-1);
    BuildPages();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FormSettings");
    FRules = std::make_unique<TSettingsWindowRules>(FModel);
    FToken = FModel.Subscribe([this](TSettingId id, double) {
        if (id == TSettingId::sComboBox_User_Mode) ApplyLevel();
    });
    BuildLanguageList();
    SetLanguageChangeHandler([this] { OnSetLanguage(); });
    SetActiveTab(mtAppMenu);
    ApplyLevel();
}

TFormSettings::~TFormSettings()
{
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
        else if (info.Tab == mtDebug) page = BuildSectionPage("scScrollBox_Debug", "Debug");
        else {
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
        FPageControlMain->addWidget(sheet);
        FPages[std::size_t(info.Tab)] = sheet;
        const int tab = FChromeTabs->addTab(Tr(info.Hint));
        FChromeTabs->setTabToolTip(tab, Tr(info.Hint));
        FChromeTabs->setTabData(tab, int(info.Tab));
        FTabOfPage[std::size_t(info.Tab)] = tab;
        // A slot without its panel keeps its tab hidden.
        if (info.Tab != mtAppMenu && info.Tab != mtDebug) FChromeTabs->setTabVisible(tab, false);
    }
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
    for (auto& [name, section] : BuildSettingsSections(*inner, *layout, SettingsWindowPages(), page)) FSections[name] = section;
    layout->addStretch(1);
    area->setWidget(inner);
    return area;
}

void TFormSettings::BuildLanguageList()
{
    static const char* const NativeNames[] = {"English", "中文",     "日本語",   "Français", "Español",  "Finnish",
                                              "Hrvatski", "한국어", "Deutsch", "Italiano", "Português", "العربية"};
    TRollUpPanel* system = Section("scExPanel_System");
    if (!system) return;
    FLanguageList = new QComboBox(system->Content());
    FLanguageList->setObjectName("ComboBoxEx_UI_Language");
    for (const char* name : NativeNames) FLanguageList->addItem(QString::fromUtf8(name));
    FLanguageList->setAccessibleName(Tr("UI Language"));
    FLanguageList->setToolTip(Tr("UI Language"));
    FLanguageList->setCurrentIndex(UILanguageSetting().Index);
    system->ContentLayout()->insertWidget(0, FLanguageList);
    connect(FLanguageList, &QComboBox::currentIndexChanged, this, [](int index) {
        const int language = std::max(0, index);
        if (language != UILanguageSetting().Index) SetUILanguage(language);
    });
}

void TFormSettings::OnSetLanguage()
{
    ++FRetranslations;
    RetranslateSettingsWidgets(*this);
    for (const TPageInfo& info : PageInfos) {
        const int tab = FTabOfPage[std::size_t(info.Tab)];
        FChromeTabs->setTabText(tab, Tr(info.Hint));
        FChromeTabs->setTabToolTip(tab, Tr(info.Hint));
        FPages[std::size_t(info.Tab)]->setToolTip(Tr(info.Hint));
    }
    if (FLanguageList) {
        const QSignalBlocker block(FLanguageList);
        FLanguageList->setCurrentIndex(UILanguageSetting().Index);
        FLanguageList->setAccessibleName(Tr("UI Language"));
        FLanguageList->setToolTip(Tr("UI Language"));
    }
    SetCaption(NormalCaption());
}

QWidget* TFormSettings::Page(TMainTabs tab) const { return FPages[std::size_t(tab)]; }

TRollUpPanel* TFormSettings::Section(const std::string& name) const
{
    const auto it = FSections.find(name);
    return it == FSections.end() ? nullptr : it->second;
}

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
    if (index < 0 || !FChromeTabs->isTabVisible(index)) return;
    FChromeTabs->setCurrentIndex(index);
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
    FPageControlMain->setCurrentWidget(Page(TMainTabs(FChromeTabs->tabData(index).toInt())));
    SetCaption(NormalCaption());
}

QString TFormSettings::NormalCaption() const
{
    const QWidget* page = FPageControlMain->currentWidget();
    return page ? page->toolTip() : Tr("Settings");
}

int TFormSettings::UserLevel() const { return FModel.ItemIndex(TSettingId::sComboBox_User_Mode); }

void TFormSettings::SetUserLevel(int level) { FModel.SetItemIndex(TSettingId::sComboBox_User_Mode, level); }

void TFormSettings::ApplyLevel()
{
    const int level = UserLevel();
    // The Debug page is for the developer level only.
    const bool debug = level >= DeveloperLevel;
    FChromeTabs->setTabVisible(FTabOfPage[mtDebug], debug);
    if (!debug && FPageControlMain->currentWidget() == Page(mtDebug)) SetActiveTab(mtAppMenu);
    FHost.SetUserLevel(level);
}

void TFormSettings::HotkeyToggleForm(TMainTabs tab)
{
    if (!TabVisible(tab)) return;
    if (!isVisible()) {
        // Docked, it takes a tab beside the other tool windows (a full height for its pages).
        auto* host = qobject_cast<QMainWindow*>(parentWidget());
        if (host && !isFloating()) DockToPageControl(host);
        show();
        SetActiveTab(tab);
        if (RolledUp()) ShowUnrolled();
        raise();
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

} // namespace quillora
