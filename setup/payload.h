#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files the setup carries. Item n is found as the resource named "A"n of type n"A",
// letters in any case.
namespace fw::setup {

QString PayloadResourceName(int item);
QString PayloadResourceType(int item);
// The item number that a name and type find together, or 0.
int PayloadItemOf(const QString& name, const QString& type);

class Payload {
public:
    virtual ~Payload() = default;
    // The item's bytes, or nothing when the resource is missing.
    virtual std::optional<QByteArray> FindResource(const QString& name, const QString& type) const = 0;
};

// The items linked into the setup program by the build.
class EmbeddedPayload final : public Payload {
public:
    std::optional<QByteArray> FindResource(const QString& name, const QString& type) const override;
};

} // namespace fw::setup
