// Crumbs of the breadcrumb and the toolbar's derived texts.
#include "core/badge_text.h"
#include "explorer/crumbs.h"

#include <gtest/gtest.h>

using namespace pellara;

// Checks the crumb, badge, tooltip and toolbar width functions directly, with no window or engine.
// A path at or below home starts its crumbs at the home folder's name, and other paths start at
// "Este computador" for "/". Each crumb carries the full path down to its own name.
TEST(Crumbs, FromHomeOrFromTheComputer)
{
    const QString home = "/Users/demo";
    EXPECT_EQ(crumbsOf("/Users/demo/Projetos/app", home),
        (QList<Crumb> { { "demo", "/Users/demo" }, { "Projetos", "/Users/demo/Projetos" },
            { "app", "/Users/demo/Projetos/app" } }));
    EXPECT_EQ(crumbsOf("/opt/homebrew", home),
        (QList<Crumb> { { "Este computador", "/" }, { "opt", "/opt" }, { "homebrew", "/opt/homebrew" } }));
    EXPECT_EQ(crumbsOf(home, home), (QList<Crumb> { { "demo", "/Users/demo" } }));
    EXPECT_EQ(crumbsOf("/", home), (QList<Crumb> { { "Este computador", "/" } }));
    // Sharing home's first letters is not being inside it, so this path counts from the root: "/",
    // "/Users", "/Users/demoX".
    EXPECT_EQ(crumbsOf("/Users/demoX", home)[0].path, QStringLiteral("/"));
    EXPECT_EQ(crumbsOf("/Users/demoX", home).size(), 3);
}

TEST(Crumbs, NamesWithSpacesQuotesAndNewlinesStayWhole)
{
    const QString odd = QStringLiteral("a \"b\"\nc");
    const QList<Crumb> crumbs = crumbsOf("/x/" + odd, "/home/u");
    ASSERT_EQ(crumbs.size(), 3);
    EXPECT_EQ(crumbs[2].text, odd);
    EXPECT_EQ(crumbs[2].path, "/x/" + odd);
}

TEST(ToolbarTexts, BadgeTooltipAndCompactWidth)
{
    EXPECT_EQ(badgeText(0), QString());
    EXPECT_EQ(badgeText(1), QStringLiteral("1"));
    EXPECT_EQ(badgeText(9), QStringLiteral("9"));
    // Ten is the first count shortened to "9+".
    EXPECT_EQ(badgeText(10), QStringLiteral("9+"));
    EXPECT_EQ(terminalsTooltip(0), QStringLiteral("Apenas Terminais (Ctrl+Shift+`)"));
    EXPECT_EQ(terminalsTooltip(1), QStringLiteral("Apenas Terminais (Ctrl+Shift+`) · 1 ativo"));
    EXPECT_EQ(terminalsTooltip(3), QStringLiteral("Apenas Terminais (Ctrl+Shift+`) · 3 ativos"));
    // The limit itself is not compact: 979 is, 980 is not.
    EXPECT_TRUE(isCompactToolbar(979));
    EXPECT_FALSE(isCompactToolbar(980));
}
