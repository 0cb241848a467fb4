/*
 * Gathers the label file, program and retry settings of the run, together with the current
 * catalogue's caption lines, and hands them to the printer library for each label call.
 */
#include "windows/reports/labels.h"

#include "catalogue/printout_values.h"
#include "windows/common/run_state.h"

namespace windows {

printer::LabelOutput label_output(RunState& run) {
  const PrintoutValues values = printout_values(run.Session());
  printer::LabelOutput output;
  output.labelsFile = run.Settings().labelsFile;
  output.program = run.Settings().labelProgram;
  // Only positive waits and retry counts override the output's defaults; zero or a negative value
  // keeps them.
  if (run.Settings().labelWaitMs > 0) output.retryWaitMs = run.Settings().labelWaitMs;
  if (run.Settings().labelRetries > 0) output.retries = run.Settings().labelRetries;
  output.caption1 = values.nalepka1;
  output.caption2 = values.nalepka2;
  return output;
}

void AddLabel(RunState& run, const std::string& code, const std::string& text) {
  printer::AddLabel(label_output(run), code, text);
}

void AppendLabelFile(RunState& run, const std::string& resultFile) {
  printer::AppendLabelFile(label_output(run), resultFile);
}

}  // namespace windows
