#pragma once
// TDialogSnapshotReady: "Task completed" after a long output job: what is ready, how long it
// took, how large the file is, and buttons to open the file or its folder.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace quillora {

// "7s", "2:03s", "1:02:03s" (h:nn:ss with hours, n:ss with minutes, else s; then "s").
std::string FormatTimeTaken(std::int64_t seconds);
// Above 5 seconds, or any minutes or hours.
bool TimeTakenBeeps(std::int64_t seconds);

class TDialogSnapshotReady : public QDialog {
public:
    explicit TDialogSnapshotReady(QWidget* parent = nullptr);

    // Fills and shows the dialog modally; returns the button's result.
    int ShowModalWith(const std::string& readyObjectName, const std::string& fullPathFilename, bool canOpenImage,
                      const std::string& timeTakenStr);
    int ShowModalWithTime(const std::string& readyObjectName, const std::string& fullPathFilename,
                          bool canOpenImage, std::int64_t elapsedSeconds);
    // Beeps itself above 5 seconds, then as the time overload does (which beeps again).
    int ShowModalWithSec(const std::string& readyObjectName, const std::string& fullPathFilename,
                         bool canOpenImage, std::int64_t timeTakenInSec);

    // Fills the controls without showing (ShowModalWith = Fill + exec).
    void Fill(const std::string& readyObjectName, const std::string& fullPathFilename, bool canOpenImage,
              const std::string& timeTakenStr);

    std::string FullPathFilename, Folder;
    bool UseFolder = false;

    // The system beep (QApplication::beep); tests count it.
    static std::function<void()>& Beep();

    void OpenFile();
    void OpenContainingFolder();

private:
    QLabel *FLabelMessage, *FLabelTimeTaken, *FLabelFileSize;
    QPushButton *FButtonOpen, *FButtonOpenFolder, *FButtonClose;
};

} // namespace quillora
