// The form-description compiler: the language's tokens and rules, the two-message error form and
// the recovery after each error, pictures read at compile time, and real editing and parameter
// forms built into live forms bound to a record.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "form_test_host.h"
#include "forms/capped_messages.h"
#include "forms/form_choice.h"
#include "forms/form_command.h"
#include "forms/form_compiler.h"
#include "forms/form_containers.h"
#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/form_list.h"
#include "forms/form_memo.h"
#include "forms/rich_memo.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"

using namespace forms;
using form_test::Host;

namespace {

// Sources, expected messages and record values are written here in UTF-8, while the compiler and
// the record work on CP1250 bytes. cp converts on the way in, and utf converts compiler messages
// and node texts back, so every comparison in the file stays in UTF-8.
std::string cp(const std::string& utf8) { return platform::utf8ToCp1250(utf8); }
std::string utf(const std::string& cp1250) { return platform::cp1250ToUtf8(cp1250); }

// The shipped bitmaps are the picture folder unless a test names another.
struct PictureFolder {
  // Holds the settings whose pictureFolder the compiler reads pictures from while compiling. The
  // picture test shows a second PictureFolder declared later changing the folder that the next
  // compilation uses. Tests that compile SPEED, MENU or FORM elements declare one first.
  FormSettingsOwner settings;
  // The folder string ends in "/" because a missing picture is reported as the folder followed
  // directly by the name written in the source, e.g. root + "Obrazy/" + "brak.bmp".
  explicit PictureFolder(std::string folder = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/") {
    settings.values.pictureFolder = std::move(folder);
  }
};

// Compiles a UTF-8 source and collects the messages (back in UTF-8).
struct Compiled {
  // Stays null when compilation fails outright, as when a picture cannot be loaded. Syntax faults
  // still yield a form.
  std::unique_ptr<my_formular> form;
  // Every message in the order the compiler sent it, converted to UTF-8, one string per call of
  // the sink.
  std::vector<std::string> messages;
};
// The sink lambda captures c by reference and is called during compile_form_text. By the time the
// function returns, c.messages holds everything sent before the form came back.
Compiled compileUtf8(const std::string& source) {
  Compiled c;
  c.form = compile_form_text(cp(source), [&](const std::string& m) { c.messages.push_back(utf(m)); });
  return c;
}

// Writes the numbers in parentheses, separated by commas. A comma goes before a number only once
// out is longer than the opening "(", so {1, 2, 3} gives "(1,2,3)" and an empty list gives "()".
std::string coords(std::initializer_list<std::int32_t> v) {
  std::string out = "(";
  for (auto n : v) out += (out.size() > 1 ? "," : "") + std::to_string(n);
  return out + ")";
}

// Declared ahead because dump and dumpChildren call each other to descend through nested blocks.
std::string dump(const my_formular& node);
// Children are joined by single spaces with no leading space. A node without children gives "",
// which is why empty blocks dump as "[]".
std::string dumpChildren(const my_formular& node) {
  std::string out;
  for (const auto& child : node.children) out += (out.empty() ? "" : " ") + dump(*child);
  return out;
}

// One node as the language writes it, with its numbers; texts in UTF-8.
std::string dump(const my_formular& n) {
  // The first dynamic_cast that matches decides the keyword, so a class here that derives from
  // another one listed has to be tested before it. A node that matches none is written as an ON
  // group with its children in brackets.
  const int x = n.x, y = n.y;
  if (auto* e = dynamic_cast<const my_list*>(&n))
    return "LIST " + utf(e->rowVariable) + " OF " + std::to_string(e->rows) +
           coords({x, y, e->width, e->height}) + "[" + dumpChildren(n) + "]";
  // Captions and children are paired by index: page i is children[i], and only that page's
  // children are dumped, not the page node itself.
  if (auto* e = dynamic_cast<const my_tabs*>(&n)) {
    std::string out = "TABS" + coords({x, y, e->width, e->height}) + "{";
    for (std::size_t i = 0; i < e->captions.size(); ++i)
      out += (i ? "; " : "") + utf(e->captions[i]) + ":[" + dumpChildren(*n.children[i]) + "]";
    return out + "}";
  }
  // The third and fourth numbers are rebuilt as x + offsetX and y + offsetY. For the table's "ON
  // 10, 20, 100, 120" to dump as (10,20,100,120), offsetX and offsetY must hold 90 and 100.
  if (auto* e = dynamic_cast<const my_form*>(&n))
    return "FORM " + utf(e->variable) + " '" + utf(e->caption) + "'" +
           coords({x, y, x + e->offsetX, y + e->offsetY}) + "[" + dumpChildren(n) + "]";
  // As with TABS, case i pairs caseNames[i] with children[i].
  if (auto* e = dynamic_cast<const my_dynamic*>(&n)) {
    std::string out = "DYNAMIC " + utf(e->controlVariable) + " OF " + utf(e->keyPlaceholder) +
                      coords({x, y, e->width, e->height}) + "{";
    for (std::size_t i = 0; i < e->caseNames.size(); ++i)
      out += (i ? "; " : "") + utf(e->caseNames[i]) + ":[" + dumpChildren(*n.children[i]) + "]";
    return out + "}";
  }
  if (auto* e = dynamic_cast<const my_lp*>(&n)) return "NO " + utf(e->text) + coords({x, y});
  if (auto* e = dynamic_cast<const my_label*>(&n)) return "LABEL " + utf(e->text) + coords({x, y});
  if (auto* e = dynamic_cast<const my_text*>(&n))
    return "TEXT " + utf(e->variable) + coords({x, y, e->width, e->height});
  if (auto* e = dynamic_cast<const my_KHW*>(&n))
    return "DICTIONARY " + utf(e->variable) + coords({x, y, e->width});
  if (auto* e = dynamic_cast<const my_lineedit*>(&n))
    return "FIELD " + utf(e->variable) + " LIMIT " + std::to_string(e->limit) +
           coords({x, y, e->width});
  if (auto* e = dynamic_cast<const my_date*>(&n))
    return "DATE " + utf(e->variable) + coords({x, y, e->width});
  // n and d are the two MASK counts. The table shows "MASK 6" with no second count dumping d as 0.
  if (auto* e = dynamic_cast<const my_number*>(&n))
    return "NUMBER " + utf(e->variable) + " " + std::to_string(e->n) + "," + std::to_string(e->d) +
           coords({x, y, e->width});
  if (auto* e = dynamic_cast<const my_mask*>(&n))
    return "FIELD " + utf(e->variable) + " MASK " + utf(e->mask) + coords({x, y, e->width});
  // Per the table, a SPIN without LIMIT dumps 1..10000, and "LIMIT 10" alone gives 1..10.
  if (auto* e = dynamic_cast<const my_spin*>(&n))
    return "SPIN " + utf(e->variable) + " " + std::to_string(e->n) + " " +
           std::to_string(e->minimum) + ".." + std::to_string(e->maximum) + coords({x, y, e->width});
  if (auto* e = dynamic_cast<const my_memo*>(&n))
    return "MEMO " + utf(e->variable) + (e->multiline ? " MULTILINE" : "") + " LIMIT " +
           std::to_string(e->limit) + coords({x, y, e->width, e->height});
  if (auto* e = dynamic_cast<const my_markedit*>(&n))
    return "MARKERS " + utf(e->variable) + " " + utf(e->markers) +
           coords({x, y, e->width, e->height});
  // values[i] pairs with labels[i], so labels is read for every value index. The table shows a
  // value left without a label, "B|", dumped as "B=*".
  if (auto* e = dynamic_cast<const my_combo*>(&n)) {
    std::string out = "COMBO " + utf(e->variable) + " ";
    for (std::size_t i = 0; i < e->values.size(); ++i)
      out += utf(e->values[i]) + "=" + utf(e->labels[i]) + ";";
    return out + coords({x, y, e->width});
  }
  if (auto* e = dynamic_cast<const my_check*>(&n))
    return "CHECK " + utf(e->variable) + " " + utf(e->caption) + coords({x, y, e->width});
  if (auto* e = dynamic_cast<const my_button*>(&n))
    return "BUTTON " + utf(e->variable) + " " + utf(e->caption) +
           coords({x, y, e->width, e->height});
  // Only whether a picture was loaded is dumped, not which file it came from.
  if (auto* e = dynamic_cast<const my_speed*>(&n))
    return "SPEED " + utf(e->variable) + (e->glyph.isNull() ? " -" : " glyph") +
           coords({x, y, e->width, e->height});
  if (auto* e = dynamic_cast<const my_menu*>(&n))
    return "MENU " + utf(e->definition) + (e->picture.isNull() ? " LABEL " + utf(e->caption) : " picture") +
           coords({x, y, e->width, e->height});
  // Anything not matched above is written as an ON group: its position and its children.
  return "ON" + coords({x, y}) + "[" + dumpChildren(n) + "]";
}

// ---- the table of faulty (and tricky) descriptions ----------------------------------------------

struct Case {
  const char* title;
  std::string source;
  // Syntax faults come as two messages: first the fault with the offending token after "jest:",
  // then the quoted source line. Faults found while an element is made, such as the COMBO list
  // faults, come as one message each.
  std::vector<std::string> messages;  // pairs: the error with its token, then its line
  // The root's children as dumpChildren writes them, or "" when nothing was kept.
  std::string tree;                   // the root's children
};

// Recovery as the table shows it: after a fault inside an element the compiler goes on with the
// next token. A token that no rule takes therefore ends the block with an END fault and is
// reported again at the top level as a skipped fragment, both quoting the same token. Elements
// read before the fault are kept.
std::vector<Case> cases() {
  // Missing values take the defaults seen here. FIELD "ON 10" dumps as (10,0,200), TEXT with
  // nothing after its name as (0,0,200,100), and a missing y after "-5," as 0. Keywords are read
  // in any letter case, and an empty text still yields an empty root with one message pair.
  return {
      {"keywords in any case", "begin Field 'a' on 1, 2, 3 eNd", {}, "FIELD a LIMIT 0(1,2,3)"},
      {"no BEGIN: an empty form",
       "FIELD 'A' ON 1, 2, 3",
       {"Spodziewany BEGIN [jest: FIELD]", "Linia: \"FIELD 'A' ON 1, 2, 3\"",
        "Pominięty fragment opisu [jest: FIELD]", "Linia: \"FIELD 'A' ON 1, 2, 3\""},
       ""},
      {"a variable without quotes is no name",
       "BEGIN\nFIELD TYTUL ON 1, 2, 3\nEND",
       {"Spodziewany identyfikator pola [jest: TYTUL]", "Linia: \"FIELD TYTUL ON 1, 2, 3\"",
        "Spodziewany END [jest: TYTUL]", "Linia: \"FIELD TYTUL ON 1, 2, 3\"",
        "Pominięty fragment opisu [jest: TYTUL]", "Linia: \"FIELD TYTUL ON 1, 2, 3\""},
       ""},
      {"a missing y and width take their defaults",
       "BEGIN FIELD 'A' ON 10\nLABEL 'x' ON 5, 6 END",
       {"Spodziewany przecinek [jest: LABEL]", "Linia: \"LABEL 'x' ON 5, 6 END\"",
        "Spodziewany przecinek [jest: LABEL]", "Linia: \"LABEL 'x' ON 5, 6 END\""},
       "FIELD A LIMIT 0(10,0,200) LABEL x(5,6)"},
      {"a missing ON, then a missing coordinate",
       "BEGIN TEXT 'T' 1, 2, 3, 4 END",
       {"Spodziewany ON [jest: 1]", "Linia: \"BEGIN TEXT 'T' 1, 2, 3, 4 END\"",
        "Spodziewany przecinek [jest: 1]", "Linia: \"BEGIN TEXT 'T' 1, 2, 3, 4 END\"",
        "Spodziewany przecinek [jest: 1]", "Linia: \"BEGIN TEXT 'T' 1, 2, 3, 4 END\"",
        "Spodziewany przecinek [jest: 1]", "Linia: \"BEGIN TEXT 'T' 1, 2, 3, 4 END\"",
        "Spodziewany END [jest: 1]", "Linia: \"BEGIN TEXT 'T' 1, 2, 3, 4 END\"",
        "Pominięty fragment opisu [jest: 1]", "Linia: \"BEGIN TEXT 'T' 1, 2, 3, 4 END\""},
       "TEXT T(0,0,200,100)"},
      {"a coordinate missing after its introducer",
       "BEGIN DATE 'D' ON , 7, 8 END",
       {"Spodziewana współrzędna [jest: ,]", "Linia: \"BEGIN DATE 'D' ON , 7, 8 END\""},
       "DATE D(0,7,8)"},
      {"string expressions",
       "BEGIN LABEL 'A'+'B' ON 0, 0 LABEL 'A''B' ON 1, 1 LABEL \\65\\66 ON 2, 2\n"
       "LABEL 'x'\\13\\10'y' ON 3, 3 LABEL '{nie komentarz}' + '' ON 4, 4 LABEL \\ ON 5, 5 END",
       {},
       "LABEL AB(0,0) LABEL AB(1,1) LABEL AB(2,2) LABEL x\r\ny(3,3) LABEL {nie komentarz}(4,4) "
       "LABEL " + std::string(1, '\0') + "(5,5)"},
      {"a number after + ends the expression",
       "BEGIN LABEL 'A'+ 5 ON 0, 0 END",
       {"Spodziewany łańcuch [jest: 5]", "Linia: \"BEGIN LABEL 'A'+ 5 ON 0, 0 END\"",
        "Spodziewany ON [jest: 5]", "Linia: \"BEGIN LABEL 'A'+ 5 ON 0, 0 END\"",
        "Spodziewany przecinek [jest: 5]", "Linia: \"BEGIN LABEL 'A'+ 5 ON 0, 0 END\"",
        "Spodziewany END [jest: 5]", "Linia: \"BEGIN LABEL 'A'+ 5 ON 0, 0 END\"",
        "Pominięty fragment opisu [jest: 5]", "Linia: \"BEGIN LABEL 'A'+ 5 ON 0, 0 END\""},
       "LABEL A(0,0)"},
      {"comments span lines; a quote left open on its line is no string",
       "BEGIN { komentarz\n 'nie' } LABEL 'a' ON 1, 2\nLABEL 'otwarty ON 1, 2\nEND",
       {"Spodziewany łancuch [jest: 'otwarty ON 1, 2]", "Linia: \"LABEL 'otwarty ON 1, 2\"",
        "Spodziewany END [jest: 'otwarty ON 1, 2]", "Linia: \"LABEL 'otwarty ON 1, 2\"",
        "Pominięty fragment opisu [jest: 'otwarty ON 1, 2]", "Linia: \"LABEL 'otwarty ON 1, 2\""},
       "LABEL a(1,2)"},
      {"a tab between tokens is an invalid token",
       "BEGIN\tEND",
       {"Spodziewany END [jest: \t]", "Linia: \"BEGIN\tEND\"",
        "Pominięty fragment opisu [jest: \t]", "Linia: \"BEGIN\tEND\""},
       ""},
      {"MULTILINE outside a MEMO is skipped",
       "BEGIN MULTILINE LABEL 'a' ON 1, 2 END",
       {"Błędny element opisu MULTILINE [jest: MULTILINE]",
        "Linia: \"BEGIN MULTILINE LABEL 'a' ON 1, 2 END\""},
       "LABEL a(1,2)"},
      {"a lone minus and a negative coordinate",
       "BEGIN LABEL 'a' ON -5, - END",
       {"Spodziewana współrzędna [jest: -]", "Linia: \"BEGIN LABEL 'a' ON -5, - END\"",
        "Spodziewany END [jest: -]", "Linia: \"BEGIN LABEL 'a' ON -5, - END\"",
        "Pominięty fragment opisu [jest: -]", "Linia: \"BEGIN LABEL 'a' ON -5, - END\""},
       "LABEL a(-5,0)"},
      {"NUMBER and SPIN counts and ranges",
       "BEGIN NUMBER 'n' MASK 8, 2 ON 0, 0, 60 NUMBER 'm' MASK 6 ON 0, 1, 60\n"
       "SPIN 's' MASK 3 LIMIT 10 ON 0, 0, 40 SPIN 't' MASK 3 LIMIT -5, 5 ON 0, 0, 40\n"
       "SPIN 'u' MASK 2 ON 0, 0, 40 END",
       {},
       "NUMBER n 8,2(0,0,60) NUMBER m 6,0(0,1,60) SPIN s 3 1..10(0,0,40) SPIN t 3 -5..5(0,0,40) "
       "SPIN u 2 1..10000(0,0,40)"},
      {"NUMBER and SPIN faults keep the element",
       "BEGIN\nNUMBER 'n' MASK 8, ON 0, 0, 60\nSPIN 's' MASK 3 LIMIT ON 0, 0, 40\n"
       "SPIN 't' MASK 3 LIMIT 7, ON 0, 0, 40\nNUMBER 'x' MASK LABEL 'y' ON 0, 0\nEND",
       {"Spodziewana liczba znaków po przecinku [jest: ON]", "Linia: \"NUMBER 'n' MASK 8, ON 0, 0, 60\"",
        "Spodziewany zakres wartości [jest: ON]", "Linia: \"SPIN 's' MASK 3 LIMIT ON 0, 0, 40\"",
        "Spodziewana wartość maksymalna [jest: ON]", "Linia: \"SPIN 't' MASK 3 LIMIT 7, ON 0, 0, 40\"",
        "Spodziewana liczba znaków zapisu liczby [jest: LABEL]", "Linia: \"NUMBER 'x' MASK LABEL 'y' ON 0, 0\""},
       "NUMBER n 8,0(0,0,60) SPIN s 3 1..10000(0,0,40) SPIN t 3 1..7(0,0,40) LABEL y(0,0)"},
      {"FIELD, MEMO and the LIMIT clause",
       "BEGIN FIELD 'f' LIMIT 12 ON 1, 2, 3 FIELD 'g' MASK '99-999;1;_' ON 1, 2, 3\n"
       "MEMO 'm' MULTILINE LIMIT 200 ON 1, 2, 3, 4 MEMO 'n' ON 1, 2, 3, 4\n"
       "FIELD 'h' LIMIT ON 1, 2, 3\nFIELD 'i' MASK ON 1, 2, 3 END",
       {"Brak wartości dla LIMIT [jest: ON]", "Linia: \"FIELD 'h' LIMIT ON 1, 2, 3\"",
        // The failed FIELD leaves ON 1, 2 current: a group, without its block.
        "Spodziewana maska edycji [jest: ON]", "Linia: \"FIELD 'i' MASK ON 1, 2, 3 END\"",
        "Spodziewany BEGIN [jest: ,]", "Linia: \"FIELD 'i' MASK ON 1, 2, 3 END\"",
        "Spodziewany END [jest: ,]", "Linia: \"FIELD 'i' MASK ON 1, 2, 3 END\"",
        "Pominięty fragment opisu [jest: ,]", "Linia: \"FIELD 'i' MASK ON 1, 2, 3 END\""},
       "FIELD f LIMIT 12(1,2,3) FIELD g MASK 99-999;1;_(1,2,3) MEMO m MULTILINE LIMIT 200(1,2,3,4) "
       "MEMO n LIMIT 0(1,2,3,4) FIELD h LIMIT 0(1,2,3) ON(1,2)[]"},
      {"LIST with no rows is reported and not made; reading goes on",
       "BEGIN\nLIST '#' OF 0 ON 0, 0, 100, 50 BEGIN FIELD 'A.#' ON 0, 0, 50 END\n"
       "LIST 'x' OF -3 ON 0, 0, 100, 50 BEGIN END\nLABEL 'po' ON 1, 1\n"
       "LIST '#' OF 2 ON 0, 60, 100, 50 BEGIN NO '#.' ON 0, 0 END END",
       {"Spodziewana liczba elementów listy [jest: 0]",
        "Linia: \"LIST '#' OF 0 ON 0, 0, 100, 50 BEGIN FIELD 'A.#' ON 0, 0, 50 END\"",
        "Spodziewana liczba elementów listy [jest: -3]",
        "Linia: \"LIST 'x' OF -3 ON 0, 0, 100, 50 BEGIN END\""},
       "LABEL po(1,1) LIST # OF 2(0,60,100,50)[NO #.(0,0)]"},
      {"LIST faults before the block",
       "BEGIN\nLIST ON 1, 2 BEGIN END\nLIST '#' 5\nEND",
       {"Spodziewana zmienna listy [jest: ON]", "Linia: \"LIST ON 1, 2 BEGIN END\"",
        "Spodziewane OF [jest: 5]", "Linia: \"LIST '#' 5\"",
        "Spodziewany END [jest: 5]", "Linia: \"LIST '#' 5\"",
        "Pominięty fragment opisu [jest: 5]", "Linia: \"LIST '#' 5\""},
       "ON(1,2)[]"},
      {"LIST: a count that is not a number",
       "BEGIN LIST '#' OF X END",
       {"Spodziewana liczba elementów listy [jest: X]", "Linia: \"BEGIN LIST '#' OF X END\"",
        "Spodziewany END [jest: X]", "Linia: \"BEGIN LIST '#' OF X END\"",
        "Pominięty fragment opisu [jest: X]", "Linia: \"BEGIN LIST '#' OF X END\""},
       ""},
      {"TABS pages and a missing END",
       "BEGIN TABS ON 1, 2, 300, 200 'Opis' BEGIN LABEL 'a' ON 0, 0 END 'Uwagi' + '!' BEGIN END\n"
       "LABEL 'b' ON 3, 3 END",
       {"Spodziewany END [jest: LABEL]", "Linia: \"LABEL 'b' ON 3, 3 END\""},
       "TABS(1,2,300,200){Opis:[LABEL a(0,0)]; Uwagi!:[]} LABEL b(3,3)"},
      {"DYNAMIC cases and its faults",
       "BEGIN DYNAMIC 'D' OF '@' ON 0, 0, 400, 300 'N' BEGIN FIELD 'N.@' ON 0, 0, 90 END 'M' BEGIN END\n"
       "LABEL 'x' ON 0, 0\nDYNAMIC 'E' '@'\nEND",
       {"Do DYNAMIC brakuje END [jest: LABEL]", "Linia: \"LABEL 'x' ON 0, 0\"",
        "Spodziewane słowo OF [jest: @]", "Linia: \"DYNAMIC 'E' '@'\"",
        "Spodziewany END [jest: @]", "Linia: \"DYNAMIC 'E' '@'\"",
        "Pominięty fragment opisu [jest: @]", "Linia: \"DYNAMIC 'E' '@'\""},
       "DYNAMIC D OF @(0,0,400,300){N:[FIELD N.@ LIMIT 0(0,0,90)]; M:[]} LABEL x(0,0)"},
      {"DYNAMIC without a name or a control variable",
       "BEGIN DYNAMIC ON 1, 1 BEGIN END DYNAMIC 'F' OF END",
       {"Spodziewana nazwa pola [jest: ON]", "Linia: \"BEGIN DYNAMIC ON 1, 1 BEGIN END DYNAMIC 'F' OF END\"",
        "Spodziewana zmienna sterująca [jest: END]", "Linia: \"BEGIN DYNAMIC ON 1, 1 BEGIN END DYNAMIC 'F' OF END\""},
       "ON(1,1)[]"},
      {"FORM and its faults",
       "BEGIN FORM 'S' MASK 'Szczegóły' SPEED 'Szczegol.bmp' ON 10, 20, 100, 120 BEGIN LABEL 'w' ON 1, 1 END\n"
       "FORM 'T' MASK 'Bez' ON 1, 2, 3, 4 BEGIN END\n"
       "FORM MASK 'x' ON 0, 0, 0, 0 BEGIN END END",
       {"Spodziewana nazwa pola [jest: MASK]", "Linia: \"FORM MASK 'x' ON 0, 0, 0, 0 BEGIN END END\"",
        "Spodziewany END [jest: MASK]", "Linia: \"FORM MASK 'x' ON 0, 0, 0, 0 BEGIN END END\"",
        "Pominięty fragment opisu [jest: MASK]", "Linia: \"FORM MASK 'x' ON 0, 0, 0, 0 BEGIN END END\""},
       "FORM S 'Szczegóły'(10,20,100,120)[LABEL w(1,1)] FORM T 'Bez'(1,2,3,4)[]"},
      {"FORM without MASK, caption or glyph name",
       "BEGIN\nFORM 'a' 'b'\nFORM 'a' MASK ON\nFORM 'a' MASK 'b' SPEED ON 0, 0, 0, 0 BEGIN END\nEND",
       {"Spodziewane słowo MASK [jest: b]", "Linia: \"FORM 'a' 'b'\"",
        "Spodziewany END [jest: b]", "Linia: \"FORM 'a' 'b'\"",
        "Pominięty fragment opisu [jest: b]", "Linia: \"FORM 'a' 'b'\""},
       ""},
      {"FORM: a caption and a glyph name missing",
       "BEGIN\nFORM 'a' MASK LABEL 'x' ON 1, 1\nFORM 'a' MASK 'b' SPEED ON 0, 0, 0, 0 BEGIN END\nEND",
       {"Spodziewana nazwa podformularza [jest: LABEL]", "Linia: \"FORM 'a' MASK LABEL 'x' ON 1, 1\"",
        "Spodziewana nazwa bitmapy [jest: ON]", "Linia: \"FORM 'a' MASK 'b' SPEED ON 0, 0, 0, 0 BEGIN END\"",
        "Spodziewany BEGIN [jest: ,]", "Linia: \"FORM 'a' MASK 'b' SPEED ON 0, 0, 0, 0 BEGIN END\"",
        "Spodziewany END [jest: ,]", "Linia: \"FORM 'a' MASK 'b' SPEED ON 0, 0, 0, 0 BEGIN END\"",
        "Pominięty fragment opisu [jest: ,]", "Linia: \"FORM 'a' MASK 'b' SPEED ON 0, 0, 0, 0 BEGIN END\""},
       "LABEL x(1,1) ON(0,0)[]"},
      {"MARKERS, COMBO, CHECK, BUTTON, SPEED and DICTIONARY",
       "BEGIN MARKERS 'M' MASK '$|a|Tytuł|bb|Dalszy' ON 1, 2, 300, 0\n"
       "COMBO 'J' MASK 'pol|polski|eng|angielski|' ON 1, 2, 100 CHECK 'C' MASK 'Nowość' ON 1, 2, 80\n"
       "BUTTON 'B' MASK 'Sprawdź' ON 1, 2, 3, 4 SPEED 'S' MASK 'usun.bmp' ON 1, 2, 20, 20\n"
       "DICTIONARY 'H.1' ON 1, 2, 200 END",
       {},
       "MARKERS M $|a|Tytuł|bb|Dalszy(1,2,300,0) COMBO J pol=polski;eng=angielski;(1,2,100) "
       "CHECK C Nowość(1,2,80) BUTTON B Sprawdź(1,2,3,4) SPEED S glyph(1,2,20,20) "
       "DICTIONARY H.1(1,2,200)"},
      {"a value element without MASK",
       "BEGIN\nMARKERS 'M' 'x'\nEND",
       {"Spodziewane słowo MASK [jest: x]", "Linia: \"MARKERS 'M' 'x'\"",
        "Spodziewany END [jest: x]", "Linia: \"MARKERS 'M' 'x'\"",
        "Pominięty fragment opisu [jest: x]", "Linia: \"MARKERS 'M' 'x'\""},
       ""},
      {"element texts missing after MASK",
       "BEGIN\nMARKERS 'M' MASK LABEL 'a' ON 0, 0\nCOMBO 'J' MASK LABEL 'b' ON 0, 0\n"
       "CHECK 'C' MASK LABEL 'c' ON 0, 0\nTEXT DATE 'd' ON 1, 2, 3\nEND",
       {"Spodziewana specyfikacja znaczników [jest: LABEL]", "Linia: \"MARKERS 'M' MASK LABEL 'a' ON 0, 0\"",
        "Spodziewana lista dozwolonych wartości [jest: LABEL]", "Linia: \"COMBO 'J' MASK LABEL 'b' ON 0, 0\"",
        "Spodziewany napis [jest: LABEL]", "Linia: \"CHECK 'C' MASK LABEL 'c' ON 0, 0\"",
        "Spodziewany identyfikator pola [jest: DATE]", "Linia: \"TEXT DATE 'd' ON 1, 2, 3\""},
       "LABEL a(0,0) LABEL b(0,0) LABEL c(0,0) DATE d(1,2,3)"},
      {"COMBO list faults are shown while it is made, in order",
       "BEGIN COMBO 'J' MASK 'A|Alfa|B|' ON 0, 0, 90 COMBO 'K' MASK '' ON 0, 0, 90\nLABEL ON END",
       {"Błąd pola COMBO: J", "Brak listy wartości pola K",
        // The failed LABEL leaves ON current: a group without coordinates or block.
        "Spodziewany łancuch [jest: ON]", "Linia: \"LABEL ON END\"",
        "Spodziewana współrzędna [jest: END]", "Linia: \"LABEL ON END\"",
        "Spodziewany przecinek [jest: END]", "Linia: \"LABEL ON END\"",
        "Spodziewany BEGIN [jest: END]", "Linia: \"LABEL ON END\""},
       "COMBO J A=Alfa;B=*;(0,0,90) COMBO K =*;(0,0,90) ON(0,0)[]"},
      {"MENU as a caption, as a picture, and its faults",
       "BEGIN MENU 'a|Otwórz|' LABEL 'Czynności' ON 5, 6 MENU 'b|Drukuj|' MASK 'usun.bmp' ON 1, 2, 16, 16\n"
       "MENU 'c|C|' 'x' MENU 'd' LABEL 5 MENU 'e' MASK ON\nEND",
       {"Spodziewane słowo MASK lub LABEL [jest: x]", "Linia: \"MENU 'c|C|' 'x' MENU 'd' LABEL 5 MENU 'e' MASK ON\"",
        "Spodziewany END [jest: x]", "Linia: \"MENU 'c|C|' 'x' MENU 'd' LABEL 5 MENU 'e' MASK ON\"",
        "Pominięty fragment opisu [jest: x]", "Linia: \"MENU 'c|C|' 'x' MENU 'd' LABEL 5 MENU 'e' MASK ON\""},
       "MENU a|Otwórz| LABEL Czynności(5,6,0,20) MENU b|Drukuj| picture(1,2,16,16)"},
      {"MENU: a caption missing",
       "BEGIN\nMENU 'd' LABEL 5\nEND",
       {"Spodziewany napis [jest: 5]", "Linia: \"MENU 'd' LABEL 5\"",
        "Spodziewany END [jest: 5]", "Linia: \"MENU 'd' LABEL 5\"",
        "Pominięty fragment opisu [jest: 5]", "Linia: \"MENU 'd' LABEL 5\""},
       ""},
      {"MENU without a picture name, MENU without a definition",
       "BEGIN\nMENU 'e' MASK ON 0, 0 BEGIN END\nMENU ON 1, 1 BEGIN END\nEND",
       {"Spodziewana nazwa pliku graficznego [jest: ON]", "Linia: \"MENU 'e' MASK ON 0, 0 BEGIN END\"",
        "Spodziewany identyfikator pola [jest: ON]", "Linia: \"MENU ON 1, 1 BEGIN END\""},
       "ON(0,0)[] ON(1,1)[]"},
      {"PROCEDURE and brackets are tokens no rule takes",
       "BEGIN LABEL 'a' ON 1, 1 END PROCEDURE ( )",
       {"Pominięty fragment opisu [jest: PROCEDURE]", "Linia: \"BEGIN LABEL 'a' ON 1, 1 END PROCEDURE ( )\""},
       "LABEL a(1,1)"},
      {"the text ends inside the block",
       "BEGIN\nLABEL 'a' ON 1, 1\n",
       {"Spodziewany END [jest: ]", "Linia: \"LABEL 'a' ON 1, 1\""},
       "LABEL a(1,1)"},
      {"an empty text", "", {"Spodziewany BEGIN [jest: ]", "Linia: \"\""}, ""},
  };
}

// Each case runs under its title, so a failure names the case. Every case, even the empty text,
// must still give a form whose root stays at 0,0. The picture folder is set because the FORM,
// SPEED and MENU cases load pictures while compiling.
TEST(FormCompiler, FaultyDescriptionsGiveTheirMessagesAndKeepWhatWasRead) {
  PictureFolder folder;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.title);
    Compiled r = compileUtf8(c.source);
    ASSERT_TRUE(r.form);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_EQ(dumpChildren(*r.form), c.tree);
    EXPECT_EQ(r.form->x, 0);
    EXPECT_EQ(r.form->y, 0);
  }
}


