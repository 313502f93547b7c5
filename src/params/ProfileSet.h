#pragma once
// A preset set: the ordered, named profiles of one panel, kept in one INI file ("Brush.cfg").
//
// The file: section "Main" with "Profile Count" and "Profile Last Used", then one section
// "Profile <n>" per profile, n = 0 .. count - 1, holding "Name" and the panel's stored values.
// A stored control property is keyed "<Control>_<Property>" (for example
// "FrameSlider_Brush_Size_Value"); some panels write those key names scrambled. Other keys are
// named values of the panel (the loading gradient's stops, for one). Sections at or beyond the
// count are ignored; a profile whose section is missing is an empty profile named after it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"
#include "params/SettingsModel.h"

namespace quillora {

// A preset-set file that cannot be read or is not a preset set.
class EProfileSetError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// What a kind of preset set is called, whose settings rows it holds and how it names keys.
struct TProfileKind {
    std::string_view Type;   // the file's base name: "Brush" is kept in "Brush.cfg"
    std::string_view Form;   // the panel whose preset rows of the settings table the profiles hold
    bool ScrambledKeys;      // control keys are written through EncryptString with ProfileKeyScrambleKey
};

// The key the brush, oil-paint and paper panels scramble their control key names with.
inline constexpr std::uint16_t ProfileKeyScrambleKey = 719;

inline constexpr TProfileKind ColorsProfileKind{"Colors", "FrColors", false};
inline constexpr TProfileKind BrushProfileKind{"Brush", "FrBrush", true};
inline constexpr TProfileKind PaperProfileKind{"Paper", "FrPaperMat", true};

// A set holds far fewer profiles than this (they are added by hand, fifty at most at a time);
// a larger count is a damaged file, and the profile list is built one entry per profile.
inline constexpr int MaxProfileCount = 10000;
// A profile stores one value per preset row of its panel, and a few named values; a set with a
// profile of more values than this is damaged and refused whole.
inline constexpr int MaxProfileKeys = 4096;
static_assert(MaxProfileKeys >= 2 * int(TSettingId::Count), "a profile must be able to hold every setting");

// Sets hold text only; a larger file is not a preset set.
inline constexpr std::int64_t MaxProfileSetBytes = std::int64_t(16) << 20;

class TProfileSet {
public:
    explicit TProfileSet(const TProfileKind& kind) : FKind(kind) {}

    const TProfileKind& Kind() const { return FKind; }
    std::string FileName() const { return std::string(FKind.Type) + ".cfg"; }
    static std::string SectionName(int index) { return "Profile " + std::to_string(index); }

    int ProfileCount() const { return int(FNames.size()); }
    // The profile's name; "" for an index outside the list.
    std::string ProfileName(int index) const;
    // The profile applied last; -1 when none.
    int CurrentProfile() const { return FCurrent; }
    // The store holding the profiles, as read (named values are read from it by their owners).
    const TMemIniFile& Storage() const { return FStorage; }

    // The stored control properties of the profile, in file order, keyed "<Control>_<Property>":
    // for a kind that scrambles, the keys that unscramble (the others are the panel's named
    // values, read through Storage()); otherwise every key but "Name". Empty for an index
    // outside the list.
    std::vector<std::pair<std::string, std::string>> ControlEntries(int index) const;

    // Reads fileName into a fresh set and takes it over only when all of it is valid; throws
    // EProfileSetError (unreadable, too large, a section of more than MaxProfileKeys values, no
    // readable "Profile Count" in "Main", a count below 0 or above MaxProfileCount) and then
    // keeps the set as it was. No profile is current
    // afterwards and none is applied.
    void LoadFromFile(const std::string& fileName);
    // Reads the bound file (Bind) when it exists. One that cannot be read is kept as it is on
    // disk: the set refuses to write over it (SetWriteRefused), and the reason is returned; ""
    // when the file was read or there is none.
    std::string LoadBoundFile();
    // Takes over other's profiles (not its events); no profile is current afterwards.
    void TakeProfiles(TProfileSet&& other);
    // Writes the set through a temporary file renamed over fileName, in the encoding it was
    // read in, with "Profile Count" and "Profile Last Used" (the current profile) in "Main".
    // Throws EQuilloraError on failure; the target is then as it was. Nothing is written into
    // the settings folder once it was imported or reset in this run (StopSettingsFolderWrites).
    void SaveToFile(const std::string& fileName);

    // Replaces the set by a whole set file and applies its first profile. False when the file
    // does not exist (nothing changes); EProfileSetError as LoadFromFile.
    bool LoadWholeSetFromFile(const std::string& fileName);

