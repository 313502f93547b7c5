#include "files/ui/FrameNavigator.h"

#include "foundation/ui/MessageForm.h"
#include "platform/ui/Desktop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "foundation/Formatting.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quillora {

namespace fs = std::filesystem;

TFrFrameNavigator::TFrFrameNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrFrameNavigator");
    auto* row = new QHBoxLayout(this);
    FSlider = new QSlider(Qt::Horizontal, this);
    FSlider->setObjectName("FrameSlider");
    FSlider->setToolTip(tr("Not loaded"));
    FLabelMax = new QLabel("/ 0", this);
    FLabelMax->setObjectName("Label_FrameMax");
    FLabelMax->setToolTip(tr("Frame Counter"));
    FOptions = new QToolButton(this);
    FOptions->setObjectName("FrOptionButton");
    FOptions->setToolTip(tr("Options"));
    FOptions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(FOptions);
    FProcess = menu->addAction(tr("Process filenames"));
    FProcess->setToolTip(tr("Format filenames with index prefix so that you can sort the files by names"));
    menu->addSeparator();
    FCopy = menu->addAction(tr("Copy file list"));
    FOptions->setMenu(menu);
    row->addWidget(FSlider, 1);
    row->addWidget(FLabelMax);
    row->addWidget(FOptions);
    connect(FSlider, &QSlider::valueChanged, this, [this](int) { LoadCurrentFrame(); });
    connect(FProcess, &QAction::triggered, this, [this] { ProcessFilenames(); });
    connect(FCopy, &QAction::triggered, this, [this] { CopyFileList(); });
    setEnabled(false);
}

bool TFrFrameNavigator::InRange(int index) const
{
    return FFileList.empty() ? index == 0 : index >= 0 && index < int(FFileList.size());
}

void TFrFrameNavigator::SetFolder(const std::string& folder)
{
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) return;  // a missing folder leaves the list
    FFolder = folder;
    Scan();
}

void TFrFrameNavigator::Scan()
{
    FFileList.clear();
    std::vector<std::string> exts = SrcFileTypeIndex == 0   ? std::vector<std::string>{".qaw"}
                                    : SrcFileTypeIndex == 1 ? std::vector<std::string>{".png", ".bmp"}
                                                            : std::vector<std::string>{".png", ".bmp", ".jpg"};
    std::error_code ec;
    if (!FFolder.empty())
        for (const auto& e : fs::directory_iterator(FFolder, ec))
            if (e.is_regular_file(ec) &&
                std::find(exts.begin(), exts.end(), AsciiLowerCase(e.path().extension().string())) != exts.end())
                FFileList.push_back(e.path().string());
    std::sort(FFileList.begin(), FFileList.end(), [](const std::string& a, const std::string& b) { return AsciiLowerCase(a) < AsciiLowerCase(b); });
    const int n = FrameCount();
    FLabelMax->setText(QString("/ %1").arg(n));
    const QSignalBlocker block(FSlider);
    FSlider->setRange(n == 0 ? 0 : 1, n);
    setEnabled(n > 0);
    FProcess->setEnabled(n > 0);
    FCopy->setEnabled(n > 0);
    FProcess->setText(n > 0 ? tr("Process filenames") + QString(" (%1)").arg(n) : tr("Process filenames"));
    QString hint;
    if (n > 0) {
        hint = QString::fromStdString(FFolder) + "\n" + tr("File list") +
               (n > 30 ? " (" + tr("showing first %1 of %2").arg(30).arg(n) + ")" : QString(" (%1)").arg(n)) + ":";
        for (int i = 0; i < std::min(n, 30); ++i)
            hint += "\n" + QString::fromStdString(fs::path(FFileList[std::size_t(i)]).filename().string());
    }
    setToolTip(hint);
    if (OnFolderChange) OnFolderChange();
    if (!FNotFirstLoadFrame) {
        FNotFirstLoadFrame = true;
        if (OnFirstLoadFrame) OnFirstLoadFrame();
    }
    LoadCurrentFrame();
}

void TFrFrameNavigator::SetUIReady(bool ready)
{
    FUIReady = ready;
    if (ready && FPendingLoadCurrentFrame) {
        FPendingLoadCurrentFrame = false;
        LoadCurrentFrame();
    }
}

