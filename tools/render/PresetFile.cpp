#include "tools/render/PresetFile.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace render {

namespace {

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A small reader for one flat JSON object whose values are strings, numbers or booleans.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const std::string& text) : s_(text) {}

    PresetResult read() {
        PresetResult r;
        skipSpace();
        if (!take('{')) return fail("expected '{'");
        skipSpace();
        if (take('}')) return finish();
        for (;;) {
            skipSpace();
            std::string key, value;
            if (!readString(key)) return fail("expected a quoted parameter name");
            skipSpace();
            if (!take(':')) return fail("expected ':' after \"" + key + "\"");
            skipSpace();
            if (!readValue(value)) return fail("expected a string, number, true or false for \"" + key + "\"");
            out_.emplace_back(key, value);
            skipSpace();
            if (take(',')) continue;
            if (take('}')) return finish();
            return fail("expected ',' or '}'");
        }
    }

private:
    PresetResult finish() {
        skipSpace();
        if (pos_ != s_.size()) return fail("unexpected text after the object");
        PresetResult r;
        r.ok = true;
        r.assignments = std::move(out_);
        return r;
    }
    PresetResult fail(const std::string& what) {
        PresetResult r;
        int line = 1;
        for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) line += s_[i] == '\n';
        r.error = "line " + std::to_string(line) + ": " + what;
        return r;
    }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }
    bool take(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool readHex4(unsigned& cp) {
        if (pos_ + 4 > s_.size()) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    bool readString(std::string& out) {
        if (!take('"')) return false;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!readHex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        unsigned low;
                        if (!take('\\') || !take('u') || !readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        return false;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    bool readValue(std::string& out) {
        if (pos_ < s_.size() && s_[pos_] == '"') return readString(out);
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-' ||
                                    s_[pos_] == '+' || s_[pos_] == '.'))
            ++pos_;
        std::string word = s_.substr(start, pos_ - start);
        if (word.empty() || word == "null") return false;
        if (word == "true") out = "On";
        else if (word == "false") out = "Off";
        else out = word;  // a number; the catalogue checks it
        return true;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
    Assignments out_;
};

PresetResult parseIni(const std::string& text) {
    PresetResult r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') continue;
        std::size_t eq = t.find('=');
        if (eq == std::string::npos || trim(t.substr(0, eq)).empty()) {
            r.error = "line " + std::to_string(number) + ": expected Name = Value";
            return r;
        }
        std::string value = trim(t.substr(eq + 1));
        // A value in double quotes keeps its spaces and commas exactly.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        r.assignments.emplace_back(trim(t.substr(0, eq)), value);
    }
    r.ok = true;
    return r;
}

}  // namespace

PresetResult parsePreset(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '{') return JsonObjectReader(text).read();
    return parseIni(text);
}

PresetResult readPresetFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        PresetResult r;
        r.error = "cannot read preset file " + path;
        return r;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    PresetResult r = parsePreset(ss.str());
    if (!r.ok) r.error = path + ": " + r.error;
    return r;
}

}  // namespace render
