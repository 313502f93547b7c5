#pragma once
// The 2-D stamp's height fields on the GPU: the material library "MLStamp2D" with the textures
// "Gaussian" (always a Gaussian) and "Brush2DHF" (a Gaussian of any size, or a picture).
// The Gaussians are drawn on the GPU by the generator program, which binds its own fall-off
// (plateau and width) from the settings. Needs the context current for every call after
// construction.

#include <string>

#include "gl/GLMaterialLibrary.h"

namespace quillora {

class TGLSLShader;
class TTextureOp;

class TStamp2DTextures {
public:
    TStamp2DTextures();
    // Keeps the generator (a program that fills its whole target with the height field, and the
    // operator that runs it; both outlive this object), then both height fields become a
    // 128 x 128 Gaussian.
    void Init(TGLSLShader& genGaussian, TTextureOp& textureOp);
    // "Brush2DHF" becomes a size x size Gaussian (size 1..4096; others, or a call before Init,
    // throw EQuilloraError and change nothing).
    void GenerateGaussian(int size);
    // "Brush2DHF" takes a PNG picture. A file that cannot be read throws EQuilloraError and
    // leaves the height field as it was.
    void LoadHeightFieldTextureFromFile(const std::string& fileName);
    TGLTexture& HeightFieldTexture() { return FLib.ByName("Brush2DHF")->Texture(); }
    TGLTexture& GetHFTexture(bool getGaussian) { return FLib.ByName(getGaussian ? "Gaussian" : "Brush2DHF")->Texture(); }
    TGLMaterialLibrary& MLStamp2D() { return FLib; }

private:
    void Generate(TGLTexture& target, int size);

    TGLMaterialLibrary FLib{"MLStamp2D"};
    TGLSLShader* FGenGaussian = nullptr;
    TTextureOp* FTextureOp = nullptr;
};

} // namespace quillora
