#pragma once
// The pictures of the heads-up widgets made with Qt's painter: the icon pictures of MLIcons and
// the glyph atlases of the heads-up fonts (a bold sans-serif, white on transparent).

#include <QString>

namespace quillora {

class TGLBitmapFont;
class TGLMaterialLibrary;

// Rasterises the printable ASCII characters and the few signs the hints use into the font's atlas.
void BuildHUDFontAtlas(TGLBitmapFont& font, int pixelHeight, bool bold);
// Fills the textures of the icon materials of the library and the brand logo's ("Logo", 400 x
// 137) (needs the canvas's context current).
void UploadHUDIconPictures(TGLMaterialLibrary& ml, int side);

} // namespace quillora
