// The movie and 3D-model slots: movies that open and fit 720 x 480, Qmx models, refusals that
// leave a slot as it was, and the media manager's device steps that empty them.
#include <cstdlib>
#include <filesystem>

#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager.h"
#include "QelMediaManager.h"
#include "QelMovieManager.h"
#include "QelTextureManager.h"
#include "media_fixture.h"

namespace {

using namespace enginetest;
using namespace mediatest;
namespace fs = std::filesystem;

// Starts the out-parameter as a non-empty text, so a QueryMovie that did not write it fails the
// comparisons with "" instead of passing by accident. It also expects 0 for every slot, empty or
// foreign, as the callers use it on both.
CString Query(CQelMovieManager& movies, int slot) {
  CString path = "not cleared";
  EXPECT_EQ(movies.QueryMovie(slot, path), 0);
  return path;
}

// Seeded with the non-null value 1, so the checks for nullptr prove Query3DModel wrote the
// out-parameter instead of leaving it as it was.
CDX8w52PrimObj_Mesh* Query(CQel3DModelManager& models, int slot) {
  CDX8w52PrimObj_Mesh* mesh = reinterpret_cast<CDX8w52PrimObj_Mesh*>(1);
  EXPECT_EQ(models.Query3DModel(slot, mesh), 0);
  return mesh;
}

TEST(MediaMovies, MoviesUpTo720By480AreKeptByPathAndLargerOnesRefusedWithTheirSize) {
  TempFolder folder;
  struct Case {
    int width, height;
    HRESULT result;
    const char* refusal;
  };
  // The limit is exactly 720 x 480: one column or one row more is refused, and the refusal names
  // the movie's own size. The 64 x 48 case shows that small movies pass too.
  const Case cases[] = {{720, 480, 0, ""},
                        {721, 480, E_FAIL, "721 x 480 is larger than the 720 x 480 a movie layer takes"},
                        {720, 481, E_FAIL, "720 x 481 is larger than the 720 x 480 a movie layer takes"},
                        {64, 48, 0, ""}};
  CQelMovieManager movies;
  int slot = 0;
  for (const Case& c : cases) {
    const fs::path path = folder.path / "Movie" / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".avi");
    ASSERT_TRUE(WriteMovie(path, c.width, c.height, 2)) << path;
    // Each case goes to a fresh slot, so a refused movie leaves its slot reading "" rather than a
    // movie from an earlier case.
    EXPECT_EQ(movies.RegisterMovie(slot, path.c_str()), c.result) << path;
    // The refusal is read once right after each call. Reading it again later would give "", as the
    // last check of this test shows.
    EXPECT_EQ(CQelMovieManager::TakeRefusal(), c.refusal) << path;
    EXPECT_EQ(std::string(Query(movies, slot)), c.result == 0 ? path.string() : "") << path;
    ++slot;
  }
  // any movie FFmpeg reads will do, by the same limit
  const fs::path small = folder.path / "Movie" / "small.y4m", wide = folder.path / "Movie" / "wide.y4m";
  WriteY4m(small, 96, 64, 2);
  // 722 columns by 64 rows: refused on width alone, although its height is far under 480.
  WriteY4m(wide, 722, 64, 1);
  EXPECT_EQ(movies.RegisterMovie(slot, small.c_str()), 0);
  EXPECT_EQ(std::string(Query(movies, slot)), small.string());
  EXPECT_EQ(movies.RegisterMovie(slot + 1, wide.c_str()), E_FAIL);
  EXPECT_EQ(CQelMovieManager::TakeRefusal(), "722 x 64 is larger than the 720 x 480 a movie layer takes");
  // Taking the refusal clears it, so a second take right after returns the empty text.
  EXPECT_EQ(CQelMovieManager::TakeRefusal(), "") << "taken once";
}

