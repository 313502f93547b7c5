#pragma once
// The program's own window frame. TSCFormChrome is a helper any top-level window installs: a
// border panel holding a caption bar (caption label and close button) above the client panel in
// which the window's content goes, and a resize grip. Dragging the caption bar moves the window
// (through the window manager where there is one, else by following the pointer). After the
// first show, and after every maximise or restore while shown, one queued layout fix runs, so
// it runs after the window system has finished the change.
//
// TSCFormBase is a dialog with that frame; the progress and message dialogs derive from it.
// Geometry here is in logical (96-DPI) pixels; ScaleToPPI serves device-pixel work only.

#include <QDialog>
#include <QFrame>
#include <QWidget>
#include <functional>

class QLabel;
class QMainWindow;
class QSizeGrip;
class QToolButton;

namespace quillora {

// A caption bar: the caption label on the left, the close button (45 wide) on the right, and
// room for further buttons before the close button. Dragging it moves its window unless
// DragsWindow is off (a dock widget drags itself).
class TCaptionBar : public QFrame {
public:
    TCaptionBar(QWidget* parent, int height);
    QLabel* LabelCaption() const { return FLabelCaption; }
    QToolButton* CloseButton() const { return FCloseButton; }
    void AddButton(QToolButton* button);  // placed left of the close button
    bool DragsWindow = true;
    std::function<void()> OnPress;   // any press on the bar (the frame repaints)
    std::function<void()> OnHover;   // the pointer moves over the bar without a button

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QLabel* FLabelCaption;
    QToolButton* FCloseButton;
    bool FDragging = false;
    QPoint FPressGlobal, FWindowAtPress;
};

class TSCFormChrome : public QObject {
public:
    // Builds the frame's parts as children of window; InstallAsFrame places them.
    TSCFormChrome(QWidget* window, int captionHeight);

    // Takes off the system frame and fills the window with the border panel (caption bar above
    // the client panel). Windows that place the parts themselves (dock widgets) skip this.
    void InstallAsFrame();
    // The main window's variant: the caption bar becomes its menu widget above the central widget.
    void InstallOnMainWindow(QMainWindow& mainWindow);

    QWidget* Window() const { return FWindow; }
    QFrame* BorderPanel() const { return FBorderPanel; }
    TCaptionBar* CaptionBar() const { return FCaptionBar; }
    QLabel* LabelCaption() const;
    QToolButton* CloseButton() const;
    QWidget* ClientPanel() const { return FClientPanel; }
    QSizeGrip* SizeBox() const { return FSizeBox; }
    int CaptionHeight() const;

    QString Caption() const;
    void SetCaption(const QString& value);  // window title and caption label

    // Translucent backgrounds are not offered here: asking for one ends opaque with a frame of 1.
    bool AcrylicBlur() const { return FAcrylicBlur; }
    void SetAcrylicBlur(bool value);
    void CheckAcrylicAvailable();
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int value);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& value);

    bool InactiveCaptionToggle() const { return FInactiveCaptionToggle; }
    void SetInactiveCaptionToggle(bool value);
    bool CaptionActive() const { return FCaptionActive; }
    bool UseResizeBox() const { return FUseResizeBox; }
    void SetUseResizeBox(bool value);
    bool UseOriginalCaptionBar() const { return FUseOriginalCaptionBar; }
    void SetUseOriginalCaptionBar(bool value);

    // Centre on the owner (the parent window) at the next show; cleared by that show.
    bool InitPositionFlag = false;
    // The show handler centres on InitPositionFlag; dock widgets switch that off.
    bool CentreOnShow = true;

    // Makes the client panel lay out again; ignored while already running.
    void FixUI();
    void RefreshWindow();
    // A 96-DPI pixel size in device pixels of the window's screen, rounded halves to even.
    int ScaleToPPI(int value) const;
    // Translates the texts of the window's labels, buttons, actions and its title.
    void TranslateTexts();

    // After the first show's layout fix (queued after the show).
    std::function<void()> OnAfterShow;
    // Observer: after the layout fix queued by a maximise or restore.
    std::function<void()> OnClientMaximizeRestore;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyBorder();
    void PaintBorder();
    void ApplyCaptionState(bool active);

    QWidget* FWindow;
    QFrame* FBorderPanel;
    TCaptionBar* FCaptionBar;
    QWidget* FClientPanel;
    QSizeGrip* FSizeBox;
    bool FAcrylicBlur = true;
    int FFrameWidth = 0;
    QColor FBorderColor;
    bool FInactiveCaptionToggle = false;
    bool FCaptionActive = true;
    bool FUseResizeBox = false;
    bool FUseOriginalCaptionBar = false;
    bool FRefreshed = false;
    bool FInFixUI = false;
    bool FBorderStyled = false;  // the border's line is drawn (from the window's first show on)
};

// Left and top that centre form on owner (integer halves truncated toward zero).
QPoint PositionAtOwnerFormCenter(const QRect& form, const QRect& owner);

class TSCFormBase : public QDialog {
public:
    explicit TSCFormBase(QWidget* owner = nullptr, int captionHeight = 33);

    TSCFormChrome& Chrome() { return *FChrome; }
    QWidget* ClientPanel() const { return FChrome->ClientPanel(); }
    QString Caption() const { return FChrome->Caption(); }
    void SetCaption(const QString& value) { FChrome->SetCaption(value); }
    bool InitPositionFlag() const { return FChrome->InitPositionFlag; }
    void SetInitPositionFlag(bool value) { FChrome->InitPositionFlag = value; }
    int ScaleToPPI(int value) const { return FChrome->ScaleToPPI(value); }

private:
    TSCFormChrome* FChrome;
};

} // namespace quillora
