#pragma once
#include <QString>

// The partner site opened by the logo and the link in the bottom bar.
QString PartnerSiteAddress();
// Its host name, the caption of that link.
QString PartnerSiteHost();
