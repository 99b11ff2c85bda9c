#pragma once
#include <QtGlobal>

// Resident memory of this process in bytes, after handing freed heap back to
// the system so that the figure shows what is kept, not what is cached.
qint64 ResidentBytes();

// Whether this build runs under AddressSanitizer, whose quarantine holds
// freed memory and so inflates any growth figure.
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif
