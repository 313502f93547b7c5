#pragma once
// The two INI stores every window and panel keeps its state in ("Norvik.cfg" and
// "Norvik_extra.cfg" in the user's Config folder), the main window's own stored values, the
// check that the main settings file exists, and the toggler that hides and restores the tool
// windows at once. "Files.cfg" (the last-used record) is TLastUsed of the foundation.

#include "foundation/IniFile.h"
#include "params/SettingsStore.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace quillora {

// The key of the scrambled property names, the settings files' own.
inline constexpr std::uint16_t PropertyNameScrambleKey = StoredNameScrambleKey;

// One INI store: reads and writes go to the file at once (automatic flush), a failed write or
// read is reported through OnError and changes nothing else. Booleans are written "TRUE" and
// "FALSE"; "TRUE, YES, Y" and "FALSE, NO, N" are read.
class TConfigStore {
public:
    // translateNames: property names pass through TranslatePropertyName ("UILanguage" is kept
    // scrambled).
    TConfigStore(std::string fileName, bool translateNames);
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& name, int def) const;
    bool ReadBool(const std::string& section, const std::string& name, bool def) const;
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& name, int value);
    void WriteBool(const std::string& section, const std::string& name, bool value);
    // Re-reads the file (after it was replaced).
    void Reload();
    // Writes the store aside and renames it over the file. A file that exists but could not be
    // read in this run is never written over: what it holds may still be the user's.
    void Flush();
    // Why the file could not be read ("" when it was read or did not exist).
    const std::string& ReadProblem() const { return FReadProblem; }

    // "UILanguage" becomes its scrambled form; every other name passes unchanged.
    static std::string TranslatePropertyName(const std::string& name);
    // The reverse (a name that is no scrambled text comes back as it is).
    static std::string DecryptPropertyName(const std::string& name);

    std::function<void(const std::string& error)> OnError;

    // ---- form storage
    // The dialogs keep their sections here directly; Flush writes them.
    TMemIniFile& Ini() { return FIni; }

private:
    std::string Key(const std::string& name) const { return FTranslate ? TranslatePropertyName(name) : name; }
    void Fail(const std::string& what) const;

    std::string FFileName;
    bool FTranslate;
    TMemIniFile FIni;
    std::string FReadProblem;
    bool FRefusalReported = false;
};

// GetConfigFilePath() and GetExtraConfigFilePath().
TConfigStore& MainConfigStore();
TConfigStore& CasualConfigStore();

// The main window's stored values (section "FormMain").
struct TMainFormValues {
    int InZoomToAll = 0;
    bool WarnStylus = false;
    std::chrono::system_clock::time_point LastCheckUpdate{};
    bool MultiPen = false;
    int MMBMenuItem = -1;   // selected items, stored one-based
    int DialMenuItem = -1;
    int ClientWidth = 0, ClientHeight = 0;  // the canvas's size
    int WindowWidth = 0, WindowHeight = 0;  // the window's own size, panels included
    bool Fullscreen = false;
    bool CacheUseVisShader = false;  // the inspector's "Use Vis Shader" tick
    // The view: zoom relative to the fitted paper (0: never stored), the centre in scene units
    // and the turn in degrees. Unreadable or non-finite stored values keep these.
    float SceneScale = 0, CenterX = 0, CenterY = 0, TurnAngle = 0;

    void Save(TConfigStore& store) const;
    // Unset or unreadable values keep what the record holds; a stored client size of 50 or
    // less is ignored (the window's size alike); "LastCheckUpdate" that does not parse keeps the time.
    void Restore(const TConfigStore& store);
    static constexpr const char* Section = "FormMain";
};

// Makes sure the main settings file exists: copies the factory "Norvik.cfg" when it is missing
// and reloads the store. False, after telling the user, when it cannot.
bool EnsureSettingsFile(TConfigStore& store);

// Hides every registered tool window at once and brings them back where they were.
class TToolWinToggler {
public:
    struct TRegisteredWindow {
        QWidget* Window = nullptr;
        bool SavedVisible = false;
        int SavedLeft = 0, SavedTop = 0;
        std::string WinName;
    };
    void RegisterWindow(QWidget* form);
    void RegisterWindows(std::initializer_list<QWidget*> forms);
    void UnRegisterWindow(QWidget*) {}
    // Navigator and welcome windows: only their showing state is kept (may be null).
    QWidget* Navigator = nullptr;
    QWidget* Welcome = nullptr;
    void Toggle();
    bool Hiding() const { return FHiding; }
    int Count() const { return int(FWindows.size()); }

private:
    std::vector<TRegisteredWindow> FWindows;
    bool FSaveNavigator = false, FSaveWelcome = false;
    bool FHiding = false;
};

TToolWinToggler& ToolWinToggler();

} // namespace quillora
