#pragma once

#include "session/SerialLatency.h"

// The serial driver's own low-latency flag (Linux: ASYNC_LOW_LATENCY through TIOCSSERIAL);
// refused where the driver has no such flag, as a pseudo-terminal, or the system has none.
class DriverSerialLatency : public SerialLatency {
public:
    Answer requestLow(Handle handle) override;
};
