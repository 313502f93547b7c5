// The heads-up icon bar, the double-press detector and the heads-up list menu.

#include "view/HUDIcons.h"

#include "foundation/Finally.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillora {

namespace {

constexpr float IconSide = 64.0f;
constexpr float HintRaise = 26.0f;

} // namespace

// ---------------------------------------------------------------- icon

THUDIcon::THUDIcon(TIconManager& owner, std::string name, THUDQuadRenderer& renderer)
    : TGLHUDSprite(std::move(name), renderer), FOwner(&owner)
{
    Width = Height = IconSide * owner.DPIScale();
}

void THUDIcon::SetAlpha(float a)
{
    if (!Material) return;
    glm::vec4 c = Material->FrontDiffuse();
    c.a = a;
    Material->SetFrontDiffuse(c);
}

void THUDIcon::SetShade(float s)
{
    FShade = s;
    if (!Material) return;
    const float a = Material->FrontDiffuse().a;
    Material->SetFrontDiffuse({s, s, s, a});
}

void THUDIcon::SetText(const std::string& str)
{
    FText = str;
    Hint = str;
    const TGLHUDText* label = FOwner->IconLabel();
    HUDWidth = label && label->Font ? label->Font->TextWidth(str) : 0;
}

bool THUDIcon::CursorOnRect(glm::vec2 p) const
{
    return std::abs(p.x - Position.x) < Width / 2 && std::abs(p.y - Position.y) < Height / 2;
}

bool THUDIcon::ProcessInteraction(const THUDCursor& cursor)
{
    if (!Visible()) return false;
    if (FEnabled) {
        SetShade(1.0f);
    } else {
        SetShade(0.5f);
        SetAlpha(0.2f);
    }
    FCursorOnRect = CursorOnRect(cursor.Pos);
    bool pressTest = false;
    if (FCursorOnRect) {
        pressTest = cursor.JustPressed;
        if (FEnabled) SetAlpha(0.75f);
    } else if (FEnabled) {
        SetAlpha(0.25f);
    }
    if (FEnabled) {
        if (FRattle || FProcessingInput) return false;
        Pressed = pressTest;
        if (!Pressed) {
            FReadyForNextPress = true;
            return false;
        }
        if (!FReadyForNextPress && !cursor.TouchDown) return false;
        FReadyForNextPress = false;
        FProcessingInput = true;
        const TFinally done{[this] { FProcessingInput = false; }};
        if (OnPressed) OnPressed(*this);
        return true;
    }
    if (!FRattle && pressTest) {
        FRattle = true;
        FRattleStartTime = FCurrentTime;
        FRattleSavePos = Position.x;
    }
    return false;
}

void THUDIcon::Progress(double /*deltaTime*/, double newTime)
{
    FCurrentTime = float(newTime);
    if (!FRattle) return;
    const float t = 3.0f * (FCurrentTime - FRattleStartTime);
    if (t > 1.0f) {
        FRattle = false;
        Position.x = FRattleSavePos;
        return;
    }
    Position.x = FRattleSavePos + std::sin(10.0f * t) * (1.0f - t) * 10.0f * FOwner->DPIScale();
}

// ---------------------------------------------------------------- bar

TIconManager::~TIconManager()
{
    Clear();
    if (FDGLIconLabel && FDGLIconLabel->Parent()) FDGLIconLabel->Parent()->RemoveChild(*FDGLIconLabel);
}

void TIconManager::Init(TGLHUDText* brushLabel, TGLSceneNode& hintParent, TGLBitmapFont* font,
                        THUDQuadRenderer& renderer, float dpiScale)
{
    FDPIScale = dpiScale;
    FGLBrushLabel = brushLabel;
    FRenderer = &renderer;
    if (!FDGLIconLabel) {
        FDGLIconLabel = &hintParent.Add<THUDOutlineHook>("DGLIconLabel");
        FGLIconLabel = &FDGLIconLabel->Add<TGLHUDText>("GLIconLabel", font);
        // Drawn on demand by Render, for the hovered icon only.
        FDGLIconLabel->SetVisible(false);
    }
    FGLIconLabel->Font = font;
    FGLIconLabel->Alignment = THUDTextAlignment::taCenter;
    FGLIconLabel->Scale = glm::vec3(1.0f);
}

