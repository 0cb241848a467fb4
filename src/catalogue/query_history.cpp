#include "catalogue/query_history.h"

#include <utility>

#include "session/record_id.h"
#include "session/tcp_client.h"
#include "session/zuva_files.h"

namespace windows {

void release_history(QueryHistory& h, session::zuva_files* files) {
  const std::vector<std::string> numbers = std::move(h.numbers);
  h = QueryHistory{};
  if (!files) return;
  for (const std::string& number : numbers) {
    if (files->Client().Broken()) break;  // nothing more to release, and its failure is shown
    if (const auto n = session::DecodeDecimal(number)) files->Client().ReleaseCollection(*n);
  }
}

}  // namespace windows
