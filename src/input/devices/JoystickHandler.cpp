/*
 * Polls game controllers on a timer and turns the differences between successive readings into
 * listener callbacks. A reading goes from SDL through a device wrapper, which brings axes, buttons
 * and point of view to common ranges, to one of two routes that compares it with the state it last
 * stored. SDL is loaded and started on first demand, so the layer must have come up before a
 * device is opened or polled. Both routes share one listener map, and each stores its new state
 * before it notifies, so a callback that polls again does not raise the same change twice.
 */
#include "input/devices/JoystickHandler.h"

#include "foundation/Console.h"
#include "platform/Library.h"

#include <QTimer>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace quillora {

namespace {

// The SDL functions the handler calls, found when the game controllers are first asked for:
// loaded with the program, SDL and what it pulls in (sound servers, codecs, window systems:
// some thirty libraries) would cost every start-up for controllers most runs never use.
#define QUILLORA_SDL_FUNCTIONS(X) \
    X(GameControllerClose) X(GameControllerEventState) X(GameControllerGetAxis) \
    X(GameControllerGetButton) X(GameControllerGetJoystick) X(GameControllerName) \
    X(GameControllerNameForIndex) X(GameControllerOpen) X(GameControllerUpdate) X(GetError) \
    X(InitSubSystem) X(IsGameController) X(JoystickClose) X(JoystickEventState) X(JoystickGetAttached) \
    X(JoystickGetAxis) X(JoystickGetButton) X(JoystickGetHat) X(JoystickName) X(JoystickNameForIndex) \
    X(JoystickNumAxes) X(JoystickNumButtons) X(JoystickNumHats) X(JoystickOpen) X(NumJoysticks) \
    X(QuitSubSystem) X(SetHint)

struct TSdl {
// The member takes its exact signature from SDL's own header, and this list also drives the lookup
// in Sdl(), so a function added there is both declared and bound.
#define QUILLORA_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    QUILLORA_SDL_FUNCTIONS(QUILLORA_SDL_MEMBER)
#undef QUILLORA_SDL_MEMBER
    std::string Error;  // why they are not there; empty when they are
};

// The library of the major version the handler was built against, loaded by the first call once
// a process and kept (its game-controller subsystem is shut down by the handler, the library
// never). The functions are called only once CreateJoystickIfNeeded found them all.
const TSdl& Sdl()
{
    // A local static is initialised once, so a failed load is remembered as well and not tried
    // again. With major version 2 the name becomes "libSDL2-2.0.so.0".
    static const TSdl sdl = LoadRuntimeLibrary<TSdl>(
        "libSDL2-" + std::to_string(SDL_MAJOR_VERSION) + ".0.so.0", [](TLibraryHandle library, TSdl& l) {
#define QUILLORA_SDL_LOAD(name) BindLibraryFunction(library, "SDL_" #name, l.name, l.Error);
            QUILLORA_SDL_FUNCTIONS(QUILLORA_SDL_LOAD)
#undef QUILLORA_SDL_LOAD
        });
    return sdl;
}

} // namespace

// One open device. When Controller is set it owns the device and Joystick is only borrowed from
// it; otherwise Joystick is the owning handle. That is why the destructor closes one or the other.
struct TJoystickHandler::TDevice {
    SDL_GameController* Controller = nullptr;  // set when SDL knows the device's layout
    SDL_Joystick* Joystick = nullptr;
    std::string Name;

    static std::unique_ptr<TDevice> Open(int index, std::string& error)
    {
        auto d = std::make_unique<TDevice>();
        if (Sdl().IsGameController(index)) {
            d->Controller = Sdl().GameControllerOpen(index);
            if (d->Controller) d->Joystick = Sdl().GameControllerGetJoystick(d->Controller);
        } else {
            d->Joystick = Sdl().JoystickOpen(index);
        }
        if (!d->Joystick) {
            error = Sdl().GetError();
            if (d->Controller) Sdl().GameControllerClose(d->Controller);
            return nullptr;
        }
        // SDL may return null for a nameless device, and a std::string must not be built from
        // null.
        const char* name = d->Controller ? Sdl().GameControllerName(d->Controller) : Sdl().JoystickName(d->Joystick);
        d->Name = name ? name : "";
        return d;
    }
    ~TDevice()
    {
        if (Controller)
            Sdl().GameControllerClose(Controller);
        else if (Joystick)
            Sdl().JoystickClose(Joystick);
    }
    // Works for both kinds of device, since Open hands out none without a Joystick.
    bool Attached() const { return Sdl().JoystickGetAttached(Joystick) == SDL_TRUE; }

