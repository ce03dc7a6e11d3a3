// The program's string table: the texts of its message boxes and notices, registered as
// "RT_STRING" resources of "Velmora.exe" and looked up by id.
#pragma once

#include "mfc/cstring.h"
#include "win/types.h"

// String ids of the program's messages.
enum : UINT {
  IDS_ENGINE_INIT_FAILED = 61204,
  IDS_MEDIA_DUPLICATE = 61208,
  IDS_MEDIA_RELOAD_CONFIRM = 61209,
  IDS_MEDIA_RESET_FAILED = 61210,
  IDS_MEDIA_STORE_FAILED = 61211,
  IDS_MEDIA_LOAD_FAILED = 61212,
  IDS_FLOW_LOAD_FAILED = 61205,
  IDS_MEDIA_RETRY_DEFAULT = 61213,
  IDS_MEDIA_FATAL = 61214,
  IDS_SCENE_LOAD_FAILED = 61215,
  IDS_SCENE_STORE_FAILED = 61216,
  IDS_TAKE_CHANGED = 61217,
  IDS_TAKE_LOAD_FAILED = 61218,
  IDS_TAKE_STORE_FAILED = 61219,
  IDS_TAKE_LOAD_CONFIRM = 61220,
  IDS_SCENE_CHANGED = 61221,
  IDS_MEDIA_CHANGED = 61222,
  IDS_MEDIA_LOAD_CONFIRM = 61223,
  IDS_SETTINGS_CAPTION = 61224,
  IDS_NOT_A_WAVE_FILE = 61225,
  IDS_SETTINGS_CHANGED = 61226,
  IDS_HIGH_VIDEO_MEMORY = 61227,
  IDS_SCREEN_MODE = 61228,
  IDS_SKIN_MISSING = 61229,
  IDS_LOW_VIDEO_MEMORY = 61230,
  IDS_DIRECTX_INIT_FAILED = 61232,
  IDS_TAKE_SCENES_BAD = 61236,
  IDS_TAKE_MEDIA_BAD = 61237,
  IDS_DIRECTX_DOWNLOAD_URL = 61238,
  IDS_DIRECTX_MISSING = 61239,
  IDS_EXPORT_NO_SOUND = 61240,
  // the program's own: a movie file that could not be written
  IDS_EXPORT_WRITE_FAILED = 61250,
  // the program's own: settings the operator changed that could not be stored
  IDS_SETTINGS_STORE_FAILED = 61251,
  // the program's own: a media set that could not be read, the media in use staying
  IDS_MEDIA_LOAD_KEPT = 61260,
  IDS_TAKE_MEDIA_KEPT = 61261,
  // the program's own: media that scenes use could not be loaded at start
  IDS_MEDIA_MISSING_AT_START = 61262,
  // the program's own: a medium chosen for a media slot that cannot be loaded
  IDS_MEDIA_REFUSED = 61270,
  // the program's own: a sound file that cannot be opened or read at all (the first sentence of
  // the sound-track message, without its word on the sampling rate)
  IDS_SOUND_FILE_UNREADABLE = 61271,
  // the program's own: a scene whose stored state does not read whole, refused at recall
  IDS_SCENE_RECALL_REFUSED = 61280,
};

inline constexpr const char* kVelmoraModule = "Velmora.exe";

// Registers the table once; later calls do nothing.
void velmRegisterStringTable();
// The text of the id, or an empty text for an id the table does not hold.
CString velmLoadString(UINT id);
