#include "input/devices/JoystickHandler.h"

#include "foundation/Console.h"

#include <QTimer>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillora {

struct TJoystickHandler::TDevice {
    SDL_GameController* Controller = nullptr;  // set when SDL knows the device's layout
    SDL_Joystick* Joystick = nullptr;
    std::string Name;

    static std::unique_ptr<TDevice> Open(int index, std::string& error)
    {
        auto d = std::make_unique<TDevice>();
        if (SDL_IsGameController(index)) {
            d->Controller = SDL_GameControllerOpen(index);
            if (d->Controller) d->Joystick = SDL_GameControllerGetJoystick(d->Controller);
        } else {
            d->Joystick = SDL_JoystickOpen(index);
        }
        if (!d->Joystick) {
            error = SDL_GetError();
            if (d->Controller) SDL_GameControllerClose(d->Controller);
            return nullptr;
        }
        const char* name = d->Controller ? SDL_GameControllerName(d->Controller) : SDL_JoystickName(d->Joystick);
        d->Name = name ? name : "";
        return d;
    }
    ~TDevice()
    {
        if (Controller)
            SDL_GameControllerClose(Controller);
        else if (Joystick)
            SDL_JoystickClose(Joystick);
    }
    bool Attached() const { return SDL_JoystickGetAttached(Joystick) == SDL_TRUE; }

    // A stick axis -32768..32767 as -1..1, its centre exactly 0; a trigger 0..32767 as 0..1.
    static float Stick(Sint16 v) { return v < 0 ? float(v) / 32768.0f : float(v) / 32767.0f; }
    static float Trigger(Sint16 v) { return std::clamp(float(v) / 32767.0f, 0.0f, 1.0f); }
    // A plain joystick's axis read as a slider (its whole travel 0..1).
    static float Slider(Sint16 v) { return std::clamp((float(v) + 32768.0f) / 65535.0f, 0.0f, 1.0f); }

    TJoystickAxes Axes() const
    {
        TJoystickAxes a;
        if (Controller) {
            a.X = Stick(SDL_GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_LEFTX));
            a.Y = Stick(SDL_GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_LEFTY));
            a.Z = Stick(SDL_GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_RIGHTX));
            a.R = Stick(SDL_GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_RIGHTY));
            a.U = Trigger(SDL_GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
            a.V = Trigger(SDL_GameControllerGetAxis(Controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
            return a;
        }
        const int n = SDL_JoystickNumAxes(Joystick);
        auto axis = [&](int i) -> Sint16 { return i < n ? SDL_JoystickGetAxis(Joystick, i) : Sint16(0); };
        a.X = Stick(axis(0));
        a.Y = Stick(axis(1));
        a.Z = Stick(axis(2));
        a.R = Stick(axis(3));
        a.U = n > 4 ? Slider(axis(4)) : 0.0f;
        a.V = n > 5 ? Slider(axis(5)) : 0.0f;
        return a;
    }

    // Buttons as a mask in the controller's order, the D-pad left out (it is the point of view).
    TJoyButtons Buttons() const
    {
        TJoyButtons mask = 0;
        if (Controller) {
            int bit = 0;
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && bit < MaxButtons; ++b) {
                if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) continue;
                if (SDL_GameControllerGetButton(Controller, SDL_GameControllerButton(b))) mask |= TJoyButtons(1) << bit;
                ++bit;
            }
            return mask;
        }
        const int n = std::min(SDL_JoystickNumButtons(Joystick), MaxButtons);
        for (int b = 0; b < n; ++b)
            if (SDL_JoystickGetButton(Joystick, b)) mask |= TJoyButtons(1) << b;
        return mask;
    }

    float Pov() const
    {
        bool up = false, right = false, down = false, left = false;
        if (Controller) {
            up = SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
            right = SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            down = SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            left = SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        } else if (SDL_JoystickNumHats(Joystick) > 0) {
            const Uint8 hat = SDL_JoystickGetHat(Joystick, 0);
            up = hat & SDL_HAT_UP;
            right = hat & SDL_HAT_RIGHT;
            down = hat & SDL_HAT_DOWN;
            left = hat & SDL_HAT_LEFT;
        }
        if (up && down) up = down = false;
        if (left && right) left = right = false;
        if (up) return right ? 45.0f : left ? 315.0f : 0.0f;
        if (down) return right ? 135.0f : left ? 225.0f : 180.0f;
        if (right) return 90.0f;
        if (left) return 270.0f;
        return PovCentred;
    }
};

