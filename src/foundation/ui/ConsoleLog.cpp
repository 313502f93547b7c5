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

TConsoleLog::TConsoleLog(QWidget* Content, TColorOf ColorOf) : FColorOf(ColorOf)
{
    FMemo = new QPlainTextEdit(Content);
    FMemo->setObjectName("Memo");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = FMemo->font();
    font.setPointSize(8);
    FMemo->setFont(font);
    FStatusBar = new QStatusBar(Content);
    FStatusBar->setObjectName("StatusBar");
    FStatusBar->setSizeGripEnabled(false);
    FStatusPanel = new QLabel(FStatusBar);
    FStatusPanel->setFixedWidth(240);
    FStatusBar->addWidget(FStatusPanel);
    auto* layout = new QVBoxLayout(Content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FMemo);
    layout->addWidget(FStatusBar);
}

void TConsoleLog::SetPopupMenu(QMenu& Menu, std::function<void()> Clear)
{
    FMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(FMemo, &QWidget::customContextMenuRequested, &Menu,
                     [this, menu = &Menu](const QPoint& p) { menu->popup(FMemo->mapToGlobal(p)); });
    QAction* clear = Menu.addAction("Clear", std::move(Clear));
    clear->setObjectName("Clear1");
    clear->setShortcut(QKeySequence(Qt::Key_C));
    QAction* copy = Menu.addAction("Copy", [this] { QApplication::clipboard()->setText(FMemo->textCursor().selectedText()); });
    copy->setObjectName("Copy1");
}

void TConsoleLog::Sync(const TConsole& Console, bool Scroll)
{
    if (Console.Updating()) return;  // EndUpdate marks the log changed again
    const std::uint64_t reset = Console.ResetCount();
    if (reset != FShownReset) {
        FMemo->clear();
        FShownSerial = 0;
        FShownReset = reset;
    }
    const std::vector<TConsoleLine> lines = Console.LinesAfter(FShownSerial);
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
        if (Scroll) FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
    }
    FStatusPanel->setText(QString::fromStdString(Console.SlotText(0)));
}

} // namespace quillora
