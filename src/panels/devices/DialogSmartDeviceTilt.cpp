#include "panels/devices/DialogSmartDeviceTilt.h"

#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"
#include "input/devices/RemoteTiltSensor.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/WidgetBinder.h"
#include "platform/ui/Desktop.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillora {

namespace {

template <class T>
T* Named(T* widget, const char* name, const QString& accessible = {})
{
    widget->setObjectName(QString::fromLatin1(name));
    if (!accessible.isEmpty()) widget->setAccessibleName(accessible);
    return widget;
}

const char* const AppStoreURL = "https://play.google.com/store/search?q=Sensorstream%20IMU%2BGPS&c=apps";

} // namespace

// ---------------------------------------------------------------- indicator

TFrJoystickIndicator::TFrJoystickIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrJoystickIndicator");
    setAccessibleName(Tr("Tilt"));
    setMinimumSize(32, 32);
}

void TFrJoystickIndicator::SetTiltX(float v)
{
    FTiltX = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    update();
}

void TFrJoystickIndicator::SetTiltY(float v)
{
    FTiltY = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    update();
}

void TFrJoystickIndicator::Center()
{
    SetTiltX(0);
    SetTiltY(0);
}

void TFrJoystickIndicator::SetAngleInDeg(float v)
{
    FAngleInDeg = v;
    SetAngleInRad(v * float(M_PI) / 180.0f);
}

void TFrJoystickIndicator::SetAngleInRad(float v)
{
    FAngleInRad = v;
    if (!(v <= 6.284f) || v < 0) {
        Center();
        return;
    }
    SetTiltX(std::sin(v));
    SetTiltY(-std::cos(v));
}

void TFrJoystickIndicator::SetLevelRange(float v)
{
    FLevelRange = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    update();
}

bool TFrJoystickIndicator::InLevelRange() const
{
    return FLevelRange > 0 && FTiltX * FTiltX + FTiltY * FTiltY < FLevelRange * FLevelRange;
}

QRect TFrJoystickIndicator::DotRect() const
{
    const float cx = float(width()) / 2, cy = float(height()) / 2;
    const float half = float(DotSize) / 2;
    const int left = int(std::lround(cx + FTiltX * (cx - half) - half));
    const int top = int(std::lround(cy + FTiltY * (cy - half) - half));
    return {left, top, DotSize, DotSize};
}

QColor TFrJoystickIndicator::DotColor() const { return InLevelRange() ? QColor(Qt::red) : QColor(128, 128, 128); }

void TFrJoystickIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(32, 32, 32));
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.drawEllipse(circle);
    if (FLevelRange > 0) {
        const double w = std::round(width() * FLevelRange), h = std::round(height() * FLevelRange);
        p.setPen(QPen(QColor(160, 60, 60), 1));
        p.drawEllipse(QRectF(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h));
    }
    // The centre mark, dotted; then the dot.
    p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(width() / 2.0 - DotSize / 2.0, height() / 2.0 - DotSize / 2.0, DotSize, DotSize));
    p.setPen(Qt::NoPen);
    p.setBrush(DotColor());
    p.drawEllipse(DotRect());
}

// ---------------------------------------------------------------- dialog

