#include "wyszuk/query_building.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "forms/form_choice.h"
#include "forms/form_fields.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "retrieval/z3950_query.h"
#include "session/coder.h"
#include "wyszuk/bn_coder.h"
#include "session/text_utils.h"

namespace wyszuk {
namespace {

using platform::literals::operator""_cp;

// The Bib-1 use attributes offered, with the names the list shows.
struct UseRow {
  int value;
  const char* caption;  // UTF-8; the Polish names stand in front of the first four
};

constexpr UseRow kUseRows[] = {
    {1, "Nazwa osoby [1:Personal Name]"},
    {2, "Nazwa korporatywna [2:Coroprate Name]"},
    {3, "Nazwa konferencji [3:Conference Name]"},
    {4, "Tytuł [4:Title]"},
    {5, "[5:Title series]"},
    {6, "[6:Title-uniform]"},
    {7, "[7:ISBN]"},
    {8, "[8:ISSN]"},
    {9, "[9:LC-card-number]"},
    {10, "[10:BNB-card-number]"},
    {11, "[11:BGF-number]"},
    {12, "[12:Local-number]"},
    {13, "[13:Dewey-classification]"},
    {14, "[14:UDC-classification]"},
    {15, "[15:Bliss-classification]"},
    {16, "[16:LC-call-number]"},
    {17, "[17:NLM-call-number]"},
    {18, "[18:NAL-call-number]"},
    {19, "[19:MOS-call-number]"},
    {20, "[20:Local-classification]"},
    {21, "[21:Subject-heading]"},
    {22, "[22:Subject-Rameau]"},
    {23, "[23:BDI-index-subject]"},
    {24, "[24:INSPEC-subject]"},
    {25, "[25:MESH-subject]"},
    {26, "[26:PA-subject]"},
    {27, "[27:LC-subject-heading]"},
    {28, "[28:RVM-subject-heading]"},
    {29, "[29:Local-subject-index]"},
    {30, "[30:Date]"},
    {31, "[31:Date-of-publication]"},
    {32, "[32:Date-of-acquisition]"},
    {33, "[33:Title-key]"},
    {34, "[34:Title-collective]"},
    {35, "[35:Title-parallel]"},
    {36, "[36:Title-cover]"},
    {37, "[37:Title-added-title-page]"},
    {38, "[38:Title-caption]"},
    {39, "[39:Title-running]"},
    {40, "[40:Title-spine]"},
    {41, "[41:Title-other-variant]"},
    {42, "[42:Title-former]"},
    {43, "[43:Title-abbreviated]"},
    {44, "[44:Title-expanded]"},
    {45, "[45:Subject-precis]"},
    {46, "[46:Subject-rswk]"},
    {47, "[47:Subject-subdivision]"},
    {48, "[48:Number-natl-biblio]"},
    {49, "[49:Number-legal-deposit]"},
    {50, "[50:Number-govt-pub]"},
    {51, "[51:Number-music-publisher]"},
    {52, "[52:Number-db]"},
    {53, "[53:Number-local-call]"},
    {54, "[54:Code-language]"},
    {55, "[55:Code-geographic]"},
    {56, "[56:Code-institution]"},
    {57, "[57:Name-and-title]"},
    {58, "[58:Name-geographic]"},
    {59, "[59:Place-publication]"},
    {60, "[60:CODEN]"},
    {61, "[61:Microform-generation]"},
    {62, "[62:Abstract]"},
    {63, "[63:Note]"},
    {1000, "[1000:Author-title]"},
    {1001, "[1001:Record-type]"},
    {1002, "[1002:Name]"},
    {1003, "[1003:Author]"},
    {1004, "[1004:Author-name-personal]"},
    {1005, "[1005:Author-name-corporate]"},
    {1006, "[1006:Author-name-conference]"},
    {1007, "[1007:Identifier-standard]"},
    {1008, "[1008:Subject-LC-childrens]"},
    {1009, "[1009:Subject-name-personal]"},
    {1010, "[1010:Body-of-text]"},
    {1011, "[1011:Date/time-added-to-db]"},
    {1012, "[1012:Date/time-last-modified]"},
    {1013, "[1013:Authority/format-id]"},
    {1014, "[1014:Concept-text]"},
    {1015, "[1015:Concept-reference]"},
    {1016, "[1016:Any]"},
    {1017, "[1017:Server-choice]"},
    {1018, "[1018:Publisher]"},
    {1019, "[1019:Record-source]"},
    {1020, "[1020:Editor]"},
    {1021, "[1021:Bib-level]"},
    {1022, "[1022:Geographic-class]"},
    {1023, "[1023:Indexed-by]"},
    {1024, "[1024:Map-scale]"},
    {1025, "[1025:Music-key]"},
    {1026, "[1026:Related-periodical]"},
    {1027, "[1027:Report-number]"},
    {1028, "[1028:Stock-number]"},
    {1030, "[1030:Thematic-number]"},
    {1031, "[1031:Material-type]"},
    {1032, "[1032:Doc-id]"},
    {1033, "[1033:Host-item]"},
    {1034, "[1034:Content-type]"},
    {1035, "[1035:Anywhere]"},
    {1036, "[1036:Autor-Title-subject]"},
};

const char* const kRelations =
    "|- - -|1|[1:less then]|2|[2:less then or equal]|3|[3:equal]|4|[4:greater or equal]|5|[5:greater then]|"
    "6|[6:not equal]|100|[100:phonetic]|101|[101:stem]|102|[102:relevance]|103|[103:AlwaysMatches]|";
const char* const kPositions = "|- - -|1|[1:first in field]|2|[2:first in subfield]|3|[3:any position in field]|";
const char* const kStructures =
    "|- - -|1|[1:phrase]|2|[2:word]|3|[3:key]|4|[4:year]|5|[5:date (normalized)]|6|[6:word list]|"
    "100|[100:date (un-normalized)]|101|[101:name (normalized)]|102|[102:name (un-normalized)]|"
    "103|[103:structure]|104|[104:urx]|105|[105:free-form-text]|106|[106:document-text]|"
    "107|[107:local number]|108|[108:string]|109|[109:numeric string]|";
const char* const kTruncations =
    "|- - -|1|[1:right runcation]|2|[2:left truncation]|3|[3:left and right]|100|[100:do not truncate]|"
    "101|[101:process # in search term]|102|[102:regExpr-1]|103|[103:regExpr-2]|";
const char* const kCompleteness =
    "|- - -|1|[1:incomplete subfield]|2|[2:complete subfield]|3|[3:complete field]|";

// The value of the first pair of that name; empty when none.
std::string valueOf(const std::vector<forms::param_pair>& pairs, std::string_view name) {
  for (const forms::param_pair& p : pairs)
    if (p.name == name) return p.value;
  return {};
}

// A whole value read as a number; 0 for anything else (empty, letters, too long).
int32_t numberOf(const std::string& value) {
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  return ec == std::errc{} && end == value.data() + value.size() ? n : 0;
}


// The prefix of a word written without one: the first criterion row's, author.
constexpr char kDefaultPrefix = '@';

// The simplified syntax, read by position. Three levels and a term; the or- and and-levels'
// right sides and a bracket go one level deeper on one counter, every term counts as an operand,
// and reaching either limit drops the rest of the text.
class SimpleQueryParser {
 public:
  explicit SimpleQueryParser(std::string_view text) : text_(text) {}

