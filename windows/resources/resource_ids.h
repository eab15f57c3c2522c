/* Ids of the program's dialog resources and of the controls the code
   reaches. Included by the resource scripts, so it holds only #defines. */
#pragma once

/* Record options panel, shown inside the save dialog. */
#define IDD_RECORD_OPTIONS 104
#define IDC_TITLE_FRAME 1007
#define IDC_BIG_FONT 1008
#define IDC_TITLE_SECONDS 1009
#define IDC_TITLE_TEXT 1010
#define IDC_MOUSE_PRESS 1011
#define IDC_ELAPSED_TIME 1012
#define IDC_PAUSE_HOTKEY 1013
#define IDC_GIF_REPEAT_COUNT 1014
#define IDC_STOP_SECONDS 1015
#define IDC_WEBM_OPTIONS 1020
#define IDC_GIF_TRANSPARENCY 1022
#define IDC_AUTO_STOP 1023
#define IDC_STOP_SECONDS_LABEL 1024
#define IDC_DISPLAY_GROUP 1025
#define IDC_TITLE_SECONDS_LABEL 1026
#define IDC_GIF_REPEAT_LABEL 1027
#define IDC_EXACT_COLOURS 1028
#define IDC_OPTIONS_PROBLEM 1029

/* Main window: the see-through capture frame and the bar below it. */
#define IDD_MAIN_WINDOW 101
#define IDI_VISTREL 103
#define IDC_RECORD 1001
#define IDC_STOP 1002
#define IDC_STATUS 1003
#define IDC_MAX_FPS_LABEL 1004
#define IDC_MAX_FPS 1005
#define IDC_CAPTURE_FRAME 1006
#define IDC_CAPTURE_WIDTH 1008
#define IDC_CAPTURE_HEIGHT 1009
#define IDC_SIZE_TIMES_LABEL 1014
#define IDC_SIZE_LABEL 1015
#define IDC_INSERT 1016

/* Insert text frame dialog, opened while a recording is paused. Its Insert
   and Close buttons are IDOK and IDCANCEL. */
#define IDD_INSERT_TEXT_FRAME 105
#define IDC_INSERT_TEXT 1017
#define IDC_INSERT_SECONDS 1009
#define IDC_INSERT_ALPHA 1018
#define IDC_INSERT_DURATION_LABEL 1030
#define IDC_INSERT_ALPHA_LABEL 1031
#define IDC_INSERT_PROBLEM 1032
