// The files the headless modes write: recordings, traces, frames and gallery
// pictures. An existing destination that is not a regular file (a device, a
// FIFO, a terminal) is written straight into, so that a recording can stream
// into a pipe or be discarded into /dev/null. Any other destination is
// written under a temporary name beside it, synced, and renamed into place
// only once it is complete and closed without error, so that it never holds
// a partial file; a symbolic link keeps pointing where it did, and the file
// it names is the one replaced. A link that the system would not follow (the
// link of another user in a shared sticky folder such as /tmp) and a file
// the user may not write are refused. Temporary names are removed when the
// write fails or the writer is dropped, and before the program ends on any
// signal that ends it.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_writing.h"

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Starts the writing of `path`. False, with error() saying why, when it
  // cannot be written.
  bool open(const std::string& path);
  // The descriptor to write through. A writer that closes what it writes
  // through (a FILE stream, the GIF library) is given a duplicate, so that
  // this one stays open for the sync that puts the file in place.
  int descriptor() const { return fd_.get(); }
  // Puts the file in place and closes the descriptor. False, with error()
  // set and nothing left behind, on failure.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& reason);
  void discard();

  std::string target_;
  std::string temporary_;  // empty when writing straight into the destination
  int slot_ = -1;          // the temporary name's place in the list the signals empty
  UniqueFd fd_;
  std::string error_;
};

// Removes the temporary file of every output still being written. It only
// unlinks names listed beforehand, so it may be called from a signal handler;
// the first output opened adds it to the clean-ups the end signals run
// before the program ends.
void removePendingOutputs();

// Writes `bytes` as the whole file `path` through an OutputFile. False, with
// `error` saying why, when it could not be written in full.
bool writeOutputFile(const std::string& path, std::string_view bytes, std::string& error);
