// The fields of a job stream, walked from a short description of its layout,
// for tests that damage a stream field by field.
//
// A layout is a list of items separated by spaces:
//   v            int32 version
//   v2           int16 version
//   k2 k4        a count of that many bytes whose items are elsewhere
//   u1 i2 u2 i4 u4 f4 f8
//                a number of that many bytes
//   s            a counted text (the archive's form)
//   n            a counted text that names a stream (a list's entry, an
//                object's own name)
//   xN           N bytes of a fixed record
//   r            the rest of the bytes, as one record
//   c(...)       an element count (uint16, or 0xFFFF and uint32) and that
//                many of the group; c:ITEM for one item
//   I(...)       an int32 count and that many of the group; I:ITEM
//   W(...)       a uint16 count and that many of the group; W:ITEM
//   =L           the count just read, under the name L
//   L(...)       the group as many times as count L; L:ITEM
//   N*(...)      the group N times; N*ITEM
//   *(...)       the group until the bytes end
//   ?(...)       the group when bytes are left: a stream may end before it
// The walk of a stream's bytes gives each field with its place (and an End
// where the stream may end early); it fails (nullopt) when the layout does
// not end exactly where the bytes do. Fields of a repeated group's middle
// repetitions (neither the first nor the last) are marked `inner`.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace jobtest {

struct StreamField {
    enum class Kind { Version, Number, Text, Name, Record, Count, End };
    Kind kind;
    std::size_t offset;
    std::size_t size;          // the text's prefix alone for texts
    std::uint32_t value = 0;   // counts and versions
    std::size_t textSize = 0;  // the characters of a text
    bool inner = false;
};

class StreamLayout {
public:
    explicit StreamLayout(std::string layout) : m_text(std::move(layout)) {}

    std::optional<std::vector<StreamField>> Walk(std::span<const std::uint8_t> bytes) const
    {
        Walker w{bytes, 0, {}, {}, 0};
        std::size_t at = 0;
        try {
            const auto items = Parse(at);
            for (const Item& item : items) w.Run(item);
        } catch (const std::out_of_range&) {
            return std::nullopt;
        }
        if (w.pos != bytes.size()) return std::nullopt;
        return w.fields;
    }

private:
    struct Item {
        std::string atom;  // "v", "u1", "s", "x12", ... or empty for a group
        char repeat = 0;   // 0 once, 'c' 'I' 'W' count, 'L' named, 'N' fixed, '*' to the end, '?'
        std::string name;  // the count's name for 'L'; "=L" binds a count
        std::size_t times = 0;
        std::vector<Item> group;
        std::string bind;  // the name this count is kept under
    };

