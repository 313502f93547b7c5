#include "files/ui/FormBatchProcess.h"

#include "files/ArtworkExport.h"
#include "files/ui/DialogSnapshotReady.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/UIHelpers.h"
#include "platform/ui/Desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace quillora {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The form's progress: labels, bar, and the abort button's flag; each step lets events run.
struct TFormProgress : IDialogProgress {
    std::function<void(const std::string&)> Detail;
    std::function<bool()> Abort;
    void SetCaption(const std::string&) override {}
    void SetMessage(const std::string&) override {}
    void SetDetail(const std::string& d) override
    {
        if (Detail) Detail(d);
        QCoreApplication::processEvents();
    }
    void SetStepCount(int) override {}
    void Step() override { QCoreApplication::processEvents(); }
    void SetSecondary(double) override {}
    bool Aborted() const override { return Abort && Abort(); }
};

} // namespace

TFormBatchProcess::TFormBatchProcess(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormBatchProcess");
    setWindowTitle(tr("Batch Process"));
    setMinimumSize(600, 360);
    setAcceptDrops(true);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);
    FInputFolder = new QLineEdit(this);
    FInputFolder->setObjectName("JvDirectoryEdit_InputFolder");
    auto* browseIn = Button(this, "Button_BrowseInput", "...");
    auto* reload = Button(this, "Button_Reload", tr("Reload"));
    auto* inRow = new QHBoxLayout;
    inRow->addWidget(FInputFolder, 1);
    inRow->addWidget(browseIn);
    inRow->addWidget(reload);
    form->addRow(tr("Input Folder"), inRow);
    FSrcType = new QComboBox(this);
    FSrcType->setObjectName("ComboBox_SrcFileType");
    FSrcType->addItems({tr("Quillora Artwork (*.QAW)"), tr("Dry Stroke Map (*.PNG; *.BMP)"),
                        tr("Quillora Stroke / Painting Files (*.QST; *.QPT)")});
    form->addRow(tr("Source Type"), FSrcType);
    FList = new QPlainTextEdit(this);
    FList->setObjectName("MemoFileList");
    FList->setReadOnly(true);
    FDragHint = new QLabel(tr("Can Drag Files Here"), this);
    FDragHint->setObjectName("Panel_LabelCanDrag");
    FDragHint->setAlignment(Qt::AlignCenter);
    FDragHint->setMinimumHeight(120);
    FDragHint->setFrameShape(QFrame::StyledPanel);
    root->addWidget(FDragHint, 1);
    root->addWidget(FList, 1);
    FOutputFolder = new QLineEdit(this);
    FOutputFolder->setObjectName("JvDirectoryEdit_OutputFolder");
    auto* openOut = Button(this, "Button_OpenOutputFolder", tr("Open Folder"));
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(FOutputFolder, 1);
    outRow->addWidget(openOut);
    auto* outForm = new QFormLayout;
    outForm->addRow(tr("Output Folder"), outRow);
    root->addLayout(outForm);
    FTimeStamp = NewCheckBox(this, "CheckBox_IncludeTimeStampInFilename", tr("Include time stamp in filename"), true);
    FStartAnew = NewCheckBox(this, "CheckBox_StartAnew", tr("Start anew for .QST files"), true);
    FStartAnew->setToolTip(tr("Clears artwork before loading a new input file"));
    FSkipUndo = NewCheckBox(this, "CheckBox_SkipUndo", tr("Skip undo for .QST files"), true);
    FSkipUndo->setToolTip(tr("Runs faster if skip undo"));
    FSaveXPT = NewCheckBox(this, "CheckBox_SaveXPTfromZIVFiles", tr("Save packaged .QPT from .QST files (WIP)"), true);
    FQuadrantSubFolder = NewCheckBox(this, "CheckBox_Quadrant_SubFolder", tr("Quadrants in separate sub-folders"), false);
    FSubFolderFormat = new QLineEdit("Q_%d", this);
    FSubFolderFormat->setObjectName("Edit_SubFolderNameFormat");
    FSubFolderFormat->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{FTimeStamp, FStartAnew, FSkipUndo, FSaveXPT, FQuadrantSubFolder, FSubFolderFormat})
        root->addWidget(w);
    FProgressPanel = new QWidget(this);
    FProgressPanel->setObjectName("Panel_Progress");
    auto* prog = new QHBoxLayout(FProgressPanel);
    FLabelProgress = new QLabel(FProgressPanel);
    FLabelProgress->setObjectName("Label_Progress");
    FLabelSkipped = new QLabel(FProgressPanel);
    FLabelSkipped->setObjectName("Label_Skipped");
    FLabelElapsed = new QLabel(tr("Elapsed: 00:00:00"), FProgressPanel);
    FLabelElapsed->setObjectName("Label_Elapsed");
    FProgressBar = new QProgressBar(FProgressPanel);
    FProgressBar->setObjectName("ProgressBar");
    FAbort = Button(FProgressPanel, "Button_Abort", tr("Abort  "));
    for (QWidget* w : std::initializer_list<QWidget*>{FLabelProgress, FLabelSkipped, FLabelElapsed, FProgressBar, FAbort})
        prog->addWidget(w);
    FProgressPanel->hide();
    root->addWidget(FProgressPanel);
    auto* buttons = new QHBoxLayout;
    FClear = Button(this, "Button_Clear", tr("Clear") + " (0)");
    FClear->setToolTip(tr("Clear list"));
    FStart = Button(this, "Button_BatchProcess", tr("Start"));
    FStart->setDefault(true);
    FCancel = Button(this, "Button_Cancel", tr("Cancel "));
    buttons->addWidget(FClear);
    buttons->addStretch();
    buttons->addWidget(FStart);
    buttons->addWidget(FCancel);
    root->addLayout(buttons);

    AskFolder = [this] { return BrowseForFolder(this); };
    connect(browseIn, &QPushButton::clicked, this, [this] {
        const std::string f = AskFolder ? AskFolder() : std::string();
        if (!f.empty()) FInputFolder->setText(QString::fromStdString(f));  // cancelled: the field stays
    });
    connect(FInputFolder, &QLineEdit::editingFinished, this, [this] { LoadFolder(); });
    connect(reload, &QPushButton::clicked, this, [this] { LoadFolder(); });
    connect(FInputFolder, &QLineEdit::textChanged, this, [this] { LoadFolder(); });
    connect(FSrcType, &QComboBox::currentIndexChanged, this, [this](int) {
        const bool strokes = SrcFileMode() == TSrcFileMode::sfStrokeFile;
        FStartAnew->setVisible(strokes);
        FSkipUndo->setVisible(strokes);
        FSaveXPT->setVisible(strokes);
        LoadFolder();
    });
    connect(FQuadrantSubFolder, &QCheckBox::toggled, FSubFolderFormat, &QWidget::setVisible);
    connect(openOut, &QPushButton::clicked, this, [this] {
        const std::string f = FOutputFolder->text().toStdString();
        if (f.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(f, ec);
        OpenFolder(f);
    });
    connect(FClear, &QPushButton::clicked, this, [this] { ClearList(); });
    connect(FStart, &QPushButton::clicked, this, [this] { BatchProcess(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FAbort, &QPushButton::clicked, this, [this] { FAborting = true; });
    FStartAnew->setVisible(false);
    FSkipUndo->setVisible(false);
    FSaveXPT->setVisible(false);
    ListChanged();
}

namespace {

TFormStorage BatchStorage(QWidget& form)
{
    return TFormStorage(form, {"JvDirectoryEdit_InputFolder.Text", "JvDirectoryEdit_OutputFolder.Text",
                               "ComboBox_SrcFileType.ItemIndex", "CheckBox_IncludeTimeStampInFilename.Checked",
                               "CheckBox_Quadrant_SubFolder.Checked", "Edit_SubFolderNameFormat.Text",
                               "CheckBox_StartAnew.Checked", "CheckBox_SkipUndo.Checked", "MemoFileList.Lines"});
}

} // namespace

void TFormBatchProcess::RestoreSettings(const TMemIniFile& ini)
{
    {
        // The list comes back as stored; the folder's files replace it below.
        const QSignalBlocker folder(FInputFolder), kind(FSrcType);
        BatchStorage(*this).Restore(ini);
    }
    const bool strokes = SrcFileMode() == TSrcFileMode::sfStrokeFile;
    for (QWidget* w : std::initializer_list<QWidget*>{FStartAnew, FSkipUndo, FSaveXPT}) w->setVisible(strokes);
    FSubFolderFormat->setVisible(FQuadrantSubFolder->isChecked());
    if (!FInputFolder->text().isEmpty()) LoadFolder();
    ListChanged();
}

void TFormBatchProcess::SaveSettings(TMemIniFile& ini) const
{
    BatchStorage(const_cast<TFormBatchProcess&>(*this)).Save(ini);
}

TSrcFileMode TFormBatchProcess::SrcFileMode() const { return TSrcFileMode(FSrcType->currentIndex()); }

std::vector<std::string> TFormBatchProcess::FileList() const
{
    std::vector<std::string> out;
    for (const QString& l : FList->toPlainText().split('\n'))
        if (!l.trimmed().isEmpty()) out.push_back(l.toStdString());
    return out;
}

int TFormBatchProcess::FileCount() const { return int(FileList().size()); }

bool TFormBatchProcess::AddFile(const std::string& path)
{
    TBatchProcessor p;
    p.SrcFileMode = SrcFileMode();
    if (!p.AddFile(path)) {
        LastError = p.LastError;
        return false;
    }
    FList->appendPlainText(QString::fromStdString(path));
    ListChanged();
    return true;
}

void TFormBatchProcess::AddFiles(const std::vector<std::string>& paths)
{
    for (const auto& p : paths) AddFile(p);
    ListChanged();
}

void TFormBatchProcess::ClearList()
{
    FList->clear();
    ListChanged();
}

void TFormBatchProcess::LoadFolder()
{
    const std::string folder = FInputFolder->text().toStdString();
    FList->clear();
    if (!folder.empty())
        for (const auto& f : ScanSourceFolder(folder, SrcFileMode())) FList->appendPlainText(QString::fromStdString(f));
    ListChanged();
}

void TFormBatchProcess::ListChanged()
{
    const int n = FileCount();
    FClear->setEnabled(n > 0);
    FStart->setEnabled(n > 0);
    FClear->setText(tr("Clear") + QString(" (%1)").arg(n));
    FDragHint->setVisible(n == 0);
    FList->setVisible(n > 0);
    setWindowTitle(n == 0 ? tr("Batch Process") : tr("Batch Process") + " - " + tr("%1 files").arg(n));
}

void TFormBatchProcess::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TFormBatchProcess::dropEvent(QDropEvent* e)
{
    std::vector<std::string> paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());  // whole paths, any length
    AddFiles(paths);
    e->acceptProposedAction();
}

void TFormBatchProcess::BatchProcess()
{
    if (!Host || FileCount() == 0) return;
    if (FOutputFolder->text().isEmpty()) {
        const std::string f = AskFolder ? AskFolder() : std::string();
        if (f.empty()) return;
        FOutputFolder->setText(QString::fromStdString(f));
    }
    TUserSnapOutputParam& user = UserSnapOutputParam();
    user.SeparateFolderFormat = FSubFolderFormat->text().toStdString();
    user.QuadrantInSeparateFolders = FQuadrantSubFolder->isChecked();
    user.IsBatchProcessing = true;
    TBatchProcessor p;
    p.Files = FileList();
    p.SrcFileMode = SrcFileMode();
    p.Format = Format;
    p.OutputFolder = FOutputFolder->text().toStdString();
    p.IncludeTimeStamp = FTimeStamp->isChecked();
    FAborting = false;
    const int count = int(p.Files.size());
    FProgressBar->setRange(0, count * 2);
    FProgressBar->setValue(0);
    FProgressBar->setEnabled(true);
    FLabelProgress->setText(QString("0 / %1").arg(count));
    FLabelSkipped->hide();
    FProgressPanel->show();
    for (QPushButton* b : {FStart, FCancel, FClear}) b->setEnabled(false);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer timer;
    const auto showElapsed = [&] {
        const qint64 s = elapsed.elapsed() / 1000;
        FLabelElapsed->setText(tr("Elapsed: ") + QString::asprintf("%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60));
    };
    connect(&timer, &QTimer::timeout, this, showElapsed);
    timer.start(1000);
    int skippedSoFar = 0;
    p.OnStep = [&](int step, int total, int) {
        FProgressBar->setValue(step);
        FLabelProgress->setText(QString("%1 / %2").arg(step / 2).arg(total / 2));
        QCoreApplication::processEvents();
    };
    TFormProgress progress;
    progress.Abort = [this] { return FAborting; };
    TBatchResult r;
    try {
        r = p.Run(*Host, &progress);
    } catch (...) {
        user.IsBatchProcessing = false;
        for (QPushButton* b : {FStart, FCancel, FClear}) b->setEnabled(true);
        throw;
    }
    (void)skippedSoFar;
    timer.stop();
    showElapsed();
    user.IsBatchProcessing = false;
    FLastResult = r;
    if (!r.Started) {
        ShowErrorDialog(tr("Batch Process"), QString::fromStdString(r.Message), false);
    } else {
        FLabelProgress->setText(QString::fromStdString(r.ProgressText));
        FLabelSkipped->setText(QString::fromStdString(r.SkippedText));
        FLabelSkipped->setVisible(!r.SkippedText.empty());
        if (!r.Skipped.empty())
            ShowMessageDialog(tr("Batch Process"), QString::fromStdString(r.SkippedWarning()), mbOK, 1, QColor(255, 160, 0), false);
        if (r.Aborted) {
            FProgressBar->setEnabled(false);
            ShowMessageDialog(tr("User Aborted"),
                              tr("Batch processing is aborted at (%1).").arg(QString::fromStdString(r.ProgressText)), mbOK, 1,
                              QColor(255, 160, 0), false);
        } else if (!r.Written.empty()) {
            TDialogSnapshotReady::Beep()();
            TDialogSnapshotReady ready(this);
            ready.ShowModalWith("Snapshot", std::filesystem::path(r.Written.back()).parent_path().string(), false,
                                FormatTimeTaken(elapsed.elapsed() / 1000));
        }
    }
    for (QPushButton* b : {FStart, FCancel, FClear}) b->setEnabled(true);
    ListChanged();
}

} // namespace quillora
