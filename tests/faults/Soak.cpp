/*
 * Trims the heap, then multiplies the resident page count, statm's second field, by the page size;
 * unreadable figures give -1.
 */
#include "faults/Soak.h"

#include <QFile>
#include <malloc.h>
#include <unistd.h>

qint64 ResidentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}
