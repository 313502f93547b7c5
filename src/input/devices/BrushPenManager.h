#pragma once
// A brush-shaped pen on a touch sensor, read through the sensor maker's library
// ("wcBrushPenDLL_x64_Release.so" beside the program). After every sensor frame the library calls
// the registered post function on its own thread with the number of contacts and a handle; the
// manager fetches the contacts at once through that handle, queues them and wakes the GUI
// thread, which turns them into pen and multi-touch events. Nothing of a contact frame is ever
// dropped: a stroke ends when its contact leaves, when three or more contacts lie on the sensor,
// or after a number of frames without a word from the library.

#include "brush/BrushGeometry.h"
#include "brush/Footprint.h"
#include "platform/Library.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora {

// One contact as the library fills it: the layout is shared with the library byte for byte.
struct TContactRegion {
    std::int32_t lt_x, lt_y, width, height;
};
struct TContactScore {
    float ary_value[6];  // big brush, finger, large brush, palm, pen, small brush
};
struct TContactData {
    double x, y;             // centre, screen pixels
    double axis_l, axis_s;   // the ellipse's long and short axis, screen pixels
    double radian;           // orientation of the long axis
    TContactRegion rgn;
    std::int32_t id;         // stable while the contact lasts
    std::int32_t padding;
    double velo_x, velo_y;
    std::uint32_t time;
    std::int32_t age;
    std::int32_t ObjectType;
    std::int32_t Status;
    TContactScore Score;

    // The shorter axis in whole pixels.
    int GetBrushSize() const;
};
static_assert(sizeof(TContactData) == 120);
static_assert(offsetof(TContactData, x) == 0 && offsetof(TContactData, y) == 8);
static_assert(offsetof(TContactData, axis_l) == 16 && offsetof(TContactData, axis_s) == 24);
static_assert(offsetof(TContactData, radian) == 32 && offsetof(TContactData, rgn) == 40);
static_assert(offsetof(TContactData, id) == 56 && offsetof(TContactData, velo_x) == 64);
static_assert(offsetof(TContactData, velo_y) == 72 && offsetof(TContactData, time) == 80);
static_assert(offsetof(TContactData, age) == 84 && offsetof(TContactData, ObjectType) == 88);
static_assert(offsetof(TContactData, Status) == 92 && offsetof(TContactData, Score) == 96);

using TContacts = std::vector<TContactData>;

// Contact states and object classes.
enum : std::int32_t { csUnused = 0, csDown = 1, csMoved = 2, csUp = 3 };
enum : std::int32_t { otUnknown = 0, otBrushBig = 1, otFinger = 2, otBrushLarge = 3, otPalm = 4, otPen = 5, otBrushSmall = 6 };

// How finger contacts are treated.
enum class TFingerMode { fmNone, fmPaint, fmErase, fmPanView };

// The library's post function (called on its thread after each sensor frame).
extern "C" {
using TBrushPenPost = void (*)(void* context, std::uint32_t count, void* handle);
}

class TBrushPenManager {
public:
    static constexpr const char* LibraryName = "wcBrushPenDLL_x64_Release.so";

    TBrushPenManager() = default;
    ~TBrushPenManager();
    TBrushPenManager(const TBrushPenManager&) = delete;
    TBrushPenManager& operator=(const TBrushPenManager&) = delete;

    // Loads the library from folder and binds its sixteen entries; false (and a log line) when
    // the file is missing, cannot be loaded or lacks an entry.
    bool LoadLib(const std::string& folder);
    void UnloadLib();
    bool Libloaded() const { return FHandle != nullptr; }
    // Registers the post function with the library.
    void Init();
    void Start();
    void Stop();
    bool DLLStarted() const { return Libloaded() && FDLLStarted; }
    bool Initialized() const { return FInitialized; }

