#include "windows/reports/labels.h"

#include "catalogue/printout_values.h"
#include "catalogue/settings_loader.h"

namespace windows {

printer::LabelOutput label_output() {
  const PrintoutValues values = printout_values();
  printer::LabelOutput output;
  output.labelsFile = Settings().labelsFile;
  output.program = Settings().labelProgram;
  output.caption1 = values.nalepka1;
  output.caption2 = values.nalepka2;
  return output;
}

void AddLabel(const std::string& code, const std::string& text) {
  printer::AddLabel(label_output(), code, text);
}

void AppendLabelFile(const std::string& resultFile) { printer::AppendLabelFile(label_output(), resultFile); }

}  // namespace windows
