#include "win/inputfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hang_guard.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    regular = folder.Write("clip.avi", "RIFF and the rest");
    fifo = folder / "fifo.avi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder / "folder.avi");
    fs::create_symlink(fifo, folder / "to_fifo.avi");
    fs::create_symlink(folder / "folder.avi", folder / "to_folder.avi");
    fs::create_symlink(regular, folder / "to_clip.avi");
    win::TakeOpenFailure();
  }

  TempFolder folder;
  std::string regular, fifo;
};

// Each kind of path that is no regular file is refused by the open itself, with its reason kept
// for the caller's log. A fifo without a writer would hold a plain open for ever, so every case
// runs in a child under an alarm.
TEST_F(InputFileTest, WhatIsNoRegularFileIsRefusedAtOnceWithItsReason) {
  struct Case {
    std::string path;
    int error;
    const char* words;
  };
  const std::vector<Case> cases = {
      {fifo, win::kNotRegularFile, "not a regular file"},
      {folder / "to_fifo.avi", win::kNotRegularFile, "not a regular file"},
      {"/dev/zero", win::kNotRegularFile, "not a regular file"},
      {"/dev/null", win::kNotRegularFile, "not a regular file"},
      {folder / "folder.avi", EISDIR, "Is a directory"},
      {folder / "to_folder.avi", EISDIR, "Is a directory"},
      {folder / "missing.avi", ENOENT, "No such file or directory"},
      {folder / "clip.avi/inside", ENOTDIR, "Not a directory"},
      {"", ENOENT, "No such file or directory"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EXIT(testsupport::ExitWithin(kHangGuard,
                                        [&] {
                                          win::InputFile file;
                                          return file.Open(c.path) == c.error && !file.IsOpen() ? 0 : 1;
                                        }),
                ::testing::ExitedWithCode(0), "");
    if (HasFailure()) continue;  // an open here could hang
    win::InputFile file;
    EXPECT_EQ(file.Open(c.path), c.error);
    const win::OpenFailure failure = win::LastOpenFailure();
    EXPECT_EQ(failure.path, c.path);
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(failure.Reason(), c.words);
    EXPECT_EQ(failure.Describe(), c.path + ": " + c.words);
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(win::ReadWholeFile(c.path, &bytes, 1 << 20), c.error);
    EXPECT_TRUE(bytes.empty());
    int error = 0;
    EXPECT_EQ(win::OpenInputStream(c.path, &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(InputFileTest, ARegularFileOpensBlockingAndClosedOnExecWhateverItsPathLength) {
  // Deeper than the 260 bytes some stored paths allow; the system takes it.
  std::string deep = folder.Path();
  while (deep.size() < 400) deep += "/" + std::string(40, 'd');
  const std::string longPath = deep + "/clip.avi";
  fs::create_directories(deep);
  fs::copy_file(regular, longPath);
  for (const std::string& path : {regular, folder / "to_clip.avi", longPath}) {
    SCOPED_TRACE(path);
    win::InputFile refused;
    ASSERT_NE(refused.Open(fifo), 0);
    win::InputFile file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_FALSE(win::LastOpenFailure()) << "an open that succeeds leaves no failure behind";
    EXPECT_EQ(file.Size(), 17u);
    EXPECT_EQ(::fcntl(file.Handle(), F_GETFL) & O_NONBLOCK, 0) << "reads wait for the disk as usual";
    EXPECT_NE(::fcntl(file.Handle(), F_GETFD) & FD_CLOEXEC, 0);
    std::string bytes;
    EXPECT_EQ(file.ReadAll(&bytes, 1 << 20), 0);
    EXPECT_EQ(bytes, "RIFF and the rest");
  }
  std::FILE* stream = win::OpenInputStream(regular);
  ASSERT_NE(stream, nullptr);
  char head[5] = {};
  EXPECT_EQ(std::fread(head, 1, 4, stream), 4u);
  EXPECT_STREQ(head, "RIFF");
  std::fclose(stream);
}

TEST_F(InputFileTest, AWholeFileReadStopsAtItsCapEvenWhenTheSizeLies) {
  std::string bytes;
  EXPECT_EQ(win::ReadWholeFile(regular, &bytes, 17), 0);
  EXPECT_EQ(bytes.size(), 17u);
  EXPECT_EQ(win::ReadWholeFile(regular, &bytes, 16), EFBIG);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(win::LastOpenFailure().error, EFBIG);
  EXPECT_EQ(win::LastOpenFailure().path, regular);
  // A file of the proc file system says it is empty and then gives its text: the cap holds
  // for what is read, not for what the size said.
  EXPECT_EQ(win::ReadWholeFile("/proc/self/status", &bytes, 8), EFBIG);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(win::ReadWholeFile("/proc/self/status", &bytes, 1 << 20), 0);
  EXPECT_NE(bytes.find("Name:"), std::string::npos);
}

TEST_F(InputFileTest, TheLastFailureIsTheThreadsOwnAndCanBeTakenOrPutBack) {
  win::InputFile file;
  ASSERT_EQ(file.Open(fifo), win::kNotRegularFile);
  const win::OpenFailure mine = win::LastOpenFailure();
  std::thread([] {
    EXPECT_FALSE(win::LastOpenFailure()) << "another thread's failure is not this one's";
    win::InputFile other;
    EXPECT_EQ(other.Open("/dev/zero"), win::kNotRegularFile);
  }).join();
  EXPECT_EQ(win::LastOpenFailure().path, fifo);
  // A reader that looks in a second place reports why the first did not open.
  ASSERT_EQ(file.Open(folder / "missing.avi"), ENOENT);
  win::KeepOpenFailure(mine);
  const win::OpenFailure taken = win::TakeOpenFailure();
  EXPECT_EQ(taken.path, fifo);
  EXPECT_EQ(taken.error, win::kNotRegularFile);
  EXPECT_FALSE(win::LastOpenFailure());
}

}  // namespace
