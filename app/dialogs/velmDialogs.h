// The modal dialogs the main frame opens. Each returns what the main frame needs from it; the
// dialog classes themselves live in ui/.
#pragma once

#include "win/types.h"

class QWidget;
class TakeData;
class CQelRenderEngine;
class velmScreenView;

// The settings sheet over parent; true after OK.
// The capture devices it lists are the engine's, when given.
bool velmRunSettingsSheet(QWidget* parent, CQelRenderEngine* engine = nullptr);
// The screen-size dialog with the current mode; true after OK with the chosen mode.
bool velmRunScreenSizeDialog(QWidget* parent, int& mode);
// The video memory it shows is the output view's device's, when given.
void velmRunAboutBox(QWidget* parent, velmScreenView* view = nullptr);
// The take-info dialog: whether the scene bank (bit 0) and the media set (bit 1) go with the
// take; true after OK.
bool velmRunTakeInfoDialog(QWidget* parent, BYTE& flags);
// The sound-track dialog on the take; true after OK, when the take holds the new choice.
bool velmRunSoundTrackDialog(QWidget* parent, TakeData* take);
