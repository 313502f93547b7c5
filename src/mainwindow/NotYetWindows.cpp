#include "mainwindow/NotYetWindows.h"

#include "mainwindow/ActionRegistry.h"

namespace quillora {

TNotYetWindow::TNotYetWindow(std::string className, std::string window, std::function<void(const std::string&)> log)
    : FClassName(std::move(className)), FWindow(std::move(window)), FLog(std::move(log))
{
}

void TNotYetWindow::Register(TActionRegistry& registry) const { registry.AddStandIn(FClassName, FWindow); }

void TNotYetWindow::NotAvailable(const std::string& command) const
{
    if (FLog) FLog(command + ": not available yet (the " + FWindow + ")");
}

} // namespace quillora