TEST(MediaMovies, FilesWithoutVideoAreRefusedAndLeaveTheSlotAsItWas) {
  TempFolder folder;
  const fs::path good = folder.path / "Movie" / "good.avi";
  ASSERT_TRUE(WriteMovie(good, 32, 32, 3));
  // a WAVE file: sound FFmpeg reads, but no picture
  Bytes wave{'R', 'I', 'F', 'F'};
  // RIFF size = 4 for "WAVE" + 24 for the fmt chunk and its header + 8 for the data header, which
  // is 36, plus the 400 sound bytes.
  Put32(wave, 36 + 400);
  wave.insert(wave.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(wave, 16);
  // PCM, one channel, 8000 samples a second, 16000 bytes a second (8000 x 2), 2 bytes a block, 16
  // bits a sample.
  Put16(wave, 1);
  Put16(wave, 1);
  Put32(wave, 8000);
  Put32(wave, 16000);
  Put16(wave, 2);
  Put16(wave, 16);
  wave.insert(wave.end(), {'d', 'a', 't', 'a'});
  Put32(wave, 400);
  wave.resize(wave.size() + 400, 0);
  WriteFile(folder.path / "Movie" / "sound.wav", wave);
  WriteFile(folder.path / "Movie" / "garbage.avi", Bytes(512, 0x5A));

  CQelMovieManager movies;
  // A good movie is put into slot 4 first, so each refusal below can be seen to leave that slot
  // holding its path.
  ASSERT_EQ(movies.RegisterMovie(4, good.c_str()), 0);
  // Only a file that was read knows it has no video; the others say why themselves.
  const struct {
    const char* name;
    const char* refusal;
  } refused[] = {{"sound.wav", "the file holds no video stream the program can read"},
                 {"garbage.avi", ""},
                 {"missing.avi", ""}};
  for (const auto& c : refused) {
    EXPECT_EQ(movies.RegisterMovie(4, (folder.path / "Movie" / c.name).c_str()), E_FAIL) << c.name;
    EXPECT_EQ(CQelMovieManager::TakeRefusal(), c.refusal) << c.name;
    EXPECT_EQ(std::string(Query(movies, 4)), good.string()) << c.name;
  }
  // A null path is refused without a file to read.
  EXPECT_EQ(movies.RegisterMovie(5, nullptr), E_FAIL);
  // Slots outside 0..24 are refused, and querying them still succeeds and yields "".
  for (int slot : kForeignSlots) {
    EXPECT_EQ(movies.RegisterMovie(slot, good.c_str()), E_FAIL) << slot;
    EXPECT_EQ(std::string(Query(movies, slot)), "") << slot;
  }
  EXPECT_EQ(std::string(Query(movies, 0)), "");  // an empty slot
  movies.RemoveAll();
  EXPECT_EQ(std::string(Query(movies, 4)), "");
}

TEST(MediaModels, QmxModelsRegisterBySlotWithTheirTangentBasis) {
  TempFolder folder;
  const fs::path model = folder.path / "3DModel" / "square.qmx";
  WriteQmx(model);
  // Claims one range and then ends after two more bytes, so the reader runs out of data.
  WriteFile(folder.path / "3DModel" / "broken.qmx", Bytes{1, 0, 0, 0, 9, 9});

  CQel3DModelManager models;
  ASSERT_EQ(models.Register3DModel(3, model.c_str()), 0);
  CDX8w52PrimObj_Mesh* mesh = Query(models, 3);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetNumVertices(), 4u);
  EXPECT_EQ(mesh->GetNumIndices(), 6u);
  // u grows along +x: the tangent points along +x on the flat square
  EXPECT_NEAR(mesh->m_pVertices[0].s.x, 1.0f, 1e-4f);
  EXPECT_NEAR(mesh->m_pVertices[0].s.y, 0.0f, 1e-4f);

  for (const char* name : {"broken.qmx", "missing.qmx"}) {
    EXPECT_EQ(models.Register3DModel(3, (folder.path / "3DModel" / name).c_str()), E_FAIL) << name;
    // A refused file leaves the slot's mesh pointer exactly as it was, not replaced and not
    // cleared.
    EXPECT_EQ(Query(models, 3), mesh) << name;
  }
  for (int slot : kForeignSlots) {
    EXPECT_EQ(models.Register3DModel(slot, model.c_str()), E_FAIL) << slot;
    EXPECT_EQ(Query(models, slot), nullptr) << slot;
  }
  // An unused slot inside 0..24 reads as nullptr.
  EXPECT_EQ(Query(models, 0), nullptr);
  // registering again replaces the model
  ASSERT_EQ(models.Register3DModel(3, model.c_str()), 0);
  EXPECT_NE(Query(models, 3), nullptr);
}

