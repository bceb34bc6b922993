#pragma once

#include <cstdint>

// The GlyphId that tile `tile` (0 to 224) carries.
std::int32_t glyphOfTile(int tile);
