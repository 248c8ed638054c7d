#pragma once

#include <QString>
#include <QtGlobal>

// The offscreen platform has no window masks, opacity or raising and warns each time a window uses
// them; those warnings are noise in these tests.
inline void quietOffscreenHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

inline QtMessageHandler& previousMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void quietOffscreenHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("This plugin does not support")))
        return;
    if (previousMessageHandler())
        previousMessageHandler()(type, context, message);
}

inline void quietOffscreen()
{
    previousMessageHandler() = qInstallMessageHandler(quietOffscreenHandler);
}
