#pragma once

// The cashier peer (tests/peers/cashier) writing one of its scripts into the test's
// database through dbserver-sql, as a cashier program on the same instance would; and
// the slow cashier, a second process that holds the database's write lock while its
// transaction stays open.

#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/window-platform/EmbeddedDatabase.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <string>

namespace pass_test {

inline void cashierWrites(const char* script)
{
    QProcess peer;
    peer.start(QStringLiteral(FOH_BINARY_DIR "/tests/peers/cashier/cashier_peer"),
        {QString::fromStdString(dbserver_test::currentServerName(dbserver_test::kInstance)),
            QString::fromUtf8(wp_test::kDatabase),
            QStringLiteral(FOH_SOURCE_DIR "/tests/peers/cashier/") + QString::fromUtf8(script)});
    peer.write(QByteArray(dbserver_test::kPassword) + "\n");
    peer.closeWriteChannel();
    ASSERT_TRUE(peer.waitForFinished(30000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
}

// The slow cashier writing a script as one transaction held open for `seconds`: from the
// constructor's return (once it has said "holding") until it has committed, the write
// lock of the database is its. Stopped by its process id at the end of the test at the
// latest.
class SlowCashier {
public:
    SlowCashier(const char* script, double seconds)
    {
        m_peer.start(QStringLiteral(FOH_BINARY_DIR "/tests/peers/cashier/cashier_slow_peer"),
            {QString::fromStdString(dbserver_test::currentServerName(dbserver_test::kInstance)),
                QString::fromUtf8(wp_test::kDatabase),
                QStringLiteral(FOH_SOURCE_DIR "/tests/peers/cashier/") + QString::fromUtf8(script),
                QString::number(seconds)});
        m_peer.write(QByteArray(dbserver_test::kPassword) + "\n");
        m_peer.closeWriteChannel();
        m_holding = QTest::qWaitFor([this] { return said("holding") || m_peer.state() == QProcess::NotRunning; }, 30000)
            && said("holding");
    }
    ~SlowCashier()
    {
        if (m_peer.state() != QProcess::NotRunning) {
            m_peer.kill();
            m_peer.waitForFinished(10000);
        }
    }
    SlowCashier(const SlowCashier&) = delete;
    SlowCashier& operator=(const SlowCashier&) = delete;

    // Whether it took the lock (its statements ran); the peer's error text otherwise.
    bool holding() const { return m_holding; }
    std::string errors() { return m_peer.readAllStandardError().toStdString(); }
    // Whether it has committed and ended, the lock with it; the event loop runs meanwhile.
    bool waitUntilCommitted(int ms = 60000)
    {
        return QTest::qWaitFor([this] { return m_peer.state() == QProcess::NotRunning; }, ms) && m_peer.exitCode() == 0
            && said("committed");
    }
    bool committed() { return m_peer.state() == QProcess::NotRunning && said("committed"); }
    // Ends it before it commits, as a cashier program that is closed: its transaction is
    // rolled back and the lock is free once this returns.
    void stop()
    {
        m_peer.kill();
        m_peer.waitForFinished(10000);
    }

private:
    bool said(const char* word)
    {
        m_output += m_peer.readAllStandardOutput().toStdString();
        return m_output.find(word) != std::string::npos;
    }

    QProcess m_peer;
    std::string m_output;
    bool m_holding = false;
};

} // namespace pass_test
