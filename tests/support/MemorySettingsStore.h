/*
 * Settings store for tests backed by a QMap; a missing key reads as an empty string, and rewriting
 * an unchanged value still counts as a write.
 */
#pragma once

#include "platform/SettingsStore.h"

#include <QMap>

// Settings held in memory; writes counts every store.
class MemorySettingsStore : public SettingsStore {
public:
    QString value(const QString &key) const override { return values.value(key); }
    void setValue(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        ++writes;
    }
    QMap<QString, QString> values;
    int writes = 0;
};
