/*
 * Runs the one open file kept in pc.file, from opening through reading or writing fields to
 * closing. Input is loaded whole into memory at open, and reads then only advance a position
 * through that copy. Output and append collect in a temporary file that replaces the target on
 * close, while settle_open_file discards it instead.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/ending.h"
#include "platform/file_output.h"
#include "platform/platform.h"
#include "platform/system_files.h"

namespace orvane {

namespace {

OpenFile& file_for_reading(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::none) platform_failure(pc, "Bad file number", "no file is open");
  if (f.mode != OpenFile::Mode::input) {
    platform_failure(pc, "Bad file mode", "the file is open for writing");
  }
  return f;
}

OpenFile& file_for_writing(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::none) platform_failure(pc, "Bad file number", "no file is open");
  if (f.mode == OpenFile::Mode::input) {
    platform_failure(pc, "Bad file mode", "the file is open for reading");
  }
  return f;
}

void open_input(Platform& pc) {
  OpenFile& f = pc.file;
  // Without O_NONBLOCK, opening a named pipe would wait for a writer before the ordinary-file
  // check below could reject it.
  const int fd = ::open(f.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) open_failure(pc, errno, "");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    platform_failure(pc, "Path/File access error", "not an ordinary file");
  }
  f.data = read_all(pc, fd);
  // Bytes past the length file_data reports are dropped here, so the end-of-file test and the
  // field readers share one end.
  f.data.resize(file_data(f.data).size());
  f.position = 0;
  f.mode = OpenFile::Mode::input;
}

// A read of the open input file moves it on; a failed one ends the program.
void settle_read(Platform& pc, const FieldReader& reader, const ReadFailure& failure) {
  // The reader comes by reference and the read has already run as an argument, so this stores the
  // position it reached, even when it failed.
  pc.file.position = reader.position;
  if (failure.failed()) platform_failure(pc, failure.text, failure.cause);
}

}  // namespace

void open_file(Platform& pc, std::string_view name, FileMode mode) {
  if (pc.file.mode != OpenFile::Mode::none) {
    platform_failure(pc, "File already open", "only one file can be open at a time");
  }
  pc.file = OpenFile{};
  pc.file.name = name;
  switch (mode) {
    case FileMode::input:
      open_input(pc);
      break;
    case FileMode::output:
      open_output(pc);
      break;
    case FileMode::append:
      open_append(pc);
      break;
  }
}

void close_file(Platform& pc) {
  OpenFile& f = pc.file;
  // An append that wrote no record has no handle, so its target stays untouched; an output has one
  // from opening, so closing it without records leaves an empty file.
  if ((f.mode == OpenFile::Mode::output || f.mode == OpenFile::Mode::append) &&
      f.handle != nullptr) {
    commit_output(pc);
  }
  pc.file = OpenFile{};
}

Flag at_end_of_file(Platform& pc) {
  const OpenFile& f = file_for_reading(pc);
  // An empty file is at its end at once: position 0, size 0.
  return to_flag(f.position >= f.data.size());
}

void read_field(Platform& pc, std::string& text, int width) {
  FieldReader reader{file_for_reading(pc).data, pc.file.position};
  settle_read(pc, reader, read_text_field(reader, text, width));
}

void read_field(Platform& pc, int16_t& integer) {
  FieldReader reader{file_for_reading(pc).data, pc.file.position};
  settle_read(pc, reader, read_integer_field(reader, integer));
}

void read_field(Platform& pc, float& real) {
  FieldReader reader{file_for_reading(pc).data, pc.file.position};
  settle_read(pc, reader, read_real_field(reader, real));
}

void write_record(Platform& pc, std::initializer_list<RecordField> fields) {
  // Called only for its mode checks; the returned file is not needed.
  file_for_writing(pc);
  write_output(pc, record_line(fields));
}

void settle_open_file(Platform& pc) {
  OpenFile& f = pc.file;
  // Done whatever the mode, since an open that fails midway can leave a temporary while the mode
  // is still none.
  abandon_output(f);
  f.mode = OpenFile::Mode::none;
  f.data.clear();
  f.position = 0;
}

}  // namespace orvane
