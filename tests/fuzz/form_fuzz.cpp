// libFuzzer target: the form-description compiler over arbitrary descriptions (the server sends
// them). Picture files are looked for in an empty folder.
#include <QApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/form_compiler.h"
#include "forms/form_engine.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  static QTemporaryDir pictures;
  forms::form_settings().pictureFolder = pictures.path().toStdString() + "/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto form = forms::compile_form_text(text, [](const std::string&) {});
  return 0;
}
