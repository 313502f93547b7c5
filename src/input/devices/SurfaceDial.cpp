#include "input/devices/SurfaceDial.h"

#include <cmath>

namespace quillora {

TSurfaceDial::~TSurfaceDial()
{
    if (FBridge) FBridge->Finalize();
}

void TSurfaceDial::UseBridge(std::unique_ptr<IDialBridge> bridge)
{
    if (FBridge) FBridge->Finalize();
    FBridge = std::move(bridge);
    FInControl = false;
    ChangeEnabled(LibLoaded());
}

void TSurfaceDial::SetEnabled(bool on) { ChangeEnabled(on && LibLoaded()); }

void TSurfaceDial::ChangeEnabled(bool on)
{
    if (on == FEnabled) return;
    FEnabled = on;
    if (OnEnabledChange) OnEnabledChange(on);
}

std::string TSurfaceDial::Init()
{
    // No dial support on this system: off, quietly, at every start.
    if (!FBridge) {
        ChangeEnabled(false);
        return {};
    }
    ChangeEnabled(true);
    if (FBridge->Init(false) != 0) {
        FBridge.reset();
        ChangeEnabled(false);
        if (OnInitFail) OnInitFail();
        return {};
    }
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
    FRotationResolution = resolution;
    if (FBridge) FBridge->SetRotationResolution(resolution);
}

void TSurfaceDial::OnMenuVisibleToggle(bool /*menuVisible*/, int /*menuSelect*/) { SetRotationResolution(1.0f); }

bool TSurfaceDial::ProcessInput()
{
    if (!Enabled()) return false;
    if (OnBeforeProcess) OnBeforeProcess();
    bool result = false;
    if (FInControl && FBridge) {
        float delta = 0;
        int clicks = 0, item = FSelectedItem;
        FBridge->GetDialState(delta, clicks, item);
        if (item != FSelectedItem) {
            FSelectedItem = item;
            SetRotationResolution(1.0f);
        }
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
