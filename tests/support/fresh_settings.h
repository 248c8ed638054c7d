#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// The windows read and write Setup.ini in the user's configuration folder and write the help
// pages to the cache folder: each test program fixture gets empty ones of its own, so no test
// reads what another left and none touches the real ones. Put it before the windows, which read
// the file when they are made.
namespace fw::testsupport {

class FreshSettings {
public:
    FreshSettings()
    {
        for (Saved& v : m_saved) {
            v.had = qEnvironmentVariableIsSet(v.name);
            v.old = qgetenv(v.name);
        }
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toLocal8Bit());
    }
    ~FreshSettings()
    {
        for (const Saved& v : m_saved) {
            if (v.had)
                qputenv(v.name, v.old);
            else
                qunsetenv(v.name);
        }
    }
    FreshSettings(const FreshSettings&) = delete;
    FreshSettings& operator=(const FreshSettings&) = delete;

    QString folder() const { return m_dir.path(); }
    QString cache() const { return m_dir.path() + QStringLiteral("/cache"); }
    QString file() const { return m_dir.path() + QStringLiteral("/Corvalith/Framewick/Setup.ini"); }

private:
    struct Saved {
        const char* name;
        QByteArray old;
        bool had = false;
    };
    QTemporaryDir m_dir;
    Saved m_saved[2] = {{"XDG_CONFIG_HOME", {}, false}, {"XDG_CACHE_HOME", {}, false}};
};

} // namespace fw::testsupport
