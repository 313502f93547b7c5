#pragma once
// TFormBatchProcess: the list of inputs of a batch (typed folder, scanned by kind, or files
// dropped from the desktop), the output folder and its options, and the run with its progress,
// abort and report. It runs a TBatchProcessor against the IBatchHost it is given, so it needs no
// main window.

#include "files/BatchProcess.h"
#include "foundation/IniFile.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quillora {

class TFormBatchProcess : public QDialog {
public:
    explicit TFormBatchProcess(QWidget* parent = nullptr);

    IBatchHost* Host = nullptr;
    TOutputFormat Format = TOutputFormat::ofPNG;  // the snapshot dialog's format
    // The folder question (the desktop's folder dialog); "" when cancelled. Tests answer it.
    std::function<std::string()> AskFolder;

    TSrcFileMode SrcFileMode() const;
    int FileCount() const;
    std::vector<std::string> FileList() const;
    bool AddFile(const std::string& path);  // LastError when refused
    void AddFiles(const std::vector<std::string>& paths);
    void ClearList();
    void LoadFolder();  // the input folder's files of the chosen kind
    bool Aborting() const { return FAborting; }
    std::string LastError;

    // The run behind "Start"; the result of the last run.
    void BatchProcess();
    const TBatchResult& LastResult() const { return FLastResult; }

    // ---- stored settings
    // Folders, source kind, options and the list; restoring reloads the list from the folder.
    void RestoreSettings(const TMemIniFile& ini);
    void SaveSettings(TMemIniFile& ini) const;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void ListChanged();

    QLineEdit *FInputFolder, *FOutputFolder, *FSubFolderFormat;
    QComboBox* FSrcType;
    QPlainTextEdit* FList;
    QLabel *FDragHint, *FLabelProgress, *FLabelSkipped, *FLabelElapsed;
    QCheckBox *FTimeStamp, *FStartAnew, *FSkipUndo, *FSaveXPT, *FQuadrantSubFolder;
    QPushButton *FStart, *FCancel, *FClear, *FAbort;
    QProgressBar* FProgressBar;
    QWidget* FProgressPanel;
    bool FAborting = false;
    TBatchResult FLastResult;
};

} // namespace quillora
