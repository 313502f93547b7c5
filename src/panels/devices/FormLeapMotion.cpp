/*
 * Turns hand-tracking messages into the state a brush is steered by, inside a small tool window.
 * The switch takes a source from SourceFactory and wraps it in FLib, whose callbacks lead to the
 * message handlers; the tracking handler fills FState and the labels and works the sprayer button
 * through the host. The painter's controls reach FState through ApplyRanges and ApplyCombos, and
 * StoreValues copies them to an ini file once KeepValuesIn has supplied one. SourceFactory has to
 * be set before the switch goes on.
 */
#include "panels/devices/FormLeapMotion.h"

#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/PanelCommands.h"
#include "platform/Library.h"
#include "platform/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace quillora {

namespace {

QString HandNumber(float v, int decimals) { return QString::number(double(v), 'f', decimals); }

QString HandTriple(const THandVector& v, int decimals)
{
    return QStringLiteral("(%1, %2, %3)").arg(HandNumber(v.x, decimals), HandNumber(v.y, decimals), HandNumber(v.z, decimals));
}

QCheckBox* HandStatusBox(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(Tr(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    // It shows the device's state; the painter does not set it.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the mouse does not stop the keyboard; without focus the space bar cannot tick the
    // box either.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// An item's position is its meaning: ApplyCombos copies the index into FState and StoreValues
// writes it to the ini file, so reordering the items changes what stored values select. The object
// name is part of the ini key, and renaming a list loses its stored choice.
QComboBox* HandCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) combo->addItem(Tr(item));
    combo->setCurrentIndex(0);
    return combo;
}

QSpinBox* HandSpin(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The range goes first: a new QSpinBox ends at 99, so a value of 100 set before this line
    // would be cut to 99.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

} // namespace

TFormLeapMotion::TFormLeapMotion(QWidget* owner, THandTrackingHost& host) : TSCFormBase(owner), FHost(host)
{
    setObjectName(QString::fromLatin1(FormName));
    setWindowFlag(Qt::Tool);
    setModal(false);
    SetCaption(Tr("Leap Motion Console"));
    QWidget* client = ClientPanel();
    auto* layout = new QVBoxLayout(client);

    // The switch, the ranges and the gesture choices.
    FDeviceGroup = new QGroupBox(Tr("Device"), client);
    FDeviceGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(FDeviceGroup);
    FSwitch = new QToolButton(FDeviceGroup);
    FSwitch->setObjectName(QStringLiteral("scToggleSwitch"));
    FSwitch->setCheckable(true);
    FSwitch->setText(Tr("Off"));
    FRange = HandSpin(FDeviceGroup, "FrBarSpinEdit_Range", 10, 300, 100);
    FZRange = HandSpin(FDeviceGroup, "FrBarSpinEdit_ZRange", 5, 100, 100);
    FLeftTrigger = HandCombo(FDeviceGroup, "scComboBox_LeftHandTrigger", {"Grab", "Pinch", "Flat", "Any"});
    FRightTrigger = HandCombo(FDeviceGroup, "scComboBox_RightHandTrigger", {"Grab", "Pinch", "Flat", "Any"});
    // TrackingEvent tests for index 1, Tilt Paper, before it keeps the left palm's normal, so that
    // entry has to stay second.
    FLeftAction = HandCombo(FDeviceGroup, "scComboBox_LeftHand_Action", {"None", "Tilt Paper", "Pusher", "Sprayer Brush"});
    FShowMore = new QToolButton(FDeviceGroup);
    FShowMore->setObjectName(QStringLiteral("Button_ShowMoreUI"));
    FShowMore->setCheckable(true);
    FShowMore->setText(Tr("More"));
    grid->addWidget(FSwitch, 0, 0);
    grid->addWidget(FShowMore, 0, 3);
    grid->addWidget(new QLabel(Tr("XY Range"), FDeviceGroup), 1, 0);
    grid->addWidget(FRange, 1, 1);
    grid->addWidget(new QLabel(Tr("Z Range"), FDeviceGroup), 1, 2);
    grid->addWidget(FZRange, 1, 3);
    grid->addWidget(new QLabel(Tr("Left trigger"), FDeviceGroup), 2, 0);
    grid->addWidget(FLeftTrigger, 2, 1);
    grid->addWidget(new QLabel(Tr("Right trigger"), FDeviceGroup), 2, 2);
    grid->addWidget(FRightTrigger, 2, 3);
    grid->addWidget(new QLabel(Tr("Left hand"), FDeviceGroup), 3, 0);
    grid->addWidget(FLeftAction, 3, 1, 1, 3);
    // DeviceEvent finds a box by its index, so this order has to match its list of flags. Each
    // pair holds the object name and the caption.
    const std::pair<const char*, const char*> statuses[5] = {{"StreamingCheckBox", "Streaming"}, {"PausedCheckBox", "Paused"},
                                                             {"RobustCheckBox", "Robust"}, {"SmudgedCheckBox", "Smudged"},
                                                             {"LowResourceCheckBox", "Low Resource"}};
    // Same order as HandFailureCodes, since DeviceEvent compares box i with code i.
    const std::pair<const char*, const char*> failures[5] = {
        {"UnknownFailureCheckBox", "Unknown Failure"}, {"BadCalibrationCheckBox", "Bad Calibration"},
        {"BadFirmwareCheckBox", "Bad Firmware"}, {"BadTransportCheckBox", "Bad Transport"}, {"BadControlCheckBox", "Bad Control"}};
    // The controls above fill rows 0 to 3, so the boxes take rows 4 to 8, states on the left and
    // failures on the right.
    for (int i = 0; i < 5; ++i) {
        FStatusBoxes[i] = HandStatusBox(FDeviceGroup, statuses[i].first, statuses[i].second);
        FFailureBoxes[i] = HandStatusBox(FDeviceGroup, failures[i].first, failures[i].second);
        grid->addWidget(FStatusBoxes[i], 4 + i, 0, 1, 2);
        grid->addWidget(FFailureBoxes[i], 4 + i, 2, 1, 2);
    }
    layout->addWidget(FDeviceGroup);

    auto* hands = new QHBoxLayout;
    // Each call also fills its set of labels; ShowHand uses those pointers unchecked, so both
    // groups must exist before a tracking message arrives.
    hands->addWidget(MakeHandGroup(Tr("Left Hand"), "Left", FLeft));
    hands->addWidget(MakeHandGroup(Tr("Right Hand"), "Right", FRight));
    layout->addLayout(hands);

    // "More": the camera picture and the service's log.
    FImage = new QLabel(client);
    FImage->setObjectName(QStringLiteral("Image1"));
    FImage->setMinimumSize(160, 120);
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setVisible(false);
    layout->addWidget(FImage);
    FLogs = new QGroupBox(Tr("Logs"), client);
    FLogs->setObjectName(QStringLiteral("GroupBox5"));
    FLogsMemo = new QPlainTextEdit(FLogs);
    FLogsMemo->setObjectName(QStringLiteral("LogsMemo"));
    FLogsMemo->setReadOnly(true);
    FLogsMemo->setMaximumBlockCount(1000);
    (new QVBoxLayout(FLogs))->addWidget(FLogsMemo);
    FLogs->setVisible(false);
    layout->addWidget(FLogs);
    layout->addStretch(1);

    connect(FSwitch, &QToolButton::toggled, this, [this] { SwitchChanged(); });
    connect(FRange, &QSpinBox::valueChanged, this, [this] { ApplyRanges(); });
    connect(FZRange, &QSpinBox::valueChanged, this, [this] { ApplyRanges(); });
    for (QComboBox* c : {FLeftTrigger, FRightTrigger, FLeftAction})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ApplyCombos(); });
    connect(FShowMore, &QToolButton::toggled, this, [this](bool down) { SetShowInputImages(down); });
    // Qt runs slots in the order they were connected, so FState is up to date before the values
    // are stored.
    for (QSpinBox* s : {FRange, FZRange}) connect(s, &QSpinBox::valueChanged, this, [this] { StoreValues(); });
    for (QComboBox* c : {FLeftTrigger, FRightTrigger, FLeftAction})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { StoreValues(); });
    // The order matters here: SetShowInputImages, connected earlier, updates FShowInputImages, and
    // StoreValues writes that field rather than the button's state.
    connect(FShowMore, &QToolButton::toggled, this, [this] { StoreValues(); });
    // The starting values were set before the connections existed, so no signal has carried them
    // into FState.
    ApplyRanges();
    ApplyCombos();
    resize(457, 510);
}

