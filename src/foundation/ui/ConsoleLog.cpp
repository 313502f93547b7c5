#include "foundation/ui/ConsoleLog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quillora {

TConsoleLog::TConsoleLog(QWidget* content, TColorOf colorOf) : FColorOf(colorOf)
{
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
}

void TConsoleLog::SetPopupMenu(QMenu& menuValue, std::function<void()> clearValue)
{
    FMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(FMemo, &QWidget::customContextMenuRequested, &menuValue,
                     [this, menu = &menuValue](const QPoint& p) { menu->popup(FMemo->mapToGlobal(p)); });
    QAction* clear = menuValue.addAction("Clear", std::move(clearValue));
    clear->setObjectName("Clear1");
    clear->setShortcut(QKeySequence(Qt::Key_C));
    QAction* copy = menuValue.addAction("Copy", [this] { QApplication::clipboard()->setText(FMemo->textCursor().selectedText()); });
    copy->setObjectName("Copy1");
}

void TConsoleLog::Sync(const TConsole& console, bool scroll)
{
    if (console.Updating()) return;  // EndUpdate marks the log changed again
    const std::uint64_t reset = console.ResetCount();
    if (reset != FShownReset) {
        FMemo->clear();
        FShownSerial = 0;
        FShownReset = reset;
    }
    const std::vector<TConsoleLine> lines = console.LinesAfter(FShownSerial);
    if (!lines.empty()) {
        QTextCursor cursor(FMemo->document());
        cursor.beginEditBlock();  // one layout pass for the whole batch
        cursor.movePosition(QTextCursor::End);
        bool first = FMemo->document()->isEmpty();
        for (const TConsoleLine& line : lines) {
            if (!first) cursor.insertBlock();
            first = false;
            const TConsoleRGB rgb = FColorOf(line.ColorCode);
            QTextCharFormat format;
            format.setForeground(QColor(rgb.R, rgb.G, rgb.B));
            cursor.insertText(QString::fromStdString(line.Shown()), format);
        }
        cursor.endEditBlock();
        FShownSerial = lines.back().Serial;
        if (scroll) FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
    }
    FStatusPanel->setText(QString::fromStdString(console.SlotText(0)));
}

} // namespace quillora
