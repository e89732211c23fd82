#pragma once

#include "platform/Beeper.h"

// Beeper on QApplication::beep().
class QtBeeper : public Beeper {
public:
    void beep() override;
};
