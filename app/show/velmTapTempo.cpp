/*
 * Turns taps and button presses into a tempo. Tap keeps the last interval tempos, newest first,
 * and from the third interval of a series on shows the average of the newest three. StepUp,
 * StepDown and SetBpm also go through Show, which writes the display text and, when an engine is
 * set, passes the number to it.
 */
#include "velmTapTempo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "QelRenderEngine.h"

double velmTapTempo::Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool velmTapTempo::Tap() { return Tap(Now()); }

bool velmTapTempo::Tap(double seconds) {
  const double interval = seconds - m_dLastTap;
  const bool first = !m_bTapped;
  if (!first && interval == 0.0) return false;
  m_bTapped = true;
  m_dLastTap = seconds;
  // A first tap, a pause of kSeriesGap or more, or a clock that went backwards starts a new series
  // without changing the tempo.
  if (first || interval >= kSeriesGap || interval < 0.0) {
    m_iIntervals = 0;
    return false;
  }
  for (int i = 3; i > 0; --i) m_iHistory[i] = m_iHistory[i - 1];
  // The cast truncates: taps 0.5 s apart give 120, taps 0.7 s apart give 85 rather than 85.7.
  m_iHistory[0] = static_cast<int>(60.0 / interval);
  if (++m_iIntervals < 3) return false;
  Show((m_iHistory[0] + m_iHistory[1] + m_iHistory[2]) / 3);
  return true;
}

bool velmTapTempo::StepUp() {
  const int bpm = GetBpm();
  if (bpm >= kHighest) return false;
  Show(bpm + 1);
  return true;
}

bool velmTapTempo::StepDown() {
  const int bpm = GetBpm();
  if (bpm <= kLowest) return false;
  Show(bpm - 1);
  return true;
}

void velmTapTempo::SetBpm(int bpm) { Show(bpm); }

int velmTapTempo::GetBpm() const { return static_cast<int>(std::strtol(m_strTempo, nullptr, 10)); }

void velmTapTempo::Show(int bpm) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", bpm);
  m_strTempo = text;
  if (m_pEngine) m_pEngine->SetBPM(bpm);
}
