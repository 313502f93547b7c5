#include "panels/widgets/FrameProfileManager.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "panels/widgets/Buttons.h"

namespace quillora {

namespace {

constexpr const char* RowMime = "application/x-quillora-profile-row";
const QString PinnedName = QStringLiteral("[Custom]");

// The glyph of a profile without a picture: a small rhombus.
QIcon DefaultGlyph()
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(120, 120, 120));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(4, 0), QPointF(8, 4), QPointF(4, 8), QPointF(0, 4)}));
    return QIcon(QPixmap::fromImage(image));
}

// The quick-access tree: a drag starts and ends only in the same tree and moves one profile.
class TQuickAccessTree : public QTreeWidget {
public:
    explicit TQuickAccessTree(QWidget* parent) : QTreeWidget(parent)
    {
        setObjectName("VSTQuickAccess");
        setToolTip(tr("Preset Quick Access"));
        setHeaderHidden(true);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setColumnCount(1);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    }
    std::function<void(int from, int to)> OnMove;

    // The drop's target place for a drag of row from: above a node inserts before it, on or
    // below it after it; -1 when the drop is not ours.
    int DropPlace(const QMimeData* mime, QPointF pos, int& from) const
    {
        if (!mime || !mime->hasFormat(RowMime)) return -1;
        const QStringList parts = QString::fromLatin1(mime->data(RowMime)).split(' ');
        if (parts.size() != 2 || parts[0] != Token()) return -1;
        bool ok = false;
        from = parts[1].toInt(&ok);
        if (!ok || from < 0 || from >= topLevelItemCount()) return -1;
        QTreeWidgetItem* at = itemAt(pos.toPoint());
        if (!at) return topLevelItemCount() - 1;
        const int row = indexOfTopLevelItem(at);
        const int before = pos.y() < visualItemRect(at).center().y() ? row : row + 1;
        return before > from ? before - 1 : before;
    }
    QString Token() const { return QString::number(reinterpret_cast<quintptr>(this), 16); }

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        if (items.size() != 1) return nullptr;
        auto* mime = new QMimeData;
        mime->setData(RowMime, (Token() + " " + QString::number(indexOfTopLevelItem(items[0]))).toLatin1());
        return mime;
    }
    QStringList mimeTypes() const override { return {RowMime}; }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        int from = 0;
        if (DropPlace(e->mimeData(), e->position(), from) >= 0) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        int from = 0;
        QTreeWidget::dragMoveEvent(e);
        if (DropPlace(e->mimeData(), e->position(), from) >= 0) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        int from = 0;
        const int to = DropPlace(e->mimeData(), e->position(), from);
        if (to < 0) {
            e->ignore();
            return;
        }
        // The tree is rebuilt from the set: the view moves nothing itself.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        if (to != from && OnMove) OnMove(from, to);
    }
};

} // namespace

