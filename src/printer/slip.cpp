#include "printer/slip.h"

#include "printer/brevotan_printers.h"
#include "session/text_utils.h"

namespace printer {

namespace {

constexpr char kSlipTitle[] = "rewers";

bool blankOrControl(char c) { return (unsigned char)c <= ' '; }

// Characters from..from+count-1 (from 1) of the text, as many of them as it has.
std::string piece(const std::string& s, std::size_t from, std::size_t count) {
  return from - 1 < s.size() ? s.substr(from - 1, count) : std::string();
}

// An "&" inside a value as the data line's own escape.
std::string escaped(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '&')
      out += "\x1b"
             "1";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string StripSlipMarkup(const std::string& text) {
  std::string out;
  // Pieces are joined with one blank: the slip is read by people, and "Potop" and "Sienkiewicz"
  // must not run together.
  const auto join = [&out](const std::string& piece) {
    if (!out.empty() && !piece.empty() && !blankOrControl(out.back()) && !blankOrControl(piece.front())) out += ' ';
    out += piece;
  };
  std::size_t pos = 0;
  for (;;) {
    const std::size_t esc = text.find('\x1b', pos);
    if (esc == std::string::npos) {
      join(text.substr(pos));
      break;
    }
    join(session::Trim(std::string_view(text).substr(pos, esc - pos), session::Blanks::Controls));
    const std::size_t end = text.find_first_of("\r\x1a", esc);
    if (end == std::string::npos) {
      pos = text.size();
      break;
    }
    pos = text[end] == '\x1a' ? end + 1 : end;  // a CR stays with the text that follows
  }
  for (char& c : out)
    if (c == '\r') c = ' ';
  return out;
}

std::string SlipDataLine(const SlipFields& f, const TableReportValues& values) {
  const std::string date = piece(f.stamp, 7, 2) + "." + piece(f.stamp, 5, 2) + "." + piece(f.stamp, 1, 4);
  std::string time = piece(f.stamp, 9, 8);
  if (time.size() == 8 && time[7] == '*') time = time.substr(0, 7) + "0 (*)";
  std::string line;
  const auto add = [&line](const char* key, const std::string& value) {
    line += "&";
    line += key;
    line += "=";
    line += escaped(value);
  };
  add("id", f.id);
  add("karta", f.karta);
  add("data", date);
  add("godz", time);
  add("nalepka1", values.caption1);
  add("nalepka2", values.caption2);
  add("nazwisko", f.nazwisko);
  add("sn", f.sn);
  add("sygnatura", f.sygnatura);
  add("opis", StripSlipMarkup(f.opis));
  return line;
}

platform::PrintResult print_slip(BrevotanDefaultPrinter& printer, SlipPrinter& slip, const SlipFields& fields,
                                 const TableReportSetup& setup) {
  // The slip printer's settings are the slip's alone: what it selects here is undone afterwards,
  // so the next report's print dialog opens on what the reports left.
  platform::KeptPrinter kept(printer);
  bool chosen = !slip.name.empty() && select_saved_printer(printer, slip.name, slip.settingsFile);
  // The print dialog proposes the file of this job's title, not the last printout's.
  printer.SetTitle(kSlipTitle);
  if (!chosen) chosen = choose_printer(printer, slip.name, slip.settingsFile, 0);
  platform::PrintResult result = platform::PrintResult::Cancelled;
  if (chosen)
    result = print_report_direct(printer, kSlipTitle, slip.description, {SlipDataLine(fields, setup.values)},
                                 slip.settingsFile, slip.name, setup);
  // A file named in the print dialog belongs to this slip only.
  printer.ForgetPdfFile();
  return result;
}

}  // namespace printer
