#pragma once

// A watch on one database for what other connections commit, for a screen that shows
// the database's rows and wants to read them again soon after they change.
//
// It connects as a Connection does (the same ConnectOptions, the same server-name rule)
// on a thread of its own and calls `changed` on that thread whenever it has learnt of
// at least one commit since its last call, and at most once in 100 ms: the commits of a
// burst are taken together (the first at once, those within the 100 ms after it in one
// more call), so a caller that wants fewer reads still debounces. On the embedded
// engine any commit to the database counts; on PostgreSQL a commit that changed one of
// the tables given.
//
// - Embedded engine: a connection of its own reads `PRAGMA data_version` every 100 ms;
//   the value moves when any other connection (of any process) has committed. A look is
//   one read of the database's shared memory index, no disk read.
// - PostgreSQL engine (postgres/PgChangeWatch.cpp): a session of its own LISTENs on the
//   channel `dbserver_changed` of its database and waits on the socket; the
//   notifications come from statement-level AFTER INSERT/UPDATE/DELETE/TRUNCATE
//   triggers on the tables given (postgres/PgChangeTriggers.h). On the tables of a shop
//   database (shopChangeTables) the attach, the restore and dbserver-init make them, as
//   the login that owns the tables, so a watch whose login may only read and write
//   them hears its commits. Where they are missing the watch creates them (as the login
//   connected, under an advisory lock so two watches do not race); a login that lacks
//   the right leaves the tables as they are: the watch then still listens (another
//   program may have made the triggers) and the caller's own timer is all there is.
//
// A connection that cannot be made or is lost is made again after 0.25 s, doubling up
// to 5 s, without a word: a caller keeps its timer for that. Nothing is ever reported
// but the changes.
//
// Each call of `changed` carries the number of the news, one more than the call before.
// A caller about to read the database calls takeAsSeen() first: every commit made before
// it is then counted as read, and a later call of `changed` (a number above the one it
// returns) only ever reports commits that came after. So a program's own commit, read by
// the refresh that follows it, brings no second one, and a call that was on its way to
// the owner's thread while it read is recognised by its number.
//
// - Embedded engine: takeAsSeen() reads the change counter at once.
// - PostgreSQL engine: it sends a notification of its own on the channel (without
//   waiting for it); notifications come in commit order, so everything the watch hears
//   before it comes back was committed before the call and is not reported.
//
// Threads: constructed and destroyed on the owner's thread, takeAsSeen() called there;
// the destructor stops and joins the watch's thread, after which `changed` is not
// called: within about 100 ms, or, while a connect is being tried, within the connect's
// time-out (5 s on a networked server). `changed` must hand its news to the owner's
// thread itself.

#include "platform/dbserver/ConnectOptions.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::dbserver {

// The tables of a shop database that the pass's lists read: orders (cy_ctxf), dish
// lines (cy_cpxf), dishes (cy_cpzl) and rooms (cy_bfmc). On a PostgreSQL server every
// database attached or restored gets the change triggers of those of them it has.
const std::vector<std::string>& shopChangeTables();

// What a watch's engine side does. Internal. Its calls are made one at a time (the
// watch's lock), from the watch's thread and from takeAsSeen().
class ChangeSource {
public:
    enum class Outcome { Quiet, Changed, Lost };
    virtual ~ChangeSource() = default;
    // A descriptor that becomes readable when there may be news, or -1: the watch then
    // looks every 100 ms.
    virtual int descriptor() const = 0;
    // Whether anything was committed since the last look; never waits for the server.
    virtual Outcome look() = 0;
    // What was committed before this call is not reported by a later look.
    virtual void takeAsSeen() = 0;
};

class ChangeWatch {
public:
    using Changed = std::function<void(std::uint64_t news)>;

    ChangeWatch(ConnectOptions options, std::vector<std::string> tables, Changed changed);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // Whether it is connected and watching at this moment.
    bool listening() const { return m_listening.load(); }

    // Counts every commit made before this call as read; the number of the last news.
    std::uint64_t takeAsSeen();

private:
    void run();
    // Watches through one connection until it is lost (false) or the watch stops (true).
    bool watch(std::unique_ptr<ChangeSource> source, bool reportFirst);
    // Reports what is pending if the last report is far enough back.
    void reportIfDue();
    // Waits `ms` or until stopped; true when stopped.
    bool pause(int ms) const;

    ConnectOptions m_options;
    std::vector<std::string> m_tables;
    Changed m_changed;
    int m_stopFd = -1;
    std::atomic<bool> m_listening{false};
    // The source, the news counter and what is pending, under the lock.
    std::mutex m_mutex;
    std::unique_ptr<ChangeSource> m_source;
    std::uint64_t m_news = 0;
    bool m_pending = false;
    std::chrono::steady_clock::time_point m_lastReport{};
    std::thread m_thread;
};

} // namespace platform::dbserver
