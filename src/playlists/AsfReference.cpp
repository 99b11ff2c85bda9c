/*
 * Hands the whole job to NumberedValues, with Ref as the key.
 */
#include "playlists/AsfReference.h"

#include "playlists/PlaylistText.h"

QStringList ParseAsfReference(const QByteArray& bytes) { return NumberedValues(bytes, QStringLiteral("Ref")); }
