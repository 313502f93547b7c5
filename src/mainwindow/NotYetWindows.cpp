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

TSettingsWindowStub::TSettingsWindowStub(std::function<void(const std::string&)> log)
    : TNotYetWindow("TSettingsWindowStub", "settings window", std::move(log))
{
}
void TSettingsWindowStub::ToggleMenuPage() { NotAvailable("Menu page"); }

TPaperPanelsStub::TPaperPanelsStub(std::function<void(const std::string&)> log)
    : TNotYetWindow("TPaperPanelsStub", "paper panels", std::move(log))
{
}
void TPaperPanelsStub::TogglePaperMaterialPage() { NotAvailable("Paper material page"); }
void TPaperPanelsStub::TogglePaperOperationsPage() { NotAvailable("Paper operations page"); }
void TPaperPanelsStub::ToggleFreezeFlow() { NotAvailable("Hold tilt flow"); }

TPeripheralDevicesStub::TPeripheralDevicesStub(std::function<void(const std::string&)> log)
    : TNotYetWindow("TPeripheralDevicesStub", "peripheral devices", std::move(log))
{
}
void TPeripheralDevicesStub::AppCommand(int command) { NotAvailable("Application command " + std::to_string(command)); }
void TPeripheralDevicesStub::PenTopButton(int button) { NotAvailable("Pen top button " + std::to_string(button)); }

} // namespace quillora