// One line of a megabyte holding a fault every ten characters: each message quotes about 200
// characters of the line ("…" where cut), and once the box keeps no more the rest are only counted.
TEST(FormCompiler, AMegabyteFaultyLineGivesBoundedMessagesAndTheirCount) {
  // "MULTILINE " is ten characters, so the loop stops at the first multiple of ten not below
  // 1<<20: 104858 copies, 1048580 characters. Each copy is a MULTILINE outside a MEMO, which is
  // one fault.
  std::string line;
  while (line.size() < (1u << 20)) line += "MULTILINE ";
  // 1048580 / 10 = 104858 faults, each sending two messages, so 209716 messages in all.
  const std::size_t faults = line.size() / 10;
  std::vector<std::string> shown;
  {
    CappedMessages messages([&](const std::string& t) { shown.push_back(t); });
    // The inner block ends the CappedMessages before the checks. By then the assertions expect its
    // lambda to have been called exactly once, with every kept message and the final count joined
    // into one text. The form is still made.
    EXPECT_TRUE(compile_form_text("BEGIN\n" + line + "\nEND\n", messages.hook()));
  }
  ASSERT_EQ(shown.size(), 1u);
  // Each fault becomes its message and its "Linia:" line joined by a newline, with the quoted line
  // cut to kQuoted characters and kEllipsis after it. The first two faults quote the same line, so
  // the text must begin with this block twice.
  const std::string first = cp("Błędny element opisu MULTILINE [jest: MULTILINE]\nLinia: \"") +
                            line.substr(0, kQuoted) + kEllipsis + "\"\n";
  EXPECT_EQ(shown[0].rfind(first + first, 0), 0u) << shown[0].substr(0, 600);
  // kKept counts single messages, not fault pairs, so the tail reports 2 * 104858 - kKept, that is
  // 209716 - kKept, further messages.
  const std::string more = cp("\nDalszych komunikatów: ") + std::to_string(2 * faults - CappedMessages::kKept);
  ASSERT_GE(shown[0].size(), more.size());
  EXPECT_EQ(shown[0].substr(shown[0].size() - more.size()), more);
  // Bounds the whole text to under 300 bytes per kept message, so the megabyte line is never
  // copied whole.
  EXPECT_LT(shown[0].size(), CappedMessages::kKept * 300);
}

