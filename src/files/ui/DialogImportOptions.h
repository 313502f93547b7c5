#pragma once
// TDialogImportOptions: where a pasted or opened picture goes (the overlay reference image, the
// settled paint of the active layer, or the background), with its preview on a checkerboard, the
// size limit and the "Don't ask again" choice.

#include "foundation/IniFile.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quillora {

enum class TImportDestination : std::uint8_t { idOverlay, idSettledPaint, idBackground };

class TDialogImportOptions : public QDialog {
public:
    explicit TDialogImportOptions(QWidget* parent = nullptr);

    // A clipboard picture; false (after the error box) when it cannot be used.
    bool Init(const QImage& source, bool underlayUIEnabled);
    // An image file (".png" in any case through the PNG reader, alpha kept).
    bool Init(const std::string& imageFilename, bool underlayUIEnabled);

    TImportDestination ImportDestination() const { return FDestination; }
    void SetImportDestination(TImportDestination d) { FDestination = d; }
    bool ExpandToAccomodate() const;
    int ExpandToAccomodateFlag() const { return ExpandToAccomodate() ? 1 : 0; }
    bool ShouldAskUser() const;
    void SetShouldAskUser(bool ask);
    bool UnderlayUIEnabled() const { return FUnderlayUIEnabled; }
    void SetUnderlayUIEnabled(bool b);
    int DimLimitIndex() const;
    // The preview (a file's picture at most PreviewSide a side) and the picture's own size.
    const QImage& Picture() const { return FPicture; }
    QSize PictureSize() const { return FPictureSize; }
    static constexpr int PreviewSide = 1024;

    // Shows it modally; on closing (whatever the answer) OnShowDialogSettingChange gets whether
    // the dialog should ask next time.
    int Execute();
    std::function<void(bool ask)> OnShowDialogSettingChange;
    // The error boxes ("Error importing image : ...", "Error loading image : ...").
    std::function<void(const std::string&)> OnError;

    // ---- stored settings
    // The store of the size limit, the expand choice, the placement and the destination:
    // preparing restores them, closing saves them.
    TMemIniFile* Storage = nullptr;
    void RestoreSettings(const TMemIniFile& ini);
    void SaveSettings(TMemIniFile& ini) const;
    void done(int result) override;

private:
    void Prepare(bool underlayUI);
    void Fail(const std::string& message);

    TImportDestination FDestination = TImportDestination::idOverlay;
    bool FUnderlayUIEnabled = false;
    QImage FPicture;
    QSize FPictureSize;
    QWidget* FPreview;
    QPushButton *FOverlay, *FSettledPaint, *FUnderlay, *FCancel;
    QCheckBox *FDontAsk, *FExpand;
    QComboBox* FDimLimit;
};

} // namespace quillora
