// The translation table.
#include "chess_gui/i18n.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The language is global, so each test using this fixture ends by switching back to English.
// Otherwise later tests would see the previous test's choice.
struct EnglishAfterwards : ::testing::Test {
    ~EnglishAfterwards() override { i18n::set_language("English"); }
};

}  // namespace

using I18n = EnglishAfterwards;

TEST_F(I18n, LooksUpTheCurrentLanguage) {
    EXPECT_EQ(i18n::get_language(), "English");
    EXPECT_EQ(i18n::tr("menu_file"), "File");
    i18n::set_language("Deutsch");
    EXPECT_EQ(i18n::get_language(), "Deutsch");
    EXPECT_EQ(i18n::tr("menu_file"), "Datei");
    i18n::set_language("Zhongwen");
    EXPECT_EQ(i18n::tr("about"), QString::fromUtf8("关于MAROVANT..."));
    // A key missing from the table comes back as itself.
    EXPECT_EQ(i18n::tr("no_such_key"), "no_such_key");
}

TEST(I18nFallback, LanguageThenEnglishThenKey) {
    i18n::Texts texts;
    texts[0] = "Save";
    texts[1] = "Speichern";
    // The index picks the language: index 1 has its own text.
    EXPECT_EQ(i18n::pick_text("k", &texts, 1), "Speichern");
    // Index 2 is empty, so the English text at index 0 is used.
    EXPECT_EQ(i18n::pick_text("k", &texts, 2), "Save");
    texts[0].clear();
    // With no English text either, the key itself is returned. A null table gives the key as well.
    EXPECT_EQ(i18n::pick_text("k", &texts, 2), "k");
    EXPECT_EQ(i18n::pick_text("k", nullptr, 0), "k");
}

TEST_F(I18n, UnknownLanguageIsIgnoredAndCallsNoListener) {
    // A lambda that captures nothing can only reach static storage.
    static int calls = 0;
    i18n::on_language_change([] { ++calls; });
    const int before = calls;
    // An unknown language changes nothing and calls no listener.
    i18n::set_language("Klingon");
    EXPECT_EQ(calls, before);
    EXPECT_EQ(i18n::get_language(), "English");
    i18n::set_language("English");  // unchanged, still announced
    EXPECT_EQ(calls, before + 1);
}

TEST_F(I18n, AFailingListenerDoesNotStopTheNextOnes) {
    static std::vector<int> order;
    order.clear();
    i18n::on_language_change([] { order.push_back(1); });
    // The throwing listener sits between two others: both still run, and the language still
    // changes.
    i18n::on_language_change([] { throw std::runtime_error("listener failed"); });
    const auto third = [] { order.push_back(3); };
    i18n::on_language_change(third);
    i18n::on_language_change(third);  // registered twice, called twice
    i18n::set_language("Polski");
    // Listener 1 runs once and the third lambda runs once per registration. The throwing one adds
    // nothing.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(i18n::tr("menu_file"), "Plik");
}

TEST(I18nTable, EveryKeyHasEveryLanguageInItsScript) {
    const QStringList keys = i18n::keys();
    // The key count and the first and last keys fix both the size of the table and its order.
    ASSERT_EQ(keys.size(), 112);
    EXPECT_EQ(keys.first(), "menu_file");
    EXPECT_EQ(keys.last(), "select_engine");
    for (const QString& key : keys) {
        const i18n::Texts* texts = i18n::entry(key);
        ASSERT_NE(texts, nullptr);
        for (int lang = 0; lang < i18n::kLanguageCount; ++lang) {
            const QString& text = (*texts)[lang];
            EXPECT_FALSE(text.isEmpty()) << key.toStdString() << " " << i18n::LANGUAGES[lang];
            // Indexes 0 to 10 must be pure ASCII. The later languages must contain some non-ASCII
            // character, except for "ok" and the panel_engine keys.
            const bool latin = lang <= 10;  // English to Srpski
            bool ascii = true;
            for (QChar c : text)
                ascii = ascii && c.unicode() < 128;
            if (latin) {
                EXPECT_TRUE(ascii) << key.toStdString() << " " << i18n::LANGUAGES[lang];
            } else if (key != "ok" && !key.startsWith("panel_engine")) {
                EXPECT_FALSE(ascii) << key.toStdString() << " " << i18n::LANGUAGES[lang];
            }
        }
        // Every language's text for comment_for keeps the {move} placeholder.
        if (key == "comment_for") {
            for (const QString& text : *texts)
                EXPECT_TRUE(text.contains("{move}")) << text.toStdString();
        }
    }
}

TEST(I18nTable, TheFourReferenceRowsAreExact) {
    // Each row gives a language name followed by its texts for the four keys below, in order.
    const char* rows[][5] = {
        {"English", "File", "About MAROVANT...", "Comment for {move}:", "Continue Game (add time)"},
        {"Deutsch", "Datei", "Uber MAROVANT...", "Kommentar fur {move}:", "Spiel fortsetzen (+Zeit)"},
        {"Francais", "Fichier", "A propos de MAROVANT...", "Commentaire pour {move}:", "Continuer la partie (+temps)"},
        {"Nederlands", "Bestand", "Over MAROVANT...", "Opmerking voor {move}:", "Spel voortzetten (+tijd)"},
        {"Italiano", "File", "Info MAROVANT...", "Commento per {move}:", "Continua partita (+tempo)"},
        {"Portugues", "Arquivo", "Sobre MAROVANT...", "Comentario para {move}:", "Continuar jogo (+tempo)"},
        {"Espanol", "Archivo", "Sobre MAROVANT...", "Comentario para {move}:", "Continuar partida (+tiempo)"},
        {"Turkce", "Dosya", "MAROVANT hakkinda...", "Yorum {move}:", "Oyuna devam (+sure)"},
        {"Polski", "Plik", "O MAROVANT...", "Komentarz do {move}:", "Kontynuuj gre (+czas)"},
        {"Romana", "Fisier", "Despre MAROVANT...", "Comentariu pentru {move}:", "Continua jocul (+timp)"},
        {"Srpski", "Fajl", "O MAROVANT...", "Komentar za {move}:", "Nastavi igru (+vreme)"},
        {"Bulgarski", "Файл", "За MAROVANT...", "Коментар за {move}:", "Продължи (+време)"},
        {"Russkiy", "Файл", "О MAROVANT...", "Комментарий к {move}:", "Продолжить (+время)"},
        {"Zhongwen", "文件", "关于MAROVANT...", "{move}的评论:", "继续对局(+时间)"},
        {"Hindi", "फाइल", "MAROVANT के बारे में...", "{move} के लिए टिप्पणी:", "खेल जारी रखें"},
    };
    const char* keys[] = {"menu_file", "about", "comment_for", "continue_game"};
    for (const auto& row : rows) {
        i18n::set_language(row[0]);
        ASSERT_EQ(i18n::get_language(), row[0]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(i18n::tr(keys[k]), QString::fromUtf8(row[k + 1])) << row[0] << " " << keys[k];
    }
    // This test has no fixture, so it switches back to English itself.
    i18n::set_language("English");
}
