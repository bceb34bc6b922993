// The files the headless modes write: recordings, frames and gallery
// pictures. An existing destination that is not a regular file (a device, a
// FIFO, a terminal) is written straight into, so that a recording can stream
// into a pipe or be discarded into /dev/null. Any other destination is
// written under a temporary name beside it and renamed into place only once
// it is complete and closed without error, so that it never holds a partial
// file; a symbolic link keeps pointing where it did, and the file it names is
// the one replaced. Temporary names are removed when the write fails or the
// writer is dropped, and on SIGINT, SIGTERM and SIGHUP before the program
// ends.
#pragma once

#include <string>
#include <string_view>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Starts the writing of `path`. False, with error() saying why, when it
  // cannot be written.
  bool open(const std::string& path);
  // The descriptor to write through.
  int descriptor() const { return fd_; }
  // Tells that whoever wrote through the descriptor has closed it, and
  // whether that close succeeded.
  void descriptorClosed(bool succeeded);
  // Closes the descriptor unless it was closed already and puts the file in
  // place. False, with error() set and nothing left behind, on failure.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& reason);
  void discard();

  std::string target_;
  std::string temporary_;  // empty when writing straight into the destination
  int slot_ = -1;          // the temporary name's place in the list the signals empty
  int fd_ = -1;
  bool closeFailed_ = false;
  std::string error_;
};

// Writes `bytes` as the whole file `path` through an OutputFile. False, with
// `error` saying why, when it could not be written in full.
bool writeOutputFile(const std::string& path, std::string_view bytes, std::string& error);
