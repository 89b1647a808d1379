#pragma once
// Settings sets of the Terminal: named looks (font and colours) that a
// tab shows, each with an id (the text of a number). They live in the
// Terminal's own preferences file, $XDG_CONFIG_HOME/marquell-terminal/
// preferences.json (~/.config when XDG_CONFIG_HOME is unset), which is written
// with the built-in sets when it is missing. A damaged file is left as it is;
// the built-in sets are used and a notice goes to standard error.
//
// File format:
//   { "defaultSettings": "Basic",
//     "settingsSets": [ { "id": "1", "name": "Basic",
//                         "foreground": "#1e1e1e", "background": "#ffffff",
//                         "cursor": "#7f7f7f", "selection": "#b4d5fe" }, ... ] }
// A set may name its font's family ("fontFamily": "Liberation Mono") and
// size ("fontSize", points); a set that names none shows the desktop's
// fixed-width font, in its size (the built-in sets name neither).
//
// The Terminal reads and writes the file (SettingsStore::Load); the
// application reads it without writing (SettingsStore::Read) to list the
// sets while no Terminal runs.

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace terminal {

struct SettingsSet {
    std::string id;
    std::string name;
    std::optional<double> fontSize;  // points; none: the desktop's fixed-width font's size
    QColor foreground;
    QColor background;
    QColor cursor;
    QColor selection;
    std::string fontFamily;  // empty: the desktop's fixed-width font
};

class SettingsStore {
public:
    // The built-in sets: Basic, Pro, Homebrew and Ocean.
    static std::vector<SettingsSet> BuiltIn();
    static QString DefaultPath();

    SettingsStore();  // the built-in sets, nothing read

    // What the Terminal finds in the file at `path`, which is neither
    // written nor changed: its sets in their order, or the built-in sets
    // when it is missing. When it cannot be read or is damaged, the built-in
    // sets and `problem` says why, in a sentence that names the file (the
    // Terminal's own rule). Never throws.
    struct FileSets {
        std::vector<SettingsSet> sets;
        std::string defaultName;
        bool missing = false;
        std::optional<std::string> problem;
    };
    static FileSets Read(const QString& path);

    // Reads `path`; writes the built-in sets there when it does not exist.
    // Never throws: a file that cannot be read or written, or is damaged,
    // leaves the built-in sets in use and tells why on standard error.
    void Load(const QString& path);

    const std::vector<SettingsSet>& Sets() const { return sets_; }
    // By name: an exact match first, else one that differs only in case.
    const SettingsSet* FindByName(const std::string& name) const;
    const SettingsSet* FindById(const std::string& id) const;
    // The set new tabs use.
    const SettingsSet& Default() const;

private:
    std::vector<SettingsSet> sets_;
    std::string defaultName_;
};

}  // namespace terminal
