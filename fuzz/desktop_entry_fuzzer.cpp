// Desktop entries: whatever the install folder's name (blanks, quotes, dollars, percents,
// backslashes, line breaks, any letter), the entry written for a program starts exactly that
// program and a document's entry opens exactly that file; names and comments add no key. Any
// text at all is read without harm.
#include "fuzz_support.h"

#include "platform/desktop_links.h"

#include <QSet>

namespace {

using fw::fuzz::require;

QString text(FuzzedDataProvider& input, std::size_t bytes)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(bytes));
}

// The keys of the main group, each at most once and no other.
void requireOnlyKeys(const QString& entry, const QSet<QString>& allowed)
{
    const QStringList lines = entry.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    require(!lines.isEmpty() && lines.first() == QLatin1String("[Desktop Entry]"), "no main group first");
    QSet<QString> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString key = lines[i].section(QLatin1Char('='), 0, 0);
        require(lines[i].contains(QLatin1Char('=')) && allowed.contains(key) && !seen.contains(key),
                "an unexpected line: " + lines[i].toStdString());
        seen.insert(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString name = text(input, 32);
    const QString description = text(input, 32);
    QStringList arguments;
    for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n)
        arguments.append(text(input, 16));
    QString folder = text(input, 96);
    const QByteArray raw = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    (void)fw::platform::readEntryTarget(raw);

    // A path holds no NUL and names no folder by an empty last component.
    if (folder.contains(QChar(0)) || name.contains(QChar(0)) || description.contains(QChar(0)))
        return 0;
    for (const QString& argument : arguments)
        if (argument.contains(QChar(0)))
            return 0;
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));

    const QString program = folder + QStringLiteral("/Framewick");
    const QString entry = fw::platform::desktopEntryText(name, program, arguments, description);
    requireOnlyKeys(entry, {QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Exec"), QStringLiteral("Path"),
                            QStringLiteral("Terminal"), QStringLiteral("Comment")});
    const std::optional<fw::platform::EntryTarget> runs = fw::platform::readEntryTarget(entry.toUtf8());
    require(runs && runs->program, "the program's entry cannot be read: " + entry.toStdString());
    require(runs->target == program, "the entry starts " + runs->target.toStdString() + " instead of "
                                         + program.toStdString());

    const QString document = folder + QStringLiteral("/Help.CHM");
    const QString link = fw::platform::desktopEntryText(name, document, {}, description);
    requireOnlyKeys(link, {QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("URL"), QStringLiteral("Comment")});
    const std::optional<fw::platform::EntryTarget> opens = fw::platform::readEntryTarget(link.toUtf8());
    require(opens && !opens->program, "the document's entry cannot be read: " + link.toStdString());
    // The same file: "//" and "/" are one folder.
    const auto single = [](QString path) {
        while (path.contains(QStringLiteral("//")))
            path.replace(QStringLiteral("//"), QStringLiteral("/"));
        return path;
    };
    const std::optional<QString> opened = fw::platform::localPathOf(opens->target);
    require(opened && single(*opened) == single(document),
            "the entry opens " + opens->target.toStdString() + " instead of " + document.toStdString());
    return 0;
}