TFormLeapMotion::~TFormLeapMotion()
{
    // The library's callbacks hold this. Ending the connection here, before the members and the
    // child widgets are destroyed, stops them while the form is still whole.
    FLib.reset();
}

QGroupBox* TFormLeapMotion::MakeHandGroup(const QString& title, const char* side, THandLabels& labels)
{
    auto* group = new QGroupBox(title, ClientPanel());
    group->setObjectName(QString::fromLatin1(side) + QStringLiteral("HandGroup"));
    auto* grid = new QGridLayout(group);
    const QString s = QString::fromLatin1(side);
    // Label is the address of a field in labels, which lets the loop store the new widget there;
    // the group owns the widget. For the side Left the names come out as LeftPinchDistanceLabel
    // and Label_Left_Palm_Pos.
    struct TRow {
        QLabel** Label;
        QString Name;
        const char* Caption;
    } rows[] = {{&labels.PinchDistance, s + "PinchDistanceLabel", "Pinch distance"},
                {&labels.GrabAngle, s + "GrabAngleLabel", "Grab angle"},
                {&labels.PinchStrength, s + "PinchStrengthLabel", "Pinch strength"},
                {&labels.GrabStrength, s + "GrabStrengthLabel", "Grab strength"},
                {&labels.PalmPos, "Label_" + s + "_Palm_Pos", "Palm position"},
                {&labels.PalmNormal, "Label_" + s + "_Palm_Normal", "Palm normal"}};
    int row = 0;
    for (const TRow& r : rows) {
        *r.Label = new QLabel(QStringLiteral("-"), group);
        (*r.Label)->setObjectName(r.Name);
        // Room for the longest reading, a palm normal with three signs.
        (*r.Label)->setMinimumWidth((*r.Label)->fontMetrics().horizontalAdvance(QStringLiteral("(-0.00, -0.00, -0.00)")));
        grid->addWidget(new QLabel(Tr(r.Caption), group), row, 0);
        grid->addWidget(*r.Label, row, 1);
        ++row;
    }
    return group;
}

