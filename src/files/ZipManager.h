#pragma once
// TZipManager: packs a saved artwork's folder into its document, on a background thread or at
// once, and checks the written document. One manager serves the program.
//
// Packing writes the document aside and renames it over the old one only when it is complete;
// the dumps folder is deleted only after that. The end event carries the real result and comes
// after the rename (or the failure). Background packing never calls the end event on its own
// thread: the owner collects it with TakeFinished() (the GUI thread's timer or the caller's
// wait), or sets PostToMainThread to have it handed over.

#include "files/Container.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillora {

// The document being written and the entries it must hold.
struct TSavedFileRecord {
    std::string SavedFilename;
    // Entries a valid document holds (folder + name, "Ly00\Ly0PaintMap.raw"); filled by the
    // packer from the folder it packs.
    std::vector<std::string> ExpectedEntries;
    std::string LastProblem;
    // Re-reads every entry header of the written document and looks for each expected entry
    // (the ZIP form: its directory). False with LastProblem set otherwise.
    bool CheckValid();
};

// The result of one packing.
struct TPackResult {
    bool Success = false;
    std::string Message;  // the failure, empty on success
};

class TZipManager {
public:
    TZipManager() = default;
    ~TZipManager();  // waits for a running packing
    TZipManager(const TZipManager&) = delete;
    TZipManager& operator=(const TZipManager&) = delete;

    bool UseThread = true;
    TSavedFileRecord SavedFileRecord;
    // Deflate workers of one packing: one per core.
    int WorkerThreads = int(std::max(2u, std::thread::hardware_concurrency()));

    // Packs folder into archive: ZIP when exchangeFormat (always at once), else the container
    // (level: the zlib default when compress, else stored blocks), on the packing thread when
    // UseThread. After success the folder is deleted; after a failure it stays for a retry and
    // the old document is as it was. onProgress is called on the packing thread. Returns at once
    // for background packing (then true means "started"), else the result. A packing while
    // another runs is refused (false).
    bool PackArtworkFolder(const std::string& folder, const std::string& archive, bool compress, bool exchangeFormat,
                           const TPackProgressEvent& onProgress, const std::function<void(const TPackResult&)>& onTerminate);

    bool ZipThreadIsRunning() const { return FRunning.load(); }
    // Optional: when set, the end of a background packing is handed to it (from the packing thread) to be
    // run on the main thread; else TakeFinished runs it.
    std::function<void(std::function<void()>)> PostToMainThread;
    // Runs the end handler of a finished background packing on the calling thread; false when
    // none is finished. With wait, blocks until the running packing ends.
    bool TakeFinished(bool wait);
    const TPackResult& LastResult() const { return FLastResult; }

private:
    TPackResult Pack(const std::string& folder, const std::string& archive, bool compress, bool exchangeFormat,
                     const TPackProgressEvent& onProgress);
    void Finish(const TPackResult& r);

    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FThreadDone{false};
    std::mutex FMutex;
    TPackResult FThreadResult, FLastResult;
    std::function<void(const TPackResult&)> FOnTerminate;
};

} // namespace quillora
