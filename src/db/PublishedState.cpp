/*
 * Saves and restores the published suppliers and offers with raw SQLite statements, each held by
 * an owner that finalizes it. LoadPublishedState reads both tables back, suppliers by id and
 * offers in stored order. StorePublishedState replaces both tables inside one immediate
 * transaction, so a failing insert leaves the earlier rows whole.
 */
#include "db/PublishedState.h"

#include <sqlite3.h>

#include <memory>

#include "base/TextRoutines.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace tarnwell::db {

namespace {

// Bookkeeping of the program rather than a supplier's data, so it is read and
// written directly (no " SQL: " line per offer in a Debug log).
struct StmtDeleter {
    // Runs on every exit path, a thrown DbError included, so no prepared statement outlives its
    // function.
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// A statement that does not compile throws DbError with the connection's message; nothing is
// returned to finalize.
Stmt prepare(Connection& connection, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(sqlite3_errmsg(connection.handle()));
    return Stmt(stmt);
}

std::string text(sqlite3_stmt* stmt, int column) {
    // The length is asked after the text, as SQLite requires, so embedded zero bytes are kept; a
    // NULL column gives an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

// Any result but SQLITE_DONE, a returned row included, throws; reset and clearing the bindings
// follow only success and ready the statement for the next row's values.
void step(Connection& connection, sqlite3_stmt* stmt) {
    if (sqlite3_step(stmt) != SQLITE_DONE) throw DbError(sqlite3_errmsg(connection.handle()));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

void bindText(sqlite3_stmt* stmt, int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value need not outlive the step.
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

}  // namespace

PublishedState LoadPublishedState(Connection& connection) {
    PublishedState state;
    Stmt suppliers = prepare(connection,
                             "SELECT supplier_id, name, offers FROM published_supplier ORDER BY "
                             "supplier_id");
    int rc;
    while ((rc = sqlite3_step(suppliers.get())) == SQLITE_ROW) {
        state.suppliers.push_back({sqlite3_column_int64(suppliers.get(), 0),
                                   text(suppliers.get(), 1),
                                   sqlite3_column_int64(suppliers.get(), 2)});
    }
    // The loop stops at the first result that is not a row; anything but SQLITE_DONE means the
    // read broke off, and the partly filled state is discarded by the throw.
    if (rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(connection.handle()));

    // Ordering by rowid returns offers in the order StorePublishedState inserted them, which is
    // the order of state.offers.
    Stmt offers =
        prepare(connection,
                "SELECT supplier_id, supplier_prod_id, supplier_prod_id_code, name, price "
                "FROM published_offer ORDER BY rowid");
    while ((rc = sqlite3_step(offers.get())) == SQLITE_ROW) {
        state.offers.push_back({sqlite3_column_int64(offers.get(), 0),
                                sqlite3_column_int64(offers.get(), 1), text(offers.get(), 2),
                                text(offers.get(), 3),
                                base::ToSingle(sqlite3_column_double(offers.get(), 4))});
    }
    if (rc != SQLITE_DONE) throw DbError(sqlite3_errmsg(connection.handle()));
    return state;
}

void StorePublishedState(Connection& connection, const PublishedState& state) {
    // IMMEDIATE takes the write lock before the deletes, waiting out the busy time-out, so another
    // writer cannot make the transaction fail halfway.
    connection.execRaw("BEGIN IMMEDIATE");
    try {
        // Both tables are emptied first, so afterwards they hold exactly the rows of state; an
        // empty state leaves them empty.
        connection.execRaw("DELETE FROM published_supplier");
        connection.execRaw("DELETE FROM published_offer");
        Stmt supplier =
            prepare(connection,
                    "INSERT INTO published_supplier (supplier_id, name, offers) VALUES (?, ?, ?)");
        for (const auto& s : state.suppliers) {
            sqlite3_bind_int64(supplier.get(), 1, s.supplierId);
            bindText(supplier.get(), 2, s.name);
            sqlite3_bind_int64(supplier.get(), 3, s.offers);
            step(connection, supplier.get());
        }
        Stmt offer = prepare(connection,
                             "INSERT INTO published_offer (supplier_id, supplier_prod_id, "
                             "supplier_prod_id_code, name, price) VALUES (?, ?, ?, ?, ?)");
        for (const auto& o : state.offers) {
            sqlite3_bind_int64(offer.get(), 1, o.supplierId);
            sqlite3_bind_int64(offer.get(), 2, o.supplierProdId);
            bindText(offer.get(), 3, o.code);
            bindText(offer.get(), 4, o.name);
            sqlite3_bind_double(offer.get(), 5, o.price);
            step(connection, offer.get());
        }
        connection.execRaw("COMMIT");
    } catch (...) {
        // The statements of the try block are already finalized here; the rollback's own result is
        // ignored so the first error is the one rethrown.
        sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace tarnwell::db
