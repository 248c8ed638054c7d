/*
 * Resolves each address from its own environment variable, where an empty variable counts as
 * unset, else from a built-in default; nothing is cached, so a later change of the environment
 * takes effect.
 */
#include "platform/host_names.h"

#include <QtGlobal>


namespace fw::platform {

namespace {
QString setting(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}
} // namespace

QString homePageAddress()
{
    return setting("FRAMEWICK_HOME_PAGE", "https://framewick.corvalith.example/");
}

QString supportMailAddress()
{
    return setting("FRAMEWICK_SUPPORT_MAIL", "support@corvalith.example");
}

QString promotionPageAddress()
{
    return setting("FRAMEWICK_PROMOTION_PAGE", "https://framewick.corvalith.example/thanks/");
}

} // namespace fw::platform