    std::vector<Item> Parse(std::size_t& at, bool inner = false) const
    {
        std::vector<Item> items;
        while (at < m_text.size()) {
            const char ch = m_text[at];
            if (ch == ' ') {
                ++at;
                continue;
            }
            if (ch == ')') {
                if (!inner) throw std::logic_error("unbalanced layout " + m_text);
                ++at;
                return items;
            }
            if (ch == '=') {
                ++at;
                std::string name;
                while (at < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[at])))
                    name += m_text[at++];
                if (items.empty()) throw std::logic_error("=name without a count " + m_text);
                items.back().bind = name;
                continue;
            }
            items.push_back(ParseItem(at));
        }
        if (inner) throw std::logic_error("unbalanced layout " + m_text);
        return items;
    }

    // One item: an atom, or a repeated group or atom.
    Item ParseItem(std::size_t& at) const
    {
        Item item;
        const char ch = m_text[at];
        auto body = [&](Item& it) {
            if (at < m_text.size() && m_text[at] == '(') {
                ++at;
                it.group = Parse(at, true);
            } else if (at < m_text.size() && m_text[at] == ':') {
                ++at;
                it.group.push_back(ParseItem(at));
            } else {
                throw std::logic_error("a repeat without a group in " + m_text);
            }
        };
        if ((ch == 'c' || ch == 'I' || ch == 'W' || ch == '*' || ch == '?') &&
            at + 1 < m_text.size() && (m_text[at + 1] == '(' || m_text[at + 1] == ':')) {
            item.repeat = ch;
            ++at;
            body(item);
            return item;
        }
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            std::size_t n = 0;
            while (std::isdigit(static_cast<unsigned char>(m_text[at])))
                n = n * 10 + static_cast<std::size_t>(m_text[at++] - '0');
            if (m_text[at] != '*') throw std::logic_error("N without * in " + m_text);
            ++at;
            item.repeat = 'N';
            item.times = n;
            if (m_text[at] == '(' || m_text[at] == ':') {
                body(item);
            } else {
                item.group.push_back(ParseItem(at));
            }
            return item;
        }
        if (std::isupper(static_cast<unsigned char>(ch)) && at + 1 < m_text.size() &&
            (m_text[at + 1] == '(' || m_text[at + 1] == ':')) {
            item.repeat = 'L';
            item.name = std::string(1, ch);
            ++at;
            body(item);
            return item;
        }
        while (at < m_text.size() && m_text[at] != ' ' && m_text[at] != ')' && m_text[at] != '=')
            item.atom += m_text[at++];
        return item;
    }

    struct Walker {
        std::span<const std::uint8_t> bytes;
        std::size_t pos;
        std::vector<StreamField> fields;
        std::map<std::string, std::uint32_t> counts;
        int inner;  // depth of middle repetitions the walk is in

        void Need(std::size_t n) const
        {
            if (pos + n > bytes.size()) throw std::out_of_range("past the bytes");
        }
        std::uint32_t Number(std::size_t n)
        {
            Need(n);
            std::uint32_t v = 0;
            for (std::size_t k = 0; k < n && k < 4; ++k)
                v |= static_cast<std::uint32_t>(bytes[pos + k]) << (8 * k);
            return v;
        }
        void Field(StreamField::Kind kind, std::size_t size, std::uint32_t value = 0)
        {
            Need(size);
            fields.push_back({kind, pos, size, value, 0, inner > 0});
            pos += size;
        }
        void Text(StreamField::Kind kind)
        {
            const std::size_t at = pos;
            std::size_t prefix = 1, length = Number(1);
            if (length == 0xFF) {
                pos += 1;
                length = Number(2);
                prefix = 3;
                if (length == 0xFFFF) {
                    pos += 2;
                    length = Number(4);
                    prefix = 7;
                }
                pos = at;
            }
            Need(prefix + length);
            fields.push_back({kind, at, prefix, 0, length, inner > 0});
            pos = at + prefix + length;
        }
        std::uint32_t Count(char form)
        {
            if (form == 'I') {
                const std::uint32_t n = Number(4);
                Field(StreamField::Kind::Count, 4, n);
                return n;
            }
            std::uint32_t n = Number(2);
            if (form == 'c' && n == 0xFFFF) {
                // The long form: its own field, not varied.
                pos += 2;
                n = Number(4);
                pos -= 2;
                Field(StreamField::Kind::Number, 6, n);
                return n;
            }
            Field(StreamField::Kind::Count, 2, n);
            return n;
        }
        void Atom(const std::string& a)
        {
            using K = StreamField::Kind;
            if (a == "v") return Field(K::Version, 4, Number(4));
            if (a == "v2") return Field(K::Version, 2, Number(2));
            if (a == "k2") return Field(K::Count, 2, Number(2));
            if (a == "k4") return Field(K::Count, 4, Number(4));
            if (a == "s") return Text(K::Text);
            if (a == "n") return Text(K::Name);
            if (a == "u1") return Field(K::Number, 1);
            if (a == "i2" || a == "u2") return Field(K::Number, 2, Number(2));
            if (a == "i4" || a == "u4" || a == "f4") return Field(K::Number, 4, Number(4));
            if (a == "f8") return Field(K::Number, 8);
            if (!a.empty() && a[0] == 'x') return Field(K::Record, std::stoul(a.substr(1)));
            if (a == "r") return Field(K::Record, bytes.size() - pos);
            throw std::logic_error("unknown layout item " + a);
        }
        void Run(const Item& item)
        {
            auto group = [&] {
                for (const Item& g : item.group) Run(g);
            };
            // Repetition k of n: the middle ones are inner.
            auto repeat = [&](std::size_t k, std::size_t n) {
                const bool middle = k > 0 && k + 1 < n;
                inner += middle;
                group();
                inner -= middle;
            };
            switch (item.repeat) {
            case 0:
                Atom(item.atom);
                if (!item.bind.empty()) counts[item.bind] = fields.back().value;
                return;
            case 'c':
            case 'I':
            case 'W': {
                const std::uint32_t n = Count(item.repeat);
                if (!item.bind.empty()) counts[item.bind] = n;
                for (std::uint32_t k = 0; k < n; ++k) repeat(k, n);
                return;
            }
            case 'L': {
                const auto it = counts.find(item.name);
                if (it == counts.end()) throw std::logic_error("no count " + item.name);
                for (std::uint32_t k = 0; k < it->second; ++k) repeat(k, it->second);
                return;
            }
            case 'N':
                for (std::size_t k = 0; k < item.times; ++k) repeat(k, item.times);
                return;
            case '*':
                // The last repetition is not known before the end: only the
                // first two count as outer.
                for (std::size_t k = 0; pos < bytes.size(); ++k) {
                    inner += k >= 2;
                    group();
                    inner -= k >= 2;
                }
                return;
            case '?':
                if (pos < bytes.size()) {
                    fields.push_back({StreamField::Kind::End, pos, 0, 0, 0, inner > 0});
                    group();
                }
                return;
            }
        }
    };

    std::string m_text;
};

}  // namespace jobtest
