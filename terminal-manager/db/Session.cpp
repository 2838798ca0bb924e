#include "terminal-manager/db/Session.h"

namespace tavrin::db {

bool Session::isOpen() const
{
    for (const Database* database : m_databases)
        if (database->connected())
            return true;
    for (const Query* query : m_queries)
        if (query->active())
            return true;
    return false;
}

void Session::close()
{
    for (Query* query : m_queries)
        query->close();
    for (Database* database : m_databases)
        database->close();
}

} // namespace tavrin::db
