#pragma once

#include <QList>
#include <QString>
#include <optional>

class SettingsStore;

// Where job records go: the local SQLite file, the spool for a shared server that cannot be
// reached, and that shared PostgreSQL server when the setting Records/Database names one.
struct RecordConfig {
    // A PostgreSQL connection as the setting gives it. No password: libpq takes it from
    // ~/.pgpass or PGPASSWORD, never from the settings file.
    struct Server {
        // A name, an address, or a Unix socket folder; or several, comma-separated, tried in
        // turn (a primary and its standbys).
        QString host;
        int port = 5432;
        // One port for each host, when several hosts listen on different ports; empty when
        // `port` serves them all.
        QList<int> ports;
        // libpq's target_session_attrs: "read-write" takes the host that accepts writes now
        // (the primary after a failover); empty for libpq's default.
        QString targetSessionAttrs;
        QString database;
        QString user;
        // TLS as libpq takes it: sslmode, and the files of the server's CA, the client's
        // certificate and its key (absolute paths; empty for libpq's own defaults).
        static constexpr char kDefaultSslMode[] = "prefer";
        QString sslMode = QString::fromLatin1(kDefaultSslMode);
        QString sslRootCert;
        QString sslCert;
        QString sslKey;
        QString text() const;  // "host=... port=... dbname=... user=..." and the TLS keys set
        // The Qt PostgreSQL driver's connect options: the TLS keys, the connect timeout and the
        // application name, each value quoted for libpq.
        QString connectOptions(int connectTimeoutSeconds) const;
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
    // From "host=db1 port=5432 dbname=kurvix_records user=kurvix_console sslmode=verify-full
    // sslrootcert=/etc/ssl/plant-ca.pem"; values may be single-quoted. A password, an unknown
    // key, an sslmode libpq does not know, a TLS file that is not an absolute path or holds a
    // quote, backslash, semicolon or control character, or a missing dbname is refused with a
    // reason. Several hosts ("host=db1,db2 port=5432,5433 target_session_attrs=read-write"):
    // one port for all or one for each, each host without quotes, backslashes, semicolons, '='
    // or control characters.
    static std::optional<Server> parseServer(const QString &text, QString *error = nullptr);
    static QString defaultFolder();
};
