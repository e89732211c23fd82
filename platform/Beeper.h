#pragma once

// The system beep; a counting fake stands in for tests.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};