THUDIcon& TIconManager::AddIcon(const std::string& name, TGLMaterialLibrary& ml, THUDIcon::THUDIconEvent onPressed,
                                THUDIconAlignment alignment)
{
    if (!FRenderer) throw std::logic_error("TIconManager::AddIcon before Init");
    auto icon = std::make_unique<THUDIcon>(*this, name, *FRenderer);
    TGLLibMaterial* m = ml.ByName(name);
    icon->Material = m ? m : &ml.Add(name);
    icon->OnPressed = std::move(onPressed);
    icon->SetAlignment(alignment);
    THUDIcon& ref = *icon;
    switch (alignment) {
    case THUDIconAlignment::iaTopLeft: FTopList.push_back(&ref); break;
    case THUDIconAlignment::iaBottomLeft: FBottomList.push_back(&ref); break;
    case THUDIconAlignment::iaBottomRight: FBottomOppList.push_back(&ref); break;
    case THUDIconAlignment::iaAutoHandSide: FMiddleList.push_back(&ref); break;
    default: break;
    }
    FIcons.push_back(std::move(icon));
    return ref;
}

void TIconManager::Clear()
{
    FTopList.clear();
    FBottomList.clear();
    FBottomOppList.clear();
    FMiddleList.clear();
    FIcons.clear();
}

THUDIcon* TIconManager::FindIcon(const std::string& name) const
{
    for (const auto& i : FIcons)
        if (i->Name() == name) return i.get();
    return nullptr;
}

void TIconManager::Render(const TSceneRenderInfo& info, int screenWidth)
{
    if (!Enabled()) return;
    for (const auto& icon : FIcons) {
        if (!icon->Visible()) continue;
        icon->Render(info);
        if (icon->Enabled() && icon->IsCursorOnRect() && FGLBrushLabel && FGLIconLabel) {
            FGLIconLabel->Colour = HintColor;
            FGLIconLabel->Text = icon->Text();
            FGLIconLabel->Position = glm::vec3(HintPosition(*icon, screenWidth), 0.0f);
            FDGLIconLabel->SetVisible(true);
            FDGLIconLabel->Render(info);
        } else if (FDGLIconLabel) {
            FDGLIconLabel->SetVisible(false);
        }
    }
}

glm::vec2 TIconManager::HintPosition(const THUDIcon& icon, int screenWidth) const
{
    float x = FGLBrushLabel ? FGLBrushLabel->Position.x : FIconLabelPos.x;
    if (screenWidth > 0) {
        const int half = icon.HUDWidth / 2;
        if (x + float(half) > float(screenWidth)) x = float(screenWidth - half);
        if (x - float(half) < 10) x = float(half + 10);
    }
    return {x, FIconLabelPos.y};
}

void TIconManager::Progress(double deltaTime, double newTime)
{
    if (!Enabled()) return;
    for (const auto& i : FIcons) i->Progress(deltaTime, newTime);
}

bool TIconManager::ProcessInteraction(const THUDCursor& cursor)
{
    bool pressed = false;
    if (Enabled()) {
        for (const auto& i : FIcons)
            if (i->ProcessInteraction(cursor)) {
                pressed = true;
                break;
            }
    }
    FGotInput = FGotInput || pressed;
    return pressed;
}

bool TIconManager::IsCursorOnAnyIcon(glm::vec2 p) const
{
    return std::any_of(FIcons.begin(), FIcons.end(), [&](const auto& i) { return i->CursorOnRect(p); });
}

bool TIconManager::IsCursorOnShownIcon(glm::vec2 p) const
{
    if (!Enabled()) return false;
    return std::any_of(FIcons.begin(), FIcons.end(), [&](const auto& i) { return i->Visible() && i->CursorOnRect(p); });
}

void TIconManager::OnWindowResize(int clientWidth, int clientHeight)
{
    FSavedClientWidth = clientWidth;
    FSavedClientHeight = clientHeight;
    UpdateIconPositions();
}

