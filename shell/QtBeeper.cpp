/*
 * Sounds the desktop's standard alert through QApplication's beep.
 */
#include "shell/QtBeeper.h"

#include <QApplication>

void QtBeeper::beep() { QApplication::beep(); }
