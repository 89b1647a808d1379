#include "platform/core/PreferencesStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"

namespace fw {

namespace {

std::shared_ptr<PreferencesStore>& SharedSlot() {
    static std::shared_ptr<PreferencesStore> store;
    return store;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += std::string(suffix);
    return result;
}

// Removes the temporary files that WriteFileAtomically leaves beside `path`
// when a write is cut short (the process ended during it).
void RemoveTemporaryFilesOf(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + std::string(kAtomicWriteTemporarySuffix);
    std::error_code error;
    for (std::filesystem::directory_iterator it(path.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            ::unlink(it->path().c_str());
        }
    }
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Creates `folder` (0700) and its parents when missing; tightens an existing
// one to 0700. Failures are left to the operations that need the folder.
void PrepareFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ignored;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno == EEXIST) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0 &&
            info.st_uid == ::getuid()) {
            ::chmod(folder.c_str(), 0700);
        }
    }
}

// Where a save of the store's `file` goes: `file` itself, or, when `file` is
// a symbolic link, the link's target when that is a regular file of this
// user (the save replaces the target, in the target's folder, and the link
// stays). fw::IOException (EINVAL) for a link to anything else (nothing, a
// folder, a device, a file of another user): nothing is read or saved
// through it.
std::filesystem::path SaveTarget(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
    std::error_code ignored;
    const std::string written = std::filesystem::read_symlink(file, ignored).string();
    const auto refused = [&](const std::string& what) {
        return IOException("it is a symbolic link to " + PrintableText(written) + ", " + what +
                               "; Marquell reads and saves through a link only to a regular file of the user's own",
                           EINVAL);
    };
    char* resolved = ::realpath(file.c_str(), nullptr);
    if (resolved == nullptr) {
        if (errno == ENOENT) throw refused("which does not exist");
        throw refused(std::string("which cannot be followed (") + std::strerror(errno) + ")");
    }
    const std::filesystem::path target = resolved;
    std::free(resolved);
    if (::stat(target.c_str(), &info) != 0) throw refused(std::string("which cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode)) throw refused("which is not a regular file");
    if (info.st_uid != ::geteuid()) throw refused("a file of another user");
    return target;
}

// The number a line "<name>: <number> kB" of /proc/meminfo holds, in bytes.
std::optional<std::uintmax_t> MeminfoBytes(std::string_view name) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uintmax_t kiB = 0;
    std::string unit;
    while (meminfo >> key >> kiB) {
        std::getline(meminfo, unit);
        if (key.size() == name.size() + 1 && key.compare(0, name.size(), name) == 0) return kiB * 1024;
    }
    return std::nullopt;
}

// A number read from a file of one line ("max" and the like give nothing).
std::optional<std::uintmax_t> NumberInFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::uintmax_t number = 0;
    if (in >> number) return number;
    return std::nullopt;
}

// Under an address-space limit, what each byte of memory the process takes
// costs it of its address space: its threads' malloc arenas and stacks are
// reserved whole, not as they fill (a start that loads a 97 MiB file maps
// 953 MB at its peak against 385 MB resident, 2.5 times as much).
constexpr std::uintmax_t kAddressSpacePerByte = 2;

// The memory this process can still take: the system's available memory,
// less when a control group the process is in, or its address-space limit,
// leaves less.
std::uintmax_t AvailableMemory() {
    std::uintmax_t available = 0;
    if (const auto bytes = MeminfoBytes("MemAvailable")) {
        available = *bytes;
    } else {
        available = static_cast<std::uintmax_t>(::sysconf(_SC_AVPHYS_PAGES)) *
                    static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
    }
    // The process's memory control group and each one above it, up to the
    // hierarchy's root (v2: "0::<path>"; v1: "<n>:<controllers>:<path>" with
    // "memory" among the controllers).
    const auto limitGroups = [&](const std::string& root, const std::string& path, const char* limitName,
                                 const char* usedName) {
        for (std::filesystem::path group = root + path;; group = group.parent_path()) {
            const auto limit = NumberInFile(group / limitName);
            const auto used = NumberInFile(group / usedName);
            if (limit && used) available = std::min(available, *limit > *used ? *limit - *used : 0);
            if (group.string().size() <= root.size() || group == group.parent_path()) break;
        }
    };
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const std::string path = line.substr(second + 1);
        if (line.compare(0, 3, "0::") == 0) {
            limitGroups("/sys/fs/cgroup", path, "memory.max", "memory.current");
        } else if (controllers.find(",memory,") != std::string::npos) {
            limitGroups("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes");
        }
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::uintmax_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const std::uintmax_t used = pages * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
        const std::uintmax_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        available = std::min<std::uintmax_t>(available, room / kAddressSpacePerByte);
    }
    return available;
}

