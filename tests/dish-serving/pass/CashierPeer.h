#pragma once

// The cashier peer (tests/peers/cashier) writing one of its scripts into the test's
// database through dbserver-sql, as a cashier program on the same instance would.

#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/window-platform/EmbeddedDatabase.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace pass_test {

inline void cashierWrites(const char* script)
{
    QProcess peer;
    peer.start(QStringLiteral(FOH_BINARY_DIR "/tests/peers/cashier/cashier_peer"),
        {QString::fromStdString(dbserver_test::Instance::serverName(dbserver_test::kInstance)),
            QString::fromUtf8(wp_test::kDatabase),
            QStringLiteral(FOH_SOURCE_DIR "/tests/peers/cashier/") + QString::fromUtf8(script)});
    peer.write(QByteArray(dbserver_test::kPassword) + "\n");
    peer.closeWriteChannel();
    ASSERT_TRUE(peer.waitForFinished(30000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
}

} // namespace pass_test
