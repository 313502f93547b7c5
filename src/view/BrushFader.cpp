// The brush fader, the brush hint with its loading indicator, the touch-modifier button.

#include "view/BrushFader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillora {

// ---------------------------------------------------------------- fader

TGLObjectFader::TGLObjectFader()
{
    FTimer_ObjectFadeTrigger.SetEnabled(true);  // already running before the first idle report
    FTimer_ObjectFadeTrigger.OnTimer = [this] {
        if (FEnabled && FObjectIsIdle) StartFadeOut();
        if (FEnabled) FTimer_ObjectFadeTrigger.SetEnabled(false);
    };
    FTimer_ObjectFader.OnTimer = [this] {
        if (!FEnabled || FForceHidden) return;
        if (FObjectFadeState == TGLObjectFadeState::fsFadingOut) {
            SetAlpha(std::max(FAlpha - 0.3f, 0.0f));
            if (FAlpha == 0.0f) {
                FObjectFadeState = TGLObjectFadeState::fsNone;
                FTimer_ObjectFader.SetEnabled(false);
            }
        } else if (FObjectFadeState == TGLObjectFadeState::fsFadingIn) {
            SetAlpha(std::min(FAlpha + 0.3f, 1.0f));
            if (FAlpha == 1.0f) {
                FObjectFadeState = TGLObjectFadeState::fsNone;
                FTimer_ObjectFader.SetEnabled(false);
            }
        }
    };
    FTimer_TouchInput.OnTimer = [this] {
        if (!FEnabled) return;
        FTimer_TouchInput.SetEnabled(false);
        FTouchInput = false;
    };
}

void TGLObjectFader::Advance(double dt)
{
    FTimer_TouchInput.Advance(dt);
    FTimer_ObjectFadeTrigger.Advance(dt);
    FTimer_ObjectFader.Advance(dt);
}

void TGLObjectFader::SetObjectIsIdle(bool v)
{
    if (!FEnabled) return;
    if (FTouchInput) {
        FObjectIsIdle = true;
        return;
    }
    if (v == FObjectIsIdle) return;
    FTimer_ObjectFadeTrigger.SetInterval(3000);
    FObjectIsIdle = v;
    FTimer_ObjectFadeTrigger.SetEnabled(v);
    if (!v) {
        FObjectFadeState = TGLObjectFadeState::fsFadingIn;
        FTimer_ObjectFader.SetEnabled(true);
    } else if (OnObjectIdle) {
        OnObjectIdle();
    }
}

void TGLObjectFader::SetAlpha(float v)
{
    FAlpha = FForceHidden ? 0.0f : std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    if (OnSetAlpha) OnSetAlpha(*this);
}

void TGLObjectFader::ShowImmediately()
{
    SetObjectIsIdle(false);
    SetAlpha(1.0f);
}

void TGLObjectFader::StartFadeOut()
{
    FObjectFadeState = TGLObjectFadeState::fsFadingOut;
    FTimer_ObjectFadeTrigger.SetEnabled(false);
    FTimer_ObjectFader.SetEnabled(true);
}

void TGLObjectFader::FadeOutNow()
{
    FObjectIsIdle = true;
    StartFadeOut();
}

void TGLObjectFader::SetEnabled(bool v)
{
    FEnabled = v;
    if (!v) {
        ShowImmediately();
        SetAlpha(1.0f);
    }
    FObjectFadeState = TGLObjectFadeState::fsNone;
}

void TGLObjectFader::SetForceHidden(bool v)
{
    FForceHidden = v;
    if (v) {
        SetAlpha(0.0f);
    } else {
        ShowImmediately();
        SetAlpha(1.0f);
    }
}

void TGLObjectFader::SetTempHide(bool v)
{
    if (SimulationRunning && !SimulationRunning()) return;
    if (v == FTempHide) return;
    FTempHide = v;
    if (v) {
        FSaveAlpha = FAlpha;
        SetAlpha(0.0f);
    } else {
        SetAlpha(FSaveAlpha);
    }
}

void TGLObjectFader::SetTouchInput(bool v)
{
    FTouchInput = v;
    if (!v) return;
    FadeOutNow();
    FTimer_TouchInput.SetEnabled(true);
}

// ---------------------------------------------------------------- loading indicator

void TLoadingIndicator::PureWhiteProgress(double /*deltaTime*/, double newTime)
{
    if (StartTimer) {
        StartTime = float(newTime);
        StartTimer = false;
        TimerEnabled = true;
    }
    if (TimerEnabled && float(newTime) - StartTime > 1.0f) {
        FPureWhiteVisible = false;
        TimerEnabled = false;
    }
}

// ---------------------------------------------------------------- brush hint

TBrushHint::TBrushHint()
{
    TimerBrushHint.OnTimer = [this] { HideTimerExpired(); };
}

void TBrushHint::HideTimerExpired()
{
    if (Quitting && Quitting()) return;
    if (FObjects.BrushLabel) FObjects.BrushLabel->Text.clear();
    if (FObjects.LoadingLabel) FObjects.LoadingLabel->Text.clear();
    TimerBrushHint.SetEnabled(false);
    if (FObjects.DCBrushHint) FObjects.DCBrushHint->SetVisible(false);
    LoadingIndicator.JustShowedLoadingHint = false;
    JustShowedGUIControlHint = false;
    LoadingIndicator.Visible = false;
}