// An amount of memory for a notice: whole MiB (rounded up when `up`), bytes below one.
std::string MemoryText(std::uintmax_t bytes, bool up) {
    constexpr std::uintmax_t kMiB = std::uintmax_t(1) << 20;
    if (bytes < kMiB) return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + (up ? kMiB - 1 : 0)) / kMiB) + " MiB";
}

// The sentence that follows saying a file is too large to read.
constexpr std::string_view kLeftAsItIs =
    " It was left as it is, and this run does not save its preferences, so that nothing is written over it.";

// Tells the user once which keys of `file` were loaded under new names.
void TellRenamedKeys(const std::filesystem::path& file, const PropertyListRenamedKeys& renamed) {
    if (renamed.empty()) return;
    constexpr std::size_t kListed = 5;
    std::string message = "The preferences file " + file.string() + " holds " +
                          (renamed.size() == 1 ? std::string("a key") : std::to_string(renamed.size()) + " keys") +
                          " that cannot be kept apart from another key of the same table (they differ only in letter "
                          "case or in bytes that are not text). No entry was dropped; each such entry was kept under "
                          "a new key:";
    for (std::size_t i = 0; i < renamed.size() && i < kListed; ++i) {
        message += (i == 0 ? " \"" : ", \"") + PrintableText(renamed[i].original) + "\" as \"" +
                   PrintableText(renamed[i].kept) + "\"";
    }
    if (renamed.size() > kListed) message += " and " + std::to_string(renamed.size() - kListed) + " more";
    message += ".";
    ReportNotice(message);
}

// Tells the user which values of `file` could not be read and were left out;
// the file as it was is kept as `copy` (when not empty).
void TellSkippedValues(const std::filesystem::path& file, const std::vector<PropertyListSkippedValue>& skipped,
                       const std::filesystem::path& copy) {
    if (skipped.empty()) return;
    constexpr std::size_t kListed = 5;
    std::string message = "The preferences file " + file.string() + " holds " +
                          (skipped.size() == 1 ? std::string("a value") : std::to_string(skipped.size()) + " values") +
                          " that cannot be read; the rest of the file was loaded. Left out:";
    for (std::size_t i = 0; i < skipped.size() && i < kListed; ++i) {
        message += (i == 0 ? " " : "; ") + PropertyListPathText(skipped[i].path) + " (" +
                   PrintableText(skipped[i].reason) + ")";
    }
    if (skipped.size() > kListed) message += " and " + std::to_string(skipped.size() - kListed) + " more";
    message += copy.empty() ? "." : ". The file as it was is kept as " + copy.string() + ".";
    ReportNotice(message);
}

// A file-size limit (RLIMIT_FSIZE, as a quota or a full disk refuses more)
// ends a process that writes past it (SIGXFSZ) unless the signal is ignored:
// ignored, the write fails (EFBIG) and the save fails as on a full disk,
// told, with its temporary files removed. A handler of the program's own is
// left alone.
void LetFileSizeLimitsFailWrites() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