    // Makes the profile current and hands it to OnApplyProfile. An index outside the list
    // changes nothing and gives false.
    bool SetCurrentProfile(int index);

    // Applies profile index: the owner writes its values where they belong.
    std::function<void(const TProfileSet& set, int index)> OnApplyProfile;

    // ---- the set's file and its profiles' data folders
    // Binds the set to its file, folder + Type + ".cfg": every edit below is then written to it
    // at once (see Flush). factoryFolder holds the factory copy of the file ("" disables the
    // factory reset); dataSubPath ("Data/Brush") makes this a data host, whose profiles may
    // own a folder DataRoot() + name + "/" of files (textures, pictures).
    void Bind(std::string folder, std::string factoryFolder = "", std::string dataSubPath = "");
    // The bound file; "" when unbound.
    std::string FilePath() const;
    bool IsDataHost() const { return !FDataSubPath.empty(); }
    // folder + dataSubPath + "/" for a data host; "" for every other set.
    std::string DataRoot() const;
    // The folder profile index may own: "" for other hosts, an index outside the list, and a
    // name that is not one safe path component (such a profile, hand-edited in, owns nothing).
    std::string ProfileDataFolder(int index) const;
    // The profile owns data: its folder is a real folder (a symbolic link is never one).
    bool HasDataFolder(int index) const;
    // A name that can name a folder by itself: not "", ".", "..", "Data", no "/", "\" or NUL,
    // at most 200 bytes.
    static bool IsSafeFolderName(std::string_view name);
    // Why the profile at index (-1: a new profile) cannot take the name; "" when it can. Every
    // set refuses "" and a new profile with another's name; a data host also refuses names
    // that are no safe folder name and renames to another profile's name.
    std::string NameRefusal(const std::string& name, int index) const;

    // Writes the bound set through a temporary file renamed over it (SaveToFile), unless
    // unbound, paused, inside BeginUpdate/EndUpdate, or nothing changed since the last write.
    // A file refused (SetWriteRefused) is never written: EProfileSetError. Throws
    // EQuilloraError when the file cannot be written (the file is then as it was).
    void Flush();
    // Stops every write of the bound file until cleared (the settings are being replaced).
    void SetPauseFlush(bool pause) { FPauseFlush = pause; }
    bool PauseFlush() const { return FPauseFlush; }
    // The bound file exists but could not be read in this run: it is never written over.
    void SetWriteRefused(bool refused) { FWriteRefused = refused; }
    bool WriteRefused() const { return FWriteRefused; }
    // Edits between these are written once, by the EndUpdate that closes the outermost pair.
    void BeginUpdate() { ++FUpdateDepth; }
    void EndUpdate();
    // Closes a BeginUpdate without writing (an edit failed half-way).
    void AbandonUpdate() { --FUpdateDepth; }
    bool Changed() const { return FDirty; }

