#pragma once

// The administrative statements of one instance: attach, detach, back up and
// restore a database, each checked against the catalogue and against the files,
// and each refused while another connection is in its way. A connection to
// "Master" hands its parsed statements here. Internal to the server.

#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/Status.h"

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

    std::string m_catalogue;
};

} // namespace platform::dbserver
