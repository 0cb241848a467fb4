/*
 * Reads three named server values for printouts from the session's client, giving all of them
 * empty without a session.
 */
#include "catalogue/printout_values.h"

#include "session/tcp_client.h"
#include "session/zuva_files.h"

namespace windows {

PrintoutValues printout_values(const session::zuva_files* files) {
  if (!files) return {};
  const session::TZuvaClient& c = files->Client();
  return {c.ServerInfo("instytucja"), c.ServerInfo("nalepka1"), c.ServerInfo("nalepka2")};
}

}  // namespace windows
