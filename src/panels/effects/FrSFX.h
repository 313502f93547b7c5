#pragma once
// The special-effects panel: a control map whose colour channels act as water sources, sinks
// and blocks for a timed run of simulation frames (GO), an optional source colour map, the
// frame counter with its length modulated by the map, and the floating-ink mode with its flow.
// The values are settings rows (the simulation support applies them to the effects manager);
// the panel loads the maps, starts and follows the run, and shows the counts.

#include "params/PresetManagers.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace quillora {

class TColorPanelHost;
class TFrameProfileManager;
class TScrollPlace;
class TFrGradientEditSet;
class TPaintingSession;
struct TColorPanelFolders;
class TRollUpPanel;
class TSettingsModel;
class TUIRefImage;
class TWidgetBinder;

// What the panel asks of the program. Pure: the main window implements all of it.
class TSFXPanelHost {
public:
    virtual ~TSFXPanelHost() = default;
    // The canvas's GL context current (the maps are uploaded).
    virtual void MakeCurrent() = 0;
    // One undo step of the active layer, saved before a run starts.
    virtual void SaveRunUndoStep() = 0;
    // The frame loop runs (it may have gone idle).
    virtual void WakeFrames() = 0;
    // Every view redraws its content (the palette or the flow changed).
    virtual void ContentChanged() = 0;
    // The largest picture side the GPU takes.
    virtual int MaxTextureSide() = 0;
    // A picture file to open ("" when cancelled).
    virtual std::string AskPictureFile(const std::string& caption) = 0;
    // The floating-ink palette editor's window and its preset folders.
    virtual TColorPanelHost& PaletteHost() = 0;
    virtual TColorPanelFolders PaletteFolders() = 0;
    // The map files the panels held at the end of the last run ("" none), and the ones they hold now.
    virtual std::string StoredMapFile(const std::string& name) = 0;
    virtual void StoreMapFile(const std::string& name, const std::string& file) = 0;
    // A message to the painter (a preset file that cannot be read).
    virtual void ShowError(const QString& text) = 0;
    // "Output...": the sequence export, over the maps of the panels' sequence folders.
    virtual void OutputSequence() = 0;
};

class TFrSFX : public QWidget {
public:
    TFrSFX(TPaintingSession& session, TSFXPanelHost& host, QWidget* parent = nullptr);
    ~TFrSFX() override;

    TUIRefImage* ControlMapPanel() const { return FCtrlMap; }
    TUIRefImage* ColorMapPanel() const { return FColMap; }
    QToolButton* GoButton() const { return FGo; }
    QLabel* FrameCounterLabel() const { return FCounter; }
    QProgressBar* ModIndicator() const { return FModIndicator; }
    // The floating-ink palette: its edits draw the "SuminagashiLUT" texture.
    TFrGradientEditSet* PaletteEditor() const { return FPalette; }
    TRollUpPanel* Section(const char* objectName) const;
    TFrameProfileManager* Presets() const { return FPresetFrame; }
    // The presets ("SFX.cfg"): the painting's set, opened as the program started.
    TProfileSet& PresetSet() { return FPresets; }
    QComboBox* DisplayCombo() const { return FDisplay; }
    QPushButton* OutputButton() const { return FOutput; }
    // The display mode the canvas shows: 0 none, 1 the control map, 2 what it does, 3 the colour map.
    int SFXDisplayMode() const;

    // ---- sequences (the batch export drives these)
    // The numbered map files of the two panels' sequence folders.
    std::vector<std::string> GetCtrlMapFileList() const;
    std::vector<std::string> GetColMapFileList() const;
    // True without loading when the panel holds that file already; else the load's result.
    bool OnLoadSrcCtrlMapFrame(int frameIndex, const std::string& fileName);
    bool OnLoadSrcColMapFrame(int frameIndex, const std::string& fileName);
    // One run of the effect to its end, as GO starts it (the paper cleared and wetted first when
    // asked); false when aborted() said so before it ended.
    bool PerformSim(bool startAnew, bool wetPaperFirst, const std::function<bool()>& aborted,
                    const std::function<void()>& step);
    // Writes the current preset (the panel's values at the end of the run).
    void FlushPreset();

    // The GO button pressed or released as a painter does.
    void SetRunning(bool on);
    bool Running() const;
    // The control code: the control map's pixel (0, 0) as 0..1 floats; opaque black without one.
    // (Read by the effects manager for the run's modulated length.)
    // The counter label, the Mod indicator and the hints of Mod and Max Frame Count.
    void RefreshCountHints();

private:
    void Build();
    void InitPresets();
    bool ApplyPreset(int index);
    void SavePreset(int index);
    void ApplyDisplay();
    void UpdateOutputButtonEnabled();
    void RestoreMapFiles();
    void MakeMapPanels();
    void MapLoaded(int which);
    void MapCleared(int which);
    void GoToggled(bool down);
    void CounterTick();
    void CounterReset();
    void SettingChanged(int id);
    void UpdateFloatingInkControls();
    void ApplyPalette();

    TPaintingSession& FSession;
    TSettingsModel& FModel;
    TSFXPanelHost& FHost;
    std::unique_ptr<TWidgetBinder> FBinder;
    unsigned FToken = 0;
    TUIRefImage *FCtrlMap = nullptr, *FColMap = nullptr;
    QToolButton *FGo = nullptr, *FMod = nullptr;
    QLabel* FCounter = nullptr;
    QProgressBar* FModIndicator = nullptr;
    QWidget* FMaxCount = nullptr;
    QWidget* FFloatingInkBottom = nullptr;
    TFrGradientEditSet* FPalette = nullptr;
    QComboBox* FDisplay = nullptr;
    QPushButton* FOutput = nullptr;
    TProfileSet& FPresets;  // the painting's, opened as the program started
    TFrameProfileManager* FPresetFrame = nullptr;
    TScrollPlace* FScrollPlace = nullptr;
    bool FRestoringMaps = false;
};

} // namespace quillora
