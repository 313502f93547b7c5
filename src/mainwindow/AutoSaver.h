#pragma once
// TAutoSaver: saves the painting at a fixed interval into the auto-save folder under a
// time-stamped name ("yyyymmdd_hhnn.qaw"), when it changed since the last save and the user is
// not busy with it, and deletes old auto-saves. The window answers its questions and does the
// saving through the host functions; the saver itself needs no widgets.
//
// Cleaning the folder touches only what the saver writes: documents named "yyyymmdd_hhnn.qaw"
// and their previews "yyyymmdd_hhnn_preview.jpg" / ".png", as plain files directly in the
// folder. Folders, links (and what they point to) and every other file stay, whatever folder
// the user chose.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillora {

// The auto-save name of a moment: the local time as "yyyymmdd_hhnn".
std::string AutoSaveBaseName(std::chrono::system_clock::time_point t);
// The file name (without folder) is one the saver writes: an auto-save document or its preview.
bool IsAutoSaveFileName(std::string_view fileName);
// Deletes the auto-save files directly in folder whose time is more than olderThanDays days
// before now (all of them for 0; none for a negative count). Returns the number deleted.
int DeleteAutoSaveFiles(const std::string& folder, int olderThanDays, std::chrono::system_clock::time_point now);

// What the window tells the saver and does for it. Unset questions answer "no objection".
struct TAutoSaverHost {
    std::function<bool()> DebugMode;         // the program's debug mode: the timer step saves nothing
    std::function<bool()> NeedPromptSave;    // the painting has unsaved changes
    std::function<bool()> Initialized;       // the window's painting exists
    std::function<bool()> PausedForDialog;   // a dialog holds the window
    std::function<bool()> FileIOBusy;        // a save or load is running (packing included)
    std::function<bool()> InInteraction;     // panning, turning or zooming the view
    std::function<bool()> ShuttingDown;
    std::function<bool()> UserIdle;          // no input for a while, undo and recorder not busy
    // The frame step's nesting pause, held for the synchronous part of the save.
    std::function<void()> PushPause, PopPause;
    // Writes the document fileName (without ".qaw"); throws with the reason on failure.
    std::function<void(const std::string& fileName)> Save;
    std::function<void(const std::string& text)> ShowError;  // a message box
    std::function<void(const std::string& text)> Log;        // the console
    std::function<void(const std::string& folder)> OnFolderFallback;  // the settings show the folder
};

class TAutoSaver : public QObject {
public:
    explicit TAutoSaver(TAutoSaverHost host);
    ~TAutoSaver() override;

    int IntervalinMin() const { return FIntervalinMin; }
    void SetIntervalinMin(int minutes);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);
    std::string AutoSaveFolder;  // initially the default folder
    bool AutoSavingInProgress() const { return FAutoSavingInProgress; }
    bool GotChangeSinceLastSave() const { return FGotChangeSinceLastSave; }
    void SetGotChangeSinceLastSave(bool v) { FGotChangeSinceLastSave = v; }
    bool Unlocked() const { return FUnlocked; }
    void SetUnlocked(bool v) { FUnlocked = v; }
    bool PendingAutoSave() const { return FPendingAutoSave; }

    // The timer's work, also run by the "\" key.
    void TimerStep();
    // Saves now whatever the state (developer use).
    void TestAutoSave() { DoAutoSave(); }
    // A due save that waited for the painter: runs once the painting is unlocked, no file work
    // or dialog is under way and the painter rests; otherwise looks again a second later.
    void CheckAndDoPendingAutoSave();
    static constexpr int PendingRetryMs = 1000;
    bool CanAutoSaveNow() const;
    // Deletes old auto-saves (step above); the count goes to the console, and with
    // displayUserMsg also to a message box. Returns the count.
    int ClearAutoSaveFolder(int olderThanDays, bool displayUserMsg);

    static std::string GetDefaultAutoSaveFolder();     // user data folder + "AutoSave"
    static std::string GetDefaultAutoSaveFolderOld();  // local application data + "Quillora/AutoSave"
    // The document name an auto-save now gets (folder + "yyyymmdd_hhnn").
    std::string NextFileName() const;
    // The last document name written (empty before the first).
    const std::string& LastFileName() const { return FLastFileName; }

private:
    void DoAutoSave();
    bool Ask(const std::function<bool()>& f, bool fallback) const { return f ? f() : fallback; }

    TAutoSaverHost FHost;
    QTimer FTimer;
    QTimer FRetry;  // a pending save looks again
    int FIntervalinMin = 5;
    bool FEnabled = false;
    bool FAutoSavingInProgress = false;
    bool FGotChangeSinceLastSave = false;
    bool FUnlocked = false;
    bool FPendingAutoSave = false;
    std::string FLastFileName;
};

} // namespace quillora
