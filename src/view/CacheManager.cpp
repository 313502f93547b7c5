// The list of view caches and their creation.

#include "view/CacheManager.h"

#include <algorithm>

namespace quillora {

// Keeps a list of pointers to view caches and passes each change of state on to the caches it
// concerns: dirty marks, the active layer, simplified mode and refreshes. The list owns none of
// them. CreateViewCaches makes the caches, owned by TViewCaches, and registers them;
// FreeViewCaches drops the list before the caches its pointers lead to.
void TCacheManager::Insert(int index, TViewCache* cache)
{
    // With three caches, index -1 inserts at the front and index 9 appends.
    index = std::clamp(index, 0, Count());
    FCaches.insert(FCaches.begin() + index, cache);
}

void TCacheManager::Remove(TViewCache* cache) { std::erase(FCaches, cache); }

TViewCache* TCacheManager::ActiveCache() const
{
    for (TViewCache* c : FCaches)
        if (c && c->IsRendering()) return c;
    return nullptr;
}

void TCacheManager::SetDirtyByContent(bool dirty)
{
    for (TViewCache* c : FCaches) {
        c->SetBotStackDirty(dirty);
        c->SetTopStackDirty(dirty);
    }
}

void TCacheManager::SetDirtyByView(bool dirty)
{
    for (TViewCache* c : FCaches)
        if (c->ViewDependent) {
            c->SetBotStackDirty(dirty);
            c->SetTopStackDirty(dirty);
        }
}

void TCacheManager::SetSimplifiedMode(bool on)
{
    FSimplifiedMode = on;
    // The cast picks out screen caches; any other kind keeps its own SimplifiedMode.
    for (TViewCache* c : FCaches)
        if (dynamic_cast<TScreenCache*>(c)) c->SimplifiedMode = on;
}

void TCacheManager::OnActiveLayerIndexChange(int activeLayerIndex)
{
    for (TViewCache* c : FCaches) {
        c->SetActiveLayerIndex(activeLayerIndex);
        c->RenderNow(true);
    }
}

bool TCacheManager::Validate() const
{
    // The three caches registered by CreateViewCaches pass here without their ViewDependent being
    // compared.
    if (FCaches.size() != 2) return true;
    return FCaches[0]->ViewDependent != FCaches[1]->ViewDependent;
}

void TCacheManager::UpdateAllCache(bool windowShowing)
{
    if (!windowShowing) return;
    // Marked before the loop, so both stacks of every cache are dirty when the first refresh
    // starts.
    SetDirtyByContent(true);
    for (TViewCache* c : FCaches) c->RenderNow(false);
}

void CreateViewCaches(TViewCaches& caches)
{
    caches.ScreenCaching = std::make_unique<TScreenCache>();
    caches.Thumbnailing = std::make_unique<TThumbnailViewCache>("Thumbnailing");
    caches.Thumbnailing2 = std::make_unique<TThumbnailViewCache>("Thumbnailing2");
    caches.Thumbnailing->SetEnabled(false);
    caches.Thumbnailing2->SetEnabled(false);
    caches.CacheManager = std::make_unique<TCacheManager>();
    caches.CacheManager->Add(caches.ScreenCaching.get());
    caches.CacheManager->Add(caches.Thumbnailing.get());
    caches.CacheManager->Add(caches.Thumbnailing2.get());
}

void FreeViewCaches(TViewCaches& caches)
{
    caches.CacheManager.reset();
    caches.ScreenCaching.reset();
    caches.Thumbnailing.reset();
    caches.Thumbnailing2.reset();
}

} // namespace quillora
