/*
 * Lists a PLS playlist's File entries, leaving the parsing to NumberedValues.
 */
#include "playback/PlsPlaylist.h"

#include "playback/PlaylistText.h"

QStringList ParsePls(const QByteArray& bytes)
{
    return NumberedValues(bytes, QStringLiteral("File"));
}
