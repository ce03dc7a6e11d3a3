// Command ids of the menus, the popup menu and the accelerator table, with the ids the program
// has always used for them.
#pragma once

#include "win/types.h"

enum : WORD {
  // menu bar
  ID_TAKE_OPEN = 32774,
  ID_TAKE_SAVE = 32775,
  ID_TAKE_SAVE_AS = 32785,
  ID_SCENE_OPEN = 32788,
  ID_SCENE_SAVE = 32848,
  ID_SCENE_SAVE_AS = 32790,
  ID_MEDIA_OPEN = 32792,
  ID_MEDIA_SAVE = 32849,
  ID_MEDIA_SAVE_AS = 32794,
  ID_MOVIE_EXPORT = 32782,
  ID_SETTINGS = 32776,
  ID_APP_EXIT = 57665,
  ID_APPLY_TO_SCREEN = 32772,
  ID_PLAY_MODE = 32845,
  ID_CLEAR = 32846,
  ID_CLEAR_SCENE_PROPERTIES = 32847,
  ID_SCREEN_MODE = 32843,
  ID_APP_ABOUT = 57664,
  // popup "Media": the media pane's own commands
  ID_MEDIA_REPLACE = 32803,
  ID_MEDIA_DELETE = 32804,
  ID_MEDIA_RELOAD = 32805,
  ID_MEDIA_DEFAULT = 32842,
  // accelerators only
  ID_SCENE_RECALL_FIRST = 32806,
  ID_SCENE_RECALL_LAST = 32841,
  ID_TAKE_RECORD = 32851,
  ID_TAKE_STOP_PLAY = 32852,
};

// Menu resources: the menu bar and the popups of the scene-select and media panes.
enum : UINT {
  IDR_MAINFRAME = 128,
  IDR_POPUP = 130,
  IDB_SPLASH = 132,
};
