/*
 * Listens for UDP datagrams and turns them into a smoothed, calibrated tilt vector. ReadPending
 * takes waiting datagrams, checks size and sender, parses the text and feeds each reading to the
 * filter, then reports once through OnReadData. Starting, stopping and pausing share one lazily
 * created socket, whose bound state is the only record of being active. FOwner is cleared whenever
 * the listener starts or stops, so the next valid sender can claim it.
 */
#include "input/devices/RemoteTiltSensor.h"

#include "foundation/MathUtils.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quillora {

namespace {

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// A whole decimal number ("." separator), finite and within the sensor's range.
std::optional<float> ParseField(std::string_view field)
{
    // from_chars skips no leading blanks, so they are trimmed first.
    field = Trimmed(field);
    if (field.empty()) return std::nullopt;
    double v = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, v, std::chars_format::general);
    // Stopping short of the end refuses text such as "9.8x", and the finite check is needed
    // because from_chars accepts "inf" and "nan".
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    if (std::fabs(v) > double(TRemoteTiltSensor::MaxAcceleration)) return std::nullopt;
    return float(v);
}

// Seconds since the first call, from an elapsed timer rather than the time of day; only
// differences between two results mean anything.
double NowSec()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return double(clock.nsecsElapsed()) * 1e-9;
}

} // namespace

// The first two fields are skipped unchecked and anything after the fifth is ignored.
// "7,3,0,9.8,-1" becomes (0, 88.2, -9); fewer than five fields, or one bad number among the three,
// gives nothing.
std::optional<glm::vec3> ParseTiltDatagram(std::string_view text)
{
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < fields.size()) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields[count++] = text.substr(start);
            break;
        }
        fields[count++] = text.substr(start, comma - start);
        start = comma + 1;
    }
    if (count < fields.size()) return std::nullopt;
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        const auto f = ParseField(fields[std::size_t(2 + i)]);
        if (!f) return std::nullopt;
        v[i] = *f * TRemoteTiltSensor::ReadingScale;
    }
    return v;
}

TRemoteTiltSensor::TRemoteTiltSensor() = default;

TRemoteTiltSensor::~TRemoteTiltSensor() = default;

void TRemoteTiltSensor::Log(const std::string& text) const
{
    if (OnLog) OnLog(text);
}

void TRemoteTiltSensor::Init() { Log("Local IP: " + FIPString.toStdString()); }

// The socket object is kept across stops, so readyRead is connected just once and a datagram is
// not handled twice.
void TRemoteTiltSensor::EnsureSocket()
{
    if (FSocket) return;
    FSocket = std::make_unique<QUdpSocket>();
    FSocket->setObjectName("FIdUDPServer");
    QObject::connect(FSocket.get(), &QUdpSocket::readyRead, this, [this] { ReadPending(); });
}

void TRemoteTiltSensor::StartServer()
{
    EnsureSocket();
    FSavedActiveState = true;  // chosen during a pause: the resume keeps it
    // Lets go of an earlier binding first, so a call while already listening rebinds with the
    // current address and port. If a later step fails, the listener stays off and only the log
    // tells.
    FSocket->abort();
    FOwner.reset();
    const QHostAddress address(FIPString.isEmpty() ? LoopbackAddress : FIPString);
    if (address.isNull()) {
        Log("UDP Server failed to start: \"" + FIPString.toStdString() + "\" is not an address");
        return;
    }
    if (!FSocket->bind(address, Port)) {
        Log("UDP Server failed to start " + address.toString().toStdString() + " : " + std::to_string(Port) + ": " +
            FSocket->errorString().toStdString());
        return;
    }
    // Logs the socket's own port, which differs from Port when that is 0 and the system picks one.
    Log("UDP Server started " + FSocket->localAddress().toString().toStdString() + " : " +
        std::to_string(FSocket->localPort()));
}

void TRemoteTiltSensor::StopServer()
{
    FSavedActiveState = false;  // chosen during a pause: the resume keeps it
    if (FSocket) FSocket->abort();
    FOwner.reset();
    Log("UDP Server stopped");
}

void TRemoteTiltSensor::Pause()
{
    EnsureSocket();
    // Pauses nest (a dialog over a dialog): the first keeps the state, the last resume restores.
    if (FPauseDepth++ > 0) return;
    // Only the outermost pause gets here. With two nested pauses the depth goes 1, 2, 1, 0, and
    // the inner one must not overwrite the saved state with the already stopped one.
    FSavedActiveState = Active();
    if (FSavedActiveState) {
        FSocket->abort();
        FOwner.reset();
    }
}

