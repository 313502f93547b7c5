#pragma once
// Writing a file so that an existing one survives every failure: the bytes go into a temporary
// file in the target's folder, which is flushed to disk and renamed over the target, and the
// folder is flushed after the rename. Until the rename the target is untouched; after it the
// target is the whole new file. This is the files module's own helper; it keeps the contract of
// the foundation's write-aside helper so that one can take its place.

#include "foundation/QuilloraError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillora {

// A file could not be written; the message names the file and the system's reason.
class EFileWriteError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// The system calls a save depends on, for fault-injection tests.
enum class TFaultPoint : std::uint8_t { fpWrite, fpFsync, fpRename };

// Tests set the hook; it is asked before each write, fsync and rename of an aside file and
// returns 0 to let it run or an errno value to make it fail with that error. Unset in the program.
struct TFileFaultSeam {
    static std::function<int(TFaultPoint)>& Hook();
    static int Check(TFaultPoint point) { return Hook() ? Hook()(point) : 0; }
};

// One file written aside. Construction removes temporaries an earlier, interrupted save of the
// same target left behind and creates a new one (mode 0644) in the target's folder. Without
// Commit the destructor removes the temporary: the target is as it was.
class TAsideFile {
public:
    // Without durable the file is not flushed to disk: for scratch files (texture dumps in a
    // temporary folder) that only need to be whole or absent, not to survive a power cut.
    explicit TAsideFile(std::string target, bool durable = true);
    ~TAsideFile();
    TAsideFile(const TAsideFile&) = delete;
    TAsideFile& operator=(const TAsideFile&) = delete;

    // Appends; throws EFileWriteError (with the system's reason, such as "File too large").
    void Write(const void* data, std::size_t size) { Put(data, size, -1); }
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written (a header whose sizes are known only afterwards).
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) { Put(data, size, std::int64_t(offset)); }
    std::uint64_t Size() const { return FSize; }
    // fsync, close, rename over the target, fsync the folder. Throws EFileWriteError and
    // removes the temporary when any step up to the rename fails; the folder flush after the
    // rename is best effort (the new file already is the target).
    void Commit();
    const std::string& Target() const { return FTarget; }
    const std::string& TempName() const { return FTemp; }

    // Temporaries of this target left in its folder (for tests and clean-up).
    static int CountTemporaries(const std::string& target);

private:
    void Abandon();
    // Appends (offset < 0) or overwrites at offset, through the fault seam.
    void Put(const void* data, std::size_t size, std::int64_t offset);

    std::string FTarget, FTemp;
    int FFd = -1;
    std::uint64_t FSize = 0;
    bool FCommitted = false;
    bool FDurable = true;
};

// The whole file at once, written aside.
void WriteFileAsideAndRename(const std::string& target, std::string_view bytes);
// Renames an already written file over the target with the same faults seam and folder fsync.
void RenameOverAndSync(const std::string& from, const std::string& target);

} // namespace quillora
