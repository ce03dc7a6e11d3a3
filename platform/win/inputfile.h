// Files read from outside the program: movies, pictures, textures, models, Flash movies, sound
// tracks, shaders, scene, take and media set files, the settings. Whatever a path names, the
// open returns at once: it never waits for a fifo's writer, and the kind of file is judged on
// the descriptor it opened, so a file swapped for a fifo after a look at its name cannot slip
// through. A fifo, a device, a socket or a folder (or a link to one) is refused with the reason.
//
// A failed open keeps its reason as this thread's last failure, as errno does, so that a caller
// several layers up logs why a file did not load without opening it again to find out.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace win {

// The error of a file that is there but is no regular file (a fifo, a device, a socket). Above
// every errno value, which keep their own meaning; a folder is EISDIR.
constexpr int kNotRegularFile = 0x10000;

// The words for an error of an open or a read: the system's for errno values.
std::string FileErrorText(int error);

// Why an open failed: the path as given and the error.
struct OpenFailure {
  std::string path;
  int error = 0;

  explicit operator bool() const { return error != 0; }
  // The error's words ("not a regular file", "No such file or directory", ...).
  std::string Reason() const { return FileErrorText(error); }
  // The path and the words, for a message that names no path of its own.
  std::string Describe() const { return path + ": " + Reason(); }
};

// The last failed open of this thread (none when the last open succeeded).
OpenFailure LastOpenFailure();
// The same, forgotten afterwards.
OpenFailure TakeOpenFailure();
// Puts back an earlier failure: a reader that looked in a second place after the first failed
// reports why the first did.
void KeepOpenFailure(const OpenFailure& failure);

class InputFile {
 public:
  InputFile() = default;
  ~InputFile() { Close(); }
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens a regular file for reading: 0, or an errno value, EISDIR for a folder or
  // kNotRegularFile. Returns at once whatever the path names.
  int Open(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  int Handle() const { return m_fd; }
  // The descriptor becomes the caller's to close.
  int Release();
  void Close();

  const std::string& Path() const { return m_path; }
  // The file's status as the open found it.
  const struct stat& Status() const { return m_status; }
  std::uint64_t Size() const { return static_cast<std::uint64_t>(m_status.st_size); }

  // Reads from the current position to the end, refusing a file that holds more than maxBytes:
  // 0, EFBIG, or the read's errno. A failure is kept as the thread's last, as a failed open is.
  int ReadAll(std::vector<std::uint8_t>* out, std::size_t maxBytes);
  int ReadAll(std::string* out, std::size_t maxBytes);

 private:
  template <typename Buffer>
  int ReadInto(Buffer* out, std::size_t maxBytes);

  int m_fd = -1;
  std::string m_path;
  struct stat m_status {};
};

// A whole file of at most maxBytes: 0, or the error of the open or the read (EFBIG when larger).
int ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* out, std::size_t maxBytes);
int ReadWholeFile(const std::string& path, std::string* out, std::size_t maxBytes);

// A stdio stream over a file opened as above, for readers that parse with stdio; null on failure
// with the error in *error when given.
std::FILE* OpenInputStream(const std::string& path, int* error = nullptr);

}  // namespace win