    bool Enabled() const { return FEnabled; }
    // Refused (stays false) while no library is loaded.
    void SetEnabled(bool value);
    // Whether the sensor may stop while the program rests (and start again at the next input).
    // Turned off, a pen that is on but stopped starts again.
    bool AllowIdleState() const { return FAllowIdleState; }
    void SetAllowIdleState(bool value);
    // The program went to rest / input came: the sensor stops / starts again, when allowed.
    void OnIdle();
    void OnResetIdle();
    // While paused, a frame's contacts only end a stroke that is under way; nothing starts.
    void SetPaused(bool value) { FPaused = value; }

    // GUI thread: handles the queued contact frames in order, up to the next down or up.
    void DeliverPending();
    // The frame step (GUI thread): takes what is queued, then marks the newest set as used;
    // true when that set was new and held contacts.
    bool ProcessInput();

    // The sensor's calibration: kept here and sent to the library now when it is loaded, else
    // as soon as it is. The getters read the library's own values (zeros without it).
    void UpdateMappingScale(float scaleX, float scaleY);
    void SetShift(float shiftX, float shiftY);
    void SetThresholdBin(double value);
    double GetThresholdBin() const;
    // The input range of the library's object recognition.
    void SetRecogRange(double min, double max);
    // Contacts younger than this many frames are not reported.
    void SetMinAgeToSend(std::uint64_t frames);
    std::uint64_t GetMinAgeToSend() const;
    // (scale x, 0, shift x, 0, scale y, shift y)
    std::array<double, 6> GetMappingMatrix() const;
    std::pair<double, double> GetObjectRecognitionInputRange() const;
    // "%.2f, ..." of the six values and "%.0f, %.0f" of the range, as the library holds them.
    std::string MappingMatrixAsString() const;
    std::string ObjectRecognitionInputRangeAsString() const;

    // Diagnostics.
    std::uint64_t MessageCount() const { return FMessageCount; }
    unsigned ContactCount() const { return FContactCount; }
    std::uint64_t ProcessedFrameCount() const { return FProcessedFrameCount; }
    int NoInputPendingFrameCount() const { return FNoInputPendingFrameCount; }
    bool IsStroking() const { return FIsStroking; }
    int StrokeCount() const { return FStrokeCount; }
    // After a pen down the brush's whole mesh still shows for a few drawn frames, the more the
    // wetter the brush: 1 frame up to wetness level 4, RenderMainMeshTickCount from level 6.
    static int MainMeshFrameCount(int wetnessLevel, int tickCount);
    bool ShouldRenderMainMesh() const { return FShouldRenderMainMesh > 0; }
    // One frame drawn: one frame of the mesh's showing gone.
    void TickIsStroking()
    {
        if (FShouldRenderMainMesh > 0) --FShouldRenderMainMesh;
    }
    std::uint64_t SensorWidth() const { return FSensorW; }
    std::uint64_t SensorHeight() const { return FSensorH; }
    const TContacts& CurrentContacts() const { return FCurrent; }
    const TContacts& PreviousContacts() const { return FPrevious; }
    std::size_t QueuedFrames() const;

    static std::string ObjectTypeToString(int type);
    static std::string StatusToString(int status);
    // The turn offset chosen at a pen down (flips angles in [0, 135] and [315, 360]), applied
    // to the later samples of the stroke.
    float PreferredOrientationInit(float angleDeg);
    float PreferredOrientationSubsequence(float angleDeg) const { return angleDeg + FTurnAngleDelta; }
    float TurnAngleDelta() const { return FTurnAngleDelta; }
    void SwitchToBrushBig();
    void SwitchToBrushSmall();

