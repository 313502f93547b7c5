#pragma once
// The artwork-wide settings that travel with the paper: paper texture and tint, granulation,
// render mode, simulation quality mode, layer blending, edge darkening, the big reference
// picture, the reference-image (overlay and underlay) settings, quarter mode and base colour.

#include "engine/sim/PaintSimDimensions.h"
#include "foundation/Colors.h"
#include "foundation/MathUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

enum class TAlphaMode : std::uint8_t { amNoAlpha, amTranslucent, amBlend, amMasked };
enum class TPaperTexMode : std::uint8_t { ptFullPaperTex, ptMarkOnly, ptNoPaperTex };
enum class TPaperColorMode : std::uint8_t { pcFullColor, pcBaseColorOnly, pcTintColorOnly, pcNoColor };
enum class TQuarter : std::uint8_t { qtUndefined, qtTopRight, qtBottomRight, qtTopLeft, qtBottomLeft };
enum class TQuarterMode : std::uint8_t { qmFlips, qmRotate90, qmRotate90Flips };

inline constexpr TColor ColorWhite = 0xFFFFFF;

// How display and export show the paint: alpha, paper texture and paper colours.
struct TRenderMode {
    TAlphaMode AlphaMode = TAlphaMode::amNoAlpha;
    TPaperTexMode PaperTexMode = TPaperTexMode::ptFullPaperTex;
    TPaperColorMode PaperColorMode = TPaperColorMode::pcFullColor;

    void Assign(TAlphaMode a, TPaperTexMode t, TPaperColorMode c) { *this = {a, t, c}; }
    void Assign(TAlphaMode a, TPaperTexMode t) { Assign(a, t, TPaperColorMode::pcFullColor); }
    void SetAlphaMode(TAlphaMode a) { AlphaMode = a; }
    void SetPaperTexMode(TPaperTexMode t) { PaperTexMode = t; }
    void SetPaperColorMode(TPaperColorMode c) { PaperColorMode = c; }
    bool operator==(const TRenderMode&) const = default;
};

TRenderMode MakeRenderMode(TAlphaMode a, TPaperTexMode t, TPaperColorMode c);
TRenderMode MakeRenderModeTexFlag(TAlphaMode a, bool noPaperTex, TPaperColorMode c);
// Without the paper (left out of an image): no texture, no colour; else everything shows.
TRenderMode MakeOutputRenderMode(TAlphaMode a, bool paperLeftOut);

// Granulation of pigment in the paper's valleys.
struct TGranulationParam {
    bool Disabled = false;
    float UserGranulation = 0.0f;
    float MarkTexDeg = 0.0f;    // derived
    float TexBias = 0.0f;
    float Pale_Mod = 0.0f;      // derived
    float Blank_Mod = 0.0f;
    bool PerLayer = false;

    void SetUserGranulation(float x);
    void SetTexBias(float x);
    // Never below 1e-6: the display programs divide by it.
    void SetBlank_Mod(float blank_mod);
    void SetDisabled(bool disabled) { Disabled = disabled; }
    void SetPerLayer(bool b) { PerLayer = b; }
    float GetMarkTexDeg() const { return Disabled ? 0.0f : MarkTexDeg; }
    TVector4f AsVector() const { return {GetMarkTexDeg(), TexBias, Pale_Mod, Blank_Mod}; }
    bool operator==(const TGranulationParam&) const = default;

private:
    void Recompute();
};

// The paper's ground colour. Keeps what the user chose apart from whether it shows, so a
// disabled or hidden colour is not lost.
struct TBaseColor {
    bool NotBlank = false;             // the colour is not pure white
    TVector4f BaseColorRaw{1.0f, 1.0f, 1.0f, 1.0f};
    bool BaseColorEnabled = false;
    TRenderMode RenderMode;            // copy of the artwork's render mode

    void SetBaseColor(TColor color);
    void SetBaseColorEnabled(bool b) { BaseColorEnabled = b; }
    TColor UserColor() const { return Vector4fToColor(BaseColorRaw); }   // as chosen, shown or not
    TVector4f GetBaseColorVector() const;  // (1, 1, 1, 0) unless the colour shows
    TColor GetBaseColor() const;           // what shows
    TVector4f GetBaseColorForFinalComp(bool isExport) const;
    bool VisuallyBlank() const { return !(BaseColorEnabled && NotBlank); }
    bool operator==(const TBaseColor&) const = default;

private:
    bool Shows() const;
};

// The big reference picture over the paper.
struct TBigReference {
    std::string Filename;
    TVector2f Position{0.0f};
    float Scale = 0.0f, Alpha = 0.0f, Lightbox = 0.0f;
    bool operator==(const TBigReference&) const = default;
};

