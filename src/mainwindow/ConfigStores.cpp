/*
 * Keeps settings in INI stores held in memory: typed writes end in WriteString, which flushes to
 * disk at once, while reads are answered from memory. A failed load is remembered and blocks
 * flushing until a later Reload succeeds. The main window's values travel as one record through
 * Save and Restore, which must agree on key names, number formats and the offset of the menu
 * items. The tool window toggler works apart from the stores and remembers visibility and
 * positions only for the running program.
 */
#include "mainwindow/ConfigStores.h"

#include "foundation/ErrorDialog.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "params/SettingsStore.h"

#include <QWidget>

#include <cassert>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillora {

TConfigStore::TConfigStore(std::string fileName, bool translateNames)
    : FFileName(std::move(fileName)), FTranslate(translateNames)
{
    // OnError cannot be set yet, so a failure of this first load is only kept in FReadProblem; the
    // first Flush with changes to write reports it.
    Reload();
}

void TConfigStore::Fail(const std::string& what) const
{
    if (OnError) OnError(what);
}

void TConfigStore::Reload()
{
    try {
        // Loading goes into a local store, so an exception on the way leaves FIni with its
        // previous contents. A missing file is no failure: the empty store takes over, reads give
        // their defaults and the first write creates the file.
        TMemIniFile ini;
        ini.SetFileName(FFileName);
        std::error_code ec;
        if (std::filesystem::exists(FFileName, ec)) {
            // Read as bytes first: a settings file an editor saved as UTF-16 without a mark
            // still reads whole.
            ini.LoadFromFile(FFileName);  // throws for what cannot be read (a folder, no access)
            std::ifstream in(FFileName, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string marked = MarkUnmarkedUtf16(bytes);
            // A changed length tells that the text was marked; only then is it parsed a second
            // time, replacing what LoadFromFile made of it.
            if (marked.size() != bytes.size()) ini.SetText(marked);
        }
        FIni = std::move(ini);
        FReadProblem.clear();
    } catch (const std::exception& e) {
        FReadProblem = e.what();
        Fail(e.what());
    }
}

void TConfigStore::Flush()
{
    if (!FIni.Modified() || SettingsFolderWriteStopped(FFileName)) return;
    // Values written after a failed read still change in memory and can be read back in this run.
    // The refusal is reported once, or each setting changed would raise the same message.
    if (!FReadProblem.empty()) {
        if (!FRefusalReported) Fail(FFileName + " is not written in this run: it could not be read (" + FReadProblem + ")");
        FRefusalReported = true;
        return;
    }
    try {
        std::filesystem::create_directories(std::filesystem::path(FFileName).parent_path());
        FIni.SaveToFile(FFileName);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

std::string TConfigStore::ReadString(const std::string& section, const std::string& name, const std::string& def) const
{
    return FIni.ReadString(section, Key(name), def);
}

int TConfigStore::ReadInteger(const std::string& section, const std::string& name, int def) const
{
    return FIni.ReadInteger(section, Key(name), def);
}

bool TConfigStore::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    return FIni.ReadBool(section, Key(name), def);
}

void TConfigStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    try {
        // When the store refuses the value, the flush is skipped as well, so the file is not
        // rewritten for a change that failed.
        FIni.WriteString(section, Key(name), value);
    } catch (const std::exception& e) {
        Fail(e.what());
        return;
    }
    Flush();
}

void TConfigStore::WriteInteger(const std::string& section, const std::string& name, int value)
{
    WriteString(section, name, std::to_string(value));
}

void TConfigStore::WriteBool(const std::string& section, const std::string& name, bool value)
{
    WriteString(section, name, value ? "TRUE" : "FALSE");
}

std::string TConfigStore::TranslatePropertyName(const std::string& name)
{
    return name == "UILanguage" ? EncryptString(name, PropertyNameScrambleKey) : name;
}

std::string TConfigStore::DecryptPropertyName(const std::string& name)
{
    try {
        return DecryptString(name, PropertyNameScrambleKey);
    } catch (const std::exception&) {
        return name;
    }
}

TConfigStore& MainConfigStore()
{
    // Built at the first call, so the path is asked once and stays fixed for the rest of the run.
    // Only this store scrambles names; the casual one passes false.
    static TConfigStore store(GetConfigFilePath(), true);
    return store;
}

TConfigStore& CasualConfigStore()
{
    static TConfigStore store(GetExtraConfigFilePath(), false);
    return store;
}

namespace {

TFormatSettings CheckUpdateFormat()
{
    // Save and Restore must share this format. Fixed separators keep the stored text the same
    // whatever the system's regional settings are.
    TFormatSettings f = CreateFormatSettings("dd-mm-yyyy", "hh:nn");
    f.DateSeparator = '-';
    f.TimeSeparator = ':';
    return f;
}

} // namespace

void TMainFormValues::Save(TConfigStore& s) const
{
    s.WriteInteger(Section, "InZoomToAll", InZoomToAll);
    s.WriteBool(Section, "WarnStylus", WarnStylus);
    s.WriteString(Section, "LastCheckUpdate", DateTimeToStr(LastCheckUpdate, CheckUpdateFormat()));
    s.WriteBool(Section, "MultiPen", MultiPen);
    // Shifted by one so that no selection (-1) is stored as 0 and item 3 as 4. Restore subtracts
    // the one again, and its default of 0 for an absent key gives -1.
    s.WriteInteger(Section, "MMBMenuItem", MMBMenuItem + 1);
    s.WriteInteger(Section, "DialMenuItem", DialMenuItem + 1);
    s.WriteInteger(Section, "ClientWidth", ClientWidth);
    s.WriteInteger(Section, "ClientHeight", ClientHeight);
    s.WriteInteger(Section, "WindowWidth", WindowWidth);
    s.WriteInteger(Section, "WindowHeight", WindowHeight);
    s.WriteBool(Section, "Fullscreen", Fullscreen);
    s.WriteBool(Section, "CacheUseVisShader1.Checked", CacheUseVisShader);
    s.WriteString(Section, "GLCameraUser.SceneScale", TMemIniFile::FormatFloat(SceneScale));
    // Both coordinates share one value, which Restore splits at the first comma, so the numbers
    // themselves must be written without one.
    s.WriteString(Section, "DCCameraFocus.Position", TMemIniFile::FormatFloat(CenterX) + "," + TMemIniFile::FormatFloat(CenterY));
    s.WriteString(Section, "DCBrushPosAndViewAdjust.TurnAngle", TMemIniFile::FormatFloat(TurnAngle));
}

namespace {

bool ReadFinite(const TConfigStore& s, const char* key, float& value)
{
    double v = 0;
    // The caller's value is touched only after all checks pass. NaN needs the isfinite test, since
    // its comparison with the limit is false and would let it through.
    if (!ParseDecimal(s.ReadString(TMainFormValues::Section, key, ""), v) || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
    value = float(v);
    return true;
}

} // namespace

void TMainFormValues::Restore(const TConfigStore& s)
{
    InZoomToAll = s.ReadInteger(Section, "InZoomToAll", 0);
    WarnStylus = s.ReadBool(Section, "WarnStylus", false);
    std::chrono::system_clock::time_point t = LastCheckUpdate;
    // Parsing fills a copy, so whatever a failed attempt leaves in it does not reach the record.
    if (TryStrToDateTime(s.ReadString(Section, "LastCheckUpdate", "False"), t, CheckUpdateFormat())) LastCheckUpdate = t;
    MultiPen = s.ReadBool(Section, "MultiPen", false);
    MMBMenuItem = s.ReadInteger(Section, "MMBMenuItem", 0) - 1;
    DialMenuItem = s.ReadInteger(Section, "DialMenuItem", 0) - 1;
    // The default of 0 makes an absent key fail the same test as a size too small: 50 keeps the
    // present width, 51 replaces it.
    if (const int w = s.ReadInteger(Section, "ClientWidth", 0); w > 50) ClientWidth = w;
    if (const int h = s.ReadInteger(Section, "ClientHeight", 0); h > 50) ClientHeight = h;
    if (const int w = s.ReadInteger(Section, "WindowWidth", 0); w > 50) WindowWidth = w;
    if (const int h = s.ReadInteger(Section, "WindowHeight", 0); h > 50) WindowHeight = h;
    Fullscreen = s.ReadBool(Section, "Fullscreen", false);
    CacheUseVisShader = s.ReadBool(Section, "CacheUseVisShader1.Checked", false);
    ReadFinite(s, "GLCameraUser.SceneScale", SceneScale);
    ReadFinite(s, "DCBrushPosAndViewAdjust.TurnAngle", TurnAngle);
    const std::string center = s.ReadString(Section, "DCCameraFocus.Position", "");
    double x = 0, y = 0;
    // Both coordinates are taken or neither: "120,-35.5" sets 120 and -35.5, while "120" alone
    // changes nothing.
    if (const auto comma = center.find(','); comma != std::string::npos && ParseDecimal(center.substr(0, comma), x) &&
                                             ParseDecimal(center.substr(comma + 1), y) && std::isfinite(x) && std::isfinite(y) &&
                                             std::fabs(x) < 1e6 && std::fabs(y) < 1e6) {
        CenterX = float(x);
        CenterY = float(y);
    }
}

bool EnsureSettingsFile(TConfigStore& store)
{
    std::error_code ec;
    if (std::filesystem::exists(store.FileName(), ec)) return true;
    const std::string source = GlobalPaths().DefaultPath + GetConfigFileName();
    if (std::filesystem::exists(source, ec) && CopyFileChecked(source, store.FileName())) {
        // The store was loaded before the file existed. Without a reload it would answer with
        // defaults, and its next flush would put its own contents over the fresh copy.
        store.Reload();
        return true;
    }
    if (!std::filesystem::exists(source, ec)) {
        std::string text = Translate("File %s not found.");
        if (const auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, source);
        ShowErrorDialog(text, Translate("Error Notice"));
    }
    ShowErrorDialog(Translate("Error in copying files ") + GlobalPaths().DefaultPath + GetConfigFileName() + " to " +
                        store.FileName(),
                    Translate("Error Notice"));
    return false;
}

void TToolWinToggler::RegisterWindow(QWidget* form)
{
    assert(form);
    // The bare pointer is kept, so the window must live as long as Toggle may be called.
    FWindows.push_back({form, false, 0, 0, form->objectName().toStdString()});
}

void TToolWinToggler::RegisterWindows(std::initializer_list<QWidget*> forms)
{
    for (QWidget* f : forms) RegisterWindow(f);
}

// Calls alternate: the first records and hides, the next restores. Windows that were already
// hidden when recorded stay hidden.
void TToolWinToggler::Toggle()
{
    FHiding = !FHiding;
    if (!FHiding) {
        for (const TRegisteredWindow& w : FWindows)
            if (w.SavedVisible && w.Window) {
                w.Window->show();
                w.Window->move(w.SavedLeft, w.SavedTop);
            }
        if (Navigator && FSaveNavigator) Navigator->show();
        if (Welcome && FSaveWelcome) Welcome->show();
        return;
    }
    // Every state is recorded before anything is hidden. In Qt a widget inside a hidden one
    // reports itself invisible, so recording and hiding in one loop could lose its showing state.
    for (TRegisteredWindow& w : FWindows) {
        if (!w.Window) continue;
        w.SavedVisible = w.Window->isVisible();
        w.SavedLeft = w.Window->x();
        w.SavedTop = w.Window->y();
    }
    FSaveNavigator = Navigator && Navigator->isVisible();
    FSaveWelcome = Welcome && Welcome->isVisible();
    for (const TRegisteredWindow& w : FWindows)
        if (w.Window) w.Window->hide();
    if (Navigator) Navigator->hide();
    if (Welcome) Welcome->hide();
}

TToolWinToggler& ToolWinToggler()
{
    static TToolWinToggler toggler;
    return toggler;
}

} // namespace quillora
