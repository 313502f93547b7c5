#pragma once
// The heads-up icon bar of the canvas (open, save, clear, reset view, settle, redo, undo, switch
// eraser, switch brush): icons along the left or right edge that brighten under the cursor, show
// a hint beside it and run their command once per press. Also the double-press detector and the
// heads-up list menu of the middle button and the rotary dial.
//
// Positions are pixels of the canvas view, origin top left, y down; an icon's position is its
// centre. Timers are frame timers: whoever owns these advances them with the time that passed.

#include "foundation/FrameTimer.h"
#include "gl/HUDSprite.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillora {

class TIconManager;

enum class THUDIconAlignment { iaNone, iaTopLeft, iaMiddleLeft, iaBottomLeft, iaMiddleRight, iaBottomRight, iaAutoHandSide };

// What the icons read of the scene cursor: where it is, whether a press just began on it
// (mouse button, pen or a finger) and whether a touch reports a press.
struct THUDCursor {
    glm::vec2 Pos{0.0f};
    bool JustPressed = false;
    bool TouchDown = false;
};

class THUDIcon : public TGLHUDSprite {
public:
    using THUDIconEvent = std::function<void(THUDIcon& sender)>;
    THUDIcon(TIconManager& owner, std::string name, THUDQuadRenderer& renderer);

    THUDIconEvent OnPressed;
    bool IsCursorOnRect() const { return FCursorOnRect; }
    float Alpha() const { return Colour().a; }
    void SetAlpha(float a);
    float Shade() const { return FShade; }
    void SetShade(float s);
    THUDIconAlignment Alignment() const { return FAlignment; }
    void SetAlignment(THUDIconAlignment a) { FAlignment = a; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool e) { FEnabled = e; }
    float Separation() const { return FSeparation; }
    void SetSeparation(float s) { FSeparation = s; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& str);
    bool Rattling() const { return FRattle; }
    bool Pressed = false;
    int HUDWidth = 0;

    // Strictly inside the sprite.
    bool CursorOnRect(glm::vec2 p) const;
    // The per-frame hover, press and command step; true when this call ran a press.
    bool ProcessInteraction(const THUDCursor& cursor);
    // Stores the scene time and advances a shake.
    void Progress(double deltaTime, double newTime);

private:
    TIconManager* FOwner;
    bool FReadyForNextPress = true;
    THUDIconAlignment FAlignment = THUDIconAlignment::iaNone;
    bool FEnabled = true;
    float FShade = 1.0f;
    float FSeparation = 1.0f;
    bool FRattle = false;
    bool FProcessingInput = false;
    float FRattleStartTime = 0, FCurrentTime = 0, FRattleSavePos = 0;
    bool FCursorOnRect = false;
    std::string FText;
};

class TIconManager {
public:
    TIconManager() = default;
    ~TIconManager();
    TIconManager(const TIconManager&) = delete;
    TIconManager& operator=(const TIconManager&) = delete;

    // The brush label (the hint takes its x), the parent of the hint hook, the hint font and the
    // renderer of the icons.
    void Init(TGLHUDText* brushLabel, TGLSceneNode& hintParent, TGLBitmapFont* font, THUDQuadRenderer& renderer,
              float dpiScale);
    THUDIcon& AddIcon(const std::string& name, TGLMaterialLibrary& ml, THUDIcon::THUDIconEvent onPressed,
                      THUDIconAlignment alignment);
    void Clear();
    THUDIcon* FindIcon(const std::string& name) const;
    int Count() const { return int(FIcons.size()); }
    THUDIcon& Icon(int i) const { return *FIcons.at(std::size_t(i)); }

    // Draws the bar and the hint of the hovered icon (nothing while not Enabled).
    void Render(const TSceneRenderInfo& info, int screenWidth);
    // Where the hint of the icon is drawn: the brush label's x kept inside the view of that
    // width (0: unclamped), the anchor's y.
    glm::vec2 HintPosition(const THUDIcon& icon, int screenWidth) const;
    void Progress(double deltaTime, double newTime);
    // Processes the icons in order until one reports a press; records it in GotInput.
    bool ProcessInteraction(const THUDCursor& cursor);
    // On any icon, shown or hidden, whatever Enabled.
    bool IsCursorOnAnyIcon(glm::vec2 p) const;
    // On an icon the painter sees and can press: the bar enabled, not auto-hidden, the icon shown.
    bool IsCursorOnShownIcon(glm::vec2 p) const;
    bool GotInput() const { return FGotInput; }
    void ResetInputRecord() { FGotInput = false; }

    void OnWindowResize(int clientWidth, int clientHeight);
    void UpdateIconPositions(float left, float top, float clientWidth, float clientHeight);
    void UpdateIconPositions() { UpdateIconPositions(0, 0, float(FSavedClientWidth), float(FSavedClientHeight)); }
    // The hint anchor: the cursor raised by 26 pixels times the DPI scale.
    void UpdateLabelPosition(glm::vec2 screenPos);
    glm::vec2 IconLabelPos() const { return FIconLabelPos; }

