#pragma once
// The correction of a card's description before printing: the laid-out lines of the card are
// collected by kind, the description shown one laid-out line per memo line (a paragraph's first
// line indented by two blanks), paragraphs split or started at the caret, and the memo written
// back into the card text. Only the description is rebuilt; every other line of the card text
// stays as it was, so sections switched off, not printed for the card's kind or left out as too
// large are still there when the settings change. No widgets: the correction window is a thin
// layer over these functions.
#include "printer/card_format.h"

#include <string>
#include <vector>

namespace printer {

// What "&Edytuj kartę" collects from a laid-out card. The texts are the laid-out lines' texts,
// wrapper included.
struct CardCorrection {
  std::vector<std::string> heading;      // H
  std::vector<std::string> callNumbers;  // S
  std::vector<std::string> description;  // P, from the first line of the batch shown
  std::vector<std::string> udc;          // U
  std::vector<std::string> inventory;    // I
  std::vector<std::string> branches;     // F
  // The description lines laid out before the batch shown: kept as they are.
  std::vector<std::string> earlierDescription;
};

// Collects the laid-out lines from first (the first line of the preview batch shown) to the
// card's last line by kind; O, Y, N and C lines are not collected.
CardCorrection EdytujKarte(const std::vector<TLiniaKarty>& lines, int first);

// The memo's lines for the description: a line wrapped "<A>" shows with two leading blanks, any
// other without; the wrapper and everything from "</X>" on are removed.
std::vector<std::string> MemoLines(const std::vector<std::string>& description);

// A caret in the memo: line and column from 0.
struct MemoCaret {
  int line = 0;
  int column = 0;
  bool operator==(const MemoCaret&) const = default;
};

// "&Dodaj Akapit" at the caret: at a line's start the line gets two leading blanks; elsewhere the
// line is split there and its rest moves to a new line below with two leading blanks. The caret
// afterwards: at the start of the new paragraph's text (behind the two blanks). An empty memo
// gets one line.
MemoCaret DodajAkapit(std::vector<std::string>& memo, MemoCaret at);

// The memo's lines as description lines: a line empty after trimming is an empty indented line
// "<A>_</X>"; a line beginning with two blanks "<A>" + trimmed + "</X>"; any other "<L>" +
// trimmed + "</X>".
std::vector<std::string> MemoToDescription(const std::vector<std::string>& memo);

// The description section of a corrected card: a "[PARAGRAF]" line first, then the lines, every
// further "<A>" line preceded by a "[PARAGRAF]" line of its own. Nothing for no lines.
std::vector<std::string> DescriptionSection(const std::vector<std::string>& lines);

// The card text with card n's description rebuilt from the earlier description lines and the memo
// ("&Zakończ Edycję"). Every line outside the card's "[PARAGRAF]" sections stays as it is; the new
// description stands where the card's first "[PARAGRAF]" section stood (the others are removed),
// or, with none, before its first "[UKD]", "[INWENTARZ]" or "[FILIE]" section, else at the card's
// end. A text without card n comes back unchanged.
std::vector<std::string> GenerujNowaKarta(const std::vector<std::string>& text, int n,
                                          const std::vector<std::string>& earlierDescription,
                                          const std::vector<std::string>& memo);

// "&Zakończ Edycję": the card text with the memo written back. Only the paragraphs the user
// changed are read from the memo: the laid-out lines are not the paragraphs they came from, and
// writing unchanged ones back would make each of their lines a paragraph. Paragraphs before the
// first change and after the last keep their card text exactly; a memo left as it was leaves the
// text as it was. When the laid-out paragraphs are not the card text's one for one, the memo is
// written back whole as GenerujNowaKarta does.
std::vector<std::string> ZakonczEdycje(const std::vector<std::string>& text, int n, const CardCorrection& collected,
                                       const std::vector<std::string>& memo);

}  // namespace printer
