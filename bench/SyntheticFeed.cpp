/*
 * Builds a deterministic catalogue from a seeded generator and renders it as a Windows-1251 YML
 * feed. MakeCatalogue lays out the category tree first. It then draws every offer's fields, in a
 * fixed order, from one Random, so the same seed and count always give the same catalogue.
 * RenderFeedCp1251 writes the whole document as UTF-8 with CR LF line ends and converts it at the
 * end with toCp1251. toCp1251 accepts only the Cyrillic letters and the few symbols it maps, and
 * throws on anything else.
 */
#include "SyntheticFeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "base/TextRoutines.h"

namespace tarnwell::bench {

namespace {

// A small deterministic generator: the same catalogue on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        // splitmix64
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces by modulo, so bound must not be 0; below(5) gives 0 to 4.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    template <std::size_t Size>
    const char* pick(const std::array<const char*, Size>& words) {
        // Size is the array's own length, so every index drawn is in range.
        return words[below(Size)];
    }

private:
    std::uint64_t m_state;
};

const std::array<const char*, 12> kRootNames = {
    "Электроника",    "Дом и сад",     "Одежда и обувь", "Спорт и отдых",
    "Детские товары", "Авто и мото",   "Инструменты",    "Красота и здоровье",
    "Канцелярия",     "Книги и хобби", "Зоотовары",      "Продукты питания"};
const std::array<const char*, 10> kChildNames = {"Компьютеры", "Телефоны", "Кухня",    "Освещение",
                                                 "Аксессуары", "Мебель",   "Текстиль", "Хранение",
                                                 "Уход",       "Для дачи"};
const std::array<const char*, 10> kLeafNames = {"Ноутбуки", "Мониторы", "Посуда", "Светильники",
                                                "Чехлы",    "Стулья",   "Пледы",  "Коробки",
                                                "Щётки",    "Лейки"};
const std::array<const char*, 12> kProductWords = {"Ноутбук", "Монитор", "Кастрюля", "Светильник",
                                                   "Чехол",   "Стул",    "Плед",     "Контейнер",
                                                   "Щётка",   "Лейка",   "Чайник",   "Рюкзак"};
const std::array<const char*, 8> kBrands = {"Ларк", "Вид",    "Полюс",  "Северянка",
                                            "Кедр", "Зорька", "Ладога", "Ясень"};
const std::array<const char*, 8> kColours = {"Чёрный",  "Белый",   "Серый",   "Синий",
                                             "Красный", "Зелёный", "Бежевый", "Серебристый"};
const std::array<const char*, 6> kMaterials = {"Сталь",  "Пластик", "Дерево",
                                               "Стекло", "Хлопок",  "Алюминий"};
const std::array<const char*, 6> kCountries = {"Россия", "Беларусь", "Китай",
                                               "Польша", "Турция",   "Казахстан"};
const std::array<const char*, 24> kDescriptionWords = {
    "надёжный", "лёгкий",       "прочный",    "удобный",     "для",           "дома",
    "и",        "работы",       "подходит",   "ежедневного", "использования", "корпус",
    "из",       "качественных", "материалов", "гарантия",    "производителя", "простой",
    "уход",     "компактный",   "размер",     "современный", "дизайн",        "в"};

// A paragraph of about `length` code points of description words.
std::string sentence(Random& random, std::size_t length) {
    // points starts at 16, the code points of this label. Each word adds one for its space plus
    // half its bytes. The loop stops once the count reaches length, so the text overruns by at
    // most one word.
    std::string text = "Описание товара:";
    std::size_t points = 16;
    while (points < length) {
        const char* word = random.pick(kDescriptionWords);
        text += ' ';
        text += word;
        points += 1 + std::string_view(word).size() / 2;  // Cyrillic takes two bytes
    }
    text += '.';
    return text;
}

std::string priceText(double price, int style) {
    char buffer[48];
    const long long whole = static_cast<long long>(price);
    // Cents are the rounded fraction: 1299.50 gives whole 1299 and cents 50.
    const int cents = static_cast<int>(std::lround((price - static_cast<double>(whole)) * 100.0));
    switch (style) {
        case 0:  // "1 299,50"
            // The thousands are split off with a space and the rest is zero-padded: 1005.07 gives
            // "1 005,07".
            if (whole >= 1000)
                std::snprintf(buffer, sizeof buffer, "%lld %03lld,%02d", whole / 1000, whole % 1000,
                              cents);
            else
                std::snprintf(buffer, sizeof buffer, "%lld,%02d", whole, cents);
            break;
        case 1:  // "1299.50"
            std::snprintf(buffer, sizeof buffer, "%lld.%02d", whole, cents);
            break;
        default:  // "1299"
            std::snprintf(buffer, sizeof buffer, "%lld", whole);
            break;
    }
    return buffer;
}

// UTF-8 to Windows-1251 for the characters the generator uses.
std::string toCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t length = 0;
        // Only one-, two- and three-byte sequences are accepted; a four-byte lead or a stray
        // continuation byte throws.
        if ((byte & 0xE0) == 0xC0) {
            cp = byte & 0x1F;
            length = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            cp = byte & 0x0F;
            length = 3;
        } else {
            throw std::runtime_error("toCp1251: unexpected byte");
        }
        // The continuation bits are joined six at a time: bytes D0 90 give 0x10, then (0x10 << 6)
        // | 0x10 = 0x410.
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        unsigned char c;
        // Letters in this range map in order from byte C0, so U+0410 becomes C0 and U+044F becomes
        // FF.
        if (cp >= 0x0410 && cp <= 0x044F)
            c = static_cast<unsigned char>(0xC0 + (cp - 0x0410));
        else if (cp == 0x0401)
            c = 0xA8;  // Ё
        else if (cp == 0x0451)
            c = 0xB8;  // ё
        else if (cp == 0x00AB)
            c = 0xAB;  // «
        else if (cp == 0x00BB)
            c = 0xBB;  // »
        else if (cp == 0x2014)
            c = 0x97;  // —
        else if (cp == 0x2116)
            c = 0xB9;  // №
        else
            throw std::runtime_error("toCp1251: no Windows-1251 byte for U+" + std::to_string(cp));
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

SyntheticCatalogue MakeCatalogue(std::size_t offerCount, std::uint64_t seed) {
    Random random(seed);
    SyntheticCatalogue result;

    // Each root has two children of three leaves each: nine categories a root.
    const std::size_t wanted = std::max<std::size_t>(offerCount / 200, 9);
    // wanted is offerCount / 200, at least 9, and roots is wanted / 9 rounded to the nearest.
    // 100000 offers give 500, then 56 roots and 504 categories; 10000 offers give 50, then 6 roots
    // and 54 categories.
    const std::size_t roots = std::max<std::size_t>((wanted + 4) / 9, 1);
    std::vector<int> leaves;
    // Ids are handed out depth first from 1 with no gaps, so they run from 1 to categories.size()
    // and each parent is pushed before its children; timeFloor in the benchmark relies on both.
    int nextId = 1;
    for (std::size_t r = 0; r < roots; ++r) {
        const int rootId = nextId++;
        std::string rootName = kRootNames[r % kRootNames.size()];
        // Root names repeat after the twelfth root, so a suffix tells them apart: root 12 gets the
        // first name plus " 2", root 24 plus " 3".
        if (r >= kRootNames.size()) rootName += " " + std::to_string(r / kRootNames.size() + 1);
        result.categories.push_back({rootId, 0, rootName});
        for (int c = 0; c < 2; ++c) {
            const int childId = nextId++;
            // Appending the id keeps child and leaf names distinct although the word picks repeat.
            result.categories.push_back(
                {childId, rootId,
                 std::string(random.pick(kChildNames)) + " " + std::to_string(childId)});
            for (int g = 0; g < 3; ++g) {
                const int leafId = nextId++;
                result.categories.push_back(
                    {leafId, childId,
                     std::string(random.pick(kLeafNames)) + " " + std::to_string(leafId)});
                leaves.push_back(leafId);
            }
        }
    }

    result.offers.reserve(offerCount);
    for (std::size_t i = 0; i < offerCount; ++i) {
        FeedOffer offer;
        // Offers come in threes: the three offers of a trio share a leaf and, when grouped, a
        // group id.
        const std::size_t trio = i / 3;
        // Every seventh product code carries letters, as many suppliers' do.
        offer.number = 100000 + static_cast<std::int64_t>(i);
        // i = 3 gives "SKU-100003"; the other codes are the bare number.
        offer.code =
            i % 7 == 3 ? "SKU-" + std::to_string(offer.number) : std::to_string(offer.number);
        // The draws below run in a fixed order for each offer; adding, removing or reordering one
        // changes every later offer for the same seed.
        offer.available = random.below(5) != 0;
        // Four offers in five are available, with 1 to 50 in stock; the rest have 0.
        offer.quantity = offer.available ? static_cast<int>(1 + random.below(50)) : 0;
        // Three trios out of ten are variant groups: the same product in three colours.
        if (trio % 10 < 3) offer.groupId = 500000 + static_cast<int>(trio);
        // trio % leaves.size() cycles the trios through the leaves in id order.
        offer.categoryId = leaves[trio % leaves.size()];

        const char* brand = random.pick(kBrands);
        // Every eleventh name gets a double quote and every thirteenth vendor an ampersand; both
        // reach the feed through XmlEscape.
        offer.name = std::string(random.pick(kProductWords)) + " " + brand + " " +
                     std::to_string(10 + random.below(90)) + (i % 11 == 0 ? "\" Pro" : " Lite") +
                     " " + random.pick(kColours);
        offer.vendor = i % 13 == 0 ? std::string(brand) + " & Co" : brand;
        offer.vendorCode = "VC-" + std::to_string(40000 + i);

        const std::string body = sentence(random, 200 + random.below(250));
        // Descriptions vary with i % 3: markup inside CDATA, text with an ampersand that gets
        // escaped, or plain text.
        switch (i % 3) {
            case 0:
                offer.description = "<p>" + body + "</p><ul><li>" + random.pick(kMaterials) +
                                    "</li><li>" + random.pick(kCountries) + "</li></ul>";
                offer.descriptionInCData = true;
                break;
            case 1:
                offer.description = body + " Размер 30 & 40 см.";
                break;
            default:
                offer.description = body;
                break;
        }

        // Prices run from 100.00 to 99999.99. The price style also cycles with i % 3, so it
        // follows the description kind.
        offer.price = static_cast<double>(100 + random.below(99900)) +
                      static_cast<double>(random.below(100)) / 100.0;
        offer.priceText = priceText(offer.price, static_cast<int>(i % 3));
        // One offer in five gets an old price 15% higher, rounded down to a whole number and later
        // written in the plain style.
        if (random.below(5) == 0) offer.oldPrice = std::floor(offer.price * 1.15);

        offer.params = {{
            {"Цвет", "", random.pick(kColours)},
            {"Материал", "", random.pick(kMaterials)},
            {"Вес", "кг",
             std::to_string(1 + random.below(30)) + "." + std::to_string(random.below(10))},
            {"Гарантия", "мес", std::to_string(6 * (1 + random.below(6)))},
            {"Страна производства", "", random.pick(kCountries)},
        }};
        offer.pictures = {"https://img.example.com/catalog/" + offer.code + "/1.jpg",
                          "https://img.example.com/catalog/" + offer.code + "/2.jpg"};
        result.offers.push_back(std::move(offer));
    }
    // Counts the grouped trios that hold at least one offer, matching the groupIds set above: 10
    // offers make trios 0 to 3, and trios 0, 1 and 2 count.
    for (std::size_t trio = 0; trio * 3 < offerCount; ++trio)
        if (trio % 10 < 3) ++result.groupCount;
    return result;
}

std::string RenderFeedCp1251(const SyntheticCatalogue& catalogue) {
    std::string out;
    // The reserve allows about 1400 bytes an offer plus the header.
    out.reserve(catalogue.offers.size() * 1400 + 4096);
    // Each line written through the lambda ends with CR LF; pieces appended to out directly run on
    // into the next line call.
    const auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    line("<?xml version=\"1.0\" encoding=\"windows-1251\"?>");
    line("<!DOCTYPE yml_catalog SYSTEM \"shops.dtd\">");
    line("<yml_catalog date=\"2026-12-01 09:00\">");
    line("<shop>");
    line("<name>Синтетический поставщик</name>");
    line("<company>ООО «Синтетика»</company>");
    line("<url>https://supplier.example.com/</url>");
    line("<currencies>");
    line("<currency id=\"UAH\" rate=\"1\"/>");
    line("</currencies>");
    line("<categories>");
    for (const FeedCategory& category : catalogue.categories) {
        // Names, descriptions and param values go through XmlEscape. Ids, codes, URLs, param names
        // and units are written as they are, so they must hold no markup characters.
        out += "<category id=\"" + std::to_string(category.id) + "\"";
        if (category.parentId != 0)
            out += " parentId=\"" + std::to_string(category.parentId) + "\"";
        out += ">";
        out += base::XmlEscape(category.name);
        line("</category>");
    }
    line("</categories>");
    line("<offers>");
    for (const FeedOffer& offer : catalogue.offers) {
        out += "<offer id=\"" + offer.code + "\" available=\"" +
               (offer.available ? "true" : "false") + "\"";
        if (offer.groupId != 0) out += " group_id=\"" + std::to_string(offer.groupId) + "\"";
        line(">");
        line("<url>https://supplier.example.com/p/" + offer.code + "</url>");
        line("<price>" + offer.priceText + "</price>");
        if (offer.oldPrice > 0) line("<oldprice>" + priceText(offer.oldPrice, 2) + "</oldprice>");
        line("<currencyId>UAH</currencyId>");
        line("<categoryId>" + std::to_string(offer.categoryId) + "</categoryId>");
        for (const std::string& picture : offer.pictures)
            line("<picture>" + picture + "</picture>");
        out += "<name>";
        out += base::XmlEscape(offer.name);
        line("</name>");
        out += "<vendor>";
        out += base::XmlEscape(offer.vendor);
        line("</vendor>");
        line("<vendorCode>" + offer.vendorCode + "</vendorCode>");
        line("<quantity_in_stock>" + std::to_string(offer.quantity) + "</quantity_in_stock>");
        out += "<description>";
        if (offer.descriptionInCData) {
            // CDATA text is not escaped, so a description marked for CDATA must not contain the
            // CDATA end sequence.
            out += "<![CDATA[" + offer.description + "]]>";
        } else {
            out += base::XmlEscape(offer.description);
        }
        line("</description>");
        for (const FeedParam& param : offer.params) {
            out += "<param name=\"" + param.name + "\"";
            if (!param.unit.empty()) out += " unit=\"" + param.unit + "\"";
            out += ">";
            out += base::XmlEscape(param.value);
            line("</param>");
        }
        line("</offer>");
    }
    line("</offers>");
    line("</shop>");
    line("</yml_catalog>");
    // Conversion comes last, over the whole document. Any character toCp1251 does not map throws,
    // so new words must stay within the letters and symbols it handles.
    return toCp1251(out);
}

}  // namespace tarnwell::bench