// ---- reading files -----------------------------------------------------------------------------

std::string zuva_test_fixture(const std::string& name) {
  // Fixture names are relative to the ZUVA_FIXTURES folder, e.g. "forms/A.epr".
  return std::string(ZUVA_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps the bytes exactly as stored, line ends included, which the line-end test
  // depends on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A UTF-8 fixture as the client stores a form text: CP1250 with the given line end.
std::string writeForm(const QTemporaryDir& dir, const std::string& name, const std::string& utf8,
                      const std::string& lineEnd = "\r\n") {
  // Converts to CP1250 first, then replaces each '\n' with lineEnd. A '\r' already present in the
  // text is copied unchanged.
  std::string text = cp(utf8), out;
  for (char ch : text) {
    if (ch == '\n') out += lineEnd;
    else out.push_back(ch);
  }
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is handed to compile_form.
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

// The fixture is followed by text after its final END. With LF, CRLF and lone CR ends alike, the
// compiler must report the same skipped fragment quoting the same line, keep 30 children and give
// the same dump. The braces are a comment, so LABEL is the skipped token.
TEST(FormCompiler, CrLfAndLfTextsReadAlike) {
  PictureFolder folder;
  QTemporaryDir dir;
  const std::string source = readFile(zuva_test_fixture("forms/A.epr")) +
                             "{ a fault at the end }\nLABEL 'po' ON 1, 1\n";
  std::string first;
  // The same temporary file name is rewritten for each line end.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    std::vector<std::string> messages;
    auto form = compile_form(writeForm(dir, "EPR-A.TMP", source, end),
                             [&](const std::string& m) { messages.push_back(utf(m)); });
    ASSERT_TRUE(form);
    EXPECT_EQ(messages, (std::vector<std::string>{"Pominięty fragment opisu [jest: LABEL]",
                                                  "Linia: \"LABEL 'po' ON 1, 1\""}));
    EXPECT_EQ(form->children.size(), 30u);
    // The dump for the first line end becomes the reference that the later ones are compared with.
    if (first.empty()) first = dump(*form);
    EXPECT_EQ(dump(*form), first);
  }
}

// A missing file, a folder and an empty name each give no form and exactly one message, which
// quotes the name as given. The messages are compared here without converting them to UTF-8.
TEST(FormCompiler, AFileThatCannotBeOpenedGivesNoDescription) {
  QTemporaryDir dir;
  for (const std::string& name : {dir.path().toStdString() + "/EPR-X.TMP", dir.path().toStdString(),
                                  std::string()}) {
    std::vector<std::string> messages;
    EXPECT_FALSE(compile_form(name, [&](const std::string& m) { messages.push_back(m); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"Brak pliku \"" + name + "\""}));
  }
}

// Pictures are looked up under the picture folder while compiling. This builds one folder with
// differently cased names, and a second folder outside it.
TEST(FormCompiler, PicturesAreReadFromThePictureFolderWhileCompiling) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString() + "/";
  // Layout: Obrazy/Przyciski/Usun.BMP and Obrazy/SZCZEGOL.BMP lie inside the picture folder and
  // inne/x.bmp lies outside it. The source names below use other letter cases and separators.
  QDir().mkpath(dir.filePath("Obrazy/Przyciski"));
  QDir().mkpath(dir.filePath("inne"));
  const std::string bitmaps = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/";
  QFile::copy(QString::fromStdString(bitmaps + "usun.bmp"), dir.filePath("Obrazy/Przyciski/Usun.BMP"));
  QFile::copy(QString::fromStdString(bitmaps + "szczegol.bmp"), dir.filePath("Obrazy/SZCZEGOL.BMP"));
  QFile::copy(QString::fromStdString(bitmaps + "usun.bmp"), dir.filePath("inne/x.bmp"));
  PictureFolder folder(root + "Obrazy/");

  // "\" separates folders, letter case does not matter, FORM's glyph defaults to SZCZEGOL.BMP.
  Compiled ok = compileUtf8(
      "BEGIN SPEED 'S' MASK 'przyciski\\usun.bmp' ON 0, 0, 20, 20\n"
      "MENU 'a|A|' MASK 'PRZYCISKI/USUN.bmp' ON 30, 0, 16, 16\n"
      "FORM 'F' MASK 'Okno' ON 60, 0, 0, 0 BEGIN END END");
  // Reaching here with a form shows that all three pictures were found despite the differing case
  // and the "\" separator, including FORM's default glyph.
  ASSERT_TRUE(ok.form);
  EXPECT_TRUE(ok.messages.empty());
  EXPECT_EQ(dumpChildren(*ok.form),
            "SPEED S glyph(0,0,20,20) MENU a|A| picture(30,0,16,16) FORM F 'Okno'(60,0,0,0)[]");

  // A picture that cannot be loaded fails the whole compilation: no description. Messages shown
  // before it stay shown. Absolute names and names climbing out of the folder count as missing.
  const std::string outside = root + "inne/x.bmp";
  // shown is the name as written in the source. The expected message is the picture folder
  // followed by that name, even for the absolute name.
  const struct {
    std::string source;
    std::string shown;
  } failures[] = {
      {"BEGIN LABEL 'a' ON 1 SPEED 'S' MASK 'brak.bmp' ON 0, 0, 20, 20 END", "brak.bmp"},
      {"BEGIN MENU 'a|A|' MASK '..\\inne\\x.bmp' ON 0, 0, 16, 16 END", "..\\inne\\x.bmp"},
      {"BEGIN MENU 'a|A|' MASK '" + outside + "' ON 0, 0, 16, 16 END", outside},
      {"BEGIN FORM 'F' MASK 'Okno' SPEED 'przyciski' ON 0, 0, 0, 0 BEGIN END END", "przyciski"},
      {"BEGIN TABS ON 0, 0, 9, 9 'p' BEGIN FORM 'F' MASK 'Okno' SPEED '..\\Obrazy\\SZCZEGOL.BMP' "
       "ON 0, 0, 0, 0 BEGIN END END END END",
       "..\\Obrazy\\SZCZEGOL.BMP"},
  };
  // Each failure must leave no form and must end its messages with the missing-file message.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.source);
    Compiled r = compileUtf8(f.source);
    EXPECT_FALSE(r.form);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.back(), "Brak pliku " + root + "Obrazy/" + f.shown);
  }
  // The first failure's "ON 1" lacks its comma. That fault is reported before the missing picture,
  // so earlier messages are still delivered when the compilation fails.
  EXPECT_EQ(compileUtf8(failures[0].source).messages.front(),
            "Spodziewany przecinek [jest: SPEED]");

  // Without SZCZEGOL.BMP in the folder a FORM without SPEED cannot be made either.
  PictureFolder other(root + "inne/");
  // other now sets the folder to inne/, which holds no SZCZEGOL.BMP. FORM's default glyph is
  // therefore missing, the form is not made, and that one message is the only one.
  Compiled noGlyph = compileUtf8("BEGIN FORM 'F' MASK 'Okno' ON 0, 0, 0, 0 BEGIN END END");
  EXPECT_FALSE(noGlyph.form);
  EXPECT_EQ(noGlyph.messages, (std::vector<std::string>{"Brak pliku " + root + "inne/SZCZEGOL.BMP"}));
}

