#include "forms/form_compiler.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "forms/capped_messages.h"
#include "forms/form_choice.h"
#include "forms/form_command.h"
#include "forms/form_containers.h"
#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/form_list.h"
#include "forms/form_memo.h"
#include "forms/form_pictures.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "session/text_utils.h"

using namespace platform::literals;

namespace forms {
namespace {

// Token kinds; 1 to 27 are the keywords in table order.
enum kind : int {
  K_NONE = 0,  // end of the text, an invalid character or word, a lone "-", an unclosed string
  K_BEGIN = 1,
  K_END,
  K_PROCEDURE,
  K_ON,
  K_LIST,
  K_TABS,
  K_FORM,
  K_DYNAMIC,
  K_LABEL,
  K_NO,
  K_TEXT,
  K_FIELD,
  K_MEMO,
  K_MULTILINE,
  K_MARKERS,
  K_NUMBER,
  K_SPIN,
  K_DATE,
  K_COMBO,
  K_CHECK,
  K_BUTTON,
  K_SPEED,
  K_MENU,
  K_DICTIONARY,
  K_MASK,
  K_OF,
  K_LIMIT,
  K_INTEGER = 28,
  K_STRING = 29,
  K_PLUS = 31,
  K_OPEN = 32,
  K_CLOSE = 33,
  K_COMMA = 34,
};

constexpr const char* kKeywords[] = {
    "BEGIN", "END",   "PROCEDURE", "ON",    "LIST",   "TABS",   "FORM",       "DYNAMIC", "LABEL",
    "NO",    "TEXT",  "FIELD",     "MEMO",  "MULTILINE", "MARKERS", "NUMBER", "SPIN",    "DATE",
    "COMBO", "CHECK", "BUTTON",    "SPEED", "MENU",   "DICTIONARY", "MASK",  "OF",      "LIMIT"};

bool startsElement(int k) { return k >= K_ON && k <= K_DICTIONARY; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Defaults of a coordinate that could not be read: x, y, width, height.
constexpr std::int32_t kCoordinateDefaults[] = {0, 0, 200, 100};

class form_compiler {
 public:
  form_compiler(std::istream& in, FormMessageSink sink) : reader_(in), sink_(std::move(sink)) {}

  std::unique_ptr<my_formular> compile() {
    next_token();
    auto root = std::make_unique<my_formular>(0, 0);
    parse_block(root.get());
    if (kind_ != K_NONE || !text_.empty()) form_error("Pominięty fragment opisu"_cp);
    if (!tooLarge_ && root->control_count() > kMaxFormControls) refuseTooLarge();
    if (tooLarge_) return nullptr;
    return root;
  }

 private:
  // ---- reading ----
  // The next character of the current line, reading further lines as the position passes its
  // end; false at the end of the text.
  bool atChar() {
    while (pos_ >= line_.size()) {
      if (aborted_) return false;
      std::string next;
      if (!reader_.read_line(next)) return false;
      line_ = std::move(next);
      pos_ = 0;
    }
    return true;
  }

  void setToken(int k, std::string text) {
    kind_ = k;
    text_ = std::move(text);
  }

  // ---- lexer ----
  void next_token() {
    if (aborted_) return setToken(K_NONE, {});
    for (;;) {
      if (!atChar()) return setToken(K_NONE, {});
      const char c = line_[pos_];
      if (inComment_) {
        if (c == '}') inComment_ = false;
        ++pos_;
      } else if (c == ' ') {
        ++pos_;
      } else if (c == '{') {
        inComment_ = true;
        ++pos_;
      } else {
        break;
      }
    }
    const std::size_t start = pos_;
    const char c = session::UpperAscii(line_[pos_]);
    if (c == '\'' || c == '\\') return readString(start);
    switch (c) {
      case '(': ++pos_; return setToken(K_OPEN, "(");
      case ')': ++pos_; return setToken(K_CLOSE, ")");
      case '+': ++pos_; return setToken(K_PLUS, "+");
      case ',': ++pos_; return setToken(K_COMMA, ",");
      default: break;
    }
    if (c == '-' || isDigit(c)) {
      ++pos_;
      while (pos_ < line_.size() && isDigit(line_[pos_])) ++pos_;
      const int k = pos_ - start == 1 && c == '-' ? K_NONE : K_INTEGER;
      return setToken(k, line_.substr(start, pos_ - start));
    }
    if (isWordChar(c)) {
      std::string word;
      while (pos_ < line_.size() && isWordChar(line_[pos_])) word.push_back(session::UpperAscii(line_[pos_++]));
      int k = K_NONE;
      for (int i = 0; i < int(std::size(kKeywords)); ++i)
        if (word == kKeywords[i]) k = i + 1;
      kind_ = k;
      text_ = std::move(word);
      return;
    }
    ++pos_;
    setToken(K_NONE, std::string(1, line_[start]));
  }

  // A run of quoted parts and backslash codes without anything between them. A quoted part left
  // open at the end of its line makes the token invalid (its text: what was read of the line).
  void readString(std::size_t start) {
    std::string value;
    while (pos_ < line_.size() && (line_[pos_] == '\'' || line_[pos_] == '\\')) {
      if (line_[pos_] == '\\') {
        ++pos_;
        unsigned code = 0;
        while (pos_ < line_.size() && isDigit(line_[pos_]))
          code = (code * 10 + unsigned(line_[pos_++] - '0')) % 256;
        value.push_back(char(code));
        continue;
      }
      const std::size_t close = line_.find('\'', pos_ + 1);
      if (close == std::string::npos) {
        std::string read = line_.substr(start);
        pos_ = line_.size();
        return setToken(K_NONE, std::move(read));
      }
      value.append(line_, pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
    }
    setToken(K_STRING, std::move(value));
  }

  // ---- errors ----
  void say(const std::string& text) {
    if (sink_) sink_(text);
    else platform::showPlainMessage(text);
  }

  // Each message bounded: a part of the token and of the line around the error (the token just
  // read ends before pos_); none built once the sink keeps no more.
  void form_error(const std::string& message) {
    if (aborted_) return;
    if (message_wanted(sink_)) say(message + " [jest: " + quoted_part(text_, 0) + "]");
    if (message_wanted(sink_)) say("Linia: \"" + quoted_part(line_, pos_ > 0 ? pos_ - 1 : 0) + "\"");
  }

  // A form that would build more than kMaxFormControls controls is refused whole; the rest of the
  // text is not read.
  void refuseTooLarge() {
    form_error("Formularz jest zbyt duży"_cp);
    tooLarge_ = aborted_ = true;
    setToken(K_NONE, {});
  }

  // ---- pieces of the rules ----
  // The integer token's value; numbers beyond 32 bits are taken at the nearest limit.
  std::int32_t integer() const {
    const bool negative = !text_.empty() && text_[0] == '-';
    long long v = 0;
    for (std::size_t i = negative ? 1 : 0; i < text_.size(); ++i) {
      v = v * 10 + (text_[i] - '0');
      if (v > (1LL << 32)) break;
    }
    if (negative) v = -v;
    return std::int32_t(std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()));
  }

  // A number of characters (NUMBER's length and decimals, SPIN's text width): a value is padded to
  // it, so it is held within +-kMaxTextWidth.
  std::int32_t textWidth() const { return std::clamp(integer(), -kMaxTextWidth, kMaxTextWidth); }

  // A string expression: the current token is a string; "+" joins further strings.
  std::string string_expression() {
    std::string out = text_;
    next_token();
    while (kind_ == K_PLUS) {
      next_token();
      if (kind_ != K_STRING) {
        form_error("Spodziewany łańcuch"_cp);
        return out;
      }
      out += text_;
      next_token();
    }
    return out;
  }

  // Reads a string expression into out when the current token is a string; otherwise reports
  // message and gives false (nothing consumed).
  bool expect_string(const char* message, std::string& out) {
    if (kind_ != K_STRING) {
      form_error(platform::utf8ToCp1250(message));
      return false;
    }
    out = string_expression();
    return true;
  }

  // Consumes the keyword k, or reports message and gives false.
  bool expect_keyword(int k, const char* message) {
    if (kind_ != k) {
      form_error(platform::utf8ToCp1250(message));
      return false;
    }
    next_token();
    return true;
  }

  // ON x, y [, w [, h]]: count coordinates into out; each failed one takes its default.
  void coordinates(int count, std::int32_t* out) {
    for (int i = 0; i < count; ++i) {
      out[i] = kCoordinateDefaults[i];
      if (kind_ != (i == 0 ? K_ON : K_COMMA)) {
        form_error(i == 0 ? "Spodziewany ON" : "Spodziewany przecinek");
        continue;
      }
      next_token();
      if (kind_ != K_INTEGER) {
        form_error("Spodziewana współrzędna"_cp);
        continue;
      }
      out[i] = std::clamp(integer(), -kMaxDesignUnits, kMaxDesignUnits);
      next_token();
    }
  }

  // [LIMIT n]: the limit, 0 for none.
  std::int32_t limit_clause() {
    if (kind_ != K_LIMIT) return 0;
    next_token();
    if (kind_ != K_INTEGER) {
      form_error("Brak wartości dla LIMIT"_cp);
      return 0;
    }
    const std::int32_t limit = integer();
    next_token();
    return limit;
  }

  // ---- blocks and elements ----
  void parse_block(my_formular* parent) {
    if (kind_ != K_BEGIN) {
      form_error("Spodziewany BEGIN");
      return;
    }
    if (depth_ >= kMaxFormDepth) {
      // Deeper nesting would only exhaust the stack: the rest of the text is not read.
      form_error("Zbyt głębokie zagnieżdżenie opisu"_cp);
      aborted_ = true;
      setToken(K_NONE, {});
      return;
    }
    ++depth_;
    next_token();
    while (startsElement(kind_)) {
      const std::size_t before = parent->children.size();
      parse_element(parent);
      // Caught where it happens: nested LISTs multiply their rows.
      if (!tooLarge_ && parent->children.size() > before &&
          parent->children.back()->control_count() > kMaxFormControls)
        refuseTooLarge();
    }
    --depth_;
    if (kind_ == K_END) next_token();
    else form_error("Spodziewany END");
  }

  void parse_element(my_formular* parent) {
    const int keyword = kind_;
    if (keyword == K_ON) return parse_group(parent);
    if (keyword == K_MULTILINE) {
      form_error("Błędny element opisu "_cp + quoted_part(text_, 0));
      return next_token();
    }
    next_token();
    switch (keyword) {
      case K_LIST: return parse_list(parent);
      case K_TABS: return parse_tabs(parent);
      case K_FORM: return parse_form(parent);
      case K_DYNAMIC: return parse_dynamic(parent);
      case K_LABEL:
      case K_NO: return parse_label(parent, keyword == K_NO);
      case K_TEXT: return parse_text(parent);
      case K_FIELD: return parse_field(parent);
      case K_MEMO: return parse_memo(parent);
      case K_MARKERS: return parse_markers(parent);
      case K_NUMBER: return parse_number(parent);
      case K_SPIN: return parse_spin(parent);
      case K_DATE: return parse_date(parent);
      case K_COMBO: return parse_combo(parent);
      case K_CHECK:
      case K_BUTTON:
      case K_SPEED: return parse_captioned(parent, keyword);
      case K_MENU: return parse_menu(parent);
      case K_DICTIONARY: return parse_dictionary(parent);
      default: break;
    }
  }

  // ON x, y block: a plain group. The keyword is the first coordinate's introducer.
  void parse_group(my_formular* parent) {
    std::int32_t c[2];
    coordinates(2, c);
    parse_block(parent->add<my_formular>(c[0], c[1]));
  }

  // LIST string OF int ON x, y, w, h block. A row count below 1 (or beyond kMaxListRows) is
  // reported; the coordinates and the block are still read, and no element is made.
  void parse_list(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewana zmienna listy", variable)) return;
    if (!expect_keyword(K_OF, "Spodziewane OF")) return;
    if (kind_ != K_INTEGER) return form_error("Spodziewana liczba elementów listy"_cp);
    const std::int32_t rows = integer();
    const bool valid = rows >= 1 && rows <= kMaxListRows;
    if (!valid) form_error("Spodziewana liczba elementów listy"_cp);
    next_token();
    std::int32_t c[4];
    coordinates(4, c);
    if (valid) return parse_block(parent->add<my_list>(c[0], c[1], c[2], c[3], rows, variable));
    my_formular discarded(0, 0);
    parse_block(&discarded);
  }

  // TABS ON x, y, w, h { string block } END
  void parse_tabs(my_formular* parent) {
    std::int32_t c[4];
    coordinates(4, c);
    auto* tabs = parent->add<my_tabs>(c[0], c[1], c[2], c[3]);
    while (kind_ == K_STRING) {
      std::string caption = string_expression();
      parse_block(tabs->AddPage(std::move(caption)));
    }
    if (kind_ == K_END) next_token();
    else form_error("Spodziewany END");
  }

  // FORM string MASK string [SPEED string] ON x, y, x2, y2 block
  void parse_form(my_formular* parent) {
    std::string variable, caption, glyph;
    if (!expect_string("Spodziewana nazwa pola", variable)) return;
    if (!expect_keyword(K_MASK, "Spodziewane słowo MASK")) return;
    if (!expect_string("Spodziewana nazwa podformularza", caption)) return;
    if (kind_ == K_SPEED) {
      next_token();
      if (!expect_string("Spodziewana nazwa bitmapy", glyph)) return;
    }
    std::int32_t c[4];
    coordinates(4, c);
    parse_block(parent->add<my_form>(c[0], c[1], c[2], c[3], variable, caption, glyph));
  }

  // DYNAMIC string OF string ON x, y, w, h { string block } END
  void parse_dynamic(my_formular* parent) {
    std::string variable, key;
    if (!expect_string("Spodziewana nazwa pola", variable)) return;
    if (!expect_keyword(K_OF, "Spodziewane słowo OF")) return;
    if (!expect_string("Spodziewana zmienna sterująca", key)) return;
    std::int32_t c[4];
    coordinates(4, c);
    auto* dynamic = parent->add<my_dynamic>(c[0], c[1], c[2], c[3], variable, key);
    while (kind_ == K_STRING) {
      std::string name = string_expression();
      parse_block(dynamic->AddCase(std::move(name)));
    }
    if (kind_ == K_END) next_token();
    else form_error("Do DYNAMIC brakuje END");
  }

  // LABEL string ON x, y  /  NO string ON x, y
  void parse_label(my_formular* parent, bool numbered) {
    std::string text;
    if (!expect_string("Spodziewany łancuch", text)) return;
    std::int32_t c[2];
    coordinates(2, c);
    if (numbered) parent->add<my_lp>(c[0], c[1], text);
    else parent->add<my_label>(c[0], c[1], text);
  }

  // TEXT string ON x, y, w, h
  void parse_text(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    std::int32_t c[4];
    coordinates(4, c);
    parent->add<my_text>(c[0], c[1], c[2], c[3], variable);
  }

  // FIELD string MASK string ON x, y, w  /  FIELD string [LIMIT int] ON x, y, w
  void parse_field(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    std::int32_t c[3];
    if (kind_ == K_MASK) {
      next_token();
      std::string mask;
      if (!expect_string("Spodziewana maska edycji", mask)) return;
      coordinates(3, c);
      parent->add<my_mask>(c[0], c[1], c[2], variable, mask);
      return;
    }
    const std::int32_t limit = limit_clause();
    coordinates(3, c);
    parent->add<my_lineedit>(c[0], c[1], c[2], variable)->limit = limit;
  }

  // MEMO string [MULTILINE] [LIMIT int] ON x, y, w, h
  void parse_memo(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    const bool multiline = kind_ == K_MULTILINE;
    if (multiline) next_token();
    const std::int32_t limit = limit_clause();
    std::int32_t c[4];
    coordinates(4, c);
    auto* memo = parent->add<my_memo>(c[0], c[1], c[2], c[3], variable);
    memo->multiline = multiline;
    memo->limit = limit;
  }

  // MARKERS string MASK string ON x, y, w, h
  void parse_markers(my_formular* parent) {
    std::string variable, markers;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    if (!expect_keyword(K_MASK, "Spodziewane słowo MASK")) return;
    if (!expect_string("Spodziewana specyfikacja znaczników", markers)) return;
    std::int32_t c[4];
    coordinates(4, c);
    parent->add<my_markedit>(c[0], c[1], c[2], c[3], variable, markers);
  }

  // NUMBER string MASK int [, int] ON x, y, w
  void parse_number(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    if (!expect_keyword(K_MASK, "Spodziewane słowo MASK")) return;
    if (kind_ != K_INTEGER) return form_error("Spodziewana liczba znaków zapisu liczby"_cp);
    const std::int32_t length = textWidth();
    next_token();
    std::int32_t decimals = 0;
    if (kind_ == K_COMMA) {
      next_token();
      if (kind_ == K_INTEGER) {
        decimals = textWidth();
        next_token();
      } else {
        form_error("Spodziewana liczba znaków po przecinku"_cp);
      }
    }
    std::int32_t c[3];
    coordinates(3, c);
    parent->add<my_number>(c[0], c[1], c[2], variable, length, decimals);
  }

  // SPIN string MASK int [LIMIT int [, int]] ON x, y, w
  void parse_spin(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    if (!expect_keyword(K_MASK, "Spodziewane słowo MASK")) return;
    if (kind_ != K_INTEGER) return form_error("Spodziewana liczba znaków zapisu liczby"_cp);
    const std::int32_t length = textWidth();
    next_token();
    std::int32_t minimum = 1, maximum = 10000;
    if (kind_ == K_LIMIT) {
      next_token();
      if (kind_ != K_INTEGER) {
        form_error("Spodziewany zakres wartości"_cp);
      } else {
        const std::int32_t first = integer();
        next_token();
        maximum = first;
        if (kind_ == K_COMMA) {
          next_token();
          if (kind_ == K_INTEGER) {
            minimum = first;
            maximum = integer();
            next_token();
          } else {
            form_error("Spodziewana wartość maksymalna"_cp);
          }
        }
      }
    }
    std::int32_t c[3];
    coordinates(3, c);
    parent->add<my_spin>(c[0], c[1], c[2], variable, length, minimum, maximum);
  }

  // DATE string ON x, y, w
  void parse_date(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    std::int32_t c[3];
    coordinates(3, c);
    parent->add<my_date>(c[0], c[1], c[2], variable);
  }

  // COMBO string MASK string ON x, y, w
  void parse_combo(my_formular* parent) {
    std::string variable, values;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    if (!expect_keyword(K_MASK, "Spodziewane słowo MASK")) return;
    if (!expect_string("Spodziewana lista dozwolonych wartości", values)) return;
    std::int32_t c[3];
    coordinates(3, c);
    parent->add<my_combo>(c[0], c[1], c[2], values, variable);
  }

  // CHECK string MASK string ON x, y, w  /  BUTTON (SPEED) string MASK string ON x, y, w, h
  void parse_captioned(my_formular* parent, int keyword) {
    std::string name, caption;
    if (!expect_string("Spodziewany identyfikator pola", name)) return;
    if (!expect_keyword(K_MASK, "Spodziewane słowo MASK")) return;
    if (!expect_string("Spodziewany napis", caption)) return;
    std::int32_t c[4];
    if (keyword == K_CHECK) {
      coordinates(3, c);
      parent->add<my_check>(c[0], c[1], c[2], name, caption);
    } else if (keyword == K_BUTTON) {
      coordinates(4, c);
      parent->add<my_button>(c[0], c[1], c[2], c[3], name, caption);
    } else {
      coordinates(4, c);
      parent->add<my_speed>(c[0], c[1], c[2], c[3], name, caption);
    }
  }

  // MENU string LABEL string ON x, y  /  MENU string MASK string ON x, y, w, h
  void parse_menu(my_formular* parent) {
    std::string definition, shown;
    if (!expect_string("Spodziewany identyfikator pola", definition)) return;
    std::int32_t c[4];
    if (kind_ == K_LABEL) {
      next_token();
      if (!expect_string("Spodziewany napis", shown)) return;
      coordinates(2, c);
      parent->add<my_menu>(definition, shown, c[0], c[1]);
    } else if (kind_ == K_MASK) {
      next_token();
      if (!expect_string("Spodziewana nazwa pliku graficznego", shown)) return;
      coordinates(4, c);
      parent->add<my_menu>(definition, shown, c[0], c[1], c[2], c[3]);
    } else {
      form_error("Spodziewane słowo MASK lub LABEL"_cp);
    }
  }

  // DICTIONARY string ON x, y, w
  void parse_dictionary(my_formular* parent) {
    std::string variable;
    if (!expect_string("Spodziewany identyfikator pola", variable)) return;
    std::int32_t c[3];
    coordinates(3, c);
    parent->add<my_KHW>(c[0], c[1], c[2], variable);
  }

  script_reader reader_;
  FormMessageSink sink_;
  std::string line_;
  std::size_t pos_ = 0;  // the next character of line_ (0-based)
  bool inComment_ = false;
  bool aborted_ = false;
  bool tooLarge_ = false;
  int depth_ = 0;
  int kind_ = K_NONE;
  std::string text_;
};

// While a compilation runs, messages that element constructors show in the plain message dialog
// (COMBO's value-list faults) go to the compiler's sink, so the caller sees them in order.
class SinkRedirect {
 public:
  explicit SinkRedirect(const FormMessageSink& sink) : sink_(sink) {
    if (!sink_) return;
    saved_ = platform::plainMessageSink();
    install();
  }
  ~SinkRedirect() {
    if (sink_) platform::setPlainMessageSink(saved_);
  }
  SinkRedirect(const SinkRedirect&) = delete;
  SinkRedirect& operator=(const SinkRedirect&) = delete;

 private:
  // The installed sink replaces itself while it runs, so it reads nothing of its own after the
  // first statement.
  void install() {
    platform::setPlainMessageSink([self = this](const std::string& text) {
      SinkRedirect* redirect = self;
      redirect->deliver(text);
    });
  }
  // A sink that shows the text in the dialog itself reaches the previous one meanwhile.
  void deliver(const std::string& text) {
    platform::setPlainMessageSink(saved_);
    sink_(text);
    install();
  }

  const FormMessageSink& sink_;
  platform::PlainMessageSink saved_;
};

void show(const FormMessageSink& sink, const std::string& text) {
  if (sink) sink(text);
  else platform::showPlainMessage(text);
}

}  // namespace

std::unique_ptr<my_formular> compile_form_stream(std::istream& in, const FormMessageSink& sink) {
  SinkRedirect redirect(sink);
  try {
    return form_compiler(in, sink).compile();
  } catch (const form_picture_error& e) {
    show(sink, e.what());
    return nullptr;
  }
}

std::unique_ptr<my_formular> compile_form_text(const std::string& text,
                                               const FormMessageSink& sink) {
  std::istringstream in(text);
  return compile_form_stream(in, sink);
}

std::unique_ptr<my_formular> compile_form(const std::string& fileName,
                                          const FormMessageSink& sink) {
  // Only plain files: a device or a pipe would never end.
  const std::string local = QFile::encodeName(platform::localPath(fileName)).toStdString();
  std::error_code ec;
  std::ifstream file;
  if (!fileName.empty() && std::filesystem::is_regular_file(local, ec))
    file.open(local, std::ios::binary);
  if (!file.is_open()) {
    show(sink, "Brak pliku \"" + fileName + "\"");
    return nullptr;
  }
  return compile_form_stream(file, sink);
}

}  // namespace forms
