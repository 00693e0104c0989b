#include "ui/install_page.h"

#include "common/dialog.h"
#include "common/state.h"
#include "common/text.h"
#include "config/setup_config.h"
#include "install/installation.h"
#include "res/resource.h"
#include "ui/page_controls.h"

static void ShowCursorOf(LPCSTR cursor) { SetCursor(LoadCursorA(NULL, cursor)); }

// While the run works, Back and Cancel alone, and the wait cursor. The focus goes to Back: from
// there Enter or Space lead back to the destination page after a refused destination (on Cancel
// a Space would end the setup).
static void SetUpInstallPage(HWND dialog)
{
    ArrangeButtons(dialog, 1, 0, 1, DestinationControls, 3, IDC_BACK);
    ShowCursorOf(IDC_WAIT);
}

void ShowCompletionPage(HWND dialog)
{
    char text[kTextSize];
    FormatText(text, sizeof text, "「%s」のインストールが完了しました", SetupConfig.GameTitle);
    SetInfoText(dialog, "%s", text);
    SetDlgItemTextA(dialog, IDOK, "完了");
    ArrangeButtons(dialog, 0, 1, 0, NULL, 0, IDOK);
    // The run showed the wait cursor all along.
    ShowCursorOf(IDC_ARROW);
    SetForegroundWindow(dialog);
}

void RunInstallPage(HWND dialog)
{
    SetUpInstallPage(dialog);
    const char* refusal = NULL;
    InstallOutcome outcome = RunInstallation(dialog, &refusal);
    if (outcome == kInstallCompleted) {
        ShowCompletionPage(dialog);
        return;
    }
    AutoMode = 0;
    if (outcome == kInstallRolledBack) {
        EndDialog(dialog, -1);
        return;
    }
    SetInfoText(dialog, "%s", refusal);
    ShowCursorOf(IDC_ARROW);
}
