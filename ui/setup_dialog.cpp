#include "ui/setup_dialog.h"

#include "common/dialog.h"
#include "common/paths.h"
#include "common/state.h"
#include "common/text.h"
#include "config/setup_config.h"
#include "res/resource.h"
#include "ui/destination.h"
#include "ui/dialog_bitmap.h"
#include "ui/install_page.h"
#include "ui/page_controls.h"
#include "ui/install_sizes.h"

const int SelectButtonIds[3] = {IDC_SELECT0, IDC_SELECT1, IDC_SELECT2};

int WizardPage;
int BusyFlag;
int DirectXChosen;

static unsigned RandomState;

void SeedRandom(unsigned seed) { RandomState = seed; }

int NextRandom()
{
    RandomState = RandomState * 214013u + 2531011u;
    return static_cast<int>((RandomState >> 16) & 0x7FFF);
}

void ResetDialogState()
{
    WizardPage = kWelcomePage;
    BusyFlag = 0;
    DirectXChosen = 0;
    RandomState = 0;
    SetupBitmap = NULL;
    DefaultDestination[0] = '\0';
}

static int TypeCount()
{
    int count = SetupConfig.InstallSelects;
    return count < 0 ? 0 : count > 3 ? 3 : count;
}

// The splash bitmap: one of the configured names, picked by the pseudo-random generator.
static int LoadSplashBitmap(HWND window)
{
    int names = SetupConfig.SetupBmpLast + 1;
    int index = names > 0 ? NextRandom() * names / 32768 : 0;
    const char* name = SetupConfig.SetupBmp[index];
    char path[MAX_PATH];
    // A name too long for a path cannot be opened; the box names it as configured.
    if (!CopyText(path, sizeof path, SourceRoot) || !AppendPath(path, name)) CopyText(path, sizeof path, name);
    return LoadDialogBitmap(window, IDC_PICTURE, path);
}

static void LabelTypeButtons(HWND window)
{
    for (int i = 0; i < TypeCount(); ++i) {
        char size[kTextSize];
        if (FormatSize(static_cast<long long>(SetupConfig.InstallSize[i]), size, sizeof size) == NULL) size[0] = '\0';
        char label[kTextSize];
        FormatText(label, sizeof label, "%s  ( 約 %s )", SetupConfig.InstallTitle[i], size);
        SetDlgItemTextA(window, SelectButtonIds[i], label);
    }
}

static void ShowTypeButtons(HWND window)
{
    for (int i = 0; i < TypeCount(); ++i) ShowDlgControl(window, SelectButtonIds[i], SW_SHOW);
}


