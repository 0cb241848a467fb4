#pragma once
// The filter of a file dialog from the system's "description|pattern" pairs.
#include <string>
#include <string_view>

namespace forms {

// The dialog's filter ("a (*.x);;b (*)") from "description|pattern|description|pattern" (patterns
// separated by ";"); a pair without a pattern is left out.
std::string dialog_filter(std::string_view pairs);

}  // namespace forms
