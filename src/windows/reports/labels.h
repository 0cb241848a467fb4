#pragma once
// The label output of this program: its labels work file and label program with the current
// catalogue's caption lines, handed to the label output of the printer library.
#include <string>

#include "printer/label_output.h"

namespace windows {

class RunState;

// What a label addition uses now: the labels file and program of run's settings and the caption
// lines of its current catalogue. The one place the program's label settings are read.
printer::LabelOutput label_output(RunState& run);

// Adds the label line code + "|" + text and starts the label program (link commands "BAR" and
// the editor's host command B).
void AddLabel(RunState& run, const std::string& code, const std::string& text);
// Appends every line of a label report's result file and starts the label program.
void AppendLabelFile(RunState& run, const std::string& resultFile);

}  // namespace windows
