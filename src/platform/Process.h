#pragma once
// Starting an outside program and waiting for it while the program stays responsive.

#include <functional>
#include <string>
#include <vector>

namespace quillora {

// Polled every 10 ms while a child runs; true ends the wait early. Unset by default. The image
// converter sets it to its progress dialog's abort flag for the duration of one call.
using TExecuteAbortCheck = std::function<bool()>;
TExecuteAbortCheck& ExecuteAbortCheck();
// Called every 10 ms while a child runs, so the window keeps painting; the window layer points
// it at its event loop. Unset in tests and batch runs.
std::function<void()>& ExecutePumpEvents();

// Runs program (looked up in PATH when it has no slash) with args, each handed over verbatim:
// no shell sees them. Waits for the end, polling ExecuteAbortCheck. Returns true when the child
// ended by itself (whatever its exit status: exitStatus receives it, -1 for a signal), false
// after an abort: the child's process group is sent SIGTERM, after 2 s SIGKILL, and the child is
// reaped before returning. Throws EQuilloraError when the program cannot be started.
bool ExecuteAndWait(const std::string& program, const std::vector<std::string>& args, int* exitStatus = nullptr);

} // namespace quillora
