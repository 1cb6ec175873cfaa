#include "app/settings_store.h"

#include "util/file_name.h"
#include "util/file_system.h"
#include "util/path.h"
#include <QDir>
// Values go in and out as UTF-8 bytes through QString; SimpleIni needs no converter of its own.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <string>

namespace {

constexpr char kSection[] = "Tessarine Win16";

bool isQuoted(const QString& value) {
    return value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
}

// SimpleIni trims blanks around a value and ends it at a line break. A value that would lose
// something that way, or that is itself wrapped in double quotes, is written in double quotes
// with "\", line feed and carriage return escaped; everything else is written as it is.
bool needsQuotes(const QString& value) {
    if (value.isEmpty()) return false;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    return blank(value.front()) || blank(value.back()) || value.contains(u'\n') ||
           value.contains(u'\r') || isQuoted(value);
}

QString encode(const QString& value) {
    if (!needsQuotes(value)) return value;
    QString text = value;
    text.replace(u'\\', u"\\\\"_qs).replace(u'\n', u"\\n"_qs).replace(u'\r', u"\\r"_qs);
    return u'"' + text + u'"';
}

QString decode(const QString& stored) {
    if (!isQuoted(stored)) return stored;
    QString value;
    const QStringView text = QStringView(stored).mid(1, stored.size() - 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // An unknown escape, as in a hand-written "C:\temp", keeps its backslash.
        if (text[i] == u'\\' && (next == u'\\' || next == u'n' || next == u'r')) {
            value += next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\\';
            ++i;
        } else {
            value += text[i];
        }
    }
    return value;
}

} // namespace

struct SettingsStore::Ini {
    CSimpleIniA data{/*a_bIsUtf8=*/true};
};

SettingsStore::SettingsStore(QString filePath)
    : path_(std::move(filePath)), ini_(std::make_unique<Ini>()) {
    const std::optional<QByteArray> bytes = readWholeFile(path_);
    if (bytes) ini_->data.LoadData(bytes->constData(), size_t(bytes->size()));
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath() {
    // The folder QStandardPaths names for GenericConfigLocation, taken by its bytes (Qt would
    // lose a home folder whose name is not UTF-8): XDG_CONFIG_HOME when it is absolute, else
    // ~/.config.
    QByteArray folder = qgetenv("XDG_CONFIG_HOME");
    if (!folder.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        folder = (home.isEmpty() ? QByteArray("/") : home) + "/.config";
    }
    return QDir::cleanPath(decodeFileName(folder)) + u"/TESSAR.INI"_qs;
}

QString SettingsStore::read(const QString& key, const QString& defaultValue) const {
    const char* stored = ini_->data.GetValue(kSection, key.toUtf8().constData(), nullptr);
    // A value keeps its bytes, as a folder's name that is not UTF-8 must.
    return stored ? decode(decodeFileName(stored)) : defaultValue;
}

void SettingsStore::write(const QString& key, const QString& value) {
    if (ini_->data.SetValue(kSection, key.toUtf8().constData(),
                            encodeFileName(encode(value)).constData()) < 0)
        lostWrite_ = true;
}

bool SettingsStore::commit() {
    // A value the memory could not take would be missing from the file: that is no success.
    if (lostWrite_) return false;
    std::string text;
    if (ini_->data.Save(text) < 0) return false;
    // The whole file goes to a temporary beside it and replaces the old one only when complete.
    makeFolders(Dir_Get(absolutePath(path_)));
    return replaceFile(path_, QByteArray(text.data(), qsizetype(text.size())));
}

bool SettingsStore::deleteAll() {
    ini_->data.Reset();
    lostWrite_ = false;
    return removeFile(path_);
}

bool readBool(const SettingsStore& store, const QString& key, bool defaultValue) {
    const QString text = store.read(key, QString()).toLower();
    if (text == u"true" || text == u"-1" || text == u"1") return true;
    if (text == u"false" || text == u"0") return false;
    return defaultValue;
}

int readInt(const SettingsStore& store, const QString& key, int defaultValue) {
    bool ok = false;
    const int value = store.read(key, QString()).toInt(&ok);
    return ok ? value : defaultValue;
}

void writeBool(SettingsStore& store, const QString& key, bool value) {
    store.write(key, value ? u"True"_qs : u"False"_qs);
}

void writeInt(SettingsStore& store, const QString& key, int value) {
    store.write(key, QString::number(value));
}
