#pragma once
// One running program per user. The first start takes a lock and listens on a local socket in
// $XDG_RUNTIME_DIR (else the temporary folder), both private to the user; a later start hands
// its documents to it, has it come to the front and ends before showing any window. The marker
// "Multi.ins" in the user folder lets any number run side by side.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillora {

std::string MultipleInstancesMarkerPath();  // GetUserDataFolder() + "Multi.ins"
bool MultipleInstancesAllowed();           // the marker exists
// Creates the empty marker (throws EQuilloraError when it cannot) or deletes it; the next start
// obeys it.
void SetMultipleInstancesAllowed(bool allow);

class TSingleInstanceGuard : public QObject {
public:
    enum class TRole {
        First,     // this process is the one that receives; the guard is listening
        Further,   // several may run (the marker), or no guard could be set up: run without one
        Forwarded  // the documents went to the running program: end now with status 0
    };

    // Decides this process's role from its parameters (1..n). For First, guard receives the
    // listening guard; keep it for the whole run. Needs a QCoreApplication.
    static TRole Start(const std::vector<std::string>& arguments, std::unique_ptr<TSingleInstanceGuard>& guard);

    ~TSingleInstanceGuard() override;

    // The main window's handlers. Until they are set, received documents and activations wait
    // in a queue (start-up is still under way); setting onDocuments hands over what waited.
    void SetReceiver(std::function<void(const QStringList& documents)> onDocuments, std::function<void()> onActivate);
    // Stops listening and gives up the lock, so a process started now becomes the first (a
    // restart of the program).
    void Close();

    static QString SocketPath();
    static QString LockPath();

private:
    TSingleInstanceGuard() = default;
    bool Listen();
    void OnNewConnection();
    void Deliver(const QStringList& documents);

    QLocalServer FServer;
    int FLockFd = -1;
    std::function<void(const QStringList&)> FOnDocuments;
    std::function<void()> FOnActivate;
    std::vector<QStringList> FQueue;
};

} // namespace quillora
