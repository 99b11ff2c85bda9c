#include "ProfileReader.h"

#include <QFile>

// Placeholder reading; the full set of rules follows.
TProfileFile TProfileFile::Open(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FromBytes({});
    const QByteArray data = file.readAll();
    return FromBytes(std::string_view(data.constData(), size_t(data.size())));
}

TProfileFile TProfileFile::FromBytes(std::string_view bytes)
{
    TProfileFile f;
    f.bytes_.assign(bytes);
    return f;
}

const TProfileFile::Section* TProfileFile::FindSection(std::string_view) const { return nullptr; }

std::string TProfileFile::ReadString(std::string_view, std::string_view, std::string_view fallback) const
{
    return std::string(fallback);
}

std::vector<std::string> TProfileFile::ReadSectionValues(std::string_view) const { return {}; }
