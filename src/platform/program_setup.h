#pragma once
// What both programs set up in their application object before the first window.
class QApplication;

namespace platform {

// Names the application, installs the Polish texts of the toolkit (toolkit_language.h) and the
// rule that Alt with a character never types (alt_characters.h). Called once by each program's
// main, right after the application object is made.
void setUpProgram(QApplication& app, const char* name);

}  // namespace platform
