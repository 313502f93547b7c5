#pragma once
// TJoystickHandler: game controllers steer the paper's or the brush's tilt and trigger the
// commands assigned to their buttons. Controllers are read through SDL's game-controller layer,
// polled every 8 ms on the owner's (GUI) thread while the handler is enabled, by two routes:
//
// - the first controller, always followed while enabled: the left stick gives X and Y, the right
//   stick Z and R (-1..1 each), the triggers U and V (0..1); buttons come as a mask, the D-pad as
//   a point-of-view angle (0 up, clockwise, PovCentred when released). Listeners hear a move
//   whenever the state changed, button down and up as bits are pressed and released, the angle
//   when it changed, and idle once when everything is back at rest;
// - a device picked by index (`Init` lists the names, `SelectDXDevice` opens one), read as a
//   six-axis device: X, Y, Z and Z rotation -1..1, two sliders 0..1, each change a move.
//
// A controller that is unplugged closes quietly: its route goes inactive and listeners hear that
// the devices changed. Nothing is forwarded while the handler is disabled. When SDL cannot start
// the handler stays without devices and says so on the console once.

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace quillora {

using TJoyButtons = std::uint32_t;

// The six axes as listeners receive them: sticks -1..1 (right and down positive), triggers 0..1.
struct TJoystickAxes {
    float X = 0, Y = 0, Z = 0, R = 0, U = 0, V = 0;
    bool operator==(const TJoystickAxes&) const = default;
};

struct TJoystickListener {
    std::function<void(const TJoystickAxes& axes, TJoyButtons buttons)> OnInput;
    std::function<void(TJoyButtons buttons)> OnButtonDown;
    std::function<void(TJoyButtons buttons)> OnButtonUp;
    std::function<void(float degrees)> OnPOV;
    std::function<void()> OnIdle;
    // A controller was plugged in or unplugged (an open one unplugged is closed first).
    std::function<void()> OnDevicesChanged;
};

class TJoystickHandler : public QObject {
public:
    static constexpr int PollIntervalMs = 8;
    // The point-of-view angle of a released D-pad: beyond any angle, it centres the indicators.
    static constexpr float PovCentred = 655.35f;
    static constexpr int MaxButtons = 32;
    // Axes within this of their rest count as released for the idle event.
    static constexpr float RestDeadZone = 0.08f;

    TJoystickHandler();
    ~TJoystickHandler() override;

    bool Enabled() const { return FEnabled; }
    // Enabling starts the controller layer when needed and the poll; disabling stops the poll.
    void SetEnabled(bool value);
    // Starts SDL's game-controller layer once; false when it cannot run here.
    bool CreateJoystickIfNeeded();
    bool JoystickObjectsCreated() const { return FCreated; }

    // The names of the attached controllers, in device order (the index SelectDXDevice takes).
    std::vector<std::string> Init();
    // Opens the device at the index for the six-axis route. A failure leaves it inactive, says
    // "Error setting DxJoystick active: " and the reason on the console and through OnError.
    bool SelectDXDevice(int deviceIndex);
    bool DXDeviceActive() const;
    std::string DXDeviceName() const;
    // The first controller's name, empty when none is attached.
    std::string FirstControllerName() const;

    // One poll, as the timer runs it (tests call it to step without waiting).
    void Poll();

    // Listeners live until removed; the token is never reused.
    int Subscribe(TJoystickListener listener);
    void Unsubscribe(int token);

    // An error the painter should see (the window shows it in a message box).
    std::function<void(const std::string&)> OnError;

    // The rotation axis standing for pressure: kept for the settings, not read here.
    bool ZRotOverridePressure = false;
    float ZRot = 0;

private:
    struct TDevice;
    struct TFirstState {
        TJoystickAxes Axes;
        TJoyButtons Buttons = 0;
        float Pov = PovCentred;
        bool AtRest = true;
    };
    void PollFirstController();
    void PollDXDevice();
    void CloseFirst();
    void CloseDX();
    template <class F> void Notify(F&& call);

    bool FEnabled = false;
    bool FCreated = false;
    bool FUnavailable = false;
    QTimer* FTimer = nullptr;
    std::unique_ptr<TDevice> FFirst;
    std::unique_ptr<TDevice> FDX;
    TFirstState FFirstState;
    TJoystickAxes FDXAxes;
    TJoyButtons FDXButtons = 0;
    bool FDXFresh = false;
    int FDeviceCount = -1;
    std::map<int, TJoystickListener> FListeners;
    int FNextToken = 1;
};

} // namespace quillora
