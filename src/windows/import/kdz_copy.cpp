#include "windows/import/kdz_copy.h"

#include <algorithm>
#include <set>

#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "session/coder.h"
#include "session/message_boxes.h"
#include "session/tcp_edytor.h"
#include "session/text_utils.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/common/editor_calls.h"
#include "catalogue/chain_walker.h"
#include "windows/common/errors_once.h"
#include "catalogue/settings_loader.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;
using session::DatabaseKind;
using session::my_record;

constexpr int kClassicMainIndex = 1;
constexpr int kLetterTypedMainIndex = 21;
constexpr int kCodeIndex = 8;
// The most entries read from one list of the code index, so that a server that never ends a list
// cannot hang the window.
constexpr int kMaxDictionaryEntries = 100000;
const char* const kDocumentLine = "[DOKUMENT";

std::size_t commonBeginning(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// A line of an export text without its surrounding blanks and line feeds.

bool isDocumentLine(const std::string& line) { return line.rfind(kDocumentLine, 0) == 0; }

// The identifier on a "[DOKUMENT" line: from its tenth character up to, not including, its last.
std::string documentIdentifier(const std::string& line) {
  if (line.size() <= 10) return {};
  return session::TrimBlanks(line.substr(9, line.size() - 10));
}

std::string missingRecord(const std::string& number) {
  return "Brak rekordu źródłowego "_cp + session::TrimBlanks(number);
}

// A failure of the local catalogue's connection (local null: known to be one) in a step of the
// copy, told apart from the source's; a refusal of the local server is its own text.
std::string localFailure(session::TZuvaClient* local, const std::string& step, const std::string& error) {
  if (local && !local->Broken()) return error;
  return "Katalog lokalny, "_cp + step + ":\n" + error;
}

// Every code (item 2) of the code index's list of that prefix, in the index's order.
template <typename Fn>
void walkCodes(session::zuva_files& local, const std::string& prefix, Fn fn) {
  session::ZuvaRecordPtr entry = local.First(kCodeIndex, 1, prefix, 0);
  for (int n = 0; entry && n < kMaxDictionaryEntries; ++n) {
    fn(session::TrimBlanks(entry->item(2)));
    entry = local.Next(1, entry.get(), prefix, 0);
  }
}

}  // namespace

// ---- the dictionary ----

void KdzDictionary::clear() {
  keys_.clear();
  codes_.clear();
  upper_.clear();
}

void KdzDictionary::add(std::string key, std::string code) {
  upper_.emplace(session::upper_converter().Convert(key), static_cast<int>(keys_.size()));
  keys_.push_back(std::move(key));
  codes_.push_back(std::move(code));
}

int KdzDictionary::find(const std::string& key) const {
  const auto it = upper_.find(session::upper_converter().Convert(key));
  return it == upper_.end() ? -1 : it->second;
}

std::string NajblizszyKod(const KdzDictionary& dictionary, const std::string& prefix,
                          const std::string& sourceCode, my_record& record, const std::string& note,
                          const std::string& fieldName) {
  if (sourceCode.empty()) return sourceCode;
  const int exact = dictionary.find(prefix + "_" + sourceCode);
  if (exact >= 0) return dictionary.codes()[exact];
  std::string result;
  const std::vector<std::string>& keys = dictionary.keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].compare(0, prefix.size(), prefix) != 0) continue;
    const std::string& code = dictionary.codes()[i];
    if (commonBeginning(sourceCode, code) >= commonBeginning(sourceCode, result)) result = code;
  }
  record.AddError(note + " \"" + sourceCode + "\" zastąpiono kodem \""_cp + result + "\"", fieldName);
  return result;
}

