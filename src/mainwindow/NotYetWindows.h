#pragma once
// The stand-ins of the windows still to be built: one class per window, each named in the
// not-yet list (NotYet.txt) with its window. A command that reaches one writes "<command>: not
// available yet" to the console and changes nothing.

#include "mainwindow/CommandContracts.h"

#include <functional>
#include <string>

namespace quillora {

class TActionRegistry;

class TNotYetWindow {
public:
    TNotYetWindow(std::string className, std::string window, std::function<void(const std::string&)> log);
    virtual ~TNotYetWindow() = default;
    const std::string& ClassName() const { return FClassName; }
    const std::string& Window() const { return FWindow; }
    // Lists the stand-in in the registry, so the verifier holds it to the not-yet list.
    void Register(TActionRegistry& registry) const;

protected:
    void NotAvailable(const std::string& command) const;

private:
    std::string FClassName, FWindow;
    std::function<void(const std::string&)> FLog;
};

} // namespace quillora
