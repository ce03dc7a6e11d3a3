/*
 * Tests the flow tool, which turns an indented text description into a binary flow file. The file
 * is read back with the archive reader into a text tree and compared with the expected tree.
 * DumpFlowFile reads the signature and identification, then the levels recursively: a mixer count,
 * each mixer followed by its own level, then a layer count and its layers. The globals come last,
 * and any bytes left over are flagged. Refused descriptions must exit with 1, report the line
 * number, and leave no output file. Scratch files go into one per-process folder that is removed
 * once all tests end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flowtool_run.h"
#include "mfc/carchive.h"
#include "mfc/cfile.h"
#include "win/cp932.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  // The process id keeps parallel runs out of each other's folders. create_directories succeeds
  // when the folder already exists, so every call may make it.
  const fs::path dir = fs::temp_directory_path() / ("flowtool_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The tests' scratch folder goes with the program.
class TempDirCleanup : public ::testing::Environment {
 public:
  void TearDown() override { fs::remove_all(TempDir()); }
};
// GoogleTest takes ownership of the environment and calls its TearDown after the last test.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

// One Entry as "KIND plugin|instance|number".
std::string EntryText(CArchive& ar, const char* kind) {
  CString plugIn, instance;
  int number = 0;
  // Each entry is the plug-in name, the instance name and the display number, read in that order.
  ar >> plugIn >> instance >> number;
  return std::string(kind) + " " + plugIn.str() + "|" + instance.str() + "|" + std::to_string(number);
}

// The tree of a flow file as text: "M plugin|instance|number", "L ...", "G ..."; "(" ")" around a
// mixer's content.
void DumpLevel(CArchive& ar, std::string& out) {
  int mixers = 0;
  ar >> mixers;
  for (int i = 0; i < mixers; ++i) {
    out += EntryText(ar, "M") + " (";
    DumpLevel(ar, out);
    out += ") ";
  }
  int layers = 0;
  ar >> layers;
  for (int i = 0; i < layers; ++i) {
    out += EntryText(ar, "L") + " ";
  }
}

std::string DumpFlowFile(const fs::path& path) {
  CFile file;
  // An unreadable file yields text that can never match an expected tree.
  if (!file.Open(path.c_str(), CFile::modeRead)) return "cannot open";
  CArchive ar(&file, CArchive::load);
  CString signature, identify;
  ar >> signature >> identify;
  std::string out = signature.str() + " " + identify.str() + " ";
  DumpLevel(ar, out);
  int globals = 0;
  ar >> globals;
  for (int i = 0; i < globals; ++i) {
    out += EntryText(ar, "G") + " ";
  }
  // Leftover bytes mean the reader and writer disagree on the layout.
  if (ar.GetBytesLeft() != 0) out += "TRAILING";
  return out;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kSampleTree =
    "196F929F-754A-4204-BB89-8C32A24D743E SAMPLE-0001 "
    "M StubBlur_Mixer|Blur|1 (M StubBlur_Mixer|Inner|2 (L StubLayer_Render|テクスチャ|3 ) "
    "L StubOther_Render|Other layer|4 ) G StubLayer_Render|Global|5 ";

TEST(FlowToolTest, BuildStepWritesTheTreeInStoredOrder) {
  // VELMORA_SAMPLE_FLOW_FILE is the file the build step wrote.
  EXPECT_EQ(DumpFlowFile(VELMORA_SAMPLE_FLOW_FILE), kSampleTree);
  // Japanese instance names are stored as CP932 bytes in the one-byte string form.
  const std::string bytes = ReadBytes(VELMORA_SAMPLE_FLOW_FILE);
  const auto cp932 = win::Utf8ToCp932("テクスチャ");
  ASSERT_TRUE(cp932);
  // The name appears as one length byte followed by its CP932 bytes.
  EXPECT_NE(bytes.find(std::string(1, static_cast<char>(cp932->size())) + *cp932), std::string::npos);
  // The stored prefix: signature as an MFC string, then the identification.
  EXPECT_EQ(bytes.substr(0, 1 + 36 + 1 + 11),
            std::string("\x24") + "196F929F-754A-4204-BB89-8C32A24D743E" + "\x0b" + "SAMPLE-0001");
}

TEST(FlowToolTest, RunByHandEqualsTheBuildStep) {
  const fs::path out = TempDir() / "by_hand.dll";
  std::ifstream in(std::string(VELMORA_TEST_DATA_DIR) + "/sample.flow.txt", std::ios::binary);
  const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const FlowToolResult result = RunFlowTool(description, out);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  // The tool run by hand on the same description must match the build's output byte for byte.
  EXPECT_EQ(ReadBytes(out), ReadBytes(VELMORA_SAMPLE_FLOW_FILE));
}

TEST(FlowToolTest, FortyNineLayersInAMixerAndEmptyDescription) {
  std::string description = "mixer M \"m\" 0\n";
  for (int i = 0; i < 49; ++i) description += "  layer L \"l" + std::to_string(i) + "\" " + std::to_string(i) + "\n";
  const fs::path out = TempDir() / "fortynine.dll";
  ASSERT_EQ(RunFlowTool(description, out).exitCode, 0);
  const std::string dump = DumpFlowFile(out);
  EXPECT_NE(dump.find("L L|l48|48 "), std::string::npos);
  EXPECT_EQ(dump.find("TRAILING"), std::string::npos);

  const fs::path empty = TempDir() / "empty.dll";
  ASSERT_EQ(RunFlowTool("# nothing\n", empty).exitCode, 0);
  // An empty description still writes the signature, an empty identification and three zero
  // counts, so the dump is the signature followed by two spaces.
  EXPECT_EQ(DumpFlowFile(empty), "196F929F-754A-4204-BB89-8C32A24D743E  ");
}

TEST(FlowToolTest, RefusesDescriptionsTheLoaderWouldRefuseAndWritesNothing) {
  std::string fifty = "mixer M m 0\n";
  for (int i = 0; i < 50; ++i) fifty += "  layer L l 0\n";
  std::string deep;
  for (int i = 0; i < 17; ++i) deep += std::string(static_cast<std::size_t>(i) * 2, ' ') + "mixer M m 0\n";
  struct Case {
    const char* name;
    std::string description;
    const char* message;
  };
  const Case cases[] = {
      {"fifty layers", fifty, "51: too many layers"},
      {"too deep", deep, "17: mixers nested too deep"},
      {"root layer", "layer L l 0\n", "1: a layer belongs to a mixer"},
      {"dots in name", "mixer ..M m 0\n", "1: a plug-in name may not contain"},
      {"folder in name", "mixer x/M m 0\n", "1: a plug-in name is a file name in DLLs"},
      {"nested global", "mixer M m 0\n  global G g 1\n", "2: global layers stand at the top level"},
      {"mixer after layer", "mixer M m 0\n  layer L l 0\n  mixer M n 1\n", "3: a mixer's child mixers come before"},
      {"bad number", "mixer M m x\n", "1: display number \"x\""},
      {"big number", "mixer M m 2147483648\n", "1: display number"},
      {"missing word", "mixer M m\n", "1: mixer takes"},
      {"unknown word", "mixxer M m 0\n", "1: unknown word"},
      {"unclosed quote", "mixer M \"m 0\n", "1: unclosed quote"},
      {"tab indent", "mixer M m 0\n\tlayer L l 0\n", "2: indent with spaces"},
      {"two identify", "identify a\nidentify b\n", "2: identify stands once"},
  };
  for (const auto& c : cases) {
    const fs::path out = TempDir() / "refused.dll";
    // Removing the file first proves that a later exists check sees nothing written by this run.
    fs::remove(out);
    const FlowToolResult result = RunFlowTool(c.description, out);
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.name << ": " << result.errors;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
}

TEST(FlowToolTest, QuotedWordsKeepBlanksAndEscapes) {
  const fs::path out = TempDir() / "quoted.dll";
  ASSERT_EQ(RunFlowTool("mixer M \"a \\\"b\\\" \\\\ c\" -7\n", out).exitCode, 0);
  EXPECT_NE(DumpFlowFile(out).find("M M|a \"b\" \\ c|-7 "), std::string::npos) << DumpFlowFile(out);
}

}  // namespace