// Counts above kMaxListRows, including one that needs 14 digits, get the row-count fault and no
// list, while exactly kMaxListRows is made. No other faults follow, so each rejected LIST's block
// is still read through.
TEST(FormCompiler, ListRowCountsOutsideTheRangeAreNotMade) {
  const std::string too_many = std::to_string(kMaxListRows + 1);
  Compiled r = compileUtf8("BEGIN LIST '#' OF " + too_many + " ON 0, 0, 9, 9 BEGIN END\n"
                           "LIST '#' OF " + std::to_string(kMaxListRows) +
                           " ON 0, 0, 9, 9 BEGIN END\nLIST '#' OF 99999999999999 ON 0, 0, 9, 9 "
                           "BEGIN END END");
  ASSERT_TRUE(r.form);
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{
                "Spodziewana liczba elementów listy [jest: " + too_many + "]",
                "Linia: \"BEGIN LIST '#' OF " + too_many + " ON 0, 0, 9, 9 BEGIN END\"",
                "Spodziewana liczba elementów listy [jest: 99999999999999]",
                "Linia: \"LIST '#' OF 99999999999999 ON 0, 0, 9, 9 BEGIN END END\""}));
  // The expected dump writes the count as 999, so this string has to change together with
  // kMaxListRows.
  EXPECT_EQ(dumpChildren(*r.form), "LIST # OF 999(0,0,9,9)[]");
}

