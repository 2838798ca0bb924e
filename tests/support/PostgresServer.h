#pragma once

// A real PostgreSQL server of a test's own: a cluster made by initdb in a private folder,
// listening on one loopback address and a free port of its own, with a unix socket in a
// folder of its own, started with pg_ctl and stopped or killed through its postmaster's PID.
// It is for tests of code that talks to PostgreSQL over TCP as a client does; it is not a
// way to run a server for anything else (it trusts its superuser on its private socket).
//
// Logins: the role `sa` (LOGIN CREATEDB CREATEROLE, not a superuser) with a password over
// TCP (scram-sha-256); the superuser `postgres` only over the private socket, without a
// password, for the harness's own statements (runAsSuperuser). No password is ever on a
// command line: statements go to psql on its standard input.
//
// As root the server's programs run as the `postgres` account (the folder is handed to it);
// otherwise as the current user.
//
// The one server of a whole CTest run (the fixture tests pg_server.start and pg_server.stop,
// tests/support/pg_test_server.cpp) is described by a state file; SharedPostgresServer reads
// it for the tests registered with `foh_add_test(... POSTGRES ...)`.
//
// Threads: one object is used by one thread at a time; the accessors are plain reads.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct PostgresServerOptions {
    // Linux routes the whole of 127/8 to the loopback interface, so a test that wants a
    // server apart from the shared one takes another address of it. A client connects from
    // 127.0.0.1 whichever of them it dials (what pg_hba.conf lines match).
    std::string address = "127.0.0.2";
    // The password of the role sa; empty: a random one.
    std::string saPassword;
    // fsync off saves time on every commit, and loses nothing when the server alone is
    // killed (what it wrote is in the system's page cache); only a crash of the machine
    // itself would lose it. On by default, so a test of durability sees what a real
    // installation does.
    enum class Durability { Fsync, NoFsync } durability = Durability::Fsync;
    // On: the server also accepts TLS, with a self-signed certificate (certificateFile()).
    enum class Tls { Off, On } tls = Tls::Off;
};

// What a state file holds: enough to reach, stop and remove a server another process started.
struct PostgresServerState {
    std::string address;
    int port = 0;
    pid_t pid = 0;
    std::string folder;
    std::string socketFolder;
    std::string saPassword;
};

class PostgresServer {
public:
    enum class Ownership {
        Owned, // the destructor stops the server and removes its folder
        Borrowed // the destructor leaves both alone
    };

    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the folder, the cluster, its configuration and the role sa, and starts the
    // server. False with the reason (and the tail of the server's log when it got that far).
    bool start(const PostgresServerOptions& options, std::string& error);

    // Takes over the server a state file describes (written by saveState()).
    bool attach(const std::string& statePath, Ownership ownership, std::string& error);
    // Writes the state file, replacing it whole.
    bool saveState(const std::string& statePath, std::string& error) const;
    // From now on the destructor leaves the server running and its folder in place.
    void release() { m_ownership = Ownership::Borrowed; }

    // Whether pid() is alive and is a process of this server's data folder (a PID of a state
    // file that outlived its server may belong to anything by now).
    bool running() const;

    // Fast shutdown: SIGINT to the postmaster, then waits (bounded) until it is gone.
    bool stop(std::string& error);
    // SIGKILL to the postmaster; then waits (bounded) until its children have died, no
    // process of the data folder remains and the port is free, so startAgain() can follow.
    bool kill(std::string& error);
    // Starts the stopped or killed server again on the same address and port; after a kill
    // the server recovers from its write-ahead log. pid() is the new postmaster's.
    bool startAgain(std::string& error);

    // Runs the statements with psql over the private socket as the superuser, on psql's
    // standard input, with ON_ERROR_STOP; `output` is psql's unaligned, tuples-only output.
    bool runAsSuperuser(const std::string& sql, std::string& output, std::string& error) const;

    // Replaces the TCP lines of pg_hba.conf (the superuser's private-socket line stays first)
    // and waits until the server has reloaded it. A line the server rejects fails with its
    // reason. defaultHbaLines() are the lines start() writes.
    bool setHbaLines(const std::vector<std::string>& lines, std::string& error);
    static std::vector<std::string> defaultHbaLines();

    // Writes or updates `[<address>\<instance>]` with Port=<port> in the servers file the
    // engine reads ($DBSERVER_SERVERS_FILE), and TLS=<tls> when tls is not empty
    // (prefer, require or disable).
    bool writeServersFileEntry(
        const std::string& path, const std::string& instance, std::string& error, const std::string& tls = {}) const;

    const std::string& address() const { return m_state.address; }
    int port() const { return m_state.port; }
    pid_t pid() const { return m_state.pid; }
    const std::string& folder() const { return m_state.folder; }
    const std::string& socketFolder() const { return m_state.socketFolder; }
    const std::string& saPassword() const { return m_state.saPassword; }
    std::string dataFolder() const { return m_state.folder + "/data"; }
    // The self-signed certificate when TLS is on (a client may trust it as its root).
    std::string certificateFile() const { return dataFolder() + "/server.crt"; }
    // The server's log so far.
    std::string logText() const;
    // A libpq connection string for sa over TCP (the password in it, for the test's own use).
    std::string saConnectionString(const std::string& database = "postgres") const;

private:
    bool makeFolders(std::string& error);
    bool initCluster(const PostgresServerOptions& options, std::string& error);
    bool makeCertificate(std::string& error);
    bool writeConfiguration(const PostgresServerOptions& options, std::string& error);
    bool writeHbaFile(const std::vector<std::string>& lines, std::string& error);
    bool launch(std::string& error);
    bool createSaRole(std::string& error);
    bool waitUntilClusterGone(std::string& error);
    void removeStaleLockFiles();
    void removeLeftSharedMemory();
    bool readPostmasterPid(std::string& error);
    std::string withLogTail(const std::string& error) const;

    PostgresServerState m_state;
    Ownership m_ownership = Ownership::Owned;
    std::string m_binFolder;
    // When root: the account that owns the cluster and runs its programs.
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_dropAccount = false;
};

// The server of the whole CTest run, described by the state file named in
// $FOH_PG_TEST_SERVER_STATE. instance() gives it (borrowed: it outlives the test), or
// nullptr with the reason: the variable unset (the test was not registered with POSTGRES),
// the state file missing or unreadable (pg_server.start did not run or failed), or its
// postmaster not running. A test asserts on the pointer with that reason, so a missing
// server fails the test instead of skipping it.
class SharedPostgresServer {
public:
    static PostgresServer* instance(std::string& error);
};

} // namespace testsupport
