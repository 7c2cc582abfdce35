#include "writes/WriteError.h"

#include "sql/DatabaseError.h"

#include <sqlite3.h>

namespace wendril {

WriteError WriteError::unexpected()
{
    try {
        throw;
    } catch (const DatabaseError& error) {
        if (error.primaryCode() == SQLITE_READONLY)
            return readOnly();
    } catch (...) {
        // Any other failure is a plain failed write.
    }
    return failed();
}

}  // namespace wendril