bool TFormLeapMotion::SwitchedOn() const { return FSwitch->isChecked(); }

// Setting the state it already has emits nothing, so a repeated call does not reconnect. After
// true, SwitchedOn can still be false, because SwitchChanged takes the switch back when there is
// no source.
void TFormLeapMotion::SetSwitchedOn(bool on) { FSwitch->setChecked(on); }

void TFormLeapMotion::SwitchChanged()
{
    const bool on = FSwitch->isChecked();
    FSwitch->setText(on ? Tr("On") : Tr("Off"));
    // Off first: the thread ends (within one poll) before anything else changes.
    FLib.reset();
    if (!on) {
        FState.Enabled = false;
        ReleaseHands();
        return;
    }
    std::unique_ptr<THandTrackingSource> source = SourceFactory ? SourceFactory() : nullptr;
    if (!source) {
        // No client library: nothing to switch on.
        const QSignalBlocker block(FSwitch);
        // With signals blocked this does not call SwitchChanged again, which is why the text is
        // set by hand below.
        FSwitch->setChecked(false);
        FSwitch->setText(Tr("Off"));
        ShowWarningMessage(Translate("Hand tracking cannot start: its client library is not available."));
        return;
    }
    FState.Enabled = true;
    FLib = std::make_unique<TLeapMotionLib>(std::move(source));
    // The callback that captures this reference is held by the library object itself, so the
    // reference is not kept beyond the object it names.
    TLeapMotionLib& lib = *FLib;
    lib.OnConnectionEvent = [&lib](const THandMessage&) { lib.SetPolicyFlags(2, 0); };  // the images policy
    lib.OnTrackingEvent = [this](const THandMessage& m) { TrackingEvent(m); };
    lib.OnDeviceEvent = [this](const THandMessage& m) { DeviceEvent(m); };
    // Failures share the handler: DeviceEvent tells them from states by the size of the status
    // value.
    lib.OnFailureEvent = [this](const THandMessage& m) { DeviceEvent(m); };
    lib.OnLogEvent = [this](const THandMessage& m) { LogEvent(m); };
    lib.OnLogEvents = [this](const THandMessage& m) { LogEvent(m); };
    if (FShowInputImages) lib.OnImageEvent = [this](const THandMessage& m) { ImageEvent(m); };
}

void TFormLeapMotion::ReleaseHands()
{
    // Nothing tracked any more: no hand holds the brush or the sprayer.
    FState.HandsPresent = false;
    FState.LeftTriggerFired = FState.RightTriggerFired = false;
    TBrushPanelCommands* sprayer = FHost.HandSprayer();
    // The button offers a toggle, so it is pressed just when the sprayer is on; otherwise this
    // would switch an idle sprayer on.
    if (sprayer && sprayer->SprayerOn()) sprayer->ToggleSprayer();
    SetCaption(Tr("Leap Motion Console"));
}

