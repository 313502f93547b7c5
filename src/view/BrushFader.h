#pragma once
// Feedback around the brush on the canvas: the fader that fades the brush out while the pointer
// rests and back in when it moves, the brush hint (a text beside the brush: size, tool, wetness,
// colour adjustments) with its paint-loading indicator, and the on-screen touch-modifier button.
// Timers are frame timers advanced by the owner (Advance).

#include "foundation/FrameTimer.h"
#include "gl/HUDSprite.h"

#include <functional>
#include <string>

namespace quillora {

enum class TGLObjectFadeState { fsNone, fsFadingIn, fsFadingOut };

class TGLObjectFader {
public:
    TGLObjectFader();
    bool ObjectIsIdle() const { return FObjectIsIdle; }
    void SetObjectIsIdle(bool v);
    TGLObjectFadeState FadeState() const { return FObjectFadeState; }
    float Alpha() const { return FAlpha; }
    void SetAlpha(float v);
    void ShowImmediately();
    void FadeOutNow();
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool ForceHidden() const { return FForceHidden; }
    void SetForceHidden(bool v);
    bool TempHide() const { return FTempHide; }
    void SetTempHide(bool v);
    bool TouchInput() const { return FTouchInput; }
    void SetTouchInput(bool v);
    bool IsHidden() const { return FAlpha == 0.0f; }
    bool IsHiddenNotForced() const { return IsHidden() && !FForceHidden; }
    std::function<void()> OnObjectIdle;
    std::function<void(TGLObjectFader& sender)> OnSetAlpha;
    // Whether the simulation runs (not paused by the user); a temporary hide acts only then.
    std::function<bool()> SimulationRunning;
    void Advance(double deltaTimeSec);
    // The timers, for tests and the window's clock.
    TFrameTimer& TriggerTimer() { return FTimer_ObjectFadeTrigger; }
    TFrameTimer& StepTimer() { return FTimer_ObjectFader; }
    TFrameTimer& TouchTimer() { return FTimer_TouchInput; }

private:
    void StartFadeOut();
    TFrameTimer FTimer_ObjectFadeTrigger{10000};
    TFrameTimer FTimer_ObjectFader{60};
    TFrameTimer FTimer_TouchInput{2000};
    bool FObjectIsIdle = false;
    TGLObjectFadeState FObjectFadeState = TGLObjectFadeState::fsNone;
    float FAlpha = 1.0f;
    bool FEnabled = true;
    bool FForceHidden = false;
    float FSaveAlpha = 1.0f;
    bool FTempHide = false;
    bool FTouchInput = false;
};

class TLoadingIndicator {
public:
    bool PureWhiteVisible() const { return Visible && FPureWhiteVisible; }
    bool ShowWater() const { return Visible && FShowWater; }
    void SetShowWater(bool v) { FShowWater = v; }
    bool Visible = false;
    bool JustShowedLoadingHint = false;
    bool StartTimer = false;
    float StartTime = 0;
    bool TimerEnabled = false;
    // After the brush's paint was cleared: the pure-white picture for a second of scene time.
    void ShowJustMadePureWhite()
    {
        FPureWhiteVisible = true;
        StartTimer = true;
    }
    void PureWhiteProgress(double deltaTime, double newTime);

private:
    bool FPureWhiteVisible = false;
    bool FShowWater = false;
};

// The scene objects the brush hint moves and fills (the heads-up branch's).
struct TBrushHintObjects {
    TGLSceneNode* DCBrushHint = nullptr;
    TGLHUDText* BrushLabel = nullptr;
    TGLHUDText* LoadingLabel = nullptr;
    TGLHUDSprite* LoadingColor = nullptr;
    TGLHUDSprite* LoadingColorPureWhite = nullptr;
    TGLHUDSprite* LoadingWater = nullptr;
};

class TBrushHint {
public:
    TBrushHint();
    void Init(const TBrushHintObjects& objects) { FObjects = objects; }
    void ShowBrushHint(const std::string& str, bool showLoading, bool togetherWithLoadingUI, bool water);
    void HideBrushHint() { ShowBrushHint({}, false, true, false); }
    void ShowSizeChangeHint(const std::string& str);
    void ShowToolSwitchHint(const std::string& str);
    void ShowLoadingHint(float wetness);
    void ShowHUDHint(const std::string& str);
    bool ShowForEyeDropper() const { return FShowForEyeDropper; }
    void SetShowForEyeDropper(bool v);
    float DPI() const { return FDPI; }
    void SetDPI(float v) { FDPI = v; }
    // Places the hint and the indicator beside the brush: its tip and root in window pixels
    // (origin bottom left) of a view viewerHeight high.
    void UpdatePosition(glm::vec2 tipWin, glm::vec2 rootWin, int viewerHeight);
    void Advance(double deltaTimeSec) { TimerBrushHint.Advance(deltaTimeSec); }
    int CharWidth() const { return FCharWidth; }

    TFrameTimer TimerBrushHint{3000};
    bool DisabledToolSwitchHint = false, DisabledSizeChangeHint = false, DisabledWetnessChangeHint = false;
    bool JustShowedGUIControlHint = false;
    bool UseEasyWetnessLevels = false;
    TLoadingIndicator LoadingIndicator;
    bool CyclingBrushProfile = false;
    std::function<bool()> Quitting;

private:
    void HideTimerExpired();
    TBrushHintObjects FObjects;
    float FDPI = 1.0f;
    bool FShowForEyeDropper = false;
    int FCharWidth = 0;
};

// The on-screen modifier button a finger holds down (the sprite is a square).
class TTouchModifier {
public:
    void Init(TGLHUDSprite* sprite) { FHUDTouchModifier = sprite; }
    void OnTouchDown(int x, int y);
    void OnTouchMove(int x, int y);
    void OnTouchUp(int, int) { SetIsPressed(false); }
    bool IsPressed() const { return FIsPressed; }
    void SetIsPressed(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    float DPIScale() const { return FDPIScale; }
    void SetDPIScale(float v);

private:
    int FStartX = 0, FStartY = 0;
    bool FIsPressed = false;
    bool FEnabled = false;
    TGLHUDSprite* FHUDTouchModifier = nullptr;
    float FDPIScale = 1.0f;
};

} // namespace quillora
