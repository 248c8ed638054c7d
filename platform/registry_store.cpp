/*
 * Keeps keys and string values in plain folders and files. Key operations first turn a key path
 * into a folder through keyFolder, where an empty result means failure, and then work on that
 * folder's value file with readValues and writeValues. Between calls the object holds just the
 * root path, so a second store on the same root sees changes at once. Setting one value rewrites
 * the key's whole file.
 */
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace fw::platform {

namespace {

const QString kValuesFile = QStringLiteral(".values");

// Names and values may hold any character; escaping keeps one value on one line and lets the
// first unescaped "=" end the name.
QString escape(const QString& text, bool isName)
{
    // A name a=b is stored as a\=b, so with the value c the line reads a\=b=c. A value keeps its =
    // unescaped, since it runs to the end of the line.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (isName && c == QLatin1Char('='))
            out += QStringLiteral("\\=");
        else
            out += c;
    }
    return out;
}

// Reads one escaped field up to an unescaped `stop` (or the end of the line without one); `pos`
// moves past it.
QString unescape(const QString& line, qsizetype& pos, std::optional<QChar> stop)
{
    QString out;
    while (pos < line.size()) {
        const QChar c = line.at(pos++);
        if (stop && c == *stop)
            return out;
        // A character other than n or r after a backslash stands for itself, which covers the
        // escaped backslash and =. A backslash that ends the line has nothing to escape and is
        // kept.
        if (c == QLatin1Char('\\') && pos < line.size()) {
            const QChar next = line.at(pos++);
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                   : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                              : next;
        } else {
            out += c;
        }
    }
    return out;
}

bool validComponent(const QString& part)
{
    // Key parts become folder names: a slash, . or .. would lead to another folder, and a part
    // named .values would collide with the value file.
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
           && !part.contains(QLatin1Char('/')) && !part.contains(QChar(0)) && part != kValuesFile;
}

QList<QPair<QString, QString>> readValues(const QString& folder)
{
    QList<QPair<QString, QString>> values;
    QFile file(folder + QLatin1Char('/') + kValuesFile);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // The newline after the last value leaves an empty piece when split. A stored value takes
        // at least the = sign, so none is lost here.
        if (line.isEmpty())
            continue;
        qsizetype pos = 0;
        const QString name = unescape(line, pos, QLatin1Char('='));
        const QString value = unescape(line, pos, std::nullopt); // a value may hold any character
        values.append({name, value});
    }
    return values;
}

} // namespace

QString RegistryStore::defaultRoot()
{
    const QString overridden = qEnvironmentVariable("FRAMEWICK_REGISTRY_ROOT");
    if (!overridden.isEmpty())
        return overridden;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Corvalith/Registry");
}

RegistryStore::RegistryStore(QString root) : m_root(std::move(root)) {}

QString RegistryStore::keyFolder(const QString& key, bool create) const
{
    // Doubled, leading and trailing backslashes are ignored; a path of nothing else names no key.
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || m_root.isEmpty())
        return {};
    QString folder = m_root;
    for (const QString& part : parts) {
        if (!validComponent(part))
            return {};
        QString found;
        const QDir dir(folder);
        // Hidden folders are listed too because a key name may begin with a dot; keyExists would
        // otherwise miss such a key that createKey had just made.
        for (const QString& existing : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (existing.compare(part, Qt::CaseInsensitive) == 0) {
                found = existing;
                break;
            }
        }
        if (found.isEmpty()) {
            if (!create || !QDir().mkpath(folder + QLatin1Char('/') + part))
                return {};
            found = part;
        }
        // Continues with the spelling on disk: with SOFTWARE present, creating software\New makes
        // SOFTWARE/New.
        folder += QLatin1Char('/') + found;
    }
    return folder;
}

bool RegistryStore::createKey(const QString& key)
{
    return !keyFolder(key, true).isEmpty();
}

bool RegistryStore::keyExists(const QString& key) const
{
    return !keyFolder(key, false).isEmpty();
}

bool RegistryStore::writeValues(const QString& folder, const QList<QPair<QString, QString>>& values) const
{
    QSaveFile file(folder + QLatin1Char('/') + kValuesFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const auto& [name, value] : values)
        file.write((escape(name, true) + QLatin1Char('=') + escape(value, false) + QLatin1Char('\n')).toUtf8());
    // The new content replaces the old file here; after a failed write commit returns false and
    // the old values stay.
    return file.commit();
}

bool RegistryStore::setString(const QString& key, const QString& name, const QString& value)
{
    const QString folder = keyFolder(key, true);
    if (folder.isEmpty())
        return false;
    QList<QPair<QString, QString>> values = readValues(folder);
    bool replaced = false;
    // Value names are case-insensitive too: the first spelling written stays.
    for (auto& entry : values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        values.append({name, value});
    return writeValues(folder, values);
}

std::optional<QString> RegistryStore::readString(const QString& key, const QString& name) const
{
    const QString folder = keyFolder(key, false);
    if (folder.isEmpty())
        return std::nullopt;
    for (const auto& [n, v] : readValues(folder)) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

QList<QPair<QString, QString>> RegistryStore::values(const QString& key) const
{
    const QString folder = keyFolder(key, false);
    return folder.isEmpty() ? QList<QPair<QString, QString>>{} : readValues(folder);
}

bool RegistryStore::deleteKey(const QString& key)
{
    const QString folder = keyFolder(key, false);
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    if (!dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        return false;
    // rmdir refuses a folder that is not empty, so the value file goes first. A key that never had
    // values has no such file, so a failed removal is not an error in itself.
    dir.remove(kValuesFile);
    return QDir().rmdir(folder);
}

} // namespace fw::platform
