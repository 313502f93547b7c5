#pragma once
// The one base of every recoverable fault in Quillora, and the cancelled-operation fault.

#include <stdexcept>
#include <string>

namespace quillora {

// A recoverable fault: the message names the thing and the cause.
class EQuilloraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long operation the user cancelled; callers unwind to a known state.
class EUserAbort : public EQuilloraError {
public:
    EUserAbort() : EQuilloraError("User Aborted") {}
    using EQuilloraError::EQuilloraError;
};

} // namespace quillora
