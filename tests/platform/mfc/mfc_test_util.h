// Helpers shared by the MFC tests: a scratch folder and byte images of memory files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mfc/cmemfile.h"

// Makes a fresh folder under the temp directory; mkdtemp fills in the XXXXXX in place, and on
// failure the path stays empty.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora_mfc_XXXXXX").string();
    m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // Removes the folder and everything in it; the error_code form keeps failures from throwing out
  // of the destructor, and an empty path is skipped.
  ~ScratchDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline std::string Bytes(const CMemFile& file) {
  return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<std::size_t>(file.GetLength()));
}

// Reads the file's bytes unchanged; a file that cannot be opened gives an empty string.
inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates the file and is closed at the end of the statement.
inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
