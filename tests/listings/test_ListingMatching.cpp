/*
 * Tests the listing-matching functions against tables of inputs and expected outputs. The
 * functions covered are domain extraction from a site address, sorting a link into direct, through
 * the directory's redirect or neither, and resolving relative links against a page or its base.
 * Further tests cover the findings read from a listing page's HTML, category matching, and
 * building listing targets from a database loaded from memory plus a profile. Each table loop
 * streams its input row into the failure message, so a failing row names itself.
 */
#include "listings/ListingCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

TEST(ListingMatching, SiteDomainIsTheHostWithoutWww) {
    const struct {
        const char* url;
        const char* domain;
    } cases[] = {
        {"http://www.example.com/", "example.com"},
        {"https://Example.COM:8443/shop?x=1", "example.com"},
        {"www.example.com", "example.com"},
        {"  example.org/page  ", "example.org"},
        {"http://www.example.com./", "example.com"},
        {"http://wwwexample.com/", "wwwexample.com"},
        {"http://blog.example.com/", "blog.example.com"},
        {"", ""},
        {"mailto:someone@example.com", ""},
        {"example.com:8080/shop", "example.com"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiteDomain(c.url), c.domain) << c.url;
    }
}

TEST(ListingMatching, LinksLeadToTheSiteByHostOrThroughTheDirectorysRedirect) {
    const std::string site = "example.com";
    const std::string directory = "dir.test";
    const struct {
        const char* address;
        SiteLinkKind kind;
    } cases[] = {
        // Hosts: the site's and its www. twin, any scheme of the web, any port, any case.
        {"http://example.com/", SiteLinkKind::Direct},
        {"https://www.example.com/about", SiteLinkKind::Direct},
        {"http://WWW.Example.Com:8080/x", SiteLinkKind::Direct},
        {"http://example.com./", SiteLinkKind::Direct},
        {"http://blog.example.com/", SiteLinkKind::None},
        {"http://example.com.evil.test/", SiteLinkKind::None},
        {"http://notexample.com/", SiteLinkKind::None},
        {"ftp://example.com/", SiteLinkKind::None},
        {"mailto:me@example.com", SiteLinkKind::None},
        // The directory's redirect script, with the site in a query value.
        {"http://dir.test/go.php?url=http%3A%2F%2Fwww.example.com%2F", SiteLinkKind::Redirect},
        {"http://www.dir.test/out?id=7&to=https://example.com/page", SiteLinkKind::Redirect},
        {"http://dir.test/jump?site=example.com", SiteLinkKind::Redirect},
        {"http://dir.test/jump?site=www.example.com/shop", SiteLinkKind::Redirect},
        {"http://dir.test/jump?site=example.com.evil.test", SiteLinkKind::None},
        {"http://dir.test/jump?site=http%3A%2F%2Fblog.example.com", SiteLinkKind::None},
        {"http://dir.test/search?q=example", SiteLinkKind::None},
        // Another host's redirect is not the directory's.
        {"http://tracker.test/go?url=http://example.com/", SiteLinkKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchSiteLink(c.address, site, directory), c.kind) << c.address;
    }
    // An empty site matches nothing, even an address that matches a real site as Direct.
    EXPECT_EQ(MatchSiteLink("http://example.com/", "", directory), SiteLinkKind::None);
}

