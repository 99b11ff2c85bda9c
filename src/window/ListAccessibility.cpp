/*
 * Builds an array indexed by the numeric values of TRowKind, which must therefore stay within 0 to
 * 2.
 */
#include "window/ListAccessibility.h"

#include "directory/DirectoryRows.h"

std::array<QString, 3> RowKindDescriptions()
{
    std::array<QString, 3> descriptions;
    descriptions[std::size_t(TRowKind::Station)] = QString();
    descriptions[std::size_t(TRowKind::Heading)] = QStringLiteral("naslov");
    descriptions[std::size_t(TRowKind::Link)] = QStringLiteral("veza");
    return descriptions;
}