int InitSetupDialog(HWND window)
{
    SetupWindow = window;
    BusyFlag = 0;
    WizardPage = kWelcomePage;
    // A DefaultSelect outside the configured types would name a radio button and an
    // installation type that do not exist: the first type is taken instead.
    InstallType = SetupConfig.DefaultSelect >= 0 && SetupConfig.DefaultSelect < TypeCount() ? SetupConfig.DefaultSelect : 0;
    DirectXChosen = 0;
    SetWindowTextA(window, WindowCaption);
    if (!LoadSplashBitmap(window)) {
        EndDialog(window, -1);
        return 0;
    }
    if (!SHGetSpecialFolderPathA(window, LocalAppDataPath, CSIDL_LOCAL_APPDATA, TRUE)) LocalAppDataPath[0] = '\0';
    LabelTypeButtons(window);
    for (int id : SelectButtonIds) ShowDlgControl(window, id, SW_HIDE);
    SetInfoText(window, "「%s」のインストールを開始します", SetupConfig.GameTitle);
    if (SetupConfig.DirectXSetupFlags != 0) {
        ShowDlgControl(window, IDC_DIRECTX, SW_SHOW);
        CheckDlgButton(window, IDC_DIRECTX, DirectXChosen ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(window, IDC_DIRECTX, SetupConfig.InstallDXMessage);
    }
    ArrangeButtons(window, 0, 1, 1, NULL, 0, 0);
    return 1;
}

void ShowSelectionPage(HWND window)
{
    SetInfoText(window, "%s", SetupConfig.SelectSetupMessage);
    ShowTypeButtons(window);
    const int hide[] = {IDC_DESTINATION, IDC_BROWSE, IDC_INFO2, IDC_DIRECTX};
    ArrangeButtons(window, 0, 1, 1, hide, SetupConfig.DirectXSetupFlags != 0 ? 4 : 3, 0);
    CheckRadioButton(window, IDC_SELECT0, IDC_SELECT2, SelectButtonIds[InstallType]);
}

void ShowDestinationPage(HWND window)
{
    SetInfoText(window, "%s", "インストール先を指定して下さい");
    for (int id : DestinationControls) ShowDlgControl(window, id, SW_SHOW);
    ArrangeButtons(window, 1, 1, 1, SelectButtonIds, TypeCount(), 0);
    // The edit starts from the default each time the page is shown, whatever was typed before.
    GetDefaultDestination();
    CopyText(DestinationBase, sizeof DestinationBase, DefaultDestination);
    SendDlgItemMessageA(window, IDC_DESTINATION, EM_LIMITTEXT, MAX_PATH, 0);
    SetDlgItemTextA(window, IDC_DESTINATION, DestinationBase);  // its EN_CHANGE fills the preview
    SendDlgItemMessageA(window, IDC_DESTINATION, EM_SETSEL, 0, -1);
    FocusDlgControl(window, IDC_DESTINATION);
}

static void RunPage(HWND window)
{
    switch (WizardPage) {
    case kWelcomePage: ShowSelectionPage(window); break;
    case kTypePage: ShowDestinationPage(window); break;
    case kDestinationPage: RunInstallPage(window); break;
    case kInstallPage: EndDialog(window, 0); break;
    default: break;
    }
}

// The dialog manager sends IDCANCEL for Esc or the caption's close box even while Cancel is
// disabled (Enter it holds back while the default button is), and a command posted to the
// dialog comes whatever the buttons' state; a disabled button must do nothing, or Esc on the
// completion page would take the finished installation for an interrupted one.
static int ButtonEnabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) ? 1 : 0; }

static void NextOrBack(HWND window, int id)
{
    if (BusyFlag || !ButtonEnabled(window, id)) return;
    BusyFlag = 1;
    SetInfoText(window, "%s", "");
    if (id == IDC_BACK) WizardPage -= 2;
    RunPage(window);
    // Posted, not sent: the press is handled once this one has returned and BusyFlag is 0.
    if (AutoMode) PostMessageA(window, WM_COMMAND, IDOK, 0);
    ++WizardPage;
    BusyFlag = 0;
}

static void ButtonClicked(HWND window, int id)
{
    switch (id) {
    case IDOK:
    case IDC_BACK: NextOrBack(window, id); break;
    case IDCANCEL:
        if (!BusyFlag && ButtonEnabled(window, IDCANCEL)) EndDialog(window, -1);
        break;
    case IDC_BROWSE:
        if (WizardPage == kDestinationPage) BrowseForDestination(window);
        break;
    case IDC_SELECT0:
    case IDC_SELECT1:
    case IDC_SELECT2:
        InstallType = id - IDC_SELECT0;
        CheckRadioButton(window, IDC_SELECT0, IDC_SELECT2, id);
        break;
    case IDC_DIRECTX:
        DirectXChosen = ~DirectXChosen;
        CheckDlgButton(window, IDC_DIRECTX, DirectXChosen ? BST_CHECKED : BST_UNCHECKED);
        break;
    default: break;
    }
}

INT_PTR CALLBACK SetupDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_SETCURSOR:
        if (!BusyFlag) return 0;
        SetCursor(LoadCursorA(NULL, IDC_WAIT));
        // The control under the mouse asks the dialog first and keeps the wait cursor only when
        // the answer is TRUE; the dialog manager answers with DWLP_MSGRESULT, not with the 1
        // returned here (without it the buttons showed the arrow).
        SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
        return 1;
    case WM_INITDIALOG:
        // 0: the dialog manager leaves the focus alone.
        if (InitSetupDialog(window) && AutoMode) PostMessageA(window, WM_COMMAND, IDOK, 0);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) ButtonClicked(window, LOWORD(wParam));
        else if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == IDC_DESTINATION) ShowInstallDirPreview(window);
        return 0;
    default: return 0;
    }
}

INT_PTR RunSetupDialog()
{
    return DialogBoxParamA(ModuleInstance, MAKEINTRESOURCEA(IDD_SETUP), NULL, SetupDialogProc, 0);
}
