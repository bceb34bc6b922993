#pragma once

#include <cstdint>

// The 33 emoji pictures, each an arrangement of pool tiles on a grid of
// 7 rows by 20 half-width columns.
constexpr int kEmojiCount = 33;
constexpr int kLayoutRows = 7;
constexpr int kLayoutColumns = 20;

// The tile index of cell (emoji, row, column), or -1 for an empty cell.
std::int32_t layoutCell(int emoji, int row, int column);
