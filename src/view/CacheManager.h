#pragma once
// TCacheManager: the live view caches (the screen cache and the two thumbnail caches, in that
// order), through which the program marks them dirty, refreshes them all and finds the one that is
// rendering. CreateViewCaches / FreeViewCaches make and free the four objects with the canvas.

#include "view/ScreenCache.h"
#include "view/ThumbnailViewCache.h"

#include <memory>
#include <vector>

namespace quillora {

class TCacheManager {
public:
    void Add(TViewCache* cache) { FCaches.push_back(cache); }
    void Insert(int index, TViewCache* cache);
    void Remove(TViewCache* cache);
    int Count() const { return int(FCaches.size()); }
    TViewCache* At(int index) const { return FCaches.at(std::size_t(index)); }

    // The first cache that is rendering; nullptr outside a refresh.
    TViewCache* ActiveCache() const;
    bool IsBusy() const { return ActiveCache() != nullptr; }
    void SetDirtyByContent(bool dirty);
    // Only the caches that depend on the view.
    void SetDirtyByView(bool dirty);
    bool SimplifiedMode() const { return FSimplifiedMode; }
    void SetSimplifiedMode(bool on);
    void OnActiveLayerIndexChange(int activeLayerIndex);
    // With two caches exactly one must depend on the view.
    bool Validate() const;
    // Every cache dirty and refreshed; nothing while the window is not showing.
    void UpdateAllCache(bool windowShowing);

private:
    std::vector<TViewCache*> FCaches;
    bool FSimplifiedMode = false;
};

struct TViewCaches {
    std::unique_ptr<TScreenCache> ScreenCaching;
    std::unique_ptr<TThumbnailViewCache> Thumbnailing, Thumbnailing2;
    std::unique_ptr<TCacheManager> CacheManager;
};

// The screen cache, the two thumbnail caches (disabled) and the list of the three, in this order.
void CreateViewCaches(TViewCaches& caches);
// Frees the list, then the caches; each is unset before it is freed.
void FreeViewCaches(TViewCaches& caches);

} // namespace quillora
