#include "catalogue/chain_walker.h"

#include "session/my_record.h"

namespace windows {

ChainWalk WalkChain(ChainSteps& steps, retrieval::RecordList& records) {
  retrieval::RecordList chain = std::move(records);
  records.clear();
  ChainWalk walk;
  if (chain.empty()) return walk;
  // Every link is checked before any record opens: unchecked, a record might be one the catalogue
  // holds, and a chain cut short would leave children without their parents.
  std::vector<bool> opens(chain.size());
  std::string parent;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    session::my_record& record = *chain[i];
    if (!parent.empty()) record.SetValue(kParentField, parent);
    std::string error;
    std::string held = steps.Held(record, error);
    if (!error.empty()) {
      steps.Error(error);
      walk.held.clear();
      walk.opens = 0;
      return walk;
    }
    opens[i] = steps.Opens(record, held);
    parent = steps.ParentForNext(record, held, opens[i]);
    if (opens[i]) ++walk.opens;
    walk.held.push_back(std::move(held));
  }
  // Every record opens with the one form: missing, it stops the chain before the first.
  if (walk.opens > 0 && !steps.CanImport()) return walk;
  walk.taken = true;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    steps.Take(i, *chain[i], walk.held[i], opens[i]);
    chain[i].reset();
  }
  return walk;
}

}  // namespace windows
