// Writes the package's copyright file: the given head, then the licence the setup shows, in the
// layout of a machine-readable copyright file (lines indented by one blank, empty ones as " .").
#include "setup/licence_text.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

constexpr qsizetype kWidth = 79;

// Word-wrapped to kWidth columns after the one-blank indent.
QString continuationLines(const QString& text)
{
    QString out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            out += QStringLiteral(" .\n");
            continue;
        }
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > kWidth - 1) {
                out += QLatin1Char(' ') + line + QLatin1Char('\n');
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        out += QLatin1Char(' ') + line + QLatin1Char('\n');
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: fw_write_copyright HEAD OUTPUT\n", stderr);
        return 2;
    }
    QFile head(QString::fromLocal8Bit(argv[1]));
    if (!head.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fw_write_copyright: cannot read %s\n", argv[1]);
        return 1;
    }
    QString text = fw::setup::LicenceText();
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QByteArray body = head.readAll() + continuationLines(text).toUtf8();
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(body) != body.size() || !out.flush()) {
        std::fprintf(stderr, "fw_write_copyright: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
