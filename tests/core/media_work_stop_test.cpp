// The preparations a media loader's worker runs (a movie checked and opened, a Qmx model read
// with its tangent basis, a Flash movie parsed for its players) end with E_ABORT and hand out
// nothing when the thread's work stop is asked for on the way; the same files prepare without it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DShowMovieReader.h"
#include "Qel3DModelManager.h"
#include "Qel3DModelManager_Model.h"
#include "QelFlashManager.h"
#include "QelMovieManager.h"
#include "QelMovieManager_Movie.h"
#include "flash_test_movies.h"
#include "media_fixture.h"
#include "work_stop_at.h"

namespace {

using namespace enginetest;
using namespace mediatest;
namespace fs = std::filesystem;

// One preparation of one file: its result, and whether it handed anything out.
struct Prepared {
  HRESULT hr = E_FAIL;
  bool handedOut = false;
};

Prepared PrepareMovie(const std::string& path) {
  CDShowMovieReader reader;
  std::unique_ptr<CQelMovieManager_Movie> movie;
  const HRESULT hr = CQelMovieManager::PrepareMovie(path.c_str(), reader, movie);
  return {hr, movie != nullptr};
}

Prepared PrepareModel(const std::string& path) {
  std::unique_ptr<CQel3DModelManager_Model> model;
  const HRESULT hr = CQel3DModelManager::Prepare3DModel(path.c_str(), model);
  return {hr, model != nullptr};
}

Prepared PrepareFlash(const std::string& path) {
  CQelFlashManager::Players players;
  const HRESULT hr = CQelFlashManager::PrepareMovie(nullptr, path.c_str(), players);
  return {hr, players.pos[0] != nullptr || players.pos[1] != nullptr};
}

TEST(MediaWorkStop, AStoppedPreparationEndsWithAbortAndHandsOutNothing) {
  TempFolder folder;
  const fs::path movie = folder.path / "clip.avi", model = folder.path / "square.qmx";
  ASSERT_TRUE(WriteMovie(movie, 32, 32, 3));
  WriteQmx(model);
  const std::string flash = flashtest::WriteMovie("stop.swf", flashtest::ColourMovie(3));
  const std::string packed = flashtest::WriteMovie("stop_packed.swf", flashtest::ColourMovie(3, 0x0C00, true));
  const struct {
    const char* what;
    std::function<Prepared(const std::string&)> prepare;
    std::string file;
    workstop::StopAt at;
  } cases[] = {
      {"movie while its streams are read", PrepareMovie, movie.string(), {"movie streams", 1}},
      {"movie before its first frame", PrepareMovie, movie.string(), {"movie first frame", 1}},
      {"model while its vertices are read", PrepareModel, model.string(), {"qmx vertices", 1}},
      {"model while its tangent basis is made", PrepareModel, model.string(), {"bump basis faces", 1}},
      {"Flash movie between its tags", PrepareFlash, flash, {"swf tag", 2}},
      {"compressed Flash movie while it is inflated", PrepareFlash, packed, {"swf inflate", 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepared prepared;
    EXPECT_EQ(workstop::RunStoppedAt(c.at, [&] { prepared = c.prepare(c.file); }), c.at.nth);
    EXPECT_EQ(prepared.hr, E_ABORT);
    EXPECT_FALSE(prepared.handedOut);
    // The same file, in a scope never stopped.
    workstop::PiecesPassed([&] { prepared = c.prepare(c.file); });
    EXPECT_EQ(prepared.hr, 0);
    EXPECT_TRUE(prepared.handedOut);
  }
}

}  // namespace
