/*
 * Builds the settings column list and reads a row by walking kExcelSettingsFields once each, so
 * names and positions follow one order.
 */
#include "db/ExcelSettings.h"

#include "db/Query.h"

namespace tarnwell::db {

const std::string& ExcelSettingsColumns() {
    static const std::string columns = [] {
        std::string text = "primary_key";
        for (const auto& f : kExcelSettingsFields) text.append(", ").append(f.column);
        return text;
    }();
    return columns;
}

ExcelSettings ReadExcelSettings(const db::Query& query, int first) {
    ExcelSettings s;
    int column = first;
    s.primaryKey = query.fieldText(column++);
    for (const auto& f : kExcelSettingsFields)
        s.*f.field = static_cast<int>(query.fieldInt(column++));
    return s;
}

}  // namespace tarnwell::db
