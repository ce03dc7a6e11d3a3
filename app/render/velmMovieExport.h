// A take written out as a movie: frame by frame at a fixed rate whatever the machine's speed,
// at the export size, with the take's sound track. It owns the movie writer and the export
// image. Begin starts the take at 0 and puts the output view into export mode; from then on the
// render thread, within its frame, hands every grabbed frame to OnFrame (written, then the take
// plays what is due) and calls OnEnded when the take or the export is over. The UI thread hears
// of the end through the finished signal, queued. It touches no window: Cancel is an atomic
// flag the next frame reads, and the progress dialog follows the signals.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "mfc/cstring.h"
#include "win/types.h"

class CDIBImage;
class CDShowMakeMovieByVFW32;
class velmScreenView;
class velmShow;

class velmMovieExport : public QObject {
  Q_OBJECT

 public:
  struct Format {
    int width = 320;
    int height = 240;
    DWORD fps = 24;
  };
  // The [Export] settings: size as "%dx%d" (empty or unreadable: 320 x 240), fps 1 for 30,
  // 2 for 60, anything else 24.
  static Format FormatOf(const char* sizeText, int fpsSetting);

  velmMovieExport(velmShow& show, velmScreenView& view, QObject* parent = nullptr);
  // Stops an export that still runs.
  ~velmMovieExport() override;
  velmMovieExport(const velmMovieExport&) = delete;
  velmMovieExport& operator=(const velmMovieExport&) = delete;

  // UI thread. The writer asks for its compressor with parent as owner, then the export starts.
  // E_FAIL when nothing started: the image or the file could not be made (TakeFailure then
  // says so) or the compressor choice was cancelled.
  HRESULT Begin(const char* path, const Format& format, HWND parent);
  // Any thread: the export ends at its next frame, and the movie so far is stored.
  void Cancel() { m_bCancelled = true; }
  // UI thread: ends a running export at once, between frames (the movie so far is stored), and
  // lets the view draw live again. Whoever stops the render thread calls it first.
  void Stop();
  bool IsRunning() const { return m_bRunning; }
  // Whether a file could not be made, a frame could not be written or the movie was not stored
  // whole since it was last asked.
  bool TakeFailure() { return m_bFailed.exchange(false); }
  CDIBImage* GetImage() const { return m_pImage.get(); }
  const CString& GetPath() const { return m_strPath; }

  // ---- the render thread, within its frame
  // The frame grabbed for time into the movie; false when it could not be written. The movie
  // ends with the frame at the take's length: a time after it writes nothing.
  bool WriteFrame(float time);
  // The take's events due at time; false once the take has ended or the export was cancelled.
  bool PlayTake(float time);
  // Both, in that order: false ends the export.
  bool OnFrame(float time) { return WriteFrame(time) && PlayTake(time); }
  // The view has left export mode: the writer is closed and the UI thread is told.
  void OnEnded();

 signals:
  // On the UI thread once the export is over and the take at rest; failed when something was
  // not written.
  void finished(bool failed);

 protected:
  // Runs what the render thread handed over (Finish).
  void customEvent(QEvent* event) override;

 private:
  // Closes the writer; a movie with a failed write is not stored.
  void CloseWriter();
  // UI thread: the take at rest and finished told, once per export.
  void Finish();

  velmShow& m_show;
  velmScreenView& m_view;
  std::unique_ptr<CDShowMakeMovieByVFW32> m_pWriter;
  std::unique_ptr<CDIBImage> m_pImage;
  CString m_strPath;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bCancelled{false};
  std::atomic<bool> m_bFailed{false};
};