// The overlay and underlay reference-image controls of the layer panel, as the artwork keeps
// them; the panel reads and writes these.
struct TReferenceImageSettings {
    float OverlayAlpha = 1.0f;
    int OverlayBlendMode = 0;
    int OverlayLightBoxLevel = -1;
    bool OverlayVisible = true;
    float UnderlayAlpha = 1.0f;
    bool UnderlayVexelMode = true;
    bool UnderlayVisible = true;
    bool operator==(const TReferenceImageSettings&) const = default;
};

// Texture-coordinate transforms of the quarter program: (x scale, x offset, y scale, y offset)
// per corner, plus the rotation terms.
struct TQuarterParam {
    TVector4f TL{0.0f}, TR{0.0f}, BL{0.0f}, BR{0.0f}, LS{0.0f}, Transpose{0.0f};
    bool operator==(const TQuarterParam&) const = default;
};

// Quarter mode: one quarter is painted and mirrored or rotated into the others. The axis and
// corner lines on the canvas belong to the main window, which follows Enabled, ShowGridlines
// and CurrentQuarter.
class TQuarterModeMan {
public:
    // Asked before a mode that needs a square paper is applied to one that is not; the text is
    // the question to show; true runs OnMakeSquare.
    std::function<bool(const std::string& question)> OnConfirmSquarePaper;
    std::function<void()> OnMakeSquare;            // the paper's ExpandToSquare
    std::function<void()> OnQuarterModeChange;
    std::function<void()> OnResetIdle;             // the main window leaves idle mode
    // The paper's size in texels and whether the panels show raw pixels (else 64-texel tiles).
    std::function<void(int& width, int& height, bool& rawUnit)> OnGetPaperSize;

    bool AutoSetSquarePaper = true;

    static const char* ModeName(TQuarterMode m);
    const char* GetModeName() const { return ModeName(FQuarterMode); }
    bool QuaterModeRequireSquare() const;
    TQuarter GetUndoQuarter() const { return FEnabled ? FCurrentQuarter : TQuarter::qtUndefined; }
    // param: the caller's record; for qtUndefined only qmFlips writes (its zero Transpose).
    void GetParam(TQuarter brushQuarter, TQuarterParam& param) const;
    TQuarterParam GetParam() const;

    TQuarterMode QuarterMode() const { return FQuarterMode; }
    void SetQuarterMode(TQuarterMode m);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool b);
    bool ShowGridlines() const { return FShowGridlines; }
    void SetShowGridlines(bool b) { FShowGridlines = b; SetEnabled(FEnabled); }
    TQuarter CurrentQuarter() const { return FCurrentQuarter; }
    void SetCurrentQuarter(TQuarter q) { FCurrentQuarter = q; }
    float DPIScale() const { return FDPIScale; }
    void SetDPIScale(float x) { FDPIScale = x; }
    void ApplyQuarterMode();

private:
    TQuarterMode FQuarterMode = TQuarterMode::qmFlips;
    bool FEnabled = false;
    TQuarter FCurrentQuarter = TQuarter::qtUndefined;
    bool FShowGridlines = false;
    float FDPIScale = 1.0f;
};

// System modes as the artwork stores them (the ordinals of the engine's system mode).
inline constexpr int SystemModeLite = 0, SystemModeLitePlus = 1, SystemModeFull = 2, SystemModeFullExtra = 3;
// How the texture dumps of an artwork hold their components: every map as 32-bit floats; 8-bit
// maps as signed bytes 0..127 (older documents, a bit of each value lost); 8-bit maps as unsigned
// bytes. Half- and float maps always travel in their own type.
inline constexpr int ArtworkDataFormatFloats = 0, ArtworkDataFormatSignedBytes = 1, ArtworkDataFormatUnsignedBytes = 2;
// How the artwork keeps alpha: the ordinals of the alpha-mode manager's modes.
inline constexpr int ArtworkAlphaFromRGB = 0, ArtworkAlphaPreMultipliedRGBA = 1;

// The artwork information record; lives in the paper and in the artwork information file.
struct TArtworkInfo {
    TArtworkInfo();

    float TextureDegree_ = 0.0f;
    float RawTextureDegree = 0.0f;    // after the legacy mapping; what the shaders use
    TColor PaperTint_ = 0;
    TGranulationParam GranulationParam;
    bool AlreadyTempAppliedRenderMode = false;
    TRenderMode SavedRenderMode;
    TRenderMode RenderMode_;
    float TextureHighLightMod = 0.0f;
    float NorminalHLDeg = 0.0f;
    float PaperDryTouchRemap = 0.0f;
    int ArtworkFileVersion = 0;
    // Whether the wet paint's streaks follow the newer format (1) or the older one (0), as the
    // painting was saved; -1 when its file does not say (then its version decides).
    int StreakAdjusted = -1;
    int SystemMode = 0;
    // Whether SystemMode is the mode the painting was painted in: files written before saves
    // recorded it hold the lite mode for every painting, whatever its mode.
    bool SystemModeKept = false;
    std::array<float, 3> LayerBlend{};  // overall blend, pale transparency, pale-colour fade threshold
    int DataFormat = 0;
    std::string PaperProfileName;
    int ActivevLayerIndex = 0;
    float EdgeDarkening = 0.0f;
    float EdgeRoughness = 0.0f;
    TBigReference BigReference;
    TQuarterModeMan QuarterModeMan;
    TBaseColor BaseColor;
    int ArtworkAlphaMode = ArtworkAlphaPreMultipliedRGBA;
    TReferenceImageSettings ReferenceImages;

