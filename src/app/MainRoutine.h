#pragma once
// The program's main routine: the application, the single-instance guard, the program's start-up
// through its assembly (TAssembly), the message loop.

namespace quillora {

// Returns the process's exit status.
int RunMainRoutine(int argc, char** argv);

} // namespace quillora
