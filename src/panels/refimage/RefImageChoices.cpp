/*
 * Keeps a reference image panel's choices in two stores: its two folders in the ini section named
 * after the form, and its flip, auto-reload and rolled-up switches in the settings model.
 * Restoring sets the panel from both and only then hooks the controls, so later switch changes go
 * straight to the model. Saving therefore has just the folders left to write.
 */
#include "panels/refimage/RefImageChoices.h"

#include "files/ui/FrameImageLoader.h"
#include "files/ui/FrameNavigator.h"
#include "foundation/IniFile.h"
#include "panels/RollUpPanel.h"
#include "panels/refimage/UIRefImage.h"

#include <QAction>
#include <QToolButton>

#include <filesystem>

namespace quillora {

namespace {

using enum TSettingId;

struct TRefImageRows {
    const char* Form;
    TSettingId Flip, AutoReload, SequenceRolledUp;
};

constexpr TRefImageRows Rows[] = {
    {"UIRefImageOverlay", sUIRefImageOverlay_SpdBtn_Flip, sUIRefImageOverlay_Autoreload1,
     sUIRefImageOverlay_scExPanel_Sequence},
    {"UIRefImageUnderlay", sUIRefImageUnderlay_SpdBtn_Flip, sUIRefImageUnderlay_Autoreload1,
     sUIRefImageUnderlay_scExPanel_Sequence},
};

// Compares the text of the name; null for a form outside the table, which then gets its folders
// restored but no switches.
const TRefImageRows* RowsOf(const std::string& form)
{
    for (const TRefImageRows& r : Rows)
        if (form == r.Form) return &r;
    return nullptr;
}

constexpr const char* LastPathKey = "LastPath";
constexpr const char* SequenceFolderKey = "FrFolderEdit_MapSeq.FolderName";

} // namespace

// With a null ini the folders stay as they are and the switches are still restored. The handlers
// hold the model by reference, so it must outlive the panel.
void RestoreRefImageChoices(TUIRefImage& panel, TSettingsModel& model, const std::string& form, const TMemIniFile* ini)
{
    if (ini) {
        // A folder that is gone is not offered again.
        std::error_code ec;
        const std::string last = ini->ReadString(form, LastPathKey, "");
        if (!last.empty() && std::filesystem::is_directory(last, ec)) panel.Loader()->InitDir = last;
        const std::string sequence = ini->ReadString(form, SequenceFolderKey, "");
        if (!sequence.empty() && std::filesystem::is_directory(sequence, ec)) panel.FolderEdit()->SetFolderName(sequence);
    }
    const TRefImageRows* rows = RowsOf(form);
    if (!rows) return;
    // A toggle, not a setter: calling it when both already agree would break the match.
    if (panel.Flipped() != model.Checked(rows->Flip)) panel.ToggleFlip();
    panel.SetAutoReload(model.Checked(rows->AutoReload));
    panel.SetSeqPanelRolledUp(model.Checked(rows->SequenceRolledUp));
    // From here on the model follows the painter.
    if (auto* flip = panel.findChild<QToolButton*>(QStringLiteral("SpdBtn_Flip")))
        QObject::connect(flip, &QToolButton::toggled, &panel, [&model, id = rows->Flip](bool down) { model.SetChecked(id, down); });
    if (QAction* reload = panel.MenuAction(QStringLiteral("Autoreload1")))
        QObject::connect(reload, &QAction::toggled, &panel, [&model, id = rows->AutoReload](bool on) { model.SetChecked(id, on); });
    if (auto* section = panel.findChild<TRollUpPanel*>(QStringLiteral("scExPanel_Sequence"))) {
        // Assigning replaces the callback, so the earlier one is copied and still runs first.
        auto before = section->OnRollChange;
        section->OnRollChange = [before, &model, id = rows->SequenceRolledUp](bool rolledUp) {
            if (before) before(rolledUp);
            model.SetChecked(id, rolledUp);
        };
    }
}

// An empty folder is written too; restoring skips it.
void SaveRefImageFolders(const TUIRefImage& panel, const std::string& form, TMemIniFile& ini)
{
    ini.WriteString(form, LastPathKey, panel.Loader()->InitDir);
    ini.WriteString(form, SequenceFolderKey, panel.FolderEdit()->FolderName());
}

} // namespace quillora
