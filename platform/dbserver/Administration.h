#pragma once

// The administrative statements of one instance: attach, detach, back up and
// restore a database, each checked against the catalogue and against the files,
// and each refused while another connection is in its way. A connection to
// "Master" hands its parsed statements here. Internal to the server.
//
// Threads: belongs to one connection and is used by its thread. Other connections,
// in this process or another, are kept out by the database's file lock, not by a mutex.
// A backup and a restore start threads of their own for the length of the statement
// (a flush begun early, the check of a backup beside its copy) and join them before
// they answer.

#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/FileLock.h"
#include "platform/dbserver/Status.h"

#include <optional>
#include <string>

namespace platform::dbserver {

class Administration {
public:
    explicit Administration(std::string catalogue)
        : m_catalogue(std::move(catalogue))
    {
    }

    Status run(const AdminStatement& statement) const;

private:
    Status attach(const AdminStatement& statement) const;
    Status detach(const std::string& name) const;
    Status backup(const std::string& name, const std::string& path) const;
    Status restore(const std::string& name, const std::string& path) const;

    // The catalogue entry of an attached database, or the error that refuses the statement.
    std::optional<Catalogue::Entry> attached(const std::string& name, Status& status) const;

    enum class SoleUse { Detach, Restore };
    // The attached database (never the master) with its log file locked against every
    // other connection of any process, for the statements that drop or replace its
    // files; or the error that refuses the statement.
    std::optional<Catalogue::Entry> attachedForSoleUse(
        const std::string& name, SoleUse use, std::optional<FileLock>& lock, Status& status) const;

    std::string m_catalogue;
};

} // namespace platform::dbserver
