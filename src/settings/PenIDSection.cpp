/*
 * Builds the pen profile editor on a settings page and keeps its widgets and the selected profile
 * in step, both ways. Choosing a profile in the manager makes it current in FSet, whose callback
 * fills the widgets through LoadWidgets; an edit or a new tilt goes through WriteCurrent into the
 * storage and out to disk. FLoading keeps the first path from setting off the second. For a new
 * pen, PenProfileCreated names the profile before PenProfileApplied selects it.
 */
#include "settings/PenIDSection.h"

#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/FormSettings.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quillora {

namespace {

// LoadWidgets and SaveWidgets share these keys; after a rename, values already stored are no
// longer found and the defaults are shown instead.
constexpr const char* DisplayNameKey = "Edit_PenID_DisplayName_Text";
constexpr const char* LayerIndexKey = "SpinEdit_PenID_LayerIndex_Value";
constexpr const char* TiltXKey = "Label_PenID_TiltX_Caption";
constexpr const char* TiltYKey = "Label_PenID_TiltY_Caption";

// A stored tilt: a finite angle within a half turn, else upright.
double PenTiltAngle(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Out of range values are dropped, not clamped: "-45.5" gives -45.5 and "180" stays, but
    // "181", "nan" and an empty text give 0.
    return ok && std::isfinite(v) && std::abs(v) <= 180.0 ? v : 0.0;
}

} // namespace

TPenIDSection::TPenIDSection(TFormSettings& form, const std::string& folder) : QObject(&form)
{
    setObjectName("PenIDSection");
    if (!folder.empty()) FSet.Bind(folder);
    auto* page = form.findChild<QScrollArea*>("scScrollBox_Debug");
    QWidget* inner = page ? page->widget() : nullptr;
    auto* layout = inner ? qobject_cast<QVBoxLayout*>(inner->layout()) : nullptr;
    auto* section = new TRollUpPanel(inner ? inner : &form, "scExPanel_Debug_PenID", Tr("PenID"));
    FDisplayName = new QLineEdit(section->Content());
    FDisplayName->setObjectName("Edit_PenID_DisplayName");
    FDisplayName->setText(QStringLiteral("PenID Display Name"));
    FDisplayName->setToolTip(Tr("The brush and colour presets of this name are selected with the pen"));
    section->ContentLayout()->addWidget(FDisplayName);
    FManager = new TFrameProfileManager(FSet, section->Content());
    FManager->setObjectName("PenIDProfileManager");
    FManager->SetCaption(Tr("Profile"));
    FManager->setMinimumHeight(FManager->fontMetrics().height() * 6 + 40);
    section->ContentLayout()->addWidget(FManager);
    auto* rows = new QFormLayout;
    FLayerIndex = new QSpinBox(section->Content());
    FLayerIndex->setObjectName("SpinEdit_PenID_LayerIndex");
    FLayerIndex->setRange(0, 99);
    rows->addRow(Tr("Layer"), FLayerIndex);
    FTiltX = new QLabel(QStringLiteral("0"), section->Content());
    FTiltX->setObjectName("Label_PenID_TiltX");
    FTiltY = new QLabel(QStringLiteral("0"), section->Content());
    FTiltY->setObjectName("Label_PenID_TiltY");
    rows->addRow(Tr("Tilt X"), FTiltX);
    rows->addRow(Tr("Tilt Y"), FTiltY);
    section->ContentLayout()->addLayout(rows);
    if (layout) {
        const int last = layout->count() - 1;
        const bool stretch = last >= 0 && layout->itemAt(last)->spacerItem();
        layout->insertWidget(stretch ? last : layout->count(), section);
    }
    FSet.OnApplyProfile = [this](const TProfileSet&, int index) { LoadWidgets(index); };
    FManager->OnSaveProfile = [this](int index) { SaveWidgets(index); };
    FManager->OnApplyProfile = [this](int index) {
        // Must come before the association is sent, because the name and tilts passed on are read
        // back from the widgets that this selection fills.
        FSet.SetCurrentProfile(index);
        if (OnApplyAssociation) OnApplyAssociation(FDisplayName->text().toStdString(), TiltX(), TiltY());
        return true;
    };
    connect(FDisplayName, &QLineEdit::editingFinished, this, [this] { WriteCurrent(); });
    // Unlike editingFinished, which setText does not emit, valueChanged also fires when code sets
    // the value, so WriteCurrent has to check FLoading.
    connect(FLayerIndex, &QSpinBox::valueChanged, this, [this] { WriteCurrent(); });
}

double TPenIDSection::TiltX() const { return PenTiltAngle(FTiltX->text()); }
double TPenIDSection::TiltY() const { return PenTiltAngle(FTiltY->text()); }

