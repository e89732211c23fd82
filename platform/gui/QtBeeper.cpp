/*
 * Sounds the platform's standard bell through the running QApplication.
 */
#include "platform/gui/QtBeeper.h"

#include <QApplication>

void QtBeeper::beep() { QApplication::beep(); }