// Takes a message as the full set of tracked hands. An empty one clears both triggers and
// HandsPresent and releases the sprayer, while BrushPos and the labels keep their last readings.
void TFormLeapMotion::TrackingEvent(const THandMessage& message)
{
    SetCaption(Tr("Leap Motion - Hand Count: %1").arg(message.Hands.size()));
    // Cleared before the loop, so a hand missing from this message cannot leave its trigger fired.
    FState.LeftTriggerFired = FState.RightTriggerFired = false;
    for (const THand& hand : message.Hands) {
        if (hand.Type == THandType::htLeft) {
            ShowHand(hand, FLeft);
            if (FState.LeftHandAction == 1) FState.LeftPalmNormal = hand.PalmNormal;
            FState.LeftTriggerFired = HandTriggerFired(hand, FState.LeftTriggerMode);
        } else if (hand.Type == THandType::htRight) {
            ShowHand(hand, FRight);
            // The palm's y goes with the Z range, x and z with the XY range. With both spin boxes
            // at 100 the factors are 0.1, and a palm at (50, 200, -30) gives about (5, 20, -3).
            FState.BrushPos = {hand.PalmPosition.x * FState.XYRange, hand.PalmPosition.y * FState.ZRange,
                               hand.PalmPosition.z * FState.XYRange};
            FState.RightPalmNormal = hand.PalmNormal;
            FState.RightTriggerFired = HandTriggerFired(hand, FState.RightTriggerMode);
        }
    }
    FState.HandsPresent = !message.Hands.empty();
    // Any tracked hand selects the sprayer, no hand releases it.
    if (TBrushPanelCommands* sprayer = FHost.HandSprayer(); sprayer && sprayer->SprayerOn() != FState.HandsPresent)
        sprayer->ToggleSprayer();
    if (FState.HandsPresent) FHost.HandActivity();
}

void TFormLeapMotion::ShowHand(const THand& hand, const THandLabels& labels)
{
    labels.PinchDistance->setText(HandNumber(hand.PinchDistance, 1));
    labels.GrabAngle->setText(HandNumber(hand.GrabAngle, 1));
    labels.PinchStrength->setText(HandNumber(hand.PinchStrength, 1));
    labels.GrabStrength->setText(HandNumber(hand.GrabStrength, 1));
    labels.PalmPos->setText(HandTriple(hand.PalmPosition, 0));
    labels.PalmNormal->setText(HandTriple(hand.PalmNormal, 2));
}

// A status below HandFailureBase is a set of bits, so several boxes can be ticked at once; from
// there up it is one failure code, compared whole. The two kinds leave each other's boxes alone: a
// state message does not clear an earlier failure.
void TFormLeapMotion::DeviceEvent(const THandMessage& message)
{
    const std::uint32_t s = message.Status;
    if (s < HandFailureBase) {
        const std::uint32_t flags[5] = {hsStreaming, hsPaused, hsRobust, hsSmudged, hsLowResource};
        for (int i = 0; i < 5; ++i) FStatusBoxes[i]->setChecked((s & flags[i]) != 0);
        return;
    }
    // Each failure box stands for its own code.
    for (int i = 0; i < 5; ++i) FFailureBoxes[i]->setChecked(s == HandFailureCodes[i]);
}

void TFormLeapMotion::LogEvent(const THandMessage& message)
{
    // The message text goes in last, so a %1 inside it is not taken for a place to fill.
    for (const THandLogEntry& e : message.Logs)
        FLogsMemo->appendPlainText(QStringLiteral("%1 %2, %3")
                                       .arg(QString::fromStdString(HandLogSeverityName(e.Severity)))
                                       .arg(e.Timestamp)
                                       .arg(QString::fromStdString(e.Message)));
}

// Turns one grey byte per pixel into RGB by writing it three times. The source rows follow one
// another from Offset without gaps, while QImage pads its rows to four bytes, so each target row
// is found with scanLine: 5 pixels take 15 bytes in a row of 16.
void TFormLeapMotion::ImageEvent(const THandMessage& message)
{
    const THandImage& image = message.Image;
    // A picture whose data falls short of its size is not drawn.
    if (!image.Complete() || image.Width > 4096 || image.Height > 4096) return;
    QImage picture(int(image.Width), int(image.Height), QImage::Format_RGB888);
    for (std::uint32_t y = 0; y < image.Height; ++y) {
        const std::uint8_t* from = image.Data.data() + image.Offset + std::size_t(y) * image.Width;
        std::uint8_t* to = picture.scanLine(int(y));
        for (std::uint32_t x = 0; x < image.Width; ++x) to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
    }
    FImage->setPixmap(QPixmap::fromImage(picture));
}

