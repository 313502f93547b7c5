#include "platform/ui/SingleInstance.h"

#include "foundation/GlobalPaths.h"
#include "foundation/QuilloraError.h"
#include "platform/InstanceMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace quillora {

namespace {

constexpr int ConnectTimeoutMs = 500;
// How long a later start waits for the running program to take its documents. That program holds
// the lock, so it is alive, but it answers from its event loop, which a loaded machine or a long
// frame can keep busy for seconds: giving up early would start a second painting beside it.
constexpr int ForwardDeadlineMs = 30000;
constexpr int ReadDeadlineMs = 2000;
constexpr char Ack = 'A';

QString GuardFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) return QString::fromLocal8Bit(runtime);
    return QDir::tempPath();
}

QString GuardName() { return QStringLiteral("quillora-%1").arg(::getuid()); }

// Sends the documents to a running program; true once it confirmed receipt.
bool Forward(const std::string& message, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < deadlineMs) {
        QLocalSocket socket;
        socket.connectToServer(TSingleInstanceGuard::SocketPath());
        if (socket.waitForConnected(ConnectTimeoutMs)) {
            socket.write(message.data(), qint64(message.size()));
            if (!socket.waitForBytesWritten(deadlineMs)) return false;
            while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(deadlineMs)) {
            }
            char answer = 0;
            return socket.read(&answer, 1) == 1 && answer == Ack;
        }
        // The first program holds the lock but may not listen yet.
        QThread::msleep(20);
    }
    return false;
}

} // namespace

std::string MultipleInstancesMarkerPath() { return GetUserDataFolder() + "Multi.ins"; }

bool MultipleInstancesAllowed()
{
    std::error_code ec;
    return std::filesystem::exists(MultipleInstancesMarkerPath(), ec);
}

void SetMultipleInstancesAllowed(bool allow)
{
    const std::string marker = MultipleInstancesMarkerPath();
    std::error_code ec;
    if (allow) {
        if (std::filesystem::exists(marker, ec)) return;
        std::ofstream out(marker, std::ios::binary);
        if (!out) throw EQuilloraError("Cannot create " + marker);
    } else {
        std::filesystem::remove(marker, ec);
        if (ec) throw EQuilloraError("Cannot delete " + marker + ": " + ec.message());
    }
}

QString TSingleInstanceGuard::SocketPath() { return GuardFolder() + "/" + GuardName() + ".socket"; }
QString TSingleInstanceGuard::LockPath() { return GuardFolder() + "/" + GuardName() + ".lock"; }

TSingleInstanceGuard::TRole TSingleInstanceGuard::Start(const std::vector<std::string>& arguments,
                                                        std::unique_ptr<TSingleInstanceGuard>& guardValue)
{
    guardValue.reset();
    if (MultipleInstancesAllowed()) return TRole::Further;

    const QByteArray lockPath = QFile::encodeName(LockPath());
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        std::cerr << "quillora: no single-instance guard (" << lockPath.constData() << " unusable); running alone\n";
        if (fd >= 0) ::close(fd);
        return TRole::Further;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::unique_ptr<TSingleInstanceGuard> guard(new TSingleInstanceGuard);
        guard->FLockFd = fd;
        if (!guard->Listen()) return TRole::Further;
        guardValue = std::move(guard);
        return TRole::First;
    }
    ::close(fd);

    // Another program of ours runs: hand over the documents.
    std::vector<std::string> documents, dropped;
    SplitForwardedArguments(arguments, QDir::currentPath().toStdString(), documents, dropped);
    for (const auto& d : dropped) std::cerr << "quillora: not handed to the running program: " << d << "\n";
    std::string message;
    try {
        message = EncodeInstanceMessage(documents);
    } catch (const EQuilloraError& e) {
        std::cerr << "quillora: " << e.what() << "\n";
        message = EncodeInstanceMessage({});
    }
    if (Forward(message, ForwardDeadlineMs)) return TRole::Forwarded;
    std::cerr << "quillora: the running program does not answer; starting another\n";
    return TRole::Further;
}

bool TSingleInstanceGuard::Listen()
{
    // We hold the lock: a socket file left by a program that was killed is stale.
    QLocalServer::removeServer(SocketPath());
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer.listen(SocketPath())) {
        std::cerr << "quillora: cannot listen on " << SocketPath().toStdString() << ": "
                  << FServer.errorString().toStdString() << "\n";
        return false;
    }
    connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstanceGuard::OnNewConnection);
    return true;
}

TSingleInstanceGuard::~TSingleInstanceGuard() { Close(); }

void TSingleInstanceGuard::Close()
{
    if (FServer.isListening()) FServer.close();
    if (FLockFd >= 0) {
        ::close(FLockFd);  // releases the lock
        FLockFd = -1;
    }
}

void TSingleInstanceGuard::OnNewConnection()
{
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); socket->deleteLater(); });
        deadline->start(ReadDeadlineMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() < qsizetype(InstanceMessageHeaderSize)) return;
            auto length = InstancePayloadLength(std::string_view(buffer->constData(), InstanceMessageHeaderSize));
            if (!length) {
                std::cerr << "quillora: refused a message of another start (not ours or too long)\n";
                socket->abort();
                socket->deleteLater();
                return;
            }
            const qsizetype whole = qsizetype(InstanceMessageHeaderSize + *length);
            if (buffer->size() < whole) return;
            auto documents = DecodeInstancePayload(std::string_view(buffer->constData() + InstanceMessageHeaderSize, *length));
            if (!documents || buffer->size() > whole) {
                std::cerr << "quillora: refused a malformed message of another start\n";
                socket->abort();
                socket->deleteLater();
                return;
            }
            socket->write(&Ack, 1);
            socket->flush();
            socket->disconnectFromServer();
            QStringList list;
            for (const auto& d : *documents) list << QString::fromStdString(d);
            Deliver(list);
        });
    }
}

void TSingleInstanceGuard::Deliver(const QStringList& documents)
{
    if (!FOnDocuments) {
        FQueue.push_back(documents);
        return;
    }
    if (FOnActivate) FOnActivate();
    if (!documents.isEmpty()) FOnDocuments(documents);
}

void TSingleInstanceGuard::SetReceiver(std::function<void(const QStringList&)> onDocuments, std::function<void()> onActivate)
{
    FOnDocuments = std::move(onDocuments);
    FOnActivate = std::move(onActivate);
    auto waiting = std::move(FQueue);
    FQueue.clear();
    for (const auto& docs : waiting) Deliver(docs);
}

} // namespace quillora
