#pragma once
// The moisture view's drawing: the picture of where the paper is wet, made by the simulation's
// moisture program on the painting's context, laid on a plane that turns and pitches with the
// paper's tilt, seen in perspective, and four corner marks while the paper is level. The plane
// and the marks are drawn on the view's own context, which shares the painting's objects (the
// picture is one texture for both).

#include "gl/GLName.h"
#include "gl/GLSLShader.h"
#include "gl/GLTexture.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <memory>

namespace quillora {

class TGLLineRenderer;
class TModPaintSim;

// What one frame of the view shows. Pixels count from the view's top left, as the widget's do.
struct TMoistureFrame {
    glm::ivec2 ViewportPx{0};       // the view's framebuffer
    glm::ivec4 SheetPx{0};          // the sheet's fitted rectangle when level: x, y, width, height
    float TurnDeg = 0.0f;           // about the vertical axis (the horizontal tilt)
    float PitchDeg = 0.0f;          // about the horizontal axis (the vertical tilt)
    float RollDeg = 0.0f;           // in the view's plane (the canvas view's turn)
    bool Level = true;              // the corner marks show
    bool ShowPicture = true;        // the picture (when made) on the plane, else white
};

class TMoistureView {
public:
    TMoistureView();
    ~TMoistureView();
    TMoistureView(const TMoistureView&) = delete;
    TMoistureView& operator=(const TMoistureView&) = delete;

    // The picture of the water and wet mask at width x height (the painting's context current);
    // flushed, so the view's context sees it whole. False when no picture can be made.
    bool RenderPicture(TModPaintSim& sim, int width, int height);
    TGLTexture& Picture() { return FPicture; }
    // Drops the picture (the painting's context current).
    void ReleasePicture() { FPicture = TGLTexture(); }

    // Draws the frame into the bound framebuffer (the view's context current): background, the
    // plane with the picture (white while there is none), its outline, the marks when level.
    void Draw(const TMoistureFrame& frame);
    // Drops what belongs to the view's context (that context current).
    void ReleaseView();

    // Clip space of a point of the plane (its pixels, centred on the sheet) for the frame.
    static glm::mat4 PlaneTransform(const TMoistureFrame& frame);
    // Field of view of the camera, degrees (the level sheet fills its rectangle exactly).
    static constexpr float FieldOfViewDeg = 30.0f;

private:
    TGLTexture FPicture;
    TGLSLShader FPlane{"MoisturePlane"};
    TGLVertexArrayName FVao;
    TGLBufferName FVbo;
    std::unique_ptr<TGLLineRenderer> FLines;
};

} // namespace quillora
