#pragma once
// The stroke recorder: an in-memory list of frames that the frame step, the simulation's stroke
// start and the panels append to while recording, and that it feeds back through its events,
// one frame per simulation frame, while playing. Frames carry no time: a recording is a
// sequence of simulation frames and plays at the simulation's frame rate.
//
// GUI thread only; nothing is locked. The frame step calls RecordPost or ProgressPlaying once
// per simulation frame while NeedProgress() holds.

#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "input/StrokeFrame.h"
#include "input/StrokeVideoOutput.h"

namespace quillora {

enum class TStrokeRecorderState { srNotLoaded, srRecording, srPlaying, srPaused, srLoadedIdle };
enum class TOutputTarget { otNone, otAVIFile, otBMPFile };

class TStrokeRecorder {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    // In stepping mode a played frame is followed by this pause before the next one.
    static constexpr std::chrono::milliseconds SteppingInterval{750};

    TStrokeRecorder();
    explicit TStrokeRecorder(IStrokeVideoOutput* aviRecorder);
    TStrokeRecorder(const TStrokeRecorder&) = delete;
    TStrokeRecorder& operator=(const TStrokeRecorder&) = delete;

    // ---- recording
    // Empties the list and starts recording; does nothing while already recording.
    void StartRecording();
    // Ends recording (state srNotLoaded); does nothing in other states.
    void StopRecording();
    // Appends a command frame while recording (at most nine parameters); never throws: a failed
    // append fires DoOnWriteException.
    void RecordCommand(char command, std::span<const float> params);
    void RecordCommand(char command, std::initializer_list<float> params) { RecordCommand(command, std::span<const float>(params.begin(), params.size())); }
    // Appends a pose frame while recording. With SkipHoverFrames, of each run of in-air poses
    // only the first (after the lift) and the last (before the next touch) are kept.
    void RecordPost(const TStrokeFrame& strokeFrame);
    void RecordPost(const TBrushPost& post) { RecordPost(TStrokeFrame::Pose(post)); }
    // Appends the brush's spine configuration at a stroke start while recording.
    void RecordSkeleton(const TSpineConfig& config);

    // ---- playback
    // Starts playing the selection (the whole list without one); a finished selection is
    // rewound first. False, and nothing changes, for an empty list.
    bool PlayLoadedStrokes();
    // Sets the selection to startIndex..EndIndex, then as above.
    bool PlayLoadedStrokes(int startIndex, int endIndex);
    // One frame of playback: plays the current frame and advances. In stepping mode it plays
    // only when the previous step is SteppingInterval old and otherwise returns at once. An
    // error raised by a handler stops playback (PlaybackError tells why) and is not passed on.
    void ProgressPlaying();
    // Plays the current frame without advancing; stops playback at the end of the selection.
    void PlayOneStep();
    // Ends playback: state srLoadedIdle; a captured playback's video file is closed and kept
    // (OnCloseAVIFile); output target otNone; OnPlaybackEnd.
    void StopPlaying(bool userPressedStop);
    // The recorder window's pause: srPlaying becomes srPaused.
    void PausePlaying();
    // The current frame := the selection's begin; OnRewind.
    void ReWind();
    // Makes frame i current and applies the pose of that frame, or for another kind of frame the
    // nearest pose before it. Indices outside the list are ignored.
    void GotoFrame(int i, bool updatePhysics);

    bool IsRecording() const { return State == TStrokeRecorderState::srRecording; }
    bool IsPlaying() const { return State == TStrokeRecorderState::srPlaying; }
    bool IsInControl() const { return IsPlaying() || State == TStrokeRecorderState::srPaused; }
    bool NeedProgress() const { return IsRecording() || IsPlaying(); }
    bool IsEndOfSelection() const;
    bool GotSelection() const { return FSelectBeginIndex >= 0 && FSelectEndIndex >= 0; }
    int GetFrameCount() const { return FStrokeFrameList.Count(); }
    // The last frame playback plays: the selection's end, bounded to the list.
    int SelectionLastFrame() const;
    // Why the last playback stopped early; empty when it ran to its end or was stopped.
    const std::string& PlaybackError() const { return FPlaybackError; }

    // ---- video capture
    // The video writer for otAVIFile output; not owned, may be null.
    IStrokeVideoOutput* AVIRecorder() const { return FAVIRecorder; }
    void SetAVIRecorder(IStrokeVideoOutput* writer) { FAVIRecorder = writer; }
    // Opens the video output at width x height, asking for the file from lastOutputPath.
    // False when there is no writer, the user cancelled, or creation failed (reported in an
    // error dialog); OutputTarget is then otNone.
    bool CreateAVI(int width, int height, const std::string& lastOutputPath);
    // Time since the video capture started.
    std::chrono::steady_clock::duration ElapsedTime() const { return Clock() - FTimeStart; }

    // ---- selection and navigation
    void SelectAll();
    int SelectBeginIndex() const { return FSelectBeginIndex; }
    int SelectEndIndex() const { return FSelectEndIndex; }
    // Both are bounded to -1..frame count - 1.
    void SetSelectBeginIndex(int i);
    void SetSelectEndIndex(int i);
    int StrokeFrameIndex() const { return FStrokeFrameIndex; }
    const TStrokeFrameList& StrokeFrameList() const { return FStrokeFrameList; }

