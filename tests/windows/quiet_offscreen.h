#pragma once

#include <QString>
#include <QtGlobal>

// The offscreen platform has no window masks or opacity and warns each time a window sets
// them; those warnings are noise in these tests.
inline void quietOffscreenHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

inline QtMessageHandler& previousMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void quietOffscreenHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support setting window")))
        return;
    if (previousMessageHandler())
        previousMessageHandler()(type, context, message);
}

inline void quietOffscreen()
{
    previousMessageHandler() = qInstallMessageHandler(quietOffscreenHandler);
}
