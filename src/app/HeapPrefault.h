#pragma once
// THeapPrefault: the first touch of the heap memory the start-up will take, done on a worker
// thread while the main thread makes the application, the splash and the main window.
//
// A software rasteriser keeps each simulation map in a malloc'ed block of a few MiB that it
// zero-fills at once. As fresh mmaps every 4 KiB page of them faults on that first touch, and on
// a virtual machine the faults (about 10 us each), not the fill, are most of the time the
// painting takes to make. So one block of about what the start-up will take is allocated on the
// main arena's heap first, not as an mmap of its own, and the worker faults it in, as huge pages
// where the kernel gives them. Freed on the main thread right before the painting is made, it
// stays in the heap, where the maps (and what comes after them) are allocated next: their fill
// touches memory that is already there.
//
// Under a malloc other than glibc's (the sanitizers') the heap options do nothing and the block
// is only touched and freed. Main thread only.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace quillora {

// Whether the OpenGL driver named renderer (GL_RENDERER) keeps textures in the process's own
// memory: Mesa's software rasterisers do, a GPU keeps them in memory of its own.
bool TexturesInProcessMemory(const std::string& renderer);

class THeapPrefault {
public:
    // Sets the heap's options, allocates bytes on the main arena's heap and starts the worker
    // that touches every page of them. Nothing is allocated for 0 bytes.
    explicit THeapPrefault(std::size_t bytes);
    // Release().
    ~THeapPrefault();
    THeapPrefault(const THeapPrefault&) = delete;
    THeapPrefault& operator=(const THeapPrefault&) = delete;

    // Stops the worker where it is and frees the block to the main arena, its touched pages
    // kept for the allocations that come next: call it right before the maps are made. Later
    // calls do nothing.
    void Release();
    // Release(), but the block's pages go back to the kernel first: for a start whose maps do
    // not live in the process's memory.
    void Discard();
    // The block's page-aligned interior while it is held (null and 0 after Release).
    const char* Begin() const { return FBegin; }
    std::size_t Size() const { return FSize; }

private:
    void StopWorker();

    bool FHolding = false;  // the heap keeps its top for the block
    char* FBlock = nullptr;
    char* FBegin = nullptr;  // the block's page-aligned interior: no other allocation shares its pages
    std::size_t FSize = 0;
    std::atomic<bool> FStop{false};  // read by the worker, which is always joined before this dies
    std::thread FWorker;
};

} // namespace quillora
