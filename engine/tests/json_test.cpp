// Pure functions of the wire layer: JSON strings, path cleaning, body decoding, listen address.
#include <gtest/gtest.h>

#include "api.h"
#include "scan.h"
#include "startup.h"

using namespace engine;

TEST(JsonString, EscapesAsTheWireRulesSay)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        { "plain", R"("plain")" }, { "a&b<c>d", R"("a\u0026b\u003cc\u003ed")" }, { "q\"b\\", R"("q\"b\\")" },
        { "l\nt\tc\x01", R"("l\nt\tc\u0001")" }, { "ação 日本 😀", "\"ação 日本 😀\"" }, { "bad\xff", R"("bad\udcff")" },
        { "\xc0\x80", R"("\udcc0\udc80")" }, // overlong NUL
        { "\xed\xa0\x80", R"("\udced\udca0\udc80")" }, // encoded surrogate
        { "\xe6\x97", R"("\udce6\udc97")" }, // truncated sequence
        { "\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")" }, // above U+10FFFF
    };
    for (const auto& c : cases) {
        std::string out;
        appendJSONString(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(JsonString, InvalidBytesRoundTripThroughDecoding)
{
    // The stray bytes sit directly before and after a valid two-byte é, so the decoder must
    // neither swallow nor split it.
    const std::string name = std::string("r\xff\xfe") + "é\x80z";
    std::string text = "{\"path\":";
    appendJSONString(text, name);
    text += "}";
    const auto value = decodeBody(text);
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["path"].get<std::string>(), name);
    // A genuine surrogate pair is left alone; an escaped backslash is not an escape.
    const auto pair = decodeJSON(R"(["\ud83d\ude00", "\\udcff"])");
    ASSERT_TRUE(pair);
    EXPECT_EQ((*pair)[0].get<std::string>(), "😀");
    // The expected text is six characters, a backslash followed by udcff, and not the single byte
    // 0xff.
    EXPECT_EQ((*pair)[1].get<std::string>(), "\\udcff");
    EXPECT_FALSE(decodeBody(R"({"path":"a\u0000b"})")) << "a NUL cannot name a file";
}

TEST(DecodeBody, RefusesWhatIsNotOneSmallObject)
{
    // Well-formed JSON of another kind is refused just like broken or cut-off text.
    for (const std::string body : { "", "nope", "[1]", "\"s\"", "{\"a\":1", "null" })
        EXPECT_FALSE(decodeBody(body)) << body;
    // The wrapper adds 11 characters to kMaxBody, so the body is valid JSON and only its length
    // can be the reason for refusal.
    std::string big = "{\"path\":\"" + std::string(kMaxBody, 'x') + "\"}";
    EXPECT_FALSE(decodeBody(big));
    EXPECT_TRUE(decodeBody(R"({"path":"/x","permanent":true})"));
}

TEST(EncodeJSON, KeepsKeyOrderAndIsCompact)
{
    Json v = Json::object();
    // "z" goes in before "a", so a type that sorted its keys would fail here.
    v["z"] = 1;
    v["a"] = Json::array({ true, nullptr, 2.5, "<" });
    EXPECT_EQ(encodeJSON(v), R"({"z":1,"a":[true,null,2.5,"\u003c"]})");
}

TEST(CleanLexical, ResolvesWithoutTheFileSystem)
{
    // A ".." at the root has no effect: "/a/b/../../../c" drops b, then a, then nothing, and ends
    // as "/c". Names such as "..b" and "..." only look similar and are kept.
    const std::pair<const char*, const char*> cases[] = {
        { "/", "/" },
        { "//", "/" },
        { "/a//b/", "/a/b" },
        { "/a/./b/.", "/a/b" },
        { "/a/../b", "/b" },
        { "/../..", "/" },
        { "/tmp/../etc", "/etc" },
        { "/a/b/../../../c", "/c" },
        { "/a/..b/c", "/a/..b/c" },
        { "/a/.../", "/a/..." },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(cleanLexical(in), out) << in;
}

TEST(Trim, KeepsTheLargestFirst)
{
    std::vector<Entry> list;
    for (int64_t s : { 5, 1, 9, 3, 7 })
        list.push_back({ "f", "/f", false, s, 0 });
    // The input is unsorted on purpose of the check: 3 and 1 must go, and the rest must come back
    // in falling order.
    trim(list, 3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].size, 9);
    EXPECT_EQ(list[1].size, 7);
    EXPECT_EQ(list[2].size, 5);
}

TEST(ListenAddress, OnlyLoopback)
{
    EXPECT_TRUE(parseListenAddress("127.0.0.1:8140"));
    EXPECT_TRUE(parseListenAddress("localhost:1"));
    for (const char* bad : { "127.3.4.5:99", "0.0.0.0:8140", ":8140", "192.168.0.2:80", "example.com:80", "127.0.0.1",
             "127.0.0.1:x", "127.0.0.1:70000", "[::]:80" })
        EXPECT_FALSE(parseListenAddress(bad)) << bad;
}
