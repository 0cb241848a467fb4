#pragma once
// What poppler-utils say of a PDF file: its page sizes and title (pdfinfo) and the text of its
// pages (pdftotext, UTF-8, one entry per page).
#include <string>
#include <vector>

#include "platform/printing.h"

namespace zuva_test {

struct PdfPage {
  double width = 0, height = 0;  // points
  bool landscape() const { return width > height; }
};

struct PdfInfo {
  bool read = false;  // pdfinfo ran and understood the file
  std::string title;
  std::vector<PdfPage> pages;
};

PdfInfo pdfInfo(const std::string& path);
// The text of each page, blank lines and the page breaks' form feeds dropped, lines joined by "\n".
std::vector<std::string> pdfPageTexts(const std::string& path);

// A test printer that writes one PDF file per print command into the folder without asking.
platform::PrinterInfo pdfFolderPrinter(const std::string& name, const std::string& folder);

}  // namespace zuva_test
