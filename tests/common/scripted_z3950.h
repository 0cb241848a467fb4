#pragma once
// A Z39.50 target in memory: it records the requests it gets and answers with the responses a
// test queued, in order; with none left it stops answering (the connection breaks as on a
// time-out). Its Init answer is the test's to choose, so a target without Scan is one line.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "retrieval/ber.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_transport.h"

namespace zuva_test {

// The target's side of the connection: the requests it got and the answers it will give.
struct Target {
  std::vector<retrieval::DataElement> requests;
  std::deque<std::string> answers;
  int connects = 0;
  std::string refuse;  // non-empty: connecting fails with this text
};

class ScriptedTransport : public retrieval::Z3950Transport {
 public:
  explicit ScriptedTransport(Target& t) : target_(t) {}
  bool SendPdu(std::string_view pdu, std::string_view) override {
    if (broken_) return false;
    std::optional<retrieval::DataElement> e = retrieval::DecodeBuffer(pdu);
    EXPECT_TRUE(e);
    if (e) target_.requests.push_back(*e);
    return true;
  }
  std::optional<retrieval::DataElement> ReceivePdu() override {
    if (broken_) return std::nullopt;
    if (target_.answers.empty()) {
      broken_ = true;
      error_ = platform::utf8ToCp1250("Brak odpowiedzi w zadanym czasie");
      return std::nullopt;
    }
    std::string bytes = target_.answers.front();
    target_.answers.pop_front();
    return retrieval::DecodeBuffer(bytes);
  }
  bool broken() const override { return broken_; }
  const std::string& error() const override { return error_; }

 private:
  Target& target_;
  bool broken_ = false;
  std::string error_;
};

// The client's transport factory over the target: each connection counts, a refusing target
// gives its text.
inline retrieval::Z3950TransportFactory ScriptedFactory(Target& target) {
  return [&target](const std::string&, int, std::string& error) -> std::unique_ptr<retrieval::Z3950Transport> {
    ++target.connects;
    if (!target.refuse.empty()) {
      error = target.refuse;
      return nullptr;
    }
    return std::make_unique<ScriptedTransport>(target);
  };
}

}  // namespace zuva_test
