// Editing a preset set bound to its file: moves, swaps, rearranging and deleting keep every
// profile's values with its name and write the file once; data hosts give a profile a folder
// only for a name that is one safe component, and never follow a link.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TestTempDir.h"
#include "params/ProfileSet.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::ProfileSetText;
using test::TProfileText;
using test::WriteBytes;

// Colours keep plain keys: the tests read a profile's values by name.
const TProfileKind& Kind = ColorsProfileKind;

// The file is opened in binary so that line ends compare byte for byte. A path that cannot be
// opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every entry below root by relative path: a file's bytes, "<dir>" or "-> target" for a link.
std::map<std::string, std::string> FolderContents(const std::string& root)
{
    std::map<std::string, std::string> contents;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // symlink_status looks at the entry itself. status would follow a link and report the
        // directory behind it, and the link branch would not be reached.
        const fs::file_type type = it->symlink_status().type();
        if (type == fs::file_type::symlink) contents[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (type == fs::file_type::directory) contents[rel] = "<dir>";
        else contents[rel] = ReadBytes(it->path().string());
    }
    return contents;
}

// Profiles named A, B, C, D whose value "Tag" is their own name.
std::string FourProfiles()
{
    std::vector<TProfileText> profiles;
    for (const char* name : {"A", "B", "C", "D"}) profiles.push_back({name, {{"Tag_Value", name}}});
    return ProfileSetText(Kind, profiles);
}

// The names as a fresh set reads them from the file, each checked against its own value.
std::vector<std::string> NamesOnDisk(const std::string& file, const TProfileKind& kind = Kind)
{
    TProfileSet set(kind);
    set.LoadFromFile(file);
    std::vector<std::string> names;
    for (int i = 0; i < set.ProfileCount(); ++i) {
        names.push_back(set.ProfileName(i));
        if (&kind == &Kind) {
            // Name and value are looked up by the same position, so they agree only while they
            // moved together. The default "?" makes a missing value fail too, as no profile here
            // has that name.
            EXPECT_EQ(set.Storage().ReadString(TProfileSet::SectionName(i), "Tag_Value", "?"), set.ProfileName(i))
                << "profile " << i << " lost its values";
        }
    }
    return names;
}

struct TEditCase {
    const char* Name;
    std::function<void(TProfileSet&)> Edit;
    std::vector<std::string> Names;
    std::string Current;   // the current profile's name afterwards, "" for none
};
std::ostream& operator<<(std::ostream& os, const TEditCase& c) { return os << c.Name; }

std::vector<TEditCase> EditCases()
{
    // MoveProfile takes the position the profile ends at: moving 0 to 3 puts A last and shifts B,
    // C, D up by one. Rearrange lists the old index for each new position, so {2, 0, 3, 1} gives
    // C, A, D, B. The current profile follows its name: B stays current wherever it lands, and
    // deleting B leaves none. Targets outside 0 to 3 are refused and leave the order alone.
    return {
        {"SwapEnds", [](TProfileSet& s) { EXPECT_TRUE(s.SwapProfiles(0, 3)); }, {"D", "B", "C", "A"}, "B"},
        {"MoveFirstToEnd", [](TProfileSet& s) { EXPECT_TRUE(s.MoveProfile(0, 3)); }, {"B", "C", "D", "A"}, "B"},
        {"MoveLastToTop", [](TProfileSet& s) { EXPECT_TRUE(s.MoveProfile(3, 0)); }, {"D", "A", "B", "C"}, "B"},
        {"MoveUpFirstDoesNothing", [](TProfileSet& s) { EXPECT_FALSE(s.MoveProfile(0, -1)); }, {"A", "B", "C", "D"}, "B"},
        {"MoveDownLastDoesNothing", [](TProfileSet& s) { EXPECT_FALSE(s.MoveProfile(3, 4)); }, {"A", "B", "C", "D"}, "B"},
        {"Rearrange", [](TProfileSet& s) { s.Rearrange({2, 0, 3, 1}); }, {"C", "A", "D", "B"}, "B"},
        {"DeleteFirst", [](TProfileSet& s) { EXPECT_TRUE(s.DeleteProfile(0)); }, {"B", "C", "D"}, "B"},
        {"DeleteCurrent", [](TProfileSet& s) { EXPECT_TRUE(s.DeleteProfile(1)); }, {"A", "C", "D"}, ""},
        {"DeleteLast", [](TProfileSet& s) { EXPECT_TRUE(s.DeleteProfile(3)); }, {"A", "B", "C"}, "B"},
        {"DeleteOutside", [](TProfileSet& s) { EXPECT_FALSE(s.DeleteProfile(4)); }, {"A", "B", "C", "D"}, "B"},
        {"Rename", [](TProfileSet& s) { EXPECT_TRUE(s.RenameProfile(2, "C")); }, {"A", "B", "C", "D"}, "B"},
        {"AddThenMoveToTopInOneWrite",
         [](TProfileSet& s) {
             TProfileSetUpdate update(s);
             const int index = s.AddProfile("E");
             // The value is written before the move, while index still names the new profile's
             // section; after the move E sits at 0.
             s.EditStorage().WriteString(TProfileSet::SectionName(index), "Tag_Value", "E");
             s.MoveProfile(index, 0);
             update.Commit();
         },
         {"E", "A", "B", "C", "D"}, "B"},
    };
}

