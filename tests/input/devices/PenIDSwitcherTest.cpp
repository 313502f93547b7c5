// Pens told apart: the first pen's profile is made and nothing applied; a second pen turns
// multi-pen mode on and each pen then brings its own profile back. Ids outside the accepted
// ranges, a switched-off switcher and repeats of the same pen change nothing.
#include "input/devices/PenIDSwitcher.h"
#include "input/InputManager.h"
#include "params/ProfileSet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace quillora::test {
namespace {

constexpr TProfileKind PenKind{"PenID", "FormSettings", false};

struct TSwitcherRig {
    TProfileSet Set{PenKind};
    TPenIDSwitcher Switcher;
    std::vector<std::string> Created, Applied;
    std::vector<int> AppliedProfiles;
    TSwitcherRig()
    {
        Switcher.Init(&Set);
        Set.OnApplyProfile = [this](const TProfileSet&, int index) { AppliedProfiles.push_back(index); };
        Switcher.OnCreateIDAssociation = [this](const TPenIDAssociation& a) { Created.push_back(a.DisplayProfileName); };
        Switcher.OnApplyIDAssociation = [this](const TPenIDAssociation& a) { Applied.push_back(a.DisplayProfileName); };
    }
};

TEST(PenIDSwitcher, FirstPenThenSecondThenBack)
{
    QTemporaryDir dir;
    TSwitcherRig rig;
    rig.Set.Bind(dir.path().toStdString() + "/");
    // The first pen: its profile, named after the serial's low 32 bits; nothing applied.
    rig.Switcher.ApplyIDAssociation((std::uint64_t(2) << 32) | 0x1A2B, 8, 0x800);
    ASSERT_EQ(rig.Set.ProfileCount(), 1);
    EXPECT_EQ(rig.Set.ProfileName(0), "1A2B");
    EXPECT_EQ(rig.Created, std::vector<std::string>{"[ID] Pen 1"});
    EXPECT_FALSE(rig.Switcher.MultiPenMode());
    EXPECT_TRUE(rig.Applied.empty());
    EXPECT_TRUE(rig.AppliedProfiles.empty());
    // Written at once: a restart finds the pen.
    TProfileSet reread{PenKind};
    reread.LoadFromFile(rig.Set.FilePath());
    EXPECT_EQ(reread.ProfileName(0), "1A2B");

    // A second pen: multi-pen mode, its association raised with its display name.
    rig.Switcher.ApplyIDAssociation(0xC0000001, 3, 0x14);
    EXPECT_EQ(rig.Set.ProfileName(1), "C0000001");
    EXPECT_TRUE(rig.Switcher.MultiPenMode());
    EXPECT_EQ(rig.Applied, std::vector<std::string>{"[ID] Pen 2"});
    EXPECT_TRUE(rig.AppliedProfiles.empty()) << "a new pen's empty profile is not applied";

    // Back to the first pen: its profile is applied, the association named empty.
    rig.Switcher.ApplyIDAssociation((std::uint64_t(2) << 32) | 0x1A2B, 8, 0x800);
    EXPECT_EQ(rig.Set.ProfileCount(), 2);
    EXPECT_EQ(rig.AppliedProfiles, std::vector<int>{0});
    EXPECT_EQ(rig.Applied.back(), "");
    EXPECT_EQ(rig.Set.CurrentProfile(), 0);
}

TEST(PenIDSwitcher, OutOfRangeAndSwitchedOffChangeNothing)
{
    struct TCase {
        int Vendor, Type;
        bool Enabled;
        bool Accepted;
    };
    const TCase cases[] = {
        {1, 2048, true, true}, {30, 0, true, true},   {0, 2, true, false},
        {31, 2, true, false},  {8, 2049, true, false}, {8, 2, false, false},
    };
    for (const TCase& c : cases) {
        TSwitcherRig rig;
        rig.Switcher.Enabled = c.Enabled;
        rig.Switcher.ApplyIDAssociation(0x55, c.Vendor, c.Type);
        EXPECT_EQ(rig.Set.ProfileCount(), c.Accepted ? 1 : 0) << c.Vendor << " " << c.Type << " " << c.Enabled;
    }
    // Narrower ranges, as the system settings set them.
    TSwitcherRig rig;
    rig.Switcher.VendorRangeHi = 5;
    rig.Switcher.TypeRangeHi = 10;
    rig.Switcher.ApplyIDAssociation(0x55, 8, 2);
    rig.Switcher.ApplyIDAssociation(0x56, 2, 11);
    EXPECT_EQ(rig.Set.ProfileCount(), 0);
}

TEST(PenIDSwitcher, ProfileNames)
{
    EXPECT_EQ(PenIDProfileName(0x1A2B), "1A2B");
    EXPECT_EQ(PenIDProfileName(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(PenIDProfileName((std::uint64_t(0xAB) << 32) | 0x10), "10") << "the low 32 bits only";
}

// The input manager's pen identity drives the switcher: a pen id repeated, 0 or 1 makes nothing.
TEST(PenIDSwitcher, ThePenIdentityDrivesIt)
{
    TInputManager input;
    TProfileSet set{PenKind};
    input.PenIDSwitcher.Init(&set);
    TWacomPenID& pen = input.Stylus.WacomPenID;
    for (std::uint64_t id : {0ull, 1ull, 0x77ull, 0x77ull, 0x78ull, 0x77ull}) pen.SetPenID(id);
    ASSERT_EQ(set.ProfileCount(), 2);
    EXPECT_EQ(set.ProfileName(0), "77");
    EXPECT_EQ(set.ProfileName(1), "78");
    EXPECT_EQ(set.CurrentProfile(), 0) << "back to the first pen: its profile";
}

} // namespace
} // namespace quillora::test
