/*
 * Drives a rotary dial through a bridge, either handed in or loaded from a shared library at
 * start-up. Init obtains and starts the bridge and registers callbacks that record whether the
 * dial controls this program; ProcessInput then polls it and turns its state into click and rotate
 * events. The library wrapper adapts plain C entries to IDialBridge, parking the callbacks in one
 * static set of slots.
 */
#include "input/devices/SurfaceDial.h"

#include "platform/Library.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quillora {

namespace {

// The bridge library's entries (C calling convention; results 0 = success). Its callbacks carry
// no context: one dial per program.
extern "C" {
using TDialGetProperty = int (*)(unsigned device, float* value);
using TDialNotify = void (*)();
using TDialInit = int (*)(void* window, int multiThread);
using TDialSetResolution = int (*)(float resolution);
using TDialGetState = void (*)(float* accDelta, int* clickCount, int* lastSelectedItem);
using TDialFinalize = int (*)();
using TDialRegisterCallback = int (*)(TDialGetProperty getProperty, TDialNotify acquired, TDialNotify lost);
using TDialAddMenuItem = int (*)(const char16_t* pngFile, const char16_t* itemText, TDialNotify menuCallBack);
}

// Owns the library handle from construction to destruction, and the bound function pointers are
// valid just as long.
class TDialBridgeLibrary final : public IDialBridge {
public:
    // Loads the library and binds its six entries; throws the reason when one is missing.
    explicit TDialBridgeLibrary(const std::string& file)
    {
        FHandle = LoadLibraryWithMessage(file);
        if (!FHandle) throw std::runtime_error("cannot load " + file);
        try {
            Bind(FInit, "Init");
            Bind(FSetResolution, "SetRotationResolution");
            Bind(FGetState, "GetDialState");
            Bind(FFinalize, "Finalize");
            Bind(FRegister, "RegisterCallback");
            Bind(FAddMenuItem, "AddMenuItem");
        } catch (...) {
            // A constructor that throws does not run its destructor, so the handle has to be freed
            // here.
            FreeDLL(FHandle);
            throw;
        }
    }
    ~TDialBridgeLibrary() override
    {
        // The bridge calls nothing of ours once it is gone.
        Slots() = {};
        FreeDLL(FHandle);
    }
    // A copy would free the same handle twice.
    TDialBridgeLibrary(const TDialBridgeLibrary&) = delete;
    TDialBridgeLibrary& operator=(const TDialBridgeLibrary&) = delete;

    int Init(bool multiThread) override { return FInit(nullptr, multiThread ? 1 : 0); }
    int SetRotationResolution(float resolution) override { return FSetResolution(resolution); }
    void GetDialState(float& accDelta, int& clickCount, int& lastSelectedItem) override
    {
        FGetState(&accDelta, &clickCount, &lastSelectedItem);
    }
    int Finalize() override { return FFinalize(); }
    bool RegisterCallback(std::function<bool(unsigned, float*)> getProperty, std::function<void()> controlAcquired,
                          std::function<void()> controlLost) override
    {
        // Filled before registering, so that a callback arriving during the call already finds its
        // target.
        Slots() = {std::move(getProperty), std::move(controlAcquired), std::move(controlLost)};
        return FRegister(&GetProperty, &Acquired, &Lost) != 0;
    }

private:
    template <typename T>
    void Bind(T& entry, const char* name)
    {
        void* p = ::dlsym(FHandle, name);
        if (!p) throw std::runtime_error(std::string("Procedure ") + name + " failed to load properly.");
        // The cast is unchecked: the types declared above must match the library's real
        // signatures, or the call itself goes wrong.
        entry = reinterpret_cast<T>(p);
    }
    struct TSlots {
        std::function<bool(unsigned, float*)> GetProperty;
        std::function<void()> Acquired, Lost;
    };
    // C callbacks carry no object pointer, so the static functions find their targets here. The
    // set is shared by all instances, and a later registration replaces an earlier one.
    static TSlots& Slots()
    {
        static TSlots held;
        return held;
    }
    static int GetProperty(unsigned device, float* value)
    {
        // An empty slot answers 0, the same as a refused property.
        return Slots().GetProperty && Slots().GetProperty(device, value) ? 1 : 0;
    }
    static void Acquired()
    {
        if (Slots().Acquired) Slots().Acquired();
    }
    static void Lost()
    {
        if (Slots().Lost) Slots().Lost();
    }