    // ---- the 2-D ellipse mode: the contact's ellipse is painted directly
    // The ellipse's scale for a contact of these axes (screen pixels): a shorter axis up to 15
    // pixels takes the thin scale, from 30 pixels the full one, linear between.
    float EllipseScaleForSize(float axisL, float axisS) const;
    // Fills nodes with the ellipse around scenePos (scene x, z) of full axes axisL, axisS (scene
    // units, times scale) turned by radian: EllipseNodeCount + 1 rim nodes (the last on the
    // first), then the centre; all at EllipseHeight, in colour. Keeps the rim's bounds.
    void CalculateSceneSpaceEllipsePoints(TEllipseNodes& nodes, TVector2f srcScreenPos, TVector3f scenePos, float axisL,
                                          float axisS, float radian, float scale, TVector4f colour) const;
    const TSceneSpaceRect& GetFloatBoundingRect() const { return FBoundingRect; }
    // Texture scale of the ellipse for the view's zoom, between min and max (unclamped).
    static float GetTexScale(float zoom, float minTexScale, float maxTexScale);

    // Settings the main window's handlers read.
    bool IsControllingVirtualBrush = true;
    bool IsScalingVirtualBrush = true;
    bool AnglePreference = true;
    bool AutoSwitchSmallBrush = true;
    bool SmallBrushMode = false;
    bool IsPressingIcon = false;
    bool TriggeredEraserByObjType = false;
    bool LoggingEnabled = false;
    bool FlagAutoResetManipluation = true;
    bool DebugMT = false;
    float Smoothing = 0.8f;
    bool DirectEllipseMode = false;
    float DirectEllipseScale = 1.0f, DirectEllipseScale_Thin = 1.0f;
    float TexScale = 1.0f;
    float FixedBrushPressure = 0.3f;  // the brush's pressure in the 2-D ellipse mode
    int EllipseNodeCount = 12;        // rim divisions of the ellipse (at least 3)
    float EllipseHeight = 0;
    // Frames the whole mesh shows after a down with the wettest brush, and the brush's wetness
    // level (an easy level, 0 .. 6) read at the down.
    int RenderMainMeshTickCount = 30;
    std::function<int()> WetnessLevel;
    bool DebugTouchDown = false;      // a console line of the counts every frame
    // The view's zoom limits (pixel scale) while the 2-D ellipse mode restricts zoom.
    float MaxPixelScale = 3.5f, MinPixelScale = 2.0f;
    bool RestrictPixelScale = true;
    TFingerMode FingerMode = TFingerMode::fmPanView;
    // Frames without a message after which a stroke under way ends and the touch manipulation
    // is reset (at least one).
    int UpStateCountThres = 30;
    bool BrushPenDLLPresent = false;
    std::string DLLVersionString;

    // Events (GUI thread). aTouchCount: the contacts of the frame.
    std::function<void(const TContactData& c, int touchCount)> OnPointerDown, OnPointerMove, OnPointerUp;
    std::function<void(int x, int y, unsigned touchID, int touchCount, bool fromFinger)> OnMultiTouchDown,
        OnMultiTouchMove, OnMultiTouchUp;
    std::function<void(const TContacts& contacts, int touchCount)> OnGetInputData;
    std::function<void(int objectType)> OnSwitchBrushSize;
    // Whether a screen point lies on the colour panel; contacts there become mouse input.
    std::function<bool(int x, int y)> OnCheckOnGUI;
    // Mouse input for the colour panel: the cursor moved to (x, y), the left button pressed or
    // released there.
    std::function<void(int x, int y)> OnGUIMove;
    std::function<void(bool down)> OnGUIButton;
    std::function<void()> OnResetManipulation;
    // The frame step places the ellipse from the set's first contact (not over the colour panel).
    std::function<void(const TContactData& c)> OnUpdateSceneSpaceEllipse;
    // Console lines of the debugging switches.
    std::function<void(const std::string& line)> OnDebugLine;
    std::function<void(const std::string& line)> OnLog;
    // Called on the library's thread after a frame was queued: the owner wakes the GUI thread.
    std::function<void()> Wake;

    // The post function the library calls (public for the library's sake).
    static void Post(void* context, std::uint32_t count, void* handle);

private:
    void Log(const std::string& line, bool force = false);
    void OnMessage(TContacts contacts);
    // The frame starts or ends a stroke (a down, an up, the stroke's contact gone).
    bool ChangesStroke(const TContacts& contacts) const;
    void DispatchPenEvents(const TContacts& contacts, int count);
    void DispatchMultiTouchEvents(const TContacts& contacts, int count);
    void EndStroke(const TContactData& last, int count);
    void UpdateSensorDimensions();
    void SendMapping();
    void SendSensorSettings();