    bool Enabled() const { return FEnabled && !FTempDisabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool TempDisabled() const { return FTempDisabled; }
    void SetTempDisabled(bool v);
    bool IconsOnLeft() const { return FIconsOnLeft; }
    void SetIconsOnLeft(bool v);
    float DPIScale() const { return FDPIScale; }
    void SetDPIScale(float v);
    bool SimpleMode() const { return FSimpleMode; }
    void SetSimpleMode(bool v) { FSimpleMode = v; }
    glm::vec4 HintColor{0.0f, 1.0f, 1.0f, 1.0f};
    bool AutoHideOverlappingIcons = true;
    TGLHUDText* IconLabel() const { return FGLIconLabel; }
    TGLSceneNode* IconLabelHook() const { return FDGLIconLabel; }

private:
    std::vector<std::unique_ptr<THUDIcon>> FIcons;
    std::vector<THUDIcon*> FTopList, FBottomList, FBottomOppList, FMiddleList;
    bool FEnabled = true;
    TGLSceneNode* FDGLIconLabel = nullptr;
    TGLHUDText* FGLIconLabel = nullptr;
    TGLHUDText* FGLBrushLabel = nullptr;
    THUDQuadRenderer* FRenderer = nullptr;
    glm::vec2 FIconLabelPos{0.0f};
    bool FIconsOnLeft = true;
    int FSavedClientWidth = 0, FSavedClientHeight = 0;
    bool FTempDisabled = false;
    float FDPIScale = 1.0f;
    bool FGotInput = false;
    bool FSimpleMode = false;
};

// Tells a second press within 1.5 s of the first; a lone two-finger tap runs OnSingleTap when
// its window ends.
class TDoublePresser {
public:
    TDoublePresser();
    bool JustPressed() const { return FJustPressed; }
    // A new True while True does not extend the window.
    void SetJustPressed(bool v);
    bool CancelSingleTap = false;
    bool TwoFingerJustUp() const { return FTwoFingerJustUp; }
    void SetTwoFingerJustUp(bool v) { FTwoFingerJustUp = v; }
    // Optional: a lone two-finger tap, 1.5 s after it (nothing else follows one).
    std::function<void(TDoublePresser& sender)> OnSingleTap;
    void Advance(double deltaTimeSec) { FTimer.Advance(deltaTimeSec); }

private:
    TFrameTimer FTimer{1500};
    bool FJustPressed = false;
    bool FTwoFingerJustUp = false;
};

// A vertical list menu drawn in the heads-up branch: a title picture above captions on a grey
// box, one caption selected; selection by wheel turns or by the pointer over a line.
class THUDMenu {
public:
    using TOnMouseWheelEvent = std::function<void(int wheelDelta, glm::ivec2 mousePos, int menuItem, bool alternateMode)>;
    THUDMenu() = default;
    ~THUDMenu();
    THUDMenu(const THUDMenu&) = delete;
    THUDMenu& operator=(const THUDMenu&) = delete;

    void Init(TGLSceneNode& parent, TGLMaterialLibrary& ml, TGLBitmapFont* font, THUDQuadRenderer& renderer,
              const std::string& titleMatName, int titleWidth, int titleHeight);
    void InitMenuItems(const std::vector<std::string>& captions, int defaultSelected);
    void SetTitle(const std::string& matName, int width, int height);
    float DPI() const { return FDPI; }
    void SetDPI(float v);
    void SetPos(int x, int y);
    void OnParentResize(int parentWidth, int parentHeight) { SetPos(parentWidth / 2, parentHeight / 3); }
    bool PosInsideMenuRect(int x, int y) const;
    void OnMouseMove(int x, int y);
    void OnWheelRotate(int wheelDelta, glm::ivec2 mousePos, bool alternateMode);
    bool Visible() const;
    void SetVisible(bool v);
    void ToggleVisible() { SetVisible(!Visible()); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    int Selected() const;
    void SetSelected(int i);
    int DefaultSelected = 0;
    TOnMouseWheelEvent OnWheelRotateEvent;
    int ItemCount() const { return int(FCaptions.size()); }
    const std::string& Caption(int i) const { return FCaptions.at(std::size_t(i)); }
    // The box's edges in pixels (after Init).
    float BoxLeft() const, BoxRight() const, BoxTop() const, BoxBottom() const;
    TGLSceneNode* Node() const { return FDCMenu; }

private:
    class TMenuNode;
    TGLSceneNode* FDCMenu = nullptr;
    TMenuNode* FGameMenu = nullptr;
    std::vector<std::string> FCaptions;
    int FSelected = -1;
    bool FEnabled = true;
    bool FInited = false;
    float FDPI = 1.0f;
    int FTitleWidth = 0, FTitleHeight = 0;
    // Scaled metrics.
    int FMarginH = 32, FMarginV = 32, FSpacing = 16, FTitleW = 0, FTitleH = 0;
    glm::vec2 FPos{400, 250};
    TGLBitmapFont* FFont = nullptr;
    TGLMaterialLibrary* FML = nullptr;
    std::string FTitleMat;
    void ApplyMetrics();
    int LineHeight() const;
    float BoxWidth() const;
    float BoxHeight() const;
    friend class TMenuNode;
};

} // namespace quillora