class ProfileSetEdit : public ::testing::TestWithParam<TEditCase> {};

TEST_P(ProfileSetEdit, KeepsValuesWithNamesAndWritesTheFile)
{
    const TEditCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.Path() + "/Colors.cfg";
    WriteBytes(file, FourProfiles());
    TProfileSet set(Kind);
    set.Bind(dir.Path());
    set.LoadFromFile(file);
    set.SetCurrentProfile(1);
    c.Edit(set);
    std::vector<std::string> names;
    for (int i = 0; i < set.ProfileCount(); ++i) names.push_back(set.ProfileName(i));
    EXPECT_EQ(names, c.Names);
    // ProfileName gives an empty string for an index outside the set, which lets "" stand for no
    // current profile.
    EXPECT_EQ(set.ProfileName(set.CurrentProfile()), c.Current);
    EXPECT_EQ(NamesOnDisk(file), c.Names);
    EXPECT_EQ(FolderContents(dir.Path()).size(), 1u) << "a temporary file was left";
}
INSTANTIATE_TEST_SUITE_P(Edits, ProfileSetEdit, ::testing::ValuesIn(EditCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ProfileSetEdit, SwapExchangesTheHeaderLinesInPlace)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Colors.cfg";
    WriteBytes(file, FourProfiles());
    TProfileSet set(Kind);
    set.Bind(dir.Path());
    set.LoadFromFile(file);
    // The sections stay where they are and the headers trade numbers: B's lines now stand under
    // [Profile 2] and C's under [Profile 1], which makes C profile 1 without moving its values.
    std::string expected = FourProfiles();
    const auto swapText = [&](const std::string& a, const std::string& b) {
        // Both places are found before either is changed, since after the first replacement the
        // text a would occur twice. The later one is replaced first, so a has to stand before b in
        // the file.
        const std::size_t pa = expected.find(a), pb = expected.find(b);
        expected.replace(pb, b.size(), a);
        expected.replace(pa, a.size(), b);
    };
    swapText("[Profile 1]", "[Profile 2]");
    set.SwapProfiles(1, 2);
    // The count and last used keys are rewritten with the values they had.
    const std::string written = ReadBytes(file);
    EXPECT_EQ(written.substr(written.find("[Profile")), expected.substr(expected.find("[Profile")));
}