// Keeps the present `file` as `backup`: the backup becomes a second name of
// the file; the rename that follows gives the file's name to the new content.
void KeepBackup(const std::filesystem::path& file, const std::filesystem::path& backup) {
    const std::filesystem::path temporary = WithSuffix(backup, ".new");
    ::unlink(temporary.c_str());
    if (::link(file.c_str(), temporary.c_str()) == 0) {
        if (::rename(temporary.c_str(), backup.c_str()) != 0) ::unlink(temporary.c_str());
        return;
    }
    if (errno == ENOENT) return;  // no file yet
    // A file system without hard links, or the file on another one (a link's
    // target): copy it, a piece at a time, whatever its size. The backup is a
    // convenience; the save goes on without it.
    std::error_code error;
    std::filesystem::copy_file(file, temporary, std::filesystem::copy_options::overwrite_existing, error);
    if (error || ::chmod(temporary.c_str(), 0600) != 0 || ::rename(temporary.c_str(), backup.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

// Writes the document of `root` as the store's file (into the target of a
// link that is saved through), keeping the previous file as the backup; the
// document goes into the file as it is made, a piece at a time, so a save
// takes little memory besides the values. What the user is to be told of the
// values written goes to `notice`. Touches nothing but the files (and reads
// values nobody changes any more), so any thread may run it.
void WriteStoreFile(const std::filesystem::path& file, const std::filesystem::path& backup, const Dictionary& root,
                    std::string& notice) {
    PrepareFolder(file.parent_path());
    const std::filesystem::path target = SaveTarget(file);
    KeepBackup(target, backup);
    WriteFileAtomically(target, [&](const PropertyListSink& write) { WritePropertyList(root, write, notice); }, 0600);
}

// The same on the main thread, telling the user what there is to tell.
void WriteStoreFile(const std::filesystem::path& file, const std::filesystem::path& backup, const Dictionary& root) {
    std::string notice;
    WriteStoreFile(file, backup, root, notice);
    if (!notice.empty()) ReportNotice(notice);
}

}  // namespace

std::filesystem::path ApplicationConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "marquell";
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        home = user->pw_dir;
    } else {
        home = "/tmp";
    }
    return home / ".config" / "marquell";
}

std::size_t PreferencesStore::LargestReadableFile() {
    return static_cast<std::size_t>(
        std::min<std::uintmax_t>(AvailableMemory() / kLoadPeakPerFileByte, std::numeric_limits<std::size_t>::max()));
}

PreferencesStore::PreferencesStore(std::filesystem::path file)
    : PreferencesStore(std::move(file), LargestReadableFile()) {}

PreferencesStore::PreferencesStore(std::filesystem::path file, std::size_t largestReadableFile)
    : file_(std::move(file)), largestReadable_(largestReadableFile), root_(std::make_shared<Dictionary>()) {
    LetFileSizeLimitsFailWrites();
    PrepareFolder(file_.parent_path());
    TakeLock();
    Load();
}

PreferencesStore::~PreferencesStore() {
    writer_.reset();                     // writes the save still waiting
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

std::shared_ptr<PreferencesStore> PreferencesStore::Shared() {
    std::shared_ptr<PreferencesStore>& slot = SharedSlot();
    if (!slot) {
        std::filesystem::path file = ApplicationConfigFolder() / kDomain;
        file += ".plist";
        slot = std::make_shared<PreferencesStore>(std::move(file));
    }
    return slot;
}

void PreferencesStore::ResetShared() { SharedSlot().reset(); }

std::filesystem::path PreferencesStore::BackupPath() const { return WithSuffix(file_, ".bak"); }

std::filesystem::path PreferencesStore::LockPath() const { return WithSuffix(file_, ".lock"); }

void PreferencesStore::TakeLock() {
    const std::filesystem::path lockPath = LockPath();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        ReportNotice("The preferences in " + file_.string() + " cannot be saved: the lock file " + lockPath.string() +
                     " cannot be opened (" + std::strerror(errno) + ").");
        return;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            ReportNotice("Another instance of Marquell is using the preferences in " + file_.string() +
                         ". This instance reads them but does not save its changes.");
        } else {
            ReportNotice("The preferences in " + file_.string() + " cannot be saved: the lock file " +
                         lockPath.string() + " cannot be locked (" + std::strerror(error) + ").");
        }
        return;
    }
    lockFd_ = fd;
    // Leftovers of a save that was cut short.
    ::unlink(WithSuffix(file_, ".new").c_str());
    ::unlink(WithSuffix(file_, ".bak.new").c_str());
    RemoveTemporaryFilesOf(file_);
    RemoveTemporaryFilesOf(BackupPath());
    try {
        if (const std::filesystem::path target = SaveTarget(file_); target != file_) RemoveTemporaryFilesOf(target);
    } catch (const IOException&) {
        // A link that is refused: nothing is written through it, so nothing is left there.
    }
}