void TPenIDSection::SetTilt(double pitch, double roll)
{
    // The labels are where the current tilt is held; TiltX and TiltY parse their text.
    // QString::number keeps six significant digits, so 12.3456789 is read back as 12.3457.
    FTiltX->setText(QString::number(pitch));
    FTiltY->setText(QString::number(roll));
    WriteCurrent();
}

void TPenIDSection::Init()
{
    // Kept as it is on disk: the pens' profiles are never written over a file not read.
    if (const std::string problem = FSet.LoadBoundFile(); !problem.empty()) ConsoleSay("Pen profiles not read: " + problem);
    // Done after a failed load as well, so the list shows whatever the set then holds. No profile
    // is selected here.
    FManager->RebuildList();
}

void TPenIDSection::LoadWidgets(int index)
{
    const TMemIniFile& s = FSet.Storage();
    const std::string section = TProfileSet::SectionName(index);
    // Changing the layer index below emits valueChanged while the labels still show the previous
    // profile's tilts. Without this flag WriteCurrent would save those old tilts into the current
    // profile.
    FLoading = true;
    FDisplayName->setText(QString::fromStdString(s.ReadString(section, DisplayNameKey, "")));
    // A missing index becomes 0, and a stored 150 becomes 99, the upper end of the range set in
    // the constructor.
    FLayerIndex->setValue(std::clamp(s.ReadInteger(section, LayerIndexKey, 0), FLayerIndex->minimum(), FLayerIndex->maximum()));
    FTiltX->setText(QString::number(PenTiltAngle(QString::fromStdString(s.ReadString(section, TiltXKey, "0")))));
    FTiltY->setText(QString::number(PenTiltAngle(QString::fromStdString(s.ReadString(section, TiltYKey, "0")))));
    FLoading = false;
}

// Changes only the set's storage; WriteCurrent does the flush after it. An index outside the list
// is ignored, so no section is written for a profile that does not exist.
void TPenIDSection::SaveWidgets(int index)
{
    if (index < 0 || index >= FSet.ProfileCount()) return;
    TMemIniFile& s = FSet.EditStorage();
    const std::string section = TProfileSet::SectionName(index);
    s.WriteString(section, DisplayNameKey, FDisplayName->text().toStdString());
    s.WriteInteger(section, LayerIndexKey, FLayerIndex->value());
    s.WriteString(section, TiltXKey, FTiltX->text().toStdString());
    s.WriteString(section, TiltYKey, FTiltY->text().toStdString());
}

void TPenIDSection::WriteCurrent()
{
    // A negative current index means no profile is selected: the widgets keep the edit, but
    // nothing is stored.
    if (FLoading || FSet.CurrentProfile() < 0) return;
    SaveWidgets(FSet.CurrentProfile());
    try {
        FSet.Flush();
    } catch (const EQuilloraError& e) {
        // The exception ends here because this runs from Qt slots, which must not let one escape.
        if (OnError) OnError(e.what());
    }
}

void TPenIDSection::ClearProfiles()
{
    // Spans all the deletions so that Commit covers them together. They run from the last profile
    // down, which leaves the indexes of the remaining ones unchanged.
    TProfileSetUpdate update(FSet);
    while (FSet.ProfileCount() > 0) FSet.DeleteProfile(FSet.ProfileCount() - 1);
    update.Commit();
    FManager->RebuildList();
}

void TPenIDSection::PenProfileCreated(const std::string& displayName)
{
    // The new profile must already stand at the end of the list: with three profiles it is index
    // 2. An empty list gives -1 and nothing happens.
    const int index = FSet.ProfileCount() - 1;
    if (index < 0) return;
    FSet.EditStorage().WriteString(TProfileSet::SectionName(index), DisplayNameKey, displayName);
    // Does not emit editingFinished, so the new name is not written into the profile that is still
    // selected.
    FDisplayName->setText(QString::fromStdString(displayName));
    FManager->RebuildList();
}

void TPenIDSection::PenProfileApplied(bool created)
{
    // A new pen's profile was not applied by the switcher: it becomes the selected one now, so
    // what the painter edits next lands in that pen's profile.
    if (created) FSet.SetCurrentProfile(FSet.ProfileCount() - 1);
    try {
        FSet.Flush();
    } catch (const EQuilloraError& e) {
        if (OnError) OnError(e.what());
    }
    FManager->SyncSelection();
    // Runs even when the flush failed, so the pen's choices still reach the listener for this
    // session.
    if (OnApplyAssociation) OnApplyAssociation(FDisplayName->text().toStdString(), TiltX(), TiltY());
}

} // namespace quillora
