// SETUP.INI as a disc gives it, read by the setup program's loader on the simulated machine: any
// bytes must load or be refused with a box, and what loads stays within its fields, with every
// count inside its slots and every list item a text that ends in its slot.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <winsim/machine.h>

#include "config/ini.h"
#include "config/setup_config.h"

namespace {

void Require(bool holds)
{
    if (!holds) std::abort();
}

bool Ends(const char* slot, size_t size) { return std::memchr(slot, '\0', size) != nullptr; }

void CheckLoaded()
{
    const SetupConfigRecord& c = SetupConfig;
    for (const char* text : {c.CompanyName, c.GameTitle, c.GameDir, c.GameExe, c.UninstExe, c.GameClass})
        Require(Ends(text, kSlotSize));
    Require(c.SetupBmpLast >= 0 && c.SetupBmpLast < kSetupBmpSlots);
    Require(c.InstallSelects >= 1 && c.InstallSelects <= kInstallTypes);
    Require(c.Shortcuts <= kShortcutSlots);
    Require(c.AdditionalUninstallFileCount >= 0 && c.AdditionalUninstallFileCount <= kUninstallFileSlots);
    for (int t = 0; t < kInstallTypes; ++t) {
        Require(Ends(c.InstallTitle[t], kSlotSize));
        for (int i = 0; i < kInstallFileSlots; ++i) {
            Require(Ends(c.InstallFiles[t][i], kSlotSize));
            Require(c.InstallFileDisc[t][i] >= 0 && c.InstallFileDisc[t][i] < kDiscCount);
        }
    }
    for (int s = 0; s < kShortcutSlots; ++s)
        for (int f = 0; f < 3; ++f) Require(Ends(c.Shortcut[s][f], kSlotSize));
    for (int d = 0; d < kDiscCount; ++d) Require(Ends(c.DiskCheckFile[d], kSlotSize));
    Require(Ends(c.InstallDXMessage, sizeof c.InstallDXMessage) && Ends(c.SelectSetupMessage, sizeof c.SelectSetupMessage));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh machine now and then: it records every box and call, which would pile up.
    static unsigned runs = 0;
    static std::filesystem::path disc;
    if (runs++ % 1000 == 0) {
        winsim::Reset();
        disc = winsim::HostFolder("disc");
        winsim::AddDrive('Q', DRIVE_CDROM, disc);
    }
    if (size > 64 * 1024) return 0;
    winsim::WriteHostFile(disc / "SETUP.INI", std::string(reinterpret_cast<const char*>(data), size));
    ResetConfigState();
    std::strcpy(SetupIniPath, "Q:\\SETUP.INI");
    // A faulty file brings up one box; the player closes it.
    if (winsim::UserStepsLeft() == 0) winsim::ScriptUser({winsim::Answer(IDOK)});
    if (LoadSetupConfig()) CheckLoaded();
    return 0;
}
