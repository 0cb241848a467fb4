#pragma once
// What poppler-utils say of a PDF file: its page sizes and title (pdfinfo) and the text of its
// pages (pdftotext, UTF-8, one entry per page).
#include <string>
#include <vector>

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

}  // namespace zuva_test