    // ---- editing. Each edit checks first (EProfileSetError, nothing changed), then changes the
    // set and writes it once (Flush). Panels that keep named values of their own (pan sets)
    // write them through EditStorage().
    // Appends an empty profile of that name and returns its index (not made current). A data
    // host refuses what NameRefusal refuses (the preset manager asks NameRefusal for every
    // set before it adds or renames). On a data host, when the current profile owns data, the new
    // profile's folder is made and the current one's files copied into it.
    int AddProfile(const std::string& name);
    // False for an index outside the list; a data host refuses what NameRefusal refuses and
    // the profile's folder moves with its name; when that fails the new name stays and
    // EProfileSetError names both paths (the file is written first).
    bool RenameProfile(int index, const std::string& name);
    // Removes the profile; the later ones move up. A current profile that goes leaves none
    // current. With withDataFolder the profile's own folder goes too (links are removed, never
    // followed). False for an index outside the list.
    bool DeleteProfile(int index, bool withDataFolder = false);
    // Exchanges the two profiles' places: their section headers swap, their values and names
    // stay together. False for an index outside the list.
    bool SwapProfiles(int a, int b);
    // Entry i of newOrder is the old index of the profile that becomes profile i; it must be a
    // permutation of 0 .. count - 1 (EProfileSetError otherwise). The current profile stays
    // the same profile at its new index.
    void Rearrange(const std::vector<int>& newOrder);
    // Moves profile from to index to, the others shifting; false for indexes outside the list.
    bool MoveProfile(int from, int to);
    // The set's factory copy: FactoryFilePath() loaded as a set (refused whole as LoadFromFile)
    // replaces the profiles; with a data host the factory data folder's files are copied into
    // DataRoot(). False when no factory copy is bound. Writes once; no profile is current.
    bool RestoreFactoryDefault();
    std::string FactoryFilePath() const;
    // Copies the set's file to fileName (aside) and the profiles' data folders into
    // "<fileName without extension>_Data/<name>/". Throws EQuilloraError.
    void ExportWholeSet(const std::string& fileName);
    // The store the profiles live in; a profile's values go to section SectionName(index).
    // The store the profiles live in; a profile's values go to section SectionName(index).
    TMemIniFile& EditStorage()
    {
        FDirty = true;
        return FStorage;
    }
    // The profile stored as last used, when it is one of the list; else -1.
    int StoredLastUsed() const;
    // ---- profiles looked up by name (one per pen, named after its serial)
    // The first profile of that name; -1 when none has it.
    int FindProfile(const std::string& name) const;
    // Appends an empty profile of that name (AddProfile) and returns its index.
    int AddDefaultProfile(const std::string& name) { return AddProfile(name); }
    // Makes the first profile of that name current and applies it; false, and nothing
    // changes, when none has it.
    bool ApplyIfFound(const std::string& name);

private:
    TProfileKind FKind;
    TMemIniFile FStorage;
    std::vector<std::string> FNames;
    int FCurrent = -1;
    std::string FFolder, FFactoryFolder, FDataSubPath;
    bool FPauseFlush = false, FWriteRefused = false, FDirty = false;
    int FUpdateDepth = 0;
};

// BeginUpdate and EndUpdate of a set for a scope; an exception leaves the edits unwritten.
class TProfileSetUpdate {
public:
    explicit TProfileSetUpdate(TProfileSet& set) : FSet(set) { FSet.BeginUpdate(); }
    ~TProfileSetUpdate()
    {
        if (!FDone) FSet.AbandonUpdate();
    }
    TProfileSetUpdate(const TProfileSetUpdate&) = delete;
    TProfileSetUpdate& operator=(const TProfileSetUpdate&) = delete;
    // Ends the scope's update: writes once when it was the outermost.
    void Commit()
    {
        FDone = true;
        FSet.EndUpdate();
    }

private:
    TProfileSet& FSet;
    bool FDone = false;
};

// Writes a named value into the profile under its key, scrambled as the kind scrambles its keys.
void WriteProfileNamedValue(TProfileSet& set, int index, std::string_view key, const std::string& value);

// What opening a set as the program starts did (OpenLastProfile).
struct TProfileSetOpening {
    std::string ReadProblem;   // why the bound file could not be read ("": read, or there is none)
    std::string WriteProblem;  // why a first "Default" profile could not be written ("": written)
    int Applied = -1;          // the profile made current and applied; -1 none
    bool MadeDefault = false;  // the set was empty and got a first "Default" profile
};

// Opens a set as the program starts, whether its panel is made now, later or never: reads the
// bound file (one that cannot be read is kept as it is on disk and never written over). An empty
// set that may be written gets a first "Default" profile, filled by saveCurrent(index) with the
// values in force and made current without being applied (they come back at the next start);
// otherwise the profile used last, or the first, is made current and applied (OnApplyProfile).
TProfileSetOpening OpenLastProfile(TProfileSet& set, const std::function<void(int index)>& saveCurrent);
// Writes the values in force into the current profile and the bound file (saveCurrent(index)),
// as the end of a run keeps them. Nothing when no profile is current or the file was refused.
// Throws EQuilloraError when the file cannot be written (it is then as it was).
void FlushCurrentProfile(TProfileSet& set, const std::function<void(int index)>& saveCurrent);

// Writes the profile's stored control values into the settings model: a key
// "<Control>_<Property>" sets the row of the kind's form with that control name when the row is
// kept in presets and the property is one a control keeps its value in. The row clamps and
// rounds as every write does; observers hear the changes. Keys naming no such row are reported
// as skipped, as are values that are not numbers (or, for switches, yes/no words); every other
// setting keeps its value.
TRestoreReport ApplyProfileToModel(const TProfileSet& set, int index, TSettingsModel& model);

// The property a control keeps its value in, as profiles name it: "Checked" for check boxes,
// "State" for switches, "Down" for buttons, "SelectedColor" for colour buttons, "ItemIndex" for
// lists, "Value" otherwise.
std::string_view ProfileValueProperty(TSettingId id);

// Writes every preset row of the kind's form from the model into the profile, under
// "<Control>_<Property>" (scrambled for kinds that scramble), in table order. Other keys of the
// profile stay.
void SaveModelToProfile(TProfileSet& set, int index, const TSettingsModel& model);

} // namespace quillora
