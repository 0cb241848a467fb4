#pragma once
// TInterpreter: the string stack machine that runs compiled scripts. Every value is a string,
// true is the empty text and false is "N". Everything that touches a record, a position in it or
// the catalogue server goes through the host operations below, which a host class overrides; an
// operation the host does not supply ends the run with an "INTERPRETE: " message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/script_compiler.h"
#include "forms/script_tree.h"

namespace forms {

// The EXTERNAL function's hook: a command text in, the answer out. May be empty.
using ScriptExternalHook = std::function<std::string(const std::string&)>;

// A failure inside a run. Host operations throw it (or any std::exception) to end the run; the
// interpreter reports "INTERPRETE: " followed by what().
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TInterpreter {
 public:
  // Most bytes a run may hold at once (its stack, variables and printed lines) plus the bytes it
  // writes into the record in all, as much as one server reply may carry; passing it ends the run.
  static constexpr std::size_t kMaxRunBytes = std::size_t(64) << 20;
  // Most bytes and lines a run may print in all.
  static constexpr std::size_t kMaxOutputBytes = 16u << 20;
  static constexpr std::size_t kMaxOutputLines = 100'000;
  // Deepest nesting of WHILE, IF and procedure calls at run time (recursion included).
  static constexpr int kMaxDepth = 400;
  // Nodes a run may execute before it is taken for an endless loop.
  static constexpr std::uint64_t kDefaultStepLimit = 20'000'000;

  explicit TInterpreter(ScriptMessageHook message = {});
  virtual ~TInterpreter() = default;
  TInterpreter(const TInterpreter&) = delete;
  TInterpreter& operator=(const TInterpreter&) = delete;

  // Runs the program and returns the lines it printed. A failure ends the run with "INTERPRETE: "
  // and the reason on the message hook; the lines printed until then are returned.
  std::vector<std::string> INTERPRETE(const script_program& program,
                                      const ScriptExternalHook& external = {});

  // Variables 1 to 200; false (nothing set) for any other number.
  bool SetVariable(int number, std::string value);
  // Every variable back to its value at creation, so that the object can serve a new run as if
  // newly made (it keeps its buffers; INTERPRETE alone keeps the variables of the last run).
  void ResetVariables();
  // The value of a variable; the empty text for a number outside 1 to 200.
  const std::string& Variable(int number) const;

  void SetStepLimit(std::uint64_t steps) { stepLimit_ = steps; }

  // Sends a text to the message hook when there is one.
  void Message(const std::string& text) const;
  // Sends messages to *hook (not copied: it must outlive its use) in place of the hook given at
  // creation; null goes back to that one.
  void UseMessageHook(const ScriptMessageHook* hook) { message_ = hook ? hook : &ownMessage_; }

  // The reason a run ends when it passes kMaxRunBytes (after "INTERPRETE: ").
  static std::string RunTooLargeText();

 protected:
  // Called as each run begins, before its first node.
  virtual void RunStarts() {}

  // The host operations, in slot order.
  virtual void EnterGroup(const std::string& path);                        // GRUPA
  virtual bool PositionValid();                                            // OK
  virtual void NextOccurrence();                                           // SKIP
  virtual void GroupBack();                                                // BACK
  virtual std::string FieldValue();                                        // POLE
  virtual void SetFieldValue(const std::string& value);                    // POLE =
  virtual bool IsProtected();                                              // EDYTOWALNE
  virtual void SetProtected(bool isProtected);                             // EDYTOWALNE =
  virtual std::string CurrentPosition();                                   // POZYCJA
  virtual void SetCurrentPosition(const std::string& position);            // POZYCJA =
  virtual char SubfieldMark();                                             // OMIT, SUBFIELD, MARKER
  virtual std::string FirstEntry(const std::string& key);                  // FIRST
  virtual std::string FindEntry(const std::string& a, const std::string& b);  // FIND
  virtual std::string NextEntry(const std::string& key, const std::string& c);  // NEXT
  virtual std::string LastEntry(const std::string& key);                   // LAST
  virtual std::string SelectEntries(const std::string& kinds, const std::string& prefix,
                                    const std::string& pattern);           // SELECT
  virtual std::string RecordReferences(const std::string& id);             // REFERENCES
  virtual void OpenRecord(const std::string& id);                          // OPEN
  virtual std::string ConfigValue(const std::string& name);                // CFG

 private:
  void run(const prog_elem* chain, int depth);
  void execute(const prog_elem& n, int depth);
  void function(std::uint8_t op);

  void push(std::string value);
  std::string pop();
  // Marks a variable as changed since the last ResetVariables and counts its new size.
  void changed(int number, std::size_t oldSize, std::size_t newSize);
  // Turns a pending append (see prog_elem::append) back into a plain value on the stack when the
  // next pops operations would reach its slot. Only a hand-made tree can bring that about.
  void settleAppend(std::size_t pops);
  // Counts bytes the run takes on (negative: gives back); throws when the run passes kMaxRunBytes.
  void take(std::ptrdiff_t bytes);
  // Bytes a new value may still have.
  std::size_t room() const { return kMaxRunBytes - std::min(held_, kMaxRunBytes); }

  ScriptMessageHook ownMessage_;
  const ScriptMessageHook* message_ = &ownMessage_;
  const ScriptExternalHook* external_ = nullptr;
  std::vector<std::string> variables_;  // index 0 unused
  std::vector<std::uint16_t> changed_;  // variables set since the last ResetVariables
  std::vector<bool> isChanged_;
  std::size_t variableBytes_ = 0;       // the sizes of all variables together
  // A pending "V = V + ...": appendVar_ is V (0: none) and the stack slot appendSlot_ holds what
  // is appended to it so far, standing for V followed by that text.
  int appendVar_ = 0;
  std::size_t appendSlot_ = 0;
  std::vector<std::string> stack_;
  std::vector<std::string> output_;
  std::size_t outputBytes_ = 0;
  std::size_t held_ = 0;  // see kMaxRunBytes
  std::uint64_t steps_ = 0;
  std::uint64_t stepLimit_ = kDefaultStepLimit;
};

}  // namespace forms
