// The publisher's disc set as scripts/make-discs.sh made it (tests/e2e/publisher.sh): the dry run
// in its report of the type that cases/install-publisher-discs.case installs under Wine leaves what
// that installation leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "transcripts.h"

namespace {

fs::path WorkDir()
{
    if (const char* env = std::getenv("E2E_WORK_DIR"); env != nullptr && *env != '\0') return env;
    return E2E_WORK_DIR_DEFAULT;
}

TEST(PublisherDiscs, DryRunLeavesWhatTheWineInstallationLeaves)
{
    fs::path report = WorkDir() / "publisher" / "out" / "setupcheck.txt";
    std::ifstream in(report);
    ASSERT_TRUE(in) << report << " is missing: tests/e2e/publisher.sh makes it";
    std::string output(std::istreambuf_iterator<char>(in), {});
    Installation dry = FromDryRun(output, 1);
    Installation wine = FromWine(ExpectedTranscript("install-publisher-discs"), "C:\\Program Files\\Yorusoft\\Yorusanpo",
                                 {{"image-yoru1", WorkDir() / "images" / "yoru1"}, {"image-yoru2", WorkDir() / "images" / "yoru2"}});
    ExpectTheSame(dry, wine, {"HKEY_CURRENT_USER\\SOFTWARE\\YORUSOFT\\YORUSANPO",
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\YORUSANPO"});
    EXPECT_EQ(wine.links.size(), 3u);
}

}  // namespace
