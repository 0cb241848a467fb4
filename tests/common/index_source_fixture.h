#pragma once
// A session on the test catalogue server with a recorder for the index data source's owner calls,
// for the index data source's tests with and without a list browser.
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/index_source.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "session/zuva_files.h"

namespace zuva_test {

using session::ConnectionWaits;
using session::zuva_files;
using windows::zuva_serwer;

inline ConnectionWaits testWaits() { return zuva_test::serverWaits(); }

using Call = std::tuple<char, std::string, std::string>;  // code, text, key

struct Fixture {
  explicit Fixture(const std::string& kind) : server({"--kind", kind}) {
    files = std::make_unique<zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true, testWaits());
  }
  // The session's index cursor of that name.
  int indexNumber(const std::string& name) const {
    const auto& list = files->Indexes();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]->Name() == name) return static_cast<int>(i);
    return -1;
  }
  zuva_serwer::OwnerCallback recorder() {
    return [this](char code, const std::string& text, const std::string& key) { calls.emplace_back(code, text, key); };
  }
  std::string display(zuva_serwer& s, const std::string& key) {
    return files->RecordNumberToDisplay(s.record_number(key));
  }
  TestServer server;
  std::unique_ptr<zuva_files> files;
  std::vector<Call> calls;
};

}  // namespace zuva_test
