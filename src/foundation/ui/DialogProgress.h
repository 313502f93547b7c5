#pragma once
// The progress window of long operations: a main message, a detail line, a main bar counted in
// steps, a small circular bar for a sub-task and an abort button. It is modeless: the operation
// runs on the GUI thread and every update processes pending events, so the window, the abort
// button and the canvas stay live. Abort only sets UserAbort; the operation polls it between
// items and unwinds with EUserAbort ("User Aborted").

#include <QString>
#include <functional>

#include "foundation/ui/SCFormBase.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillora {

// The taskbar button's progress display; the operating-system services provide one where the
// desktop has such a thing, else the dialog gets none.
class ITaskbarProgress {
public:
    enum TState { tpsNone, tpsNormal };
    virtual ~ITaskbarProgress() = default;
    virtual void SetProgressState(TState state) = 0;
    virtual void SetProgressValue(int value, int max) = 0;
};

// A ring filled clockwise from the top in proportion to Value / Max.
class TCircularProgressBar : public QWidget {
public:
    explicit TCircularProgressBar(QWidget* parent);
    int Value() const { return FValue; }
    int Max() const { return FMax; }
    void SetValue(int value);
    void SetMax(int max);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int FValue = 0, FMax = 100;
};

class TDialogProgress : public TSCFormBase {
public:
    using TRedirectEvent = std::function<void(TDialogProgress& sender, const QString& customCaption, const QString& msg,
                                              const QString& detailText, float mainProgress, float secondaryProgress)>;

    explicit TDialogProgress(QWidget* owner = nullptr, ITaskbarProgress* taskBar = nullptr, bool stayOnTop = false);
    ~TDialogProgress() override;
    void Init(ITaskbarProgress* taskBar, bool stayOnTop);

    void ShowMessage(const QString& msg);
    // "Loading [<name>]...", the name shortened (leading folders become "...") to fit the window.
    void ShowMessageLoading(const QString& itemname);
    // "Saving [<name>]<suffix>...": name and suffix are shown exactly as given.
    void ShowMessageSaving(const QString& itemname, const QString& suffixStr);
    QString DetailText() const;
    void SetDetailText(const QString& text);  // hidden when empty; 11 pt up to 80 characters, else 10 pt
    QString CustomCaption() const { return FCustomCaption; }
    void SetCustomCaption(const QString& text);

    int StepCount() const;
    void SetStepCount(int n);
    void IncrmentStepCount(int count);
    void IncrementProgress(int stepCount = 1);  // StepCount steps, then events are processed once
    void ShowProgress(float progress);           // fraction 0..1 of the main bar
    void ShowProgressSecondary(float progress);  // fraction 0..1 of the circular bar
    void ResetSteps();
    void DoAbort();
    // Progress of the PNG encoder in percent; throws EUserAbort once the user aborted.
    void OnPNGEncode(float percent);

    bool UserAbort = false;
    bool RedirectMode = false;
    bool AutoTaskBarDisplay() const { return FTaskBar != nullptr; }
    QString DetailTextPrefix;  // kept for the caller
    bool MinimizeFilename = false;  // kept for the caller
    TRedirectEvent OnRedirect;
    std::function<void()> OnAbortPressed;

    QLabel* MessagePanel() const { return FMessagePanel; }
    QLabel* LabelDetail() const { return FLabelDetail; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    TCircularProgressBar* CircularProgressBar() const { return FCircular; }
    QPushButton* ButtonAbort() const { return FButtonAbort; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Notify();
    void ApplyDetailText(const QString& text);
    void MirrorTaskbar();
    void SetTaskbarState(ITaskbarProgress::TState state);

    QLabel* FMessagePanel;
    TCircularProgressBar* FCircular;
    QLabel* FLabelDetail;
    QProgressBar* FProgressBar;
    QPushButton* FButtonAbort;
    ITaskbarProgress* FTaskBar = nullptr;
    QString FCustomCaption;
    QString FMainMessage;
    float FMainProgress = 0, FSecondProgress = 0;
};

// fmt with its first "%s" replaced by arg; nothing else in either is interpreted.
QString FormatOneString(const QString& fmt, const QString& arg);
// path shortened for width pixels of metrics by replacing leading folders with "...".
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int width);

} // namespace quillora
