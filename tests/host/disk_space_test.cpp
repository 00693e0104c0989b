/*
 * Checks the free space query in its two forms: the Ex call, which gives exact byte figures, and
 * the cluster count used when that call is missing or fails. The fixture gives drive C: known
 * sizes, and the tests make single system calls fail to force one path or the other. The looked-up
 * Ex entry is held between queries, so a test of the lookup has to drop it first.
 */
#include "common/disk_space.h"
#include "machine_fixture.h"

namespace {

class DiskSpaceTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        winsim::SetFreeSpace('C', 5000000000ull, 9000000000ull);
    }
    // Three different values that no query here returns, so that an output left untouched can be
    // told from one written.
    unsigned long long available = 1, total = 2, free = 3;
};

TEST_F(DiskSpaceTest, ExactFiguresFromTheExForm)
{
    EXPECT_NE(QueryDiskFreeSpace("C:", &available, &total, &free), 0);
    EXPECT_EQ(available, 5000000000ull);
    EXPECT_EQ(total, 9000000000ull);
    EXPECT_EQ(free, 5000000000ull);
    EXPECT_NE(QueryDiskFreeSpace("C:", &available, &total, NULL), 0);
    EXPECT_EQ(winsim::CallCount("LoadLibraryA"), 1);  // looked up once, then held
}

struct ExFormFaultRow {
    const char* name;
    const char* call;
};

void PrintTo(const ExFormFaultRow& row, std::ostream* out) { *out << row.name; }

const ExFormFaultRow kExFormFaults[] = {
    {"NoKernel32", "LoadLibraryA"}, {"NoExEntryPoint", "GetProcAddress"}, {"ExFormFails", "GetDiskFreeSpaceExA"}};

class ClusterCountTest : public DiskSpaceTest, public ::testing::WithParamInterface<ExFormFaultRow> {};

TEST_P(ClusterCountTest, GiveTheFiguresWhenTheExFormIsMissingOrFails)
{
    // An entry held from an earlier query would skip the library and entry point lookups, and the
    // failures set for them would never be met.
    ForgetDiskFreeSpaceEntry();
    winsim::FailCall(GetParam().call, 1, ERROR_PROC_NOT_FOUND);
    EXPECT_NE(QueryDiskFreeSpace("C:\\", &available, &total, &free), 0);
    // Whole clusters of 4096 bytes round the figure down: 5000000000 holds 1220703 of them, which
    // gives 4999999488.
    EXPECT_EQ(available, 5000000000ull / 4096 * 4096);
    EXPECT_EQ(total, 9000000000ull / 4096 * 4096);
    EXPECT_EQ(free, available);
}

INSTANTIATE_TEST_SUITE_P(Faults, ClusterCountTest, ::testing::ValuesIn(kExFormFaults), RowName());

TEST_F(DiskSpaceTest, FailureLeavesTheOutputsAlone)
{
    // Both forms have to fail; with the Ex form alone failing, the cluster count would still
    // answer.
    winsim::FailCall("GetDiskFreeSpaceExA", 1, ERROR_NOT_READY);
    winsim::FailCall("GetDiskFreeSpaceA", 1, ERROR_NOT_READY);
    EXPECT_EQ(QueryDiskFreeSpace("C:", &available, &total, &free), 0);
    EXPECT_EQ(available, 1u);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(free, 3u);
}

}  // namespace
