// What scripts/tsan.supp and the sanitizer build must leave visible and what they must keep out
// (check_suppressions.py runs each case under them). Visible: one of our threads writes pixels
// while the UI thread lets their memory go, with nothing ordering the two; the render thread
// writes into QImage::bits() in the program, so a race of ours on memory that Qt frees has to be
// reported as surely as one on memory we free ourselves. Kept out: Qt's own pool threads, which
// work for the UI thread behind a hand-off the sanitizer cannot see.
#include <QImage>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

// A relaxed flag gives the sanitizer no order: the write is over before the free starts, so both
// accesses happen on every run whatever the machine's load, yet nothing joins them.
std::atomic<bool> written{false};

__attribute__((noinline)) void WritePixels(unsigned char* pixels, std::size_t size) {
  std::memset(pixels, 0x5a, size);
  written.store(true, std::memory_order_relaxed);
}

void AwaitWritten() {
  while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
}

void QImageFreed() {
  auto* picture = new QImage(64, 64, QImage::Format_RGB32);
  std::thread writer(WritePixels, picture->bits(), static_cast<std::size_t>(picture->sizeInBytes()));
  AwaitWritten();
  delete picture;
  writer.join();
}

void ArrayFreed() {
  constexpr std::size_t size = 64 * 64 * 4;
  auto* pixels = new unsigned char[size];
  std::thread writer(WritePixels, pixels, size);
  AwaitWritten();
  delete[] pixels;
  writer.join();
}

// Qt's smooth scaler hands the bands of a large picture to its thread pool as tasks the pool
// threads delete.
int QtPoolScaled() {
  QImage picture(1024, 768, QImage::Format_RGB32);
  picture.fill(0x336699);
  const QImage scaled = picture.scaled(1500, 1100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return scaled.pixel(750, 550) == picture.pixel(512, 384) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view which = argc > 1 ? argv[1] : "";
  if (which == "qimage") {
    QImageFreed();
  } else if (which == "array") {
    ArrayFreed();
  } else if (which == "qt-pool") {
    return QtPoolScaled();
  } else {
    std::fprintf(stderr, "usage: %s qimage|array|qt-pool\n", argv[0]);
    return 2;
  }
  return 0;
}
