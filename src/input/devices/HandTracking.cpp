/*
 * Brings messages from a hand-tracking source to the owner's handlers. TLeapMotionLib opens the
 * connection and starts a thread that polls it and queues message copies to FReceiver; Dispatch
 * then picks the handler by type on FReceiver's thread, whose event loop must run for anything to
 * arrive. A shared counter limits how many tracking messages wait in that queue.
 */
#include "input/devices/HandTracking.h"

#include <QMetaObject>

namespace quillora {

bool THandImage::Complete() const
{
    // The product is taken in 64 bits, so 65536 x 65536 gives 4294967296 instead of wrapping to 0
    // and passing the size test.
    const std::uint64_t need = std::uint64_t(Offset) + std::uint64_t(Width) * Height;
    return Width > 0 && Height > 0 && need <= Data.size();
}

bool HandTriggerFired(const THand& hand, std::uint8_t mode)
{
    // The gap between 0.5 and 0.9 belongs to no mode: a grab of 0.7 neither fires mode 0 nor
    // counts as open for mode 2.
    switch (mode) {
    case 0: return hand.GrabStrength > 0.9f;
    case 1: return hand.PinchStrength > 0.9f;
    case 2: return hand.GrabStrength < 0.5f && hand.PinchStrength < 0.5f;
    default: return true;
    }
}

std::string HandLogSeverityName(std::uint32_t severity)
{
    switch (severity) {
    case 1: return "eLeapLogSeverity_Critical";
    case 2: return "eLeapLogSeverity_Warning";
    case 3: return "eLeapLogSeverity_Information";
    default: return "eLeapLogSeverity_Unknown";
    }
}

// ---------------------------------------------------------------- polling thread

TConnectionEventThread::TConnectionEventThread(THandTrackingSource& source, QObject* receiver,
                                               std::function<void(const THandMessage&)> onEvent)
    : FSource(source), FReceiver(receiver), FOnEvent(std::move(onEvent))
{
    FThread = std::thread([this] { Execute(); });
}

TConnectionEventThread::~TConnectionEventThread()
{
    // The flag must come before the join, which waits until the poll in progress returns and the
    // loop sees it.
    FTerminated = true;
    if (FThread.joinable()) FThread.join();
}

void TConnectionEventThread::Execute()
{
    THandMessage message;
    while (!FTerminated) {
        if (FSource.PollConnection(PollTimeoutMs, message) != 0) continue;
        if (FTerminated) break;
        // The GUI thread gets its own copy: the poll may refill the buffer at once.
        const bool tracking = message.Type == hmTracking;
        // When the receiver falls behind, new tracking messages are dropped; other types are
        // queued regardless of the count.
        if (tracking && FPendingTracking->load() >= MaxPendingTracking) continue;
        // Counted before posting, since the receiver may run the call and count down at once.
        if (tracking) ++*FPendingTracking;
        QMetaObject::invokeMethod(
            FReceiver,
            [onEvent = FOnEvent, copy = message, pending = FPendingTracking, tracking] {
                if (tracking) --*pending;
                onEvent(copy);
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------- connection

TLeapMotionLib::TLeapMotionLib(std::unique_ptr<THandTrackingSource> source) : FSource(std::move(source))
{
    if (!FSource || FSource->CreateConnection() != 0) return;
    FOpened = true;
    // FOpened is already set, so the destructor still closes and destroys the connection; with no
    // FThread, SetPause and SetPolicyFlags return -1.
    if (FSource->OpenConnection() != 0) return;
    FReceiver = std::make_unique<QObject>();
    FThread = std::make_unique<TConnectionEventThread>(*FSource, FReceiver.get(),
                                                       [this](const THandMessage& m) { Dispatch(m); });
}

TLeapMotionLib::~TLeapMotionLib()
{
    // The thread goes first: it uses both the receiver and the source, which are taken down after
    // it.
    FThread.reset();
    // Posts still on their way find their receiver gone and are dropped.
    FReceiver.reset();
    if (FOpened) {
        FSource->CloseConnection();
        FSource->DestroyConnection();
    }
}

int TLeapMotionLib::SetPause(bool pause) { return FThread ? FSource->SetPause(pause) : -1; }

int TLeapMotionLib::SetPolicyFlags(std::uint64_t set, std::uint64_t clear)
{
    return FThread ? FSource->SetPolicyFlags(set, clear) : -1;
}

void TLeapMotionLib::Dispatch(const THandMessage& message)
{
    const TEvent* event = nullptr;
    switch (message.Type) {
    case hmConnection: event = &OnConnectionEvent; break;
    case hmConnectionLost: event = &OnConnectionLostEvent; break;
    case hmDevice: event = &OnDeviceEvent; break;
    case hmDeviceFailure: event = &OnFailureEvent; break;
    case hmPolicy: event = &OnPolicyEvent; break;
    case hmTracking: event = &OnTrackingEvent; break;
    case hmLogEvent: event = &OnLogEvent; break;
    case hmDeviceLost: event = &OnDeviceLost; break;
    case hmConfigResponse: event = &OnConfigResponseEvent; break;
    case hmConfigChange: event = &OnConfigChangeEvent; break;
    case hmDeviceStatusChange: event = &OnDeviceStatusChangeEvent; break;
    case hmDroppedFrame: event = &OnDroppedFrameEvent; break;
    case hmImage: event = &OnImageEvent; break;
    case hmPointMappingChange: event = &OnPointMappingChangeEvent; break;
    case hmLogEvents: event = &OnLogEvents; break;
    case hmHeadPose: event = &OnHeadPoseEvent; break;
    default: break;
    }
    // An unknown type leaves event null and an unset handler is empty; either way the message is
    // ignored.
    if (event && *event) (*event)(message);
}

} // namespace quillora