namespace {

// The unsaved copies beside `file` ("<file>.unsaved-<time>", regular files),
// the newest first.
std::vector<std::filesystem::path> UnsavedCopiesOf(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".unsaved-";
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file(error)) continue;
        found.emplace_back(it->last_write_time(error), it->path());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> paths;
    for (auto& [time, path] : found) paths.push_back(std::move(path));
    return paths;
}

}  // namespace

bool PreferencesStore::LoadUnsavedCopy() {
    const std::vector<std::filesystem::path> copies = UnsavedCopiesOf(file_);
    if (copies.empty()) return false;
    std::error_code error;
    const std::filesystem::path& newest = copies.front();
    const auto copyTime = std::filesystem::last_write_time(newest, error);
    if (error) return false;
    const auto fileTime = std::filesystem::last_write_time(file_, error);
    const bool savedSince = !error && fileTime >= copyTime;
    PropertyListReadNotes notes;
    DictionaryRef copy;
    try {
        copy = ReadPropertyListFile(newest, &notes, largestReadable_);
    } catch (const RuntimeException&) {
        return false;  // the file loads instead
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (savedSince) {
        // A run that loaded the copy removed it once the file held it: the
        // file was put in place after the copy was made (a copy put back by
        // hand, a restore). What the copy holds is not lost unless the
        // file holds it too.
        KeepUnloadedCopy(copies, *copy);
        return false;
    }
    root_ = std::move(copy);
    source_ = Source::Unsaved;
    unsaved_ = newest;
    std::string message = "Marquell could not save its preferences when it last ran; what it held then was kept in " +
                          newest.string() + " and is loaded now";
    message += std::filesystem::exists(file_, error) ? " (the preferences file as it was is kept as " +
                                                           BackupPath().string() + ")."
                                                     : ".";
    SaveRecovered(message);
    // The file holds the copy now, which stands for the older ones too.
    if (!dirty_) RemoveFiles(copies);
    ReportNotice(message);
    TellRenamedKeys(newest, notes.renamed);
    TellSkippedValues(newest, notes.skipped, {});
    return true;
}

void PreferencesStore::KeepUnloadedCopy(const std::vector<std::filesystem::path>& copies,
                                        const Dictionary& copy) const {
    const std::filesystem::path& newest = copies.front();
    bool same = false;
    try {
        const DictionaryRef file = ReadPropertyListFile(file_, nullptr, largestReadable_);
        same = WritePropertyList(*file) == WritePropertyList(copy);
    } catch (const RuntimeException&) {
        // A file that does not read holds nothing of the copy; its load tells of it.
    } catch (const std::bad_alloc&) {
    }
    if (same) {
        RemoveFiles(copies);  // the file holds it all
        return;
    }
    ReportNotice("Marquell found " + newest.string() + ", what it held when it could not save its preferences, "
                 "and did not load it: the preferences file " + file_.string() + " was saved after it. The copy "
                 "is kept; to use it, quit Marquell and put it in place of the preferences file.");
}

void PreferencesStore::RemoveFiles(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) ::unlink(file.c_str());
}

