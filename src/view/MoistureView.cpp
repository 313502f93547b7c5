// The moisture view's picture and its tilted plane.

#include "view/MoistureView.h"

#include "engine/sim/ModPaintSim.h"
#include "gl/LineRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// The plane in its own pixels, centred; the picture's row 0 at the bottom.
const char* PlaneVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aTex;
uniform mat4 uMvp;
out vec2 vTex;
void main()
{
    vTex = aTex;
    gl_Position = uMvp * vec4(aPos, 0.0, 1.0);
}
)";

const char* PlaneFragment = R"(#version 330 core
in vec2 vTex;
uniform sampler2D tPicture;
uniform int uHasPicture;
out vec4 FragColor;
void main()
{
    FragColor = uHasPicture != 0 ? vec4(clamp(texture(tPicture, vTex).rgb, 0.0, 1.0), 1.0) : vec4(1.0);
}
)";

const glm::vec4 Background{0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1.0f};
const glm::vec4 Outline{0x7F / 255.0f, 0x7F / 255.0f, 0x7F / 255.0f, 1.0f};

} // namespace

TMoistureView::TMoistureView() { FPlane.SetSources(PlaneVertex, PlaneFragment, "MoisturePlane.vp", "MoisturePlane.fp"); }

TMoistureView::~TMoistureView() = default;

bool TMoistureView::RenderPicture(TModPaintSim& sim, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    if (FPicture.Width() != width || FPicture.Height() != height) FPicture = TGLTexture(width, height);
    sim.TextureOp().ProcessTexture(FPicture, sim.Shader("ShThumbMoisture"), false);
    glFlush();  // another context draws it next
    return true;
}

glm::mat4 TMoistureView::PlaneTransform(const TMoistureFrame& f)
{
    const float w = float(std::max(f.ViewportPx.x, 1)), h = float(std::max(f.ViewportPx.y, 1));
    // A camera on the view's axis at the distance where one unit is one pixel in the plane z = 0.
    const float fov = glm::radians(FieldOfViewDeg);
    const float distance = 0.5f * h / std::tan(0.5f * fov);
    const float reach = std::max(w, h);
    const glm::mat4 projection = glm::perspective(fov, w / h, std::max(1.0f, distance - reach), distance + reach);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -distance));
    // The sheet's centre, from the top-left pixels to the view's centred, upward ones.
    const glm::vec2 centre(float(f.SheetPx.x) + 0.5f * float(f.SheetPx.z) - 0.5f * w,
                           0.5f * h - (float(f.SheetPx.y) + 0.5f * float(f.SheetPx.w)));
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(centre, 0.0f));
    // A tilt to the right lowers the right edge (away from the eye); up lowers the top edge.
    model = glm::rotate(model, glm::radians(f.TurnDeg), glm::vec3(0.0f, 1.0f, 0.0f));
    model = glm::rotate(model, glm::radians(-f.PitchDeg), glm::vec3(1.0f, 0.0f, 0.0f));
    model = glm::rotate(model, glm::radians(f.RollDeg), glm::vec3(0.0f, 0.0f, 1.0f));
    return projection * view * model;
}

void TMoistureView::Draw(const TMoistureFrame& f)
{
    if (f.ViewportPx.x <= 0 || f.ViewportPx.y <= 0) return;
    glViewport(0, 0, f.ViewportPx.x, f.ViewportPx.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(Background.r, Background.g, Background.b, Background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (f.SheetPx.z <= 0 || f.SheetPx.w <= 0) return;

    const float hw = 0.5f * float(f.SheetPx.z), hh = 0.5f * float(f.SheetPx.w);
    const float quad[] = {-hw, -hh, 0.0f, 0.0f, hw, -hh, 1.0f, 0.0f, -hw, hh, 0.0f, 1.0f, hw, hh, 1.0f, 1.0f};
    if (FVao.IsEmpty()) {
        FVao = GenVertexArray();
        FVbo = GenBuffer();
    }
    glBindVertexArray(FVao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(quad)), quad, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    const glm::mat4 mvp = PlaneTransform(f);
    const bool picture = f.ShowPicture && FPicture.IsAllocated();
    FPlane.OnApply = [&](TGLSLShader& sh) {
        sh.SetUniform("uMvp", mvp);
        sh.SetUniform("uHasPicture", picture ? 1 : 0);
        if (picture) sh.SetSampler("tPicture", FPicture);
    };
    if (FPlane.Apply()) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        FPlane.UnApply();
    }
    FPlane.OnApply = nullptr;
    glBindVertexArray(0);

    if (!FLines) FLines = std::make_unique<TGLLineRenderer>();
    // The plane's outline, through the same transform.
    const float ow = hw - 0.5f, oh = hh - 0.5f;
    FLines->Draw({{-ow, -oh, 0.0f}, {ow, -oh, 0.0f}, {ow, oh, 0.0f}, {-ow, oh, 0.0f}, {-ow, -oh, 0.0f}}, true, mvp,
                 f.ViewportPx, TLineStyle{1.0f, Outline});
    if (!f.Level) return;
    // Level: four corner marks, two pixels wide and five long, growing from each corner into the
    // sheet; the right and bottom ones a pixel inside. Drawn in the view's pixels (y up).
    const float H = float(f.ViewportPx.y);
    const glm::mat4 pixels = glm::ortho(0.0f, float(f.ViewportPx.x), 0.0f, H);
    const int l = f.SheetPx.x, t = f.SheetPx.y, r = f.SheetPx.x + f.SheetPx.z - 2, b = f.SheetPx.y + f.SheetPx.w - 2;
    std::vector<glm::vec3> marks;
    // A filled w x h block of top-left pixel (x, y) as one segment along its long side.
    auto block = [&](int x, int y, int w, int h) {
        if (w >= h) {
            const float cy = H - (float(y) + 0.5f * float(h));
            marks.insert(marks.end(), {{float(x), cy, 0.0f}, {float(x + w), cy, 0.0f}});
        } else {
            const float cx = float(x) + 0.5f * float(w);
            marks.insert(marks.end(), {{cx, H - float(y), 0.0f}, {cx, H - float(y + h), 0.0f}});
        }
    };
    auto mark = [&](int x, int y, bool right, bool bottom) {
        block(right ? x - 4 : x, bottom ? y - 1 : y, 5, 2);
        block(right ? x - 1 : x, bottom ? y - 4 : y, 2, 5);
    };
    mark(l, t, false, false);
    mark(r, t, true, false);
    mark(l, b, false, true);
    mark(r, b, true, true);
    FLines->Draw(marks, false, pixels, f.ViewportPx, TLineStyle{2.0f, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)});
}

void TMoistureView::ReleaseView()
{
    FPlane.SetSources(PlaneVertex, PlaneFragment, "MoisturePlane.vp", "MoisturePlane.fp");  // drops its program
    FLines.reset();
    FVbo.Reset();
    FVao.Reset();
}

} // namespace quillora