TFrameProfileManager::TFrameProfileManager(TProfileSet& set, QWidget* parent) : QWidget(parent), FSet(set)
{
    setObjectName("FrameProfileManager");
    setMinimumHeight(32);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto* top = new QWidget(this);
    top->setObjectName("Panel_Top");
    top->setFixedHeight(33);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(2, 2, 2, 2);
    FCaption = new QLabel(tr("Profile"), top);
    FCaption->setObjectName("Label_Caption");
    bar->addWidget(FCaption);
    FCombo = new QComboBox(top);
    FCombo->setObjectName("CBProfile");
    FCombo->setToolTip(tr("Select Profile"));
    FCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(FCombo, 1);
    FOptions = new TFrOptionButton(top);
    FOptions->setObjectName("FrOptionButton");
    FOptions->setToolTip(tr("Options"));
    bar->addWidget(FOptions);
    outer->addWidget(top);

    auto* tree = new TQuickAccessTree(this);
    FTree = tree;
    outer->addWidget(FTree, 1);
    tree->OnMove = [this](int from, int to) { MoveProfile(from, to); };
    FTree->installEventFilter(this);
    connect(FTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        SelectProfile(FTree->indexOfTopLevelItem(item));
    });
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (FUpdating) return;
        RenameProfileTo(FTree->indexOfTopLevelItem(item), item->text(0));
    });
    connect(FCombo, &QComboBox::activated, this, [this](int index) { SelectProfile(index); });
    FCombo->installEventFilter(this);

    FMenu = new QMenu(this);
    FMenu->setObjectName("PopMenuProfile");
    auto add = [this](QMenu* menu, const char* name, const QString& caption, void (TFrameProfileManager::*run)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    FAdd = add(FMenu, "AddNewProfile1", tr("Add"), &TFrameProfileManager::AddProfile);
    FRename = add(FMenu, "Rename1", tr("Rename"), &TFrameProfileManager::RenameProfile);
    FDelete = add(FMenu, "DeleteCurrentProfile1", tr("Delete"), &TFrameProfileManager::DeleteProfile);
    FMenu->addSeparator()->setObjectName("N1");
    FUp = add(FMenu, "ItemUp1", tr("Move Up"), &TFrameProfileManager::MoveUp);
    FDown = add(FMenu, "ItemDown1", tr("Move Down"), &TFrameProfileManager::MoveDown);
    FMenu->addSeparator();
    QMenu* whole = FMenu->addMenu(tr("Whole Set"));
    whole->setObjectName("WholeSet1");
    add(whole, "Import1", tr("Load..."), &TFrameProfileManager::LoadWholeSet);
    add(whole, "Export1", tr("Save..."), &TFrameProfileManager::SaveWholeSet);
    FFactorySeparator = whole->addSeparator();
    FFactoryReset = add(whole, "FactoryReset1", tr("Factory Reset"), &TFrameProfileManager::FactoryReset);
    FOptions->SetMenu(FMenu);
    RebuildList();
}

void TFrameProfileManager::SetCaption(const QString& caption) { FCaption->setText(caption); }


bool TFrameProfileManager::UsePinnedItem() const
{
    return FSet.ProfileCount() > 0 && QString::fromStdString(FSet.ProfileName(0)) == PinnedName;
}

void TFrameProfileManager::RebuildList()
{
    FUpdating = true;
    FCombo->clear();
    FTree->clear();
    const QIcon glyph = DefaultGlyph();
    for (int i = 0; i < FSet.ProfileCount(); ++i) {
        const QString name = QString::fromStdString(FSet.ProfileName(i));
        QIcon icon = glyph;
        if (OnThumbnail)
            if (const QImage image = OnThumbnail(i); !image.isNull()) icon = QIcon(QPixmap::fromImage(image));
        FCombo->addItem(icon, name);
        auto* item = new QTreeWidgetItem(FTree, {name});
        item->setIcon(0, icon);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        if (!(i == 0 && UsePinnedItem())) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
    }
    if (OnThumbnail && FSet.ProfileCount() > 0) {
        const QSize size = FCombo->itemIcon(0).availableSizes().value(0, QSize(8, 8));
        FCombo->setIconSize(size);
        FTree->setIconSize(size);
    }
    FUpdating = false;
    SyncSelection();
}

void TFrameProfileManager::RefreshThumbnail(int index)
{
    if (!OnThumbnail || index < 0 || index >= FCombo->count() || index >= FTree->topLevelItemCount()) return;
    const QImage image = OnThumbnail(index);
    if (image.isNull()) return;
    const QIcon icon(QPixmap::fromImage(image));
    FCombo->setItemIcon(index, icon);
    FUpdating = true;
    FTree->topLevelItem(index)->setIcon(0, icon);
    FUpdating = false;
}

