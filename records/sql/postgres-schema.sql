-- KURVIX-7 job records on a shared PostgreSQL server.
--
-- Run once per database, as its owner or a superuser:
--     createdb kurvix_records
--     psql -d kurvix_records -f /usr/share/kurvix7/postgres-schema.sql
-- then one login role per operator (or per line PC), a member of the group kurvix_console,
-- with its password in that user's ~/.pgpass or a client certificate (never in the console's
-- settings):
--     CREATE ROLE line1 LOGIN PASSWORD '...' IN ROLE kurvix_console;
-- and one per reviewer who signs records, a member of the group kurvix_reviewer:
--     CREATE ROLE k_sato LOGIN PASSWORD '...' IN ROLE kurvix_reviewer;
--
-- The role kurvix_console may read and add records and nothing else: an UPDATE, DELETE or
-- TRUNCATE of a record is refused by the server, so the records are append-only. A correction
-- is a new record that names the one it corrects. The program checks the schema version and
-- makes the same tables itself only when it connects as a role that may.
--
-- The role kurvix_reviewer may read the records and add signatures, nothing else. A signature
-- is a row of its own (never a change to the record) that names the record and its sha256,
-- the meaning, the login (session_user) and the server's time; chained as the records are.

BEGIN;
SET LOCAL client_min_messages = warning;

-- A database of an older version is brought up to date by the program (see the README,
-- "Upgrading"), never half by this file; version 2 only gains the signatures (version 3).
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
INSERT INTO schema_version (version) SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM schema_version);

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
-- The line station's count of a job's runs: by the data file's hash, among its writes.
CREATE INDEX IF NOT EXISTS records_line_job ON records (file_sha256, id) WHERE origin = 'line-station' AND operation = 'write';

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

-- The server keeps the chain: under the chain lock each new record is linked to the last, with
-- sha256 = SHA-256 of prev_sha256 || content_sha256 (the hex texts); a link or hash a client
-- gives that is not the server's is refused.
CREATE OR REPLACE FUNCTION records_link() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE head records%ROWTYPE; prev text; BEGIN PERFORM pg_advisory_xact_lock(21201153501581122);
SELECT * INTO head FROM records ORDER BY id DESC LIMIT 1;
prev := coalesce(head.sha256, repeat('0', 64));
IF head.id IS NOT NULL AND NEW.id <= head.id THEN RAISE EXCEPTION 'record % comes after record %: take the chain lock before the insert', NEW.id, head.id; END IF;
IF NEW.prev_sha256 IS NOT NULL AND NEW.prev_sha256 <> prev THEN RAISE EXCEPTION 'prev_sha256 is not the hash of the last record'; END IF;
NEW.prev_sha256 := prev;
IF NEW.sha256 IS NOT NULL AND NEW.sha256 <> encode(sha256(convert_to(prev || NEW.content_sha256, 'UTF8')), 'hex') THEN RAISE EXCEPTION 'sha256 does not follow from prev_sha256 and content_sha256'; END IF;
NEW.sha256 := encode(sha256(convert_to(prev || NEW.content_sha256, 'UTF8')), 'hex');
RETURN NEW; END $$;

-- No row of a record is ever changed or removed, whoever asks, the owner included: a correction
-- is a new record. (Only an explicit ALTER TABLE ... DISABLE TRIGGER, itself logged, could.)
CREATE OR REPLACE FUNCTION records_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION '% of % refused: records are never changed or removed; a correction is a new record', TG_OP, TG_TABLE_NAME; END $$;

