#include "foundation/ui/ConsoleWindow.h"

#include "foundation/ui/ConsoleLog.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QCursor>
#include <atomic>

#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/ui/UIHelpers.h"

namespace quillora {

// Shared between the console's change handler (any thread) and the window (GUI thread).
// Window is touched on the GUI thread only; Dirty is what other threads leave behind.
struct TConsoleWindow::TLink {
    std::atomic<bool> Dirty{true};
    TConsoleWindow* Window = nullptr;
    QThread* GuiThread = nullptr;
};

TConsoleWindow::TConsoleWindow(TConsole& console, QWidget* parent)
    : TFormDockableRollUp(parent), FConsole(console), FLink(std::make_shared<TLink>())
{
    setObjectName("Console");
    resize(347, 360);
    auto* content = new QWidget;
    SetContentFrame(content);

    FLog = std::make_unique<TConsoleLog>(content, &ConsoleColorRGB);
    FMemo = FLog->Memo();

    FMenu = new QMenu(this);
    FMenu->setObjectName("PMDebugOption");
    FLog->SetPopupMenu(*FMenu, [this] { FConsole.Clear(); });
    FMenu->addSeparator()->setObjectName("N1");
    FMenuDebugForces = FMenu->addAction("Debug Forces");
    FMenuDebugForces->setObjectName("MenuDebugForces");
    FMenuDebugForces->setCheckable(true);
    FMenuDebugOptData = FMenu->addAction("Debug Opt Data");
    FMenuDebugOptData->setObjectName("MenuDebugOptData");
    FMenuDebugOptData->setCheckable(true);
    FDisplayPowerNotifications = FMenu->addAction("Display Power Notifications");
    FDisplayPowerNotifications->setObjectName("DisplayPowerNotifications1");
    FDisplayPowerNotifications->setCheckable(true);
    FDisplayPowerNotifications->setChecked(true);
    FDebugWMPointer = FMenu->addAction("Display WM_Pointer readings");
    FDebugWMPointer->setObjectName("DebugWMPointer1");
    FDebugWMPointer->setCheckable(true);
    // The caption-bar button that opens the option menu where the pointer is.
    auto* optionButton = new QToolButton;
    optionButton->setObjectName("scGPGlyphButton1");
    optionButton->setAutoRaise(true);
    optionButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    optionButton->setFixedWidth(30);
    Chrome().CaptionBar()->AddButton(optionButton);
    connect(optionButton, &QToolButton::clicked, this, [this] { FMenu->popup(QCursor::pos()); });

    // Moves lines handed over by other threads into the log, once a second.
    FTimerBuffer = new QTimer(this);
    FTimerBuffer->setObjectName("Timer_Buffer");
    FTimerBuffer->setInterval(1000);
    connect(FTimerBuffer, &QTimer::timeout, this, [this] { FConsole.FlushThreadBuffer(); });
    FTimerBuffer->start();
    // Picks up what other threads wrote directly.
    FTimerRefresh = new QTimer(this);
    FTimerRefresh->setInterval(100);
    connect(FTimerRefresh, &QTimer::timeout, this, [this] {
        if (FLink->Dirty.exchange(false)) Refresh();
    });
    FTimerRefresh->start();

    FLink->Window = this;
    FLink->GuiThread = thread();
    Chrome().TranslateTexts();
    FConsole.SetOnChanged([link = FLink](TConsole&) {
        link->Dirty = true;
        if (QThread::currentThread() == link->GuiThread && link->Window) {
            link->Dirty = false;
            link->Window->Refresh();
        }
    });
    Refresh();
}

TConsoleWindow::~TConsoleWindow()
{
    SaveStateQuietly();  // the base's destructor saves only its own part
    FLink->Window = nullptr;
    FConsole.SetOnChanged({});
}

void TConsoleWindow::Init(TMemIniFile* appStorage)
{
    TFormDockable::Init(appStorage);
    FConsole.SetNowQuitting(false);
}

void TConsoleWindow::showEvent(QShowEvent* e)
{
    TFormDockableRollUp::showEvent(e);
    if (isFloating()) KeepFormOnScreen(*this);
    FixUI();
}

void TConsoleWindow::Refresh()
{
    FLog->Sync(FConsole, isVisible());
    SetCaption(QString::fromStdString(FConsole.Caption()));
}

bool TConsoleWindow::DebugWMPointerMode() const { return FDebugWMPointer->isChecked(); }
bool TConsoleWindow::DisplayPowerNotifications() const { return FDisplayPowerNotifications->isChecked(); }

void TConsoleWindow::RealignOnScreenChange(const QRect& lastRect, const QRect& newRect)
{
    // QRect's right() and bottom() are the last pixel inside; the edges here are one past it.
    QRect g = geometry();
    if (g.top() == lastRect.top()) g.moveTop(newRect.top());
    else if (g.top() + g.height() == lastRect.top() + lastRect.height()) g.moveTop(newRect.top() + newRect.height() - g.height());
    if (g.left() + g.width() == lastRect.left() + lastRect.width()) g.moveLeft(newRect.left() + newRect.width() - g.width());
    else if (g.left() == lastRect.left()) g.moveLeft(newRect.left());
    setGeometry(g);
}

void TConsoleWindow::Reveal()
{
    if (x() < 0) move(0, y());
}

void TConsoleWindow::SaveState(TMemIniFile& ini) const
{
    TFormDockableRollUp::SaveState(ini);
    ini.WriteBool("Console", FMenuDebugOptData->objectName().toStdString(), FMenuDebugOptData->isChecked());
    ini.WriteBool("Console", FMenuDebugForces->objectName().toStdString(), FMenuDebugForces->isChecked());
    ini.WriteBool("Console", FDisplayPowerNotifications->objectName().toStdString(), FDisplayPowerNotifications->isChecked());
}

void TConsoleWindow::RestoreState(const TMemIniFile& ini)
{
    TFormDockableRollUp::RestoreState(ini);
    FMenuDebugOptData->setChecked(ini.ReadBool("Console", FMenuDebugOptData->objectName().toStdString(), false));
    FMenuDebugForces->setChecked(ini.ReadBool("Console", FMenuDebugForces->objectName().toStdString(), false));
    FDisplayPowerNotifications->setChecked(ini.ReadBool("Console", FDisplayPowerNotifications->objectName().toStdString(), true));
}

} // namespace quillora
