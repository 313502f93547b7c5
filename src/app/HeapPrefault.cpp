#include "app/HeapPrefault.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace quillora {

namespace {

// Any heap option stops glibc's sliding mmap threshold where it stands (128 KiB at start); it is
// set to the sliding threshold's ceiling instead, so that blocks of a map's size (6 MiB at most)
// are made on the heap, as they would be once one such block had been freed.
constexpr int MmapThresholdBytes = 32 << 20;
// While the block is held, freed memory at the heap's top stays: should everything above the
// block have been freed by then, the block's own free would hand it back to the kernel.
constexpr int HoldingTrimThresholdBytes = 1 << 30;
// Afterwards the top is trimmed as the sliding threshold does at that ceiling (at twice it).
constexpr int TrimThresholdBytes = 2 * MmapThresholdBytes;
// glibc's default number of blocks served by mmaps at once.
constexpr int DefaultMmapMax = 65536;

} // namespace

bool TexturesInProcessMemory(const std::string& renderer)
{
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

THeapPrefault::THeapPrefault(std::size_t bytes)
{
    if (bytes == 0) return;
    mallopt(M_MMAP_THRESHOLD, MmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, HoldingTrimThresholdBytes);
    FHolding = true;
    // The block is larger than any threshold: without mmaps for this one call it comes from the heap.
    mallopt(M_MMAP_MAX, 0);
    FBlock = static_cast<char*>(std::malloc(bytes));
    mallopt(M_MMAP_MAX, DefaultMmapMax);
    if (!FBlock) return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (std::uintptr_t(FBlock) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(FBlock) + bytes) & ~(page - 1);
    if (end <= begin) return;
    FBegin = reinterpret_cast<char*>(begin);
    FSize = end - begin;
    // Huge pages: one fault for 2 MiB instead of 512. Not inherited by a child process (D-Bus
    // starts its session bus by a fork when the environment names none): the fork would make
    // every touched page read-only again, and each would fault once more at its next write
    // (measured: 12,500 of a 112 MiB block's 28,700 pages). A kernel that refuses either leaves
    // the pages as they are, and the touch works all the same.
    madvise(FBegin, FSize, MADV_HUGEPAGE);
    madvise(FBegin, FSize, MADV_DONTFORK);
    try {
        FWorker = std::thread([begin = FBegin, size = FSize, page, stop = &FStop] {
            for (std::size_t at = 0; at < size && !stop->load(std::memory_order_relaxed); at += page)
                static_cast<volatile char*>(begin)[at] = 0;  // volatile: the block is only freed afterwards
        });
    } catch (const std::system_error&) {
        Release();  // no thread to spare: the start-up goes on as it would without
    }
}

THeapPrefault::~THeapPrefault() { Release(); }

void THeapPrefault::StopWorker()
{
    FStop = true;
    if (FWorker.joinable()) FWorker.join();
    // Inherited again from here on: the maps made in this memory are the program's own.
    if (FBegin) madvise(FBegin, FSize, MADV_DOFORK);
}

void THeapPrefault::Release()
{
    StopWorker();
    std::free(FBlock);
    FBlock = FBegin = nullptr;
    FSize = 0;
    if (std::exchange(FHolding, false)) mallopt(M_TRIM_THRESHOLD, TrimThresholdBytes);
}

void THeapPrefault::Discard()
{
    StopWorker();
    if (FBegin) madvise(FBegin, FSize, MADV_DONTNEED);
    Release();
}

} // namespace quillora
