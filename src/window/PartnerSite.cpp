/*
 * Takes address and caption from one compile-time literal, so they agree.
 */
#include "window/PartnerSite.h"

#include <QUrl>

QString PartnerSiteAddress() { return QStringLiteral(KAVORA_PARTNER_URL); }

QString PartnerSiteHost() { return QUrl(PartnerSiteAddress()).host(); }
