/*
 * Hands the bytes to NumberedValues with the key "Ref", returning its list unchanged.
 */
#include "playback/AsfReference.h"

#include "playback/PlaylistText.h"

QStringList ParseAsfReference(const QByteArray& bytes)
{
    return NumberedValues(bytes, QStringLiteral("Ref"));
}
