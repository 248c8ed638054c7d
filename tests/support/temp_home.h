#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// A fresh user for one test: HOME, the XDG folders, the temporary folder and the registry root
// all point into a temporary folder, so nothing touches the real home or desktop.
class TempHome {
public:
    TempHome()
    {
        const QString home = m_dir.path();
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        set("TMPDIR", home + QStringLiteral("/tmp"));
        set("FRAMEWICK_REGISTRY_ROOT", home + QStringLiteral("/registry"));
        QDir().mkpath(home + QStringLiteral("/tmp"));
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString operator/(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    static void set(const char* name, const QString& value) { ::setenv(name, value.toLocal8Bit().constData(), 1); }

    // The temporary folder the test started with: later homes must not nest in earlier ones.
    static QString baseTemp()
    {
        static const QString base = QDir::tempPath();
        return base;
    }

    QTemporaryDir m_dir{baseTemp() + QStringLiteral("/fw-home-XXXXXX")};
};
