// Failures of files the operator named (and of the program's own settings and media): each is
// written to the log with the path and the system's reason, and the ones the operator asked for
// are shown as the program's message, so no failed open, read or write passes in silence.
#pragma once

#include <string>

#include "win/types.h"

class CQelLogger;

// The log the reports go to: the engine's, while there is one (null before and after).
void velmSetFileLogger(CQelLogger* logger);

// One message line in the log, with the detail line; without a log it goes to the terminal.
// Whether it reached the log.
bool velmLogMessage(const char* text, const char* detail);

// The system's reason for an errno value (or "not a regular file" for win::kNotRegularFile); 0
// means the file was read but its contents were not what the program can use.
std::string velmFileReason(int osError);

// One log line "what: reason" with the path on the detail line.
void velmLogFileFailure(const char* what, const char* path, int osError);
void velmLogFileFailure(const char* what, const char* path, const char* reason);

// Logs as above, then shows the string-table message (exclamation icon, the program's caption);
// returns the message box's answer.
int velmReportFileFailure(UINT messageId, const char* what, const char* path, int osError);
int velmReportFileFailure(UINT messageId, const char* what, const char* path, const char* reason);
