#pragma once
// The profile store: one INI file (TESSAR.INI), section "Tessarine Win16", text keys and values.
// Read a key with a default, write a key, commit the writes to the file, delete all. Writes are
// collected in memory, so a close that saves every key writes the file once.

#include <QString>
#include <memory>

class SettingsStore {
  public:
    // The file is read once here; a missing file reads as empty.
    explicit SettingsStore(QString filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // TESSAR.INI in the user's configuration folder (~/.config).
    static QString defaultPath();

    QString read(const QString& key, const QString& defaultValue) const;
    // Changes the key in memory; the next commit() writes it.
    void write(const QString& key, const QString& value);
    // Writes the whole file once, atomically. Returns false when it could not be written; the old
    // file is then left whole and the writes stay pending for another commit.
    bool commit();
    // Removes the file and forgets every key, pending writes included.
    bool deleteAll();

    const QString& filePath() const { return path_; }

  private:
    QString path_;
    struct Ini;
    std::unique_ptr<Ini> ini_;
    bool lostWrite_ = false;
};

// Typed reads and writes on top of the store. A value that does not convert gives the default.
bool readBool(const SettingsStore& store, const QString& key, bool defaultValue);
int readInt(const SettingsStore& store, const QString& key, int defaultValue);
void writeBool(SettingsStore& store, const QString& key, bool value);
void writeInt(SettingsStore& store, const QString& key, int value);
