// Resource ids shared by the resource script and the code.
#pragma once

#define IDD_WIZARD 102
#define IDR_MAINFRAME 128

#define IDC_LOGO_AREA 1000
#define IDC_MESSAGE 1001
#define IDC_BTN_INSTALL 1002
#define IDC_BTN_CANCEL 1003
#define IDC_BTN_UNINSTALL 1004
#define IDC_BTN_FINISH 1005
#define IDC_PROGRESS 1008
#define IDC_DETAIL 1009
