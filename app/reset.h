// Putting the whole program back to its start-up state.
#pragma once

// Every layer's process-wide state back to its start-up value. The entry point calls it first,
// so a run never depends on what an earlier run in the same process left behind (the host tests
// run many in one process).
void ResetProgramState();
