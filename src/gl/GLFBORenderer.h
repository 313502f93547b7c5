#pragma once
// A render-to-texture pass: 1 to 3 colour targets, optional depth/stencil, three handlers.

#include "gl/GLName.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillora {

class TGLTexture;
class TGLCamera;
class TGLSceneObject;
class TGLMaterialLibrary;

// Scissor rectangle in texels of the target: x, y of the lower-left corner, width, height.
struct TScissorBox {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TScissorBox&) const = default;
};

// Saves the bound framebuffers, the viewport and the scissor state; puts them back when it goes.
struct TFramebufferRestore {
    GLint Draw = 0, Read = 0;
    GLint Viewport[4] = {};
    GLint Scissor[4] = {};
    GLboolean ScissorOn = GL_FALSE;
    TFramebufferRestore()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &Draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &Read);
        glGetIntegerv(GL_VIEWPORT, Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, Scissor);
        ScissorOn = glIsEnabled(GL_SCISSOR_TEST);
    }
    // A framebuffer deleted meanwhile (a window's own, remade while a question was up) is not
    // bound again: its name no longer stands for anything, and the binding stays as it is.
    ~TFramebufferRestore()
    {
        if (Draw == 0 || glIsFramebuffer(GLuint(Draw))) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(Draw));
        if (Read == 0 || glIsFramebuffer(GLuint(Read))) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(Read));
        glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
        glScissor(Scissor[0], Scissor[1], Scissor[2], Scissor[3]);
        if (ScissorOn)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
};

// Render(): binds its framebuffer, calls SetTextureTargets (the handler names this pass's
// outputs), attaches them and checks completeness when they changed (not per draw), sets the
// viewport to the target size, calls BeforeRender, draws the root object (or OnDraw), calls
// AfterRender, and puts back the framebuffer, viewport and scissor state that were set before.
// Blending and depth testing start off; a pass that wants them turns them on in BeforeRender.
// GL errors are collected at the end of the pass and thrown with its name when checking is on.
class TGLFBORenderer {
public:
    using THandler = std::function<void(TGLFBORenderer&)>;
    static constexpr int MaxColorTargets = 3;

    explicit TGLFBORenderer(std::string name = {});
    TGLFBORenderer(const TGLFBORenderer&) = delete;
    TGLFBORenderer& operator=(const TGLFBORenderer&) = delete;

    const std::string& Name() const { return FName; }

    THandler BeforeRender;       // after binding and viewport, before drawing (scissor, uniforms)
    THandler SetTextureTargets;  // names the outputs with SetColorTarget
    THandler AfterRender;        // after drawing (flip the ping-pong sets written)
    THandler OnDraw;             // draws instead of the root object when set

    // Output `target` of the next draw; the texture is allocated when needed.
    void SetColorTarget(TColorTarget target, TGLTexture& texture);
    void ClearColorTargets();
    int ColorTargetCount() const;
    TGLTexture* ColorTarget(TColorTarget target) const { return FTargets[std::size_t(target.Index)]; }

    // Pass size in texels; 0 x 0 (the default) takes the size of colour target 0.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int width, int height);

    bool UseDepthStencil() const { return FUseDepthStencil; }
    void SetUseDepthStencil(bool on) { FUseDepthStencil = on; FAttachedValid = false; }
    // Clears the colour targets (and depth/stencil) before drawing when set.
    std::optional<glm::vec4> ClearColor;

    // Library whose material named ColorTextureName is the output when no SetTextureTargets
    // handler is set (ping-pong sets point registered passes at their current write library).
    TGLMaterialLibrary* MaterialLibrary() const { return FMaterialLibrary; }
    void SetMaterialLibrary(TGLMaterialLibrary* library) { FMaterialLibrary = library; }
    const std::string& ColorTextureName() const { return FColorTextureName; }
    void SetColorTextureName(std::string name) { FColorTextureName = std::move(name); }

    TGLSceneObject* RootObject() const { return FRootObject; }
    void SetRootObject(TGLSceneObject* root) { FRootObject = root; }
    TGLCamera* Camera() const { return FCamera; }
    void SetCamera(TGLCamera* camera) { FCamera = camera; }

    // Renders once. Throws EGLError for an incomplete framebuffer or a GL error of the pass.
    void Render();
    // The framebuffer of this pass (0 before the first Render).
    GLuint FramebufferId() const { return FFramebuffer.Id(); }
    // Viewport size of the running or last pass.
    int ViewportWidth() const { return FViewportWidth; }
    int ViewportHeight() const { return FViewportHeight; }

private:
    void Attach();

    std::string FName;
    std::array<TGLTexture*, MaxColorTargets> FTargets{};
    std::array<std::uint64_t, MaxColorTargets> FAttached{};  // storage serials
    int FAttachedWidth = 0, FAttachedHeight = 0;
    bool FAttachedValid = false;
    int FWidth = 0, FHeight = 0;
    int FViewportWidth = 0, FViewportHeight = 0;
    bool FUseDepthStencil = false;
    TGLMaterialLibrary* FMaterialLibrary = nullptr;
    std::string FColorTextureName;
    TGLSceneObject* FRootObject = nullptr;
    TGLCamera* FCamera = nullptr;
    TGLFramebufferName FFramebuffer;
    TGLRenderbufferName FDepthStencil;
};

} // namespace quillora
