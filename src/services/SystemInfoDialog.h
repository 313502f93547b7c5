#pragma once
// "System Info": the build, the user's extract of the system report with Copy, and a live
// "Diagnostics" page of pen readings; and "Benchmark", the window that runs the simulation
// benchmark and shows its score. "Send" mails the report, shown only when the services file sets
// up the report account.

#include <QDialog>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabletEvent;
class QTimer;

namespace quillora {

class IBenchmarkHost;
class TConsole;
class TMemIniFile;
class TModUserData;

class TDialogSystemInfo : public QDialog {
public:
    // storage: where the user console (the stylus data stream) keeps its placement.
    // reports: the report mails ("Send" is hidden without them or their account).
    explicit TDialogSystemInfo(TConsole* console, QWidget* parent = nullptr, TMemIniFile* storage = nullptr,
                               TModUserData* reports = nullptr);
    // "Send": mails the report titled "SysInfo"; true when it went.
    bool SendInfo();
    // The report from the console: the whole in the hidden memo, the extract in the visible one.
    void RefreshReport();
    // A pen packet while the dialog is open (the stylus handler hands them over; until the
    // input module exists, the dialog reads the tablet events that reach it).
    void OnTabletPacket(double pressure, double hover, int button, double pitchDegrees, double rollDegrees,
                        bool eraser);
    QString UserViewText() const;
    void Copy();

protected:
    void tabletEvent(QTabletEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakeInfoPage();
    QWidget* MakeDiagnosticsPage();

    TConsole* FConsole;
    TMemIniFile* FStorage;
    TModUserData* FReports;
    QPlainTextEdit* FContent = nullptr;
    QPlainTextEdit* FUserView = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton* FSend = nullptr;
    QTimer* FClearMessage = nullptr;
    QGroupBox* FStylus = nullptr;
    QProgressBar* FPressure = nullptr;
    QLabel* FPressureReading = nullptr;
    QProgressBar* FHover = nullptr;
    QLabel* FHoverReading = nullptr;
    QLabel* FButton = nullptr;
    QLabel* FEraser = nullptr;
    QProgressBar* FAltitude = nullptr;
    QLabel* FAngle1 = nullptr;
    QProgressBar* FBearing = nullptr;
    QLabel* FAngle2 = nullptr;
};

// Shows the dialog modally and frees it, also when its run throws.
void ShowSystemInfoDialog(TConsole* console, QWidget* parent = nullptr, TMemIniFile* storage = nullptr,
                          TModUserData* reports = nullptr);

class TFormBenchmarkInfo : public QWidget {
public:
    explicit TFormBenchmarkInfo(QWidget* parent = nullptr);
    // Runs the benchmark on host and shows the score; returns it.
    int PerformBenchmarking(IBenchmarkHost& host);
    int LastBenchmarkScore() const { return FLastScore; }
    QString ScoreText() const;
    QProgressBar* ProgressBar() const { return FProgress; }
    void ShowAskSend(bool doShow);

private:
    QLabel* FScore = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FAsk = nullptr;
    QPushButton* FSend = nullptr;
    int FLastScore = 0;
};

} // namespace quillora
