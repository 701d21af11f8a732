#pragma once

#include "shell/ClientMessage.h"

// Receives the records of the client's message queue on the main thread.
class IMessageReceiver {
public:
    virtual ~IMessageReceiver() = default;
    virtual bool OnMessage(const ClientMessage& message) = 0;
};
