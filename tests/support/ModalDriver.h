#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on the next modal dialog once it is shown, as an operator would; gives up after a while
// so a dialog that never opens fails the test instead of hanging it.
inline void onNextModal(std::function<void(QWidget *)> action, int giveUpMs = 5000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, giveUpMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && clock->elapsed() < giveUpMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal)
            action(modal);
    });
    timer->start();
}
