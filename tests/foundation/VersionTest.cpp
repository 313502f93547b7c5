/*
 * Pins the program's name and the form of its version and build date; regex_match must match the
 * whole text.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/GlobalPaths.h"
#include "foundation/Version.h"

TEST(Version, NamesTheProgramAndADatedBuild)
{
    EXPECT_EQ(quillora::ProgramName(), "Quillora");
    EXPECT_TRUE(std::regex_match(quillora::ProgramVersion(), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_TRUE(std::regex_match(quillora::BuildDateText(), std::regex(R"(\d{4}\.\d{2}\.\d{2})")));
}
