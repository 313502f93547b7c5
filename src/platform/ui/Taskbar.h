#pragma once
// The progress shown on the program's launcher entry (dock or task bar) through the desktop's
// launcher-entry signal on the session bus. Silent where there is no session bus or nothing
// listens; every call is safe before CreateTaskbar and after FreeTaskbar.

#include <string>

namespace quillora {

enum class TTaskbarProgressState { None = 0, Indeterminate = 1, Normal = 2, Error = 3, Paused = 4 };

// The main window creates the launcher entry when it is made and frees it at its end.
void CreateTaskbar(const std::string& desktopEntry = "quillora.desktop");
void FreeTaskbar();
bool TaskbarExists();
// False without a launcher entry. None and Indeterminate hide the progress (the launcher has no
// indeterminate display); the others show the last value.
bool SetTaskbarProgressState(TTaskbarProgressState state);
// False without a launcher entry; otherwise shows value / max (0 for max <= 0).
bool SetTaskbarProgress(long long value, long long max);

} // namespace quillora
