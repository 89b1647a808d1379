#pragma once
// The application's own preferences: one dictionary of values by key, kept as
// an XML property-list file (PropertyList.h) in the user's configuration
// folder, $XDG_CONFIG_HOME/marquell (or ~/.config/marquell) with the
// permissions 0700 for the folder and 0600 for the files.
//
// One store object per process serves the application's domain (Shared());
// the session tables, the window positions and the preferences window's
// settings all go through it. Values are those of a property list: texts,
// numbers, Booleans, dates, data, arrays and dictionaries.
//
// Files beside the preferences file <name>:
//   <name>.bak                the previous file, kept at every save
//   <name>.lock               locked (flock) by the one process that may save
//   <name>.new, <name>.bak.new  temporaries of a save in progress
//   <name>.damaged-<time>     a file that could not be read, set aside
//   <name>.unread-<time>      a copy of a file some values of which could not be read
//   <name>.unsaved-<time>     the values of a save that could not be written
//                             (WriteUnsavedCopy); the next start loads the
//                             newest one that is newer than the file instead
//                             of the file, tells the user, and saves it as
//                             the file (the file as it was becomes the backup),
//                             then removes the copies; a copy older than the
//                             file (one put back by hand) is kept and the
//                             user told of it, unless the file holds the same
//
// Saving (Synchronize) is atomic: a crash at any moment leaves either the
// previous file or the new one, complete; values set between two saves reach
// the file together. A save can also run off the main thread
// (SynchronizeInBackground), on the store's one writer thread. A file that cannot be read (missing permissions,
// truncated, not XML, not a property list with a dictionary at its root, not
// a regular file) does not stop the application: it is set aside, the user
// is told once (fw::ReportNotice), and the backup is loaded when it is sound,
// otherwise the store starts empty; what was loaded is written as the file at
// once, so the file exists again whatever ends the process next. A missing
// file with a backup beside it loads the backup the same way, with a notice.
// Nothing is read from a FIFO or a device in the file's place, and reading
// never waits on one. Loading reads a sound file in one pass (PropertyList.h),
// taking little memory besides the values; a file (or backup) larger than
// the memory available holds at the load's peak (LargestReadableFile) is
// too large: it is left as it is, the user is told, and the run saves
// nothing, so nothing is written over it; so is a file whose load runs out
// of memory all the same. Saving writes the document as it is made, a piece
// at a time, so a save takes far less memory than the load.
//
// The file may be a symbolic link (as dotfile managers keep such files) to a
// regular file of the user's own: it is read through the link, and saves
// replace the link's target (atomically, in the target's folder), so the
// link stays; the backup is kept beside the link. A link to anything else (nothing, a folder, a device, a file
// of another user) is refused like a damaged file: the link is set aside,
// its target untouched. Keys of one dictionary in the file that the
// store's dictionaries cannot keep apart (differing only in letter case) are
// all kept, the later ones under new keys (PropertyList.h), and the user is
// told once which. A value that cannot be read (an integer beyond the
// format's ranges, a date, real or data that does not read as one) is left
// out and the rest of the file loads: the user is told once which keys, and
// the file as it was is kept as a copy. A binary property list in the file's
// place is set aside with a notice that says how to convert it. Only the
// process holding the lock saves;
// a second instance reads the file, says once that it will not save, and its
// Synchronize refuses.
//
// Main thread only (the writer thread is the store's own and reads only
// values the store no longer changes: a stored value is never changed in
// place, a new value replaces it).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace fw {

// The folder of the application's configuration files: $XDG_CONFIG_HOME/marquell
// when XDG_CONFIG_HOME holds an absolute path, otherwise ~/.config/marquell.
std::filesystem::path ApplicationConfigFolder();

class PreferencesStore {
public:
    // The application's preferences domain (the file's name without ".plist").
    static constexpr std::string_view kDomain = "org.marquell.Marquell";
    // Loading a file takes at its peak about this many times the file's size
    // in memory (the file's values, the reader's buffers, the tables made
    // from them).
    static constexpr std::size_t kLoadPeakPerFileByte = 3;
    // The largest file the store reads now: what the memory this process can
    // still take (the system's available memory, less when the process's
    // control group or address-space limit leaves less) holds at the load's
    // peak. A bound against files that never end, not a judgement of the file.
    static std::size_t LargestReadableFile();

