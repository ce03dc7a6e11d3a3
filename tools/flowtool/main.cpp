// flowtool DESCRIPTION OUTPUT: writes the flow file OUTPUT from the text DESCRIPTION.
#include <fstream>
#include <iostream>
#include <sstream>

#include "FlowDescription.h"
#include "FlowWriter.h"

// The exit code is 2 for wrong usage and 1 when reading, parsing or writing fails. A parse error
// is printed after the description path, so it reads PATH:LINE: why.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: flowtool DESCRIPTION OUTPUT\n";
    return 2;
  }
  // Reading in binary keeps carriage returns, which the parser treats as blanks.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "flowtool: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  FlowDescription description;
  std::string error;
  if (!ParseFlowDescription(text.str(), description, error)) {
    std::cerr << argv[1] << ":" << error << "\n";
    return 1;
  }
  if (!WriteFlowFile(description, argv[2], error)) {
    std::cerr << "flowtool: " << error << "\n";
    return 1;
  }
  return 0;
}
