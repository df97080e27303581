// Resource and control IDs of the module's dialogs.
#pragma once

// The controls of a dialog take the thousands block named by its hundreds digit, as 501 with 5000
// to 5010 and 201 with 2000 and 2001.
#define IDD_GOTO        501
#define IDC_GOTO_LAT    5000
#define IDC_GOTO_LON    5001
#define IDC_GOTO_ALT    5002
#define IDC_GOTO_HDG    5003
#define IDC_GOTO_RECENT 5004
#define IDC_GOTO_CLEAR  5005
#define IDC_GOTO_CURRENT 5006
#define IDC_GOTO_DELETE 5007
#define IDC_GOTO_DELETE_ALL 5008
#define IDC_GOTO_UNITS  5009
#define IDC_GOTO_STATUS 5010

#define IDD_FLIGHT_SELECT      301
#define IDC_FLIGHT_LIST        3000
#define IDC_FLIGHT_DESCRIPTION 3001
#define IDC_FLIGHT_DELETE      3002

#define IDD_FLIGHT_SAVE        401
#define IDC_SAVE_TITLE         4000
#define IDC_SAVE_DESCRIPTION   4001

#define IDD_NAV_RADIOS         601
#define IDD_COM_RADIOS         701
#define IDC_COM1_FREQUENCY     7000
#define IDD_AUTOPILOT          800

// Sharing 101 does not clash, as icons and dialogs are separate resource types; the About template
// holds the icon as an SS_ICON static.
#define IDI_KIV                101
#define IDD_ABOUT              101
#define IDC_ABOUT_MODEL        1000
#define IDC_ABOUT_INSTRUCTIONS 1001
#define IDC_ABOUT_RANDOM       1002
#define IDC_ABOUT_SEQUENTIAL   1003
#define IDC_ABOUT_NEXT         1004
#define IDC_ABOUT_TITLE        1005

// The two check boxes are set from the globals at WM_INITDIALOG and read back on Ok.
#define IDD_OPTIONS            201
#define IDC_OPTIONS_DEBUG      2000
#define IDC_OPTIONS_LOCAL_TIME 2001
