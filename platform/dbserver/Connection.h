#pragma once

// One connection to the database server: the only way to a database in the project.
// A transaction object of the window platform owns one while connected. The server
// name picks the engine (ServerName.h): this computer's name the embedded server
// (SQLite files), any other computer a PostgreSQL server there; both keep what is
// written below.
//
// Statements are SQLite SQL with positional placeholders (`?`), bound from the
// values given, in order. Besides, the administrative statements of the server are
// accepted on a connection to "Master":
//   [EXEC[UTE]] sp_attach_db [@dbname =] name, [@filename1 =] data, [@filename2 =] log
//   [EXEC[UTE]] sp_detach_db [@dbname =] name
//   BACKUP DATABASE name TO DISK = path
//   RESTORE DATABASE name FROM DISK = path WITH RECOVERY
// where each value is `?` (bound) or a literal 'text' / N'text' (quotes doubled),
// and a database name after DATABASE may also be an identifier, [delimited] or
// "quoted". Any other text after them is refused, and so is each of them inside an
// open transaction or while AutoCommit is off. The catalogue table `sysdatabases` (name, filename, logfile) is
// read with ordinary SELECTs on "Master".
//
// Transactions: with AutoCommit on, every statement commits by itself. With it off
// (the default), reads run outside any transaction and so see what others have
// committed; the first statement that writes begins a transaction (BEGIN IMMEDIATE)
// that commit() or rollback() (or the statements COMMIT / ROLLBACK) ends. Turning
// AutoCommit on does not end an open transaction. Closing a connection rolls back
// what it has not committed.
//
// Threads: a connection is used by one thread at a time (it keeps its transaction
// state unguarded); connections of their own may run on several threads and in
// several processes at once, SQLite and the file locks (or the PostgreSQL server)
// serialising their writes.

#include "platform/dbserver/ConnectOptions.h"
#include "platform/dbserver/ResultRow.h"
#include "platform/dbserver/ResultSet.h"
#include "platform/dbserver/Status.h"
#include "platform/dbserver/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::dbserver {

class EngineConnection;

class Connection {
public:
    // Connects, or gives null with `status` holding the error (-1 and its text).
    static std::unique_ptr<Connection> connect(const ConnectOptions& options, Status& status);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement. A query's rows go to `rows` when it is given (else they
    // are dropped). NotFound when a SELECT gives no row or a change touches none.
    Status execute(std::string_view sql, const Row& parameters = {}, ResultSet* rows = nullptr);
    // A query, its rows read completely (a cursor of the programs fetches from them);
    // Success also when it gives no row (the first fetch then gives NotFound).
    Status query(std::string_view sql, const Row& parameters, ResultSet& rows);
    // The same query with each row handed to `sink` as it is read, its cells read from the
    // server's buffer on demand (see ResultRow), for a reader that keeps its rows in a form
    // of its own. The sink must not use this connection.
    using RowSink = std::function<void(const ResultRow& row)>;
    Status queryEach(std::string_view sql, const Row& parameters, const RowSink& sink);
    // A single-row select: the first row into `row`, NotFound (row untouched) when none.
    Status selectOne(std::string_view sql, const Row& parameters, Row& row);

    // Rows changed by the last statement that changed data, or rows read by the
    // last query.
    std::int64_t rowsAffected() const;

    void setAutoCommit(bool on);
    bool autoCommit() const;
    bool inTransaction() const;
    Status commit(); // success also when no transaction is open
    Status rollback(); // likewise

    // The database as the catalogue spells it ("master" for the catalogue).
    const std::string& databaseName() const;
    bool isMaster() const;

private:
    explicit Connection(std::unique_ptr<EngineConnection> impl);
    std::unique_ptr<EngineConnection> m_impl;
};

} // namespace platform::dbserver