TJoystickHandler::TJoystickHandler()
{
    FTimer = new QTimer(this);
    FTimer->setInterval(PollIntervalMs);
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

TJoystickHandler::~TJoystickHandler()
{
    FTimer->stop();
    FFirst.reset();
    FDX.reset();
    if (FCreated) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool TJoystickHandler::CreateJoystickIfNeeded()
{
    if (FCreated) return true;
    if (FUnavailable) return false;
    // The program owns its signals and has no SDL window to take focus from.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        FUnavailable = true;
        ConsoleSay(std::string("Game controllers are not available: ") + SDL_GetError());
        return false;
    }
    // The handler reads states itself; no event queue fills up behind it.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    FCreated = true;
    return true;
}

void TJoystickHandler::SetEnabled(bool value)
{
    FEnabled = value;
    if (value && CreateJoystickIfNeeded()) {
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
    SDL_GameControllerUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_IsGameController(i) ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

bool TJoystickHandler::SelectDXDevice(int deviceIndex)
{
    CloseDX();
    std::string error;
    if (!CreateJoystickIfNeeded()) {
        error = "game controllers are not available";
    } else {
        SDL_GameControllerUpdate();
        if (deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks())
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
    tokens.reserve(FListeners.size());
    for (const auto& [token, listener] : FListeners) tokens.push_back(token);
    for (int token : tokens) {
        const auto it = FListeners.find(token);
        if (it != FListeners.end()) call(it->second);
    }
}

void TJoystickHandler::CloseFirst() { FFirst.reset(); }
void TJoystickHandler::CloseDX() { FDX.reset(); }

void TJoystickHandler::Poll()
{
    if (!FEnabled || !FCreated) return;
    SDL_GameControllerUpdate();
    bool changed = false;
    if (FFirst && !FFirst->Attached()) {
        CloseFirst();
        changed = true;
    }
    if (FDX && !FDX->Attached()) {
        CloseDX();
        changed = true;
    }
    const int count = SDL_NumJoysticks();
    if (count != FDeviceCount) {
        changed = changed || FDeviceCount >= 0;
        FDeviceCount = count;
    }
    if (changed) {
        // A controller that went away leaves nothing held.
        if (!FFirst && !FFirstState.AtRest) {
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
    PollFirstController();
    PollDXDevice();
}

namespace {

// Sticks within the play a worn stick keeps around its centre, triggers released.
bool AtRest(const TJoystickAxes& a)
{
    for (float v : {a.X, a.Y, a.Z, a.R, a.U, a.V})
        if (std::fabs(v) > TJoystickHandler::RestDeadZone) return false;
    return true;
}

} // namespace

void TJoystickHandler::PollFirstController()
{
    if (!FFirst) {
        if (SDL_NumJoysticks() <= 0) return;
        std::string error;
        FFirst = TDevice::Open(0, error);
        if (!FFirst) return;
    }
    const TJoystickAxes axes = FFirst->Axes();
    const TJoyButtons buttons = FFirst->Buttons();
    const float pov = FFirst->Pov();
    TFirstState& was = FFirstState;
    const TJoyButtons pressed = buttons & ~was.Buttons;
    const TJoyButtons released = was.Buttons & ~buttons;
    const bool moved = !(axes == was.Axes) || buttons != was.Buttons;
    const bool povChanged = pov != was.Pov;
    const bool atRest = AtRest(axes) && buttons == 0 && pov == PovCentred;
    const bool becameIdle = atRest && !was.AtRest;
    was.Axes = axes;
    was.Buttons = buttons;
    was.Pov = pov;
    was.AtRest = atRest;
    if (pressed)
        Notify([&](TJoystickListener& l) {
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
    if (becameIdle)
        Notify([](TJoystickListener& l) {
            if (l.OnIdle) l.OnIdle();
        });
}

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
