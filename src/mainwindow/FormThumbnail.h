#pragma once
// The navigator: a small floating window, "Whole View", that shows the whole painting as one
// picture whatever the canvas's zoom. The picture is the artwork's thumbnail as the thumbnail view
// cache renders it; the window keeps it (it is redrawn only when refreshed), shows it turned or
// mirrored, and the navigator decides when to refresh it: once a second when no stroke paints
// ("Not while stroking"), once a second always ("Slow"), or every 15th or 5th canvas frame ("Fast",
// "Real-time"). The window exists while it shows; hiding it frees it.

#include "foundation/Bitmap32.h"
#include "foundation/Dim2D.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QActionGroup;
class QMenu;

namespace quillora {

class TMemIniFile;

// What the navigator asks of the program.
class TNavigatorHost {
public:
    virtual ~TNavigatorHost() = default;
    // The whole painting fitted into frame (aspect kept), as the artwork's thumbnail shows it;
    // empty when it cannot be made now.
    virtual TBitmap32 RenderWholeView(TDim2D frame) = 0;
    // The paint map's size (the picture keeps its aspect).
    virtual TDim2D PaintDim() = 0;
    virtual bool Stroking() = 0;
    // The window the navigator floats over.
    virtual QWidget* MainWindow() = 0;
    virtual void Log(const std::string& line) = 0;
};

enum class TRotation90 { roNone, roCCW90, roCW90, ro180, trMirror };
enum class TUpdateMode { umAfterStroke, umInteractive, umRealTime };

class TFormThumbnail : public QWidget {
public:
    TFormThumbnail(TNavigatorHost& host, QWidget* parent);

    // The room for the picture: the viewer (the whole window) less 6 pixels each way, sides exchanged while turned
    // by 90 degrees.
    int ThumbnailFrameWidth() const;
    int ThumbnailFrameHeight() const;
    bool FlippedXY() const { return FRotation == TRotation90::roCCW90 || FRotation == TRotation90::roCW90; }
    TRotation90 Transformation() const { return FRotation; }
    void SetTransformation(TRotation90 r);
    TUpdateMode UpdateMode() const { return FUpdateMode; }
    // Through the menu: the mode and, for the real-time modes, the frame divisor.
    std::function<void(TUpdateMode mode, int divisor)> OnUpdateModeChosen;
    void SetUpdateMode(TUpdateMode mode) { FUpdateMode = mode; }

    // The picture made again from the painting (never re-entered; a failure keeps the last one).
    void RefreshThumbnail();
    // The picture as shown on the screen (turned or mirrored), in the viewer's pixels.
    QImage Shown() const;
    // The picture as rendered (before turning).
    const QImage& Picture() const { return FPicture; }
    // The picture's place in the viewer (after turning).
    QRect SpriteRect() const;
    // How many refreshes made a picture.
    int RefreshCount() const { return FRefreshCount; }
    // The picture refreshed and written as PNG or JPEG (by the name's extension) beside the file
    // and renamed over it; false, and no file left, on any failure.
    bool SaveThumbnailToFile(const std::string& fileName, int quality);
    QMenu* Menu() const { return FMenu; }
    QWidget* Viewer() const;
    std::function<void()> OnClosed;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    class TViewer;
    void MakeMenu();
    TDim2D SpriteDim() const;
    void PaintPicture(QPainter& p) const;

    TNavigatorHost& FHost;
    TViewer* FViewer = nullptr;
    QMenu* FMenu = nullptr;
    QImage FPicture;
    TRotation90 FRotation = TRotation90::roNone;
    TUpdateMode FUpdateMode = TUpdateMode::umAfterStroke;
    bool FRefreshing = false;
    int FRefreshCount = 0;
    QTimer FTimerResizing;
};

// The navigator's entry point: the window made on demand and freed when hidden, the refresh
// schedule, the real-time frame divisor.
class TNavigator {
public:
    explicit TNavigator(TNavigatorHost& host);
    ~TNavigator();
    TFormThumbnail* Window() const { return FWindow; }
    void CreateOnDemand();
    void FreeOnDemand();
    // Shown: made and shown; showing: hidden and freed.
    void Toggle();
    TUpdateMode GetThumbnailUpdateMode() const;
    int FrameDivisor() const { return FFrameDivisor; }
    // After a stroke's step or a layer change: refreshed as the mode allows.
    void RefreshPerUpdateMode(bool isStroking);
    void TryRefreshThumbnail();
    // The canvas's frame: in real-time mode every divisor-th frame refreshes.
    void FrameRendered(bool isStroking);
    // The once-a-second refresh (the program's timer runs it).
    void TimerTick();
    bool SaveThumbnailToFile(const std::string& fileName, int quality);

    // The main settings the window's place is kept in (section "FormThumbnail": Left, Top,
    // Width, Height); null keeps nothing. The window opens where it was last closed; a place
    // off every screen opens at the default place.
    TMemIniFile* Storage = nullptr;
    // Writes the open window's place (when the window closes, and at the end of the run).
    void SavePlace() const;

private:
    void RestorePlace();
    TNavigatorHost& FHost;
    TFormThumbnail* FWindow = nullptr;
    int FFrameDivisor = 5;
    long long FFrameCount = 0;
    QTimer FTimer;
};

} // namespace quillora
