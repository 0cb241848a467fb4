#pragma once
// Formatted report text (reports of kind FORMAT): the server's lines read into paragraphs of styled
// runs, without widgets. Directive lines set the paragraph layout and the font of what follows:
//   "[PARAGRAF first left right]"  a new paragraph and its three indents in points;
//   "[CZCIONKA ...]"               "+B"/"-B" bold on/off, "+I"/"-I" italic on/off and the digits
//                                  of the text, read as one number, the point size when above 0.
// Any other line continues the paragraph: after a blank, or joined without one when it begins
// with the backspace character (0x08); the first line of a paragraph goes in as it stands.
// Text is CP1250, as the server sent it.
#include <string>
#include <vector>

namespace printer {

struct FormatRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  int pointSize = 0;  // 0: the viewer's own size
  bool operator==(const FormatRun&) const = default;
};

// Indents in points, as the old rich-edit control took them: the first line's indent from the left
// edge, the indent of the following lines counted from the first line's, the right indent from the
// right edge.
struct FormatParagraph {
  int firstIndent = 0;
  int leftIndent = 0;
  int rightIndent = 0;
  std::vector<FormatRun> runs;
  std::string text() const;  // the runs' text joined
};

struct FormatText {
  std::vector<FormatParagraph> paragraphs;  // at least one
  // The failure that stopped the reading (empty when none); what was read before it is kept.
  std::string error;
};

// The largest indent and point size a directive may set; a larger number is a reading failure.
constexpr int kMaxFormatIndent = 32767;
constexpr int kMaxFormatPointSize = 1638;

// Reads the report's lines (without their line ends) in order.
FormatText ReadFormatText(const std::vector<std::string>& lines);

// The lines of a text file's bytes: ended by CR LF or LF, a last line without an end counts, empty
// lines kept, nothing trimmed.
std::vector<std::string> SplitReportLines(const std::string& bytes);

}  // namespace printer
