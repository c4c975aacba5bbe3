// A small JSON reader for the tests' manifests: objects, arrays, strings (with \u escapes turned into
// UTF-8), numbers, true, false and null. Not for untrusted input.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zvtest {

// One parsed JSON node. `kind` says which member holds the value: `boolean` for Bool, `number` for
// Number, `text` for String, `items` for Array and `fields` for Object. The other members keep
// their defaults. Object keys are kept sorted by `std::map`.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // A missing key gives a shared static Null node instead of inserting one, so lookups can
    // chain, as in `j["a"]["b"]`, without checks. Use `Has` to tell a missing key from an explicit
    // null.
    const Json& operator[](const std::string& key) const {
        static const Json none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
    bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

// Recursive-descent parser over a string it holds by reference, so the string must outlive the
// parser. `p_` is the single cursor that every helper advances.
class JsonParser {
  public:
    explicit JsonParser(const std::string& text) : s_(text) {}
    // Succeeds only if one value parses and nothing but whitespace follows it. For example, "1 2"
    // fails because `p_` stops at the 2. On failure `out` may be left partly filled.
    bool Parse(Json& out) {
        const bool ok = Value(out);
        Space();
        return ok && p_ == s_.size();
    }

  private:
    void Space() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
            ++p_;
    }
    // `compare` clamps the length at the end of the string, so a truncated "tru" fails without
    // reading past it. On a mismatch `p_` is unchanged, so `Value` can try the next literal and
    // then a number.
    bool Literal(const char* word) {
        const std::string w(word);
        if (s_.compare(p_, w.size(), w) != 0) return false;
        p_ += w.size();
        return true;
    }
    // Encodes a code point in 1 to 4 bytes chosen by range. For example, U+00E9 is below 0x800, so
    // it becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&63) = 0xA9.
    static void PutUtf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 63));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 63));
            out += static_cast<char>(0x80 | (c & 63));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 63));
            out += static_cast<char>(0x80 | (c >> 6 & 63));
            out += static_cast<char>(0x80 | (c & 63));
        }
    }
    // Needs four characters left, reads them as hex and always advances four.
    bool Hex4(unsigned& v) {
        if (p_ + 4 > s_.size()) return false;
        v = static_cast<unsigned>(std::strtoul(s_.substr(p_, 4).c_str(), nullptr, 16));
        p_ += 4;
        return true;
    }
    bool Str(std::string& out) {
        if (s_[p_] != '"') return false;
        ++p_;
        while (p_ < s_.size() && s_[p_] != '"') {
            char c = s_[p_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= s_.size()) return false;
            c = s_[p_++];
            switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                unsigned v;
                if (!Hex4(v)) return false;
                if (v >= 0xD800 && v < 0xDC00 && s_.compare(p_, 2, "\\u") == 0) {
                    p_ += 2;
                    unsigned low;
                    if (!Hex4(low)) return false;
                    v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(out, v);
                break;
            }
            default:
                out += c;
            }
        }
        if (p_ >= s_.size()) return false;
        ++p_;
        return true;
    }
    // Chooses the parse by the first non-space character: object, array, string, one of the three
    // literals, and otherwise a number.
    bool Value(Json& v) {
        Space();
        if (p_ >= s_.size()) return false;
        const char c = s_[p_];
        if (c == '{') {
            v.kind = Json::Object;
            ++p_;
            Space();
            if (p_ < s_.size() && s_[p_] == '}') return ++p_, true;
            for (;;) {
                Space();
                std::string key;
                if (!Str(key)) return false;
                Space();
                if (p_ >= s_.size() || s_[p_++] != ':') return false;
                // Parses straight into the map entry, so the value is built in place.
                if (!Value(v.fields[key])) return false;
                Space();
                if (p_ < s_.size() && s_[p_] == ',') {
                    ++p_;
                    continue;
                }
                // After a member, anything but a comma must be the closing brace.
                return p_ < s_.size() && s_[p_++] == '}';
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++p_;
            Space();
            if (p_ < s_.size() && s_[p_] == ']') return ++p_, true;
            for (;;) {
                // The element is appended first and then parsed in place. If parsing fails, the
                // partial element stays in `items`.
                v.items.emplace_back();
                if (!Value(v.items.back())) return false;
                Space();
                if (p_ < s_.size() && s_[p_] == ',') {
                    ++p_;
                    continue;
                }
                return p_ < s_.size() && s_[p_++] == ']';
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            return Str(v.text);
        }
        // The comma expressions set the kind (and the flag for true), then return true.
        if (Literal("true")) return v.kind = Json::Bool, v.boolean = true, true;
        if (Literal("false")) return v.kind = Json::Bool, true;
        if (Literal("null")) return v.kind = Json::Null, true;
        // Any text `strtod` accepts at the cursor becomes a number, and its end pointer gives the
        // length consumed. The null terminator from `c_str` stops it at the end of the input.
        char* end = nullptr;
        v.number = std::strtod(s_.c_str() + p_, &end);
        if (end == s_.c_str() + p_) return false;
        v.kind = Json::Number;
        p_ = static_cast<std::size_t>(end - s_.c_str());
        return true;
    }

    const std::string& s_;
    std::size_t p_ = 0;
};

} // namespace zvtest
