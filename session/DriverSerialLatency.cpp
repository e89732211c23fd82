/*
 * Sets the serial driver's low-latency flag on an open port handle by reading the driver's
 * settings, adding the flag and writing them back; on other systems the request is refused with a
 * reason.
 */
#include "session/DriverSerialLatency.h"

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <cerrno>
#include <cstring>
#endif

SerialLatency::Answer DriverSerialLatency::requestLow(Handle handle)
{
#ifdef Q_OS_LINUX
    serial_struct serial{};
    if (::ioctl(handle, TIOCGSERIAL, &serial) != 0)
        return {false, QString::fromLocal8Bit(std::strerror(errno))};
    // Already set: nothing is written back, and the answer is a success.
    if (serial.flags & ASYNC_LOW_LATENCY)
        return {true, {}};
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(handle, TIOCSSERIAL, &serial) != 0)
        return {false, QString::fromLocal8Bit(std::strerror(errno))};
    return {true, {}};
#else
    Q_UNUSED(handle);
    return {false, QStringLiteral("not supported on this system")};
#endif
}