// 5000 nested "ON 0, 0 BEGIN" groups are opened and none is closed. Only one depth message comes,
// with no END faults for the unclosed blocks, and the tree stops at kMaxFormDepth levels.
TEST(FormCompiler, NestingDeeperThanTheLimitIsReportedOnceAndTheRestIsNotRead) {
  std::string source = "BEGIN LABEL 'a' ON 1, 1\n";
  for (int i = 0; i < 5000; ++i) source += "ON 0, 0 BEGIN\n";
  Compiled r = compileUtf8(source);
  ASSERT_TRUE(r.form);
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Zbyt głębokie zagnieżdżenie opisu [jest: BEGIN]",
                                                  "Linia: \"ON 0, 0 BEGIN\""}));
  int depth = 0;
  // Walks from the root into the last child while it has children. The LABEL is the root's first
  // child, so the walk follows the ON groups, and depth counts the nodes that have children, root
  // included.
  for (const my_formular* n = r.form.get(); !n->children.empty(); n = n->children.back().get())
    ++depth;
  EXPECT_EQ(depth, kMaxFormDepth);
}

// With no sink passed, messages go to the plain message dialog, and the ScopedPlainMessageSink
// captures them. The COMBO list fault comes first, while the element is made, before the stray X
// gives its END and skipped-fragment pairs.
TEST(FormCompiler, WithoutASinkEveryMessageGoesToThePlainMessageDialog) {
  std::vector<std::string> shown;
  const platform::ScopedPlainMessageSink sink([&](const std::string& m) { shown.push_back(utf(m)); });
  auto form = compile_form_text(cp("BEGIN COMBO 'J' MASK 'A|Alfa|B' ON 0, 0, 90 X END"));
  EXPECT_EQ(shown, (std::vector<std::string>{"Błąd pola COMBO: J", "Spodziewany END [jest: X]",
                                             "Linia: \"BEGIN COMBO 'J' MASK 'A|Alfa|B' ON 0, 0, 90 X END\"",
                                             "Pominięty fragment opisu [jest: X]",
                                             "Linia: \"BEGIN COMBO 'J' MASK 'A|Alfa|B' ON 0, 0, 90 X END\""}));
  // A compilation with a sink of its own leaves the dialog's sink as it found it.
  shown.clear();
  // With a sink of its own, the compiler's message goes only there. The plain-dialog sink then
  // receives nothing but the later "po".
  std::vector<std::string> own;
  compile_form_text(cp("BEGIN COMBO 'K' MASK '' ON 0, 0, 90 END"),
                    [&](const std::string& m) { own.push_back(utf(m)); });
  EXPECT_EQ(own, (std::vector<std::string>{"Brak listy wartości pola K"}));
  platform::showPlainMessage("po");
  EXPECT_EQ(shown, (std::vector<std::string>{"po"}));
}

