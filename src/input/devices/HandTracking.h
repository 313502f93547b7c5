#pragma once
// Hand tracking: a hand-tracking controller's service steers the brush with the right palm, fires
// the sprayer with a gesture and tilts the paper with the left hand.
//
// - THandTrackingSource: the service's client library, as five calls (connect, open, poll,
//   policy, pause) and the closing pair. A poll hands over a deep copy of the message, holding
//   only the fields the program reads, so nothing of it points into the library.
// - TConnectionEventThread: polls the connection (at most 1000 ms a poll) on its own thread and
//   posts each message to the GUI thread without waiting for it to be handled; ending it waits
//   for the running poll.
// - TLeapMotionLib: opens a connection, owns the polling thread and turns each message, on the GUI
//   thread, into one of sixteen typed events. A failed connection leaves it without a thread.
// - TLeapMotionState: what the console made of the last tracking frame (GUI thread only).
//
// The service's own client library is not bound here: the program looks for it and reports it
// missing (OpenLeapMotionConsole), and a source given by its owner serves in its place.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quillora {

struct THandVector {
    float x = 0, y = 0, z = 0;
    bool operator==(const THandVector&) const = default;
};

enum class THandType : std::uint32_t { htLeft = 0, htRight = 1 };

struct THand {
    THandType Type = THandType::htLeft;
    float PinchDistance = 0, GrabAngle = 0, PinchStrength = 0, GrabStrength = 0;
    THandVector PalmPosition;  // millimetres
    THandVector PalmNormal;
};

struct THandLogEntry {
    std::uint32_t Severity = 0;  // 0 unknown, 1 critical, 2 warning, 3 information
    std::int64_t Timestamp = 0;
    std::string Message;
};

// The first camera image: Width x Height 8-bit grey values, rows Width bytes apart from Offset.
struct THandImage {
    std::uint32_t Width = 0, Height = 0, Offset = 0;
    std::vector<std::uint8_t> Data;
    // The data holds every row the size announces.
    bool Complete() const;
};

// The message types of a connection.
enum THandMessageType : std::uint32_t {
    hmNone = 0, hmConnection = 1, hmConnectionLost = 2, hmDevice = 3, hmDeviceFailure = 4, hmPolicy = 5,
    hmTracking = 0x100, hmImageRequestError = 0x101, hmImageComplete = 0x102, hmLogEvent = 0x103,
    hmDeviceLost = 0x104, hmConfigResponse = 0x105, hmConfigChange = 0x106, hmDeviceStatusChange = 0x107,
    hmDroppedFrame = 0x108, hmImage = 0x109, hmPointMappingChange = 0x10A, hmLogEvents = 0x10B, hmHeadPose = 0x10C,
};

// One message, copied whole out of the library.
struct THandMessage {
    std::uint32_t Type = hmNone;
    std::uint32_t Status = 0;          // device events: the device's status or failure code
    std::uint64_t Flags = 0;           // policy events
    std::vector<THand> Hands;          // tracking events
    std::vector<THandLogEntry> Logs;   // one log event or several
    THandImage Image;                  // image events
};

// The client library's calls. A zero result is success. PollConnection runs on the polling
// thread only and returns within its time-out; the others run on the GUI thread.
class THandTrackingSource {
public:
    virtual ~THandTrackingSource() = default;
    virtual int CreateConnection() = 0;
    virtual int OpenConnection() = 0;
    virtual int PollConnection(int timeoutMs, THandMessage& message) = 0;
    virtual int SetPolicyFlags(std::uint64_t set, std::uint64_t clear) = 0;
    virtual int SetPause(bool pause) = 0;
    virtual void CloseConnection() = 0;
    virtual void DestroyConnection() = 0;
};

// Polls a connection on its own thread; each message reaches the receiver's thread as a copy.
class TConnectionEventThread {
public:
    static constexpr int PollTimeoutMs = 1000;
    // Tracking frames waiting for the GUI thread beyond this are dropped (the next one comes
    // within milliseconds); other messages always go through.
    static constexpr int MaxPendingTracking = 4;

