#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The per-user registry as files: one folder per key under a root folder, the key's string
// values as "name=value" lines in the key folder's file ".values". Key paths are written with
// backslashes as on Windows and compared without regard to letter case, as Windows does.
namespace fw::platform {

class RegistryStore {
public:
    // FRAMEWICK_REGISTRY_ROOT when set, else $XDG_CONFIG_HOME/Corvalith/Registry
    // (~/.config/Corvalith/Registry when XDG_CONFIG_HOME is unset).
    static QString defaultRoot();

    explicit RegistryStore(QString root = defaultRoot());

    const QString& root() const { return m_root; }

    // Creates the key with all missing parents; true when it exists afterwards.
    bool createKey(const QString& key);
    bool keyExists(const QString& key) const;
    // Writes one string value, creating the key if needed.
    bool setString(const QString& key, const QString& name, const QString& value);
    std::optional<QString> readString(const QString& key, const QString& name) const;
    // Every value of the key in file order; empty when the key is missing.
    QList<QPair<QString, QString>> values(const QString& key) const;
    // Deletes a key that has no subkeys: its values and its folder. False when the key is
    // missing or still has subkeys (as the registry refuses those too).
    bool deleteKey(const QString& key);

private:
    // The key's folder, matching existing folders case-insensitively; empty when a component
    // is not a valid key name or (without create) the key does not exist.
    QString keyFolder(const QString& key, bool create) const;
    bool writeValues(const QString& folder, const QList<QPair<QString, QString>>& values) const;

    QString m_root;
};

} // namespace fw::platform
