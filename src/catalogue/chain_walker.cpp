#include "catalogue/chain_walker.h"

#include "session/my_record.h"
#include "session/text_utils.h"

namespace windows {

std::string ChainOrigin(const std::string& source, const std::string& idInSource) {
  const std::string id = session::TrimBlanks(idInSource);
  if (id.empty()) return {};
  // The unit separator never occurs in a source's name.
  return source + '\x1f' + id;
}

ChainWalk WalkChain(ChainSteps& steps, retrieval::RecordList& records) {
  retrieval::RecordList chain = std::move(records);
  records.clear();
  ChainWalk walk;
  if (chain.empty()) return walk;
  // Every link is checked before any record opens: unchecked, a record might be one the catalogue
  // holds, and a chain cut short would leave children without their parents.
  std::vector<bool> opens(chain.size());
  std::vector<std::string> parents(chain.size());
  std::string parent;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    session::my_record& record = *chain[i];
    if (!parent.empty()) record.SetValue(kParentField, parent);
    parents[i] = parent;
    std::string error;
    std::string held = steps.Held(record, error);
    if (!error.empty()) {
      steps.Error(error);
      walk.held.clear();
      walk.tabs.clear();
      walk.opens = 0;
      return walk;
    }
    // A record the catalogue lacks may be open already, as an earlier chain opened it: its tab
    // stands for it, so that it is stored once.
    std::string tab = held.empty() ? steps.OpenTab(record) : std::string();
    opens[i] = held.empty() && tab.empty();
    parent = steps.ParentForNext(record, held, tab, opens[i]);
    if (opens[i]) ++walk.opens;
    walk.held.push_back(std::move(held));
    walk.tabs.push_back(std::move(tab));
  }
  // Every record opens with the one form: missing, it stops the chain before the first.
  if (walk.opens > 0 && !steps.CanImport()) return walk;
  walk.taken = true;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!walk.tabs[i].empty() && !parents[i].empty()) steps.SetTabParent(walk.tabs[i], parents[i]);
    steps.Take(i, *chain[i], walk.held[i], walk.tabs[i], opens[i]);
    chain[i].reset();
  }
  return walk;
}

}  // namespace windows
