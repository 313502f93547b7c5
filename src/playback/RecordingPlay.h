#pragma once
// Playing a recording file to its end through a playback target: the road the headless player,
// the render tool and the window's batch runs share.

#include <functional>
#include <string>

namespace quillora {

class TEnginePlaybackTarget;
class TPaintingSession;

// Loads a stroke file (.qst) or painting recording (.qpt) and plays it to its end through
// target, one simulation step per frame (a blank frame on a quiet painting passes without one).
// A recording's settings (its colour, brush and paper presets) are applied first. A missing or
// bad file throws EStrokeFileError before anything is painted; so do settings that cannot be
// applied. An error while playing throws EQuilloraError naming the frame. onFrame, when given,
// runs after every frame with the frames played and the total; an exception it throws ends the
// play and leaves the function. Returns the frames played. Needs the session's GL context.
int PlayRecordingToEnd(TPaintingSession& session, TEnginePlaybackTarget& target, const std::string& fileName,
                       const std::function<void(int played, int total)>& onFrame = {});

} // namespace quillora
