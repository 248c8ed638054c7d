// Renders the program's icon from its own artwork, the mark of the title bars and the splash:
// hicolor PNGs at the usual sizes and one scalable SVG, for the desktop entry of the package.
#include "ui/controls/artwork.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kSvgSide = 256;

// The mark fills the icon but for a sixteenth on each side, as hicolor icons leave a margin.
QRectF markBox(qreal side)
{
    const qreal margin = side / 16;
    return QRectF(margin, margin, side - 2 * margin, side - 2 * margin);
}

bool makeFolder(const QString& folder)
{
    if (QDir().mkpath(folder))
        return true;
    std::fprintf(stderr, "fw_render_icons: cannot create %s\n", qPrintable(folder));
    return false;
}

bool writePng(const QString& root, const QString& id, int side)
{
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(side);
    if (!makeFolder(folder))
        return false;
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        fw::ui::controls::art::DrawMark(p, markBox(side));
    }
    const QString file = folder + QLatin1Char('/') + id + QStringLiteral(".png");
    if (icon.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "fw_render_icons: cannot write %s\n", qPrintable(file));
    return false;
}

bool writeSvg(const QString& root, const QString& id)
{
    const QString folder = root + QStringLiteral("/scalable/apps");
    if (!makeFolder(folder))
        return false;
    const QString file = folder + QLatin1Char('/') + id + QStringLiteral(".svg");
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(kSvgSide, kSvgSide));
    svg.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
    svg.setTitle(QStringLiteral("Framewick"));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "fw_render_icons: cannot write %s\n", qPrintable(file));
        return false;
    }
    fw::ui::controls::art::DrawMark(p, markBox(kSvgSide));
    return p.end();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: fw_render_icons HICOLOR_FOLDER ICON_NAME\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    for (const int side : kSizes)
        if (!writePng(root, id, side))
            return 1;
    return writeSvg(root, id) ? 0 : 1;
}
