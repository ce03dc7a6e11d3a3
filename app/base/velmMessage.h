// String-table messages: the text of a string id in a message box captioned "velmora",
// system-modal. The program's host (the application) stands around each message: the splash goes
// first and the main frame is modal while the box is up.
#pragma once

#include "win/types.h"

class IvelmMessageHost {
 public:
  virtual ~IvelmMessageHost() = default;
  virtual void BeginMessage() = 0;
  virtual void EndMessage() = 0;
};

// Null when no program runs (tests): the box is then shown alone. The caller keeps ownership.
void velmSetMessageHost(IvelmMessageHost* host);
IvelmMessageHost* velmGetMessageHost();

// Returns the message box's answer (IDOK, IDYES, ...).
int velmShowMessage(UINT id, UINT style);
