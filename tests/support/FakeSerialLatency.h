#pragma once

#include "session/SerialLatency.h"

#include <QList>

// Answers the low-latency request as told and records the handles it was asked for.
class FakeSerialLatency : public SerialLatency {
public:
    Answer requestLow(Handle handle) override
    {
        handles << handle;
        return answer;
    }

    Answer answer;
    QList<Handle> handles;
};