DROP TRIGGER IF EXISTS records_link ON records;
DROP TRIGGER IF EXISTS records_no_change ON records;
DROP TRIGGER IF EXISTS records_no_truncate ON records;
DROP TRIGGER IF EXISTS record_items_no_change ON record_items;
DROP TRIGGER IF EXISTS record_items_no_truncate ON record_items;
CREATE TRIGGER records_link BEFORE INSERT ON records FOR EACH ROW EXECUTE FUNCTION records_link();
CREATE TRIGGER records_no_change BEFORE UPDATE OR DELETE ON records FOR EACH ROW EXECUTE FUNCTION records_refuse_change();
CREATE TRIGGER records_no_truncate BEFORE TRUNCATE ON records FOR EACH STATEMENT EXECUTE FUNCTION records_refuse_change();
CREATE TRIGGER record_items_no_change BEFORE UPDATE OR DELETE ON record_items FOR EACH ROW EXECUTE FUNCTION records_refuse_change();
CREATE TRIGGER record_items_no_truncate BEFORE TRUNCATE ON record_items FOR EACH STATEMENT EXECUTE FUNCTION records_refuse_change();

-- kurvix_console is a group without login: each operator (or line PC) logs in as a role of its
-- own that is a member, so every record names who stored it (server_user). See the README.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_console') THEN
        CREATE ROLE kurvix_console NOLOGIN;
    END IF;
END
$$;
ALTER ROLE kurvix_console NOLOGIN;

REVOKE ALL ON schema_version, records, record_items FROM PUBLIC;
REVOKE ALL ON schema_version, records, record_items FROM kurvix_console;
GRANT USAGE ON SCHEMA public TO kurvix_console;
GRANT SELECT ON schema_version TO kurvix_console;
GRANT SELECT, INSERT ON records, record_items TO kurvix_console;

-- Reviewers' signatures (version 3). Each names its record and that record's sha256, which the
-- server checks, so a signature cannot be moved to another record; signer and signed_at are the
-- server's (session_user, now() to the millisecond), and the server chains each signature to
-- the last as it does the records. content_sha256 covers, for each of record_id,
-- record_sha256, meaning, comment, signer, signed_at (UTC, 2027-01-12T09:14:03.120Z):
-- name=LENGTH:VALUE and a line feed, LENGTH in UTF-8 bytes.
CREATE TABLE IF NOT EXISTS signatures (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    record_id bigint NOT NULL REFERENCES records (id),
    record_sha256 text NOT NULL CHECK (record_sha256 ~ '^[0-9a-f]{64}$'),
    meaning text NOT NULL CHECK (meaning IN ('reviewed', 'approved', 'rejected')),
    comment text NOT NULL DEFAULT '' CHECK (char_length(comment) <= 2000),
    signer text NOT NULL DEFAULT session_user,
    signed_at timestamptz NOT NULL,
    content_sha256 text NOT NULL CHECK (content_sha256 ~ '^[0-9a-f]{64}$'),
    prev_sha256 text NOT NULL CHECK (prev_sha256 ~ '^[0-9a-f]{64}$') UNIQUE,
    sha256 text NOT NULL CHECK (sha256 ~ '^[0-9a-f]{64}$'),
    CHECK (meaning <> 'rejected' OR btrim(comment) <> '')
);
CREATE INDEX IF NOT EXISTS signatures_record ON signatures (record_id, id);