    // The next or previous frame where a stroke starts or ends; the search stops at the last
    // frame and at frame 0, so the result is always a frame index (0 for an empty list).
    int FindPrevStrokeStart(int i) const;
    int FindNextStrokeStart(int i) const;
    int FindPrevStrokeEnd(int i) const;
    int FindNextStrokeEnd(int i) const;
    // A stroke starts at a pressing pose whose previous pose was in the air (or that has no
    // previous pose); it ends at an in-air pose whose previous pose pressed. Commands between
    // the two poses do not hide the boundary.
    bool IsStrokeStart(int i) const;
    bool IsStrokeEnd(int i) const;

    // ---- cutting (indices are bounded to the list; an empty range cuts nothing)
    void TrimFrontAt(int frameIndex);   // deletes frames 0..frameIndex-1
    void TrimEndAt(int frameIndex);     // deletes frames frameIndex..last
    void TrimRange(int frontIndex, int endIndex);

    // ---- files
    // Loads a stroke file (.qst) or painting recording (.qpt), chosen by extension (any case).
    // A missing file throws EStrokeFileError "Sorry, file not found: <name>" whatever its
    // extension; an existing file of another extension loads nothing and gives false. A bad
    // file throws EStrokeFileError and leaves the frames, state and file name as they were. A
    // recording's settings are handed to OnLoadConfigFromFolder; its false result fails the
    // load likewise. A load that succeeds becomes the last-used stroke file (LastUsed()).
    bool LoadRecordingFromFile(const std::string& fileName);
    // Saves frames startFrame..EndFrame (one earlier when startFrame > 1) as a painting recording
    // when the name ends in ".QPT" (any case), else as a stroke file (the extension becomes
    // ".QST" unless it is that in another case). Returns the name written. Saving the whole list
    // (not savingSelection) clears NeedPromptSave; a stroke file's frames are taken back as
    // written (five decimals), a painting recording's stay as they are. Throws EStrokeFileError on failure, changing nothing, NeedPromptSave included.
    std::string SaveStrokeRecordToFile(const std::string& fileName, int startFrame, int endFrame, bool savingSelection);
    std::string SaveStrokeRecordToFile(const std::string& fileName);
    // The stroke-file lines of the selection, for the clipboard; empty without a selection.
    std::string SelectionAsText() const;
    // "Rec" + "yyyymmdd_hhnnss" + " " + the preset name, with " (n)" added while folder holds a
    // stroke file of that name.
    static std::string DefaultStrokeFileName(const std::string& folder, const std::string& presetName);
    // The folder whose files a painting recording packs; the user's settings folder unless set.
    std::string SettingsFolder() const;
    void SetSettingsFolder(std::string folder) { FSettingsFolder = std::move(folder); }

    // ---- state the recorder window and the frame step read and set
    TStrokeRecorderState State = TStrokeRecorderState::srNotLoaded;
    TOutputTarget OutputTarget = TOutputTarget::otNone;
    bool NeedPromptSave = false;
    bool Stepping = false;
    bool SkipHoverFrames = true;
    std::string StrokeFileName;   // the loaded file's name without its folder
    TClock Clock = [] { return std::chrono::steady_clock::now(); };

    // ---- events
    std::function<void(int strokeFrameIndex)> OnAfterReadStrokeFrame;
    std::function<void(TStrokeRecorder&)> OnBufferChange;
    std::function<void(TStrokeRecorder&)> OnPlaybackEnd;
    std::function<void(TStrokeRecorder&)> OnRewind;
    std::function<void(TStrokeRecorder&)> OnCloseAVIFile;
    std::function<void(const TBrushPost& brushPost, bool updatePhysics)> OnApplyBrushPost;
    std::function<void(TStrokeRecorder&)> DoOnWriteException;
    std::function<void(TStrokeRecorder&)> OnBrushDown;
    std::function<void(TStrokeRecorder&)> OnBrushUp;
    std::function<void(const TSpineConfig& brushConfig)> OnApplyBrushConfig;
    std::function<void(char command, std::span<const float> params)> OnPerformCommand;
    // Applies the settings files of a painting recording from the given folder; false fails
    // the load. Unassigned, the settings are not applied.
    std::function<bool(const std::string& folder)> OnLoadConfigFromFolder;

private:
    bool Append(const TStrokeFrame& frame);
    bool IsLastFrame(int i) const { return i >= GetFrameCount() - 1; }
    int PrevPoseIndex(int i) const;   // the nearest pose frame before i, -1 when none
    void ApplyPose(int i, bool updatePhysics, bool atBoundaries);
    void TakeLoadedFrames(TStrokeFrameList& frames, const std::string& fileName);
    void BoundFrameIndex();

    IStrokeVideoOutput* FAVIRecorder = nullptr;
    bool FUserAbort = false;   // handed to the writer when playback closes the video: the file is kept
    std::chrono::steady_clock::time_point FTimeStart{};
    TStrokeFrameList FStrokeFrameList;
    int FStrokeFrameIndex = 0;
    int FSelectBeginIndex = -1;
    int FSelectEndIndex = -1;
    bool FLastFrameInAir = false;
    TStrokeFrame FSavedFrame;
    bool FStrokeEndUpFrameSaved = false;
    bool FStepPending = false;   // stepping: a frame was played and the next waits for FNextStepTime
    std::chrono::steady_clock::time_point FNextStepTime{};
    std::string FPlaybackError;
    std::string FSettingsFolder;
};

// The recorder of the running program.
TStrokeRecorder& StrokeRecorder();

} // namespace quillora