    // Starts at once; onEvent runs on receiver's thread, never after receiver is gone.
    TConnectionEventThread(THandTrackingSource& source, QObject* receiver, std::function<void(const THandMessage&)> onEvent);
    // Asks the thread to end and waits for it: at most one poll.
    ~TConnectionEventThread();
    TConnectionEventThread(const TConnectionEventThread&) = delete;
    TConnectionEventThread& operator=(const TConnectionEventThread&) = delete;

private:
    void Execute();

    THandTrackingSource& FSource;
    QObject* FReceiver;  // outlives the thread
    std::function<void(const THandMessage&)> FOnEvent;
    std::shared_ptr<std::atomic<int>> FPendingTracking = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

class TLeapMotionLib {
public:
    using TEvent = std::function<void(const THandMessage&)>;

    // Creates and opens a connection; when both succeed, the polling thread starts.
    explicit TLeapMotionLib(std::unique_ptr<THandTrackingSource> source);
    // Ends the thread (at most one poll), then closes and destroys the connection.
    ~TLeapMotionLib();
    TLeapMotionLib(const TLeapMotionLib&) = delete;
    TLeapMotionLib& operator=(const TLeapMotionLib&) = delete;

    bool Connected() const { return FThread != nullptr; }
    int SetPause(bool pause);
    int SetPolicyFlags(std::uint64_t set, std::uint64_t clear);

    // Raised on the GUI thread, by message type.
    TEvent OnConnectionEvent, OnConnectionLostEvent, OnDeviceEvent, OnFailureEvent, OnPolicyEvent,
        OnTrackingEvent, OnLogEvent, OnDeviceLost, OnConfigResponseEvent, OnConfigChangeEvent,
        OnDeviceStatusChangeEvent, OnDroppedFrameEvent, OnImageEvent, OnPointMappingChangeEvent, OnLogEvents,
        OnHeadPoseEvent;

    // Calls the event of the message's type, when bound (types without an event raise nothing).
    void Dispatch(const THandMessage& message);

private:
    std::unique_ptr<THandTrackingSource> FSource;
    bool FOpened = false;
    std::unique_ptr<QObject> FReceiver;  // the GUI thread's end of the posts
    std::unique_ptr<TConnectionEventThread> FThread;
};

// What the console made of the hands, read by whoever steers with them.
struct TLeapMotionState {
    THandVector BrushPos;           // right palm x XYRange (x, z) and x ZRange (y)
    bool Enabled = false;           // the console is switched on
    bool HandsPresent = false;      // the last tracking frame held a hand
    THandVector RightPalmNormal;
    std::uint8_t LeftHandAction = 0;  // 0 none, 1 tilt paper, 2 pusher, 3 sprayer brush
    THandVector LeftPalmNormal;     // kept while the action is "Tilt Paper"
    bool LeftTriggerFired = false, RightTriggerFired = false;
    float XYRange = 0.1f, ZRange = 0.1f;
    std::uint8_t RightTriggerMode = 0, LeftTriggerMode = 0;  // 0 grab, 1 pinch, 2 flat, 3 any

    bool RightTriggerActive() const { return HandsPresent && RightTriggerFired; }
    bool LeftActionActive() const { return LeftHandAction != 0 && LeftTriggerFired; }
};

// Whether a hand's gesture fires by the trigger mode: 0 grab (grab strength above 0.9), 1 pinch
// (pinch strength above 0.9), 2 flat (both below 0.5), any other mode always.
bool HandTriggerFired(const THand& hand, std::uint8_t mode);

// The device status boxes: streaming, paused, robust, smudged, low resource.
enum : std::uint32_t { hsStreaming = 0x1, hsPaused = 0x2, hsRobust = 0x4, hsSmudged = 0x8, hsLowResource = 0x10 };
// Statuses from here on are failure codes.
constexpr std::uint32_t HandFailureBase = 0xE8000000u;
// The failure codes: unknown, bad calibration, bad firmware, bad transport, bad control.
constexpr std::uint32_t HandFailureCodes[5] = {0xE8010000u, 0xE8010001u, 0xE8010002u, 0xE8010003u, 0xE8010004u};

// "eLeapLogSeverity_..." by number.
std::string HandLogSeverityName(std::uint32_t severity);

} // namespace quillora