TEST(MediaManagerSteps, DeviceLossEmptiesTheModelsAndDeletionTheMovies) {
  TempFolder folder;
  const fs::path model = folder.path / "3DModel" / "square.qmx";
  const fs::path movie = folder.path / "Movie" / "clip.avi";
  WriteQmx(model);
  ASSERT_TRUE(WriteMovie(movie, 16, 16, 1));

  CQelMediaManager media;
  // The first and the last slot of 0..24, so the checks below cover both ends.
  for (int slot : {0, 24}) {
    ASSERT_EQ(media.m_p3DModelManager->Register3DModel(slot, model.c_str()), 0);
    ASSERT_EQ(media.m_pMovieManager->RegisterMovie(slot, movie.c_str()), 0);
  }
  // Losing the device empties all 25 model slots but leaves the movies, which are kept only as
  // paths.
  ASSERT_EQ(media.InvalidateDeviceObjects(nullptr), 0);
  for (int slot = 0; slot < 25; ++slot) EXPECT_EQ(Query(*media.m_p3DModelManager, slot), nullptr) << slot;
  EXPECT_EQ(std::string(Query(*media.m_pMovieManager, 24)), movie.string());

  // Only deletion of the device objects empties the movie slots.
  ASSERT_EQ(media.DeleteDeviceObjects(nullptr), 0);
  EXPECT_EQ(std::string(Query(*media.m_pMovieManager, 0)), "");
  EXPECT_EQ(std::string(Query(*media.m_pMovieManager, 24)), "");
  EXPECT_EQ(media.RestoreDeviceObjects(nullptr), 0);
  // without a device there is no picture texture to make
  EXPECT_EQ(media.InitDeviceObjects(nullptr), E_FAIL);
}

// One slot emptied at a time, by category: the others stay, the live texture slots are never
// emptied, and the movie slot's count (which the movie layer reopens by) moves with every
// change of that slot only.
TEST(MediaManagerSteps, RemoveSlotEmptiesOneSlotOfItsCategory) {
  TempFolder folder;
  const fs::path model = folder.path / "3DModel" / "square.qmx";
  const fs::path movie = folder.path / "Movie" / "clip.avi";
  WriteQmx(model);
  ASSERT_TRUE(WriteMovie(movie, 16, 16, 1));

  CQelMediaManager media;
  CQelMovieManager& movies = *media.m_pMovieManager;
  for (int slot : {3, 4}) {
    ASSERT_EQ(media.m_p3DModelManager->Register3DModel(slot, model.c_str()), 0);
    ASSERT_EQ(movies.RegisterMovie(slot, movie.c_str()), 0);
    // Gives each slot a 1 x 1 picture of 4 zero bytes, so the texture category has something to
    // empty.
    ASSERT_EQ(media.m_pTextureManager->RegisterDIB(slot, 1, 1, std::calloc(1, 4)), 0);
  }
  const unsigned three = movies.GetGeneration(3), four = movies.GetGeneration(4);
  ASSERT_EQ(movies.RegisterMovie(3, movie.c_str()), 0);
  EXPECT_NE(movies.GetGeneration(3), three) << "registered again";
  // A failed registration comes after the successful one, and the generation is read only
  // afterwards. The next checks therefore compare against the value after both calls.
  EXPECT_EQ(movies.RegisterMovie(3, (folder.path / "none.avi").c_str()), E_FAIL);
  const unsigned registered = movies.GetGeneration(3);

  // Category 0 is the movies: slot 3 is emptied and its generation moves, while slot 4 keeps both
  // its path and its generation.
  EXPECT_EQ(media.RemoveSlot(0, 3), 0);
  EXPECT_EQ(std::string(Query(movies, 3)), "");
  EXPECT_EQ(std::string(Query(movies, 4)), movie.string());
  EXPECT_NE(movies.GetGeneration(3), registered);
  EXPECT_EQ(movies.GetGeneration(4), four);

  // Category 1 is the models: only slot 4's mesh goes.
  EXPECT_EQ(media.RemoveSlot(1, 4), 0);
  EXPECT_EQ(Query(*media.m_p3DModelManager, 4), nullptr);
  EXPECT_NE(Query(*media.m_p3DModelManager, 3), nullptr);

  // Category 7 empties slot 3's picture. RenderFromDIB then reports width 0 for slot 3 and still
  // reports 1 for slot 4.
  EXPECT_EQ(media.RemoveSlot(7, 3), 0);
  IDirect3DTexture8* texture = nullptr;
  unsigned long width = 0, height = 0;
  media.m_pTextureManager->RenderFromDIB(3, texture, width, height, false);
  EXPECT_EQ(width, 0u) << "the picture went";
  media.m_pTextureManager->RenderFromDIB(4, texture, width, height, false);
  EXPECT_EQ(width, 1u);

  struct Refused {
    int category, slot;
  };
  // Refused: slots 23 and 24 of category 4, categories 8 and -1, and slots 25 and -1.
  for (const Refused& r : {Refused{4, 23}, Refused{4, 24}, Refused{8, 0}, Refused{-1, 0}, Refused{0, 25}, Refused{2, -1}})
    EXPECT_EQ(media.RemoveSlot(r.category, r.slot), E_FAIL) << r.category << " " << r.slot;
  // A slot outside 0..24 has generation 0; the refused removal of slot 25 above did not give it
  // one.
  EXPECT_EQ(movies.GetGeneration(25), 0u);
}

}  // namespace
