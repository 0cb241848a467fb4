#pragma once
// Taking a record over from a source server (another catalogue server of the system, connected by
// the import window) into the local record editor. The source's records come in its export format:
// "[DOKUMENT" sections of KEY=VALUE lines, one section on a classic server, the record's chain
// (parent first) on a letter-typed one. A classic copy walks the record's chain of parents on the
// source, maps the source's codes onto the local code dictionary, recognises records the local
// server holds already and opens the others as imported records whose parent links (DOK_IDO) name
// the tabs of their parents until those are saved. A letter-typed copy opens each section on the
// local server's template of its kind. A conversion hands the same records, unmapped, to the
// converter library that reads the source's kind and writes the local catalogue's, and opens what
// it returns: on the local templates for a letter-typed catalogue, as a chain for a classic one.
//
// The source is asked on a worker behind the breakable wait window (the source connection only);
// the local connection is asked on the window thread, as the editor's own calls do. A request the
// source did not answer is a failure of the source, never a missing record: the copy then opens
// nothing and says nothing more than the one report of the failure. Messages go to the error box,
// the subordinate-records warning to the information box with the exclamation icon.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "retrieval/kdz_dll.h"
#include "session/my_record.h"
#include "session/record_id.h"

namespace session {
class zuva_files;
}

namespace windows {

class EditorCalls;
struct ProgramSettings;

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

// The converter for a record (display identifier) of the source: the source kind is the
// identifier's first character on a letter-typed source, empty on a classic one; the target kinds
// are the local catalogue's "rekordy" (localKinds) on a letter-typed one, empty on a classic one.
// A source kind "S" that no converter reads falls back to the empty source kind. nullptr: none.
const retrieval::dll_converter* KdzConverterFor(const retrieval::ConverterList& converters,
                                                session::DatabaseKind local, const std::string& localKinds,
                                                session::DatabaseKind source, const std::string& displayId);
// Whether a record can be converted: the source has an export format and a converter is found.
bool KdzCanConvert(const retrieval::ConverterList& converters, session::DatabaseKind local,
                   const std::string& localKinds, session::DatabaseKind source, bool sourceHasExport,
                   const std::string& displayId);

// A record's entry on the source.
struct KdzSourceRecord {
  bool found = false;
  bool failed = false;     // the request failed (the connection broke): not known whether it exists
  std::string parent;      // item 3: the parent's record number (classic main index)
  std::string exportText;  // item 7 in the export format
};

// The chain of a classic record: the chosen record, its parent, and so on up.
struct KdzChain {
  std::vector<std::string> numbers;  // record numbers, the chosen record first
  std::string missing;  // a record of the chain the source lacks (the walk stopped there)
  bool cycle = false;   // a record came round again: the source's links are inconsistent
  bool failed = false;  // a request failed (the connection broke): the walk stopped there
};

// What a classic copy fetched from the source.
struct KdzClassicFetch {
  bool subordinates = false;
  KdzChain chain;
  std::vector<KdzSourceRecord> exports;  // one per chain record, in chain order
  std::string failure;  // the connection's text when a request failed; empty when all were answered
};

// Runs the source's requests of one step on a worker behind the breakable wait window showing
// message, the connection held throughout: false when the operation raised (its text has been
// shown).
using KdzSourceRunner = std::function<bool(const std::string& message, const std::function<void()>& operation)>;
// The default runner: TOknoProgresji::run_breakable with the source's connection held.
KdzSourceRunner KdzBreakableRunner(session::zuva_files& source);
// The source's name as the chains tell its records from another source's (ChainOrigin).
std::string KdzSourceName(const session::zuva_files& source);

// The copying of one import window: its code dictionary and the copy itself.
class KdzCopy {
 public:
  // Copies into the record editor, for the local catalogue whose session localSession gives (null
  // while none is connected) and with the converters of the settings.
  KdzCopy(EditorCalls& editor, std::function<session::zuva_files*()> localSession, const ProgramSettings& settings)
      : editor_(editor), localSession_(std::move(localSession)), settings_(settings) {}

  // How the source is asked (KdzBreakableRunner by default) and where a failure of the source
  // goes (its connection's text; the error box by default): once per copy, nothing else follows.
  void SetSourceRunner(std::function<KdzSourceRunner(session::zuva_files&)> runner) { runner_ = std::move(runner); }
  void SetSourceFailure(std::function<void(const std::string& error)> failed) { failed_ = std::move(failed); }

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

