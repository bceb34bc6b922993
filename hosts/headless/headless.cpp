/*
 * Drives a saver window procedure without a display and turns what it paints into files.
 * runHeadless prepares its outputs, then passes a callback to runOffscreenWindow, which calls it
 * after a paint with the frame number, the host and the window. The callback appends scene state
 * to the trace and hands the host's pixels to writePng; returning false stops the run. The trace
 * is finished after the run, and only if no frame failed.
 */
#include "hosts/headless/headless.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "hosts/headless/offscreen_window.h"
#include "hosts/headless/output_file.h"
#include "platform/frame_scale.h"
#include "saver/saver.h"

namespace {

void writeColour(std::FILE* out, const Colour& colour) {
  std::fprintf(out, "[%d, %d, %d]", colour.red, colour.green, colour.blue);
}

// Writes one JSON object per line. Write errors are not checked here: they stay in the stream
// until TraceFile::healthy looks.
void writeTraceLine(std::FILE* out, long frame, std::int64_t clock, const SaverScene& scene) {
  std::fprintf(out,
               "{\"frame\": %ld, \"clock\": %lld, \"currentEmoji\": %d, \"phase\": %d, \"holdFrames\": %d, "
               "\"captionX\": %d, \"captionY\": %d, \"bobOffset\": %d, \"bobStep\": %d, \"nextInOrder\": %d, "
               "\"currentColour\": ",
               frame, static_cast<long long>(clock), scene.currentEmoji, static_cast<int>(scene.phase),
               scene.holdFrames, scene.captionX, scene.captionY, scene.bobOffset, scene.bobStep, scene.nextInOrder);
  writeColour(out, scene.currentColour);
  std::fputs(", \"targetColour\": ", out);
  writeColour(out, scene.targetColour);
  std::fputs(", \"tiles\": [", out);
  for (int tile = 0; tile < kActiveTiles; ++tile) {
    std::fprintf(out, "%s[%d, %d, %d]", tile == 0 ? "" : ", ", scene.tiles.x[tile], scene.tiles.y[tile],
                 static_cast<int>(scene.tiles.state[tile]));
  }
  std::fputs("]}\n", out);
}

}  // namespace

bool makeFolder(const std::string& folder, std::string& error) {
  // A folder named through a link is held to the rule of links as a file
  // is: another user's link in a shared sticky folder is not followed.
  std::string named = folder;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  // Only the verdict counts; the resolved path is dropped. Trailing slashes went first because a
  // path such as link/ names what the link points to, not the link itself.
  if (!replacementTarget(named, error)) return false;
  // File names are bytes: a folder name that is not UTF-8 is made as given.
  std::error_code made;
  std::filesystem::create_directories(std::filesystem::path(folder), made);
  std::error_code checked;
  // The folder's existence decides, not the result of creating it, so a folder that was already
  // there succeeds.
  if (std::filesystem::is_directory(std::filesystem::path(folder), checked)) return true;
  error = made ? made.message() : "it is not a folder";
  return false;
}

bool writePng(const Bitmap& bitmap, const std::string& path, int scale, std::string& error) {
  // Enlarges once, then calls itself with scale 1: 100x50 at scale 3 becomes 300x150. The products
  // must fit an int.
  if (scale > 1) {
    const BitmapHandle enlarged(createBitmap(bitmap.width * scale, bitmap.height * scale));
    enlargeFrame(bitmap, scale, kPixelOpaque, enlarged->pixels, enlarged->width, enlarged->height,
                 static_cast<std::size_t>(enlarged->width));
    return writePng(*enlarged, path, 1, error);
  }
  // QImage wraps these pixels without copying them, so the bitmap must outlive it. RGB32 ignores
  // the top byte.
  const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels), bitmap.width, bitmap.height,
                     bitmap.width * static_cast<int>(sizeof(Pixel)), QImage::Format_RGB32);
  // Encoding goes to memory first, so a failed encoding never opens the destination.
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    error = "the picture could not be encoded";
    return false;
  }
  return writeOutputFile(path, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())), error);
}

