// What the painting engine tells the settings window and asks it: the undo row of the System
// section, the system mode, and whether a painting made in a lite mode is converted.
#include "settings/FormSettings.h"

#include "foundation/Formatting.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/RollUpPanel.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quillora {

void TFormSettings::BuildUndoRow()
{
    TRollUpPanel* system = Section("scExPanel_System");
    if (!system) return;
    auto* row = new QWidget(system->Content());
    row->setObjectName("Panel_UndoBuffer");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    FUndoClearButton = new QPushButton(row);
    FUndoClearButton->setObjectName("Button_UndoBufferClear");
    FUndoClearButton->setToolTip(Tr("Clear Undo Buffer"));
    FUndoMemoryLabel = new QLabel(Tr("xxx MB Free"), row);
    FUndoMemoryLabel->setObjectName("Label_Undo_Mem_Free");
    layout->addWidget(FUndoClearButton, 1);
    layout->addWidget(FUndoMemoryLabel, 1);
    // Under the undo levels' list.
    QBoxLayout* content = system->ContentLayout();
    int at = content->count();
    if (auto* levels = system->findChild<QComboBox*>("ComboBox_UndoLevel"))
        for (int i = 0; i < content->count(); ++i)
            if (QWidget* w = content->itemAt(i)->widget(); w && (w == levels || w->isAncestorOf(levels))) at = i + 1;
    content->insertWidget(at, row);
    ShowUndoBufferUse(0);
    connect(FUndoClearButton, &QPushButton::clicked, this, [this] { FHost.ClearUndoBuffer(); });
}

void TFormSettings::ShowUndoBufferUse(int steps)
{
    if (FUndoClearButton) FUndoClearButton->setText(Tr("Clear") + QStringLiteral(" (%1)").arg(steps));
}

void TFormSettings::ReportMemoryUsage(int freeMB)
{
    if (!FUndoMemoryLabel || !FUndoMemoryLabel->isVisible()) return;
    // 0: no free-memory query of the driver answered.
    const QString amount = freeMB > 0 ? QString::fromStdString(FormatMegabytes(freeMB)) : Tr("unknown");
    FUndoMemoryLabel->setText(Tr("Free") + QStringLiteral(": ") + amount);
}

void TFormSettings::SetSystemMode(int mode)
{
    // The list offers the first three modes.
    if (mode >= 0 && mode <= 2) FModel.SetItemIndex(TSettingId::sComboBoxEx_System_Mode, mode);
}

QString TFormSettings::LiteToFullQuestion()
{
    return Tr("Artwork done in Lite Mode won't appear correctly in Full Mode.") + QStringLiteral("\n\n") +
           Tr("Do you want to convert it into Full Mode?");
}

bool TFormSettings::ConfirmLiteToFullConversion()
{
    return ShowMessageDialog(Tr("Confirmation"), LiteToFullQuestion(), mbYes | mbNo, 89, QColor(0, 120, 215), false) ==
           mrYes;
}

} // namespace quillora
