#pragma once
// The moisture view: a small picture of where the paper is wet (white dry, light blue held
// water, deep blue standing water), laid on a plane that doubles as the tilt handle of the
// paper. It is drawn with GL on a context of its own that shares the painting's, so the picture
// the simulation makes is the texture the plane shows. Dragging turns and pitches the plane; that tilt is the gravity that makes wet paint
// run. A click (or "Level" in its menu) levels the paper again. While the paper is level, four
// corner marks frame the sheet.
//
// The tilt itself lives in the simulation (the painter's vector of the surface gravity): the
// view sets it through the session's tilt rule (clamped to -1..1, 0.05 of it the gravity,
// recorded as 't') and shows whatever it is, so a recording, a controller or a key tilts the
// plane too.

#include "view/MoistureView.h"

#include <QOpenGLWidget>
#include <functional>

class QMenu;
class QOpenGLContext;

namespace quillora {

class TPaintingSession;

class TThumbMoisture : public QOpenGLWidget {
public:
    // picture: makes the view's picture at a size (TMoistureView::RenderPicture with the
    // painting's context current); false when it cannot be made.
    using TPictureMaker = std::function<bool(TMoistureView& view, int width, int height)>;
    TThumbMoisture(TPaintingSession& session, TPictureMaker picture, QWidget* parent = nullptr);
    ~TThumbMoisture() override;

    // The painter's tilt, each axis -1..1 (a drag, playback of 't', a controller): clamped and
    // applied; values that are no numbers keep the tilt (false).
    bool SetGravityUI(float nx, float ny);
    // The paper level again (recorded as 't' 0, 0).
    void LevelSurface();
    // The plane's angles in degrees (a full tilt shows as 75) and the normalised tilt.
    float TiltXDeg() const { return FTiltXDeg; }
    float TiltYDeg() const { return FTiltYDeg; }
    float TiltX() const { return FTiltXDeg / MaxDegrees; }
    float TiltY() const { return FTiltYDeg / MaxDegrees; }
    bool IsTiltDragging() const { return FMouseDown; }
    // The canvas view's rotation (degrees): the plane turns with it.
    void SetViewRotateAngle(float degrees);
    float ViewRotateAngle() const { return FViewAngle; }

    // Reads the tilt the simulation holds and, when asked, a new moisture picture; repaints.
    void Follow(bool newPicture);
    // Whether a picture has been made (the plane shows white before).
    bool HasPicture() const { return FHasPicture; }
    // What the view draws (its frame as of now).
    TMoistureFrame Frame() const;
    // The rectangle the sheet fills when level: the paper's shape fitted into the view.
    QRect SheetRect() const;

    static constexpr float MaxDegrees = 75.0f;
    // A press and release closer than this (|dx| + |dy|, pixels) is a click: it levels.
    static constexpr int ClickSlop = 3;

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void ShowTilt();

    TPaintingSession& FSession;
    TPictureMaker FMakePicture;
    TMoistureView FView;
    QOpenGLContext* FContext = nullptr;  // the context whose end releases the plane's objects
    QMetaObject::Connection FContextEnd;
    bool FHasPicture = false;
    QMenu* FMenu = nullptr;
    int Ftx = 0, Fty = 0, Fsx = 0, Fsy = 0;  // drag origin with the kept offset; press point
    int FTx = 0, FTy = 0;                     // offset kept from the last drag
    bool FMouseDown = false;
    float FTiltXDeg = 0.0f, FTiltYDeg = 0.0f;
    bool FShownLevel = true;
    float FViewAngle = 0.0f;
};

} // namespace quillora
