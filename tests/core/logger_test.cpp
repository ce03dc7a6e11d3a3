/*
 * Tests for CQelLogger, each writing to its own log in a per-test temp directory that is removed
 * afterwards. Each logger starts its file over with a banner, then writes entries as a millisecond
 * timestamp, a tab, the text and CRLF, with an optional detail line below. Traces are written only
 * when the level string is "trc", in either case. A log that cannot be opened is reported once on
 * stderr and never stops the caller.
 */
#include "QelLogger.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep concurrent runs and tests apart in separate directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora_logger_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "velmora.log").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Read() const {
    // Binary mode keeps the CRLF endings intact for the checks.
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir_;
  std::string path_;
};

const char kBanner[] = "velmora Render Engine Logger Version 1.00\r\n";

TEST_F(LoggerTest, BannerThenEntriesWithCrLfAndDetail) {
  CQelLogger log(path_.c_str(), "msg");
  log.WriteMessage(0, "started", nullptr);
  log.WriteMessage(0, "empty detail", "");
  // An HRESULT detail is written as eight lowercase hex digits after "DirectX Error : ".
  log.WriteMessage(0, "device", static_cast<HRESULT>(0x8876086C));
  // The "msg" logger drops this level-1 trace.
  log.WriteMessage(1, "hidden trace", nullptr);
  const std::string text = Read();
  ASSERT_EQ(text.rfind(kBanner, 0), 0u);
  const std::string stamp = R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3})";
  EXPECT_TRUE(std::regex_search(text, std::regex(stamp + " \tstarted\r\n")));
  EXPECT_TRUE(std::regex_search(text, std::regex(stamp + " \tempty detail\r\n-------\\[\\]\r\n")));
  EXPECT_NE(text.find("\tdevice\r\n-------[DirectX Error : 8876086c]\r\n"), std::string::npos);
  EXPECT_EQ(text.find("hidden trace"), std::string::npos);
}

TEST_F(LoggerTest, LowerCaseTrcLogsTracesWithTag) {
  CQelLogger log(path_.c_str(), "trc");
  EXPECT_EQ(log.GetLevel(), 1);
  log.WriteMessage(1, "traced", nullptr);
  // Trace entries carry a " trace  " tag before the tab.
  EXPECT_NE(Read().find(" trace  \ttraced\r\n"), std::string::npos);
}

TEST_F(LoggerTest, EachLoggerStartsAFreshFile) {
  {
    CQelLogger first(path_.c_str(), "MSG");
    first.WriteMessage(0, "first run", nullptr);
  }
  CQelLogger second(path_.c_str(), "MSG");
  const std::string text = Read();
  EXPECT_EQ(text.find("first run"), std::string::npos);
  EXPECT_EQ(text.rfind(kBanner, 0), 0u);
}

TEST_F(LoggerTest, AnUnwritableLogIsSaidOnceOnStderrAndNeverStopsTheCaller) {
  const std::string path = (dir_ / "missing" / "velmora.log").string();
  ::testing::internal::CaptureStderr();
  {
    CQelLogger log(path.c_str(), "TRC");
    log.WriteMessage(0, "nowhere", nullptr);  // must not throw or crash
    log.WriteMessage(1, "still nowhere", "detail");
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  const auto first = said.find("the log cannot be written");
  ASSERT_NE(first, std::string::npos) << said;
  // Searching again after the first hit shows the notice appears once for both writes.
  EXPECT_EQ(said.find("the log cannot be written", first + 1), std::string::npos) << said;
  EXPECT_NE(said.find(path), std::string::npos);
  EXPECT_NE(said.find(std::strerror(ENOENT)), std::string::npos);
}

}  // namespace
