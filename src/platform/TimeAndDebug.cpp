#include "platform/TimeAndDebug.h"

#include "foundation/GlobalPaths.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace quillora {

double GetLinkTimeStamp() { return double(BuildDate().time_since_epoch().count()) + 25569.0; }

int TimeZoneBiasAt(std::time_t moment)
{
    std::tm local{};
    ::localtime_r(&moment, &local);
    return int(-local.tm_gmtoff / 60);
}

int GetTimeZoneBias() { return TimeZoneBiasAt(std::time(nullptr)); }

double LocalToUTC(double dateTime) { return dateTime + GetTimeZoneBias() / 1440.0; }

bool DebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10)) != 0;
    return false;
}

void OutputDebugMsg(const std::string& msg)
{
    if (!DebuggerAttached()) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::cerr << "[" << stamp << "]" << msg << std::endl;
}

} // namespace quillora
