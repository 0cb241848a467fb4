// zscript SCRIPT RECORD: runs a script file over a record read from a text file, for trying
// scripts by hand. Its whole logic is in its body (tools/forms/zscript_tool).
#include <iostream>

#include "forms/zscript_tool.h"

int main(int argc, char** argv) {
  return forms::RunScriptTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