    // Where the content came from when the store was opened (or recovered).
    enum class Source {
        Nothing,  // no file (or nothing sound): the store started empty
        File,     // the preferences file
        Backup,   // the backup, because the file was damaged or missing
        Unsaved,  // a copy of values the last run could not save (<file>.unsaved-<time>)
    };

    // Opens the store kept in `file`: creates its folder (0700) when needed,
    // takes the lock when no other process holds it, and loads the file.
    explicit PreferencesStore(std::filesystem::path file);
    // The same, reading no file larger than `largestReadableFile` bytes.
    PreferencesStore(std::filesystem::path file, std::size_t largestReadableFile);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The store of the application's domain, opened at the first call
    // (ApplicationConfigFolder() / "<kDomain>.plist").
    static std::shared_ptr<PreferencesStore> Shared();
    // Drops the shared store (its lock is released once no one holds it); the
    // next Shared() opens it again, from the configuration folder of that
    // moment. For tests.
    static void ResetShared();

    const std::filesystem::path& FilePath() const { return file_; }
    std::filesystem::path BackupPath() const;
    std::filesystem::path LockPath() const;
    // This process holds the lock and may save.
    bool Writable() const { return lockFd_ >= 0; }
    Source LoadedFrom() const { return source_; }
    // Where the last damaged file was set aside; empty when none was.
    const std::filesystem::path& SetAsidePath() const { return setAside_; }

    // A copy of the value stored under `key` (containers copied, so changing
    // it changes nothing stored); nil when the key is not stored.
    Variant CopyValue(std::string_view key) const;
    // The value stored under `key` itself, to read only (nothing is copied,
    // so a large table costs no memory of its own); null when the key is not
    // stored. Valid until the store next changes.
    const Variant* Find(std::string_view key) const;
    // Stores a copy of `value` under `key`; nil removes the key.
    // fw::TypeMismatchException for a value without a property-list form
    // (nothing is changed then). Kept in memory until Synchronize.
    void SetValue(std::string_view key, const Variant& value);
    // Stores `value` itself under `key`, without a copy: for a value made
    // for the store (a table's stored form), which its maker hands over and
    // changes no more. Checked as SetValue checks it.
    void AdoptValue(std::string_view key, Variant value);
    // Stores `value` itself as AdoptValue does, without reading it through:
    // for a value its maker has made of texts and dictionaries only (a
    // table's stored form), which would otherwise be read entry by entry at
    // every save. Nil removes the key.
    void AdoptValueUnchecked(std::string_view key, Variant value);
    bool HasKey(std::string_view key) const;
    std::vector<std::string> Keys() const;

    // Saves the values changed since the last save (atomically, keeping the
    // previous file as the backup). Returns true when the file holds the
    // store's content afterwards; false when this process may not save
    // (another instance holds the lock). fw::IOException when writing fails;
    // the previous file is then untouched.
    // Waits for a background save being written and writes any save still
    // waiting for the writer itself (here), so a newer save never comes
    // before an older one.
    bool Synchronize();

    // Saves as Synchronize does, without waiting for the file: the store's
    // values as they are now (a copy of its top level that shares the values,
    // which the store never changes in place) go to the store's writer
    // thread, which makes the document and writes it atomically. Returns at
    // once; false when this process may not save. When the writer thread
    // cannot be made (no file descriptor left to wake the main thread with,
    // no room for its stack under a memory limit), the save is written at once
    // as Synchronize writes it (and throws as it does). Saves are written in the
    // order they were asked for; one asked for while another is being written
    // waits, replacing any save that was waiting (it holds the same changes
    // and newer ones). A failed write loses nothing: the values stay in
    // memory and the next save (Synchronize at the latest) writes them again;
    // the user is told once (fw::ReportNotice, on the main thread, from its
    // event loop), until a save succeeds again. Without an application object
    // (no event loop to report from) it synchronises at once.
    bool SynchronizeInBackground();
    // A background save is waiting for the writer or being written.
    bool BackgroundSavePending() const;
    // Values set since the last save that reached the file (or a save of
    // them waiting, being written, or failed).
    bool HasUnsavedChanges() const;
    // Writes the store's values, with `values` (key, value) in place of
    // theirs, as "<file>.unsaved-<time>" beside the file (0600, atomically, a
    // piece at a time), where the next start finds it; the file and the
    // store's values stay as they are. Returns the copy's path; throws
    // fw::IOException (or what the writing ran into) when it cannot be written.
    std::filesystem::path WriteUnsavedCopy(const std::vector<std::pair<std::string_view, Variant>>& values) const;
    // Waits until every background save asked for has been written (or has failed).
    void WaitForBackgroundSaves();

