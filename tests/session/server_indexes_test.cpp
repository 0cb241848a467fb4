// The test catalogue server makes its indexes when a request first needs them: an index already
// made follows the next edit, and a record is placed in a tab at its first entry, by bisection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "platform/codepage.h"
#include "session/tcp_edytor.h"
#include "session/zuva_files.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

struct Browser {
  explicit Browser(const TestServer& server)
      : files("127.0.0.1", server.port(), [](const std::string&) {}, false, zuva_test::serverWaits()) {}
  // The item of the entry a typed text finds in an index; "(none)" past its end.
  std::string seek(int code, int sub, const std::string& prefix, const std::string& typed, int item) {
    auto e = files.Client().Seek(code, 0, sub, prefix, typed);
    return e ? e->item(item) : "(none)";
  }
  zuva_files files;
};

struct Editor {
  explicit Editor(const TestServer& server)
      : client("127.0.0.1", server.port(), [](const std::string&) {}, zuva_test::serverWaits()),
        edycja(client) {
    edycja.login_with_right("anna", "Tajne-hasło1"_cp, loginResult);
  }
  // Opens a record, sets one field and saves it; the save's field errors, if any, as text.
  std::string set(const std::string& id, const std::string& field, const std::string& value) {
    auto r = edycja.edit_request_open(id);
    if (!r) return "not opened: " + edycja.Answer(1);
    r->SetValue(field, value);
    std::string key = id;
    edycja.edit_request_save(key, *r);
    return r->errors.empty() ? "" : r->errors[0]->message;
  }
  TZuvaClient client;
  TEdycja edycja;
  std::string loginResult;
};

}  // namespace

TEST(ServerIndexes, AnIndexAlreadyMadeFollowsTheNextEdit) {
  TestServer server;
  ASSERT_TRUE(server.started());
  Browser b(server);
  ASSERT_TRUE(b.files.Opened());
  Editor e(server);
  ASSERT_EQ(e.loginResult, "");

  struct Case {
    const char* what;
    int code, sub;
    std::string prefix, typed;
    std::string record, field, value;
    int item;           // the item that shows the value
    std::string shown;  // what it shows after the edit (its start)
  };
  const std::vector<Case> cases = {
      {"author tab", 21, 5, "A", "zzyzx", "A2", "AUTOR", "Zzyzx, Adam", 6, "Zzyzx, Adam"},
      {"subject tab, a second heading", 21, 5, "H", "zzyzx", "A3", "H.2", "Zzyzx", 6, "Zzyzx"},
      {"year index", 40, 2, "", "1451", "A4", "ROK", "1451", 3, "1451  Sienkiewicz, Henryk. Potop"},
      {"names authority file", 22, 2, "N", "zzyzy", "A5", "AUTOR", "Zzyzy, Ewa", 4, "Zzyzy, Ewa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The request makes the index before the edit; it shows something else there.
    EXPECT_NE(b.seek(c.code, c.sub, c.prefix, c.typed, c.item).substr(0, c.shown.size()), c.shown);
    ASSERT_EQ(e.set(c.record, c.field, c.value), "");
    EXPECT_EQ(b.seek(c.code, c.sub, c.prefix, c.typed, c.item).substr(0, c.shown.size()), c.shown);
  }
  // The old heading leads no more to the edited record, and a deleted record leaves the tab.
  EXPECT_EQ(b.seek(21, 5, "A", "sienkiewicz", 6), "Sienkiewicz, Henryk");
  EXPECT_NE(b.seek(21, 5, "A", "sienkiewicz", 3), "2");
  const std::string title = "Kultura języka polskiego a norma"_cp;
  EXPECT_EQ(b.seek(21, 5, "T", "kultura jezyka", 6), title);
  ASSERT_TRUE(e.edycja.edit_request_delete("B2"));
  EXPECT_NE(b.seek(21, 5, "T", "kultura jezyka", 6), title);
}

TEST(ServerIndexes, ARecordIsPlacedInATabAtItsFirstEntry) {
  struct Case {
    std::string record, tab;
    std::string heading;  // item 6 of the entry, "(none)" when the record has none there
  };
  // A12's subjects are "Totalitaryzm" and "Eseje": the tab's order, not the record's, decides.
  const std::vector<Case> cases = {
      {"A12", "H", "Eseje"},
      {"A12", "A", "Miłosz, Czesław"_cp},
      {"A1", "R", "1999"},
      {"B2", "H", "Język polski -- poprawność"_cp},
      {"A12", "Q", "(none)"},   // no such tab
      {"A999", "A", "(none)"},  // no such record
  };
  // On a letter-typed server the record number is the letter and the number in base 75.
  for (const char* kind : {"ZUVA3", "ZUVA2"}) {
    TestServer server({"--kind", kind});
    ASSERT_TRUE(server.started());
    Browser b(server);
    ASSERT_TRUE(b.files.Opened());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.record + " in " + c.tab);
      const std::string number = b.files.DisplayToRecordNumber(c.record);
      EXPECT_EQ(b.seek(21, 4, number + "X" + c.tab, "", 6), c.heading);
    }
  }
}
