#pragma once
// The palette gradient editor of the floating-ink effect: a gradient with nodes, a hue ring for
// the selected node, "Palette Scale", and the preset set "Palette". Every edit is drawn into the
// effect's 32 x 1 look-up picture (and its texture, when one is bound), also while the effect is
// off, so switching it on shows the latest palette. An edit not yet saved is written by Finalize.

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "panels/colors/ColorPanelHost.h"
#include "panels/colors/FrColors.h"
#include "params/ProfileSet.h"

class QComboBox;

namespace quillora {

class TGLTexture;
class TFrameSlider;
class TGradientEditor;
class THSLRingPicker;

inline constexpr TProfileKind PaletteProfileKind{"Palette", "FrSFX", false};

class TFrGradientEditSet : public QWidget {
public:
    // host: the window around the panel (not owned; required).
    explicit TFrGradientEditSet(TColorPanelHost* host, QWidget* parent = nullptr);
    ~TFrGradientEditSet() override;
    void Init(const TColorPanelFolders& folders);
    // Writes an edit not yet saved into "Palette.cfg".
    void Finalize();
    // Draws the palette into the look-up picture and the bound texture (which needs a current
    // context then; it is made 32 x 1 RGBA8 first). A texture that cannot take it is reported.
    void ApplyColorPalette();
    void SetTargetTexture(TGLTexture* texture) { FTarget = texture; }
    const QImage& LUT() const { return FLUT; }
    static constexpr int LUTWidth = 32;

    bool SelectPalette(int index);
    const TProfileSet& Palettes() const { return FSet; }
    int CurrentPalette() const { return FCurrent; }
    bool PendingUnsavedChange() const { return FPendingUnsavedChange; }
    double PaletteScale() const;
    TGradientEditor* GradientEditor() const { return FEditor; }
    // The small picture of a palette profile, for its combo entry (null when none).
    QImage Thumbnail(int index) const;
    THSLRingPicker* Picker() const { return FPicker; }
    std::function<void()> OnPaletteEdited;

private:
    void Edited();
    void EnsureProfile();
    void WriteLUT();
    void UpdateThumbnail(int index, const TColorGradient* shown);
    std::string UserFile() const;

    TColorPanelHost* FHost;
    TColorPanelFolders FFolders;
    TProfileSet FSet{PaletteProfileKind};
    bool FWritable = true;
    int FCurrent = -1;
    QComboBox* FCombo;
    TGradientEditor* FEditor;
    THSLRingPicker* FPicker;
    TFrameSlider* FScale;
    TGLTexture* FTarget = nullptr;
    QImage FLUT;
    std::vector<QImage> FThumbs;
    bool FPendingUnsavedChange = false, FInternalUpdating = false;
};

} // namespace quillora
