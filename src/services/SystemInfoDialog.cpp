#include "services/SystemInfoDialog.h"

#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"
#include "foundation/ui/UserConsole.h"
#include "input/devices/GravitySensor.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "platform/SystemFeatures.h"
#include "services/SimulationBenchmark.h"
#include "services/SystemReport.h"
#include "services/UserData.h"
#include "foundation/ui/MessageForm.h"
#include "services/NetworkManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTabletEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <memory>

namespace quillora {

namespace {

template <class T>
T* ObjectNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void SetRatio(QProgressBar* bar, double ratio)
{
    bar->setValue(int(std::lround(std::clamp(ratio, 0.0, 1.0) * bar->maximum())));
}

QString Degrees(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return QString::fromLatin1(text);
}

QString TabletName()
{
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::Stylus || device->type() == QInputDevice::DeviceType::Airbrush)
            return device->name();
    return {};
}

} // namespace

TDialogSystemInfo::TDialogSystemInfo(TConsole* console, QWidget* parent, TMemIniFile* storage, TModUserData* reports)
    : QDialog(parent), FConsole(console), FStorage(storage), FReports(reports)
{
    setObjectName(QStringLiteral("DialogSystemInfo"));
    setWindowTitle(Tr("System Info"));
    auto* layout = new QVBoxLayout(this);
    auto* build = new QHBoxLayout;
    build->addWidget(ObjectNamed(new QLabel(QStringLiteral("Quillora"), this), "Label_Product"));
    build->addStretch();
    build->addWidget(ObjectNamed(new QLabel(QStringLiteral("v. ") + QString::fromStdString(BuildDateText()), this),
                           "Label_Compile_Time"));
    build->addWidget(ObjectNamed(new QLabel(QStringLiteral("x64"), this), "Label_BitVersion"));
    layout->addLayout(build);
    auto* pages = ObjectNamed(new QTabWidget(this), "PageControl1");
    pages->addTab(MakeInfoPage(), Tr("System Info"));
    pages->addTab(MakeDiagnosticsPage(), Tr("Diagnostics"));
    layout->addWidget(pages);
    resize(560, 460);
}

QWidget* TDialogSystemInfo::MakeInfoPage()
{
    auto* page = ObjectNamed(new QWidget, "TabSheet_Info");
    auto* layout = new QVBoxLayout(page);
    FContent = ObjectNamed(new QPlainTextEdit(page), "ContentMemo");
    FContent->setReadOnly(true);
    FContent->hide();
    FUserView = ObjectNamed(new QPlainTextEdit(page), "Memo_UserView");
    FUserView->setReadOnly(true);
    FStatus = ObjectNamed(new QLabel(page), "Label1");
    auto* buttons = new QHBoxLayout;
    auto* copy = ObjectNamed(new QPushButton(Tr("Copy"), page), "Button_Copy");
    FSend = ObjectNamed(new QPushButton(Tr("Send"), page), "Button_Send");
    FSend->setVisible(FReports && FReports->CanSendReports());
    connect(FSend, &QPushButton::clicked, this, [this] { SendInfo(); });
    buttons->addWidget(FStatus, 1);
    buttons->addWidget(copy);
    buttons->addWidget(FSend);
    layout->addWidget(FContent);
    layout->addWidget(FUserView);
    layout->addLayout(buttons);
    FClearMessage = new QTimer(this);
    FClearMessage->setSingleShot(true);
    FClearMessage->setInterval(2000);
    connect(FClearMessage, &QTimer::timeout, FStatus, &QLabel::clear);
    connect(copy, &QPushButton::clicked, this, &TDialogSystemInfo::Copy);
    return page;
}

