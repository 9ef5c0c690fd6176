/*
 * Tables pair a number with the exact text shown for it: bytes are divided by 1024 until a unit
 * fits, with one decimal above plain bytes, and the item noun is singular for 1 alone, so 0 takes
 * the plural.
 */
#include "core/format_bytes.h"
#include "core/item_count.h"

#include <gtest/gtest.h>

using pellara::formatBytes;

TEST(FormatBytes, UnitsArePowersOf1024)
{
    // 2^50 bytes is 1024 TB and keeps that unit: TB is the largest, so the number grows instead.
    const std::pair<qint64, const char*> cases[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1.0 KB" },
        { 1536, "1.5 KB" },
        { 1048576, "1.0 MB" },
        { 1073741824LL * 3 / 2, "1.5 GB" },
        { 1LL << 40, "1.0 TB" },
        { (1LL << 50), "1024.0 TB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatBytes(bytes).toStdString(), text) << bytes;
}

TEST(ItemCount, SingularOnlyForOne)
{
    const std::pair<qsizetype, const char*> cases[] = { { 0, "0 itens" }, { 1, "1 item" }, { 2, "2 itens" },
        { 1000, "1000 itens" } };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(pellara::itemCount(count), QString::fromUtf8(text)) << count;
}
