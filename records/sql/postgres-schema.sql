-- KURVIX-7 job records on a shared PostgreSQL server.
--
-- Run once per database, as its owner or a superuser:
--     createdb kurvix_records
--     psql -d kurvix_records -f /usr/share/kurvix7/postgres-schema.sql
-- then give each line PC's operating-system user a login as kurvix_console, with its
-- password in that user's ~/.pgpass (never in the console's settings):
--     ALTER ROLE kurvix_console PASSWORD '...';
--
-- The role kurvix_console may read and add records and nothing else: an UPDATE, DELETE or
-- TRUNCATE of a record is refused by the server, so the records are append-only. A correction
-- is a new record that names the one it corrects. The program checks the schema version and
-- makes the same tables itself only when it connects as a role that may.

BEGIN;

CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL);
INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);

CREATE TABLE IF NOT EXISTS records (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    uuid text NOT NULL UNIQUE,
    recorded_at text NOT NULL,            -- UTC, 2026-12-13T08:15:02.123Z
    computer text NOT NULL,
    os_user text NOT NULL,
    program text NOT NULL,
    program_version text NOT NULL,
    origin text NOT NULL,                 -- window, command-line
    operation text NOT NULL,              -- read, write, verify, compare
    port text NOT NULL,
    device text NOT NULL,
    connected boolean NOT NULL,
    port_error text NOT NULL,
    model_code integer,
    station text,
    tag text NOT NULL,
    note text NOT NULL,
    outcome text NOT NULL,                -- ok, differences, items-failed, no-connection, ...
    verified boolean NOT NULL,
    duration_ms bigint NOT NULL,
    file_name text NOT NULL,
    file_sha256 text NOT NULL,
    fit_worst_deviation double precision,
    corrects text NOT NULL,               -- uuid of the record this one corrects
    item_expected text NOT NULL,          -- 50 values in 0.1 %, comma-separated, X1..Y25
    item_read text NOT NULL,
    item_write_verdicts text NOT NULL,    -- one letter per item: D done, N no reply, R refused,
    item_read_verdicts text NOT NULL,     --   B bad data, L port lost, U unconfirmed, C confirmed
                                          --   by the read-back, I invalid reply, - not sent
    item_codes text NOT NULL,             -- refusal codes, hex of the character
    as_found text NOT NULL,
    content_sha256 text NOT NULL,         -- SHA-256 of the record's canonical content
    prev_sha256 text NOT NULL,            -- sha256 of the record before it
    sha256 text NOT NULL                  -- SHA-256 of prev_sha256 || content_sha256
);
CREATE INDEX IF NOT EXISTS records_tag ON records (tag, id);
CREATE INDEX IF NOT EXISTS records_port ON records (port, id);
CREATE INDEX IF NOT EXISTS records_outcome ON records (outcome, id);
CREATE INDEX IF NOT EXISTS records_time ON records (recorded_at);

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_console') THEN
        CREATE ROLE kurvix_console LOGIN;
    END IF;
END
$$;

REVOKE ALL ON schema_version, records FROM PUBLIC;
REVOKE ALL ON schema_version, records FROM kurvix_console;
GRANT USAGE ON SCHEMA public TO kurvix_console;
GRANT SELECT ON schema_version TO kurvix_console;
GRANT SELECT, INSERT ON records TO kurvix_console;

COMMIT;
