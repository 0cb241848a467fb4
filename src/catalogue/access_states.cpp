/*
 * Widget-free rules of the main window: each function takes plain strings or numbers and returns a
 * value, sharing no state. OpisZapytania walks a query's quoted parts, using isValueList to decide
 * whether a quoted part is shown by its captions.
 */
#include "catalogue/access_states.h"

#include "session/text_utils.h"

namespace windows {

namespace {


// Whether text is a list of pairs code, caption, each ended by "|" ("*|*|" repeated): at least one
// pair, nothing after the last "|".
bool isValueList(const std::string& text) {
  // A list must end with "|" and hold at least two bars: "a|b|" passes, while "a|" and "a|b" do
  // not.
  if (text.empty() || text.back() != '|') return false;
  std::size_t bars = 0;
  for (char c : text)
    if (c == '|') ++bars;
  return bars >= 2;
}

}  // namespace

std::string OpisZapytania(const std::string& query) {
  std::string q = query;
  const auto sort = q.find("SORTUJ");
  if (sort != std::string::npos) {
    // Everything up to the end of the quoted sort key after it goes.
    const auto open = q.find('"', sort);
    const auto close = open == std::string::npos ? std::string::npos : q.find('"', open + 1);
    // When SORTUJ has no closing quote after it, the whole query goes and the description is
    // empty; the text before SORTUJ is dropped too.
    q = close == std::string::npos ? std::string() : q.substr(close + 1);
  }
  std::string out;
  std::size_t pos = 0;
  // Alternates unquoted text (trimmed) and quoted text; a quote left unclosed still gets a closing
  // quote in the output.
  while (pos <= q.size()) {
    const auto quote = q.find('"', pos);
    out += session::TrimBlanks(q.substr(pos, quote == std::string::npos ? std::string::npos : quote - pos));
    if (quote == std::string::npos) break;
    out += '"';
    const auto end = q.find('"', quote + 1);
    const std::string inner =
        session::TrimBlanks(q.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1));
    if (isValueList(inner)) {
      // Pairs code|caption|: each caption followed by a blank; a last code without one is left out.
      const std::vector<std::string> pieces = session::SplitBars(inner, session::BarList::Terminated);
      for (std::size_t i = 1; i < pieces.size(); i += 2) out += pieces[i] + ' ';
    } else {
      out += inner;
    }
    out += '"';
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> NewRecordEntries(const std::string& info) {
  auto valueOf = [&info](const std::string& name) -> std::string {
    const std::string tag = "&" + name + "=";
    // Only the first "&name=" counts, its value running to the next "&"; a missing tag gives
    // empty, which lets "rekordy" stand in for "formularze".
    const auto at = info.find(tag);
    if (at == std::string::npos) return {};
    const auto start = at + tag.size();
    const auto end = info.find('&', start);
    return info.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  std::string list = valueOf("formularze");
  if (list.empty()) list = valueOf("rekordy");
  return session::BarPairs(list);
}

std::string FormLetterOf(const std::string& identifier, bool classic) {
  if (identifier.empty()) return {};
  const char c = identifier[0];
  if (classic && (c == ' ' || (c >= '0' && c <= '9'))) return {};
  return std::string(1, c);
}

AccessView AccessViewOf(Dostep state, const std::string& serverVersion, bool blobs, bool sources) {
  AccessView v;
  if (state == kSearchOnly) return v;
  v.editButtons = true;
  v.loginMenu = true;
  if (state == kLoggedOut) return v;
  v.logoutEnabled = true;
  v.recordMenu = true;
  v.recordButtons = true;
  v.blobButton = blobs;
  v.importButton = sources;
  if (state == kLoggedInTyped) {
    v.operationMenu = true;
  } else {
    v.linkButton = true;
    // A plain string comparison, so it orders versions correctly only while they keep the same
    // "YYYY.MM.DD" width.
    v.operationMenu = serverVersion >= "2003.10.24";
  }
  return v;
}

// Example: left -25 gives -15, while left -5 gives 0 because -5 + 10 is positive.
int StripAfterLeftArrow(int left) { return left + 10 > 0 ? 0 : left + 10; }

int StripAfterRightArrow(int left, int stripWidth, int spaceWidth) {
  // Example: left 0, strip 500, space 400 gives -10; once the strip's end fits the space, left
  // stays as it is.
  return left + stripWidth > spaceWidth ? left - 10 : left;
}

}  // namespace windows
