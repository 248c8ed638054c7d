/*
 * Writes, reads and removes desktop entries, the small text files by which a Linux desktop starts
 * a program or opens a link. Writing goes from a target to the entry's text, where the target
 * decides between an Application and a Link entry, and then to a file replaced as a whole. Reading
 * goes the other way and is strict: text that breaks one of the rules checked here gives no target
 * rather than a guess. The escaping helpers and the unescaping ones are counterparts, so a change
 * to one side needs the same change on the other. The removal code looks at a path without
 * following symbolic links before it deletes.
 */
#include "platform/desktop_links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace fw::platform {

namespace {

// A value of a desktop entry is one line; backslashes and line breaks are escaped.
QString entryValue(const QString& text)
{
    // One pass over the source characters, so a backslash added here is not escaped again.
    // unescapedValue undoes these four escapes.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One Exec argument, quoted as the desktop entry rules ask, so that no character of a folder
// name (blank, quote, dollar, percent) can change what the desktop runs.
QString execArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A single percent sign would start a field code such as %f, so it is doubled: the folder
        // "/a $b%" becomes "/a \$b%%" within its quotes, and execProgram folds the pair back.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Chooses between an Application and a Link entry. A target that does not exist yet still counts
// as a program, while a suffix makes it a document even with the execute bit set: /opt/app/tool is
// a program, /opt/app/page.html is not. The test for a closing slash is needed because folders
// usually carry the execute bit too.
bool isProgram(const QString& target)
{
    const QFileInfo info(target);
    return info.isAbsolute() && !target.endsWith(QLatin1Char('/'))
           && (info.isExecutable() || !info.exists()) && info.suffix().isEmpty();
}

// Nothing appears under the final path before commit, so a failure leaves an older entry as it
// was. The result of write is not looked at here because QSaveFile remembers a write error and
// commit then returns false.
bool writeEntry(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    // Desktops start entries on the desktop only when they are executable.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::ExeOther);
    return file.commit();
}

// lstat describes a symbolic link itself and not what it points to, so a link gives false even
// when its target is a regular file. A missing path gives false as well.
bool isRegularFileNoFollow(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A value with its escapes (\s, \n, \t, \r, \\) undone; nothing for any other escape.
std::optional<QString> unescapedValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash, so an escaped backslash is used up as a
        // pair and cannot begin another escape. A lone backslash at the end has nothing to escape
        // and makes the value unreadable.
        if (++i == value.size())
            return std::nullopt;
        switch (value.at(i).unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// The first argument of an Exec value: quoted with \" \` \$ \\ inside, or plain without any
// reserved character; "%%" is a percent sign and any other field code makes it unreadable.
std::optional<QString> execProgram(const QString& exec)
{
    // The blank is not in this set because it ends a plain argument in the loop below.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    qsizetype i = 0;
    while (i < exec.size() && exec.at(i) == QLatin1Char(' '))
        ++i;
    QString argument;
    if (i < exec.size() && exec.at(i) == QLatin1Char('"')) {
        for (++i;; ++i) {
            if (i == exec.size())
                return std::nullopt;
            QChar c = exec.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\')) {
                if (++i == exec.size())
                    return std::nullopt;
                c = exec.at(i);
                if (c != QLatin1Char('"') && c != QLatin1Char('`') && c != QLatin1Char('$') && c != QLatin1Char('\\'))
                    return std::nullopt;
            }
            argument += c;
        }
        ++i;
        // The closing quote must end the argument: text joined directly to it, as in "/opt/a"b, is
        // refused.
        if (i < exec.size() && exec.at(i) != QLatin1Char(' '))
            return std::nullopt;
    } else {
        for (; i < exec.size() && exec.at(i) != QLatin1Char(' '); ++i) {
            if (reserved.contains(exec.at(i)))
                return std::nullopt;
            argument += exec.at(i);
        }
    }
    QString program;
    // Percent signs are handled after the quotes, so the rule is the same for both forms:
    // /opt/a%%b gives /opt/a%b, and /opt/a%f gives nothing.
    for (qsizetype k = 0; k < argument.size(); ++k) {
        if (argument.at(k) == QLatin1Char('%')) {
            if (k + 1 == argument.size() || argument.at(k + 1) != QLatin1Char('%'))
                return std::nullopt;
            ++k;
        }
        program += argument.at(k);
    }
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

} // namespace

// Collects Type, Exec and URL from the main group and decides only when the whole text has been
// read, so a malformed line further down still refuses the entry.
std::optional<EntryTarget> readEntryTarget(const QByteArray& text)
{
    bool inMain = false;
    bool seenGroup = false;
    std::optional<QString> type, exec, url;
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The main group comes first and only once.
            if (!seenGroup && line == QLatin1String("[Desktop Entry]"))
                inMain = true;
            else if (!seenGroup || line == QLatin1String("[Desktop Entry]"))
                return std::nullopt;
            else
                inMain = false;
            seenGroup = true;
            continue;
        }
        if (!seenGroup)
            return std::nullopt;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // This test comes before the one for the group, so a line without an equals sign is
        // refused in the other groups too, though their keys are ignored.
        if (eq < 0)
            return std::nullopt;
        if (!inMain)
            continue;
        const QString key = line.left(eq).trimmed();
        std::optional<QString>* slot = key == QLatin1String("Type") ? &type
                                       : key == QLatin1String("Exec") ? &exec
                                       : key == QLatin1String("URL")  ? &url
                                                                      : nullptr;
        if (!slot)
            continue;
        // A second value for one of the three keys is refused, since readers could differ on which
        // one counts.
        if (slot->has_value())
            return std::nullopt;
        // Trimmed before the escapes are undone, so a blank written as \s at either end survives.
        const std::optional<QString> value = unescapedValue(line.mid(eq + 1).trimmed());
        if (!value)
            return std::nullopt;
        *slot = *value;
    }
    // Exec and URL exclude each other: an entry with both is refused whatever its Type says. An
    // Exec value that cannot be read falls through to the empty result at the end.
    if (type == QLatin1String("Application") && exec && !url) {
        if (const std::optional<QString> program = execProgram(*exec))
            return EntryTarget{true, *program};
    } else if (type == QLatin1String("Link") && url && !exec && !url->isEmpty()) {
        return EntryTarget{false, *url};
    }
    return std::nullopt;
}

QString fileUrlOf(const QString& path)
{
    // What QUrl leaves as it is in a path, beside the unreserved characters.
    static const QByteArray kept = QByteArrayLiteral("/!$&'()*+,;=:@[]");
    return QStringLiteral("file://") + QString::fromLatin1(path.toUtf8().toPercentEncoding(kept));
}

std::optional<QString> localPathOf(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || !parsed.isLocalFile() || !(parsed.host().isEmpty() || parsed.host() == QLatin1String("localhost")))
        return std::nullopt;
    // The path as written, after the scheme and the authority, its escapes undone byte by byte.
    QString path = url.mid(url.indexOf(QLatin1Char(':')) + 1);
    if (path.startsWith(QLatin1String("//"))) {
        // The search starts behind the two slashes, so it finds the end of the host:
        // "//localhost/a%20b?x" becomes "/a%20b?x", and an empty host leaves the slash at position
        // 2.
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 2);
        if (slash < 0)
            return std::nullopt;
        path.remove(0, slash);
    }
    // Query and fragment are cut at whichever mark comes first, and before decoding, so that an
    // encoded %3F or %23 stays part of the file name.
    qsizetype end = path.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = path.indexOf(stop); at >= 0)
            end = std::min(end, at);
    path.truncate(end);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
}

