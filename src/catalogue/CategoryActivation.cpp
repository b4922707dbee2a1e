#include "catalogue/CategoryActivation.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/Query.h"
#include "db/Sql.h"
#include "db/WriteBatch.h"
#include "import/RunContext.h"

namespace tarnwell::catalogue {

namespace {

// A parent number of 0 means none, so a category numbered 0 is an ordinary
// one and not everybody's parent; a category naming itself is a root too.
constexpr const char* kParentsSql =
    "SELECT id, supplier_id, supplier_cat_id, supplier_parent_cat_id, (SELECT id FROM category "
    "AS pcat WHERE pcat.supplier_cat_id=cat.supplier_parent_cat_id AND "
    "pcat.supplier_id=cat.supplier_id AND cat.supplier_parent_cat_id<>0 AND pcat.id<>cat.id), "
    "parent_id FROM category AS cat";

constexpr const char* kWithProductsSql =
    "SELECT id, parent_id FROM category WHERE id IN (SELECT (SELECT id FROM category AS cat WHERE "
    "cat.supplier_cat_id=prod.supplier_category_id AND cat.supplier_id=prod.supplier_id) FROM "
    "product AS prod WHERE en=1)";

struct Row {
    std::int64_t id;
    std::int64_t parent;
};

// Rows are taken whole before anything is written: in WAL mode a connection
// whose open read began before another connection's commit may not write.
std::vector<Row> readIdsAndParents(db::Query& query) {
    std::vector<Row> rows;
    for (; !query.eof(); query.next()) rows.push_back({query.fieldInt(0), query.fieldInt(1)});
    query.close();
    return rows;
}

void appendId(std::string& list, std::int64_t id) {
    if (!list.empty()) list += ", ";
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, id);
    list.append(buffer, r.ptr);
}

class Activation {
public:
    explicit Activation(import::RunContext& ctx) : m_ctx(ctx), m_batch(ctx.connection) {}
    // Before the batch commits: no result stays open behind an error.
    ~Activation() {
        m_ctx.reading.close();
        m_ctx.writing.close();
    }
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    void linkParents() {
        m_ctx.trace.line(" Находим родительские категории");
        m_ctx.reading.exec(kParentsSql);
        std::vector<Row> changes;
        for (db::Query& q = m_ctx.reading; !q.eof(); q.next()) {
            const std::int64_t parent = q.fieldInt(4);
            // A NULL link would keep a root out of the catalogue, which looks
            // for roots by 0, so it is written as 0 too.
            if (parent != q.fieldInt(5) || q.fieldIsNull(5))
                changes.push_back({q.fieldInt(0), parent});
        }
        m_ctx.reading.close();
        for (const Row& change : changes) {
            m_batch.step();
            db::Sql sql("UPDATE category SET parent_id=");
            sql.integer(change.parent);
            sql << " WHERE id=";
            sql.integer(change.id);
            m_ctx.writing.exec(std::move(sql));
        }
    }

    void switchAllOff() {
        m_ctx.trace.line(" Блокируем все категории");
        m_batch.step();
        m_ctx.reading.exec("UPDATE category SET en=0");
    }

    void switchOnWithProducts() {
        m_ctx.trace.line(" Разрешаем категории у которых есть товары");
        m_ctx.reading.exec(kWithProductsSql);
        switchOn(readIdsAndParents(m_ctx.reading));
    }

    // One level per pass. An id switched on in this step is never queued again,
    // so a parent chain that loops back on itself ends.
    void switchOnAncestors() {
        m_ctx.trace.line(" Разрешаем родительские категории");
        while (!m_idList.empty()) {
            db::Sql sql("SELECT id, parent_id FROM category WHERE id IN (");
            sql << m_idList << ")";
            m_idList.clear();
            m_ctx.reading.exec(std::move(sql));
            switchOn(readIdsAndParents(m_ctx.reading));
        }
    }

    void finish() { m_batch.finish(); }

private:
    void switchOn(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            m_batch.step();
            db::Sql sql("UPDATE category SET en=1 WHERE id=");
            sql.integer(row.id);
            m_ctx.writing.exec(std::move(sql));
            m_switchedOn.insert(row.id);
            if (row.parent > 0 && !m_switchedOn.contains(row.parent))
                appendId(m_idList, row.parent);
        }
    }

    import::RunContext& m_ctx;
    db::WriteBatch m_batch;  // commits what was done also when a statement fails
    std::string m_idList;    // parent ids still to switch on, joined by ", "
    std::unordered_set<std::int64_t> m_switchedOn;
};

}  // namespace

void EnableCategories(import::RunContext& ctx) {
    Activation activation(ctx);
    activation.linkParents();
    activation.switchAllOff();
    activation.switchOnWithProducts();
    activation.switchOnAncestors();
    activation.finish();
}

}  // namespace tarnwell::catalogue
