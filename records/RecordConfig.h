#pragma once

#include <QString>
#include <optional>

class SettingsStore;

// Where job records go: the local SQLite file, the spool for a shared server that cannot be
// reached, and that shared PostgreSQL server when the setting Records/Database names one.
struct RecordConfig {
    // A PostgreSQL connection as the setting gives it. No password: libpq takes it from
    // ~/.pgpass or PGPASSWORD, never from the settings file.
    struct Server {
        QString host;  // a name, an address, or a Unix socket folder
        int port = 5432;
        QString database;
        QString user;
        QString text() const;  // "host=... port=... dbname=... user=..."
    };

    static constexpr char kDatabaseKey[] = "Records/Database";

    QString sqlitePath;  // the records when there is no shared server
    QString spoolPath;   // records waiting for the shared server
    std::optional<Server> server;
    // Why the setting names a server that cannot be used; records then wait in the spool.
    QString settingError;
    // Pages the SQLite files may grow to; 0 for no limit. Lets a test fill the disk.
    int sqliteMaxPages = 0;

    // The setting and the user's data folder (QStandardPaths::AppDataLocation).
    static RecordConfig fromSettings(const SettingsStore &settings);
    // From "host=db1 port=5432 dbname=kurvix_records user=kurvix_console"; values may be
    // single-quoted. A password, an unknown key or a missing dbname is refused with a reason.
    static std::optional<Server> parseServer(const QString &text, QString *error = nullptr);
    static QString defaultFolder();
};
