#pragma once

#include <QSerialPort>
#include <QString>
#include <utility>

// Asks a serial port's driver to pass received bytes on at once instead of holding them for a
// latency timer (USB serial adapters hold them up to 16 ms). A seam, so a test can refuse it.
class SerialLatency {
public:
    // What QSerialPort::handle() gives: a file descriptor on Unix.
    using Handle = decltype(std::declval<const QSerialPort &>().handle());

    struct Answer {
        bool granted = false;
        QString why;  // the driver's or system's reason when not granted
    };

    virtual ~SerialLatency() = default;
    // For an open port's handle; granted also when the driver already works that way.
    virtual Answer requestLow(Handle handle) = 0;
};
