/*
 * Checks how a locale name becomes a numeric language id, first through direct lookups, then
 * through the environment variables that supply the name. The environment cases start with those
 * variables unset and put the earlier values back afterwards.
 */
#include "Platform/System/UserLanguage.h"

#include "TestEnvironment.h"

namespace {

using Platform::LanguageIdOfLocale;

TEST(UserLanguage, LocaleNamesByTable)
{
    // An encoding or modifier suffix leaves the id alone, an unknown territory falls back to its
    // language (de_XX gives 0x0407, as de does), and an unknown language or empty name gives
    // 0x0409.
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"en_US.UTF-8", 0x0409}, {"de_DE.UTF-8", 0x0407},     {"de_DE@euro", 0x0407}, {"zh_TW.UTF-8", 0x0404},
        {"zh_CN", 0x0804},       {"zh", 0x0804},              {"en_GB", 0x0809},      {"fr_CA.UTF-8", 0x0C0C},
        {"ja_JP.eucJP", 0x0411}, {"ko_KR", 0x0412},           {"es_ES", 0x0C0A},      {"it", 0x0410},
        {"de", 0x0407},          {"de_XX", 0x0407},           {"C", 0x0409},          {"C.UTF-8", 0x0409},
        {"POSIX", 0x0409},       {"", 0x0409},                {"xx_YY", 0x0409},      {"klingon", 0x0409},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(LanguageIdOfLocale(locale), id) << locale;
}

class UserLanguageEnvironment : public TestEnvironment {
protected:
    void SetUp() override
    {
        TestEnvironment::SetUp();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // Copied before unsetenv, which may invalidate getenv's pointer; nullopt keeps an
            // unset variable distinct from an empty one.
            mLocale.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mLocale) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        TestEnvironment::TearDown();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mLocale;
};

// Earlier variables stay set, so each new non-empty one must outrank them: LANG, then LC_MESSAGES,
// then LC_ALL.
TEST_F(UserLanguageEnvironment, TheFirstVariableThatIsSetDecides)
{
    EXPECT_EQ(Platform::UserLanguageId(), 0x0409) << "nothing set";
    Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Platform::UserLanguageId(), 0x0407);
    Set("LC_MESSAGES", "fr_FR.UTF-8");
    EXPECT_EQ(Platform::UserLanguageId(), 0x040C);
    Set("LC_ALL", "");
    EXPECT_EQ(Platform::UserLanguageId(), 0x040C) << "an empty variable is passed over";
    Set("LC_ALL", "zh_TW.UTF-8");
    EXPECT_EQ(Platform::UserLanguageId(), 0x0404);
}

} // namespace