  // The encoding; empty with error set when the text is refused.
  std::string run(std::string* error) {
    std::string encoding = expression();
    if (refused_) {
      if (error) *error = "Niekompletne wyrażenie wyszukiwawcze"_cp;
      return {};
    }
    return encoding;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void stop() {
    stopped_ = true;
    pos_ = text_.size();
  }
  // One level deeper; false (and the rest dropped) at the limit.
  bool deeper() {
    if (depth_ >= kSimpleQueryLimit) {
      stop();
      return false;
    }
    ++depth_;
    return true;
  }

  // An operator node over two operands; an empty operand drops the operator and the other one
  // stands alone (as the criterion rows do), so no node goes out with a missing operand.
  static std::string join(std::string left, const std::string& right, std::string (*encode)(std::string_view)) {
    if (right.empty()) return left;
    if (left.empty()) return right;
    left += right;
    return encode(left);
  }

  // An or-level, then "/" (or whatever stands there) and another or-level, up to the end or ")".
  // An and-not without its left operand (nothing, a bracket or an operator right before the "/")
  // but with a right one is refused: dropping it would search for what was to be left out.
  std::string expression(std::size_t start = 0) {
    std::string left = orLevel();
    while (!atEnd() && peek() != ')') {
      const bool noLeft = left.empty() || danglingBefore(start, pos_);
      ++pos_;
      std::string right = orLevel();
      if (noLeft && !right.empty()) {
        refused_ = true;
        stop();
        return {};
      }
      left = join(std::move(left), right, retrieval::EncodeAndNot);
    }
    return left;
  }

  // Whether the text of this expression (from start) before at, blanks aside, is empty or ends
  // with an operator: the operand right before at is missing. Each "/" looks back only over the
  // blanks before it, so the work stays linear.
  bool danglingBefore(std::size_t start, std::size_t at) const {
    while (at > start && text_[at - 1] == ' ') --at;
    if (at == start) return true;
    const char c = text_[at - 1];
    return c == '*' || c == '+' || c == '/' || c == '(';
  }

  std::string orLevel() {
    std::string left = andLevel();
    if (atEnd() || peek() == ')' || peek() == '/') return left;
    ++pos_;  // normally "+"
    return joinDeeper(std::move(left), retrieval::EncodeOr);
  }

  std::string andLevel() {
    std::string left = term();
    if (atEnd() || peek() == ')' || peek() == '+' || peek() == '/') return left;
    // Normally "*". A term written right after another ("@a!b", "(@a)@b") is joined by "*" too:
    // taking its first character for the operator would search its word under the wrong prefix.
    if (peek() == '*') ++pos_;
    return joinDeeper(std::move(left), retrieval::EncodeAnd);
  }

  static bool isPrefix(char c) { return c == '@' || c == '!' || c == '&' || c == '$'; }

  // The right side as an or-level one level deeper, joined to left; left alone when a limit ended
  // the text before the right side gave anything.
  std::string joinDeeper(std::string left, std::string (*encode)(std::string_view)) {
    if (!deeper()) return left;
    std::string right = orLevel();
    --depth_;
    return join(std::move(left), right, encode);
  }

  std::string term() {
    while (!atEnd() && peek() == ' ') ++pos_;
    if (!atEnd() && peek() == '(') {
      // A bracket is no operand of its own: the depth bounds it, and the terms inside count.
      ++pos_;
      if (!deeper()) return {};
      std::string inner = expression(pos_);
      --depth_;
      if (!atEnd()) ++pos_;  // normally ")"
      return inner;
    }
    if (operands_ >= kSimpleQueryLimit) {
      stop();
      return {};
    }
    ++operands_;
    if (atEnd()) return {};
    const char c = peek();
    // "*", "+", "/" or ")": an empty operand; the level above reads the character.
    if (c == '*' || c == '+' || c == '/' || c == ')') return {};
    // A word without a prefix searches as the first criterion row does, by author.
    const bool prefixed = isPrefix(c);
    const std::size_t start = prefixed ? pos_ + 1 : pos_;
    std::size_t end = text_.find_first_of("!$&()*+/@", start);
    if (end == std::string_view::npos) end = text_.size();
    pos_ = end;
    const std::string_view word = text_.substr(start, end - start);
    // A prefix without a word searches nothing: an empty operand.
    if (session::TrimView(word).empty()) return {};
    return retrieval::EncodeTerm(word, *retrieval::PrefixAttributes(prefixed ? c : kDefaultPrefix));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int operands_ = 0;
  bool stopped_ = false;
  bool refused_ = false;
};

}  // namespace

std::string UseAttributeList() {
  std::string list;
  for (const UseRow& row : kUseRows) list += std::to_string(row.value) + "|" + platform::utf8ToCp1250(row.caption) + "|";
  return list;
}

std::unique_ptr<forms::my_formular> BudujFormularzAtrybutowy() {
  auto root = std::make_unique<forms::my_formular>(0, 0);
  root->add<forms::my_label>(2, 2, "Pole danych [USE]");
  root->add<forms::my_combo>(2, 16, 300, UseAttributeList(), "Q.1");
  root->add<forms::my_label>(2, 42, "[RELATION]");
  root->add<forms::my_combo>(2, 56, 98, kRelations, "Q.2");
  root->add<forms::my_label>(102, 42, "[POSITION]");
  root->add<forms::my_combo>(102, 56, 98, kPositions, "Q.3");
  root->add<forms::my_label>(202, 42, "[STRUCTURE]");
  root->add<forms::my_combo>(202, 56, 98, kStructures, "Q.4");
  root->add<forms::my_label>(302, 42, "[TRUNCATION]");
  root->add<forms::my_combo>(302, 56, 98, kTruncations, "Q.5");
  root->add<forms::my_label>(402, 42, "[COMPLETNESS]");
  root->add<forms::my_combo>(402, 56, 98, kCompleteness, "Q.6");
  root->add<forms::my_label>(2, 82, "Poszukiwany tekst:");
  root->add<forms::my_lineedit>(2, 96, 300, "L.1");
  return root;
}

std::unique_ptr<forms::my_formular> BudujFormularzUproszczony() {
  auto root = std::make_unique<forms::my_formular>(0, 0);
  // Labels here show every "&" as it stands, so the explanation holds the one the user sees.
  root->add<forms::my_label>(2, 2,
                             "Np. @autor lub !tytuł lub &temat lub $ISBN (\"+\"=lub, \"*\"=i, \"/\"=oprócz)"_cp);
  root->add<forms::my_lineedit>(2, 18, 400, "A.1");
  return root;
}

std::string KonwertujZapytanie(const std::string& text, SearchCharset choice) {
  switch (choice) {
    case SearchCharset::Bn: return win_to_bn().Convert(text);
    case SearchCharset::Utf8: return session::win_to_utf().Convert(text);
    default: return text;
  }
}

std::string RozwinKody(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t slash = text.find('\\', pos);
    const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
    out += session::TrimView(text.substr(pos, end - pos));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
    if (pos >= text.size()) break;  // a backslash at the very end adds nothing
    unsigned value = 0;             // read modulo 256 as it goes, so any length is safe
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
      value = (value * 10 + unsigned(text[pos++] - '0')) % 256;
    out += char(value);
  }
  return out;
}

std::string KodujZapytanieAtrybutowe(const std::string& answer) {
  const std::vector<forms::param_pair> pairs = forms::read_param_string(answer);
  retrieval::Bib1Attributes a;
  a.use = numberOf(valueOf(pairs, "Q.1"));
  a.relation = numberOf(valueOf(pairs, "Q.2"));
  a.position = numberOf(valueOf(pairs, "Q.3"));
  a.structure = numberOf(valueOf(pairs, "Q.4"));
  a.truncation = numberOf(valueOf(pairs, "Q.5"));
  a.completeness = numberOf(valueOf(pairs, "Q.6"));
  return retrieval::EncodeTerm(RozwinKody(valueOf(pairs, "L.1")), a);
}

std::string OpisParametrowZapytania(const std::string& question) {
  std::string out;
  for (const forms::param_pair& p : forms::read_param_string(question))
    if (!p.value.empty()) out += "\"" + p.value + "\" ";
  return out;
}

std::string ParseSimpleQuery(std::string_view text, std::string* error) {
  if (error) error->clear();
  return SimpleQueryParser(text).run(error);
}

}  // namespace wyszuk