void TBrushHint::ShowBrushHint(const std::string& str, bool showLoading, bool togetherWithLoadingUI, bool water)
{
    if (!(togetherWithLoadingUI && LoadingIndicator.JustShowedLoadingHint)) {
        std::string text = str;
        if (water) {
            if (FObjects.LoadingLabel) FObjects.LoadingLabel->Text = str;
            text.clear();
        }
        if (FObjects.BrushLabel) {
            FObjects.BrushLabel->Text = text;
            FCharWidth = FObjects.BrushLabel->TextWidth();
        }
        if (FShowForEyeDropper) TimerBrushHint.SetEnabled(false);
        else TimerBrushHint.SetEnabled(true);
        if (FObjects.DCBrushHint) FObjects.DCBrushHint->SetVisible(true);
        JustShowedGUIControlHint = togetherWithLoadingUI;
    }
    LoadingIndicator.Visible = showLoading && !togetherWithLoadingUI;
    if (!LoadingIndicator.Visible && FObjects.LoadingLabel) FObjects.LoadingLabel->Text.clear();
}

void TBrushHint::ShowSizeChangeHint(const std::string& str)
{
    if (DisabledSizeChangeHint || CyclingBrushProfile) return;
    ShowBrushHint(str, false, false, false);
}

void TBrushHint::ShowToolSwitchHint(const std::string& str)
{
    if (DisabledToolSwitchHint) return;
    ShowBrushHint(str, false, false, false);
}

void TBrushHint::ShowLoadingHint(float wetness)
{
    if (DisabledWetnessChangeHint) return;
    char buf[32];
    if (UseEasyWetnessLevels) std::snprintf(buf, sizeof buf, "%d", int(std::lround(wetness)));
    else std::snprintf(buf, sizeof buf, "%d%%", int(std::lround(wetness * 100)));
    ShowBrushHint(buf, true, false, true);
    LoadingIndicator.JustShowedLoadingHint = true;
}

void TBrushHint::ShowHUDHint(const std::string& str)
{
    if (!CyclingBrushProfile) {
        if (FObjects.BrushLabel) FObjects.BrushLabel->Text = str;
        if (FObjects.DCBrushHint) FObjects.DCBrushHint->SetVisible(true);
        JustShowedGUIControlHint = true;
    }
    TimerBrushHint.SetEnabled(true);
}

void TBrushHint::SetShowForEyeDropper(bool v)
{
    if (v == FShowForEyeDropper) return;
    FShowForEyeDropper = v;
    if (v) ShowBrushHint({}, true, false, false);
    else HideBrushHint();
}

void TBrushHint::UpdatePosition(glm::vec2 tipWin, glm::vec2 rootWin, int viewerHeight)
{
    const float d = FDPI;
    glm::vec2 p{tipWin.x, float(viewerHeight) - std::max(tipWin.y, rootWin.y) - 20 * d};
    if (FShowForEyeDropper) {
        p.y -= 50 * d;
        p.x += 10 * d;
    }
    LoadingIndicator.SetShowWater(!FShowForEyeDropper);
    TBrushHintObjects& o = FObjects;
    if (o.BrushLabel) {
        o.BrushLabel->Position = {p.x, p.y - 26 * d - (LoadingIndicator.Visible ? 40 * d : 0.0f), 0.0f};
    }
    if (!o.LoadingColor || !o.LoadingWater) return;
    const glm::vec3 colourPos{p.x - (o.LoadingWater->Width + 28 * d) / 2, p.y - o.LoadingColor->Height / 2, 0.0f};
    o.LoadingColor->Position = colourPos;
    if (o.LoadingColorPureWhite) o.LoadingColorPureWhite->Position = colourPos;
    o.LoadingWater->Position = colourPos + glm::vec3((o.LoadingColor->Width + o.LoadingWater->Width) / 2, 0.0f, 0.0f);
    if (o.LoadingLabel)
        o.LoadingLabel->Position = {o.LoadingWater->Position.x + 15 * d, o.LoadingWater->Position.y - 11 * d, 0.0f};
}

// ---------------------------------------------------------------- touch modifier

void TTouchModifier::OnTouchDown(int x, int y)
{
    if (!FHUDTouchModifier) return;
    const float w = FHUDTouchModifier->Width;
    const glm::vec3 p = FHUDTouchModifier->Position;
    SetIsPressed(std::abs(p.x - float(x)) < w / 2 && std::abs(p.y - float(y)) < w / 2);
    if (FIsPressed) {
        FStartX = x;
        FStartY = y;
    }
}

void TTouchModifier::OnTouchMove(int x, int y)
{
    if (FIsPressed && FHUDTouchModifier) FHUDTouchModifier->Position = {float(x), float(y), 0.0f};
}

void TTouchModifier::SetIsPressed(bool v)
{
    FIsPressed = v;
    if (FHUDTouchModifier && FHUDTouchModifier->Material) {
        glm::vec4 c = FHUDTouchModifier->Material->FrontDiffuse();
        c.a = v ? 0.2f : 0.1f;
        FHUDTouchModifier->Material->SetFrontDiffuse(c);
    }
}

void TTouchModifier::SetEnabled(bool v)
{
    FEnabled = v;
    if (FHUDTouchModifier) FHUDTouchModifier->SetVisible(v);
}

void TTouchModifier::SetDPIScale(float v)
{
    FDPIScale = v;
    if (FHUDTouchModifier) FHUDTouchModifier->Width = FHUDTouchModifier->Height = 64 * v;
}

} // namespace quillora
