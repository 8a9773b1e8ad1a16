#include "hud/LabelText.h"

#include <cmath>
#include <cstdio>

#include "text/ComposeMarks.h"
#include "text/Utf8.h"
#include "hud/HudSettings.h"
#include "core/Hash01.h"
#include "vision/Target.h"

namespace {

// Our formats print ASCII only, so each byte is its own code point.
void appendAscii(std::u32string& out, const char* text) {
    for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
}

std::int32_t positiveMod(std::int64_t v, std::int64_t n) { return static_cast<std::int32_t>(((v % n) + n) % n); }

// Float to int truncated toward zero, kept inside the int range so a wild coordinate prints as a
// large number instead of invoking an undefined conversion.
std::int32_t truncClamped(float v) {
    if (!std::isfinite(v)) return 0;
    if (v > 2.0e9f) return 2000000000;
    if (v < -2.0e9f) return -2000000000;
    return static_cast<std::int32_t>(v);
}

void appendTwoDigitId(std::u32string& out, std::int32_t id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", positiveMod(id, 100));
    appendAscii(out, buf);
}

void appendCustomWord(std::u32string& out, const std::u32string& word, std::int32_t id) {
    static const std::u32string kIdToken = U"%id";
    const std::size_t at = word.find(kIdToken);
    if (at == std::u32string::npos) {
        out.append(word);
        return;
    }
    out.append(word, 0, at);
    appendTwoDigitId(out, id);
    out.append(word, at + kIdToken.size(), std::u32string::npos);
}

}  // namespace

const char* targetClass(const Target& t) {
    const float w = t.x1 - t.x0;
    const float h = t.y1 - t.y0;
    if (h > 1.35f * w) return "PERSON";
    if (w > 1.4f * h) return "VEHICLE";
    return "OBJECT";
}

float labelConfidence(const Target& t, double time) {
    return 0.82f + 0.16f * t.seed + 0.012f * static_cast<float>(std::sin(2.7 * time + 20.0 * t.seed));
}

void parseLabelWords(const std::string& utf8, std::vector<std::u32string>& words) {
    words.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = utf8.find(',', start);
        const std::size_t end = comma == std::string::npos ? utf8.size() : comma;
        std::size_t a = start;
        std::size_t b = end;
        // Only ASCII spaces and controls are trimmed; bytes of multi-byte characters are >= 0x80.
        while (a < b && static_cast<unsigned char>(utf8[a]) <= 32) ++a;
        while (b > a && static_cast<unsigned char>(utf8[b - 1]) <= 32) --b;
        if (b > a) words.push_back(composeMarks(decodeUtf8(utf8.data() + a, b - a)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

void formatLabel(const Target& t, std::int32_t mode, double time, const std::vector<std::u32string>& words,
                 std::u32string& out) {
    out.clear();
    char buf[64];
    switch (mode) {
        case LabelClass:
            std::snprintf(buf, sizeof buf, "%s %.2f", targetClass(t), static_cast<double>(labelConfidence(t, time)));
            appendAscii(out, buf);
            return;
        case LabelCustom:
            if (!words.empty()) {
                const auto n = static_cast<std::int64_t>(words.size());
                appendCustomWord(out, words[positiveMod(static_cast<std::int64_t>(t.id) - 1, n)], t.id);
                return;
            }
            [[fallthrough]];  // no words: read as the ID label
        case LabelId:
            appendAscii(out, "ID ");
            appendTwoDigitId(out, t.id);
            return;
        case LabelConfidence:
            std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(labelConfidence(t, time)));
            appendAscii(out, buf);
            return;
        case LabelCoordinates:
            std::snprintf(buf, sizeof buf, "X%04d Y%04d", truncClamped(t.cx), truncClamped(t.cy));
            appendAscii(out, buf);
            return;
        default: {
            // hash01 keeps the low 24 bits of its mixed value exactly (they fit a float's mantissa),
            // so the low 16 bits come back out of its result unchanged.
            const std::uint32_t id = static_cast<std::uint32_t>(t.id);
            const auto mixed = static_cast<std::uint32_t>(hash01(id * 977u) * 16777216.0f);
            std::snprintf(buf, sizeof buf, "0x%04X", mixed & 0xFFFFu);
            appendAscii(out, buf);
            return;
        }
    }
}