    using TSetAppWindow = void (*)(void* context, TBrushPenPost post);
    using TStartStop = void (*)();
    using TGetSensorSize = void (*)(std::uint64_t* w, std::uint64_t* h);
    using TGetContactArray = int (*)(void* handle, void* contactData, std::uint64_t size);
    using TGetByteSize = std::uint32_t (*)();
    using TSetUInt64 = void (*)(std::uint64_t);
    using TGetUInt64 = std::uint64_t (*)();
    using TSetDouble = void (*)(double);
    using TGetDouble = double (*)();
    using TSetMatrix = void (*)(double, double, double, double, double, double);
    using TGetMatrix = void (*)(double*, double*, double*, double*, double*, double*);
    using TSetRange = void (*)(double, double);
    using TGetRange = void (*)(double*, double*);

    TLibraryHandle FHandle = nullptr;
    TSetAppWindow FSet = nullptr;
    TStartStop FStart = nullptr, FStop = nullptr;
    TGetSensorSize FGetSensorSize = nullptr;
    TGetContactArray FGetContactArray = nullptr;
    TGetByteSize FGetByteSize = nullptr;
    TSetUInt64 FSetSkipFrameNumber = nullptr;
    TSetDouble FSetStabilizationScale = nullptr;
    TSetUInt64 FSetMinAgeToSend = nullptr;
    TGetUInt64 FGetMinAgeToSend = nullptr;
    TSetDouble FSetThresBin = nullptr;
    TGetDouble FGetThresBin = nullptr;
    TSetMatrix FSetMappingMatrix = nullptr;
    TGetMatrix FGetMappingMatrix = nullptr;
    TSetRange FSetRecogRange = nullptr;
    TGetRange FGetRecogRange = nullptr;

    // Written by the library's thread, read by the GUI thread.
    mutable std::mutex FQueueLock;
    std::deque<TContacts> FQueue;

    TContacts FCurrent, FPrevious;
    bool FCurrentUsed = true;  // the frame step has handled the current set
    bool FEnabled = false, FPaused = false, FInitialized = false, FDLLStarted = false;
    bool FInputPending = false, FIsProcessing = false, FDelivering = false;
    bool FGUIInputPending = false, FGUICursorDown = false;
    bool FIsStroking = false;
    bool FAllowIdleState = false;
    int FShouldRenderMainMesh = 0;
    std::int32_t FStrokeId = 0;
    TContactData FStrokeLast{};
    int FStrokeCount = 0;
    int FNoInputPendingFrameCount = 0;
    bool FManipulationReset = false;
    std::uint64_t FMessageCount = 0, FProcessedFrameCount = 0;
    unsigned FContactCount = 0;
    std::uint64_t FSensorW = 0, FSensorH = 0;
    float FAspectRatio = 1;
    float FScaleX = 1, FScaleY = 1, FShiftX = 0, FShiftY = 0;
    // Calibration given before the library came (none: the library's own).
    std::optional<double> FThresholdBin, FRecogMin, FRecogMax;
    std::optional<std::uint64_t> FMinAgeToSend;
    float FTurnAngleDelta = 0;
    // Messages since the last down, since the last up (-1: not counting).
    int FDownFrameCount = -1, FUpFrameCount = -1;
    mutable TSceneSpaceRect FBoundingRect;
    // The contact the ellipse was placed from last.
    TContactData FEllipseContact{};
    bool FEllipsePlaced = false;
};

// The brush's lean from the contact's axis ratio (short / long): a round contact stands upright
// (90), a contact half as wide as long leans to about 33 degrees.
float DeriveTiltFromAspect(float ratio);
// The angle between a and b (degrees) at t along the chord of the unit circle.
float LerpAngleDeg(float a, float b, float t);

} // namespace quillora