void PreferencesStore::Load() {
    root_ = std::make_shared<Dictionary>();
    source_ = Source::Nothing;
    dirty_ = false;
    PropertyListReadNotes notes;
    try {
        SaveTarget(file_);  // a link is read only when its target is saved into
        if (Writable() && unsaved_.empty() && LoadUnsavedCopy()) return;
        root_ = ReadPropertyListFile(file_, &notes, largestReadable_);
        source_ = Source::File;
    } catch (const std::bad_alloc&) {
        // The bound let the file in, yet it does not fit: too large all the same.
        root_ = std::make_shared<Dictionary>();
        StopSaving();
        ReportNotice("The preferences file " + file_.string() + " could not be loaded: there is not enough memory "
                     "for it." + std::string(kLeftAsItIs) + " Marquell starts with empty preferences; with more "
                     "memory free, the next start reads the file.");
        return;
    } catch (const IOException& error) {
        if (error.ErrorNumber() == ENOENT) {
            LoadInPlaceOfMissingFile();
            return;
        }
        if (error.ErrorNumber() == EFBIG) {
            StopSaving();
            ReportNotice("The preferences file " + TooLargeText(file_) + "." + std::string(kLeftAsItIs) +
                         " Marquell starts with empty preferences; with more memory free, the next start reads "
                         "the file.");
            return;
        }
        RecoverFromDamage(error.Message(), nullptr);
        return;
    } catch (const RuntimeException& error) {
        RecoverFromDamage(error.Message(), nullptr);
        return;
    }
    TellRenamedKeys(file_, notes.renamed);
    TellSkippedValues(file_, notes.skipped, notes.skipped.empty() ? std::filesystem::path() : KeepCopy());
}

std::filesystem::path PreferencesStore::KeepCopy() const {
    const std::string base = file_.string() + ".unread-" + Timestamp();
    std::filesystem::path copy = base;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(copy)); ++n) {
        copy = base + "-" + std::to_string(n);
    }
    try {
        WriteFileAtomically(copy, ReadWholeFile(file_, largestReadable_), 0600);
    } catch (const RuntimeException&) {
        return {};
    }
    return copy;
}

std::filesystem::path PreferencesStore::MoveAside() {
    const std::string base = file_.string() + ".damaged-" + Timestamp();
    std::filesystem::path aside = base;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    if (::rename(file_.c_str(), aside.c_str()) != 0) return {};
    return aside;
}

PreferencesStore::BackupLoad PreferencesStore::LoadBackup(const std::function<bool(const Dictionary&)>& sound,
                                                          std::string& why) {
    PropertyListReadNotes notes;
    try {
        DictionaryRef backup = ReadPropertyListFile(BackupPath(), &notes, largestReadable_);
        if (sound && !sound(*backup)) {
            why = "it does not hold what Marquell stores";
            return BackupLoad::Unusable;
        }
        root_ = std::move(backup);
        source_ = Source::Backup;
    } catch (const IOException& error) {
        if (error.ErrorNumber() == EFBIG) {
            why = TooLargeText(BackupPath());
            return BackupLoad::TooLarge;
        }
        why = error.Message();
        return BackupLoad::Unusable;
    } catch (const RuntimeException& error) {
        why = error.Message();
        return BackupLoad::Unusable;
    }
    TellRenamedKeys(BackupPath(), notes.renamed);
    TellSkippedValues(BackupPath(), notes.skipped, {});
    return BackupLoad::Loaded;
}

void PreferencesStore::LoadInPlaceOfMissingFile() {
    struct stat info {};
    if (::lstat(BackupPath().c_str(), &info) != 0) return;  // first start
    std::string message = "The preferences file " + file_.string() + " was not found";
    std::string why;
    switch (LoadBackup(nullptr, why)) {
        case BackupLoad::Loaded:
            message += "; its previous copy " + BackupPath().string() + " was loaded instead.";
            SaveRecovered(message);
            break;
        case BackupLoad::TooLarge:
            message += ", and its " + RefuseLargeBackup(why);
            break;
        case BackupLoad::Unusable:
            message += ", and its previous copy " + BackupPath().string() + " could not be read (" + why +
                       "). Marquell starts with empty preferences.";
            break;
    }
    ReportNotice(message);
}

