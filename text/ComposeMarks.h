// Folds a base letter and the combining accents typed after it into precomposed letters, so
// user-entered label text ("e" + U+0301) draws with the faces' own accented glyphs.
#pragma once
#include <string>

// A mark (U+0300..U+036F) joins only the code point directly before it, step by step, so
// A + U+0302 + U+0301 becomes U+1EA4. Pairs the table lacks stay separate code points.
std::u32string composeMarks(const std::u32string& text);
