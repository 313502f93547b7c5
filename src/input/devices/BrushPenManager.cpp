/*
 * Turns the contact frames of a brush sensor library into pen strokes, multi-touch events and
 * mouse input for the colour panel. LoadLib has to come first: Init registers Post only with a
 * bound library, and SetEnabled refuses without one. Post runs on the library's thread and shares
 * just the locked FQueue with the GUI thread; DeliverPending takes frames out there and passes
 * them to OnMessage, which keeps the current and previous sets and the stroke state. ProcessInput
 * is the drawing step on top: it delivers, counts silent steps, ends a stroke after too many of
 * them, and places the ellipse. The rest holds calibration that outlives the library, and the
 * geometry of the painted ellipse.
 */
#include "input/devices/BrushPenManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <stdexcept>

namespace quillora {

namespace {

// More contacts than any sensor reports: such a frame is refused whole.
constexpr std::uint32_t MaxContactsPerFrame = 1024;
// Frames kept while the GUI thread is busy; beyond, the oldest plain moves go first.
constexpr std::size_t MaxQueuedFrames = 4096;

// An empty frame counts as plain here, so a full queue may give it up before a frame that starts
// or ends something.
bool HasDownOrUp(const TContacts& contacts)
{
    return std::any_of(contacts.begin(), contacts.end(),
                       [](const TContactData& c) { return c.Status == csDown || c.Status == csUp; });
}

// The pointer leads into the given set and holds only until that set is moved or refilled.
const TContactData* FindContact(const TContacts& contacts, std::int32_t id)
{
    for (const TContactData& c : contacts)
        if (c.id == id) return &c;
    return nullptr;
}

float SmoothStepF(float e0, float e1, float x)
{
    // Clamping first makes inputs outside e0..e1 give exactly 0 or 1. The edges must differ, since
    // their distance is the divisor.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace

// Halves round away from zero: axes of 30 and 12.5 pixels give 13.
int TContactData::GetBrushSize() const { return int(std::lround(std::min(axis_l, axis_s))); }

TBrushPenManager::~TBrushPenManager()
{
    if (FDLLStarted && FStop) FStop();
    UnloadLib();
}

void TBrushPenManager::Log(const std::string& line, bool force)
{
    // force passes over LoggingEnabled, so load failures, starts and stops are reported with
    // logging off; without OnLog nothing is written.
    if ((LoggingEnabled || force) && OnLog) OnLog(line);
}

std::string TBrushPenManager::ObjectTypeToString(int type)
{
    // Indexed by the ot... values, so the order must follow that enumeration; a number outside it
    // gives an empty string.
    static const char* const names[] = {"Unknown", "Brush BIG", "Finger IDX", "Brush L", "PALM", "PEN", "Brush S"};
    return type >= 0 && type <= 6 ? names[type] : "";
}

std::string TBrushPenManager::StatusToString(int status)
{
    static const char* const names[] = {"UNUSED", "DOWN", "MOVED", "UP"};
    return status >= 0 && status <= 3 ? names[status] : "";
}

bool TBrushPenManager::LoadLib(const std::string& folder)
{
    // A second call keeps the library already loaded, even when another folder is given.
    if (FHandle) return true;
    const std::filesystem::path file = std::filesystem::path(folder) / LibraryName;
    std::error_code ec;
    // The error_code overload reports a bad path as "not there" instead of throwing. The flag
    // records only that the file exists and stays true if loading fails afterwards.
    BrushPenDLLPresent = std::filesystem::is_regular_file(file, ec);
    if (!BrushPenDLLPresent) {
        Log(std::string("DLL not found: ") + LibraryName, true);
        return false;
    }
    try {
        // Stored in the member before binding starts, so that UnloadLib in the handler below can
        // release it when an entry is missing.
        FHandle = LoadLibraryWithMessage(file.string());
        if (!FHandle) throw std::runtime_error("cannot load " + file.string());
        DLLVersionString.clear();
        Log("DLL " + file.filename().string() + " (ver. " + DLLVersionString + ") loaded ");
        // Looks an entry up by name and casts it to the pointer type of the member it fills. The
        // cast is unchecked, so the signatures in the header must match the library's. The first
        // missing name throws and ends the whole load.
        auto bind = [this](auto& entry, const char* name) {
            void* p = ::dlsym(FHandle, name);
            if (!p) throw std::runtime_error(std::string("Procedure ") + name + " failed to load properly.");
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(p);
        };
        bind(FSet, "WBP_SetAppWindow");
        bind(FStart, "WBP_Start");
        bind(FStop, "WBP_Stop");
        bind(FGetSensorSize, "WBP_GetSensorSize");
        bind(FGetContactArray, "WBP_GetContactArray");
        bind(FGetByteSize, "WBP_GetContactDataBytesize");
        bind(FSetSkipFrameNumber, "WBP_SetSkipFrameNumber");
        bind(FSetStabilizationScale, "WBP_SetStabilizationScale");
        bind(FSetMinAgeToSend, "WBP_SetMinAgeToSend");
        bind(FGetMinAgeToSend, "WBP_GetMinAgeToSend");
        bind(FSetThresBin, "WBP_SetBinarizationThreshold");
        bind(FGetThresBin, "WBP_GetBinarizationThreshold");
        bind(FSetMappingMatrix, "WBP_SetMappingMatrix");
        bind(FGetMappingMatrix, "WBP_GetMappingMatrix");
        bind(FSetRecogRange, "WBP_SetObjectRecognitionInputRange");
        bind(FGetRecogRange, "WBP_GetObjectRecognitionInputRange");
        // Only now are the setters bound, so calibration given before the load reaches the library
        // here.
        SendSensorSettings();
    } catch (const std::exception& e) {
        Log(std::string("Error loading brush pen DLL: ") + e.what(), true);
        // A library without all its entries is not used at all.
        UnloadLib();
        return false;
    }
    return true;
}

void TBrushPenManager::UnloadLib()
{
    if (!FHandle) return;
    if (FDLLStarted && FStop) FStop();  // its thread ends before its code goes
    FreeDLL(FHandle);
    FHandle = nullptr;
    FSet = nullptr;
    FStart = FStop = nullptr;
    FGetSensorSize = nullptr;
    FGetContactArray = nullptr;
    FGetByteSize = nullptr;
    FSetSkipFrameNumber = FSetMinAgeToSend = nullptr;
    FSetStabilizationScale = FSetThresBin = nullptr;
    FGetMinAgeToSend = nullptr;
    FGetThresBin = nullptr;
    FSetMappingMatrix = nullptr;
    FGetMappingMatrix = nullptr;
    FSetRecogRange = nullptr;
    FGetRecogRange = nullptr;
    FInitialized = FDLLStarted = false;
    FEnabled = false;
    std::lock_guard lock(FQueueLock);
    // Frames still waiting belong to the library that has gone and must not be delivered later.
    FQueue.clear();
    Log("Unloaded Lib");
}

// Resets the contact sets even without a library, but registers and marks itself initialised only
// with one. The library receives this object's address as the context that Post casts back, so the
// object must stay where it is while the library runs.
void TBrushPenManager::Init()
{
    IsScalingVirtualBrush = true;
    FCurrent.clear();
    FPrevious.clear();
    FCurrentUsed = true;
    if (!FSet) return;
    FSet(this, &TBrushPenManager::Post);
    Log("BrushPenManager init'ed");
    char text[64];
    // The library writes contacts straight into TContactData, so the logged size helps to spot a
    // layout that differs.
    std::snprintf(text, sizeof text, "sizeof(TCONTACT_DATA) = %d bytes", int(sizeof(TContactData)));
    Log(text);
    FInitialized = true;
}

void TBrushPenManager::Start()
{
    if (FStart && !FDLLStarted) {
        FStart();
        Log("BrushPenManager Started", true);
    }
    FDLLStarted = true;
}

void TBrushPenManager::Stop()
{
    if (FStop && FDLLStarted) {
        FStop();
        Log("BrushPenManager Stopped", true);
    }
    FDLLStarted = false;
    // A stroke under way ends with the sensor: nothing stays on the paper.
    if (FIsStroking) EndStroke(FStrokeLast, 0);
}

void TBrushPenManager::SetEnabled(bool value)
{
    // Switching off does not stop the library: its frames still reach the queue, and
    // DeliverPending throws them away while FEnabled is false.
    FEnabled = value && Libloaded();
    if (!FEnabled && FIsStroking) EndStroke(FStrokeLast, 0);
}

void TBrushPenManager::SetAllowIdleState(bool value)
{
    FAllowIdleState = value;
    if (!value && Enabled() && !FDLLStarted) Start();
}

void TBrushPenManager::OnIdle()
{
    if (FAllowIdleState && Enabled() && DLLStarted()) Stop();
}

void TBrushPenManager::OnResetIdle()
{
    if (FAllowIdleState && Enabled() && !DLLStarted()) Start();
}

int TBrushPenManager::MainMeshFrameCount(int wetnessLevel, int tickCount)
{
    // Smooth step over wetness 4 to 6. Level 5 with 30 ticks gives t = 0.5, then 29 * 0.25 * 2 + 1
    // = 15.5, which nearbyint takes to 16 in the default rounding mode (halves to even).
    const float t = std::clamp((float(wetnessLevel) - 4.0f) / 2.0f, 0.0f, 1.0f);
    return int(std::nearbyint(float(tickCount - 1) * t * t * (3 - 2 * t) + 1));
}

// Runs on the library's thread, so it must not touch stroke state or raise pen events; it only
// fetches, queues and wakes. A count of 0 is queued as an empty frame, because that is how
// OnMessage learns that the stroke's contact has left. A frame whose fetch returns a negative
// value is not queued.
void TBrushPenManager::Post(void* context, std::uint32_t count, void* handle)
{
    auto* self = static_cast<TBrushPenManager*>(context);
    if (!self || count > MaxContactsPerFrame) return;
    TContacts contacts(count);
    // The handle is valid only during this call: the contacts are fetched now.
    if (count > 0 && (!self->FGetContactArray || self->FGetContactArray(handle, contacts.data(), count) < 0)) return;
    {
        std::lock_guard lock(self->FQueueLock);
        // When full, the oldest frame without a down or an up makes room, which costs a stroke
        // some points but not its start or end. Only if no such frame is queued does the oldest
        // one go.
        if (self->FQueue.size() >= MaxQueuedFrames) {
            auto plain = std::find_if(self->FQueue.begin(), self->FQueue.end(),
                                      [](const TContacts& c) { return !HasDownOrUp(c); });
            if (plain != self->FQueue.end()) self->FQueue.erase(plain);
            else self->FQueue.pop_front();
        }
        self->FQueue.push_back(std::move(contacts));
    }
    // Called after the lock is released, so a handler that reads the queue at once does not block
    // on FQueueLock.
    if (self->Wake) self->Wake();
}

std::size_t TBrushPenManager::QueuedFrames() const
{
    std::lock_guard lock(FQueueLock);
    return FQueue.size();
}

bool TBrushPenManager::ChangesStroke(const TContacts& contacts) const
{
    // The answer depends on the stroke state at this moment, so a queued frame can be judged only
    // after the frames before it have been handled. The second test covers strokes that end
    // without an up: three or more contacts, or the stroke's id missing.
    if (HasDownOrUp(contacts)) return true;
    return FIsStroking && (contacts.size() >= 3 || !FindContact(contacts, FStrokeId));
}

void TBrushPenManager::DeliverPending()
{
    // Not from inside the frame step's own work, nor twice at once (a handler that pumps events).
    if (FIsProcessing || FDelivering) return;
    FDelivering = true;
    // A down or an up is a frame's last word: the frame sees the brush come down, move and lift
    // in turn, however fast the sensor's frames arrived.
    bool handled = false;
    // Plain frames are handled in a run; a frame that changes the stroke gets a call to itself.
    // With no stroke under way and move, move, down, move, up queued, the first call handles both
    // moves, the second the down, the third the move and the fourth the up.
    for (;;) {
        TContacts contacts;
        bool change = false;
        {
            std::lock_guard lock(FQueueLock);
            if (FQueue.empty()) break;
            // While disabled no frame counts as a change, so one call empties the queue and the
            // frames are discarded.
            change = FEnabled && ChangesStroke(FQueue.front());
            if (handled && change) break;
            contacts = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // The lock is already released here: handlers may take long, and the library's thread must
        // be able to go on queuing.
        if (FEnabled) OnMessage(std::move(contacts));
        handled = true;
        if (change) break;
    }
    FDelivering = false;
}

void TBrushPenManager::UpdateSensorDimensions()
{
    // A size once known is kept. OnMessage asks at the first message only, when the sensor is
    // surely delivering.
    if (FSensorW != 0 && FSensorH != 0) return;
    if (FGetSensorSize) FGetSensorSize(&FSensorW, &FSensorH);
    if (FSensorH != 0) FAspectRatio = float(FSensorW) / float(FSensorH);
    char text[96];
    std::snprintf(text, sizeof text, "Sensor size (%llu, %llu) Ratio %.2f", (unsigned long long)FSensorW,
                  (unsigned long long)FSensorH, double(FAspectRatio));
    Log(text);
    // Zero scales mean "no new scale": the stored mapping is simply sent again.
    UpdateMappingScale(0, 0);
}

void TBrushPenManager::UpdateMappingScale(float scaleX, float scaleY)
{
    // Only scaleX decides: at zero or below, both stored scales stay; otherwise scaleY is taken as
    // given.
    if (scaleX > 0) {
        FScaleX = scaleX;
        FScaleY = scaleY;
    }
    SendMapping();
}

void TBrushPenManager::SendMapping()
{
    // The entry takes the whole matrix, so a change of scale or shift alone still sends the other
    // stored values with it.
    if (FSetMappingMatrix) FSetMappingMatrix(FScaleX, 0, FShiftX, 0, FScaleY, FShiftY);
}

void TBrushPenManager::SetThresholdBin(double value)
{
    // Stored even when the library is loaded: UnloadLib does not clear it, so the next load sends
    // it again.
    FThresholdBin = value;
    if (FSetThresBin) FSetThresBin(value);
}

double TBrushPenManager::GetThresholdBin() const { return FGetThresBin ? FGetThresBin() : 0.0; }

void TBrushPenManager::SetShift(float shiftX, float shiftY)
{
    FShiftX = shiftX;
    FShiftY = shiftY;
    SendMapping();
}

void TBrushPenManager::SetRecogRange(double min, double max)
{
    FRecogMin = min;
    FRecogMax = max;
    if (FSetRecogRange) FSetRecogRange(min, max);
}

void TBrushPenManager::SetMinAgeToSend(std::uint64_t frames)
{
    FMinAgeToSend = frames;
    if (FSetMinAgeToSend) FSetMinAgeToSend(frames);
}

void TBrushPenManager::SendSensorSettings()
{
    // Optional settings that were never given are left out, so the library keeps its own. The
    // mapping has no such state and is always sent, as scale 1 and shift 0 if nothing was set.
    if (FThresholdBin && FSetThresBin) FSetThresBin(*FThresholdBin);
    SendMapping();
    if (FRecogMin && FRecogMax && FSetRecogRange) FSetRecogRange(*FRecogMin, *FRecogMax);
    if (FMinAgeToSend && FSetMinAgeToSend) FSetMinAgeToSend(*FMinAgeToSend);
}

std::array<double, 6> TBrushPenManager::GetMappingMatrix() const
{
    std::array<double, 6> m{};
    if (FGetMappingMatrix) FGetMappingMatrix(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
    return m;
}

std::pair<double, double> TBrushPenManager::GetObjectRecognitionInputRange() const
{
    std::pair<double, double> r{0.0, 0.0};
    if (FGetRecogRange) FGetRecogRange(&r.first, &r.second);
    return r;
}

std::uint64_t TBrushPenManager::GetMinAgeToSend() const { return FGetMinAgeToSend ? FGetMinAgeToSend() : 0; }

std::string TBrushPenManager::MappingMatrixAsString() const
{
    const std::array<double, 6> m = GetMappingMatrix();
    char text[256];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f, %.2f, %.2f, %.2f", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

std::string TBrushPenManager::ObjectRecognitionInputRangeAsString() const
{
    const auto [min, max] = GetObjectRecognitionInputRange();
    char text[96];
    std::snprintf(text, sizeof text, "%.0f, %.0f", min, max);
    return text;
}

void TBrushPenManager::OnMessage(TContacts contacts)
{
    ++FMessageCount;
    FInputPending = true;
    FManipulationReset = false;
    FNoInputPendingFrameCount = 0;
    if (FMessageCount < 2) UpdateSensorDimensions();
    const int n = int(contacts.size());
    FContactCount = unsigned(n);
    // The old set moves to FPrevious before the new one takes its place; DispatchMultiTouchEvents
    // compares the two to tell new contacts from known ones.
    FPrevious = std::move(FCurrent);
    FCurrent = std::move(contacts);
    // Tells ProcessInput that this set is news. If several messages arrive before its next step,
    // only the newest set is left for the ellipse, though all of them raised their events here.
    FCurrentUsed = false;

    // A stroke ends when its contact is gone, or when the frame holds three or more contacts
    // (no pen events then): its up is never lost.
    if (FIsStroking) {
        // This block ends the strokes that DispatchPenEvents will not see, as that runs only
        // unpaused and with fewer than two contacts. A lone up while unpaused is left to it, so
        // its last position still goes out as a move before the up. With two contacts, or paused,
        // just the last position is kept for a later end.
        const TContactData* own = FindContact(FCurrent, FStrokeId);
        if (!own) EndStroke(FStrokeLast, n);
        else if (n >= 3 || (own->Status == csUp && (n >= 2 || FPaused))) EndStroke(*own, n);
        else if (n >= 2 || FPaused) FStrokeLast = *own;
    }
    // Paused: nothing starts and nothing moves.
    if (FPaused) return;

    FGUIInputPending = false;
    // Asked only outside a stroke, so a stroke that is drawn across the panel remains a stroke.
    if (n > 0 && !FIsStroking && OnCheckOnGUI &&
        OnCheckOnGUI(int(std::lround(FCurrent[0].x)), int(std::lround(FCurrent[0].y)))) {
        FGUIInputPending = true;
        if (OnGUIMove) OnGUIMove(int(std::lround(FCurrent[0].x)), int(std::lround(FCurrent[0].y)));
    }
    if (OnGetInputData) OnGetInputData(FCurrent, n);
    // Once the button is down, frames keep coming here until the release, even if the contact
    // slides off the panel. The return below also keeps the releasing frame from raising pen or
    // touch events.
    if (FGUIInputPending || FGUICursorDown) {
        // Over the colour panel: a press and a release of the left button there.
        if (n > 0 && FCurrent[0].Status == csDown && !FGUICursorDown) {
            FGUICursorDown = true;
            Log("BrushPen Down ToGUI");
            if (OnGUIButton) OnGUIButton(true);
        } else if (FGUICursorDown && (n == 0 || n >= 3 || FCurrent[0].Status == csUp)) {
            FGUICursorDown = false;
            Log("BrushPen Up ToGUI");
            if (OnGUIButton) OnGUIButton(false);
        } else if (FGUICursorDown && n > 0 && OnGUIMove) {
            OnGUIMove(int(std::lround(FCurrent[0].x)), int(std::lround(FCurrent[0].y)));
        }
        return;
    }
    if (n < 2) {
        // The counters are stepped after the events: a down sets FDownFrameCount to 0 in here, and
        // the same message makes it 1.
        DispatchPenEvents(FCurrent, n);
        // Messages since the last down, and empty ones since the last up.
        if (FDownFrameCount > -1) ++FDownFrameCount;
        if (n == 0 && FUpFrameCount > -1) ++FUpFrameCount;
    }
    if (n <= 2) DispatchMultiTouchEvents(FCurrent, n);
}

void TBrushPenManager::DispatchPenEvents(const TContacts& contacts, int count)
{
    if (contacts.empty()) return;
    const TContactData c = contacts[0];
    // A down raises the down event and then, further on, a move at the same place; an up raises a
    // move and then the up. A contact that is merely moving without a stroke still raises moves,
    // but opens no stroke.
    if (c.Status == csDown && !FIsStroking) {
        Log("BrushPen Down");
        FIsStroking = true;
        FStrokeId = c.id;
        FStrokeLast = c;
        ++FStrokeCount;
        FDownFrameCount = 0;
        FUpFrameCount = -1;
        // Read once at the down, so a change of wetness during the stroke does not alter it.
        // Without a WetnessLevel handler, level 0 gives one frame.
        FShouldRenderMainMesh = MainMeshFrameCount(WetnessLevel ? WetnessLevel() : 0, RenderMainMeshTickCount);
        if (OnPointerDown) OnPointerDown(c, count);
    }
    if (FIsStroking && c.id != FStrokeId) return;  // another contact: not this stroke's
    if (FIsStroking) FStrokeLast = c;
    if (OnPointerMove) OnPointerMove(c, count);
    if (c.Status == csUp && FIsStroking) EndStroke(c, count);
}

// The one way a stroke ends, whatever the cause, so handlers get a single up for a down. The
// callers outside a frame pass the last known contact and a count of 0.
void TBrushPenManager::EndStroke(const TContactData& last, int count)
{
    if (!FIsStroking) return;
    // Cleared before the handler runs: if that handler disables or stops the manager, the nested
    // call returns at the top instead of sending a second up.
    FIsStroking = false;
    FDownFrameCount = -1;
    FUpFrameCount = 0;
    Log("BrushPen Up");
    // The last contact may well have been a move, so a copy is given the up status and the stored
    // record stays as it was.
    TContactData up = last;
    up.Status = csUp;
    if (OnPointerUp) OnPointerUp(up, count);
}

void TBrushPenManager::DispatchMultiTouchEvents(const TContacts& contacts, int count)
{
    for (const TContactData& c : contacts) {
        // A down is reported only for an id absent from the previous set, so a sensor that repeats
        // the down status does not start the same touch twice. The move goes out for each contact
        // in any case, after its down.
        const bool known = FindContact(FPrevious, c.id) != nullptr;
        const int x = int(std::lround(c.x)), y = int(std::lround(c.y));
        const bool finger = c.ObjectType == otFinger;
        if (c.Status == csDown && !known && OnMultiTouchDown) OnMultiTouchDown(x, y, unsigned(c.id), count, finger);
        if (OnMultiTouchMove) OnMultiTouchMove(x, y, unsigned(c.id), count, finger);
        if (c.Status == csUp && !known && OnMultiTouchUp) OnMultiTouchUp(x, y, unsigned(c.id), count, finger);
    }
}

bool TBrushPenManager::ProcessInput()
{
    // Stops a handler called from the ellipse or debug part below from entering the step again.
    if (FIsProcessing) return false;
    // Frames the GUI thread has not yet been woken for act now, in this frame.
    DeliverPending();
    if (!FInputPending) {
        ++FNoInputPendingFrameCount;
        // With the default of 30, the thirtieth step in a row without a message triggers this.
        // FManipulationReset makes it happen once per silence; the next message clears it and the
        // count.
        if (FNoInputPendingFrameCount >= std::max(1, UpStateCountThres) && !FManipulationReset) {
            FManipulationReset = true;
            // The library fell silent: a stroke under way ends (its up was never sent).
            if (FIsStroking) EndStroke(FStrokeLast, 0);
            if (FGUICursorDown) {
                FGUICursorDown = false;
                if (OnGUIButton) OnGUIButton(false);
            }
            if (FlagAutoResetManipluation) {
                if (OnResetManipulation) OnResetManipulation();
                Log("Reset Manipulation");
            }
        }
    }
    // Each set is used once: a flag of its own, whatever the records hold.
    if (FCurrentUsed) {
        FInputPending = false;
        // The ellipse stays where it was placed last: the brush keeps two node sets that take
        // turns, and the older one must not come back in a frame without news.
        if (DirectEllipseMode && FEllipsePlaced && !FGUICursorDown && OnUpdateSceneSpaceEllipse)
            OnUpdateSceneSpaceEllipse(FEllipseContact);
        return false;
    }
    FIsProcessing = true;
    FCurrentUsed = true;
    const bool result = !FCurrent.empty();
    // The ellipse follows the set's first contact (the colour panel's contacts are the mouse's).
    if (result && !FGUIInputPending && !FGUICursorDown && OnUpdateSceneSpaceEllipse) {
        // During a stroke the ellipse stays with the stroke's own contact, even if another one
        // comes first in the set.
        const TContactData* own = FIsStroking ? FindContact(FCurrent, FStrokeId) : nullptr;
        // Kept as a copy, because later messages replace FCurrent while steps without news still
        // place the ellipse from this record.
        FEllipseContact = own ? *own : FCurrent[0];
        FEllipsePlaced = true;
        OnUpdateSceneSpaceEllipse(FEllipseContact);
    }
    if (DebugTouchDown && OnDebugLine) {
        char text[160];
        // The returned length is where the second part is appended; two integers and the fixed
        // words stay well below 160 characters.
        int at = std::snprintf(text, sizeof text, "FUpFrameCount %d  FDownFrameCount %d ", FUpFrameCount, FDownFrameCount);
        if (!FCurrent.empty() || !FPrevious.empty())
            std::snprintf(text + at, sizeof text - std::size_t(at), "ProcessInput CurCount %d LastBufCount %d",
                          int(FCurrent.size()), int(FPrevious.size()));
        OnDebugLine(text);
    }
    ++FProcessedFrameCount;
    FInputPending = false;
    FIsProcessing = false;
    return result;
}

float TBrushPenManager::PreferredOrientationInit(float a)
{
    // The offset is kept for PreferredOrientationSubsequence, so a stroke does not flip midway
    // when its angle crosses a limit. At the down, 90 becomes -90 and 330 becomes 150, while 200
    // stays. Angles are expected in 0..360: -10 is not flipped, although 350 is.
    FTurnAngleDelta = (a >= 0 && a <= 135) || (a >= 315 && a <= 360) ? -180.0f : 0.0f;
    return a + FTurnAngleDelta;
}

void TBrushPenManager::SwitchToBrushBig()
{
    // Set before the event, so the handler already reads the new mode. The event is raised even if
    // the mode was the same.
    SmallBrushMode = false;
    if (OnSwitchBrushSize) OnSwitchBrushSize(otBrushBig);
}

void TBrushPenManager::SwitchToBrushSmall()
{
    SmallBrushMode = true;
    if (OnSwitchBrushSize) OnSwitchBrushSize(otBrushSmall);
}

float TBrushPenManager::EllipseScaleForSize(float axisL, float axisS) const
{
    // Only the shorter axis counts. Axes of 40 and 22.5 give t = 0.5, so a thin scale of 0.5 and a
    // full scale of 1 yield 0.75.
    const float t = std::clamp((std::min(axisL, axisS) - 15.0f) / 15.0f, 0.0f, 1.0f);
    return DirectEllipseScale_Thin + (DirectEllipseScale - DirectEllipseScale_Thin) * t;
}

void TBrushPenManager::CalculateSceneSpaceEllipsePoints(TEllipseNodes& nodes, TVector2f srcScreenPos, TVector3f scenePos,
                                                        float axisL, float axisS, float radian, float scale,
                                                        TVector4f colour) const
{
    const int divisions = std::max(3, EllipseNodeCount);
    // Starts the bounds afresh; the rim points below extend them. The member is mutable, so this
    // const method still changes what GetFloatBoundingRect returns.
    FBoundingRect.PrepareForUpdate();
    const float c = std::cos(radian), s = std::sin(radian);
    const float step = 6.2831853f / float(divisions);
    nodes.Clear();
    nodes.Angle = radian;
    nodes.SrcPos = srcScreenPos;
    // Appends to all four lists together, which keeps their indices in step.
    auto add = [&nodes, &colour](TVector3f p, TVector3f normal, float v) {
        nodes.Positions.push_back(p);
        nodes.Colors.push_back(colour);
        nodes.Normals.push_back(normal);
        nodes.TexCoords.push_back({0.0f, v, 0.0f});
    };
    for (int i = 0; i <= divisions; ++i) {
        // The modulo gives the closing node the angle of the first, so the two coincide exactly
        // and leave no gap from rounding. They are still separate nodes, since v is 0 at the first
        // and TexScale at the last. With 12 divisions that makes 13 rim nodes and the centre, 14
        // in all.
        const float theta = float(i % divisions) * step;
        const float u = axisL * std::cos(theta) * scale, v = axisS * std::sin(theta) * scale;
        // Turns the point by radian in the x-z plane, from x towards z, and then moves it to the
        // centre.
        const float nx = c * u - s * v + scenePos.x, nz = s * u + c * v + scenePos.z;
        TVector3f normal{nx - scenePos.x, 0.0f, nz - scenePos.z};
        const float len = std::sqrt(normal.x * normal.x + normal.z * normal.z);
        // With zero axes or a zero scale the point falls on the centre; the normal then stays zero
        // instead of being divided by zero. Otherwise it points straight from the centre to the
        // rim point.
        if (len > 0) normal /= len;
        add({nx, EllipseHeight, nz}, normal, float(i) / float(divisions) * TexScale);
        FBoundingRect.UpdateBounds(nx, nz);
    }
    add({scenePos.x, EllipseHeight, scenePos.z}, {0.0f, 0.0f, 0.0f}, 0.5f * TexScale);
}

float TBrushPenManager::GetTexScale(float zoom, float minTexScale, float maxTexScale)
{
    // Zoom 0.5 gives maxTexScale, 2 the middle and 3.5 minTexScale; beyond these the line simply
    // goes on.
    return maxTexScale + (minTexScale - maxTexScale) * (zoom - 0.5f) / 3;
}

float DeriveTiltFromAspect(float ratio)
{
    // The factor 1.1 lets a nearly round contact count as upright: from a ratio of about 0.91 on,
    // m is 1 and the result 90. A ratio of 0.5 gives m = 0.55, an angle of about 33.4 degrees and,
    // after the smooth step, about 33.2.
    const float m = std::min(1.1f * ratio, 1.0f);
    const float d = float(std::acos(std::sqrt(std::max(0.0, 1.0 - double(m) * m))) * 180 / std::numbers::pi);
    return SmoothStepF(0, 0.9f, d / 90) * 90;
}

float LerpAngleDeg(float a, float b, float t)
{
    // Blending points instead of numbers takes the short way round: 350 and 10 at 0.5 give 0, not
    // 180. The speed is not even along the arc: 0 to 90 at 0.25 gives about 18.4. The result lies
    // within -180..180, and for opposite angles the middle has no meaningful direction.
    const double ra = std::remainder(double(a) * std::numbers::pi / 180, 2 * std::numbers::pi);
    const double rb = std::remainder(double(b) * std::numbers::pi / 180, 2 * std::numbers::pi);
    const double x = std::cos(ra) + (std::cos(rb) - std::cos(ra)) * t;
    const double y = std::sin(ra) + (std::sin(rb) - std::sin(ra)) * t;
    return float(std::atan2(y, x) * 180 / std::numbers::pi);
}

} // namespace quillora
