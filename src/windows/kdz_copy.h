#pragma once
// Taking a record over from a source server (another catalogue server of the system, connected by
// the import window) into the local record editor. The source's records come in its export format:
// "[DOKUMENT" sections of KEY=VALUE lines, one section on a classic server, the record's chain
// (parent first) on a letter-typed one. A classic copy walks the record's chain of parents on the
// source, maps the source's codes onto the local code dictionary, recognises records the local
// server holds already and opens the others as imported records whose parent links (DOK_IDO) name
// the tabs of their parents until those are saved. A letter-typed copy opens each section on the
// local server's template of its kind.
//
// The source is asked on a worker behind the wait window (the source connection only); the local
// connection is asked on the window thread, as the editor's own calls do. Messages go to the error
// box, the subordinate-records warning to the information box with the exclamation icon.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "session/my_record.h"
#include "session/record_id.h"

namespace session {
class zuva_files;
}

namespace windows {

// The code dictionary: keys (a dictionary prefix, "_" and a code) and, in parallel, local codes.
class KdzDictionary {
 public:
  void clear();
  void add(std::string key, std::string code);
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<std::string>& codes() const { return codes_; }
  // The index of the first key equal to key, letter case ignored; -1 when none.
  int find(const std::string& key) const;

 private:
  std::vector<std::string> keys_;
  std::vector<std::string> codes_;
  std::unordered_map<std::string, int> upper_;  // upper-cased key -> its first index
};

// The local code for a source code of the dictionary of that prefix. An exact key (prefix "_"
// code, letter case ignored) gives its code silently. Otherwise the last code of a key beginning
// with the prefix whose common beginning with the source code is the longest wins (the empty
// text when the prefix has no key), and the field gets the error note: note, " \"", the source
// code, "\" zastąpiono kodem \"", the result, "\"". An empty source code stays empty, without a
// note (it would share its empty beginning with every code).
std::string NajblizszyKod(const KdzDictionary& dictionary, const std::string& prefix,
                          const std::string& sourceCode, session::my_record& record,
                          const std::string& note, const std::string& fieldName);

// The dictionary a field's value is mapped through: DOK_TYP, KLU_TYP.*, JEZ_JEZYK.*, JEZ_TYP.*,
// KON_RODZAJ.* and, only with kraj, WYD_KRAJ.*; nullptr for any other field.
struct KdzCodedField {
  std::string pattern;  // field names, '*' for any run
  std::string prefix;   // the dictionary's key prefix
  std::string note;     // the note of a replaced code
};
const KdzCodedField* KdzCodedFieldOf(const std::string& fieldName, bool kraj);

// One section of an export text.
struct KdzExportSection {
  std::string identifier;  // the document's identifier on its "[DOKUMENT" line
  std::vector<std::pair<std::string, std::string>> fields;  // KEY=VALUE lines, split at the first "="
};

// Reads an export text: lines separated by CR, each without surrounding blanks and line feeds;
// empty lines and lines without "=" are passed over. False (and no sections) when the text does
// not begin "[DOKUMENT". A classic text is one section whatever follows its first line; a
// letter-typed one has a section per "[DOKUMENT" line.
bool ReadExport(const std::string& text, bool letterTyped, std::vector<KdzExportSection>& sections);

// Whether a record can be copied: the source has an export format; a classic local catalogue takes
// records of a classic source when the editor holds the classic form (the empty name); a
// letter-typed one takes records of a letter-typed source when the editor holds the form named by
// the identifier's first character. formHeld answers for a form name, exactly.
bool KdzCanCopy(session::DatabaseKind local, session::DatabaseKind source, bool sourceHasExport,
                const std::string& displayId, const std::function<bool(const std::string&)>& formHeld);

// A record's entry on the source.
struct KdzSourceRecord {
  bool found = false;
  std::string parent;      // item 3: the parent's record number (classic main index)
  std::string exportText;  // item 7 in the export format
};

// The chain of a classic record: the chosen record, its parent, and so on up.
struct KdzChain {
  std::vector<std::string> numbers;  // record numbers, the chosen record first
  std::string missing;  // a record of the chain the source lacks (the walk stopped there)
  bool cycle = false;   // a record came round again: the source's links are inconsistent
};

// What a classic copy fetched from the source.
struct KdzClassicFetch {
  bool subordinates = false;
  KdzChain chain;
  std::vector<KdzSourceRecord> exports;  // one per chain record, in chain order
};

// The copying of one import window: its code dictionary and the copy itself.
class KdzCopy {
 public:
  // Map the country codes too ([KDZ] kraj).
  void SetKraj(bool kraj) { kraj_ = kraj; }
  bool Kraj() const { return kraj_; }

  // Loads the dictionary from the local catalogue's code index (on a worker behind the wait
  // window, over the local connection).
  void CzytajSlowniki(session::zuva_files& local);
  // The same on the calling thread (the worker's part).
  void ReadDictionary(session::zuva_files& local);
  const KdzDictionary& Dictionary() const { return dictionary_; }

  // Whether the record (display identifier) of the connected source can be copied into the
  // current catalogue's editor.
  bool CanCopy(const session::zuva_files* source, const std::string& displayId) const;
  // Copies the record (record number): the classic copy from a classic source, the letter-typed
  // one otherwise.
  void Copy(session::zuva_files& source, const std::string& recordNumber);
  void PobierzRekordZrodlowy(session::zuva_files& source, const std::string& recordNumber);
  void CopyLetterTyped(session::zuva_files& source, const std::string& recordNumber);

  // --- the steps, for the copy and the conversion ---
  // On the source connection (a worker's part): whether the record has subordinate records
  // (index 1, sub-type 2); the chain walk (index 1, sub-type 1), which stops at a missing record,
  // at an empty or "0" parent and at a record already in the chain; a record's entry in the
  // export format from the main index of that code.
  static bool HasSubordinates(session::zuva_files& source, const std::string& number);
  static KdzChain WalkChain(session::zuva_files& source, const std::string& number);
  static KdzSourceRecord FetchExport(session::zuva_files& source, int indexCode, const std::string& number);
  // The classic fetch in one worker run behind the wait window: false when it raised.
  static bool FetchClassic(session::zuva_files& source, const std::string& number, KdzClassicFetch& out);
  // The messages of a classic fetch, in order: the subordinates warning, then the inconsistency
  // ("Wykryto niespójność bazy", and false: nothing is to be copied) or the missing record.
  static bool ReportChain(const KdzClassicFetch& fetched);

  // A new record of an export section, every field set with SetValue (so that the duplicate check
  // sends it); with mapCodes the coded fields go through NajblizszyKod.
  std::unique_ptr<session::my_record> BuildRecord(const KdzExportSection& section, bool mapCodes) const;
  // The local record (record number) holding the same data, through the editor's check request;
  // the record's own notes are set aside meanwhile and come back after the server's errors.
  static std::string FindDuplicate(session::my_record& record);
  // The local server's template of a new record of the form; a refusal is shown and gives null.
  static std::unique_ptr<session::my_record> LocalTemplate(const std::string& formName);

  // One classic record (its fetched entry) under the parent reference: its local reference (the
  // duplicate's number or the new tab's caption), or empty when it did not open. opened counts
  // the tabs opened; stopSilently is set when the failure was already explained (no form).
  std::string ImportujEksport(const std::string& number, const KdzSourceRecord& fetched,
                              const std::string& parentRef, int& opened, bool& stopSilently);

 private:
  KdzDictionary dictionary_;
  bool kraj_ = false;
};

}  // namespace windows