TEST(ProfileSetEdit, RearrangeRefusesWhatIsNoOrderOfTheProfiles)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Colors.cfg";
    WriteBytes(file, FourProfiles());
    TProfileSet set(Kind);
    set.Bind(dir.Path());
    set.LoadFromFile(file);
    // In turn: one index too few, 2 given twice with 3 missing, 4 past the end, and a negative
    // index. An order has to hold 0 to 3 once each.
    for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 4}, {-1, 1, 2, 3}})
        EXPECT_THROW(set.Rearrange(order), EProfileSetError);
    EXPECT_EQ(ReadBytes(file), FourProfiles());
}

TEST(ProfileSetEdit, PausedOrRefusedSetsWriteNothing)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Colors.cfg";
    WriteBytes(file, FourProfiles());
    TProfileSet set(Kind);
    set.Bind(dir.Path());
    set.LoadFromFile(file);
    // While paused, edits change the set in memory alone: deleting A leaves B, C, D, and moving 0
    // to 2 gives C, D, B.
    set.SetPauseFlush(true);
    set.DeleteProfile(0);
    set.MoveProfile(0, 2);
    EXPECT_EQ(ReadBytes(file), FourProfiles());
    // Ending the pause does not write by itself, as the check after the refused Flush still finds
    // the old bytes.
    set.SetPauseFlush(false);
    set.SetWriteRefused(true);
    // A refused Flush throws and keeps the pending edits: the last Flush, once writing is allowed
    // again, puts C, D, B into the file.
    EXPECT_THROW(set.Flush(), EProfileSetError);
    EXPECT_EQ(ReadBytes(file), FourProfiles());
    set.SetWriteRefused(false);
    set.Flush();
    EXPECT_EQ(NamesOnDisk(file), (std::vector<std::string>{"C", "D", "B"}));
}

TEST(ProfileSetEdit, AnUpdateCutShortByAFailureWritesNothing)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Colors.cfg";
    WriteBytes(file, FourProfiles());
    TProfileSet set(Kind);
    set.Bind(dir.Path());
    set.LoadFromFile(file);
    try {
        TProfileSetUpdate update(set);
        set.DeleteProfile(0);
        set.Rearrange({0});  // wrong count: throws before Commit
        update.Commit();
    } catch (const EProfileSetError&) {
    }
    EXPECT_EQ(ReadBytes(file), FourProfiles());
    // The delete is still in effect in memory, so the set is B, C, D here and the move gives C, B,
    // D. The file loses A with this write.
    set.MoveProfile(0, 1);  // the next edit writes, the update is closed
    EXPECT_EQ(NamesOnDisk(file), (std::vector<std::string>{"C", "B", "D"}));
}

// ---- data folders

struct TDataHost {
    // Members are initialised in this order and destroyed in reverse: Dir comes first because the
    // paths are built from it, and it outlives Set.
    TTempDir Dir;
    std::string Config = Dir.Path() + "/Config/";
    std::string File = Config + "Brush.cfg";
    std::string Root = Config + "Data/Brush/";
    TProfileSet Set{BrushProfileKind};

    // Sets up a bound set with these names, no values and no profile folders. Names go into the
    // file unchecked, which lets a test plant ones that RenameProfile would refuse.
    explicit TDataHost(const std::vector<std::string>& names)
    {
        fs::create_directories(Root);
        std::vector<TProfileText> profiles;
        for (const std::string& n : names) profiles.push_back({n, {}});
        WriteBytes(File, ProfileSetText(BrushProfileKind, profiles));
        Set.Bind(Config, "", "Data/Brush");
        Set.LoadFromFile(File);
    }
    void Texture(const std::string& profile, const std::string& bytes)
    {
        fs::create_directories(Root + profile);
        WriteBytes(Root + profile + "/paper.png", bytes);
    }
};

