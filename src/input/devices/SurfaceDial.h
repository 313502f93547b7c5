#pragma once
// A rotary dial (a puck turned and pressed on or beside the tablet), reached through a bridge
// library of the system's dial support ("Lib/x64/DialBridge64.so" beside the program). Without
// that library the dial stays off and start-up says nothing; a library lacking an entry is
// refused with a message; a bridge whose own start fails is let go and the dial stays off. A
// bridge may also be handed in through UseBridge. The main window polls the dial each frame for
// clicks and the rotation since the last poll.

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

    // The bridge library's file name, below the folder the program looks in.
    static constexpr const char* LibraryName = "Lib/x64/DialBridge64.so";
    // Start-up: without a bridge, the library in BridgeFolder is loaded when it is there (else
    // nothing happens, ""); a library lacking an entry goes to OnError and the dial stays off.
    // Then the bridge's Init: a failure lets the bridge go, disables the dial, raises OnInitFail
    // and returns why; success registers the callbacks. Returns an error text or "".
    std::string Init();
    // The folder the bridge library is looked for in ("" looks nowhere).
    std::string BridgeFolder;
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
    // A bridge library that cannot be used: the reason, for the painter.
    std::function<void(const std::string& text)> OnError;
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