void TFrFrameNavigator::LoadCurrentFrame()
{
    if (!FUIReady) {
        FPendingLoadCurrentFrame = true;
        return;
    }
    FCurrentFrameIndex = std::max(0, FSlider->value() - 1);
    const bool in = !FFileList.empty() && FCurrentFrameIndex < int(FFileList.size());
    FSlider->setToolTip(in ? tr("Current") + ": " +
                                 QString::fromStdString(fs::path(FFileList[std::size_t(FCurrentFrameIndex)]).filename().string())
                           : tr("Not loaded"));
    std::error_code ec;
    if (in && OnLoadFrame && fs::exists(FFileList[std::size_t(FCurrentFrameIndex)], ec))
        OnLoadFrame(FCurrentFrameIndex, FFileList[std::size_t(FCurrentFrameIndex)]);
}

void TFrFrameNavigator::LoadNextFrame()
{
    if (FCurrentFrameIndex + 1 < FrameCount()) ++FCurrentFrameIndex;
    if (InRange(FCurrentFrameIndex) && !FFileList.empty() && OnLoadFrame)
        OnLoadFrame(FCurrentFrameIndex, FFileList[std::size_t(FCurrentFrameIndex)]);
}

TFilenameRenameResult TFrFrameNavigator::ProcessFilenames()
{
    const TFilenameRenameResult r = FilenameFormatter.FormatFilenames(FFileList);
    if (!r.Message.empty()) ShowErrorDialog(tr("Process filenames"), QString::fromStdString(r.Message), false);
    Scan();
    if (ShowMessageDialog(tr("Process filenames"), tr("Formatting done. Open folder?"), mbYes | mbNo, 0,
                          QColor(0, 128, 255), false) == mrYes)
        OpenFolder(FFolder);
    return r;
}

void TFrFrameNavigator::CopyFileList()
{
    QString text;
    for (const auto& f : FFileList) text += QString::fromStdString(f) + "\n";
    QApplication::clipboard()->setText(text);
    ShowInfoDialog(tr("Copy file list"), text + " " + tr("Copied to clipboard!"), false);
}

// ---- folder field -----------------------------------------------------------------------------

TFrFolderEdit::TFrFolderEdit(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrFolderEdit");
    auto* row = new QHBoxLayout(this);
    auto* label = new QLabel(tr("Folder"), this);
    label->setObjectName("Label_OutputFolder");
    label->setToolTip(tr("Sequence input folder"));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName("JvDirEdit");
    auto* browse = new QToolButton(this);
    browse->setObjectName("JvDirEdit_Button");
    browse->setText("...");
    auto* options = new QToolButton(this);
    options->setObjectName("FrOptionButton");
    options->setToolTip(tr("Options"));
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    FOpen = menu->addAction(tr("Open Folder"));
    FClear = menu->addAction(tr("Clear"));
    FReload = menu->addAction(tr("Reload"));
    options->setMenu(menu);
    row->addWidget(label);
    row->addWidget(FEdit, 1);
    row->addWidget(browse);
    row->addWidget(options);
    AskFolder = [this] { return BrowseForFolder(this); };
    connect(FEdit, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(browse, &QToolButton::clicked, this, [this] {
        const std::string f = AskFolder ? AskFolder() : std::string();
        if (!f.empty()) FEdit->setText(QString::fromStdString(f));
    });
    connect(FOpen, &QAction::triggered, this, [this] { OpenFolder(FolderName()); });
    connect(FReload, &QAction::triggered, this, [this] { Changed(); });
    connect(FClear, &QAction::triggered, this, [this] {
        FEdit->clear();
        if (OnClear) OnClear();
    });
    Changed();
}

std::string TFrFolderEdit::FolderName() const { return FEdit->text().toStdString(); }

void TFrFolderEdit::SetFolderName(const std::string& name) { FEdit->setText(QString::fromStdString(name)); }

void TFrFolderEdit::SetFrFrameNavigator(TFrFrameNavigator* n)
{
    FNavigator = n;
    if (n)
        n->OnFolderChange = [this] {
            setToolTip(FNavigator->toolTip());
            FEdit->setToolTip(FNavigator->toolTip().isEmpty() ? tr("Click on '...' to select or enter text to load folder")
                                                              : QString());
        };
}

void TFrFolderEdit::Changed()
{
    const std::string text = FolderName();
    std::error_code ec;
    QPalette pal = FEdit->palette();
    pal.setColor(QPalette::Text, text.empty() || fs::is_directory(text, ec) ? palette().color(QPalette::Text) : QColor(128, 0, 0));
    FEdit->setPalette(pal);
    if (FNavigator) {
        FNavigator->SetFolder(text);
        setToolTip(FNavigator->toolTip());
    }
    for (QAction* a : {FOpen, FClear, FReload}) a->setEnabled(!text.empty());
    if (OnChange) OnChange();
}

} // namespace quillora
