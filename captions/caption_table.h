#pragma once

// The caption of one emoji picture: its name and a joke comment, both held as
// code-page-932 bytes.
struct CaptionEntry {
  char name[20];      // code-page-932 bytes, zero-terminated
  char comment[100];  // code-page-932 bytes, zero-terminated
};

// The captions of the 33 pictures, indexed by EmojiId.
extern const CaptionEntry CaptionTable[33];
