#pragma once
// The usage counters of a session: the main window tells them of every stroke start, undo,
// successful save, written snapshot and paper clear the painter makes. The usage log keeps them.

namespace quillora {

class IUsageCounters {
public:
    IUsageCounters() = default;
    IUsageCounters(const IUsageCounters&) = default;
    IUsageCounters& operator=(const IUsageCounters&) = default;
    virtual ~IUsageCounters() = default;
    virtual void LogStrokeCount() = 0;
    virtual void LogUndo() = 0;
    virtual void LogSave() = 0;
    virtual void LogSaveSnap() = 0;
    virtual void LogClear() = 0;
};

} // namespace quillora
