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
