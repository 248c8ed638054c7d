// The per-user registry store: any key path, value name and value, in any order of writes,
// reads and deletions, behaves as the registry does (names without regard to case, values read
// back as written, keys with subkeys not deleted) and writes nothing outside its root.
#include "fuzz_support.h"

#include "platform/registry_store.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QStringList>

#include <filesystem>

namespace {

using fw::fuzz::require;

// Parts keep the spelling of the key's first creation, and values stay in the order they were
// first set, since the whole list is compared with the store's.
struct Key {
    QStringList parts;
    QList<QPair<QString, QString>> values;
};

// Paths match component by component without regard to case, so SOFTWARE\Corvalith equals
// software\corvalith; a prefix never matches a longer path.
bool sameParts(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The components a key may not have. These comparisons regard case, unlike those of sameParts.
bool validPart(const QString& part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
           && !part.contains(QLatin1Char('/')) && !part.contains(QChar(0)) && part != QLatin1String(".values");
}

// The registry as it should be.
class Model {
public:
    // The pointer goes into m_keys, so use it before the next create or erase changes the list.
    Key* find(const QStringList& parts)
    {
        for (Key& key : m_keys)
            if (sameParts(key.parts, parts))
                return &key;
        return nullptr;
    }
    // Creates the key's components one by one, as far as they are valid.
    Key* create(const QStringList& parts)
    {
        if (parts.isEmpty())
            return nullptr;
        for (qsizetype i = 1; i <= parts.size(); ++i) {
            // The prefixes made before an invalid component stay: "Software\..\X" returns null but
            // leaves the key "Software" behind.
            if (!validPart(parts[i - 1]))
                return nullptr;
            const QStringList prefix = parts.mid(0, i);
            if (!find(prefix))
                m_keys.append(Key{prefix, {}});
        }
        // Searched afresh, because appending may have moved the keys. An existing key is returned
        // with its values untouched.
        return find(parts);
    }
    // Missing components are no key; invalid ones neither.
    bool exists(const QStringList& parts)
    {
        if (parts.isEmpty())
            return false;
        for (const QString& part : parts)
            if (!validPart(part))
                return false;
        return find(parts) != nullptr;
    }
    // Only strictly longer paths count, so a key is not its own subkey.
    bool hasSubkeys(const QStringList& parts)
    {
        for (const Key& key : m_keys)
            if (key.parts.size() > parts.size() && sameParts(key.parts.mid(0, parts.size()), parts))
                return true;
        return false;
    }
    // Takes out this one key with its values. The caller first makes sure it has no subkeys, or
    // they would stay without a parent.
    void erase(const QStringList& parts)
    {
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            if (sameParts(m_keys[i].parts, parts)) {
                m_keys.removeAt(i);
                return;
            }
    }

private:
    QList<Key> m_keys;
};

// The limit counts bytes, not characters; they are decoded as UTF-8.
QString text(FuzzedDataProvider& input, std::size_t bytes)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(bytes));
}

QString keyPath(FuzzedDataProvider& input)
{
    static const char* const known[] = {"Software", "SOFTWARE\\Corvalith", "software\\corvalith\\Framewick",
                                        "Software\\Corvalith\\Framewick\\Sub"};
    // About half the paths come from a few that share prefixes and differ in case, so that steps
    // meet the same keys again; purely random paths would seldom do so.
    if (input.ConsumeBool())
        return QString::fromLatin1(known[input.ConsumeIntegralInRange<int>(0, 3)]);
    return text(input, 40);
}

std::string shown(const QList<QPair<QString, QString>>& values)
{
    std::string text;
    for (const auto& [name, value] : values)
        text += "[" + name.toStdString() + "]=[" + value.toStdString() + "] ";
    return text;
}

// Leading, trailing and doubled backslashes vanish: "\A\\B\" gives A and B. An empty path gives no
// parts, which create and exists both refuse.
QStringList partsOf(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

} // namespace

// Runs each step on the real store and on the model and stops at the first difference in result.
// Both must start empty and see the same steps in the same order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    const fs::path scratch = fw::fuzz::scratchFolder();
    // The root lies one level below the scratch folder, so a file written beside it shows up in
    // the check at the end.
    const fs::path rootPath = scratch / "registry";
    // The scratch folder is shared by all inputs of the process; keys left by the previous one
    // would contradict the fresh model.
    fs::remove_all(scratch);
    fs::create_directories(rootPath);
    fw::platform::RegistryStore store(QString::fromStdString(rootPath.string()));
    Model model;
    FuzzedDataProvider input(data, size);
    for (int step = 0; step < 24 && input.remaining_bytes() > 0; ++step) {
        const QString key = keyPath(input);
        const QStringList parts = partsOf(key);
        switch (input.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {
            const QString name = text(input, 24);
            const QString value = text(input, 64);
            const bool written = store.setString(key, name, value);
            // The model is changed even when the write is refused, since the valid leading
            // components are expected to exist afterwards.
            Key* entry = model.create(parts);
            require(written == (entry != nullptr), "setString did not do what the key path allows");
            if (!entry)
                break;
            // A name differing only in case replaces the value but keeps its first spelling and
            // place: A=1, then a=2, leaves the single pair A=2.
            bool replaced = false;
            for (auto& [n, v] : entry->values)
                if (n.compare(name, Qt::CaseInsensitive) == 0) {
                    v = value;
                    replaced = true;
                    break;
                }
            if (!replaced)
                entry->values.append({name, value});
            break;
        }
        case 1: {
            const bool created = store.createKey(key);
            // Creating a key that already exists counts as success, as the model then returns the
            // existing one.
            require(created == (model.create(parts) != nullptr), "createKey did not do what the key path allows");
            break;
        }
        case 2: {
            // Settled before the store is called: a missing key, an invalid path or a key with
            // subkeys must give false and leave the model as it is.
            const bool expected = model.exists(parts) && !model.hasSubkeys(parts);
            require(store.deleteKey(key) == expected, "deleteKey did not do what the registry does");
            if (expected)
                model.erase(parts);
            break;
        }
        case 3: {
            const QString name = text(input, 24);
            const std::optional<QString> read = store.readString(key, name);
            // Stays without a value when the key or the name is missing, which differs from a
            // value that is an empty string.
            std::optional<QString> expected;
            if (model.exists(parts))
                for (const auto& [n, v] : model.find(parts)->values)
                    if (n.compare(name, Qt::CaseInsensitive) == 0) {
                        expected = v;
                        break;
                    }
            require(read == expected, "the value " + name.toStdString() + " of " + key.toStdString() + " reads ["
                                          + read.value_or(QStringLiteral("(none)")).toStdString() + "] instead of ["
                                          + expected.value_or(QStringLiteral("(none)")).toStdString() + "]");
            break;
        }
        default: {
            require(store.keyExists(key) == model.exists(parts), "keyExists differs");
            const auto values = store.values(key);
            const auto expected = model.exists(parts) ? model.find(parts)->values : QList<QPair<QString, QString>>{};
            // The lists must agree in order and in the exact spelling of names, stricter than the
            // lookups; a key that does not exist must give an empty list.
            require(values == expected, "the values of " + key.toStdString() + " are " + shown(values) + "instead of "
                                            + shown(expected));
        }
        }
    }
    // Nothing lands beside the root.
    for (const auto& entry : fs::directory_iterator(scratch))
        require(entry.path() == rootPath, "a file outside the registry root: " + entry.path().string());
    return 0;
}
