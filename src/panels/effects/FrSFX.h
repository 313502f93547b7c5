#pragma once
// The special-effects panel: a control map whose colour channels act as water sources, sinks
// and blocks for a timed run of simulation frames (GO), an optional source colour map, the
// frame counter with its length modulated by the map, and the floating-ink mode with its flow.
// The values are settings rows (the simulation support applies them to the effects manager);
// the panel loads the maps, starts and follows the run, and shows the counts.

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace quillora {

class TColorPanelHost;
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

    // The GO button pressed or released as a painter does.
    void SetRunning(bool on);
    bool Running() const;
    // The control code: the control map's pixel (0, 0) as 0..1 floats; opaque black without one.
    // (Read by the effects manager for the run's modulated length.)
    // The counter label, the Mod indicator and the hints of Mod and Max Frame Count.
    void RefreshCountHints();

private:
    void Build();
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
};

} // namespace quillora