void TIconManager::UpdateIconPositions(float left, float top, float w, float h)
{
    const float m = 10.0f * FDPIScale;
    auto sideX = [&](const THUDIcon& i, bool onLeft) {
        return onLeft ? left + m + i.Width / 2 : left + w - i.Width / 2 - m;
    };
    for (std::size_t k = 0; k < FTopList.size(); ++k) {
        THUDIcon& i = *FTopList[k];
        i.Position = {sideX(i, FIconsOnLeft), top + m + i.Height / 2 + i.Height * i.Separation() * float(k), 0.0f};
    }
    const float n = float(FMiddleList.size());
    for (std::size_t k = 0; k < FMiddleList.size(); ++k) {
        THUDIcon& i = *FMiddleList[k];
        i.Position = {sideX(i, FIconsOnLeft), top + h / 2 - i.Height * i.Separation() * (float(k) - (n - 1) / 2), 0.0f};
    }
    auto bottom = [&](std::vector<THUDIcon*>& list, bool onLeft) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            THUDIcon& i = *list[k];
            i.Position = {sideX(i, onLeft), top + h - m - i.Height / 2 - i.Height * float(k), 0.0f};
        }
    };
    bottom(FBottomList, FIconsOnLeft);
    bottom(FBottomOppList, !FIconsOnLeft);
    if (!AutoHideOverlappingIcons) return;
    if (!FMiddleList.empty()) FMiddleList.back()->SetVisible(h > 528 * FDPIScale);
    if (!FBottomList.empty()) FBottomList.back()->SetVisible(h > 670 * FDPIScale);
    if (FBottomList.size() >= 2) {
        THUDIcon& i = *FBottomList[1];
        i.SetVisible(h > 670 * FDPIScale - (i.Height + i.Height * i.Separation() + m));
    }
}

void TIconManager::UpdateLabelPosition(glm::vec2 screenPos)
{
    FIconLabelPos = {screenPos.x, screenPos.y - HintRaise * FDPIScale};
}

void TIconManager::SetTempDisabled(bool v)
{
    FTempDisabled = v;
    if (FDGLIconLabel) FDGLIconLabel->SetVisible(false);
}

void TIconManager::SetIconsOnLeft(bool v)
{
    FIconsOnLeft = v;
    UpdateIconPositions();
}

void TIconManager::SetDPIScale(float v)
{
    if (v == FDPIScale) return;
    FDPIScale = v;
    for (const auto& i : FIcons) i->Width = i->Height = IconSide * v;
    UpdateIconPositions();
}

// ---------------------------------------------------------------- double presses

TDoublePresser::TDoublePresser()
{
    FTimer.OnTimer = [this] {
        FJustPressed = false;
        FTimer.SetEnabled(false);
        if (!CancelSingleTap && FTwoFingerJustUp && OnSingleTap) OnSingleTap(*this);
    };
}

void TDoublePresser::SetJustPressed(bool v)
{
    if (v == FJustPressed) return;
    FJustPressed = v;
    if (v) {
        FTimer.SetEnabled(true);
        CancelSingleTap = false;
        FTwoFingerJustUp = false;
    }
}

// ---------------------------------------------------------------- list menu

class THUDMenu::TMenuNode : public TGLSceneNode {
public:
    TMenuNode(THUDMenu& menu, THUDQuadRenderer& renderer) : TGLSceneNode("GLGameMenu"), FMenu(menu), FRenderer(renderer) {}

protected:
    void DoRender(const TSceneRenderInfo& info) override
    {
        const THUDMenu& m = FMenu;
        const glm::mat4& vp = info.ViewProjection;
        FRenderer.Draw({{{m.BoxLeft(), m.BoxTop()}, {m.BoxRight(), m.BoxBottom()}}}, nullptr, {0.4f, 0.4f, 0.4f, 0.85f}, vp);
        float y = m.BoxTop() + float(m.FMarginV);
        if (m.FTitleW > 0 && m.FTitleH > 0) {
            TGLLibMaterial* title = m.FML ? m.FML->ByName(m.FTitleMat) : nullptr;
            const float x0 = m.FPos.x - float(m.FTitleW) / 2;
            FRenderer.Draw({{{x0, y}, {x0 + float(m.FTitleW), y + float(m.FTitleH)}}}, title ? &title->Texture() : nullptr,
                           glm::vec4(1.0f), vp);
            y += float(m.FTitleH + m.FSpacing);
        }
        if (!m.FFont) return;
        const int sel = m.Selected();
        for (int i = 0; i < m.ItemCount(); ++i) {
            const float w = float(m.FFont->TextWidth(m.FCaptions[std::size_t(i)]));
            if (i == sel)
                FRenderer.Draw({{{m.BoxLeft() + 4, y - 2}, {m.BoxRight() - 4, y + float(m.LineHeight()) + 2}}}, nullptr,
                               {0.15f, 0.35f, 0.55f, 0.9f}, vp);
            m.FFont->DrawText(m.FCaptions[std::size_t(i)], m.FPos.x - w / 2, y,
                              i == sel ? glm::vec4(1.0f) : glm::vec4(0.85f, 0.85f, 0.85f, 1.0f), vp);
            y += float(m.LineHeight() + m.FSpacing);
        }
    }

private:
    THUDMenu& FMenu;
    THUDQuadRenderer& FRenderer;
};

