#pragma once

// The serving writes of the pass, on a thread and a database connection of their own, so
// that a write waiting for another station's lock (or, on a networked server, for the
// network) holds up neither the pass window nor its reads: the window keeps painting and
// taking scans meanwhile. Jobs run one at a time in the order they were given; each
// change is one UPDATE on the line's full key naming the old flag, committed at once
// (DishServing.h), as on the window's own connection.
//
// A job of scanned codes stops at the first code whose write may succeed when tried again
// (Transaction::mayRetry): the codes after it would only wait on the same lock, so they
// come back untried, reported as retryable like it, for the window to keep.
//
// Not a queue of the window's: the window keeps what was scanned and not yet handed here,
// and what came back to be kept; this holds only the jobs given and not yet finished.
//
// Threads: the owner (the window's thread) constructs it, gives the jobs and destroys it;
// jobs and the connection live on the writer's own thread. `finished` is called on the
// writer's thread, once a job, in job order, and must hand its report on to the owner's
// thread itself (an ordered asynchronous post). The destructor lets the jobs given finish
// (a statement waits no longer than the server's busy time-out; the window gives one job
// at a time) and joins the thread.

#include "dish-serving/pass/DishServing.h"

#include "window-platform/data/Transaction.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet {

class ServingWriter {
public:
    struct ScannedCode {
        std::string code; // as scanned
        // Retryable with no text: not tried after an earlier one was (the kind is that one's).
        BarcodeServing serving;
    };
    struct Report {
        enum class Kind { Scans, Flag };
        Kind kind = Kind::Scans;
        std::vector<ScannedCode> scans; // Kind::Scans: each code of the job, in order
        FlagChange flag; // Kind::Flag
        long job = 0; // the number the job was given under
    };
    using Finished = std::function<void(Report report)>;

    // The writes connect as `profile` does (a copy is taken now), at the first job.
    ServingWriter(const wp::Transaction& profile, Finished finished);
    ~ServingWriter();
    ServingWriter(const ServingWriter&) = delete;
    ServingWriter& operator=(const ServingWriter&) = delete;

    // Each gives one job and returns its number at once.
    long serveCodes(std::vector<std::string> codes);
    long setServedFlag(const DishLineKey& line, ServedFlag flag);

private:
    struct Job {
        long number = 0;
        Report::Kind kind = Report::Kind::Scans;
        std::vector<std::string> codes;
        DishLineKey line;
        ServedFlag flag = ServedFlag::Served;
    };
    long give(Job job);
    void run();
    Report work(const Job& job);
    std::vector<ScannedCode> serveEach(const std::vector<std::string>& codes);
    // Connects when not connected; false with the failure's outcome, text and kind.
    bool connected(bool& mayRetry, std::string& errorText, platform::dbserver::ErrorKind& kind);

    wp::Transaction m_connection; // the writer's thread only
    Finished m_finished;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    long m_lastJob = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quillet
