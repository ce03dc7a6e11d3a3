// The tempo the operator taps and nudges on the public controller. The number it shows is the
// tempo the output runs at: tapping, the +1 and -1 buttons and a take's playback all set both.
#pragma once

#include "mfc/cstring.h"

class CQelRenderEngine;

class velmTapTempo {
 public:
  static constexpr double kSeriesGap = 1.2;  // seconds; a longer pause starts a new series
  static constexpr int kLowest = 50;         // the buttons stop here
  static constexpr int kHighest = 220;

  explicit velmTapTempo(CQelRenderEngine* engine = nullptr) : m_pEngine(engine) {}
  void SetEngine(CQelRenderEngine* engine) { m_pEngine = engine; }

  // A tap at `seconds` on a monotonic clock; true when the tempo changed. A tap at the very
  // time of the previous one gives no interval and is ignored.
  bool Tap(double seconds);
  // A tap now, on the steady clock.
  bool Tap();
  // +1 below the highest and -1 above the lowest; true when the tempo changed.
  bool StepUp();
  bool StepDown();
  void SetBpm(int bpm);

  // The display's text as a decimal number (0 when it holds none).
  int GetBpm() const;
  const CString& GetText() const { return m_strTempo; }

  static double Now();

 private:
  void Show(int bpm);

  CQelRenderEngine* m_pEngine;
  int m_iIntervals = 0;
  bool m_bTapped = false;
  double m_dLastTap = 0.0;
  int m_iHistory[4] = {0, 0, 0, 0};  // interval tempos, newest first
  CString m_strTempo{"120"};
};
