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
SET LOCAL client_min_messages = warning;

-- A database of an older version is brought up to date by the program (see the README,
-- "Upgrading"), never half by this file.
DO $$
DECLARE
    found integer;
BEGIN
    IF to_regclass('schema_version') IS NOT NULL THEN
        EXECUTE 'SELECT max(version) FROM schema_version' INTO found;
        IF found < 2 THEN
            RAISE EXCEPTION 'this records database has schema version %: upgrade it first', found;
        END IF;
    END IF;
END
$$;

CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL);
INSERT INTO schema_version (version) SELECT 2 WHERE NOT EXISTS (SELECT 1 FROM schema_version);

-- One row per job. Its canonical content (what content_sha256 covers) is built from these
-- columns and its item rows; see the README.
CREATE TABLE IF NOT EXISTS records (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    uuid text NOT NULL UNIQUE,
    recorded_at timestamptz NOT NULL,     -- the client's clock when the job started
    inserted_at timestamptz DEFAULT now(),             -- the server's clock, the server's login
    server_user text DEFAULT session_user,             -- and the client's address; empty for
    client_addr inet DEFAULT inet_client_addr(),       -- records carried from version 1
    computer text NOT NULL,               -- what the client says: its host name
    os_user text NOT NULL,                -- and its operating-system user
    program text NOT NULL,
    program_version text NOT NULL,
    origin text NOT NULL CHECK (origin IN ('window', 'command-line', 'line-station')),
    operation text NOT NULL CHECK (operation IN ('read', 'write', 'verify', 'compare')),
    port text NOT NULL,
    device text NOT NULL,
    connected boolean NOT NULL,
    port_error text NOT NULL,
    model_code integer,
    station text CHECK (station IS NULL OR length(station) = 1),
    tag text NOT NULL,
    note text NOT NULL,
    outcome text NOT NULL CHECK (outcome IN ('ok', 'differences', 'items-failed', 'cancelled',
        'keys-in-use', 'keys-during-write', 'wrong-model', 'no-connection', 'ended',
        'interrupted')),
    verified boolean NOT NULL,
    duration_ms bigint NOT NULL,
    file_name text NOT NULL,
    file_sha256 text NOT NULL CHECK (file_sha256 = '' OR (file_sha256 ~ '^[0-9a-f]{64}$')),
    fit_worst_deviation double precision,
    corrects text NOT NULL,               -- uuid of the record this one corrects
    content_sha256 text NOT NULL CHECK (content_sha256 ~ '^[0-9a-f]{64}$'),
    prev_sha256 text NOT NULL UNIQUE CHECK (prev_sha256 ~ '^[0-9a-f]{64}$'),
    sha256 text NOT NULL CHECK (sha256 ~ '^[0-9a-f]{64}$')  -- SHA-256 of prev_sha256 || content_sha256
);

-- Items 1..50 (X1..X25, Y1..Y25) of a record: all 50 rows or none. Values in 0.1 %.
-- Verdict letters: D done, N no reply, R refused, B bad data, L port lost, U unconfirmed,
-- C confirmed by the read-back, I invalid reply, - not sent. Codes: the converter's refusal
-- code, the write's and the read's (of a read job, or a write's read-back) apart.
CREATE TABLE IF NOT EXISTS record_items (
    record_id bigint NOT NULL REFERENCES records (id),
    item smallint NOT NULL CHECK (item BETWEEN 1 AND 50),
    expected smallint,
    as_found smallint,
    read smallint,
    write_verdict text NOT NULL CHECK (write_verdict IN ('-', 'D', 'N', 'R', 'B', 'L', 'U', 'C', 'I')),
    write_code text CHECK (write_code IS NULL OR length(write_code) = 1),
    read_verdict text NOT NULL CHECK (read_verdict IN ('-', 'D', 'N', 'R', 'B', 'L', 'U', 'C', 'I')),
    read_code text CHECK (read_code IS NULL OR length(read_code) = 1),
    PRIMARY KEY (record_id, item)
);

CREATE INDEX IF NOT EXISTS records_tag ON records (tag, id);
CREATE INDEX IF NOT EXISTS records_port ON records (port, id);
CREATE INDEX IF NOT EXISTS records_time ON records (recorded_at, id);
CREATE INDEX IF NOT EXISTS records_not_ok ON records (outcome, id) WHERE outcome <> 'ok';

-- A record's item rows are checked at its commit: all 50 or none.
CREATE OR REPLACE FUNCTION record_items_complete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF (SELECT count(*) FROM record_items WHERE record_id = NEW.record_id) <> 50 THEN
        RAISE EXCEPTION 'record % has not 50 items', NEW.record_id;
    END IF;
    RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS record_items_complete ON record_items;
CREATE CONSTRAINT TRIGGER record_items_complete AFTER INSERT ON record_items
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION record_items_complete();

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_console') THEN
        CREATE ROLE kurvix_console LOGIN;
    END IF;
END
$$;

REVOKE ALL ON schema_version, records, record_items FROM PUBLIC;
REVOKE ALL ON schema_version, records, record_items FROM kurvix_console;
GRANT USAGE ON SCHEMA public TO kurvix_console;
GRANT SELECT ON schema_version TO kurvix_console;
GRANT SELECT, INSERT ON records, record_items TO kurvix_console;

COMMIT;