namespace {

// The trace, written through a stream over an OutputFile so that the file
// named keeps its old content until the whole trace is written.
class TraceFile {
 public:
  bool open(const std::string& path) {
    if (!output_.open(path)) return fail(output_.error());
    // fclose will close the descriptor it was given, so the stream gets a duplicate. Until fdopen
    // succeeds, handed owns it and closes it on failure.
    UniqueFd handed(dup(output_.descriptor()));
    if (handed.valid()) stream_.reset(fdopen(handed.get(), "w"));
    if (!stream_) return fail(std::strerror(errno));
    handed.release();
    return true;
  }
  std::FILE* stream() const { return stream_.get(); }
  // Whether every line so far went out; the first failure is kept with the
  // system's reason, which errno holds right after the failed write.
  bool healthy() {
    if (error_.empty() && std::ferror(stream_.get())) error_ = std::strerror(errno);
    return error_.empty();
  }
  bool finish() {
    if (!healthy()) return false;
    // Closing flushes the buffered lines, so it must come before the output is put in place.
    // release() keeps the stream from being closed twice.
    const int closed = std::fclose(stream_.release());
    if (closed != 0) return fail(std::strerror(errno));
    if (!output_.finish()) return fail(output_.error());
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& reason) {
    error_ = reason;
    return false;
  }

  // Declared before the stream so that it is destroyed after it: an abandoned trace closes its
  // stream, then drops its temporary file.
  OutputFile output_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream_{nullptr, std::fclose};
  std::string error_;
};

}  // namespace

int runHeadless(const SimulatedScreen& screen, long frames, const std::string& tracePath,
                const std::string& framesFolder, int every, WindowProc procedure) {
  std::unique_ptr<TraceFile> trace;
  if (!tracePath.empty()) {
    trace = std::make_unique<TraceFile>();
    if (!trace->open(tracePath)) {
      std::fprintf(stderr, "tazuneko: cannot write the trace %s: %s\n", tracePath.c_str(), trace->error().c_str());
      return 1;
    }
  }
  std::string error;
  if (!framesFolder.empty() && !makeFolder(framesFolder, error)) {
    std::fprintf(stderr, "tazuneko: cannot make the frames folder %s: %s\n", framesFolder.c_str(), error.c_str());
    return 1;
  }
  int result = 0;
  runOffscreenWindow(screen, frames, procedure, [&](long frame, const OffscreenWindowHost& host, Window& window) {
    if (trace) {
      writeTraceLine(trace->stream(), frame, host.clockOfLastPaint(), *sceneOf(&window));
      // Leaves result at 0 on purpose: finish() below then fails on the same error and reports it
      // once.
      if (!trace->healthy()) return false;
    }
    // With every at 3, frames 0, 3 and 6 are written. It must not be 0 when a folder is given.
    if (!framesFolder.empty() && frame % every == 0) {
      // Fits the longest long: 7 characters, 20 for the number, 4 for the extension and the
      // terminator make 32.
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06ld.png", frame);
      if (!writePng(*host.pixels(), framesFolder + name, 1, error)) {
        std::fprintf(stderr, "tazuneko: cannot write the frame %s%s: %s\n", framesFolder.c_str(), name, error.c_str());
        result = 1;
        return false;
      }
    }
    return true;
  });
  // After a failed frame the trace is left unfinished, so a regular file at its path keeps its old
  // content.
  if (trace && result == 0 && !trace->finish()) {
    std::fprintf(stderr, "tazuneko: cannot write the trace %s: %s\n", tracePath.c_str(), trace->error().c_str());
    result = 1;
  }
  return result;
}

bool runOffscreenWindow(const SimulatedScreen& screen, long frames, WindowProc procedure,
                        const AfterPaint& afterPaint) {
  OffscreenWindowHost host(screen, startClockOf(screen));
  return runSimulatedScreen(host, frames, procedure,
                            [&](long frame, Window& window) { return afterPaint(frame, host, window); });
}
