/*
 * Chooses, without widgets, what the tab layer shows: the constructor filters the descriptors into
 * pointers to the caller's elements, so those vectors must outlive the object, then adds the local
 * tab and picks the shown tab.
 */
#include "catalogue/tab_choice.h"

#include <utility>

#include "session/text_utils.h"

namespace windows {

FormatChoice TabChoice::PresentationFormats(const std::vector<session::zuva_format>& formats,
                                            const std::optional<std::string>& shownName) {
  FormatChoice choice;
  for (const session::zuva_format& f : formats) {
    if (f.typ != "prezentacja") continue;
    choice.formats.push_back(&f);
    // With presentation formats A, B, A and shown name A, chosen goes 0, stays, then 2: the last
    // match wins, and without one the first stays.
    if (choice.chosen < 0 || (shownName && f.nam == *shownName)) choice.chosen = int(choice.formats.size()) - 1;
  }
  return choice;
}

TabChoice::TabChoice(const std::vector<session::zuva_format>& formats,
                     const std::vector<session::zuva_criterium>& criteria, std::vector<std::string> indexNames,
                     bool localCollection, std::optional<Shown> shown)
    : formats_(PresentationFormats(formats, shown ? std::optional<std::string>(shown->format) : std::nullopt)),
      tabs_(std::move(indexNames)) {
  for (const session::zuva_format& f : formats)
    if (f.typ == "drzewo") treeFormat_ = f.id;
  for (const session::zuva_criterium& c : criteria)
    if (c.opt.find('N') == std::string::npos) criteria_.push_back(&c);
  localTab_ = !tabs_.empty() && localCollection;
  if (localTab_) tabs_.push_back("Kolekcja lokalna");
  if (tabs_.empty()) return;
  chosenTab_ = 0;
  if (!shown) return;
  const std::string wanted = session::UpperCp1250(shown->tab);
  // Both captions are upper-cased alike, so letter case is ignored; no match leaves tab 0.
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (session::UpperCp1250(tabs_[i]) == wanted) {
      chosenTab_ = int(i);
      break;
    }
}

}  // namespace windows
