/*
 * Defines the stores' log categories and writes their error lines, reducing an exception to its
 * text first.
 */
#include "stores/StoreSupport.h"

#include "writes/WriteError.h"

namespace wendril::stores {

Q_LOGGING_CATEGORY(logStores, "wendril.app.DB")
Q_LOGGING_CATEGORY(logStoresUI, "wendril.app.UI")

void logStoreError(const char* text, const QString& error)
{
    qCCritical(logStores).noquote() << QStringLiteral("%1: %2").arg(QString::fromUtf8(text), error);
}

void logStoreError(const char* text, const std::exception_ptr& error)
{
    // The specific types are caught before `std::exception`, so that their own text is what gets
    // logged. `error` must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const WriteError& write) {
        logStoreError(text, write.reason());
    } catch (const DatabaseError& database) {
        logStoreError(text, database.message());
    } catch (const std::exception& other) {
        logStoreError(text, QString::fromUtf8(other.what()));
    } catch (...) {
        logStoreError(text, QStringLiteral("unknown error"));
    }
}

}  // namespace wendril::stores
