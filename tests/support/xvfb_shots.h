// Screenshots of the program on its virtual display, judged as pictures: a test waits for the
// picture that shows the state it looks for instead of sleeping before one shot.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "xvfb_program.h"

namespace xvfbprogram {

// Screenshots until one shows what shows() looks for (or the hang guard runs out); the last.
inline QImage ShotWhen(Session& session, const std::string& name, const std::function<bool(const QImage&)>& shows,
                       std::chrono::milliseconds guard = kHangGuard) {
  QImage shot;
  session.ScreenshotWhen(
      name,
      [&](const std::string& path) {
        shot = QImage(QString::fromStdString(path));
        return !shot.isNull() && shows(shot);
      },
      guard);
  return shot;
}

// Whether a region shows more than a few colours: a window painted, not a flat background.
inline bool Painted(const QImage& shot, const QRect& region) {
  std::set<QRgb> colours;
  for (int y = region.top(); y <= region.bottom() && y < shot.height(); y += 3)
    for (int x = region.left(); x <= region.right() && x < shot.width(); x += 3)
      if (colours.insert(shot.pixel(x, y) & 0xFFFFFF).second && colours.size() > 8) return true;
  return false;
}

// Share of sampled pixels that differ between two pictures of the same size (1: sizes differ).
inline double ChangedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  int changed = 0, n = 0;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2) {
      ++n;
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++changed;
    }
  return n ? static_cast<double>(changed) / n : 0.0;
}

// Does the click that opens a menu or a list at (x, y), then waits until the screen below the
// point shows it; whether it did.
inline bool OpenMenuAt(Session& session, int x, int y, const std::function<void()>& click) {
  const QRect below(x - 10, y + 8, 150, 100);
  const QImage before = QImage(QString::fromStdString(session.Screenshot("menu"))).copy(below);
  click();
  const QImage shown =
      ShotWhen(session, "menu", [&](const QImage& s) { return ChangedShare(before, s.copy(below)) > 0.05; });
  return ChangedShare(before, shown.copy(below)) > 0.05;
}

// Waits until the program's windows are mapped and painted: the take player, the scene select
// window and the tool window's panes (at their places on a 1280 x 1024 screen). What did not
// come fails the test with the session's logs.
inline bool WaitForPaintedProgramWindows(Session& session) {
  if (!session.WaitForProgramWindows()) return false;
  const auto painted = [](const QImage& s) {
    return Painted(s, QRect(0, 480, 640, 90)) && Painted(s, QRect(0, 570, 640, 170)) &&
           Painted(s, QRect(640, 40, 250, 650));
  };
  const QImage shot = ShotWhen(session, "painted", painted);
  return !shot.isNull() && painted(shot);
}

}  // namespace xvfbprogram
