// The ink of the captions, measured in a short-lived child process and
// drawn by the live saver, which so never loads the text rasteriser (Qt,
// its fonts and their libraries) itself. The caption font has no grey edges
// and sits on whole pixels, so a text's ink, measured once, is all a live
// saver needs to draw it anywhere (platform/text.h).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/text.h"

// Writes the ink `ink` gives for every caption text (captions/captions.h) to
// `fd`, ended by a closing mark. False, with `error` saying why, when a
// write fails.
bool writeCaptionInk(int fd, TextInkRenderer ink, std::string& error);

// Runs `measure` in a child process with the write end of a pipe, and
// installs the ink it writes there as the program's text renderer. The
// table is read the first time a text is drawn, waiting for the child a few
// seconds at most; a text the table lacks, or every text once the child
// failed (after one line on stderr), is not drawn. The child, named
// tazuneko-ink, starts with the signals' default actions and ends when the
// program does, which reaps it. Call it while the program has no other
// thread. False, with `error` saying why, when no child
// could be started.
bool startCaptionInk(int (*measure)(int fd), std::string& error);