void TFrameProfileManager::SyncSelection()
{
    FUpdating = true;
    const int current = FSet.CurrentProfile();
    FCombo->setCurrentIndex(current);
    if (current >= 0 && current < FTree->topLevelItemCount()) FTree->setCurrentItem(FTree->topLevelItem(current));
    else FTree->setCurrentItem(nullptr);
    QString hint = tr("Selected Profile:") + "\r" +
                   (current >= 0 ? QString::fromStdString(FSet.ProfileName(current)) : tr("Not selected"));
    FCombo->setToolTip(hint);
    FUpdating = false;
    UpdateMenu();
}

void TFrameProfileManager::UpdateMenu()
{
    const int current = FSet.CurrentProfile();
    const bool pinnedFirst = UsePinnedItem() && current == 0;
    FRename->setEnabled(current >= 0 && !pinnedFirst);
    FDelete->setEnabled(current >= 0 && !pinnedFirst);
    const int lowest = UsePinnedItem() ? 1 : 0;
    FUp->setEnabled(current > lowest);
    FDown->setEnabled(current >= lowest && current < FSet.ProfileCount() - 1);
    // "Factory Reset" is offered where the set has a factory copy.
    const bool factory = !FSet.FactoryFilePath().empty();
    FFactoryReset->setVisible(factory);
    FFactorySeparator->setVisible(factory);
}

void TFrameProfileManager::ItemsChanged(int select)
{
    RebuildList();
    if (select >= 0 && select < FSet.ProfileCount() && select != FSet.CurrentProfile()) {
        if (OnApplyProfile) OnApplyProfile(select);
        else FSet.SetCurrentProfile(select);
    }
    SyncSelection();
    if (OnItemsChange) OnItemsChange();
}

void TFrameProfileManager::ShowError(const QString& text) { ShowErrorDialog(tr("Preset"), text, false); }

void TFrameProfileManager::AutoSave()
{
    if (AutoSaveProfile && OnSaveProfile && FSet.CurrentProfile() >= 0) OnSaveProfile(FSet.CurrentProfile());
}

