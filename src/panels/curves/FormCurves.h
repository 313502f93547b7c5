#pragma once
// TfrmCurves: "Stylus Pressure Adjustment", the editor of the pen's pressure curve. It draws
// the curve, lets the user add (left click), drag and delete (right click) points, shows the
// pen's pressure before and after the curve while it is open, and keeps curves as .acv presets:
// the factory's in Default/Curves, the user's in the user folder's Curves/.

#include "input/AdjustmentCurve.h"
#include "input/StylusHandler.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quillora {

class TCurveImage;

class TfrmCurves : public QDialog {
public:
    // curve: the program's curve by default; stylus: whose packets the bars show (may be null).
    explicit TfrmCurves(QWidget* parent = nullptr, TAdjustmentCurve* curve = nullptr, TStylusHandler* stylus = nullptr);
    ~TfrmCurves() override;

    static constexpr int ImageSize = 272;
    // The curve on a white 272 x 272 picture: frame, grid, diagonal, points, anti-aliased line.
    static void DrawCurve(TAdjustmentCurve& curve, QImage& img);

    // Folders of presets, with a trailing "/": the user's (written) and the factory's.
    QString UserFolder() const { return FUserFolder; }
    void SetFolders(const QString& userFolder, const QString& factoryFolder);
    void ReloadPresets();
    // Saves the curve as the user's preset of that name; a name that is not a plain file name
    // is refused with a message and nothing is written. True when saved.
    bool AddPreset(const QString& name);
    // Loads the preset of that name (user's first, then factory's); a file that is no curve is
    // refused with a message and the curve stays.
    bool LoadPreset(const QString& name);

    // The dialog's handler of pen samples while it shows: bars, then on to the saved handler.
    void OnProcessTabletPacket(const TTablet6DOF& t, int button, bool ignoreOrientation, bool eraserMode,
                               bool mouseMode, std::uint64_t cursorID);
    // Curve coordinates of the image point; clamped to 0..255.
    static TAdjustmentCurve::TCurvePoint CurvePointOfImage(QPoint p);

    // The curve became the identity: the brush panel's adjustment slider goes to 0.
    std::function<void()> OnPassThru;

    QComboBox* cbPreset;
    QPushButton *btnAdd, *OKBtn, *btnReset;
    QLabel *labPreset, *Label1;
    TCurveImage* imgCurve;
    QProgressBar *ProgressBar_Input, *ProgressBar_Output;
    QCheckBox* CheckBox_Disabled_Curve;

    void Redraw();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void btnAddClick();
    void OnCurveChange();
    TAdjustmentCurve& FCurve;
    TStylusHandler* FStylus;
    TProcessPacketEvent FSaveTabletEvent;
    bool FHooked = false;
    QString FUserFolder, FFactoryFolder;
};

} // namespace quillora
