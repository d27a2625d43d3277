#pragma once
// Every record of a parsed replay, read as the replay device reads them: for
// tests of small files.

#include <vector>

#include "platform/formats/replay_file.h"

namespace orvane::testing {

inline std::vector<ReplayRecord> records_of(const ReplayLog& log) {
  std::vector<ReplayRecord> records;
  ReplayReader reader(log.body, log.body_line);
  ReplayRecord r;
  while (reader.next(r)) records.push_back(r);
  return records;
}

}  // namespace orvane::testing
