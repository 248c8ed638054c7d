#include "setup/payload.h"

#include "setup/install_record.h"

#include <cstddef>

// Written by the generated assembler file that includes the items' bytes (.incbin).
extern "C" {
struct FwPayloadItem {
    const char* data;
    std::size_t size;
};
extern const FwPayloadItem fw_payload_items[fw::setup::kPayloadCount];
}

namespace fw::setup {

std::optional<QByteArray> EmbeddedPayload::FindResource(const QString& name, const QString& type) const
{
    const int item = PayloadItemOf(name, type);
    if (item == 0)
        return std::nullopt;
    const FwPayloadItem& found = fw_payload_items[item - 1];
    // The bytes live in the program image for its whole life; no copy is needed.
    return QByteArray::fromRawData(found.data, static_cast<qsizetype>(found.size));
}

} // namespace fw::setup
