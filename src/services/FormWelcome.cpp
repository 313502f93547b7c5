#include "services/FormWelcome.h"

#include "foundation/Console.h"
#include "foundation/ErrorDialog.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/Version.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/FrameImageTree.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QHideEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace quillora {

namespace {

QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }

void Say(const std::string& line, std::uint8_t colour = 0)
{
    if (auto* c = Console()) c->Display(line, colour);
}

// A whole number as stored, or def for anything else.
int ParseInt(const std::string& text, int def)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : def;
}

// The properties the form storage keeps besides the placement.
std::vector<std::string> StoredProperties() { return {}; }

} // namespace

TFormWelcome::TFormWelcome(QWidget* owner, IWelcomeHost& host, QString recentFilesPath, TMemIniFile* storage)
    : TSCFormBase(owner), FHost(host), FRecentFilesPath(std::move(recentFilesPath)), FStorage(storage),
      FRecent(std::make_unique<TMRUFiles>())
{
    setObjectName(QStringLiteral("FormWelcome"));
    setWindowFlags(windowFlags() | Qt::Tool);
    setModal(false);
    SetCaption(Tr("Welcome to %s").replace(QStringLiteral("%s"), QString::fromStdString(ProgramName())));
    FRecent->SetMaxEntries(TMRUFiles::DefaultMaxEntries);
    FRecent->SetFullPath(true);
    FRecent->OnSavingException = [](const QString& message) { Say("Recent files not saved: " + message.toStdString()); };
    BuildUI();
    BuildMenus();
    resize(560, 460);
}

TFormWelcome::~TFormWelcome() = default;

void TFormWelcome::BuildUI()
{
    auto* root = new QVBoxLayout(ClientPanel());
    root->setContentsMargins(10, 8, 10, 8);

    auto* banner = new QHBoxLayout;
    auto* title = new QLabel(QString::fromStdString(ProgramName()), ClientPanel());
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    FLabelVersion = new QLabel(QStringLiteral("v. ") + QString::fromStdString(ProgramVersion()), ClientPanel());
    FLabelVersion->setObjectName(QStringLiteral("Label_version"));
    auto* bits = new QLabel(QStringLiteral("x64"), ClientPanel());
    bits->setObjectName(QStringLiteral("Label_BitVersion"));
    banner->addWidget(title);
    banner->addStretch(1);
    banner->addWidget(FLabelVersion);
    banner->addWidget(bits);
    root->addLayout(banner);

    FPanelMRU = new QWidget(ClientPanel());
    FPanelMRU->setObjectName(QStringLiteral("Panel_MRU"));
    auto* mru = new QVBoxLayout(FPanelMRU);
    mru->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(Tr("Recent Artwork"), FPanelMRU);
    header->setObjectName(QStringLiteral("Label_MRU"));
    header->setToolTip(Tr("Right click for options"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    mru->addWidget(header);
    FTree = new TFrameImageTree(FPanelMRU);
    FTree->setObjectName(QStringLiteral("FrameImageTree_MRU"));
    FTree->Init();
    FTree->OnInitNode = [this](TTreeData& d) { InitNode(d); };
    // The placeholder's words fit the small thumbnail; the rows use the font of the window.
    FTree->OnGetFontSize = [this](int sizeIndex) { return sizeIndex == 0 ? 7 : std::max(FDontShowAgain->font().pointSize(), 1); };
    FTree->OnNodeClick = [this](const QModelIndex&, TTreeData& d) { OpenEntry(QString::fromStdString(d.Filename)); };
    FTree->VST()->setHeaderHidden(true);
    FTree->VST()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree->VST(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { ShowMenuAt(pos); });
    mru->addWidget(FTree, 1);
    root->addWidget(FPanelMRU, 1);

    FPanelWelcome = new QWidget(ClientPanel());
    FPanelWelcome->setObjectName(QStringLiteral("Panel_Welcome"));
    auto* welcome = new QVBoxLayout(FPanelWelcome);
    auto* hello = new QLabel(Tr("Welcome"), FPanelWelcome);
    hello->setFont(big);
    welcome->addWidget(hello);
    welcome->addWidget(new QLabel(Tr("Recent Artwork Files would be listed here."), FPanelWelcome));
    welcome->addStretch(1);
    root->addWidget(FPanelWelcome, 1);
    FPanelWelcome->hide();

    FDontShowAgain = new QCheckBox(Tr("Don't show again"), ClientPanel());
    FDontShowAgain->setObjectName(QStringLiteral("CheckBox_DontShowAgain"));
    FDontShowAgain->setAccessibleName(FDontShowAgain->text());
    connect(FDontShowAgain, &QCheckBox::toggled, this, [this](bool dontShow) {
        if (FHost.ShowWelcomeAtStart() == dontShow) FHost.SetShowWelcomeAtStart(!dontShow);
    });
    root->addWidget(FDontShowAgain);
}

void TFormWelcome::BuildMenus()
{
    FEntryMenu = new QMenu(this);
    FEntryMenu->setObjectName(QStringLiteral("PopupMenu_Entry"));
    QAction* del = FEntryMenu->addAction(Tr("Delete Entry"));
    del->setObjectName(QStringLiteral("MI_DeleteEntry"));
    connect(del, &QAction::triggered, this, [this] {
        FRecent->Remove(FMenuEntry);
        UpdateMRUTree();
    });
    FEntryMenu->addSeparator();
    QAction* folder = FEntryMenu->addAction(Tr("Open Folder"));
    folder->setObjectName(QStringLiteral("MI_OpenFolder"));
    connect(folder, &QAction::triggered, this, [this] { FHost.ShowInFileBrowser(FMenuEntry.toStdString() + ".qaw"); });

    FBackgroundMenu = new QMenu(this);
    FBackgroundMenu->setObjectName(QStringLiteral("PopupMenu_Background"));
    QAction* clear = FBackgroundMenu->addAction(Tr("Clear all"));
    clear->setObjectName(QStringLiteral("MI_ClearAll"));
    connect(clear, &QAction::triggered, this, [this] {
        FRecent->Clear();
        FTree->Clear();
        SetMRUListIsBlank(true);
    });
    QMenu* thumbs = FBackgroundMenu->addMenu(Tr("Thumbnail"));
    thumbs->setObjectName(QStringLiteral("MI_Thumbnail"));
    auto* thumbGroup = new QActionGroup(thumbs);
    thumbGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* sizes[] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = thumbs->addAction(Tr(sizes[i]));
        a->setObjectName(QStringLiteral("MI_Thumb_") + QString::fromLatin1(sizes[i]));
        a->setCheckable(true);
        a->setChecked(i == 0);
        a->setData(i);
        thumbGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SetThumbSizeIndex(i); });
    }
    QMenu* counts = FBackgroundMenu->addMenu(Tr("Max. Count"));
    counts->setObjectName(QStringLiteral("MI_MaxCount"));
    auto* countGroup = new QActionGroup(counts);
    countGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int n : {5, 9, 20}) {
        QAction* a = counts->addAction(QString::number(n));
        a->setObjectName(QStringLiteral("MI_Count_%1").arg(n));
        a->setCheckable(true);
        a->setChecked(n == 9);
        a->setData(n);
        countGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { SetMaxMRUCount(n); });
    }
}

