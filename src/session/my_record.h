#pragma once
// The values of one record while it is edited, imported or scripted, and its validation errors.
// Forms, the editor, MARC import and scripts read and write records only through these classes.
// All texts are CP1250 bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// One field. A name holding '#' marks a working variable: its changes are not changes of the record.
struct my_field {
  std::string name;
  std::int32_t number = 0;        // 0 for every field made by my_record
  unsigned char readonly = 0;     // 0 = editable
  std::string loaded;             // the value as loaded
  std::string value;              // the current value

  // A record makes its fields in blocks of its own, so that a record of many fields costs a few
  // allocations, not one per field; a field made elsewhere with `new` comes from the heap. Either
  // way `delete` (the record's unique_ptr) releases it, and a block is given back once the last
  // field made in it is gone, so a field moved out of its record stays valid.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
};

// A validation error: a message and field-name patterns separated by '|' ('*' = any run, so the
// pattern "*" concerns the whole record).
class my_error {
 public:
  my_error(std::string message, std::string fields)
      : message(std::move(message)), fields(std::move(fields)) {}
  std::string message;
  std::string fields;
};

class my_record {
 public:
  my_record() = default;
  virtual ~my_record();
  my_record(const my_record&) = delete;
  my_record& operator=(const my_record&) = delete;

  // Set by the record's owner (an opened record's identifier, an imported record's form letter).
  std::string identifier;
  // Fields in the order they were added; the record owns them and their addresses stay valid for
  // its life. Two fields may share a name: every lookup takes the first.
  std::vector<std::unique_ptr<my_field>> fields;
  std::vector<std::unique_ptr<my_error>> errors;

  // Appends a field whose value as loaded and current value are both value.
  my_field* AddField(std::string_view name, std::string_view value, unsigned char readonly = 0,
                     std::int32_t number = 0);
  // The first field of that name (names compare exactly), or nullptr.
  my_field* FindField(std::string_view name) const;

  // Current value of the first field of that name; "" when there is none.
  std::string GetValue(std::string_view name) const;
  // Sets the current value of the first field of that name. When there is none and the value is
  // not empty, appends a field (empty value as loaded, flag 0) and returns it; otherwise nullptr.
  my_field* SetValue(std::string_view name, std::string_view value);

  unsigned char GetFlag(std::string_view name) const;
  // A missing field is appended (with empty values) only for a non-zero flag.
  void SetFlag(std::string_view name, unsigned char flag);

  // True when a field whose name has no '#' differs from its value as loaded.
  bool Modified() const;

  // The largest PatternNumber of any field name against the pattern; 0 when none is positive.
  int MaxIndex(std::string_view pattern) const;

  void AddError(std::string_view message, std::string_view fieldPatterns);
  // Removes every error whose patterns concern the field name.
  void ClearErrors(std::string_view fieldName);
  void ClearAllErrors();

  // SetValue with the name and current value of each field of other, in its order.
  void CopyValues(const my_record& other);

 private:
  friend struct my_field;
  struct FieldBlock;
  FieldBlock* block_ = nullptr;  // the block new fields are made in; the record holds it
};

// Whether an error's pattern text ('|'-separated patterns, '*' = any run, other characters match
// themselves) concerns a field name. A trailing '|' adds an empty pattern that matches only "".
bool ErrorConcerns(std::string_view fieldPatterns, std::string_view fieldName);

// The whole name against a pattern where '*' is any run and '?' is any run that is captured.
// Returns the value of the leading digits of the capture (0 when it starts with no digit), or 0
// when the name does not match. Values beyond the 32-bit range are held at its maximum.
int PatternNumber(std::string_view name, std::string_view pattern);

}  // namespace session