TDialogSmartDeviceTilt::TDialogSmartDeviceTilt(QWidget* owner, TSettingsModel& settings, TRemoteTiltSensor& sensor)
    : TSCFormBase(owner), FSettings(settings), FSensor(sensor)
{
    setObjectName(FormName);
    SetCaption(Tr("Smart Device Tilt"));
    auto* layout = new QVBoxLayout(ClientPanel());
    layout->setContentsMargins(12, 8, 12, 12);

    layout->addWidget(new QLabel(Tr("Step1: Install this app on your smart device:"), this));
    auto* link = Named(new QLabel(QStringLiteral("<a href=\"store\">Sensorstream IMU+GPS</a>"), this), "Label_AppLink",
                       QStringLiteral("Sensorstream IMU+GPS"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [] { OpenURL(AppStoreURL); });
    layout->addWidget(link);

    layout->addWidget(new QLabel(Tr("Step 2: Run the app and enter this IP Address:"), this));
    FAddressList = Named(new QComboBox(this), "ComboBox_IPAddress", Tr("IP Address"));
    FAddressList->setEditable(true);
    FAddressList->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(FAddressList);
    layout->addWidget(new QLabel(Tr("^ Try another if this one doesn't work"), this));

    layout->addWidget(new QLabel(Tr("Step 3: Adjust as needed:"), this));
    auto* toggles = new QHBoxLayout;
    auto toggle = [&](const char* name, const char* text, const char* hint) {
        auto* b = Named(new QToolButton(this), name, Tr(hint));
        b->setText(Tr(text));
        b->setToolTip(Tr(hint));
        b->setCheckable(true);
        toggles->addWidget(b);
        return b;
    };
    toggle("SpdBtn_Rotate", "Rotate", "Rotate");
    toggle("SpdBtn_FlipV", "Flip V", "Flip Input Vertically");
    toggle("SpdBtn_FlipH", "Flip H", "Flip Input Horizontally");
    toggles->addStretch();
    layout->addLayout(toggles);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Tr("Control Target:"), this), 0, 0);
    FTargetList = Named(new QComboBox(this), "ComboBox_Target", Tr("Control Target:"));
    FTargetList->addItems({Tr("None"), Tr("Surface"), Tr("Brush")});
    grid->addWidget(FTargetList, 0, 1);
    auto* axes = Named(new QComboBox(this), "ComboBox_AxisPair", Tr("Axes"));
    axes->addItems({"XY", "XZ", "YZ"});
    grid->addWidget(axes, 0, 2);
    auto* magnification = Named(new TFrameSlider(this), "TrackBar_Magnification", Tr("Magnification"));
    magnification->SetCaption(Tr("Magnification"));
    grid->addWidget(magnification, 1, 0, 1, 3);
    FLevelRangeSlider = Named(new TFrameSlider(this), "TrackBar_LevelRange", Tr("Level Range"));
    FLevelRangeSlider->SetCaption(Tr("Level Range"));
    grid->addWidget(FLevelRangeSlider, 2, 0, 1, 3);
    layout->addLayout(grid);

    auto* status = new QHBoxLayout;
    auto* vertical = Named(new QPushButton(Tr("Set Vertical"), this), "Button_SetVertical", Tr("Set Vertical"));
    vertical->setToolTip(Tr("Sets Perpenticular to surface"));
    connect(vertical, &QPushButton::clicked, this, [this] { FSensor.CalibrateVertical(); });
    status->addWidget(vertical);
    status->addWidget(new QLabel(Tr("Status"), this));
    FLamp = Named(new QLabel(this), "Shape_Status", Tr("Status"));
    FLamp->setFixedSize(14, 14);
    status->addWidget(FLamp);
    status->addStretch();
    FIndicator = new TFrJoystickIndicator(this);
    FIndicator->setFixedSize(96, 96);
    status->addWidget(FIndicator);
    layout->addLayout(status);

    auto* ok = Named(new QPushButton(Tr("OK"), this), "Button_OK", Tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);

    FBinder = std::make_unique<TWidgetBinder>(FSettings, *this, FormName);
    // After the binder: the observer of the target has started or stopped the listener first.
    connect(FTargetList, &QComboBox::currentIndexChanged, this, [this](int index) { ApplyRemoteTiltSensorIP(index > 0); });
    connect(FAddressList, &QComboBox::activated, this, [this] { ApplyRemoteTiltSensorIP(FTargetList->currentIndex() > 0); });
    connect(FAddressList->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplyRemoteTiltSensorIP(true); });
    FToken = FSettings.Subscribe([this](TSettingId id, double) {
        if (id == TSettingId::sTrackBar_LevelRange) ApplyLevelRange();
    });
    ApplyLevelRange();
    UpdateLamp();
}

TDialogSmartDeviceTilt::~TDialogSmartDeviceTilt() { FSettings.Unsubscribe(FToken); }

void TDialogSmartDeviceTilt::Init(bool targetBrush, bool targetSurface)
{
    if (targetBrush) FTargetList->setCurrentIndex(int(TTiltSensorTarget::stBrush));
    else if (targetSurface) FTargetList->setCurrentIndex(int(TTiltSensorTarget::stSurface));
    // The addresses of this machine, the listener's own first (loopback until one is picked).
    const QString current = FSensor.IPString().isEmpty() ? TRemoteTiltSensor::LoopbackAddress : FSensor.IPString();
    QStringList addresses{current};
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !addresses.contains(a.toString())) addresses << a.toString();
    if (!addresses.contains(TRemoteTiltSensor::LoopbackAddress)) addresses << TRemoteTiltSensor::LoopbackAddress;
    const QSignalBlocker block(FAddressList);
    FAddressList->clear();
    FAddressList->addItems(addresses);
    FAddressList->setCurrentIndex(0);
}

void TDialogSmartDeviceTilt::ApplyRemoteTiltSensorIP(bool smartDevice)
{
    const QString text = FAddressList->currentText().trimmed();
    if (!text.isEmpty()) FSensor.SetIPString(text);
    if (smartDevice) FSensor.StartServer();
    else if (FSensor.Active()) FSensor.StopServer();
    UpdateLamp();
}

void TDialogSmartDeviceTilt::DisplayTilt(float x, float y)
{
    FIndicator->SetTiltX(x);
    FIndicator->SetTiltY(-y);
}

void TDialogSmartDeviceTilt::SetShowLevelRange(bool value)
{
    FLevelRangeSlider->setVisible(value);
}

QColor TDialogSmartDeviceTilt::LampColor() const { return FSensor.Active() ? QColor(Qt::green) : QColor(128, 0, 0); }

void TDialogSmartDeviceTilt::UpdateLamp()
{
    const QColor c = LampColor();
    FLamp->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(c.name()));
    FLamp->setToolTip(FSensor.Active() ? Tr("Listening") : Tr("Stopped"));
}

void TDialogSmartDeviceTilt::ApplyLevelRange() { FIndicator->SetLevelRange(FSettings.ValueF(TSettingId::sTrackBar_LevelRange)); }

void TDialogSmartDeviceTilt::showEvent(QShowEvent* e)
{
    TSCFormBase::showEvent(e);
    UpdateLamp();
}

} // namespace quillora
