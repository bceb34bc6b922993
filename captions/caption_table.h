#pragma once

#include "saver/emoji_layouts.h"

// The caption of one emoji picture: its name and a joke comment, both held as
// code-page-932 bytes.
struct CaptionEntry {
  char name[20];      // code-page-932 bytes, zero-terminated
  char comment[100];  // code-page-932 bytes, zero-terminated
};

// The captions of the pictures, indexed by EmojiId. The build makes the table
// from the UTF-8 texts in resources/captions/captions.tsv.
extern const CaptionEntry CaptionTable[kEmojiCount];