    // A stick axis -32768..32767 as -1..1, its centre exactly 0; a trigger 0..32767 as 0..1.
    static float Stick(Sint16 v) { return v < 0 ? float(v) / 32768.0f : float(v) / 32767.0f; }
    // 16384 gives about 0.5; a negative reading is held at 0.
    static float Trigger(Sint16 v) { return std::clamp(float(v) / 32767.0f, 0.0f, 1.0f); }
    // A plain joystick's axis read as a slider (its whole travel 0..1).
    static float Slider(Sint16 v) { return std::clamp((float(v) + 32768.0f) / 65535.0f, 0.0f, 1.0f); }

    TJoystickAxes Axes() const
    {
        TJoystickAxes a;
        if (Controller) {
            a.X = Stick(Sdl().GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_LEFTX));
            a.Y = Stick(Sdl().GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_LEFTY));
            a.Z = Stick(Sdl().GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_RIGHTX));
            a.R = Stick(Sdl().GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_RIGHTY));
            a.U = Trigger(Sdl().GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
            a.V = Trigger(Sdl().GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
            return a;
        }
        const int n = Sdl().JoystickNumAxes(Joystick);
        // An axis the device lacks reads as 0, which Stick turns into a centred stick.
        auto axis = [&](int i) -> Sint16 { return i < n ? Sdl().JoystickGetAxis(Joystick, i) : Sint16(0); };
        a.X = Stick(axis(0));
        a.Y = Stick(axis(1));
        a.Z = Stick(axis(2));
        a.R = Stick(axis(3));
        // A missing slider is tested here and not left to axis(): its 0 would pass through Slider
        // as (0 + 32768) / 65535, about half pressed.
        a.U = n > 4 ? Slider(axis(4)) : 0.0f;
        a.V = n > 5 ? Slider(axis(5)) : 0.0f;
        return a;
    }

    // Buttons as a mask in the controller's order, the D-pad left out (it is the point of view).
    TJoyButtons Buttons() const
    {
        TJoyButtons mask = 0;
        if (Controller) {
            // Counts only the buttons kept, so the mask has no gap where the D-pad was: SDL
            // numbers the D-pad 11 to 14, and a button 15, where SDL defines one, lands on bit 11.
            int bit = 0;
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && bit < MaxButtons; ++b) {
                if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) continue;
                if (Sdl().GameControllerGetButton(Controller, SDL_GameControllerButton(b))) mask |= TJoyButtons(1) << bit;
                ++bit;
            }
            return mask;
        }
        // The cap keeps the shift inside the 32-bit mask. SDL reports an error as a negative
        // count, which leaves the mask empty.
        const int n = std::min(Sdl().JoystickNumButtons(Joystick), MaxButtons);
        for (int b = 0; b < n; ++b)
            if (Sdl().JoystickGetButton(Joystick, b)) mask |= TJoyButtons(1) << b;
        return mask;
    }

    // Reduces the D-pad, or a plain joystick's first hat, to four flags, and these to one of eight
    // angles 45 degrees apart or PovCentred.
    float Pov() const
    {
        bool up = false, right = false, down = false, left = false;
        if (Controller) {
            up = Sdl().GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
            right = Sdl().GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            down = Sdl().GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            left = Sdl().GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        } else if (Sdl().JoystickNumHats(Joystick) > 0) {
            const Uint8 hat = Sdl().JoystickGetHat(Joystick, 0);
            up = hat & SDL_HAT_UP;
            right = hat & SDL_HAT_RIGHT;
            down = hat & SDL_HAT_DOWN;
            left = hat & SDL_HAT_LEFT;
        }
        // Opposite directions cancel before the angle is chosen: up, down and right together give
        // 90, up and down alone give PovCentred.
        if (up && down) up = down = false;
        if (left && right) left = right = false;
        if (up) return right ? 45.0f : left ? 315.0f : 0.0f;
        if (down) return right ? 135.0f : left ? 225.0f : 180.0f;
        if (right) return 90.0f;
        if (left) return 270.0f;
        return PovCentred;
    }
};