// ---- real forms built into live forms ------------------------------------------------------------

// When ZUVA_FORM_SHOT names a PNG file, the built catalogue form is saved there (to look at it).
void saveShot(QWidget& window, const char* suffix) {
  // Does nothing unless the variable is set. Pending events are processed first so the window is
  // laid out and painted before grab. The file name is the variable's value followed by suffix and
  // ".png".
  const QByteArray target = qgetenv("ZUVA_FORM_SHOT");
  if (target.isEmpty()) return;
  QApplication::processEvents();
  window.grab().save(QString::fromLocal8Bit(target) + suffix + ".png");
}

// A record as the editing requests fill it, from a UTF-8 name=value list; a name written with a
// leading "*" is read-only.
void fill(session::my_record& record, const std::vector<std::pair<std::string, std::string>>& fields) {
  // A leading "*" is stripped from the name, and AddField then gets 1 instead of 0 as its third
  // argument. Names and values are converted to CP1250 before they are stored.
  for (const auto& [name, value] : fields) {
    const bool readOnly = name[0] == '*';
    record.AddField(cp(name.substr(readOnly ? 1 : 0)), cp(value), readOnly ? 1 : 0);
  }
}

// Gives the text a widget shows, in UTF-8: spin boxes as their plain number and check boxes as
// "[x]" or "[ ]". Any other widget type gives "?", so an unexpected type fails the comparison
// rather than the lookup.
std::string shownText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return utf(platform::fromQt(e->text()));
  if (auto* e = qobject_cast<QTextEdit*>(w)) return utf(platform::fromQt(e->toPlainText()));
  if (auto* e = qobject_cast<QComboBox*>(w)) return utf(platform::fromQt(e->currentText()));
  if (auto* e = qobject_cast<QSpinBox*>(w)) return std::to_string(e->value());
  if (auto* e = qobject_cast<QCheckBox*>(w)) return e->isChecked() ? "[x]" : "[ ]";
  return "?";
}