  // Whether the record (display identifier) of the connected source can be converted into the
  // current catalogue with one of the program's converters.
  bool CanConvert(const session::zuva_files* source, const std::string& displayId) const;
  // Converts the record (record number) with the converter its kind picks ("Nie ma konwertera dla
  // wskazanego rekordu" without one) and opens the converter's records in the editor.
  void Convert(session::zuva_files& source, const std::string& recordNumber);
  void Convert(session::zuva_files& source, const std::string& recordNumber,
               const retrieval::ConverterList& converters);
  // The converter's input: the record's sections (letter-typed source, each with its identifier as
  // kind text) or its chain from the top down (classic source, each with DOK_IDO the source
  // identifier of the record above it); records that are missing or not in the export format are
  // reported and left out. False when nothing is to be converted: the fetch failed, the source's
  // links go round in a circle, or not one record could be taken (each reported).
  bool ConverterInput(session::zuva_files& source, const std::string& recordNumber, retrieval::RecordList& input);
  // The converter's records into the editor: on a letter-typed catalogue each on the local
  // template of the form its kind text's first character names, under "#" + the kind text; on a
  // classic one as a chain of imported records (of the source named). Every record is freed;
  // output is left empty.
  void OpenConverted(retrieval::RecordList& output, bool letterTypedLocal, const std::string& source);

  // --- the steps, for the copy and the conversion ---
  // On the source connection (a worker's part): whether the record has subordinate records
  // (index 1, sub-type 2); the chain walk (index 1, sub-type 1), which stops at a missing record,
  // at an empty or "0" parent and at a record already in the chain; a record's entry in the
  // export format from the main index of that code.
  static bool HasSubordinates(session::zuva_files& source, const std::string& number);
  static KdzChain WalkChain(session::zuva_files& source, const std::string& number);
  static KdzSourceRecord FetchExport(session::zuva_files& source, int indexCode, const std::string& number);
  // The classic fetch in one run of the runner: true when every request was answered; false when
  // it raised (shown) or a request failed (out.failure, reported through the failure routine).
  bool FetchClassic(session::zuva_files& source, const std::string& number, KdzClassicFetch& out);
  // The letter-typed fetch (the record's export from index 21) the same way.
  bool FetchLetterTyped(session::zuva_files& source, const std::string& number, KdzSourceRecord& out);
  // The parts of a fetch without a runner: on the calling thread (a worker's part).
  static void FetchClassicHere(session::zuva_files& source, const std::string& number, KdzClassicFetch& out);
  // The messages of a classic fetch, in order: the subordinates warning, then the inconsistency
  // ("Wykryto niespójność bazy", and false: nothing is to be copied) or the missing record.
  static bool ReportChain(const KdzClassicFetch& fetched);

  // A new record of an export section, every field set with SetValue (so that the duplicate check
  // sends it); with mapCodes the coded fields go through NajblizszyKod.
  std::unique_ptr<session::my_record> BuildRecord(const KdzExportSection& section, bool mapCodes) const;
  // The local record (record number) holding the same data, through the editor's check request;
  // the record's own notes are set aside meanwhile and come back after the server's errors. A
  // check that could not be made gives the empty text and the connection's text in error.
  std::string FindDuplicate(session::my_record& record, std::string& error);
  // The local server's template of a new record of the form; a refusal is shown and gives null.
  std::unique_ptr<session::my_record> LocalTemplate(const std::string& formName);
  // The values opened on the local template of the form named by kindText's first character,
  // under the caption "#" + kindText (the form text is that character alone: the whole text would
  // become the key the record is saved under). False when the editor lacks the form or the server
  // refused the template (each shown): the chain stops there.
  bool ImportOnTemplate(const std::string& kindText, const session::my_record& values);

  // One classic record (its fetched entry, number on the source named) under the parent
  // reference: its local reference (the duplicate's number, the caption of the tab an earlier copy
  // opened it in, which takes the parent reference, or the new tab's caption), or empty when it
  // did not open. opened counts the tabs opened or standing for their records; stopSilently is
  // set when the failure was already explained (no form, a duplicate check that could not be
  // made).
  std::string ImportujEksport(const std::string& source, const std::string& number, const KdzSourceRecord& fetched,
                              const std::string& parentRef, int& opened, bool& stopSilently);

 private:
  session::zuva_files* localSession() const { return localSession_ ? localSession_() : nullptr; }

  EditorCalls& editor_;
  std::function<session::zuva_files*()> localSession_;
  const ProgramSettings& settings_;
  KdzDictionary dictionary_;
  bool kraj_ = false;
  std::function<KdzSourceRunner(session::zuva_files&)> runner_;
  std::function<void(const std::string&)> failed_;
};

}  // namespace windows
