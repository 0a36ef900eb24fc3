// Directory listing of the file dialog: the current directory's entries that match a mask, and
// the texts their cells show.
#include "analysis/directory_listing.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cp866.h"

namespace analysis {

namespace {

namespace fs = std::filesystem;

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool globMatches(std::string_view mask, std::string_view name) {
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;  // mask position after the last '*'
    std::size_t starName = 0;                     // name position that '*' has taken up to
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starAt = ++m;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || foldCase(mask[m]) == foldCase(name[n]))) {
            ++m;
            ++n;
        } else if (starAt != std::string_view::npos) {
            m = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

struct Found {
    bool directory = false;
    std::string name;
};

// Files before directories, each in name order regardless of case (ties by the exact bytes).
bool listedBefore(const Found& a, const Found& b) {
    if (a.directory != b.directory) return !a.directory;
    const auto folded = [](const std::string& s) {
        std::string f = s;
        std::transform(f.begin(), f.end(), f.begin(), foldCase);
        return f;
    };
    const std::string fa = folded(a.name);
    const std::string fb = folded(b.name);
    return fa != fb ? fa < fb : a.name < b.name;
}

void store(const Found& found, DirEntry& entry) {
    entry = DirEntry{};
    entry.attribute = found.directory ? ATTRIBUTE_DIRECTORY : ATTRIBUTE_ARCHIVE;
    const std::size_t n = std::min(found.name.size(), entry.name.size() - 1);
    std::copy_n(found.name.begin(), n, entry.name.begin());
}

}  // namespace

bool isDirectory(const DirEntry& entry) { return entry.attribute == ATTRIBUTE_DIRECTORY; }

std::string cp866Name(std::string_view name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t cp = cp866::decodeUtf8(name, pos);
        const unsigned char c = cp < 0x20 || cp == 0x7F ? '?' : lang::fromUnicode(cp);
        out.push_back(static_cast<char>(c));
    }
    return out;
}

bool maskMatches(std::string_view mask, std::string_view name) {
    if (globMatches(mask, name)) return true;
    // As on the old system, "NAME.*" also takes "NAME" without an extension.
    return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos &&
           globMatches(mask.substr(0, mask.size() - 2), name);
}

namespace {

// Where the file dialog's way up ends; empty for the file system's root.
std::string topDirectory;

}  // namespace

void setTopDirectory(std::string_view path) { topDirectory = path; }

DirectoryRead readDirectory(const char* mask, std::span<DirEntry> entries) {
    std::vector<Found> found;
    std::error_code error;
    // The root has no parent: there ".." is the root itself and is not listed; nor above the top.
    // A folder that the mask let the student into (history.dat with "*.dat") it lets them out of.
    const std::string here = fs::current_path(error).filename().string();
    const bool wayBack = maskMatches(mask, "..") || (!error && maskMatches(mask, cp866Name(here)));
    bool parentFound = wayBack && !fs::equivalent(".", "..", error) && !error;
    if (parentFound && !topDirectory.empty()) {
        std::error_code topError;
        if (fs::equivalent(".", topDirectory, topError) && !topError) parentFound = false;
    }

    for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (!maskMatches(mask, cp866Name(name))) continue;
        std::error_code statError;
        const fs::file_status status = it->status(statError);
        if (statError || !fs::exists(status)) continue;
        found.push_back({fs::is_directory(status), name});
    }
    std::sort(found.begin(), found.end(), listedBefore);

    const std::size_t room = entries.size() - (parentFound && !entries.empty() ? 1 : 0);
    DirectoryRead read;
    if (found.size() > room) {
        read.leftOut = static_cast<int32_t>(std::min<std::size_t>(found.size() - room, INT32_MAX));
        // The files go first: of those that stay, the directories all (as far as they fit).
        const auto firstDirectory =
            std::find_if(found.begin(), found.end(), [](const Found& entry) { return entry.directory; });
        const auto directories = static_cast<std::size_t>(found.end() - firstDirectory);
        const std::size_t files = room > directories ? room - directories : 0;
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(files), firstDirectory);
        found.resize(room);
    }
    std::size_t count = found.size();
    for (std::size_t i = 0; i < count; ++i) store(found[i], entries[i]);
    if (parentFound && count < entries.size()) store({true, ".."}, entries[count++]);
    read.stored = static_cast<int16_t>(count);
    return read;
}

void cellText(const DirEntry& entry, std::span<char> text) {
    if (text.empty()) return;
    std::string shown = cp866Name(entry.name.data());
    if (shown.size() > CELL_NAME_CHARS) {
        shown.resize(CELL_NAME_CHARS - 1);
        shown.push_back(CUT_MARK);
    }
    if (isDirectory(entry)) shown.push_back('\\');
    const std::size_t n = std::min(shown.size(), text.size() - 1);
    std::fill(text.begin(), text.end(), '\0');
    std::copy_n(shown.begin(), n, text.begin());
}

}  // namespace analysis