void TFormWelcome::ShowMenuAt(const QPoint& pos)
{
    const QModelIndex at = FTree->VST()->indexAt(pos);
    const TTreeData* d = FTree->NodeData(at);
    const QPoint global = FTree->VST()->viewport()->mapToGlobal(pos);
    if (d) {
        FMenuEntry = QString::fromStdString(d->Filename);
        FEntryMenu->popup(global);
    } else if (!FMRUListIsBlank) {
        FBackgroundMenu->popup(global);
    }
}

QString TFormWelcome::GetPreviewImageFileName(const QString& entry)
{
    const QString jpg = entry + QStringLiteral("_preview.jpg");
    return QFileInfo::exists(jpg) ? jpg : entry + QStringLiteral("_preview.png");
}

void TFormWelcome::Init()
{
    if (FInitialized) return;
    if (FStorage) RestoreValues(*FStorage);
    QString error;
    if (!FRecent->LoadFromFile(FRecentFilesPath, &error)) Say("Recent files not read: " + error.toStdString(), 1);
    UpdateMRUTree();
    FDontShowAgain->setChecked(!FHost.ShowWelcomeAtStart());
    FInitialized = true;
}

void TFormWelcome::StartUp(bool artworkLoaded)
{
    if (!artworkLoaded && FHost.ShowWelcomeAtStart()) {
        show();
        raise();
    } else {
        Init();
    }
}

void TFormWelcome::showEvent(QShowEvent* e)
{
    Init();
    FDontShowAgain->setChecked(!FHost.ShowWelcomeAtStart());
    if (FPendingUpdateMRU) UpdateMRUTree();
    TSCFormBase::showEvent(e);
}

void TFormWelcome::AddMRU(const std::string& fileNameSansExt)
{
    if (auto* c = Console()) c->DebugMsg("AddMRU...", 3);
    FRecent->Add(QString::fromStdString(fileNameSansExt));
    SetMRUListIsBlank(false);
    SaveRecentFiles();
    if (isVisible()) UpdateMRUTree();
    else FPendingUpdateMRU = true;
}

void TFormWelcome::SaveRecentFiles()
{
    FRecent->SaveToFile(FRecentFilesPath);
}

void TFormWelcome::InitNode(TTreeData& d)
{
    const QString preview = GetPreviewImageFileName(QString::fromStdString(d.Filename));
    if (QFileInfo::exists(preview)) d.Image = LoadPreviewThumbnail(preview, FTree->ThumbSize());
}

void TFormWelcome::UpdateMRUTree()
{
    if (FIsUpdatingMRU) return;
    FIsUpdatingMRU = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& entry : QStringList(FRecent->Files())) {
        if (QFileInfo::exists(entry + QStringLiteral(".qaw"))) continue;
        Say("Removing MRU entry: " + entry.toStdString());
        FRecent->Remove(entry);
    }
    FTree->VST()->setUpdatesEnabled(false);
    FTree->Clear();
    int index = 0;
    for (const QString& entry : FRecent->Files()) {
        TTreeData d;
        d.Filename = entry.toStdString();
        d.Index = index++;
        FTree->AddNode(d);
    }
    FTree->VST()->setUpdatesEnabled(true);
    FTree->Refresh();
    SetMRUListIsBlank(FTree->NodeCount() == 0);
    QApplication::restoreOverrideCursor();
    FIsUpdatingMRU = false;
    FPendingUpdateMRU = false;
}

void TFormWelcome::SetMRUListIsBlank(bool blank)
{
    FMRUListIsBlank = blank;
    FPanelMRU->setVisible(!blank);
    FPanelWelcome->setVisible(blank);
}

void TFormWelcome::SetThumbSizeIndex(int index)
{
    if (index < 0 || index > 2) index = 0;
    FThumbSizeIndex = index;
    FTree->SetThumbSizeIndex(index);
    if (QMenu* thumbs = FBackgroundMenu->findChild<QMenu*>(QStringLiteral("MI_Thumbnail")))
        for (QAction* a : thumbs->actions()) a->setChecked(a->data().toInt() == index);
    if (FInitialized) UpdateMRUTree();
    StoreValues();
}

void TFormWelcome::SetMaxMRUCount(int count)
{
    FRecent->SetMaxEntries(count);
    if (QMenu* counts = FBackgroundMenu->findChild<QMenu*>(QStringLiteral("MI_MaxCount")))
        for (QAction* a : counts->actions()) a->setChecked(a->data().toInt() == FRecent->MaxEntries());
    if (FInitialized) UpdateMRUTree();
    StoreValues();
}

void TFormWelcome::StoreValues()
{
    if (FStorage && FInitialized) SaveValues(*FStorage);
}

void TFormWelcome::hideEvent(QHideEvent* e)
{
    StoreValues();
    TSCFormBase::hideEvent(e);
}

void TFormWelcome::resizeEvent(QResizeEvent* e)
{
    TSCFormBase::resizeEvent(e);
    StoreValues();
}

void TFormWelcome::RestoreValues(const TMemIniFile& ini)
{
    TFormStorage storage(*this, StoredProperties());
    storage.Restore(ini);
    const std::string section = storage.Section();
    SetThumbSizeIndex(ParseInt(storage.ReadKeyed(ini, "Thumbsize", "0"), 0));
    int count = ParseInt(storage.ReadKeyed(ini, "MaxMRUCount", "0"), 0);
    if (count <= 0) count = TMRUFiles::DefaultMaxEntries;
    FRecent->SetMaxEntries(count);
    // The menu offers 5 and 9 (and 20): a stored 5 checks "5", anything else "9".
    if (QMenu* counts = FBackgroundMenu->findChild<QMenu*>(QStringLiteral("MI_MaxCount")))
        for (QAction* a : counts->actions()) a->setChecked(a->data().toInt() == (FRecent->MaxEntries() == 5 ? 5 : 9));
    const int w = ini.ReadInteger(section, "ClientWidth", 0), h = ini.ReadInteger(section, "ClientHeight", 0);
    if (w > 50 && h > 50) resize(w, h);
    else if (w > 50) resize(w, height());
    else if (h > 50) resize(width(), h);
}

void TFormWelcome::SaveValues(TMemIniFile& ini) const
{
    auto* self = const_cast<TFormWelcome*>(this);
    TFormStorage storage(*self, StoredProperties());
    storage.Save(ini);
    const std::string section = storage.Section();
    storage.WriteKeyed(ini, "Thumbsize", std::to_string(FThumbSizeIndex));
    storage.WriteKeyed(ini, "MaxMRUCount", std::to_string(FRecent->MaxEntries()));
    ini.WriteInteger(section, "ClientWidth", width());
    ini.WriteInteger(section, "ClientHeight", height());
}

void TFormWelcome::OpenEntry(const QString& entry)
{
    FMenuEntry = entry;
    const bool first = !FRecent->Files().isEmpty() && FRecent->Files().first() == entry;
    hide();
    if (!QFileInfo::exists(entry + QStringLiteral(".qaw"))) {
        ShowErrorDialog(Translate("Error opening artwork."), Translate("Error Notice"));
        return;
    }
    FHost.OpenRecentArtwork(entry.toStdString(), first);
}

} // namespace quillora
