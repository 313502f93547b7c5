#pragma once
// The usage and system report the system information dialog shows: the console's lines and
// its status line, and the short extract a user sees.

#include <string>
#include <vector>

namespace quillora {

class TConsole;

// Every line of the console's log, then its status line.
std::vector<std::string> BuildSystemReport(TConsole& console);
// The first 15 lines that do not begin with "@"; fewer when the report has fewer.
std::vector<std::string> ReportUserView(const std::vector<std::string>& report);

} // namespace quillora