    TLibraryHandle FHandle = nullptr;
    TDialInit FInit = nullptr;
    TDialSetResolution FSetResolution = nullptr;
    TDialGetState FGetState = nullptr;
    TDialFinalize FFinalize = nullptr;
    TDialRegisterCallback FRegister = nullptr;
    TDialAddMenuItem FAddMenuItem = nullptr;
};

} // namespace

// Finalize has to run while the bridge still exists; the member's own destruction then releases
// it.
TSurfaceDial::~TSurfaceDial()
{
    if (FBridge) FBridge->Finalize();
}

// Finalizes the old bridge before the assignment destroys it. The new one is not started here:
// that is left to Init, which keeps a bridge already present instead of loading the library.
void TSurfaceDial::UseBridge(std::unique_ptr<IDialBridge> bridge)
{
    if (FBridge) FBridge->Finalize();
    FBridge = std::move(bridge);
    // A replaced bridge can no longer report that it lost control, so the flag is reset by hand.
    FInControl = false;
    ChangeEnabled(LibLoaded());
}

void TSurfaceDial::SetEnabled(bool on) { ChangeEnabled(on && LibLoaded()); }

void TSurfaceDial::ChangeEnabled(bool on)
{
    if (on == FEnabled) return;
    // Stored before the callback, so a handler that asks for the state sees the new one. Repeating
    // the current value raises no event.
    FEnabled = on;
    if (OnEnabledChange) OnEnabledChange(on);
}

std::string TSurfaceDial::Init()
{
    if (!FBridge && !BridgeFolder.empty()) {
        const std::filesystem::path file = std::filesystem::path(BridgeFolder) / LibraryName;
        std::error_code ec;
        // The error code overload makes an unreadable path count as absent instead of throwing.
        if (std::filesystem::is_regular_file(file, ec)) {
            try {
                FBridge = std::make_unique<TDialBridgeLibrary>(file.string());
            } catch (const std::exception& e) {
                // After a failed load FBridge is still null, so the code below switches the dial
                // off and returns "": this message is the only report.
                if (OnError) OnError(std::string("Error loading the dial bridge's functions (") + e.what() + ")");
            }
        }
    }
    // No dial support on this system: off, quietly, at every start.
    if (!FBridge) {
        ChangeEnabled(false);
        return {};
    }
    // Comes before the bridge's own start, so a failed start makes listeners hear on and then off.
    ChangeEnabled(true);
    if (const int result = FBridge->Init(false); result != 0) {
        // The bridge did not start: it is let go without its Finalize, and the dial stays off.
        FBridge.reset();
        FInControl = false;
        ChangeEnabled(false);
        if (OnInitFail) OnInitFail();
        return "the dial bridge did not start (" + std::to_string(result) + ")";
    }
    // The control callbacks capture this and may run on the bridge's thread, which is why they
    // touch nothing but the atomic flag.
    FBridge->RegisterCallback(
        [](unsigned, float* value) {
            if (value) *value = 14.5f;
            return true;
        },
        [this] { FInControl = true; }, [this] { FInControl = false; });
    return {};
}

void TSurfaceDial::SetRotationResolution(float resolution)
{
    // Kept even with no bridge, so the getter returns the last value asked for.
    FRotationResolution = resolution;
    if (FBridge) FBridge->SetRotationResolution(resolution);
}

void TSurfaceDial::OnMenuVisibleToggle(bool /*menuVisible*/, int /*menuSelect*/) { SetRotationResolution(1.0f); }

// Polls once. Before and after handlers run as a pair whenever the dial is enabled, even if it
// does not control the program and nothing is read.
bool TSurfaceDial::ProcessInput()
{
    if (!Enabled()) return false;
    if (OnBeforeProcess) OnBeforeProcess();
    bool result = false;
    if (FInControl && FBridge) {
        float delta = 0;
        // Starts from the known item, so a bridge that leaves it untouched causes no false change.
        int clicks = 0, item = FSelectedItem;
        FBridge->GetDialState(delta, clicks, item);
        if (item != FSelectedItem) {
            FSelectedItem = item;
            SetRotationResolution(1.0f);
        }
        // Several clicks since the last poll raise a single OnClick, and it comes before any
        // rotation from the same poll.
        if (clicks >= 1) {
            if (OnClick) OnClick();
            result = true;
        }
        // A bridge's NaN or infinity is no turn.
        if (std::isfinite(delta) && delta != 0) {
            if (OnRotate) OnRotate(delta);
            result = true;
        }
    }
    if (OnAfterProcess) OnAfterProcess();
    return result;
}

} // namespace quillora