CREATE OR REPLACE FUNCTION signatures_link() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE head signatures%ROWTYPE; signed text; prev text; content text; BEGIN
PERFORM pg_advisory_xact_lock(21201153502169415);
SELECT sha256 INTO signed FROM records WHERE id = NEW.record_id;
IF signed IS NULL THEN RAISE EXCEPTION 'no record %', NEW.record_id; END IF;
IF NEW.record_sha256 IS DISTINCT FROM signed THEN RAISE EXCEPTION 'record_sha256 is not the sha256 of record %', NEW.record_id; END IF;
IF NEW.signer IS DISTINCT FROM session_user THEN RAISE EXCEPTION 'signer is not the login that signs'; END IF;
IF NEW.signed_at IS NOT NULL THEN RAISE EXCEPTION 'signed_at is the server''s clock'; END IF;
NEW.signed_at := date_trunc('milliseconds', now());
SELECT * INTO head FROM signatures ORDER BY id DESC LIMIT 1;
prev := coalesce(head.sha256, repeat('0', 64));
IF head.id IS NOT NULL AND NEW.id <= head.id THEN RAISE EXCEPTION 'signature % comes after signature %: take the signature lock before the insert', NEW.id, head.id; END IF;
content := encode(sha256(convert_to(
    'record_id=' || octet_length(convert_to(NEW.record_id::text, 'UTF8')) || ':' || NEW.record_id::text || E'\n' ||
    'record_sha256=' || octet_length(convert_to(NEW.record_sha256, 'UTF8')) || ':' || NEW.record_sha256 || E'\n' ||
    'meaning=' || octet_length(convert_to(NEW.meaning, 'UTF8')) || ':' || NEW.meaning || E'\n' ||
    'comment=' || octet_length(convert_to(NEW.comment, 'UTF8')) || ':' || NEW.comment || E'\n' ||
    'signer=' || octet_length(convert_to(NEW.signer, 'UTF8')) || ':' || NEW.signer || E'\n' ||
    'signed_at=' || octet_length(convert_to(to_char(NEW.signed_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'), 'UTF8')) || ':' || to_char(NEW.signed_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') || E'\n',
    'UTF8')), 'hex');
IF NEW.content_sha256 IS NOT NULL AND NEW.content_sha256 <> content THEN RAISE EXCEPTION 'content_sha256 does not follow from the signature''s fields'; END IF;
NEW.content_sha256 := content;
IF NEW.prev_sha256 IS NOT NULL AND NEW.prev_sha256 <> prev THEN RAISE EXCEPTION 'prev_sha256 is not the hash of the last signature'; END IF;
NEW.prev_sha256 := prev;
IF NEW.sha256 IS NOT NULL AND NEW.sha256 <> encode(sha256(convert_to(prev || content, 'UTF8')), 'hex') THEN RAISE EXCEPTION 'sha256 does not follow from prev_sha256 and content_sha256'; END IF;
NEW.sha256 := encode(sha256(convert_to(prev || content, 'UTF8')), 'hex');
RETURN NEW; END $$;

DROP TRIGGER IF EXISTS signatures_link ON signatures;
DROP TRIGGER IF EXISTS signatures_no_change ON signatures;
DROP TRIGGER IF EXISTS signatures_no_truncate ON signatures;
CREATE TRIGGER signatures_link BEFORE INSERT ON signatures FOR EACH ROW EXECUTE FUNCTION signatures_link();
CREATE TRIGGER signatures_no_change BEFORE UPDATE OR DELETE ON signatures FOR EACH ROW EXECUTE FUNCTION records_refuse_change();
CREATE TRIGGER signatures_no_truncate BEFORE TRUNCATE ON signatures FOR EACH STATEMENT EXECUTE FUNCTION records_refuse_change();

-- kurvix_reviewer is a group without login, as kurvix_console: each reviewer logs in as a role
-- of its own that is a member, so every signature names who gave it.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_reviewer') THEN
        CREATE ROLE kurvix_reviewer NOLOGIN;
    END IF;
END
$$;
ALTER ROLE kurvix_reviewer NOLOGIN;
GRANT USAGE ON SCHEMA public TO kurvix_reviewer;
DO $$ BEGIN REVOKE ALL ON signatures FROM PUBLIC; IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_console') THEN REVOKE ALL ON signatures FROM kurvix_console; GRANT SELECT ON signatures TO kurvix_console; END IF; IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kurvix_reviewer') THEN REVOKE ALL ON schema_version, records, record_items, signatures FROM kurvix_reviewer; GRANT SELECT ON schema_version, records, record_items, signatures TO kurvix_reviewer; GRANT INSERT ON signatures TO kurvix_reviewer; END IF; END $$;

UPDATE schema_version SET version = 3 WHERE version = 2;

COMMIT;
