// A language's texts read from a file of their own, as tools/i18n/compile_catalogues.py writes
// them for the web page (--entries-apart): the page fetches only the catalogue of its language.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lang.h"
#include "platform/lang_catalogue.h"

namespace lang {
namespace {

constexpr std::array<uint8_t, 4> MAGIC{'R', 'C', 'A', 'T'};

// Reads little-endian numbers and spans of the file, refusing to pass its end.
struct Reader {
    std::span<const uint8_t> bytes;
    std::size_t at = 0;
    bool ok = true;

    uint32_t number(std::size_t size) {
        if (!ok || bytes.size() - at < size) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
        at += size;
        return value;
    }
    std::span<const uint8_t> take(std::size_t size) {
        if (!ok || bytes.size() - at < size) {
            ok = false;
            return {};
        }
        const std::span<const uint8_t> part = bytes.subspan(at, size);
        at += size;
        return part;
    }
};

// The texts of the language read last, and the language as they make it; they live until the
// next file is read.
std::string textsRead;
std::vector<catalogue::Entry> entriesRead;
catalogue::Language languageRead{};

// Reads one table's entries, their keys rising, into texts that close each with a zero byte;
// the entries' text fields stay empty until the texts stop growing, their offsets kept apart.
bool readTable(Reader& in, uint32_t count, std::string& texts, std::vector<catalogue::Entry>& entries,
               std::vector<std::size_t>& offsets) {
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = in.number(4);
        const std::span<const uint8_t> text = in.take(in.number(2));
        if (!in.ok || (i > 0 && key <= previous)) return false;
        if (std::memchr(text.data(), 0, text.size()) != nullptr) return false;
        previous = key;
        offsets.push_back(texts.size());
        texts.append(reinterpret_cast<const char*>(text.data()), text.size());
        texts.push_back('\0');
        entries.push_back({key, nullptr});
    }
    return true;
}

}  // namespace

bool loadCatalogue(std::span<const uint8_t> bytes) {
    Reader in{bytes};
    const std::span<const uint8_t> magic = in.take(MAGIC.size());
    if (!in.ok || !std::equal(magic.begin(), magic.end(), MAGIC.begin())) return false;
    const std::span<const uint8_t> code = in.take(in.number(1));
    if (!in.ok || std::string_view(reinterpret_cast<const char*>(code.data()), code.size()) != current()) return false;
    const uint32_t screenCount = in.number(4);
    const uint32_t utf8Count = in.number(4);
    // Each entry takes six bytes at least: counts beyond the file's size are not believed.
    if (!in.ok || (uint64_t{screenCount} + utf8Count) * 6 > bytes.size() - in.at) return false;

    std::string texts;
    std::vector<catalogue::Entry> entries;
    std::vector<std::size_t> offsets;
    if (!readTable(in, screenCount, texts, entries, offsets) || !readTable(in, utf8Count, texts, entries, offsets) ||
        in.at != bytes.size())
        return false;

    catalogue::Language language = catalogue::selectedLanguage();
    textsRead = std::move(texts);
    entriesRead = std::move(entries);
    for (std::size_t i = 0; i < entriesRead.size(); ++i) entriesRead[i].text = textsRead.data() + offsets[i];
    language.screen = entriesRead.data();
    language.screenCount = screenCount;
    language.utf8 = entriesRead.data() + screenCount;
    language.utf8Count = utf8Count;
    languageRead = language;
    catalogue::selectLanguage(languageRead);
    return true;
}

}  // namespace lang
