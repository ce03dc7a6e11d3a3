/*
 * Checks that a store file changes its target only when Close succeeds; until then, and when the
 * object is destroyed without Close, the old contents stay. win::InjectStoreFailure makes a chosen
 * step (create, write, flush or rename) fail with a given errno. Each case checks that the failure
 * surfaces as a false Open or a thrown CFileException carrying that errno, while the target keeps
 * its old bytes. The fixture clears any injected failure after each test.
 */
#include "mfc/cstorefile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "mfc/carchive.h"
#include "mfc_test_util.h"

namespace {

struct StoreFileFailure : ::testing::Test {
  // Clears the injected failure so it cannot affect a later test.
  void TearDown() override { win::ClearStoreFailure(); }
};

// An archive stored through the file: the target changes only when Close succeeds.
TEST_F(StoreFileFailure, AnArchiveReachesTheTargetOnlyWhenClosed) {
  ScratchDir dir;
  const std::string path = dir.File("bank.snf");
  WriteWhole(path, "old");
  {
    CStoreFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone));
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(0x11223344);
    // Closing the archive pushes its four buffered bytes into the file, so length and position are
    // 4 while the target still reads "old".
    ar.Close();
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(ReadWhole(path), "old");
    file.Close();
  }
  // After Close the target holds the DWORD with its low byte first.
  EXPECT_EQ(ReadWhole(path), "\x44\x33\x22\x11");
  {
    CStoreFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Write("never", 5);
  }  // destroyed without Close: nothing stored
  EXPECT_EQ(ReadWhole(path), "\x44\x33\x22\x11");
}

TEST_F(StoreFileFailure, EachFailingStepThrowsOrRefusesWithTheSystemsReason) {
  ScratchDir dir;
  const std::string path = dir.File("take.tcf");
  WriteWhole(path, "old take");

  win::InjectStoreFailure(win::StoreStep::kCreate, EROFS);
  CStoreFile refused;
  CFileException error;
  // Open reports a refused create through the optional exception argument, with the system's
  // errno.
  EXPECT_FALSE(refused.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &error));
  EXPECT_EQ(error.m_lOsError, EROFS);

  win::InjectStoreFailure(win::StoreStep::kWrite, ENOSPC);
  CStoreFile full;
  ASSERT_TRUE(full.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  try {
    full.Write("0123456789", 10);
    ADD_FAILURE() << "a failed write passed";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
    EXPECT_EQ(e.m_lOsError, ENOSPC);
  }
  // A caller that swallowed the write's exception still cannot close it into place.
  EXPECT_THROW(full.Close(), CFileException);
  // The errno of the first failure stays readable after Close has thrown.
  EXPECT_EQ(full.GetOsError(), ENOSPC);

  // Flush and rename happen only inside Close, so Open and Write succeed and Close throws.
  for (const win::StoreStep step : {win::StoreStep::kFlush, win::StoreStep::kRename}) {
    win::InjectStoreFailure(step, EIO);
    CStoreFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Write("new", 3);
    EXPECT_THROW(file.Close(), CFileException);
    EXPECT_EQ(file.GetOsError(), EIO);
  }
  // None of the failed attempts touched the target.
  EXPECT_EQ(ReadWhole(path), "old take");
}

}  // namespace
