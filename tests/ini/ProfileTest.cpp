/*
 * Tests Profile, an INI reader and writer. It covers the parsing rules for sections, keys and
 * values, typed reads with defaults, in-place writing and serialisation, saving to disk, and the
 * detection of UTF-16, UTF-8 and Windows code page text. Most tests parse text from a string and
 * query it through Read, which yields no value for a missing key. The save test works in a
 * temporary folder, and the code page test reads fixture files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "ini/Profile.h"

using velmora::ini::Profile;

TEST(Profile, ReadingRules) {
    // Section names and keys match in any case and are trimmed, and the first of a repeated
    // section or key wins, so [FIRST] and dup add nothing. A line ends at CR, LF or CRLF, lines
    // without = or starting with ; are skipped, and a value splits only at its first =.
    Profile p = Profile::Parse(
        "; a comment=not a key\r\n"
        "[ First ]\r\n"
        "Plain=  spaced value  \r\n"
        "Double=\"quoted\"\n"
        "Single=' kept blanks '\r"
        "Mixed=\"not removed'\r\n"
        "Inner=a \"b\" c\r\n"
        "Empty=\r\n"
        "no equals sign\r\n"
        ";Hidden=1\r\n"
        "Eq=a=b\r\n"
        "Dup=first\r\n"
        "dup=second\r\n"
        "[second]\r\n"
        "Key=2\r\n"
        "[FIRST]\r\n"
        "Plain=from the repeated section\r\n");
    EXPECT_EQ(p.Sections(), (std::vector<std::string>{"First", "second"}));
    EXPECT_EQ(p.Read("first", "plain"), "spaced value");
    // Matching outer quotes of either kind are removed after trimming, and the blanks inside them
    // are kept; unmatched or inner quotes stay.
    EXPECT_EQ(p.Read("First", "Double"), "quoted");
    EXPECT_EQ(p.Read("First", "Single"), " kept blanks ");
    EXPECT_EQ(p.Read("First", "Mixed"), "\"not removed'");
    EXPECT_EQ(p.Read("First", "Inner"), "a \"b\" c");
    EXPECT_EQ(p.Read("First", "Empty"), "");
    EXPECT_EQ(p.Read("First", "Missing"), std::nullopt);
    EXPECT_EQ(p.Read("First", "no equals sign"), std::nullopt);
    EXPECT_EQ(p.Read("First", ";Hidden"), std::nullopt);
    EXPECT_EQ(p.Read("First", "Eq"), "a=b");
    EXPECT_EQ(p.Read("First", "DUP"), "first");
    EXPECT_EQ(p.Read("SECOND", "key"), "2");
    // An empty value still counts as present, so the default is used only for a missing key.
    EXPECT_EQ(p.ReadString("First", "Empty", "0"), "");
    EXPECT_EQ(p.ReadString("First", "Missing", "0"), "0");
}

TEST(Profile, LongValuesAreCutAt2047Characters) {
    Profile p = Profile::Parse("[s]\nk=" + std::string(3000, 'x') + "\n");
    // The limit counts characters, not bytes: 2046 x and one two-byte letter make 2047 characters
    // and are kept whole.
    EXPECT_EQ(p.Read("s", "k")->size(), 2047u);
    // A multi-byte character is never split at the cut.
    Profile q = Profile::Parse("[s]\nk=" + std::string(2046, 'x') + "\xC3\xA9\xC3\xA9\n");
    EXPECT_EQ(*q.Read("s", "k"), std::string(2046, 'x') + "\xC3\xA9");
}

TEST(Profile, IntegersAndBooleans) {
    Profile p = Profile::Parse("[o]\nW=0x400\nBad=abc\nDec=800\nOn=5\nOff=0\nTrail=1 \n");
    // 0x400 goes through the integer rule; text that fails it, or a missing key, gives the default
    // 7.
    EXPECT_EQ(p.ReadInteger("o", "W", 7), 1024);
    EXPECT_EQ(p.ReadInteger("o", "Bad", 7), 7);
    EXPECT_EQ(p.ReadInteger("o", "Dec", 7), 800);
    EXPECT_EQ(p.ReadInteger("o", "Missing", 7), 7);
    EXPECT_EQ(p.ReadInteger("o", "Trail", 7), 1);  // trailing blanks are trimmed from the value first
    // Any non-zero integer reads as true, and 0 reads as false.
    EXPECT_TRUE(p.ReadBool("o", "On", false));
    EXPECT_FALSE(p.ReadBool("o", "Off", true));
    EXPECT_TRUE(p.ReadBool("o", "Missing", true));
}

TEST(Profile, WritingReplacesInPlaceAndAppends) {
    Profile p = Profile::Parse("; head\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    p.Write("a", "X", "10");
    p.Write("A", "w", "4");
    p.Write("C", "k", "v");
    // Matching ignores case, but the written key takes the new spelling. A new key goes after the
    // section's last key, before the blank line, a new section is appended at the end, and
    // comments are kept.
    EXPECT_EQ(p.Serialize(), "; head\r\n[A]\r\nX=10\r\ny=2\r\nw=4\r\n\r\n[B]\r\nz=3\r\n[C]\r\nk=v\r\n");
}

TEST(Profile, LineEndsOfEveryKindAndWindows1252) {
    // The last line needs no line end; this text is not valid UTF-8, so it is read as
    // Windows-1252, which turns E9 into é and 80 into the euro sign.
    Profile p = Profile::Parse("[s]\ra=1\nb=2\r\nc=caf\xE9 \x80");
    EXPECT_EQ(p.Read("s", "a"), "1");
    EXPECT_EQ(p.Read("s", "b"), "2");
    EXPECT_EQ(p.Read("s", "c"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Profile, WrittenLineBreaksCannotInjectKeys) {
    Profile p;
    p.Write("s", "text", "one\r\n[evil]\r\nType=image");
    Profile back = Profile::Parse(p.Serialize());
    EXPECT_EQ(back.Sections(), std::vector<std::string>{"s"});
    EXPECT_EQ(back.Read("s", "Type"), std::nullopt);
}

TEST(Profile, SaveIsAtomicAndFailsCleanly) {
    namespace fs = std::filesystem;
    // The process id keeps the folder apart from other runs; getpid comes from POSIX.
    fs::path dir = fs::temp_directory_path() / ("velmora_profile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "p.ini";
    Profile p;
    p.Write("s", "k", "v");
    p.Save(file);
    // Save writes CRLF line ends, and loading a missing file gives an empty profile rather than an
    // error.
    EXPECT_EQ(velmora::ReadWholeFile(file), "[s]\r\nk=v\r\n");
    EXPECT_EQ(Profile::Load(file).Read("s", "k"), "v");
    EXPECT_EQ(Profile::Load(dir / "missing.ini").Sections().size(), 0u);
    // A target whose folder is a file cannot be written: the error names the path.
    fs::path blocked = file / "x.ini";
    try {
        p.Save(blocked);
        FAIL() << "saving under a file must fail";
    } catch (const velmora::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to write to " + blocked.string()), std::string::npos)
            << e.what();
    }
    // The failed save leaves the earlier file as it was.
    EXPECT_EQ(velmora::ReadWholeFile(file), "[s]\r\nk=v\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temp left
    fs::remove_all(dir);
}

TEST(Profile, Utf16FilesWithByteOrderMark) {
    const std::u16string text = u"[Mark]\r\nText String=caf\u00e9 \U0001F600\r\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t c : text) {
        // Each UTF-16 unit is split into bytes, low byte first for little-endian and high byte
        // first for big-endian; the emoji takes two units, a surrogate pair.
        le += char(c & 0xFF), le += char(c >> 8);
        be += char(c >> 8), be += char(c & 0xFF);
    }
    for (const std::string& raw : {le, be}) {
        Profile p = Profile::Parse(raw);
        EXPECT_EQ(p.Read("mark", "text string"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    }
    // A UTF-8 byte order mark is skipped rather than read into the first section name.
    EXPECT_EQ(Profile::Parse("\xEF\xBB\xBF[a]\nk=v").Sections(), std::vector<std::string>{"a"});
}

// Files the Windows program saved on a Russian and on a Western system (make-fixtures.sh): each
// code page is told from its bytes and every letter comes back.
TEST(Profile, WindowsCodePagesAreToldApart) {
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* expected;  // UTF-8
    } cases[] = {
        {"project-cp1251.vlp", "Водяной знак", "Text String", "© Фотостудия «Берёза», 2024"},
        {"project-cp1251.vlp", "Логотип", "Picture", "C:\\Program Files\\Watermark\\library\\логотип.png"},
        {"language-cp1251.ini", "Interface", "StringNotFound", "Файл не найден!"},
        {"language-cp1251.ini", "Interface", "ButtonStart->Caption", "Старт"},
        {"project-cp1252.vlp", "Filigrane de la société", "Text String", "© Café Müller – Größe «été» 2024"},
        {"project-cp1252.vlp", "Logo", "Type", "image"},
        {"language-cp1252.ini", "Interface", "StringStop", "Arrêter"},
        {"language-cp1252.ini", "Interface", "FormAddMark->Caption", "Filigrane à ajouter"},
    };
    for (const Case& c : cases) {
        // VELMORA_FIXTURES names the folder that holds the ini fixture files.
        const Profile p = Profile::Load(std::filesystem::path(VELMORA_FIXTURES) / "ini" / c.file);
        EXPECT_EQ(p.Read(c.section, c.key), c.expected) << c.file << " [" << c.section << "] " << c.key;
    }
    // Short texts: accented letters in Latin words, even two in a row, stay Western; one Russian
    // word is Cyrillic; a lone letter decides nothing and stays Western.
    const std::pair<const char*, const char*> texts[] = {
        {"r\xE9sum\xE9", "résumé"},
        {"Gr\xF6\xDF" "e s\xFC\xDF", "Größe süß"},
        {"\xCB\xEE\xE3\xEE", "Лого"},
        {"\xCB\xEE\xE3\xEE \xED\xE0 \xF4\xEE\xF2\xEE", "Лого на фото"},
        {"Photo \xE0 Paris", "Photo à Paris"},
    };
    // Each text is parsed alone, so the code page is chosen from its few bytes only.
    for (const auto& [raw, expected] : texts)
        EXPECT_EQ(Profile::Parse(std::string("[s]\nk=") + raw + "\n").Read("s", "k"), expected) << expected;
}

// Sections are found through an index: each of many answers for itself, the first of a repeated
// name counts, and erasing or appending keeps the index right.
TEST(Profile, ManySectionsStayAddressable) {
    std::string text;
    // The text holds 3000 sections, then a late [mark 7] that repeats section 7 in other case.
    for (int i = 0; i < 3000; ++i) text += "[Mark " + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[mark 7]\nk=repeated\n";
    Profile p = Profile::Parse(text);
    EXPECT_EQ(p.Sections().size(), 3000u);
    EXPECT_EQ(p.Read("MARK 2999", "k"), "2999");
    EXPECT_EQ(p.Read("Mark 7", "k"), "7");
    p.EraseSection("Mark 7");
    // Erasing the first Mark 7 lets the repeated one answer, and its neighbour keeps its own
    // value.
    EXPECT_EQ(p.Read("Mark 7", "k"), "repeated");
    EXPECT_EQ(p.Read("Mark 8", "k"), "8");
    // Writing to an unknown section appends it, and it is found at once in any case.
    p.Write("Mark 3000", "k", "new");
    EXPECT_EQ(p.Read("mark 3000", "k"), "new");
}