QString desktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& description)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    if (isProgram(target)) {
        QString exec = execArgument(target);
        for (const QString& argument : arguments)
            exec += QLatin1Char(' ') + execArgument(argument);
        text += QStringLiteral("Type=Application\n");
        text += QStringLiteral("Name=") + entryValue(name) + QLatin1Char('\n');
        // Escaped a second time, now as an entry value: the argument a$b is first quoted as "a\$b"
        // and then written as "a\\$b". A reader undoes the two layers in the opposite order, as
        // readEntryTarget does.
        text += QStringLiteral("Exec=") + entryValue(exec) + QLatin1Char('\n');
        text += QStringLiteral("Path=") + entryValue(QFileInfo(target).absolutePath()) + QLatin1Char('\n');
        text += QStringLiteral("Terminal=false\n");
    } else {
        // A local path starting "//" would become a URL naming a host.
        QString local = target;
        while (local.startsWith(QStringLiteral("//")))
            local.remove(0, 1);
        // A target that is not an absolute path is taken as a URL. The arguments have no place in
        // a Link entry and are left out.
        const QString url = QFileInfo(target).isAbsolute() ? fileUrlOf(local) : QString::fromUtf8(QUrl(target).toEncoded());
        text += QStringLiteral("Type=Link\n");
        text += QStringLiteral("Name=") + entryValue(name) + QLatin1Char('\n');
        text += QStringLiteral("URL=") + entryValue(url) + QLatin1Char('\n');
    }
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + entryValue(description) + QLatin1Char('\n');
    return text;
}