    std::function<void()> OnLayerCountChange;
    std::function<void()> OnAlphaModeChange;
    std::function<void()> OnTextureDegreeChange;

    bool IsFullMode() const { return SystemMode == SystemModeFull; }
    bool IsLiteMode() const { return SystemMode == SystemModeLite || SystemMode == SystemModeLitePlus; }
    bool IsLiteModeOnly() const { return SystemMode == SystemModeLite; }
    bool IsLiteModePlus() const { return SystemMode == SystemModeLitePlus; }
    void SetLiteMode(bool b) { SystemMode = b ? SystemModeLite : SystemModeFull; }

    TAlphaMode AlphaMode() const { return RenderMode_.AlphaMode; }
    void SetAlphaMode(TAlphaMode a);
    TPaperTexMode PaperTexMode() const { return RenderMode_.PaperTexMode; }
    void SetPaperTexMode(TPaperTexMode t);
    const TRenderMode& RenderMode() const { return RenderMode_; }
    void SetRenderMode(const TRenderMode& m);
    TColor PaperTint() const;  // white unless the paper colour mode shows full colour
    float TextureDegree() const { return TextureDegree_; }
    // Values above 1 are legacy levels 0..4 and are mapped to a degree.
    void SetTextureDegree(float x);
    void SetNominalHighlightDegree(float x);
    void SetPaperDryTouchRemap(float x) { PaperDryTouchRemap = x; }
    float TextureDegreeWithToggle() const;
    // A snapshot or export shows another mode for a while; the two always come in pairs.
    void TempApplyRenderMode(const TRenderMode& renderMode);
    void RestoreRenderMode();
};

// The degree a legacy texture level (a value above 1) stands for; defined for every value.
float LegacyTextureDegree(float level);
// The largest texture degree an artwork information file may hold (a level far beyond any
// that was written); a file with a larger or negative one is refused.
inline constexpr float MaxLegacyTextureLevel = 100.0f;

// The artwork information file: a fixed INI layout written by one version of the format and
// read by all of them. Version 11 files are written in code page 1252, later ones in UTF-8 with
// a byte-order mark.
inline constexpr int ArtworkInfoNewestVersion = 29;
inline constexpr int ArtworkInfoAnsiVersion = 11;
// The most layers an artwork may hold: each inactive layer keeps four textures of the paper's
// size, so a damaged count must not be able to ask for thousands.
inline constexpr int MaxLayerCount = 100;
inline constexpr int MinLayerCount = 1;

// What the file keeps of one layer.
struct TArtworkLayerEntry {
    std::string Name;
    TColor Color = 0;
    float Alpha = 1.0f;
    bool Visible = true;
    bool WetLayer = true, DryLayer = true;   // content flags
    bool operator==(const TArtworkLayerEntry&) const = default;
};

// Everything the file holds, as one value: the reader fills a copy and the caller applies it
// only when all of it was valid.
struct TArtworkInfoContent {
    TPaintSimDimensons Dimensions;
    TArtworkInfo Info;
    std::vector<TArtworkLayerEntry> Layers;
    int ActiveLayerIndex = 0;
    // Set by reading: files older than 20 keep colours the old RGB way, which the colour panel
    // converts; the per-layer granulation switch of the paper-material panel.
    bool ColoursNeedOldRGBConversion = false;
    bool PerLayerGranulationSwitch = false;
};

// A file whose values cannot describe an artwork (sizes, ratios, layer count, version).
class EBadArtworkInfoError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// The file's bytes for a version: 11 gives the code-page form, 12 and later UTF-8 with a mark.
std::string WriteArtworkInfoText(const TArtworkInfoContent& content, int fileVersion);
// Reads bytes over a copy of the current content (keys a version lacks keep the current values,
// or the value the format gives such files). Throws EBadArtworkInfoError naming the key for
// values that no artwork can have: sizes, ratios and scale out of range or not numbers, a layer
// count outside 1..MaxLayerCount, a version that is not a number. Handlers in `current` are not
// called and not copied.
TArtworkInfoContent ReadArtworkInfoText(std::string_view bytes, const TArtworkInfoContent& current);
// The older one-value-a-line form; the same checks.
TArtworkInfoContent ReadArtworkInfoPlainText(std::string_view text, const TArtworkInfoContent& current);
// "Layer 3" for index 2.
std::string DefaultLayerName(int layerIndex);

} // namespace quillora
