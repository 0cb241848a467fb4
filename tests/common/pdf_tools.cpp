/*
 * Runs the poppler-utils programs pdfinfo and pdftotext through one helper that waits at most 20 s
 * and yields their standard output only after a clean, zero exit. The callers then parse that
 * text: pdfInfo into page sizes and a title, pdfPageTexts into one trimmed text per page.
 * pdfFolderPrinter only fills in a printer description.
 */
#include "common/pdf_tools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace zuva_test {

namespace {

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // Empty output stands for failure: a missing program, a time-out, a crash or a non-zero exit all
  // end here.
  if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

PdfInfo pdfInfo(const std::string& path) {
  PdfInfo info;
  // The explicit page range makes pdfinfo print a "Page N size" line for each page, not only the
  // document's size.
  const QString out = run("pdfinfo", {"-f", "1", "-l", "100000", QString::fromStdString(path)});
  if (out.isEmpty()) return info;
  info.read = true;
  static const QRegularExpression page(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
  for (const QString& line : out.split('\n')) {
    if (line.startsWith("Title:")) info.title = line.mid(6).trimmed().toStdString();
    const QRegularExpressionMatch m = page.match(line);
    if (m.hasMatch()) info.pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return info;
}

std::vector<std::string> pdfPageTexts(const std::string& path) {
  const QString out = run("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  QStringList pages = out.split('\f');
  // The form feed after the last page leaves an empty last piece; dropping it keeps one entry per
  // real page.
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  std::vector<std::string> texts;
  for (const QString& page : pages) {
    QStringList lines;
    for (const QString& line : page.split('\n'))
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    texts.push_back(lines.join('\n').toStdString());
  }
  return texts;
}

platform::PrinterInfo pdfFolderPrinter(const std::string& name, const std::string& folder) {
  platform::PrinterInfo p;
  p.name = name;
  p.kind = platform::PrinterInfo::Kind::PdfFolder;
  p.folder = folder;
  return p;
}

}  // namespace zuva_test
