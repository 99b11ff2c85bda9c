#include "PlsPlaylist.h"

#include "PlaylistText.h"

QStringList ParsePls(const QByteArray& bytes)
{
    return NumberedValues(bytes, QStringLiteral("File"));
}
