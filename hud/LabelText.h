// What a target's label says: the class guessed from its box, a confidence figure, its id, a word
// from the user's list, its coordinates or a hex code. Host words are copied in as data; only our
// own constant formats ever reach printf.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Target;

// "PERSON" when the raw box is clearly taller than wide, "VEHICLE" when clearly wider, else "OBJECT".
const char* targetClass(const Target& target);
// A steady per-target level between 0.82 and 0.98 with a slow +-0.012 shimmer.
float labelConfidence(const Target& target, double time);

// Splits "Label Text" at commas, trims bytes <= 32 at both ends of each piece, skips empty
// pieces and decodes and composes the rest.
void parseLabelWords(const std::string& utf8, std::vector<std::u32string>& words);

// Writes the label of `target` for a "Label Mode" code into `out` (cleared first; its capacity
// is reused). Codes outside 0..4 read as "Hex".
void formatLabel(const Target& target, std::int32_t mode, double time, const std::vector<std::u32string>& words,
                 std::u32string& out);
