#include "install/game_explorer.h"
#include "machine_fixture.h"

namespace {

class GameExplorerTest : public MachineTest {};

TEST_F(GameExplorerTest, ProbeGameExplorerCreatesAndReleasesTheObject)
{
    // The main thread is single-threaded already: the probe's request for the multithreaded
    // apartment is refused and must not undo the main thread's initialisation.
    ASSERT_EQ(CoInitialize(NULL), S_OK);
    EXPECT_EQ(ProbeGameExplorer(), 0) << "no Game Explorer on this machine";
    winsim::InstallGameExplorer();
    EXPECT_EQ(ProbeGameExplorer(), 1) << "Game Explorer asked for its own interface";
    EXPECT_EQ(winsim::LiveComObjects(), 0) << "the probe's object released";
    EXPECT_EQ(winsim::ComInitCount(), 1) << "the main thread's initialisation left as it was";
}

}  // namespace
