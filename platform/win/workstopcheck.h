// A reader's loop over many small items (vertices, tokens, lines, edges) looks at the thread's
// stop (win::WorkStopped) once every so many items rather than at each, and remembers a stop
// it saw, so that functions deep in the reader that only say whether they failed leave the
// caller able to tell a stopped load from a broken file.
#pragma once

#include "win/workstop.h"

namespace win {

class WorkStopCheck {
 public:
  // Items between two looks, where an item costs little: a look costs about as much as one.
  static constexpr unsigned kEvery = 4096;

  explicit WorkStopCheck(const char* piece, unsigned every = kEvery) : m_piece(piece), m_every(every ? every : 1) {}

  // One more item: whether the work is stopped, looked at on the first item and every `every`
  // items after it.
  bool Next() {
    if (m_bStopped) return true;
    if (m_left-- > 0) return false;
    m_left = m_every - 1;
    m_bStopped = WorkStopped(m_piece);
    return m_bStopped;
  }
  // Whether a look found the work stopped.
  bool Stopped() const { return m_bStopped; }

 private:
  const char* m_piece;
  unsigned m_every;
  unsigned m_left = 0;
  bool m_bStopped = false;
};

}  // namespace win
