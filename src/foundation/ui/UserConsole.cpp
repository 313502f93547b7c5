#include "foundation/ui/UserConsole.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "foundation/IniFile.h"

namespace quillora {

// Left behind by writers on any thread; the append tick on the GUI thread picks it up.
struct TUserConsole::TLink {
    std::atomic<bool> Dirty{true};
};

namespace {
QPointer<TUserConsole> GUserConsole;
} // namespace

TConsoleRGB UserConsoleColorRGB(std::uint8_t colorCode)
{
    return colorCode <= 7 ? ConsoleColorRGB(colorCode) : TConsoleRGB{0, 0, 0};
}

TUserConsole::TUserConsole(QWidget* parent) : TFormDockableRollUp(parent), FLink(std::make_shared<TLink>())
{
    setObjectName("UserConsole");
    resize(346, 299);
    FCore.Clear();  // no start line here
    FCore.SetCaptionText("User Console");
    SetCaption("User Console");
    // Only the fade choice stays in the caption menu.
    AutoRollup1()->setVisible(false);
    DockasTab1()->setVisible(false);
    RefreshUI1()->setVisible(false);
    for (int degree : {0, 1, 2})
        connect(FadeItem(degree), &QAction::triggered, this, [this] { setWindowOpacity(FadeAlphaValue() / 255.0); });

    auto* content = new QWidget;
    SetContentFrame(content);
    FMemo = new QPlainTextEdit(content);
    FMemo->setObjectName("Memo");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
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

    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName("PopupMenu");
    QAction* clear = FPopupMenu->addAction("Clear", [this] { Clear(); });
    clear->setObjectName("Clear1");
    clear->setShortcut(QKeySequence(Qt::Key_C));
    QAction* copy = FPopupMenu->addAction("Copy", [this] { QApplication::clipboard()->setText(FMemo->textCursor().selectedText()); });
    copy->setObjectName("Copy1");
    FMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { FPopupMenu->popup(FMemo->mapToGlobal(p)); });

    FTimerBuffer = new QTimer(this);
    FTimerBuffer->setObjectName("Timer_Buffer");
    FTimerBuffer->setInterval(1000);
    connect(FTimerBuffer, &QTimer::timeout, this, [this] { FCore.FlushThreadBuffer(); });
    FTimerBuffer->start();
    FTimerAppend = new QTimer(this);
    FTimerAppend->setInterval(AppendTickMs);
    connect(FTimerAppend, &QTimer::timeout, this, [this] {
        if (FLink->Dirty.exchange(false)) Flush();
    });
    FTimerAppend->start();
    Chrome().TranslateTexts();
    FCore.SetOnChanged([link = FLink](TConsole&) { link->Dirty = true; });
    Flush();
}

TUserConsole::~TUserConsole() { FCore.SetOnChanged({}); }

void TUserConsole::Init(TMemIniFile* aAppStorage)
{
    TFormDockable::Init(aAppStorage);
    FCore.SetNowQuitting(false);
}

void TUserConsole::RestoreState(const TMemIniFile& ini)
{
    TFormDockableRollUp::RestoreState(ini);
    SetFadeAlphaDegree(1);
    setWindowOpacity(FadeAlphaValue() / 255.0);
}

void TUserConsole::Display(std::string_view Msg, std::uint8_t colorCode, bool NoDuplicate)
{
    FCore.Display(Msg, colorCode, NoDuplicate);
}

void TUserConsole::Flush()
{
    if (FCore.Updating()) return;  // EndUpdate marks the log changed again
    const std::uint64_t reset = FCore.ResetCount();
    if (reset != FShownReset) {
        FMemo->clear();
        FShownSerial = 0;
        FShownReset = reset;
    }
    const std::vector<TConsoleLine> lines = FCore.LinesAfter(FShownSerial);
    if (!lines.empty()) {
        QTextCursor cursor(FMemo->document());
        cursor.beginEditBlock();  // one layout pass for the whole batch
        cursor.movePosition(QTextCursor::End);
        bool first = FMemo->document()->isEmpty();
        for (const TConsoleLine& line : lines) {
            if (!first) cursor.insertBlock();
            first = false;
            const TConsoleRGB rgb = UserConsoleColorRGB(line.ColorCode);
            QTextCharFormat format;
            format.setForeground(QColor(rgb.R, rgb.G, rgb.B));
            cursor.insertText(QString::fromStdString(line.Text), format);
        }
        cursor.endEditBlock();
        FShownSerial = lines.back().Serial;
        if (isVisible()) FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
    }
    SetCaption(QString::fromStdString(FCore.Caption()));
    FStatusPanel->setText(QString::fromStdString(FCore.SlotText(0)));
}

QString TUserConsole::StatusText() const { return FStatusPanel->text(); }

TUserConsole* OpenStylusDataStream(TMemIniFile* aAppStorage)
{
    if (!GUserConsole) {
        GUserConsole = new TUserConsole;
        GUserConsole->Init(aAppStorage);
    }
    GUserConsole->show();
    GUserConsole->SlotDisplay(0, "Format: Type Pos(x,y) Sub-pixel-Pos(x,y) Pressure Tilt(x,y) Twist");
    GUserConsole->Display("[Move stylus in main window to log stylus data]", 3, false);
    return GUserConsole;
}

TUserConsole* UserConsole() { return GUserConsole; }

} // namespace quillora
