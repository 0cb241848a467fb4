/*
 * Serialises a table report for "Zapisz". ReportFileBytes writes the description through "[END]"
 * followed by the data lines as one CR LF file. CsvColumns takes the field keys of the line
 * block's TEXT elements, and CsvBytes writes one quoted value per key for each data line. The two
 * exporters take the description and data from the report and refuse a report that lacks either.
 * Otherwise they hand the bytes to WriteWholeFile, whose failure text goes to the error box.
 */
#include "printer/table_file.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

bool startsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// The value of the key in a data line as the CSV holds it: up to the next "&", ESC "1" as "&", a
// double quote as an apostrophe; empty when the line has no such field.
std::string csvValue(const std::string& data, const std::string& key) {
  const std::size_t at = data.find("&" + key + "=");
  if (at == std::string::npos) return {};
  // The value starts after "&", the key and "="; a key "id" matches "&id=" but not "&idx=".
  const std::size_t b = at + key.size() + 2;
  // The value ends at the next "&", or at the end of the line when find gives npos.
  const std::size_t e = std::min(data.find('&', b), data.size());
  std::string out;
  out.reserve(e - b);
  for (std::size_t i = b; i < e; ++i) {
    // An ESC not followed by "1" inside the value is copied as it stands.
    if (data[i] == '\x1b' && i + 1 < e && data[i + 1] == '1') {
      out += '&';
      ++i;
    } else if (data[i] == '"') {
      out += '\'';
    } else {
      out += data[i];
    }
  }
  return out;
}

// An exporter given a report that is no table says so.
void notATable() { session::ShowError("To zestawienie nie jest tabelą"_cp); }

}  // namespace

std::string ReportFileBytes(const std::vector<std::string>& description, const std::vector<std::string>& data) {
  // Lines after "[END]" would come back as data lines: the description ends there.
  auto end = std::find(description.begin(), description.end(), "[END]");
  // Stepping past "[END]" keeps that line itself in the file.
  if (end != description.end()) ++end;
  std::string out;
  for (auto it = description.begin(); it != end; ++it) out += *it + "\r\n";
  for (const std::string& line : data) out += line + "\r\n";
  return out;
}

std::vector<std::string> CsvColumns(const std::vector<std::string>& description) {
  std::vector<std::string> keys;
  // Only the first "[LINE" block is read, up to the next line that starts with "[".
  auto it = std::find_if(description.begin(), description.end(),
                         [](const std::string& line) { return startsWith(line, "[LINE"); });
  if (it == description.end()) return keys;
  for (++it; it != description.end() && !startsWith(*it, "["); ++it) {
    if (!startsWith(*it, "TEXT")) continue;
    // The expression is the first word after "TEXT" and its blanks: "TEXT &id#_/_&karta 10 20"
    // gives "&id#_/_&karta", and the loop below takes the keys "id" and "karta" from it.
    std::size_t b = 4;
    while (b < it->size() && (*it)[b] == ' ') ++b;
    const std::string expression = it->substr(b, it->find(' ', b) - b);
    for (std::size_t i = expression.find('&'); i != std::string::npos;) {
      // A key ends at the next "#", "%" or "&", the same stop characters the table report's value
      // parser uses.
      const std::size_t e = expression.find_first_of("#%&", i + 1);
      keys.push_back(expression.substr(i + 1, e == std::string::npos ? std::string::npos : e - i - 1));
      i = e == std::string::npos ? e : expression.find('&', e);
    }
  }
  return keys;
}

std::string CsvBytes(const std::vector<std::string>& description, const std::vector<std::string>& data) {
  const std::vector<std::string> keys = CsvColumns(description);
  std::string out;
  // The header row holds the keys unquoted, while data values are always quoted.
  for (std::size_t k = 0; k < keys.size(); ++k) out += (k ? "," : "") + keys[k];
  out += "\r\n";
  for (const std::string& line : data) {
    // A key missing from a data line still gives an empty quoted column, so every row has as many
    // columns as the header.
    for (std::size_t k = 0; k < keys.size(); ++k) out += (k ? ",\"" : "\"") + csvValue(line, keys[k]) + "\"";
    out += "\r\n";
  }
  return out;
}

std::string WriteWholeFile(const std::string& file, const std::string& bytes) {
  const platform::FileWrite written = platform::replaceWhole(file, bytes);
  // The reason comes from platform::replaceWhole; a successful write gives "".
  if (!written) return "Błąd zapisu pliku "_cp + file + ": " + written.reason;
  return {};
}

save_as_zuva::save_as_zuva() : my_save("Zestawienie ZUVA (KWT)|*.kwt") {}

void save_as_zuva::save(my_report& report, const std::string& file) {
  const std::vector<std::string>* description = report.TableDescription();
  const std::vector<std::string>* data = report.TableData();
  // Without a table's lines the export writes nothing and only shows the message.
  if (!description || !data) return notATable();
  const std::string failure = WriteWholeFile(file, ReportFileBytes(*description, *data));
  if (!failure.empty()) session::ShowError(failure);
}

save_as_csv::save_as_csv() : my_save("Tabela tekstowa (CSV)|*.csv") {}

void save_as_csv::save(my_report& report, const std::string& file) {
  const std::vector<std::string>* description = report.TableDescription();
  const std::vector<std::string>* data = report.TableData();
  if (!description || !data) return notATable();
  const std::string failure = WriteWholeFile(file, CsvBytes(*description, *data));
  if (!failure.empty()) session::ShowError(failure);
}

}  // namespace printer
