#pragma once
// A score file's record read from its bytes as the program reads it, for the
// checks that read files beside the program (the stress tests, the fuzzer).

#include "platform/pc/files.h"
#include "scores/score_file.h"

namespace orvane::testing {

// The four fields of one record, in the program's order: the name, the
// attacks, the targets destroyed, the percentage. The first failure ends the
// record; the fields after it are left alone.
inline ReadFailure read_score_fields(FieldReader& reader, ScoreEntry& row) {
  ReadFailure failure = read_text_field(reader, row.name, name_width);
  if (!failure.failed()) failure = read_integer_field(reader, row.attacks);
  if (!failure.failed()) failure = read_integer_field(reader, row.destroyed);
  if (!failure.failed()) failure = read_real_field(reader, row.percentage);
  return failure;
}

}  // namespace orvane::testing
