#include "windows/converted_records.h"

#include "windows/record_editor.h"

namespace windows {
namespace {

// The text as a pattern that matches only itself.
std::string literalPattern(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void PodmienDokIdo(const std::string& oldId, const std::string& newId) {
  if (oldId.rfind(kImportCaptionPrefix, 0) != 0) return;
  replace_field_value("DOK_IDO", literalPattern(oldId), newId);
}

}  // namespace windows