QWidget* TDialogSystemInfo::MakeDiagnosticsPage()
{
    auto* page = ObjectNamed(new QWidget, "TabSheet_Diagnostics");
    auto* layout = new QVBoxLayout(page);

    FStylus = ObjectNamed(new QGroupBox(page), "GroupBox_Stylus");
    auto* grid = new QGridLayout(FStylus);
    auto row = [&](int r, const char* caption, const char* barName, QProgressBar*& bar, const char* labelName,
                   QLabel*& label) {
        grid->addWidget(new QLabel(Tr(caption), FStylus), r, 0);
        bar = ObjectNamed(new QProgressBar(FStylus), barName);
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        label = ObjectNamed(new QLabel(QStringLiteral("0"), FStylus), labelName);
        grid->addWidget(bar, r, 1);
        grid->addWidget(label, r, 2);
    };
    row(0, "Pressure", "ProgressBar_Pressure", FPressure, "Label_Pressure_Reading", FPressureReading);
    row(1, "Hover", "ProgressBar_Hover", FHover, "Label_Hover_Reading", FHoverReading);
    row(2, "Altitude", "ProgressBar_Altitude", FAltitude, "Label_Angle1", FAngle1);
    row(3, "Bearing", "ProgressBar_Bearing", FBearing, "Label_Angle2", FAngle2);
    grid->addWidget(new QLabel(Tr("Button"), FStylus), 4, 0);
    FButton = ObjectNamed(new QLabel(QStringLiteral("0"), FStylus), "Label_Button");
    grid->addWidget(FButton, 4, 1);
    grid->addWidget(new QLabel(Tr("Eraser"), FStylus), 5, 0);
    FEraser = ObjectNamed(new QLabel(QStringLiteral("0"), FStylus), "Label_EraserTip");
    grid->addWidget(FEraser, 5, 1);
    layout->addWidget(FStylus);
    // The stylus data stream: every pen reading as a line of the user console. Below the stylus
    // group, so that it opens also when no pen is known yet (it then shows what arrives).
    auto* stream = ObjectNamed(new QPushButton(Tr("Stream"), page), "Button_ShowUserConsole");
    stream->setToolTip(Tr("Show stylus data stream"));
    stream->setVisible(Win8APIAvailable());
    connect(stream, &QPushButton::clicked, this, [this] { OpenStylusDataStream(FStorage); });
    layout->addWidget(stream, 0, Qt::AlignLeft);

    // The motion sensor and the game controller: shown unavailable until the window hands its
    // devices over (SetDevices).
    const QString unavailable = QStringLiteral(" (") + Tr("not available") + QStringLiteral(")");
    FSensorGroup = ObjectNamed(new QGroupBox(Tr("G-Sensor") + unavailable, page), "GroupBox_GSensor");
    auto* sensorLayout = new QGridLayout(FSensorGroup);
    FSensorBox = ObjectNamed(new QCheckBox(Tr("G-Sensor"), FSensorGroup), "CheckBox_GSensor");
    FSensorBox->hide();
    sensorLayout->addWidget(FSensorBox, 0, 0, 1, 3);
    const char* labels[3] = {"Label_X", "Label_Y", "Label_Z"};
    const char* bars[3] = {"PB_GSensor_X", "PB_GSensor_Y", "PB_GSensor_Z"};
    for (int i = 0; i < 3; ++i) {
        sensorLayout->addWidget(new QLabel(QString(QLatin1Char("XYZ"[i])), FSensorGroup), 1, i * 3);
        FSensorLabels[i] = ObjectNamed(new QLabel(QStringLiteral("-"), FSensorGroup), labels[i]);
        FSensorBars[i] = ObjectNamed(new QProgressBar(FSensorGroup), bars[i]);
        FSensorBars[i]->setRange(0, 100);
        FSensorBars[i]->setValue(0);
        FSensorBars[i]->setTextVisible(false);
        sensorLayout->addWidget(FSensorLabels[i], 1, i * 3 + 1);
        sensorLayout->addWidget(FSensorBars[i], 1, i * 3 + 2);
    }
    FSensorGroup->setEnabled(false);
    FMotion = new QTimer(this);
    FMotion->setObjectName(QStringLiteral("tMotion"));
    FMotion->setInterval(100);
    connect(FMotion, &QTimer::timeout, this, [this] { ShowMotion(); });
    auto* sensor = FSensorGroup;
    // The game controller: off until the window hands its controller over (SetDevices).
    FController = ObjectNamed(new QGroupBox(Tr("Game Controller") + unavailable, page), "GroupBox_Joystick");
    auto* pad = new QGridLayout(FController);
    FControllerBox = ObjectNamed(new QCheckBox(Tr("Game Controller"), FController), "CheckBox_Game_Controller");
    FControllerName = ObjectNamed(new QLabel(FController), "Label_Joystick_Name");
    pad->addWidget(FControllerBox, 0, 0, 1, 2);
    pad->addWidget(FControllerName, 0, 2, 1, 2);
    auto* setup = ObjectNamed(new QPushButton(Tr("Shortcuts Setup"), FController), "Button_GameController");
    setup->setToolTip(Tr("Shortcuts Setup"));
    connect(setup, &QPushButton::clicked, this, [this] {
        if (FDevices.OpenShortcutSetup) FDevices.OpenShortcutSetup();
    });
    pad->addWidget(setup, 0, 4);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    for (int i = 0; i < JoystickButtonCount; ++i) {
        auto* b = new QLabel(QString::number(i + 1), FController);
        b->setObjectName(i == 0 ? QStringLiteral("Panel_Joystick_button") : QStringLiteral("Panel_Joystick_button%1").arg(i + 1));
        b->setFixedSize(16, 16);
        b->setAlignment(Qt::AlignCenter);
        b->setAutoFillBackground(true);
        buttons->addWidget(b, i / 5, i % 5);
        FJoystickButtons.push_back(b);
    }
    pad->addLayout(buttons, 1, 0, 2, 1);
    auto indicator = [&](const char* host, TFrJoystickIndicator*& frame, int column) {
        auto* panel = ObjectNamed(new QWidget(FController), host);
        auto* fill = new QVBoxLayout(panel);
        fill->setContentsMargins(0, 0, 0, 0);
        frame = new TFrJoystickIndicator(panel);
        frame->setFixedSize(48, 48);
        fill->addWidget(frame);
        pad->addWidget(panel, 1, column, 2, 1);
    };
    indicator("Panel_POV", FFrJoyPOV, 1);
    indicator("Panel_Stick1", FFrJoyStick1, 2);
    indicator("Panel_StickRight", FFrJoyStick2, 3);
    auto bar = [&](const char* name, int row) {
        auto* b = ObjectNamed(new QProgressBar(FController), name);
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(false);
        b->setFixedWidth(80);
        pad->addWidget(b, row, 4);
        return b;
    };
    FJoyZ = bar("PB_Joy_Z", 1);
    FJoyV = bar("PB_Joy_V", 2);
    FController->setEnabled(false);
    OnJoystickButton(0);
    layout->addWidget(sensor);
    layout->addWidget(FController);
    layout->addStretch();
    return page;
}

