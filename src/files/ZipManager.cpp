#include "files/ZipManager.h"

#include "foundation/Files.h"

#include <filesystem>

namespace quillora {

namespace fs = std::filesystem;

bool TSavedFileRecord::CheckValid()
{
    LastProblem.clear();
    try {
        auto reader = TArchiveReader::Open(SavedFilename, 1u << 20);
        for (const std::string& want : ExpectedEntries) {
            const std::size_t cut = want.find_last_of('\\');
            const std::string folder = cut == std::string::npos ? std::string() : want.substr(0, cut + 1);
            const std::string name = cut == std::string::npos ? want : want.substr(cut + 1);
            if (reader->Find(folder, name) < 0) {
                LastProblem = "Saved file " + SavedFilename + " lacks " + want;
                return false;
            }
        }
        if (reader->Entries().empty()) {
            LastProblem = "Saved file " + SavedFilename + " has invalid file size.";
            return false;
        }
        return true;
    } catch (const EQuilloraError& e) {
        LastProblem = e.what();
        return false;
    }
}

TZipManager::~TZipManager()
{
    if (FThread.joinable()) FThread.join();
}

TPackResult TZipManager::Pack(const std::string& folder, const std::string& archive, bool compress, bool exchangeFormat,
                              const TPackProgressEvent& onProgress)
{
    TPackResult r;
    try {
        if (exchangeFormat)
            PackFolderToZip(folder, archive);
        else
            PackFolderToContainer(folder, archive, compress ? -1 : 0, WorkerThreads, onProgress);
        r.Success = true;
    } catch (const std::exception& e) {
        r.Message = e.what();
    }
    // The dumps are the only copy of the painting's state outside the GPU until the document is
    // in place: they go only once it is.
    if (r.Success) DeleteFolder(folder);
    return r;
}

void TZipManager::Finish(const TPackResult& r)
{
    FLastResult = r;
    if (r.Success && !SavedFileRecord.CheckValid()) {
        FLastResult.Success = false;
        FLastResult.Message = SavedFileRecord.LastProblem;
    }
    FRunning = false;
    auto handler = std::move(FOnTerminate);
    FOnTerminate = nullptr;
    if (handler) handler(FLastResult);
}

bool TZipManager::PackArtworkFolder(const std::string& folder, const std::string& archive, bool compress,
                                    bool exchangeFormat, const TPackProgressEvent& onProgress,
                                    const std::function<void(const TPackResult&)>& onTerminate)
{
    if (FRunning) return false;
    if (FThread.joinable()) FThread.join();
    SavedFileRecord.SavedFilename = archive;
    SavedFileRecord.ExpectedEntries.clear();
    try {
        for (const TFolderFile& f : ListFolderForPacking(folder)) SavedFileRecord.ExpectedEntries.push_back(f.Folder + f.Name);
    } catch (const std::exception& e) {
        FOnTerminate = onTerminate;
        FRunning = true;
        Finish({false, e.what()});
        return false;
    }
    FOnTerminate = onTerminate;
    FRunning = true;
    if (exchangeFormat || !UseThread) {
        Finish(Pack(folder, archive, compress, exchangeFormat, onProgress));
        return FLastResult.Success;
    }
    FThreadDone = false;
    FThread = std::thread([this, folder, archive, compress, onProgress] {
        TPackResult r = Pack(folder, archive, compress, false, onProgress);
        {
            std::lock_guard lock(FMutex);
            FThreadResult = r;
        }
        FThreadDone = true;
        if (PostToMainThread) PostToMainThread([this] { TakeFinished(true); });
    });
    return true;
}

bool TZipManager::TakeFinished(bool wait)
{
    if (!FRunning) return false;
    if (!wait && !FThreadDone) return false;
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
    TPackResult r;
    {
        std::lock_guard lock(FMutex);
        r = FThreadResult;
    }
    Finish(r);
    return true;
}

} // namespace quillora
