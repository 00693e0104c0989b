#include "install/game_explorer.h"
#include "machine_fixture.h"

namespace {

class GameExplorerTest : public MachineTest {};

// A stand-in Game Explorer object that counts its references.
class FakeExplorer : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    ULONG references = 1;
};

const CLSID kGameExplorer = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};

TEST_F(GameExplorerTest, ProbeGameExplorerCreatesAndReleasesTheObject)
{
    EXPECT_EQ(ProbeGameExplorer(), 0);

    FakeExplorer explorer;
    winsim::RegisterComClass(kGameExplorer, [&](REFIID, void** object) {
        *object = &explorer;
        explorer.AddRef();
        return S_OK;
    });
    // The main thread is single-threaded already: the probe's request for the multithreaded
    // apartment is refused and must not undo the main thread's initialisation.
    ASSERT_EQ(CoInitialize(NULL), S_OK);
    EXPECT_EQ(ProbeGameExplorer(), 1);
    EXPECT_EQ(explorer.references, 1u);
    EXPECT_EQ(CoInitialize(NULL), S_FALSE);  // still initialised
}

}  // namespace