const KdzCodedField* KdzCodedFieldOf(const std::string& fieldName, bool kraj) {
  static const std::vector<KdzCodedField> fields = {
      {"DOK_TYP", "DOK", "Kod typu rekordu "},
      {"KLU_TYP.*", "051", "Kod klucza wyszukiwania"},
      {"JEZ_JEZYK.*", "101", "Kod języka"_cp},
      {"JEZ_TYP.*", "102", "Kod roli języka"_cp},
      {"KON_RODZAJ.*", "KON", "Kod typu imprezy"},
      {"WYD_KRAJ.*", "KRA", "Kod kraju wydania"},
  };
  for (const KdzCodedField& f : fields) {
    if (!session::WildMatch(fieldName, f.pattern)) continue;
    if (f.prefix == "KRA" && !kraj) return nullptr;
    return &f;
  }
  return nullptr;
}

// ---- the export text ----

bool ReadExport(const std::string& text, bool letterTyped, std::vector<KdzExportSection>& sections) {
  sections.clear();
  std::size_t at = 0;
  bool first = true;
  while (at <= text.size()) {
    std::size_t end = text.find('\r', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = session::Trim(text.substr(at, end - at), session::Blanks::SpaceOrNewline);
    at = end + 1;
    if (first) {
      first = false;
      if (!isDocumentLine(line)) return false;
      sections.push_back({documentIdentifier(line), {}});
      continue;
    }
    if (letterTyped && isDocumentLine(line)) {
      sections.push_back({documentIdentifier(line), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    sections.back().fields.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return !sections.empty();
}

// ---- which records can be copied ----

bool KdzCanCopy(DatabaseKind local, DatabaseKind source, bool sourceHasExport, const std::string& displayId,
                const std::function<bool(const std::string&)>& formHeld) {
  if (!sourceHasExport || !formHeld) return false;
  const bool classicLocal = local == DatabaseKind::Zuva1;
  const bool classicSource = source == DatabaseKind::Zuva1;
  if (classicLocal != classicSource) return false;
  if (classicLocal) return formHeld("");
  return !displayId.empty() && formHeld(displayId.substr(0, 1));
}

bool KdzCopy::CanCopy(const session::zuva_files* source, const std::string& displayId) const {
  const session::zuva_files* local = localSession();
  if (!source || !local) return false;
  return KdzCanCopy(local->Kind(), source->Kind(), source->FormatIdOfType("export") != 0, displayId,
                    [this](const std::string& form) { return editor_.holds_import_form(form); });
}

// ---- which records can be converted ----

const retrieval::dll_converter* KdzConverterFor(const retrieval::ConverterList& converters, DatabaseKind local,
                                                const std::string& localKinds, DatabaseKind source,
                                                const std::string& displayId) {
  // A letter-typed record always has a kind: without an identifier there is nothing to convert
  // (the empty kind would pick a converter of classic records).
  if (source != DatabaseKind::Zuva1 && displayId.empty()) return nullptr;
  const std::string sourceKind = source == DatabaseKind::Zuva1 ? std::string() : displayId.substr(0, 1);
  const std::string targetKinds = local == DatabaseKind::Zuva1 ? std::string() : localKinds;
  const retrieval::dll_converter* converter = converters.FindConverter(sourceKind, targetKinds);
  if (!converter && sourceKind == "S") converter = converters.FindConverter("", targetKinds);
  return converter;
}

bool KdzCanConvert(const retrieval::ConverterList& converters, DatabaseKind local, const std::string& localKinds,
                   DatabaseKind source, bool sourceHasExport, const std::string& displayId) {
  return sourceHasExport && KdzConverterFor(converters, local, localKinds, source, displayId) != nullptr;
}

namespace {

// The local catalogue's kind and its "rekordy" value; false without a local catalogue.
bool localTarget(session::zuva_files* local, DatabaseKind& kind, std::string& kinds) {
  if (!local) return false;
  kind = local->Kind();
  kinds = kind == DatabaseKind::Zuva1 ? std::string() : local->Client().ServerInfo("rekordy");
  return true;
}

}  // namespace

bool KdzCopy::CanConvert(const session::zuva_files* source, const std::string& displayId) const {
  DatabaseKind local = DatabaseKind::Zuva1;
  std::string kinds;
  if (!source || !localTarget(localSession(), local, kinds)) return false;
  return KdzCanConvert(settings_.converters, local, kinds, source->Kind(), source->FormatIdOfType("export") != 0,
                       displayId);
}

// ---- the dictionary from the local catalogue ----

void KdzCopy::ReadDictionary(session::zuva_files& local) {
  dictionary_.clear();
  std::vector<std::string> types;
  walkCodes(local, "021", [&types](const std::string& c) { types.push_back(c); });
  for (const std::string& c : types) {
    bool any = false;
    walkCodes(local, c + "22", [&](const std::string& d) {
      dictionary_.add("DOK_" + c + d, c + d);
      any = true;
    });
    if (!any) dictionary_.add("DOK_" + c, c);
  }
  std::vector<std::string> prefixes = {"051", "101", "102"};
  if (kraj_) prefixes.push_back("KRA");
  prefixes.push_back("KON");
  for (const std::string& prefix : prefixes)
    walkCodes(local, prefix, [&](const std::string& c) { dictionary_.add(prefix + "_" + c, c); });
}

void KdzCopy::CzytajSlowniki(session::zuva_files& local) {
  dictionary_.clear();
  session::TOknoProgresji::instance().run_with_wait_window("Trwa pobieranie danych", local.Client(),
                                                          [this, &local] { ReadDictionary(local); });
}

// ---- the source's side ----

std::string KdzSourceName(const session::zuva_files& source) {
  return source.Host() + ":" + std::to_string(source.Port());
}

KdzSourceRunner KdzBreakableRunner(session::zuva_files& source) {
  return [&source](const std::string& message, const std::function<void()>& operation) {
    session::TZuvaClient& client = source.Client();
    return session::TOknoProgresji::instance().run_breakable(message, [&client, &operation] {
      session::LMSocket::Hold hold(client);
      operation();
    });
  };
}

bool KdzCopy::HasSubordinates(session::zuva_files& source, const std::string& number) {
  return source.First(kClassicMainIndex, 2, number, 0) != nullptr;
}

KdzChain KdzCopy::WalkChain(session::zuva_files& source, const std::string& number) {
  KdzChain chain;
  std::set<std::string> seen;
  std::string n = number;
  for (;;) {
    const std::string trimmed = session::TrimBlanks(n);
    if (trimmed.empty() || trimmed == "0") break;
    // A record met again would send the walk round the loop for ever.
    if (!seen.insert(trimmed).second) {
      chain.cycle = true;
      break;
    }
    session::ZuvaRecordPtr entry = source.First(kClassicMainIndex, 1, n, 0);
    if (!entry) {
      // No answer is not an answer "no such record".
      if (source.Client().Broken()) chain.failed = true;
      else chain.missing = n;
      break;
    }
    chain.numbers.push_back(n);
    n = entry->item(3);
  }
  return chain;
}

KdzSourceRecord KdzCopy::FetchExport(session::zuva_files& source, int indexCode, const std::string& number) {
  KdzSourceRecord out;
  session::ZuvaRecordPtr entry = source.First(indexCode, 1, number, source.FormatIdOfType("export"));
  if (!entry) {
    out.failed = source.Client().Broken();
    return out;
  }
  out.found = true;
  out.parent = entry->item(3);
  out.exportText = entry->item(7);
  return out;
}

void KdzCopy::FetchClassicHere(session::zuva_files& source, const std::string& number, KdzClassicFetch& out) {
  out = {};
  out.subordinates = HasSubordinates(source, number);
  out.chain = WalkChain(source, number);
  if (!out.chain.cycle && !out.chain.failed)
    for (const std::string& n : out.chain.numbers) {
      out.exports.push_back(FetchExport(source, kClassicMainIndex, n));
      if (out.exports.back().failed) break;
    }
  // Any request that failed leaves the connection broken; what it gave is not to be believed.
  if (source.Client().Broken()) out.failure = source.Client().ErrorText();
}

namespace {

// A failure of the source without the connection's text still says something.
std::string failureText(session::zuva_files& source) {
  const std::string& text = source.Client().ErrorText();
  return text.empty() ? "Zerwane połączenie"_cp : text;
}

}  // namespace

bool KdzCopy::FetchClassic(session::zuva_files& source, const std::string& number, KdzClassicFetch& out) {
  out = {};
  const KdzSourceRunner run = runner_ ? runner_(source) : KdzBreakableRunner(source);
  if (!run("Trwa pobieranie danych", [&source, &number, &out] { FetchClassicHere(source, number, out); })) return false;
  if (out.failure.empty() && !source.Client().Broken()) return true;
  const std::string text = out.failure.empty() ? failureText(source) : out.failure;
  if (failed_) failed_(text);
  else session::ShowError(text);
  return false;
}

bool KdzCopy::FetchLetterTyped(session::zuva_files& source, const std::string& number, KdzSourceRecord& out) {
  out = {};
  const KdzSourceRunner run = runner_ ? runner_(source) : KdzBreakableRunner(source);
  if (!run("Trwa pobieranie danych", [&source, &number, &out] { out = FetchExport(source, kLetterTypedMainIndex, number); }))
    return false;
  if (!out.failed && !source.Client().Broken()) return true;
  const std::string text = failureText(source);
  if (failed_) failed_(text);
  else session::ShowError(text);
  return false;
}

bool KdzCopy::ReportChain(const KdzClassicFetch& fetched) {
  if (fetched.subordinates) session::ShowNote("Istnieją rekordy podrzędne, które nie są przenoszone"_cp);
  if (fetched.chain.cycle) {
    session::ShowError("Wykryto niespójność bazy"_cp);
    return false;
  }
  if (!fetched.chain.missing.empty()) session::ShowError(missingRecord(fetched.chain.missing));
  return true;
}

// ---- the local side ----

std::unique_ptr<my_record> KdzCopy::BuildRecord(const KdzExportSection& section, bool mapCodes) const {
  auto record = std::make_unique<my_record>();
  for (const auto& [key, value] : section.fields) {
    std::string v = value;
    if (mapCodes)
      if (const KdzCodedField* coded = KdzCodedFieldOf(key, kraj_))
        v = NajblizszyKod(dictionary_, coded->prefix, v, *record, coded->note, key);
    // SetValue, not AddField: a field added as loaded would not count as changed, and the check
    // request sends only changed fields.
    record->SetValue(key, v);
  }
  return record;
}

std::string KdzCopy::FindDuplicate(my_record& record, std::string& error) {
  // The check replaces the record's errors: the code notes wait aside and follow the server's.
  std::vector<std::unique_ptr<session::my_error>> notes = std::move(record.errors);
  record.errors.clear();
  std::string duplicate = editor_.ZnajdzPrzeniesiony(record, error);
  for (auto& note : notes) record.errors.push_back(std::move(note));
  return duplicate;
}

std::unique_ptr<my_record> KdzCopy::LocalTemplate(const std::string& formName) {
  session::TEdycja* edycja = editor_.EditClient();
  if (!edycja) return nullptr;
  platform::Hourglass wait;
  std::unique_ptr<my_record> record;
  {
    // A connection failure is said here once, naming the local catalogue.
    const ScopedErrorRoutine silence(edycja->Client(), [](const std::string&) {});
    record = edycja->edit_request_new(formName);
  }
  wait.release();
  // A refused template would open an empty record that can never be stored.
  const std::string message = edycja->Answer(1);
  if (!record || !message.empty()) {
    session::ShowError(localFailure(&edycja->Client(), "szablon rekordu"_cp, message));
    return nullptr;
  }
  return record;
}

bool KdzCopy::ImportOnTemplate(const std::string& kindText, const my_record& values) {
  const std::string form = kindText.substr(0, 1);
  if (!editor_.check_import_form(form)) return false;
  std::unique_ptr<my_record> record = LocalTemplate(form);
  if (!record) return false;
  record->CopyValues(values);
  editor_.import_record("#" + kindText, form, *record, {});
  return true;
}

std::string KdzCopy::ImportujEksport(const std::string& source, const std::string& number,
                                     const KdzSourceRecord& fetched, const std::string& parentRef, int& opened,
                                     bool& stopSilently) {
  if (!fetched.found) {
    session::ShowError(missingRecord(number));
    return {};
  }
  std::vector<KdzExportSection> sections;
  if (!ReadExport(fetched.exportText, false, sections)) {
    session::ShowError("Zła budowa formatu eksportu"_cp);
    return {};
  }
  std::unique_ptr<my_record> record = BuildRecord(sections.front(), true);
  record->SetValue("DOK_IDO", parentRef);
  std::string error;
  const std::string duplicate = FindDuplicate(*record, error);
  if (!error.empty()) {
    // Unchecked, the record might be one the catalogue holds: it is not opened a second time.
    // (Only a connection failure leaves the check without an answer.)
    session::ShowError(localFailure(nullptr, "sprawdzanie rekordu"_cp, error));
    stopSilently = true;
    return {};
  }
  if (!duplicate.empty()) return duplicate;
  // A record of this source an earlier copy opened, its tab still open (the series of two books),
  // stands for itself as a record the catalogue holds would: it is not opened twice, takes the
  // parent this chain gave it and is the next one's parent under its caption.
  const std::string origin = ChainOrigin(source, number);
  if (const std::string tab = editor_.imported_tab(origin); !tab.empty()) {
    if (!parentRef.empty()) editor_.UstawPoleRekordu(tab, kParentField, parentRef);
    editor_.show_tab(tab);
    ++opened;
    return tab;
  }
  // The catalogue's single form is named by the empty text; without it import_record would drop
  // the record and the next one would name a parent tab that never opened.
  if (!editor_.check_import_form("")) {
    stopSilently = true;
    return {};
  }
  const std::string caption = editor_.import_caption();
  editor_.import_record(caption, "", *record, origin);
  ++opened;
  return caption;
}

// ---- the copies ----

void KdzCopy::Copy(session::zuva_files& source, const std::string& recordNumber) {
  if (source.Kind() == DatabaseKind::Zuva1) PobierzRekordZrodlowy(source, recordNumber);
  else CopyLetterTyped(source, recordNumber);
}

void KdzCopy::PobierzRekordZrodlowy(session::zuva_files& source, const std::string& recordNumber) {
  KdzClassicFetch fetched;
  if (!FetchClassic(source, recordNumber, fetched)) return;
  if (!ReportChain(fetched)) return;
  // From the top of the chain down to the chosen record, each under the one above it.
  std::string reference;
  int opened = 0;
  bool stopSilently = false;
  for (std::size_t i = fetched.chain.numbers.size(); i-- > 0;) {
    reference = ImportujEksport(KdzSourceName(source), fetched.chain.numbers[i], fetched.exports[i], reference,
                                opened, stopSilently);
    if (reference.empty()) break;
  }
  // Only when the chain went through to the chosen record: a record missing or unreadable has
  // been said already, and is not one the catalogue holds.
  if (opened == 0 && !stopSilently && !reference.empty()) session::ShowError("Rekord został przeniesiony wcześniej"_cp);
}

void KdzCopy::CopyLetterTyped(session::zuva_files& source, const std::string& recordNumber) {
  KdzSourceRecord fetched;
  if (!FetchLetterTyped(source, recordNumber, fetched)) return;
  if (!fetched.found) {
    session::ShowError(missingRecord(recordNumber));
    return;
  }
  std::vector<KdzExportSection> sections;
  if (!ReadExport(fetched.exportText, true, sections)) {
    session::ShowError("Zła budowa formatu eksportu"_cp);
    return;
  }
  for (const KdzExportSection& section : sections)
    if (!ImportOnTemplate(section.identifier, *BuildRecord(section, false))) return;
}

// ---- converting ----

bool KdzCopy::ConverterInput(session::zuva_files& source, const std::string& recordNumber,
                             retrieval::RecordList& input) {
  input.clear();
  if (source.Kind() != DatabaseKind::Zuva1) {
    KdzSourceRecord fetched;
    if (!FetchLetterTyped(source, recordNumber, fetched)) return false;
    if (!fetched.found) {
      session::ShowError(missingRecord(recordNumber));
      return false;
    }
    std::vector<KdzExportSection> sections;
    if (!ReadExport(fetched.exportText, true, sections)) {
      session::ShowError("Zła budowa formatu eksportu"_cp);
      return false;
    }
    for (const KdzExportSection& section : sections) {
      input.push_back(BuildRecord(section, false));
      input.back()->identifier = section.identifier;
    }
    return true;
  }
  KdzClassicFetch fetched;
  if (!FetchClassic(source, recordNumber, fetched)) return false;
  // Links in a circle: nothing goes to the converter.
  if (!ReportChain(fetched)) return false;
  // From the top of the chain down, each naming the source record above it.
  for (std::size_t i = fetched.chain.numbers.size(); i-- > 0;) {
    const std::string& number = fetched.chain.numbers[i];
    if (!fetched.exports[i].found) {
      session::ShowError(missingRecord(number));
      continue;
    }
    std::vector<KdzExportSection> sections;
    if (!ReadExport(fetched.exports[i].exportText, false, sections)) {
      session::ShowError("Zła budowa formatu eksportu"_cp);
      continue;
    }
    std::unique_ptr<my_record> record = BuildRecord(sections.front(), false);
    const bool top = i + 1 == fetched.chain.numbers.size();
    record->SetValue("DOK_IDO", top ? std::string() : source.RecordNumberToDisplay(fetched.chain.numbers[i + 1]));
    input.push_back(std::move(record));
  }
  // Nothing left to convert (each record missing or unreadable, said above): nothing more is said.
  return !input.empty();
}

void KdzCopy::OpenConverted(retrieval::RecordList& output, bool letterTypedLocal, const std::string& source) {
  retrieval::RecordList list = std::move(output);
  output.clear();
  if (letterTypedLocal) {
    for (std::unique_ptr<my_record>& record : list) {
      if (!ImportOnTemplate(record->identifier, *record)) return;
      record.reset();
    }
    return;
  }
  bool stopped = false;
  if (editor_.OtworzLancuch(list, stopped, source) == 0 && !stopped)
    session::ShowError("Rekord został przeniesiony wcześniej"_cp);
}

void KdzCopy::Convert(session::zuva_files& source, const std::string& recordNumber) {
  Convert(source, recordNumber, settings_.converters);
}

void KdzCopy::Convert(session::zuva_files& source, const std::string& recordNumber,
                      const retrieval::ConverterList& converters) {
  DatabaseKind local = DatabaseKind::Zuva1;
  std::string kinds;
  const retrieval::dll_converter* converter = nullptr;
  if (localTarget(localSession(), local, kinds))
    converter = KdzConverterFor(converters, local, kinds, source.Kind(), source.RecordNumberToDisplay(recordNumber));
  if (!converter) {
    session::ShowError("Nie ma konwertera dla wskazanego rekordu");
    return;
  }
  retrieval::RecordList input;
  if (!ConverterInput(source, recordNumber, input)) return;
  retrieval::RecordList output;
  const bool translated =
      retrieval::Translate(*converter, input, output, [](const std::string& text) { session::ShowError(text); });
  input.clear();
  if (!translated) return;
  OpenConverted(output, local != DatabaseKind::Zuva1, KdzSourceName(source));
}

}  // namespace windows
