// "Label Text" as a user might type it, then every label mode over targets with any field values
// (NaN, infinities, huge ids).
// Oracles: words are never empty nor start or end with spaces or controls, there are never more
// words than comma-separated pieces, and every label is a bounded string of valid code points;
// the modes that print our own formats print ASCII only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hud/HudSettings.h"
#include "hud/LabelText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"
#include "vision/Target.h"

using fuzz::check;
using fuzz::isScalar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::string text = in.bytes(4096);

    std::vector<std::u32string> words;
    parseLabelWords(text, words);
    std::size_t pieces = 1;
    for (char c : text) pieces += c == ',';
    check(words.size() <= pieces, "no more words than comma-separated pieces");
    std::size_t longest = 0;
    for (const std::u32string& w : words) {
        check(!w.empty(), "no empty words");
        check(w.front() > 32 && w.back() > 32, "words are trimmed");
        for (char32_t c : w) check(isScalar(c), "words hold scalar values only");
        if (w.size() > longest) longest = w.size();
    }

    std::u32string label;
    while (!in.empty()) {
        Target t;
        t.id = static_cast<std::int32_t>(in.u32());
        t.x0 = in.interestingFloat();
        t.y0 = in.interestingFloat();
        t.x1 = in.interestingFloat();
        t.y1 = in.interestingFloat();
        t.cx = in.interestingFloat();
        t.cy = in.interestingFloat();
        t.seed = in.interestingFloat();
        const std::int32_t mode = static_cast<std::int32_t>(in.u32());
        const double time = in.f64();
        formatLabel(t, mode, time, words, label);
        // A custom word may carry one two-digit id in place of its "%id" token.
        check(label.size() <= longest + 64, "label length is bounded");
        for (char32_t c : label) check(isScalar(c), "labels hold scalar values only");
        if (mode != LabelCustom || words.empty())
            for (char32_t c : label) check(c >= 32 && c < 127, "own formats print ASCII");
    }
    return 0;
}