TEST(ProfileSetData, RenameMovesTheFolderAndDeleteRemovesExactlyThatOne)
{
    TDataHost host({"Fine", "Broad"});
    host.Texture("Fine", "fine texture");
    host.Texture("Broad", "broad texture");
    EXPECT_TRUE(host.Set.HasDataFolder(0));
    EXPECT_TRUE(host.Set.RenameProfile(0, "Finest"));
    EXPECT_FALSE(fs::exists(host.Root + "Fine"));
    EXPECT_EQ(ReadBytes(host.Root + "Finest/paper.png"), "fine texture");
    EXPECT_TRUE(host.Set.DeleteProfile(0, true));
    EXPECT_FALSE(fs::exists(host.Root + "Finest"));
    EXPECT_EQ(ReadBytes(host.Root + "Broad/paper.png"), "broad texture");
    EXPECT_EQ(NamesOnDisk(host.File, BrushProfileKind), (std::vector<std::string>{"Broad"}));
}

TEST(ProfileSetData, AddCopiesTheCurrentProfilesFiles)
{
    TDataHost host({"Fine"});
    host.Texture("Fine", "fine texture");
    host.Set.SetCurrentProfile(0);
    host.Set.AddProfile("Fine copy");
    EXPECT_EQ(ReadBytes(host.Root + "Fine copy/paper.png"), "fine texture");
}

TEST(ProfileSetData, UnsafeOrTakenNamesAreRefusedAndChangeNothing)
{
    TDataHost host({"Fine", "Broad"});
    host.Texture("Fine", "fine texture");
    // The snapshot starts at the temporary folder, above Config, so that a folder made or moved
    // outside the data root would show as well.
    const auto before = FolderContents(host.Dir.Path());
    // The last name is taken by profile 1, and "Data" is refused in either case. The nul name
    // needs its length, 3 + 1 + 4 = 8, because a string built from the literal alone would end at
    // the zero byte.
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("a\\b"), std::string("Data"), std::string("data"),
                                    std::string("nul\0byte", 8), std::string("Broad")}) {
        // NameRefusal gives the reason as text, and empty text means the name may be used. Its
        // index is the profile being renamed, or -1 for a new one.
        EXPECT_FALSE(host.Set.NameRefusal(name, 0).empty()) << name;
        EXPECT_THROW(host.Set.RenameProfile(0, name), EProfileSetError) << name;
        EXPECT_THROW(host.Set.AddProfile(name), EProfileSetError) << name;
    }
    EXPECT_EQ(FolderContents(host.Dir.Path()), before);
    EXPECT_EQ(host.Set.ProfileName(0), "Fine");
    EXPECT_EQ(host.Set.ProfileCount(), 2);
    // A set without data folders may rename to a taken name, but not add one.
    TProfileSet plain(Kind);
    plain.AddProfile("A");
    plain.AddProfile("B");
    EXPECT_TRUE(plain.NameRefusal("A", 1).empty());
    EXPECT_FALSE(plain.NameRefusal("A", -1).empty());
    EXPECT_TRUE(plain.NameRefusal("..", -1).empty());
}

TEST(ProfileSetData, HandEditedNamesOwnNothing)
{
    // Names no folder may have, written into the file by hand, with a folder each would reach.
    TDataHost host({"", "..", ".", "Data", "a/../..", "Link"});
    // Joined to the data root, "" and "." reach the root itself, ".." and "a/../.." reach
    // Config/Data, and "Data" reaches the folder made here. Following one of the first four on
    // delete would take other profiles' files along.
    fs::create_directories(host.Config + "Data/Brush/Data");
    WriteBytes(host.Config + "Norvik.cfg", "[Main]\nkeep=1\n");
    WriteBytes(host.Config + "Data/Brush/Data/keep.png", "keep");
    const std::string outside = host.Dir.Path() + "/outside";
    fs::create_directories(outside);
    WriteBytes(outside + "/keep.png", "keep");
    fs::create_directory_symlink(outside, host.Root + "Link");
    const auto before = FolderContents(host.Dir.Path());
    for (int i = 0; i < host.Set.ProfileCount(); ++i) {
        EXPECT_FALSE(host.Set.HasDataFolder(i)) << host.Set.ProfileName(i);
        // Link is a valid single component, so what rules it out is the link on disk.
        // HasDataFolder has to notice that; the path itself is not checked for it.
        if (host.Set.ProfileName(i) != "Link") {
            EXPECT_EQ(host.Set.ProfileDataFolder(i), "") << host.Set.ProfileName(i);
        }
    }
    while (host.Set.ProfileCount() > 0) host.Set.DeleteProfile(0, true);
    // Every profile was deleted with its data folder asked for, yet the set file may be the one
    // difference. Erase returning 1 also shows that the emptied file is still there.
    auto after = FolderContents(host.Dir.Path());
    EXPECT_EQ(after.erase("Config/Brush.cfg"), 1u);
    auto expected = before;
    expected.erase("Config/Brush.cfg");
    EXPECT_EQ(after, expected);
}

