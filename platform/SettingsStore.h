#pragma once

#include <QString>

// Per-user persisted values of the console (application "VORTAL SYSTEMS", section "KURVIX-7").
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Empty when the value is missing.
    virtual QString value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
};
