// The installation layer's process-wide state.
#pragma once

// Every stage's state of the installation layer as at start-up.
void ResetInstallState();
