#pragma once
// The display lines of an exchange record: the record is read into a my_record, and the display
// program of its kind letter prints its lines; a kind without a program gets a plain listing of
// its fields.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/script_compiler.h"
#include "forms/script_session.h"
#include "forms/script_tree.h"
#include "retrieval/marc_state.h"
#include "session/my_record.h"

namespace retrieval {

// Where a record's display comes from: the ISO 2709 reader and a window's reader state in the
// program (ReaderMarcDisplay), stand-ins in tests.
struct MarcDisplaySetup {
  // The record bytes read into a new my_record; the reader's messages go to the hook. Never
  // null on success; an empty function reads every text as an empty record.
  std::function<std::unique_ptr<session::my_record>(std::string_view text,
                                                    const forms::ScriptMessageHook& message)>
      read;
  // The kind letter of a read record (from its leader, else the default kind).
  std::function<char(const session::my_record& record)> kindLetter;
  // The display program of a kind letter, or nullptr when the chosen format names none.
  std::function<const forms::script_program*(char kind)> program;
  // The session the display programs look things up in (LAST, SELECT, REFERENCES, CFG), asked at
  // each record: the host's catalogue's; empty, or null when asked, for none.
  std::function<forms::script_session*()> session;
};

// The reader through a state its owner keeps alive as long as the setup and changes as it
// chooses: ReadIso2709 through it (its own messages in the plain message dialog),
// RecordKindLetter, and the display program in the slot of the kind letter; the session as the
// host gives it.
MarcDisplaySetup ReaderMarcDisplay(const MarcReaderState& state,
                                   std::function<forms::script_session*()> session = {});

// The lines of one record: EXECUTE of its kind's display program with REKORD the kind letter,
// no HEADER, no parameters and no external-command hook, the setup's session and the message
// hook given; the plain field listing when the kind has no program. The program sees the
// record's names and values with every control byte (below 0x20) as a blank, so record data
// never acts as markup.
std::vector<std::string> MarcToDisplay(std::string_view text, const MarcDisplaySetup& setup,
                                       const forms::ScriptMessageHook& message);

// One line per field of the record in its order, shown literally: "LDR" and the leader, then
// per occurrence of a tag the tag, the two indicators (blank when absent) and the field's text
// (a control field without indicators). A 1XX field kept under "100" shows its real tag. Any
// other field name is shown as name=value.
std::vector<std::string> PlainFieldListing(const session::my_record& record);

}  // namespace retrieval
