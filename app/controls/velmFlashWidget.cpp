/*
 * Plays a movie through a CShockwaveFlash player: a QTimer steps the frames, and each frame is
 * rendered into a QImage that paintEvent draws. LoadMovie stops playback and renders the first
 * picture. Play starts the timer and resets the count of frames shown.
 */
#include "velmFlashWidget.h"

#include <QPainter>
#include <cmath>

#include "swf/ShockwaveFlash.h"

velmFlashWidget::velmFlashWidget(QWidget* parent) : QWidget(parent), m_pPlayer(std::make_unique<CShockwaveFlash>()) {
  connect(&m_timer, &QTimer::timeout, this, [this] { Step(); });
}

velmFlashWidget::~velmFlashWidget() = default;

bool velmFlashWidget::LoadMovie(const std::string& path) {
  Stop();
  m_pPlayer->SetMovie(path.c_str());
  if (m_pPlayer->GetTotalFrames() <= 0) return false;
  Render();
  return true;
}

void velmFlashWidget::Play() {
  if (m_pPlayer->GetTotalFrames() <= 0) return;
  const float rate = m_pPlayer->GetFrameRate();
  // Example: 24 frames a second gives lround(41.67) = 42 ms per frame; a rate of 0 or less uses 83
  // ms.
  m_timer.start(rate > 0.0f ? static_cast<int>(std::lround(1000.0f / rate)) : 83);
  m_iFramesShown = 0;
}

void velmFlashWidget::Stop() { m_timer.stop(); }

long velmFlashWidget::GetCurrentFrame() const { return m_pPlayer->CurrentFrame(); }
long velmFlashWidget::GetTotalFrames() const { return m_pPlayer->GetTotalFrames(); }

void velmFlashWidget::Step() {
  // The control loops: after the last frame the movie starts again.
  if (m_pPlayer->CurrentFrame() + 1 >= m_pPlayer->GetTotalFrames())
    m_pPlayer->Rewind();
  else
    m_pPlayer->Forward();
  ++m_iFramesShown;
  Render();
}

void velmFlashWidget::Render() {
  // A widget of zero size keeps its previous picture.
  if (width() <= 0 || height() <= 0) return;
  QImage picture(width(), height(), QImage::Format_RGB32);
  if (!m_pPlayer->Paint(picture.bits(), picture.width(), picture.height(),
                        static_cast<LONG>(picture.bytesPerLine()), 32))
    picture.fill(Qt::black);
  m_picture = std::move(picture);
  update();
}

void velmFlashWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_picture.isNull())
    painter.fillRect(rect(), Qt::black);
  else
    painter.drawImage(0, 0, m_picture);
}
