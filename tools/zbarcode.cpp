// zbarcode MODE VALUE [--png FILE]: a value's pattern, modules and drawing, for checking symbols by
// hand. Its whole logic is in its body (tools/printer/barcode_tool).
#include <iostream>

#include "printer/barcode_tool.h"

int main(int argc, char** argv) {
  return printer::RunBarcodeTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr);
}
