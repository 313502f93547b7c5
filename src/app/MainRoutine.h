#pragma once
// The program's main routine: guard, folders, pre-run check, language, splash, the modules in
// their fixed order, the message loop.

namespace quillora {

// Returns the process's exit status.
int RunMainRoutine(int argc, char** argv);

} // namespace quillora
