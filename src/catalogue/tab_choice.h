#pragma once
// What the tab layer offers of a catalogue's descriptors and what it chooses, without widgets:
// the presentation formats of "&Format" and the one checked, the links tree's format, the search
// criteria of "E&lementarne", the tabs (one per index, then "Kolekcja lokalna") and the tab shown.
// A rebuild keeps the format and the tab chosen before it; a new connection starts at the first.
// The import window offers and chooses its formats by the same rule.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/zuva_files.h"

namespace windows {

// The presentation formats in the server's order and the position of the one chosen (-1 when
// there is none).
struct FormatChoice {
  std::vector<const session::zuva_format*> formats;
  int chosen = -1;
};

class TabChoice {
 public:
  // What was shown before a rebuild: the current tab's caption and the checked format's name
  // (each empty when there was none).
  struct Shown {
    std::string tab;
    std::string format;
  };

  // shown is empty right after a connection. localCollection: whether a local collection is
  // there to have its tab (it gets one only beside an index tab).
  TabChoice(const std::vector<session::zuva_format>& formats, const std::vector<session::zuva_criterium>& criteria,
            std::vector<std::string> indexNames, bool localCollection, std::optional<Shown> shown);

  // The presentation formats; the chosen one is the last bearing the shown format's name, else
  // the first.
  static FormatChoice PresentationFormats(const std::vector<session::zuva_format>& formats,
                                          const std::optional<std::string>& shownName);

  const FormatChoice& Formats() const { return formats_; }
  // The format of the links tree: the last "drzewo" format; none when the server has none.
  std::optional<std::int32_t> TreeFormat() const { return treeFormat_; }
  // The criteria of "E&lementarne": all but those whose options hold "N".
  const std::vector<const session::zuva_criterium*>& Criteria() const { return criteria_; }
  // The tab captions: the indexes' names, then "Kolekcja lokalna" when it has a tab.
  const std::vector<std::string>& Tabs() const { return tabs_; }
  bool LocalTab() const { return localTab_; }
  // The tab shown: the first whose caption equals the shown tab's, letter case aside, else the
  // first; -1 when there are no tabs.
  int ChosenTab() const { return chosenTab_; }

 private:
  FormatChoice formats_;
  std::optional<std::int32_t> treeFormat_;
  std::vector<const session::zuva_criterium*> criteria_;
  std::vector<std::string> tabs_;
  bool localTab_ = false;
  int chosenTab_ = -1;
};

}  // namespace windows