TDialogSystemInfo::~TDialogSystemInfo()
{
    if (FDevices.Joystick && FJoystickToken) FDevices.Joystick->Unsubscribe(FJoystickToken);
}

void TDialogSystemInfo::SetDevices(const TSystemInfoDevices& devices)
{
    if (FDevices.Joystick && FJoystickToken) FDevices.Joystick->Unsubscribe(FJoystickToken);
    FJoystickToken = 0;
    FDevices = devices;
    BindGravitySensor();
    TJoystickHandler* joystick = FDevices.Joystick;
    if (!joystick) return;
    FController->setTitle(Tr("Game Controller"));
    FController->setEnabled(true);
    auto showName = [this, joystick] {
        const std::string name = joystick->FirstControllerName();
        FControllerName->setText(name.empty() ? Tr("No controller found") : QString::fromStdString(name));
    };
    FControllerBox->setChecked(FDevices.JoystickEnabled ? FDevices.JoystickEnabled() : joystick->Enabled());
    FControllerName->setText(FControllerBox->isChecked() ? QString() : Tr("Off"));
    // Readings count only while the box is ticked.
    auto ticked = [this] { return FControllerBox->isChecked(); };
    FJoystickToken = joystick->Subscribe({
        .OnInput = [this, ticked, showName](const TJoystickAxes& a, TJoyButtons b) {
            if (!ticked()) return;
            showName();
            OnJoystickInput(a, b);
        },
        .OnButtonDown = [this, ticked](TJoyButtons b) { if (ticked()) OnJoystickButton(b); },
        .OnButtonUp = [this, ticked](TJoyButtons b) { if (ticked()) OnJoystickButton(b); },
        .OnPOV = [this, ticked](float d) { if (ticked()) OnJoystickPOV(d); },
        .OnIdle = [this, ticked] { if (ticked()) OnJoystickIdle(); },
        .OnDevicesChanged = [this, ticked, showName] { if (ticked()) showName(); },
    });
    connect(FControllerBox, &QCheckBox::toggled, this, [this, joystick, showName](bool on) {
        if (FDevices.SetJoystickEnabled)
            FDevices.SetJoystickEnabled(on);
        else
            joystick->SetEnabled(on);
        if (on) {
            joystick->Poll();
            showName();
        } else {
            FControllerName->setText(Tr("Off"));
            OnJoystickIdle();
            OnJoystickButton(0);
            OnJoystickPOV(TJoystickHandler::PovCentred);
        }
    });
    if (FControllerBox->isChecked()) showName();
}