void TFormLeapMotion::SetShowInputImages(bool value)
{
    FShowInputImages = value;
    if (FShowMore->isChecked() != value) {
        // Moving the button would emit toggled and come back into this method.
        const QSignalBlocker block(FShowMore);
        FShowMore->setChecked(value);
    }
    FLogs->setVisible(value);
    FImage->setVisible(value);
    if (FLib) {
        if (value) FLib->OnImageEvent = [this](const THandMessage& m) { ImageEvent(m); };
        else FLib->OnImageEvent = nullptr;
    }
    FitHeight();
}

// The address of ini is kept for later writes, so ini has to outlive the form or be replaced by
// another call. Each read passes the control's current value as its default.
void TFormLeapMotion::KeepValuesIn(TMemIniFile& ini)
{
    FStore = nullptr;  // restoring writes nothing back
    const std::string section = FormName;
    for (QSpinBox* s : {FRange, FZRange}) {
        const int value = ini.ReadInteger(section, s->objectName().toStdString() + ".Value", s->value());
        // A stored 500 for the XY range becomes 300 and a 3 becomes 10; 0 is caught before the
        // spin box could raise it to its minimum.
        s->setValue(value == 0 ? 100 : value);  // held within its range
    }
    for (QComboBox* c : {FLeftTrigger, FRightTrigger, FLeftAction}) {
        const int index = ini.ReadInteger(section, c->objectName().toStdString() + ".ItemIndex", c->currentIndex());
        // An index outside the list is ignored: 4 in a list of four entries keeps the current
        // choice.
        if (index >= 0 && index < c->count()) c->setCurrentIndex(index);
    }
    SetShowInputImages(ini.ReadBool(section, FShowMore->objectName().toStdString() + ".Down", FShowInputImages));
    ApplyRanges();
    ApplyCombos();
    FStore = &ini;
}

void TFormLeapMotion::StoreValues() const
{
    if (!FStore) return;
    const std::string section = FormName;
    for (const QSpinBox* s : {FRange, FZRange}) FStore->WriteInteger(section, s->objectName().toStdString() + ".Value", s->value());
    for (const QComboBox* c : {FLeftTrigger, FRightTrigger, FLeftAction})
        FStore->WriteInteger(section, c->objectName().toStdString() + ".ItemIndex", c->currentIndex());
    FStore->WriteBool(section, FShowMore->objectName().toStdString() + ".Down", FShowInputImages);
}

// Hidden widgets take no room in a layout, so the window can shrink when More goes up. It has to
// run after the visibility has changed.
void TFormLeapMotion::FitHeight()
{
    adjustSize();
}

// The spin boxes count in thousandths: 10 to 300 becomes 0.01 to 0.3 for XY, and 5 to 100 becomes
// 0.005 to 0.1 for Z.
void TFormLeapMotion::ApplyRanges()
{
    FState.XYRange = float(FRange->value()) / 1000.0f;
    FState.ZRange = float(FZRange->value()) / 1000.0f;
}

// A list without a choice reports -1, which would turn into 255 as an unsigned byte; max makes it
// 0, the first entry.
void TFormLeapMotion::ApplyCombos()
{
    FState.LeftTriggerMode = std::uint8_t(std::max(0, FLeftTrigger->currentIndex()));
    FState.RightTriggerMode = std::uint8_t(std::max(0, FRightTrigger->currentIndex()));
    FState.LeftHandAction = std::uint8_t(std::max(0, FLeftAction->currentIndex()));
}

// The file check runs at each call, but a missing library does not stop the console from opening.
// The QPointer turns null when the form is deleted, so the next call builds a new one.
TFormLeapMotion& OpenLeapMotionConsole(QPointer<TFormLeapMotion>& console, QWidget* owner, THandTrackingHost& host,
                                       const std::string& libraryFolder)
{
    const std::string path = (std::filesystem::path(libraryFolder) / "Lib" / "x64" / TFormLeapMotion::LibraryFile).string();
    if (!CheckRequiredFile(path)) ConsoleSay("Hand tracking: " + path + " is missing");
    if (!console) {
        console = new TFormLeapMotion(owner, host);
        // The client library itself is not bound in this build: switching on says so.
        console->SourceFactory = [] { return std::unique_ptr<THandTrackingSource>(); };
    }
    console->show();
    console->raise();
    return *console;
}

} // namespace quillora
