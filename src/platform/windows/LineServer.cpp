#include "platform/LineServer.h"

// No Unix-domain sockets here: nothing listens, and every start runs as the first.

struct TLineServer::TPeer {};

TLineServer::TLineServer(TLimits limits, TAnswer answer, QObject* parent)
    : QObject(parent), limits_(limits), answer_(std::move(answer))
{}

TLineServer::~TLineServer() = default;

bool TLineServer::Listen(const std::string&) { return false; }
