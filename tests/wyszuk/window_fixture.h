#pragma once
// wyszuk_tcp's main window started over a settings file in a folder of its own: message boxes and
// plain messages are recorded in UTF-8 and the boxes answered "Tak" unless a test says otherwise,
// each window reading records through a reader state of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/startup_test_util.h"
#include "common/message_capture.h"
#include "windows/application.h"
#include "windows/editor/record_editor.h"
#include "wyszuk/main_window.h"

namespace wyszuk_test {

class WyszukWindowFixture : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  WyszukWindowFixture() : MessageCapture(zuva_test::Texts::Utf8) { answer = session::ID_YES; }

  // The records still open are closed unsaved (the editor's questions answered "Nie"), then the
  // window.
  void TearDown() override {
    windows::TOknoEdycji& w = editor();
    answer = session::ID_NO;
    while (w.count() > 0) {
      const int before = w.count();
      w.close_record();
      if (w.count() == before) break;
    }
    window.reset();
    w.hide();
  }

  // Writes WYSZUK_TCP.INI from the text (UTF-8) after a [ŚCIEŻKI] section naming the source
  // tree's pictures, and starts the program over it.
  void startOver(const std::string& utf8) {
    startup_test::writeSettings(folder.file("WYSZUK_TCP.INI"),
                                "[ŚCIEŻKI]\nbmp=" + std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/\n" + utf8);
    window = wyszuk::StartWyszukTcp(app, {}, folder.path);
  }

  windows::TOknoEdycji& editor() { return windows::App()->OknoEdycji(); }

  startup_test::Folder folder;
  windows::Application app;
  std::unique_ptr<wyszuk::TForm1> window;
};

}  // namespace wyszuk_test
