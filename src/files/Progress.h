#pragma once
// The progress of a long file operation as the window shows it: a caption, a message, a detail
// line, a main bar advanced in steps, a secondary bar, and the user's abort. The dialog
// implements it; headless callers pass nothing or a recorder.

#include <string>

namespace quillora {

class IDialogProgress {
public:
    virtual ~IDialogProgress() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetMessage(const std::string& message) = 0;
    virtual void SetDetail(const std::string& detail) = 0;
    virtual void SetStepCount(int steps) = 0;
    virtual void Step() = 0;
    virtual void SetSecondary(double fraction) = 0;  // 0..1
    // True once the user pressed abort; the operation then stops at its next check.
    virtual bool Aborted() const = 0;
};

} // namespace quillora
