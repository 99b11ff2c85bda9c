#pragma once
#include "platform/ScratchFolder.h"

class QObject;
class QWebEngineProfile;

// The web pane's engine profile: off the record, so cookies, cache and page
// storage live in memory and end with the run. The engine still makes
// folders for some page storage (IndexedDB, Cache Storage, service workers)
// even off the record; they go to a scratch folder of this profile, in the
// session's runtime folder (memory on a desktop), removed with it; a start
// also removes the folders of earlier runs that were killed.
class TPaneProfile {
public:
    TPaneProfile();
    ~TPaneProfile();
    TPaneProfile(const TPaneProfile&) = delete;
    TPaneProfile& operator=(const TPaneProfile&) = delete;

    QWebEngineProfile* Profile() const { return profile_; }

private:
    TScratchFolder scratch_;
    QWebEngineProfile* profile_;
};
