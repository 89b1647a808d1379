#include "platform/scripting/TerminalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <set>
#include <stdexcept>

#include <sys/stat.h>

#include "platform/core/Errors.h"

namespace terminal {

namespace {

constexpr double kMinFontSize = 4;
constexpr double kMaxFontSize = 96;

SettingsSet Make(const char* id, const char* name, const char* fg, const char* bg, const char* cursor,
                 const char* selection) {
    return SettingsSet{id, name, std::nullopt, QColor(fg), QColor(bg), QColor(cursor), QColor(selection), {}};
}

QJsonObject ToJson(const SettingsSet& set) {
    QJsonObject o;
    o.insert("id", QString::fromStdString(set.id));
    o.insert("name", QString::fromStdString(set.name));
    if (set.fontSize) o.insert("fontSize", *set.fontSize);
    o.insert("foreground", set.foreground.name());
    o.insert("background", set.background.name());
    o.insert("cursor", set.cursor.name());
    o.insert("selection", set.selection.name());
    if (!set.fontFamily.empty()) o.insert("fontFamily", QString::fromStdString(set.fontFamily));
    return o;
}

// Throws std::runtime_error naming what is wrong.
QColor ColorField(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(key);
    if (!v.isString()) throw std::runtime_error(std::string("\"") + key + "\" is missing or not a text");
    QColor color(v.toString());
    if (!color.isValid()) throw std::runtime_error(std::string("\"") + key + "\" is not a colour");
    return color;
}

std::vector<SettingsSet> Parse(const QByteArray& bytes, std::string& defaultName) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error("not JSON (" + error.errorString().toStdString() + ")");
    }
    if (!doc.isObject()) throw std::runtime_error("not a JSON object");
    const QJsonObject root = doc.object();
    const QJsonValue list = root.value("settingsSets");
    if (!list.isArray() || list.toArray().isEmpty()) throw std::runtime_error("\"settingsSets\" is missing or empty");
    std::vector<SettingsSet> sets;
    std::set<std::string> ids;
    std::set<std::string> names;
    for (const auto& item : list.toArray()) {
        if (!item.isObject()) throw std::runtime_error("a settings set is not an object");
        const QJsonObject o = item.toObject();
        SettingsSet set;
        if (!o.value("id").isString()) throw std::runtime_error("a settings set has no id");
        set.id = o.value("id").toString().toStdString();
        if (set.id.empty() || !std::all_of(set.id.begin(), set.id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            throw std::runtime_error("settings set id \"" + set.id + "\" is not a number");
        }
        if (!o.value("name").isString() || o.value("name").toString().isEmpty()) {
            throw std::runtime_error("settings set " + set.id + " has no name");
        }
        set.name = o.value("name").toString().toStdString();
        if (o.contains("fontSize")) {
            if (!o.value("fontSize").isDouble()) {
                throw std::runtime_error("settings set " + set.name + " has a font size that is not a number");
            }
            set.fontSize = o.value("fontSize").toDouble();
            if (*set.fontSize < kMinFontSize || *set.fontSize > kMaxFontSize) {
                throw std::runtime_error("settings set " + set.name + " has a font size out of range");
            }
        }
        set.foreground = ColorField(o, "foreground");
        set.background = ColorField(o, "background");
        set.cursor = ColorField(o, "cursor");
        set.selection = ColorField(o, "selection");
        if (o.contains("fontFamily")) {
            if (!o.value("fontFamily").isString()) {
                throw std::runtime_error("settings set " + set.name + " has a font family that is not a text");
            }
            set.fontFamily = o.value("fontFamily").toString().trimmed().toStdString();
        }
        if (!ids.insert(set.id).second) throw std::runtime_error("settings set id " + set.id + " appears twice");
        if (!names.insert(set.name).second) throw std::runtime_error("settings set " + set.name + " appears twice");
        sets.push_back(std::move(set));
    }
    defaultName.clear();
    if (root.contains("defaultSettings")) {
        if (!root.value("defaultSettings").isString()) throw std::runtime_error("\"defaultSettings\" is not a text");
        defaultName = root.value("defaultSettings").toString().toStdString();
        if (!names.count(defaultName)) throw std::runtime_error("\"defaultSettings\" names no settings set");
    }
    return sets;
}

// Creates the missing folders of `folder` with mode 0700 whatever the umask
// (folders that exist are left as they are).
void MakePrivateFolders(const QString& folder) {
    const std::string path = QFile::encodeName(QDir::cleanPath(folder)).toStdString();
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) == 0) ::chmod(part.c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

}  // namespace

std::vector<SettingsSet> SettingsStore::BuiltIn() {
    return {
        Make("1", "Basic", "#1e1e1e", "#ffffff", "#7f7f7f", "#b4d5fe"),
        Make("2", "Pro", "#f2f2f2", "#000000", "#9a9a9a", "#414141"),
        Make("3", "Homebrew", "#28fe14", "#000000", "#38fe27", "#0b3a07"),
        Make("4", "Ocean", "#ffffff", "#224fbc", "#9a9a9a", "#2a5ed6"),
    };
}

QString SettingsStore::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return base + "/marquell-terminal/preferences.json";
}

SettingsStore::SettingsStore() : sets_(BuiltIn()), defaultName_("Basic") {}

SettingsStore::FileSets SettingsStore::Read(const QString& path) {
    FileSets found{BuiltIn(), "Basic", false, std::nullopt};
    QFile file(path);
    if (!file.exists()) {
        found.missing = true;
        return found;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        found.problem = "could not read the preferences file " + path.toStdString() + ": " +
                        file.errorString().toStdString();
        return found;
    }
    try {
        std::string defaultName;
        auto sets = Parse(file.readAll(), defaultName);
        found.sets = std::move(sets);
        found.defaultName = defaultName.empty() ? found.sets.front().name : defaultName;
    } catch (const std::exception& e) {
        found.problem = "the preferences file " + path.toStdString() + " is damaged (" + e.what() + ")";
    }
    return found;
}

void SettingsStore::Load(const QString& path) {
    FileSets found = Read(path);
    sets_ = std::move(found.sets);
    defaultName_ = std::move(found.defaultName);
    if (found.problem) {
        fw::ReportNotice("Terminal: " + *found.problem + "; using the built-in settings sets.");
        return;
    }
    if (!found.missing) return;
    QJsonArray list;
    for (const auto& set : sets_) list.append(ToJson(set));
    QJsonObject root;
    root.insert("defaultSettings", QString::fromStdString(defaultName_));
    root.insert("settingsSets", list);
    MakePrivateFolders(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // The file is the user's alone (0600) whatever the umask; its mode is
    // set before anything is written into it.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(QJsonDocument(root).toJson()) < 0 || !out.commit()) {
        fw::ReportNotice("Terminal: could not write the preferences file " + path.toStdString() + ": " +
                         out.errorString().toStdString());
    }
}

const SettingsSet* SettingsStore::FindByName(const std::string& name) const {
    for (const auto& set : sets_) {
        if (set.name == name) return &set;
    }
    const QString wanted = QString::fromStdString(name);
    for (const auto& set : sets_) {
        if (QString::fromStdString(set.name).compare(wanted, Qt::CaseInsensitive) == 0) return &set;
    }
    return nullptr;
}

const SettingsSet* SettingsStore::FindById(const std::string& id) const {
    for (const auto& set : sets_) {
        if (set.id == id) return &set;
    }
    return nullptr;
}

const SettingsSet& SettingsStore::Default() const {
    const SettingsSet* set = FindByName(defaultName_);
    return set != nullptr ? *set : sets_.front();
}

}  // namespace terminal
