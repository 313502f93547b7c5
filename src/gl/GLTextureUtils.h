#pragma once
// Free routines over textures, materials and passes: blank render targets, sizes, filters and
// mipmaps, bitmaps in and out, and the colour easing of heads-up objects. All but the size
// getters work on the CPU description only; the bitmap copies and mipmap rebuild need the
// context current.

#include "foundation/Bitmap32.h"
#include "foundation/Colors.h"
#include "foundation/Dim2D.h"
#include "foundation/MyRect.h"
#include "gl/GLContext.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLScene.h"

namespace quillora {

// The texture becomes a blank render target of that size (contents undefined after the next
// allocation) and is enabled. The storage is re-made on next use even when the size is the same.
void SetBlankTextureSize(TGLTexture& texture, int width, int height);
void SetBlankTextureDim(TGLTexture& texture, const TDim2D& dim);
// Linear minification, then SetBlankTextureSize.
void PrepareBlankTexture(TGLTexture& texture, int width, int height);
void PrepareBlankTextureDim(TGLTexture& texture, const TDim2D& dim);
// Format (changed only when different), then PrepareBlankTexture.
void InitTextureFormatSize(TGLTexture& texture, int width, int height, TGLTextureFormat format);
void InitTextureFormatDim(TGLTexture& texture, const TDim2D& dim, TGLTextureFormat format);

int GetTextureWidth(const TGLTexture* texture);   // 0 for nullptr
int GetTextureHeight(const TGLTexture* texture);  // 0 for nullptr
TDim2D GetTextureDim(const TGLTexture& texture);
TDim2D GetTextureDimOrZero(const TGLTexture* texture);
float GetTextureAspect(const TGLTexture& texture);  // width / height
// (0, 0, allocated width, allocated height): the size on the GPU, allocating first when needed.
TMyRect GetTextureRect(TGLTexture& texture);

// Sets the pass size; nothing for nullptr.
void SetFBORendererSize(TGLFBORenderer* renderer, int width, int height);
void SetFBORendererDim(TGLFBORenderer* renderer, const TDim2D& dim);

void SetTextureMinLinear(TGLTexture& texture, bool on);  // linear or nearest minification
void SetTextureMagLinear(TGLTexture& texture, bool on);  // linear or nearest magnification
// Mipmapping off, then on: the chain is rebuilt at the next use.
void ToggleTextureMipmapping(TGLTexture& texture);
void RefreshMatLibMipmapping(TGLMaterialLibrary& library);
// Makes the context current and rebuilds the texture's mipmaps now. Throws EGLError on failure.
void RegenerateTextureMipmaps(TGLTexture& texture, TGLContext& context);

// Front diffuse colour of the material from a Windows-style colour (alpha kept).
void SetLibMaterialColor(TGLLibMaterial& material, TColor color);

// Eases the emission colour of the object's material toward target (opaque black when off) by
// the fraction 2 x deltaTimeSec per call: new = current + (target - current) x 2 x deltaTimeSec.
void GlowObjectColor(TGLSceneObject& object, float deltaTimeSec, bool on, const glm::vec4& target);
// The same on the diffuse colour, toward colorA while the remainder of timeSec / periodSec is
// past half the period, else toward colorB.
void BlinkObjectColor(TGLSceneObject& object, float deltaTimeSec, float timeSec, float periodSec,
                      const glm::vec4& colorA, const glm::vec4& colorB);

// Copies the bitmap into the texture (RGBA8, the bitmap's size); the bitmap's top row becomes
// the texture's top row. Nothing for a nullptr texture.
void SetTextureFromBitmap32(TGLTexture* texture, const TBitmap32& bitmap);
// Reads the texture back into the bitmap (8 bits per channel, top row first). Nothing for nullptr.
void TextureToBitmap32(TGLTexture* texture, TBitmap32& bitmap);

} // namespace quillora
