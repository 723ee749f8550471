// Resource ids of the launcher: the dialog templates, controls, bitmaps,
// picture, icon and strings that it loads from its resource library
// Brevanix.dll (and the icon of its own resources). The numbers are the
// library's: a library built for the launcher carries these ids, so they never
// change. The launcher's code and the resource scripts both include this
// header; it holds plain #defines only, which the resource compiler reads too.
// Faces of a skinned button come in fours: normal, pressed, hover, disabled.
#ifndef BREVANIX_RESOURCE_IDS_H
#define BREVANIX_RESOURCE_IDS_H

// ---------------------------------------------------------------------------
// Icon and strings

// The application icon; the launcher's own resources carry one under the same
// id, which serves wherever the library has none.
#define IDI_LAUNCHER 128

// Names of the two file mappings that hold a launcher's process id: the
// instance whose window is raised, and this launcher's own.
#define IDS_FOREIGN_INSTANCE_MAPPING 801
#define IDS_LAUNCHER_ID_MAPPING 802

// ---------------------------------------------------------------------------
// The frame: a caption-less dialog showing a PNG picture with its alpha channel

#define IDD_FRAME 1154
#define IDR_FRAME_PICTURE 1153  // resource type "PNG", 1122 x 692 pixels

// ---------------------------------------------------------------------------
// The main window

#define IDD_MAIN_WINDOW 9

#define IDC_MAIN_WEB_PAGE 1001
#define IDC_MAIN_REGISTRATION 1005
#define IDC_MAIN_SERVER_TREE 1006
#define IDC_MAIN_START_GAME 1010
#define IDC_MAIN_STOP 1011  // stops and closes
#define IDC_MAIN_START_UPDATE 1012
#define IDC_MAIN_MINIMISE 1013
#define IDC_MAIN_TOTAL_PERCENT 1015
#define IDC_MAIN_CURRENT_VERSION 1016
#define IDC_MAIN_CLOSE 1017  // stops and closes, as the stop button
#define IDC_MAIN_SETTINGS 1018
#define IDC_MAIN_UPDATING_INDICATOR 1019
#define IDC_MAIN_LATEST_VERSION 1020
#define IDC_MAIN_STATUS_LINE 1021
#define IDC_MAIN_CURRENT_FILE 1022
#define IDC_MAIN_DOWNLOAD 1023
#define IDC_MAIN_FILE_PERCENT 1024
#define IDC_MAIN_FORUM 1046
#define IDC_MAIN_TOTAL_BAR 1048
#define IDC_MAIN_FILE_BAR 1049
#define IDC_MAIN_OFFICIAL_SITE 1056
// A plain button, not shown, that opens the local network's test page.
#define IDC_MAIN_TEST_PAGE 1057
#define IDC_MAIN_RECHARGE 1060
#define IDC_MAIN_CUSTOMER_SERVICE 1061
#define IDC_MAIN_PROGRESS_LABEL 1968

// Faces of the main window's buttons. The start-update and start-game
// buttons share the start faces; the updating indicator has one busy face and
// a dim face for its other three.
#define IDB_START_NORMAL 1062
#define IDB_START_PRESSED 1064
#define IDB_START_HOVER 1063
#define IDB_START_DISABLED 1964
#define IDB_STOP_NORMAL 1090
#define IDB_STOP_PRESSED 1092
#define IDB_STOP_HOVER 1091
#define IDB_STOP_DISABLED 1965
#define IDB_SETTINGS_NORMAL 1100
#define IDB_SETTINGS_PRESSED 1102
#define IDB_SETTINGS_HOVER 1101
#define IDB_SETTINGS_DISABLED 1103
#define IDB_UPDATING_INDICATOR 1083
#define IDB_UPDATING_INDICATOR_DIM 1966
#define IDB_REGISTRATION_NORMAL 1093
#define IDB_REGISTRATION_PRESSED 1095
#define IDB_REGISTRATION_HOVER 1094
#define IDB_REGISTRATION_DISABLED 1096
#define IDB_RECHARGE_NORMAL 1084
#define IDB_RECHARGE_PRESSED 1086
#define IDB_RECHARGE_HOVER 1085
#define IDB_RECHARGE_DISABLED 1087
#define IDB_OFFICIAL_SITE_NORMAL 1065
#define IDB_OFFICIAL_SITE_PRESSED 1067
#define IDB_OFFICIAL_SITE_HOVER 1066
#define IDB_OFFICIAL_SITE_DISABLED 1068
#define IDB_FORUM_NORMAL 1075
#define IDB_FORUM_PRESSED 1077
#define IDB_FORUM_HOVER 1076
#define IDB_FORUM_DISABLED 1078
#define IDB_CUSTOMER_SERVICE_NORMAL 1079
#define IDB_CUSTOMER_SERVICE_PRESSED 1081
#define IDB_CUSTOMER_SERVICE_HOVER 1080
#define IDB_CUSTOMER_SERVICE_DISABLED 1082
#define IDB_MINIMISE_NORMAL 1059
#define IDB_MINIMISE_PRESSED 1961
#define IDB_MINIMISE_HOVER 1060
#define IDB_MINIMISE_DISABLED 1962
#define IDB_CLOSE_NORMAL 1058
#define IDB_CLOSE_PRESSED 1070
#define IDB_CLOSE_HOVER 1069
#define IDB_CLOSE_DISABLED 1963
#define IDB_DOWNLOAD_NORMAL 1000
#define IDB_DOWNLOAD_PRESSED 1002
#define IDB_DOWNLOAD_HOVER 1001
#define IDB_DOWNLOAD_DISABLED 1003

