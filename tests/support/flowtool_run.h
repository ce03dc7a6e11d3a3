// Runs the flowtool program on a description written to a temporary file; flow-file tests share it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct FlowToolResult {
  int exitCode = -1;
  std::string errors;  // what the tool printed
};

// Writes description to DIR/NAME.txt and the flow file to output.
inline FlowToolResult RunFlowTool(const std::string& description, const std::filesystem::path& output) {
  const std::filesystem::path text = output.string() + ".txt";
  const std::filesystem::path log = output.string() + ".log";
  std::filesystem::create_directories(output.parent_path());
  {
    std::ofstream out(text, std::ios::binary);
    out << description;
  }
  const std::string command =
      std::string("'") + VELMORA_FLOWTOOL + "' '" + text.string() + "' '" + output.string() + "' 2>'" + log.string() + "'";
  const int status = std::system(command.c_str());
  FlowToolResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log, std::ios::binary);
  result.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}