// Only prepares the timer; SDL stays unloaded until the handler is enabled or asked for devices.
TJoystickHandler::TJoystickHandler()
{
    FTimer = new QTimer(this);
    FTimer->setInterval(PollIntervalMs);
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

// Devices must be closed while their subsystem still runs, so the quit comes last. The FCreated
// test also keeps a handler that was never used from loading SDL just to shut it down.
TJoystickHandler::~TJoystickHandler()
{
    FTimer->stop();
    FFirst.reset();
    FDX.reset();
    if (FCreated) Sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Success and failure are both final: FCreated or FUnavailable answers later calls at once, which
// also keeps the console message from repeating.
bool TJoystickHandler::CreateJoystickIfNeeded()
{
    if (FCreated) return true;
    if (FUnavailable) return false;
    // Must come before any SDL call, because a function that was not found is a null pointer.
    if (const std::string& error = Sdl().Error; !error.empty()) {
        FUnavailable = true;
        ConsoleSay("Game controllers are not available: " + error);
        return false;
    }
    // The program owns its signals and has no SDL window to take focus from.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Set before the subsystem starts so that it holds from the first reading; without it SDL
    // drops joystick input while no window of its own has the focus.
    Sdl().SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (Sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        FUnavailable = true;
        ConsoleSay(std::string("Game controllers are not available: ") + Sdl().GetError());
        return false;
    }
    // The handler reads states itself; no event queue fills up behind it.
    Sdl().GameControllerEventState(SDL_IGNORE);
    // With events off SDL no longer refreshes states by itself, so Init, SelectDXDevice and Poll
    // each call GameControllerUpdate before they read.
    Sdl().JoystickEventState(SDL_IGNORE);
    FCreated = true;
    return true;
}

// FEnabled keeps what was asked for even when SDL cannot start; the timer then stays stopped.
// Disabling leaves open devices open.
void TJoystickHandler::SetEnabled(bool value)
{
    FEnabled = value;
    if (value && CreateJoystickIfNeeded()) {
        // Comparison starts again from rest, so a button already held when the handler is enabled
        // is reported as pressed on the next poll.
        FFirstState = TFirstState{};
        FTimer->start();
    } else {
        FTimer->stop();
    }
}

std::vector<std::string> TJoystickHandler::Init()
{
    std::vector<std::string> names;
    if (!CreateJoystickIfNeeded()) return names;
    Sdl().GameControllerUpdate();
    const int count = Sdl().NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Names are read by index without opening the device. A nameless one still gets an empty
        // entry, or the later names would no longer match their indices.
        const char* name = Sdl().IsGameController(i) ? Sdl().GameControllerNameForIndex(i) : Sdl().JoystickNameForIndex(i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

// The earlier device is closed before anything is checked, so a failed choice leaves this route
// empty and does not fall back to the old one.
bool TJoystickHandler::SelectDXDevice(int deviceIndex)
{
    CloseDX();
    std::string error;
    if (!CreateJoystickIfNeeded()) {
        error = "game controllers are not available";
    } else {
        Sdl().GameControllerUpdate();
        // Indices count from 0 but the message counts from 1: index 2 with two devices attached
        // says "no device 3".
        if (deviceIndex < 0 || deviceIndex >= Sdl().NumJoysticks())
            error = "no device " + std::to_string(deviceIndex + 1);
        else
            FDX = TDevice::Open(deviceIndex, error);
    }
    if (!FDX) {
        const std::string text = "Error setting DxJoystick active: " + error;
        ConsoleSay(text);
        if (OnError) OnError(text);
        return false;
    }
    // Makes the next poll report the device's state even if it equals the values left from the
    // device before.
    FDXFresh = true;
    return true;
}

bool TJoystickHandler::DXDeviceActive() const { return FDX != nullptr; }
std::string TJoystickHandler::DXDeviceName() const { return FDX ? FDX->Name : std::string(); }
std::string TJoystickHandler::FirstControllerName() const { return FFirst ? FFirst->Name : std::string(); }

int TJoystickHandler::Subscribe(TJoystickListener listener)
{
    const int token = FNextToken++;
    FListeners.emplace(token, std::move(listener));
    return token;
}

void TJoystickHandler::Unsubscribe(int token) { FListeners.erase(token); }

template <class F> void TJoystickHandler::Notify(F&& call)
{
    // A listener may unsubscribe (itself or another) while hearing: walk a copy of the tokens.
    std::vector<int> tokens;
    // The map is ordered and tokens only grow, so listeners hear in the order they subscribed.
    tokens.reserve(FListeners.size());
    for (const auto& [token, listener] : FListeners) tokens.push_back(token);
    for (int token : tokens) {
        // Looked up again because an earlier callback may have removed this token. A listener
        // added during the walk is not in the copy and first hears the next notification.
        const auto it = FListeners.find(token);
        if (it != FListeners.end()) call(it->second);
    }
}

void TJoystickHandler::CloseFirst() { FFirst.reset(); }
void TJoystickHandler::CloseDX() { FDX.reset(); }

// Detached devices are dropped and announced before the routes read, so neither route reads a
// handle already known to be gone.
void TJoystickHandler::Poll()
{
    if (!FEnabled || !FCreated) return;
    // One update serves both routes, which therefore read the same snapshot.
    Sdl().GameControllerUpdate();
    bool changed = false;
    if (FFirst && !FFirst->Attached()) {
        CloseFirst();
        changed = true;
    }
    if (FDX && !FDX->Attached()) {
        CloseDX();
        changed = true;
    }
    const int count = Sdl().NumJoysticks();
    if (count != FDeviceCount) {
        // FDeviceCount starts at -1, so the first count is only recorded: -1 to 2 is silent, 2 to
        // 1 is announced.
        changed = changed || FDeviceCount >= 0;
        FDeviceCount = count;
    }
    if (changed) {
        // A controller that went away leaves nothing held.
        if (!FFirst && !FFirstState.AtRest) {
            // Reset before notifying, so the next first controller is compared with rest.
            // OnButtonUp is not raised here; listeners learn of the release from the empty mask in
            // OnInput.
            FFirstState = TFirstState{};
            Notify([](TJoystickListener& l) {
                if (l.OnInput) l.OnInput(TJoystickAxes{}, 0);
                if (l.OnPOV) l.OnPOV(PovCentred);
                if (l.OnIdle) l.OnIdle();
            });
        }
        Notify([](TJoystickListener& l) {
            if (l.OnDevicesChanged) l.OnDevicesChanged();
        });
    }
    // Both routes raise the same OnInput, which does not say which device it came from.
    PollFirstController();
    PollDXDevice();
}

namespace {

// Sticks within the play a worn stick keeps around its centre, triggers released.
bool AtRest(const TJoystickAxes& a)
{
    // A stick at 2600 gives 0.079 and counts as resting, one at 3000 gives 0.092 and does not.
    // This decides the idle event only; small moves inside the zone still raise OnInput.
    for (float v : {a.X, a.Y, a.Z, a.R, a.U, a.V})
        if (std::fabs(v) > TJoystickHandler::RestDeadZone) return false;
    return true;
}

} // namespace

// Reads the whole state once, works out every change against the last poll, stores the new state
// and only then raises the events: down, up, input, angle, idle.
void TJoystickHandler::PollFirstController()
{
    if (!FFirst) {
        if (Sdl().NumJoysticks() <= 0) return;
        std::string error;
        // A failed open is silent and is tried again on the next poll.
        FFirst = TDevice::Open(0, error);
        if (!FFirst) return;
    }
    const TJoystickAxes axes = FFirst->Axes();
    const TJoyButtons buttons = FFirst->Buttons();
    const float pov = FFirst->Pov();
    TFirstState& was = FFirstState;
    // Held 0011 and now 0110 gives pressed 0100 and released 0001, so one poll can raise both
    // button events.
    const TJoyButtons pressed = buttons & ~was.Buttons;
    const TJoyButtons released = was.Buttons & ~buttons;
    // The comparison is exact, so the smallest jitter of an axis is a move, and so is a button
    // change alone.
    const bool moved = !(axes == was.Axes) || buttons != was.Buttons;
    const bool povChanged = pov != was.Pov;
    const bool atRest = AtRest(axes) && buttons == 0 && pov == PovCentred;
    // True only on the step from active to resting, so a controller left alone does not repeat the
    // event.
    const bool becameIdle = atRest && !was.AtRest;
    was.Axes = axes;
    was.Buttons = buttons;
    was.Pov = pov;
    was.AtRest = atRest;
    if (pressed)
        Notify([&](TJoystickListener& l) {
            // Listeners get the full mask of buttons now held, not just the new ones.
            if (l.OnButtonDown) l.OnButtonDown(buttons);
        });
    if (released)
        Notify([&](TJoystickListener& l) {
            if (l.OnButtonUp) l.OnButtonUp(buttons);
        });
    if (moved)
        Notify([&](TJoystickListener& l) {
            if (l.OnInput) l.OnInput(axes, buttons);
        });
    if (povChanged)
        Notify([&](TJoystickListener& l) {
            if (l.OnPOV) l.OnPOV(pov);
        });
    // Comes last, so listeners already have the final axes and angle when they hear it.
    if (becameIdle)
        Notify([](TJoystickListener& l) {
            if (l.OnIdle) l.OnIdle();
        });
}

// Raises OnInput alone: this route has no button, angle or idle events, and a button change
// arrives through the mask.
void TJoystickHandler::PollDXDevice()
{
    if (!FDX) return;
    // Six axes: the sticks' four -1..1, the two sliders 0..1 (a controller's triggers).
    const TJoystickAxes axes = FDX->Axes();
    const TJoyButtons buttons = FDX->Buttons();
    if (!FDXFresh && axes == FDXAxes && buttons == FDXButtons) return;
    FDXFresh = false;
    FDXAxes = axes;
    FDXButtons = buttons;
    Notify([&](TJoystickListener& l) {
        if (l.OnInput) l.OnInput(axes, buttons);
    });
}

} // namespace quillora
