/*
 * Turns item numbers into resource names and types, and back by searching.
 */
#include "setup/payload.h"

#include "setup/install_record.h"

namespace fw::setup {

QString PayloadResourceName(int item)
{
    return QStringLiteral("A") + QString::number(item);
}

QString PayloadResourceType(int item)
{
    return QString::number(item) + QStringLiteral("A");
}

int PayloadItemOf(const QString& name, const QString& type)
{
    // Both must fit the same item: "a3" with "3a" gives 3, "A3" with "4A" gives 0.
    for (int item = 1; item <= kPayloadCount; ++item) {
        if (name.compare(PayloadResourceName(item), Qt::CaseInsensitive) == 0
            && type.compare(PayloadResourceType(item), Qt::CaseInsensitive) == 0)
            return item;
    }
    return 0;
}

} // namespace fw::setup