void TDialogSystemInfo::SetGravityReading(const TAcceleration* a)
{
    const float v[3] = {a ? a->X : 0.0f, a ? a->Y : 0.0f, a ? a->Z : 0.0f};
    for (int i = 0; i < 3; ++i) {
        FSensorLabels[i]->setText(QString::asprintf("%-1.2f", double(v[i])));
        FSensorBars[i]->setValue(int(std::lround((std::clamp(v[i], -1.0f, 1.0f) + 1.0f) / 2.0f * FSensorBars[i]->maximum())));
    }
}

void TDialogSystemInfo::ShowMotion()
{
    TGravitySensor* sensor = FDevices.Gravity;
    if (!sensor || !FSensorBox->isChecked() || !sensor->GSensorEnabled()) return;
    if (const auto a = sensor->Read()) SetGravityReading(&*a);
}

void TDialogSystemInfo::BindGravitySensor()
{
    TGravitySensor* sensor = FDevices.Gravity;
    if (!sensor || FindIIOAccelerometer(sensor->Root).empty()) return;
    FSensorGroup->setTitle(Tr("G-Sensor"));
    FSensorGroup->setEnabled(true);
    FSensorBox->show();
    FSensorBox->setChecked(sensor->GSensorEnabled());
    SetGravityReading(nullptr);
    connect(FSensorBox, &QCheckBox::toggled, this, [this, sensor](bool on) {
        sensor->SetGSensorEnabled(on);
        if (!on) SetGravityReading(nullptr);
    });
}

void TDialogSystemInfo::OnJoystickInput(const TJoystickAxes& axes, TJoyButtons buttons)
{
    JoystickAxisInput(axes);
    OnJoystickButton(buttons);
}

void TDialogSystemInfo::JoystickAxisInput(const TJoystickAxes& a)
{
    // The left stick (X, Y) and the right one (Z, R) on the indicators, the triggers on the bars.
    FFrJoyStick1->SetTiltX(a.X);
    FFrJoyStick1->SetTiltY(a.Y);
    FFrJoyStick2->SetTiltX(a.Z);
    FFrJoyStick2->SetTiltY(a.R);
    FJoyZ->setValue(int(std::lround(std::clamp(a.U, 0.0f, 1.0f) * 100)));
    FJoyV->setValue(int(std::lround(std::clamp(a.V, 0.0f, 1.0f) * 100)));
}

