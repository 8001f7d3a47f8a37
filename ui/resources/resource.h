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

// The optional pages: folder, licence, launch box, and the buttons between pages.
#define IDC_BTN_BACK 1010
#define IDC_BTN_NEXT 1011
#define IDC_FOLDER_PROMPT 1012
#define IDC_FOLDER_EDIT 1013
#define IDC_BTN_BROWSE 1014
#define IDC_SPACE_REQUIRED 1015
#define IDC_SPACE_AVAILABLE 1016
#define IDC_PAGE_REASON 1017
#define IDC_LICENSE_PROMPT 1018
#define IDC_LICENSE_TEXT 1019
#define IDC_LICENSE_ACCEPT 1020
#define IDC_LICENSE_DECLINE 1021
#define IDC_LAUNCH_CHECK 1022
