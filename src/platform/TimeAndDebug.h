#pragma once
// The program's own time stamp, the time-zone offset, and notes for an attached debugger.

#include <ctime>
#include <string>

namespace quillora {

// The build date as a date-time value: days since 1899-12-30 (day 25569 is 1970-01-01).
double GetLinkTimeStamp();
// Minutes to add to local time to get UTC at the given moment (now by default): -540 in Tokyo,
// 300 in New York in winter and 240 in summer.
int GetTimeZoneBias();
int TimeZoneBiasAt(std::time_t moment);
// dateTime (days, as above) in local time to UTC, with the offset in force now.
double LocalToUTC(double dateTime);
// "[hh:mm:ss]" + msg on stderr when a debugger traces this process; nothing otherwise.
void OutputDebugMsg(const std::string& msg);
bool DebuggerAttached();

} // namespace quillora
