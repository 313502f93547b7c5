#include "foundation/ui/ConsoleWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QCursor>
#include <QVBoxLayout>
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

    FMemo = new QTextEdit(content);
    FMemo->setObjectName("Memo");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QTextEdit::NoWrap);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = FMemo->font();
    font.setPointSize(8);
    FMemo->setFont(font);

    FStatusBar = new QStatusBar(content);
    FStatusBar->setObjectName("StatusBar");
    FStatusBar->setSizeGripEnabled(false);
    FStatusPanel = new QLabel(FStatusBar);
    FStatusPanel->setFixedWidth(240);
    FStatusBar->addWidget(FStatusPanel);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FMemo);
    layout->addWidget(FStatusBar);

    FMenu = new QMenu(this);
    FMenu->setObjectName("PMDebugOption");
    QAction* clear = FMenu->addAction("Clear", [this] { FConsole.Clear(); });
    clear->setObjectName("Clear1");
    clear->setShortcut(QKeySequence(Qt::Key_C));
    QAction* copy = FMenu->addAction("Copy", [this] { QApplication::clipboard()->setText(FMemo->textCursor().selectedText()); });
    copy->setObjectName("Copy1");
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
    FMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { FMenu->popup(FMemo->mapToGlobal(p)); });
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
    if (Storage()) SaveState(*Storage());  // the base saves only its own part
    FLink->Window = nullptr;
    FConsole.SetOnChanged({});
}

void TConsoleWindow::Init(TMemIniFile* aAppStorage)
{
    TFormDockable::Init(aAppStorage);
    FConsole.SetNowQuitting(false);
}

void TConsoleWindow::showEvent(QShowEvent* e)
{
    TFormDockableRollUp::showEvent(e);
    if (isFloating()) KeepFormOnScreen(*this);
    FixUI();
}

void TConsoleWindow::Rebuild()
{
    FMemo->clear();
    FShownSerial = 0;
}

void TConsoleWindow::Refresh()
{
    if (FConsole.Updating()) return;  // EndUpdate refreshes
    const std::uint64_t reset = FConsole.ResetCount();
    if (reset != FShownReset) {
        Rebuild();
        FShownReset = reset;
    }
    const std::vector<TConsoleLine> lines = FConsole.LinesAfter(FShownSerial);
    QTextCursor cursor(FMemo->document());
    for (const TConsoleLine& line : lines) {
        if (line.Serial <= FShownSerial) continue;
        cursor.movePosition(QTextCursor::End);
        if (!FMemo->document()->isEmpty()) cursor.insertBlock();
        const TConsoleRGB rgb = ConsoleColorRGB(line.ColorCode);
        QTextCharFormat format;
        format.setForeground(QColor(rgb.R, rgb.G, rgb.B));
        cursor.insertText(QString::fromStdString(line.Shown()), format);
        FShownSerial = line.Serial;
    }
    if (isVisible()) FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
    SetCaption(QString::fromStdString(FConsole.Caption()));
    FStatusPanel->setText(QString::fromStdString(FConsole.SlotText(0)));
}

bool TConsoleWindow::DebugWMPointerMode() const { return FDebugWMPointer->isChecked(); }
bool TConsoleWindow::DisplayPowerNotifications() const { return FDisplayPowerNotifications->isChecked(); }

void TConsoleWindow::RealignOnScreenChange(const QRect& LastRect, const QRect& newRect)
{
    // QRect's right() and bottom() are the last pixel inside; the edges here are one past it.
    QRect g = geometry();
    if (g.top() == LastRect.top()) g.moveTop(newRect.top());
    else if (g.top() + g.height() == LastRect.top() + LastRect.height()) g.moveTop(newRect.top() + newRect.height() - g.height());
    if (g.left() + g.width() == LastRect.left() + LastRect.width()) g.moveLeft(newRect.left() + newRect.width() - g.width());
    else if (g.left() == LastRect.left()) g.moveLeft(newRect.left());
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
