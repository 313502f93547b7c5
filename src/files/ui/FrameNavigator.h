#pragma once
// TFrFrameNavigator: the images of one folder as numbered frames (a slider picks frame n of N and
// the owner gets its file), with the file list copied to the clipboard and the folder's names
// formatted by a TFilenameFormatter. TFrFolderEdit: the folder field that drives it; a cancelled
// folder question keeps the field.

#include "files/FilenameFormatter.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;

namespace quillora {

class TFrFrameNavigator : public QWidget {
public:
    explicit TFrFrameNavigator(QWidget* parent = nullptr);

    // Rescans when the folder exists; "" clears the list (no folder is searched).
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return FFolder; }
    int SrcFileTypeIndex = 2;  // 0 "*.qaw"; 1 "*.png", "*.bmp"; 2 "*.png", "*.bmp", "*.jpg"
    const std::vector<std::string>& FileList() const { return FFileList; }
    int FrameCount() const { return int(FFileList.size()); }
    int CurrentFrameIndex() const { return FCurrentFrameIndex; }
    bool InRange(int index) const;
    void SetUIReady(bool ready);
    void LoadCurrentFrame();
    void LoadNextFrame();
    // "Process filenames": renames the folder's files after the pattern, reports refusals,
    // rescans. Returns the rename result.
    TFilenameRenameResult ProcessFilenames();
    void CopyFileList();

    TFilenameFormatter FilenameFormatter;
    std::function<void(int index, const std::string& path)> OnLoadFrame;
    std::function<void()> OnFolderChange, OnFirstLoadFrame;

private:
    void Scan();

    std::vector<std::string> FFileList;
    std::string FFolder;
    int FCurrentFrameIndex = 0;
    bool FNotFirstLoadFrame = false, FPendingLoadCurrentFrame = false, FUIReady = true;
    QSlider* FSlider;
    QLabel* FLabelMax;
    QToolButton* FOptions;
    QAction *FProcess, *FCopy;
};

class TFrFolderEdit : public QWidget {
public:
    explicit TFrFolderEdit(QWidget* parent = nullptr);

    void SetFrFrameNavigator(TFrFrameNavigator* n);
    std::string FolderName() const;
    void SetFolderName(const std::string& name);
    std::function<void()> OnChange, OnClear;
    // The folder question; "" when cancelled (then the field keeps its text).
    std::function<std::string()> AskFolder;
    QAction* OpenFolderAction() const { return FOpen; }
    QAction* ClearAction() const { return FClear; }
    QAction* ReloadAction() const { return FReload; }

private:
    void Changed();

    TFrFrameNavigator* FNavigator = nullptr;
    QLineEdit* FEdit;
    QAction *FOpen, *FClear, *FReload;
};

} // namespace quillora
