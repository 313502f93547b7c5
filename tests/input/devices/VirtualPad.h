#pragma once
// A game controller made in software: SDL's virtual joystick with a standard controller layout,
// so the handler reads it exactly as a plugged-in pad. Needs SDL's game-controller layer (the
// handler starts it; the pad holds its own reference as well).

#include <SDL.h>

#include <string>

namespace quillora::test {

class TVirtualPad {
public:
    explicit TVirtualPad(const char* name = "Quillora Test Pad")
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        FStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!FStarted) return;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        FIndex = SDL_JoystickAttachVirtualEx(&desc);
        if (FIndex >= 0) FJoystick = SDL_JoystickOpen(FIndex);
        // A released trigger is the raw axis' low end (the controller layer reads it as 0).
        if (FJoystick) {
            Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, ReleasedTrigger);
            Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, ReleasedTrigger);
        }
    }
    static constexpr Sint16 ReleasedTrigger = -32768;
    ~TVirtualPad()
    {
        Unplug();
        if (FStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    TVirtualPad(const TVirtualPad&) = delete;
    TVirtualPad& operator=(const TVirtualPad&) = delete;

    bool Ready() const { return FJoystick != nullptr; }
    std::string Error() const { return SDL_GetError(); }
    int Index() const { return FIndex; }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(FJoystick, axis, value); }
    void Button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(FJoystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Unplug()
    {
        if (FJoystick) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(FJoystick);
            SDL_JoystickClose(FJoystick);
            FJoystick = nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }

private:
    bool FStarted = false;
    int FIndex = -1;
    SDL_Joystick* FJoystick = nullptr;
};

} // namespace quillora::test
