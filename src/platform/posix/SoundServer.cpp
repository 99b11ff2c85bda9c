/*
 * Looks for a sound server by its traces, the PULSE_SERVER variable or its socket, without
 * connecting.
 */
#include "platform/SoundServer.h"

#include <QFileInfo>
#include <QString>

bool SoundServerReachable()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/pulse/native")).exists();
}
