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

std::string UpperExt(const std::string& FileName)
{
    std::string ext = ExtractFileExt(FileName);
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

TStrokeRecorder::TStrokeRecorder(IStrokeVideoOutput* AVIRecorder) : FAVIRecorder(AVIRecorder) { SelectAll(); }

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

void TStrokeRecorder::RecordCommand(char Command, std::span<const float> Params)
{
    if (!IsRecording()) return;
    Append(TStrokeFrame::CommandFrame(Command, Params));
}

void TStrokeRecorder::RecordSkeleton(const TSpineConfig& config)
{
    if (!IsRecording()) return;
    Append(TStrokeFrame::BrushConfig(config));
}

void TStrokeRecorder::RecordPost(const TStrokeFrame& aStrokeFrame)
{
    if (!IsRecording()) return;
    if (!SkipHoverFrames) {
        Append(aStrokeFrame);
        return;
    }
    if (aStrokeFrame.BrushPost.Pressure == 0) {
        // In the air: keep the frame just after a lift, hold back the rest; the latest one
        // is appended when the brush touches again.
        FSavedFrame = aStrokeFrame;
        FLastFrameInAir = true;
        if (FStrokeEndUpFrameSaved) return;
        if (Append(aStrokeFrame)) FStrokeEndUpFrameSaved = true;
        return;
    }
    if (FLastFrameInAir) {
        if (!Append(FSavedFrame)) return;
        FLastFrameInAir = false;
        FStrokeEndUpFrameSaved = false;
    }
    Append(aStrokeFrame);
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

bool TStrokeRecorder::PlayLoadedStrokes(int StartIndex, int EndIndex)
{
    SetSelectBeginIndex(StartIndex);
    SetSelectEndIndex(EndIndex);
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

void TStrokeRecorder::ApplyPose(int i, bool UpdatePhysics, bool AtBoundaries)
{
    if (OnApplyBrushPost) OnApplyBrushPost(FStrokeFrameList[i].BrushPost, UpdatePhysics);
    if (!UpdatePhysics || !AtBoundaries) return;
    if (IsStrokeStart(i) && OnBrushDown) OnBrushDown(*this);
    if (IsStrokeEnd(i) && OnBrushUp) OnBrushUp(*this);
}

void TStrokeRecorder::GotoFrame(int i, bool UpdatePhysics)
{
    if (i < 0 || i >= GetFrameCount()) return;
    FStrokeFrameIndex = i;
    // A command frame holds no pose; the brush stays where the recording had it.
    const int pose = FStrokeFrameList[i].IsPose() ? i : PrevPoseIndex(i);
    if (pose >= 0) ApplyPose(pose, UpdatePhysics, pose == i);
}

// ---------------------------------------------------------------- video capture

bool TStrokeRecorder::CreateAVI(int aWidth, int aHeight, const std::string& aLastOutputPath)
{
    if (!FAVIRecorder) {
        OutputTarget = TOutputTarget::otNone;
        return false;
    }
    const std::string size = std::to_string(aWidth) + " x " + std::to_string(aHeight);
    try {
        FAVIRecorder->SetWidth(aWidth);
        FAVIRecorder->SetHeight(aHeight);
        if (!FAVIRecorder->CreateAVIFile(aLastOutputPath)) {
            OutputTarget = TOutputTarget::otNone;
            return false;
        }
    } catch (const std::exception& e) {
        std::string msg = std::string("Error: ") + e.what() + "\r\nAborting AVI file creation (" + size + ")";
        if (aWidth > 2048 || aHeight > 2048) msg += "\r\nMaybe the requested deminsions too large?";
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

void TStrokeRecorder::TrimRange(int aFrontIndex, int aEndIndex)
{
    aFrontIndex = std::max(aFrontIndex, 0);
    aEndIndex = std::min(aEndIndex, GetFrameCount() - 1);
    if (aFrontIndex > aEndIndex) return;
    FStrokeFrameList.DeleteRange(aFrontIndex, aEndIndex);
    BoundFrameIndex();
    FSelectBeginIndex = std::min(FSelectBeginIndex, GetFrameCount() - 1);
    FSelectEndIndex = std::min(FSelectEndIndex, GetFrameCount() - 1);
    GotoFrame(aFrontIndex, true);
    if (OnBufferChange) OnBufferChange(*this);
}

// ---------------------------------------------------------------- files

std::string TStrokeRecorder::SettingsFolder() const
{
    return FSettingsFolder.empty() ? GlobalPaths().INIFileCustomPath : FSettingsFolder;
}

void TStrokeRecorder::TakeLoadedFrames(TStrokeFrameList& frames, const std::string& FileName)
{
    FStrokeFrameList.Swap(frames);
    NeedPromptSave = false;
    FStrokeFrameIndex = 0;
    SelectAll();
    State = TStrokeRecorderState::srLoadedIdle;
    StrokeFileName = ExtractFileNameAnySlash(FileName);
    LastUsed().LastStrokeFile = FileName;
    if (OnBufferChange) OnBufferChange(*this);
}

bool TStrokeRecorder::LoadRecordingFromFile(const std::string& FileName)
{
    std::error_code ec;
    if (!fs::is_regular_file(FileName, ec)) throw EStrokeFileError("Sorry, file not found: " + FileName);
    const std::string ext = UpperExt(FileName);
    if (ext != ".QPT" && ext != ".QST") return false;
    // Read and check everything into a new list; the current one is replaced only on success.
    TStrokeFrameList frames;
    if (ext == ".QST") {
        frames = ReadStrokeFile(FileName);
    } else {
        const TScopedTempFolder folder;
        frames = ReadPaintingRecording(FileName, folder.Path());
        if (OnLoadConfigFromFolder && !OnLoadConfigFromFolder(folder.Path())) return false;
    }
    TakeLoadedFrames(frames, FileName);
    return true;
}

std::string TStrokeRecorder::SaveStrokeRecordToFile(const std::string& FileName, int StartFrame, int EndFrame, bool SavingSelection)
{
    const std::string text = StrokeFileText(FStrokeFrameList, StartFrame, EndFrame, StrokeFileRecordTime());
    const std::string ext = UpperExt(FileName);
    std::string written = FileName;
    if (ext != ".QPT" && ext != ".QST") written = FileName.substr(0, FileName.size() - ext.size()) + ".QST";
    // Checked before anything is written: a file this program cannot load again is never made.
    TStrokeFrameList saved = ParseStrokeFileText(text, written);
    const bool recording = ext == ".QPT";
    if (recording) {
        WritePaintingRecording(FileName, SettingsFolder(), text);
    } else {
        WriteStrokeFile(written, text);
    }
    if (!SavingSelection && saved.Count() == GetFrameCount()) {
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

std::string TStrokeRecorder::SaveStrokeRecordToFile(const std::string& FileName)
{
    return SaveStrokeRecordToFile(FileName, 0, GetFrameCount() - 1, false);
}

std::string TStrokeRecorder::SelectionAsText() const
{
    if (!GotSelection()) return {};
    return StrokeFileText(FStrokeFrameList, FSelectBeginIndex, FSelectEndIndex, StrokeFileRecordTime());
}

std::string TStrokeRecorder::DefaultStrokeFileName(const std::string& Folder, const std::string& PresetName)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tm);
    const std::string base = "Rec" + std::string(stamp, n) + " " + (PresetName.empty() ? "Not selected" : PresetName);
    const std::string folder = Folder.empty() ? std::string() : IncludeTrailingPathDelimiter(Folder);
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