// The form file as the client stores it, compiled without a message.
std::unique_ptr<my_formular> compileFixture(const QTemporaryDir& dir, const std::string& name) {
  // The fixture is written with CRLF ends as "EPR-<name>.TMP" and compiled from that file. Any
  // message fails the test, but the form is still returned, so callers assert it separately.
  std::vector<std::string> messages;
  auto form = compile_form(writeForm(dir, "EPR-" + name + ".TMP", readFile(zuva_test_fixture("forms/" + name))),
                           [&](const std::string& m) { messages.push_back(utf(m)); });
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
  return form;
}

TEST(FormCompilerForms, BookFormBuildsIntoAnEditingFormBoundToTheRecord) {
  PictureFolder folder;
  QTemporaryDir dir;
  auto form = compileFixture(dir, "A.epr");
  ASSERT_TRUE(form);
  StringList names;
  // names("") must list the variables in exactly this order, with list rows given as patterns such
  // as "H.*" and "E.*".
  for (const auto& n : form->names("")) names.push_back(utf(n));
  EXPECT_EQ(names, (StringList{"DOK_ID", "DATA_WPR", "NOWOSC", "SERIA", "SERIA_NR", "CENA", "AUTOR",
                               "TYTUL", "MIEJSCE", "WYDAWCA", "ROK", "JEZYK", "STRONY", "ISBN",
                               "UKD", "SYGNATURA", "H.*", "E.*", "UWAGI", "OPIS"}));
  // The window is sized from right() and bottom() below, so these bounds also fix the window size.
  EXPECT_EQ(form->right(), 548);
  EXPECT_EQ(form->bottom(), 472);

  Host h;
  // DOK_ID is read-only. Stored values differ from what is shown: the table below expects 20240115
  // as 15.01.2024, T as a checked box, pol as the label polski, and the escape pair in UWAGI as a
  // line break.
  fill(h.record, {{"*DOK_ID", "A2"},
                  {"DATA_WPR", "20240115"},
                  {"NOWOSC", "T"},
                  {"AUTOR", "Sienkiewicz, Henryk"},
                  {"TYTUL", "Quo vadis : powieść z czasów Nerona"},
                  {"MIEJSCE", "Kraków"},
                  {"WYDAWCA", "Wydawnictwo Literackie"},
                  {"ROK", "2001"},
                  {"JEZYK", "pol"},
                  {"STRONY", "472"},
                  {"ISBN", "83-08-03114-4"},
                  {"UKD", "821.162.1-3"},
                  {"SYGNATURA", "II-1007"},
                  {"H.1", "Powieść historyczna"},
                  {"H.2", "Rzym (starożytny)"},
                  {"E.1", "000103 G 2001"},
                  {"E.2", "000104 C 2002"},
                  {"UWAGI", "Wyd. 5.\x1b/Oprawa twarda."}});
  // OPIS is fed from lines held by the host rather than from a record field.
  h.lines[cp("OPIS")] = {cp("Rekord A2:"), cp("\x1bSB\x1aQuo vadis")};
  h.window.resize(form->right() + 8, form->bottom() + 8);
  // Makes the live widgets on h.window from the compiled description, working on h.record.
  h.build(*form);

  // Widgets are found by an object name equal to the variable. H.3 has no record field yet still
  // shows an empty row, and E.1 is not checked.
  const std::vector<std::pair<const char*, std::string>> shown = {
      {"DOK_ID", "A2"},
      {"DATA_WPR", "15.01.2024"},
      {"NOWOSC", "[x]"},
      {"AUTOR", "Sienkiewicz, Henryk"},
      {"TYTUL", "Quo vadis : powieść z czasów Nerona"},
      {"MIEJSCE", "Kraków"},
      {"ROK", "2001"},
      {"JEZYK", "polski"},
      {"STRONY", "472"},
      {"SYGNATURA", "II-1007"},
      {"H.1", "Powieść historyczna"},
      {"H.2", "Rzym (starożytny)"},
      {"H.3", ""},
      {"E.2", "000104 C 2002"},
      {"UWAGI", "Wyd. 5.\nOprawa twarda."},
      {"OPIS", "Rekord A2: Quo vadis"},
  };
  for (const auto& [name, text] : shown) {
    // findChild searches all descendants by default, so widgets on tab pages other than the
    // current one are found too.
    auto* w = h.window.findChild<QWidget*>(QString::fromUtf8(name));
    ASSERT_TRUE(w) << name;
    EXPECT_EQ(shownText(w), text) << name;
  }
  // The spin field keeps its number right-aligned in five places.
  EXPECT_EQ(h.record.GetValue("STRONY"), "  472");
  // Three tab pages, the detail window's button, the command button and the menu caption.
  auto* tabs = h.find<QTabWidget>("TABS");
  // The tab widget is found under the object name "TABS".
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(1), "Egzemplarze");
  EXPECT_TRUE(h.find<QPushButton>("SPRAWDZ"));
  // The MENU given a caption appears as a QLabel showing that caption.
  EXPECT_EQ(h.find<QLabel>("MENU")->text(), QString::fromUtf8("Czynności"));

  // The live form is bound to the record: typing stores the value.
  h.find<QLineEdit>("MIEJSCE")->setText(QString::fromUtf8("Warszawa"));
  // The value reaches the record at once, with no step between setText and GetValue.
  EXPECT_EQ(h.record.GetValue("MIEJSCE"), "Warszawa");
  saveShot(h.window, "-A");
}

