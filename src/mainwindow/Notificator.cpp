#include "mainwindow/Notificator.h"

#include "foundation/Console.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace quillora {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// ---- the desktop alert

TDesktopAlert::TDesktopAlert(const QString& title, const QString& message) : FTitle(title), FMessage(message)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("DesktopAlert"));
    setToolTip(message);
    setFixedSize(320, AlertHeight);
    QTimer::singleShot(DisplayMs, Qt::PreciseTimer, this, [this] { close(); });
}

void TDesktopAlert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(48, 48, 52));
    p.setPen(QColor(90, 90, 96));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(12, 10, width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter, FTitle);
    p.setFont(font());
    p.setPen(QColor(220, 220, 220));
    p.drawText(QRect(12, 38, width() - 24, height() - 48), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FMessage);
}

void TDesktopAlert::mousePressEvent(QMouseEvent*) { close(); }

// ---- the notificator

TNotificator::TNotificator(QObject* owner) : QObject(owner) {}

TNotificator::~TNotificator()
{
    for (auto& a : FAlerts)
        if (a) a->close();
}

bool TNotificator::ToastAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(Service).value();
}

bool TNotificator::SendToast(const QString& title, const QString& message)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, Service, QStringLiteral("Notify"));
    call << QStringLiteral("Quillora") << uint(0) << QString() << title << message << QStringList() << QVariantMap()
         << int(ToastMs);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (auto* c = Console()) c->Display("Notification service: " + reply.errorMessage().toStdString());
        return false;
    }
    return true;
}

void TNotificator::ShowAlert(const QString& title, const QString& message)
{
    auto* alert = new TDesktopAlert(title, message);
    FAlerts.emplace_back(alert);
    connect(alert, &QObject::destroyed, this, [this] { Restack(); });
    Restack();
    alert->show();
}

void TNotificator::Restack()
{
    // Lowest first at the bottom right of the screen, each later one above it.
    FAlerts.erase(std::remove_if(FAlerts.begin(), FAlerts.end(), [](const QPointer<TDesktopAlert>& a) { return a.isNull(); }),
                  FAlerts.end());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int bottom = area.bottom() - 8;
    for (auto& a : FAlerts) {
        a->move(area.right() - a->width() - 8, bottom - a->height());
        bottom -= a->height() + 6;
    }
}

std::vector<TDesktopAlert*> TNotificator::Alerts() const
{
    std::vector<TDesktopAlert*> out;
    for (const auto& a : FAlerts)
        if (a) out.push_back(a.data());
    return out;
}

bool TNotificator::ShowNotification(const std::string& title, const std::string& message)
{
    const QString t = QString::fromStdString(title), m = QString::fromStdString(message);
    FLastWasToast = ToastAvailable() && SendToast(t, m);
    if (!FLastWasToast) ShowAlert(t, m);
    return true;
}

} // namespace quillora