void TRemoteTiltSensor::Resume()
{
    EnsureSocket();
    if (FPauseDepth == 0) return;  // a resume without its pause
    if (--FPauseDepth > 0) return;
    // A server started during the pause is already bound, and starting it again would needlessly
    // drop its owner.
    if (FSavedActiveState && !Active()) StartServer();
}

bool TRemoteTiltSensor::Active() const { return FSocket && FSocket->state() == QAbstractSocket::BoundState; }

void TRemoteTiltSensor::SetActive(bool value)
{
    if (value == Active()) return;
    if (value) StartServer();
    else if (FSocket) StopServer();
}

quint16 TRemoteTiltSensor::BoundPort() const { return Active() ? FSocket->localPort() : 0; }

QHostAddress TRemoteTiltSensor::BoundAddress() const { return Active() ? FSocket->localAddress() : QHostAddress(); }

void TRemoteTiltSensor::SetFiltering(int value)
{
    FFiltering = std::clamp(value, 0, 10);
    // The share of each new reading that is let in: 0 gives 1.0, 3 gives 0.7, and 10 would give 0
    // and freeze the tilt, so the minimum of 0.05 applies.
    FFilterLerp = std::max(1.0f - float(FFiltering) / 10.0f, MinFilterLerp);
}

void TRemoteTiltSensor::SetCompensate(int value)
{
    FCompensate = std::clamp(value, 0, 10);
    FCompenLerp = float(FCompensate) / 10.0f;
}

// An exponential filter: each reading moves the stored tilt by the fraction f of the difference,
// so from 10 towards 20 with f = 0.5 it lands on 15. Compensation lowers f as the move speed
// rises; at a SmoothStep of 1, a lerp of 0.5 and compensation 4 leave 0.5 - 0.5 * 0.4 = 0.3. With
// filtering at 0 the reading is taken as it is and compensation has no effect.
void TRemoteTiltSensor::FeedReading(const glm::vec3& reading)
{
    float f = FFilterLerp;
    if (FCompensate >= 1) f = std::max(FFilterLerp - FFilterLerp * SmoothStep(0.0f, 0.01f, FMoveSpeed) * FCompenLerp, MinFilterLerp);
    if (FFiltering < 1) FTiltData = reading;
    else FTiltData += (reading - FTiltData) * f;
}

glm::vec3 TRemoteTiltSensor::Calibrated() const
{
    // The x difference is taken the other way round, which mirrors that axis; y and z are reading
    // minus reference.
    return {FTiltDataZeroShift.x - FTiltData.x, FTiltData.y - FTiltDataZeroShift.y, FTiltData.z - FTiltDataZeroShift.z};
}

void TRemoteTiltSensor::ReadPending()
{
    // Cleared on entry so that this turn can queue a follow-up of its own.
    FContinueQueued = false;
    if (!FSocket) return;
    int read = 0;
    std::array<char, MaxDatagramBytes + 1> buffer;
    for (int n = 0; n < MaxDatagramsPerTurn && FSocket->hasPendingDatagrams(); ++n) {
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = FSocket->readDatagram(buffer.data(), qint64(buffer.size()), &sender, &senderPort);
        // A datagram longer than the buffer arrives cut to it: one byte over means too long.
        if (size < 0 || size > MaxDatagramBytes) {
            ++FDropped;
            continue;
        }
        const double now = NowSec();
        // Another address or port is refused until the owner has been silent for the lapse: with
        // the last reading at 10.0 s, a rival at 12.9 s is dropped and one at 13.0 s may take
        // over.
        if (FOwner && (FOwner->first != sender || FOwner->second != senderPort) && now - FOwnerLastSec < OwnerLapseSec) {
            ++FDropped;
            continue;
        }
        const auto reading = ParseTiltDatagram(std::string_view(buffer.data(), std::size_t(size)));
        if (!reading) {
            ++FDropped;
            continue;
        }
        // Set only after a successful parse, so malformed datagrams neither claim the listener nor
        // extend the owner's hold.
        FOwner = std::make_pair(sender, senderPort);
        FOwnerLastSec = now;
        FeedReading(*reading);
        ++read;
    }
    // More waiting: the next turn takes them, after the frame clock and the painter's input.
    if (FSocket->hasPendingDatagrams() && !FContinueQueued) {
        FContinueQueued = true;
        QTimer::singleShot(0, this, [this] { ReadPending(); });
    }
    if (read > 0) FLastTurnReadings = read;
    // Every accepted reading has gone through the filter by now, so a burst yields one callback
    // with the final state.
    if (read > 0 && OnReadData) {
        const glm::vec3 v = Calibrated();
        OnReadData(v.x, v.y, v.z);
    }
}

} // namespace quillora
