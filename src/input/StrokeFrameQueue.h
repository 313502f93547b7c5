#pragma once
// TStrokeFrameQueue: pen packets kept between frames, so that a burst of packets is replayed one
// per frame instead of collapsing into the last one.

#include "input/TabletPacket.h"

#include <deque>
#include <optional>

namespace quillora {

class TStrokeFrameQueue {
public:
    bool Enabled = false;     // the settings' "Stylus packet Queuing"
    float QueueDeltaSqr = 0; // squared tablet distance of two screen pixels

    // Hovering packets (pressure 0 or less) and packets at the newest queued X/Y are skipped.
    void QueueTabletFrame(const TTabletPacket& packet);
    // The oldest packet, or none.
    std::optional<TTabletPacket> Dequeue();
    bool PacketQueued() const { return !FFrames.empty(); }
    std::size_t Count() const { return FFrames.size(); }
    void Clear() { FFrames.clear(); }

private:
    std::deque<TTabletPacket> FFrames;
};

} // namespace quillora
