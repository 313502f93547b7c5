#pragma once
// TRemoteTiltSensor: a phone or tablet as a tilt controller. A sensor-streaming app sends its
// readings as comma-separated text, one reading a datagram, to UDP port 5555; the sensor parses
// fields 2..4 as the acceleration (x, y, z), scales it so one g reads about 88 (degrees), filters
// it and reports the filtered vector against the vertical reference through OnReadData.
//
// Everything runs on the thread that owns the object (the GUI thread): the socket delivers there,
// and the filter state is touched nowhere else. The listener binds loopback (127.0.0.1) until an
// address is set, and the first sender owns it: datagrams from any other sender are dropped while
// the owner keeps sending. A reading counts only when its three fields are whole finite numbers of
// at most 200 m/s^2; a datagram over 512 bytes is dropped unread; at most 256 datagrams are taken
// per turn of the event loop, so a flood cannot starve the frame clock.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

class QUdpSocket;

namespace quillora {

enum class TAxisPair { apXY = 0, apXZ = 1, apYZ = 2 };
enum class TTiltSensorTarget { stNone = 0, stSurface = 1, stBrush = 2 };

// The reading of one datagram, scaled (x 9), or nothing when it is not a valid reading.
std::optional<glm::vec3> ParseTiltDatagram(std::string_view text);

class TRemoteTiltSensor : public QObject {
public:
    static constexpr quint16 DefaultPort = 5555;
    static constexpr int MaxDatagramBytes = 512;
    static constexpr int MaxDatagramsPerTurn = 256;
    static constexpr float MaxAcceleration = 200.0f;  // m/s^2, before scaling
    static constexpr float ReadingScale = 90.0f / 10.0f;
    static constexpr float MinFilterLerp = 0.05f;     // the strongest filter still follows
    static constexpr double OwnerLapseSec = 3.0;       // a silent owner gives the listener up
    inline static const QString LoopbackAddress = QStringLiteral("127.0.0.1");

    TRemoteTiltSensor();
    ~TRemoteTiltSensor() override;

    // The calibrated reading (x mirrored), once per turn of the event loop that brought readings.
    std::function<void(float x, float y, float z)> OnReadData;
    std::function<void(const std::string&)> OnLog;

    // The listener's address: loopback until the user picks one.
    void Init();
    void StartServer();
    void StopServer();
    void Pause();
    void Resume();
    bool Active() const;
    void SetActive(bool value);

    int Filtering() const { return FFiltering; }
    void SetFiltering(int value);
    int Compensate() const { return FCompensate; }
    void SetCompensate(int value);
    float FilterLerp() const { return FFilterLerp; }
    void UpdateMoveSpeed(float value) { FMoveSpeed = value; }
    void CalibrateVertical() { FTiltDataZeroShift = FTiltData; }

    const glm::vec3& TiltData() const { return FTiltData; }
    const glm::vec3& TiltDataZeroShift() const { return FTiltDataZeroShift; }
    const QString& IPString() const { return FIPString; }
    void SetIPString(const QString& value) { FIPString = value; }
    // The port to bind (5555; tests bind 0 for a free one) and the one bound while active.
    quint16 Port = DefaultPort;
    quint16 BoundPort() const;
    QHostAddress BoundAddress() const;

    bool FlipLR = false, FlipUD = false, SwapXY = false;
    float Range = 1.0f;
    TAxisPair AxisPair = TAxisPair::apXY;
    float TiltMagnification = 0.0f;

    // One reading through the filter, as a valid datagram gives it (the unit the tests and the
    // datagram handler share).
    void FeedReading(const glm::vec3& reading);
    // Datagrams dropped since creation: malformed, oversized or from a second sender.
    int DroppedDatagrams() const { return FDropped; }
    // Readings taken in the most recent turn that brought any (at most MaxDatagramsPerTurn).
    int LastTurnReadings() const { return FLastTurnReadings; }

private:
    void EnsureSocket();
    void ReadPending();
    void Log(const std::string& text) const;
    glm::vec3 Calibrated() const;

    std::unique_ptr<QUdpSocket> FSocket;
    bool FSavedActiveState = false;
    int FPauseDepth = 0;
    glm::vec3 FTiltData{0.0f};
    glm::vec3 FTiltDataZeroShift{0.0f};
    int FFiltering = 5;
    float FFilterLerp = 0.5f;
    float FCompenLerp = 0.0f;
    float FMoveSpeed = 0.0f;
    int FCompensate = 0;
    QString FIPString = LoopbackAddress;
    std::optional<std::pair<QHostAddress, quint16>> FOwner;
    double FOwnerLastSec = 0;
    bool FContinueQueued = false;
    int FDropped = 0;
    int FLastTurnReadings = 0;
};

} // namespace quillora
