#pragma once
// The paper material panel: the paper's presets ("Paper", one data folder per preset holding
// its own height field and disorder map), the main sliders (texture, granulation, roughness,
// absorbency, darkening, flow, deposition), the tint, and the fine controls of the paper model in
// their sections and tabs. Every control is a settings row bound by its objectName; the
// simulation reads the rows, and the panel's material rules derive the fine controls from the
// main sliders. Pictures are checked whole before they replace a preset's picture.

#include "engine/artwork/PaperFolder.h"
#include "foundation/Colors.h"
#include "params/SettingsTable.h"

#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <string>

class QComboBox;
class QPushButton;
class QToolButton;
class QScrollArea;
class QTabWidget;
class QTimer;

namespace quillora {

class TPaintingSession;
class TPaperMaterialRules;
class TWidgetBinder;
class TFrameImageLoader;
class TRollUpPanel;

// What the paper material panel asks of the program. Pure: the main window implements all of it.
class TPaperMatPanelHost {
public:
    virtual ~TPaperMatPanelHost() = default;
    // The paper's look changed: the views re-render.
    virtual void PaperLookChanged() = 0;
    // Loads the folder's pictures (level lod) into the painting with its context current;
    // false with error set when a picture is refused (the textures are then as they were).
    virtual bool LoadPaperTextures(const std::string& folder, int lod, TPaperTexturesLoaded& loaded,
                                   std::string& error) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual bool SimulationPausedByUser() const = 0;
    virtual void SetSimulationPausedByUser(bool paused) = 0;
    // A recorded command of the paper panel (while recording).
    virtual void RecordCommand(char command, float p0, float p1) = 0;
};

class TFrPaperMat : public QWidget {
public:
    // The ten tint colours of the palette (0xRRGGBB).
    static constexpr std::array<TColor32, 10> TintColors{0xFFFFFF, 0xFFFCF5, 0xFAFAE9, 0xFFF7EE, 0xF5F3F0,
                                                          0xF0F0F0, 0xE0E0E0, 0xECE4D1, 0xE1D1BA, 0xF7D5C9};

    // paperRoot: the user's "Data/Paper/" folder; presetsFile: the user's "Paper.cfg" ("" keeps
    // the presets for this run only).
    TFrPaperMat(TPaintingSession& session, TPaperMatPanelHost& host, std::string paperRoot, std::string presetsFile,
                QWidget* parent = nullptr);
    ~TFrPaperMat() override;

    // Reads the presets and applies the one used last (or makes the first from the settings).
    void Init();

    // Loads the current preset's pictures for the current level. False when refused (named in
    // the error box); the paper is then as it was.
    bool LoadPaperTextures(const std::string& folder, int id);
    // 1..3 reloads at that level; other values change nothing.
    void ReloadPaperTexture(int lod);
    int PaperTextureLOD() const { return FLOD; }
    // The two texture shifts (the recorded 'x').
    void SetPaperTextureShift(float dx, float dy);
    // Shows a loaded artwork's paper values: its preset when it names one (from version 9),
    // its sliders (from version 6), its tint and dry-touch remap.
    void ApplyArtworkInfo();
    // The "Default" button: asks, then removes the preset's pictures and returns the texture
    // controls to their defaults.
    void UseDefaultTexture();
    // A picture chosen for the height field (a click or a drop): checked, stored as the preset's
    // PaperData<lod>.qim and loaded. False when refused.
    bool LoadTexturePicture(const std::string& file);
    bool LoadDisorderPicture(const std::string& file);

    bool DefaultPaperTexture() const { return FDefaultPaperTexture; }
    float PaperTextureAspectRatio() const { return FAspectRatio; }
    std::string CurrentPresetFolder() const;
    int CurrentPreset() const;
    // Selects and applies preset index (its values, then its pictures); resumes the simulation
    // as the painter left it on every path.
    bool SelectPreset(int index);
    // Adds a preset of the current values (its pictures stay with the preset they came from).
    int AddPreset(const std::string& name);
    // The tint cell selected, -1 for none.
    int SelectedTintCell() const { return FTintCell; }
    void SelectTintCell(int index);

