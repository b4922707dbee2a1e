#pragma once
// A synthetic supplier catalogue for the benchmark: a three-level category
// tree, offers with parameters, pictures and variant groups, and its YML feed
// in Windows-1251 as a supplier would serve it. The same seed always gives the
// same catalogue, so a run and its floor see the same rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwell::bench {

struct FeedCategory {
    int id = 0;
    int parentId = 0;  // 0 for a root
    std::string name;  // plain text, UTF-8
};

struct FeedParam {
    std::string name;
    std::string unit;  // empty: no unit attribute
    std::string value;
};

// Texts are the plain UTF-8 a customer should see; the feed escapes them.
struct FeedOffer {
    std::string code;  // the id attribute
    std::int64_t number = 0;
    bool available = true;
    int groupId = 0;  // 0: not in a variant group
    int categoryId = 0;
    std::string name;
    std::string vendor;
    std::string vendorCode;
    std::string description;
    bool descriptionInCData = false;
    std::string priceText;  // as the feed writes it ("1 299,50", "1299.50", "1299")
    double price = 0;
    double oldPrice = 0;  // 0: no oldprice element
    int quantity = 0;
    std::array<FeedParam, 5> params;
    std::array<std::string, 2> pictures;
};

struct SyntheticCatalogue {
    std::vector<FeedCategory> categories;
    std::vector<FeedOffer> offers;
    std::size_t groupCount = 0;
};

// About offerCount / 200 categories (roots, children, grandchildren); offers
// sit in the leaves, about a third of them in variant groups of three.
SyntheticCatalogue MakeCatalogue(std::size_t offerCount, std::uint64_t seed = 20261201);

// The YML feed of the catalogue, encoded in Windows-1251 with CR LF line ends.
std::string RenderFeedCp1251(const SyntheticCatalogue& catalogue);

}  // namespace tarnwell::bench
