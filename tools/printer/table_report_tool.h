#pragma once
// The ztabela tool: a table report drawn through the real report and print loop onto a recording
// device and listed (texts, boxes, lines, barcodes and their filled rectangles, messages, in
// drawing order and device pixels), or printed into a PDF file; or its preview pages listed, or the
// report saved as the preview saves it.
#include <ostream>
#include <string>
#include <vector>

namespace printer {

// args without the program name (UTF-8):
//   [OPTIONS] REPORT                      a report file, its ORIENTATION applied
//   [OPTIONS] --description DESC RECORDS  a description file and a file of data lines
// Options: --pdf FILE, --page WxH (mm, 210x297), --dpi N (600), --info "&instytucja=..&nalepka1=..
// &nalepka2=..", --now YYYYMMDDHHMMSS, --font NAME, --fixed N (every character N pixels wide),
// --preview (the preview window's pages, at 96 pixels an inch, listed), --save FILE (the report
// saved by its exporters: .kwt, .csv, or .bmp of the first preview page).
// Returns 0 when drawn (messages possible), 1 when nothing was drawn or written (message on err),
// 2 on bad usage.
int RunTableReportTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace printer
