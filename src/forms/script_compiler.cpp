/*
 * Turns script text into linked node chains. script_parser pulls lines through script_reader, or
 * through an open include file's stream, and cuts them into tokens. Expressions are built in
 * postfix order: the operand nodes come first and the operator node after them. Statements are
 * nodes whose first, second and third members hold their condition and blocks. Variable names are
 * numbered as the lexer meets them, and procedure names are remembered so that later uses become
 * calls. Errors are counted and reported through the hook while parsing goes on, and compile
 * returns nothing when any error was counted.
 */
#include "forms/script_compiler.h"

#include <QFile>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "forms/capped_messages.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "session/coder.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {

// Releases the whole program; its chains are torn down through prog_elem's destructor below.
void free_script(std::unique_ptr<script_program>& program) { program.reset(); }

prog_elem::~prog_elem() {
  // Unlink the chain one node at a time: each node dies with its next already taken away.
  std::unique_ptr<prog_elem> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

bool script_reader::read_line(std::string& line) {
  line.clear();
  std::streambuf* sb = in_.rdbuf();
  // Once an earlier call has set eofbit, good() is false, so every later call returns false at
  // once.
  if (!sb || !in_.good()) return false;
  // Only a read that hits the end first means no line at all; any character, even a lone
  // terminator, makes a line, so an empty line still returns true with an empty string.
  int c = sb->sbumpc();
  if (c == std::char_traits<char>::eof()) {
    in_.setstate(std::ios::eofbit);
    return false;
  }
  // Characters are taken straight from the stream buffer, so a terminator is consumed but never
  // stored in the line.
  for (;; c = sb->sbumpc()) {
    if (c == std::char_traits<char>::eof()) {
      // A last line without a terminator is still returned; the eofbit then makes the next call
      // fail.
      in_.setstate(std::ios::eofbit);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      // sgetc only peeks: after a CR a following LF is consumed too, so CR LF is one end, while
      // any other character is left for the next line.
      if (sb->sgetc() == '\n') sb->sbumpc();
      break;
    }
    line.push_back(char(c));
  }
  // Counted only for returned lines, so line_number() is the number of the line just read.
  ++line_number_;
  return true;
}

namespace {

// Token codes; 1 to 19 are the keywords in table order.
enum token : int {
  // Codes 1 to 19 must stay in kKeywords order, since readName returns index + 1; T_PLUS to T_BANG
  // must follow kSymbols order, since nextToken adds the symbol's index to T_PLUS.
  T_NONE = 0,
  T_BEGIN = 1,
  T_END,
  T_OK,
  T_PROCEDURE,
  T_WHILE,
  T_ENDDO,
  T_IF,
  T_ELSE,
  T_ENDIF,
  T_PRINT,
  T_TRACE,
  T_POZYCJA,
  T_SKIP,
  T_BACK,
  T_OR,
  T_GRUPA,
  T_EDYTOWALNE,
  T_OPEN,
  T_POLE = 19,
  T_VAR = 20,
  T_STRING = 21,
  T_FUNC = 22,
  T_PLUS = 23,
  T_LPAR,
  T_RPAR,
  T_EQ,
  T_HASH,
  T_GT,
  T_COMMA,
  T_BANG = 30,
};

constexpr const char* kKeywords[] = {"BEGIN", "END",   "OK",   "PROCEDURE", "WHILE",
                                     "ENDDO", "IF",    "ELSE", "ENDIF",     "PRINT",
                                     "TRACE", "POZYCJA", "SKIP", "BACK",    "OR",
                                     "GRUPA", "EDYTOWALNE", "OPEN", "POLE"};
// The index in this string picks the token: '+' is 23, '(' is 24, and so on up to '!' at 30.
constexpr char kSymbols[] = "+()=#>,!";

// A built-in function: its operation code and how many comma-separated arguments the parser
// demands before it emits the function node.
struct func {
  const char* name;
  std::uint8_t code;
  int args;
};
// Searched after the keywords and before the variables, so none of these names can be a variable;
// names are matched upper-cased.
constexpr func kFunctions[] = {
    {"HEAD", OP_HEAD, 2},         {"TAIL", OP_TAIL, 2},       {"SEP", OP_SEP, 3},
    {"PR", OP_PR, 2},             {"TA", OP_TA, 2},           {"REVERSE", OP_REVERSE, 1},
    {"UP", OP_UP, 1},             {"MATCHES", OP_MATCHES, 2}, {"POSITION", OP_POSITION_OF, 2},
    {"SUCC", OP_SUCC, 1},         {"ADD", OP_ADD, 2},         {"MUL", OP_MUL, 2},
    {"GT", OP_GT, 2},             {"GE", OP_GE, 2},           {"ASCII", OP_ASCII, 1},
    {"CHR", OP_CHR, 1},           {"AGREGATE", OP_AGREGATE, 2}, {"OMIT", OP_OMIT, 1},
    {"SUBFIELD", OP_SUBFIELD, 2}, {"MARKER", OP_MARKER, 1},   {"MAK", OP_MAK, 1},
    {"FORM", OP_FORM, 2},         {"RFORM", OP_RFORM, 2},     {"DATE", OP_DATE, 1},
    {"TIME", OP_TIME, 1},         {"URI", OP_URI, 1},         {"UTF8", OP_UTF8, 1},
    {"FIRST", OP_FIRST, 2},       {"NEXT", OP_NEXT, 3},       {"FIND", OP_FIND, 2},
    {"LAST", OP_LAST, 2},         {"SELECT", OP_SELECT, 3},   {"DIV", OP_DIV, 3},
    {"TRIM", OP_TRIM, 1},         {"REPLACE", OP_REPLACE, 3}, {"EXTERNAL", OP_EXTERNAL, 1},
    {"REFERENCES", OP_REFERENCES, 1}, {"CFG", OP_CFG, 1},
};

// Deepest nesting of statements and operands the parser follows; deeper text is an error
// rather than a stack overflow.
constexpr int kMaxNesting = 200;
// Deepest chain of include files; a file that includes itself stops here.
constexpr int kMaxIncludes = 16;


// Only plain files are read: a device or a pipe named by a script would never end.
std::unique_ptr<std::ifstream> openRegularFile(const std::string& cp1250Name) {
  // The CP1250 name goes through platform::localPath and is encoded for the file system before the
  // check.
  const std::string local = QFile::encodeName(platform::localPath(cp1250Name)).toStdString();
  std::error_code ec;
  // With an error_code, a missing or unreadable path gives false instead of throwing.
  if (!std::filesystem::is_regular_file(local, ec)) return nullptr;
  // Binary mode, so the CR bytes reach script_reader, which handles the line ends itself.
  auto file = std::make_unique<std::ifstream>(local, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return file;
}


// The folder part with its trailing slash: "dir/sub/x.prg" gives "dir/sub/", and a name without a
// slash gives "", so an include is then opened by its own name.
std::string folderOf(const std::string& fileName) {
  std::string f = platform::slashes(fileName);
  std::size_t slash = f.find_last_of('/');
  return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
}

// Builds one node; var stays 0 when the node refers to no variable.
std::unique_ptr<prog_elem> node(std::uint8_t op, std::string text = {}, std::uint16_t var = 0) {
  auto n = std::make_unique<prog_elem>();
  n->op = op;
  n->text = std::move(text);
  n->var = var;
  return n;
}

// A chain under construction: its head and its last node.
struct chain {
  std::unique_ptr<prog_elem> head;
  prog_elem* tail = nullptr;
  // The raw tail pointer keeps appending constant-time; it stays valid because the node is owned
  // by head or by the previous node's next.
  void append(std::unique_ptr<prog_elem> n) {
    prog_elem* last = n.get();
    if (tail) {
      tail->next = std::move(n);
    } else {
      head = std::move(n);
    }
    tail = last;
  }
};

// Counts one nesting level for the lifetime of a scope, so every early return from a parse
// function still gives the level back.
struct depth_guard {
  int& depth;
  explicit depth_guard(int& d) : depth(d) { ++depth; }
  ~depth_guard() { --depth; }
};

class script_parser {
 public:
  script_parser(script_reader& reader, std::string fileName, const ScriptMessageHook& hook)
      : reader_(reader), fileName_(std::move(fileName)), hook_(hook) {}

  std::unique_ptr<script_program> compile(const std::vector<std::string>& extraNames) {
    // Numbered first, so these three are always variables 1, 2 and 3.
    for (const char* name : {"LP", "HEADER", "REKORD"}) variable(name);
    for (const std::string& name : extraNames) {
      std::string upper = session::upper_converter().Convert(name);
      // Upper-cased as readName does with script names, so any spelling finds the same number; a
      // name already present keeps its number.
      if (!variables_.count(upper)) variable(upper);
    }
    auto program = std::make_unique<script_program>();
    parseProgram(*program);
    // Include files still open when parsing stopped at END are closed here.
    includes_.clear();
    // After any error, the program and the procedures gathered so far are dropped together with
    // the parser.
    if (errors_ > 0) return nullptr;
    // OP_CALL nodes point into procedures_, so moving the owners into the program keeps those
    // pointers valid.
    program->procedures = std::move(procedures_);
    return program;
  }

 private:
  // Saved when an include starts: the including text's line number to restore, the open stream,
  // and the full name for messages.
  struct include_level {
    int savedLine;
    std::unique_ptr<std::ifstream> file;
    std::string name;
  };

  // ---- reading ----

  const std::string& currentFileName() const {
    // Messages name the innermost open include, or the main file when there is none.
    return includes_.empty() ? fileName_ : includes_.back().name;
  }

  // Loads the next line that is not an include line into line_; false at the end of the input.
  bool nextLine() {
    std::string raw;
    for (;;) {
      // An include in progress is read first; at its end the outer line number comes back and
      // reading resumes in the outer text.
      if (!includes_.empty()) {
        include_level& level = includes_.back();
        // A fresh reader for each line, so its own count is unused and lineNo_ is counted here
        // instead.
        script_reader inc(*level.file);
        if (!inc.read_line(raw)) {
          lineNo_ = level.savedLine;
          includes_.pop_back();
          continue;
        }
        ++lineNo_;
      } else {
        if (!reader_.read_line(raw)) return false;
        // Taken from the reader, so numbering continues across several programs read from one
        // file.
        lineNo_ = reader_.line_number();
      }
      line_ = raw;
      pos_ = 0;
      std::string t = session::Trim(raw, session::Blanks::Controls);
      // The name is cut from the sixth character to the one before the last: "[PLIK a.txt]" yields
      // " a.txt", trimmed to "a.txt". The include line itself never reaches the tokenizer.
      if (t.find("[PLIK ") != std::string::npos) {
        openInclude(session::Trim(t.substr(5, t.size() - 6), session::Blanks::Controls));
        continue;
      }
      return true;
    }
  }

  void openInclude(const std::string& name) {
    std::string full = folderOf(currentFileName()) + platform::slashes(name);
    // The depth limit stops a self-including file before another stream is opened.
    if (int(includes_.size()) >= kMaxIncludes) {
      errorAt("Zbyt głębokie zagnieżdżenie plików"_cp, full);
      return;
    }
    auto file = openRegularFile(full);
    // A missing include is only a message, not a counted error, so compilation goes on without it.
    if (name.empty() || !file) {
      if (hook_ && message_wanted(hook_)) hook_("COMPILE: brak pliku \"" + quoted_part(full, 0) + "\"");
      return;
    }
    // The current line number is saved and the count restarts, so messages from inside the include
    // give its own line numbers.
    includes_.push_back({lineNo_, std::move(file), full});
    lineNo_ = 0;
  }

  void setToken(int code, std::string text) {
    tok_ = code;
    text_ = std::move(text);
  }

  void nextToken() {
    // After a nesting abort every token is the end, so all callers unwind.
    if (aborted_) return setToken(T_NONE, {});
    for (;;) {
      if (pos_ >= line_.size()) {
        // A consumed or empty line is replaced by the next one until a character or the end of
        // input turns up.
        if (!nextLine()) {
          pos_ = line_.size();
          setToken(T_NONE, {});
          return;
        }
        continue;
      }
      char c = line_[pos_];
      if (c == ' ' || c == '\t') {
        ++pos_;
        continue;
      }
      if (c == '{') {  // a comment, possibly over several lines
        ++pos_;
        for (;;) {
          std::size_t close = line_.find('}', pos_);
          if (close != std::string::npos) {
            pos_ = close + 1;
            break;
          }
          // A comment that is never closed runs to the end of input and yields T_NONE.
          if (!nextLine()) {
            pos_ = line_.size();
            setToken(T_NONE, {});
            return;
          }
        }
        continue;
      }
      // The c check keeps a NUL byte from matching the string's own terminator.
      if (const char* s = std::strchr(kSymbols, c); s && c) {
        ++pos_;
        setToken(T_PLUS + int(s - kSymbols), std::string(1, c));
        return;
      }
      // A string may begin with either kind of piece.
      if (c == '\'' || c == '\\') {
        readString();
        return;
      }
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
        readName();
        return;
      }
      // Any other character becomes a T_NONE token that carries it, which stops statement lists
      // and shows up in the error message.
      ++pos_;
      setToken(T_NONE, std::string(1, c));
      return;
    }
  }

  // Pieces right after each other: 'text' adds its characters, \digits one character by code.
  void readString() {
    std::string value;
    const std::size_t start = pos_;
    // Pieces must touch: 'ab'\65'c' gives a, b, the character of code 65, then c; a blank between
    // pieces ends the string.
    while (pos_ < line_.size() && (line_[pos_] == '\'' || line_[pos_] == '\\')) {
      if (line_[pos_] == '\'') {
        std::size_t close = line_.find('\'', pos_ + 1);
        if (close == std::string::npos) {  // unclosed on its line
          // The unclosed text becomes a T_NONE token, and the rest of the line is skipped.
          setToken(T_NONE, line_.substr(start));
          pos_ = line_.size();
          return;
        }
        value.append(line_, pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
      } else {
        ++pos_;
        unsigned code = 0;
        while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9')
          code = (code * 10 + unsigned(line_[pos_++] - '0')) & 0xFF;
        value.push_back(char(code));
      }
    }
    setToken(T_STRING, std::move(value));
  }

  void readName() {
    const std::size_t start = pos_;
    auto nameChar = [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (pos_ < line_.size() && nameChar(line_[pos_])) ++pos_;
    std::string name = line_.substr(start, pos_ - start);
    // Names are case-insensitive: they are upper-cased before any lookup.
    for (char& ch : name)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    // Keywords win over functions, and functions over variables; a keyword's token code is its
    // table index + 1.
    for (int k = 0; k < int(std::size(kKeywords)); ++k)
      if (name == kKeywords[k]) return setToken(k + 1, std::move(name));
    for (const func& f : kFunctions)
      if (name == f.name) {
        // The code and the argument count are kept for parseOperand, since text_ holds only the
        // name.
        funcCode_ = f.code;
        funcArgs_ = f.args;
        return setToken(T_FUNC, std::move(name));
      }
    // Every other name is numbered here in the lexer, so even names met in erroneous statements
    // take a number.
    var_ = variable(name);
    setToken(T_VAR, std::move(name));
  }

  // The number of a variable name, numbering a new one. Numbers past the interpreter's slots are
  // an error; such a program is never returned.
  std::uint16_t variable(const std::string& name) {
    auto it = variables_.find(name);
    if (it != variables_.end()) return it->second;
    // Numbers start at 1; 0 marks a name past the limit.
    int number = int(variables_.size()) + 1;
    if (number > kScriptVariables) {
      // Only the first name past the limit gets a message; later ones still count as errors.
      if (tooManyReported_) {
        ++errors_;
      } else {
        errorAt("Za dużo nazw zmiennych (najwyżej "_cp + std::to_string(kScriptVariables) + ")",
                name);
      }
      tooManyReported_ = true;
      number = 0;
    }
    // A name past the limit is stored with 0, so its later uses neither report nor count again.
    variables_.emplace(name, std::uint16_t(number));
    return std::uint16_t(number);
  }

  // ---- errors ----

  void error(const std::string& text) { errorAt(text, text_); }

  void errorAt(const std::string& text, const std::string& token) {
    ++errors_;
    // Errors after a nesting abort still count but print nothing.
    if (!hook_ || aborted_) return;
    // Each message bounded: a part of the token and of the line around the error (the token just
    // read ends before pos_); none built once the hook keeps no more.
    if (message_wanted(hook_))
      hook_(currentFileName() + ": " + text + " [jest: " + quoted_part(token, 0) + "]");
    if (message_wanted(hook_))
      hook_("Linia " + std::to_string(lineNo_) + ": \"" + quoted_part(line_, pos_ > 0 ? pos_ - 1 : 0) + "\"");
  }

  // Nesting beyond kMaxNesting ends the compilation: one error, then the parser sees the end of
  // the input and unwinds without further messages.
  void nestingError() {
    error("Zbyt głębokie zagnieżdżenie"_cp);
    aborted_ = true;
    setToken(T_NONE, {});
  }

  // ---- grammar ----

  void parseProgram(script_program& program) {
    // PROCEDURE blocks may only come before BEGIN and are parsed in order, so a name used before
    // its PROCEDURE is parsed as an assignment.
    nextToken();
    while (tok_ == T_PROCEDURE) parseProcedure();
    if (tok_ != T_BEGIN) {
      error("Spodziewany BEGIN");
      return;
    }
    nextToken();
    chain body = parseStatements();
    // Nothing is read after the END: the next program may start on the following line.
    if (tok_ != T_END) error("Spodziewany END");
    // Stored even after errors; compile then discards the whole program.
    program.main = std::move(body.head);
  }

  void parseProcedure() {
    nextToken();
    script_procedure* proc = nullptr;
    if (tok_ == T_VAR) {
      auto p = std::make_unique<script_procedure>();
      p->var = var_;
      proc = p.get();
      procedureOf_[var_] = proc;  // entered before its body: it may call itself
      procedures_.push_back(std::move(p));
      nextToken();
    } else {
      error("Spodziewana nazwa podprogramu"_cp);
      // Skips the bad name token but not a BEGIN, so the body is still parsed and its errors are
      // reported.
      if (tok_ != T_BEGIN) nextToken();
    }
    if (tok_ != T_BEGIN) {
      error("Spodziewany BEGIN (podprogram}");
      return;
    }
    nextToken();
    chain body = parseStatements();
    // Without a valid name the body is parsed and then dropped.
    if (proc) proc->body = std::move(body.head);
    if (tok_ == T_END) {
      nextToken();
    } else {
      error("Spodziewany END");
    }
  }

  // Stops at any block end without checking which one it is; the caller decides whether it is the
  // one it expects. T_NONE covers both the end of input and a stray character.
  chain parseStatements() {
    chain c;
    while (tok_ != T_END && tok_ != T_ELSE && tok_ != T_ENDIF && tok_ != T_ENDDO && tok_ != T_NONE)
      parseStatement(c);
    return c;
  }

  void parseStatement(chain& c) {
    switch (tok_) {
      case T_WHILE: {
        depth_guard g(depth_);
        // The guard has already counted this level, so the first rejected depth is one past
        // kMaxNesting.
        if (depth_ > kMaxNesting) return nestingError();
        nextToken();
        // The condition chain goes to first and the body chain to second.
        auto n = node(OP_WHILE);
        chain cond;
        parseExpression(cond);
        n->first = std::move(cond.head);
        n->second = parseStatements().head;
        if (tok_ == T_ENDDO) {
          nextToken();
        } else {
          error("Spodziewane ENDDO");
        }
        c.append(std::move(n));
        return;
      }
      case T_IF: {
        depth_guard g(depth_);
        if (depth_ > kMaxNesting) return nestingError();
        nextToken();
        auto n = node(OP_IF);
        chain cond;
        parseExpression(cond);
        n->first = std::move(cond.head);
        n->second = parseStatements().head;
        if (tok_ == T_ELSE) {
          nextToken();
          // The ELSE block goes to third, which stays empty when there is no ELSE.
          n->third = parseStatements().head;
        }
        if (tok_ == T_ENDIF) {
          nextToken();
        } else {
          error("Spodziewane ENDIF");
        }
        c.append(std::move(n));
        return;
      }
      case T_PRINT:
      case T_TRACE:
      case T_GRUPA:
      case T_OPEN: {
        std::uint8_t op = tok_ == T_PRINT ? OP_PRINT
                          : tok_ == T_TRACE ? OP_TRACE
                          : tok_ == T_GRUPA ? OP_GROUP
                                            : OP_OPEN;
        nextToken();
        // The argument's nodes come before the statement node, so at run time its value is on top
        // of the stack.
        parseArguments(c, 1);
        c.append(node(op));
        return;
      }
      case T_POZYCJA:
        return parseSetter(c, OP_SET_POSITION, "Spodziewany znak przypisania wartości"_cp);
      case T_POLE:
        return parseSetter(c, OP_SET_FIELD, "Spodziewany znak przypisania polu wartości"_cp);
      case T_EDYTOWALNE:
        return parseSetter(c, OP_SET_EDITABLE, "Spodziewany znak przypisania");
      case T_SKIP:
      case T_BACK:
        // Statements without an operand compile to one node each.
        c.append(node(tok_ == T_SKIP ? OP_SKIP : OP_BACK));
        nextToken();
        return;
      case T_VAR: {
        // A name registered by PROCEDURE is always a call from then on, never an assignment.
        if (auto it = procedureOf_.find(var_); it != procedureOf_.end()) {
          auto n = node(OP_CALL);
          n->procedure = it->second;
          c.append(std::move(n));
          nextToken();
          return;
        }
        std::uint16_t var = var_;
        nextToken();
        if (tok_ != T_EQ) return error("Spodziewany znak przypisania");
        nextToken();
        // Only a bare V right after "=" can start an append; "V = (V) + x" and "V = F(V) + x" are
        // not marked.
        const bool selfFirst = tok_ == T_VAR && var_ == var;
        // The node after before is the first node of this expression, or head when the chain was
        // empty.
        prog_elem* before = c.tail;
        std::vector<prog_elem*> ops;
        parseExpression(c, &ops);
        // The assignment node comes last, after the nodes that compute its value.
        c.append(node(OP_ASSIGN, {}, var));
        if (selfFirst) markAppend(before ? before->next.get() : c.head.get(), ops, c.tail);
        return;
      }
      default:
        // The offending token is skipped, so parsing resumes at the next one.
        error("Błędna instrukcja "_cp + quoted_part(text_, 0));
        nextToken();
        return;
    }
  }

  // Shared by the POZYCJA, POLE and EDYTOWALNE statements: "=" and an expression, then the setter
  // node.
  void parseSetter(chain& c, std::uint8_t op, const std::string& missing) {
    nextToken();
    if (tok_ != T_EQ) return error(missing);
    nextToken();
    parseExpression(c);
    c.append(node(op));
  }

  // V = V + a + b ...: the value only grows at its end, so the run appends to V in place
  // instead of copying it (see TInterpreter). Marked when the first operand is V alone and every
  // operator is "+"; the operands a, b ... may read V, which keeps its value until the assignment.
  static void markAppend(prog_elem* first, const std::vector<prog_elem*>& ops, prog_elem* assign) {
    // S = S + 'a' + T compiles to VARIABLE S, LITERAL a, CONCAT, VARIABLE T, CONCAT, ASSIGN S, and
    // all four of VARIABLE, both CONCATs and ASSIGN are marked; with no operator, S = S stays a
    // plain copy.
    if (!first || first->op != OP_VARIABLE || first->var != assign->var || ops.empty()) return;
    if (first->next.get() == ops.front()) return;  // "V +" with no operand: a compile error anyway
    for (const prog_elem* op : ops)
      if (op->op != OP_CONCAT) return;
    first->append = true;
    for (prog_elem* op : ops) op->append = true;
    assign->append = true;
  }

  // ops, when given, receives the operator nodes of this level, in order; a first operand that
  // is one node is then the node right after the chain's old tail.
  void parseExpression(chain& c, std::vector<prog_elem*>* ops = nullptr) {
    // All operators share one level and bind left to right: A = B + C compiles to A, B, EQUAL, C,
    // CONCAT, which is (A = B) + C.
    prog_elem* before = c.tail;
    parseOperand(c);
    // A function call or a parenthesized first operand makes several nodes, and then no operator
    // list is gathered.
    if (ops && c.tail != (before ? before->next.get() : c.head.get())) ops = nullptr;  // not one node
    for (;;) {
      std::uint8_t op;
      switch (tok_) {
        case T_PLUS: op = OP_CONCAT; break;
        case T_EQ: op = OP_EQUAL; break;
        case T_HASH: op = OP_DIFFER; break;
        case T_GT: op = OP_GREATER; break;
        case T_OR: op = OP_OR; break;
        default: return;
      }
      nextToken();
      parseOperand(c);
      c.append(node(op));
      // Only this level's operators are collected; those inside parentheses or arguments are built
      // by inner calls without ops.
      if (ops) ops->push_back(c.tail);
    }
  }

  void parseOperand(chain& c) {
    // Every operand level counts, so parentheses, ! and function arguments all deepen the nesting.
    depth_guard g(depth_);
    if (depth_ > kMaxNesting) {
      // A placeholder operand is left so the operators still find the nodes they expect.
      c.append(node(OP_LITERAL, "***"));
      return nestingError();
    }
    switch (tok_) {
      case T_OK:
      case T_POZYCJA:
      case T_EDYTOWALNE:
      case T_POLE:
        c.append(node(tok_ == T_OK ? OP_OK
                      : tok_ == T_POZYCJA ? OP_POSITION
                      : tok_ == T_EDYTOWALNE ? OP_EDITABLE
                                            : OP_FIELD));
        nextToken();
        return;
      case T_GRUPA:  // enters the group and yields true
        nextToken();
        parseArguments(c, 1);
        c.append(node(OP_GROUP));
        // The group node takes its argument as in the statement form, and the OK node supplies the
        // operand's value.
        c.append(node(OP_OK));
        return;
      case T_VAR:
        c.append(node(OP_VARIABLE, {}, var_));
        nextToken();
        return;
      case T_STRING:
        c.append(node(OP_LITERAL, text_));
        nextToken();
        return;
      case T_FUNC: {
        std::uint8_t code = funcCode_;
        int args = funcArgs_;
        nextToken();
        // The argument count comes from kFunctions; all argument nodes precede the function node.
        parseArguments(c, args);
        c.append(node(code));
        return;
      }
      case T_LPAR:
        nextToken();
        // Parentheses add no node: the inner expression's postfix nodes stand in their place.
        parseExpression(c);
        if (tok_ == T_RPAR) {
          nextToken();
        } else {
          error("Spodziewany )");
        }
        return;
      case T_BANG:
        nextToken();
        parseOperand(c);
        // NOT follows its single operand, so !A + B is (!A) + B.
        c.append(node(OP_NOT));
        return;
      default:
        error("Błędne wyrażenie "_cp + quoted_part(text_, 0));
        // A placeholder keeps the chain shaped like one operand after the error.
        c.append(node(OP_LITERAL, "***"));
        nextToken();
        return;
    }
  }

  void parseArguments(chain& c, int count) {
    if (tok_ != T_LPAR) {
      error("Spodziewany  (");
      // Without "(" no argument is parsed; a single placeholder stands for all of them, and the
      // counted error already stops the program from being returned.
      c.append(node(OP_LITERAL, "*****"));
      return;
    }
    nextToken();
    parseExpression(c);
    // A missing comma is reported, but the next expression is still parsed as the following
    // argument.
    for (int i = 1; i < count; ++i) {
      if (tok_ == T_COMMA) {
        nextToken();
      } else {
        error("Spodziewany przecinek");
      }
      parseExpression(c);
    }
    if (tok_ == T_RPAR) {
      nextToken();
    } else {
      error("Spodziewany )");
    }
  }

  script_reader& reader_;
  std::string fileName_;
  // Held by reference; the parser lives only inside one compile_script call, while the caller's
  // hook is in scope.
  const ScriptMessageHook& hook_;

  // The innermost include is last.
  std::vector<include_level> includes_;
  std::string line_;
  std::size_t pos_ = 0;
  int lineNo_ = 0;

  // The current token: its code and its text (the upper-cased name, the string value or the stray
  // character); var_, funcCode_ and funcArgs_ are valid only for T_VAR and T_FUNC.
  int tok_ = T_NONE;
  std::string text_;
  std::uint16_t var_ = 0;
  std::uint8_t funcCode_ = 0;
  int funcArgs_ = 0;

  // Maps a name to its number; size() decides the next number, with names past the limit included.
  std::unordered_map<std::string, std::uint16_t> variables_;
  std::vector<std::unique_ptr<script_procedure>> procedures_;
  // Keyed by the variable number of the procedure name; the pointers point into procedures_.
  std::unordered_map<std::uint16_t, script_procedure*> procedureOf_;

  int errors_ = 0;
  int depth_ = 0;
  // Set by nestingError; it makes nextToken return the end and keeps errorAt silent.
  bool aborted_ = false;
  bool tooManyReported_ = false;
};

}  // namespace

std::unique_ptr<script_program> compile_script(script_reader& reader,
                                               const std::vector<std::string>& extra_names,
                                               const std::string& file_name,
                                               const ScriptMessageHook& hook) {
  // One parser per program: variables, procedures and error counts start afresh on each call.
  script_parser parser(reader, file_name, hook);
  return parser.compile(extra_names);
}

std::unique_ptr<script_program> compile_script(std::istream& in,
                                               const std::vector<std::string>& extra_names,
                                               const std::string& file_name,
                                               const ScriptMessageHook& hook) {
  // A reader of its own counts from 1, starting at the stream's current line.
  script_reader reader(in);
  return compile_script(reader, extra_names, file_name, hook);
}

std::unique_ptr<script_program> compile_script_file(const std::string& file_name,
                                                    const std::vector<std::string>& extra_names,
                                                    const ScriptMessageHook& hook) {
  // A blank name is rejected before any file access.
  if (session::Trim(file_name, session::Blanks::Controls).empty()) {
    if (hook) hook("Pusta nazwa pliku skryptu");
    return nullptr;
  }
  // Directories and devices are refused just like missing files.
  auto file = openRegularFile(file_name);
  if (!file) {
    if (hook) hook("Brak pliku \"" + quoted_part(file_name, 0) + "\"");
    return nullptr;
  }
  return compile_script(*file, extra_names, file_name, hook);
}

}  // namespace forms
