// The autosave's own names hold only regular files (the history folder a real folder): what
// else is found under them is put right and told once.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/lang.h"
#include "results/autosave.h"
#include "results/private/autosave_parts.h"
#include "results/results_file.h"

namespace results {

namespace autosaving {
namespace {

// clang-format off
constexpr const char* LINK_REMOVED = lang::mark("автосохранение: %s был символической ссылкой на %s; теперь это файл этой директории, а тот файл не изменен");
constexpr const char* MOVED_ASIDE = lang::mark("автосохранение: %s переименован в %s: под этим именем программа хранит свои файлы");
// clang-format on

NameListener nameListener = nullptr;

// Expects the mode from lstat: stat would follow a link, and LINK could never come out. What none
// of the tests match, such as a block or character device, falls to DEVICE.
NameKind kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return NameKind::LINK;
    if (S_ISDIR(mode)) return NameKind::FOLDER;
    if (S_ISFIFO(mode)) return NameKind::PIPE;
    if (S_ISSOCK(mode)) return NameKind::SOCKET;
    if (S_ISREG(mode)) return NameKind::FILE;
    return NameKind::DEVICE;
}

// For a link, notice.other is the target it had; for anything else it is the new name beside the
// old one.
void tell(const NameNotice& notice) {
    if (notice.kind == NameKind::LINK)
        say(lang::withNames(lang::tr(LINK_REMOVED), {notice.name, notice.other}));
    else
        say(lang::withNames(lang::tr(MOVED_ASIDE), {notice.name, notice.other}));
    if (nameListener != nullptr) nameListener(notice);
}

// The text serves only the notice, so an unreadable link gives "?" and does not stop the repair.
std::string linkTarget(const fs::path& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return error ? std::string("?") : target.string();
}

// Renames the entry to a free name beside it, NAME.moved, NAME.moved2 …; errno says why not.
bool moveAside(const fs::path& path, std::string& movedTo) {
    for (int n = 1; n <= 99; ++n) {
        fs::path to = path;
        to += n == 1 ? std::string(".moved") : ".moved" + std::to_string(n);
        struct stat entry {};
        // rename would silently replace an existing file, so only a name that lstat reports as
        // ENOENT counts as free; any other error skips to the next number.
        if (::lstat(to.c_str(), &entry) == 0 || errno != ENOENT) continue;
        if (::rename(path.c_str(), to.c_str()) != 0) return false;
        movedTo = to.filename().string();
        return true;
    }
    // All 99 names were passed over, and errno may still hold the last lstat's reason; the caller
    // reads it as the cause.
    errno = EEXIST;
    return false;
}

// The kind only refines the general WRITE_FAILED; a more particular state from stateOfError
// stands.
NameCheck notReady(int error, NameKind kind) {
    AutosaveState state = stateOfError(error);
    if (state == AutosaveState::WRITE_FAILED)
        state = kind == NameKind::FOLDER ? AutosaveState::NAME_IS_FOLDER : AutosaveState::NAME_NOT_A_FILE;
    return {false, state, error};
}

}  // namespace

NameCheck putRight(const fs::path& path, bool folder, bool keepLinkedResults) {
    struct stat entry {};
    // A missing entry is ready, since the file can then be created. On other errors the kind is
    // unknown, and FILE leads to NAME_NOT_A_FILE at most.
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT ? NameCheck{} : notReady(errno, NameKind::FILE);
    if (folder ? S_ISDIR(entry.st_mode) : S_ISREG(entry.st_mode)) return {};
    const NameKind kind = kindOf(entry.st_mode);
    const std::string name = path.filename().string();
    if (kind == NameKind::LINK) {
        // Read now, because the link is gone by the time the notice is told.
        const std::string target = linkTarget(path);
        bool copied = false;
        if (keepLinkedResults) {
            const ReadResult linked = readResultsFile(path.c_str());
            // With REPLACE the save renames over the link itself and leaves the file it pointed to
            // unchanged.
            copied = linked.fault == ReadFault::NONE &&
                     saveResultsAtomically(path.c_str(), linked.table, LinkMode::REPLACE).fault == SaveFault::NONE;
        }
        // After a successful copy the name already holds the new regular file, and unlink would
        // delete it.
        if (!copied && ::unlink(path.c_str()) != 0) return notReady(errno, kind);
        tell({kind, name, target});
        return {};
    }
    std::string movedTo;
    if (!moveAside(path, movedTo)) return notReady(errno, kind);
    tell({kind, name, movedTo});
    return {};
}

}  // namespace autosaving

// Holds one listener: a later call replaces it, and nullptr leaves only the terminal line.
void setNameListener(NameListener chosen) { autosaving::nameListener = chosen; }

}  // namespace results