THUDMenu::~THUDMenu()
{
    if (FDCMenu && FDCMenu->Parent()) FDCMenu->Parent()->RemoveChild(*FDCMenu);
}

void THUDMenu::Init(TGLSceneNode& parent, TGLMaterialLibrary& ml, TGLBitmapFont* font, THUDQuadRenderer& renderer,
                    const std::string& titleMatName, int titleWidth, int titleHeight)
{
    if (!FDCMenu) {
        FDCMenu = &parent.Add("DCMenu_" + titleMatName);
        FGameMenu = &FDCMenu->Add<TMenuNode>(*this, renderer);
    }
    FML = &ml;
    FFont = font;
    FPos = {400, 250};
    SetTitle(titleMatName, titleWidth, titleHeight);
    FInited = true;
}

void THUDMenu::InitMenuItems(const std::vector<std::string>& captions, int defaultSelected)
{
    FCaptions = captions;
    FSelected = defaultSelected;
    DefaultSelected = defaultSelected;
}

void THUDMenu::SetTitle(const std::string& matName, int width, int height)
{
    FTitleMat = matName;
    FTitleWidth = width;
    FTitleHeight = height;
    ApplyMetrics();
}

void THUDMenu::SetDPI(float v)
{
    FDPI = v;
    ApplyMetrics();
}

void THUDMenu::ApplyMetrics()
{
    FMarginH = FMarginV = int(std::lround(32 * FDPI));
    FSpacing = int(std::lround(16 * FDPI));
    FTitleW = int(std::lround(float(FTitleWidth) * FDPI));
    FTitleH = int(std::lround(float(FTitleHeight) * FDPI));
}

void THUDMenu::SetPos(int x, int y)
{
    if (!FInited) return;
    FPos = {float(x), float(y)};
}

int THUDMenu::LineHeight() const { return FFont ? std::max(FFont->LineHeight(), 1) : 16; }

float THUDMenu::BoxWidth() const
{
    int w = FTitleW;
    for (const std::string& c : FCaptions) w = std::max(w, FFont ? FFont->TextWidth(c) : 0);
    return float(w + 2 * FMarginH);
}

float THUDMenu::BoxHeight() const
{
    const int n = ItemCount();
    const int title = FTitleH > 0 ? FTitleH + FSpacing : 0;
    return float(2 * FMarginV + title + n * LineHeight() + std::max(n - 1, 0) * FSpacing);
}

float THUDMenu::BoxLeft() const { return FPos.x - BoxWidth() / 2; }
float THUDMenu::BoxRight() const { return FPos.x + BoxWidth() / 2; }
float THUDMenu::BoxTop() const { return FPos.y - BoxHeight() / 2; }
float THUDMenu::BoxBottom() const { return FPos.y + BoxHeight() / 2; }

bool THUDMenu::PosInsideMenuRect(int x, int y) const
{
    return BoxLeft() < float(x) && float(x) < BoxRight() && BoxTop() < float(y) && float(y) < BoxBottom();
}

void THUDMenu::OnMouseMove(int x, int y)
{
    if (!Visible() || !PosInsideMenuRect(x, y)) return;
    const float first = BoxTop() + float(FMarginV) + (FTitleH > 0 ? float(FTitleH + FSpacing) : 0.0f);
    const float pitch = float(LineHeight() + FSpacing);
    const int i = int(std::floor((float(y) - first + float(FSpacing) / 2) / pitch));
    if (i >= 0 && i < ItemCount()) FSelected = i;
}

void THUDMenu::OnWheelRotate(int wheelDelta, glm::ivec2 mousePos, bool alternateMode)
{
    if (Visible()) {
        const int n = ItemCount();
        if (n == 0) return;
        const int cur = FSelected < 0 ? DefaultSelected : FSelected;
        FSelected = wheelDelta <= 0 ? (cur - 1 + n) % n : (cur + 1) % n;
        return;
    }
    const int sel = Selected();
    if (sel >= 0 && OnWheelRotateEvent) OnWheelRotateEvent(-wheelDelta, mousePos, sel, alternateMode);
}

bool THUDMenu::Visible() const { return FDCMenu && FDCMenu->Visible(); }

void THUDMenu::SetVisible(bool v)
{
    if (FInited) FDCMenu->SetVisible(v);
}

void THUDMenu::SetEnabled(bool v)
{
    FEnabled = v;
    if (!v) SetVisible(false);
}

int THUDMenu::Selected() const { return FInited ? FSelected : DefaultSelected; }

void THUDMenu::SetSelected(int i) { FSelected = i == -1 ? DefaultSelected : i; }

} // namespace quillora
