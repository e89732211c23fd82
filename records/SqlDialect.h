#pragma once

// The two databases the records live in: a local SQLite file or a shared PostgreSQL server.
enum class SqlDialect { SQLite, PostgreSQL };
