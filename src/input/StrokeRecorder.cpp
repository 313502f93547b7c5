#include "input/StrokeRecorder.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "foundation/Console.h"
#include "foundation/ErrorDialog.h"
#include "foundation/Language.h"
#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"
#include "foundation/LastUsed.h"
#include "input/StrokeFile.h"

namespace quillora {

namespace fs = std::filesystem;

namespace {

std::string UpperExt(const std::string& fileName)
{
    std::string ext = ExtractFileExt(fileName);
    for (char& c : ext) c = char(std::toupper((unsigned char)c));
    return ext;
}

// A private folder removed with its contents when the load ends, whatever happened.
class TScopedTempFolder {
public:
    TScopedTempFolder() : FPath(CreateTempFolder("qpt")) {}
    ~TScopedTempFolder() { DeleteFolder(FPath); }
    TScopedTempFolder(const TScopedTempFolder&) = delete;
    TScopedTempFolder& operator=(const TScopedTempFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

} // namespace

TStrokeRecorder::TStrokeRecorder() { SelectAll(); }

TStrokeRecorder::TStrokeRecorder(IStrokeVideoOutput* aviRecorder) : FAVIRecorder(aviRecorder) { SelectAll(); }

// ---------------------------------------------------------------- recording

bool TStrokeRecorder::Append(const TStrokeFrame& frame)
{
    try {
        FStrokeFrameList.Add(frame);
    } catch (const std::exception&) {
        if (DoOnWriteException) DoOnWriteException(*this);
        return false;
    }
    ++FStrokeFrameIndex;
    NeedPromptSave = true;
    return true;
}

void TStrokeRecorder::StartRecording()
{
    if (IsRecording()) return;
    State = TStrokeRecorderState::srRecording;
    FStrokeFrameIndex = 0;
    FStrokeFrameList.Clear();
    FLastFrameInAir = false;
    FStrokeEndUpFrameSaved = false;
    FSavedFrame = TStrokeFrame{};
}

void TStrokeRecorder::StopRecording()
{
    if (!IsRecording()) return;
    State = TStrokeRecorderState::srNotLoaded;
    FStrokeFrameIndex = 0;
    FSelectBeginIndex = 0;
}

void TStrokeRecorder::RecordCommand(char command, std::span<const float> params)
{
    if (!IsRecording()) return;
    Append(TStrokeFrame::CommandFrame(command, params));
}

void TStrokeRecorder::RecordSkeleton(const TSpineConfig& config)
{
    if (!IsRecording()) return;
    Append(TStrokeFrame::BrushConfig(config));
}

void TStrokeRecorder::RecordPost(const TStrokeFrame& strokeFrame)
{
    if (!IsRecording()) return;
    if (!SkipHoverFrames) {
        Append(strokeFrame);
        return;
    }
    if (strokeFrame.BrushPost.Pressure == 0) {
        // In the air: keep the frame just after a lift, hold back the rest; the latest one
        // is appended when the brush touches again.
        FSavedFrame = strokeFrame;
        FLastFrameInAir = true;
        if (FStrokeEndUpFrameSaved) return;
        if (Append(strokeFrame)) FStrokeEndUpFrameSaved = true;
        return;
    }
    if (FLastFrameInAir) {
        if (!Append(FSavedFrame)) return;
        FLastFrameInAir = false;
        FStrokeEndUpFrameSaved = false;
    }
    Append(strokeFrame);
}

// ---------------------------------------------------------------- boundaries and navigation

int TStrokeRecorder::PrevPoseIndex(int i) const
{
    for (int j = std::min(i, GetFrameCount()) - 1; j >= 0; --j)
        if (FStrokeFrameList[j].IsPose()) return j;
    return -1;
}

bool TStrokeRecorder::IsStrokeStart(int i) const
{
    if (FStrokeFrameList.Empty() || i < 0) return false;
    i = std::min(i, GetFrameCount() - 1);
    if (!FStrokeFrameList[i].IsDown()) return false;
    const int prev = PrevPoseIndex(i);
    return prev < 0 || FStrokeFrameList[prev].IsUp();
}

bool TStrokeRecorder::IsStrokeEnd(int i) const
{
    if (FStrokeFrameList.Empty() || i < 1) return false;
    i = std::min(i, GetFrameCount() - 1);
    if (!FStrokeFrameList[i].IsUp()) return false;
    const int prev = PrevPoseIndex(i);
    return prev >= 0 && FStrokeFrameList[prev].IsDown();
}

int TStrokeRecorder::FindNextStrokeEnd(int i) const
{
    i = std::max(i, -1);
    do ++i; while (!IsLastFrame(i) && !IsStrokeEnd(i));
    return std::min(i, std::max(GetFrameCount() - 1, 0));
}

int TStrokeRecorder::FindNextStrokeStart(int i) const
{
    i = std::max(i, -1);
    do ++i; while (!IsLastFrame(i) && !IsStrokeStart(i));
    return std::min(i, std::max(GetFrameCount() - 1, 0));
}

int TStrokeRecorder::FindPrevStrokeStart(int i) const
{
    // Never below frame 0: the result is handed to the cutting operations as an index.
    i = std::min(i, GetFrameCount());
    if (i <= 0) return 0;
    do --i; while (i > 0 && !IsStrokeStart(i));
    return i;
}

int TStrokeRecorder::FindPrevStrokeEnd(int i) const
{
    i = std::min(i, GetFrameCount());
    if (i <= 0) return 0;
    do --i; while (i > 0 && !IsStrokeEnd(i));
    return i;
}

// ---------------------------------------------------------------- selection

void TStrokeRecorder::SelectAll()
{
    FSelectBeginIndex = 0;
    FSelectEndIndex = GetFrameCount() - 1;
}

void TStrokeRecorder::SetSelectBeginIndex(int i) { FSelectBeginIndex = std::clamp(i, -1, GetFrameCount() - 1); }

void TStrokeRecorder::SetSelectEndIndex(int i) { FSelectEndIndex = std::clamp(i, -1, GetFrameCount() - 1); }

int TStrokeRecorder::SelectionLastFrame() const
{
    const int last = GetFrameCount() - 1;
    return GotSelection() ? std::min(FSelectEndIndex, last) : last;
}

bool TStrokeRecorder::IsEndOfSelection() const { return FStrokeFrameIndex >= SelectionLastFrame(); }

void TStrokeRecorder::BoundFrameIndex() { FStrokeFrameIndex = std::clamp(FStrokeFrameIndex, 0, GetFrameCount()); }

// ---------------------------------------------------------------- playback

bool TStrokeRecorder::PlayLoadedStrokes()
{
    if (FStrokeFrameList.Empty()) return false;
    BoundFrameIndex();
    State = TStrokeRecorderState::srPlaying;
    FPlaybackError.clear();
    FStepPending = false;
    if (IsEndOfSelection()) ReWind();
    return true;
}

bool TStrokeRecorder::PlayLoadedStrokes(int startIndex, int endIndex)
{
    SetSelectBeginIndex(startIndex);
    SetSelectEndIndex(endIndex);
    return PlayLoadedStrokes();
}

void TStrokeRecorder::ProgressPlaying()
{
    if (!IsPlaying()) return;
    if (Stepping) {
        // Paced by the clock, not by sleeping: the frame step keeps running between steps.
        const auto now = Clock();
        if (FStepPending && now < FNextStepTime) return;
        FStepPending = true;
        FNextStepTime = now + SteppingInterval;
    } else {
        FStepPending = false;
    }
    try {
        PlayOneStep();
        FStrokeFrameIndex = std::min(FStrokeFrameIndex + 1, GetFrameCount());
    } catch (const std::exception& e) {
        FPlaybackError = std::string("frame ") + std::to_string(FStrokeFrameIndex) + ": " + e.what();
        if (auto* c = Console()) c->Display("Playback stopped at " + FPlaybackError, 1);
        StopPlaying(false);
    } catch (...) {
        FPlaybackError = "frame " + std::to_string(FStrokeFrameIndex) + ": unknown error";
        StopPlaying(false);
    }
}

void TStrokeRecorder::PlayOneStep()
{
    if (FStrokeFrameIndex < 0 || FStrokeFrameIndex >= GetFrameCount()) {
        if (auto* c = Console())
            c->DebugMsg("StrokeFrameList.Count " + std::to_string(GetFrameCount()) + " < StrokeFrameIndex " +
                            std::to_string(FStrokeFrameIndex) + "!",
                        3);
        // Nothing is left to play: a playback that got here would otherwise never end.
        if (IsPlaying()) StopPlaying(false);
        return;
    }
    const TStrokeFrame& frame = FStrokeFrameList[FStrokeFrameIndex];
    auto perform = [&](int count) {
        if (OnPerformCommand) OnPerformCommand(frame.Command, std::span<const float>(frame.Params.data(), std::size_t(count)));
    };
    switch (frame.Command) {
    case 's': ApplyPose(FStrokeFrameIndex, IsPlaying(), true); break;
    case 'b':
        if (OnApplyBrushConfig) OnApplyBrushConfig(frame.SpineConfig);
        break;
    case 'l': perform(4); break;
    case 'L': perform(3); break;
    case 'f': case 'k': case 'm': perform(1); break;
    case 'B': case 'C': case 'P': case 'T': case 'a': case 'c': case 'd': case 'e': case 'h':
    case 'p': case 'r': case 't': case 'u': case 'w': case 'x': case 'S':
        perform(2);
        break;
    default: break;
    }
    if (OnAfterReadStrokeFrame) OnAfterReadStrokeFrame(FStrokeFrameIndex);
    if (IsEndOfSelection()) StopPlaying(false);
}

void TStrokeRecorder::StopPlaying(bool)
{
    State = TStrokeRecorderState::srLoadedIdle;
    if (OutputTarget == TOutputTarget::otAVIFile && FAVIRecorder) {
        // Cleared first: a failing close must not be tried again by the error path.
        OutputTarget = TOutputTarget::otNone;
        try {
            FAVIRecorder->CloseAVIFile(FUserAbort);
        } catch (const std::exception& e) {
            if (FPlaybackError.empty()) FPlaybackError = std::string("closing the video: ") + e.what();
            if (auto* c = Console()) c->Display("Closing the video failed: " + std::string(e.what()), 1);
        }
        if (OnCloseAVIFile) OnCloseAVIFile(*this);
    }
    OutputTarget = TOutputTarget::otNone;
    FStepPending = false;
    if (OnPlaybackEnd) OnPlaybackEnd(*this);
}

void TStrokeRecorder::PausePlaying()
{
    if (IsPlaying()) State = TStrokeRecorderState::srPaused;
}

void TStrokeRecorder::ReWind()
{
    FStrokeFrameIndex = std::clamp(FSelectBeginIndex, 0, GetFrameCount());
    if (OnRewind) OnRewind(*this);
}

void TStrokeRecorder::ApplyPose(int i, bool updatePhysics, bool atBoundaries)
{
    if (OnApplyBrushPost) OnApplyBrushPost(FStrokeFrameList[i].BrushPost, updatePhysics);
    if (!updatePhysics || !atBoundaries) return;
    if (IsStrokeStart(i) && OnBrushDown) OnBrushDown(*this);
    if (IsStrokeEnd(i) && OnBrushUp) OnBrushUp(*this);
}

void TStrokeRecorder::GotoFrame(int i, bool updatePhysics)
{
    if (i < 0 || i >= GetFrameCount()) return;
    FStrokeFrameIndex = i;
    // A command frame holds no pose; the brush stays where the recording had it.
    const int pose = FStrokeFrameList[i].IsPose() ? i : PrevPoseIndex(i);
    if (pose >= 0) ApplyPose(pose, updatePhysics, pose == i);
}

// ---------------------------------------------------------------- video capture

bool TStrokeRecorder::CreateAVI(int width, int height, const std::string& lastOutputPath)
{
    if (!FAVIRecorder) {
        OutputTarget = TOutputTarget::otNone;
        return false;
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    try {
        FAVIRecorder->SetWidth(width);
        FAVIRecorder->SetHeight(height);
        if (!FAVIRecorder->CreateAVIFile(lastOutputPath)) {
            OutputTarget = TOutputTarget::otNone;
            return false;
        }
    } catch (const std::exception& e) {
        std::string msg = std::string("Error: ") + e.what() + "\r\nAborting AVI file creation (" + size + ")";
        if (width > 2048 || height > 2048) msg += "\r\nMaybe the requested deminsions too large?";
        ShowErrorDialog(msg, Translate("Error Notice"));
        OutputTarget = TOutputTarget::otNone;
        return false;
    }
    FTimeStart = Clock();
    if (auto* c = Console()) c->DebugMsg("AVI file created (" + size + ")", 3);
    return true;
}

// ---------------------------------------------------------------- cutting

void TStrokeRecorder::TrimFrontAt(int frameIndex)
{
    frameIndex = std::clamp(frameIndex, 0, GetFrameCount());
    if (frameIndex == 0) return;
    FStrokeFrameList.DeleteRange(0, frameIndex - 1);
    FStrokeFrameIndex = 0;
    GotoFrame(0, true);
    SelectAll();
    if (OnBufferChange) OnBufferChange(*this);
}

void TStrokeRecorder::TrimEndAt(int frameIndex)
{
    frameIndex = std::clamp(frameIndex, 0, GetFrameCount());
    if (frameIndex == GetFrameCount()) return;
    FStrokeFrameList.DeleteRange(frameIndex, GetFrameCount() - 1);
    BoundFrameIndex();
    FSelectBeginIndex = std::min(FSelectBeginIndex, GetFrameCount() - 1);
    FSelectEndIndex = std::min(FSelectEndIndex, GetFrameCount() - 1);
    if (OnBufferChange) OnBufferChange(*this);
}

void TStrokeRecorder::TrimRange(int frontIndex, int endIndex)
{
    frontIndex = std::max(frontIndex, 0);
    endIndex = std::min(endIndex, GetFrameCount() - 1);
    if (frontIndex > endIndex) return;
    FStrokeFrameList.DeleteRange(frontIndex, endIndex);
    BoundFrameIndex();
    FSelectBeginIndex = std::min(FSelectBeginIndex, GetFrameCount() - 1);
    FSelectEndIndex = std::min(FSelectEndIndex, GetFrameCount() - 1);
    GotoFrame(frontIndex, true);
    if (OnBufferChange) OnBufferChange(*this);
}

// ---------------------------------------------------------------- files

std::string TStrokeRecorder::SettingsFolder() const
{
    return FSettingsFolder.empty() ? GlobalPaths().INIFileCustomPath : FSettingsFolder;
}

void TStrokeRecorder::TakeLoadedFrames(TStrokeFrameList& frames, const std::string& fileName)
{
    FStrokeFrameList.Swap(frames);
    NeedPromptSave = false;
    FStrokeFrameIndex = 0;
    SelectAll();
    State = TStrokeRecorderState::srLoadedIdle;
    StrokeFileName = ExtractFileNameAnySlash(fileName);
    LastUsed().LastStrokeFile = fileName;
    if (OnBufferChange) OnBufferChange(*this);
}

bool TStrokeRecorder::LoadRecordingFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) throw EStrokeFileError("Sorry, file not found: " + fileName);
    const std::string ext = UpperExt(fileName);
    if (ext != ".QPT" && ext != ".QST") return false;
    // Read and check everything into a new list; the current one is replaced only on success.
    TStrokeFrameList frames;
    if (ext == ".QST") {
        frames = ReadStrokeFile(fileName);
    } else {
        const TScopedTempFolder folder;
        frames = ReadPaintingRecording(fileName, folder.Path());
        if (OnLoadConfigFromFolder && !OnLoadConfigFromFolder(folder.Path())) return false;
    }
    TakeLoadedFrames(frames, fileName);
    return true;
}

std::string TStrokeRecorder::SaveStrokeRecordToFile(const std::string& fileName, int startFrame, int endFrame, bool savingSelection)
{
    const std::string text = StrokeFileText(FStrokeFrameList, startFrame, endFrame, StrokeFileRecordTime());
    const std::string ext = UpperExt(fileName);
    std::string written = fileName;
    if (ext != ".QPT" && ext != ".QST") written = fileName.substr(0, fileName.size() - ext.size()) + ".QST";
    // Checked before anything is written: a file this program cannot load again is never made.
    TStrokeFrameList saved = ParseStrokeFileText(text, written);
    const bool recording = ext == ".QPT";
    if (recording) {
        WritePaintingRecording(fileName, SettingsFolder(), text);
    } else {
        WriteStrokeFile(written, text);
    }
    if (!savingSelection && saved.Count() == GetFrameCount()) {
        // A stroke file's frames become what the file holds (numbers rounded to five decimals),
        // so playing now and playing the file later give the same painting.
        if (!recording) {
            FStrokeFrameList.Swap(saved);
            BoundFrameIndex();
        }
        NeedPromptSave = false;
    }
    return written;
}

std::string TStrokeRecorder::SaveStrokeRecordToFile(const std::string& fileName)
{
    return SaveStrokeRecordToFile(fileName, 0, GetFrameCount() - 1, false);
}

std::string TStrokeRecorder::SelectionAsText() const
{
    if (!GotSelection()) return {};
    return StrokeFileText(FStrokeFrameList, FSelectBeginIndex, FSelectEndIndex, StrokeFileRecordTime());
}

std::string TStrokeRecorder::DefaultStrokeFileName(const std::string& folderValue, const std::string& presetName)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tm);
    const std::string base = "Rec" + std::string(stamp, n) + " " + (presetName.empty() ? "Not selected" : presetName);
    const std::string folder = folderValue.empty() ? std::string() : IncludeTrailingPathDelimiter(folderValue);
    std::string name = base;
    std::error_code ec;
    for (int k = 0; fs::exists(folder + name + ".QST", ec); ++k) name = base + " (" + std::to_string(k) + ")";
    return name;
}

TStrokeRecorder& StrokeRecorder()
{
    static TStrokeRecorder recorder;
    return recorder;
}

} // namespace quillora
