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

// Acts on the next modal dialog of type T once it is shown, passing by any other (a busy box);
// gives up after a while like onNextModal.
template <typename T>
inline void onNextModalOf(std::function<void(T *)> action, int giveUpMs = 30000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, giveUpMs] {
        T *modal = qobject_cast<T *>(QApplication::activeModalWidget());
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