    // The wet paint's streak factors: the display's pair recomputed from the rows in force, the
    // twin sliders of the artwork's format enabled, and the scale-adjusted mode set to that
    // format. Nothing before Init.
    void UpdateStreakFactors();
    // Enables the new format's three sliders (perturb, dither, master) or the old ones, and
    // shows the paper's dither size factor in the "Scale Adj" caption.
    void UpdateStreakControls(bool newFormat);
    bool EnhancementScaleAdjusted() const { return FEnhancementScaleAdjusted; }
    // Writing it sets "Scale Adj" and "CenterTC" to it and the streak scale to 0.01 or 0.2.
    void SetEnhancementScaleAdjusted(bool on);
    // The 50 ms streak animation, running while "Animated" is on.
    QTimer* StreakAnimationTimer() const { return FStreakTimer; }
    // Ticks of the animation since the program started (never reset).
    static int StreakAnimationCount;

    // The sections and tabs for the settings window's user level: "Controls" and "Tint" always,
    // "Texture (Advanced)" from 1, the others and the "Details", "Mark Tex" and "HiLt" tabs from 3.
    // The tiling reaches 100 from level 3, 32 below; a finer tiling in force comes down to 32.
    void SetUserLevel(int level);

    TWidgetBinder& Binder() { return *FBinder; }
    QComboBox* PresetBox() const { return FPresetBox; }
    QPushButton* DefaultButton() const { return FDefaultButton; }
    TFrameImageLoader* TextureLoader() const { return FTextureLoader; }
    TFrameImageLoader* DisorderLoader() const { return FDisorderLoader; }
    QToolButton* TintButton(int i) const { return FTintButtons[std::size_t(i)]; }
    const std::string& LastError() const { return FLastError; }

private:
    void BuildControls();
    void AddSection(const char* objectName, const char* caption);
    void FillPresetBox();
    void SavePresets();
    void StoreCurrentPreset();
    void ShowDefaultState();
    void Refuse(const std::string& error);
    void UpdateTintButtons();
    // What shows follows two switches: "Vary" shows the dry sampling's deltas and weights 1 to 3,
    // "Trimming" the roughening and darkening tabs.
    void ApplyVisibilityRules();
    static bool IsStreakFactorRow(TSettingId id);
    void StreakAnimationTick();
    void KeepTilingInRange();

    TPaintingSession& FSession;
    TPaperMatPanelHost& FHost;
    std::string FPaperRoot, FPresetsFile;
    std::unique_ptr<TPaperMaterialRules> FRules;
    std::unique_ptr<TWidgetBinder> FBinder;
    QScrollArea* FScroll = nullptr;
    QWidget* FSections = nullptr;
    QComboBox* FPresetBox = nullptr;
    QPushButton* FDefaultButton = nullptr;
    TFrameImageLoader* FTextureLoader = nullptr;
    TFrameImageLoader* FDisorderLoader = nullptr;
    std::array<QToolButton*, 10> FTintButtons{};
    std::map<std::string, QWidget*> FControlBoxes;  // each fine control's box, by its name
    int FTintCell = 0;
    int FLOD = 1;
    bool FDefaultPaperTexture = true;
    float FAspectRatio = 1.0f;
    double FTilingMax = 100.0;  // the row's whole range until the level is known
    bool FFillingPresets = false;
    bool FInitialized = false;
    bool FUpdatingStreaks = false;
    bool FEnhancementScaleAdjusted = false;
    QTimer* FStreakTimer = nullptr;
    std::string FLastError;
    unsigned long FRowsToken = 0;
    unsigned long FRulesToken = 0;
};

} // namespace quillora
