// The faces that draw Japanese on this system. An English Windows may lack
// the face a text asks for, and would then draw its Japanese as empty boxes.
#pragma once

#include <string>

// `wanted` where it is installed; else the first installed of the faces that
// every Windows 10 and 11 ships (proportional ones, or fixed-pitch ones when
// `fixedPitch`); else the first installed face of the Japanese character set,
// one of the asked pitch first. `wanted` when no face has that character
// set, which leaves the choice to the system.
std::wstring japaneseFace(const std::wstring& wanted, bool fixedPitch);