// Worked rows: "../go?u=1" against /cat/page.html climbs to the root; "//example.com/x" borrows
// the base's http scheme; a space in the query becomes "+"; surrounding spaces are trimmed.
// javascript: and mailto: links, and a base that is not an address, resolve to an empty string.
TEST(ListingMatching, RelativeLinksResolveAgainstThePageOrItsBase) {
    const struct {
        const char* base;
        const char* link;
        const char* resolved;
    } cases[] = {
        {"http://dir.test/cat/page.html", "../go?u=1", "http://dir.test/go?u=1"},
        {"http://dir.test/cat/page.html", "//example.com/x", "http://example.com/x"},
        {"https://dir.test/cat/", "?q=a b", "https://dir.test/cat/?q=a+b"},
        {"http://dir.test/a", " http://example.com/ ", "http://example.com/"},
        {"http://dir.test/a", "javascript:alert(1)", ""},
        {"http://dir.test/a", "mailto:x@example.com", ""},
        {"not an address", "/x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveAddress(c.base, c.link), c.resolved) << c.base << " + " << c.link;
    }
}

// Rel rules from the rows: no rel gives "follow"; any rel containing nofollow, in any case, gives
// "nofollow" and drops the rest; "ugc sponsored" is kept as written. The robots meta name is
// matched in any case: "noindex, follow" sets only noindex, and "none" sets both. Links to other
// hosts are not reported, while a root-relative link resolving on the page's host with the site in
// its query is.
TEST(ListingMatching, APageReportsItsLinksRelsRobotsAndCanonical) {
    const struct {
        const char* name;
        const char* html;
        std::vector<std::string> addresses;
        std::vector<std::string> rels;
        bool noindex;
        bool nofollow;
        const char* canonical;
    } cases[] = {
        {"followed", R"(<a href="http://www.example.com/">Example</a>)", {"http://www.example.com/"}, {"follow"},
         false, false, ""},
        {"rel kinds", R"(<a rel="NoFollow external" href="http://example.com/">a</a>
            <a rel="ugc sponsored" href="https://example.com/b">b</a>)",
         {"http://example.com/", "https://example.com/b"}, {"nofollow", "ugc sponsored"}, false, false, ""},
        {"relative through a base", R"(<head><base href="http://example.com/dir/"></head>
            <a href="page.html">p</a><a href="http://other.test/">o</a>)",
         {"http://example.com/dir/page.html"}, {"follow"}, false, false, ""},
        {"relative redirect", R"(<a href="/go.php?url=example.com">go</a>)",
         {"http://dir.test/go.php?url=example.com"}, {"follow"}, false, false, ""},
        {"area and robots", R"(<meta name="ROBOTS" content="noindex, follow">
            <map><area href="http://example.com/" rel="nofollow"></map>)",
         {"http://example.com/"}, {"nofollow"}, true, false, ""},
        {"none means both", R"(<meta name="robots" content="none"><a href="http://example.com/">x</a>)",
         {"http://example.com/"}, {"follow"}, true, true, ""},
        {"canonical", R"(<link rel="canonical" href="/listing/example"><p>nothing here</p>)", {}, {}, false, false,
         "http://dir.test/listing/example"},
        {"no link", R"(<a href="http://example.org/">other</a><a href="/about">about</a>)", {}, {}, false, false,
         ""},
    };
    for (const auto& c : cases) {
        const ListingPageFindings found = AnalyseListingPage(c.html, "http://dir.test/list/", "example.com");
        std::vector<std::string> addresses;
        std::vector<std::string> rels;
        for (const SiteLink& link : found.links) {
            addresses.push_back(link.address);
            rels.push_back(link.rel);
        }
        EXPECT_EQ(addresses, c.addresses) << c.name;
        EXPECT_EQ(rels, c.rels) << c.name;
        EXPECT_EQ(found.noindex, c.noindex) << c.name;
        EXPECT_EQ(found.nofollow, c.nofollow) << c.name;
        EXPECT_EQ(found.canonical, c.canonical) << c.name;
    }
}

TEST(ListingMatching, OwnLinksAreListedOnceWithoutFragments) {
    const ListingPageFindings found = AnalyseListingPage(
        R"(<a href="/cat/arts#top">Arts</a><a href="/cat/arts">Arts again</a><a href="http://www.dir.test/cat/b">B</a>
           <a href="http://other.test/cat/arts">elsewhere</a><a href="#self">self</a>)",
        "http://dir.test/", "example.com");
    std::vector<std::string> own;
    for (const auto& [address, text] : found.ownLinks) {
        own.push_back(address + " " + text);
    }
    EXPECT_EQ(own, (std::vector<std::string>{"http://dir.test/cat/arts Arts", "http://www.dir.test/cat/b B"}));
}

