// A reader's loop over many small pieces of work (vertices, tokens, edges, rows of texels) looks
// at the thread's stop (win::WorkStopped) once every so much work rather than at each piece, and
// remembers a stop it saw, so that functions deep in the reader that only say whether they failed
// leave the caller able to tell a stopped load from a broken file.
#pragma once

#include <cstdint>

#include "win/workstop.h"

namespace win {

class WorkStopCheck {
 public:
  // Items between two looks, where an item costs little: a look costs about as much as one.
  static constexpr std::uint64_t kEvery = 4096;

  // `every` units of work between two looks. The first look comes with the first unit, or, with
  // lookAtFirst false, once `every` units are done (work that stops at a band's end).
  explicit WorkStopCheck(const char* piece, std::uint64_t every = kEvery, bool lookAtFirst = true)
      : m_piece(piece), m_every(every ? every : 1), m_left(lookAtFirst ? 0 : m_every) {}

  // `units` more of the work: whether it is stopped, looked at as the constructor says.
  bool Next(std::uint64_t units = 1) {
    if (m_bStopped) return true;
    if (m_left > units) {
      m_left -= units;
      return false;
    }
    m_left = m_every;
    m_bStopped = WorkStopped(m_piece);
    return m_bStopped;
  }
  // Whether a look found the work stopped.
  bool Stopped() const { return m_bStopped; }

 private:
  const char* m_piece;
  std::uint64_t m_every;
  std::uint64_t m_left;
  bool m_bStopped = false;
};

}  // namespace win
