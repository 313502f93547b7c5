#pragma once
// The program's list of recently used artworks, as the main window's commands tell it of every
// document saved or opened. The welcome window keeps the list.

#include <string>

namespace quillora {

class IRecentArtworks {
public:
    virtual ~IRecentArtworks() = default;
    // fileNameSansExt: the document's full path without its ".qaw" extension.
    virtual void AddMRU(const std::string& fileNameSansExt) = 0;
};

} // namespace quillora
