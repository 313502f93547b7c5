#pragma once
// A rotary dial (a puck turned and pressed on or beside the tablet), reached through a bridge
// library of the system's dial support. This system has no such bridge: the dial stays off and
// start-up says nothing. A bridge is handed in through UseBridge (tests bring a simulated one);
// the main window polls the dial each frame for clicks and the rotation since the last poll.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace quillora {

// The bridge's entry points (results: 0 = success).
class IDialBridge {
public:
    virtual ~IDialBridge() = default;
    virtual int Init(bool multiThread) = 0;
    virtual int SetRotationResolution(float resolution) = 0;
    // The rotation accumulated since the last call, the clicks, the system menu's selected item.
    virtual void GetDialState(float& accDelta, int& clickCount, int& lastSelectedItem) = 0;
    virtual int Finalize() = 0;
    // The bridge asks a device property (answered 14.5) and reports when the dial starts and
    // stops controlling this program; these may come on the bridge's own thread.
    virtual bool RegisterCallback(std::function<bool(unsigned device, float* value)> getProperty,
                                  std::function<void()> controlAcquired, std::function<void()> controlLost) = 0;
};

class TSurfaceDial {
public:
    TSurfaceDial() = default;
    ~TSurfaceDial();
    TSurfaceDial(const TSurfaceDial&) = delete;
    TSurfaceDial& operator=(const TSurfaceDial&) = delete;

    // Start-up: without a bridge nothing happens (""); with one, its Init (a failure unloads it,
    // disables the dial and raises OnInitFail) and its callbacks. Returns an error text or "".
    std::string Init();
    // The bridge the dial uses from now on (null unloads: the dial goes off).
    void UseBridge(std::unique_ptr<IDialBridge> bridge);
    bool LibLoaded() const { return bool(FBridge); }

    // The poll: true when a click or a rotation was reported.
    bool ProcessInput();
    // The heads-up menu opened, closed or moved: the dial reports finer steps again.
    void OnMenuVisibleToggle(bool menuVisible, int menuSelect);

    bool Enabled() const { return FEnabled && !TempDisable; }
    void SetEnabled(bool on);
    bool TempDisable = false;
    int SelectedItem() const { return FSelectedItem; }
    float RotationResolution() const { return FRotationResolution; }
    void SetRotationResolution(float resolution);
    // The dial controls this program (set by the bridge).
    bool InControl() const { return FInControl.load(); }

    std::function<void()> OnClick;
    std::function<void(float delta)> OnRotate;
    std::function<void()> OnBeforeProcess, OnAfterProcess, OnInitFail;
    // The dial came into use or went out of it (the owner polls it while idle only then).
    std::function<void(bool enabled)> OnEnabledChange;

private:
    void ChangeEnabled(bool on);
    std::unique_ptr<IDialBridge> FBridge;
    bool FEnabled = false;
    float FRotationResolution = 0;
    int FSelectedItem = -1;
    std::atomic<bool> FInControl{false};
};

} // namespace quillora