TEST(ProfileSetData, ALinkedDataRootOwnsNothing)
{
    TDataHost host({"Fine"});
    const std::string elsewhere = host.Dir.Path() + "/elsewhere";
    fs::create_directories(elsewhere + "/Fine");
    WriteBytes(elsewhere + "/Fine/keep.png", "keep");
    // create_directory_symlink fails when the name is taken, so the real Data tree goes first.
    // Brush.cfg lies beside it and stays.
    fs::remove_all(host.Config + "Data");
    fs::create_directory_symlink(host.Dir.Path() + "/elsewhere", host.Config + "Data");
    EXPECT_FALSE(host.Set.HasDataFolder(0));
    host.Set.DeleteProfile(0, true);
    EXPECT_EQ(ReadBytes(elsewhere + "/Fine/keep.png"), "keep");
}

TEST(ProfileSetData, WholeSetExportCarriesTheDataFoldersBack)
{
    TDataHost host({"Fine", "Broad"});
    host.Texture("Fine", "fine texture");
    const std::string exported = host.Dir.Path() + "/out/Mine.cfg";
    fs::create_directories(host.Dir.Path() + "/out");
    // The data goes beside the exported file, in a folder named after it: Mine.cfg gets Mine_Data.
    host.Set.ExportWholeSet(exported);
    EXPECT_EQ(ReadBytes(host.Dir.Path() + "/out/Mine_Data/Fine/paper.png"), "fine texture");
    // Folder and profile are both removed, so the name and the texture can come back from the
    // export alone.
    fs::remove_all(host.Root + "Fine");
    host.Set.DeleteProfile(0);
    EXPECT_TRUE(host.Set.LoadWholeSetFromFile(exported));
    EXPECT_EQ(NamesOnDisk(host.File, BrushProfileKind), (std::vector<std::string>{"Fine", "Broad"}));
    EXPECT_EQ(ReadBytes(host.Root + "Fine/paper.png"), "fine texture");
}

TEST(ProfileSetData, FactoryResetReplacesTheSetOrNothing)
{
    TDataHost host({"Mine"});
    const std::string factory = host.Dir.Path() + "/Default/";
    fs::create_directories(factory + "Data/Brush/Round");
    WriteBytes(factory + "Data/Brush/Round/tip.png", "round tip");
    host.Set.Bind(host.Config, factory, "Data/Brush");
    // The unreadable factory file is tried first, while Mine is still there to be lost.
    WriteBytes(factory + "Brush.cfg", "not a set");
    const std::string before = ReadBytes(host.File);
    EXPECT_THROW(host.Set.RestoreFactoryDefault(), EProfileSetError);
    EXPECT_EQ(ReadBytes(host.File), before);
    EXPECT_EQ(host.Set.ProfileName(0), "Mine");
    WriteBytes(factory + "Brush.cfg", ProfileSetText(BrushProfileKind, {{"Round", {}}, {"Flat", {}}}));
    EXPECT_TRUE(host.Set.RestoreFactoryDefault());
    EXPECT_EQ(NamesOnDisk(host.File, BrushProfileKind), (std::vector<std::string>{"Round", "Flat"}));
    EXPECT_EQ(ReadBytes(host.Root + "Round/tip.png"), "round tip");
    TProfileSet unbound(Kind);
    EXPECT_FALSE(unbound.RestoreFactoryDefault());
}

} // namespace
} // namespace quillora
