// Resource ids shared by setup.rc and the program: the setup dialog, its controls and the
// embedded update archive. Plain #defines, so the resource compiler can read this file too.
#pragma once

#define IDD_SETUP 101          // the wizard dialog template "SETUP"
#define IDR_UPDATE 102         // the update archive, resource type "UPDATE"
#define IDR_MANIFEST 1         // RT_MANIFEST 1: the loader's application manifest

// Controls of IDD_SETUP. IDOK (1) is Next, IDCANCEL (2) is Cancel.
#define IDC_BACK 4             // 戻る
#define IDC_INFO 1001          // the Info line: the page's message
#define IDC_DESTINATION 1002   // edit: destination base folder
#define IDC_BROWSE 1003        // 参照: folder browser
#define IDC_PICTURE 1004       // splash bitmap, image set at run time
#define IDC_SELECT0 1005       // radio button of installation type 0
#define IDC_SELECT1 1006       // ... type 1
#define IDC_SELECT2 1007       // ... type 2
#define IDC_DIRECTX 1008       // check box: run DirectX setup
#define IDC_INFO2 1009         // preview of the installation directory
