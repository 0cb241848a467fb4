#pragma once
// Records a converter library made, taken into the record editor. On a letter-typed catalogue
// each record opens under its own kind (OtworzRekordy). On a classic catalogue they form a chain,
// each the parent of the next (PrzeniesDoEdytora): a record the catalogue already holds is not
// opened again but stands as the next one's parent, and a child's parent link (DOK_IDO) names
// its parent's import caption until the parent is saved, and then the parent's real identifier.
// Each call works on the record editor it is given.
#include <string>

#include "retrieval/kdz_dll.h"
#include "session/my_record.h"

namespace windows {

class TOknoEdycji;

// Every record in order in a new editor tab captioned "#" + its kind text, with the form named
// by the kind text's first character (only that character: the whole text would become the key
// under which the record is saved). A record whose form the editor lacks stops the chain with
// "Brak formularza edycji". Each record is freed once handled; records is left empty.
void OtworzRekordy(TOknoEdycji& editor, retrieval::RecordList& records);

// The chain into a classic catalogue, walked by the rule that leaves no half chain (WalkChain):
// each record's DOK_IDO := the previous record's identifier in the catalogue, the caption of the
// tab it is open in already or the import caption it opens under; every record is checked for a
// duplicate before any opens, and a check that cannot be made (its text in the error box) or a
// missing form opens nothing. Then a record the catalogue already holds is not opened, nor is one
// of the same source (its DOK_IDT from source) that an earlier chain opened and whose tab is open:
// that tab stands for it and takes the parent the walk gave it; any other opens under its import
// caption with the catalogue's single form. When every record was held: "Rekord został
// przeniesiony wcześniej"; when none opened but some are open, the last one's tab comes forward.
// records is left empty.
void PrzeniesDoEdytora(TOknoEdycji& editor, retrieval::RecordList& records, const std::string& source);
// The same chain without the closing message: the number of records opened or standing in their
// open tabs; stopped is set when a missing form or a duplicate check that could not be made
// stopped the chain before anything opened (its message, the connection's text in the error box,
// already shown).
int OtworzLancuch(TOknoEdycji& editor, retrieval::RecordList& records, bool& stopped, const std::string& source);

// The record number of the catalogue's record that this record duplicates: the catalogue checks
// the record (without an identifier) and names a duplicate in an error's message by ESC "D"
// followed by its display identifier. Exactly one such error gives the result; none or several
// give the empty text. The record's errors become the check's. A check that could not be made
// (no editing session, a broken connection, no reply) is no answer: error gets the connection's
// text and the result is empty, so a caller must not take the record for one the catalogue lacks.
// The session's error routine stays quiet meanwhile: the caller shows error, the one report.
std::string ZnajdzPrzeniesiony(TOknoEdycji& editor, session::my_record& record, std::string& error);

// A record's identifier changed (the tab refresh calls this on every change). Only when old is an
// import caption ("ZUVA #" + a number) does every open record whose DOK_IDO equals old get new
// in its place. Any other old identifier changes nothing: saving a new record (old is empty) must
// not make it the parent of every record without one, nor a delete (new is empty) strip the
// parent of every open child.
void PodmienDokIdo(TOknoEdycji& editor, const std::string& oldId, const std::string& newId);

}  // namespace windows
