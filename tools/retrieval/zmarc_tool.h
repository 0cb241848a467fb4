#pragma once
// The zmarc tool: reads a file of ISO 2709 records the way the Z39.50 windows read them, so that
// records can be checked by hand.
#include <ostream>
#include <string>
#include <vector>

namespace retrieval {

// args without the program name: [--charset ala|utf8|plain] [--keep-1xx] [--default-kind L] FILE.
// The options set the reader state of the run, its own.
// Writes, per record, "kind=" and its kind text, then one "name=value" line per field in its
// order, in UTF-8, each line ending in LF, an empty line between records; every message of the
// reader goes to err, in UTF-8, one per line. Returns 0 when the file was read, 1 when it cannot
// be, 2 on bad usage.
int RunZmarcTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace retrieval
