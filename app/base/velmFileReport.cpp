/*
 * Reports file failures to the engine's log, or to stderr while no log is set, with the path on
 * the detail line. The logger pointer is atomic because the output view sets it on the UI thread
 * while the render thread's reports read it. The int overloads turn errno into text first. The
 * Report variants log first and then show the string-table message.
 */
#include "velmFileReport.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "QelLogger.h"
#include "velmMessage.h"
#include "velmUIServices.h"
#include "win/inputfile.h"

namespace {

// Set and cleared by the output view on the UI thread; the render thread's reports read it.
std::atomic<CQelLogger*> g_fileLogger{nullptr};

}  // namespace

void velmSetFileLogger(CQelLogger* logger) { g_fileLogger.store(logger); }

std::string velmFileReason(int osError) {
  // An osError of 0 means the file was read but its contents could not be used, so this text
  // replaces a system reason.
  if (osError == 0) return "the contents are damaged or of a kind the program cannot use";
  return win::FileErrorText(osError);
}

bool velmLogMessage(const char* text, const char* detail) {
  if (CQelLogger* logger = g_fileLogger.load()) {
    logger->WriteMessage(0, text, detail ? detail : "");
    return true;
  }
  // Without a log (start-up, shutdown, tests) the reason still reaches the terminal.
  std::fprintf(stderr, "velmora: %s [%s]\n", text, detail ? detail : "");
  return false;
}

void velmLogFileFailure(const char* what, const char* path, const char* reason) {
  std::string line = what ? what : "file";
  line += ": ";
  line += reason ? reason : "unknown error";
  velmLogMessage(line.c_str(), path);
}

void velmLogFileFailure(const char* what, const char* path, int osError) {
  velmLogFileFailure(what, path, velmFileReason(osError).c_str());
}

int velmReportFileFailure(UINT messageId, const char* what, const char* path, const char* reason) {
  // The line is logged before the box appears, so the reason is kept whatever the operator
  // answers.
  velmLogFileFailure(what, path, reason);
  return velmShowMessage(messageId, MB_ICONEXCLAMATION);
}

int velmReportFileFailure(UINT messageId, const char* what, const char* path, int osError) {
  return velmReportFileFailure(messageId, what, path, velmFileReason(osError).c_str());
}
