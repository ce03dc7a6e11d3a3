#include "win/storefile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "old contents that must survive\n";

// Files in the folder besides the target: a failed store must leave no new file behind.
int OtherFiles(const TempFolder& folder, const std::string& keep) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().filename() != keep) ++n;
  return n;
}

class StoreFileTest : public ::testing::Test {
 protected:
  void TearDown() override { win::ClearStoreFailure(); }
  TempFolder folder;
};

TEST_F(StoreFileTest, ReplacesTheTargetWholeAndKeepsItsMode) {
  const std::string target = folder.Write("bank.snf", kOld);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  win::StoreFile file;
  ASSERT_EQ(file.Begin(target), 0);
  ASSERT_EQ(file.Write("new ", 4), 0);
  ASSERT_EQ(file.Write("bytes", 5), 0);
  // Until the commit the old file is what a reader sees.
  EXPECT_EQ(TempFolder::Read(target), kOld);
  EXPECT_NE(file.WorkPath(), target);
  EXPECT_EQ(fs::path(file.WorkPath()).parent_path(), fs::path(target).parent_path());
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(TempFolder::Read(target), "new bytes");
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(OtherFiles(folder, "bank.snf"), 0);

  // A new file is made with the usual mode, not the private one of a temporary file.
  const std::string fresh = folder / "take.tcf";
  ASSERT_EQ(win::StoreWholeFile(fresh, "x", 1), 0);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(StoreFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoNewOne) {
  struct Case {
    win::StoreStep step;
    int error;
  };
  for (const Case c : {Case{win::StoreStep::kCreate, EACCES}, Case{win::StoreStep::kWrite, EIO},
                       Case{win::StoreStep::kWrite, ENOSPC}, Case{win::StoreStep::kFlush, EIO},
                       Case{win::StoreStep::kRename, EXDEV}}) {
    SCOPED_TRACE(static_cast<int>(c.step));
    const std::string target = folder.Write("media.mcf", kOld);
    win::InjectStoreFailure(c.step, c.error);
    const std::string bytes(10000, 'n');
    EXPECT_EQ(win::StoreWholeFile(target, bytes.data(), bytes.size()), c.error);
    EXPECT_EQ(TempFolder::Read(target), kOld);
    EXPECT_EQ(OtherFiles(folder, "media.mcf"), 0);
    win::ClearStoreFailure();
  }
}

TEST_F(StoreFileTest, AnAbandonedStoreAndALaterWriteAfterAFailureStoreNothing) {
  const std::string target = folder.Write("a.qmx", kOld);
  {
    win::StoreFile file;
    ASSERT_EQ(file.Begin(target), 0);
    ASSERT_EQ(file.Write("partial", 7), 0);
  }  // destroyed without a commit
  EXPECT_EQ(TempFolder::Read(target), kOld);
  EXPECT_EQ(OtherFiles(folder, "a.qmx"), 0);

  win::StoreFile file;
  ASSERT_EQ(file.Begin(target), 0);
  win::InjectStoreFailure(win::StoreStep::kWrite, ENOSPC, target);
  EXPECT_EQ(file.Write("abcd", 4), ENOSPC);
  win::ClearStoreFailure();
  // The first error sticks: a store with a hole in it is never committed.
  EXPECT_EQ(file.Write("efgh", 4), ENOSPC);
  EXPECT_EQ(file.Commit(), ENOSPC);
  EXPECT_EQ(TempFolder::Read(target), kOld);
  EXPECT_EQ(OtherFiles(folder, "a.qmx"), 0);
}

// A program that must end at once (its display gone) drops the stores under way: their new files
// go and their targets stay as they were; stores already committed or abandoned are not touched.
TEST_F(StoreFileTest, StoresInProgressAreDroppedWholeForAnEndAtOnce) {
  const std::string movie = folder.Write("show.avi", kOld);
  const std::string take = folder / "show.tcf";
  const std::string scenes = folder / "bank.snf";
  win::StoreFile cut, alsoCut, done;
  ASSERT_EQ(cut.Begin(movie), 0);
  ASSERT_EQ(cut.Write("half a movie", 12), 0);
  ASSERT_EQ(alsoCut.Begin(take), 0);
  ASSERT_EQ(done.Begin(scenes), 0);
  ASSERT_EQ(done.Write("scenes", 6), 0);
  ASSERT_EQ(done.Commit(), 0);
  ASSERT_EQ(OtherFiles(folder, "show.avi"), 3);  // two new files and the committed one

  win::AbandonStoresInProgress();
  EXPECT_EQ(TempFolder::Read(movie), kOld);
  EXPECT_FALSE(fs::exists(take));
  EXPECT_EQ(TempFolder::Read(scenes), "scenes");
  EXPECT_EQ(OtherFiles(folder, "show.avi"), 1) << "a new file is left";
}

TEST_F(StoreFileTest, TheInjectionCanNameOnePath) {
  const std::string a = folder.Write("a", kOld);
  const std::string b = folder.Write("b", kOld);
  win::InjectStoreFailure(win::StoreStep::kRename, EIO, b);
  EXPECT_EQ(win::StoreWholeFile(a, "A", 1), 0);
  EXPECT_EQ(win::StoreWholeFile(b, "B", 1), EIO);
  EXPECT_EQ(TempFolder::Read(a), "A");
  EXPECT_EQ(TempFolder::Read(b), kOld);
}

TEST_F(StoreFileTest, WritesThroughALinkAndNeverReplacesAFifo) {
  const std::string real = folder.Write("real.ini", kOld);
  const std::string link = folder / "link.ini";
  fs::create_symlink(real, link);
  ASSERT_EQ(win::StoreWholeFile(link, "via link", 8), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TempFolder::Read(real), "via link");

  // A fifo the operator named is written in place; a failed store does not remove it.
  const std::string fifo = folder / "movie.avi";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    win::StoreFile file;
    ASSERT_EQ(file.Begin(fifo), 0);
    EXPECT_TRUE(file.InPlace());
    ASSERT_EQ(file.Write("abc", 3), 0);
    EXPECT_EQ(file.Commit(), 0);
  }
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, 3), 3);
  EXPECT_STREQ(got, "abc");
  {
    win::StoreFile file;
    ASSERT_EQ(file.Begin(fifo), 0);
    win::InjectStoreFailure(win::StoreStep::kWrite, EIO);
    EXPECT_EQ(file.Write("abc", 3), EIO);
  }
  ::close(reader);
  struct stat st{};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  EXPECT_EQ(win::StoreWholeFile(folder.Path(), "x", 1), EISDIR);
}

// A real full disk: a 2 MB tmpfs holding the old file, filled so the new one cannot fit.
TEST_F(StoreFileTest, AFullFileSystemLeavesTheOldFile) {
  const std::string mountPoint = folder / "small";
  fs::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a mount namespace that allows it): "
                 << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};

  const std::string target = mountPoint + "/bank.snf";
  const std::string old(512 * 1024, 'o');
  ASSERT_EQ(win::StoreWholeFile(target, old.data(), old.size()), 0);
  const std::string bigger(1800 * 1024, 'n');
  EXPECT_EQ(win::StoreWholeFile(target, bigger.data(), bigger.size()), ENOSPC);
  EXPECT_EQ(TempFolder::Read(target), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 1);
}

}  // namespace
