// Everything the test catalogue server serves to the demo compiles with the program's own
// compilers without a single message: the editing forms and their action files, the parameter
// forms and action scripts of reports, criteria and programs, over the demo catalogue and the
// source catalogue of the import window, on every kind of server, and the display programs the
// demo's Z39.50 windows run.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "forms/actions.h"
#include "forms/form_compiler.h"
#include "forms/script_compiler.h"
#include "session/tcp_edytor.h"
#include "session/zuva_files.h"
#include "windows/editor/edit_forms_setup.h"

using zuva_test::TestServer;

namespace {

const std::string kSource = ZUVA_SOURCE_DIR;

// What one compilation said; each message starts with the name of the text it came from.
struct Messages {
  std::vector<std::string> said;
  forms::FormMessageSink sink(const std::string& name) {
    return [this, name](const std::string& m) { said.push_back(name + ": " + m); };
  }
  void form(const std::string& name, const std::string& text) {
    if (forms::compile_form_text(text, sink(name)) == nullptr) said.push_back(name + ": no form");
  }
  void actions(const std::string& name, const std::string& text) {
    std::istringstream in(text);
    forms::action_list list = forms::load_actions(in, name, sink(name));
    for (const auto& a : list)
      if (a->program == nullptr) said.push_back(name + ": an action without a program");
  }
  // A description with its optional action script, as the parameter dialog gets them.
  void described(const std::string& name, const std::string& par, const std::string& act) {
    if (!par.empty()) form(name, par);
    if (!act.empty()) actions(name + " (akcje)", act);
  }
};

// Every description one server serves: before a login and after it (the profile may change the
// descriptors), and the editing forms with their action files fetched as the login does (the
// source catalogue keeps no editing forms: records are only copied from it).
void compileServed(const std::vector<std::string>& args, bool withForms, Messages& m, int& counted) {
  TestServer server(args, "demo:demo:modyfikowanie administrowanie:Katalogowanie\n");
  ASSERT_TRUE(server.started());
  std::vector<std::string> errors;
  session::zuva_files files("127.0.0.1", server.port(), [&](const std::string& e) { errors.push_back(e); },
                            true, zuva_test::serverWaits());
  ASSERT_TRUE(files.Opened()) << files.ErrorText();
  auto all = [&] {
    for (const auto& r : files.Reports()) m.described("raport " + r.nam, r.par, r.act), counted += !r.par.empty();
    for (const auto& c : files.Criteria()) m.described("kryterium " + c.nam, c.par, c.act), counted += !c.par.empty();
    for (const auto& p : files.Programs()) m.described("program " + p.nam, p.par, p.act), counted += !p.par.empty();
  };
  all();
  session::TEdycja edycja(files.Client());
  std::string result;
  edycja.login_with_right("demo", "demo", result);
  files.LoadDescriptors();
  all();
  QTemporaryDir work;
  const windows::FormCompile compile = [&](const std::string& file) {
    ++counted;
    return forms::compile_form(file, m.sink(file));
  };
  const windows::ActionLoad load = [&](const std::string& file, const session::ErrorCallback&) {
    return forms::load_action_file(file, m.sink(file));
  };
  const auto forms = windows::fetch_edit_forms(edycja, work.path().toStdString() + "/", compile, load);
  for (const auto& f : forms)
    for (const auto& a : *f.actions)
      if (a->program == nullptr) m.said.push_back("formularz " + f.name + ": an action without a program");
  EXPECT_EQ(forms.empty(), !withForms);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST(ServedDescriptions, EveryFormAndScriptOfBothCataloguesCompilesOnEveryKind) {
  Messages m;
  for (const char* kind : {"ZUVA1", "ZUVA2", "ZUVA3"}) {
    int counted = 0;
    compileServed({"--kind", kind, "--marc-form", "--more-reports"}, true, m, counted);
    // The demo's reports with years, its linking program and the editing forms at least.
    EXPECT_GE(counted, 8) << kind;
    counted = 0;
    compileServed({"--kind", kind, "--catalogue", kSource + "/tests/server/source_catalogue"}, false, m, counted);
    EXPECT_GE(counted, 2) << kind;
  }
  // The display programs of the demo's Z39.50 windows.
  const QDir scripts(QString::fromStdString(kSource + "/tests/server/demo/z3950"));
  const QStringList names = scripts.entryList({"*.scr"});
  EXPECT_EQ(names.size(), 3);
  for (const QString& name : names) {
    const std::string file = scripts.filePath(name).toStdString();
    if (forms::compile_script_file(file, {}, m.sink(file)) == nullptr) m.said.push_back(file + ": no program");
  }
  EXPECT_EQ(m.said, std::vector<std::string>{});
}

}  // namespace