TEST(FormCompilerForms, ArticleFormBuildsIntoAnEditingForm) {
  QTemporaryDir dir;
  // No PictureFolder is declared here, and compileFixture still expects no messages.
  auto form = compileFixture(dir, "B.epr");
  ASSERT_TRUE(form);
  Host h;
  fill(h.record, {{"*DOK_ID", "B3"},
                  {"AUTOR", "Nowak, Jan"},
                  {"TYTUL", "Biblioteki szkolne w liczbach"},
                  {"CZASOPISMO", "Poradnik Bibliotekarza"},
                  {"NUMER", "4"},
                  {"ROK", "2006"},
                  {"JEZYK", "xx"},
                  {"H.1", "Biblioteki szkolne"},
                  {"H.5", "Statystyka"}});
  h.window.resize(form->right() + 8, form->bottom() + 8);
  h.build(*form);
  // The record holds only H.1 and H.5 among the list rows, and JEZYK holds "xx", a value not in
  // the combo's list.
  EXPECT_EQ(shownText(h.find<QWidget>("CZASOPISMO")), "Poradnik Bibliotekarza");
  EXPECT_EQ(shownText(h.find<QWidget>("H.1")), "Biblioteki szkolne");
  // A language outside the list shows the first entry and stores its value.
  EXPECT_EQ(shownText(h.find<QWidget>("JEZYK")), "polski");
  // Building writes the substituted value back, so the record now holds "pol" instead of "xx".
  EXPECT_EQ(h.record.GetValue("JEZYK"), "pol");
  // H.5 lies below the four visible rows: the lower marker shows it.
  ed_list* list = nullptr;
  // Takes the first ed_list among the root's direct children only; a list nested deeper would not
  // be found.
  for (const auto& child : h.root->children())
    if (!list) list = dynamic_cast<ed_list*>(child.get());
  ASSERT_TRUE(list);
  // H.5 is the only filled row below the visible ones, and the lower marker is expected to be
  // visible because of it.
  EXPECT_TRUE(list->lowerMarker()->isVisible());
  saveShot(h.window, "-B");
}

TEST(FormCompilerForms, ReportParameterFormBuildsOverTheGivenValues) {
  QTemporaryDir dir;
  auto form = compileFixture(dir, "lata.epr");
  ASSERT_TRUE(form);
  Host h;
  // "do" holds "abc", which is not a number; "filia" and "nowosci" are not filled at all.
  fill(h.record, {{"od", "1990"}, {"do", "abc"}});
  // No resize here; the form is built into the host window as it is.
  h.build(*form);
  EXPECT_EQ(shownText(h.find<QWidget>("od")), "1990");
  EXPECT_EQ(shownText(h.find<QWidget>("do")), "1450");  // not a number: the minimum
  EXPECT_EQ(shownText(h.find<QWidget>("filia")), "wszystkie");
  EXPECT_EQ(shownText(h.find<QWidget>("nowosci")), "[ ]");
  // Building normalises what the dialog will hand back.
  EXPECT_EQ(h.record.GetValue("do"), "1450");
  EXPECT_EQ(h.record.GetValue("filia"), "*");
  h.find<QCheckBox>("nowosci")->click();
  // Clicking the unchecked box stores "T", the same value that showed the book form's NOWOSC box
  // checked.
  EXPECT_EQ(h.record.GetValue("nowosci"), "T");
  saveShot(h.window, "-param");
}

}  // namespace