void PreferencesStore::RecoverFromDamage(const std::string& reason,
                                         const std::function<bool(const Dictionary&)>& sound) {
    root_ = std::make_shared<Dictionary>();
    source_ = Source::Nothing;
    dirty_ = false;
    std::string message = "The preferences file " + file_.string() + " could not be read (" + reason + ").";
    if (Writable()) {
        setAside_ = MoveAside();
        if (setAside_.empty()) {
            // It cannot be moved: saving over it would lose it, so this run saves nothing.
            StopSaving();
            message += " It could not be set aside either, so this run does not save its preferences.";
        } else {
            message += " It was kept as " + setAside_.string() + ".";
        }
    }
    std::string why;
    switch (LoadBackup(sound, why)) {
        case BackupLoad::Loaded:
            message += " The previous copy " + BackupPath().string() + " was loaded instead.";
            break;
        case BackupLoad::TooLarge:
            message += " Its " + RefuseLargeBackup(why);
            break;
        case BackupLoad::Unusable:
            message += " Marquell starts with empty preferences.";
            break;
    }
    SaveRecovered(message);
    ReportNotice(message);
}

void PreferencesStore::SaveRecovered(std::string& message) {
    if (!Writable()) return;
    try {
        WriteStoreFile(file_, BackupPath(), *root_);
        dirty_ = false;
    } catch (const RuntimeException& error) {
        dirty_ = true;
        message += " The preferences could not be saved as " + file_.string() + " yet (" + error.Message() +
                   "); Marquell saves them again with the next change and when it quits.";
    }
}

std::string PreferencesStore::RefuseLargeBackup(const std::string& why) {
    StopSaving();  // the save after next would put a file over it
    return "previous copy " + why + "." + std::string(kLeftAsItIs) + " Marquell starts with empty preferences.";
}

void PreferencesStore::StopSaving() {
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    lockFd_ = -1;
}

std::string PreferencesStore::TooLargeText(const std::filesystem::path& path) const {
    struct stat info {};
    const std::uintmax_t size = ::stat(path.c_str(), &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    const std::uintmax_t available = static_cast<std::uintmax_t>(largestReadable_) * kLoadPeakPerFileByte;
    return path.string() + " is too large to be read: it holds " + MemoryText(size, true) +
           ", and loading it takes about " + MemoryText(size * kLoadPeakPerFileByte, true) +
           " of memory, more than the " + MemoryText(available, false) + " available now";
}

void PreferencesStore::Recover(std::string_view reason, const std::function<bool(const Dictionary&)>& sound) {
    WaitForBackgroundSaves();  // the file is set aside: no write may be under way
    if (source_ == Source::Unsaved) {
        // The copy kept at the last run does not hold what Marquell stores:
        // the file (as it was saved over) loads instead.
        ReportNotice("The copy " + unsaved_.string() + " cannot be used (" + std::string(reason) +
                     "); the preferences file is loaded instead.");
        Load();
        if (!sound || sound(*root_)) return;
    }
    if (source_ == Source::File) {
        RecoverFromDamage(std::string(reason), sound);
        return;
    }
    const bool fromBackup = source_ == Source::Backup;
    root_ = std::make_shared<Dictionary>();
    source_ = Source::Nothing;
    dirty_ = false;
    if (!fromBackup) return;  // it was empty already
    std::string message = "The previous copy of the preferences, " + BackupPath().string() +
                          ", cannot be used either (" + std::string(reason) + "). Marquell starts with empty "
                          "preferences.";
    SaveRecovered(message);  // the file holds what was given up
    ReportNotice(message);
}

Variant PreferencesStore::CopyValue(std::string_view key) const {
    const Variant* value = root_->Find(Variant(key));
    return value != nullptr ? CopyPropertyListValue(*value) : Variant();
}

const Variant* PreferencesStore::Find(std::string_view key) const { return root_->Find(Variant(key)); }

void PreferencesStore::AdoptValue(std::string_view key, Variant value) {
    if (value.IsNil()) {
        SetValue(key, value);
        return;
    }
    CheckPropertyListValue(value);
    root_->Set(Variant(key), std::move(value));
    dirty_ = true;
}

void PreferencesStore::AdoptValueUnchecked(std::string_view key, Variant value) {
    if (value.IsNil()) {
        SetValue(key, value);
        return;
    }
    root_->Set(Variant(key), std::move(value));
    dirty_ = true;
}

void PreferencesStore::SetValue(std::string_view key, const Variant& value) {
    if (value.IsNil()) {
        if (root_->RemoveIfPresent(Variant(key))) dirty_ = true;
        return;
    }
    root_->Set(Variant(key), CopyPropertyListValue(value));
    dirty_ = true;
}

bool PreferencesStore::HasKey(std::string_view key) const { return root_->HasKey(Variant(key)); }

std::vector<std::string> PreferencesStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(root_->Count()));
    for (const auto& entry : *root_) keys.push_back(entry.key.ToString());
    return keys;
}

