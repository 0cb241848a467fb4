/*
 * Runs compiled script programs on a value stack of strings, where the empty string means true and
 * "N" means false. INTERPRETE resets the run state, walks the program's statement lists through
 * run and execute, and returns the printed lines; any error ends the run and goes to Message.
 * Numbered variables outlive runs until ResetVariables, and bytes on the stack, in variables and
 * in output are charged through take against room(). Host operations such as field access throw
 * unless a derived class overrides them.
 */
#include "forms/interpreter.h"

#include "platform/codepage.h"
#include "session/coder.h"

using namespace platform::literals;

namespace forms {

namespace {
// The thrown error ends the whole run and is reported by INTERPRETE.
[[noreturn]] void missing(const char* operation) {
  throw ScriptError("niedostępna operacja "_cp + operation);
}
}  // namespace

namespace {
const std::string& initialValue() {
  static const std::string text = "*** brak wartości ***"_cp;
  return text;
}
// A variable that grew beyond this gives its buffer back when the variables are reset.
constexpr std::size_t kKeptVariableBuffer = 64 * 1024;
}  // namespace

// Slot 0 is unused, so variables are indexed 1 to kScriptVariables. All start with the same text,
// and all are counted in variableBytes_.
TInterpreter::TInterpreter(ScriptMessageHook message)
    : ownMessage_(std::move(message)),
      variables_(kScriptVariables + 1, initialValue()),
      isChanged_(kScriptVariables + 1, false),
      variableBytes_((kScriptVariables + 1) * initialValue().size()) {}

// Each variable enters changed_ once, so ResetVariables touches only variables set since the last
// reset.
void TInterpreter::changed(int number, std::size_t oldSize, std::size_t newSize) {
  variableBytes_ += newSize;
  variableBytes_ -= oldSize;
  if (!isChanged_[number]) {
    isChanged_[number] = true;
    changed_.push_back(static_cast<std::uint16_t>(number));
  }
}

bool TInterpreter::SetVariable(int number, std::string value) {
  if (number < 1 || number > kScriptVariables) return false;
  changed(number, variables_[number].size(), value.size());
  variables_[number] = std::move(value);
  return true;
}

void TInterpreter::ResetVariables() {
  for (std::uint16_t number : changed_) {
    std::string& v = variables_[number];
    variableBytes_ -= v.size();
    // Small buffers are refilled in place and keep their memory, while a buffer above 64 KiB is
    // swapped for a fresh string so its memory is released.
    if (v.capacity() > kKeptVariableBuffer)
      std::string(initialValue()).swap(v);
    else
      v.assign(initialValue());
    variableBytes_ += v.size();
    isChanged_[number] = false;
  }
  changed_.clear();
}

// Out-of-range numbers give an empty string instead of failing.
const std::string& TInterpreter::Variable(int number) const {
  static const std::string none;
  if (number < 1 || number > kScriptVariables) return none;
  return variables_[number];
}

void TInterpreter::Message(const std::string& text) const {
  if (*message_) (*message_)(text);
}

std::vector<std::string> TInterpreter::INTERPRETE(const script_program& program,
                                                  const ScriptExternalHook& external) {
  output_.clear();
  stack_.clear();
  outputBytes_ = 0;
  steps_ = 0;
  // held_ starts with the bytes the variables already take.
  held_ = variableBytes_;
  appendVar_ = 0;
  external_ = &external;
  try {
    RunStarts();
    run(program.main.get(), 0);
  } catch (const std::exception& e) {
    Message("INTERPRETE: " + std::string(e.what()));
  } catch (...) {
    Message("INTERPRETE: nieznany błąd"_cp);
  }
  stack_.clear();
  appendVar_ = 0;
  external_ = nullptr;
  // Lines printed before an error are returned too.
  std::vector<std::string> lines = std::move(output_);
  output_.clear();
  return lines;
}

// Negative amounts give bytes back and never take held_ below 0. Positive ones fail when they
// exceed room().
void TInterpreter::take(std::ptrdiff_t bytes) {
  if (bytes < 0) {
    held_ -= std::min(held_, std::size_t(-bytes));
    return;
  }
  if (std::size_t(bytes) > room()) throw ScriptError(RunTooLargeText());
  held_ += std::size_t(bytes);
}

std::string TInterpreter::RunTooLargeText() { return "przekroczony rozmiar danych programu"_cp; }

void TInterpreter::push(std::string value) {
  take(std::ptrdiff_t(value.size()));
  stack_.push_back(std::move(value));
}

std::string TInterpreter::pop() {
  if (stack_.empty()) throw ScriptError("pusty stos");
  std::string v = std::move(stack_.back());
  stack_.pop_back();
  take(-std::ptrdiff_t(v.size()));
  return v;
}

// Finishes a pending "V = V + ..." when the next pops would reach its slot, by putting V's current
// text in front of the collected tail. For example, a slot at index 2 on a stack of 3 is settled
// before a two-value pop, since 2 + 2 >= 3. The bytes were charged when the slot was made.
void TInterpreter::settleAppend(std::size_t pops) {
  if (appendVar_ == 0 || appendSlot_ + pops < stack_.size()) return;
  stack_[appendSlot_].insert(0, variables_[appendVar_]);
  appendVar_ = 0;
}

void TInterpreter::run(const prog_elem* n, int depth) {
  // Depth grows by one for each nested body or procedure call, and steps_ counts every statement
  // of the whole run.
  if (depth > kMaxDepth) throw ScriptError("zbyt głębokie zagnieżdżenie wywołań"_cp);
  for (; n; n = n->next.get()) {
    if (++steps_ > stepLimit_) throw ScriptError("przekroczony limit kroków programu"_cp);
    execute(*n, depth);
  }
}

namespace {
void checkVariable(int number) {
  if (number < 1 || number > kScriptVariables)
    throw ScriptError("nieprawidłowy numer zmiennej "_cp + std::to_string(number));
}
}  // namespace

void TInterpreter::execute(const prog_elem& n, int depth) {
  switch (n.op) {
    // The condition runs first and again after each body, and the loop continues while it leaves
    // true (empty).
    case OP_WHILE:
      run(n.first.get(), depth + 1);
      while (pop().empty()) {
        run(n.second.get(), depth + 1);
        run(n.first.get(), depth + 1);
      }
      return;
    case OP_IF:
      run(n.first.get(), depth + 1);
      // An empty (true) result runs the second list, anything else the third.
      if (pop().empty()) {
        run(n.second.get(), depth + 1);
      } else {
        run(n.third.get(), depth + 1);
      }
      return;
    case OP_CALL:
      if (n.procedure) run(n.procedure->body.get(), depth + 1);
      return;
    case OP_ASSIGN: {
      checkVariable(n.var);
      std::string& target = variables_[n.var];
      // The fast path needs the collecting slot on top of the stack.
      if (n.append && appendVar_ == n.var && stack_.size() == appendSlot_ + 1) {
        // The end of "V = V + ...": V gets the appended text, counted as the plain assignment
        // of the whole value would count it.
        std::string tail = std::move(stack_.back());
        stack_.pop_back();
        appendVar_ = 0;
        const std::ptrdiff_t whole = std::ptrdiff_t(target.size() + tail.size());
        // These steps match the plain path below, which pops the whole value, charges it for the
        // variable and gives back the old text.
        take(-whole);
        take(whole);
        take(-std::ptrdiff_t(target.size()));
        changed(n.var, target.size(), target.size() + tail.size());
        target += tail;
        return;
      }
      settleAppend(1);
      std::string v = pop();
      take(std::ptrdiff_t(v.size()));
      take(-std::ptrdiff_t(target.size()));
      changed(n.var, target.size(), v.size());
      target = std::move(v);
      return;
    }
    case OP_LITERAL:
      return push(n.text);
    case OP_VARIABLE:
      checkVariable(n.var);
      if (n.append) {
        // The first V of "V = V + ...": V stays where it is and an empty slot collects what is
        // appended; the bytes are counted as if V had been copied onto the stack.
        settleAppend(stack_.size());
        // Any earlier pending append was just settled, since pops equal to the stack size always
        // reach its slot; only one append is tracked at a time.
        take(std::ptrdiff_t(variables_[n.var].size()));
        stack_.emplace_back();
        appendVar_ = n.var;
        appendSlot_ = stack_.size() - 1;
        return;
      }
      return push(variables_[n.var]);
    case OP_FIELD:
      return push(FieldValue());
    case OP_EDITABLE:
      return push(IsProtected() ? "N" : "");
    case OP_OPEN:
      return OpenRecord(pop());
    case OP_PRINT: {
      std::string line = pop();
      outputBytes_ += line.size();
      if (outputBytes_ > kMaxOutputBytes || output_.size() >= kMaxOutputLines)
        throw ScriptError("przekroczony rozmiar wydruku"_cp);
      // pop gave the line's bytes back, and they are charged again because the line stays held in
      // the output.
      take(std::ptrdiff_t(line.size()));
      output_.push_back(std::move(line));
      return;
    }
    case OP_TRACE:
      return Message(pop());
    case OP_CONCAT: {
      // Appends to the collecting slot instead of copying V. The takes repeat the plain path's
      // pops of b and a and its push of a + b, so room is checked on the same amounts.
      if (n.append && appendVar_ != 0 && stack_.size() == appendSlot_ + 2) {
        std::string b = pop();
        std::string& tail = stack_[appendSlot_];
        const std::size_t a = variables_[appendVar_].size() + tail.size();
        take(-std::ptrdiff_t(a));
        take(std::ptrdiff_t(a + b.size()));
        tail += b;
        return;
      }
      settleAppend(2);
      std::string b = pop(), a = pop();
      a += b;
      return push(std::move(a));
    }
    case OP_EQUAL: {
      std::string b = pop(), a = pop();
      return push(a == b ? "" : "N");
    }
    case OP_DIFFER: {
      std::string b = pop(), a = pop();
      return push(a != b ? "" : "N");
    }
    case OP_GREATER: {
      std::string b = pop(), a = pop();
      // True when a sorts after b under the session's sort order.
      return push(session::sort_converter().Compare(b, a) < 0 ? "" : "N");
    }
    case OP_OK:
      return push(PositionValid() ? "" : "N");
    case OP_NOT:
      return push(pop().empty() ? "N" : "");
    case OP_OR: {
      std::string b = pop(), a = pop();
      // False only when both operands are false, which is OR under this true-is-empty convention.
      return push(!a.empty() && !b.empty() ? "N" : "");
    }
    case OP_POSITION:
      return push(CurrentPosition());
    case OP_GROUP:
      return EnterGroup(pop());
    case OP_SKIP:
      return NextOccurrence();
    case OP_BACK:
      return GroupBack();
    case OP_SET_FIELD: {
      std::string v = pop();
      take(std::ptrdiff_t(v.size()));  // written into the record: not given back
      return SetFieldValue(v);
    }
    case OP_SET_EDITABLE: {
      std::string v = pop();
      std::size_t end = v.find_last_not_of(' ');
      // Protected when the value has any non-blank character: "N" protects, while "" or "  " does
      // not.
      return SetProtected(end != std::string::npos);
    }
    case OP_SET_POSITION:
      return SetCurrentPosition(pop());
    default:
      // Other codes in the function range go to function. An unknown code is reported, but the run
      // goes on.
      if (n.op >= OP_HEAD && n.op <= OP_REFERENCES) return function(n.op);
      Message("INTERPRETE: nieznana instrukcja " + std::to_string(n.op));
      return;
  }
}

// The host operations a host does not override end the run.
void TInterpreter::EnterGroup(const std::string&) { missing("GRUPA"); }
bool TInterpreter::PositionValid() { missing("OK"); }
void TInterpreter::NextOccurrence() { missing("SKIP"); }
void TInterpreter::GroupBack() { missing("BACK"); }
std::string TInterpreter::FieldValue() { missing("POLE"); }
void TInterpreter::SetFieldValue(const std::string&) { missing("POLE ="); }
bool TInterpreter::IsProtected() { missing("EDYTOWALNE"); }
void TInterpreter::SetProtected(bool) { missing("EDYTOWALNE ="); }
std::string TInterpreter::CurrentPosition() { missing("POZYCJA"); }
void TInterpreter::SetCurrentPosition(const std::string&) { missing("POZYCJA ="); }
char TInterpreter::SubfieldMark() { missing("OMIT/SUBFIELD/MARKER"); }
std::string TInterpreter::FirstEntry(const std::string&) { missing("FIRST"); }
std::string TInterpreter::FindEntry(const std::string&, const std::string&) { missing("FIND"); }
std::string TInterpreter::NextEntry(const std::string&, const std::string&) { missing("NEXT"); }
std::string TInterpreter::LastEntry(const std::string&) { missing("LAST"); }
std::string TInterpreter::SelectEntries(const std::string&, const std::string&,
                                        const std::string&) {
  missing("SELECT");
}
std::string TInterpreter::RecordReferences(const std::string&) { missing("REFERENCES"); }
void TInterpreter::OpenRecord(const std::string&) { missing("OPEN"); }
std::string TInterpreter::ConfigValue(const std::string&) { missing("CFG"); }

}  // namespace forms