// Progress bars: the empty channel, and the filled file and total bars.
#define IDB_BAR_EMPTY 1089
#define IDB_FILE_BAR 1088
#define IDB_TOTAL_BAR 1160

// The server tree's rows and the skin of its scroll bars (nine square cells
// across, three rows down).
#define IDB_TREE_ROW 1157
#define IDB_TREE_ROW_HOVER 1158
#define IDB_TREE_ROW_SELECTED 1112
#define IDB_TREE_SCROLL_SKIN 1111

// ---------------------------------------------------------------------------
// The skinned message box

#define IDD_MESSAGE_BOX 1117

#define IDC_MESSAGE_BOX_TITLE 400
#define IDC_MESSAGE_BOX_OK 401  // the one button of a one-button box
#define IDC_MESSAGE_BOX_TEXT 402
#define IDC_MESSAGE_BOX_PAIR_OK 403  // OK beside Cancel
#define IDC_MESSAGE_BOX_CANCEL 404

// The background; its pure green pixels are cut out of the window.
#define IDB_MESSAGE_BOX_BACKGROUND 1119
// The box's buttons have no disabled face of their own: hover serves.
#define IDB_MESSAGE_BOX_OK_NORMAL 1122
#define IDB_MESSAGE_BOX_OK_PRESSED 1120
#define IDB_MESSAGE_BOX_OK_HOVER 1121
#define IDB_MESSAGE_BOX_CANCEL_NORMAL 1162
#define IDB_MESSAGE_BOX_CANCEL_PRESSED 1161
#define IDB_MESSAGE_BOX_CANCEL_HOVER 1163

// ---------------------------------------------------------------------------
// The game settings dialog: a tab control with the video and audio pages

#define IDD_GAME_SETTINGS 1004
#define IDC_SETTINGS_TAB 1027
#define IDC_SETTINGS_CLOSE 1060

// The video page.
#define IDD_VIDEO_PAGE 1006
#define IDC_VIDEO_LABEL_RESOLUTION 1008
#define IDC_VIDEO_RESOLUTION 1009
#define IDC_VIDEO_SAVE 1013
#define IDC_VIDEO_DEFAULTS 1015
#define IDC_VIDEO_AUTOSET_ON 1030
#define IDC_VIDEO_AUTOSET_OFF 1031
#define IDC_VIDEO_PRESET_HIGH 1032
#define IDC_VIDEO_PRESET_MEDIUM 1033
#define IDC_VIDEO_PRESET_LOW 1034
#define IDC_VIDEO_ANISOTROPY 1035
// The fifteen manual level buttons run from IDC_VIDEO_SHADOW_HIGH to
// IDC_VIDEO_EFFECT_OFF without a gap.
#define IDC_VIDEO_SHADOW_HIGH 1036
#define IDC_VIDEO_SHADOW_MEDIUM 1037
#define IDC_VIDEO_SHADOW_LOW 1038
#define IDC_VIDEO_LIGHT_ON 1039
#define IDC_VIDEO_LIGHT_OFF 1040
#define IDC_VIDEO_SURFACE_HIGH 1041
#define IDC_VIDEO_SURFACE_MEDIUM 1042
#define IDC_VIDEO_SURFACE_LOW 1043
#define IDC_VIDEO_DISTANCE_FAR 1044
#define IDC_VIDEO_DISTANCE_MEDIUM 1045
#define IDC_VIDEO_DISTANCE_NEAR 1046
#define IDC_VIDEO_WATER_HIGH 1047
#define IDC_VIDEO_WATER_LOW 1048
#define IDC_VIDEO_EFFECT_ON 1049
#define IDC_VIDEO_EFFECT_OFF 1050
#define IDC_VIDEO_LABEL_AUTOSET 1053
#define IDC_VIDEO_LABEL_ANISOTROPY 1054
#define IDC_VIDEO_LABEL_SHADOW 1055
#define IDC_VIDEO_LABEL_LIGHT 1056
#define IDC_VIDEO_LABEL_SURFACE 1057
#define IDC_VIDEO_LABEL_DISTANCE 1058
#define IDC_VIDEO_LABEL_WATER_EFFECT 1059

// The audio page.
#define IDD_AUDIO_PAGE 1005
#define IDC_AUDIO_DEFAULTS 505
#define IDC_AUDIO_SOUND_ON 1008
#define IDC_AUDIO_LOOP_ON 1010
#define IDC_AUDIO_LOOP_OFF 1011
#define IDC_AUDIO_ATTACK_SOUND 1012
#define IDC_AUDIO_NPC_SOUND 1013
#define IDC_AUDIO_SAVE 1014
#define IDC_AUDIO_BACK_SOUND 1015
#define IDC_AUDIO_UI_SOUND 1016
#define IDC_AUDIO_SCENE_SOUND 1017
#define IDC_AUDIO_PLAYER_SOUND 1018
// The seven volume sliders in volume order, without a gap: the code reaches
// each as IDC_AUDIO_FIRST_SLIDER plus its volume index.
#define IDC_AUDIO_MASTER_SLIDER 1052
#define IDC_AUDIO_BACK_SLIDER 1053
#define IDC_AUDIO_UI_SLIDER 1054
#define IDC_AUDIO_SCENE_SLIDER 1055
#define IDC_AUDIO_PLAYER_SLIDER 1056
#define IDC_AUDIO_ATTACK_SLIDER 1057
#define IDC_AUDIO_NPC_SLIDER 1058
#define IDC_AUDIO_FIRST_SLIDER IDC_AUDIO_MASTER_SLIDER

#endif  // BREVANIX_RESOURCE_IDS_H