// The store's writer thread. The main thread hands it a copy of the store's
// top level (Hand); the thread turns the newest one into the document and
// writes it, then leaves what the store is to be told (the outcome of each
// write) behind the mutex and wakes the main thread through an eventfd, whose
// notifier tells the store from the event loop (what is still untold when the
// writer ends is dropped). What the two threads share is behind the mutex;
// the values a copy shares with the store are only read on both sides (the
// store never changes a stored value in place). The writer ends with the
// store, after writing the save still waiting.
class PreferencesStore::Writer {
public:
    // IOException when the main thread cannot be woken (no eventfd).
    explicit Writer(PreferencesStore& store)
        : store_(&store),
          file_(store.FilePath()),
          backup_(store.BackupPath()),
          wake_(OpenWake()),
          notifier_(wake_, QSocketNotifier::Read),
          thread_([this] { Run(); }) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { TellStore(); });
    }

    ~Writer() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        notifier_.setEnabled(false);
        ::close(wake_);
    }

    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Hands over the values of a save; it replaces the save still waiting.
    void Hand(DictionaryRef root) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_ = std::move(root);
        }
        changed_.notify_all();
    }

    bool Pending() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waiting_ != nullptr || writing_;
    }

    // Drops the save still waiting, if any; returns whether there was one.
    bool DropWaiting() {
        DictionaryRef dropped;
        const std::lock_guard<std::mutex> lock(mutex_);
        dropped = std::move(waiting_);
        waiting_.reset();
        return dropped != nullptr;
    }

    void WaitUntilNotWriting() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !writing_; });
    }

    void WaitUntilIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !writing_ && waiting_ == nullptr; });
    }

    // Whether the last write failed (no later one succeeded); the caller
    // takes it on (it saves again), so it is cleared.
    bool TakeFailure() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(failed_, false);
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || waiting_ != nullptr; });
            if (waiting_ == nullptr) return;  // stopped, everything written
            DictionaryRef root = std::move(waiting_);
            waiting_.reset();
            writing_ = true;
            lock.unlock();
            std::string failure;
            std::string notice;
            try {
                WriteStoreFile(file_, backup_, *root, notice);
            } catch (const RuntimeException& error) {
                failure = error.Message();
            } catch (const std::exception& error) {
                failure = error.what();
            } catch (...) {
                failure = "an unknown failure";
            }
            // Values the store has replaced since are freed here, off the main thread.
            root.reset();
            lock.lock();
            failed_ = !failure.empty();
            try {
                untold_.push_back(Outcome{std::move(failure), std::move(notice)});
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
            } catch (...) {
                // No memory to tell the main thread: the failure still counts (above).
            }
            writing_ = false;
            changed_.notify_all();
        }
    }

    static int OpenWake() {
        const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) {
            throw IOException(std::string("The preferences cannot be saved in the background (eventfd: ") +
                              std::strerror(errno) + ").");
        }
        return fd;
    }

    // On the main thread, from its event loop: tells the store what the
    // writes since the last time came to, in their order.
    void TellStore() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        std::vector<Outcome> told;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            told.swap(untold_);
        }
        PreferencesStore* const store = store_;  // telling it may end the writer
        for (const Outcome& outcome : told) store->BackgroundWriteDone(outcome.failure, outcome.notice);
    }

    // What one write came to: why it failed (empty when it did not) and what
    // the user is to be told about the values written.
    struct Outcome {
        std::string failure;
        std::string notice;
    };

    PreferencesStore* const store_;
    const std::filesystem::path file_;
    const std::filesystem::path backup_;
    // Written by the writer thread after each write; read (and its notifier
    // made and used) on the main thread, which made the writer.
    const int wake_;
    QSocketNotifier notifier_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    DictionaryRef waiting_;  // the newest save not yet taken
    std::vector<Outcome> untold_;  // outcomes of writes the store has not been told yet
    bool writing_ = false;
    bool failed_ = false;
    bool stop_ = false;

    std::thread thread_;  // last: runs once everything above is there
};

