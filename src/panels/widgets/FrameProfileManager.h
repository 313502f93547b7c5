#pragma once
// TFrameProfileManager: the preset list a panel embeds. A bar with the caption, the profile list
// (a combo box with each profile's picture) and the options button, whose menu adds, renames,
// deletes and moves profiles, loads and saves the whole set and restores the factory set; under
// it the quick-access tree of the profiles, which takes drag moves, in-place renaming and the
// keys Enter (load), Insert (add) and Delete (delete).
//
// The frame edits the panel's TProfileSet and has the set write its file once per change; the
// panel (the host) applies a profile, saves its current values into one and draws pictures
// through the callbacks below.

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "params/ProfileSet.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;

namespace quillora {

class TFrOptionButton;

class TFrameProfileManager : public QWidget {
public:
    explicit TFrameProfileManager(TProfileSet& set, QWidget* parent = nullptr);

    // ---- the host's part
    // Applies profile index to the panel; false when the panel refused it (nothing changed).
    std::function<bool(int index)> OnApplyProfile;
    // Writes the panel's current values into profile index (its name stays).
    std::function<void(int index)> OnSaveProfile;
    // The panel's values written into the current preset and the file (at the end of a run); a set
    // whose file could not be read is left alone.
    void FlushCurrent(const std::function<void(const QString&)>& showError);
    // The profile's picture; without it every item shows the frame's small glyph.
    std::function<QImage(int index)> OnThumbnail;
    // Asked before a selection; false keeps the previous profile and applies nothing.
    std::function<bool(int index)> OnBeforeProfileChange;
    // After the list changed (add, rename, delete, move, load, factory reset).
    std::function<void()> OnItemsChange;
    // New profiles go to the end instead of the top (under a pinned "[Custom]").
    bool AddToBottom = false;
    // The profile being left is saved before another is selected or added.
    bool AutoSaveProfile = true;
    void SetCaption(const QString& caption);

    TProfileSet& Set() { return FSet; }
    int CurrentProfile() const { return FSet.CurrentProfile(); }
    // The first profile is "[Custom]": it stays first and keeps its name.
    bool UsePinnedItem() const;

    // ---- parts, for the panel and the tests
    QComboBox* ProfileCombo() const { return FCombo; }
    QTreeWidget* QuickAccess() const { return FTree; }
    TFrOptionButton* OptionButton() const { return FOptions; }
    QMenu* Menu() const { return FMenu; }

    // Rebuilds the list and the quick-access tree from the set, with every picture, and shows
    // the current profile.
    void RebuildList();
    // Redraws one profile's picture.
    void RefreshThumbnail(int index);
    // Shows the current profile as selected (after the host applied one by itself).
    void SyncSelection();

    // ---- the menu's commands (each asks what it needs through modal dialogs)
    void SelectProfile(int index);
    // The selected profile's name; "Not selected" when none is.
    std::string SelectedProfileName() const;
    // Selects the first profile of that name as a click would; false when none has it (then
    // nothing changes).
    bool SelectProfileNamed(const std::string& name);
    void AddProfile();
    void RenameProfile();
    // Renames profile index to name: refused names keep the old one and say why.
    bool RenameProfileTo(int index, const QString& name);
    void DeleteProfile();
    void MoveUp();
    void MoveDown();
    // Moves profile from to index to (the quick-access drag).
    void MoveProfile(int from, int to);
    void LoadWholeSet();
    void SaveWholeSet();
    void FactoryReset();

    // The name "Add" suggests: "New Profile" with none selected, else the selected name
    // numbered " (1)", " (2)" ... (a trailing " (d)" counts on) that no profile has.
    static QString SuggestName(const TProfileSet& set, int selected);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void UpdateMenu();
    void ItemsChanged(int select);
    void ShowError(const QString& text);
    void AutoSave();

    TProfileSet& FSet;
    QLabel* FCaption = nullptr;
    QComboBox* FCombo = nullptr;
    TFrOptionButton* FOptions = nullptr;
    QMenu* FMenu = nullptr;
    QTreeWidget* FTree = nullptr;
    QAction *FAdd = nullptr, *FRename = nullptr, *FDelete = nullptr, *FUp = nullptr, *FDown = nullptr;
    QAction *FFactoryReset = nullptr, *FFactorySeparator = nullptr;
    bool FUpdating = false;
};

} // namespace quillora