void TDialogSystemInfo::OnJoystickButton(TJoyButtons buttons)
{
    for (int i = 0; i < int(FJoystickButtons.size()); ++i) {
        QPalette p = FJoystickButtons[i]->palette();
        const bool held = (buttons >> i) & 1u;
        p.setColor(QPalette::Window, held ? QColor(0, 255, 0) : palette().color(QPalette::Button));
        FJoystickButtons[i]->setPalette(p);
    }
}

void TDialogSystemInfo::OnJoystickPOV(float degrees) { FFrJoyPOV->SetAngleInDeg(degrees); }

void TDialogSystemInfo::OnJoystickIdle() { JoystickAxisInput(TJoystickAxes{}); }

void TDialogSystemInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RefreshReport();
    const QString device = TabletName();
    FStylus->setTitle(QStringLiteral("%1 (%2)").arg(Tr("Stylus"), device.isEmpty() ? Tr("not available") : device));
    FStylus->setEnabled(!device.isEmpty());
    // The motion sensor on for the dialog's own readings, without the paper's timer.
    if (FDevices.Gravity && FSensorGroup->isEnabled() && !FSensorTemporarilyOn) {
        FDevices.Gravity->TempSetEnabled();
        FSensorTemporarilyOn = true;
        FMotion->start();
    }
}

void TDialogSystemInfo::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FMotion->stop();
    if (FSensorTemporarilyOn) {
        FSensorTemporarilyOn = false;
        FDevices.Gravity->TempSetEnabledRestore();
    }
}

void TDialogSystemInfo::RefreshReport()
{
    std::vector<std::string> report;
    if (FConsole) report = BuildSystemReport(*FConsole);
    QStringList all, view;
    for (const auto& l : report) all << QString::fromStdString(l);
    for (const auto& l : ReportUserView(report)) view << QString::fromStdString(l);
    FContent->setPlainText(all.join(QLatin1Char('\n')));
    FUserView->setPlainText(view.join(QLatin1Char('\n')));
}

QString TDialogSystemInfo::UserViewText() const { return FUserView->toPlainText(); }

void TDialogSystemInfo::Copy()
{
    QApplication::clipboard()->setText(FUserView->toPlainText());
    FStatus->setText(Tr("Copied to clipboard!"));
    FClearMessage->start();
}

void TDialogSystemInfo::OnTabletPacket(double pressure, double hover, int button, double pitchDegrees,
                                       double rollDegrees, bool eraser)
{
    SetRatio(FPressure, pressure);
    FPressureReading->setText(QString::number(FPressure->value()));
    SetRatio(FHover, hover);
    FHoverReading->setText(QString::number(FHover->value()));
    FButton->setText(QString::number(button));
    SetRatio(FAltitude, pitchDegrees / 180 + 0.5);
    FAngle1->setText(Degrees(pitchDegrees));
    SetRatio(FBearing, 0.5 - rollDegrees / 180);
    FAngle2->setText(Degrees(rollDegrees));
    FEraser->setText(eraser ? QStringLiteral("1") : QStringLiteral("0"));
}

void TDialogSystemInfo::tabletEvent(QTabletEvent* event)
{
    const bool eraser = event->pointerType() == QPointingDevice::PointerType::Eraser;
    const bool touching = event->type() != QEvent::TabletRelease && event->pressure() > 0;
    OnTabletPacket(event->pressure(), touching ? 0.0 : 1.0, int(event->buttons()), event->yTilt(), event->xTilt(),
                   eraser);
    event->accept();
}

