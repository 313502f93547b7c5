// The start-up's warmed heap: what the worker touched is where the next map-sized blocks are
// allocated once it is released, a start on a GPU gives it back, and the worker never outlives
// its owner.
#include "app/HeapPrefault.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace quillora {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool GlibcMalloc = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool GlibcMalloc = false;
#else
constexpr bool GlibcMalloc = true;
#endif
#else
constexpr bool GlibcMalloc = true;
#endif

constexpr std::size_t BlockBytes = 64 << 20;
constexpr std::size_t MapBytes = 6 << 20;  // the largest simulation map of the start-up painting

std::uintptr_t PageSize() { return std::uintptr_t(sysconf(_SC_PAGESIZE)); }

// The pages [begin, begin + size) spans, and how many of them are in memory.
struct TResidency {
    std::size_t Pages = 0, Resident = 0;
};

TResidency Residency(const char* begin, std::size_t size)
{
    const std::uintptr_t page = PageSize();
    const std::uintptr_t from = std::uintptr_t(begin) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(begin) + size + page - 1) & ~(page - 1);
    std::vector<unsigned char> in((to - from) / page);
    TResidency r{in.size(), 0};
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return r;
    for (unsigned char c : in) r.Resident += c & 1;
    return r;
}

// Waits until the worker has touched the whole block; the bound only guards against a hang.
bool WaitUntilTouched(const THeapPrefault& p)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (TResidency r = Residency(p.Begin(), p.Size()); r.Resident < r.Pages; r = Residency(p.Begin(), p.Size())) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(HeapPrefault, TheNextMapsAreAllocatedInTheTouchedBlock)
{
    if (!GlibcMalloc) GTEST_SKIP() << "the heap's options are glibc's; a sanitizer's malloc ignores them";
    THeapPrefault prefault(BlockBytes);
    ASSERT_NE(prefault.Begin(), nullptr);
    ASSERT_GE(prefault.Size(), BlockBytes - 2 * PageSize());
    ASSERT_TRUE(WaitUntilTouched(prefault));
    const char* begin = prefault.Begin();
    const std::size_t size = prefault.Size();
    prefault.Release();
    EXPECT_EQ(prefault.Begin(), nullptr);
    prefault.Release();  // a second release (the destructor's) does nothing

    // Aligned as the software rasteriser allocates its textures; each lies in the released block
    // (the first may begin in the block's first page, which it shares with the allocator's
    // header) and is in memory before anything writes it.
    std::vector<void*> maps;
    for (std::size_t made = 0; made + MapBytes <= size - 2 * PageSize(); made += MapBytes) {
        void* map = nullptr;
        ASSERT_EQ(posix_memalign(&map, 64, MapBytes), 0);
        maps.push_back(map);
        const char* at = static_cast<const char*>(map);
        EXPECT_TRUE(at + PageSize() > begin && at + MapBytes <= begin + size) << "map " << maps.size() << " outside the block";
        const TResidency r = Residency(at, MapBytes);
        EXPECT_EQ(r.Resident, r.Pages) << "map " << maps.size();
    }
    EXPECT_GE(maps.size(), 9u);
    for (void* map : maps) std::free(map);
}

TEST(HeapPrefault, AStartOnAGPUGivesTheTouchedPagesBack)
{
    THeapPrefault prefault(BlockBytes);
    ASSERT_NE(prefault.Begin(), nullptr);
    ASSERT_TRUE(WaitUntilTouched(prefault));
    const char* begin = prefault.Begin();
    const std::size_t size = prefault.Size();
    prefault.Discard();
    // The free may write the allocator's own links into the block's first page.
    EXPECT_LE(Residency(begin, size).Resident, 1u);
}

TEST(HeapPrefault, AnEarlyEndStopsTheWorkerWithItsOwner)
{
    // A start that ends before the painting (the driver refused, a second start handed over)
    // never releases: the owner's end stops and joins the worker, or the process would end on a
    // joinable thread. A large block keeps the worker busy when its owner dies.
    for (int i = 0; i < 3; ++i) {
        THeapPrefault prefault(std::size_t(512) << 20);
        EXPECT_NE(prefault.Begin(), nullptr);
    }
    THeapPrefault none(0);
    EXPECT_EQ(none.Begin(), nullptr);
}

TEST(HeapPrefault, OnlySoftwareRasterisersKeepTexturesInTheProcess)
{
    struct TCase { const char* Renderer; bool InProcess; };
    const TCase cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(TexturesInProcessMemory(c.Renderer), c.InProcess) << c.Renderer;
}

} // namespace
} // namespace quillora
