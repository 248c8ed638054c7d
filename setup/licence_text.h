#pragma once

#include <QString>

namespace fw::setup {

// The maker's end-user licence agreement shown on the licence page.
QString LicenceText();

} // namespace fw::setup
