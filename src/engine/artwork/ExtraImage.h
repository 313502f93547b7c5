#pragma once
// A picture shown with the painting but not painted on: the underlay below the layers, the
// overlay above them. The main window shows and loads them; undo steps keep and restore them.

#include "foundation/Dim2D.h"
#include "gl/GLTexture.h"

#include <functional>

namespace quillora {

struct TExtraImage {
    TGLTexture Texture;
    bool Loaded = false;
    TDim2D TargetDim;                  // the size the picture is rendered at (underlay)
    std::function<void()> OnChange;    // the picture panel and the view caches follow

    // No picture: the texture's storage is freed and the picture counts as not loaded.
    void Clear()
    {
        Loaded = false;
        Texture.Release();
        Texture.SetSize(0, 0);
        NotifyChange();
    }
    void NotifyChange() { if (OnChange) OnChange(); }
};

} // namespace quillora
