#pragma once
// The full-screen reminder: a borderless notice with rounded corners, "Press ESC or F11 to quit
// fullscreen", shown for three seconds each time the main window enters full screen.

#include <QTimer>
#include <QWidget>

class QLabel;

namespace quillora {

class TFormFullScreenRemind : public QWidget {
public:
    static constexpr int ShowMs = 3000;
    explicit TFormFullScreenRemind(QWidget* parent);
    QLabel* Message() const { return FMessage; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* FMessage;
    QTimer FTimer;
};

// Shows the reminder (made once, on the first entry) whenever window enters full screen, by
// whatever way it does. Owned by window.
QObject* InstallFullScreenRemind(QWidget& window);

} // namespace quillora
