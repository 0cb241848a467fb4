#pragma once
// Helpers of the MARC tests: ISO 2709 records built with true lengths, and a record's fields as
// "name=value" lines.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "session/my_record.h"

namespace zuva_test {

// A field: its tag and its data without the terminator (indicators and subfields, or control data).
using MarcField = std::pair<std::string, std::string>;

// A record of the fields in order. leader5to11 is leader/05 to leader/11 (status, type of record,
// level, control, coding, the two counts), leader17to23 the rest after the base address.
inline std::string marcRecord(const std::vector<MarcField>& fields,
                              const std::string& leader5to11 = "nam a22",
                              const std::string& leader17to23 = " i 4500") {
  std::string directory, data;
  char buf[32];
  for (const auto& [tag, body] : fields) {
    std::snprintf(buf, sizeof buf, "%04zu%05zu", body.size() + 1, data.size());
    directory += tag + buf;
    data += body + "\x1E";
  }
  const std::size_t base = 24 + directory.size() + 1;
  std::string leader;
  std::snprintf(buf, sizeof buf, "%05zu", base + data.size() + 1);
  leader = buf + leader5to11;
  std::snprintf(buf, sizeof buf, "%05zu", base);
  leader += buf + leader17to23;
  return leader + directory + "\x1E" + data + "\x1D";
}

inline std::vector<std::string> fieldLines(const session::my_record& r) {
  std::vector<std::string> lines;
  for (const auto& f : r.fields) lines.push_back(f->name + "=" + f->value);
  return lines;
}

}  // namespace zuva_test
