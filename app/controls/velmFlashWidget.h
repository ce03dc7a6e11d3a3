// A window that plays a Flash movie with our SWF player: the movie's own frame rate, over and
// over, painted scaled into the window as the player control does.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

class CShockwaveFlash;

class velmFlashWidget : public QWidget {
 public:
  explicit velmFlashWidget(QWidget* parent = nullptr);
  ~velmFlashWidget() override;

  // Loads the movie; false (and nothing plays) when it cannot be read.
  bool LoadMovie(const std::string& path);
  void Play();
  void Stop();

  bool IsPlaying() const { return m_timer.isActive(); }
  // Frames shown since Play, the current frame of the movie and its length.
  int GetFramesShown() const { return m_iFramesShown; }
  long GetCurrentFrame() const;
  long GetTotalFrames() const;
  // The picture last painted.
  const QImage& GetPicture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Step();
  void Render();

  std::unique_ptr<CShockwaveFlash> m_pPlayer;
  QTimer m_timer;
  QImage m_picture;
  int m_iFramesShown = 0;
};
