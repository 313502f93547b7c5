// The last-used folders and files: kept in "Files.cfg" and read back the same; a missing file
// forgets everything.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/LastUsed.h"
#include "foundation/TestTempDir.h"

namespace quillora {
namespace {

TEST(LastUsed, SavedRecordReadsBackAndAMissingFileForgets)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Files.cfg";
    TLastUsed saved;
    saved.LastOverlayPath = "/home/u/Overlays";
    saved.LastOverlayFile = "ref.png";
    saved.LastUnderlayPath = "/home/u/Under";
    saved.LastUnderlayFile = "under lay.jpg";
    saved.LastArtworkPath = "/home/u/Art";
    saved.LastArtworkFile = "墨.qaw";
    saved.LastSnapshotPath = "/home/u/Snaps";
    saved.LastStrokeFile = "/home/u/Rec/take.QST";
    saved.SnapshotFormat = 2;
    saved.SaveToFile(file);
    // The file is read as plain text here, so its layout is checked without relying on
    // LoadFromFile.
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // Position 0 means that the section header is the very first thing in the file, with no blank
    // line or byte order mark before it.
    EXPECT_EQ(text.str().find("[Main]"), 0u);
    // A missing LastUnderlayPath key also fails here, since find then returns npos, the largest
    // value.
    EXPECT_LT(text.str().find("LastUnderlayPath="), text.str().find("LastArtworkFile="));

    TLastUsed read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.LastOverlayFile, saved.LastOverlayFile);
    EXPECT_EQ(read.LastUnderlayFile, saved.LastUnderlayFile);
    EXPECT_EQ(read.LastArtworkFile, saved.LastArtworkFile);
    EXPECT_EQ(read.LastSnapshotPath, saved.LastSnapshotPath);
    EXPECT_EQ(read.LastStrokeFile, saved.LastStrokeFile);
    EXPECT_EQ(read.SnapshotFormat, 2);
    // Clearing the artwork empties its folder and file name together and leaves the other entries
    // alone.
    read.ClearLastArtwork();
    EXPECT_TRUE(read.LastArtworkPath.empty());
    EXPECT_TRUE(read.LastArtworkFile.empty());
    EXPECT_EQ(read.LastStrokeFile, saved.LastStrokeFile);

    // The same object is loaded again while still filled, so the empty strings and the format
    // going from 2 to 0 show that the load resets old values.
    read.LoadFromFile(dir.Path() + "/missing.cfg");
    EXPECT_TRUE(read.LastOverlayPath.empty());
    EXPECT_TRUE(read.LastStrokeFile.empty());
    EXPECT_EQ(read.SnapshotFormat, 0);
}

} // namespace
} // namespace quillora
