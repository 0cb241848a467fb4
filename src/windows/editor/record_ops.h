#pragma once
// Operations on records that are not open in the record editor: deleting a record by its
// identifier, creating an empty record subordinate to a parent and setting or clearing a record's
// parent. They use the editing client of the record editor they are given and report stored
// changes through its record-change callback; all run on the window thread with the hourglass over
// server calls.
#include <string>

#include "catalogue/chain_walker.h"  // kParentField

namespace windows {

class TOknoEdycji;

// The parent record number that stands for no parent on a classic server.
inline constexpr const char* kNoParent = "         0";

// Locks the record, asks "Nastąpi bezpowrotne usunięcie rekordu <id>.\r\rCzy jesteś pewien?"
// ("Nie" the default) and deletes it; the record-change callback then gets (identifier, "").
// True when the record was deleted. A refusal is shown after the lock was released; false
// without a word while nobody is logged in for editing.
bool delete_record(TOknoEdycji& editor, const std::string& displayId);

// Creates an empty record subordinate to the parent record (record-number form): on a classic
// server through its parent field, on a letter-typed server as an empty record of the parent's
// kind linked by the server's linking program. newRecordNumber is the new record's number, empty
// when none was made (the reason was shown). The record-change callback is not called.
void create_linked_record(TOknoEdycji& editor, const std::string& parentRecordNumber, std::string& newRecordNumber);

// Sets the parent of a record (both record numbers; kNoParent clears it) by opening, changing and
// storing the record. error is empty on success, else the server's text for the caller to show;
// a record that was locked is released again when the change is refused.
void set_record_parent(TOknoEdycji& editor, const std::string& recordNumber,
                       const std::string& parentRecordNumber, std::string& error);

}  // namespace windows