bool TDialogSystemInfo::SendInfo()
{
    if (!FReports || !FReports->CanSendReports()) return false;
    const QString noConnection = Tr("No internet connection detected.");
    if (!TNetworkManager::IsInternetConnected()) {
        ShowErrorDialog(Tr("Error Notice"), noConnection + QStringLiteral("\r\r") + Tr("Please connect to the internet and try again."), false);
        return false;
    }
    FSend->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool sent = FReports->SendUserSystemData(
        [this](const std::string& status) {
            FStatus->setText(QString::fromStdString(status));
            FStatus->repaint();
        },
        "SysInfo");
    QApplication::restoreOverrideCursor();
    FSend->setEnabled(true);
    if (sent)
        ShowInfoDialog(QStringLiteral("Quillora"), Tr("System Info Sent. Thank you!"), false);
    else
        ShowErrorDialog(Tr("Error Notice"), Tr("The report could not be sent.") + QStringLiteral("\r") +
                                                 Tr("The console names the reason."), false);
    return sent;
}

void ShowSystemInfoDialog(TConsole* console, QWidget* parent, TMemIniFile* storage, TModUserData* reports,
                          const TSystemInfoDevices& devices)
{
    auto dialog = std::make_unique<TDialogSystemInfo>(console, parent, storage, reports);
    dialog->SetDevices(devices);
    TModalAnswerer::Exec(*dialog, dialog->windowTitle());
}

TFormBenchmarkInfo::TFormBenchmarkInfo(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormBenchmarkInfo"));
    setWindowTitle(Tr("Benchmark"));
    auto* layout = new QVBoxLayout(this);
    FScore = ObjectNamed(new QLabel(Tr("Score:") + QStringLiteral(" N/A"), this), "Label_Benchmark_Score");
    QFont font = FScore->font();
    font.setPointSize(font.pointSize() + 6);
    FScore->setFont(font);
    FProgress = ObjectNamed(new QProgressBar(this), "ProgressBar_Benchmark");
    FProgress->setRange(0, 100);
    FProgress->hide();
    FAsk = ObjectNamed(new QLabel(Tr("Send the score to the developer to help improve this app?"), this), "Label1");
    FSend = ObjectNamed(new QPushButton(Tr("Send") + QStringLiteral("  "), this), "Button_Send");
    layout->addWidget(FScore);
    layout->addWidget(FProgress);
    layout->addWidget(FAsk);
    layout->addWidget(FSend);
    ShowAskSend(false);
    resize(360, 116);
}

void TFormBenchmarkInfo::ShowAskSend(bool doShow)
{
    // Sending waits for the report services: the question is not asked before it can be answered.
    const bool canSend = false;
    FAsk->setVisible(doShow && canSend);
    FSend->setVisible(doShow && canSend);
    resize(width(), doShow && canSend ? 156 : 116);
}

QString TFormBenchmarkInfo::ScoreText() const { return FScore->text(); }

namespace {

// The host with its progress shown on the benchmark window's own bar.
class TProgressOnBar : public IBenchmarkHost {
public:
    TProgressOnBar(IBenchmarkHost& host, QProgressBar* bar) : FHost(host), FBar(bar) {}
    void EnterBenchmark(int w, int h) override { FHost.EnterBenchmark(w, h); }
    void LeaveBenchmark() override { FHost.LeaveBenchmark(); }
    void PrepareScratch() override { FHost.PrepareScratch(); }
    void DiscardScratch() override { FHost.DiscardScratch(); }
    void ForceStep() override { FHost.ForceStep(); }
    int StepCount() const override { return FHost.StepCount(); }
    void ShowProgress(bool visible) override { FBar->setVisible(visible); }
    void SetProgress(int position) override { FBar->setValue(position); }
    void ProcessMessages() override { FHost.ProcessMessages(); }

private:
    IBenchmarkHost& FHost;
    QProgressBar* FBar;
};

} // namespace

int TFormBenchmarkInfo::PerformBenchmarking(IBenchmarkHost& hostValue)
{
    show();
    FScore->setText(Tr("Benchmarking..."));
    TProgressOnBar host(hostValue, FProgress);
    const float rate = RunSimulationBenchmark(1024, 768, host);
    FLastScore = BenchmarkScore(rate);
    FScore->setText(Tr("Score:") + QStringLiteral(" %1").arg(FLastScore));
    ShowAskSend(true);
    return FLastScore;
}

} // namespace quillora
