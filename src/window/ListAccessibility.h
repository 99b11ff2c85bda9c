#pragma once
#include <QString>
#include <array>

// What a screen reader is told a list row is, by TRowKind: a station says
// nothing more than its name, a heading and a link say so in the local
// language. Their names leave the marker out (TStationListModel's spoken
// caption): "¤" was read "currency sign", "•" "bullet".
std::array<QString, 3> RowKindDescriptions();
