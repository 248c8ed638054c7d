#pragma once

#include <QString>

// Host-dependent names and addresses in one place.
namespace fw::platform {

inline const QString kProductName = QStringLiteral("Corvalith Framewick Converter");

// Settings of the maker's endpoints; FRAMEWICK_HOME_PAGE and FRAMEWICK_SUPPORT_MAIL override them.
QString homePageAddress();
QString supportMailAddress();
// The page the setup opens when it finishes; FRAMEWICK_PROMOTION_PAGE overrides it.
QString promotionPageAddress();

} // namespace fw::platform
