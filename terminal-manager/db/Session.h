#pragma once

// A connection context: the connections and queries that belong to one part of
// a form, closed together. The main form's `MainFrmSession` holds the settings
// page's connection and its two grid queries; every page change closes it, so a
// page that comes into view reads afresh and no transaction or lock outlives the
// page. Closing drops pending grid changes with their queries. Main thread only.

#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/Query.h"

#include <vector>

namespace tavrin::db {

class Session {
public:
    void add(Database& database) { m_databases.push_back(&database); }
    void add(Query& query) { m_queries.push_back(&query); }

    // Open while one of its connections is connected or one of its queries open.
    bool isOpen() const;
    // Closes the queries, then the connections (an open transaction rolls back).
    void close();

private:
    std::vector<Database*> m_databases;
    std::vector<Query*> m_queries;
};

} // namespace tavrin::db
