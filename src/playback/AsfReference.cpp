#include "AsfReference.h"

#include "PlaylistText.h"

QStringList ParseAsfReference(const QByteArray& bytes)
{
    return NumberedValues(bytes, QStringLiteral("Ref"));
}