LinkResult CreateShellLink(const QString& target, const QStringList& arguments, const QString& linkFile,
                           const QString& description)
{
    if (!linkFile.toUpper().endsWith(kLinkExtension.toUpper()))
        return {false, QStringLiteral("EXT name only is 'DESKTOP'!")};
    // Only the last suffix goes, so "My.Clip.desktop" is shown as "My.Clip".
    const QString name = QFileInfo(linkFile).completeBaseName();
    if (!writeEntry(linkFile, desktopEntryText(name, target, arguments, description)))
        return {false, QStringLiteral("Can not write ") + linkFile};
    return {true, {}};
}

DesktopLink CreateDesktopLink(const QString& name, const QString& target, const QString& desktop)
{
    const QString saved = desktop + QLatin1Char('/') + name;
    // The path is the final name from the start and renamed stays false on every early return, so
    // path says where the entry is only when renamed is true.
    DesktopLink link{saved + kLinkExtension, false};
    if (desktop.isEmpty())
        return link;
    QDir().mkpath(desktop);
    if (!writeEntry(saved, desktopEntryText(name, target, {}, {})))
        return link;
    // An older entry of the final name is replaced; a folder or anything else there is left
    // alone and the new entry stays under its first name.
    if (QFileInfo::exists(link.path) || QFileInfo(link.path).isSymLink()) {
        // Tested before the rename because rename itself would silently replace a symbolic link.
        // The exists call above follows links, so isSymLink is what notices a dangling one.
        if (!isRegularFileNoFollow(link.path) || !QFile::remove(link.path))
            return link;
    }
    link.renamed = ::rename(QFile::encodeName(saved).constData(), QFile::encodeName(link.path).constData()) == 0;
    return link;
}

QString groupFolder(const QString& programs, const QString& group)
{
    QString name = group;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    // Closing slashes must go: with one, lstat in DeleteGroup would follow a symbolic link to its
    // folder instead of seeing the link. Slashes inside the name stay, so "/Tools/Video/" is the
    // folder Tools/Video.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return programs + QLatin1Char('/') + name;
}

bool DeleteGroup(const QString& programs, const QString& group, const EntryRemover& remove)
{
    // Without this, the group's folder would be looked for directly under the root.
    if (programs.isEmpty())
        return false;
    const QString folder = groupFolder(programs, group);
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return true; // nothing of ours there (a symbolic link is never followed)
    const QDir dir(folder);
    // Hidden and System widen the listing to dot files and dangling links. The caller's remover
    // gets every match, whereas the default branch deletes regular files only.
    for (const QString& entry : dir.entryList({QStringLiteral("*") + kLinkExtension}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder + QLatin1Char('/') + entry;
        if (remove)
            remove(path);
        else if (isRegularFileNoFollow(path))
            QFile::remove(path);
    }
    // rmdir removes only an empty folder, so one that still holds other files stays, and the
    // result is true all the same.
    QDir().rmdir(folder);
    return true;
}

} // namespace fw::platform
