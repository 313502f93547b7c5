#include "files/ui/DialogSnapshotReady.h"

#include "foundation/Formatting.h"
#include "foundation/ui/ModalAnswerer.h"
#include "platform/ui/Desktop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace quillora {

namespace fs = std::filesystem;

std::string FormatTimeTaken(std::int64_t seconds)
{
    const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char buf[64];
    if (h != 0) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02llds", (long long)h, (long long)m, (long long)s);
    else if (m != 0) std::snprintf(buf, sizeof buf, "%lld:%02llds", (long long)m, (long long)s);
    else std::snprintf(buf, sizeof buf, "%llds", (long long)s);
    return buf;
}

bool TimeTakenBeeps(std::int64_t seconds) { return seconds % 60 > 5 || seconds >= 60; }

std::function<void()>& TDialogSnapshotReady::Beep()
{
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

TDialogSnapshotReady::TDialogSnapshotReady(QWidget* parent) : QDialog(parent)
{
    setObjectName("DialogSnapshotReady");
    auto* layout = new QVBoxLayout(this);
    FLabelMessage = new QLabel(this);
    FLabelMessage->setObjectName("Label_Message");
    FLabelMessage->setWordWrap(true);
    FLabelTimeTaken = new QLabel(this);
    FLabelTimeTaken->setObjectName("Label_TimeTaken");
    FLabelTimeTaken->setToolTip(tr("Elapsed time"));
    FLabelTimeTaken->hide();
    FLabelFileSize = new QLabel(this);
    FLabelFileSize->setObjectName("Label_FileSize");
    FLabelFileSize->hide();
    layout->addWidget(FLabelMessage);
    layout->addWidget(FLabelTimeTaken);
    layout->addWidget(FLabelFileSize);
    auto* buttons = new QHBoxLayout;
    FButtonOpen = new QPushButton(tr("File"), this);
    FButtonOpen->setObjectName("ButtonOpen");
    FButtonOpen->setDefault(true);
    FButtonOpenFolder = new QPushButton(tr("Folder"), this);
    FButtonOpenFolder->setObjectName("ButtonOpenFolder");
    FButtonClose = new QPushButton(tr("Close"), this);
    FButtonClose->setObjectName("ButtonClose");
    buttons->addStretch();
    buttons->addWidget(FButtonOpen);
    buttons->addWidget(FButtonOpenFolder);
    buttons->addWidget(FButtonClose);
    layout->addLayout(buttons);
    connect(FButtonOpen, &QPushButton::clicked, this, [this] {
        OpenFile();
        done(QDialog::Accepted + 100);  // Yes
    });
    connect(FButtonOpenFolder, &QPushButton::clicked, this, [this] {
        OpenContainingFolder();
        accept();
    });
    connect(FButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(tr("Task completed"));
}

void TDialogSnapshotReady::Fill(const std::string& readyObjectName, const std::string& fullPathFilename,
                                bool canOpenImage, const std::string& timeTakenStr)
{
    FullPathFilename = fullPathFilename;
    std::error_code ec;
    UseFolder = fs::is_directory(fullPathFilename, ec);
    Folder = UseFolder ? fullPathFilename : fs::path(fullPathFilename).parent_path().string();
    FButtonOpen->setVisible(canOpenImage);
    FLabelTimeTaken->setVisible(!timeTakenStr.empty());
    FLabelTimeTaken->setText(QString::fromStdString(timeTakenStr));
    const bool isFile = !UseFolder && fs::is_regular_file(fullPathFilename, ec);
    FLabelFileSize->setVisible(isFile);
    if (isFile)
        FLabelFileSize->setText(tr("File size") + ": " + QString::fromStdString(FormatByteSize(std::int64_t(fs::file_size(fullPathFilename, ec)))));
    FLabelMessage->setText(tr("%1 is now ready.").arg(tr(readyObjectName.c_str())) + " " + tr("Would you like to open it?"));
}

int TDialogSnapshotReady::ShowModalWith(const std::string& readyObjectName, const std::string& fullPathFilename,
                                        bool canOpenImage, const std::string& timeTakenStr)
{
    Fill(readyObjectName, fullPathFilename, canOpenImage, timeTakenStr);
    return TModalAnswerer::Exec(*this, FLabelMessage->text());
}

int TDialogSnapshotReady::ShowModalWithTime(const std::string& readyObjectName, const std::string& fullPathFilename,
                                            bool canOpenImage, std::int64_t elapsedSeconds)
{
    if (TimeTakenBeeps(elapsedSeconds) && Beep()) Beep()();
    return ShowModalWith(readyObjectName, fullPathFilename, canOpenImage, FormatTimeTaken(elapsedSeconds));
}

int TDialogSnapshotReady::ShowModalWithSec(const std::string& readyObjectName, const std::string& fullPathFilename,
                                           bool canOpenImage, std::int64_t timeTakenInSec)
{
    if (timeTakenInSec > 5 && Beep()) Beep()();
    return ShowModalWithTime(readyObjectName, fullPathFilename, canOpenImage, timeTakenInSec);
}

void TDialogSnapshotReady::OpenFile() { ShellOpenFile(FullPathFilename); }

void TDialogSnapshotReady::OpenContainingFolder()
{
    if (UseFolder) OpenFolder(FullPathFilename);
    else ShowInExplorer(FullPathFilename, true);
}

} // namespace quillora