    // Declares the content loaded from the file damaged for a reason the
    // store cannot see itself (a value of the wrong kind under a key the
    // application relies on): sets the file aside, tells the user once, and
    // loads the backup when it reads and `sound` accepts it, otherwise starts
    // empty. When the content already came from the backup, that is given up
    // too (with a notice) and the store starts empty. What the store holds
    // then is written as the file at once.
    void Recover(std::string_view reason, const std::function<bool(const Dictionary&)>& sound);

private:
    // What loading the backup came to.
    enum class BackupLoad {
        Loaded,
        Unusable,  // missing, damaged, or not accepted by `sound`
        TooLarge,  // larger than the store reads: left as it is
    };

    void TakeLock();
    void Load();
    // The file is missing: loads the backup when there is one.
    void LoadInPlaceOfMissingFile();
    // Loads the newest unsaved copy when it is newer than the file (or the
    // file is missing) and, once the file holds it, removes it and the older
    // copies; false when there is none, it cannot be read, or the file was
    // saved after it (KeepUnloadedCopy).
    bool LoadUnsavedCopy();
    // The newest of `copies` (holding `copy`) is not loaded, the file being
    // newer: removed with the older ones when the file holds the same
    // values, else kept and the user told of it by name.
    void KeepUnloadedCopy(const std::vector<std::filesystem::path>& copies, const Dictionary& copy) const;
    static void RemoveFiles(const std::vector<std::filesystem::path>& files);
    // Sets the file aside and loads the backup (when sound) or nothing.
    void RecoverFromDamage(const std::string& reason, const std::function<bool(const Dictionary&)>& sound);
    // `why` is told why a backup that exists was not loaded.
    BackupLoad LoadBackup(const std::function<bool(const Dictionary&)>& sound, std::string& why);
    // After a recovery: writes what the store holds as the file at once;
    // when that fails, the values wait for the next save and `message` says so.
    void SaveRecovered(std::string& message);
    // This run saves nothing (the lock is given up).
    void StopSaving();
    // The backup is too large to read (`why` says so): this run saves
    // nothing; returns what the user is told, from "previous copy" on.
    std::string RefuseLargeBackup(const std::string& why);
    // What the user is told of `path` being too large to read.
    std::string TooLargeText(const std::filesystem::path& path) const;
    std::filesystem::path MoveAside();
    // Copies the file to a new timestamped name beside it; empty on failure.
    std::filesystem::path KeepCopy() const;
    // Drops a background save still waiting (its values are saved by the
    // caller, with newer ones) and waits for the one being written.
    void FinishBackgroundWrite();
    // Told on the main thread after each background write.
    void BackgroundWriteDone(const std::string& failure, const std::string& notice);

    class Writer;

    std::filesystem::path file_;
    std::size_t largestReadable_;
    DictionaryRef root_;
    bool dirty_ = false;
    int lockFd_ = -1;
    Source source_ = Source::Nothing;
    std::filesystem::path setAside_;
    // The unsaved copy loaded in place of the file, if any.
    std::filesystem::path unsaved_;
    // The user was told of a failed background save, and no save has succeeded since.
    bool failureTold_ = false;
    // Made at the first background save; ends (after writing what it holds) with the store.
    std::unique_ptr<Writer> writer_;
};

}  // namespace fw
