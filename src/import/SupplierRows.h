#pragma once
// The rows one supplier's import writes: its products, their parameters and
// pictures, and its variant groups. They are read once when the import starts
// and kept in memory by their natural keys, so a row is found without asking
// the database, inserted when missing, and updated only when what it holds
// differs from what the supplier sends now. Rows the supplier no longer sends
// are switched off at the end; rows it still sends and that did not change
// cost no statement at all, which is most of a daily run.
//
// A lookup finds the row the SQL lookup by the same key would find first:
// among rows of equal key the oldest, and for a key without the feed's code
// (the workbook import) the first in the order of that code.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/ProductRows.h"

namespace tarnwell::db {
class Query;
class Sql;
class WriteBatch;
}  // namespace tarnwell::db

namespace tarnwell::import {

struct RunContext;

class SupplierRows {
public:
    // Reads the supplier's rows on query. Without withPictures the supplier's
    // pictures are switched off here and left to the caller to store (the
    // workbook import finds a picture by a part of its link, which a key
    // cannot do).
    SupplierRows(db::Query& query, std::int64_t supplierId, bool withPictures);

    // A product of a disabled category is stored with en = 0.
    void storeProduct(const ProductKey& key, const ProductRow& product);
    void storeParameter(const ProductKey& key, const std::string& name, const std::string& value,
                        const std::string& unit);
    void storePicture(const ProductKey& key, const std::string& link);
    void storeVariantGroup(std::int64_t group);

    // Switches off every row read at the start that this import did not
    // store, one statement each, stepping batch between them.
    void switchOffUnseen(db::WriteBatch& batch);

private:
    struct Row {
        std::int64_t id = 0;
        std::uint64_t values = 0;  // fingerprint of what an update would write
        std::int8_t en = -1;       // 0, 1, or -1 for anything else
        bool seen = false;
    };
    struct Parameter {
        std::uint32_t name;  // in m_names: few names serve all products
        Row row;
    };
    struct Picture {
        std::string link;
        Row row;
    };
    struct KeyRows {
        std::optional<Row> product;
        std::vector<Parameter> parameters;
        std::vector<Picture> pictures;
    };
    struct StoredKey {
        std::int64_t number = 0;
        std::optional<std::string> code;  // none: NULL, which no code equals
        bool operator==(const StoredKey&) const = default;
    };
    struct StoredKeyHash {
        std::size_t operator()(const StoredKey& key) const;
    };
    struct Unkeyed {
        const char* table;
        Row row;
    };

    void readProducts();
    void readParameters();
    void readPictures();
    void readGroups();

    KeyRows& rowsOf(std::int64_t number, std::optional<std::string> code);
    // The rows of the key in columns 1 and 2 of the row being read.
    KeyRows& rowsAtRead();
    // The rows a lookup by key meets, in the order it meets them.
    const std::vector<KeyRows*>& candidates(const ProductKey& key);
    const std::vector<KeyRows*>& byNumber(std::int64_t number);
    std::uint32_t intern(std::string_view name);
    std::optional<std::uint32_t> internedId(std::string_view name) const;
    // The key's row of a parameter by its name, or of a picture by its link;
    // nullptr when there is none.
    Row* findParameter(const ProductKey& key, std::string_view name);
    Row* findPicture(const ProductKey& key, std::string_view link);
    // The rows new rows of key join: a row inserted without the code holds
    // the column's default, ''.
    KeyRows& insertedRowsOf(const ProductKey& key);
    void switchOff(const char* table, Row& row, db::WriteBatch& batch);

    db::Query& m_query;
    std::int64_t m_supplierId;
    std::unordered_map<StoredKey, KeyRows, StoredKeyHash> m_keys;
    // For lookups without the code, filled at the first such lookup.
    std::unordered_map<std::int64_t, std::vector<std::pair<const StoredKey*, KeyRows*>>> m_byNumber;
    bool m_byNumberReady = false;
    // candidates()' last key and result: a product's parameters and pictures
    // follow it, and ask for the same key.
    std::optional<StoredKey> m_foundKey;
    std::vector<KeyRows*> m_found;
    std::optional<StoredKey> m_lastRead;  // rowsAtRead()'s last key and rows
    KeyRows* m_lastReadRows = nullptr;
    std::unordered_map<std::int64_t, Row> m_groups;
    std::vector<Unkeyed> m_unkeyed;  // rows no lookup finds, switched off with the rest
    std::deque<std::string> m_names;
    std::unordered_map<std::string_view, std::uint32_t> m_nameIds;
};

// After the imports: switches off the rows of every supplier not among
// ctx.refreshedSuppliers (switched off or deleted suppliers, feeds that could
// not be read), so nothing they once delivered is published.
void SwitchOffUnrefreshed(RunContext& ctx);

}  // namespace tarnwell::import
