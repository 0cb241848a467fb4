#pragma once
// Edit masks in the old toolkit's syntax (not Qt's inputMask). A mask has up to three fields
// separated by ';': the positions, whether literal characters belong to the text ("0" = they do
// not; anything else or no field = they do) and the character that shows an empty position
// (default '_'). Mask characters:
//   !  empty optional positions are leading blanks: a value is laid in from the right
//   >  what follows is upper-cased, <  lower-cased, <>  case left as typed
//   \  the next character is a literal
//   L  a letter, required          l  a letter, optional
//   A  a letter or digit, required a  a letter or digit, optional
//   C  any character, required     c  any character, optional
//   0  a digit, required           9  a digit, optional
//   #  a digit or sign, optional
//   :  the time separator ':'      /  the date separator '.'      _  a blank
//   anything else is a literal character
// Texts are CP1250 bytes. The edit text has one character per position; the text (what the
// control's value is) holds the input positions with empty ones as spaces, and the literals when
// the mask says so. This class has no widgets: the masked edit control drives it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class EditMask {
 public:
  EditMask() = default;
  explicit EditMask(std::string_view mask);

  // No positions: the control is a plain edit.
  bool empty() const { return positions_.empty(); }
  std::size_t size() const { return positions_.size(); }
  bool saveLiterals() const { return saveLiterals_; }
  char blank() const { return blank_; }
  bool reverse() const { return reverse_; }

  bool isLiteral(std::size_t pos) const;
  // Whether the position must be filled (L, A, C, 0).
  bool required(std::size_t pos) const;
  // Whether ch may be typed at an input position (a blank only where the position is optional),
  // and the character then stored there (case conversion).
  bool accepts(std::size_t pos, unsigned char ch) const;
  unsigned char convert(std::size_t pos, unsigned char ch) const;

  // The edit text of a value given in the text form. With saved literals the value is laid in
  // position by position (a value character at a literal's place is consumed); otherwise its
  // characters fill the input positions. '!' lays the value in from the right. A value is placed
  // as it is, never refused; what does not fit is dropped; empty places show the blank character.
  std::string editText(std::string_view value) const;
  // The text form of an edit text.
  std::string text(std::string_view editText) const;
  // Every required position filled.
  bool complete(std::string_view editText) const;

  // The first input position at or after pos (size() when none), the last one before pos
  // (npos when none).
  std::size_t nextInput(std::size_t pos) const;
  std::size_t prevInput(std::size_t pos) const;

  // Editing an edit text; cursor is 0..size().
  struct State {
    std::string text;
    std::size_t cursor = 0;
  };
  // Types one character at the cursor: the literal under the cursor is passed when ch is that
  // literal; otherwise ch goes into the next input position if it fits there. False when the
  // character was refused.
  bool type(State& s, unsigned char ch) const;
  // Empties the input positions in [from, to) and puts the cursor at from.
  void clear(State& s, std::size_t from, std::size_t to) const;
  // Empties the input position before the cursor and moves there.
  void backspace(State& s) const;
  // Empties the input position at or after the cursor.
  void erase(State& s) const;
  // Types each character in turn; characters that fit nowhere are skipped.
  void paste(State& s, std::string_view text) const;

 private:
  enum class Case { None, Upper, Lower };
  struct Position {
    bool literal;
    char ch;  // the literal, or the mask character of an input position
    Case letterCase;
  };
  std::vector<Position> positions_;
  bool saveLiterals_ = true;
  char blank_ = '_';
  bool reverse_ = false;
};

}  // namespace forms
