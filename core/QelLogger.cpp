/*
 * Writes timestamped entries to a log file, reopening it in append mode for each entry and turning
 * each newline into CR LF. The constructor removes any old file, takes the level from its second
 * argument and writes a banner. WriteMessage builds one entry and drops it when its level is above
 * the logger's. write returns 1 on success and 0 on failure, and Failed reports only the first
 * failure on stderr.
 */
#include "QelLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The log is a Windows text-mode file: each "\n" reaches the disk as CR LF.
std::string ToCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

CQelLogger::CQelLogger(const char* path, const char* level) : m_strPath(path ? path : "") {
  ::unlink(m_strPath.c_str());
  std::string upper = level ? level : "";
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // "trc" or any other casing gives level 1, so traces pass the check in WriteMessage; any other
  // text, or null, gives 0.
  m_iLevel = upper == "TRC" ? 1 : 0;
  write("velmora Render Engine Logger Version 1.00\n");
  write("Log of one run of the render engine; times are local.\n");
  write("\n");
}

CQelLogger::~CQelLogger() = default;

void CQelLogger::WriteMessage(int level, const char* text, const char* detail) {
  if (level > m_iLevel) return;
  std::string line = GetTimeInfoString();
  line += ' ';
  // An entry reads: the time, a space, a trace marker for level 1 only, a tab, then the text.
  line += level == 1 ? "trace  " : "";
  line += '\t';
  line += text ? text : "";
  line += '\n';
  if (detail) {
    line += "-------[";
    line += detail;
    line += "]\n";
  }
  write(line);
}

void CQelLogger::WriteMessage(int level, const char* text, HRESULT hr) {
  char detail[40];
  std::snprintf(detail, sizeof detail, "DirectX Error : %x", static_cast<unsigned>(hr));
  WriteMessage(level, text, detail);
}

int CQelLogger::write(const std::string& text) {
  const int fd = ::open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Failed(errno);  // the text is lost, as a log must never stop the show
  const std::string bytes = ToCrLf(text);
  // one write call per entry, so lines of two threads never interleave
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  // A short write sets no errno, so ENOSPC is reported as its reason; the file is closed whatever
  // the outcome of the write.
  const int error = n < 0 ? errno : ENOSPC;
  const bool closed = ::close(fd) == 0;
  if (n != static_cast<ssize_t>(bytes.size())) return Failed(error);
  // A failed close still counts as a failed write.
  return closed ? 1 : Failed(errno);
}

int CQelLogger::Failed(int error) {
  if (!m_bFailureSaid.exchange(true))
    std::fprintf(stderr, "velmora: the log cannot be written: %s [%s]\n", std::strerror(error), m_strPath.c_str());
  return 0;
}

std::string CQelLogger::GetTimeInfoString() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // Only the milliseconds within the current second are kept, e.g. 1234567 ms since the epoch
  // gives 567, printed as ".567".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return buf;
}