// Rows: the slug "arts-crafts" and the decoded "Arts%20Crafts" both match "Arts & Crafts", and
// link text equal to the category matches whatever the address. A link under business matches when
// the subcategory "Shoes" is in its path, even though the category "Arts" is not. Empty category
// and subcategory accept any link.
TEST(ListingMatching, CategoryLinksByAddressOrText) {
    const struct {
        const char* address;
        const char* text;
        const char* category;
        const char* subcategory;
        bool belongs;
    } cases[] = {
        {"http://d/arts-crafts/", "", "Arts & Crafts", "", true},
        {"http://d/c?id=7", "Arts & Crafts", "Arts & Crafts", "", true},
        {"http://d/Arts%20Crafts", "", "Arts & Crafts", "", true},
        {"http://d/business/", "Business", "Arts & Crafts", "", false},
        {"http://d/business/shoes", "", "Arts", "Shoes", true},
        {"http://d/anything", "", "", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCategoryLink(c.address, c.text, c.category, c.subcategory), c.belongs) << c.address;
    }
}

// A listing address takes the site's address, its domain, its category and
// subcategory; the profile's contact data never goes into one.
TEST(ListingMatching, ListingAddressesTakeVariablesPlaceholdersAndDomainEncoded) {
    MessageCollector messages;
    // The same collector is later handed to BuildListingTargets, so database and target messages
    // go to one place.
    CDirectoryDatabase database(messages);
    // The attributes hold "&amp;", so the parsed addresses contain plain "&". %cat% yields 12 for
    // category Arts and 1 otherwise. Plain has no listingurl, Unsent is never in the sent list,
    // and Nosy's listing address names contact placeholders.
    ASSERT_TRUE(database.LoadFromMemory(R"(<r>
      <directory name="Search" submiturl="http://dir.test/add/%cat%" onsubmit="ok"
                 listingurl="http://dir.test/search?cat=%cat%&amp;q=#domain#&amp;s=#subcat#&amp;u=#url#">
        <variable name="%cat%"><cond category="Arts" value="12"/><cond value="1"/></variable>
      </directory>
      <directory name="Plain" submiturl="http://plain.test/submit" onsubmit="ok"/>
      <directory name="Unsent" submiturl="http://unsent.test/submit" onsubmit="ok" listingurl="http://u/"/>
      <directory name="Nosy" submiturl="http://nosy.test/submit" onsubmit="ok"
                 listingurl="http://nosy.test/?m=#email#&amp;n=#fname#%20#lname#&amp;t=#title#&amp;d=#domain#"/>
    </r>)"));
    CProfile profile;
    profile.m_strUrl = "http://www.example.com/";
    profile.m_strLinkTitle = "Tea";
    profile.m_strCategory = "Arts";
    profile.m_strSubcategory = "Tea & Cake #1";
    profile.m_strEmail = "owner@example.com";
    profile.m_strFirstName = "Ann";
    profile.m_strLastName = "Lee";
    // "Unsent" is left out and "Gone" is not in the database, so the four targets follow this
    // list's order, not the database's.
    profile.m_sentDirectories = {"Search", "Plain", "Nosy", "Gone"};
    const std::vector<ListingTarget> targets = BuildListingTargets(database, profile, messages);
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[0].directory, "Search");
    EXPECT_EQ(targets[0].listingAddress, "http://dir.test/search?cat=12&q=example.com&s=Tea%20%26%20Cake%20%231"
                                         "&u=http%3A%2F%2Fwww.example.com%2F");
    // The submit address gets the same variable substitution, so %cat% becomes 12 there too.
    EXPECT_EQ(targets[0].submitAddress, "http://dir.test/add/12");
    EXPECT_EQ(targets[1].directory, "Plain");
    // Without a listingurl the listing address is empty, yet the submit address is still filled
    // in.
    EXPECT_EQ(targets[1].listingAddress, "");
    EXPECT_EQ(targets[1].submitAddress, "http://plain.test/submit");
    EXPECT_EQ(targets[2].directory, "Nosy");
    // Only #domain# is replaced; the email, name and title placeholders stay literal text.
    EXPECT_EQ(targets[2].listingAddress, "http://nosy.test/?m=#email#&n=#fname#%20#lname#&t=#title#&d=example.com");
    // A sent mark of a directory the database no longer has is still reported.
    EXPECT_EQ(targets[3].directory, "Gone");
    EXPECT_EQ(targets[3].notes, (std::vector<std::string>{"the directory database no longer lists this directory"}));
}

} // namespace
} // namespace vantorel
