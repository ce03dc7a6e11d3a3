// The system's text log ("velmora.log"): every write opens, appends and closes the file, so the
// log survives a crash up to its last line.
#pragma once

#include <atomic>
#include <string>

#include "win/types.h"

class CQelLogger {
 public:
  // Deletes an existing file at path and writes the banner; level "TRC" (any case) also logs
  // traces, anything else messages only.
  CQelLogger(const char* path, const char* level);
  virtual ~CQelLogger();

  // Level 0 is a message, 1 a trace; an entry above the logger's level is dropped. A non-null
  // detail (even an empty one) adds a detail line.
  void WriteMessage(int level, const char* text, const char* detail = nullptr);
  void WriteMessage(int level, const char* text, HRESULT hr);

  int GetLevel() const { return m_iLevel; }
  const std::string& GetPath() const { return m_strPath; }

 private:
  int write(const std::string& text);
  int Failed(int error);
  static std::string GetTimeInfoString();

  std::string m_strPath;
  int m_iLevel = 0;
  // A log that cannot be written cannot log that: it is said once on stderr.
  std::atomic<bool> m_bFailureSaid{false};
};
