// The page's reproducible frames: frame N of a simulated run, drawn as the
// program's --render draws it. The operation below is exported to the
// page's script under its own name; the script is the only caller.
#pragma once

#include <cstdint>

extern "C" {

// Draws frame `frame` (from 0) of a run of `width` x `height` pixels whose
// simulated clock starts at `clock`, as the program's --render draws it, and
// shows it. Returns an empty text, or what is wrong with the request
// (UTF-8, valid until the next call).
const char* pageRenderFrame(const char* frame, const char* clock, const char* size);
}
