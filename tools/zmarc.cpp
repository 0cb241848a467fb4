// zmarc [--charset ala|utf8|plain] [--keep-1xx] [--default-kind L] FILE: the records of a file
// as the reader stores them, for checking by hand. Its whole logic is in its body
// (tools/retrieval/zmarc_tool).
#include <iostream>

#include "retrieval/zmarc_tool.h"

int main(int argc, char** argv) {
  return retrieval::RunZmarcTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr);
}
