#pragma once
// The desktop's documents, folders and links; restarting the program; two small questions.

#include <functional>
#include <string>

class QWidget;

namespace quillora {

class TSingleInstanceGuard;

void ShellOpenFile(const std::string& path);  // the desktop's handler for the document or folder
void OpenFolder(const std::string& path);
void OpenURL(const std::string& url);
// With select: asks the file manager (org.freedesktop.FileManager1.ShowItems) to show the file
// selected; without, or when no file manager answers, opens the file's folder. Does not wait.
void ShowInExplorer(const std::string& path, bool select);

// Starts the program again and quits this one. The single-instance guard is closed first, so
// the new process becomes the first instead of handing itself to this dying one.
void RestartApplication(TSingleInstanceGuard* guard);

// "Select Folder" picker; empty when cancelled.
std::string BrowseForFolder(QWidget* parent = nullptr);
// A one-line prompt titled caption; true when the entered text equals expected exactly (a
// cancelled prompt counts as the empty text).
bool AskTextEquals(const std::string& caption, const std::string& expected, QWidget* parent = nullptr);

} // namespace quillora