bool PreferencesStore::Synchronize() {
    FinishBackgroundWrite();
    if (!dirty_) return true;
    if (!Writable()) return false;
    WriteStoreFile(file_, BackupPath(), *root_);
    dirty_ = false;
    source_ = Source::File;
    failureTold_ = false;
    return true;
}

bool PreferencesStore::SynchronizeInBackground() {
    if (QCoreApplication::instance() == nullptr) return Synchronize();
    if (writer_ && writer_->TakeFailure()) dirty_ = true;
    if (!dirty_) return true;
    if (!Writable()) return false;
    if (!writer_) {
        try {
            writer_ = std::make_unique<Writer>(*this);
        } catch (const std::exception&) {
            // No writer thread can be made (no descriptor to wake the main
            // thread with, no room for a thread's stack under a memory
            // limit): this save is written here, a failure told as a
            // background one is (once; the values stay for the next save),
            // and the next save tries the thread again.
            try {
                return Synchronize();
            } catch (const IOException& error) {
                BackgroundWriteDone(error.Message(), {});
            } catch (const std::bad_alloc&) {
                BackgroundWriteDone("there is not enough memory", {});
            }
            return true;
        }
    }
    writer_->Hand(root_->Clone());
    dirty_ = false;
    source_ = Source::File;
    return true;
}

bool PreferencesStore::BackgroundSavePending() const { return writer_ && writer_->Pending(); }

bool PreferencesStore::HasUnsavedChanges() const { return dirty_ || BackgroundSavePending() || failureTold_; }

std::filesystem::path PreferencesStore::WriteUnsavedCopy(
    const std::vector<std::pair<std::string_view, Variant>>& values) const {
    const DictionaryRef root = root_->Clone();  // the values themselves shared
    for (const auto& [key, value] : values) root->Set(Variant(key), value);
    const std::string base = file_.string() + ".unsaved-" + Timestamp();
    std::filesystem::path copy = base;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(copy)); ++n) {
        copy = base + "-" + std::to_string(n);
    }
    std::string notice;
    WriteFileAtomically(copy, [&](const PropertyListSink& write) { WritePropertyList(*root, write, notice); }, 0600);
    return copy;
}

void PreferencesStore::WaitForBackgroundSaves() {
    if (writer_) writer_->WaitUntilIdle();
}

void PreferencesStore::FinishBackgroundWrite() {
    if (!writer_) return;
    if (writer_->DropWaiting()) dirty_ = true;
    writer_->WaitUntilNotWriting();
    if (writer_->TakeFailure()) dirty_ = true;
}

void PreferencesStore::BackgroundWriteDone(const std::string& failure, const std::string& notice) {
    if (!notice.empty()) ReportNotice(notice);
    if (failure.empty()) {
        failureTold_ = false;
        return;
    }
    if (failureTold_) return;
    failureTold_ = true;
    ReportNotice("The preferences (sessions and groups included) could not be saved to " + file_.string() + " (" +
                 failure + "). The changes are kept: Marquell saves them again with the next change and when it "
                 "quits.");
}

}  // namespace fw