void TFrameProfileManager::SelectProfile(int index)
{
    if (index < 0 || index >= FSet.ProfileCount()) return;
    if (index == FSet.CurrentProfile()) {
        SyncSelection();
        return;
    }
    if (OnBeforeProfileChange && !OnBeforeProfileChange(index)) {
        SyncSelection();  // the list shows the previous profile again
        return;
    }
    // The profile being left keeps what the painter changed in it: written with the selection.
    AutoSave();
    if (OnApplyProfile) OnApplyProfile(index);
    else FSet.SetCurrentProfile(index);
    try {
        FSet.Flush();
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    SyncSelection();
}

std::string TFrameProfileManager::SelectedProfileName() const
{
    const int current = FSet.CurrentProfile();
    return current >= 0 && current < FSet.ProfileCount() ? FSet.ProfileName(current) : std::string("Not selected");
}

bool TFrameProfileManager::SelectProfileNamed(const std::string& name)
{
    for (int i = 0; i < FSet.ProfileCount(); ++i) {
        if (FSet.ProfileName(i) != name) continue;
        SelectProfile(i);
        return FSet.CurrentProfile() == i;
    }
    return false;
}

QString TFrameProfileManager::SuggestName(const TProfileSet& set, int selected)
{
    if (selected < 0 || selected >= set.ProfileCount()) return tr("New") + " " + tr("Profile");
    const QString base = QString::fromStdString(set.ProfileName(selected));
    static const QRegularExpression numbered(QStringLiteral(" \\(([1-9])\\)$"));
    const QRegularExpressionMatch m = numbered.match(base);
    for (int n = 1;; ++n) {
        const QString name = m.hasMatch() ? base.left(base.size() - 4) + " (" + m.captured(1) + QString::number(n) + ")"
                                          : base + " (" + QString::number(n) + ")";
        if (set.NameRefusal(name.toStdString(), -1).empty()) return name;
    }
}

void TFrameProfileManager::AddProfile()
{
    AutoSave();
    QString name = SuggestName(FSet, FSet.CurrentProfile());
    // Asked again until the name is free or the painter cancels (a scripted answer that repeats
    // a taken name ends after a few rounds).
    for (int round = 0;; ++round) {
        if (round == 20) return;
        QInputDialog dialog(this);
        dialog.setWindowTitle(tr("Add New Profile"));
        dialog.setLabelText(tr("New Profile name:"));
        dialog.setTextValue(name);
        if (TModalAnswerer::Exec(dialog, dialog.labelText()) != QDialog::Accepted) return;
        name = dialog.textValue().trimmed();
        const std::string why = FSet.NameRefusal(name.toStdString(), -1);
        if (why.empty()) break;
        ShowError(why.find("taken") != std::string::npos ? tr("Name duplicated. Please try again.") : QString::fromStdString(why));
    }
    try {
        TProfileSetUpdate update(FSet);
        int index = FSet.AddProfile(name.toStdString());
        if (OnSaveProfile) OnSaveProfile(index);  // the new profile starts as the current values
        if (!AddToBottom) {
            const int top = UsePinnedItem() ? 1 : 0;
            FSet.MoveProfile(index, top);
            index = top;
        }
        // Made current without applying: the panel holds its values already.
        auto apply = std::exchange(FSet.OnApplyProfile, nullptr);
        FSet.SetCurrentProfile(index);
        FSet.OnApplyProfile = std::move(apply);
        update.Commit();
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    ItemsChanged(-1);
}

void TFrameProfileManager::RenameProfile()
{
    const int index = FSet.CurrentProfile();
    if (index < 0 || (index == 0 && UsePinnedItem())) return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Edit profile name"));
    dialog.setLabelText(tr("Name:"));
    dialog.setTextValue(QString::fromStdString(FSet.ProfileName(index)));
    if (TModalAnswerer::Exec(dialog, dialog.labelText()) != QDialog::Accepted) return;
    RenameProfileTo(index, dialog.textValue().trimmed());
}

bool TFrameProfileManager::RenameProfileTo(int index, const QString& name)
{
    if (index < 0 || index >= FSet.ProfileCount() || (index == 0 && UsePinnedItem())) return false;
    if (name.toStdString() == FSet.ProfileName(index)) return true;
    const std::string why = FSet.NameRefusal(name.toStdString(), index);
    bool renamed = why.empty();
    if (!renamed) {
        ShowError(QString::fromStdString(why));
    } else {
        try {
            FSet.RenameProfile(index, name.toStdString());
        } catch (const EQuilloraError& e) {
            renamed = FSet.ProfileName(index) == name.toStdString();
            ShowError(QString::fromStdString(e.what()));
        }
    }
    ItemsChanged(-1);
    return renamed;
}

void TFrameProfileManager::DeleteProfile()
{
    const int index = FSet.CurrentProfile();
    if (index < 0 || (index == 0 && UsePinnedItem())) return;
    const QString name = QString::fromStdString(FSet.ProfileName(index));
    if (ShowOKCancelDialog(tr("Delete profile"), tr("Delete profile") + QString(" '%1'?").arg(name), false) != mrOK) return;
    bool withData = false;
    if (FSet.HasDataFolder(index))
        withData = ShowOKCancelDialog(tr("Delete profile"), tr("Delete texture file too?"), false) == mrOK;
    try {
        FSet.DeleteProfile(index, withData);
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    ItemsChanged(std::clamp(index, 0, FSet.ProfileCount() - 1));
}

void TFrameProfileManager::MoveUp()
{
    const int index = FSet.CurrentProfile();
    if (index > (UsePinnedItem() ? 1 : 0)) MoveProfile(index, index - 1);
}

void TFrameProfileManager::MoveDown()
{
    const int index = FSet.CurrentProfile();
    if (index >= (UsePinnedItem() ? 1 : 0) && index < FSet.ProfileCount() - 1) MoveProfile(index, index + 1);
}

void TFrameProfileManager::MoveProfile(int from, int to)
{
    // A pinned "[Custom]" stays first.
    if (UsePinnedItem() && (from == 0 || to == 0)) return;
    try {
        FSet.MoveProfile(from, to);
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
    }
    // The moved profile is selected.
    ItemsChanged(to);
}

void TFrameProfileManager::LoadWholeSet()
{
    const QString filter = QString("Config Files (*.cfg)");
    QFileDialog dialog(this, tr("Open Config File"), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (TModalAnswerer::Exec(dialog, dialog.windowTitle()) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    try {
        // The set's own applying waits for the host's below; a refused file hands it back too.
        struct TApplyHeld {
            TProfileSet& Set;
            decltype(TProfileSet::OnApplyProfile) Apply = std::exchange(Set.OnApplyProfile, nullptr);
            ~TApplyHeld() { Set.OnApplyProfile = std::move(Apply); }
        } held{FSet};
        if (!FSet.LoadWholeSetFromFile(file.toStdString())) return;
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    // The set's first profile reaches the panel through the host.
    const int first = FSet.ProfileCount() > 0 ? 0 : -1;
    RebuildList();
    if (first >= 0 && OnApplyProfile) OnApplyProfile(first);
    SyncSelection();
    if (OnItemsChange) OnItemsChange();
    if (FSet.ProfileCount() > 0)
        ShowInfoDialog(tr("Preset"), tr("File %1 copied sucessfully.").arg(file), false);
}

void TFrameProfileManager::SaveWholeSet()
{
    QFileDialog dialog(this, tr("Save Config To File"), QString(), QString("Config Files (*.cfg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("cfg");
    if (TModalAnswerer::Exec(dialog, dialog.windowTitle()) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    AutoSave();
    try {
        FSet.ExportWholeSet(file.toStdString());
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    ShowInfoDialog(tr("Preset"), tr("File %1 exported sucessfully.").arg(file), false);
}

void TFrameProfileManager::FactoryReset()
{
    if (FSet.FactoryFilePath().empty()) return;
    // Every preset of the set is replaced: asked first.
    if (ShowOKCancelDialog(tr("Factory Reset"),
                           tr("All presets of this list are replaced by the factory presets. Do you want to proceed?"),
                           false) != mrOK)
        return;
    try {
        FSet.RestoreFactoryDefault();
    } catch (const EQuilloraError& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    ItemsChanged(FSet.ProfileCount() > 0 ? std::max(0, FSet.StoredLastUsed()) : -1);
}

bool TFrameProfileManager::eventFilter(QObject* watched, QEvent* e)
{
    // While a name is edited in place the keys go to the editor, not here.
    if (watched == FTree && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        QTreeWidgetItem* item = FTree->currentItem();
        if (item && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            SelectProfile(FTree->indexOfTopLevelItem(item));
            return true;
        }
        if (item && key == Qt::Key_Insert) {
            AddProfile();
            return true;
        }
        if (item && key == Qt::Key_Delete) {
            SelectProfile(FTree->indexOfTopLevelItem(item));
            DeleteProfile();
            return true;
        }
    }
    if (watched == FTree && e->type() == QEvent::KeyRelease) {
        // Walking the list with the keys loads each profile reached.
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (QTreeWidgetItem* item = FTree->currentItem()) SelectProfile(FTree->indexOfTopLevelItem(item));
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFrameProfileManager::FlushCurrent(const std::function<void(const QString&)>& showError)
{
    const int current = FSet.CurrentProfile();
    if (current < 0 || FSet.WriteRefused()) return;
    try {
        TProfileSetUpdate update(FSet);
        if (OnSaveProfile) OnSaveProfile(current);
        update.Commit();
    } catch (const EQuilloraError& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

} // namespace quillora
