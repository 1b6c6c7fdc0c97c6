#include "cli/database_table.hpp"

#include "kavro/pg_record_set.hpp"
#include "kavro/sqlite_record_set.hpp"

namespace kavro::cli {

DatabaseTable openDatabaseTable(const std::string& db, std::string_view table, bool readOnly) {
    DatabaseTable opened;
    if (PgRecordSet::isConnectionUri(db)) {
        PgOpenOptions options;
        options.readOnly = readOnly;
        auto set = std::make_unique<PgRecordSet>(db, table, options);
        opened.name = set->tableName();
        opened.set = std::move(set);
    } else {
        SqliteOpenOptions options;
        options.readOnly = readOnly;
        auto set = std::make_unique<SqliteRecordSet>(db, table, options);
        opened.name = set->tableName();
        opened.set = std::move(set);
    }
    return opened;
}

// postgresql://user:secret@host/db -> postgresql://user:...@host/db
std::string shownDatabase(const std::string& db) {
    if (!PgRecordSet::isConnectionUri(db)) return db;
    const std::size_t start = db.find("://") + 3;
    const std::size_t at = db.find('@', start);
    const std::size_t slash = db.find('/', start);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return db;
    const std::size_t colon = db.find(':', start);
    if (colon == std::string::npos || colon > at) return db;
    return db.substr(0, colon + 1) + "..." + db.substr(at);
}

}  // namespace kavro::cli
