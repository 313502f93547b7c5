#pragma once
// TNotificator: a title and a message for the user without a modal box. Where the session bus
// offers a notification service (org.freedesktop.Notifications) the message goes there as a
// toast of "Quillora" lasting 5 s; otherwise a desktop alert shows: a frameless tool window,
// 120 pixels high, stacked above the alerts still shown, closing itself after 5 s. The choice
// is made anew for each message, so a service that comes or goes is followed.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace quillora {

class TDesktopAlert : public QWidget {
public:
    static constexpr int AlertHeight = 120;
    static constexpr int DisplayMs = 5000;
    TDesktopAlert(const QString& title, const QString& message);
    QString Title() const { return FTitle; }
    QString Message() const { return FMessage; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QString FTitle, FMessage;
};

class TNotificator : public QObject {
public:
    static constexpr int ToastMs = 5000;
    explicit TNotificator(QObject* owner = nullptr);
    ~TNotificator() override;

    // Never blocks on the user; false only when neither way could show it.
    bool ShowNotification(const std::string& title, const std::string& message);
    // The notification service is on the session bus now.
    static bool ToastAvailable();
    // The alerts still shown, lowest first.
    std::vector<TDesktopAlert*> Alerts() const;
    // How the last message went: true a toast, false an alert.
    bool LastWasToast() const { return FLastWasToast; }
    // The window manager draws the corners here.
    void SetWindowCornerPreference(int) {}

private:
    bool SendToast(const QString& title, const QString& message);
    void ShowAlert(const QString& title, const QString& message);
    void Restack();
    std::vector<QPointer<TDesktopAlert>> FAlerts;
    bool FLastWasToast = false;
};

} // namespace quillora
