#include "services/SystemReport.h"

#include "foundation/Console.h"

namespace quillora {

namespace {

constexpr std::size_t UserViewLines = 15;

} // namespace

std::vector<std::string> BuildSystemReport(TConsole& console)
{
    std::vector<std::string> report;
    for (const auto& line : console.Lines()) report.push_back(line.Text);
    report.push_back(console.GetStatusString());
    return report;
}

std::vector<std::string> ReportUserView(const std::vector<std::string>& report)
{
    std::vector<std::string> view;
    for (const auto& line : report) {
        if (view.size() == UserViewLines) break;
        if (!line.empty() && line.front() == '@') continue;
        view.push_back(line);
    }
    return view;
}

} // namespace quillora
